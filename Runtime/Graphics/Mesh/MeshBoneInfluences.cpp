/*
 * Supplies per-vertex bone data in records of one, two or four influences. GetBoneInfluences
 * points straight into the vertex block when its layout already matches the four-bone record;
 * otherwise it converts the channels into arrays kept in the shared mesh data. Those arrays are
 * reused while their length equals the vertex count, so a change of weights at the same count
 * needs them cleared. The caller does not own the returned pointer, which lasts only as long as
 * the block or array behind it.
 */
#include <algorithm>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/VertexDataConversion.h"

namespace
{
// Weights as four floats and indices as four 32-bit integers, side by side in
// a stream of their own: the records can be read where they lie.
bool BoneWeightsArePackedInTheirOwnStream(const VertexData& data)
{
    const ChannelInfo& weights = data.GetChannel(kVertexChannelBlendWeights);
    const ChannelInfo& indices = data.GetChannel(kVertexChannelBlendIndices);
    if (!data.HasChannel(kVertexChannelBlendWeights) || weights.stream != indices.stream)
        return false;
    const StreamInfo& stream = data.GetStream(weights.stream);
    constexpr uint32_t kBoneChannels = 1u << kVertexChannelBlendWeights | 1u << kVertexChannelBlendIndices;
    // Four floats fill bytes 0 to 15 and four integers bytes 16 to 31, as in BoneWeights4. The
    // stride and mask tests rule out padding and further channels, so the stream can be read as an
    // array of records.
    return weights.format == kVertexFormatFloat && GetChannelDimension(weights) == 4 && weights.offset == 0 &&
           indices.format == kVertexFormatSInt32 && GetChannelDimension(indices) == 4 && indices.offset == 16 &&
           stream.stride == sizeof(BoneWeights4) && stream.channelMask == kBoneChannels;
}

// Four influences per vertex from the two channels; a vertex without a
// weight channel is fully bound to its first bone.
bool ConvertBoneWeights(const VertexData& data, dynamic_array<BoneWeights4>& out)
{
    const uint32_t count = data.GetVertexCount();
    dynamic_array<int32_t> indices(kMemTempAlloc);
    indices.resize_initialized(size_t{count} * 4);
    if (!ExtractMeshChannel(data, kVertexChannelBlendIndices, kVertexFormatSInt32, 4, indices.data()))
        return false;
    dynamic_array<float> weights(kMemTempAlloc);
    // Zeroed first, so the fallback below only has to set slot 0, giving weights 1, 0, 0, 0.
    weights.resize_initialized(size_t{count} * 4);
    if (!ExtractMeshChannel(data, kVertexChannelBlendWeights, kVertexFormatFloat, 4, weights.data()))
        for (uint32_t v = 0; v < count; ++v)
            weights[size_t{v} * 4] = 1.0f;
    out.resize_uninitialized(count);
    for (uint32_t v = 0; v < count; ++v)
        for (int k = 0; k < 4; ++k)
        {
            // Slots lie four to a vertex: vertex 2, slot 1 is element 9.
            out[v].weight[k] = weights[size_t{v} * 4 + k];
            out[v].boneIndex[k] = indices[size_t{v} * 4 + k];
        }
    return true;
}
} // namespace

const void* Mesh::GetBoneInfluences(int bonesPerVertex)
{
    SharedMeshData& shared = *m_SharedMeshData;
    const VertexData& data = shared.m_VertexData;
    const uint32_t count = data.GetVertexCount();
    // Ruling out a count of 0 here also keeps an empty cache from passing the length tests below
    // as a filled one.
    if (!data.HasChannel(kVertexChannelBlendIndices) || data.GetData() == nullptr || count == 0)
        return nullptr;
    if (bonesPerVertex == 4)
    {
        if (BoneWeightsArePackedInTheirOwnStream(data))
            return data.GetData() + data.GetStream(data.GetChannel(kVertexChannelBlendWeights).stream).offset;
        if (shared.m_FourBoneWeights.size() != count && !ConvertBoneWeights(data, shared.m_FourBoneWeights))
            return nullptr;
        return shared.m_FourBoneWeights.data();
    }
    if (bonesPerVertex != 1 && bonesPerVertex != 2)
        return nullptr;
    if (bonesPerVertex == 1 && shared.m_OneBoneWeights.size() == count)
        return shared.m_OneBoneWeights.data();
    if (bonesPerVertex == 2 && shared.m_TwoBoneWeights.size() == count)
        return shared.m_TwoBoneWeights.data();
    dynamic_array<BoneWeights4> four(kMemTempAlloc);
    if (!ConvertBoneWeights(data, four))
        return nullptr;
    if (bonesPerVertex == 1)
    {
        shared.m_OneBoneWeights.resize_uninitialized(count);
        // Slot 0 is taken as it stands, without looking for the largest weight; the weight itself
        // is not stored.
        for (uint32_t v = 0; v < count; ++v)
            shared.m_OneBoneWeights[v] = four[v].boneIndex[0];
        return shared.m_OneBoneWeights.data();
    }
    shared.m_TwoBoneWeights.resize_uninitialized(count);
    for (uint32_t v = 0; v < count; ++v)
    {
        // Dropping slots 2 and 3 can leave less than full weight, so the remaining two are scaled
        // to add up to 1: 0.6 and 0.2 sum to 0.8 and become 0.75 and 0.25.
        const float sum = four[v].weight[0] + four[v].weight[1];
        // Two zero weights keep the vertex on its first bone.
        const float scale = sum > 0.0f ? 1.0f / sum : 0.0f;
        BoneWeights2& out = shared.m_TwoBoneWeights[v];
        out.weight[0] = sum > 0.0f ? four[v].weight[0] * scale : 1.0f;
        out.weight[1] = four[v].weight[1] * scale;
        out.boneIndex[0] = four[v].boneIndex[0];
        out.boneIndex[1] = four[v].boneIndex[1];
    }
    return shared.m_TwoBoneWeights.data();
}
