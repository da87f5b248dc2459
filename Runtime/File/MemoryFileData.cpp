/*
 * Holds the bytes of in-memory files and the open-file objects that read and write them. A
 * MemoryFile keeps a counted reference to one contents object, checks its mode and forwards each
 * transfer with an explicit position; the contents clamp or grow, copy under their mutex and
 * answer the byte count, from which the file sets its position. Contents are either a sparse list
 * of blocks or one contiguous buffer. Several files can share one contents object, each with its
 * own position. LockData must be paired with UnlockData, since the mutex stays held between them.
 */
#include "Runtime/File/MemoryFileData.h"

#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/File/FileObjects.h"

namespace
{
// A block list for a file of this many bytes holds size / block + 1 entries;
// a size whose list could not be addressed is refused.
bool MemoryBlockCountFor(uint64_t size, uint64_t blockSize, uint64_t& count)
{
    // A size on a block boundary gets an unused last entry: with 8192-byte blocks, 8191 bytes give
    // 1, 8192 bytes give 2, and size 0 gives 1.
    count = size / blockSize + 1;
    return count <= (uint64_t(1) << 40);
}
} // namespace

// A block size of 0 falls back to the default, because the size is used as a divisor.
MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemLabelId label, uint64_t blockSize)
    : MemoryFileData(label), m_BlockLabel(label), m_BlockSize(blockSize != 0 ? blockSize : kDefaultBlockSize), m_Blocks(label)
{
    m_Blocks.reserve(64);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    for (uint8_t* block : m_Blocks)
        FreeMemory(block, m_BlockLabel, __FILE__, __LINE__);
}

void* MultiBlocksMemoryFileData::AllocateBlock()
{
    // Zeroed: the bytes of a block that no write reached read as zeros, like
    // a block that was never allocated.
    void* block = AllocateMemory(m_BlockSize, 16, m_BlockLabel, kAllocateOptionNone, __FILE__, __LINE__);
    memset(block, 0, m_BlockSize);
    return block;
}

// Shrinking frees blocks from the back. Growing adds null entries only, so a large size costs
// pointers but no block memory until a write.
bool MultiBlocksMemoryFileData::ResizeBlockList(uint64_t count)
{
    while (m_Blocks.size() > count)
    {
        FreeMemory(m_Blocks.back(), m_BlockLabel, __FILE__, __LINE__);
        m_Blocks.pop_back();
    }
    if (m_Blocks.size() < count)
        m_Blocks.resize_initialized(static_cast<size_t>(count), nullptr);
    return true;
}

// Gives null for no bytes, block 0 itself when the contents fit in it, and otherwise a temporary
// flat copy. Writing through the pointer changes the file only in the block 0 case.
bool MultiBlocksMemoryFileData::LockData(void** data)
{
    m_Mutex.Lock();
    if (m_Size == 0)
    {
        *data = nullptr;
        return true;
    }
    if (m_Size > m_BlockSize)
    {
        void* buffer = AllocateMemory(m_Size, 16, m_BlockLabel, kAllocateOptionNone, __FILE__, __LINE__);
        // Read takes m_Mutex a second time, which works because the mutex is recursive.
        Read(0, m_Size, buffer);
        *data = buffer;
        return true;
    }
    // The contents fit block 0; a block never written is made (zeros) so that
    // the caller always gets the bytes.
    if (m_Blocks.empty())
        ResizeBlockList(1);
    if (m_Blocks[0] == nullptr)
        m_Blocks[0] = static_cast<uint8_t*>(AllocateBlock());
    *data = m_Blocks[0];
    return true;
}

// A pointer other than block 0 is the temporary copy made by LockData and is freed here. The
// comparison reads m_Blocks, so it comes before the mutex is released.
void MultiBlocksMemoryFileData::UnlockData(void* data)
{
    if (data != nullptr && (m_Blocks.empty() || data != m_Blocks[0]))
        FreeMemory(data, m_BlockLabel, __FILE__, __LINE__);
    m_Mutex.Unlock();
}

uint64_t MultiBlocksMemoryFileData::Read(uint64_t position, uint64_t size, void* destination)
{
    Mutex::AutoUnlock lock(m_Mutex);
    // A start exactly at the end passes and yields 0 bytes; the test also keeps the subtraction
    // below from wrapping.
    if (position > m_Size)
        return 0;
    if (size > m_Size - position)
        size = m_Size - position;
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t done = 0;
    while (done < size)
    {
        const uint64_t at = position + done;
        const uint64_t index = at / m_BlockSize;
        const uint64_t offset = at % m_BlockSize;
        // Each pass stops at a block edge. With 8192-byte blocks, 500 bytes at 8000 take 192 from
        // block 0 at offset 8000, then 308 from block 1 at offset 0.
        uint64_t count = m_BlockSize - offset;
        if (count > size - done)
            count = size - done;
        const uint8_t* block = index < m_Blocks.size() ? m_Blocks[static_cast<size_t>(index)] : nullptr;
        if (block != nullptr)
            memcpy(out + done, block + offset, static_cast<size_t>(count));
        else
            memset(out + done, 0, static_cast<size_t>(count));
        done += count;
    }
    return size;
}

uint64_t MultiBlocksMemoryFileData::Write(uint64_t position, uint64_t size, const void* source)
{
    Mutex::AutoUnlock lock(m_Mutex);
    uint64_t count = 0;
    // The first test keeps position + size from wrapping and the second bounds the list; either
    // refusal answers 0 with nothing changed.
    if (size > UINT64_MAX - position || !MemoryBlockCountFor(position + size, m_BlockSize, count))
        return 0;
    if (m_Blocks.size() < count)
        ResizeBlockList(count);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t done = 0;
    while (done < size)
    {
        const uint64_t at = position + done;
        const size_t index = static_cast<size_t>(at / m_BlockSize);
        const uint64_t offset = at % m_BlockSize;
        uint64_t chunk = m_BlockSize - offset;
        if (chunk > size - done)
            chunk = size - done;
        // Only blocks that the write touches get memory, so a write far past the end leaves new
        // entries in between null.
        if (m_Blocks[index] == nullptr)
            m_Blocks[index] = static_cast<uint8_t*>(AllocateBlock());
        memcpy(m_Blocks[index] + offset, in + done, static_cast<size_t>(chunk));
        done += chunk;
    }
    if (position + done > m_Size)
        m_Size = position + done;
    return done;
}

void MultiBlocksMemoryFileData::SetSize(uint64_t size)
{
    Mutex::AutoUnlock lock(m_Mutex);
    uint64_t count = 0;
    // A refused size leaves both the blocks and m_Size as they were.
    if (!MemoryBlockCountFor(size, m_BlockSize, count))
        return;
    ResizeBlockList(count);
    m_Size = size;
}

uint64_t MultiBlocksMemoryFileData::GetSize()
{
    Mutex::AutoUnlock lock(m_Mutex);
    return m_Size;
}

MemoryFileData* MultiBlocksMemoryFileData::Clone()
{
    Mutex::AutoUnlock lock(m_Mutex);
    MultiBlocksMemoryFileData* copy = NewFileObject<MultiBlocksMemoryFileData>(kMemFile, kMemFile, m_BlockSize);
    // Null blocks stay null, so the copy is as sparse as the source. The copy's own mutex is not
    // taken here, as no other thread has its pointer yet.
    copy->ResizeBlockList(m_Blocks.size());
    for (size_t i = 0; i < m_Blocks.size(); ++i)
    {
        if (m_Blocks[i] == nullptr)
            continue;
        copy->m_Blocks[i] = static_cast<uint8_t*>(copy->AllocateBlock());
        memcpy(copy->m_Blocks[i], m_Blocks[i], static_cast<size_t>(m_BlockSize));
    }
    copy->m_Size = m_Size;
    return copy;
}

bool MultiBlocksMemoryFileData::IsBlockAllocated(size_t index)
{
    Mutex::AutoUnlock lock(m_Mutex);
    return index < m_Blocks.size() && m_Blocks[index] != nullptr;
}

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemLabelId label, void* bytes, uint64_t length, bool takeOwnership)
    : MemoryFileData(label), m_Bytes(label)
{
    if (bytes != nullptr && length != 0)
    {
        // The bytes are referred to, not copied; without takeOwnership they must outlive this
        // object.
        m_Bytes.assign_external(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + length);
        if (takeOwnership)
            m_Bytes.set_owns_data(true);
    }
    else if (length != 0)
    {
        m_Bytes.reserve(static_cast<size_t>(length));
    }
}

// The pointer is to the buffer itself, so changes through it reach the file. The held mutex keeps
// a Write or SetSize on another thread from moving the buffer meanwhile.
bool SingleBlockMemoryFileData::LockData(void** data)
{
    m_Mutex.Lock();
    *data = m_Bytes.empty() ? nullptr : m_Bytes.data();
    return true;
}

void SingleBlockMemoryFileData::UnlockData(void*)
{
    m_Mutex.Unlock();
}

uint64_t SingleBlockMemoryFileData::Read(uint64_t position, uint64_t size, void* destination)
{
    Mutex::AutoUnlock lock(m_Mutex);
    if (position > m_Bytes.size())
        return 0;
    const uint64_t available = m_Bytes.size() - position;
    const uint64_t count = size < available ? size : available;
    if (count != 0)
        memcpy(destination, m_Bytes.data() + position, static_cast<size_t>(count));
    return count;
}

uint64_t SingleBlockMemoryFileData::Write(uint64_t position, uint64_t size, const void* source)
{
    Mutex::AutoUnlock lock(m_Mutex);
    if (size > UINT64_MAX - position)
        return 0;
    uint64_t count = size;
    // Memory that is not owned cannot grow here: with a capacity of 100, 20 bytes at position 90
    // become 10, and a write at position 100 answers 0.
    if (!m_Bytes.owns_data())
    {
        const uint64_t capacity = m_Bytes.capacity();
        if (position >= capacity)
            return 0;
        if (count > capacity - position)
            count = capacity - position;
    }
    const uint64_t end = position + count;
    if (end > m_Bytes.size())
    {
        if (end > SIZE_MAX)
            return 0;
        m_Bytes.resize_initialized(static_cast<size_t>(end));
    }
    if (count != 0)
        memcpy(m_Bytes.data() + position, source, static_cast<size_t>(count));
    return count;
}

void SingleBlockMemoryFileData::SetSize(uint64_t size)
{
    Mutex::AutoUnlock lock(m_Mutex);
    if (size > SIZE_MAX)
        return;
    m_Bytes.resize_initialized(static_cast<size_t>(size));
}

uint64_t SingleBlockMemoryFileData::GetSize()
{
    Mutex::AutoUnlock lock(m_Mutex);
    return m_Bytes.size();
}

MemoryFileData* SingleBlockMemoryFileData::Clone()
{
    Mutex::AutoUnlock lock(m_Mutex);
    const uint64_t size = m_Bytes.size();
    void* copy = nullptr;
    if (size != 0)
    {
        copy = AllocateMemory(static_cast<size_t>(size), 16, kMemFile, kAllocateOptionNone, __FILE__, __LINE__);
        memcpy(copy, m_Bytes.data(), static_cast<size_t>(size));
    }
    // The clone owns its buffer even when the source only refers to outside memory.
    return NewFileObject<SingleBlockMemoryFileData>(kMemFile, kMemFile, copy, size, true);
}

// Either branch leaves this file holding one reference: the one added to the given contents, or
// the initial one of the new object.
MemoryFile::MemoryFile(MemLabelId label, MemoryFileData* contents, FileMode mode) : m_Contents(contents), m_Mode(mode), m_Label(label)
{
    if (m_Contents != nullptr)
        m_Contents->AddRef();
    else
        m_Contents = NewFileObject<MultiBlocksMemoryFileData>(label, label);
}

MemoryFile::~MemoryFile()
{
    Close();
}

// Clearing m_Contents makes a second Close, such as the destructor's, do nothing and makes later
// reads and writes fail.
bool MemoryFile::Close()
{
    if (m_Contents != nullptr)
    {
        m_Contents->Release();
        m_Contents = nullptr;
    }
    return true;
}

bool MemoryFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (bytesRead != nullptr)
        *bytesRead = 0;
    if (m_Contents == nullptr || (m_Mode != kFileModeRead && m_Mode != kFileModeReadWrite))
        return false;
    const uint64_t n = m_Contents->Read(position, size, buffer);
    if (bytesRead != nullptr)
        *bytesRead = n;
    if (n > 0)
    {
        m_Position = position + n;
        return true;
    }
    return position <= m_Contents->GetSize();
}

bool MemoryFile::Read(uint64_t size, void* buffer, uint64_t* bytesRead)
{
    return ReadAt(m_Position, size, buffer, bytesRead);
}

bool MemoryFile::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    if (bytesWritten != nullptr)
        *bytesWritten = 0;
    if (m_Contents == nullptr || m_Mode == kFileModeRead)
        return false;
    const uint64_t n = m_Contents->Write(position, size, data);
    // The position follows the bytes really written. The call returns true even when the contents
    // took fewer, so a caller learns of a short write from bytesWritten.
    m_Position = position + n;
    if (bytesWritten != nullptr)
        *bytesWritten = n;
    return true;
}

bool MemoryFile::Write(uint64_t size, const void* data, uint64_t* bytesWritten)
{
    return WriteAt(m_Position, size, data, bytesWritten);
}

bool MemoryFile::Seek(int64_t offset, SeekOrigin origin)
{
    if (m_Contents == nullptr)
        return false;
    const uint64_t size = m_Contents->GetSize();
    uint64_t target;
    if (!ComputeSeekTarget(offset, origin, m_Position, size, target) || target > size)
        return false;
    m_Position = target;
    return true;
}

bool MemoryFile::SetLength(uint64_t length)
{
    if (m_Contents == nullptr || m_Mode == kFileModeRead)
        return false;
    // m_Position is left alone, so after a cut it can lie past the new end, where ReadAt fails.
    m_Contents->SetSize(length);
    return true;
}

uint64_t MemoryFile::Size()
{
    return m_Contents != nullptr ? m_Contents->GetSize() : 0;
}
