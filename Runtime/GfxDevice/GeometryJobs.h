#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Threads/SimpleLock.h"
#include "Runtime/Utilities/dynamic_array.h"

class ComputeBuffer;

// What a geometry job's data starts with: where to write and how much room
// there is (a null pointer when the buffer could not be mapped).
struct GeometryJobData
{
    void* vertexData;
    void* indexData;
    uint32_t vertexBytes;
    uint32_t indexBytes;
};

enum GeometryJobKind : int32_t
{
    kGeometryJobMappedBuffers = 0,
    kGeometryJobComputeBuffer = 1,
};

// One scheduled geometry job, completed before its draw or at the frame wait
// point: kind 0 ends the writes into its mapped buffers, kind 1 copies its
// temporary block into the compute buffer.
struct GeometryJobRecord
{
    int32_t kind = kGeometryJobMappedBuffers;
    JobFence fence;
    // Set last when scheduling, so that a completer that sees it also sees
    // the fence and the buffers.
    std::atomic<bool> active{false};
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    ComputeBuffer* computeBuffer = nullptr;
    void* computeData = nullptr; // "TempJobAlloc"
    uint32_t vertexBytes = 0; // kind 1: the data size
    uint32_t indexBytes = 0;
};

// The process's geometry jobs. Job indices are handed out from 0 by
// AcquireGeometryJobFence and restart at each frame wait point, whose
// WaitAllGeometryJobs completes every index handed out since the last one.
// Records are used under the reader side of the lock and never move: the
// table grows by blocks of 128 under the writer side.
class GeometryJobTable
{
public:
    static constexpr int kBlockSize = 128;

    GeometryJobTable() = default;
    ~GeometryJobTable();
    GeometryJobTable(const GeometryJobTable&) = delete;
    GeometryJobTable& operator=(const GeometryJobTable&) = delete;

    // Grows the table to hold the index (a multiple of 128 records).
    void EnsureCapacity(int jobIndex);
    int GetCapacity() const { return m_Capacity.load(std::memory_order_acquire); }
    // The record of an index below the capacity. Records never move; the
    // block list is read under the reader lock.
    GeometryJobRecord& GetRecord(int jobIndex);

    // Completes the record: waits for its job, then ends its writes. Nothing
    // for an inactive record or an index never used.
    void Complete(GfxDevice& device, int jobIndex);

    // The next job index (atomic).
    int NextJobIndex() { return static_cast<int>(m_NextJobIndex.fetch_add(1, std::memory_order_acq_rel)); }
    // Indices handed out since the last wait point, and the restart at 0.
    int GetJobCount() const { return static_cast<int>(m_NextJobIndex.load(std::memory_order_acquire)); }
    int TakeJobCount()
    {
        m_WaitPoints.fetch_add(1, std::memory_order_acq_rel);
        return static_cast<int>(m_NextJobIndex.exchange(0, std::memory_order_acq_rel));
    }
    // The restarts so far: what a job index and the frame's temporary
    // buffers name holds only until the next one.
    uint32_t GetWaitPointCount() const { return m_WaitPoints.load(std::memory_order_acquire); }
    void AddJobCount(int count) { m_NextJobIndex.fetch_add(static_cast<uint32_t>(count), std::memory_order_acq_rel); }

    // The CPU fence inserted at the last wait point (0 for none).
    uint32_t GetWaitPointFence() const { return m_WaitPointFence.load(std::memory_order_acquire); }
    void SetWaitPointFence(uint32_t fence) { m_WaitPointFence.store(fence, std::memory_order_release); }
    uint32_t TakeWaitPointFence() { return m_WaitPointFence.exchange(0, std::memory_order_acq_rel); }

private:
    dynamic_array<GeometryJobRecord*> m_Blocks{kMemGfxDevice};
    std::atomic<int> m_Capacity{0};
    std::atomic<uint32_t> m_NextJobIndex{0};
    std::atomic<uint32_t> m_WaitPointFence{0};
    std::atomic<uint32_t> m_WaitPoints{0};
    ReadWriteSpinLock m_Lock;
    SimpleLock m_CompletionLock;
};

GeometryJobTable& GetGeometryJobTable();

// The next job index. On the main thread it first waits for the CPU fence of
// the last wait point (and forgets it).
int AcquireGeometryJobFence(GeometryJobTable& table);

// The draw info of DrawBuffersFromGeometryJob: the vertex declaration, and
// whether the default colour stream is added as stream 1.
uint64_t MakeGeometryJobDrawInfo(VertexDeclaration* vertexDecl, bool addDefaultStream);
VertexDeclaration* GetGeometryJobDrawInfoDeclaration(uint64_t drawInfo);
bool GetGeometryJobDrawInfoAddsDefaultStream(uint64_t drawInfo);
