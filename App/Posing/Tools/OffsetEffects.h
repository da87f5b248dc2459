#pragma once

#include "App/Posing/Tools/OffsetModifierRecords.h"
#include "App/Posing/Tools/WeightedBehaviourBase.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Vector.h"

// Offset modifiers of the demo scenes: each adds its offsets to the
// full-body solver's effectors before every solve (see
// WeightedBehaviourBase). Main thread only.
namespace Posing
{
// Leans the body into turns: the yaw rate of the transform's forward,
// scaled and limited to -1..1, is smoothed into tilt, which blends in the
// negative or the positive tilt pose by its size.
class BodyTiltEffect final : public WeightedBehaviourBase
{
    MANAGED_CLASS(BodyTiltEffect, WeightedBehaviourBase)

public:
    BodyTiltEffect() = default;

    // The base's start, then the forward to turn from.
    void StartEntry();

    float tiltSpeed = 6.0f;
    float tiltSensitivity = 0.07f;
    managed::Ref<OffsetPose> positiveTiltPose;
    managed::Ref<OffsetPose> negativeTiltPose;
    float tilt = 0.0f;
    VeltoEngine::Vector3 lastForward{0.0f, 0.0f, 1.0f};

protected:
    void ModifyOffset() override;

private:
    void Start() { StartEntry(); }
};

// Sways the figure behind its own motion through lagging bodies, then
// bounds the effectors' offsets.
class InertiaModifier final : public WeightedBehaviourBase
{
    MANAGED_CLASS(InertiaModifier, WeightedBehaviourBase)

public:
    InertiaModifier() = default;

    // Every body back on its transform, at rest.
    void ResetBodies();

    managed::Ref<InertiaBodyArray> bodies;
    managed::Ref<OffsetLimitsArray> limits;

protected:
    void ModifyOffset() override;
};

// Fixed offsets of all nine effectors in the transform's frame, and the
// hands' relative position weight. The weight does not scale them.
class EffectorOffsetsEffect final : public WeightedBehaviourBase
{
    MANAGED_CLASS(EffectorOffsetsEffect, WeightedBehaviourBase)

public:
    EffectorOffsetsEffect() = default;

    float handRelativeWeight = 0.0f;
    VeltoEngine::Vector3 bodyOffset{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 limb1StartOffset{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 limb2StartOffset{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 limb3StartOffset{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 limb4StartOffset{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 limb1EndOffset{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 limb2EndOffset{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 limb3EndOffset{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 limb4EndOffset{0.0f, 0.0f, 0.0f};

protected:
    void ModifyOffset() override;
};
} // namespace Posing
