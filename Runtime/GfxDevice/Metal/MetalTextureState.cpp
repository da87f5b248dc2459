/*
 * Remembers which Metal texture and sampler each shader slot should hold and sends them to a
 * render or compute encoder later. SetMetalTexture resolves an id to an entry, stores references
 * in the stage's slots and widens the stage's slot ranges; ApplyTextureBindings turns one of those
 * ranges into encoder calls. Each stage has two ranges: one grows until ClearStage, the other is
 * emptied by an apply for the stage's own kind. Samplers are built on first use from their six
 * setting bytes and then shared through a cache. Nothing here takes a lock, so calls on one object
 * must not overlap.
 */
#include "Runtime/GfxDevice/Metal/MetalTextureState.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

bool MetalSamplerKey::operator<(const MetalSamplerKey& other) const
{
    // Any strict order will do for the std::map cache; the result says nothing about the settings
    // themselves.
    return std::memcmp(bytes, other.bytes, sizeof(bytes)) < 0;
}

bool MetalSamplerKey::operator==(const MetalSamplerKey& other) const
{
    return std::memcmp(bytes, other.bytes, sizeof(bytes)) == 0;
}

void MetalTextureState::SlotRanges::Mark(int slot)
{
    if (slot < 0)
        return;
    // Both ranges grow together, and an empty one starts at the slot itself. Marking 5 and then 2
    // gives 5..5 and then 2..5, so slots 3 and 4 are sent too, with whatever they hold.
    for (int selector = 0; selector < 2; ++selector)
    {
        low[selector] = low[selector] < 0 ? slot : std::min(low[selector], slot);
        high[selector] = std::max(high[selector], slot);
    }
}

void MetalTextureState::SlotRanges::Empty(int selector)
{
    // A low of -1 is what marks a range as empty. High must drop to 0 as well, or the next Mark
    // would keep the old upper end through std::max.
    low[selector] = -1;
    high[selector] = 0;
}

MetalTextureState::MetalTextureState(mtl::Device* device, const GfxResourceIDMap* textures, bool isNVidiaGPU,
                                     bool hasTextureViews)
    : m_Device(device), m_TextureMap(textures), m_IsNVidiaGPU(isNVidiaGPU), m_HasTextureViews(hasTextureViews)
{
}

MetalTextureState::~MetalTextureState()
{
    for (int stage = 0; stage < kStages; ++stage)
        ClearStage(stage);
}

void MetalTextureState::ClearStage(int stage)
{
    for (mtl::Ref<mtl::Texture>& texture : m_Textures[stage])
        texture.reset();
    // The sampler keys stay as they were; the missing sampler reference is what makes
    // SetMetalTexture fill and mark the slot again after a clear.
    for (mtl::Ref<mtl::SamplerState>& sampler : m_Samplers[stage])
        sampler.reset();
    for (int selector = 0; selector < 2; ++selector)
    {
        m_TextureRanges[stage].Empty(selector);
        m_SamplerRanges[stage].Empty(selector);
    }
}

const MetalTextureEntry& MetalTextureState::DefaultEntry()
{
    if (m_DefaultMade)
        return m_Default;
    // Set before the texture is created, so a failed creation is not repeated on each lookup; the
    // entry then keeps a null texture.
    m_DefaultMade = true;
    mtl::TextureDescriptor d;
    d.pixelFormat = mtl::PixelFormat::RGBA8Unorm;
    d.width = d.height = 4;
    m_Default.texture = m_Device ? m_Device->newTexture(d) : nullptr;
    if (m_Default.texture)
    {
        const uint8_t zeros[64] = {};
        // Four texels of 4 bytes make a row of 16 bytes, and four rows make the 64 bytes of the
        // slice.
        m_Default.texture->replaceRegion({{0, 0, 0}, {4, 4, 1}}, 0, 0, zeros, 16, 64);
    }
    return m_Default;
}

bool MetalTextureState::SetMetalTexture(int stage, int textureSlot, int samplerSlot, int mipLevel, TextureID id)
{
    const MetalTextureEntry* entry = nullptr;
    if (m_TextureMap)
        entry = static_cast<const MetalTextureEntry*>(m_TextureMap->GetResourceReportingRange(id.m_ID));
    if (!entry)
    {
        // An unknown id 0 leaves both slots untouched and is reported to the caller. Any other
        // unknown id falls through to the default entry, so the slots do not keep what an earlier
        // call put there.
        if (id.m_ID == 0)
            return false;
        entry = &DefaultEntry();
    }
    if (stage < 0 || stage >= kStages)
        return true;
    if (textureSlot >= kTextureSlots || samplerSlot >= kSamplerSlots)
    {
        ErrorString(Format("Metal: texture slot %d or sampler slot %d is past the %d texture and %d sampler slots",
                           textureSlot, samplerSlot, kTextureSlots, kSamplerSlots)
                        .c_str());
        return true;
    }
    if (textureSlot >= 0)
    {
        mtl::Ref<mtl::Texture> texture = entry->texture;
        // A shader-writable texture bound with an explicit level gets a view of that level alone.
        // If the level does not exist, views are unavailable or the view cannot be made, the whole
        // texture is bound.
        if (texture && mipLevel >= 0 && (texture->usage() & mtl::kTextureUsageShaderWrite) && m_HasTextureViews &&
            static_cast<uint32_t>(mipLevel) < texture->mipmapLevelCount())
        {
            mtl::Ref<mtl::Texture> view = texture->newTextureView(texture->pixelFormat(), static_cast<uint32_t>(mipLevel));
            if (view)
                texture = view;
        }
        // Compared by object, so setting the same texture again leaves the ranges alone and costs
        // nothing at the next apply.
        if (texture.get() != m_Textures[stage][textureSlot].get())
        {
            m_Textures[stage][textureSlot] = texture;
            m_TextureRanges[stage].Mark(textureSlot);
        }
    }
    if (samplerSlot >= 0)
    {
        MetalSamplerKey key;
        const uint8_t bytes[6] = {entry->filter, entry->wrapU, entry->wrapV, entry->wrapW, entry->anisotropy,
                                  entry->samplerFlags};
        std::memcpy(key.bytes, bytes, 6);
        // Equal bytes alone are not enough: after ClearStage the key still matches although the
        // slot is empty.
        if (m_SamplerKeys[stage][samplerSlot] == key && m_Samplers[stage][samplerSlot])
            return true;
        m_SamplerKeys[stage][samplerSlot] = key;
        // The cache owns one reference and the slot takes its own, so clearing the slot leaves the
        // cached sampler alive.
        m_Samplers[stage][samplerSlot] = mtl::Ref<mtl::SamplerState>::Retain(GetMetalSamplerState(key));
        m_SamplerRanges[stage].Mark(samplerSlot);
    }
    return true;
}

namespace
{
mtl::SamplerAddressMode AddressMode(uint8_t wrap)
{
    switch (wrap)
    {
    case 0: return mtl::SamplerAddressMode::Repeat;
    case 1: return mtl::SamplerAddressMode::ClampToEdge;
    default: return mtl::SamplerAddressMode::MirrorRepeat;
    }
}
} // namespace

mtl::SamplerState* MetalTextureState::GetMetalSamplerState(const MetalSamplerKey& key)
{
    auto found = m_SamplerCache.find(key);
    if (found != m_SamplerCache.end())
        return found->second.get();
    const uint8_t filter = key.bytes[0];
    mtl::SamplerDescriptor d;
    // Filter 0 is nearest throughout, 1 is linear within a level with the nearest level chosen,
    // and 2 is linear between levels as well.
    d.minFilter = d.magFilter = filter == 0 ? mtl::SamplerMinMagFilter::Nearest : mtl::SamplerMinMagFilter::Linear;
    d.mipFilter = filter == 2 ? mtl::SamplerMipFilter::Linear : mtl::SamplerMipFilter::Nearest;
    // Zero keeps the descriptor's own default; larger values are capped at 16, the most Metal
    // accepts.
    if (key.bytes[4] != 0)
        d.maxAnisotropy = std::min<uint32_t>(key.bytes[4], 16);
    d.sAddressMode = AddressMode(key.bytes[1]);
    d.tAddressMode = AddressMode(key.bytes[2]);
    d.rAddressMode = AddressMode(key.bytes[3]);
    d.label = Format("Sampler_flt%i_wrap%i%i%i", filter, key.bytes[1], key.bytes[2], key.bytes[3]).c_str();
    mtl::Ref<mtl::SamplerState> sampler = m_Device ? m_Device->newSamplerState(d) : nullptr;
    mtl::SamplerState* result = sampler.get();
    // A null sampler is cached too, so a key whose creation failed keeps returning null without
    // asking the device again.
    m_SamplerCache.emplace(key, std::move(sampler));
    return result;
}

void MetalTextureState::ApplyTextureBindings(int stage, int kind, mtl::RenderCommandEncoder* render,
                                             mtl::ComputeCommandEncoder* compute, RangeSelector selector)
{
    if (stage < 0 || stage >= kStages || (kind == 0 ? !compute : !render))
        return;
    const SlotRanges& textures = m_TextureRanges[stage];
    const SlotRanges& samplers = m_SamplerRanges[stage];
    const int textureFirst = std::max(textures.low[selector], 0);
    // A range of 2..5 gives first slot 2 and count 4. The empty case is tested on its own because
    // low -1 with high 0 would otherwise count as 2 slots.
    const int textureCount = textures.low[selector] < 0 ? 0 : textures.high[selector] - textures.low[selector] + 1;
    const int samplerFirst = std::max(samplers.low[selector], 0);
    const int samplerCount = samplers.low[selector] < 0 ? 0 : samplers.high[selector] - samplers.low[selector] + 1;
    if (textureCount == 0 && samplerCount == 0)
        return;
    if (textureCount == 1)
    {
        mtl::Texture* texture = m_Textures[stage][textureFirst].get();
        if (kind == 2)
            render->setFragmentTexture(texture, textureFirst);
        else if (kind == 1)
            render->setVertexTexture(texture, textureFirst);
        else
            compute->setTexture(texture, textureFirst);
    }
    else if (textureCount > 1)
    {
        std::vector<mtl::Texture*> list;
        for (int i = 0; i < textureCount; ++i)
            list.push_back(m_Textures[stage][textureFirst + i].get());
        const mtl::Range range{static_cast<uint32_t>(textureFirst), static_cast<uint32_t>(textureCount)};
        if (kind == 2)
            render->setFragmentTextures(list.data(), range);
        else if (kind == 1)
            render->setVertexTextures(list.data(), range);
        else
            compute->setTextures(list.data(), range);
    }
    // On NVIDIA GPUs a run of samplers is sent slot by slot instead of in one ranged call;
    // textures make no such distinction.
    if (samplerCount == 1 || (samplerCount > 1 && m_IsNVidiaGPU))
    {
        for (int i = samplerFirst; i < samplerFirst + samplerCount; ++i)
        {
            mtl::SamplerState* sampler = m_Samplers[stage][i].get();
            if (kind == 2)
                render->setFragmentSamplerState(sampler, i);
            else if (kind == 1)
                render->setVertexSamplerState(sampler, i);
            else
                compute->setSamplerState(sampler, i);
        }
    }
    else if (samplerCount > 1)
    {
        std::vector<mtl::SamplerState*> list;
        for (int i = 0; i < samplerCount; ++i)
            list.push_back(m_Samplers[stage][samplerFirst + i].get());
        const mtl::Range range{static_cast<uint32_t>(samplerFirst), static_cast<uint32_t>(samplerCount)};
        if (kind == 2)
            render->setFragmentSamplerStates(list.data(), range);
        else if (kind == 1)
            render->setVertexSamplerStates(list.data(), range);
        else
            compute->setSamplerStates(list.data(), range);
    }
    // The changed range is a subset of the all-bound one, so sending either settles it. A stage
    // applied under another kind keeps its changes pending for its own encoder function.
    if (kind == stage)
    {
        m_TextureRanges[stage].Empty(kChanged);
        m_SamplerRanges[stage].Empty(kChanged);
    }
}
