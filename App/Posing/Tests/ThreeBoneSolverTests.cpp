/*
 * Checks the three-bone IK solver by posing a small arm of game objects, giving the solver goals
 * and reading the transforms back. The fixture builds the arm and binds a solver to it; a test
 * then sets goals, weights or the bend normal, calls Update and compares the pose or the captured
 * log with what it expects. Binding has to come before changes to the bend plane, which an unbound
 * solver ignores. Hook calls go to a list shared by the whole file, and warnings are shown once
 * until reset, so the tests clear this state where a count depends on it.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Solvers/ThreeBoneSolver.h"
#include "App/Posing/Tests/PosingTestSupport.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/Transform.h"

namespace posingtest
{
using Posing::SolverUpdateHandler;
using Posing::ThreeBoneSolver;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

namespace
{
// Hook names in call order, so comparing with an expected list checks the order too. SetUp empties
// it, but SetBones adds an entry of its own, so a test that wants the calls of one Update must
// empty it again after building the solver.
std::vector<std::string> s_HookCalls;
} // namespace

// Records the three steps it offers derived solvers.
class HookedThreeBoneSolver final : public ThreeBoneSolver
{
    MANAGED_CLASS(HookedThreeBoneSolver, ThreeBoneSolver)

protected:
    void OnInitiateVirtual() override { s_HookCalls.push_back("initiate"); }
    void OnUpdateVirtual() override { s_HookCalls.push_back("update"); }
    void OnPostSolveVirtual() override { s_HookCalls.push_back("postSolve"); }
};

void HookedThreeBoneSolver::Describe(managed::ClassBuilder<HookedThreeBoneSolver>& d)
{
    // The last argument is the same assembly name that SetUp passes to LoadAssembly.
    d.Name("PosingTests", "HookedThreeBoneSolver", "PosingSolverTests.dll");
}
MANAGED_CLASS_DEFINE(HookedThreeBoneSolver)

namespace
{
void RegisterThreeBoneTestAssembly(managed::Image& image)
{
    image.Register<HookedThreeBoneSolver>();
}

bool FiniteVector(Vector3 v)
{
    // isfinite is false for NaN and for both infinities, so one bad component fails the whole
    // vector.
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool FiniteRotation(Quaternion q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

float DistanceBetween(Vector3 a, Vector3 b)
{
    return Vector3::Magnitude(a - b);
}

// Each component within tolerance, of q or of -q (the same rotation).
bool RotationsNear(Quaternion a, Quaternion b, float tolerance)
{
    // A negative dot product means the two lie in opposite halves of quaternion space. For b = -a
    // with a of unit length the dot is -1, the sign becomes -1 and each difference is 0. A NaN
    // component fails the comparisons below, so the result is then false.
    const float sign = Quaternion::Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    return std::fabs(a.x - sign * b.x) <= tolerance && std::fabs(a.y - sign * b.y) <= tolerance &&
           std::fabs(a.z - sign * b.z) <= tolerance && std::fabs(a.w - sign * b.w) <= tolerance;
}

// Local positions and rotations of the three bones.
struct ArmPose
{
    Vector3 position[3];
    Quaternion rotation[3];

    // Stricter than comparing floats: 0 and -0 count as different, and a bone rewritten with a
    // slightly rounded value is noticed. This is how tests prove that the solver left the bones
    // alone, not merely close to where they were.
    bool SameBitsAs(const ArmPose& other) const
    {
        for (int i = 0; i < 3; ++i)
            if (std::memcmp(&position[i], &other.position[i], sizeof(Vector3)) != 0 ||
                std::memcmp(&rotation[i], &other.rotation[i], sizeof(Quaternion)) != 0)
                return false;
        return true;
    }
};

// An arm of three bones: shoulder at the origin, the elbow bent back and the
// hand ahead, each the child of the one before unless a twist joint sits
// between shoulder and elbow.
class ThreeBoneSolverTest : public PosingTest
{
protected:
    void SetUp() override
    {
        PosingTest::SetUp();
        // A function-local static is initialized once per process, so the assembly is loaded by
        // the first test alone while each later SetUp still asserts the stored result.
        static const bool loaded = managed::LoadAssembly({"PosingSolverTests.dll", &RegisterThreeBoneTestAssembly});
        ASSERT_TRUE(loaded);
        s_HookCalls.clear();
    }

    // Makes new objects on each call and points the members at them, so a loop that calls this for
    // each case starts from an unbent arm rather than from the pose the last case left.
    void MakeArm(bool twistJoint = false)
    {
        m_Root = &MakeGameObject("Figure");
        m_Shoulder = &MakeGameObject("Shoulder", m_Root, Vector3f(0, 0, 0));
        // Set to null when there is no twist joint, so that a pointer from an earlier arm does not
        // linger.
        m_Twist = twistJoint ? &MakeGameObject("Twist", m_Shoulder, Vector3f(0.5f, 0, -0.1f)) : nullptr;
        // Positions are in world space, so the elbow lands at the same point whether or not the
        // twist joint, halfway along, is its parent. Both bones are sqrt(1 + 0.04), about 1.02,
        // long, which gives the arm a reach of about 2.04.
        m_Elbow = &MakeGameObject("Elbow", twistJoint ? m_Twist : m_Shoulder, Vector3f(1, 0, -0.2f));
        m_Hand = &MakeGameObject("Hand", m_Elbow, Vector3f(2, 0, 0));
    }
    // Takes the solver class as a parameter so that a derived solver can be bound the same way. On
    // return SetBones has already copied the hand's position and rotation into the goals, and the
    // bend normal still has its default.
    template <class S = ThreeBoneSolver> managed::Ref<S> MakeSolver(bool twistJoint = false)
    {
        MakeArm(twistJoint);
        managed::Ref<S> solver = managed::New<S>();
        solver->SetBones(Shell(m_Shoulder).Get(), Shell(m_Elbow).Get(), Shell(m_Hand).Get(), Shell(m_Root).Get());
        return solver;
    }
    managed::Ref<VeltoEngine::Transform> Shell(GameObject* gameObject) { return TransformShell(*gameObject); }
    Vector3 Position(GameObject* gameObject) { return Shell(gameObject)->get_position(); }
    ArmPose Pose()
    {
        ArmPose pose;
        GameObject* bones[3] = {m_Shoulder, m_Elbow, m_Hand};
        for (int i = 0; i < 3; ++i)
        {
            pose.position[i] = Shell(bones[i])->get_localPosition();
            pose.rotation[i] = Shell(bones[i])->get_localRotation();
        }
        return pose;
    }
    // Checks world positions as well as the local values, since a world position combines the
    // transforms of all the bone's ancestors.
    bool PoseFinite()
    {
        const ArmPose pose = Pose();
        for (int i = 0; i < 3; ++i)
            if (!FiniteVector(pose.position[i]) || !FiniteRotation(pose.rotation[i]) ||
                !FiniteVector(Position(i == 0   ? m_Shoulder
                                       : i == 1 ? m_Elbow
                                                : m_Hand)))
                return false;
        return true;
    }

    GameObject* m_Root = nullptr;
    GameObject* m_Shoulder = nullptr;
    // Null unless the arm was made with a twist joint.
    GameObject* m_Twist = nullptr;
    GameObject* m_Elbow = nullptr;
    GameObject* m_Hand = nullptr;
};

TEST_F(ThreeBoneSolverTest, SetUpTakesTheGoalsAndTheBendPlaneFromThePose)
{
    managed::Ref<ThreeBoneSolver> solver = managed::New<ThreeBoneSolver>();
    EXPECT_EQ(solver->targetWeight, 1.0f);
    EXPECT_EQ(solver->rotationTargetWeight, 1.0f);
    EXPECT_TRUE(solver->bendNormal == Vector3(1, 0, 0));
    EXPECT_TRUE(solver->directHierarchy);
    EXPECT_TRUE(solver->neverInitialized);

    MakeArm();
    solver->SetBendPlaneToCurrent();
    EXPECT_TRUE(solver->bendNormal == Vector3(1, 0, 0)) << "no effect before set-up";
    EXPECT_TRUE(solver->SetBones(Shell(m_Shoulder).Get(), Shell(m_Elbow).Get(), Shell(m_Hand).Get(), Shell(m_Root).Get()));
    EXPECT_TRUE(solver->targetPosition == Position(m_Hand));
    EXPECT_TRUE(solver->get_RotationTarget() == Shell(m_Hand)->get_rotation());
    EXPECT_TRUE(solver->directHierarchy);
    // Still the default: the bend plane is taken only once initialized.
    EXPECT_TRUE(solver->bendNormal == Vector3(1, 0, 0));
    solver->SetBendPlaneToCurrent();
    // The cross product of shoulder to elbow and elbow to hand: (1, 0, -0.2) x (1, 0, 0.2) = (0,
    // -0.4, 0). The solver stores it without normalizing, so the length matters to this
    // comparison.
    const Vector3 expected = Vector3::Cross(Vector3(1, 0, -0.2f), Vector3(1, 0, 0.2f));
    EXPECT_TRUE(solver->bendNormal == expected);

    EXPECT_EQ(solver->FindPoint(Shell(m_Elbow).Get()).Get(), solver->bone2.Get());
    // The root is passed to SetBones but is not one of the solver's points, so looking it up gives
    // an empty reference.
    EXPECT_FALSE(solver->FindPoint(Shell(m_Root).Get()));
    managed::Ref<Posing::PointBaseArray> points = solver->CollectPoints();
    ASSERT_EQ(points->GetLength(), 3);
    EXPECT_EQ((*points)[2].Get(), solver->bone3.Get());

    solver->set_RotationTargetWeight(3.0f);
    EXPECT_EQ(solver->get_RotationTargetWeight(), 1.0f);
    // NaN compares false with both ends of a range, so a clamp made of plain comparisons could let
    // it through; the setter has to turn it into 0.
    solver->set_RotationTargetWeight(std::nanf(""));
    EXPECT_EQ(solver->get_RotationTargetWeight(), 0.0f);
}

TEST_F(ThreeBoneSolverTest, SolvesTheArmForEachKindOfTarget)
{
    // With a reach of about 2.04, the first target at distance sqrt(2.41), about 1.55, can be met,
    // and (10, 1, 0) cannot. The near one, at 0.7, can be met too, because bones of equal length
    // can fold to any shorter distance. The offset added in the second round keeps each target on
    // the same side of the limit: (0.9, 1.1, 0.5) is about 1.51 away.
    const struct Case
    {
        const char* name;
        Vector3 target;
        bool twistJoint;
        bool reachable;
    } cases[] = {
        {"reachable", Vector3(1.2f, 0.9f, 0.4f), false, true},
        {"reachable, near", Vector3(0.6f, -0.3f, 0.2f), false, true},
        {"beyond reach", Vector3(10, 1, 0), false, false},
        {"bones not parent and child", Vector3(1.2f, 0.9f, 0.4f), true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        managed::Ref<ThreeBoneSolver> solver = MakeSolver(c.twistJoint);
        EXPECT_EQ(solver->directHierarchy, !c.twistJoint);
        // Leaves the rotation goal out, so that the position solve is measured alone.
        solver->rotationTargetWeight = 0.0f;
        // The second round starts from the pose the first one left, which shows that a solve does
        // not depend on the arm being in its set-up pose.
        for (int round = 0; round < 2; ++round)
        {
            // Between the solves the joint between the first and second bones
            // bends, as animation would: the bones are initiated anew.
            if (c.twistJoint && round == 1)
                m_Twist->GetTransform().SetLocalRotation(Quaternionf(0.0f, 0.17364818f, 0.0f, 0.98480775f));
            // Measured anew in each round, after the twist joint has turned by 20 degrees about y
            // (0.17364818 is the sine of 10), because that turn changes the distance from shoulder
            // to elbow. The solve must then keep the lengths it finds.
            const float upper = DistanceBetween(Position(m_Shoulder), Position(m_Elbow));
            const float lower = DistanceBetween(Position(m_Elbow), Position(m_Hand));
            const Vector3 target = round == 0 ? c.target : c.target + Vector3(-0.3f, 0.2f, 0.1f);
            solver->targetPosition = target;
            solver->Update();
            ASSERT_TRUE(PoseFinite());
            EXPECT_NEAR(DistanceBetween(Position(m_Shoulder), Position(m_Elbow)), upper, 1e-5f);
            EXPECT_NEAR(DistanceBetween(Position(m_Elbow), Position(m_Hand)), lower, 1e-5f);
            const Vector3 toTarget = target - Position(m_Shoulder);
            const Vector3 toElbow = Position(m_Elbow) - Position(m_Shoulder);
            if (c.reachable)
            {
                EXPECT_LT(DistanceBetween(Position(m_Hand), target), 1e-4f);
                // In the bend plane: the plane of the target line and the
                // normal's part across it.
                const Vector3 across = Vector3::Cross(toTarget, Vector3::Cross(toTarget, solver->bendNormal));
                // The double cross product is the part of the bend normal at right angles to the
                // target line, scaled and negated. The sign does not matter, as the elbow
                // direction only has to be perpendicular to it.
                EXPECT_NEAR(Vector3::Dot(Vector3::Normalize(toElbow), Vector3::Normalize(across)), 0.0f, 1e-4f);
            }
            else
            {
                // Out of reach, the arm has to be stretched straight: both bones point along the
                // target line, and the bend plane no longer plays a part.
                EXPECT_LT(Vector3::Angle(toElbow, toTarget), 0.05f);
                EXPECT_LT(Vector3::Angle(Position(m_Hand) - Position(m_Elbow), toTarget), 0.05f);
            }
        }
    }
}

TEST_F(ThreeBoneSolverTest, ATargetAtTheFirstBoneKeepsItPointingAtTheSecond)
{
    managed::Ref<ThreeBoneSolver> solver = MakeSolver();
    solver->rotationTargetWeight = 0.0f;
    const Vector3 elbow = Position(m_Elbow);
    // With the target on the first bone there is no direction to aim along, and the result is the
    // zero vector rather than a NaN from normalizing a zero length.
    EXPECT_TRUE(solver->GetBendDirection(Position(m_Shoulder), solver->bendNormal) == Vector3::get_zero());
    solver->targetPosition = Position(m_Shoulder);
    solver->Update();
    ASSERT_TRUE(PoseFinite());
    EXPECT_LT(DistanceBetween(Position(m_Elbow), elbow), 1e-5f);
}

TEST_F(ThreeBoneSolverTest, WeightZeroRunsOnlyTheRotationGoalAndTheHooks)
{
    managed::Ref<HookedThreeBoneSolver> solver = MakeSolver<HookedThreeBoneSolver>();
    // Binding the bones runs the initiate hook once; the later Update must not run it again.
    EXPECT_EQ(s_HookCalls, std::vector<std::string>{"initiate"});
    const Vector3 elbow = Position(m_Elbow);
    const Vector3 hand = Position(m_Hand);
    const Quaternion goal = Quaternion::AngleAxis(70, Vector3(0.3f, 1, 0.2f));
    solver->set_TargetWeight(0.0f);
    // Well away from the hand, so any pull from the position goal would show up in the elbow and
    // hand positions below.
    solver->targetPosition = Vector3(1, 1, 1);
    solver->set_RotationTarget(goal);
    s_HookCalls.clear();
    solver->Update();
    const std::vector<std::string> hooks = {"update", "postSolve"};
    EXPECT_EQ(s_HookCalls, hooks);
    EXPECT_TRUE(Position(m_Elbow) == elbow);
    EXPECT_TRUE(Position(m_Hand) == hand);
    EXPECT_TRUE(RotationsNear(Shell(m_Hand)->get_rotation(), goal, 1e-5f));

    // Both weights 0: nothing moves.
    solver->set_RotationTargetWeight(0.0f);
    const ArmPose before = Pose();
    // A new goal, different from the rotation the hand now has, so an unchanged pose shows that
    // the goal was ignored and not that it was already met.
    solver->set_RotationTarget(Quaternion::AngleAxis(-20, Vector3(1, 0, 0)));
    solver->Update();
    EXPECT_TRUE(Pose().SameBitsAs(before));
}

TEST_F(ThreeBoneSolverTest, TheRotationGoalTurnsTheEndBoneAfterTheSolve)
{
    managed::Ref<ThreeBoneSolver> solver = MakeSolver();
    const Quaternion goal = Quaternion::AngleAxis(-40, Vector3(0, 0, 1));
    solver->targetPosition = Vector3(1.2f, 0.9f, 0.4f);
    solver->set_RotationTarget(goal);
    solver->Update();
    // Meeting both goals depends on the order. Turning the shoulder and elbow carries the hand's
    // rotation with them, so the goal must be applied after they settle; turning the hand about
    // its own origin then leaves its position on the target.
    EXPECT_TRUE(RotationsNear(Shell(m_Hand)->get_rotation(), goal, 1e-5f));
    EXPECT_LT(DistanceBetween(Position(m_Hand), solver->targetPosition), 1e-4f);
}

TEST_F(ThreeBoneSolverTest, ABendGoalTurnsTheBendPlane)
{
    managed::Ref<ThreeBoneSolver> solver = MakeSolver();
    solver->SetBendPlaneToCurrent();
    solver->targetPosition = Vector3(1.5f, 0.5f, 0.0f);
    const Vector3 normal = solver->bendNormal;

    // On the line from the first bone to the target: no plane, unchanged.
    solver->SetBendGoalPosition(Vector3(3.0f, 1.0f, 0.0f), 1.0f);
    // This goal is exactly twice the target position, so with the shoulder at the origin the cross
    // product of the two is zero and gives no normal.
    EXPECT_TRUE(solver->bendNormal == normal);
    solver->SetBendGoalPosition(Vector3(0, 0, 5), 0.0f);
    solver->SetBendGoalPosition(Vector3(0, 0, 5), std::nanf(""));
    EXPECT_TRUE(solver->bendNormal == normal) << "weight 0 or NaN: nothing";

    const Vector3 goal(0.5f, 0.0f, 2.0f);
    // The shoulder is at the origin, so positions serve as directions: (0.5, 0, 2) x (1.5, 0.5, 0)
    // = (-1, 3, 0.25).
    const Vector3 full = Vector3::Cross(goal, solver->targetPosition);
    solver->SetBendGoalPosition(goal, 0.5f);
    // Halfway from (0, -0.4, 0) to the full normal is (-0.5, 1.3, 0.125). The blend is linear and
    // not renormalized.
    EXPECT_TRUE(solver->bendNormal == Vector3::Lerp(normal, full, 0.5f));
    // Starts from the half-turned normal, yet weight 1 replaces it entirely.
    solver->SetBendGoalPosition(goal, 1.0f);
    EXPECT_TRUE(solver->bendNormal == full);

    managed::Ref<ThreeBoneSolver> fresh = managed::New<ThreeBoneSolver>();
    fresh->SetBendGoalPosition(goal, 1.0f);
    EXPECT_TRUE(fresh->bendNormal == Vector3(1, 0, 0)) << "not initialized";
}

TEST_F(ThreeBoneSolverTest, EachValidityFailureWarnsWithItsOwnText)
{
    MakeArm();
    // Separate objects at the same places as the shoulder and elbow, so that two bones coincide
    // without being the same transform and the duplicate check stays out of it.
    GameObject& atShoulder = MakeGameObject("AtShoulder", m_Root, Vector3f(0, 0, 0));
    GameObject& atElbow = MakeGameObject("AtElbow", m_Root, Vector3f(1, 0, -0.2f));
    managed::Ref<VeltoEngine::Transform> shoulder = Shell(m_Shoulder), elbow = Shell(m_Elbow), hand = Shell(m_Hand);
    // The last case names the shoulder twice with the elbow between. Neither neighbouring pair
    // coincides, so the duplicate check is the one that reports, with the bone's name placed
    // between its two pieces of text.
    const struct
    {
        VeltoEngine::Transform* bones[3];
        std::string warning;
    } cases[] = {
        {{shoulder.Get(), nullptr, hand.Get()}, Posing::KitTexts::kThreeBoneMissingBone},
        {{shoulder.Get(), TransformShell(atShoulder).Get(), hand.Get()}, Posing::KitTexts::kThreeBoneFirstPairCoincide},
        {{shoulder.Get(), elbow.Get(), TransformShell(atElbow).Get()}, Posing::KitTexts::kThreeBoneSecondPairCoincide},
        {{shoulder.Get(), elbow.Get(), shoulder.Get()},
         std::string(Posing::KitTexts::kThreeBoneDuplicateBefore) + "Shoulder" + Posing::KitTexts::kThreeBoneDuplicateAfter},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.warning);
        // Without the reset a warning from an earlier case would silence the later ones.
        Posing::testing::ResetWarningShown();
        LogCapture capture;
        managed::Ref<ThreeBoneSolver> solver = managed::New<ThreeBoneSolver>();
        EXPECT_FALSE(solver->SetBones(c.bones[0], c.bones[1], c.bones[2], Shell(m_Root).Get()));
        // An assertion that ends the test, because the lines below index the first record.
        ASSERT_EQ(capture.records.size(), 1u);
        EXPECT_EQ(capture.records[0].type, kLogTypeWarning);
        EXPECT_EQ(capture.records[0].message, c.warning);
        // The warning points at the root given to SetBones, not at the faulty bone.
        EXPECT_EQ(capture.records[0].instanceID, m_Root->GetTransform().GetInstanceID());
        // Quiet when not asked to log.
        Posing::testing::ResetWarningShown();
        // The shown state was just reset, so the unchanged count comes from the false argument and
        // not from the warning having been shown already.
        EXPECT_FALSE(solver->CheckValid(false));
        EXPECT_EQ(capture.records.size(), 1u);
    }
}

TEST_F(ThreeBoneSolverTest, AZeroBendNormalWarnsOnceAndSolvesWithoutNaN)
{
    managed::Ref<ThreeBoneSolver> solver = MakeSolver();
    // Set after binding, so that the zero reaches Update. A zero normal defines no bend plane, and
    // normalizing a product with it would divide by zero.
    solver->bendNormal = Vector3::get_zero();
    LogCapture capture;
    for (const Vector3& target : {Vector3(1.2f, 0.9f, 0.4f), Vector3(0.5f, -1.0f, 0.5f)})
    {
        solver->targetPosition = target;
        solver->Update();
        EXPECT_TRUE(PoseFinite());
    }
    // One record after two updates: the second solve ran without repeating the warning.
    ASSERT_EQ(capture.records.size(), 1u);
    EXPECT_EQ(capture.records[0].message, Posing::KitTexts::kThreeBoneZeroBendNormal);
}

TEST_F(ThreeBoneSolverTest, NonFiniteGoalsLeaveThePoseAsItIs)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    // Whether a bad goal is written to the solver's own fields or sits on a target transform that
    // the solver reads during Update.
    enum Where
    {
        kDirect,
        kTargetTransform
    };
    // Each case spoils one goal and keeps the other finite. In the rotation cases the position (1,
    // 1, 0) is within reach, about 1.41 away, so an unchanged pose means that one bad goal stops
    // the whole solve and not just its own half.
    const struct Case
    {
        const char* name;
        Where where;
        Vector3 position;
        Quaternion rotation;
    } cases[] = {
        {"NaN position", kDirect, Vector3(nan, 0, 0), Quaternion::get_identity()},
        {"infinite position", kDirect, Vector3(0, inf, 0), Quaternion::get_identity()},
        {"NaN rotation goal", kDirect, Vector3(1, 1, 0), Quaternion(0, nan, 0, 1)},
        {"infinite rotation goal", kDirect, Vector3(1, 1, 0), Quaternion(0, 0, -inf, 1)},
        {"NaN target transform position", kTargetTransform, Vector3(1, nan, 0), Quaternion::get_identity()},
        {"infinite target transform position", kTargetTransform, Vector3(inf, 0, 0), Quaternion::get_identity()},
        {"NaN target transform rotation", kTargetTransform, Vector3(1, 1, 0), Quaternion(nan, 0, 0, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        managed::Ref<ThreeBoneSolver> solver = MakeSolver();
        int afterUpdates = 0;
        // The handler holds a plain pointer to the local counter, so it must not run once this
        // iteration ends.
        solver->afterUpdate = SolverUpdateHandler::Create([counter = &afterUpdates] { ++*counter; });
        if (c.where == kDirect)
        {
            solver->targetPosition = c.position;
            solver->set_RotationTarget(c.rotation);
        }
        else
        {
            GameObject& target = MakeGameObject("Target");
            solver->targetTransform = TransformShell(target);
            target.GetTransform().SetPosition(Vector3f(c.position.x, c.position.y, c.position.z));
            target.GetTransform().SetRotation(Quaternionf(c.rotation.x, c.rotation.y, c.rotation.z, c.rotation.w));
        }
        Posing::testing::ResetWarningShown();
        const ArmPose before = Pose();
        LogCapture capture;
        solver->Update();
        solver->Update();
        EXPECT_TRUE(Pose().SameBitsAs(before));
        // The event fires on both updates even though the solve was skipped, so listeners can rely
        // on it.
        EXPECT_EQ(afterUpdates, 2);
        ASSERT_EQ(capture.records.size(), 1u);
        EXPECT_EQ(capture.records[0].type, kLogTypeWarning);
        EXPECT_EQ(capture.records[0].message, Posing::KitTexts::kSolverGoalNotFinite);
        EXPECT_EQ(capture.records[0].instanceID, m_Root->GetTransform().GetInstanceID());
    }
}

TEST_F(ThreeBoneSolverTest, NaNWeightsCountAsZeroAndInfiniteOnesAsOne)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    const Vector3 target(1.2f, 0.9f, 0.4f);
    const Quaternion goal = Quaternion::AngleAxis(-40, Vector3(0, 0, 1));
    // The setters limit a weight as it is stored, while writing the fields directly leaves NaN or
    // infinity there until Update limits it. Both routes must end in the same result.
    const struct Case
    {
        const char* name;
        bool throughSetters;
        float weight, rotationWeight;
        bool reaches, turns;
    } cases[] = {
        {"NaN set", true, nan, nan, false, false},
        {"NaN clamped at update", false, nan, nan, false, false},
        {"infinite set", true, inf, inf, true, true},
        {"infinite clamped at update", false, inf, inf, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        managed::Ref<ThreeBoneSolver> solver = MakeSolver();
        if (c.throughSetters)
        {
            solver->set_TargetWeight(c.weight);
            solver->set_RotationTargetWeight(c.rotationWeight);
        }
        else
        {
            solver->targetWeight = c.weight;
            solver->rotationTargetWeight = c.rotationWeight;
        }
        solver->targetPosition = target;
        solver->set_RotationTarget(goal);
        const ArmPose before = Pose();
        LogCapture capture;
        solver->Update();
        // The goals themselves are finite, and a bad weight is corrected without a warning.
        EXPECT_TRUE(capture.records.empty());
        ASSERT_TRUE(PoseFinite());
        // Reads the fields after Update, which shows that the limited value is written back and
        // not just used for that solve.
        EXPECT_EQ(solver->targetWeight, c.reaches ? 1.0f : 0.0f);
        EXPECT_EQ(solver->rotationTargetWeight, c.turns ? 1.0f : 0.0f);
        if (c.reaches)
        {
            EXPECT_LT(DistanceBetween(Position(m_Hand), target), 1e-4f);
            EXPECT_TRUE(RotationsNear(Shell(m_Hand)->get_rotation(), goal, 1e-5f));
        }
        else
        {
            EXPECT_TRUE(Pose().SameBitsAs(before));
        }
    }
}
} // namespace
} // namespace posingtest
