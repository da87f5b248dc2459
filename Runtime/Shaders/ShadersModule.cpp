/*
 * Hands the module's classes and its start-up and shutdown functions to the registration object it
 * is given; the functions go in by address and none is called here.
 */
#include "Runtime/Shaders/ShadersModule.h"

#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/GraphicsFormatSupport.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"

void RegisterShadersModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(Shader));
    registration.AddClass(VELTO_MODULE_CLASS(ScriptMapper));
    registration.AddClass(VELTO_MODULE_CLASS(ComputeShader));
    registration.FillSeam(&InstallComputeBufferDeviceServices);
    // Paired with the shutdown entry below, so the queries installed at graphics start are removed
    // again.
    registration.AtGraphicsStart(&InstallGraphicsFormatSupportQueries);
    registration.AtGraphicsShutdown(&RemoveGraphicsFormatSupportQueries);
}
