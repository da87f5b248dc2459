#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Describe.h"

namespace Posing
{
// What an interaction object's weight curve drives: an effector's weights,
// an offset of its goal along one axis of the offset space, one of its
// chain's blend weights, or a weight the effector state reads after the
// solve (the bone's rotation, the bone's pose follower).
enum class InteractionCurveKind : int32_t
{
    PositionWeight = 0,
    RotationWeight = 1,
    PositionOffsetX = 2,
    PositionOffsetY = 3,
    PositionOffsetZ = 4,
    ChainWeight1 = 5,
    ChainWeight4 = 6,
    BoneRotationWeight = 7,
    ChainWeight2 = 8,
    ChainWeight3 = 9,
    PoseFollowWeight = 10,
};
} // namespace Posing

MANAGED_ENUM(Posing::InteractionCurveKind)
