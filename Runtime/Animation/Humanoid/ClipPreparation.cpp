/*
 * Turns a clip's sampled values into human poses and records start, stop and average-speed data in
 * the clip's constant. The preparing functions share a scoped sampler that owns the temporary clip
 * memory and two outputs. PrepareClipMuscleConstant has to run first: the speed pass reads the
 * m_StartX it stores, and SampleClipHumanPose reads its m_DeltaPose for the loop correction. The
 * two rotation helpers reduce a root rotation to its turn about y and build the orientation offset
 * applied to it.
 */
#include "Runtime/Animation/Humanoid/ClipPreparation.h"

#include <cmath>

#include "Runtime/Animation/Data/BlobMath.h"
#include "Runtime/Animation/Data/ClipSampling.h"
#include "Runtime/Animation/Humanoid/BlobAllocators.h"
#include "Runtime/Animation/Humanoid/ClipMuscleValues.h"
#include "Runtime/Animation/Humanoid/HumanPoseMirror.h"
#include "Runtime/Animation/Humanoid/HumanPoseOps.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"

namespace gestalo
{
namespace
{
constexpr float kDegreesToRadiansPrepare = 0.017453292f;
constexpr float kPiPrepare = 3.14159265f;
// Just under pi / 2, which keeps the cosine of the clamped half angle positive.
constexpr float kHalfOffsetLimit = 1.5707954f;

// Temporary outputs and memory of one clip, freed at the end of the scope.
struct ClipSampler
{
    // Declared first because members are initialised in declaration order and the three
    // allocations below use it; it is also destroyed last.
    memory::HeapAllocator allocator{kMemTempAlloc};
    const Clip& clip;
    ClipMemory* memory;
    ClipOutput* first;
    ClipOutput* second;

    explicit ClipSampler(const Clip& c)
        : clip(c), memory(CreateClipMemory(c, allocator)), first(CreateClipOutput(c, allocator)), second(CreateClipOutput(c, allocator))
    {
    }
    ~ClipSampler()
    {
        DestroyClipOutput(second, allocator);
        DestroyClipOutput(first, allocator);
        DestroyClipMemory(memory, allocator);
    }
    bool Ready() const { return memory != nullptr && first != nullptr && second != nullptr; }
    // Both outputs go through the same clip memory; each call overwrites the values of the output
    // it is given.
    void Sample(float time, ClipOutput& output) { SampleClip(clip, *memory, time, output.values); }
};
} // namespace

void SampleClipHumanPose(const ClipMuscleConstant& constant, const ClipSampleInput& input, const float* values,
                         const GenericRootOutput& rootOutput, HumanPose& pose)
{
    float whole = 0.0f;
    float t = std::modf(input.normalizedTime + constant.m_CycleOffset + input.cycleOffset, &whole);
    if (constant.m_LoopTime)
    {
        // modf keeps the sign of its argument: with zero offsets, a time of 2.25 gives 0.25, while
        // -0.25 stays -0.25 and becomes 0.75 here.
        if (input.normalizedTime < 0.0f)
            t += 1.0f;
    }
    else
        t = input.normalizedTime > 0.0f ? (input.normalizedTime < 1.0f ? input.normalizedTime : 1.0f) : 0.0f;
    // signbit is also true for -0.0, so a negative zero speed plays backwards too.
    if (std::signbit(input.speed))
        t = 1.0f - t;
    const bool mirrored = constant.m_Mirror != input.mirror;

    GetHumanPoseFromValues(constant, values, pose);
    if (constant.m_LoopTime && constant.m_LoopBlend)
    {
        // The delta is start relative to stop, so its share grows with t: nothing at 0, the full
        // difference at 1, where the last pose meets the first.
        HumanPose correction;
        HumanPoseWeight(correction, constant.m_DeltaPose, t);
        const HumanPose sampled = pose;
        HumanPoseAdd(pose, sampled, correction);
    }
    // Mirroring follows the correction because m_DeltaPose was built from unmirrored samples.
    if (mirrored)
        HumanPoseMirror(pose);
    // Replaces whatever root the sampling and mirror left; the goals are relative to the root, so
    // they can be placed only after this.
    pose.m_RootX = rootOutput.x[1];
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = XformMul(pose.m_RootX, goal.m_X);
}

float4 YawRotation(const float4& q)
{
    using namespace blobmath;
    // u is where q takes the up axis. c is the shortest arc bringing u back to up, so c × q leaves
    // only the turn about y. A pure 30 degree pitch about x gives a c of -30 degrees and thus the
    // identity.
    const float4 u = QuatRotate(q, float4(0.0f, 1.0f, 0.0f, 0.0f));
    const float length = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    // u × (0, 1, 0) = (-u.z, 0, u.x).
    const float4 c = Normalize(float4(-u.z, 0.0f, u.x, u.y + length));
    const float4 p = QuatMul(c, q);
    // Written as a negated comparison so that a NaN also ends in the identity.
    if (!(p.y * p.y + p.w * p.w > 1e-30f))
        return float4(0.0f, 0.0f, 0.0f, 1.0f);
    return Normalize(float4(0.0f, p.y, 0.0f, p.w));
}

float4 OrientationOffsetRotation(float degrees)
{
    // The magnitude wrapped into [-pi, pi), then given the angle's sign.
    const float angle = degrees * kDegreesToRadiansPrepare;
    // Shifting by pi lets the truncation count whole turns: 270 degrees is 4.712, shifted 7.854,
    // less one turn 1.571, less pi -1.571, which is -90 degrees. An input of -270 gives +90.
    const float shifted = std::fabs(angle) + kPiPrepare;
    float wrapped = shifted - std::trunc(shifted / (2.0f * kPiPrepare)) * (2.0f * kPiPrepare) - kPiPrepare;
    if (angle < 0.0f)
        wrapped = -wrapped;
    float half = wrapped * 0.5f;
    half = half > kHalfOffsetLimit ? kHalfOffsetLimit : half < -kHalfOffsetLimit ? -kHalfOffsetLimit : half;
    return float4(0.0f, std::sin(half), 0.0f, std::cos(half));
}

void PrepareClipMuscleConstant(ClipMuscleConstant& constant, bool humanoid)
{
    const Clip* clip = constant.m_Clip.Get();
    if (clip == nullptr)
        return;
    ClipSampler sampler(*clip);
    if (!sampler.Ready())
        return;
    sampler.Sample(constant.m_StartTime, *sampler.first);
    sampler.Sample(constant.m_StopTime, *sampler.second);
    const uint32_t count = sampler.first->count < constant.m_ValueArrayCount ? sampler.first->count : constant.m_ValueArrayCount;
    // Each entry keeps the start and stop values as a pair, not their difference; count stays
    // within both the sampled output and the constant's array.
    if (!constant.m_ValueArrayDelta.IsNull())
        for (uint32_t i = 0; i < count; ++i)
            constant.m_ValueArrayDelta[i] = {sampler.first->values[i], sampler.second->values[i]};
    // Stored for generic clips too, before the humanoid exit.
    constant.m_StartX = GetValuesXform(constant, sampler.first->values, kRootTransformSlot);
    constant.m_StopX = GetValuesXform(constant, sampler.second->values, kRootTransformSlot);
    if (!humanoid)
        return;
    HumanPose start, stop;
    GetHumanPoseFromValues(constant, sampler.first->values, start);
    GetHumanPoseFromValues(constant, sampler.second->values, stop);
    HumanPoseSub(constant.m_DeltaPose, start, stop);
    constant.m_LeftFootStartX = start.m_GoalArray[0].m_X;
    constant.m_RightFootStartX = start.m_GoalArray[1].m_X;
}

void ComputeClipAverageSpeed(ClipMuscleConstant& constant, int sampleCount)
{
    using namespace blobmath;
    const Clip* clip = constant.m_Clip.Get();
    if (clip == nullptr || sampleCount < 1)
        return;
    ClipSampler sampler(*clip);
    if (!sampler.Ready())
        return;
    const float step = (constant.m_StopTime - constant.m_StartTime) / float(sampleCount);
    const bool motion = HasMotionCurves(constant);
    float4 offset = OrientationOffsetRotation(constant.m_OrientationOffsetY);
    // Folds the inverse of the recorded start rotation into the offset, so m_StartX must already
    // be filled.
    if (constant.m_KeepOriginalOrientation)
        offset = Normalize(QuatMul(offset, Conjugate(constant.m_StartX.q)));
    float angularSum = 0.0f;
    float4 linearSum(0.0f, 0.0f, 0.0f, 0.0f);
    xform previous;
    float time = constant.m_StartTime;
    for (int i = 0; i <= sampleCount; ++i, time += step)
    {
        sampler.Sample(time, *sampler.first);
        xform x;
        if (motion)
            x = GetValuesXform(constant, sampler.first->values, kMotionTransformSlot);
        else
        {
            const xform root = GetValuesXform(constant, sampler.first->values, kRootTransformSlot);
            x.t = root.t;
            // With m_LoopBlendOrientation the same rotation is used for every sample, so
            // successive samples differ by no turn and the angular sum stays at zero.
            x.q = Normalize(QuatMul(offset, YawRotation(constant.m_LoopBlendOrientation ? constant.m_StartX.q : root.q)));
        }
        if (i > 0 && step != 0.0f)
        {
            // Movement is measured in the previous sample's own frame, so a walk in a circle
            // averages to a steady forward speed instead of cancelling out.
            const float4 conjugate = Conjugate(previous.q);
            float4 d = QuatRotate(conjugate, float4(x.t.x - previous.t.x, x.t.y - previous.t.y, x.t.z - previous.t.z, 0.0f));
            d.x = std::fabs(previous.s.x) < 1e-9f ? 0.0f : d.x / previous.s.x;
            d.y = std::fabs(previous.s.y) < 1e-9f ? 0.0f : d.y / previous.s.y;
            d.z = std::fabs(previous.s.z) < 1e-9f ? 0.0f : d.z / previous.s.z;
            float4 r = QuatMul(conjugate, x.q);
            if (constant.m_Mirror)
            {
                // The same reflection across x = 0 that the pose mirror uses: x of the offset and
                // y and z of the rotation change sign.
                d.x = -d.x;
                r = float4(r.x, -r.y, -r.z, r.w);
            }
            // Keeps a half turn, where w is 0, from dividing by zero.
            const float w = std::fabs(r.w) < 1e-6f ? 1e-6f : r.w;
            // The ratio y / w is the same for r and -r, so no sign fix is needed. A 3 degree turn
            // in a step of 1/30 adds 0.0524 × 30 = 1.57 radians per second.
            angularSum += 2.0f * std::atan(r.y / w) / step;
            linearSum = float4(linearSum.x + d.x / step, linearSum.y + d.y / step, linearSum.z + d.z / step, 0.0f);
        }
        previous = x;
    }
    // sampleCount + 1 samples give sampleCount differences. A zero step skips them all and leaves
    // both averages at zero.
    constant.m_AverageAngularSpeed = angularSum / float(sampleCount);
    float3 speed(linearSum.x / float(sampleCount), linearSum.y / float(sampleCount), linearSum.z / float(sampleCount));
    // The two position flags apply to motion curves as well, unlike m_LoopBlendOrientation, which
    // matters only when the root is used.
    if (constant.m_LoopBlendPositionXZ)
        speed.x = speed.z = 0.0f;
    if (constant.m_LoopBlendPositionY)
        speed.y = 0.0f;
    constant.m_AverageSpeed = speed;
}
} // namespace gestalo
