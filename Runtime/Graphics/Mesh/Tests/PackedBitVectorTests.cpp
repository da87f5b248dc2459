/*
 * Exercises the packing of floats, integers and quaternions into bit vectors, the unpacking back,
 * and the form in which the vectors are serialized. Floats are stored as codes spread over a start
 * and a range, integers at the width of their largest value, and quaternions in four bytes each
 * with one component left out. The round trip tests derive their tolerance from the step between
 * two codes, while the stored form tests spell out the expected bytes and compare them with what
 * is written and read back. Vectors whose fields contradict each other must be refused without
 * touching the output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/PackedBitVector.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
std::vector<float> UnpackAllFloats(const PackedBitVectorFloat& vector)
{
    // The filler value lies outside the data used in these tests, so an item that unpacking leaves
    // unwritten shows up in the comparison. The final -1 below asks for all chunks.
    std::vector<float> out(vector.m_NumItems, -999.0f);
    UnpackFloats(vector, out.data(), 1, sizeof(float), 0, -1);
    return out;
}

std::vector<std::string> ChildNames(const TypeTreeIterator& node)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = node.FirstChild(); child; child = child.Next())
        names.push_back(child.Name());
    return names;
}

// A missing child is recorded as a failure, but the given node is returned so that the caller
// still has a valid iterator and the test can run on.
TypeTreeIterator ChildNamed(const TypeTreeIterator& node, const std::string& name)
{
    for (TypeTreeIterator child = node.FirstChild(); child; child = child.Next())
        if (name == child.Name())
            return child;
    ADD_FAILURE() << "no child " << name;
    return node;
}
} // namespace

TEST(PackedBitVector, FloatsRoundTripWithinOneStepAtEveryBitSize)
{
    std::vector<float> values;
    // The squared sine keeps the values between -3 and 4.25. An odd count of 257 leaves the last
    // byte partly filled at some sizes: at 6 bits, 1542 bits need 193 bytes.
    for (int i = 0; i < 257; ++i)
        values.push_back(-3.0f + 7.25f * std::sin(i * 0.37f) * std::sin(i * 0.37f));
    // Every bit size the compression levels use, and the cap.
    for (int bits : {4, 6, 8, 10, 16, 20, 24})
    {
        PackedBitVectorFloat vector;
        PackFloats(vector, values.data(), 1, sizeof(float), static_cast<uint32_t>(values.size()), bits, false);
        ASSERT_EQ(bits, vector.m_BitSize);
        EXPECT_EQ(values.size(), vector.m_NumItems);
        EXPECT_EQ(GetPackedBitVectorByteCount(values.size(), bits), vector.m_Data.size());
        // The range is divided into 2^bits - 1 steps, and rounding to the nearest code costs at
        // most half a step. At 4 bits a range of about 7.25 gives steps of about 0.48. The extra
        // 1e-6 covers float rounding, which outweighs the step at 24 bits.
        const double step = static_cast<double>(vector.m_Range) / ((1u << bits) - 1);
        const std::vector<float> back = UnpackAllFloats(vector);
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_NEAR(values[i], back[i], step * 0.5 + 1e-6) << "bits " << bits << " item " << i;
    }
}

TEST(PackedBitVector, AllEqualFloatsPackToNothingAndUnpackToTheStart)
{
    const std::vector<float> values(5, 2.5f);
    PackedBitVectorFloat vector;
    // A range of zero overrides the requested 16 bits, even with the size adjustment on. The start
    // then carries the whole value, and the item count alone tells how many copies to write.
    PackFloats(vector, values.data(), 1, sizeof(float), 5, 16, true);
    EXPECT_EQ(0, vector.m_BitSize);
    EXPECT_TRUE(vector.m_Data.empty());
    EXPECT_EQ(2.5f, vector.m_Start);
    EXPECT_EQ(0.0f, vector.m_Range);
    EXPECT_EQ(std::vector<float>(5, 2.5f), UnpackAllFloats(vector));
}

TEST(PackedBitVector, BitSizeGrowsWithTheRangeUpToTwentyFour)
{
    const float spanFive[] = {0.0f, 5.0f, 1.25f};
    PackedBitVectorFloat vector;
    // With the last argument true, a range of 5 adds three bits, 16 to 19: eight times the codes
    // more than make up for a range five times as wide. With false the request is kept. The cap of
    // 24 holds in both modes, for 23 + 3 as well as for a plain 30.
    PackFloats(vector, spanFive, 1, sizeof(float), 3, 16, true);
    EXPECT_EQ(19, vector.m_BitSize);
    PackFloats(vector, spanFive, 1, sizeof(float), 3, 16, false);
    EXPECT_EQ(16, vector.m_BitSize);
    // A range below 1 does not shrink the request.
    const float small[] = {0.0f, 0.25f};
    PackFloats(vector, small, 1, sizeof(float), 2, 10, true);
    EXPECT_EQ(10, vector.m_BitSize);
    PackFloats(vector, spanFive, 1, sizeof(float), 3, 23, true);
    EXPECT_EQ(24, vector.m_BitSize);
    PackFloats(vector, spanFive, 1, sizeof(float), 3, 30, false);
    EXPECT_EQ(24, vector.m_BitSize);
}

TEST(PackedBitVector, FloatChunksFollowTheirStrideAndFirstItem)
{
    // Two floats of every 12-byte record, the third left alone.
    const float records[] = {0, 1, 99, 2, 3, 99, 4, 5, 99};
    PackedBitVectorFloat vector;
    // The arguments are floats per chunk, stride in bytes and number of chunks. A range of 5
    // proves that the 99s were skipped, since reading one would have stretched it to 99.
    PackFloats(vector, records, 2, 12, 3, 24, false);
    EXPECT_EQ(6u, vector.m_NumItems);
    EXPECT_EQ(0.0f, vector.m_Start);
    EXPECT_EQ(5.0f, vector.m_Range);

    float out[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    // The start is counted in items, not in chunks: item 2 is the value 2. Two chunks then fill
    // the first two records, and the third float of each record keeps its -1.
    UnpackFloats(vector, out, 2, 12, 2, 2);
    const float expected[9] = {2, 3, -1, 4, 5, -1, -1, -1, -1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(expected[i], out[i], 1e-5) << i;

    // Every chunk from the first item on; 0 chunks when fewer items remain than a chunk.
    float all[4] = {};
    // Five items remain after the first one, enough for one whole chunk of four. The last item is
    // left over and not written.
    UnpackFloats(vector, all, 4, 16, 1, -1);
    EXPECT_NEAR(1.0f, all[0], 1e-5);
    EXPECT_NEAR(4.0f, all[3], 1e-5);
    float untouched = -1.0f;
    UnpackFloats(vector, &untouched, 7, 28, 0, -1);
    EXPECT_EQ(-1.0f, untouched);
}

TEST(PackedBitVector, BitsArePackedLeastSignificantFirst)
{
    const uint32_t values[] = {1, 2, 3, 0, 2};
    PackedBitVectorInt vector;
    // The largest value is 3, so each item takes two bits. The first byte is 1 + (2 << 2) + (3 <<
    // 4) = 0x39, and the fifth item starts the second byte.
    PackInts(vector, values, 5);
    EXPECT_EQ(2, vector.m_BitSize);
    // 01 10 11 00 | 10
    EXPECT_EQ((std::vector<uint8_t>{0x39, 0x02}), std::vector<uint8_t>(vector.m_Data.begin(), vector.m_Data.end()));
}

TEST(PackedBitVector, IntsRoundTripAtZeroOneSixteenAndThirtyTwoBits)
{
    struct Case
    {
        std::vector<uint32_t> values;
        int bits;
    };
    // The width follows the largest value, down to no bits at all when everything is zero. Nine
    // one-bit items cross into a second byte. 32 bits is the edge where a mask built with 1u <<
    // bits would be undefined.
    const Case cases[] = {
        {{0, 0, 0}, 0},
        {{1, 0, 1, 1, 0, 1, 0, 0, 1}, 1},
        {{65535, 0, 40000, 1, 32768}, 16},
        {{0xFFFFFFFFu, 0, 0x80000001u, 0x12345678u}, 32},
    };
    for (const Case& c : cases)
    {
        PackedBitVectorInt vector;
        PackInts(vector, c.values.data(), static_cast<uint32_t>(c.values.size()));
        EXPECT_EQ(c.bits, vector.m_BitSize);
        EXPECT_EQ(GetPackedBitVectorByteCount(c.values.size(), c.bits), vector.m_Data.size());
        // Filled with 7 so that the zero-bit case has to write its zeros rather than leave the
        // output alone.
        std::vector<uint32_t> back(c.values.size(), 7);
        UnpackInts(vector, back.data());
        EXPECT_EQ(c.values, back) << "bits " << c.bits;
    }

    const uint16_t narrow[] = {65535, 3, 256};
    PackedBitVectorInt vector;
    PackInts(vector, narrow, 3);
    EXPECT_EQ(16, vector.m_BitSize);
    uint16_t back[3] = {};
    UnpackInts(vector, back);
    EXPECT_EQ(65535, back[0]);
    EXPECT_EQ(3, back[1]);
    EXPECT_EQ(256, back[2]);
}

TEST(PackedBitVector, UnpackRefusesVectorsWhoseBytesDoNotHoldTheItems)
{
    // Each vector breaks one rule. Nine 8-bit items need 9 bytes and have 8; four 16-bit floats
    // need 8 and have 7; two quaternions need 8 and have 7. The wide one has bytes enough for 33
    // bits, but no item may be wider than 32.
    PackedBitVectorInt ints;
    ints.m_NumItems = 9;
    ints.m_BitSize = 8;
    ints.m_Data.resize_initialized(8);
    PackedBitVectorInt wide;
    wide.m_NumItems = 1;
    wide.m_BitSize = 33;
    wide.m_Data.resize_initialized(8);
    PackedBitVectorFloat floats;
    floats.m_NumItems = 4;
    floats.m_BitSize = 16;
    floats.m_Data.resize_initialized(7);
    PackedBitVectorQuat quats;
    quats.m_NumItems = 2;
    quats.m_Data.resize_initialized(7);

    LogCapture log;
    std::vector<uint32_t> out(16, 5);
    UnpackInts(ints, out.data());
    UnpackInts(wide, out.data());
    std::vector<float> floatsOut(16, 5.0f);
    UnpackFloats(floats, floatsOut.data(), 1, 4, 0, -1);
    UnpackQuats(quats, floatsOut.data());
    // A consistent vector asked for more than it holds.
    PackedBitVectorFloat two;
    const float values[] = {1.0f, 2.0f};
    PackFloats(two, values, 1, 4, 2, 8, false);
    // Starting at item 1, two chunks of one would reach a third item, and the vector holds two.
    UnpackFloats(two, floatsOut.data(), 1, 4, 1, 2);

    EXPECT_EQ(std::vector<uint32_t>(16, 5), out);
    EXPECT_EQ(std::vector<float>(16, 5.0f), floatsOut);
    // Five refused calls, one error each. Both outputs must still hold only their filler, so a
    // refusal comes before the first write.
    EXPECT_EQ(5u, log.Messages(kLogTypeError).size());
}

TEST(PackedBitVector, QuaternionHeadersNameTheDroppedComponentAndItsSign)
{
    struct Case
    {
        float q[4];
        uint32_t header;
    };
    // The low two bits of the header are the index of the dropped component, the one largest in
    // magnitude, and 4 is added when it is negative: w = -1 gives 3 + 4 = 7. Components are
    // compared in the order x, y, z, w, and a later one wins only if strictly larger.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f, -1.0f}, 7},
        {{0.5f, 0.5f, 0.5f, 0.5f}, 0},   // ties keep x
        {{0.5f, -0.5f, 0.5f, 0.5f}, 0},  // y ties x
        {{-0.5f, 0.5f, 0.5f, 0.5f}, 4},  // x kept, negative
        {{0.1f, -0.7f, 0.7f, 0.1f}, 5},  // z equal to y does not win
        {{0.1f, 0.6f, -0.7f, 0.38f}, 6}, // z strictly larger
        {{0.7f, 0.1f, 0.1f, 0.7f}, 0},   // w equal to x does not win
        {{0.1f, 0.1f, 0.1f, 0.98f}, 3},
    };
    for (const Case& c : cases)
    {
        PackedBitVectorQuat vector;
        PackQuats(vector, c.q, 1);
        ASSERT_EQ(4u, vector.m_Data.size());
        EXPECT_EQ(c.header, vector.m_Data[0] & 7u) << c.q[0] << " " << c.q[1] << " " << c.q[2] << " " << c.q[3];
    }
}

TEST(PackedBitVector, QuaternionsRoundTripWithinOneThousandth)
{
    std::vector<float> quaternions;
    for (int i = 0; i < 64; ++i)
    {
        float q[4] = {std::sin(i * 1.3f), std::cos(i * 0.7f), std::sin(i * 2.1f + 1.0f), std::cos(i * 0.31f) - 0.2f};
        // The inputs must have unit length, because the dropped component is not stored and can
        // only be rebuilt on that assumption.
        const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (float c : q)
            quaternions.push_back(c / length);
    }
    PackedBitVectorQuat vector;
    PackQuats(vector, quaternions.data(), 64);
    EXPECT_EQ(64u, vector.m_NumItems);
    // Four bytes per quaternion. The header takes 3 of the 32 bits, which leaves 29 for the three
    // kept components.
    EXPECT_EQ(256u, vector.m_Data.size());
    std::vector<float> back(quaternions.size());
    UnpackQuats(vector, back.data());
    // Components within a few 9-bit steps (codes truncate, the dropped one is
    // rebuilt from the others); as rotations within 1e-3.
    for (size_t q = 0; q < 64; ++q)
    {
        double dot = 0.0;
        for (size_t k = q * 4; k < q * 4 + 4; ++k)
        {
            ASSERT_NEAR(quaternions[k], back[k], 4.0 / 511) << k;
            dot += double(quaternions[k]) * back[k];
        }
        // The dot product is compared with its sign. A quaternion and its negation are the same
        // rotation, but a lost sign would give -1 here and fail.
        EXPECT_NEAR(1.0, dot, 1e-3) << q;
    }
}

TEST(PackedBitVector, FloatVectorStoredFormAndTree)
{
    PackedBitVectorFloat vector;
    const float values[] = {1.0f, 3.0f, 2.0f};
    PackFloats(vector, values, 1, 4, 3, 4, false);
    ASSERT_EQ(2u, vector.m_Data.size());

    ByteWriter expected;
    // The stored order is count, range, start, so the 2 comes before the 1. Three 4-bit items make
    // two data bytes, preceded by their length. Padding follows both the data and the bit size,
    // matching the align flags expected in the tree below.
    expected.Put<uint32_t>(3).Put(2.0f).Put(1.0f).Put<int32_t>(2).Put(vector.m_Data[0]).Put(vector.m_Data[1]).Align();
    expected.Put<uint8_t>(4).Align();
    const std::vector<uint8_t> bytes = WriteBinary(vector);
    EXPECT_EQ(expected.Bytes(), bytes);

    TypeTree tree;
    BuildTypeTree(vector, tree);
    EXPECT_STREQ("PackedBitVector", tree.Root().Type());
    EXPECT_EQ((std::vector<std::string>{"m_NumItems", "m_Range", "m_Start", "m_Data", "m_BitSize"}), ChildNames(tree.Root()));
    const TypeTreeIterator data = ChildNamed(tree.Root(), "m_Data");
    EXPECT_STREQ("vector", data.Type());
    EXPECT_TRUE(data.MetaFlags() & kAlignBytesFlag);
    const TypeTreeIterator array = data.FirstChild();
    EXPECT_STREQ("Array", array.Name());
    const TypeTreeIterator element = ChildNamed(array, "data");
    EXPECT_STREQ("UInt8", element.Type());
    const TypeTreeIterator bitSize = ChildNamed(tree.Root(), "m_BitSize");
    EXPECT_STREQ("UInt8", bitSize.Type());
    EXPECT_TRUE(bitSize.MetaFlags() & kAlignBytesFlag);

    PackedBitVectorFloat binary;
    // The same bytes are read once by the fixed layout and once guided by the type tree. Each read
    // must consume all of them, the trailing padding included.
    EXPECT_EQ(bytes.size(), ReadBinary(bytes, binary));
    PackedBitVectorFloat converted;
    EXPECT_EQ(bytes.size(), SafeReadValue(bytes, tree, converted));
    for (const PackedBitVectorFloat* read : {&binary, &converted})
    {
        EXPECT_EQ(3u, read->m_NumItems);
        EXPECT_EQ(4, read->m_BitSize);
        EXPECT_EQ(1.0f, read->m_Start);
        EXPECT_EQ(UnpackAllFloats(vector), UnpackAllFloats(*read));
    }
}

TEST(PackedBitVector, IntVectorStoredFormReadsInEitherByteOrder)
{
    const uint32_t values[] = {5, 1, 7};
    PackedBitVectorInt vector;
    PackInts(vector, values, 3);
    for (bool bigEndian : {false, true})
    {
        ByteWriter laid(bigEndian);
        // The largest value, 7, needs 3 bits, so three items make 9 bits and two bytes. Only the
        // count and the length change with the byte order; the packed data is a run of single
        // bytes and stays the same.
        laid.Put<uint32_t>(3).Put<int32_t>(2).Put(vector.m_Data[0]).Put(vector.m_Data[1]).Align().Put<uint8_t>(3).Align();
        TypeTree tree;
        BuildTypeTree(vector, tree);
        EXPECT_EQ((std::vector<std::string>{"m_NumItems", "m_Data", "m_BitSize"}), ChildNames(tree.Root()));
        PackedBitVectorInt read;
        EXPECT_EQ(laid.Bytes().size(), SafeReadValue(laid.Bytes(), tree, read, bigEndian ? kSwapEndianess : kNoTransferFlags));
        uint32_t back[3] = {};
        UnpackInts(read, back);
        EXPECT_EQ(5u, back[0]);
        EXPECT_EQ(7u, back[2]);
        // Writing is compared only with the little-endian layout, since WriteBinary is called
        // without a swap flag.
        if (!bigEndian)
        {
            EXPECT_EQ(laid.Bytes(), WriteBinary(vector));
        }
    }
}

TEST(PackedBitVector, QuatVectorStoresCountAndBytes)
{
    const float q[] = {0.0f, 0.0f, 0.0f, 1.0f};
    PackedBitVectorQuat vector;
    PackQuats(vector, q, 1);
    ByteWriter expected;
    // No bit size and no padding are expected here: the width is fixed, and four bytes per
    // quaternion keep the length a multiple of four.
    expected.Put<uint32_t>(1).Put<int32_t>(4);
    for (uint8_t b : vector.m_Data)
        expected.Put(b);
    EXPECT_EQ(expected.Bytes(), WriteBinary(vector));
    TypeTree tree;
    BuildTypeTree(vector, tree);
    EXPECT_EQ((std::vector<std::string>{"m_NumItems", "m_Data"}), ChildNames(tree.Root()));
}

TEST(PackedBitVector, CompressionLevelBitSizes)
{
    struct Row
    {
        int level, positions, normals, uvs, colors;
    };
    // Levels 1 to 3 spend fewer and fewer bits. Levels 0 and 4 both give -1 for each attribute, so
    // a caller must check for that before using the value as a bit size.
    const Row rows[] = {{0, -1, -1, -1, -1}, {1, 20, 10, 16, 8}, {2, 16, 8, 10, 6}, {3, 10, 6, 8, 4}, {4, -1, -1, -1, -1}};
    for (const Row& row : rows)
    {
        const MeshCompressionBits bits = GetMeshCompressionBits(row.level);
        EXPECT_EQ(row.positions, bits.positions) << row.level;
        EXPECT_EQ(row.normals, bits.normals) << row.level;
        EXPECT_EQ(row.uvs, bits.uvs) << row.level;
        EXPECT_EQ(row.colors, bits.colors) << row.level;
    }
}
