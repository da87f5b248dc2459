/*
 * Holds the golden table for the second sequence, with consecutive glide calls of one kind folded
 * into a single row that gives their count, first and last values and, for rig calls, their sum.
 */
#pragma once

// Every call ScriptedSequence2's whole script makes on the default screen,
// in order (SequenceTestSupport.h, RecordingTargets::Runs).
namespace sequencetest
{
// Drag rows hold positions: from -122.88 to -138.24 in ten frames is -1.536 a frame, so the first
// is -124.416. Rig rows hold movements per frame, and the tiny sum in the twenty-frame orbit is
// float rounding.
inline constexpr const char* kSequence2Runs[] = {
    "rig.ApplyPreset 2",
    "slot10.BeginDragAt -122.88 138.24",
    "slot10.DragTo x10 first -124.416 138.24 last -138.24 138.24",
    "slot10.EndDrag",
    "hud.ClearSelection",
    "rig.OrbitBy x20 first 2.048 0.768005 last -2.048 -0.768005 sum -3.8147e-06 0",
    "editor.GoToNextFrame",
    "slot10.BeginDragAt -138.24 138.24",
    "slot10.DragTo x10 first -138.752 137.856 last -143.36 134.4",
    "slot10.EndDrag",
    "slot11.BeginDragAt -189.44 -130.56",
    "slot11.DragTo x10 first -190.464 -129.792 last -199.68 -122.88",
    "slot11.EndDrag",
    "slot01.BeginDragAt -176.128 -122.88",
    "slot01.DragTo x10 first -176.128 -119.04 last -176.128 -84.48",
    "slot01.EndDrag",
    "slot11.BeginDragAt -199.68 -122.88",
    "slot11.DragTo x10 first -200.704 -122.88 last -209.92 -122.88",
    "slot11.EndDrag",
    "ik.On",
    "hud.ClearSelection",
    "editor.Confirm 0",
    "rig.ApplyPreset 2",
    "rig.PanBy x2 first 0 27.648 last 0 27.648 sum 0 55.296",
    "rig.OrbitBy x2 first 30.72 -27.648 last 30.72 -27.648 sum 61.44 -55.296",
    "editor.TogglePlayback",
    "editor.TogglePlayback",
    "editor.LoadPendingModeScene",
};
} // namespace sequencetest
