/*
 * Hands the registration two function pointers rather than calling them here: one registers the
 * request manager's lifecycle callbacks, the other concerns redirect targets.
 */
#include "Modules/VeltoWebRequest/WebRequestModule.h"

#include "Modules/VeltoWebRequest/VeltoWebRequest.bindings.h"
#include "Modules/VeltoWebRequest/VeltoWebRequestManager.h"
#include "Runtime/Misc/ModuleRegistration.h"

void RegisterVeltoWebRequestModule(ModuleRegistration& registration)
{
    registration.AfterEngineModuleList(&RegisterWebRequestLifecycleCallbacks);
    registration.FillSeam(&InstallWebRequestRedirectResolution);
}
