/*
 * Drives a CpuUpdateManager through 300 updates while systems come and go, then checks that
 * nothing it allocated is left. Stub classes stand in for the allocator, output texture and thread
 * group, so the test needs no graphics device. Each StressSystem owns the input buffers, output
 * and handles of one system. The buffers reach the manager as raw pointers, so every StressSystem
 * stays in the vector until after the manager is released.
 */
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

#include "Host/GIKit/GIAlbedoBuffers.h"
#include "Host/GIKit/GIUpdateManager.h"
#include "Host/GIKit/GeoMemory.h"

using namespace Enlighten;

namespace
{
// Counts outstanding blocks. The counter is atomic because allocations may come from the main
// thread and from solving threads at once.
class StressAllocator : public Geo::GeoAllocator
{
public:
    void* AlignedAllocate(size_t size, size_t alignment, const char*, int, const char*) override
    {
        live.fetch_add(1);
        // std::aligned_alloc expects a size that is a multiple of the alignment, so the size is
        // rounded up: 20 bytes at alignment 16 become 32.
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void AlignedFree(void* memory, const char*, int, const char*) override
    {
        // Freeing null is allowed and must not lower the count, since no allocation raised it.
        if (memory != nullptr)
            live.fetch_sub(1);
        std::free(memory);
    }
    std::atomic<int> live{0};
};

// A 4 by 4 texture at 4 bytes per pixel, held in plain memory: rows of 16 bytes, 64 in all. It is
// its own updater, and Release does nothing because the enclosing StressSystem owns it.
class StressOutput : public IGpuTextureUpdater, public IGpuTexture
{
public:
    void Release() override {}
    void* GetTexturePointer() override { return pixels.data(); }
    int32_t GetRowBytes() override { return 4 * 4; }
    int32_t GetLockFlags() override { return 0; }
    int32_t GetSliceCount() override { return 1; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Invalidate() override {}
    void Flush() override {}
    bool IsFormatCompatible(int32_t code) override { return code == kGpuTextureFormatRgb9e5; }
    IGpuTextureUpdater* GetUpdater() override { return this; }
    std::vector<uint8_t> pixels = std::vector<uint8_t>(4 * 4 * 4, 0);
};

class StressThreadGroup : public IThreadGroup
{
public:
    void Release() override {}
    void CreateThreads() override {}
    void DestroyThreads() override {}
    int32_t GetThreadCount() override { return 3; }
    // Starts fresh threads on each call and returns only once all have joined, so no piece of work
    // outlives the call. The loop bound must match GetThreadCount, as one task is read per worker.
    void RunTasks(ThreadTask* tasks) override
    {
        std::vector<std::thread> threads;
        for (int32_t i = 0; i < 3; ++i)
            threads.emplace_back([task = tasks[i]] {
                // Each worker keeps pulling pieces until RunNextPiece reports none left.
                while (task.m_Worker->RunNextPiece(task.m_WorkerIndex))
                {
                }
            });
        for (std::thread& thread : threads)
            thread.join();
    }
};

struct StressSystem
{
    int32_t size[4] = {4, 4, 0, 0};
    std::vector<uint8_t> core;
    InputWorkspace workspace{};
    RadSystemCore radiosity;
    StressOutput output;
    // A 16-byte header followed by 16 pixels of 4 bytes, 80 bytes in total.
    std::vector<uint8_t> albedo = std::vector<uint8_t>(16 + 16 * 4, 180);
    CpuSystem* system = nullptr;
    SolutionSpace* space = nullptr;
};
} // namespace

// Systems added, given their solution space, fed and removed on the main
// thread while the manager's dispatch thread and workers solve queued updates.
TEST(GIKitStress, MainThreadChangesWhileWorkersSolve)
{
    StressAllocator allocator;
    Seam<Geo::GeoAllocator>::ScopedOverride allocatorSeam(&allocator);
    StressThreadGroup group;
    UpdateManagerProperties properties;
    properties.m_ThreadGroup = &group;
    CpuUpdateManager* manager = GeoNew<CpuUpdateManager>("manager", properties);
    ASSERT_NE(manager, nullptr);

    std::vector<std::unique_ptr<StressSystem>> systems;
    GeoGuid sky;
    sky.b = 8;
    std::vector<float> faces(6 * 4, 0.3f);
    uint64_t updates = 0;
    for (int i = 0; i < 300; ++i)
    {
        if (i % 5 == 0)
        {
            // Held by unique_ptr so its address stays fixed when the vector grows; m_DataStart
            // points into the struct itself.
            auto s = std::make_unique<StressSystem>();
            // Puts width 4 and height 4 at the front of the albedo header, over the 180 fill.
            std::memcpy(s->albedo.data(), s->size, 8);
            std::memset(s->workspace.systemId, 0, 16);
            // The loop index makes each id unique: the system added at i = 5 has 5 in its first
            // four bytes and zeros after.
            std::memcpy(s->workspace.systemId, &i, sizeof(i));
            s->workspace.m_MainBlock.m_DataStart = s->size;
            s->workspace.m_MainBlock.m_Length = 8;
            InitRadSystemCore(s->radiosity);
            // The solution space's data carries the same id as the workspace of the system it is
            // set on.
            std::memcpy(s->radiosity.systemId, s->workspace.systemId, 16);
            s->radiosity.m_OutputWidth = 4;
            s->radiosity.m_OutputHeight = 4;
            s->radiosity.m_MainBlock = s->workspace.m_MainBlock;
            s->system = manager->AllocateSystem(&s->workspace, nullptr, 1);
            ASSERT_TRUE(manager->AddSystem(s->system));
            s->space = manager->AllocateSolutionSpace(&s->radiosity, &s->output, nullptr, kIrradianceOutputRgb9e5);
            ASSERT_NE(s->space, nullptr);
            s->system->SetSolutionSpace(s->space);
            manager->EnqueueSetEnvironmentId(s->system->GetId(), sky);
            manager->EnqueueSetAlbedoData(s->system->GetId(), s->albedo.data(), nullptr);
            systems.push_back(std::move(s));
        }
        InputLight light;
        // Ids cycle through 0, 1 and 2, so from the fourth pass on each update names a light
        // already sent, with a different colour.
        light.m_Id.a = static_cast<uint64_t>(i % 3);
        light.m_Direction[1] = -1.0f;
        light.m_Colour[0] = static_cast<float>(i % 10) / 10.0f;
        manager->EnqueueUpdateLight(light);
        if (i % 17 == 0)
            manager->SetEnvironment(sky, 1, faces.data());
        manager->Update();
        ++updates;
        for (const auto& s : systems)
            if (s->space != nullptr)
            {
                // The results are ignored; what matters is that these reads happen while updates
                // may still be solving.
                s->space->IsConverged();
                s->space->IsOutputValid(0);
            }
        manager->IsBusy();
        if (i % 13 == 0 && systems.size() > 2)
        {
            // The entry itself stays in the vector, keeping its buffers alive for updates still
            // queued. At i = 13 three systems exist, so index 1 is picked, the one added at i = 5.
            StressSystem& gone = *systems[systems.size() / 2];
            if (gone.space != nullptr)
            {
                SolutionSpace* space = gone.space;
                manager->ReleaseSolutionSpaces(&space, 1);
                manager->RemoveSystem(gone.system->GetId());
                gone.space = nullptr;
                gone.system = nullptr;
            }
        }
        if (i % 50 == 0)
            manager->SetAllUpdateCounters(-1);
    }
    // Queued work has to finish before the busy state and update count can be checked.
    manager->Flush();
    EXPECT_FALSE(manager->IsBusy());
    EXPECT_EQ(manager->GetUpdateCount(), updates);
    manager->Release();
    // Systems not removed in the loop are still with the manager when it is released, so zero here
    // also means that it freed them.
    EXPECT_EQ(allocator.live.load(), 0);
}
