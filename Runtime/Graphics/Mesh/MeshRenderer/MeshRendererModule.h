#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the MeshFilter and MeshRenderer classes, under the
// engine module "Core".
void RegisterMeshRendererModule(ModuleRegistration& registration);
