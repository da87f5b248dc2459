#include "App/Screens/Sequences/ScriptedSequence5.h"

// Sequence 5's script, one row per state, on the first frame editor. Glides
// move the pointer, kind Glide, step 0.1 unless a row says otherwise; slot 5
// is the PartDragController06 and slot 6 the PartDragController05 on
// dragParts[partIndex], both handed the trailing point. The T tables give a
// point by aspect index 0 to 4.
namespace Screens
{
// Named apart from the other members' tables, which share a build unit.
namespace table5
{
using namespace script;
using enum EditorCall;

constexpr float kX4[5] = {-184.32f, -184.32f, -194.56f, -194.56f, -199.68f};
constexpr float kX10[5] = {-61.44f, -71.68f, -81.92f, -92.16f, -102.4f};
constexpr float kX49[5] = {-235.52f, -245.76f, -256.0f, -266.24f, -266.24f};
constexpr ScriptPoint T4 = ByAspect(kX4, {30.72f, 30.72f, 30.72f, 30.72f, 30.72f});
constexpr ScriptPoint T7 = ByAspect(kX4, {7.68f, 7.68f, 7.68f, 7.68f, 7.68f});
constexpr ScriptPoint T10 = ByAspect(kX10, {30.72f, 23.04f, 23.04f, 23.04f, 23.04f});
constexpr ScriptPoint T13 = ByAspect(kX10, {23.04f, 15.36f, 15.36f, 15.36f, 15.36f});
constexpr ScriptPoint T24 = ByAspect({266.24f, 266.24f, 266.24f, 286.72f, 291.84f}, {84.48f, 84.48f, 84.48f, 84.48f, 84.48f});
constexpr ScriptPoint T35 = ByAspect(kX4, {84.48f, 84.48f, 84.48f, 84.48f, 69.12f});
constexpr ScriptPoint T41 = ByAspect(kX10, {46.08f, 38.4f, 38.4f, 38.4f, 38.4f});
constexpr ScriptPoint T49 = ByAspect(kX49, {-107.52f, -99.84f, -99.84f, -99.84f, -92.16f});
constexpr ScriptPoint T52 = ByAspect(kX49, {-69.12f, -61.44f, -61.44f, -61.44f, -53.76f});
constexpr ScriptPoint T55 = ByAspect({-655.36f, -665.6f, -696.32f, -706.56f, -737.28f}, {84.48f, 84.48f, 84.48f, 84.48f, 84.48f});

// One row per state, as the script reads.
// clang-format off
constexpr Step kScript5[] = {
    // Chapter 1, camera set-up behind the cover.
    State(0), CoverIn(),
    State(1), Wait(0.8f),
    State(2), ScreenShape(), Turn(0.0f, 0.0f, 30.0f), PlaceAndTarget(At(51.2f, 138.24f)), RigPreset(4), Glide(At(-92.16f, 138.24f), kOrbit, 0.6f),
    State(3), Release(), PlaceAndTarget(At(92.16f, -38.4f)), CoverOut(),
    // Chapter 2, two parts dragged with PartDragController06, orbit.
    State(4), CoverInactive(), CaptionOn(0), SetPartIndex(0), Glide(T4),
    State(5), Wait(0.4f),
    State(6), Press(), SlotBeginAt(5), CaptionOn(1), Wait(0.2f),
    State(7), Glide(T7, 5),
    State(8), Wait(0.2f),
    State(9), Release(), SlotEnd(5), Wait(0.4f),
    State(10), SetPartIndex(1), Glide(T10),
    State(11), Wait(0.4f),
    State(12), Press(), SlotBeginAt(5), Wait(0.2f),
    State(13), Glide(T13, 5),
    State(14), Wait(0.2f),
    State(15), Release(), SlotEnd(5), Wait(0.4f),
    State(16), Glide(At(20.48f, 61.44f)),
    State(17), Wait(0.4f),
    State(18), Press(), Selection(SelectionCall::Clear), Wait(0.2f),
    State(19), Glide(At(51.2f, 61.44f), kOrbit),
    State(20), Wait(0.2f),
    State(21), Release(), CaptionOff(0), CaptionOff(1), Wait(0.4f),
    // Chapter 3, next frame, confirm, eight frames forward.
    State(22), CoverIn(),
    State(23), Turn(0.0f, 180.0f, 30.0f), Place(At(153.6f, -15.36f)), CoverOut(),
    State(24), CoverInactive(), CaptionOn(2), Glide(T24),
    State(25), Wait(0.4f),
    State(26), Press(), Wait(0.2f),
    State(27), Release(), Editor(GoToNextFrame), Wait(0.4f),
    State(28), CaptionOff(2), CoverIn(),
    State(29), Turn(0.0f, 0.0f, 30.0f), Wait(0.2f),
    State(30), Confirm(0), Wait(0.6f),
    State(31), Place(At(153.6f, -15.36f)), Editor(GoToNextFrame), Editor(GoToNextFrame), Editor(GoToNextFrame), Editor(GoToNextFrame),
        Editor(GoToNextFrame), Editor(GoToNextFrame), Editor(GoToNextFrame), Editor(GoToNextFrame), CoverOut(),
    // Chapter 4, the two parts dragged again.
    State(32), CoverInactive(), SetPartIndex(0), Glide(T4),
    State(33), Wait(0.4f),
    State(34), Press(), SlotBeginAt(5), CaptionOn(3), Wait(0.2f),
    State(35), Glide(T35, 5),
    State(36), Wait(0.2f),
    State(37), Release(), SlotEnd(5), Wait(0.4f),
    State(38), SetPartIndex(1), Glide(T10),
    State(39), Wait(0.4f),
    State(40), Press(), SlotBeginAt(5), Wait(0.2f),
    State(41), Glide(T41, 5),
    State(42), Wait(0.2f),
    State(43), Release(), SlotEnd(5), Wait(0.4f),
    // Chapter 5, confirm, orbit, eleven frames forward.
    State(44), CaptionOff(3), CoverIn(),
    State(45), Turn(0.0f, 0.0f, 30.0f), Wait(0.2f),
    State(46), Confirm(0), Wait(0.6f),
    State(47), Place(At(153.6f, -15.36f)), Glide(At(122.88f, -15.36f), kOrbit),
    State(48), Editor(GoToNextFrame), Editor(GoToNextFrame), Editor(GoToNextFrame), Editor(GoToNextFrame), Editor(GoToNextFrame),
        Editor(GoToNextFrame), Editor(GoToNextFrame), Editor(GoToNextFrame), Editor(GoToNextFrame), Editor(GoToNextFrame),
        Editor(GoToNextFrame), CoverOut(),
    // Chapter 6, a drag with PartDragController05, one frame back.
    State(49), CoverInactive(), SetPartIndex(2), Glide(T49),
    State(50), Wait(0.4f),
    State(51), Press(), SlotBeginAt(6), CaptionOn(4), Wait(0.2f),
    State(52), Glide(T52, 6),
    State(53), Wait(0.2f),
    State(54), Release(), SlotEnd(6), Wait(0.4f),
    State(55), Glide(T55),
    State(56), Wait(0.4f),
    State(57), Press(), Selection(SelectionCall::Clear), Wait(0.2f),
    State(58), Release(), Editor(GoToPreviousFrame), Wait(0.6f),
    // Chapter 7, confirm and orbit behind the cover, last button, hand-over.
    State(59), CaptionOff(4), CoverIn(),
    State(60), Turn(0.0f, 0.0f, 30.0f), Confirm(0), Place(At(51.2f, 138.24f)), Glide(At(102.4f, 138.24f), kOrbit),
    State(61), Release(), CoverOut(),
    State(62), CoverInactive(), CaptionOn(5), Glide(At(-112.64f, -299.52f)),
    State(63), Wait(0.4f),
    State(64), Press(), Wait(0.2f),
    State(65), Release(), Editor(TogglePlayback), Wait(3.5f),
    State(66), Editor(TogglePlayback), Wait(0.4f),
    State(67), End(),
};
// clang-format on
} // namespace table5

std::span<const Step> ScriptedSequence5::Script()
{
    return table5::kScript5;
}
} // namespace Screens
