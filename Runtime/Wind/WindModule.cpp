/*
 * Hooks wind start-up and clean-up into the "Physics" engine module; the two Get calls are made
 * for their effect, as they create the objects, and their results are dropped.
 */
#include "Runtime/Wind/WindModule.h"

#include "Runtime/Wind/TerrainStartupData.h"
#include "Runtime/Wind/TreeWind.h"
#include "Runtime/Wind/WindManager.h"

void StartWindModule()
{
    GetWindManagerObject();
    CreateTerrainStartupData();
    GetTreeWindManager();
    ComputeTreeWindPropertyLayoutHashes();
}

void CleanupWindModule()
{
    DestroyTreeWindManager();
    DestroyTerrainStartupData();
    DestroyWindManagerObject();
}

void RegisterWindModule(ModuleRegistration& registration)
{
    registration.AddEngineModuleWork("Physics", &StartWindModule, &CleanupWindModule);
}
