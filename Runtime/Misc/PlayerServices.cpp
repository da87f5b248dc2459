/*
 * Passes player events on to the function slots that others fill, and owns the global screen
 * manager pointer. A hook whose slot is null is skipped without an error. The screen manager is
 * made and released through an installed pair of functions, which is looked up again at each step.
 */
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/PlayerPauseServices.h"
#include "Runtime/Misc/PlayerRenderingServices.h"
#include "Runtime/Misc/PlayerScreenManager.h"

namespace player_screen_detail
{
IPlayerScreenManager* g_ScreenManager = nullptr;
} // namespace player_screen_detail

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
    // If the factory answers null, the pointer stays null and a later call tries again.
    if (player_screen_detail::g_ScreenManager == nullptr && create != nullptr)
        player_screen_detail::g_ScreenManager = create();
}

void DestroyScreenManager()
{
    IPlayerScreenManager* screenManager = player_screen_detail::g_ScreenManager;
    // Cleared before the destroyer runs, so code called from it already sees no screen manager.
    player_screen_detail::g_ScreenManager = nullptr;
    if (screenManager == nullptr)
        return;
    // Without an installed destroyer the manager is freed with plain delete, so its factory must
    // then have made it with new.
    if (const ScreenManagerDestroyer destroy = GetPlayerScreenManagerServices().destroy)
        destroy(screenManager);
    else
        delete screenManager;
}
