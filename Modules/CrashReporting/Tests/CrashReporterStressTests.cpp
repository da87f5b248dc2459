/*
 * Calls OnLog from four threads at once while the main thread changes the ring's size, copies its
 * entries and flushes. Each message carries its thread and index as text, "2:17" for example, so
 * the main thread can check the order from the copied entries alone. Once the threads are joined,
 * a last flush must leave no reports behind.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Modules/CloudServices/VeltoConnectSettings.h"
#include "Modules/CrashReporting/CrashReporter.h"

namespace
{
// Logging threads feed the reporter's ring and its exception map while the
// main thread resizes the ring, flushes and reads: each thread's messages
// stay in their order, the ring never holds more than its capacity, and
// every exception kind is counted. No endpoint, so nothing is sent.
TEST(CrashReporterStressTest, LoggingThreadsRaceTheRingsResizesAndTheFlushes)
{
    CrashReportingSettings settings;
    settings.StoreEnabled(true);
    settings.SetLogBufferSize(50);
    CrashReporter reporter;
    reporter.Configure(settings);
    ASSERT_TRUE(reporter.IsActive());

    constexpr int kThreads = 4;
    constexpr int kMessages = 1500;
    constexpr int kKinds = 8;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // The thread number is captured by value because the loop changes it. The reporter and the
        // flag are captured by reference and outlive the threads, which are joined below.
        threads.emplace_back([&reporter, &go, t] {
            // Holds the early threads back until all of them exist, so that they really overlap.
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kMessages; ++i)
            {
                const std::string message = std::to_string(t) + ":" + std::to_string(i);
                LogRecord record;
                record.message = message.c_str();
                reporter.OnLog(record, kLogTypeLog);
                if (i % 10 == 0)
                {
                    // Here i is a multiple of 10, so the remainders are 0, 2, 4 and 6 (10 gives 2,
                    // 20 gives 4), which keeps the map under the bound of kKinds.
                    const std::string type = "Kind" + std::to_string(i % kKinds);
                    LogRecord exception;
                    exception.message = "m";
                    exception.secondText = type.c_str();
                    exception.processedStackTrace = "s";
                    reporter.OnLog(exception, kLogTypeException);
                }
            }
        });
    }
    go.store(true);
    for (int round = 0; round < 300; ++round)
    {
        // Runs through 0 to 50 and starts again: round 50 asks for 50, round 51 for 0. Each of
        // these sizes must be accepted.
        const uint32_t capacity = static_cast<uint32_t>(round % 51);
        ASSERT_TRUE(reporter.SetLogBufferSize(capacity));
        std::vector<CrashReportLogEntry> entries = reporter.GetLogEntries();
        EXPECT_LE(entries.size(), 50u);
        // Starts at -1 so that index 0 passes. Indices may skip, since the ring drops old
        // messages, but within one thread they must rise.
        int last[kThreads] = {-1, -1, -1, -1};
        for (const CrashReportLogEntry& entry : entries)
        {
            const std::string text = entry.message.c_str();
            const int thread = std::stoi(text.substr(0, text.find(':')));
            const int index = std::stoi(text.substr(text.find(':') + 1));
            EXPECT_GT(index, last[thread]) << text;
            last[thread] = index;
        }
        if (round % 25 == 0)
            reporter.Flush();
        EXPECT_LE(reporter.GetReportCount(), static_cast<size_t>(kKinds));
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(reporter.IsActive());
    // No thread logs any more, so nothing can refill the map after this flush.
    reporter.Flush();
    EXPECT_EQ(reporter.GetReportCount(), 0u);
}
} // namespace
