#include "Runtime/Misc/RuntimeInitializeOnLoad/RuntimeInitializeOnLoadModule.h"

#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Misc/RuntimeInitializeOnLoad/RuntimeInitializeOnLoadManager.h"

void RegisterRuntimeInitializeOnLoadModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(RuntimeInitializeOnLoadManager));
}
