#include "Tools/BundleMaker/Kinds/ShaderDescription.h"

#include "App/Shared/ContentNames.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/UI/UIShaderProperties.h"

namespace
{
ShaderPropertyDescription ColorProperty(const char* name, const char* description)
{
    ShaderPropertyDescription property;
    property.name = name;
    property.description = description;
    property.type = kSerializedPropertyColor;
    for (float& value : property.defaultValue)
        value = 1.0f;
    return property;
}

ShaderPropertyDescription TextureProperty(const char* name, const char* description)
{
    ShaderPropertyDescription property;
    property.name = name;
    property.description = description;
    property.type = kSerializedPropertyTexture;
    property.defaultTexture = "white";
    property.textureDimension = 2;
    return property;
}

ShaderPropertyDescription FloatProperty(const char* name, const char* description, float value)
{
    ShaderPropertyDescription property;
    property.name = name;
    property.description = description;
    property.type = kSerializedPropertyFloat;
    property.defaultValue[0] = value;
    return property;
}

ShaderPropertyDescription VectorProperty(const char* name, const char* description)
{
    ShaderPropertyDescription property;
    property.name = name;
    property.description = description;
    property.type = kSerializedPropertyVector;
    return property;
}

ShaderPassDescription Pass(const char* name, const char* lightMode, const char* source)
{
    ShaderPassDescription pass;
    pass.name = name;
    pass.lightMode = lightMode;
    pass.source = source;
    return pass;
}

std::vector<ShaderDescription> MakeBuiltinShaderDescriptions()
{
    std::vector<ShaderDescription> shaders;

    ShaderDescription& unlitColor = shaders.emplace_back();
    unlitColor.name = "Unlit/Color";
    unlitColor.properties = {ColorProperty("_Color", "Main Color")};
    unlitColor.subShaderTags = {{"RenderType", "Opaque"}};
    unlitColor.lod = 100;
    unlitColor.passes = {Pass("UNLIT", "Always", "UnlitColor")};

    ShaderDescription& unlitTexture = shaders.emplace_back();
    unlitTexture.name = "Unlit/Texture";
    unlitTexture.properties = {TextureProperty("_MainTex", "Base (RGB)")};
    unlitTexture.subShaderTags = {{"RenderType", "Opaque"}};
    unlitTexture.lod = 100;
    unlitTexture.passes = {Pass("UNLIT", "Always", "UnlitTexture")};

    // Sprites and line renderers: texture times vertex colour, blended, seen
    // from both sides (a flip turns the winding over), leaving depth alone.
    // Made when a description asks for it.
    ShaderDescription& sprites = shaders.emplace_back();
    sprites.name = "Sprites/Default";
    sprites.onRequest = true;
    sprites.properties = {TextureProperty("_MainTex", "Sprite Texture")};
    sprites.subShaderTags = {{"Queue", "Transparent"}, {"RenderType", "Transparent"}};
    ShaderPassDescription& sprite = sprites.passes.emplace_back(Pass("SPRITE", "Always", "SpriteDefault"));
    sprite.culling = 0;
    sprite.zWrite = 0;
    sprite.srcBlend = 5;
    sprite.destBlend = 10;

    // Particle systems: the quad layout (position, normal, colour, UV0), the
    // texture times the vertex colour, alpha blended, seen from both sides,
    // leaving depth alone. Made when a description asks for it.
    ShaderDescription& particles = shaders.emplace_back();
    particles.name = ContentNames::kParticleShader;
    particles.onRequest = true;
    particles.properties = {TextureProperty("_MainTex", "Particle Texture")};
    particles.subShaderTags = {{"Queue", "Transparent"}, {"RenderType", "Transparent"}};
    ShaderPassDescription& particle = particles.passes.emplace_back(Pass("PARTICLE", "Always", "ParticleAlphaBlended"));
    particle.culling = 0;
    particle.zWrite = 0;
    particle.srcBlend = 5;
    particle.destBlend = 10;

    // Halos and lens flares: the camera's halo strip and flare quads (view
    // space: position, colour, UV0) added over what is drawn, seen from both
    // sides, leaving depth alone; halos are hidden by what stands in front of
    // them, flares lie over everything. Made when a description asks.
    const auto addGlowShader = [&shaders](const char* name, const char* source, const char* texture, float zTest)
    {
        ShaderDescription& glow = shaders.emplace_back();
        glow.name = name;
        glow.onRequest = true;
        if (texture != nullptr)
            glow.properties = {TextureProperty(texture, "Texture")};
        glow.subShaderTags = {{"Queue", "Transparent"}, {"RenderType", "Transparent"}};
        ShaderPassDescription& pass = glow.passes.emplace_back(Pass("GLOW", "Always", source));
        pass.culling = 0;
        pass.zWrite = 0;
        pass.zTest = zTest;
        pass.srcBlend = 1;
        pass.destBlend = 1;
    };
    // (The halo's falloff is the global "_HaloFalloff", no property of its own.)
    addGlowShader("Hidden/Internal-Halo", "Halo", nullptr, 4);
    addGlowShader("Hidden/Internal-Flare", "Flare", "_FlareTexture", 8);

    ShaderDescription& standard = shaders.emplace_back();
    standard.name = "Standard";
    // Opaque by default; a material blends over what is behind it with
    // "_SrcBlend" 5, "_DstBlend" 10 and "_ZWrite" 0 (and a transparent queue).
    standard.properties = {ColorProperty("_Color", "Color"), TextureProperty("_MainTex", "Albedo"),
                           FloatProperty("_SrcBlend", "Source Blend", 1.0f), FloatProperty("_DstBlend", "Destination Blend", 0.0f),
                           FloatProperty("_ZWrite", "Depth Write", 1.0f)};
    standard.subShaderTags = {{"RenderType", "Opaque"}};
    standard.lod = 200;
    ShaderPassDescription& forward = standard.passes.emplace_back(Pass("FORWARD", "ForwardBase", "Standard"));
    // Each also instanced: the object's matrices per instance, for the
    // materials that enable instancing.
    forward.variants = {{},
                        {"DIRECTIONAL"},
                        {"DIRECTIONAL", "SHADOWS_DEPTH"},
                        {"DIRECTIONAL", "SHADOWS_DEPTH", "SHADOWS_SOFT"},
                        {"DIRECTIONAL", "SHADOWS_SCREEN"},
                        {"INSTANCING_ON"},
                        {"DIRECTIONAL", "INSTANCING_ON"},
                        {"DIRECTIONAL", "SHADOWS_DEPTH", "INSTANCING_ON"},
                        {"DIRECTIONAL", "SHADOWS_DEPTH", "SHADOWS_SOFT", "INSTANCING_ON"},
                        {"DIRECTIONAL", "SHADOWS_SCREEN", "INSTANCING_ON"},
                        // Renderers with a realtime lightmap.
                        {"DYNAMICLIGHTMAP_ON"},
                        {"DIRECTIONAL", "DYNAMICLIGHTMAP_ON"}};
    forward.srcBlendProperty = "_SrcBlend";
    forward.destBlendProperty = "_DstBlend";
    forward.zWriteProperty = "_ZWrite";
    // Its casters' depth for shadow maps.
    standard.passes.push_back(Pass("SHADOWCASTER", "ShadowCaster", "StandardShadowCaster"));
    // Each further per-pixel light added on top of the base pass; spot
    // lights shadowed by their maps.
    ShaderPassDescription& forwardAdd = standard.passes.emplace_back(Pass("FORWARDADD", "ForwardAdd", "StandardAdd"));
    forwardAdd.variants = {{"DIRECTIONAL"}, {"POINT"}, {"SPOT"}, {"SPOT", "SHADOWS_DEPTH"}};
    forwardAdd.srcBlend = 1;
    forwardAdd.destBlend = 1;
    forwardAdd.zWrite = 0;
    // The deferred paths: the surface into the G-buffer (the loop sets the
    // stencil); the normals for the deferred lighting path's light buffer,
    // then the surface under that light buffer.
    ShaderPassDescription& gbuffer = standard.passes.emplace_back(Pass("DEFERRED", "Deferred", "StandardDeferred"));
    gbuffer.variants = {{}, {"VELTO_HDR_ON"}};
    gbuffer.defines = {"GBUFFER"};
    ShaderPassDescription& prePassBase = standard.passes.emplace_back(Pass("PREPASS", "PrePassBase", "StandardDeferred"));
    prePassBase.defines = {"PREPASS_BASE"};
    ShaderPassDescription& prePassFinal = standard.passes.emplace_back(Pass("PREPASSFINAL", "PrePassFinal", "StandardDeferred"));
    prePassFinal.variants = {{}, {"VELTO_HDR_ON"}};
    prePassFinal.defines = {"PREPASS_FINAL"};
    // Its albedo and emission in lightmap UV space for realtime GI, drawn
    // whichever way its UV charts turn.
    ShaderPassDescription& meta = standard.passes.emplace_back(Pass("META", "Meta", "StandardMeta"));
    meta.culling = 0;

    // A directional light's cascaded shadow map resolved over the screen from
    // the camera depth texture: the graphics settings' screen-space shadows
    // shader. The pass picks a subshader by its "ShadowmapFilter" tag: the
    // first, untagged, takes hard shadows seen through the usual projection
    // (the position from the far-corner ray); soft shadows filter the map
    // with a kernel of comparisons; a projection set explicitly has the
    // position unprojected from the depth with the inverse projection.
    ShaderDescription& screenSpaceShadows = shaders.emplace_back();
    screenSpaceShadows.name = "Hidden/Internal-ScreenSpaceShadows";
    screenSpaceShadows.properties = {TextureProperty("_ShadowMapTexture", "Shadow Map")};
    const auto collectPass = [](std::vector<std::string> defines)
    {
        ShaderPassDescription collect = Pass("COLLECT", "Always", "ScreenSpaceShadows");
        collect.culling = 0;
        collect.zTest = 8;
        collect.zWrite = 0;
        collect.variants = {{}, {"SHADOWS_SINGLE_CASCADE"}, {"SHADOWS_SPLIT_SPHERES"}, {"SHADOWS_SPLIT_SPHERES", "SHADOWS_SINGLE_CASCADE"}};
        collect.defines = std::move(defines);
        return collect;
    };
    screenSpaceShadows.passes = {collectPass({})};
    const struct
    {
        const char* filter;
        std::vector<std::string> defines;
    } filters[] = {{"PCF_SOFT", {"SHADOWMAP_PCF_SOFT"}},
                   {"PCF_SOFT_FORCE_INV_PROJECTION_IN_PS", {"SHADOWMAP_PCF_SOFT", "SHADOWS_INV_PROJECTION"}},
                   {"HardShadow_FORCE_INV_PROJECTION_IN_PS", {"SHADOWS_INV_PROJECTION"}}};
    for (const auto& filter : filters)
        screenSpaceShadows.moreSubShaders.push_back(ShaderSubShaderDescription{{{"ShadowmapFilter", filter.filter}}, 0, {collectPass(filter.defines)}});

    // The deferred paths' built-in shaders (the graphics settings' deferred,
    // deferred reflections and legacy deferred shaders, and the light
    // volumes' stencil marking). Each light: one variant per light type and
    // the shadows the loops give it.
    const std::vector<std::vector<std::string>> lightVariants = {
        {"DIRECTIONAL"}, {"DIRECTIONAL", "SHADOWS_SCREEN"}, {"POINT"}, {"SPOT"}, {"SPOT", "SHADOWS_DEPTH"}};
    const auto lightPass = [&lightVariants](const char* name, std::vector<std::string> defines, bool hdrVariants)
    {
        ShaderPassDescription light = Pass(name, "Always", "DeferredLight");
        light.zWrite = 0;
        light.variants = lightVariants;
        if (hdrVariants)
            for (std::vector<std::string> variant : lightVariants)
            {
                variant.push_back("VELTO_HDR_ON");
                light.variants.push_back(variant);
            }
        light.defines = std::move(defines);
        return light;
    };
    const auto fullScreenPass = [](const char* name, const char* source)
    {
        ShaderPassDescription pass = Pass(name, "Always", source);
        pass.culling = 0;
        pass.zTest = 8;
        pass.zWrite = 0;
        return pass;
    };
    ShaderDescription& deferredShading = shaders.emplace_back();
    deferredShading.name = "Hidden/Internal-DeferredShading";
    deferredShading.properties = {TextureProperty("_LightTexture0", "Cookie"), TextureProperty("_LightTextureB0", "Attenuation"),
                                  TextureProperty("_ShadowMapTexture", "Shadow Map"), FloatProperty("_SrcBlend", "Source Blend", 1.0f),
                                  FloatProperty("_DstBlend", "Destination Blend", 1.0f),
                                  FloatProperty("_StencilNonBackground", "Drawn Pixels", 128.0f)};
    // Pass 0 each light, blended by the loop's factors; pass 1 the light
    // buffer into the camera's target where something was drawn.
    ShaderPassDescription& deferredLight = deferredShading.passes.emplace_back(lightPass("LIGHTING", {}, true));
    deferredLight.srcBlendProperty = "_SrcBlend";
    deferredLight.destBlendProperty = "_DstBlend";
    ShaderPassDescription& deferredFinal = deferredShading.passes.emplace_back(fullScreenPass("FINAL", "DeferredFinal"));
    deferredFinal.variants = {{}, {"VELTO_HDR_ON"}};
    deferredFinal.stencilRef = 128;
    deferredFinal.stencilRefProperty = "_StencilNonBackground";
    deferredFinal.stencilReadMask = 128;
    deferredFinal.stencilWriteMask = 0;
    deferredFinal.stencilComparison = 3;
    deferredFinal.stencilOperation = 0;

    ShaderDescription& deferredReflections = shaders.emplace_back();
    deferredReflections.name = "Hidden/Internal-DeferredReflections";
    deferredReflections.properties = {FloatProperty("_SrcBlend", "Source Blend", 1.0f), FloatProperty("_DstBlend", "Destination Blend", 0.0f)};
    for (const char* name : {"REFLECTIONS", "COMPOSE"})
    {
        ShaderPassDescription& pass = deferredReflections.passes.emplace_back(Pass(name, "Always", "DeferredReflections"));
        pass.zWrite = 0;
        pass.srcBlendProperty = "_SrcBlend";
        pass.destBlendProperty = "_DstBlend";
    }
    deferredReflections.passes[0].defines = {"REFLECTION_PROBE"};
    deferredReflections.passes[1].variants = {{}, {"VELTO_HDR_ON"}};
    deferredReflections.passes[1].culling = 0;
    deferredReflections.passes[1].zTest = 8;

    // Pass 0 for LDR light buffers (multiplied in), pass 1 for HDR ones
    // (added); the blend is the pass's own.
    ShaderDescription& legacyDeferred = shaders.emplace_back();
    legacyDeferred.name = "Hidden/Internal-PrePassLighting";
    legacyDeferred.properties = {TextureProperty("_LightTexture0", "Cookie"), TextureProperty("_LightTextureB0", "Attenuation"),
                                 TextureProperty("_ShadowMapTexture", "Shadow Map")};
    ShaderPassDescription& legacyLdr = legacyDeferred.passes.emplace_back(lightPass("LIGHTING", {"PREPASS_LIGHT"}, false));
    legacyLdr.srcBlend = 2;
    legacyLdr.destBlend = 0;
    ShaderPassDescription& legacyHdr = legacyDeferred.passes.emplace_back(lightPass("LIGHTING_HDR", {"PREPASS_LIGHT", "LIGHT_BUFFER_HDR"}, false));
    legacyHdr.srcBlend = 1;
    legacyHdr.destBlend = 1;

    ShaderDescription& stencilWrite = shaders.emplace_back();
    stencilWrite.name = "Hidden/Internal-StencilWrite";
    stencilWrite.passes = {Pass("STENCIL", "Always", "StencilWrite")};

    ShaderDescription& blit = shaders.emplace_back();
    blit.name = "Hidden/BlitCopy";
    blit.properties = {TextureProperty("_MainTex", "Texture")};
    ShaderPassDescription& copy = blit.passes.emplace_back(Pass("BLIT", "Always", "BlitCopy"));
    copy.culling = 0;
    copy.zTest = 8;
    copy.zWrite = 0;

    // The cube filters of reflection probes: each pass draws one face quad
    // whose corners carry the face's directions, over whatever the target
    // holds, seen from both sides, leaving depth alone.
    const auto cubeProperty = [](const char* name, const char* description)
    {
        ShaderPropertyDescription property = TextureProperty(name, description);
        property.textureDimension = 4;
        return property;
    };
    const auto addCubeShader = [&shaders](const char* name, const char* source, std::vector<ShaderPropertyDescription> properties)
    {
        ShaderDescription& cube = shaders.emplace_back();
        cube.name = name;
        cube.properties = std::move(properties);
        ShaderPassDescription& pass = cube.passes.emplace_back(Pass("FACE", "Always", source));
        pass.culling = 0;
        pass.zTest = 8;
        pass.zWrite = 0;
    };
    addCubeShader("Hidden/CubeBlend", "CubeBlend",
                  {cubeProperty("_TexA", "Cubemap A"), cubeProperty("_TexB", "Cubemap B"), FloatProperty("_value", "Blend", 0.0f),
                   FloatProperty("_Level", "Level", 0.0f)});
    addCubeShader("Hidden/CubeCopy", "CubeCopy", {cubeProperty("_MainTex", "Cubemap"), FloatProperty("_Level", "Level", 0.0f)});
    addCubeShader("Hidden/CubeBlur", "CubeBlur",
                  {cubeProperty("_MainTex", "Cubemap"), FloatProperty("_Texel", "Texel", 0.0f), FloatProperty("_Level", "Level", 0.0f),
                   FloatProperty("_Scale", "Scale", 1.0f), FloatProperty("_Radius", "Radius", 3.0f)});

    ShaderDescription& error = shaders.emplace_back();
    error.name = "Hidden/Internal-ErrorShader";
    error.resourceName = "Internal-ErrorShader.shader";
    error.resourceLocalID = 17;
    error.passes = {Pass("ERROR", "Always", "ErrorShader")};

    // Text: coverage blended over what is drawn, seen from both sides,
    // leaving depth alone.
    ShaderDescription& font = shaders.emplace_back();
    font.name = "Hidden/Font";
    font.resourceName = "Font.shader";
    font.resourceLocalID = 10101;
    font.properties = {TextureProperty("_MainTex", "Font Texture"), ColorProperty("_Color", "Text Color")};
    font.subShaderTags = {{"Queue", "Transparent"}, {"RenderType", "Transparent"}};
    ShaderPassDescription& text = font.passes.emplace_back(Pass("TEXT", "Always", "Font"));
    text.culling = 0;
    text.zWrite = 0;
    text.srcBlend = 5;
    text.destBlend = 10;

    // UI: blended over what is drawn, seen from both sides, leaving depth
    // alone; the depth test follows "velto_GUIZTestMode" (always for overlay
    // canvases, less-or-equal for camera and world canvases), and each batch
    // sets "_TextureSampleAdd" and "_ClipRect". Masks drive the stencil test
    // and colour mask through the material's properties (by default the
    // test always passes and keeps the buffer) and switch alpha clipping on.
    const auto addUIShader = [&shaders](const char* name, const char* source, bool alphaTexture)
    {
        namespace ui_props = UIShaderProperties;
        ShaderDescription& ui = shaders.emplace_back();
        ui.name = name;
        ui.properties = {TextureProperty("_MainTex", "Sprite Texture")};
        if (alphaTexture)
            ui.properties.push_back(TextureProperty("_AlphaTex", "External Alpha"));
        ui.properties.push_back(FloatProperty(ui_props::kStencilComparison, "Stencil Comparison", ui_props::kDefaultStencilComparison));
        ui.properties.push_back(FloatProperty(ui_props::kStencilReference, "Stencil ID", ui_props::kDefaultStencilReference));
        ui.properties.push_back(FloatProperty(ui_props::kStencilOperation, "Stencil Operation", ui_props::kDefaultStencilOperation));
        ui.properties.push_back(FloatProperty(ui_props::kStencilWriteMask, "Stencil Write Mask", ui_props::kDefaultStencilWriteMask));
        ui.properties.push_back(FloatProperty(ui_props::kStencilReadMask, "Stencil Read Mask", ui_props::kDefaultStencilReadMask));
        ui.properties.push_back(FloatProperty(ui_props::kColorMask, "Color Mask", ui_props::kDefaultColorMask));
        ui.properties.push_back(FloatProperty(ui_props::kAlphaClip, "Use Alpha Clip", 0.0f));
        ui.subShaderTags = {{"Queue", "Transparent"}, {"RenderType", "Transparent"}};
        ShaderPassDescription& pass = ui.passes.emplace_back(Pass("DEFAULT", "Always", source));
        pass.culling = 0;
        pass.zWrite = 0;
        pass.zTestProperty = "velto_GUIZTestMode";
        pass.srcBlend = 5;
        pass.destBlend = 10;
        pass.stencilRef = ui_props::kDefaultStencilReference;
        pass.stencilComparison = ui_props::kDefaultStencilComparison;
        pass.stencilOperation = ui_props::kDefaultStencilOperation;
        pass.stencilReadMask = ui_props::kDefaultStencilReadMask;
        pass.stencilWriteMask = ui_props::kDefaultStencilWriteMask;
        pass.colorMask = ui_props::kDefaultColorMask;
        pass.stencilRefProperty = ui_props::kStencilReference;
        pass.stencilComparisonProperty = ui_props::kStencilComparison;
        pass.stencilOperationProperty = ui_props::kStencilOperation;
        pass.stencilReadMaskProperty = ui_props::kStencilReadMask;
        pass.stencilWriteMaskProperty = ui_props::kStencilWriteMask;
        pass.colorMaskProperty = ui_props::kColorMask;
        pass.variants = {{}, {"VELTO_UI_CLIP_RECT"}, {ui_props::kAlphaClipKeyword}, {"VELTO_UI_CLIP_RECT", ui_props::kAlphaClipKeyword}};
    };
    addUIShader("UI/Default", "UIDefault", false);
    addUIShader("UI/DefaultETC1", "UIDefaultETC1", true);

    // The immediate-mode GUI's: blended over what is drawn, seen from both
    // sides, leaving depth alone, the depth test from "velto_GUIZTestMode";
    // all but the plain texture cut their output with the clip texture
    // "_GUIClipTexture".
    const auto addGUIShader = [&shaders](const char* name, const char* source, bool manualSRGB)
    {
        ShaderDescription& gui = shaders.emplace_back();
        gui.name = name;
        gui.properties = {TextureProperty("_MainTex", "Texture")};
        if (manualSRGB)
            gui.properties.push_back(FloatProperty("_ManualTex2SRGB", "Convert To Linear", 0.0f));
        gui.subShaderTags = {{"Queue", "Transparent"}, {"RenderType", "Transparent"}};
        ShaderPassDescription& pass = gui.passes.emplace_back(Pass("GUI", "Always", source));
        pass.culling = 0;
        pass.zWrite = 0;
        pass.zTest = 8;
        pass.zTestProperty = "velto_GUIZTestMode";
        pass.srcBlend = 5;
        pass.destBlend = 10;
        return &gui;
    };
    addGUIShader("Hidden/Internal-GUITextureClip", "GUITextureClip", true);
    addGUIShader("Hidden/Internal-GUITextureClipText", "GUITextureClipText", false);
    addGUIShader("Hidden/Internal-GUITextureBlit", "GUITextureBlit", true);
    ShaderDescription* rounded = addGUIShader("Hidden/Internal-GUIRoundedRect", "GUIRoundedRect", true);
    rounded->properties.push_back(VectorProperty("_Rect", "Rect"));
    rounded->properties.push_back(VectorProperty("_CornerRadiuses", "Corner Radiuses"));
    rounded->properties.push_back(VectorProperty("_BorderWidths", "Border Widths"));
    addGUIShader("Hidden/Internal-GUITexture", "GUITexture", false);

    // Motion vectors: pass 0 draws a moved object's own motion (its light
    // mode is the one the motion pass looks for), passes 1 and 2 the
    // camera's motion over the whole screen: pass 1 shares the camera's
    // depth, pass 2 fills the motion texture's own depth with the scene's
    // (from the camera's depth texture), which the objects then test against.
    ShaderDescription& motion = shaders.emplace_back();
    motion.name = "Hidden/Internal-MotionVectors";
    motion.passes.push_back(Pass("MOTIONVECTORS", "MotionVectors", "MotionVectorsObject"));
    for (const bool ownDepth : {false, true})
    {
        ShaderPassDescription& cameraMotion = motion.passes.emplace_back(Pass(
            ownDepth ? "CAMERA_OWN_DEPTH" : "CAMERA", "Always", ownDepth ? "MotionVectorsCameraDepth" : "MotionVectorsCamera"));
        cameraMotion.culling = 0;
        cameraMotion.zTest = 8;
        cameraMotion.zWrite = ownDepth ? 1 : 0;
    }

    // The app's camera recording copies the camera's image into frames of
    // the recording's shape ("_FrameScale": the frame's size over the
    // image's, x and y).
    ShaderDescription& cameraCopy = shaders.emplace_back();
    cameraCopy.name = ContentNames::kRecordingCameraCopyShader;
    cameraCopy.properties = {TextureProperty("_MainTex", "Texture"), ColorProperty("_FrameScale", "Frame Scale")};
    ShaderPassDescription& frameCopy = cameraCopy.passes.emplace_back(Pass("COPY", "Always", "RecordingCameraCopy"));
    frameCopy.culling = 0;
    frameCopy.zTest = 8;
    frameCopy.zWrite = 0;

    // The recording examples' webcam preview (its name and properties are the
    // app's, App/Media/Recording/RecordingNames.h): the camera's image
    // unmirrored ("_Mirror" -1 flips it vertically) and turned clockwise by
    // "_Rotation" radians, from grey ("_Blend" 0) to full colour (1). Drawn
    // by the preview's raw image and as the blit's quad into the recorder's
    // frames.
    ShaderDescription& webcamPreview = shaders.emplace_back();
    webcamPreview.name = "Hidden/Recording/WebcamPreview";
    webcamPreview.properties = {TextureProperty("_MainTex", "Texture"), FloatProperty("_Rotation", "Rotation", 0.0f),
        FloatProperty("_Mirror", "Mirror", 1.0f), FloatProperty("_Blend", "Blend", 1.0f)};
    webcamPreview.subShaderTags = {{"Queue", "Transparent"}, {"RenderType", "Transparent"}};
    ShaderPassDescription& preview = webcamPreview.passes.emplace_back(Pass("PREVIEW", "Always", "RecordingWebcamPreview"));
    preview.culling = 0;
    preview.zTest = 8;
    preview.zWrite = 0;

    // The player tests' image effect: its source with every colour channel
    // inverted, drawn as the blit's quad. Made only when a description names
    // it.
    ShaderDescription& invert = shaders.emplace_back();
    invert.name = "Hidden/Tests/InvertColors";
    invert.onRequest = true;
    invert.properties = {TextureProperty("_MainTex", "Texture")};
    ShaderPassDescription& inverted = invert.passes.emplace_back(Pass("INVERT", "Always", "TestsInvertColors"));
    inverted.culling = 0;
    inverted.zTest = 8;
    inverted.zWrite = 0;

    // The player tests' view of the camera's motion vectors: red where the
    // motion texture holds motion, black elsewhere, drawn as the blit's
    // quad. Made only when a description names it.
    ShaderDescription& showMotion = shaders.emplace_back();
    showMotion.name = "Hidden/Tests/ShowMotion";
    showMotion.onRequest = true;
    showMotion.properties = {TextureProperty("_MainTex", "Texture")};
    ShaderPassDescription& shown = showMotion.passes.emplace_back(Pass("SHOWMOTION", "Always", "TestsShowMotion"));
    shown.culling = 0;
    shown.zTest = 8;
    shown.zWrite = 0;

    // The GI debug view: a GI texture shown over its quad (decoded by
    // "_Decode_HDR", scaled by "_Exposure"), and a mesh drawn at its
    // lightmap UVs in "_Color" over it. Made only when a description names
    // them.
    const auto addDebugShader = [&shaders](const char* name, const char* source, std::vector<ShaderPropertyDescription> properties)
    {
        ShaderDescription& debug = shaders.emplace_back();
        debug.name = name;
        debug.onRequest = true;
        debug.properties = std::move(properties);
        ShaderPassDescription& pass = debug.passes.emplace_back(Pass("DEBUG", "Always", source));
        pass.culling = 0;
        pass.zTest = 8;
        pass.zWrite = 0;
    };
    addDebugShader("Hidden/GIDebug/TextureUV", "GIDebugTextureUV",
                   {TextureProperty("_MainTex", "Texture"), FloatProperty("_StaticUV1", "Static UV1", 0.0f),
                    VectorProperty("_Decode_HDR", "Decode HDR"), FloatProperty("_ConvertToLinearSpace", "Convert To Linear Space", 0.0f),
                    FloatProperty("_Exposure", "Exposure", 0.0f)});
    addDebugShader("Hidden/GIDebug/UV1sAsPositions", "GIDebugUV1sAsPositions",
                   {ColorProperty("_Color", "Color"), FloatProperty("_StaticUV1", "Static UV1", 0.0f)});

    // Six-sided test skies, one pass a face (+Z, -Z, +X, -X, +Y, -Y), all
    // plain red but one green: the upper face (pass 4) or the +X face (pass
    // 2). Made only when a description names them.
    for (const auto& [name, greenPass] : {std::pair<const char*, int>{"Hidden/Tests/SkyGreenAbove", 4},
                                          std::pair<const char*, int>{"Hidden/Tests/SkyGreenAside", 2}})
    {
        ShaderDescription& sky = shaders.emplace_back();
        sky.name = name;
        sky.onRequest = true;
        sky.subShaderTags = {{"Queue", "Background"}, {"RenderType", "Background"}, {"PreviewType", "Skybox"}};
        for (int face = 0; face < 6; ++face)
        {
            ShaderPassDescription& pass = sky.passes.emplace_back(Pass("FACE", "Always", face == greenPass ? "TestsSkyGreen" : "TestsSkyRed"));
            pass.culling = 0;
            pass.zTest = 8;
            pass.zWrite = 0;
        }
    }

    // A mirror of the renderer's reflection probes (tinted by "_Color"), for
    // scenes that show what a probe captured. Made only when a description
    // names it.
    ShaderDescription& reflective = shaders.emplace_back();
    reflective.name = "Reflective/Probes";
    reflective.onRequest = true;
    reflective.properties = {ColorProperty("_Color", "Tint")};
    reflective.subShaderTags = {{"RenderType", "Opaque"}};
    reflective.lod = 100;
    reflective.passes = {Pass("REFLECT", "Always", "ReflectiveProbes")};

    // The posing scenes' ground: one colour under the ambient and the key
    // light, the light's term worked out per vertex (the plane's normal is
    // the same everywhere) and its shadow read once, for a plane that covers
    // much of the screen. Made only when a description names it.
    ShaderDescription& ground = shaders.emplace_back();
    ground.name = "Posing/Ground";
    ground.onRequest = true;
    ground.properties = {ColorProperty("_Color", "Color")};
    // Drawn after the other opaque objects, so that where the figure stands
    // in front of it its fragments fail the depth test before they are shaded.
    ground.subShaderTags = {{"Queue", "Geometry+1"}, {"RenderType", "Opaque"}};
    ground.lod = 100;
    ShaderPassDescription& groundBase = ground.passes.emplace_back(Pass("FORWARD", "ForwardBase", "PosingGround"));
    groundBase.variants = {{},
                           {"DIRECTIONAL"},
                           {"DIRECTIONAL", "SHADOWS_DEPTH"},
                           {"DIRECTIONAL", "SHADOWS_DEPTH", "SHADOWS_SOFT"},
                           {"DIRECTIONAL", "SHADOWS_SCREEN"}};
    // Its depth, which the camera's depth texture takes for the shadow
    // resolved over the screen (the ground's renderer casts no shadow).
    ground.passes.push_back(Pass("SHADOWCASTER", "ShadowCaster", "StandardShadowCaster"));

    // The app's sketch strokes: vertex colours blended over the rendered
    // frame, seen from both sides, leaving depth alone.
    ShaderDescription& sketchLine = shaders.emplace_back();
    sketchLine.name = ContentNames::kSketchLineShader;
    sketchLine.subShaderTags = {{"Queue", "Transparent"}, {"RenderType", "Transparent"}};
    ShaderPassDescription& stroke = sketchLine.passes.emplace_back(Pass("LINE", "Always", "SketchLine"));
    stroke.culling = 0;
    stroke.zTest = 8;
    stroke.zWrite = 0;
    stroke.srcBlend = 5;
    stroke.destBlend = 10;

    return shaders;
}
} // namespace

const std::vector<ShaderDescription>& GetBuiltinShaderDescriptions()
{
    static const std::vector<ShaderDescription> shaders = MakeBuiltinShaderDescriptions();
    return shaders;
}

const std::string& GetShaderAssetName(const ShaderDescription& description)
{
    return description.resourceName.empty() ? description.name : description.resourceName;
}

std::vector<ShaderSubShaderDescription> GetSubShaderDescriptions(const ShaderDescription& description)
{
    std::vector<ShaderSubShaderDescription> subShaders;
    subShaders.push_back(ShaderSubShaderDescription{description.subShaderTags, description.lod, description.passes});
    subShaders.insert(subShaders.end(), description.moreSubShaders.begin(), description.moreSubShaders.end());
    return subShaders;
}

const ShaderDescription* FindBuiltinShaderDescription(std::string_view assetName)
{
    for (const ShaderDescription& description : GetBuiltinShaderDescriptions())
        if (GetShaderAssetName(description) == assetName)
            return &description;
    return nullptr;
}
