/*
 * Runs the aim solver on small hand-built bone chains and checks how far the bones turn, where the
 * clamped target lands, which warnings are logged and when the callbacks run. A test first builds
 * a chain, then has a solver set up on it, changes solver fields, calls Update and measures the
 * resulting pose. The fixture remembers the chain made last, and its pose and angle helpers read
 * that chain, so they must be used with the solver built on it. The tests driven by a case table
 * build a new chain in every round, so a pose bent by one case does not reach the next.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Limits/AngleRotationLimit.h"
#include "App/Posing/Solvers/AimSolver.h"
#include "App/Posing/Tests/PosingTestSupport.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Math/Vector3.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace posingtest
{
using Posing::AimSolver;
using Posing::SolverIterationHandler;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
float AimDistance(Vector3 a, Vector3 b)
{
    return Vector3::Magnitude(a - b);
}

// A spine standing along +y: bones one unit apart, each looking along +z.
const std::vector<Vector3f> kAimSpine = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}};

// The members are plain pointers to the chain made last and are overwritten by the next
// MakeAimChain. Bone, AimObject, AimAngleTo and Pose then answer for the new chain, even if a
// solver of the earlier one is still held.
class AimSolverTest : public PosingTest
{
protected:
    // A parent chain under a root at the origin, and an "Aim" object below
    // its last bone, half a unit ahead, when asked; nothing is set up.
    void MakeAimChain(const std::vector<Vector3f>& positions, bool aimChild)
    {
        // Objects of an earlier chain are not destroyed here, only forgotten, so several figures
        // can exist in one test. Nothing looks them up by name, so the repeated names do no harm.
        GameObject* parent = &MakeGameObject("Figure");
        m_Root = parent;
        m_Chain.clear();
        for (size_t i = 0; i < positions.size(); ++i)
        {
            const std::string name = "Spine" + std::to_string(i);
            // Each new object becomes the parent of the next one. The positions are world
            // positions: {0, 1, 0} followed by {0, 2, 0} puts the bones one unit apart, not two.
            parent = &MakeGameObject(name.c_str(), parent, positions[i]);
            m_Chain.push_back(parent);
        }
        // After the loop the parent is the last bone, so without a child the last bone doubles as
        // the aim object. With a child the list must not be empty, because back() is read. For the
        // spine the child stands at (0, 2, 0.5).
        m_Aim = aimChild ? &MakeGameObject("Aim", parent, positions.back() + Vector3f(0, 0, 0.5f)) : parent;
    }
    // The solver on the chain made last, aiming with the aim object, set up.
    managed::Ref<AimSolver> SetUpAimSolver()
    {
        // The array is filled from the root end to the tip, the parent-to-child order in which the
        // bones were made.
        managed::Ref<Posing::TransformArray> transforms = managed::NewArray<managed::Ref<Transform>>(static_cast<int32_t>(m_Chain.size()));
        for (size_t i = 0; i < m_Chain.size(); ++i)
            (*transforms)[static_cast<int32_t>(i)] = TransformShell(*m_Chain[i]);
        managed::Ref<AimSolver> solver = managed::New<AimSolver>();
        // Assigned before SetBones, because the set-up places the target and the pole relative to
        // the aim transform.
        solver->aimTransform = TransformShell(*m_Aim);
        solver->SetBones(transforms.Get(), TransformShell(*m_Root).Get());
        return solver;
    }
    // For tests that need nothing between building the chain and setting up the solver. Tests that
    // first turn the aim object or add limits call the two steps themselves.
    managed::Ref<AimSolver> MakeAimSolver(const std::vector<Vector3f>& positions, bool aimChild)
    {
        MakeAimChain(positions, aimChild);
        return SetUpAimSolver();
    }
    Transform* Bone(size_t i) { return TransformShell(*m_Chain[i]).Get(); }
    Transform* AimObject() { return TransformShell(*m_Aim).Get(); }
    // Degrees between the aim axis and the direction to the point.
    float AimAngleTo(AimSolver& solver, Vector3 point)
    {
        return Vector3::Angle(AimObject()->get_rotation() * solver.aimAxis, point - AimObject()->get_position());
    }
    ChainPoseRecord Pose()
    {
        ChainPoseRecord pose;
        for (size_t i = 0; i < m_Chain.size(); ++i)
            pose.Add(*Bone(i));
        // When the last bone is the aim object it is recorded twice. Comparisons still hold, since
        // both records then come from the same chain with the same count.
        pose.Add(*AimObject());
        return pose;
    }

    GameObject* m_Root = nullptr;
    GameObject* m_Aim = nullptr;
    std::vector<GameObject*> m_Chain;
};

TEST_F(AimSolverTest, FirstSetUpPlacesTargetAndPoleAlongTheAxes)
{
    MakeAimChain(kAimSpine, true);
    // The aim object turned and moved before the set-up.
    const Quaternion turned = Quaternion::Euler(20.0f, 70.0f, -35.0f);
    AimObject()->set_rotation(turned);
    AimObject()->set_position(Vector3(0.4f, 2.3f, 0.8f));
    managed::Ref<AimSolver> solver = SetUpAimSolver();
    ASSERT_TRUE(solver->get_IsInitialized());
    const Vector3 aimPosition = AimObject()->get_position();
    // The default axes are one unit long and are placed three times their length from the aim
    // object, turned with it. The aim axis (0, 0, 1) gives the local offset (0, 0, 3), the pole
    // axis (0, 1, 0) gives (0, 3, 0).
    EXPECT_LT(AimDistance(solver->targetPosition, aimPosition + turned * Vector3(0, 0, 3)), 1e-5f);
    EXPECT_LT(AimDistance(solver->polePosition, aimPosition + turned * Vector3(0, 3, 0)), 1e-5f);
    // The step is one over the number of bones: 1/3 for three bones here, and 1 for the single
    // bone below.
    EXPECT_FLOAT_EQ(solver->boneStep, 1.0f / 3.0f);

    // A later set-up in play keeps the user's target.
    solver->targetPosition = Vector3(5, 5, 5);
    solver->Initialize(TransformShell(*m_Root).Get());
    EXPECT_TRUE(solver->targetPosition == Vector3(5, 5, 5));

    // The same chain along +z with the defaults: (0,0,3) from an aim
    // transform at the origin, and the aim axis normalised in play.
    MakeAimChain({{0, 0, 0}}, false);
    solver = managed::New<AimSolver>();
    // Set before SetBones, since the set-up both uses the axis to place the target and normalises
    // it.
    solver->aimAxis = Vector3(0, 0, 2);
    managed::Ref<Posing::TransformArray> one = managed::NewArray<managed::Ref<Transform>>(1);
    (*one)[0] = TransformShell(*m_Chain[0]);
    solver->aimTransform = (*one)[0];
    ASSERT_TRUE(solver->SetBones(one.Get(), TransformShell(*m_Root).Get())) << "one bone is a chain for the aim solver";
    EXPECT_TRUE(solver->aimAxis == Vector3(0, 0, 1));
    // The order inside the set-up shows here: 3 times the given (0, 0, 2) is (0, 0, 6).
    // Normalising first would have given (0, 0, 3).
    EXPECT_TRUE(solver->targetPosition == Vector3(0, 0, 6)) << "placed with the axis as it was given";
    EXPECT_TRUE(solver->polePosition == Vector3(0, 3, 0));
    EXPECT_EQ(solver->boneStep, 1.0f);

    // Outside play every set-up places them again, and the axis stays as
    // given.
    SetIsWorldPlaying(false);
    solver->aimAxis = Vector3(0, 0, 2);
    // A position the set-up would not choose itself, so that (0, 0, 6) afterwards proves it was
    // placed again.
    solver->targetPosition = Vector3(5, 5, 5);
    solver->Initialize(TransformShell(*m_Root).Get());
    SetIsWorldPlaying(true);
    EXPECT_TRUE(solver->targetPosition == Vector3(0, 0, 6));
    EXPECT_TRUE(solver->aimAxis == Vector3(0, 0, 2));
}

TEST_F(AimSolverTest, ValidityAndTheEndDirection)
{
    // No bones and a chain that is not a parent chain still fail; one bone
    // passes.
    managed::Ref<AimSolver> solver = managed::New<AimSolver>();
    Posing::testing::ResetWarningShown();
    {
        // The capture is confined to this block, so the failing set-up further down does not add
        // to the records counted here.
        LogCapture log;
        EXPECT_FALSE(solver->SetBones(managed::NewArray<managed::Ref<Transform>>(0).Get(), TransformShell(MakeGameObject("Root")).Get()));
        // An assertion rather than an expectation, because the next line reads the first record
        // and must not run on an empty list.
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].message, Posing::KitTexts::kChainNoBones);
    }
    GameObject& a = MakeGameObject("A");
    // No parent is given, so B is not below A, although its position would fit a chain.
    GameObject& b = MakeGameObject("B", nullptr, Vector3f(0, 1, 0));
    managed::Ref<Posing::TransformArray> apart = managed::NewArray<managed::Ref<Transform>>(2);
    (*apart)[0] = TransformShell(a);
    (*apart)[1] = TransformShell(b);
    EXPECT_FALSE(solver->SetBones(apart.Get(), TransformShell(a).Get()));

    // The end direction is the last bone's forward axis, not the direction
    // to its position.
    solver = MakeAimSolver(kAimSpine, false);
    Bone(0)->set_rotation(Quaternion::Euler(0, 30, 0));
    Bone(2)->set_rotation(Quaternion::Euler(-40, 10, 0));
    // Bone 0 turns about the line the chain stands on, so in its space the direction to bone 2 is
    // still (0, 1, 0). The forward axis of bone 2 differs clearly from that, which lets the check
    // tell the two apart.
    const Vector3 expected = Bone(0)->InverseTransformDirection(Bone(2)->get_forward());
    EXPECT_LT(AimDistance(solver->get_LocalEndDirection(), expected), 1e-6f);
}

TEST_F(AimSolverTest, ReachableTargetsAreAimedAt)
{
    // None of the targets lies behind the aim object. The widest case is (-3, 2, 0.5) seen from
    // the child at (0, 2, 0.5): the offset (-3, 0, 0) is 90 degrees from +z, where the default
    // clamp still allows the full aim.
    const Vector3 targets[] = {Vector3(0, 2.5f, 4), Vector3(3, 1, 1), Vector3(-2, 4, 2), Vector3(1, 0, 3), Vector3(-3, 2, 0.5f)};
    for (bool aimChild : {false, true})
    {
        for (const Vector3& target : targets)
        {
            SCOPED_TRACE(std::to_string(target.x) + "," + std::to_string(target.y) + "," + std::to_string(target.z) +
                         (aimChild ? " child" : " last bone"));
            managed::Ref<AimSolver> solver = MakeAimSolver(kAimSpine, aimChild);
            solver->targetPosition = target;
            solver->Update();
            EXPECT_LT(AimAngleTo(*solver, target), 0.5f);
            EXPECT_TRUE(Pose().Finite());
            EXPECT_LT(AimDistance(Bone(0)->get_position(), Vector3(0, 0, 0)), 1e-6f) << "bones turn, they do not move";
        }
    }
}

TEST_F(AimSolverTest, LargeAnglesAreClamped)
{
    // The aim transform is the last bone, which turns about itself, so only
    // the direction matters.
    const struct Case
    {
        const char* name;
        Vector3 target;
        float angleClamp;
        float angleAfter; // to the target; negative: the axis must stay
    } cases[] = {
        {"straight behind, default clamp: no turn", Vector3(0, 2, -4), 0.1f, -1.0f},
        {"at 90 degrees: the full aim", Vector3(4, 2, 0), 0.1f, 0.0f},
        {"straight ahead: nothing to do, no NaN", Vector3(0, 2, 4), 0.1f, 0.0f},
        {"straight ahead, clamp off", Vector3(0, 2, 4), 0.0f, 0.0f},
        {"clamp 1: the axis stays", Vector3(4, 2, 0), 1.0f, -1.0f},
        {"clamp above 1 is stored as 1", Vector3(-3, 0, 1), 7.0f, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        managed::Ref<AimSolver> solver = MakeAimSolver(kAimSpine, false);
        solver->angleClamp = c.angleClamp;
        solver->targetPosition = c.target;
        // Read before Update, as the cases that must not turn are compared with this direction.
        const Vector3 axisBefore = AimObject()->get_forward();
        solver->Update();
        ASSERT_TRUE(Pose().Finite());
        ASSERT_TRUE(std::isfinite(solver->clampedTarget.x) && std::isfinite(solver->clampedTarget.y) &&
                    std::isfinite(solver->clampedTarget.z));
        const float distance = AimDistance(c.target, AimObject()->get_position());
        // Only the sign of angleAfter selects the branch. The full-aim cases are all held to the
        // same half degree.
        if (c.angleAfter < 0.0f)
        {
            EXPECT_LT(Vector3::Angle(AimObject()->get_forward(), axisBefore), 0.01f);
            // Behind, the clamp aims 10 units along the axis; a clamp of 1
            // follows the target's distance only.
            const float along = c.angleClamp >= 1.0f ? distance : 10.0f;
            EXPECT_NEAR(AimDistance(solver->clampedTarget, AimObject()->get_position()), along, 1e-4f);
            // The field was written directly, 7 in the last case, so the limit of 1 must be
            // applied by the solver during the update.
            EXPECT_LE(solver->angleClamp, 1.0f);
        }
        else
        {
            EXPECT_LT(AimAngleTo(*solver, c.target), 0.5f);
        }
    }
}

TEST_F(AimSolverTest, TargetWeightAimsHalfwayAtTheSameDistance)
{
    managed::Ref<AimSolver> solver = MakeAimSolver(kAimSpine, false);
    // Seen from the aim transform at (0, 2, 0) this is 4 units away and 90 degrees from the rest
    // axis. The turn runs about the y axis, on which all bones stand, so the aim transform stays
    // in place and the distance can still be compared afterwards.
    solver->targetPosition = Vector3(4, 2, 0);
    solver->targetWeight = 0.5f;
    solver->maxIterations = 30;
    solver->Update();
    // The clamped target lies halfway between the axis and the target, as
    // far away as the target.
    EXPECT_NEAR(AimDistance(solver->clampedTarget, AimObject()->get_position()), 4.0f, 1e-4f);
    // Two angles are needed: 45 degrees from +z alone would allow a whole cone. Since +z and +x
    // are 90 degrees apart, 45 from both leaves just the direction midway between them.
    EXPECT_NEAR(Vector3::Angle(AimObject()->get_forward(), Vector3(0, 0, 1)), 45.0f, 0.5f);
    EXPECT_NEAR(Vector3::Angle(AimObject()->get_forward(), Vector3(1, 0, 0)), 45.0f, 0.5f);
}

TEST_F(AimSolverTest, TheTurnIsSpreadOverTheChain)
{
    // One bone takes the whole turn in one pass.
    managed::Ref<AimSolver> solver = MakeAimSolver({{0, 0, 0}}, false);
    // With one bone the step is 1, so a single pass must cover the whole 45 degrees to (3, 0, 3).
    solver->maxIterations = 1;
    solver->targetPosition = Vector3(3, 0, 3);
    solver->Update();
    EXPECT_LT(AimAngleTo(*solver, solver->targetPosition), 0.01f);

    // Three bones at one place, so no turn moves the aim transform: the first
    // takes about a third of the 90 degrees, the second about two thirds of
    // what is left, the last the rest.
    solver = MakeAimSolver({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, false);
    // One pass only, because a further pass would turn the bones again and blur the shares
    // measured below.
    solver->maxIterations = 1;
    solver->angleClamp = 0.0f;
    solver->targetPosition = Vector3(3, 0, 0);
    solver->Update();
    // The shares in numbers: 90 / 3 = 30 degrees for the first bone, leaving 60; two thirds of 60
    // is 40 for the second, leaving 20 for the last. Each is measured against the bone before it,
    // as a child is carried along by its parent's turn.
    const float first = Vector3::Angle(Bone(0)->get_forward(), Vector3(0, 0, 1));
    const float second = Vector3::Angle(Bone(1)->get_forward(), Bone(0)->get_forward());
    EXPECT_NEAR(first, 30.0f, 2.0f);
    EXPECT_NEAR(second, 40.0f, 2.0f);
    EXPECT_LT(AimAngleTo(*solver, solver->targetPosition), 0.01f);
}

TEST_F(AimSolverTest, ThePoleTurnsTheSecondAxis)
{
    managed::Ref<AimSolver> solver = MakeAimSolver(kAimSpine, true);
    solver->targetPosition = Vector3(2, 3, 4);
    solver->polePosition = Vector3(-3, 6, 1);
    solver->poleWeight = 1.0f;
    solver->maxIterations = 10;
    solver->Update();
    EXPECT_LT(AimAngleTo(*solver, solver->targetPosition), 0.5f);
    // The pole axis points at the pole, as far as it can while the aim
    // axis points at the target.
    Vector3 aim = AimObject()->get_rotation() * solver->aimAxis;
    Vector3 toPole = solver->polePosition - AimObject()->get_position();
    Vector3::OrthoNormalize(aim, toPole);
    EXPECT_LT(Vector3::Angle(AimObject()->get_up(), toPole), 0.5f);

    // Pole weight 0 skips the pole even with a zero pole axis: no warning,
    // the aim as without a pole.
    solver = MakeAimSolver(kAimSpine, true);
    solver->targetPosition = Vector3(2, 3, 4);
    // The pole weight is not set here, so the test relies on a new solver starting with 0. With a
    // weight above 0 the same zero axis would log a warning and stop the update.
    solver->poleAxis = Vector3(0, 0, 0);
    solver->polePosition = Vector3(-3, 6, 1);
    Posing::testing::ResetWarningShown();
    LogCapture log;
    solver->Update();
    EXPECT_TRUE(log.records.empty());
    EXPECT_LT(AimAngleTo(*solver, solver->targetPosition), 0.5f);
}

TEST_F(AimSolverTest, AnotherAimTransformHasItsLimitLookedUpAgain)
{
    MakeAimChain(kAimSpine, true);
    // Placed below the last bone, so that it turns with the chain and can take over as the aim
    // transform.
    GameObject& other = MakeGameObject("OtherAim", m_Chain.back(), Vector3f(0.3f, 2, 0.5f));
    managed::Ref<Posing::AngleRotationLimit> aimLimit = AddKitComponent<Posing::AngleRotationLimit>(*m_Aim);
    managed::Ref<Posing::AngleRotationLimit> otherLimit = AddKitComponent<Posing::AngleRotationLimit>(other);
    managed::Ref<AimSolver> solver = SetUpAimSolver();
    solver->targetPosition = Vector3(1, 3, 3);
    // The set-up leaves the limit enabled, which shows that it is the update that switches it off.
    ASSERT_TRUE(aimLimit->get_enabled());
    solver->Update();
    EXPECT_FALSE(aimLimit->get_enabled());
    EXPECT_EQ(solver->aimTransformLimit.Get(), aimLimit.Get());

    // The same aim transform again: no new lookup, so a limit switched on
    // again stays on.
    aimLimit->set_enabled(true);
    solver->aimTransform = AimObject();
    solver->Update();
    EXPECT_TRUE(aimLimit->get_enabled());

    solver->aimTransform = TransformShell(other);
    solver->Update();
    EXPECT_FALSE(otherLimit->get_enabled());
    EXPECT_EQ(solver->aimTransformLimit.Get(), otherLimit.Get());
    EXPECT_EQ(solver->lastAimTransform.Get(), TransformShell(other).Get());
}

TEST_F(AimSolverTest, TheThreeWarningsStopTheUpdateWithThePoseUnchanged)
{
    const struct Case
    {
        const char* name;
        // Runs on a solver that is already set up, so the problem is met by Update and not by
        // SetBones.
        std::function<void(AimSolver&)> spoil;
        const char* warning;
    } cases[] = {
        {"zero aim axis", [](AimSolver& s) { s.aimAxis = Vector3(0, 0, 0); }, Posing::KitTexts::kAimZeroAimAxis},
        {"zero pole axis with a pole weight",
         [](AimSolver& s)
         {
             s.poleAxis = Vector3(0, 0, 0);
             s.poleWeight = 0.5f;
         },
         Posing::KitTexts::kAimZeroPoleAxis},
        {"no aim transform", [](AimSolver& s) { s.aimTransform = nullptr; }, Posing::KitTexts::kAimMissingAimTransform},
        {"aim transform removed, its limit kept and the bone beyond it",
         [this](AimSolver& s)
         {
             // The member is read when the case runs, so this is the aim object of the current
             // round's chain.
             managed::Ref<Posing::AngleRotationLimit> limit = AddKitComponent<Posing::AngleRotationLimit>(*m_Aim);
             limit->maxSwingAngle = 5.0f;
             // A normal update first, so that the solver finds the limit and keeps it after the
             // aim transform is removed.
             s.Update();
             ASSERT_EQ(s.aimTransformLimit.Get(), limit.Get());
             s.aimTransform = nullptr;
             // 60 degrees is far beyond the 5 degrees allowed. If the kept limit were still
             // applied, it would pull the bone back and the pose comparison would fail.
             AimObject()->set_localRotation(Quaternion::Euler(60, 0, 0));
         },
         Posing::KitTexts::kAimMissingAimTransform},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeAimChain(kAimSpine, true);
        managed::Ref<AimSolver> solver = SetUpAimSolver();
        // Off the aim axis on purpose: with a target straight ahead the pose would stay the same
        // even if the solver ran.
        solver->targetPosition = Vector3(2, 3, 1);
        c.spoil(*solver);
        // Recorded after the spoiling step, since the last case moves the pose itself.
        const ChainPoseRecord before = Pose();
        Posing::testing::ResetWarningShown();
        LogCapture log;
        solver->Update();
        EXPECT_TRUE(Pose().SameBitsAs(before));
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].message, c.warning);
        EXPECT_EQ(log.records[0].type, kLogTypeWarning);
        EXPECT_TRUE(solver->get_IsInitialized());
    }
}

TEST_F(AimSolverTest, IterationsAndTheEarlyStop)
{
    const struct Case
    {
        const char* name;
        float tolerance;
        float targetWeight;
        // The pass indices expected from beforeIteration. A new solver makes four passes, and the
        // first one runs even when a tolerance is set.
        std::vector<int> iterations;
    } cases[] = {
        {"no early stop", 0.0f, 1.0f, {0, 1, 2, 3}},
        {"stopped once within a degree", 1.0f, 1.0f, {0}},
        // Half the weight never brings the axis within the tolerance of
        // the target itself.
        {"measured to the target, not to the clamped target", 1.0f, 0.5f, {0, 1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        managed::Ref<AimSolver> solver = MakeAimSolver(kAimSpine, false);
        // From the aim transform the offset is (2, 1, 3), about 37 degrees from the rest axis. At
        // half weight roughly 18 degrees remain, far more than the tolerance of 1, so all four
        // passes run.
        solver->targetPosition = Vector3(2, 3, 3);
        solver->tolerance = c.tolerance;
        solver->targetWeight = c.targetWeight;
        std::vector<int> seen;
        // The handler keeps a reference to the local list, so the solver must not be updated once
        // this round has ended.
        solver->beforeIteration = SolverIterationHandler::Create([&seen](int32_t i) { seen.push_back(i); });
        solver->Update();
        EXPECT_EQ(seen, c.iterations);
        EXPECT_TRUE(solver->lastEndDirection == solver->get_LocalEndDirection());
    }
}

TEST_F(AimSolverTest, DegenerateAndNonFiniteGoalsGiveFinitePoses)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct Case
    {
        const char* name;
        std::function<void(AimSolver&)> set;
        // Chooses the expected outcome: true means a finite pose and no log entry, false means one
        // warning and a pose left exactly as it was.
        bool finiteGoals;
    } cases[] = {
        {"target at the first bone", [](AimSolver& s) { s.targetPosition = Vector3(0, 0, 0); }, true},
        {"target at the aim transform", [](AimSolver& s) { s.targetPosition = Vector3(0, 2, 0.5f); }, true},
        {"target on the line through the chain", [](AimSolver& s) { s.targetPosition = Vector3(0, 7, 0); }, true},
        {"target on that line below the chain", [](AimSolver& s) { s.targetPosition = Vector3(0, -3, 0); }, true},
        {"pole at the aim transform",
         [](AimSolver& s)
         {
             s.targetPosition = Vector3(1, 2, 3);
             s.polePosition = Vector3(0, 2, 0.5f);
             s.poleWeight = 1.0f;
         },
         true},
        {"pole on the aim line",
         [](AimSolver& s)
         {
             s.targetPosition = Vector3(0, 2, 4);
             // Pole, target and aim object all lie on the line x = 0, y = 2. Nothing of the pole
             // direction remains at right angles to the aim, so it gives no direction to turn
             // towards.
             s.polePosition = Vector3(0, 2, 9);
             s.poleWeight = 1.0f;
         },
         true},
        {"NaN angle clamp, bone weight and pole weight",
         [nan](AimSolver& s)
         {
             // Behind the aim object, so that the angle clamp has work to do while it is NaN.
             s.targetPosition = Vector3(1, 2, -3);
             s.angleClamp = nan;
             s.poleWeight = nan;
             (*s.bones)[1]->weight = nan;
         },
         true},
        {"infinite pole weight, a bone of weight 0",
         [inf](AimSolver& s)
         {
             s.targetPosition = Vector3(1, 2, 3);
             s.poleWeight = inf;
             (*s.bones)[0]->weight = 0.0f;
         },
         true},
        {"NaN target", [nan](AimSolver& s) { s.targetPosition = Vector3(1, nan, 0); }, false},
        {"infinite target", [inf](AimSolver& s) { s.targetPosition = Vector3(-inf, 0, 0); }, false},
        {"NaN pole with a pole weight",
         [nan](AimSolver& s)
         {
             s.targetPosition = Vector3(1, 2, 3);
             s.polePosition = Vector3(nan, 0, 0);
             s.poleWeight = 0.5f;
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        managed::Ref<AimSolver> solver = MakeAimSolver(kAimSpine, true);
        c.set(*solver);
        const ChainPoseRecord before = Pose();
        Posing::testing::ResetWarningShown();
        LogCapture log;
        bool afterUpdate = false;
        solver->afterUpdate = Posing::SolverUpdateHandler::Create([&afterUpdate] { afterUpdate = true; });
        solver->Update();
        EXPECT_TRUE(Pose().Finite());
        // The callback must run even when the goals are rejected, so code that waits for it is not
        // left hanging by a bad target.
        EXPECT_TRUE(afterUpdate);
        if (c.finiteGoals)
        {
            EXPECT_TRUE(log.records.empty());
        }
        else
        {
            EXPECT_TRUE(Pose().SameBitsAs(before));
            ASSERT_EQ(log.records.size(), 1u);
            EXPECT_EQ(log.records[0].message, Posing::KitTexts::kSolverGoalNotFinite);
        }
    }

    // A NaN pole while the pole weighs nothing is no goal: the aim goes on.
    managed::Ref<AimSolver> solver = MakeAimSolver(kAimSpine, true);
    solver->targetPosition = Vector3(2, 3, 3);
    solver->polePosition = Vector3(nan, nan, nan);
    // The pole weight is left at its starting value of 0 here. The same kind of NaN pole with a
    // weight of 0.5 is rejected in the table above.
    solver->Update();
    EXPECT_LT(AimAngleTo(*solver, solver->targetPosition), 0.5f);
}

TEST_F(AimSolverTest, WeightZeroOrNaNLeavesThePose)
{
    managed::Ref<AimSolver> solver = MakeAimSolver(kAimSpine, true);
    GameObject& goal = MakeGameObject("Goal", nullptr, Vector3f(2, 3, 1));
    GameObject& pole = MakeGameObject("Pole", nullptr, Vector3f(-1, 5, 0));
    // A target or pole transform feeds the matching position field during Update, which the checks
    // after the loop rely on.
    solver->targetTransform = TransformShell(goal);
    solver->poleTransform = TransformShell(pole);
    const ChainPoseRecord before = Pose();
    // A NaN weight set on the field, past the setter, counts as 0 too.
    for (float weight : {0.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        solver->targetWeight = weight;
        solver->Update();
        EXPECT_TRUE(Pose().SameBitsAs(before));
        // The solver writes the cleaned weight back: a field still holding NaN would fail this
        // comparison, because NaN equals nothing.
        EXPECT_EQ(solver->targetWeight, 0.0f);
    }
    // The goals are read before the weight is tested.
    EXPECT_TRUE(solver->targetPosition == Vector3(2, 3, 1));
    EXPECT_TRUE(solver->polePosition == Vector3(-1, 5, 0));
    // The same solver must aim normally once the weight is restored, so the updates at weight 0
    // leave nothing behind that blocks it.
    solver->targetWeight = 1.0f;
    solver->Update();
    EXPECT_LT(AimAngleTo(*solver, Vector3(2, 3, 1)), 0.5f);
}
} // namespace
} // namespace posingtest
