/*
 * Runs the complete full-body solver on a procedurally built biped and judges it by the poses of
 * the figure's bones. The fixture builds the figure, lets the solver set itself up from the bone
 * set and lists the bones in a fixed order, so that poses and lengths taken before and after can
 * be compared by index. Tests typically set goals on effectors, call Update and measure where the
 * bones went; FixTransforms returns the figure to its starting pose between runs. Recorders at
 * file level gather what the solver's handlers observe during an update. The later tests cover
 * goals that are not finite, repeated set-up and set-ups that must be refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "App/Posing/Components/BipedBoneSet.h"
#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/FullBody/FullBodySolverBase.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Tests/FullBodyTestSupport.h"
#include "App/Posing/Tests/PosingTestSupport.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace posingtest
{
namespace
{
using managed::Ref;
using Posing::BodyChain;
using Posing::EffectorKind;
using Posing::FullBodyEffector;
using Posing::FullBodySolver;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

constexpr float kFbsNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kFbsInfinity = std::numeric_limits<float>::infinity();

// The handlers are made from plain functions, which can capture nothing, so their record lives at
// file level. It outlasts a test and has to be cleared before each use.
std::vector<std::string> s_FbsSteps;

void FbsRecordRead()
{
    s_FbsSteps.push_back("read");
}
void FbsRecordSolve()
{
    s_FbsSteps.push_back("solve");
}
void FbsRecordBend()
{
    s_FbsSteps.push_back("bend");
}
void FbsRecordWrite()
{
    s_FbsSteps.push_back("write");
}
// The index goes into the text, so one comparison of the list checks the order of the steps and
// the numbers passed to them.
void FbsRecordBeforeIteration(int32_t i)
{
    s_FbsSteps.push_back("iteration " + std::to_string(i));
}
void FbsRecordAfterIteration(int32_t i)
{
    s_FbsSteps.push_back("end " + std::to_string(i));
}

// Must point at a live effector before an update runs with FbsRecordWatchedOffset attached,
// because that function dereferences it without a check.
FullBodyEffector* s_FbsWatched = nullptr;
Vector3 s_FbsWatchedOffset;
void FbsRecordWatchedOffset()
{
    // Copied in the middle of the update, since positionOffset is already zero again by the time
    // Update returns.
    s_FbsWatchedOffset = s_FbsWatched->positionOffset;
}

Vector3 FbsAdd(Vector3 a, Vector3 b)
{
    return a + b;
}

std::vector<std::string> FbsWarnings(const LogCapture& capture)
{
    std::vector<std::string> texts;
    // Records of other types are left out, so a test can demand an exact list of warnings whatever
    // else is logged.
    for (const LoggedRecord& record : capture.records)
        if (record.type == kLogTypeWarning)
            texts.push_back(record.message.c_str());
    return texts;
}

// The lengths the solver keeps: each limb's two bones and the spine's.
const char* const kFbsKeptLengths[] = {"LeftLowerLeg", "LeftFoot", "RightLowerLeg", "RightFoot", "LeftForearm", "LeftHand",
                                       "RightForearm", "RightHand", "Spine", "Chest", "Neck", "Head"};

// The procedural figure (no rotation limits) with a full-body solver set up
// on its bone set, in play.
class FullBodySolverTest : public PosingTest
{
protected:
    // The step record survives from test to test, unlike the fixture's own members, so it is
    // emptied here.
    void SetUp() override
    {
        PosingTest::SetUp();
        s_FbsSteps.clear();
    }
    void MakeFigure()
    {
        GameObject& owner = MakeGameObject("Figure");
        Posing::BipedFigureOptions options;
        options.eyes = false;
        m_Set = Posing::BuildBipedFigure(TransformShell(owner).Get(), options);
        m_Solver = managed::New<FullBodySolver>();
        // The null root node makes the solver choose one from the spine by itself. In play this
        // call also initializes the solver; outside play it only builds the parts.
        m_Solver->SetToReferences(m_Set.Get(), nullptr);
        // Emptied first, because Collect appends and a second figure would otherwise be listed
        // after the first.
        m_Bones.clear();
        Collect(m_Set->root.Get());
    }
    ChainPoseRecord Pose() const
    {
        // The record follows the order of m_Bones, so two records can be compared index by index
        // as long as MakeFigure has not run in between.
        ChainPoseRecord pose;
        for (const Ref<Transform>& bone : m_Bones)
            pose.Add(*bone);
        return pose;
    }
    // Each bone's distance to its parent, the root's to itself.
    std::vector<float> Lengths() const
    {
        // Entries line up with m_Bones, which lets ExpectKeptLengths use one index for both the
        // lengths and the bone names.
        std::vector<float> lengths;
        for (const Ref<Transform>& bone : m_Bones)
        {
            Ref<Transform> parent = bone->get_parent();
            lengths.push_back(parent ? Vector3::Distance(bone->get_position(), parent->get_position()) : 0.0f);
        }
        return lengths;
    }
    // The limbs' lengths from the upper bone on, and the spine's, as they
    // were (the limb starts may move against the body: the torso yields).
    void ExpectKeptLengths(const std::vector<float>& before) const
    {
        const std::vector<float> now = Lengths();
        for (size_t i = 0; i < now.size(); ++i)
        {
            // A bone's entry is the distance to its parent, so "LeftLowerLeg" stands for the
            // length of the upper leg. The names must match those of the figure, as a name that
            // matches no bone checks nothing.
            const std::string name = managed::String::ToUTF8(m_Bones[i]->get_name().Get()).c_str();
            for (const char* kept : kFbsKeptLengths)
            {
                if (name == kept)
                {
                    EXPECT_NEAR(now[i], before[i], 1e-5f) << name;
                }
            }
        }
    }
    // GetEffector answers null for a kind outside 0 to 8, so only valid kinds may be passed here.
    FullBodyEffector& Effector(EffectorKind kind) { return *m_Solver->GetEffector(kind); }
    // Sets position alone at full weight. The rotation weight keeps its value, and the goal stays
    // active over later updates until it is changed.
    void Pull(EffectorKind kind, Vector3 position)
    {
        Effector(kind).position = position;
        Effector(kind).positionWeight = 1.0f;
    }
    static Vector3 At(const Ref<Transform>& bone) { return bone->get_position(); }

    Ref<Posing::BipedBoneSet> m_Set;
    Ref<FullBodySolver> m_Solver;
    std::vector<Ref<Transform>> m_Bones;

private:
    // Lists a bone before its children, depth first, so the order depends only on the hierarchy
    // and stays the same for a given figure.
    void Collect(Transform* transform)
    {
        m_Bones.push_back(transform);
        for (int32_t i = 0; i < transform->get_childCount(); ++i)
            Collect(transform->GetChild(i).Get());
    }
};

TEST_F(FullBodySolverTest, SetUpBuildsTheBipedChainsEffectorsAndMappingsFromTheBoneSet)
{
    MakeFigure();
    ASSERT_TRUE(m_Solver->get_IsInitialized());
    Posing::BipedBoneSet& set = *m_Set;
    EXPECT_EQ(m_Solver->rootNode.Get(), (*set.spine)[0].Get()) << "the lower spine bone stands for the body";
    EXPECT_EQ(m_Solver->get_RootOwner().Get(), set.root.Get());

    // One body chain and four limb chains. The count is checked fatally because the lines below
    // index into the array.
    ASSERT_EQ(m_Solver->chains->GetLength(), 5);
    BodyChain& body = *(*m_Solver->chains)[0];
    EXPECT_EQ(body.pinWeight, 0.0f);
    ASSERT_EQ(body.nodes->GetLength(), 1);
    ASSERT_EQ(body.childIndices->GetLength(), 4);
    // The limb chains sit at 1 to 4 in the chain array, right after the body at 0, so child i of
    // the body is chain i + 1.
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ((*body.childIndices)[i], i + 1);
    // Rows follow the limb numbering used throughout: 0 left arm, 1 right arm, 2 left leg, 3 right
    // leg. Each row runs from the upper bone to the end bone, as the chain's nodes do.
    const Transform* limbBones[4][3] = {{set.leftUpperArm.Get(), set.leftLowerArm.Get(), set.leftHand.Get()},
                                        {set.rightUpperArm.Get(), set.rightLowerArm.Get(), set.rightHand.Get()},
                                        {set.leftUpperLeg.Get(), set.leftLowerLeg.Get(), set.leftFoot.Get()},
                                        {set.rightUpperLeg.Get(), set.rightLowerLeg.Get(), set.rightFoot.Get()}};
    for (int32_t limb = 0; limb < 4; ++limb)
    {
        BodyChain& chain = *m_Solver->GetChainOfLimb(limb);
        ASSERT_EQ(chain.nodes->GetLength(), 3);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ((*chain.nodes)[i]->transform.Get(), limbBones[limb][i]) << "limb " << limb << " node " << i;
    }

    struct ConstraintRow
    {
        Transform* first;
        Transform* second;
        float compress;
        float stretch;
    };
    // The first two rows are the diagonals from an arm to the opposite leg, which may give way.
    // The shoulder and hip rows have zero elasticity both ways, so those widths are held rigid.
    const ConstraintRow constraints[] = {{set.leftUpperArm.Get(), set.rightUpperLeg.Get(), 0.5f, 1.0f},
                                         {set.rightUpperArm.Get(), set.leftUpperLeg.Get(), 0.5f, 1.0f},
                                         {set.leftUpperArm.Get(), set.rightUpperArm.Get(), 0.0f, 0.0f},
                                         {set.leftUpperLeg.Get(), set.rightUpperLeg.Get(), 0.0f, 0.0f}};
    // The diagonals' compression is written from the torso stiffness during Update, so the
    // constraints are read after one has run. A stiffness of 0.5 leaves 1 - 0.5 = 0.5.
    m_Solver->Update();
    ASSERT_EQ(body.distanceConstraints->GetLength(), 4);
    for (int32_t i = 0; i < 4; ++i)
    {
        Posing::ChainDistanceConstraint& c = *(*body.distanceConstraints)[i];
        EXPECT_EQ(c.bone1.Get(), constraints[i].first) << i;
        EXPECT_EQ(c.bone2.Get(), constraints[i].second) << i;
        EXPECT_EQ(c.compressElasticity, constraints[i].compress) << i << ": the diagonals by the torso stiffness 0.5";
        EXPECT_EQ(c.stretchElasticity, constraints[i].stretch) << i;
    }

    struct EffectorRow
    {
        EffectorKind kind;
        Transform* bone;
        int32_t children;
        Transform* plane1;
        Transform* plane2;
        Transform* plane3;
    };
    Transform* rootNode = m_Solver->rootNode.Get();
    // A hand's or foot's plane begins with the upper bone of its own limb, then the one across,
    // then the root node. The body carries the two upper legs as children, so shifting it takes
    // the legs along.
    const EffectorRow effectors[] = {
        {EffectorKind::Body, rootNode, 2, nullptr, nullptr, nullptr},
        {EffectorKind::LeftUpperArm, set.leftUpperArm.Get(), 0, nullptr, nullptr, nullptr},
        {EffectorKind::RightUpperArm, set.rightUpperArm.Get(), 0, nullptr, nullptr, nullptr},
        {EffectorKind::LeftUpperLeg, set.leftUpperLeg.Get(), 0, nullptr, nullptr, nullptr},
        {EffectorKind::RightUpperLeg, set.rightUpperLeg.Get(), 0, nullptr, nullptr, nullptr},
        {EffectorKind::LeftHand, set.leftHand.Get(), 0, set.leftUpperArm.Get(), set.rightUpperArm.Get(), rootNode},
        {EffectorKind::RightHand, set.rightHand.Get(), 0, set.rightUpperArm.Get(), set.leftUpperArm.Get(), rootNode},
        {EffectorKind::LeftFoot, set.leftFoot.Get(), 0, set.leftUpperLeg.Get(), set.rightUpperLeg.Get(), rootNode},
        {EffectorKind::RightFoot, set.rightFoot.Get(), 0, set.rightUpperLeg.Get(), set.leftUpperLeg.Get(), rootNode},
    };
    for (const EffectorRow& row : effectors)
    {
        FullBodyEffector& effector = Effector(row.kind);
        const int kind = static_cast<int>(row.kind);
        EXPECT_EQ(effector.bone.Get(), row.bone) << kind;
        EXPECT_EQ(effector.childBones->GetLength(), row.children) << kind;
        EXPECT_EQ(effector.planeBone1.Get(), row.plane1) << kind;
        EXPECT_EQ(effector.planeBone2.Get(), row.plane2) << kind;
        EXPECT_EQ(effector.planeBone3.Get(), row.plane3) << kind;
        // Kind 0 is the body, 1 to 4 are the limb starts and 5 to 8 the limb ends. Just the last
        // four have plane bones, and having them is what makes an end effector.
        EXPECT_EQ(effector.get_IsEndEffector(), kind >= 5) << kind;
        // New effectors have no pull, so a solver that has merely been set up does not drag the
        // figure anywhere.
        EXPECT_EQ(effector.positionWeight, 0.0f) << kind;
    }
    EXPECT_EQ((*Effector(EffectorKind::Body).childBones)[0].Get(), set.leftUpperLeg.Get());
    EXPECT_EQ((*Effector(EffectorKind::Body).childBones)[1].Get(), set.rightUpperLeg.Get());

    Posing::SpineMapping& spine = *m_Solver->get_SpineMapping();
    // The mapping puts the pelvis in front of the set's spine bones, which is why it is one longer
    // and why bone i of the set is found at i + 1.
    ASSERT_EQ(spine.spineBones->GetLength(), set.spine->GetLength() + 1);
    EXPECT_EQ((*spine.spineBones)[0].Get(), set.pelvis.Get());
    for (int32_t i = 0; i < set.spine->GetLength(); ++i)
        EXPECT_EQ((*spine.spineBones)[i + 1].Get(), (*set.spine)[i].Get());
    EXPECT_EQ(spine.iterations, 3);
    EXPECT_EQ(spine.leftUpperLeg.Get(), set.leftUpperLeg.Get());

    // Arms hang from the shoulders, which are no spine bones; legs have no
    // bone above them and keep their end bones' rotation.
    EXPECT_EQ(m_Solver->get_LeftArmMapping()->parentBone.Get(), set.leftUpperArm->get_parent().Get());
    EXPECT_EQ(m_Solver->get_RightArmMapping()->parentBone.Get(), set.rightUpperArm->get_parent().Get());
    EXPECT_FALSE(m_Solver->get_LeftLegMapping()->parentBone);
    EXPECT_EQ(m_Solver->get_LeftArmMapping()->maintainRotationWeight, 0.0f);
    EXPECT_EQ(m_Solver->get_LeftLegMapping()->maintainRotationWeight, 1.0f);
    EXPECT_EQ(m_Solver->get_RightLegMapping()->maintainRotationWeight, 1.0f);
    ASSERT_TRUE(m_Solver->get_HeadMapping());
    EXPECT_EQ(m_Solver->get_HeadMapping()->bone.Get(), set.head.Get());
    EXPECT_EQ(m_Solver->get_HeadMapping()->maintainRotationWeight, 0.0f);
}

TEST_F(FullBodySolverTest, CollectPointsGivesTheBodyNodeThenEachLimbsThreeNodes)
{
    MakeFigure();
    Ref<Posing::PointBaseArray> points = m_Solver->CollectPoints();
    // One body node plus four limbs of three nodes makes 13. Limb l, node i is found at 1 + l * 3
    // + i.
    ASSERT_EQ(points->GetLength(), 13);
    EXPECT_EQ((*points)[0].Get(), (*(*m_Solver->chains)[0]->nodes)[0].Get());
    for (int32_t limb = 0; limb < 4; ++limb)
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ((*points)[1 + limb * 3 + i].Get(), (*m_Solver->GetChainOfLimb(limb)->nodes)[i].Get());
    // The lower arm is node 1 of limb 0, so its index is 1 + 0 * 3 + 1 = 2.
    EXPECT_EQ(m_Solver->FindPoint(m_Set->leftLowerArm.Get()).Get(), (*points)[2].Get());
    EXPECT_EQ(m_Solver->GetChain(m_Set->rightFoot.Get()).Get(), m_Solver->get_RightLegChain().Get());
    EXPECT_EQ(m_Solver->GetEffector(m_Set->rightFoot.Get()).Get(), m_Solver->get_LimbEndEffector4().Get());
    // Bones that are no part of the solver.
    for (Transform* foreign : {m_Set->head.Get(), m_Set->pelvis.Get(), m_Set->root.Get()})
    {
        EXPECT_FALSE(m_Solver->FindPoint(foreign));
        EXPECT_FALSE(m_Solver->GetChain(foreign));
        EXPECT_FALSE(m_Solver->GetEffector(foreign));
    }
}

TEST_F(FullBodySolverTest, AccessorsAnswerEachKindAndLimbAndNullOutsideThem)
{
    MakeFigure();
    FullBodySolver& s = *m_Solver;
    // A limb's start and end effectors act on the same chain, which is why 1 to 4 appears twice.
    // Kind 7, the left foot, gives chain 3.
    const int chainOfKind[9] = {0, 1, 2, 3, 4, 1, 2, 3, 4};
    for (int kind = 0; kind < 9; ++kind)
    {
        EXPECT_EQ(s.GetEffector(static_cast<EffectorKind>(kind)).Get(), (*s.effectors)[kind].Get()) << kind;
        EXPECT_EQ(s.GetChainOfEffector(static_cast<EffectorKind>(kind)).Get(), (*s.chains)[chainOfKind[kind]].Get()) << kind;
        // The body has no limb mapping, so kind 0 is left out here and checked for null further
        // down.
        if (kind > 0)
        {
            // Subtracting 1 skips the body, and the remainder folds the limb ends onto the starts:
            // kind 7 gives (7 - 1) % 4 = 2, the left leg.
            EXPECT_EQ(s.GetLimbMappingOfEffector(static_cast<EffectorKind>(kind)).Get(), (*s.limbMappings)[(kind - 1) % 4].Get()) << kind;
        }
    }
    const FullBodyEffector* named[9] = {s.get_BodyEffector().Get(),       s.get_LimbStartEffector1().Get(), s.get_LimbStartEffector2().Get(),
                                        s.get_LimbStartEffector3().Get(), s.get_LimbStartEffector4().Get(), s.get_LimbEndEffector1().Get(),
                                        s.get_LimbEndEffector2().Get(),   s.get_LimbEndEffector3().Get(),   s.get_LimbEndEffector4().Get()};
    for (int kind = 0; kind < 9; ++kind)
        EXPECT_EQ(named[kind], (*s.effectors)[kind].Get()) << kind;
    const BodyChain* chainsByName[4] = {s.get_LeftArmChain().Get(), s.get_RightArmChain().Get(), s.get_LeftLegChain().Get(),
                                        s.get_RightLegChain().Get()};
    const Posing::LimbMapping* mappingsByName[4] = {s.get_LeftArmMapping().Get(), s.get_RightArmMapping().Get(), s.get_LeftLegMapping().Get(),
                                                    s.get_RightLegMapping().Get()};
    for (int limb = 0; limb < 4; ++limb)
    {
        EXPECT_EQ(s.GetChainOfLimb(limb).Get(), (*s.chains)[limb + 1].Get()) << limb;
        EXPECT_EQ(chainsByName[limb], (*s.chains)[limb + 1].Get()) << limb;
        EXPECT_EQ(s.GetBendConstraintOfLimb(limb).Get(), (*s.chains)[limb + 1]->bendConstraint.Get()) << limb;
        EXPECT_EQ(s.GetLimbEndEffector(limb).Get(), (*s.effectors)[limb + 5].Get()) << limb;
        EXPECT_EQ(s.GetLimbMapping(limb).Get(), (*s.limbMappings)[limb].Get()) << limb;
        EXPECT_EQ(mappingsByName[limb], (*s.limbMappings)[limb].Get()) << limb;
    }
    EXPECT_EQ(s.get_FirstBoneMapping().Get(), s.get_HeadMapping().Get());
    // The values -1 and 9 lie just outside the nine kinds on either side. The lookups must answer
    // null there and not index the arrays.
    for (int bad : {-1, 9, 100})
    {
        EXPECT_FALSE(s.GetEffector(static_cast<EffectorKind>(bad))) << bad;
        EXPECT_FALSE(s.GetChainOfEffector(static_cast<EffectorKind>(bad))) << bad;
        EXPECT_FALSE(s.GetLimbMappingOfEffector(static_cast<EffectorKind>(bad))) << bad;
    }
    EXPECT_FALSE(s.GetLimbMappingOfEffector(EffectorKind::Body));
    for (int bad : {-1, 4})
    {
        EXPECT_FALSE(s.GetChainOfLimb(bad)) << bad;
        EXPECT_FALSE(s.GetBendConstraintOfLimb(bad)) << bad;
        EXPECT_FALSE(s.GetLimbEndEffector(bad)) << bad;
        EXPECT_FALSE(s.GetLimbMapping(bad)) << bad;
    }

    // Effector weights are clamped as they are set, and NaN becomes 0, which turns the pull off.
    s.SetEffectorWeights(EffectorKind::LeftFoot, 1.7f, kFbsNaN);
    EXPECT_EQ(Effector(EffectorKind::LeftFoot).positionWeight, 1.0f);
    EXPECT_EQ(Effector(EffectorKind::LeftFoot).rotationWeight, 0.0f);
    s.SetEffectorWeights(EffectorKind::LeftFoot, -0.2f, 0.25f);
    EXPECT_EQ(Effector(EffectorKind::LeftFoot).positionWeight, 0.0f);
    EXPECT_EQ(Effector(EffectorKind::LeftFoot).rotationWeight, 0.25f);
    // Limb 3 is the right leg. These amounts are stored as given, even above 1 or below 0.
    s.SetLimbChainWeights(3, 1.5f, -0.5f);
    EXPECT_EQ(s.get_RightLegChain()->pullWeight, 1.5f) << "relative amounts are not clamped";
    EXPECT_EQ(s.get_RightLegChain()->reachStrength, -0.5f);
}

TEST_F(FullBodySolverTest, DetectRootNodeTakesTheLastSpineBoneBelowHalfwayToTheShoulders)
{
    MakeFigure();
    Posing::BipedBoneSet& set = *m_Set;
    // Hips at 0.90 and shoulders at 1.47 on the figure: halfway is 1.185.
    GameObject& low = MakeGameObject("Low", nullptr, Vector3f(0.0f, 1.1f, 0.0f));
    GameObject& high = MakeGameObject("High", nullptr, Vector3f(0.0f, 1.3f, 0.0f));
    GameObject& below = MakeGameObject("Below", nullptr, Vector3f(0.0f, 0.8f, 0.0f));
    Transform* spine = (*set.spine)[0].Get();
    struct Row
    {
        const char* name;
        std::vector<Transform*> spine;
        Transform* expected;
    };
    // A lone bone is taken whatever its height, as the first row shows with 1.3. With several, the
    // search does not stop at the first high bone: in the third row the low bone at index 3 wins
    // although a high one comes before it. When no later bone qualifies, the first entry is the
    // answer.
    const Row rows[] = {
        {"one bone", {TransformShell(high).Get()}, TransformShell(high).Get()},
        {"all above halfway", {spine, TransformShell(high).Get(), TransformShell(high).Get()}, spine},
        {"the last low one", {spine, TransformShell(low).Get(), TransformShell(high).Get(), TransformShell(low).Get()}, TransformShell(low).Get()},
        {"below the hips counts not", {spine, TransformShell(below).Get()}, spine},
    };
    for (const Row& row : rows)
    {
        Ref<Posing::TransformArray> bones = managed::NewArray<Ref<Transform>>(static_cast<int32_t>(row.spine.size()));
        for (size_t i = 0; i < row.spine.size(); ++i)
            (*bones)[static_cast<int32_t>(i)] = row.spine[i];
        // The shared set is changed from row to row. DetectRootNode is static and reads the set it
        // is given, so the fixture's solver takes no part.
        set.spine = bones;
        EXPECT_EQ(FullBodySolver::DetectRootNode(&set).Get(), row.expected) << row.name;
    }
    set.spine = managed::NewArray<Ref<Transform>>(0);
    EXPECT_FALSE(FullBodySolver::DetectRootNode(&set)) << "no spine";
    // The spine is filled again first, so that the missing hand is the one thing left to explain
    // the null result below.
    set.spine = managed::NewArray<Ref<Transform>>(1);
    (*set.spine)[0] = spine;
    set.leftHand = nullptr;
    EXPECT_FALSE(FullBodySolver::DetectRootNode(&set)) << "an incomplete set";
}

// Bit for bit only at a target weight of 0 (below): a solve rebuilds every
// mapped bone from world-space node positions, which rounds.
TEST_F(FullBodySolverTest, WithNoEffectorWeightsTheUpdateKeepsThePoseToRounding)
{
    MakeFigure();
    const ChainPoseRecord rest = Pose();
    // The pose is not restored between the runs, so rounding errors would add up over the three
    // updates and still have to stay within the limits. Zero iterations are included because the
    // mappings for the limbs run even then.
    for (int32_t iterations : {4, 1, 0})
    {
        m_Solver->iterations = iterations;
        m_Solver->Update();
        const ChainPoseRecord now = Pose();
        for (size_t i = 0; i < now.positions.size(); ++i)
        {
            EXPECT_LT(Gap(now.positions[i], rest.positions[i]), 1e-6f) << iterations << " " << i;
            EXPECT_LT(Gap(now.rotations[i], rest.rotations[i]), 2e-6f) << iterations << " " << i;
        }
    }
}

TEST_F(FullBodySolverTest, ATargetWeightOfZeroMovesNoBoneAndClearsTheOffsets)
{
    MakeFigure();
    const ChainPoseRecord rest = Pose();
    // A goal and offsets are set on purpose: the zero target weight has to override them all.
    Pull(EffectorKind::LeftHand, FbsAdd(At(m_Set->leftHand), Vector3(0.1f, 0.1f, 0.1f)));
    for (int kind = 0; kind < 9; ++kind)
        Effector(static_cast<EffectorKind>(kind)).positionOffset = Vector3(0.0f, 0.05f, 0.0f);
    // A negative weight and NaN both count as 0. The bitwise comparison shows that the bones keep
    // their exact values, which a solve followed by a write would not guarantee because of
    // rounding.
    for (float weight : {0.0f, -1.0f, kFbsNaN})
    {
        m_Solver->targetWeight = weight;
        m_Solver->Update();
        EXPECT_TRUE(Pose().SameBitsAs(rest)) << weight;
        // The offsets are used up even when nothing is solved. Otherwise they would wait and act
        // in a later update, after the weight had been raised again.
        for (int kind = 0; kind < 9; ++kind)
            EXPECT_TRUE(SameBits(Effector(static_cast<EffectorKind>(kind)).positionOffset, Vector3::get_zero())) << kind;
    }
    // A weight above 1 is clamped during the update and the clamped value is stored back in the
    // field.
    m_Solver->targetWeight = 1.5f;
    m_Solver->Update();
    EXPECT_EQ(m_Solver->targetWeight, 1.0f);
}

TEST_F(FullBodySolverTest, AHandReachesAReachableTargetWithItsLimbLengthsKept)
{
    MakeFigure();
    const std::vector<float> lengths = Lengths();
    // The goal is relative to the hand's resting place, so it stays within reach even if the
    // figure's proportions change a little.
    const Vector3 target = FbsAdd(At(m_Set->leftHand), Vector3(0.1f, -0.15f, 0.2f));
    Pull(EffectorKind::LeftHand, target);
    m_Solver->Update();
    EXPECT_LT(Vector3::Distance(At(m_Set->leftHand), target), 1e-5f);
    ExpectKeptLengths(lengths);
    EXPECT_TRUE(Pose().Finite());
}

TEST_F(FullBodySolverTest, AHandPulledBeyondReachDrawsTheBodyByTheArmChainsPull)
{
    MakeFigure();
    const Vector3 out = Vector3::Normalize(At(m_Set->leftHand) - At(m_Set->leftUpperArm));
    const Vector3 target = FbsAdd(At(m_Set->leftHand), out * 0.1f);
    const std::vector<float> lengths = Lengths();
    // In spite of its name, bodyMoveBelow is the least distance that the body must move toward the
    // target. The field bodyMoveAbove limits the size of its whole movement, and handGapBelow
    // limits how far the hand may end from the target.
    struct Row
    {
        float pull;
        float bodyMoveBelow;
        float bodyMoveAbove;
        float handGapBelow;
    };
    // No vertical share: only the chains move the body.
    m_Solver->verticalBodyPull = 0.0f;
    // The target lies 0.1 past the hand's resting place. With full pull the body must give at
    // least 0.005 and the hand's gap shrink below 0.06. With no pull the body stays within
    // rounding and the hand may remain the full 0.1 short, hence the limit of 0.11.
    for (const Row& row : {Row{1.0f, 0.005f, 0.05f, 0.06f}, Row{0.0f, -1e-6f, 1e-6f, 0.11f}})
    {
        // Puts the figure back before the next row, and has to come before bodyRest is read or the
        // first row's movement would count as rest.
        m_Solver->FixTransforms();
        const Vector3 bodyRest = At(m_Solver->rootNode);
        m_Solver->SetLimbChainWeights(0, row.pull, 0.1f);
        Pull(EffectorKind::LeftHand, target);
        m_Solver->Update();
        const Vector3 bodyMove = At(m_Solver->rootNode) - bodyRest;
        // The dot product with the unit vector keeps only the movement along the pull, so a
        // sideways drift cannot pass for following the hand.
        const float toward = Vector3::Dot(bodyMove, out);
        EXPECT_GE(toward, row.bodyMoveBelow) << row.pull;
        EXPECT_LT(Vector3::Magnitude(bodyMove), row.bodyMoveAbove) << row.pull;
        EXPECT_LT(Vector3::Distance(At(m_Set->leftHand), target), row.handGapBelow) << row.pull;
        ExpectKeptLengths(lengths);
        EXPECT_TRUE(Pose().Finite());
    }
}

TEST_F(FullBodySolverTest, APinnedFootStaysWhileTheBodyIsPulledDown)
{
    MakeFigure();
    const Vector3 footRest = At(m_Set->leftFoot);
    const Vector3 otherFootRest = At(m_Set->rightFoot);
    const Vector3 bodyRest = At(m_Solver->rootNode);
    // Body and feet are all pulled at full weight and compete. Lowering the body by 0.15 shortens
    // the way to the feet, so the knees can take it up by bending.
    const Vector3 bodyTarget = FbsAdd(bodyRest, Vector3(0.0f, -0.15f, 0.05f));
    Pull(EffectorKind::Body, bodyTarget);
    Pull(EffectorKind::LeftFoot, footRest);
    Pull(EffectorKind::RightFoot, otherFootRest);
    m_Solver->Update();
    EXPECT_LT(Vector3::Distance(At(m_Set->leftFoot), footRest), 2e-3f);
    EXPECT_LT(Vector3::Distance(At(m_Set->rightFoot), otherFootRest), 2e-3f);
    // The body is allowed ten times the error of the feet, 0.02 against 0.002, since the limbs are
    // fitted to their end goals after the body has been placed.
    EXPECT_LT(Vector3::Distance(At(m_Solver->rootNode), bodyTarget), 0.02f);
    EXPECT_LT(At(m_Set->pelvis).y, bodyRest.y - 0.1f) << "the pelvis goes down with the body";
    EXPECT_TRUE(Pose().Finite());
}

TEST_F(FullBodySolverTest, ABendGoalTurnsTheKneeTowardIt)
{
    MakeFigure();
    const Vector3 footRest = At(m_Set->leftFoot);
    // Raising the foot by 0.25 forces the knee to bend. A straight leg would leave the bend goal
    // no plane to turn.
    const Vector3 target = FbsAdd(footRest, Vector3(0.0f, 0.25f, 0.0f));
    Pull(EffectorKind::LeftFoot, target);
    m_Solver->Update();
    // The knee's x without a goal is the reference. Comparing against it isolates the effect of
    // the bend goal from that of raising the foot.
    const float kneeForwardFree = At(m_Set->leftLowerLeg).x;

    // The pose is restored, while the foot's goal and weight stay on the effector, so the second
    // update differs from the first only by the bend goal.
    m_Solver->FixTransforms();
    GameObject& goal = MakeGameObject("KneeGoal", nullptr, Vector3f(-1.0f, 0.5f, 0.0f));
    Posing::LimbBendConstraint& bend = *m_Solver->GetBendConstraintOfLimb(2);
    bend.bendGoal = TransformShell(goal);
    // The goal has to be given a weight as well as a transform before the test can rely on it
    // turning the knee.
    bend.weight = 1.0f;
    m_Solver->Update();
    EXPECT_LT(Vector3::Distance(At(m_Set->leftFoot), target), 2e-3f);
    EXPECT_LT(At(m_Set->leftLowerLeg).x, kneeForwardFree - 0.05f) << "the knee bends out toward the goal on the left";
}

TEST_F(FullBodySolverTest, EachUpdateRunsItsStepsInOrderAndTheIterationsByIndex)
{
    MakeFigure();
    FullBodySolver& s = *m_Solver;
    s.beforeRead = Posing::SolverUpdateHandler::Create(&FbsRecordRead);
    s.beforeSolve = Posing::SolverUpdateHandler::Create(&FbsRecordSolve);
    s.beforeIteration = Posing::SolverIterationHandler::Create(&FbsRecordBeforeIteration);
    s.afterIteration = Posing::SolverIterationHandler::Create(&FbsRecordAfterIteration);
    s.beforeBend = Posing::SolverUpdateHandler::Create(&FbsRecordBend);
    s.beforeWrite = Posing::SolverUpdateHandler::Create(&FbsRecordWrite);
    struct Row
    {
        int32_t iterations;
        std::vector<std::string> steps;
    };
    // Reading, solving, bending and writing each happen once per update even with no iterations.
    // Every iteration adds two entries, so two iterations give 4 + 2 * 2 = 8.
    const Row rows[] = {
        {0, {"read", "solve", "bend", "write"}},
        {2, {"read", "solve", "iteration 0", "end 0", "iteration 1", "end 1", "bend", "write"}},
        {4, {"read", "solve", "iteration 0", "end 0", "iteration 1", "end 1", "iteration 2", "end 2", "iteration 3", "end 3", "bend", "write"}},
    };
    for (const Row& row : rows)
    {
        // The recorders append, so the steps of the row before have to go first.
        s_FbsSteps.clear();
        s.iterations = row.iterations;
        s.Update();
        EXPECT_EQ(s_FbsSteps, row.steps) << row.iterations;
    }
}

TEST_F(FullBodySolverTest, AHandBeyondReachPullsTheBodyByTheVerticalShare)
{
    MakeFigure();
    BodyChain& arm = *m_Solver->get_LeftArmChain();
    // The reach is the straightened arm, the upper and lower bones added together. These lengths
    // are available before the first Update because the solver was initialized by MakeFigure.
    const float reach = (*arm.nodes)[0]->length + (*arm.nodes)[1]->length;
    const Vector3 shoulder = At(m_Set->leftUpperArm);
    s_FbsWatched = &Effector(EffectorKind::Body);
    // The offset as the solve starts (the update clears it at its end).
    m_Solver->beforeSolve = Posing::SolverUpdateHandler::Create(&FbsRecordWatchedOffset);
    struct Row
    {
        const char* name;
        float beyond;
        float vertical;
        float horizontal;
        Vector3 expected;
    };
    // With the target 0.2 beyond reach and a vertical share of 0.5, the body is offset by 0.2 *
    // 0.5 = 0.1 upward. At 0.1 within reach nothing is added even with a horizontal share of 1. In
    // the last row the excess points straight up, so the horizontal share has nothing to act on.
    const Row rows[] = {
        {"beyond reach", 0.2f, 0.5f, 0.0f, Vector3(0.0f, 0.1f, 0.0f)},
        {"within reach", -0.1f, 0.5f, 1.0f, Vector3(0.0f, 0.0f, 0.0f)},
        {"straight up has no horizontal share", 0.2f, 0.0f, 1.0f, Vector3(0.0f, 0.0f, 0.0f)},
    };
    for (const Row& row : rows)
    {
        m_Solver->FixTransforms();
        m_Solver->verticalBodyPull = row.vertical;
        m_Solver->horizontalBodyPull = row.horizontal;
        // The goal stands right above the shoulder, which makes the excess purely vertical and the
        // expected offset easy to work out.
        Pull(EffectorKind::LeftHand, FbsAdd(shoulder, Vector3(0.0f, reach + row.beyond, 0.0f)));
        // A value that no row expects. If the handler did not run, the check would fail here and
        // not pass on the previous row's result.
        s_FbsWatchedOffset = Vector3(9.0f, 9.0f, 9.0f);
        m_Solver->Update();
        EXPECT_NEAR(s_FbsWatchedOffset.x, row.expected.x, 1e-5f) << row.name;
        EXPECT_NEAR(s_FbsWatchedOffset.y, row.expected.y, 1e-5f) << row.name;
        EXPECT_NEAR(s_FbsWatchedOffset.z, row.expected.z, 1e-5f) << row.name;
        EXPECT_TRUE(SameBits(s_FbsWatched->positionOffset, Vector3::get_zero())) << row.name;
    }
}
TEST_F(FullBodySolverTest, GoalsThatAreNotFiniteSkipTheUpdateWithAWarning)
{
    MakeFigure();
    GameObject& goal = MakeGameObject("Goal");
    struct Row
    {
        const char* name;
        Vector3 position;
        Quaternion rotation;
        Vector3 offset;
        Vector3 bendGoal;
    };
    const Vector3 fine = FbsAdd(At(m_Set->leftHand), Vector3(0.0f, 0.1f, 0.1f));
    const Quaternion still = Quaternion::get_identity();
    const Vector3 none = Vector3::get_zero();
    const Vector3 knee(0.0f, 0.5f, 1.0f);
    // Each row spoils a single goal and leaves the rest finite, so the warning can be traced to
    // that one value.
    const Row rows[] = {
        {"NaN position", Vector3(kFbsNaN, 0.0f, 0.0f), still, none, knee},
        {"infinite position", Vector3(0.0f, kFbsInfinity, 0.0f), still, none, knee},
        {"NaN rotation", fine, Quaternion(0.0f, kFbsNaN, 0.0f, 1.0f), none, knee},
        {"infinite offset", fine, still, Vector3(0.0f, 0.0f, -kFbsInfinity), knee},
        {"NaN bend goal", fine, still, none, Vector3(kFbsNaN, 0.0f, 0.0f)},
    };
    // The bend constraint is given full weight, so the goal transform that the last row spoils is
    // one that is in use.
    m_Solver->GetBendConstraintOfLimb(2)->bendGoal = TransformShell(goal);
    m_Solver->GetBendConstraintOfLimb(2)->weight = 1.0f;
    const ChainPoseRecord rest = Pose();
    for (const Row& row : rows)
    {
        // A warning is shown only once until this reset, so later rows would otherwise record none
        // and fail.
        Posing::testing::ResetWarningShown();
        FullBodyEffector& hand = Effector(EffectorKind::LeftHand);
        hand.position = row.position;
        hand.rotation = row.rotation;
        hand.positionWeight = 1.0f;
        hand.rotationWeight = 1.0f;
        hand.positionOffset = row.offset;
        TransformShell(goal)->set_position(row.bendGoal);
        LogCapture capture;
        m_Solver->Update();
        // The bones must keep their exact bits: the check comes before anything is written, so no
        // NaN can reach a transform.
        EXPECT_TRUE(Pose().SameBitsAs(rest)) << row.name;
        EXPECT_EQ(FbsWarnings(capture), std::vector<std::string>{Posing::KitTexts::kSolverGoalNotFinite}) << row.name;
        // The offset is cleared although the update was skipped. An infinite offset left in place
        // would make the following updates skip as well.
        EXPECT_TRUE(SameBits(hand.positionOffset, Vector3::get_zero())) << row.name;
    }

    // A target transform is read as the goal: its pose counts, not the
    // effector's own fields.
    Posing::testing::ResetWarningShown();
    TransformShell(goal)->set_position(knee);
    FullBodyEffector& foot = Effector(EffectorKind::LeftFoot);
    GameObject& far = MakeGameObject("Far");
    TransformShell(far)->set_position(Vector3(kFbsInfinity, 0.0f, 0.0f));
    // The foot's weights are still 0, yet the infinite target stops the whole update. A goal has
    // to be finite even when it does not pull.
    foot.target = TransformShell(far);
    Effector(EffectorKind::LeftHand).position = fine;
    Effector(EffectorKind::LeftHand).rotation = still;
    m_Solver->Update();
    EXPECT_TRUE(Pose().SameBitsAs(rest)) << "an infinite target transform";
    // Once the target is finite the solver works again without a new set-up, so a skipped update
    // leaves no lasting state behind.
    TransformShell(far)->set_position(At(m_Set->leftFoot));
    m_Solver->Update();
    EXPECT_FALSE(Pose().SameBitsAs(rest)) << "finite goals solve again";
    EXPECT_TRUE(Pose().Finite());
    EXPECT_LT(Vector3::Distance(At(m_Set->leftHand), fine), 0.01f);
}

TEST_F(FullBodySolverTest, TheTorsoStiffnessSetsTheDiagonalsCompressionAtEachUpdate)
{
    MakeFigure();
    BodyChain& body = *(*m_Solver->chains)[0];
    struct Row
    {
        float stiffness;
        float compress;
    };
    // Compression is 1 minus the stiffness clamped to the unit range: 0.25 gives 0.75, and 2
    // counts as 1 and gives 0. NaN also ends at 0, so here it acts like full stiffness, unlike the
    // weights, where NaN means none.
    for (const Row& row : {Row{1.0f, 0.0f}, Row{0.0f, 1.0f}, Row{0.25f, 0.75f}, Row{2.0f, 0.0f}, Row{kFbsNaN, 0.0f}})
    {
        m_Solver->torsoStiffness = row.stiffness;
        m_Solver->Update();
        EXPECT_EQ((*body.distanceConstraints)[0]->compressElasticity, row.compress) << row.stiffness;
        EXPECT_EQ((*body.distanceConstraints)[1]->compressElasticity, row.compress) << row.stiffness;
        // Index 2 joins the two shoulders. Its width must stay rigid whatever the torso stiffness
        // is.
        EXPECT_EQ((*body.distanceConstraints)[2]->compressElasticity, 0.0f) << row.stiffness;
    }
}

TEST_F(FullBodySolverTest, WithNoIterationsTheBodyIsOnlyShiftedTowardTheBodyEffector)
{
    MakeFigure();
    m_Solver->iterations = 0;
    // These are the bones expected to move as one block. Without iterations there is nothing to
    // change the distances between them, so each must show the same shift.
    const Transform* moved[] = {m_Set->pelvis.Get(), m_Solver->rootNode.Get(), m_Set->leftUpperArm.Get(), m_Set->rightUpperArm.Get(),
                                m_Set->leftUpperLeg.Get(), m_Set->rightUpperLeg.Get()};
    std::vector<Vector3> before;
    for (const Transform* bone : moved)
        before.push_back(const_cast<Transform*>(bone)->get_position());
    const Vector3 side(0.1f, 0.0f, 0.0f);
    Pull(EffectorKind::Body, FbsAdd(At(m_Solver->rootNode), side));
    // The feet held where they are: the legs bend to keep them.
    Pull(EffectorKind::LeftFoot, At(m_Set->leftFoot));
    Pull(EffectorKind::RightFoot, At(m_Set->rightFoot));
    const Vector3 footRest = At(m_Set->leftFoot);
    // The spine and head mappings are not written without iterations.
    std::vector<Quaternion> spineRest;
    // Local rotations are compared because the bones' world positions do move with the body here.
    for (const Ref<Transform>& bone : *m_Set->spine)
        spineRest.push_back(bone->get_localRotation());
    const Quaternion headRest = m_Set->head->get_localRotation();
    m_Solver->Update();
    for (int32_t i = 0; i < m_Set->spine->GetLength(); ++i)
        EXPECT_TRUE(SameBits((*m_Set->spine)[i]->get_localRotation(), spineRest[static_cast<size_t>(i)])) << i;
    EXPECT_TRUE(SameBits(m_Set->head->get_localRotation(), headRest));
    for (size_t i = 0; i < before.size(); ++i)
    {
        // The cast is needed to call get_position through a pointer to const. Each bone must move
        // by the full 0.1 along x, as the body effector pulls at weight 1.
        const Vector3 shift = const_cast<Transform*>(moved[i])->get_position() - before[i];
        EXPECT_NEAR(shift.x, 0.1f, 1e-4f) << i;
        EXPECT_NEAR(shift.y, 0.0f, 1e-4f) << i;
        EXPECT_NEAR(shift.z, 0.0f, 1e-4f) << i;
    }
    // The shift is also kept on the solver, and must equal the way from the root node's resting
    // place to the body's goal.
    EXPECT_LT(Gap(m_Solver->bodyShift, side), 1e-6f);
    // Just out of the leg's reach: the straightened leg keeps the foot near.
    EXPECT_LT(Vector3::Distance(At(m_Set->leftFoot), footRest), 0.01f) << "the limbs solved trigonometrically";
}

TEST_F(FullBodySolverTest, AgainSetToReferencesKeepsTheTunedEffectorsAndChains)
{
    MakeFigure();
    // Values away from the defaults, so that a set-up which made new objects would show up as lost
    // settings.
    m_Solver->SetEffectorWeights(EffectorKind::RightHand, 0.75f, 0.25f);
    m_Solver->SetLimbChainWeights(1, 0.3f, 0.2f);
    m_Solver->get_LeftLegMapping()->maintainRotationWeight = 0.4f;
    // The reference is taken before the second set-up. Comparing it afterwards shows that the
    // effector object itself is kept, so code that holds on to one still drives the solver.
    Ref<FullBodyEffector> hand = m_Solver->GetEffector(EffectorKind::RightHand);
    // This time the root node is handed over explicitly, where MakeFigure passed null and left the
    // choice to the solver.
    m_Solver->SetToReferences(m_Set.Get(), m_Solver->rootNode.Get());
    EXPECT_TRUE(m_Solver->get_IsInitialized());
    EXPECT_EQ(m_Solver->GetEffector(EffectorKind::RightHand).Get(), hand.Get());
    EXPECT_EQ(hand->positionWeight, 0.75f);
    EXPECT_EQ(hand->rotationWeight, 0.25f);
    EXPECT_EQ(m_Solver->get_RightArmChain()->pullWeight, 0.3f);
    EXPECT_EQ(m_Solver->get_RightArmChain()->reachStrength, 0.2f);
    EXPECT_EQ(m_Solver->get_LeftLegMapping()->maintainRotationWeight, 0.4f);
}

TEST_F(FullBodySolverTest, OutsidePlayTheSetUpBuildsButDoesNotInitialize)
{
    // Has to come before MakeFigure, because SetToReferences looks at this state when it decides
    // whether to initialize.
    SetIsWorldPlaying(false);
    MakeFigure();
    EXPECT_FALSE(m_Solver->get_IsInitialized());
    EXPECT_EQ(m_Solver->chains->GetLength(), 5);
    // The playing state is not part of the fixture, so it is switched back before the test ends.
    SetIsWorldPlaying(true);
}

TEST_F(FullBodySolverTest, BadSetUpsWarnOnceAndLeaveTheSolverUninitialized)
{
    MakeFigure();
    struct Row
    {
        const char* name;
        void (*spoil)(FullBodySolver&);
        const char* warning;
    };
    // The child index 5 is one past the last chain, as five chains run from 0 to 4. The loop
    // arises because the body already lists chain 2 as a child and chain 2 is now given the body.
    // In each row the spoiled part is the only defect, so one particular warning is expected.
    const Row rows[] = {
        {"no root node", [](FullBodySolver& s) { s.rootNode = nullptr; }, Posing::KitTexts::kFullBodyMissingRootNode},
        {"no chain array", [](FullBodySolver& s) { s.chains = nullptr; }, Posing::KitTexts::kFullBodyNoChainArray},
        {"no chains", [](FullBodySolver& s) { s.chains = managed::NewArray<Ref<BodyChain>>(0); }, Posing::KitTexts::kFullBodyNoChains},
        {"a child index beyond the chains",
         [](FullBodySolver& s) { (*(*s.chains)[0]->childIndices)[3] = 5; }, Posing::KitTexts::kFullBodyChildOutOfRange},
        {"a loop through the chains",
         [](FullBodySolver& s)
         {
             (*s.chains)[2]->childIndices = managed::NewArray<int32_t>(1);
             (*(*s.chains)[2]->childIndices)[0] = 0;
         },
         Posing::KitTexts::kFullBodyChainLoop},
        {"not a biped's shape",
         [](FullBodySolver& s)
         {
             // One effector fewer than the nine of a biped. The eight that remain are unchanged,
             // so the number alone makes the set-up wrong.
             Ref<Posing::FullBodyEffectorArray> fewer = managed::NewArray<Ref<FullBodyEffector>>(8);
             for (int32_t i = 0; i < 8; ++i)
                 (*fewer)[i] = (*s.effectors)[i];
             s.effectors = fewer;
         },
         Posing::KitTexts::kFullBodyNotBiped},
    };
    for (const Row& row : rows)
    {
        Ref<FullBodySolver> fresh = managed::New<FullBodySolver>();
        // Outside play the solver is built but not initialized, which leaves room to spoil it
        // first. Play is switched on again because the solver is meant to be started, and to warn,
        // by the explicit Initialize below.
        SetIsWorldPlaying(false);
        fresh->SetToReferences(m_Set.Get(), nullptr);
        SetIsWorldPlaying(true);
        row.spoil(*fresh);
        // Without this reset the warning from the row before would keep this row's from being
        // logged.
        Posing::testing::ResetWarningShown();
        LogCapture capture;
        fresh->Initialize(m_Set->root.Get());
        EXPECT_FALSE(fresh->get_IsInitialized()) << row.name;
        // Comparing the whole list demands exactly one warning, so the checks must stop at the
        // first problem they find.
        EXPECT_EQ(FbsWarnings(capture), std::vector<std::string>{row.warning}) << row.name;
        EXPECT_FALSE(fresh->CheckValid(false)) << row.name;
    }
}

TEST_F(FullBodySolverTest, ABoneSetWithoutASpineGivesNoRootNodeAndNoSetUp)
{
    MakeFigure();
    // Emptied after the fixture's solver was set up, so a second solver is used to meet the set in
    // this state.
    m_Set->spine = managed::NewArray<Ref<Transform>>(0);
    Ref<FullBodySolver> solver = managed::New<FullBodySolver>();
    LogCapture capture;
    // With no root node given and no spine to choose from, detection yields null. The set-up then
    // ends with the same warning as a root node removed by hand, and the solver stays
    // uninitialized.
    solver->SetToReferences(m_Set.Get(), nullptr);
    EXPECT_FALSE(solver->rootNode);
    EXPECT_FALSE(solver->get_IsInitialized());
    EXPECT_EQ(FbsWarnings(capture), std::vector<std::string>{Posing::KitTexts::kFullBodyMissingRootNode});
}

} // namespace
} // namespace posingtest
