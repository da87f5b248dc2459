#include "Runtime/Graphics/RendererUpdates/RendererTransformUpdates.h"

#include <cmath>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"

namespace
{
RendererTypeUpdateContext* MakePlainContext()
{
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(RendererTypeUpdateContext), alignof(RendererTypeUpdateContext));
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

AABB TransformRendererBounds(const AABB& local, const Matrix4x4f& matrix)
{
    const Vector3f& extent = local.GetExtent();
    Vector3f worldExtent;
    for (int row = 0; row < 3; ++row)
        worldExtent[row] = std::fabs(matrix(row, 0)) * extent.x + std::fabs(matrix(row, 1)) * extent.y + std::fabs(matrix(row, 2)) * extent.z;
    return AABB(matrix.MultiplyPoint3(local.GetCenter()), worldExtent);
}

int32_t ApplyRendererWorldMatrix(const RendererTypeUpdateContext& context, TransformInfo& info, int32_t lastFrame, const Matrix4x4f& world)
{
    const int32_t frame = static_cast<int32_t>(context.value);
    if (frame != lastFrame)
    {
        // A renderer new to the scene has no earlier matrix of its own.
        info.prevWorldMatrix = lastFrame == -1 ? world : info.worldMatrix;
        info.frameStamp = context.value;
    }
    info.worldMatrix = world;
    return frame;
}

void StoreRendererSceneBounds(const RendererTypeUpdateContext& context, const BaseRenderer& renderer)
{
    const RendererSceneHandle handle = renderer.GetRendererSceneHandle();
    if (context.sceneBounds != nullptr && handle != kInvalidRendererSceneHandle)
        context.sceneBounds[handle] = renderer.GetTransformInfo().worldAABB;
}
