/*
 * Moves values from a writer to a reader through a byte buffer: a ring that blocks, a growable
 * recording, or a fixed block that is only read. HandleWriteOverflow and HandleReadOverflow deal
 * with requests past the limit a side has cached: they wrap, grow, wait or refuse. In a ring each
 * side keeps a position within its lap plus a wrap base, and learns of the other through published
 * positions that run on across laps. A side that must wait spins, then raises a sleeping flag and
 * waits on its semaphore until the other side's Wake method lowers the flag and signals.
 */
#include "Runtime/Threads/ThreadedStreamBuffer.h"

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/IdleHint.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr uint32_t kRingAlignment = 64;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

inline uint32_t Clamp(int64_t value, uint32_t high)
{
    if (value < 0)
        return 0;
    return value > high ? high : static_cast<uint32_t>(value);
}
} // namespace

ThreadedStreamBuffer::ThreadedStreamBuffer(MemLabelId label) : m_Label(label) {}

// The const_cast only lets the block share m_Ring; HandleWriteOverflow refuses this mode. Null
// data forces the size to 0, so a read of any bytes is past the end.
ThreadedStreamBuffer::ThreadedStreamBuffer(const void* data, uint32_t size)
    : m_Mode(kModeFixed), m_Created(true), m_Label(kMemDefault), m_Ring(static_cast<uint8_t*>(const_cast<void*>(data))), m_RingSize(size),
      m_BlockLimit(kUnlimitedBlock), m_ReadEnd(size)
{
    if (data == nullptr)
        m_RingSize = m_ReadEnd = 0;
}

ThreadedStreamBuffer::~ThreadedStreamBuffer()
{
    // A fixed block belongs to the caller. Both sides must have left the stream by now, since
    // their semaphores go too.
    if (m_Mode != kModeFixed)
        FreeMemory(m_Ring, m_Label, __FILE__, __LINE__);
    m_ReaderSemaphore.Release();
    m_WriterSemaphore.Release();
}

bool ThreadedStreamBuffer::Create(Mode mode, uint32_t size)
{
    if (m_Created)
    {
        ErrorString("ThreadedStreamBuffer::Create: the stream exists already");
        return false;
    }
    switch (mode)
    {
    case kModeRing:
    {
        if (size > kMaximumRingSize)
        {
            ErrorString(
                Format("ThreadedStreamBuffer::Create: a ring of %u bytes is larger than the %u bytes allowed", size, kMaximumRingSize)
                    .c_str());
            size = kMaximumRingSize;
        }
        // Rounds up to a multiple of 64: 100 becomes 128, and 0 gives the smallest ring, 64.
        m_RingSize = size == 0 ? kRingAlignment : (size + kRingAlignment - 1) & ~(kRingAlignment - 1);
        m_Ring = static_cast<uint8_t*>(AllocateMemory(m_RingSize, kRingAlignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
        // Half the ring lets a chunk find room while the length before it is still unpublished. In
        // 128 bytes, a length at 64..68 pushes a 64-byte chunk to the start of the next lap, which
        // needs the reader at 64 and not beyond.
        m_BlockLimit = m_RingSize / 2;
        m_WriteLimit = m_RingSize;
        m_ReaderSemaphore.Create();
        m_WriterSemaphore.Create();
        break;
    }
    case kModeGrowable:
        m_BlockLimit = kUnlimitedBlock;
        if (size > 0)
            GrowStorage(size);
        break;
    default:
        ErrorString(Format("ThreadedStreamBuffer::Create: unknown mode %d", static_cast<int>(mode)).c_str());
        return false;
    }
    m_Mode = mode;
    m_Created = true;
    return true;
}

bool ThreadedStreamBuffer::GrowStorage(uint32_t end)
{
    if (end > kUnlimitedBlock)
    {
        ErrorString(Format("ThreadedStreamBuffer: a recording cannot grow to %u bytes", end).c_str());
        return false;
    }
    // At least doubling keeps copies rare when a recording grows by small values. The arithmetic
    // is 64-bit so that doubling cannot wrap, and the cap below still covers end, which was
    // checked above.
    uint64_t size = end < kMinimumGrowableSize ? kMinimumGrowableSize : end;
    if (size < 2ull * m_RingSize)
        size = 2ull * m_RingSize;
    if (size > kUnlimitedBlock)
        size = kUnlimitedBlock;
    m_Ring = static_cast<uint8_t*>(ReallocateMemory(m_Ring, size, kRingAlignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
    m_RingSize = static_cast<uint32_t>(size);
    m_WriteLimit = m_RingSize;
    return true;
}

// Room the writer may fill in its current lap: everything up to a ring's
// length past the reader's published position, at most the ring's end. Both
// differences below lie within ±ring size, so 32-bit wrapping cannot confuse
// them.
uint32_t ThreadedStreamBuffer::RoomForWriter() const
{
    // In a ring of 128 with the writer's base at 128 and the reader at 100, room ends at 100 - 128
    // + 128 = 100. A reader at 150, already in the same lap, gives 150, cut to 128.
    const uint32_t read = m_PublishedReadPos.load(std::memory_order_seq_cst);
    return Clamp(static_cast<int64_t>(static_cast<int32_t>(read - m_WriteWrapBase)) + m_RingSize, m_RingSize);
}

// Data the reader may read in its current lap: up to the writer's published
// position, at most the ring's end.
uint32_t ThreadedStreamBuffer::DataForReader() const
{
    // With 200 bytes written to a ring of 128, a reader at base 0 may go to 128, and at base 128
    // to 72. A reader that wrapped ahead of the writer gets a negative difference, hence 0.
    const uint32_t written = m_PublishedWritePos.load(std::memory_order_seq_cst);
    return Clamp(static_cast<int32_t>(written - m_ReadWrapBase), m_RingSize);
}

bool ThreadedStreamBuffer::HandleWriteOverflow(uint32_t& pos, uint32_t& end)
{
    // Unsigned subtraction gives the right size even when end has wrapped past 32 bits.
    const uint32_t size = end - pos;
    switch (m_Created ? m_Mode : kModeFixed)
    {
    case kModeRing:
        if (size > m_RingSize)
        {
            ErrorString(Format("ThreadedStreamBuffer: a value of %u bytes does not fit in a ring of %u bytes", size, m_RingSize).c_str());
            return false;
        }
        // A value stays in one piece: in a ring of 128, 16 bytes at 120 move to 0..16 of the next
        // lap and the last 8 bytes go unused. HandleReadOverflow makes the same jump, so the
        // reader must ask for the same sizes and alignments in the same order.
        if (end > m_RingSize || end < pos)
        {
            m_WriteWrapBase += m_RingSize;
            pos = 0;
            end = size;
        }
        m_WriteLimit = RoomForWriter();
        // A value of no bytes needs no room; waiting for the whole lap could
        // wait for data the writer has not published yet.
        if (end > m_WriteLimit && size > 0)
            WaitForRoom(end);
        return true;
    case kModeGrowable:
        if (end < pos)
        {
            ErrorString(Format("ThreadedStreamBuffer: a value of %u bytes does not fit in a recording", size).c_str());
            return false;
        }
        return GrowStorage(end);
    default:
        ErrorString(m_Created ? "ThreadedStreamBuffer: a stream over a fixed block cannot be written"
                              : "ThreadedStreamBuffer: the stream was not created");
        return false;
    }
}

void ThreadedStreamBuffer::WaitForRoom(uint32_t end)
{
    for (;;)
    {
        for (uint32_t spin = 0; spin < kSpinCount; ++spin)
        {
            m_WriteLimit = RoomForWriter();
            if (end <= m_WriteLimit)
                return;
            CpuRelax();
        }
        // Raise the flag, then look again: a reader that published after our
        // last look sees the flag and signals.
        m_WriterSleeping.store(1, std::memory_order_seq_cst);
        m_WriteLimit = RoomForWriter();
        if (end <= m_WriteLimit)
        {
            // Lower our own flag; when the reader lowered it first, its signal
            // is on the way and must be taken.
            if (m_WriterSleeping.exchange(0, std::memory_order_seq_cst) == 0)
                m_WriterSemaphore.WaitForSignal();
            return;
        }
        // The hook brackets real sleeps, not spinning. After the signal the loop measures the room
        // again, as the reader may have freed less than end needs.
        if (m_WriterWaitHook != nullptr)
            m_WriterWaitHook(1);
        m_WriterSemaphore.WaitForSignal();
        if (m_WriterWaitHook != nullptr)
            m_WriterWaitHook(0);
    }
}

bool ThreadedStreamBuffer::HandleReadOverflow(uint32_t& pos, uint32_t& end)
{
    const uint32_t size = end - pos;
    switch (m_Created ? m_Mode : kModeFixed)
    {
    case kModeRing:
        if (size > m_RingSize)
        {
            ErrorString(
                Format("ThreadedStreamBuffer: a value of %u bytes cannot be read from a ring of %u bytes", size, m_RingSize).c_str());
            return false;
        }
        if (end > m_RingSize || end < pos)
        {
            m_ReadWrapBase += m_RingSize;
            pos = 0;
            end = size;
        }
        m_ReadEnd = DataForReader();
        if (end > m_ReadEnd)
            WaitForData(end);
        return true;
    case kModeGrowable:
        // A recording has no waiting: what is written so far is the end, and a read past it fails.
        // The test end >= pos catches a sum that wrapped past 32 bits.
        m_ReadEnd = m_WritePos;
        if (end >= pos && end <= m_ReadEnd)
            return true;
        ErrorString(Format("ThreadedStreamBuffer: read of %u bytes at %u past the %u bytes recorded", size, pos, m_ReadEnd).c_str());
        return false;
    default:
        ErrorString(
            Format("ThreadedStreamBuffer: read of %u bytes at %u past the end of a block of %u bytes", size, pos, m_ReadEnd).c_str());
        return false;
    }
}

void ThreadedStreamBuffer::WaitForData(uint32_t end)
{
    for (;;)
    {
        for (uint32_t spin = 0; spin < kReaderSpinCount; ++spin)
        {
            m_ReadEnd = DataForReader();
            if (end <= m_ReadEnd)
                return;
            if (IsIdleHintSet())
                break;
            CpuRelax();
        }
        m_ReaderSleeping.store(1, std::memory_order_seq_cst);
        m_ReadEnd = DataForReader();
        if (end <= m_ReadEnd)
        {
            if (m_ReaderSleeping.exchange(0, std::memory_order_seq_cst) == 0)
                m_ReaderSemaphore.WaitForSignal();
            return;
        }
        // The writer may itself be asleep, waiting for room this reader has since given back;
        // waking it here keeps both from sleeping on each other.
        WakeWriter();
        if (m_ReaderWaitHook != nullptr)
            m_ReaderWaitHook(1);
        m_ReaderSemaphore.WaitForSignal();
        if (m_ReaderWaitHook != nullptr)
            m_ReaderWaitHook(0);
    }
}

// The sleeping side raises its flag and then reads our published position;
// we published and then read its flag. The read-modify-write on the published
// position puts our publication in the same total order as its flag store, so
// at least one of us sees the other.
void ThreadedStreamBuffer::WakeReader()
{
    m_PublishedWritePos.fetch_add(0, std::memory_order_seq_cst);
    if (m_ReaderSleeping.load(std::memory_order_seq_cst) == 0)
        return;
    uint32_t sleeping = 1;
    // Whoever turns the flag from 1 to 0 decides: if the reader lowered it first it does not wait,
    // and a signal sent now would be left over to end a later wait too early.
    if (m_ReaderSleeping.compare_exchange_strong(sleeping, 0, std::memory_order_seq_cst))
        m_ReaderSemaphore.Signal();
}

void ThreadedStreamBuffer::WakeWriter()
{
    m_PublishedReadPos.fetch_add(0, std::memory_order_seq_cst);
    if (m_WriterSleeping.load(std::memory_order_seq_cst) == 0)
        return;
    uint32_t sleeping = 1;
    if (m_WriterSleeping.compare_exchange_strong(sleeping, 0, std::memory_order_seq_cst))
        m_WriterSemaphore.Signal();
}

// Reader and writer must pass the same chunkSize, because ReadStreamingData repeats the split that
// WriteStreamingData made.
uint32_t ThreadedStreamBuffer::ChunkSizeFor(uint32_t chunkSize) const
{
    if (chunkSize == 0 || chunkSize > m_BlockLimit)
        return m_BlockLimit;
    return chunkSize;
}

void ThreadedStreamBuffer::WriteStreamingData(const void* data, uint32_t length, uint32_t alignment, uint32_t chunkSize)
{
    WriteValueType<uint32_t>(length, 4);
    if (length == 0)
    {
        // An empty block has no chunk to carry its length out, so the length is submitted here;
        // otherwise it goes with the first chunk.
        WriteSubmitData();
        WakeReader();
        return;
    }
    const uint32_t chunk = ChunkSizeFor(chunkSize);
    const uint8_t* source = static_cast<const uint8_t*>(data);
    for (uint32_t offset = 0; offset < length;)
    {
        const uint32_t count = length - offset < chunk ? length - offset : chunk;
        void* at = GetWriteDataPointer(count, alignment);
        if (at == nullptr)
            return;
        std::memcpy(at, source + offset, count);
        offset += count;
        // Submitting chunk by chunk lets the reader start early, and lets a block larger than the
        // ring pass through it.
        WriteSubmitData();
        WakeReader();
    }
}

void ThreadedStreamBuffer::ReadStreamingData(void* destination, uint32_t length, uint32_t alignment, uint32_t chunkSize)
{
    const uint32_t streamLength = ReadValueType<uint32_t>(4);
    // A mismatch is logged, but the loop follows the stream's own length, so that the reader ends
    // up at the next value.
    if (streamLength != length)
        ErrorString(Format("ThreadedStreamBuffer: streamed block of %u bytes read as %u bytes", streamLength, length).c_str());
    const uint32_t chunk = ChunkSizeFor(chunkSize);
    uint8_t* target = static_cast<uint8_t*>(destination);
    for (uint32_t offset = 0; offset < streamLength;)
    {
        const uint32_t count = streamLength - offset < chunk ? streamLength - offset : chunk;
        const void* at = GetReadDataPointer(count, alignment);
        if (at == nullptr)
            return;
        // Copies no more than the destination holds: 10 streamed bytes read as 6 in chunks of 4
        // copy 4, then 2, then none. A null destination skips the block.
        if (target != nullptr && offset < length)
            std::memcpy(target + offset, at, length - offset < count ? length - offset : count);
        offset += count;
        ReadReleaseData();
    }
}

void ThreadedStreamBuffer::ResetRecording()
{
    if (m_Mode != kModeGrowable)
    {
        ErrorString("ThreadedStreamBuffer::ResetRecording: only a growable stream can be emptied");
        return;
    }
    // The storage and its size are kept, so the next recording reuses them. Clearing m_ReadEnd
    // drops the reader's cached limit, which HandleReadOverflow takes afresh from m_WritePos.
    m_WritePos = 0;
    m_ReadPos = 0;
    m_ReadEnd = 0;
}
