#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the Shader class and the ScriptMapper manager, under the
// engine module "Core".
void RegisterShadersModule(ModuleRegistration& registration);
