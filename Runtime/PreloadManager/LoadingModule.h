#pragma once

class ModuleRegistration;

// The loading module's start-up parts (its descriptor's STARTUP): the asset
// bundles' interface (InstallAssetBundleInterface, AssetBundleManager.h)
// while the engine module "AssetBundle" is initialised, and the preload
// queue's step in the player loop, "EarlyUpdate/UpdatePreloading".
void RegisterLoadingModule(ModuleRegistration& registration);
