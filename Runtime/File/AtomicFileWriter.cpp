#include "Runtime/File/AtomicFileWriter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "Runtime/File/FileSystem.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/File/LocalFileSystemInternal.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
std::atomic<uint32_t> s_AtomicWriterCounter{0};
std::atomic<uint64_t> s_AtomicWriterBytesLeftForTesting{UINT64_MAX};

// Flushes a device file's bytes (or a folder's entries) to the disk.
bool SyncLocalPath(const char* path, int flags)
{
    const int fd = RetryWhileInterrupted([&] { return open(path, flags | O_CLOEXEC); });
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}
} // namespace

void AtomicFileWriter::SetWriteLimitForTesting(uint64_t bytes)
{
    s_AtomicWriterBytesLeftForTesting.store(bytes, std::memory_order_relaxed);
}

void AtomicFileWriter::RecordError()
{
    m_ErrorNumber = errno != 0 ? errno : EIO;
}

bool AtomicFileWriter::Begin(const char* path)
{
    Discard();
    m_ErrorNumber = 0;
    errno = 0;
    m_TargetPath = GetFileSystem().ResolvePath(path != nullptr ? path : "");
    const core::string name = GetLastPathNameComponent(m_TargetPath);
    if (name.empty())
        return false;
    const uint32_t number = s_AtomicWriterCounter.fetch_add(1, std::memory_order_relaxed);
    m_TemporaryPath = AppendPathName(ParentPath(m_TargetPath), Format(".%s.%d-%u.tmp", name.c_str(), static_cast<int>(getpid()), number));
    m_Active = true;
    m_Failed = !m_Accessor.Open(m_TemporaryPath.c_str(), kFileModeWrite);
    if (m_Failed)
    {
        RecordError();
        Discard();
    }
    return !m_Failed;
}

bool AtomicFileWriter::Write(const void* data, uint64_t size)
{
    if (!m_Active || m_Failed)
        return false;
    uint64_t done = 0;
    while (done < size)
    {
        uint64_t count = 0;
        uint64_t piece = size - done;
        const uint64_t allowed = s_AtomicWriterBytesLeftForTesting.load(std::memory_order_relaxed);
        if (allowed != UINT64_MAX)
            piece = std::min(piece, allowed);
        errno = 0;
        if (piece == 0 || !m_Accessor.Write(piece, static_cast<const char*>(data) + done, &count) || count == 0)
        {
            if (piece == 0)
                errno = ENOSPC;
            RecordError();
            m_Failed = true;
            return false;
        }
        if (allowed != UINT64_MAX)
            s_AtomicWriterBytesLeftForTesting.fetch_sub(count, std::memory_order_relaxed);
        done += count;
    }
    return true;
}

bool AtomicFileWriter::Commit()
{
    if (!m_Active || m_Failed)
    {
        Discard();
        return false;
    }
    FileSystem& fileSystem = GetFileSystem();
    const bool isDeviceFile = m_Accessor.GetEntry().GetAccessorHandler() == &fileSystem.GetLocal();
    errno = 0;
    if (isDeviceFile && !SyncLocalPath(m_TemporaryPath.c_str(), O_RDONLY))
    {
        RecordError();
        Discard();
        return false;
    }
    if (!m_Accessor.Close())
    {
        RecordError();
        Discard();
        return false;
    }

    FileEntry temporary(m_TemporaryPath);
    FileEntry target(m_TargetPath);
    errno = 0;
    if (temporary.GetHandler() == nullptr || !temporary.GetHandler()->Move(temporary, target))
    {
        RecordError();
        Discard();
        return false;
    }
    m_Active = false;
    if (isDeviceFile)
        SyncLocalPath(ParentPath(m_TargetPath).c_str(), O_RDONLY | O_DIRECTORY);
    return true;
}

void AtomicFileWriter::Discard()
{
    if (!m_Active)
        return;
    m_Active = false;
    m_Accessor.Close();
    FileEntry temporary(m_TemporaryPath);
    if (temporary.GetHandler() != nullptr && temporary.Exists())
        temporary.GetHandler()->Delete(temporary, false);
}
