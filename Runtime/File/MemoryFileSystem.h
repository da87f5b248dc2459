#pragma once

#include <cstdint>
#include <map>

#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/File/IFile.h"
#include "Runtime/File/MemoryFileData.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/stl_allocator.h"

// Files and directories held in memory, under a root text ("mem:/"). Names
// are keyed relative to the root, ignoring ASCII case; a listing shows each
// name as first spelled. Parent directories are neither created nor checked.
// A name copied from another shares its contents until either is next opened
// for writing. A file open for writing cannot be opened for reading.
//
// Threads: one mutex guards the names and their nodes; it is not held while
// bytes are read or written (each contents object has its own).
class MemoryFileSystem : public FileSystemHandler
{
public:
    // Node states.
    enum : uint32_t
    {
        kNodeOpenForReading = 1,
        kNodeOpenForWriting = 2,
        kNodeIdle = 8,
    };

    explicit MemoryFileSystem(const char* root);
    ~MemoryFileSystem() override;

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
    const char* Name() override { return "Memory"; }
    bool GetParentDirectory(const char* path, core::string& parent) override;
    const char* GetLastComponent(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool IsAttributeSet(FileEntry& entry) override;
    uint64_t GetModificationTime(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool SetAttributes(FileEntry& entry, uint32_t mask, uint32_t value) override;
    bool CreateAsFile(FileEntry& entry) override;
    bool CreateAsDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool Copy(FileEntry& from, FileEntry& to) override;
    bool Move(FileEntry& from, FileEntry& to) override;
    bool Enumerate(const char* path, DirectoryListing& listing, bool recursive, uint64_t& runningTotal, uint32_t flags) override;
    bool Exists(FileEntry& entry) override;

    // The key of a path: the text after the root and the '/' that follow it,
    // without one trailing '/', ASCII letters lowered. Empty for the root.
    core::string KeyOfPath(const char* path) const;
    const core::string& GetRoot() const { return m_Root; }
    // The state of the name's node (kNode*), 0 when there is none (tests).
    uint32_t GetNodeState(const char* path);

private:
    struct Node
    {
        MemoryFileData* contents; // null for a directory
        uint64_t modificationTime;
        uint32_t state;
        uint32_t attributes;
        bool shared;           // clone the contents before the next write
        core::string spelling; // the name as first given, when it differs from the key
    };
    typedef std::map<core::string, Node*, std::less<core::string>, stl_allocator<std::pair<const core::string, Node*>, kMemFileId>>
        NodeMap;

    // The relative name as given: the key before lowering.
    core::string SpellingOfPath(const char* path) const;
    Node* FindNode(const char* path);
    Node* GetOrCreateNode(const char* path, bool directory);
    static void ReleaseNode(Node* node);
    void EraseNode(NodeMap::iterator it);
    MemoryFile* OpenFileLocked(const char* path, FileMode mode);
    bool MoveLocked(const char* fromPath, const char* toPath);
    static const core::string& ListedName(const NodeMap::value_type& item);

    NodeMap m_Nodes;
    Mutex m_Mutex;
    core::string m_Root;
};

// An entry serving bytes already in memory (an archive held in memory): a
// MemoryFile in the mode over SingleBlockMemoryFileData, through an adapter
// that owns the file. Open a FileAccessor on the entry to read it.
FileEntry MakeMemoryFileEntry(MemLabelId label, FileMode mode, void* bytes, uint64_t length, bool takeOwnership);
