/*
 * Counts activations and, when the count allows, performs one chosen action on a scene object. A
 * collider message passes from OnTriggerEnter through OnTriggered to Activate, which holds the
 * logic. Activate lowers the count, settles on a target, narrows it to a behaviour, a game object
 * or neither, and then switches on the action. The countdown is kept in the public triggerCount
 * field, which is thus both the setting and the running state.
 */
#include "App/Media/Utilities/ActivationTrigger.h"

#include "App/Media/Utilities/SceneUtilityTexts.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Animation/Animation.h"
#include "ScriptingApi/Core/Object.h"
#include "ScriptingApi/Core/Transform.h"

void managed::ClassOf<Media::ActivationAction>::Describe(ClassBuilder<Media::ActivationAction>& d)
{
    // The range spans the enumerators from Broadcast (0) to Deactivate (5).
    d.Name(Media::Texts::kNamespace, "ActivationAction", Media::Texts::kAssembly).Defines(0, 5);
}
MANAGED_ENUM_DEFINE(Media::ActivationAction)

namespace Media
{
using managed::Ref;
using VeltoEngine::GameObject;

namespace
{
// The actions that need the game object end in the null-reference error
// without one (a target that is neither a game object nor a behaviour).
GameObject& Need(GameObject* gameObject)
{
    if (!gameObject)
        managed::RaiseNullReferenceException("The trigger's target is neither a game object nor a behaviour.");
    return *gameObject;
}
} // namespace

void ActivationTrigger::Activate()
{
    // The count drops before the test and keeps falling below zero. With triggerCount 3 the calls
    // leave 2, 1 and 0, so the third one acts; a fourth leaves -1 and returns. Without
    // repeatTrigger the action therefore runs on the one call that lands exactly on 0.
    --triggerCount;
    if (triggerCount != 0 && !repeatTrigger)
        return;
    Ref<managed::Object> current = VeltoEngine::Object::op_Implicit(target.Get()) ? Ref<managed::Object>(target.Get())
                                                                                    : Ref<managed::Object>(get_gameObject().Get());
    // Both casts may give null. A behaviour target leads on to its owning game object, so the
    // cases below can work on either kind of target.
    Ref<VeltoEngine::Behaviour> behaviour = managed::As<VeltoEngine::Behaviour>(current.Get());
    Ref<GameObject> gameObject = managed::As<GameObject>(current.Get());
    if (behaviour)
        gameObject = behaviour->get_gameObject();

    switch (action)
    {
    case ActivationAction::Broadcast:
        Need(gameObject.Get()).BroadcastMessage(managed::String::Create(Texts::kTriggerMessage).Get(), nullptr,
                                                VeltoEngine::SendMessageOptions::RequireReceiver);
        break;
    case ActivationAction::Replace:
    {
        // Without a live replacement the case ends before the target is touched, so nothing is
        // destroyed.
        if (!VeltoEngine::Object::op_Implicit(replacement.Get()))
            break;
        // The pose is read while the target still exists, because the copy takes over its position
        // and rotation. If the target is a behaviour, its whole game object is replaced.
        Ref<VeltoEngine::Transform> transform = managed::Cast<VeltoEngine::Transform>(Need(gameObject.Get()).get_transform().Get());
        VeltoEngine::Object::Instantiate(replacement.Get(), transform->get_position(), transform->get_rotation());
        VeltoEngine::Object::Destroy(gameObject.Get(), 0.0f);
        break;
    }
    case ActivationAction::Activate:
        Need(gameObject.Get()).set_active(true);
        break;
    case ActivationAction::Enable:
        // Only a behaviour can be enabled. With a plain game object, including the trigger's own
        // one used as the fallback, this action does nothing and raises no error.
        if (behaviour)
            behaviour->set_enabled(true);
        break;
    case ActivationAction::Animate:
    {
        // The legacy animation component's default clip; without one, the
        // null-reference error.
        Ref<VeltoEngine::Animation> animation = Need(gameObject.Get()).GetComponent<VeltoEngine::Animation>();
        if (!VeltoEngine::Object::op_Implicit(animation.Get()))
            managed::RaiseNullReferenceException("The trigger's target has no animation.");
        animation->Play();
        break;
    }
    case ActivationAction::Deactivate:
        Need(gameObject.Get()).set_active(false);
        break;
    }
}

void ActivationTrigger::OnTriggered(managed::Object*)
{
    Activate();
}

void ActivationTrigger::OnTriggerEnter(VeltoEngine::Collider* other)
{
    OnTriggered(other);
}

void ActivationTrigger::Describe(managed::ClassBuilder<ActivationTrigger>& d)
{
    using namespace managed;
    d.Name(Texts::kNamespace, "ActivationTrigger", Texts::kAssembly).Flags(kTypeSealed);
    d.Field("action", &ActivationTrigger::action, kFieldPublic);
    d.Field("target", &ActivationTrigger::target, kFieldPublic);
    d.Field("replacement", &ActivationTrigger::replacement, kFieldPublic);
    d.Field("triggerCount", &ActivationTrigger::triggerCount, kFieldPublic);
    d.Field("repeatTrigger", &ActivationTrigger::repeatTrigger, kFieldPublic);
    d.Method<&ActivationTrigger::Activate>("Activate", kMethodPublic);
    // Both handlers are described as private to the managed side, although they are public in C++.
    d.Method<&ActivationTrigger::OnTriggered>("OnTriggered", kMethodPrivate).Params({"other"});
    d.Method<&ActivationTrigger::OnTriggerEnter>("OnTriggerEnter", kMethodPrivate).Params({"other"});
}
MANAGED_CLASS_DEFINE(ActivationTrigger)

void RegisterActivationTriggerClasses(managed::Image& image)
{
    image.Register<ActivationAction>();
    image.Register<ActivationTrigger>();
}
} // namespace Media
