#pragma once

#include "Runtime/Animation/Data/Xform.h"
#include "Runtime/Animation/Humanoid/MotionDelta.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// An Animator's world-space root motion of one update: what scripts read and
// what moves the Animator's transform or its rigid body.
struct AnimatorRootMotion
{
    Vector3f deltaPosition = Vector3f::zero;
    Quaternionf deltaRotation = Quaternionf::identity();
    Vector3f velocity = Vector3f::zero;
    Vector3f angularVelocity = Vector3f::zero;
    Vector3f pivotPosition = Vector3f::zero;
    Vector3f bodyPosition = Vector3f::zero;
    Quaternionf bodyRotation = Quaternionf::identity();

    // At the start of every update: no motion yet; the pivot and the body
    // keep the values of the last motion.
    void ResetDeltas()
    {
        deltaPosition = Vector3f::zero;
        deltaRotation = Quaternionf::identity();
        velocity = Vector3f::zero;
        angularVelocity = Vector3f::zero;
    }
};

// Turns the finished motion record of the frame into world-space results:
// root is the Animator transform's world pose (t, q, s) and is moved by the
// motion; pivotPoint is the avatar runtime's pivot in the root's space;
// humanScale is the avatar's human scale for a human avatar, 1 otherwise
// (it also scales the record's body position). Rotations whose squared
// length is at most 1e-30 become the identity.
void ComputeAnimatorRootDelta(gestalo::MotionDeltaRecord& motion, gestalo::xform& root, const gestalo::float3& pivotPoint, float humanScale,
                              AnimatorRootMotion& results);
