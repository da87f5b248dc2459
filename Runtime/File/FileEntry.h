#pragma once

#include <cstdint>

#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/File/FileTypes.h"
#include "Runtime/Utilities/CoreString.h"

class FileAccessor;

// A path with the handler that claims it, the handler that performs its
// per-file operations, the open file's data (owned by that handler while the
// file is open) and the error of the last failed operation.
//
// A path longer than kMaxPathLength bytes keeps its first kMaxPathLength
// bytes as text but gets no handler, so every operation on it fails instead of
// acting on the file the cut path names.
class FileEntry
{
public:
    FileEntry() = default;
    explicit FileEntry(const char* path) { SetPath(path); }
    explicit FileEntry(const core::string& path) { SetPath(path.c_str()); }
    // Copies path and handlers; the copy has no open file and no error.
    FileEntry(const FileEntry& other);
    FileEntry& operator=(const FileEntry& other);
    ~FileEntry();

    // Detaches, copies the path with every '\' turned into '/', and attaches
    // the handler the file system finds for it.
    void SetPath(const char* path);
    // Detaches and empties the entry.
    void Clear();

    const char* GetPath() const { return m_Path; }
    FileSystemHandler* GetHandler() const { return m_Handler; }
    FileAccessorHandler* GetAccessorHandler() const { return m_AccessorHandler; }
    void* GetFileData() const { return m_FileData; }
    FileError GetError() const { return m_Error; }
    // True when the path was too long to be given a handler.
    bool IsPathTooLong() const { return m_PathTooLong; }

    // For handlers.
    void SetHandlers(FileSystemHandler* handler, FileAccessorHandler* accessorHandler)
    {
        m_Handler = handler;
        m_AccessorHandler = accessorHandler;
    }
    void SetAccessorHandler(FileAccessorHandler* accessorHandler) { m_AccessorHandler = accessorHandler; }
    void SetFileData(void* data) { m_FileData = data; }
    void SetError(FileError error) { m_Error = error; }

    // Thin wrappers over the handler; false or 0 without one.
    bool Exists();
    bool IsDirectory();
    // IsDirectory, then Exists.
    bool IsDirectoryPresent();
    uint64_t Size();
    bool CreateAsFile();
    bool CreateAsDirectory();
    // Recursive delete.
    bool Delete();
    bool SetAttributes(uint32_t mask, uint32_t value);
    bool IsLocked();
    bool GetBackingFile(core::string& path, uint64_t& offset, uint64_t& size);
    // When the lock succeeds and an accessor is given, the accessor takes over
    // the locked open file (the entry no longer holds it).
    bool Lock(FileLockMode mode, FileAccessor* accessor);

private:
    void CopyFrom(const FileEntry& other);
    void DetachFromHandler();

    char m_Path[kPathBufferSize] = {};
    FileSystemHandler* m_Handler = nullptr;
    FileAccessorHandler* m_AccessorHandler = nullptr;
    void* m_FileData = nullptr;
    FileError m_Error = kFileErrorNone;
    bool m_PathTooLong = false;
};

// An open file over a copy of a FileEntry. Operations answer false or 0 when
// the entry has no accessor handler. The destructor closes an open file.
class FileAccessor
{
public:
    FileAccessor() = default;
    virtual ~FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    // Marks the accessor open even when the handler's Open fails; a later
    // Close or the destructor asks the handler to close, which is harmless.
    bool Open(const FileEntry& entry, FileMode mode, uint32_t options = 0);
    bool Open(const char* path, FileMode mode, uint32_t options = 0);
    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead);
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead);
    bool Write(uint64_t size, const void* data, uint64_t* bytesWritten);
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten);
    bool Seek(int64_t offset, SeekOrigin origin);
    int64_t Position();
    bool SetLength(uint64_t length);
    uint64_t Size();
    // True when not open; else the handler's Close (the open flag stays set).
    bool Close();

    bool IsOpen() const { return m_IsOpen; }
    FileEntry& GetEntry() { return m_Entry; }
    const FileEntry& GetEntry() const { return m_Entry; }

private:
    friend class FileEntry;

    FileEntry m_Entry;
    bool m_IsOpen = false;
};
