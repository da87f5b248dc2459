/*
 * Looks up a game object's Renderer afresh on each call to report its local bounds or its
 * static-batch membership, and keeps no state.
 */
#include "Runtime/Dynamics/RendererQueries.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Transform/Transform.h"

bool GetRendererLocalBounds(GameObject& gameObject, AABB& localBounds)
{
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    if (renderer == nullptr)
        return false;
    const AABB world = renderer->GetWorldAABB();
    // A flat renderer, say of extent (5, 0, 5), still counts. On failure localBounds is left
    // untouched.
    if (world.GetExtent() == Vector3f::zero)
        return false;
    localBounds = TransformAABB(world, gameObject.GetTransform().GetWorldToLocalMatrix());
    return true;
}

bool IsRendererStaticallyCombined(GameObject& gameObject)
{
    const Renderer* renderer = gameObject.QueryComponent<Renderer>();
    return renderer != nullptr && renderer->GetRendererData().staticBatchInfo.subMeshCount != 0;
}
