#pragma once

namespace Manipulation
{
// Answers the guided sequences' targets (Screens::SequenceTargets): the
// scripted orbit camera rig, the part controllers' scripted twins and the
// selection display on the objects the sequences name, with the frame
// editors' answer of the screens for the rest.
void InstallSequenceAnswers();
} // namespace Manipulation
