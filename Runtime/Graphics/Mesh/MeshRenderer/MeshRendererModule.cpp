/*
 * Registers the mesh filter and mesh renderer classes with the module registration, after naming
 * the engine module they belong to.
 */
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRendererModule.h"

#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Misc/ModuleRegistration.h"

void RegisterMeshRendererModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(MeshFilter));
    registration.AddClass(VELTO_MODULE_CLASS(MeshRenderer));
}
