/*
 * Checks the two ways a native culling group is given up, by explicit disposal and by a finalizer.
 * The tests register real groups, release them and compare two witnesses: membership of the global
 * list and the number of allocations under the culling label. The finalizer test also needs job
 * queues, because a release from another thread waits there for the main thread.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryInternal.h"
#include "Runtime/Camera/CullingGroup/CullingGroup.bindings.h"
#include "Runtime/Camera/CullingGroup/CullingGroup.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// Real groups of the module, registered in its list: a destroyed group has
// left the list and its memory under "Culling" is freed.
class CullingGroupBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateCullingGroupList();
        // The list's own storage, so that only the groups count below.
        GetCullingGroupList()->reserve(4);
    }
    void TearDown() override { DestroyCullingGroupList(); }
    // Gives the address as the integer handle the bindings take. The test must release it, since
    // TearDown destroys just the list.
    static intptr_t MakeRegisteredGroup()
    {
        CullingGroup* group = NewCullingGroup();
        group->SetRegistered(true);
        return reinterpret_cast<intptr_t>(group);
    }
    // Compares addresses without following them, so it may be asked about a group that is already
    // destroyed.
    static bool IsListed(intptr_t group)
    {
        const dynamic_array<CullingGroup*>& list = *GetCullingGroupList();
        return std::find(list.begin(), list.end(), reinterpret_cast<CullingGroup*>(group)) != list.end();
    }
};

TEST_F(CullingGroupBindingsTest, DisposeDestroysAtOnceAndIgnoresNull)
{
    const int64_t before = GetLabelAllocationCount(kMemCulling);
    const intptr_t group = MakeRegisteredGroup();
    const intptr_t other = MakeRegisteredGroup();
    ASSERT_EQ(GetLabelAllocationCount(kMemCulling), before + 2);

    // Handle 0 stands for no group: the count stays at before + 2.
    DisposeNativeCullingGroup(0);
    EXPECT_EQ(GetLabelAllocationCount(kMemCulling), before + 2);
    DisposeNativeCullingGroup(group);
    EXPECT_FALSE(IsListed(group));
    EXPECT_TRUE(IsListed(other)) << "only the disposed group goes";
    EXPECT_EQ(GetLabelAllocationCount(kMemCulling), before + 1);

    DisposeNativeCullingGroup(other);
    EXPECT_EQ(GetCullingGroupList()->size(), 0u);
    EXPECT_EQ(GetLabelAllocationCount(kMemCulling), before);
}

TEST_F(CullingGroupBindingsTest, AFinalizerLogsOnItsOwnThreadAndTheGroupIsReleasedOnTheMainThread)
{
    CreateJobQueues(1);
    const int64_t before = GetLabelAllocationCount(kMemCulling);
    const intptr_t group = MakeRegisteredGroup();
    LogCapture log;
    std::thread finalizer([&] { ReleaseUndisposedCullingGroup(group); });
    // Joining first makes the log complete and shows that the thread's end alone does not release
    // the group.
    finalizer.join();
    const std::vector<LogCapture::Entry> records = log.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message,
              "Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will likely "
              "result in a crash.");
    EXPECT_EQ(records[0].type, kLogTypeError);
    EXPECT_FALSE(records[0].isMainThread);
    EXPECT_TRUE(IsListed(group)) << "not destroyed on the finalizer's thread";
    EXPECT_EQ(GetLabelAllocationCount(kMemCulling), before + 1);

    // Runs the deferred release; until here the group is still listed and counted.
    GetBackgroundJobQueue()->ExecuteMainThreadJobs();
    EXPECT_FALSE(IsListed(group)) << "destroyed by the main thread's queued calls";
    EXPECT_EQ(GetLabelAllocationCount(kMemCulling), before);

    // The same call needs no queue run when the caller is the main thread.
    const intptr_t onMain = MakeRegisteredGroup();
    ReleaseUndisposedCullingGroup(onMain);
    EXPECT_FALSE(IsListed(onMain)) << "on the main thread at once";
    EXPECT_EQ(GetLabelAllocationCount(kMemCulling), before);
    ShutdownJobQueues();
    DestroyJobQueues();
}
} // namespace
