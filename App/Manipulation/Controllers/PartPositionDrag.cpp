/*
 * Moves a part with one finger, records the move for undo and feeds the finger's speed back as an
 * alpha. Press fixes the depth, the start position and the first finger point; each Drag adds the
 * finger's world-space displacement to the part; Release records an undo step if the part has
 * moved. While subscribed to the frame editor's change event, CommitMove records the movement so
 * far, so one drag can leave several steps. RecordMove pushes a position and an undo action
 * together, and UndoMove pops that position again.
 */
#include "App/Manipulation/Controllers/PartPositionDrag.h"

#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FramesTexts.h"
#include "App/Manipulation/Controllers/ManipulationServices.h"
#include "App/Manipulation/Controllers/PartControllersKit.h"
#include "App/Manipulation/Controllers/Present.h"
#include "App/Manipulation/Controllers/SceneChoice.h"
#include "App/Manipulation/UndoHistory.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Shared/ContentNames.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Generics.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/Renderer.h"
#include "ScriptingApi/Core/Transform.h"

namespace Manipulation
{
using managed::Ref;
using VeltoEngine::GameObject;
using VeltoEngine::Vector3;

namespace
{
constexpr char16_t kPositionDragFeedback = u'T';
// Also the floor of the speed feedback: Press fills the ring with it and Drag adds it to each
// sample, so a finger at rest averages to this value.
constexpr float kPositionDragPressedAlpha = 0.15f;
constexpr float kPositionDragRestingAlpha = 0.0784f;
constexpr int32_t kPositionDragRestoreAboveMode = 7;
// Used in two ways: modes below it use the selection display, and its scene name tells UndoMove
// which editor to notify.
constexpr int32_t kPositionDragFirstEditorMode = 5;

// The part's managed sprite renderer; a part without one raises the
// runtime's null-reference error, as the missing component does.
class ManagedPartSpriteRenderer final : public PartSpriteRenderer
{
public:
    Ref<VeltoEngine::Sprite> GetSprite(GameObject* part) override { return Require(part)->get_sprite(); }
    void SetSprite(GameObject* part, VeltoEngine::Sprite* sprite) override { Require(part)->set_sprite(sprite); }
    void SetColor(GameObject* part, VeltoEngine::Color color) override { Require(part)->set_color(color); }

private:
    // A null part and a part without a renderer end in the same error, so callers never receive a
    // null reference.
    static Ref<VeltoEngine::SpriteRenderer> Require(GameObject* part)
    {
        Ref<VeltoEngine::SpriteRenderer> renderer = part != nullptr ? part->GetComponent<VeltoEngine::SpriteRenderer>() : nullptr;
        if (!renderer)
            managed::RaiseNullReferenceException();
        return renderer;
    }
};
// Has static storage because SeamDefault hands out a reference to it.
ManagedPartSpriteRenderer s_ManagedPartSpriteRenderer;

// The app modes in which the selection display shows the part: below 5, 6
// and 7.
bool IsPositionDragDisplayMode(int32_t mode)
{
    // Mode 5 and modes above 7 give false; Press then changes the part's sprite and color instead.
    return mode < kPositionDragFirstEditorMode || mode == 6 || mode == 7;
}

// Builds a new handler on each call, bound to this drag. Adding and removing must both go through
// here so that target and method match.
Ref<Frames::FrameEditorB::FrameChangedHandler> PositionDragCommitHandler(PartPositionDrag* drag)
{
    return Frames::FrameEditorB::FrameChangedHandler::Create(drag, &PartPositionDrag::CommitMove);
}

// Touch 0 at the depth, in world space.
Vector3 PositionDragFingerPoint(VeltoEngine::Camera& camera, float depth)
{
    // Press and Drag pass the same depth, so the difference between two points is the finger's
    // movement at that distance from the camera.
    const VeltoEngine::Vector2 finger = VeltoEngine::Input::GetTouch(0).get_position();
    return camera.ScreenToWorldPoint(Vector3(finger.x, finger.y, depth));
}
} // namespace

// The unnamed parameter is not read; its type alone selects this overload.
PartSpriteRenderer& SeamDefault(const PartSpriteRenderer*)
{
    return s_ManagedPartSpriteRenderer;
}

// The stack is created with the object, so RecordMove has somewhere to push without depending on
// Start.
PartPositionDrag::PartPositionDrag() : positionHistory(managed::New<PositionStack>()) {}

void PartPositionDrag::Describe(managed::ClassBuilder<PartPositionDrag>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartPositionDrag", kAppAssembly).Flags(kTypeSealed);
    // This and highlightSprite are the public fields, meant to be set in the scene; the others are
    // working state.
    d.Field("facingObject", &PartPositionDrag::facingObject, kFieldPublic);
    d.Field("positionHistory", &PartPositionDrag::positionHistory, kFieldPrivate);
    d.Field("undoAction", &PartPositionDrag::undoAction, kFieldPrivate);
    d.Field("startPosition", &PartPositionDrag::startPosition, kFieldPrivate);
    d.Field("editorObject", &PartPositionDrag::editorObject, kFieldPrivate);
    d.Field("highlightSprite", &PartPositionDrag::highlightSprite, kFieldPublic);
    d.Field("normalSprite", &PartPositionDrag::normalSprite, kFieldPrivate);
    d.Field("dragging", &PartPositionDrag::dragging, kFieldPrivate);
    d.Field("touchPoint", &PartPositionDrag::touchPoint, kFieldPrivate);
    d.Field("camera", &PartPositionDrag::camera, kFieldPrivate);
    d.Field("touchDepth", &PartPositionDrag::touchDepth, kFieldPrivate);
    d.Field("previousTouchPoint", &PartPositionDrag::previousTouchPoint, kFieldPrivate);
    d.Field("speedRing", &PartPositionDrag::speedRing, kFieldPrivate);
    d.Field("ringIndex", &PartPositionDrag::ringIndex, kFieldPrivate);
    d.Field("ringSize", &PartPositionDrag::ringSize, kFieldPrivate);
    d.Field("speedGain", &PartPositionDrag::speedGain, kFieldPrivate);
    d.Field("selectionDisplay", &PartPositionDrag::selectionDisplay, kFieldPrivate);
    d.Field("frameChangedSubscribed", &PartPositionDrag::frameChangedSubscribed, kFieldPrivate);
    d.Method<&PartPositionDrag::Start>("Start", kMethodPrivate);
    d.Method<&PartPositionDrag::Update>("Update", kMethodPrivate);
    d.Method<&PartPositionDrag::OnDisable>("OnDisable", kMethodPrivate);
    // The pointer messages are bound to methods with other names, so renaming a message string
    // here would cut the part off from its input.
    d.Method<&PartPositionDrag::Press>("OnCursorPress", kMethodPrivate);
    d.Method<&PartPositionDrag::Drag>("OnCursorDrag", kMethodPrivate);
    d.Method<&PartPositionDrag::Release>("OnCursorRelease", kMethodPrivate);
    d.Method<&PartPositionDrag::CommitMove>("CommitMove");
    d.Method<&PartPositionDrag::UndoMove>("UndoMove");
}
MANAGED_CLASS_DEFINE(PartPositionDrag)

void PartPositionDrag::Start()
{
    // In other modes selectionDisplay stays unset, which is why Press and Drag test the mode again
    // before using it.
    if (IsPositionDragDisplayMode(AppMode()))
    {
        Ref<GameObject> display = GameObject::Find(managed::String::Create(ContentNames::kSelectionHudObjectName).Get());
        selectionDisplay = GetSelectionHud().FindSelectionHud(&RequirePresent(display));
    }
    Ref<GameObject> cameraObject = GameObject::FindWithTag(managed::String::Create(ContentNames::kMainCameraTag).Get());
    camera = RequirePresent(cameraObject).GetComponent<VeltoEngine::Camera>();
    editorObject = GameObject::FindWithTag(managed::String::Create(Frames::FramesTexts::kFrameEditorTag).Get());
    // Must be read before a press can swap the sprite, since Release puts this one back.
    normalSprite = GetPartSpriteRenderer().GetSprite(get_gameObject().Get());
    // Not configured: the scene left the reference unset.
    if (!highlightSprite)
        highlightSprite = normalSprite;
    ringSize = kRingSize;
    speedGain = 10.0f;
    // These starting values of 1 do not reach the feedback, because Press refills the ring before
    // Drag averages it.
    speedRing = managed::NewArray<float>(kRingSize);
    for (int32_t i = 0; i < kRingSize; ++i)
        speedRing->Data()[i] = 1.0f;
    ringIndex = 0;
}

void PartPositionDrag::Update()
{
    // Runs on every update, dragging or not, so facingObject has to be assigned and the camera
    // found by then.
    Posing::TransformOf(RequirePresent(facingObject).get_transform().Get())->LookAt(Posing::TransformOf(&RequirePresent(camera))->get_position(), Vector3::get_up());
}

void PartPositionDrag::OnDisable()
{
    // Without this, a part disabled in mid-drag would stay on the editor's event and still have
    // CommitMove called.
    Unsubscribe();
}

void PartPositionDrag::Subscribe()
{
    // Keeps repeated presses from adding the handler twice, as a single removal would then leave
    // one behind.
    if (frameChangedSubscribed)
        return;
    Frames::FrameEditorB::add_FrameChanged(PositionDragCommitHandler(this).Get());
    frameChangedSubscribed = true;
}

void PartPositionDrag::Unsubscribe()
{
    Frames::FrameEditorB::remove_FrameChanged(PositionDragCommitHandler(this).Get());
    frameChangedSubscribed = false;
}

void PartPositionDrag::Press()
{
    Subscribe();
    VeltoEngine::Transform& part = *Posing::TransformOf(this);
    // Measured once per press and kept for the whole drag, so the part's own movement does not
    // change how finger points are projected.
    touchDepth = Vector3::Distance(part.get_position(), Posing::TransformOf(&RequirePresent(camera))->get_position());
    startPosition = part.get_position();
    if (VeltoEngine::Input::get_touchCount() > 1)
        return;
    dragging = true;
    // Starts from the finger's point, not the part's centre, so the part keeps its offset and does
    // not jump to the finger.
    previousTouchPoint = PositionDragFingerPoint(*camera, touchDepth);
    FrameEditorServices& editor = GetFrameEditor(FrameEditorId::B);
    editor.SetCurrentFrameEdited(editorObject.Get());
    if (IsPositionDragDisplayMode(AppMode()))
        GetSelectionHud().ShowSelection(selectionDisplay.Get(), false, part.GetInstanceID());
    else
    {
        GetPartSpriteRenderer().SetSprite(get_gameObject().Get(), highlightSprite.Get());
        GetPartSpriteRenderer().SetColor(get_gameObject().Get(), VeltoEngine::Color(135.0f, 236.0f, 14.0f, 137.0f));
    }
    editor.SetFeedbackAlpha(editorObject.Get(), kPositionDragFeedback, kPositionDragPressedAlpha);
    managed::Array<float>& ring = RequireValue(speedRing);
    for (int32_t i = 0; i < ring.GetLength(); ++i)
        ring.Data()[i] = kPositionDragPressedAlpha;
    // One before the first slot, so the first Drag writes slot 0.
    ringIndex = -1;
}

void PartPositionDrag::Drag()
{
    if (VeltoEngine::Input::get_touchCount() > 1 || !dragging)
        return;
    touchPoint = PositionDragFingerPoint(RequirePresent(camera), touchDepth);
    VeltoEngine::Transform& part = *Posing::TransformOf(this);
    // The display gets true only once the finger's point has changed; Press passed false.
    if (touchPoint != previousTouchPoint && IsPositionDragDisplayMode(AppMode()))
        GetSelectionHud().ShowSelection(selectionDisplay.Get(), true, part.GetInstanceID());
    // Steps round the ring. With a size of 10, index 8 goes to 9, 9 goes back to 0, and the -1 set
    // by Press goes to 0.
    ringIndex = ringIndex > ringSize - 2 ? 0 : ringIndex + 1;
    managed::Array<float>& ring = RequireValue(speedRing);
    // ringSize and the array's length are held separately, so the index is checked against the
    // real array before the write.
    if (ringIndex < 0 || ringIndex >= ring.GetLength())
        managed::RaiseIndexOutOfRangeException();
    // A movement of 0.02 gives 0.02 * 10 + 0.15 = 0.35. In a ring of 10 otherwise at 0.15, the
    // mean becomes 1.7 / 10 = 0.17, so the feedback follows the speed smoothly.
    ring.Data()[ringIndex] = Vector3::Distance(touchPoint, previousTouchPoint) * speedGain + kPositionDragPressedAlpha;
    float sum = 0.0f;
    for (int32_t i = 0; i < ring.GetLength(); ++i)
        sum += ring.Data()[i];
    GetFrameEditor(FrameEditorId::B).SetFeedbackAlpha(editorObject.Get(), kPositionDragFeedback, sum / static_cast<float>(ringSize));
    part.set_position(part.get_position() + (touchPoint - previousTouchPoint));
    // Must follow the move; otherwise the next step would add this displacement again.
    previousTouchPoint = touchPoint;
}

// Pushes exactly one position and one action. UndoMove pops one position per action, so the two
// stacks must grow together.
void PartPositionDrag::RecordMove()
{
    RequireValue(positionHistory).Push(startPosition);
    undoAction = managed::Action<>::Create(this, &PartPositionDrag::UndoMove);
    GetFrameEditorLink().NotifyPartEdited(this);
    // The shared undo history sits on the camera's object, so that object must carry the
    // component.
    Ref<UndoHistory> history = RequirePresent(camera).get_gameObject()->GetComponent<UndoHistory>();
    RequireValue(RequirePresent(history).entries).Push(undoAction);
}

void PartPositionDrag::Release()
{
    if (!dragging)
        return;
    dragging = false;
    // A tap that leaves the part in place adds no undo step. After a CommitMove, startPosition is
    // the committed position, so only the rest of the move is recorded.
    if (Posing::TransformOf(this)->get_position() != startPosition)
        RecordMove();
    if (AppMode() > kPositionDragRestoreAboveMode)
    {
        GetPartSpriteRenderer().SetSprite(get_gameObject().Get(), normalSprite.Get());
        GetPartSpriteRenderer().SetColor(get_gameObject().Get(), VeltoEngine::Color(1.0f, 2.0f, 13.0f, 137.0f));
    }
    GetFrameEditor(FrameEditorId::B).SetFeedbackAlpha(editorObject.Get(), kPositionDragFeedback, kPositionDragRestingAlpha);
    Unsubscribe();
}

// Splits a drag at a frame change. Pressed at x = 0, committed at 2 and released at 5, the history
// holds 0 and 2, so undo goes from 5 to 2 and then to 0.
void PartPositionDrag::CommitMove()
{
    const Vector3 position = Posing::TransformOf(this)->get_position();
    if (!(position != startPosition))
        return;
    RecordMove();
    // Set after RecordMove, which pushes the old value.
    startPosition = position;
}

void PartPositionDrag::UndoMove()
{
    GetFrameEditor(FrameEditorId::B).SetCurrentFrameEdited(editorObject.Get());
    // Takes the latest recorded position, which is the right one as long as undo actions run
    // newest first.
    Posing::TransformOf(this)->set_position(RequireValue(positionHistory).Pop());
    GetFrameEditorLink().NotifyPartEditing(this);
    Ref<managed::String> level = VeltoEngine::Application::GetLoadedLevelName();
    // Decided by the loaded scene's name, not by AppMode(). A missing level name counts as no
    // match and selects editor B.
    const bool firstEditorScene = level && managed::String::ToUTF8(level.Get()) == ContentNames::ModeSceneName(kPositionDragFirstEditorMode);
    GetFrameEditor(firstEditorScene ? FrameEditorId::A : FrameEditorId::B).ClearUndoInProgress(editorObject.Get());
}
} // namespace Manipulation
