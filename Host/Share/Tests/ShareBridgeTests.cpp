/*
 * Checks what the share bridge writes to its outbox, when it calls completions and how it reports
 * failures. Tests create a payload, add items, commit it and compare the manifest and item files
 * in the numbered folder. The fixture gives a test a fresh outbox path and zeroed completion
 * records; where a completion or a report is expected, the test waits for the commits before it
 * looks.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Host/Share/ShareBridge.h"
#include "Host/Share/ShareLog.h"
#include "Host/iOS/FrameSink.h"

namespace
{
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Atomic because completions may run on a commit thread while the test thread reads or resets
// them.
std::atomic<int> s_Completions{0};
std::atomic<intptr_t> s_LastContext{0};
void Completed(intptr_t context)
{
    // The context is stored before the count goes up, so whoever sees the new count also sees its
    // context.
    s_LastContext = context;
    ++s_Completions;
}

class ShareBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Outbox = fs::temp_directory_path() / ("velto-share-" + std::to_string(::getpid()));
        fs::remove_all(m_Outbox);
        sharebridge::SetOutboxFolder(m_Outbox.string());
        s_Completions = 0;
        s_LastContext = 0;
    }
    void TearDown() override
    {
        // Commits still running have to end before the folder is removed, or they could write into
        // it again.
        sharebridge::WaitForCommits();
        sharebridge::SetOutboxFolder("");
        fs::remove_all(m_Outbox);
    }

    fs::path m_Outbox;
};

TEST_F(ShareBridgeTest, EachKindWritesItsSettingsAndItemsInOrder)
{
    struct Case
    {
        intptr_t handle;
        const char* folder;
        const char* manifest;
    };
    // All four payloads are open at once. Folder numbers count per prefix, so the two save
    // payloads become save_1 and save_2 while print starts at 1 again. A null album leaves its
    // line out of the manifest.
    const Case cases[] = {
        {ShareBridgeCreateSharePayload("Two\nlines", nullptr, 0), "share_1", "share\nsubject Two\\nlines\ntext item_1.txt\n"},
        {ShareBridgeCreateSavePayload("Poses", nullptr, 0), "save_1", "save\nalbum Poses\ntext item_1.txt\n"},
        {ShareBridgeCreateSavePayload(nullptr, nullptr, 0), "save_2", "save\ntext item_1.txt\n"},
        {ShareBridgeCreatePrintPayload(true, false, nullptr, 0), "print_1", "print\ngreyscale 1\nlandscape 0\ntext item_1.txt\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.folder);
        ShareBridgeAddText(c.handle, "caption\nline two");
        ShareBridgeCommit(c.handle);
        // The files are read without a wait, so this holds only if a payload without a completion
        // is on disk by the time Commit returns.
        EXPECT_EQ(ReadFile(m_Outbox / c.folder / "payload.txt"), c.manifest);
        EXPECT_EQ(ReadFile(m_Outbox / c.folder / "item_1.txt"), "caption\nline two");
        // The handle is given up: later calls change nothing.
        ShareBridgeAddText(c.handle, "late");
        ShareBridgeCommit(c.handle);
    }
    // The late commits on given-up handles must not have made a fifth folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Outbox), fs::directory_iterator()), 4);
    EXPECT_EQ(s_Completions, 0) << "context 0 is never called back";
}

TEST_F(ShareBridgeTest, ImagesAreWrittenUprightAndMediaFilesCopied)
{
    // The movie lies beside the outbox folder, not in it, because the outbox does not exist yet
    // and the stream would not create it.
    const fs::path movie = m_Outbox.string() + "-movie.mov";
    std::ofstream(movie, std::ios::binary) << "movie bytes";
    const intptr_t handle = ShareBridgeCreateSharePayload("", &Completed, 7);
    // 2 x 2: bottom row red, green; top row blue, white.
    const uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    ShareBridgeAddImage(handle, pixels, 2, 2);
    ShareBridgeAddMedia(handle, movie.c_str());
    // The unreadable file still uses up number 3, which is why the text after it is item_4.
    ShareBridgeAddMedia(handle, "/nonexistent/clip.mov");
    ShareBridgeAddText(handle, "after");
    ShareBridgeCommit(handle);
    sharebridge::WaitForCommits();
    fs::remove(movie);

    const fs::path folder = m_Outbox / "share_1";
    EXPECT_EQ(ReadFile(folder / "payload.txt"), "share\nsubject \nimage item_1.png\nmedia item_2.mov\ntext item_4.txt\n")
        << "a media file that cannot be read is left out";
    EXPECT_EQ(ReadFile(folder / "item_2.mov"), "movie bytes");
    ios::FrameImage read;
    ASSERT_TRUE(ios::ReadPng((folder / "item_1.png").string(), &read));
    EXPECT_EQ(read.width, 2);
    EXPECT_EQ(read.height, 2);
    // Rows come in bottom first and are stored top first, so blue and white now lead. White keeps
    // 255 in its colours at alpha 128, which shows that the colours are not multiplied by alpha.
    EXPECT_EQ(read.pixels, (std::vector<uint8_t>{0, 0, 255, 255, 255, 255, 255, 128, 255, 0, 0, 255, 0, 255, 0, 255}));
    EXPECT_EQ(s_Completions, 1);
    EXPECT_EQ(s_LastContext, 7);
}

TEST_F(ShareBridgeTest, WithoutAnOutboxNothingIsWrittenAndTheCompletionStillRuns)
{
    sharebridge::SetOutboxFolder("");
    const intptr_t handle = ShareBridgeCreatePrintPayload(false, true, &Completed, 3);
    ShareBridgeAddText(handle, "text");
    ShareBridgeCommit(handle);
    sharebridge::WaitForCommits();
    // The fixture removed the folder, so its absence shows that the bridge did not create one for
    // the dropped payload.
    EXPECT_FALSE(fs::exists(m_Outbox));
    EXPECT_EQ(s_Completions, 1);
    EXPECT_EQ(s_LastContext, 3);
}
// Guards s_Errors, since reports arrive from commit threads.
std::mutex s_ErrorsLock;
std::vector<std::string> s_Errors;
void RecordError(const char* text)
{
    std::lock_guard<std::mutex> lock(s_ErrorsLock);
    s_Errors.emplace_back(text);
}

// What the bridge cannot do reaches the reporter installed in the kit (the
// engine's log in the player), one sentence a failure, from the commit's
// thread; the rest of the payload is still written.
TEST_F(ShareBridgeTest, WhatTheBridgeCannotDoIsReportedThroughTheInstalledReporter)
{
    Seam<sharekit::ShareLogServices>::ScopedOverride logSeam(sharekit::ShareLogServices{&RecordError});
    {
        // The list is static and outlives a test, so a repeated run has to start by emptying it.
        std::lock_guard<std::mutex> lock(s_ErrorsLock);
        s_Errors.clear();
    }
    const std::string missing = (m_Outbox / "missing.mov").string();
    const intptr_t kept = ShareBridgeCreateSharePayload("s", nullptr, 0);
    ShareBridgeAddMedia(kept, missing.c_str());
    ShareBridgeAddText(kept, "text");
    ShareBridgeCommit(kept);
    // Waiting here, before the second payload is committed, fixes the order of the two reports
    // compared at the end.
    sharebridge::WaitForCommits();
    // The missing movie was item 1, so the text is still item_2.
    EXPECT_EQ(ReadFile(m_Outbox / "share_1" / "item_2.txt"), "text");

    sharebridge::SetOutboxFolder("");
    const intptr_t dropped = ShareBridgeCreateSavePayload(nullptr, nullptr, 0);
    ShareBridgeCommit(dropped);
    sharebridge::WaitForCommits();

    std::lock_guard<std::mutex> lock(s_ErrorsLock);
    EXPECT_EQ(s_Errors, (std::vector<std::string>{"The share bridge could not read the media file '" + missing + "'; it is left out.",
                                                   "The share bridge has no outbox folder; the payload is dropped."}));
}
} // namespace
