/*
 * Converts joint rotations to limit-scaled muscle values and back, and adjusts three-node limbs
 * toward a goal or a hint. The conversion strips a node's pre- and post-rotation, reads angles in
 * the way its axis type asks for, and scales them; the reverse runs the same steps backwards, so a
 * change to one needs its counterpart in the other. The limb functions measure in the global pose
 * and leave their result in the local pose. They return early, without an error, when a node is
 * outside the skeleton or a length is zero or not finite.
 */
#include "Runtime/Animation/Humanoid/JointAxes.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Data/BlobMath.h"
#include "Runtime/Animation/Data/ClipValues.h"
#include "Runtime/Animation/Data/PolynomialSine.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"
#include "Runtime/Math/Quaternion.h"

namespace gestalo
{
namespace
{
constexpr float kAxesPi = 3.14159265358979f;
// Just under a quarter turn, where the tangent has its pole.
constexpr float kHalfAngleClamp = 1.5707954f;

float3 Vector(float x, float y, float z)
{
    return float3(x, y, z);
}

float3 Minus(const float4& a, const float4& b)
{
    return Vector(a.x - b.x, a.y - b.y, a.z - b.z);
}

float Dot3(const float4& a, const float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float3 Cross3(const float4& a, const float4& b)
{
    return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float VectorLength(const float4& a)
{
    return std::sqrt(Dot3(a, a));
}

float3 Scaled(const float4& a, float s)
{
    return Vector(a.x * s, a.y * s, a.z * s);
}

// A tiny negative w is replaced by the positive minimum too, so the divisor is never near 0.
float SafeW(float w)
{
    return std::fabs(w) < kAxesMinimumW ? kAxesMinimumW : w;
}

// Zero counts as positive, so a sign left at 0 does not wipe out its axis.
float AxisSign(float value)
{
    return value < 0.0f ? -1.0f : 1.0f;
}

float Component(const float4& v, int i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

// Null for a node without axes; callers then treat the rotation without offsets, limits or signs,
// or leave it alone. The node index itself must be valid.
const Axes* AxesOf(const Skeleton& skeleton, int32_t node)
{
    const int32_t id = skeleton.m_Node[node].m_AxesId;
    if (id < 0 || static_cast<uint32_t>(id) >= skeleton.m_AxesCount)
        return nullptr;
    return &skeleton.m_AxesArray[id];
}

// Brings an angle into -pi..pi by whole turns: 1.5 pi becomes -0.5 pi. Both ends of the range pass
// unchanged.
float WrapAngle(float angle)
{
    if (angle >= -kAxesPi && angle <= kAxesPi)
        return angle;
    return angle - 2.0f * kAxesPi * std::floor((angle + kAxesPi) / (2.0f * kAxesPi));
}

float4 Lerp4(const float4& a, const float4& b, float t)
{
    return float4(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
}

// q and -q are the same rotation, but a component-wise lerp between them passes near zero.
// Flipping q to the reference's side makes the blend take the short way.
float4 AlignedTo(const float4& q, const float4& reference)
{
    return blobmath::Dot(q, reference) < 0.0f ? float4(-q.x, -q.y, -q.z, -q.w) : q;
}

bool IsFiniteValue(float value)
{
    return std::isfinite(value);
}

bool InSkeleton(const Skeleton& skeleton, const SkeletonPose& pose, int32_t node)
{
    return node >= 0 && static_cast<uint32_t>(node) < skeleton.m_Count && static_cast<uint32_t>(node) < pose.m_Count;
}

// A NaN weight counts as 0.
float SolveWeight(float weight)
{
    return std::isnan(weight) ? 0.0f : weight;
}
} // namespace

// Each side of zero has its own limit. With limits -0.5 and 1, an angle of -0.25 gives -0.5 and an
// angle of 0.5 gives 0.5. A limit of 0 locks that side to 0, and a limit of the wrong sign passes
// the angle through unscaled. Nothing is clamped, so an angle past its limit gives a value beyond
// 1 or -1.
float LimitScale(float angle, float minimum, float maximum)
{
    if (angle < 0.0f)
        return minimum < 0.0f ? angle / -minimum : (minimum > 0.0f ? angle : 0.0f);
    return maximum > 0.0f ? angle / maximum : (maximum < 0.0f ? angle : 0.0f);
}

// Scaling keeps the sign, so the value picks the same limit here as its angle did in LimitScale.
float LimitUnscale(float value, float minimum, float maximum)
{
    if (value < 0.0f)
        return minimum < 0.0f ? value * -minimum : (minimum > 0.0f ? value : 0.0f);
    return maximum > 0.0f ? value * maximum : (maximum < 0.0f ? value : 0.0f);
}

float4 AxisAngleRotation(const float4& unitAxis, float angle)
{
    // A quaternion holds the half angle, here in turns: an angle of pi gives 0.25 turns, hence
    // sine 1 and w 0.
    const float halfTurns = 0.5f * angle * kRadiansToTurns;
    const float s = PolynomialSinTurns(halfTurns);
    return float4(unitAxis.x * s, unitAxis.y * s, unitAxis.z * s, PolynomialCosTurns(halfTurns));
}

// The inputs need not be unit length. A zero or non-finite vector gives the identity.
float4 ShortestArc(const float4& from, const float4& to)
{
    const float lengths = VectorLength(from) * VectorLength(to);
    if (!(lengths > 0.0f) || !IsFiniteValue(lengths))
        return float4(0.0f, 0.0f, 0.0f, 1.0f);
    // The cross product has length |from||to| sin, and w is |from||to| (1 + cos); their ratio is
    // the tangent of the half angle, so normalizing is all that remains. From (2, 0, 0) to (0, 3,
    // 0) gives (0, 0, 6, 6), a quarter turn about z.
    const float w = lengths + Dot3(from, to);
    if (w <= 1e-7f * lengths)
    {
        // Opposite directions: a half turn about any axis across from.
        float3 axis = Cross3(from, Vector(1.0f, 0.0f, 0.0f));
        // If from lies along x, its cross product with x vanishes, so y is used instead.
        if (VectorLength(axis) < 1e-6f * VectorLength(from))
            axis = Cross3(from, Vector(0.0f, 1.0f, 0.0f));
        const float l = VectorLength(axis);
        return float4(axis.x / l, axis.y / l, axis.z / l, 0.0f);
    }
    const float3 c = Cross3(from, to);
    return blobmath::Normalize(float4(c.x, c.y, c.z, w));
}

float4 AxesProject(const Skeleton& skeleton, const SkeletonPose& localPose, int32_t node)
{
    const float4 q = localPose.m_X[node].q;
    const Axes* axes = AxesOf(skeleton, node);
    if (axes == nullptr)
    {
        // Without axes the values are the tangents of the half angles, which AxesUnproject reads
        // back by setting w to 1.
        const float w = SafeW(q.w);
        return float4(q.x / w, q.y / w, q.z / w, 0.0f);
    }
    // The pose holds pre ⊗ u ⊗ conjugate(post); this solves for u, the joint's own rotation.
    const float4 u = blobmath::Normalize(blobmath::QuatMul(blobmath::QuatMul(blobmath::Conjugate(axes->m_PreQ), q), axes->m_PostQ));
    const Limit& limit = axes->m_Limit;
    float angles[3];
    if (axes->m_Type == 3)
    {
        const Vector3f euler = QuaternionToEuler(Quaternionf(u.x, u.y, u.z, u.w), kOrderXYZ);
        angles[0] = euler.x;
        angles[1] = euler.y;
        angles[2] = euler.z;
    }
    else
    {
        const float w = SafeW(u.w);
        const float vx = u.x / w, vy = u.y / w, vz = u.z / w;
        float t[3] = {vx, vy, vz};
        if (axes->m_Type == 1 || axes->m_Type == 2)
        {
            // Types 1 and 2 combine a twist about x with a swing about y and z, type 1 with the
            // twist on the right of the product, type 2 on the left. The mixed terms are solved
            // for here. For type 1 with (0.5, 0.4, 0.3), d is 1.25, y is (0.4 - 0.15) / 1.25 = 0.2
            // and z is (0.3 + 0.2) / 1.25 = 0.4.
            const float d = 1.0f + vx * vx;
            const float sign = axes->m_Type == 1 ? 1.0f : -1.0f;
            t[1] = (vy - sign * vz * vx) / d;
            t[2] = (vz + sign * vy * vx) / d;
        }
        // Flipping the tangent flips the angle, as the arctangent is odd. Type 3 uses no signs.
        for (int i = 0; i < 3; ++i)
            angles[i] = 2.0f * std::atan(t[i] * AxisSign(Component(axes->m_Sgn, i)));
    }
    float4 values(0.0f, 0.0f, 0.0f, 0.0f);
    values.x = LimitScale(angles[0], limit.m_Min.x, limit.m_Max.x);
    values.y = LimitScale(angles[1], limit.m_Min.y, limit.m_Max.y);
    values.z = LimitScale(angles[2], limit.m_Min.z, limit.m_Max.z);
    return values;
}

void AxesUnproject(const Skeleton& skeleton, SkeletonPose& localPose, const float4& values, int32_t node)
{
    const Axes* axes = AxesOf(skeleton, node);
    if (axes == nullptr)
    {
        localPose.m_X[node].q = blobmath::Normalize(float4(values.x, values.y, values.z, 1.0f));
        return;
    }
    const Limit& limit = axes->m_Limit;
    const float angles[3] = {LimitUnscale(values.x, limit.m_Min.x, limit.m_Max.x), LimitUnscale(values.y, limit.m_Min.y, limit.m_Max.y),
                             LimitUnscale(values.z, limit.m_Min.z, limit.m_Max.z)};
    float4 u;
    if (axes->m_Type == 3)
    {
        u = EulerRadiansToQuaternion(angles[0], angles[1], angles[2], 0);
    }
    else
    {
        float t[3];
        for (int i = 0; i < 3; ++i)
        {
            // The wrap comes first, so that an angle beyond a half turn finds its equivalent
            // instead of being cut off at the clamp.
            const float half = std::clamp(0.5f * WrapAngle(angles[i]), -kHalfAngleClamp, kHalfAngleClamp);
            t[i] = PolynomialTan(half) * AxisSign(Component(axes->m_Sgn, i));
        }
        // The product of twist and swing written out in tangents. Type 1 with t = (0.5, 0.2, 0.4)
        // gives y = 0.2 + 0.2 = 0.4 and z = 0.4 - 0.1 = 0.3, the numbers that AxesProject turns
        // back.
        if (axes->m_Type == 1)
            u = float4(t[0], t[1] + t[0] * t[2], t[2] - t[0] * t[1], 1.0f);
        else if (axes->m_Type == 2)
            u = float4(t[0], t[1] - t[0] * t[2], t[2] + t[0] * t[1], 1.0f);
        else
            u = float4(t[0], t[1], t[2], 1.0f);
        u = blobmath::Normalize(u);
    }
    localPose.m_X[node].q = blobmath::Normalize(blobmath::QuatMul(blobmath::QuatMul(axes->m_PreQ, u), blobmath::Conjugate(axes->m_PostQ)));
}

void KeepReferenceBoneAxis(const Skeleton& skeleton, const float4& referenceRotation, float4& rotation, int32_t node)
{
    const Axes* axes = AxesOf(skeleton, node);
    if (axes == nullptr)
        return;
    const float3 x = Vector(1.0f, 0.0f, 0.0f);
    const float4 referenceAxis = QuatRotate(blobmath::QuatMul(referenceRotation, axes->m_PostQ), x);
    const float4 axis = QuatRotate(blobmath::QuatMul(rotation, axes->m_PostQ), x);
    // The arc is multiplied on the left, in the parent's space, where both axes were measured.
    // Being the shortest turn between them, it adds no roll of its own.
    rotation = blobmath::Normalize(blobmath::QuatMul(ShortestArc(axis, referenceAxis), rotation));
}

// Only local translations change, so the global pose has to be recomputed before the new lengths
// show there.
void LimbStretch(const Skeleton& skeleton, int32_t root, int32_t mid, int32_t end, const float4& goal, float stretch,
                 SkeletonPose& localPose, const SkeletonPose& globalPose)
{
    if (!InSkeleton(skeleton, localPose, root) || !InSkeleton(skeleton, localPose, mid) || !InSkeleton(skeleton, localPose, end))
        return;
    const float4& r = globalPose.m_X[root].t;
    const float4& m = globalPose.m_X[mid].t;
    const float4& e = globalPose.m_X[end].t;
    const float chain = VectorLength(Minus(m, r)) + VectorLength(Minus(e, m));
    const float reach = VectorLength(Minus(goal, r));
    if (!(chain > 0.0f) || !IsFiniteValue(chain) || !IsFiniteValue(reach) || !(stretch > 0.0f))
        return;
    const float ratio = reach / chain;
    if (!(ratio > 1.0f - stretch))
        return;
    // Runs from 0 at a ratio of 1 - stretch to 1 at 1 + stretch, and is squared below so that the
    // lengthening sets in gently. With stretch 0.1 and the goal exactly at the chain's length, s
    // is 0.5 and the factor 1.025.
    const float s = std::clamp((ratio - (1.0f - stretch)) / (2.0f * stretch), 0.0f, 1.0f);
    const float factor = 1.0f + stretch * s * s;
    localPose.m_X[mid].t = Scaled(localPose.m_X[mid].t, factor);
    localPose.m_X[end].t = Scaled(localPose.m_X[end].t, factor);
}

// Mid is bent first, to make the root-end distance match the goal's, and root is then swung to
// point end at the goal. localPose carries the result; globalPose ends with root fully aimed,
// before the final blend, and needs recomputing before further use.
void TwoBoneLimbSolve(const Skeleton& skeleton, int32_t root, int32_t mid, int32_t end, const float4& goal, float weight,
                      SkeletonPose& localPose, SkeletonPose& globalPose)
{
    if (!InSkeleton(skeleton, localPose, root) || !InSkeleton(skeleton, localPose, mid) || !InSkeleton(skeleton, localPose, end))
        return;
    const float w = SolveWeight(weight);
    const float4 keptRoot = localPose.m_X[root].q;
    const float4 keptMid = localPose.m_X[mid].q;

    const float4 muscles = AxesProject(skeleton, localPose, mid);
    // The solve starts with no y muscle and nine tenths of the z muscle, so the lengths and the
    // bend plane measured below belong to this pose, not to the kept one.
    AxesUnproject(skeleton, localPose, float4(muscles.x, 0.0f, muscles.z * 0.9f, 0.0f), mid);
    SkeletonPoseComputeGlobalOfNode(skeleton, localPose, globalPose, end, root);

    const float3 upper = Minus(globalPose.m_X[mid].t, globalPose.m_X[root].t);
    const float3 lower = Minus(globalPose.m_X[end].t, globalPose.m_X[mid].t);
    const float a = VectorLength(upper);
    const float b = VectorLength(lower);
    const float c = VectorLength(Minus(globalPose.m_X[end].t, globalPose.m_X[root].t));
    const float d = VectorLength(Minus(goal, globalPose.m_X[root].t));
    if (!(a * b > 0.0f) || !IsFiniteValue(a * b) || !IsFiniteValue(d))
    {
        // A zero-length bone or a goal out of reach of any number: the limb
        // stays as the pose had it.
        localPose.m_X[mid].q = keptMid;
        SkeletonPoseComputeGlobalOfNode(skeleton, localPose, globalPose, end, root);
        return;
    }
    // The law of cosines gives the inner angle at mid. With a and b both 1 and end at 1.414 it is
    // 90 degrees; a goal at distance 1 wants 60, so mid turns by 30. The clamp handles goals that
    // cannot be reached: at distance 3 the cosine becomes -1 and the limb is straightened.
    const float current = std::acos(std::clamp((a * a + b * b - c * c) / (2.0f * a * b), -1.0f, 1.0f));
    const float wanted = std::acos(std::clamp((a * a + b * b - d * d) / (2.0f * a * b), -1.0f, 1.0f));
    const float3 normal = Cross3(upper, lower);
    const float normalLength = VectorLength(normal);
    // A straight limb has no bend plane, so mid is not turned.
    if (normalLength > 0.0f && IsFiniteValue(normalLength))
    {
        const float4 turn = AxisAngleRotation(Scaled(normal, 1.0f / normalLength), current - wanted);
        globalPose.m_X[mid].q = blobmath::Normalize(blobmath::QuatMul(turn, globalPose.m_X[mid].q));
        SkeletonPoseComputeLocalRotationOfNode(skeleton, globalPose, localPose, mid, mid);
    }
    localPose.m_X[mid].q = blobmath::Normalize(Lerp4(keptMid, AlignedTo(localPose.m_X[mid].q, keptMid), w));

    // The blend changed mid, so end has moved and has to be recomputed before the aim is measured.
    SkeletonPoseComputeGlobalOfNode(skeleton, localPose, globalPose, end, root);
    const float4 aim = ShortestArc(Minus(globalPose.m_X[end].t, globalPose.m_X[root].t), Minus(goal, globalPose.m_X[root].t));
    globalPose.m_X[root].q = blobmath::Normalize(blobmath::QuatMul(aim, globalPose.m_X[root].q));
    SkeletonPoseComputeLocalRotationOfNode(skeleton, globalPose, localPose, root, root);
    // Falls off much faster than the weight rises: at weight 0.5 only 0.0625 of the old root
    // rotation is blended back in. Weight 0 restores it, weight 1 keeps the aim in full.
    const float keep = (1.0f - w) * (1.0f - w) * (1.0f - w) * (1.0f - w);
    const float4 aimed = localPose.m_X[root].q;
    localPose.m_X[root].q = blobmath::Normalize(Lerp4(aimed, AlignedTo(keptRoot, aimed), keep));
}

void LimbHintSolve(const Skeleton& skeleton, int32_t root, int32_t mid, int32_t end, const float4& hint, float weight, float straightness,
                   SkeletonPose& localPose, SkeletonPose& globalPose)
{
    if (!InSkeleton(skeleton, localPose, root) || !InSkeleton(skeleton, localPose, mid) || !InSkeleton(skeleton, localPose, end))
        return;
    const float4& r = globalPose.m_X[root].t;
    const float3 reach = Minus(globalPose.m_X[end].t, r);
    const float reachLength = VectorLength(reach);
    if (!(reachLength > 0.0f) || !IsFiniteValue(reachLength))
        return;
    const float3 axis = Scaled(reach, 1.0f / reachLength);
    const float3 toMid = Minus(globalPose.m_X[mid].t, r);
    const float3 toHint = Minus(hint, r);
    // With the parts along the axis removed, e shows which way mid bends and f on which side the
    // hint lies. If either is zero there is no direction to turn from or to.
    const float3 e = Minus(toMid, Scaled(axis, Dot3(toMid, axis)));
    const float3 f = Minus(toHint, Scaled(axis, Dot3(toHint, axis)));
    const float eLength = VectorLength(e);
    const float fLength = VectorLength(f);
    if (!(eLength > 0.0f) || !(fLength > 0.0f) || !IsFiniteValue(fLength))
        return;
    const float limit = straightness * (VectorLength(toMid) + VectorLength(Minus(globalPose.m_X[end].t, globalPose.m_X[mid].t)));
    if (!(eLength > limit))
        return;
    // Fades the hint in between limit and twice the limit, so the limb does not snap round as it
    // starts to bend: with a limit of 0.1 and mid 0.15 off the axis the ramp is 0.5.
    const float ramp = eLength > 2.0f * limit || !(limit > 0.0f) ? 1.0f : (eLength - limit) / limit;
    const float4 arc = ShortestArc(e, f);
    const float t = ramp * SolveWeight(weight);
    // Scaling x, y and z but not w scales the tangent of the half angle: half of a 90 degree arc
    // comes out at about 53 degrees.
    const float4 turn = blobmath::Normalize(float4(arc.x * t, arc.y * t, arc.z * t, arc.w));
    globalPose.m_X[root].q = blobmath::Normalize(blobmath::QuatMul(turn, globalPose.m_X[root].q));
    SkeletonPoseComputeLocalRotationOfNode(skeleton, globalPose, localPose, root, root);
}
} // namespace gestalo
