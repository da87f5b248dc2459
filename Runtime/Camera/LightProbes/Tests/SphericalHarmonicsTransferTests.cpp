/*
 * Checks how the 27 coefficients of a probe are described, written and read back by the
 * serialization layer. CountingProbe gives each coefficient its own value, so a lost or swapped
 * one shows. Two further types store a probe in another shape under the same type name, to
 * exercise the reader that matches fields by name and converts their types.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
SphericalHarmonicsL2 CountingProbe(float offset)
{
    SphericalHarmonicsL2 probe;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        probe.sh[i] = offset + static_cast<float>(i);
    return probe;
}

TEST(SphericalHarmonicsTransfer, TheTypeTreeNamesEachCoefficientAsAFourByteFloat)
{
    SphericalHarmonicsL2 probe = CountingProbe(0.0f);
    TypeTree tree;
    BuildTypeTree(probe, tree);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("SphericalHarmonicsL2", root.Type());
    std::vector<std::string> names;
    for (TypeTreeIterator child = root.FirstChild(); child; child = child.Next())
    {
        EXPECT_STREQ("float", child.Type());
        EXPECT_EQ(4, child.ByteSize());
        names.push_back(child.Name());
    }
    ASSERT_EQ(27u, names.size());
    // Single-digit indices are padded with a space to two characters. The name matters because a
    // converting read finds the field by it.
    EXPECT_EQ("sh[ 0]", names[0]);
    EXPECT_EQ("sh[ 9]", names[9]);
    EXPECT_EQ("sh[10]", names[10]);
    EXPECT_EQ("sh[26]", names[26]);
}

TEST(SphericalHarmonicsTransfer, TheBinaryFormIs27FloatsInCoefficientOrder)
{
    SphericalHarmonicsL2 probe = CountingProbe(0.5f);
    const std::vector<uint8_t> bytes = WriteBinary(probe);
    ASSERT_EQ(108u, bytes.size());
    for (int i = 0; i < 27; ++i)
    {
        float stored;
        std::memcpy(&stored, bytes.data() + 4 * i, 4);
        EXPECT_EQ(probe.sh[i], stored);
    }
    // The target starts with other values, 100 to 126, so a coefficient the read skipped would not
    // equal the source.
    SphericalHarmonicsL2 read = CountingProbe(100.0f);
    EXPECT_EQ(108u, ReadBinary(bytes, read));
    EXPECT_EQ(probe, read);

    const std::vector<uint8_t> swapped = WriteBinary(probe, kSwapEndianess);
    SphericalHarmonicsL2 readSwapped = CountingProbe(100.0f);
    ReadBinary(swapped, readSwapped, kSwapEndianess);
    EXPECT_EQ(probe, readSwapped);
}

// A stored probe written without "sh[13]".
struct ProbeWithoutCoefficient13
{
    float sh[27];
    // The type name is that of the real probe, so the stored tree differs in its fields alone.
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        for (int i = 0; i < 27; ++i)
            if (i != 13)
                transfer.Transfer(sh[i], SphericalHarmonicsL2::GetCoefficientName(i));
    }
};

// A stored probe whose coefficients are doubles.
struct ProbeOfDoubles
{
    double sh[27];
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        for (int i = 0; i < 27; ++i)
            transfer.Transfer(sh[i], SphericalHarmonicsL2::GetCoefficientName(i));
    }
};

TEST(SphericalHarmonicsTransfer, TheTypeConvertingReadKeepsAMissingCoefficientAndConvertsOthers)
{
    ProbeWithoutCoefficient13 stored;
    for (int i = 0; i < 27; ++i)
        stored.sh[i] = -static_cast<float>(i);
    TypeTree tree;
    BuildTypeTree(stored, tree);
    SphericalHarmonicsL2 probe = CountingProbe(100.0f);
    // The stored tree has no sh[13], so that coefficient keeps what the probe held before: 100 +
    // 13 = 113.
    SafeReadValue(WriteBinary(stored), tree, probe);
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(i == 13 ? 113.0f : -static_cast<float>(i), probe.sh[i]) << i;

    // Reading doubles into floats needs the converters; the read above had floats on both sides.
    RegisterDefaultSafeReadConverters();
    ProbeOfDoubles doubles;
    // Multiples of 0.25 up to 6.5 are exact in both types, so the comparison needs no tolerance.
    for (int i = 0; i < 27; ++i)
        doubles.sh[i] = 0.25 * i;
    // The tree must describe the bytes being read, so it is built again for the doubles.
    BuildTypeTree(doubles, tree);
    SafeReadValue(WriteBinary(doubles), tree, probe);
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(0.25f * i, probe.sh[i]) << i;
}
} // namespace
