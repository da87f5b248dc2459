#pragma once

#include "App/Posing/Limits/RotationLimitBase.h"

namespace Posing
{
// Rotation about the main axis only, its angle tracked step by step from the
// previous limited rotation and kept between minAngle and maxAngle.
class HingeRotationLimit final : public RotationLimitBase
{
    MANAGED_CLASS(HingeRotationLimit, RotationLimitBase)

public:
    HingeRotationLimit() = default;

    VeltoEngine::Quaternion ClampRelativeRotation(VeltoEngine::Quaternion rotation) override;
    VeltoEngine::Quaternion LimitHinge(VeltoEngine::Quaternion rotation);

    bool limitsEnabled = true;
    float minAngle = -45.0f;
    float maxAngle = 90.0f;
    VeltoEngine::Quaternion previousRotation{0.0f, 0.0f, 0.0f, 1.0f};
    float hingeAngle = 0.0f;
};
} // namespace Posing
