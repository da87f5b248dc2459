#pragma once

#include <cstdint>

#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/CoreString.h"

// The handler of the device's own file system. It claims every path and makes
// relative paths absolute against the file system's current directory; a
// path beginning with '~' is taken under the home folder. The folder queries
// tell where the application's own folders are.
class LocalFileSystemHandler : public FileSystemHandler
{
public:
    virtual core::string GetApplicationPath() = 0;
    virtual core::string GetApplicationFolder() = 0;
    virtual core::string GetManagedFolder() = 0;
    virtual core::string GetDataFolder() = 0;
    virtual core::string GetApplicationContentsPath() = 0;
    virtual core::string GetCachesFolder() = 0;
    virtual core::string GetLibraryFolder() = 0;
    virtual core::string GetUserConfigFolder() = 0;
    virtual core::string GetSpareFolder() = 0;
    virtual core::string GetLastErrorText() = 0;
    virtual int32_t GetSpareValue() = 0;
    // Bytes available to unprivileged users on the file system of the path.
    virtual bool GetAvailableDiskSpace(const char* path, uint64_t& bytes) = 0;
};

// The device's file system through POSIX calls. An open file's data is a
// descriptor cell (kMemFile) holding the descriptor, or -1 when the open failed.
// Interrupted calls are retried.
class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
    bool Open(FileEntry& entry, FileMode mode, uint32_t options) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, SeekOrigin origin) override;
    int64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, uint64_t length) override;
    uint64_t Size(FileEntry& entry) override;

    bool CanHandle(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    const char* Name() override { return "Local"; }
    bool GetParentDirectory(const char* path, core::string& parent) override;
    const char* GetLastComponent(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool IsSymbolicLink(FileEntry& entry) override;
    bool IsReadOnly(FileEntry& entry) override;
    uint64_t GetModificationTime(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool SetAttributes(FileEntry& entry, uint32_t mask, uint32_t value) override;
    bool CreateAsFile(FileEntry& entry) override;
    bool CreateAsDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    // Answers whether nothing is left at the path afterwards (so deleting an
    // absent path succeeds).
    bool DeleteRecursive(FileEntry& entry) override;
    bool Canonicalize(FileEntry& entry, FileEntry& canonical) override;
    bool Lock(FileEntry& entry, FileLockMode mode) override;
    bool SetReadOnly(FileEntry& entry, bool readOnly) override;
    bool Copy(FileEntry& from, FileEntry& to) override;
    bool Move(FileEntry& from, FileEntry& to) override;
    bool ExistsUnlessSkipped(FileEntry& entry, uint32_t flags) override;
    bool GetBackingFile(FileEntry& entry, core::string& path, uint64_t& offset, uint64_t& size) override;
    bool Enumerate(const char* path, DirectoryListing& listing, bool recursive, uint64_t& runningTotal, uint32_t flags) override;
    bool Touch(FileEntry& entry) override;
    bool Exists(FileEntry& entry) override;
    bool ResolvesRelativePaths(const char* path) override;
    core::string ToNativePath(const char* path) override;

    core::string GetApplicationPath() override;
    core::string GetApplicationFolder() override;
    core::string GetManagedFolder() override;
    core::string GetDataFolder() override;
    core::string GetApplicationContentsPath() override;
    core::string GetCachesFolder() override;
    core::string GetLibraryFolder() override;
    core::string GetUserConfigFolder() override;
    core::string GetSpareFolder() override;
    core::string GetLastErrorText() override;
    int32_t GetSpareValue() override;
    bool GetAvailableDiskSpace(const char* path, uint64_t& bytes) override;

    // $HOME, else the password database's home of the current user; cached
    // once found.
    core::string GetHomeFolder();

private:
    Mutex m_HomeFolderMutex;
    core::string m_HomeFolder;
};

// The device's file system on this platform: the application's bundle,
// library and caches folders come from the platform (PlatformFolders.h), and
// the backup attributes 0x1 and 0x8 set or remove the exclude-from-backup mark.
class LocalFileSystemLinux : public LocalFileSystemPosix
{
public:
    bool SetAttributes(FileEntry& entry, uint32_t mask, uint32_t value) override;

    core::string GetApplicationPath() override;
    core::string GetApplicationFolder() override;
    core::string GetCachesFolder() override;
    core::string GetLibraryFolder() override;
};

// When the mask holds 0x8, or holds 0x1 while the value holds 0x1 or 0x8:
// sets (value holds 0x1 or 0x8) or removes the exclude-from-backup mark and
// answers whether that worked; otherwise true, nothing done.
bool ApplyBackupAttribute(const char* path, uint32_t mask, uint32_t value);

// FileError of a system error number.
FileError FileErrorFromErrno(int error);
