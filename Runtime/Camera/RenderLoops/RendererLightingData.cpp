/*
 * Turns light probe, proxy volume, LOD fade and reflection probe data into built-in shader
 * vectors, textures and keywords. The probe functions work from a ProbeInterpolation, which names
 * either one probe or a cell with weights, and blend coefficients or occlusion from it. The
 * setters come in two kinds: some write straight into the built-in values, others go through the
 * batcher. The Init functions write defaults directly and record them in a state, so both start
 * out in agreement. SetProbeVolume, SetReflectionProbes and SetLODFade on a changed step flush the
 * batcher before replacing values that pending draws still use.
 */
#include "Runtime/Camera/RenderLoops/RendererLightingData.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBatcher.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBuiltins.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderKeywords.h"

using namespace RenderLoopBuiltins;

namespace
{

// The occlusion record of a probe, null for a probe the records do not
// cover: lighting data read from a file may hold fewer records than probes.
const LightProbeOcclusion* FindOcclusionRecord(const RendererLightingData& data, int32_t probeIndex)
{
    if (probeIndex < 0 || static_cast<uint32_t>(probeIndex) >= data.probeOcclusionCount)
        return nullptr;
    return &data.probeOcclusion[probeIndex];
}

float ProbeOcclusionForLight(const RendererLightingData& data, int32_t probeIndex, int32_t lightIndex)
{
    const LightProbeOcclusion* record = FindOcclusionRecord(data, probeIndex);
    if (record == nullptr)
        return 1.0f;
    for (int32_t slot = 0; slot < 4; ++slot)
        if (record->lightIndices[slot] == lightIndex)
            return record->occlusion[slot];
    return 1.0f;
}

// The probes of the interpolation with their weights; 0 probes for a cell
// outside the mesh.
int32_t GatherProbes(const RendererLightingData& data, const ProbeInterpolation& interpolation, int32_t probes[4], float weights[4])
{
    // Without interpolation the tetrahedron field holds a probe index, which may be negative or
    // out of range; the callers look it up through functions that check it.
    if (interpolation.interpolated == 0)
    {
        probes[0] = interpolation.tetrahedron;
        weights[0] = 1.0f;
        return 1;
    }
    if (data.lightProbes == nullptr || interpolation.tetrahedron < 0 ||
        static_cast<size_t>(interpolation.tetrahedron) >= data.lightProbes->tetrahedra.size())
        return 0;
    const LightProbeTetrahedron& cell = data.lightProbes->tetrahedra[static_cast<size_t>(interpolation.tetrahedron)];
    // A negative fourth index marks a cell of three probes; the fourth weight is then dropped and
    // the other three are used as they are, without rescaling.
    const int32_t count = cell.indices[3] < 0 ? 3 : 4;
    const float given[4] = {interpolation.weights.x, interpolation.weights.y, interpolation.weights.z, interpolation.weights.w};
    for (int32_t i = 0; i < count; ++i)
    {
        probes[i] = cell.indices[i];
        weights[i] = given[i];
    }
    return count;
}

void WriteProbeVolumeVectors(BuiltinShaderValues& builtins, const LightProbeProxyVolumeRecord& volume, const Vector4f& sizeInv,
                             const Vector4f& params)
{
    WriteBuiltinVector(builtins, kVectorProbeVolumeMin,
                       Vector4f(volume.center.x - volume.extents.x, volume.center.y - volume.extents.y, volume.center.z - volume.extents.z, 0.0f));
    WriteBuiltinVector(builtins, kVectorProbeVolumeSizeInv, sizeInv);
    WriteBuiltinMatrix(builtins, kMatrixProbeVolumeWorldToObject, volume.worldToObject);
    WriteBuiltinVector(builtins, kVectorProbeVolumeParams, params);
}
} // namespace

RendererLightingData::RendererLightingData()
{
    ambientProbe.SetZero();
    for (Vector4f& vector : ambientSH)
        vector = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
}

void RendererLightingData::Sample(const Vector3f& position, int32_t startTetrahedron, Vector4f& weights, int32_t& tetrahedron,
                                  uint8_t& weightsValid) const
{
    ProbeInterpolation found;
    if (FindProbeInterpolation(*this, position, startTetrahedron, found) == 0)
    {
        // On failure the cell becomes -1, while weights and weightsValid keep what the caller had
        // in them, so a caller has to look at tetrahedron first.
        tetrahedron = -1;
        return;
    }
    weights = found.weights;
    tetrahedron = found.tetrahedron;
    weightsValid = found.interpolated;
}

int32_t FindProbeInterpolation(const RendererLightingData& data, const Vector3f& position, int32_t tetrahedronHint, ProbeInterpolation& out)
{
    out = ProbeInterpolation();
    if (data.lightProbes == nullptr || data.lightProbes->tetrahedra.empty())
        return 0;
    int32_t hint = tetrahedronHint;
    FindTetrahedron(*data.lightProbes, position, hint, out.weights);
    out.tetrahedron = hint;
    out.interpolated = 1;
    // The 1 says that a search took place, not that the cell index is in range; GatherProbes
    // checks that later.
    return 1;
}

void MakeSingleProbeInterpolation(int32_t probeIndex, ProbeInterpolation& out)
{
    out.weights = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    // The field for the cell carries the probe index here. interpolated at 0 is what tells readers
    // so, and GatherProbes then ignores the weights.
    out.tetrahedron = probeIndex;
    out.interpolated = 0;
}

void GetProbeSH(const RendererLightingData& data, int32_t probeIndex, int32_t mode, SphericalHarmonicsL2& out)
{
    out.SetZero();
    if (probeIndex < 0)
        return;
    const uint32_t index = static_cast<uint32_t>(probeIndex);
    // The baked part assigns and the realtime part adds, so the order matters: reversed, baked
    // coefficients would overwrite the realtime ones. A probe past the end of either array gets
    // nothing from it, and one in neither array stays zero.
    if ((mode == kProbeSHBaked || mode == kProbeSHBakedAndRealtime) && index < data.bakedCoefficientCount)
        out = data.bakedCoefficients[index];
    if ((mode == kProbeSHRealtime || mode == kProbeSHBakedAndRealtime) && index < data.realtimeCoefficientCount)
        out.AddWeighted(data.realtimeCoefficients[index], data.realtimeGIWeight);
}

void GetInterpolatedProbeSH(const RendererLightingData& data, const ProbeInterpolation& interpolation, int32_t mode, SphericalHarmonicsL2& out)
{
    if (interpolation.interpolated == 0)
    {
        GetProbeSH(data, interpolation.tetrahedron, mode, out);
        return;
    }
    out.SetZero();
    int32_t probes[4];
    float weights[4];
    const int32_t count = GatherProbes(data, interpolation, probes, weights);
    for (int32_t i = 0; i < count; ++i)
    {
        SphericalHarmonicsL2 probe;
        GetProbeSH(data, probes[i], mode, probe);
        out.AddWeighted(probe, weights[i]);
    }
}

float GetProbeOcclusion(const RendererLightingData& data, const ProbeInterpolation& interpolation, int32_t lightIndex)
{
    if (lightIndex < 0 || data.probeOcclusion == nullptr)
        return 1.0f;
    if (interpolation.interpolated == 0)
        return ProbeOcclusionForLight(data, interpolation.tetrahedron, lightIndex);
    int32_t probes[4];
    float weights[4];
    const int32_t count = GatherProbes(data, interpolation, probes, weights);
    if (count == 0)
        return 1.0f;
    float sum = 0.0f;
    // A probe without a record, or without a slot for the light, counts as 1. With weights 0.5,
    // 0.3 and 0.2 and an occlusion of 0 at the first probe alone, the sum is 0 + 0.3 + 0.2 = 0.5.
    for (int32_t i = 0; i < count; ++i)
        sum += weights[i] * ProbeOcclusionForLight(data, probes[i], lightIndex);
    return sum;
}

Vector4f GetProbeOcclusionChannels(const RendererLightingData& data, const ProbeInterpolation& interpolation)
{
    if (data.probeOcclusion == nullptr)
        return Vector4f(1.0f, 1.0f, 1.0f, 1.0f);
    int32_t probes[4];
    float weights[4];
    const int32_t count = GatherProbes(data, interpolation, probes, weights);
    float sums[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Tells a channel whose sum is truly 0 from one that no probe wrote; the latter must read as
    // 1, unoccluded.
    bool used[4] = {false, false, false, false};
    for (int32_t i = 0; i < count; ++i)
    {
        const LightProbeOcclusion* record = FindOcclusionRecord(data, probes[i]);
        if (record == nullptr)
            continue;
        for (int32_t slot = 0; slot < 4; ++slot)
        {
            const int32_t channel = record->channels[slot];
            if (channel < 0 || channel > 3)
                continue;
            // Grouped by the slot's channel, not by light. Two probes with weights 0.25 and 0.75
            // whose slots for channel 2 hold 0.8 and 0.4 give 0.2 + 0.3 = 0.5 there, and channels
            // without a slot end at 1.
            sums[channel] += weights[i] * record->occlusion[slot];
            used[channel] = true;
        }
    }
    return Vector4f(used[0] ? sums[0] : 1.0f, used[1] ? sums[1] : 1.0f, used[2] ? sums[2] : 1.0f, used[3] ? sums[3] : 1.0f);
}

void GetDefaultSHVectors(Vector4f out[SphericalHarmonicsL2::kShaderVectorCount])
{
    for (int32_t i = 0; i < SphericalHarmonicsL2::kShaderVectorCount - 1; ++i)
        out[i] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    out[SphericalHarmonicsL2::kShaderVectorCount - 1] = Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
}

LightProbeProxyVolumeRecord GetDefaultProxyVolumeRecord()
{
    LightProbeProxyVolumeRecord record;
    const int32_t texture =
        GetDefaultProxyVolumeServices().defaultVolumeTexture != nullptr ? GetDefaultProxyVolumeServices().defaultVolumeTexture() : 0;
    record.texture = texture;
    record.secondTexture = texture;
    record.parameter = 1.0f;
    record.center = Vector3f(0.0f, 0.0f, 0.0f);
    const float infinity = std::numeric_limits<float>::infinity();
    record.extents = Vector3f(infinity, infinity, infinity);
    record.worldToObject = Matrix4x4f::identity;
    record.flag = 1;
    record.useProbesInstead = 1;
    return record;
}

void GetProxyVolumeRecord(const dynamic_array<LightProbeProxyVolumeRecord>* volumes, int32_t volumeIndex, LightProbeProxyVolumeRecord& out)
{
    if (volumes == nullptr || volumeIndex < 0 || static_cast<size_t>(volumeIndex) >= volumes->size())
    {
        out = GetDefaultProxyVolumeRecord();
        return;
    }
    out = (*volumes)[static_cast<size_t>(volumeIndex)];
}

void CopyProxyVolumeRecords(dynamic_array<LightProbeProxyVolumeRecord>& destination, const dynamic_array<LightProbeProxyVolumeRecord>& source)
{
    destination.assign(source.begin(), source.end());
}

void InitSHState(SHState& state, RenderLoopBatcher* batcher, BuiltinShaderValues& builtins, ShaderKeywordSet& keywords,
                 const RendererLightingData* data)
{
    GetDefaultSHVectors(state.current);
    state.batcher = batcher;
    state.builtins = &builtins;
    state.keywords = &keywords;
    state.data = data;
    state.defaultsSet = true;
    // Writes the defaults at once with the keyword off, so the shader values match state.current
    // from the start. The batcher may be null here, since it is stored without being used.
    SetSHDirect(builtins, keywords, state.current, false);
}

void SetSHDirect(BuiltinShaderValues& builtins, ShaderKeywordSet& keywords, const Vector4f vectors[SphericalHarmonicsL2::kShaderVectorCount],
                 bool probeKeyword)
{
    if (probeKeyword)
        keywords.Enable(kKeywordLightProbeSH);
    else
        keywords.Disable(kKeywordLightProbeSH);
    for (int32_t i = 0; i < SphericalHarmonicsL2::kShaderVectorCount; ++i)
        WriteBuiltinVector(builtins, kVectorSHFirst + i, vectors[i]);
}

void SetSHThroughBatcher(RenderLoopBatcher& batcher, ShaderKeywordSet& keywords, const Vector4f vectors[SphericalHarmonicsL2::kShaderVectorCount],
                         bool probeKeyword)
{
    if (probeKeyword)
        keywords.Enable(kKeywordLightProbeSH);
    else
        keywords.Disable(kKeywordLightProbeSH);
    // Room for the whole set is reserved up front, on top of the properties already there. This
    // function does not flush the batcher itself.
    batcher.GetPropertySheet().ReserveProperties(batcher.GetPropertySheet().GetPropertyCount() + SphericalHarmonicsL2::kShaderVectorCount);
    for (int32_t i = 0; i < SphericalHarmonicsL2::kShaderVectorCount; ++i)
        batcher.SetBuiltinVector(kVectorSHFirst + i, vectors[i]);
}

void InitProbeVolumeState(ProbeVolumeState& state, RenderLoopBatcher& batcher)
{
    state.batcher = &batcher;
    state.volumeIndex = -1;
    state.usage = 4;
    GetProxyVolumeRecord(nullptr, -1, state.defaults);
    const LightProbeProxyVolumeRecord& volume = state.defaults;
    BuiltinShaderValues& builtins = batcher.GetBuiltins();
    WriteProbeVolumeVectors(builtins, volume, Vector4f(1.0f, 1.0f, 1.0f, 0.0f), Vector4f(0.0f, volume.flag != 0 ? 1.0f : 0.0f, volume.parameter, 0.0f));
    WriteBuiltinTexture(builtins, kTextureProbeVolumeSH, volume.texture, kTexDim3D);
}

void SetProbeVolume(RenderLoopBatcher& batcher, const LightProbeProxyVolumeRecord& volume, int32_t usage, bool hasVolume)
{
    // Pending draws were recorded with the old volume and must go out before its values are
    // replaced.
    batcher.Flush();
    const Vector3f& e = volume.extents;
    Vector4f sizeInv(1.0f, 1.0f, 1.0f, 0.0f);
    // Extents are half sizes, so 0.5 / extent is one over the full size: extents of 5, 2 and 1
    // give 0.1, 0.25 and 0.5. Without a volume, or with a squared extent length of at most 1e-10,
    // the inverse size stays 1.
    if (hasVolume && e.x * e.x + e.y * e.y + e.z * e.z > 1e-10f)
        sizeInv = Vector4f(0.5f / e.x, 0.5f / e.y, 0.5f / e.z, 0.0f);
    batcher.SetBuiltinVector(kVectorProbeVolumeMin, Vector4f(volume.center.x - e.x, volume.center.y - e.y, volume.center.z - e.z, 0.0f));
    batcher.SetBuiltinVector(kVectorProbeVolumeSizeInv, sizeInv);
    batcher.SetBuiltinMatrix(kMatrixProbeVolumeWorldToObject, volume.worldToObject);
    batcher.SetBuiltinVector(kVectorProbeVolumeParams,
                             Vector4f(hasVolume ? 1.0f : 0.0f, volume.flag != 0 ? 1.0f : 0.0f, volume.parameter, 0.0f));
    batcher.SetBuiltinTexture(kTextureProbeVolumeSH, usage == 3 ? volume.secondTexture : volume.texture, kTexDim3D);
}

Vector4f GetLODFadeVector(float fade)
{
    const float magnitude = std::fabs(fade);
    // Rounds down to sixteenths and caps at 15/16: 0.3 gives floor(4.8) = 4 and so 0.25, while 1.0
    // gives 16, capped to 15, and so 0.9375. The sign is lost in both components, so the vector
    // alone cannot tell -0.3 from 0.3.
    const float step = std::fmin(std::floor(16.0f * magnitude), 15.0f) / 16.0f;
    return Vector4f(magnitude, step, 0.0f, 0.0f);
}

void InitLODFadeState(LODFadeState& state, RenderLoopBatcher& batcher)
{
    state.batcher = &batcher;
    state.builtins = &batcher.GetBuiltins();
    state.current = 0.0f;
    WriteBuiltinVector(*state.builtins, kVectorLODFade, GetLODFadeVector(0.0f));
}

void SetLODFade(LODFadeState& state, float fade)
{
    RenderLoopBatcher& batcher = *state.batcher;
    // When instances carry the fade, a change need not split the batch, so the value is written
    // without a flush.
    if (batcher.CarriesLODFadePerInstance())
    {
        WriteBuiltinVector(*state.builtins, kVectorLODFade, GetLODFadeVector(fade));
        state.current = fade;
        return;
    }
    const float current = state.current;
    // Positive fades count as equal when they fall in the same sixteenth: 0.27 and 0.30 both give
    // step 4 and share a batch, while 0.30 and 0.32 give 4 and 5 and flush. Negative fades must
    // match to within 1e-6, and 0 matches only 0, so a change of sign also flushes.
    const bool sameStep = (current < 0.0f && fade < 0.0f && std::fabs(current - fade) <= 1e-6f) || (current == 0.0f && fade == 0.0f) ||
                          (current > 0.0f && fade > 0.0f && std::floor(16.0f * current) == std::floor(16.0f * fade));
    if (!sameStep)
    {
        batcher.Flush();
        batcher.SetBuiltinVector(kVectorLODFade, GetLODFadeVector(fade));
    }
    // Stored even when nothing was written, so the shader's vector may still hold an earlier fade
    // of the same step.
    state.current = fade;
}

void SetLODFadeKeyword(ShaderKeywordSet& keywords, bool on)
{
    if (on)
        keywords.Enable(kKeywordLODFadeCrossfade);
    else
        keywords.Disable(kKeywordLODFadeCrossfade);
}

void SetLODFadeDirect(GfxDevice& device, ShaderKeywordSet& keywords, float fade)
{
    WriteBuiltinVector(device.GetBuiltinShaderValues(), kVectorLODFade, GetLODFadeVector(fade));
    // The keyword follows the sign: a negative fade still writes its magnitude to the vector but
    // leaves crossfade off, as 0 does.
    SetLODFadeKeyword(keywords, fade > 0.0f);
}

ReflectionProbePair MakeReflectionProbePair(const float values[kReflectionProbePairValueCount])
{
    ReflectionProbePair pair;
    std::memset(&pair, 0, sizeof(pair));
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        // Fifteen floats per probe: centre at 0, extents at 3, texture at 6, HDR at 7 and position
        // at 11. The second probe starts at 15 and the blend follows at 30, so 31 values are read.
        const float* v = values + slot * 15;
        ReflectionProbePair::Probe& probe = pair.probes[slot];
        probe.center = Vector3f(v[0], v[1], v[2]);
        probe.extents = Vector3f(v[3], v[4], v[5]);
        probe.texture = static_cast<int32_t>(v[6]);
        probe.hdr = Vector4f(v[7], v[8], v[9], v[10]);
        probe.position = Vector4f(v[11], v[12], v[13], v[14]);
    }
    pair.blend = values[30];
    return pair;
}

void GetReflectionProbeBoxes(const ReflectionProbePair& pair, Vector4f boxes[4])
{
    const ReflectionProbePair::Probe& p0 = pair.probes[0];
    const ReflectionProbePair::Probe& p1 = pair.probes[1];
    boxes[0] = Vector4f(p0.center.x + p0.extents.x, p0.center.y + p0.extents.y, p0.center.z + p0.extents.z, 1.0f);
    // The blend rides in the w of the first probe's minimum corner; the other three corners have 1
    // there. In x, a centre of 1 with an extent of 2 gives a maximum of 3 and a minimum of -1.
    boxes[1] = Vector4f(p0.center.x - p0.extents.x, p0.center.y - p0.extents.y, p0.center.z - p0.extents.z, pair.blend);
    boxes[2] = Vector4f(p1.center.x + p1.extents.x, p1.center.y + p1.extents.y, p1.center.z + p1.extents.z, 1.0f);
    boxes[3] = Vector4f(p1.center.x - p1.extents.x, p1.center.y - p1.extents.y, p1.center.z - p1.extents.z, 1.0f);
}

namespace
{
// The eight vectors of a pair in built-in order: per cube HDR, BoxMax,
// BoxMin, ProbePosition.
void GetReflectionProbeVectors(const ReflectionProbePair& pair, Vector4f vectors[8])
{
    Vector4f boxes[4];
    GetReflectionProbeBoxes(pair, boxes);
    for (int32_t cube = 0; cube < 2; ++cube)
    {
        vectors[cube * 4 + 0] = pair.probes[cube].hdr;
        vectors[cube * 4 + 1] = boxes[cube * 2];
        vectors[cube * 4 + 2] = boxes[cube * 2 + 1];
        vectors[cube * 4 + 3] = pair.probes[cube].position;
    }
}
} // namespace

void ApplyReflectionProbesDirect(BuiltinShaderValues& builtins, const ReflectionProbePair& pair)
{
    Vector4f vectors[8];
    GetReflectionProbeVectors(pair, vectors);
    // Depends on eight consecutive ids from kVectorSpecCube0HDR in the order that
    // GetReflectionProbeVectors produces; SetReflectionProbes relies on the same.
    for (int32_t i = 0; i < 8; ++i)
        WriteBuiltinVector(builtins, kVectorSpecCube0HDR + i, vectors[i]);
    WriteBuiltinTexture(builtins, kTextureSpecCube0, pair.probes[0].texture, kTexDimCube);
    WriteBuiltinTexture(builtins, kTextureSpecCube1, pair.probes[1].texture, kTexDimCube);
}

void InitReflectionProbeState(ReflectionProbeState& state, RenderLoopBatcher& batcher, const RendererLightingData* data)
{
    std::memset(&state.current, 0, sizeof(state.current));
    state.batcher = &batcher;
    state.data = data;
    ApplyReflectionProbesDirect(batcher.GetBuiltins(), state.current);
}

void SetReflectionProbes(RenderLoopBatcher& batcher, const ReflectionProbePair& pair)
{
    batcher.Flush();
    Vector4f vectors[8];
    GetReflectionProbeVectors(pair, vectors);
    for (int32_t i = 0; i < 8; ++i)
        batcher.SetBuiltinVector(kVectorSpecCube0HDR + i, vectors[i]);
    batcher.SetBuiltinTexture(kTextureSpecCube0, pair.probes[0].texture, kTexDimCube);
    batcher.SetBuiltinTexture(kTextureSpecCube1, pair.probes[1].texture, kTexDimCube);
}

void SetOddNegativeScale(GfxDevice& device, bool oddNegativeScale)
{
    BuiltinShaderValues& builtins = device.GetBuiltinShaderValues();
    // Starts from the current vector, because the write replaces all four components and just w is
    // meant to change here.
    Vector4f params = builtins.vectors[kVectorWorldTransformParams];
    params.w = oddNegativeScale ? -1.0f : 1.0f;
    WriteBuiltinVector(builtins, kVectorWorldTransformParams, params);
}
