/*
 * Tests LimbSolver on arms and legs built under a figure that may be turned. A test makes the
 * figure if it needs a turned one, then a limb, then a solver whose SetBones captures the rest
 * pose; after that it changes bones, targets or weights. GetRuleBendNormal shows the bend plane a
 * rule picks, and Update runs the whole solve, whose pose is compared with geometry computed in
 * the test. Warnings shown once per run are global state, so the fixture and some of the loops
 * reset them.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Limits/AngleRotationLimit.h"
#include "App/Posing/Solvers/LimbSolver.h"
#include "App/Posing/Tests/PosingTestSupport.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace posingtest
{
using Posing::AxisPair;
using Posing::LimbBendRule;
using Posing::LimbSolver;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

namespace
{
bool LimbFiniteVector(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool LimbFiniteRotation(Quaternion q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

float LimbDistance(Vector3 a, Vector3 b)
{
    return Vector3::Magnitude(a - b);
}

bool LimbVectorsNear(Vector3 a, Vector3 b, float tolerance)
{
    // A NaN component makes its comparison false, so a broken vector can never count as near.
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

bool LimbSameVectorBits(Vector3 a, Vector3 b)
{
    // Stricter than ==: it tells 0 from -0 and has no tolerance. Tests use it where a value must
    // be passed through or left untouched, not computed again.
    return std::memcmp(&a, &b, sizeof(Vector3)) == 0;
}

bool LimbRotationsNear(Quaternion a, Quaternion b, float tolerance)
{
    // q and -q are the same rotation. When the dot product is negative, b is negated first, so
    // equal rotations with opposite signs still compare as near.
    const float sign = Quaternion::Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    return std::fabs(a.x - sign * b.x) <= tolerance && std::fabs(a.y - sign * b.y) <= tolerance &&
           std::fabs(a.z - sign * b.z) <= tolerance && std::fabs(a.w - sign * b.w) <= tolerance;
}

::testing::AssertionResult LimbVectorNear(Vector3 actual, Vector3 expected, float tolerance)
{
    if (LimbVectorsNear(actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// One limb under a figure: a clavicle or hip (the first bone's parent), then
// the limb's three bones, each the child of the one before. The right arm
// reaches along +x in the figure's frame with the elbow a little back, the
// left arm is its mirror image, a leg hangs down with the knee a little
// forward. The figure may be turned.
struct Limb
{
    // Kept beside the bones because some tests turn it to move the whole limb without touching the
    // first bone's local rotation.
    GameObject* parent = nullptr;
    GameObject* bones[3] = {};
};

class LimbSolverTest : public PosingTest
{
protected:
    void SetUp() override
    {
        PosingTest::SetUp();
        // Without this a warning already shown by an earlier test would be missing from the log of
        // the next one.
        Posing::testing::ResetWarningShown();
    }

    void MakeFigure(Quaternionf turn = Quaternionf::identity())
    {
        m_Figure = &MakeGameObject("Figure");
        m_Figure->GetTransform().SetRotation(turn);
        // Remembered for InFigure, which MakeLimb uses to place bones. A limb therefore has to be
        // made after the figure it belongs to.
        m_Turn = turn;
    }
    Vector3f InFigure(Vector3f local) { return RotateVectorByQuat(m_Turn, local); }
    // goal 0, 1 legs; 2, 3 arms (left, right).
    Limb MakeLimb(int32_t goal)
    {
        // A test that wants a turned figure calls MakeFigure first; otherwise the first limb gets
        // an unturned one. Setting m_Figure to null makes the next limb start on a new figure,
        // while two calls without that put both limbs on the same one.
        if (m_Figure == nullptr)
            MakeFigure();
        // Even goals are the left side: goal 2 puts the upper arm at x = -0.25, goal 3 at x =
        // 0.25.
        const float side = goal == 0 || goal == 2 ? -1.0f : 1.0f;
        Vector3f points[4];
        if (goal >= 2)
        {
            // Both arm bones measure sqrt(0.3 x 0.3 + 0.05 x 0.05), about 0.304. The arm can reach
            // 0.608 and rests at 0.6, so it is almost straight but has a clear bend plane.
            points[0] = Vector3f(0.1f * side, 1.4f, 0);
            points[1] = Vector3f(0.25f * side, 1.4f, 0);
            points[2] = Vector3f(0.55f * side, 1.4f, -0.05f);
            points[3] = Vector3f(0.85f * side, 1.4f, 0);
        }
        else
        {
            // Both leg bones are about 0.403 long, a reach of 0.806 against a rest distance of
            // 0.8.
            points[0] = Vector3f(0.1f * side, 1.0f, 0);
            points[1] = Vector3f(0.1f * side, 0.9f, 0);
            points[2] = Vector3f(0.1f * side, 0.5f, 0.05f);
            points[3] = Vector3f(0.1f * side, 0.1f, 0);
        }
        Limb limb;
        limb.parent = &MakeGameObject(goal >= 2 ? "Clavicle" : "Hip", m_Figure, InFigure(points[0]));
        GameObject* parent = limb.parent;
        const char* names[3] = {"Upper", "Middle", "End"};
        for (int i = 0; i < 3; ++i)
        {
            limb.bones[i] = &MakeGameObject(names[i], parent, InFigure(points[i + 1]));
            // Each new bone becomes the parent of the next, so turning one carries the rest of the
            // limb along.
            parent = limb.bones[i];
        }
        return limb;
    }
    managed::Ref<LimbSolver> MakeSolver(const Limb& limb, int32_t goal, LimbBendRule rule = LimbBendRule::KeepAnimated)
    {
        managed::Ref<LimbSolver> solver = managed::New<LimbSolver>(goal);
        solver->bendRule = rule;
        // The constructor leaves this weight at 1, which would turn the end bone to the rotation
        // target. At 0 the tests see the position solve alone, and those about the end rotation
        // raise it again.
        solver->rotationTargetWeight = 0.0f;
        // SetBones also captures the pose, so the bones must stand in their rest pose by now;
        // changes made later count as movement since set-up.
        EXPECT_TRUE(solver->SetBones(Shell(limb.bones[0]).Get(), Shell(limb.bones[1]).Get(), Shell(limb.bones[2]).Get(),
                                     Shell(m_Figure).Get()));
        return solver;
    }
    managed::Ref<VeltoEngine::Transform> Shell(GameObject* gameObject) { return TransformShell(*gameObject); }
    Vector3 Position(GameObject* gameObject) { return Shell(gameObject)->get_position(); }
    void Turn(GameObject* gameObject, Quaternion by)
    {
        managed::Ref<VeltoEngine::Transform> t = Shell(gameObject);
        // Multiplying from the left turns about world axes. The bone stays in place and its
        // children swing around it.
        t->set_rotation(by * t->get_rotation());
    }
    bool LimbFinite(const Limb& limb)
    {
        for (GameObject* bone : limb.bones)
            if (!LimbFiniteVector(Position(bone)) || !LimbFiniteRotation(Shell(bone)->get_rotation()))
                return false;
        return true;
    }

    GameObject* m_Figure = nullptr;
    Quaternionf m_Turn = Quaternionf::identity();
};

TEST_F(LimbSolverTest, ConstructorsAndTheHandTable)
{
    managed::Ref<LimbSolver> plain = managed::New<LimbSolver>();
    EXPECT_EQ(plain->goal, 0);
    EXPECT_EQ(plain->bendRule, LimbBendRule::KeepAnimated);
    EXPECT_EQ(plain->keepEndRotationWeight, 0.0f);
    EXPECT_EQ(plain->bendRuleWeight, 1.0f);
    EXPECT_EQ(plain->targetWeight, 1.0f);
    EXPECT_EQ(plain->rotationTargetWeight, 1.0f);
    EXPECT_TRUE(plain->bendNormal == Vector3(1, 0, 0));
    EXPECT_TRUE(plain->neverInitialized);
    // The table exists from construction, though empty, so its length can be read before set-up.
    ASSERT_TRUE(plain->axisPairs);
    EXPECT_EQ(plain->axisPairs->GetLength(), 0);
    EXPECT_EQ(managed::New<LimbSolver>(3)->goal, 3);

    const AxisPair pair(Vector3(0, 3, 4), Vector3(0, 0, 0));
    // The constructor normalises both vectors: (0,3,4) has length 5 and becomes (0,0.6,0.8). A
    // zero vector has no direction and stays zero.
    EXPECT_TRUE(LimbVectorNear(pair.direction, Vector3(0, 0.6f, 0.8f), 1e-7f));
    EXPECT_TRUE(LimbSameVectorBits(pair.axis, Vector3(0, 0, 0)));
    EXPECT_EQ(pair.dot, 0.0f);

    // Each row is a reach direction followed by its bend axis, both before normalising. Row 0 has
    // a zero direction on purpose of the table's fallback: its dot product with a reach is 0.
    const Vector3 rows[4][2] = {{Vector3(0, 0, 0), Vector3(-1, 0, 0)},
                                {Vector3(0.5f, 0, -0.2f), Vector3(-0.5f, -1, 1)},
                                {Vector3(-0.5f, -1, -0.2f), Vector3(0, 0.5f, -1)},
                                {Vector3(-0.5f, -0.5f, 1), Vector3(-1, -1, -1)}};
    for (int32_t goal = 0; goal < 4; ++goal)
    {
        SCOPED_TRACE(goal);
        m_Figure = nullptr;
        const Limb limb = MakeLimb(goal);
        managed::Ref<LimbSolver> solver = MakeSolver(limb, goal);
        // Goals 0 and 1 are legs and get no table, which is why the axis-table rule has nothing to
        // work with on a foot.
        if (goal < 2)
        {
            EXPECT_EQ(solver->axisPairs->GetLength(), 0);
            continue;
        }
        ASSERT_EQ(solver->axisPairs->GetLength(), 4);
        for (int i = 0; i < 4; ++i)
        {
            const AxisPair& row = (*solver->axisPairs)[i];
            // Both hands hold the same rows, bit for bit. The mirroring for the left hand happens
            // when the rule is evaluated, not in the stored data.
            EXPECT_TRUE(LimbSameVectorBits(row.direction, Vector3::Normalize(rows[i][0])));
            EXPECT_TRUE(LimbSameVectorBits(row.axis, Vector3::Normalize(rows[i][1])));
            EXPECT_EQ(row.dot, 0.0f);
        }
    }
}

TEST_F(LimbSolverTest, SetUpTakesTheBendPlaneAndDisablesTheEndBonesLimit)
{
    // A turn of 30 degrees about y, since 0.2588 is the sine of 15 degrees. With an identity root
    // the captured root and parent rotations could not show whether they were taken relative to
    // the figure.
    MakeFigure(Quaternionf(0.0f, 0.25881904f, 0.0f, 0.96592583f));
    const Limb limb = MakeLimb(3);
    managed::Ref<Posing::AngleRotationLimit> limit = AddKitComponent<Posing::AngleRotationLimit>(*limb.bones[2]);
    ASSERT_TRUE(limit->get_enabled());
    managed::Ref<LimbSolver> solver = managed::New<LimbSolver>(3);
    // Both Keep calls must do nothing while the solver has no bones; the same calls after SetBones
    // raise their flags.
    solver->KeepEndRotation();
    solver->KeepBendNormal();
    EXPECT_FALSE(solver->endRotationKept);
    EXPECT_FALSE(solver->bendNormalKept) << "nothing is kept before set-up";

    ASSERT_TRUE(solver->SetBones(Shell(limb.bones[0]).Get(), Shell(limb.bones[1]).Get(), Shell(limb.bones[2]).Get(), Shell(m_Figure).Get()));
    // Set-up switches the end bone's rotation limit off, but has it set up as well, so the
    // component is left ready though disabled.
    EXPECT_FALSE(limit->get_enabled());
    EXPECT_TRUE(limit->isSetUp);
    const Vector3 upper = Position(limb.bones[1]) - Position(limb.bones[0]);
    const Vector3 lower = Position(limb.bones[2]) - Position(limb.bones[1]);
    // The normal is the plain cross product of the two bones and is not normalised. For this arm
    // (0.3,0,-0.05) x (0.3,0,0.05) = (0,-0.03,0), and the figure's turn about y leaves that vector
    // as it is.
    EXPECT_TRUE(solver->bendNormal == Vector3::Cross(upper, lower));
    EXPECT_TRUE(solver->keptBendNormal == solver->bendNormal);
    EXPECT_TRUE(solver->rootRotationAtSetUp == Shell(m_Figure)->get_rotation());
    EXPECT_TRUE(solver->endRotationAtSetUp == Shell(limb.bones[2])->get_rotation());
    // The parent's rotation is stored in the root's frame, so turning the whole figure later does
    // not look like a movement of the shoulder.
    const Quaternion expected = Quaternion::Inverse(Shell(m_Figure)->get_rotation()) * Shell(limb.parent)->get_rotation();
    EXPECT_TRUE(LimbRotationsNear(solver->parentRotationToRoot, expected, 1e-6f));

    solver->KeepEndRotation();
    solver->KeepBendNormal();
    EXPECT_TRUE(solver->endRotationKept);
    EXPECT_TRUE(solver->bendNormalKept);
}

TEST_F(LimbSolverTest, WithTargetWeightZeroTheRuleIsNotEvaluated)
{
    const Limb limb = MakeLimb(3);
    managed::Ref<LimbSolver> solver = MakeSolver(limb, 3, LimbBendRule::BendGoal);
    // An arbitrary normal that no rule would produce, so any write to it during Update would show.
    solver->bendNormal = Vector3(0.3f, 0.4f, 0.5f);
    solver->set_TargetWeight(0.0f);
    // Far outside 0 to 1, so that a clamp would be seen; the untouched 7 proves that Update leaves
    // the rule alone at target weight 0.
    solver->bendRuleWeight = 7.0f;
    LogCapture capture;
    solver->Update();
    EXPECT_TRUE(capture.records.empty()) << "the missing bend goal was not looked at";
    EXPECT_TRUE(LimbSameVectorBits(solver->bendNormal, Vector3(0.3f, 0.4f, 0.5f)));
    EXPECT_EQ(solver->bendRuleWeight, 7.0f) << "not even clamped";

    solver->bendRule = LimbBendRule::KeepAnimated;
    solver->KeepBendNormal();
    solver->Update();
    // The flag is used up by evaluating the rule. As the rule is skipped at weight 0, a normal
    // that was kept stays kept.
    EXPECT_TRUE(solver->bendNormalKept);
}

TEST_F(LimbSolverTest, KeepAnimatedTakesTheNormalOfThisUpdatesPose)
{
    const Limb limb = MakeLimb(3);
    managed::Ref<LimbSolver> solver = MakeSolver(limb, 3, LimbBendRule::KeepAnimated);
    // Animation turns the upper arm about the shoulder.
    Turn(limb.bones[0], Quaternion::AngleAxis(35, Vector3(1, 0, 0)));
    // Derived from the first bone's current rotation, so it follows the turn above, while
    // keptBendNormal still holds the value from set-up.
    const Vector3 animated = solver->bone1->GetBendNormalFromCurrentRotation();
    EXPECT_FALSE(animated == solver->keptBendNormal);
    solver->bendRuleWeight = 0.5f;
    const Vector3 before = solver->bendNormal;
    // At rule weight 0.5 the result lies half way between the solver's own normal and the animated
    // one.
    EXPECT_TRUE(LimbVectorNear(solver->GetRuleBendNormal(), Vector3::Lerp(before, animated, 0.5f), 1e-6f));
    // Evaluating the rule without a kept normal stores the one it read, but leaves the flag down,
    // so the next evaluation reads the pose again.
    EXPECT_TRUE(LimbSameVectorBits(solver->keptBendNormal, animated));
    EXPECT_FALSE(solver->bendNormalKept);

    // A normal kept earlier in the frame wins over the pose at update time.
    solver->KeepBendNormal();
    // The arm moves again after the normal was kept. The rule must still answer with the earlier
    // normal, and then drop the flag so that it does not carry over into the next update.
    Turn(limb.bones[0], Quaternion::AngleAxis(-50, Vector3(0, 1, 0)));
    solver->bendRuleWeight = 1.0f;
    EXPECT_TRUE(LimbVectorNear(solver->GetRuleBendNormal(), animated, 1e-6f));
    EXPECT_FALSE(solver->bendNormalKept);
}

TEST_F(LimbSolverTest, FollowRulesTurnTheNormalWithTheTargetOrTheParent)
{
    const Limb limb = MakeLimb(3);
    managed::Ref<LimbSolver> solver = MakeSolver(limb, 3, LimbBendRule::FollowTargetRotation);
    const Vector3 normal = solver->bendNormal;
    const Quaternion turn = Quaternion::AngleAxis(60, Vector3(0.2f, 1, 0.3f));
    // The rule looks at how far the target has turned from the end bone's rotation at set-up.
    // Building the target this way makes that difference exactly turn.
    solver->set_RotationTarget(turn * solver->endRotationAtSetUp);
    EXPECT_TRUE(LimbVectorNear(solver->GetRuleBendNormal(), turn * normal, 1e-5f));
    solver->bendRuleWeight = 0.5f;
    // The weight scales the rotation and not the resulting vector: half of a 60 degree turn is a
    // 30 degree turn of the normal, which keeps its length.
    const Quaternion half = Quaternion::Slerp(Quaternion::get_identity(), turn, 0.5f);
    EXPECT_TRUE(LimbVectorNear(solver->GetRuleBendNormal(), half * normal, 1e-5f));

    solver->bendRule = LimbBendRule::FollowParent;
    solver->bendRuleWeight = 1.0f;
    EXPECT_TRUE(LimbVectorNear(solver->GetRuleBendNormal(), normal, 1e-5f)) << "the parent has not moved";
    const Quaternion shrug = Quaternion::AngleAxis(-25, Vector3(0, 0, 1));
    // The limb hangs from this parent and moves with it, and the normal is expected to turn by the
    // same shrug.
    Turn(limb.parent, shrug);
    EXPECT_TRUE(LimbVectorNear(solver->GetRuleBendNormal(), shrug * normal, 1e-5f));
    solver->bendRuleWeight = 0.0f;
    // Compared by bits, as weight 0 must hand back the normal without passing it through a
    // rotation that could round it.
    EXPECT_TRUE(LimbSameVectorBits(solver->GetRuleBendNormal(), normal)) << "weight 0 gives the normal itself";
}

TEST_F(LimbSolverTest, TheAxisTableOfTheLeftHandMirrorsTheRightHand)
{
    // A turn of 45 degrees about y, since 0.3827 is the sine of 22.5 degrees. It makes the test
    // fail if the table were matched in world space and not in the figure's frame.
    MakeFigure(Quaternionf(0.0f, 0.38268343f, 0.0f, 0.92387953f));
    // Both limbs go under the figure made above, so one rotation converts the results of both
    // hands.
    const Limb right = MakeLimb(3);
    const Limb left = MakeLimb(2);
    managed::Ref<LimbSolver> rightSolver = MakeSolver(right, 3, LimbBendRule::AxisTable);
    managed::Ref<LimbSolver> leftSolver = MakeSolver(left, 2, LimbBendRule::AxisTable);
    const Quaternion figure = Shell(m_Figure)->get_rotation();
    const Quaternion toFigure = Quaternion::Inverse(figure);
    const Vector3 reaches[] = {Vector3(0.6f, 0.1f, -0.3f), Vector3(0.1f, -0.6f, 0.2f), Vector3(-0.2f, -0.3f, 0.7f),
                               Vector3(0.4f, 0.4f, 0.4f), Vector3(0.7f, -0.2f, 0.1f)};
    for (const Vector3& reach : reaches)
    {
        // The reach in the figure's frame; the left hand's is its mirror.
        const Vector3 mirrored(-reach.x, reach.y, reach.z);
        rightSolver->targetPosition = Position(right.bones[0]) + figure * reach;
        leftSolver->targetPosition = Position(left.bones[0]) + figure * mirrored;
        // Brought back into the figure's frame, where the mirror plane is simply x = 0.
        const Vector3 r = toFigure * rightSolver->GetRuleBendNormal();
        const Vector3 l = toFigure * leftSolver->GetRuleBendNormal();
        // A normal is an axis: mirrored in x, its y and z change sign.
        EXPECT_TRUE(LimbVectorNear(l, Vector3(r.x, -r.y, -r.z), 1e-5f));
        // Guards against an empty success: two normals close to zero would also pass as mirror
        // images.
        EXPECT_GT(Vector3::Magnitude(r), 0.5f);
    }

    // Straight up matches no direction of the table: entry 0's axis, in the
    // figure's frame.
    rightSolver->targetPosition = Position(right.bones[0]) + figure * Vector3(0, 1, 0);
    EXPECT_TRUE(LimbVectorNear(rightSolver->GetRuleBendNormal(), figure * Vector3(-1, 0, 0), 1e-6f));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ((*rightSolver->axisPairs)[i].dot, 0.0f);
}

TEST_F(LimbSolverTest, TheAxisTableOnAFootAndTheBendGoalWithoutAGoalWarnAndKeepTheNormal)
{
    // The cases share one leg, which keeps the pose the last solve left. Targets are set relative
    // to the current end bone for that reason, and remain within the leg's reach of 0.806.
    const Limb leg = MakeLimb(1);
    const struct Case
    {
        LimbBendRule rule;
        int32_t goal;
        const char* warning;
        // Whether the world counts as playing during the first evaluation. The warning is expected
        // in either state.
        bool playing;
    } cases[] = {
        {LimbBendRule::AxisTable, 0, Posing::KitTexts::kLimbAxisTableOnFoot, true},
        {LimbBendRule::AxisTable, 1, Posing::KitTexts::kLimbAxisTableOnFoot, false},
        {LimbBendRule::BendGoal, 1, Posing::KitTexts::kLimbMissingBendGoal, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.warning);
        managed::Ref<LimbSolver> solver = MakeSolver(leg, c.goal, c.rule);
        const Vector3 normal = solver->bendNormal;
        // Reset after the solver is made, so that the count below covers the evaluation and the
        // solve alone.
        Posing::testing::ResetWarningShown();
        LogCapture capture;
        SetIsWorldPlaying(c.playing);
        EXPECT_TRUE(LimbSameVectorBits(solver->GetRuleBendNormal(), normal));
        SetIsWorldPlaying(true);
        solver->targetPosition = Position(leg.bones[2]) + Vector3(0.05f, 0.2f, 0.1f);
        // Second evaluation of the same rule: the warning must not be repeated, and the limb must
        // still reach the target with its own normal.
        solver->Update();
        ASSERT_EQ(capture.records.size(), 1u) << "once per run";
        EXPECT_EQ(capture.records[0].type, kLogTypeWarning);
        EXPECT_EQ(capture.records[0].message, c.warning);
        // The message is tied to the root's transform, which lets a reader of the log find the
        // figure it concerns.
        EXPECT_EQ(capture.records[0].instanceID, m_Figure->GetTransform().GetInstanceID());
        EXPECT_LT(LimbDistance(Position(leg.bones[2]), solver->targetPosition), 1e-4f);
    }
}

TEST_F(LimbSolverTest, TheBendGoalRuleTakesThePlaneThroughTheGoal)
{
    const Limb limb = MakeLimb(3);
    managed::Ref<LimbSolver> solver = MakeSolver(limb, 3, LimbBendRule::BendGoal);
    GameObject& goal = MakeGameObject("BendGoal", nullptr, Vector3f(0.5f, 1.0f, 0.3f));
    solver->bendGoal = Shell(&goal);
    solver->targetPosition = Vector3(0.6f, 1.6f, 0.2f);
    const Vector3 first = Position(limb.bones[0]);
    // From the first bone at (0.25,1.4,0) the goal lies at (0.25,-0.4,0.3) and the target at
    // (0.35,0.2,0.2). Their cross product is (-0.14,0.055,0.19). Swapping the operands would flip
    // the normal and with it the side the elbow bends to.
    const Vector3 plane = Vector3::Cross(Position(&goal) - first, solver->targetPosition - first);
    EXPECT_TRUE(solver->GetRuleBendNormal() == plane);
    solver->bendRuleWeight = 0.25f;
    EXPECT_TRUE(solver->GetRuleBendNormal() == Vector3::Lerp(solver->bendNormal, plane, 0.25f));

    // A goal on the line to the target spans no plane: the normal stays.
    solver->targetPosition = Vector3(0.75f, 1.4f, 0.0f);
    // Seen from the first bone, goal and target are now (0.25,0,0) and (0.5,0,0). They are
    // parallel, so the cross product is zero and cannot serve as a normal.
    Shell(&goal)->set_position(Vector3(0.5f, 1.4f, 0.0f));
    EXPECT_TRUE(LimbSameVectorBits(solver->GetRuleBendNormal(), solver->bendNormal));
}

TEST_F(LimbSolverTest, EveryRuleReachesTheTargetAndLastsOneSolve)
{
    const struct Case
    {
        // Besides the five named rules the table holds the bare value 9, which must reach the
        // target and keep the bone lengths too.
        LimbBendRule rule;
        int32_t goal;
    } cases[] = {
        {LimbBendRule::KeepAnimated, 3},     {LimbBendRule::FollowTargetRotation, 3}, {LimbBendRule::FollowParent, 0},
        {LimbBendRule::AxisTable, 2},        {LimbBendRule::AxisTable, 3},            {LimbBendRule::BendGoal, 3},
        {static_cast<LimbBendRule>(9), 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.rule));
        SCOPED_TRACE(c.goal);
        m_Figure = nullptr;
        // A turn of 15 degrees about y, since 0.1305 is the sine of 7.5 degrees.
        MakeFigure(Quaternionf(0.0f, 0.13052619f, 0.0f, 0.99144486f));
        const Limb limb = MakeLimb(c.goal);
        managed::Ref<LimbSolver> solver = MakeSolver(limb, c.goal, c.rule);
        GameObject& bendGoal = MakeGameObject("BendGoal", nullptr, Vector3f(0.4f, 1.2f, -0.6f));
        solver->bendGoal = Shell(&bendGoal);
        // Turned after set-up, so that the rule that follows the parent has a movement to follow.
        // The first bone's position moves too, which is why start is read after this.
        Turn(limb.parent, Quaternion::AngleAxis(10, Vector3(0, 0, 1)));
        solver->set_RotationTarget(Quaternion::AngleAxis(30, Vector3(0, 1, 0)) * solver->endRotationAtSetUp);
        const float upper = LimbDistance(Position(limb.bones[0]), Position(limb.bones[1]));
        const float lower = LimbDistance(Position(limb.bones[1]), Position(limb.bones[2]));
        const Vector3 start = Position(limb.bones[0]);
        const Vector3 offsets[2] = {Vector3(0.1f, 0.2f, 0.15f), Vector3(-0.1f, -0.25f, 0.15f)};
        for (const Vector3& offset : offsets)
        {
            const Vector3 target = start + Vector3(c.goal == 2 ? -0.3f : 0.3f, 0, 0) + offset;
            // Targets stay inside the limb's reach: an arm target is at most 0.50 away out of
            // 0.608, a leg target about 0.63 out of 0.806. A target out of reach would make the
            // distance check fail for a sound solve.
            solver->targetPosition = c.goal < 2 ? start + Vector3(offset.x, -0.6f, offset.z) : target;
            const Vector3 normal = solver->bendNormal;
            // Read before Update from the same pose and target that Update will see, so both
            // evaluations yield the same normal.
            const Vector3 rule = solver->GetRuleBendNormal();
            solver->Update();
            ASSERT_TRUE(LimbFinite(limb));
            EXPECT_TRUE(LimbSameVectorBits(solver->bendNormal, normal)) << "the rule's normal is gone after the solve";
            EXPECT_LT(LimbDistance(Position(limb.bones[2]), solver->targetPosition), 1e-4f);
            EXPECT_NEAR(LimbDistance(Position(limb.bones[0]), Position(limb.bones[1])), upper, 1e-5f);
            EXPECT_NEAR(LimbDistance(Position(limb.bones[1]), Position(limb.bones[2])), lower, 1e-5f);
            // The middle bone lies in the plane the rule chose.
            const Vector3 toTarget = solver->targetPosition - start;
            // The double cross product is the part of the rule's normal square to the line to the
            // target, reversed and scaled. The middle bone lies in the chosen plane when its
            // direction has no part along this vector, hence the dot product near 0.
            const Vector3 across = Vector3::Cross(toTarget, Vector3::Cross(toTarget, rule));
            const Vector3 toMiddle = Position(limb.bones[1]) - start;
            EXPECT_NEAR(Vector3::Dot(Vector3::Normalize(toMiddle), Vector3::Normalize(across)), 0.0f, 1e-4f);
        }
    }
}

TEST_F(LimbSolverTest, TheEndRotationIsRestoredFromKeepOrFromUpdateTime)
{
    const Limb limb = MakeLimb(3);
    managed::Ref<LimbSolver> solver = MakeSolver(limb, 3);
    // At full weight the end bone should come out with the remembered rotation, whatever the solve
    // does to its parents.
    solver->keepEndRotationWeight = 1.0f;
    solver->targetPosition = Vector3(0.5f, 1.7f, 0.2f);

    // Kept before another solver turned the hand in the same frame.
    solver->KeepEndRotation();
    const Quaternion kept = Shell(limb.bones[2])->get_rotation();
    // Comes after KeepEndRotation, so kept and current rotation differ by 40 degrees and the check
    // can tell which one was restored.
    Turn(limb.bones[2], Quaternion::AngleAxis(40, Vector3(0, 1, 0)));
    solver->Update();
    EXPECT_TRUE(LimbRotationsNear(Shell(limb.bones[2])->get_rotation(), kept, 1e-5f));
    // The kept rotation lasts for one update. The next one, without a new call, has to take the
    // rotation it finds.
    EXPECT_FALSE(solver->endRotationKept);

    // Not kept: the rotation found at update time.
    Turn(limb.bones[2], Quaternion::AngleAxis(-30, Vector3(1, 0, 0)));
    const Quaternion atUpdate = Shell(limb.bones[2])->get_rotation();
    solver->targetPosition = Vector3(0.6f, 1.2f, 0.3f);
    solver->Update();
    EXPECT_TRUE(LimbRotationsNear(Shell(limb.bones[2])->get_rotation(), atUpdate, 1e-5f));

    // Half the keep weight and half the target weight restore a quarter.
    solver->keepEndRotationWeight = 0.5f;
    solver->set_TargetWeight(0.5f);
    // Overrides the 0 from MakeSolver, so the hand is first turned fully to the goal rotation and
    // then brought back by the keep weight.
    solver->set_RotationTargetWeight(1.0f);
    const Quaternion goal = Quaternion::AngleAxis(80, Vector3(0, 0, 1));
    solver->set_RotationTarget(goal);
    const Quaternion before = Shell(limb.bones[2])->get_rotation();
    solver->Update();
    // 0.5 x 0.5 = 0.25, so the result is a quarter of the way from the goal back to the rotation
    // before the update. The rotation target's own weight is not reduced by the target weight.
    EXPECT_TRUE(LimbRotationsNear(Shell(limb.bones[2])->get_rotation(), Quaternion::Slerp(goal, before, 0.25f), 1e-5f));
}

TEST_F(LimbSolverTest, DegenerateAndNonFiniteInputGiveFinitePoses)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    enum Input
    {
        kTargetAtFirst,
        kTargetAtSecond,
        kBendGoalOnTargetLine,
        kNaNTarget,
        kInfiniteTarget,
        kNaNBendGoal,
        kInfiniteBendGoal,
        kNaNWeights,
        kInfiniteWeights,
    };
    const struct Case
    {
        const char* name;
        Input input;
        // True where the input must be refused: the pose stays as it was and one warning is
        // logged. The other inputs must be handled in silence and end in a finite pose.
        bool unchangedWithWarning;
    } cases[] = {
        {"target at the first bone", kTargetAtFirst, false},
        {"target at the second bone", kTargetAtSecond, false},
        {"bend goal on the target line", kBendGoalOnTargetLine, false},
        {"NaN target", kNaNTarget, true},
        {"infinite target", kInfiniteTarget, true},
        {"NaN bend goal", kNaNBendGoal, true},
        {"infinite bend goal", kInfiniteBendGoal, true},
        {"NaN weights", kNaNWeights, false},
        {"infinite weights", kInfiniteWeights, false},
    };
    for (LimbBendRule rule : {LimbBendRule::KeepAnimated, LimbBendRule::FollowParent, LimbBendRule::AxisTable, LimbBendRule::BendGoal})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(static_cast<int>(rule));
            // A new figure and limb for each pair of rule and input, so one bad pose cannot spoil
            // the next case.
            m_Figure = nullptr;
            const Limb limb = MakeLimb(3);
            managed::Ref<LimbSolver> solver = MakeSolver(limb, 3, rule);
            GameObject& bendGoal = MakeGameObject("BendGoal", nullptr, Vector3f(0.4f, 1.0f, -0.5f));
            solver->bendGoal = Shell(&bendGoal);
            solver->keepEndRotationWeight = 0.5f;
            solver->targetPosition = Vector3(0.5f, 1.6f, 0.2f);
            switch (c.input)
            {
            case kTargetAtFirst:
                solver->targetPosition = Position(limb.bones[0]);
                break;
            case kTargetAtSecond:
                solver->targetPosition = Position(limb.bones[1]);
                break;
            case kBendGoalOnTargetLine:
                // Half way along the line to the target, where the goal spans no plane with it.
                Shell(&bendGoal)->set_position(Vector3::Lerp(Position(limb.bones[0]), solver->targetPosition, 0.5f));
                break;
            case kNaNTarget:
                solver->targetPosition = Vector3(0, nan, 0);
                break;
            case kInfiniteTarget:
                solver->targetPosition = Vector3(inf, 0, 0);
                break;
            case kNaNBendGoal:
                bendGoal.GetTransform().SetPosition(Vector3f(nan, 0, 0));
                break;
            case kInfiniteBendGoal:
                bendGoal.GetTransform().SetPosition(Vector3f(0, 0, -inf));
                break;
            case kNaNWeights:
                // The weights are written straight to the fields, not through setters such as
                // set_TargetWeight, so Update itself meets the NaN.
                solver->targetWeight = nan;
                solver->bendRuleWeight = nan;
                solver->keepEndRotationWeight = nan;
                break;
            case kInfiniteWeights:
                solver->bendRuleWeight = inf;
                solver->keepEndRotationWeight = inf;
                break;
            }
            // A NaN bend goal matters to the bend-goal rule alone.
            const bool unchanged = c.unchangedWithWarning && (rule == LimbBendRule::BendGoal || (c.input != kNaNBendGoal && c.input != kInfiniteBendGoal));
            const Vector3 normal = solver->bendNormal;
            Vector3 before[3];
            for (int i = 0; i < 3; ++i)
                before[i] = Position(limb.bones[i]);
            Posing::testing::ResetWarningShown();
            LogCapture capture;
            solver->Update();
            // The second update starts from the pose the first one left, which would expose a bad
            // value stored on the way, and it checks that the warning is not given twice.
            solver->Update();
            ASSERT_TRUE(LimbFinite(limb));
            // The rule's normal is meant for one solve. If a NaN from it stayed in bendNormal,
            // later updates would be broken even with good input.
            EXPECT_TRUE(LimbSameVectorBits(solver->bendNormal, normal));
            if (unchanged)
            {
                // Bits are compared because a refused solve must not write to the bones at all,
                // not even a rounded copy of the same pose.
                for (int i = 0; i < 3; ++i)
                    EXPECT_TRUE(LimbSameVectorBits(Position(limb.bones[i]), before[i]));
                ASSERT_EQ(capture.records.size(), 1u);
                EXPECT_EQ(capture.records[0].message, Posing::KitTexts::kSolverGoalNotFinite);
            }
            else
            {
                EXPECT_TRUE(capture.records.empty());
            }
        }
}

TEST_F(LimbSolverTest, AnAxisTableOfAnotherLengthOrNoRootGivesNoRule)
{
    const Limb limb = MakeLimb(3);
    managed::Ref<LimbSolver> foot = MakeSolver(limb, 0, LimbBendRule::AxisTable);
    // Set up as a foot, the solver has an empty table. Changing the goal afterwards makes it a
    // hand without the four rows, and the rule must then give the solver's own normal and not
    // index into the table.
    foot->goal = 3;
    const Vector3 normal = foot->bendNormal;
    EXPECT_TRUE(LimbSameVectorBits(foot->GetRuleBendNormal(), normal));

    // No root: reported by set-up, which goes on with the world's frame.
    managed::Ref<LimbSolver> rootless = managed::New<LimbSolver>(3);
    // Opened after the first solver is done, so the records belong to the set-up without a root.
    LogCapture capture;
    EXPECT_TRUE(rootless->SetBones(Shell(limb.bones[0]).Get(), Shell(limb.bones[1]).Get(), Shell(limb.bones[2]).Get(), nullptr));
    ASSERT_FALSE(capture.records.empty());
    EXPECT_EQ(capture.records[0].type, kLogTypeError);
    // The identity takes the place of the root's rotation, so directions in the figure's frame are
    // read as world directions.
    EXPECT_TRUE(rootless->rootRotationAtSetUp == Quaternion::get_identity());
}
} // namespace
} // namespace posingtest
