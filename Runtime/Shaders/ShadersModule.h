#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the Shader class and the ScriptMapper manager, under the
// engine module "Core"; while the engine's graphics stage runs, the scripts'
// format support queries (GraphicsFormatSupport.h).
void RegisterShadersModule(ModuleRegistration& registration);
