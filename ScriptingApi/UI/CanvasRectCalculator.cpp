/*
 * Measures a rect transform in canvas space by taking its world corners through the canvas
 * transform's inverse.
 */
#include "ScriptingApi/UI/CanvasRectCalculator.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/UI/UI.h"

namespace VeltoEngine::UI
{
void CanvasRectCalculator::Describe(managed::ClassBuilder<CanvasRectCalculator>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "CanvasRectCalculator", kUIAssembly).Flags(kTypeSealed);
    d.Field("m_WorldCorners", &CanvasRectCalculator::m_WorldCorners, kFieldPrivate | kFieldInitOnly);
    d.Field("m_CanvasCorners", &CanvasRectCalculator::m_CanvasCorners, kFieldPrivate | kFieldInitOnly);
    d.Method<&CanvasRectCalculator::GetCanvasRect>("GetCanvasRect").Params({"t", "c"});
}
MANAGED_CLASS_DEFINE(CanvasRectCalculator)

CanvasRectCalculator::CanvasRectCalculator()
    : m_WorldCorners(managed::NewArray<Vector3>(4)), m_CanvasCorners(managed::NewArray<Vector3>(4))
{
}

Rect CanvasRectCalculator::GetCanvasRect(RectTransform* t, Canvas* c)
{
    // Only the canvas is tested; t must be valid.
    if (!VeltoEngine::Object::op_Implicit(c))
        return Rect();
    // Both arrays are overwritten by each call, so nothing carries over.
    t->GetCornersInWorldSpace(m_WorldCorners.Get());
    managed::Ref<Transform> canvasTransform = managed::As<Transform>(c->get_transform().Get());
    for (int32_t i = 0; i < 4; ++i)
        (*m_CanvasCorners)[i] = canvasTransform->InverseTransformPoint((*m_WorldCorners)[i]);
    // Opposite corners are enough while t isn't rotated against the canvas: (-50, -20) and (150,
    // 80) give x -50, y -20, width 200, height 100. With a rotation this isn't the bounding box of
    // all four corners.
    const Vector3 bottomLeft = (*m_CanvasCorners)[0];
    const Vector3 topRight = (*m_CanvasCorners)[2];
    return Rect(bottomLeft.x, bottomLeft.y, topRight.x - bottomLeft.x, topRight.y - bottomLeft.y);
}
} // namespace VeltoEngine::UI
