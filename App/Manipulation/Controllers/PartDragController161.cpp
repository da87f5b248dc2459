/*
 * Turns a part by the drag axes and makes two carried targets follow, by swinging them around a
 * pivot or by changing their height. The press stores the start values and picks the face, meaning
 * which way the controller's forward axis lies as seen from the camera; each move then applies a
 * horizontal and a vertical turn through that face. lastForward links the turns: it holds the
 * direction after the previous one, and the targets follow the difference. Release and frame
 * change record the rotation and both target positions together, and Undo restores all three.
 */
#include "App/Manipulation/Controllers/PartDragController161.h"

#include <cstdio>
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
using VeltoEngine::Quaternion;
using VeltoEngine::Space;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
constexpr EditorChoice kCarryTurnEditor = EditorChoice::EitherSceneName;

// The height of the point the distance ahead of the pivot along the
// direction.
float ProbeHeight(Vector3 pivotPosition, Vector3 direction)
{
    // For a positive probe distance, the result lies above the pivot exactly when the direction
    // points upward, which ApplyCameraDrag uses as a sign test.
    return (pivotPosition + direction * PartDragController161::kProbeDistance).y;
}

void LogTargetPosition(const char* when, Vector3 position)
{
    char line[96];
    // snprintf cuts the text at the buffer's size and still ends it with a null, so very large
    // coordinates shorten the line but cannot overrun it.
    std::snprintf(line, sizeof(line), "carried target %s (%.3f, %.3f, %.3f)", when, position.x, position.y, position.z);
    VeltoEngine::Debug::Log(managed::String::Create(line).Get());
}

void RaiseTarget(Transform& target, float by)
{
    Vector3 position = target.get_position();
    position.y += by;
    target.set_position(position);
}
} // namespace

void PartDragController161::Describe(managed::ClassBuilder<PartDragController161>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartDragController161", kAppAssembly).Flags(kTypeSealed);
    d.Field("undoRotations", &PartDragController161::undoRotations, kFieldPrivate | kFieldNotSerialized);
    d.Field("undoTargetAPositions", &PartDragController161::undoTargetAPositions, kFieldPrivate | kFieldNotSerialized);
    d.Field("undoTargetBPositions", &PartDragController161::undoTargetBPositions, kFieldPrivate | kFieldNotSerialized);
    d.Field("startRotation", &PartDragController161::startRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("startTargetAPosition", &PartDragController161::startTargetAPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("startTargetBPosition", &PartDragController161::startTargetBPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("part", &PartDragController161::part, kFieldPublic);
    d.Field("carriedTargetA", &PartDragController161::carriedTargetA, kFieldPublic);
    d.Field("carriedTargetB", &PartDragController161::carriedTargetB, kFieldPublic);
    d.Field("pivot", &PartDragController161::pivot, kFieldPublic);
    d.Field("followerObjectA", &PartDragController161::followerObjectA, kFieldPublic);
    d.Field("followerObjectB", &PartDragController161::followerObjectB, kFieldPublic);
    d.Field("lastForward", &PartDragController161::lastForward, kFieldPrivate | kFieldNotSerialized);
    d.Field("faceIndex", &PartDragController161::faceIndex, kFieldPrivate | kFieldNotSerialized);
    d.Field("raiseLogged", &PartDragController161::raiseLogged, kFieldPrivate | kFieldNotSerialized);
    d.Method<&PartDragController161::PressBegan>("PressBegan");
    d.Method<&PartDragController161::PressMoved>("PressMoved");
    d.Method<&PartDragController161::PressEnded>("PressEnded");
    d.Method<&PartDragController161::OnFrameChanged>("OnFrameChanged", kMethodPublic | kMethodVirtual);
    d.Method<&PartDragController161::Undo>("Undo", kMethodPublic | kMethodVirtual);
    d.Method<&PartDragController161::ChooseCameraFace>("ChooseCameraFace");
    d.Method<&PartDragController161::ApplyCameraDrag>("ApplyCameraDrag").Params({"a", "b"});
    // The engine's pointer messages.
    d.Method<&PartDragController161::PressBegan>("OnCursorPress", kMethodPrivate);
    d.Method<&PartDragController161::PressMoved>("OnCursorDrag", kMethodPrivate);
    d.Method<&PartDragController161::PressEnded>("OnCursorRelease", kMethodPrivate);
    d.Method<&PartDragController161::Start>("Start", kMethodPrivate);
    d.Method<&PartDragController161::Update>("Update", kMethodPrivate);
    d.Method<&PartDragController161::OnDisable>("OnDisable", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PartDragController161)

PartDragController161::PartDragController161()
    : undoRotations(managed::New<RotationStack>()), undoTargetAPositions(managed::New<PositionStack>()),
      undoTargetBPositions(managed::New<PositionStack>())
{
}

void PartDragController161::Start()
{
    SetUpMember(IsUpToFrameEditorMode(), true, kRingGain);
}

void PartDragController161::Update() {}

// Also ends the subscription of a drag that is cut short by disabling, where PressEnded does not
// run.
void PartDragController161::OnDisable()
{
    Unsubscribe(ChooseEditor(kCarryTurnEditor));
}

Transform& PartDragController161::Part()
{
    return *Posing::TransformOf(RequirePresent(part).get_transform().Get());
}

void PartDragController161::TakeStarts()
{
    startRotation = Part().get_rotation();
    startTargetAPosition = RequirePresent(carriedTargetA).get_position();
    startTargetBPosition = RequirePresent(carriedTargetB).get_position();
}

// Has to run after the part and the targets have reached their new places; both the drag and the
// undo call it last among their changes. Each of the two objects must carry a SegmentFollower.
void PartDragController161::CalibrateFollowers()
{
    RequirePresent(RequirePresent(followerObjectA).GetComponent<SegmentFollower>()).Calibrate();
    RequirePresent(RequirePresent(followerObjectB).GetComponent<SegmentFollower>()).Calibrate();
}

void PartDragController161::PressBegan()
{
    if (MoreThanOneTouch())
        return;
    const FrameEditorId editor = ChooseEditor(kCarryTurnEditor);
    dragging = true;
    raiseLogged = false;
    SetCurrentFrameEdited(editor);
    // The starts are taken before any turn, as they are what the undo will bring back.
    TakeStarts();
    Subscribe(editor);
    ShowOwnPress();
    // Needed before the first move, for it sets lastForward as well as the face.
    ChooseCameraFace();
}

// Compares forward with six directions, which are three perpendicular axes and their opposites: d0
// towards the camera, d1 sideways, d2 the upward one. With d0 (0, 0, -5) and up (0, 1, 0), d1 is
// (5, 0, 0) and d2 is (0, 25, 0); a forward of (-1, 0, 0) then gives face 3. The differing lengths
// do not matter, since only angles are compared.
void PartDragController161::ChooseCameraFace()
{
    Ref<Transform> own = Posing::TransformOf(this);
    const Vector3 d0 = Posing::TransformOf(&RequirePresent(viewCamera))->get_position() - own->get_position();
    const Vector3 forward = own->get_forward();
    lastForward = forward;
    const Vector3 d1 = Vector3::Cross(d0, own->get_up());
    const Vector3 d2 = Vector3::Cross(d1, d0);
    // Half a turn about a perpendicular axis reverses a vector, so entries 3, 4 and 5 are the
    // opposites of d1, d0 and d2. The switch in ApplyCameraDrag relies on this order.
    const Vector3 directions[6] = {
        d0,
        d1,
        d2,
        Quaternion::AngleAxis(180.0f, d2) * d1,
        Quaternion::AngleAxis(180.0f, d2) * d0,
        Quaternion::AngleAxis(180.0f, d0) * d2,
    };
    // Larger than any angle between two vectors, so the first entry is taken. On a tie the lower
    // index stays, because the test is strict.
    float best = 720.0f;
    for (int32_t i = 0; i < 6; ++i)
    {
        const float angle = Vector3::Angle(forward, directions[i]);
        if (angle < best)
        {
            best = angle;
            faceIndex = i;
        }
    }
}

// The turn goes to the part, but the direction is read from this controller's own transform, so
// the two have to turn together for the targets to follow.
void PartDragController161::ApplyCameraDrag(float a, float b)
{
    Vector3 angles(0.0f, 0.0f, 0.0f);
    // Sends the vertical amount a and the horizontal amount b to the part's own axes. Face 4,
    // looking away from the camera, uses the axes of face 0 with both signs reversed.
    switch (faceIndex)
    {
    case 0: angles = Vector3(0.0f, b, a); break;
    case 1:
    case 3: angles = Vector3(a, b, 0.0f); break;
    case 2:
    case 5: angles = Vector3(a, 0.0f, b); break;
    case 4: angles = Vector3(0.0f, -b, -a); break;
    default: break;
    }
    Part().RotateEulerInSpace(angles, Space::Self);

    const Vector3 forward = Posing::TransformOf(this)->get_forward();
    Transform& centre = RequirePresent(pivot);
    const Vector3 pivotPosition = centre.get_position();
    Transform& targetA = RequirePresent(carriedTargetA);
    Transform& targetB = RequirePresent(carriedTargetB);
    if (angles.y != 0.0f)
    {
        // Angle gives no sign, so the cross product supplies it. Going from (0, 0, 1) to (1, 0, 0)
        // the normal is (0, -1, 0), its probe lies below the pivot and the targets turn by +90
        // degrees; going to (-1, 0, 0) it points up and they turn by -90.
        const float swept = Vector3::Angle(lastForward, forward);
        const Vector3 normal = Vector3::Cross(forward, lastForward).get_normalized();
        const float signedAngle = ProbeHeight(pivotPosition, normal) > pivotPosition.y ? -swept : swept;
        targetA.RotateAround(pivotPosition, Vector3::get_up(), signedAngle);
        targetB.RotateAround(pivotPosition, Vector3::get_up(), signedAngle);
    }
    if (angles.x != 0.0f)
    {
        const float before = ProbeHeight(pivotPosition, lastForward.get_normalized());
        const float after = ProbeHeight(pivotPosition, forward.get_normalized());
        // The targets take over the change in height, not the height itself. A probe going from
        // 1.20 to 1.25 raises them by 0.05, and the way back lowers them by as much.
        const float diff = after - before;
        // Copied into a string at once, because the converted text is a temporary that ends with
        // this statement.
        const std::string name = managed::String::ToUTF8(centre.get_name().Get()).c_str();
        if (name.find(ContentNames::kHighFloorNameKeyword) != std::string::npos)
        {
            // At or below the limit the change is skipped, not trimmed, and as lastForward moves
            // on regardless, it is not made up later.
            if (after > kHighFloorHeight)
            {
                RaiseTarget(targetA, diff);
                RaiseTarget(targetB, diff);
            }
        }
        else if (after > kGroundHeight)
        {
            // The flag is copied before it is set, so that both lines of the same step are logged
            // and later steps of the press stay silent.
            const bool log = !raiseLogged;
            raiseLogged = true;
            if (log)
                LogTargetPosition("before", targetA.get_position());
            RaiseTarget(targetA, diff);
            RaiseTarget(targetB, diff);
            if (log)
                LogTargetPosition("after", targetA.get_position());
        }
    }
    // Updated even when neither block ran, as after a turn about z, so that the next call measures
    // its own turn alone.
    lastForward = forward;
}

void PartDragController161::PressMoved()
{
    if (MoreThanOneTouch() || !dragging)
        return;
    const auto [h, v, scaledH, scaledV] = ReadDragAxes(kAxisGain);
    if (IsUpToFrameEditorMode())
        ShowSelection(true);
    // The ring gets the raw axis amounts, the turns below the scaled ones.
    SetOwnFeedback(StepRing(BothAxesAmount(h, v)));
    // Two calls with one amount each keep the turns apart, so the angle or height measured in a
    // call comes from a single axis. On face 1 the first call swings the targets and the second
    // raises them; on face 0 the second turns about z and leaves them where they are. The vertical
    // turn uses axes already moved by the horizontal one.
    ApplyCameraDrag(0.0f, -scaledH);
    ApplyCameraDrag(-scaledV, 0.0f);
    if (IsEditorAScene())
        CalibrateFollowers();
}

// Only the rotation is tested, since the drag moves the targets along with a turn of the part. One
// push on each stack keeps the three equally deep.
bool PartDragController161::RecordIfPartTurned()
{
    if (!(Part().get_rotation() != startRotation))
        return false;
    undoRotations->Push(startRotation);
    undoTargetAPositions->Push(startTargetAPosition);
    undoTargetBPositions->Push(startTargetBPosition);
    RecordUndoStep();
    return true;
}

void PartDragController161::PressEnded()
{
    // Without this a release after a refused press would compare the part with old starts, and
    // could record an edit nobody made.
    if (!dragging)
        return;
    dragging = false;
    RecordIfPartTurned();
    EndOwnRelease(ChooseEditor(kCarryTurnEditor));
}

void PartDragController161::OnFrameChanged()
{
    // New starts are taken only after an edit was recorded, so the release adds a second step just
    // for what is turned after the frame change.
    if (RecordIfPartTurned())
        TakeStarts();
}

void PartDragController161::Undo()
{
    const FrameEditorId editor = ChooseEditor(kCarryTurnEditor);
    SetCurrentFrameEdited(editor);
    // The part goes first: if the targets hang beneath it, its turn would shift them, and setting
    // their stored positions afterwards corrects that. lastForward can stay as it is, because the
    // next press sets it anew.
    Part().set_rotation(undoRotations->Pop());
    RequirePresent(carriedTargetA).set_position(undoTargetAPositions->Pop());
    RequirePresent(carriedTargetB).set_position(undoTargetBPositions->Pop());
    if (IsEditorAScene())
        CalibrateFollowers();
    FinishUndo(editor);
}
} // namespace Manipulation
