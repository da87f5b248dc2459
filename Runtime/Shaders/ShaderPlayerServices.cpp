/*
 * Adapts the player's shader service interface to the global pass context and the built-in time
 * values; the adapter is installed by address and has static storage, so it lasts until static
 * destruction.
 */
#include "Runtime/Shaders/ShaderPlayerServices.h"

#include "Runtime/Misc/PlayerRenderingServices.h"
#include "Runtime/Shaders/PassApplication.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
class ShaderPlayerServices final : public IPlayerShaderServices
{
public:
    void CreateGlobalPropertySheet() override { CreateGlobalShaderPassContext(); }
    void DeleteGlobalPropertySheet() override { DestroyGlobalShaderPassContext(); }
    void SetShaderTimeValues(float time) override { SetBuiltinTimeValues(time); }
};

ShaderPlayerServices s_ShaderPlayerServices;
} // namespace

void InstallPlayerShaderServices()
{
    SetPlayerShaderServices(&s_ShaderPlayerServices);
}
