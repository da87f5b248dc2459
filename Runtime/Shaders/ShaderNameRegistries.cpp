/*
 * Brings the built-in keywords and the shader tags up and down as one unit; the same two functions
 * can be called directly or run through the callback pair that the static registration object
 * hands over before main starts.
 */
#include "Runtime/Shaders/ShaderNameRegistries.h"

#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/InitCleanup.h"

void InitShaderNameRegistries()
{
    InitBuiltinKeywords();
    InitializeShaderTags();
}

void CleanupShaderNameRegistries()
{
    CleanupKeywords();
    CleanupShaderTags();
}

namespace
{
void InitShaderNameRegistriesCallback(void*)
{
    InitShaderNameRegistries();
}
void CleanupShaderNameRegistriesCallback(void*)
{
    CleanupShaderNameRegistries();
}

InitCleanupRegistration s_ShaderNameRegistriesRecord;
InitCleanupAutoRegistration s_ShaderNameRegistriesRegistration(s_ShaderNameRegistriesRecord, InitShaderNameRegistriesCallback,
                                                              CleanupShaderNameRegistriesCallback, -1);
} // namespace
