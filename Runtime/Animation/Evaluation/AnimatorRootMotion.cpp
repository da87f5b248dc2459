/*
 * Works out one update's root motion in world space: the delta is scaled and turned by the root's
 * pose, the root is then moved, and the pivot and the body are placed on the moved root. Both
 * motion and root are changed in place, so a second call with the same record scales its body
 * position again.
 */
#include "Runtime/Animation/Evaluation/AnimatorRootMotion.h"

#include "Runtime/Animation/Data/BlobMath.h"

namespace
{
using gestalo::float3;
using gestalo::float4;
namespace blobmath = gestalo::blobmath;

// Expects a unit q, since the conjugate stands in for the inverse.
float4 Rotate(const float4& q, const float4& v)
{
    const float4 p(v.x, v.y, v.z, 0.0f);
    return blobmath::QuatMul(blobmath::QuatMul(q, p), blobmath::Conjugate(q));
}

float4 Scaled(float h, const float4& v, const float4& s)
{
    return float4(h * v.x * s.x, h * v.y * s.y, h * v.z * s.z, 0.0f);
}

Vector3f ToVector(const float4& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Quaternionf ToQuaternion(const float4& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}
} // namespace

void ComputeAnimatorRootDelta(gestalo::MotionDeltaRecord& motion, gestalo::xform& root, const float3& pivotPoint, float humanScale,
                              AnimatorRootMotion& results)
{
    const float h = humanScale;
    motion.bodyX.t = float3(h * motion.bodyX.t.x, h * motion.bodyX.t.y, h * motion.bodyX.t.z);

    const float4 move = Rotate(root.q, Scaled(h, motion.deltaPosition, root.s));
    const float4 turn = blobmath::Normalize(motion.deltaRotation);
    results.deltaPosition = ToVector(move);
    results.deltaRotation = ToQuaternion(turn);
    results.velocity = ToVector(Rotate(root.q, Scaled(h, gestalo::GetMotionDeltaVelocity(motion), root.s)));
    // An angular velocity has no length to scale, so it is only rotated.
    results.angularVelocity = ToVector(Rotate(root.q, gestalo::GetMotionDeltaAngularVelocity(motion)));

    // The root moved by the motion; what follows is placed on it. It turns by
    // the normalised delta, so that a degenerate record leaves a unit
    // rotation.
    root.t = float3(root.t.x + move.x, root.t.y + move.y, root.t.z + move.z);
    root.q = blobmath::QuatMul(root.q, turn);

    const float4 pivot = Rotate(root.q, Scaled(h, pivotPoint, root.s));
    results.pivotPosition = Vector3f(root.t.x + pivot.x, root.t.y + pivot.y, root.t.z + pivot.z);
    // Passes 1 because the body position already took the human scale above.
    const float4 body = Rotate(root.q, Scaled(1.0f, motion.bodyX.t, root.s));
    results.bodyPosition = Vector3f(root.t.x + body.x, root.t.y + body.y, root.t.z + body.z);
    results.bodyRotation = ToQuaternion(blobmath::Normalize(blobmath::QuatMul(root.q, motion.bodyX.q)));
}
