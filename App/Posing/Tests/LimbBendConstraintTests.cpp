/*
 * Exercises LimbBendConstraint on one three-bone limb: its construction and validity check, the
 * defaults it captures, the direction it gives and the bend it limits. Initializing the solver
 * also initiates the constraint that belongs to the chain, and most tests start from there. They
 * then write node values or bone rotations directly and compare GetDirection, or the pose after
 * LimitBend, with values worked out from the limb's geometry. Constraints made with managed::New
 * stay outside the chain and serve the tests of the state before Initiate and of failing input.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "App/Posing/FullBody/BodyChain.h"
#include "App/Posing/FullBody/LimbBendConstraint.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Tests/BodyChainTestSupport.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"

namespace posingtest
{
using Posing::LimbBendConstraint;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

namespace
{
// About 0.7071, the size of each component of a unit vector at 45 degrees in a plane. Twice this
// is the square root of 2, the length of both limb bones.
const float kHalfRoot = std::sqrt(0.5f);
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A limb bent in the xy plane: upper bone at the origin, middle joint at
// (1,1,0), end at (2,0,0), all at rest rotation. Its bend direction is square
// to the upper bone, (-1,1,0) normalised, and the end's bend-plane normal is
// (0,0,1) times that direction's part across the limb line.
class LimbBendConstraintTest : public BodyChainTest
{
protected:
    // Builds the limb without initiating anything, so a test can still change bones or look at the
    // state before set-up. Bone(m_Limb[i]) and LimbNode depend on it having run.
    void MakeLimb()
    {
        m_Limb = MakeBones("Limb", {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
        m_Chain = MakeChain(m_Limb);
        m_Solver = MakeSolver({m_Chain});
    }
    // The limb's chain initiated, which initiates its bend constraint.
    LimbBendConstraint& InitiatedBend()
    {
        MakeLimb();
        m_Solver->Initialize(Bone(m_Root));
        EXPECT_TRUE(m_Solver->get_IsInitialized());
        // The constraint belongs to m_Chain, which the fixture holds, so the reference stays good
        // for the rest of the test.
        return *m_Chain->bendConstraint;
    }
    Posing::IkNode& LimbNode(int32_t i) { return NodeOf(*m_Chain, i); }
    // World vector from the middle joint to the end. At rest it is (2,0,0) - (1,1,0) = (1,-1,0).
    Vector3 Lower() { return Position(m_Limb[2]) - Position(m_Limb[1]); }

    std::vector<GameObject*> m_Limb;
    managed::Ref<Posing::BodyChain> m_Chain;
    managed::Ref<ChainLookupSolver> m_Solver;
};

TEST_F(LimbBendConstraintTest, DefaultsAndTheBonesOfTheConstructor)
{
    MakeLimb();
    managed::Ref<LimbBendConstraint> bend = managed::New<LimbBendConstraint>();
    EXPECT_VECTOR_NEAR(bend->direction, Vector3(1, 0, 0));
    EXPECT_EQ(bend->rotationOffset.x, 0.0f);
    // With w also 0 the default offset is no rotation at all, not the identity. The direction
    // table below uses this value as its plain case and expects it to turn nothing.
    EXPECT_EQ(bend->rotationOffset.w, 0.0f);
    EXPECT_EQ(bend->weight, 0.0f);
    EXPECT_EQ(bend->limitStrength, 0.505f);
    EXPECT_FALSE(bend->initiated);
    EXPECT_FALSE(bend->bone1);

    managed::Ref<LimbBendConstraint> given = managed::New<LimbBendConstraint>(Bone(m_Limb[0]), Bone(m_Limb[1]), Bone(m_Limb[2]));
    EXPECT_EQ(given->bone2.Get(), Bone(m_Limb[1]));
    EXPECT_EQ(given->bone3.Get(), Bone(m_Limb[2]));
    // Passing the bones in reverse shows that SetBones overwrites what the constructor stored:
    // bone1 becomes the end bone.
    given->SetBones(Bone(m_Limb[2]), Bone(m_Limb[1]), Bone(m_Limb[0]));
    EXPECT_EQ(given->bone1.Get(), Bone(m_Limb[2]));
}

TEST_F(LimbBendConstraintTest, TheCheckReportsTheFirstFailureToTheCallbackOnly)
{
    const struct Case
    {
        const char* name;
        int missing;  // index of a missing bone, -1 none
        bool stray;   // the middle bone replaced by one no chain holds
        // An empty text marks the valid case. It decides the expected result of CheckValid as well
        // as the number of callback calls, 0 or 1.
        std::string warning;
    } cases[] = {
        {"all three bones of the solver", -1, false, ""},
        {"a missing first bone", 0, false, Posing::KitTexts::kBendMissingBone},
        {"a missing end bone", 2, false, Posing::KitTexts::kBendMissingBone},
        {"a bone the solver does not hold, named",
         -1,
         true,
         std::string(Posing::KitTexts::kBendBoneNotInSolverBefore) + "Stray" + Posing::KitTexts::kBendBoneNotInSolverAfter},
    };
    MakeLimb();
    // Stray stands exactly where the middle joint is, so what sets it apart is that the solver has
    // no node for it, not its position.
    GameObject& stray = MakeGameObject("Stray", m_Root, Vector3f(1, 1, 0));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        managed::Ref<LimbBendConstraint> bend = managed::New<LimbBendConstraint>(Bone(m_Limb[0]), Bone(m_Limb[1]), Bone(m_Limb[2]));
        if (c.missing == 0)
            bend->bone1 = nullptr;
        if (c.missing == 2)
            bend->bone3 = nullptr;
        if (c.stray)
            bend->bone2 = Bone(&stray);

        // The callback keeps a reference to texts, so texts is declared first and lives through
        // both checks.
        std::vector<std::string> texts;
        managed::Ref<Posing::IkLogCallback> warning =
            Posing::IkLogCallback::Create([&texts](managed::String* m) { texts.push_back(managed::String::ToUTF8(m).c_str()); });
        LogCapture log;
        // Clears the memory of warnings already shown, so that an earlier case cannot silence this
        // one.
        Posing::testing::ResetWarningShown();
        EXPECT_EQ(bend->CheckValid(m_Solver.Get(), warning.Get()), c.warning.empty());
        ASSERT_EQ(texts.size(), c.warning.empty() ? 0u : 1u);
        if (!c.warning.empty())
        {
            EXPECT_EQ(texts[0], c.warning);
        }
        // A null callback is allowed and must not change the verdict; the message is then dropped,
        // not sent to the log.
        EXPECT_EQ(bend->CheckValid(m_Solver.Get(), nullptr), c.warning.empty());
        EXPECT_TRUE(log.records.empty()) << "the check reports to its callback, never to the log";
    }
}

TEST_F(LimbBendConstraintTest, InitiateTakesTheNodesAndTheDefaultDirectionsOfThePose)
{
    LimbBendConstraint& bend = InitiatedBend();
    EXPECT_TRUE(bend.initiated);
    EXPECT_EQ(bend.node1.Get(), &LimbNode(0));
    EXPECT_EQ(bend.node2.Get(), &LimbNode(1));
    EXPECT_EQ(bend.node3.Get(), &LimbNode(2));
    // Worked by hand: the middle joint stands off the limb line by (0,1,0). Taking away the part
    // along the upper bone, (0.5,0.5,0), leaves (-0.5,0.5,0), which normalises to this direction.
    EXPECT_VECTOR_NEAR(bend.direction, Vector3(-kHalfRoot, kHalfRoot, 0));
    EXPECT_VECTOR_NEAR(bend.defaultLocalDirection, Vector3(-kHalfRoot, kHalfRoot, 0));
    // The limb line (1,0,0) crossed with the bend direction gives (0,0,0.7071). It is not brought
    // to unit length, and the expected values in the direction table depend on that size.
    EXPECT_VECTOR_NEAR(bend.defaultChildDirection, Vector3(0, 0, kHalfRoot));

    // The defaults are local: an upper bone turned a quarter about z turns
    // the captured world direction back into the same local one.
    TransformShell(*m_Limb[0])->set_localRotation(Quaternion::Euler(0, 0, 90));
    // Initializing again captures the defaults from the turned pose. The quarter turn takes (x,y)
    // to (-y,x), so the world direction becomes (-0.7071,-0.7071,0) while the local one comes out
    // as before.
    m_Solver->Initialize(Bone(m_Root));
    EXPECT_VECTOR_NEAR(bend.direction, Vector3(-kHalfRoot, -kHalfRoot, 0));
    EXPECT_VECTOR_NEAR(bend.defaultLocalDirection, Vector3(-kHalfRoot, kHalfRoot, 0));
}

TEST_F(LimbBendConstraintTest, InitiateWithABoneThatIsNoNodeOfTheSolverFails)
{
    MakeLimb();
    GameObject& stray = MakeGameObject("Stray", m_Root, Vector3f(1, 1, 0));
    managed::Ref<LimbBendConstraint> bend = managed::New<LimbBendConstraint>(Bone(m_Limb[0]), Bone(&stray), Bone(m_Limb[2]));
    // The failed lookup surfaces as a managed exception. The constraint must not be left half set
    // up: initiated stays false, and GetDirection answers with the zero vector as it does before
    // Initiate.
    EXPECT_EQ(RaisedClass([&] { bend->Initiate(m_Solver.Get()); }), "System.NullReferenceException");
    EXPECT_FALSE(bend->initiated);
    EXPECT_VECTOR_NEAR(bend->GetDirection(), Vector3(0, 0, 0));
}

TEST_F(LimbBendConstraintTest, BeforeInitiateNothingIsGivenOrTurned)
{
    MakeLimb();
    managed::Ref<LimbBendConstraint> bend = managed::New<LimbBendConstraint>(Bone(m_Limb[0]), Bone(m_Limb[1]), Bone(m_Limb[2]));
    bend->weight = 1.0f;
    EXPECT_VECTOR_NEAR(bend->GetDirection(), Vector3(0, 0, 0));
    // A fold of 135 degrees is one that LimitBend corrects on an initiated constraint, as the
    // limit table below shows, so an unchanged pose here proves that the missing Initiate stops
    // it.
    TransformShell(*m_Limb[1])->set_localRotation(Quaternion::Euler(0, 0, 135));
    ChainPoseRecord before;
    for (GameObject* bone : m_Limb)
        before.Add(*Bone(bone));
    bend->LimitBend(1.0f, 1.0f);
    ChainPoseRecord after;
    for (GameObject* bone : m_Limb)
        after.Add(*Bone(bone));
    // Compares bits, not distances, so even a rewrite of the same pose with rounding would fail.
    EXPECT_TRUE(after.SameBitsAs(before));
}

TEST_F(LimbBendConstraintTest, TheDirectionFollowsTheSolvedLimbTheEndRotationTheOffsetAndTheWeight)
{
    const Quaternion identity = Quaternion::get_identity();
    const Quaternion zero(0, 0, 0, 0);
    const struct Case
    {
        const char* name;
        float weight;
        Vector3 end;                // the end node's solved position
        float endRotationWeight;    // of the end node
        Quaternion offset;
        // The base value is the middle joint's offset (1,1,0), turned with the limb line: with the
        // end at (0,2,0) it becomes (-1,1,0). The end's plane gives (0,0,0.7071) x (2,0,0) =
        // (0,1.4142,0), and half its weight blends to (0.5,1.2071,0). Half the constraint's weight
        // blends (1,1,0) with (-0.7071,0.7071,0) into (0.1464,0.8536,0). These results are not
        // normalised.
        Vector3 expected;
    } cases[] = {
        {"the read bend, as read", 0.0f, {2, 0, 0}, 0.0f, zero, {1, 1, 0}},
        {"carried with the limb turned a quarter", 0.0f, {0, 2, 0}, 0.0f, zero, {-1, 1, 0}},
        {"an identity offset turns nothing", 0.0f, {2, 0, 0}, 0.0f, identity, {1, 1, 0}},
        {"a twist about the limb line turns it", 0.0f, {2, 0, 0}, 0.0f, Quaternion::AngleAxis(90, Vector3(1, 0, 0)), {1, 0, 1}},
        {"a swing off the line turns nothing", 0.0f, {2, 0, 0}, 0.0f, Quaternion::AngleAxis(90, Vector3(0, 0, 1)), {1, 1, 0}},
        {"the end's bend plane in full", 0.0f, {2, 0, 0}, 1.0f, zero, {0, 2 * kHalfRoot, 0}},
        {"the end's bend plane by half", 0.0f, {2, 0, 0}, 0.5f, zero, {0.5f, 0.5f + kHalfRoot, 0}},
        {"the end's weight clamps at 1", 0.0f, {2, 0, 0}, 1.7f, zero, {0, 2 * kHalfRoot, 0}},
        {"the end's NaN weight counts as 0", 0.0f, {2, 0, 0}, kNaN, zero, {1, 1, 0}},
        {"half way to the fixed direction", 0.5f, {2, 0, 0}, 0.0f, zero, {0.5f - 0.5f * kHalfRoot, 0.5f + 0.5f * kHalfRoot, 0}},
        {"the fixed direction alone, whatever the pose", 1.0f, {0, 2, 0}, 1.0f, identity, {-kHalfRoot, kHalfRoot, 0}},
        {"a weight of 1.7 clamps to the fixed direction", 1.7f, {2, 0, 0}, 0.0f, zero, {-kHalfRoot, kHalfRoot, 0}},
        {"a weight of -0.2 clamps to the carried bend", -0.2f, {2, 0, 0}, 0.0f, zero, {1, 1, 0}},
        {"a NaN weight counts as 0", kNaN, {2, 0, 0}, 0.0f, zero, {1, 1, 0}},
    };
    LimbBendConstraint& bend = InitiatedBend();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The loop reuses one constraint. Each case sets the same four inputs again, so none
        // inherits a value from the case before.
        bend.weight = c.weight;
        bend.rotationOffset = c.offset;
        LimbNode(2).workPosition = c.end;
        LimbNode(2).effectorRotationWeight = c.endRotationWeight;
        EXPECT_VECTOR_NEAR(bend.GetDirection(), c.expected);
    }
}

TEST_F(LimbBendConstraintTest, AGoalReplacesTheFixedDirectionUnlessItSitsOnTheFirstNode)
{
    LimbBendConstraint& bend = InitiatedBend();
    GameObject& goal = MakeGameObject("Goal", m_Root, Vector3f(5, 0, 5));
    bend.bendGoal = Bone(&goal);
    bend.weight = 1.0f;
    EXPECT_VECTOR_NEAR(bend.GetDirection(), Vector3(kHalfRoot, 0, kHalfRoot));
    // The goal is stored back as goal minus first node, here (5,0,5) since that node is at the
    // origin. The stored direction keeps its length, while GetDirection returns it normalised.
    EXPECT_VECTOR_NEAR(bend.direction, Vector3(5, 0, 5));

    bend.direction = Vector3(0, 0, -3);
    // With the goal on the first node the difference is zero and points nowhere, so the direction
    // set just before survives and is used: (0,0,-3) is returned as (0,0,-1).
    TransformShell(goal)->set_position(Vector3(0, 0, 0));
    EXPECT_VECTOR_NEAR(bend.GetDirection(), Vector3(0, 0, -1));
    EXPECT_VECTOR_NEAR(bend.direction, Vector3(0, 0, -3));

    // A goal that is no finite point leaves the kept direction as it was.
    for (const float bad : {kNaN, std::numeric_limits<float>::infinity()})
    {
        TransformShell(goal)->set_position(Vector3(bad, 0, 0));
        EXPECT_VECTOR_NEAR(bend.GetDirection(), Vector3(0, 0, -1));
        EXPECT_VECTOR_NEAR(bend.direction, Vector3(0, 0, -3));
    }
}

TEST_F(LimbBendConstraintTest, SetLimbOrientationReplacesTheDefaultsAndLogsEachZeroAxis)
{
    const struct Case
    {
        const char* name;
        Vector3 upper, lower, last;
        size_t errors;
        // The upper axis, normalised, becomes the local default and the last axis the child
        // default: (0,0,2) gives (0,0,1) and (0,3,0) gives (0,1,0). The lower axis reaches
        // neither; it is just tested for zero.
        Vector3 local, child;
    } cases[] = {
        {"three axes", {0, 0, 2}, {1, 0, 0}, {0, 3, 0}, 0, {0, 0, 1}, {0, 1, 0}},
        {"a zero lower axis is only reported", {0, 0, 2}, {0, 0, 0}, {0, 3, 0}, 1, {0, 0, 1}, {0, 1, 0}},
        {"three zero axes, used anyway", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 3, {0, 0, 0}, {0, 0, 0}},
    };
    LimbBendConstraint& bend = InitiatedBend();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        bend.SetLimbOrientation(c.upper, c.lower, c.last);
        // Three zero axes must log three times within one call, so this error is not held back
        // after its first showing.
        ASSERT_EQ(log.records.size(), c.errors);
        for (const LoggedRecord& record : log.records)
        {
            EXPECT_EQ(record.message, Posing::KitTexts::kBendZeroOrientationAxis);
            EXPECT_EQ(record.type, kLogTypeError);
        }
        EXPECT_VECTOR_NEAR(bend.defaultLocalDirection, c.local);
        EXPECT_VECTOR_NEAR(bend.defaultChildDirection, c.child);
    }
}

// The limit direction is the upper bone's local -(-1,1,0): the rest pose's
// lower bone points along it.
TEST_F(LimbBendConstraintTest, LimitBendTurnsTheMiddleBoneBackAndTheEndKeepsItsRotation)
{
    const struct Case
    {
        const char* name;
        Vector3 middleEuler;  // local rotation of the middle bone before
        float solverWeight, endWeight;
        // The figures fit a measure of 1 - angle / 180 held against the strength 0.505: 88 degrees
        // gives 0.511 and is left alone, 135 gives 0.25 and is limited. That fold ends at 135 x
        // 0.66 x 0.495, about 44.1 degrees. An angle cannot be negative, so -1 is free to select
        // the vector check.
        float angleAfter;     // between the lower bone and the limit direction, degrees
        Vector3 lowerAfter;   // checked when angleAfter is negative
        bool moves;
    } cases[] = {
        {"no weight changes nothing", {0, 0, 135}, 0.0f, 0.0f, 135.0f, {}, false},
        {"NaN weights change nothing", {0, 0, 135}, kNaN, kNaN, 135.0f, {}, false},
        {"the rest pose is not limited", {0, 0, 0}, 1.0f, 0.0f, 0.0f, {}, false},
        {"within 89 degrees is not limited", {0, 0, 88}, 1.0f, 0.0f, 88.0f, {}, false},
        // 135 x clamp01(1 - (0.505 - 0.25) / 0.75) x (0.25 / 0.505)
        {"folded the wrong way", {0, 0, 135}, 1.0f, 0.0f, 135.0f * 0.66f * (0.25f / 0.505f), {}, true},
        {"twisted out of the plane, back into it", {90, 0, 0}, 1.0f, 1.0f, -1.0f, {0.5f + std::sqrt(0.75f), 0.5f - std::sqrt(0.75f), 0}, true},
        {"twisted with an end weight above 1", {90, 0, 0}, 1.0f, 1.7f, -1.0f, {0.5f + std::sqrt(0.75f), 0.5f - std::sqrt(0.75f), 0}, true},
    };
    const Vector3 limitDirection(kHalfRoot, -kHalfRoot, 0);
    LimbBendConstraint& bend = InitiatedBend();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Sets the middle bone anew, which undoes the last case. The end bone hangs from it and
        // LimitBend may have changed its local rotation, so its world rotation is read after this
        // line and not once before the loop.
        TransformShell(*m_Limb[1])->set_localRotation(Quaternion::Euler(c.middleEuler));
        const Quaternion endBefore = Bone(m_Limb[2])->get_rotation();
        const Vector3 lowerBefore = Lower();
        bend.LimitBend(c.solverWeight, c.endWeight);
        if (c.angleAfter >= 0.0f)
            EXPECT_NEAR(Vector3::Angle(Lower(), limitDirection), c.angleAfter, 0.01f);
        else
            EXPECT_VECTOR_NEAR(Lower(), c.lowerAfter);
        EXPECT_EQ(VectorsNear(Lower(), lowerBefore), !c.moves);
        // Limiting may rotate the lower bone but not stretch it: its length stays at the square
        // root of 2.
        EXPECT_NEAR(Vector3::Magnitude(Lower()), 2 * kHalfRoot, 1e-5f);
        EXPECT_GT(Quaternion::Dot(Bone(m_Limb[2])->get_rotation(), endBefore), 0.999999f) << "the end bone keeps its world rotation";
    }
}
} // namespace
} // namespace posingtest
