#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/LineRenderer/Component/LineRenderer.h"
#include "Runtime/Graphics/LineRenderer/Component/LineRendererMatrices.h"
#include "Runtime/Graphics/LineRenderer/LineBounds.h"
#include "Runtime/Graphics/RendererUpdates/RendererTransformUpdates.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"

// The transform update of renderer type 6: each changed transform's line
// renderer gets its world matrix, previous matrix, transform type and the
// boxes of its points (on job workers, one batch of hierarchies each), the
// renderers handed over by the change walk. The context is only the common
// header.

namespace
{
void LineRendererUpdateOne(const RendererTypeUpdateContext& context, LineRenderer& renderer, const TransformAccess& access)
{
    TransformInfo& info = renderer.GetRendererData().transformInfo;
    const Matrix4x4f world = CalculateGlobalMatrix(*access.hierarchy, access.index);
    renderer.UpdateBoundsFromMatrix(world);
    StoreRendererSceneBounds(context, renderer);
    info.transformType = TransformHierarchyOps::GetWorldTransformType(*access.hierarchy, access.index);
    renderer.SetLastTransformUpdateFrame(ApplyRendererWorldMatrix(context, info, renderer.GetLastTransformUpdateFrame(), world));
}

// A changed transform without a registered renderer (interest set by other
// means) finds the renderer through its game object.
LineRenderer* LineRendererOfTransform(const TransformAccess& access)
{
    const Transform* transform = access.hierarchy->mainThreadOnlyTransformPointers[access.index];
    GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->QueryComponent<LineRenderer>() : nullptr;
}

// The change walk hands over each changed transform's registered renderer.
void LineRendererTransformChangedJob(RendererTypeUpdateContext* context, const TransformAccess* transforms, void* const* registered,
                                     size_t count, uint64_t)
{
    for (size_t i = 0; i < count; ++i)
    {
        LineRenderer* renderer = ListenedRenderer<LineRenderer>(registered[i]);
        if (renderer == nullptr)
            renderer = LineRendererOfTransform(transforms[i]);
        if (renderer != nullptr)
            LineRendererUpdateOne(*context, *renderer, transforms[i]);
    }
}
} // namespace

Matrix4x4f InvertLineAffineMatrix(const Matrix4x4f& matrix)
{
    Vector4f rows[3];
    for (int row = 0; row < 3; ++row)
        rows[row] = Vector4f(matrix(row, 0), matrix(row, 1), matrix(row, 2), 0.0f);
    Vector4f inverse[3];
    InvertMatrix3x3Robust(rows, inverse);
    Matrix4x4f result = Matrix4x4f::identity;
    const Vector3f origin = matrix.GetPosition();
    for (int row = 0; row < 3; ++row)
    {
        result(row, 0) = inverse[row].x;
        result(row, 1) = inverse[row].y;
        result(row, 2) = inverse[row].z;
        result(row, 3) = -(inverse[row].x * origin.x + inverse[row].y * origin.y + inverse[row].z * origin.z);
    }
    return result;
}

void LineRenderer::UpdateBoundsFromMatrix(const Matrix4x4f& world)
{
    TransformInfo& info = m_RendererData.transformInfo;
    const AABB box = ComputeLinePointsBounds(m_Positions->points.data(), m_Positions->points.size(), m_Parameters->widthMultiplier);
    if (m_UseWorldSpace != 0)
    {
        info.worldAABB = box;
        info.localAABB = TransformRendererBounds(box, InvertLineAffineMatrix(world));
    }
    else
    {
        info.localAABB = box;
        info.worldAABB = TransformRendererBounds(box, world);
    }
}

void RegisterLineRendererTypeUpdates()
{
    RendererTypeUpdates& updates = GetRendererTypeUpdates();
    updates.RegisterRendererType(kRendererLine, 0, nullptr, &CreatePlainRendererUpdateContext, &CreatePlainSingleRendererUpdateContext,
                                 &FinishPlainRendererUpdateContext);
    updates.SetListenerScanCallback(kRendererLine, &LineRendererTransformChangedJob);
}

void UnregisterLineRendererTypeUpdates()
{
    GetRendererTypeUpdates().UnregisterRendererType(kRendererLine);
}
