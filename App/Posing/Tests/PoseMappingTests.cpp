/*
 * Checks that the spine, limb and bone mappings carry a pose solved on nodes back onto a transform
 * hierarchy. A typical test builds bones, registers some of them as nodes in m_Solver, and takes a
 * mapping through Initiate, StoreDefaultLocalState and ReadPose. It then changes the nodes'
 * workPosition, calls WritePose and compares the bones with a pose captured beforehand. That order
 * matters: ReadPose has to see the bones before they move, and the expected pose has to be copied
 * before WritePose changes them. Other tests cover the warnings of CheckValid, the clamping of
 * weights and iterations, and what FixTransforms restores.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "App/Posing/Components/BipedBoneSet.h"
#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/FullBody/BoneMap.h"
#include "App/Posing/FullBody/LimbMapping.h"
#include "App/Posing/FullBody/SpineMapping.h"
#include "App/Posing/Tests/FullBodyTestSupport.h"
#include "Host/ManagedRuntime/New.h"

namespace posingtest
{
using Posing::BoneMapping;
using Posing::IkNode;
using Posing::LimbMapping;
using Posing::SpineMapping;
using VeltoEngine::Quaternion;
using ShellTransform = VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
// A positive angle takes +z toward +x and +x toward -z, so 90 degrees turns (1, 0, 0) into (0, 0,
// -1). The expected signs in the tests below rest on this.
Quaternion AboutUp(float degrees)
{
    return Quaternion::AngleAxis(degrees, Vector3(0.0f, 1.0f, 0.0f));
}

// The point turned about the vertical through the pivot, then moved.
Vector3 TurnedAbout(Vector3 point, Vector3 pivot, Quaternion turn, Vector3 shift)
{
    // The shift is added after the turn and is not turned itself. With pivot (0, 1, 0), a 90
    // degree turn and shift (0.3, 0.1, -0.2), the point (-0.2, 1.4, 0) has the offset (-0.2, 0.4,
    // 0), which turns to (0, 0.4, 0.2) and ends at (0.3, 1.5, 0).
    return pivot + turn * (point - pivot) + shift;
}

// A snapshot of one bone in world space. Position and rotation are copies, so they keep the old
// values while the pointer leads to the bone as it stands now; comparing the two shows what
// WritePose did.
struct BonePose
{
    ShellTransform* bone;
    Vector3 position;
    Quaternion rotation;
};

// Keeps the order of the list, which callers rely on when they index the result, for example
// read[1] for the upper arm after {m_Shoulder, m_Upper}.
std::vector<BonePose> PoseOf(std::initializer_list<ShellTransform*> bones)
{
    std::vector<BonePose> pose;
    for (ShellTransform* bone : bones)
        pose.push_back({bone, bone->get_position(), bone->get_rotation()});
    return pose;
}

// A pelvis with two legs below and a spine up to a chest with the two upper
// arms; every spine bone straight above the one before it.
class SpineMappingTest : public FullBodyTest
{
protected:
    // spineCount 3: pelvis, spine, chest; 4 adds a second spine bone.
    void MakeSpine(int spineCount)
    {
        // Tests call this more than once, each time with a fresh set of bones. Nodes already in
        // m_Solver still belong to the previous bones, so such tests also replace the solver
        // before adding nodes.
        m_Spine.clear();
        ShellTransform* pelvis = Bone("Pelvis", nullptr, Vector3(0.0f, 1.0f, 0.0f));
        m_Spine.push_back(pelvis);
        ShellTransform* parent = pelvis;
        for (int i = 1; i < spineCount; ++i)
        {
            // The last bone is the chest whatever the count. With spineCount 4 the names are
            // Pelvis, Spine1, Spine2, Chest at heights 1.0, 1.2, 1.4 and 1.6; with 3 the chest is
            // at 1.4.
            const std::string name = i + 1 == spineCount ? "Chest" : "Spine" + std::to_string(i);
            parent = Bone(name.c_str(), parent, Vector3(0.0f, 1.0f + 0.2f * static_cast<float>(i), 0.0f));
            m_Spine.push_back(parent);
        }
        // The arms sit level with the chest, 0.2 to each side, so their height follows the spine
        // count. The legs stay at 0.9, just below the pelvis.
        const float top = parent->get_position().y;
        m_LeftArm = Bone("LeftArm", parent, Vector3(-0.2f, top, 0.0f));
        m_RightArm = Bone("RightArm", parent, Vector3(0.2f, top, 0.0f));
        m_LeftLeg = Bone("LeftLeg", pelvis, Vector3(-0.1f, 0.9f, 0.0f));
        m_RightLeg = Bone("RightLeg", pelvis, Vector3(0.1f, 0.9f, 0.0f));
    }
    managed::Ref<Posing::TransformArray> SpineArray()
    {
        // Copies m_Spine in order, pelvis first and chest last. The indices of the mapping's
        // spineMaps therefore match those of m_Spine, and the tests use one index for both.
        managed::Ref<Posing::TransformArray> spine = managed::NewArray<managed::Ref<ShellTransform>>(static_cast<int32_t>(m_Spine.size()));
        for (size_t i = 0; i < m_Spine.size(); ++i)
            (*spine)[static_cast<int32_t>(i)] = m_Spine[i];
        return spine;
    }
    // The spine bone at the index and the four plane bones as nodes.
    void AddNodes(int rootIndex)
    {
        // Of the spine bones just this one becomes a node, which makes rootIndex the mapping's
        // rootNodeIndex. The remaining spine bones have no node to follow and must be placed by
        // the mapping.
        m_Solver->AddNode(m_Spine[static_cast<size_t>(rootIndex)]);
        for (ShellTransform* bone : {m_LeftArm, m_RightArm, m_LeftLeg, m_RightLeg})
            m_Solver->AddNode(bone);
    }
    managed::Ref<SpineMapping> Mapping()
    {
        return managed::New<SpineMapping>(SpineArray().Get(), m_LeftArm, m_RightArm, m_LeftLeg, m_RightLeg);
    }
    // Reads the pose as its last step, so a test that wants a bent spine must rotate the bones
    // before calling this, and must change the nodes after it. The default local state stored here
    // is what FixTransforms later returns to.
    managed::Ref<SpineMapping> InitiatedMapping()
    {
        managed::Ref<SpineMapping> spine = Mapping();
        spine->Initiate(m_Solver.Get());
        spine->StoreDefaultLocalState();
        spine->ReadPose();
        return spine;
    }
    std::vector<BonePose> SpinePose()
    {
        std::vector<BonePose> pose;
        for (ShellTransform* bone : m_Spine)
            pose.push_back({bone, bone->get_position(), bone->get_rotation()});
        return pose;
    }
    // Every node turned about the vertical through the pivot and moved.
    void MoveNodes(Vector3 pivot, Quaternion turn, Vector3 shift)
    {
        // Starts from where the bone stands now, not from the node's previous workPosition, so
        // repeated calls do not add up. Call it before WritePose; afterwards the bones have moved
        // and the same turn would be applied on top of the first.
        for (const managed::Ref<Posing::IkPointBase>& point : m_Solver->points)
            point->workPosition = TurnedAbout(point->transform->get_position(), pivot, turn, shift);
    }

    // Pelvis first, chest last, refilled by MakeSpine.
    std::vector<ShellTransform*> m_Spine;
    ShellTransform* m_LeftArm = nullptr;
    ShellTransform* m_RightArm = nullptr;
    ShellTransform* m_LeftLeg = nullptr;
    ShellTransform* m_RightLeg = nullptr;
};

// Expects each captured bone to have moved as part of one rigid body: its position turned about
// the pivot and shifted, its rotation premultiplied by the same turn. An identity turn with a zero
// shift therefore asks for an unchanged pose. Both are compared within 1e-5, since the result has
// gone through several transform steps.
void ExpectPoseMoved(const std::vector<BonePose>& read, Vector3 pivot, Quaternion turn, Vector3 shift, const char* what)
{
    for (const BonePose& bone : read)
    {
        // Copied into a std::string, so the name does not depend on the result of ToUTF8 beyond
        // this statement.
        const std::string name = managed::String::ToUTF8(bone.bone->get_name().Get()).c_str();
        EXPECT_LT(Gap(bone.bone->get_position(), TurnedAbout(bone.position, pivot, turn, shift)), 1e-5f) << what << " " << name;
        EXPECT_LT(Gap(bone.bone->get_rotation(), turn * bone.rotation), 1e-5f) << what << " " << name;
    }
}

TEST_F(SpineMappingTest, CheckValidReportsTheFirstProblemInItsOrder)
{
    MakeSpine(3);
    ShellTransform* stray = Bone("Stray", nullptr, Vector3(2.0f, 0.0f, 0.0f));
    // planeBones holds exactly four entries in the order left arm, right arm, left leg, right leg,
    // because they are passed on by index. nodes lists what the solver knows. A null text means
    // that the mapping is valid and must warn of nothing.
    struct Case
    {
        const char* name;
        std::vector<ShellTransform*> spine;
        std::vector<ShellTransform*> planeBones;
        std::vector<ShellTransform*> nodes;
        const char* text;
    };
    ShellTransform* spine = m_Spine[1];
    const std::vector<ShellTransform*> spineBones = {m_Spine[0], spine, m_Spine[2]};
    const std::vector<ShellTransform*> planeBones = {m_LeftArm, m_RightArm, m_LeftLeg, m_RightLeg};
    const std::vector<ShellTransform*> allNodes = {spine, m_LeftArm, m_RightArm, m_LeftLeg, m_RightLeg};
    namespace T = Posing::KitTexts;
    // Several rows carry two faults to pin down which one is reported. In "left arm missing" both
    // arms are null and the left one is named; in "right leg missing" the left arm is also outside
    // the solver, yet the missing leg is named.
    const std::vector<Case> cases = {
        {"missing spine bone", {m_Spine[0], nullptr}, planeBones, allNodes, T::kSpineMissingBone},
        {"no spine", {}, planeBones, allNodes, T::kSpineNoSolverBone},
        {"no spine node", spineBones, planeBones, {m_LeftArm, m_RightArm, m_LeftLeg, m_RightLeg}, T::kSpineNoSolverBone},
        {"left arm missing", spineBones, {nullptr, nullptr, m_LeftLeg, m_RightLeg}, allNodes, T::kSpineMissingLeftUpperArm},
        {"right arm missing", spineBones, {m_LeftArm, nullptr, m_LeftLeg, m_RightLeg}, allNodes, T::kSpineMissingRightUpperArm},
        {"left leg missing", spineBones, {m_LeftArm, m_RightArm, nullptr, m_RightLeg}, allNodes, T::kSpineMissingLeftUpperLeg},
        // Every plane bone is tested for presence before any for the solver.
        {"right leg missing", spineBones, {stray, m_RightArm, m_LeftLeg, nullptr}, allNodes, T::kSpineMissingRightUpperLeg},
        {"left arm outside", spineBones, {stray, m_RightArm, m_LeftLeg, m_RightLeg}, allNodes, T::kSpineLeftUpperArmNotInSolver},
        {"right arm outside", spineBones, {m_LeftArm, stray, m_LeftLeg, m_RightLeg}, allNodes, T::kSpineRightUpperArmNotInSolver},
        {"left leg outside", spineBones, {m_LeftArm, m_RightArm, stray, m_RightLeg}, allNodes, T::kSpineLeftUpperLegNotInSolver},
        {"right leg outside", spineBones, {m_LeftArm, m_RightArm, m_LeftLeg, stray}, allNodes, T::kSpineRightUpperLegNotInSolver},
        {"valid", spineBones, planeBones, allNodes, nullptr},
    };
    for (const Case& c : cases)
    {
        // A new solver for each row, so that nodes from an earlier row cannot make a bone count as
        // known.
        m_Solver = managed::New<NodeTableSolver>();
        for (ShellTransform* bone : c.nodes)
            m_Solver->AddNode(bone);
        managed::Ref<Posing::TransformArray> bones = managed::NewArray<managed::Ref<ShellTransform>>(static_cast<int32_t>(c.spine.size()));
        for (size_t i = 0; i < c.spine.size(); ++i)
            (*bones)[static_cast<int32_t>(i)] = c.spine[i];
        managed::Ref<SpineMapping> mapping =
            managed::New<SpineMapping>(bones.Get(), c.planeBones[0], c.planeBones[1], c.planeBones[2], c.planeBones[3]);
        m_Warnings.clear();
        // The warnings must equal a list of one text, so a second warning after the first problem
        // fails the test as well. The later call without a recorder must give the same verdict.
        EXPECT_EQ(mapping->CheckValid(m_Solver.Get(), Recorder().Get()), c.text == nullptr) << c.name;
        EXPECT_EQ(m_Warnings, c.text == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.text}) << c.name;
        EXPECT_EQ(mapping->CheckValid(m_Solver.Get(), nullptr), c.text == nullptr) << c.name;
    }
    // A mapping stored without its spine array has no spine bones.
    managed::Ref<SpineMapping> unset = managed::New<SpineMapping>(nullptr, m_LeftArm, m_RightArm, m_LeftLeg, m_RightLeg);
    // m_Solver is still the one from the "valid" row and knows all the bones, so the failure here
    // comes from the null spine array alone.
    m_Warnings.clear();
    EXPECT_FALSE(unset->CheckValid(m_Solver.Get(), Recorder().Get()));
    EXPECT_EQ(m_Warnings, std::vector<std::string>{T::kSpineNoSolverBone});
}

TEST_F(SpineMappingTest, InitiateFindsTheRootNodeAndChoosesTheReachingLoop)
{
    // nodeIndices are indices into m_Spine of the bones that get a node. The fields after
    // rootNodeIndex are what Initiate is expected to leave behind.
    struct Case
    {
        int spineCount;
        std::vector<int> nodeIndices;
        int iterations;
        int rootNodeIndex;
        int iterationsAfter;
        bool useFabrik;
    };
    // Iterations of zero or less become 3, while 5 is kept. With several spine nodes the highest
    // index wins: nodes 0 and 1 give root 1, nodes 1 and 2 give root 2. The loop is left out just
    // for three bones with the root in the middle; a root at either end, or a fourth bone, turns
    // it on.
    const Case cases[] = {
        {3, {1}, 3, 1, 3, false},
        {3, {1}, 0, 1, 3, false},
        {3, {1}, -2, 1, 3, false},
        {3, {0, 1}, 5, 1, 5, false},
        {3, {0}, 3, 0, 3, true},
        {3, {1, 2}, 3, 2, 3, true},
        {4, {1}, 3, 1, 3, true},
    };
    for (const Case& c : cases)
    {
        MakeSpine(c.spineCount);
        // MakeSpine has just replaced the bones, so the nodes of the previous row must go too.
        m_Solver = managed::New<NodeTableSolver>();
        for (int index : c.nodeIndices)
            m_Solver->AddNode(m_Spine[static_cast<size_t>(index)]);
        for (ShellTransform* bone : {m_LeftArm, m_RightArm, m_LeftLeg, m_RightLeg})
            m_Solver->AddNode(bone);
        managed::Ref<SpineMapping> spine = Mapping();
        spine->iterations = c.iterations;
        // Initiate looks up nodes for the bones, so the row is first shown to be valid; a failure
        // here stops the test instead of letting Initiate run on a bad mapping.
        ASSERT_TRUE(spine->CheckValid(m_Solver.Get(), nullptr));
        spine->Initiate(m_Solver.Get());
        EXPECT_EQ(spine->rootNodeIndex, c.rootNodeIndex) << c.spineCount << " bones, root " << c.rootNodeIndex;
        EXPECT_EQ(spine->iterations, c.iterationsAfter) << c.iterations;
        EXPECT_EQ(spine->useFabrik, c.useFabrik) << c.spineCount << " bones, root " << c.rootNodeIndex;
        EXPECT_EQ(spine->UseFabrik(), c.useFabrik);
        ASSERT_EQ(spine->spineMaps->GetLength(), c.spineCount);
        // Compares the objects themselves: the map must hold the solver's own node, since later
        // changes to workPosition reach the mapping through it.
        EXPECT_EQ((*spine->spineMaps)[c.rootNodeIndex]->node.Get(), m_Solver->NodeOf(m_Spine[static_cast<size_t>(c.rootNodeIndex)]).Get());
        EXPECT_EQ(spine->leftUpperArmMap->node.Get(), m_Solver->NodeOf(m_LeftArm).Get());
        EXPECT_EQ(spine->rightUpperLegMap->node.Get(), m_Solver->NodeOf(m_RightLeg).Get());
        // Lengths between neighbours, the last map's own left at zero.
        EXPECT_NEAR((*spine->spineMaps)[0]->length, 0.2f, 1e-6f);
        EXPECT_EQ((*spine->spineMaps)[c.spineCount - 1]->length, 0.0f);
    }
}

TEST_F(SpineMappingTest, ASpineSolvedWhereItWasReadKeepsItsPose)
{
    // Three bones with the root in the middle take the path without the loop and four bones take
    // the loop, so both ways of writing are held to the same result.
    for (int count : {3, 4})
    {
        MakeSpine(count);
        m_Solver = managed::New<NodeTableSolver>();
        AddNodes(1);
        // The order of the two rotations matters. Turning the lower bone carries the chest along,
        // so the chest's world rotation is set last and stays as given. Both come before
        // InitiatedMapping, which reads the bent pose.
        m_Spine[1]->set_rotation(Quaternion::Euler(0.0f, 0.0f, 8.0f));
        m_Spine[count - 1]->set_rotation(Quaternion::Euler(5.0f, 20.0f, 0.0f));
        managed::Ref<SpineMapping> spine = InitiatedMapping();
        // With no turn and no shift this puts every node's workPosition where its bone now stands,
        // as if the solver had moved nothing.
        MoveNodes(Vector3(0.0f, 0.0f, 0.0f), Quaternion::get_identity(), Vector3(0.0f, 0.0f, 0.0f));
        const std::vector<BonePose> read = SpinePose();
        spine->WritePose();
        ExpectPoseMoved(read, Vector3(0.0f, 0.0f, 0.0f), Quaternion::get_identity(), Vector3(0.0f, 0.0f, 0.0f),
                        count == 3 ? "three bones" : "four bones");
    }
}

TEST_F(SpineMappingTest, ASpineWithoutTheLoopFollowsTheSolvedBodyRigidly)
{
    MakeSpine(3);
    AddNodes(1);
    managed::Ref<SpineMapping> spine = InitiatedMapping();
    ASSERT_FALSE(spine->useFabrik);
    // The pivot is the pelvis itself, so the turn leaves it in place and the shift alone takes it
    // to (0.3, 1.1, -0.2). The chest, straight above at 1.4, ends at (0.3, 1.5, -0.2), and both
    // have to turn by 90 degrees.
    const Vector3 pivot(0.0f, 1.0f, 0.0f);
    const Vector3 shift(0.3f, 0.1f, -0.2f);
    MoveNodes(pivot, AboutUp(90.0f), shift);
    const std::vector<BonePose> read = SpinePose();
    spine->WritePose();
    ExpectPoseMoved(read, pivot, AboutUp(90.0f), shift, "turned and moved");
}

TEST_F(SpineMappingTest, ASpineWithoutTheLoopPlacesItsEndsAndSwingsTheBoneBetween)
{
    MakeSpine(3);
    AddNodes(1);
    managed::Ref<SpineMapping> spine = InitiatedMapping();
    // The shoulders rise and lean forward: the chest's plane moves, the
    // pelvis's does not.
    for (ShellTransform* arm : {m_LeftArm, m_RightArm})
        m_Solver->NodeOf(arm)->workPosition = arm->get_position() + Vector3(0.0f, 0.1f, 0.15f);
    // The targets are taken before WritePose, so they are fixed before any bone moves and the
    // bones can be compared with them afterwards.
    const Vector3 pelvisTarget = (*spine->spineMaps)[0]->GetPlanePosition();
    const Vector3 chestTarget = (*spine->spineMaps)[2]->GetPlanePosition();
    EXPECT_LT(Gap(pelvisTarget, Vector3(0.0f, 1.0f, 0.0f)), 1e-6f);
    spine->WritePose();
    EXPECT_LT(Gap(m_Spine[0]->get_position(), pelvisTarget), 1e-6f);
    EXPECT_LT(Gap(m_Spine[2]->get_position(), chestTarget), 1e-6f);
    // Uses the middle bone's position after the write, because the swing has to point from where
    // that bone ended up to the chest's target.
    const Vector3 toChest = Vector3::Normalize(chestTarget - m_Spine[1]->get_position());
    EXPECT_LT(Gap(Vector3::Normalize((*spine->spineMaps)[1]->GetSwingDirection()), toChest), 1e-5f);
    // Guards the check above: if the chest's target were still straight over the middle bone, an
    // unswung bone would pass it too.
    EXPECT_GT(Gap(toChest, Vector3(0.0f, 1.0f, 0.0f)), 0.1f) << "the bone between had to swing";
}

// Covers the loop twice: first on a pose moved as a whole, where nothing is left to solve, then on
// one where the root node disagrees with the pelvis and the chest.
TEST_F(SpineMappingTest, TheLoopKeepsTheRootNodeBoneAtItsSolvedPosition)
{
    MakeSpine(4);
    AddNodes(1);
    managed::Ref<SpineMapping> spine = InitiatedMapping();
    ASSERT_TRUE(spine->useFabrik);
    // Moved only: the loop starts from the read pose moved with the root
    // node, which already meets both ends.
    const Vector3 shift(0.3f, -0.1f, 0.2f);
    MoveNodes(Vector3(0.0f, 0.0f, 0.0f), Quaternion::get_identity(), shift);
    const std::vector<BonePose> read = SpinePose();
    spine->WritePose();
    ExpectPoseMoved(read, Vector3(0.0f, 0.0f, 0.0f), Quaternion::get_identity(), shift, "moved");

    // The root node alone moves aside: after the loop the root node's map
    // is where the node is, and the chest where its plane puts it.
    m_Solver->NodeOf(m_Spine[1])->workPosition = m_Spine[1]->get_position() + Vector3(0.05f, 0.0f, 0.02f);
    // Reads again because the first WritePose moved the spine; the second solve must start from
    // the present pose and not from the one read by InitiatedMapping.
    spine->ReadPose();
    const Vector3 chestTarget = (*spine->spineMaps)[3]->GetPlanePosition();
    spine->WritePose();
    // Bit equality, not a tolerance: the maps' ikPosition has to be exactly the node's position
    // and the plane's position, not merely close to them as an iteration would leave it. The chest
    // bone itself is compared within 1e-6.
    EXPECT_TRUE(SameBits((*spine->spineMaps)[1]->ikPosition, m_Solver->NodeOf(m_Spine[1])->workPosition));
    EXPECT_TRUE(SameBits((*spine->spineMaps)[3]->ikPosition, chestTarget));
    EXPECT_LT(Gap(m_Spine[3]->get_position(), chestTarget), 1e-6f);
}

// Four bones: the two middle ones twist by 1/2 and 2/2 of the twist weight
// toward the solved shoulder line, here turned a quarter about the spine.
TEST_F(SpineMappingTest, TheTwistGrowsFromTheLowestMiddleBoneToTheSecondToLast)
{
    struct Case
    {
        float twistWeight;
        float lower;
        float upper;
    };
    // Weight 0.5 gives the lower bone 0.5 * 1/2 = 0.25 of the turn. A normalized Lerp is not even
    // in angle: a quarter of the way to 90 degrees is about 21.6, not 22.5, and the difference
    // exceeds the 0.2 tolerance used below. Hence it is computed here instead of written as a
    // number.
    const float lowerAtHalf = Quaternion::Angle(Quaternion::get_identity(), Quaternion::Lerp(Quaternion::get_identity(), AboutUp(90.0f), 0.25f));
    // The upper bone is a child of the lower one, so it is carried along before its own twist. At
    // weight 0.5 it starts at about 21.6 degrees and goes 0.5 * 2/2, half of the way on to 90,
    // which is about 55.8. At weight 1 the lower bone reaches 45 and the upper one the full 90.
    const Case cases[] = {{1.0f, 45.0f, 90.0f}, {0.0f, 0.0f, 0.0f}, {0.5f, lowerAtHalf, (lowerAtHalf + 90.0f) * 0.5f}};
    for (const Case& c : cases)
    {
        MakeSpine(4);
        m_Solver = managed::New<NodeTableSolver>();
        AddNodes(1);
        managed::Ref<SpineMapping> spine = InitiatedMapping();
        // Set after Initiate and ReadPose, so WritePose has to use the value as it stands when it
        // runs.
        spine->twistWeight = c.twistWeight;
        for (ShellTransform* arm : {m_LeftArm, m_RightArm})
            m_Solver->NodeOf(arm)->workPosition = AboutUp(90.0f) * arm->get_position();
        spine->WritePose();
        // Angles about the spine, the turn's axis: the swing stays none.
        EXPECT_NEAR(Quaternion::Angle(Quaternion::get_identity(), m_Spine[1]->get_rotation()), c.lower, 0.2f) << c.twistWeight;
        EXPECT_NEAR(Quaternion::Angle(Quaternion::get_identity(), m_Spine[2]->get_rotation()), c.upper, 0.2f) << c.twistWeight;
        // The bone's own up axis must still point up. Angle alone cannot tell a twist from a
        // swing, so this shows that the angles above are pure twist.
        EXPECT_LT(Gap(Vector3::Normalize(m_Spine[1]->get_rotation() * Vector3(0.0f, 1.0f, 0.0f)), Vector3(0.0f, 1.0f, 0.0f)), 1e-5f);
        // The chest turns with its plane, whatever the twist.
        EXPECT_LT(Gap(m_Spine[3]->get_rotation(), AboutUp(90.0f)), 1e-5f) << c.twistWeight;
    }
}

TEST_F(SpineMappingTest, FixTransformsRestoresRotationsAndTheEndsPositions)
{
    MakeSpine(4);
    AddNodes(1);
    managed::Ref<SpineMapping> spine = InitiatedMapping();
    // Taken before the bones are disturbed and after the mapping stored its defaults, so these are
    // the positions that FixTransforms should know.
    std::vector<Vector3> localPositions;
    for (ShellTransform* bone : m_Spine)
        localPositions.push_back(bone->get_localPosition());
    for (ShellTransform* bone : m_Spine)
    {
        // Every bone is displaced and turned, including the middle ones, so that the check can
        // tell a restored position from one left alone.
        bone->set_localPosition(bone->get_localPosition() + Vector3(0.5f, 0.0f, 0.0f));
        bone->set_localRotation(Quaternion::Euler(0.0f, 30.0f, 0.0f));
    }
    spine->FixTransforms();
    for (size_t i = 0; i < m_Spine.size(); ++i)
    {
        // Of the four bones, 0 and 3 return to their stored local positions while 1 and 2 keep the
        // 0.5 offset. The rotations return on all four.
        const bool end = i == 0 || i + 1 == m_Spine.size();
        const Vector3 expected = end ? localPositions[i] : localPositions[i] + Vector3(0.5f, 0.0f, 0.0f);
        EXPECT_LT(Gap(m_Spine[i]->get_localPosition(), expected), 1e-6f) << i;
        EXPECT_LT(Gap(m_Spine[i]->get_localRotation(), Quaternion::get_identity()), 1e-6f) << i;
    }
}

// A shoulder, then the upper arm, the forearm (bent back a little) and the
// hand out along +x; the three arm bones are nodes.
class LimbMappingTest : public FullBodyTest
{
protected:
    void SetUp() override
    {
        // The base setup comes first, since Bone and m_Solver used below belong to the base
        // fixture.
        FullBodyTest::SetUp();
        m_Shoulder = Bone("Shoulder", nullptr, Vector3(0.1f, 1.5f, 0.0f));
        m_Upper = Bone("UpperArm", m_Shoulder, Vector3(0.2f, 1.5f, 0.0f));
        m_Middle = Bone("Forearm", m_Upper, Vector3(0.5f, 1.5f, -0.05f));
        m_End = Bone("Hand", m_Middle, Vector3(0.8f, 1.5f, 0.0f));
        // Gives the hand a rotation of its own, so that a hand keeping its read rotation cannot be
        // mistaken for one reset to identity.
        m_End->set_rotation(Quaternion::Euler(0.0f, 0.0f, -20.0f));
        for (ShellTransform* bone : {m_Upper, m_Middle, m_End})
            m_Solver->AddNode(bone);
    }
    // Goes through the same steps as the spine's InitiatedMapping and reads the pose as it is at
    // the call. Without the parent the mapping has no bone above the limb to swing, though
    // m_Shoulder still exists in the hierarchy.
    managed::Ref<LimbMapping> Mapping(bool withParent = true)
    {
        managed::Ref<LimbMapping> limb = managed::New<LimbMapping>(m_Upper, m_Middle, m_End, withParent ? m_Shoulder : nullptr);
        limb->Initiate(m_Solver.Get());
        limb->StoreDefaultLocalState();
        limb->ReadPose();
        return limb;
    }
    // The pivot is the shoulder, which is not a node. A pure turn therefore describes the whole
    // arm swinging around a shoulder that stays in place.
    void MoveNodes(Quaternion turn, Vector3 shift)
    {
        for (const managed::Ref<Posing::IkPointBase>& point : m_Solver->points)
            point->workPosition = TurnedAbout(point->transform->get_position(), m_Shoulder->get_position(), turn, shift);
    }

    ShellTransform* m_Shoulder = nullptr;
    ShellTransform* m_Upper = nullptr;
    ShellTransform* m_Middle = nullptr;
    ShellTransform* m_End = nullptr;
};

TEST_F(LimbMappingTest, CheckValidTestsTheThreeLimbBonesOnly)
{
    ShellTransform* stray = Bone("Stray", nullptr, Vector3(0.0f, 0.0f, 0.0f));
    const std::string outside = std::string(Posing::KitTexts::kMappingBoneNotInSolverBefore) + "Stray" +
                                Posing::KitTexts::kMappingBoneNotInSolverAfter;
    struct Case
    {
        ShellTransform* bones[4];
        std::string text;
    };
    // The bones are tested one by one, each for presence and then for its node, before the next is
    // looked at. So a middle bone outside the solver is reported ahead of a missing end bone. The
    // spine differs: it tests all four plane bones for presence first.
    const Case cases[] = {
        {{nullptr, m_Middle, m_End, m_Shoulder}, Posing::KitTexts::kMappingMissingBone},
        {{m_Upper, stray, nullptr, m_Shoulder}, outside},
        {{m_Upper, m_Middle, nullptr, m_Shoulder}, Posing::KitTexts::kMappingMissingBone},
        // The bone above the limb is not one of the solver's, nor needed.
        {{m_Upper, m_Middle, m_End, stray}, ""},
        {{m_Upper, m_Middle, m_End, nullptr}, ""},
    };
    for (const Case& c : cases)
    {
        managed::Ref<LimbMapping> limb = managed::New<LimbMapping>(c.bones[0], c.bones[1], c.bones[2], c.bones[3]);
        m_Warnings.clear();
        EXPECT_EQ(limb->CheckValid(m_Solver.Get(), Recorder().Get()), c.text.empty()) << c.text;
        EXPECT_EQ(m_Warnings, c.text.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.text});
    }
}

TEST_F(LimbMappingTest, ALimbFollowsItsSolvedNodesRigidlyAndSwingsTheBoneAbove)
{
    struct Case
    {
        const char* name;
        Quaternion turn;
        Vector3 shift;
    };
    const Case cases[] = {
        {"where read", Quaternion::get_identity(), Vector3(0.0f, 0.0f, 0.0f)},
        {"turned", AboutUp(90.0f), Vector3(0.0f, 0.0f, 0.0f)},
        {"turned down", Quaternion::AngleAxis(-60.0f, Vector3(0.0f, 0.0f, 1.0f)), Vector3(0.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        // The previous row swung the shoulder. As the limb followed rigidly, its local pose is
        // unchanged and turning the shoulder back returns the whole arm to its start.
        m_Shoulder->set_rotation(Quaternion::get_identity());
        managed::Ref<LimbMapping> limb = Mapping();
        const std::vector<BonePose> read = PoseOf({m_Shoulder, m_Upper, m_Middle, m_End});
        MoveNodes(c.turn, c.shift);
        limb->WritePose(true);
        // For the 90 degree row the upper arm, 0.1 from the shoulder along +x, must end at (0.1,
        // 1.5, -0.1). The hand's rotation is expected to turn as well, so the limb must start out
        // not maintaining the hand's read rotation.
        ExpectPoseMoved(read, m_Shoulder->get_position(), c.turn, c.shift, c.name);
    }
}

TEST_F(LimbMappingTest, WithoutTheFullBodyTheLimbOnlyTurns)
{
    managed::Ref<LimbMapping> limb = Mapping();
    const std::vector<BonePose> read = PoseOf({m_Shoulder, m_Upper});
    // The nodes rise by 0.2, which the full-body write would answer by moving the upper arm.
    // Passing false must leave the shoulder's rotation and the upper arm's position untouched down
    // to the bit.
    MoveNodes(Quaternion::get_identity(), Vector3(0.0f, 0.2f, 0.0f));
    limb->WritePose(false);
    EXPECT_TRUE(SameBits(m_Shoulder->get_rotation(), read[0].rotation));
    EXPECT_TRUE(SameBits(m_Upper->get_position(), read[1].position));
}

TEST_F(LimbMappingTest, ALimbWithoutABoneAboveMovesItsUpperBoneToTheNode)
{
    managed::Ref<LimbMapping> limb = Mapping(false);
    const std::vector<BonePose> read = PoseOf({m_Shoulder, m_Upper, m_Middle, m_End});
    const Vector3 shift(0.0f, 0.2f, 0.1f);
    MoveNodes(Quaternion::get_identity(), shift);
    limb->WritePose(true);
    EXPECT_TRUE(SameBits(m_Shoulder->get_position(), read[0].position));
    EXPECT_TRUE(SameBits(m_Shoulder->get_rotation(), read[0].rotation));
    // Starts at 1 because the shoulder, at index 0, must not have changed. The three limb bones
    // follow the nodes by the plain shift and keep their rotations.
    for (size_t i = 1; i < read.size(); ++i)
    {
        EXPECT_LT(Gap(read[i].bone->get_position(), read[i].position + shift), 1e-6f) << i;
        EXPECT_LT(Gap(read[i].bone->get_rotation(), read[i].rotation), 1e-5f) << i;
    }
    // Restoring needs no bone above either.
    limb->FixTransforms();
    EXPECT_LT(Gap(m_Upper->get_position(), read[1].position), 1e-6f);
}

TEST_F(LimbMappingTest, AWeightlessLimbIsLeftAsItIs)
{
    // NaN is included because it fails every ordered comparison and can slip through a clamp built
    // on them; here it must count as no weight.
    for (float weight : {0.0f, -0.3f, std::numeric_limits<float>::quiet_NaN()})
    {
        managed::Ref<LimbMapping> limb = Mapping();
        limb->weight = weight;
        // Mapping has already read the pose once with the default weight. The second ReadPose is
        // the step that brings the new weight into 0 to 1, as the expectation after it shows; 1.7
        // at the end becomes 1 in the same way.
        limb->ReadPose();
        EXPECT_EQ(limb->weight, 0.0f);
        MoveNodes(AboutUp(45.0f), Vector3(0.0f, 0.1f, 0.0f));
        // Both ways of rotating the hand are set to full strength, so an unchanged hand shows that
        // the limb's weight governs them too.
        m_Solver->NodeOf(m_End)->effectorRotationWeight = 1.0f;
        limb->maintainRotationWeight = 1.0f;
        const std::vector<BonePose> before = PoseOf({m_Shoulder, m_Upper, m_Middle, m_End});
        limb->WritePose(true);
        for (const BonePose& bone : before)
        {
            EXPECT_TRUE(SameBits(bone.bone->get_position(), bone.position)) << weight;
            EXPECT_TRUE(SameBits(bone.bone->get_rotation(), bone.rotation)) << weight;
        }
    }
    managed::Ref<LimbMapping> limb = Mapping();
    limb->weight = 1.7f;
    limb->ReadPose();
    EXPECT_EQ(limb->weight, 1.0f);
}

TEST_F(LimbMappingTest, TheEndBoneKeepsItsReadRotationOrTakesItsEffectors)
{
    const Quaternion effector = Quaternion::Euler(30.0f, 0.0f, 0.0f);
    struct Case
    {
        float maintain;
        float solverWeight;
        float effectorWeight;
        // The end bone's expected rotation from the read one and the turned
        // one.
        int expected; // 0 read, 1 turned, 2 effector, 3 halfway read-turned
    };
    // The share of the read rotation is maintain times solverWeight: 1 * 1 keeps the read
    // rotation, while 1 * 0.5 and 0.5 * 1 both stop halfway to it. A full effectorWeight wins over
    // a full maintain and gives the effector's rotation.
    const Case cases[] = {
        {1.0f, 1.0f, 0.0f, 0}, {0.0f, 1.0f, 0.0f, 1}, {1.0f, 1.0f, 1.0f, 2}, {1.0f, 0.5f, 0.0f, 3}, {0.5f, 1.0f, 0.0f, 3},
    };
    for (const Case& c : cases)
    {
        managed::Ref<LimbMapping> limb = Mapping();
        // Read anew for each row, since the arm stays where the previous row left it. All but the
        // effector's result are expressed relative to this rotation, so no reset is needed between
        // rows.
        const Quaternion read = m_End->get_rotation();
        const Quaternion turned = AboutUp(90.0f) * read;
        limb->maintainRotationWeight = c.maintain;
        m_Solver->targetWeight = c.solverWeight;
        m_Solver->NodeOf(m_End)->effectorRotationWeight = c.effectorWeight;
        m_Solver->NodeOf(m_End)->workRotation = effector;
        MoveNodes(AboutUp(90.0f), Vector3(0.0f, 0.0f, 0.0f));
        limb->WritePose(true);
        // The order of the entries must match the numbers used in Case::expected.
        const Quaternion expected[] = {read, turned, effector, Quaternion::Lerp(turned, read, 0.5f)};
        EXPECT_LT(Gap(m_End->get_rotation(), expected[c.expected]), 1e-5f) << c.maintain << " " << c.solverWeight << " " << c.effectorWeight;
    }
}

TEST_F(LimbMappingTest, GetBoneMapPicksByKindAndWarnsOfAMissingBoneAbove)
{
    managed::Ref<LimbMapping> limb = Mapping(false);
    EXPECT_EQ(limb->GetBoneMap(1).Get(), limb->boneMap1.Get());
    EXPECT_EQ(limb->GetBoneMap(2).Get(), limb->boneMap2.Get());
    EXPECT_EQ(limb->GetBoneMap(3).Get(), limb->boneMap3.Get());
    // A kind outside 0 to 3 falls back to the end bone's map, as 3 does.
    EXPECT_EQ(limb->GetBoneMap(-1).Get(), limb->boneMap3.Get());
    // Created just before the call that should warn, so the single record below belongs to
    // GetBoneMap(0). The warning names the upper bone as its context, there being no bone above to
    // point to.
    LogCapture capture;
    EXPECT_EQ(limb->GetBoneMap(0).Get(), limb->parentMap.Get());
    ASSERT_EQ(capture.records.size(), 1u);
    EXPECT_EQ(capture.records[0].message, Posing::KitTexts::kLimbMappingNoParentBone);
    EXPECT_EQ(capture.records[0].type, kLogTypeWarning);
    EXPECT_EQ(capture.records[0].instanceID, m_Upper->GetInstanceID());

    // Makes the warning able to appear again, so that silence from the second limb means there was
    // nothing to warn of and not that a repeat was held back.
    Posing::testing::ResetWarningShown();
    LogCapture quiet;
    managed::Ref<LimbMapping> withParent = Mapping(true);
    EXPECT_EQ(withParent->GetBoneMap(0)->transform.Get(), m_Shoulder);
    EXPECT_TRUE(quiet.records.empty());
}

TEST_F(LimbMappingTest, SetLimbOrientationTurnsTheUpperMapsToTheBendAxes)
{
    managed::Ref<LimbMapping> limb = Mapping();
    // Upper arm to forearm along +x, nearly: look along it with up opposite
    // the bend axis.
    m_Middle->set_position(Vector3(0.5f, 1.5f, 0.0f));
    // Placed after the forearm because moving the forearm carries the hand along. The limb now
    // runs along +x to the forearm and along +z to the hand, a clean right angle.
    m_End->set_position(Vector3(0.5f, 1.5f, 0.3f));
    limb->SetLimbOrientation(Vector3(0.0f, -1.0f, 0.0f), Vector3(0.0f, -1.0f, 0.0f));
    // Looking along +x with up at +y is a turn of +90 degrees. The stored value is the inverse of
    // that turn times the bone's rotation, here identity, which gives -90. The forearm already
    // looks along +z with +y up, so its value is identity.
    EXPECT_LT(Gap(limb->boneMap1->defaultLocalTargetRotation, AboutUp(-90.0f)), 1e-6f);
    EXPECT_LT(Gap(limb->boneMap2->defaultLocalTargetRotation, Quaternion::get_identity()), 1e-6f);

    // Measured in each bone's own space: the same with the limb turned, its
    // bend axes turning with it.
    m_Upper->set_rotation(AboutUp(90.0f));
    limb->SetLimbOrientation(Vector3(0.0f, -1.0f, 0.0f), Vector3(0.0f, -1.0f, 0.0f));
    EXPECT_LT(Gap(limb->boneMap1->defaultLocalTargetRotation, AboutUp(-90.0f)), 1e-6f);
    EXPECT_LT(Gap(limb->boneMap2->defaultLocalTargetRotation, Quaternion::get_identity()), 1e-6f);
}

TEST_F(LimbMappingTest, FixTransformsRestoresTheUpperBonesPlaceAndEveryRotation)
{
    managed::Ref<LimbMapping> limb = Mapping();
    const std::vector<BonePose> read = PoseOf({m_Shoulder, m_Upper, m_Middle, m_End});
    std::vector<Vector3> local;
    for (const BonePose& bone : read)
        local.push_back(bone.bone->get_localPosition());
    for (const BonePose& bone : read)
    {
        bone.bone->set_localPosition(bone.bone->get_localPosition() + Vector3(0.0f, 0.3f, 0.0f));
        bone.bone->set_localRotation(Quaternion::Euler(0.0f, 0.0f, 45.0f));
    }
    limb->FixTransforms();
    for (size_t i = 0; i < read.size(); ++i)
    {
        // Index 1 is the upper arm, the one bone whose position is put back. The shoulder, forearm
        // and hand keep the 0.3 offset.
        const bool placed = i == 1;
        EXPECT_LT(Gap(read[i].bone->get_localPosition(), placed ? local[i] : local[i] + Vector3(0.0f, 0.3f, 0.0f)), 1e-6f) << i;
    }
    // The hand's world rotation is the product of all the local rotations above it, so it matches
    // again just when each of those 45 degree turns has been undone.
    EXPECT_LT(Gap(m_End->get_rotation(), read[3].rotation), 1e-5f);
    EXPECT_LT(Gap(m_Shoulder->get_rotation(), read[0].rotation), 1e-5f);
}

TEST_F(FullBodyTest, ABoneMappingKeepsItsBonesReadRotationByWeight)
{
    ShellTransform* neck = Bone("Neck", nullptr, Vector3(0.0f, 1.6f, 0.0f));
    ShellTransform* head = Bone("Head", neck, Vector3(0.0f, 1.7f, 0.0f));
    head->set_rotation(Quaternion::Euler(10.0f, 0.0f, 0.0f));

    managed::Ref<BoneMapping> missing = managed::New<BoneMapping>();
    EXPECT_FALSE(missing->CheckValid(m_Solver.Get(), Recorder().Get()));
    EXPECT_EQ(m_Warnings, std::vector<std::string>{Posing::KitTexts::kBoneMappingMissingBone});
    EXPECT_EQ(missing->maintainRotationWeight, 1.0f);

    struct Case
    {
        // toRead is maintain times solverWeight, the share by which WritePose brings the head back
        // from where the neck carried it to its read rotation.
        float maintain;
        float solverWeight;
        float toRead;
    };
    const Case cases[] = {{1.0f, 1.0f, 1.0f}, {1.0f, 0.5f, 0.5f}, {0.5f, 1.0f, 0.5f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        // The neck is reset before the head, since turning the neck carries the head with it. The
        // world rotation set on the head next is then its local rotation as well, which is the one
        // FixTransforms is checked against.
        neck->set_rotation(Quaternion::get_identity());
        head->set_rotation(Quaternion::Euler(10.0f, 0.0f, 0.0f));
        // Not a bone of the solver: a bone mapping does not need it to be.
        managed::Ref<BoneMapping> mapping = managed::New<BoneMapping>(head);
        m_Warnings.clear();
        EXPECT_TRUE(mapping->CheckValid(m_Solver.Get(), Recorder().Get()));
        EXPECT_TRUE(m_Warnings.empty());
        mapping->maintainRotationWeight = c.maintain;
        m_Solver->targetWeight = c.solverWeight;
        mapping->Initiate(m_Solver.Get());
        mapping->StoreDefaultLocalState();
        mapping->ReadPose();
        const Quaternion read = head->get_rotation();
        neck->set_rotation(AboutUp(60.0f));
        // Turning the neck by 60 degrees has carried the head along. This is the rotation that
        // WritePose starts from, while read is the one it returns to.
        const Quaternion carried = head->get_rotation();
        mapping->WritePose();
        // With no share to restore, the head must not be changed at all, so the bits are compared;
        // a blend of nearly zero could still alter the last digits.
        if (c.toRead == 0.0f)
            EXPECT_TRUE(SameBits(head->get_rotation(), carried)) << c.maintain << " " << c.solverWeight;
        else
            EXPECT_LT(Gap(head->get_rotation(), Quaternion::Lerp(carried, read, c.toRead)), 1e-5f) << c.maintain << " " << c.solverWeight;

        // Restoring turns the head back in its parent and leaves its place.
        head->set_localPosition(Vector3(0.0f, 0.2f, 0.0f));
        mapping->FixTransforms();
        EXPECT_LT(Gap(head->get_localRotation(), Quaternion::Euler(10.0f, 0.0f, 0.0f)), 1e-5f);
        EXPECT_TRUE(SameBits(head->get_localPosition(), Vector3(0.0f, 0.2f, 0.0f)));
    }
}

// The app's figure with the full-body solver's nodes (pelvis and the limb
// bones) and the mappings a biped uses: solved where read, it keeps its
// pose; solved moved, every mapped bone moves with it.
TEST_F(FullBodyTest, TheFiguresMappingsFollowItsSolvedNodes)
{
    GameObject& owner = MakeGameObject("Figure");
    managed::Ref<Posing::BipedBoneSet> set = Posing::BuildBipedFigure(TransformShell(owner).Get(), Posing::BipedFigureOptions());
    // Neither the spine bones above the pelvis nor the head become nodes. The pelvis is therefore
    // the spine's sole node, which is why root index 0 and the loop are expected below.
    for (ShellTransform* bone : {set->pelvis.Get(), set->leftUpperLeg.Get(), set->leftLowerLeg.Get(), set->leftFoot.Get(),
                            set->rightUpperLeg.Get(), set->rightLowerLeg.Get(), set->rightFoot.Get(), set->leftUpperArm.Get(),
                            set->leftLowerArm.Get(), set->leftHand.Get(), set->rightUpperArm.Get(), set->rightLowerArm.Get(),
                            set->rightHand.Get()})
        m_Solver->AddNode(bone);

    // One entry more than the figure's spine, because the mapping expects the chain to start at
    // the pelvis and the figure keeps that bone separately.
    managed::Ref<Posing::TransformArray> spineBones = managed::NewArray<managed::Ref<ShellTransform>>(set->spine->GetLength() + 1);
    (*spineBones)[0] = set->pelvis;
    for (int32_t i = 0; i < set->spine->GetLength(); ++i)
        (*spineBones)[i + 1] = (*set->spine)[i];
    managed::Ref<SpineMapping> spine =
        managed::New<SpineMapping>(spineBones.Get(), set->leftUpperArm.Get(), set->rightUpperArm.Get(), set->leftUpperLeg.Get(),
                                   set->rightUpperLeg.Get());
    // The arms are given the bone above them so that it can swing toward the solved upper arm. The
    // legs get none, so their upper bones are moved to their nodes directly.
    std::vector<managed::Ref<LimbMapping>> limbs = {
        managed::New<LimbMapping>(set->leftUpperArm.Get(), set->leftLowerArm.Get(), set->leftHand.Get(), set->leftUpperArm->get_parent().Get()),
        managed::New<LimbMapping>(set->rightUpperArm.Get(), set->rightLowerArm.Get(), set->rightHand.Get(),
                                  set->rightUpperArm->get_parent().Get()),
        managed::New<LimbMapping>(set->leftUpperLeg.Get(), set->leftLowerLeg.Get(), set->leftFoot.Get(), nullptr),
        managed::New<LimbMapping>(set->rightUpperLeg.Get(), set->rightLowerLeg.Get(), set->rightFoot.Get(), nullptr),
    };
    managed::Ref<BoneMapping> head = managed::New<BoneMapping>(set->head.Get());

    m_Warnings.clear();
    ASSERT_TRUE(spine->CheckValid(m_Solver.Get(), Recorder().Get()));
    spine->Initiate(m_Solver.Get());
    for (const managed::Ref<LimbMapping>& limb : limbs)
    {
        ASSERT_TRUE(limb->CheckValid(m_Solver.Get(), Recorder().Get()));
        limb->Initiate(m_Solver.Get());
    }
    ASSERT_TRUE(head->CheckValid(m_Solver.Get(), Recorder().Get()));
    head->Initiate(m_Solver.Get());
    EXPECT_TRUE(m_Warnings.empty());
    EXPECT_EQ(spine->rootNodeIndex, 0);
    EXPECT_TRUE(spine->useFabrik);

    // A sample from each mapping: both ends of the spine chain's lower part, the head, and bones
    // from arms and legs on both sides.
    std::vector<BonePose> read;
    for (ShellTransform* bone : {set->pelvis.Get(), (*set->spine)[0].Get(), set->head.Get(), set->leftUpperArm.Get(), set->leftHand.Get(),
                            set->rightLowerArm.Get(), set->leftFoot.Get(), set->rightUpperLeg.Get()})
        read.push_back({bone, bone->get_position(), bone->get_rotation()});
    // The first pass solves the figure where it stands and must change nothing; the second moves
    // every node by the same offset.
    for (const Vector3 shift : {Vector3(0.0f, 0.0f, 0.0f), Vector3(0.3f, 0.1f, -0.2f)})
    {
        // All mappings read before any of them writes, because the first write moves bones that
        // the others still have to read.
        spine->ReadPose();
        for (const managed::Ref<LimbMapping>& limb : limbs)
            limb->ReadPose();
        head->ReadPose();
        for (const managed::Ref<Posing::IkPointBase>& point : m_Solver->points)
            point->workPosition = point->transform->get_position() + shift;
        // The spine is written first, since it carries the arms and the head with it. The limbs
        // then settle onto their nodes and the head takes its rotation last; writing the spine
        // later would move them off again.
        spine->WritePose();
        for (const managed::Ref<LimbMapping>& limb : limbs)
            limb->WritePose(true);
        head->WritePose();
        ExpectPoseMoved(read, Vector3(0.0f, 0.0f, 0.0f), Quaternion::get_identity(), shift, "figure");
        // The next shift is applied to the figure's present pose, so the reference positions are
        // renewed. The rotations need no update, as no pass turns anything.
        for (BonePose& bone : read)
            bone.position = bone.bone->get_position();
    }
}
} // namespace
} // namespace posingtest
