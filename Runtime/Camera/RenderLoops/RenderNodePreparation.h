#pragma once

#include <cstdint>

#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/Camera/RendererScene/SceneNode.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/Seam.h"

class JobBatch;
class RenderNodeQueue;
struct CullingLODData;
struct RenderNode;
struct RendererLightingData;

// Options of a preparation.
enum PrepareRenderNodesOptions : int32_t
{
    kPrepareAppendProjectorNodes = 1 << 0,
    // Fill light- and reflection-probe data into the nodes, and hand the
    // lighting data to the additional node sources.
    kPrepareFillProbeData = 1 << 1,
};

// The visible lists a preparation turns into nodes: static, dynamic, the
// scene's transient renderers, the camera's transient renderers and the
// terrain module's first list, walked as one concatenated list in that order.
constexpr int kPrepareRenderNodesListCount = 5;
constexpr int kMaxPrepareRenderNodesJobs = kMaxJobRanges;
// A job takes at least this many visible entries.
constexpr int kPrepareRenderNodesMinimumPerJob = 128;
constexpr uint32_t kRendererPrepareTableSize = 16;

struct PrepareRenderNodesData;

// An entry a job left to the main thread: which visible list, which position.
struct PrepareRenderNodesDeferredEntry
{
    int32_t list;
    int32_t position;
};

// What a renderer type's preparation callback is handed: a run of visible
// scene-node indices of one list, walked from position to end, and the nodes
// to fill from outputIndex on. A callback fills one node per entry it
// handles (advancing outputIndex), or, in a job, leaves the entry to the main
// thread (AddRange); either way it advances position past the entry, and it
// stops at end or at the first entry whose renderer is of another type.
// Entries whose scene node has removal pending give no node.
//
// Threads: one context per job; the paged buffer is the job's own on the
// queue's shared page allocator.
struct PrepareRenderNodesContext
{
    // Bound to no queue (nodes null, a paged buffer without pages).
    PrepareRenderNodesContext() : deferred(kMemTempJobAlloc) {}
    // The paged buffer starts on the queue's page allocator with no page.
    PrepareRenderNodesContext(RenderNodeQueue& queue, const PrepareRenderNodesData* data);

    // Leaves the entry at position to the main thread.
    void AddRange();
    // The scene node of the entry at a position of the list.
    const SceneNode& GetSceneNode(int32_t at) const { return sceneNodes[indices[at]]; }

    RenderNode* nodes = nullptr;
    int32_t outputIndex = 0;
    int32_t list = 0;
    int32_t position = 0;
    PagedBuffer pagedBuffer;
    const int32_t* indices = nullptr;
    int32_t end = 0;
    int32_t listSpare = 0;
    const AABB* bounds = nullptr;
    const SceneNode* sceneNodes = nullptr;
    size_t listCount = 0;
    dynamic_array<PrepareRenderNodesDeferredEntry> deferred;
    const PrepareRenderNodesData* data = nullptr;
};

// One preparation: what its jobs and the renderer types' callbacks share.
// BeginPrepareRenderNodes makes it under "TempJobAlloc", EndPrepareRenderNodes
// frees it. A default-constructed one (no queue, no lists) serves callbacks
// that are handed only options and lighting data.
struct PrepareRenderNodesData
{
    RenderNodeQueue* queue = nullptr;
    // The queue's prepared count when preparation started.
    int32_t initialPreparedCount = 0;
    IndexList visibleLists[kPrepareRenderNodesListCount];
    RendererCullData sceneArrays[kPrepareRenderNodesListCount];
    // Per LOD data set and group, the current LOD mask and fade; null
    // without LOD data.
    const CullingLODData* lodData = nullptr;
    int32_t jobCount = 0;
    PrepareRenderNodesContext contexts[kMaxPrepareRenderNodesJobs];
    JobFence fence;
    JobRange ranges[kMaxPrepareRenderNodesJobs] = {};
    int32_t options = 0;
    // What each registered create-context hook made.
    void* typeContexts[kRendererPrepareTableSize] = {};
    // The frame's lighting data, made and filled when preparation starts
    // with visible entries and freed when it ends; also the light-probe
    // context of the nodes' probe data. Null while no lighting-data code is
    // installed (PrepareRenderNodesServices).
    RendererLightingData* lightingData = nullptr;
};

using PrepareRenderNodesCallback = void (*)(PrepareRenderNodesContext& context);
// Made on the main thread when a preparation starts and handed back when it
// ends; the type finds it in the preparation's typeContexts.
using CreateRenderNodesContextCallback = void* (*)(const PrepareRenderNodesData& data);
using DestroyRenderNodesContextCallback = void (*)(void* context);

// The callbacks of one renderer type (all null for a type that registered
// none; a type counts as registered when its main-thread callback is set).
struct RendererPrepareCallbacks
{
    PrepareRenderNodesCallback mainThread = nullptr;
    PrepareRenderNodesCallback job = nullptr;
    CreateRenderNodesContextCallback createContext = nullptr;
    DestroyRenderNodesContextCallback destroyContext = nullptr;
};

// Stores the type's callbacks (nulls forget them); types outside the table
// are ignored.
void RegisterRendererPrepareCallbacks(uint32_t rendererType, PrepareRenderNodesCallback mainThread, PrepareRenderNodesCallback job,
                                      CreateRenderNodesContextCallback createContext = nullptr,
                                      DestroyRenderNodesContextCallback destroyContext = nullptr);
// Empty callbacks for a type outside the table.
const RendererPrepareCallbacks& GetRendererPrepareCallbacks(uint32_t rendererType);

// The LOD fade of a scene node whose LOD group index and LOD mask are both
// set, from the preparation's LOD data. The LOD group module installs it;
// without it every fade is 0.
using SceneNodeLODFade = float (*)(const PrepareRenderNodesData& data, const SceneNode& node);

struct SceneNodeLODFadeServices
{
    SceneNodeLODFade lodFade = nullptr;
};
VELTO_SEAM(SceneNodeLODFadeServices, GetSceneNodeLODFadeServices, "VeltoLOD")

// 0 for a node without a LOD group index or LOD mask.
float CalculateSceneNodeLODFade(const PrepareRenderNodesData& data, const SceneNode& node);

// A source of render nodes besides the visible renderers (the terrain
// module's, which fills a cull's list during scene culling).
class RenderNodeProducer
{
public:
    virtual ~RenderNodeProducer() = default;
    // How many nodes AddNodes will add at most (the queue is sized for it).
    virtual int32_t GetNodeCount() const = 0;
    // Fills nodes from nodeCount on; returns the new node count. The two
    // contexts are the caller's (preparation hands the lighting data, or
    // null, and its first paged buffer).
    virtual int32_t AddNodes(RenderNodeQueue& queue, int32_t nodeCount, const CullingLODData* lodData, void* context0, void* context1) = 0;
    virtual void Release() = 0;
};
using RenderNodeProducerList = dynamic_array<RenderNodeProducer*>;

// Each producer's AddNodes in list order, each handed the count the one
// before returned (the first gets nodeCount); the last count, nodeCount for
// an empty list.
int32_t InvokeNodeProducers(const RenderNodeProducerList& producers, RenderNodeQueue& queue, int32_t nodeCount,
                            const CullingLODData* lodData, void* context0, void* context1);
// Each producer's Release in list order, then the list emptied.
void ReleaseNodeProducers(RenderNodeProducerList& producers);

// What preparation asks of modules that are not its own. Every entry may be
// null: no reflection-probe anchors to refresh, no lighting data (null), no
// projectors.
//
// Threads: installed at start-up; called on the main thread.
struct PrepareRenderNodesServices
{
    // Brings the reflection-probe anchor data up to date (the reflection-probe
    // manager).
    void (*updateReflectionProbeAnchors)() = nullptr;
    // Makes and fills the frame's lighting data from the current lightmap and
    // render settings, and frees it (the scene lighting's).
    RendererLightingData* (*createRendererLightingData)() = nullptr;
    void (*destroyRendererLightingData)(RendererLightingData* data) = nullptr;
    // The projectors registered with the render manager, in map order, and
    // the node of one of them at index: 1 when it added one (it applies to
    // the current camera and touches a prepared node), else 0. What the node
    // points to goes to the buffer (the first job's, on the queue's pages).
    int32_t (*getProjectorCount)() = nullptr;
    int32_t (*addProjectorRenderNode)(int32_t projector, RenderNodeQueue& queue, int32_t index, PagedBuffer& buffer) = nullptr;
};

VELTO_SEAM(PrepareRenderNodesServices, GetPrepareRenderNodesServices, "")

// Starts a preparation of the visible lists into the queue, which must be
// empty: reserves exactly visible + extraNodeCount (+ the projectors with
// kPrepareAppendProjectorNodes) nodes, splits the visible entries into at
// most 16 jobs of at least 128 and schedules them and their combine step
// (through the batch when given, else on the job queue). Null when there is
// nothing to prepare (no visible entry and no extra node).
//
// visibleLists and sceneArrays hold kPrepareRenderNodesListCount entries;
// they, the LOD data and the renderers must stay unchanged until
// EndPrepareRenderNodes.
PrepareRenderNodesData* BeginPrepareRenderNodes(RenderNodeQueue& queue, const IndexList* visibleLists, const RendererCullData* sceneArrays,
                                                const CullingLODData* lodData, int32_t extraNodeCount, int32_t options,
                                                JobBatch* jobBatch = nullptr);
// Waits for the jobs, fills on the main thread what they left, appends the
// additional sources' nodes and the projector nodes, sets the final counts
// and frees the data. True when the queue's node count differs from its
// prepared count before preparation; false for null data.
bool EndPrepareRenderNodes(PrepareRenderNodesData* data, const RenderNodeProducerList* additionalSources);

// The preparation jobs' pieces, public for the renderer types' tests.
// One range of the concatenated lists.
void PrepareRenderNodesJob(void* data, unsigned rangeIndex);
// After every range: closes the gaps between the ranges' nodes with nodes
// taken from the end of later ranges and stores the prepared count.
void CombinePrepareRenderNodesJob(void* data);
// The job step of a type without callbacks: leaves the run's entries to the
// main thread (none for removal-pending ones).
void DefaultPrepareRenderNodesJobStep(PrepareRenderNodesContext& context);
// The main-thread step of a type without callbacks: the renderer's own fill
// for each entry of the run.
void DefaultPrepareRenderNodesMainThreadStep(PrepareRenderNodesContext& context);
