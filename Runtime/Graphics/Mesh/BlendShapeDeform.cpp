/*
 * Turns channel weights into a short list of weighted frames and adds those frames' sparse
 * per-vertex deltas to vertex data on the CPU. Both blending entry points begin with
 * GetActiveBlendShapeFrames; ApplyBlendShapes then walks each frame's run over a full copy of the
 * packed vertices, while ApplyBlendShapesToFourVertices looks up just the vertices it is given.
 * Deltas accumulate, so the target must hold the undeformed values before the first frame is
 * added. A broken range or index is passed over and the rest of the blend goes on.
 */
#include "Runtime/Graphics/Mesh/BlendShapeDeform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr uint32_t kBlendNormalOffset = 12;
constexpr uint32_t kBlendTangentOffset = 24;

// Blend-shape data comes from files: one message per mesh when it points
// outside the mesh or its own lists.
void ReportBrokenBlendShapes(const BlendShapeDeformation& deformation)
{
    LogMessageOnce(Format("Mesh '%s' has blend-shape deltas outside its vertices or its delta list; they are not applied.",
                          deformation.meshName != nullptr ? deformation.meshName : "")
                       .c_str(),
                   kLogModeError, deformation.meshInstanceID);
}

bool FrameRangeIsSound(const BlendShapeData& data, const MeshBlendShape& frame)
{
    // Summed in 64 bits because a 32-bit sum could wrap: a first vertex of 0xFFFFFFFF with a count
    // of 2 would come out as 1 and pass.
    const uint64_t end = uint64_t{frame.firstVertex} + frame.vertexCount;
    return end <= data.vertices.size();
}

void AddScaled(float* target, const Vector3f& delta, float weight)
{
    target[0] += delta.x * weight;
    target[1] += delta.y * weight;
    target[2] += delta.z * weight;
}
} // namespace

// Gives at most two entries per channel. Below the first full weight, or with a single frame, that
// frame is scaled alone; otherwise the two frames around the weight are mixed linearly.
void GetActiveBlendShapeFrames(dynamic_array<BlendShapeFrameWeight>& out, const BlendShapeData& data, uint32_t channelCount,
                               const float* weights, float minWeight, float maxWeight)
{
    out.clear();
    const size_t channels = data.channels.size();
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(channelCount, channels));
    out.reserve(std::min(channels, data.shapes.size()));
    // A frame index reads both lists, so the shorter one sets the limit. Callers index data.shapes
    // with the results and rely on this.
    const size_t frameLimit = std::min(data.shapes.size(), data.fullWeights.size());
    const float* full = data.fullWeights.data();
    for (uint32_t i = 0; i < n; ++i)
    {
        const MeshBlendShapeChannel& channel = data.channels[i];
        if (channel.frameIndex < 0 || channel.frameCount <= 0 ||
            static_cast<uint64_t>(channel.frameIndex) + static_cast<uint64_t>(channel.frameCount) > frameLimit)
            continue;
        const int32_t first = channel.frameIndex;
        const float w = std::max(weights[i], minWeight);
        const float f0 = full[first];
        // With a first full weight of 100 and w = 25 the frame is applied at 0.25. Here minWeight
        // bounds the ratio as well as the raw weight.
        if (w < f0 || channel.frameCount == 1)
        {
            const float t = std::clamp(w / f0, minWeight, maxWeight);
            if (std::fabs(t) > 0.000001f)
                out.push_back({first, t});
            continue;
        }
        // Stops at the last pair so that first + j + 1 stays inside the channel. With full weights
        // 30, 60, 100 and w = 80, j ends at 1 and t = (80 - 60) / 40 = 0.5, so frames 1 and 2 each
        // get 0.5.
        int32_t j = 0;
        while (j + 1 < channel.frameCount - 1 && full[first + j + 1] < w)
            ++j;
        const float t = (w - full[first + j]) / (full[first + j + 1] - full[first + j]);
        if (t < 0.999999f)
            out.push_back({first + j, 1.0f - t});
        // Past the last full weight t exceeds 1: with 50, 100 and w = 150 it is 2, so the earlier
        // frame adds nothing and the last is applied at 2 cut to maxWeight.
        if (t > 0.000001f)
            out.push_back({first + j + 1, std::min(t, maxWeight)});
    }
}

void ApplyBlendShapeFrame(const BlendShapeDeformation& deformation, const MeshBlendShape& frame, float weight, void* destination)
{
    const BlendShapeData& data = *deformation.blendShapes;
    if (!FrameRangeIsSound(data, frame))
    {
        ReportBrokenBlendShapes(deformation);
        return;
    }
    const bool normals = deformation.hasNormals && frame.hasNormals;
    // Tangents depend on normals as well, because the loop leaves a vertex before the tangent step
    // when normals are off.
    const bool tangents = normals && deformation.hasTangents && frame.hasTangents;
    uint8_t* base = static_cast<uint8_t*>(destination);
    const BlendShapeVertex* deltas = data.vertices.data() + frame.firstVertex;
    bool skipped = false;
    for (uint32_t k = 0; k < frame.vertexCount; ++k)
    {
        const BlendShapeVertex& delta = deltas[k];
        if (delta.index >= deformation.vertexCount)
        {
            // Only noted here, so that a frame with many bad deltas reports once, after its good
            // deltas are applied.
            skipped = true;
            continue;
        }
        uint8_t* vertex = base + size_t{delta.index} * deformation.stride;
        // Going through a local array with memcpy means the stride and the destination need no
        // float alignment.
        float values[3];
        std::memcpy(values, vertex, sizeof(values));
        AddScaled(values, delta.vertex, weight);
        std::memcpy(vertex, values, sizeof(values));
        if (!normals)
            continue;
        std::memcpy(values, vertex + kBlendNormalOffset, sizeof(values));
        AddScaled(values, delta.normal, weight);
        std::memcpy(vertex + kBlendNormalOffset, values, sizeof(values));
        if (!tangents)
            continue;
        // Only x, y and z change; the tangent's fourth component keeps its source value.
        std::memcpy(values, vertex + kBlendTangentOffset, sizeof(values));
        AddScaled(values, delta.tangent, weight);
        std::memcpy(vertex + kBlendTangentOffset, values, sizeof(values));
    }
    if (skipped)
        ReportBrokenBlendShapes(deformation);
}

void ApplyBlendShapes(const BlendShapeDeformation& deformation, void* destination)
{
    std::memcpy(destination, deformation.sourceVertices, size_t{deformation.vertexCount} * deformation.stride);
    const BlendShapeData& data = *deformation.blendShapes;
    dynamic_array<BlendShapeFrameWeight> active(kMemTempAlloc);
    GetActiveBlendShapeFrames(active, data, deformation.weightCount, deformation.weights, deformation.minWeight, deformation.maxWeight);
    for (const BlendShapeFrameWeight& entry : active)
        ApplyBlendShapeFrame(deformation, data.shapes[static_cast<size_t>(entry.frameIndex)], entry.weight, destination);
}

void ApplyBlendShapesToFourVertices(const BlendShapeDeformation& deformation, const uint32_t vertices[4], float positionX[4],
                                    float positionY[4], float positionZ[4], float normalX[4], float normalY[4], float normalZ[4])
{
    const BlendShapeData& data = *deformation.blendShapes;
    dynamic_array<BlendShapeFrameWeight> active(kMemTempAlloc);
    GetActiveBlendShapeFrames(active, data, deformation.weightCount, deformation.weights, deformation.minWeight, deformation.maxWeight);
    for (const BlendShapeFrameWeight& entry : active)
    {
        const MeshBlendShape& frame = data.shapes[static_cast<size_t>(entry.frameIndex)];
        if (!FrameRangeIsSound(data, frame))
        {
            ReportBrokenBlendShapes(deformation);
            continue;
        }
        const BlendShapeVertex* begin = data.vertices.data() + frame.firstVertex;
        const BlendShapeVertex* end = begin + frame.vertexCount;
        const bool normals = deformation.hasNormals && frame.hasNormals;
        for (int i = 0; i < 4; ++i)
        {
            // The binary search needs the run sorted by ascending vertex index. A vertex the frame
            // does not move has no entry and keeps its values.
            const BlendShapeVertex* found =
                std::lower_bound(begin, end, vertices[i], [](const BlendShapeVertex& delta, uint32_t index) { return delta.index < index; });
            if (found == end || found->index != vertices[i])
                continue;
            positionX[i] += found->vertex.x * entry.weight;
            positionY[i] += found->vertex.y * entry.weight;
            positionZ[i] += found->vertex.z * entry.weight;
            if (normals)
            {
                normalX[i] += found->normal.x * entry.weight;
                normalY[i] += found->normal.y * entry.weight;
                normalZ[i] += found->normal.z * entry.weight;
            }
        }
    }
}
