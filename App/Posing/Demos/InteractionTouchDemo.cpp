/*
 * Lets a character's effector reach for a surface found by a sphere cast and let go when the
 * surface is gone. Each probe sweeps from its origin, lays its interaction object on the hit and
 * starts the interaction; the system's started, resumed and stopped events, not the start call's
 * result, tell it whether the touch is active. Later frames follow the surface or release it, and
 * a cooldown spaces the starts. The demo component passes one shared system to its probes: set-up
 * subscribes them, the frame entry moves them, and destruction unsubscribes them.
 */
#include "App/Posing/Demos/InteractionTouchDemo.h"

#include "App/Posing/Interaction/InteractionEvents.h"
#include "App/Posing/Interaction/InteractionObjectComponent.h"
#include "App/Posing/Interaction/InteractionSystemComponent.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/Core/Transform.h"

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Time;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
template <class T> T& Present(T* object)
{
    if (!IsPresent(object))
        managed::RaiseNullReferenceException();
    return *object;
}

// A plain managed object or array: present when not null.
template <class T> T& NotNull(T* object)
{
    if (object == nullptr)
        managed::RaiseNullReferenceException();
    return *object;
}

Transform& ObjectTransform(InteractionObjectComponent* object)
{
    return Present(TransformOf(&Present(object)).Get());
}

// Whether the effector is in an interaction, paused or not: the touch holds
// its surface while the hand rests there paused.
bool EffectorInInteraction(InteractionSystemComponent& system, int32_t kind)
{
    return system.IsEffectorInteracting(kind) || system.IsEffectorPaused(kind);
}
} // namespace

void TouchProbe::Describe(managed::ClassBuilder<TouchProbe>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "TouchProbe", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("enabled", &TouchProbe::enabled, kFieldPublic);
    d.Field("effector", &TouchProbe::effector, kFieldPublic);
    d.Field("interactionObject", &TouchProbe::interactionObject, kFieldPublic);
    d.Field("origin", &TouchProbe::origin, kFieldPublic);
    d.Field("radius", &TouchProbe::radius, kFieldPublic);
    d.Field("minDistance", &TouchProbe::minDistance, kFieldPublic);
    d.Field("layers", &TouchProbe::layers, kFieldPublic);
    d.Field("followSpeed", &TouchProbe::followSpeed, kFieldPublic);
    d.Field("cooldown", &TouchProbe::cooldown, kFieldPublic);
    d.Field("maxOffset", &TouchProbe::maxOffset, kFieldPublic);
    d.Field("followSurface", &TouchProbe::followSurface, kFieldPublic);
    d.Field("localDirection", &TouchProbe::localDirection, kFieldPrivate | kFieldNotSerialized);
    d.Field("distance", &TouchProbe::distance, kFieldPrivate | kFieldNotSerialized);
    d.Field("active", &TouchProbe::active, kFieldPrivate | kFieldNotSerialized);
    d.Field("hit", &TouchProbe::hit, kFieldPrivate | kFieldNotSerialized);
    d.Field("restPosition", &TouchProbe::restPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("restRotation", &TouchProbe::restRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("initialized", &TouchProbe::initialized, kFieldPrivate | kFieldNotSerialized);
    d.Field("nextStartTime", &TouchProbe::nextStartTime, kFieldPrivate | kFieldNotSerialized);
    d.Field("followWeight", &TouchProbe::followWeight, kFieldPrivate | kFieldNotSerialized);
    d.Method<&TouchProbe::Initialize>("Initialize").Params({"system"});
    d.Method<&TouchProbe::Update>("Update").Params({"system"});
    d.Method<&TouchProbe::Unsubscribe>("Unsubscribe").Params({"system"});
    d.Method<&TouchProbe::Probe>("Probe", kMethodPrivate).Params({"direction"});
    d.Method<&TouchProbe::Release>("Release", kMethodPrivate).Params({"system"});
    d.Method<&TouchProbe::RestOnHit>("RestOnHit", kMethodPrivate);
    d.Method<&TouchProbe::OnStarted>("OnStarted", kMethodPrivate).Params({"effectorKind", "object"});
    d.Method<&TouchProbe::OnResumed>("OnResumed", kMethodPrivate).Params({"effectorKind", "object"});
    d.Method<&TouchProbe::OnStopped>("OnStopped", kMethodPrivate).Params({"effectorKind", "object"});
}
MANAGED_CLASS_DEFINE(TouchProbe)

void TouchProbe::Initialize(InteractionSystemComponent* system)
{
    InteractionSystemComponent& owner = Present(system);
    Transform& from = Present(origin.Get());
    Transform& object = ObjectTransform(interactionObject.Get());
    const Vector3 offset = object.get_position() - from.get_position();
    // Keeps the offset's length and takes out the origin's turn. An object 0.5 ahead gives (0, 0,
    // 0.5) and distance 0.5; if the origin later turns 90 degrees about y, Update gets (0.5, 0, 0)
    // back from it.
    localDirection = from.InverseTransformDirection(offset);
    distance = Vector3::Distance(object.get_position(), from.get_position());

    // Combine adds to the handlers already there, and its result has to be stored since it doesn't
    // change the old one. Each Initialize adds one more set, so pair it with one Unsubscribe.
    owner.interactionStarted = InteractionEventHandler::Combine(owner.interactionStarted.Get(),
                                                                InteractionEventHandler::Create(this, &TouchProbe::OnStarted).Get());
    owner.interactionResumed = InteractionEventHandler::Combine(owner.interactionResumed.Get(),
                                                                InteractionEventHandler::Create(this, &TouchProbe::OnResumed).Get());
    owner.interactionStopped = InteractionEventHandler::Combine(owner.interactionStopped.Get(),
                                                                InteractionEventHandler::Create(this, &TouchProbe::OnStopped).Get());

    // RestOnHit looks along the reversed normal, so hit needs one with a direction before the
    // first cast has met anything.
    hit.set_normal(Vector3(0.0f, 0.0f, 1.0f));
    // The object's present pose is its first rest pose, so the easing at the end of Update leaves
    // it in place until a touch.
    restPosition = object.get_position();
    restRotation = object.get_rotation();
    initialized = true;
}

void TouchProbe::Unsubscribe(InteractionSystemComponent* system)
{
    InteractionSystemComponent& owner = Present(system);
    // A new handler equals the stored one when object and method match, so the one Initialize made
    // needn't be kept. Where none matches, Remove changes nothing.
    owner.interactionStarted = InteractionEventHandler::Remove(owner.interactionStarted.Get(),
                                                               InteractionEventHandler::Create(this, &TouchProbe::OnStarted).Get());
    owner.interactionResumed = InteractionEventHandler::Remove(owner.interactionResumed.Get(),
                                                               InteractionEventHandler::Create(this, &TouchProbe::OnResumed).Get());
    owner.interactionStopped = InteractionEventHandler::Remove(owner.interactionStopped.Get(),
                                                               InteractionEventHandler::Create(this, &TouchProbe::OnStopped).Get());
}

bool TouchProbe::IsOwn(int32_t effectorKind, InteractionObjectComponent* object)
{
    // The events come for the system's other interactions too; both effector and object have to
    // match, or another probe's touch would switch this one.
    return effectorKind == effector && object == interactionObject.Get();
}

// A started touch is the probe's own active one: the start handler sets the
// flag, so the reach runs its course instead of being started again after
// every cooldown (docs/decisions/app-posing.md#mended-a-touch-starts-once-and).
void TouchProbe::OnStarted(int32_t effectorKind, InteractionObjectComponent* object)
{
    if (IsOwn(effectorKind, object))
        active = true;
}

void TouchProbe::OnResumed(int32_t effectorKind, InteractionObjectComponent* object)
{
    if (IsOwn(effectorKind, object))
        active = true;
}

void TouchProbe::OnStopped(int32_t effectorKind, InteractionObjectComponent* object)
{
    if (IsOwn(effectorKind, object))
        active = false;
}

bool TouchProbe::Probe(Vector3 direction)
{
    // A disabled probe reports no surface, so Update releases a touch that is active at that
    // moment.
    if (!enabled)
        return false;
    Transform& from = Present(origin.Get());
    if (!VeltoEngine::Physics::SphereCastMask(from.get_position(), radius, direction, hit, distance, layers))
        return false;
    // A surface too near counts as none: with minDistance 0.3 a hit at 0.2 is refused, though hit
    // keeps its data.
    return hit.get_distance() >= minDistance;
}

void TouchProbe::RestOnHit()
{
    restPosition = hit.get_point();
    // The object's forward points into the surface: a wall with normal (0, 0, -1) gives forward
    // (0, 0, 1).
    restRotation = Quaternion::LookRotationUp(-hit.get_normal());
}

void TouchProbe::Release(InteractionSystemComponent* system)
{
    InteractionSystemComponent& owner = Present(system);
    // Hung on the system's own transform, the object travels with the figure again; its world pose
    // is kept so that it doesn't jump.
    ObjectTransform(interactionObject.Get()).SetParentKeepWorld(TransformOf(&owner).Get());
    nextStartTime = Time::get_time() + cooldown;
    // An effector still in the interaction is sent on its way, and the stop event ends the touch
    // later. Otherwise the follow weight drops to 0 and the rest pose is taken from hit.
    if (EffectorInInteraction(owner, effector))
    {
        owner.ResumeInteraction(effector);
        return;
    }
    followWeight = 0.0f;
    RestOnHit();
}

void TouchProbe::Update(InteractionSystemComponent* system)
{
    if (!initialized)
        return;
    InteractionSystemComponent& owner = Present(system);
    Transform& from = Present(origin.Get());
    const Vector3 direction = from.TransformDirection(localDirection);
    // The far end of the probe serves as the contact at first; a disabled probe returns before the
    // cast, and the offset test below then measures against this point.
    hit.set_point(from.get_position() + direction);
    const bool found = Probe(direction);

    if (active)
    {
        if (found)
        {
            // Without followSurface the rest pose stays put while the effector is in the
            // interaction; with it the pose slides along as the contact moves.
            if (!EffectorInInteraction(owner, effector) || followSurface)
                RestOnHit();
        }
        else
        {
            Release(system);
        }
        const Vector3 objectPosition = ObjectTransform(interactionObject.Get()).get_position();
        // Limits how far the contact may drift from the object. With maxOffset 0.5 and a gap of
        // 0.6 the pose moves to the new contact even without followSurface, or the touch is
        // released if there is no surface.
        if (Vector3::Distance(objectPosition, hit.get_point()) > maxOffset)
        {
            if (found)
                RestOnHit();
            else
                Release(system);
        }
    }
    else if (found && Time::get_time() > nextStartTime)
    {
        Transform& object = ObjectTransform(interactionObject.Get());
        // Without a parent the object stays on the surface while the figure moves past it.
        object.SetParentKeepWorld(nullptr);
        owner.StartInteraction(effector, interactionObject.Get(), true);
        // Set whether or not the start took, so a refused one is tried again only after the
        // cooldown and not on the next frame.
        nextStartTime = Time::get_time() + cooldown;
        RestOnHit();
        object.set_position(restPosition);
        object.set_rotation(restRotation);
    }

    Transform& object = ObjectTransform(interactionObject.Get());
    float goal = 0.0f;
    if (active)
    {
        // Once the object has reached its rest position during an interaction there is nothing
        // left to follow, so the weight eases back to 0.
        const bool resting = object.get_position() == restPosition;
        goal = EffectorInInteraction(owner, effector) && resting ? 0.0f : 1.0f;
    }
    const float frameTime = Time::get_deltaTime();
    // Eases the weight so that the object gathers speed instead of jumping. At 0.02 s a frame the
    // first step from 0 towards 1 gives 0.06; with followSpeed 10 the object then covers 0.02 * 10
    // * 0.06 = 0.012 of the way left.
    followWeight = VeltoEngine::Mathf::Lerp(followWeight, goal, frameTime * 3.0f);
    const float step = frameTime * followSpeed * followWeight;
    object.set_position(Vector3::Lerp(object.get_position(), restPosition, step));
    object.set_rotation(Quaternion::Slerp(object.get_rotation(), restRotation, step));
}

void InteractionTouchDemo::Describe(managed::ClassBuilder<InteractionTouchDemo>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "InteractionTouchDemo", kAppAssembly).Flags(kTypeSealed);
    d.Field("interactionSystem", &InteractionTouchDemo::interactionSystem, kFieldPublic);
    d.Field("probes", &InteractionTouchDemo::probes, kFieldPublic);
    d.Method<&InteractionTouchDemo::SetUpEntry>("SetUpEntry");
    d.Method<&InteractionTouchDemo::FrameEntry>("FrameEntry");
    d.Method<&InteractionTouchDemo::DestroyEntry>("DestroyEntry");
    d.Method<&InteractionTouchDemo::Start>("Start", kMethodPrivate);
    d.Method<&InteractionTouchDemo::Update>("Update", kMethodPrivate);
    d.Method<&InteractionTouchDemo::OnDestroy>("OnDestroy", kMethodPrivate);
    d.Method<&InteractionTouchDemo::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&InteractionTouchDemo::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(InteractionTouchDemo)

InteractionTouchDemo::InteractionTouchDemo() : probes(managed::NewArray<managed::Ref<TouchProbe>>(0)) {}

void InteractionTouchDemo::SetUpEntry()
{
    // A null array or a null entry raises, and so does a missing system as soon as there is a
    // probe to initialize.
    TouchProbeArray& all = NotNull(probes.Get());
    for (int32_t i = 0; i < all.GetLength(); ++i)
        NotNull(all[i].Get()).Initialize(interactionSystem.Get());
}

void InteractionTouchDemo::FrameEntry()
{
    TouchProbeArray& all = NotNull(probes.Get());
    for (int32_t i = 0; i < all.GetLength(); ++i)
        NotNull(all[i].Get()).Update(interactionSystem.Get());
}

void InteractionTouchDemo::DestroyEntry()
{
    // A system destroyed first took its events with it.
    if (!IsPresent(interactionSystem.Get()) || !probes)
        return;
    for (int32_t i = 0; i < probes->GetLength(); ++i)
    {
        // Null entries are passed over here, unlike in set-up and the frame entry, so that the
        // remaining probes still get unsubscribed.
        if (TouchProbe* probe = (*probes)[i].Get())
            probe->Unsubscribe(interactionSystem.Get());
    }
}

void InteractionTouchDemo::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kInteractionTouchDemoManualUrl).Get());
}

void InteractionTouchDemo::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kInteractionTouchDemoReferenceUrl).Get());
}
} // namespace Posing
