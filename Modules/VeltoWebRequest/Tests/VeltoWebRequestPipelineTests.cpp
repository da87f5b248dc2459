/*
 * Drives web requests from Send to their end while the tests play the network: functions installed
 * through the WebConnectionFunctions seam record what the transport sends, and the test answers by
 * calling the transport back. Requests advance on job-queue threads, so each record passes to the
 * test thread under the mutex in Shell, which the free functions reach through s_Shell. Some steps
 * are queued to the main thread and run only when the test thread executes them, which WaitDone
 * and Follow do while they poll.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Modules/VeltoWebRequest/Handlers/DownloadHandler.h"
#include "Modules/VeltoWebRequest/Http/HeaderHelper.h"
#include "Modules/VeltoWebRequest/Http/StatusHelper.h"
#include "Modules/VeltoWebRequest/Transports/TransportiPhone.h"
#include "Modules/VeltoWebRequest/Handlers/UploadHandler.h"
#include "Modules/VeltoWebRequest/VeltoWebRequest.h"
#include "Modules/VeltoWebRequest/VeltoWebRequestAsyncOperation.h"
#include "Modules/VeltoWebRequest/VeltoWebRequestManager.h"
#include "Modules/VeltoWebRequest/WebRequestErrors.h"
#include "Modules/VeltoWebRequest/Tests/WebRequestTestSupport.h"
#include "Runtime/File/Tests/FileTestSupport.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/EngineVersion.h"

namespace requesttest
{
using webtest::Held;

// The shell's connection for the request's tests: records each transmission
// the transport starts (on the pipeline's thread) for the test's thread,
// which then plays the shell's queue and calls the transport back.
struct Transmission
{
    // A plain pointer that holds no reference; the tests call it while they still hold the request
    // it belongs to.
    TransportiPhone* transport = nullptr;
    std::string method;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    bool withBody = false;
    std::string body;
};

// Each fixture has its own instance, so transmission indexes start again from 0 in every test. The
// mutex guards the list and both counters, because the shell functions write them from the
// pipeline's thread.
struct Shell
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Transmission> transmissions;
    int connections = 0;
    int releases = 0;

    // The n-th transmission (from 0), once started.
    Transmission Wait(size_t n)
    {
        // The predicate is checked before sleeping, so a transmission that started earlier is
        // found at once; n = 0 needs a list size of at least 1. A timeout marks the test as failed
        // and yields an empty record with a null transport. No main-thread jobs run during this
        // wait, so a step that depends on them has to be awaited with Follow.
        std::unique_lock<std::mutex> lock(mutex);
        const bool started = changed.wait_for(lock, std::chrono::seconds(10), [&] { return transmissions.size() > n; });
        EXPECT_TRUE(started) << "transmission " << n << " never started";
        return started ? transmissions[n] : Transmission();
    }
};
// The seam holds plain function pointers, which cannot carry a fixture, so the shell functions
// find the running test's Shell here.
Shell* s_Shell = nullptr;
// Only the address is used: it gives ShellCreate a non-null handle to return, since a null one
// means that the connection was refused.
int s_Connection;

// Kept from the connection's creation until its start, when the test may see it.
Transmission s_Creating;

// Copies the method, URL and headers into strings of its own, so the record does not depend on how
// long the caller keeps its arrays. There is one slot for the record, so each creation must be
// followed by its start before the next creation.
void* ShellCreate(void* transport, const char* method, const WebConnectionHeader* headers, size_t count, const char* url)
{
    std::lock_guard<std::mutex> lock(s_Shell->mutex);
    s_Creating = Transmission();
    s_Creating.transport = static_cast<TransportiPhone*>(transport);
    s_Creating.method = method;
    s_Creating.url = url;
    for (size_t i = 0; i < count; ++i)
        s_Creating.headers.emplace_back(headers[i].name, headers[i].value);
    ++s_Shell->connections;
    return &s_Connection;
}
void ShellStart(void*, const void* body, size_t length, void*, int64_t, bool)
{
    std::lock_guard<std::mutex> lock(s_Shell->mutex);
    s_Creating.withBody = length != 0;
    // The body is copied by length, so zero bytes inside it survive; without a body the string
    // stays empty.
    if (body != nullptr)
        s_Creating.body.assign(static_cast<const char*>(body), length);
    // Publishing at the start, not at the creation, keeps the test from answering a connection
    // that has not been started yet.
    s_Shell->transmissions.push_back(std::move(s_Creating));
    s_Shell->changed.notify_all();
}
void ShellCancel(void*) {}
void ShellRelease(void*)
{
    std::lock_guard<std::mutex> lock(s_Shell->mutex);
    ++s_Shell->releases;
}

// The shell's answer to one transmission: status, headers, body, end.
void Answer(TransportiPhone* transport, int64_t status, std::vector<std::pair<std::string, std::string>> headers = {},
            const std::string& body = std::string())
{
    transport->OnResponseStatus(status);
    for (const auto& header : headers)
        transport->OnResponseHeader(header.first.c_str(), header.second.c_str());
    // The headers announce the full body length. The transport may finish at this point, as it can
    // on a redirect, and then it must get neither data nor an end.
    transport->OnResponseHeadersDone(body.size());
    if (transport->IsFinished())
        return;
    if (!body.empty())
        transport->OnReceiveData(reinterpret_cast<const uint8_t*>(body.data()), body.size(), body.size());
    transport->OnConnectionFinished();
}

// Sets up the job queues and the manager around each test and keeps the requests until the fixture
// is destroyed. The seam is a member, so the recorded functions are in place before SetUp and stay
// until after TearDown.
class VeltoWebRequestPipelineTest : public FileTestFolder
{
protected:
    void SetUp() override
    {
        FileTestFolder::SetUp();
        // Must be set before the queues exist, because a pipeline thread that reaches a shell
        // function dereferences it.
        s_Shell = &m_Shell;
        CreateJobQueues(2);
        GetVeltoWebRequestManager().Initialize();
    }
    void TearDown() override
    {
        // The manager goes first, while the queues can still run the last steps of requests it
        // aborts. The shell pointer is cleared only when no queue thread is left to use it.
        GetVeltoWebRequestManager().Shutdown();
        ShutdownJobQueues();
        DestroyJobQueues();
        s_Shell = nullptr;
        FileTestFolder::TearDown();
    }

    // A request of the test's, released at the end of the test.
    VeltoWebRequest* NewRequest(const std::string& url)
    {
        VeltoWebRequest* request = VeltoWebRequest::Create();
        m_Requests.push_back(request);
        EXPECT_EQ(request->SetUrl(url.c_str()), 0);
        return request;
    }

    // Runs the main thread's queued calls until the request is done.
    static bool WaitDone(VeltoWebRequest* request)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!request->IsDone())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            // The calling test thread acts as the main thread here; without this call a request
            // waiting for a main-thread step would not get done before the deadline.
            GetBackgroundJobQueue()->ExecuteMainThreadJobs();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // The main thread's part of a redirect until the next transmission starts.
    Transmission Follow(size_t n)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;)
        {
            {
                // The lock is dropped before the main-thread jobs run: a job that entered a shell
                // function would otherwise lock the same mutex twice on one thread.
                std::lock_guard<std::mutex> lock(m_Shell.mutex);
                if (m_Shell.transmissions.size() > n)
                    return m_Shell.transmissions[n];
            }
            if (std::chrono::steady_clock::now() > end)
            {
                ADD_FAILURE() << "transmission " << n << " never started";
                return Transmission();
            }
            GetBackgroundJobQueue()->ExecuteMainThreadJobs();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Runs after TearDown, so these references are dropped when the manager and the queues are
    // already shut down. A test must therefore not release a request it got from NewRequest.
    ~VeltoWebRequestPipelineTest() override
    {
        for (VeltoWebRequest* request : m_Requests)
            request->Release();
    }

    Shell m_Shell;
    Seam<WebConnectionFunctions>::ScopedOverride m_ShellSeam{WebConnectionFunctions{&ShellCreate, &ShellStart, &ShellCancel, &ShellRelease}};
    std::vector<VeltoWebRequest*> m_Requests;
};

TEST_F(VeltoWebRequestPipelineTest, AFinishedRequestKeepsItsStateAndRefusesChanges)
{
    WriteText(Path("a.txt"), "local body");
    VeltoWebRequest* request = NewRequest("file://" + Path("a.txt"));
    ASSERT_EQ(request->Send(), 0);
    ASSERT_TRUE(WaitDone(request));
    EXPECT_EQ(request->GetState(), kWebRequestStateDone);
    // Each setter below is refused by its own check, and reading the URL back shows that the
    // refused SetUrl left the old value in place.
    EXPECT_EQ(request->Send(), kWebErrorAlreadySent);
    EXPECT_EQ(request->SetUrl("file:///other"), kWebErrorCannotModifyRequest);
    EXPECT_EQ(request->GetUrl(), core::string("file://" + Path("a.txt")));
    EXPECT_EQ(request->SetDownloadHandler(nullptr), kWebErrorCannotModifyRequest);
    EXPECT_EQ(request->SetMethod(kWebRequestMethodPost), kWebErrorCannotModifyRequest);
    EXPECT_EQ(request->SetRequestHeader("Accept", "*/*", true), kWebErrorCannotModifyRequest);
    // An abort after a clean end only changes the result.
    request->Abort();
    EXPECT_EQ(request->GetResult(), kWebErrorAborted);
    EXPECT_EQ(request->GetState(), kWebRequestStateDone);
}

TEST_F(VeltoWebRequestPipelineTest, ARedirectWithoutAHandlerWarnsOfTheGet)
{
    // Capturing starts before the request is made, so the warning is caught on whichever step it
    // is logged.
    LogCapture log;
    VeltoWebRequest* request = NewRequest("http://127.0.0.1:8080/form");
    ASSERT_EQ(request->SetMethod(kWebRequestMethodPost), 0);
    ASSERT_EQ(request->Send(), 0);
    // A POST answered with 302 goes on as a GET, and since no download handler was set, the body
    // that GET asks for has nowhere to go.
    Answer(m_Shell.Wait(0).transport, 302, {{"Location", "/next"}});
    Transmission second = Follow(1);
    EXPECT_EQ(second.method, "GET");
    Answer(second.transport, 204);
    ASSERT_TRUE(WaitDone(request));
    bool warned = false;
    // rfind with position 0 tests for a prefix. The text between the two fragments is left open,
    // and the loop accepts the warning among other messages.
    for (const std::string& message : log.Messages())
        warned |= message.rfind("Redirect to ", 0) == 0 && message.find(" expects a GET, but DownloadHandler is not set") != std::string::npos;
    EXPECT_TRUE(warned);
}

TEST_F(VeltoWebRequestPipelineTest, SettingAHandlerTwiceKeepsOneReference)
{
    Held<DownloadHandlerBuffer> buffer{DownloadHandlerBuffer::Create()};
    VeltoWebRequest* request = NewRequest("file:///none");
    ASSERT_EQ(request->SetDownloadHandler(buffer.get()), 0);
    ASSERT_EQ(request->SetDownloadHandler(buffer.get()), 0);
    // One reference is the test's and one the request's. Setting the same handler again must not
    // add a third, or clearing it below would leave 2 instead of 1.
    EXPECT_EQ(buffer->GetRefCount(), 2);
    ASSERT_EQ(request->SetDownloadHandler(nullptr), 0);
    EXPECT_EQ(buffer->GetRefCount(), 1);
    // 128 is the highest limit accepted and 129 the first refused, while -1 is stored as kNoLimit.
    EXPECT_EQ(request->SetRedirectLimit(128), 0);
    EXPECT_EQ(request->SetRedirectLimit(129), kWebErrorRedirectLimitInvalid);
    EXPECT_EQ(request->SetRedirectLimit(-1), 0);
    EXPECT_EQ(request->GetRedirects().GetLimit(), RedirectHelper::kNoLimit);
    EXPECT_EQ(request->SetRequestHeader("Content-Length", "3", true), kWebErrorCannotOverrideSystemHeaders);
    EXPECT_EQ(request->SetCustomMethod("PATCH"), 0);
    EXPECT_EQ(request->GetMethod(), uint32_t(kWebRequestMethodCustom));
}

TEST_F(VeltoWebRequestPipelineTest, TheOperationCompletesOnTheMainThreadAndLetsTheRequestGo)
{
    struct Case
    {
        bool withHandler;
        float inFlight;
    };
    // Five of ten bytes give 5 / 10 = 0.5 when a handler counts them; without a handler the
    // progress stays at 0 until the end. Since 0.5 is exact in a float, plain equality is enough.
    const Case cases[] = {{false, 0.0f}, {true, 0.5f}};
    size_t n = 0;
    for (const Case& c : cases)
    {
        Held<DownloadHandlerBuffer> buffer{DownloadHandlerBuffer::Create()};
        VeltoWebRequest* request = NewRequest("http://127.0.0.1:8080/progress");
        if (c.withHandler)
        {
            ASSERT_EQ(request->SetDownloadHandler(buffer.get()), 0);
        }
        VeltoWebRequestAsyncOperation* operation = VeltoWebRequestAsyncOperation::Create(request);
        request->SetAsyncOperation(operation);
        EXPECT_EQ(operation->GetRefCount(), 2);
        ASSERT_EQ(request->Send(), 0);
        // The shell's list is not cleared between the cases, so n runs on: the first case answers
        // transmission 0, the second transmission 1.
        TransportiPhone* transport = m_Shell.Wait(n++).transport;
        transport->OnResponseStatus(200);
        transport->OnResponseHeadersDone(10);
        transport->OnReceiveData(reinterpret_cast<const uint8_t*>("12345"), 5, 10);
        EXPECT_FALSE(operation->IsDone());
        EXPECT_EQ(operation->GetProgress(), c.inFlight);
        transport->OnReceiveData(reinterpret_cast<const uint8_t*>("67890"), 5, 10);
        transport->OnConnectionFinished();
        ASSERT_TRUE(WaitDone(request));
        EXPECT_EQ(operation->GetProgress(), 1.0f);
        // The completion is queued to the main thread and drops both links.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The request can be done before its completion job has run, so the jobs are executed
        // until the operation has lost its request. The count then falls from 2 to 1, which is the
        // test's own reference.
        while (operation->GetRequest() != nullptr && std::chrono::steady_clock::now() < end)
            GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        EXPECT_EQ(operation->GetRequest(), nullptr);
        EXPECT_EQ(operation->GetRefCount(), 1);
        EXPECT_EQ(request->GetAsyncOperation(), nullptr);
        operation->Release();
    }
}

// Uses no fixture, since the fixture would initialise the manager. It relies on earlier tests
// having shut the manager down.
TEST(VeltoWebRequestManagerRegistrationTest, RequestsRegisterOnlyWhileTheManagerIsInitialised)
{
    VeltoWebRequestManager& manager = GetVeltoWebRequestManager();
    ASSERT_FALSE(manager.IsInitialized());
    {
        LogCapture log;
        // Create still returns an object that has to be released; it is merely left out of the
        // manager's count, with one logged message.
        VeltoWebRequest* request = VeltoWebRequest::Create();
        EXPECT_EQ(manager.GetRegisteredCount(), 0u);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Cannot create web request without initializing the system"});
        request->Release();
    }
    manager.Initialize();
    VeltoWebRequest* request = VeltoWebRequest::Create();
    EXPECT_EQ(manager.GetRegisteredCount(), 1u);
    request->Release();
    EXPECT_EQ(manager.GetRegisteredCount(), 0u);
    manager.Shutdown();
}


// The shell refuses to make connections.
void* RefuseCreate(void*, const char*, const WebConnectionHeader*, size_t, const char*)
{
    return nullptr;
}

TEST_F(VeltoWebRequestPipelineTest, ALateEndOfATransmissionThatNeverStartedIsIgnored)
{
    // Replaces the fixture's functions until the end of the test body. Send still returns 0,
    // because the refusal shows up later, as the request's result.
    Seam<WebConnectionFunctions>::ScopedOverride refusing{WebConnectionFunctions{&RefuseCreate, &ShellStart, &ShellCancel, &ShellRelease}};
    VeltoWebRequest* request = NewRequest("http://127.0.0.1:8080/refused");
    ASSERT_EQ(request->Send(), 0);
    ASSERT_TRUE(WaitDone(request));
    EXPECT_EQ(request->GetResult(), kWebErrorSDK);
    // Wait for the pipeline to let its reference go.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (request->GetRefCount() != 1 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(request->GetRefCount(), 1);
    // A late abort of the transport finds no transmission to end: the
    // request's pipeline is over and does not run again.
    request->GetTransport()->Abort();
    // Gives a pipeline that wrongly ran again time to take a reference or change the result before
    // the checks.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(request->GetRefCount(), 1);
    EXPECT_EQ(request->GetResult(), kWebErrorSDK);
    EXPECT_EQ(request->GetState(), kWebRequestStateNetworkError);
}

} // namespace requesttest
