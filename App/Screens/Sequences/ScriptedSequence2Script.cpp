#include "App/Screens/Sequences/ScriptedSequence2.h"

// Sequence 2's script, one row per state. Glides move the pointer, kind
// Glide, step 0.1 unless a row says otherwise; slot 4 is
// PartDragController10, 5 PartDragController11, 6 PartDragController01.
namespace Screens
{
// Named apart from the other members' tables, which share a build unit.
namespace table2
{
using namespace script;
using enum EditorCall;

// One row per state, as the script reads.
// clang-format off
constexpr Step kScript2[] = {
    // Chapter 1, select and drag a part, orbit the camera.
    State(0), CoverIn(),
    State(1), Wait(0.8f),
    State(2), ScreenShape(), RigPreset(2), Wait(0.2f),
    State(3), CoverOut(),
    State(4), CoverInactive(), CaptionOn(0), Glide(At(-122.88f, 138.24f)),
    State(5), Wait(0.4f),
    State(6), Press(), SlotBeginAt(4), CaptionOff(0), CaptionOn(1), Wait(0.2f),
    State(7), Glide(At(-138.24f, 138.24f), 4),
    State(8), Wait(0.2f),
    State(9), Release(), SlotEnd(4), Wait(0.4f),
    State(10), Glide(At(51.2f, 138.24f)),
    State(11), Wait(0.4f),
    State(12), Press(), Selection(SelectionCall::Clear), Wait(0.2f),
    State(13), Glide(At(71.68f, 145.92f), kOrbit),
    State(14), Glide(At(51.2f, 138.24f), kOrbit),
    State(15), Wait(0.2f),
    State(16), Release(), Wait(0.4f),
    // Chapter 2, next frame.
    State(17), CoverIn(),
    State(18), Turn(0.0f, 180.0f, 30.0f), Wait(0.2f),
    State(19), CoverOut(),
    State(20), CoverInactive(), CaptionOff(1), CaptionOn(2), Glide(At(266.24f, 84.48f), kGlide, 0.15f),
    State(21), Wait(0.4f),
    State(22), Press(), Wait(0.2f),
    State(23), Release(), Editor(GoToNextFrame), Wait(0.6f),
    // Chapter 3, pose the frame with three controllers.
    State(24), CoverIn(),
    State(25), Turn(0.0f, 0.0f, 30.0f), Place(At(-81.92f, 76.8f)), Wait(0.2f),
    State(26), CoverOut(),
    State(27), CoverInactive(), CaptionOff(2), CaptionOn(3), Glide(At(-138.24f, 138.24f)),
    State(28), Wait(0.4f),
    State(29), Press(), SlotBeginAt(4), Wait(0.2f),
    State(30), Glide(At(-143.36f, 134.4f), 4),
    State(31), Wait(0.2f),
    State(32), Release(), SlotEnd(4), Wait(0.4f),
    State(33), Glide(At(-189.44f, -130.56f)),
    State(34), Wait(0.4f),
    State(35), Press(), SlotBeginAt(5), Wait(0.2f),
    State(36), Glide(At(-199.68f, -122.88f), 5),
    State(37), Wait(0.2f),
    State(38), Release(), SlotEnd(5), Wait(0.4f),
    State(39), CaptionOff(3), CaptionOn(4), Glide(At(-176.128f, -122.88f)),
    State(40), Wait(0.4f),
    State(41), Press(), SlotBeginAt(6), CaptionOff(4), CaptionOn(5), Wait(0.2f),
    State(42), Glide(At(-176.128f, -84.48f), 6),
    State(43), Wait(0.2f),
    State(44), Release(), SlotEnd(6), Wait(0.4f),
    State(45), Glide(At(-199.68f, -122.88f)),
    State(46), Wait(0.4f),
    State(47), Press(), SlotBeginAt(5), Wait(0.2f),
    State(48), Glide(At(-209.92f, -122.88f), 5),
    State(49), Wait(0.2f),
    State(50), Release(), SlotEnd(5), Wait(0.8f),
    State(51), IkOn(), Wait(0.4f),
    // Chapter 4, camera set back behind the cover, playback.
    State(52), CoverIn(),
    State(53), Selection(SelectionCall::Clear), Confirm(0), Place(At(51.2f, 138.24f)), RigPreset(2), Glide(At(51.2f, 184.32f), kPan, 0.6f),
    State(54), Glide(At(102.4f, 138.24f), kOrbit, 0.6f),
    State(55), Release(), CoverOut(),
    State(56), CoverInactive(), CaptionOff(5), CaptionOn(6), Glide(At(-112.64f, -299.52f)),
    State(57), Wait(0.4f),
    State(58), Press(), Wait(0.2f),
    State(59), Release(), Editor(TogglePlayback), Wait(3.5f),
    State(60), Editor(TogglePlayback), End(),
};
// clang-format on
} // namespace table2

std::span<const Step> ScriptedSequence2::Script()
{
    return table2::kScript2;
}
} // namespace Screens
