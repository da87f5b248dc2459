#include "Modules/CrashReporting/ForcedCrash.h"

#include <csignal>
#include <cstdlib>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

extern "C" void __cxa_pure_virtual();

void ForceCrash(int32_t crashType, ScriptingExceptionRef* exception)
{
    switch (crashType)
    {
        case kForcedCrashAccessViolation:
            PrintConsole("Forcing a crash -- Intentionally Dereferencing NULL pointer\n");
            std::raise(SIGSEGV);
            break;
        case kForcedCrashFatalError:
            EmitLog("Intentionally caused fatal error", kLogModeFatal, __FILE__, __LINE__);
            break;
        case kForcedCrashAbort:
            std::abort();
        case kForcedCrashPureVirtualFunction:
            __cxa_pure_virtual();
            break;
        default:
            *exception = CreateArgumentException("Invalid crash type: %d", crashType);
            return;
    }
    // A signal handler or log hook that returned must not let the caller go
    // on as if nothing happened.
    std::abort();
}
