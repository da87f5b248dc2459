/*
 * Creates and finishes the update context of renderer types without state of their own, and copies
 * world boxes into the scene. The context borrows the scene's box array, indexed by scene handle.
 */
#include "Runtime/Graphics/RendererUpdates/RendererTransformUpdates.h"

#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"

namespace
{
RendererTypeUpdateContext* MakePlainContext()
{
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(RendererTypeUpdateContext), alignof(RendererTypeUpdateContext));
    // Constructed in raw temp-job memory, so finishing needs an explicit destructor call and a
    // free with the same label.
    RendererTypeUpdateContext* context = new (memory) RendererTypeUpdateContext();
    context->sceneBounds = GetRendererScene().GetBounds();
    return context;
}
} // namespace

RendererTypeUpdateContext* CreatePlainRendererUpdateContext(void*)
{
    return MakePlainContext();
}

RendererTypeUpdateContext* CreatePlainSingleRendererUpdateContext(void*, BaseRenderer&)
{
    return MakePlainContext();
}

void FinishPlainRendererUpdateContext(RendererTypeUpdateContext* context)
{
    context->~RendererTypeUpdateContext();
    VELTO_FREE(kMemTempJobAlloc, context);
}

void StoreRendererSceneBounds(const RendererTypeUpdateContext& context, const BaseRenderer& renderer)
{
    const RendererSceneHandle handle = renderer.GetRendererSceneHandle();
    // A renderer outside the scene has no slot to index, so it is skipped.
    if (context.sceneBounds != nullptr && handle != kInvalidRendererSceneHandle)
        context.sceneBounds[handle] = renderer.GetTransformInfo().worldAABB;
}
