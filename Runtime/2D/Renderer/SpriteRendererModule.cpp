/*
 * Adds the SpriteRenderer class to a module registration, naming the engine module before the
 * class is added.
 */
#include "Runtime/2D/Renderer/SpriteRendererModule.h"

#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/Misc/ModuleRegistration.h"

void RegisterSpriteRendererModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(SpriteRenderer));
}
