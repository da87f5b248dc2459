/*
 * Names the engine module first, then adds the LineRenderer class to the registration that the
 * caller passes in.
 */
#include "Runtime/Graphics/LineRenderer/Component/LineRendererModule.h"

#include "Runtime/Graphics/LineRenderer/Component/LineRenderer.h"
#include "Runtime/Misc/ModuleRegistration.h"

void RegisterLineRendererModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(LineRenderer));
}
