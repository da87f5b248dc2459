#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): as the engine
// initialises, the asynchronous operations' bindings
// (InstallAsyncOperationBindings: the managed completion event and the
// script component's coroutine waits on an operation).
void RegisterLoadingScriptingModule(ModuleRegistration& registration);
