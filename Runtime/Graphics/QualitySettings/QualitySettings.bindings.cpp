/*
 * Answers a script's colour space query from the player settings found at call time.
 */
#include "Runtime/Graphics/QualitySettings/QualitySettings.bindings.h"

#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"

int32_t QualitySettings_get_activeColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr ? settings->GetActiveColorSpace() : -1;
}
