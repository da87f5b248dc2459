#include <algorithm>
#include <atomic>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/RendererUpdates/RendererTransformUpdates.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"

// The transform update of renderer type 1: each changed transform's mesh
// renderer (handed over by the change walk) gets its world matrix, previous
// matrix, transform type and world bounds from the hierarchy's records (on
// job workers, one batch of hierarchies each). A statically batched renderer whose batch root lies in
// another hierarchy is left for the finishing pass, when every hierarchy is
// safe to read.

namespace
{
// The context record followed, in the same block, by the deferred list.
struct MeshRendererUpdateContext : RendererTypeUpdateContext
{
    std::atomic<int32_t> deferredCount{0};
    int32_t deferredCapacity = 0;
    // Never changes while the jobs run: safe to read from any of them.
    const TransformHierarchy* identityHierarchy = nullptr;
    MeshRenderer** deferred = nullptr;
};

MeshRendererUpdateContext* MeshRendererMakeUpdateContext(int32_t capacity, bool mayBeBatched)
{
    capacity = capacity > 0 ? capacity : 0;
    const size_t size = sizeof(MeshRendererUpdateContext) + sizeof(MeshRenderer*) * static_cast<size_t>(capacity);
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, size, alignof(MeshRendererUpdateContext));
    auto* context = new (memory) MeshRendererUpdateContext();
    context->sceneBounds = GetRendererScene().GetBounds();
    context->deferredCapacity = capacity;
    context->deferred = reinterpret_cast<MeshRenderer**>(context + 1);
    // Made here, on the main thread, before any job asks a batched renderer
    // for its transform.
    if (mayBeBatched)
        context->identityHierarchy = Renderer::GetIdentityTransform().GetTransformAccess().hierarchy;
    return context;
}

RendererTypeUpdateContext* MeshRendererCreateUpdateContext(void*)
{
    const int32_t registered = MeshRenderer::GetRegisteredCount();
    return MeshRendererMakeUpdateContext(registered, registered > 0);
}

RendererTypeUpdateContext* MeshRendererCreateSingleUpdateContext(void*, BaseRenderer& renderer)
{
    return MeshRendererMakeUpdateContext(1, static_cast<MeshRenderer&>(renderer).IsStaticBatched());
}

void MeshRendererUpdateFromHierarchy(const MeshRendererUpdateContext& context, MeshRenderer& renderer, TransformAccess access)
{
    const TransformHierarchy& h = *access.hierarchy;
    const int32_t index = access.index;
    TransformInfo& info = renderer.GetRendererData().transformInfo;
    AABB* sceneBox = context.sceneBounds != nullptr && renderer.IsInScene() ? &context.sceneBounds[renderer.Renderer::GetRendererSceneHandle()]
                                                                            : nullptr;
    info.transformType = TransformHierarchyOps::GetWorldTransformType(h, index);
    if (h.parentIndices[index] >= 0)
    {
        renderer.SetLastTransformUpdateFrame(ApplyRendererWorldMatrixInPlace(context, info, renderer.GetLastTransformUpdateFrame(),
                                                                             [&h, index](Matrix4x4f& world)
                                                                             { CalculateGlobalMatrix(h, index, world); }));
        StoreTransformedRendererBounds(info.localAABB, info.worldMatrix, info.worldAABB, sceneBox);
        return;
    }
    // docs/decisions/runtime-graphics-mesh-meshrenderer.md#a-roots-renderer-composes-its-world
    renderer.SetLastTransformUpdateFrame(ApplyRootRendererTransform(context, info, renderer.GetLastTransformUpdateFrame(),
                                                                    h.localPositions[index], h.localRotations[index], h.localScales[index],
                                                                    sceneBox));
}

// How many changed transforms ahead of the one being updated have their
// renderers' records fetched (a power of two: the ring's index is masked).
constexpr size_t kMeshRendererLookAhead = 16;

void MeshRendererUpdateChanged(MeshRendererUpdateContext& context, MeshRenderer& renderer, const TransformAccess& access)
{
    if (!renderer.IsStaticBatched())
    {
        MeshRendererUpdateFromHierarchy(context, renderer, access);
        return;
    }
    // Batched geometry is in its batch root's space; a root in another
    // hierarchy may be moving in another job and waits for the finish.
    const TransformAccess root = renderer.GetTransform().GetTransformAccessNoSync();
    if (root.hierarchy != access.hierarchy && root.hierarchy != context.identityHierarchy)
    {
        const int32_t slot = context.deferredCount.fetch_add(1, std::memory_order_relaxed);
        if (slot < context.deferredCapacity)
            context.deferred[slot] = &renderer;
        return;
    }
    MeshRendererUpdateFromHierarchy(context, renderer, root);
}

// A changed transform without a registered renderer (interest set by other
// means) finds the renderer through its game object.
MeshRenderer* MeshRendererOfTransform(const TransformAccess& access)
{
    const Transform* transform = access.hierarchy->mainThreadOnlyTransformPointers[access.index];
    GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->QueryComponent<MeshRenderer>() : nullptr;
}

// The renderer of one changed transform (registered as its BaseRenderer),
// its records asked for ahead of its update.
MeshRenderer* FetchMeshRendererAhead(void* registered, const TransformAccess& access)
{
    BaseRenderer* listener = static_cast<BaseRenderer*>(registered);
    MeshRenderer* renderer = listener != nullptr ? static_cast<MeshRenderer*>(listener) : MeshRendererOfTransform(access);
    if (renderer != nullptr)
    {
        // The record spans three cache lines, all written.
        const char* info = reinterpret_cast<const char*>(&renderer->GetRendererData().transformInfo);
        __builtin_prefetch(info, 1);
        __builtin_prefetch(info + 64, 1);
        __builtin_prefetch(info + 128, 1);
        __builtin_prefetch(info + sizeof(TransformInfo) - 1, 1);
        // The renderer's own fields: its scene place and last frame.
        renderer->PrefetchTransformUpdateFields();
    }
    return renderer;
}

// The change walk hands over each changed transform's registered renderer;
// the renderers a fixed distance ahead are fetched while one is updated, in
// the walk's order.
void MeshRendererTransformChanged(RendererTypeUpdateContext* base, const TransformAccess* transforms, void* const* registered, size_t count,
                                  uint64_t)
{
    static_assert((kMeshRendererLookAhead & (kMeshRendererLookAhead - 1)) == 0, "the look-ahead ring is indexed by a mask");
    MeshRendererUpdateContext& context = *static_cast<MeshRendererUpdateContext*>(base);
    MeshRenderer* ahead[kMeshRendererLookAhead];
    const size_t lead = std::min(count, kMeshRendererLookAhead);
    for (size_t i = 0; i < lead; ++i)
        ahead[i] = FetchMeshRendererAhead(registered[i], transforms[i]);
    for (size_t i = 0; i < count; ++i)
    {
        MeshRenderer*& slot = ahead[i & (kMeshRendererLookAhead - 1)];
        MeshRenderer* renderer = slot;
        if (i + kMeshRendererLookAhead < count)
            slot = FetchMeshRendererAhead(registered[i + kMeshRendererLookAhead], transforms[i + kMeshRendererLookAhead]);
        if (renderer != nullptr)
            MeshRendererUpdateChanged(context, *renderer, transforms[i]);
    }
}

void MeshRendererFinishUpdate(RendererTypeUpdateContext* base)
{
    MeshRendererUpdateContext* context = static_cast<MeshRendererUpdateContext*>(base);
    const int32_t deferred = context->deferredCount.load(std::memory_order_acquire);
    for (int32_t i = 0; i < deferred && i < context->deferredCapacity; ++i)
    {
        MeshRenderer& renderer = *context->deferred[i];
        MeshRendererUpdateFromHierarchy(*context, renderer, renderer.GetTransform().GetTransformAccess());
    }
    context->~MeshRendererUpdateContext();
    VELTO_FREE(kMemTempJobAlloc, context);
}
} // namespace

void MeshRenderer::RegisterTypeUpdates()
{
    RendererTypeUpdates& updates = GetRendererTypeUpdates();
    updates.RegisterRendererType(kRendererMesh, 0, nullptr, &MeshRendererCreateUpdateContext, &MeshRendererCreateSingleUpdateContext,
                                 &MeshRendererFinishUpdate);
    updates.SetListenerScanCallback(kRendererMesh, &MeshRendererTransformChanged);
}
