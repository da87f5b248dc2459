#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Archive/ArchiveStorageReader.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/IFile.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

// One file inside a mounted archive, open for reading. Holds a reference to
// its archive's reader (and the reader's file open) until closed.
class ArchiveReadFile : public IFile
{
public:
    ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode* node);
    ~ArchiveReadFile() override { Close(); }

    bool IsOpen() override { return m_Reader != nullptr; }
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) override { return ReadAt(m_Position, size, buffer, bytesRead); }
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(uint64_t, const void*, uint64_t*) override { return false; }
    bool Seek(int64_t offset, SeekOrigin origin) override;
    int64_t Position() override { return static_cast<int64_t>(m_Position); }
    bool SetLength(uint64_t) override { return false; }
    uint64_t Size() override { return static_cast<uint64_t>(m_Node->size); }
    bool IsReadable() override { return true; }

private:
    ArchiveStorageReader* m_Reader;
    const ArchiveNode* m_Node;
    uint64_t m_Position = 0;
};

// The handler that makes the files of mounted bundle archives appear under a
// mount point (and under each archive's own folder). Read only.
//
// Threads: the handler's mutex guards its archives and node map; reads run
// outside it under each reader's own locks.
class ArchiveFileSystem : public ArchiveHandler
{
public:
    // A trailing '/' of the mount point is dropped.
    explicit ArchiveFileSystem(const char* mountPoint);
    ~ArchiveFileSystem() override;

    bool MountArchive(const char* archivePath) override { return MountArchive(archivePath, nullptr); }
    // Every node's key is the prefix followed by its path; a later node or
    // archive with the same key wins. False when the path is already mounted
    // or is not a readable archive.
    bool MountArchive(const char* archivePath, const char* namePrefix);

    bool Open(FileEntry& entry, FileMode mode, uint32_t options) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, SeekOrigin origin) override;
    int64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry&, uint64_t) override { return false; }
    uint64_t Size(FileEntry& entry) override;

    bool CanHandle(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override { return CanHandle(path); }
    const char* Name() override { return "Archive"; }
    bool GetParentDirectory(const char* path, core::string& parent) override;
    const char* GetLastComponent(const char* path) override { return path; }
    bool IsDirectory(FileEntry& entry) override;
    uint64_t GetModificationTime(FileEntry&) override { return 0; }
    bool Move(FileEntry& from, FileEntry&) override { return UnsupportedOperation(from); }
    bool GetBackingFile(FileEntry& entry, core::string& path, uint64_t& offset, uint64_t& size) override;
    bool Enumerate(const char* path, DirectoryListing& listing, bool recursive, uint64_t& runningTotal, uint32_t flags) override;
    bool Exists(FileEntry& entry) override;

    const core::string& GetMountPoint() const { return m_MountPoint; }
    // The key a path is looked up by.
    core::string NodeKeyOf(const char* path);

private:
    struct NodeRef
    {
        ArchiveStorageReader* reader;
        const ArchiveNode* node;
    };

    bool FindNode(const char* path, NodeRef& found);
    static IFile* OpenFileOf(FileEntry& entry) { return static_cast<IFile*>(entry.GetFileData()); }

    core::string m_MountPoint;
    dynamic_array<ArchiveStorageReader*> m_Readers{kMemFile};
    std::map<core::string, ArchiveStorageReader*> m_Mounted;
    std::map<core::string, NodeRef> m_Nodes;
    Mutex m_Mutex;
};

// Makes the file system create ArchiveFileSystem handlers for
// InstallPlayerDataArchive. Engine start-up calls it before the install.
void InstallArchiveFileSystemFactory();
