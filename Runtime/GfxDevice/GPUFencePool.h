#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Threads/AtomicStack.h"

// A GPU fence: one node of the engine-wide pool. The device fills in its own
// fence object when the fence is inserted. Holders: the pool while the fence
// is pending, command buffers that store it, commands recorded for the render
// thread. The pass count starts at 1 and only grows, once each time the pool
// sees the fence passed.
struct alignas(16) GPUFenceNode : AtomicNode
{
    void* deviceFence = nullptr;
    std::atomic<int32_t> refCount{0};
    std::atomic<int32_t> passCount{1};
};
struct GPUFence : GPUFenceNode
{
    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // The last holder's release has the device release its fence object and
    // puts the node back into the pool's free store.
    void Release();
};

// The pool of GPU fences, made after the graphics device when the caps ask
// for it (setup's GPU fence manager) and destroyed after the device; null
// otherwise, and then no fences are handed out.
//
// Threads: Acquire and Update on the main thread (the device's job-wait poll
// does nothing on another thread); Release on any thread.
class GPUFencePool
{
public:
    static constexpr int kInitialNodeCount = 32;

    static void Create();
    static void Destroy();
    // Null while no pool exists.
    static GPUFencePool* Get();

    // A node with one reference (the pool's), pending until it passes.
    GPUFence* Acquire();
    // Passes the pending fences the device reports passed (their pass
    // counts grow, the pool's reference goes); keeps the others pending.
    void Update();

    // Nodes made so far, and those in the free store (for checks).
    int32_t GetAllocatedCount() const { return m_Allocated.load(std::memory_order_relaxed); }
    int32_t CountFreeNodes();

    // The free store a released node returns to.
    void Recycle(GPUFence* node);

private:
    GPUFencePool();
    ~GPUFencePool();

    AtomicStack m_Free;
    AtomicStack m_PendingA;
    AtomicStack m_PendingB;
    AtomicStack* m_Current = &m_PendingA;
    std::atomic<int32_t> m_Allocated{0};
};

// Fills the device setup's GPU fence manager (create, destroy, poll) with the pool.
void InstallGPUFencePoolServices();
