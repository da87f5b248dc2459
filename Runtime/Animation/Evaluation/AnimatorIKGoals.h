#pragma once

#include <cstdint>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// The humanoid IK targets scripts set on an Animator during its IK pass
// ("OnAnimatorIK", "OnStateIK"): four goals (0 left foot, 1 right foot, 2
// left hand, 3 right hand), each a position, a rotation (already turned by
// the goal's fixed axes offset) and a position and a rotation weight, and
// the look-at target with its weights. The IK pass reads them; the
// retarget step of every frame clears the weights first (ClearWeights), so
// values set outside the pass do not reach it.
//
// Only finite values are ever stored: the setters (AnimatorOperations.h)
// keep the previous position or rotation for a non-finite one and store 0
// for a non-finite weight.
struct AnimatorIKGoal
{
    Vector3f position = Vector3f::zero;
    Quaternionf rotation = Quaternionf::identity();
    float positionWeight = 0.0f;
    float rotationWeight = 0.0f;
};

struct AnimatorIKGoals
{
    static constexpr int32_t kGoalCount = 4;

    AnimatorIKGoal goals[kGoalCount];
    Vector3f lookAtPosition = Vector3f::zero;
    // The look-at weights in the humanoid pose's order: clamp, body, head,
    // eyes (body, head and eyes already multiplied by the overall weight).
    float lookAtClampWeight = 0.0f;
    float lookAtBodyWeight = 0.0f;
    float lookAtHeadWeight = 0.0f;
    float lookAtEyesWeight = 0.0f;

    void ClearWeights()
    {
        for (AnimatorIKGoal& goal : goals)
        {
            goal.positionWeight = 0.0f;
            goal.rotationWeight = 0.0f;
        }
        lookAtClampWeight = 0.0f;
        lookAtBodyWeight = 0.0f;
        lookAtHeadWeight = 0.0f;
        lookAtEyesWeight = 0.0f;
    }
};
