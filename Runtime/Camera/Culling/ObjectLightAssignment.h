#pragma once

#include <cstdint>

#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/dynamic_array.h"

class RenderNodeQueue;
struct RenderNode;

// The lights that light each node of a camera's node queue, best first, for
// the forward render loop. A job handles about kObjectLightPairsPerJob node x
// light pairs; its list starts with room for kObjectLightEntriesPerNode
// entries a node and grows past that (a node keeps every light the rules
// add).

constexpr int kObjectLightPairsPerJob = 500;
constexpr int kObjectLightEntriesPerNode = 5;
// Set in a node's offset when its lights include fading ones.
constexpr uint32_t kObjectLightsFadingBit = 0x80000000u;

struct PerObjectLightEntry
{
    int32_t lightIndex;
    float score;
};

// All nodes' entries concatenated; per node the offset of its first entry
// (kObjectLightsFadingBit aside), then one final offset holding the total.
// Node i's entries are [offsets[i] & ~bit, offsets[i + 1] & ~bit).
struct PerObjectLightData
{
    dynamic_array<PerObjectLightEntry> entries{kMemTempJobAlloc};
    dynamic_array<uint32_t> offsets{kMemTempJobAlloc};

    uint32_t GetNodeBegin(uint32_t node) const { return offsets[node] & ~kObjectLightsFadingBit; }
    uint32_t GetNodeEnd(uint32_t node) const { return offsets[node + 1] & ~kObjectLightsFadingBit; }
    bool NodeHasFadingLights(uint32_t node) const { return (offsets[node] & kObjectLightsFadingBit) != 0; }
};

// One assignment's job record ("TempJobAlloc"), freed by its combine step.
struct ObjectLightAssignmentJobData
{
    const RenderNode* nodes;
    uint32_t nodeCount;
    const VisibleLight* lights;
    VisibleLightsBlock block;
    // One byte a node: 1 when the node gets a list.
    dynamic_array<uint8_t> needsLights{kMemTempJobAlloc};
    PerObjectLightData* output;
    JobRange ranges[kMaxJobRanges];
    dynamic_array<PerObjectLightEntry> rangeEntries[kMaxJobRanges];
};

// Whether a node gets a light list under the rendering path: below 2 every
// node; under a deferred path only what that path cannot light itself
// (lightmapped nodes on devices whose GL context level is at most 4, nodes
// that need the main light's shadow mask, nodes with light-probe usage, and
// nodes with a transparent material or a shader without the path's deferred
// pass). Reads materials and shaders: main thread.
bool ObjectNeedsLights(int32_t renderingPath, const RenderNode& node, const VisibleLight* lights, const VisibleLightsBlock& block);

// Schedules the per-object light lists of the queue's nodes into output,
// fence holding the jobs. Nothing is scheduled (and output is emptied) when
// the queue or the light array is empty. The queue's nodes, the lights and
// output must stay until the fence is synced.
void ScheduleObjectLightAssignment(int32_t renderingPath, const RenderNodeQueue& queue, const dynamic_array<VisibleLight>& lights,
                                   const VisibleLightsBlock& block, PerObjectLightData& output, JobFence& fence);

// One range of nodes: their lights, sorted by score, into the range's list;
// the nodes' offsets relative to the list.
void AssignObjectLightsJob(void* data, unsigned rangeIndex);
// After every range: the lists concatenated into the output with the offsets
// rebased (the fading bit kept), the final total, and the record freed.
void CombineObjectLightsJob(void* data);

// Appends {index, score}: the light's importance, x16 for a directional light
// with shadows, x the attenuation at the point for other lights, plus the
// render-mode bias.
void AddObjectLight(const VisibleLight* lights, const Vector3f& point, int32_t index, dynamic_array<PerObjectLightEntry>& list);

// Whether the spot light misses the node: lightmapped and the light's shadows
// baked, the layer outside the light's culling mask, the world box outside
// the light's bounds, or the local box outside the light's cone.
bool LightMissesObject(const VisibleLight& light, uint32_t layerBit, bool lightmapped, const AABB& worldBox, const AABB& localBox,
                       const Matrix4x4f& nodeMatrix);
