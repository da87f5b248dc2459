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
// boxes of its points (on job workers, one batch of hierarchies each). The
// context is only the common header.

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

void LineRendererTransformChangedJob(RendererTypeUpdateContext* context, const TransformAccess* transforms, size_t count, uint64_t)
{
    for (size_t i = 0; i < count; ++i)
    {
        const TransformAccess& access = transforms[i];
        const Transform* transform = access.hierarchy->mainThreadOnlyTransformPointers[access.index];
        GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        LineRenderer* renderer = gameObject != nullptr ? gameObject->QueryComponent<LineRenderer>() : nullptr;
        if (renderer != nullptr)
            LineRendererUpdateOne(*context, *renderer, access);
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
    GetRendererTypeUpdates().RegisterRendererType(kRendererLine, 0, &LineRendererTransformChangedJob, &CreatePlainRendererUpdateContext,
                                                  &CreatePlainSingleRendererUpdateContext, &FinishPlainRendererUpdateContext);
}

void UnregisterLineRendererTypeUpdates()
{
    GetRendererTypeUpdates().UnregisterRendererType(kRendererLine);
}
