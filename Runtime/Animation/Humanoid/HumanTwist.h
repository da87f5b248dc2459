#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/Human.h"
#include "Runtime/Animation/Data/Skeleton.h"

// The twist of each limb segment shared with the segment below it: a
// fraction (the human's twist settings) stays on the upper bone, the rest
// passes to the lower bone, whose orientation is kept.
namespace gestalo
{
// Upper bone a, lower bone b (body bones): a keeps factor × its twist about
// its own axis and its bone direction; b keeps its orientation. A pair with
// an unmapped bone, or a bone outside the poses, is left alone.
void HumanSolveTwist(const Human& human, SkeletonPose& localPose, SkeletonPose& scratchGlobalPose, int32_t upperBone, int32_t lowerBone,
                     const float& factor);
// The eight arm and leg pairs, each lower pair before its upper one.
void HumanDistributeTwist(const Human& human, SkeletonPose& localPose, SkeletonPose& scratchGlobalPose);
// The same, named as the avatar's write step calls it.
inline void ApplyHumanTwist(const Human& human, SkeletonPose& localPose, SkeletonPose& scratchGlobalPose)
{
    HumanDistributeTwist(human, localPose, scratchGlobalPose);
}
} // namespace gestalo
