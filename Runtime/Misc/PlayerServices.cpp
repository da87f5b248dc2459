#include "Runtime/Misc/FrameState.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Misc/PlayerPauseServices.h"
#include "Runtime/Misc/PlayerRenderingServices.h"
#include "Runtime/Misc/PlayerScreenManager.h"

// The player's service slots with their null defaults.

#define VELTO_PLAYER_SERVICE_SLOT(Interface, getter, setter)                                                                               \
    namespace                                                                                                                              \
    {                                                                                                                                      \
    Interface s_Null##Interface;                                                                                                           \
    Interface* s_Installed##Interface = nullptr;                                                                                           \
    }                                                                                                                                      \
    Interface& getter()                                                                                                                    \
    {                                                                                                                                      \
        return s_Installed##Interface != nullptr ? *s_Installed##Interface : s_Null##Interface;                                            \
    }                                                                                                                                      \
    void setter(Interface* installed)                                                                                                      \
    {                                                                                                                                      \
        s_Installed##Interface = installed;                                                                                                \
    }

VELTO_PLAYER_SERVICE_SLOT(IPlayerGfxDevice, GetPlayerGfxDevice, SetPlayerGfxDevice)
VELTO_PLAYER_SERVICE_SLOT(IPlayerImageServices, GetPlayerImageServices, SetPlayerImageServices)
VELTO_PLAYER_SERVICE_SLOT(IPlayerShaderServices, GetPlayerShaderServices, SetPlayerShaderServices)
VELTO_PLAYER_SERVICE_SLOT(IPlayerMeshServices, GetPlayerMeshServices, SetPlayerMeshServices)
VELTO_PLAYER_SERVICE_SLOT(IPlayerCameraServices, GetPlayerCameraServices, SetPlayerCameraServices)
VELTO_PLAYER_SERVICE_SLOT(IPlayerTextureServices, GetPlayerTextureServices, SetPlayerTextureServices)
VELTO_PLAYER_SERVICE_SLOT(IPlayerAudio, GetPlayerAudio, SetPlayerAudio)
VELTO_PLAYER_SERVICE_SLOT(IPlayerPlayables, GetPlayerPlayables, SetPlayerPlayables)

#undef VELTO_PLAYER_SERVICE_SLOT

namespace
{
PlayerHooks s_PlayerHooks;
PlayerShellFunctions s_PlayerShellFunctions;

ScreenManagerFactory s_ScreenManagerFactory = nullptr;
ScreenManagerDestroyer s_ScreenManagerDestroyer = nullptr;
IPlayerScreenManager* s_ScreenManager = nullptr;
} // namespace

PlayerHooks& GetPlayerHooks()
{
    return s_PlayerHooks;
}

PlayerLoopDeviceHooks& GetPlayerLoopDeviceHooks()
{
    static PlayerLoopDeviceHooks s_Hooks;
    return s_Hooks;
}

bool IsPlayerGfxDeviceInstalled()
{
    return s_InstalledIPlayerGfxDevice != nullptr;
}

PlayerShellFunctions& GetPlayerShellFunctions()
{
    return s_PlayerShellFunctions;
}

void SetPlayerTargetFrameRate(int32_t frameRate)
{
    SetTargetFrameRateValue(frameRate);
    if (s_PlayerShellFunctions.framerateChanged != nullptr)
        s_PlayerShellFunctions.framerateChanged(GetTargetFrameRate());
}

void CallRenderDisplayHook(int displayIndex)
{
    if (s_PlayerHooks.renderDisplay != nullptr)
        s_PlayerHooks.renderDisplay(displayIndex);
}

void CallRepaintGUIHook(int displayIndex)
{
    if (s_PlayerHooks.repaintGUI != nullptr)
        s_PlayerHooks.repaintGUI(displayIndex);
}

void CallDrawOverlayHook(int displayIndex)
{
    if (s_PlayerHooks.drawOverlay != nullptr)
        s_PlayerHooks.drawOverlay(displayIndex);
}

void CallUpdateCanvasesHooks()
{
    if (s_PlayerHooks.updateCanvasesFirst != nullptr)
        s_PlayerHooks.updateCanvasesFirst();
    if (s_PlayerHooks.updateCanvasesSecond != nullptr)
        s_PlayerHooks.updateCanvasesSecond();
}

void CallUpdateCanvasRectTransformsHook()
{
    if (s_PlayerHooks.updateCanvasRectTransforms != nullptr)
        s_PlayerHooks.updateCanvasRectTransforms();
}

void CallEmitCanvasGeometryHooks()
{
    if (s_PlayerHooks.emitCanvasGeometryFirst != nullptr)
        s_PlayerHooks.emitCanvasGeometryFirst();
    if (s_PlayerHooks.emitCanvasGeometrySecond != nullptr)
        s_PlayerHooks.emitCanvasGeometrySecond();
}

void SetScreenManagerFactory(ScreenManagerFactory create, ScreenManagerDestroyer destroy)
{
    s_ScreenManagerFactory = create;
    s_ScreenManagerDestroyer = destroy;
}

void CreateScreenManager()
{
    if (s_ScreenManager == nullptr && s_ScreenManagerFactory != nullptr)
        s_ScreenManager = s_ScreenManagerFactory();
}

void DestroyScreenManager()
{
    IPlayerScreenManager* screenManager = s_ScreenManager;
    s_ScreenManager = nullptr;
    if (screenManager == nullptr)
        return;
    if (s_ScreenManagerDestroyer != nullptr)
        s_ScreenManagerDestroyer(screenManager);
    else
        delete screenManager;
}

IPlayerScreenManager* GetPlayerScreenManager()
{
    return s_ScreenManager;
}
