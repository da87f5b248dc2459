#include "Runtime/PreloadManager/LoadingModule.h"

#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/PreloadManager/AssetBundleManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/PreloadManager/PreloadData.h"

namespace
{
void UpdatePreloadingSystem()
{
    GetPreloadManager().UpdatePreloading();
}
} // namespace

void RegisterLoadingModule(ModuleRegistration& registration)
{
    // The loading module's classes are the engine core's; the "AssetBundle"
    // record is the work it does.
    registration.AddEngineModuleWork("AssetBundle", &InstallAssetBundleInterface, &RemoveAssetBundleInterface);
    registration.JoinPlayerLoopSystem("EarlyUpdate/UpdatePreloading", &UpdatePreloadingSystem);
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(PreloadData));
}
