#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/RendererUpdates/RendererTransformUpdates.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"

// The transform update of renderer type 3: each changed transform's sprite
// renderer gets its world matrix, previous matrix, transform type (without
// the non-uniform scale bit: sprites are flat) and world bounds from its
// local bounds (on job workers, one batch of hierarchies each), the renderers
// handed over by the change walk.

namespace
{
// Bit 2 of a transform type.
constexpr uint32_t kSpriteClearedTransformTypeBit = 4;

void SpriteRendererUpdateOne(const RendererTypeUpdateContext& context, SpriteRenderer& renderer, const TransformAccess& access)
{
    TransformInfo& info = renderer.GetRendererData().transformInfo;
    const Matrix4x4f world = CalculateGlobalMatrix(*access.hierarchy, access.index);
    info.transformType = TransformHierarchyOps::GetWorldTransformType(*access.hierarchy, access.index) & ~kSpriteClearedTransformTypeBit;
    renderer.SetLastTransformUpdateFrame(ApplyRendererWorldMatrix(context, info, renderer.GetLastTransformUpdateFrame(), world));
    info.worldAABB = TransformRendererBounds(info.localAABB, world);
    StoreRendererSceneBounds(context, renderer);
}

// A changed transform without a registered renderer (interest set by other
// means) finds the renderer through its game object.
SpriteRenderer* SpriteRendererOfTransform(const TransformAccess& access)
{
    const Transform* transform = access.hierarchy->mainThreadOnlyTransformPointers[access.index];
    GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->QueryComponent<SpriteRenderer>() : nullptr;
}

// The change walk hands over each changed transform's registered renderer.
void SpriteRendererTransformChangedJob(RendererTypeUpdateContext* context, const TransformAccess* transforms, void* const* registered,
                                       size_t count, uint64_t)
{
    for (size_t i = 0; i < count; ++i)
    {
        SpriteRenderer* renderer = ListenedRenderer<SpriteRenderer>(registered[i]);
        if (renderer == nullptr)
            renderer = SpriteRendererOfTransform(transforms[i]);
        if (renderer != nullptr)
            SpriteRendererUpdateOne(*context, *renderer, transforms[i]);
    }
}
} // namespace

void RegisterSpriteRendererTypeUpdates()
{
    RendererTypeUpdates& updates = GetRendererTypeUpdates();
    updates.RegisterRendererType(kRendererSprite, 0, nullptr, &CreatePlainRendererUpdateContext, &CreatePlainSingleRendererUpdateContext,
                                 &FinishPlainRendererUpdateContext);
    updates.SetListenerScanCallback(kRendererSprite, &SpriteRendererTransformChangedJob);
}

void UnregisterSpriteRendererTypeUpdates()
{
    GetRendererTypeUpdates().UnregisterRendererType(kRendererSprite);
}
