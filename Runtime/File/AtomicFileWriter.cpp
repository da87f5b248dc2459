/*
 * Replaces a file as a whole: the bytes gather in a sibling file with a dot name, which is flushed
 * and then moved over the target. On a writer object the order is Begin, Write, Commit; m_Active
 * marks a pending temporary file and m_Failed stops further writes. The static pair
 * MakeTemporaryPath and CommitTemporaryFile serves a file written elsewhere. Both ways draw names
 * from one counter, and RemoveLeftovers reads the process id back out of such names to find files
 * of dead processes.
 */
#include "Runtime/File/AtomicFileWriter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "Runtime/File/FileSystem.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/File/LocalFileSystemInternal.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Begin and MakeTemporaryPath both take numbers here, so two writers of one target in this process
// get different names. Relaxed order is enough because only the number itself matters.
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
// The process id in a temporary file's name (".<target>.<pid>-<number>.tmp"),
// or 0 when the name is not one of the target's.
long TemporaryNameProcess(const char* name, const char* targetName)
{
    const size_t nameLength = std::strlen(name), targetLength = std::strlen(targetName);
    // The minimum length keeps the front and the ".tmp" tail from overlapping. For target "save",
    // ".save.412-7.tmp" has 15 characters, so the digits start at index 6 and the tail at index
    // 11.
    if (targetLength == 0 || nameLength < targetLength + 8 || name[0] != '.' || std::strncmp(name + 1, targetName, targetLength) != 0 ||
        name[targetLength + 1] != '.' || std::strcmp(name + nameLength - 4, ".tmp") != 0)
        return 0;
    const char* digits = name + targetLength + 2;
    const char* end = name + nameLength - 4;
    const char* dash = digits;
    while (dash < end && *dash >= '0' && *dash <= '9')
        ++dash;
    // Nine digits at most keep the value within a 32-bit long; the dash needs digits before it and
    // something after it.
    if (dash == digits || dash - digits > 9 || dash == end || *dash != '-' || dash + 1 == end)
        return 0;
    for (const char* c = dash + 1; c < end; ++c)
        if (*c < '0' || *c > '9')
            return 0;
    // strtol stops at the dash, so "412-7.tmp" gives 412.
    return std::strtol(digits, nullptr, 10);
}
} // namespace

core::string AtomicFileWriter::MakeTemporaryPath(const char* path)
{
    const core::string target = GetFileSystem().ResolvePath(path != nullptr ? path : "");
    const core::string name = GetLastPathNameComponent(target);
    const uint32_t number = s_AtomicWriterCounter.fetch_add(1, std::memory_order_relaxed);
    return AppendPathName(ParentPath(target), Format(".%s.%d-%u.tmp", name.c_str(), static_cast<int>(getpid()), number));
}

bool AtomicFileWriter::CommitTemporaryFile(const char* temporaryPath, const char* path)
{
    const core::string target = GetFileSystem().ResolvePath(path != nullptr ? path : "");
    // The bytes are flushed before the rename; in the other order a power loss could leave the
    // target's name on incomplete data.
    if (temporaryPath == nullptr || !SyncLocalPath(temporaryPath, O_RDONLY) || rename(temporaryPath, target.c_str()) != 0)
    {
        if (temporaryPath != nullptr)
            unlink(temporaryPath);
        return false;
    }
    // The target is already replaced here, so the result of the folder flush does not change the
    // answer.
    SyncLocalPath(ParentPath(target).c_str(), O_RDONLY | O_DIRECTORY);
    return true;
}

bool AtomicFileWriter::IsTemporaryNameOf(const char* name, const char* targetName)
{
    return name != nullptr && targetName != nullptr && TemporaryNameProcess(name, targetName) > 0;
}

int AtomicFileWriter::RemoveLeftovers(const char* path)
{
    const core::string target = GetFileSystem().ResolvePath(path != nullptr ? path : "");
    const core::string name = GetLastPathNameComponent(target);
    if (name.empty())
        return 0;
    const core::string folder = ParentPath(target);
    DIR* directory = opendir(folder.empty() ? "." : folder.c_str());
    if (directory == nullptr)
        return 0;
    int removed = 0;
    while (const dirent* entry = readdir(directory))
    {
        const long process = TemporaryNameProcess(entry->d_name, name.c_str());
        // A writer of this process may be writing it now; another process's
        // file stays while that process lives.
        if (process <= 0 || process == static_cast<long>(getpid()) || kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH)
            continue;
        if (unlink(AppendPathName(folder, entry->d_name).c_str()) == 0)
            ++removed;
    }
    closedir(directory);
    return removed;
}

void AtomicFileWriter::SetWriteLimitForTesting(uint64_t bytes)
{
    s_AtomicWriterBytesLeftForTesting.store(bytes, std::memory_order_relaxed);
}

// Callers clear errno before the work they watch, so an error left from earlier calls is not taken
// for theirs.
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
    // Set before the open, since Discard does nothing on an inactive writer and a failed open
    // needs its cleanup.
    m_Active = true;
    m_Failed = !m_Accessor.Open(m_TemporaryPath.c_str(), kFileModeWrite);
    if (m_Failed)
    {
        // Recorded first, because the close and delete in Discard can change errno.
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
        // With a limit of 10, a write of 16 bytes offers 10 to the accessor and, once those are
        // written, finds a piece of 0 and fails with ENOSPC.
        if (allowed != UINT64_MAX)
            piece = std::min(piece, allowed);
        errno = 0;
        // A short write only goes round again, but a count of 0 is a failure, as the loop might
        // otherwise never end.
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
    // From here Discard, also the one in the destructor, must leave the moved file alone. Until
    // here the flag had to stay set so that Discard would delete the temporary file after a
    // failure.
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
