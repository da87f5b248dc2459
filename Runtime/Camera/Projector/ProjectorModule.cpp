/*
 * Registers the Projector class with the "Core" engine module and adds a fill function that, once
 * run, points the node preparation's two projector services at the functions that count and add
 * the listed projectors.
 */
#include "Runtime/Camera/Projector/ProjectorModule.h"

#include "Runtime/Camera/Projector/Projector.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Misc/ModuleRegistration.h"

namespace
{
void InstallProjectorNodes()
{
    PrepareRenderNodesServices& services = GetPrepareRenderNodesServices();
    services.getProjectorCount = &GetProjectorCount;
    services.addProjectorRenderNode = &AddProjectorRenderNode;
}
} // namespace

void RegisterProjectorModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(Projector));
    registration.FillSeam(&InstallProjectorNodes);
}
