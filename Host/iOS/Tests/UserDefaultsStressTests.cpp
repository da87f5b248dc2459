/*
 * Runs four threads against the one shared preferences store, setting, reading back, removing and
 * saving at once, then checks from a reset store that each thread's last value was saved. Each
 * thread writes keys of its own, which is what lets it check its read exactly while the others
 * run.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Host/iOS/UserDefaults.h"

namespace
{
// Writers, readers and saves from several threads at once: every value set
// is read whole, and after the last save a new store reads every last value.
TEST(UserDefaultsStressTest, SettingReadingAndSavingFromManyThreads)
{
    ios::test::TemporaryFolder home;
    ios::CurrentHostConfiguration().homeFolder = home.Path();
    ios::UserDefaults& defaults = ios::UserDefaults::Standard();
    defaults.Reset();

    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&defaults, t] {
            const std::string key = "key" + std::to_string(t);
            for (int i = 0; i < kRounds; ++i)
            {
                // The length grows by one a round and the letter belongs to the thread, so a stale
                // value shows in the size: round 5 of thread 1 stores 69 times b.
                defaults.SetObject(key, ios::Value(std::string(64 + i, static_cast<char>('a' + t))));
                const std::string read = defaults.StringForKey(key);
                EXPECT_EQ(read.size(), size_t(64 + i));
                // Reads the next thread's key while it may be changing; the result depends on
                // timing, so it is not checked.
                defaults.ObjectForKey("key" + std::to_string((t + 1) % kThreads));
                if (i % 20 == 0)
                    defaults.Synchronize();
                if (i % 7 == 0)
                    defaults.RemoveObject("gone" + std::to_string(t));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_TRUE(defaults.Synchronize());
    // Drops the values in memory so that the reads below come from the file. Each expects 64 + 199
    // = 263 letters.
    defaults.Reset();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(defaults.StringForKey("key" + std::to_string(t)), std::string(64 + kRounds - 1, static_cast<char>('a' + t)));
    defaults.Reset();
    ios::CurrentHostConfiguration() = ios::HostConfiguration();
}
} // namespace
