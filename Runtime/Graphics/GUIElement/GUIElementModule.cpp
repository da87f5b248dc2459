/*
 * Names the engine module first, then adds the GUIElement class to the registration it is handed.
 */
#include "Runtime/Graphics/GUIElement/GUIElementModule.h"

#include "Runtime/Graphics/GUIElement/GUIElement.h"
#include "Runtime/Misc/ModuleRegistration.h"

void RegisterGUIElementModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(GUIElement));
}
