/*
 * Drives the memory system's set-up, frame upkeep and tear-down by forwarding to the shared
 * temporary allocators, and answers queries by label. Initialize raises the log flag and
 * ReleaseAllocators lowers it; both report functions read that flag to decide whether the log can
 * be used besides stderr. A per-thread marker keeps a report raised inside the log from entering
 * it again. ReportMemoryError returns to its caller, while ReportOutOfMemory ends the process.
 */
#include "Runtime/Allocator/MemoryManager.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Allocator/MemoryInternal.h"
#include "Runtime/Logging/LogAssert.h"

static constinit MemoryManager g_MemoryManager;

MemoryManager& GetMemoryManager()
{
    return g_MemoryManager;
}

// Set while the thread is inside the log for a report, so that a report the
// log itself causes goes to stderr instead of recursing.
static constinit thread_local bool t_Reporting = false;

static void WriteToStderr(const char* text)
{
    size_t length = strlen(text);
    // write may accept only part of the text, so the loop advances by what was taken. An
    // interrupted call is retried; any other error, or no progress, drops the rest.
    while (length)
    {
        const ssize_t written = write(STDERR_FILENO, text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

void ReportMemoryError(const char* message, const char* file, int line)
{
    if (g_MemoryManager.IsLogAvailable() && !t_Reporting)
    {
        t_Reporting = true;
        EmitLog(message, kLogModeError, file, line);
        t_Reporting = false;
        return;
    }
    WriteToStderr(message);
    WriteToStderr("\n");
}

void ReportOutOfMemory(size_t size, size_t alignment, MemLabelId label, const char* file, int line)
{
    char message[512];
    snprintf(message, sizeof(message), "Out of memory: could not allocate %zu bytes (alignment %zu) under the memory label \"%s\" (%s:%d)",
             size, alignment, GetMemLabelName(label), file ? file : "unknown file", line);
    // Formatted in a stack buffer and sent to stderr before the log is tried, so the text is out
    // even if logging fails in the same shortage.
    WriteToStderr(message);
    WriteToStderr("\n");
    if (g_MemoryManager.IsLogAvailable() && !t_Reporting)
    {
        // Stays set, because abort follows and this thread makes no later report.
        t_Reporting = true;
        EmitLog(message, kLogModeError | kLogModeFatal, file ? file : "", line);
    }
    abort();
}

void MemoryManager::Initialize()
{
    const StackAllocator* current = g_TempThreadAllocator.GetCurrentThreadAllocator();
    if (!current || current->GetBufferSize() < kTempAllocatorSizeMainThread)
        g_TempThreadAllocator.ThreadInitialize(kTempAllocatorSizeMainThread, kAllocatorNameTempThread);
    // The release store pairs with the acquire load in IsLogAvailable: a thread that reads true
    // also sees the set-up done before it.
    m_LogAvailable.store(true, std::memory_order_release);
}

void MemoryManager::FrameMaintenance(bool cleanup)
{
    if (g_TempJobAllocator.FrameMaintenance())
        ReportMemoryError("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak",
                          __FILE__, __LINE__);
    if (cleanup)
    {
        g_TempJobAllocator.ReleaseUnusedMemory();
        g_TempThreadAllocator.ThreadCleanup();
    }
}

void MemoryManager::ReleaseAllocators()
{
    g_TempJobAllocator.ReleaseUnusedMemory();
    g_TempThreadAllocator.ThreadRelease();
    // Lowered last, so reports raised by the two releases above can still reach the log.
    m_LogAvailable.store(false, std::memory_order_release);
}

bool MemoryManager::ThreadInitialize(size_t tempAllocatorSize, const char* name)
{
    return g_TempThreadAllocator.ThreadInitialize(tempAllocatorSize, name);
}

void MemoryManager::ThreadCleanup()
{
    g_TempThreadAllocator.ThreadCleanup();
}

int64_t MemoryManager::GetAllocatedBytes(MemLabelId label) const
{
    return GetLabelAllocatedBytes(label);
}

int64_t MemoryManager::GetAllocationCount(MemLabelId label) const
{
    return GetLabelAllocationCount(label);
}

const char* MemoryManager::GetAllocatorName(MemLabelId label) const
{
    // This label has no single answer: the name depends on which thread asks.
    if (label.identifier == kMemTempAllocId)
        return g_TempThreadAllocator.GetCurrentThreadAllocatorName();
    return GetLabelAllocator(label).GetName();
}

const StackAllocator* MemoryManager::GetThreadTempAllocator() const
{
    return g_TempThreadAllocator.GetCurrentThreadAllocator();
}

ThreadsafeLinearAllocator& MemoryManager::GetTempJobAllocator() const
{
    return g_TempJobAllocator;
}
