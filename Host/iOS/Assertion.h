#pragma once

#include <string>
#include <vector>

#include "Runtime/Utilities/Seam.h"

namespace ios
{

// A platform exception: what the platform raises for a programming error.
struct Exception
{
    std::string name;
    std::string reason;
    std::vector<std::string> callStackSymbols;
};

// Called with an exception nothing caught, before the process stops.
using UncaughtExceptionHandler = void (*)(const Exception& exception);

// The seam the sources above are installed through (null: the default stated
// there).
struct UncaughtExceptionServices
{
    UncaughtExceptionHandler handle = nullptr;
};
VELTO_SEAM_SHARED(UncaughtExceptionServices, GetUncaughtExceptionServices, "")

UncaughtExceptionHandler GetUncaughtExceptionHandler();
// Gives the exception to the uncaught-exception handler (when one is set),
// then aborts.
[[noreturn]] void TerminateWithUncaughtException(const Exception& exception);

struct AssertionFailure
{
    std::string function;
    std::string file;
    int line;
    std::string text;
};

// Reports misuse of platform and shell classes. The default handler logs
// "*** Assertion failure in <function>, <file>:<line>" and the text to the
// system log, then raises "InternalInconsistencyException" with the text as
// an uncaught exception, which stops the process. Tests install a handler of
// their own (one that throws, or one that records and returns); when a handler
// returns, Fail returns and the caller carries on.
class AssertionHandler
{
public:
    using Handler = void (*)(const AssertionFailure& failure);

    static void Fail(const char* function, const char* file, int line, const std::string& text);
    // The installed handler (null: the default).
    static Handler GetHandler();
    static void DefaultHandler(const AssertionFailure& failure);
};

// The handler Fail calls (null: the default handler above); tests install
// theirs through the guard.
struct AssertionHandlerServices
{
    AssertionHandler::Handler handle = nullptr;
};
VELTO_SEAM_SHARED(AssertionHandlerServices, GetAssertionHandlerServices, "(tests)")

// The call stack of the calling thread as text lines, innermost first.
std::vector<std::string> CurrentCallStackSymbols();

} // namespace ios
