#pragma once

#include <cstdint>
#include <span>

// The guided sequences' scripts as data: each member's script is one constant
// table of steps, read by one interpreter (SequenceRunner.h). A row opens
// with State(n) and lists that state's steps in the order its script gives;
// a row ends with its one yielding step (a wait, a glide or a cover fade) or
// with End. After a row the script goes on with state n + 1, so the table
// reads row by row against the script it was written from. Points carry one
// column per screen shape (aspect index 0 to 4); At gives the same point to
// all five.
namespace Screens
{
enum class StepKind : int32_t
{
    State,          // arg: the state number that opens a row
    ScreenShape,    // aspectRatios and aspectIndex
    CoverIn,        // cover active, fade 0 -> 1 (yields)
    CoverActive,    // cover active (a fade follows)
    FadeIn,         // fade 0 -> 1 (yields)
    CoverOut,       // fade 1 -> 0 (yields)
    CoverInactive,  //
    Wait,           // value: seconds (yields)
    Press,          // arg: 2 for both pointers
    Release,        // arg: 2 for both pointers
    Glide,          // point (second), arg: gesture kind, arg2: pointer count, value: step (< 0 keeps the last)
    GlideToTarget,  // the target set by an aim step; arg: kind, value: step
    CaptionOff,     // arg: index
    CaptionOn,      // arg: index
    Place,          // point: the pointer's anchored position and resting position
    PlaceSecond,    // point: the second pointer's, read back
    PlaceAndTarget, // point: placed, and the next glide's target
    StorePositions, // point, second: the resting positions only
    Turn,           // point x[0..2]: Euler angles of the pointer
    HidePointer,    //
    ShowPointer,    //
    SecondPointer,  // arg: 1 active, 0 inactive
    SlotBeginAt,    // arg: kind of the slot; BeginDragAt(pointerTarget)
    SlotBegin,      // arg: kind of the slot; BeginDrag()
    SlotEnd,        // arg: kind of the slot; EndDrag()
    SetPartIndex,   // arg
    Selection,      // arg: SelectionCall
    RigPreset,      // arg: preset
    Editor,         // arg: EditorCall, arg2: its integer argument
    Confirm,        // arg: choice
    IkEnabled,      // arg: 1 on, 0 off
    IkUpdate,       //
    AimAtButton,    // point: (kx, ky) per aspect; the first child of targetButtonParent
    AimAtPart,      // point: (kx, ky) per aspect; the part on the tagged camera's screen
    End,            // the editor's LoadPendingModeScene; the script ends
};

enum class SelectionCall : int32_t
{
    HandleSetA,
    HandleSetB,
    Clear,
};

enum class EditorCall : int32_t
{
    GoToNextFrame,
    GoToPreviousFrame,
    TogglePlayback,
    BeginPlayback,
    TogglePanel,
    ResetCurrentPose,
    OnButtonObject,
    OnNumberPanelObject,
    ToggleSidePanel,
    OpenNumberPanel,
    ShowFrameCountMessage,
    CloseSidePanel,
    ToggleAnimationPanel,
    OnTouchStrip,
    OnTouchPanel,
    ShowFrameNumber,
};

// Gesture kinds below the part-drag slots.
inline constexpr int32_t kGlide = 0;
inline constexpr int32_t kOrbit = 1;
inline constexpr int32_t kPan = 2;
inline constexpr int32_t kPinch = 3;

inline constexpr int32_t kAspectCount = 5;

struct ScriptPoint
{
    float x[kAspectCount] = {};
    float y[kAspectCount] = {};
};

constexpr ScriptPoint At(float x, float y)
{
    return ScriptPoint{{x, x, x, x, x}, {y, y, y, y, y}};
}

// A point by aspect index 0 to 4.
constexpr ScriptPoint ByAspect(const float (&x)[kAspectCount], const float (&y)[kAspectCount])
{
    ScriptPoint point;
    for (int32_t i = 0; i < kAspectCount; ++i)
    {
        point.x[i] = x[i];
        point.y[i] = y[i];
    }
    return point;
}

// p for every aspect index but 0, q for 0.
constexpr ScriptPoint PairOr(ScriptPoint p, ScriptPoint q)
{
    ScriptPoint point = p;
    point.x[0] = q.x[0];
    point.y[0] = q.y[0];
    return point;
}

inline constexpr float kDefaultStep = 0.1f;
inline constexpr float kKeepStep = -1.0f;

struct Step
{
    StepKind kind = StepKind::State;
    int32_t arg = 0;
    int32_t arg2 = 0;
    float value = 0.0f;
    ScriptPoint point{};
    ScriptPoint second{};
};

namespace script
{
constexpr Step State(int32_t n)
{
    return {StepKind::State, n};
}
constexpr Step ScreenShape()
{
    return {StepKind::ScreenShape};
}
constexpr Step CoverIn()
{
    return {StepKind::CoverIn};
}
constexpr Step CoverActive()
{
    return {StepKind::CoverActive};
}
constexpr Step FadeIn()
{
    return {StepKind::FadeIn};
}
constexpr Step CoverOut()
{
    return {StepKind::CoverOut};
}
constexpr Step CoverInactive()
{
    return {StepKind::CoverInactive};
}
constexpr Step Wait(float seconds)
{
    return {StepKind::Wait, 0, 0, seconds};
}
constexpr Step Press()
{
    return {StepKind::Press, 1};
}
constexpr Step PressBoth()
{
    return {StepKind::Press, 2};
}
constexpr Step Release()
{
    return {StepKind::Release, 1};
}
constexpr Step ReleaseBoth()
{
    return {StepKind::Release, 2};
}
constexpr Step Glide(ScriptPoint to, int32_t kind = kGlide, float step = kDefaultStep)
{
    return {StepKind::Glide, kind, 1, step, to};
}
constexpr Step GlideBoth(ScriptPoint to, ScriptPoint secondTo, int32_t kind, float step = kDefaultStep)
{
    return {StepKind::Glide, kind, 2, step, to, secondTo};
}
constexpr Step GlideToTarget(int32_t kind = kGlide, float step = kDefaultStep)
{
    return {StepKind::GlideToTarget, kind, 1, step};
}
constexpr Step CaptionOff(int32_t i)
{
    return {StepKind::CaptionOff, i};
}
constexpr Step CaptionOn(int32_t i)
{
    return {StepKind::CaptionOn, i};
}
constexpr Step Place(ScriptPoint at)
{
    return {StepKind::Place, 0, 0, 0.0f, at};
}
constexpr Step PlaceSecond(ScriptPoint at)
{
    return {StepKind::PlaceSecond, 0, 0, 0.0f, at};
}
constexpr Step PlaceAndTarget(ScriptPoint at)
{
    return {StepKind::PlaceAndTarget, 0, 0, 0.0f, at};
}
constexpr Step StorePositions(ScriptPoint first, ScriptPoint second)
{
    return {StepKind::StorePositions, 0, 0, 0.0f, first, second};
}
constexpr Step Turn(float a, float b, float c)
{
    return {StepKind::Turn, 0, 0, 0.0f, ScriptPoint{{a, b, c, 0.0f, 0.0f}, {}}};
}
constexpr Step HidePointer()
{
    return {StepKind::HidePointer};
}
constexpr Step ShowPointer()
{
    return {StepKind::ShowPointer};
}
constexpr Step SecondPointer(bool active)
{
    return {StepKind::SecondPointer, active ? 1 : 0};
}
constexpr Step SlotBeginAt(int32_t kind)
{
    return {StepKind::SlotBeginAt, kind};
}
constexpr Step SlotBegin(int32_t kind)
{
    return {StepKind::SlotBegin, kind};
}
constexpr Step SlotEnd(int32_t kind)
{
    return {StepKind::SlotEnd, kind};
}
constexpr Step SetPartIndex(int32_t index)
{
    return {StepKind::SetPartIndex, index};
}
constexpr Step Selection(SelectionCall call)
{
    return {StepKind::Selection, static_cast<int32_t>(call)};
}
constexpr Step RigPreset(int32_t preset)
{
    return {StepKind::RigPreset, preset};
}
constexpr Step Editor(EditorCall call, int32_t argument = 0)
{
    return {StepKind::Editor, static_cast<int32_t>(call), argument};
}
constexpr Step Confirm(int32_t choice)
{
    return {StepKind::Confirm, choice};
}
constexpr Step IkOn()
{
    return {StepKind::IkEnabled, 1};
}
constexpr Step IkOff()
{
    return {StepKind::IkEnabled, 0};
}
constexpr Step IkUpdate()
{
    return {StepKind::IkUpdate};
}
constexpr Step AimAtButton(ScriptPoint k)
{
    return {StepKind::AimAtButton, 0, 0, 0.0f, k};
}
constexpr Step AimAtPart(ScriptPoint k)
{
    return {StepKind::AimAtPart, 0, 0, 0.0f, k};
}
constexpr Step End()
{
    return {StepKind::End};
}
} // namespace script

// Whether the step ends its row with a yield.
constexpr bool Yields(StepKind kind)
{
    return kind == StepKind::CoverIn || kind == StepKind::FadeIn || kind == StepKind::CoverOut || kind == StepKind::Wait ||
           kind == StepKind::Glide || kind == StepKind::GlideToTarget;
}

// The steps of state n of a script (empty when the script has no such state).
std::span<const Step> StateRow(std::span<const Step> script, int32_t state);
// The highest state number of a script.
int32_t LastState(std::span<const Step> script);
} // namespace Screens
