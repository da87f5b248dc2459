#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "Host/ManagedRuntime/Ref.h"

namespace managed
{

// Where managed objects come from: every object is allocated here and freed
// here (ObjectHeap.cpp tells how); the heap knows its objects, which the
// collector walks.
class ObjectHeap
{
public:
    // Memory for one object of `size` bytes (16-byte aligned, zero-filled), a
    // safe point. Raises System.OutOfMemoryException when the memory cannot
    // be had.
    static void* Allocate(size_t size);
    // For an object whose constructor threw.
    static void FreeUnconstructed(void* memory) noexcept;

    // Objects made and not yet freed.
    static size_t GetLiveObjectCount();
    // Objects the calling thread has made so far (arrays and strings too): a
    // count for the tests and benchmarks that check a path allocates nothing.
    static int64_t GetThreadMadeCount();

private:
    friend class Object;
    friend class ObjectHeapAccess;

    static void OnLastReference(const Object* object) noexcept;
};

// Makes a managed object; the constructor's arguments follow the class.
template <class T, class... Args> Ref<T> New(Args&&... args)
{
    static_assert(std::is_base_of_v<Object, T>, "managed objects derive from managed::Object");
    void* memory = ObjectHeap::Allocate(sizeof(T));
    T* object;
    try
    {
        object = ::new (memory) T(std::forward<Args>(args)...);
    }
    catch (...)
    {
        ObjectHeap::FreeUnconstructed(memory);
        throw;
    }
    return Ref<T>::Adopt(object);
}

} // namespace managed
