#pragma once

#include <cstddef>
#include <cstdint>

class GfxBuffer;
class GfxDevice;

// A buffer the batch preparation writes its geometry into: the graphics
// buffer, whether there is one, its target (1 vertex, 2 index), a device
// word and the mapped write pointer (null when the device maps it).
struct GeometryBufferHandle
{
    GfxBuffer* buffer = nullptr;
    uint8_t valid = 0;
    uint32_t target = 0;
    uint64_t deviceWord = 0;
    void* mapped = nullptr;
};

// Long-lived vertex (pool 0) and index (pool 1) buffers that the render
// thread keeps mapped, for devices behind the threaded client whose back end
// does not hand out scratch memory. The main thread takes a mapped free
// buffer of its frame parity; the render thread, once the geometry jobs are
// done, replaces buffers that became too small, adds the slots asked for and
// maps again what was used. Sizes grow by powers of 1.5 and never shrink.
class ParticleGeometryBufferPool
{
public:
    static constexpr uint64_t kInitialVertexBytes = 32768;
    static constexpr uint64_t kInitialIndexBytes = 8192;

    // Main thread. Nothing (all zero) when the device is not the client, its
    // back end hands out scratch memory, or no free mapped slot is large
    // enough; the request then raises the size or the slot count for the
    // next render frame.
    static GeometryBufferHandle Acquire(GfxDevice& device, uint32_t target, uint64_t size);
    // Builds both sub-pools with one buffer each (first use).
    static void Initialize();
    // Phase 0 on the main thread flips its parity; phase 1 on the render
    // thread waits for the geometry jobs, replaces and adds buffers and maps
    // the used ones again.
    static void OnRenderFrame(GfxDevice& device, int phase);
    // Player shut-down: unmaps everything through one last render frame and
    // returns every buffer to the render-buffer manager.
    static void Cleanup();

    // For tests: sub-pool 0 (vertices) or 1 (indices).
    static uint64_t GetDesiredSize(int pool);
    static uint64_t GetDesiredSlotCount(int pool);
    static size_t GetSlotCount(int pool);
};
