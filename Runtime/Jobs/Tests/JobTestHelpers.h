#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Runtime/Jobs/Jobs.h"

namespace jobtests
{
// A job that holds its thread until the test opens the gate, to keep workers
// busy while the test looks at work that has not started.
struct Gate
{
    std::atomic<bool> open{false};
    std::atomic<int> entered{0};
    std::atomic<int> left{0};

    static void Hold(void* userData)
    {
        Gate& gate = *static_cast<Gate*>(userData);
        gate.entered.fetch_add(1);
        while (!gate.open.load())
            std::this_thread::yield();
        gate.left.fetch_add(1);
    }

    void WaitUntilEntered(int count) const
    {
        while (entered.load() < count)
            std::this_thread::yield();
    }
};

// Which thread ran a job, and when relative to the other recorded jobs.
struct Record
{
    std::atomic<int> runs{0};
    std::atomic<int> order{-1};
    std::thread::id thread;

    static std::atomic<int>& Clock()
    {
        static std::atomic<int> clock{0};
        return clock;
    }
    static void Run(void* userData)
    {
        Record& record = *static_cast<Record*>(userData);
        record.thread = std::this_thread::get_id();
        record.order.store(Clock().fetch_add(1));
        record.runs.fetch_add(1);
    }
    bool RanHere() const { return thread == std::this_thread::get_id(); }
};

// Waits for something other threads bring about, without helping; fails the
// test instead of hanging when it never happens.
template <class Predicate> bool Eventually(Predicate predicate)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!predicate())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

class JobSystemTest : public testing::Test
{
protected:
    void StartJobs(int workers) { CreateJobQueues(workers); }
    void TearDown() override
    {
        ShutdownJobQueues();
        DestroyJobQueues();
    }
};
} // namespace jobtests
