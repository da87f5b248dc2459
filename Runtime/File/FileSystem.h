#pragma once

#include <cstdint>

#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/File/FileTypes.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class HandlerChain;
class LocalFileSystemHandler;
class MemoryFileSystem;

// The handler that serves the files of bundle archives mounted under one
// folder. The archive module provides it through ArchiveHandlerServices;
// while none is set, no file is taken for an archive.
class ArchiveHandler : public FileSystemHandler
{
public:
    // Mounts the archive file (no name prefix); false when it is not a
    // readable archive.
    virtual bool MountArchive(const char* archivePath) = 0;
};

// Makes an archive handler for a mount point, allocated under kMemFile; the
// file system destroys it with the virtual destructor and frees it under
// kMemFile.
typedef ArchiveHandler* (*ArchiveHandlerFactory)(const char* mountPoint);
// Null removes the factory.

// The seam the sources above are installed through (null: the default stated
// there).
struct ArchiveHandlerServices
{
    ArchiveHandlerFactory make = nullptr;
};
VELTO_SEAM_SHARED(ArchiveHandlerServices, GetArchiveHandlerServices, "")

// The global path resolver. Handlers mounted on it are asked first, from the
// last mounted to the first; every other path goes to the root handler: the
// device's file system until the player data archive is installed, then a
// chain that asks the archive first and the device's files second. Relative
// paths are always made absolute by the device's file system.
//
// Threads: any thread may resolve paths; a ReadWriteLock guards the mounted
// list and the root. Handlers are destroyed only with the file system.
class FileSystem
{
public:
    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    FileSystemHandler* FindHandler(const char* path);
    // The absolute form of a path.
    core::string ResolvePath(const char* path);
    bool IsAbsolute(const char* path);
    // True when a mounted handler (not the root) claims the path.
    bool IsHandledByMountedHandler(const char* path);

    // The file system does not own mounted handlers. False for null and for a
    // handler already mounted.
    bool Mount(FileSystemHandler* handler);
    // False when the handler was not mounted.
    bool Unmount(FileSystemHandler* handler);

    // Lists through the handler of the path (without a running total, so
    // kListingCountOnly is not for use here).
    bool Enumerate(const char* path, DirectoryListing& listing, bool recursive, uint32_t flags);

    // One process-wide current directory; relative paths are taken against it.
    // It starts as the process's working directory. Setting answers the
    // previous value; a path longer than kMaxPathLength is refused (the
    // current directory stays) so that relative paths never resolve under a
    // cut one.
    core::string SetCurrentDirectory(const char* path);
    core::string GetCurrentDirectory();

    // The local handler's last error text.
    core::string GetLocalErrorText();

    // Mounts the archive at archivePath in front of the device's files, with
    // its files under mountPoint. False without a message when the file is
    // missing; prints "Failed to install Player data archive: %s!\n" and
    // answers false when it cannot be mounted.
    bool InstallPlayerDataArchive(const char* mountPoint, const char* archivePath);

    LocalFileSystemHandler& GetLocal() { return *m_Local; }
    MemoryFileSystem& GetMemory() { return *m_Memory; }
    FileSystemHandler* GetRoot();
    ArchiveHandler* GetPlayerDataArchive() { return m_PlayerDataArchive; }

private:
    FileSystemHandler* m_Root;
    LocalFileSystemHandler* m_Local;
    ArchiveHandler* m_PlayerDataArchive = nullptr;
    HandlerChain* m_RootChain = nullptr;
    MemoryFileSystem* m_Memory;
    dynamic_array<FileSystemHandler*> m_Mounted;
    ReadWriteLock m_Lock;
    Mutex m_CurrentDirectoryMutex;
    char m_CurrentDirectory[kPathBufferSize];
};

// The single instance, created on first use.
FileSystem& GetFileSystem();
// Destroys the instance (shut-down; tests that need a fresh one). No entry or
// accessor may be in use.
void DestroyFileSystem();

// FileSystem::ResolvePath of the global instance.
core::string ResolvePathThroughFileSystem(const char* path);
// FileSystem::IsHandledByMountedHandler of the global instance.
bool FileSystemHandlesPath(const char* path);
