/*
 * Moves each request from a pending queue, through a read slot and a block of the ring buffer, to
 * a ready queue whose entries are uploaded and then recycled. Between the queues a request travels
 * in a pooled node, while the request record carries the sizes, callbacks and buffer pointer. A
 * request that finds no free slot or no ring space is parked as the head command and tried first
 * on the next scheduling pass. Passes start from queuing and from ProcessUploads, and no read
 * begins before the first ProcessUploads call has stored a buffer size.
 */
#include "Runtime/Graphics/Texture/AsyncUploadManager.h"

#include <algorithm>
#include <new>
#include <thread>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/RingBufferAllocator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/Time.h"

namespace
{
constexpr uint64_t kBytesPerMB = 1048576;
// The ring buffer's allocation header.
constexpr uint64_t kRingOverhead = RingBufferAllocator::kHeaderSize;
// Holds until the first ProcessUploads call; the clamp there starts at 0, so this value cannot
// come back later.
constexpr int32_t kBufferSizeUnset = -1;
constexpr int32_t kBusySlot = 1;

AsyncUploadManager* g_AsyncUploadManager = nullptr;

// With no reader the callback runs right here, on the scheduling thread and before TryStartRead
// returns. If a readDone callback queues another upload at that point, its ScheduleAsyncRead call
// just raises the guard, so scheduling does not recurse.
void SubmitToReadManager(AsyncReadCommand& command)
{
    if (AsyncReadManager* reader = GetAsyncReadManagerPtr())
        reader->Request(command);
    else
        command.callback(command, kAsyncReadFailed);
}

double SecondsSince(uint64_t startTicks)
{
    return TicksToSeconds(static_cast<int64_t>(GetTimeStampTicks() - startTicks));
}
} // namespace

AsyncUploadManager::AsyncUploadManager(SubmitRead submitRead) : m_SubmitRead(submitRead != nullptr ? submitRead : &SubmitToReadManager)
{
    // This wiring is done once and outlives each reuse of a slot: userData leads OnReadComplete
    // from the finished read to its slot, and from there to the manager.
    for (ReadSlot& slot : m_Slots)
    {
        slot.manager = this;
        slot.read.userData = &slot;
        slot.read.callback = &OnReadComplete;
    }
    for (int i = 0; i < kPooledCount; ++i)
    {
        void* memory = AllocateMemory(sizeof(AsyncUploadRequest), 16, kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
        m_RequestPool.Push(new (memory) AsyncUploadRequest());
        m_NodePool.Push(AllocateAtomicNode(kMemGfxDevice));
    }
    m_AllocatedRequests.store(kPooledCount, std::memory_order_relaxed);
}

AsyncUploadManager::~AsyncUploadManager()
{
    // Reads in flight call back into the slots; post-processing jobs push
    // onto the ready queue.
    while (GetBusyReadSlotCount() != 0 || m_JobsInFlight.load(std::memory_order_acquire) != 0)
    {
        // Running jobs here lets the wait make progress even if no worker has picked up the jobs
        // it depends on.
        if (!ExecuteOnePendingJob())
            std::this_thread::yield();
    }
    auto cancel = [this](AtomicNode* node)
    {
        AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(node->data[0]);
        if (request->callbacks.cancel != nullptr)
            request->callbacks.cancel(request->callbacks.userData);
        ReturnRequest(request);
        ReturnNode(node);
    };
    auto releaseQueued = [&cancel](AtomicQueue& queue)
    {
        while (AtomicNode* node = queue.Dequeue())
            cancel(node);
    };
    // The parked command sits in neither queue, so it is cancelled separately. All three sources
    // are emptied before the pools, because cancel pushes requests and nodes back there and the
    // loops below free what the pools hold.
    if (AtomicNode* head = m_HeadCommand.exchange(nullptr))
        cancel(head);
    releaseQueued(m_PendingQueue);
    releaseQueued(m_ReadyQueue);
    for (AtomicNode* node = m_RequestPool.PopAll(); node != nullptr;)
    {
        // The link lives inside the record, so it is read before the record is destroyed.
        AtomicNode* next = node->Next();
        AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(node);
        request->~AsyncUploadRequest();
        FreeMemory(request, kMemGfxDevice);
        node = next;
    }
    for (AtomicNode* node = m_NodePool.PopAll(); node != nullptr;)
    {
        AtomicNode* next = node->Next();
        FreeAtomicNode(node, kMemGfxDevice);
        node = next;
    }
    if (m_Ring != nullptr)
    {
        m_Ring->~RingBufferAllocator();
        FreeMemory(m_Ring, kMemGfxDevice);
    }
}

AsyncUploadRequest* AsyncUploadManager::TakeRequest()
{
    if (AtomicNode* node = m_RequestPool.Pop())
        return static_cast<AsyncUploadRequest*>(node);
    void* memory = AllocateMemory(sizeof(AsyncUploadRequest), 16, kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
    m_AllocatedRequests.fetch_add(1, std::memory_order_relaxed);
    return new (memory) AsyncUploadRequest();
}

void AsyncUploadManager::ReturnRequest(AsyncUploadRequest* request)
{
    // The version is not reset: old handles are compared with it, and starting over could let one
    // match a later use of the record.
    request->callbacks = AsyncUploadCallbacks();
    request->buffer = nullptr;
    m_RequestPool.Push(request);
}

AtomicNode* AsyncUploadManager::TakeNode()
{
    if (AtomicNode* node = m_NodePool.Pop())
        return node;
    return AllocateAtomicNode(kMemGfxDevice);
}

void AsyncUploadManager::ReturnNode(AtomicNode* node)
{
    node->data[0] = nullptr;
    node->data[1] = nullptr;
    m_NodePool.Push(node);
}

AsyncUploadHandle AsyncUploadManager::QueueUploadAsset(const char* path, uint64_t offset, uint64_t size, uint64_t extraSize,
                                                       const AsyncUploadCallbacks& callbacks)
{
    AsyncUploadRequest* request = TakeRequest();
    request->path = path != nullptr ? path : "";
    request->offset = offset;
    request->size = size;
    request->extraSize = extraSize;
    request->totalSize = size + extraSize;
    request->callbacks = callbacks;
    request->buffer = nullptr;
    request->readStatus = kAsyncReadQueued;
    // Replaces 0, whether from a fresh record or a wrapped counter, so that no handle to a queued
    // request carries the version of an empty handle.
    if (request->version.load(std::memory_order_relaxed) == 0)
        request->version.store(1, std::memory_order_release);
    // Taken before the enqueue: afterwards another thread may finish the request and raise its
    // version, and the handle would then name a later use of the record.
    const AsyncUploadHandle handle{request, request->version.load(std::memory_order_relaxed)};

    AtomicNode* node = TakeNode();
    node->data[0] = request;
    // Counted before the node becomes visible, since OnReadComplete may subtract it on another
    // thread right after the enqueue.
    m_PendingCount.fetch_add(1, std::memory_order_acq_rel);
    m_PendingQueue.Enqueue(node);
    ScheduleAsyncRead();
    return handle;
}

bool AsyncUploadManager::IsUploadDone(const AsyncUploadHandle& handle)
{
    // A handle made at version 1 is pending while the record says 1; FinishRequest moves it to 2
    // and the handle counts as done, even if the record is already in use again under version 2.
    return handle.command == nullptr || handle.command->version.load(std::memory_order_acquire) != handle.version;
}

AsyncUploadHandle AsyncUploadManager::GetUploadHandle(const Object* object)
{
    if (object == nullptr)
        return AsyncUploadHandle();
    if (object->IsDerivedFrom(TypeOf<Texture>()))
    {
        const TextureUploadHandle& handle = static_cast<const Texture*>(object)->GetUploadHandle();
        return AsyncUploadHandle{handle.command, handle.version};
    }
    // Without the service the result is the empty handle, which IsUploadDone reports as done, so
    // waiting on such an object returns at once.
    if (const auto meshUploadHandle = GetAsyncUploadObjectServices().meshUploadHandle)
        return meshUploadHandle(*object);
    return AsyncUploadHandle();
}

void AsyncUploadManager::ScheduleAsyncRead()
{
    // Whoever raises the guard from 0 schedules, once for itself and once
    // more for every thread that arrived meanwhile.
    if (m_ScheduleGuard.fetch_add(1, std::memory_order_acq_rel) != 0)
        return;
    // If two threads arrive during the first pass the guard stands at 3, and the subtractions
    // return 3, 2 and 1: three passes in all. A command queued just after a pass found the queue
    // empty is thus still picked up.
    do
    {
        // In a do-while, continue jumps to the condition, so the guard is still lowered and the
        // commands stay queued.
        if (m_BufferSizeMB.load(std::memory_order_acquire) == kBufferSizeUnset)
            continue;
        for (;;)
        {
            AtomicNode* node = m_HeadCommand.exchange(nullptr, std::memory_order_acq_rel);
            if (node == nullptr)
                node = m_PendingQueue.Dequeue();
            if (node == nullptr)
                break;
            if (!TryStartRead(node))
            {
                // Parking keeps the command's place, where a new enqueue would put it behind later
                // requests. Those wait too, even if they would fit.
                m_HeadCommand.store(node, std::memory_order_release);
                break;
            }
        }
    } while (m_ScheduleGuard.fetch_sub(1, std::memory_order_acq_rel) != 1);

    Mutex::AutoUnlock lock(m_RingMutex);
    if (m_Ring == nullptr || !m_Ring->IsEmpty())
        return;
    const int32_t sizeMB = m_BufferSizeMB.load(std::memory_order_acquire);
    // A persistent ring stays only at exactly the configured size: with 4 MB set, one of 4194304
    // bytes is kept, while one enlarged for a bigger request goes once it is empty.
    const bool keep = m_PersistentBuffer.load(std::memory_order_acquire) != 0 && sizeMB >= 0 &&
                      m_Ring->GetCapacity() == static_cast<uint64_t>(sizeMB) * kBytesPerMB;
    if (keep)
        return;
    m_Ring->~RingBufferAllocator();
    FreeMemory(m_Ring, kMemGfxDevice);
    m_Ring = nullptr;
}

// On false no slot or ring space is held and the node still belongs to the caller; on true the
// node is already back in its pool. It must run under the schedule guard: the slot is found under
// one lock and marked busy under a later one, and only a single scheduler keeps two requests from
// choosing the same slot.
bool AsyncUploadManager::TryStartRead(AtomicNode* node)
{
    AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(node->data[0]);
    ReadSlot* slot = nullptr;
    {
        Mutex::AutoUnlock lock(m_SlotMutex);
        for (ReadSlot& candidate : m_Slots)
        {
            if (candidate.state.load(std::memory_order_acquire) == kFreeSlot)
            {
                slot = &candidate;
                break;
            }
        }
    }
    if (slot == nullptr)
        return false;

    uint8_t* destination = nullptr;
    {
        Mutex::AutoUnlock lock(m_RingMutex);
        const uint64_t needed = request->totalSize + kRingOverhead;
        // Only an empty ring may be replaced, as reads and uploads hold pointers into a used one.
        if (m_Ring != nullptr && m_Ring->IsEmpty() && m_Ring->GetCapacity() < needed)
        {
            m_Ring->~RingBufferAllocator();
            FreeMemory(m_Ring, kMemGfxDevice);
            m_Ring = nullptr;
        }
        if (m_Ring == nullptr)
        {
            const uint64_t configured = static_cast<uint64_t>(std::max(m_BufferSizeMB.load(std::memory_order_acquire), 0)) * kBytesPerMB;
            void* memory = AllocateMemory(sizeof(RingBufferAllocator), 8, kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
            // With 4 MB configured and a 6 MB request, the ring gets 6291456 bytes plus the
            // header. A setting of 0 gives a ring sized for this request alone.
            m_Ring = new (memory) RingBufferAllocator(kMemGfxDevice, static_cast<size_t>(std::max(configured, needed)));
        }
        // Allocated under the same lock that created the ring, so the clean-up in
        // ScheduleAsyncRead cannot find the new ring empty and free it in between.
        destination = static_cast<uint8_t*>(m_Ring->Allocate(static_cast<size_t>(request->totalSize)));
    }
    if (destination == nullptr)
        return false;

    request->buffer = destination;
    {
        Mutex::AutoUnlock lock(m_SlotMutex);
        slot->command = request;
        slot->read.path = request->path;
        slot->read.offset = request->offset;
        slot->read.size = request->size;
        slot->read.buffer = destination;
        slot->read.status.store(kAsyncReadQueued, std::memory_order_relaxed);
        slot->state.store(kBusySlot, std::memory_order_release);
    }
    ReturnNode(node);
    // Submitted with no lock held and the slot fully set up, because the callback may run before
    // this call returns and takes the slot and ring mutexes itself. The slot may be free again by
    // then, so it is not touched afterwards.
    m_SubmitRead(slot->read);
    return true;
}

void AsyncUploadManager::FreeRingSpace(uint8_t* buffer)
{
    Mutex::AutoUnlock lock(m_RingMutex);
    if (m_Ring != nullptr)
        m_Ring->Free(buffer);
}

void AsyncUploadManager::FinishRequest(AsyncUploadRequest* request)
{
    FreeRingSpace(request->buffer);
    request->buffer = nullptr;
    // The version moves before the record returns to the pool. In the other order a new request
    // could take the record, and this step would mark its fresh handle as done.
    request->version.fetch_add(1, std::memory_order_acq_rel);
    ReturnRequest(request);
}

void AsyncUploadManager::OnReadComplete(AsyncReadCommand& read, int32_t status)
{
    ReadSlot& slot = *static_cast<ReadSlot*>(read.userData);
    AsyncUploadManager& manager = *slot.manager;
    AsyncUploadRequest* request = slot.command;
    request->readStatus = status;
    // The slot is free before anyone is woken: a woken thread that schedules
    // reads must find it free, or a command waiting for a slot could wait
    // for a wake-up that never comes. The reader no longer touches the read
    // once this callback runs.
    manager.m_PendingCount.fetch_sub(1, std::memory_order_acq_rel);
    {
        Mutex::AutoUnlock lock(manager.m_SlotMutex);
        slot.command = nullptr;
        slot.state.store(kFreeSlot, std::memory_order_release);
    }

    const AsyncUploadCallbacks callbacks = request->callbacks;
    if (status != kAsyncReadDone)
    {
        // The upload callback does not run after a failed read, so this call is the requester's
        // only notice. The request is still finished, and its handle counts as done.
        if (callbacks.readDone != nullptr)
            callbacks.readDone(false, request->buffer, request->size, request->extraSize, callbacks.userData);
        manager.FinishRequest(request);
        manager.m_Semaphore.Signal(1);
        return;
    }
    JobFence fence;
    if (callbacks.readDone != nullptr)
        fence = callbacks.readDone(true, request->buffer, request->size, request->extraSize, callbacks.userData);
    AtomicNode* node = manager.TakeNode();
    node->data[0] = request;
    node->data[1] = &manager;
    if (fence.IsComplete())
    {
        manager.PushReady(node);
        return;
    }
    // Raised before scheduling, since the job may run and subtract at once.
    manager.m_JobsInFlight.fetch_add(1, std::memory_order_acq_rel);
    JobFence pushed;
    ScheduleJobDepends(pushed, &PushReadyJob, node, fence);
}

void AsyncUploadManager::PushReadyJob(void* userData)
{
    AtomicNode* node = static_cast<AtomicNode*>(userData);
    // Read before the push: once queued, the node may be consumed and its fields cleared by
    // ReturnNode.
    AsyncUploadManager& manager = *static_cast<AsyncUploadManager*>(node->data[1]);
    manager.PushReady(node);
    // Lowered last, so that a destructor seeing 0 finds the node already in the ready queue.
    manager.m_JobsInFlight.fetch_sub(1, std::memory_order_acq_rel);
}

void AsyncUploadManager::PushReady(AtomicNode* node)
{
    m_ReadyQueue.Enqueue(node);
    m_Semaphore.Signal(1);
}

void AsyncUploadManager::ProcessUploads(GfxDevice& device, int timeSliceMS, const AsyncUploadSettings& settings)
{
    // The upper limit of 2047 MB is 2146435072 bytes, just below 2^31.
    m_BufferSizeMB.store(std::clamp(settings.bufferSizeMB, 0, 2047), std::memory_order_release);
    m_PersistentBuffer.store(settings.persistentBuffer, std::memory_order_release);
    const uint64_t start = GetTimeStampTicks();
    const double slice = static_cast<double>(timeSliceMS) / 1000.0;
    bool uploaded = false;
    // Time is checked before each upload, not during it, so the last one can overrun the slice. A
    // slice of 0 uploads nothing but still stores the settings and schedules reads.
    while (SecondsSince(start) < slice)
    {
        AtomicNode* node;
        {
            Mutex::AutoUnlock lock(m_ReadyMutex);
            node = m_ReadyQueue.Dequeue();
        }
        if (node == nullptr)
            break;
        AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(node->data[0]);
        if (request->callbacks.upload != nullptr)
            request->callbacks.upload(device, request->buffer, request->size, request->callbacks.userData);
        FinishRequest(request);
        ReturnNode(node);
        uploaded = true;
    }
    // A thread forcing an upload may sleep while this one ran its request.
    if (uploaded)
        m_Semaphore.Signal(1);
    ScheduleAsyncRead();
}

void AsyncUploadManager::WaitForUpload(GfxDevice& device, const AsyncUploadHandle& handle, const AsyncUploadSettings& settings)
{
    constexpr int kForcedSliceMS = 2;
    while (!IsUploadDone(handle))
    {
        ProcessUploads(device, kForcedSliceMS, settings);
        if (IsUploadDone(handle))
            return;
        // If the slice ran out with work still queued, the loop goes round again without sleeping.
        // A wake-up may belong to another request, so the handle is tested again after each one.
        if (m_ReadyQueue.IsEmpty())
        {
            if (IsRenderThread())
                m_WaitingCallbacks.Invoke();
            m_Semaphore.Wait();
        }
    }
}

int AsyncUploadManager::GetBusyReadSlotCount()
{
    Mutex::AutoUnlock lock(m_SlotMutex);
    int busy = 0;
    for (const ReadSlot& slot : m_Slots)
        busy += slot.state.load(std::memory_order_acquire) != kFreeSlot ? 1 : 0;
    return busy;
}

size_t AsyncUploadManager::GetRingBufferCapacity()
{
    Mutex::AutoUnlock lock(m_RingMutex);
    return m_Ring != nullptr ? m_Ring->GetCapacity() : 0;
}

AsyncUploadManager* GetAsyncUploadManager()
{
    return g_AsyncUploadManager;
}

void CreateAsyncUploadManager()
{
    if (g_AsyncUploadManager != nullptr)
        return;
    void* memory = AllocateMemory(sizeof(AsyncUploadManager), 64, kMemManager, kAllocateOptionNone, __FILE__, __LINE__);
    g_AsyncUploadManager = new (memory) AsyncUploadManager();
}

void DestroyAsyncUploadManager()
{
    if (g_AsyncUploadManager == nullptr)
        return;
    // The global pointer stays set while the destructor runs, so cancel callbacks can still reach
    // the manager through it.
    g_AsyncUploadManager->~AsyncUploadManager();
    FreeMemory(g_AsyncUploadManager, kMemManager);
    g_AsyncUploadManager = nullptr;
}
