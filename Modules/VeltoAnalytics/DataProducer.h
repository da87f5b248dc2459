#pragma once

#include <atomic>
#include <cstdint>
#include <map>

#include "Modules/VeltoAnalytics/EventContainer.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/CoreString.h"

class CloudJobWorker;
class DataProducer;
class IDataProducerListener;
class JsonTransferWriter;

// One event on its way into a container: made by the analytics object, read
// by the queue on the worker thread.
struct QueuedEvent
{
    core::string eventName; // counted per name
    core::string json;
    core::string groupUrl;  // the URL of a kind 3 event
    uint32_t flags = 0;     // the EventContainerFlags bits
    DataProducer* owner = nullptr;
    uint32_t bodyKind = 0;  // 2 and 3 frame the events apart
    std::atomic<int32_t> refCount{1};

    void Retain() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the record when the last reference goes.
    void Release();
};

// The event queue of the dispatcher service: fills one of its two
// containers with events on the worker thread, saves containers when asked
// and hands full ones to its listener, the dispatcher.
class DataProducer
{
public:
    enum State : uint32_t
    {
        kShutDown = 0,
        kRunning = 1,
        kPaused = 2,
        kStopped = 3,
    };

    DataProducer();
    ~DataProducer();
    DataProducer(const DataProducer&) = delete;
    DataProducer& operator=(const DataProducer&) = delete;

    // Main thread.
    bool Initialize(const char* archiveFolder, CloudJobWorker* worker);
    void SetListener(IDataProducerListener* listener);
    bool Start(const char* sessionHeader, int32_t eventsPerContainer, uint32_t flushIntervalSeconds);
    bool Pause();
    bool Stop();
    bool Shutdown();
    void SetSessionHeader(const char* header);
    void Update();
    void FlushNow();
    // Any thread; takes a reference while the event waits for the worker.
    bool QueueEvent(QueuedEvent* event);

    State GetState() const;
    // Worker thread.
    void WriteStatistics(JsonTransferWriter& writer) const;

    // Worker thread (tests read them once the worker is idle).
    static constexpr uint32_t kNoContainer = 2;
    uint32_t GetCurrentContainerIndex() const { return m_Current; }
    const EventContainer& GetContainer(uint32_t index) const { return m_Containers[index & 1u]; }
    EventContainer& GetContainer(uint32_t index) { return m_Containers[index & 1u]; }
    uint64_t GetQueuedEventCount() const { return m_QueuedEvents; }
    uint64_t GetHandedOverCount() const { return m_HandedOverContainers; }
    // Seconds; 0 while no flush timer runs (any thread).
    uint32_t GetFlushTimer() const { return m_FlushTimer.load(std::memory_order_acquire); }

private:
    static void ProcessEventJob(void* data);
    static void FlushJob(void* data);
    static void FlushCheckJob(void* data);

    // Worker thread.
    void ProcessEvent(const QueuedEvent& event);
    void OpenContainer();
    void Flush();
    void HandOver(EventContainer& container);
    void FlushCheck();
    // Main thread.
    void RequestFlush();
    bool ScheduleSelf(void (*job)(void*));

    std::atomic<uint32_t> m_State{kShutDown};
    std::atomic<int32_t> m_EventsPerContainer{0};
    std::atomic<uint32_t> m_FlushInterval{0};
    std::atomic<uint8_t> m_SessionChanged{0};
    core::string m_SessionHeader; // guarded by m_Mutex
    Mutex m_Mutex;
    CloudJobWorker* m_Worker = nullptr;
    IDataProducerListener* m_Listener = nullptr;
    EventContainer m_Containers[2];
    uint32_t m_Current = kNoContainer;
    // Armed by the worker, fired and cleared by the main thread.
    std::atomic<uint32_t> m_FlushTimer{0};
    std::atomic<uint8_t> m_FlushRequested{0};
    std::atomic<uint32_t> m_TimerStart{0};
    uint64_t m_QueuedEvents = 0;
    uint64_t m_HandedOverContainers = 0;
    std::map<core::string, uint64_t> m_EventNameCounts;
};
