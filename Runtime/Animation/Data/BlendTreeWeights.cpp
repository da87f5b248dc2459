/*
 * Turns a blend tree and the current parameter values into a list of weighted clips and one
 * blended duration. EvaluateBlendTree gives the root weight 1 and walks the node array once: an
 * inner node splits its weight among its children, and a leaf that received weight is recorded.
 * Parents must therefore precede their children. ComputeBlendNodeWeights picks the scheme for one
 * node. The workspace arrays are reused from node to node, so child weights have to be passed on
 * before the next node is handled.
 */
#include "Runtime/Animation/Data/BlendTreeWeights.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace gestalo
{
namespace
{
constexpr float kPi = 3.14159265358979323846f;

// Value-constructs each element, so numbers start at 0. A null result means either a count of 0 or
// a failed allocation.
template <class T> T* NewArray(RuntimeBaseAllocator& allocator, uint32_t count)
{
    if (count == 0)
        return nullptr;
    T* array = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignof(T)));
    if (array != nullptr)
        for (uint32_t i = 0; i < count; ++i)
            new (&array[i]) T();
    return array;
}

// Runs no destructors, so it suits only types that need none.
void Free(RuntimeBaseAllocator& allocator, void* pointer)
{
    if (pointer != nullptr)
        allocator.Deallocate(pointer);
}

float Dot(const float2& a, const float2& b)
{
    return a.x * b.x + a.y * b.y;
}

float Length(const float2& a)
{
    return std::sqrt(Dot(a, a));
}

bool IsOrigin(const float2& a)
{
    return a.x == 0.0f && a.y == 0.0f;
}

// The parameter's float value; false when the layout has no such float.
bool ParameterValue(const ValueArrayConstant& parameters, const ValueArray& values, uint32_t id, float& value)
{
    if (id == BlendTreeNodeConstant::kNone)
        return false;
    const int32_t slot = FindValueIndex(&parameters, id);
    if (slot < 0)
        return false;
    // m_Index is used as a position among the floats, and the bounds test covers a value array
    // smaller than the layout. Whenever the answer is false, value is left untouched.
    const uint32_t index = parameters.m_ValueArray[slot].m_Index;
    if (index >= values.m_FloatCount)
        return false;
    value = values.m_FloatValues[index];
    return true;
}

// A child's weight peaks at its own threshold and falls linearly to 0 at the neighbouring ones.
// With thresholds 0, 1 and 3 and x = 1.5, child 1 gets (1.5 - 3) / (1 - 3) = 0.75 and child 2 gets
// (1.5 - 1) / (3 - 1) = 0.25.
float Blend1dChildWeight(const float* t, uint32_t n, uint32_t i, float x)
{
    if (x >= t[i])
    {
        if (i + 1 == n)
            return 1.0f;
        if (x > t[i + 1])
            return 0.0f;
        // Equal thresholds would make the division below 0 / 0.
        if (t[i] == t[i + 1])
            return 1.0f;
        return (x - t[i + 1]) / (t[i] - t[i + 1]);
    }
    if (i == 0)
        return 1.0f;
    if (x < t[i - 1])
        return 0.0f;
    if (t[i] == t[i - 1])
        return 1.0f;
    return (x - t[i - 1]) / (t[i] - t[i - 1]);
}

void Blend1dWeights(const Blend1dDataConstant& data, float* weights, uint32_t n, float x)
{
    const uint32_t count = std::min(n, data.m_ChildCount);
    const float* t = data.m_ChildThresholdArray.Get();
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = 0.0f;
    if (count == 0)
        return;
    // Input outside the range counts as the nearest end. The thresholds must ascend, since clamp
    // requires a lower bound not above the upper one.
    x = std::clamp(x, t[0], t[count - 1]);
    for (uint32_t i = 0; i < count; ++i)
        weights[i] = Blend1dChildWeight(t, count, i, x);
}

// Expresses the input as a mix of the two children whose directions enclose it. What remains goes
// to the child at the origin, or evenly to all children when there is none.
void Blend2dDirectionPairWeights(const float2* c, uint32_t n, float* weights, float x, float y)
{
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = 0.0f;
    if (n == 1)
    {
        weights[0] = 1.0f;
        return;
    }
    // An input at the origin has no direction to compare, so it goes to a child placed there or is
    // shared equally.
    if (x == 0.0f && y == 0.0f)
    {
        for (uint32_t i = 0; i < n; ++i)
            if (IsOrigin(c[i]))
            {
                weights[i] = 1.0f;
                return;
            }
        for (uint32_t i = 0; i < n; ++i)
            weights[i] = 1.0f / float(n);
        return;
    }
    int32_t centre = -1, a = -1, b = -1;
    float bestA = -100000.0f, bestB = -100000.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (IsOrigin(c[i]))
        {
            // With a second child at the origin there is no single centre, and all weights stay 0.
            if (centre != -1)
            {
                for (uint32_t k = 0; k < n; ++k)
                    weights[k] = 0.0f;
                return;
            }
            centre = int32_t(i);
            continue;
        }
        const float length = Length(c[i]);
        const float2 u{c[i].x / length, c[i].y / length};
        // d grows as the angle between child and input shrinks, so the largest d marks the nearest
        // direction. A positive s means the input lies counterclockwise of the child, which makes
        // the child a candidate for a; otherwise it is one for b.
        const float d = u.x * x + u.y * y;
        const float s = u.x * y - u.y * x;
        if (s > 0.0f)
        {
            if (d > bestA)
                bestA = d, a = int32_t(i);
        }
        else if (d > bestB)
            bestB = d, b = int32_t(i);
    }
    float h = 1.0f;
    if (a != -1 && b != -1)
    {
        const float2& A = c[a];
        const float2& B = c[b];
        // Solves input = wa * A + wb * B by Cramer's rule. With A (1, 0), B (0, 1) and input
        // (0.25, 0.5), wa is 0.25, wb is 0.5 and h is the remaining 0.25.
        const float det = A.x * B.y - A.y * B.x;
        float wa = (B.y * x - B.x * y) / det;
        float wb = (A.x * y - A.y * x) / det;
        h = 1.0f - wa - wb;
        // The input lies beyond the line through A and B, so the pair takes all the weight. Input
        // (1, 1) in the example above gives wa = wb = 1 and h = -1, which becomes 0.5 each.
        if (h < 0.0f)
        {
            h = 0.0f;
            const float sum = wa + wb;
            wa /= sum;
            wb /= sum;
        }
        else if (h > 1.0f)
        {
            // The pair's weights sum to less than 0, so neither child is used and everything goes
            // to the remainder.
            h = 1.0f;
            wa = wb = 0.0f;
        }
        weights[a] = wa;
        weights[b] = wb;
    }
    // h is still 1 here if children were found on one side of the input only.
    if (centre != -1)
        weights[centre] = h;
    else
        for (uint32_t i = 0; i < n; ++i)
            weights[i] += h / float(n);
}

// A sum of 0 gives equal shares, which avoids a division by 0 and still passes the node's whole
// weight on.
void NormalizeBySum(float* weights, uint32_t n)
{
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
        sum += weights[i];
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = sum > 0.0f ? weights[i] / sum : 1.0f / float(n);
}

// Rates each child by how far the input has moved from it, in angle and magnitude, towards each
// listed neighbour, and keeps the smallest rating before normalizing.
void Blend2dPolarBandWeights(const Blend2dDataConstant& data, uint32_t n, BlendTreeWorkspace& workspace, float* weights, float x, float y)
{
    const float2* c = data.m_ChildPositionArray.Get();
    const float* m = data.m_ChildMagnitudeArray.Get();
    const float2* pairs = data.m_ChildPairVectorArray.Get();
    const float* inverse = data.m_ChildPairAvgMagInvArray.Get();
    const float2 p{x, y};
    const float length = Length(p);
    const bool inputAtOrigin = IsOrigin(p);
    // The angles and magnitude differences, kept in the point array.
    float2* ae = workspace.childPoints;
    for (uint32_t i = 0; i < n; ++i)
    {
        float angle = 0.0f;
        // The angle stays 0 when child or input has no direction; this also keeps zero lengths out
        // of the division.
        if (!IsOrigin(c[i]) && !inputAtOrigin)
        {
            // Rounding can push the cosine just past 1, where acos gives NaN. The result has no
            // sign, so the cross product below supplies it: negative when the input lies clockwise
            // of the child.
            angle = std::acos(std::clamp(Dot(c[i], p) / (length * Length(c[i])), -1.0f, 1.0f));
            if (c[i].x * y - c[i].y * x < 0.0f)
                angle = -angle;
        }
        ae[i] = float2{angle, length - (m != nullptr && i < data.m_ChildMagnitudeCount ? m[i] : 0.0f)};
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        // The angle alone sets the upper limit: 1 in the child's own direction, 0.5 at a right
        // angle and 0 directly opposite.
        float w = 1.0f - std::fabs(ae[i].x) / kPi;
        const MotionNeighborList* list = i < data.m_ChildNeighborListCount ? &data.m_ChildNeighborListArray[i] : nullptr;
        for (uint32_t k = 0; list != nullptr && k < list->m_Count; ++k)
        {
            const uint32_t j = list->m_NeighborArray[k];
            if (j >= n)
                continue;
            const uint32_t index = i + j * n;
            float v = pairs[index].x;
            const float u = pairs[index].y;
            const float f = inverse[index];
            float g = ae[i].x;
            // A child at the origin has no angle of its own, so the pair's angle is replaced by
            // one measured against the input.
            if (IsOrigin(c[i]))
                v = ae[j].x;
            else if (IsOrigin(c[j]))
                v = ae[i].x;
            else if (v == 0.0f || inputAtOrigin)
                g = v;
            // Projects the input's offset from child i onto the offset towards neighbour j: 1
            // means no progress towards j, and 0 or less means j is reached, which settles the
            // weight at 0.
            const float r = 1.0f - (u * ae[i].y * f + v * g) / (u * u + v * v);
            if (r <= 0.0f)
            {
                w = 0.0f;
                break;
            }
            w = std::min(w, r);
        }
        weights[i] = w;
    }
    NormalizeBySum(weights, n);
}

// Works like the polar variant, but with plain differences of position.
void Blend2dPlanarBandWeights(const Blend2dDataConstant& data, uint32_t n, BlendTreeWorkspace& workspace, float* weights, float x, float y)
{
    const float2* c = data.m_ChildPositionArray.Get();
    const float2* pairs = data.m_ChildPairVectorArray.Get();
    const float* inverse = data.m_ChildPairAvgMagInvArray.Get();
    float2* d = workspace.childPoints;
    for (uint32_t i = 0; i < n; ++i)
        d[i] = float2{x - c[i].x, y - c[i].y};
    for (uint32_t i = 0; i < n; ++i)
    {
        float w = 1.0f;
        const MotionNeighborList* list = i < data.m_ChildNeighborListCount ? &data.m_ChildNeighborListArray[i] : nullptr;
        for (uint32_t k = 0; list != nullptr && k < list->m_Count; ++k)
        {
            const uint32_t j = list->m_NeighborArray[k];
            if (j == i || j >= n)
                continue;
            const uint32_t index = i + j * n;
            // With a pair vector of (2, 0) and an inverse of 0.25, an input 0.5 to the right of
            // child i gives 1 - 1 * 0.25 = 0.75.
            const float r = 1.0f - Dot(d[i], pairs[index]) * inverse[index];
            if (r < 0.0f)
            {
                w = 0.0f;
                break;
            }
            w = std::min(w, r);
        }
        weights[i] = w;
    }
    NormalizeBySum(weights, n);
}

bool Has2dData(const Blend2dDataConstant* data, uint32_t n, uint32_t blendType)
{
    if (data == nullptr || data->m_ChildPositionCount < n)
        return false;
    if (blendType == 1)
        return true;
    // Widened to 64 bits because n * n could wrap: 65536 squared is 0 in 32 bits and would pass
    // the test with empty tables.
    const uint64_t pairs = uint64_t(n) * n;
    return data->m_ChildPairVectorCount >= pairs && data->m_ChildPairAvgMagInvCount >= pairs;
}

// Counts leaves regardless of weight, so for a proper tree the result is an upper bound on the
// records one evaluation fills.
uint32_t CountLeavesBelow(const BlendTreeConstant& tree, uint32_t node, uint32_t depth)
{
    // A tree is acyclic; the depth bound keeps a damaged one finite.
    if (node >= tree.m_NodeCount || depth > tree.m_NodeCount)
        return 0;
    const BlendTreeNodeConstant& n = *tree.m_NodeArray[node];
    if (n.m_ClipID != BlendTreeNodeConstant::kNone)
        return 1;
    uint32_t count = 0;
    for (uint32_t k = 0; k < n.m_ChildCount; ++k)
        count += CountLeavesBelow(tree, n.m_ChildIndices[k], depth + 1);
    return count;
}
} // namespace

BlendTreeOutput* CreateBlendTreeOutput(uint32_t leafCount, RuntimeBaseAllocator& allocator)
{
    BlendTreeOutput* output = NewArray<BlendTreeOutput>(allocator, 1);
    if (output == nullptr)
        return nullptr;
    output->leaves = NewArray<BlendTreeLeafRecord>(allocator, leafCount);
    // Without leaf storage the capacity is 0, so evaluation records no leaves but still computes
    // the duration.
    output->capacity = output->leaves != nullptr ? leafCount : 0;
    return output;
}

void DestroyBlendTreeOutput(BlendTreeOutput* output, RuntimeBaseAllocator& allocator)
{
    if (output == nullptr)
        return;
    Free(allocator, output->leaves);
    allocator.Deallocate(output);
}

BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t count, RuntimeBaseAllocator& allocator)
{
    BlendTreeWorkspace* workspace = NewArray<BlendTreeWorkspace>(allocator, 1);
    if (workspace == nullptr)
        return nullptr;
    workspace->nodeWeights = NewArray<float>(allocator, count);
    workspace->childWeights = NewArray<float>(allocator, count);
    workspace->childIntegers = NewArray<int32_t>(allocator, count);
    workspace->childPoints = NewArray<float2>(allocator, count);
    workspace->count = count;
    return workspace;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, RuntimeBaseAllocator& allocator)
{
    if (workspace == nullptr)
        return;
    Free(allocator, workspace->nodeWeights);
    Free(allocator, workspace->childWeights);
    Free(allocator, workspace->childIntegers);
    Free(allocator, workspace->childPoints);
    allocator.Deallocate(workspace);
}

BlendTreeMemory* CreateBlendTreeMemory(RuntimeBaseAllocator& allocator)
{
    return NewArray<BlendTreeMemory>(allocator, 1);
}

void DestroyBlendTreeMemory(BlendTreeMemory* memory, RuntimeBaseAllocator& allocator)
{
    Free(allocator, memory);
}

uint32_t CountBlendTreeLeaves(const BlendTreeConstant& tree)
{
    return tree.m_NodeCount == 0 ? 0 : CountLeavesBelow(tree, 0, 0);
}

// Kinds 2 and 3 use workspace.childPoints as scratch and so need room for n children. childWeights
// may be the workspace's own array, because childPoints is separate.
void ComputeBlendNodeWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights, float x, float y)
{
    const uint32_t n = node.m_ChildCount;
    for (uint32_t i = 0; i < n; ++i)
        childWeights[i] = 0.0f;
    switch (node.m_BlendType)
    {
        case 0:
            if (const Blend1dDataConstant* data = node.m_Blend1dData.Get())
                Blend1dWeights(*data, childWeights, n, x);
            break;
        case 1:
            if (Has2dData(node.m_Blend2dData.Get(), n, 1))
                Blend2dDirectionPairWeights(node.m_Blend2dData->m_ChildPositionArray.Get(), n, childWeights, x, y);
            break;
        case 2:
            if (Has2dData(node.m_Blend2dData.Get(), n, 2) && workspace.count >= n)
                Blend2dPolarBandWeights(*node.m_Blend2dData, n, workspace, childWeights, x, y);
            break;
        case 3:
            if (Has2dData(node.m_Blend2dData.Get(), n, 3) && workspace.count >= n)
                Blend2dPlanarBandWeights(*node.m_Blend2dData, n, workspace, childWeights, x, y);
            break;
        // Kind 4 also lands here with zero weights; EvaluateBlendTree reads its weights straight
        // from the parameters.
        default:
            break;
    }
}

void EvaluateBlendTree(const BlendTreeConstant& tree, const ValueArrayConstant& parameters, const ValueArray& values, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const BlendTreeClips& clips)
{
    // A clipIndex of -1 marks an unused record; records are filled from the front.
    for (uint32_t i = 0; i < output.capacity; ++i)
        output.leaves[i].clipIndex = -1;
    output.weightedDuration = 0.0f;
    // Nodes beyond the workspace's size are left out of the evaluation.
    const uint32_t nodeCount = std::min(tree.m_NodeCount, workspace.count);
    if (nodeCount == 0)
    {
        output.weightedDuration = 1.0f;
        return;
    }
    for (uint32_t i = 0; i < nodeCount; ++i)
        workspace.nodeWeights[i] = 0.0f;
    workspace.nodeWeights[0] = 1.0f;

    uint32_t records = 0;
    int32_t ordinal = 0;
    float leafWeightSum = 0.0f;
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[i];
        const float w = workspace.nodeWeights[i];
        if (node.m_ClipID != BlendTreeNodeConstant::kNone)
        {
            if (w > 0.0f)
            {
                if (records < output.capacity)
                {
                    BlendTreeLeafRecord& leaf = output.leaves[records++];
                    leaf.weight = w;
                    leaf.clipIndex = int32_t(node.m_ClipID);
                    leaf.timeScale = node.m_Duration != 0.0f ? 1.0f / node.m_Duration : 1.0f;
                    leaf.mirror = node.m_Mirror;
                    leaf.cycleOffset = node.m_CycleOffset;
                    // The ordinal also counts leaves without weight, so a leaf keeps its number
                    // between evaluations even when its place in the records shifts.
                    leaf.leafOrdinal = ordinal;
                }
                const ClipMuscleConstant* clip = node.m_ClipID < clips.count ? clips.constants[node.m_ClipID] : nullptr;
                const float length = clip != nullptr ? clip->m_StopTime - clip->m_StartTime : 0.0f;
                // Added even when the records are full; a clip that is not available contributes
                // length 0.
                output.weightedDuration += std::fabs(length * node.m_Duration) * w;
                leafWeightSum += w;
            }
            ++ordinal;
            continue;
        }
        // A workspace too small for the node leaves its children at 0.
        const uint32_t n = node.m_ChildCount;
        if (n == 0 || n > workspace.count)
            continue;
        float* childWeights = workspace.childWeights;
        if (node.m_BlendType == 4)
        {
            const BlendDirectDataConstant* data = node.m_BlendDirectData.Get();
            float total = 0.0f;
            for (uint32_t k = 0; k < n; ++k)
            {
                float g = 0.0f;
                if (data != nullptr && k < data->m_ChildBlendEventIDCount)
                    ParameterValue(parameters, values, data->m_ChildBlendEventIDArray[k], g);
                childWeights[k] = std::max(g, 0.0f);
                total += g;
            }
            // Parameter values of 1.5 and 0.5 become 0.75 and 0.25, while a total of 1 or less
            // stays as it is.
            if (total > 1.0f && data != nullptr && data->m_NormalizedBlendValues)
                for (uint32_t k = 0; k < n; ++k)
                    childWeights[k] /= total;
        }
        else
        {
            float x = 0.0f, y = 0.0f;
            const bool twoD = node.m_BlendType >= 1 && node.m_BlendType <= 3;
            // The second parameter is looked up only for two-parameter kinds. If a needed one is
            // missing, all children get 0.
            const bool found = ParameterValue(parameters, values, node.m_BlendEventID, x) &&
                               (!twoD || ParameterValue(parameters, values, node.m_BlendEventYID, y));
            if (found)
                ComputeBlendNodeWeights(node, workspace, childWeights, x, y);
            else
                for (uint32_t k = 0; k < n; ++k)
                    childWeights[k] = 0.0f;
        }
        for (uint32_t k = 0; k < n; ++k)
        {
            const uint32_t child = node.m_ChildIndices[k];
            // The weight is assigned and not added, so each node is expected to have one parent.
            if (child < nodeCount)
                workspace.nodeWeights[child] = childWeights[k] * w;
        }
    }
    // Leaves holding less than full weight are averaged: two of weight 0.25 with durations 2 and 4
    // add up to 1.5, and 1.5 / 0.5 is 3. No weight at all gives 1, and a sum above 1, possible
    // with kind 4, is left undivided.
    if (leafWeightSum == 0.0f)
        output.weightedDuration = 1.0f;
    else if (leafWeightSum < 1.0f)
        output.weightedDuration /= leafWeightSum;
}
} // namespace gestalo
