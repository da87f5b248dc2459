/*
 * Turns failed kit calls into one-line error messages and stops the process when main-thread code
 * is entered from another thread.
 */
#include "Modules/Audio/Manager/AudioKitCheck.h"

#include <cstdlib>

#include "Host/AudioKit/AudioKit.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/MainThread.h"
#include "Runtime/Utilities/StringFormat.h"

const char* KitErrorText(int result)
{
    return audiokit::ErrorText(result);
}

void ReportKitError(const char* path, int line, const char* expression, int result)
{
    if (result == 0)
        return;
    ErrorString(Format("%s(%d) : Error executing %s (%s)", path, line, expression, KitErrorText(result)).c_str());
}

void AssertAudioMainThread(const char* signature)
{
    if (CurrentThreadIsMainThread())
        return;
    // A fatal record: the log stops the process after writing it.
    EmitLog(Format("Function %s may only be called from main thread!", signature).c_str(), kLogModeError | kLogModeFatal, __FILE__,
            __LINE__);
    // Ends the process even if EmitLog returns, so code after the check can rely on being on the
    // main thread.
    std::abort();
}
