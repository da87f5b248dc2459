#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Utilities/Seam.h"

class GfxBuffer;
class GfxDevice;
class GeometryScratch;

// Geometry written every frame lives in per-thread geometry buffers: each
// thread reserves chunks in its own vertex and index buffer, so threads never
// lock against each other and never share bytes. A second service lends
// temporary buffers until the frame's wait point.

// Names a piece of geometry memory. The device's reference record: buffer;
// flag 1 for a temporary buffer, 0 for a thread buffer; kind (0 none, 1
// vertex, 2 index); the write offset of the reservation it came from (0 for
// temporary buffers); the CPU address of a scratch-backed temporary buffer.
using GeometryBufferRecord = GeometryBufferReference;

constexpr uint32_t kMinThreadVertexBufferSize = 1024 * 1024;
constexpr uint32_t kMinThreadIndexBufferSize = 128 * 1024;
constexpr uint32_t kVertexBufferSizeGranule = 64 * 1024;
constexpr uint32_t kIndexBufferSizeGranule = 2 * 1024;
// The buffer mode before the first reservation chose one.
constexpr uint32_t kGeometryBufferModeUndecided = 5;

// One buffer of a thread: the device buffer, its kind and scratch object.
struct ThreadGeometryBufferSlot
{
    GfxBuffer* buffer;
    uint32_t kind;
    GeometryScratch* scratch;
};

// A thread's geometry buffers (index 0 vertex, 1 index) and the current
// chunk of each. Made zeroed under the "GfxDevice" label on the thread's
// first reservation and kept on a global lock-free stack until engine
// clean-up.
struct ThreadGeometryBuffers : AtomicNode
{
    ThreadGeometryBufferSlot slots[2];
    uint64_t chunkOffset[2];
    uint64_t chunkEnd[2];
    // The stride of the current chunk: a chunk of the same stride after it
    // starts at its end, which is a multiple of that stride already.
    uint64_t chunkStride[2];
};

// The calling thread's record, null before its first reservation.
ThreadGeometryBuffers* GetThreadGeometryBuffers();

// The buffer mode in use (kGeometryBufferOrphan or kGeometryBufferAppend),
// kGeometryBufferModeUndecided before the first reservation.
uint32_t GetGeometryBufferMode();

// True for the back ends whose geometry buffers have scratch storage.
bool DeviceUsesScratchGeometry(const GfxDevice& device);

// The base of the device's geometry reservation (AcquireGeometryMemory):
// count x stride bytes of the kind in the calling thread's buffer. The first
// reservation of the process chooses the buffer mode for every thread.
void ReserveThreadGeometry(GfxDevice& device, uint32_t kind, uint64_t count, uint64_t stride);

// Reserves through the device and names the thread's buffer of the kind; an
// empty record (no buffer, kind 0) when nothing could be reserved. Through a
// device client whose render thread ran the reservation, a record of flag
// kGeometryReferenceRenderThread that names that thread's chunk.
GeometryBufferRecord AcquireThreadGeometryBuffer(GfxDevice& device, uint32_t kind, uint64_t count, uint64_t stride);
// The calling thread's write offset for the record's kind; 0 for temporary
// records and records without a kind.
uint64_t GetThreadGeometryOffset(const GeometryBufferRecord& record);
// A thread record as the executing thread's own buffer of its kind (offset
// and address cleared); a record of flag kGeometryReferenceRenderThread as
// the executing thread's current chunk of its kind (buffer and offset, no
// buffer when its last reservation of the kind failed); other records
// unchanged.
GeometryBufferRecord ResolveThreadGeometryBuffer(const GeometryBufferRecord& record);

// Where temporary buffers come from on devices without scratch geometry: the
// render-buffer pool, which installs itself. Null entries leave such devices
// without temporary buffers.
struct TempGeometryBufferPool
{
    GfxBuffer* (*acquire)(uint64_t size, uint32_t target) = nullptr;
    void (*release)(GfxBuffer* buffer) = nullptr;
};
VELTO_SEAM(TempGeometryBufferPool, GetTempGeometryBufferPool, "")

// A temporary buffer of at least size bytes of the kind, lent until the next
// frame wait point; an empty record when none can be had.
GeometryBufferRecord AcquireTempGeometryBuffer(GfxDevice& device, uint32_t kind, uint64_t size);
// Returns every lent buffer to its pool (the wait point and shut-down).
void ReleaseTempGeometryBuffers();
// How many temporary buffers are lent, and pooled of a kind.
int GetTempGeometryBuffersInUse();
int GetPooledTempGeometryBuffers(uint32_t kind);

// Graphics shut-down: the lent and pooled temporary buffers, then both
// buffers of every thread (zeroed, so a second call does nothing).
void DestroyGeometryBuffers();
// Destroys both buffers of every thread record on the global stack.
void ReleaseThreadGeometryBuffers();
// Engine clean-up: frees every thread record, renews the thread key (no
// thread finds a stale record) and leaves the buffer mode undecided.
void CleanupThreadGeometryBuffers();

// Fills the device's seams: the dynamic VBO maker, the geometry reservation,
// the wait point's and shut-down's releases.
void InstallDynamicGeometry();
void UninstallDynamicGeometry();
