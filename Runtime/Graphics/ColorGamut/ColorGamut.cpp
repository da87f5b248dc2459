/*
 * Picks the colour gamut to use: the first entry in the player settings' list that the device and
 * main screen support, or sRGB if none is. The choice is cached per rendered frame, so repeated
 * calls within a frame skip the support checks. ResetActiveColorGamutCache discards the cached
 * list and answer.
 */
#include "Runtime/Graphics/ColorGamut/ColorGamut.h"

#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
constexpr int kMainScreenP3 = 1;

// Main thread only, like the player settings it copies.
struct ActiveColorGamutCache
{
    dynamic_array<int32_t> gamuts{kMemDynamicArray};
    int32_t answer = kColorGamutSRGB;
    int32_t frame = 0;
    // Needed besides the frame number, because the initial frame 0 could equal a real frame before
    // any answer exists.
    bool computed = false;
};

ActiveColorGamutCache& GetCache()
{
    static ActiveColorGamutCache s_Cache;
    return s_Cache;
}

int32_t CurrentFrame()
{
    const TimeManager* time = GetTimeManager();
    // Without a time manager the frame stays at -1, so an answer computed then is kept until a
    // reset or until a manager appears.
    return time != nullptr ? time->GetRenderFrameCount() : -1;
}
} // namespace

bool IsColorGamutSupported(int32_t gamut)
{
    if (gamut == kColorGamutSRGB)
        return true;
    if (gamut != kColorGamutDisplayP3 || !GetGraphicsCaps().hasWideColor)
        return false;
    // Reached only for Display P3 on wide-colour hardware; a missing screen query counts as
    // unsupported.
    const ColorGamutServices& services = GetColorGamutServices();
    return services.mainScreenDisplayGamut != nullptr && services.mainScreenDisplayGamut() == kMainScreenP3;
}

int32_t GetActiveColorGamut()
{
    ActiveColorGamutCache& cache = GetCache();
    const PlayerSettings* settings = GetPlayerSettings();
    if (cache.gamuts.empty())
    {
        if (settings != nullptr)
            cache.gamuts = settings->GetColorGamuts();
        cache.answer = cache.gamuts.empty() ? kColorGamutSRGB : cache.gamuts[0];
        // An empty list is read again at every call: nothing is kept for it.
        if (cache.gamuts.empty())
            return kColorGamutSRGB;
        cache.computed = false;
    }
    const int32_t frame = CurrentFrame();
    if (cache.computed && frame == cache.frame)
        return cache.answer;
    int32_t answer = kColorGamutSRGB;
    if (settings != nullptr)
    {
        // List order is the priority: with Display P3 before sRGB, a device lacking wide colour
        // skips the first and gets sRGB.
        for (int32_t gamut : settings->GetColorGamuts())
        {
            if (IsColorGamutSupported(gamut))
            {
                answer = gamut;
                break;
            }
        }
    }
    cache.answer = answer;
    cache.frame = frame;
    cache.computed = true;
    return answer;
}

void ResetActiveColorGamutCache()
{
    ActiveColorGamutCache& cache = GetCache();
    // The empty list is what makes the next GetActiveColorGamut read the settings again.
    cache.gamuts.clear();
    cache.answer = kColorGamutSRGB;
    cache.frame = 0;
    cache.computed = false;
}
