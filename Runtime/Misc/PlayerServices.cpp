#include "Runtime/Misc/FrameState.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/PlayerPauseServices.h"
#include "Runtime/Misc/PlayerRenderingServices.h"
#include "Runtime/Misc/PlayerScreenManager.h"

namespace
{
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

void CreateScreenManager()
{
    const ScreenManagerFactory create = GetPlayerScreenManagerServices().create;
    if (s_ScreenManager == nullptr && create != nullptr)
        s_ScreenManager = create();
}

void DestroyScreenManager()
{
    IPlayerScreenManager* screenManager = s_ScreenManager;
    s_ScreenManager = nullptr;
    if (screenManager == nullptr)
        return;
    if (const ScreenManagerDestroyer destroy = GetPlayerScreenManagerServices().destroy)
        destroy(screenManager);
    else
        delete screenManager;
}

IPlayerScreenManager* GetPlayerScreenManager()
{
    return s_ScreenManager;
}
