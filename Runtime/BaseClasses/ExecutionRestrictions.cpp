/*
 * Holds the guard flags in one process-wide atomic word. Setting swaps the whole word and answers
 * the old one, which a scope needs to restore it; relaxed order is enough because the flags
 * publish no other data.
 */
#include "Runtime/BaseClasses/ExecutionRestrictions.h"

#include <atomic>

namespace
{
std::atomic<uint32_t> s_MessageGuardFlags{kExecutionRestrictionsNone};
} // namespace

uint32_t SetMessageGuardFlags(uint32_t flags)
{
    return s_MessageGuardFlags.exchange(flags, std::memory_order_relaxed);
}

uint32_t GetMessageGuardFlags()
{
    return s_MessageGuardFlags.load(std::memory_order_relaxed);
}
