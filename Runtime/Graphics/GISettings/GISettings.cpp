/*
 * Fills in the default global illumination settings and answers whether realtime GI and its
 * environment lighting apply, asking the scripting side for support on each query before reading
 * the settings' own flags.
 */
#include "Runtime/Graphics/GISettings/GISettings.h"

#include "Runtime/Scripting/EngineCallbacks.h"

namespace
{
constexpr int32_t kRealtimeBakeType = 4;

bool IsRealtimeBakeSupported()
{
    return InvokeIsLightmapBakeTypeSupported(kRealtimeBakeType);
}
} // namespace

void GISettings::Reset()
{
    realtimeUpdateBudgetMs = 8;
    runtimeFactor = 1.0f;
    m_BounceScale = 1.0f;
    m_AlbedoBoost = 1.0f;
    m_EnvironmentLightingMode = 0;
    m_IndirectOutputScale = 1.0f;
    m_EnableBakedLightmaps = true;
    m_EnableRealtimeLightmaps = true;
}

GISettings* GetGISettings()
{
    return GetGISettingsSource().GetWritableGISettings();
}

bool IsRealtimeGIEnabled(const GISettings& settings)
{
    return IsRealtimeBakeSupported() && settings.m_EnableRealtimeLightmaps;
}

bool UsesRealtimeEnvironmentLighting(const GISettings& settings)
{
    // Given support and realtime lightmaps, mode 1 is false while baked lightmaps are on and true
    // once they are off.
    return IsRealtimeBakeSupported() && settings.m_EnableRealtimeLightmaps &&
           (settings.m_EnvironmentLightingMode == 0 || !settings.m_EnableBakedLightmaps);
}
