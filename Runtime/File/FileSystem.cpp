/*
 * Decides which handler serves a path and owns the built-in handlers. Lookups walk the mounted
 * list from its end under the read lock and fall back to m_Root or m_Local. Mount, Unmount and the
 * installation of the player data archive change that state under the write lock. The current
 * directory has a mutex of its own. One global instance is created on demand, and FileEntry
 * reaches its handlers through it.
 */
#include "Runtime/File/FileSystem.h"

#include <atomic>
#include <cstring>
#include <unistd.h>

#include "Runtime/File/FileEntry.h"
#include "Runtime/File/FileObjects.h"
#include "Runtime/File/HandlerChain.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/File/MemoryFileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
std::atomic<FileSystem*> s_FileSystem{nullptr};
} // namespace

FileSystem::FileSystem() : m_Mounted(kMemFile)
{
    m_Local = NewFileObject<LocalFileSystemLinux>(kMemFile);
    m_Root = m_Local;
    m_Memory = NewFileObject<MemoryFileSystem>(kMemFile, "mem:/");
    m_CurrentDirectory[0] = '\0';
    char workingDirectory[kPathBufferSize];
    // When getcwd fails, for instance because the path does not fit, the current directory stays
    // empty.
    if (getcwd(workingDirectory, sizeof(workingDirectory)) != nullptr)
        CopyStringTruncated(m_CurrentDirectory, workingDirectory, sizeof(m_CurrentDirectory), strlen(workingDirectory));
}

FileSystem::~FileSystem()
{
    DeleteFileObject(m_Memory, kMemFile);
    // The archive's own entry may be handled by the chain, so the archive goes first.
    DeleteFileObject(m_PlayerDataArchive, kMemFile);
    // The chain holds a pointer to the local handler, so the local handler is destroyed last.
    DeleteFileObject(m_RootChain, kMemFile);
    DeleteFileObject(m_Local, kMemFile);
}

FileSystemHandler* FileSystem::FindHandler(const char* path)
{
    ReadLockScope lock(m_Lock);
    // Counting down this way visits 2, 1, 0 for three handlers and skips the loop for an empty
    // list, without the index wrapping. The pointer found is used after the lock is released, so a
    // handler must outlive the entries attached to it.
    for (size_t i = m_Mounted.size(); i-- > 0;)
        if (m_Mounted[i]->CanHandle(path))
            return m_Mounted[i];
    return m_Root;
}

core::string FileSystem::ResolvePath(const char* path)
{
    {
        ReadLockScope lock(m_Lock);
        for (size_t i = m_Mounted.size(); i-- > 0;)
        {
            FileSystemHandler* handler = m_Mounted[i];
            // Both questions go to one handler before the next is asked. A later mounted handler
            // that resolves relative paths thus wins over an earlier one that would call the path
            // absolute.
            if (handler->IsAbsolute(path))
                return core::string(path);
            if (handler->ResolvesRelativePaths(path))
                return handler->ToAbsolute(path);
        }
    }
    // m_Local is set once in the constructor, so it needs no lock. It makes the path absolute when
    // no mounted handler has answered.
    return m_Local->ToAbsolute(path);
}

bool FileSystem::IsAbsolute(const char* path)
{
    {
        ReadLockScope lock(m_Lock);
        for (size_t i = m_Mounted.size(); i-- > 0;)
            if (m_Mounted[i]->IsAbsolute(path))
                return true;
    }
    return m_Local->IsAbsolute(path);
}

bool FileSystem::IsHandledByMountedHandler(const char* path)
{
    ReadLockScope lock(m_Lock);
    for (size_t i = m_Mounted.size(); i-- > 0;)
        if (m_Mounted[i]->CanHandle(path))
            return true;
    return false;
}

bool FileSystem::Mount(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return false;
    WriteLockScope lock(m_Lock);
    // Unmount removes one match, so a handler listed twice would still be found after it was
    // unmounted.
    for (FileSystemHandler* mounted : m_Mounted)
        if (mounted == handler)
            return false;
    m_Mounted.push_back(handler);
    return true;
}

// Affects later lookups only; entries already attached keep their pointer to the handler.
bool FileSystem::Unmount(FileSystemHandler* handler)
{
    WriteLockScope lock(m_Lock);
    for (size_t i = 0; i < m_Mounted.size(); ++i)
    {
        if (m_Mounted[i] == handler)
        {
            m_Mounted.erase(m_Mounted.begin() + i);
            return true;
        }
    }
    return false;
}

FileSystemHandler* FileSystem::GetRoot()
{
    ReadLockScope lock(m_Lock);
    return m_Root;
}

bool FileSystem::Enumerate(const char* path, DirectoryListing& listing, bool recursive, uint32_t flags)
{
    FileEntry entry(path);
    // A path that is too long leaves the entry without a handler, so it ends here. Otherwise the
    // handler gets the entry's text, with its slashes already converted.
    if (entry.GetHandler() == nullptr)
        return false;
    uint64_t unusedTotal = 0;
    return entry.GetHandler()->Enumerate(entry.GetPath(), listing, recursive, unusedTotal, flags);
}

core::string FileSystem::SetCurrentDirectory(const char* path)
{
    Mutex::AutoUnlock lock(m_CurrentDirectoryMutex);
    // Copied before the buffer is overwritten.
    core::string previous(m_CurrentDirectory);
    if (path == nullptr)
        path = "";
    const size_t length = strlen(path);
    // The text is stored as given, neither checked on disk nor made absolute. Null counts as ""
    // and empties the current directory; length + 1 includes the terminator.
    if (length <= kMaxPathLength)
        memcpy(m_CurrentDirectory, path, length + 1);
    return previous;
}

core::string FileSystem::GetCurrentDirectory()
{
    Mutex::AutoUnlock lock(m_CurrentDirectoryMutex);
    return core::string(m_CurrentDirectory);
}

core::string FileSystem::GetLocalErrorText()
{
    return m_Local->GetLastErrorText();
}

bool FileSystem::InstallPlayerDataArchive(const char* mountPoint, const char* archivePath)
{
    // Must stay outside the write lock below: building a FileEntry calls FindHandler, which takes
    // the same lock for reading.
    FileEntry archiveEntry(archivePath);
    if (archiveEntry.GetHandler() == nullptr || !archiveEntry.GetHandler()->Exists(archiveEntry))
        return false;

    PrintConsole("Loading player data from %s\n", archivePath);

    ArchiveHandler* archive;
    {
        WriteLockScope lock(m_Lock);
        // The chain is built on the first call. Later calls mount their archive on the same
        // handler, and their mountPoint is not used.
        if (m_RootChain == nullptr)
        {
            ArchiveHandlerFactory factory = GetArchiveHandlerServices().make;
            m_PlayerDataArchive = factory != nullptr ? factory(mountPoint) : nullptr;
            m_RootChain = NewFileObject<HandlerChain>(kMemFile);
            m_RootChain->Add(m_Local);
            m_RootChain->Add(m_PlayerDataArchive);
            // Switched under the write lock, so a lookup sees either the old root or the finished
            // chain.
            m_Root = m_RootChain;
        }
        archive = m_PlayerDataArchive;
    }

    // The archive is null when no factory was set. Mounting happens after the lock is released, so
    // path lookups made meanwhile are not blocked. If it fails, the chain remains the root.
    if (archive == nullptr || !archive->MountArchive(archivePath))
    {
        PrintConsole("Failed to install Player data archive: %s!\n", archivePath);
        return false;
    }
    return true;
}

// Threads that arrive together may each build an instance, but one exchange succeeds and the
// others delete theirs. The FileSystem constructor must not call this function: the pointer is
// still null then, so it would recurse without end.
FileSystem& GetFileSystem()
{
    FileSystem* fileSystem = s_FileSystem.load(std::memory_order_acquire);
    if (fileSystem != nullptr)
        return *fileSystem;
    FileSystem* created = NewFileObject<FileSystem>(kMemFile);
    if (s_FileSystem.compare_exchange_strong(fileSystem, created, std::memory_order_acq_rel))
        return *created;
    DeleteFileObject(created, kMemFile);
    // The failed exchange has loaded the winner's pointer into fileSystem.
    return *fileSystem;
}

void DestroyFileSystem()
{
    // The pointer is cleared before destruction starts, so a GetFileSystem call from a destructor
    // would build a new instance. A second call passes null, which DeleteFileObject ignores.
    DeleteFileObject(s_FileSystem.exchange(nullptr, std::memory_order_acq_rel), kMemFile);
}

core::string ResolvePathThroughFileSystem(const char* path)
{
    return GetFileSystem().ResolvePath(path);
}

bool FileSystemHandlesPath(const char* path)
{
    return GetFileSystem().IsHandledByMountedHandler(path);
}
