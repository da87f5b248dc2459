/*
 * Implements the drag cycle shared by the frame-editing rotators, followed by the hooks in which
 * the members differ. A press stores the part's world rotation, each move turns the part by the
 * scaled finger axes, and the release compares the rotation with the stored one and records a step
 * if it differs. While a drag is open, the frame-changed event runs the same comparison, so a drag
 * across frames leaves one step per changed frame. Every recorded step pops one entry of
 * rotationHistory when undone, so pushes and steps must stay paired. Start has to run first,
 * because it sets partObject, the object that is read, turned and restored.
 */
#include "App/Manipulation/Controllers/FrameEditingRotators.h"

#include <string>

#include "App/Manipulation/Controllers/PartControllersKit.h"
#include "App/Manipulation/Controllers/PartDragController01.h"
#include "App/Manipulation/Controllers/Present.h"
#include "App/Manipulation/SelectionHud.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"

namespace Manipulation
{
using managed::Ref;
using VeltoEngine::GameObject;
using VeltoEngine::Quaternion;
using VeltoEngine::Space;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
// Matches anywhere in the name, so one name can hold several fragments at once; ApplyNameRules
// combines its rules on that basis.
bool RotatorNameHolds(const std::string& name, const char* fragment)
{
    return name.find(fragment) != std::string::npos;
}

Ref<GameObject> FindRotatorObject(const char* name)
{
    return GameObject::Find(managed::String::Create(name).Get());
}

// The messages and operations every rotator answers, described on each
// member so that the engine finds them on the member's own class.
template <class C> void DescribeRotatorEntries(managed::ClassBuilder<C>& d)
{
    using namespace managed;
    d.template Method<&C::OnPress>("OnPress");
    d.template Method<&C::OnDrag>("OnDrag");
    d.template Method<&C::OnRelease>("OnRelease", kMethodPublic | kMethodVirtual);
    d.template Method<&C::OnFrameChanged>("OnFrameChanged", kMethodPublic | kMethodVirtual);
    d.template Method<&C::UndoRotation>("UndoRotation");
    d.template Method<&C::RotateBy>("RotateBy").Params({"x", "y", "z"});
    // The engine's pointer messages.
    d.template Method<&C::OnPress>("OnCursorPress", kMethodPrivate);
    d.template Method<&C::OnDrag>("OnCursorDrag", kMethodPrivate);
    d.template Method<&C::OnRelease>("OnCursorRelease", kMethodPrivate);
}
} // namespace

// ---- FrameEditingRotator ----

void FrameEditingRotator::Describe(managed::ClassBuilder<FrameEditingRotator>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "FrameEditingRotator", kAppAssembly).Flags(kTypeAbstract);
    d.Field("rotationHistory", &FrameEditingRotator::rotationHistory, kFieldPrivate | kFieldNotSerialized);
    d.Field("startRotation", &FrameEditingRotator::startRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("partObject", &FrameEditingRotator::partObject, kFieldPrivate | kFieldNotSerialized);
    d.Field("frameChangedSubscribed", &FrameEditingRotator::frameChangedSubscribed, kFieldPrivate | kFieldNotSerialized);
}
MANAGED_CLASS_DEFINE(FrameEditingRotator)

FrameEditingRotator::FrameEditingRotator() : rotationHistory(managed::New<RotationStack>()) {}

Transform& FrameEditingRotator::Part()
{
    return RequireTransform(partObject);
}

// The caller must have set partObject, which is copied here as the object to highlight. The
// selection display is looked up only when the app mode at start shows it.
void FrameEditingRotator::StartRotator(float gain)
{
    if (ShowsSelection())
        FindSelectionHud();
    highlightObject = partObject;
    TakeRestMaterials();
    LoadHighlightMaterial();
    FindEditorAndViewCamera();
    if (HasOwnFeedback())
        FindFeedbackGraphic();
    SetUpRing(gain);
}

// PartDragController08 is the one member here that takes the first branch; the other three share
// the second editor's graphic.
void FrameEditingRotator::SetFeedback(float alpha)
{
    if (HasOwnFeedback())
        SetOwnFeedback(alpha);
    else
        SetEditorFeedback(FrameEditorId::B, kEditorFeedbackCode, alpha);
}

// The flag records that a handler is on, not on which editor, so the later unsubscription relies
// on being given the editor used here.
void FrameEditingRotator::SubscribeOnce(FrameEditorId editor)
{
    if (frameChangedSubscribed)
        return;
    Subscribe(editor);
    frameChangedSubscribed = true;
}

// Does not look at the flag first, so OnDisable can call it without knowing whether a drag was
// open.
void FrameEditingRotator::UnsubscribeFrameChanged(FrameEditorId editor)
{
    Unsubscribe(editor);
    frameChangedSubscribed = false;
}

// The touch test sits outside Press because the scripted BeginDrag calls Press directly and must
// not depend on fingers.
void FrameEditingRotator::OnPress()
{
    if (MoreThanOneTouch())
        return;
    Press();
}

void FrameEditingRotator::Press()
{
    const FrameEditorId editor = DragEditor();
    if (SubscribesFirst())
        SubscribeOnce(editor);
    dragging = true;
    SetCurrentFrameEdited(editor);
    // The world rotation before any turn of this drag. Both the change test and the value pushed
    // for undo come from it, so it has to be read before the first DragStep.
    startRotation = Part().get_rotation();
    // Members that subscribe here do so once startRotation belongs to this press, so a frame
    // change that follows compares against the right start.
    if (!SubscribesFirst())
        SubscribeOnce(editor);
    SetDragBehaviourEnabled(true);
    SetFeedback(kPressAlpha);
    ResetRing();
    if (ShowsSelection())
        ShowSelection(false);
    else
        Tint();
}

// Moves count only between a press and its release. A second finger merely pauses the turning:
// dragging stays set, and the drag goes on when one finger is left.
void FrameEditingRotator::OnDrag()
{
    if (MoreThanOneTouch() || !dragging)
        return;
    const float h = HorizontalDragAxis();
    const float v = VerticalDragAxis();
    DragStep(h, v, true);
}

void FrameEditingRotator::DragStep(float h, float v, bool stepsFeedback)
{
    // With the default scale, h = 10 gives dx = 17.4 degrees. PartDragController43 overrides both
    // scales, so there h = 10 gives 23 and v = 10 gives 23.2.
    float dx = h * AxisScaleH();
    float dy = v * AxisScaleV();
    KeepDominantAxis(h, v, dx, dy);
    if (ShowsSelection())
        ShowSelection(true);
    // Scripted steps of PartDragController08 pass false and leave the feedback as the press set
    // it; finger moves and the scripted steps of PartDragController09 pass true.
    if (stepsFeedback)
        SetFeedback(StepRing(BothAxesAmount(h, v)));
    Turn(dx, dy);
}

void FrameEditingRotator::RotateBy(float x, float y, float z)
{
    Part().Rotate(x, y, z, Space::Self);
}

// Needed after turns about the part's own axes: once the part is pitched, a turn about its own y
// axis also changes the roll, which would build up from step to step. Only the local angles are
// touched, so a tilt of the parent remains.
void FrameEditingRotator::RemoveRoll()
{
    Transform& part = Part();
    const Vector3 angles = part.get_localEulerAngles();
    part.set_localEulerAngles(Vector3(angles.x, angles.y, 0.0f));
}

// When the touch test refuses the release, nothing is changed: the drag and its subscription stay
// open for a later release. A release with no open drag is dropped, so one drag is not ended
// twice.
void FrameEditingRotator::OnRelease()
{
    if (ReleaseWaitsForOneTouch() && MoreThanOneTouch())
        return;
    if (!dragging)
        return;
    EndDragSteps();
}

void FrameEditingRotator::EndDragSteps()
{
    dragging = false;
    // Has to run while startRotation still holds the start of this drag or, after a frame change,
    // the start of its current stretch.
    RecordIfChanged();
    UnsubscribeFrameChanged(DragEditor());
    SetDragBehaviourEnabled(false);
    AfterRelease();
    SetFeedback(kReleaseAlpha);
    if (AppMode() >= RestoreFromMode())
        Untint();
}

// Returns whether there was a change. A press and release without movement leaves neither a stack
// entry nor an undo step. The push and the step belong together, because UndoRotation pops one
// entry each time without checking the stack.
bool FrameEditingRotator::RecordIfChanged()
{
    if (!(Part().get_rotation() != startRotation))
        return false;
    rotationHistory->Push(startRotation);
    RecordUndoStep(managed::Action<>::Create(this, &FrameEditingRotator::UndoRotation));
    return true;
}

// Closes the stretch of the drag made so far and lets the same drag go on from the present
// rotation. With R0 at the press, R1 at the frame change and R2 at the release, the stack receives
// R0 and then R1, so undoing newest first gives R1 and then R0. Without a change startRotation is
// still right and stays.
void FrameEditingRotator::OnFrameChanged()
{
    if (RecordIfChanged())
        startRotation = Part().get_rotation();
}

// The order matters for the hook: AfterUndoRestore runs once the part has its old rotation back,
// which PartDragController43 then copies to its leg controller. The busy flag is cleared last,
// after the whole restore.
void FrameEditingRotator::UndoRotation()
{
    SetCurrentFrameEdited(DragEditor());
    Part().set_rotation(rotationHistory->Pop());
    GetFrameEditorLink().NotifyPartEditing(this);
    AfterUndoRestore();
    ClearUndoInProgress(UndoBusyEditor());
}

void FrameEditingRotator::Tint()
{
    Highlight();
}

void FrameEditingRotator::Untint()
{
    RestoreMaterials();
}

// ---- PartDragController08 ----

void PartDragController08::Describe(managed::ClassBuilder<PartDragController08>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartDragController08", kAppAssembly).Flags(kTypeSealed);
    DescribeRotatorEntries(d);
    d.Method<&PartDragController08::BeginDrag>("BeginDrag");
    d.Method<&PartDragController08::DragBy>("DragBy").Params({"dx", "dy"});
    d.Method<&PartDragController08::EndDrag>("EndDrag");
    d.Method<&PartDragController08::Start>("Start", kMethodPrivate);
    d.Method<&PartDragController08::OnDisable>("OnDisable", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PartDragController08)

void PartDragController08::Start()
{
    partObject = get_gameObject();
    StartRotator(kFeedbackGain);
}

// Takes the handler off the editor's event when the object is disabled in the middle of a drag,
// where no release would do it.
void PartDragController08::OnDisable()
{
    UnsubscribeFrameChanged(DragEditor());
}

// The editor is chosen anew on each call, so press, release, undo and disable each ask for it.
FrameEditorId PartDragController08::DragEditor() const
{
    return ChooseEditor(EditorChoice::EitherSceneName);
}

FrameEditorId PartDragController08::UndoBusyEditor() const
{
    return ChooseEditor(EditorChoice::EitherSceneName);
}

bool PartDragController08::ShowsSelection() const
{
    return IsUpToFrameEditorMode();
}

void PartDragController08::Turn(float dx, float dy)
{
    // Yaw comes first and the pitch then turns about the x axis that the yaw has moved. For dx = 5
    // and dy = 2 the part turns by -5 about its own y and then by -2 about its own x, before the
    // roll is cleared.
    RotateBy(0.0f, -dx, 0.0f);
    RotateBy(-dy, 0.0f, 0.0f);
    RemoveRoll();
}

void PartDragController08::BeginDrag()
{
    Press();
}

void PartDragController08::DragBy(float dx, float dy)
{
    DragStep(dx, dy, false);
}

void PartDragController08::EndDrag()
{
    // Passes through the touch test of OnRelease, so a scripted end is also put off while more
    // than one finger is down.
    OnRelease();
}

// ---- PartDragController09 ----

void PartDragController09::Describe(managed::ClassBuilder<PartDragController09>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartDragController09", kAppAssembly).Flags(kTypeSealed);
    d.Field("ikComponent", &PartDragController09::ikComponent, kFieldPrivate | kFieldNotSerialized);
    DescribeRotatorEntries(d);
    d.Method<&PartDragController09::BeginDrag>("BeginDrag");
    d.Method<&PartDragController09::DragBy>("DragBy").Params({"dx", "dy"});
    d.Method<&PartDragController09::EndDrag>("EndDrag");
    d.Method<&PartDragController09::Start>("Start", kMethodPrivate);
    d.Method<&PartDragController09::OnDisable>("OnDisable", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PartDragController09)

void PartDragController09::Start()
{
    partObject = get_gameObject();
    StartRotator(kFeedbackGain);
    // The figure has to exist at Start, while its IK component is checked only when DragBy uses
    // it.
    Ref<GameObject> figure = GameObject::FindWithTag(managed::String::Create(ContentNames::kPosedFigureTag).Get());
    ikComponent = RequirePresent(figure).GetComponent<Posing::BipedIkComponent>();
}

void PartDragController09::OnDisable()
{
    UnsubscribeFrameChanged(DragEditor());
}

// The drag itself is tied to the second editor, but the editor whose busy flag an undo clears
// depends on the scene. PartDragController40 and PartDragController43 follow the same split.
FrameEditorId PartDragController09::UndoBusyEditor() const
{
    return ChooseEditor(EditorChoice::FirstSceneName);
}

bool PartDragController09::ShowsSelection() const
{
    const int32_t mode = AppMode();
    return mode < 5 || mode == 6 || mode == 7;
}

// The camera's vectors are passed with Space::Self, so their components count along the part's own
// axes: an up vector of (0, 1, 0) turns the part about its own y axis however it is tilted. The
// roll is left as it comes out, unlike in PartDragController08.
void PartDragController09::Turn(float dx, float dy)
{
    Ref<Transform> camera = Posing::TransformOf(&RequirePresent(viewCamera));
    Transform& part = Part();
    part.RotateAxis(camera->get_up(), -dx, Space::Self);
    part.RotateAxis(camera->get_right(), -dy, Space::Self);
}

void PartDragController09::BeginDrag()
{
    Press();
}

void PartDragController09::DragBy(float dx, float dy)
{
    DragStep(dx, dy, true);
    // Solved after the turn so that the figure takes up the new rotation within the same scripted
    // step. A finger's OnDrag ends with the turn.
    RequirePresent(ikComponent).UpdateSolver();
}

void PartDragController09::EndDrag()
{
    OnRelease();
}

// ---- PartDragController40 ----

void PartDragController40::Describe(managed::ClassBuilder<PartDragController40>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartDragController40", kAppAssembly).Flags(kTypeSealed);
    DescribeRotatorEntries(d);
    d.Method<&PartDragController40::Start>("Start", kMethodPrivate);
    d.Method<&PartDragController40::OnDisable>("OnDisable", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PartDragController40)

void PartDragController40::Start()
{
    partObject = get_gameObject();
    StartRotator(kFeedbackGain);
}

void PartDragController40::OnDisable()
{
    UnsubscribeFrameChanged(DragEditor());
}

FrameEditorId PartDragController40::UndoBusyEditor() const
{
    return ChooseEditor(EditorChoice::FirstSceneName);
}

bool PartDragController40::ShowsSelection() const
{
    return IsEarlyPoseMode();
}

void PartDragController40::Turn(float dx, float dy)
{
    RotateBy(0.0f, -dx, 0.0f);
    // The sign is kept here: dy = 2 pitches by 2, where PartDragController08 pitches by -2.
    RotateBy(dy, 0.0f, 0.0f);
    RemoveRoll();
}

// ---- PartDragController43 ----

void PartDragController43::Describe(managed::ClassBuilder<PartDragController43>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartDragController43", kAppAssembly).Flags(kTypeSealed);
    d.Field("yawEnabled", &PartDragController43::yawEnabled, kFieldPrivate | kFieldNotSerialized);
    d.Field("skipHeldSync", &PartDragController43::skipHeldSync, kFieldPrivate | kFieldNotSerialized);
    d.Field("heldRotationOwner", &PartDragController43::heldRotationOwner, kFieldPrivate | kFieldNotSerialized);
    d.Field("drivenObject", &PartDragController43::drivenObject, kFieldPrivate | kFieldNotSerialized);
    d.Field("savedMaterial", &PartDragController43::savedMaterial, kFieldPrivate | kFieldNotSerialized);
    DescribeRotatorEntries(d);
    d.Method<&PartDragController43::Start>("Start", kMethodPrivate);
    d.Method<&PartDragController43::OnDisable>("OnDisable", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PartDragController43)

PartDragController43::PartDragController43() = default;

// Does its own set-up because StartRotator would replace highlightObject with partObject. Here
// highlightObject must already be set, and the part that turns is the parent.
void PartDragController43::Start()
{
    partObject = RequirePresent(Posing::TransformOf(this)->get_parent()).get_gameObject();
    if (ShowsSelection())
        FindSelectionHud();
    // The tinted renderer is the scene's rendererObject; its first material
    // is kept alone.
    Ref<MaterialArray> materials = GetSelectionVisuals().GetMaterials(&RequirePresent(highlightObject));
    // An empty array leaves savedMaterial empty; Tint and Untint likewise return early when the
    // renderer has no materials.
    savedMaterial = materials && materials->GetLength() > 0 ? materials->Data()[0] : Ref<VeltoEngine::Material>();
    LoadHighlightMaterial();
    FindEditorAndViewCamera();
    SetUpRing(kFeedbackGain);
    ApplyNameRules();
}

// Without the yaw or the sync fragment skipHeldSync stays true and no leg controller is looked up.
// A name with the sync and first-side fragments drives partObject itself and gets controller A and
// handle A; with the yaw fragment instead of the sync one, the first child is driven and only the
// controller is looked up. A name that clears skipHeldSync must also hold a side fragment, since
// SyncHeldRotation requires the owner.
void PartDragController43::ApplyNameRules()
{
    const std::string name = managed::String::ToUTF8(RequirePresent(partObject).get_name().Get()).c_str();
    if (RotatorNameHolds(name, ContentNames::kHeldTurnYawFragment))
    {
        yawEnabled = true;
        skipHeldSync = false;
        drivenObject = RequirePresent(Part().GetChild(0)).get_gameObject();
    }
    else
    {
        drivenObject = partObject;
    }
    const bool carriesHandle = RotatorNameHolds(name, ContentNames::kHeldTurnSyncFragment);
    if (carriesHandle)
        skipHeldSync = false;
    // The second side is decided first, so a name holding both side fragments goes to the B
    // objects.
    if (!RotatorNameHolds(name, ContentNames::kHeldTurnSecondSideFragment))
    {
        if (RotatorNameHolds(name, ContentNames::kHeldTurnFirstSideFragment) && !skipHeldSync)
        {
            heldRotationOwner = FindRotatorObject(ContentNames::kLegControllerAName);
            if (carriesHandle)
                dragBehaviourHolder = FindRotatorObject(ContentNames::kLegHandleAName);
        }
    }
    else if (!skipHeldSync)
    {
        heldRotationOwner = FindRotatorObject(ContentNames::kLegControllerBName);
        if (carriesHandle)
            dragBehaviourHolder = FindRotatorObject(ContentNames::kLegHandleBName);
    }
}

void PartDragController43::OnDisable()
{
    UnsubscribeFrameChanged(DragEditor());
}

FrameEditorId PartDragController43::UndoBusyEditor() const
{
    return ChooseEditor(EditorChoice::FirstSceneName);
}

bool PartDragController43::ShowsSelection() const
{
    const int32_t mode = AppMode();
    return mode < 5 || mode == 6 || mode == 7;
}

void PartDragController43::Turn(float dx, float dy)
{
    Ref<Transform> own = Posing::TransformOf(this);
    Transform& part = Part();
    // The controller's object is a child of the part, so this turn moves its axes too. The up
    // vector below is read afterwards and is therefore the already pitched one; swapping the two
    // turns would change the result.
    part.RotateAxis(own->get_right(), -dy, Space::World);
    if (yawEnabled)
        part.RotateAxis(own->get_up(), -dx, Space::World);
}

// Replaces slot 0 only and writes the other materials back as they were read.
void PartDragController43::Tint()
{
    SelectionVisuals& renderer = GetSelectionVisuals();
    workMaterials = renderer.GetMaterials(&RequirePresent(highlightObject));
    if (!workMaterials || workMaterials->GetLength() == 0)
        return;
    workMaterials->Data()[0] = highlightMaterial;
    renderer.SetMaterials(highlightObject.Get(), workMaterials.Get());
}

void PartDragController43::Untint()
{
    SelectionVisuals& renderer = GetSelectionVisuals();
    // Read afresh from the renderer instead of reusing workMaterials, so the other slots keep what
    // they hold now.
    Ref<MaterialArray> materials = renderer.GetMaterials(&RequirePresent(highlightObject));
    if (!materials || materials->GetLength() == 0)
        return;
    materials->Data()[0] = savedMaterial;
    renderer.SetMaterials(highlightObject.Get(), materials.Get());
}

// Runs after a release and after an undo. Without the second call the leg controller would go on
// holding the rotation of a drag that has been undone.
void PartDragController43::SyncHeldRotation()
{
    if (skipHeldSync)
        return;
    Ref<PartDragController01> holder = RequirePresent(heldRotationOwner).GetComponent<PartDragController01>();
    RequirePresent(holder).heldPivotRotation = RequireTransform(drivenObject).get_rotation();
}

void PartDragController43::AfterRelease()
{
    SyncHeldRotation();
}

void PartDragController43::AfterUndoRestore()
{
    SyncHeldRotation();
}
} // namespace Manipulation
