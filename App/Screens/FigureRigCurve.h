#pragma once

#include "App/Manipulation/ManipulationServices.h"

// The figure rig's curve is this module's ControlPointCurve: the rig writes
// the joints' world positions into its points in place and places the
// driven objects at its world points.
namespace Screens
{
class FigureRigCurve final : public Manipulation::ControlPointCurveServices
{
public:
    managed::Ref<VeltoEngine::Component> FindCurve(VeltoEngine::GameObject* owner) override;
    // Past the end of the curve's points: the managed index failure; no
    // points: the null-reference failure.
    void SetControlPoint(VeltoEngine::Component* curve, int32_t index, VeltoEngine::Vector3 point) override;
    VeltoEngine::Vector3 GetWorldPoint(VeltoEngine::Component* curve, float t) override;
};

// Installs the curve above as the rig's; the app does so at its start.
void InstallFigureRigCurve();
} // namespace Screens
