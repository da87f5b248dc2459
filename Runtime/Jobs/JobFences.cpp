#include <atomic>
#include <cstdlib>
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Runtime/Jobs/JobsInternal.h"
#include "Runtime/Logging/LogAssert.h"

// The rare side asks the kernel to run a full barrier on every CPU that runs
// a thread of the process (a thread that is not running passed one when it
// was switched out), so the frequent side needs none of its own. On kernels
// without that call both sides use an ordinary full barrier. ThreadSanitizer
// knows neither: there both sides take one shared word with a sequentially
// consistent step, which orders them in the model it checks.
namespace
{
#if defined(__SANITIZE_THREAD__)
constexpr bool kJobMembarrierAllowed = false;
#else
constexpr bool kJobMembarrierAllowed = true;
#endif

bool RegisterMembarrier()
{
    if (!kJobMembarrierAllowed)
        return false;
    const long supported = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
    if (supported < 0 || (supported & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0)
        return false;
    return syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}

} // namespace

// Decided before any thread runs a job (static initialisation of the library
// that every job passes through), so both sides always agree; until then
// both sides pass full barriers.
bool g_JobMembarrierRegistered = RegisterMembarrier();

#if defined(__SANITIZE_THREAD__)
std::atomic<int> g_JobFenceWord{0};
#endif

namespace
{
// Barriers of the processors asked for, numbered as they start; `done` is
// the highest number of one that has returned. A barrier that started after
// a thread's call began serves that thread as well as its own would.
struct alignas(64) SharedProcessorBarrier
{
    std::atomic<uint64_t> started{0};
    std::atomic<uint64_t> done{0};
    // Set while one is being asked for, so that the others wait for it
    // instead of queuing behind it in the kernel.
    std::atomic<bool> inFlight{false};
};
SharedProcessorBarrier g_SharedProcessorBarrier;

// About the time one barrier of every processor takes; a thread that has
// waited this long (its asker may have lost its processor) asks for its own.
constexpr int kSharedBarrierWaitPauses = 4096;

void AskForProcessorBarrier(SharedProcessorBarrier& shared)
{
    const uint64_t number = shared.started.fetch_add(1, std::memory_order_seq_cst) + 1;
    if (syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0)
    {
        // Registered at start-up, so this does not fail; were it to, the
        // frequent side would be unordered: stop rather than lose a wake-up.
        ErrorString("Job scheduler: membarrier failed after registration");
        abort();
    }
    uint64_t done = shared.done.load(std::memory_order_relaxed);
    while (done < number && !shared.done.compare_exchange_weak(done, number, std::memory_order_release, std::memory_order_relaxed))
    {
    }
}
} // namespace

void JobHeavyFence()
{
    JobFullBarrier();
    if (!g_JobMembarrierRegistered)
        return;
    SharedProcessorBarrier& shared = g_SharedProcessorBarrier;
    // After this thread's stores (the barrier above): any barrier numbered
    // above `seen` started after them.
    const uint64_t seen = shared.started.load(std::memory_order_seq_cst);
    for (int pauses = 0;; ++pauses)
    {
        if (shared.done.load(std::memory_order_acquire) > seen)
            break;
        if (pauses >= kSharedBarrierWaitPauses)
        {
            AskForProcessorBarrier(shared);
            break;
        }
        if (!shared.inFlight.load(std::memory_order_relaxed) && !shared.inFlight.exchange(true, std::memory_order_acquire))
        {
            AskForProcessorBarrier(shared);
            shared.inFlight.store(false, std::memory_order_release);
            break;
        }
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    // The loads that follow come after the barrier's return.
    JobFullBarrier();
}
