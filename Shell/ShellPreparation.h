#pragma once

#include <cstdarg>
#include <string>

#include "Host/iOS/Assertion.h"

// Process entry and the shell's preparation before the application runs.
//
// Threads: main thread, once per process (the console hook: any thread).

// Sets the five version flags from a system version text ("11.0", "10.3.3"),
// compared numerically part by part.
void SetOSVersionFlags(const std::string& systemVersion);
bool osAtLeast91();
bool osAtLeast100();
bool osAtLeast102();
bool osAtLeast110();
bool osAtLeast111();

// Uncaught-exception handler (chained to the previous one), version flags,
// and the engine console routed to the system log when no debugger traces
// the process.
void PrepareShell();
bool isDebuggerAttachedToConsole();
void LogUncaughtException(const ios::Exception& exception);
// The console hook: formats the message into the system log; true.
bool LogToSystemConsole(void* userData, const char* format, va_list args);
// Ends the process at once with a trap.
[[noreturn]] void TerminateWithTrap();

// The process entry: the start clock, the preparation, the runtime with the
// engine's arguments, SIGPIPE ignored, then the application with the
// platform's arguments and "VeltoAppController" as the delegate class. Logs
// "-> registered mono modules %p\n" once the runtime started.
// Returns the application's exit code.
int VeltoShellMain(int argc, const char* const* argv, int platformArgc, const char* const* platformArgv);
