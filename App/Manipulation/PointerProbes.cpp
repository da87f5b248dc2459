/*
 * Small independent scripts that answer touches and mouse presses by tinting, casting rays,
 * picking objects by name or logging times. The two that cast through the screen share TouchRay,
 * and the log lines go through ProbeLog. Required objects are checked with ProbeRequire at the
 * point of use, so a missing one raises an error there and the steps after it do not run. The
 * scripts keep their own state in fields, apart from the pick, which also sets a flag on another
 * object's component.
 */
#include "App/Manipulation/PointerProbes.h"

#include <string>

#include "App/Manipulation/SceneScriptTexts.h"
#include "App/Manipulation/UndoAndSelectionKit.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Renderer.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"

namespace Manipulation
{
namespace
{
using managed::Ref;
using VeltoEngine::GameObject;
using VeltoEngine::Vector3;
namespace Probes = ProbeTexts;

// Turns an absent reference into the runtime's null-reference error instead of a bad access.
// Callers often pass a temporary Ref, which lasts until the end of the statement, so the result
// should be used at once and not stored.
template <class T> T& ProbeRequire(const Ref<T>& reference)
{
    if (!Posing::IsPresent(reference.Get()))
        managed::RaiseNullReferenceException();
    return *reference;
}

void ProbeLog(const std::string& text)
{
    VeltoEngine::Debug::Log(managed::String::Create(text.c_str()).Get());
}

// Goes through a C string, so the text would end at an embedded null character.
std::string ProbeText(managed::String* text)
{
    return managed::String::ToUTF8(text).c_str();
}

VeltoEngine::Ray TouchRay()
{
    const VeltoEngine::Vector2 touch = VeltoEngine::Input::GetTouch(0).get_position();
    // Raises when there is no main camera, before the caller has cast anything.
    return ProbeRequire(VeltoEngine::Camera::get_main()).ScreenPointToRay(Vector3(touch.x, touch.y, 0.0f));
}

void TintTo(VeltoEngine::Component& component, VeltoEngine::Color color)
{
    Ref<VeltoEngine::Renderer> renderer = component.GetComponent<VeltoEngine::Renderer>();
    // The renderer and its material are checked separately; if either is absent, the error is
    // raised and no colour is set.
    ProbeRequire(ProbeRequire(renderer).get_material()).set_color(color);
}
} // namespace

void TintSwitch::Describe(managed::ClassBuilder<TintSwitch>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "TintSwitch", kAppAssembly).Flags(kTypeSealed);
    d.Method<&TintSwitch::SetWhite>("SetWhite", kMethodPublic);
    d.Method<&TintSwitch::SetRed>("SetRed", kMethodPublic);
    d.Method<&TintSwitch::Update>("Update", kMethodPrivate);
    // The engine's pointer messages: red while pressed.
    d.Method<&TintSwitch::SetRed>("OnCursorPress", kMethodPrivate);
    d.Method<&TintSwitch::SetWhite>("OnCursorRelease", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(TintSwitch)

void TintSwitch::SetWhite()
{
    TintTo(*this, VeltoEngine::Color(1.0f, 1.0f, 1.0f, 1.0f));
}

void TintSwitch::SetRed()
{
    TintTo(*this, VeltoEngine::Color(1.0f, 0.0f, 0.0f, 1.0f));
}

void TapTagProbe::Describe(managed::ClassBuilder<TapTagProbe>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "TapTagProbe", kAppAssembly).Flags(kTypeSealed);
    d.Field("state", &TapTagProbe::state, kFieldPublic);
    d.Field("probeRay", &TapTagProbe::probeRay, kFieldPrivate | kFieldNotSerialized);
    d.Field("probeHit", &TapTagProbe::probeHit, kFieldPrivate | kFieldNotSerialized);
    d.Method<&TapTagProbe::Update>("Update", kMethodPrivate);
    d.Method<&TapTagProbe::Probe>("Probe", kMethodPublic);
    d.Method<&TapTagProbe::LogState>("LogState", kMethodPublic);
    d.Method<&TapTagProbe::LogState>("OnCursorRelease", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(TapTagProbe)

void TapTagProbe::Update()
{
    Probe();
}

void TapTagProbe::Probe()
{
    if (!VeltoEngine::Input::GetKeyDown(static_cast<VeltoEngine::KeyCode>(kPrimaryMouseKey)))
        return;
    // Taken before the log line, so a missing camera raises with nothing logged.
    probeRay = TouchRay();
    ProbeLog(Probes::kTapLog);
    // On a miss the state stays as it was and is not logged.
    if (!VeltoEngine::Physics::RaycastRayHit(probeRay, probeHit))
        return;
    const std::string tag = ProbeText(ProbeRequire(probeHit.get_transform()).get_tag().Get());
    // Other tags change nothing: after a figure-rig hit left 4, a hit on an untagged object logs 4
    // again.
    if (tag == ContentNames::kFigureRigTag)
        state = 4;
    if (tag == Probes::kSecondProbeTag)
        state = 0;
    LogState();
}

// Also answers the pointer release, where it logs the current state without casting a ray.
void TapTagProbe::LogState()
{
    ProbeLog(std::string(Probes::kStateLog) + std::to_string(state));
}

void SideRayProbe::Describe(managed::ClassBuilder<SideRayProbe>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "SideRayProbe", kAppAssembly).Flags(kTypeSealed);
    d.Field("ownTransform", &SideRayProbe::ownTransform, kFieldPrivate | kFieldNotSerialized);
    d.Method<&SideRayProbe::Start>("Start", kMethodPrivate);
    d.Method<&SideRayProbe::Probe>("Probe", kMethodPublic);
    d.Method<&SideRayProbe::Probe>("OnCursorPress", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(SideRayProbe)

void SideRayProbe::Start()
{
    // Kept for later presses; a probe that runs before Start finds it empty and raises.
    ownTransform = Posing::TransformOf(this);
}

void SideRayProbe::Probe()
{
    // Written before the cast, so a completed probe logs two lines: this one and then the hit or
    // the miss.
    ProbeLog(Probes::kSideCastLog);
    VeltoEngine::RaycastHit hit{};
    // The position is read at each press, so an object that has moved casts from where it is now.
    if (!VeltoEngine::Physics::RaycastHitDistance(ProbeRequire(ownTransform).get_position(), Vector3::get_left(), hit, kReach))
    {
        ProbeLog(Probes::kSideMissLog);
        return;
    }
    // Distances print with six decimals: a collider named Wall at 2.5 gives "Wall 2.500000".
    ProbeLog(ProbeText(ProbeRequire(hit.get_collider()).get_name().Get()) + " " + std::to_string(hit.get_distance()));
}

void PickSwitchTarget::Describe(managed::ClassBuilder<PickSwitchTarget>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PickSwitchTarget", kAppAssembly).Flags(kTypeSealed);
    d.Field("switched", &PickSwitchTarget::switched, kFieldPublic);
}
MANAGED_CLASS_DEFINE(PickSwitchTarget)

void PickByColliderName::Describe(managed::ClassBuilder<PickByColliderName>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PickByColliderName", kAppAssembly).Flags(kTypeSealed);
    d.Field("switchObject", &PickByColliderName::switchObject, kFieldPrivate | kFieldNotSerialized);
    d.Field("selected", &PickByColliderName::selected, kFieldPublic);
    d.Method<&PickByColliderName::Start>("Start", kMethodPrivate);
    d.Method<&PickByColliderName::Update>("Update", kMethodPrivate);
    d.Method<&PickByColliderName::PickAlong>("PickAlong", kMethodPublic).Params({"ray"});
}
MANAGED_CLASS_DEFINE(PickByColliderName)

void PickByColliderName::Start()
{
    // Looked up once. If nothing is found, that shows only when a pick needs the switch.
    switchObject = GameObject::Find(managed::String::Create(Probes::kSwitchObjectName).Get());
}

void PickByColliderName::Update()
{
    if (!VeltoEngine::Input::GetMouseButtonDown(0))
        return;
    PickAlong(TouchRay());
}

void PickByColliderName::PickAlong(VeltoEngine::Ray ray)
{
    VeltoEngine::RaycastHit hit{};
    if (!VeltoEngine::Physics::RaycastRayHitDistance(ray, hit, kReach))
    {
        // A miss replaces the earlier pick rather than keeping it.
        selected = GameObject::Find(managed::String::Create(Probes::kNoHitName).Get());
        return;
    }
    const std::string name = ProbeText(ProbeRequire(hit.get_collider()).get_name().Get());
    ProbeLog(std::string(Probes::kPickHitLog) + " " + name + " " + std::to_string(hit.get_distance()));
    // Compares the collider's name with the six known ones. A hit on any other name is logged but
    // leaves `selected` unchanged.
    for (int i = 0; i < 6; ++i)
    {
        if (name != Probes::kPickNames[i])
            continue;
        // Looks the object up by name instead of taking it from the hit, so with duplicate names
        // it need not be the one that was struck.
        selected = GameObject::Find(managed::String::Create(Probes::kPickNames[i]).Get());
        // Index 4, the fifth name, also throws the switch. The selection is already made by then,
        // so a missing switch object or component raises but does not undo it.
        if (i == 4)
            ProbeRequire(ProbeRequire(switchObject).GetComponent<PickSwitchTarget>()).switched = true;
        return;
    }
}

void FrameTimingProbe::Describe(managed::ClassBuilder<FrameTimingProbe>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "FrameTimingProbe", kAppAssembly).Flags(kTypeSealed);
    d.Field("stampA", &FrameTimingProbe::stampA, kFieldPrivate | kFieldNotSerialized);
    d.Field("stampB", &FrameTimingProbe::stampB, kFieldPrivate | kFieldNotSerialized);
    d.Field("stampC", &FrameTimingProbe::stampC, kFieldPrivate | kFieldNotSerialized);
    d.Method<&FrameTimingProbe::Start>("Start", kMethodPrivate);
    // Registered under the same constant that Start passes to the repeating call, which finds the
    // method by that name; the two must change together.
    d.Method<&FrameTimingProbe::LogInterval>(Probes::kRepeatingMethodName, kMethodPublic);
    d.Method<&FrameTimingProbe::LogIntervalLabelled>("LogIntervalLabelled", kMethodPublic);
    d.Method<&FrameTimingProbe::LogIntervalLabelled>("OnCursorPress", kMethodPrivate);
    d.Method<&FrameTimingProbe::TimingLoop>("TimingLoop", kMethodPublic);
    // The coroutine the engine starts with the component.
    d.Method<&FrameTimingProbe::TimingLoop>("Main", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(FrameTimingProbe)

void FrameTimingProbe::Start()
{
    // One reading for all three stamps, so the first interval of the repeating call and of the
    // labelled one counts from Start.
    const float now = VeltoEngine::Time::get_time();
    stampA = now;
    stampB = now;
    stampC = now;
    // No initial delay, then a call every `kRepeatRate` seconds.
    InvokeWithRepeat(managed::String::Create(Probes::kRepeatingMethodName).Get(), 0.0f, kRepeatRate);
}

void FrameTimingProbe::LogInterval()
{
    const float now = VeltoEngine::Time::get_time();
    ProbeLog(std::to_string(now - stampA));
    // Each logger moves only its own stamp, so a press or the loop does not shorten the interval
    // measured here.
    stampA = now;
}

void FrameTimingProbe::LogIntervalLabelled()
{
    const float now = VeltoEngine::Time::get_time();
    ProbeLog(std::string(Probes::kLabelledIntervalLog) + std::to_string(now - stampC));
    stampC = now;
}

managed::Ref<managed::IEnumerator> FrameTimingProbe::TimingLoop()
{
    // Takes its own starting stamp, and the wait comes before the first log, so the first value
    // covers a full wait.
    stampB = VeltoEngine::Time::get_time();
    co_yield managed::New<VeltoEngine::WaitForSeconds>(kLoopWait);
    // Has no end of its own. The body uses the component's fields after each wait, so the
    // component must outlive the enumerator.
    for (;;)
    {
        const float now = VeltoEngine::Time::get_time();
        // Logs the time that really passed between resumptions, not the wait asked for: a stamp of
        // 1.5 and a resumption at 1.75 log 0.250000.
        ProbeLog(std::string(Probes::kLoopIntervalLog) + std::to_string(now - stampB));
        stampB = now;
        co_yield managed::New<VeltoEngine::WaitForSeconds>(kLoopWait);
    }
}
} // namespace Manipulation
