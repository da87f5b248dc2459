#include "App/Screens/Sequences/ScriptedSequence3.h"

// Sequence 3's script, one row per state. Glides move the pointer, kind
// Glide, step 0.1 unless a row says otherwise; slot 4 is the
// PartDragController10 of dragPart10, 5 the PartDragController08 of
// dragParts08[partIndex] (per-frame deltas), 6 the PartDragController11 of
// dragParts11[partIndex]. PairOr(p, q) is p for every aspect index but 0.
namespace Screens
{
// Named apart from the other members' tables, which share a build unit.
namespace table3
{
using namespace script;
using enum EditorCall;

constexpr ScriptPoint kA[3] = {PairOr(At(-225.28f, 99.84f), At(-204.8f, 115.2f)), PairOr(At(-256.0f, 99.84f), At(-235.52f, 115.2f)),
                               PairOr(At(-286.72f, 99.84f), At(-266.24f, 115.2f))};
constexpr ScriptPoint kB[3] = {PairOr(At(-225.28f, 97.536f), At(-204.8f, 112.896f)), PairOr(At(-256.0f, 97.536f), At(-235.52f, 112.896f)),
                               PairOr(At(-286.72f, 97.536f), At(-266.24f, 112.896f))};
constexpr ScriptPoint kC[2] = {PairOr(At(-174.08f, -23.04f), At(-153.6f, 7.68f)), PairOr(At(-204.8f, -23.04f), At(-184.32f, 7.68f))};
constexpr ScriptPoint kD[2] = {PairOr(At(-163.84f, -26.88f), At(-143.36f, 3.84f)), PairOr(At(-194.56f, -24.576f), At(-174.08f, 3.84f))};

// One row per state, as the script reads.
// clang-format off
constexpr Step kScript3[] = {
    // Chapter 1, camera set-up behind the cover, drag with slot 4.
    State(0), CoverIn(),
    State(1), Wait(0.8f),
    State(2), ScreenShape(), IkOff(), Place(At(51.2f, 138.24f)), RigPreset(3), Glide(At(71.68f, 168.96f), kPan, 0.6f),
    State(3), Glide(At(102.4f, 153.6f), kOrbit, 0.6f),
    State(4), Place(At(102.4f, -84.48f)), CoverOut(),
    State(5), CoverInactive(), CaptionOn(0), Glide(At(-143.36f, 99.84f)),
    State(6), CaptionOn(1), Wait(0.4f),
    State(7), Press(), SlotBeginAt(4), Wait(0.2f),
    State(8), Glide(At(-143.36f, 97.536f), 4),
    State(9), Wait(0.2f),
    State(10), Release(), SlotEnd(4), Wait(0.4f),
    // Chapter 2, three parts turned with PartDragController08.
    State(11), SetPartIndex(0), Glide(kA[0], kGlide, 0.15f),
    State(12), Wait(0.4f),
    State(13), Press(), SlotBegin(5), Wait(0.2f),
    State(14), Glide(kB[0], 5),
    State(15), Wait(0.2f),
    State(16), Release(), SlotEnd(5), Wait(0.4f),
    State(17), SetPartIndex(1), Glide(kA[1], kGlide, 0.15f),
    State(18), Wait(0.4f),
    State(19), Press(), SlotBegin(5), Wait(0.2f),
    State(20), Glide(kB[1], 5),
    State(21), Wait(0.2f),
    State(22), Release(), SlotEnd(5), Wait(0.4f),
    State(23), SetPartIndex(2), Glide(kA[2], kGlide, 0.15f),
    State(24), Wait(0.4f),
    State(25), Press(), SlotBegin(5), Wait(0.2f),
    State(26), Glide(kB[2], 5),
    State(27), Wait(0.2f),
    State(28), Release(), SlotEnd(5), CoverIn(),
    // Chapter 3, next frame and confirm.
    State(29), Turn(0.0f, 180.0f, 30.0f), CaptionOff(1), CaptionOff(0), CaptionOn(2), Wait(0.2f),
    State(30), CoverOut(),
    State(31), CoverInactive(), Glide(At(266.24f, 84.48f)),
    State(32), Wait(0.4f),
    State(33), Press(), Wait(0.2f),
    State(34), Release(), Selection(SelectionCall::Clear), Editor(GoToNextFrame), Wait(0.6f),
    State(35), CoverIn(),
    State(36), Turn(0.0f, 0.0f, 30.0f), Confirm(0), RigPreset(3), Wait(0.2f),
    State(37), Editor(GoToNextFrame), IkUpdate(), CaptionOff(2), CaptionOn(3), Wait(0.2f),
    State(38), CoverOut(),
    // Chapter 4, two parts dragged with PartDragController11.
    State(39), CoverInactive(), Place(At(51.2f, -76.8f)), SetPartIndex(0), Glide(kC[0], kGlide, 0.15f),
    State(40), Wait(0.4f),
    State(41), Press(), SlotBeginAt(6), Wait(0.2f),
    State(42), Glide(kD[0], 6),
    State(43), Wait(0.2f),
    State(44), Release(), SlotEnd(6), Wait(0.4f),
    State(45), SetPartIndex(1), Glide(kC[1], kGlide, 0.15f),
    State(46), Wait(0.4f),
    State(47), Press(), SlotBeginAt(6), Wait(0.2f),
    State(48), Glide(kD[1], 6),
    State(49), Wait(0.2f),
    State(50), Release(), SlotEnd(6), Wait(0.4f),
    // Chapter 5, two more frames.
    State(51), CoverIn(),
    State(52), Turn(0.0f, 180.0f, 30.0f), Wait(0.2f),
    State(53), CoverOut(),
    State(54), CoverInactive(), Glide(At(266.24f, 84.48f)),
    State(55), Wait(0.4f),
    State(56), Press(), Wait(0.2f),
    State(57), Release(), Selection(SelectionCall::Clear), Editor(GoToNextFrame), IkUpdate(), Wait(0.8f),
    State(58), Press(), Wait(0.2f),
    State(59), Release(), Editor(GoToNextFrame), IkUpdate(), Wait(0.8f),
    State(60), IkOn(), Wait(0.4f),
    // Chapter 6, camera set back behind the cover, last button, hand-over.
    State(61), CoverIn(),
    State(62), CaptionOff(3), CaptionOn(4), Turn(0.0f, 0.0f, 30.0f), Confirm(0), Place(At(51.2f, 138.24f)), RigPreset(3),
        Glide(At(51.2f, 184.32f), kPan, 0.6f),
    State(63), Glide(At(102.4f, 138.24f), kOrbit, 0.6f),
    State(64), Release(), CoverOut(),
    State(65), CoverInactive(), Glide(At(-112.64f, -299.52f)),
    State(66), Wait(0.4f),
    State(67), Press(), Wait(0.2f),
    State(68), Release(), Editor(TogglePlayback), Wait(3.5f),
    State(69), Editor(TogglePlayback), Wait(0.4f),
    State(70), End(),
};
// clang-format on
} // namespace table3

std::span<const Step> ScriptedSequence3::Script()
{
    return table3::kScript3;
}
} // namespace Screens
