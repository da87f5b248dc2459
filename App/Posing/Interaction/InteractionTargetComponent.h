#pragma once

#include "App/Posing/Interaction/InteractionCurveKind.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
// A factor on one kind of an interaction object's weight curves, for the
// effector of one target.
class InteractionTargetMultiplier final : public managed::Object
{
    MANAGED_CLASS(InteractionTargetMultiplier, managed::Object)

public:
    InteractionCurveKind kind = InteractionCurveKind::PositionWeight;
    float multiplier = 0.0f;
};

using InteractionTargetMultiplierArray = managed::Array<managed::Ref<InteractionTargetMultiplier>>;

// "Interaction Target": a transform under an interaction object that one
// effector kind reaches for. It scales the object's curves for that
// effector, speeds its interaction up or down, and can turn a pivot so that
// the target faces the hand coming toward it (a twist about an axis of the
// pivot, then a swing). Every turn starts from the pivot's local rotation as
// it was before the first turn, so turns never add up.
class InteractionTargetComponent final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(InteractionTargetComponent, VeltoEngine::MonoBehaviour)

public:
    InteractionTargetComponent() = default;

    // The first multiplier of the kind; 1 when none (or no array).
    float GetValue(InteractionCurveKind kind);
    // Turns the pivot so that the target, seen from the pivot, lies toward
    // the position, by the twist and swing weights.
    void RotateTo(VeltoEngine::Vector3 position);
    // Puts the pivot back to its stored local rotation.
    void ResetRotation();

    int32_t effectorKind = 0;
    managed::Ref<InteractionTargetMultiplierArray> multipliers;
    float speedMultiplier = 1.0f;
    managed::Ref<VeltoEngine::Transform> pivot;
    VeltoEngine::Vector3 twistAxis{0.0f, 1.0f, 0.0f};
    float twistWeight = 1.0f;
    float swingWeight = 0.0f;
    bool rotateOnce = true;
    VeltoEngine::Quaternion defaultLocalRotation{0.0f, 0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::Transform> lastPivot;

private:
    void OpenUserManual();
    void OpenScriptReference();
};
} // namespace Posing
