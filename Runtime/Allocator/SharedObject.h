#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <type_traits>

#include "Runtime/Allocator/Memory.h"

// Reference-counted shared data that carries the label it was allocated
// under. The count starts at 1 (the creator's reference); the last Release
// hands the object to ReleaseOp, by default: destroy it (through a virtual
// destructor when T has one) and free it under its label. Whether shared
// state is copied before a write is the caller's policy.
template <class T> struct SharedObjectDeleteReleaseOp
{
    static void Release(T* object)
    {
        const MemLabelId label = object->GetMemoryLabel();
        object->~T();
        FreeMemory(object, label);
    }
};

template <class T, bool kThreadSafe, class ReleaseOp = SharedObjectDeleteReleaseOp<T>> class SharedObject
{
public:
    explicit SharedObject(MemLabelId label) : m_Label(label), m_RefCount(1) {}

    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;

    void AddRef()
    {
        if constexpr (kThreadSafe)
            m_RefCount.fetch_add(1, std::memory_order_relaxed);
        else
            ++m_RefCount;
    }

    void Release()
    {
        if constexpr (kThreadSafe)
        {
            // Every holder's writes happen before the drop (release); the
            // thread that destroys the object sees them all (acquire fence).
            // ThreadSanitizer does not model fences; there an acquire read
            // of the count, which every earlier drop released, stands in.
            if (m_RefCount.fetch_sub(1, std::memory_order_release) != 1)
                return;
#if defined(__SANITIZE_THREAD__)
            (void)m_RefCount.load(std::memory_order_acquire);
#else
            std::atomic_thread_fence(std::memory_order_acquire);
#endif
        }
        else if (--m_RefCount != 0)
            return;
        ReleaseOp::Release(static_cast<T*>(this));
    }

    int32_t GetRefCount() const
    {
        if constexpr (kThreadSafe)
            return m_RefCount.load(std::memory_order_relaxed);
        else
            return m_RefCount;
    }

    // The count read with acquire ordering: a holder that reads 1 after
    // other threads dropped their references sees everything they did before
    // dropping them (each drop is a release), so it may reuse the object.
    int32_t GetRefCountAcquire() const
    {
        if constexpr (kThreadSafe)
            return m_RefCount.load(std::memory_order_acquire);
        else
            return m_RefCount;
    }

    MemLabelId GetMemoryLabel() const { return m_Label; }

protected:
    ~SharedObject() = default;

    // The count itself, for a derived object that counts some of its
    // references elsewhere and keeps this one consistent with them.
    auto& RefCountStorage() { return m_RefCount; }
    const auto& RefCountStorage() const { return m_RefCount; }

private:
    MemLabelId m_Label;
    std::conditional_t<kThreadSafe, std::atomic<int32_t>, int32_t> m_RefCount;
};

// The thread-safe form: references may be taken and dropped on any thread.
template <class T, class ReleaseOp = SharedObjectDeleteReleaseOp<T>> class ThreadSharedObject : public SharedObject<T, true, ReleaseOp>
{
public:
    explicit ThreadSharedObject(MemLabelId label) : SharedObject<T, true, ReleaseOp>(label) {}

protected:
    ~ThreadSharedObject() = default;
};

// Base of the data shared by weak pointers: {virtual table (destructor,
// deleting destructor), label, count}. The count starts at 1; the last
// Release deletes the object, which frees it under its own label.
class WeakPtrSharedData
{
public:
    explicit WeakPtrSharedData(MemLabelId label) : m_Label(label.identifier), m_RefCount(1) {}
    virtual ~WeakPtrSharedData() = default;

    WeakPtrSharedData(const WeakPtrSharedData&) = delete;
    WeakPtrSharedData& operator=(const WeakPtrSharedData&) = delete;

    // delete runs the most derived destructor, then frees the block under the
    // label recorded at construction.
    void operator delete(WeakPtrSharedData* object, std::destroying_delete_t)
    {
        const MemLabelId label{static_cast<MemLabelIdentifier>(object->m_Label)};
        object->~WeakPtrSharedData();
        FreeMemory(object, label);
    }

    // Atomic: handles of one block may be copied and dropped on several
    // threads (the last drop deletes after an acquire fence; under the
    // thread sanitizer, which does not model fences, an acquire read of the
    // count stands in, as for the shared objects above).
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_release) != 1)
            return;
#if defined(__SANITIZE_THREAD__)
        (void)m_RefCount.load(std::memory_order_acquire);
#else
        std::atomic_thread_fence(std::memory_order_acquire);
#endif
        delete this;
    }

    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    MemLabelId GetMemoryLabel() const { return MemLabelId{static_cast<MemLabelIdentifier>(m_Label)}; }

private:
    uint32_t m_Label;
    std::atomic<int32_t> m_RefCount;
};
static_assert(sizeof(WeakPtrSharedData) == 16);
