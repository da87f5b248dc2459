#pragma once

#include <new>
#include <utility>

#include "Runtime/Allocator/Memory.h"

// Objects of the file layer (handlers, open files, descriptor cells) live in
// blocks allocated under a memory label and are destroyed through their
// virtual destructor before the block is freed under the same label.

template <class T, class... Args> T* NewFileObject(MemLabelId label, Args&&... args)
{
    void* block = AllocateMemory(sizeof(T), alignof(T), label, kAllocateOptionNone, __FILE__, __LINE__);
    return ::new (block) T(std::forward<Args>(args)...);
}

template <class T> void DeleteFileObject(T* object, MemLabelId label)
{
    if (object == nullptr)
        return;
    object->~T();
    FreeMemory(object, label, __FILE__, __LINE__);
}
