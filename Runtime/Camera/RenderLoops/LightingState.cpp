/*
 * Decides the lightmap transform, probe occlusion, main light colour and spherical harmonics a
 * node draws with, and sends them to the shaders' built-in values. The trackers share one pattern:
 * they need their batcher and built-in values set up first, then write straight to the built-in
 * values when the batcher carries the value per instance. Otherwise they flush the batch and set
 * the value through the batcher. The flush comes first so that draws already collected keep the
 * old value.
 */
#include "Runtime/Camera/RenderLoops/LightingState.h"

#include <cmath>
#include <cstring>

#include "Runtime/Camera/RenderLoops/RenderLoopBatcher.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBuiltins.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"
#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

using namespace RenderLoopBuiltins;

namespace
{
// At most 0xFFFD: a lightmap index (0xFFFE and 0xFFFF mean none).
constexpr uint16_t kLastLightmapIndex = 0xFFFD;
constexpr uint32_t kLightProbeUsageProxyVolume = 2;
constexpr int32_t kProbeModeAmbient = 1;
constexpr int32_t kProbeModePropertyBlock = 5;

const Vector4f kIdentityScaleOffset(1.0f, 1.0f, 0.0f, 0.0f);

bool IsStaticallyBatched(const RenderNode& node)
{
    return node.staticBatchSubMeshCount != 0;
}

} // namespace

// Leaves out untouched when it returns false; SHState::Update relies on this to keep the defaults
// it filled in beforehand.
bool FindBlockVector(const ShaderPropertySheet* block, int32_t builtinIndex, const char* name, Vector4f& out)
{
    if (block == nullptr)
        return false;
    FastPropertyName tagged;
    tagged.index = FastPropertyName::kBuiltinVectorTag | builtinIndex;
    int32_t offset = block->FindVectorProperty(tagged);
    if (offset < 0)
    {
        FastPropertyName byName;
        byName.index = ShaderPropertyIdFromName(name);
        offset = block->FindVectorProperty(byName);
    }
    if (offset < 0)
        return false;
    out = *block->GetValueAtOffset<Vector4f>(offset);
    return true;
}

ProbeInterpolation GetNodeProbeInterpolation(const RenderNode& node)
{
    ProbeInterpolation interpolation;
    interpolation.weights = node.lightProbeWeights;
    interpolation.tetrahedron = node.lightProbeTetrahedron;
    interpolation.interpolated = node.lightProbeWeightsValid;
    return interpolation;
}

void LightmapSTState::Init(RenderLoopBatcher& batcher, BuiltinShaderValues& builtins)
{
    m_Batcher = &batcher;
    m_Builtins = &builtins;
    m_LastObject = nullptr;
    WriteBuiltinVector(builtins, kVectorLightmapST, kIdentityScaleOffset);
    WriteBuiltinVector(builtins, kVectorDynamicLightmapST, kIdentityScaleOffset);
    m_IdentitySet = true;
}

void LightmapSTState::Write(const Vector4f& lightmapST, const Vector4f& dynamicLightmapST, const void* object)
{
    // Update passes null for the object and Init stores null, so the object test holds and the
    // per-instance check decides.
    if (m_Batcher->CarriesLightmapSTPerInstance() && object == m_LastObject)
    {
        WriteBuiltinVector(*m_Builtins, kVectorLightmapST, lightmapST);
        WriteBuiltinVector(*m_Builtins, kVectorDynamicLightmapST, dynamicLightmapST);
    }
    else
    {
        m_Batcher->Flush();
        m_Batcher->SetBuiltinVector(kVectorLightmapST, lightmapST);
        m_Batcher->SetBuiltinVector(kVectorDynamicLightmapST, dynamicLightmapST);
    }
    m_LastObject = object;
}

void LightmapSTState::Update(const RenderNode& node)
{
    // One valid index of the two is enough. Indices 0 to 0xFFFD are lightmaps, so a node with
    // 0xFFFF and 3 gets its own scale-offsets, while a statically batched node gets identity
    // whatever its indices.
    if (!IsStaticallyBatched(node) && (node.dynamicLightmapIndex <= kLastLightmapIndex || node.lightmapIndex <= kLastLightmapIndex))
    {
        // The mesh draw record does not name a shared object yet: none.
        Write(node.lightmapScaleOffset, node.dynamicLightmapScaleOffset, nullptr);
        m_IdentitySet = false;
        return;
    }
    // A run of nodes without lightmaps writes identity at the first of them at most, so the rest
    // can stay in one batch.
    if (!m_IdentitySet)
        Write(kIdentityScaleOffset, kIdentityScaleOffset, nullptr);
    m_IdentitySet = true;
}

Matrix4x4f GetLightmapMatrix(const RenderNode& node)
{
    Matrix4x4f matrix = Matrix4x4f::identity;
    if (IsStaticallyBatched(node) || (node.lightmapIndex > kLastLightmapIndex && node.dynamicLightmapIndex > kLastLightmapIndex))
        return matrix;
    // Scale goes on the diagonal and offset into the last column: (0.5, 0.5, 0.25, 0) takes the
    // point (1, 1) to (0.75, 0.5).
    const Vector4f& st = node.lightmapScaleOffset;
    matrix.Get(0, 0) = st.x;
    matrix.Get(1, 1) = st.y;
    matrix.Get(2, 2) = 1.0f;
    matrix.Get(0, 3) = st.z;
    matrix.Get(1, 3) = st.w;
    return matrix;
}

void SetLightmapMatrix(BuiltinShaderValues& builtins, const RenderNode& node)
{
    WriteBuiltinMatrix(builtins, kMatrixLightmapMatrix, GetLightmapMatrix(node));
}

void ProbesOcclusionState::Init(RenderLoopBatcher& batcher, BuiltinShaderValues& builtins)
{
    m_Batcher = &batcher;
    m_Builtins = &builtins;
    m_Current = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
}

void ProbesOcclusionState::Set(const Vector4f& value)
{
    if (m_Batcher->CarriesProbesOcclusionPerInstance())
    {
        m_Current = value;
        WriteBuiltinVector(*m_Builtins, kVectorProbesOcclusion, value);
        return;
    }
    const float dx = value.x - m_Current.x;
    const float dy = value.y - m_Current.y;
    const float dz = value.z - m_Current.z;
    const float dw = value.w - m_Current.w;
    // The squared distance is tested, so changes up to about 1e-5 in length are skipped: 0.000005
    // in one channel gives 2.5e-11 and is dropped, 0.0001 gives 1e-8 and is written. A skip leaves
    // m_Current at the last written value, so small steps in one direction add up until they pass
    // the threshold.
    if (dx * dx + dy * dy + dz * dz + dw * dw <= 1e-10f)
        return;
    m_Current = value;
    m_Batcher->Flush();
    m_Batcher->SetBuiltinVector(kVectorProbesOcclusion, value);
}

Vector4f ChooseProbesOcclusion(ProbesOcclusionState& state, const RendererLightingData& probeData, bool occlusionWanted, int32_t probeMode,
                               const RenderNode& node, const ShaderPropertySheet* propertyBlock)
{
    Vector4f value(1.0f, 1.0f, 1.0f, 1.0f);
    if (probeMode >= 2 && occlusionWanted)
    {
        // In property-block mode the probes are the fallback, used when the block is null or lacks
        // the vector.
        if (probeMode != kProbeModePropertyBlock || !FindBlockVector(propertyBlock, kVectorProbesOcclusion, "velto_ProbesOcclusion", value))
            value = GetProbeOcclusionChannels(probeData, GetNodeProbeInterpolation(node));
    }
    state.Set(value);
    return value;
}

void MainLightColorState::Init(RenderLoopBatcher& batcher, BuiltinShaderValues& builtins)
{
    m_Batcher = &batcher;
    m_Builtins = &builtins;
    m_CurrentFade = 0.0f;
}

void MainLightColorState::Update(const MainLightBlock& block)
{
    if (m_Batcher->CarriesSHPerInstance())
    {
        m_CurrentFade = block.fade;
        // The vector is read back and just its w replaced, because xyz belong to the harmonics.
        Vector4f shc = m_Builtins->vectors[kVectorSHC];
        shc.w = block.fade;
        WriteBuiltinVector(*m_Builtins, kVectorSHC, shc);
        return;
    }
    if (std::fabs(block.fade - m_CurrentFade) <= 1e-6f)
        return;
    m_CurrentFade = block.fade;
    m_Batcher->Flush();
    // On this path the fade is multiplied into the colour instead of going to velto_SHC.w: a red
    // of 2 at fade 0.5 is sent as 1.
    const Vector4f color = block.hasMainLight ? block.color * block.fade : Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    m_Batcher->SetBuiltinVector(kVectorLightColor0, color);
}

void MainLightColorState::ApplyInstanced(const MainLightBlock& block)
{
    // The colour stays unscaled, since the fade travels in velto_SHC.w here; multiplying it in as
    // well would apply it twice.
    const Vector4f color = block.hasMainLight ? block.color : Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    WriteBuiltinVector(*m_Builtins, kVectorLightColor0, color);
    Vector4f shc = m_Builtins->vectors[kVectorSHC];
    shc.w = block.fade;
    WriteBuiltinVector(*m_Builtins, kVectorSHC, shc);
    m_Batcher->Flush();
    m_Batcher->SetBuiltinVector(kVectorLightColor0, color);
}

void SHState::Update(const RendererLightingData& probeData, const dynamic_array<LightProbeProxyVolumeRecord>* proxyVolumes, int32_t probeMode,
                     const RenderNode& node, const ShaderPropertySheet* propertyBlock)
{
    Vector4f vectors[SphericalHarmonicsL2::kShaderVectorCount];
    bool isDefault = false;
    bool keyword = true;
    bool decided = false;
    // A usable proxy volume takes priority over the probe mode: the node gets the default vectors
    // with the keyword still on. A record with useProbesInstead set goes on to the probe mode
    // below.
    if (((node.rendererFlags & kLightProbeUsageMask) >> kLightProbeUsageShift) == kLightProbeUsageProxyVolume)
    {
        LightProbeProxyVolumeRecord volume;
        GetProxyVolumeRecord(proxyVolumes, node.lightProbeProxyVolumeIndex, volume);
        if (volume.useProbesInstead == 0)
        {
            GetDefaultSHVectors(vectors);
            isDefault = true;
            decided = true;
        }
    }
    if (!decided)
    {
        if (probeMode == kProbeModeAmbient)
            std::memcpy(vectors, probeData.ambientSH, sizeof(vectors));
        else if (probeMode >= kProbeSHBaked && probeMode <= kProbeSHBakedAndRealtime)
        {
            SphericalHarmonicsL2 sh;
            GetInterpolatedProbeSH(probeData, GetNodeProbeInterpolation(node), probeMode, sh);
            sh.GetShaderConstants(vectors);
        }
        else if (probeMode == kProbeModePropertyBlock)
        {
            static const char* const kNames[SphericalHarmonicsL2::kShaderVectorCount] = {"velto_SHAr", "velto_SHAg", "velto_SHAb", "velto_SHBr",
                                                                                         "velto_SHBg", "velto_SHBb", "velto_SHC"};
            // Defaults go in first so that a block holding just some of the seven vectors leaves
            // valid values in the others. isDefault stays false even if the block holds none.
            GetDefaultSHVectors(vectors);
            for (int32_t i = 0; i < SphericalHarmonicsL2::kShaderVectorCount; ++i)
                FindBlockVector(propertyBlock, kVectorSHFirst + i, kNames[i], vectors[i]);
        }
        else
        {
            GetDefaultSHVectors(vectors);
            isDefault = true;
            keyword = false;
        }
    }

    const bool perInstance = batcher != nullptr && batcher->CarriesSHPerInstance();
    // The comparison is bytewise, so 0.0 against -0.0 counts as a change and costs an extra write.
    // Per-instance values skip the test and are written for each node.
    if (!perInstance && isDefault == defaultsSet && std::memcmp(vectors, current, sizeof(vectors)) == 0)
        return;
    // Without a batcher there is no batch to end, so the direct path serves that case too.
    if (perInstance || batcher == nullptr)
        SetSHDirect(*builtins, *keywords, vectors, keyword);
    else
        SetSHThroughBatcher(*batcher, *keywords, vectors, keyword);
    std::memcpy(current, vectors, sizeof(vectors));
    defaultsSet = isDefault;
}
