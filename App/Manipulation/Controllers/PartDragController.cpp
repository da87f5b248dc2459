/*
 * Supplies the steps from which the concrete drag controllers build their press, move and release
 * handlers. Set-up finds the editor, camera, materials and ring; a press shows feedback and resets
 * the ring; each move turns the drag axes into scaled amounts and an averaged alpha; a release can
 * record an undo step and take the feedback away. The steps share state through the fields, so
 * set-up has to come before the rest, and a start value has to be on its stack before
 * RecordUndoStep runs. Editor, frame link, selection display and materials are reached through
 * replaceable services.
 */
#include "App/Manipulation/Controllers/PartDragController.h"

#include <cmath>

#include "App/Frames/FramesTexts.h"
#include "App/Manipulation/Controllers/PartControllersKit.h"
#include "App/Manipulation/Controllers/Present.h"
#include "App/Manipulation/Rig/FigureRig.h"
#include "App/Manipulation/SelectionHud.h"
#include "App/Manipulation/UndoHistory.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"

namespace Manipulation
{
using managed::Ref;
using VeltoEngine::GameObject;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

// The quoted names are what the managed side sees, so renaming a C++ member leaves them as they
// are. Fields that hold the state of a running drag are marked as not serialized; the public ones
// carry no such mark. The protected helpers are not described and can be called from C++ only.
void PartDragController::Describe(managed::ClassBuilder<PartDragController>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartDragController", kAppAssembly).Flags(kTypeAbstract);
    d.Field("dragging", &PartDragController::dragging, kFieldPrivate | kFieldNotSerialized);
    d.Field("depth", &PartDragController::depth, kFieldPrivate | kFieldNotSerialized);
    d.Field("fingerPoint", &PartDragController::fingerPoint, kFieldPrivate | kFieldNotSerialized);
    d.Field("previousFingerPoint", &PartDragController::previousFingerPoint, kFieldPrivate | kFieldNotSerialized);
    d.Field("ring", &PartDragController::ring, kFieldPublic);
    d.Field("ringIndex", &PartDragController::ringIndex, kFieldPublic);
    d.Field("ringLength", &PartDragController::ringLength, kFieldPublic);
    d.Field("ringGain", &PartDragController::ringGain, kFieldPublic);
    d.Field("editorObject", &PartDragController::editorObject, kFieldPublic);
    d.Field("viewCamera", &PartDragController::viewCamera, kFieldPublic);
    d.Field("dragBehaviourHolder", &PartDragController::dragBehaviourHolder, kFieldPublic);
    d.Field("highlightObject", &PartDragController::highlightObject, kFieldPublic);
    d.Field("highlightMaterial", &PartDragController::highlightMaterial, kFieldPublic);
    d.Field("restMaterials", &PartDragController::restMaterials, kFieldPublic);
    d.Field("workMaterials", &PartDragController::workMaterials, kFieldPrivate | kFieldNotSerialized);
    d.Field("selectionHud", &PartDragController::selectionHud, kFieldPublic);
    d.Field("lastUndoAction", &PartDragController::lastUndoAction, kFieldPrivate | kFieldNotSerialized);
    d.Field("feedbackGraphic", &PartDragController::feedbackGraphic, kFieldPrivate | kFieldNotSerialized);
    d.Field("feedbackColor", &PartDragController::feedbackColor, kFieldPrivate | kFieldNotSerialized);
    d.Method<&PartDragController::OnFrameChanged>("OnFrameChanged", kMethodPublic | kMethodVirtual);
    d.Method<&PartDragController::Undo>("Undo", kMethodPublic | kMethodVirtual);
    d.Method<&PartDragController::KeepDominantAxis>("KeepDominantAxis", kMethodStatic).Params({"h", "v", "scaledH", "scaledV"});
}
MANAGED_CLASS_DEFINE(PartDragController)

void PartDragController::OnFrameChanged() {}

// Does nothing on the base. A controller that records through the RecordUndoStep without arguments
// overrides this to take back its own edit.
void PartDragController::Undo() {}

void PartDragController::KeepDominantAxis(float h, float v, float& scaledH, float& scaledV)
{
    // Compares sizes, so the sign plays no part. With h = 0.30 and v = -0.10 the sizes differ by
    // 0.20 and scaledV becomes 0; with 0.105 and 0.100 they differ by 0.005 and both axes stay.
    if (std::fabs(std::fabs(h) - std::fabs(v)) <= kDominantAxisMargin)
        return;
    if (std::fabs(h) < std::fabs(v))
        scaledH = 0.0f;
    else
        scaledV = 0.0f;
}

PartDragController::ScaledAxes PartDragController::ScaleDragAxes(float h, float v, float gain)
{
    ScaledAxes scaled{h * gain, v * gain};
    // The raw values decide, not the scaled ones, so the gain does not shift the margin. With h =
    // 0.030, v = 0.025 and gain 10 the raw sizes differ by 0.005 and both axes stay, although the
    // scaled ones differ by 0.05.
    KeepDominantAxis(h, v, scaled.scaledH, scaled.scaledV);
    return scaled;
}

PartDragController::DragAxes PartDragController::ReadDragAxes(float gain)
{
    const float h = HorizontalDragAxis();
    const float v = VerticalDragAxis();
    const ScaledAxes scaled = ScaleDragAxes(h, v, gain);
    return DragAxes{h, v, scaled.scaledH, scaled.scaledV};
}

float PartDragController::BothAxesAmount(float h, float v)
{
    // The root mean square of the two axes, so it is never negative and equal axes give their own
    // size: 0.5 and 0.5 give 0.5, while 0.6 and 0.8 give about 0.71.
    return std::sqrt((h * h + v * v) * 0.5f);
}

bool PartDragController::MoreThanOneTouch()
{
    return VeltoEngine::Input::get_touchCount() > 1;
}

Vector2 PartDragController::FirstTouchPosition()
{
    return VeltoEngine::Input::GetTouch(0).m_Position;
}

float PartDragController::HorizontalDragAxis()
{
    return VeltoEngine::Input::GetAxis(managed::String::Create(ContentNames::kDragHorizontalAxis).Get());
}

float PartDragController::VerticalDragAxis()
{
    return VeltoEngine::Input::GetAxis(managed::String::Create(ContentNames::kDragVerticalAxis).Get());
}

Vector3 PartDragController::ScreenToWorld(float x, float y)
{
    // The depth comes from the field, which starts at 0, so a controller sets it before its first
    // conversion.
    return RequirePresent(viewCamera).ScreenToWorldPoint(Vector3(x, y, depth));
}

Vector3 PartDragController::TouchToWorld()
{
    const Vector2 touch = FirstTouchPosition();
    return ScreenToWorld(touch.x, touch.y);
}

float PartDragController::DistanceToViewCamera(Vector3 point)
{
    return Vector3::Distance(point, Posing::TransformOf(&RequirePresent(viewCamera))->get_position());
}

void PartDragController::SetUpRing(float gain)
{
    ringLength = kRingLength;
    ringGain = gain;
    ring = managed::NewArray<float>(kRingLength);
    for (int32_t i = 0; i < kRingLength; ++i)
        ring->Data()[i] = 1.0f;
    // Starting at 0 means that a StepRing without a ResetRing before it writes entry 1 first.
    ringIndex = 0;
}

void PartDragController::ResetRing()
{
    managed::Array<float>& entries = RequireValue(ring);
    for (int32_t i = 0; i < entries.GetLength(); ++i)
        entries.Data()[i] = kPressAlpha;
    ringIndex = -1;
}

float PartDragController::StepRing(float amount)
{
    return StepRing(amount, ringGain);
}

float PartDragController::StepRing(float amount, float gain)
{
    managed::Array<float>& entries = RequireValue(ring);
    // Wraps after the last entry: with ringLength 20, index 19 goes to 0, and the -1 left by
    // ResetRing also goes to 0.
    ringIndex = ringIndex > ringLength - 2 ? 0 : ringIndex + 1;
    // ringIndex, ringLength and ring are separate public fields, so the index is checked against
    // the real array. An empty array fails here too, which keeps the division below from dividing
    // by zero.
    if (ringIndex < 0 || ringIndex >= entries.GetLength())
        managed::RaiseIndexOutOfRangeException();
    entries.Data()[ringIndex] = amount * gain + kPressAlpha;
    float sum = 0.0f;
    for (int32_t i = 0; i < entries.GetLength(); ++i)
        sum += entries.Data()[i];
    // Right after ResetRing, an amount of 0.5 with gain 1 writes 0.65, and the average is (19 x
    // 0.15 + 0.65) / 20 = 0.175. One large move therefore raises the alpha only a little, and a
    // steady drag takes 20 steps to show in full.
    return sum / static_cast<float>(entries.GetLength());
}

// ShowOwnPress does not subscribe, although EndOwnRelease unsubscribes, so a controller calls this
// itself, with the same editor id it later releases with.
void PartDragController::Subscribe(FrameEditorId editor)
{
    GetFrameEditor(editor).add_FrameChanged(this);
}

void PartDragController::Unsubscribe(FrameEditorId editor)
{
    GetFrameEditor(editor).remove_FrameChanged(this);
}

void PartDragController::SetEditorFeedback(FrameEditorId editor, char16_t code, float alpha)
{
    GetFrameEditor(editor).SetFeedbackAlpha(editorObject.Get(), code, alpha);
}

void PartDragController::SetCurrentFrameEdited(FrameEditorId editor)
{
    GetFrameEditor(editor).SetCurrentFrameEdited(editorObject.Get());
}

void PartDragController::ClearUndoInProgress(FrameEditorId editor)
{
    GetFrameEditor(editor).ClearUndoInProgress(editorObject.Get());
}

// NotifyPartEditing is the counterpart of the NotifyPartEdited made by RecordUndoStep. A step
// pushed through PushUndoAction alone set no mark, so its undo has none to put back.
void PartDragController::FinishUndo(FrameEditorId editor)
{
    GetFrameEditorLink().NotifyPartEditing(this);
    ClearUndoInProgress(editor);
}

void PartDragController::SetDragBehaviourEnabled(bool enabled)
{
    Ref<VeltoEngine::Component> component =
        RequirePresent(dragBehaviourHolder).GetComponentByTypeName(managed::String::Create(ContentNames::kDragBehaviourTypeName).Get());
    // Taken as a behaviour: a component of another kind counts as none.
    Ref<VeltoEngine::Behaviour> behaviour = managed::As<VeltoEngine::Behaviour>(component.Get());
    RequirePresent(behaviour).set_enabled(enabled);
}

void PartDragController::SetUpMember(bool findSelectionHud, bool ownFeedback, float gain)
{
    if (findSelectionHud)
        FindSelectionHud();
    FindEditorAndViewCamera();
    // Has to run while the object still wears its own materials. After a Highlight it would keep
    // the highlight as the rest state, and RestoreMaterials would put that back.
    TakeRestMaterials();
    LoadHighlightMaterial();
    if (ownFeedback)
        FindFeedbackGraphic();
    SetUpRing(gain);
}

void PartDragController::FindEditorAndViewCamera()
{
    editorObject = GameObject::FindWithTag(managed::String::Create(Frames::FramesTexts::kFrameEditorTag).Get());
    Ref<GameObject> cameraObject = GameObject::FindWithTag(managed::String::Create(ContentNames::kMainCameraTag).Get());
    viewCamera = RequirePresent(cameraObject).GetComponent<VeltoEngine::Camera>();
}

void PartDragController::TakeRestMaterials()
{
    restMaterials = GetSelectionVisuals().GetMaterials(&RequirePresent(highlightObject));
}

void PartDragController::LoadHighlightMaterial()
{
    Ref<VeltoEngine::Object> loaded = VeltoEngine::Resources::LoadByPath(managed::String::Create(ContentNames::kHighlightMaterialPath).Get());
    highlightMaterial = managed::Cast<VeltoEngine::Material>(loaded.Get());
}

void PartDragController::FindFeedbackGraphic()
{
    Ref<GameObject> holder = GameObject::Find(managed::String::Create(ContentNames::kDragFeedbackObjectName).Get());
    feedbackGraphic = RequirePresent(holder).GetComponent<VeltoEngine::UI::Graphic>();
    // Only stores the colour; the graphic itself changes at the next SetOwnFeedback.
    feedbackColor = VeltoEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
}

void PartDragController::SetOwnFeedback(float alpha)
{
    feedbackColor.a = alpha;
    RequirePresent(feedbackGraphic).set_color(feedbackColor);
}

void PartDragController::FindSelectionHud()
{
    Ref<GameObject> display = GameObject::Find(managed::String::Create(ContentNames::kSelectionHudObjectName).Get());
    // The display object is required, but the component may come back null, and ShowSelection
    // passes it on as it is.
    selectionHud = GetSelectionHud().FindSelectionHud(&RequirePresent(display));
}

void PartDragController::ShowSelection(bool moving)
{
    GetSelectionHud().ShowSelection(selectionHud.Get(), moving, Posing::TransformOf(this)->GetInstanceID());
}

void PartDragController::Highlight()
{
    SelectionVisuals& renderer = GetSelectionVisuals();
    workMaterials = renderer.GetMaterials(&RequirePresent(highlightObject));
    // An object that draws nothing has nothing to tint.
    if (!workMaterials || workMaterials->GetLength() == 0)
        return;
    // Only the first two slots are tinted: of three materials the third keeps its own, and a
    // single material is replaced alone.
    workMaterials->Data()[0] = highlightMaterial;
    if (workMaterials->GetLength() > 1)
        workMaterials->Data()[1] = highlightMaterial;
    renderer.SetMaterials(highlightObject.Get(), workMaterials.Get());
}

void PartDragController::HighlightEverySlot()
{
    SelectionVisuals& renderer = GetSelectionVisuals();
    workMaterials = renderer.GetMaterials(&RequirePresent(highlightObject));
    if (!workMaterials)
        return;
    for (int32_t i = 0; i < workMaterials->GetLength(); ++i)
        workMaterials->Data()[i] = highlightMaterial;
    renderer.SetMaterials(highlightObject.Get(), workMaterials.Get());
}

void PartDragController::RestoreMaterials()
{
    GetSelectionVisuals().SetMaterials(&RequirePresent(highlightObject), restMaterials.Get());
}

void PartDragController::RecordUndoStep()
{
    RecordUndoStep(managed::Action<>::Create(this, &PartDragController::Undo));
}

void PartDragController::RecordUndoStep(const Ref<managed::Action<>>& undo)
{
    GetFrameEditorLink().NotifyPartEdited(this);
    PushUndoAction(undo);
}

void PartDragController::PushUndoAction(const Ref<managed::Action<>>& undo)
{
    lastUndoAction = undo;
    // The history is looked up on the view camera's own game object at each push, so the two
    // components have to sit together.
    Ref<UndoHistory> history = RequirePresent(viewCamera).get_gameObject()->GetComponent<UndoHistory>();
    RequirePresent(history).entries->Push(lastUndoAction);
}

void PartDragController::SetObjectsActive(const Ref<GameObjectArray>& objects, bool active)
{
    GameObjectArray& entries = RequireValue(objects);
    for (int32_t i = 0; i < entries.GetLength(); ++i)
        RequirePresent(entries.Data()[i]).SetActive(active);
}

void PartDragController::CaptureJointPointsOf(const Ref<GameObject>& rigObject)
{
    Ref<FigureRig> rig = RequirePresent(rigObject).GetComponent<FigureRig>();
    RequirePresent(rig).CaptureJointPoints();
}

bool PartDragController::RecordIfTurned(VeltoEngine::Transform& turned, VeltoEngine::Quaternion start, RotationStack& undo)
{
    if (!(turned.get_rotation() != start))
        return false;
    // The start value goes on the stack before the action reaches the history, so each recorded
    // action has its value waiting. When nothing changed, neither is touched and the two stay in
    // step.
    undo.Push(start);
    RecordUndoStep();
    return true;
}

bool PartDragController::RecordIfMoved(VeltoEngine::Transform& moved, Vector3 start, PositionStack& undo)
{
    // Compares end with start only, so a drag that returns to its starting point records nothing
    // and answers false.
    if (!(moved.get_position() != start))
        return false;
    undo.Push(start);
    RecordUndoStep();
    return true;
}

void PartDragController::ShowOwnPress()
{
    SetDragBehaviourEnabled(true);
    SetOwnFeedback(kPressAlpha);
    // Fills the ring with the same 0.15 just shown, so the averages of the first moves carry on
    // from the press alpha without a jump.
    ResetRing();
    if (IsUpToFrameEditorMode())
        ShowSelection(false);
    else
        Highlight();
}

void PartDragController::EndOwnRelease(FrameEditorId editor)
{
    // From here on a frame change no longer reaches OnFrameChanged, so the caller records its edit
    // before this. The ring keeps its last values until the next press resets it, and the dragging
    // flag is left to the caller.
    Unsubscribe(editor);
    SetDragBehaviourEnabled(false);
    SetOwnFeedback(kReleaseAlpha);
    if (IsBeyondMenuModes())
        RestoreMaterials();
}
} // namespace Manipulation
