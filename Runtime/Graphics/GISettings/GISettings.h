#pragma once

#include <cstdint>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/Seam.h"

// The global illumination settings of a scene's lightmap settings
// ("m_GISettings"), and the queries that decide whether realtime GI is on.
struct GISettings
{
    // How long one realtime GI update may run before it yields, in ms.
    int32_t realtimeUpdateBudgetMs;
    // A factor the realtime GI runtime reads; 1 by default.
    float runtimeFactor;
    float m_BounceScale;
    float m_AlbedoBoost;
    uint32_t m_EnvironmentLightingMode;
    float m_IndirectOutputScale;
    bool m_EnableBakedLightmaps;
    bool m_EnableRealtimeLightmaps;

    GISettings() { Reset(); }
    // Budget 8, the factors and scales 1, environment lighting mode 0, baked
    // and realtime lightmaps enabled.
    void Reset();

    // "GISettings", version 2: "m_BounceScale", "m_IndirectOutputScale",
    // "m_AlbedoBoost", "m_EnvironmentLightingMode", "m_EnableBakedLightmaps",
    // "m_EnableRealtimeLightmaps", then an alignment. Mode 1 with baked
    // lightmaps off is written as 0. Version 1 kept "m_DynamicEnv": absent or
    // true reads mode 0, false mode 1.
    static const char* GetTypeString() { return "GISettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_BounceScale, "m_BounceScale");
        transfer.Transfer(m_IndirectOutputScale, "m_IndirectOutputScale");
        transfer.Transfer(m_AlbedoBoost, "m_AlbedoBoost");
        uint32_t environmentMode = m_EnvironmentLightingMode;
        if constexpr (TransferFunction::kIsWriting)
        {
            if (environmentMode == 1 && !m_EnableBakedLightmaps)
                environmentMode = 0;
        }
        transfer.Transfer(environmentMode, "m_EnvironmentLightingMode");
        if constexpr (TransferFunction::kIsReading)
            m_EnvironmentLightingMode = environmentMode;
        transfer.Transfer(m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
        transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
        transfer.Align();
        if constexpr (TransferFunction::kIsReading)
        {
            if (transfer.IsStoredVersionAtMost(1))
            {
                bool dynamicEnvironment = true;
                transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
                m_EnvironmentLightingMode = (!transfer.DidReadLastField() || dynamicEnvironment) ? 0 : 1;
            }
        }
    }
};

// Where GetGISettings finds the current scene's settings: the lightmap
// settings install it, making their shared data private to the scene before
// they answer.
class GISettingsSource
{
public:
    virtual ~GISettingsSource() = default;
    // The null default: no settings.
    virtual GISettings* GetWritableGISettings() { return nullptr; }
};
VELTO_SEAM(GISettingsSource, GetGISettingsSource, "VeltoGI")
// The current scene's settings, free to change; null without a source.
GISettings* GetGISettings();

// The realtime bake type (4) is supported (asked of the scripting side; no
// answer counts as no) and realtime lightmaps are enabled.
bool IsRealtimeGIEnabled(const GISettings& settings);
// As IsRealtimeGIEnabled, and the environment lighting mode is 0 or baked
// lightmaps are disabled.
bool UsesRealtimeEnvironmentLighting(const GISettings& settings);
