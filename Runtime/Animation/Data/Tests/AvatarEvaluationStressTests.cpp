/*
 * Evaluates many humanoid figures one after another, then again as parallel jobs, and requires
 * identical bits from both. The figures share one constant that is only read, while input, memory,
 * workspace and output belong to each figure. A run resets the memory that carries over between
 * frames, then for each frame sets a pose, prepares the goals, runs the goal pass, writes the
 * avatar pose and appends its bits to a digest. The serial digests are the reference for each
 * parallel round.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/Data/AvatarEvaluation.h"
#include "Runtime/Animation/Data/HumanGoalPass.h"
#include "Runtime/Jobs/Jobs.h"

using namespace gestalo;

namespace
{
constexpr int kFigures = 32;
constexpr int kFrames = 12;

// A biped whose avatar skeleton is its human skeleton: root, hips, legs,
// spine, head and arms, every bone with type 3 axes.
AvatarConstant* MakeBiped(memory::RuntimeBaseAllocator& allocator)
{
    // A row gives the parent's row, the human bone slot and the offset from the parent. Parents
    // precede their children. The first row's slot of -1 is never used as an index, because the
    // loop below skips slots for row 0.
    struct Bone
    {
        int32_t parent, human;
        float x, y, z;
    };
    const Bone bones[] = {{-1, -1, 0, 0, 0},      {0, 0, 0, 1, 0},        {1, 1, -0.1f, 0, 0},     {2, 3, 0, -0.45f, 0},
                          {3, 5, 0, -0.45f, 0},   {1, 2, 0.1f, 0, 0},     {5, 4, 0, -0.45f, 0},    {6, 6, 0, -0.45f, 0},
                          {1, 7, 0, 0.2f, 0},     {8, 11, 0, 0.5f, 0},    {8, 14, -0.2f, 0.3f, 0}, {10, 16, -0.3f, 0, 0},
                          {11, 18, -0.25f, 0, 0}, {8, 15, 0.2f, 0.3f, 0}, {13, 17, 0.3f, 0, 0},    {14, 19, 0.25f, 0, 0}};
    const uint32_t count = sizeof(bones) / sizeof(bones[0]);
    // One axes entry fewer than nodes, since the root has none: node 1 uses entry 0 and node 15
    // entry 14.
    Skeleton* skeleton = CreateSkeleton(count, count - 1, allocator);
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    Human* human = NewBlobRecord<Human>(allocator);
    for (uint32_t i = 0; i < count; ++i)
    {
        skeleton->m_Node[i].m_ParentId = bones[i].parent;
        skeleton->m_ID[i] = 100 + i;
        pose->m_X[i].t = float3(bones[i].x, bones[i].y, bones[i].z);
        if (i > 0)
        {
            skeleton->m_Node[i].m_AxesId = static_cast<int32_t>(i) - 1;
            skeleton->m_AxesArray[i - 1].m_Type = 3;
            skeleton->m_AxesArray[i - 1].m_Length = 0.2f;
            human->m_HumanBoneIndex[bones[i].human] = static_cast<int32_t>(i);
        }
    }
    // Human and avatar share one skeleton and pose, so each id is found at its own index in both
    // maps.
    human->m_Skeleton.Set(skeleton);
    human->m_SkeletonPose.Set(pose);
    return CreateAvatarConstant(skeleton, pose, pose, human, nullptr, -1, xform(), allocator);
}

// One figure's records and the digest of its avatar poses over the frames.
struct Figure
{
    const AvatarConstant* constant = nullptr;
    int index = 0;
    AvatarEvalInput input;
    AvatarEvalMemory memory;
    AvatarEvalWorkspace* workspace = nullptr;
    AvatarEvalOutput* output = nullptr;
    MotionOutput motion;
    std::vector<uint32_t> digest;

    void Run()
    {
        // Memory carries state from frame to frame. Without this reset a repeated run would start
        // where the last one ended and could not match the reference.
        memory = AvatarEvalMemory();
        digest.clear();
        input.m_DeltaTime = 1.0f / 30.0f;
        input.m_LimitFeetToRootSpeed = true;
        input.m_StabiliseFeet = true;
        output->m_Motion = &motion;
        for (int frame = 0; frame < kFrames; ++frame)
        {
            HumanPose& base = *output->m_HumanPoseBase;
            base = HumanPose();
            // The remainder is 0 to 10, so values run from -0.15 to about 0.12. Muscle 1 of figure
            // 0 in frame 0 has remainder 7 and gets about 0.04.
            for (uint32_t m = 0; m < kHumanMuscleCount; ++m)
                base.m_DoFArray[m] = 0.3f * float((m * 7 + uint32_t(index) * 3 + uint32_t(frame)) % 11) / 11.0f - 0.15f;
            base.m_RootX.t = float3(0.01f * float(frame), 1.0f, 0.0f);
            workspace->m_BodyX.t = float3(0.01f * float(frame + 1), 0.0f, 0.0f);
            PrepareHumanGoals(*constant, input, *output, memory, *workspace, true);
            // The goals are set after the preparation and before the goal pass, so the pass works
            // on these values. Height and weight depend on the index, which makes figures differ
            // even where their muscle values repeat; the weight stays between 0.5 and 0.81.
            HumanPose& goals = *output->m_HumanPoseGoal;
            goals.m_GoalArray[2].m_X.t = float3(-0.4f, 1.2f + 0.01f * float(index), 0.3f);
            goals.m_GoalArray[2].m_WeightT = 0.5f + 0.01f * float(index);
            goals.m_LookAtPosition = float3(0.0f, 1.7f, 2.0f);
            goals.m_LookAtWeight = float4(0.5f, 0.3f, 0.7f, 0.0f);
            RunHumanGoalPass(*constant, *output, memory, *workspace, true);
            WriteHumanToAvatarPose(*constant, *output, memory.m_AvatarX, *workspace);
            // Comes after the evaluation steps, so all of them see frame 0 with fresh memory.
            AvatarEvalMemory::UpdateFirstEvaluation(memory, 1);
            const SkeletonPose& pose = *output->m_SkeletonPose;
            for (uint32_t i = 0; i < pose.m_Count; ++i)
            {
                // Three words for t, four for q and three for s. Copying field by field keeps
                // padding out of the digest, and comparing bits leaves no tolerance.
                uint32_t words[12];
                std::memcpy(words, &pose.m_X[i].t, 12);
                std::memcpy(words + 3, &pose.m_X[i].q, 16);
                std::memcpy(words + 7, &pose.m_X[i].s, 12);
                digest.insert(digest.end(), words, words + 10);
            }
        }
    }

    // The user data is the start of the figure array and the index picks one element. A job writes
    // only to its own figure, so no lock is needed.
    static void RunJob(void* userData, unsigned index) { static_cast<Figure*>(userData)[index].Run(); }
};
} // namespace

// Thirty-two figures share one humanoid avatar constant and run the
// retargeting, goal pass, IK and twist on parallel jobs with their own
// records; each result equals the figure's run on this thread bit for bit.
TEST(AvatarEvaluationStress, FiguresSharingOneAvatarMatchASerialRun)
{
    memory::ChainedAllocator constantAllocator(65536, kMemAnimation);
    const AvatarConstant* constant = MakeBiped(constantAllocator);
    memory::HeapAllocator allocator(kMemAnimation);
    ASSERT_NE(constant, nullptr);
    // Sized once and not grown afterwards: the jobs receive its data pointer, and each output
    // points at the motion inside its figure.
    std::vector<Figure> figures(kFigures);
    std::vector<std::vector<uint32_t>> expected(kFigures);
    for (int i = 0; i < kFigures; ++i)
    {
        Figure& figure = figures[size_t(i)];
        figure.constant = constant;
        figure.index = i;
        figure.workspace = CreateAvatarEvalWorkspace(*constant, allocator);
        figure.output = CreateAvatarEvalOutput(*constant, false, allocator);
        ASSERT_TRUE(figure.workspace != nullptr && figure.output != nullptr);
        figure.Run();
        expected[size_t(i)] = figure.digest;
        // All exponent bits set means infinity or NaN. Equal NaN bits would pass the comparison
        // below, so they are ruled out here.
        for (uint32_t word : figure.digest)
            ASSERT_NE(word & 0x7f800000u, 0x7f800000u) << "finite results";
    }

    CreateJobQueues(4);
    // Workspace and output are reused between rounds, so a result that depended on their leftover
    // contents could show up as a mismatch.
    for (int round = 0; round < 3; ++round)
    {
        JobFence fence;
        ScheduleJobForEach(fence, &Figure::RunJob, figures.data(), kFigures, nullptr);
        // The digests may be read only after this wait, as the jobs write them.
        SyncFence(fence);
        for (int i = 0; i < kFigures; ++i)
            EXPECT_EQ(figures[size_t(i)].digest, expected[size_t(i)]) << "figure " << i << " round " << round;
    }
    ShutdownJobQueues();
    DestroyJobQueues();

    for (Figure& figure : figures)
    {
        // The motion is a member of the figure, not an allocation, so the output lets go of it
        // before being destroyed.
        figure.output->m_Motion = nullptr;
        DestroyAvatarEvalOutput(figure.output, allocator);
        DestroyAvatarEvalWorkspace(figure.workspace, allocator);
    }
}
