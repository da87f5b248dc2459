#pragma once

#include "App/Posing/Limits/RotationLimitBase.h"

namespace Posing
{
// The main axis swings inside a cone of maxSwingAngle degrees; the twist is
// limited to maxTwistAngle (180 or more: not limited).
class AngleRotationLimit final : public RotationLimitBase
{
    MANAGED_CLASS(AngleRotationLimit, RotationLimitBase)

public:
    AngleRotationLimit() = default;

    VeltoEngine::Quaternion ClampRelativeRotation(VeltoEngine::Quaternion rotation) override;
    VeltoEngine::Quaternion LimitSwing(VeltoEngine::Quaternion rotation);

    float maxSwingAngle = 45.0f;
    float maxTwistAngle = 180.0f;
};
} // namespace Posing
