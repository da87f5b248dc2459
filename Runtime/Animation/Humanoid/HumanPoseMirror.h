#pragma once

#include "Runtime/Animation/Data/HumanPose.h"

namespace gestalo
{
// Mirrors the pose in place through the body's middle (x = 0): left and
// right muscles, goals, fingers and translation DoFs exchange, sideways and
// twist muscles change sign, transforms are reflected (positions keep w 0)
// and the goal rotations are turned back into their own side's frame. The
// look-at is left. Mirroring twice restores the pose.
void HumanPoseMirror(HumanPose& pose);
} // namespace gestalo
