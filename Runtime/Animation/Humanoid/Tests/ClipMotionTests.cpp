/*
 * Feeds SampleClipMotion with hand-written values for two times of a clip and checks the motion
 * step, the foot speeds and the written-back root transforms. MotionClip binds chosen transform
 * slots to seven consecutive values each, and Write sets the previous and current samples
 * directly, so no curve is evaluated. Times supplies only the normalized times and the speed:
 * these decide the elapsed time and the whole loops to add, but not which values are read. A test
 * must therefore keep times and samples consistent itself, and set start and stop deltas where
 * loops matter.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Humanoid/ClipMotion.h"
#include "Runtime/Animation/Humanoid/ClipMuscleValues.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"

using namespace gestalo;

namespace
{
constexpr float kMotionPi = 3.14159265f;
constexpr int32_t kLeftFootSlot = kFirstGoalSlot;
// A goal takes seven slots, three for position and four for rotation, so the right foot begins
// right after the left.
constexpr int32_t kRightFootSlot = kFirstGoalSlot + 7;

xform At(float x, float y, float z)
{
    xform r;
    r.t = float3(x, y, z);
    return r;
}

xform Turned(float4 q, float x = 0.0f, float y = 0.0f, float z = 0.0f)
{
    xform r = At(x, y, z);
    r.q = q;
    return r;
}

// Quaternions hold the half angle: a quarter turn gives y = w = 0.7071.
float4 AboutY(float radians)
{
    return float4(0.0f, std::sin(radians * 0.5f), 0.0f, std::cos(radians * 0.5f));
}

// A clip constant of 7 values per bound transform slot (in the order they
// are bound), with the value arrays sampled at two times.
struct MotionClip
{
    memory::ChainedAllocator allocator{16384, kMemAnimation};
    ClipMuscleConstant* constant = nullptr;
    std::vector<float> previous, current;
    std::vector<int32_t> slots;

    explicit MotionClip(std::initializer_list<int32_t> bound) : slots(bound)
    {
        Clip* clip = NewBlobRecord<Clip>(allocator);
        // Has to be set before the constant is created, because the delta array gets one entry per
        // curve value. Two bound slots make 14.
        clip->m_ConstantClip.curveCount = uint32_t(7 * slots.size());
        constant = CreateClipMuscleConstant(clip, allocator);
        // Points slot + k at value 7 * i + k. For the second bound slot, component 3 (q.x) reads
        // value 10.
        for (size_t i = 0; i < slots.size(); ++i)
            for (int32_t k = 0; k < 7; ++k)
                constant->m_IndexArray[slots[i] + k] = int32_t(7 * i) + k;
        previous.assign(7 * slots.size(), 0.0f);
        current.assign(7 * slots.size(), 0.0f);
        // Left at zero, the four rotation values would not form a rotation, so every bound slot
        // starts as identity in both samples and both deltas.
        for (size_t i = 0; i < slots.size(); ++i)
        {
            Write(previous, slots[i], xform());
            Write(current, slots[i], xform());
            SetDeltas(slots[i], xform(), xform());
        }
    }

    // Gives the index of a slot's first value. Write and SetDeltas add to the answer without
    // testing for -1, so their slot must be one that the constructor bound.
    int32_t First(int32_t slot) const
    {
        for (size_t i = 0; i < slots.size(); ++i)
            if (slots[i] == slot)
                return int32_t(7 * i);
        return -1;
    }

    void Write(std::vector<float>& values, int32_t slot, const xform& x) const
    {
        // The order must match the slot layout: position first, then rotation with w last.
        const float v[7] = {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w};
        for (int32_t k = 0; k < 7; ++k)
            values[size_t(First(slot) + k)] = v[k];
    }

    // Sets the values the slot has at the clip's start and stop; their difference is the movement
    // of one loop.
    void SetDeltas(int32_t slot, const xform& start, const xform& stop)
    {
        const float a[7] = {start.t.x, start.t.y, start.t.z, start.q.x, start.q.y, start.q.z, start.q.w};
        const float b[7] = {stop.t.x, stop.t.y, stop.t.z, stop.q.x, stop.q.y, stop.q.z, stop.q.w};
        for (int32_t k = 0; k < 7; ++k)
            constant->m_ValueArrayDelta[uint32_t(First(slot) + k)] = {a[k], b[k]};
    }

    void Sample(const ClipSampleInput& input, MotionDeltaRecord& motion, GenericRootOutput& root, bool humanoid = false,
                const GenericRootInput* generic = nullptr) const
    {
        // The final false keeps the clip's own curves in use. The generic-root test calls
        // SampleClipMotion itself in order to pass true.
        SampleClipMotion(*constant, input, previous.data(), current.data(), generic, motion, root, humanoid, false);
    }
};

ClipSampleInput Times(float previous, float current, float speed = 1.0f)
{
    ClipSampleInput input;
    input.previousNormalizedTime = previous;
    input.normalizedTime = current;
    input.speed = speed;
    return input;
}
} // namespace

TEST(ClipMotion, AnUnchangedTimeOfAClipThatDoesNotLoopGivesNoMotion)
{
    MotionClip clip({kMotionTransformSlot});
    clip.Write(clip.previous, kMotionTransformSlot, At(0.0f, 0.0f, 1.0f));
    clip.Write(clip.current, kMotionTransformSlot, At(0.0f, 0.0f, 1.5f));
    MotionDeltaRecord motion;
    GenericRootOutput root;
    // The samples differ by 0.5, yet with equal times nothing has elapsed and the step must be
    // zero. The root output still reports the current sample.
    clip.Sample(Times(0.4f, 0.4f), motion, root);
    EXPECT_EQ(motion.deltaTime, 0.0f);
    EXPECT_EQ(motion.deltaPosition.z, 0.0f);
    EXPECT_NEAR(motion.deltaRotation.w, 1.0f, 1e-6f);
    EXPECT_TRUE(root.hasPosition && root.hasRotation);
    EXPECT_EQ(root.x[2].t.z, 1.5f);

    clip.Sample(Times(0.4f, 0.5f), motion, root);
    EXPECT_NEAR(motion.deltaPosition.z, 0.5f, 1e-6f);
    EXPECT_NEAR(motion.deltaTime, 0.1f, 1e-6f);
}

TEST(ClipMotion, AWrapAddsOneLoopForwardAndBackward)
{
    // The motion goes straight from z = 0 at the start to z = 2 at the stop.
    MotionClip clip({kMotionTransformSlot});
    clip.constant->m_LoopTime = true;
    clip.SetDeltas(kMotionTransformSlot, At(0, 0, 0), At(0, 0, 2));
    clip.Write(clip.previous, kMotionTransformSlot, At(0, 0, 1.8f));
    clip.Write(clip.current, kMotionTransformSlot, At(0, 0, 0.2f));
    MotionDeltaRecord motion;
    GenericRootOutput root;
    // The samples alone give 0.2 - 1.8 = -1.6. Passing 1.0 adds one loop of 2, which makes 0.4.
    clip.Sample(Times(0.9f, 1.1f), motion, root);
    EXPECT_NEAR(motion.deltaPosition.z, 0.4f, 1e-5f);
    EXPECT_NEAR(motion.deltaTime, 0.2f, 1e-6f);

    // Played backwards the in-cycle times are 1 - t: 1.1 to 0.9 reads the
    // same two samples and counts the loop back with the negative speed,
    // which keeps the start-to-stop loop.
    clip.Sample(Times(1.1f, 0.9f, -1.0f), motion, root);
    EXPECT_NEAR(motion.deltaPosition.z, 0.4f, 1e-5f);
    // Only the elapsed time changes sign; the movement is the same as in the forward case.
    EXPECT_NEAR(motion.deltaTime, -0.2f, 1e-6f);
}

TEST(ClipMotion, WholeLoopsSwapStartAndStopWhenOneSignIsNegative)
{
    const xform start = At(0, 0, 1), stop = At(0, 0, 3);
    // One loop moves z by 2. Equal signs of k and speed add it, opposite signs take it away: k = 3
    // gives 0.5 + 6 = 6.5, and k = -1 at speed 1 gives 0.5 - 2 = -1.5. A speed of -0 counts as
    // negative, so k = 2 gives 0.5 - 4 = -3.5.
    struct Case
    {
        int k;
        float speed;
        float z;
    } cases[] = {
        {0, 1.0f, 0.5f}, {1, 1.0f, 2.5f}, {-1, -1.0f, 2.5f}, {-1, 1.0f, -1.5f}, {1, -1.0f, -1.5f}, {3, 1.0f, 6.5f}, {2, -0.0f, -3.5f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AddWholeLoops(At(0, 0, 0.5f), start, stop, c.k, c.speed).t.z, c.z, 1e-5f) << c.k << " " << c.speed;

    // One step along x with a quarter turn, done four times, traces a square back to its start.
    // The full turn may come out as w = -1, the same rotation as w = 1, hence the fabs.
    const xform turn = Turned(AboutY(kMotionPi / 2), 1.0f, 0.0f, 0.0f);
    const xform four = RepeatXform(turn, 4);
    EXPECT_NEAR(four.t.x, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(four.q.w), 1.0f, 1e-5f);
    // A negative count is not taken as the inverse: undoing this turn twice would give x = 1.
    EXPECT_EQ(RepeatXform(turn, -2).t.x, 0.0f);
    // Multiples of 0.5 up to 500000 are exact in a float, so even a million repeats can be
    // compared without a tolerance.
    EXPECT_EQ(RepeatXform(At(0, 0, 0.5f), 1000000).t.z, 500000.0f);
}

TEST(ClipMotion, ARootCurveClipTurnsAboutYOnly)
{
    MotionClip clip({kRootTransformSlot});
    // The half angle is 0.25, so this tilts by 0.5 radians.
    const float4 tilt(std::sin(0.25f), 0.0f, 0.0f, std::cos(0.25f));
    const float4 turn = AboutY(0.4f);
    // A turn about y after a tilt about x.
    clip.Write(clip.current, kRootTransformSlot,
               Turned(float4(turn.w * tilt.x, turn.y * tilt.w, -turn.y * tilt.x, turn.w * tilt.w), 0.3f, 0.5f, 0.4f));
    MotionDeltaRecord motion;
    GenericRootOutput root;
    clip.Sample(Times(0.2f, 0.3f), motion, root);
    EXPECT_EQ(motion.deltaRotation.x, 0.0f);
    EXPECT_EQ(motion.deltaRotation.z, 0.0f);
    // In the combined rotation y over w is tan(0.2), as the tilt's w cancels out. Keeping only
    // those two and normalizing leaves the turn of 0.4, whose y is sin(0.2).
    EXPECT_NEAR(motion.deltaRotation.y, std::sin(0.2f), 1e-5f);
    EXPECT_NEAR(motion.deltaPosition.y, 0.5f, 1e-6f);
    EXPECT_EQ(motion.horizontalWeight, 1.0f);

    // These flags take the turn and the height out of the motion, while the movement in x stays.
    clip.constant->m_LoopBlendOrientation = true;
    clip.constant->m_LoopBlendPositionY = true;
    clip.Sample(Times(0.2f, 0.3f), motion, root);
    EXPECT_EQ(motion.deltaRotation.y, 0.0f);
    EXPECT_NEAR(motion.deltaRotation.w, 1.0f, 1e-6f);
    EXPECT_EQ(motion.deltaPosition.y, 0.0f);
    EXPECT_NEAR(motion.deltaPosition.x, 0.3f, 1e-6f);

    // The two earlier flags are still set, so nothing is left of the motion, and the horizontal
    // weight drops to 0 as well.
    clip.constant->m_LoopBlendPositionXZ = true;
    clip.Sample(Times(0.2f, 0.3f), motion, root);
    EXPECT_EQ(motion.deltaPosition.x, 0.0f);
    EXPECT_EQ(motion.deltaPosition.z, 0.0f);
    EXPECT_EQ(motion.horizontalWeight, 0.0f);
}

TEST(ClipMotion, OrientationOffsetsWrapIntoAHalfTurnEitherWay)
{
    const float s45 = std::sqrt(0.5f);
    // The offset is brought to within a half turn before halving: 270 becomes -90 and gives a
    // negative y, while 450 and -270 both become 90.
    struct Case
    {
        float degrees;
        float y, w;
    } cases[] = {
        {0.0f, 0.0f, 1.0f}, {90.0f, s45, s45}, {270.0f, -s45, s45}, {-270.0f, s45, s45}, {450.0f, s45, s45}, {-90.0f, -s45, s45},
    };
    for (const Case& c : cases)
    {
        const float4 q = OrientationOffsetRotation(c.degrees);
        EXPECT_NEAR(q.y, c.y, 1e-6f) << c.degrees;
        EXPECT_NEAR(q.w, c.w, 1e-6f) << c.degrees;
        EXPECT_EQ(q.x, 0.0f);
    }
    // A half turn keeps the half angle at 1.5707954 (w just above 0).
    for (float degrees : {180.0f, -180.0f, 540.0f})
    {
        const float4 q = OrientationOffsetRotation(degrees);
        EXPECT_NEAR(std::fabs(q.y), 1.0f, 1e-6f) << degrees;
        // The expected w is only about 1e-6, so the tolerance has to be smaller than that to tell
        // it from 0.
        EXPECT_NEAR(q.w, std::cos(1.5707954f), 1e-7f) << degrees;
    }

    // The offset turns the written-back root of a root-curve clip.
    MotionClip clip({kRootTransformSlot});
    clip.constant->m_OrientationOffsetY = 90.0f;
    clip.Write(clip.current, kRootTransformSlot, At(0.0f, 0.0f, 1.0f));
    MotionDeltaRecord motion;
    GenericRootOutput root;
    clip.Sample(Times(0.2f, 0.3f), motion, root);
    EXPECT_NEAR(root.x[0].q.y, s45, 1e-6f);
    // The offset changes the rotation only; a quarter turn applied to the position would have
    // moved z = 1 over to x.
    EXPECT_NEAR(root.x[0].t.z, 1.0f, 1e-6f);
}

TEST(ClipMotion, MirroringByTheClipAndThePlayableCancels)
{
    MotionClip clip({kMotionTransformSlot, kLeftFootSlot, kRightFootSlot});
    clip.Write(clip.current, kMotionTransformSlot, Turned(AboutY(0.5f), 0.3f, 0.0f, 0.2f));
    // Places the feet in both samples. The two writes after the loop replace the current ones,
    // because the current motion is no longer identity.
    for (std::vector<float>* values : {&clip.previous, &clip.current})
    {
        clip.Write(*values, kLeftFootSlot, At(0.1f, 0.0f, 0.2f));
        clip.Write(*values, kRightFootSlot, At(-0.3f, 0.0f, 0.0f));
    }
    // The current feet in the motion frame: the motion's inverse of them.
    clip.Write(clip.current, kLeftFootSlot, XformMul(Turned(AboutY(0.5f), 0.3f, 0.0f, 0.2f), At(0.1f, 0.0f, 0.2f)));
    clip.Write(clip.current, kRightFootSlot, XformMul(Turned(AboutY(0.5f), 0.3f, 0.0f, 0.2f), At(-0.3f, 0.0f, 0.0f)));

    // The two flags act as an exclusive or: only one of them set gives a mirrored result.
    struct Case
    {
        bool clipMirror, inputMirror, mirrored;
    } cases[] = {{false, false, false}, {true, true, false}, {true, false, true}, {false, true, true}};
    for (const Case& c : cases)
    {
        clip.constant->m_Mirror = c.clipMirror;
        ClipSampleInput input = Times(0.5f, 0.6f);
        input.mirror = c.inputMirror;
        MotionDeltaRecord motion;
        GenericRootOutput root;
        clip.Sample(input, motion, root, true);
        // Mirroring across x negates the x of a position and the y part of a rotation. The turn of
        // 0.5 has y = sin(0.25).
        const float sign = c.mirrored ? -1.0f : 1.0f;
        EXPECT_NEAR(motion.deltaPosition.x, sign * 0.3f, 1e-5f) << c.clipMirror << c.inputMirror;
        EXPECT_NEAR(motion.deltaRotation.y, sign * std::sin(0.25f), 1e-5f);
        // The feet stay where they stood in the motion frame; mirrored, the
        // left foot is the right one's mirror with a half turn about y.
        const xform& left = motion.leftFootX;
        // Mirrored, the left foot takes the right foot's (-0.3, 0, 0) with x negated, giving x =
        // 0.3 and z = 0. The right foot likewise gets -0.1 from the left foot's 0.1.
        EXPECT_NEAR(left.t.x, c.mirrored ? 0.3f : 0.1f, 1e-5f);
        EXPECT_NEAR(left.t.z, c.mirrored ? 0.0f : 0.2f, 1e-5f);
        EXPECT_NEAR(std::fabs(left.q.y), c.mirrored ? 1.0f : 0.0f, 1e-5f);
        EXPECT_NEAR(motion.rightFootX.t.x, c.mirrored ? -0.1f : -0.3f, 1e-5f);
    }
}

TEST(ClipMotion, FeetMoveAtTheirSpeedsInTheMotionFrame)
{
    MotionClip clip({kMotionTransformSlot, kLeftFootSlot, kRightFootSlot});
    clip.Write(clip.previous, kLeftFootSlot, At(0.1f, 0.0f, 0.0f));
    clip.Write(clip.current, kLeftFootSlot, At(0.2f, 0.0f, 0.0f));
    // The right foot turns a quarter turn about y in the interval.
    clip.Write(clip.current, kRightFootSlot, Turned(AboutY(kMotionPi / 2)));
    MotionDeltaRecord motion;
    GenericRootOutput root;
    clip.Sample(Times(0.4f, 0.5f), motion, root, true);
    EXPECT_NEAR(motion.deltaTime, 0.1f, 1e-6f);
    EXPECT_NEAR(motion.leftFootDeltaX.t.x, 0.1f, 1e-6f);
    // Speed is distance over elapsed time: 0.1 / 0.1 = 1. The right foot's quarter turn gives
    // 1.5708 / 0.1, about 15.7 radians per unit of time.
    EXPECT_NEAR(motion.leftFootSpeed, 1.0f, 1e-4f);
    EXPECT_NEAR(motion.leftFootAngularSpeed, 0.0f, 1e-4f);
    EXPECT_NEAR(motion.rightFootSpeed, 0.0f, 1e-5f);
    EXPECT_NEAR(motion.rightFootAngularSpeed, (kMotionPi / 2) / 0.1f, 1e-3f);

    // Without a humanoid the feet are not read.
    clip.Sample(Times(0.4f, 0.5f), motion, root, false);
    // The record still held a speed of 1 from the call before, so the zeros also show that the
    // foot fields are cleared.
    EXPECT_EQ(motion.leftFootSpeed, 0.0f);
    EXPECT_EQ(motion.leftFootX.t.x, 0.0f);
}

TEST(ClipMotion, AHalfTurnIsRebuiltAsAUnitRotationWithPositiveW)
{
    MotionClip clip({kMotionTransformSlot});
    // The angle lies a hair past a half turn, where w is negative. The result must return to w
    // just above 0 without turning y over to -1.
    clip.Write(clip.current, kMotionTransformSlot, Turned(float4(0.0f, 1.0f, 0.0f, -1e-7f)));
    MotionDeltaRecord motion;
    GenericRootOutput root;
    clip.Sample(Times(0.2f, 0.3f), motion, root);
    const float4& q = motion.deltaRotation;
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-6f);
    EXPECT_GT(q.w, 0.0f);
    EXPECT_LT(q.w, 2e-6f);
    EXPECT_NEAR(q.y, 1.0f, 1e-6f);
}

TEST(ClipMotion, TheLoopPoseSpreadsTheClosingErrorOverTheLoop)
{
    // The body root drifts 0.2 in x over the loop against the motion.
    MotionClip clip({kMotionTransformSlot, kRootTransformSlot});
    ClipMuscleConstant& c = *clip.constant;
    // Closing the loop needs both flags; the second half of the test clears m_LoopBlend alone.
    c.m_LoopTime = c.m_LoopBlend = true;
    clip.SetDeltas(kMotionTransformSlot, At(0, 0, 0), At(0, 0, 2));
    c.m_StartX = At(0, 0, 0);
    // The motion moves 2 in z, but the body root also ends 0.2 off in x. That 0.2 is the closing
    // error.
    c.m_StopX = At(0.2f, 0, 2);
    clip.Write(clip.previous, kMotionTransformSlot, At(0, 0, 0.8f));
    // The drift grows evenly with time: 0.2 * 0.4 = 0.08 here and 0.2 * 0.5 = 0.1 in the current
    // sample.
    clip.Write(clip.previous, kRootTransformSlot, At(0.08f, 0, 0.8f));
    clip.Write(clip.current, kMotionTransformSlot, At(0, 0, 1));
    clip.Write(clip.current, kRootTransformSlot, At(0.1f, 0, 1));
    MotionDeltaRecord motion;
    GenericRootOutput root;
    clip.Sample(Times(0.4f, 0.5f), motion, root);
    // Half way through the loop half of the error is taken off, 0.1 - 0.1 = 0. The z is 0 because
    // the body root is given relative to the motion, which is also at 1.
    EXPECT_NEAR(root.x[1].t.x, 0.0f, 1e-6f);
    EXPECT_NEAR(root.x[1].t.z, 0.0f, 1e-6f);
    c.m_LoopBlend = false;
    clip.Sample(Times(0.4f, 0.5f), motion, root);
    EXPECT_NEAR(root.x[1].t.x, 0.1f, 1e-6f);
}

TEST(ClipMotion, TheWrittenBackRootAddsWholeCyclesAndCanBeRelativeToTheStart)
{
    MotionClip clip({kMotionTransformSlot});
    clip.constant->m_LoopTime = true;
    clip.SetDeltas(kMotionTransformSlot, At(0, 0, 1), At(0, 0, 3));
    clip.Write(clip.previous, kMotionTransformSlot, At(0, 0, 1.3f));
    clip.Write(clip.current, kMotionTransformSlot, At(0, 0, 1.5f));
    // In-cycle times 0.15 and 0.25 of a path from 1 to 3 give the samples 1.3 and 1.5, after two
    // whole cycles.
    ClipSampleInput input = Times(2.15f, 2.25f);
    MotionDeltaRecord motion;
    GenericRootOutput root;
    clip.Sample(input, motion, root);
    EXPECT_NEAR(root.x[0].t.z, 1.5f, 1e-6f);
    // Entries 4 and 3 carry the start and the stop of the loop.
    EXPECT_NEAR(root.x[4].t.z, 1.0f, 1e-6f);
    EXPECT_NEAR(root.x[3].t.z, 3.0f, 1e-6f);
    input.addWholeCycles = true;
    clip.Sample(input, motion, root);
    // Two cycles of 2 are added to the sample: 1.5 + 4 = 5.5. Entry 2 keeps the plain sample.
    EXPECT_NEAR(root.x[0].t.z, 5.5f, 1e-5f);
    EXPECT_NEAR(root.x[2].t.z, 1.5f, 1e-6f);
    input.relativeToStart = true;
    clip.Sample(input, motion, root);
    // The start position is taken off: 5.5 - 1 = 4.5. The motion step stays 1.5 - 1.3 = 0.2, since
    // neither option touches it.
    EXPECT_NEAR(root.x[0].t.z, 4.5f, 1e-5f);
    EXPECT_NEAR(motion.deltaPosition.z, 0.2f, 1e-5f);
}

TEST(ClipMotion, AClipWithoutRootCurvesMovesByItsGenericRoot)
{
    MotionClip clip({kMotionTransformSlot});
    // Entry 0 is the previous and entry 1 the current root, so the step is 1.5 - 1 = 0.5. Entries
    // 2 and 3 come out unchanged as entries 3 and 4 of the output.
    GenericRootInput generic;
    generic.x[2].t.z = 5.0f;
    generic.x[0] = At(0, 0, 1);
    generic.x[1] = At(0, 0, 1.5f);
    generic.x[3].t.z = 0.5f;
    // Only the position is flagged, and the output must say the same: a position but no rotation.
    generic.hasPosition = true;
    MotionDeltaRecord motion;
    GenericRootOutput root;
    // Curves ignored: the generic root drives the motion.
    SampleClipMotion(*clip.constant, Times(0.2f, 0.3f), clip.previous.data(), clip.current.data(), &generic, motion, root, false, true);
    EXPECT_NEAR(motion.deltaPosition.z, 0.5f, 1e-6f);
    EXPECT_TRUE(root.hasPosition);
    EXPECT_FALSE(root.hasRotation);
    EXPECT_EQ(root.x[3].t.z, 5.0f);
    EXPECT_EQ(root.x[4].t.z, 0.5f);

    // Without one nothing moves and the outputs are reset.
    ResetGenericRootInput(generic);
    EXPECT_EQ(generic.x[2].t.z, 0.0f);
    EXPECT_FALSE(generic.hasPosition);
    // Plants a stale value, so that the zero below can only come from the call clearing the
    // record.
    motion.deltaPosition.z = 4.0f;
    SampleClipMotion(*clip.constant, Times(0.2f, 0.3f), clip.previous.data(), clip.current.data(), nullptr, motion, root, false, true);
    EXPECT_EQ(motion.deltaPosition.z, 0.0f);
    EXPECT_EQ(motion.deltaTime, 0.0f);
    EXPECT_FALSE(root.hasPosition);
}

TEST(ClipMotion, TimesThatAreNotNumbersOrHugeCountNoLoops)
{
    MotionClip clip({kMotionTransformSlot});
    clip.constant->m_LoopTime = true;
    clip.SetDeltas(kMotionTransformSlot, At(0, 0, 0), At(0, 0, 2));
    MotionDeltaRecord motion;
    GenericRootOutput root;
    // Converting a NaN or an oversized float to an integer is undefined in C++, so such times must
    // be screened before loops are counted. The NaN may still reach the elapsed time.
    clip.Sample(Times(0.0f, std::nanf("")), motion, root);
    EXPECT_TRUE(std::isnan(motion.deltaTime));
    // The difference, 6e38, is beyond the float range and becomes infinite; the rotation must not
    // pick that up.
    clip.Sample(Times(-3e38f, 3e38f), motion, root);
    EXPECT_TRUE(std::isfinite(motion.deltaRotation.w));
}

TEST(ClipMotion, HeightFromFeetLowersTheRootToTheLowerFoot)
{
    MotionClip clip({kRootTransformSlot, kLeftFootSlot, kRightFootSlot});
    ClipMuscleConstant& c = *clip.constant;
    clip.SetDeltas(kRootTransformSlot, At(0, 1, 0), At(0, 1, 2));
    c.m_StartX = At(0, 1, 0);
    c.m_StopX = At(0, 1, 2);
    // Foot positions are relative to the body root at height 1, so the lower foot starts at 1 -
    // 1.0 = 0 and the other at 0.2.
    c.m_LeftFootStartX = At(0.1f, -1.0f, 0);
    c.m_RightFootStartX = At(-0.1f, -0.8f, 0);
    for (std::vector<float>* values : {&clip.previous, &clip.current})
    {
        clip.Write(*values, kRootTransformSlot, At(0, 1, 0.5f));
        // Now the lower foot stands at 1 - 0.9 = 0.1 and the right one at 0.3, which plays no
        // part.
        clip.Write(*values, kLeftFootSlot, At(0.1f, -0.9f, 0));
        clip.Write(*values, kRightFootSlot, At(-0.1f, -0.7f, 0));
    }
    MotionDeltaRecord motion;
    GenericRootOutput root;
    // The start's lower foot stands at 0 and the current one at 0.1; the
    // original height keeps the start at the level.
    c.m_HeightFromFeet = true;
    clip.Sample(Times(0.2f, 0.3f), motion, root, true);
    EXPECT_NEAR(root.x[4].t.y, 0.0f, 1e-6f);
    EXPECT_NEAR(root.x[0].t.y, 0.1f, 1e-6f);
    c.m_HeightFromFeet = false;
    clip.Sample(Times(0.2f, 0.3f), motion, root, true);
    // With the flag off the body root's own height counts, and it is 1 both now and at the start.
    EXPECT_NEAR(root.x[0].t.y, 0.0f, 1e-6f);
    // Without a humanoid the feet are not consulted.
    c.m_HeightFromFeet = true;
    clip.Sample(Times(0.2f, 0.3f), motion, root, false);
    EXPECT_NEAR(root.x[0].t.y, 0.0f, 1e-6f);
}
