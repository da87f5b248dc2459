#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the GUIElement class, under the
// engine module "Core".
void RegisterGUIElementModule(ModuleRegistration& registration);
