#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the Renderer class, under the
// engine module "Core".
void RegisterRendererModule(ModuleRegistration& registration);
