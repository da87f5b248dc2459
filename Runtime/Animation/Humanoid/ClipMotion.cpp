/*
 * Computes how far a clip's root moves between two samples and where the body and feet lie
 * relative to that motion. SampleClipMotion picks its frames from the motion curves, else the root
 * curves, else the generic root, and only root curves pass through ProcessRoot. It then closes the
 * loop error in the pose, takes the delta across whole loops, mirrors, and fills the two output
 * records. The order matters, since the body is measured against the processed frames and the
 * delta is taken before mirroring.
 */
#include "Runtime/Animation/Humanoid/ClipMotion.h"

#include <cmath>
#include <utility>

#include "Runtime/Animation/Data/BlobMath.h"
#include "Runtime/Animation/Humanoid/ClipMuscleValues.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"

namespace gestalo
{
namespace
{
using namespace blobmath;

constexpr int32_t kLeftFootGoalSlot = kFirstGoalSlot;
constexpr int32_t kRightFootGoalSlot = kFirstGoalSlot + 7;
// Whole-loop counts are limited so that a damaged or huge time cannot make
// the loop transform's powers overflow the int or take long.
constexpr float kMaxWholeLoops = 1073741824.0f;

xform Identity()
{
    return xform();
}

xform Inverse(const xform& x)
{
    return XformInvMul(x, Identity());
}

// Reflects across the plane x = 0: a turn about x stays, while turns about y and z change
// direction, so a yaw of 30 degrees becomes -30. Applied twice it gives the input back.
xform Mirror(const xform& x)
{
    xform m = x;
    m.t.x = -x.t.x;
    m.q = float4(x.q.x, -x.q.y, -x.q.z, x.q.w);
    return m;
}

// The tangent form of a rotation: its vector part over w (1e-6 for a w too
// close to 0).
float4 Tangent(const float4& q)
{
    const float w = std::fabs(q.w) < 1e-6f ? 1e-6f : q.w;
    return float4(q.x / w, q.y / w, q.z / w, 0.0f);
}

// The w of 1 makes the result's w positive, so q and -q, which have the same tangent form, both
// come back as the same quaternion.
float4 FromTangent(const float4& e)
{
    return Normalize(float4(e.x, e.y, e.z, 1.0f));
}

// The whole cycles of a time difference as an int, 0 for a time that is not
// a number.
int WholeLoops(float cycles)
{
    // Truncation goes toward zero, so 2.7 gives 2 and -2.7 gives -2. The tests below come before
    // the cast because converting NaN or an out-of-range float to int is undefined.
    const float k = std::trunc(cycles);
    if (!(k == k))
        return 0;
    if (k > kMaxWholeLoops)
        return int(kMaxWholeLoops);
    if (k < -kMaxWholeLoops)
        return -int(kMaxWholeLoops);
    return int(k);
}

// Spreads a loop's closing error over the loop: weight w of the error.
void CorrectLoopPose(xform& r, float w, const xform& err)
{
    const float4 scaled(w * err.t.x, w * err.t.y, w * err.t.z, 0.0f);
    // The error is given in the pose's own frame, so its shift is scaled and turned by r before it
    // is added. This must use r.q before the next lines change it.
    const float4 moved = QuatRotate(r.q, float4(r.s.x * scaled.x, r.s.y * scaled.y, r.s.z * scaled.z, 0.0f));
    r.t = float3(r.t.x + moved.x, r.t.y + moved.y, r.t.z + moved.z, r.t.w);
    r.q = QuatMul(r.q, ScaleRotation(err.q, w));
}

float MinFootHeight(float y, const xform& left, const xform& right)
{
    return std::fmin(y, std::fmin(left.t.y, right.t.y));
}

struct Feet
{
    xform left;
    xform right;
};

// The motion frames of one evaluation: start, stop, current and previous,
// and the body root relative to the current and previous ones.
struct MotionFrames
{
    xform start, stop, current, previous;
    xform relCurrent, relPrevious;
    bool hasPosition = false;
    bool hasRotation = false;
};

// The root transforms of a clip with root curves made into motion: turned
// about y only, lowered to the feet, offset and baked as the clip's options
// say.
void ProcessRoot(const ClipMuscleConstant& c, MotionFrames& f, bool humanoid, const xform& rootCur, const xform& rootPrev,
                 const Feet& footCur, const Feet& footPrev, MotionDeltaRecord& motion)
{
    // Only the heading stays in the motion. The tilt taken out here is not lost: the caller
    // measures the body against these frames afterwards, so it ends up in the relative root.
    for (xform* x : {&f.start, &f.stop, &f.current, &f.previous})
        x->q = YawRotation(x->q);

    if (humanoid && c.m_HeightFromFeet)
    {
        const xform& g0 = c.m_DeltaPose.m_GoalArray[0].m_X;
        const xform& g1 = c.m_DeltaPose.m_GoalArray[1].m_X;
        f.start.t.y = MinFootHeight(f.start.t.y, XformMul(c.m_StartX, c.m_LeftFootStartX), XformMul(c.m_StartX, c.m_RightFootStartX));
        // No foot transforms are stored for the stop, so they are rebuilt by taking the goal's
        // loop delta back out of the start ones.
        f.stop.t.y = MinFootHeight(f.stop.t.y, XformMul(c.m_StopX, XformMul(c.m_LeftFootStartX, Inverse(g0))),
                                   XformMul(c.m_StopX, XformMul(c.m_RightFootStartX, Inverse(g1))));
        f.current.t.y = MinFootHeight(f.current.t.y, XformMul(rootCur, footCur.left), XformMul(rootCur, footCur.right));
        f.previous.t.y = MinFootHeight(f.previous.t.y, XformMul(rootPrev, footPrev.left), XformMul(rootPrev, footPrev.right));
    }

    float4 offsetQ = OrientationOffsetRotation(c.m_OrientationOffsetY);
    float4 offsetT(0.0f, c.m_Level, 0.0f, 0.0f);
    // The start then lands exactly at m_Level, and the body keeps the clip's own height above it.
    // With a root at 1.0 and level 0, the start frame goes to 0 and the body lies 1.0 above;
    // without the option the frame stays at 1.0 and the body lies at 0.
    if (c.m_KeepOriginalPositionY)
        offsetT.y = c.m_Level - f.start.t.y;
    if (c.m_KeepOriginalPositionXZ)
    {
        offsetT.x = -f.start.t.x;
        offsetT.z = -f.start.t.z;
    }
    // Cancels the start's heading, so that the start faces along the orientation offset alone.
    if (c.m_KeepOriginalOrientation)
        offsetQ = Normalize(QuatMul(offsetQ, Conjugate(f.start.q)));

    // The start goes first and unbaked, because the other three frames copy their baked parts from
    // its final value.
    ApplyRootOffsetAndBake(f.start, offsetT, offsetQ, f.start, false, false, false);
    for (xform* x : {&f.stop, &f.current, &f.previous})
        ApplyRootOffsetAndBake(*x, offsetT, offsetQ, f.start, c.m_LoopBlendOrientation, c.m_LoopBlendPositionY, c.m_LoopBlendPositionXZ);
    motion.horizontalWeight = c.m_LoopBlendPositionXZ ? 0.0f : 1.0f;
}

// A mirrored foot goal of the other side: the mirror, then a half turn
// about y on the right.
xform MirrorFoot(const xform& x)
{
    xform m = Mirror(x);
    m.q = Normalize(QuatMul(m.q, float4(0.0f, 1.0f, 0.0f, 0.0f)));
    return m;
}

void MirrorFeet(Feet& feet)
{
    // The new left foot waits in a local because feet.left is still needed for the right one.
    const xform left = MirrorFoot(feet.right);
    feet.right = MirrorFoot(feet.left);
    feet.left = left;
}

// The current foot is carried along by the root delta and then expressed in the previous foot's
// frame. deltaTime must not be 0, as both speeds divide by it.
void FootDelta(const xform& previous, const xform& current, const xform& delta, float deltaTime, xform& outDelta, float& outSpeed,
               float& outAngularSpeed)
{
    outDelta = XformInvMul(previous, XformMul(delta, current));
    const float3& t = outDelta.t;
    outSpeed = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z) / deltaTime;
    outAngularSpeed = FootAngularSpeed(outDelta.q, deltaTime);
}
} // namespace

void ResetGenericRootInput(GenericRootInput& record)
{
    record = GenericRootInput();
}

xform RepeatXform(const xform& d, int n)
{
    // By squaring: one composition for each bit of n, so any count takes a
    // few steps; counts of 1 and 2 compose exactly as one by one.
    xform result = Identity();
    xform power = d;
    power.s = float3(1.0f, 1.0f, 1.0f);
    // For n = 5, binary 101, the result takes d, skips d squared and takes d to the fourth. The
    // last squaring is left out because nothing would use it.
    for (unsigned k = n > 0 ? unsigned(n) : 0u; k != 0; k >>= 1)
    {
        if ((k & 1u) != 0)
            result = XformMul(result, power);
        if (k > 1)
            power = XformMul(power, power);
    }
    result.s = float3(1.0f, 1.0f, 1.0f);
    return result;
}

xform AddWholeLoops(const xform& x, const xform& start, const xform& stop, int k, float speed)
{
    if (k == 0)
        return x;
    // Exactly one negative sign reverses the loop: k = -2 at speed 1 runs from stop to start, k =
    // -2 at speed -1 from start to stop.
    const bool reversed = (k < 0) != std::signbit(speed);
    const xform& a = reversed ? stop : start;
    const xform& b = reversed ? start : stop;
    // This transform carries a onto b when applied from the left, so it moves any pose of one loop
    // to the same point of the next.
    const xform loop = XformMul(b, Inverse(a));
    return XformMul(RepeatXform(loop, k < 0 ? -k : k), x);
}

// offsetQ turns only the rotation, not the position. The reference parts are copied last and
// override the offsets, so the reference must already carry them.
void ApplyRootOffsetAndBake(xform& x, const float4& offsetT, const float4& offsetQ, const xform& reference, bool keepRotation, bool keepY,
                            bool keepXZ)
{
    x.t = float3(x.t.x + offsetT.x, x.t.y + offsetT.y, x.t.z + offsetT.z, x.t.w);
    x.q = Normalize(QuatMul(offsetQ, x.q));
    if (keepRotation)
        x.q = reference.q;
    if (keepY)
        x.t.y = reference.t.y;
    if (keepXZ)
    {
        x.t.x = reference.t.x;
        x.t.z = reference.t.z;
    }
}

void SampleClipMotion(const ClipMuscleConstant& constant, const ClipSampleInput& input, const float* previousValues,
                      const float* currentValues, const GenericRootInput* genericRoot, MotionDeltaRecord& motion,
                      GenericRootOutput& rootOutput, bool humanoid, bool ignoreCurves)
{
    const ClipMuscleConstant& c = constant;
    const bool hasMotion = !ignoreCurves && HasMotionCurves(c);
    const bool hasRoot = !ignoreCurves && HasRootCurves(c);

    ResetMotionDelta(motion);
    rootOutput = GenericRootOutput();
    if (!hasMotion && !hasRoot && genericRoot == nullptr)
        return;

    const bool loop = c.m_LoopTime;
    const float offset = c.m_CycleOffset + input.cycleOffset;
    const bool negative = input.normalizedTime < 0.0f;
    float tCur = 0.0f, cyclesCur = 0.0f, tPrev = 0.0f, cyclesPrev = 0.0f;
    ComputeClipTime(loop, tCur, cyclesCur, negative, input.normalizedTime, c.m_StartTime, c.m_StopTime, offset, input.speed);
    ComputeClipTime(loop, tPrev, cyclesPrev, negative, input.previousNormalizedTime, c.m_StartTime, c.m_StopTime, offset, input.speed);
    // A mirrored clip played with a mirrored input cancels out to unmirrored.
    const bool mirrored = c.m_Mirror != input.mirror;

    const xform rootPrev = GetValuesXform(c, previousValues, kRootTransformSlot);
    const xform rootCur = GetValuesXform(c, currentValues, kRootTransformSlot);
    Feet footCur, footPrev;
    if (humanoid)
    {
        footCur = {GetValuesXform(c, currentValues, kLeftFootGoalSlot), GetValuesXform(c, currentValues, kRightFootGoalSlot)};
        footPrev = {GetValuesXform(c, previousValues, kLeftFootGoalSlot), GetValuesXform(c, previousValues, kRightFootGoalSlot)};
    }

    MotionFrames f;
    if (hasMotion || hasRoot)
    {
        const int32_t slot = hasMotion ? kMotionTransformSlot : kRootTransformSlot;
        f.start = GetDeltaStartXform(c, slot);
        f.stop = GetDeltaStopXform(c, slot);
        f.current = GetValuesXform(c, currentValues, slot);
        f.previous = GetValuesXform(c, previousValues, slot);
        if (!hasMotion)
            ProcessRoot(c, f, humanoid, rootCur, rootPrev, footCur, footPrev, motion);
        // Taken after ProcessRoot, so that frame times relative root gives the sampled root back.
        // Whatever was baked out of the motion therefore shows up in the body.
        f.relCurrent = XformInvMul(f.current, rootCur);
        f.relPrevious = XformInvMul(f.previous, rootPrev);
        f.hasPosition = f.hasRotation = true;
    }
    else
    {
        // genericRoot cannot be null here, as the early return above covers the case without
        // curves.
        f.previous = genericRoot->x[0];
        f.current = genericRoot->x[1];
        f.stop = genericRoot->x[2];
        f.start = genericRoot->x[3];
        f.relCurrent = rootCur;
        f.relPrevious = rootPrev;
        f.hasPosition = genericRoot->hasPosition;
        f.hasRotation = genericRoot->hasRotation;
    }

    if (c.m_LoopTime && c.m_LoopBlend)
    {
        // The body relative to the stop frame, compared with the body relative to the start frame,
        // gives what the pose lacks to close the loop. Weighted by the cycle time, a quarter of it
        // is applied at 0.25 and all of it at 1, where the pose meets the start again.
        const xform err = XformInvMul(XformInvMul(f.stop, c.m_StopX), XformInvMul(f.start, c.m_StartX));
        const xform& leftDelta = c.m_DeltaPose.m_GoalArray[0].m_X;
        const xform& rightDelta = c.m_DeltaPose.m_GoalArray[1].m_X;
        CorrectLoopPose(f.relCurrent, tCur, err);
        CorrectLoopPose(f.relPrevious, tPrev, err);
        if (humanoid)
        {
            CorrectLoopPose(footCur.left, tCur, leftDelta);
            CorrectLoopPose(footCur.right, tCur, rightDelta);
            CorrectLoopPose(footPrev.left, tPrev, leftDelta);
            CorrectLoopPose(footPrev.right, tPrev, rightDelta);
        }
    }

    if (humanoid)
    {
        // The goals are relative to the body root until here and relative to the motion frame
        // afterwards, so their loop correction has to come first.
        footCur = {XformMul(f.relCurrent, footCur.left), XformMul(f.relCurrent, footCur.right)};
        footPrev = {XformMul(f.relPrevious, footPrev.left), XformMul(f.relPrevious, footPrev.right)};
    }

    xform d;
    // Going from 0.9 to 1.1 samples the clip at 0.9 and 0.1 with one whole cycle between them.
    // Moving the current frame by one loop makes the step 0.2 forward instead of 0.8 back.
    if (loop)
        d = XformInvMul(f.previous, AddWholeLoops(f.current, f.start, f.stop, WholeLoops(cyclesCur - cyclesPrev), input.speed));
    else if (input.normalizedTime == input.previousNormalizedTime)
        d = Identity();
    else
        d = XformInvMul(f.previous, f.current);

    // In tangent form the x and z turns can be dropped and the heading kept; FromTangent makes it
    // a unit rotation again.
    float4 e = Tangent(d.q);
    if (hasRoot && !hasMotion)
    {
        if (c.m_LoopBlendPositionY)
            d.t.y = 0.0f;
        if (c.m_LoopBlendPositionXZ)
            d.t.x = d.t.z = 0.0f;
        e.x = e.z = 0.0f;
        if (c.m_LoopBlendOrientation)
            e.y = 0.0f;
    }
    d.q = FromTangent(e);

    // These three are stored before whole cycles are added and before mirroring, unlike x[0] and
    // x[1] below.
    rootOutput.x[2] = f.current;
    rootOutput.x[3] = f.stop;
    rootOutput.x[4] = f.start;
    rootOutput.hasPosition = f.hasPosition;
    rootOutput.hasRotation = f.hasRotation;
    // Speed 0 has no sign bit, so the sign of the cycle count alone sets the direction.
    if (loop && input.addWholeCycles)
        f.current = AddWholeLoops(f.current, f.start, f.stop, WholeLoops(cyclesCur), 0.0f);

    if (humanoid && mirrored)
    {
        // f.previous is left out because the delta already holds its part.
        for (xform* x : {&f.current, &f.start, &f.stop, &f.relCurrent, &d})
            *x = Mirror(*x);
        MirrorFeet(footCur);
        MirrorFeet(footPrev);
    }

    // Going from 0.5 to 0.6 in a clip of 2 seconds at speed 2 gives 0.1 * 2 / 2 = 0.1 seconds.
    // Speed 0 gives 0, which also skips the foot deltas below.
    motion.deltaTime = input.speed == 0.0f ? 0.0f
                                           : (input.normalizedTime - input.previousNormalizedTime) * (c.m_StopTime - c.m_StartTime) /
                                                 std::fabs(input.speed);
    motion.deltaPosition = d.t;
    motion.deltaRotation = d.q;
    rootOutput.x[1] = f.relCurrent;
    rootOutput.x[0] = input.relativeToStart ? XformInvMul(f.start, f.current) : f.current;
    if (!humanoid)
        return;
    motion.leftFootX = footCur.left;
    motion.rightFootX = footCur.right;
    if (motion.deltaTime != 0.0f)
    {
        FootDelta(footPrev.left, footCur.left, d, motion.deltaTime, motion.leftFootDeltaX, motion.leftFootSpeed,
                  motion.leftFootAngularSpeed);
        FootDelta(footPrev.right, footCur.right, d, motion.deltaTime, motion.rightFootDeltaX, motion.rightFootSpeed,
                  motion.rightFootAngularSpeed);
    }
}
} // namespace gestalo
