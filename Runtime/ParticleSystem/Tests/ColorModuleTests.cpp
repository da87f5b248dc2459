/*
 * Checks colouring by age: the module's batch and single-particle paths, the gradient lookup
 * tables beneath them, and loading from binary and JSON. Most module tests fill a storage with
 * ages in percent, run Update over a colour buffer and compare exact bytes. Expected values depend
 * on rounding, which differs between paths: a plain product rounds to nearest, while a blend of
 * two gradients falls one short at full fraction.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Serialize/Json/JsonTransferReader.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
bool Same(ColorRGBA32 a, ColorRGBA32 b)
{
    // Exact on all four channels, so a rounding change of one step fails the test.
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

struct ColorFixture
{
    ParticleSystemParticles particles{kMemDefault};
    // Eight slots are two whole groups of four, enough for the longest age list used here, which
    // has five entries.
    ColorRGBA32 buffer[8];

    // With the default white the product is the gradient's own colour, so tests can compare
    // against key colours directly.
    explicit ColorFixture(std::initializer_list<float> ages, ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255))
    {
        particles.Reserve(32);
        particles.Resize(ages.size());
        size_t i = 0;
        for (float age : ages)
        {
            particles.agePercent[i] = age;
            // Seeds follow from the index alone, so particle 0 has seed 3 in every fixture. The
            // random colour test relies on that.
            particles.randomSeed[i] = static_cast<uint32_t>(i * 977u + 3u);
            ++i;
        }
        for (ColorRGBA32& c : buffer)
            c = color;
    }
};

void SetRedBlueFixed(Gradient& gradient)
{
    // The time is a whole number of 1/65535 steps, just above one half, so ages of 25 and 75
    // percent fall clearly on either side.
    Gradient::ColorKey keys[2] = {{ColorRGBAf(1, 0, 0, 1), 32768.0f / 65535.0f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    gradient.SetColorKeys(keys, 2);
    gradient.m_Mode = Gradient::kModeFixed;
}
} // namespace

TEST(ColorModuleTest, TheResetModuleChangesNothing)
{
    ColorModule module(kMemDefault);
    EXPECT_FALSE(module.enabled);
    EXPECT_EQ(module.gradient.minMaxState, kMinMaxGradientGradient);
    ColorFixture f({0.0f, 30.0f, 70.0f, 100.0f, 50.0f}, ColorRGBA32(10, 128, 200, 77));
    // Update runs although the module is disabled: the flag does not stop it, and the colours stay
    // because the reset gradient is neutral.
    module.Update(f.particles, f.buffer);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(Same(f.buffer[i], ColorRGBA32(10, 128, 200, 77))) << i;
    ColorRGBA32 one(10, 128, 200, 77);
    module.ApplyToParticle(2.0f, 1.0f, 5u, one);
    EXPECT_TRUE(Same(one, ColorRGBA32(10, 128, 200, 77)));
}

TEST(ColorModuleTest, ProductsRoundTheSameInBothPaths)
{
    struct Case
    {
        // The second row gives 128 * 128 / 255 = 64.25, so 64. The rows with ones guard small
        // values: 1 * 255 / 255 must stay 1, where a plain shift by eight bits would turn it into
        // 0.
        ColorRGBAf gradient;
        ColorRGBA32 color, expected;
    } cases[] = {
        {ColorRGBAf(1, 0, 0, 1), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 0, 0, 255)},
        {ColorRGBAf(128 / 255.0f, 1, 1, 1), ColorRGBA32(128, 1, 1, 1), ColorRGBA32(64, 1, 1, 1)},
        {ColorRGBAf(1, 1, 1, 1), ColorRGBA32(1, 1, 1, 1), ColorRGBA32(1, 1, 1, 1)},
    };
    for (const Case& c : cases)
    {
        ColorModule module(kMemDefault);
        // The mode is set first, then the colour; in this mode the age has no influence, so the
        // differing ages of the two calls below do not matter.
        module.gradient.Reset(kMinMaxGradientColor);
        module.gradient.maxColor = c.gradient;
        ColorFixture f({10.0f}, c.color);
        module.Update(f.particles, f.buffer);
        EXPECT_TRUE(Same(f.buffer[0], c.expected));
        ColorRGBA32 one = c.color;
        module.ApplyToParticle(1.0f, 0.5f, 1u, one);
        EXPECT_TRUE(Same(one, c.expected));
    }
}

TEST(ColorModuleTest, TwoGradientsAtFullFractionStopOneShort)
{
    // Lower black, upper white: fraction 1 gives 254.
    Gradient white;
    Gradient black;
    Gradient::ColorKey blackKeys[2] = {{ColorRGBAf(0, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 0, 1), 1.0f}};
    black.SetColorKeys(blackKeys, 2);
    GradientLookupTable upper, lower;
    white.BuildLookupTable(upper);
    black.BuildLookupTable(lower);
    const float t[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    // The fraction runs from the lower table at 0 to the upper at 1. One half gives 127, and the
    // time is the same in all lanes because both gradients are constant.
    const float fr[4] = {1.0f, 0.0f, 0.5f, 1.0f};
    ColorRGBA32 out[4];
    SampleBetween<false, false>(upper, lower, t, fr, out);
    EXPECT_EQ(out[0].r, 254);
    EXPECT_EQ(out[1].r, 0);
    EXPECT_EQ(out[2].r, 127);

    MinMaxGradient gradient(kMemDefault);
    gradient.Reset(kMinMaxGradientTwoGradients);
    // Just the lower gradient is edited; the upper keeps its white default, so the whole object
    // must give the same 254 as the direct table call.
    gradient.EditMinGradient().SetColorKeys(blackKeys, 2);
    gradient.EvaluateToColor32(t, fr, out);
    EXPECT_EQ(out[0].g, 254);
}

TEST(ColorModuleTest, LookupTablesAtTheirTimes)
{
    Gradient gradient;
    Gradient::ColorKey keys[3] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 1, 0, 1), 0.5f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    gradient.SetColorKeys(keys, 3);
    GradientLookupTable table;
    gradient.BuildLookupTable(table);
    ASSERT_GE(table.count, 3u);
    // Exactly at a table time: the next segment at fraction 0, colors[j].
    int j = 1;
    // Finds the entry for the middle key. The tolerance allows for a stored time slightly below
    // 0.5, and the search ends at the latest at the final entry, whose time is 1.
    while (table.times[j] < 0.5f - 1e-6f)
        ++j;
    const float t[4] = {table.times[j], table.times[j], 0.0f, 1.0f};
    ColorRGBA32 out[4];
    SampleBlend(table, t, out);
    EXPECT_TRUE(Same(out[0], table.colors[j]));
    EXPECT_TRUE(Same(out[2], table.colors[0]));
    EXPECT_TRUE(Same(out[3], table.colors[table.count - 1]));

    // 16 distinct times: 16 entries, the last forced to 1.
    Gradient many;
    Gradient::ColorKey colorKeys[8];
    Gradient::AlphaKey alphaKeys[8];
    for (int i = 0; i < 8; ++i)
    {
        // Colour times are odd and alpha times even multiples of 1/17, so no two coincide and none
        // can be merged. The latest is 16/17, about 0.94, which is why the final entry's time has
        // to be moved to 1.
        colorKeys[i] = {ColorRGBAf(i / 8.0f, 0, 0, 1), (2 * i + 1) / 17.0f};
        alphaKeys[i] = {1.0f, (2 * i + 2) / 17.0f};
    }
    many.SetColorKeys(colorKeys, 8);
    many.SetAlphaKeys(alphaKeys, 8);
    GradientLookupTable full;
    many.BuildLookupTable(full);
    EXPECT_EQ(full.count, 16u);
    EXPECT_EQ(full.times[15], 1.0f);
}

TEST(ColorModuleTest, AFixedGradientHoldsEachKeyUpToItsTime)
{
    ColorModule module(kMemDefault);
    SetRedBlueFixed(module.gradient.EditMaxGradient());
    ColorFixture f({25.0f, 75.0f});
    module.Update(f.particles, f.buffer);
    EXPECT_TRUE(Same(f.buffer[0], ColorRGBA32(255, 0, 0, 255)));
    EXPECT_TRUE(Same(f.buffer[1], ColorRGBA32(0, 0, 255, 255)));
    ColorRGBA32 young(255, 255, 255, 255), old(255, 255, 255, 255);
    // The arguments are the whole lifetime and the time left: 1 - 3/4 is an age of 25 percent, and
    // 1 - 1/4 is 75 percent, matching the two batch particles.
    module.ApplyToParticle(4.0f, 3.0f, 1u, young);
    module.ApplyToParticle(4.0f, 1.0f, 1u, old);
    EXPECT_TRUE(Same(young, ColorRGBA32(255, 0, 0, 255)));
    EXPECT_TRUE(Same(old, ColorRGBA32(0, 0, 255, 255)));
}

TEST(ColorModuleTest, RandomColourModesKeepTheirColourForLife)
{
    ColorModule module(kMemDefault);
    module.gradient.Reset(kMinMaxGradientRandomColor);
    Gradient::ColorKey keys[2] = {{ColorRGBAf(0, 0, 0, 1), 0.0f}, {ColorRGBAf(1, 1, 1, 1), 1.0f}};
    module.gradient.EditMaxGradient().SetColorKeys(keys, 2);
    // Both fixtures hold one particle with the same seed and differ just in age, so equal colours
    // show that age is ignored.
    ColorFixture young({0.0f});
    ColorFixture old({90.0f});
    module.Update(young.particles, young.buffer);
    module.Update(old.particles, old.buffer);
    EXPECT_TRUE(Same(young.buffer[0], old.buffer[0]));
    const float r = RandomFromSeed(3u, ColorModule::kRandomOffset);
    // Black to white is linear, so the random value is itself the grey level; adding 0.5 before
    // the cast rounds it to nearest.
    EXPECT_EQ(young.buffer[0].r, static_cast<uint8_t>(r * 255.0f + 0.5f));
}

TEST(ColorModuleTest, TheStoredFormRoundTrips)
{
    ColorModule stored(kMemDefault);
    stored.enabled = true;
    stored.gradient.Reset(kMinMaxGradientTwoColors);
    // These fractions are exact in binary floating point, so the value read back can be compared
    // without a tolerance.
    stored.gradient.minColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    ColorModule read(kMemDefault);
    ReadBinary(WriteBinary(stored), read);
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.gradient.minMaxState, kMinMaxGradientTwoColors);
    EXPECT_EQ(read.gradient.minColor.g, 0.5f);
}

TEST(ColorModuleTest, AGradientFromADescriptionColoursByAge)
{
    // A description states no version: its keys are 0..1 colours, not bytes.
    ColorModule module(kMemDefault);
    // Key times are in steps of 1/65535, so 65535 is the end of life. Green 0.5 becomes 127.5 and
    // rounds to 128, and alpha falls to 0 at the second key.
    JsonTransferReader reader(R"({"m":{"enabled":true,"gradient":{"minMaxState":1,"maxGradient":{
        "key0":{"r":1,"g":0.5,"b":0,"a":1},"key1":{"r":0,"g":0,"b":1,"a":0},
        "ctime0":0,"ctime1":65535,"atime0":0,"atime1":65535,"m_NumColorKeys":2,"m_NumAlphaKeys":2}}}})");
    reader.Transfer(module, "m");
    // Stops here if the mode was not read, since the colours below would then say nothing about
    // the keys.
    ASSERT_EQ(module.gradient.minMaxState, kMinMaxGradientGradient);
    ColorFixture f({0.0f, 100.0f});
    module.Update(f.particles, f.buffer);
    EXPECT_TRUE(Same(f.buffer[0], ColorRGBA32(255, 128, 0, 255)));
    EXPECT_TRUE(Same(f.buffer[1], ColorRGBA32(0, 0, 255, 0)));
}

// A storage grown straight to a count that is not a multiple of four, with
// no reserve before: the last group of four reads its padding lanes' ages to
// look the gradient up, so those lanes are slots of the storage, zeroed.
TEST(ColorModuleTest, AStorageGrownToACountOutsideTheGroupsColoursItsLastGroupFromItsOwnSlots)
{
    ColorModule module(kMemDefault);
    Gradient::ColorKey keys[2] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    module.gradient.EditMaxGradient().SetColorKeys(keys, 2);
    // Each count leaves one particle in its last group: 5 is 4 + 1, 13 is 12 + 1 and 37 is 36 + 1,
    // so three lanes there are padding.
    for (size_t count : {size_t(5), size_t(13), size_t(37)})
    {
        // A fresh storage for each count, so that every growth starts from empty and not from
        // capacity left by a smaller count.
        ParticleSystemParticles particles(kMemDefault);
        particles.Resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            // Neighbours sit at opposite ends of the gradient, so a result written to the wrong
            // lane shows up as the wrong colour.
            particles.agePercent[i] = i % 2 ? 100.0f : 0.0f;
            particles.randomSeed[i] = static_cast<uint32_t>(i * 977u + 3u);
        }
        EXPECT_GE(particles.agePercent.capacity(), (count + 3) / 4 * 4);
        // The buffer is rounded up as well, to 8, 16 and 40 colours, so the last group of four
        // lies wholly inside it.
        std::vector<ColorRGBA32> buffer((count + 7) / 8 * 8, ColorRGBA32(255, 255, 255, 255));
        module.Update(particles, buffer.data());
        for (size_t i = 0; i < count; ++i)
            EXPECT_TRUE(Same(buffer[i], i % 2 ? ColorRGBA32(0, 0, 255, 255) : ColorRGBA32(255, 0, 0, 255)))
                << count << " particles, particle " << i << ": " << int(buffer[i].r) << " " << int(buffer[i].b);
    }
}
