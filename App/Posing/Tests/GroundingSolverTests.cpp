#include <cmath>
#include <limits>
#include <string>

#include "App/Posing/Grounding/GroundingSolver.h"
#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Tests/GroundingTestSupport.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/Generics.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Vector.h"

namespace posingtest
{
namespace
{
using managed::Ref;
using Posing::GroundingLeg;
using Posing::GroundingSolver;
using Posing::GroundProbeMode;
using VeltoEngine::Quaternion;
using VeltoEngine::RaycastHit;
using VeltoEngine::Vector3;

using TransformArrayRef = Ref<VeltoEngine::ArrayOf<VeltoEngine::Transform>>;

// The angle between two rotations in degrees (either sign of a quaternion).
float GroundingTiltAngle(Quaternion a, Quaternion b)
{
    const float dot = std::fmin(1.0f, std::fabs(Quaternion::Dot(a, b)));
    return 2.0f * std::acos(dot) * 57.29578f;
}

void ExpectGroundingVector(Vector3 actual, float x, float y, float z, float tolerance = 0.0f)
{
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
}

GroundingLeg& LegOf(GroundingSolver& solver, int32_t index)
{
    return *(*solver.legs)[index];
}

TransformArrayRef GroundingFeet(std::initializer_list<VeltoEngine::Transform*> feet)
{
    TransformArrayRef array = managed::NewArray<Ref<VeltoEngine::Transform>>(static_cast<int32_t>(feet.size()));
    int32_t index = 0;
    for (VeltoEngine::Transform* foot : feet)
        (*array)[index++] = foot;
    return array;
}

// A box turned by degrees about z whose top face passes through (x, y)
// above its centre: a slope that rises toward +x, its normal leaning to -x.
class GroundingSolverTest : public GroundingTest
{
protected:
    void MakeSlopeThrough(float x, float y, float degrees)
    {
        const float halfHeight = 0.5f;
        const float centreY = y - halfHeight / std::cos(degrees * 0.017453292f);
        MakeGroundBox("Slope", x, centreY + halfHeight, 0.0f, Vector3f(1.0f, 1.0f, 1.0f), Vector3f(0.0f, 0.0f, degrees));
    }
};

TEST_F(GroundingSolverTest, ANewSolverHasTheDefaultSettingsAndNoRecords)
{
    const Ref<GroundingSolver> solver = managed::New<GroundingSolver>();
    EXPECT_EQ(solver->groundLayers, 0);
    EXPECT_EQ(solver->stepHeight, 0.5f);
    EXPECT_EQ(solver->rootHeightOffset, 0.0f);
    EXPECT_EQ(solver->footHeightSpeed, 2.5f);
    EXPECT_EQ(solver->footProbeRadius, 0.15f);
    EXPECT_EQ(solver->velocityLookAhead, 0.05f);
    EXPECT_EQ(solver->footTiltWeight, 1.0f);
    EXPECT_EQ(solver->footTiltSpeed, 7.0f);
    EXPECT_EQ(solver->footTiltLimit, 45.0f);
    EXPECT_FALSE(solver->followRootUp);
    EXPECT_EQ(solver->pelvisHeightSpeed, 5.0f);
    EXPECT_EQ(solver->pelvisMotionDamping, 0.0f);
    EXPECT_EQ(solver->pelvisLowerWeight, 1.0f);
    EXPECT_EQ(solver->pelvisLiftWeight, 0.0f);
    EXPECT_EQ(solver->rootProbeRadius, 0.1f);
    EXPECT_EQ(solver->probeMode, GroundProbeMode::CapsuleAndRay);
    EXPECT_FALSE(solver->legs);
    EXPECT_FALSE(solver->pelvis);
    EXPECT_FALSE(solver->isInitialized);
    ExpectGroundingVector(solver->LegsPlaneNormal(), 0.0f, 1.0f, 0.0f);

    const Ref<GroundingLeg> leg = managed::New<GroundingLeg>();
    EXPECT_EQ(leg->footTilt.w, 0.0f) << "all zero until the leg is bound";
    ExpectGroundingVector(leg->up, 0.0f, 1.0f, 0.0f);
}

struct GroundingCheckCase
{
    const char* name;
    const char* warning;
};

// Each broken set-up warns once, with the root as context when there is one,
// and leaves the solver unset so that updates do nothing.
TEST_F(GroundingSolverTest, ABrokenSetUpWarnsAndStaysUnset)
{
    const GroundingCheckCase cases[] = {
        {"no root", Posing::KitTexts::kGroundingMissingRoot},
        {"destroyed root", Posing::KitTexts::kGroundingMissingRoot},
        {"no feet", Posing::KitTexts::kGroundingNoLegs},
        {"no legs array", Posing::KitTexts::kGroundingMissingLegs},
        {"no pelvis", Posing::KitTexts::kGroundingMissingPelvis},
    };
    for (const GroundingCheckCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Posing::testing::ResetWarningShown();
        MakeFloor(0.0f);
        const Ref<VeltoEngine::Transform> root = MakePoint("Root", Vector3f::zero);
        const Ref<VeltoEngine::Transform> foot = MakePoint("Foot", Vector3f(0.1f, 0.0f, 0.0f));
        const Ref<GroundingSolver> solver = managed::New<GroundingSolver>();
        solver->groundLayers = kGroundLayer;
        LogCapture log;
        const std::string name = c.name;
        if (name == "no root")
            solver->Initialize(nullptr, GroundingFeet({foot.Get()}).Get());
        else if (name == "destroyed root")
        {
            DestroyObjectImmediate(&static_cast<::Transform*>(ReadCachedPtr(root.Get()))->GetGameObject());
            solver->Initialize(root.Get(), GroundingFeet({foot.Get()}).Get());
        }
        else if (name == "no feet")
            solver->Initialize(root.Get(), GroundingFeet({}).Get());
        else
        {
            // Only a record cleared after a set-up can be missing: set-up
            // makes both.
            solver->Initialize(root.Get(), GroundingFeet({foot.Get()}).Get());
            ASSERT_TRUE(solver->isInitialized);
            Posing::testing::ResetWarningShown();
            log.records.clear();
            if (name == "no legs array")
                solver->legs = nullptr;
            else
                solver->pelvis = nullptr;
            EXPECT_FALSE(solver->CheckValid(false));
            EXPECT_TRUE(log.records.empty()) << "no warning without the log flag";
            EXPECT_FALSE(solver->CheckValid(true));
            ASSERT_EQ(log.records.size(), 1u);
            EXPECT_EQ(log.records[0].message, c.warning);
            EXPECT_EQ(log.records[0].type, kLogTypeWarning);
            continue;
        }
        EXPECT_FALSE(solver->isInitialized);
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].message, c.warning);
        EXPECT_EQ(log.records[0].type, kLogTypeWarning);
        Frame(*solver);
        EXPECT_EQ(solver->get_LastHit().m_Distance, 0.0f) << "an unset solver does not probe";
        EXPECT_EQ(log.records.size(), 1u);
    }
}

TEST_F(GroundingSolverTest, ASetUpOutsidePlayLeavesTheSolverUnsetAndItsUpdatesIdle)
{
    MakeFloor(-0.3f);
    SetIsWorldPlaying(false);
    const Ref<GroundingSolver> solver = MakeSolver(Vector3f::zero, {Vector3f(0.1f, 0.0f, 0.0f)}, GroundProbeMode::SingleRay);
    SetIsWorldPlaying(true);
    EXPECT_FALSE(solver->isInitialized);
    ASSERT_TRUE(solver->legs);
    EXPECT_FALSE(LegOf(*solver, 0).isInitialized) << "the records are made, not bound";
    Frame(*solver);
    ExpectGroundingVector(LegOf(*solver, 0).footTarget, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(LegOf(*solver, 0).footOffset, 0.0f);
    EXPECT_EQ(solver->get_LastHit().m_Distance, 0.0f);
}

struct GroundingModeCase
{
    GroundProbeMode mode;
    // The root probe's distance: a ray from one step height above the root,
    // or a sphere of the root radius that touches one radius sooner.
    float rootDistance;
    float tolerance;
};

// Flat ground at the root's height with the feet resting on it: nothing to
// correct in any probe mode.
TEST_F(GroundingSolverTest, FeetRestingOnFlatGroundAtTheRootsHeightStayAsTheyAre)
{
    const GroundingModeCase cases[] = {
        {GroundProbeMode::SingleRay, 0.5f, 1e-5f},
        {GroundProbeMode::ThreeRays, 0.5f, 1e-5f},
        {GroundProbeMode::CapsuleAndRay, 0.4f, 2e-3f},
    };
    for (const GroundingModeCase& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.mode));
        MakeFloor(0.0f);
        const Ref<GroundingSolver> solver = MakeSolver(Vector3f(0.0f, 0.0f, 0.0f), {Vector3f(-0.1f, 0.0f, 0.0f), Vector3f(0.1f, 0.0f, 0.0f)}, c.mode);
        ASSERT_TRUE(solver->isInitialized);
        for (int frame = 0; frame < 3; ++frame)
            Frame(*solver);
        EXPECT_NEAR(solver->get_LastHit().m_Distance, c.rootDistance, c.tolerance);
        EXPECT_TRUE(solver->get_RootGrounded());
        EXPECT_TRUE(solver->anyLegGrounded);
        for (int32_t i = 0; i < 2; ++i)
        {
            GroundingLeg& leg = LegOf(*solver, i);
            EXPECT_TRUE(leg.isGrounded);
            EXPECT_NEAR(leg.heightAboveGround, 0.0f, c.tolerance);
            EXPECT_NEAR(leg.footOffset, 0.0f, c.tolerance);
            ExpectGroundingVector(leg.footTarget, i == 0 ? -0.1f : 0.1f, 0.0f, 0.0f, c.tolerance);
            EXPECT_NEAR(GroundingTiltAngle(leg.footTilt, Quaternion::get_identity()), 0.0f, 0.05f);
        }
        ExpectGroundingVector(solver->pelvis->offset, 0.0f, 0.0f, 0.0f, c.tolerance);
    }
}

struct GroundingProbeCase
{
    GroundProbeMode mode;
    int rays;
    int spheres;
    int capsules;
};

// One root probe per update and, per foot, one ray, three rays, or a heel
// ray and a capsule; an update makes no managed object.
TEST_F(GroundingSolverTest, EachUpdateProbesOnceForTheRootAndByItsModeForEachFoot)
{
    const GroundingProbeCase cases[] = {
        {GroundProbeMode::SingleRay, 1 + 2, 0, 0},
        {GroundProbeMode::ThreeRays, 1 + 2 * 3, 0, 0},
        {GroundProbeMode::CapsuleAndRay, 2, 1, 2},
    };
    MakeFloor(0.0f);
    for (const GroundingProbeCase& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.mode));
        const Ref<GroundingSolver> solver = MakeSolver(Vector3f::zero, {Vector3f(-0.1f, 0.0f, 0.0f), Vector3f(0.1f, 0.0f, 0.0f)}, c.mode);
        Frame(*solver);
        GroundingProbes() = GroundingProbeCounts();
        const size_t live = managed::ObjectHeap::GetLiveObjectCount();
        Frame(*solver);
        EXPECT_EQ(GroundingProbes().rays, c.rays);
        EXPECT_EQ(GroundingProbes().spheres, c.spheres);
        EXPECT_EQ(GroundingProbes().capsules, c.capsules);
        EXPECT_EQ(managed::ObjectHeap::GetLiveObjectCount(), live);
    }
}

// The right foot over a step 0.2 above the root: its target rises by the
// step; the pelvis follows only with a lift weight. The rise is smoothed: a
// constant-rate step of speed x frame time, then a blend by step time x
// speed.
TEST_F(GroundingSolverTest, AFootOverAStepRisesOntoItAndThePelvisLiftsOnlyByTheLiftWeight)
{
    MakeFloor(0.0f);
    MakeGroundBox("Step", 1.0f, 0.2f, 0.0f, Vector3f(1.0f, 1.0f, 1.0f));
    const Ref<GroundingSolver> solver = MakeSolver(Vector3f::zero, {Vector3f(-0.2f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)}, GroundProbeMode::SingleRay);
    ASSERT_TRUE(solver->isInitialized);
    solver->footHeightSpeed = 0.4f;

    Frame(*solver);
    GroundingLeg& right = LegOf(*solver, 1);
    EXPECT_EQ(right.stepTime, kFrame);
    EXPECT_NEAR(right.heightAboveGround, -0.2f, 1e-6f);
    EXPECT_TRUE(right.isGrounded);
    // 0 - 0.4 x 0.25 = -0.1, then blended toward -0.2 by 0.25 x 0.4.
    float expected = -0.1f;
    expected = expected + (-0.2f - expected) * 0.1f;
    EXPECT_NEAR(right.footOffset, expected, 1e-6f);
    Frame(*solver);
    EXPECT_NEAR(right.footOffset, -0.2f, 1e-6f) << "the constant-rate step reaches the target";
    ExpectGroundingVector(right.footTarget, 1.0f, 0.2f, 0.0f, 1e-6f);
    EXPECT_EQ(LegOf(*solver, 0).footOffset, 0.0f);
    // No lift weight.
    ExpectGroundingVector(solver->pelvis->offset, 0.0f, 0.0f, 0.0f);

    solver->pelvisLiftWeight = 1.0f;
    solver->pelvisHeightSpeed = 2.0f;
    Frame(*solver);
    EXPECT_NEAR(solver->pelvis->height, 0.1f, 1e-6f) << "halfway: blend by 0.25 x 2";
    Frame(*solver);
    EXPECT_NEAR(solver->pelvis->height, 0.15f, 1e-6f);
    ExpectGroundingVector(solver->pelvis->offset, 0.0f, 0.15f, 0.0f, 1e-6f);
}

struct GroundingPelvisWeightCase
{
    float leftTop;
    float rightTop;
    float lowerWeight;
    float liftWeight;
    float height;
};

// The pelvis follows the feet's ground by the two weights but never past
// it: a rise or a drop under both feet moves it by the rise or the drop at
// most, however the lowering and the lift add up; with the feet on grounds
// of their own, a sum that stays within them is kept.
TEST_F(GroundingSolverTest, ThePelvisFollowsTheGroundByItsWeightsButNeverPastTheFeet)
{
    const GroundingPelvisWeightCase cases[] = {
        {0.2f, 0.2f, 0.0f, 0.0f, 0.0f},
        {0.2f, 0.2f, 0.0f, 0.5f, 0.1f},
        {0.2f, 0.2f, 0.0f, 1.0f, 0.2f},
        {0.2f, 0.2f, 1.0f, 0.0f, 0.2f},
        {0.2f, 0.2f, 1.0f, 0.5f, 0.2f},
        {0.2f, 0.2f, 1.0f, 1.0f, 0.2f},
        {-0.2f, -0.2f, 0.0f, 0.0f, 0.0f},
        {-0.2f, -0.2f, 0.0f, 0.5f, -0.1f},
        {-0.2f, -0.2f, 0.0f, 1.0f, -0.2f},
        {-0.2f, -0.2f, 1.0f, 0.0f, -0.2f},
        {-0.2f, -0.2f, 1.0f, 0.5f, -0.2f},
        {-0.2f, -0.2f, 1.0f, 1.0f, -0.2f},
        // Grounds of their own: the lowering follows the lower rise, the
        // lift adds half the higher one while that stays below it...
        {0.1f, 0.3f, 1.0f, 0.5f, 0.25f},
        // ...and stops at the higher rise, or the deeper drop.
        {0.1f, 0.3f, 1.0f, 1.0f, 0.3f},
        {-0.1f, -0.3f, 1.0f, 1.0f, -0.3f},
        // One foot up, one down: the two moves cancel.
        {0.2f, -0.2f, 1.0f, 1.0f, 0.0f},
    };
    float z = 0.0f;
    for (const GroundingPelvisWeightCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.leftTop << " " << c.rightTop << " lower " << c.lowerWeight << " lift " << c.liftWeight);
        // Each case on ground of its own: a pedestal at the root's height
        // under the root, a box under each foot.
        z += 5.0f;
        MakeGroundBox("Pedestal", 0.0f, 0.0f, z, Vector3f(0.2f, 1.0f, 0.2f));
        MakeGroundBox("Left", -1.0f, c.leftTop, z, Vector3f(1.0f, 1.0f, 1.0f));
        MakeGroundBox("Right", 1.0f, c.rightTop, z, Vector3f(1.0f, 1.0f, 1.0f));
        const Ref<GroundingSolver> solver =
            MakeSolver(Vector3f(0.0f, 0.0f, z), {Vector3f(-1.0f, 0.0f, z), Vector3f(1.0f, 0.0f, z)}, GroundProbeMode::SingleRay);
        ASSERT_TRUE(solver->isInitialized);
        solver->pelvisLowerWeight = c.lowerWeight;
        solver->pelvisLiftWeight = c.liftWeight;
        // The feet and the pelvis reach their targets within the first step.
        Frame(*solver);
        EXPECT_NEAR(LegOf(*solver, 0).footOffset, -c.leftTop, 1e-6f);
        EXPECT_NEAR(LegOf(*solver, 1).footOffset, -c.rightTop, 1e-6f);
        EXPECT_NEAR(solver->pelvis->height, c.height, 1e-6f);
        ExpectGroundingVector(solver->pelvis->offset, 0.0f, c.height, 0.0f, 1e-6f);
    }
}

struct GroundingReachCase
{
    const char* name;
    float footY;
    float groundTop;
    float rootHeightOffset;
    float offset;
};

// Heights are measured from the root's point lowered by the root height
// offset; a foot is never lifted above one step height over the root.
TEST_F(GroundingSolverTest, TheRootPointSetsTheHeightAndNoFootRisesAboveAStepOverTheRoot)
{
    const GroundingReachCase cases[] = {
        {"lowered root point", 0.0f, 0.0f, 0.1f, -0.1f},
        {"ground below the lowered point", 0.0f, -0.3f, 0.1f, 0.2f},
        {"raised foot meets the ceiling", 0.4f, 0.3f, 0.0f, -0.1f},
        {"foot above the ceiling stays", 0.6f, 0.3f, 0.0f, 0.0f},
    };
    float z = 0.0f;
    for (const GroundingReachCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case on ground of its own.
        z += 5.0f;
        MakeGroundBox("Pedestal", 0.0f, 0.0f, z, Vector3f(0.2f, 1.0f, 0.2f));
        MakeGroundBox("Ground", 2.0f, c.groundTop, z, Vector3f(3.0f, 1.0f, 1.0f));
        const Ref<GroundingSolver> solver =
            MakeSolver(Vector3f(0.0f, 0.0f, z), {Vector3f(1.0f, c.footY, z)}, GroundProbeMode::SingleRay);
        solver->rootHeightOffset = c.rootHeightOffset;
        Frame(*solver);
        const GroundingLeg& leg = LegOf(*solver, 0);
        EXPECT_NEAR(leg.heightAboveGround, -c.groundTop - c.rootHeightOffset, 1e-6f);
        EXPECT_NEAR(leg.footOffset, c.offset, 1e-6f);
        EXPECT_NEAR(leg.footTarget.y, c.footY - c.offset, 1e-6f);
    }
}

// A foot over a hole deeper than the step height: the probe misses, which
// reads as ground two step heights below the foot (the probe's reach), so
// the foot is not grounded and goes down by one step height at most, and
// the pelvis comes down with it; a miss is never ground at the world origin.
TEST_F(GroundingSolverTest, AFootOverAHoleIsUngroundedAndReachesDownOneStepHeight)
{
    MakeGroundBox("Ledge", 0.0f, 0.0f, 0.0f, Vector3f(1.0f, 1.0f, 1.0f));
    const Ref<GroundingSolver> solver = MakeSolver(Vector3f::zero, {Vector3f(-0.2f, 0.0f, 0.0f), Vector3f(3.0f, 0.0f, 0.0f)}, GroundProbeMode::SingleRay);
    ASSERT_TRUE(solver->isInitialized);
    solver->pelvisHeightSpeed = 10.0f;
    Frame(*solver);
    GroundingLeg& overHole = LegOf(*solver, 1);
    EXPECT_NEAR(overHole.heightAboveGround, 1.0f, 1e-6f);
    EXPECT_FALSE(overHole.isGrounded);
    EXPECT_EQ(overHole.footOffset, 0.5f);
    ExpectGroundingVector(overHole.footTarget, 3.0f, -0.5f, 0.0f);
    EXPECT_TRUE(LegOf(*solver, 0).isGrounded);
    EXPECT_TRUE(solver->anyLegGrounded);
    ExpectGroundingVector(solver->pelvis->offset, 0.0f, -0.5f, 0.0f);
}

// No ground within reach of the root: the root probe's record is its full
// reach (11 step heights), so the root counts as airborne and the feet and
// pelvis keep the animated pose.
TEST_F(GroundingSolverTest, WithNoGroundUnderTheRootTheFeetAndPelvisKeepTheAnimatedPose)
{
    const Ref<GroundingSolver> solver =
        MakeSolver(Vector3f(0.0f, 2.0f, 0.0f), {Vector3f(-0.1f, 2.0f, 0.0f), Vector3f(0.1f, 1.8f, 0.0f)}, GroundProbeMode::CapsuleAndRay);
    ASSERT_TRUE(solver->isInitialized);
    Frame(*solver);
    const RaycastHit hit = solver->get_LastHit();
    EXPECT_EQ(hit.m_Distance, 5.5f);
    ExpectGroundingVector(hit.m_Point, 0.0f, -3.0f, 0.0f);
    EXPECT_FALSE(solver->get_RootGrounded());
    EXPECT_FALSE(solver->anyLegGrounded);
    for (int32_t i = 0; i < 2; ++i)
    {
        EXPECT_FALSE(LegOf(*solver, i).isGrounded);
        EXPECT_EQ(LegOf(*solver, i).footOffset, 0.0f);
    }
    ExpectGroundingVector(LegOf(*solver, 1).footTarget, 0.1f, 1.8f, 0.0f);
    // The heel ray's reach.
    ExpectGroundingVector(LegOf(*solver, 1).heelHit.m_Point, 0.1f, 0.8f, 0.0f, 1e-6f);
    ExpectGroundingVector(solver->pelvis->offset, 0.0f, 0.0f, 0.0f);
}

TEST_F(GroundingSolverTest, NoGroundLayerWarnsOnceWithTheRootAndProbesNothing)
{
    MakeFloor(0.0f);
    const Ref<GroundingSolver> solver = MakeSolver(Vector3f::zero, {Vector3f(0.1f, 0.0f, 0.0f)}, GroundProbeMode::SingleRay);
    ASSERT_TRUE(solver->isInitialized);
    solver->groundLayers = 0;
    LogCapture log;
    Frame(*solver);
    Frame(*solver);
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].message, Posing::KitTexts::kGroundingNoGroundLayers);
    EXPECT_EQ(log.records[0].instanceID, ReadCachedPtr(m_Root.Get())->GetInstanceID());
    EXPECT_EQ(solver->get_LastHit().m_Distance, 5.5f) << "the floor is on a layer the mask leaves out";
    EXPECT_FALSE(LegOf(*solver, 0).isGrounded);
    EXPECT_EQ(LegOf(*solver, 0).footOffset, 0.0f);
}

// Feet over ground 0.2 below the root's pedestal: each foot goes down, the
// pelvis is lowered by the deepest foot's offset, and both settle over
// frames by their speeds.
TEST_F(GroundingSolverTest, FeetOverLowerGroundGoDownAndThePelvisSettlesWithTheDeepestFoot)
{
    MakeGroundBox("Pedestal", 0.0f, 0.0f, 0.0f, Vector3f(0.2f, 1.0f, 0.2f));
    MakeFloor(-0.2f);
    const Ref<GroundingSolver> solver = MakeSolver(Vector3f::zero, {Vector3f(-0.3f, 0.0f, 0.0f), Vector3f(0.3f, 0.0f, 0.0f)}, GroundProbeMode::SingleRay);
    ASSERT_TRUE(solver->isInitialized);
    solver->footHeightSpeed = 0.4f;
    solver->pelvisHeightSpeed = 2.0f;
    float foot = 0.0f;
    float pelvis = 0.0f;
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        Frame(*solver);
        foot = std::fmin(foot + 0.4f * kFrame, 0.2f);
        foot = foot + (0.2f - foot) * 0.1f;
        pelvis = pelvis + (-foot - pelvis) * 0.5f;
        EXPECT_NEAR(LegOf(*solver, 0).footOffset, foot, 1e-6f);
        EXPECT_NEAR(LegOf(*solver, 1).footOffset, foot, 1e-6f);
        EXPECT_NEAR(solver->pelvis->height, pelvis, 1e-6f);
    }
    EXPECT_NEAR(foot, 0.2f, 1e-6f);
    ExpectGroundingVector(LegOf(*solver, 1).footTarget, 0.3f, -0.2f, 0.0f, 1e-6f);
}

struct GroundingTiltCase
{
    GroundProbeMode mode;
    float limit;
    float expectedTilt;
};

// A slope of 20 degrees under the foot, 0.1 below the root's pedestal: the
// foot tilt follows the slope up to the tilt limit; a limit of 0 keeps the
// foot flat and one above 90 is clamped to 90.
TEST_F(GroundingSolverTest, TheFootTiltFollowsASlopeWithinTheTiltLimit)
{
    const GroundingTiltCase cases[] = {
        {GroundProbeMode::SingleRay, 45.0f, 20.0f},  {GroundProbeMode::SingleRay, 10.0f, 10.0f},
        {GroundProbeMode::ThreeRays, 45.0f, 20.0f},  {GroundProbeMode::ThreeRays, 0.0f, 0.0f},
        {GroundProbeMode::CapsuleAndRay, 45.0f, 20.0f}, {GroundProbeMode::CapsuleAndRay, 10.0f, 10.0f},
        {GroundProbeMode::SingleRay, 120.0f, 20.0f},
    };
    for (const GroundingTiltCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + " limit " + std::to_string(c.limit));
        MakeGroundBox("Pedestal", 0.0f, 0.0f, 0.0f, Vector3f(0.2f, 1.0f, 0.2f));
        MakeSlopeThrough(1.0f, -0.1f, 20.0f);
        const Ref<GroundingSolver> solver = MakeSolver(Vector3f::zero, {Vector3f(1.0f, 0.0f, 0.0f)}, c.mode);
        ASSERT_TRUE(solver->isInitialized);
        solver->footTiltLimit = c.limit;
        Frame(*solver);
        Frame(*solver);
        const GroundingLeg& leg = LegOf(*solver, 0);
        EXPECT_NEAR(GroundingTiltAngle(leg.footTilt, Quaternion::get_identity()), c.expectedTilt, 0.05f);
        if (c.expectedTilt > 0.0f)
        {
            // The tilted up leans with the slope's normal.
            const Vector3 tiltedUp = leg.footTilt * Vector3::get_up();
            EXPECT_LT(tiltedUp.x, 0.0f);
            EXPECT_NEAR(tiltedUp.z, 0.0f, 1e-3f);
        }
        EXPECT_LE(solver->footTiltLimit, 90.0f);
        EXPECT_NEAR(leg.heightAboveGround, 0.1f, 2e-3f) << "the slope's surface is 0.1 below the root under the foot";
    }
}

TEST_F(GroundingSolverTest, TheTiltWeightBlendsTheTiltFromIdentity)
{
    MakeGroundBox("Pedestal", 0.0f, 0.0f, 0.0f, Vector3f(0.2f, 1.0f, 0.2f));
    MakeSlopeThrough(1.0f, -0.1f, 20.0f);
    const Ref<GroundingSolver> solver = MakeSolver(Vector3f::zero, {Vector3f(1.0f, 0.0f, 0.0f)}, GroundProbeMode::SingleRay);
    solver->footTiltWeight = 0.5f;
    Frame(*solver);
    EXPECT_NEAR(GroundingTiltAngle(LegOf(*solver, 0).footTilt, Quaternion::get_identity()), 10.0f, 0.05f);
    EXPECT_NEAR(GroundingTiltAngle(LegOf(*solver, 0).smoothedTilt, Quaternion::get_identity()), 20.0f, 0.05f);
}

// With the root upside down its forward and right span a plane whose normal
// points down; the solver turns it to face up, so flat ground gives no tilt.
TEST_F(GroundingSolverTest, ThreeRaysTurnADownwardPlaneNormalUp)
{
    MakeFloor(0.0f);
    const Ref<GroundingSolver> solver = MakeSolver(Vector3f::zero, {Vector3f(0.1f, 0.0f, 0.0f)}, GroundProbeMode::ThreeRays);
    m_Root->set_rotation(Quaternion::Euler(0.0f, 0.0f, 180.0f));
    Frame(*solver);
    const GroundingLeg& leg = LegOf(*solver, 0);
    EXPECT_NEAR(GroundingTiltAngle(leg.groundTilt, Quaternion::get_identity()), 0.0f, 0.05f);
    EXPECT_NEAR(GroundingTiltAngle(leg.footTilt, Quaternion::get_identity()), 0.0f, 0.05f);
    EXPECT_NEAR(leg.heightAboveGround, 0.0f, 1e-6f);
}

TEST_F(GroundingSolverTest, SingleRayLeavesTheHeelRecordAndNoProbeRadiusSwitchesToSingleRay)
{
    MakeFloor(-0.1f);
    const Ref<GroundingSolver> solver = MakeSolver(Vector3f::zero, {Vector3f(0.1f, 0.0f, 0.0f)}, GroundProbeMode::ThreeRays);
    Frame(*solver);
    GroundingLeg& leg = LegOf(*solver, 0);
    ExpectGroundingVector(leg.heelHit.m_Point, 0.1f, -0.1f, 0.0f, 1e-6f);
    EXPECT_NEAR(leg.heelHit.m_Distance, 0.6f, 1e-6f);

    solver->probeMode = GroundProbeMode::SingleRay;
    leg.foot->set_position(Vector3(0.1f, 0.0f, 0.4f));
    Frame(*solver);
    // The heel record is not touched.
    ExpectGroundingVector(leg.heelHit.m_Point, 0.1f, -0.1f, 0.0f, 1e-6f);

    // The update keeps the radius above 0 while there is a step height, so
    // only a leg stepped on its own meets a radius of 0.
    solver->probeMode = GroundProbeMode::CapsuleAndRay;
    solver->footProbeRadius = 0.0f;
    AdvanceClock();
    leg.Step();
    EXPECT_EQ(solver->probeMode, GroundProbeMode::SingleRay);
    solver->footProbeRadius = 0.15f;
    Frame(*solver);
    EXPECT_EQ(solver->probeMode, GroundProbeMode::SingleRay) << "the switch lasts";
}

TEST_F(GroundingSolverTest, UpdatesClampTheSettings)
{
    MakeFloor(0.0f);
    const Ref<GroundingSolver> solver = MakeSolver(Vector3f::zero, {Vector3f(0.1f, 0.0f, 0.0f)}, GroundProbeMode::SingleRay);
    solver->footProbeRadius = 2.0f;
    solver->pelvisMotionDamping = 3.0f;
    solver->rootProbeRadius = -1.0f;
    solver->footTiltLimit = 200.0f;
    solver->velocityLookAhead = -1.0f;
    solver->footHeightSpeed = -1.0f;
    Frame(*solver);
    EXPECT_EQ(solver->footProbeRadius, 0.5f);
    EXPECT_EQ(solver->pelvisMotionDamping, 1.0f);
    EXPECT_EQ(solver->rootProbeRadius, 0.0001f);
    EXPECT_EQ(solver->footTiltLimit, 90.0f);
    EXPECT_EQ(solver->velocityLookAhead, 0.0f);
    EXPECT_EQ(solver->footHeightSpeed, 0.0f);

    // The radius is kept within the step height, which is kept at least 0.
    solver->footProbeRadius = 0.15f;
    solver->stepHeight = 0.00005f;
    Frame(*solver);
    EXPECT_EQ(solver->footProbeRadius, 0.00005f);
    solver->footProbeRadius = 0.15f;
    solver->stepHeight = -2.0f;
    Frame(*solver);
    EXPECT_EQ(solver->stepHeight, 0.0f);
    EXPECT_EQ(solver->footProbeRadius, 0.0f);
    solver->footProbeRadius = -1.0f;
    solver->stepHeight = 0.5f;
    Frame(*solver);
    EXPECT_EQ(solver->footProbeRadius, 0.0001f);
}

// With no step height the legs do not step (their targets stay), the root
// probe gives its record of no reach and the pelvis target is 0.
TEST_F(GroundingSolverTest, WithNoStepHeightTheLegsHoldAndThePelvisReturnsToZero)
{
    MakeGroundBox("Pedestal", 0.0f, 0.0f, 0.0f, Vector3f(0.2f, 1.0f, 0.2f));
    MakeFloor(-0.2f);
    const Ref<GroundingSolver> solver = MakeSolver(Vector3f::zero, {Vector3f(0.3f, 0.0f, 0.0f)}, GroundProbeMode::SingleRay);
    Frame(*solver);
    const GroundingLeg& leg = LegOf(*solver, 0);
    const Vector3 target = leg.footTarget;
    ASSERT_NEAR(target.y, -0.2f, 1e-6f);
    ASSERT_NEAR(solver->pelvis->height, -0.2f, 1e-6f);

    solver->stepHeight = 0.0f;
    solver->pelvisHeightSpeed = 2.0f;
    leg.foot->set_position(Vector3(0.5f, 0.0f, 0.0f));
    Frame(*solver);
    EXPECT_EQ(leg.footTarget.x, target.x);
    EXPECT_EQ(leg.footTarget.y, target.y);
    EXPECT_EQ(solver->get_LastHit().m_Distance, 0.0f);
    ExpectGroundingVector(solver->get_LastHit().m_Point, 0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(solver->get_RootGrounded());
    EXPECT_NEAR(solver->pelvis->height, -0.1f, 1e-6f) << "halfway back to 0";
}

// The pelvis record on its own: the damping factor rises at 1 per second
// while grounded and falls at 10 per second otherwise, and takes that share
// of the root's vertical motion (times the damping setting) out of the
// height.
TEST_F(GroundingSolverTest, ThePelvisTakesTheDampedRootMotionOutOfItsHeight)
{
    MakeFloor(0.0f);
    const Ref<GroundingSolver> solver = MakeSolver(Vector3f::zero, {Vector3f(0.1f, 0.0f, 0.0f)}, GroundProbeMode::SingleRay);
    solver->pelvisMotionDamping = 0.5f;
    solver->pelvisHeightSpeed = 0.0f;
    Posing::GroundingPelvis& pelvis = *solver->pelvis;
    RaycastHit grounded;
    solver->set_LastHit(grounded);

    AdvanceClock();
    m_Root->set_position(Vector3(0.0f, 0.2f, 0.0f));
    pelvis.Step(0.0f, 0.0f, true);
    EXPECT_EQ(pelvis.dampingFactor, 0.25f);
    EXPECT_NEAR(pelvis.height, -0.2f * 0.5f * 0.25f, 1e-7f);
    AdvanceClock();
    m_Root->set_position(Vector3(0.0f, 0.4f, 0.0f));
    pelvis.Step(0.0f, 0.0f, true);
    EXPECT_EQ(pelvis.dampingFactor, 0.5f);
    EXPECT_NEAR(pelvis.height, -0.025f - 0.05f, 1e-6f);
    AdvanceClock();
    pelvis.Step(0.0f, 0.0f, false);
    EXPECT_EQ(pelvis.dampingFactor, 0.0f) << "falls at 10 per second";
    ExpectGroundingVector(pelvis.offset, 0.0f, pelvis.height, 0.0f);
    const float height = pelvis.height;
    pelvis.Step(0.0f, 0.0f, true);
    EXPECT_EQ(pelvis.height, height) << "no time passed: no step";
}

TEST_F(GroundingSolverTest, TheFootVelocityIsHorizontalAndMovesTheProbeAhead)
{
    const float lookAheads[] = {0.0f, 0.05f};
    for (float lookAhead : lookAheads)
    {
        SCOPED_TRACE(lookAhead);
        MakeFloor(0.0f);
        MakeGroundBox("Step", 1.5f, 0.2f, 0.0f, Vector3f(1.0f, 1.0f, 1.0f));
        const Ref<GroundingSolver> solver = MakeSolver(Vector3f::zero, {Vector3f(0.72f, 0.0f, 0.0f)}, GroundProbeMode::SingleRay);
        solver->velocityLookAhead = lookAhead;
        GroundingLeg& leg = LegOf(*solver, 0);
        leg.foot->set_position(Vector3(0.97f, 0.1f, 0.0f));
        Frame(*solver);
        ExpectGroundingVector(leg.velocity, 1.0f, 0.0f, 0.0f, 1e-5f);
        EXPECT_NEAR(leg.heightAboveGround, lookAhead > 0.0f ? -0.2f : 0.0f, 1e-6f);
    }
}

TEST_F(GroundingSolverTest, FollowingTheRootUpMeasuresInTheRootsFrameOnlyWhenTheRootIsTilted)
{
    MakeFloor(0.0f);
    const Ref<GroundingSolver> solver = MakeSolver(Vector3f::zero, {Vector3f(0.1f, 0.0f, 0.0f)}, GroundProbeMode::SingleRay);
    solver->followRootUp = true;
    EXPECT_FALSE(solver->FollowsRootUp()) << "an upright root uses world up";
    EXPECT_EQ(solver->VerticalOffset(Vector3(1.0f, 2.0f, 3.0f), Vector3(0.0f, 0.5f, 0.0f)), 1.5f);
    ExpectGroundingVector(solver->Flatten(Vector3(1.0f, 2.0f, 3.0f)), 1.0f, 0.0f, 3.0f);

    m_Root->set_rotation(Quaternion::Euler(0.0f, 0.0f, 90.0f));
    EXPECT_TRUE(solver->FollowsRootUp());
    ExpectGroundingVector(solver->get_Up(), -1.0f, 0.0f, 0.0f, 1e-6f);
    EXPECT_NEAR(solver->VerticalOffset(Vector3(-2.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f)), 2.0f, 1e-6f);
    ExpectGroundingVector(solver->Flatten(Vector3(1.0f, 2.0f, 3.0f)), 0.0f, 2.0f, 3.0f, 1e-5f);
    solver->followRootUp = false;
    ExpectGroundingVector(solver->get_Up(), 0.0f, 1.0f, 0.0f);
}

TEST_F(GroundingSolverTest, TheLegsPlaneNormalTiltsUpByEachFootTargetsHeight)
{
    MakeFloor(0.0f);
    MakeGroundBox("Step", 1.0f, 0.2f, 0.0f, Vector3f(1.0f, 1.0f, 1.0f));
    const Ref<GroundingSolver> solver = MakeSolver(Vector3f::zero, {Vector3f(-0.3f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)}, GroundProbeMode::SingleRay);
    Frame(*solver);
    ASSERT_NEAR(LegOf(*solver, 1).footTarget.y, 0.2f, 1e-6f);
    const float angle = std::atan2(0.2f, 1.0f);
    ExpectGroundingVector(solver->LegsPlaneNormal(), -std::sin(angle), std::cos(angle), 0.0f, 1e-5f);
}

// The first frame of a run has no elapsed time, so a leg set up in it does
// not step; until it does, and with no step height at all, it asks for its
// foot where it is, untilted, not for the world origin.
TEST_F(GroundingSolverTest, ALegThatHasNotSteppedAsksForItsFootWhereItIs)
{
    MakeFloor(-0.2f);
    const float stepHeights[] = {0.5f, 0.0f};
    for (float stepHeight : stepHeights)
    {
        SCOPED_TRACE(stepHeight);
        const Ref<GroundingSolver> solver = MakeSolver(Vector3f(0.0f, 0.0f, 0.0f), {Vector3f(0.3f, 0.0f, 0.4f)}, GroundProbeMode::SingleRay);
        solver->stepHeight = stepHeight;
        solver->Initialize(m_Root.Get(), GroundingFeet({m_Feet[0].Get()}).Get());
        solver->Update();
        const GroundingLeg& leg = LegOf(*solver, 0);
        EXPECT_EQ(leg.stepTime, 0.0f);
        ExpectGroundingVector(leg.footTarget, 0.3f, 0.0f, 0.4f);
        EXPECT_EQ(leg.footTilt.w, 1.0f);
        EXPECT_EQ(leg.smoothedTilt.w, 1.0f);
        Frame(*solver);
        ExpectGroundingVector(leg.footTarget, 0.3f, stepHeight > 0.0f ? -0.2f : 0.0f, 0.4f, 1e-6f);
    }
}

TEST_F(GroundingSolverTest, ASecondSetUpWithAsManyFeetKeepsTheLegRecords)
{
    MakeFloor(0.0f);
    const Ref<GroundingSolver> solver = MakeSolver(Vector3f::zero, {Vector3f(0.1f, 0.0f, 0.0f)}, GroundProbeMode::SingleRay);
    const Ref<GroundingLeg> leg = (*solver->legs)[0];
    const Ref<Posing::GroundingPelvis> pelvis = solver->pelvis;
    const Ref<VeltoEngine::Transform> other = MakePoint("Other", Vector3f(0.3f, 0.0f, 0.0f));
    AdvanceClock();
    AdvanceClock();
    solver->Initialize(m_Root.Get(), GroundingFeet({other.Get()}).Get());
    EXPECT_EQ((*solver->legs)[0].Get(), leg.Get());
    EXPECT_EQ(solver->pelvis.Get(), pelvis.Get());
    EXPECT_EQ(leg->foot.Get(), other.Get());
    ExpectGroundingVector(leg->lastPosition, 0.3f, 0.0f, 0.0f);
    EXPECT_EQ(leg->lastTime, kFrame) << "the frame time, not a time stamp";

    solver->Initialize(m_Root.Get(), GroundingFeet({other.Get(), m_Feet[0].Get()}).Get());
    EXPECT_EQ(solver->legs->GetLength(), 2);
    EXPECT_NE((*solver->legs)[0].Get(), leg.Get()) << "a new count makes new records";
}

TEST_F(GroundingSolverTest, AMissingOrDestroyedFootRaisesTheNullReferenceFailure)
{
    MakeFloor(0.0f);
    const Ref<GroundingSolver> solver = MakeSolver(Vector3f::zero, {Vector3f(0.1f, 0.0f, 0.0f)}, GroundProbeMode::SingleRay);
    DestroyObjectImmediate(&static_cast<::Transform*>(ReadCachedPtr(m_Feet[0].Get()))->GetGameObject());
    AdvanceClock();
    EXPECT_EQ(RaisedClass([&] { solver->Update(); }), "System.NullReferenceException");

    EXPECT_EQ(RaisedClass([&] { solver->Initialize(m_Root.Get(), GroundingFeet({nullptr}).Get()); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedClass([&] { solver->Initialize(m_Root.Get(), nullptr); }), "System.NullReferenceException");
}
} // namespace
} // namespace posingtest
