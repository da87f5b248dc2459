#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/CappedSemaphore.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/CallbackArray.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"

class GfxDevice;
class Object;
class RingBufferAllocator;

// Pixel and vertex data that lies in a resource file is read off the main
// thread: a request is queued, the file reader reads its bytes into one shared
// ring buffer, the requester post-processes them in jobs, and the thread that
// owns the graphics device runs the upload within a per-frame time slice.
//
// Threads: requests are queued from any thread; reads complete on the file
// reader's thread; post-processing runs in jobs; uploads run on the device's
// thread (one thread at a time). Queues and pools are lock-free; the read
// slots and the ring buffer each have a mutex; one thread schedules reads at
// a time while others only record that scheduling is due.

// The requester's callbacks. readDone runs on the reader's thread with the
// bytes read (size bytes, then extraSize bytes of room) and answers the fence
// of its post-processing jobs (empty for none); on a failed read it is told
// false and its answer is ignored. upload runs on the device's thread.
struct AsyncUploadCallbacks
{
    JobFence (*readDone)(bool success, uint8_t* data, uint64_t size, uint64_t extraSize, void* userData) = nullptr;
    void (*upload)(GfxDevice& device, uint8_t* data, uint64_t size, void* userData) = nullptr;
    // Run instead of the upload for a request still queued when the manager
    // is destroyed, so that the requester can let go of what it holds.
    void (*cancel)(void* userData) = nullptr;
    void* userData = nullptr;
};

// A queued request (pooled; never freed while the manager lives, so that an
// old handle can always be tested). Its version moves on when the request
// is finished, so a reused record never matches an old handle.
struct AsyncUploadRequest : AtomicNode
{
    std::atomic<uint32_t> version{0};
    core::string path;
    uint64_t offset = 0;
    uint64_t size = 0;
    uint64_t extraSize = 0;
    uint64_t totalSize = 0;
    AsyncUploadCallbacks callbacks;
    uint8_t* buffer = nullptr;
    int32_t readStatus = kAsyncReadNew;
};

struct AsyncUploadHandle
{
    AsyncUploadRequest* command = nullptr;
    uint32_t version = 0;
};

// What the manager asks of the modules whose objects upload through it
// besides textures: a mesh's pending upload of its streamed vertex data,
// (null, 0) for any other object. Null: no mesh streams.
struct AsyncUploadObjectServices
{
    AsyncUploadHandle (*meshUploadHandle)(const Object& object) = nullptr;
};
VELTO_SEAM(AsyncUploadObjectServices, GetAsyncUploadObjectServices, "VeltoMeshStreaming")

class AsyncUploadManager
{
public:
    static constexpr int kReadSlotCount = 32;
    static constexpr int kPooledCount = 32;
    static constexpr int kFreeSlot = 3;

    // How reads reach the file: the default hands them to the engine's
    // asynchronous read manager (failing them when there is none). The read
    // must complete through the command's callback, once.
    using SubmitRead = void (*)(AsyncReadCommand& command);

    explicit AsyncUploadManager(SubmitRead submitRead = nullptr);
    // Waits for the reads and post-processing jobs in flight, then frees
    // every request, node and the ring buffer.
    ~AsyncUploadManager();
    AsyncUploadManager(const AsyncUploadManager&) = delete;
    AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

    AsyncUploadHandle QueueUploadAsset(const char* path, uint64_t offset, uint64_t size, uint64_t extraSize,
                                       const AsyncUploadCallbacks& callbacks);
    static bool IsUploadDone(const AsyncUploadHandle& handle);
    // The pending upload of an object: a texture's stored handle, a mesh's
    // (through AsyncUploadObjectServices), otherwise (null, 0); (null, 0)
    // for null too. Main thread.
    static AsyncUploadHandle GetUploadHandle(const Object* object);
    // Stores the settings, runs ready uploads while less than timeSliceMS
    // has passed, then schedules reads.
    void ProcessUploads(GfxDevice& device, int timeSliceMS, const AsyncUploadSettings& settings);
    // Works in 2 ms slices until the handle's request is finished, sleeping
    // while nothing is ready.
    void WaitForUpload(GfxDevice& device, const AsyncUploadHandle& handle, const AsyncUploadSettings& settings);
    void WakeUp() { m_Semaphore.Signal(1); }
    // Run on the render thread whenever it waits for a read.
    CallbackArray<void()>& GetWaitingCallbacks() { return m_WaitingCallbacks; }

    // Observation for tests and diagnostics.
    int GetPendingCount() const { return m_PendingCount.load(std::memory_order_acquire); }
    int GetBusyReadSlotCount();
    bool HasHeadCommand() const { return m_HeadCommand.load(std::memory_order_acquire) != nullptr; }
    // 0 while there is no ring buffer.
    size_t GetRingBufferCapacity();
    int GetAllocatedRequestCount() const { return m_AllocatedRequests.load(std::memory_order_relaxed); }

private:
    struct ReadSlot
    {
        AsyncReadCommand read;
        AsyncUploadRequest* command = nullptr;
        AsyncUploadManager* manager = nullptr;
        std::atomic<int32_t> state{kFreeSlot};
    };

    AsyncUploadRequest* TakeRequest();
    void ReturnRequest(AsyncUploadRequest* request);
    AtomicNode* TakeNode();
    void ReturnNode(AtomicNode* node);
    void ScheduleAsyncRead();
    bool TryStartRead(AtomicNode* node);
    void FreeRingSpace(uint8_t* buffer);
    void FinishRequest(AsyncUploadRequest* request);
    static void OnReadComplete(AsyncReadCommand& read, int32_t status);
    static void PushReadyJob(void* userData);
    void PushReady(AtomicNode* node);

    SubmitRead m_SubmitRead;
    std::atomic<int> m_PendingCount{0};
    AtomicQueue m_PendingQueue;
    AtomicQueue m_ReadyQueue;
    // Dequeues of the ready queue are serialised: uploads run on the device's
    // thread, but a forced upload may come from the thread that asks for it.
    Mutex m_ReadyMutex;
    std::atomic<AtomicNode*> m_HeadCommand{nullptr};
    Mutex m_SlotMutex;
    ReadSlot m_Slots[kReadSlotCount];
    Mutex m_RingMutex;
    RingBufferAllocator* m_Ring = nullptr;
    CappedSemaphore m_Semaphore{1};
    CallbackArray<void()> m_WaitingCallbacks;
    AtomicStack m_RequestPool;
    AtomicStack m_NodePool;
    std::atomic<int> m_AllocatedRequests{0};
    std::atomic<int> m_JobsInFlight{0};
    std::atomic<int> m_ScheduleGuard{0};
    std::atomic<int32_t> m_BufferSizeMB{-1};
    std::atomic<int32_t> m_PersistentBuffer{0};
};

// The engine's manager, made by the texture module at start-up (null before
// and after).
AsyncUploadManager* GetAsyncUploadManager();
void CreateAsyncUploadManager();
void DestroyAsyncUploadManager();
