/*
 * Tests Gradient from key setup through evaluation to the lookup table built from it. Colour and
 * alpha keys share the m_Keys slots, colour in r, g, b and alpha in a, but have their own counts
 * and their own 16-bit times, where 65535 stands for 1. Evaluation takes four times at once and
 * either blends between neighbouring keys or picks one key, depending on m_Mode. Many tests write
 * the fields directly to reach states the setters would not leave behind, such as a count of 0, 1
 * or 255.
 */
#include <bit>
#include <cmath>
#include <cstddef>

#include <gtest/gtest.h>

#include "Runtime/Math/Gradient.h"

namespace
{
// Given by its bits because the table tests compare floats exactly. Multiplying by this step and
// dividing by 65535 can round differently, so expected colour times use the product and expected
// alpha times the quotient.
const float kTimeStep = std::bit_cast<float>(0x37800080u); // 1/65535

// Colour keys red at 0, blue at 32768, green at 65535; alpha 1 throughout.
Gradient RedBlueGreen()
{
    // A new gradient already has opaque alpha keys at both ends, so setting the colours is enough.
    // Time 0.5 is stored as 32768, from 32767.5 + 0.5.
    Gradient gradient;
    const Gradient::ColorKey keys[] = {
        {ColorRGBAf(1.0f, 0.0f, 0.0f), 0.0f}, {ColorRGBAf(0.0f, 0.0f, 1.0f), 0.5f}, {ColorRGBAf(0.0f, 1.0f, 0.0f), 1.0f}};
    gradient.SetColorKeys(keys, 3);
    return gradient;
}

// The array references fix the size at four, matching one EvaluateToColor32 call. The channels are
// cast to int because a uint8_t would be streamed as a character.
void ExpectColors(const ColorRGBA32 (&actual)[4], const ColorRGBA32 (&expected)[4])
{
    for (int e = 0; e < 4; ++e)
        EXPECT_EQ(actual[e], expected[e]) << "entry " << e << ": " << int(actual[e].r) << " " << int(actual[e].g) << " " << int(actual[e].b)
                                          << " " << int(actual[e].a);
}
} // namespace

TEST(Gradient, DefaultIsWhiteAndOpaque)
{
    const Gradient gradient;
    EXPECT_EQ(gradient.m_NumColorKeys, 2);
    EXPECT_EQ(gradient.m_NumAlphaKeys, 2);
    EXPECT_EQ(gradient.m_Mode, 0);
    EXPECT_EQ(gradient.m_Keys[0], ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(gradient.m_Keys[1], ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    for (int i = 2; i < Gradient::kMaxKeys; ++i)
    {
        EXPECT_EQ(gradient.m_Keys[i], ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));
        EXPECT_EQ(gradient.m_ColorTimes[i], 0);
        EXPECT_EQ(gradient.m_AlphaTimes[i], 0);
    }
    EXPECT_EQ(gradient.m_ColorTimes[0], 0);
    EXPECT_EQ(gradient.m_ColorTimes[1], 65535);
    EXPECT_EQ(gradient.m_AlphaTimes[0], 0);
    EXPECT_EQ(gradient.m_AlphaTimes[1], 65535);

    // 7.0 lies past the last key and must give that key's colour.
    const float times[4] = {0.0f, 0.3f, 1.0f, 7.0f};
    ColorRGBA32 colors[4];
    gradient.EvaluateToColor32(times, colors);
    for (const ColorRGBA32& c : colors)
        EXPECT_EQ(c.GetUInt32(), 0xFFFFFFFFu);
}

TEST(Gradient, CreateDestroyAndEquals)
{
    // Create hands over ownership, so both gradients go back through Destroy, which also accepts
    // null.
    Gradient* a = Gradient::Create();
    Gradient* b = Gradient::Create();
    EXPECT_TRUE(Gradient::Equals(a, a));
    EXPECT_TRUE(Gradient::Equals(a, b));
    EXPECT_FALSE(Gradient::Equals(a, nullptr));
    EXPECT_FALSE(Gradient::Equals(nullptr, b));

    b->m_Keys[5] = ColorRGBAf(0.3f, 0.3f, 0.3f, 0.3f); // a slot not in use
    b->m_ColorTimes[6] = 9;
    EXPECT_TRUE(Gradient::Equals(a, b));
    // From here one field in use is changed at a time and then restored, so that a failed
    // comparison points to that field alone.
    b->m_Keys[1].a = 0.5f;
    EXPECT_FALSE(Gradient::Equals(a, b));
    b->m_Keys[1].a = 1.0f;
    b->m_ColorTimes[0] = 1;
    EXPECT_FALSE(Gradient::Equals(a, b));
    b->m_ColorTimes[0] = 0;
    b->m_Mode = Gradient::kModeFixed;
    EXPECT_FALSE(Gradient::Equals(a, b));
    b->m_Mode = Gradient::kModeBlend;
    b->m_NumAlphaKeys = 3;
    EXPECT_FALSE(Gradient::Equals(a, b));

    Gradient::Destroy(a);
    Gradient::Destroy(b);
    Gradient::Destroy(nullptr);
}

TEST(Gradient, SetKeysSortsClampsAndKeepsAtLeastTwo)
{
    Gradient gradient;
    // The alpha of 0.25 in these colours must be ignored. Times 2 and -1 are clamped to 65535 and
    // 0, and sorting then puts red first, green second and blue last.
    const Gradient::ColorKey colorKeys[] = {{ColorRGBAf(0.0f, 0.0f, 1.0f, 0.25f), 2.0f},
                                            {ColorRGBAf(1.0f, 0.0f, 0.0f, 0.25f), -1.0f},
                                            {ColorRGBAf(0.0f, 1.0f, 0.0f, 0.25f), 0.5f}};
    gradient.SetColorKeys(colorKeys, 3);
    EXPECT_EQ(gradient.m_NumColorKeys, 3);
    EXPECT_EQ(gradient.m_ColorTimes[0], 0);
    EXPECT_EQ(gradient.m_ColorTimes[1], 32768);
    EXPECT_EQ(gradient.m_ColorTimes[2], 65535);
    EXPECT_EQ(gradient.m_Keys[0], ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f)); // alpha untouched
    EXPECT_EQ(gradient.m_Keys[1], ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    // Slot 2 was unused until now, so its alpha is still the initial 0, neither the 1 of the first
    // two slots nor the 0.25 passed in.
    EXPECT_EQ(gradient.m_Keys[2], ColorRGBAf(0.0f, 0.0f, 1.0f, 0.0f));

    // A single key becomes a constant: its value fills both slots, and its time of 0.7 gives way
    // to 0 and 65535.
    const Gradient::AlphaKey single[] = {{0.25f, 0.7f}};
    gradient.SetAlphaKeys(single, 1);
    EXPECT_EQ(gradient.m_NumAlphaKeys, 2);
    EXPECT_EQ(gradient.m_Keys[0].a, 0.25f);
    EXPECT_EQ(gradient.m_Keys[1].a, 0.25f);
    EXPECT_EQ(gradient.m_AlphaTimes[0], 0);
    EXPECT_EQ(gradient.m_AlphaTimes[1], 65535);
    EXPECT_EQ(gradient.m_Keys[1].g, 1.0f); // colour untouched

    // Alpha rises with i while time falls, so the input is in reverse order. Cutting to eight
    // comes before sorting: entries 0 to 7 stay, entry 7 (alpha 0.7, time 0.2) comes first and
    // entry 0 (alpha 0, time 0.9) last.
    Gradient::AlphaKey many[10];
    for (int i = 0; i < 10; ++i)
        many[i] = {static_cast<float>(i) * 0.1f, static_cast<float>(9 - i) * 0.1f};
    gradient.SetAlphaKeys(many, 10);
    EXPECT_EQ(gradient.m_NumAlphaKeys, 8);
    EXPECT_EQ(gradient.m_Keys[0].a, 7.0f * 0.1f); // the first eight, sorted by time
    EXPECT_EQ(gradient.m_Keys[7].a, 0.0f);
    EXPECT_EQ(gradient.m_AlphaTimes[7], 58982); // 0.9 * 65535 + 0.5

    // With no keys the colours fall back to white. Slot 0 held red and slot 1 green, so finding
    // both channels at 1 in slot 1 rules out a leftover as well as a copy of slot 0.
    gradient.SetColorKeys(nullptr, 0);
    EXPECT_EQ(gradient.m_NumColorKeys, 2);
    EXPECT_EQ(gradient.m_Keys[1].r, 1.0f);
    EXPECT_EQ(gradient.m_Keys[1].g, 1.0f);
    EXPECT_EQ(gradient.m_ColorTimes[1], 65535);
}

TEST(Gradient, EnsureTwoKeysDuplicatesTheFirst)
{
    Gradient gradient;
    gradient.m_Keys[0] = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    gradient.m_Keys[1] = ColorRGBAf(0.9f, 0.9f, 0.9f, 0.9f);
    gradient.m_ColorTimes[0] = 500;
    gradient.m_NumColorKeys = 1;
    gradient.EnsureTwoColorKeys();
    EXPECT_EQ(gradient.m_NumColorKeys, 2);
    // Only r, g and b are copied from slot 0; the 0.9 is alpha key 1 and must survive a change to
    // the colour keys.
    EXPECT_EQ(gradient.m_Keys[1], ColorRGBAf(0.1f, 0.2f, 0.3f, 0.9f));
    EXPECT_EQ(gradient.m_ColorTimes[0], 0);
    EXPECT_EQ(gradient.m_ColorTimes[1], 65535);

    // A count of 0 is treated like 1: slot 0 is still copied, so its alpha of 0.4 replaces the
    // 0.9. This differs from SetColorKeys without keys, which gives white.
    gradient.m_NumAlphaKeys = 0;
    gradient.EnsureTwoAlphaKeys();
    EXPECT_EQ(gradient.m_NumAlphaKeys, 2);
    EXPECT_EQ(gradient.m_Keys[1], ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));

    gradient.m_AlphaTimes[1] = 100;
    gradient.EnsureTwoAlphaKeys(); // two already: unchanged
    EXPECT_EQ(gradient.m_AlphaTimes[1], 100);
}

TEST(Gradient, EvaluateBlendInterpolatesBetweenKeys)
{
    Gradient gradient;
    gradient.m_Keys[0] = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    gradient.m_Keys[1] = ColorRGBAf(1.0f, 0.5f, 0.25f, 0.0f);
    // The keys lie at exactly 0 and 1 and the times are quarters, so the blends have no rounding
    // error and can be compared with EXPECT_EQ.
    const float times[4] = {0.0f, 0.25f, 0.5f, 1.0f};
    const GradientColors4 c = gradient.EvaluateBlend(times);
    const float r[4] = {0.0f, 0.25f, 0.5f, 1.0f};
    const float g[4] = {0.0f, 0.125f, 0.25f, 0.5f};
    const float b[4] = {0.0f, 0.0625f, 0.125f, 0.25f};
    const float a[4] = {1.0f, 0.75f, 0.5f, 0.0f};
    for (int e = 0; e < 4; ++e)
    {
        EXPECT_EQ(c.r[e], r[e]);
        EXPECT_EQ(c.g[e], g[e]);
        EXPECT_EQ(c.b[e], b[e]);
        EXPECT_EQ(c.a[e], a[e]);
    }

    // Times outside 0..1 (and NaN) clamp to the first or last key.
    const float outside[4] = {-1.0f, 2.0f, NAN, 0.25f};
    const GradientColors4 o = gradient.EvaluateBlend(outside);
    EXPECT_EQ(o.r[0], 0.0f);
    EXPECT_EQ(o.r[1], 1.0f);
    EXPECT_EQ(o.r[2], 0.0f);
    EXPECT_EQ(o.a[1], 0.0f);
    EXPECT_EQ(o.r[3], 0.25f);

    ColorRGBA32 colors[4];
    // The middle key is at 32768/65535, slightly above 0.5. At 0.25 blue therefore has a weight
    // just under a half, 127.498 of 255, and rounds to 127, while red gets 127.502 and rounds to
    // 128. At 0.75 green and blue split the same way.
    const float quarters[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    RedBlueGreen().EvaluateToColor32(quarters, colors);
    ExpectColors(colors,
                 {ColorRGBA32(128, 0, 127, 255), ColorRGBA32(0, 0, 255, 255), ColorRGBA32(0, 127, 128, 255), ColorRGBA32(0, 255, 0, 255)});
}

TEST(Gradient, EvaluateFixedTakesTheFirstKeyAtOrAfterTheTime)
{
    Gradient gradient;
    gradient.m_Mode = Gradient::kModeFixed;
    // The alpha count stays at 2 with times 0 and 65535, so alpha steps independently of colour
    // and the 0.0 in slot 2 must never show up.
    gradient.m_NumColorKeys = 3;
    gradient.m_Keys[0] = ColorRGBAf(1.0f, 0.0f, 0.0f, 0.2f);
    gradient.m_Keys[1] = ColorRGBAf(0.0f, 0.0f, 1.0f, 0.8f);
    gradient.m_Keys[2] = ColorRGBAf(0.0f, 1.0f, 0.0f, 0.0f);
    gradient.m_ColorTimes[0] = 16384;
    gradient.m_ColorTimes[1] = 32768;
    gradient.m_ColorTimes[2] = 65535;

    // 0.5 is just below the second colour key at 32768/65535, so it still takes blue; 0.75 is past
    // it and takes green. For alpha, time 0 hits the first key exactly and gives 0.2, and later
    // times take 0.8.
    const float times[4] = {0.0f, 0.3f, 0.5f, 0.75f};
    const GradientColors4 c = gradient.EvaluateFixed(times);
    const float r[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    const float g[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float b[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    const float a[4] = {0.2f, 0.8f, 0.8f, 0.8f};
    for (int e = 0; e < 4; ++e)
    {
        EXPECT_EQ(c.r[e], r[e]) << e;
        EXPECT_EQ(c.g[e], g[e]) << e;
        EXPECT_EQ(c.b[e], b[e]) << e;
        EXPECT_EQ(c.a[e], a[e]) << e;
    }

    ColorRGBA32 colors[4];
    // EvaluateToColor32 has to follow m_Mode and give the same steps as bytes: 0.2 becomes 51 and
    // 0.8 becomes 204.
    gradient.EvaluateToColor32(times, colors);
    ExpectColors(colors,
                 {ColorRGBA32(255, 0, 0, 51), ColorRGBA32(0, 0, 255, 204), ColorRGBA32(0, 0, 255, 204), ColorRGBA32(0, 255, 0, 204)});
}

TEST(Gradient, EvaluationIgnoresKeyCountsAboveEight)
{
    Gradient gradient;
    // Both counts exceed the eight slots. The evaluations just have to run through in both modes;
    // the table is limited to sixteen entries, eight colour times plus eight alpha times.
    gradient.m_NumColorKeys = 255;
    gradient.m_NumAlphaKeys = 200;
    const float times[4] = {0.0f, 0.5f, 1.0f, 1.0f};
    ColorRGBA32 colors[4];
    gradient.EvaluateToColor32(times, colors);
    gradient.m_Mode = Gradient::kModeFixed;
    gradient.EvaluateToColor32(times, colors);
    GradientLookupTable table;
    gradient.BuildLookupTable(table);
    EXPECT_LE(table.count, 16u);
}

TEST(Gradient, BuildLookupTableMergesSortsAndEndsAtOne)
{
    GradientLookupTable table;
    Gradient().BuildLookupTable(table);
    // The shared times 0 and 1 are merged to one entry each, and a closing 1 is added, which makes
    // three. The fourth slot is padding, also at 1, so that the group of four is complete.
    EXPECT_EQ(table.count, 3u);
    EXPECT_EQ(table.times[0], 0.0f);
    EXPECT_EQ(table.times[1], 1.0f);
    EXPECT_EQ(table.times[2], 1.0f);
    EXPECT_EQ(table.times[3], 1.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(table.colors[i].GetUInt32(), 0xFFFFFFFFu);
    EXPECT_EQ(table.invSpans[0], 0.0f);
    EXPECT_EQ(table.invSpans[1], 1.0f);
    // The last two times are equal; the floor of 0.000001 on the span avoids a division by zero.
    EXPECT_EQ(table.invSpans[2], 1.0f / 0.000001f);

    Gradient gradient = RedBlueGreen();
    // The keys are passed in descending order and must be sorted. 16384/65535 is chosen so that
    // the stored time is exactly 16384, which the expected table below relies on.
    const Gradient::AlphaKey alphas[] = {{1.0f, 0.0f}, {0.5f, 16384.0f / 65535.0f}, {0.0f, 1.0f}};
    gradient.SetAlphaKeys(alphas, 3);
    ASSERT_EQ(gradient.m_AlphaTimes[1], 16384);
    gradient.BuildLookupTable(table);
    // Colour times 0, 32768, 65535 and alpha times 0, 16384, 65535 merge to five.
    const float expected[5] = {0.0f, 16384.0f / 65535.0f, 32768.0f * kTimeStep, 1.0f, 1.0f};
    ASSERT_EQ(table.count, 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(table.times[i], expected[i]) << i;
    for (int i = 5; i < 8; ++i)
        EXPECT_EQ(table.times[i], 1.0f);
    EXPECT_EQ(table.colors[0], ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(table.colors[3], ColorRGBA32(0, 255, 0, 0));
    // Table colours, padding included, must equal a direct evaluation at the table's own times.
    // Five entries take up two groups of four, so eight slots are compared.
    for (int i = 0; i < 8; i += 4)
    {
        ColorRGBA32 colors[4];
        gradient.EvaluateToColor32(table.times + i, colors);
        for (int e = 0; e < 4; ++e)
            EXPECT_EQ(table.colors[i + e], colors[e]);
    }
    for (int j = 1; j < 5; ++j)
        EXPECT_EQ(table.invSpans[j], 1.0f / std::fmax(table.times[j] - table.times[j - 1], 0.000001f)) << j;

    // In fixed mode the key times move one step earlier, which makes the first one negative. The
    // closing entry stays at 1, so it no longer coincides with the last key.
    gradient.m_Mode = Gradient::kModeFixed;
    gradient.BuildLookupTable(table);
    ASSERT_EQ(table.count, 5u);
    EXPECT_EQ(table.times[0], -kTimeStep);
    EXPECT_EQ(table.times[1], 16384.0f / 65535.0f - kTimeStep);
    EXPECT_EQ(table.times[3], 1.0f - kTimeStep);
    EXPECT_EQ(table.times[4], 1.0f);
}

TEST(Gradient, BuildLookupTableWithSixteenOrNoTimes)
{
    Gradient full;
    full.m_NumColorKeys = 8;
    full.m_NumAlphaKeys = 8;
    // Alpha times 500 to 7500 fall between colour times 1000 to 8000, so no two merge. Sorted
    // entry i is 500 * (i + 1): index 13 is the colour time 7000 and index 14 the alpha time 7500.
    for (int i = 0; i < 8; ++i)
    {
        full.m_ColorTimes[i] = static_cast<uint16_t>(1000 * (i + 1));
        full.m_AlphaTimes[i] = static_cast<uint16_t>(1000 * i + 500);
    }
    GradientLookupTable table;
    full.BuildLookupTable(table);
    EXPECT_EQ(table.count, 16u);
    EXPECT_EQ(table.times[0], 500.0f / 65535.0f);
    EXPECT_EQ(table.times[13], 7000.0f * kTimeStep);
    EXPECT_EQ(table.times[14], 7500.0f / 65535.0f);
    // With sixteen entries there is no room to append the closing 1.
    EXPECT_EQ(table.times[15], 1.0f); // replaces the largest time, 8000

    Gradient empty;
    empty.m_NumColorKeys = 0;
    empty.m_NumAlphaKeys = 0;
    // The table still holds the sixteen entries from above, so the 1s checked here must be written
    // by this call. Without keys the closing entry is the only one counted, and the other three
    // are padding.
    empty.BuildLookupTable(table);
    EXPECT_EQ(table.count, 1u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(table.times[i], 1.0f);
    EXPECT_EQ(table.colors[0].GetUInt32(), 0xFFFFFFFFu);
}
