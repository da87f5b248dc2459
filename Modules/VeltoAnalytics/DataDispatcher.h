#pragma once

#include <cstdint>

#include "Modules/VeltoAnalytics/RestDownloader.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class CloudJobWorker;
class EventContainer;
class JsonTransferWriter;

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
    // after 2 s).
    bool Stop();
    void ResetRetryBackoff();
    void Update();

    // Worker thread.
    void OnContainerPersisted(EventContainer& container) override;
    void OnContainerReady(EventContainer& container) override;
    // The request's completion thread.
    void OnDownloadDone(RestDownloader& downloader) override;

    // The statistics as members of the writer's current object.
    void WriteStatistics(JsonTransferWriter& writer) const;

    // Filled by the dispatcher's own change.
private:
};
