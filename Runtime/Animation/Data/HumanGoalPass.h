#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/AvatarConstant.h"
#include "Runtime/Animation/Data/AvatarEvaluation.h"

// The human avatar's steps from blended human poses to the avatar skeleton
// pose: the human skeleton and goal poses with the feet goals stabilised,
// the goal pass (feet, hands, look-at) and the write into the avatar pose.
// Every step does nothing for a generic avatar.
namespace gestalo
{
// Foot 1 the left foot (goal 0), 0 the right foot (goal 1).
constexpr int32_t kStabiliseLeftFoot = 1;
constexpr int32_t kStabiliseRightFoot = 0;

// The rotation vector 2 atan(r.xyz / w) of a quaternion (w 1e-6 when
// |w| < 1e-6).
float4 RotationVector(const float4& r);

void PrepareHumanGoals(const AvatarConstant& constant, const AvatarEvalInput& input, AvatarEvalOutput& output, AvatarEvalMemory& memory,
                       AvatarEvalWorkspace& workspace, bool reuse);
// Lets the foot follow its goal only as fast as the root moves (a time step
// that is not above 0 holds the foot), then spaces it sideways.
void StabiliseFootGoal(int32_t foot, const AvatarConstant& constant, const AvatarEvalInput& input, AvatarEvalMemory& memory,
                       AvatarEvalWorkspace& workspace, AvatarEvalOutput& output);
void RunHumanGoalPass(const AvatarConstant& constant, AvatarEvalOutput& output, AvatarEvalMemory& memory, AvatarEvalWorkspace& workspace,
                      bool hints);
void WriteHumanToAvatarPose(const AvatarConstant& constant, AvatarEvalOutput& output, const xform& root, AvatarEvalWorkspace& workspace);
} // namespace gestalo
