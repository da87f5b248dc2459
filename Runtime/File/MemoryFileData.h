#pragma once

#include <cstdint>

#include "Runtime/Allocator/SharedObject.h"
#include "Runtime/File/IFile.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

// The contents of a memory file, shared by reference count between names and
// open files. Every operation takes the object's own recursive mutex.
class MemoryFileData : public ThreadSharedObject<MemoryFileData>
{
public:
    explicit MemoryFileData(MemLabelId label) : ThreadSharedObject<MemoryFileData>(label) {}
    virtual ~MemoryFileData() = default;

    // Gives all the bytes in one piece (null when the size is 0) and keeps the
    // mutex held until UnlockData.
    virtual bool LockData(void** data) = 0;
    virtual void UnlockData(void* data) = 0;
    // Answers the bytes copied.
    virtual uint64_t Read(uint64_t position, uint64_t size, void* destination) = 0;
    // Answers the bytes written.
    virtual uint64_t Write(uint64_t position, uint64_t size, const void* source) = 0;
    virtual void SetSize(uint64_t size) = 0;
    virtual uint64_t GetSize() = 0;
    // A new object (reference count 1, label kMemFile) holding a copy of the bytes.
    virtual MemoryFileData* Clone() = 0;

protected:
    Mutex m_Mutex;
};

// Growable contents in fixed-size blocks; a block never written is null and
// reads as zeros, as do the unwritten bytes of a block.
class MultiBlocksMemoryFileData : public MemoryFileData
{
public:
    static constexpr uint64_t kDefaultBlockSize = 8192;

    MultiBlocksMemoryFileData(MemLabelId label, uint64_t blockSize = kDefaultBlockSize);
    ~MultiBlocksMemoryFileData() override;

    bool LockData(void** data) override;
    void UnlockData(void* data) override;
    uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
    // Frees the blocks beyond the new size; the bytes of the last kept block
    // beyond it keep their values.
    void SetSize(uint64_t size) override;
    uint64_t GetSize() override;
    MemoryFileData* Clone() override;

    // Whether the block at the index holds memory (tests).
    bool IsBlockAllocated(size_t index);

private:
    void* AllocateBlock();
    bool ResizeBlockList(uint64_t count);

    MemLabelId m_BlockLabel;
    uint64_t m_BlockSize;
    dynamic_array<uint8_t*> m_Blocks;
    uint64_t m_Size = 0;
};

// Contents in one contiguous buffer, possibly memory the object does not own:
// a write past the end of such memory is cut at its capacity.
class SingleBlockMemoryFileData : public MemoryFileData
{
public:
    // With bytes and a length: refers to the bytes (owning them with
    // takeOwnership, freed under the label). With a length and no bytes:
    // room for length bytes, size 0.
    SingleBlockMemoryFileData(MemLabelId label, void* bytes, uint64_t length, bool takeOwnership);

    bool LockData(void** data) override;
    void UnlockData(void* data) override;
    uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
    void SetSize(uint64_t size) override;
    uint64_t GetSize() override;
    MemoryFileData* Clone() override;

private:
    dynamic_array<uint8_t> m_Bytes;
};

// An open memory file: a reference to contents, the mode and a position.
class MemoryFile : public IFile
{
public:
    // Takes one more reference to the contents; without contents, new empty
    // MultiBlocksMemoryFileData under the label.
    MemoryFile(MemLabelId label, MemoryFileData* contents, FileMode mode);
    ~MemoryFile() override;

    bool IsOpen() override { return m_Contents != nullptr; }
    bool Close() override;
    // Only in modes Read and ReadWrite. Reading at the end succeeds with 0
    // bytes, beyond it fails.
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) override;
    // Not in mode Read.
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Write(uint64_t size, const void* data, uint64_t* bytesWritten) override;
    // End counts back from the end: the target is size - offset. A target past
    // the end fails and leaves the position.
    bool Seek(int64_t offset, SeekOrigin origin) override;
    int64_t Position() override { return static_cast<int64_t>(m_Position); }
    bool SetLength(uint64_t length) override;
    uint64_t Size() override;
    bool IsReadable() override { return true; }

    MemoryFileData* GetContents() const { return m_Contents; }
    MemLabelId GetMemoryLabel() const { return m_Label; }

private:
    MemoryFileData* m_Contents;
    FileMode m_Mode;
    MemLabelId m_Label;
    uint64_t m_Position = 0;
};
