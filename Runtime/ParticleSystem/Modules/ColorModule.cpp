/*
 * Tints particles by age and holds the byte arithmetic and table samplers that the colour-by-speed
 * code shares. Update turns agePercent into a position from 0 to 1, samples the gradient for four
 * particles at a time and multiplies the buffer by the result. One or two gradients go through
 * lookup tables, with SampleBlend for interpolated keys and SampleFixed for stepped ones; other
 * modes are evaluated by the gradient itself. The loops handle whole groups, so the particle
 * arrays and the buffer must reach the count rounded up to 4.
 */
#include "Runtime/ParticleSystem/Modules/ColorModule.h"

#include <algorithm>

#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// c * g / 255 rounded to nearest without a division: adding 128 supplies the half, and x + (x >>
// 8) corrects the shift by 8 from 256 to 255. For 200 and 128, x is 25728, the sum 25828 and the
// result 100. A g of 255 returns c unchanged.
uint8_t MultiplyByte(uint8_t c, uint8_t g)
{
    const uint32_t x = static_cast<uint32_t>(c) * g + 128u;
    return static_cast<uint8_t>((x + (x >> 8)) >> 8);
}

// Uses (g + 1) / 256 in place of g / 255 and truncates. The ends stay exact, as g = 255 returns c
// and g = 0 returns 0, but values between can differ by one from MultiplyByte.
uint8_t MultiplyByteFast(uint8_t c, uint8_t g)
{
    return static_cast<uint8_t>((static_cast<uint32_t>(c) * (static_cast<uint32_t>(g) + 1u)) >> 8);
}

// The range is tested before the cast because converting an out-of-range float to an integer is
// undefined. NaN fails the first test and gives 0; 127.5 gives 127.
int32_t TruncateByteFraction(float value)
{
    return value > 0.0f ? (value < 255.0f ? static_cast<int32_t>(value) : 255) : 0;
}

template <bool Fixed> void SampleTable(const GradientLookupTable& table, const float t[4], ColorRGBA32 out[4])
{
    if constexpr (Fixed)
        SampleFixed(table, t, out);
    else
        SampleBlend(table, t, out);
}

template <bool LowerFixed, bool UpperFixed>
void UpdateBetween(const GradientLookupTable& upper, const GradientLookupTable& lower, const ParticleSystemParticles& particles, size_t count,
                   ColorRGBA32* buffer)
{
    const float* age = particles.agePercent.data();
    const uint32_t* seeds = particles.randomSeed.data();
    for (size_t i = 0; i < count; i += 4)
    {
        float t[4], fr[4];
        for (int e = 0; e < 4; ++e)
        {
            // agePercent runs to 100, the table positions to 1.
            t[e] = age[i + e] * 0.01f;
            fr[e] = RandomFromSeed(seeds[i + e], ColorModule::kRandomOffset);
        }
        ColorRGBA32 g[4];
        SampleBetween<LowerFixed, UpperFixed>(upper, lower, t, fr, g);
        for (int e = 0; e < 4; ++e)
            buffer[i + e] = MultiplyColorBytes(buffer[i + e], g[e]);
    }
}
} // namespace

ColorRGBA32 MultiplyColorBytes(ColorRGBA32 c, ColorRGBA32 g)
{
    return ColorRGBA32(MultiplyByte(c.r, g.r), MultiplyByte(c.g, g.g), MultiplyByte(c.b, g.b), MultiplyByte(c.a, g.a));
}

ColorRGBA32 MultiplyColorBytesFast(ColorRGBA32 c, ColorRGBA32 g)
{
    return ColorRGBA32(MultiplyByteFast(c.r, g.r), MultiplyByteFast(c.g, g.g), MultiplyByteFast(c.b, g.b), MultiplyByteFast(c.a, g.a));
}

// Makes a table that samples as white: with a count of 1, SampleBlend has no segment to walk and
// keeps its white default, and SampleFixed can find just a white entry.
void SetWhiteLookupTable(GradientLookupTable& table)
{
    for (int j = 0; j < GradientLookupTable::kMaxEntries; ++j)
    {
        table.colors[j] = ColorRGBA32(255, 255, 255, 255);
        table.times[j] = 1.0f;
        table.invSpans[j] = 0.0f;
    }
    table.count = 1;
}

// Entry j stands for the segment from key j - 1 to key j, so the walk starts at 1 and a table with
// fewer than two keys gives white.
void SampleBlend(const GradientLookupTable& table, const float t[4], ColorRGBA32 out[4])
{
    const int n = static_cast<int>(std::min<uint32_t>(table.count, GradientLookupTable::kMaxEntries));
    int k = 1;
    if (n >= 2)
    {
        // Finds the first segment that some lane ends in. Earlier ones can be skipped, since the
        // four lanes all lie beyond them.
        k = n;
        for (int j = 1; j < n; ++j)
            if (t[0] <= table.times[j] || t[1] <= table.times[j] || t[2] <= table.times[j] || t[3] <= table.times[j])
            {
                k = j;
                break;
            }
    }
    bool settled[4] = {false, false, false, false};
    for (int e = 0; e < 4; ++e)
        out[e] = ColorRGBA32(255, 255, 255, 255);
    for (int j = k; j < n; ++j)
    {
        if (settled[0] && settled[1] && settled[2] && settled[3])
            break;
        for (int e = 0; e < 4; ++e)
        {
            if (settled[e])
                continue;
            // The lower clamp gives a lane before the first key that key's colour. With keys at 0
            // and 0.5 and an invSpans of 2, t = 0.25 gives 0.25 * 2 * 255 = 127.5, so s is 127.
            const float along = std::min(std::max(t[e] - table.times[j - 1], 0.0f), 1.0f);
            const int32_t s = TruncateByteFraction(along * table.invSpans[j] * 255.0f);
            out[e] = LerpColorBytes(table.colors[j - 1], table.colors[j], s);
            // Until a lane settles, each later segment overwrites its colour. A lane exactly on a
            // key moves on and starts the next segment at weight 0; on the last key it keeps the
            // end of the last segment.
            if (table.times[j] > t[e])
                settled[e] = true;
        }
    }
}

// Each key's colour holds up to, but not including, its time, so the walk starts at entry 0. With
// times 0.5 and 1, t = 0.3 takes colour 0 and t = 0.5 takes colour 1; t = 1 never settles and
// keeps colour 1, the last written.
void SampleFixed(const GradientLookupTable& table, const float t[4], ColorRGBA32 out[4])
{
    const int n = static_cast<int>(std::min<uint32_t>(table.count, GradientLookupTable::kMaxEntries));
    int k = n;
    for (int j = 0; j < n; ++j)
        if (t[0] <= table.times[j] || t[1] <= table.times[j] || t[2] <= table.times[j] || t[3] <= table.times[j])
        {
            k = j;
            break;
        }
    bool settled[4] = {false, false, false, false};
    for (int e = 0; e < 4; ++e)
        out[e] = ColorRGBA32(255, 255, 255, 255);
    for (int j = k; j < n; ++j)
    {
        if (settled[0] && settled[1] && settled[2] && settled[3])
            break;
        for (int e = 0; e < 4; ++e)
        {
            if (settled[e])
                continue;
            out[e] = table.colors[j];
            if (table.times[j] > t[e])
                settled[e] = true;
        }
    }
}

template <bool LowerFixed, bool UpperFixed>
void SampleBetween(const GradientLookupTable& upper, const GradientLookupTable& lower, const float t[4], const float fr[4], ColorRGBA32 out[4])
{
    ColorRGBA32 a[4], b[4];
    SampleTable<LowerFixed>(lower, t, a);
    SampleTable<UpperFixed>(upper, t, b);
    // The random value becomes a byte weight from the lower colour to the upper one: 0.25 gives
    // 63.75, cut to 63.
    for (int e = 0; e < 4; ++e)
        out[e] = LerpColorBytes(a[e], b[e], TruncateByteFraction(fr[e] * 255.0f));
}

// ColorBySpeedKernels.cpp uses these four combinations too, and the template body is here, so they
// must be instantiated in this file.
template void SampleBetween<false, false>(const GradientLookupTable&, const GradientLookupTable&, const float*, const float*, ColorRGBA32*);
template void SampleBetween<false, true>(const GradientLookupTable&, const GradientLookupTable&, const float*, const float*, ColorRGBA32*);
template void SampleBetween<true, false>(const GradientLookupTable&, const GradientLookupTable&, const float*, const float*, ColorRGBA32*);
template void SampleBetween<true, true>(const GradientLookupTable&, const GradientLookupTable&, const float*, const float*, ColorRGBA32*);

ColorModule::ColorModule(MemLabelId label) : ParticleSystemModule(false), gradient(label, kMinMaxGradientColor)
{
    ResetDefaults();
}

void ColorModule::ResetDefaults()
{
    enabled = false;
    gradient.Reset(kMinMaxGradientGradient);
}

void ColorModule::Update(const ParticleSystemParticles& particles, ColorRGBA32* buffer) const
{
    const size_t count = particles.GetParticleCount();
    const float* age = particles.agePercent.data();
    const uint32_t* seeds = particles.randomSeed.data();
    GradientLookupTable upper, lower;
    // The tables start white so that entries BuildLookupTables does not write leave the buffer's
    // colour as it is.
    SetWhiteLookupTable(upper);
    SetWhiteLookupTable(lower);
    gradient.BuildLookupTables(upper, lower);

    if (gradient.minMaxState == kMinMaxGradientGradient)
    {
        // Read once, as it holds for the whole update. This branch needs neither the lower table
        // nor a random value.
        const bool fixed = gradient.IsUpperFixed();
        for (size_t i = 0; i < count; i += 4)
        {
            float t[4];
            for (int e = 0; e < 4; ++e)
                t[e] = age[i + e] * 0.01f;
            ColorRGBA32 g[4];
            if (fixed)
                SampleFixed(upper, t, g);
            else
                SampleBlend(upper, t, g);
            for (int e = 0; e < 4; ++e)
                buffer[i + e] = MultiplyColorBytes(buffer[i + e], g[e]);
        }
        return;
    }
    if (gradient.minMaxState == kMinMaxGradientTwoGradients)
    {
        const bool lowerFixed = gradient.IsLowerFixed();
        const bool upperFixed = gradient.IsUpperFixed();
        if (lowerFixed)
            upperFixed ? UpdateBetween<true, true>(upper, lower, particles, count, buffer)
                       : UpdateBetween<true, false>(upper, lower, particles, count, buffer);
        else
            upperFixed ? UpdateBetween<false, true>(upper, lower, particles, count, buffer)
                       : UpdateBetween<false, false>(upper, lower, particles, count, buffer);
        return;
    }
    // Remaining modes bypass the tables and get both the age and the random value.
    for (size_t i = 0; i < count; i += 4)
    {
        float t[4], fr[4];
        for (int e = 0; e < 4; ++e)
        {
            t[e] = age[i + e] * 0.01f;
            fr[e] = RandomFromSeed(seeds[i + e], kRandomOffset);
        }
        ColorRGBA32 g[4];
        gradient.EvaluateToColor32<false, false>(t, fr, g);
        for (int e = 0; e < 4; ++e)
            buffer[i + e] = MultiplyColorBytes(buffer[i + e], g[e]);
    }
}

ColorRGBA32 ColorModule::ApplyToParticle(float startLifetime, float remainingLifetime, uint32_t randomSeed, ColorRGBA32& color) const
{
    // A zero start lifetime counts as age 0, which avoids the division. Otherwise a lifetime of 5
    // with 2 remaining gives 0.6, the position that an agePercent of 60 has in Update.
    const float age = startLifetime != 0.0f ? (startLifetime - remainingLifetime) / startLifetime : 0.0f;
    const float t[4] = {age, age, age, age};
    // The same seed and offset as in Update, so the particle gets the same random value on both
    // paths.
    const float r = RandomFromSeed(randomSeed, kRandomOffset);
    const float fr[4] = {r, r, r, r};
    ColorRGBA32 g[4];
    gradient.EvaluateToColor32(t, fr, g);
    color = MultiplyColorBytesFast(color, g[0]);
    return g[0];
}
