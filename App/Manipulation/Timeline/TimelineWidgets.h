#pragma once

// The frame editors' display widgets (Frames::FrameDisplayWidgets) answered
// by the play-range knobs on the timeline objects (FrameTimeline on the
// first, FrameTimelineB on the second) and by the text mesh of a counter
// label. An object that is missing or carries no knob or text mesh is left
// alone (a scene without a strip), and its label text reads empty.
// RegisterUndoAndSelectionClasses installs them.
namespace Manipulation
{
void InstallTimelineWidgets();
} // namespace Manipulation
