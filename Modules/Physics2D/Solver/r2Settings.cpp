/*
 * Holds the solver's one settings record, built on first use, and routes solver allocations to the
 * engine's allocator under the caller's label.
 */
#include "Modules/Physics2D/Solver/r2Settings.h"

#include "Runtime/Allocator/Memory.h"

r2SolverSettings& r2GetSolverSettings()
{
    static r2SolverSettings settings;
    return settings;
}

void* r2Alloc(size_t size, MemLabelId label)
{
    return AllocateMemory(size, 16, label, kAllocateOptionNone, __FILE__, __LINE__);
}

void r2Free(void* memory, MemLabelId label)
{
    FreeMemory(memory, label, __FILE__, __LINE__);
}
