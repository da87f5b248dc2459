/*
 * Holds the first guided sequence as data: a constexpr table of steps grouped under State rows
 * numbered 0 to 121, which Script() hands to the runner. Where the camera or the frame has to be
 * set back, the cover goes up first and comes down afterwards, so the jump is not seen. Pointer
 * rows and effect rows are separate: state 51 presses at the next-frame button, and state 52 calls
 * GoToNextFrame itself. A button moved in the scene therefore needs new coordinates here, while
 * its call stays the same.
 */
#include "App/Screens/Sequences/ScriptedSequence1.h"

// Sequence 1's script, one row per state. Glides move one pointer, kind
// Glide, step 0.1 unless a row says otherwise; slot 4 is PartDragController10.
namespace Screens
{
// Named apart from the other members' tables, which share a build unit.
namespace table1
{
using namespace script;
using enum EditorCall;

// Must equal the kind that ScriptedSequence1::Slot and DriveSlot test for. With another number
// Slot returns its empty slot and DriveSlot does nothing, so the pointer would still glide but the
// part would stay where it is. A drag passes this value to SlotBeginAt, Glide and SlotEnd; states
// 30 and 31 leave out the glide, which makes them a plain tap.
constexpr int32_t kSlot10 = 4;

// The chapter 7 buttons along the bottom edge, by aspect index 0 to 4.
constexpr ScriptPoint kPlayButton =
    ByAspect({-276.48f, -286.72f, -296.96f, -307.2f, -322.56f}, {-299.52f, -299.52f, -299.52f, -284.16f, -280.32f});
// Lies 92.16 to the left of kPlayButton at each aspect index, with the same heights: index 0 gives
// -276.48 - 92.16 = -368.64. If the row of buttons moves, these points have to move together.
constexpr ScriptPoint kPanelButton =
    ByAspect({-368.64f, -378.88f, -389.12f, -399.36f, -414.72f}, {-299.52f, -299.52f, -299.52f, -284.16f, -280.32f});
// Used twice, in state 77 for the pose panel and in state 89 for the number panel, so a change
// here moves the pointer in both places. Only x depends on the aspect index, going 10.24 further
// left with each one.
constexpr ScriptPoint kPanelChoice = ByAspect({-204.8f, -215.04f, -225.28f, -235.52f, -245.76f}, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
// The third button of the row, 92.16 to the right of kPlayButton: index 4 gives -322.56 + 92.16 =
// -230.4.
constexpr ScriptPoint kSideButton =
    ByAspect({-184.32f, -194.56f, -204.8f, -215.04f, -230.4f}, {-299.52f, -299.52f, -299.52f, -284.16f, -280.32f});
// An offset and not a position, hence hundredths where the points above have hundreds. State 85
// gives it to AimAtButton and then glides to the target found that way, so it must not be passed
// to Glide as a point.
constexpr ScriptPoint kNumberButtonOffset = ByAspect({0.04f, 0.02f, 0.01f, -0.005f, -0.014f}, {-0.04f, -0.04f, -0.04f, -0.042f, -0.043f});

// One row per state, as the script reads.
// clang-format off
constexpr Step kScript1[] = {
    // Chapter 1, orbit with one finger.
    State(0), CoverIn(),
    State(1), Wait(0.8f),
    State(2), ScreenShape(), CoverOut(),
    State(3), CoverInactive(), CaptionOn(0), Wait(0.4f),
    State(4), Press(), Glide(At(-51.2f, -38.4f), kOrbit),
    State(5), Wait(0.2f),
    State(6), Glide(At(-122.88f, -38.4f), kOrbit),
    State(7), Wait(0.6f),
    State(8), Glide(At(-10.24f, -38.4f), kOrbit),
    State(9), Release(), Wait(0.4f),
    State(10), HidePointer(), CaptionOff(0), CaptionOn(1), Wait(0.8f),
    // Chapter 2, pan with two fingers.
    State(11), PlaceSecond(At(51.2f, 38.4f)), SecondPointer(true), ShowPointer(), Wait(0.6f),
    State(12), PressBoth(), GlideBoth(At(-112.64f, -38.4f), At(-51.2f, 38.4f), kPan),
    State(13), ReleaseBoth(), Wait(0.4f),
    State(14), HidePointer(), SecondPointer(false), Wait(0.8f),
    // Chapter 3, pinch zoom.
    State(15), CoverIn(),
    State(16), RigPreset(1), CaptionOff(1), CaptionOn(2), Wait(0.2f),
    State(17), CoverOut(),
    State(18), CoverInactive(), PlaceSecond(At(122.88f, 92.16f)), Place(At(-51.2f, -38.4f)), ShowPointer(), SecondPointer(true), Wait(0.4f),
    State(19), PressBoth(), Wait(0.2f),
    State(20), GlideBoth(At(-10.24f, -7.68f), At(71.68f, 53.76f), kPinch),
    State(21), Wait(0.4f),
    State(22), GlideBoth(At(-51.2f, -38.4f), At(122.88f, 92.16f), kPinch),
    State(23), Wait(0.4f),
    State(24), GlideBoth(At(-40.96f, -30.72f), At(112.64f, 84.48f), kPinch, 0.2f),
    State(25), ReleaseBoth(), Wait(0.4f),
    State(26), HidePointer(), SecondPointer(false), CaptionOff(2), CaptionOn(3), Wait(0.8f),
    // Chapter 4, select a body part, its handle sets, drag it.
    State(27), ShowPointer(), Wait(0.6f),
    State(28), Glide(At(-122.88f, 138.24f)),
    State(29), Wait(0.4f),
    State(30), Press(), SlotBeginAt(kSlot10), Wait(0.2f),
    State(31), Release(), SlotEnd(kSlot10), CaptionOff(3), CaptionOn(4), Wait(0.2f),
    State(32), Glide(At(-327.68f, 153.6f)),
    State(33), Press(), Selection(SelectionCall::HandleSetB), Wait(0.2f),
    State(34), Release(), Wait(0.2f),
    State(35), Glide(At(-378.88f, 153.6f)),
    State(36), Press(), Selection(SelectionCall::HandleSetA), Wait(0.2f),
    State(37), Release(), CaptionOff(4), CaptionOn(5), Wait(0.6f),
    State(38), Glide(At(-122.88f, 138.24f)),
    State(39), Wait(0.2f),
    State(40), Press(), SlotBeginAt(kSlot10), Wait(0.2f),
    State(41), Glide(At(-81.92f, 168.96f), kSlot10),
    State(42), Wait(0.2f),
    State(43), Release(), SlotEnd(kSlot10), Wait(0.4f),
    State(44), HidePointer(), Wait(0.8f),
    // Chapter 5, next frame.
    State(45), CoverIn(),
    State(46), Selection(SelectionCall::Clear), Editor(GoToPreviousFrame), RigPreset(0), CaptionOff(5), CaptionOn(6), Wait(0.2f),
    State(47), CoverOut(),
    State(48), CoverInactive(), Place(At(143.36f, 15.36f)), Turn(0.0f, 180.0f, 30.0f), ShowPointer(), Wait(0.6f),
    State(49), Glide(ByAspect({266.24f, 266.24f, 266.24f, 286.72f, 291.84f}, {84.48f, 84.48f, 84.48f, 84.48f, 84.48f})),
    State(50), Wait(0.4f),
    State(51), Press(), Wait(0.2f),
    State(52), Release(), Editor(GoToNextFrame), Wait(0.6f),
    State(53), HidePointer(), Wait(0.8f),
    // Chapter 6, pose the new frame.
    State(54), CoverIn(),
    State(55), CaptionOff(6), CaptionOn(7), Wait(0.2f),
    State(56), CoverOut(),
    State(57), CoverInactive(), Place(At(-30.72f, -15.36f)), Turn(0.0f, 0.0f, 30.0f), ShowPointer(), Wait(0.6f),
    State(58), Glide(At(-112.64f, 168.96f)),
    State(59), Wait(0.2f),
    State(60), Press(), SlotBeginAt(kSlot10), Wait(0.2f),
    State(61), Glide(At(-112.64f, 138.24f), kSlot10),
    State(62), Wait(0.2f),
    State(63), Release(), SlotEnd(kSlot10), Wait(0.4f),
    State(64), HidePointer(), Wait(0.8f),
    // Chapter 7, editor buttons.
    State(65), CoverActive(), CaptionOff(7), CaptionOn(10), FadeIn(),
    State(66), Turn(0.0f, 0.0f, 30.0f), Confirm(0), Wait(0.6f),
    State(67), Editor(GoToNextFrame), Editor(GoToNextFrame), Editor(GoToNextFrame), Place(At(51.2f, 138.24f)), Release(), ShowPointer(), CoverOut(),
    State(68), Selection(SelectionCall::Clear), CoverInactive(), Wait(0.4f),
    State(69), Glide(kPlayButton),
    State(70), Wait(0.4f),
    State(71), Press(), Wait(0.2f),
    State(72), Release(), Editor(BeginPlayback), Wait(0.8f),
    State(73), CaptionOff(10), CaptionOn(11), Glide(kPanelButton),
    State(74), Wait(0.4f),
    State(75), Press(), Wait(0.2f),
    State(76), Release(), Editor(TogglePanel), Wait(0.4f),
    State(77), Glide(kPanelChoice),
    State(78), Wait(0.4f),
    State(79), Press(), Wait(0.2f),
    State(80), Release(), Editor(ResetCurrentPose, 1), Editor(OnButtonObject), Wait(0.8f),
    State(81), CaptionOff(11), CaptionOn(12), Glide(kSideButton),
    State(82), Wait(0.4f),
    State(83), Press(), Wait(0.2f),
    State(84), Release(), Editor(ToggleSidePanel), Wait(0.4f),
    State(85), AimAtButton(kNumberButtonOffset), GlideToTarget(),
    State(86), Wait(0.4f),
    State(87), Press(), Wait(0.2f),
    State(88), Release(), Editor(OpenNumberPanel, 1), Wait(0.4f),
    State(89), Glide(kPanelChoice),
    State(90), Wait(0.4f),
    State(91), Press(), Wait(0.2f),
    State(92), Release(), Editor(ShowFrameCountMessage), Editor(OnNumberPanelObject), Editor(CloseSidePanel), Wait(0.8f),
    // Chapter 8, the camera is set back while the cover is up.
    State(93), CoverIn(),
    State(94), Selection(SelectionCall::Clear), Confirm(0), CaptionOff(12), CaptionOn(8), RigPreset(4), Place(At(-30.72f, -15.36f)),
        Glide(At(61.44f, -61.44f), kOrbit, 0.6f),
    State(95), StorePositions(At(-81.92f, -61.44f), At(153.6f, 115.2f)), GlideBoth(At(-10.24f, -7.68f), At(71.68f, 53.76f), kPinch, 0.6f),
    State(96), CoverOut(),
    State(97), CoverInactive(), Wait(0.8f),
    // Chapter 9, playback, animation panel and frame strip.
    State(98), Place(At(-30.72f, -15.36f)), ShowPointer(), Wait(0.6f),
    State(99), Glide(At(-112.64f, -299.52f)),
    State(100), Wait(0.4f),
    State(101), Press(), Wait(0.2f),
    State(102), Release(), Editor(TogglePlayback), Wait(1.5f),
    State(103), Editor(TogglePlayback), HidePointer(), CaptionOff(8), CaptionOn(9), Wait(0.8f),
    State(104), Place(At(-542.72f, 168.96f)), ShowPointer(), Wait(0.6f),
    State(105), Glide(ByAspect({-634.88f, -634.88f, -696.32f, -737.28f, -737.28f}, {337.92f, 337.92f, 322.56f, 307.2f, 307.2f})),
    State(106), Wait(0.4f),
    State(107), Press(), Wait(0.2f),
    State(108), Release(), Editor(ToggleAnimationPanel), Wait(0.6f),
    State(109), Glide(ByAspect({-491.52f, -491.52f, -532.48f, -573.44f, -573.44f}, {184.32f, 184.32f, 168.96f, 153.6f, 153.6f})),
    State(110), Wait(0.4f),
    State(111), Press(), Wait(0.2f),
    State(112), Release(), Editor(OnTouchStrip), Editor(OnTouchPanel), Wait(0.6f),
    State(113), Glide(At(-204.8f, 7.68f)),
    State(114), Wait(0.4f),
    State(115), Press(), Wait(0.2f),
    State(116), Release(), Confirm(1), Glide(At(-112.64f, -299.52f)),
    State(117), Wait(0.4f),
    State(118), Press(), Wait(0.2f),
    State(119), Release(), Editor(TogglePlayback), Wait(3.5f),
    State(120), Editor(TogglePlayback), HidePointer(), Wait(0.8f),
    State(121), Editor(ShowFrameNumber), End(),
};
// clang-format on
} // namespace table1

// Glides start from where the pointers were left, so a changed target also alters the next
// movement. State 11 places just the second pointer, and the pan begins where state 8 left the
// first, at (-10.24, -38.4). Both then move 102.4 to the left, which keeps their distance and
// makes a pure pan. The pinch changes the distance instead: the pointers start 217.6 apart in
// state 18, close to 102.4 in state 20, open again to 217.6 in state 22 and end at 192 in state
// 24.
std::span<const Step> ScriptedSequence1::Script()
{
    // The table has static storage, so the span never dangles. Rows that belong together must stay
    // paired when the table is edited: a caption is switched off in the step group that switches
    // on the next, SlotEnd follows each SlotBeginAt, and TogglePlayback comes in twos (states 102
    // and 103, 119 and 120) with the playing time as the wait between them. Caption indices must
    // stay within the captions array; this script uses 0 to 12, with 10 to 12 shown before 8 and
    // 9.
    return table1::kScript1;
}
} // namespace Screens
