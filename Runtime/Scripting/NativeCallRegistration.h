#pragma once

#include "Host/ManagedRuntime/InternalCall.h"

// Internal calls: native functions that managed engine API methods reach by
// their full managed name ("VeltoEngine.Transform::get_position_Injected";
// nested classes joined by '/'; no parameter list). Every one is registered
// here once, at start-up, before any managed code runs; managed wrappers
// resolve them by their signature text on first use.

using NativeCallObserver = void (*)(const char* name, const void* function);

// Tells every observer, in the order they were added, then stores the pair in
// the runtime's table (a later registration of a name replaces the earlier
// function) with the function's calling kinds, which the wrappers check.
void RegisterNativeCall(const char* name, const void* function, const char* kinds);
template <class F> void RegisterNativeCall(const char* name, F* function)
{
    RegisterNativeCall(name, reinterpret_cast<const void*>(function), managed::InternalCallKinds<F>::Get().c_str());
}

// Observers see only the registrations made after they were added.
void AddNativeCallObserver(NativeCallObserver observer);
