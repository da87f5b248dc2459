/*
 * Sends stored analytics events to a server in batches, one request at a time. A step job on the
 * worker moves the request state: idle builds and sends a batch, in flight waits for an outcome,
 * waiting sits out a delay, and finished ends a stop. Containers come first from the archive
 * folder in id order, then from the event queue's hand-overs, and a sent container stays on disk
 * until its batch is acknowledged or given up. The completion thread stores the outcome and
 * schedules the next step, while the main thread calls Initialize, then Start, and drives the
 * timer through Update. No batch is built before Start has supplied a configuration.
 */
#include "Modules/VeltoAnalytics/DataDispatcher.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Modules/VeltoAnalytics/AnalyticsClock.h"
#include "Modules/VeltoAnalytics/CloudJobWorker.h"
#include "Modules/VeltoWebRequest/VeltoWebRequest.h"
#include "Runtime/File/FileTypes.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Serialize/Json/JsonTransferWriter.h"
#include "Runtime/Utilities/ChunkedStringBuffer.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/SpookyHash.h"
#include "Runtime/Utilities/StringFormat.h"

// The dispatcher's batch work (steps, batch building, the containers) runs
// only on the worker, one job after the other, so it needs no lock. Other
// threads touch little: the main thread the dispatcher state, the timer and
// the extra headers; the request's completion thread the outcome and the
// response statistics; the stopping thread the request in flight. Each of
// those is an atomic or has its own small lock.

namespace
{
// Why a batch stopped taking containers.
enum BatchStopReason : uint32_t
{
    // FillBatch goes on for as long as this is the reason.
    kBatchOpen = 0,
    kBatchEventLimit = 3,
    kBatchSingleEvent = 4,
    kBatchByteLimit = 5,
    kBatchNoContainer = 6,
    kBatchOtherSession = 7,
    kBatchOtherGroup = 8,
    kBatchNextEventTooLarge = 9,
};

// What the completion thread tells the worker about the request in flight. A step that finds None
// leaves the request alone, since no answer is in yet.
enum BatchOutcome : uint32_t
{
    kOutcomeNone = 0,
    kOutcomeAcknowledged = 1, // delivered, or refused for good (4xx)
    kOutcomeRetry = 2,
};

// Stands in when the list of delays is empty or holds a 0 at the chosen place; a stored delay of 0
// would mean that no timer is running.
constexpr uint32_t kDefaultRetryDelaySeconds = 60;

// The session number of a container name: the hexadecimal digits after its ".".
uint32_t SessionNumberOfName(const core::string& name)
{
    // For example, "5.1f" gives 31, and a name without a dot gives session 0.
    const size_t dot = name.find('.');
    if (dot == core::string::npos)
        return 0;
    return static_cast<uint32_t>(std::strtoul(name.c_str() + dot + 1, nullptr, 16));
}

// The leading number of a group marker, read as a signed decimal integer
// would be (no digits: 0).
long LeadingNumber(const core::string& marker)
{
    // For example, "2|u" gives 2. A marker that starts with other text gives 0, which FillBatch
    // takes as kind 0 and not as the default kind.
    return std::strtol(marker.c_str(), nullptr, 10);
}

uint32_t NowSecondsSinceStartup()
{
    return AnalyticsClock::SecondsSinceStartup();
}

uint32_t NowSecondsSinceEpoch()
{
    return static_cast<uint32_t>(AnalyticsClock::MillisecondsSinceEpoch() / 1000u);
}

// Load and store are two separate operations, so a target may have only one writing thread at a
// time. The values kept this way are written on the worker.
template <class T> void StoreMax(std::atomic<T>& target, T value)
{
    if (value > target.load(std::memory_order_relaxed))
        target.store(value, std::memory_order_relaxed);
}

// The smallest non-zero value.
template <class T> void StoreMinNonZero(std::atomic<T>& target, T value)
{
    // A stored 0 means that nothing has been recorded yet, so a 0 must not be stored as a minimum.
    if (value == 0)
        return;
    const T current = target.load(std::memory_order_relaxed);
    if (current == 0 || value < current)
        target.store(value, std::memory_order_relaxed);
}

// Looks only at the first and last character and does not parse. AppendEvents skips a text that
// fails and counts it as invalid.
bool IsValidEventText(const core::string& text)
{
    return !text.empty() && text.front() == '{' && text.back() == '}';
}
} // namespace

void DataDispatcher::Statistics::Reset()
{
    for (std::atomic<uint32_t>* counter :
         {&foundPastContainers, &receivedRecentContainers, &dispatchedEvents, &minDispatchedEvents, &maxDispatchedEvents,
          &dispatchedContainers, &dispatchedSessions, &maxRetries, &sessions, &containers, &events, &badContainers,
          &expiredContainers, &badEvents, &droppedBadEvents, &droppedContainers, &maxContinuousRequest,
          &continuousLimitReached, &lastResponse})
        counter->store(0, std::memory_order_relaxed);
    dispatchedBytes.store(0, std::memory_order_relaxed);
    minDispatchedBytes.store(0, std::memory_order_relaxed);
    maxDispatchedBytes.store(0, std::memory_order_relaxed);
    // Unlike the counters above, these maps are not atomic, so the caller must hold
    // m_ResponseMutex, as Initialize does.
    responseCount.clear();
    minResponseMs.clear();
    maxResponseMs.clear();
}

// Leaves kind as it was; both callers set it straight afterwards.
void DataDispatcher::Batch::Clear()
{
    stopReason = kBatchOpen;
    url.clear();
    body.clear();
    group.clear();
    lastContainer.clear();
    attempts = 0;
    taken = 0;
    invalid = 0;
    session = 0;
    bytes = 0;
    containers.clear();
}

DataDispatcher::DataDispatcher()
{
    m_OwnContainer.SetClock(&AnalyticsClock::MillisecondsSinceEpoch);
}

DataDispatcher::~DataDispatcher()
{
    if (GetState() != kStopped)
    {
        // Returns once the request state is finished, but other step jobs may still be in the
        // worker's queue.
        Stop();
        // Steps scheduled before the stop (a timer tick, a completion) still
        // point here. After a stop by the owner none is left, and the worker
        // may already be gone.
        if (m_Worker != nullptr && m_Worker->IsStarted())
            m_Worker->WaitForIdle();
    }
    {
        // The sink goes before the client (it is declared after it): let the
        // request go first, so that no late callback of it reaches the sink.
        std::lock_guard<std::mutex> inFlight(m_InFlightMutex);
        std::lock_guard<std::mutex> client(m_ClientMutex);
        m_Client.ReleaseRequest();
    }
    // Gives back the reference held on the last request. It stands outside the block above because
    // ReplaceInFlight locks m_InFlightMutex itself, and that mutex cannot be locked twice by one
    // thread.
    ReplaceInFlight(nullptr);
}

// ---------------------------------------------------------------------------
// Main thread

bool DataDispatcher::Initialize(const char* archiveFolder, char* readBuffer, size_t readBufferSize, CloudJobWorker* worker)
{
    // Refused unless stopped, because steps of a live dispatcher use the fields reset below
    // without a lock.
    if (GetState() != kStopped)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_ResponseMutex);
        m_Stats.Reset();
    }
    // Steps that run before Start find no configuration, and SendNextBatch then returns idle at
    // once.
    m_Config.store(nullptr, std::memory_order_release);
    m_ArchiveFolder.assign(archiveFolder != nullptr ? archiveFolder : "");
    // Buffer and worker are borrowed, never freed here, and must stay valid for as long as steps
    // can run.
    m_ReadBuffer = readBuffer;
    m_ReadBufferSize = readBufferSize;
    m_Worker = worker;
    // 0 means that the folder has not been listed, 1 that the listed containers are being worked
    // through, and 2 that containers come from the queue's hand-overs.
    m_ArchivePhase = 0;
    m_RequestState.store(kRequestIdle, std::memory_order_release);
    m_Batch.Clear();
    m_Batch.kind = 1;
    m_Outcome.store(kOutcomeNone, std::memory_order_release);
    m_AnswersHandled.store(0, std::memory_order_release);
    m_AwaitingResponse.store(0, std::memory_order_release);
    m_BatchExpired = 0;
    m_BatchBadContainers = 0;
    m_LastSessionSeen = 0;
    m_LiveContainer.clear();
    m_RequestStartMs.store(0, std::memory_order_relaxed);
    m_StopNotified = 0;
    m_LastDispatchedSession = 0;
    m_ExpiredDropped = 0;
    {
        std::lock_guard<std::mutex> lock(m_TimerMutex);
        m_RetryIndex = 0;
        m_RetryStart = 0;
        m_RetryDelay = 0;
    }
    m_ContinuousCount = 0;
    // How long WaitForStop lets a request in flight go on before it aborts it.
    m_StopAbortSeconds = 2;
    m_Current = nullptr;
    m_OwnContainer.Clear();
    m_OwnContainer.SetRootFolder(m_ArchiveFolder.c_str());
    m_PastContainers.clear();
    m_PastCursor = 0;
    m_HandedOver.clear();
    ReplaceInFlight(nullptr);
    {
        std::lock_guard<std::mutex> lock(m_ClientMutex);
        m_Client.SetDownloader(&m_Sink);
    }
    // Stored last, so that whoever sees the paused state also sees the fields set above.
    m_State.store(kPaused, std::memory_order_release);
    return true;
}

void DataDispatcher::SetListener(IDataDispatcherListener* listener)
{
    m_Listener = listener;
}

// Also returns true when already running, but then neither the new configuration nor the headers
// are taken over.
bool DataDispatcher::Start(const DispatcherConfig* config, const dynamic_array<core::string>& extraHeaders)
{
    const State state = GetState();
    if (state == kStopped)
        return false;
    if (state == kRunning)
        return true;
    // Only the pointer is kept, so the configuration must outlive its use by the worker. It is
    // stored before the state and the step, so that the step finds it.
    m_Config.store(config, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(m_ClientMutex);
        // The list holds names and values in turn. An odd last entry has no value and is left out:
        // five strings give two headers.
        for (size_t i = 0; i + 1 < extraHeaders.size(); i += 2)
            m_Client.SetRequestHeader(extraHeaders[i].c_str(), extraHeaders[i + 1].c_str());
    }
    m_State.store(kRunning, std::memory_order_release);
    ScheduleStep();
    return true;
}

bool DataDispatcher::Pause()
{
    // Only running turns into paused; a dispatcher that was stopped meanwhile stays stopped. The
    // pause holds back the timer and new retries, while a step that finds the request state idle
    // still builds a batch.
    uint32_t expected = kRunning;
    if (!m_State.compare_exchange_strong(expected, kPaused, std::memory_order_acq_rel))
        return false;
    // A batch that waits out a delay does not wait through the pause: this step sees that the
    // state is no longer running and sends it at once.
    ScheduleStep();
    return true;
}

bool DataDispatcher::Stop()
{
    // The exchange lets a single caller do the stopping. A second one gets false and does not
    // wait; the first blocks in WaitForStop until the worker has finished.
    if (m_State.exchange(kStopped, std::memory_order_acq_rel) == kStopped)
        return false;
    if (m_Worker == nullptr || !m_Worker->Schedule(&DataDispatcher::StepJob, this))
    {
        // Without a worker no step will ever finish the dispatcher: end the
        // request here so the caller does not wait forever.
        AbortInFlight();
        m_RequestState.store(kRequestFinished, std::memory_order_release);
        return true;
    }
    WaitForStop();
    return true;
}

// Starts the row of delays from the beginning, for instance when a new attempt looks worthwhile. A
// running delay is not ended but starts afresh with the first value: with delays of 10, 30 and 60,
// a batch that has 50 seconds left then waits 10. With no delay running only the index changes.
void DataDispatcher::ResetRetryBackoff()
{
    const DispatcherConfig* config = m_Config.load(std::memory_order_acquire);
    std::lock_guard<std::mutex> lock(m_TimerMutex);
    m_RetryIndex = 0;
    if (m_RetryDelay == 0)
        return;
    uint32_t delay = kDefaultRetryDelaySeconds;
    if (config != nullptr && !config->retryDelaysSeconds.empty() && config->retryDelaysSeconds[0] != 0)
        delay = config->retryDelaysSeconds[0];
    m_RetryDelay = delay;
    m_RetryStart = NowSecondsSinceStartup();
}

void DataDispatcher::Update()
{
    {
        std::lock_guard<std::mutex> lock(m_TimerMutex);
        if (m_RetryDelay == 0 || GetState() != kRunning)
            return;
        // The difference is read as signed, so a clock that stands before the start gives a small
        // negative number and not a huge wait. With start 100 and now 98 it is -2, which is not
        // due yet.
        const int32_t waited = static_cast<int32_t>(NowSecondsSinceStartup() - m_RetryStart);
        if (waited < static_cast<int32_t>(m_RetryDelay))
            return;
        // A delay of 0 is the sign for the step that the time is up. It also makes the next Update
        // return early, so one delay schedules one step.
        m_RetryDelay = 0;
    }
    ScheduleStep();
}

uint32_t DataDispatcher::GetRetryDelaySeconds() const
{
    std::lock_guard<std::mutex> lock(m_TimerMutex);
    return m_RetryDelay;
}

void DataDispatcher::WaitForStop()
{
    uint64_t checkPoint = AnalyticsClock::MillisecondsSinceStartup();
    while (GetRequestState() != kRequestFinished)
    {
        const uint64_t now = AnalyticsClock::MillisecondsSinceStartup();
        // A stop may still send further batches, so the abort is not a single act: with 2 seconds,
        // a request in flight is aborted after just over 2000 ms, and again after the same time if
        // one is still there. Testing now against checkPoint first keeps the unsigned difference
        // from wrapping when the clock goes back.
        if (GetRequestState() == kRequestInFlight && now > checkPoint && now - checkPoint > uint64_t(m_StopAbortSeconds) * 1000u)
        {
            AbortInFlight();
            checkPoint = now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void DataDispatcher::AbortInFlight()
{
    // Held across the abort, so the worker cannot send the next request
    // meanwhile: the abort's report (possibly on this thread) is then the
    // awaited request's.
    std::lock_guard<std::mutex> lock(m_InFlightMutex);
    // Without a request there is nothing to abort, and WaitForStop simply goes on polling.
    if (m_InFlight != nullptr)
        m_InFlight->Abort();
}

// Takes a reference on the new request before it gives up the old one, so passing the same request
// again does no harm. The old one is released after the lock is dropped, so that whatever its end
// sets off does not run under m_InFlightMutex. Null just lets go.
void DataDispatcher::ReplaceInFlight(VeltoWebRequest* request)
{
    if (request != nullptr)
        request->AddRef();
    VeltoWebRequest* previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_InFlightMutex);
        previous = m_InFlight;
        m_InFlight = request;
    }
    if (previous != nullptr)
        previous->Release();
}

// ---------------------------------------------------------------------------
// Worker thread: the step

void DataDispatcher::StepJob(void* data)
{
    static_cast<DataDispatcher*>(data)->Step();
}

// Scheduling a step too many is harmless: one that finds no outcome, or a delay still running,
// leaves the state as it was.
void DataDispatcher::ScheduleStep()
{
    if (m_Worker != nullptr)
        m_Worker->Schedule(&DataDispatcher::StepJob, this);
}

// One turn of the state machine. It decides on local copies of both states and publishes the new
// request state once, so other threads never see a value in between.
void DataDispatcher::Step()
{
    const State state = GetState();
    uint32_t requestState = GetRequestState();
    bool handled = false;
    switch (requestState)
    {
        case kRequestIdle:
            requestState = SendNextBatch(0);
            break;
        case kRequestInFlight:
        {
            const uint32_t outcome = m_Outcome.load(std::memory_order_acquire);
            if (outcome == kOutcomeRetry)
            {
                // A stop does not wait for a retry. The batch's containers have not been dropped,
                // so they stay on disk.
                if (state == kStopped)
                    requestState = kRequestStopIdle;
                else if (state == kRunning)
                {
                    // Sets the timer that Update watches; the batch itself stays as built and is
                    // sent again from OnRetryTimer.
                    ScheduleRetry();
                    requestState = kRequestWaiting;
                }
                // While paused the outcome is left in place and the state stays in flight. The
                // step that Start schedules finds the same outcome and arms the retry then.
                handled = state != kPaused;
            }
            else if (outcome == kOutcomeAcknowledged)
            {
                OnBatchAcknowledged();
                handled = true;
                // A stop still sends what the queue handed over in phase 2, but it does not start
                // on further containers from the archive, which keep on disk.
                if (state != kStopped || m_ArchivePhase == 2)
                    requestState = SendNextBatch(0);
                else
                    requestState = kRequestStopIdle;
            }
            break;
        }
        case kRequestWaiting:
            // The same rule as after an acknowledgement. In phase 2 a stop does go on: the state
            // is not running, so the waiting batch is sent at once without waiting out its delay.
            if (state == kStopped && m_ArchivePhase != 2)
                requestState = kRequestStopIdle;
            else if (GetRetryDelaySeconds() == 0 || state != kRunning)
                requestState = OnRetryTimer();
            break;
        default:
            break;
    }
    // Stored before the answer is counted, so that a thread that sees the new count also sees the
    // state that followed from it.
    m_RequestState.store(requestState, std::memory_order_release);
    if (handled)
        m_AnswersHandled.fetch_add(1, std::memory_order_acq_rel);

    // The rest ends a stop, and it is reached only when no request is in flight or waiting. A
    // finished dispatcher returns here too, so a late step does not end it twice.
    if (state != kStopped || (requestState != kRequestIdle && requestState != kRequestStopIdle))
        return;
    // Asked at most once between two calls of Initialize, and only when containers have been
    // looked for at all.
    if (m_ArchivePhase != 0 && m_Listener != nullptr && m_StopNotified == 0)
    {
        m_StopNotified = 1;
        const bool goOn = m_Listener->OnDispatcherStopping();
        if (goOn && requestState != kRequestStopIdle)
        {
            // The listener queues its last events; this step runs after
            // them and sends them, or finishes when nothing came.
            ScheduleStep();
            return;
        }
    }
    {
        std::lock_guard<std::mutex> inFlight(m_InFlightMutex);
        std::lock_guard<std::mutex> client(m_ClientMutex);
        // Both locks are taken in the same order as in Send, the request in flight first, since
        // the opposite order could deadlock.
        m_Client.Abort();
    }
    ReplaceInFlight(nullptr);
    // Comes last because WaitForStop lets the stopping thread go as soon as it reads this value.
    m_RequestState.store(kRequestFinished, std::memory_order_release);
}

// ---------------------------------------------------------------------------
// Worker thread: building and sending a batch

uint32_t DataDispatcher::SendNextBatch(uint32_t expiredCount)
{
    const DispatcherConfig* config = m_Config.load(std::memory_order_acquire);
    if (config == nullptr)
        return kRequestIdle;
    ChunkedStringBuffer events;
    core::string sessionHeader;
    // Starts with the containers the caller has just given up; LoadNextContainer adds those it
    // finds expired while the batch is filled.
    m_BatchExpired = expiredCount;
    m_BatchBadContainers = 0;

    // A limit of 0 counts as 1, because FillBatch with no events left to take would stop at once
    // and no container would ever move on.
    const uint32_t eventsLimit = config->eventsPerRequest != 0 ? config->eventsPerRequest : 1;
    // The size limit is widened to 64 bits before it is multiplied: 512 KiB give 524288 bytes. A
    // limit of 0 stays 0, which FillBatch reads as no limit.
    FillBatch(eventsLimit, uint64_t(config->requestSizeLimitKiB) * 1024u, events, sessionHeader);

    m_ExpiredDropped += m_BatchExpired;
    m_Stats.expiredContainers.fetch_add(m_BatchExpired, std::memory_order_relaxed);
    m_Stats.badContainers.fetch_add(m_BatchBadContainers, std::memory_order_relaxed);

    if (m_Batch.taken == 0)
    {
        // Finding nothing to send ends the unbroken row of requests that the continuous limit
        // counts.
        m_ContinuousCount = 0;
        m_Stats.badEvents.fetch_add(m_Batch.invalid, std::memory_order_relaxed);
        // Containers used up by invalid events hold nothing to send.
        RemoveContainers();
        return kRequestIdle;
    }

    BuildBody(events, sessionHeader);
    m_Stats.events.fetch_add(m_Batch.taken, std::memory_order_relaxed);
    m_Stats.badEvents.fetch_add(m_Batch.invalid, std::memory_order_relaxed);
    ++m_ContinuousCount;
    SetRequestHeaders();
    // The number now stands in this request's header, so the count for the next request begins
    // again at 0.
    m_ExpiredDropped = 0;

    // With a limit of 10 the eleventh batch in a row has to wait. It is already built, so it goes
    // into the waiting state on the same timer as a retry, and OnRetryTimer only has to send it.
    // The count restarts at 1 because this batch opens the next row. A stop skips the pause, and a
    // 0 in either setting turns it off.
    if (GetState() != kStopped && config->continuousRequestLimit != 0 && config->continuousPauseSeconds != 0 &&
        m_ContinuousCount > config->continuousRequestLimit)
    {
        m_Stats.continuousLimitReached.fetch_add(1, std::memory_order_relaxed);
        m_ContinuousCount = 1;
        std::lock_guard<std::mutex> lock(m_TimerMutex);
        m_RetryDelay = config->continuousPauseSeconds;
        m_RetryStart = NowSecondsSinceStartup();
        return kRequestWaiting;
    }
    Send();
    return kRequestInFlight;
}

const core::string& DataDispatcher::ConfiguredUrl(uint32_t kind) const
{
    const DispatcherConfig* config = m_Config.load(std::memory_order_acquire);
    // Static, so that the reference returned without a configuration stays valid.
    static const core::string kNone;
    if (config == nullptr)
        return kNone;
    return kind == 1 ? config->urlKind1 : config->urlOtherKinds;
}

// Takes events from one container after another until a stop reason is set. All events of a batch
// share one session, one group and one session header. A container can be left half used in
// m_Current, and the next batch goes on from its dispatched position. The configuration must be
// there, which SendNextBatch has checked.
void DataDispatcher::FillBatch(uint32_t eventsLeft, uint64_t byteLimit, ChunkedStringBuffer& events, core::string& sessionHeader)
{
    const DispatcherConfig* config = m_Config.load(std::memory_order_acquire);
    m_Batch.Clear();
    m_Batch.kind = config->defaultBodyKind;
    uint64_t bytesUsed = 0;
    while (m_Batch.stopReason == kBatchOpen)
    {
        // Done before the limits are looked at, so a full batch may leave the next container
        // loaded for the batch after it.
        if (m_Current == nullptr)
            m_Current = LoadNextContainer();

        // A kind 3 batch ends after its one event; the kind only counts once
        // a container gave it (a default kind of 3 would otherwise send nothing).
        if (eventsLeft == 0)
            m_Batch.stopReason = kBatchEventLimit;
        else if (m_Batch.kind == 3 && m_Batch.taken != 0)
            m_Batch.stopReason = kBatchSingleEvent;
        else if (byteLimit != 0 && bytesUsed >= byteLimit)
            m_Batch.stopReason = kBatchByteLimit;
        else if (m_Current == nullptr)
            m_Batch.stopReason = kBatchNoContainer;
        if (m_Batch.stopReason != kBatchOpen)
            break;

        EventContainer& container = *m_Current;
        const core::string& name = container.GetName();
        const uint32_t session = SessionNumberOfName(name);
        // Counts changes of session, not distinct sessions: starting from 0, containers of
        // sessions 4, 4 and 5 add two.
        if (session != m_LastSessionSeen)
        {
            m_LastSessionSeen = session;
            m_Stats.sessions.fetch_add(1, std::memory_order_relaxed);
        }
        // Goes by events taken, not containers visited, so a container with nothing but invalid
        // events does not tie the batch to its session or group.
        const bool holdsEvents = m_Batch.taken != 0;
        if (holdsEvents && session != m_Batch.session)
        {
            // The container stays in m_Current, untouched, and opens the next batch.
            m_Batch.stopReason = kBatchOtherSession;
            break;
        }
        if (!holdsEvents)
            m_Batch.session = session;
        const core::string& group = container.GetGroup();
        if (holdsEvents && group != m_Batch.group)
        {
            m_Batch.stopReason = kBatchOtherGroup;
            break;
        }
        m_Batch.group = group;
        // Until an event is taken the header follows the container, so the
        // events always go out with their own session's header.
        if (!holdsEvents || sessionHeader.empty())
            sessionHeader = container.GetSessionHeader();

        // The kind and URL of the marker: its leading number when 0 to 3, and
        // the text after a "|".
        const long number = group.empty() ? -1 : LeadingNumber(group);
        // For example, "2|u" gives kind 2 and the URL u, while "7" gives the default kind and no
        // URL, so the configured one is filled in after the loop. An empty group also gives the
        // default kind.
        m_Batch.kind = number >= 0 && number <= 3 ? static_cast<uint32_t>(number) : config->defaultBodyKind;
        const size_t bar = group.find('|');
        m_Batch.url = bar != core::string::npos ? group.substr(bar + 1) : core::string();

        const uint32_t count = static_cast<uint32_t>(container.GetEventCount());
        // A position past the end is pulled back to count, so that count - start cannot wrap and n
        // becomes 0.
        const uint32_t start = std::min(container.GetDispatchedPosition(), count);
        const uint32_t n = std::min(eventsLeft, count - start);
        AppendResult appended;
        if (m_Batch.kind == 3)
        {
            if (n > 0)
            {
                const core::string& text = container.GetBlock().events[start];
                events.Append(text.c_str(), text.size());
                appended.taken = 1;
                appended.bytes = text.size();
            }
        }
        else
            appended = AppendEvents(container, start, n, byteLimit != 0 ? byteLimit - bytesUsed : 0, m_Batch.taken != 0, events);

        m_Batch.taken += appended.taken;
        m_Batch.invalid += appended.skipped;
        m_Batch.lastContainer = name;

        // Skipped events move the position as well, so they are not looked at again. With 10
        // events, a start of 4, 3 taken and 1 skipped, the position is 8 and two events are left.
        const uint32_t position = start + appended.taken + appended.skipped;
        if (position < count)
        {
            // The next batch still needs this container, which may be the queue's own one (see
            // OnContainerReady). The kept mark tells OnRetryTimer that the container is partly
            // used.
            container.SetInUse(true);
            container.SetKept(true);
            container.SetDispatchedPosition(position);
            // No event was taken or skipped, so the next one did not fit. Without a stop reason
            // here the loop would meet the same event again without end.
            if (appended.taken == 0 && appended.skipped == 0)
                m_Batch.stopReason = kBatchNextEventTooLarge;
        }
        else
        {
            // Only the name goes into the batch, and the stored container stays until the answer
            // is in. The name is copied before Clear, because it may refer into the container.
            m_Batch.containers.push_back(name);
            container.Clear();
            m_Current = nullptr;
            AdvanceContainer();
        }
        eventsLeft -= appended.taken;
        bytesUsed += appended.bytes;
    }
    m_Batch.bytes = bytesUsed;
    if (m_Batch.url.empty())
        m_Batch.url = ConfiguredUrl(m_Batch.kind);
}

// Appends up to count events, beginning at first, and leaves the container itself unchanged. A
// room of 0 means no limit; FillBatch stops on its byte limit before the remaining room could
// reach 0, so the two meanings do not clash. The result tells events taken, texts skipped as
// invalid and bytes written, separators included.
DataDispatcher::AppendResult DataDispatcher::AppendEvents(const EventContainer& container, uint32_t first, uint32_t count,
                                                          uint64_t room, bool batchHasEvents, ChunkedStringBuffer& events) const
{
    AppendResult result;
    const dynamic_array<core::string>& texts = container.GetBlock().events;
    for (uint32_t i = first; i < first + count; ++i)
    {
        const core::string& text = texts[i];
        if (!IsValidEventText(text))
        {
            ++result.skipped;
            continue;
        }
        // The test below compares with room - 1 to leave a byte for the comma or line end. With a
        // room of 100, an event may bring the total to 99 and its separator makes it 100; one byte
        // more and the event waits for the next batch.
        const uint64_t newSize = result.bytes + text.size();
        const bool separator = result.taken != 0 || batchHasEvents;
        // The first event of an empty batch goes whatever its size.
        if (separator && room != 0 && newSize > room - 1)
            break;
        if (m_Batch.kind == 1)
        {
            // Only kind 1 needs to know whether something came before, and that includes events
            // from an earlier container of the same batch.
            if (separator)
            {
                events.Append(",", 1);
                ++result.bytes;
            }
            events.Append(text.c_str(), text.size());
        }
        else
        {
            // Each event ends its own line here, whatever came before it, and the line end counts
            // towards the limit.
            events.Append(text.c_str(), text.size());
            events.Append("\n", 1);
            ++result.bytes;
        }
        result.bytes += text.size();
        ++result.taken;
    }
    return result;
}

void DataDispatcher::BuildBody(const ChunkedStringBuffer& events, const core::string& sessionHeader)
{
    const DispatcherConfig* config = m_Config.load(std::memory_order_acquire);
    core::string& body = m_Batch.body;
    body.clear();
    const core::string joined = events.ToString();
    if (m_Batch.kind == 3)
    {
        // The one event is the whole body; the session header is not sent along in it.
        body = joined;
        return;
    }
    if (m_Batch.kind == 1)
    {
        body.reserve(joined.size() + sessionHeader.size() + 32);
        body += '{';
        if (!sessionHeader.empty())
        {
            body += '"';
            body += config->headerKeyKind1;
            body += "\":";
            body += sessionHeader;
        }
        if (m_Batch.taken != 0)
        {
            if (!sessionHeader.empty())
                body += ',';
            body += '"';
            body += config->eventsKeyKind1;
            body += "\":";
            body += joined;
        }
        body += '}';
        return;
    }
    // Kinds 0 and 2: line-delimited, the header line first.
    if (!sessionHeader.empty())
    {
        // The header gets an object and a line of its own, ahead of the event lines, which already
        // end in line breaks.
        body += "{\"";
        body += config->headerKeyOtherKinds;
        body += "\":";
        body += sessionHeader;
        body += "}\n";
    }
    body += joined;
}

// Sets what stays the same for all attempts of a batch. A retry does not come through here, so it
// repeats the same body and the same data_block_id, which is a hash of that body. Send adds the
// headers that change.
void DataDispatcher::SetRequestHeaders()
{
    Hash128 hash;
    SpookyHash::Hash128(m_Batch.body.data(), m_Batch.body.size(), &hash.u64[0], &hash.u64[1]);
    std::lock_guard<std::mutex> lock(m_ClientMutex);
    m_Client.SetURL(m_Batch.url.c_str());
    m_Client.SetRequestHeader("Accept", "*/*");
    m_Client.SetRequestHeader("Content-Type", "application/json");
    m_Client.SetRequestHeader("event_count", UInt64ToString(m_Batch.taken).c_str());
    m_Client.SetBody(m_Batch.body.data(), m_Batch.body.size());
    m_Client.SetRequestHeader("data_block_id", Hash128ToString(hash).c_str());
    m_Client.SetRequestHeader("expired_session_dropped", UInt64ToString(m_ExpiredDropped).c_str());
}

void DataDispatcher::Send()
{
    // The first attempt counts as 1, and that is also what its data_retry_count header says.
    ++m_Batch.attempts;
    // Cleared before the request goes out. Clearing it later could wipe out the outcome of a
    // request that is answered quickly.
    m_Outcome.store(kOutcomeNone, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(m_ClientMutex);
        m_Client.SetRequestHeader("data_retry_count", UInt64ToString(m_Batch.attempts).c_str());
        m_Client.SetRequestHeader("continuous_request", UInt64ToString(m_ContinuousCount).c_str());
        m_Client.SetRequestHeader("request_ts", UInt64ToString(AnalyticsClock::MillisecondsSinceEpoch()).c_str());
    }
    // FinishRequest measures the response time from here.
    m_RequestStartMs.store(AnalyticsClock::MillisecondsSinceStartup(), std::memory_order_release);
    StoreMax(m_Stats.maxContinuousRequest, m_ContinuousCount);
    // Called before the locks below are taken, so the listener does not run under them.
    if (m_Listener != nullptr)
        m_Listener->OnRequestSending(m_Batch.body, m_Batch.url, m_Batch.attempts);

    int result = 0;
    VeltoWebRequest* previous = nullptr;
    {
        // Lock order: the request in flight, then the client.
        std::lock_guard<std::mutex> inFlight(m_InFlightMutex);
        std::lock_guard<std::mutex> client(m_ClientMutex);
        // The previous request lets go of the sink before a new one is awaited.
        m_Client.ReleaseRequest();
        m_Sink.Reset();
        // Set before Post, because the answer may arrive on the completion thread before Post has
        // returned; OnDownloadDone would otherwise ignore it.
        m_AwaitingResponse.store(1, std::memory_order_release);
        result = m_Client.Post();
        previous = m_InFlight;
        // A counted reference of its own, so that the stopping thread can abort the request under
        // m_InFlightMutex without using the client.
        m_InFlight = m_Client.GetRequest();
        if (m_InFlight != nullptr)
            m_InFlight->AddRef();
    }
    // As in ReplaceInFlight, the old request is released only after both locks are dropped.
    if (previous != nullptr)
        previous->Release();
    // A request that could not be made reports nothing: it ends here as a
    // transport failure, retried like one.
    if (result != 0 && m_AwaitingResponse.exchange(0, std::memory_order_acq_rel) == 1)
        FinishRequest(0, true);
}

// ---------------------------------------------------------------------------
// The request's completion thread

void DataDispatcher::OnDownloadDone(RestDownloader& downloader)
{
    // The flag goes from 1 to 0 once for each request. Either this callback or the failure path in
    // Send gets the 1 and finishes the request; a second or late report finds 0 and is dropped.
    if (m_AwaitingResponse.exchange(0, std::memory_order_acq_rel) == 0)
        return;
    // The worker leaves the client alone while the request is awaited.
    const uint32_t code = m_Client.GetResponseCode();
    FinishRequest(code, downloader.HasFailed());
}

// Turns the answer into statistics and an outcome for the worker. It runs on the completion
// thread, or on the worker when Post failed, and the batch may be read here because no step
// replaces it before the outcome is stored.
void DataDispatcher::FinishRequest(uint32_t responseCode, bool failed)
{
    const uint64_t now = AnalyticsClock::MillisecondsSinceStartup();
    const uint64_t start = m_RequestStartMs.load(std::memory_order_acquire);
    // A clock that went back counts as 0 ms, and a time too long for 32 bits is capped instead of
    // wrapping.
    const uint32_t elapsed = static_cast<uint32_t>(std::min<uint64_t>(now >= start ? now - start : 0, UINT32_MAX));
    m_Stats.lastResponse.store(responseCode, std::memory_order_relaxed);
    {
        // The maps are shared with WriteStatistics, which takes the same lock.
        std::lock_guard<std::mutex> lock(m_ResponseMutex);
        ++m_Stats.responseCount[responseCode];
        uint32_t& maximum = m_Stats.maxResponseMs[responseCode];
        maximum = std::max(maximum, elapsed);
        uint32_t& minimum = m_Stats.minResponseMs[responseCode];
        // A minimum of 0 means that none is recorded for this code yet, so a later 0 must not
        // replace a real time.
        if (minimum == 0 || (elapsed != 0 && elapsed < minimum))
            minimum = elapsed;
    }
    // A complete answer of 200 is acknowledged. So is 404, even when the transfer failed, because
    // the refusal is final. A 200 whose transfer failed, any code from 500 up, and 0 for no answer
    // at all are retried.
    uint32_t outcome = kOutcomeRetry;
    if (responseCode >= 1 && responseCode <= 499 && !failed)
        outcome = kOutcomeAcknowledged;
    else if (responseCode >= 400 && responseCode <= 499)
        outcome = kOutcomeAcknowledged;
    if (m_Listener != nullptr)
        m_Listener->OnRequestDone(m_Batch.body, m_Batch.url, m_Batch.attempts, responseCode);
    // Last: once the outcome is there, any step (a timer tick, a pause) may
    // act on it and build the next batch in place of this one.
    m_Outcome.store(outcome, std::memory_order_release);
    ScheduleStep();
}

// ---------------------------------------------------------------------------
// Worker thread: after the answer

void DataDispatcher::OnBatchAcknowledged()
{
    m_Stats.dispatchedEvents.fetch_add(m_Batch.taken, std::memory_order_relaxed);
    // Invalid events count as dropped only now, since their containers are removed together with
    // the delivered ones.
    m_Stats.droppedBadEvents.fetch_add(m_Batch.invalid, std::memory_order_relaxed);
    StoreMax(m_Stats.maxDispatchedEvents, m_Batch.taken);
    StoreMinNonZero(m_Stats.minDispatchedEvents, m_Batch.taken);
    const uint64_t bytes = m_Batch.body.size();
    m_Stats.dispatchedBytes.fetch_add(bytes, std::memory_order_relaxed);
    StoreMax(m_Stats.maxDispatchedBytes, bytes);
    StoreMinNonZero(m_Stats.minDispatchedBytes, bytes);
    m_Stats.dispatchedContainers.fetch_add(static_cast<uint32_t>(m_Batch.containers.size()), std::memory_order_relaxed);
    // Several batches in a row from one session count it once.
    if (m_Batch.session != m_LastDispatchedSession)
    {
        m_LastDispatchedSession = m_Batch.session;
        m_Stats.dispatchedSessions.fetch_add(1, std::memory_order_relaxed);
    }
    StoreMax(m_Stats.maxRetries, m_Batch.attempts);
    // The container is only partly delivered. Saving its position keeps the delivered events from
    // being sent again when it is loaded from disk later.
    if (m_Current != nullptr && m_Current->GetDispatchedPosition() != 0)
        m_Current->SavePosition();
    // The containers used up by this batch leave the disk only here, after the answer, so a failed
    // request loses nothing.
    RemoveContainers();
    {
        // A success ends the backoff: the next failure starts again with the first delay.
        std::lock_guard<std::mutex> lock(m_TimerMutex);
        m_RetryDelay = 0;
        m_RetryIndex = 0;
    }
    // The outcome has been dealt with; None keeps a later step from handling the same answer
    // twice.
    m_Outcome.store(kOutcomeNone, std::memory_order_release);
}

void DataDispatcher::ScheduleRetry()
{
    const DispatcherConfig* config = m_Config.load(std::memory_order_acquire);
    std::lock_guard<std::mutex> lock(m_TimerMutex);
    uint32_t delay = kDefaultRetryDelaySeconds;
    if (config != nullptr && !config->retryDelaysSeconds.empty())
    {
        const size_t last = config->retryDelaysSeconds.size() - 1;
        // The index can lie past the end when Start has brought in a shorter list since the last
        // failure.
        if (m_RetryIndex > last)
            m_RetryIndex = static_cast<uint32_t>(last);
        // With delays of 10, 30 and 60, failures in a row wait 10, 30, 60, 60 seconds and so on. A
        // 0 in the list leaves the default in place.
        if (config->retryDelaysSeconds[m_RetryIndex] != 0)
            delay = config->retryDelaysSeconds[m_RetryIndex];
        // The last delay repeats.
        if (m_RetryIndex < last)
            ++m_RetryIndex;
    }
    m_RetryDelay = delay;
    m_RetryStart = NowSecondsSinceStartup();
}

uint32_t DataDispatcher::OnRetryTimer()
{
    {
        std::lock_guard<std::mutex> lock(m_TimerMutex);
        // A pause or a stop gets here before the time is up, so the delay may still be set and has
        // to be cleared.
        m_RetryDelay = 0;
    }
    // The last container taken decides for the whole batch, since containers from the archive are
    // taken in id order.
    if (IsExpired(m_Batch.lastContainer.c_str()))
    {
        // Too old to send: the batch is given up and the next one built.
        if (m_Current != nullptr && m_Current->IsKept())
        {
            // A partly used container is not among the batch's names. Once it is let go,
            // LoadNextContainer meets its name again, finds it expired and drops and counts it
            // there. A container that is not marked as kept stays for the next batch.
            m_Current->Clear();
            m_Current = nullptr;
        }
        const uint32_t expired = static_cast<uint32_t>(m_Batch.containers.size());
        RemoveContainers();
        return SendNextBatch(expired);
    }
    // The batch goes out again as it was built; only the attempt number and the other headers
    // written by Send change.
    Send();
    return kRequestInFlight;
}

// Clears the list as well, so that a second call does not drop the same containers again.
void DataDispatcher::RemoveContainers()
{
    for (const core::string& name : m_Batch.containers)
        DropContainer(name.c_str());
    m_Batch.containers.clear();
}

void DataDispatcher::DropContainer(const char* name)
{
    // Marked before it is deleted: if the deletion fails, LoadNextContainer recognises the mark
    // and does not send the events a second time.
    EventContainer::MarkDispatched(m_ArchiveFolder.c_str(), name);
    EventContainer::Delete(m_ArchiveFolder.c_str(), name);
}

// ---------------------------------------------------------------------------
// Worker thread: choosing containers

bool DataDispatcher::IsExpired(const char* name) const
{
    const DispatcherConfig* config = m_Config.load(std::memory_order_acquire);
    if (config == nullptr)
        return false;
    const uint32_t created = EventContainer::CreationSecondsOfName(name);
    // With an expiry of 86400 seconds, an age of 86400 has expired and 86399 has not. A creation
    // time of 0 never expires, nor does one in the future, for which the subtraction would wrap.
    const uint32_t now = NowSecondsSinceEpoch();
    // An expiry of 0 wraps to the largest limit: nothing expires.
    return created != 0 && created <= now && now - created > config->containerExpirySeconds - 1u;
}

bool DataDispatcher::NextContainerName(core::string& name)
{
    if (m_ArchivePhase == 0)
    {
        m_ArchivePhase = 1;
        PathSet paths;
        // Leaving out hidden and visible files leaves the folders, each of which is taken as a
        // container.
        ListFolderContents(m_ArchiveFolder.c_str(), kListingSkipHiddenFiles | kListingSkipVisibleFiles, paths);
        m_PastContainers.clear();
        for (const core::string& path : paths)
            m_PastContainers.push_back(GetLastPathNameComponent(std::string_view(path.c_str(), path.size())));
        // Sorting by id sets the order of sending and brings equal ids together, which the removal
        // of duplicates below needs because it compares neighbours only. Of several with the same
        // id, the one listed first stays.
        std::stable_sort(m_PastContainers.begin(), m_PastContainers.end(), [](const core::string& a, const core::string& b) {
            return EventContainer::IdOfName(a.c_str()) < EventContainer::IdOfName(b.c_str());
        });
        auto last = std::unique(m_PastContainers.begin(), m_PastContainers.end(), [](const core::string& a, const core::string& b) {
            return EventContainer::IdOfName(a.c_str()) == EventContainer::IdOfName(b.c_str());
        });
        m_PastContainers.erase(last, m_PastContainers.end());
        m_Stats.foundPastContainers.fetch_add(static_cast<uint32_t>(m_PastContainers.size()), std::memory_order_relaxed);
        m_PastCursor = 0;
    }
    if (m_ArchivePhase == 1)
    {
        if (m_PastCursor < m_PastContainers.size())
        {
            const core::string& candidate = m_PastContainers[m_PastCursor];
            // From the container the queue fills now on, everything comes
            // through the queue's hand-overs.
            if (candidate != m_LiveContainer)
            {
                name = candidate;
                return true;
            }
        }
        // The archive is done with, and only Initialize sets the phase back. The call goes
        // straight on to the hand-overs, so the change of phase does not cost the caller an empty
        // answer.
        m_PastContainers.clear();
        m_PastCursor = 0;
        m_ArchivePhase = 2;
    }
    if (m_HandedOver.empty())
        return false;
    // The name is only read here. AdvanceContainer takes it off the list once the container is
    // used up or dropped, so until then each call gives the same name.
    name = m_HandedOver[0];
    return true;
}

// Moves past the container that NextContainerName last gave. It must be called once for each
// container that is finished, whether its events were taken or it was thrown away.
void DataDispatcher::AdvanceContainer()
{
    if (m_ArchivePhase == 1)
    {
        ++m_PastCursor;
        if (m_PastCursor >= m_PastContainers.size())
        {
            m_PastContainers.clear();
            m_PastCursor = 0;
        }
    }
    else if (m_ArchivePhase == 2 && !m_HandedOver.empty())
        m_HandedOver.erase(m_HandedOver.begin());
    m_Stats.containers.fetch_add(1, std::memory_order_relaxed);
}

// Drops containers that cannot be sent until one loads. Expiry and the dispatched mark are checked
// first, as they do not need the events to be read. The result points to m_OwnContainer, so only
// one archived container is loaded at a time, or null when no name is left.
EventContainer* DataDispatcher::LoadNextContainer()
{
    core::string name;
    while (NextContainerName(name))
    {
        m_OwnContainer.Clear();
        if (IsExpired(name.c_str()))
            ++m_BatchExpired;
        else if (EventContainer::IsDispatched(m_ArchiveFolder.c_str(), name.c_str()))
            m_Stats.droppedContainers.fetch_add(1, std::memory_order_relaxed);
        else if (m_OwnContainer.Load(name.c_str(), m_ReadBuffer, m_ReadBufferSize))
            return &m_OwnContainer;
        else
            ++m_BatchBadContainers;
        // Without the drop and the advance the loop would be given the same name again.
        m_OwnContainer.Clear();
        DropContainer(name.c_str());
        AdvanceContainer();
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Worker thread: the event queue's notifications

void DataDispatcher::OnContainerPersisted(EventContainer& container)
{
    // The queue is still filling this container, so NextContainerName ends the archive list when
    // it comes to this name.
    m_LiveContainer = container.GetName();
}

void DataDispatcher::OnContainerReady(EventContainer& container)
{
    // The listener sees the events first, because sending below may already clear the container.
    if (m_Listener != nullptr)
        m_Listener->OnContainerQueued(container.GetSessionHeader(), container.GetBlock().events, container.GetBlock().flags);
    m_LiveContainer.clear();
    m_Stats.receivedRecentContainers.fetch_add(1, std::memory_order_relaxed);
    // Added even when the container is sent directly below: AdvanceContainer later takes the name
    // off the front of this list, and a size of 1 shows that nothing older is waiting.
    m_HandedOver.push_back(container.GetName());
    // Nothing else waits: send straight from the queue's container, no
    // reload from disk. Without a configuration nothing would take it, and
    // the queue reuses its container at once.
    if (m_ArchivePhase == 2 && GetRequestState() == kRequestIdle && m_HandedOver.size() == 1 && m_Current == nullptr &&
        m_Config.load(std::memory_order_acquire) != nullptr)
    {
        m_Current = &container;
        // This runs on the worker like any step, so no other step can change the request state in
        // between.
        m_RequestState.store(SendNextBatch(0), std::memory_order_release);
    }
}

// ---------------------------------------------------------------------------
// Statistics

void DataDispatcher::WriteStatistics(JsonTransferWriter& writer) const
{
    // Each counter is read by itself without a common lock, so numbers written while requests go
    // on need not belong to the same moment.
    const auto u32 = [&writer](const std::atomic<uint32_t>& value, const char* name) {
        writer.Transfer(value.load(std::memory_order_relaxed), name);
    };
    const auto u64 = [&writer](const std::atomic<uint64_t>& value, const char* name) {
        writer.Transfer(value.load(std::memory_order_relaxed), name);
    };
    u32(m_Stats.foundPastContainers, "found_past_containers");
    u32(m_Stats.receivedRecentContainers, "received_recent_containers");
    u64(m_Stats.dispatchedBytes, "dispatched_bytes");
    u64(m_Stats.minDispatchedBytes, "min_dispatched_bytes");
    u64(m_Stats.maxDispatchedBytes, "max_dispatched_bytes");
    u32(m_Stats.dispatchedEvents, "dispatched_events");
    u32(m_Stats.minDispatchedEvents, "min_dispatched_events");
    u32(m_Stats.maxDispatchedEvents, "max_dispatched_events");
    u32(m_Stats.dispatchedContainers, "dispatched_containers");
    u32(m_Stats.dispatchedSessions, "dispatched_sessions");
    u32(m_Stats.maxRetries, "max_retries");
    u32(m_Stats.sessions, "sessions");
    u32(m_Stats.containers, "containers");
    u32(m_Stats.events, "events");
    u32(m_Stats.badContainers, "bad_containers");
    u32(m_Stats.expiredContainers, "expired_containers");
    u32(m_Stats.badEvents, "bad_events");
    u32(m_Stats.droppedBadEvents, "dropped_bad_events");
    u32(m_Stats.droppedContainers, "dropped_containers");
    u32(m_Stats.maxContinuousRequest, "max_continuous_request");
    u32(m_Stats.continuousLimitReached, "continuous_limit_reached");
    {
        std::lock_guard<std::mutex> lock(m_ResponseMutex);
        // Writes one object with a field for each response code, the code itself being the field
        // name: two answers of 200 appear under "response" as "200" with the value 2. Code 0
        // stands for requests that got no answer.
        const auto byCode = [&writer](const std::map<uint32_t, uint32_t>& values, const char* name) {
            writer.TransferWith(name, kNoFieldMetaFlags, [&] {
                for (const auto& entry : values)
                    writer.Transfer(entry.second, UInt64ToString(entry.first).c_str());
            });
        };
        byCode(m_Stats.responseCount, "response");
        byCode(m_Stats.minResponseMs, "min_response_in_ms");
        byCode(m_Stats.maxResponseMs, "max_response_in_ms");
    }
    u32(m_Stats.lastResponse, "last_response");
}
