#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Utilities/InitCleanup.h"

// The keyword and built-in parameter-name registries belong to the shaders
// module's start-up and shut-down; until that exists they are made here, by
// the runtime's initialise pass, and freed by its clean-up pass.
namespace
{
void InitShaderNameRegistries(void*)
{
    InitBuiltinKeywords();
    InitBuiltinShaderParamNames();
}

void CleanupShaderNameRegistries(void*)
{
    CleanupBuiltinShaderParamNames();
    CleanupKeywords();
}

InitCleanupRegistration s_ShaderNameRegistriesRecord;
InitCleanupAutoRegistration s_ShaderNameRegistriesRegistration(s_ShaderNameRegistriesRecord, InitShaderNameRegistries,
                                                              CleanupShaderNameRegistries, 0);
} // namespace
