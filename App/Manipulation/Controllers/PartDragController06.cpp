/*
 * Drags a part with the finger, carries a chain, four followers and four segment holders along,
 * and makes the whole step undoable. A press stores the start values and the reference points;
 * each drag event then runs StepTo, which moves the part first and derives the motion of the chain
 * and followers from how far the part and its partner came since the previous step. Release and
 * frame change compare the part with its start and push the start values, which Undo pops again.
 * StepTo hands each step to FollowHeight through shared members, so the order of assignments and
 * calls matters there. Start has to run before a press, because it creates the array that the
 * press fills.
 */
#include "App/Manipulation/Controllers/PartDragController06.h"

#include <string>

#include "App/Manipulation/Controllers/PartControllersKit.h"
#include "App/Manipulation/Controllers/Present.h"
#include "App/Manipulation/Rig/SegmentFollower.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Debug.h"

namespace Manipulation
{
using managed::Ref;
using VeltoEngine::GameObject;
using VeltoEngine::Transform;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

namespace
{
// Press, step, release, undo and disable all pass this one choice, so that they agree on which
// frame editor they address.
constexpr EditorChoice kChainEditor = EditorChoice::EitherSceneName;

Vector3 PositionOf(const Ref<GameObject>& object)
{
    return RequireTransform(object).get_position();
}

void PlaceAt(const Ref<GameObject>& object, Vector3 position)
{
    RequireTransform(object).set_position(position);
}

bool NameHolds(GameObject& object, const char* keyword)
{
    // The keyword may stand anywhere in the name and has to match in case, since find compares the
    // UTF-8 bytes.
    return managed::String::ToUTF8(object.get_name().Get()).find(keyword) != std::string::npos;
}
} // namespace

// Ties the names the runtime uses to the C++ members. Drag state is described as private and not
// serialized although the C++ class keeps it public; only the objects to be assigned from outside
// are described as public fields. A new undo stack or start value belongs in the first group.
void PartDragController06::Describe(managed::ClassBuilder<PartDragController06>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartDragController06", kAppAssembly).Flags(kTypeSealed);
    d.Field("undoPartPositions", &PartDragController06::undoPartPositions, kFieldPrivate | kFieldNotSerialized);
    d.Field("undoFollowerAPositions", &PartDragController06::undoFollowerAPositions, kFieldPrivate | kFieldNotSerialized);
    d.Field("undoChainPositions", &PartDragController06::undoChainPositions, kFieldPrivate | kFieldNotSerialized);
    d.Field("undoFollowerBPositions", &PartDragController06::undoFollowerBPositions, kFieldPrivate | kFieldNotSerialized);
    d.Field("undoFollowerCPositions", &PartDragController06::undoFollowerCPositions, kFieldPrivate | kFieldNotSerialized);
    d.Field("undoFollowerDPositions", &PartDragController06::undoFollowerDPositions, kFieldPrivate | kFieldNotSerialized);
    d.Field("undoSegment1Positions", &PartDragController06::undoSegment1Positions, kFieldPrivate | kFieldNotSerialized);
    d.Field("undoSegment2Positions", &PartDragController06::undoSegment2Positions, kFieldPrivate | kFieldNotSerialized);
    d.Field("undoSegment3Positions", &PartDragController06::undoSegment3Positions, kFieldPrivate | kFieldNotSerialized);
    d.Field("undoSegment4Positions", &PartDragController06::undoSegment4Positions, kFieldPrivate | kFieldNotSerialized);
    d.Field("undoOwnRotations", &PartDragController06::undoOwnRotations, kFieldPrivate | kFieldNotSerialized);
    d.Field("undoPartnerRotations", &PartDragController06::undoPartnerRotations, kFieldPrivate | kFieldNotSerialized);
    d.Field("startPartPosition", &PartDragController06::startPartPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("startChainPositions", &PartDragController06::startChainPositions, kFieldPrivate | kFieldNotSerialized);
    d.Field("startFollowerAPosition", &PartDragController06::startFollowerAPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("startFollowerBPosition", &PartDragController06::startFollowerBPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("startFollowerCPosition", &PartDragController06::startFollowerCPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("startFollowerDPosition", &PartDragController06::startFollowerDPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("lastPartPosition", &PartDragController06::lastPartPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("lastPartnerPosition", &PartDragController06::lastPartnerPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("startSegment1Position", &PartDragController06::startSegment1Position, kFieldPrivate | kFieldNotSerialized);
    d.Field("startSegment2Position", &PartDragController06::startSegment2Position, kFieldPrivate | kFieldNotSerialized);
    d.Field("startSegment3Position", &PartDragController06::startSegment3Position, kFieldPrivate | kFieldNotSerialized);
    d.Field("startSegment4Position", &PartDragController06::startSegment4Position, kFieldPrivate | kFieldNotSerialized);
    d.Field("startOwnRotation", &PartDragController06::startOwnRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("startPartnerRotation", &PartDragController06::startPartnerRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("part", &PartDragController06::part, kFieldPublic);
    d.Field("partner", &PartDragController06::partner, kFieldPublic);
    d.Field("chain", &PartDragController06::chain, kFieldPublic);
    d.Field("followerA", &PartDragController06::followerA, kFieldPublic);
    d.Field("followerB", &PartDragController06::followerB, kFieldPublic);
    d.Field("followerC", &PartDragController06::followerC, kFieldPublic);
    d.Field("followerD", &PartDragController06::followerD, kFieldPublic);
    d.Field("segmentFollower1", &PartDragController06::segmentFollower1, kFieldPublic);
    d.Field("segmentFollower2", &PartDragController06::segmentFollower2, kFieldPublic);
    d.Field("segmentFollower3", &PartDragController06::segmentFollower3, kFieldPublic);
    d.Field("segmentFollower4", &PartDragController06::segmentFollower4, kFieldPublic);
    d.Field("rigObject", &PartDragController06::rigObject, kFieldPrivate | kFieldNotSerialized);
    d.Field("stepDirection", &PartDragController06::stepDirection, kFieldPrivate | kFieldNotSerialized);
    d.Field("stepX", &PartDragController06::stepX, kFieldPrivate | kFieldNotSerialized);
    d.Field("stepZ", &PartDragController06::stepZ, kFieldPrivate | kFieldNotSerialized);
    d.Field("stepY", &PartDragController06::stepY, kFieldPrivate | kFieldNotSerialized);
    d.Method<&PartDragController06::PressBegan>("PressBegan");
    d.Method<&PartDragController06::BeginDragAt>("BeginDragAt").Params({"x", "y"});
    d.Method<&PartDragController06::PressMoved>("PressMoved");
    d.Method<&PartDragController06::DragTo>("DragTo").Params({"x", "y"});
    d.Method<&PartDragController06::EndDrag>("EndDrag");
    d.Method<&PartDragController06::OnFrameChanged>("OnFrameChanged", kMethodPublic | kMethodVirtual);
    d.Method<&PartDragController06::Undo>("Undo", kMethodPublic | kMethodVirtual);
    // The engine's pointer messages.
    d.Method<&PartDragController06::PressBegan>("OnCursorPress", kMethodPrivate);
    d.Method<&PartDragController06::PressMoved>("OnCursorDrag", kMethodPrivate);
    // Release goes straight to EndDrag, which tests the dragging flag itself, so a release without
    // a begun drag changes nothing.
    d.Method<&PartDragController06::EndDrag>("OnCursorRelease", kMethodPrivate);
    d.Method<&PartDragController06::Start>("Start", kMethodPrivate);
    d.Method<&PartDragController06::OnDisable>("OnDisable", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PartDragController06)

PartDragController06::PartDragController06()
    : undoPartPositions(managed::New<PositionStack>()), undoFollowerAPositions(managed::New<PositionStack>()),
      undoChainPositions(managed::New<PositionStack>()), undoFollowerBPositions(managed::New<PositionStack>()),
      undoFollowerCPositions(managed::New<PositionStack>()), undoFollowerDPositions(managed::New<PositionStack>()),
      undoSegment1Positions(managed::New<PositionStack>()), undoSegment2Positions(managed::New<PositionStack>()),
      undoSegment3Positions(managed::New<PositionStack>()), undoSegment4Positions(managed::New<PositionStack>()),
      undoOwnRotations(managed::New<RotationStack>()), undoPartnerRotations(managed::New<RotationStack>())
{
}

void PartDragController06::Start()
{
    if (IsUpToFrameEditorMode())
        FindSelectionHud();
    FindEditorAndViewCamera();
    // The rig has to be found before CaptureRig below, which hands this object on.
    rigObject = GameObject::FindWithTag(managed::String::Create(ContentNames::kFigureRigTag).Get());
    // The snapshot gets its five slots once and is reused by every press; TakeStarts writes into
    // it by chain index and does not allocate.
    startChainPositions = managed::NewArray<Vector3>(kChainLength);
    CaptureRig();
    TakeRestMaterials();
    LoadHighlightMaterial();
    FindFeedbackGraphic();
    SetUpRing(kRingGain);
    // A chain of another length would push and pop unequal shares of its
    // stack; such a controller starts no drag.
    if (!ChainIsWhole())
    {
        // A chain that was not assigned is reported as holding 0 objects.
        const int32_t count = chain ? chain->GetCount() : 0;
        const std::string line = "PartDragController06: the chain holds " + std::to_string(count) + " objects instead of " +
                                 std::to_string(kChainLength) + "; the part is not dragged";
        VeltoEngine::Debug::LogError(managed::String::Create(line.c_str()).Get());
    }
}

void PartDragController06::OnDisable()
{
    Unsubscribe(ChooseEditor(kChainEditor));
}

// A missing chain counts as not whole. BeginAt asks again at each press, so a chain changed after
// Start is still judged by its present length.
bool PartDragController06::ChainIsWhole()
{
    return chain && chain->GetCount() == kChainLength;
}

void PartDragController06::CaptureRig()
{
    CaptureJointPointsOf(rigObject);
}

// Both the holder and its SegmentFollower component are required here; StepTo calls this for
// holders 1 and 2 before the chain moves and for 3 and 4 after it.
void PartDragController06::FollowSegment(const Ref<GameObject>& holder)
{
    RequirePresent(RequirePresent(holder).GetComponent<SegmentFollower>()).Follow();
}

// Takes the state that one undo step will bring back. Positions are read through get_position and
// rotations through get_localRotation, and Undo writes them with the matching setters, so both
// sides have to change together.
void PartDragController06::TakeStarts()
{
    startPartPosition = PositionOf(part);
    startFollowerAPosition = PositionOf(followerA);
    startFollowerBPosition = PositionOf(followerB);
    startFollowerCPosition = PositionOf(followerC);
    startFollowerDPosition = PositionOf(followerD);
    // The loop runs over the chain's length but writes into five slots, which is why a drag may
    // begin only with a whole chain.
    GameObjectList& links = RequireValue(chain);
    for (int32_t k = 0; k < links.GetCount(); ++k)
        RequireElement(startChainPositions, k) = PositionOf(links.GetItem(k));
    startSegment1Position = PositionOf(segmentFollower1);
    startSegment2Position = PositionOf(segmentFollower2);
    startSegment3Position = PositionOf(segmentFollower3);
    startSegment4Position = PositionOf(segmentFollower4);
    // This is the rotation of the object carrying the controller, not of the dragged part, whose
    // rotation is not recorded.
    startOwnRotation = Posing::TransformOf(this)->get_localRotation();
    startPartnerRotation = RequireTransform(partner).get_localRotation();
}

void PartDragController06::PressBegan()
{
    if (MoreThanOneTouch())
        return;
    const Vector2 touch = FirstTouchPosition();
    BeginAt(touch.x, touch.y);
}

// Begins a drag at a given point without the touch count test that PressBegan makes. The chain
// test in BeginAt still applies.
void PartDragController06::BeginDragAt(float x, float y)
{
    BeginAt(x, y);
}

void PartDragController06::BeginAt(float x, float y)
{
    // Returning before dragging is set makes the later PressMoved, DragTo and EndDrag calls of
    // this press do nothing as well.
    if (!ChainIsWhole())
        return;
    const FrameEditorId editor = ChooseEditor(kChainEditor);
    dragging = true;
    Subscribe(editor);
    // The part's distance to the view camera is stored before the ScreenToWorld call below, which
    // is given only the two screen coordinates.
    depth = DistanceToViewCamera(PositionOf(part));
    SetCurrentFrameEdited(editor);
    // The first step measures the finger from here. Without a fresh point, the part would jump by
    // the distance between the last drag's end and this press.
    previousFingerPoint = ScreenToWorld(x, y);
    // StepTo measures part and partner from these two positions, so they have to start at the pose
    // of the press.
    lastPartPosition = PositionOf(part);
    lastPartnerPosition = PositionOf(partner);
    stepX = 0.0f;
    stepY = 0.0f;
    TakeStarts();
    CaptureRig();
    ShowOwnPress();
}

void PartDragController06::PressMoved()
{
    if (MoreThanOneTouch() || !dragging)
        return;
    const Vector2 touch = FirstTouchPosition();
    StepTo(touch.x, touch.y);
}

// The coordinates come from the caller, yet the touch count is still tested, so a second finger
// stops these steps as it does those of PressMoved.
void PartDragController06::DragTo(float x, float y)
{
    if (MoreThanOneTouch() || !dragging)
        return;
    StepTo(x, y);
}

// One drag step. The part moves first, then segment holders 1 and 2, the chain, holders 3 and 4,
// and the followers; the rig capture comes last so that it sees the finished pose.
void PartDragController06::StepTo(float x, float y)
{
    fingerPoint = ScreenToWorld(x, y);
    GetFrameEditor(ChooseEditor(kChainEditor)).SetPartMoved(editorObject.Get());
    // Resting the finger does not bring up the selection display, although the editor is told of a
    // moved part on every step.
    if (fingerPoint != previousFingerPoint && IsUpToFrameEditorMode())
        ShowSelection(true);
    Transform& moved = RequireTransform(part);
    // Adds the finger's motion to the part and so keeps the offset at which it was grabbed. With
    // the part at x 2, the previous finger point at 5 and the new one at 5.5, the result is 5.5 -
    // (5 - 2) = 2.5.
    moved.set_position(fingerPoint - (previousFingerPoint - moved.get_position()));
    FollowSegment(segmentFollower1);
    FollowSegment(segmentFollower2);

    // Read back after the two Follow calls, so that any shift they give the part counts in this
    // step.
    const Vector3 partPosition = moved.get_position();
    stepDirection = Vector3::Normalize(partPosition - lastPartPosition);
    const float stepLength = Vector3::Distance(partPosition, lastPartPosition);
    GameObjectList& links = RequireValue(chain);
    // The shares run 0.7, 0.5, 0.3, 0.1 and about -0.1 along the five objects. For a step of 1
    // unit the first link moves 0.7 units with the part, while the fifth moves 0.1 units the other
    // way. Another chain length or drop changes which links turn back.
    float share = kFirstChainShare;
    for (int32_t k = 0; k < links.GetCount(); ++k)
    {
        Transform& link = RequireTransform(links.GetItem(k));
        link.set_position(link.get_position() + stepDirection * share * stepLength);
        share -= kChainShareDrop;
    }
    FollowSegment(segmentFollower3);
    FollowSegment(segmentFollower4);

    // The ring needs the finger's distance in this step, so it is stepped before
    // previousFingerPoint is overwritten; afterwards the distance would be zero.
    SetOwnFeedback(StepRing(Vector3::Distance(fingerPoint, previousFingerPoint)));
    previousFingerPoint = fingerPoint;

    // FollowHeight takes its step from these members, not from arguments. They hold the part's
    // motion while A and B are moved and are then overwritten with the partner's for C and D, so
    // the two blocks must not be merged or swapped.
    stepX = partPosition.x - lastPartPosition.x;
    stepY = partPosition.y - lastPartPosition.y;
    stepZ = partPosition.z - lastPartPosition.z;
    FollowHeight(followerA, part);
    FollowHeight(followerB, part);
    // No line here places the partner directly; whatever moved it since the last step shows up as
    // this difference.
    const Vector3 partnerPosition = PositionOf(partner);
    stepX = partnerPosition.x - lastPartnerPosition.x;
    stepY = partnerPosition.y - lastPartnerPosition.y;
    stepZ = partnerPosition.z - lastPartnerPosition.z;
    FollowHeight(followerC, partner);
    FollowHeight(followerD, partner);
    // Both positions are read again after the followers moved, so a shift caused by them is not
    // counted as motion in the next step.
    lastPartPosition = PositionOf(part);
    lastPartnerPosition = PositionOf(partner);
    CaptureRig();
}

// Adds the current step to the follower's own position, so the distance between the two is not
// corrected if it has drifted.
void PartDragController06::FollowHeight(const Ref<GameObject>& follower, const Ref<GameObject>& reference)
{
    Transform& moved = RequireTransform(follower);
    Vector3 p = moved.get_position();
    GameObject& referenceObject = RequirePresent(reference);
    // At a height of -2.0 a reference without the keyword is above its floor of -2.153 and passes
    // vertical motion on, while one with the keyword is below -1.843 and does not. Standing
    // exactly on the floor counts as not above it.
    const float floor = NameHolds(referenceObject, ContentNames::kHighFloorNameKeyword) ? kKeywordFloor : kFloor;
    if (RequireTransform(reference).get_position().y > floor)
        p.y += stepY;
    // Applies whether or not the reference is above its floor. With a step of 0.1 in x and 0.2 in
    // y, a follower rises by 0.2 - 0.03 = 0.17 above the floor and sinks by 0.03 otherwise; motion
    // towards -x lifts it.
    p.y += kSidewaysSink * stepX;
    p.x += stepX;
    p.z += stepZ;
    moved.set_position(p);
}

bool PartDragController06::RecordIfMoved()
{
    // Only the part's position decides. A changed partner, follower or rotation alone records
    // nothing.
    if (!(startPartPosition != PositionOf(part)))
        return false;
    undoPartPositions->Push(startPartPosition);
    undoFollowerAPositions->Push(startFollowerAPosition);
    undoFollowerBPositions->Push(startFollowerBPosition);
    undoFollowerCPositions->Push(startFollowerCPosition);
    undoFollowerDPositions->Push(startFollowerDPosition);
    undoSegment1Positions->Push(startSegment1Position);
    undoSegment2Positions->Push(startSegment2Position);
    undoSegment3Positions->Push(startSegment3Position);
    undoSegment4Positions->Push(startSegment4Position);
    undoOwnRotations->Push(startOwnRotation);
    undoPartnerRotations->Push(startPartnerRotation);
    // Each recorded step puts five entries on this stack and one on each of the others. They go on
    // from first link to last, so Undo has to take them off from last to first.
    ChainPositionArray& starts = RequireValue(startChainPositions);
    for (int32_t k = 0; k < starts.GetLength(); ++k)
        undoChainPositions->Push(starts.Data()[k]);
    RecordUndoStep();
    return true;
}

void PartDragController06::EndDrag()
{
    if (!dragging)
        return;
    // Cleared before recording, so a second release call returns at the test above and cannot push
    // the same step again.
    dragging = false;
    RecordIfMoved();
    EndOwnRelease(ChooseEditor(kChainEditor));
}

// Closes the motion so far as a step of its own and makes the present pose the new start, so that
// a drag going on across the change later records only what follows. An unmoved part keeps its old
// starts.
void PartDragController06::OnFrameChanged()
{
    if (RecordIfMoved())
        TakeStarts();
}

// Takes one step off all stacks. None is tested for being empty, so a step recorded by
// RecordIfMoved has to exist, and a stack left out here would be one step out of line with the
// rest from then on.
void PartDragController06::Undo()
{
    const FrameEditorId editor = ChooseEditor(kChainEditor);
    SetCurrentFrameEdited(editor);
    PlaceAt(part, undoPartPositions->Pop());
    PlaceAt(followerA, undoFollowerAPositions->Pop());
    PlaceAt(followerB, undoFollowerBPositions->Pop());
    PlaceAt(followerC, undoFollowerCPositions->Pop());
    PlaceAt(followerD, undoFollowerDPositions->Pop());
    PlaceAt(segmentFollower1, undoSegment1Positions->Pop());
    PlaceAt(segmentFollower2, undoSegment2Positions->Pop());
    PlaceAt(segmentFollower3, undoSegment3Positions->Pop());
    PlaceAt(segmentFollower4, undoSegment4Positions->Pop());
    const VeltoEngine::Quaternion ownRotation = undoOwnRotations->Pop();
    const VeltoEngine::Quaternion partnerRotation = undoPartnerRotations->Pop();
    GameObjectList& links = RequireValue(chain);
    // Runs backwards to match the push order: the top entry belongs to the last link.
    for (int32_t k = links.GetCount() - 1; k >= 0; --k)
        PlaceAt(links.GetItem(k), undoChainPositions->Pop());
    CaptureRig();
    CaptureRig();
    // The recorded rotations are written after the captures above, so they stand whatever those do
    // to the two transforms; the capture that follows then sees the restored pose.
    Posing::TransformOf(this)->set_localRotation(ownRotation);
    RequireTransform(partner).set_localRotation(partnerRotation);
    CaptureRig();
    FinishUndo(editor);
}
} // namespace Manipulation
