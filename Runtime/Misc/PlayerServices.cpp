#include "Runtime/Misc/FrameState.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/PlayerPauseServices.h"
#include "Runtime/Misc/PlayerRenderingServices.h"
#include "Runtime/Misc/PlayerScreenManager.h"

namespace
{
ScreenManagerFactory s_ScreenManagerFactory = nullptr;
ScreenManagerDestroyer s_ScreenManagerDestroyer = nullptr;
IPlayerScreenManager* s_ScreenManager = nullptr;
} // namespace

void SetPlayerTargetFrameRate(int32_t frameRate)
{
    SetTargetFrameRateValue(frameRate);
    if (GetPlayerShellServices().framerateChanged != nullptr)
        GetPlayerShellServices().framerateChanged(GetTargetFrameRate());
}

void CallRenderDisplayHook(int displayIndex)
{
    if (GetPlayerServices().renderDisplay != nullptr)
        GetPlayerServices().renderDisplay(displayIndex);
}

void CallDrawOverlayHook(int displayIndex)
{
    if (GetPlayerServices().drawOverlay != nullptr)
        GetPlayerServices().drawOverlay(displayIndex);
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
