/*
 * Runs the CCD solver on small bone chains and checks the pose it leaves. A test makes a chain,
 * sets a solver up on it, changes the target, weights or iteration count, calls Update, and reads
 * the bones' transforms back. The pose carries over from one Update to the next, so repeated calls
 * go on from where the last one ended. Besides reaching targets, the tests cover fading weights,
 * rotation limits, early stopping, the sideways offset for straight chains, and input that must
 * leave the pose alone.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Limits/AngleRotationLimit.h"
#include "App/Posing/Solvers/CcdSolver.h"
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
using Posing::CcdSolver;
using Posing::SolverIterationHandler;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

namespace
{
class CcdSolverTest : public BoneChainTest
{
protected:
    CcdSolverTest() : BoneChainTest("Link") {}

    // A chain at the world positions with a CCD solver set up on it.
    managed::Ref<CcdSolver> MakeCcdChain(const std::vector<Vector3f>& positions)
    {
        // The bones have to exist before the solver is set up on them. The result of the set-up is
        // not checked here, so tests that depend on it ask get_IsInitialized themselves.
        MakeChain(positions);
        managed::Ref<CcdSolver> solver = managed::New<CcdSolver>();
        SetUpOnChain(*solver);
        return solver;
    }
};

TEST_F(CcdSolverTest, SetUpStartsAtRestOnTheEndAndMeasures)
{
    managed::Ref<CcdSolver> solver = MakeCcdChain(kBentFourBones);
    ASSERT_TRUE(solver->get_IsInitialized());
    // The target starts where the chain's end already is, so a new solver does not ask for a
    // different pose until a target is given.
    EXPECT_TRUE(solver->targetPosition == EndPosition());
    EXPECT_GT(solver->chainLength, 3.0f);
    EXPECT_EQ(solver->maxIterations, 4);
    // The chain's validity rules of the base: neighbours at one place pass.
    EXPECT_TRUE(MakeCcdChain({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}})->get_IsInitialized());
}

TEST_F(CcdSolverTest, ReachableTargetsAreApproachedPassByPass)
{
    const Vector3 targets[] = {Vector3(1.5f, 1.5f, 0.5f), Vector3(-1, 1.5f, 0), Vector3(0.5f, -1, 1.5f), Vector3(2, 0, -1)};
    for (const Vector3& target : targets)
    {
        // Packs the target into one number for the failure message: (1.5, 1.5, 0.5) shows as 150 +
        // 15 + 0.5 = 165.5.
        SCOPED_TRACE(target.x * 100 + target.y * 10 + target.z);
        managed::Ref<CcdSolver> solver = MakeCcdChain(kBentFourBones);
        const std::vector<float> lengths = {PointDistance(BonePosition(0), BonePosition(1)),
                                            PointDistance(BonePosition(1), BonePosition(2)),
                                            PointDistance(BonePosition(2), BonePosition(3))};
        solver->targetPosition = target;
        // One pass per Update lets the loop below measure the distance after every single pass.
        solver->maxIterations = 1;
        float distance = PointDistance(EndPosition(), target);
        for (int pass = 0; pass < 100; ++pass)
        {
            solver->Update();
            const float now = PointDistance(EndPosition(), target);
            // No pass may move the end away from the target, apart from rounding. The distance is
            // then carried forward, so each pass is held against the one before and not against
            // the start.
            EXPECT_LE(now, distance + 1e-5f) << "pass " << pass;
            distance = now;
        }
        EXPECT_LT(distance, 5e-3f);
        // The solver may turn bones but not stretch them, so the lengths measured before solving
        // must still hold; the first bone must also stay at the origin.
        for (size_t i = 0; i < lengths.size(); ++i)
            EXPECT_NEAR(PointDistance(BonePosition(i), BonePosition(i + 1)), lengths[i], 1e-4f);
        EXPECT_LT(PointDistance(BonePosition(0), Vector3(0, 0, 0)), 1e-6f);
    }
}

TEST_F(CcdSolverTest, FadingBoneWeights)
{
    // The weights fall evenly from 1 at the first bone to 0 at the last: with five bones, bone 1
    // gets 1 - 1/4 = 0.75. A single bone has no span to fade over and keeps the 0.3 it was given.
    const struct Case
    {
        std::vector<Vector3f> chain;
        std::vector<float> weights;
    } cases[] = {
        {{{0, 0, 0}}, {0.3f}},
        {{{0, 0, 0}, {1, 0, 0}}, {1.0f, 0.0f}},
        {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, {1.0f, 0.75f, 0.5f, 0.25f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chain.size());
        managed::Ref<CcdSolver> solver = MakeCcdChain(c.chain);
        // A value the fade does not produce for these longer chains, so a weight left unwritten
        // shows up.
        for (const managed::Ref<Posing::IkPoint>& bone : *solver->bones)
            bone->weight = 0.3f;
        solver->FadeBoneWeights();
        // Exact equality works because quarters have no rounding error in a float.
        for (size_t k = 0; k < c.weights.size(); ++k)
            EXPECT_EQ((*solver->bones)[static_cast<int32_t>(k)]->weight, c.weights[k]) << k;
    }
}

TEST_F(CcdSolverTest, AWeightZeroBoneIsNotTurnedButItsLimitIsApplied)
{
    // The chain first, then the limit on its second bone, then a solver set
    // up on it (which finds the limit and disables it).
    MakeCcdChain(kBentFourBones);
    managed::Ref<Posing::AngleRotationLimit> limit = AddKitComponent<Posing::AngleRotationLimit>(*m_Chain[1]);
    limit->maxSwingAngle = 10.0f;
    managed::Ref<CcdSolver> solver = managed::New<CcdSolver>();
    ASSERT_TRUE(SetUpOnChain(*solver));
    // The limit no longer runs as a component of its own, yet the solver still applies it, as the
    // Update below shows.
    EXPECT_FALSE(limit->get_enabled());
    (*solver->bones)[1]->weight = 0.0f;

    // Swung 40 degrees past its rest, beyond the limit's 10.
    VeltoEngine::Transform* bone = TransformShell(*m_Chain[1]).Get();
    bone->set_localRotation(bone->get_localRotation() * Quaternion::AngleAxis(40.0f, Vector3(1, 0, 0)));
    const Quaternion swung = bone->get_localRotation();
    bool changed = false;
    // Asks the limit directly for the expected rotation, before the solver touches the bone. The
    // assertion after it makes sure the limit really bites, since otherwise the later comparison
    // would prove nothing.
    const Quaternion limited = limit->GetLimitedRotation(swung, changed);
    ASSERT_TRUE(changed);
    solver->targetPosition = Vector3(1, 2, 0.5f);
    solver->maxIterations = 1;
    solver->Update();
    // The dot product is squared because q and -q are the same rotation, so its sign must not
    // count; a value near 1 means equal.
    EXPECT_GT(Quaternion::Dot(bone->get_localRotation(), limited) * Quaternion::Dot(bone->get_localRotation(), limited), 0.99999f);

    solver->applyRotationLimits = false;
    // The previous Update pulled the bone back to its limit, so the swing is set again. The weight
    // is still 0, and with limits off nothing may touch this bone.
    bone->set_localRotation(swung);
    solver->Update();
    EXPECT_TRUE(bone->get_localRotation() == swung) << "neither turned nor limited";
}

TEST_F(CcdSolverTest, IterationsToleranceAndTheStraightChainOffset)
{
    // A straight chain at a target a little nearer than its end is the
    // straight-chain case; the bent chain is not.
    const std::vector<Vector3f> straight = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    const struct Case
    {
        const char* name;
        bool straightChain;
        // A distance to the target at which the solver may stop. The 1000 in the table is larger
        // than these chains can miss by, so the first pass already meets it, yet that pass still
        // runs and gives {0}.
        float tolerance;
        int maxIterations;
        std::vector<int> iterations;
    } cases[] = {
        {"no early stop", false, 0.0f, 4, {0, 1, 2, 3}},
        {"the tolerance stops after a pass", false, 1000.0f, 4, {0}},
        {"not while an offset is in use", true, 1000.0f, 3, {0, 1, 2}},
        {"one iteration", true, 0.0f, 1, {0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        managed::Ref<CcdSolver> solver = MakeCcdChain(c.straightChain ? straight : kBentFourBones);
        // The straight chain ends at x = 3, so this target lies on its line and 0.1 short of the
        // end. Turning bones straight toward it would not bend the chain.
        solver->targetPosition = c.straightChain ? Vector3(2.9f, 0, 0) : Vector3(1, 2, 0.5f);
        solver->tolerance = c.tolerance;
        solver->maxIterations = c.maxIterations;
        // What the handler saw: the indices, and the end's side after pass 0.
        struct Seen
        {
            std::vector<int> iterations;
            float endSideAfterFirstPass = 0.0f;
            VeltoEngine::Transform* end = nullptr;
        } seen;
        seen.end = TransformShell(*m_Chain.back()).Get();
        // The handler holds a reference to seen, which lives in the same loop round and therefore
        // outlasts the Update call.
        solver->beforeIteration = SolverIterationHandler::Create(
            [&seen](int32_t i)
            {
                seen.iterations.push_back(i);
                // The handler runs before each pass, so the call with index 1 sees the pose that
                // pass 0 left.
                if (i == 1)
                    seen.endSideAfterFirstPass = seen.end->get_position().y;
            });
        solver->Update();
        EXPECT_EQ(seen.iterations, c.iterations);
        // With a single iteration the handler is never called with index 1, so the final pose is
        // checked instead.
        if (c.straightChain && c.maxIterations == 1)
        {
            // No offset: a pass at a target on the chain's line turns nothing.
            EXPECT_LT(std::fabs(EndPosition().y) + std::fabs(EndPosition().z), 1e-5f);
        }
        else if (c.straightChain)
        {
            // The first pass aimed at the target pushed sideways (-y for a
            // chain along x), which bent the chain.
            EXPECT_LT(seen.endSideAfterFirstPass, -0.1f);
        }
        // After Update the solver must have recorded the end direction of the final pose, whether
        // it stopped early or used all its passes.
        EXPECT_TRUE(solver->lastEndDirection == solver->get_LocalEndDirection());
    }
}

TEST_F(CcdSolverTest, WeightZeroLeavesThePoseAndTheTargetTransformUnread)
{
    managed::Ref<CcdSolver> solver = MakeCcdChain(kBentFourBones);
    GameObject& goal = MakeGameObject("Goal", nullptr, Vector3f(1, 2, 0));
    solver->targetTransform = TransformShell(goal);
    const ChainPoseRecord before = Pose();
    const Vector3 target = solver->targetPosition;
    // NaN must act like zero: the bones keep their bits, and the target position is not
    // overwritten from the target transform.
    for (float weight : {0.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        solver->targetWeight = weight;
        solver->Update();
        EXPECT_TRUE(Pose().SameBitsAs(before));
        EXPECT_TRUE(solver->targetPosition == target);
    }
    // The same solver then follows the transform once the weight is 1, which shows that the weight
    // was what held it back. Nobody sets targetPosition here.
    solver->targetWeight = 1.0f;
    solver->maxIterations = 20;
    solver->Update();
    EXPECT_LT(PointDistance(EndPosition(), Vector3(1, 2, 0)), 1e-3f) << "the target transform read at update";
}

TEST_F(CcdSolverTest, DegenerateAndNonFiniteTargetsGiveFinitePoses)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct Case
    {
        const char* name;
        bool zeroLengthBone;
        Vector3 target;
        // False for the two targets with a NaN or infinite coordinate. The other rows are awkward
        // but valid, so they must be solved without a log message.
        bool finiteGoal;
    } cases[] = {
        {"at the first bone", false, Vector3(0, 0, 0), true},
        {"at the end", false, Vector3(2.5f, 1.6f, 0), true},
        {"on the line through the first two bones", false, Vector3(5, 1, 0), true},
        {"behind the first bone on that line", false, Vector3(-5, -1, 0), true},
        {"zero-length bone", true, Vector3(1, 2, 0.5f), true},
        {"zero-length bone, target on it", true, Vector3(1, 0.2f, 0), true},
        {"NaN", false, Vector3(nan, 1, 0), false},
        {"infinite", false, Vector3(1, -inf, 0), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Vector3f> links = kBentFourBones;
        // Repeats the second position as a new third one, so bones 1 and 2 share a place and the
        // link between them has length zero.
        if (c.zeroLengthBone)
            links.insert(links.begin() + 2, links[1]);
        managed::Ref<CcdSolver> solver = MakeCcdChain(links);
        ASSERT_TRUE(solver->get_IsInitialized());
        const ChainPoseRecord before = Pose();
        // Two rows in this table each expect their own warning, so the mark that it was already
        // shown is cleared for every case.
        Posing::testing::ResetWarningShown();
        // Starts after the set-up, so the records counted below come from the Update call.
        LogCapture log;
        bool afterUpdate = false;
        solver->afterUpdate = Posing::SolverUpdateHandler::Create([&afterUpdate] { afterUpdate = true; });
        solver->targetPosition = c.target;
        solver->Update();
        EXPECT_TRUE(Pose().Finite());
        // The callback must run even when the goal is refused, so a listener that waits for it is
        // not skipped.
        EXPECT_TRUE(afterUpdate);
        if (c.finiteGoal)
        {
            EXPECT_TRUE(log.records.empty());
        }
        else
        {
            // A refused goal leaves the pose exactly as it was and gives a single message, not one
            // for each iteration or bone.
            EXPECT_TRUE(Pose().SameBitsAs(before));
            ASSERT_EQ(log.records.size(), 1u);
            EXPECT_EQ(log.records[0].message, Posing::KitTexts::kSolverGoalNotFinite);
        }
    }
}
} // namespace
} // namespace posingtest
