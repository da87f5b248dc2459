/*
 * Checks the shared table of biped bones and the figure that is built from it. The table is first
 * composed into world poses without any game objects, to test parenting, proportions, joint bends
 * and bone names against what detection needs. The fixture tests then build real figures with
 * various options and hand them to the setup checks, to detection and to a comparison of joint
 * limits. Built transforms are matched to table rows by name, so the names must be the same in
 * both.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "App/Posing/Components/BipedBoneSet.h"
#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Posing/Components/BoneNameClassifier.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Limits/AngleRotationLimit.h"
#include "App/Posing/Limits/HingeRotationLimit.h"
#include "App/Posing/Tests/PosingTestSupport.h"
#include "App/Shared/BipedFigure.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentAddRules.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Vector.h"

namespace posingtest
{
namespace
{
using BipedFigure::kBones;
using Posing::BipedBoneSet;
using Posing::BipedDetectOptions;
using Posing::BoneNameClassifier;
using Posing::BoneNameKind;
using Posing::BoneNameSide;
using managed::Ref;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

// The table's bones in world space, composed in the table's own terms.
struct WorldBone
{
    Vector3 position;
    VeltoEngine::Quaternion rotation;
};

// Runs through the table once and reads the parent's finished pose from the part already filled,
// so a parent has to stand before its children. A bone without a parent takes its local values as
// world values.
std::vector<WorldBone> WorldPose()
{
    std::vector<WorldBone> world;
    for (const BipedFigure::Bone& bone : kBones)
    {
        const Vector3 local(bone.position[0], bone.position[1], bone.position[2]);
        const VeltoEngine::Quaternion rotation = VeltoEngine::Quaternion::Euler(bone.rotation[0], bone.rotation[1], bone.rotation[2]);
        if (bone.parent == BipedFigure::kNoParent)
        {
            world.push_back({local, rotation});
            continue;
        }
        const WorldBone& parent = world[static_cast<size_t>(bone.parent)];
        // The offset is turned by the parent's rotation before it is added. Under a parent at (0,
        // 1, 0) turned 90 degrees about z, a local (0, 0.5, 0) ends at (-0.5, 1, 0). The parent's
        // rotation stands on the left, as the product does not commute.
        world.push_back({parent.position + parent.rotation * local, parent.rotation * rotation});
    }
    return world;
}

// Gives -1 for an unknown name. Most callers use the result directly as an index, so the names
// they pass must be in the table.
int IndexOf(const char* name)
{
    for (size_t i = 0; i < BipedFigure::kBoneCount; ++i)
        if (std::strcmp(kBones[i].name, name) == 0)
            return static_cast<int>(i);
    return -1;
}

// Starts at the parent, so a bone does not count as below itself.
bool Below(int bone, int ancestor)
{
    for (int at = kBones[bone].parent; at != BipedFigure::kNoParent; at = kBones[at].parent)
        if (at == ancestor)
            return true;
    return false;
}

// Degrees between the two segments that meet at the middle joint.
float BendAt(const std::vector<WorldBone>& world, const char* first, const char* middle, const char* last)
{
    // Both vectors run down the limb, so a straight limb measures 0 degrees and not 180.
    const Vector3 a = world[IndexOf(middle)].position - world[IndexOf(first)].position;
    const Vector3 b = world[IndexOf(last)].position - world[IndexOf(middle)].position;
    return Vector3::Angle(a, b);
}

managed::Ref<managed::String> NameOf(const BipedFigure::Bone& bone)
{
    return managed::String::Create(bone.name);
}

TEST(BipedFigureTableTest, TheTableGivesWhatDetectionAndTheChecksNeed)
{
    // This test has no fixture, so it prepares the environment itself before it creates managed
    // strings and reads the classifier's statics.
    EnsurePosingTestEnvironment();
    const std::vector<WorldBone> world = WorldPose();
    for (size_t i = 0; i < BipedFigure::kBoneCount; ++i)
        EXPECT_LT(kBones[i].parent, static_cast<int>(i)) << kBones[i].name << ": parents come first";

    const int root = IndexOf("Root"), pelvis = IndexOf("Pelvis"), chest = IndexOf("Chest"), head = IndexOf("Head");
    EXPECT_EQ(kBones[pelvis].parent, root);
    // Measured from the lower of the two feet, so one raised foot would not hide a root that is
    // too high.
    EXPECT_NEAR(world[root].position.y, std::fmin(world[IndexOf("LeftFoot")].position.y, world[IndexOf("RightFoot")].position.y), 0.1f)
        << "the root at the height of the feet";
    EXPECT_EQ(kBones[IndexOf("Spine")].parent, pelvis);
    EXPECT_EQ(kBones[chest].parent, IndexOf("Spine")) << "two spine bones up to the chest";
    // Going up two parents allows for exactly one bone between the chest and each upper arm; the
    // head likewise has one between it and the chest.
    EXPECT_EQ(kBones[kBones[IndexOf("LeftUpperArm")].parent].parent, chest) << "the chest holds both arms";
    EXPECT_EQ(kBones[kBones[IndexOf("RightUpperArm")].parent].parent, chest);
    EXPECT_EQ(kBones[kBones[head].parent].parent, chest) << "and the neck and head";
    for (const char* eye : BipedFigure::kEyeBoneNames)
        EXPECT_TRUE(Below(IndexOf(eye), head)) << eye;
    for (const char* side : {"Left", "Right"})
    {
        const std::string s = side;
        EXPECT_EQ(kBones[IndexOf((s + "UpperLeg").c_str())].parent, pelvis);
        EXPECT_EQ(kBones[IndexOf((s + "LowerLeg").c_str())].parent, IndexOf((s + "UpperLeg").c_str()));
        EXPECT_EQ(kBones[IndexOf((s + "Foot").c_str())].parent, IndexOf((s + "LowerLeg").c_str()));
        const float knee = BendAt(world, (s + "UpperLeg").c_str(), (s + "LowerLeg").c_str(), (s + "Foot").c_str());
        const float elbow = BendAt(world, (s + "UpperArm").c_str(), (s + "Forearm").c_str(), (s + "Hand").c_str());
        // The lower bound keeps the limb away from the straight pose that the setup check warns
        // about, and the upper bound keeps the bend slight.
        EXPECT_GT(knee, 1.0f) << side << " knee bent a few degrees";
        EXPECT_LT(knee, 20.0f) << side;
        EXPECT_GT(elbow, 1.0f) << side << " elbow bent a few degrees";
        EXPECT_LT(elbow, 20.0f) << side;
    }

    // Indexed by the numeric value of the side: slots 1 and 2 are the two sides, and slot 0 takes
    // bones without one.
    int arms[3] = {}, legs[3] = {}, heads = 0;
    for (const BipedFigure::Bone& bone : kBones)
    {
        Ref<managed::String> name = NameOf(bone);
        const BoneNameKind kind = BoneNameClassifier::GetKind(name.Get());
        const BoneNameSide side = BoneNameClassifier::GetSide(name.Get());
        EXPECT_FALSE(BoneNameClassifier::ContainsAny(name.Get(), managed::GetStatics<Posing::BoneNameClassifierStatics>()->excludedKeywords.Get()))
            << bone.name;
        arms[static_cast<int>(side)] += kind == BoneNameKind::Arm ? 1 : 0;
        legs[static_cast<int>(side)] += kind == BoneNameKind::Leg ? 1 : 0;
        if (kind == BoneNameKind::Head)
        {
            ++heads;
            EXPECT_EQ(side, BoneNameSide::None) << bone.name;
        }
        if (kind == BoneNameKind::Arm || kind == BoneNameKind::Leg)
        {
            EXPECT_NE(side, BoneNameSide::None) << bone.name << ": every limb bone has a side";
        }
    }
    // Exactly three per side matters, because a limb has three members and detection takes three
    // candidates as they come. A further bone with an arm or leg name would change the pick: of
    // five, the first, third and last are taken.
    EXPECT_EQ(arms[1], 3);
    EXPECT_EQ(arms[2], 3);
    EXPECT_EQ(legs[1], 3);
    EXPECT_EQ(legs[2], 3);
    EXPECT_EQ(heads, 1);
    EXPECT_TRUE(BoneNameClassifier::MatchesKeywords(NameOf(kBones[pelvis]).Get(),
                                                    managed::GetStatics<Posing::BoneNameClassifierStatics>()->pelvisKeywords.Get()));

    // Starts at 1 because the first row has no parent to measure from. A bone on its parent would
    // make a segment of zero length, which the setup checks reject for limbs and spine.
    for (size_t i = 1; i < BipedFigure::kBoneCount; ++i)
        EXPECT_GT(Vector3::Distance(world[i].position, world[static_cast<size_t>(kBones[i].parent)].position), 0.01f)
            << kBones[i].name << " sits on its parent";
    const Vector3 right = Vector3(1.0f, 0.0f, 0.0f);
    EXPECT_GT(Vector3::Dot(right, world[IndexOf("RightHand")].position - world[IndexOf("LeftHand")].position), 0.0f);
    EXPECT_GT(Vector3::Dot(right, world[IndexOf("RightFoot")].position - world[IndexOf("LeftFoot")].position), 0.0f);
    // Takes the head's position as the middle of its box and adds half the height: a head at 1.6
    // with a height of 0.2 would reach 1.7.
    const float top = world[head].position.y + kBones[head].size[1] / 2.0f;
    EXPECT_GT(top, 1.5f) << "adult proportions";
    EXPECT_LT(top, 2.0f);
}

class BipedFigureTest : public PosingTest
{
protected:
    // Managed code adds script components through the engine's rules, as
    // in the player.
    void SetUp() override
    {
        PosingTest::SetUp();
        InstallScriptComponentAddRules();
    }
    // Notes the figure's root by instance ID in m_Made. A test may build several figures, and each
    // adds its own entry.
    Ref<BipedBoneSet> Build(const Posing::BipedFigureOptions& options = {})
    {
        Ref<BipedBoneSet> expected = Posing::BuildBipedFigure(nullptr, options);
        m_Made.push_back(expected->root->get_gameObject()->GetInstanceID());
        return expected;
    }
};

TEST_F(BipedFigureTest, TheFigurePassesTheChecksAndIsDetectedByName)
{
    // The builder knows which transform it put in which role, so its set is the expected answer
    // that detection, given only the root, has to reproduce.
    Ref<BipedBoneSet> expected = Build();
    // Opened after the build, so only what the two checks write is counted.
    LogCapture log;
    EXPECT_TRUE(BipedBoneSet::CheckSetupErrors(expected.Get(), true));
    EXPECT_TRUE(BipedBoneSet::CheckSetupWarnings(expected.Get(), true));
    EXPECT_TRUE(log.records.empty());

    Ref<BipedBoneSet> found;
    ASSERT_TRUE(BipedBoneSet::AutoDetect(found, expected->root.Get(), BipedDetectOptions::get_Default()));
    const struct
    {
        const char* field;
        Transform* found;
        Transform* expected;
    } fields[] = {{"pelvis", found->pelvis.Get(), expected->pelvis.Get()},
                  {"leftUpperLeg", found->leftUpperLeg.Get(), expected->leftUpperLeg.Get()},
                  {"leftLowerLeg", found->leftLowerLeg.Get(), expected->leftLowerLeg.Get()},
                  {"leftFoot", found->leftFoot.Get(), expected->leftFoot.Get()},
                  {"rightUpperLeg", found->rightUpperLeg.Get(), expected->rightUpperLeg.Get()},
                  {"rightLowerLeg", found->rightLowerLeg.Get(), expected->rightLowerLeg.Get()},
                  {"rightFoot", found->rightFoot.Get(), expected->rightFoot.Get()},
                  {"leftUpperArm", found->leftUpperArm.Get(), expected->leftUpperArm.Get()},
                  {"leftLowerArm", found->leftLowerArm.Get(), expected->leftLowerArm.Get()},
                  {"leftHand", found->leftHand.Get(), expected->leftHand.Get()},
                  {"rightUpperArm", found->rightUpperArm.Get(), expected->rightUpperArm.Get()},
                  {"rightLowerArm", found->rightLowerArm.Get(), expected->rightLowerArm.Get()},
                  {"rightHand", found->rightHand.Get(), expected->rightHand.Get()},
                  {"head", found->head.Get(), expected->head.Get()}};
    for (const auto& field : fields)
        EXPECT_EQ(field.found, field.expected) << field.field;
    // The lengths have to agree before the loop, which indexes the expected array by the length of
    // the found one.
    ASSERT_EQ(found->spine->GetLength(), expected->spine->GetLength());
    for (int32_t i = 0; i < found->spine->GetLength(); ++i)
        EXPECT_EQ((*found->spine)[i].Get(), (*expected->spine)[i].Get());
    ASSERT_EQ(found->eyes->GetLength(), 2);
    EXPECT_EQ((*found->eyes)[1].Get(), (*expected->eyes)[1].Get());
}

TEST_F(BipedFigureTest, OptionsLeaveTheEyesOutAndMoveTheRootForTheChecks)
{
    Ref<BipedBoneSet> eyeless = Build({.eyes = false});
    EXPECT_EQ(eyeless->eyes->GetLength(), 0);
    // The eye bones are not created at all, rather than merely missing from the set.
    EXPECT_EQ(eyeless->head->get_childCount(), 0);
    EXPECT_TRUE(BipedBoneSet::CheckSetupErrors(eyeless.Get(), false));

    // Only the root moves: the foot still stands at 0.08. A raised root is no setup error, so that
    // check passes and the height check alone fails.
    Ref<BipedBoneSet> raised = Build({.rootRaise = 0.95f});
    EXPECT_TRUE(BipedBoneSet::CheckSetupErrors(raised.Get(), false));
    EXPECT_FALSE(BipedBoneSet::CheckRootHeight(raised.Get(), false)) << "the root at the hips";
    EXPECT_NEAR(raised->leftFoot->get_position().y, 0.08f, 1e-5f) << "the body stays where it stands";

    Ref<BipedBoneSet> turned = Build({.rootTurnDegrees = 180.0f});
    // The half turn leaves the heights as they were, so the failure below comes from the sides
    // alone.
    EXPECT_TRUE(BipedBoneSet::CheckRootHeight(turned.Get(), false));
    EXPECT_FALSE(BipedBoneSet::CheckSideOrder(turned.Get(), false)) << "turned half a turn";
}

TEST_F(BipedFigureTest, LimitsSitOnTheirJointsWithTheTablesAxesAndRanges)
{
    Ref<BipedBoneSet> figure = Build({.limits = true});
    Ref<managed::Array<Ref<Transform>>> all = figure->root->GetComponentsInChildren<Transform>();
    int limits = 0;
    for (int32_t i = 0; i < all->GetLength(); ++i)
    {
        Transform* bone = (*all)[i].Get();
        // Leads from the built object back to its table row. The assertion guards the indexing on
        // the next line against -1.
        const int index = IndexOf(bone->get_name()->ToUTF8().c_str());
        ASSERT_GE(index, 0);
        const BipedFigure::Bone& row = kBones[index];
        Ref<Posing::HingeRotationLimit> hinge = bone->GetComponent<Posing::HingeRotationLimit>();
        Ref<Posing::AngleRotationLimit> angle = bone->GetComponent<Posing::AngleRotationLimit>();
        // Compares presence with the table in both directions, so a limit on a joint that should
        // have none fails as well as a missing one.
        EXPECT_EQ(hinge != nullptr, row.limit == BipedFigure::JointLimit::Hinge) << row.name;
        EXPECT_EQ(angle != nullptr, row.limit == BipedFigure::JointLimit::Angle) << row.name;
        const Vector3 axis(row.axis[0], row.axis[1], row.axis[2]);
        if (hinge != nullptr)
        {
            ++limits;
            EXPECT_TRUE(hinge->mainAxis == axis) << row.name;
            // The two limit columns mean different things for each kind: smallest and largest
            // angle for a hinge, largest swing and largest twist for an angle limit. The values
            // are compared exactly, so they must arrive unchanged from the table.
            EXPECT_EQ(hinge->minAngle, row.limitFirst) << row.name;
            EXPECT_EQ(hinge->maxAngle, row.limitSecond) << row.name;
        }
        if (angle != nullptr)
        {
            ++limits;
            EXPECT_TRUE(angle->mainAxis == axis) << row.name;
            EXPECT_EQ(angle->maxSwingAngle, row.limitFirst) << row.name;
            EXPECT_EQ(angle->maxTwistAngle, row.limitSecond) << row.name;
        }
    }
    // Two elbows, two knees and four single joints make 8. The comparisons in the loop only hold
    // the figure against the table, so this count also notices a limit dropped from the table
    // itself.
    EXPECT_EQ(limits, 8) << "elbows, knees, spine, chest, neck and head";
}
} // namespace
} // namespace posingtest
