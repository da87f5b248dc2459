#pragma once

// The managed side of the unused-asset collection (UnusedAssetManagedServices,
// Runtime/PreloadManager/UnusedAssetCollector.h): a collection that scans the
// managed heap walks the live managed objects over the class VeltoEngine.Object
// from the static fields of every managed class and from each script
// component's managed instance it reaches, and keeps the native object of every
// live wrapper it finds; a script component's script stays too. Installed at
// the module's start-up (InstallScriptComponentAddRules).
//
// Threads: the collection's (the main thread); the walk stops the managed
// world while marking runs.
void InstallUnusedAssetManagedWalk();
