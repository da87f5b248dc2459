#include "Runtime/Misc/FrameState.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerHooks.h"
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
    if (GetPlayerShellFunctions().framerateChanged != nullptr)
        GetPlayerShellFunctions().framerateChanged(GetTargetFrameRate());
}

void CallRenderDisplayHook(int displayIndex)
{
    if (GetPlayerHooks().renderDisplay != nullptr)
        GetPlayerHooks().renderDisplay(displayIndex);
}

void CallDrawOverlayHook(int displayIndex)
{
    if (GetPlayerHooks().drawOverlay != nullptr)
        GetPlayerHooks().drawOverlay(displayIndex);
}

<<<<<<< HEAD
void SetScreenManagerFactory(ScreenManagerFactory create, ScreenManagerDestroyer destroy)
{
    s_ScreenManagerFactory = create;
    s_ScreenManagerDestroyer = destroy;
=======
void CallUpdateCanvasesHooks()
{
    if (GetPlayerHooks().updateCanvasesFirst != nullptr)
        GetPlayerHooks().updateCanvasesFirst();
    if (GetPlayerHooks().updateCanvasesSecond != nullptr)
        GetPlayerHooks().updateCanvasesSecond();
}

void CallUpdateCanvasRectTransformsHook()
{
    if (GetPlayerHooks().updateCanvasRectTransforms != nullptr)
        GetPlayerHooks().updateCanvasRectTransforms();
}

void CallEmitCanvasGeometryHooks()
{
    if (GetPlayerHooks().emitCanvasGeometryFirst != nullptr)
        GetPlayerHooks().emitCanvasGeometryFirst();
    if (GetPlayerHooks().emitCanvasGeometrySecond != nullptr)
        GetPlayerHooks().emitCanvasGeometrySecond();
>>>>>>> 14133106 (The recorder's texture reader header is whole again; the player's screen manager factory and the class proxies' loaders are table seams; the seam check also fails on an installer of several function pointers (the audio kit's memory hooks are its own API, not a seam))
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
