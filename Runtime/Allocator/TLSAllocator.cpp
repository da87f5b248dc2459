/*
 * Creates, finds and destroys the per-thread allocators behind the inline fast paths. Each Record
 * holds one allocator and sits in a doubly linked list guarded by m_RecordsMutex, while
 * thread-local pointers lead a thread to its own record without the lock. A free from another
 * thread searches the list. An exiting thread destroys its record if it is empty, or leaves it
 * orphaned for the last such free to destroy.
 */
#include "Runtime/Allocator/TLSAllocator.h"

#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/MemoryInternal.h"
#include "Runtime/Allocator/StackAllocator.h"

template <class T> struct TLSAllocator<T>::Record
{
    Record(TLSAllocator* ownerAllocator, size_t size, MemLabelId bufferLabel, const char* name)
        : allocator(size, bufferLabel, name), owner(ownerAllocator)
    {
    }

    T allocator;
    TLSAllocator* owner;
    Record* next = nullptr;
    Record* previous = nullptr;
    // The owning thread has exited while blocks were still live: the record
    // stays listed so that late frees find it, and goes with its last block.
    bool orphaned = false;
};

namespace
{
// Has no destructor, so it stays readable while other thread-local destructors run after the hook.
constinit thread_local bool t_ThreadExited = false;

// Destroyed when its thread exits; arming it registers that destructor.
struct ThreadExitHook
{
    void (*onExit)() = nullptr;

    ~ThreadExitHook()
    {
        t_ThreadExited = true;
        if (onExit)
            onExit();
    }
};
thread_local ThreadExitHook t_ExitHook;
} // namespace

template <class T> void TLSAllocator<T>::OnThreadExit()
{
    Record* record = t_CurrentRecord;
    if (!record)
        return;
    TLSAllocator* owner = record->owner;
    owner->SetCurrent(nullptr);
    // Taken before Collect so that a foreign free either has marked its block already and is
    // collected here, or comes later and sees orphaned. Without that order the last free could
    // fall in between and the record would never be destroyed.
    std::lock_guard<std::mutex> lock(owner->m_RecordsMutex);
    record->allocator.Collect();
    if (record->allocator.IsEmpty())
        owner->DestroyLocked(record);
    else
        record->orphaned = true;
}

template <class T> typename TLSAllocator<T>::Record* TLSAllocator<T>::Create(size_t size, const char* name)
{
    void* memory =
        AllocateMemory(sizeof(Record), alignof(Record), m_BufferLabel, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (!memory)
        return nullptr;
    Record* record = new (memory) Record(this, size, m_BufferLabel, name);
    t_ExitHook.onExit = &OnThreadExit;
    {
        std::lock_guard<std::mutex> lock(m_RecordsMutex);
        record->next = m_Records;
        if (m_Records)
            m_Records->previous = record;
        m_Records = record;
    }
    SetCurrent(record);
    return record;
}

template <class T> void TLSAllocator<T>::SetCurrent(Record* record)
{
    t_CurrentRecord = record;
    t_CurrentAllocator = record ? &record->allocator : nullptr;
}

// The caller holds m_RecordsMutex, and the record must no longer be any thread's current one.
// Create built it with placement new, so the destructor is called by hand before the memory goes
// back under the same label.
template <class T> void TLSAllocator<T>::DestroyLocked(Record* record)
{
    if (record->previous)
        record->previous->next = record->next;
    else
        m_Records = record->next;
    if (record->next)
        record->next->previous = record->previous;
    record->allocator.ReleaseAll(&ForgetAllocation);
    record->~Record();
    FreeMemory(record, m_BufferLabel);
}

template <class T> void* TLSAllocator<T>::AllocateOnNewAllocator(size_t size, size_t alignment, MemLabelId label)
{
    // The exit hook has already run, so nothing would clean up a new instance.
    if (t_ThreadExited)
        return nullptr;
    Record* record = Create(m_DefaultSize, GetName());
    return record ? record->allocator.Allocate(size, alignment, label) : nullptr;
}

template <class T> void TLSAllocator<T>::DeallocateForeign(void* block)
{
    {
        std::lock_guard<std::mutex> lock(m_RecordsMutex);
        for (Record* record = m_Records; record; record = record->next)
        {
            if (!record->allocator.Contains(block))
                continue;
            // A running owner moves its top without the lock, so only the mark may be set here. An
            // orphaned record has no owner left, and the mutex is enough to collect it.
            record->allocator.MarkFreed(block);
            if (record->orphaned)
            {
                record->allocator.Collect();
                if (record->allocator.IsEmpty())
                    DestroyLocked(record);
            }
            return;
        }
    }
    ReportMemoryError("A \"TempAlloc\" block was freed that no thread's temporary allocator owns", __FILE__, __LINE__);
}

template <class T> bool TLSAllocator<T>::ThreadInitialize(size_t size, const char* name)
{
    if (Record* record = t_CurrentRecord)
    {
        // Blocks marked by other threads keep the stack non-empty until they are collected.
        record->allocator.Collect();
        if (!record->allocator.IsEmpty())
            return false;
        SetCurrent(nullptr);
        std::lock_guard<std::mutex> lock(m_RecordsMutex);
        DestroyLocked(record);
    }
    if (t_ThreadExited)
        return false;
    return Create(size, name) != nullptr;
}

template <class T> void TLSAllocator<T>::ThreadCleanup()
{
    if (Record* record = t_CurrentRecord)
        record->allocator.Collect();
}

template <class T> void TLSAllocator<T>::ThreadRelease()
{
    Record* record = t_CurrentRecord;
    if (!record)
        return;
    record->allocator.Collect();
    if (!record->allocator.IsEmpty())
        return;
    SetCurrent(nullptr);
    // Waits for a foreign free that may still be reading this record after marking its last block.
    std::lock_guard<std::mutex> lock(m_RecordsMutex);
    DestroyLocked(record);
}

// The member definitions are in this source file, so another T needs its own instantiation here to
// link.
template class TLSAllocator<StackAllocator>;
