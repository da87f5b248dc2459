#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// The argument of "OnAnimatorMoveBuiltin": the animator's root motion of one
// frame, offered to a component that moves the game object itself. The
// receiver that takes the motion sets `handled`, and the animator then leaves
// the transform alone.
struct RootMotionData
{
    Vector3f deltaPosition = Vector3f::zero;
    Quaternionf deltaRotation = Quaternionf::identity();
    float gravityWeight = 0.0f;
    bool handled = false;
};
