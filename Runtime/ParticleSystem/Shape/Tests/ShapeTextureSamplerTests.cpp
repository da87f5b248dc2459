/*
 * Checks how ShapeTextureSampler turns UV coordinates into texels of a copied pixel array, how a
 * texel passes the clip threshold and the colour and alpha switches, and how the result tints
 * particles. Reading and tinting go through Sampled, which ties a sampler to an array of its own;
 * the clip table calls ApplyTexel on a bare sampler without pixels. Fill prepares the particle
 * slots whose colours and ages the tinting test reads back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Shape/ShapeTextureSampler.h"

namespace
{
// The sampler holds a pointer to the pixels member of the same object, so a copied Sampled would
// still read the array of the object it was copied from.
struct Sampled
{
    dynamic_array<ColorRGBA32> pixels{kMemDefault};
    ShapeTextureSampler sampler;

    Sampled(int width, int height, std::vector<ColorRGBA32> texels)
    {
        pixels.assign(texels.data(), texels.data() + texels.size());
        sampler.pixels = &pixels;
        sampler.width = width;
        sampler.height = height;
    }
    // Sample4 works on four coordinates at once; all four lanes get the same one and lane 0 is the
    // answer.
    ColorRGBA32 At(float u, float v) const
    {
        const float us[4] = {u, u, u, u};
        const float vs[4] = {v, v, v, v};
        ColorRGBA32 out[4];
        sampler.Sample4(us, vs, out);
        return out[0];
    }
};

// Particles whose colours are all `start`, alive.
void Fill(ParticleSystemParticles& particles, size_t count, ColorRGBA32 start)
{
    // The loop writes eight slots whatever the count is, so the storage must hold eight. The slots
    // past the count then have known values to compare with.
    particles.Reserve(8);
    particles.Resize(count);
    for (size_t i = 0; i < 8; ++i)
    {
        particles.color.data()[i] = start;
        particles.agePercent.data()[i] = 10.0f;
    }
}

const ColorRGBA32 kRed(255, 0, 0, 255);
const ColorRGBA32 kGreen(0, 255, 0, 128);
} // namespace

TEST(ShapeTextureSamplerTest, PointSamplingReadsTheLastColumnAtOne)
{
    Sampled s(2, 2, {kRed, kGreen, ColorRGBA32(0, 0, 255, 255), ColorRGBA32(9, 9, 9, 9)});
    EXPECT_EQ(s.At(0.0f, 0.0f), kRed);
    EXPECT_EQ(s.At(1.0f, 0.0f), kGreen);
    // Texels are stored row by row: (1, 1) is index 1 * 2 + 1 = 3, and (0.49, 0.51) below falls in
    // column 0 of row 1, index 2.
    EXPECT_EQ(s.At(1.0f, 1.0f), ColorRGBA32(9, 9, 9, 9));
    EXPECT_EQ(s.At(0.49f, 0.51f), ColorRGBA32(0, 0, 255, 255));

    // A texture grown after its pixels were copied is read within the copy.
    s.sampler.width = 64;
    s.sampler.height = 64;
    EXPECT_EQ(s.At(1.0f, 1.0f), ColorRGBA32(9, 9, 9, 9));
    EXPECT_EQ(s.At(-3.0f, 0.0f), kRed);
}

TEST(ShapeTextureSamplerTest, BilinearOnOneTexelAndBetweenTwo)
{
    Sampled single(1, 1, {ColorRGBA32(10, 20, 30, 40)});
    // With one texel both neighbours on each axis are that texel, so the blend must return it
    // unchanged for any weight.
    single.sampler.bilinear = true;
    for (float u : {0.0f, 0.3f, 1.0f})
        EXPECT_EQ(single.At(u, 1.0f - u), ColorRGBA32(10, 20, 30, 40)) << u;

    Sampled pair(2, 1, {ColorRGBA32(0, 0, 0, 0), ColorRGBA32(255, 255, 255, 255)});
    pair.sampler.bilinear = true;
    // su = 0.5 * 2 - 0.5 = 0.5: f = 127, 255 * 127 / 256 rounded down.
    EXPECT_EQ(pair.At(0.5f, 0.0f), ColorRGBA32(126, 126, 126, 126));
}

TEST(ShapeTextureSamplerTest, ClipThresholdAndSwitches)
{
    struct Case
    {
        const char* what;
        // A texel is clipped when its alpha is below the threshold. An 8-bit alpha reaches 255 at
        // most, so 256 clips them all and 0 clips none.
        int32_t threshold;
        bool colorAffects;
        bool alphaAffects;
        ColorRGBA32 texel;
        ColorRGBA32 expected;
    };
    // The last row shows the order: clipping only clears alpha and comes before the switches,
    // which would otherwise have written 255 over the colour and the alpha.
    const Case cases[] = {
        {"threshold 0 never clips", 0, true, true, ColorRGBA32(1, 2, 3, 0), ColorRGBA32(1, 2, 3, 0)},
        {"threshold 256 clips every texel", 256, true, true, ColorRGBA32(1, 2, 3, 255), ColorRGBA32(1, 2, 3, 0)},
        {"alpha 99 below 100", 100, true, true, ColorRGBA32(1, 2, 3, 99), ColorRGBA32(1, 2, 3, 0)},
        {"alpha 100 passes 100", 100, true, true, ColorRGBA32(1, 2, 3, 100), ColorRGBA32(1, 2, 3, 100)},
        {"colour off, alpha on", 0, false, true, ColorRGBA32(1, 2, 3, 4), ColorRGBA32(255, 255, 255, 4)},
        {"colour on, alpha off", 0, true, false, ColorRGBA32(1, 2, 3, 4), ColorRGBA32(1, 2, 3, 255)},
        {"a clipped texel keeps its colour", 256, false, false, ColorRGBA32(1, 2, 3, 4), ColorRGBA32(1, 2, 3, 0)},
    };
    for (const Case& c : cases)
    {
        ShapeTextureSampler sampler;
        sampler.clipThreshold = c.threshold;
        sampler.colorAffects = c.colorAffects;
        sampler.alphaAffects = c.alphaAffects;
        ColorRGBA32 texel = c.texel;
        sampler.ApplyTexel(texel);
        EXPECT_EQ(texel, c.expected) << c.what;
    }
}

TEST(ShapeTextureSamplerTest, TintingMultipliesAndKillsOnlyLiveSlotsLeftWithoutAlpha)
{
    ParticleSystemParticles particles(kMemDefault);
    Fill(particles, 3, ColorRGBA32(255, 128, 255, 1));
    Sampled s(1, 1, {ColorRGBA32(128, 255, 0, 100)});
    // The texel's alpha of 100 passes this threshold, so the particles die because their own
    // tinted alpha reaches 0, not because the texel was clipped.
    s.sampler.clipThreshold = 1;
    const float u[4] = {0, 0, 0, 0};
    s.sampler.TintParticles(particles, 0, u, u);
    // The colour of the whole group is written; 1 x 100 / 255 rounds to 0.
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(particles.color.data()[k], ColorRGBA32(128, 128, 0, 0)) << k;
    for (size_t k = 0; k < 3; ++k)
    {
        uint32_t bits;
        std::memcpy(&bits, &particles.agePercent.data()[k], 4);
        // The float with these bits is the next one above 100, the smallest age past the end of
        // life.
        EXPECT_EQ(bits, 0x42C80001u) << k;
    }
    EXPECT_EQ(particles.agePercent.data()[3], 10.0f) << "the slot past the count";

    ParticleSystemParticles kept(kMemDefault);
    Fill(kept, 4, ColorRGBA32(255, 255, 255, 1));
    s.sampler.clipThreshold = 0;
    s.sampler.TintParticles(kept, 0, u, u);
    EXPECT_EQ(kept.color.data()[0].a, 0);
    EXPECT_EQ(kept.agePercent.data()[0], 10.0f) << "without a threshold nothing dies";
}
