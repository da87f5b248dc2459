#include <cmath>
#include <new>

#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"

// The transform update of renderer type 3: each changed transform's sprite
// renderer gets its world matrix, previous matrix, transform type (without
// the non-uniform scale bit: sprites are flat) and world bounds from its
// local bounds (on job workers, one batch of hierarchies each).

namespace
{
// Bit 2 of a transform type.
constexpr uint32_t kSpriteClearedTransformTypeBit = 4;

RendererTypeUpdateContext* SpriteRendererMakeContext()
{
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(RendererTypeUpdateContext), alignof(RendererTypeUpdateContext));
    RendererTypeUpdateContext* context = new (memory) RendererTypeUpdateContext();
    context->sceneBounds = GetRendererScene().GetBounds();
    return context;
}

RendererTypeUpdateContext* SpriteRendererCreateContext(void*)
{
    return SpriteRendererMakeContext();
}

RendererTypeUpdateContext* SpriteRendererCreateSingleContext(void*, BaseRenderer&)
{
    return SpriteRendererMakeContext();
}

void SpriteRendererFinish(RendererTypeUpdateContext* context)
{
    context->~RendererTypeUpdateContext();
    VELTO_FREE(kMemTempJobAlloc, context);
}

AABB SpriteWorldBounds(const AABB& local, const Matrix4x4f& matrix)
{
    const Vector3f& extent = local.GetExtent();
    Vector3f worldExtent;
    for (int row = 0; row < 3; ++row)
        worldExtent[row] = std::fabs(matrix(row, 0)) * extent.x + std::fabs(matrix(row, 1)) * extent.y + std::fabs(matrix(row, 2)) * extent.z;
    return AABB(matrix.MultiplyPoint3(local.GetCenter()), worldExtent);
}

void SpriteRendererUpdateOne(const RendererTypeUpdateContext& context, SpriteRenderer& renderer, const TransformAccess& access)
{
    TransformInfo& info = renderer.GetRendererData().transformInfo;
    const Matrix4x4f world = CalculateGlobalMatrix(*access.hierarchy, access.index);
    info.transformType = TransformHierarchyOps::GetWorldTransformType(*access.hierarchy, access.index) & ~kSpriteClearedTransformTypeBit;
    const int32_t frame = static_cast<int32_t>(context.value);
    const int32_t lastFrame = renderer.GetLastTransformUpdateFrame();
    if (frame != lastFrame)
    {
        info.prevWorldMatrix = lastFrame == -1 ? world : info.worldMatrix;
        info.frameStamp = context.value;
        renderer.SetLastTransformUpdateFrame(frame);
    }
    info.worldMatrix = world;
    info.worldAABB = SpriteWorldBounds(info.localAABB, world);
    const RendererSceneHandle handle = renderer.GetRendererSceneHandle();
    if (context.sceneBounds != nullptr && handle != kInvalidRendererSceneHandle)
        context.sceneBounds[handle] = info.worldAABB;
}

void SpriteRendererTransformChangedJob(RendererTypeUpdateContext* context, const TransformAccess* transforms, size_t count, uint64_t)
{
    for (size_t i = 0; i < count; ++i)
    {
        const TransformAccess& access = transforms[i];
        const Transform* transform = access.hierarchy->mainThreadOnlyTransformPointers[access.index];
        GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        SpriteRenderer* renderer = gameObject != nullptr ? gameObject->QueryComponent<SpriteRenderer>() : nullptr;
        if (renderer != nullptr)
            SpriteRendererUpdateOne(*context, *renderer, access);
    }
}
} // namespace

void RegisterSpriteRendererTypeUpdates()
{
    GetRendererTypeUpdates().RegisterRendererType(kRendererSprite, 0, &SpriteRendererTransformChangedJob, &SpriteRendererCreateContext,
                                                  &SpriteRendererCreateSingleContext, &SpriteRendererFinish);
}

void UnregisterSpriteRendererTypeUpdates()
{
    GetRendererTypeUpdates().UnregisterRendererType(kRendererSprite);
}
