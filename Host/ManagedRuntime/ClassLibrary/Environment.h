#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/String.h"

namespace managed
{
// System.Environment: what managed code asks of the process.
class Environment final : public Object
{
    MANAGED_CLASS(Environment, Object)

public:
    // "\n".
    static Ref<String> GetNewLine();
    // The managed id of the calling thread: 1, 2, 3, ... in the order threads
    // first ask; it never changes for a thread and is never given to another.
    static int32_t GetCurrentManagedThreadId();

private:
    Environment() = default;
};

// System.Threading.Thread: the static members managed code uses.
class Thread final : public Object
{
    MANAGED_CLASS(Thread, Object)

public:
    // Blocks the calling thread; 0 only yields, -1 waits for ever, other
    // negative times raise System.ArgumentOutOfRangeException.
    static void Sleep(int32_t millisecondsTimeout);

private:
    Thread() = default;
};
} // namespace managed
