/*
 * Picks up to two probes for one renderer and writes them, with a blend factor, into a flat float
 * array. ComputeRendererReflectionData cuts the node's candidate range out of the per-object lists
 * and hands it to CalculateRendererReflectionProbes, which starts from the defaults, gathers
 * usable candidates in a local list, sorts them and overwrites the slots it can fill.
 * ComputeProbeBlendFactor then weighs the first against the second. Ordering and blending use the
 * probes' own bounds; the growing of boxes comes last and changes only the output. No state is
 * kept between calls.
 */
#include "Runtime/Camera/ReflectionProbes/ReflectionProbeBlending.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"
#include "Runtime/Geometry/Intersection.h"

namespace
{
// Lower limit of a renderer's volume, so that a flat renderer with a zero extent does not cause a
// division by zero in the blend factor.
constexpr float kSmallestBlendVolume = 0.00001f;
// Compared with the squared difference of two weights, so weights closer than about 0.0032 count
// as equal.
constexpr float kEqualWeightsSquared = 0.00001f;

struct ProbeCandidate
{
    // Position in the probes array handed in, not the probe's tableIndex.
    int64_t probe;
    float weight;
    int32_t importance;
};

float BoxVolume(const AABB& box)
{
    // Extents are half sizes, hence the factor 8: extents (1, 2, 0.5) give a volume of 8, while
    // (1, 2, 0) gives the lower limit.
    const Vector3f extents = box.GetExtent();
    return std::max(8.0f * extents.x * extents.y * extents.z, kSmallestBlendVolume);
}

// Higher importance first; then the clearly larger overlap; then the probe
// whose box centre is nearer the renderer's.
struct CandidateOrder
{
    const VisibleReflectionProbe* probes;
    Vector3f center;

    bool operator()(const ProbeCandidate& a, const ProbeCandidate& b) const
    {
        if (a.importance != b.importance)
            return a.importance > b.importance;
        // Squaring drops the sign, so one test covers both directions. Weights 2.0 and 2.003
        // differ by 0.003, squared 0.000009, and fall through to the distance test; 2.0 and 2.1
        // are decided here.
        const float difference = a.weight - b.weight;
        if (difference * difference > kEqualWeightsSquared)
            return a.weight > b.weight;
        return SqrMagnitude(probes[a.probe].bounds.GetCenter() - center) < SqrMagnitude(probes[b.probe].bounds.GetCenter() - center);
    }
};

// Writes one slot in the order that EntryBox and GrowBoxOverRenderer read back by position: centre
// at 0, extents at 3, texture id at 6, decode values at 7, probe position at 11, box projection
// flag at 14. A change of order must be made there and in RebuildDefaultReflectionData too.
void WriteProbeEntry(const VisibleReflectionProbe& probe, float* out)
{
    const Vector3f center = probe.bounds.GetCenter();
    const Vector3f extents = probe.bounds.GetExtent();
    const ReflectionProbeDataRecord& data = probe.data;
    const Vector3f position = data.probeMatrix.GetPosition();
    const float values[kReflectionProbeEntryValueCount] = {
        center.x, center.y, center.z, extents.x, extents.y, extents.z, static_cast<float>(data.textureID), data.hdrDecodeValues.x,
        data.hdrDecodeValues.y, data.hdrDecodeValues.z, data.hdrDecodeValues.w, position.x, position.y, position.z,
        data.boxProjection != 0 ? 1.0f : 0.0f};
    std::memcpy(out, values, sizeof(values));
}

AABB EntryBox(const float* entry)
{
    return AABB(Vector3f(entry[0], entry[1], entry[2]), Vector3f(entry[3], entry[4], entry[5]));
}

// A box-projected entry's box grown to hold the renderer's too.
void GrowBoxOverRenderer(float* entry, const AABB& renderer)
{
    // Slots holding the manager's default data leave here as well: their flag is 0 and their
    // extents are infinite, for which the centre computed below would not be a number.
    if (entry[14] == 0.0f)
        return;
    MinMaxAABB grown(EntryBox(entry).GetMin(), EntryBox(entry).GetMax());
    grown.Encapsulate(renderer);
    const Vector3f center = (grown.m_Min + grown.m_Max) * 0.5f;
    const Vector3f extents = (grown.m_Max - grown.m_Min) * 0.5f;
    const float values[6] = {center.x, center.y, center.z, extents.x, extents.y, extents.z};
    std::memcpy(entry, values, sizeof(values));
}
} // namespace

float ComputeProbeBlendFactor(int32_t importanceA, const AABB& boxA, int32_t importanceB, const AABB& boxB, const AABB& rendererBox,
                              uint32_t usage, float weightA, float weightB)
{
    const float volume = BoxVolume(rendererBox);
    // With volume 8, weightA 6 and weightB 4: a less important second probe gives 6 / 8 = 0.75,
    // and so does a passed first containment test. If neither test passes, the overlaps share the
    // renderer, 6 / 10 = 0.6. If only the second passes, the first probe gets what the second
    // leaves, 1 - 4 / 8 = 0.5.
    if (weightB > 0.0f)
    {
        if (importanceB < importanceA)
            return weightA / volume;
        if (AABBInsideAABB(boxA, boxB))
            return weightA / volume;
        if (!AABBInsideAABB(boxB, boxA))
            return weightA / (weightA + weightB);
        return 1.0f - weightB / volume;
    }
    // With a single probe, the part of the renderer outside it goes to the second slot, which then
    // holds the defaults; a weight of 6 in a volume of 8 gives 0.75. Other usages give the lone
    // probe everything.
    if (usage == kReflectionProbeUsageBlendProbesAndSkybox)
        return std::clamp(weightA / volume, 0.0f, 1.0f);
    return 1.0f;
}

RendererReflectionProbeInput GetRendererReflectionProbeInput(const RenderNode& node)
{
    RendererReflectionProbeInput input;
    // Flags of 0x4000 have bit 14 set and give 2, blending with the skybox.
    input.usage = (node.rendererFlags >> 13) & 3u;
    input.fixedProbe = node.reflectionProbeIndices[0];
    input.fixedImportance = node.reflectionProbeIndices[1];
    input.bounds = node.reflectionProbeBounds;
    return input;
}

void CalculateRendererReflectionProbes(const float defaults[kReflectionProbeDataValueCount], const VisibleReflectionProbe* probes,
                                       size_t probeCount, const RendererReflectionProbeInput& renderer, const int32_t* candidates,
                                       size_t count, float out[kReflectionProbeDataValueCount])
{
    // Copied first so that each early return, and a second slot without a probe, leaves complete
    // data behind.
    std::memcpy(out, defaults, sizeof(float) * kReflectionProbeDataValueCount);
    if (count == 0 || probes == nullptr)
        return;

    // Two are kept for the slots; a longer list is ordered in place below.
    ProbeCandidate stackList[8];
    dynamic_array<ProbeCandidate> heapList(kMemTempAlloc);
    ProbeCandidate* list = stackList;
    // Lists of up to 8 candidates need no allocation. The heap list may stay uninitialized because
    // only the first kept elements, written below, are read.
    if (count > 8)
    {
        heapList.resize_uninitialized(count);
        list = heapList.data();
    }
    size_t kept = 0;
    uint32_t usage = renderer.usage;
    if (renderer.fixedProbe != -1)
    {
        // Stops at the first match. The weight of 1 is never used for blending, because a match
        // switches the usage to simple; without a match the overlap search below runs as if no
        // probe had been named.
        for (size_t i = 0; i < count && kept == 0; ++i)
        {
            const int32_t at = candidates[i];
            if (at >= 0 && static_cast<size_t>(at) < probeCount && probes[at].tableIndex == renderer.fixedProbe)
                list[kept++] = ProbeCandidate{at, 1.0f, renderer.fixedImportance};
        }
        if (kept != 0)
            usage = kReflectionProbeUsageSimple;
    }
    if (kept == 0)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const int32_t at = candidates[i];
            // Positions outside the probes array are skipped, not reported, so the list may be
            // shorter than count.
            if (at < 0 || static_cast<size_t>(at) >= probeCount)
                continue;
            const float weight = ComputeProbeOverlapWeight(renderer.bounds, probes[at].bounds);
            if (weight > 0.0f)
                list[kept++] = ProbeCandidate{at, weight, probes[at].data.importance};
        }
    }
    if (kept == 0)
        return;
    if (kept > 1)
        std::sort(list, list + kept, CandidateOrder{probes, renderer.bounds.GetCenter()});

    WriteProbeEntry(probes[list[0].probe], out);
    if (kept > 1)
        WriteProbeEntry(probes[list[1].probe], out + kReflectionProbeEntryValueCount);

    // Simple usage keeps 1, the whole renderer for the first probe, even when the second slot was
    // filled. Usage 0 has no branch of its own and is blended like usage 1.
    float blend = 1.0f;
    if (usage != kReflectionProbeUsageSimple)
    {
        const AABB boxA = probes[list[0].probe].bounds;
        const bool second = kept > 1;
        // Without a second probe the weight 0 sends the call past the comparisons, so the
        // importance -1 and the default box only fill the parameters.
        blend = ComputeProbeBlendFactor(list[0].importance, boxA, second ? list[1].importance : -1,
                                        second ? probes[list[1].probe].bounds : EntryBox(defaults + kReflectionProbeEntryValueCount),
                                        renderer.bounds, usage, list[0].weight, second ? list[1].weight : 0.0f);
    }
    out[kReflectionProbeDataValueCount - 1] = blend;
    GrowBoxOverRenderer(out, renderer.bounds);
    GrowBoxOverRenderer(out + kReflectionProbeEntryValueCount, renderer.bounds);
}

void ComputeRendererReflectionData(const float defaults[kReflectionProbeDataValueCount], const VisibleReflectionProbe* probes,
                                   size_t probeCount, const PerObjectProbeData& candidates, const RenderNode& node, uint32_t nodeIndex,
                                   float out[kReflectionProbeDataValueCount])
{
    const int32_t* list = nullptr;
    size_t count = 0;
    // The range of node i lies between offsets i and i + 1, so there is one more offset than
    // nodes: offsets 0, 2, 5 give node 1 the indices 2 to 4, and node 2 none. The index is widened
    // before 1 is added, so that the largest 32-bit value does not wrap where size_t is wider.
    if (static_cast<size_t>(nodeIndex) + 1 < candidates.offsets.size())
    {
        const uint32_t begin = candidates.offsets[nodeIndex];
        const uint32_t end = candidates.offsets[nodeIndex + 1];
        if (begin < end && end <= candidates.indices.size())
        {
            list = candidates.indices.data() + begin;
            count = end - begin;
        }
    }
    // A missing or empty range arrives as a null list with count 0, which yields the defaults.
    CalculateRendererReflectionProbes(defaults, probes, probeCount, GetRendererReflectionProbeInput(node), list, count, out);
}
