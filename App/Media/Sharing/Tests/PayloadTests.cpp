/*
 * Builds share, save and print payloads, disposes them and reads back what the share bridge wrote
 * into an outbox folder belonging to the test. The manifest payload.txt shows the kind, the
 * options and the items in order, and the item files lie beside it. Completions arrive on the
 * bridge's thread and are collected in a list under a lock. The fixture compares the number of GC
 * handles before and after each test, so a completion whose handle is not freed fails the test
 * that made it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "App/Media/Recording/Tests/RecordingTestSupport.h"
#include "App/Media/Sharing/Payloads.h"
#include "Host/ManagedRuntime/GCHandle.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Host/Share/ShareBridge.h"
#include "Host/iOS/FrameSink.h"

namespace recordingtest
{
namespace
{
namespace fs = std::filesystem;
using managed::Ref;
using Sharing::PayloadCompletion;
using Sharing::PrintPayload;
using Sharing::SavePayload;
using Sharing::SharePayload;

// A file that cannot be opened reads as an empty text, so a missing manifest shows up as a failed
// comparison and not as an exception.
std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

Ref<managed::String> Text(const char* text)
{
    return managed::String::Create(text);
}

struct CompletionRecord
{
    std::string name;
    std::thread::id thread;
};
// Guards s_Completions, which the bridge's thread appends to while the test's thread may be
// reading.
std::mutex s_CompletionLock;
std::vector<CompletionRecord> s_Completions;

Ref<PayloadCompletion> RecordCompletion(const char* name)
{
    // The pointer is captured, not the text, so it must stay valid until the completion has run;
    // the tests pass literals.
    return PayloadCompletion::Create(
        [name]
        {
            std::lock_guard<std::mutex> lock(s_CompletionLock);
            s_Completions.push_back({name, std::this_thread::get_id()});
        });
}

// The payloads over the share bridge, whose outbox is a folder of this test.
class PayloadTest : public RecordingTest
{
protected:
    void SetUp() override
    {
        RecordingTest::SetUp();
        m_Outbox = fs::path(TestDataFolder()).parent_path() / "outbox";
        // The tests expect folder names that start at number 1, so files of an earlier run must
        // not remain.
        fs::remove_all(m_Outbox);
        sharebridge::SetOutboxFolder(m_Outbox.string());
        s_Completions.clear();
        // Handles of other owners may exist already, so the tests compare against this count and
        // not against zero.
        m_Handles = managed::GetGCHandleCount();
    }
    void TearDown() override
    {
        // A completion still under way holds its handle, so the count is meaningful only after the
        // wait. The outbox is also still needed until the last commit has finished.
        WaitForCompletions();
        EXPECT_EQ(managed::GetGCHandleCount(), m_Handles) << "every completion's handle was freed";
        // One test switches to the codes 11 and 3; this puts the code back for the tests that
        // follow.
        SetPlatformCode(8);
        sharebridge::SetOutboxFolder("");
        fs::remove_all(m_Outbox);
    }
    static void WaitForCompletions()
    {
        managed::NativeCodeScope waiting;
        sharebridge::WaitForCommits();
    }
    size_t OutboxEntries() const
    {
        // A directory iterator throws for a folder that does not exist, and before the first
        // commit there may be none; that counts as 0.
        return fs::exists(m_Outbox) ? static_cast<size_t>(std::distance(fs::directory_iterator(m_Outbox), fs::directory_iterator())) : 0;
    }

    fs::path m_Outbox;
    size_t m_Handles = 0;
};

// Folders are numbered per kind (share_1, share_2, save_1), while the items of one payload share a
// single count, so a text and a movie become item_1.txt and item_2.mov. A movie keeps its own
// extension.
TEST_F(PayloadTest, EachPayloadCommitsItsItemsInOrderWhenDisposed)
{
    const fs::path movie = fs::path(TestDataFolder()) / "recording_1.mov";
    std::ofstream(movie, std::ios::binary) << "movie";
    struct Case
    {
        const char* folder;
        Ref<Sharing::Payload> payload;
        const char* manifest;
    };
    // A missing subject still writes its line, with nothing after the name, but a missing album
    // leaves the album line out altogether.
    const Case cases[] = {
        {"share_1", SharePayload::Create(Text("My poses").Get()), "share\nsubject My poses\ntext item_1.txt\nmedia item_2.mov\n"},
        {"share_2", SharePayload::Create(nullptr), "share\nsubject \ntext item_1.txt\nmedia item_2.mov\n"},
        {"save_1", SavePayload::Create(Text("Velto").Get()), "save\nalbum Velto\ntext item_1.txt\nmedia item_2.mov\n"},
        {"save_2", SavePayload::Create(nullptr), "save\ntext item_1.txt\nmedia item_2.mov\n"},
        {"print_1", PrintPayload::Create(false, true), "print\ngreyscale 0\nlandscape 1\ntext item_1.txt\nmedia item_2.mov\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.folder);
        c.payload->AddText(Text("Frame 3").Get());
        c.payload->AddMedia(Text(movie.c_str()).Get());
        EXPECT_FALSE(fs::exists(m_Outbox / c.folder)) << "nothing is committed before the payload is disposed";
        c.payload->Dispose();
        EXPECT_EQ(ReadFile(m_Outbox / c.folder / "payload.txt"), c.manifest);
        EXPECT_EQ(ReadFile(m_Outbox / c.folder / "item_1.txt"), "Frame 3");
        EXPECT_EQ(ReadFile(m_Outbox / c.folder / "item_2.mov"), "movie");
        c.payload->Dispose();
    }
    EXPECT_EQ(OutboxEntries(), 5u) << "a second Dispose commits nothing";
    fs::remove(movie);
}

// The texture's rows run from the bottom and the PNG's from the top, so the rows must be swapped
// on the way. The bottom row is red and green, the top row blue and (10, 20, 30, 40); read back,
// blue comes first and red starts the second row. The last colour also shows that alpha 40 neither
// gets lost nor scales the other channels.
TEST_F(PayloadTest, AnImageGoesOutWithItsPixelsUpright)
{
    Ref<VeltoEngine::Texture2D> texture = managed::New<VeltoEngine::Texture2D>();
    texture->ConstructWithFormat(2, 2, VeltoEngine::TextureFormat::RGBA32, false);
    // Row 0 is the bottom row.
    Ref<managed::Array<VeltoEngine::Color32>> pixels = managed::Array<VeltoEngine::Color32>::Create(4);
    (*pixels)[0] = VeltoEngine::Color32(255, 0, 0, 255);
    (*pixels)[1] = VeltoEngine::Color32(0, 255, 0, 255);
    (*pixels)[2] = VeltoEngine::Color32(0, 0, 255, 255);
    (*pixels)[3] = VeltoEngine::Color32(10, 20, 30, 40);
    texture->SetPixels32(pixels.Get());
    Ref<SharePayload> payload = SharePayload::Create(Text("image").Get());
    payload->AddImage(texture.Get());
    payload->Dispose();

    EXPECT_EQ(ReadFile(m_Outbox / "share_1" / "payload.txt"), "share\nsubject image\nimage item_1.png\n");
    ios::FrameImage read;
    ASSERT_TRUE(ios::ReadPng((m_Outbox / "share_1" / "item_1.png").string(), &read));
    EXPECT_EQ(read.width, 2);
    EXPECT_EQ(read.height, 2);
    EXPECT_EQ(read.pixels, (std::vector<uint8_t>{0, 0, 255, 255, 10, 20, 30, 40, 255, 0, 0, 255, 0, 255, 0, 255}));
    VeltoEngine::Object::DestroyImmediateNoAssets(texture.Get());
}

// A refused item leaves the payload usable: it still commits on Dispose, with its header and no
// item lines.
TEST_F(PayloadTest, BadItemsAreRefusedWithTheArgumentError)
{
    Ref<SharePayload> payload = SharePayload::Create(Text("x").Get());
    EXPECT_EQ(RaisedClass([&] { payload->AddText(nullptr); }), "System.ArgumentNullException");
    EXPECT_EQ(RaisedClass([&] { payload->AddMedia(nullptr); }), "System.ArgumentNullException");
    EXPECT_EQ(RaisedClass([&] { payload->AddImage(nullptr); }), "System.ArgumentNullException");
    payload->Dispose();
    EXPECT_EQ(ReadFile(m_Outbox / "share_1" / "payload.txt"), "share\nsubject x\n");
}

TEST_F(PayloadTest, EachCompletionRunsItsOwnActionOnceOnTheBridgesThread)
{
    Ref<SharePayload> first = SharePayload::Create(Text("first").Get(), RecordCompletion("first").Get());
    Ref<PrintPayload> second = PrintPayload::Create(true, false, RecordCompletion("second").Get());
    Ref<SavePayload> silent = SavePayload::Create(nullptr);
    // The handle is taken when the payload is created, before any commit, and a payload without a
    // completion takes none.
    EXPECT_EQ(managed::GetGCHandleCount(), m_Handles + 2) << "one handle per completion, none without";
    // Disposed in the opposite order to creation, so a completion matched by order and not by its
    // own handle would not go unnoticed with more than a count.
    second->Dispose();
    first->Dispose();
    silent->Dispose();
    WaitForCompletions();
    std::lock_guard<std::mutex> lock(s_CompletionLock);
    ASSERT_EQ(s_Completions.size(), 2u);
    std::vector<std::string> names = {s_Completions[0].name, s_Completions[1].name};
    // The order in which completions arrive is not part of the test, so the names are sorted
    // before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second"}));
    for (const CompletionRecord& record : s_Completions)
        EXPECT_NE(record.thread, std::this_thread::get_id()) << "not moved to the main thread";
}

// Platform 11 has an inner payload that accepts items but commits nothing, and it logs no error.
// Platform 3 has no inner payload and logs one error on creation; AddText and Dispose must still
// work there.
TEST_F(PayloadTest, OtherPlatformsCommitNothing)
{
    struct Case
    {
        int32_t platform;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {11, {}},
        {3, {Sharing::Messages::kUnsupportedPlatform}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.platform);
        SetPlatformCode(c.platform);
        LogCapture log;
        Ref<SharePayload> payload = SharePayload::Create(Text("x").Get(), RecordCompletion("never").Get());
        EXPECT_EQ(log.errors, c.errors);
        EXPECT_EQ(static_cast<bool>(payload->get_PlatformPayload()), c.platform == 11);
        payload->AddText(Text("text").Get());
        payload->Dispose();
        EXPECT_EQ(OutboxEntries(), 0u);
        EXPECT_EQ(managed::GetGCHandleCount(), m_Handles) << "no completion can come: its handle is freed";
    }
    // Without the wait a late completion could slip past the check for an empty list.
    WaitForCompletions();
    EXPECT_TRUE(s_Completions.empty());
}

// Neither number was given out as a completion's context, so both must be dropped without an error
// and without running an action.
TEST_F(PayloadTest, AnUnknownOrEmptyCompletionContextIsIgnored)
{
    SharePayload::HandleCompletion(0);
    SharePayload::HandleCompletion(123456);
    EXPECT_TRUE(s_Completions.empty());
}
} // namespace
} // namespace recordingtest
