#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

class StackAllocator;
class ThreadsafeLinearAllocator;

// Display names of the allocators. "ALLOC_TEMP_THREAD" is the family of
// per-thread "TempAlloc" allocators; a thread's own one carries the name it
// was set up with: the job system names its workers' "ALLOC_TEMP_JOB" and
// "ALLOC_TEMP_BACKGROUND_JOB"
// (docs/decisions/runtime-allocator.md#per-thread-temporary-allocator-names-and).
inline constexpr char kAllocatorNameDefault[] = "ALLOC_DEFAULT";
inline constexpr char kAllocatorNameTempThread[] = "ALLOC_TEMP_THREAD";
inline constexpr char kAllocatorNameTempJob[] = "ALLOC_TEMP_JOB";
inline constexpr char kAllocatorNameTempBackgroundJob[] = "ALLOC_TEMP_BACKGROUND_JOB";
inline constexpr char kAllocatorNameGfx[] = "ALLOC_GFX";
inline constexpr char kAllocatorNameGameObject[] = "ALLOC_GAMEOBJECT";
inline constexpr char kAllocatorNameDebug[] = "ALLOC_DEBUG";

// Sizes of the per-thread "TempAlloc" allocators. A thread that never sets
// one up gets the default size on its first request.
constexpr size_t kTempAllocatorSizeMainThread = 1024 * 1024;
constexpr size_t kTempAllocatorSizeDefault = 64 * 1024;
constexpr size_t kTempAllocatorSizeJobWorker = 256 * 1024;
constexpr size_t kTempAllocatorSizeBackgroundJobWorker = 32 * 1024;

// The memory system's steps and queries: set-up, per-frame maintenance,
// per-thread temporary allocators, release, and the per-label accounts. The
// allocation functions of Memory.h are its hot path. Usable from the first
// static initialiser to the last static destructor: its state is
// constant-initialised and never destroyed.
class MemoryManager
{
public:
    constexpr MemoryManager() = default;

    // Runtime set-up step: gives the calling (main) thread its 1 MB
    // temporary allocator unless it has one that large already. From here
    // until ReleaseAllocators the memory system reports through the log.
    void Initialize();
    // Argument false every frame ("PostLateUpdate/MemoryFrameMaintenance"),
    // true once at runtime tear-down. Starts a new frame of the job-temporary
    // allocator and reports "TempJobAlloc" blocks older than 4 frames; at
    // tear-down also gives spare memory back.
    void FrameMaintenance(bool cleanup);
    // Runtime tear-down, after FrameMaintenance(true) and before the log
    // goes: releases the allocators' spare memory and the calling thread's
    // temporary allocator when it is empty. Reports then go to stderr.
    void ReleaseAllocators();

    // Gives the calling thread a "TempAlloc" allocator of size bytes named
    // name. A thread whose allocator still holds blocks keeps it; answers
    // whether the thread now has the requested one.
    bool ThreadInitialize(size_t tempAllocatorSize, const char* name);
    // Per-thread clean-up (the preload thread calls it after each
    // operation): reclaims the space of the thread's freed temporary blocks.
    void ThreadCleanup();

    // Bytes requested and blocks live under a label. "TempAlloc" requests
    // that did not fit the thread's allocator count under "TempOverflow".
    int64_t GetAllocatedBytes(MemLabelId label) const;
    int64_t GetAllocationCount(MemLabelId label) const;
    // Display name of the allocator serving label on the calling thread.
    const char* GetAllocatorName(MemLabelId label) const;

    // The calling thread's "TempAlloc" allocator, null before its first use.
    const StackAllocator* GetThreadTempAllocator() const;
    ThreadsafeLinearAllocator& GetTempJobAllocator() const;

    bool IsLogAvailable() const { return m_LogAvailable.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_LogAvailable{false};
};

MemoryManager& GetMemoryManager();
