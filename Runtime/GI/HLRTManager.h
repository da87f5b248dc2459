#pragma once

#include "Host/GIKit/GIUpdateManager.h"

struct GIAtlasTextures;
class VeltoGPUTexture;

// The engine's kit system: it marks its atlas's output textures dirty (and
// their validity) whenever the kit writes new output.
class AtlasedSystem final : public Enlighten::CpuSystem
{
public:
    AtlasedSystem() = default;
    // Lowers the atlas record's use count and releases both texture objects.
    ~AtlasedSystem() override;
    bool UpdateOutput() override;

    void SetAtlas(GIAtlasTextures* atlas) { m_Atlas = atlas; }
    GIAtlasTextures* GetAtlas() const { return m_Atlas; }
    // Owned from here on: released with the system.
    void SetOutputTextures(VeltoGPUTexture* irradiance, VeltoGPUTexture* directionality)
    {
        m_Irradiance = irradiance;
        m_Directionality = directionality;
    }

private:
    GIAtlasTextures* m_Atlas = nullptr;
    VeltoGPUTexture* m_Irradiance = nullptr;
    VeltoGPUTexture* m_Directionality = nullptr;
};

// The engine's kit update manager: its systems are AtlasedSystems.
class HLRTManager final : public Enlighten::CpuUpdateManager
{
public:
    // Null when the kit's allocator has no memory.
    static HLRTManager* Create(const Enlighten::UpdateManagerProperties& properties);
    explicit HLRTManager(const Enlighten::UpdateManagerProperties& properties) : CpuUpdateManager(properties) {}

    void Release() override;
    Enlighten::CpuSystem* CreateSystem() override;
};
