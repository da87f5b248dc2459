/*
 * Drives the two knobs that mark the play range on a frame strip: FrameTimelineB its first frame,
 * FrameTimeline its last. A press sets the grab point and reads the frame count and the other
 * knob's value, a drag turns the finger's place into a frame and writes it to the editor, and the
 * release snaps the knob and records an undo step. Each knob is bounded by the other's value. Two
 * stacks, one of knob values and one of editor frames, are pushed and popped together; the undo
 * action goes onto the UndoHistory of the view camera's object.
 */
#include "App/Manipulation/Timeline/FrameTimeline.h"

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/FramesTexts.h"
#include "App/Manipulation/Timeline/TimelineEditor.h"
#include "App/Manipulation/Timeline/TimelineTexts.h"
#include "App/Manipulation/UndoAndSelectionKit.h"
#include "App/Manipulation/UndoHistory.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Screens/OrbitCameras.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/TextRendering/TextComponents.h"

// The two knobs share every step but their bounds and the editor field they
// write; the shared steps are templates over the knob class, which name the
// same fields alike. The differences are in the knob's own member functions.
namespace Manipulation
{
using managed::Ref;
using VeltoEngine::Camera;
using VeltoEngine::GameObject;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
// The end knob's slot width leaves 8 % of the screen on the right.
constexpr float kStripEnd = 0.92f;
// Fractions of the screen width for the knobs' first x: on a screen 1000 pixels wide the end knob
// starts at 200 and the start knob at 50.
constexpr float kEndKnobStartFraction = 0.20f;
constexpr float kStartKnobStartFraction = 0.05f;
constexpr float kBarHeightScale = 1.1f;

// A reference the scene (or the knob's constructor) must have set: the
// null-reference failure when it is missing, or an engine object destroyed.
template <class T> T& Need(const Ref<T>& reference)
{
    bool present = reference.Get() != nullptr;
    // A destroyed engine object can still have a non-null reference, so for engine types IsPresent
    // decides in place of the pointer test; other types, such as the undo stacks, keep the pointer
    // test.
    if constexpr (std::is_base_of_v<VeltoEngine::Object, T>)
        present = Posing::IsPresent(reference.Get());
    if (!present)
        managed::RaiseNullReferenceException();
    return *reference;
}

Transform& TransformOf(const Ref<GameObject>& object)
{
    return *managed::Cast<Transform>(Need(object).get_transform().Get());
}

VeltoEngine::Bounds BoundsOf(const Ref<GameObject>& object)
{
    return Frames::GetEditorService<Frames::EditorSceneGeometry>().RendererBounds(&Need(object));
}

float ScreenWidth()
{
    return static_cast<float>(VeltoEngine::Screen::get_width());
}

Ref<managed::String> Text(const std::string& text)
{
    return managed::String::Create(text.c_str());
}

void LogLine(const char* text, int32_t number)
{
    VeltoEngine::Debug::Log(Text(text + std::to_string(number)).Get());
}

// The slot under screen x: the ceiling of (x - offset) / step, so that a
// point on a slot's right edge belongs to that slot. A quotient outside the
// integers (a step of 0 before the first refresh) saturates.
int32_t SlotAt(float screenX, float offset, float step)
{
    // With offset 100 and step 50, x 150 gives 1 and x 151 gives 2, while x 100 gives 0, one below
    // the first frame. The result is not clamped to the frames; that is the caller's part.
    const double slot = std::ceil(static_cast<double>(screenX - offset) / static_cast<double>(step));
    // 0 divided by 0 gives NaN, which passes neither of the comparisons below and must be caught
    // first.
    if (std::isnan(slot))
        return 0;
    // Converting a double outside the range of int32_t is undefined in C++, so both ends are cut
    // off before the cast.
    if (slot >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (slot <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(slot);
}

// The first touch through the strip camera at the knob's depth.
template <class Knob> Vector3 FingerInWorld(Knob& knob)
{
    const VeltoEngine::Vector2 touch = VeltoEngine::Input::GetTouch(0).get_position();
    return Need(knob.uiCamera).ScreenToWorldPoint(Vector3(touch.x, touch.y, knob.depth));
}

template <class Knob> void SnapTo(Knob& knob, int32_t frame)
{
    // The middle of the slot, the inverse of SlotAt: with offset 100 and step 50 frame 3 gives x
    // 225, and SlotAt turns 225 back into 3. Step and offset must be current, or the knob lands on
    // another frame's place.
    const float screenX = (static_cast<float>(frame) - 0.5f) * knob.step + knob.offset;
    const Vector3 slot = Need(knob.uiCamera).ScreenToWorldPoint(Vector3(screenX, 0.0f, knob.depth));
    Transform& own = *managed::Cast<Transform>(knob.get_transform().Get());
    Vector3 position = own.get_position();
    position.x = slot.x;
    own.set_position(position);
}

// The marker midway between the two knobs' left edges.
template <class Knob> void PlaceMarker(Knob& knob, const Ref<GameObject>& otherKnob)
{
    const float otherLeft = BoundsOf(otherKnob).get_min().x;
    const float ownLeft = BoundsOf(knob.get_gameObject()).get_min().x;
    Transform& marker = TransformOf(knob.rangeMarker);
    Vector3 position = marker.get_position();
    position.x = (otherLeft + ownLeft) * 0.5f;
    marker.set_position(position);
}

template <class Knob> void ShowLabel(Knob& knob, int32_t number)
{
    Ref<VeltoEngine::TextMesh> label = Need(knob.labelObject).template GetComponent<VeltoEngine::TextMesh>();
    Need(label).set_text(Text(std::to_string(number)).Get());
}

template <class Knob> Ref<GameObject> FirstChild(Knob& knob)
{
    // The label has to be the knob's first child; another child placed before it would be taken
    // instead.
    Ref<Transform> child = managed::Cast<Transform>(knob.get_transform().Get())->GetChild(0);
    return Need(child).get_gameObject();
}

// The view camera's CameraRig and the orbit camera's TouchOrbitCamera.
template <class Knob> void SetCamerasTakeInput(Knob& knob, bool enabled)
{
    // Both cameras are switched together, off at the press and on at the release, so the finger
    // that drags a knob does not also move the view. A missing component raises the null-reference
    // failure.
    Ref<Screens::CameraRig> rig = Need(Need(knob.viewCamera).get_gameObject()).template GetComponent<Screens::CameraRig>();
    Need(rig).inputEnabled = enabled;
    Ref<Screens::TouchOrbitCamera> orbit = Need(Need(knob.orbitCamera).get_gameObject()).template GetComponent<Screens::TouchOrbitCamera>();
    Need(orbit).inputEnabled = enabled;
}

Ref<Camera> CameraOfTagged(const char* tag)
{
    Ref<GameObject> object = GameObject::FindWithTag(Text(tag).Get());
    return Need(object).GetComponent<Camera>();
}

// Start-up steps both knobs take: the marker, the knob and the editor's
// objects, the knob at its initial x, its sprite and the three cameras.
template <class Knob> void FindSceneObjects(Knob& knob, float screenFraction)
{
    knob.rangeMarker = GameObject::Find(Text(ContentNames::kRangeMarkerObjectName).Get());
    knob.knobObject = knob.get_gameObject();
    knob.editorObject = GameObject::FindWithTag(Text(Frames::FramesTexts::kFrameEditorTag).Get());
    Ref<GameObject> stripCameraObject = GameObject::Find(Text(ContentNames::kStripCameraObjectName).Get());
    knob.uiCamera = Need(stripCameraObject).GetComponent<Camera>();
    const Vector3 start = Need(knob.uiCamera).ScreenToWorldPoint(Vector3(screenFraction * ScreenWidth(), 0.0f, 0.0f));
    Transform& own = *managed::Cast<Transform>(knob.get_transform().Get());
    Vector3 position = own.get_position();
    position.x = start.x;
    own.set_position(position);
    knob.normalSprite = Frames::GetEditorService<Frames::EditorSpriteRenderer>().GetSprite(knob.get_gameObject().Get());
    knob.viewCamera = CameraOfTagged(ContentNames::kKnobViewCameraTag);
    knob.orbitCamera = CameraOfTagged(ContentNames::kKnobOrbitCameraTag);
}

// Press steps 1 to 8; false when the press stops before them (an open
// panel, or more than one finger, which still sets dragging).
template <class Knob> bool BeginPress(Knob& knob)
{
    TimelineEditorServices& editor = GetActiveTimelineEditor();
    GameObject* editorObject = knob.editorObject.Get();
    if (editor.IsPanelOpen(editorObject))
        return false;
    // Set ahead of the finger count, while pressAccepted stays false for several fingers, so the
    // release of such a press records no undo.
    knob.dragging = true;
    knob.pressAccepted = false;
    if (VeltoEngine::Input::get_touchCount() > 1)
        return false;
    knob.pressAccepted = true;
    knob.valueAtPress = knob.value;
    // A tap chooses the frame the knob stands on.
    knob.dragFrame = knob.value;
    // Held from here until EndRelease, which lifts it after the knob's own undo step has been
    // pushed.
    editor.SetUndoRecordingSuppressed(editorObject, true);
    Frames::GetEditorService<Frames::EditorSpriteRenderer>().SetSprite(knob.get_gameObject().Get(), knob.pressedSprite.Get());
    if (editor.IsPlaying(editorObject))
    {
        // 0 stands for no frame to return to: RecordUndo does not count it as a move, and
        // UndoEditorFrame pops it without moving the editor.
        knob.editorFrameAtPress = 0;
    }
    else
    {
        knob.editorFrameAtPress = editor.GetCurrentFrame(editorObject);
        // Pressing a knob that stands on another frame brings the editor to the knob's frame; the
        // frame it left is in editorFrameAtPress for the undo.
        if (knob.editorFrameAtPress != knob.value)
            editor.OnTimelineMoved(editorObject, knob.value);
    }
    SetCamerasTakeInput(knob, false);
    knob.grabPoint = FingerInWorld(knob);
    // Frame count, step and the other knob's value are read once per press and stay fixed for the
    // drag.
    knob.RefreshFromEditor();
    return true;
}

// Drag steps 2 to 4: the candidate position and the slot under it.
template <class Knob> int32_t DragCandidate(Knob& knob, Vector3& candidate)
{
    knob.touchWorldPoint = FingerInWorld(knob);
    const Vector3 knobPosition = managed::Cast<Transform>(knob.get_transform().Get())->get_position();
    // The knob moves by as much as the finger did since the grab point was set: with the knob at x
    // 2.0, grabbed at 2.3 and the finger at 2.8, the candidate is 2.5.
    candidate = knob.touchWorldPoint - (knob.grabPoint - knobPosition);
    const Vector3 screen = Need(knob.uiCamera).WorldToScreenPoint(candidate);
    // Still unbounded: it can be 0, negative or past the last frame until the caller clamps it.
    knob.dragFrame = SlotAt(screen.x, knob.offset, knob.step);
    return knob.dragFrame;
}

// The knob follows the finger: its x the candidate's, the grab point the
// finger's x at the knob's height and depth.
template <class Knob> void FollowFinger(Knob& knob, Vector3 candidate)
{
    Transform& own = *managed::Cast<Transform>(knob.get_transform().Get());
    Vector3 position = own.get_position();
    position.x = candidate.x;
    own.set_position(position);
    // The distance between finger and knob is kept for the next drag message, which measures from
    // here: with the finger at 2.8 and the knob at 2.5 it stays 0.3.
    knob.grabPoint = Vector3(knob.touchWorldPoint.x, position.y, position.z);
}

// A clamp onto dragFrame: snapped, the grab point on the knob, when the knob
// stands elsewhere.
template <class Knob> void HoldOn(Knob& knob)
{
    // value still holds the previous drag's frame, so this has to run before TakeDragFrame
    // overwrites it. A finger moving on beyond the bound then leaves the knob at rest.
    if (knob.value == knob.dragFrame)
        return;
    SnapTo(knob, knob.dragFrame);
    // With the grab point on the knob the next candidate is the finger's own position, so the knob
    // leaves the bound only once the finger itself is back over an allowed slot.
    knob.grabPoint = managed::Cast<Transform>(knob.get_transform().Get())->get_position();
}

// Drag steps 6 to 8, with the editor's play-range end (the end knob) or
// start written.
template <class Knob> void TakeDragFrame(Knob& knob, bool writesRangeEnd)
{
    TimelineEditorServices& editor = GetActiveTimelineEditor();
    GameObject* editorObject = knob.editorObject.Get();
    ShowLabel(knob, knob.dragFrame);
    if (writesRangeEnd)
        editor.SetPlayRangeEnd(editorObject, knob.dragFrame);
    else
        editor.SetPlayRangeStart(editorObject, knob.dragFrame);
    // Compared with the old value before it is overwritten below, so a drag inside one slot does
    // not move the editor again; during playback the editor is not moved at all.
    if (knob.dragFrame != knob.value && !editor.IsPlaying(editorObject))
        editor.OnTimelineMoved(editorObject, knob.dragFrame);
    knob.value = knob.dragFrame;
}

// Release steps 1 and 2; false when an open panel ignores the release.
template <class Knob> bool BeginRelease(Knob& knob)
{
    if (GetActiveTimelineEditor().IsPanelOpen(knob.editorObject.Get()))
        return false;
    Frames::GetEditorService<Frames::EditorSpriteRenderer>().SetSprite(knob.get_gameObject().Get(), knob.normalSprite.Get());
    SetCamerasTakeInput(knob, true);
    return true;
}

// Release step 4: an undo step when the accepted press's drag changed the
// knob, or moved the editor off the frame it was on. True when recorded.
template <class Knob> bool RecordUndo(Knob& knob, void (Knob::*undo)())
{
    if (!knob.pressAccepted)
        return false;
    // Take a knob on 8 with the editor on 3: a tap does not move the knob, yet the press took the
    // editor from 3 to 8, so the step is recorded with 8 and 3.
    const bool knobMoved = knob.valueAtPress != knob.dragFrame;
    const bool editorMoved = knob.dragFrame != knob.editorFrameAtPress && knob.editorFrameAtPress != 0;
    if (!knobMoved && !editorMoved)
        return false;
    // Both stacks get an entry, also when the editor frame is 0, because each undo pops one from
    // each.
    Need(knob.undoValues).Push(knob.valueAtPress);
    Need(knob.undoEditorFrames).Push(knob.editorFrameAtPress);
    knob.undoAction = managed::Action<>::Create(&knob, undo);
    Ref<UndoHistory> history = Need(Need(knob.viewCamera).get_gameObject()).template GetComponent<UndoHistory>();
    Need(Need(history).entries).Push(knob.undoAction);
    return true;
}

// Release step 6.
template <class Knob> void EndRelease(Knob& knob, const Ref<GameObject>& otherKnob)
{
    knob.dragging = false;
    knob.pressAccepted = false;
    PlaceMarker(knob, otherKnob);
    GetActiveTimelineEditor().SetUndoRecordingSuppressed(knob.editorObject.Get(), false);
}

// Undo steps 1 to 4; the caller then puts the knob back with SetValue and
// clears the editor's undo-in-progress flag.
template <class Knob> void UndoEditorFrame(Knob& knob)
{
    const Ref<managed::String> name = Need(knob.knobObject).get_name();
    VeltoEngine::Debug::Log(Text(std::string(TimelineTexts::kKnobUndo) + managed::String::ToUTF8(name.Get()).c_str()).Get());
    TimelineEditorServices& editor = GetActiveTimelineEditor();
    GameObject* editorObject = knob.editorObject.Get();
    // The frame being left is saved first, while it is still the current one.
    editor.SaveCurrentFrame(editorObject);
    if (Need(knob.undoEditorFrames).Peek() != 0)
    {
        const int32_t frame = knob.undoEditorFrames->Pop();
        editor.SetCurrentFrame(editorObject, frame);
        editor.ApplyFrame(editorObject, frame);
    }
    else
    {
        // The 0 is taken off as well, or the next undo would pair a knob value with the wrong
        // frame.
        knob.undoEditorFrames->Pop();
    }
    editor.SetRefreshPending(editorObject);
}
} // namespace

// ---------------------------------------------------------------- end knob

FrameTimeline::FrameTimeline() : undoValues(managed::New<FrameStack>()), undoEditorFrames(managed::New<FrameStack>()) {}

// Names and flags by which the runtime knows the class. The collector's tracing and the stored
// form of components skip a field left out here, so a new field needs its own line.
void FrameTimeline::Describe(managed::ClassBuilder<FrameTimeline>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "FrameTimeline", kAppAssembly).Flags(kTypeSealed);
    d.Field("pressedSprite", &FrameTimeline::pressedSprite, kFieldPublic);
    d.Field("normalSprite", &FrameTimeline::normalSprite, kFieldPrivate);
    d.Field("undoValues", &FrameTimeline::undoValues, kFieldPrivate);
    d.Field("undoEditorFrames", &FrameTimeline::undoEditorFrames, kFieldPrivate);
    d.Field("undoAction", &FrameTimeline::undoAction, kFieldPrivate);
    d.Field("dragging", &FrameTimeline::dragging, kFieldPrivate);
    d.Field("touchWorldPoint", &FrameTimeline::touchWorldPoint, kFieldPrivate);
    d.Field("grabPoint", &FrameTimeline::grabPoint, kFieldPrivate);
    d.Field("knobObject", &FrameTimeline::knobObject, kFieldPrivate);
    d.Field("editorObject", &FrameTimeline::editorObject, kFieldPrivate);
    d.Field("uiCamera", &FrameTimeline::uiCamera, kFieldPrivate);
    d.Field("viewCamera", &FrameTimeline::viewCamera, kFieldPrivate);
    d.Field("orbitCamera", &FrameTimeline::orbitCamera, kFieldPrivate);
    d.Field("rangeBar", &FrameTimeline::rangeBar, kFieldPublic);
    d.Field("startKnobObject", &FrameTimeline::startKnobObject, kFieldPublic);
    d.Field("barWidth", &FrameTimeline::barWidth, kFieldPrivate);
    d.Field("barScale", &FrameTimeline::barScale, kFieldPrivate);
    d.Field("labelObject", &FrameTimeline::labelObject, kFieldPrivate);
    d.Field("dragFrame", &FrameTimeline::dragFrame, kFieldPrivate);
    d.Field("valueAtPress", &FrameTimeline::valueAtPress, kFieldPrivate);
    d.Field("depth", &FrameTimeline::depth, kFieldPublic);
    d.Field("step", &FrameTimeline::step, kFieldPrivate);
    d.Field("offset", &FrameTimeline::offset, kFieldPrivate);
    d.Field("frameCount", &FrameTimeline::frameCount, kFieldPrivate);
    d.Field("lowerBound", &FrameTimeline::lowerBound, kFieldPrivate);
    d.Field("value", &FrameTimeline::value, kFieldPublic);
    d.Field("rangeMarker", &FrameTimeline::rangeMarker, kFieldPrivate);
    d.Field("followEnd", &FrameTimeline::followEnd, kFieldPrivate);
    d.Field("editorFrameAtPress", &FrameTimeline::editorFrameAtPress, kFieldPrivate);
    d.Field("pressAccepted", &FrameTimeline::pressAccepted, kFieldPrivate | kFieldNotSerialized);
    d.Method<&FrameTimeline::Start>("Start", kMethodPrivate);
    d.Method<&FrameTimeline::LayoutRangeBar>("LayoutRangeBar", kMethodPrivate);
    // The same function answers to Update, so the bar follows the knobs without either knob
    // calling it.
    d.Method<&FrameTimeline::LayoutRangeBar>("Update", kMethodPrivate);
    d.Method<&FrameTimeline::PressBegan>("PressBegan", kMethodPrivate);
    d.Method<&FrameTimeline::PressMoved>("PressMoved", kMethodPrivate);
    d.Method<&FrameTimeline::PressEnded>("PressEnded", kMethodPrivate);
    // The engine's cursor messages.
    d.Method<&FrameTimeline::PressBegan>("OnCursorPress", kMethodPrivate);
    d.Method<&FrameTimeline::PressMoved>("OnCursorDrag", kMethodPrivate);
    d.Method<&FrameTimeline::PressEnded>("OnCursorRelease", kMethodPrivate);
    d.Method<&FrameTimeline::RefreshFromEditor>("RefreshFromEditor");
    d.Method<&FrameTimeline::UpdateLabel>("UpdateLabel").Params({"frame"});
    d.Method<&FrameTimeline::SetValue>("SetValue").Params({"frame"});
    d.Method<&FrameTimeline::MarkChanged>("MarkChanged");
    d.Method<&FrameTimeline::ResetFlags>("ResetFlags");
    d.Method<&FrameTimeline::Undo>("Undo");
}
MANAGED_CLASS_DEFINE(FrameTimeline)

void FrameTimeline::Start()
{
    FindSceneObjects(*this, kEndKnobStartFraction);
    // Measured before LayoutRangeBar scales the bar. That scale is a ratio to this width, so
    // measuring again later would feed the scale back into itself.
    barWidth = BoundsOf(rangeBar).get_size().x;
    labelObject = FirstChild(*this);
    const VeltoEngine::Bounds startKnob = BoundsOf(startKnobObject);
    // The end knob's slots begin one knob width to the right of the start knob's right edge, so
    // its place for a frame lies one knob width beyond the start knob's place for the same frame.
    offset = Need(uiCamera).WorldToScreenPoint(startKnob.get_max() + startKnob.get_size()).x;
}

void FrameTimeline::LayoutRangeBar()
{
    const float gap = std::fabs(BoundsOf(startKnobObject).get_max().x - BoundsOf(get_gameObject()).get_min().x);
    barScale = gap / barWidth;
    Transform& bar = TransformOf(rangeBar);
    bar.set_localScale(Vector3(barScale, kBarHeightScale, 1.0f));
    const float startX = TransformOf(startKnobObject).get_position().x;
    const float endX = managed::Cast<Transform>(get_transform().Get())->get_position().x;
    Vector3 position = bar.get_position();
    position.x = (startX + endX) * 0.5f;
    bar.set_position(position);
}

void FrameTimeline::RefreshFromEditor()
{
    frameCount = GetActiveTimelineEditor().GetFrameCount(editorObject.Get());
    lowerBound = Need(Need(startKnobObject).GetComponent<FrameTimelineB>()).value;
    // On 1000 pixels with offset 120 and 20 frames, (920 - 120) / 20 gives slots 40 pixels wide.
    step = (ScreenWidth() * kStripEnd - offset) / static_cast<float>(frameCount);
}

void FrameTimeline::PressBegan()
{
    BeginPress(*this);
}

void FrameTimeline::PressMoved()
{
    if (VeltoEngine::Input::get_touchCount() > 1 || !dragging)
        return;
    Vector3 candidate;
    const int32_t slot = DragCandidate(*this, candidate);
    // Only a timeline of one frame clears this: lowerBound + 1 would be 2 there, past the last
    // frame.
    bool takesFrame = true;
    // With lowerBound 4 and 20 frames, slot 12 follows the finger, slot 25 is held at 20 and slot
    // 2 is held at 5, one above the start knob.
    if (slot > lowerBound && slot <= frameCount)
    {
        FollowFinger(*this, candidate);
    }
    else if (slot > frameCount)
    {
        dragFrame = frameCount;
        HoldOn(*this);
    }
    else if (frameCount < 2)
    {
        // One frame: the knob, its label, its value and the editor stay.
        takesFrame = false;
    }
    else
    {
        dragFrame = lowerBound + 1;
        HoldOn(*this);
    }
    if (takesFrame)
        TakeDragFrame(*this, true);
    PlaceMarker(*this, startKnobObject);
    GetActiveTimelineEditor().SetPlayRangeChanged(editorObject.Get());
}

void FrameTimeline::PressEnded()
{
    if (!BeginRelease(*this))
        return;
    // During the drag the knob sat under the finger, anywhere in its slot; the release centres it.
    if (lowerBound <= dragFrame && dragFrame <= frameCount && frameCount != 1)
    {
        LogLine(TimelineTexts::kEndKnobReleased, dragFrame);
        SnapTo(*this, dragFrame);
    }
    // Has to come before EndRelease, which clears pressAccepted.
    if (RecordUndo(*this, &FrameTimeline::Undo))
        LogLine(TimelineTexts::kEndKnobUndoRecorded, valueAtPress);
    // A knob left on the last frame goes along when the frame count changes; one left elsewhere
    // keeps its frame.
    followEnd = value == frameCount;
    EndRelease(*this, startKnobObject);
}

void FrameTimeline::UpdateLabel(int32_t)
{
    // The argument is not used. value and frameCount decide, so RefreshFromEditor has to have read
    // the present frame count and step.
    TimelineEditorServices& editor = GetActiveTimelineEditor();
    PlaceMarker(*this, startKnobObject);
    if (followEnd)
    {
        value = frameCount;
        SnapTo(*this, value);
        editor.SetPlayRangeEnd(editorObject.Get(), value);
    }
    else
    {
        SnapTo(*this, value);
        // The end knob does not stay on frame 1 once there are two frames: it goes to 2, one above
        // the lowest start.
        if (value == 1 && frameCount >= 2)
        {
            value = 2;
            SnapTo(*this, value);
            editor.SetPlayRangeEnd(editorObject.Get(), value);
        }
    }
    ShowLabel(*this, value);
}

void FrameTimeline::SetValue(int32_t frame)
{
    // Reads neither the bounds nor followEnd: the caller's frame is taken as it is, and step and
    // offset must be current for the knob to land on it.
    SnapTo(*this, frame);
    ShowLabel(*this, frame);
    value = frame;
    GetActiveTimelineEditor().SetPlayRangeEnd(editorObject.Get(), frame);
    LogLine(TimelineTexts::kEndKnobValueSet, frame);
}

void FrameTimeline::MarkChanged()
{
    // Takes effect at the next UpdateLabel, which then puts the knob on the last frame.
    followEnd = true;
}

void FrameTimeline::ResetFlags()
{
    // The state of a timeline of one frame. The knob's position, the label, the editor and the
    // undo stacks are not touched.
    lowerBound = 1;
    value = 1;
    dragFrame = 1;
    frameCount = 1;
    followEnd = true;
}

void FrameTimeline::Undo()
{
    UndoEditorFrame(*this);
    SetValue(Need(undoValues).Pop());
    GetActiveTimelineEditor().ClearUndoInProgress(editorObject.Get());
}

// -------------------------------------------------------------- start knob

FrameTimelineB::FrameTimelineB() : undoValues(managed::New<FrameStack>()), undoEditorFrames(managed::New<FrameStack>()) {}

void FrameTimelineB::Describe(managed::ClassBuilder<FrameTimelineB>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "FrameTimelineB", kAppAssembly).Flags(kTypeSealed);
    d.Field("pressedSprite", &FrameTimelineB::pressedSprite, kFieldPublic);
    d.Field("normalSprite", &FrameTimelineB::normalSprite, kFieldPrivate);
    d.Field("undoValues", &FrameTimelineB::undoValues, kFieldPrivate);
    d.Field("undoEditorFrames", &FrameTimelineB::undoEditorFrames, kFieldPrivate);
    d.Field("editorFrameAtPress", &FrameTimelineB::editorFrameAtPress, kFieldPrivate);
    d.Field("undoAction", &FrameTimelineB::undoAction, kFieldPrivate);
    d.Field("dragging", &FrameTimelineB::dragging, kFieldPrivate);
    d.Field("touchWorldPoint", &FrameTimelineB::touchWorldPoint, kFieldPrivate);
    d.Field("grabPoint", &FrameTimelineB::grabPoint, kFieldPrivate);
    d.Field("knobObject", &FrameTimelineB::knobObject, kFieldPrivate);
    d.Field("editorObject", &FrameTimelineB::editorObject, kFieldPrivate);
    d.Field("uiCamera", &FrameTimelineB::uiCamera, kFieldPrivate);
    d.Field("viewCamera", &FrameTimelineB::viewCamera, kFieldPrivate);
    d.Field("orbitCamera", &FrameTimelineB::orbitCamera, kFieldPrivate);
    d.Field("endKnobObject", &FrameTimelineB::endKnobObject, kFieldPublic);
    d.Field("labelObject", &FrameTimelineB::labelObject, kFieldPrivate);
    d.Field("dragFrame", &FrameTimelineB::dragFrame, kFieldPrivate);
    d.Field("depth", &FrameTimelineB::depth, kFieldPublic);
    d.Field("step", &FrameTimelineB::step, kFieldPrivate);
    d.Field("offset", &FrameTimelineB::offset, kFieldPrivate);
    d.Field("knobScreenWidth", &FrameTimelineB::knobScreenWidth, kFieldPrivate);
    d.Field("frameCount", &FrameTimelineB::frameCount, kFieldPrivate);
    d.Field("value", &FrameTimelineB::value, kFieldPublic);
    d.Field("upperBound", &FrameTimelineB::upperBound, kFieldPrivate);
    d.Field("valueAtPress", &FrameTimelineB::valueAtPress, kFieldPrivate);
    d.Field("rangeMarker", &FrameTimelineB::rangeMarker, kFieldPrivate);
    d.Field("pressAccepted", &FrameTimelineB::pressAccepted, kFieldPrivate | kFieldNotSerialized);
    d.Method<&FrameTimelineB::Start>("Start", kMethodPrivate);
    d.Method<&FrameTimelineB::PressBegan>("PressBegan", kMethodPrivate);
    d.Method<&FrameTimelineB::PressMoved>("PressMoved", kMethodPrivate);
    d.Method<&FrameTimelineB::PressEnded>("PressEnded", kMethodPrivate);
    d.Method<&FrameTimelineB::PressBegan>("OnCursorPress", kMethodPrivate);
    d.Method<&FrameTimelineB::PressMoved>("OnCursorDrag", kMethodPrivate);
    d.Method<&FrameTimelineB::PressEnded>("OnCursorRelease", kMethodPrivate);
    d.Method<&FrameTimelineB::RefreshFromEditor>("RefreshFromEditor");
    d.Method<&FrameTimelineB::UpdateLabel>("UpdateLabel").Params({"frame"});
    d.Method<&FrameTimelineB::SetValue>("SetValue").Params({"frame"});
    d.Method<&FrameTimelineB::ShowCounter>("ShowCounter");
    d.Method<&FrameTimelineB::ResetFlags>("ResetFlags");
    d.Method<&FrameTimelineB::Undo>("Undo");
}
MANAGED_CLASS_DEFINE(FrameTimelineB)

void FrameTimelineB::Start()
{
    rangeMarker = GameObject::Find(Text(ContentNames::kRangeMarkerObjectName).Get());
    labelObject = FirstChild(*this);
    FindSceneObjects(*this, kStartKnobStartFraction);
    // Taken after FindSceneObjects has put the knob at its first x, so the slots begin at the
    // right edge of the knob in that place.
    const VeltoEngine::Bounds own = BoundsOf(get_gameObject());
    offset = Need(uiCamera).WorldToScreenPoint(own.get_max()).x;
    knobScreenWidth = uiCamera->WorldToScreenPoint(own.get_max() + own.get_size()).x - offset;
}

void FrameTimelineB::RefreshFromEditor()
{
    frameCount = GetActiveTimelineEditor().GetFrameCount(editorObject.Get());
    upperBound = Need(Need(endKnobObject).GetComponent<FrameTimeline>()).value;
    // The knob's width is taken off as well, which gives both knobs the same slot width: with
    // offset 80, width 40 and 20 frames, (920 - 80 - 40) / 20 is 40, as for the end knob with
    // offset 120.
    step = (ScreenWidth() * kStripEnd - offset - knobScreenWidth) / static_cast<float>(frameCount);
}

void FrameTimelineB::PressBegan()
{
    if (BeginPress(*this))
        PlaceMarker(*this, endKnobObject);
}

void FrameTimelineB::PressMoved()
{
    if (VeltoEngine::Input::get_touchCount() > 1 || !dragging)
        return;
    Vector3 candidate;
    const int32_t slot = DragCandidate(*this, candidate);
    // With upperBound 10, slot 6 follows the finger, slot 12 is held at 9 and slot 0 at 1.
    if (slot >= 1 && slot < upperBound)
    {
        FollowFinger(*this, candidate);
    }
    else if (slot >= upperBound)
    {
        dragFrame = upperBound - 1;
        // With the end knob on frame 1 there is no frame below it.
        if (dragFrame == 0)
            dragFrame = 1;
        else
            HoldOn(*this);
    }
    else
    {
        dragFrame = 1;
        HoldOn(*this);
    }
    TakeDragFrame(*this, false);
    PlaceMarker(*this, endKnobObject);
    GetActiveTimelineEditor().SetPlayRangeChanged(editorObject.Get());
}

void FrameTimelineB::PressEnded()
{
    if (!BeginRelease(*this))
        return;
    // The upper bound itself is left out, because the end knob stands on it. With the end knob on
    // 1 the range is empty and the knob is not snapped.
    if (1 <= dragFrame && dragFrame < upperBound)
        SnapTo(*this, dragFrame);
    RecordUndo(*this, &FrameTimelineB::Undo);
    EndRelease(*this, endKnobObject);
}

void FrameTimelineB::UpdateLabel(int32_t)
{
    // Puts the knob back on value after step has changed. The label keeps its text, and the
    // argument is not used.
    SnapTo(*this, value);
    PlaceMarker(*this, endKnobObject);
}

void FrameTimelineB::SetValue(int32_t frame)
{
    SnapTo(*this, frame);
    ShowLabel(*this, frame);
    value = frame;
    GetActiveTimelineEditor().SetPlayRangeStart(editorObject.Get(), frame);
}

void FrameTimelineB::ShowCounter()
{
    // Fetches the label itself, so it does not need Start to have run; the knob does not move and
    // the editor is not told.
    value = 1;
    labelObject = FirstChild(*this);
    ShowLabel(*this, value);
}

void FrameTimelineB::ResetFlags()
{
    value = 1;
    upperBound = 1;
    dragFrame = 1;
    frameCount = 1;
}

void FrameTimelineB::Undo()
{
    // Each call uses up one entry of both stacks, the pair that RecordUndo pushed at one release.
    UndoEditorFrame(*this);
    SetValue(Need(undoValues).Pop());
    GetActiveTimelineEditor().ClearUndoInProgress(editorObject.Get());
}
} // namespace Manipulation
