#pragma once

#include <cstdint>
#include <deque>
#include <map>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/stl_allocator.h"

// Every GL buffer object of the device is a pooled DataBufferGLES: reused only
// once the GPU is done with it (one fence per frame), deleted after it has
// been idle for a while. GL thread only; the pool is one process-wide object
// without a lock.

// Usage classes: 0..2 static, dynamic, stream vertex data; 3 vertex data
// allocated at once; 4..6 static, dynamic, stream index data; 7 unused;
// 8 constant buffers; 9 compute buffers and append counters; 10 compute
// scratch data.
enum GLBufferUsageClass : int32_t
{
    kGLBufferStaticVertex = 0,
    kGLBufferDynamicVertex = 1,
    kGLBufferStreamVertex = 2,
    kGLBufferImmediateVertex = 3,
    kGLBufferStaticIndex = 4,
    kGLBufferDynamicIndex = 5,
    kGLBufferStreamIndex = 6,
    kGLBufferUnused = 7,
    kGLBufferConstant = 8,
    kGLBufferCompute = 9,
    kGLBufferComputeScratch = 10,
    kGLBufferUsageClassCount = 11
};
// The buffer-target index a class uploads through (classes 0..10).
int UploadTargetFor(int usageClass);
// Classes whose buffers are reused only at exactly the requested size.
inline bool IsExactSizeBufferClass(int usageClass)
{
    return usageClass == kGLBufferDynamicVertex || usageClass == kGLBufferDynamicIndex || usageClass == kGLBufferCompute;
}

class GLBufferPool;

struct DataBufferGLES
{
    GLBufferPool* pool = nullptr;
    GLuint name = 0;
    uint64_t size = 0;
    int32_t usageClass = 0;
    GLenum glUsage = 0;
    bool storageAllocated = false;
    bool mappedReadOnly = false;
    uint32_t allocationFrame = 0;
    uint32_t lastWriteFrame = 0;
    uint32_t lastUseFrame = 0;

    void Construct(GLBufferPool& owner, uint64_t bytes, int usage, bool clear);
    void Allocate(uint64_t bytes, const void* data);
    void EnsureStorage(uint64_t bytes);
    // A first upload of the whole buffer creates the storage with the data.
    void Upload(uint64_t offset, uint64_t bytes, const void* data);
    void* Map(uint64_t offset, uint64_t length, GLbitfield access);
    void FlushMapped(uint64_t offset, uint64_t length);
    void Unmap();
    // FlushMapped then Unmap, the upload target found once.
    void FlushAndUnmap(uint64_t offset, uint64_t length);
    void CopyFrom(const DataBufferGLES& source, uint64_t sourceOffset, uint64_t destinationOffset, uint64_t bytes);
    void MarkWritten();
    void MarkUsed();
    void Destroy();
    // The GPU may still read it: last used after the newest finished frame.
    bool InFlight() const;
    int UploadTarget() const { return UploadTargetFor(usageClass); }
};

class GLBufferPool
{
public:
    static constexpr uint32_t kFirstFrame = 4;

    // The smallest free buffer of the class that fits within the reuse limit
    // (the request for the exact-size classes, else request x 3/2 but at
    // least minPooledBufferSize), or a new one.
    DataBufferGLES* Acquire(uint64_t size, int usageClass, bool clear);
    void Release(DataBufferGLES* buffer);
    // Once per frame: retires signalled fences, fences the frame, returns
    // finished buffers to the free lists and trims every 10 frames.
    void EndFrame();
    // After a lost context: drops every buffer without a GL call.
    void ForgetAll();

    uint32_t CurrentFrame() const { return m_CurrentFrame; }
    uint32_t CompletedFrame() const { return m_CompletedFrame; }
    size_t PendingCount() const { return m_Pending.size(); }
    size_t FreeCount(int usageClass) const;
    size_t FenceCount() const { return m_Fences.size(); }

    ~GLBufferPool();

private:
    friend void DestroyBufferPool();
    void Trim();
    void DestroyAll(bool withGL);

    struct Fence
    {
        GLsync sync;
        uint32_t frame;
    };
    typedef std::multimap<uint64_t, DataBufferGLES*, std::less<uint64_t>,
                          stl_allocator<std::pair<const uint64_t, DataBufferGLES*>, kMemGfxDeviceId>>
        FreeList;

    uint32_t m_CurrentFrame = kFirstFrame;
    uint32_t m_CompletedFrame = 0;
    dynamic_array<DataBufferGLES*> m_Pending{kMemGfxDevice};
    FreeList m_Free[kGLBufferUsageClassCount];
    std::deque<Fence, stl_allocator<Fence, kMemGfxDeviceId>> m_Fences;
};

// The process's pool, created on first use; DestroyBufferPool deletes every
// buffer it holds and the pool, and a later GetBufferPool makes a new one.
GLBufferPool& GetBufferPool();
void DestroyBufferPool();
