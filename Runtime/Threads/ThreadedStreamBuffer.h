#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Threads/Semaphore.h"

// A stream of bytes from one writer thread to one reader thread.
//
// Ring mode: a ring of fixed size. The writer appends values at its cursor and
// publishes how far it has written; the reader reads values in the same order,
// with the same sizes and alignments, and publishes how far it has read, so
// the writer may reuse that room. A value never straddles the ring's end: when
// it would, both sides place it at offset 0 and add the ring size to their
// wrap base. A side that has to wait spins first, then sleeps on its semaphore
// with its sleeping flag raised; the other side wakes it (WakeReader,
// WakeWriter) only when that flag is up.
//
// Growable mode: one thread records values into storage that grows on demand;
// the recorded bytes are then handed over (GetRecordedData/GetRecordedSize)
// and the stream is emptied with ResetRecording.
//
// Fixed mode: a stream over a caller's block, all of it readable from the
// start; it never writes, grows or waits.
//
// Positions are 32-bit. The published positions are the cursor plus the wrap
// base, so they run on past the ring size, wrapping at 2^32; only their
// differences are used.
class ThreadedStreamBuffer
{
public:
    enum Mode
    {
        kModeRing = 0,
        kModeFixed = 1,
        kModeGrowable = 2,
    };

    // Called with 1 before a side sleeps and with 0 when it wakes.
    typedef void (*WaitHook)(uint32_t waiting);

    static constexpr uint32_t kUnlimitedBlock = 0x7FFFFFFF;
    static constexpr uint32_t kMaximumRingSize = 1u << 26;
    static constexpr uint32_t kMinimumGrowableSize = 4096;
    // Looks at the other side's position before a writer sleeps.
    static constexpr uint32_t kSpinCount = 10000;
    // Pauses before a reader with nothing to read sleeps (about 16 us where a
    // pause takes 30 ns), so that commands submitted in quick succession meet an
    // awake reader, while a reader whose writer is busy with other work (the
    // gaps inside a frame) or idle soon sleeps instead of polling through
    // the gap. It sleeps at once while the program is at rest (IdleHint.h).
    static constexpr uint32_t kReaderSpinCount = 512;

    // Nothing is allocated until Create.
    explicit ThreadedStreamBuffer(MemLabelId label);
    // Fixed mode over size bytes at data; the block stays the caller's.
    ThreadedStreamBuffer(const void* data, uint32_t size);
    virtual ~ThreadedStreamBuffer();
    ThreadedStreamBuffer(const ThreadedStreamBuffer&) = delete;
    ThreadedStreamBuffer& operator=(const ThreadedStreamBuffer&) = delete;

    // Ring mode: allocates a ring of size bytes (rounded up to a multiple of
    // 64, at least 64, at most kMaximumRingSize; alignment 64, under the
    // stream's label) and the two semaphores. Growable mode: starts with size
    // bytes of storage (0: empty). Answers false, logging an error, for a
    // stream that was already created or a fixed one, or an unknown mode.
    bool Create(Mode mode, uint32_t size);

    Mode GetMode() const { return m_Mode; }
    MemLabelId GetLabel() const { return m_Label; }
    uint8_t* GetRingBase() const { return m_Ring; }
    uint32_t GetRingSize() const { return m_RingSize; }
    // The longest data block written in place: half the ring, or
    // kUnlimitedBlock in growable and fixed mode. Longer blocks are streamed.
    uint32_t GetBlockLimit() const { return m_BlockLimit; }

    void SetWriterWaitHook(WaitHook hook) { m_WriterWaitHook = hook; }
    void SetReaderWaitHook(WaitHook hook) { m_ReaderWaitHook = hook; }

    // ---- Writer side

    uint32_t GetWritePosition() const { return m_WritePos; }
    uint32_t GetWriteLimit() const { return m_WriteLimit; }

    // Makes room for a value at pos ending at end, for a caller that found
    // end past the write limit. Ring mode: moves pos to 0 when end passes the
    // ring's end, then waits until the reader has freed the room; growable
    // mode: grows the storage. On return pos and end name where the value
    // goes and the write limit is updated. False, with an error logged, when
    // the value can never fit (longer than the ring, past 2 GB of recording,
    // a fixed stream).
    bool HandleWriteOverflow(uint32_t& pos, uint32_t& end);

    // Reserves size bytes at the next multiple of alignment (a power of two,
    // at most 64) and moves the cursor past them; the caller fills them.
    // Null, with an error logged, when the room cannot be had.
    void* GetWriteDataPointer(uint32_t size, uint32_t alignment)
    {
        uint32_t pos = (m_WritePos + alignment - 1) & ~(alignment - 1);
        uint32_t end = pos + size;
        if (end > m_WriteLimit || end < pos)
        {
            if (!HandleWriteOverflow(pos, end))
                return nullptr;
        }
        m_WritePos = end;
        return m_Ring + pos;
    }

    template <class T> void WriteValueType(const T& value, uint32_t alignment = alignof(T))
    {
        if (void* at = GetWriteDataPointer(sizeof(T), alignment))
            std::memcpy(at, &value, sizeof(T));
    }

    // Publishes everything written so far (release order).
    void WriteSubmitData() { m_PublishedWritePos.store(m_WriteWrapBase + m_WritePos, std::memory_order_release); }
    // Signals the reader when it sleeps.
    void WakeReader();

    // Writes the 32-bit length, then the data in chunks of at most chunkSize
    // bytes (and at most the block limit), each at the alignment, publishing
    // and waking the reader after each chunk, so that a block longer than the
    // ring passes while the reader consumes it.
    void WriteStreamingData(const void* data, uint32_t length, uint32_t alignment, uint32_t chunkSize);

    // Growable mode: the bytes recorded since creation or the last reset.
    const void* GetRecordedData() const { return m_Ring; }
    uint32_t GetRecordedSize() const { return m_WritePos; }
    // Empties a growable stream, keeping its storage.
    void ResetRecording();

    // ---- Reader side

    uint32_t GetReadPosition() const { return m_ReadPos; }
    uint32_t GetReadEnd() const { return m_ReadEnd; }

    // For a value at pos ending at end past the readable end: ring mode
    // moves pos to 0 when end passes the ring's end, then waits until the
    // writer has published data up to end. False, with an error logged, when
    // the data can never come (past the end of a fixed block or of what a
    // growable stream recorded, longer than the ring).
    virtual bool HandleReadOverflow(uint32_t& pos, uint32_t& end);

    // The next size bytes at the alignment, read in place; null, with an error
    // logged, when they cannot be had. The bytes stay valid until the read
    // position is published past them.
    const void* GetReadDataPointer(uint32_t size, uint32_t alignment)
    {
        uint32_t pos = (m_ReadPos + alignment - 1) & ~(alignment - 1);
        uint32_t end = pos + size;
        if (end > m_ReadEnd || end < pos)
        {
            if (!HandleReadOverflow(pos, end))
                return nullptr;
        }
        m_ReadPos = end;
        return m_Ring + pos;
    }

    // Zero when the value cannot be had.
    template <class T> T ReadValueType(uint32_t alignment = alignof(T))
    {
        T value{};
        if (const void* at = GetReadDataPointer(sizeof(T), alignment))
            std::memcpy(&value, at, sizeof(T));
        return value;
    }

    // Publishes the read position (release order) and wakes a sleeping writer.
    void ReadReleaseData()
    {
        m_PublishedReadPos.store(m_ReadWrapBase + m_ReadPos, std::memory_order_release);
        WakeWriter();
    }
    // Signals the writer when it sleeps.
    void WakeWriter();

    // Mirror of WriteStreamingData: reads the 32-bit length, then the chunks,
    // copying them to destination (when not null) and publishing the read
    // position after each. destination holds length bytes; when the stream
    // carries another length, an error is logged, at most length bytes are
    // copied and the rest is skipped, so the stream stays in step.
    void ReadStreamingData(void* destination, uint32_t length, uint32_t alignment, uint32_t chunkSize);

    // ---- State shared by the two sides, for callers that inspect it.

    uint32_t GetPublishedWritePosition() const { return m_PublishedWritePos.load(std::memory_order_acquire); }
    uint32_t GetPublishedReadPosition() const { return m_PublishedReadPos.load(std::memory_order_acquire); }
    bool IsReaderSleeping() const { return m_ReaderSleeping.load(std::memory_order_acquire) != 0; }
    bool IsWriterSleeping() const { return m_WriterSleeping.load(std::memory_order_acquire) != 0; }

private:
    bool GrowStorage(uint32_t end);
    uint32_t RoomForWriter() const;
    uint32_t DataForReader() const;
    void WaitForRoom(uint32_t end);
    void WaitForData(uint32_t end);
    uint32_t ChunkSizeFor(uint32_t chunkSize) const;

    // Owner and layout.
    Mode m_Mode = kModeRing;
    bool m_Created = false;
    MemLabelId m_Label;
    uint8_t* m_Ring = nullptr;
    uint32_t m_RingSize = 0;
    uint32_t m_BlockLimit = 0;
    WaitHook m_WriterWaitHook = nullptr;
    WaitHook m_ReaderWaitHook = nullptr;

    // Writer's state.
    alignas(64) uint32_t m_WritePos = 0;
    uint32_t m_WriteLimit = 0;
    uint32_t m_WriteWrapBase = 0;

    // Reader's state.
    alignas(64) uint32_t m_ReadPos = 0;
    uint32_t m_ReadEnd = 0;
    uint32_t m_ReadWrapBase = 0;

    alignas(64) std::atomic<uint32_t> m_PublishedWritePos{0};
    std::atomic<uint32_t> m_ReaderSleeping{0};
    alignas(64) std::atomic<uint32_t> m_PublishedReadPos{0};
    std::atomic<uint32_t> m_WriterSleeping{0};
    PlatformSemaphore m_ReaderSemaphore;
    PlatformSemaphore m_WriterSemaphore;
};
