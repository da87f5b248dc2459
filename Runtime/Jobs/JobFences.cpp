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
std::atomic<int> g_JobFenceWord{0};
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

void JobFullBarrier()
{
#if defined(__SANITIZE_THREAD__)
    g_JobFenceWord.fetch_add(0, std::memory_order_seq_cst);
#else
    std::atomic_thread_fence(std::memory_order_seq_cst);
#endif
}

void JobHeavyFence()
{
    JobFullBarrier();
    if (g_JobMembarrierRegistered && syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0)
    {
        // Registered at start-up, so this does not fail; were it to, the
        // frequent side would be unordered: stop rather than lose a wake-up.
        ErrorString("Job scheduler: membarrier failed after registration");
        abort();
    }
}
