#pragma once

// The log lines of the play-range knobs: each is the text followed by a
// number or the knob object's name.
namespace Manipulation::TimelineTexts
{
// The end knob's release (followed by the frame it snaps to), its undo push
// (followed by the value at the press) and SetValue (followed by the frame).
inline constexpr const char* kEndKnobReleased = "FrameTimeline: released on frame ";
inline constexpr const char* kEndKnobUndoRecorded = "FrameTimeline: undo recorded, back to frame ";
inline constexpr const char* kEndKnobValueSet = "FrameTimeline: set to frame ";
// Both knobs' undo, followed by the knob object's name.
inline constexpr const char* kKnobUndo = "Timeline undo: ";
} // namespace Manipulation::TimelineTexts
