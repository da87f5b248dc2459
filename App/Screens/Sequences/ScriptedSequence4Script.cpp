#include "App/Screens/Sequences/ScriptedSequence4.h"

// Sequence 4's script, one row per state. Glides move the pointer, kind
// Glide, step 0.1 unless a row says otherwise; every slot is the controller
// on dragParts[partIndex]: 4 PartDragController11 and 7 PartDragController10
// (the trailing point), 5 PartDragController07 (the pointer's deltas), 6
// PartDragController09 (the trailing point's deltas). The T tables give a
// point by aspect index 0 to 4.
namespace Screens
{
// Named apart from the other members' tables, which share a build unit.
namespace table4
{
using namespace script;
using enum EditorCall;

constexpr float kRowY[5] = {145.92f, 145.92f, 144.384f, 142.848f, 139.008f};
constexpr float kLowY[5] = {84.48f, 69.12f, 61.44f, 61.44f, 61.44f};
constexpr ScriptPoint T4 = ByAspect({102.4f, 81.92f, 66.56f, 56.32f, 43.008f}, {135.936f, 135.936f, 134.4f, 132.864f, 129.024f});
constexpr ScriptPoint T7 = ByAspect({0.0f, -20.48f, -35.84f, -46.08f, -65.536f}, kRowY);
constexpr ScriptPoint T13 = ByAspect({-256.0f, -256.0f, -271.36f, -281.6f, -290.816f}, kRowY);
constexpr ScriptPoint T16 = ByAspect({-414.72f, -378.88f, -378.88f, -389.12f, -399.36f}, kRowY);
constexpr ScriptPoint T28 = ByAspect({-296.96f, -256.0f, -271.36f, -281.6f, -290.816f}, kRowY);
constexpr ScriptPoint T31 = ByAspect({-245.76f, -204.8f, -220.16f, -230.4f, -239.616f}, {149.76f, 149.76f, 148.224f, 146.688f, 142.848f});
constexpr ScriptPoint T38 = ByAspect({266.24f, 266.24f, 266.24f, 286.72f, 291.84f}, {84.48f, 84.48f, 84.48f, 84.48f, 84.48f});
constexpr ScriptPoint T49 = ByAspect({-163.84f, -163.84f, -184.32f, -184.32f, -184.32f}, kLowY);
constexpr ScriptPoint T52 = ByAspect({-153.6f, -153.6f, -174.08f, -174.08f, -174.08f}, kLowY);
constexpr ScriptPoint T55 = ByAspect({-10.24f, -30.72f, -40.96f, -46.08f, -56.32f}, kLowY);
constexpr ScriptPoint T60 = ByAspect({-148.48f, -148.48f, -168.96f, -168.96f, -168.96f}, {76.8f, 61.44f, 53.76f, 53.76f, 53.76f});
constexpr float kY66[5] = {230.4f, 230.4f, 215.04f, 215.04f, 215.04f};
constexpr ScriptPoint kStart66 = ByAspect({-250.88f, -250.88f, -250.88f, -250.88f, -250.88f}, kY66);
constexpr ScriptPoint kEnd69 = ByAspect({-148.48f, -148.48f, -148.48f, -148.48f, -148.48f}, kY66);
constexpr ScriptPoint kPartOffset = ByAspect({0.04f, 0.02f, 0.01f, -0.005f, -0.014f}, {-0.04f, -0.04f, -0.04f, -0.042f, -0.043f});

// One row per state, as the script reads.
// clang-format off
constexpr Step kScript4[] = {
    // Chapter 1, start.
    State(0), CoverIn(),
    State(1), Wait(0.8f),
    State(2), ScreenShape(), CoverOut(),
    State(3), CoverInactive(), Place(At(0.0f, 0.0f)), CaptionOn(0), Wait(0.4f),
    // Chapter 2, two parts dragged with PartDragController11.
    State(4), SetPartIndex(0), Glide(T4),
    State(5), Wait(0.4f),
    State(6), Press(), SlotBeginAt(4), CaptionOff(0), CaptionOn(1), Wait(0.2f),
    State(7), Glide(T7, 4),
    State(8), Wait(0.2f),
    State(9), Release(), SlotEnd(4), Wait(0.4f),
    State(10), AimAtPart(kPartOffset), GlideToTarget(kGlide, 0.1f),
    State(11), Wait(0.4f),
    State(12), CaptionOff(1), Press(), SetPartIndex(1), SlotBeginAt(4), Wait(0.2f),
    State(13), Glide(T13, 4),
    State(14), Wait(0.2f),
    State(15), Release(), SlotEnd(4), CaptionOn(2), Wait(0.4f),
    // Chapter 3, handle set B and a small orbit.
    State(16), Glide(T16),
    State(17), Wait(0.4f),
    State(18), Press(), Selection(SelectionCall::HandleSetB), Wait(0.2f),
    State(19), Release(), Wait(0.4f),
    State(20), Glide(At(-327.68f, 0.0f)),
    State(21), Wait(0.4f),
    State(22), Press(), Selection(SelectionCall::Clear), Wait(0.2f),
    State(23), Glide(At(-317.44f, 7.68f), kOrbit),
    State(24), Wait(0.2f),
    State(25), Glide(At(-327.68f, 0.0f), kOrbit),
    State(26), Wait(0.2f),
    State(27), Release(), Wait(0.4f),
    // Chapter 4, a part turned with PartDragController07.
    State(28), Glide(T28),
    State(29), Wait(0.4f),
    State(30), Press(), SetPartIndex(2), SlotBegin(5), Wait(0.2f),
    State(31), Glide(T31, 5),
    State(32), Wait(0.2f),
    State(33), Release(), SlotEnd(5), CaptionOff(2), Wait(0.4f),
    // Chapter 5, confirm, next frame, orbit.
    State(34), IkOn(), CoverIn(),
    State(35), Turn(0.0f, 180.0f, 30.0f), Wait(0.2f),
    State(36), Confirm(0), Wait(0.6f),
    State(37), IkOff(), IkUpdate(), Place(At(153.6f, -15.36f)), CoverOut(),
    State(38), CoverInactive(), Glide(T38),
    State(39), CaptionOn(3), Wait(0.4f),
    State(40), Press(), Wait(0.2f),
    State(41), Release(), IkOff(), Editor(GoToNextFrame), IkUpdate(), Wait(0.6f),
    State(42), CaptionOff(3), CoverIn(),
    State(43), Turn(0.0f, 0.0f, 30.0f), Wait(0.2f),
    State(44), Place(At(10.24f, -15.36f)), CoverOut(),
    State(45), CoverInactive(), Press(), Selection(SelectionCall::Clear), Wait(0.2f),
    State(46), Glide(At(184.32f, -15.36f), kOrbit),
    State(47), Wait(0.2f),
    State(48), Release(), Wait(0.4f),
    // Chapter 6, drags with PartDragController09 and PartDragController10.
    State(49), Glide(T49),
    State(50), Wait(0.4f),
    State(51), Press(), SetPartIndex(4), SlotBegin(6), CaptionOn(4), Wait(0.2f),
    State(52), Glide(T52, 6),
    State(53), Wait(0.2f),
    State(54), Release(), SlotEnd(6), Wait(0.1f),
    State(55), Glide(T55),
    State(56), Wait(0.4f),
    State(57), Press(), Wait(0.2f),
    State(58), Release(), Selection(SelectionCall::HandleSetA), IkUpdate(), SetPartIndex(3), Glide(T52),
    State(59), Wait(0.4f),
    State(60), Press(), SlotBeginAt(7), Glide(T60, 7),
    State(61), Wait(0.4f),
    State(62), Release(), SlotEnd(7), Wait(0.4f),
    // Chapter 7, confirm, three frames forward, drag with PartDragController11.
    State(63), IkOn(), CoverIn(),
    State(64), Wait(0.2f),
    State(65), Confirm(0), Wait(0.6f),
    State(66), IkOff(), Editor(GoToNextFrame), IkUpdate(), Editor(GoToNextFrame), IkUpdate(), Editor(GoToNextFrame), IkUpdate(),
        PlaceAndTarget(kStart66), CoverOut(),
    State(67), CoverInactive(), Wait(0.4f),
    State(68), Press(), SetPartIndex(1), SlotBeginAt(4), Wait(0.2f),
    State(69), Glide(kEnd69, 4),
    State(70), Wait(0.4f),
    State(71), Release(), SlotEnd(4), Wait(0.4f),
    // Chapter 8, orbit and one more frame.
    State(72), Glide(At(148.48f, -7.68f)),
    State(73), Wait(0.4f),
    State(74), Press(), Selection(SelectionCall::Clear), Glide(At(-25.6f, -7.68f), kOrbit),
    State(75), Wait(0.4f),
    State(76), Release(), CoverIn(),
    State(77), Turn(0.0f, 180.0f, 30.0f), PlaceAndTarget(At(153.6f, -15.36f)), CoverOut(),
    State(78), CoverInactive(), Glide(T38),
    State(79), CaptionOff(4), Wait(0.4f),
    State(80), Press(), Wait(0.2f),
    State(81), Release(), Editor(GoToNextFrame), IkUpdate(), Wait(0.6f),
    State(82), IkOn(), Wait(0.4f),
    // Chapter 9, camera set-up behind the cover, last button, hand-over.
    State(83), CoverIn(),
    State(84), Turn(0.0f, 0.0f, 30.0f), Confirm(0), Place(At(51.2f, 138.24f)), RigPreset(3), CaptionOn(5), Glide(At(256.0f, 138.24f), kOrbit, 0.6f),
    State(85), Glide(At(153.6f, 138.24f), kPan, 0.6f),
    State(86), Glide(At(153.6f, 115.2f), kOrbit, 0.6f),
    State(87), Release(), CoverOut(),
    State(88), CoverInactive(), Glide(At(-112.64f, -299.52f), kGlide, 0.1f),
    State(89), Wait(0.4f),
    State(90), Press(), Wait(0.2f),
    State(91), Release(), Editor(TogglePlayback), Wait(3.5f),
    State(92), Editor(TogglePlayback), Wait(0.4f),
    State(93), End(),
};
// clang-format on
} // namespace table4

std::span<const Step> ScriptedSequence4::Script()
{
    return table4::kScript4;
}
} // namespace Screens
