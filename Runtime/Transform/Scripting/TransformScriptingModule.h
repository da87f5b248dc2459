#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): as the engine
// initialises, the rect transforms' re-apply hook
// (RectTransformDrivenServices) hands a driven rect transform to the managed
// listeners (InvokeManagedReapplyDrivenProperties).
void RegisterTransformScriptingModule(ModuleRegistration& registration);
