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
// and the ratio retarget / plain loop. Goal: a ratio of at most 3.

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

struct BipedFigure
{
    memory::HeapAllocator allocator{kMemAnimation};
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
            angles[a] = muscles[a] < 0 ? 0.0f : figure.pose.m_DoFArray[muscles[a]] * kLimit;
        const Quaternionf q = EulerToQuaternion(Vector3f(angles[0], angles[1], angles[2]), kOrderXYZ);
        local[i].q = float4(q.x, q.y, q.z, q.w);
    }
    global[0] = local[0];
    for (uint32_t i = 1; i < kBipedNodes; ++i)
        global[i] = XformMul(global[static_cast<uint32_t>(kBiped[i].parent)], local[i]);
}

void BM_HumanRetargetBesidePlainLoop(benchmark::State& state)
{
    BipedFigure figure;
    std::vector<xform> local(kBipedNodes), global(kBipedNodes);
    double engineSeconds = 0.0, plainSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        HumanPoseToSkeletonPose(*figure.human, figure.pose, nullptr, xform(), figure.work, *figure.local, *figure.global);
        HumanDistributeTwist(*figure.human, *figure.local, *figure.scratch);
        benchmark::DoNotOptimize(figure.local->m_X[5]);
        const auto middle = std::chrono::steady_clock::now();
        PlainRetarget(figure, local, global);
        benchmark::DoNotOptimize(global[5]);
        const auto end = std::chrono::steady_clock::now();
        engineSeconds += std::chrono::duration<double>(middle - start).count();
        plainSeconds += std::chrono::duration<double>(end - middle).count();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["retarget_us"] = engineSeconds * 1e6 / iterations;
    state.counters["plain_us"] = plainSeconds * 1e6 / iterations;
    state.counters["ratio"] = plainSeconds > 0.0 ? engineSeconds / plainSeconds : 0.0;
}
} // namespace

BENCHMARK(BM_HumanRetargetBesidePlainLoop)->Unit(benchmark::kMicrosecond);
