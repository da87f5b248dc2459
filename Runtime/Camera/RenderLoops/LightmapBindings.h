#pragma once

#include <cstdint>

#include "Runtime/Camera/RenderLoops/LightBakingOutput.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class Shader;
class ShaderPropertySheet;
struct LightmapRenderData;
struct ShaderKeywordSet;

// A renderer's lightmap indices: 0xFFFE and 0xFFFF mean no lightmap.
constexpr uint16_t kNoLightmap = 0xFFFE;
constexpr uint16_t kNoLightmapStatic = 0xFFFF;
inline bool HasLightmap(uint16_t index)
{
    return index < kNoLightmap;
}

// A light as the lightmap bindings read it: its type (0 spot, 1
// directional, 2 point, 3 and 4 the area shapes) and its baking output.
struct LightBakeInfo
{
    int32_t type = 1;
    LightBakingOutput bakingOutput;
};

struct LightBakeMode
{
    int32_t bakeType;
    int32_t mixedLightingMode;
};

// Binds the renderer's lightmaps to the device's built-in textures
// ("velto_Lightmap", "velto_LightmapInd", "velto_DynamicLightmap",
// "velto_DynamicDirectionality") and sets "LIGHTMAP_ON",
// "DIRLIGHTMAP_COMBINED" and "DYNAMICLIGHTMAP_ON"; keywordsOnly sets the
// keywords and binds nothing. An index past its array binds texture 0.
void SetupLightmapBindings(const LightmapRenderData& lightmaps, uint16_t staticIndex, uint16_t dynamicIndex, ShaderKeywordSet& keywords,
                           bool keywordsOnly);
// The occlusion-mask selector of the light's channel and the
// "SHADOWS_SHADOWMASK" and "LIGHTMAP_SHADOW_MIXING" keywords.
void SetLightOcclusionMaskAndKeywords(bool shadowMixing, const LightBakeInfo& light, ShaderKeywordSet& keywords);
LightBakeMode GetLightBakeMode(const LightBakeInfo& light);
void SetupLightShadowMask(bool shadowMixing, const LightBakeInfo& light, const LightmapRenderData& lightmaps, uint16_t staticIndex,
                          uint16_t dynamicIndex, ShaderKeywordSet& keywords);
// "velto_ShadowMask": the static lightmap's shadow mask when used and
// present, else the built-in white texture; with setKeyword
// "SHADOWS_SHADOWMASK" follows useShadowMask.
void BindShadowMaskTexture(bool useShadowMask, const LightmapRenderData& lightmaps, uint16_t staticIndex, uint16_t dynamicIndex,
                           ShaderKeywordSet& keywords, bool setKeyword);
// The built-in white texture "VeltoWhite" comes from the module that makes
// the built-in textures; without a source it is texture 0.
using BuiltinWhiteTextureSource = int32_t (*)();

struct LightmapWhiteTextureServices
{
    BuiltinWhiteTextureSource whiteTexture = nullptr;
};
VELTO_SEAM(LightmapWhiteTextureServices, GetLightmapWhiteTextureServices, "")

int32_t GetBuiltinWhiteTextureID();

// "velto_Lightmap_HDR" and "velto_DynamicLightmap_HDR" on the sheet.
void SetLightmapDecodeValues(const LightmapRenderData& lightmaps, ShaderPropertySheet& sheet);

// The subshader of the object's shader to draw with a replacement shader:
// without one the active subshader; otherwise by the material's value of
// the replacement's tag. -1: the object is not drawn.
int32_t FindReplacementSubShader(Shader* shader, Shader* replacement, ShaderTagID tagName, const dynamic_array<MaterialTagOverride>& materialTags);
int32_t FindReplacementSubShaderForTag(Shader* shader, Shader* replacement, ShaderTagID tagName, ShaderTagID tagValue);

// Forwards to the device.
void SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType);
