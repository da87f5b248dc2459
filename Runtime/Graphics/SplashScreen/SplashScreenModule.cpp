/*
 * Connects the splash to the player's frame: registration passes on an install function for player
 * start, which puts a static service object into the seam, and that object draws the splash as an
 * overlay.
 */
#include "Runtime/Graphics/SplashScreen/SplashScreenModule.h"

#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/SplashScreen/SplashScreen.h"
#include "Runtime/Misc/ModuleRegistration.h"

namespace
{
class SplashPlayerImageServices final : public PlayerRenderBufferServices
{
public:
    // One splash frame per player frame, over the main display.
    void DrawFrameOverlay(int displayIndex) override
    {
        // Other displays are skipped, so the splash does not advance several times per frame.
        if (displayIndex == 0)
            DrawSplashScreen();
    }
};
SplashPlayerImageServices s_SplashPlayerImageServices;
} // namespace

void InstallPlayerSplashScreenServices()
{
    Seam<IPlayerImageServices>::Install(&s_SplashPlayerImageServices);
}

void RegisterSplashScreenModule(ModuleRegistration& registration)
{
    registration.FillSeamAtPlayerStart(&InstallPlayerSplashScreenServices);
}
