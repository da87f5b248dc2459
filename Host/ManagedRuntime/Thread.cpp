#include "Host/ManagedRuntime/Thread.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <pthread.h>

#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/RuntimeInternal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace managed
{

namespace
{
// Where a thread stands towards stopping the world.
enum ThreadState : uint32_t
{
    kThreadDetached = 0, // not attached: touches no managed object
    kThreadRunning = 1,  // attached, between safe points: a stop waits for it
    kThreadNative = 2,   // attached, in a native stretch or parked: a stop need not wait
};

struct ThreadRecord
{
    std::atomic<uint32_t> state{kThreadDetached};
    uint32_t nativeDepth = 0; // NativeCodeScopes open
    uint32_t noParkDepth = 0; // NoSafePointScopes open
    char name[16] = {};
    ThreadRecord* previous = nullptr;
    ThreadRecord* next = nullptr;
};

struct WorldState
{
    // Every thread that ever attached, while it lives.
    std::mutex recordsMutex;
    ThreadRecord* records = nullptr;
    // Parked threads wait for the world to run again, and a stop waits for
    // threads to park, on this pair.
    std::mutex mutex;
    std::condition_variable changed;
    // Touched only by the thread holding the world lock (and read by each
    // thread to tell whether it is the one stopping the world).
    std::atomic<ThreadRecord*> stopper{nullptr};
    uint32_t stopDepth = 0;
};

WorldState& GetWorld()
{
    alignas(WorldState) static unsigned char storage[sizeof(WorldState)];
    static WorldState* world = ::new (storage) WorldState();
    return *world;
}

thread_local ThreadRecord* t_Record = nullptr;

// Unlists the thread's record when the thread ends.
struct ThreadRecordOwner
{
    ThreadRecord* record = nullptr;
    ~ThreadRecordOwner();
};
thread_local ThreadRecordOwner t_RecordOwner;

ThreadRecord& CurrentRecord()
{
    if (t_Record)
        return *t_Record;
    ThreadRecord* record = new ThreadRecord();
    pthread_getname_np(pthread_self(), record->name, sizeof(record->name));
    WorldState& world = GetWorld();
    {
        std::lock_guard<std::mutex> lock(world.recordsMutex);
        record->next = world.records;
        if (world.records)
            world.records->previous = record;
        world.records = record;
    }
    t_RecordOwner.record = record;
    t_Record = record;
    return *record;
}

bool IsStopper(const ThreadRecord& record)
{
    return GetWorld().stopper.load(std::memory_order_relaxed) == &record;
}

// The thread stops touching managed objects (it detaches, enters a native
// stretch or parks); a stop waiting for it may go on.
void LeaveRunning(ThreadRecord& record, uint32_t state)
{
    record.state.store(state, std::memory_order_seq_cst);
    if (safepoint_detail::g_StopRequested.load(std::memory_order_seq_cst) != 0)
    {
        WorldState& world = GetWorld();
        std::lock_guard<std::mutex> lock(world.mutex);
        world.changed.notify_all();
    }
}

// The thread is about to touch managed objects again: it waits while the
// world is stopped. With the stop flag set before a stopper reads the states,
// and the state set before the thread reads the flag, either the stopper sees
// the thread running and waits for it, or the thread sees the flag and waits.
void EnterRunning(ThreadRecord& record)
{
    const uint32_t previous = record.state.load(std::memory_order_relaxed);
    for (;;)
    {
        record.state.store(kThreadRunning, std::memory_order_seq_cst);
        if (safepoint_detail::g_StopRequested.load(std::memory_order_seq_cst) == 0 || IsStopper(record))
            return;
        record.state.store(previous, std::memory_order_seq_cst);
        WorldState& world = GetWorld();
        std::unique_lock<std::mutex> lock(world.mutex);
        world.changed.notify_all();
        world.changed.wait(lock, [] { return safepoint_detail::g_StopRequested.load(std::memory_order_relaxed) == 0; });
    }
}

ThreadRecordOwner::~ThreadRecordOwner()
{
    if (!record)
        return;
    if (record->state.load(std::memory_order_relaxed) != kThreadDetached)
        LeaveRunning(*record, kThreadDetached);
    WorldState& world = GetWorld();
    {
        std::lock_guard<std::mutex> lock(world.recordsMutex);
        if (record->previous)
            record->previous->next = record->next;
        else
            world.records = record->next;
        if (record->next)
            record->next->previous = record->previous;
    }
    t_Record = nullptr;
    delete record;
}
} // namespace

namespace safepoint_detail
{
std::atomic<uint32_t> g_StopRequested{0};

void Park() noexcept
{
    ThreadRecord* record = t_Record;
    if (!record || record->state.load(std::memory_order_relaxed) != kThreadRunning || record->noParkDepth != 0 || IsStopper(*record))
        return;
    LeaveRunning(*record, kThreadNative);
    EnterRunning(*record);
}

void CheckMayTouchObjects() noexcept
{
    if (!IsRuntimeInitialized())
        return;
    const ThreadRecord* record = t_Record;
    DebugAssertMsg(record && record->state.load(std::memory_order_relaxed) == kThreadRunning,
                   "a thread touches managed objects while not attached, or inside a NativeCodeScope");
}
} // namespace safepoint_detail

void AttachThread()
{
    ThreadRecord& record = CurrentRecord();
    if (record.state.load(std::memory_order_relaxed) == kThreadDetached)
        EnterRunning(record);
}

void DetachThread()
{
    ThreadRecord* record = t_Record;
    if (record && record->state.load(std::memory_order_relaxed) != kThreadDetached)
        LeaveRunning(*record, kThreadDetached);
}

bool IsThreadAttached()
{
    const ThreadRecord* record = t_Record;
    return record && record->state.load(std::memory_order_relaxed) != kThreadDetached;
}

ThreadAttachScope::ThreadAttachScope() : m_Attached(!IsThreadAttached())
{
    if (m_Attached)
        AttachThread();
}

ThreadAttachScope::~ThreadAttachScope()
{
    if (m_Attached)
        DetachThread();
}

void EnterNativeCode()
{
    ThreadRecord* record = t_Record;
    if (!record)
        return;
    // Inside a NoSafePointScope the thread holds a lock a stopped world
    // needs: it stays running, so that no stop proceeds without it.
    if (record->nativeDepth++ == 0 && record->noParkDepth == 0 && record->state.load(std::memory_order_relaxed) == kThreadRunning)
        LeaveRunning(*record, kThreadNative);
}

void LeaveNativeCode()
{
    ThreadRecord* record = t_Record;
    if (!record)
        return;
    if (--record->nativeDepth == 0 && record->state.load(std::memory_order_relaxed) == kThreadNative)
        EnterRunning(*record);
}

NativeCodeScope::NativeCodeScope()
{
    EnterNativeCode();
}

NativeCodeScope::~NativeCodeScope()
{
    LeaveNativeCode();
}

ObjectAccessScope::ObjectAccessScope() : m_Restore(kThreadRunning)
{
    ThreadRecord& record = CurrentRecord();
    m_Restore = record.state.load(std::memory_order_relaxed);
    if (m_Restore != kThreadRunning)
        EnterRunning(record);
}

ObjectAccessScope::~ObjectAccessScope()
{
    if (m_Restore != kThreadRunning)
        LeaveRunning(*t_Record, m_Restore);
}

NoSafePointScope::NoSafePointScope()
{
    if (ThreadRecord* record = t_Record)
        ++record->noParkDepth;
}

NoSafePointScope::~NoSafePointScope()
{
    if (ThreadRecord* record = t_Record)
        --record->noParkDepth;
}

RuntimeMutex& GetWorldMutex()
{
    alignas(RuntimeMutex) static unsigned char storage[sizeof(RuntimeMutex)];
    static RuntimeMutex* mutex = ::new (storage) RuntimeMutex();
    return *mutex;
}

void LockAsNativeCode(RuntimeMutex& mutex)
{
    if (mutex.TryLock())
        return;
    NativeCodeScope native;
    mutex.Lock();
}

WorldLock::WorldLock()
{
    LockAsNativeCode(GetWorldMutex());
}

WorldLock::~WorldLock()
{
    GetWorldMutex().Unlock();
}

bool StopTheWorld()
{
    WorldState& world = GetWorld();
    if (world.stopDepth++ > 0)
        return true;
    ThreadRecord* self = t_Record;
    world.stopper.store(self, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(world.mutex);
        safepoint_detail::g_StopRequested.store(1, std::memory_order_seq_cst);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopTheWorldTimeoutMs);
    char late[sizeof(ThreadRecord::name)] = {};
    bool stopped = true;
    {
        std::lock_guard<std::mutex> records(world.recordsMutex);
        std::unique_lock<std::mutex> lock(world.mutex);
        for (ThreadRecord* record = world.records; record && stopped; record = record->next)
        {
            if (record == self)
                continue;
            while (record->state.load(std::memory_order_seq_cst) == kThreadRunning)
            {
                if (world.changed.wait_until(lock, deadline) == std::cv_status::timeout &&
                    record->state.load(std::memory_order_seq_cst) == kThreadRunning)
                {
                    std::memcpy(late, record->name, sizeof(late));
                    stopped = false;
                    break;
                }
            }
        }
    }
    if (stopped)
        return true;
    ResumeTheWorld();
    ErrorString(Format("The managed world could not be stopped: thread \"%s\" reached no safe point within %d ms (it may be blocked "
                       "outside a NativeCodeScope).",
                       late, kStopTheWorldTimeoutMs)
                    .c_str());
    return false;
}

void ResumeTheWorld()
{
    WorldState& world = GetWorld();
    DebugAssert(world.stopDepth > 0);
    if (--world.stopDepth > 0)
        return;
    world.stopper.store(nullptr, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(world.mutex);
    safepoint_detail::g_StopRequested.store(0, std::memory_order_seq_cst);
    world.changed.notify_all();
}

} // namespace managed
