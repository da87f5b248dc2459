/*
 * Keeps the hooks in one array indexed by slot. The array is null from compile time, so reading or
 * filling a slot does not depend on the order of static initialisation.
 */
#include "Runtime/BaseClasses/EngineHooks.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constinit EngineHookFunction s_EngineHooks[kEngineHookCount] = {};
} // namespace

EngineHookFunction GetEngineHook(int slot)
{
    if (slot < 0 || slot >= kEngineHookCount)
        return nullptr;
    return s_EngineHooks[slot];
}

void SetEngineHook(int slot, EngineHookFunction function)
{
    CheckOrReturn(slot >= 0 && slot < kEngineHookCount, Format("Engine hook slot %d does not exist.", slot).c_str());
    // A null function empties the slot again.
    s_EngineHooks[slot] = function;
}
