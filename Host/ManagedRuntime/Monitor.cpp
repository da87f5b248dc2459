/*
 * Keeps a table from object address to lock record, created on first entry and freed when nobody
 * owns or awaits it. One mutex guards the table and all records, while each record has its own
 * condition variable, so waiting for one object does not block the use of others. Entering waits
 * until the record's recursion is zero and then claims it; the last matching exit resets it and
 * wakes a waiter.
 */
#include "Host/ManagedRuntime/Monitor.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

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
    std::thread::id owner;
    // Zero means free, and this is what waiting threads test.
    int32_t recursion = 0;
    int32_t users = 0; // the owner and the waiting threads
    std::condition_variable released;
};

struct MonitorTable
{
    std::mutex lock;
    PointerHashMap<const void*, MonitorRecord*> records{kMemMono};
};

MonitorTable& GetMonitorTable()
{
    static MonitorTable table;
    return table;
}

MonitorRecord* FindRecord(MonitorTable& table, const void* object)
{
    const auto it = table.records.Find(object);
    return it == table.records.end() ? nullptr : it->value;
}

// Needs the table lock held. The record may be freed here, so callers must not touch it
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

// Takes the monitor, waiting at most `timeout` (forever when negative).
bool Enter(const void* object, std::chrono::milliseconds timeout)
{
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
        // A nested entry adds no user: however deep the recursion, the owner counts once.
        ++record->recursion;
        return true;
    }
    // Counted before waiting, because the wait lets go of the table lock and the owner's exit
    // would otherwise free the record. If A owns it and B waits, users is 2; A's last exit leaves
    // 1 and the record survives for B.
    ++record->users;
    // Rechecked on each wake-up, since another thread may have taken the monitor first. A new
    // record passes at once, even with a zero timeout.
    const auto isFree = [record] { return record->recursion == 0; };
    if (timeout.count() < 0)
        record->released.wait(guard, isFree);
    else if (!record->released.wait_for(guard, timeout, isFree))
    {
        // The owner may have left just before the time ran out, so this can be the last user.
        LeaveRecord(table, object, record);
        return false;
    }
    record->owner = self;
    record->recursion = 1;
    return true;
}
} // namespace

void EnterObjectMonitor(const void* object)
{
    // A negative timeout waits without limit, so the result is true whenever this returns and can
    // be dropped.
    Enter(object, std::chrono::milliseconds(-1));
}

bool TryEnterObjectMonitor(const void* object, int32_t millisecondsTimeout)
{
    return Enter(object, std::chrono::milliseconds(millisecondsTimeout < 0 ? -1 : millisecondsTimeout));
}

bool ExitObjectMonitor(const void* object)
{
    MonitorTable& table = GetMonitorTable();
    std::lock_guard<std::mutex> guard(table.lock);
    MonitorRecord* record = FindRecord(table, object);
    if (record == nullptr || record->owner != std::this_thread::get_id())
        return false;
    if (--record->recursion == 0)
    {
        record->owner = std::thread::id();
        // One waiter is enough, as only one can take the monitor. This comes before LeaveRecord,
        // which may destroy the condition variable.
        record->released.notify_one();
        LeaveRecord(table, object, record);
    }
    return true;
}

bool IsObjectMonitorEntered(const void* object)
{
    MonitorTable& table = GetMonitorTable();
    std::lock_guard<std::mutex> guard(table.lock);
    const MonitorRecord* record = FindRecord(table, object);
    return record != nullptr && record->owner == std::this_thread::get_id();
}
} // namespace managed
