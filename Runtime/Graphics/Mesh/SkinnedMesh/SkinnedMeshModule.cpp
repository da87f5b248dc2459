#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshModule.h"

#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"
#include "Runtime/Misc/ModuleRegistration.h"

void RegisterSkinnedMeshModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(&RegisterClass_SkinnedMeshRenderer);
}
