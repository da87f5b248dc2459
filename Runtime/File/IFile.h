#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/File/FileEntry.h"
#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/Utilities/NonCopyable.h"

// An open file object (a file inside an archive, a memory file).
class IFile : private NonCopyable
{
public:
    virtual ~IFile() = default;
    virtual bool IsOpen() = 0;
    virtual bool Close() = 0;
    virtual bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Write(uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual int64_t Position() = 0;
    virtual bool SetLength(uint64_t length) = 0;
    virtual uint64_t Size() = 0;
    virtual bool IsReadable() = 0;
};

// Serves one open IFile through a FileEntry. Close closes the file, destroys
// it when the adapter owns it, then destroys the adapter itself and clears the
// entry's file data and accessor handler: an adapter serves exactly one open.
class IFileAdapter : public FileAccessorHandler
{
public:
    IFileAdapter(MemLabelId label, IFile* file, bool ownsFile) : m_File(file), m_Label(label), m_OwnsFile(ownsFile) {}
    ~IFileAdapter() override;

    // Answers the file's IsOpen and, when true, stores the file in the entry.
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

private:
    IFile* m_File;
    MemLabelId m_Label;
    bool m_OwnsFile;
};

// An entry with an empty path, no handler and a new adapter (allocated under
// the label) serving the file; a FileAccessor opened on it reads the file.
// An entry that is never opened and closed leaves its adapter (and file)
// alive.
FileEntry MakeFileEntryForFile(MemLabelId label, IFile* file, bool ownsFile);
