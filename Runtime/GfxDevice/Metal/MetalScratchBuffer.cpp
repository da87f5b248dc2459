/*
 * Hands out short-lived pieces of larger Metal buffers, each good for one frame's data. Allocate
 * bumps an offset through the current buffer; when that is full or belongs to an earlier frame,
 * AcquireBuffer queues it in the pool and reuses or makes another. Frame stamps compared with the
 * completed frame number decide when a pooled buffer may be written again. Update, which acts once
 * per frame, turns the acquisition count into a cap that steers reuse in AcquireBuffer and release
 * in Trim.
 */
#include "Runtime/GfxDevice/Metal/MetalScratchBuffer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "Runtime/GfxDevice/Metal/MetalFrameNumbers.h"

namespace
{
// Stamped with frame f: reusable once f is below CompletedFrameNumber.
bool Completed(int32_t frameStamp)
{
    // The comparison is strict: with a completed frame number of 10, stamp 9 is reusable and stamp
    // 10 is not. A negative stamp becomes a huge unsigned number and so counts as unfinished.
    return static_cast<uint32_t>(frameStamp) < GetMetalCompletedFrameNumber();
}

double SteadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

uint32_t NextPowerOfTwo(uint32_t value)
{
    // The loop stops at the top bit to avoid shifting to zero and never ending. 5000 gives 8192,
    // but a value above 0x80000000 gets 0x80000000, which is too short; Allocate's second length
    // check then returns null.
    uint32_t power = 1;
    while (power < value && power < 0x80000000u)
        power <<= 1;
    return power;
}
} // namespace

void ScratchEntry::SetBuffer(mtl::Ref<mtl::Buffer> newBuffer)
{
    buffer = std::move(newBuffer);
    length = buffer ? static_cast<uint32_t>(buffer->length()) : 0;
    // Private storage cannot be reached by the CPU, so such an entry has no pointer, and Allocate
    // returns null even when it succeeds.
    contents = buffer && buffer->storageMode() != mtl::StorageMode::Private ? static_cast<uint8_t*>(buffer->contents())
                                                                            : nullptr;
}

MetalScratchBuffer::MetalScratchBuffer(const MetalScratchContext& context, int32_t kind, uint32_t minimumSize,
                                       int32_t poolLimit, uint32_t keepCount)
    : m_Context(context), m_Kind(kind), m_MinimumSize(minimumSize), m_PoolLimit(poolLimit), m_KeepCount(keepCount),
      m_MinimumFree(poolLimit), m_HeapSize(minimumSize)
{
    m_WindowStart = Now();
    Reset();
}

MetalScratchBuffer::~MetalScratchBuffer()
{
    Reset();
}

double MetalScratchBuffer::Now() const
{
    return m_Context.now ? m_Context.now() : SteadySeconds();
}

// Returns the CPU address of the piece, or null. Null alone does not mean failure: for a private
// buffer the place is reported only through `storage`, which is left untouched when no room was
// found.
uint8_t* MetalScratchBuffer::Allocate(uint32_t size, MetalBufferStorage* storage, uint32_t alignment)
{
    Mutex::AutoUnlock lock(m_Mutex);
    // Division works for alignments that are not powers of two: offset 100 becomes 256 for
    // alignment 256, and 108 for 12. Zero means no alignment.
    auto aligned = [alignment](uint32_t offset) { return alignment ? (offset + alignment - 1) / alignment * alignment : offset; };
    uint32_t offset = m_HasCurrent ? aligned(static_cast<uint32_t>(m_Current.bytesUsed)) : 0;
    const int32_t frame = static_cast<int32_t>(GetMetalCurrentFrameNumber());
    // A buffer from an earlier frame is given up even with room left, because its single stamp
    // must cover everything in it. The sum is done in 64 bits so that a huge size cannot wrap and
    // seem to fit.
    if (!m_HasCurrent || m_Current.frameStamp != frame || uint64_t(m_Current.length) < uint64_t(offset) + size)
    {
        AcquireBuffer(size);
        offset = aligned(static_cast<uint32_t>(m_Current.bytesUsed));
    }
    if (uint64_t(m_Current.length) < uint64_t(offset) + size)
        return nullptr;
    if (storage)
    {
        // The reference keeps the buffer alive but does not stop its reuse, as the pool looks only
        // at stamps. The contents therefore hold only until the frame completes.
        storage->buffer = m_Current.buffer;
        storage->storageMode = m_Current.buffer->storageMode();
        storage->contents = m_Current.contents;
        storage->offset = offset;
        storage->size = size;
        storage->frameStamp = frame;
    }
    m_Current.bytesUsed = static_cast<int32_t>(offset + size);
    return m_Current.contents ? m_Current.contents + offset : nullptr;
}

// Replaces the current entry and must be called with m_Mutex held, as Allocate does. Used entries
// join at the back of the pool, so the front is the oldest and the only one tested for reuse.
void MetalScratchBuffer::AcquireBuffer(uint32_t size)
{
    if (m_HasCurrent)
    {
        m_Pool.push_back(std::move(m_Current));
        m_Current = ScratchEntry();
        m_HasCurrent = false;
    }
    const size_t pooled = m_Pool.size();
    bool popped = false;
    ScratchEntry aside;
    // Below the cap no reuse is tried, so the pool grows first: with a cap of 6 and 4 entries
    // pooled, a new buffer is made if the pool limit allows. A cap of 0 means nothing has been
    // measured yet, and reuse is tried at once.
    if (m_Cap == 0 || pooled >= static_cast<size_t>(m_Cap))
    {
        if (!m_Pool.empty() && Completed(m_Pool.front().frameStamp))
        {
            aside = std::move(m_Pool.front());
            m_Pool.pop_front();
            aside.bytesUsed = 0;
            if (aside.length >= size)
            {
                m_Current = std::move(aside);
                m_HasCurrent = true;
            }
            else
                popped = true;
        }
    }
    if (!m_HasCurrent && pooled < static_cast<size_t>(m_PoolLimit))
    {
        // The entry was completed but too short for this request; it returns to the front for a
        // smaller one.
        if (popped)
            m_Pool.push_front(std::move(aside));
        m_Current = ScratchEntry();
        m_Current.kind = m_Kind;
        m_Current.SetBuffer(NewBuffer(size));
        m_HasCurrent = true;
    }
    else if (!m_HasCurrent)
    {
        // The pool is at its limit: the popped entry, else the oldest one
        // whatever its stamp, takes a new buffer.
        if (!popped && !m_Pool.empty())
        {
            aside = std::move(m_Pool.front());
            m_Pool.pop_front();
        }
        aside.kind = m_Kind;
        aside.SetBuffer(NewBuffer(size));
        m_Current = std::move(aside);
        m_HasCurrent = true;
    }
    m_Current.bytesUsed = 0;
    m_Current.frameStamp = static_cast<int32_t>(GetMetalCurrentFrameNumber());
    ++m_AcquisitionsThisFrame;
}

mtl::Ref<mtl::Buffer> MetalScratchBuffer::NewBuffer(uint32_t size)
{
    // With a minimum of 65536, a request for 100 bytes gets 65536 and one for 70000 gets 131072.
    const uint32_t length = size <= m_MinimumSize ? m_MinimumSize : NextPowerOfTwo(size);
    mtl::Ref<mtl::Buffer> buffer;
    if (m_Kind == kHeapKind && m_Context.heapsAvailable && m_Context.device)
    {
        const mtl::ResourceOptions privateStorage = mtl::ResourceOptionsFor(mtl::StorageMode::Private);
        if (!m_Heap)
        {
            mtl::HeapDescriptor descriptor;
            descriptor.storageMode = mtl::StorageMode::Private;
            descriptor.size = m_Context.device->heapBufferSizeAndAlign(m_HeapSize, privateStorage).size;
            m_Heap = m_Context.device->newHeap(descriptor);
            if (m_Heap)
            {
                m_Heap->setPurgeableState(3);
                m_Heap->setLabel("HeapScratchBuffer" + std::to_string(m_Kind));
            }
        }
        if (m_Heap)
            buffer = m_Heap->newBuffer(length, privateStorage);
    }
    // This also serves heap requests when the heap is missing or cannot supply the buffer. The
    // result is then shared memory outside any heap, which TrackHeapBuffer declines.
    if (!buffer && m_Context.device)
        buffer = m_Context.device->newBuffer(
            length, mtl::ResourceOptionsFor(mtl::StorageMode::Shared, m_Kind == kWriteCombinedKind
                                                                          ? mtl::CPUCacheMode::WriteCombined
                                                                          : mtl::CPUCacheMode::DefaultCache));
    ++m_BuffersMade;
    if (buffer)
        buffer->setLabel("ScratchBuffer" + std::to_string(m_Kind) + "_" + std::to_string(m_BuffersMade));
    return buffer;
}

void MetalScratchBuffer::Update()
{
    const int32_t frame = static_cast<int32_t>(GetMetalCurrentFrameNumber());
    if (frame == m_LastUpdateFrame)
        return;
    m_LastUpdateFrame = frame;
    const double now = Now();
    if (now - m_WindowStart >= 10.0)
    {
        // Only the sums restart. The average and cap stay in force until the next frame that
        // acquired a buffer.
        m_WindowStart = now;
        m_FramesCounted = 0;
        m_AcquisitionsTotal = 0;
    }
    if (m_AcquisitionsThisFrame > 0)
    {
        ++m_FramesCounted;
        m_AcquisitionsTotal += m_AcquisitionsThisFrame;
        m_AcquisitionsThisFrame = 0;
        // Rounds to the nearest whole number, and idle frames do not count. Acquisitions of 2, 2
        // and 3 average 2.33, giving 2 and a cap of 6.
        m_Average = static_cast<int32_t>(
            std::floor(static_cast<float>(m_AcquisitionsTotal) / static_cast<float>(m_FramesCounted) + 0.5f));
        m_Cap = 3 * m_Average;
    }
    // Trim takes m_Mutex itself, so it has to run before the lock below.
    Trim();
    Mutex::AutoUnlock lock(m_Mutex);
    // From here the heap may give the same memory to later buffers, so the contents of these must
    // no longer be needed.
    for (mtl::Ref<mtl::Buffer>& buffer : m_HeapBuffers)
        buffer->makeAliasable();
    m_HeapBuffers.clear();
}

void MetalScratchBuffer::Trim()
{
    if (++m_UpdateCount < 60)
        return;
    int32_t free = 0;
    for (const ScratchEntry& entry : m_Pool)
        free += Completed(entry.frameStamp) ? 1 : 0;
    m_MinimumFree = std::min(free, m_MinimumFree);
    if (m_MinimumFree >= 2)
    {
        Mutex::AutoUnlock lock(m_Mutex);
        // Only part of the surplus goes at a time: 2 free entries release 1, and 10 release 3.
        int32_t toRelease = std::max(1, (m_MinimumFree - 1) / 3);
        for (auto it = m_Pool.begin(); it != m_Pool.end() && toRelease > 0;)
        {
            // Checked before each release: with a cap of 6, a pool of 8 loses at most 2 entries.
            if (m_Pool.size() <= m_KeepCount || (m_Cap != 0 && m_Pool.size() <= static_cast<size_t>(m_Cap)))
                break;
            if (Completed(it->frameStamp))
            {
                it = m_Pool.erase(it);
                --toRelease;
            }
            else
                ++it;
        }
    }
    m_MinimumFree = m_PoolLimit;
    m_UpdateCount = 0;
}

bool MetalScratchBuffer::TrackHeapBuffer(const MetalBufferStorage& storage)
{
    if (!m_Context.heapsAvailable || !storage.buffer || !storage.buffer->heap())
        return false;
    Mutex::AutoUnlock lock(m_Mutex);
    // Several pieces can come from one buffer, so it is listed once however often it is tracked.
    const bool known = std::any_of(m_HeapBuffers.begin(), m_HeapBuffers.end(),
                                   [&](const mtl::Ref<mtl::Buffer>& b) { return b.get() == storage.buffer.get(); });
    if (!known)
        m_HeapBuffers.push_back(storage.buffer);
    return true;
}

void MetalScratchBuffer::Reset()
{
    Mutex::AutoUnlock lock(m_Mutex);
    m_Pool.clear();
    m_HeapBuffers.clear();
    if (m_HasCurrent)
    {
        // The GPU may still be reading the current buffer, so an unfinished entry moves to the
        // context's retired list, if there is one, and outlives this object.
        if (!Completed(m_Current.frameStamp) && m_Context.retired)
            m_Context.retired->push_back(std::move(m_Current));
        m_Current = ScratchEntry();
        m_HasCurrent = false;
    }
    m_Heap.reset();
    m_MinimumFree = m_PoolLimit;
    m_UpdateCount = 0;
}

void ReleaseRetiredScratchEntries(MetalRetiredScratchEntries& entries, bool force)
{
    // Forcing ignores the stamps, so the GPU must already have finished with these buffers.
    if (force)
    {
        entries.clear();
        return;
    }
    // The list is scanned only on frames divisible by ten, such as 30 but not 31, so a completed
    // entry may linger for a few frames.
    if (GetMetalCurrentFrameNumber() % 10 != 0)
        return;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const ScratchEntry& entry) { return Completed(entry.frameStamp); }),
                  entries.end());
}
