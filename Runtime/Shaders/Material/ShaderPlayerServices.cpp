#include "Runtime/Shaders/Material/ShaderPlayerServices.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/PlayerRenderingServices.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/PassApplication.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
// Lives with the materials rather than the shader module because the
// shut-down step clears each remaining material's built properties, and
// materials sit above the shader module.
class ShaderPlayerServices final : public IPlayerShaderServices
{
public:
    void CreateGlobalPropertySheet() override { CreateGlobalShaderPassContext(); }
    void DeleteGlobalPropertySheet() override { DestroyGlobalShaderPassContext(); }
    void SetShaderTimeValues(float time) override { SetBuiltinTimeValues(time); }
    void ClearMaterialShaderState(Object& material) override
    {
        if (material.IsDerivedFrom<Material>())
            static_cast<Material&>(material).ClearProperties();
    }
};

ShaderPlayerServices s_ShaderPlayerServices;
} // namespace

void InstallPlayerShaderServices()
{
    Seam<IPlayerShaderServices>::Install(&s_ShaderPlayerServices);
}

void RegisterMaterialModule(ModuleRegistration& registration)
{
    registration.FillSeamAtPlayerStart(&InstallPlayerShaderServices);
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(Material));
}
