/*
 * Wraps single GL buffers and recycles them through a pool that tracks which frames the GPU has
 * finished. A buffer carries the frame of its last use; on release it goes to a free list of its
 * usage class, or waits in the pending list while that frame is unfinished. EndFrame advances the
 * frame counters, moves finished buffers to the free lists and regularly trims old ones. GL
 * storage is mostly allocated late, at the first upload, map or copy, so a buffer can exist with a
 * size but no GL name.
 */
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"

#include <algorithm>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Indexed by usage class, so the order must follow the class numbers.
const GLenum kGLBufferUsageHints[kGLBufferUsageClassCount] = {
    GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_COPY, GL_STATIC_DRAW, GL_DYNAMIC_DRAW,
    GL_STREAM_DRAW, GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW};

GLBufferPool* gGLBufferPool = nullptr;

GLApi& BufferApi()
{
    DebugAssert(gActiveGLApi != nullptr);
    return *gActiveGLApi;
}

const GLCapsSection& BufferCaps()
{
    static const GLCapsSection kNoCaps;
    return gActiveGLCaps != nullptr ? *gActiveGLCaps : kNoCaps;
}

DataBufferGLES* NewDataBuffer()
{
    void* memory = VELTO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(DataBufferGLES), alignof(DataBufferGLES));
    return new (memory) DataBufferGLES();
}

void FreeDataBuffer(DataBufferGLES* buffer)
{
    buffer->~DataBufferGLES();
    VELTO_FREE(kMemGfxDevice, buffer);
}

bool IsPooledBufferClass(int usageClass)
{
    return usageClass >= 0 && usageClass < kGLBufferUsageClassCount;
}
} // namespace

// Returns an index into the buffer-target table, not a GL enum. The copy-write slot is preferred
// because it leaves the bindings used by draws alone. Without copy buffers, classes 4 to 6 fall
// back to the element-array slot and the rest to the array slot.
int UploadTargetFor(int usageClass)
{
    const GLCapsSection& gl = BufferCaps();
    const int copyOr = gl.hasCopyBuffer ? kGLBufferSlotCopyWrite : -1;
    switch (usageClass)
    {
    case 0:
    case 1:
    case 2:
        if (gl.usesBufferOwnTargetForUploads)
            return kGLBufferSlotArray;
        return copyOr >= 0 ? copyOr : kGLBufferSlotArray;
    case 4:
    case 5:
    case 6:
        if (gl.usesBufferOwnTargetForUploads)
            return kGLBufferSlotElementArray;
        return copyOr >= 0 ? copyOr : kGLBufferSlotElementArray;
    default:
        return copyOr >= 0 ? copyOr : kGLBufferSlotArray;
    }
}

void DataBufferGLES::Construct(GLBufferPool& owner, uint64_t bytes, int usage, bool clear)
{
    pool = &owner;
    size = bytes;
    usageClass = usage;
    if (IsPooledBufferClass(usage))
        glUsage = kGLBufferUsageHints[usage];
    else
    {
        PrintConsole("ERROR: Invalid DataBufferGLES usage: %d\n", usage);
        glUsage = GL_DYNAMIC_DRAW;
    }
    storageAllocated = false;
    allocationFrame = lastWriteFrame = lastUseFrame = 0;
    if (clear)
    {
        Allocate(size, nullptr);
        BufferApi().ClearBuffer(name, UploadTarget(), 0, size);
    }
}

void DataBufferGLES::Allocate(uint64_t bytes, const void* data)
{
    GLApi& api = BufferApi();
    // Names 0 and -1 both mean there is no GL buffer yet; any other name is kept and given new
    // storage.
    if (name != 0 && name != static_cast<GLuint>(-1))
        api.BufferData(name, UploadTarget(), bytes, data, glUsage);
    else
        name = api.CreateBuffer(UploadTarget(), bytes, data, glUsage);
    size = bytes;
    allocationFrame = pool->CurrentFrame();
    storageAllocated = true;
}

void DataBufferGLES::EnsureStorage(uint64_t bytes)
{
    // Growing allocates afresh with null data, so earlier contents are lost.
    if (!storageAllocated || size < bytes)
        Allocate(bytes, nullptr);
}

void DataBufferGLES::Upload(uint64_t offset, uint64_t bytes, const void* data)
{
    if (!storageAllocated)
    {
        // A first upload that covers the whole buffer hands its data straight to the allocation
        // and saves a second GL call. A pooled buffer larger than the data takes the longer way:
        // empty storage, then a partial upload.
        if (offset == 0 && bytes == size)
        {
            Allocate(size, data);
            return;
        }
        Allocate(size, nullptr);
    }
    if (data != nullptr)
        BufferApi().BufferSubData(name, UploadTarget(), offset, bytes, data);
    lastWriteFrame = pool->CurrentFrame();
}

void* DataBufferGLES::Map(uint64_t offset, uint64_t length, GLbitfield access)
{
    if (!storageAllocated)
        Allocate(size, nullptr);
    // Remembered until the unmap, which stamps a write only if the mapping could write.
    mappedReadOnly = (access & GL_MAP_READ_BIT) != 0 && (access & GL_MAP_WRITE_BIT) == 0;
    return BufferApi().MapBufferRange(name, UploadTarget(), offset, length, access);
}

void DataBufferGLES::FlushMapped(uint64_t offset, uint64_t length)
{
    if (BufferCaps().hasMapBufferRange)
        BufferApi().FlushMappedRange(name, UploadTarget(), offset, length);
}

void DataBufferGLES::Unmap()
{
    BufferApi().UnmapBuffer(name, UploadTarget());
    if (!mappedReadOnly)
        lastWriteFrame = pool->CurrentFrame();
}

void DataBufferGLES::FlushAndUnmap(uint64_t offset, uint64_t length)
{
    GLApi& api = BufferApi();
    const int target = UploadTarget();
    if (BufferCaps().hasMapBufferRange)
        api.FlushMappedRange(name, target, offset, length);
    api.UnmapBuffer(name, target);
    if (!mappedReadOnly)
        lastWriteFrame = pool->CurrentFrame();
}

void DataBufferGLES::CopyFrom(const DataBufferGLES& source, uint64_t sourceOffset, uint64_t destinationOffset,
                              uint64_t bytes)
{
    // Only the destination gets storage here; the source must already have its own.
    if (!storageAllocated)
        Allocate(size, nullptr);
    BufferApi().CopyBufferSubData(source.name, name, sourceOffset, destinationOffset, bytes);
    lastWriteFrame = pool->CurrentFrame();
}

void DataBufferGLES::MarkWritten()
{
    lastWriteFrame = pool->CurrentFrame();
}

void DataBufferGLES::MarkUsed()
{
    lastUseFrame = pool->CurrentFrame();
}

void DataBufferGLES::Destroy()
{
    if (name != 0)
        BufferApi().DeleteBuffer(name);
}

bool DataBufferGLES::InFlight() const
{
    // With frame 5 completed and frame 8 current, a buffer last used in frame 7 is in flight; once
    // frame 7 completes it is free. A last use beyond the current frame does not count as in
    // flight.
    return pool->CompletedFrame() < lastUseFrame && lastUseFrame <= pool->CurrentFrame();
}

DataBufferGLES* GLBufferPool::Acquire(uint64_t size, int usageClass, bool clear)
{
    // A negative minimum is raised to 0 first, since the cast to unsigned would turn it into a
    // huge size.
    const uint64_t minimum = static_cast<uint64_t>(std::max(BufferCaps().minPooledBufferSize, 0));
    const bool exact = IsExactSizeBufferClass(usageClass);
    const uint64_t wanted = exact ? size : std::max(size, minimum);
    if (IsPooledBufferClass(usageClass))
    {
        FreeList& list = m_Free[usageClass];
        auto found = list.lower_bound(wanted);
        // Caps the waste of reuse at half the request. With a minimum of 1,024, a request for
        // 1,000 bytes looks for at least 1,024 and accepts up to 1,500; a free buffer of 1,600 is
        // left and a new one made. Exact classes accept only the requested size.
        const uint64_t limit = exact ? size : std::max(size * 3 / 2, minimum);
        if (found != list.end() && found->first <= limit)
        {
            DataBufferGLES* buffer = found->second;
            list.erase(found);
            if (clear)
            {
                // A buffer can be released before it ever had storage, and the clear needs some.
                // Only the requested bytes are cleared, so a larger buffer keeps old data past
                // them.
                buffer->EnsureStorage(buffer->size);
                BufferApi().ClearBuffer(buffer->name, buffer->UploadTarget(), 0, size);
            }
            return buffer;
        }
    }
    DataBufferGLES* buffer = NewDataBuffer();
    buffer->Construct(*this, wanted, usageClass, clear);
    return buffer;
}

void GLBufferPool::Release(DataBufferGLES* buffer)
{
    if (buffer == nullptr)
        return;
    // A buffer of an invalid class has no free list: it is not reused.
    if (!IsPooledBufferClass(buffer->usageClass))
    {
        buffer->Destroy();
        FreeDataBuffer(buffer);
        return;
    }
    // Putting an in-flight buffer on a free list would let Acquire hand it out while the GPU still
    // needs its contents.
    if (buffer->InFlight())
        m_Pending.push_back(buffer);
    else
        m_Free[buffer->usageClass].emplace(buffer->size, buffer);
}

void GLBufferPool::EndFrame()
{
    if (BufferCaps().hasFenceSync)
    {
        GLApi& api = BufferApi();
        // Fences are polled oldest first with a zero timeout, so this never waits for the GPU. The
        // first unsignalled one ends the loop, as later frames cannot be finished before it.
        while (!m_Fences.empty())
        {
            const Fence fence = m_Fences.front();
            if (api.glClientWaitSync(fence.sync, 0, 0) != GL_ALREADY_SIGNALED)
                break;
            m_CompletedFrame = fence.frame;
            api.glDeleteSync(fence.sync);
            m_Fences.pop_front();
        }
        // The fence carries the number of the frame now ending, so it must be queued before the
        // counter moves on.
        m_Fences.push_back(Fence{api.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), m_CurrentFrame});
    }
    else
        ++m_CompletedFrame;
    ++m_CurrentFrame;

    for (size_t index = 0; index < m_Pending.size();)
    {
        DataBufferGLES* buffer = m_Pending[index];
        if (buffer->InFlight())
        {
            ++index;
            continue;
        }
        m_Free[buffer->usageClass].emplace(buffer->size, buffer);
        // The last entry fills the gap and the index stays put, so the moved buffer is checked
        // next.
        m_Pending[index] = m_Pending.back();
        m_Pending.pop_back();
    }
    if (m_CurrentFrame % 10 == 0)
        Trim();
}

void GLBufferPool::Trim()
{
    for (FreeList& list : m_Free)
        for (auto entry = list.begin(); entry != list.end();)
        {
            DataBufferGLES* buffer = entry->second;
            // Single precision on purpose: a 6,000-byte buffer counts exactly
            // one frame of age extra.
            const float idle = static_cast<float>(static_cast<uint32_t>(m_CurrentFrame - buffer->lastUseFrame));
            // Size counts as extra age, up to 50 frames, so large buffers go sooner: one of
            // 600,000 bytes is dropped after 9 idle frames, one of 6,000 bytes after 58. Idle time
            // runs from the last MarkUsed, not from the release.
            const float extra = std::min(static_cast<float>(buffer->size) * 0.00016666666f, 50.0f);
            if (buffer->InFlight() || idle + extra < 59.0f)
            {
                ++entry;
                continue;
            }
            buffer->Destroy();
            FreeDataBuffer(buffer);
            entry = list.erase(entry);
        }
}

size_t GLBufferPool::FreeCount(int usageClass) const
{
    return IsPooledBufferClass(usageClass) ? m_Free[usageClass].size() : 0;
}

// Covers only buffers the pool holds, pending or free, not those still lent out. Without withGL no
// GL call is made and the GL names are abandoned, so it needs no active GLApi.
void GLBufferPool::DestroyAll(bool withGL)
{
    auto drop = [withGL](DataBufferGLES* buffer) {
        if (withGL)
            buffer->Destroy();
        else
            buffer->name = 0;
        FreeDataBuffer(buffer);
    };
    for (DataBufferGLES* buffer : m_Pending)
        drop(buffer);
    m_Pending.clear();
    for (FreeList& list : m_Free)
    {
        for (auto& entry : list)
            drop(entry.second);
        list.clear();
    }
    if (withGL)
        for (const Fence& fence : m_Fences)
            BufferApi().glDeleteSync(fence.sync);
    m_Fences.clear();
}

void GLBufferPool::ForgetAll()
{
    DestroyAll(false);
}

GLBufferPool::~GLBufferPool()
{
    // After DestroyBufferPool the lists are already empty here; otherwise the memory is freed
    // without touching GL.
    DestroyAll(false);
}

GLBufferPool& GetBufferPool()
{
    if (gGLBufferPool == nullptr)
    {
        void* memory = VELTO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(GLBufferPool), alignof(GLBufferPool));
        gGLBufferPool = new (memory) GLBufferPool();
    }
    return *gGLBufferPool;
}

// Deletes GL objects, so the context must still be current. Buffers still lent out point back to
// this pool and must be released first; a later GetBufferPool makes a new one.
void DestroyBufferPool()
{
    if (gGLBufferPool == nullptr)
        return;
    gGLBufferPool->DestroyAll(true);
    gGLBufferPool->~GLBufferPool();
    VELTO_FREE(kMemGfxDevice, gGLBufferPool);
    gGLBufferPool = nullptr;
}
