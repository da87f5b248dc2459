/*
 * Commits share and print payloads from several threads at once and checks that none is lost,
 * repeated or mixed up. The completion callback collects contexts under a lock; after the threads
 * are joined and the commits waited for, the contexts are compared with the full expected set and
 * the folders on disk are counted.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Host/Share/ShareBridge.h"

namespace
{
namespace fs = std::filesystem;

constexpr int kThreads = 6;
constexpr int kPayloadsEach = 40;

std::mutex s_Lock;
// A multiset, so that a completion delivered twice shows up as a difference instead of merging
// with the first.
std::multiset<intptr_t> s_Contexts;

void Completed(intptr_t context)
{
    std::lock_guard<std::mutex> lock(s_Lock);
    s_Contexts.insert(context);
}

// Payloads made, filled and committed on many threads at once, while the
// completions of earlier ones run: every payload is written once, and every
// completion comes once with its own context.
TEST(ShareBridgeStressTest, PayloadsFromManyThreadsAreEachWrittenAndCompletedOnce)
{
    // The completions' record outlives a test; a repetition starts it empty.
    {
        std::lock_guard<std::mutex> lock(s_Lock);
        s_Contexts.clear();
    }
    const fs::path outbox = fs::temp_directory_path() / ("velto-share-stress-" + std::to_string(::getpid()));
    fs::remove_all(outbox);
    sharebridge::SetOutboxFolder(outbox.string());
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [t]
            {
                for (int i = 0; i < kPayloadsEach; ++i)
                {
                    // Gives a distinct, non-zero context per payload: thread 2 at i = 5 uses 1 + 2
                    // * 40 + 5 = 86, and the whole run covers 1 to 240.
                    const intptr_t context = 1 + t * kPayloadsEach + i;
                    const intptr_t handle = (i % 2 == 0) ? ShareBridgeCreateSharePayload("stress", &Completed, context)
                                                         : ShareBridgeCreatePrintPayload(true, true, &Completed, context);
                    ShareBridgeAddText(handle, "text");
                    const uint8_t pixel[4] = {1, 2, 3, 4};
                    ShareBridgeAddImage(handle, pixel, 1, 1);
                    ShareBridgeCommit(handle);
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    sharebridge::WaitForCommits();
    sharebridge::SetOutboxFolder("");

    std::multiset<intptr_t> expected;
    for (intptr_t context = 1; context <= kThreads * kPayloadsEach; ++context)
        expected.insert(context);
    {
        std::lock_guard<std::mutex> lock(s_Lock);
        EXPECT_EQ(s_Contexts, expected);
    }
    size_t folders = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(outbox))
    {
        ++folders;
        // The text is added first and becomes item 1, so the image has to be item 2 in both kinds
        // of payload.
        EXPECT_TRUE(fs::exists(entry.path() / "item_2.png")) << entry.path();
    }
    EXPECT_EQ(folders, static_cast<size_t>(kThreads * kPayloadsEach));
    fs::remove_all(outbox);
}
} // namespace
