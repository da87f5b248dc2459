#pragma once

#include <cstdint>

// The built-in keyword bits and built-in value indices the render loops
// write (the device's fixed tables; the tests look each name up).
namespace RenderLoopBuiltins
{
constexpr int32_t kKeywordLightmapOn = 11;
constexpr int32_t kKeywordDirLightmapCombined = 12;
constexpr int32_t kKeywordDynamicLightmapOn = 13;
constexpr int32_t kKeywordLightmapShadowMixing = 14;
constexpr int32_t kKeywordShadowsShadowMask = 15;
constexpr int32_t kKeywordLightProbeSH = 16;
constexpr int32_t kKeywordLODFadeCrossfade = 24;
constexpr int32_t kKeywordInstancingOn = 25;
constexpr int32_t kKeywordProceduralInstancingOn = 26;

constexpr int32_t kVectorLightColor0 = 35;
constexpr int32_t kVectorWorldTransformParams = 37;
constexpr int32_t kVectorOcclusionMaskSelector = 46;
constexpr int32_t kVectorProbesOcclusion = 47;
constexpr int32_t kVectorLODFade = 64;
constexpr int32_t kVectorLightmapST = 66;
constexpr int32_t kVectorDynamicLightmapST = 67;
// "velto_SHAr" .. "velto_SHC".
constexpr int32_t kVectorSHFirst = 68;
constexpr int32_t kVectorSHC = 74;
// "velto_SpecCube0_HDR", BoxMax, BoxMin, ProbePosition, then cube 1's.
constexpr int32_t kVectorSpecCube0HDR = 100;
constexpr int32_t kVectorProbeVolumeMin = 111;
constexpr int32_t kVectorProbeVolumeSizeInv = 112;
constexpr int32_t kVectorProbeVolumeParams = 113;

constexpr int32_t kMatrixLightmapMatrix = 10;
constexpr int32_t kMatrixProbeVolumeWorldToObject = 18;

constexpr int32_t kTextureLightmap = 12;
constexpr int32_t kTextureLightmapInd = 13;
constexpr int32_t kTextureShadowMask = 14;
constexpr int32_t kTextureDynamicLightmap = 15;
constexpr int32_t kTextureDynamicDirectionality = 16;
constexpr int32_t kTextureSpecCube0 = 22;
constexpr int32_t kTextureSpecCube1 = 23;
constexpr int32_t kTextureProbeVolumeSH = 24;
} // namespace RenderLoopBuiltins
