#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/dynamic_array.h"

class ParticleSystemParticles;
class ShapeModule;

// The shape texture as one emission call reads it: the module's pixel copy
// with its size, the clip test and the colour and alpha switches. Texel (x, y)
// is pixels[x + width * y]. Groups of four particles are tinted at a time.
struct ShapeTextureSampler
{
    const dynamic_array<ColorRGBA32>* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t clipChannel = 3;
    // "m_TextureClipThreshold" in 1/256 steps (0 to 256).
    int32_t clipThreshold = 0;
    bool colorAffects = true;
    bool alphaAffects = true;
    bool bilinear = false;

    // Filled from the module when it has a cached texture; untouched (pixels
    // null) otherwise.
    void Init(const ShapeModule& module);
    // Whether the emission tints at all: a texture with pixels.
    bool HasPixels() const { return pixels != nullptr && !pixels->empty(); }

    // Four texels at (u[k], v[k]) in [0, 1], point or bilinear, each through
    // ApplyTexel; u = 1 reads the last column.
    void Sample4(const float u[4], const float v[4], ColorRGBA32 out[4]) const;
    // The clip test (a failing texel loses only its alpha), then the switches.
    void ApplyTexel(ColorRGBA32& texel) const;
    // Multiplies the colours of particles first .. first + 3 by their texels;
    // with a clip threshold, particles below the count left with alpha 0 are
    // marked dead. The colour storage holds the whole group.
    void TintParticles(ParticleSystemParticles& particles, size_t first, const float u[4], const float v[4]) const;
};

// round(a * b / 255) of two bytes, as the particle colour multiplies do.
inline uint8_t MultiplyColorBytes(uint8_t a, uint8_t b)
{
    const uint32_t x = static_cast<uint32_t>(a) * b + 128u;
    return static_cast<uint8_t>((x + (x >> 8)) >> 8);
}

inline ColorRGBA32 MultiplyColors(const ColorRGBA32& a, const ColorRGBA32& b)
{
    return ColorRGBA32(MultiplyColorBytes(a.r, b.r), MultiplyColorBytes(a.g, b.g), MultiplyColorBytes(a.b, b.b), MultiplyColorBytes(a.a, b.a));
}
