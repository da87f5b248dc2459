// The global operators new and delete over the engine's allocator, under
// kMemNewDelete. Memory.cpp compiles them into the core library; a build of
// shared libraries also links them into each executable
// (Runtime/Utilities/CMakeLists.txt): a process takes the first definition it
// finds, the executable's, and the address sanitizer's runtime linked into
// each executable defines them too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/Allocator/Memory.h"

// The allocator's side of the operators (Memory.cpp).
void* NewDeleteAllocate(size_t size, size_t alignment, uint32_t options);
void NewDeleteFree(void* ptr) noexcept;

void* operator new(std::size_t size)
{
    return NewDeleteAllocate(size, kDefaultMemoryAlignment, kAllocateOptionNone);
}

void* operator new[](std::size_t size)
{
    return NewDeleteAllocate(size, kDefaultMemoryAlignment, kAllocateOptionNone);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return NewDeleteAllocate(size, kDefaultMemoryAlignment, kAllocateOptionReturnNullIfOutOfMemory);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return NewDeleteAllocate(size, kDefaultMemoryAlignment, kAllocateOptionReturnNullIfOutOfMemory);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return NewDeleteAllocate(size, static_cast<size_t>(alignment), kAllocateOptionNone);
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return NewDeleteAllocate(size, static_cast<size_t>(alignment), kAllocateOptionNone);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewDeleteAllocate(size, static_cast<size_t>(alignment), kAllocateOptionReturnNullIfOutOfMemory);
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewDeleteAllocate(size, static_cast<size_t>(alignment), kAllocateOptionReturnNullIfOutOfMemory);
}

void operator delete(void* ptr) noexcept
{
    NewDeleteFree(ptr);
}

void operator delete[](void* ptr) noexcept
{
    NewDeleteFree(ptr);
}

void operator delete(void* ptr, std::size_t) noexcept
{
    NewDeleteFree(ptr);
}

void operator delete[](void* ptr, std::size_t) noexcept
{
    NewDeleteFree(ptr);
}

void operator delete(void* ptr, const std::nothrow_t&) noexcept
{
    NewDeleteFree(ptr);
}

void operator delete[](void* ptr, const std::nothrow_t&) noexcept
{
    NewDeleteFree(ptr);
}

void operator delete(void* ptr, std::align_val_t) noexcept
{
    NewDeleteFree(ptr);
}

void operator delete[](void* ptr, std::align_val_t) noexcept
{
    NewDeleteFree(ptr);
}

void operator delete(void* ptr, std::size_t, std::align_val_t) noexcept
{
    NewDeleteFree(ptr);
}

void operator delete[](void* ptr, std::size_t, std::align_val_t) noexcept
{
    NewDeleteFree(ptr);
}

void operator delete(void* ptr, std::align_val_t, const std::nothrow_t&) noexcept
{
    NewDeleteFree(ptr);
}

void operator delete[](void* ptr, std::align_val_t, const std::nothrow_t&) noexcept
{
    NewDeleteFree(ptr);
}
