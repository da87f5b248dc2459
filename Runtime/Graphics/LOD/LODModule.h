#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the LODGroup class
// under the engine module "Core"; as the engine initialises, the LOD
// selection manager and the seams it fills (the cameras' LOD services and
// their cross-fade removal, the scene nodes' LOD fade, the quality settings'
// LOD values); at shut-down the manager goes.
void RegisterLODModule(ModuleRegistration& registration);

// What start-up and shut-down do, for tests that run the module alone.
void InstallLODServices();
void ShutdownLODServices();
