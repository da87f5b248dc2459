#pragma once

#include <cstddef>

#include "Runtime/Utilities/dynamic_array.h"

class StackAllocator;
struct ManagedTempMemPoolEntry;

// Lends a call into managed code a small stack allocator for temporary memory,
// for as long as the scope lives on the caller's stack. Allocators come from
// a process-wide lock-free pool, so opening a scope allocates nothing once an
// idle allocator waits there; a new one ("ManagedTempMem", 16384 bytes) is
// made only when every pooled one is lent out (nested scopes, several threads
// in managed calls at once). Closing frees what the scope recorded, empties
// the allocator and gives it back.
//
// No allocation is recorded in a scope yet; the scope still pools the
// allocator so that calls which later record theirs pay nothing more.
//
// Threads: any thread; scopes of one thread nest strictly and each is closed
// on the thread that opened it.
class ManagedTempMemScope
{
public:
    static constexpr size_t kAllocatorBufferSize = 16384;

    // The flag is the callers' (the player loop and the foreign-thread attach
    // scope pass it); it changes nothing here.
    explicit ManagedTempMemScope(bool fromNativeLoop = false);
    ~ManagedTempMemScope();
    ManagedTempMemScope(const ManagedTempMemScope&) = delete;
    ManagedTempMemScope& operator=(const ManagedTempMemScope&) = delete;

    StackAllocator& GetAllocator() { return *m_Allocator; }
    // Records a block of this scope's allocator, freed when the scope closes.
    void RecordAllocation(void* block) { m_Allocations.push_back(block); }
    ManagedTempMemScope* GetPrevious() const { return m_Previous; }

    // The innermost open scope of the calling thread, or null.
    static ManagedTempMemScope* GetCurrent();
    // Pool entries made so far and those idle on the pool's stack: figures
    // for tests and diagnostics, stale as soon as another thread opens or
    // closes a scope.
    static size_t GetPoolEntryCount();
    static size_t GetIdlePoolEntryCount();

private:
    dynamic_array<void*> m_Allocations;
    StackAllocator* m_Allocator;
    ManagedTempMemPoolEntry* m_Entry;
    ManagedTempMemScope* m_Previous;
};
