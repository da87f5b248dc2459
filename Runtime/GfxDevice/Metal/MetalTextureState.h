#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "Host/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxResourceIDMap;

// What the texture code keeps per texture id (in the device's resource id
// map): the Metal texture and the six sampler-setting bytes.
struct MetalTextureEntry
{
    mtl::Ref<mtl::Texture> texture;
    // Render surfaces: the texture copies read from (the resolved one).
    mtl::Ref<mtl::Texture> alternate;
    uint8_t filter = 0;
    uint8_t wrapU = 1, wrapV = 1, wrapW = 1;
    uint8_t anisotropy = 0;
    uint8_t samplerFlags = 0;
    // Bit 0: the native texture was handed out (GetNativeTexturePointer).
    uint8_t handedOut = 0;
};

// The six sampler bytes, compared bytewise.
struct MetalSamplerKey
{
    uint8_t bytes[6] = {};
    bool operator<(const MetalSamplerKey& other) const;
    bool operator==(const MetalSamplerKey& other) const;
};

// The wanted texture and sampler of every slot of the three stages (0
// compute, 1 vertex, 2 fragment), the slots changed since the last apply and
// those bound since the stage was cleared, and the samplers made so far. A
// missing texture binds a 4 x 4 transparent black texture with a point,
// clamped sampler.
class MetalTextureState
{
public:
    static constexpr int kStages = 3;
    static constexpr int kTextureSlots = 64;
    static constexpr int kSamplerSlots = 32;
    enum RangeSelector
    {
        kAllBound = 0, // A
        kChanged = 1,  // B
    };

    MetalTextureState(mtl::Device* device, const GfxResourceIDMap* textures, bool isNVidiaGPU = false,
                      bool hasTextureViews = true);
    ~MetalTextureState();

    // False only for id 0 when unknown. Slots -1 are not set; slots past the
    // tables are refused with an error.
    bool SetMetalTexture(int stage, int textureSlot, int samplerSlot, int mipLevel, TextureID id);
    // Sends the selected range of textures and samplers of the stage to the
    // encoder (render for kinds 1 and 2, compute for kind 0).
    void ApplyTextureBindings(int stage, int kind, mtl::RenderCommandEncoder* render,
                              mtl::ComputeCommandEncoder* compute, RangeSelector selector);
    void ClearStage(int stage);
    mtl::SamplerState* GetMetalSamplerState(const MetalSamplerKey& key);
    const MetalTextureEntry& DefaultEntry();

    mtl::Texture* TextureAt(int stage, int slot) const { return m_Textures[stage][slot].get(); }
    mtl::SamplerState* SamplerAt(int stage, int slot) const { return m_Samplers[stage][slot].get(); }

private:
    struct SlotRanges
    {
        int32_t low[2] = {-1, -1};
        int32_t high[2] = {0, 0};
        void Mark(int slot);
        void Empty(int selector);
    };

    mtl::Device* m_Device;
    const GfxResourceIDMap* m_TextureMap;
    bool m_IsNVidiaGPU;
    bool m_HasTextureViews;
    std::map<MetalSamplerKey, mtl::Ref<mtl::SamplerState>> m_SamplerCache;
    std::array<std::array<mtl::Ref<mtl::Texture>, kTextureSlots>, kStages> m_Textures;
    std::array<SlotRanges, kStages> m_TextureRanges;
    std::array<std::array<mtl::Ref<mtl::SamplerState>, kSamplerSlots>, kStages> m_Samplers;
    std::array<std::array<MetalSamplerKey, kSamplerSlots>, kStages> m_SamplerKeys;
    std::array<SlotRanges, kStages> m_SamplerRanges;
    MetalTextureEntry m_Default;
    bool m_DefaultMade = false;
};
