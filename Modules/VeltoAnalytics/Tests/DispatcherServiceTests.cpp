/*
 * Runs a real dispatcher service against a loopback HTTP server and checks the folders, files,
 * requests, callbacks and statistics it produces. Each test starts the service with Initialize in
 * a fresh temporary home, drives it from the test's thread, and then waits for the worker or for
 * the listener before it checks anything. The server records the requests on its own thread and
 * the listener records the callbacks, so both keep their data behind a mutex. The fixture swaps
 * process-wide state such as the home folder, the clock and the connection functions, and its
 * teardown has to stop all work before it puts these back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "Host/iOS/URLConnection.h"
#include "Modules/VeltoAnalytics/AnalyticsClock.h"
#include "Modules/VeltoAnalytics/DispatcherService.h"
#include "Modules/VeltoAnalytics/EventContainer.h"
#include "Modules/VeltoWebRequest/Transports/TransportiPhone.h"
#include "Modules/VeltoWebRequest/VeltoWebRequestManager.h"
#include "Runtime/File/ApplicationFolders.h"
#include "Runtime/File/PlatformFolders.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Serialize/Json/JsonTransferWriter.h"
#include "Shell/Tests/LoopbackServerSupport.h"
#include "Shell/WWWConnection.h"
#include "Shell/WebRequestConnection.h"

namespace
{
using loopback::Answer;
using loopback::LoopbackServer;
using loopback::ReceivedRequest;

// The analytics object's side: records what the service reports, from
// whichever thread it comes.
struct RecordingListener : IDispatcherServiceListener
{
    struct ConfigResponse
    {
        std::string fileName;
        std::string etag;
        bool changed;
        int32_t code;
    };
    struct ConfigLoaded
    {
        std::string fileName;
        std::string content;
        bool success;
    };

    void OnConfigResponse(const core::string& fileName, const core::string& etag, bool changed, int32_t responseCode) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The strings are copied into std::string, so the record stays valid after the callback's
        // references are gone.
        responses.push_back({fileName.c_str(), etag.c_str(), changed, responseCode});
        // Both waiting methods share this one condition variable. Each checks its own count again
        // after a wake-up, so a notification meant for the other does no harm.
        arrived.notify_all();
    }
    // Does not notify anyone: a test that expects loaded files waits for the worker to become idle
    // instead.
    void OnConfigLoaded(const core::string& fileName, const core::string& content, bool success) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        loaded.push_back({fileName.c_str(), content.c_str(), success});
    }
    bool OnDispatcherStats() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++statsAsked;
        return false;
    }
    void OnRequestSending(const core::string& body, const core::string&, uint32_t) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        sending.push_back(body.c_str());
    }
    void OnRequestDone(const core::string&, const core::string&, uint32_t, uint32_t responseCode) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        done.push_back(responseCode);
        arrived.notify_all();
    }
    // Keeps one header per call but adds up the events and the flags over all calls, so a test can
    // tell that each event came with its flag entry.
    void OnContainerQueued(const core::string& sessionHeader, const dynamic_array<core::string>& events,
                           dynamic_array<uint32_t> eventFlags) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        queuedHeaders.push_back(sessionHeader.c_str());
        queuedEvents += events.size();
        queuedFlags += eventFlags.size();
    }

    // Waits (up to 10 s) until the count of answers reaches the given one.
    bool WaitForResponses(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(10), [&] { return responses.size() >= count; });
    }
    // The count is a total since the listener was made, not since the last wait, because nothing
    // clears the list. The result is false if 10 s pass first.
    bool WaitForRequestsDone(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(10), [&] { return done.size() >= count; });
    }

    // Guards all the records below. A test takes it to read them directly, and must not hold it
    // while it waits for the worker, since a callback would then block on it and the worker would
    // never become idle.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<ConfigResponse> responses;
    std::vector<ConfigLoaded> loaded;
    std::vector<std::string> sending;
    std::vector<uint32_t> done;
    std::vector<std::string> queuedHeaders;
    size_t queuedEvents = 0;
    size_t queuedFlags = 0;
    int statsAsked = 0;
};

// A service in a temporary home, whose requests go over the shell's
// connection to a loopback server that the test answers.
class DispatcherServiceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique name over the X characters in place, so the string must be
        // writable and is the real path afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "analytics-service-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Home = pattern;
        SetApplicationHomeFolder(m_Home.c_str());
        // Gives the clock a fixed start. The back-off test then moves it forward by hand instead
        // of waiting out real seconds.
        AnalyticsClock::SetTestTime(1000000, 1700000000000ull);
        // Queues that already exist belong to someone else. Only those made here are destroyed in
        // the teardown.
        m_OwnJobs = GetBackgroundJobQueue() == nullptr;
        if (m_OwnJobs)
            CreateJobQueues(2);
        GetVeltoWebRequestManager().Initialize();
        m_Service.SetType(kDispatcherServiceAnalytics);
        m_Service.SetListener(&m_Listener);
    }
    void TearDown() override
    {
        // The order matters: first the service stops making requests, then the request manager
        // stops, and only then are the transfers and the web queue waited for. The result is
        // ignored because a test may have shut the service down itself, in which case the call
        // returns false.
        m_Service.Shutdown();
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
        // The clock and the home folder are global, so they are put back for the next test, but
        // only once no job or transfer is left that could still use them.
        AnalyticsClock::UseSystemTime();
        SetApplicationHomeFolder(nullptr);
        // The overload with an error code does not throw, so a failed clean-up cannot turn into a
        // test failure.
        std::error_code ignored;
        std::filesystem::remove_all(m_Home, ignored);
    }

    // On the server's thread.
    std::string Serve(const ReceivedRequest& request)
    {
        // The answer function also runs under this lock, which is not recursive: an answer that
        // called Received() would deadlock. Tests replace m_Answer before they send their first
        // request.
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Received.push_back(request);
        return m_Answer(request);
    }
    // Returns a copy, so the test can look through it without the lock while the server goes on
    // appending.
    std::vector<ReceivedRequest> Received()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Received;
    }

    static std::string Read(const std::string& path)
    {
        // A missing file gives an empty string, the same as an empty file. Where the difference
        // counts, the tests ask the file system.
        std::ifstream stream(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }
    // The tests also use these paths after Shutdown, so the service has to keep them until the
    // next Initialize.
    std::string Folder() const { return m_Service.GetServiceFolder().c_str(); }
    std::string Archive() const { return m_Service.GetArchiveFolder().c_str(); }

    // A container left by an earlier run, as the queue saves one.
    std::string SavePastContainer()
    {
        // Needs an earlier Initialize, which sets the archive path and creates its folder. The
        // returned name is that of the container's own directory inside the archive.
        EventContainer container(Archive().c_str(), nullptr);
        container.SetClock(&AnalyticsClock::MillisecondsSinceEpoch);
        container.SetSessionHeader("{\"h\":1}");
        container.AddEvent("{\"e\":1}", 0);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so works
        // only in a function that returns void.
        EXPECT_TRUE(container.Save());
        return container.GetName().c_str();
    }

    // The declaration order is part of the design, since members are destroyed in reverse. The
    // service goes before the listener it points to, the server goes before the lock, list and
    // answer function its thread uses, and the overrides outlive both the server and the service.
    std::string m_Home;
    bool m_OwnJobs = false;
    std::mutex m_Lock;
    std::vector<ReceivedRequest> m_Received;
    std::function<std::string(const ReceivedRequest&)> m_Answer = [](const ReceivedRequest&) {
        return Answer("200 OK", "Content-Length: 0\r\n", "");
    };
    Seam<WebConnectionFunctions>::ScopedOverride m_Connection{GetShellWebConnectionFunctions()};
    Seam<TransportiPhoneServices>::ScopedOverride m_Callbacks{&GetShellTransportServices()};
    LoopbackServer m_Server{[this](const ReceivedRequest& request) { return Serve(request); }};
    RecordingListener m_Listener;
    DispatcherService m_Service;
};

TEST_F(DispatcherServiceTest, TheFolderIsThePersistentDataPathThenVeltoTheIdentifierAndTheTypeName)
{
    const std::string persistent = Application::GetPersistentDataPath().c_str();
    ASSERT_FALSE(persistent.empty());
    // rfind with position 0 can match only at the start, so this tests for a prefix: the
    // persistent path must lie inside the temporary home, or the test would write to real folders.
    ASSERT_EQ(persistent.rfind(m_Home, 0), 0u) << persistent;
    struct Case
    {
        DispatcherServiceType type;
        const char* name;
    };
    const Case cases[] = {{kDispatcherServiceAnalytics, "Analytics"}, {kDispatcherServiceEditor, "Editor"}, {kDispatcherServiceUnknownType, "UnknownType"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The type is set before Initialize because the last folder name comes from it. With "abc"
        // and the editor type the folder ends in /Velto/abc/Editor. Each pass is a full start and
        // stop, which also shows that one object can be started again.
        m_Service.SetType(c.type);
        EXPECT_EQ(std::string(m_Service.GetTypeName().c_str()), c.name);
        ASSERT_TRUE(m_Service.Initialize("abc", 0));
        // A second start is refused while the service runs, and below a second Shutdown is refused
        // once it has stopped.
        EXPECT_FALSE(m_Service.Initialize("abc", 0));
        EXPECT_EQ(Folder(), persistent + "/Velto/abc/" + c.name);
        EXPECT_EQ(Archive(), persistent + "/Velto/abc/" + c.name + "/ArchivedEvents");
        EXPECT_TRUE(std::filesystem::is_directory(Archive()));
        EXPECT_TRUE(m_Service.IsStarted());
        EXPECT_TRUE(m_Service.GetWorker().IsStarted());
        EXPECT_TRUE(m_Service.Shutdown());
        EXPECT_FALSE(m_Service.Shutdown());
        EXPECT_FALSE(m_Service.GetWorker().IsStarted());
    }
}

TEST_F(DispatcherServiceTest, AnIdentifierThatIsNotOneFolderNameIsRefused)
{
    // A folder that flag 2 would delete outside the service's own.
    const std::string outside = m_Home + "/Documents/keep";
    std::filesystem::create_directories(outside);
    // With the persistent folder at Documents in the home, "../../Documents/keep" taken from its
    // Velto subfolder would lead exactly to the folder made above. The backslash is refused as
    // well as the slash.
    for (const char* identifier : {"..", ".", "../../Documents/keep", "a/b", "a\\b"})
    {
        SCOPED_TRACE(identifier);
        EXPECT_FALSE(m_Service.Initialize(identifier, 2));
        EXPECT_FALSE(m_Service.IsStarted());
    }
    EXPECT_TRUE(std::filesystem::is_directory(outside));

    // Without a persistent data folder the temporary cache folder serves;
    // without either the service does not start.
    class NoDocuments : public PlatformFolders
    {
    public:
        // An empty path stands for a platform that has no cache folder either.
        explicit NoDocuments(std::string caches) : m_Caches(std::move(caches)) {}
        core::string GetBundlePath() override { return core::string(); }
        core::string GetLibraryDirectoryPath() override { return core::string(); }
        core::string GetCachesDirectoryPath() override { return core::string(m_Caches.c_str()); }
        core::string GetDocumentsDirectoryPath() override { return core::string(); }
        bool SetExcludeFromBackup(const char*, bool) override { return false; }

    private:
        std::string m_Caches;
    };
    {
        NoDocuments folders(m_Home + "/Caches");
        // The override ends with its block, so the next block installs its own over the normal
        // folders.
        Seam<PlatformFolders>::ScopedOverride seam(&folders);
        ASSERT_TRUE(m_Service.Initialize("abc", 0));
        EXPECT_EQ(Folder(), m_Home + "/Caches/Velto/abc/Analytics");
        ASSERT_TRUE(m_Service.Shutdown());
    }
    {
        NoDocuments folders("");
        Seam<PlatformFolders>::ScopedOverride seam(&folders);
        EXPECT_FALSE(m_Service.Initialize("abc", 0));
        EXPECT_FALSE(m_Service.IsStarted());
    }
}

TEST_F(DispatcherServiceTest, FlagOneRemovesThePastContainersAndFlagTwoTheWholeFolder)
{
    ASSERT_TRUE(m_Service.Initialize("abc", 0));
    ASSERT_TRUE(m_Service.WriteFile("config", "{}", 2));
    // The archive now holds one container and the folder one ordinary file, so the flags can be
    // told apart by what they leave.
    const std::string past = SavePastContainer();
    ASSERT_TRUE(m_Service.Shutdown());
    ASSERT_TRUE(std::filesystem::is_directory(Archive() + "/" + past));

    // Without flags both stay.
    ASSERT_TRUE(m_Service.Initialize("abc", 0));
    EXPECT_TRUE(std::filesystem::is_directory(Archive() + "/" + past));
    ASSERT_TRUE(m_Service.Shutdown());

    ASSERT_TRUE(m_Service.Initialize("abc", 1));
    EXPECT_TRUE(std::filesystem::is_directory(Archive()));
    // Flag 1 empties the archive but keeps the archive folder itself and the files beside it.
    EXPECT_TRUE(std::filesystem::is_empty(Archive()));
    EXPECT_EQ(Read(Folder() + "/config"), "{}");
    // The first container is gone by now, so a second one is saved to give flag 2 something to
    // remove.
    const std::string again = SavePastContainer();
    ASSERT_TRUE(m_Service.Shutdown());

    ASSERT_TRUE(m_Service.Initialize("abc", 2));
    EXPECT_FALSE(std::filesystem::exists(Folder() + "/config"));
    EXPECT_FALSE(std::filesystem::exists(Archive() + "/" + again));
    // After flag 2 has removed everything, Initialize still creates the archive folder anew.
    EXPECT_TRUE(std::filesystem::is_directory(Archive()));
    EXPECT_TRUE(std::filesystem::is_empty(Folder() + "/ArchivedEvents"));
}

TEST_F(DispatcherServiceTest, APastContainerIsSentAtTheFirstListingUnlessFlagOneRemovedIt)
{
    ASSERT_TRUE(m_Service.Initialize("abc", 0));
    SavePastContainer();
    ASSERT_TRUE(m_Service.Shutdown());
    DispatcherConfig config;
    config.urlKind1 = m_Server.Url("/events").c_str();
    // The pass with flag 1 comes first and deletes the container saved above. It then saves
    // another one for the pass with flags 0, which has to find and send it. Over both passes
    // exactly one request reaches the server.
    for (uint32_t flags : {1u, 0u})
    {
        SCOPED_TRACE(flags);
        ASSERT_TRUE(m_Service.Initialize("abc", flags));
        ASSERT_TRUE(m_Service.StartDispatching(config, {}));
        // Only this pass produces a request. Waiting for one in the other pass would just run into
        // the 10 s limit.
        if (flags == 0)
        {
            ASSERT_TRUE(m_Listener.WaitForRequestsDone(1));
        }
        // Lets the worker finish its listing before the statistics are read. With flag 1 this is
        // the only wait, so without it a count of 0 could merely mean that the listing had not run
        // yet.
        m_Service.GetWorker().WaitForIdle();
        JsonTransferWriter writer;
        m_Service.WriteStatistics(writer);
        EXPECT_EQ(writer.GetRoot()["found_past_containers"].GetUint(), flags == 0 ? 1u : 0u);
        ASSERT_TRUE(m_Service.Shutdown());
        if (flags == 1)
        {
            // Nothing left to find: the next run saves one again.
            EXPECT_TRUE(Received().empty());
            ASSERT_TRUE(m_Service.Initialize("abc", 0));
            SavePastContainer();
            ASSERT_TRUE(m_Service.Shutdown());
        }
    }
    const std::vector<ReceivedRequest> received = Received();
    ASSERT_EQ(received.size(), 1u);
    // No event queue was started, so the header and the event both come from the saved container.
    EXPECT_EQ(received[0].body, "{\"header\":{\"h\":1},\"events\":{\"e\":1}}");
}

TEST_F(DispatcherServiceTest, AConfigurationAnsweredWithTheRequestsETagIsUnchanged)
{
    m_Answer = [](const ReceivedRequest& request) {
        if (request.target == "/slow")
            return Answer("200 OK", "ETag: \"v2\"\r\nContent-Length: 0\r\n", "");
        // The length must match the body, which is 9 bytes long.
        return Answer("200 OK", "ETag: \"v1\"\r\nContent-Length: 9\r\n", "{\"a\":[1]}");
    };
    ASSERT_TRUE(m_Service.Initialize("abc", 0));
    struct Case
    {
        const char* ifNoneMatch;
        const char* body;
        bool changed;
        const char* method;
    };
    // The server sends the tag "v1" with status 200 each time. A request that carried "v1" is
    // therefore reported as unchanged although the status is not 304, one with "v0" as changed,
    // and one without If-None-Match as changed too. An empty body gives a GET, any other a POST.
    const Case cases[] = {{"\"v1\"", "", false, "GET"}, {"\"v0\"", "", true, "GET"}, {nullptr, "{\"q\":1}", true, "POST"}};
    size_t count = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        // The headers are a flat list in which a name is followed by its value, so entries must be
        // added in pairs.
        dynamic_array<core::string> headers;
        headers.push_back(core::string("X-Test"));
        headers.push_back(core::string("yes"));
        if (c.ifNoneMatch != nullptr)
        {
            headers.push_back(core::string("If-None-Match"));
            headers.push_back(core::string(c.ifNoneMatch));
        }
        ASSERT_TRUE(m_Service.DownloadFile("remote/config.json", m_Server.Url("/config").c_str(), headers, c.body));
        // The listener keeps its earlier answers, so the awaited total grows by one per case.
        ASSERT_TRUE(m_Listener.WaitForResponses(++count));
        RecordingListener::ConfigResponse response;
        {
            std::lock_guard<std::mutex> lock(m_Listener.mutex);
            response = m_Listener.responses.back();
        }
        EXPECT_EQ(response.fileName, "remote/config.json");
        EXPECT_EQ(response.etag, "\"v1\"");
        EXPECT_EQ(response.changed, c.changed);
        EXPECT_EQ(response.code, 200);
        // The first case checks this as well: nothing was stored before it, so the body is written
        // even when the configuration is reported as unchanged. The missing "remote" subfolder is
        // created on the way.
        EXPECT_EQ(Read(Folder() + "/remote/config.json"), "{\"a\":[1]}");
        const ReceivedRequest request = Received().back();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.body, c.body);
        ASSERT_NE(request.Header("X-Test"), nullptr);
    }
    EXPECT_EQ(m_Service.GetConfigResponse(), 200u);

    // A target that cannot be made is refused before anything is sent.
    EXPECT_FALSE(m_Service.DownloadFile("ArchivedEvents", m_Server.Url("/config").c_str(), {}, ""));
    // One request for each of the three cases and none for the refused target.
    EXPECT_EQ(Received().size(), 3u);
}

TEST_F(DispatcherServiceTest, AHangingDownloadIsAbortedByTheShutDownAndNeverReported)
{
    m_Answer = [](const ReceivedRequest&) { return std::string(loopback::kHang); };
    ASSERT_TRUE(m_Service.Initialize("abc", 0));
    ASSERT_TRUE(m_Service.DownloadFile("config", m_Server.Url("/config").c_str(), {}, ""));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits until the server has accepted the connection, so that the shut-down meets a transfer
    // under way and not one that has yet to start.
    while (m_Server.Accepted() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Shuts down before the lock is taken, so a callback that did come would be recorded and not
    // left blocked on the mutex.
    ASSERT_TRUE(m_Service.Shutdown());
    std::lock_guard<std::mutex> lock(m_Listener.mutex);
    EXPECT_TRUE(m_Listener.responses.empty());
}

TEST_F(DispatcherServiceTest, FilesAreWrittenAndReadInTheServiceFolder)
{
    ASSERT_TRUE(m_Service.Initialize("abc", 0));
    ASSERT_TRUE(m_Service.WriteFile("values", "longer text", 11));
    ASSERT_TRUE(m_Service.WriteFile("values", "short", 5)); // truncated
    EXPECT_EQ(Read(Folder() + "/values"), "short");
    ASSERT_TRUE(m_Service.WriteFile("empty", nullptr, 0));
    ASSERT_TRUE(std::filesystem::is_regular_file(Folder() + "/empty"));

    core::string text("kept");
    // Reading an empty file counts as a failure, like a missing file or a directory, and a failed
    // read leaves the caller's string as it was.
    EXPECT_FALSE(m_Service.ReadFile("empty", text));
    EXPECT_EQ(std::string(text.c_str()), "kept");
    EXPECT_FALSE(m_Service.ReadFile("missing", text));
    EXPECT_FALSE(m_Service.ReadFile("ArchivedEvents", text));
    EXPECT_EQ(std::string(text.c_str()), "kept");
    EXPECT_TRUE(m_Service.ReadFile("values", text));
    EXPECT_EQ(std::string(text.c_str()), "short");

    // In the background: the listener hears on the worker.
    EXPECT_TRUE(m_Service.ReadFileAsync("values"));
    // The return value says only that the read was accepted. That the file is missing shows later,
    // in the callback's success flag.
    EXPECT_TRUE(m_Service.ReadFileAsync("missing"));
    // Comes before the lock because the callbacks need the same mutex on the worker. The two
    // results are then expected in the order of the calls.
    m_Service.GetWorker().WaitForIdle();
    std::lock_guard<std::mutex> lock(m_Listener.mutex);
    ASSERT_EQ(m_Listener.loaded.size(), 2u);
    EXPECT_EQ(m_Listener.loaded[0].fileName, "values");
    EXPECT_EQ(m_Listener.loaded[0].content, "short");
    EXPECT_TRUE(m_Listener.loaded[0].success);
    EXPECT_EQ(m_Listener.loaded[1].fileName, "missing");
    EXPECT_FALSE(m_Listener.loaded[1].success);
}

TEST_F(DispatcherServiceTest, EveryOperationButTheSettersRefusesWhileNotStarted)
{
    // Runs twice, once on a service that was never started and once after a shut-down, since the
    // second state still has its folder paths and must refuse all the same.
    const auto refusesAll = [this](const char* when) {
        SCOPED_TRACE(when);
        QueuedEvent* event = new QueuedEvent();
        event->json = "{}";
        // Even an event with this flag is refused when the service itself is not started.
        event->flags = kEventFlagAcceptStopped;
        core::string text("kept");
        DispatcherConfig config;
        EXPECT_FALSE(m_Service.IsStarted());
        EXPECT_FALSE(m_Service.Shutdown());
        EXPECT_FALSE(m_Service.StartEventQueue("{}", 1, 0));
        EXPECT_FALSE(m_Service.PauseEventQueue());
        EXPECT_FALSE(m_Service.StopEventQueue());
        EXPECT_FALSE(m_Service.QueueEvent(event));
        EXPECT_FALSE(m_Service.FlushEvents());
        EXPECT_FALSE(m_Service.StartDispatching(config, {}));
        EXPECT_FALSE(m_Service.PauseDispatching());
        EXPECT_FALSE(m_Service.ResetRetryBackoff());
        EXPECT_FALSE(m_Service.DownloadFile("config", m_Server.Url("/config").c_str(), {}, ""));
        EXPECT_FALSE(m_Service.WriteFile("config", "{}", 2));
        EXPECT_FALSE(m_Service.ReadFile("config", text));
        EXPECT_FALSE(m_Service.ReadFileAsync("config"));
        EXPECT_EQ(std::string(text.c_str()), "kept");
        // Update has no result to check; it only has to return without doing harm.
        m_Service.Update();
        // A refused event stays with the caller, who still has to release its own reference.
        event->Release();
        // The setters and the statistics still work.
        m_Service.SetType(kDispatcherServiceAnalytics);
        m_Service.SetListener(&m_Listener);
        JsonTransferWriter writer;
        m_Service.WriteStatistics(writer);
        EXPECT_TRUE(writer.GetRoot().HasMember("config_response"));
    };
    refusesAll("before the first initialisation");
    ASSERT_TRUE(m_Service.Initialize("abc", 0));
    // Leaves a real "config" file behind, so in the second run ReadFile fails because the service
    // is stopped and not because the file is missing.
    ASSERT_TRUE(m_Service.WriteFile("config", "{}", 2));
    ASSERT_TRUE(m_Service.Shutdown());
    refusesAll("after the shut-down");
    EXPECT_TRUE(Received().empty());
    EXPECT_FALSE(std::filesystem::exists(Folder() + "/ArchivedEvents/d"));
}

TEST_F(DispatcherServiceTest, TheStatisticsStartWithTheConfigurationThenTheQueueThenTheDispatcher)
{
    ASSERT_TRUE(m_Service.Initialize("abc", 0));
    JsonTransferWriter writer;
    m_Service.WriteStatistics(writer);
    std::vector<std::string> names;
    // Walks the members in the order the object holds them, so the comparison covers the order as
    // well as the names.
    for (auto member = writer.GetRoot().MemberBegin(); member != writer.GetRoot().MemberEnd(); ++member)
        names.push_back(member->name.GetString());
    // The whole list is compared, so a statistic that is added, renamed or moved has to be changed
    // here too.
    const std::vector<std::string> expected = {"config_response", "config_time_in_ms", "archived_recent_containers", "queued_events",
                                               "queued_event_names", "found_past_containers", "received_recent_containers",
                                               "dispatched_bytes", "min_dispatched_bytes", "max_dispatched_bytes", "dispatched_events",
                                               "min_dispatched_events", "max_dispatched_events", "dispatched_containers",
                                               "dispatched_sessions", "max_retries", "sessions", "containers", "events", "bad_containers",
                                               "expired_containers", "bad_events", "dropped_bad_events", "dropped_containers",
                                               "max_continuous_request", "continuous_limit_reached", "response", "min_response_in_ms",
                                               "max_response_in_ms", "last_response"};
    EXPECT_EQ(names, expected);
}

TEST_F(DispatcherServiceTest, TheBackOffResetRunsOnTheWorkerAfterTheConfigurationItReads)
{
    // Each request fails with 503, so each attempt moves the retry delay one step along the table:
    // 10 s after the first, 30 s after the second.
    m_Answer = [](const ReceivedRequest&) { return Answer("503 Service Unavailable", "Content-Length: 0\r\n", ""); };
    ASSERT_TRUE(m_Service.Initialize("abc", 0));
    DispatcherConfig config;
    config.urlKind1 = m_Server.Url("/events").c_str();
    config.retryDelaysSeconds.push_back(10);
    config.retryDelaysSeconds.push_back(30);
    ASSERT_TRUE(m_Service.StartDispatching(config, {}));
    ASSERT_TRUE(m_Service.StartEventQueue("{\"h\":1}", 10, 0));
    QueuedEvent* event = new QueuedEvent();
    event->json = "{\"e\":1}";
    event->flags = kEventFlagDispatchAfter;
    ASSERT_TRUE(m_Service.QueueEvent(event));
    event->Release();

    // One wait for idle is not enough, because the worker can be idle while the answer is still on
    // its way through the network. The loop therefore checks again until the delay appears or 10 s
    // have passed.
    const auto waitForDelay = [this](uint32_t seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_Service.GetDispatcher().GetRetryDelaySeconds() != seconds && std::chrono::steady_clock::now() < end)
            m_Service.GetWorker().WaitForIdle();
        return m_Service.GetDispatcher().GetRetryDelaySeconds() == seconds;
    };
    ASSERT_TRUE(waitForDelay(10));
    // 10000 ms is exactly the first delay of 10 s. The Update that follows lets the service notice
    // that it has run out, and the second attempt fails and raises the delay to 30.
    AnalyticsClock::AdvanceTestTime(10000);
    m_Service.Update();
    ASSERT_TRUE(waitForDelay(30));

    // A new configuration and the reset behind it: the reset reads the new
    // table's first delay.
    config.retryDelaysSeconds[0] = 20;
    // Both calls go to the worker in this order. A reset that ran first would read the old table
    // and give 10 instead of 20.
    ASSERT_TRUE(m_Service.StartDispatching(config, {}));
    ASSERT_TRUE(m_Service.ResetRetryBackoff());
    m_Service.GetWorker().WaitForIdle();
    EXPECT_EQ(m_Service.GetDispatcher().GetRetryDelaySeconds(), 20u);
    // Still the two attempts from before: neither the new configuration nor the reset has sent
    // anything, as the clock was not moved again.
    EXPECT_EQ(Received().size(), 2u);
}

TEST_F(DispatcherServiceTest, AnEventQueuedThroughTheServiceReachesTheEventsEndpoint)
{
    ASSERT_TRUE(m_Service.Initialize("abc", 0));
    DispatcherConfig config;
    config.urlKind1 = m_Server.Url("/events").c_str();
    config.urlOtherKinds = config.urlKind1;
    config.retryDelaysSeconds.push_back(10);
    ASSERT_TRUE(m_Service.StartDispatching(config, {}));
    ASSERT_TRUE(m_Service.StartEventQueue("{\"h\":1}", 10, 0));
    // The configuration is taken over on the worker, so the test waits for it before it reads the
    // service's copy from this thread.
    m_Service.GetWorker().WaitForIdle();
    // The service's copy is the one the dispatcher reads.
    EXPECT_EQ(std::string(m_Service.GetConfig().urlKind1.c_str()), m_Server.Url("/events"));
    ASSERT_EQ(m_Service.GetConfig().retryDelaysSeconds.size(), 1u);

    QueuedEvent* event = new QueuedEvent();
    event->eventName = "appStart";
    event->json = "{\"e\":1}";
    event->flags = kEventFlagDispatchAfter;
    ASSERT_TRUE(m_Service.QueueEvent(event));
    // Gives up only the test's own reference. The caller does this whether the event was accepted
    // or refused.
    event->Release();
    // Nothing here calls Update or FlushEvents, so the queued event has to set off the request by
    // itself.
    ASSERT_TRUE(m_Listener.WaitForRequestsDone(1));
    const std::vector<ReceivedRequest> received = Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].target, "/events");
    // The header comes from StartEventQueue and the event from its json. The event name does not
    // appear in the body.
    EXPECT_EQ(received[0].body, "{\"header\":{\"h\":1},\"events\":{\"e\":1}}");
    std::lock_guard<std::mutex> lock(m_Listener.mutex);
    ASSERT_EQ(m_Listener.queuedHeaders.size(), 1u);
    EXPECT_EQ(m_Listener.queuedHeaders[0], "{\"h\":1}");
    EXPECT_EQ(m_Listener.queuedEvents, 1u);
    EXPECT_EQ(m_Listener.queuedFlags, 1u);
    ASSERT_EQ(m_Listener.sending.size(), 1u);
    // The listener must be told the very body that goes over the wire, which is why it is compared
    // with what the server received.
    EXPECT_EQ(m_Listener.sending[0], received[0].body);
    EXPECT_EQ(m_Listener.done, std::vector<uint32_t>{200u});
}
} // namespace
