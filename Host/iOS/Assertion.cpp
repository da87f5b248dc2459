/*
 * Turns a failed assertion into a call of the installed handler or, by default, into two log lines
 * and an abort. Fail picks the handler; DefaultHandler adds the call stack and ends in
 * TerminateWithUncaughtException, which never returns normally. Both handlers are read from their
 * seams at each call.
 */
#include "Host/iOS/Assertion.h"

#include <atomic>
#include <cstdlib>
#include <execinfo.h>

#include "Host/iOS/SystemLog.h"

namespace ios
{

UncaughtExceptionHandler GetUncaughtExceptionHandler()
{
    return GetUncaughtExceptionServices().handle;
}

void TerminateWithUncaughtException(const Exception& exception)
{
    if (UncaughtExceptionHandler handler = GetUncaughtExceptionHandler())
        handler(exception);
    // Reached only when the handler returns; one that throws or exits skips the log and the abort.
    Log("*** Terminating app due to uncaught exception '%s', reason: '%s'", exception.name.c_str(), exception.reason.c_str());
    std::abort();
}

std::vector<std::string> CurrentCallStackSymbols()
{
    // Deeper stacks lose their outermost callers.
    void* frames[64];
    const int count = backtrace(frames, 64);
    std::vector<std::string> symbols;
    char** names = backtrace_symbols(frames, count);
    if (names == nullptr)
        return symbols;
    for (int i = 0; i < count; ++i)
        symbols.emplace_back(names[i]);
    // backtrace_symbols allocates one block for pointers and text, so one free releases
    // everything.
    std::free(names);
    return symbols;
}

void AssertionHandler::Fail(const char* function, const char* file, int line, const std::string& text)
{
    // A std::string cannot be built from null, hence the empty fallbacks.
    const AssertionFailure failure{function != nullptr ? function : "", file != nullptr ? file : "", line, text};
    Handler handler = GetHandler();
    if (handler == nullptr)
        DefaultHandler(failure);
    else
        handler(failure);
}

void AssertionHandler::DefaultHandler(const AssertionFailure& failure)
{
    Log("*** Assertion failure in %s, %s:%d", failure.function.c_str(), failure.file.c_str(), failure.line);
    Log("%s", failure.text.c_str());
    TerminateWithUncaughtException({"InternalInconsistencyException", failure.text, CurrentCallStackSymbols()});
}

AssertionHandler::Handler AssertionHandler::GetHandler()
{
    return GetAssertionHandlerServices().handle;
}

} // namespace ios
