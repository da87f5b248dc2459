/*
 * Hands the engine's registration two functions by address, one for after the engine module list
 * and one for a seam; neither runs here.
 */
#include "Modules/VeltoWebRequest/Public/WebRequestModule.h"

#include "Modules/VeltoWebRequest/Public/VeltoWebRequest.bindings.h"
#include "Modules/VeltoWebRequest/Public/VeltoWebRequestManager.h"
#include "Runtime/Misc/ModuleRegistration.h"

void RegisterVeltoWebRequestModule(ModuleRegistration& registration)
{
    registration.AfterEngineModuleList(&RegisterWebRequestLifecycleCallbacks);
    registration.FillSeam(&InstallWebRequestRedirectResolution);
}
