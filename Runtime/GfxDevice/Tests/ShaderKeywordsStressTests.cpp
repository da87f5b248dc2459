/*
 * Drives the process-wide keyword registry from eight threads at once, first with overlapping
 * names and then with more new names than it has room for. Worker threads register names and keep
 * the indices they got. After the joins, the main thread checks these results against the
 * registry. Each test rebuilds the registry first and cleans it up last.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
constexpr int kKeywordThreads = 8;

TEST(ShaderKeywordsStress, OverlappingRegistrationsAgreeOnEveryIndex)
{
    CleanupKeywords();
    InitBuiltinKeywords();
    std::vector<std::vector<int32_t>> seen(kKeywordThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kKeywordThreads; ++t)
    {
        threads.emplace_back([t, &seen] {
            // Each thread takes its own window of 60 names over a shared range of 120.
            for (int i = 0; i < 60; ++i)
            {
                // Thread 0 takes names 0 to 59 and thread 7 takes 56 to 115, so neighbours share
                // 52 names.
                const std::string name = "STRESS_" + std::to_string((t * 8 + i) % 120);
                // The outer vector has its full size before any thread starts and each thread
                // appends to its own element, so no lock is needed.
                seen[t].push_back(ShaderKeyword::Find(name.c_str()));
                const ShaderKeywordSet set = ShaderKeywordSet::FromString(("SPOT " + name).c_str());
                EXPECT_TRUE(set.IsEnabled(0));
                EXPECT_FALSE(ShaderKeywordSet::ToString(set).empty());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_LE(ShaderKeyword::GetCount(), kBuiltinShaderKeywordCount + 120);
    for (int t = 0; t < kKeywordThreads; ++t)
    {
        for (int i = 0; i < 60; ++i)
        {
            const std::string name = "STRESS_" + std::to_string((t * 8 + i) % 120);
            EXPECT_EQ(seen[t][i], ShaderKeyword::Find(name.c_str()));
            EXPECT_EQ(std::string(ShaderKeyword::GetName(seen[t][i])), name);
        }
    }
    CleanupKeywords();
}

TEST(ShaderKeywordsStress, ARaceAtTheLimitNeverGivesAnIndexPast255)
{
    // A repetition of the test in this process logs the limit again.
    ClearLogMessageOnceHistory();
    for (int round = 0; round < 20; ++round)
    {
        CleanupKeywords();
        InitBuiltinKeywords();
        // Fills up to index 252, which leaves 253, 254 and 255 for the threads to race for.
        for (int32_t i = kBuiltinShaderKeywordCount; i < kMaxShaderKeywords - 3; ++i)
            ShaderKeyword::Find(("FILL_" + std::to_string(i)).c_str());
        LogCapture capture;
        std::atomic<int32_t> highest{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kKeywordThreads; ++t)
        {
            threads.emplace_back([t, round, &highest] {
                for (int i = 0; i < 2; ++i)
                {
                    // The round is part of the name, so each round's messages differ from those of
                    // earlier rounds.
                    const std::string name = "LATE_" + std::to_string(round) + "_" + std::to_string(t) + "_" + std::to_string(i);
                    const int32_t index = ShaderKeyword::Find(name.c_str());
                    int32_t previous = highest.load();
                    // A failed exchange reloads previous, so the loop ends once highest is at
                    // least index.
                    while (index > previous && !highest.compare_exchange_weak(previous, index))
                    {
                    }
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(highest.load(), 255);
        EXPECT_EQ(ShaderKeyword::GetCount(), kMaxShaderKeywords);
        // Sixteen new names compete for three places, so thirteen are refused and each logs one
        // error.
        EXPECT_EQ(capture.Records().size(), size_t(kKeywordThreads * 2 - 3));
    }
    CleanupKeywords();
}
} // namespace
