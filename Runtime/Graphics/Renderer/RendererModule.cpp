/*
 * Adds the Renderer class to the given registration, after naming "Core" as its engine module.
 */
#include "Runtime/Graphics/Renderer/RendererModule.h"

#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Misc/ModuleRegistration.h"

void RegisterRendererModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(Renderer));
}
