/*
 * Measures two costs of the device layer, each beside a simpler baseline: feeding single vertices
 * through immediate mode, and sending empty jobs through the geometry job table. The vertex
 * benchmark swaps the device's dynamic buffer services for a stub that draws nothing, leaving the
 * cost of assembling and storing vertices. Both job benchmarks run the same empty function on
 * equally sized worker pools and wait for all jobs in each iteration.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "Benchmarks/BenchmarkJobQueues.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Jobs/Jobs.h"

// Immediate-mode vertices through the device beside memcpy of the same 88-byte
// vertices, and geometry jobs scheduled and completed through the device's job
// table beside the same empty jobs through the job system's batch dispatcher.

namespace
{
constexpr int kImmediateBenchmarkVertices = 100000;
constexpr int kGeometryBenchmarkJobs = 256;

// Chunks of one reused block; drawing does nothing.
class BenchmarkDynamicVBO : public DynamicVBO
{
public:
    // Room for 768 vertices, the chunk length the memcpy benchmark also uses. GetChunk ignores
    // what is asked for and hands out the start of this block each time, so no chunk may be
    // larger, and each one overwrites the last.
    explicit BenchmarkDynamicVBO(GfxDevice& device) : DynamicVBO(device), m_Vertices(768 * sizeof(ImmediateVertex)) {}
    bool GetChunk(uint32_t, uint32_t, uint32_t, int, void** outVertices, void** outIndices) override
    {
        *outVertices = m_Vertices.data();
        *outIndices = nullptr;
        return true;
    }
    void ReleaseChunk(uint32_t, uint32_t) override {}
    void DrawChunk(VertexDeclaration*) override { benchmark::DoNotOptimize(m_Vertices.data()); }
    void ReleaseRetiredBuffers() override {}

private:
    std::vector<uint8_t> m_Vertices;
};

class BenchmarkImmediateDevice : public NullGfxDevice
{
public:
    bool IsShaderStageActive(int) override { return true; }
};

void BM_DeviceImmediateVertices(benchmark::State& state)
{
    // The services are global, so they are copied here and put back at the end. The replacements
    // must be in place before the device exists, and the inner block destroys the device before
    // they are taken out, so that a buffer made with new here is also freed by the matching
    // delete.
    GfxDeviceServices saved = GetGfxDeviceServices();
    GetGfxDeviceServices().createDynamicVBO = [](GfxDevice& device, MemLabelId) -> DynamicVBO* { return new BenchmarkDynamicVBO(device); };
    GetGfxDeviceServices().destroyDynamicVBO = [](DynamicVBO* vbo, MemLabelId) { delete vbo; };
    {
        BenchmarkImmediateDevice device;
        GfxDevice& gfx = device;
        for (auto _ : state)
        {
            gfx.ImmediateBegin(0, 1);
            for (int i = 0; i < kImmediateBenchmarkVertices; ++i)
                gfx.ImmediateVertex(static_cast<float>(i), 1.0f, 2.0f);
            gfx.ImmediateEnd();
        }
    }
    GetGfxDeviceServices() = saved;
    state.SetItemsProcessed(state.iterations() * kImmediateBenchmarkVertices);
}
BENCHMARK(BM_DeviceImmediateVertices);

void BM_MemcpyImmediateVertices(benchmark::State& state)
{
    std::vector<uint8_t> chunk(768 * sizeof(ImmediateVertex));
    ImmediateVertex vertex = {};
    for (auto _ : state)
    {
        uint8_t* write = chunk.data();
        int inChunk = 0;
        for (int i = 0; i < kImmediateBenchmarkVertices; ++i)
        {
            // The position changes with each vertex, so the copies cannot be folded into one.
            vertex.position[0] = static_cast<float>(i);
            std::memcpy(write, &vertex, sizeof(vertex));
            write += sizeof(vertex);
            // Starts the block again when it is full. 100,000 vertices fill it 130 times and leave
            // 160, which the call after the loop makes the compiler keep.
            if (++inChunk == 768)
            {
                benchmark::DoNotOptimize(chunk.data());
                write = chunk.data();
                inChunk = 0;
            }
        }
        benchmark::DoNotOptimize(chunk.data());
    }
    state.SetItemsProcessed(state.iterations() * kImmediateBenchmarkVertices);
}
BENCHMARK(BM_MemcpyImmediateVertices);

struct GeometryBenchmarkJobSystem : BenchmarkJobQueuesScope
{
    // Leaves one hardware thread for the benchmark's own thread: 8 give 7 workers. The count may
    // be reported as 0, so it is cast to int before the subtraction; 0 then becomes -1 and is
    // raised to 1, where an unsigned value would wrap round.
    GeometryBenchmarkJobSystem() : BenchmarkJobQueuesScope(std::max(static_cast<int>(std::thread::hardware_concurrency()) - 1, 1)) {}
};

void EmptyGeometryJob(void* data)
{
    benchmark::DoNotOptimize(data);
}

void BM_DeviceGeometryJobs(benchmark::State& state)
{
    GeometryBenchmarkJobSystem jobs;
    NullGfxDevice device;
    GeometryJobTable& table = GetGeometryJobTable();
    // Throws away any count left by earlier use of the shared table, so that the first wait covers
    // this benchmark's jobs alone.
    table.TakeJobCount();
    std::vector<GeometryJobData> data(kGeometryBenchmarkJobs);
    std::vector<GeometryJobEntry> entries(kGeometryBenchmarkJobs);
    for (auto _ : state)
    {
        // Each job takes a new fence in every iteration. The data vector never changes size, so
        // the pointers to its elements hold while workers use them.
        for (int i = 0; i < kGeometryBenchmarkJobs; ++i)
            entries[i] = GeometryJobEntry{AcquireGeometryJobFence(table), &data[i], nullptr, 0, 0, nullptr, 0, 0};
        device.ScheduleGeometryJobs(&EmptyGeometryJob, entries.data(), kGeometryBenchmarkJobs);
        // The wait has to end the iteration, because the next one writes the entries again.
        device.WaitAllGeometryJobs(table.TakeJobCount());
    }
    state.SetItemsProcessed(state.iterations() * kGeometryBenchmarkJobs);
}
// The jobs run on other threads, so wall time is measured; the calling thread's CPU time would
// leave out their work.
BENCHMARK(BM_DeviceGeometryJobs)->UseRealTime();

void BM_BatchDispatchEmptyJobs(benchmark::State& state)
{
    GeometryBenchmarkJobSystem jobs;
    std::vector<GeometryJobData> data(kGeometryBenchmarkJobs);
    std::vector<JobFence> fences(kGeometryBenchmarkJobs);
    for (auto _ : state)
    {
        {
            // The inner scope ends the batch before the wait, so that no job is still held in it
            // when the fences are synced. The empty JobFence means a job depends on nothing.
            JobBatch batch(JobBatch::kDefaultCapacity);
            for (int i = 0; i < kGeometryBenchmarkJobs; ++i)
                batch.ScheduleJobDepends(fences[i], &EmptyGeometryJob, &data[i], JobFence());
        }
        SyncFences(fences.data(), kGeometryBenchmarkJobs);
    }
    state.SetItemsProcessed(state.iterations() * kGeometryBenchmarkJobs);
}
BENCHMARK(BM_BatchDispatchEmptyJobs)->UseRealTime();
} // namespace
