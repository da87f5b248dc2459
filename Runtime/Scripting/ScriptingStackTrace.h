#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Utilities/CoreString.h"

// Managed stack traces as the log shows them: runs of engine and
// class-library frames collapse to the frame that called into script code
// (without its location), and each script frame's location is written
// " (at <path relative to the current directory>:<line>)".

// Appends the cleaned trace to `out`, one line each ending in '\n'; a null
// text appends nothing.
void ProcessStackTraceText(const char* text, core::string& out);

// The log's stack-trace provider for records whose policy is "ScriptOnly":
// asks VeltoEngine.StackTraceUtility.ExtractStackTrace, read from the core
// record (nothing while the record is absent), for the managed trace of the
// logging thread. Installed by the script manager once the assemblies are
// loaded.
void ProvideScriptingStackTrace(const char* message, std::string* processedStackTrace, std::string* rawStackTrace, int32_t errorNumber,
                                std::string* file, int32_t* line, uint32_t mode, int32_t instanceID);
