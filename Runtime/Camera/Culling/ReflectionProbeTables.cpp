/*
 * Hands out the installed reflection-probe tables, or one shared empty set while none is
 * installed.
 */
#include "Runtime/Camera/Culling/ReflectionProbeTables.h"

#include <atomic>

namespace
{
std::atomic<ReflectionProbeTables*> gReflectionProbeTablesInstalled{nullptr};
}

ReflectionProbeTables& GetReflectionProbeTables()
{
    if (ReflectionProbeTables* installed = gReflectionProbeTablesInstalled.load(std::memory_order_acquire))
        return *installed;
    static ReflectionProbeTables empty;
    return empty;
}

void SetReflectionProbeTables(ReflectionProbeTables* tables)
{
    // Pairs with the acquire load, so readers of the pointer see the tables written before it.
    gReflectionProbeTablesInstalled.store(tables, std::memory_order_release);
}
