#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/Export/CullingGroup.bindings.h"
#include "Runtime/Export/ForcedCrash.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/MainThread.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

namespace
{
std::vector<std::pair<void*, bool>> s_DestroyedGroups;

class CullingGroupBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_DestroyedGroups.clear();
        m_CullingGroupDestroyServicesSeam->destroy = [](void* group)
        { s_DestroyedGroups.emplace_back(group, CurrentThreadIsMainThread()); };
    }
    Seam<CullingGroupDestroyServices>::ScopedOverride m_CullingGroupDestroyServicesSeam;
};

TEST_F(CullingGroupBindingsTest, DisposeDestroysAtOnceAndIgnoresNull)
{
    int group = 0;
    DisposeNativeCullingGroup(0);
    DisposeNativeCullingGroup(reinterpret_cast<intptr_t>(&group));
    ASSERT_EQ(s_DestroyedGroups.size(), 1u);
    EXPECT_EQ(s_DestroyedGroups[0].first, &group);
}

TEST_F(CullingGroupBindingsTest, AFinalizerLogsOnItsOwnThreadAndTheGroupIsReleasedOnTheMainThread)
{
    CreateJobQueues(1);
    int group = 0;
    LogCapture log;
    std::thread finalizer([&] { ReleaseUndisposedCullingGroup(reinterpret_cast<intptr_t>(&group)); });
    finalizer.join();
    const std::vector<LogCapture::Entry> records = log.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will likely "
                                  "result in a crash.");
    EXPECT_EQ(records[0].type, kLogTypeError);
    EXPECT_FALSE(records[0].isMainThread);
    EXPECT_TRUE(s_DestroyedGroups.empty()) << "not on the finalizer's thread";

    GetBackgroundJobQueue()->ExecuteMainThreadJobs();
    ASSERT_EQ(s_DestroyedGroups.size(), 1u);
    EXPECT_EQ(s_DestroyedGroups[0], std::make_pair(static_cast<void*>(&group), true));

    ReleaseUndisposedCullingGroup(reinterpret_cast<intptr_t>(&group));
    EXPECT_EQ(s_DestroyedGroups.size(), 2u) << "on the main thread at once";
    ShutdownJobQueues();
    DestroyJobQueues();
}

using ForcedCrashTest = scriptingtest::ScriptingTest;

TEST_F(ForcedCrashTest, AnUnknownTypeHandsBackAnArgumentException)
{
    ScriptingExceptionRef exception;
    ForceCrash(7, &exception);
    ASSERT_TRUE(exception);
    EXPECT_EQ(std::string(exception->GetClass()->GetFullName().c_str()), "System.ArgumentException");
    EXPECT_EQ(scriptingtest::Utf8(exception->GetMessage().Get()), "Invalid crash type: 7");
    ScriptingExceptionRef negative;
    ForceCrash(-1, &negative);
    EXPECT_EQ(scriptingtest::Utf8(negative->GetMessage().Get()), "Invalid crash type: -1");
}
} // namespace
