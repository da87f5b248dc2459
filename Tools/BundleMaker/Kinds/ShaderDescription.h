#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The data maker's description of a shader asset, in C++: from it the shader
// kind builds the engine's parsed form and the compiled programs of every
// platform the asset carries.

struct ShaderPropertyDescription
{
    std::string name;
    std::string description;
    // A SerializedPropertyType.
    int32_t type = 0;
    float defaultValue[4] = {0, 0, 0, 0};
    // Texture properties: the default texture's name and dimension.
    std::string defaultTexture;
    int32_t textureDimension = 2;
};

struct ShaderPassDescription
{
    std::string name;
    // The pass's LightMode tag value; empty for none.
    std::string lightMode;
    // Render state numbers: cull mode (0 off, 1 front, 2 back), depth
    // compare function (4 less or equal, 8 always) and depth write.
    float culling = 2;
    float zTest = 4;
    float zWrite = 1;
    // The property the depth compare function is read from when the pass
    // is applied (zTest is its value while the property is unset); empty for
    // a fixed function.
    std::string zTestProperty;
    // Blend factors of colour and alpha (1 and 0: no blending; 5 source
    // alpha, 10 one minus source alpha).
    float srcBlend = 1;
    float destBlend = 0;
    // Float properties of the shader that give the blend factors (colour and
    // alpha alike) and depth write instead of the numbers above, so that a
    // material picks them; empty for the fixed numbers.
    std::string srcBlendProperty;
    std::string destBlendProperty;
    std::string zWriteProperty;
    // The stencil test of both faces and the colour write mask of render
    // target 0, each read from its float property when one is named (the
    // number is then the value while the property is unset); with no names
    // the pass keeps the stencil test off and writes every channel.
    float stencilRef = 0;
    float stencilComparison = 8;
    float stencilOperation = 0;
    float stencilReadMask = 255;
    float stencilWriteMask = 255;
    float colorMask = 15;
    std::string stencilRefProperty;
    std::string stencilComparisonProperty;
    std::string stencilOperationProperty;
    std::string stencilReadMaskProperty;
    std::string stencilWriteMaskProperty;
    std::string colorMaskProperty;
    // One compiled variant per keyword set; an empty set is the variant
    // without keywords.
    std::vector<std::vector<std::string>> variants{{}};
    // Macros every variant's code defines (after the version line, before
    // the keywords) without being keywords: passes of different subshaders
    // share one text this way.
    std::vector<std::string> defines;
    // The GLSL texts: "<source>.es300.glsl" and "<source>.es100.glsl" of
    // Tools/BundleMaker/Shaders.
    std::string source;
};

// A subshader after a shader's first: its tags, level of detail and passes.
struct ShaderSubShaderDescription
{
    std::vector<std::pair<std::string, std::string>> tags;
    int32_t lod = 0;
    std::vector<ShaderPassDescription> passes;
};

struct ShaderDescription
{
    // The shader's name (the parsed form's, which materials and the shader
    // map find it by).
    std::string name;
    std::vector<ShaderPropertyDescription> properties;
    // The first subshader.
    std::vector<std::pair<std::string, std::string>> subShaderTags;
    int32_t lod = 0;
    std::vector<ShaderPassDescription> passes;
    // The subshaders after it, in order.
    std::vector<ShaderSubShaderDescription> moreSubShaders;
    // A built-in resource's name and its local id in "velto default
    // resources"; empty and 0 for a shader of the shared assets.
    std::string resourceName;
    int64_t resourceLocalID = 0;
    // Made only for a description that names it (the player tests' own
    // shaders); the built-in default leaves it out.
    bool onRequest = false;
};

// What each asset carries, per platform: the shader compiler platform, the
// GPU program type of its entries and the suffix of its GLSL file.
struct ShaderPlatformTarget
{
    uint32_t platform;
    int32_t gpuProgramType;
    const char* fileSuffix;
};
// GLSL ES 3.00 (OpenGL ES 3.x, renderer 11) and GLSL ES 1.00 (OpenGL ES 2.0,
// renderer 8).
inline constexpr ShaderPlatformTarget kShaderPlatformTargets[] = {{9, 4, ".es300.glsl"}, {5, 5, ".es100.glsl"}};
// Metal (renderer 16): programs made from the ES 3.00 text
// (MetalShaderSource.h), a vertex entry of type 23 and a fragment entry of
// type 24 per variant.
inline constexpr ShaderPlatformTarget kMetalShaderPlatformTarget = {14, 23, ".es300.glsl"};

// The built-in shaders the tool ships: "Unlit/Color", "Unlit/Texture",
// "Standard", "Hidden/Internal-ScreenSpaceShadows" (the graphics settings'
// screen-space shadows shader), the deferred paths' shaders
// "Hidden/Internal-DeferredShading", "Hidden/Internal-DeferredReflections",
// "Hidden/Internal-PrePassLighting" and "Hidden/Internal-StencilWrite",
// "Hidden/BlitCopy", the reflection probes'
// cube filters "Hidden/CubeBlend", "Hidden/CubeCopy" and "Hidden/CubeBlur",
// the error shader
// ("Internal-ErrorShader.shader" of the built-in resources) and the font
// shader ("Font.shader" of the built-in resources, named "Hidden/Font"), the
// two UI shaders "UI/Default" and "UI/DefaultETC1", the immediate-mode
// GUI's "Hidden/Internal-GUITextureClip", "Hidden/Internal-GUITextureClipText",
// "Hidden/Internal-GUITextureBlit", "Hidden/Internal-GUIRoundedRect" and
// "Hidden/Internal-GUITexture", and the app's camera recording copy
// "Hidden/Recording/CameraCopy", sketch line "Hidden/Sketch/Line" and the
// recording examples' "Hidden/Recording/WebcamPreview".
const std::vector<ShaderDescription>& GetBuiltinShaderDescriptions();
// By the asset name a description entry gives: the resource name of a
// built-in resource, else the shader name. Null when none.
const ShaderDescription* FindBuiltinShaderDescription(std::string_view assetName);
// The asset name of a description.
const std::string& GetShaderAssetName(const ShaderDescription& description);
// Every subshader of a description in order: the first (its own tags, level
// of detail and passes), then the further ones.
std::vector<ShaderSubShaderDescription> GetSubShaderDescriptions(const ShaderDescription& description);
