#include <cstring>
#include <new>
#include <utility>

#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/RuntimeInternal.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace managed
{

static constexpr size_t kMaxObjectSize = size_t(1) << 31;

std::mutex& GetRegistryMutex()
{
    alignas(std::mutex) static unsigned char storage[sizeof(std::mutex)];
    static std::mutex* mutex = ::new (storage) std::mutex();
    return *mutex;
}

ObjectNode& GetRegistryHead()
{
    static ObjectNode head = {&head, &head, 0, nullptr};
    return head;
}

static size_t s_LiveObjectCount = 0;

void* ObjectHeap::Allocate(size_t size)
{
    SafePoint();
    if (size > kMaxObjectSize)
        RaiseOutOfMemoryException();
    size_t total = sizeof(ObjectNode) + size;
    void* memory = AllocateMemory(total, 16, kMemMono, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (!memory)
        RaiseOutOfMemoryException();
    std::memset(memory, 0, total);
    return static_cast<ObjectNode*>(memory) + 1;
}

void ObjectHeap::FreeUnconstructed(void* memory) noexcept
{
    FreeMemoryNoThrow(static_cast<ObjectNode*>(memory) - 1, kMemMono);
}

void ObjectHeap::Register(Object* object) noexcept
{
    ObjectNode* node = NodeOf(object);
    std::lock_guard<std::mutex> lock(GetRegistryMutex());
    ObjectNode& head = GetRegistryHead();
    node->next = &head;
    node->prev = head.prev;
    head.prev->next = node;
    head.prev = node;
    ++s_LiveObjectCount;
}

size_t ObjectHeap::GetLiveObjectCount()
{
    std::lock_guard<std::mutex> lock(GetRegistryMutex());
    return s_LiveObjectCount;
}

static void Unregister(ObjectNode* node)
{
    std::lock_guard<std::mutex> lock(GetRegistryMutex());
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->prev = node->next = nullptr;
    --s_LiveObjectCount;
}

static void DestroyObject(Object* object)
{
    if (object->GetFlags() & kObjectHasWeakHandles)
        ClearWeakHandles(object);
    ObjectNode* node = NodeOf(object);
    Unregister(node);
    ObjectInternals::Destroy(object);
    FreeMemoryNoThrow(node, kMemMono);
}

// ---- Finalization ----

static std::mutex s_FinalizerQueueMutex;
static dynamic_array<Object*>* s_FinalizerQueue = nullptr;

static void RunFinalizer(Object* object)
{
    ObjectInternals::SetFlags(object, kObjectFinalized);
    ObjectInternals::ClearFlags(object, kObjectFinalizerQueued);
    try
    {
        object->Finalize();
    }
    catch (const ManagedException& exception)
    {
        core::string message = String::ToUTF8(exception.GetException()->ToString().Get());
        ErrorString(Format("Exception in the finalizer of %s: %s", object->GetClass()->GetFullName().c_str(), message.c_str()).c_str());
    }
    catch (...)
    {
        ErrorString(Format("Exception in the finalizer of %s.", object->GetClass()->GetFullName().c_str()).c_str());
    }
    object->Release();
}

// The count of an object reached zero and nothing runs for it on this thread.
static void HandleLastReference(Object* object)
{
    if (object->GetClass()->HasFinalizer() && (object->GetFlags() & kObjectFinalized) == 0)
    {
        // Weak handles do not follow an object through its finalizer.
        if (object->GetFlags() & kObjectHasWeakHandles)
            ClearWeakHandles(object);
        ObjectInternals::RefCount(object).store(1, std::memory_order_relaxed);
        if (IsMainThread())
        {
            RunFinalizer(object);
            return;
        }
        ObjectInternals::SetFlags(object, kObjectFinalizerQueued);
        std::lock_guard<std::mutex> lock(s_FinalizerQueueMutex);
        if (!s_FinalizerQueue)
            s_FinalizerQueue = new dynamic_array<Object*>(kMemMono);
        s_FinalizerQueue->push_back(object);
        return;
    }
    DestroyObject(object);
}

// Releases made while an object is being destroyed wait in a per-thread queue,
// so that freeing a long chain of objects needs no deep recursion.
static thread_local bool t_HandlingLastReference = false;
static thread_local ObjectNode* t_PendingLastReferences = nullptr;

void ObjectHeap::OnLastReference(const Object* constObject) noexcept
{
    Object* object = const_cast<Object*>(constObject);
    if (t_HandlingLastReference)
    {
        ObjectNode* node = NodeOf(object);
        node->pendingNext = t_PendingLastReferences;
        t_PendingLastReferences = node;
        return;
    }
    t_HandlingLastReference = true;
    HandleLastReference(object);
    while (ObjectNode* node = t_PendingLastReferences)
    {
        t_PendingLastReferences = node->pendingNext;
        node->pendingNext = nullptr;
        HandleLastReference(ObjectOf(node));
    }
    t_HandlingLastReference = false;
}

size_t RunPendingFinalizers()
{
    if (!IsMainThread())
        return 0;
    size_t count = 0;
    for (;;)
    {
        dynamic_array<Object*> batch(kMemMono);
        {
            std::lock_guard<std::mutex> lock(s_FinalizerQueueMutex);
            if (!s_FinalizerQueue || s_FinalizerQueue->empty())
                break;
            batch = std::move(*s_FinalizerQueue);
        }
        for (Object* object : batch)
            RunFinalizer(object);
        count += batch.size();
    }
    return count;
}

size_t GetPendingFinalizerCount()
{
    std::lock_guard<std::mutex> lock(s_FinalizerQueueMutex);
    return s_FinalizerQueue ? s_FinalizerQueue->size() : 0;
}

// ---- Object ----

Object::~Object() = default;

void Object::OnLastReference() const noexcept
{
    ObjectHeap::OnLastReference(this);
}

bool Object::TryRetain() const noexcept
{
    int32_t count = m_RefCount.load(std::memory_order_relaxed);
    while (count > 0)
    {
        if (m_RefCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel, std::memory_order_relaxed))
            return true;
    }
    return false;
}

} // namespace managed
