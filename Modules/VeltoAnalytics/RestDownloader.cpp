#include "Modules/VeltoAnalytics/RestDownloader.h"

#include "Modules/VeltoAnalytics/AnalyticsFiles.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"

size_t RestDownloader::Write(const void* bytes, size_t length)
{
    (void)bytes;
    return length;
}

void RestDownloader::Finish(bool failed)
{
    m_Failed.store(failed ? 1 : 0, std::memory_order_relaxed);
    m_Done.store(1, std::memory_order_release);
    if (m_Listener != nullptr)
        m_Listener->OnDownloadDone(*this);
}

void RestDownloader::Complete()
{
    Finish(false);
}

void RestDownloader::Fail()
{
    Finish(true);
}

void RestDownloader::Reset()
{
    m_Done.store(0, std::memory_order_relaxed);
    m_Failed.store(0, std::memory_order_relaxed);
}

RestFileDownloader::~RestFileDownloader()
{
    CloseFile();
}

void RestFileDownloader::CloseFile()
{
    if (m_Prepared == 0 || m_Opened == 0)
        return;
    m_Accessor.Close();
    m_Opened = 0;
}

bool RestFileDownloader::Open()
{
    ExcludeAnalyticsFileFromBackup(m_TargetPath.c_str());
    m_Entry.SetPath(m_TargetPath.c_str());
    const bool opened = m_Accessor.Open(m_Entry, kFileModeWrite);
    m_Opened = opened ? 1 : 0;
    if (!opened)
        m_OpenFailed = 1;
    return opened;
}

size_t RestFileDownloader::Write(const void* bytes, size_t length)
{
    if (m_OpenFailed != 0 || m_Prepared == 0)
        return 0;
    if (m_Opened == 0 && !Open())
        return 0;
    uint64_t written = 0;
    m_Accessor.Write(length, bytes, &written);
    m_BytesWritten += written;
    return static_cast<size_t>(written);
}

void RestFileDownloader::Complete()
{
    CloseFile();
    RestDownloader::Complete();
}

void RestFileDownloader::Fail()
{
    CloseFile();
    RestDownloader::Fail();
}

bool RestFileDownloader::SetTarget(const char* path)
{
    CloseFile();
    m_BytesWritten = 0;
    m_OpenFailed = 0;
    m_TargetPath.assign(path != nullptr ? path : "");
    if (m_TargetPath.empty())
        return false;
    const core::string parent = DeleteLastPathNameComponent(m_TargetPath.c_str());
    if (!parent.empty() && !CreateDirectoryRecursive(parent.c_str()))
        return false;
    if (DirectoryExists(m_TargetPath.c_str()) || !CreateFileIfMissing(m_TargetPath.c_str()))
        return false;
    m_Prepared = 1;
    return true;
}
