/*
 * Lets two small handles turn an object above them while they are dragged. Start resolves the
 * turned object and the marker through SetUpHandle, and the press, move and release methods then
 * share that state. A press sets dragging, hides the marker's children and highlights the handle;
 * a move does nothing unless dragging is set; the release goes through EndPress. One handle turns
 * freely about the camera's axes, the other counts its yaw and pitch in accumulators and refuses
 * steps that would pass its limits.
 */
#include "App/Manipulation/Controllers/PartDragTurnHandles.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "App/Manipulation/Controllers/PartControllersKit.h"
#include "App/Manipulation/Controllers/PartDragMembers.h"
#include "App/Manipulation/Controllers/Present.h"
#include "App/Manipulation/SelectionHud.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Debug.h"

namespace Manipulation
{
using managed::Ref;
using VeltoEngine::GameObject;
using VeltoEngine::Space;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
void LogHandleLine(const char* text)
{
    VeltoEngine::Debug::Log(managed::String::Create(text).Get());
}

// The text is cut to fit the 96-byte buffer, since snprintf never writes past the size it is
// given.
void LogAxis(const char* label, Vector3 axis)
{
    char line[96];
    std::snprintf(line, sizeof(line), "%s (%.3f, %.3f, %.3f)", label, axis.x, axis.y, axis.z);
    LogHandleLine(line);
}

// The marker's first child, and its second when it has more than one.
void SetMarkerChildrenActive(GameObject& marker, bool active)
{
    // Child 0 is taken without a count check, so the marker needs at least one child; only the
    // second is optional.
    Ref<Transform> markerTransform = Posing::TransformOf(marker.get_transform().Get());
    markerTransform->GetChild(0)->get_gameObject()->SetActive(active);
    if (markerTransform->get_childCount() > 1)
        markerTransform->GetChild(1)->get_gameObject()->SetActive(active);
}
} // namespace

// ---- TurnHandle ----

void TurnHandle::Describe(managed::ClassBuilder<TurnHandle>& d)
{
    using namespace managed;
    // Abstract, so only the two derived handles are created. The fields are not serialized because
    // SetUpHandle fills in the objects at Start.
    d.Name(kManipulationNamespace, "TurnHandle", kAppAssembly).Flags(kTypeAbstract);
    d.Field("turnedObject", &TurnHandle::turnedObject, kFieldPrivate | kFieldNotSerialized);
    d.Field("markerObject", &TurnHandle::markerObject, kFieldPrivate | kFieldNotSerialized);
    d.Field("yawAccumulator", &TurnHandle::yawAccumulator, kFieldPrivate | kFieldNotSerialized);
    d.Field("pitchAccumulator", &TurnHandle::pitchAccumulator, kFieldPrivate | kFieldNotSerialized);
}
MANAGED_CLASS_DEFINE(TurnHandle)

void TurnHandle::SetUpHandle(int up)
{
    // Climbs one parent per count: 0 would keep the handle itself, 1 gives its parent and 2 its
    // grandparent. The hierarchy above the handle must be at least that deep.
    Ref<Transform> turned = Posing::TransformOf(this);
    for (int i = 0; i < up; ++i)
        turned = RequirePresent(turned).get_parent();
    turnedObject = RequirePresent(turned).get_gameObject();
    LoadHighlightMaterial();
    TakeRestMaterials();
    markerObject = GameObject::Find(managed::String::Create(ContentNames::kTurnHandleMarkerName).Get());
    dragBehaviourHolder = markerObject;
}

// Goes from the stored object to its transform on each call, so SetUpHandle must have run before
// any press or move.
Transform& TurnHandle::Turned()
{
    return *Posing::TransformOf(RequirePresent(turnedObject).get_transform().Get());
}

void TurnHandle::ShowPress()
{
    workMaterials = GetSelectionVisuals().GetMaterials(&RequirePresent(highlightObject));
    SetMarkerChildrenActive(RequirePresent(markerObject), false);
    // Index 1 exists only when there are two or more materials. With fewer, or with no array, just
    // the log line is skipped and the highlight still happens.
    if (workMaterials && workMaterials->GetLength() > 1)
    {
        Ref<VeltoEngine::Material> second = workMaterials->Data()[1];
        // A material the engine has no part of has no name to show.
        const std::string name = Posing::IsPresent(second.Get()) ? managed::String::ToUTF8(second->get_name().Get()).c_str() : "none";
        LogHandleLine(("handle second material " + name).c_str());
    }
    Highlight();
}

// Does not look at dragging, so a release after an ignored press also shows the marker's children
// and restores the materials. logFirst only decides whether the extra log line is written.
void TurnHandle::EndPress(bool logFirst)
{
    dragging = false;
    SetDragBehaviourEnabled(false);
    if (logFirst)
        LogHandleLine("handle released");
    SetMarkerChildrenActive(RequirePresent(markerObject), true);
    RestoreMaterials();
    LogHandleLine("handle materials restored");
}

// ---- PartDragController160 ----

void PartDragController160::Describe(managed::ClassBuilder<PartDragController160>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartDragController160", kAppAssembly).Flags(kTypeSealed);
    // Each press method is registered twice, here under its own name and below under the name of a
    // pointer message. Both names run the same body, so a change to it affects both routes.
    d.Method<&PartDragController160::PressBegan>("PressBegan");
    d.Method<&PartDragController160::PressMoved>("PressMoved");
    d.Method<&PartDragController160::PressEnded>("PressEnded");
    d.Method<&PartDragController160::TurnBy>("TurnBy").Params({"a", "b"});
    // The engine's pointer messages.
    d.Method<&PartDragController160::PressBegan>("OnCursorPress", kMethodPrivate);
    d.Method<&PartDragController160::PressMoved>("OnCursorDrag", kMethodPrivate);
    d.Method<&PartDragController160::PressEnded>("OnCursorRelease", kMethodPrivate);
    d.Method<&PartDragController160::Start>("Start", kMethodPrivate);
    d.Method<&PartDragController160::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PartDragController160)

void PartDragController160::Start()
{
    SetUpHandle(2);
    // TurnBy reads viewCamera on every drag step, so it has to be looked up before the first
    // press.
    FindEditorAndViewCamera();
}

void PartDragController160::Update() {}

void PartDragController160::PressBegan()
{
    // An ignored press leaves dragging unset, so the moves that follow it do nothing either.
    if (MoreThanOneTouch())
        return;
    dragging = true;
    SetCurrentFrameEdited(FrameEditorId::B);
    SetDragBehaviourEnabled(true);
    ShowPress();
}

void PartDragController160::PressMoved()
{
    // A second finger only pauses the drag: dragging stays set, and turning goes on once a single
    // touch is left.
    if (MoreThanOneTouch() || !dragging)
        return;
    const float h = HorizontalDragAxis() * kAxisGain;
    const float v = VerticalDragAxis() * kAxisGain;
    // Yaw goes first and pitch second, as separate calls. An axis reading of 2 gives 2 * 1.32 =
    // 2.64, applied as -2.64 degrees.
    TurnBy(0.0f, -h);
    TurnBy(-v, 0.0f);
    Transform& turned = Turned();
    const Vector3 world = turned.get_eulerAngles();
    turned.set_eulerAngles(Vector3(0.0f, world.y, world.z));
    // The local angles are read again because the world write above has just changed them. The
    // local write comes last, so a local x of 0 is what holds when the parent is itself tilted.
    const Vector3 local = turned.get_localEulerAngles();
    turned.set_localEulerAngles(Vector3(0.0f, local.y, local.z));
}

void PartDragController160::TurnBy(float a, float b)
{
    Ref<Transform> camera = Posing::TransformOf(&RequirePresent(viewCamera));
    const Vector3 right = camera->get_right();
    const Vector3 up = camera->get_up();
    Transform& turned = Turned();
    // The second rotation acts on the frame the first has already turned, so swapping the two
    // lines changes the result when a and b are both nonzero.
    turned.RotateAxis(right, a, Space::Self);
    turned.RotateAxis(up, b, Space::Self);
    LogAxis("camera right", right);
    LogAxis("camera up", up);
}

void PartDragController160::PressEnded()
{
    EndPress(true);
}

// ---- PartDragController165 ----

void PartDragController165::Describe(managed::ClassBuilder<PartDragController165>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartDragController165", kAppAssembly).Flags(kTypeSealed);
    d.Method<&PartDragController165::PressBegan>("PressBegan");
    d.Method<&PartDragController165::PressMoved>("PressMoved");
    d.Method<&PartDragController165::PressEnded>("PressEnded");
    d.Method<&PartDragController165::RotateEuler>("RotateEuler").Params({"x", "y", "z"});
    // The engine's pointer messages.
    d.Method<&PartDragController165::PressBegan>("OnCursorPress", kMethodPrivate);
    d.Method<&PartDragController165::PressMoved>("OnCursorDrag", kMethodPrivate);
    d.Method<&PartDragController165::PressEnded>("OnCursorRelease", kMethodPrivate);
    d.Method<&PartDragController165::Start>("Start", kMethodPrivate);
    d.Method<&PartDragController165::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PartDragController165)

void PartDragController165::Start()
{
    // No camera is looked up here, because this handle turns about the object's own axes.
    SetUpHandle(1);
}

void PartDragController165::Update() {}

void PartDragController165::PressBegan()
{
    if (MoreThanOneTouch())
        return;
    dragging = true;
    SetDragBehaviourEnabled(true);
    const Vector3 local = Turned().get_localEulerAngles();
    // Minus the signed angle; exactly 180 keeps the value it had.
    yawAccumulator = PartDragController142::BendAtPress(local.y, yawAccumulator);
    // Seeding from the present angles makes the limits apply to the object's local pose, not just
    // to the movement since the press. A local x of 350 counts as -10 and is stored as 10; 30 is
    // stored as -30.
    pitchAccumulator = PartDragController142::BendAtPress(local.x, pitchAccumulator);
    ShowPress();
}

void PartDragController165::PressMoved()
{
    if (MoreThanOneTouch() || !dragging)
        return;
    const float c = HorizontalDragAxis() * kAxisGain;
    // The doubled step stops the turn early. With the accumulator at 57 and a step of 1.1 the test
    // sees 59.2 and the step is taken, giving 58.1; the next sees 60.3 and is refused.
    if (std::fabs(2.0f * c + yawAccumulator) < kYawLimit)
    {
        yawAccumulator += c;
        RotateEuler(0.0f, -c, 0.0f);
    }
    const float d = VerticalDragAxis() * kAxisGain;
    const float pitch = 2.0f * d + pitchAccumulator;
    // Pitch has its own test, so a yaw held at its limit does not block it. The range is lopsided,
    // and both ends are excluded.
    if (kPitchLow < pitch && pitch < kPitchHigh)
    {
        pitchAccumulator += d;
        // The accumulator holds minus the angle, so it grows by d while the object turns by -d.
        // Changing one sign alone would make the limits drift away from the real pose.
        RotateEuler(-d, 0.0f, 0.0f);
    }
    Transform& turned = Turned();
    const Vector3 local = turned.get_localEulerAngles();
    // Yaw and pitch steps in the object's own space build up roll between them, so it is cleared
    // on each move, even when both steps were refused.
    turned.set_localEulerAngles(Vector3(local.x, local.y, 0.0f));
}

void PartDragController165::RotateEuler(float x, float y, float z)
{
    Turned().RotateEulerInSpace(Vector3(x, y, z), Space::Self);
}

void PartDragController165::PressEnded()
{
    EndPress(false);
}
} // namespace Manipulation
