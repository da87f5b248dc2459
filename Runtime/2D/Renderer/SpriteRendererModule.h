#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the SpriteRenderer
// class, under the engine module "Core".
void RegisterSpriteRendererModule(ModuleRegistration& registration);
