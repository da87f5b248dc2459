#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Modules/VeltoAnalytics/CloudJobWorker.h"
#include "Modules/VeltoAnalytics/DataDispatcher.h"
#include "Modules/VeltoAnalytics/DataProducer.h"
#include "Modules/VeltoAnalytics/RestDownloader.h"
#include "Modules/VeltoAnalytics/WebFileDownloader.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class JsonTransferWriter;

enum DispatcherServiceType : uint32_t
{
    kDispatcherServiceUnknownType = 0,
    kDispatcherServiceAnalytics = 1,
    kDispatcherServiceEditor = 2,
};

// What the dispatcher service tells the analytics object.
class IDispatcherServiceListener
{
public:
    // The request's completion thread.
    virtual void OnConfigResponse(const core::string& fileName, const core::string& etag, bool changed, int32_t responseCode) = 0;
    // The worker thread (ReadFileAsync).
    virtual void OnConfigLoaded(const core::string& fileName, const core::string& content, bool success) = 0;
    virtual bool OnDispatcherStats() = 0;
    virtual void OnRequestSending(const core::string& body, const core::string& url, uint32_t attempt) = 0;
    virtual void OnRequestDone(const core::string& body, const core::string& url, uint32_t attempt, uint32_t responseCode) = 0;
    virtual void OnContainerQueued(const core::string& sessionHeader, const dynamic_array<core::string>& events,
                                   dynamic_array<uint32_t> eventFlags) = 0;
    virtual ~IDispatcherServiceListener() = default;
};

// The analytics object's gateway to disk and network: its folder under the
// persistent data path, the "CloudJob" worker, the event queue, the
// dispatcher and one file download at a time.
class DispatcherService : public IRestDownloaderListener, public IDataDispatcherListener
{
public:
    DispatcherService();
    ~DispatcherService() override;
    DispatcherService(const DispatcherService&) = delete;
    DispatcherService& operator=(const DispatcherService&) = delete;

    void SetType(DispatcherServiceType type);
    void SetListener(IDispatcherServiceListener* listener);
    // flags: bit 0 deletes the archive folder, bit 1 the whole service folder.
    bool Initialize(const char* identifier, uint32_t flags);
    bool Shutdown();
    bool IsStarted() const;

    bool StartEventQueue(const char* sessionHeader, int32_t eventsPerContainer, uint32_t flushIntervalSeconds);
    bool PauseEventQueue();
    bool StopEventQueue();
    bool QueueEvent(QueuedEvent* event);
    bool FlushEvents();
    // extraHeaders: name, value, name, value ... The configuration is copied
    // into the service's record on the worker, ahead of the dispatcher's
    // next step.
    bool StartDispatching(const DispatcherConfig& config, const dynamic_array<core::string>& extraHeaders);
    bool PauseDispatching();
    // Runs on the worker, after what was scheduled before.
    bool ResetRetryBackoff();
    // Per frame, main thread.
    void Update();

    bool DownloadFile(const char* fileName, const char* url, const dynamic_array<core::string>& extraHeaders, const char* body);
    bool WriteFile(const char* fileName, const void* bytes, size_t length);
    bool ReadFile(const char* fileName, core::string& text);
    bool ReadFileAsync(const char* fileName);
    // On the worker (the dispatcher's stop asks its listener there), or
    // while the worker is idle: the queue's counters live there.
    void WriteStatistics(JsonTransferWriter& writer);

    DataProducer& GetEventQueue() { return m_EventQueue; }
    DataDispatcher& GetDispatcher() { return m_Dispatcher; }
    CloudJobWorker& GetWorker() { return m_Worker; }
    const core::string& GetServiceFolder() const { return m_ServiceFolder; }
    const core::string& GetArchiveFolder() const { return m_ArchiveFolder; }

    // IRestDownloaderListener: the end of the file download.
    void OnDownloadDone(RestDownloader& downloader) override;
    // IDataDispatcherListener: forwarded to the listener.
    bool OnDispatcherStopping() override;
    void OnRequestSending(const core::string& body, const core::string& url, uint32_t attempt) override;
    void OnRequestDone(const core::string& body, const core::string& url, uint32_t attempt, uint32_t responseCode) override;
    void OnContainerQueued(const core::string& sessionHeader, const dynamic_array<core::string>& events,
                           const dynamic_array<uint32_t>& eventFlags) override;

    DispatcherServiceType GetType() const { return m_Type; }
    const core::string& GetTypeName() const { return m_TypeName; }
    const core::string& GetIdentifier() const { return m_Identifier; }
    // The service's copy, which the dispatcher reads (worker thread).
    const DispatcherConfig& GetConfig() const { return m_Config; }
    uint32_t GetConfigResponse() const { return m_ConfigResponse.load(std::memory_order_acquire); }

    static constexpr size_t kReadBufferSize = 2048;

private:
    struct ReadRequest;
    struct ConfigUpdate;
    static void ReadFileJob(void* data);
    static void ApplyConfigJob(void* data);
    static void ResetRetryBackoffJob(void* data);
    // Lets the current download go: no callback of it reaches the service
    // afterwards.
    void DropDownload();

    DispatcherServiceType m_Type = kDispatcherServiceUnknownType;
    core::string m_Identifier;
    core::string m_TypeName;
    core::string m_ServiceFolder;
    core::string m_ArchiveFolder;
    DispatcherConfig m_Config;
    CloudJobWorker m_Worker;
    DataProducer m_EventQueue;
    DataDispatcher m_Dispatcher;
    char* m_ReadBuffer = nullptr;
    std::atomic<uint32_t> m_Started{0};
    std::atomic<uint32_t> m_ConfigResponse{0};
    std::atomic<uint64_t> m_DownloadStart{0};
    std::atomic<uint64_t> m_ConfigTime{0};
    // Guards m_Download between the main thread and the download's
    // completion thread.
    Mutex m_DownloadMutex;
    WebRequestFileDownloader* m_Download = nullptr;
    // Downloads let go while their request was still running; freed with
    // the service, when no late callback of theirs can be under way.
    dynamic_array<WebRequestFileDownloader*> m_RetiredDownloads;
    IDispatcherServiceListener* m_Listener = nullptr;
};
