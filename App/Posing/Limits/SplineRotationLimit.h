#pragma once

#include "App/Posing/Limits/RotationLimitBase.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Curves.h"

namespace Posing
{
// The main axis swings inside a cone whose width depends on the swing's
// direction: swingCurve maps the direction's angle around the main axis (0 to
// 360, from the side axis toward the normal axis) to the largest swing in
// degrees. The twist is limited as by the angle kind.
class SplineRotationLimit final : public RotationLimitBase
{
    MANAGED_CLASS(SplineRotationLimit, RotationLimitBase)

public:
    SplineRotationLimit() = default;

    VeltoEngine::Quaternion ClampRelativeRotation(VeltoEngine::Quaternion rotation) override;
    VeltoEngine::Quaternion LimitSwing(VeltoEngine::Quaternion rotation);
    // Replaces the curve's keys; a limit without a curve gets one.
    void SetCurveKeys(VeltoEngine::AnimationCurve::KeyArray* keys);

    float maxTwistAngle = 180.0f;
    // Comes with the stored component or through SetCurveKeys; a limit step
    // without it raises the null-reference failure.
    managed::Ref<VeltoEngine::AnimationCurve> swingCurve;
};
} // namespace Posing
