#pragma once

#include <mutex>

#include "Runtime/Allocator/BaseAllocator.h"

// Gives every thread an allocator of its own: T is made for a thread when it
// sets up its temporary allocator, or lazily with the default size on its
// first request, and destroyed when the thread exits. Requests go to the
// calling thread's instance; a block freed by another thread is found
// through the list of all instances and only marked freed, for the owner to
// reclaim. One TLSAllocator per T, since the calling thread's instance is
// thread-local state. T: StackAllocator (the "TempAlloc" allocators).
template <class T> class TLSAllocator final : public BaseAllocator
{
public:
    constexpr TLSAllocator(const char* name, uint8_t index, size_t defaultSize, MemLabelId bufferLabel)
        : BaseAllocator(name, index), m_DefaultSize(defaultSize), m_BufferLabel(bufferLabel)
    {
    }

    // The fast paths are inline: temporary memory is the hottest path of all.
    void* Allocate(size_t size, size_t alignment, MemLabelId label) override
    {
        if (T* allocator = t_CurrentAllocator)
            return allocator->Allocate(size, alignment, label);
        return AllocateOnNewAllocator(size, alignment, label);
    }

    void Deallocate(void* block) override
    {
        T* allocator = t_CurrentAllocator;
        if (allocator && allocator->Contains(block))
            allocator->Deallocate(block);
        else
            DeallocateForeign(block);
    }

    void* Reallocate(void* block, size_t size, size_t alignment) override
    {
        T* allocator = t_CurrentAllocator;
        if (allocator && allocator->Contains(block))
            return allocator->Reallocate(block, size, alignment);
        return nullptr;
    }

    // Gives the calling thread an instance of size bytes named name. An
    // instance that still holds blocks is kept; answers whether the thread now
    // has the requested one.
    bool ThreadInitialize(size_t size, const char* name);
    // Reclaims what the calling thread's instance can.
    void ThreadCleanup();
    // Destroys the calling thread's instance when it holds no blocks.
    void ThreadRelease();

    // The calling thread's instance, or null when it has none yet.
    T* GetCurrentThreadAllocator() const { return t_CurrentAllocator; }
    // Name of the calling thread's instance, or this allocator's name.
    const char* GetCurrentThreadAllocatorName() const { return t_CurrentAllocator ? t_CurrentAllocator->GetName() : GetName(); }

private:
    struct Record;
    void* AllocateOnNewAllocator(size_t size, size_t alignment, MemLabelId label);
    Record* Create(size_t size, const char* name);
    void SetCurrent(Record* record);
    void DestroyLocked(Record* record);
    void DeallocateForeign(void* block);
    static void OnThreadExit();

    static inline constinit thread_local T* t_CurrentAllocator = nullptr;
    static inline constinit thread_local Record* t_CurrentRecord = nullptr;

    size_t m_DefaultSize;
    MemLabelId m_BufferLabel;
    std::mutex m_RecordsMutex;
    Record* m_Records = nullptr;
};
