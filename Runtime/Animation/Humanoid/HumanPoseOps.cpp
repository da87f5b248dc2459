/*
 * Works on human poses by visiting their values one at a time and telling the visitor which mask
 * bit a value belongs to. One walker covers the root and goal transforms, one the body and finger
 * muscles, one the translations; the operations mostly supply what is done to a value. A weighted
 * sum needs a fixed order: HumanPoseZero, HumanPoseAddWeighted per source, then
 * HumanPoseFinishWeightedSum, because its rotations are not unit quaternions in between. Additive
 * layers expect a difference such as HumanPoseSub makes.
 */
#include "Runtime/Animation/Humanoid/HumanPoseOps.h"

#include "Runtime/Animation/Data/BlobMath.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"

namespace gestalo
{
namespace
{
using namespace blobmath;

float4 MulEach(const float4& a, const float4& b)
{
    return float4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w);
}

// Not clamped, so t outside 0 to 1 extrapolates. With a 10, b 20 and t 0.25 a component becomes 10
// + 10 * 0.25 = 12.5.
float4 Lerp(const float4& a, const float4& b, float t)
{
    return Add(a, Mul(Sub(b, a), t));
}

// The neutral value of a transform. The scale's fourth component is set to 1 to agree with the
// scales HumanPoseZero and HumanPoseSub write; the rest keeps the xform defaults.
xform IdentityTransform()
{
    xform x;
    x.s.w = 1.0f;
    return x;
}

float3 Vector3(const float4& v)
{
    return float3(v);
}

// Hands out only m_X of a goal, which is why operations built on this leave goal weights and hints
// alone. A visitor may return without writing to keep a transform.
template <class Function> void ForEachTransform(HumanPose& pose, Function&& function)
{
    function(pose.m_RootX, kMaskRootBit);
    for (uint32_t i = 0; i < kHumanGoalCount; ++i)
        function(pose.m_GoalArray[i].m_X, kMaskFirstGoalBit + i);
}

void SetFingers(HandPose& hand, float value)
{
    for (float& muscle : hand.m_DoFArray)
        muscle = value;
}

// Muscles, finger muscles (hand 0 left, 1 right) and translations, one call
// per value with its mask bit.
template <class Function> void ForEachArrayValue(HumanPose& destination, const HumanPose& source, Function&& function)
{
    for (uint32_t i = 0; i < kHumanMuscleCount; ++i)
        function(destination.m_DoFArray[i], source.m_DoFArray[i], kMaskFirstMuscleBit + i);
    // A hand has one bit for all its finger muscles, so a mask selects fingers by hand, not one by
    // one.
    for (uint32_t i = 0; i < kHandMuscleCount; ++i)
    {
        function(destination.m_LeftHandPose.m_DoFArray[i], source.m_LeftHandPose.m_DoFArray[i], kMaskLeftHandBit);
        function(destination.m_RightHandPose.m_DoFArray[i], source.m_RightHandPose.m_DoFArray[i], kMaskRightHandBit);
    }
}

template <class Function> void ForEachTranslation(HumanPose& destination, const HumanPose& source, Function&& function)
{
    for (uint32_t i = 0; i < kHumanTDoFCount; ++i)
        function(destination.m_TDoFArray[i], source.m_TDoFArray[i], kMaskFirstTDoFBit + i);
}

// Reverses the numbering of ForEachTransform: 0 gives the root, 58 gives goal 58 - 56 = 2. Other
// bits must not be passed, as they would index outside the goal array.
const xform& SourceTransform(const HumanPose& pose, uint32_t bit)
{
    return bit == kMaskRootBit ? pose.m_RootX : pose.m_GoalArray[bit - kMaskFirstGoalBit].m_X;
}
} // namespace

HumanPoseMask FullHumanPoseMask()
{
    HumanPoseMask mask;
    mask.m_Words[0] = 0xFFFFFFFFu;
    mask.m_Words[1] = 0xFFFFFFFFu;
    // 83 bits less the 64 in the first two words leave 19, the low 19 bits set here. The bits
    // above stay 0 because HumanPoseCopyMasked compares whole words with this mask.
    mask.m_Words[2] = 0x0007FFFFu;
    return mask;
}

bool HumanPoseMaskHasLeftFootGoal(const HumanPoseMask& mask)
{
    return mask.Test(kMaskFirstGoalBit);
}

bool HumanPoseMaskHasRightFootGoal(const HumanPoseMask& mask)
{
    return mask.Test(kMaskFirstGoalBit + 1);
}

void HumanPoseClear(HumanPose& pose)
{
    pose.m_RootX = IdentityTransform();
    pose.m_LookAtPosition = float3(0.0f, 0.0f, 0.0f);
    pose.m_LookAtWeight = float4(0.0f, 0.0f, 0.0f, 0.0f);
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        // A fresh goal also resets weights and hints, which HumanPoseZero keeps.
        goal = HumanGoal();
        goal.m_X = IdentityTransform();
    }
    SetFingers(pose.m_LeftHandPose, 0.0f);
    SetFingers(pose.m_RightHandPose, 0.0f);
    for (float& muscle : pose.m_DoFArray)
        muscle = 0.0f;
    for (float3& translation : pose.m_TDoFArray)
        translation = float3(0.0f, 0.0f, 0.0f, 0.0f);
}

void HumanPoseZero(HumanPose& pose)
{
    ForEachTransform(pose,
                     [](xform& x, uint32_t)
                     {
                         x.t = float3(0.0f, 0.0f, 0.0f, 0.0f);
                         // Four zeros are no rotation, but they add nothing of their own to a sum.
                         // The pose is not usable until HumanPoseFinishWeightedSum has normalised
                         // it.
                         x.q = float4(0.0f, 0.0f, 0.0f, 0.0f);
                         x.s = float3(1.0f, 1.0f, 1.0f, 1.0f);
                     });
    ForEachArrayValue(pose, pose, [](float& d, const float&, uint32_t) { d = 0.0f; });
    for (float3& translation : pose.m_TDoFArray)
        translation = float3(0.0f, 0.0f, 0.0f, 0.0f);
}

void HumanPoseCopy(HumanPose& destination, const HumanPose& source, bool musclesOnly)
{
    // HumanPoseToSkeletonPose relies on musclesOnly to keep the root it has already placed in its
    // work pose.
    if (!musclesOnly)
    {
        destination.m_RootX = source.m_RootX;
        destination.m_LookAtPosition = source.m_LookAtPosition;
        destination.m_LookAtWeight = source.m_LookAtWeight;
        for (uint32_t i = 0; i < kHumanGoalCount; ++i)
            destination.m_GoalArray[i] = source.m_GoalArray[i];
    }
    ForEachArrayValue(destination, source, [](float& d, const float& s, uint32_t) { d = s; });
    ForEachTranslation(destination, source, [](float3& d, const float3& s, uint32_t) { d = s; });
}

void HumanPoseCopyMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask)
{
    // Only the exact full mask also brings look-at, goal weights and hints along. With a single
    // bit cleared, the selective path below leaves those as the destination had them.
    if (mask == FullHumanPoseMask())
    {
        HumanPoseCopy(destination, source, false);
        return;
    }
    ForEachArrayValue(destination, source, [&mask](float& d, const float& s, uint32_t bit) { d = mask.Test(bit) ? s : 0.0f; });
    ForEachTransform(destination, [&](xform& x, uint32_t bit) { x = mask.Test(bit) ? SourceTransform(source, bit) : IdentityTransform(); });
    ForEachTranslation(destination, source,
                       [&mask](float3& d, const float3& s, uint32_t bit) { d = mask.Test(bit) ? s : float3(0.0f, 0.0f, 0.0f, 0.0f); });
}

void HumanPoseResetUnmasked(HumanPose& pose, const HumanPoseMask& mask)
{
    ForEachArrayValue(pose, pose, [&mask](float& d, const float&, uint32_t bit) { d = mask.Test(bit) ? d : 0.0f; });
    ForEachTransform(pose,
                     [&mask](xform& x, uint32_t bit)
                     {
                         if (!mask.Test(bit))
                             x = IdentityTransform();
                     });
    ForEachTranslation(pose, pose,
                       [&mask](float3& d, const float3&, uint32_t bit)
                       {
                           if (!mask.Test(bit))
                               d = float3(0.0f, 0.0f, 0.0f, 0.0f);
                       });
}

void HumanPoseAdd(HumanPose& destination, const HumanPose& a, const HumanPose& b)
{
    ForEachTransform(destination,
                     [&](xform& x, uint32_t bit)
                     {
                         const xform& left = SourceTransform(a, bit);
                         const xform& right = SourceTransform(b, bit);
                         // When destination is one of the operands, left or right refers to x
                         // itself. The result is completed before x is written, so the operands
                         // stay intact while they are read.
                         xform result;
                         // b's position is given in a's frame, so a's scale and then a's rotation
                         // carry it. With a at (1, 0, 0), unrotated, scale 2, and b at (0, 1, 0),
                         // the result is (1, 2, 0).
                         result.t = Vector3(Add(left.t, QuatRotate(left.q, MulEach(right.t, left.s))));
                         result.q = QuatMul(left.q, right.q);
                         result.s = Vector3(MulEach(left.s, right.s));
                         x = result;
                     });
    for (uint32_t i = 0; i < kHumanMuscleCount; ++i)
        destination.m_DoFArray[i] = a.m_DoFArray[i] + b.m_DoFArray[i];
    for (uint32_t i = 0; i < kHandMuscleCount; ++i)
    {
        destination.m_LeftHandPose.m_DoFArray[i] = a.m_LeftHandPose.m_DoFArray[i] + b.m_LeftHandPose.m_DoFArray[i];
        destination.m_RightHandPose.m_DoFArray[i] = a.m_RightHandPose.m_DoFArray[i] + b.m_RightHandPose.m_DoFArray[i];
    }
    for (uint32_t i = 0; i < kHumanTDoFCount; ++i)
        destination.m_TDoFArray[i] = Vector3(Add(a.m_TDoFArray[i], b.m_TDoFArray[i]));
}

void HumanPoseSub(HumanPose& destination, const HumanPose& a, const HumanPose& b)
{
    ForEachTransform(destination,
                     [&](xform& x, uint32_t bit)
                     {
                         const xform& left = SourceTransform(a, bit);
                         const xform& right = SourceTransform(b, bit);
                         // The conjugate is the inverse only for unit quaternions, so b's
                         // rotations must be normalised.
                         const float4 inverse = Conjugate(right.q);
                         xform result;
                         // Turning the difference into b's frame lets HumanPoseAdd of b and this
                         // result give back a's positions and rotations, provided b's scales are
                         // 1.
                         result.t = Vector3(QuatRotate(inverse, Sub(left.t, right.t)));
                         result.q = QuatMul(inverse, left.q);
                         result.s = float3(1.0f, 1.0f, 1.0f, 1.0f);
                         x = result;
                     });
    for (uint32_t i = 0; i < kHumanMuscleCount; ++i)
        destination.m_DoFArray[i] = a.m_DoFArray[i] - b.m_DoFArray[i];
    for (uint32_t i = 0; i < kHandMuscleCount; ++i)
    {
        destination.m_LeftHandPose.m_DoFArray[i] = a.m_LeftHandPose.m_DoFArray[i] - b.m_LeftHandPose.m_DoFArray[i];
        destination.m_RightHandPose.m_DoFArray[i] = a.m_RightHandPose.m_DoFArray[i] - b.m_RightHandPose.m_DoFArray[i];
    }
    for (uint32_t i = 0; i < kHumanTDoFCount; ++i)
        destination.m_TDoFArray[i] = Vector3(Sub(a.m_TDoFArray[i], b.m_TDoFArray[i]));
}

void HumanPoseWeight(HumanPose& destination, const HumanPose& source, float weight)
{
    ForEachTransform(destination,
                     [&](xform& x, uint32_t bit)
                     {
                         const xform& s = SourceTransform(source, bit);
                         x.t = Vector3(Mul(s.t, weight));
                         // Multiplying the four components by weight would leave the angle as it
                         // is, so the rotation itself has to be scaled.
                         x.q = ScaleRotation(s.q, weight);
                         x.s = float3(1.0f, 1.0f, 1.0f, 1.0f);
                     });
    ForEachArrayValue(destination, source, [weight](float& d, const float& s, uint32_t) { d = weight * s; });
    ForEachTranslation(destination, source, [weight](float3& d, const float3& s, uint32_t) { d = Vector3(Mul(s, weight)); });
}

void HumanPoseAddWeighted(HumanPose& accumulator, const HumanPose& source, float weight)
{
    ForEachTransform(accumulator,
                     [&](xform& x, uint32_t bit)
                     {
                         const xform& s = SourceTransform(source, bit);
                         x.t = Vector3(Add(x.t, Mul(s.t, weight)));
                         // q and -q are the same rotation but cancel when added, hence the sign.
                         // The sum stays unnormalised so that the sources still to come keep their
                         // proportion.
                         x.q = Add(x.q, Mul(s.q, weight * Sign(x.q, s.q)));
                     });
    ForEachArrayValue(accumulator, source, [weight](float& d, const float& s, uint32_t) { d += weight * s; });
    ForEachTranslation(accumulator, source, [weight](float3& d, const float3& s, uint32_t) { d = Vector3(Add(d, Mul(s, weight))); });
}

void HumanPoseFinishWeightedSum(HumanPose& accumulator, const float& totalWeight)
{
    float rest = 1.0f - totalWeight;
    // Weights adding up to 0.25 leave a rest of 0.75 for the identity. Above 1 the rest would be
    // negative and push away from the identity, so it is held at 0. Positions and muscles need no
    // filling, since their neutral value is 0.
    rest = rest < 0.0f ? 0.0f : (rest > 1.0f ? 1.0f : rest);
    ForEachTransform(accumulator, [rest](xform& x, uint32_t) { x.q = Normalize(Add(x.q, float4(0.0f, 0.0f, 0.0f, rest))); });
}

void HumanPoseBlendMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float weight)
{
    // The negated test makes a NaN weight leave the destination alone too.
    if (!(weight > 0.0f))
        return;
    // Copying gives the source's exact values, without the rounding and renormalising of the blend
    // below, and a weight above 1 cannot overshoot.
    if (weight >= 1.0f)
    {
        ForEachArrayValue(destination, source,
                          [&mask](float& d, const float& s, uint32_t bit)
                          {
                              if (mask.Test(bit))
                                  d = s;
                          });
        ForEachTransform(destination,
                         [&](xform& x, uint32_t bit)
                         {
                             if (mask.Test(bit))
                                 x = SourceTransform(source, bit);
                         });
        ForEachTranslation(destination, source,
                           [&mask](float3& d, const float3& s, uint32_t bit)
                           {
                               if (mask.Test(bit))
                                   d = s;
                           });
        return;
    }
    ForEachArrayValue(destination, source,
                      [&mask, weight](float& d, const float& s, uint32_t bit)
                      {
                          // A muscle at 0.2 blended toward 0.6 by 0.25 becomes 0.75 * 0.2 + 0.25 *
                          // 0.6 = 0.3.
                          if (mask.Test(bit))
                              d = (1.0f - weight) * d + weight * s;
                      });
    ForEachTransform(destination,
                     [&](xform& x, uint32_t bit)
                     {
                         if (!mask.Test(bit))
                             return;
                         const xform& s = SourceTransform(source, bit);
                         x.t = Vector3(Lerp(x.t, s.t, weight));
                         x.s = Vector3(Lerp(x.s, s.s, weight));
                         // The source is put on x's hemisphere so that the blend takes the short
                         // way round. A straight blend shortens the quaternion, to about 0.92
                         // halfway between rotations 90 degrees apart, so it is normalised.
                         x.q = Normalize(Lerp(x.q, Mul(s.q, Sign(x.q, s.q)), weight));
                     });
    ForEachTranslation(destination, source,
                       [&mask, weight](float3& d, const float3& s, uint32_t bit)
                       {
                           if (mask.Test(bit))
                               d = Vector3(Add(Mul(d, 1.0f - weight), Mul(s, weight)));
                       });
}

void HumanPoseAddLayerMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float weight)
{
    // Unlike in HumanPoseBlendMasked there is no upper limit: a weight of 2 adds twice the
    // source's muscles.
    if (!(weight > 0.0f))
        return;
    ForEachArrayValue(destination, source,
                      [&mask, weight](float& d, const float& s, uint32_t bit)
                      {
                          if (mask.Test(bit))
                              d += weight * s;
                      });
    ForEachTransform(destination,
                     [&](xform& x, uint32_t bit)
                     {
                         if (!mask.Test(bit))
                             return;
                         const xform& s = SourceTransform(source, bit);
                         // The layer's offset lies in the destination's own frame, so it is scaled
                         // and turned by x. This must come before the next line, or the offset
                         // would be turned by the layer's rotation as well.
                         x.t = Vector3(Add(x.t, QuatRotate(x.q, MulEach(Mul(s.t, weight), x.s))));
                         // Multiplying on the right matches HumanPoseSub: a difference of a
                         // relative to b, applied to b at weight 1, gives a's rotation.
                         x.q = QuatMul(x.q, ScaleRotation(s.q, weight));
                     });
    ForEachTranslation(destination, source,
                       [&mask, weight](float3& d, const float3& s, uint32_t bit)
                       {
                           if (mask.Test(bit))
                               d = Vector3(Add(d, Mul(s, weight)));
                       });
}
} // namespace gestalo
