#pragma once

#include <cstdint>

namespace managed
{
// Re-entrant locks keyed by a managed object's address, under
// System.Threading.Monitor. A thread that holds the lock may take it again and
// must release it as often.
void EnterObjectMonitor(const void* object);
// Waits at most the given time (forever when negative); false when not taken.
bool TryEnterObjectMonitor(const void* object, int32_t millisecondsTimeout);
// False, changing nothing, when the calling thread does not hold the lock.
bool ExitObjectMonitor(const void* object);
bool IsObjectMonitorEntered(const void* object);
} // namespace managed
