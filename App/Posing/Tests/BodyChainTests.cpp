/*
 * Checks the steps of a body chain one at a time, then a whole figure solved with them together. A
 * test builds bones at known positions, wraps them in chains, puts the chains in a solver and
 * initializes it, which measures lengths and connects constraints to chains. ReadPose then loads
 * the nodes' work positions from the bones, the test moves a node, runs one step and compares
 * positions worked out by hand. The order matters: a node moved before ReadPose is overwritten,
 * and child indices are places in the solver's chain array.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "App/Posing/Components/BipedBoneSet.h"
#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Posing/FullBody/BodyChain.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/Kit/KitTexts.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "App/Posing/Tests/BodyChainTestSupport.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Object.h"

namespace posingtest
{
using Posing::BodyChain;
using Posing::BodyChainArray;
using Posing::ChainDistanceConstraint;
using Posing::ResponseCurve;
using VeltoEngine::Vector3;

namespace
{
// Used as an effector weight, a pin and an elasticity; the tests expect it to count as 0 in these
// places instead of spreading into the positions.
const float kChainNaN = std::numeric_limits<float>::quiet_NaN();

float Span(Vector3 a, Vector3 b)
{
    return Vector3::Magnitude(a - b);
}

// Managed arrays have a fixed length, so the constraints are copied into an array one longer,
// which then replaces the old one. The order of adding is kept. Call this before the solver is
// initialized, since initialization is what finds the chains and nodes of a constraint's two
// bones.
void AddConstraint(BodyChain& chain, managed::Ref<ChainDistanceConstraint> constraint)
{
    managed::Ref<Posing::ChainDistanceConstraintArray> grown =
        managed::NewArray<managed::Ref<ChainDistanceConstraint>>(chain.distanceConstraints->GetLength() + 1);
    for (int32_t i = 0; i < chain.distanceConstraints->GetLength(); ++i)
        (*grown)[i] = (*chain.distanceConstraints)[i];
    (*grown)[chain.distanceConstraints->GetLength()] = constraint;
    chain.distanceConstraints = grown;
}

// A limb bent in the xy plane, 5 then 10 long: first bone at the origin,
// middle at (3,4,0), end at (11,-2,0).
const std::vector<Vector3f> kLongLimb = {{0, 0, 0}, {3, 4, 0}, {11, -2, 0}};
// A limb of two sides of √2: (0,0,0), (1,1,0), (2,0,0); its first and end
// bones are 2 apart.
const std::vector<Vector3f> kShortLimb = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};

// Fixture for tests of single steps. The solver is kept in a member because the tests hold a raw
// pointer to its chain array, which must stay alive while the steps run. Building a new solver
// replaces that array, so the pointer has to be taken again afterwards.
class BodyChainStepsTest : public BodyChainTest
{
protected:
    // One chain of the given bones, set up by the solver.
    managed::Ref<BodyChain> InitiatedLimb(const std::vector<Vector3f>& positions)
    {
        m_Limb = MakeBones("Limb", positions);
        managed::Ref<BodyChain> chain = MakeChain(m_Limb);
        m_Solver = MakeSolver({chain});
        m_Solver->Initialize(Bone(m_Root));
        // Initialize goes through the solver's set-up, which initiates the chain. After this the
        // lengths are measured and the work positions equal the bone positions, so a test can go
        // on to ReadPose or to a step.
        EXPECT_TRUE(chain->initiated);
        return chain;
    }
    // A body of one node at (0,1,0) with a chain of two nodes to its right,
    // (1,1,0) and (2,1,0), as its child.
    void MakeBodyWithHand()
    {
        // The solver is built here but not initialized, so that a test can still add children,
        // constraints or a pin, or build another solver with more chains. The test calls
        // Initialize itself when the set-up is complete.
        m_Body = MakeBones("Body", {{0, 1, 0}});
        m_Hand = MakeBones("Hand", {{1, 1, 0}, {2, 1, 0}}, m_Body[0]);
        m_BodyChain = MakeChain(m_Body);
        m_HandChain = MakeChain(m_Hand);
        // Child 1 is the second chain in the solver's array, so the hand must follow the body in
        // MakeSolver.
        SetChildren(*m_BodyChain, {1});
        m_Solver = MakeSolver({m_BodyChain, m_HandChain});
    }

    std::vector<GameObject*> m_Limb;
    std::vector<GameObject*> m_Body;
    std::vector<GameObject*> m_Hand;
    managed::Ref<BodyChain> m_BodyChain;
    managed::Ref<BodyChain> m_HandChain;
    managed::Ref<ChainLookupSolver> m_Solver;
};

TEST_F(BodyChainStepsTest, DefaultsAndTheNodesOfTheBones)
{
    managed::Ref<BodyChain> empty = managed::New<BodyChain>();
    EXPECT_EQ(empty->pinWeight, 0.0f);
    EXPECT_EQ(empty->pullWeight, 1.0f);
    EXPECT_EQ(empty->pushStrength, 0.0f);
    EXPECT_EQ(empty->parentPushShare, 0.0f);
    EXPECT_EQ(empty->reachStrength, 0.1f);
    EXPECT_EQ(empty->reachCurve, ResponseCurve::Squared);
    EXPECT_EQ(empty->pushCurve, ResponseCurve::Squared);
    EXPECT_EQ(empty->nodes->GetLength(), 0);
    EXPECT_EQ(empty->childIndices->GetLength(), 0);
    EXPECT_EQ(empty->distanceConstraints->GetLength(), 0);
    EXPECT_TRUE(empty->bendConstraint);
    EXPECT_FALSE(empty->initiated);

    m_Limb = MakeBones("Limb", kLongLimb);
    managed::Ref<BodyChain> chain = MakeChain(m_Limb, 0.3f, 0.6f);
    EXPECT_EQ(chain->pinWeight, 0.3f);
    EXPECT_EQ(chain->pullWeight, 0.6f);
    ASSERT_EQ(chain->nodes->GetLength(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(NodeOf(*chain, i).transform.Get(), Bone(m_Limb[i]));
    EXPECT_EQ(chain->childIndices->GetLength(), 0);

    // New bones make new nodes.
    Posing::IkNode* first = &NodeOf(*chain, 0);
    // SetBones throws the old nodes away, so state kept on a node, such as weights, offsets and
    // work positions, does not carry over, and pointers from NodeOf must be taken again. A null
    // array raises the managed null reference exception instead of leaving the chain empty.
    chain->SetBones(Transforms({m_Limb[1], m_Limb[2]}).Get());
    ASSERT_EQ(chain->nodes->GetLength(), 2);
    EXPECT_NE(&NodeOf(*chain, 0), first);
    EXPECT_EQ(NodeOf(*chain, 0).transform.Get(), Bone(m_Limb[1]));
    EXPECT_EQ(RaisedClass([&] { chain->SetBones(nullptr); }), "System.NullReferenceException");
}

TEST_F(BodyChainStepsTest, TheCheckReportsTheFirstFailureToTheCallbackOnly)
{
    const struct Case
    {
        const char* name;
        int layout; // 0 three bones, 1 no bones, 2 no node array, 3 the middle bone missing
        const char* warning; // null: valid
    } cases[] = {
        {"three bones", 0, nullptr},
        {"no nodes", 1, Posing::KitTexts::kBodyChainNoNodes},
        {"no node array", 2, Posing::KitTexts::kBodyChainNoNodes},
        {"a node without its bone", 3, Posing::KitTexts::kBodyChainMissingBone},
    };
    m_Limb = MakeBones("Limb", kLongLimb);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        managed::Ref<BodyChain> chain = MakeChain(m_Limb);
        if (c.layout == 1)
            chain->SetBones(Transforms({}).Get());
        if (c.layout == 2)
            chain->nodes = nullptr;
        if (c.layout == 3)
            chain->SetBones(Transforms({m_Limb[0], nullptr, m_Limb[2]}).Get());
        std::vector<std::string> texts;
        managed::Ref<Posing::IkLogCallback> warning =
            Posing::IkLogCallback::Create([&texts](managed::String* m) { texts.push_back(managed::String::ToUTF8(m).c_str()); });
        LogCapture log;
        // The warning flag is shared and outlives a case. Without this reset the first failing
        // case would silence the callback in the next ones, as the last part of this test shows.
        Posing::testing::ResetWarningShown();
        EXPECT_EQ(chain->CheckValid(warning.Get()), c.warning == nullptr);
        ASSERT_EQ(texts.size(), c.warning == nullptr ? 0u : 1u);
        if (c.warning != nullptr)
        {
            EXPECT_EQ(texts[0], c.warning);
        }
        // A null callback changes nothing in the result: a bad chain still fails, and nothing goes
        // to the log in its place.
        EXPECT_EQ(chain->CheckValid(nullptr), c.warning == nullptr);
        EXPECT_TRUE(log.records.empty());
    }

    // Once a warning was shown, nothing more is composed: the check still
    // fails.
    std::vector<std::string> late;
    managed::Ref<Posing::IkLogCallback> warning =
        Posing::IkLogCallback::Create([&late](managed::String* m) { late.push_back(managed::String::ToUTF8(m).c_str()); });
    managed::Ref<BodyChain> empty = managed::New<BodyChain>();
    // This shows a warning by another path and so sets the shared flag. The check on the empty
    // chain must then return false without calling the callback.
    Posing::IkLog::Warn(managed::String::Create("earlier").Get(), nullptr, true);
    EXPECT_FALSE(empty->CheckValid(warning.Get()));
    EXPECT_TRUE(late.empty());
}

// The lengths come from the bone positions: (0,0) to (3,4) is 5, and (3,4) to (11,-2) is √(8² +
// 6²) = 10. A node's length reaches to the next node, so the last one has 0 and the chain has 15.
// The squares are 25 and 100, and their difference, upper minus lower, is -75; the placing of the
// middle joint builds on it.
TEST_F(BodyChainStepsTest, InitiateReadsThePoseTheLengthsAndTheBendConstraint)
{
    managed::Ref<BodyChain> limb = InitiatedLimb(kLongLimb);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_VECTOR_NEAR(NodeOf(*limb, i).workPosition, Position(m_Limb[i]));
    EXPECT_FLOAT_EQ(NodeOf(*limb, 0).length, 5.0f);
    EXPECT_FLOAT_EQ(NodeOf(*limb, 1).length, 10.0f);
    EXPECT_EQ(NodeOf(*limb, 2).length, 0.0f);
    EXPECT_FLOAT_EQ(limb->length, 15.0f);
    EXPECT_FLOAT_EQ(limb->upperLengthSq, 25.0f);
    EXPECT_FLOAT_EQ(limb->lowerLengthSq, 100.0f);
    EXPECT_FLOAT_EQ(limb->lengthSqDifference, -75.0f);
    EXPECT_TRUE(limb->bendConstraint->initiated);
    EXPECT_EQ(limb->bendConstraint->bone2.Get(), Bone(m_Limb[1]));
    EXPECT_EQ(limb->bendConstraint->node3.Get(), &NodeOf(*limb, 2));
    EXPECT_EQ(limb->childShares->GetLength(), 0);

    // A body with two children measures each child's root length; its one
    // node bends nothing.
    MakeBodyWithHand();
    // The foot's first bone is at (0,-2,0) and the body at (0,1,0), so its root length is 3; the
    // hand's is 1. The solver made by MakeBodyWithHand knows only two chains and must be replaced
    // before Initialize, because child index 2 needs a third chain.
    std::vector<GameObject*> foot = MakeBones("Foot", {{0, -2, 0}, {0, -3, 0}}, m_Body[0]);
    managed::Ref<BodyChain> footChain = MakeChain(foot);
    SetChildren(*m_BodyChain, {1, 2});
    m_Solver = MakeSolver({m_BodyChain, m_HandChain, footChain});
    m_Solver->Initialize(Bone(m_Root));
    EXPECT_FLOAT_EQ(m_HandChain->rootLength, 1.0f);
    EXPECT_FLOAT_EQ(footChain->rootLength, 3.0f);
    EXPECT_EQ(m_BodyChain->length, 0.0f);
    EXPECT_FALSE(m_BodyChain->bendConstraint->initiated);
    EXPECT_FALSE(m_HandChain->bendConstraint->initiated);
    EXPECT_EQ(m_BodyChain->childShares->GetLength(), 2);
}

TEST_F(BodyChainStepsTest, TwoBonesAtOnePlaceWarnOnceInPlayAndStopTheLengths)
{
    for (const bool playing : {true, false})
    {
        SCOPED_TRACE(playing ? "in play" : "outside play");
        m_Limb = MakeBones(playing ? "Same" : "Idle", {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}});
        managed::Ref<BodyChain> chain = MakeChain(m_Limb);
        // A marker value. The second and third bones are 1 apart, so measuring on past the
        // coinciding pair would write 1 over the 7. Finding 7 afterwards shows that the measuring
        // stops at the pair.
        NodeOf(*chain, 1).length = 7.0f;
        m_Solver = MakeSolver({chain});
        Posing::testing::ResetWarningShown();
        SetIsWorldPlaying(playing);
        LogCapture log;
        m_Solver->Initialize(Bone(m_Root));
        // Initialize has already measured the pose once. This second reading meets the same pair
        // again and must not add another warning.
        chain->ReadPose(m_Solver->chains.Get(), true);
        // The play state is global, so it is put back before the checks: a failed ASSERT leaves
        // the test at once and would otherwise carry the state into later tests.
        SetIsWorldPlaying(true);

        EXPECT_TRUE(chain->initiated);
        EXPECT_EQ(NodeOf(*chain, 0).length, 0.0f);
        EXPECT_EQ(NodeOf(*chain, 1).length, 7.0f) << "the lengths after the pair are left as they were";
        EXPECT_EQ(chain->upperLengthSq, 0.0f);
        if (!playing)
        {
            EXPECT_TRUE(log.records.empty());
            continue;
        }
        ASSERT_EQ(log.records.size(), 1u) << "one warning in a run";
        EXPECT_EQ(log.records[0].message, std::string(Posing::KitTexts::kBodyChainSamePlaceBefore) + "Same0" +
                                              Posing::KitTexts::kBodyChainSamePlaceBetween + "Same1" +
                                              Posing::KitTexts::kBodyChainSamePlaceAfter);
        EXPECT_EQ(log.records[0].type, kLogTypeWarning);
        EXPECT_EQ(log.records[0].instanceID, Bone(m_Limb[0])->GetInstanceID());
    }
}

TEST_F(BodyChainStepsTest, ReadPoseAddsTheOffsetsAndSharesThePullOfTheChildren)
{
    MakeBodyWithHand();
    std::vector<GameObject*> arm = MakeBones("Arm", kShortLimb, m_Body[0]);
    managed::Ref<BodyChain> armChain = MakeChain(arm, 0.0f, 0.5f);
    SetChildren(*m_BodyChain, {1, 2});
    m_Solver = MakeSolver({m_BodyChain, m_HandChain, armChain});
    m_Solver->Initialize(Bone(m_Root));
    BodyChainArray* chains = m_Solver->chains.Get();

    // The weights, the offset and the push strength are set before ReadPose because it takes them
    // in: the offset is added to the bone position, the weights become shares and reach force, and
    // the span is measured when the chain pushes.
    NodeOf(*m_HandChain, 1).offset = Vector3(0, 0, 2);
    NodeOf(*m_BodyChain, 0).effectorPositionWeight = 0.5f;
    NodeOf(*m_HandChain, 0).effectorPositionWeight = 1.0f;
    NodeOf(*armChain, 0).effectorPositionWeight = 0.5f;
    NodeOf(*armChain, 2).effectorPositionWeight = 1.7f;
    armChain->pushStrength = 1.0f;
    for (const managed::Ref<BodyChain>& chain : *chains)
        chain->ReadPose(chains, true);
    EXPECT_VECTOR_NEAR(NodeOf(*m_HandChain, 1).workPosition, Vector3(2, 1, 2));
    // 0.5 + 1 x 1 + 0.5 x 0.5 share out the children's pulls.
    EXPECT_FLOAT_EQ((*m_BodyChain->childShares)[0], 1.0f / 1.75f);
    // A child's share is its first node's effector weight times its pull weight, over the sum that
    // also holds the body's own weight. The hand gives 1 x 1, the arm 0.5 x 0.5 = 0.25.
    // childPullSum adds the plain pull weights instead: 1 + 0.5 = 1.5.
    EXPECT_FLOAT_EQ((*m_BodyChain->childShares)[1], 0.25f / 1.75f);
    EXPECT_FLOAT_EQ(m_BodyChain->childPullSum, 1.5f);
    EXPECT_FLOAT_EQ(armChain->reachForce, 0.1f) << "the end's weight clamps to 1";
    EXPECT_EQ(m_HandChain->reachForce, 0.0f) << "only a limb reaches";
    EXPECT_FLOAT_EQ(armChain->readSpan, 2.0f);
    EXPECT_EQ(m_HandChain->readSpan, 0.0f) << "measured only for a chain that pushes";
    EXPECT_FLOAT_EQ(m_HandChain->childPullSum, 1.0f);

    // Small pulls are not scaled up, and a NaN end weight reaches nothing.
    NodeOf(*m_BodyChain, 0).effectorPositionWeight = 0.0f;
    NodeOf(*m_HandChain, 0).effectorPositionWeight = 0.2f;
    NodeOf(*armChain, 0).effectorPositionWeight = 0.2f;
    NodeOf(*armChain, 2).effectorPositionWeight = kChainNaN;
    // The sum is now 0 + 0.2 x 1 + 0.2 x 0.5 = 0.3. Below 1 it is not used as a divisor, so the
    // shares stay 0.2 and 0.1; dividing would have made them 2/3 and 1/3 and let weak effectors
    // pull like strong ones.
    m_BodyChain->ReadPose(chains, true);
    armChain->ReadPose(chains, true);
    EXPECT_FLOAT_EQ((*m_BodyChain->childShares)[0], 0.2f);
    EXPECT_FLOAT_EQ((*m_BodyChain->childShares)[1], 0.1f);
    EXPECT_EQ(armChain->reachForce, 0.0f);

    // Not the full body: the pose and lengths only.
    NodeOf(*m_HandChain, 0).effectorPositionWeight = 1.0f;
    NodeOf(*armChain, 2).effectorPositionWeight = 1.0f;
    // With the hand's weight back at 1, a full reading would give the hand 1 / 1.1, so the 0.2
    // still found proves that the shares were left alone. In the same way the arm's end weight of
    // 1 would give a reach force of 0.1.
    m_BodyChain->ReadPose(chains, false);
    armChain->ReadPose(chains, false);
    EXPECT_FLOAT_EQ((*m_BodyChain->childShares)[0], 0.2f);
    EXPECT_EQ(armChain->reachForce, 0.0f);

    // A chain never set up reads nothing.
    managed::Ref<BodyChain> idle = MakeChain(arm);
    // No bone stands at (9,9,9), so the value survives only if ReadPose returns before it touches
    // the nodes.
    NodeOf(*idle, 0).workPosition = Vector3(9, 9, 9);
    idle->ReadPose(chains, true);
    EXPECT_VECTOR_NEAR(NodeOf(*idle, 0).workPosition, Vector3(9, 9, 9));
}

// The push depends on how far the limb is shortened against the span read from the pose. The span
// is 2, so an end at x = 1 is half as far: 1 - 1/2 = 0.5, which the curve turns into 0.25 when
// squared or 0.125 when cubed. The first node moves by this away from the end. An end on the first
// node gives no direction, so nothing moves.
TEST_F(BodyChainStepsTest, ACompressedLimbPushesItsFirstNodeAndPassesAShareToItsParent)
{
    const struct Case
    {
        const char* name;
        float strength;
        ResponseCurve curve;
        Vector3 end;
        Vector3 expectedPush;
    } cases[] = {
        {"half as far: squared", 1.0f, ResponseCurve::Squared, {1, 0, 0}, {-0.25f, 0, 0}},
        {"half as far: linear", 1.0f, ResponseCurve::Linear, {1, 0, 0}, {-0.5f, 0, 0}},
        {"half as far: cubed", 1.0f, ResponseCurve::Cubed, {1, 0, 0}, {-0.125f, 0, 0}},
        {"an unknown curve acts linear", 1.0f, static_cast<ResponseCurve>(7), {1, 0, 0}, {-0.5f, 0, 0}},
        {"by strength", 0.5f, ResponseCurve::Linear, {1, 0, 0}, {-0.25f, 0, 0}},
        {"as far as read", 1.0f, ResponseCurve::Linear, {2, 0, 0}, {0, 0, 0}},
        {"farther than read", 1.0f, ResponseCurve::Linear, {3, 0, 0}, {0, 0, 0}},
        {"the end on the first node", 1.0f, ResponseCurve::Linear, {0, 0, 0}, {0, 0, 0}},
        {"no strength", 0.0f, ResponseCurve::Linear, {1, 0, 0}, {0, 0, 0}},
    };
    m_Body = MakeBones("Body", {{0, 1, 0}});
    m_Limb = MakeBones("Limb", kShortLimb, m_Body[0]);
    m_BodyChain = MakeChain(m_Body);
    managed::Ref<BodyChain> limb = MakeChain(m_Limb);
    SetChildren(*m_BodyChain, {1});
    m_Solver = MakeSolver({m_BodyChain, limb});
    m_Solver->Initialize(Bone(m_Root));
    BodyChainArray* chains = m_Solver->chains.Get();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The strength must be set before ReadPose, which measures the span just for a chain that
        // pushes. Reading again in each case also puts the nodes back, so pushes do not add up
        // from case to case.
        limb->pushStrength = c.strength;
        limb->pushCurve = c.curve;
        limb->parentPushShare = 0.5f;
        m_BodyChain->ReadPose(chains, true);
        limb->ReadPose(chains, true);
        NodeOf(*limb, 2).workPosition = c.end;
        // Push is called on the body alone and runs the child's push on the way. The body has no
        // push of its own and returns zero, yet it moves by the limb's parentPushShare: with 0.5,
        // a push of -0.25 takes the body from (0,1,0) to (-0.125,1,0).
        EXPECT_VECTOR_NEAR(m_BodyChain->Push(chains), Vector3(0, 0, 0)) << "the body does not push";
        EXPECT_VECTOR_NEAR(NodeOf(*limb, 0).workPosition, c.expectedPush);
        EXPECT_VECTOR_NEAR(NodeOf(*limb, 2).workPosition, c.end);
        EXPECT_VECTOR_NEAR(NodeOf(*m_BodyChain, 0).workPosition, Vector3(0, 1, 0) + c.expectedPush * 0.5f);
    }

    // A chain of two nodes has no end to push from.
    managed::Ref<BodyChain> pair = MakeChain({m_Limb[0], m_Limb[1]});
    m_Solver = MakeSolver({pair});
    m_Solver->Initialize(Bone(m_Root));
    pair->pushStrength = 1.0f;
    pair->ReadPose(m_Solver->chains.Get(), true);
    // The second node is moved to half its distance, so a three-node limb in this state would
    // push; the zero result comes from the number of nodes.
    NodeOf(*pair, 1).workPosition = Vector3(0.5f, 0.5f, 0);
    EXPECT_VECTOR_NEAR(pair->Push(m_Solver->chains.Get()), Vector3(0, 0, 0));
    EXPECT_VECTOR_NEAR(NodeOf(*pair, 0).workPosition, Vector3(0, 0, 0));
}

TEST_F(BodyChainStepsTest, ALimbReachesAlongItsLineByItsEndWeight)
{
    // The limb's full length, two sides of √2, about 2.83. The stretch is the end's distance over
    // this length, clamped to 1 plus or minus the reach force, and k is its excess over the lower
    // bound. At distance 4 that is 1.1 - 0.9 = 0.2, a move of about 0.57. At distance 1 the ratio
    // 0.35 clamps to 0.9, so k is 0 and nothing moves.
    const float length = 2.0f * std::sqrt(2.0f);
    const struct Case
    {
        const char* name;
        float strength, endWeight, firstWeight;
        ResponseCurve curve;
        Vector3 end;
        float move; // along +x, of the end; the first node by (1 - its weight)
    } cases[] = {
        // stretched to 4 / 2.83: clamped to 1.1, so k = 0.2, squared 0.04
        {"stretched: squared", 0.1f, 1.0f, 0.0f, ResponseCurve::Squared, {4, 0, 0}, length * 0.04f},
        {"stretched: linear", 0.1f, 1.0f, 0.0f, ResponseCurve::Linear, {4, 0, 0}, length * 0.2f},
        {"a pinned first node stays", 0.1f, 1.0f, 1.0f, ResponseCurve::Linear, {4, 0, 0}, length * 0.2f},
        {"compressed to the limit: nothing", 0.1f, 1.0f, 0.0f, ResponseCurve::Linear, {1, 0, 0}, 0.0f},
        {"no end weight: nothing", 0.1f, 0.0f, 0.0f, ResponseCurve::Linear, {4, 0, 0}, 0.0f},
        {"no strength: nothing", 0.0f, 1.0f, 0.0f, ResponseCurve::Linear, {4, 0, 0}, 0.0f},
        {"the end on the first node: nothing", 0.1f, 1.0f, 0.0f, ResponseCurve::Linear, {0, 0, 0}, 0.0f},
    };
    managed::Ref<BodyChain> limb = InitiatedLimb(kShortLimb);
    BodyChainArray* chains = m_Solver->chains.Get();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        limb->reachStrength = c.strength;
        limb->reachCurve = c.curve;
        NodeOf(*limb, 0).effectorPositionWeight = c.firstWeight;
        NodeOf(*limb, 2).effectorPositionWeight = c.endWeight;
        // ReadPose turns the strength and the end weight into the reach force that Reach uses, so
        // both are set before it. The end is moved after it, since the reading puts the nodes back
        // on their bones.
        limb->ReadPose(chains, true);
        NodeOf(*limb, 2).workPosition = c.end;
        limb->Reach(chains);
        EXPECT_VECTOR_NEAR(NodeOf(*limb, 2).workPosition, Vector3(c.end.x == 0 ? 0 : c.end.x + c.move, 0, 0));
        EXPECT_VECTOR_NEAR(NodeOf(*limb, 0).workPosition, Vector3(c.move * (1.0f - c.firstWeight), 0, 0));
        // Reach shifts the two outer nodes along their line and leaves the middle one where it
        // was, so the bone lengths are not right until a later step places the middle joint.
        EXPECT_VECTOR_NEAR(NodeOf(*limb, 1).workPosition, Vector3(1, 1, 0));
    }
}

TEST_F(BodyChainStepsTest, TheMiddleJointIsPlacedInTheBendPlaneAndNeverQuiteStraight)
{
    // Beyond its reach the limb is solved as if the end were at 0.999 of 15, that is 14.985. The
    // middle then lies (14.985² - 75) / (2 x 14.985) = 4.99 along the line and about 0.32 off it.
    // This small bend keeps a bend direction; a fully stretched limb would have none.
    const float beyond = 15.0f * 0.999f;
    const float beyondAlong = (beyond * beyond - 75.0f) * 0.5f / beyond;
    const struct Case
    {
        const char* name;
        Vector3 end;
        bool useBend;
        Vector3 expectedMiddle;
    } cases[] = {
        {"within reach, bent as read", {8, 0, 0}, false, {-0.6875f, std::sqrt(25.0f - 0.6875f * 0.6875f), 0}},
        {"beyond reach, 0.999 of the length", {20, 0, 0}, false, {beyondAlong, std::sqrt(25.0f - beyondAlong * beyondAlong), 0}},
        {"toward the bend constraint's direction", {8, 0, 0}, true, {-0.6875f, 0, std::sqrt(25.0f - 0.6875f * 0.6875f)}},
        {"the end on the first node: nothing", {0, 0, 0}, false, {3, 4, 0}},
    };
    // For an end at distance 8 the cosine rule puts the middle at (8² + 25 - 100) / (2 x 8) = -11
    // / 16 = -0.6875 along the line, which is behind the first node because the lower bone is
    // longer than the distance. The rest of the 5, about 4.95, goes across the line: toward +y as
    // the pose was bent, or toward +z when the constraint with weight 1 is used.
    managed::Ref<BodyChain> limb = InitiatedLimb(kLongLimb);
    BodyChainArray* chains = m_Solver->chains.Get();
    limb->bendConstraint->weight = 1.0f;
    limb->bendConstraint->direction = Vector3(0, 0, 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        limb->ReadPose(chains, true);
        NodeOf(*limb, 2).workPosition = c.end;
        limb->SolveTrigonometric(chains, c.useBend);
        const Vector3 middle = NodeOf(*limb, 1).workPosition;
        EXPECT_VECTOR_NEAR(middle, c.expectedMiddle);
        EXPECT_VECTOR_NEAR(NodeOf(*limb, 2).workPosition, c.end) << "the end node stays";
        if (c.end.x == 0)
            continue;
        // The lower bone is measured to the point the limb can reach, not to the end node. For an
        // end at x = 20 the node stays there, while the 10 holds to x = 14.985.
        const Vector3 reached(std::fmin(c.end.x, beyond), 0, 0);
        EXPECT_NEAR(Span(middle, Vector3(0, 0, 0)), 5.0f, 1e-4f);
        EXPECT_NEAR(Span(middle, reached), 10.0f, 1e-4f);
    }

    // A chain set up later than the placement call, or of other than three
    // nodes, is not placed.
    managed::Ref<BodyChain> idle = MakeChain(m_Limb);
    NodeOf(*idle, 1).workPosition = Vector3(7, 7, 7);
    idle->SolveTrigonometric(chains, false);
    EXPECT_VECTOR_NEAR(NodeOf(*idle, 1).workPosition, Vector3(7, 7, 7));
}

TEST_F(BodyChainStepsTest, ChildrenPullTheirParentUnlessItIsPinned)
{
    const struct Case
    {
        const char* name;
        float pin;
        bool idleSecondChild;
        Vector3 body;
    } cases[] = {
        {"unpinned", 0.0f, false, {2, 1, 0}},
        {"a quarter pinned", 0.25f, false, {1.5f, 1, 0}},
        {"pinned", 1.0f, false, {0, 1, 0}},
        {"a pin of 1.7 clamps to pinned", 1.7f, false, {0, 1, 0}},
        {"a NaN pin counts as 0", kChainNaN, false, {2, 1, 0}},
        {"an idle second child halves the pull", 0.0f, true, {1, 1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // New bones and chains for each case, so neither a pin nor a moved node stays from the
        // case before.
        MakeBodyWithHand();
        if (c.idleSecondChild)
        {
            std::vector<GameObject*> other = MakeBones("Other", {{-1, 1, 0}, {-2, 1, 0}}, m_Body[0]);
            // The second child is not moved and so asks nothing of the body, but its pull weight
            // still counts in the sum of 2. The hand's pull is divided by it, and the body goes 1
            // instead of 2.
            SetChildren(*m_BodyChain, {1, 2});
            m_Solver = MakeSolver({m_BodyChain, m_HandChain, MakeChain(other)});
        }
        m_BodyChain->pinWeight = c.pin;
        m_Solver->Initialize(Bone(m_Root));
        BodyChainArray* chains = m_Solver->chains.Get();
        for (const managed::Ref<BodyChain>& chain : *chains)
            chain->ReadPose(chains, true);

        NodeOf(*m_HandChain, 1).workPosition = Vector3(4, 1, 0);
        // The correction runs from the hand's end to the body. With the end at x = 4, the hand's
        // first node goes to 3 to keep the bone length 1, and the body would go to 2 to keep the
        // root length 1. The pin takes its part of that move away: 2 x (1 - 0.25) = 1.5.
        m_BodyChain->SolveEndToRoot(chains);
        EXPECT_VECTOR_NEAR(NodeOf(*m_HandChain, 1).workPosition, Vector3(4, 1, 0));
        EXPECT_VECTOR_NEAR(NodeOf(*m_HandChain, 0).workPosition, Vector3(3, 1, 0));
        EXPECT_VECTOR_NEAR(NodeOf(*m_BodyChain, 0).workPosition, c.body);

        // Back from the body, the hand keeps its root length and its bone
        // lengths.
        m_BodyChain->SolveRootToEnd(4, chains, NodeOf(*m_BodyChain, 0).workPosition);
        EXPECT_VECTOR_NEAR(NodeOf(*m_BodyChain, 0).workPosition, c.body);
        const Vector3 first = NodeOf(*m_HandChain, 0).workPosition;
        EXPECT_NEAR(Span(first, c.body), 1.0f, 1e-5f);
        EXPECT_NEAR(Span(NodeOf(*m_HandChain, 1).workPosition, first), 1.0f, 1e-5f);
        EXPECT_VECTOR_NEAR(first, c.body + (c.body.x < 3 ? Vector3(1, 0, 0) : Vector3(-1, 0, 0)));
    }
}

// The iteration count is held between 2 and 4 for the spacing, so 0 and 1 act like 2, and 10 acts
// like 4. The sides rest 2 apart and start 6 apart. With a stretch elasticity of 0.5 each pass
// halves the excess of 4: after two passes 1 is left (3 apart), after three 0.5, after four 0.25.
TEST_F(BodyChainStepsTest, TheSpacingIsSolvedTwoToFourTimesPerPassBackFromTheRoot)
{
    const struct Case
    {
        int32_t iterations;
        float distance; // a stretch of 4 halved once per spacing pass
    } cases[] = {{0, 3.0f}, {1, 3.0f}, {2, 3.0f}, {3, 2.5f}, {4, 2.25f}, {10, 2.25f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.iterations);
        m_Body = MakeBones("Body", {{0, 5, 0}});
        std::vector<GameObject*> left = MakeBones("Left", {{-1, 0, 0}});
        std::vector<GameObject*> right = MakeBones("Right", {{1, 0, 0}});
        m_BodyChain = MakeChain(m_Body);
        AddConstraint(*m_BodyChain, managed::New<ChainDistanceConstraint>(Bone(left[0]), Bone(right[0]), 0.0f, 0.5f));
        managed::Ref<BodyChain> leftChain = MakeChain(left);
        managed::Ref<BodyChain> rightChain = MakeChain(right);
        // The two sides are not made children of the body, so no root length holds them and the
        // constraint alone moves them. It still finds them, because the solver looks a bone up in
        // all its chains.
        m_Solver = MakeSolver({m_BodyChain, leftChain, rightChain});
        m_Solver->Initialize(Bone(m_Root));
        BodyChainArray* chains = m_Solver->chains.Get();
        m_BodyChain->ReadPose(chains, true);
        NodeOf(*rightChain, 0).workPosition = Vector3(5, 0, 0);

        m_BodyChain->SolveRootToEnd(c.iterations, chains, NodeOf(*m_BodyChain, 0).workPosition);
        const Vector3 l = NodeOf(*leftChain, 0).workPosition;
        const Vector3 r = NodeOf(*rightChain, 0).workPosition;
        EXPECT_FLOAT_EQ(Span(l, r), c.distance);
        // The sides start at -1 and 5. Equal and opposite moves keep the sum at 4, whatever the
        // number of passes.
        EXPECT_FLOAT_EQ(l.x + r.x, 4.0f) << "both sides give way alike";
        EXPECT_VECTOR_NEAR(NodeOf(*m_BodyChain, 0).workPosition, Vector3(0, 5, 0));
    }
}

// The hand's first node is put 3 from the body while its root length is 1, so 2 must be made up.
// The hand's share says how much the body covers: 1 moves the body to x = 2, 0 brings the hand
// back to x = 1, and 0.5 moves both by 1. The first pass closes the gap, so the further ones
// change nothing.
TEST_F(BodyChainStepsTest, SpacingPutsEachChildAtItsRootLengthByTheChildsShare)
{
    const struct Case
    {
        const char* name;
        float handWeight; // the hand's first node's effector weight: the body's share
        Vector3 body, handFirst;
    } cases[] = {
        {"the body follows a held hand", 1.0f, {2, 1, 0}, {3, 1, 0}},
        {"a free hand is pulled back", 0.0f, {0, 1, 0}, {1, 1, 0}},
        {"by half", 0.5f, {1, 1, 0}, {2, 1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeBodyWithHand();
        // Spacing runs only for a chain with distance constraints; this one
        // never moves its nodes.
        AddConstraint(*m_BodyChain, managed::New<ChainDistanceConstraint>(Bone(m_Body[0]), Bone(m_Hand[0]), 1.0f, 1.0f));
        m_Solver->Initialize(Bone(m_Root));
        BodyChainArray* chains = m_Solver->chains.Get();
        // The weight goes in before ReadPose, which turns it into the child's share; set later it
        // would have no effect on this solve.
        NodeOf(*m_HandChain, 0).effectorPositionWeight = c.handWeight;
        m_BodyChain->ReadPose(chains, true);
        NodeOf(*m_HandChain, 0).workPosition = Vector3(3, 1, 0);
        m_BodyChain->SolveRootToEnd(1, chains, NodeOf(*m_BodyChain, 0).workPosition);
        EXPECT_VECTOR_NEAR(NodeOf(*m_BodyChain, 0).workPosition, c.body);
        EXPECT_VECTOR_NEAR(NodeOf(*m_HandChain, 0).workPosition, c.handFirst);
    }
}

TEST_F(BodyChainStepsTest, ADistanceConstraintYieldsByItsElasticityAndSharesByThePulls)
{
    const struct Case
    {
        const char* name;
        float compress, stretch, pull1, pull2;
        float secondX; // the second node's solved x; the first starts at -1, the rest distance is 2
        bool rigid;
        float shareOfFirst;
        float firstAfter, secondAfter;
    } cases[] = {
        {"both elasticities 1: never moves", 1.0f, 1.0f, 1.0f, 1.0f, 3.0f, false, 0.5f, -1.0f, 3.0f},
        {"above 1 clamps to 1", 1.5f, 2.0f, 1.0f, 1.0f, 3.0f, false, 0.5f, -1.0f, 3.0f},
        {"rigid, equal pulls", 0.0f, 0.0f, 1.0f, 1.0f, 3.0f, true, 0.5f, 0.0f, 2.0f},
        {"rigid, the first pulling", 0.0f, 0.0f, 1.0f, 0.0f, 3.0f, true, 0.0f, -1.0f, 1.0f},
        {"rigid, the second pulling", 0.0f, 0.0f, 0.0f, 1.0f, 3.0f, true, 1.0f, 1.0f, 3.0f},
        {"NaN elasticities count as 0: rigid", kChainNaN, kChainNaN, 1.0f, 1.0f, 3.0f, true, 0.5f, 0.0f, 2.0f},
        {"negative ones clamp to 0: rigid", -1.0f, -0.5f, 1.0f, 1.0f, 3.0f, true, 0.5f, 0.0f, 2.0f},
        {"stretched, half elastic", 0.0f, 0.5f, 1.0f, 0.0f, 3.0f, false, 0.5f, -0.5f, 2.5f},
        {"compressed with no compress elasticity", 0.0f, 0.5f, 1.0f, 1.0f, 0.0f, false, 0.5f, -1.5f, 0.5f},
        {"compressed, half elastic", 0.5f, 0.0f, 1.0f, 1.0f, 0.0f, false, 0.5f, -1.25f, 0.25f},
        {"stretched with no stretch elasticity", 0.5f, 0.0f, 1.0f, 1.0f, 3.0f, false, 0.5f, 0.0f, 2.0f},
        {"at the rest distance: nothing", 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, true, 0.5f, -1.0f, 1.0f},
    };
    // A constraint is rigid when both elasticities end up 0 after clamping. Only then do the pulls
    // decide the split: with pulls 1 and 0 the first node stays and the second moves the whole 2,
    // from 3 to 1. Otherwise the split is equal, as the half elastic case with the same pulls
    // shows.
    std::vector<GameObject*> first = MakeBones("First", {{-1, 0, 0}});
    std::vector<GameObject*> second = MakeBones("Second", {{1, 0, 0}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        managed::Ref<BodyChain> chain1 = MakeChain(first, 0.0f, c.pull1);
        managed::Ref<BodyChain> chain2 = MakeChain(second, 0.0f, c.pull2);
        managed::Ref<ChainDistanceConstraint> constraint =
            managed::New<ChainDistanceConstraint>(Bone(first[0]), Bone(second[0]), c.compress, c.stretch);
        AddConstraint(*chain1, constraint);
        m_Solver = MakeSolver({chain1, chain2});
        m_Solver->Initialize(Bone(m_Root));
        EXPECT_EQ(constraint->chain1.Get(), chain1.Get());
        EXPECT_EQ(constraint->node2.Get(), &NodeOf(*chain2, 0));
        EXPECT_FLOAT_EQ(constraint->get_RestDistance(), 2.0f);
        EXPECT_EQ(constraint->get_Rigid(), c.rigid);
        EXPECT_FLOAT_EQ(constraint->shareOfFirst, c.shareOfFirst);
        EXPECT_FLOAT_EQ(constraint->shareOfSecond, 1.0f - c.shareOfFirst);

        // Moved after Initialize, because the rest distance of 2 is taken from the bone positions
        // there.
        NodeOf(*chain2, 0).workPosition = Vector3(c.secondX, 0, 0);
        constraint->Solve();
        EXPECT_VECTOR_NEAR(NodeOf(*chain1, 0).workPosition, Vector3(c.firstAfter, 0, 0));
        EXPECT_VECTOR_NEAR(NodeOf(*chain2, 0).workPosition, Vector3(c.secondAfter, 0, 0));
    }
}

// While a chain is initiated, its constraints ask the solver for the chains of their two bones. A
// solver that does not implement the lookup, or a lookup that returns null, ends in a null
// reference exception. It leaves Initialize halfway, so neither the chain nor the solver counts as
// set up.
TEST_F(BodyChainStepsTest, ADistanceConstraintNeedsTheChainsOfItsBones)
{
    std::vector<GameObject*> first = MakeBones("First", {{-1, 0, 0}});
    std::vector<GameObject*> second = MakeBones("Second", {{1, 0, 0}});
    GameObject& stray = MakeGameObject("Stray", m_Root, Vector3f(0, 2, 0));
    const struct Case
    {
        const char* name;
        bool lookup;
        GameObject* secondBone;
    } cases[] = {
        {"a solver without a chain lookup", false, second[0]},
        {"a bone in no chain", true, &stray},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        managed::Ref<BodyChain> chain1 = MakeChain(first);
        // The first bone can be found wherever there is a lookup, so in the second case the stray
        // bone alone causes the failure.
        AddConstraint(*chain1, managed::New<ChainDistanceConstraint>(Bone(first[0]), Bone(c.secondBone), 0.0f, 0.0f));
        managed::Ref<ChainHolderSolver> solver;
        if (c.lookup)
            solver = MakeSolver({chain1, MakeChain(second)});
        else
            solver = MakeSolver<ChainHolderSolver>({chain1, MakeChain(second)});
        EXPECT_EQ(RaisedClass([&] { solver->Initialize(Bone(m_Root)); }), "System.NullReferenceException");
        EXPECT_FALSE(chain1->initiated);
        EXPECT_FALSE(solver->get_IsInitialized());
    }
}
// The procedural figure's body and limbs as the full-body solver chains
// them: the first spine bone as the body, the arms and legs as its children,
// the shoulders and hips held apart by four distance constraints.
class FigureChainsTest : public BodyChainTest
{
protected:
    void MakeFigureChains()
    {
        m_Set = Posing::BuildBipedFigure(Bone(m_Root), Posing::BipedFigureOptions());
        Posing::BipedBoneSet& set = *m_Set;
        managed::Ref<Posing::TransformArray> body = managed::NewArray<managed::Ref<VeltoEngine::Transform>>(1);
        (*body)[0] = (*set.spine)[0];
        m_Chains[0] = managed::New<BodyChain>(0.0f, 1.0f, body.Get());
        // This order fixes the chain numbers: 1 left arm, 2 right arm, 3 left leg, 4 right leg,
        // with the body at 0. The child indices, the constraints below and the tests that pick a
        // limb by number depend on it.
        VeltoEngine::Transform* limbs[4][3] = {{set.leftUpperArm.Get(), set.leftLowerArm.Get(), set.leftHand.Get()},
                                               {set.rightUpperArm.Get(), set.rightLowerArm.Get(), set.rightHand.Get()},
                                               {set.leftUpperLeg.Get(), set.leftLowerLeg.Get(), set.leftFoot.Get()},
                                               {set.rightUpperLeg.Get(), set.rightLowerLeg.Get(), set.rightFoot.Get()}};
        for (int32_t i = 0; i < 4; ++i)
        {
            managed::Ref<Posing::TransformArray> bones = managed::NewArray<managed::Ref<VeltoEngine::Transform>>(3);
            for (int32_t j = 0; j < 3; ++j)
                (*bones)[j] = limbs[i][j];
            m_Chains[i + 1] = managed::New<BodyChain>(0.0f, 1.0f, bones.Get());
        }
        SetChildren(*m_Chains[0], {1, 2, 3, 4});
        // The first two constraints run diagonally from a shoulder to the opposite hip. With
        // elasticities 0 and 1 they are restored in full when too short and left alone when too
        // long. The last two, between the shoulders and between the hips, are rigid and keep both
        // widths.
        AddConstraint(*m_Chains[0], managed::New<ChainDistanceConstraint>(limbs[0][0], limbs[3][0], 0.0f, 1.0f));
        AddConstraint(*m_Chains[0], managed::New<ChainDistanceConstraint>(limbs[1][0], limbs[2][0], 0.0f, 1.0f));
        AddConstraint(*m_Chains[0], managed::New<ChainDistanceConstraint>(limbs[0][0], limbs[1][0], 0.0f, 0.0f));
        AddConstraint(*m_Chains[0], managed::New<ChainDistanceConstraint>(limbs[2][0], limbs[3][0], 0.0f, 0.0f));
        m_Solver = MakeSolver({m_Chains[0], m_Chains[1], m_Chains[2], m_Chains[3], m_Chains[4]});
        m_Solver->Initialize(Bone(m_Root));
        ASSERT_TRUE(m_Solver->get_IsInitialized());
    }
    // One solve of the chains in the full-body solver's order, without
    // effectors.
    void SolveOnce(int32_t iterations)
    {
        BodyChainArray* chains = m_Solver->chains.Get();
        // The chains are read before the first step because the root's steps also work on the
        // nodes of its children.
        for (const managed::Ref<BodyChain>& chain : *chains)
            chain->ReadPose(chains, true);
        BodyChain& root = *m_Chains[0];
        for (int32_t i = 0; i < iterations; ++i)
        {
            root.Push(chains);
            root.Reach(chains);
            root.SolveTrigonometric(chains, false);
            root.SolveEndToRoot(chains);
            // The root gets its own current position, so this pass does not draw the body to
            // another place.
            root.SolveRootToEnd(iterations, chains, NodeOf(root, 0).workPosition);
        }
        // The last placing uses the bend constraints, which the ones in the loop leave out. It
        // follows the loop because the passes move the outer nodes, and it runs even with no
        // iterations.
        root.SolveTrigonometric(chains, true);
    }

    managed::Ref<Posing::BipedBoneSet> m_Set;
    managed::Ref<BodyChain> m_Chains[5];
    managed::Ref<ChainLookupSolver> m_Solver;
};

// In the built pose the lengths, spans and distances already fit, so each correction should come
// out as zero. LimitBend is compared bit by bit, since a limb bent the right way must not be
// written differently at all; the solve recomputes positions in floats and is allowed 1e-4.
TEST_F(FigureChainsTest, AtRestEveryStepGivesTheFigureBackItsOwnPose)
{
    MakeFigureChains();
    for (int32_t limb = 1; limb <= 4; ++limb)
    {
        Posing::LimbBendConstraint& bend = *m_Chains[limb]->bendConstraint;
        ChainPoseRecord before;
        for (int32_t i = 0; i < 3; ++i)
            before.Add(*NodeOf(*m_Chains[limb], i).transform);
        bend.LimitBend(1.0f, 1.0f);
        ChainPoseRecord after;
        for (int32_t i = 0; i < 3; ++i)
            after.Add(*NodeOf(*m_Chains[limb], i).transform);
        EXPECT_TRUE(after.SameBitsAs(before)) << "limb " << limb << " is not folded the wrong way";
    }
    // With 0 iterations the loop is skipped and the final placing is tested alone.
    for (const int32_t iterations : {0, 1, 4})
    {
        SCOPED_TRACE(iterations);
        SolveOnce(iterations);
        for (const managed::Ref<BodyChain>& chain : *m_Solver->chains)
            for (const managed::Ref<Posing::IkNode>& node : *chain->nodes)
                EXPECT_TRUE(VectorsNear(node->workPosition, node->transform->get_position(), 1e-4f))
                    << managed::String::ToUTF8(node->transform->get_name().Get()).c_str() << ": " << VectorText(node->workPosition);
    }
}

TEST_F(FigureChainsTest, AHandDrawnAwayKeepsTheArmsLengthsAndTheShoulderOnTheBody)
{
    MakeFigureChains();
    BodyChainArray* chains = m_Solver->chains.Get();
    for (const managed::Ref<BodyChain>& chain : *chains)
        chain->ReadPose(chains, true);
    BodyChain& root = *m_Chains[0];
    BodyChain& leftArm = *m_Chains[1];
    const Vector3 hand = NodeOf(leftArm, 2).workPosition;
    NodeOf(leftArm, 2).workPosition = hand + Vector3(-0.3f, 0, 0);
    // The first pass carries the hand's move of 0.3 up to the body, where the arm is one of four
    // children with equal pull and gets just a part of it. The second pass starts at the body and
    // sets the lengths again, so it must come last for the three distances below to hold.
    root.SolveEndToRoot(chains);
    root.SolveRootToEnd(4, chains, NodeOf(root, 0).workPosition);

    EXPECT_NEAR(Span(NodeOf(leftArm, 0).workPosition, NodeOf(root, 0).workPosition), leftArm.rootLength, 1e-5f);
    EXPECT_NEAR(Span(NodeOf(leftArm, 1).workPosition, NodeOf(leftArm, 0).workPosition), NodeOf(leftArm, 0).length, 1e-5f);
    EXPECT_NEAR(Span(NodeOf(leftArm, 2).workPosition, NodeOf(leftArm, 1).workPosition), NodeOf(leftArm, 1).length, 1e-5f);
    EXPECT_LT(NodeOf(root, 0).workPosition.x, NodeOf(root, 0).transform->get_position().x) << "the body is drawn toward the hand";
    // The hand does not have to keep the full 0.3, as the restored lengths draw it back, but it
    // must end on the side it was drawn to.
    EXPECT_LT(NodeOf(leftArm, 2).workPosition.x, hand.x);
}
} // namespace
} // namespace posingtest
