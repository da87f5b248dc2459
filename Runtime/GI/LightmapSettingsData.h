#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/LightmapData.h"
#include "Runtime/GI/SharedLightmapSceneData.h"
#include "Runtime/Serialize/ContainerTransfers.h"

class Object;

// The stored state of a scene's lightmap settings: the scene mapping, the
// light-probe reference, the lightmap sets with their per-scene ranges, the
// shadow-mask flag, and the record render jobs share (lightmaps mode, GI
// settings, texture-id tables), copied before every change while another
// holder has it. The settings manager object wraps it.
// Threads: main thread; jobs hold the record through AcquireSceneData.
class LightmapSettingsData
{
public:
    LightmapSettingsData() : m_SceneData(CreateSharedLightmapSceneData()) {}
    ~LightmapSettingsData() { ReleaseSharedLightmapSceneData(m_SceneData); }
    LightmapSettingsData(const LightmapSettingsData&) = delete;
    LightmapSettingsData& operator=(const LightmapSettingsData&) = delete;

    static const char* GetTypeString() { return "LightmapSettings"; }
    // Version 11: "m_EnlightenSceneMapping", "m_LightProbes"
    // ("PPtr<LightProbes>"), "m_Lightmaps", "m_LightmapsMode", "m_GISettings",
    // "m_UseShadowmask"; older data is upgraded as it reads.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // The shared record, held once more for a job (release it with
    // ReleaseSharedLightmapSceneData).
    SharedLightmapSceneData* AcquireSceneData() { return AcquireSharedLightmapSceneData(m_SceneData); }
    const SharedLightmapSceneData& GetSceneData() const { return *m_SceneData; }
    // The record made private first: safe to change.
    SharedLightmapSceneData& GetWritableSceneData()
    {
        UnshareLightmapSceneData(m_SceneData);
        return *m_SceneData;
    }
    // Restores the defaults of a new settings object's shared values.
    void Reset()
    {
        m_UseShadowmask = true;
        GetWritableSceneData().m_GISettings.Reset();
    }

    EnlightenSceneMapping m_EnlightenSceneMapping;
    PPtr<Object> m_LightProbes;
    dynamic_array<LightmapData> m_Lightmaps;
    dynamic_array<SceneLightingRange> m_LightmapRanges;
    bool m_UseShadowmask = true;

private:
    SharedLightmapSceneData* m_SceneData;
};

template <class TransferFunction> void LightmapSettingsData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(11);
    SharedLightmapSceneData* record = m_SceneData;
    if constexpr (TransferFunction::kIsReading)
        record = &GetWritableSceneData();
    transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
    transfer.TransferWithTypeString(m_LightProbes, "m_LightProbes", "PPtr<LightProbes>");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(record->m_LightmapsMode, "m_LightmapsMode");
    transfer.Align();
    transfer.Transfer(record->m_GISettings, "m_GISettings");
    transfer.Transfer(m_UseShadowmask, "m_UseShadowmask");
    if constexpr (TransferFunction::kIsReading)
    {
        if (transfer.IsStoredVersionAtMost(3))
            record->m_LightmapsMode = 1;
        if (transfer.IsStoredVersionAtMost(1))
            record->legacyMode = 2;
        if (transfer.IsStoredVersionAtMost(8) && record->m_LightmapsMode > 1)
            record->m_LightmapsMode = 1;
        if (transfer.IsStoredVersionAtMost(9))
        {
            int32_t shadowMaskMode = 0;
            transfer.Transfer(shadowMaskMode, "m_ShadowMaskMode");
            m_UseShadowmask = transfer.DidReadLastField() && shadowMaskMode > 0;
        }
        if (transfer.IsStoredVersionAtMost(10))
        {
            bool useShadowMask = m_UseShadowmask;
            transfer.Transfer(useShadowMask, "m_UseShadowMask");
            if (transfer.DidReadLastField())
                m_UseShadowmask = useShadowMask;
        }
    }
    if constexpr (!TransferFunction::kIsReading)
    {
        // Writing or building a tree never changes a shared record in place.
        if (m_SceneData->legacyMode == 2)
            ApplyLegacyLightmapModeFixUp(GetWritableSceneData());
    }
    else
        ApplyLegacyLightmapModeFixUp(*record);
}
