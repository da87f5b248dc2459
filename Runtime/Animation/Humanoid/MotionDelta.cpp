/*
 * Resets, copies, blends and reads motion records. A weighted blend runs in three steps: clear the
 * target, add each source with its weight, then finalize with the sum of the weights; until that
 * last step the rotations are plain sums and not usable as rotations. Lerp and copy work on
 * finished records and need no such steps. The blend functions pick the fields to touch through
 * the same group selection, so the mask arguments must be the same throughout one blend.
 */
#include "Runtime/Animation/Humanoid/MotionDelta.h"

#include <algorithm>
#include <cmath>

namespace gestalo
{
namespace
{
// The empty sum for rotations. Starting from the identity instead would pull each blend toward no
// rotation.
const float4 kMotionZeroRotation(0.0f, 0.0f, 0.0f, 0.0f);

xform MotionIdentityX()
{
    xform x;
    x.s.w = 1.0f;
    return x;
}

float MotionDot(const float4& a, const float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// A NaN length fails the comparison as well and yields the identity.
float4 NormalizeOrIdentity(const float4& q)
{
    const float length = std::sqrt(MotionDot(q, q));
    // The sum of nothing (all components 0) is no rotation.
    if (!(length > 0.0f))
        return float4(0.0f, 0.0f, 0.0f, 1.0f);
    return float4(q.x / length, q.y / length, q.z / length, q.w / length);
}

float4 AddWeightedRotation(const float4& sum, const float4& q, float weight)
{
    // Adds q with the sign that lies on the sum's side, so that q and -q do not cancel out. The
    // first source meets a zero sum, and a dot product of 0 keeps its sign.
    const float w = MotionDot(q, sum) < 0.0f ? -weight : weight;
    return float4(sum.x + w * q.x, sum.y + w * q.y, sum.z + w * q.z, sum.w + w * q.w);
}

float4 LerpRotation(const float4& a, const float4& b, float t)
{
    const float4 c = MotionDot(a, b) < 0.0f ? float4(-b.x, -b.y, -b.z, -b.w) : b;
    return NormalizeOrIdentity(float4(a.x + t * (c.x - a.x), a.y + t * (c.y - a.y), a.z + t * (c.z - a.z), a.w + t * (c.w - a.w)));
}

float3 MotionAddWeighted(const float3& a, const float3& b, float weight)
{
    return float3(a.x + weight * b.x, a.y + weight * b.y, a.z + weight * b.z, a.w);
}

float3 MotionLerp3(const float3& a, const float3& b, float t)
{
    return float3(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), a.w + t * (b.w - a.w));
}

// Scale is not accumulated; it stays as the sum had it, which is 1 after ClearXForBlend.
xform AddWeightedX(const xform& sum, const xform& x, float weight)
{
    xform out = sum;
    out.t = MotionAddWeighted(sum.t, x.t, weight);
    out.q = AddWeightedRotation(sum.q, x.q, weight);
    return out;
}

xform LerpX(const xform& a, const xform& b, float t)
{
    xform out;
    out.t = MotionLerp3(a.t, b.t, t);
    out.q = LerpRotation(a.q, b.q, t);
    out.s = MotionLerp3(a.s, b.s, t);
    return out;
}

struct Groups
{
    bool root, left, right, horizontal;
};

// Without a mask only the root group is handled, and the feet and the horizontal weight stay
// untouched. With a mask, root and feet follow their bits, while the horizontal weight is always
// included.
Groups SelectGroups(bool useMask, const HumanPoseMask& mask)
{
    if (!useMask)
        return {true, false, false, false};
    return {mask.Test(0), mask.Test(kMotionLeftFootBit), mask.Test(kMotionRightFootBit), true};
}

void ClearXForBlend(xform& x)
{
    x.t = float3(0.0f, 0.0f, 0.0f);
    x.q = kMotionZeroRotation;
    x.s = float3(1.0f, 1.0f, 1.0f, x.s.w);
}
} // namespace

void ResetMotionDelta(MotionDeltaRecord& record)
{
    record = MotionDeltaRecord();
    // The default record is not enough: these transforms need the w of their scale set to 1.
    for (xform* x : {&record.leftFootX, &record.rightFootX, &record.leftFootDeltaX, &record.rightFootDeltaX, &record.bodyX})
        *x = MotionIdentityX();
}

// The weights are saved first, because the reset overwrites the whole record.
void ResetMotionDeltaKeepWeights(MotionDeltaRecord& record)
{
    const float gravity = record.gravityWeight;
    const float horizontal = record.horizontalWeight;
    ResetMotionDelta(record);
    record.gravityWeight = gravity;
    record.horizontalWeight = horizontal;
}

// withFeet should be true for a blend that uses a mask, since only then are the feet and the
// horizontal weight added to.
void ClearMotionDeltaForBlend(MotionDeltaRecord& record, bool withFeet)
{
    record.deltaPosition = float3(0.0f, 0.0f, 0.0f);
    record.deltaRotation = kMotionZeroRotation;
    record.gravityWeight = 0.0f;
    ClearXForBlend(record.bodyX);
    if (!withFeet)
        return;
    for (xform* x : {&record.leftFootX, &record.rightFootX, &record.leftFootDeltaX, &record.rightFootDeltaX})
        ClearXForBlend(*x);
    record.horizontalWeight = 0.0f;
    record.leftFootSpeed = record.leftFootAngularSpeed = record.rightFootSpeed = record.rightFootAngularSpeed = 0.0f;
}

// Fields of groups that are not selected keep the target's values, as does deltaTime, which is in
// no group.
void CopyMotionDelta(MotionDeltaRecord& d, const MotionDeltaRecord& s, bool useMask, const HumanPoseMask& mask)
{
    const Groups g = SelectGroups(useMask, mask);
    if (g.root)
    {
        d.deltaPosition = s.deltaPosition;
        d.deltaRotation = s.deltaRotation;
        d.gravityWeight = s.gravityWeight;
        d.bodyX = s.bodyX;
    }
    if (g.left)
    {
        d.leftFootX = s.leftFootX;
        d.leftFootDeltaX = s.leftFootDeltaX;
        d.leftFootSpeed = s.leftFootSpeed;
        d.leftFootAngularSpeed = s.leftFootAngularSpeed;
    }
    if (g.right)
    {
        d.rightFootX = s.rightFootX;
        d.rightFootDeltaX = s.rightFootDeltaX;
        d.rightFootSpeed = s.rightFootSpeed;
        d.rightFootAngularSpeed = s.rightFootAngularSpeed;
    }
    if (g.horizontal)
        d.horizontalWeight = s.horizontalWeight;
}

void AddMotionDeltaWeighted(MotionDeltaRecord& a, const MotionDeltaRecord& s, bool useMask, const HumanPoseMask& mask, float weight)
{
    const Groups g = SelectGroups(useMask, mask);
    if (g.root)
    {
        a.deltaPosition = MotionAddWeighted(a.deltaPosition, s.deltaPosition, weight);
        a.deltaRotation = AddWeightedRotation(a.deltaRotation, s.deltaRotation, weight);
        a.gravityWeight += weight * s.gravityWeight;
        a.bodyX = AddWeightedX(a.bodyX, s.bodyX, weight);
    }
    if (g.left)
    {
        a.leftFootX = AddWeightedX(a.leftFootX, s.leftFootX, weight);
        a.leftFootDeltaX = AddWeightedX(a.leftFootDeltaX, s.leftFootDeltaX, weight);
        // Foot speeds are not weighted: the fastest source counts in full, so a speed of 2 added
        // at weight 0.1 to a speed of 0 gives 2.
        a.leftFootSpeed = std::max(a.leftFootSpeed, s.leftFootSpeed);
        a.leftFootAngularSpeed = std::max(a.leftFootAngularSpeed, s.leftFootAngularSpeed);
    }
    if (g.right)
    {
        a.rightFootX = AddWeightedX(a.rightFootX, s.rightFootX, weight);
        a.rightFootDeltaX = AddWeightedX(a.rightFootDeltaX, s.rightFootDeltaX, weight);
        a.rightFootSpeed = std::max(a.rightFootSpeed, s.rightFootSpeed);
        a.rightFootAngularSpeed = std::max(a.rightFootAngularSpeed, s.rightFootAngularSpeed);
    }
    if (g.horizontal)
        a.horizontalWeight += weight * s.horizontalWeight;
}

void FinalizeMotionDeltaBlend(MotionDeltaRecord& a, bool useMask, const HumanPoseMask& mask, float weightSum)
{
    const Groups g = SelectGroups(useMask, mask);
    // The weight that is missing from a full 1 goes to the identity rotation. With a sum of 0.6,
    // 0.4 is added to w before normalizing; a sum of 1 or more adds nothing.
    const float r = std::clamp(1.0f - weightSum, 0.0f, 1.0f);
    auto fill = [r](float4& q) { q = NormalizeOrIdentity(float4(q.x, q.y, q.z, q.w + r)); };
    if (g.root)
    {
        fill(a.deltaRotation);
        fill(a.bodyX.q);
        // The weights become averages over the sources that took part. Translations are not
        // divided, so a sum of 0.6 leaves only that share of the motion, in line with the
        // rotations.
        if (weightSum > 0.0f)
            a.gravityWeight /= weightSum;
    }
    if (g.left)
    {
        fill(a.leftFootX.q);
        fill(a.leftFootDeltaX.q);
    }
    if (g.right)
    {
        fill(a.rightFootX.q);
        fill(a.rightFootDeltaX.q);
    }
    if (useMask && weightSum > 0.0f)
        a.horizontalWeight /= weightSum;
}

void LerpMotionDelta(MotionDeltaRecord& d, const MotionDeltaRecord& s, bool useMask, const HumanPoseMask& mask, float t)
{
    // Written so that a NaN t also takes the copy. At 1 or above the source is taken exactly, its
    // foot speeds included, whereas the blend below keeps the larger speed of the two.
    if (!(t < 1.0f))
    {
        CopyMotionDelta(d, s, useMask, mask);
        return;
    }
    const Groups g = SelectGroups(useMask, mask);
    if (g.root)
    {
        d.deltaPosition = MotionLerp3(d.deltaPosition, s.deltaPosition, t);
        d.deltaRotation = LerpRotation(d.deltaRotation, s.deltaRotation, t);
        d.gravityWeight += t * (s.gravityWeight - d.gravityWeight);
        d.bodyX = LerpX(d.bodyX, s.bodyX, t);
    }
    if (g.left)
    {
        d.leftFootX = LerpX(d.leftFootX, s.leftFootX, t);
        d.leftFootDeltaX = LerpX(d.leftFootDeltaX, s.leftFootDeltaX, t);
        d.leftFootSpeed = std::max(d.leftFootSpeed, s.leftFootSpeed);
        d.leftFootAngularSpeed = std::max(d.leftFootAngularSpeed, s.leftFootAngularSpeed);
    }
    if (g.right)
    {
        d.rightFootX = LerpX(d.rightFootX, s.rightFootX, t);
        d.rightFootDeltaX = LerpX(d.rightFootDeltaX, s.rightFootDeltaX, t);
        d.rightFootSpeed = std::max(d.rightFootSpeed, s.rightFootSpeed);
        d.rightFootAngularSpeed = std::max(d.rightFootAngularSpeed, s.rightFootAngularSpeed);
    }
    if (g.horizontal)
        d.horizontalWeight += t * (s.horizontalWeight - d.horizontalWeight);
}

xform GetMotionDeltaX(const MotionDeltaRecord& record)
{
    xform x = MotionIdentityX();
    x.t = record.deltaPosition;
    x.q = record.deltaRotation;
    return x;
}

// The scale of x is dropped, as the record holds no scale for the delta; GetMotionDeltaX answers
// with unit scale.
void SetMotionDeltaX(MotionDeltaRecord& record, const xform& x)
{
    record.deltaPosition = x.t;
    record.deltaRotation = x.q;
}

float3 GetMotionDeltaVelocity(const MotionDeltaRecord& record)
{
    if (record.deltaTime == 0.0f)
        return float3(0.0f, 0.0f, 0.0f);
    const float3& p = record.deltaPosition;
    return float3(p.x / record.deltaTime, p.y / record.deltaTime, p.z / record.deltaTime);
}

float3 GetMotionDeltaAngularVelocity(const MotionDeltaRecord& record)
{
    if (record.deltaTime == 0.0f)
        return float3(0.0f, 0.0f, 0.0f);
    const float4 q = NormalizeOrIdentity(record.deltaRotation);
    // The length of the vector part is the sine of the half angle. A quarter turn about y in 0.5 s
    // has length 0.707 and angle 1.571, giving a y component of 3.14 radians per second.
    const float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (l == 0.0f)
        return float3(0.0f, 0.0f, 0.0f);
    // Rounding may put the length slightly above 1, where the arcsine would be NaN.
    const float angle = 2.0f * std::asin(std::min(l, 1.0f));
    const float k = angle / l / record.deltaTime;
    return float3(q.x * k, q.y * k, q.z * k);
}

// Takes an angle from each component on its own and combines the three as a vector length.
// Dividing by w makes q and -q give the same speed. deltaTime is a divisor here and must not be 0.
float FootAngularSpeed(const float4& q, float deltaTime)
{
    const float w = std::fabs(q.w) < 1e-6f ? 1e-6f : q.w;
    const float ex = 2.0f * std::atan(q.x / w), ey = 2.0f * std::atan(q.y / w), ez = 2.0f * std::atan(q.z / w);
    return std::sqrt(ex * ex + ey * ey + ez * ez) / deltaTime;
}
} // namespace gestalo
