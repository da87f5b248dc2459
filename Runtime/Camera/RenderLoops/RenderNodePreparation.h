#pragma once

#include <cstdint>

#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/Camera/RendererScene/SceneNode.h"
#include "Runtime/Utilities/dynamic_array.h"

class RenderNodeQueue;
struct LightProbeContext;
struct RenderNode;

// Options of a preparation.
enum PrepareRenderNodesOptions : int32_t
{
    kPrepareAppendProjectorNodes = 1 << 0,
    // Fill light- and reflection-probe data into the nodes.
    kPrepareFillProbeData = 1 << 1,
};

// What one preparation shares among its jobs and the renderer types'
// callbacks: its options and the frame's lighting data.
struct PrepareRenderNodesData
{
    int32_t options = 0;
    // The scene's light probes; null when it has none.
    const LightProbeContext* lightProbes = nullptr;
};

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
//
// Threads: one context per job; the paged buffer is the job's own on the
// queue's shared page allocator.
struct PrepareRenderNodesContext
{
    // The paged buffer starts on the queue's page allocator with no page.
    PrepareRenderNodesContext(RenderNodeQueue& queue, const PrepareRenderNodesData* data);

    // Leaves the entry at position to the main thread.
    void AddRange();
    // The scene node of the entry at a position of the list.
    const SceneNode& GetSceneNode(int32_t at) const { return sceneNodes[indices[at]]; }

    RenderNode* nodes;
    int32_t outputIndex = 0;
    int32_t list = 0;
    int32_t position = 0;
    PagedBuffer pagedBuffer;
    const int32_t* indices = nullptr;
    int32_t end = 0;
    const SceneNode* sceneNodes = nullptr;
    dynamic_array<PrepareRenderNodesDeferredEntry> deferred;
    const PrepareRenderNodesData* data;
};

using PrepareRenderNodesCallback = void (*)(PrepareRenderNodesContext& context);
using CreateRenderNodesContextCallback = void* (*)();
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

constexpr uint32_t kRendererPrepareTableSize = 16;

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
void SetSceneNodeLODFade(SceneNodeLODFade lodFade);
// 0 for a node without a LOD group index or LOD mask.
float CalculateSceneNodeLODFade(const PrepareRenderNodesData& data, const SceneNode& node);
