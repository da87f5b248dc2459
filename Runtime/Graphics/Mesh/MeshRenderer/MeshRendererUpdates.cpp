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
// renderer gets its world matrix, previous matrix, transform type and world
// bounds from the hierarchy's records (on job workers, one batch of
// hierarchies each). A statically batched renderer whose batch root lies in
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
    TransformInfo& info = renderer.GetRendererData().transformInfo;
    const Matrix4x4f world = CalculateGlobalMatrix(*access.hierarchy, access.index);
    info.transformType = TransformHierarchyOps::GetWorldTransformType(*access.hierarchy, access.index);
    renderer.SetLastTransformUpdateFrame(ApplyRendererWorldMatrix(context, info, renderer.GetLastTransformUpdateFrame(), world));
    info.worldAABB = TransformRendererBounds(info.localAABB, world);
    StoreRendererSceneBounds(context, renderer);
}

// How many changed transforms have their renderers found before any of them
// is updated.
constexpr size_t kMeshRendererLookAhead = 32;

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

void MeshRendererTransformChanged(RendererTypeUpdateContext* base, const TransformAccess* transforms, size_t count, uint64_t)
{
    MeshRendererUpdateContext& context = *static_cast<MeshRendererUpdateContext*>(base);
    // Each renderer is found through its transform, game object and component
    // list: a chain of reads of memory far apart. A run of transforms takes
    // each step of the chain for all of them before the next step (the
    // reads of one step do not wait for one another), and is then updated
    // in the same order.
    GameObject* gameObjects[kMeshRendererLookAhead];
    MeshRenderer* renderers[kMeshRendererLookAhead];
    for (size_t start = 0; start < count; start += kMeshRendererLookAhead)
    {
        const size_t run = std::min(count - start, kMeshRendererLookAhead);
        const Transform* runTransforms[kMeshRendererLookAhead];
        for (size_t i = 0; i < run; ++i)
        {
            const TransformAccess& access = transforms[start + i];
            runTransforms[i] = access.hierarchy->mainThreadOnlyTransformPointers[access.index];
            if (runTransforms[i] != nullptr)
                __builtin_prefetch(runTransforms[i]);
        }
        for (size_t i = 0; i < run; ++i)
        {
            gameObjects[i] = runTransforms[i] != nullptr ? runTransforms[i]->GetGameObjectPtr() : nullptr;
            if (gameObjects[i] != nullptr)
                __builtin_prefetch(gameObjects[i]);
        }
        for (size_t i = 0; i < run; ++i)
        {
            renderers[i] = gameObjects[i] != nullptr ? gameObjects[i]->QueryComponent<MeshRenderer>() : nullptr;
            if (renderers[i] != nullptr)
                __builtin_prefetch(&renderers[i]->GetRendererData().transformInfo, 1);
        }
        for (size_t i = 0; i < run; ++i)
            if (renderers[i] != nullptr)
                MeshRendererUpdateChanged(context, *renderers[i], transforms[start + i]);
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
    GetRendererTypeUpdates().RegisterRendererType(kRendererMesh, 0, &MeshRendererTransformChanged, &MeshRendererCreateUpdateContext,
                                                  &MeshRendererCreateSingleUpdateContext, &MeshRendererFinishUpdate);
}
