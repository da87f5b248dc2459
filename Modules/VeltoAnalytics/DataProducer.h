#pragma once

#include <atomic>
#include <cstdint>

#include "Modules/VeltoAnalytics/EventContainer.h"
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

    // Filled by the queue's own change.
private:
};
