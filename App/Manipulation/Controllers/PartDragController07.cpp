/*
 * Turns a part by dragging so that the turn suits the way the controller is seen by the camera. A
 * press stores the part's rotation and picks a face and a quadrant from the camera's position and
 * right axis. Each drag step looks up that pair in a table and turns the part about one of the
 * controller's own axes, as they stood at the press, through the controller's position. Release
 * and frame change record the start rotation if the part has turned, and Undo sets it again.
 */
#include "App/Manipulation/Controllers/PartDragController07.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "App/Manipulation/Controllers/PartControllersKit.h"
#include "App/Manipulation/Controllers/Present.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Debug.h"

namespace Manipulation
{
using managed::Ref;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
constexpr EditorChoice kViewTurnEditor = EditorChoice::FirstSceneName;

// The values index the three angles in ApplyViewDrag, so they have to stay 0 to 2.
enum ViewAxis : int8_t
{
    kViewForward,
    kViewUp,
    kViewRight,
};

// How one face and quadrant turn the two steps: the axis and the sign of the
// horizontal amount, then of the vertical one. Faces 1 and 3 multiply both
// signs by the part's side.
struct ViewTurn
{
    ViewAxis horizontalAxis;
    int8_t horizontalSign;
    ViewAxis verticalAxis;
    int8_t verticalSign;
};

// Rows follow the order of the directions array in ChooseViewMapping, columns the quadrant chosen
// there. In face 0, quadrant 0, a horizontal amount of 10 turns by -10 about right and a vertical
// one of 10 by +10 about up. The two axes differ in every cell.
constexpr ViewTurn kViewTurns[6][4] = {
    // 0: forward toward the camera.
    {{kViewRight, -1, kViewUp, 1}, {kViewRight, 1, kViewUp, -1}, {kViewUp, 1, kViewRight, 1}, {kViewUp, -1, kViewRight, -1}},
    // 1: right.
    {{kViewForward, 1, kViewUp, 1}, {kViewForward, -1, kViewUp, -1}, {kViewUp, -1, kViewForward, 1}, {kViewUp, 1, kViewForward, -1}},
    // 2: up.
    {{kViewRight, 1, kViewForward, -1}, {kViewRight, -1, kViewForward, 1}, {kViewForward, 1, kViewRight, 1}, {kViewForward, -1, kViewRight, -1}},
    // 3: the reverse of right.
    {{kViewForward, 1, kViewUp, -1}, {kViewForward, -1, kViewUp, 1}, {kViewUp, -1, kViewForward, -1}, {kViewUp, 1, kViewForward, 1}},
    // 4: the reverse of forward (-H about up in quadrants 2 and 3 alike).
    {{kViewRight, 1, kViewUp, -1}, {kViewRight, -1, kViewUp, 1}, {kViewUp, -1, kViewRight, 1}, {kViewUp, -1, kViewRight, -1}},
    // 5: the reverse of up.
    {{kViewRight, -1, kViewForward, 1}, {kViewRight, 1, kViewForward, -1}, {kViewForward, 1, kViewRight, 1}, {kViewForward, -1, kViewRight, -1}},
};

// The transform of an object the scene assigned.
Ref<Transform> PartTransform(const Ref<VeltoEngine::GameObject>& object)
{
    return Posing::TransformOf(RequirePresent(object).get_transform().Get());
}

bool ShowsViewTurnSelection()
{
    const int32_t mode = AppMode();
    // Mode 5 and the modes above 7 get the plain highlight at the press instead.
    return mode < 5 || mode == 6 || mode == 7;
}

bool ViewTurnNameHolds(VeltoEngine::Object& object, const char* text)
{
    // Going through c_str ends the name at its first zero character; text behind it is not
    // searched.
    const std::string name = managed::String::ToUTF8(object.get_name().Get()).c_str();
    return name.find(text) != std::string::npos;
}
} // namespace

void PartDragController07::Describe(managed::ClassBuilder<PartDragController07>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartDragController07", kAppAssembly).Flags(kTypeSealed);
    d.Field("undoRotations", &PartDragController07::undoRotations, kFieldPrivate | kFieldNotSerialized);
    d.Field("startRotation", &PartDragController07::startRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("part", &PartDragController07::part, kFieldPublic);
    d.Field("faceIndex", &PartDragController07::faceIndex, kFieldPrivate | kFieldNotSerialized);
    d.Field("dragForward", &PartDragController07::dragForward, kFieldPrivate | kFieldNotSerialized);
    d.Field("dragUp", &PartDragController07::dragUp, kFieldPrivate | kFieldNotSerialized);
    d.Field("dragRight", &PartDragController07::dragRight, kFieldPrivate | kFieldNotSerialized);
    d.Field("rollQuadrant", &PartDragController07::rollQuadrant, kFieldPrivate | kFieldNotSerialized);
    d.Method<&PartDragController07::PressBegan>("PressBegan");
    d.Method<&PartDragController07::PressMoved>("PressMoved");
    d.Method<&PartDragController07::EndDrag>("EndDrag");
    d.Method<&PartDragController07::BeginDrag>("BeginDrag");
    d.Method<&PartDragController07::DragBy>("DragBy").Params({"dx", "dy"});
    d.Method<&PartDragController07::OnFrameChanged>("OnFrameChanged", kMethodPublic | kMethodVirtual);
    d.Method<&PartDragController07::Undo>("Undo", kMethodPublic | kMethodVirtual);
    d.Method<&PartDragController07::ChooseViewMapping>("ChooseViewMapping");
    d.Method<&PartDragController07::ApplyViewDrag>("ApplyViewDrag").Params({"a", "b"});
    // The engine's pointer messages.
    d.Method<&PartDragController07::PressBegan>("OnCursorPress", kMethodPrivate);
    d.Method<&PartDragController07::PressMoved>("OnCursorDrag", kMethodPrivate);
    d.Method<&PartDragController07::EndDrag>("OnCursorRelease", kMethodPrivate);
    d.Method<&PartDragController07::Start>("Start", kMethodPrivate);
    d.Method<&PartDragController07::Update>("Update", kMethodPrivate);
    d.Method<&PartDragController07::OnDisable>("OnDisable", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PartDragController07)

PartDragController07::PartDragController07() : undoRotations(managed::New<RotationStack>()) {}

void PartDragController07::Start()
{
    SetUpMember(ShowsViewTurnSelection(), true, kRingGain);
    // Face 0 and quadrant 0 are a valid table cell, so ApplyViewDrag has a mapping even before the
    // first press.
    faceIndex = 0;
    rollQuadrant = 0;
}

void PartDragController07::Update() {}

void PartDragController07::OnDisable()
{
    Unsubscribe(ChooseEditor(kViewTurnEditor));
}

void PartDragController07::PressBegan()
{
    if (MoreThanOneTouch())
        return;
    Press();
}

// Skips the touch count test of PressBegan, but Drag makes that test again at each step.
void PartDragController07::BeginDrag()
{
    Press();
}

void PartDragController07::Press()
{
    const FrameEditorId editor = ChooseEditor(kViewTurnEditor);
    dragging = true;
    SetCurrentFrameEdited(editor);
    // Taken before any turn of this drag, since it is both what the release compares with and what
    // Undo brings back.
    startRotation = PartTransform(part)->get_rotation();
    Subscribe(editor);
    SetDragBehaviourEnabled(true);
    SetOwnFeedback(kPressAlpha);
    ResetRing();
    if (ShowsViewTurnSelection())
        ShowSelection(false);
    else
        Highlight();
    // Chosen once per press. Drag does not choose again, so the mapping does not flip under the
    // finger when the turning brings another face towards the camera.
    ChooseViewMapping();
}

void PartDragController07::PressMoved()
{
    Drag(HorizontalDragAxis(), VerticalDragAxis());
}

void PartDragController07::DragBy(float dx, float dy)
{
    Drag(dx, dy);
}

void PartDragController07::Drag(float h, float v)
{
    if (MoreThanOneTouch() || !dragging)
        return;
    const auto [scaledH, scaledV] = ScaleDragAxes(h, v, kAxisGain);
    if (ShowsViewTurnSelection())
        ShowSelection(true);
    // The ring is stepped by the unscaled axes, so kAxisGain changes the turn but not the ring.
    SetOwnFeedback(StepRing(BothAxesAmount(h, v)));
    // Horizontal and vertical are applied as two turns, in this order; turns about different axes
    // do not commute. The minus signs cancel those in ApplyViewDrag: a scaledH of 3 goes in as b =
    // -3 and comes out as a horizontal amount of 3.
    ApplyViewDrag(0.0f, -scaledH);
    ApplyViewDrag(-scaledV, 0.0f);
}

void PartDragController07::ChooseViewMapping()
{
    Ref<Transform> own = Posing::TransformOf(this);
    const Vector3 forward = own->get_forward();
    const Vector3 up = own->get_up();
    const Vector3 right = own->get_right();
    // The last three entries are right, forward and up reversed by a half turn about a
    // perpendicular axis. The index becomes faceIndex, so the order must match the table's rows.
    const Vector3 directions[6] = {
        forward,
        right,
        up,
        Quaternion::AngleAxis(180.0f, up) * right,
        Quaternion::AngleAxis(180.0f, up) * forward,
        Quaternion::AngleAxis(180.0f, forward) * up,
    };
    Ref<Transform> camera = Posing::TransformOf(&RequirePresent(viewCamera));
    const Vector3 toCamera = camera->get_position() - own->get_position();
    // Lies above any angle between two directions, so the first candidate is taken; on a tie the
    // earlier face stays.
    float best = 720.0f;
    for (int32_t i = 0; i < 6; ++i)
    {
        const float angle = Vector3::Angle(toCamera, directions[i]);
        if (angle < best)
        {
            best = angle;
            faceIndex = i;
        }
    }

    const Vector3 cameraRight = camera->get_right();
    const bool facesUpOrDown = faceIndex == 2 || faceIndex == 5;
    // Measures how far the controller is rolled in the view. For the up and down faces the up axis
    // points along the view and says nothing about roll, so forward stands in.
    const float k = Vector3::Angle(facesUpOrDown ? forward : up, cameraRight);
    best = 720.0f;
    if (std::fabs(k) < best)
    {
        rollQuadrant = 0;
        best = std::fabs(k);
    }
    if (std::fabs(k - 180.0f) < best)
    {
        rollQuadrant = 1;
        best = std::fabs(k - 180.0f);
    }
    // Up to 45 degrees gives quadrant 0, from 135 on quadrant 1, and between them 2. For k = 80
    // the distances are 80, 100 and 10, so 2 wins.
    if (std::fabs(k - 90.0f) < best)
        rollQuadrant = 2;
    if (rollQuadrant == 2)
    {
        const bool facesSideways = faceIndex == 1 || faceIndex == 3;
        // A right angle alone does not tell which way round the view is, so a second axis decides:
        // k2 up to 90 keeps quadrant 2, while 120 is nearer to 180 and gives 3. Sideways faces use
        // forward because right points along the view there.
        const float k2 = Vector3::Angle(facesSideways ? forward : right, cameraRight);
        best = 720.0f;
        if (std::fabs(k2) < best)
        {
            rollQuadrant = 2;
            best = std::fabs(k2);
        }
        if (std::fabs(k2 - 180.0f) < best)
            rollQuadrant = 3;
    }

    char line[64];
    std::snprintf(line, sizeof(line), "view turn face %d quadrant %d", faceIndex, rollQuadrant);
    VeltoEngine::Debug::Log(managed::String::Create(line).Get());

    // Kept as they stood when the mapping was chosen; ApplyViewDrag turns about these and not
    // about the live axes.
    dragRight = right;
    dragUp = up;
    dragForward = forward;
}

void PartDragController07::ApplyViewDrag(float a, float b)
{
    // Both numbers index the table below, so a pair outside it turns nothing.
    if (faceIndex < 0 || faceIndex > 5 || rollQuadrant < 0 || rollQuadrant > 3)
        return;
    const ViewTurn& turn = kViewTurns[faceIndex][rollQuadrant];
    Transform& turned = *PartTransform(part);
    float side = 1.0f;
    // Only the sideways faces depend on the side. For face 1, quadrant 0 and a horizontal amount
    // of 4, a part whose name holds the marker turns by 4 about forward, any other by -4.
    if (faceIndex == 1 || faceIndex == 3)
        side = ViewTurnNameHolds(turned, ContentNames::kSideMarkerNameText) ? 1.0f : -1.0f;
    const float horizontal = -b;
    const float vertical = -a;
    float angles[3] = {0.0f, 0.0f, 0.0f};
    angles[turn.horizontalAxis] += side * static_cast<float>(turn.horizontalSign) * horizontal;
    angles[turn.verticalAxis] += side * static_cast<float>(turn.verticalSign) * vertical;
    // The pivot is the controller's position, read at each call, not the part's own.
    const Vector3 centre = Posing::TransformOf(this)->get_position();
    // Drag passes one amount at a time and zero for the other, so at most one of these three turns
    // has an effect per call from there.
    turned.RotateAround(centre, dragForward, angles[kViewForward]);
    turned.RotateAround(centre, dragUp, angles[kViewUp]);
    turned.RotateAround(centre, dragRight, angles[kViewRight]);
}

bool PartDragController07::RecordIfPartTurned()
{
    return RecordIfTurned(*PartTransform(part), startRotation, *undoRotations);
}

void PartDragController07::EndDrag()
{
    if (!dragging)
        return;
    // Cleared first, so a repeated release records nothing more.
    dragging = false;
    RecordIfPartTurned();
    EndOwnRelease(ChooseEditor(kViewTurnEditor));
}

void PartDragController07::OnFrameChanged()
{
    // A turn recorded here starts afresh from the present rotation; otherwise the release would
    // record the same stretch again.
    if (RecordIfPartTurned())
        startRotation = PartTransform(part)->get_rotation();
}

void PartDragController07::Undo()
{
    const FrameEditorId editor = ChooseEditor(kViewTurnEditor);
    SetCurrentFrameEdited(editor);
    // Pop is called without a count test, so a recorded turn has to exist.
    PartTransform(part)->set_rotation(undoRotations->Pop());
    FinishUndo(editor);
}
} // namespace Manipulation
