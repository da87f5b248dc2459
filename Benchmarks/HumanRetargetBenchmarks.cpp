#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Animation/Data/AvatarConstant.h"
#include "Runtime/Animation/Data/BlobMath.h"
#include "Runtime/Animation/Humanoid/HumanRetarget.h"
#include "Runtime/Animation/Humanoid/HumanTwist.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"
#include "Runtime/Math/Quaternion.h"

// One humanoid figure's retargeting: HumanPoseToSkeletonPose then
// HumanDistributeTwist over a biped of the figure's 21 mapped bones, beside
// a straightforward loop over the same skeleton that builds each mapped
// bone's local rotation from its three muscle values as Euler angles scaled
// by fixed limits and composes the global pose. The counters give each time
// and the ratio retarget / plain loop (goal: at most 3), the muscles-to-pose
// step and the twist distribution apart, and pose_ratio, the step the loop
// matches (the loop distributes no twist and places no body frame) against
// it. rotations_matched counts the bones whose rotations both sides gave
// alike before the twist (all 20 below the hips), so that neither does less.

namespace
{
using namespace gestalo;

struct BipedBone
{
    int32_t parent, human;
    float x, y, z;
};

// The biped: root, hips, legs with toes, spine, chest, neck, head, shoulders
// and arms (21 human bones).
const BipedBone kBiped[] = {{-1, -1, 0, 0, 0},      {0, 0, 0, 1, 0},          {1, 1, -0.1f, 0, 0},        {2, 3, 0, -0.45f, 0},
                            {3, 5, 0, -0.45f, 0},   {4, 20, 0, -0.05f, 0.1f}, {1, 2, 0.1f, 0, 0},         {6, 4, 0, -0.45f, 0},
                            {7, 6, 0, -0.45f, 0},   {8, 21, 0, -0.05f, 0.1f}, {1, 7, 0, 0.15f, 0},        {10, 8, 0, 0.15f, 0},
                            {11, 10, 0, 0.2f, 0},   {12, 11, 0, 0.1f, 0},     {11, 12, -0.05f, 0.15f, 0}, {14, 14, -0.12f, 0, 0},
                            {15, 16, -0.28f, 0, 0}, {16, 18, -0.25f, 0, 0},   {11, 13, 0.05f, 0.15f, 0},  {18, 15, 0.12f, 0, 0},
                            {19, 17, 0.28f, 0, 0},  {20, 19, 0.25f, 0, 0}};
constexpr uint32_t kBipedNodes = sizeof(kBiped) / sizeof(kBiped[0]);
constexpr float kLimit = 1.2f;
constexpr int32_t kChest = 8;

struct BipedFigure
{
    // Its blocks go with the figure, as a loaded avatar's blob goes whole.
    memory::ChainedAllocator allocator{16 * 1024, kMemAnimation};
    Human* human = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
    SkeletonPose* scratch = nullptr;
    HumanPose pose;
    HumanPose work;

    BipedFigure()
    {
        Skeleton* skeleton = CreateSkeleton(kBipedNodes, kBipedNodes - 1, allocator);
        SkeletonPose* defaults = CreateSkeletonPose(*skeleton, allocator);
        human = NewBlobRecord<Human>(allocator);
        for (uint32_t i = 0; i < kBipedNodes; ++i)
        {
            skeleton->m_Node[i].m_ParentId = kBiped[i].parent;
            defaults->m_X[i].t = float3(kBiped[i].x, kBiped[i].y, kBiped[i].z);
            if (i == 0)
                continue;
            Axes& axes = skeleton->m_AxesArray[i - 1];
            axes.m_Type = 3;
            axes.m_Limit.m_Min = float3(-kLimit, -kLimit, -kLimit);
            axes.m_Limit.m_Max = float3(kLimit, kLimit, kLimit);
            skeleton->m_Node[i].m_AxesId = static_cast<int32_t>(i) - 1;
            human->m_HumanBoneIndex[kBiped[i].human] = static_cast<int32_t>(i);
        }
        human->m_Skeleton.Set(skeleton);
        human->m_SkeletonPose.Set(defaults);
        local = CreateSkeletonPose(*skeleton, allocator);
        global = CreateSkeletonPose(*skeleton, allocator);
        scratch = CreateSkeletonPose(*skeleton, allocator);
        for (uint32_t m = 0; m < kHumanMuscleCount; ++m)
            pose.m_DoFArray[m] = 0.4f * std::sin(static_cast<float>(m) * 1.7f);
    }
};

// The baseline: per mapped bone, Euler angles = muscles × the fixed limit,
// the local rotation from them, then the global pose in one loop.
void PlainRetarget(const BipedFigure& figure, std::vector<xform>& local, std::vector<xform>& global)
{
    const SkeletonPose& defaults = *figure.human->m_SkeletonPose;
    for (uint32_t i = 0; i < kBipedNodes; ++i)
    {
        local[i] = defaults.m_X[i];
        if (i == 0)
            continue;
        const int32_t* muscles = HumanBoneMuscles(kBiped[i].human);
        float angles[3];
        for (int a = 0; a < 3; ++a)
        {
            if (muscles[a] < 0)
            {
                angles[a] = 0.0f;
                continue;
            }
            float value = figure.pose.m_DoFArray[muscles[a]];
            // The figure has no upper chest: the chest takes half of its muscles.
            if (kBiped[i].human == kChest)
                value += 0.5f * figure.pose.m_DoFArray[muscles[a] + 3];
            angles[a] = value * kLimit;
        }
        const Quaternionf q = EulerToQuaternion(Vector3f(angles[0], angles[1], angles[2]), kOrderXYZ);
        local[i].q = float4(q.x, q.y, q.z, q.w);
    }
    global[0] = local[0];
    for (uint32_t i = 1; i < kBipedNodes; ++i)
        global[i] = XformMul(global[static_cast<uint32_t>(kBiped[i].parent)], local[i]);
}

// The bones whose local rotation both sides build the same way: every mapped
// bone but the hips, which the engine places in the body frame.
double MatchingRotations(const BipedFigure& figure, const std::vector<xform>& local)
{
    double matching = 0.0;
    for (uint32_t i = 2; i < kBipedNodes; ++i)
    {
        const float4& a = figure.local->m_X[i].q;
        const float4& b = local[i].q;
        const float sign = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f ? -1.0f : 1.0f;
        if (std::fabs(a.x - sign * b.x) < 1e-5f && std::fabs(a.y - sign * b.y) < 1e-5f && std::fabs(a.z - sign * b.z) < 1e-5f &&
            std::fabs(a.w - sign * b.w) < 1e-5f)
            matching += 1.0;
    }
    return matching;
}

void BM_HumanRetargetBesidePlainLoop(benchmark::State& state)
{
    BipedFigure figure;
    std::vector<xform> local(kBipedNodes), global(kBipedNodes);
    double poseSeconds = 0.0, twistSeconds = 0.0, plainSeconds = 0.0;
    double matching = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        HumanPoseToSkeletonPose(*figure.human, figure.pose, nullptr, xform(), figure.work, *figure.local, *figure.global);
        benchmark::DoNotOptimize(figure.local->m_X[5]);
        const auto posed = std::chrono::steady_clock::now();
        HumanDistributeTwist(*figure.human, *figure.local, *figure.scratch);
        benchmark::DoNotOptimize(figure.local->m_X[5]);
        const auto middle = std::chrono::steady_clock::now();
        PlainRetarget(figure, local, global);
        benchmark::DoNotOptimize(global[5]);
        const auto end = std::chrono::steady_clock::now();
        poseSeconds += std::chrono::duration<double>(posed - start).count();
        twistSeconds += std::chrono::duration<double>(middle - posed).count();
        plainSeconds += std::chrono::duration<double>(end - middle).count();
        if (matching == 0.0)
        {
            // Once, untimed: the rotations before the twist against the loop's.
            HumanPoseToSkeletonPose(*figure.human, figure.pose, nullptr, xform(), figure.work, *figure.local, *figure.global);
            matching = MatchingRotations(figure, local);
            if (matching != double(kBipedNodes - 2))
                state.SkipWithError("the muscles' rotations differ from the plain loop's");
        }
    }
    const double iterations = static_cast<double>(state.iterations());
    const double engineSeconds = poseSeconds + twistSeconds;
    state.counters["retarget_us"] = engineSeconds * 1e6 / iterations;
    state.counters["pose_us"] = poseSeconds * 1e6 / iterations;
    state.counters["twist_us"] = twistSeconds * 1e6 / iterations;
    state.counters["plain_us"] = plainSeconds * 1e6 / iterations;
    state.counters["ratio"] = plainSeconds > 0.0 ? engineSeconds / plainSeconds : 0.0;
    state.counters["pose_ratio"] = plainSeconds > 0.0 ? poseSeconds / plainSeconds : 0.0;
    state.counters["rotations_matched"] = matching;
}
} // namespace

BENCHMARK(BM_HumanRetargetBesidePlainLoop)->Unit(benchmark::kMicrosecond);
