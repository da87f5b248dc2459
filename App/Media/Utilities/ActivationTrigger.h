#pragma once

#include <cstdint>

#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"

namespace Media
{
// What the trigger does to its target.
enum class ActivationAction : int32_t
{
    Broadcast = 0,
    Replace = 1,
    Activate = 2,
    Enable = 3,
    Animate = 4,
    Deactivate = 5,
};
} // namespace Media

MANAGED_ENUM(Media::ActivationAction)

namespace Media
{
// Performs one configured action on a target when triggered: after
// `triggerCount` activations, or on every one with `repeatTrigger`. Its
// collider's "OnTriggerEnter" triggers it.
class ActivationTrigger final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ActivationTrigger, VeltoEngine::MonoBehaviour)

public:
    void Activate();
    // The engine's entry; ignores its argument.
    void OnTriggered(managed::Object* other);
    // The collider's trigger message: OnTriggered.
    void OnTriggerEnter(VeltoEngine::Collider* other);

    ActivationAction action = ActivationAction::Activate;
    // Null: the trigger's own game object.
    managed::Ref<VeltoEngine::Object> target;
    managed::Ref<VeltoEngine::Object> replacement;
    int32_t triggerCount = 1;
    bool repeatTrigger = false;
};

void RegisterActivationTriggerClasses(managed::Image& image);
} // namespace Media
