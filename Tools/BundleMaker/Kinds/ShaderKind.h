#pragma once

#include "Tools/BundleMaker/DataFolderDescription.h"
#include "Tools/BundleMaker/KindRegistry/AssetKinds.h"

// The shader kinds. "Shader": a shader of the tool's built-in descriptions
// (ShaderDescription.h) named by the entry, made into the start-up assets
// ("globalgamemanagers.assets") and listed under its name in the shader map
// (ScriptMapper) of "globalgamemanagers", so that it is found by name from
// start-up on. "BuiltinShader": a built-in resource shader named by its
// resource name ("Internal-ErrorShader.shader"), made into "velto default
// resources" at its table id. Each carries the compiled programs of
// platforms 9 and 5.
//
// The "Shader" entries: "Unlit/Color", "Unlit/Texture", "Standard",
// "Hidden/BlitCopy", "UI/Default", "UI/DefaultETC1", the immediate-mode GUI's
// "Hidden/Internal-GUITextureClip", "Hidden/Internal-GUITextureClipText",
// "Hidden/Internal-GUITextureBlit", "Hidden/Internal-GUIRoundedRect" (these
// four cut their output with "_GUIClipTexture" through
// "velto_GUIClipTextureMatrix") and "Hidden/Internal-GUITexture",
// the deferred paths' "Hidden/Internal-DeferredShading" (pass 0 a light into
// the light buffer, blended by "_SrcBlend" and "_DstBlend"; pass 1 the light
// buffer into the camera's target where the stencil has
// "_StencilNonBackground"), "Hidden/Internal-DeferredReflections" (pass 0 a
// probe into the reflection buffer, pass 1 its composition),
// "Hidden/Internal-PrePassLighting" (a light into the deferred lighting
// path's light buffer: pass 0 LDR, multiplied in; pass 1 HDR, added) and
// "Hidden/Internal-StencilWrite" (the light volumes' stencil marking), the
// first three named by the graphics settings' "m_Deferred",
// "m_DeferredReflections" and "m_LegacyDeferred",
// "Hidden/Internal-MotionVectors" (pass 0 a moved object's motion, light mode
// "MotionVectors"; passes 1 and 2 the camera's motion over the screen from
// "_CameraDepthTexture", pass 2 writing that depth into the motion
// texture's own), "Hidden/Internal-ScreenSpaceShadows", and the app's
// "Hidden/Recording/CameraCopy" (the camera recording's copy into frames of
// the recording's shape: "_FrameScale" x and y, the frame's size over the
// image's; the image keeps its shape, centred, on black) and
// "Hidden/Sketch/Line" (vertex colours blended over the frame, for
// immediate-mode strokes), named in App/Shared/ContentNames.h, and the
// recording examples' "Hidden/Recording/WebcamPreview" (the camera's image
// unmirrored by "_Mirror", turned clockwise by "_Rotation" radians, grey at
// "_Blend" 0 to full colour at 1).
// "Hidden/Tests/InvertColors" (every colour channel inverted, the player
// tests' image effect) and "Hidden/Tests/ShowMotion" (red where the camera's
// motion vectors hold motion, black elsewhere) and "Reflective/Probes" (a
// mirror of the renderer's two reflection probes, "velto_SpecCube0" and
// "velto_SpecCube1" blended by the first one's share, tinted by "_Color")
// and the GI debug view's "Hidden/GIDebug/TextureUV" (a GI texture over
// its quad, RGBM-decoded when "_Decode_HDR".x is above 0) and
// "Hidden/GIDebug/UV1sAsPositions" (a mesh at its lightmap UVs in "_Color")
// and the six-sided test skies "Hidden/Tests/SkyGreenAbove" and
// "Hidden/Tests/SkyGreenAside" (red faces but a green upper or +X face)
// and the posing scenes' ground "Posing/Ground" ("_Color" under the ambient
// and one directional light whose term each vertex works out, shadowed as
// "Standard"'s base pass is, with one read of the map a pixel)
// are made only for a description that names them.
//
// Each shader is described in C++ (ShaderDescription.cpp: name, properties,
// subshader tags and LOD, passes with state, LightMode tag and keyword
// variants); its programs are the GLSL texts of Tools/BundleMaker/Shaders
// (ShaderSources.h), "<name>.es300.glsl" for platform 9 (GLSL ES 3.00,
// program type 4) and "<name>.es100.glsl" for platform 5 (GLSL ES 1.00,
// program type 5), vertex inputs by the names the graphics device binds,
// uniforms by property name and by the built-in parameter names, built into
// the tool at build time (cmake/EmbedShaderSources.cmake). A new text is a
// file in Shaders/ and a description in ShaderDescription.cpp;
// BundleMakerShaderTests.cpp runs glslangValidator (package glslang-tools) on
// every text and keyword variant, once per stage.
//
// "Standard" reads its blend factors and depth write from "_SrcBlend",
// "_DstBlend" and "_ZWrite" (defaults 1, 0, 1: opaque), has an
// "INSTANCING_ON" variant of each base-pass variant (the object's two
// matrices per instance in "VeltoInstancing_PerDraw0", for materials whose
// instancing is on; the GLSL ES 1.00 text ignores the keyword) and has a
// "ShadowCaster" pass and a "ForwardAdd" pass (one per further per-pixel
// light: "DIRECTIONAL", "POINT", "SPOT", and "SPOT" with "SHADOWS_DEPTH"; the
// spot cone and the range fade from "velto_WorldToLight", without cookie or
// falloff textures), a "Deferred" pass (the G-buffer: albedo, no specular,
// the normal, the ambient term as the light buffer's start), a
// "PrePassBase" pass (the normal) and a "PrePassFinal" pass (the albedo
// under the ambient term and "_LightBuffer"); LDR light buffers hold
// 2^-light (docs/decisions/runtime-camera-renderloops-deferred.md#ldr-light-buffers-hold-two-to); and a "Meta"
// pass last (the albedo or black emission placed at the lightmap or
// realtime lightmap UVs, as the GI runtime's "velto_MetaVertexControl" and
// "velto_MetaFragmentControl" ask).
// "Hidden/Internal-ScreenSpaceShadows" resolves a
// directional light's map over the screen from the camera depth texture; the
// tool points the graphics settings' "m_ScreenSpaceShadows" at it unless the
// description turns the setting off or names a shader, and "Standard"'s base
// pass reads the result with "SHADOWS_SCREEN". Its subshaders
// ("ShadowmapFilter" untagged, "PCF_SOFT",
// "PCF_SOFT_FORCE_INV_PROJECTION_IN_PS",
// "HardShadow_FORCE_INV_PROJECTION_IN_PS") share one text through the
// passes' defines, which every variant's code defines without making them
// keywords; a description's further subshaders go in moreSubShaders.
inline constexpr const char* kShaderAssetKind = "Shader";
inline constexpr const char* kBuiltinShaderAssetKind = "BuiltinShader";

void RegisterShaderAssetKinds();
// Adds an entry for every built-in shader, in their order.
void AddBuiltinShaderAssets(DataFolderDescription& description);
