/*
 * Plays one shared clip from several jobs at once and checks that the results have the same bits
 * as a run on the test thread. Each player first runs without jobs to record its expected digest;
 * the same players are then scheduled for several rounds and compared after the fence. The clip is
 * reached through a const pointer, while sampling memory, outputs and digest belong to one player.
 * A digest is repeatable only if the memory starts fresh, so it is rebuilt before each round.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <vector>

#include "Runtime/Animation/Data/ClipSampling.h"
#include "Runtime/Animation/Data/Tests/ClipTestSupport.h"
#include "Runtime/Animation/Humanoid/ClipMotion.h"
#include "Runtime/Animation/Humanoid/ClipMuscleValues.h"
#include "Runtime/Animation/Humanoid/ClipPreparation.h"
#include "Runtime/Jobs/Jobs.h"

using namespace gestalo;

namespace
{
// Seven floats per transform, three of position and four of rotation: 4 * 7 = 28.
constexpr uint32_t kTransformCurves = 28; // motion, root, left foot, right foot
constexpr uint32_t kDenseMuscles = 10;
constexpr int kJobs = 8;
constexpr int kSteps = 60;

// One value of transform curve c at time t: rotations near the identity.
float TransformValue(uint32_t c, float t, float& slope)
{
    // For c = 9: 63 % 11 = 8, less 5 is 3, so the slope is 0.15; 9 % 7 = 2 gives base 0.2, and at
    // t = 0.5 the value is 0.275. The cast comes before the subtraction because an unsigned 0 - 5
    // would wrap.
    slope = 0.05f * float(int32_t((c * 7) % 11) - 5);
    const float base = c % 7 == 6 ? 1.0f : 0.1f * float(c % 7);
    return base + slope * t;
}

// A humanoid clip over one second: the four transforms streamed in blocks
// every 0.1 s, ten muscles dense and two constant; looped with the loop pose.
ClipMuscleConstant* MakeHumanoidClip(memory::RuntimeBaseAllocator& allocator)
{
    std::vector<cliptests::Block> blocks;
    for (int b = -1; b <= 10; ++b)
    {
        // Block -1 starts at -FLT_MAX, so times before 0 fall into a block too; it holds the
        // values of time 0 with slope 0.
        const float time = b < 0 ? -FLT_MAX : 0.1f * float(b);
        cliptests::Block block{time, {}};
        for (uint32_t c = 0; c < kTransformCurves; ++c)
        {
            float slope = 0.0f;
            const float value = TransformValue(c, b < 0 ? 0.0f : time, slope);
            block.keys.push_back({c, {0.0f, 0.0f, b < 0 ? 0.0f : slope, value}});
        }
        blocks.push_back(block);
    }
    // 31 samples bound 30 equal intervals. They lie frame by frame, so muscle m of frame f is at f
    // * 10 + m; the last is 0.01 * 30 * 10 - 0.1 = 2.9.
    const int32_t frames = 31;
    std::vector<float> samples;
    for (int32_t f = 0; f < frames; ++f)
        for (uint32_t m = 0; m < kDenseMuscles; ++m)
            samples.push_back(0.01f * float(f) * float(m + 1) - 0.1f);
    Clip* clip = cliptests::MakeClip(allocator, kTransformCurves, blocks, kDenseMuscles, frames, samples, {0.3f, -0.2f});
    ClipMuscleConstant* constant = CreateClipMuscleConstant(clip, allocator);
    // Curves are numbered streamed, dense, constant: 0 to 27 are the transforms, 28 to 37 the
    // dense muscles, 38 and 39 the constant ones.
    for (int32_t k = 0; k < int32_t(kTransformCurves); ++k)
        constant->m_IndexArray[k] = k;
    for (int32_t m = 0; m < int32_t(kDenseMuscles) + 2; ++m)
        constant->m_IndexArray[kFirstMuscleSlot + m] = int32_t(kTransformCurves) + m;
    constant->m_LoopTime = true;
    constant->m_LoopBlend = true;
    PrepareClipMuscleConstant(*constant, true);
    return constant;
}

// Stores bits, not values, so digests compare exactly: 0 and -0 differ, and a NaN equals a NaN
// with the same bits.
void Put(std::vector<uint32_t>& digest, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    digest.push_back(bits);
}
void Put(std::vector<uint32_t>& digest, const float4& v)
{
    for (float c : {v.x, v.y, v.z, v.w})
        Put(digest, c);
}
void Put(std::vector<uint32_t>& digest, const xform& x)
{
    Put(digest, x.t);
    Put(digest, x.q);
}

// One player of the shared clip: its own sampling memory and outputs, its
// own times, speed and mirror; every result goes into its digest.
struct Player
{
    const ClipMuscleConstant* constant = nullptr;
    int index = 0;
    ClipMemory* memory = nullptr;
    ClipOutput* previous = nullptr;
    ClipOutput* current = nullptr;
    std::vector<uint32_t> digest;

    void Run()
    {
        const ClipMuscleConstant& c = *constant;
        const Clip& clip = *c.m_Clip;
        digest.clear();
        ClipSampleInput input;
        // Players 2 and 5 run backwards and the odd ones are mirrored, so player 5 does both.
        input.speed = index % 3 == 2 ? -1.0f : 1.0f;
        input.mirror = index % 2 == 1;
        for (int step = 0; step < kSteps; ++step)
        {
            // Starts lie 0.13 of a cycle apart, and 60 steps cover two cycles. Player 7 starts at
            // 0.91 and passes 1.0 in its third step, so looping is covered.
            input.previousNormalizedTime = 0.13f * float(index) + float(step) / 30.0f;
            input.normalizedTime = input.previousNormalizedTime + 1.0f / 30.0f;
            float cycle = 0.0f, cycles = 0.0f;
            const bool negative = input.normalizedTime < 0.0f;
            const float previousTime = ComputeClipTime(c.m_LoopTime, cycle, cycles, negative, input.previousNormalizedTime, c.m_StartTime,
                                                       c.m_StopTime, c.m_CycleOffset, input.speed);
            const float currentTime = ComputeClipTime(c.m_LoopTime, cycle, cycles, negative, input.normalizedTime, c.m_StartTime,
                                                      c.m_StopTime, c.m_CycleOffset, input.speed);
            // Both samples share one memory. The order must stay the same in every run, so that
            // the memory goes through the same states.
            SampleClip(clip, *memory, previousTime, previous->values);
            SampleClip(clip, *memory, currentTime, current->values);
            MotionDeltaRecord motion;
            GenericRootOutput root;
            SampleClipMotion(c, input, previous->values, current->values, nullptr, motion, root, true, false);
            HumanPose pose;
            // Takes the root that SampleClipMotion was given just before, so the two calls can't
            // be swapped.
            SampleClipHumanPose(c, input, current->values, root, pose);
            for (uint32_t v = 0; v < current->count; ++v)
                Put(digest, current->values[v]);
            Put(digest, motion.deltaTime);
            Put(digest, motion.deltaPosition);
            Put(digest, motion.deltaRotation);
            for (const xform* x : {&motion.leftFootX, &motion.rightFootX, &motion.leftFootDeltaX, &motion.rightFootDeltaX})
                Put(digest, *x);
            for (float speed : {motion.leftFootSpeed, motion.leftFootAngularSpeed, motion.rightFootSpeed, motion.rightFootAngularSpeed})
                Put(digest, speed);
            for (const xform& x : root.x)
                Put(digest, x);
            Put(digest, pose.m_RootX);
            for (const HumanGoal& goal : pose.m_GoalArray)
                Put(digest, goal.m_X);
            for (float dof : pose.m_DoFArray)
                Put(digest, dof);
        }
    }

    // A job gets the start of the player array and its own index, so the array must not move while
    // jobs run.
    static void RunJob(void* userData, unsigned index) { static_cast<Player*>(userData)[index].Run(); }
};

// Eight jobs play one shared humanoid clip at once, each with its own
// memory; every result equals the one of a run on this thread bit for bit.
TEST(ClipSamplingStress, JobsSamplingOneSharedClipMatchASingleThreadedRun)
{
    memory::ChainedAllocator clipAllocator(65536, kMemAnimation);
    const ClipMuscleConstant* constant = MakeHumanoidClip(clipAllocator);
    ASSERT_EQ(CheckClipMuscleConstant(*constant), nullptr);
    memory::HeapAllocator allocator(kMemAnimation);
    std::vector<Player> players(kJobs);
    std::vector<std::vector<uint32_t>> expected(kJobs);
    for (int i = 0; i < kJobs; ++i)
    {
        Player& player = players[size_t(i)];
        player.constant = constant;
        player.index = i;
        player.memory = CreateClipMemory(*constant->m_Clip, allocator);
        player.previous = CreateClipOutput(*constant->m_Clip, allocator);
        player.current = CreateClipOutput(*constant->m_Clip, allocator);
        player.Run();
        expected[size_t(i)] = player.digest;
        // Two empty digests would compare equal and the test would check nothing.
        ASSERT_FALSE(expected[size_t(i)].empty());
    }

    CreateJobQueues(4);
    for (int round = 0; round < 4; ++round)
    {
        for (Player& player : players)
        {
            // Gives the jobs the starting state the reference run had, not the one left by the
            // previous run.
            DestroyClipMemory(player.memory, allocator);
            player.memory = CreateClipMemory(*constant->m_Clip, allocator);
        }
        JobFence fence;
        ScheduleJobForEach(fence, &Player::RunJob, players.data(), kJobs, nullptr);
        // Until this wait returns, jobs may still be writing the digests.
        SyncFence(fence);
        for (int i = 0; i < kJobs; ++i)
            EXPECT_EQ(players[size_t(i)].digest, expected[size_t(i)]) << "player " << i << " round " << round;
    }
    ShutdownJobQueues();
    DestroyJobQueues();

    for (Player& player : players)
    {
        DestroyClipOutput(player.current, allocator);
        DestroyClipOutput(player.previous, allocator);
        DestroyClipMemory(player.memory, allocator);
    }
}
} // namespace
