#pragma once

#include <cstdint>

#include "Runtime/File/FileTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/NonCopyable.h"

class FileEntry;

// The per-file half of a file handler: the operations on an open file. Every
// operation answers false or 0 on failure and, where the handler records it,
// leaves a FileError in the entry.
class FileAccessorHandler : private NonCopyable
{
public:
    virtual ~FileAccessorHandler() = default;

    // The options word is passed through; no handler gives it a meaning.
    virtual bool Open(FileEntry& entry, FileMode mode, uint32_t options) = 0;
    virtual bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    // From the current position.
    virtual bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Close(FileEntry& entry) = 0;
    virtual bool Seek(FileEntry& entry, int64_t offset, SeekOrigin origin) = 0;
    // 0 when not open, -1 on failure.
    virtual int64_t Position(FileEntry& entry) = 0;
    virtual bool SetLength(FileEntry& entry, uint64_t length) = 0;
    // 0 when the handler cannot tell.
    virtual uint64_t Size(FileEntry& entry) = 0;
};

// A file handler: the per-file operations plus path and directory operations.
// The defaults answer as a handler that does not offer the operation: false or
// 0 with the entry's error left alone, except IsReadOnly, SetReadOnly and
// UnsupportedOperation, which set kFileErrorNotSupported.
class FileSystemHandler : public FileAccessorHandler
{
public:
    // The handler claims this path.
    virtual bool CanHandle(const char* path) = 0;
    virtual core::string ToAbsolute(const char* path) = 0;
    virtual bool IsAbsolute(const char* path) = 0;
    // Called whenever an entry is set to this handler: makes this handler the
    // entry's handler and accessor handler.
    virtual void Attach(FileEntry& entry);
    // Called when an entry leaves this handler.
    virtual void Detach(FileEntry& entry);
    virtual const char* Name() = 0;
    virtual bool GetParentDirectory(const char* path, core::string& parent);
    // A pointer into the path, or null.
    virtual const char* GetLastComponent(const char* path);
    virtual bool IsDirectory(FileEntry& entry);
    // Attribute bit kFileAttributeTested.
    virtual bool IsAttributeSet(FileEntry& entry);
    virtual bool IsSymbolicLink(FileEntry& entry);
    virtual bool IsReadOnly(FileEntry& entry);
    // Ticks since 0001-01-01; 0 when the handler cannot tell.
    virtual uint64_t GetModificationTime(FileEntry& entry);
    // Another process holds the file, or a file under the directory.
    virtual bool IsLocked(FileEntry& entry);
    virtual bool SetAttributeValue(FileEntry& entry, uint32_t value);
    // Attributes become value | (attributes & ~mask).
    virtual bool SetAttributes(FileEntry& entry, uint32_t mask, uint32_t value);
    virtual bool CreateAsFile(FileEntry& entry);
    virtual bool CreateAsDirectory(FileEntry& entry);
    virtual bool Delete(FileEntry& entry, bool recursive);
    virtual bool DeleteRecursive(FileEntry& entry);
    // The same file with links resolved.
    virtual bool Canonicalize(FileEntry& entry, FileEntry& canonical);
    virtual bool Lock(FileEntry& entry, FileLockMode mode);
    virtual bool SetReadOnly(FileEntry& entry, bool readOnly);
    virtual bool Copy(FileEntry& from, FileEntry& to);
    virtual bool Move(FileEntry& from, FileEntry& to);
    virtual FileIdentity GetIdentity(FileEntry& entry);
    // False when bit 0 of the flags is set, else Exists.
    virtual bool ExistsUnlessSkipped(FileEntry& entry, uint32_t flags);
    // Where the entry's bytes lie inside a real file.
    virtual bool GetBackingFile(FileEntry& entry, core::string& path, uint64_t& offset, uint64_t& size);
    // Appends the directory's entries to the listing (ListingFlags); with
    // kListingCountOnly, adds file sizes to the running total instead.
    virtual bool Enumerate(const char* path, DirectoryListing& listing, bool recursive, uint64_t& runningTotal, uint32_t flags);
    // Sets the modification time to now.
    virtual bool Touch(FileEntry& entry);
    virtual bool Exists(FileEntry& entry) = 0;
    // No handler offers it: sets kFileErrorNotSupported and answers false.
    virtual bool UnsupportedOperation(FileEntry& entry);
    virtual bool ResolvesRelativePaths(const char* path);
    // The path the operating system knows the file by; empty when none.
    virtual core::string ToNativePath(const char* path);

protected:
    static void SetNotSupported(FileEntry& entry);
};

// The text after the last '/', else after the last '\', else the whole path.
const char* LastPathComponentOf(const char* path);
