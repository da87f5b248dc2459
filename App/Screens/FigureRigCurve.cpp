/*
 * Serves the rig's curve calls with ControlPointCurve components, through one static object that
 * keeps no state and casts the plain component it is given on every call.
 */
#include "App/Screens/FigureRigCurve.h"

#include "App/Screens/ControlPointCurve.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Exception.h"

namespace Screens
{
namespace
{
FigureRigCurve s_FigureRigCurve;

ControlPointCurve& RigCurve(VeltoEngine::Component* curve)
{
    managed::Ref<ControlPointCurve> typed = managed::Cast<ControlPointCurve>(curve);
    if (!typed)
        managed::RaiseNullReferenceException();
    return *typed;
}
} // namespace

managed::Ref<VeltoEngine::Component> FigureRigCurve::FindCurve(VeltoEngine::GameObject* owner)
{
    if (owner == nullptr)
        managed::RaiseNullReferenceException();
    return owner->GetComponent<ControlPointCurve>();
}

void FigureRigCurve::SetControlPoint(VeltoEngine::Component* curve, int32_t index, VeltoEngine::Vector3 point)
{
    // This refers to the curve's own field, so the write lands in its array and the next
    // GetWorldPoint sees it.
    managed::Ref<managed::Array<VeltoEngine::Vector3>>& points = RigCurve(curve).points;
    if (!points)
        managed::RaiseNullReferenceException();
    if (index < 0 || index >= points->GetLength())
        managed::RaiseIndexOutOfRangeException();
    (*points)[index] = point;
}

VeltoEngine::Vector3 FigureRigCurve::GetWorldPoint(VeltoEngine::Component* curve, float t)
{
    return RigCurve(curve).GetWorldPoint(t);
}

void InstallFigureRigCurve()
{
    // The installed object has static lifetime, so the pointer does not dangle while the app runs.
    Manipulation::InstallControlPointCurve(&s_FigureRigCurve);
}
} // namespace Screens
