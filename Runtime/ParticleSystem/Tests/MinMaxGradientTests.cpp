/*
 * Checks how a MinMaxGradient ties its storage to its mode: which modes hold gradients, how copies
 * stay separate and which lookup tables get built. The second half writes a value to bytes and
 * reads it back twice, once directly and once through a type tree. It then feeds in a hand-written
 * version 1 layout, so the reader has to convert eight-bit colours to floats.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
struct VersionOneMinMaxGradient
{
    uint16_t minMaxState = kMinMaxGradientTwoColors;
    ColorRGBA32 minColor{255, 0, 51, 255};
    ColorRGBA32 maxColor{0, 102, 255, 0};
    Gradient maxGradient;
    Gradient minGradient;
    static const char* GetTypeString() { return "MinMaxGradient"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        TRANSFER(minMaxState);
        // The state takes two bytes, so the padding here is part of the layout and comes before
        // the first colour.
        transfer.Align();
        TRANSFER(minColor);
        TRANSFER(maxColor);
        TRANSFER(maxGradient);
        TRANSFER(minGradient);
    }
};
} // namespace

TEST(MinMaxGradientTest, StorageFollowsTheModeAndCopiesAreIndependent)
{
    MinMaxGradient color(kMemDefault);
    EXPECT_EQ(color.GetMaxGradient(), nullptr);
    EXPECT_EQ(color.GetMinGradient(), nullptr);
    EXPECT_EQ(color.maxColor, ColorRGBAf(1, 1, 1, 1));

    MinMaxGradient two(kMemDefault, kMinMaxGradientTwoGradients);
    ASSERT_NE(two.GetMaxGradient(), nullptr);
    ASSERT_NE(two.GetMinGradient(), nullptr);
    Gradient::ColorKey keys[2] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    two.EditMaxGradient().SetColorKeys(keys, 2);
    MinMaxGradient copy(two);
    EXPECT_NE(copy.GetMaxGradient(), two.GetMaxGradient());
    EXPECT_EQ(*copy.GetMaxGradient(), *two.GetMaxGradient());
    // Resetting the source after the copy shows that they share no gradient: the source falls back
    // to the default while the copy keeps its red and blue keys.
    two.Reset(kMinMaxGradientRandomColor);
    EXPECT_EQ(*two.GetMaxGradient(), Gradient());
    EXPECT_NE(*copy.GetMaxGradient(), Gradient());

    GradientLookupTable upper{}, lower{};
    // 77 is a marker: it survives a build that leaves the lower table alone and is overwritten by
    // one that fills it.
    lower.count = 77;
    copy.BuildLookupTables(upper, lower);
    EXPECT_EQ(upper.colors[0], ColorRGBA32(255, 0, 0, 255));
    EXPECT_NE(lower.count, 77u);
    MinMaxGradient single(kMemDefault, kMinMaxGradientGradient);
    lower.count = 77;
    single.BuildLookupTables(upper, lower);
    EXPECT_EQ(lower.count, 77u) << "mode 1 builds the upper table only";
}

TEST(MinMaxGradientTest, RoundTripsAndReadsVersionOneEightBitColours)
{
    MinMaxGradient stored(kMemDefault, kMinMaxGradientTwoColors);
    stored.minColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    MinMaxGradient binary(kMemDefault), safe(kMemDefault);
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    // Matching the byte count proves that the read consumes exactly what the write produced.
    EXPECT_EQ(ReadBinary(bytes, binary), bytes.size());
    TypeTree tree;
    BuildTypeTree(stored, tree);
    SafeReadValue(bytes, tree, safe);
    for (const MinMaxGradient* read : {&binary, &safe})
    {
        EXPECT_EQ(read->minMaxState, kMinMaxGradientTwoColors);
        EXPECT_EQ(read->minColor, stored.minColor);
        EXPECT_EQ(read->GetMaxGradient(), nullptr);
    }

    VersionOneMinMaxGradient old;
    TypeTree oldTree;
    BuildTypeTree(old, oldTree);
    MinMaxGradient read(kMemDefault);
    SafeReadValue(WriteBinary(old), oldTree, read);
    // Each byte is divided by 255, so 51 becomes 0.2 and 255 becomes 1; alpha is converted in the
    // same way.
    EXPECT_EQ(read.minColor, ColorRGBAf(1.0f, 0.0f, 51 / 255.0f, 1.0f));
    EXPECT_EQ(read.maxColor, ColorRGBAf(0.0f, 102 / 255.0f, 1.0f, 0.0f));
}
