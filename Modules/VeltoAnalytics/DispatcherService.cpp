#include "Modules/VeltoAnalytics/DispatcherService.h"

#include <cstring>
#include <new>

#include "Modules/VeltoAnalytics/AnalyticsClock.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/File/ApplicationFolders.h"
#include "Runtime/File/FileEntry.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Serialize/Json/JsonTransferWriter.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
const char* TypeName(DispatcherServiceType type)
{
    switch (type)
    {
        case kDispatcherServiceAnalytics:
            return "Analytics";
        case kDispatcherServiceEditor:
            return "Editor";
        default:
            return "UnknownType";
    }
}

// The identifier names one folder below "Velto": a separator or a dot
// folder would put the service's folder, which flag 2 deletes with all its
// content, somewhere else.
bool IsFolderName(const char* name)
{
    if (name == nullptr)
        return true;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    return std::strpbrk(name, "/\\") == nullptr;
}

void DestroyDownloader(WebRequestFileDownloader* downloader)
{
    if (downloader == nullptr)
        return;
    downloader->~WebRequestFileDownloader();
    VELTO_FREE(kMemCloudService, downloader);
}
} // namespace

// One background read: the file's name, read on the worker.
struct DispatcherService::ReadRequest
{
    DispatcherService* service;
    core::string fileName;
};

// The configuration the dispatcher is started with, copied into the
// service's record on the worker, where the dispatcher reads it.
struct DispatcherService::ConfigUpdate
{
    DispatcherService* service;
    DispatcherConfig config;
};

DispatcherService::DispatcherService() : m_TypeName(TypeName(kDispatcherServiceUnknownType))
{
}

DispatcherService::~DispatcherService()
{
    Shutdown();
    for (WebRequestFileDownloader* downloader : m_RetiredDownloads)
        DestroyDownloader(downloader);
    m_RetiredDownloads.clear();
}

void DispatcherService::SetType(DispatcherServiceType type)
{
    m_Type = type;
    m_TypeName.assign(TypeName(type));
}

void DispatcherService::SetListener(IDispatcherServiceListener* listener)
{
    m_Listener = listener;
}

bool DispatcherService::IsStarted() const
{
    return m_Started.load(std::memory_order_acquire) != 0;
}

bool DispatcherService::Initialize(const char* identifier, uint32_t flags)
{
    if (IsStarted() || !IsFolderName(identifier))
        return false;
    core::string base = Application::GetPersistentDataPath();
    if (base.empty())
        base = Application::GetTemporaryCachePath();
    // Without either folder the service's would be "/Velto/...", at the
    // root of the file system.
    if (base.empty())
        return false;
    m_Identifier.assign(identifier != nullptr ? identifier : "");
    m_ServiceFolder = Format("%s%c%s%c%s%c%s", base.c_str(), '/', "Velto", '/', m_Identifier.c_str(), '/', m_TypeName.c_str());
    if ((flags & 2u) != 0 && PathExists(m_ServiceFolder.c_str()))
        DeleteFileOrDirectory(m_ServiceFolder.c_str(), true);
    m_ArchiveFolder = AppendPathName(m_ServiceFolder.c_str(), kArchivedEventsFolderName);
    if ((flags & 1u) != 0 && PathExists(m_ArchiveFolder.c_str()))
        DeleteFileOrDirectory(m_ArchiveFolder.c_str(), true);
    if (!DirectoryExists(m_ArchiveFolder.c_str()))
        CreateDirectoryRecursive(m_ArchiveFolder.c_str());

    m_Worker.Create();
    if (m_ReadBuffer == nullptr)
        m_ReadBuffer = static_cast<char*>(VELTO_MALLOC_ALIGNED(kMemCloudService, kReadBufferSize, 16));

    m_EventQueue.Initialize(m_ArchiveFolder.c_str(), &m_Worker);
    m_Dispatcher.Initialize(m_ArchiveFolder.c_str(), m_ReadBuffer, kReadBufferSize, &m_Worker);
    m_Dispatcher.SetListener(this);
    m_EventQueue.SetListener(&m_Dispatcher);
    m_Started.store(1, std::memory_order_release);
    return true;
}

bool DispatcherService::Shutdown()
{
    if (!IsStarted())
        return false;
    m_Started.store(0, std::memory_order_release);
    m_EventQueue.Shutdown();
    m_Dispatcher.Stop();
    m_Worker.Shutdown();
    if (m_ReadBuffer != nullptr)
        VELTO_FREE(kMemCloudService, m_ReadBuffer);
    m_ReadBuffer = nullptr;
    DropDownload();
    return true;
}

void DispatcherService::DropDownload()
{
    WebRequestFileDownloader* downloader = nullptr;
    {
        Mutex::AutoUnlock lock(m_DownloadMutex);
        downloader = m_Download;
        m_Download = nullptr;
    }
    if (downloader == nullptr)
        return;
    WebRequestRestClient& client = downloader->GetClient();
    // Done: every callback of its request is over, it can go at once.
    if (client.IsDone())
    {
        DestroyDownloader(downloader);
        return;
    }
    if (WebRequestDownloadHandler* handler = client.GetDownloadHandler())
        handler->Detach();
    client.Abort();
    // The detach waits for a callback running on another thread, but not for
    // one on this thread's own stack (a download replaced from within its
    // own notice), which may still be on its way through the downloader.
    m_RetiredDownloads.push_back(downloader);
}

bool DispatcherService::StartEventQueue(const char* sessionHeader, int32_t eventsPerContainer, uint32_t flushIntervalSeconds)
{
    return IsStarted() && m_EventQueue.Start(sessionHeader, eventsPerContainer, flushIntervalSeconds);
}

bool DispatcherService::PauseEventQueue()
{
    return IsStarted() && m_EventQueue.Pause();
}

bool DispatcherService::StopEventQueue()
{
    return IsStarted() && m_EventQueue.Stop();
}

bool DispatcherService::QueueEvent(QueuedEvent* event)
{
    return IsStarted() && m_EventQueue.QueueEvent(event);
}

bool DispatcherService::FlushEvents()
{
    if (!IsStarted() || m_EventQueue.GetState() == DataProducer::kShutDown)
        return false;
    m_EventQueue.FlushNow();
    return true;
}

void DispatcherService::ApplyConfigJob(void* data)
{
    ConfigUpdate* update = static_cast<ConfigUpdate*>(data);
    update->service->m_Config = update->config;
    delete update;
}

bool DispatcherService::StartDispatching(const DispatcherConfig& config, const dynamic_array<core::string>& extraHeaders)
{
    if (!IsStarted())
        return false;
    // The copy is a job ahead of the dispatcher's first step, so it never
    // changes the record under a step that is reading it.
    ConfigUpdate* update = new ConfigUpdate{this, {}};
    update->config = config;
    if (!m_Worker.Schedule(&ApplyConfigJob, update))
    {
        delete update;
        return false;
    }
    return m_Dispatcher.Start(&m_Config, extraHeaders);
}

bool DispatcherService::PauseDispatching()
{
    return IsStarted() && m_Dispatcher.Pause();
}

void DispatcherService::ResetRetryBackoffJob(void* data)
{
    static_cast<DispatcherService*>(data)->m_Dispatcher.ResetRetryBackoff();
}

bool DispatcherService::ResetRetryBackoff()
{
    // On the worker, like the configuration copy whose retry table the
    // reset reads: in order after it, and never while it is being written.
    return IsStarted() && m_Worker.Schedule(&ResetRetryBackoffJob, this);
}

void DispatcherService::Update()
{
    if (!IsStarted())
        return;
    m_EventQueue.Update();
    m_Dispatcher.Update();
}

bool DispatcherService::DownloadFile(const char* fileName, const char* url, const dynamic_array<core::string>& extraHeaders, const char* body)
{
    if (!IsStarted())
        return false;
    DropDownload();

    WebRequestFileDownloader* downloader =
        new (VELTO_MALLOC(kMemCloudService, sizeof(WebRequestFileDownloader))) WebRequestFileDownloader(this);
    if (!downloader->Start(m_ServiceFolder.c_str(), fileName, url))
    {
        DestroyDownloader(downloader);
        return false;
    }
    WebRequestRestClient& client = downloader->GetClient();
    for (size_t i = 0; i + 1 < extraHeaders.size(); i += 2)
        client.SetRequestHeader(extraHeaders[i].c_str(), extraHeaders[i + 1].c_str());
    downloader->SetRequestBody(body);
    m_DownloadStart.store(AnalyticsClock::MillisecondsSinceStartup(), std::memory_order_release);
    {
        // In place before sending: the completion may come on another
        // thread at once, or on this one when there is no job queue.
        Mutex::AutoUnlock lock(m_DownloadMutex);
        m_Download = downloader;
    }
    if (downloader->Send() == 0)
        return true;
    // Refused before it went out: no answer will come, so the caller must
    // not wait for one.
    {
        Mutex::AutoUnlock lock(m_DownloadMutex);
        if (m_Download == downloader)
            m_Download = nullptr;
    }
    DestroyDownloader(downloader);
    return false;
}

void DispatcherService::OnDownloadDone(RestDownloader& downloader)
{
    core::string fileName;
    core::string etag;
    bool changed = true;
    uint32_t code = 0;
    {
        Mutex::AutoUnlock lock(m_DownloadMutex);
        if (m_Download == nullptr || static_cast<RestDownloader*>(m_Download) != &downloader || !IsStarted())
            return;
        m_ConfigTime.store(AnalyticsClock::MillisecondsSinceStartup() - m_DownloadStart.load(std::memory_order_acquire),
                           std::memory_order_release);
        code = m_Download->GetClient().GetResponseCode();
        m_ConfigResponse.store(code, std::memory_order_release);
        m_Download->ReadETag();
        fileName = m_Download->GetFileName();
        etag = m_Download->GetETag();
        changed = m_Download->IsChanged();
    }
    if (m_Listener != nullptr)
        m_Listener->OnConfigResponse(fileName, etag, changed, static_cast<int32_t>(code));
}

bool DispatcherService::WriteFile(const char* fileName, const void* bytes, size_t length)
{
    if (!IsStarted() || fileName == nullptr || (bytes == nullptr && length != 0))
        return false;
    const core::string path = AppendPathName(m_ServiceFolder.c_str(), fileName);
    RestFileDownloader writer;
    if (!writer.SetTarget(path.c_str()))
        return false;
    const size_t written = writer.Write(bytes, length);
    writer.Complete();
    if (written != length)
        return false;
    // Nothing to write still has to empty the file: a file that could not be
    // opened keeps its old bytes.
    return length != 0 || GetFileSizeAtPath(path.c_str()) == 0;
}

bool DispatcherService::ReadFile(const char* fileName, core::string& text)
{
    if (!IsStarted() || fileName == nullptr)
        return false;
    const core::string path = AppendPathName(m_ServiceFolder.c_str(), fileName);
    if (!IsFile(path.c_str()))
        return false;
    FileAccessor accessor;
    if (!accessor.Open(path.c_str(), kFileModeRead))
    {
        accessor.Close();
        return false;
    }
    const uint64_t size = accessor.Size();
    bool ok = false;
    if (size != 0)
    {
        // Read aside, so a failed read leaves the caller's text as it was.
        core::string content;
        content.resize(static_cast<size_t>(size));
        uint64_t read = 0;
        ok = accessor.ReadAt(0, size, content.data(), &read) && read == size;
        if (ok)
            text.swap(content);
    }
    accessor.Close();
    return ok;
}

void DispatcherService::ReadFileJob(void* data)
{
    ReadRequest* request = static_cast<ReadRequest*>(data);
    DispatcherService& service = *request->service;
    core::string content;
    const bool ok = service.ReadFile(request->fileName.c_str(), content);
    if (service.IsStarted() && service.m_Listener != nullptr)
        service.m_Listener->OnConfigLoaded(request->fileName, content, ok);
    delete request;
}

bool DispatcherService::ReadFileAsync(const char* fileName)
{
    if (!IsStarted() || fileName == nullptr)
        return false;
    ReadRequest* request = new ReadRequest{this, core::string(fileName)};
    if (!m_Worker.Schedule(&ReadFileJob, request))
    {
        delete request;
        return false;
    }
    return true;
}

void DispatcherService::WriteStatistics(JsonTransferWriter& writer)
{
    writer.Transfer(m_ConfigResponse.load(std::memory_order_acquire), "config_response");
    writer.Transfer(m_ConfigTime.load(std::memory_order_acquire), "config_time_in_ms");
    m_EventQueue.WriteStatistics(writer);
    m_Dispatcher.WriteStatistics(writer);
}

bool DispatcherService::OnDispatcherStopping()
{
    return m_Listener != nullptr && m_Listener->OnDispatcherStats();
}

void DispatcherService::OnRequestSending(const core::string& body, const core::string& url, uint32_t attempt)
{
    if (m_Listener != nullptr)
        m_Listener->OnRequestSending(body, url, attempt);
}

void DispatcherService::OnRequestDone(const core::string& body, const core::string& url, uint32_t attempt, uint32_t responseCode)
{
    if (m_Listener != nullptr)
        m_Listener->OnRequestDone(body, url, attempt, responseCode);
}

void DispatcherService::OnContainerQueued(const core::string& sessionHeader, const dynamic_array<core::string>& events,
                                          const dynamic_array<uint32_t>& eventFlags)
{
    // The listener's parameter is its own copy of the flags.
    if (m_Listener != nullptr)
        m_Listener->OnContainerQueued(sessionHeader, events, eventFlags);
}
