/*
 * Answers a renderer's box in its own transform's space or in world space, with a zero box where
 * there is nothing to measure. The game object form looks up the renderer and hands over to the
 * renderer form.
 */
#include "Runtime/Geometry/RendererBounds/RendererBounds.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Transform/Transform.h"

bool CalculateLocalRendererBounds(Renderer& renderer, AABB& bounds)
{
    const TransformInfo& info = renderer.GetTransformInfo();
    if (info.localAABB.m_Extent == Vector3f(0.0f, 0.0f, 0.0f))
    {
        bounds = AABB::zero;
        return false;
    }
    // Read right to left: local box to world, then world to transform space. Where the two
    // matrices cancel out, the box comes back unchanged.
    Matrix4x4f toLocal = renderer.GetTransform().GetWorldToLocalMatrix() * info.worldMatrix;
    bounds = TransformAABB(info.localAABB, toLocal);
    return true;
}

bool CalculateLocalRendererBounds(const GameObject& gameObject, AABB& bounds)
{
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    if (renderer == nullptr)
    {
        bounds = AABB::zero;
        return false;
    }
    return CalculateLocalRendererBounds(*renderer, bounds);
}

AABB GetRendererWorldBounds(Renderer* renderer)
{
    return renderer != nullptr ? renderer->GetWorldAABB() : AABB::zero;
}
