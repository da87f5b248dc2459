/*
 * Each round, one job per hierarchy writes a new x into all its transforms, and the main thread
 * then reads the roots, queues the hierarchies and has the changes checked in jobs. The order
 * matters: fences are set before the first read, and the expected value before the callbacks
 * start.
 */
#include <atomic>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

// Jobs write transforms through their hierarchy slots while the main thread
// waits on the hierarchies' fences before reading, and change processing runs
// its callbacks as jobs.

namespace
{
constexpr int kHierarchies = 8;
constexpr int kPerHierarchy = 40;

// Shared by all iterations and only read by them; it must outlive the jobs.
struct WriteJobData
{
    std::vector<TransformAccess>* roots;
    float value;
};

// Each index is a different hierarchy, so no two iterations write the same slot.
void WriteHierarchy(void* userData, unsigned index)
{
    WriteJobData& data = *static_cast<WriteJobData*>(userData);
    TransformAccess root = (*data.roots)[index];
    TransformHierarchy& h = *root.hierarchy;
    int32_t slot = root.index;
    // Counts from 39 down to 0, which is the root and its 39 descendants. The count ends the walk
    // before the final -1 is used as a slot.
    for (int32_t k = h.descendantCounts[root.index]; k >= 0; --k, slot = h.nextIndices[slot])
    {
        TransformAccess access{&h, slot};
        TransformAccessOps::SetLocalPosition(access, Vector3f(data.value, TransformAccessOps::GetLocalPosition(access).y, 0));
    }
}

// Atomic because callbacks may run on several threads at once.
std::atomic<int> s_Visited{0};
std::atomic<int> s_BadValues{0};
float s_Expected = 0;

void CheckChanged(void*, const TransformAccess* transforms, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        Matrix4x4f world = TransformAccessOps::GetLocalToWorldMatrix(transforms[i]);
        // World x adds up along the parents, so the round's value is only a lower bound: in round
        // 60 a root's child is at 120.
        if (world.GetPosition().x < s_Expected - 1e-3f)
            s_BadValues.fetch_add(1);
        s_Visited.fetch_add(1);
    }
}

TEST(TransformStress, JobsWriteHierarchiesBehindFencesAndChangesAreProcessedInJobs)
{
    EnsureObjectModelForTests();
    CreateJobQueues(4);
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    TransformChangeSystemHandle system = dispatch.RegisterSystem("gStressPositions", kTransformChangePosition);
    std::vector<GameObject*> roots;
    std::vector<TransformAccess> rootAccess;
    for (int r = 0; r < kHierarchies; ++r)
    {
        GameObject& root = MakeTestGameObject("StressRoot");
        roots.push_back(&root);
        Transform* parent = &root.GetTransform();
        for (int c = 1; c < kPerHierarchy; ++c)
        {
            Transform& child = MakeTestChild(parent->GetGameObject(), "StressChild").GetTransform();
            child.SetLocalPosition(Vector3f(0, 1, 0));
            // Makes chains of five below the root (1 to 5, 6 to 10), the last one holding four.
            parent = (c % 5 == 0) ? &root.GetTransform() : &child;
        }
        rootAccess.push_back(root.GetTransform().GetTransformAccess());
    }
    for (TransformAccess root : rootAccess)
        for (int32_t slot = 0; slot >= 0; slot = root.hierarchy->nextIndices[slot])
            dispatch.SetSystemInterested(TransformAccess{root.hierarchy, slot}, system, true);

    for (int round = 1; round <= 60; ++round)
    {
        // The value grows each round, so every write is a real change.
        WriteJobData data{&rootAccess, static_cast<float>(round)};
        JobFence fence;
        ScheduleJobForEach(fence, &WriteHierarchy, &data, kHierarchies, nullptr);
        for (TransformAccess root : rootAccess)
            root.hierarchy->fence = fence;
        // Reading waits for the writers.
        for (GameObject* root : roots)
            EXPECT_EQ(static_cast<float>(round), root->GetTransform().GetLocalPosition().x);
        for (TransformAccess root : rootAccess)
            dispatch.QueueChangedHierarchy(*root.hierarchy);
        s_Expected = static_cast<float>(round);
        s_Visited = 0;
        // The handle serves as a bit index.
        dispatch.ProcessChangesInJobs(1ull << system, &CheckChanged, nullptr);
        // 8 times 40 is 320, each transform once.
        EXPECT_EQ(kHierarchies * kPerHierarchy, s_Visited.load());
    }
    EXPECT_EQ(0, s_BadValues.load());

    dispatch.UnregisterSystem(&system);
    for (GameObject* root : roots)
        DestroyObjectChecked(root);
    ShutdownJobQueues();
    DestroyJobQueues();
}
} // namespace
