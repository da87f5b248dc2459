/*
 * Drives the reporter from emitted log records to HTTP requests that a loopback server records.
 * The fixture replaces the platform folders, the web connection and the transport callbacks, then
 * creates the two settings objects the reporter depends on. Tests emit records or invoke global
 * callbacks, wait for requests to arrive and compare their JSON bodies with the reporter's own
 * counts. Uploads finish on other threads, so a test has to wait for a request before reading it,
 * and TearDown has to drain the transfers before it deletes the settings.
 */
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "Host/CrashCapture/CrashCapture.h"
#include "Host/CrashCapture/PendingReport.h"
#include "Host/iOS/URLConnection.h"
#include "Modules/CloudServices/CloudServicesModule.h"
#include "Modules/CloudServices/VeltoConnectSettings.h"
#include "Modules/CrashReporting/CrashReporter.h"
#include "Modules/CrashReporting/PendingCrashReport.h"
#include "Modules/CrashReporting/Tests/CrashReportTestSupport.h"
#include "Modules/VeltoWebRequest/Transports/TransportiPhone.h"
#include "Modules/VeltoWebRequest/VeltoWebRequestManager.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/File/PlatformFolders.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"
#include "Runtime/Serialize/Json/JsonTransferReader.h"
#include "Shell/Tests/LoopbackServerSupport.h"
#include "Shell/WWWConnection.h"
#include "Shell/WebRequestConnection.h"

using crashtest::ConsoleCapture;
using loopback::Answer;
using loopback::LoopbackServer;
using loopback::ReceivedRequest;

namespace
{
// The initialiser of the static runs once per process, so each SetUp can call this without
// registering the classes again.
void EnsureReporterClassesForTests()
{
    static const bool registered = [] {
        EnsureObjectModelForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(VeltoConnectSettings, "VeltoConnect");
        VELTO_ENSURE_CLASS_FOR_TESTS(PlayerSettings, "Core");
        InitializeTypeRegistry();
        InitializeObjectSerialization();
        return true;
    }();
    (void)registered;
}

// The caches folder of the test's own home.
class TestFolders : public PlatformFolders
{
public:
    explicit TestFolders(std::string caches) : m_Caches(std::move(caches)) {}
    core::string GetCachesDirectoryPath() override { return core::string(m_Caches.c_str()); }

private:
    std::string m_Caches;
};

// A reporter of the test's own over the shell's connection, uploading to a
// loopback server that answers 200 to everything.
class CrashReporterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureReporterClassesForTests();
        InitializeManagerContext();
        // The job queues are shared by the whole process. The fixture makes them only when there
        // are none, and remembers it so that TearDown destroys only its own.
        m_OwnJobs = GetBackgroundJobQueue() == nullptr;
        if (m_OwnJobs)
            CreateJobQueues(1);
        GetVeltoWebRequestManager().Initialize();
        m_Connect = CreateObjectFromCode<VeltoConnectSettings>();
        m_Player = CreateObjectFromCode<PlayerSettings>();
        // This id comes back in two places the tests check: the path of the upload URL and the
        // "appid" of the body.
        JsonTransferReader reader("{\"cloudProjectId\":\"project-7\"}");
        m_Player->DispatchTransferJsonRead(reader);
        // WritePendingReport opens its file in this folder, and fopen does not create folders.
        std::filesystem::create_directories(GetCrashReportsFolder().c_str());
    }
    void TearDown() override
    {
        // The reporter goes first, while the request manager, the job queues and the settings it
        // was configured from still exist.
        m_Reporter.reset();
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
        // The fixture holds these two by plain pointer and has to delete them itself, after the
        // transfers and jobs have ended.
        Object::DeleteInstance(m_Player);
        Object::DeleteInstance(m_Connect);
    }

    CrashReportingSettings& Settings() { return m_Connect->GetCrashReportingSettings(); }
    // Enabled, sending to the server.
    CrashReporter& Configure(uint32_t logBufferSize = 10)
    {
        Settings().StoreEnabled(true);
        Settings().SetEventUrl(m_Server.Url("").c_str());
        Settings().SetLogBufferSize(logBufferSize);
        // Made at the first call and kept afterwards, so a second Configure in a test reconfigures
        // the same reporter and references returned earlier stay valid.
        if (!m_Reporter)
            m_Reporter = std::make_unique<CrashReporter>();
        m_Reporter->Configure(Settings());
        return *m_Reporter;
    }

    // Sends the record through the global log path instead of calling OnLog, so it reaches the
    // reporter only while its log callback is installed. The tests of a disabled or finished
    // reporter depend on this. The exception's type travels in secondText.
    static void LogException(const char* type, const char* message, const char* stackTrace)
    {
        LogRecord record;
        record.message = message;
        record.secondText = type;
        record.processedStackTrace = stackTrace;
        record.rawStackTrace = stackTrace;
        record.mode = kLogModeScriptingException | kLogModeStackTraceSupplied | kLogModeScriptingError;
        EmitLogRecord(record);
    }
    // A plain message without a stack trace. It appears in a report's log list with type 3.
    static void Log(const char* message)
    {
        LogRecord record;
        record.message = message;
        record.mode = kLogModeLog | kLogModeNoStackTrace;
        EmitLogRecord(record);
    }

    // The server's requests once it has `count` (or after the wait).
    std::vector<ReceivedRequest> WaitForRequests(size_t count, int milliseconds = 10000)
    {
        // The steady clock keeps the deadline unaffected by changes of the system time. When it
        // passes, the caller gets whatever has arrived, possibly fewer than count, so tests assert
        // the size before they index.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (m_Server.Requests().size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return m_Server.Requests();
    }
    // What arrives within a short while when nothing should.
    std::vector<ReceivedRequest> RequestsAfterAWhile()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return m_Server.Requests();
    }

    // Parse copies the strings out of the text, so the document does not depend on the request. A
    // body that is not JSON gives a document that is not an object.
    static rapidjson::Document Body(const ReceivedRequest& request)
    {
        rapidjson::Document document;
        document.Parse(request.body.c_str());
        return document;
    }

    // Leaves the file an earlier run's crash would have left: one crashed thread whose only frame,
    // 0x400010, lies 0x10 bytes into the image at 0x400000, and one log message by which the tests
    // recognise it.
    void WritePendingReport()
    {
        crashcapture::PendingReport pending;
        pending.signalName = "SIGBUS";
        pending.signalCode = "BUS_ADRERR";
        pending.threads = {{0, true, {0x400010}}};
        pending.images = {{"/app/velto-player", "", 0x400000, 0x1000}};
        pending.logMessages = {{"saved with the crash", 1700000000000ull, 9, 3}};
        const std::vector<uint8_t> bytes = crashcapture::EncodePendingReport(pending);
        FILE* file = fopen(PendingPath().c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
    std::string PendingPath() { return crashcapture::GetPendingReportPath(GetCrashReportsFolder().c_str()); }

    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse, so the home folder exists before the caches path is made from it, and each override
    // is lifted before the object it points to is destroyed.
    crashtest::TemporaryFolder m_Home;
    TestFolders m_Folders{m_Home.Path() + "/Library/Caches"};
    Seam<PlatformFolders>::ScopedOverride m_FoldersSeam{&m_Folders};
    Seam<WebConnectionFunctions>::ScopedOverride m_Connection{GetShellWebConnectionFunctions()};
    Seam<TransportiPhoneServices>::ScopedOverride m_Callbacks{&GetShellTransportServices()};
    LoopbackServer m_Server{[](const ReceivedRequest&) { return Answer("200 OK", "Content-Length: 0\r\n", ""); }};
    ConsoleCapture m_Console;
    VeltoConnectSettings* m_Connect = nullptr;
    PlayerSettings* m_Player = nullptr;
    std::unique_ptr<CrashReporter> m_Reporter;
    bool m_OwnJobs = false;
};
} // namespace

TEST_F(CrashReporterTest, TheSameExceptionThreeTimesIsOneUploadAndTheQuitSendsTheRepeats)
{
    CrashReporter& reporter = Configure();
    EXPECT_EQ(reporter.GetUrl(), m_Server.Url("/api/v2/projects/project-7/reports").c_str());
    // The first of the three is uploaded at once with counter 1. The other two find its entry in
    // the map and only raise its count.
    for (int i = 0; i < 3; ++i)
        LogException("InvalidOperationException", "bad state", "Game.Update ()\n");
    std::vector<ReceivedRequest> requests = WaitForRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    const ReceivedRequest& first = requests[0];
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.target, "/api/v2/projects/project-7/reports");
    ASSERT_NE(first.Header("Content-Type"), nullptr);
    EXPECT_EQ(*first.Header("Content-Type"), "application/json");
    EXPECT_NE(first.Header("X-Velto-Version"), nullptr);
    rapidjson::Document body = Body(first);
    ASSERT_TRUE(body.IsObject()) << first.body;
    EXPECT_EQ(body["counter"].GetUint(), 1u);
    EXPECT_STREQ(body["managed_exception"]["type"].GetString(), "InvalidOperationException");
    EXPECT_STREQ(body["managed_exception"]["message"].GetString(), "bad state");
    EXPECT_STREQ(body["managed_exception"]["stack_trace"].GetString(), "Game.Update ()\n");
    EXPECT_FALSE(body.HasMember("native_crash"));
    // The entry stays after its upload, which is how the repeats are recognised.
    EXPECT_EQ(reporter.GetReportCount(), 1u);
    EXPECT_TRUE(m_Console.Holds("Uploading Crash Report\n"));

    // Quitting flushes: the two repeats go out as one request with counter 2, and the map is
    // emptied.
    GetGlobalCallbacks().playerQuit.Invoke();
    requests = WaitForRequests(2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(Body(requests[1])["counter"].GetUint(), 2u);
    EXPECT_EQ(reporter.GetReportCount(), 0u);
    // Nothing left unsent: another flush sends nothing.
    EXPECT_EQ(reporter.Flush(), 0u);
}

TEST_F(CrashReporterTest, AnExceptionWithoutATypeIsKeyedByItsMessageAndStackTrace)
{
    CrashReporter& reporter = Configure();
    // With an empty type, the message and the stack trace tell exceptions apart. The second call
    // repeats the first, the third differs in its message and the fourth in its stack trace, which
    // makes three entries from four records.
    LogException("", "first message", "A.B ()\n");
    LogException("", "first message", "A.B ()\n");
    LogException("", "second message", "A.B ()\n");
    LogException("", "first message", "C.D ()\n");
    EXPECT_EQ(reporter.GetReportCount(), 3u);
    std::vector<ReceivedRequest> requests = WaitForRequests(3);
    ASSERT_EQ(requests.size(), 3u);
    // The uploads may arrive in any order, but the type is empty in all three.
    EXPECT_STREQ(Body(requests[0])["managed_exception"]["type"].GetString(), "");
}

TEST_F(CrashReporterTest, ReportsCarryTheRingOfLogMessagesOldestFirst)
{
    CrashReporter& reporter = Configure(3);
    // Four messages for three places: "one" is overwritten, and the oldest left is "two".
    for (const char* message : {"one", "two", "three", "four"})
        Log(message);
    LogException("E", "m", "s");
    std::vector<ReceivedRequest> requests = WaitForRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    rapidjson::Document body = Body(requests[0]);
    const rapidjson::Value& logs = body["log_messages"];
    // The exception itself is not in the list, whose last message is "four".
    ASSERT_EQ(logs.Size(), 3u);
    EXPECT_STREQ(logs[0]["message"].GetString(), "two");
    EXPECT_STREQ(logs[2]["message"].GetString(), "four");
    EXPECT_EQ(logs[0]["type"].GetInt(), 3);
    // The time is in milliseconds since 1970. A value in seconds would be about a thousand times
    // smaller and fail here.
    EXPECT_GT(logs[0]["ts"].GetUint64(), 1600000000000ull);
    EXPECT_EQ(body["user_metadata"].Size(), 0u);
    EXPECT_EQ(reporter.GetLogBufferCapacity(), 3u);
}

TEST_F(CrashReporterTest, ABufferOfZeroKeepsNoMessagesAndOneAbove50KeepsTheCapacity)
{
    CrashReporter& reporter = Configure(0);
    Log("not kept");
    EXPECT_TRUE(reporter.GetLogEntries().empty());
    LogException("E", "m", "s");
    std::vector<ReceivedRequest> requests = WaitForRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    // The key is written with an empty list even when the ring keeps nothing.
    EXPECT_NE(requests[0].body.find("\"log_messages\":[]"), std::string::npos);

    Configure(10);
    // 60 is over the limit, so the ring keeps the 10 from the call before instead of being clamped
    // to 50.
    Configure(60);
    EXPECT_EQ(reporter.GetLogBufferCapacity(), 10u);
    // The boundary seen directly: 51 is refused and 50 accepted.
    EXPECT_FALSE(reporter.SetLogBufferSize(51));
    EXPECT_TRUE(reporter.SetLogBufferSize(50));
}

TEST_F(CrashReporterTest, ShrinkingTheRingKeepsTheNewestMessagesOldestFirst)
{
    CrashReporter& reporter = Configure(10);
    for (const char* message : {"a", "b", "c"})
        Log(message);
    // Three messages fit into five places, so this shrink loses nothing and must keep their order.
    ASSERT_TRUE(reporter.SetLogBufferSize(5));
    std::vector<CrashReportLogEntry> entries = reporter.GetLogEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].message, "a");
    EXPECT_EQ(entries[2].message, "c");
    // "d" and "e" fill the five places and "f" replaces "a", so the ring has wrapped by the time
    // it shrinks to two. The resize has to go by age, not by position, to keep "e" and "f".
    for (const char* message : {"d", "e", "f"})
        Log(message);
    ASSERT_TRUE(reporter.SetLogBufferSize(2));
    entries = reporter.GetLogEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "e");
    EXPECT_EQ(entries[1].message, "f");
    // The first message after a shrink must replace the older of the two, "e".
    Log("g");
    entries = reporter.GetLogEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "f");
    EXPECT_EQ(entries[1].message, "g");
}

TEST_F(CrashReporterTest, The101stDistinctExceptionIsSentThenTheRestIsFlushedAndReportingEnds)
{
    CrashReporter& reporter = Configure();
    // The first of these is uploaded and the second only counted, which leaves one unsent repeat
    // for the final flush.
    LogException("Repeated", "m", "s");
    LogException("Repeated", "m", "s");
    // "Repeated" is the first distinct exception, so Distinct100 is the 101st. It is still sent,
    // then the flush adds the waiting repeat: 101 + 1 = 102 requests.
    for (int i = 1; i <= 100; ++i)
        LogException(("Distinct" + std::to_string(i)).c_str(), "m", "s");
    // Reporting has ended by the time the last LogException returns, before the uploads are waited
    // for.
    EXPECT_FALSE(reporter.IsActive());
    LogException("Later", "m", "s");
    // 101 first uploads and the flushed repeat; nothing of the later one.
    std::vector<ReceivedRequest> requests = WaitForRequests(102, 30000);
    ASSERT_EQ(requests.size(), 102u);
    EXPECT_EQ(RequestsAfterAWhile().size(), 102u);
    // The repeated one twice (its first upload and the flushed repeat, in
    // whichever order they arrived), each with counter 1.
    int repeated = 0;
    for (const ReceivedRequest& request : requests)
    {
        rapidjson::Document body = Body(request);
        EXPECT_STRNE(body["managed_exception"]["type"].GetString(), "Later");
        EXPECT_EQ(body["counter"].GetUint(), 1u);
        if (std::string(body["managed_exception"]["type"].GetString()) == "Repeated")
            ++repeated;
    }
    EXPECT_EQ(repeated, 2);
    // Every hook is off: a quit sends nothing more.
    GetGlobalCallbacks().playerQuit.Invoke();
    EXPECT_EQ(RequestsAfterAWhile().size(), 102u);
}

TEST_F(CrashReporterTest, GivingUpOnAnotherThreadEndsReportingAndTheHooksGoOnTheMainThread)
{
    CrashReporter& reporter = Configure();
    std::thread([] {
        // Counts from 0 to 100, so the 101st distinct exception is logged on this thread. None is
        // repeated, so the closing flush adds nothing and 101 requests are expected.
        for (int i = 0; i <= 100; ++i)
            LogException(("Distinct" + std::to_string(i)).c_str(), "m", "s");
        // Logged by the same thread that ended the reporting, before the main thread has had a
        // turn to take the hooks off. The reporter has to ignore it by its own state.
        LogException("Later", "m", "s");
    }).join();
    EXPECT_FALSE(reporter.IsActive());
    EXPECT_EQ(WaitForRequests(101, 30000).size(), 101u);
    // The same again from the main thread, followed by a quit: neither may add a report or a
    // request.
    LogException("Later", "m", "s");
    GetGlobalCallbacks().playerQuit.Invoke();
    EXPECT_EQ(reporter.GetReportCount(), 0u);
    EXPECT_EQ(RequestsAfterAWhile().size(), 101u);
}

TEST_F(CrashReporterTest, ThePendingReportIsPostedOnceAtTheFirstConfigurationAndDeleted)
{
    // Has to be written before Configure, since the first configuration looks for it.
    WritePendingReport();
    CrashReporter& reporter = Configure();
    EXPECT_TRUE(reporter.IsActive());
    // The file is gone as soon as Configure returns. The test does not wait for the upload before
    // checking this.
    EXPECT_FALSE(std::filesystem::exists(PendingPath()));
    EXPECT_TRUE(m_Console.Holds("CrashReporter: Successfully deleted pending crash report after sending it: " + PendingPath() + "\n"));
    std::vector<ReceivedRequest> requests = WaitForRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    rapidjson::Document body = Body(requests[0]);
    ASSERT_TRUE(body.HasMember("native_crash")) << requests[0].body;
    EXPECT_STREQ(body["native_crash"]["signal_name"].GetString(), "SIGBUS");
    EXPECT_FALSE(body.HasMember("managed_exception"));
    // It keeps the messages it was saved with.
    ASSERT_EQ(body["log_messages"].Size(), 1u);
    EXPECT_STREQ(body["log_messages"][0]["message"].GetString(), "saved with the crash");
    // The saved file holds no project id, so this value comes from the current run's settings.
    EXPECT_STREQ(body["appid"].GetString(), "project-7");

    // A second file shows that configuring the same reporter again does not look for one: it stays
    // on disk and no request follows.
    WritePendingReport();
    reporter.Configure(Settings());
    EXPECT_TRUE(std::filesystem::exists(PendingPath()));
    EXPECT_EQ(RequestsAfterAWhile().size(), 1u);
}

TEST_F(CrashReporterTest, DisabledOrWithoutAnEndpointNothingIsUploadedOrCaptured)
{
    WritePendingReport();
    // The settings as made: disabled, every URL empty.
    m_Reporter = std::make_unique<CrashReporter>();
    // Calls the reporter directly, because the fixture's Configure would enable the settings and
    // set the URL.
    m_Reporter->Configure(Settings());
    EXPECT_FALSE(m_Reporter->IsActive());
    LogException("E", "m", "s");
    Log("message");
    EXPECT_EQ(m_Reporter->GetReportCount(), 0u);
    EXPECT_TRUE(m_Reporter->GetLogEntries().empty());
    EXPECT_TRUE(std::filesystem::exists(PendingPath()));

    // Enabled without an endpoint: nothing goes out, and the previous run's
    // report stays for a run that has one.
    Settings().StoreEnabled(true);
    m_Reporter->Configure(Settings());
    EXPECT_TRUE(m_Reporter->IsActive());
    LogException("E", "m", "s");
    // Without an endpoint the exception is still counted, but there is neither a request nor the
    // console line of an upload.
    EXPECT_EQ(m_Reporter->GetReportCount(), 1u);
    EXPECT_TRUE(std::filesystem::exists(PendingPath()));
    EXPECT_TRUE(RequestsAfterAWhile().empty());
    EXPECT_FALSE(m_Console.Holds("Uploading Crash Report\n"));
}

TEST_F(CrashReporterTest, TheHooksConfigureAtGraphicsStartUpAndFlushOnTheStateCodes)
{
    Settings().StoreEnabled(true);
    Settings().SetEventUrl(m_Server.Url("").c_str());
    m_Reporter = std::make_unique<CrashReporter>();
    // The constructor alone does not activate the reporter. It reads the settings when the
    // graphics callback comes, so they are stored before that.
    EXPECT_FALSE(m_Reporter->IsActive());
    GetGlobalCallbacks().playerGraphicsInitialized.Invoke();
    ASSERT_TRUE(m_Reporter->IsActive());
    LogException("E", "m", "s");
    LogException("E", "m", "s");
    // State code 2 flushes: the second "E" was only counted and now goes out with counter 1.
    GetGlobalCallbacks().reporterStateChanged.Invoke(2);
    std::vector<ReceivedRequest> requests = WaitForRequests(2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(Body(requests[1])["counter"].GetUint(), 1u);
    // The log callback is never on the list twice.
    GetGlobalCallbacks().logHookRefresh.Invoke();
    GetGlobalCallbacks().logHookRefreshWhenNotPlaying.Invoke();
    LogException("F", "m", "s");
    EXPECT_EQ(WaitForRequests(3).size(), 3u);
    // The flush emptied the map, so "F" is its only entry.
    EXPECT_EQ(m_Reporter->GetReportCount(), 1u);
    EXPECT_EQ(RequestsAfterAWhile().size(), 3u);
}
