#pragma once

#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/Utilities/dynamic_array.h"

// Handlers consulted as one. Handlers are asked from the last added to the
// first. An operation that any handler may answer ("any") succeeds at the
// first that answers true; a query about one file ("first that has it") is
// answered by the first handler whose Exists is true. The chain does not own
// its handlers. An open file never has the chain as accessor handler: Open
// leaves the handler that opened it in the entry.
class HandlerChain : public FileSystemHandler
{
public:
    HandlerChain() : m_Handlers(kMemFile) {}

    void Add(FileSystemHandler* handler);
    size_t GetHandlerCount() const { return m_Handlers.size(); }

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
    const char* Name() override { return "Chain"; }
    bool GetParentDirectory(const char* path, core::string& parent) override;
    const char* GetLastComponent(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool IsAttributeSet(FileEntry& entry) override;
    bool IsSymbolicLink(FileEntry& entry) override;
    uint64_t GetModificationTime(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool SetAttributeValue(FileEntry& entry, uint32_t value) override;
    bool SetAttributes(FileEntry& entry, uint32_t mask, uint32_t value) override;
    bool CreateAsFile(FileEntry& entry) override;
    bool CreateAsDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool DeleteRecursive(FileEntry& entry) override;
    bool Canonicalize(FileEntry& entry, FileEntry& canonical) override;
    bool Lock(FileEntry& entry, FileLockMode mode) override;
    bool Copy(FileEntry& from, FileEntry& to) override;
    bool Move(FileEntry& from, FileEntry& to) override;
    FileIdentity GetIdentity(FileEntry& entry) override;
    bool ExistsUnlessSkipped(FileEntry& entry, uint32_t flags) override;
    bool GetBackingFile(FileEntry& entry, core::string& path, uint64_t& offset, uint64_t& size) override;
    bool Enumerate(const char* path, DirectoryListing& listing, bool recursive, uint64_t& runningTotal, uint32_t flags) override;
    bool Exists(FileEntry& entry) override;

private:
    // The first handler, last added first, whose Exists is true; null when none.
    FileSystemHandler* FindHolder(FileEntry& entry);
    template <class Operation> bool AnyHandler(Operation operation);

    dynamic_array<FileSystemHandler*> m_Handlers;
};
