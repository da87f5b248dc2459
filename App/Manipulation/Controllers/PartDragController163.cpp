/*
 * Turns vertical drag on one controller into an equal twist of every joint in a group, and keeps
 * enough history to take it back. Start gathers the group's transforms, the objects that draw and
 * their own first materials, and the press handlers rely on those arrays. PressBegan takes a
 * snapshot of the rotations, PressMoved twists the joints within a limit, and PressEnded or a
 * frame change compares the first joint with the snapshot and pushes the whole set. Undo pops a
 * set of the same size, so the length of startRotations must not change once an edit is on the
 * stack.
 */
#include "App/Manipulation/Controllers/PartDragController163.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "App/Manipulation/Controllers/PartControllersKit.h"
#include "App/Manipulation/Controllers/PartDragMembers.h"
#include "App/Manipulation/Controllers/Present.h"
#include "App/Manipulation/SelectionHud.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"

namespace Manipulation
{
using managed::Ref;
using VeltoEngine::Quaternion;
using VeltoEngine::Space;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
// The object's first material becomes the given one.
void SetFirstMaterial(VeltoEngine::GameObject* object, const Ref<VeltoEngine::Material>& material)
{
    SelectionVisuals& visuals = GetSelectionVisuals();
    Ref<MaterialArray> materials = visuals.GetMaterials(object);
    // An object without materials is left alone, so slot 0 is written only where it exists.
    if (!materials || materials->GetLength() == 0)
        return;
    // Only slot 0 changes; the whole array is handed back so that the object's other materials
    // keep their places.
    materials->Data()[0] = material;
    visuals.SetMaterials(object, materials.Get());
}

// Elements are checked at each use, so callers get a reference and need no null test of their own.
Transform& GroupTransform(Posing::TransformArray& group, int32_t index)
{
    return RequirePresent(group.Data()[index]);
}
} // namespace

// The press handlers are registered under their own names and again under the engine's message
// names, so both routes run the same code. Of these fields only groupRoot lacks the not-serialized
// flag; the others are filled at run time by the constructor, Start and the press handlers.
void PartDragController163::Describe(managed::ClassBuilder<PartDragController163>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartDragController163", kAppAssembly).Flags(kTypeSealed);
    d.Field("undoRotationSets", &PartDragController163::undoRotationSets, kFieldPrivate | kFieldNotSerialized);
    d.Field("startRotations", &PartDragController163::startRotations, kFieldPrivate | kFieldNotSerialized);
    d.Field("groupRoot", &PartDragController163::groupRoot, kFieldPublic);
    d.Field("curlAccumulator", &PartDragController163::curlAccumulator, kFieldPrivate | kFieldNotSerialized);
    d.Field("groupTransforms", &PartDragController163::groupTransforms, kFieldPrivate | kFieldNotSerialized);
    d.Field("groupRenderers", &PartDragController163::groupRenderers, kFieldPrivate | kFieldNotSerialized);
    d.Method<&PartDragController163::PressBegan>("PressBegan");
    d.Method<&PartDragController163::PressMoved>("PressMoved");
    d.Method<&PartDragController163::PressEnded>("PressEnded");
    d.Method<&PartDragController163::OnFrameChanged>("OnFrameChanged", kMethodPublic | kMethodVirtual);
    d.Method<&PartDragController163::Undo>("Undo", kMethodPublic | kMethodVirtual);
    // The engine's pointer messages.
    d.Method<&PartDragController163::PressBegan>("OnCursorPress", kMethodPrivate);
    d.Method<&PartDragController163::PressMoved>("OnCursorDrag", kMethodPrivate);
    d.Method<&PartDragController163::PressEnded>("OnCursorRelease", kMethodPrivate);
    d.Method<&PartDragController163::Start>("Start", kMethodPrivate);
    d.Method<&PartDragController163::Update>("Update", kMethodPrivate);
    d.Method<&PartDragController163::OnDisable>("OnDisable", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PartDragController163)

PartDragController163::PartDragController163()
    : undoRotationSets(managed::New<RotationStack>()), startRotations(managed::NewArray<Quaternion>(kGroupSlots))
{
    // In a group smaller than kGroupSlots the spare slots keep this filler. It is pushed and
    // popped with each set, but Undo stops at the group's length and does not apply it.
    for (int32_t i = 0; i < kGroupSlots; ++i)
        startRotations->Data()[i] = Quaternion(0.0f, 0.0f, 0.0f, 0.0f);
}

bool PartDragController163::ShowsSelection() const
{
    // Mode 5 and the modes from 8 up fail this test, and a press there highlights the group
    // instead.
    const int32_t mode = AppMode();
    return mode < 5 || mode == 6 || mode == 7;
}

void PartDragController163::Start()
{
    if (ShowsSelection())
        FindSelectionHud();
    groupTransforms = RequirePresent(groupRoot).GetComponentsInChildren<Transform>();
    Posing::TransformArray& group = RequireValue(groupTransforms);
    SelectionVisuals& visuals = GetSelectionVisuals();
    // Also passes the object's materials out through the reference, so the second pass can store
    // the first one without asking again.
    auto drawsAt = [&](int32_t i, Ref<MaterialArray>& materials) {
        materials = visuals.GetMaterials(GroupTransform(group, i).get_gameObject().Get());
        return materials && materials->GetLength() > 0;
    };
    // The arrays are created at their final length, so the drawing objects are counted first and
    // stored in a second pass.
    int32_t drawing = 0;
    Ref<MaterialArray> materials;
    for (int32_t i = 0; i < group.GetLength(); ++i)
        drawing += drawsAt(i, materials) ? 1 : 0;
    groupRenderers = managed::NewArray<Ref<VeltoEngine::GameObject>>(drawing);
    restMaterials = managed::NewArray<Ref<VeltoEngine::Material>>(std::max(kGroupSlots, drawing));
    // i walks the whole group while slot advances only for objects that draw. If joints 0 and 2 of
    // three draw, they land in slots 0 and 1, and groupRenderers and restMaterials stay parallel.
    for (int32_t i = 0, slot = 0; i < group.GetLength(); ++i)
    {
        if (!drawsAt(i, materials))
            continue;
        groupRenderers->Data()[slot] = GroupTransform(group, i).get_gameObject();
        restMaterials->Data()[slot] = materials->Data()[0];
        ++slot;
    }
    // A group larger than the slots made for it gets a slot per transform
    // rather than writing past the end.
    if (group.GetLength() > startRotations->GetLength())
        startRotations = managed::NewArray<Quaternion>(group.GetLength());
    LoadHighlightMaterial();
    FindEditorAndViewCamera();
    SetUpRing(kRingGain);
}

void PartDragController163::Update() {}

void PartDragController163::OnDisable()
{
    // Covers a controller that is disabled during a press, before PressEnded can unsubscribe.
    Unsubscribe(FrameEditorId::B);
}

void PartDragController163::HighlightGroup()
{
    GameObjectArray& renderers = RequireValue(groupRenderers);
    for (int32_t i = 0; i < renderers.GetLength(); ++i)
        SetFirstMaterial(renderers.Data()[i].Get(), highlightMaterial);
}

void PartDragController163::RestoreGroupMaterials()
{
    GameObjectArray& renderers = RequireValue(groupRenderers);
    // The index is shared with groupRenderers, so each object gets back the material Start found
    // on it.
    for (int32_t i = 0; i < renderers.GetLength(); ++i)
        SetFirstMaterial(renderers.Data()[i].Get(), restMaterials->Data()[i]);
}

void PartDragController163::TakeStartRotations()
{
    // Stores world rotations in group order, the order in which Undo applies them. Start has made
    // startRotations at least as long as the group, so the writes stay in bounds.
    Posing::TransformArray& group = RequireValue(groupTransforms);
    for (int32_t i = 0; i < group.GetLength(); ++i)
        startRotations->Data()[i] = GroupTransform(group, i).get_rotation();
}

void PartDragController163::PressBegan()
{
    if (MoreThanOneTouch())
        return;
    dragging = true;
    Subscribe(FrameEditorId::B);
    SetCurrentFrameEdited(FrameEditorId::B);
    if (ShowsSelection())
        ShowSelection(false);
    else
        HighlightGroup();
    SetDragBehaviourEnabled(true);
    Ref<Transform> root = Posing::TransformOf(RequirePresent(groupRoot).get_transform().Get());
    // The accumulator is seeded anew at each press from the root's local x angle, folded to a
    // signed value: 20 gives -20 and 350 gives 10. Exactly 180 keeps the earlier value.
    curlAccumulator = PartDragController142::BendAtPress(root->get_localEulerAngles().x, curlAccumulator);
    // Has to precede the first step, because RecordIfCurled measures the edit against this
    // snapshot.
    TakeStartRotations();
    SetEditorFeedback(FrameEditorId::B, kFeedbackCode, kPressAlpha);
    ResetRing();
}

void PartDragController163::PressMoved()
{
    // A second finger pauses the drag rather than ending it, since dragging stays set.
    if (MoreThanOneTouch() || !dragging)
        return;
    const float v = VerticalDragAxis();
    if (ShowsSelection())
        ShowSelection(true);
    // The ring follows the raw drag, even when the range check below refuses the step.
    SetEditorFeedback(FrameEditorId::B, kFeedbackCode, StepRing(std::fabs(v)));
    const std::string name = managed::String::ToUTF8(get_gameObject()->get_name().Get()).c_str();
    // The sign affects only the direction of the turn; the accumulator and its range are the same
    // for both sides.
    const float side = name.find(ContentNames::kSideMarkerNameText) != std::string::npos ? 1.0f : -1.0f;
    const float g = v * kAxisGain;
    // With the curl at -47 and v = -1, g is -1.32 and reached is -49.64, so the step passes and
    // the curl becomes -48.32. The same step again would reach -50.96 and is refused whole, not
    // shortened.
    const float reached = 2.0f * g + curlAccumulator;
    if (!(kCurlLow < reached && reached < kCurlHigh))
        return;
    curlAccumulator += g;
    Posing::TransformArray& group = RequireValue(groupTransforms);
    // Each joint turns in its own space on top of what its parent passes down, so the bend adds up
    // along the chain.
    for (int32_t i = 0; i < group.GetLength(); ++i)
        GroupTransform(group, i).RotateEulerInSpace(Vector3(0.0f, 0.0f, side * g), Space::Self);
}

bool PartDragController163::RecordIfCurled()
{
    // The empty test comes first because index 0 is read right after it.
    Posing::TransformArray& group = RequireValue(groupTransforms);
    if (group.GetLength() == 0 || !(GroupTransform(group, 0).get_rotation() != startRotations->Data()[0]))
        return false;
    // Pushes every slot, spare ones included, so that each set has the size Undo pops.
    for (int32_t i = 0; i < startRotations->GetLength(); ++i)
        undoRotationSets->Push(startRotations->Data()[i]);
    // One step is recorded for the whole set, not one per joint.
    RecordUndoStep();
    return true;
}

void PartDragController163::PressEnded()
{
    if (!dragging)
        return;
    dragging = false;
    if (IsBeyondMenuModes())
        RestoreGroupMaterials();
    SetDragBehaviourEnabled(false);
    RecordIfCurled();
    SetEditorFeedback(FrameEditorId::B, kFeedbackCode, kReleaseAlpha);
    Unsubscribe(FrameEditorId::B);
}

void PartDragController163::OnFrameChanged()
{
    // A frame change during a drag closes the edit so far and takes a new snapshot, so PressEnded
    // records only what follows.
    if (RecordIfCurled())
        TakeStartRotations();
}

void PartDragController163::Undo()
{
    SetCurrentFrameEdited(FrameEditorId::B);
    Ref<RotationArray> rotations = managed::NewArray<Quaternion>(startRotations->GetLength());
    // The set was pushed from index 0 up, so it comes off last entry first and the array is filled
    // from its end.
    for (int32_t i = rotations->GetLength() - 1; i >= 0; --i)
        rotations->Data()[i] = undoRotationSets->Pop();
    GetFrameEditorLink().NotifyPartEditing(this);
    Posing::TransformArray& group = RequireValue(groupTransforms);
    // These are world rotations, so an ancestor must be set before its descendants; turning it
    // later would carry them away from the values just restored.
    for (int32_t i = 0; i < group.GetLength() && i < rotations->GetLength(); ++i)
        GroupTransform(group, i).set_rotation(rotations->Data()[i]);
    ClearUndoInProgress(ChooseEditor(EditorChoice::FirstSceneName));
}
} // namespace Manipulation
