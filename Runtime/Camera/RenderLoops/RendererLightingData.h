#pragma once

#include <cstdint>

#include "Runtime/Camera/RenderNodeFill/RenderNodeFill.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
class RenderLoopBatcher;
class ShaderPassContext;
class ShaderPropertySheet;
struct RenderNode;
struct BuiltinShaderValues;
struct LightProbeData;
struct LightProbeOcclusion;
struct ShaderKeywordSet;

// The scene's ambient light and light-probe data for one render loop,
// filled once per loop (FillRendererLightingData). The arrays belong to the
// lighting data, which outlives the loop. Node preparation hands it to the
// renderers' fills as their light-probe context.
struct RendererLightingData : LightProbeContext
{
    enum Flags : uint8_t
    {
        // Lighting data with probes exists.
        kHasLightingData = 1 << 0,
        // ... and it holds baked coefficients.
        kHasLightingDataCoefficients = 1 << 1,
    };

    SphericalHarmonicsL2 ambientProbe;
    // "velto_SHAr" .. "velto_SHC" of the ambient probe.
    Vector4f ambientSH[SphericalHarmonicsL2::kShaderVectorCount];
    float realtimeGIWeight = 1.0f;
    const LightProbeData* lightProbes = nullptr;
    const SphericalHarmonicsL2* bakedCoefficients = nullptr;
    uint32_t bakedCoefficientCount = 0;
    const LightProbeOcclusion* probeOcclusion = nullptr;
    uint32_t probeOcclusionCount = 0;
    const SphericalHarmonicsL2* realtimeCoefficients = nullptr;
    uint32_t realtimeCoefficientCount = 0;
    uint8_t flags = 0;

    RendererLightingData();
    // The cell of the probes at the position (FindProbeInterpolation); without
    // probes only the tetrahedron index, -1, is written.
    void Sample(const Vector3f& position, int32_t startTetrahedron, Vector4f& weights, int32_t& tetrahedron,
                uint8_t& weightsValid) const override;
};

// Where a position lies among the probes: a cell with the probes' weights,
// or (not interpolated) one probe, whose index the tetrahedron field holds.
struct ProbeInterpolation
{
    Vector4f weights = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    int32_t tetrahedron = -1;
    uint8_t interpolated = 0;
};

// Probe modes of the coefficients.
enum ProbeSHMode : int32_t
{
    kProbeSHBaked = 2,
    kProbeSHRealtime = 3,
    kProbeSHBakedAndRealtime = 4,
};

// 1 with the cell the search stopped at (from the hint), 0 with index -1
// when there are no probes.
int32_t FindProbeInterpolation(const RendererLightingData& data, const Vector3f& position, int32_t tetrahedronHint, ProbeInterpolation& out);
void MakeSingleProbeInterpolation(int32_t probeIndex, ProbeInterpolation& out);
// The probe's baked coefficients (modes 2 and 4), plus its real-time ones
// times the real-time GI weight (modes 3 and 4); an index outside an array
// contributes nothing.
void GetProbeSH(const RendererLightingData& data, int32_t probeIndex, int32_t mode, SphericalHarmonicsL2& out);
void GetInterpolatedProbeSH(const RendererLightingData& data, const ProbeInterpolation& interpolation, int32_t mode, SphericalHarmonicsL2& out);
// How much of the light a position sees (1 without occlusion data). A probe
// outside the occlusion records counts as a probe without occlusion data.
float GetProbeOcclusion(const RendererLightingData& data, const ProbeInterpolation& interpolation, int32_t lightIndex);
// The "velto_ProbesOcclusion" value: per shadow-mask channel the weighted
// occlusion of the probes' lights on it, 1 for a channel no light uses.
Vector4f GetProbeOcclusionChannels(const RendererLightingData& data, const ProbeInterpolation& interpolation);

// The default coefficients: six zero vectors and (0, 0, 0, 1).
void GetDefaultSHVectors(Vector4f out[SphericalHarmonicsL2::kShaderVectorCount]);

// A light-probe proxy volume as the culling results keep it.
struct LightProbeProxyVolumeRecord
{
    int32_t texture = 0;
    int32_t secondTexture = 0;
    float parameter = 1.0f;
    Vector3f center = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f extents = Vector3f(0.0f, 0.0f, 0.0f);
    Matrix4x4f worldToObject = Matrix4x4f::identity;
    uint8_t flag = 1;
    // Fall back to ordinary probes.
    uint8_t useProbesInstead = 1;
};

// The record of no volume: the built-in default 3D texture for both textures,
// parameter 1, centre 0, infinite extents, the identity matrix, both flags 1.
LightProbeProxyVolumeRecord GetDefaultProxyVolumeRecord();
// The built-in default 3D texture comes from the built-in textures; without
// a source it is texture 0.
using DefaultVolumeTextureSource = int32_t (*)();

struct DefaultProxyVolumeServices
{
    DefaultVolumeTextureSource defaultVolumeTexture = nullptr;
};
VELTO_SEAM(DefaultProxyVolumeServices, GetDefaultProxyVolumeServices, "")

// Copies the volume's record, or the default record for index -1 (and for
// an index the list does not hold).
void GetProxyVolumeRecord(const dynamic_array<LightProbeProxyVolumeRecord>* volumes, int32_t volumeIndex, LightProbeProxyVolumeRecord& out);
void CopyProxyVolumeRecords(dynamic_array<LightProbeProxyVolumeRecord>& destination, const dynamic_array<LightProbeProxyVolumeRecord>& source);

// Trackers of per-object built-ins. Each lives on the stack of the code that
// draws and writes a value only when it changes; a write through the
// batcher goes to the device's built-ins and to the batcher's per-draw sheet.
struct SHState
{
    Vector4f current[SphericalHarmonicsL2::kShaderVectorCount];
    RenderLoopBatcher* batcher = nullptr;
    BuiltinShaderValues* builtins = nullptr;
    ShaderKeywordSet* keywords = nullptr;
    const RendererLightingData* data = nullptr;
    // The current vectors are the default coefficients.
    bool defaultsSet = true;

    // The coefficients of a node (deferred loops): its proxy volume's
    // defaults, or by probe mode the defaults (0), the ambient vectors (1),
    // the probes at its position (2-4) or its property block's (5).
    void Update(const RendererLightingData& probeData, const dynamic_array<LightProbeProxyVolumeRecord>* proxyVolumes, int32_t probeMode,
                const RenderNode& node, const ShaderPropertySheet* propertyBlock);
};
void InitSHState(SHState& state, RenderLoopBatcher* batcher, BuiltinShaderValues& builtins, ShaderKeywordSet& keywords,
                 const RendererLightingData* data);
// "LIGHTPROBE_SH" by the flag and the seven vectors into the built-ins.
void SetSHDirect(BuiltinShaderValues& builtins, ShaderKeywordSet& keywords, const Vector4f vectors[SphericalHarmonicsL2::kShaderVectorCount],
                 bool probeKeyword);
// The same, each vector also set on the batcher's sheet. Does not flush.
void SetSHThroughBatcher(RenderLoopBatcher& batcher, ShaderKeywordSet& keywords, const Vector4f vectors[SphericalHarmonicsL2::kShaderVectorCount],
                         bool probeKeyword);

struct ProbeVolumeState
{
    RenderLoopBatcher* batcher = nullptr;
    int32_t volumeIndex = -1;
    int32_t usage = 4;
    LightProbeProxyVolumeRecord defaults;
};
// Writes the default volume directly.
void InitProbeVolumeState(ProbeVolumeState& state, RenderLoopBatcher& batcher);
// Flushes, then writes the volume's built-ins through the batcher; usage 3
// binds its second texture.
void SetProbeVolume(RenderLoopBatcher& batcher, const LightProbeProxyVolumeRecord& volume, int32_t usage, bool hasVolume);

struct LODFadeState
{
    RenderLoopBatcher* batcher = nullptr;
    BuiltinShaderValues* builtins = nullptr;
    float current = 0.0f;
};
void InitLODFadeState(LODFadeState& state, RenderLoopBatcher& batcher);
// Writes "velto_LODFade" through the batcher unless the new fade is of the
// same step as the current one.
void SetLODFade(LODFadeState& state, float fade);
void SetLODFadeKeyword(ShaderKeywordSet& keywords, bool on);
void SetLODFadeDirect(GfxDevice& device, ShaderKeywordSet& keywords, float fade);
// "velto_LODFade" for a fade value.
Vector4f GetLODFadeVector(float fade);

// An object's pair of reflection probes, compared byte for byte.
struct ReflectionProbePair
{
    struct Probe
    {
        Vector3f center;
        Vector3f extents;
        int32_t texture;
        Vector4f hdr;
        Vector4f position;
    };
    Probe probes[2];
    float blend;
};
// The pair from a renderer's reflection data (31 values: per probe the box
// centre and extents, texture id, decode values, position and the box
// projection flag, which the position's w carries; then the blend factor).
constexpr int kReflectionProbePairValueCount = 31;
ReflectionProbePair MakeReflectionProbePair(const float values[kReflectionProbePairValueCount]);
struct ReflectionProbeState
{
    ReflectionProbePair current;
    RenderLoopBatcher* batcher = nullptr;
    const RendererLightingData* data = nullptr;
};
void InitReflectionProbeState(ReflectionProbeState& state, RenderLoopBatcher& batcher, const RendererLightingData* data);
void ApplyReflectionProbesDirect(BuiltinShaderValues& builtins, const ReflectionProbePair& pair);
// Flushes, then writes the pair's built-ins through the batcher.
void SetReflectionProbes(RenderLoopBatcher& batcher, const ReflectionProbePair& pair);
// The four vectors of a probe pair: BoxMax0, BoxMin0 (blend factor in w),
// BoxMax1, BoxMin1.
void GetReflectionProbeBoxes(const ReflectionProbePair& pair, Vector4f boxes[4]);

// "velto_WorldTransformParams".w: -1 for a transform that mirrors, else 1.
void SetOddNegativeScale(GfxDevice& device, bool oddNegativeScale);
