/*
 * Reads the native address a managed holder keeps after its header and turns a missing one into a
 * managed exception.
 */
#include "Runtime/Scripting/ScriptingPointerHolder.h"

#include <cstring>

#include "Host/ManagedRuntime/Exception.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

intptr_t ReadPointerHolderField(ScriptingObjectPtr holder)
{
    if (holder == nullptr)
        return 0;
    intptr_t address;
    std::memcpy(&address, reinterpret_cast<const unsigned char*>(holder) + kPointerHolderFieldOffset, sizeof(address));
    return address;
}

intptr_t GetPointerHolderSelfAddress(ScriptingObjectPtr self)
{
    const intptr_t address = ReadPointerHolderField(self);
    // A null receiver also reads as 0, so one test covers both.
    if (address == 0)
        RaiseManagedException(CreateArgumentNullException("_velto_self").Get());
    return address;
}
