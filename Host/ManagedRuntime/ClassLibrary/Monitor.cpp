/*
 * Implements re-entrant locks on objects through one process-wide table that maps an object's
 * address to a record of its owner, depth and users. The public methods check their arguments and
 * then call the helpers above them, which work on the table under its single mutex. A record is
 * made by the first thread to enter and freed when its user count falls to zero. Waiting threads
 * sleep on their record's own condition variable, which gives up the table's mutex meanwhile.
 */
#include "Host/ManagedRuntime/ClassLibrary/Monitor.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Utilities/HashMap.h"

namespace managed
{
namespace
{
// One per object that is held or waited for; it goes when the last user leaves,
// so objects never need to tell the table that they die.
struct MonitorRecord
{
    // The default id stands for no thread, so it never equals the id of a running one.
    std::thread::id owner;
    // How often the owner has entered without leaving; 0 means the monitor is free, even if
    // threads still wait on the record.
    int32_t recursion = 0;
    int32_t users = 0; // the owner and the waiting threads
    std::condition_variable released;
};

struct MonitorTable
{
    std::mutex lock;
    // Holds pointers, so a record keeps its address while other entries come and go; sleeping
    // threads rely on that.
    PointerHashMap<const void*, MonitorRecord*> records{kMemMono};
};

MonitorTable& GetMonitorTable()
{
    static MonitorTable table;
    return table;
}

// The caller holds table.lock, here and in LeaveRecord.
MonitorRecord* FindRecord(MonitorTable& table, const void* object)
{
    const auto it = table.records.Find(object);
    return it == table.records.end() ? nullptr : it->value;
}

// Gives up one user's share. The record may be freed here, so the caller must not touch it
// afterwards.
void LeaveRecord(MonitorTable& table, const void* object, MonitorRecord* record)
{
    if (--record->users == 0)
    {
        table.records.Erase(object);
        record->~MonitorRecord();
        VELTO_FREE(kMemMono, record);
    }
}

// Takes the monitor, waiting at most `timeout` (for ever when negative).
// The whole of it is a native stretch: the object is only a key here, and the
// thread must not park while it holds the table's lock.
bool EnterMonitor(const void* object, std::chrono::milliseconds timeout)
{
    // Declared before the guard, so that on return the table's lock is released before the native
    // stretch ends.
    NativeCodeScope native;
    MonitorTable& table = GetMonitorTable();
    std::unique_lock<std::mutex> guard(table.lock);
    MonitorRecord* record = FindRecord(table, object);
    const std::thread::id self = std::this_thread::get_id();
    if (record == nullptr)
    {
        record = new (VELTO_MALLOC(kMemMono, sizeof(MonitorRecord))) MonitorRecord;
        table.records.Insert(object, record);
    }
    else if (record->owner == self)
    {
        // Re-entry only deepens the count; the owner stays one user however often it enters.
        ++record->recursion;
        return true;
    }
    // Counted before waiting, so the record cannot be freed while this thread sleeps with the lock
    // given up.
    ++record->users;
    // A new record has recursion 0, so its creator passes without sleeping. A woken thread checks
    // again, because another may have taken the monitor first.
    const auto isFree = [record] { return record->recursion == 0; };
    if (timeout.count() < 0)
        record->released.wait(guard, isFree);
    else if (!record->released.wait_for(guard, timeout, isFree))
    {
        // Timed out: the share taken above is handed back, and the record goes if the owner has
        // left too.
        LeaveRecord(table, object, record);
        return false;
    }
    record->owner = self;
    record->recursion = 1;
    return true;
}

// False, changing nothing, when the calling thread does not hold the monitor.
bool ExitMonitor(const void* object)
{
    MonitorTable& table = GetMonitorTable();
    std::lock_guard<std::mutex> guard(table.lock);
    MonitorRecord* record = FindRecord(table, object);
    if (record == nullptr || record->owner != std::this_thread::get_id())
        return false;
    // After two enters recursion is 2: the first exit makes it 1 and keeps the owner, the second
    // makes it 0 and frees the monitor.
    if (--record->recursion == 0)
    {
        // The record outlives this exit when others wait. With a stale owner, this thread's next
        // enter would look like re-entry and skip both the wait and the user count.
        record->owner = std::thread::id();
        // One waiter is enough, as only one can take the monitor. This comes before LeaveRecord,
        // which may destroy the condition variable.
        record->released.notify_one();
        LeaveRecord(table, object, record);
    }
    return true;
}

bool IsMonitorEntered(const void* object)
{
    MonitorTable& table = GetMonitorTable();
    std::lock_guard<std::mutex> guard(table.lock);
    const MonitorRecord* record = FindRecord(table, object);
    return record != nullptr && record->owner == std::this_thread::get_id();
}

void CheckObject(Object* obj)
{
    if (!obj)
        RaiseArgumentNullException("obj");
}
} // namespace

void Monitor::Describe(ClassBuilder<Monitor>& d)
{
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    // Abstract and sealed together is how the runtime's metadata marks a static class.
    d.Name("System.Threading", "Monitor", kCorlibFileName).Flags(kTypeAbstract | kTypeSealed);
    d.Method<void(Object*), &Monitor::Enter>("Enter", kStatic).Params({"obj"});
    d.Method<void(Object*, bool&), &Monitor::Enter>("Enter", kStatic).Params({"obj", "lockTaken"});
    d.Method<bool(Object*), &Monitor::TryEnter>("TryEnter", kStatic).Params({"obj"});
    d.Method<bool(Object*, int32_t), &Monitor::TryEnter>("TryEnter", kStatic).Params({"obj", "millisecondsTimeout"});
    d.Method<&Monitor::Exit>("Exit", kStatic).Params({"obj"});
    d.Method<&Monitor::IsEntered>("IsEntered", kStatic).Params({"obj"});
}
MANAGED_CLASS_DEFINE(Monitor)

void Monitor::Enter(Object* obj)
{
    CheckObject(obj);
    // The result can be ignored: a negative timeout never gives up, so this returns only with the
    // monitor held.
    EnterMonitor(obj, std::chrono::milliseconds(-1));
}

void Monitor::Enter(Object* obj, bool& lockTaken)
{
    if (lockTaken)
        RaiseArgumentException("The lockTaken argument must be set to false before calling this method.", "lockTaken");
    Enter(obj);
    // Set only after Enter has returned, so a null object that raises leaves it false and the
    // caller knows there is nothing to exit.
    lockTaken = true;
}

bool Monitor::TryEnter(Object* obj)
{
    // A timeout of 0 takes the monitor if it is free or already held by this thread, and otherwise
    // fails without waiting for the owner.
    return TryEnter(obj, 0);
}

bool Monitor::TryEnter(Object* obj, int32_t millisecondsTimeout)
{
    CheckObject(obj);
    if (millisecondsTimeout < -1)
        RaiseArgumentOutOfRangeException("millisecondsTimeout",
                                         "Number must be either non-negative and less than or equal to Int32.MaxValue or -1.");
    return EnterMonitor(obj, std::chrono::milliseconds(millisecondsTimeout));
}

void Monitor::Exit(Object* obj)
{
    CheckObject(obj);
    // Fails both when nobody holds the monitor and when another thread does.
    if (!ExitMonitor(obj))
        RaiseSynchronizationLockException();
}

bool Monitor::IsEntered(Object* obj)
{
    CheckObject(obj);
    return IsMonitorEntered(obj);
}
} // namespace managed
