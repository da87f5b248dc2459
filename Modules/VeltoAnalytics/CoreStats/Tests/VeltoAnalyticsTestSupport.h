#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/URLConnection.h"
#include "Host/iOS/UserDefaults.h"
#include "Modules/CloudServices/CloudServicesModule.h"
#include "Modules/CloudServices/VeltoConnectSettings.h"
#include "Modules/VeltoAnalytics/AnalyticsClock.h"
#include "Modules/VeltoAnalytics/CoreStats/AnalyticsSessionService.h"
#include "Modules/VeltoAnalytics/CoreStats/VeltoAnalytics.h"
#include "Modules/VeltoAnalytics/Tests/AnalyticsTemporaryFolder.h"
#include "Modules/VeltoWebRequest/Transports/TransportiPhone.h"
#include "Modules/VeltoWebRequest/VeltoWebRequestManager.h"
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

namespace analyticstest
{
inline void EnsureSettingsClassesForTests()
{
    static const bool registered = []
    {
        EnsureObjectModelForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(VeltoConnectSettings, "VeltoConnect");
        VELTO_ENSURE_CLASS_FOR_TESTS(PlayerSettings, "Core");
        InitializeTypeRegistry();
        InitializeObjectSerialization();
        return true;
    }();
    (void)registered;
}

// The documents folder (the persistent data path) of the test's own home.
class TestFolders : public PlatformFolders
{
public:
    explicit TestFolders(std::string documents) : m_Documents(std::move(documents)) {}
    core::string GetDocumentsDirectoryPath() override { return core::string(m_Documents.c_str()); }
    core::string GetCachesDirectoryPath() override { return core::string((m_Documents + "/Caches").c_str()); }

private:
    std::string m_Documents;
};

// One event the object sent down its event path.
struct SentEvent
{
    std::string name;
    int32_t result;
    uint32_t queueFlags;
    AnalyticsState state;
    uint32_t secondsSinceStartup;
};

// The process-wide object's class with every event it queues recorded.
class RecordingAnalytics : public VeltoAnalytics
{
public:
    int32_t QueueEvent(VeltoEngine::Analytics::BaseAnalyticsEvent& event, const char* prefix, uint32_t version, uint32_t queueFlags,
                       bool skipCheck) override
    {
        const int32_t result = VeltoAnalytics::QueueEvent(event, prefix, version, queueFlags, skipCheck);
        sent.push_back({event.GetName().c_str(), result, queueFlags, GetState(), AnalyticsClock::SecondsSinceStartup()});
        return result;
    }
    size_t Count(const char* name) const
    {
        size_t count = 0;
        for (const SentEvent& event : sent)
            count += event.name == name ? 1 : 0;
        return count;
    }
    std::vector<uint32_t> TimesOf(const char* name) const
    {
        std::vector<uint32_t> times;
        for (const SentEvent& event : sent)
            if (event.name == name)
                times.push_back(event.secondsSinceStartup);
        return times;
    }

    // The answers as the dispatcher saw them (the request's completion
    // thread tells them).
    struct DoneRequest
    {
        std::string body;
        uint32_t code;
    };
    void OnRequestDone(const core::string& body, const core::string&, uint32_t, uint32_t responseCode) override
    {
        std::lock_guard<std::mutex> lock(m_DoneMutex);
        m_Done.push_back({std::string(body.c_str(), body.size()), responseCode});
    }
    std::vector<DoneRequest> DoneRequests()
    {
        std::lock_guard<std::mutex> lock(m_DoneMutex);
        return m_Done;
    }

    // The configuration reader keeps its list when a text gives an empty
    // one; the object's rule for an empty list is reached this way.
    void ClearRunningIntervals()
    {
        Mutex::AutoUnlock lock(m_PendingConfigMutex);
        m_PendingConfig.appRunningTimeoutInSec.clear();
    }

    std::vector<SentEvent> sent;

private:
    std::mutex m_DoneMutex;
    std::vector<DoneRequest> m_Done;
};

// A loopback configuration and events server, the cloud service settings and
// player settings of the test, a persistent data folder of its own, the
// analytics clock on test time and the job queues and web requests the
// object needs. The host runs windowed (an interactive session) unless a
// test says otherwise.
class AnalyticsObjectTest : public testing::Test
{
protected:
    static constexpr uint64_t kStartMs = 5000000;
    static constexpr uint64_t kEpochMs = 1800000000000ull;

    void SetUp() override
    {
        EnsureSettingsClassesForTests();
        InitializeManagerContext();
        m_SavedHost = ios::CurrentHostConfiguration();
        ios::CurrentHostConfiguration().headless = false;
        ios::UserDefaults::Standard().Reset();
        AnalyticsClock::SetTestTime(kStartMs, kEpochMs);
        m_OwnJobs = GetBackgroundJobQueue() == nullptr;
        if (m_OwnJobs)
            CreateJobQueues(2);
        GetVeltoWebRequestManager().Initialize();
        m_Connect = CreateObjectFromCode<VeltoConnectSettings>();
        m_Player = CreateObjectFromCode<PlayerSettings>();
        SetCloudProjectId("project-7");
        m_Connect->SetEnabled(true);
        m_Connect->GetAnalyticsSettings().StoreEnabled(true);
        m_Connect->SetConfigUrl(m_Server.Url("/config").c_str());
        m_Connect->SetEventUrl(m_Server.Url("/events").c_str());
    }
    void TearDown() override
    {
        DestroyAnalytics();
        GetVeltoWebRequestManager().Shutdown();
        ios::URLConnection::WaitForAllTransfers();
        WebOperationQueue()->WaitUntilAllOperationsAreFinished();
        if (m_OwnJobs)
            ShutdownJobQueues();
        // What the object's work still posted for the main thread runs now
        // (each is dropped for an object that is gone), so that nothing is
        // left queued when the queues go.
        if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
            queue->ExecuteMainThreadJobs();
        if (m_OwnJobs)
            DestroyJobQueues();
        Object::DeleteInstance(m_Player);
        Object::DeleteInstance(m_Connect);
        AnalyticsClock::UseSystemTime();
        ios::UserDefaults::Standard().Reset();
        ios::CurrentHostConfiguration() = m_SavedHost;
    }

    void SetCloudProjectId(const char* id)
    {
        JsonTransferReader reader((std::string("{\"cloudProjectId\":\"") + id + "\"}").c_str());
        m_Player->DispatchTransferJsonRead(reader);
    }

    // As the engine does: the service's work ends before the object goes.
    void DestroyAnalytics()
    {
        if (m_Analytics)
            m_Analytics->EndServiceWork();
        m_Analytics.reset();
    }

    RecordingAnalytics& MakeAnalytics()
    {
        DestroyAnalytics();
        m_Analytics = std::make_unique<RecordingAnalytics>();
        m_Analytics->InstallHooks();
        return *m_Analytics;
    }

    void Start(uint64_t sessionId, int32_t state = kAnalyticsSessionStarted)
    {
        m_Analytics->OnSessionStateChanged(state, sessionId, 0, 1, kAnalyticsSessionReasonSceneLoaded);
    }
    void Pause(uint64_t sessionId)
    {
        m_Analytics->OnSessionStateChanged(kAnalyticsSessionPaused, sessionId, 0, 1, kAnalyticsSessionReasonPaused);
    }

    // Runs the main-thread jobs until the condition holds (a bound of seconds
    // of real time; the analytics clock does not move).
    bool PumpUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            GetBackgroundJobQueue()->ExecuteMainThreadJobs();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool PumpUntilState(AnalyticsState state)
    {
        return PumpUntil([&] { return m_Analytics->GetState() == state; });
    }
    // The jobs on the worker and the main thread, run out.
    void Settle()
    {
        for (int round = 0; round < 3; ++round)
        {
            m_Analytics->GetDispatcherService().GetWorker().WaitForIdle();
            GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        }
    }

    size_t ConfigRequests()
    {
        size_t count = 0;
        for (const loopback::ReceivedRequest& request : m_Server.Requests())
            count += request.target == "/config" ? 1 : 0;
        return count;
    }

    std::string Serve(const loopback::ReceivedRequest& request)
    {
        if (request.target == "/config")
        {
            std::lock_guard<std::mutex> lock(m_ConfigLock);
            return loopback::Answer("200 OK",
                                    "ETag: \"" + m_ConfigETag + "\"\r\nContent-Type: application/json\r\nContent-Length: " +
                                        std::to_string(m_ConfigBody.size()) + "\r\n",
                                    m_ConfigBody);
        }
        return loopback::Answer("200 OK", "Content-Length: 0\r\n", "");
    }
    void SetConfigAnswer(const std::string& body, const std::string& etag)
    {
        std::lock_guard<std::mutex> lock(m_ConfigLock);
        m_ConfigBody = body;
        m_ConfigETag = etag;
    }

    TemporaryFolder m_Home{"analytics-object"};
    TestFolders m_Folders{m_Home.Path() + "/Documents"};
    Seam<PlatformFolders>::ScopedOverride m_FoldersSeam{&m_Folders};
    Seam<WebConnectionFunctions>::ScopedOverride m_Connection{GetShellWebConnectionFunctions()};
    Seam<TransportiPhoneServices>::ScopedOverride m_Callbacks{&GetShellTransportServices()};
    std::mutex m_ConfigLock;
    std::string m_ConfigBody = "{\"connect\":{\"enabled\":true}}";
    std::string m_ConfigETag = "config-1";
    loopback::LoopbackServer m_Server{[this](const loopback::ReceivedRequest& request) { return Serve(request); }};
    ios::HostConfiguration m_SavedHost;
    VeltoConnectSettings* m_Connect = nullptr;
    PlayerSettings* m_Player = nullptr;
    std::unique_ptr<RecordingAnalytics> m_Analytics;
    bool m_OwnJobs = false;
};
} // namespace analyticstest
