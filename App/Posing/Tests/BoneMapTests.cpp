/*
 * Checks how a BoneMap ties one bone to the node a solver holds for it, and how it restores,
 * measures, moves and turns that bone. The fixture builds a small rig and the maps on it; the
 * tests then change the transforms (the read pose) or the nodes' workPosition and workRotation
 * (the solved pose), call the map, and look at the bone. What a map has measured from the read
 * pose, such as its plane or its axes, is state that later calls use, so the measuring calls come
 * first. Results that must leave a bone alone are compared bit for bit, the rest within a small
 * gap. The last test turns to PoseMapping::BoneIsValid and the warnings it gives.
 */
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/FullBody/BoneMap.h"
#include "App/Posing/Tests/FullBodyTestSupport.h"
#include "Host/ManagedRuntime/New.h"

namespace posingtest
{
using Posing::BoneMap;
using Posing::IkNode;
using Posing::PoseMapping;
using VeltoEngine::Quaternion;
using ShellTransform = VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
// A quarter turn about +y: +z goes to +x, +x to -z.
Quaternion QuarterAboutUp()
{
    return Quaternion::AngleAxis(90.0f, Vector3(0.0f, 1.0f, 0.0f));
}

// A bone under a parent, with a child one unit up, and three plane nodes
// whose frame in the read pose is the identity: the first at the origin, the
// second ahead (+z), the third above (+y).
class BoneMapTest : public FullBodyTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since Bone and m_Solver, used from here on, come from it.
        FullBodyTest::SetUp();
        m_Parent = Bone("Parent", nullptr, Vector3(0.0f, 0.0f, 0.0f));
        m_Bone = Bone("Bone", m_Parent, Vector3(1.0f, 0.0f, 0.0f));
        m_Child = Bone("Child", m_Bone, Vector3(1.0f, 1.0f, 0.0f));
        m_Plane1 = m_Solver->AddNode(Bone("Plane1", nullptr, Vector3(0.0f, 0.0f, 0.0f)));
        m_Plane2 = m_Solver->AddNode(Bone("Plane2", nullptr, Vector3(0.0f, 0.0f, 1.0f)));
        m_Plane3 = m_Solver->AddNode(Bone("Plane3", nullptr, Vector3(0.0f, 1.0f, 0.0f)));
        // The node has to be in the solver before m_Map is initiated, because Initiate looks the
        // bone up there. m_Child is never added, which is what makes m_ChildMap a map without a
        // node.
        m_Node = m_Solver->AddNode(m_Bone);
        m_Map = managed::New<BoneMap>();
        m_Map->Initiate(m_Bone, m_Solver.Get());
        m_ChildMap = managed::New<BoneMap>();
        m_ChildMap->Initiate(m_Child, m_Solver.Get());
    }
    // The solved plane: the read plane turned a quarter about the vertical
    // and moved by the shift.
    void TurnSolvedPlane(Vector3 shift)
    {
        // Reads the transforms and writes workPosition, so calling it again does not add up turns,
        // and the read pose stays as it was. With no shift the second node goes from (0,0,1) to
        // (1,0,0), and the third stays at (0,1,0) because it lies on the turning axis.
        for (IkNode* node : {m_Plane1.Get(), m_Plane2.Get(), m_Plane3.Get()})
            node->workPosition = QuarterAboutUp() * node->transform->get_position() + shift;
    }

    ShellTransform* m_Parent = nullptr;
    ShellTransform* m_Bone = nullptr;
    ShellTransform* m_Child = nullptr;
    managed::Ref<IkNode> m_Plane1;
    managed::Ref<IkNode> m_Plane2;
    managed::Ref<IkNode> m_Plane3;
    managed::Ref<IkNode> m_Node;
    managed::Ref<BoneMap> m_Map;
    managed::Ref<BoneMap> m_ChildMap;
};

TEST_F(BoneMapTest, InitiateKeepsTheSolversNodeOfTheBoneOnly)
{
    EXPECT_EQ(m_Map->node.Get(), m_Node.Get());
    EXPECT_TRUE(m_Map->IsNodeBone());
    EXPECT_FALSE(m_ChildMap->IsNodeBone());

    // A point of the solver that is not a node gives no node.
    ShellTransform* chainBone = Bone("ChainBone", nullptr, Vector3(5.0f, 0.0f, 0.0f));
    // The solver now knows this bone as a point, so finding the bone in the solver is not enough
    // for IsNodeBone; the map must still keep its transform.
    m_Solver->AddPlainPoint(chainBone);
    managed::Ref<BoneMap> plain = managed::New<BoneMap>();
    plain->Initiate(chainBone, m_Solver.Get());
    EXPECT_EQ(plain->transform.Get(), chainBone);
    EXPECT_FALSE(plain->IsNodeBone());
}

TEST_F(BoneMapTest, FixTransformRestoresTheRotationAndThePositionWhenAsked)
{
    m_Bone->set_localRotation(Quaternion::Euler(0.0f, 0.0f, 20.0f));
    // Stores 20 degrees about z and the local position (1,0,0), which equals the world position
    // since the parent sits at the origin.
    m_Map->StoreDefaultLocalState();
    const Quaternion stored = m_Bone->get_localRotation();
    // Both values are disturbed again on each round. Without the flag the position stays at the
    // disturbed (3,2,1); with it the stored (1,0,0) comes back. The rotation is restored either
    // way.
    for (bool withPosition : {false, true})
    {
        m_Bone->set_localPosition(Vector3(3.0f, 2.0f, 1.0f));
        m_Bone->set_localRotation(Quaternion::Euler(40.0f, 0.0f, 0.0f));
        m_Map->FixTransform(withPosition);
        EXPECT_LT(Gap(m_Bone->get_localRotation(), stored), 1e-6f) << withPosition;
        EXPECT_TRUE(SameBits(m_Bone->get_localPosition(), withPosition ? Vector3(1.0f, 0.0f, 0.0f) : Vector3(3.0f, 2.0f, 1.0f)))
            << withPosition;
    }
}

TEST_F(BoneMapTest, MeasuresLengthAndTheSwingAndTwistAxesInTheBonesSpace)
{
    m_Bone->set_rotation(Quaternion::AngleAxis(90.0f, Vector3(0.0f, 0.0f, 1.0f)));
    // The turn above carried the child along, from (1,1,0) to the origin, so it is put back to be
    // one unit straight above the bone again.
    m_Child->set_position(Vector3(1.0f, 1.0f, 0.0f));
    m_Map->SetLength(m_ChildMap.Get());
    EXPECT_FLOAT_EQ(m_Map->length, 1.0f);
    // The child is one up: in the bone's space, turned a quarter about z,
    // that is +x.
    m_Map->SetLocalSwingAxis(m_ChildMap.Get());
    EXPECT_LT(Gap(m_Map->localSwingAxis, Vector3(1.0f, 0.0f, 0.0f)), 1e-6f);
    // GetSwingDirection takes the axis back to world space with the bone's present rotation: local
    // +x, turned a quarter about z, is +y.
    EXPECT_LT(Gap(m_Map->GetSwingDirection(), Vector3(0.0f, 1.0f, 0.0f)), 1e-6f);
    // About a pivot: from the parent to the child.
    m_Map->SetLocalSwingAxis(m_ChildMap.Get(), m_ChildMap.Get());
    // Both arguments are the same map, so the axis runs from a point to itself. It must come out
    // as zero and not as NaN from a division by its length.
    EXPECT_LT(Gap(m_Map->localSwingAxis, Vector3(0.0f, 0.0f, 0.0f)), 1e-6f);

    // The twist is made normal to the normal and unit long first.
    m_Map->SetLocalTwistAxis(Vector3(2.0f, 2.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
    // (2,2,0) loses its part along the normal (0,1,0), leaving (2,0,0), which becomes (1,0,0) at
    // unit length. The field is in the bone's space, so the bone's rotation is applied before
    // comparing; the field itself is (0,-1,0) here.
    EXPECT_LT(Gap(m_Bone->get_rotation() * m_Map->localTwistAxis, Vector3(1.0f, 0.0f, 0.0f)), 1e-6f);
}

TEST_F(BoneMapTest, ThePlaneKeepsTheBonesRotationAndPositionInItsFrame)
{
    m_Bone->set_rotation(Quaternion::Euler(0.0f, 0.0f, 30.0f));
    m_Map->SetPlane(m_Plane1.Get(), m_Plane2.Get(), m_Plane3.Get());
    // The read frame is the identity.
    EXPECT_LT(Gap(m_Map->defaultLocalTargetRotation, m_Bone->get_rotation()), 1e-5f);
    // Measured from the first node, at the origin, along the frame's axes; with an identity frame
    // this is the bone's world position.
    EXPECT_LT(Gap(m_Map->planePosition, Vector3(1.0f, 0.0f, 0.0f)), 1e-6f);

    // Moves the solved positions alone. The values SetPlane kept are not measured again, so the
    // calls below carry the old offset and rotation over to the new frame.
    TurnSolvedPlane(Vector3(0.0f, 0.0f, 5.0f));
    // (1,0,0) turned a quarter about up is (0,0,-1), moved by 5 along z.
    EXPECT_LT(Gap(m_Map->GetPlanePosition(), Vector3(0.0f, 0.0f, 4.0f)), 1e-6f);
    m_Map->PositionToPlane();
    EXPECT_LT(Gap(m_Bone->get_position(), Vector3(0.0f, 0.0f, 4.0f)), 1e-6f);
    m_Map->RotateToPlane(1.0f);
    // The goal is the solved frame's rotation times the stored local one. The order matters: the
    // quarter turn is applied in world space, after the bone's own 30 degrees about z.
    EXPECT_LT(Gap(m_Bone->get_rotation(), QuarterAboutUp() * Quaternion::Euler(0.0f, 0.0f, 30.0f)), 1e-5f);

    // Only the rotation is read again when asked so.
    m_Bone->set_position(Vector3(2.0f, 0.0f, 0.0f));
    // The first flag asks for the rotation and the second for the position, so the kept offset is
    // still 1 along x although the bone now stands at 2.
    m_Map->UpdatePlane(true, false);
    EXPECT_LT(Gap(m_Map->planePosition, Vector3(1.0f, 0.0f, 0.0f)), 1e-6f);
    // The result is the plain (2,0,0) even though the solved plane is turned and shifted, which
    // shows that UpdatePlane measures against the nodes' transforms and not their workPosition.
    m_Map->UpdatePlane(false, true);
    EXPECT_LT(Gap(m_Map->planePosition, Vector3(2.0f, 0.0f, 0.0f)), 1e-6f);
}

TEST_F(BoneMapTest, APlaneWhoseFirstAndThirdNodesCoincideIsTheIdentity)
{
    // With the first and third nodes in one place the plane has no up direction. The frame must
    // then be exactly the identity, so the stored rotation equals the bone's to the last bit.
    m_Plane3->transform->set_position(m_Plane1->transform->get_position());
    m_Bone->set_rotation(Quaternion::Euler(10.0f, 20.0f, 30.0f));
    m_Map->SetPlane(m_Plane1.Get(), m_Plane2.Get(), m_Plane3.Get());
    EXPECT_TRUE(SameBits(m_Map->defaultLocalTargetRotation, m_Bone->get_rotation()));
    EXPECT_LT(Gap(m_Map->planePosition, Vector3(1.0f, 0.0f, 0.0f)), 1e-6f);

    // Puts the second node toward +x. Left at +z, a frame built from the forward direction alone
    // would also be the identity, and the check below could not tell the two apart.
    m_Plane2->workPosition = Vector3(3.0f, 0.0f, 0.0f);
    m_Plane3->workPosition = m_Plane1->workPosition;
    // Turns the bone away from the stored rotation so that RotateToPlane has something to undo.
    m_Bone->set_rotation(Quaternion::Euler(0.0f, 80.0f, 0.0f));
    m_Map->RotateToPlane(1.0f);
    EXPECT_LT(Gap(m_Bone->get_rotation(), m_Map->defaultLocalTargetRotation), 1e-5f);
}

// Each turning operation by weight: 0 (or less, or NaN) leaves the bone's
// rotation bit for bit, 1 or more gives the goal, 0.5 the halfway blend.
TEST_F(BoneMapTest, TurnsByWeightNoneAtZeroTheGoalAtOneOrMore)
{
    const Quaternion start = Quaternion::Euler(0.0f, 0.0f, 10.0f);
    // One row of the table: an operation that takes a weight, and a function giving the rotation
    // it should reach at full weight. The goal is a function because it depends on what the loop
    // below sets up.
    struct Op
    {
        const char* name;
        std::function<void(float)> turn;
        // The goal, from the start pose.
        std::function<Quaternion()> goal;
    };
    // The targets become directions as follows: (2,0,0) seen from the bone at (1,0,0) is +x, and
    // (1,0,1) seen from the pivot (1,0,0) is +z. The twist direction +z is already normal to the
    // normal +y, so the goal can use it unchanged.
    const std::vector<Op> ops = {
        {"RotateToPlane", [&](float w) { m_Map->RotateToPlane(w); }, [&] { return QuarterAboutUp() * m_Map->defaultLocalTargetRotation; }},
        {"Swing", [&](float w) { m_Map->Swing(Vector3(2.0f, 0.0f, 0.0f), w); },
         // The child points up from the bone: turned toward +x, a quarter
         // about -z.
         [&] { return Quaternion::FromToRotation(m_Map->GetSwingDirection(), Vector3(1.0f, 0.0f, 0.0f)) * start; }},
        {"SwingAboutPivot", [&](float w) { m_Map->Swing(Vector3(1.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f), w); },
         [&] { return Quaternion::FromToRotation(m_Map->GetSwingDirection(), Vector3(0.0f, 0.0f, 1.0f)) * start; }},
        {"Twist", [&](float w) { m_Map->Twist(Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, 1.0f, 0.0f), w); },
         [&] { return Quaternion::FromToRotation(start * m_Map->localTwistAxis, Vector3(0.0f, 0.0f, 1.0f)) * start; }},
        {"RotateToMaintain", [&](float w) { m_Map->RotateToMaintain(w); }, [&] { return m_Map->maintainRotation; }},
    };
    for (const Op& op : ops)
        for (float weight : {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN(), 0.5f, 1.0f, 1.5f})
        {
            // The plane and both axes are measured with the bone unturned, which makes the local
            // swing axis +y, the local twist axis +x and the stored plane rotation the identity.
            // The rows must not inherit the turn of the previous round.
            m_Bone->set_rotation(Quaternion::get_identity());
            m_Map->SetPlane(m_Plane1.Get(), m_Plane2.Get(), m_Plane3.Get());
            m_Map->SetLocalSwingAxis(m_ChildMap.Get());
            m_Map->SetLocalTwistAxis(Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
            // The rotation to maintain is taken at 90 degrees about z, 80 away from the start
            // pose, so RotateToMaintain has a real turn to make.
            m_Bone->set_rotation(Quaternion::Euler(0.0f, 0.0f, 90.0f));
            m_Map->StoreRotation();
            TurnSolvedPlane(Vector3(0.0f, 0.0f, 0.0f));
            m_Bone->set_rotation(start);
            // Read back from the bone instead of using start, since the bit comparison needs the
            // value as the transform returns it.
            const Quaternion before = m_Bone->get_rotation();
            // Has to be worked out before the turn: the swing goals read the bone's present
            // direction, which the turn changes.
            const Quaternion goal = op.goal();
            op.turn(weight);
            const Quaternion after = m_Bone->get_rotation();
            // Written as a negation so that NaN lands here together with 0 and -0.5; a test for
            // weight <= 0 would be false for NaN.
            if (!(weight > 0.0f))
                EXPECT_TRUE(SameBits(after, before)) << op.name << " " << weight;
            else if (weight >= 1.0f)
                EXPECT_LT(Gap(after, goal), 1e-5f) << op.name << " " << weight;
            else
                EXPECT_LT(Gap(after, Quaternion::Lerp(before, goal, weight)), 1e-5f) << op.name << " " << weight;
            // Guards the checks above: if the goal were the start pose, an operation that did
            // nothing would pass at every weight.
            EXPECT_GT(Gap(goal, before), 0.05f) << op.name << ": the goal is a real turn";
        }
}

TEST_F(BoneMapTest, SwingPointsTheSwingAxisAtTheTarget)
{
    m_Map->SetLocalSwingAxis(m_ChildMap.Get());
    // The target is three units from the bone along -z, but a swing changes direction and not
    // length, so the child ends one unit away, at (1,0,-1).
    m_Map->Swing(Vector3(1.0f, 0.0f, -3.0f), 1.0f);
    EXPECT_LT(Gap(m_Map->GetSwingDirection(), Vector3(0.0f, 0.0f, -1.0f)), 1e-6f);
    EXPECT_LT(Gap(m_Child->get_position(), Vector3(1.0f, 0.0f, -1.0f)), 1e-6f);
}

TEST_F(BoneMapTest, RotateToEffectorUsesTheNodesEffectorRotationWeight)
{
    const Quaternion start = Quaternion::Euler(0.0f, 0.0f, 10.0f);
    const Quaternion effector = Quaternion::Euler(0.0f, 70.0f, 0.0f);
    struct Case
    {
        float effectorWeight;
        float weight;
        float blend;
    };
    // The expected blend in these rows is the product of the two weights: 0.5 and 1 give 0.5, 1
    // and 0.25 give 0.25, and a zero on either side gives no turn.
    const Case cases[] = {{1.0f, 1.0f, 1.0f}, {0.5f, 1.0f, 0.5f}, {1.0f, 0.25f, 0.25f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        m_Bone->set_rotation(start);
        m_Node->workRotation = effector;
        m_Node->effectorRotationWeight = c.effectorWeight;
        const Quaternion before = m_Bone->get_rotation();
        m_Map->RotateToEffector(c.weight);
        // No turn means the very same bits, which is stricter than a blend by 0 that comes out
        // close.
        if (c.blend == 0.0f)
            EXPECT_TRUE(SameBits(m_Bone->get_rotation(), before)) << c.effectorWeight << " " << c.weight;
        else
            EXPECT_LT(Gap(m_Bone->get_rotation(), Quaternion::Lerp(before, effector, c.blend)), 1e-5f) << c.effectorWeight << " " << c.weight;
    }
    // A bone that is not a node has no effector to turn to.
    m_Child->set_rotation(start);
    const Quaternion before = m_Child->get_rotation();
    m_ChildMap->RotateToEffector(1.0f);
    EXPECT_TRUE(SameBits(m_Child->get_rotation(), before));
}

TEST_F(BoneMapTest, FixToNodeMovesTheBoneToItsOrTheGivenNodeByWeight)
{
    m_Node->workPosition = Vector3(1.0f, 4.0f, 0.0f);
    // A null node stands for the map's own node, and full weight must land on its solved position
    // exactly.
    m_Map->FixToNode(nullptr, 1.0f);
    EXPECT_TRUE(SameBits(m_Bone->get_position(), Vector3(1.0f, 4.0f, 0.0f)));
    // A quarter of the way from (1,4,0) to the second plane node at (0,0,1): x is 0.75, y is 3 and
    // z is 0.25.
    m_Map->FixToNode(m_Plane2.Get(), 0.25f);
    EXPECT_LT(Gap(m_Bone->get_position(), Vector3(0.75f, 3.0f, 0.25f)), 1e-6f);
    const Vector3 placed = m_Bone->get_position();
    for (float none : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        m_Map->FixToNode(m_Plane2.Get(), none);
        EXPECT_TRUE(SameBits(m_Bone->get_position(), placed)) << none;
    }

    m_ChildMap->SetIKPosition();
    EXPECT_TRUE(SameBits(m_ChildMap->ikPosition, m_Child->get_position()));
    // Overwriting the field between the two calls shows that SetToIKPosition takes the field's
    // present value, and the child map shows that no node is needed.
    m_ChildMap->ikPosition = Vector3(0.0f, 9.0f, 0.0f);
    m_ChildMap->SetToIKPosition();
    EXPECT_LT(Gap(m_Child->get_position(), Vector3(0.0f, 9.0f, 0.0f)), 1e-6f);
}

TEST_F(BoneMapTest, BoneIsValidReportsAMissingBoneOrOneOutsideTheSolver)
{
    // A real bone that is never added to the solver, unlike m_Bone, which is one of its nodes.
    ShellTransform* stray = Bone("Stray", nullptr, Vector3(0.0f, 0.0f, 0.0f));
    struct Case
    {
        ShellTransform* bone;
        bool valid;
        std::string text;
    };
    const Case cases[] = {
        {m_Bone, true, ""},
        {nullptr, false, Posing::KitTexts::kMappingMissingBone},
        {stray, false, std::string(Posing::KitTexts::kMappingBoneNotInSolverBefore) + "Stray" + Posing::KitTexts::kMappingBoneNotInSolverAfter},
    };
    for (const Case& c : cases)
    {
        // The warnings pile up in a member, so they are emptied before each case; the comparison
        // below expects exactly one text, or none for a valid bone.
        m_Warnings.clear();
        EXPECT_EQ(PoseMapping::BoneIsValid(c.bone, m_Solver.Get(), Recorder().Get()), c.valid) << c.text;
        EXPECT_EQ(m_Warnings, c.valid ? std::vector<std::string>{} : std::vector<std::string>{c.text});
        // With a null logger the verdict must be the same, and the warning must not fall through
        // to the general log.
        LogCapture capture;
        EXPECT_EQ(PoseMapping::BoneIsValid(c.bone, m_Solver.Get(), nullptr), c.valid) << c.text;
        EXPECT_TRUE(capture.records.empty());
    }
}
} // namespace
} // namespace posingtest
