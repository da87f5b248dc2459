#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/VeltoAnalytics/CloudJobWorker.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/ThreadRegistry.h"

namespace
{
struct JobLog
{
    std::vector<int> order;
    std::vector<ThreadId> threads;
};

struct LoggedJob
{
    JobLog* log;
    int index;
};

void RunLoggedJob(void* data)
{
    LoggedJob& job = *static_cast<LoggedJob*>(data);
    job.log->order.push_back(job.index);
    job.log->threads.push_back(GetCurrentThreadID());
}

struct NameLookup
{
    ThreadId id;
    std::string name;
};

TEST(CloudJobWorkerTest, JobsRunInOrderOnTheOneCloudJobThread)
{
    const bool ownRegistry = GetThreadRegistry() == nullptr;
    if (ownRegistry)
        CreateThreadRegistry();

    CloudJobWorker worker;
    JobLog log;
    LoggedJob early{&log, -1};
    // Without a queue nothing is taken and nothing waits.
    EXPECT_FALSE(worker.IsStarted());
    EXPECT_FALSE(worker.Schedule(&RunLoggedJob, &early));
    worker.WaitForIdle();
    EXPECT_TRUE(log.order.empty());

    worker.Create();
    ASSERT_TRUE(worker.IsStarted());
    std::vector<LoggedJob> jobs(200);
    for (int i = 0; i < 200; ++i)
    {
        jobs[static_cast<size_t>(i)] = {&log, i};
        ASSERT_TRUE(worker.Schedule(&RunLoggedJob, &jobs[static_cast<size_t>(i)]));
    }
    worker.WaitForIdle();
    ASSERT_EQ(log.order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(log.order[static_cast<size_t>(i)], i);
    const ThreadId cloudJob = log.threads.front();
    for (ThreadId id : log.threads)
        EXPECT_EQ(id, cloudJob);
    EXPECT_NE(cloudJob, GetCurrentThreadID());

    NameLookup lookup{cloudJob, {}};
    GetThreadRegistry()->ForEachThread(
        [](void* data, const ThreadDescription& thread) {
            NameLookup& found = *static_cast<NameLookup*>(data);
            if (thread.threadId == found.id)
                found.name = thread.name;
        },
        &lookup);
    EXPECT_EQ(lookup.name, "CloudJob.Worker 0");

    // The shut-down runs what is still pending before the queue goes.
    LoggedJob last{&log, 200};
    ASSERT_TRUE(worker.Schedule(&RunLoggedJob, &last));
    worker.Shutdown();
    EXPECT_FALSE(worker.IsStarted());
    EXPECT_EQ(log.order.back(), 200);
    EXPECT_FALSE(worker.Schedule(&RunLoggedJob, &last));

    if (ownRegistry)
        DestroyThreadRegistry();
}
} // namespace
