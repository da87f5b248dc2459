#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

class AsyncOperation;

// The managed VeltoEngine.AsyncOperation of an engine operation: made by the
// calls that start one (scene loads, unloading unused assets, authorisation
// requests), it holds the operation in m_NativeHandle with one reference; the
// operation holds it strongly until completion has raised its
// InvokeCompletionEvent.
//
// Threads: main thread (the runtime finalizes on the main thread too).

// Fills the script component's slots through which a coroutine waits on an
// operation, and the completion hook that raises the managed event. Made
// once, on the first wrapped operation (only managed operations can be
// yielded).
void InstallAsyncOperationBindings();

// A new managed operation holding `operation` (whose reference it takes
// over), bound to it; null for null or while the core class is missing, the
// reference then dropped.
ScriptingObjectRef WrapAsyncOperation(AsyncOperation* operation);
// Null is ignored; otherwise unbinds the managed object and drops one
// reference (the last one frees the operation).
void ReleaseAsyncOperation(AsyncOperation* operation);

void AsyncOperation_InternalDestroy(intptr_t operation);
