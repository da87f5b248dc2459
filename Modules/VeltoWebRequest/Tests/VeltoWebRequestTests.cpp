/*
 * Tests requests against local files and a recorded connection, covering results, redirects,
 * aborts, main-thread completion and shut-down. The transport's connection functions are replaced
 * by ones that append to s_Transmissions, and Answer calls the transport back with a chosen
 * status, headers and body. The record list is global and written from job threads, so it is read
 * under s_Mutex and has to be cleared before each test that counts from index 0. WaitFor polls
 * without running main-thread jobs, so a test that needs those runs them inside its condition.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Modules/VeltoWebRequest/Handlers/DownloadHandler.h"
#include "Modules/VeltoWebRequest/Transports/TransportiPhone.h"
#include "Modules/VeltoWebRequest/Handlers/UploadHandler.h"
#include "Modules/VeltoWebRequest/VeltoWebRequest.h"
#include "Modules/VeltoWebRequest/VeltoWebRequestManager.h"
#include "Modules/VeltoWebRequest/WebRequestErrors.h"
#include "Modules/VeltoWebRequest/Tests/WebRequestTestSupport.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/File/Tests/FileTestSupport.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Threads/Time.h"

namespace
{
using webtest::Held;

// The shell's connection for the request tests: each transmission the
// transport starts is recorded, and the test answers it by calling the
// transport back as the shell's queue would.
struct Transmission
{
    // Held without a reference, so a test may call it only while the request behind it is alive.
    TransportiPhone* transport;
    std::string method;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    bool hasBody = false;
    std::string body;
    // Set by the start: a shell answers only a started transmission (the
    // transport expects its completion from the start on).
    bool started = false;
};
// Guards s_Transmissions, which the pipeline's thread fills while the test thread polls it.
std::mutex s_Mutex;
std::vector<Transmission> s_Transmissions;

// The record is added at the creation with started still false, so an entry in the list does not
// yet mean that it may be answered. Strings are copied, and the transport pointer doubles as the
// non-null connection handle.
void* RecordCreate(void* transport, const char* method, const WebConnectionHeader* headers, size_t count, const char* url)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    Transmission transmission{static_cast<TransportiPhone*>(transport), method, url, {}, false, {}, false};
    for (size_t i = 0; i < count; ++i)
        transmission.headers.emplace_back(headers[i].name, headers[i].value);
    s_Transmissions.push_back(transmission);
    return transport;
}
void RecordStart(void*, const void* body, size_t length, void*, int64_t, bool)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    // The start is matched to the newest record, which holds as long as each connection is started
    // before the next one is created.
    s_Transmissions.back().hasBody = length != 0;
    if (body != nullptr)
        s_Transmissions.back().body.assign(static_cast<const char*>(body), length);
    // Set last and under the lock, so a test that sees it also sees the complete body.
    s_Transmissions.back().started = true;
}
// Serves as both cancel and release: the handle is only the transport's own pointer, so there is
// nothing to free.
void Ignore(void*) {}

// Checks the condition before the deadline, so a condition that already holds succeeds without
// sleeping. It returns false after about ten seconds, which callers turn into a test failure.
template <class Condition> bool WaitFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class VeltoWebRequestTest : public FileTestFolder
{
protected:
    void SetUp() override
    {
        FileTestFolder::SetUp();
        // The lock lasts to the end of SetUp, so nothing below may enter a recording function on
        // this thread, as that would lock the mutex twice.
        std::lock_guard<std::mutex> lock(s_Mutex);
        s_Transmissions.clear();
        CreateJobQueues(1);
        GetVeltoWebRequestManager().Initialize();
        m_Request = VeltoWebRequest::Create();
        m_Handler = DownloadHandlerBuffer::Create();
    }
    void TearDown() override
    {
        // Both references are dropped while the manager and the queues still run. A test that gave
        // the handler to the request must not release it itself.
        m_Request->Release();
        m_Handler->Release();
        GetVeltoWebRequestManager().Shutdown();
        ShutdownJobQueues();
        DestroyJobQueues();
        FileTestFolder::TearDown();
    }

    bool WaitDone() { return WaitFor([this]() { return m_Request->IsDone(); }); }
    bool WaitTransmissions(size_t count)
    {
        return WaitFor([count]() {
            std::lock_guard<std::mutex> lock(s_Mutex);
            // The size alone is not enough, because a record appears before its start. For count =
            // 2 the list needs two entries and entry 1 must have started.
            return s_Transmissions.size() >= count && s_Transmissions[count - 1].started;
        });
    }
    Transmission Sent(size_t index)
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        // Returns a copy, so later additions that move the vector's storage cannot affect it. An
        // index past the end throws.
        return s_Transmissions.at(index);
    }
    // The shell's answer to the newest transmission.
    void Answer(size_t index, int64_t status, const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body = "")
    {
        // A failed assertion leaves only this function, so the calling test goes on and fails at
        // its own wait for the end.
        ASSERT_TRUE(WaitTransmissions(index + 1));
        TransportiPhone* transport = Sent(index).transport;
        transport->OnResponseStatus(status);
        for (const auto& header : headers)
            transport->OnResponseHeader(header.first.c_str(), header.second.c_str());
        // A redirect ends at its headers: any body passed in is dropped, a length of 0 is
        // announced, and neither data nor an end follows.
        const bool redirect = status >= 300 && status <= 399;
        transport->OnResponseHeadersDone(redirect ? 0 : body.size());
        if (redirect)
            return;
        if (!body.empty())
            transport->OnReceiveData(reinterpret_cast<const uint8_t*>(body.data()), body.size(), body.size());
        transport->OnConnectionFinished();
    }
    // Meant for use after the request is done, when the pipeline no longer adds to the handler's
    // data.
    std::string Body() { return std::string(reinterpret_cast<const char*>(m_Handler->GetData()), m_Handler->GetDataLength()); }

    // Being a member, it is in place before SetUp starts the queues and is removed after TearDown
    // has destroyed them.
    Seam<WebConnectionFunctions>::ScopedOverride m_Shell{WebConnectionFunctions{&RecordCreate, &RecordStart, &Ignore, &Ignore}};
    VeltoWebRequest* m_Request = nullptr;
    DownloadHandlerBuffer* m_Handler = nullptr;
};

TEST_F(VeltoWebRequestTest, ALocalFileIsReadWholeAndTheRequestEndsDone)
{
    WriteText(Path("a.txt"), "file body");
    ASSERT_EQ(m_Request->SetUrl(("file://" + Path("a.txt")).c_str()), 0);
    ASSERT_EQ(m_Request->SetDownloadHandler(m_Handler), 0);
    // One reference from Create and one taken by the request.
    EXPECT_EQ(m_Handler->GetRefCount(), 2);
    EXPECT_EQ(m_Request->GetResponseCode(), 0);
    EXPECT_EQ(m_Request->Send(), 0);
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(m_Request->GetState(), kWebRequestStateDone);
    EXPECT_EQ(m_Request->GetResult(), 0);
    // A file that was read reports 200, as an HTTP response would; before sending, the code was 0.
    EXPECT_EQ(m_Request->GetResponseCode(), 200);
    EXPECT_EQ(Body(), "file body");
    EXPECT_TRUE(m_Handler->IsDone());
    EXPECT_EQ(m_Request->GetDownloadProgress(), 1.0f);
    // The test never sets this header, so the request must have added it itself, even for a local
    // file.
    EXPECT_NE(m_Request->GetRequestHeaders().GetHeader("X-Velto-Version"), nullptr);
    // Sent: nothing more may change, and sending again is refused.
    EXPECT_EQ(m_Request->Send(), kWebErrorAlreadySent);
    EXPECT_EQ(m_Request->SetUrl("file:///other"), kWebErrorCannotModifyRequest);
    EXPECT_EQ(m_Request->GetUrl(), "file://" + Path("a.txt"));
    EXPECT_EQ(m_Request->SetDownloadHandler(nullptr), kWebErrorCannotModifyRequest);
}

TEST_F(VeltoWebRequestTest, LocalFilesRefusePostsAndAMissingOneIsAnHttpError)
{
    ASSERT_EQ(m_Request->SetUrl(("file://" + Path("missing.txt")).c_str()), 0);
    EXPECT_EQ(m_Request->Send(), 0);
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(m_Request->GetState(), kWebRequestStateHttpError);
    EXPECT_EQ(m_Request->GetResult(), kWebErrorGenericHttpError);
    // A missing file is reported as a 404 and therefore as an HTTP error, not as a network error.
    EXPECT_EQ(m_Request->GetResponseCode(), 404);

    VeltoWebRequest* post = VeltoWebRequest::Create();
    // The file exists, so the failure below comes from the method and not from a missing file.
    WriteText(Path("a.txt"), "x");
    post->SetUrl(("file://localhost" + Path("a.txt")).c_str());
    post->SetMethod(kWebRequestMethodPost);
    EXPECT_EQ(post->Send(), 0);
    ASSERT_TRUE(WaitFor([post]() { return post->IsDone(); }));
    EXPECT_EQ(post->GetResult(), kWebErrorInvalidMethod);
    EXPECT_EQ(post->GetState(), kWebRequestStateNetworkError);
    post->Release();
}

TEST_F(VeltoWebRequestTest, AnAbortBeforeSendingEndsTheSendWithoutAConnection)
{
    m_Request->SetUrl("http://127.0.0.1:9/");
    m_Request->SetDownloadHandler(m_Handler);
    m_Request->Abort();
    // The abort reaches the handler at once, before anything has been sent.
    EXPECT_TRUE(m_Handler->IsAbortRequested());
    EXPECT_EQ(m_Request->Send(), kWebErrorAborted);
    EXPECT_EQ(m_Request->GetState(), kWebRequestStateNetworkError);
    // Send gives up before it makes a transport, so no recording function is called either.
    EXPECT_EQ(m_Request->GetTransport(), nullptr);
    std::lock_guard<std::mutex> lock(s_Mutex);
    EXPECT_TRUE(s_Transmissions.empty());
}

TEST_F(VeltoWebRequestTest, AnHttpResponseCompletesTheRequestWithItsHeadersAndBody)
{
    m_Request->SetUrl("http://127.0.0.1:8080/a");
    m_Request->SetDownloadHandler(m_Handler);
    ASSERT_EQ(m_Request->SetRequestHeader("X-Test", "1", true), 0);
    // Refused when it is set, so the header never gets into the list that is counted below.
    EXPECT_EQ(m_Request->SetRequestHeader("Host", "x", true), kWebErrorCannotOverrideSystemHeaders);
    EXPECT_EQ(m_Request->Send(), 0);
    Answer(0, 200, {{"Content-Type", "text/plain"}}, "hello");
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(m_Request->GetState(), kWebRequestStateDone);
    EXPECT_EQ(Body(), "hello");
    const Transmission sent = Sent(0);
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.url, "http://127.0.0.1:8080/a");
    // The test's own header comes first and the added version header second; a refused Host would
    // make it three.
    ASSERT_EQ(sent.headers.size(), 2u);
    EXPECT_EQ(sent.headers[0].first, "X-Test");
    EXPECT_EQ(sent.headers[1].first, "X-Velto-Version");
}

TEST_F(VeltoWebRequestTest, A404EndsAsAnHttpErrorWithTheCodeReadable)
{
    m_Request->SetUrl("http://127.0.0.1:8080/missing");
    m_Request->SetDownloadHandler(m_Handler);
    EXPECT_EQ(m_Request->Send(), 0);
    Answer(0, 404, {}, "gone");
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(m_Request->GetState(), kWebRequestStateHttpError);
    EXPECT_EQ(m_Request->GetResult(), kWebErrorGenericHttpError);
    EXPECT_EQ(m_Request->GetResponseCode(), 404);
    // The error status also aborts the handler, although the response code stays readable.
    EXPECT_TRUE(m_Handler->IsAbortRequested());
}

// Sends a POST with the body "form" for each status and looks at what the second transmission
// carries. A 302 or 303 turns it into a GET without a body, and of the five only 307 sends "form"
// again.
TEST_F(VeltoWebRequestTest, RedirectsChangeTheMethodAndTheBodyByTheirStatus)
{
    struct Case
    {
        int64_t status;
        const char* method;
        bool body;
    };
    const Case cases[] = {{301, "POST", false}, {302, "GET", false}, {303, "GET", false}, {307, "POST", true}, {308, "POST", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        {
            std::lock_guard<std::mutex> lock(s_Mutex);
            // Lets each case count its own transmissions as 0 and 1.
            s_Transmissions.clear();
        }
        VeltoWebRequest* request = VeltoWebRequest::Create();
        Held<UploadHandlerRaw> upload{UploadHandlerRaw::Create("form", 4)};
        request->SetUrl("http://127.0.0.1:8080/first");
        request->SetMethod(kWebRequestMethodPost);
        request->SetUploadHandler(upload.get());
        request->SetDownloadHandler(m_Handler);
        EXPECT_EQ(request->GetResponseCode(), 0);
        EXPECT_EQ(request->Send(), 0);
        // Answer drops "moved" for a 3xx status, so only "here" is delivered as a body.
        Answer(0, c.status, {{"Location", "http://127.0.0.1:8080/second"}}, "moved");
        Answer(1, 200, {}, "here");
        ASSERT_TRUE(WaitFor([request]() { return request->IsDone(); }));
        EXPECT_EQ(request->GetState(), kWebRequestStateDone);
        EXPECT_EQ(request->GetResponseCode(), 200);
        // Both responses are kept, the redirect and the final one, while only one redirect is
        // counted. GetResponseCode gives the newest of them, 200.
        EXPECT_EQ(request->GetResponses().GetCount(), 2u);
        EXPECT_EQ(request->GetRedirects().GetCount(), 1u);
        const Transmission first = Sent(0), second = Sent(1);
        EXPECT_TRUE(first.hasBody);
        EXPECT_EQ(first.body, "form");
        EXPECT_EQ(second.url, "http://127.0.0.1:8080/second");
        EXPECT_EQ(second.method, c.method);
        EXPECT_EQ(second.hasBody, c.body);
        if (c.body)
        {
            EXPECT_EQ(second.body, "form");
        }
        request->Release();
    }
}

TEST_F(VeltoWebRequestTest, RedirectLimitsAndAMissingLocationEndTheRequest)
{
    m_Request->SetUrl("http://127.0.0.1:8080/first");
    // With a limit of 0 the first redirect is already one too many, so no second transmission is
    // made.
    ASSERT_EQ(m_Request->SetRedirectLimit(0), 0);
    EXPECT_EQ(m_Request->GetResponseCode(), 0);
    EXPECT_EQ(m_Request->Send(), 0);
    Answer(0, 302, {{"Location", "http://127.0.0.1:8080/second"}});
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(m_Request->GetResult(), kWebErrorTooManyRedirects);
    EXPECT_EQ(m_Request->GetState(), kWebRequestStateNetworkError);
    // The redirect was the last response.
    EXPECT_EQ(m_Request->GetResponseCode(), 302);

    VeltoWebRequest* nowhere = VeltoWebRequest::Create();
    nowhere->SetUrl("http://127.0.0.1:8080/first");
    EXPECT_EQ(nowhere->Send(), 0);
    // Index 1 because the list still holds the first request's transmission, and the refused
    // redirect added none.
    Answer(1, 302, {});
    ASSERT_TRUE(WaitFor([nowhere]() { return nowhere->IsDone(); }));
    EXPECT_EQ(nowhere->GetResult(), kWebErrorInvalidRedirect);
    EXPECT_EQ(nowhere->GetState(), kWebRequestStateNetworkError);
    nowhere->Release();

    // The request has already ended, yet the value out of range is what gets reported.
    EXPECT_EQ(m_Request->SetRedirectLimit(129), kWebErrorRedirectLimitInvalid);
}

TEST_F(VeltoWebRequestTest, AnAbortInFlightEndsTheRequestWith17)
{
    m_Request->SetUrl("http://127.0.0.1:8080/slow");
    m_Request->SetDownloadHandler(m_Handler);
    EXPECT_EQ(m_Request->Send(), 0);
    // Waiting for the start makes sure the abort hits a connection that is under way, unlike an
    // abort before Send.
    ASSERT_TRUE(WaitTransmissions(1));
    m_Request->Abort();
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(m_Request->GetResult(), kWebErrorAborted);
    EXPECT_EQ(m_Request->GetState(), kWebRequestStateNetworkError);
    // Late callbacks of the connection change nothing.
    Sent(0).transport->OnResponseStatus(200);
    // The request has its result already, so this end must not turn the abort into a success.
    Sent(0).transport->OnConnectionFinished();
    EXPECT_EQ(m_Request->GetResult(), kWebErrorAborted);
    // An abort after the end leaves the state.
    m_Request->Abort();
    EXPECT_EQ(m_Request->GetState(), kWebRequestStateNetworkError);
}

// Completes its content on the main thread, noting the request's state then.
class MainThreadHandler : public DownloadHandlerBuffer
{
public:
    // Hides the base class's Create, which would make a plain buffer without these overrides.
    static MainThreadHandler* Create() { return new (VELTO_MALLOC(kMemWebRequest, sizeof(MainThreadHandler))) MainThreadHandler(); }
    bool CompleteOnMainThread() override { return true; }
    void OnCompleteContent() override
    {
        // Notes the thread and the state before the base class finishes the content, so the values
        // are those from the moment of the call.
        thread = std::this_thread::get_id();
        stateThen = request->GetState();
        DownloadHandlerBuffer::OnCompleteContent();
    }
    std::thread::id thread;
    // Starts as a value the test does not expect, so a completion that never came would be
    // noticed.
    WebRequestState stateThen = kWebRequestStateModifiable;
    // Borrowed, not counted; it must be set before the request is sent, because the completion
    // reads it.
    VeltoWebRequest* request = nullptr;
};

TEST_F(VeltoWebRequestTest, AHandlerAskingForTheMainThreadIsCompletedThereBeforeTheRequestEnds)
{
    WriteText(Path("a.txt"), "abc");
    Held<MainThreadHandler> handler{MainThreadHandler::Create()};
    handler->request = m_Request;
    m_Request->SetUrl(("file://" + Path("a.txt")).c_str());
    m_Request->SetDownloadHandler(handler.get());
    EXPECT_EQ(m_Request->Send(), 0);
    // The condition itself runs the main-thread jobs, since WaitFor only sleeps. Without that the
    // completion would stay queued and the request would never be done.
    ASSERT_TRUE(WaitFor([this]() {
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        return m_Request->IsDone();
    }));
    EXPECT_EQ(handler->thread, std::this_thread::get_id());
    // Still in flight during the completion, so whoever sees the request done can rely on the
    // handler's content being finished.
    EXPECT_EQ(handler->stateThen, kWebRequestStateInFlight);
    EXPECT_EQ(m_Request->GetState(), kWebRequestStateDone);
}

TEST_F(VeltoWebRequestTest, TheManagerKnowsLiveRequestsAndAbortsTheOnesInFlightAtShutdown)
{
    // Not 0: the fixture's own request is registered already, so the test compares against this
    // starting count.
    const size_t before = GetVeltoWebRequestManager().GetRegisteredCount();
    VeltoWebRequest* flying = VeltoWebRequest::Create();
    EXPECT_EQ(GetVeltoWebRequestManager().GetRegisteredCount(), before + 1);
    flying->SetUrl("http://127.0.0.1:8080/slow");
    EXPECT_EQ(flying->Send(), 0);
    ASSERT_TRUE(WaitTransmissions(1));
    GetVeltoWebRequestManager().Shutdown();
    // The queues are still running here, so the end of the aborted request may come shortly after
    // Shutdown returns and has to be awaited.
    ASSERT_TRUE(WaitFor([flying]() { return flying->IsDone(); }));
    EXPECT_EQ(flying->GetResult(), kWebErrorAborted);
    flying->Release();
    // Releasing a request takes it off the manager's count even after the shut-down.
    EXPECT_EQ(GetVeltoWebRequestManager().GetRegisteredCount(), before);

    LogCapture log;
    VeltoWebRequest* unregistered = VeltoWebRequest::Create();
    // Once shut down, the manager takes no new requests: creation still gives an object to
    // release, but logs a message and leaves the count alone.
    EXPECT_EQ(GetVeltoWebRequestManager().GetRegisteredCount(), before);
    ASSERT_FALSE(log.Messages().empty());
    EXPECT_EQ(log.Messages()[0], "Cannot create web request without initializing the system");
    unregistered->Release();
}
// The engine's clean-up order: the manager's shut-down aborts the request in
// flight, then the job queues' shut-down lets its pipeline's job finish.
TEST(VeltoWebRequestShutdownTest, EngineShutdownAbortsARequestInFlightAndWaitsForItsJob)
{
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        // Without the fixture nobody else clears the records, and leftovers from an earlier test
        // would satisfy the wait below at once.
        s_Transmissions.clear();
    }
    Seam<WebConnectionFunctions>::ScopedOverride shell{WebConnectionFunctions{&RecordCreate, &RecordStart, &Ignore, &Ignore}};
    CreateJobQueues(1);
    GetVeltoWebRequestManager().Initialize();
    VeltoWebRequest* flying = VeltoWebRequest::Create();
    flying->SetUrl("http://127.0.0.1:8080/never-answered");
    ASSERT_EQ(flying->Send(), 0);
    ASSERT_TRUE(WaitFor([]() {
        std::lock_guard<std::mutex> lock(s_Mutex);
        return !s_Transmissions.empty();
    }));
    GetVeltoWebRequestManager().Shutdown();
    ShutdownJobQueues();
    // No waiting here: the job ran to its end before the queues stopped.
    EXPECT_TRUE(flying->IsDone());
    EXPECT_EQ(flying->GetResult(), kWebErrorAborted);
    EXPECT_EQ(flying->GetState(), kWebRequestStateNetworkError);
    // Only the creator's reference is left. A count of 2 would mean that the send's reference
    // outlived the queues.
    EXPECT_EQ(flying->GetRefCount(), 1) << "the pipeline let go of the request";
    flying->Release();
    DestroyJobQueues();
}

// A request its creator let go of after sending (an engine service's upload)
// lives on its send's reference, and the abort at shut-down may run its last
// step and drop that reference before the abort returns (here for certain:
// without job queues the steps run inside the abort). The manager holds it
// through the abort, so it is freed once, afterwards.
TEST(VeltoWebRequestShutdownTest, ARequestItsCreatorLetGoOfIsAbortedAndFreedOnce)
{
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        s_Transmissions.clear();
    }
    Seam<WebConnectionFunctions>::ScopedOverride shell{WebConnectionFunctions{&RecordCreate, &RecordStart, &Ignore, &Ignore}};
    CreateJobQueues(1);
    GetVeltoWebRequestManager().Initialize();
    // Taken before the request exists, so an equal count at the end shows that it was taken off
    // again.
    const size_t before = GetVeltoWebRequestManager().GetRegisteredCount();
    VeltoWebRequest* flying = VeltoWebRequest::Create();
    flying->SetUrl("http://127.0.0.1:8080/never-answered");
    ASSERT_EQ(flying->Send(), 0);
    // From here on only the send's reference keeps the request alive, so the pointer must not be
    // used after the shut-down; the test reads the manager's count instead.
    flying->Release();
    ASSERT_TRUE(WaitFor([]() {
        std::lock_guard<std::mutex> lock(s_Mutex);
        return !s_Transmissions.empty();
    }));
    // The reverse of the engine's order: with the queues gone first, the abort has no other thread
    // to hand its steps to.
    ShutdownJobQueues();
    DestroyJobQueues();
    GetVeltoWebRequestManager().Shutdown();
    EXPECT_EQ(GetVeltoWebRequestManager().GetRegisteredCount(), before);
}
} // namespace
