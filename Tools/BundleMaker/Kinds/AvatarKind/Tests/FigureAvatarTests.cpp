/*
 * Checks the avatars made from the biped figure's table, from their stored data up to their use in
 * humanoid retargeting. The first tests compare the bone mapping, the skeleton's node order and
 * identifiers, and the joint limits with known values. The later ones push a pose through the
 * human into workspace poses: all muscles at zero, then made-up muscle values, then values sampled
 * from a clip. They look for properties that hold for any pose, such as finite results and
 * unchanged bone lengths, instead of stored numbers. Every avatar comes from the fixture, which
 * keeps it alive until the test body has ended.
 */
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "App/Shared/BipedFigure.h"
#include "Runtime/Animation/Clip/AnimationClip.h"
#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Data/ClipSampling.h"
#include "Runtime/Animation/Humanoid/ClipMuscleValues.h"
#include "Runtime/Animation/Humanoid/MuscleCurveNames.h"
#include "Runtime/Animation/Clip/Motion.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Animation/Data/AvatarEvaluation.h"
#include "Runtime/Animation/Humanoid/AvatarConstantCheck.h"
#include "Runtime/Animation/Humanoid/HumanRetarget.h"
#include "Runtime/Animation/Humanoid/HumanTables.h"
#include "Runtime/Animation/Humanoid/HumanTwist.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Utilities/Crc32.h"
#include "Tools/BundleMaker/Kinds/AvatarKind/FigureAvatar.h"

using namespace gestalo;

namespace
{
class FigureAvatarTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The animation tests' classes, which the skinning tests beside these
        // share.
        EnsureAnimationClassesForTests();
        // SetUp runs before each test, but a static local is initialised once per process, so the
        // muscle curve table is set up a single time.
        static const bool registered = []
        {
            InitializeMuscleCurveTable();
            return true;
        }();
        (void)registered;
    }
    // Runs after the test body, so the constants that Make handed out, and the retarget helpers
    // local to a test, are no longer in use when their avatars go.
    void TearDown() override
    {
        for (Avatar* avatar : m_Avatars)
            Object::DeleteInstance(avatar);
    }
    // The returned reference points into an avatar the fixture owns; it must not be kept beyond
    // the test. A test may call this more than once, as each call adds another avatar.
    const AvatarConstant& Make(bool humanoid)
    {
        m_Avatars.push_back(MakeFigureAvatar(humanoid ? "Humanoid" : "Generic", "Mannequin", humanoid));
        EXPECT_NE(m_Avatars.back()->GetConstant(), nullptr);
        return *m_Avatars.back()->GetConstant();
    }
    std::vector<Avatar*> m_Avatars;
};

// Finds a node by the CRC-32 of the bone's bare name, not of its path. The name array is filled in
// node order, so the index found also serves the skeleton's nodes and the poses. An unknown name
// gives -1, which callers must not use as an index.
int32_t NodeOfBone(const AvatarConstant& constant, const char* bone)
{
    for (uint32_t i = 0; i < constant.m_AvatarSkeleton->m_Count; ++i)
        if (constant.m_SkeletonNameIDArray[i] == ComputeCrc32(bone, std::strlen(bone)))
            return static_cast<int32_t>(i);
    return -1;
}
} // namespace

TEST_F(FigureAvatarTest, EveryFigureBoneButTheHolderIsADistinctBodyBone)
{
    std::set<int32_t> humanBones;
    for (const BipedFigure::Bone& bone : BipedFigure::kBones)
    {
        const int32_t human = FigureAvatar::GetHumanBoneOfFigureBone(bone.name);
        if (std::strcmp(bone.name, "Root") == 0)
        {
            EXPECT_EQ(human, -1);
            continue;
        }
        ASSERT_GE(human, 0) << bone.name;
        ASSERT_LT(human, 25) << bone.name;
        // The insertion fails on a value already in the set, which would mean two figure bones
        // claiming the same body bone, one overwriting the other in the human's bone index.
        EXPECT_TRUE(humanBones.insert(human).second) << bone.name;
    }
    // The names agree where the figure uses the body bone's own name.
    EXPECT_STREQ(human::GetHumanBoneName(FigureAvatar::GetHumanBoneOfFigureBone("LeftUpperArm")), "LeftUpperArm");
    EXPECT_STREQ(human::GetHumanBoneName(FigureAvatar::GetHumanBoneOfFigureBone("Pelvis")), "Hips");
    EXPECT_STREQ(human::GetHumanBoneName(FigureAvatar::GetHumanBoneOfFigureBone("RightForearm")), "RightLowerArm");
    EXPECT_EQ(FigureAvatar::GetHumanBoneOfFigureBone("UpperChest"), -1);
}

TEST_F(FigureAvatarTest, TheSkeletonIsTheRootAndEveryBoneDepthFirstWithPathIdentifiers)
{
    const AvatarConstant& constant = Make(false);
    const Skeleton& skeleton = *constant.m_AvatarSkeleton;
    // One node more than the table has bones: node 0 is the figure's root object, which is not in
    // the table.
    ASSERT_EQ(skeleton.m_Count, BipedFigure::kBoneCount + 1);
    EXPECT_EQ(skeleton.m_ID[0], 0u);
    EXPECT_EQ(skeleton.m_Node[0].m_ParentId, -1);
    EXPECT_EQ(constant.m_SkeletonNameIDArray[0], ComputeCrc32("Mannequin", 9));
    const std::string pelvis = "Root/Pelvis";
    // Node 0 is the root object, node 1 the holder "Root", node 2 the pelvis. The path leaves out
    // "Mannequin", so the identifiers do not change with the root object's name.
    EXPECT_EQ(skeleton.m_ID[2], ComputeCrc32(pelvis.data(), pelvis.size()));
    // Depth first: the left leg's three bones follow the pelvis.
    EXPECT_EQ(NodeOfBone(constant, "LeftFoot"), 5);
    // With the pelvis at 2 and the left leg at 3 to 5, the right leg can start only at 6. Visiting
    // the nodes level by level would put the foot later.
    EXPECT_EQ(NodeOfBone(constant, "RightUpperLeg"), 6);
    const int32_t head = NodeOfBone(constant, "Head");
    EXPECT_EQ(skeleton.m_Node[head].m_ParentId, NodeOfBone(constant, "Neck"));
    EXPECT_FLOAT_EQ(constant.m_DefaultPose->m_X[head].t.y, 0.13f);
    EXPECT_FALSE(constant.IsHuman());
    EXPECT_EQ(CheckAvatarConstant(constant), nullptr);
}

TEST_F(FigureAvatarTest, TheHumanMapsTheFigureBonesWithAxesFromTheirJointLimits)
{
    const AvatarConstant& constant = Make(true);
    ASSERT_TRUE(constant.IsHuman());
    EXPECT_EQ(CheckAvatarConstant(constant), nullptr);
    const Human& human = *constant.m_Human;
    const Skeleton& skeleton = *human.m_Skeleton;
    // The human's bone index is addressed by body bone and holds a skeleton node, or -1 where the
    // figure has no such bone.
    EXPECT_EQ(human.m_HumanBoneIndex[0], NodeOfBone(constant, "Pelvis"));
    EXPECT_EQ(human.m_HumanBoneIndex[9], -1) << "no upper chest";
    EXPECT_EQ(human.m_HumanBoneIndex[24], -1) << "no jaw";
    EXPECT_FALSE(human.m_HasLeftHand);
    // Each mapped bone has one axes record; of the table's bones only the holder "Root" has none.
    EXPECT_EQ(skeleton.m_AxesCount, BipedFigure::kBoneCount - 1);
    // Same nodes as the avatar skeleton: the human map is the identity.
    for (uint32_t i = 0; i < constant.m_HumanSkeletonIndexCount; ++i)
        EXPECT_EQ(constant.m_HumanSkeletonIndexArray[i], static_cast<int32_t>(i));

    // Expected limits are in radians, while the figure's table is in degrees: the knee's -150
    // becomes about -2.618. The knee is a hinge, so its other two axes stay at 0. The head twists
    // up to 60 degrees about y and swings up to 40 about x and z. The hand has no limit and keeps
    // the default, whose minimum of 1 lies above its maximum of -1. The lengths reach the first
    // child, about 0.4005 from knee to foot, except for the hand, which uses its own segment
    // length.
    const float radians = 3.14159265f / 180.0f;
    struct Case
    {
        const char* bone;
        float min[3];
        float max[3];
        float length;
    } cases[] = {
        {"LeftLowerLeg", {-150 * radians, 0, 0}, {0, 0, 0}, std::sqrt(0.40f * 0.40f + 0.02f * 0.02f)},
        {"Spine", {-30 * radians, -30 * radians, -30 * radians}, {30 * radians, 30 * radians, 30 * radians}, 0.25f},
        {"Head",
         {-40 * radians, -60 * radians, -40 * radians},
         {40 * radians, 60 * radians, 40 * radians},
         std::sqrt(0.03f * 0.03f + 0.10f * 0.10f + 0.08f * 0.08f)},
        {"LeftHand", {1, 1, 1}, {-1, -1, -1}, 0.03f},
    };
    for (const Case& c : cases)
    {
        const int32_t node = NodeOfBone(constant, c.bone);
        ASSERT_GE(skeleton.m_Node[node].m_AxesId, 0) << c.bone;
        const Axes& axes = skeleton.m_AxesArray[skeleton.m_Node[node].m_AxesId];
        const float min[3] = {axes.m_Limit.m_Min.x, axes.m_Limit.m_Min.y, axes.m_Limit.m_Min.z};
        const float max[3] = {axes.m_Limit.m_Max.x, axes.m_Limit.m_Max.y, axes.m_Limit.m_Max.z};
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(min[k], c.min[k], 1e-5f) << c.bone << " " << k;
            EXPECT_NEAR(max[k], c.max[k], 1e-5f) << c.bone << " " << k;
        }
        EXPECT_NEAR(axes.m_Length, c.length, 1e-5f) << c.bone;
        EXPECT_EQ(axes.m_PreQ.w, 1.0f) << "the rest rotations are the identity";
    }
    EXPECT_EQ(skeleton.m_Node[0].m_AxesId, -1) << "the root object";
}

namespace
{
float RetargetLength(const float4& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The humanoid figure's human retargeted from the pose into the workspace
// poses (with the twist distributed when asked).
struct FigureRetarget
{
    // The workspace is created from this allocator and given back to it in the destructor body,
    // which runs before the members are destroyed.
    memory::HeapAllocator allocator{kMemAnimation};
    const Human* human = nullptr;
    AvatarEvalWorkspace* workspace = nullptr;

    explicit FigureRetarget(const AvatarConstant& constant)
    {
        human = constant.m_Human.Get();
        workspace = CreateAvatarEvalWorkspace(constant, allocator);
    }
    ~FigureRetarget() { DestroyAvatarEvalWorkspace(workspace, allocator); }
    // The steps depend on each other: the muscles first become local bone transforms, the twist
    // step then works on those, and the global pose is computed last from the final local pose.
    // Without that last step the global pose would miss what the twist changed.
    void Run(const HumanPose& pose, bool twist)
    {
        HumanPose work;
        HumanPoseToSkeletonPose(*human, pose, nullptr, xform(), work, *workspace->m_LocalPose, *workspace->m_GlobalPose);
        if (twist)
            HumanDistributeTwist(*human, *workspace->m_LocalPose, *workspace->m_ScratchPose);
        SkeletonPoseComputeGlobal(*human->m_Skeleton, *workspace->m_LocalPose, *workspace->m_GlobalPose);
    }
};
} // namespace

TEST_F(FigureAvatarTest, ZeroMusclesRetargetToTheRestPose)
{
    const AvatarConstant& constant = Make(true);
    ASSERT_TRUE(constant.IsHuman());
    FigureRetarget retarget(constant);
    ASSERT_NE(retarget.workspace->m_LocalPose, nullptr);
    retarget.Run(HumanPose(), false);
    const SkeletonPose& rest = *retarget.human->m_SkeletonPose;
    const SkeletonPose& local = *retarget.workspace->m_LocalPose;
    const int32_t hips = retarget.human->m_HumanBoneIndex[0];
    for (uint32_t i = 1; i < local.m_Count; ++i)
    {
        // The hips also carry the placement of the whole body, so their local transform need not
        // equal the rest pose. The loop starts at 1 because node 0 is the root object, not a bone.
        if (static_cast<int32_t>(i) == hips)
            continue;
        SCOPED_TRACE(i);
        const xform& a = local.m_X[i];
        const xform& b = rest.m_X[i];
        // A quaternion and its negative are the same rotation. If the result is (0, 0, 0, -1) and
        // the rest (0, 0, 0, 1), the dot product is -1, the sign flips the expected value, and the
        // two agree.
        const float sign = a.q.x * b.q.x + a.q.y * b.q.y + a.q.z * b.q.z + a.q.w * b.q.w < 0.0f ? -1.0f : 1.0f;
        EXPECT_NEAR(a.q.x, sign * b.q.x, 1e-4f);
        EXPECT_NEAR(a.q.y, sign * b.q.y, 1e-4f);
        EXPECT_NEAR(a.q.z, sign * b.q.z, 1e-4f);
        EXPECT_NEAR(a.q.w, sign * b.q.w, 1e-4f);
        EXPECT_NEAR(a.t.x, b.t.x, 1e-4f);
        EXPECT_NEAR(a.t.y, b.t.y, 1e-4f);
        EXPECT_NEAR(a.t.z, b.t.z, 1e-4f);
    }
}

namespace
{
// Every bone finite and of its rest length after the retarget (the twist
// distributed), the hips' offset aside.
void ExpectFinitePoseKeepingEveryBoneLength(const FigureRetarget& retarget)
{
    const SkeletonPose& rest = *retarget.human->m_SkeletonPose;
    const SkeletonPose& local = *retarget.workspace->m_LocalPose;
    const SkeletonPose& global = *retarget.workspace->m_GlobalPose;
    const int32_t hips = retarget.human->m_HumanBoneIndex[0];
    for (uint32_t i = 0; i < local.m_Count; ++i)
    {
        SCOPED_TRACE(i);
        // Checked for every node, including those the length check below passes over.
        EXPECT_TRUE(std::isfinite(global.m_X[i].t.x) && std::isfinite(global.m_X[i].t.y) && std::isfinite(global.m_X[i].t.z));
        EXPECT_TRUE(std::isfinite(local.m_X[i].q.x) && std::isfinite(local.m_X[i].q.w));
        const int32_t parent = retarget.human->m_Skeleton->m_Node[i].m_ParentId;
        // Skips the root object, whose parent is -1, and the holder directly below it, whose
        // parent is 0, besides the hips.
        if (parent <= 0 || static_cast<int32_t>(i) == hips)
            continue;
        const float4 bone(global.m_X[i].t.x - global.m_X[parent].t.x, global.m_X[i].t.y - global.m_X[parent].t.y,
                          global.m_X[i].t.z - global.m_X[parent].t.z, 0.0f);
        // Rotating a joint moves its child on a sphere, so the global distance must equal the
        // length of the child's rest offset. However the knee bends, the foot stays about 0.4005
        // away; a difference means the retarget stretched or shifted a bone.
        EXPECT_NEAR(RetargetLength(bone), RetargetLength(rest.m_X[i].t), 1e-4f);
    }
}
} // namespace

TEST_F(FigureAvatarTest, AnimatedMusclesRetargetToAFinitePoseKeepingEveryBoneLength)
{
    const AvatarConstant& constant = Make(true);
    FigureRetarget retarget(constant);
    ASSERT_NE(retarget.workspace->m_LocalPose, nullptr);
    HumanPose pose;
    // Gives each muscle its own repeatable value of mixed sign, never beyond 0.8 either way:
    // muscle 0 gets about 0.31 and muscle 1 about 0.79.
    for (uint32_t m = 0; m < kHumanMuscleCount; ++m)
        pose.m_DoFArray[m] = 0.8f * std::sin(1.3f * static_cast<float>(m) + 0.4f);
    pose.m_RootX.t = float3(0.2f, 1.0f, -0.3f);
    retarget.Run(pose, true);
    ExpectFinitePoseKeepingEveryBoneLength(retarget);
}

TEST_F(FigureAvatarTest, APoseSampledFromAHumanoidClipRetargetsKeepingEveryBoneLength)
{
    // A humanoid clip made with the clip's own add-curve operations, as the
    // data maker's clip kind makes one: every muscle swings over a second
    // (three keys within the muscle range), the root rises and turns.
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    clip->SetName("Swing");
    const auto curve = [](float first, float middle, float last)
    {
        AnimationCurve c;
        const float times[3] = {0.0f, 0.5f, 1.0f};
        const float values[3] = {first, middle, last};
        for (int k = 0; k < 3; ++k)
        {
            Keyframe key;
            key.time = times[k];
            key.value = values[k];
            c.AddKey(key);
        }
        return c;
    };
    const dynamic_array<core::string>& names = GetMuscleCurveNames();
    for (uint32_t m = 0; m < kHumanMuscleCount; ++m)
    {
        const float a = std::sin(0.9f * static_cast<float>(m) + 0.2f);
        // For muscle 0, a is about 0.199, so its keys are about -0.179, 0.95 and 0.119. The
        // factors keep every key within 0.95 of zero.
        clip->AddFloatCurve(curve(-0.9f * a, 0.95f * std::cos(1.7f * static_cast<float>(m)), 0.6f * a), "", TypeOf<Animator>(),
                            names[kFirstMuscleSlot + m], 0);
    }
    // Offset 1 from the root slot is the height, offsets 4 and 6 are the rotation's y and w. The
    // middle rotation key (0.2, 0.98) has a squared length of 1.0004, so it is close to a unit
    // quaternion.
    clip->AddFloatCurve(curve(0.9f, 1.0f, 0.95f), "", TypeOf<Animator>(), names[kRootTransformSlot + 1], 0);
    clip->AddFloatCurve(curve(0.0f, 0.2f, 0.0f), "", TypeOf<Animator>(), names[kRootTransformSlot + 4], 0);
    clip->AddFloatCurve(curve(1.0f, 0.98f, 1.0f), "", TypeOf<Animator>(), names[kRootTransformSlot + 6], 0);
    // Called once all curves are added and before the runtime clip is fetched, as that clip must
    // hold them.
    clip->EnsureMuscleClip();
    const ClipMuscleConstant* muscleClip = clip->GetRuntimeMuscleClip();
    ASSERT_NE(muscleClip, nullptr);
    ASSERT_TRUE(HasHumanCurves(*muscleClip));

    const AvatarConstant& constant = Make(true);
    FigureRetarget retarget(constant);
    ASSERT_NE(retarget.workspace->m_LocalPose, nullptr);
    memory::HeapAllocator allocator(kMemTempAlloc);
    ClipMemory* memory = CreateClipMemory(*muscleClip->m_Clip, allocator);
    ClipOutput* output = CreateClipOutput(*muscleClip->m_Clip, allocator);
    // Time 0 falls on a key, while 0.3 and 0.75 fall inside the first and second halves, so both
    // spans are interpolated.
    for (const float time : {0.0f, 0.3f, 0.75f})
    {
        SCOPED_TRACE(time);
        // Sampling fills the flat value array, and the next call picks the muscles and the root
        // out of it. The clip memory and output are reused for all three times.
        SampleClip(*muscleClip->m_Clip, *memory, time, output->values);
        HumanPose pose;
        GetHumanPoseFromValues(*muscleClip, output->values, pose);
        // The pose is the clip's: the muscles are sampled, not left at 0.
        uint32_t moved = 0;
        for (float value : pose.m_DoFArray)
            moved += std::fabs(value) > 0.05f ? 1u : 0u;
        // An untouched pose would also keep every bone length, so this guards against an empty
        // pass. Half is enough because some curves run near zero: at time 0 a muscle counts only
        // if its a exceeds about 0.056 in size.
        EXPECT_GT(moved, kHumanMuscleCount / 2);
        // The height keys are 0.9, 1.0 and 0.95, so a sampled root stays above this bound, and a
        // root left at zero fails.
        EXPECT_GT(pose.m_RootX.t.y, 0.85f);
        retarget.Run(pose, true);
        ExpectFinitePoseKeepingEveryBoneLength(retarget);
    }
    DestroyClipOutput(output, allocator);
    DestroyClipMemory(memory, allocator);
    // Deleted last, because the muscle clip was fetched from it and the memory and output were
    // created for that clip's data.
    Object::DeleteInstance(clip);
}
