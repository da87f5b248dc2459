#include "Runtime/GfxDevice/GPUFencePool.h"

#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/MainThread.h"

namespace
{
GPUFencePool* s_Pool = nullptr;

GPUFence* NewNode()
{
    void* memory = VELTO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(GPUFence), alignof(GPUFence));
    return new (memory) GPUFence();
}

void FreeNode(GPUFence* node)
{
    node->~GPUFence();
    FreeMemory(node, kMemGfxDevice);
}

void FreeChain(AtomicNode* node)
{
    while (node != nullptr)
    {
        AtomicNode* next = node->Next();
        FreeNode(static_cast<GPUFence*>(node));
        node = next;
    }
}

// The pool's pending lists are the main thread's: a device's job wait that
// runs on the render thread (a back end's surface destruction under the
// threaded client) leaves them to the main thread's next poll.
void PollPool()
{
    if (!CurrentThreadIsMainThread())
        return;
    if (GPUFencePool* pool = GPUFencePool::Get())
        pool->Update();
}
} // namespace

void GPUFence::Release()
{
    if (refCount.fetch_sub(1, std::memory_order_release) != 1)
        return;
    // Every holder's writes happen before its drop; the last one sees them
    // all. ThreadSanitizer does not model fences: there an acquire read of the
    // count, which every earlier drop released, stands in.
#if defined(__SANITIZE_THREAD__)
    (void)refCount.load(std::memory_order_acquire);
#else
    std::atomic_thread_fence(std::memory_order_acquire);
#endif
    if (deviceFence != nullptr && HasGfxDevice())
        GetGfxDevice().ReleaseGPUFence(this);
    deviceFence = nullptr;
    if (GPUFencePool* pool = GPUFencePool::Get())
        pool->Recycle(this);
    else
        FreeNode(this);
}

GPUFencePool::GPUFencePool()
{
    for (int i = 0; i < kInitialNodeCount; ++i)
        m_Free.Push(NewNode());
    m_Allocated.store(kInitialNodeCount, std::memory_order_relaxed);
}

// Runs after the global pointer is cleared: a pending node loses the pool's
// reference, so one nobody else holds is freed now and one a command buffer
// still holds is freed by its last release.
static void ReleaseChain(AtomicNode* node)
{
    while (node != nullptr)
    {
        AtomicNode* next = node->Next();
        static_cast<GPUFence*>(node)->Release();
        node = next;
    }
}

GPUFencePool::~GPUFencePool()
{
    ReleaseChain(m_PendingA.PopAll());
    ReleaseChain(m_PendingB.PopAll());
    FreeChain(m_Free.PopAll());
}

void GPUFencePool::Create()
{
    if (s_Pool != nullptr)
        return;
    void* memory = VELTO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(GPUFencePool), alignof(GPUFencePool));
    s_Pool = new (memory) GPUFencePool();
}

void GPUFencePool::Destroy()
{
    if (s_Pool == nullptr)
        return;
    GPUFencePool* pool = s_Pool;
    s_Pool = nullptr;
    pool->~GPUFencePool();
    FreeMemory(pool, kMemGfxDevice);
}

GPUFencePool* GPUFencePool::Get()
{
    return s_Pool;
}

GPUFence* GPUFencePool::Acquire()
{
    GPUFence* node = static_cast<GPUFence*>(m_Free.Pop());
    if (node == nullptr)
    {
        node = NewNode();
        m_Allocated.fetch_add(1, std::memory_order_relaxed);
    }
    node->AddRef();
    m_Current->Push(node);
    return node;
}

void GPUFencePool::Recycle(GPUFence* node)
{
    m_Free.Push(node);
}

void GPUFencePool::Update()
{
    AtomicStack* other = m_Current == &m_PendingA ? &m_PendingB : &m_PendingA;
    while (AtomicNode* popped = m_Current->Pop())
    {
        GPUFence* node = static_cast<GPUFence*>(popped);
        if (HasGfxDevice() && GetGfxDevice().HasGPUFencePassed(node))
        {
            node->passCount.fetch_add(1, std::memory_order_relaxed);
            node->Release();
        }
        else
            other->Push(node);
    }
    m_Current = other;
}

int32_t GPUFencePool::CountFreeNodes()
{
    // Takes the store (newest first) and gives it back oldest first, so the
    // order stays.
    AtomicNode* reversed = nullptr;
    int32_t count = 0;
    for (AtomicNode* node = m_Free.PopAll(); node != nullptr; ++count)
    {
        AtomicNode* next = node->Next();
        node->next.store(reversed, std::memory_order_relaxed);
        reversed = node;
        node = next;
    }
    while (reversed != nullptr)
    {
        AtomicNode* next = reversed->Next();
        m_Free.Push(reversed);
        reversed = next;
    }
    return count;
}

void InstallGPUFencePoolServices()
{
    GfxDeviceSetupServices& setup = GetGfxDeviceSetupServices();
    setup.createGPUFenceManager = &GPUFencePool::Create;
    setup.destroyGPUFenceManager = &GPUFencePool::Destroy;
    GetGfxDeviceServices().pollGPUFences = &PollPool;
}
