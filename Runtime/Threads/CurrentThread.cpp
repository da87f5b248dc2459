/*
 * Returns true silently on the main thread; elsewhere the caller must act on the false itself. A
 * null name prints as empty text.
 */
#include "Runtime/Threads/CurrentThread.h"

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/StringFormat.h"

bool CheckMainThread(const char* function, uint32_t logMode)
{
    if (CurrentThreadIsMainThread())
        return true;
    const core::string message = Format("Function %s may only be called from main thread!", function ? function : "");
    EmitLog(message.c_str(), logMode, __FILE__, __LINE__);
    return false;
}
