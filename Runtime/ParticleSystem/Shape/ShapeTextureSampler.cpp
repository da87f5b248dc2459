/*
 * Tints particles by a shape texture, four at a time. Init borrows the module's pixels and
 * settings, then TintParticles has Sample4 fetch a group of texels, each filtered by ApplyTexel,
 * and multiplies them into the colours. A clipped texel is passed on only as alpha 0, which
 * TintParticles turns into a dead age. Sample4 reads through pixels unconditionally, so
 * HasPixels() must hold before either of them is called.
 */
#include "Runtime/ParticleSystem/Shape/ShapeTextureSampler.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>

#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Shape/ShapeModule.h"

namespace
{
uint8_t Channel(const ColorRGBA32& c, int index)
{
    switch (index)
    {
        case 0: return c.r;
        case 1: return c.g;
        case 2: return c.b;
        default: return c.a;
    }
}

// a + floor((b - a) * f / 256) per byte.
uint8_t LerpByte(uint8_t a, uint8_t b, int32_t f)
{
    // With f at most 255 a rise stops short of b: from 0 to 255, 65025 / 256 gives 254. A fall
    // rounds away from a: a difference of -1 with f = 1 already steps the whole -1.
    const int32_t d = (static_cast<int32_t>(b) - static_cast<int32_t>(a)) * f;
    // Floor division of possibly negative products.
    const int32_t step = d >= 0 ? d / 256 : -((-d + 255) / 256);
    return static_cast<uint8_t>(static_cast<int32_t>(a) + step);
}

ColorRGBA32 Lerp(const ColorRGBA32& a, const ColorRGBA32& b, int32_t f)
{
    return ColorRGBA32(LerpByte(a.r, b.r, f), LerpByte(a.g, b.g, f), LerpByte(a.b, b.b, f), LerpByte(a.a, b.a, f));
}
} // namespace

void ShapeTextureSampler::Init(const ShapeModule& module)
{
    if (module.m_CachedTexture == nullptr)
        return;
    // Points at the module's own array, so the sampler must not outlive the module.
    pixels = &module.m_TexturePixels;
    width = module.m_CachedTexture->GetDataWidth();
    height = module.m_CachedTexture->GetDataHeight();
    clipChannel = module.m_TextureClipChannel;
    // 0.5 becomes 128. 1.0 becomes 256, above any byte, so every texel fails; below 1/256 the
    // result is 0 and none does.
    clipThreshold = static_cast<int32_t>(module.m_TextureClipThreshold * 256.0f);
    colorAffects = module.m_TextureColorAffectsParticles;
    alphaAffects = module.m_TextureAlphaAffectsParticles;
    bilinear = module.m_TextureBilinearFiltering;
}

void ShapeTextureSampler::ApplyTexel(ColorRGBA32& texel) const
{
    if (Channel(texel, clipChannel) < clipThreshold)
    {
        texel.a = 0;
        // Leaves before the switches, because with alphaAffects off the last one would put the
        // alpha back to 255 and undo the clip.
        return;
    }
    if (!colorAffects)
        texel.r = texel.g = texel.b = 255;
    if (!alphaAffects)
        texel.a = 255;
}

void ShapeTextureSampler::Sample4(const float u[4], const float v[4], ColorRGBA32 out[4]) const
{
    const ColorRGBA32* texels = pixels->data();
    // The copy holds the texels of the texture as it was when copied; a
    // texture resized since then is read within the copy.
    const int32_t size = static_cast<int32_t>(std::min<size_t>(pixels->size(), INT32_MAX));
    const int32_t w = std::clamp(width, 1, std::max(size, 1));
    // The height gives way to the width: 6 texels read as 4 x 2 leave h = 6 / 4 = 1.
    const int32_t h = std::clamp(height, 1, std::max(size / w, 1));
    auto at = [&](int32_t x, int32_t y) { return texels[static_cast<size_t>(x) + static_cast<size_t>(w) * static_cast<size_t>(y)]; };
    for (int k = 0; k < 4; ++k)
    {
        float su = std::min(u[k], 0.9999f) * static_cast<float>(w);
        float sv = std::min(v[k], 0.9999f) * static_cast<float>(h);
        if (bilinear)
        {
            // Texel centres lie at half steps: with w = 4, u = 0.5 becomes 2.0 - 0.5 = 1.5, a
            // blend of columns 1 and 2 with fx = 127.
            su = std::max(su - 0.5f, 0.0f);
            sv = std::max(sv - 0.5f, 0.0f);
        }
        // Negative or NaN coordinates read the first texel.
        const int32_t x = std::clamp(su >= 0.0f ? static_cast<int32_t>(su) : 0, 0, w - 1);
        const int32_t y = std::clamp(sv >= 0.0f ? static_cast<int32_t>(sv) : 0, 0, h - 1);
        ColorRGBA32 texel;
        if (!bilinear)
            texel = at(x, y);
        else
        {
            // Past the last column or row the edge texel is repeated; nothing wraps round to the
            // other side.
            const int32_t x1 = std::min(x + 1, w - 1);
            const int32_t y1 = std::min(y + 1, h - 1);
            const int32_t fx = static_cast<int32_t>((su - std::floor(su)) * 255.0f);
            const int32_t fy = static_cast<int32_t>((sv - std::floor(sv)) * 255.0f);
            const ColorRGBA32 top = Lerp(at(x, y), at(x1, y), fx);
            const ColorRGBA32 bottom = Lerp(at(x, y1), at(x1, y1), fx);
            texel = Lerp(top, bottom, fy);
        }
        ApplyTexel(texel);
        out[k] = texel;
    }
}

void ShapeTextureSampler::TintParticles(ParticleSystemParticles& particles, size_t first, const float u[4], const float v[4]) const
{
    ColorRGBA32 samples[4];
    Sample4(u, v, samples);
    ColorRGBA32* colors = particles.color.data();
    for (int k = 0; k < 4; ++k)
        colors[first + k] = MultiplyColors(colors[first + k], samples[k]);
    // Without a threshold nothing was clipped, so alpha 0 merely makes a particle invisible and
    // must not end it.
    if (clipThreshold < 1)
        return;
    const size_t count = particles.GetParticleCount();
    float* age = particles.agePercent.data();
    // Unlike the colour multiply, this stops at the count. It tests the product, so a particle
    // that was already at alpha 0 dies too.
    for (size_t k = 0; k < 4 && first + k < count; ++k)
        if (colors[first + k].a == 0)
            age[first + k] = kParticleDeadAgePercent;
}
