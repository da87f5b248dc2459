#pragma once

#include <cstdint>

#include "App/Posing/Interaction/InteractionObjectComponent.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
// One object a range offers and the effector kinds that interact with it.
class TriggerRangeInteraction final : public managed::Object
{
    MANAGED_CLASS(TriggerRangeInteraction, managed::Object)

public:
    managed::Ref<InteractionObjectComponent> interactionObject;
    managed::Ref<managed::Array<int32_t>> effectorKinds;
};

using TriggerRangeInteractionArray = managed::Array<managed::Ref<TriggerRangeInteraction>>;

// Where a character must stand (a disc around a point, or a ring around the
// trigger) and how it must face the trigger's face target for the range's
// interactions to be offered.
class TriggerRange final : public managed::Object
{
    MANAGED_CLASS(TriggerRange, managed::Object)

public:
    // Both edges of the ring and the disc's edge count as inside. A
    // character standing on the face target passes with the largest error,
    // 180, so any range it really faces wins over it.
    bool IsInRange(VeltoEngine::Transform* character, float& angleError, VeltoEngine::Vector3 triggerPosition,
                   VeltoEngine::Vector3 offsetPoint, VeltoEngine::Vector3 faceTargetPosition);

    managed::Ref<TriggerRangeInteractionArray> interactions;
    VeltoEngine::Vector3 offset{0.0f, 0.0f, 0.0f};
    bool orbit = false;
    float radius = 0.5f;
    float angleOffset = 0.0f;
    float maxAngle = 50.0f;
};

using TriggerRangeArray = managed::Array<managed::Ref<TriggerRange>>;

// "Interaction Trigger": on an object with a collider, tells a figure's
// interaction system which interactions become available where the figure
// stands and how it faces.
class InteractionTriggerComponent final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(InteractionTriggerComponent, VeltoEngine::MonoBehaviour)

public:
    // The range the character is in with the smallest facing error (the
    // later of equal ones); -1 when none, or, with a warning, when the
    // trigger has no collider or no face target.
    int32_t GetBestRangeIndex(VeltoEngine::Transform* character);

    managed::Ref<VeltoEngine::Transform> faceTarget;
    managed::Ref<TriggerRangeArray> ranges;

private:
    void OpenUserManual();
    void OpenScriptReference();
};
} // namespace Posing
