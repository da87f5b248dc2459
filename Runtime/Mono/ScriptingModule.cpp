#include "Runtime/Mono/ScriptingModule.h"

#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/TextAsset.h"

void RegisterScriptingModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(TextAsset));
    registration.AddClass(VELTO_MODULE_CLASS(MonoScript));
    registration.AddClass(VELTO_MODULE_CLASS(MonoManager));
}
