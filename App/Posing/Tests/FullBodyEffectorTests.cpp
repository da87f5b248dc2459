/*
 * Exercises one full-body effector on its own, driving by hand the calls that a solver would make
 * around it. The fixture builds a small skeleton, registers its bones as solver nodes and hands
 * out effectors that are not yet initiated. A test then initiates an effector, sets weights,
 * targets or offsets on it, runs the preparing steps and calls Update. Results are read from the
 * solver's nodes, since the effector writes there and leaves the bones where they are. The order
 * matters: Initiate binds the nodes, the preparing steps clamp weights and spread offsets, and
 * Update relies on both.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/Tests/FullBodyTestSupport.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/WorldPlaying.h"

namespace posingtest
{
using Posing::FullBodyEffector;
using Posing::IkNode;
using VeltoEngine::Quaternion;
using ShellTransform = VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A body with two thighs below it, two upper arms beside its top and a hand
// out to the left; every bone a node of the solver unless a test says not.
class FullBodyEffectorTest : public FullBodyTest
{
protected:
    // Positions are given in world space although the bones are parented: the thigh at y 0.9 under
    // the body at y 1.0 later yields a local offset of -0.1. The hand can be left out of the
    // solver so that CheckValid meets a bone that exists but has no node.
    void MakeBody(bool handInSolver = true)
    {
        m_Body = Bone("Body", nullptr, Vector3(0.0f, 1.0f, 0.0f));
        m_LeftThigh = Bone("LeftThigh", m_Body, Vector3(-0.1f, 0.9f, 0.0f));
        m_RightThigh = Bone("RightThigh", m_Body, Vector3(0.1f, 0.9f, 0.0f));
        m_LeftArm = Bone("LeftArm", m_Body, Vector3(-0.2f, 1.4f, 0.0f));
        m_RightArm = Bone("RightArm", m_Body, Vector3(0.2f, 1.4f, 0.0f));
        m_Hand = Bone("LeftHand", m_LeftArm, Vector3(-0.8f, 1.4f, 0.0f));
        for (ShellTransform* bone : {m_Body, m_LeftThigh, m_RightThigh, m_LeftArm, m_RightArm})
            m_Solver->AddNode(bone);
        if (handInSolver)
            m_Solver->AddNode(m_Hand);
    }
    managed::Ref<FullBodyEffector> BodyEffector()
    {
        // The two thighs are child bones, so they follow when the body node is moved. No plane
        // bones are set, which is what keeps this one from being an end effector.
        return managed::New<FullBodyEffector>(m_Body, Transforms({m_LeftThigh, m_RightThigh}).Get());
    }
    managed::Ref<FullBodyEffector> HandEffector()
    {
        // The effector comes back before Initiate, so a caller can still change its bones. With
        // all three plane bones set, Initiate turns on both isEndEffector and usePlaneNodes.
        managed::Ref<FullBodyEffector> hand = managed::New<FullBodyEffector>(m_Hand, Transforms({}).Get());
        hand->planeBone1 = m_LeftArm;
        hand->planeBone2 = m_RightArm;
        hand->planeBone3 = m_Body;
        return hand;
    }
    // The steps the solver runs before its iterations.
    static void Prepare(FullBodyEffector& effector, bool fullBody = true)
    {
        // Clearing comes first because PrepareSolve adds the effector's offset to its nodes, and
        // an earlier solve's share would otherwise pile up. CopyTarget must precede PrepareSolve,
        // which passes the effector's rotation on to the node.
        effector.ClearNodeOffsets();
        effector.CopyTarget();
        effector.PrepareSolve(fullBody);
    }

    // These stay null until MakeBody runs. GoogleTest constructs a new fixture for each test, so
    // no bone carries over from one test to the next.
    ShellTransform* m_Body = nullptr;
    ShellTransform* m_LeftThigh = nullptr;
    ShellTransform* m_RightThigh = nullptr;
    ShellTransform* m_LeftArm = nullptr;
    ShellTransform* m_RightArm = nullptr;
    ShellTransform* m_Hand = nullptr;
};

TEST_F(FullBodyEffectorTest, ANewEffectorHasPlaceholderNodesAndItsDefaults)
{
    managed::Ref<FullBodyEffector> effector = managed::New<FullBodyEffector>();
    // A fatal check, because the node is dereferenced further down.
    ASSERT_TRUE(effector->node);
    EXPECT_TRUE(effector->planeNode1 && effector->planeNode2 && effector->planeNode3);
    // The placeholders must be separate objects; a shared one would let a write to the effector's
    // node change a plane node too.
    EXPECT_NE(effector->node.Get(), effector->planeNode1.Get());
    EXPECT_EQ(effector->childBones->GetLength(), 0);
    EXPECT_TRUE(effector->moveChildNodes);
    EXPECT_FALSE(effector->isEndEffector);
    EXPECT_EQ(effector->positionWeight, 0.0f);
    // The default rotation has to be the identity with w = 1, since four zeros would be no
    // rotation at all.
    EXPECT_TRUE(SameBits(effector->rotation, Quaternion(0.0f, 0.0f, 0.0f, 1.0f)));
    // An effector never initiated can still be cleared and updated.
    effector->ClearNodeOffsets();
    EXPECT_TRUE(SameBits(effector->node->offset, Vector3(0.0f, 0.0f, 0.0f)));
}

TEST_F(FullBodyEffectorTest, AnEffectorStoredWithoutChildBonesHasNone)
{
    MakeBody();
    // A null child array is accepted here and ends up as an empty childNodes array, so loops over
    // the children need no null check.
    managed::Ref<FullBodyEffector> body = managed::New<FullBodyEffector>(m_Body, nullptr);
    EXPECT_TRUE(body->CheckValid(m_Solver.Get(), nullptr));
    body->Initiate(m_Solver.Get());
    EXPECT_EQ(body->childNodes->GetLength(), 0);
    // At weight 1 the node goes the whole way to the target, so the expected position below is the
    // target itself.
    body->positionWeight = 1.0f;
    body->position = Vector3(0.0f, 2.0f, 0.0f);
    Prepare(*body);
    body->Update();
    EXPECT_LT(Gap(body->node->workPosition, Vector3(0.0f, 2.0f, 0.0f)), 1e-6f);
}

TEST_F(FullBodyEffectorTest, InitiateFindsTheNodesAndTargetsTheBoneWhereItIs)
{
    MakeBody();
    // The turn makes the body's rotation differ from the effector's default identity. Without it,
    // the rotation check below would pass even if Initiate never read the bone.
    m_Body->set_rotation(Quaternion::Euler(0.0f, 30.0f, 0.0f));
    managed::Ref<FullBodyEffector> body = BodyEffector();
    body->Initiate(m_Solver.Get());
    EXPECT_EQ(body->node.Get(), m_Solver->NodeOf(m_Body).Get());
    // Fatal, because the next two lines index the array. Nodes must keep the order of childBones,
    // as childLocalOffsets is matched to them by index.
    ASSERT_EQ(body->childNodes->GetLength(), 2);
    EXPECT_EQ((*body->childNodes)[0].Get(), m_Solver->NodeOf(m_LeftThigh).Get());
    EXPECT_EQ((*body->childNodes)[1].Get(), m_Solver->NodeOf(m_RightThigh).Get());
    EXPECT_EQ(body->childLocalOffsets->GetLength(), 2);
    EXPECT_FALSE(body->isEndEffector);
    EXPECT_FALSE(body->usePlaneNodes);
    EXPECT_TRUE(SameBits(body->position, m_Body->get_position()));
    EXPECT_TRUE(SameBits(body->rotation, m_Body->get_rotation()));
    EXPECT_EQ(body->solver.Get(), m_Solver.Get());

    managed::Ref<FullBodyEffector> hand = HandEffector();
    hand->Initiate(m_Solver.Get());
    EXPECT_TRUE(hand->isEndEffector);
    EXPECT_TRUE(hand->usePlaneNodes);
    EXPECT_EQ(hand->planeNode1.Get(), m_Solver->NodeOf(m_LeftArm).Get());
    EXPECT_EQ(hand->planeNode2.Get(), m_Solver->NodeOf(m_RightArm).Get());
    EXPECT_EQ(hand->planeNode3.Get(), m_Solver->NodeOf(m_Body).Get());

    // One plane bone makes an end effector whose other plane nodes stay the
    // placeholders.
    managed::Ref<FullBodyEffector> partial = managed::New<FullBodyEffector>(m_Hand, Transforms({}).Get());
    // Held before Initiate so that the check afterwards can tell an untouched placeholder from a
    // newly made node.
    managed::Ref<IkNode> placeholder = partial->planeNode2;
    partial->planeBone1 = m_LeftArm;
    partial->Initiate(m_Solver.Get());
    EXPECT_TRUE(partial->isEndEffector);
    // A single plane bone is enough for isEndEffector, but usePlaneNodes needs the full three,
    // because a plane cannot be oriented from fewer points.
    EXPECT_FALSE(partial->usePlaneNodes);
    EXPECT_EQ(partial->planeNode2.Get(), placeholder.Get());
}

TEST_F(FullBodyEffectorTest, WeightsClampToTheUnitRangeWhenSetAndAtEachSolve)
{
    MakeBody();
    struct Case
    {
        float given;
        float stored;
    };
    // NaN becomes 0, so a broken weight switches the pull off, while infinity clamps to 1 like any
    // other large value.
    const Case cases[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.4f, 0.4f}, {kNaN, 0.0f}, {kInf, 1.0f}};
    for (const Case& c : cases)
    {
        managed::Ref<FullBodyEffector> hand = HandEffector();
        hand->Initiate(m_Solver.Get());
        // The weights are plain fields that accept anything; the clamping happens in the preparing
        // steps, which write the clamped value back to the field.
        hand->positionWeight = c.given;
        hand->rotationWeight = c.given;
        hand->planeFollowWeight = c.given;
        Prepare(*hand);
        // NaN is unequal to every number, so this comparison would also fail if a NaN were left in
        // the field.
        EXPECT_EQ(hand->positionWeight, c.stored) << c.given;
        EXPECT_EQ(hand->rotationWeight, c.stored) << c.given;
        EXPECT_EQ(hand->planeFollowWeight, c.stored) << c.given;

        // The bone is moved away from where Initiate found it, so the position check proves that
        // SetToBone reads the bone afresh. SetToBone clamps at once, without waiting for a solve.
        m_Hand->set_position(Vector3(-0.8f, 1.2f, 0.1f));
        hand->SetToBone(c.given, c.given);
        EXPECT_EQ(hand->positionWeight, c.stored) << c.given;
        EXPECT_EQ(hand->rotationWeight, c.stored) << c.given;
        EXPECT_TRUE(SameBits(hand->position, m_Hand->get_position()));
        // The bones are shared by the cases, so the hand goes back before the next effector is
        // initiated on it.
        m_Hand->set_position(Vector3(-0.8f, 1.4f, 0.0f));
    }
}

TEST_F(FullBodyEffectorTest, TheSolversWeightScalesThePullAndReachesTheNode)
{
    MakeBody();
    managed::Ref<FullBodyEffector> body = BodyEffector();
    body->Initiate(m_Solver.Get());
    // This weight multiplies the effector's own: 1.0 * 0.5 = 0.5 for position and 0.6 * 0.5 = 0.3
    // for rotation. Halving a float changes just its exponent, so exact comparison is fine here.
    m_Solver->targetWeight = 0.5f;
    body->positionWeight = 1.0f;
    body->rotationWeight = 0.6f;
    body->position = Vector3(2.0f, 1.0f, 0.0f);
    body->rotation = Quaternion::Euler(0.0f, 90.0f, 0.0f);
    Prepare(*body);
    EXPECT_EQ(body->effectivePositionWeight, 0.5f);
    EXPECT_EQ(body->effectiveRotationWeight, 0.3f);
    EXPECT_EQ(body->node->effectorPositionWeight, 0.5f);
    EXPECT_EQ(body->node->effectorRotationWeight, 0.3f);
    // The node receives the full target rotation. The weight travels beside it in
    // effectorRotationWeight and is not blended in at this stage.
    EXPECT_TRUE(SameBits(body->node->workRotation, body->rotation));

    // Not an end effector: it starts where the chains put the node.
    body->Update();
    // The node starts at (0,1,0) and the target is (2,1,0), so an effective weight of 0.5 lands on
    // x = 1.
    EXPECT_LT(Gap(body->node->workPosition, Vector3(1.0f, 1.0f, 0.0f)), 1e-6f);
    EXPECT_TRUE(SameBits(body->planeRotationOffset, Quaternion(0.0f, 0.0f, 0.0f, 1.0f)));
}

TEST_F(FullBodyEffectorTest, ChildNodesMoveWithTheBodyByItsWeight)
{
    MakeBody();
    managed::Ref<FullBodyEffector> body = BodyEffector();
    body->Initiate(m_Solver.Get());
    body->positionWeight = 0.5f;
    body->position = Vector3(0.0f, 1.0f, 2.0f);
    Prepare(*body);
    // Offset is child minus body: (-0.1,0.9,0) - (0,1,0) = (-0.1,-0.1,0).
    EXPECT_LT(Gap((*body->childLocalOffsets)[0], Vector3(-0.1f, -0.1f, 0.0f)), 1e-6f);
    EXPECT_LT(Gap((*body->childLocalOffsets)[1], Vector3(0.1f, -0.1f, 0.0f)), 1e-6f);
    body->Update();
    // The node goes halfway to (0,1,2); each thigh halfway from where it is
    // to the node plus its offset.
    EXPECT_LT(Gap(body->node->workPosition, Vector3(0.0f, 1.0f, 1.0f)), 1e-6f);
    // The thigh aims for the moved node plus its offset, (0,1,1) + (-0.1,-0.1,0) = (-0.1,0.9,1).
    // Half the way there from z 0 gives z 0.5.
    EXPECT_LT(Gap(m_Solver->NodeOf(m_LeftThigh)->workPosition, Vector3(-0.1f, 0.9f, 0.5f)), 1e-6f);
    EXPECT_LT(Gap(m_Solver->NodeOf(m_RightThigh)->workPosition, Vector3(0.1f, 0.9f, 0.5f)), 1e-6f);

    // Without moveChildNodes the thighs stay.
    m_Solver->NodeOf(m_LeftThigh)->workPosition = Vector3(-0.1f, 0.9f, 0.0f);
    body->moveChildNodes = false;
    Prepare(*body);
    body->Update();
    EXPECT_TRUE(SameBits(m_Solver->NodeOf(m_LeftThigh)->workPosition, Vector3(-0.1f, 0.9f, 0.0f)));
}

TEST_F(FullBodyEffectorTest, APositionOffsetActsInOneUpdateOnly)
{
    MakeBody();
    struct Case
    {
        bool fullBody;
        bool moveChildren;
        Vector3 childOffset;
    };
    // The children share the offset when the solve is a full-body one and moveChildNodes is on.
    // Either switch turned off leaves their offset at zero, while the effector's own node receives
    // its share in all three cases.
    const Case cases[] = {
        {true, true, Vector3(0.0f, 0.2f, 0.1f)},
        {false, true, Vector3(0.0f, 0.0f, 0.0f)},
        {true, false, Vector3(0.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        managed::Ref<FullBodyEffector> body = BodyEffector();
        body->Initiate(m_Solver.Get());
        body->moveChildNodes = c.moveChildren;
        // Half weight scales the offset as it does the pull: (0,0.4,0.2) reaches the node as
        // (0,0.2,0.1).
        m_Solver->targetWeight = 0.5f;
        body->positionOffset = Vector3(0.0f, 0.4f, 0.2f);
        Prepare(*body, c.fullBody);
        EXPECT_LT(Gap(body->node->offset, Vector3(0.0f, 0.2f, 0.1f)), 1e-7f);
        EXPECT_LT(Gap(m_Solver->NodeOf(m_LeftThigh)->offset, c.childOffset), 1e-7f) << c.fullBody << c.moveChildren;
        body->Update();
        // Update leaves positionOffset in place, so the owner has to clear it after each solve.
        // Otherwise the next preparing steps would add the same offset again.
        body->ClearOffset();
        EXPECT_TRUE(SameBits(body->positionOffset, Vector3(0.0f, 0.0f, 0.0f)));
        // The next solve clears the nodes' offsets and adds none.
        Prepare(*body, c.fullBody);
        EXPECT_TRUE(SameBits(body->node->offset, Vector3(0.0f, 0.0f, 0.0f)));
        EXPECT_TRUE(SameBits(m_Solver->NodeOf(m_LeftThigh)->offset, Vector3(0.0f, 0.0f, 0.0f)));
    }
}

TEST_F(FullBodyEffectorTest, CopyTargetTakesTheTargetTransformsPoseWhenThereIsOne)
{
    MakeBody();
    managed::Ref<FullBodyEffector> hand = HandEffector();
    hand->Initiate(m_Solver.Get());
    hand->position = Vector3(1.0f, 2.0f, 3.0f);
    // With no target transform set, CopyTarget must leave a position written by hand alone.
    hand->CopyTarget();
    EXPECT_TRUE(SameBits(hand->position, Vector3(1.0f, 2.0f, 3.0f)));

    // The goal is a bone outside the solver; a target supplies a pose and needs no node.
    ShellTransform* goal = Bone("Goal", nullptr, Vector3(-0.5f, 1.1f, 0.3f));
    goal->set_rotation(Quaternion::Euler(10.0f, 20.0f, 30.0f));
    hand->target = goal;
    hand->CopyTarget();
    EXPECT_TRUE(SameBits(hand->position, goal->get_position()));
    EXPECT_TRUE(SameBits(hand->rotation, goal->get_rotation()));
}

// The hand's plane: left arm, right arm, body. Turning their solved nodes a
// quarter about the vertical through the left arm turns the hand's start.
TEST_F(FullBodyEffectorTest, AnEndEffectorsStartFollowsItsPlaneByTheFollowWeight)
{
    MakeBody();
    const Quaternion quarter = Quaternion::AngleAxis(90.0f, Vector3(0.0f, 1.0f, 0.0f));
    // The pivot is (-0.2,1.4,0). Turning the three plane points rigidly about it and lifting them
    // by 0.3 gives a plane rotation of exactly one quarter turn.
    const Vector3 pivot = m_LeftArm->get_position();
    const Vector3 lift(0.0f, 0.3f, 0.0f);
    struct Case
    {
        float follow;
        Vector3 offset;
        Vector3 start;
    };
    // Read pose hand (-0.8,1.4,0): 0.6 left of the arm; turned a quarter it
    // is 0.6 toward +z of the lifted arm. The offset moves both ends.
    const Vector3 none(0.0f, 0.0f, 0.0f);
    const Vector3 up(0.0f, 0.1f, 0.0f);
    // With full follow, the arm-to-hand vector (-0.6,0,0) turns into (0,0,0.6), and the lifted arm
    // at (-0.2,1.7,0) plus that gives (-0.2,1.7,0.6). Half follow is the straight midpoint between
    // this and the read pose, (-0.5,1.55,0.3), not a point on the arc. The rows with an offset add
    // 0.1 to y.
    const Case cases[] = {
        {0.0f, none, Vector3(-0.8f, 1.4f, 0.0f)}, {1.0f, none, Vector3(-0.2f, 1.7f, 0.6f)},
        {0.5f, none, Vector3(-0.5f, 1.55f, 0.3f)}, {0.0f, up, Vector3(-0.8f, 1.5f, 0.0f)},
        {1.0f, up, Vector3(-0.2f, 1.8f, 0.6f)},   {0.5f, up, Vector3(-0.5f, 1.65f, 0.3f)},
    };
    for (const Case& c : cases)
    {
        managed::Ref<FullBodyEffector> hand = HandEffector();
        hand->Initiate(m_Solver.Get());
        hand->planeFollowWeight = c.follow;
        hand->positionOffset = c.offset;
        Prepare(*hand);
        // Writing the nodes after Prepare plays the part of solver iterations that have moved
        // them. The bones stay put, so the read pose that the follow starts from is unchanged.
        for (ShellTransform* bone : {m_LeftArm, m_RightArm, m_Body})
        {
            const Vector3 turned = pivot + quarter * (bone->get_position() - pivot);
            m_Solver->NodeOf(bone)->workPosition = turned + lift;
        }
        hand->Update();
        EXPECT_LT(Gap(hand->node->workPosition, c.start), 2e-6f) << c.follow;
        EXPECT_LT(Gap(hand->planeRotationOffset, Quaternion::Lerp(Quaternion::get_identity(), quarter, c.follow)), 1e-5f) << c.follow;

        // The position weight pulls from that start to the target.
        hand->ClearOffset();
        // At weight 1 the starting point drops out, so the same target must be reached whatever
        // the follow weight was.
        hand->positionWeight = 1.0f;
        hand->position = Vector3(0.0f, 0.0f, 0.0f);
        Prepare(*hand);
        hand->Update();
        EXPECT_LT(Gap(hand->node->workPosition, Vector3(0.0f, 0.0f, 0.0f)), 1e-6f);
    }
}

TEST_F(FullBodyEffectorTest, TheAnimatedPositionIsTakenAtTheFirstUpdateOfEachSolve)
{
    MakeBody();
    managed::Ref<FullBodyEffector> hand = HandEffector();
    hand->Initiate(m_Solver.Get());
    hand->positionOffset = Vector3(0.0f, 0.1f, 0.0f);
    Prepare(*hand);
    hand->Update();
    // The value is the bone's height plus the offset, 1.4 + 0.1 = 1.5.
    EXPECT_LT(Gap(hand->animatedPosition, Vector3(-0.8f, 1.5f, 0.0f)), 1e-6f);
    EXPECT_LT(Gap(hand->node->workPosition, Vector3(-0.8f, 1.5f, 0.0f)), 1e-6f);
    // The bone moves between two updates of one solve. The second Update must keep the 1.5 it took
    // before, or repeated iterations would start from different poses.
    m_Hand->set_position(Vector3(-0.8f, 1.0f, 0.0f));
    hand->Update();
    EXPECT_LT(Gap(hand->animatedPosition, Vector3(-0.8f, 1.5f, 0.0f)), 1e-6f);
    hand->ClearOffset();
    // Preparing again ends the old solve, so the next Update reads the bone anew and finds y = 1.0
    // without an offset.
    Prepare(*hand);
    hand->Update();
    EXPECT_LT(Gap(hand->animatedPosition, Vector3(-0.8f, 1.0f, 0.0f)), 1e-6f);
}

TEST_F(FullBodyEffectorTest, CoincidentPlaneNodesGiveNoTurnAndOneWarningInPlay)
{
    MakeBody();
    managed::Ref<FullBodyEffector> hand = HandEffector();
    hand->Initiate(m_Solver.Get());
    // Only the nodes are made to coincide; the bones stay apart. With no direction left between
    // the first two points the plane has no orientation, and GetPlaneRotation answers with the
    // identity.
    m_Solver->NodeOf(m_RightArm)->workPosition = m_Solver->NodeOf(m_LeftArm)->workPosition;

    SetIsWorldPlaying(false);
    {
        // The inner scope ends this capture before the next one starts, so the two sets of records
        // stay apart.
        LogCapture capture;
        EXPECT_TRUE(SameBits(hand->GetPlaneRotation(), Quaternion(0.0f, 0.0f, 0.0f, 1.0f)));
        EXPECT_TRUE(capture.records.empty());
    }
    SetIsWorldPlaying(true);
    LogCapture capture;
    EXPECT_TRUE(SameBits(hand->GetPlaneRotation(), Quaternion(0.0f, 0.0f, 0.0f, 1.0f)));
    // Fatal, since the first record is indexed next. The warning carries the effector's bone as
    // its context, which the instance ID check confirms.
    ASSERT_EQ(capture.records.size(), 1u);
    EXPECT_EQ(capture.records[0].message, Posing::KitTexts::kEffectorPlaneNodesCoincide);
    EXPECT_EQ(capture.records[0].type, kLogTypeWarning);
    EXPECT_EQ(capture.records[0].instanceID, m_Hand->GetInstanceID());

    // With a follow weight the update still finds a start.
    hand->planeFollowWeight = 1.0f;
    Prepare(*hand);
    hand->Update();
    EXPECT_TRUE(std::isfinite(hand->node->workPosition.x));
}

TEST_F(FullBodyEffectorTest, NonFiniteOrHugeOffsetsAndInfiniteTargetsAreLoggedAndUsed)
{
    MakeBody();
    struct Case
    {
        Vector3 offset;
        Vector3 position;
        std::vector<std::string> errors;
        bool boneContext;
    };
    // An infinite offset draws two errors because infinity also exceeds the size limit. NaN fails
    // every comparison with a limit, so it draws its own error alone. An offset of exactly 1e5 is
    // still accepted, and the target position's error has no object as context, hence an instance
    // ID of 0.
    const Case cases[] = {
        {Vector3(kInf, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f), {Posing::KitTexts::kEffectorOffsetInfinite, Posing::KitTexts::kEffectorOffsetHuge},
         true},
        {Vector3(0.0f, kNaN, 0.0f), Vector3(0.0f, 0.0f, 0.0f), {Posing::KitTexts::kEffectorOffsetNaN}, true},
        {Vector3(0.0f, 0.0f, 2e5f), Vector3(0.0f, 0.0f, 0.0f), {Posing::KitTexts::kEffectorOffsetHuge}, true},
        {Vector3(0.0f, 0.0f, 1e5f), Vector3(0.0f, 0.0f, 0.0f), {}, true},
        {Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, -kInf, 0.0f), {Posing::KitTexts::kEffectorPositionInfinite}, false},
    };
    for (const Case& c : cases)
    {
        managed::Ref<FullBodyEffector> body = BodyEffector();
        body->Initiate(m_Solver.Get());
        body->positionOffset = c.offset;
        // The position weight is left at its default of 0, so the infinite target is reported even
        // though it does not pull.
        body->position = c.position;
        LogCapture capture;
        Prepare(*body);
        ASSERT_EQ(capture.records.size(), c.errors.size()) << c.offset.z;
        for (size_t i = 0; i < c.errors.size(); ++i)
        {
            EXPECT_EQ(capture.records[i].message, c.errors[i]);
            EXPECT_EQ(capture.records[i].type, kLogTypeError);
            EXPECT_EQ(capture.records[i].instanceID, c.boneContext ? m_Body->GetInstanceID() : 0);
        }
        // Used all the same.
        EXPECT_TRUE(SameBits(body->node->offset, c.offset) || std::isnan(c.offset.y));
    }
}

TEST_F(FullBodyEffectorTest, CheckValidReportsTheFirstProblemToItsCallback)
{
    // The hand stays without a node, which gives the second case a real bone that the solver does
    // not know.
    MakeBody(false);
    ShellTransform* stray = Bone("Stray", nullptr, Vector3(3.0f, 0.0f, 0.0f));
    const std::string notInSolver = Posing::KitTexts::kEffectorBoneNotInSolverAfter;
    const std::string named = Posing::KitTexts::kEffectorBoneNotInSolverBefore;
    struct Case
    {
        const char* name;
        ShellTransform* bone;
        std::vector<ShellTransform*> children;
        ShellTransform* planeBone;
        std::string text;
    };
    // Where two problems exist, the order of the checks decides the text. The "child order" row
    // puts the stray bone before the null entry and still expects the missing-child text, so nulls
    // are looked for in the whole array before nodes are.
    const std::vector<Case> cases = {
        {"no bone", nullptr, {}, nullptr, Posing::KitTexts::kEffectorMissingBone},
        {"bone not in solver", m_Hand, {}, nullptr, named + "LeftHand" + notInSolver},
        {"missing child", m_Body, {m_LeftThigh, nullptr}, nullptr, Posing::KitTexts::kEffectorMissingChildBone},
        // A missing child is found before a child outside the solver.
        {"child order", m_Body, {stray, nullptr}, nullptr, Posing::KitTexts::kEffectorMissingChildBone},
        {"child not in solver", m_Body, {m_LeftThigh, stray}, nullptr, named + "Stray" + notInSolver},
        {"plane bone not in solver", m_Body, {}, stray, named + "Stray" + notInSolver},
        {"valid", m_Body, {m_LeftThigh, m_RightThigh}, m_LeftArm, ""},
    };
    for (const Case& c : cases)
    {
        // Fields are filled in directly so that the child array can hold a null entry. Only the
        // third plane bone is set, which shows that it is checked without the other two.
        managed::Ref<FullBodyEffector> effector = managed::New<FullBodyEffector>();
        effector->bone = c.bone;
        effector->childBones = managed::NewArray<managed::Ref<ShellTransform>>(static_cast<int32_t>(c.children.size()));
        for (size_t i = 0; i < c.children.size(); ++i)
            (*effector->childBones)[static_cast<int32_t>(i)] = c.children[i];
        effector->planeBone3 = c.planeBone;
        // The recorder adds to m_Warnings, so it is emptied for each case to make the comparison
        // below mean exactly one warning or none.
        m_Warnings.clear();
        EXPECT_EQ(effector->CheckValid(m_Solver.Get(), Recorder().Get()), c.text.empty()) << c.name;
        EXPECT_EQ(m_Warnings, c.text.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.text}) << c.name;
        // Without a callback the same answer, silently.
        LogCapture capture;
        EXPECT_EQ(effector->CheckValid(m_Solver.Get(), nullptr), c.text.empty()) << c.name;
        EXPECT_TRUE(capture.records.empty()) << c.name;
    }
}

TEST_F(FullBodyEffectorTest, CheckValidComposesNoTextOnceAKitWarningWasShown)
{
    MakeBody(false);
    managed::Ref<FullBodyEffector> effector = managed::New<FullBodyEffector>(m_Hand, Transforms({}).Get());
    // A warning shown earlier silences the later ones. CheckValid must still answer false, so
    // callers should go by its result and not by whether the callback was called.
    Posing::IkLog::Warn(managed::String::Create("earlier").Get(), nullptr, true);
    EXPECT_FALSE(effector->CheckValid(m_Solver.Get(), Recorder().Get()));
    EXPECT_TRUE(m_Warnings.empty());
}
} // namespace
} // namespace posingtest
