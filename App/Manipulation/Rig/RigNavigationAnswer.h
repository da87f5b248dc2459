#pragma once

namespace Manipulation
{
// The frame editors' navigation hooks that the figure rig answers: after
// playback applied its first frame and after every exported frame, the first
// editor has the rig on the object with the rig tag capture its joint points.
// The other hooks keep the editors' own answers.
void InstallRigNavigationAnswer();
} // namespace Manipulation
