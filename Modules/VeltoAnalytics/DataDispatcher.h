#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

#include "Modules/VeltoAnalytics/EventContainer.h"
#include "Modules/VeltoAnalytics/RestClient.h"
#include "Modules/VeltoAnalytics/RestDownloader.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class ChunkedStringBuffer;
class CloudJobWorker;
class JsonTransferWriter;
class VeltoWebRequest;

// How events are posted: the dispatcher service owns one and the dispatcher
// keeps a pointer to it. The values are those of a new record.
struct DispatcherConfig
{
    uint32_t defaultBodyKind = 1;         // kind for containers without a usable group marker
    uint32_t requestSizeLimitKiB = 1;     // 0: no limit
    uint32_t eventsPerRequest = 1;        // 0 is used as 1
    uint32_t containerExpirySeconds = 2592000; // 30 days; 0: never
    uint32_t continuousRequestLimit = 20; // back-to-back requests before a pause; 0: no pacing
    uint32_t continuousPauseSeconds = 60; // 0: no pacing
    core::string headerKeyKind1 = "header";
    core::string headerKeyOtherKinds = "common";
    core::string eventsKeyKind1 = "events";
    core::string urlKind1;
    core::string urlOtherKinds;
    dynamic_array<uint32_t> retryDelaysSeconds; // before the 1st, 2nd, ... retry
};

// What the event queue tells its dispatcher (on the worker thread).
class IDataProducerListener
{
public:
    // The queue saved a container for the first time.
    virtual void OnContainerPersisted(EventContainer& container) = 0;
    // The queue hands a full container over.
    virtual void OnContainerReady(EventContainer& container) = 0;
    virtual ~IDataProducerListener() = default;
};

// What the dispatcher tells its service.
class IDataDispatcherListener
{
public:
    // True: the listener wants the dispatcher to go on sending.
    virtual bool OnDispatcherStopping() = 0;
    virtual void OnRequestSending(const core::string& body, const core::string& url, uint32_t attempt) = 0;
    virtual void OnRequestDone(const core::string& body, const core::string& url, uint32_t attempt, uint32_t responseCode) = 0;
    virtual void OnContainerQueued(const core::string& sessionHeader, const dynamic_array<core::string>& events,
                                   const dynamic_array<uint32_t>& eventFlags) = 0;
    virtual ~IDataDispatcherListener() = default;
};

// Delivers the events of the event containers to the events endpoint: packs
// containers into request bodies, posts them through its REST client,
// deletes what was delivered, retries with the configured back-off and
// paces long runs of requests. Its work runs as jobs on the service's
// worker; the main thread starts, pauses, stops it and ticks its timer.
class DataDispatcher : public IDataProducerListener, public IRestDownloaderListener
{
public:
    enum State : uint32_t
    {
        kStopped = 0,
        kRunning = 1,
        kPaused = 3, // also: initialised, not started yet
    };
    enum RequestState : uint32_t
    {
        kRequestIdle = 0,
        kRequestInFlight = 1,
        kRequestWaiting = 2, // retry back-off or pacing pause
        kRequestStopIdle = 3,
        kRequestFinished = 4,
    };

    DataDispatcher();
    ~DataDispatcher() override;
    DataDispatcher(const DataDispatcher&) = delete;
    DataDispatcher& operator=(const DataDispatcher&) = delete;

    // Main thread.
    bool Initialize(const char* archiveFolder, char* readBuffer, size_t readBufferSize, CloudJobWorker* worker);
    void SetListener(IDataDispatcherListener* listener);
    // extraHeaders: name, value, name, value ...
    bool Start(const DispatcherConfig* config, const dynamic_array<core::string>& extraHeaders);
    bool Pause();
    // Blocks until the dispatcher has finished (a hanging request is aborted
    // after 2 s of the analytics clock: a test that froze it advances it
    // while this waits).
    bool Stop();
    // Reads the configuration's retry table: call it where the configuration
    // is not being written (the service runs it on the worker).
    void ResetRetryBackoff();
    void Update();

    // Worker thread.
    void OnContainerPersisted(EventContainer& container) override;
    void OnContainerReady(EventContainer& container) override;
    // The request's completion thread.
    void OnDownloadDone(RestDownloader& downloader) override;

    // The statistics as members of the writer's current object (any thread;
    // the counters are read one by one).
    void WriteStatistics(JsonTransferWriter& writer) const;

    // Any thread.
    State GetState() const { return static_cast<State>(m_State.load(std::memory_order_acquire)); }
    RequestState GetRequestState() const { return static_cast<RequestState>(m_RequestState.load(std::memory_order_acquire)); }
    // The running retry or pacing timer's delay in seconds, 0 without one.
    uint32_t GetRetryDelaySeconds() const;
    // Answers the steps have acted on (acknowledged, or put into back-off),
    // counted on the worker after the action: what a test waits on.
    uint32_t GetAnswersHandled() const { return m_AnswersHandled.load(std::memory_order_acquire); }

private:
    struct Statistics
    {
        std::atomic<uint32_t> foundPastContainers{0};
        std::atomic<uint32_t> receivedRecentContainers{0};
        std::atomic<uint64_t> dispatchedBytes{0};
        std::atomic<uint64_t> minDispatchedBytes{0};
        std::atomic<uint64_t> maxDispatchedBytes{0};
        std::atomic<uint32_t> dispatchedEvents{0};
        std::atomic<uint32_t> minDispatchedEvents{0};
        std::atomic<uint32_t> maxDispatchedEvents{0};
        std::atomic<uint32_t> dispatchedContainers{0};
        std::atomic<uint32_t> dispatchedSessions{0};
        std::atomic<uint32_t> maxRetries{0};
        std::atomic<uint32_t> sessions{0};
        std::atomic<uint32_t> containers{0};
        std::atomic<uint32_t> events{0};
        std::atomic<uint32_t> badContainers{0};
        std::atomic<uint32_t> expiredContainers{0};
        std::atomic<uint32_t> badEvents{0};
        std::atomic<uint32_t> droppedBadEvents{0};
        std::atomic<uint32_t> droppedContainers{0};
        std::atomic<uint32_t> maxContinuousRequest{0};
        std::atomic<uint32_t> continuousLimitReached{0};
        std::atomic<uint32_t> lastResponse{0};
        // By response code, under m_ResponseMutex.
        std::map<uint32_t, uint32_t> responseCount;
        std::map<uint32_t, uint32_t> minResponseMs;
        std::map<uint32_t, uint32_t> maxResponseMs;

        void Reset();
    };

    // The request being built or sent.
    struct Batch
    {
        uint32_t stopReason = 0;
        uint32_t kind = 1;
        core::string url;
        core::string body;
        core::string group;
        core::string lastContainer;
        uint32_t attempts = 0;
        uint32_t taken = 0;
        uint32_t invalid = 0;
        uint32_t session = 0;
        uint64_t bytes = 0;
        dynamic_array<core::string> containers; // exhausted, deleted once acknowledged

        void Clear();
    };

    struct AppendResult
    {
        uint32_t taken = 0;
        uint32_t skipped = 0;
        uint64_t bytes = 0;
    };

    static void StepJob(void* data);
    void ScheduleStep();
    void Step();
    uint32_t SendNextBatch(uint32_t expiredCount);
    void FillBatch(uint32_t eventsLeft, uint64_t byteLimit, ChunkedStringBuffer& events, core::string& sessionHeader);
    AppendResult AppendEvents(const EventContainer& container, uint32_t first, uint32_t count, uint64_t room, bool batchHasEvents,
                              ChunkedStringBuffer& events) const;
    void BuildBody(const ChunkedStringBuffer& events, const core::string& sessionHeader);
    void SetRequestHeaders();
    void Send();
    void OnBatchAcknowledged();
    void ScheduleRetry();
    uint32_t OnRetryTimer();
    void RemoveContainers();
    void DropContainer(const char* name);

    bool NextContainerName(core::string& name);
    void AdvanceContainer();
    EventContainer* LoadNextContainer();
    void ReleaseCurrentContainer();
    bool IsExpired(const char* name) const;
    const core::string& ConfiguredUrl(uint32_t kind) const;

    void WaitForStop();
    void AbortInFlight();
    void ReplaceInFlight(VeltoWebRequest* request);
    // The end of the awaited request: statistics, outcome, listener, a step.
    // Only the first report after a sending counts (an aborted request may
    // report its end twice).
    void FinishRequest(uint32_t responseCode, bool failed);

    std::atomic<const DispatcherConfig*> m_Config{nullptr};
    IDataDispatcherListener* m_Listener = nullptr;
    CloudJobWorker* m_Worker = nullptr;
    core::string m_ArchiveFolder;
    char* m_ReadBuffer = nullptr;
    size_t m_ReadBufferSize = 0;

    std::atomic<uint32_t> m_State{kStopped};
    uint32_t m_ArchivePhase = 0;
    std::atomic<uint32_t> m_RequestState{kRequestIdle};

    Batch m_Batch;
    std::atomic<uint32_t> m_Outcome{0};
    std::atomic<uint32_t> m_AnswersHandled{0};
    std::atomic<uint32_t> m_AwaitingResponse{0};
    uint32_t m_BatchExpired = 0;
    uint32_t m_BatchBadContainers = 0;

    uint32_t m_LastSessionSeen = 0;
    core::string m_LiveContainer;
    std::atomic<uint64_t> m_RequestStartMs{0};
    uint8_t m_StopNotified = 0;
    uint32_t m_LastDispatchedSession = 0;
    uint32_t m_ExpiredDropped = 0;

    // The timer: the worker arms it, the main thread fires and resets it.
    mutable std::mutex m_TimerMutex;
    uint32_t m_RetryIndex = 0;
    uint32_t m_RetryStart = 0;
    uint32_t m_RetryDelay = 0;
    uint32_t m_ContinuousCount = 0;
    uint32_t m_StopAbortSeconds = 2;

    // The worker sends through the client; the main thread adds the extra
    // headers. Never taken by a completion, which may come while the web
    // request holds its own lock.
    std::mutex m_ClientMutex;
    WebRequestRestClient m_Client;
    // The request last sent, with a reference of ours: the stopping thread
    // aborts it without touching the client the worker owns.
    std::mutex m_InFlightMutex;
    VeltoWebRequest* m_InFlight = nullptr;
    RestDownloader m_Sink{this};
    EventContainer* m_Current = nullptr;
    EventContainer m_OwnContainer;

    dynamic_array<core::string> m_PastContainers;
    size_t m_PastCursor = 0;
    dynamic_array<core::string> m_HandedOver;

    mutable std::mutex m_ResponseMutex;
    Statistics m_Stats;
};
