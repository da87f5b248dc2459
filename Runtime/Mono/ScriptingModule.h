#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the TextAsset and MonoScript classes and the MonoManager, under the
// engine module "Core".
void RegisterScriptingModule(ModuleRegistration& registration);
