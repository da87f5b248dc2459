/*
 * Checks the FABRIK solver on small chains of bones, both through whole updates and through its
 * forward and backward passes alone. A test makes a chain, sets up a solver on it, changes the
 * target or options, runs it, and then compares bone transforms, work positions or captured log
 * records. The forward pass changes just the work positions; the backward pass carries the result
 * to the transforms, so the order of the two matters. Many cases run twice, with
 * applyRotationLimits off and on, because the two forms reach their poses by different steps and
 * settle with different precision.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Limits/AngleRotationLimit.h"
#include "App/Posing/Limits/HingeRotationLimit.h"
#include "App/Posing/Solvers/FabrikSolver.h"
#include "App/Posing/Tests/BoneChainTestSupport.h"
#include "App/Posing/Tests/PosingTestSupport.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/Transform.h"

namespace posingtest
{
using Posing::FabrikSolver;
using Posing::SolverIterationHandler;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

namespace
{
class FabrikSolverTest : public BoneChainTest
{
protected:
    FabrikSolverTest() : BoneChainTest("Segment") {}

    // A FABRIK solver set up on the chain made last.
    managed::Ref<FabrikSolver> SetUpFabrik()
    {
        // Needs a chain made beforehand. Tests with rotation limits call MakeChain, add the limit
        // components to the bones, and then come here, so the limits are already in place at
        // set-up.
        managed::Ref<FabrikSolver> solver = managed::New<FabrikSolver>();
        SetUpOnChain(*solver);
        return solver;
    }
    managed::Ref<FabrikSolver> MakeFabrikChain(const std::vector<Vector3f>& positions)
    {
        MakeChain(positions);
        return SetUpFabrik();
    }
};

TEST_F(FabrikSolverTest, SetUpTakesTheEndAsTargetMeasuresAndMakesTheWorkArrays)
{
    managed::Ref<FabrikSolver> solver = MakeFabrikChain(kBentFourBones);
    ASSERT_TRUE(solver->get_IsInitialized());
    // Set-up puts the target where the end already is, so a solver without a goal of its own has
    // nothing to reach for.
    EXPECT_TRUE(solver->targetPosition == EndPosition());
    ASSERT_EQ(solver->limitApplied->GetLength(), 4);
    ASSERT_EQ(solver->localOffsets->GetLength(), 4);
    // The first bone's offset is from the chain's parent (the root at the
    // origin), the others' from the bone before, in its frame.
    EXPECT_LT(PointDistance((*solver->localOffsets)[0], Vector3(0, 0, 0)), 1e-6f);
    EXPECT_LT(PointDistance((*solver->localOffsets)[2], Vector3(0.8f, 0.7f, 0.1f)), 1e-5f);
    const std::vector<float> lengths = BoneLengths();
    // Four bones enclose three segments, hence three terms in the sum.
    EXPECT_NEAR(solver->chainLength, lengths[0] + lengths[1] + lengths[2], 1e-5f);

    // The first argument gives the direction, the second is the anchor. Here (3, 4, 0) lies 5 from
    // the origin, so a length of 10 doubles it to (6, 8, 0). Equal points have no direction to
    // scale, and the anchor comes back instead of a division by zero.
    EXPECT_TRUE(FabrikSolver::PlaceAtLength(Vector3(3, 4, 0), Vector3(0, 0, 0), 10) == Vector3(6, 8, 0));
    EXPECT_TRUE(FabrikSolver::PlaceAtLength(Vector3(1, 1, 1), Vector3(1, 1, 1), 10) == Vector3(1, 1, 1)) << "no direction gives the anchor";
}

TEST_F(FabrikSolverTest, ReachableTargetsKeepTheLengthsAndTheFirstBone)
{
    // All within reach of the first bone at the origin; the farthest, (2, 0, -1), is about 2.24
    // away.
    const Vector3 targets[] = {Vector3(1.5f, 1.5f, 0.5f), Vector3(-1, 1.5f, 0), Vector3(0.5f, -1, 1.5f), Vector3(2, 0, -1)};
    for (bool limitsOn : {false, true})
    {
        for (const Vector3& target : targets)
        {
            SCOPED_TRACE(std::to_string(target.x) + "," + std::to_string(target.y) + "," + std::to_string(target.z) +
                         (limitsOn ? " limited form" : " plain form"));
            // A new chain for each target, so that no case starts from the pose another one left.
            managed::Ref<FabrikSolver> solver = MakeFabrikChain(kBentFourBones);
            solver->applyRotationLimits = limitsOn;
            const std::vector<float> lengths = BoneLengths();
            // Taken before the update: the backward pass has to bring the first bone back to this
            // place after the forward pass has pulled it away.
            const Vector3 first = BonePosition(0);
            solver->targetPosition = target;
            // More than the default of 4, so that the distance checked below measures where the
            // solver settles and not how early it was stopped.
            solver->maxIterations = 20;
            solver->Update();
            // The limited form aims each bone by a from-to rotation, which
            // the engine leaves at identity below about 0.08 degrees, so it
            // settles within a few thousandths of a bone length.
            EXPECT_LT(PointDistance(EndPosition(), target), limitsOn ? 3e-3f : 1e-3f);
            // Measured from the transforms again, so this tests the pose as written and not the
            // lengths the solver stores.
            const std::vector<float> after = BoneLengths();
            for (size_t i = 0; i < lengths.size(); ++i)
                EXPECT_NEAR(after[i], lengths[i], 1e-4f) << "bone " << i;
            EXPECT_LT(PointDistance(BonePosition(0), first), 1e-6f);
            // The exact comparison holds because the stored direction belongs to the pose just
            // written; one stored before the write would be that of the old pose.
            EXPECT_TRUE(solver->lastEndDirection == solver->get_LocalEndDirection());
        }
    }
}

TEST_F(FabrikSolverTest, AnUnreachableTargetStretchesTheChainTowardIt)
{
    for (bool limitsOn : {false, true})
    {
        SCOPED_TRACE(limitsOn ? "limited form" : "plain form");
        managed::Ref<FabrikSolver> solver = MakeFabrikChain(kBentFourBones);
        solver->applyRotationLimits = limitsOn;
        const Vector3 target(-4, 6, 3);
        // The first bone is at the origin, so the target's own direction is also the direction
        // from the chain to it. The target is about 7.8 away, beyond the chain's reach.
        const Vector3 direction = Vector3::Normalize(target);
        solver->targetPosition = target;
        solver->maxIterations = 20;
        solver->Update();
        for (size_t i = 1; i < m_Chain.size(); ++i)
        {
            const Vector3 segment = BonePosition(i) - BonePosition(i - 1);
            // A dot product above 0.9999 allows about 0.8 degrees between a segment and the line
            // to the target. The message names the bone at the segment's start.
            EXPECT_GT(Vector3::Dot(Vector3::Normalize(segment), direction), 0.9999f) << "bone " << i - 1;
        }
        // In a straight chain the distance from first bone to end equals the sum of the lengths,
        // which also rules out segments that stretched to get nearer.
        EXPECT_NEAR(PointDistance(EndPosition(), BonePosition(0)), solver->chainLength, 1e-4f);
    }
}

TEST_F(FabrikSolverTest, TheForwardPassMovesTheEndByTheTargetWeight)
{
    managed::Ref<FabrikSolver> solver = MakeFabrikChain(kBentFourBones);
    solver->applyRotationLimits = false;
    // Read before the pass, as the weight blends from this position: at 0.5 the end is placed
    // midway between here and the target.
    const Vector3 end = EndPosition();
    const Vector3 target(1, 2, 1);
    solver->set_TargetWeight(0.5f);
    solver->SolveForwardPass(target);
    const Vector3 halfway = Vector3::Lerp(end, target, 0.5f);
    EXPECT_LT(PointDistance((*solver->bones)[3]->workPosition, halfway), 1e-6f);
    EXPECT_TRUE(EndPosition() == end) << "a forward pass writes nothing";
    // Bones placed at their lengths from the end back.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(PointDistance((*solver->bones)[i]->workPosition, (*solver->bones)[i + 1]->workPosition), (*solver->bones)[i]->length,
                    1e-5f);
}

TEST_F(FabrikSolverTest, ThePassesOnTheirOwn)
{
    // The backward pass from another position moves the whole chain there.
    managed::Ref<FabrikSolver> solver = MakeFabrikChain(kBentFourBones);
    const std::vector<float> lengths = BoneLengths();
    const Vector3 moved(0.5f, -1, 2);
    // The backward pass starts from the work positions this pass leaves, so it has to run first.
    solver->SolveForwardPass(Vector3(1.5f, 1.5f, 0.5f));
    // Any position can be given for the first bone. The rest is laid out from there at the stored
    // lengths, so the chain moves without stretching.
    solver->SolveBackwardPass(moved);
    EXPECT_LT(PointDistance(BonePosition(0), moved), 1e-6f);
    const std::vector<float> after = BoneLengths();
    for (size_t i = 0; i < lengths.size(); ++i)
        EXPECT_NEAR(after[i], lengths[i], 1e-4f) << "bone " << i;

    // The chain's length is re-measured from the current pose.
    Bone(3)->set_position(Vector3(3.5f, 1.6f, 0));
    // Moving a transform by hand does not change the stored lengths; they follow when the pose is
    // captured. Bone 3 was moved, so the segment that changed is the one stored on bone 2.
    solver->CaptureWorkPose();
    const std::vector<float> stretched = BoneLengths();
    EXPECT_NEAR(solver->chainLength, stretched[0] + stretched[1] + stretched[2], 1e-5f);
    EXPECT_NEAR((*solver->bones)[2]->length, stretched[2], 1e-6f);

    // On a solver that is not set up either pass warns and changes nothing.
    const struct
    {
        const char* name;
        bool forward;
    } passes[] = {{"forward", true}, {"backward", false}};
    for (const auto& pass : passes)
    {
        SCOPED_TRACE(pass.name);
        MakeChain(kBentFourBones);
        // Deliberately not passed to SetUpOnChain. The chain made above is there to show that its
        // pose stays untouched.
        managed::Ref<FabrikSolver> notSetUp = managed::New<FabrikSolver>();
        const ChainPoseRecord before = Pose();
        // Reset for each pass, so that a warning already shown by an earlier one cannot affect the
        // count of exactly one below.
        Posing::testing::ResetWarningShown();
        LogCapture log;
        if (pass.forward)
            notSetUp->SolveForwardPass(Vector3(1, 1, 1));
        else
            notSetUp->SolveBackwardPass(Vector3(1, 1, 1));
        EXPECT_TRUE(Pose().SameBitsAs(before));
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].message, Posing::KitTexts::kFabrikPassBeforeSetUp);
        EXPECT_EQ(log.records[0].type, kLogTypeWarning);
    }
}

TEST_F(FabrikSolverTest, IterationsToleranceAndTheStraightChainOffset)
{
    // Three segments of length 1 along x with the end at (3, 0, 0). A target on the same line
    // gives the passes no sideways direction, so they could not bend the chain without an offset.
    const std::vector<Vector3f> straight = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    const struct Case
    {
        const char* name;
        bool straightChain;
        Vector3 target;
        float tolerance;
        // Upper bound on iterations. A tolerance of 0 turns the early stop off, so those cases run
        // up to this number.
        int maxIterations;
        // The indices the handler should receive, in order. Their number shows whether the update
        // stopped early.
        std::vector<int> iterations;
        // True where the straight chain must leave its line. For the bent chain it is false and
        // the iteration list alone is checked.
        bool bentByOffset;
    } cases[] = {
        {"no early stop", false, Vector3(1, 2, 0.5f), 0.0f, 4, {0, 1, 2, 3}, false},
        // The transforms change only when the result is written, so the end
        // direction has not moved at the test before iteration 1.
        {"a tolerance runs one iteration", false, Vector3(1, 2, 0.5f), 1e-6f, 4, {0}, false},
        {"not while an offset is in use", true, Vector3(2.9f, 0, 0), 1e-6f, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true},
        {"a target farther than the end gets no offset", true, Vector3(3.5f, 0, 0), 0.0f, 3, {0, 1, 2}, false},
        {"one iteration computes no offset", true, Vector3(2.9f, 0, 0), 0.0f, 1, {0}, false},
    };
    for (bool limitsOn : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (limitsOn ? ", limited form" : ", plain form"));
            managed::Ref<FabrikSolver> solver = MakeFabrikChain(c.straightChain ? straight : kBentFourBones);
            solver->applyRotationLimits = limitsOn;
            solver->targetPosition = c.target;
            solver->tolerance = c.tolerance;
            solver->maxIterations = c.maxIterations;
            // Taken before Update, since it depends on the pose: once the chain is bent, the same
            // call would no longer describe what iteration 0 used.
            const Vector3 offset = solver->StraightChainOffset();
            // Filled by the handler through a reference, so it has to stay alive until Update
            // returns.
            struct Seen
            {
                std::vector<int> iterations;
                Vector3 endAfterFirst{0, 0, 0};
                Posing::IkPoint* end = nullptr;
            } seen;
            // The work point is kept and not its position, because the position has to be read
            // later, in the middle of the update. The solver's array keeps the point alive.
            seen.end = (*solver->bones)[3].Get();
            solver->beforeIteration = SolverIterationHandler::Create(
                [&seen](int32_t i)
                {
                    seen.iterations.push_back(i);
                    // The handler runs before its iteration, so at index 1 the work position still
                    // holds what iteration 0 produced.
                    if (i == 1)
                        seen.endAfterFirst = seen.end->workPosition;
                });
            solver->Update();
            EXPECT_EQ(seen.iterations, c.iterations);
            if (c.bentByOffset)
            {
                // Iteration 0 aimed at the target pushed sideways, the later
                // ones at the target itself.
                const Vector3 pushed = c.target + offset;
                EXPECT_GT(Vector3::Magnitude(offset), 0.4f);
                // Nearer to the pushed target than to the real one, which shows where iteration 0
                // was aiming.
                EXPECT_LT(PointDistance(seen.endAfterFirst, pushed), PointDistance(seen.endAfterFirst, c.target));
                EXPECT_GT(std::fabs(BonePosition(2).y) + std::fabs(BonePosition(2).z), 0.05f) << "the chain is bent";
                // Out of the dead position: a straight chain's end cannot move
                // along its own line, a bent one gets nearer.
                EXPECT_LT(PointDistance(EndPosition(), c.target), 0.09f);
            }
            else if (c.straightChain)
            {
                // The one-iteration case is let through because the direct call may still return
                // an offset there. That the update did not use it follows from the straight pose
                // checked next.
                EXPECT_TRUE(offset == Vector3::get_zero() || c.maxIterations == 1);
                // Reaching along the chain's own line bends nothing.
                for (size_t i = 0; i < m_Chain.size(); ++i)
                    EXPECT_LT(std::fabs(BonePosition(i).y) + std::fabs(BonePosition(i).z), 1e-5f) << "bone " << i;
            }
        }
    }
}

TEST_F(FabrikSolverTest, WeightZeroLeavesThePoseAndTheTargetTransformIsRead)
{
    managed::Ref<FabrikSolver> solver = MakeFabrikChain(kBentFourBones);
    GameObject& goal = MakeGameObject("Goal", nullptr, Vector3f(1, 2, 0));
    solver->targetTransform = TransformShell(goal);
    const ChainPoseRecord before = Pose();
    // Kept to show that the target transform is not read either: reading it would replace this
    // position with the goal's (1, 2, 0).
    const Vector3 target = solver->targetPosition;
    // NaN compares false with everything, so a plain test for weight <= 0 would let it through and
    // spread it into the pose. It has to behave like zero.
    for (float weight : {0.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        // Written to the field directly, so that the NaN reaches Update as it is.
        solver->targetWeight = weight;
        solver->Update();
        EXPECT_TRUE(Pose().SameBitsAs(before));
        EXPECT_TRUE(solver->targetPosition == target);
    }
    // With the weight back at 1 the same solver follows the goal, so the earlier updates left it
    // unchanged because of the weight and not for want of a target.
    solver->targetWeight = 1.0f;
    solver->applyRotationLimits = false;
    solver->maxIterations = 20;
    solver->Update();
    EXPECT_LT(PointDistance(EndPosition(), Vector3(1, 2, 0)), 1e-3f) << "the target transform read at update";
}

TEST_F(FabrikSolverTest, DegenerateAndNonFiniteTargetsGiveFinitePoses)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct Case
    {
        const char* name;
        Vector3 target;
        // Where false, the solver has to refuse the goal with a warning; where true, it has to
        // solve without logging anything, however awkward the position.
        bool finiteGoal;
    } cases[] = {
        {"at the first bone", Vector3(0, 0, 0), true},
        {"at the end", Vector3(2.5f, 1.6f, 0), true},
        {"on the line through the first two bones", Vector3(5, 1, 0), true},
        {"behind the first bone on that line", Vector3(-5, -1, 0), true},
        {"NaN", Vector3(nan, 1, 0), false},
        {"infinite", Vector3(1, -inf, 0), false},
    };
    // 0 is the plain form, 1 the limited form on bones without limits, and 2 the limited form with
    // hinges on the two middle bones.
    for (int limits = 0; limits < 3; ++limits)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (limits == 0 ? ", plain form" : limits == 1 ? ", limited form" : ", hinges"));
            MakeChain(kBentFourBones);
            if (limits == 2)
            {
                AddKitComponent<Posing::HingeRotationLimit>(*m_Chain[1]);
                AddKitComponent<Posing::HingeRotationLimit>(*m_Chain[2]);
            }
            // After the hinges were added, so that set-up finds them.
            managed::Ref<FabrikSolver> solver = SetUpFabrik();
            ASSERT_TRUE(solver->get_IsInitialized());
            solver->applyRotationLimits = limits > 0;
            const ChainPoseRecord before = Pose();
            Posing::testing::ResetWarningShown();
            LogCapture log;
            bool afterUpdate = false;
            // Checked for all targets, refused ones included: code waiting for the end of an
            // update is called even if no bone moved.
            solver->afterUpdate = Posing::SolverUpdateHandler::Create([&afterUpdate] { afterUpdate = true; });
            solver->targetPosition = c.target;
            solver->Update();
            EXPECT_TRUE(Pose().Finite());
            EXPECT_TRUE(afterUpdate);
            if (c.finiteGoal)
            {
                EXPECT_TRUE(log.records.empty());
                continue;
            }
            // Refusal comes before any write, so the pose is compared bit for bit and not within a
            // tolerance.
            EXPECT_TRUE(Pose().SameBitsAs(before));
            ASSERT_EQ(log.records.size(), 1u);
            EXPECT_EQ(log.records[0].message, Posing::KitTexts::kSolverGoalNotFinite);

            // The passes refuse it too: the forward pass reaches nothing, the
            // backward pass writes nothing.
            Posing::testing::ResetWarningShown();
            solver->SolveForwardPass(c.target);
            // Given the first bone's present position, this writes the work pose back. Had the
            // refused forward pass stored the bad goal, it would show up in the transforms here.
            solver->SolveBackwardPass(BonePosition(0));
            // Lets the next refusal log its own warning, so it can be counted apart from the
            // forward pass's.
            Posing::testing::ResetWarningShown();
            solver->SolveBackwardPass(c.target);
            EXPECT_TRUE(Pose().Finite());
            EXPECT_LT(PointDistance(EndPosition(), before.positions.back()), 1e-4f);
            // One record from Update, one from the refused forward pass and one from the refused
            // backward pass.
            EXPECT_EQ(log.records.size(), 3u);
        }
    }
}

TEST_F(FabrikSolverTest, HingeLimitsHoldAndMarkTheirBones)
{
    // Five bones along x; hinges about z on the three middle ones.
    MakeChain({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    // Entry h belongs to bone h + 1, as the first bone has no hinge.
    std::vector<managed::Ref<Posing::HingeRotationLimit>> hinges;
    for (size_t i = 1; i <= 3; ++i)
    {
        hinges.push_back(AddKitComponent<Posing::HingeRotationLimit>(*m_Chain[i]));
        hinges.back()->minAngle = -30.0f;
        hinges.back()->maxAngle = 60.0f;
    }
    managed::Ref<FabrikSolver> solver = SetUpFabrik();
    ASSERT_TRUE(solver->get_IsInitialized());
    const Vector3 targets[] = {Vector3(2, 2.5f, 0), Vector3(1, 1, 2), Vector3(0.5f, -2, -1), Vector3(-1, 1, 0), Vector3(3, 0.5f, 1)};
    // One solver goes through all the targets, so each update starts from the bent pose of the one
    // before and the limits are tested away from rest too.
    for (const Vector3& target : targets)
    {
        SCOPED_TRACE(std::to_string(target.x) + "," + std::to_string(target.y) + "," + std::to_string(target.z));
        const Quaternion lastLocal = Bone(4)->get_localRotation();
        solver->targetPosition = target;
        solver->maxIterations = 10;
        solver->Update();
        ASSERT_TRUE(Pose().Finite());
        for (size_t h = 0; h < hinges.size(); ++h)
        {
            // Relative to its rest the bone turns about the hinge axis only,
            // by an angle within the bounds (0.5 degrees allowed).
            const Posing::HingeRotationLimit& hinge = *hinges[h];
            // Taking the rest rotation out leaves the turn made since rest, in the frame in which
            // mainAxis is given.
            const Quaternion relative = Quaternion::Inverse(hinge.restLocalRotation) * Bone(h + 1)->get_localRotation();
            const Vector3 axisAfter = relative * hinge.mainAxis;
            // A turn about an axis leaves that axis where it is, so any tilt of it is rotation the
            // hinge should not allow.
            EXPECT_LT(Vector3::Angle(axisAfter, hinge.mainAxis), 0.5f) << "hinge " << h;
            // The quaternion's vector part along the axis is the sine of half the angle, and w is
            // its cosine. For 60 degrees they are 0.5 and 0.866; atan2 gives 30 degrees, doubled
            // to 60.
            const float sine = Vector3::Dot(Vector3(relative.x, relative.y, relative.z), hinge.mainAxis);
            float angle = 2.0f * std::atan2(sine, relative.w) * 57.29578f;
            // A quaternion and its negative are the same rotation, but the formula gives angles a
            // full turn apart. For 60 degrees with both signs flipped it yields -300, which the
            // correction brings back to 60 before the bounds are compared.
            if (angle > 180.0f)
                angle -= 360.0f;
            if (angle < -180.0f)
                angle += 360.0f;
            EXPECT_GE(angle, hinge.minAngle - 0.5f) << "hinge " << h;
            EXPECT_LE(angle, hinge.maxAngle + 0.5f) << "hinge " << h;
        }
        // The last bone is placed but its rotation is not written.
        EXPECT_TRUE(Bone(4)->get_localRotation() == lastLocal);
        // The end still has to arrive at its solved place, by way of the bones above it and its
        // position.
        EXPECT_LT(PointDistance(BonePosition(4), (*solver->bones)[4]->workPosition), 1e-5f);
    }
}

TEST_F(FabrikSolverTest, EveryLimitedBoneIsMarkedEvenWhenItsLimitChangedNothing)
{
    // A limit wide enough to change nothing on bone 1, none on the others.
    MakeChain({{0, 0, 0}, {1, 0, 0}, {2, 0.5f, 0}, {3, 0.5f, 0}});
    managed::Ref<Posing::AngleRotationLimit> wide = AddKitComponent<Posing::AngleRotationLimit>(*m_Chain[1]);
    // 180 degrees of swing and twist leave any rotation as it is, so a mark on bone 1 comes from
    // the presence of the limit and not from a correction.
    wide->maxSwingAngle = 180.0f;
    wide->maxTwistAngle = 180.0f;
    managed::Ref<FabrikSolver> solver = SetUpFabrik();
    ASSERT_TRUE(solver->get_IsInitialized());
    // The marks are read straight after the forward pass, before the backward pass has run.
    solver->SolveForwardPass(Vector3(2, 1.5f, 0.3f));
    const std::vector<bool> expected = {false, true, false, false};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ((*solver->limitApplied)[i], expected[static_cast<size_t>(i)]) << "bone " << i;
    solver->SolveBackwardPass(BonePosition(0));

    // Without rotation limits applied nothing is marked.
    solver->applyRotationLimits = false;
    // Bone 1 was marked by the limited pass before, so finding it unmarked now shows that old
    // marks do not linger.
    solver->SolveForwardPass(Vector3(2, 1.5f, 0.3f));
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_FALSE((*solver->limitApplied)[i]) << "bone " << i;

    // Without limits only the first bone's position is written: the others'
    // local positions stay as they were.
    const Vector3f local = m_Chain[2]->GetTransform().GetLocalPosition();
    // Works on the positions left by the forward pass above. Moving the first bone carries its
    // descendants along, and bone 2's local position must come out exactly equal, not just close.
    solver->SolveBackwardPass(Vector3(0, 1, 0));
    EXPECT_LT(PointDistance(BonePosition(0), Vector3(0, 1, 0)), 1e-6f);
    EXPECT_TRUE(m_Chain[2]->GetTransform().GetLocalPosition() == local);
}
} // namespace
} // namespace posingtest

namespace posingtest
{
namespace
{
// The benchmark's bent five-bone chain, 24 updates toward two alternating
// targets at the default 4 iterations: with hinges on the three middle bones
// the hinges carry their angle from update to update, so any change in the
// rounding of one step shows in the later poses. The expected positions are
// the solver's own results: a faster form of any of its steps must give them
// again (a few units in the last place, far below the tolerance of the other
// cases).
TEST_F(FabrikSolverTest, TheSameUpdatesGiveTheSamePosesUpdateAfterUpdate)
{
    struct Case
    {
        const char* name;
        bool hinges;
        // Goes to applyRotationLimits. It chooses the form of the solver and adds no limits to the
        // chain; the hinges flag does that.
        bool limits;
        // World positions of the five bones after updates 8, 16 and 24.
        Vector3 expected[3][5];
    };
    // The first two cases have the same bones and no hinges, and differ in the solver's form
    // alone. Their numbers part from about the third decimal on, so neither set can stand in for
    // the other.
    const Case cases[] = {
        {"positions only",
         false,
         false,
         {
             {{0.0f, 0.0f, 0.0f},
              {0.968317449f, 0.318506509f, -0.0302469246f},
              {1.82971919f, 0.942245007f, -0.124784261f},
              {1.73693514f, 1.78048992f, 0.403171033f},
              {1.50000525f, 2.49998569f, 0.999987721f}},
             {{0.0f, 0.0f, 0.0f},
              {0.951733887f, 0.363285869f, -0.0471807346f},
              {1.82876897f, 0.962511718f, -0.155521303f},
              {1.73738587f, 1.78118992f, 0.40252474f},
              {1.50000262f, 2.49999404f, 0.999994695f}},
             {{0.0f, 0.0f, 0.0f},
              {0.939288557f, 0.392477155f, -0.060816884f},
              {1.83037162f, 0.970947802f, -0.167318568f},
              {1.73764706f, 1.78144634f, 0.40232572f},
              {1.50000131f, 2.49999619f, 0.999996603f}}}},
        {"no limits",
         false,
         true,
         {
             {{0.0f, 0.0f, 0.0f},
              {0.969277322f, 0.315629929f, -0.0296506286f},
              {1.82966328f, 0.94062984f, -0.125108093f},
              {1.73727536f, 1.77931607f, 0.40221858f},
              {1.50038528f, 2.49883103f, 0.999031126f}},
             {{0.0f, 0.0f, 0.0f},
              {0.953768194f, 0.358096629f, -0.0457434319f},
              {1.82814741f, 0.960995078f, -0.155175269f},
              {1.73759401f, 1.78041518f, 0.401924938f},
              {1.50115681f, 2.49959922f, 0.99932003f}},
             {{0.0f, 0.0f, 0.0f},
              {0.941635907f, 0.38707903f, -0.059082143f},
              {1.82985544f, 0.969689488f, -0.166941404f},
              {1.73779643f, 1.7808584f, 0.401867956f},
              {1.50088763f, 2.49974632f, 0.999435186f}}}},
        {"hinges",
         true,
         true,
         {
             {{0.0f, 0.0f, 0.0f},
              {0.910090983f, 0.0216391385f, -0.459637403f},
              {1.41063261f, 0.80427438f, 0.0666172802f},
              {1.60022771f, 1.66075683f, 0.536185682f},
              {1.50014877f, 2.50023198f, 1.00015664f}},
             {{0.0f, 0.0f, 0.0f},
              {0.937294066f, 0.399474859f, -0.0435889512f},
              {1.82607508f, 0.952495694f, 0.166743755f},
              {2.05008316f, 1.82767415f, 0.583740771f},
              {1.49916351f, 2.50068402f, 1.00033522f}},
             {{0.0f, 0.0f, 0.0f},
              {0.930820107f, 0.415655792f, -0.0283655897f},
              {1.82976758f, 0.95716548f, 0.168268442f},
              {2.05883241f, 1.83146596f, 0.584363103f},
              {1.50075376f, 2.49929309f, 0.999775767f}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The chain is made once per case and not reset between updates, so a deviation in an
        // early update is carried into all later ones.
        MakeChain({{0, 0, 0}, {1, 0.2f, 0}, {1.8f, 0.9f, 0.1f}, {2.5f, 1.6f, 0}, {3, 2.4f, -0.2f}});
        if (c.hinges)
            for (size_t i = 1; i <= 3; ++i)
            {
                managed::Ref<Posing::HingeRotationLimit> hinge = AddKitComponent<Posing::HingeRotationLimit>(*m_Chain[i]);
                hinge->minAngle = -60.0f;
                hinge->maxAngle = 60.0f;
            }
        managed::Ref<FabrikSolver> solver = SetUpFabrik();
        ASSERT_TRUE(solver->get_IsInitialized());
        solver->applyRotationLimits = c.limits;
        const Vector3 targets[2] = {Vector3(1.5f, 2.5f, 1), Vector3(2.5f, -0.5f, -1.5f)};
        int32_t checkpoint = 0;
        for (int32_t update = 1; update <= 24; ++update)
        {
            // Odd updates aim at the second target, even ones at the first. The checked updates
            // are all even, which is why the expected ends lie close to (1.5, 2.5, 1).
            solver->targetPosition = targets[update % 2];
            solver->Update();
            // Poses are compared at updates 8, 16 and 24, which fill checkpoints 0, 1 and 2. The
            // others just carry the state forward.
            if (update % 8 != 0)
                continue;
            for (size_t b = 0; b < 5; ++b)
                EXPECT_LT(PointDistance(BonePosition(b), c.expected[checkpoint][b]), 1e-6f) << "update " << update << ", bone " << b;
            ++checkpoint;
        }
    }
}
} // namespace
} // namespace posingtest
