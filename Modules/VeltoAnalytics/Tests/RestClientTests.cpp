/*
 * Drives the REST client, its downloaders and its upload and download handlers. The RestClientTest
 * tests send real requests through the shell's connection to a loopback server, whose answer each
 * test may replace through m_Answer before sending; WaitDone then pumps main-thread jobs until the
 * client and downloader are finished. The RestDownloaderTest tests call handlers and downloaders
 * directly, without a request, to pin down progress, detaching, resetting and file targets.
 * Several threads take part, so state shared between them is atomic or guarded by the fixture's
 * lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "Host/iOS/URLConnection.h"
#include "Modules/VeltoAnalytics/RestClient.h"
#include "Modules/VeltoAnalytics/RestDownloader.h"
#include "Modules/VeltoAnalytics/Tests/AnalyticsTemporaryFolder.h"
#include "Modules/VeltoAnalytics/WebFileDownloader.h"
#include "Modules/VeltoWebRequest/Transports/TransportiPhone.h"
#include "Modules/VeltoWebRequest/VeltoWebRequest.h"
#include "Modules/VeltoWebRequest/VeltoWebRequestManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Shell/Tests/LoopbackServerSupport.h"
#include "Shell/WWWConnection.h"
#include "Shell/WebRequestConnection.h"

namespace
{
using loopback::Answer;
using loopback::LoopbackServer;
using loopback::ReceivedRequest;

// Counts the downloads its downloaders report done.
struct CountingListener : IRestDownloaderListener
{
    // The notice may come on a thread other than the test's, hence the atomic counter.
    void OnDownloadDone(RestDownloader&) override { ++done; }
    std::atomic<int> done{0};
};

using analyticstest::TemporaryFolder;

// Requests over the shell's connection to a loopback server whose answers
// the test chooses by target.
class RestClientTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The queues may already exist in this process. Remembering who made them keeps TearDown
        // from destroying queues that belong to someone else.
        m_OwnJobs = GetBackgroundJobQueue() == nullptr;
        if (m_OwnJobs)
            CreateJobQueues(2);
        GetVeltoWebRequestManager().Initialize();
    }
    void TearDown() override
    {
        // Transfers and operations are waited for before the job queues go, so that work still in
        // flight does not meet destroyed queues.
        GetVeltoWebRequestManager().Shutdown();
        ios::URLConnection::WaitForAllTransfers();
        WebOperationQueue()->WaitUntilAllOperationsAreFinished();
        if (m_OwnJobs)
        {
            ShutdownJobQueues();
            DestroyJobQueues();
        }
        // A request's job still running at the first wait may have started
        // its transfer after it; its thread is joined here.
        ios::URLConnection::WaitForAllTransfers();
    }

    // Waits for both ends, because the downloader is told of the end before the request itself
    // turns done; looking at one alone could let a test read the other too early. Returns false
    // after about 10 seconds, so a lost completion fails the test and does not hang it.
    static bool WaitDone(WebRequestRestClient& client, RestDownloader* downloader = nullptr)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!client.IsDone() || (downloader != nullptr && !downloader->IsDone()))
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            // No frame loop runs in the test, so jobs meant for the main thread are run here; a
            // completion that depends on one would otherwise not arrive.
            GetBackgroundJobQueue()->ExecuteMainThreadJobs();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // On the server's thread.
    std::string Serve(const ReceivedRequest& request)
    {
        // The lock is held while the answer is made, so Received() blocks as long as an answer is
        // being held back. A test that delays its answer must release it before asking for the
        // received requests.
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Received.push_back(request);
        return m_Answer(request);
    }
    std::vector<ReceivedRequest> Received()
    {
        // Returns a copy made under the lock, which the test can read while the server's thread
        // goes on adding.
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Received;
    }

    bool m_OwnJobs = false;
    std::mutex m_Lock;
    std::vector<ReceivedRequest> m_Received;
    std::function<std::string(const ReceivedRequest&)> m_Answer = [](const ReceivedRequest&)
    { return Answer("200 OK", "Content-Length: 0\r\n", ""); };
    // As members, both overrides outlast TearDown, so the shell's functions are still in place
    // while the last transfers are waited for.
    Seam<WebConnectionFunctions>::ScopedOverride m_Connection{GetShellWebConnectionFunctions()};
    Seam<TransportiPhoneServices>::ScopedOverride m_Callbacks{&GetShellTransportServices()};
    // Declared after the lock, the list and the answer its thread uses, so it is destroyed before
    // them. Moving it up would let a late request reach members that are gone.
    LoopbackServer m_Server{[this](const ReceivedRequest& request) { return Serve(request); }};
    TemporaryFolder m_Folder{"analytics-rest"};
};

TEST_F(RestClientTest, APostWithAnEmptyBodyGoesOutWithoutAnUploadHandler)
{
    RestDownloader downloader;
    WebRequestRestClient client;
    EXPECT_EQ(client.GetResponseCode(), 0u);
    client.SetURL(m_Server.Url("/events").c_str());
    client.SetDownloader(&downloader);
    // The length decides, not the pointer: with 0 the text is ignored and neither the client nor
    // its request gets an upload handler.
    client.SetBody("ignored", 0);
    ASSERT_EQ(client.Post(), 0);
    EXPECT_EQ(client.GetUploadHandler(), nullptr);
    EXPECT_EQ(client.GetRequest()->GetUploadHandler(), nullptr);
    ASSERT_TRUE(WaitDone(client, &downloader));
    EXPECT_FALSE(downloader.HasFailed());
    EXPECT_EQ(client.GetResponseCode(), 200u);
    const std::vector<ReceivedRequest> received = Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_TRUE(received[0].body.empty());
}

TEST_F(RestClientTest, APostSendsACopyOfTheBodyWithItsContentType)
{
    std::string body = "{\"a\":1}";
    WebRequestRestClient client;
    client.SetURL(m_Server.Url("/events").c_str());
    client.SetRequestHeader("Content-Type", "application/json");
    client.SetBody(body.data(), body.size());
    ASSERT_EQ(client.Post(), 0);
    // Changes the caller's string after the post. The server must still receive the old text,
    // which shows that the client does not read the caller's memory later.
    body.assign("changed");
    ASSERT_NE(client.GetUploadHandler(), nullptr);
    // The upload handler takes its content type from the request header set before the post.
    EXPECT_EQ(client.GetUploadHandler()->GetContentType(), "application/json");
    ASSERT_TRUE(WaitDone(client));
    const std::vector<ReceivedRequest> received = Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].body, "{\"a\":1}");
    ASSERT_NE(received[0].Header("Content-Type"), nullptr);
    EXPECT_EQ(*received[0].Header("Content-Type"), "application/json");
}

TEST_F(RestClientTest, TheStatusIsZeroUntilAResponseCameAndAnUpperCaseHeaderIsFoundInLowerCase)
{
    m_Answer = [](const ReceivedRequest&) { return Answer("200 OK", "ETAG: \"v1\"\r\nContent-Length: 2\r\n", "ok"); };
    WebRequestRestClient client;
    client.SetURL(m_Server.Url("/config").c_str());
    EXPECT_EQ(client.GetResponseCode(), 0u);
    // Asking before any request exists is allowed and gives null, just as the status gives 0.
    EXPECT_EQ(client.GetResponseHeader("etag"), nullptr);
    ASSERT_EQ(client.Get(), 0);
    ASSERT_TRUE(WaitDone(client));
    EXPECT_EQ(client.GetResponseCode(), 200u);
    const core::string* etag = client.GetResponseHeader("etag");
    ASSERT_NE(etag, nullptr);
    // The quotes are part of an ETag's value and are kept.
    EXPECT_EQ(*etag, "\"v1\"");
}

TEST_F(RestClientTest, TheStatusIsZeroWhileTheRequestWaitsForItsResponse)
{
    // The two flags order the threads: the server raises the first once it has the request, then
    // holds its answer until the test raises the second. Both waits are bounded, so a failure on
    // one side does not block the other forever.
    std::atomic<bool> asked{false};
    std::atomic<bool> release{false};
    m_Answer = [&](const ReceivedRequest&)
    {
        asked.store(true);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!release.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return Answer("200 OK", "Content-Length: 0\r\n", "");
    };
    WebRequestRestClient client;
    client.SetURL(m_Server.Url("/config").c_str());
    ASSERT_EQ(client.Get(), 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!asked.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(asked.load());
    // The server has the request here but has sent nothing back, so the code must still be 0 and
    // not a guess at success.
    EXPECT_EQ(client.GetResponseCode(), 0u);
    EXPECT_FALSE(client.IsDone());
    // Has to come before WaitDone, or the answer would be held until the server's own time limit
    // runs out.
    release.store(true);
    ASSERT_TRUE(WaitDone(client));
    EXPECT_EQ(client.GetResponseCode(), 200u);
}

TEST_F(RestClientTest, AfterARedirectTheCodeIsTheFinalOneAndTheHeadersTheFirstResponses)
{
    const std::string final = m_Server.Url("/final");
    // The target is captured by value because the function runs later, on the server's thread.
    m_Answer = [final](const ReceivedRequest& request)
    {
        if (request.target == "/start")
            return Answer("302 Found", "Location: " + final + "\r\nX-Hop: first\r\nContent-Length: 0\r\n", "");
        return Answer("201 Created", "X-Hop: final\r\nContent-Length: 0\r\n", "");
    };
    RestDownloader downloader;
    WebRequestRestClient client;
    client.SetURL(m_Server.Url("/start").c_str());
    client.SetDownloader(&downloader);
    ASSERT_EQ(client.Get(), 0);
    ASSERT_TRUE(WaitDone(client, &downloader));
    EXPECT_EQ(client.GetResponseCode(), 201u);
    // Code and headers come from different responses here: 201 from the second, "first" from the
    // redirect. Code that reads a header after a redirect must expect the first response's value.
    const core::string* hop = client.GetResponseHeader("X-Hop");
    ASSERT_NE(hop, nullptr);
    EXPECT_EQ(*hop, "first");
    EXPECT_EQ(Received().size(), 2u);
}

TEST_F(RestClientTest, AnHttpErrorReachesTheDownloaderAsAFailure)
{
    m_Answer = [](const ReceivedRequest&) { return Answer("404 Not Found", "Content-Length: 4\r\n", "gone"); };
    CountingListener listener;
    RestDownloader downloader(&listener);
    WebRequestRestClient client;
    client.SetURL(m_Server.Url("/missing").c_str());
    client.SetDownloader(&downloader);
    ASSERT_EQ(client.Get(), 0);
    ASSERT_TRUE(WaitDone(client, &downloader));
    // An answer that arrived whole still counts as a failure when its status is an error. The
    // listener hears of it once, and the code stays readable to tell what went wrong.
    EXPECT_TRUE(downloader.HasFailed());
    EXPECT_EQ(listener.done.load(), 1);
    EXPECT_EQ(client.GetResponseCode(), 404u);
}

TEST_F(RestClientTest, AResponseWithoutBodyStillLeavesTheEmptyTargetFile)
{
    m_Answer = [](const ReceivedRequest&) { return Answer("204 No Content", "", ""); };
    WebRequestFileDownloader downloader;
    ASSERT_TRUE(downloader.Start((m_Folder.Path() + "/a/b").c_str(), "config.json", m_Server.Url("/config").c_str()));
    const std::string path = m_Folder.Path() + "/a/b/config.json";
    // Start makes the missing folders and the empty file before anything is sent, so the file is
    // there even if no body ever arrives.
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    ASSERT_EQ(downloader.Send(), 0);
    ASSERT_TRUE(WaitDone(downloader.GetClient(), &downloader));
    EXPECT_FALSE(downloader.HasFailed());
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST_F(RestClientTest, TheFileHoldsTheBodyAndTheETagTellsWhetherTheConfigurationChanged)
{
    m_Answer = [](const ReceivedRequest&) { return Answer("200 OK", "ETag: \"abc\"\r\nContent-Length: 5\r\n", "{\"x\"}"); };
    struct Case
    {
        const char* ifNoneMatch;
        bool changed;
    };
    // The server sends 200 with the full body each time, so the verdict cannot come from the
    // status. It comes from comparing the answer's ETag with If-None-Match: no value or a
    // different one means changed, an equal one means unchanged.
    const Case cases[] = {{nullptr, true}, {"\"abc\"", false}, {"\"old\"", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ifNoneMatch != nullptr ? c.ifNoneMatch : "without If-None-Match");
        WebRequestFileDownloader downloader;
        ASSERT_TRUE(downloader.Start(m_Folder.Path().c_str(), "config", m_Server.Url("/config").c_str()));
        if (c.ifNoneMatch != nullptr)
            downloader.GetClient().SetRequestHeader("If-None-Match", c.ifNoneMatch);
        ASSERT_EQ(downloader.Send(), 0);
        ASSERT_TRUE(WaitDone(downloader.GetClient(), &downloader));
        // The tag is read from the response on request, so this has to precede IsChanged and
        // GetETag.
        downloader.ReadETag();
        EXPECT_EQ(downloader.IsChanged(), c.changed);
        EXPECT_EQ(downloader.GetETag(), "\"abc\"");
        // All 5 bytes are written even when the configuration counts as unchanged. The rounds
        // share one path, and each must replace the earlier content, not add to it.
        EXPECT_EQ(downloader.GetBytesWritten(), 5u);
        // The downloader is still alive while the file is read back, so the body must have reached
        // the file by the time the download is done.
        std::ifstream file(m_Folder.Path() + "/config");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "{\"x\"}");
    }
}

TEST_F(RestClientTest, TheListenerOfTheDownloadReadsTheETagWhenItHearsOfTheEnd)
{
    m_Answer = [](const ReceivedRequest&) { return Answer("200 OK", "ETag: \"abc\"\r\nContent-Length: 2\r\n", "{}"); };
    // Told before the request's own state turns done.
    struct ETagReader : IRestDownloaderListener
    {
        void OnDownloadDone(RestDownloader& downloader) override
        {
            // The cast holds because this listener is given to a WebRequestFileDownloader and to
            // no other kind of downloader.
            WebRequestFileDownloader& download = static_cast<WebRequestFileDownloader&>(downloader);
            download.ReadETag();
            etag = download.GetETag().c_str();
            changed = download.IsChanged();
            // Stored last, so a thread that sees 1 also sees the tag and the verdict written
            // before it.
            done.store(1);
        }
        std::string etag;
        // Starts as true so that the false expected below can come only from the notice.
        bool changed = true;
        std::atomic<int> done{0};
    };
    ETagReader reader;
    WebRequestFileDownloader downloader(&reader);
    ASSERT_TRUE(downloader.Start(m_Folder.Path().c_str(), "config", m_Server.Url("/config").c_str()));
    downloader.GetClient().SetRequestHeader("If-None-Match", "\"abc\"");
    ASSERT_EQ(downloader.Send(), 0);
    ASSERT_TRUE(WaitDone(downloader.GetClient(), &downloader));
    ASSERT_EQ(reader.done.load(), 1);
    EXPECT_EQ(reader.etag, "\"abc\"");
    EXPECT_FALSE(reader.changed);
}

TEST_F(RestClientTest, AnAnswerWithoutETagKeepsThePreviousOneAndCountsAsChanged)
{
    WebRequestFileDownloader downloader;
    ASSERT_TRUE(downloader.Start(m_Folder.Path().c_str(), "config", m_Server.Url("/config").c_str()));
    downloader.GetClient().SetRequestHeader("If-None-Match", "\"abc\"");
    ASSERT_EQ(downloader.Send(), 0);
    ASSERT_TRUE(WaitDone(downloader.GetClient(), &downloader));
    downloader.ReadETag();
    EXPECT_TRUE(downloader.IsChanged());
    // The downloader is new, so the tag it keeps is the empty one it began with; the value sent as
    // If-None-Match is not taken over as its own.
    EXPECT_TRUE(downloader.GetETag().empty());
}

// The handler and the downloaders on their own, without a request.
TEST(RestDownloaderTest, ProgressWithoutALengthIsOneHalfUntilDone)
{
    RestDownloader downloader;
    WebRequestDownloadHandler* handler = WebRequestDownloadHandler::Create(&downloader);
    // Without a length there is nothing to divide by, so progress stays at 0.5 however much
    // arrives, and jumps to 1 on completion.
    EXPECT_FLOAT_EQ(handler->GetProgress(), 0.5f);
    EXPECT_EQ(handler->OnReceiveData("abcd", 4), 4u);
    EXPECT_FLOAT_EQ(handler->GetProgress(), 0.5f);
    EXPECT_EQ(handler->GetDataLength(), 4u);
    handler->OnCompleteContent();
    EXPECT_FLOAT_EQ(handler->GetProgress(), 1.0f);
    EXPECT_TRUE(handler->IsDone());
    EXPECT_TRUE(downloader.IsDone());
    handler->Release();

    WebRequestDownloadHandler* known = WebRequestDownloadHandler::Create(&downloader);
    // With a known length of 8, progress is the share received: 4 / 8 = 0.5, then 6 / 8 = 0.75.
    // The second value is the one that tells it from the fixed half.
    known->OnReceiveContentLength(8);
    known->OnReceiveData("abcd", 4);
    EXPECT_FLOAT_EQ(known->GetProgress(), 0.5f);
    known->OnReceiveData("ef", 2);
    EXPECT_FLOAT_EQ(known->GetProgress(), 0.75f);
    known->Release();
}

TEST(RestDownloaderTest, ADetachedHandlerNoLongerReachesItsDownloader)
{
    CountingListener listener;
    RestDownloader downloader(&listener);
    WebRequestDownloadHandler* handler = WebRequestDownloadHandler::Create(&downloader);
    handler->Detach();
    // Returning 0 for 2 offered bytes tells the sender that the data was refused. Completion and
    // abort are dropped as well, so the downloader stays unfinished and its listener hears
    // nothing.
    EXPECT_EQ(handler->OnReceiveData("ab", 2), 0u);
    handler->OnCompleteContent();
    handler->RequestAbort();
    EXPECT_FALSE(downloader.IsDone());
    EXPECT_EQ(listener.done.load(), 0);
    EXPECT_FALSE(handler->IsAbortRequested());
    handler->Release();
}

// A downloader whose notices may detach their own handler, as a listener
// that lets its client go from within its notice does.
struct SelfDetachingDownloader : RestDownloader
{
    explicit SelfDetachingDownloader(IRestDownloaderListener* listener) : RestDownloader(listener) {}
    size_t Write(const void* bytes, size_t length) override
    {
        ++writes;
        if (detachOnWrite)
            handler->Detach();
        // Runs after the detach as well: a write already under way is finished, and its byte count
        // is returned as usual.
        return RestDownloader::Write(bytes, length);
    }
    // Set after construction, since the handler is created from the downloader and does not exist
    // before it.
    WebRequestDownloadHandler* handler = nullptr;
    bool detachOnWrite = false;
    int writes = 0;
};

struct DetachingListener : IRestDownloaderListener
{
    void OnDownloadDone(RestDownloader&) override
    {
        ++done;
        // Detaches while the handler is still inside the call that led to this notice. A detach
        // that waited here for that call to end would wait for itself.
        handler->Detach();
    }
    WebRequestDownloadHandler* handler = nullptr;
    int done = 0;
};

TEST(RestDownloaderTest, ADetachOnTheCallbacksOwnThreadReturnsAndRefusesWhatFollows)
{
    // From within the downloader's write: the rest of the answer is refused.
    CountingListener counting;
    SelfDetachingDownloader writer(&counting);
    WebRequestDownloadHandler* handler = WebRequestDownloadHandler::Create(&writer);
    writer.handler = handler;
    writer.detachOnWrite = true;
    // The write detaches its own handler and still reports 2 bytes. The next data gets 0 and does
    // not reach the downloader, so writes stays at 1 and the completion brings no notice.
    EXPECT_EQ(handler->OnReceiveData("ab", 2), 2u);
    EXPECT_TRUE(handler->IsDetached());
    EXPECT_EQ(handler->OnReceiveData("cd", 2), 0u);
    handler->OnCompleteContent();
    EXPECT_EQ(writer.writes, 1);
    EXPECT_EQ(counting.done.load(), 0);
    handler->Release();

    // From within the listener's notice, inside a write's call: the notice
    // comes once, a later abort is refused.
    DetachingListener detaching;
    RestDownloader downloader(&detaching);
    WebRequestDownloadHandler* second = WebRequestDownloadHandler::Create(&downloader);
    detaching.handler = second;
    second->OnCompleteContent();
    // The handler is detached by now, so the abort does not turn the finished download into a
    // failed one. The second Detach just returns.
    second->RequestAbort();
    second->Detach();
    EXPECT_EQ(detaching.done, 1);
    EXPECT_FALSE(downloader.HasFailed());
    second->Release();
}

// Holds the handler's first write until the handler is detached, then
// records whether the detach has already returned.
struct HoldingDownloader : RestDownloader
{
    size_t Write(const void* bytes, size_t length) override
    {
        entered.store(true);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Relies on Detach marking the handler before it waits for this call to leave. If the mark
        // came after the wait, both sides would stand still until the time limit.
        while (!handler->IsDetached() && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        // A detach that does not wait would return meanwhile.
        const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        // Gives a detach that returns too early 50 milliseconds to show itself; one that waits
        // properly uses up the whole span, as it cannot return until this write does.
        while (!detachReturned.load() && std::chrono::steady_clock::now() < settle)
            std::this_thread::yield();
        returnedWhileInside.store(detachReturned.load());
        return RestDownloader::Write(bytes, length);
    }
    WebRequestDownloadHandler* handler = nullptr;
    std::atomic<bool> entered{false};
    std::atomic<bool> detachReturned{false};
    std::atomic<bool> returnedWhileInside{false};
};

TEST(RestDownloaderTest, ADetachOnAnotherThreadWaitsForTheCallInsideTheDownloader)
{
    HoldingDownloader downloader;
    WebRequestDownloadHandler* handler = WebRequestDownloadHandler::Create(&downloader);
    downloader.handler = handler;
    std::thread transport([handler] { handler->OnReceiveData("ab", 2); });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The owner must not start before the transport is inside Write, or the handler would be
    // detached first and the data refused without any overlap.
    while (!downloader.entered.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    ASSERT_TRUE(downloader.entered.load());
    std::thread owner(
        [handler, &downloader]
        {
            handler->Detach();
            // Reached once Detach has returned, so the flag, read from inside the write, tells
            // which of the two ended first.
            downloader.detachReturned.store(true);
        });
    transport.join();
    owner.join();
    EXPECT_FALSE(downloader.returnedWhileInside.load());
    EXPECT_TRUE(downloader.detachReturned.load());
    EXPECT_EQ(handler->OnReceiveData("cd", 2), 0u);
    // Stays at the 2 bytes of the first write, because refused bytes are not counted.
    EXPECT_EQ(handler->GetDataLength(), 2u);
    handler->Release();
}

TEST(RestDownloaderTest, FailThenResetLeavesBothBytesClear)
{
    CountingListener listener;
    RestDownloader downloader(&listener);
    downloader.Fail();
    EXPECT_TRUE(downloader.IsDone());
    EXPECT_TRUE(downloader.HasFailed());
    EXPECT_EQ(listener.done.load(), 1);
    // Clears the failure along with the done state. If the failure stayed, the Complete that
    // follows would report a good download as failed.
    downloader.Reset();
    EXPECT_FALSE(downloader.IsDone());
    EXPECT_FALSE(downloader.HasFailed());
    downloader.Complete();
    EXPECT_TRUE(downloader.IsDone());
    EXPECT_FALSE(downloader.HasFailed());
}

TEST(RestDownloaderTest, ATargetThatIsADirectoryOrAFileThatCannotOpenIsRefusedOrDropped)
{
    TemporaryFolder folder{"analytics-rest"};
    RestFileDownloader downloader;
    // The folder itself exists, but a directory cannot be opened as the file to write to.
    EXPECT_FALSE(downloader.SetTarget(folder.Path().c_str()));
    // A parent that is a file cannot be made a folder.
    std::ofstream(folder.Path() + "/file") << "x";
    EXPECT_FALSE(downloader.SetTarget((folder.Path() + "/file/inner").c_str()));
    // With no target open, a write takes 0 bytes and so shows the caller that nothing was kept.
    EXPECT_EQ(downloader.Write("abc", 3), 0u);

    // The earlier refusals leave the downloader usable: the same object takes a good target
    // afterwards.
    ASSERT_TRUE(downloader.SetTarget((folder.Path() + "/out").c_str()));
    EXPECT_EQ(downloader.Write("abc", 3), 3u);
    // The size is checked after this, the point by which the written bytes must have reached the
    // file.
    downloader.Complete();
    EXPECT_EQ(std::filesystem::file_size(folder.Path() + "/out"), 3u);
}

TEST(RestDownloaderTest, TheUploadCopyReadsAsRawBytesDo)
{
    WebRequestUploadHandler* empty = WebRequestUploadHandler::Create(nullptr, 0, core::string());
    char buffer[8];
    // An empty body reports a failed read, not the 0 that marks the end of a body that had data.
    // Its progress is already 1, so nothing divides by the zero length.
    EXPECT_EQ(empty->Read(buffer, 1, 8), UploadHandler::kReadFailed);
    EXPECT_FLOAT_EQ(empty->GetProgress(), 1.0f);
    EXPECT_EQ(empty->GetData(), nullptr);
    empty->Release();

    WebRequestUploadHandler* body = WebRequestUploadHandler::Create("abcdef", 6, core::string("text/plain"));
    // Callers may rely on the copy starting at a 16-byte boundary, whatever the alignment of the
    // source.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(body->GetData()) % 16, 0u);
    EXPECT_EQ(body->Read(buffer, 1, 4), 4u);
    EXPECT_FLOAT_EQ(body->GetProgress(), 4.0f / 6.0f);
    // Asks for 4 items of 2 bytes with 2 bytes left. The result is 2, so Read counts bytes and not
    // items, unlike fread, which would give 1.
    EXPECT_EQ(body->Read(buffer, 2, 4), 2u);
    EXPECT_EQ(body->Read(buffer, 1, 4), 0u);
    // Goes back to the start after the end was reached, so the same body can be read again in
    // full.
    body->ResetPosition();
    EXPECT_EQ(body->GetRemaining(), 6u);
    body->Release();
}
} // namespace
