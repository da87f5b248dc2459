/*
 * Connects the custom render texture manager to the engine: registration hands over the functions
 * that create and destroy the manager, and a static service object forwards the player's per-frame
 * call to it.
 */
#include "Runtime/Graphics/RenderTexture/Custom/CustomRenderTextureModule.h"

#include "Runtime/Graphics/RenderTexture/Custom/CustomRenderTexture.h"
#include "Runtime/Graphics/RenderTexture/Custom/CustomRenderTextureManager.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Misc/PlayerRenderingServices.h"

namespace
{
class CustomRenderTexturePlayerServices final : public IPlayerTextureServices
{
public:
    void UpdateCustomRenderTextures() override
    {
        // Outside the manager's life the getter gives null and the call does nothing.
        if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
            manager->Update(false);
    }
};
// Installed by address, so it needs static storage to outlive the installing call.
CustomRenderTexturePlayerServices s_CustomRenderTexturePlayerServices;

void CreateCustomRenderTextureManager()
{
    CustomRenderTextureManager::Create();
}

void DestroyCustomRenderTextureManager()
{
    CustomRenderTextureManager::Destroy();
}
} // namespace

void InstallPlayerCustomRenderTextureServices()
{
    Seam<IPlayerTextureServices>::Install(&s_CustomRenderTexturePlayerServices);
}

void RegisterCustomRenderTextureModule(ModuleRegistration& registration)
{
    registration.FillSeamAtPlayerStart(&InstallPlayerCustomRenderTextureServices);
    registration.SetEngineModule("Core", &CreateCustomRenderTextureManager, &DestroyCustomRenderTextureManager);
    registration.AddClass(VELTO_MODULE_CLASS(CustomRenderTexture));
}
