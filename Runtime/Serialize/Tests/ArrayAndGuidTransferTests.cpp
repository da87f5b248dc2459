/*
 * Sends one-field structs through the binary writer, the binary reader and the type-tree-driven
 * SafeReadValue, then compares values or exact bytes. A tree built from one struct describes the
 * stored bytes, so data written by one struct can be read into another whose fields have the same
 * names. Targets that are filled beforehand show whether a read replaces or keeps what was there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/ContainerTransfers.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Utilities/Guid.h"

// The array and GUID transfers the engine's settings classes share: byte,
// int and string arrays and the four GUID words, in each transfer kind.
namespace
{
struct ByteArray
{
    dynamic_array<uint8_t> m_Bytes{kMemDefault};
    static const char* GetTypeString() { return "ByteArray"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { TRANSFER(m_Bytes); }
};

struct IntArray
{
    dynamic_array<int32_t> m_Values{kMemDefault};
    static const char* GetTypeString() { return "IntArray"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { TRANSFER(m_Values); }
};

struct StringVector
{
    std::vector<core::string> m_Names;
    static const char* GetTypeString() { return "StringVector"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { TRANSFER(m_Names); }
};

struct HasGuid
{
    GUID m_Guid;
    static const char* GetTypeString() { return "HasGuid"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { TRANSFER(m_Guid); }
};

// A GUID as a file without its third word stored it.
struct ThreeWordGuid
{
    uint32_t words[3] = {};
    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(words[0], "data[0]");
        transfer.Transfer(words[1], "data[1]");
        // The third stored word is named "data[3]", so "data[2]" is absent from the tree. A read
        // by name has to send this word to the last slot, not to the third.
        transfer.Transfer(words[2], "data[3]");
    }
};
struct HasThreeWordGuid
{
    ThreeWordGuid m_Guid;
    // Gives the same type name as HasGuid, so the stored and the reading side differ only in the
    // missing word.
    static const char* GetTypeString() { return "HasGuid"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { TRANSFER(m_Guid); }
};

TEST(ArrayTransfers, AStoredEmptyByteArrayEmptiesAFilledOne)
{
    ByteArray stored;
    TypeTree tree;
    BuildTypeTree(stored, tree);
    ByteArray filled;
    for (uint8_t b : {1, 2, 3})
        filled.m_Bytes.push_back(b);
    // The stored data is just a count of 0; the read has to act on it and drop the three old
    // bytes.
    SafeReadValue(WriteBinary(stored), tree, filled);
    EXPECT_TRUE(filled.m_Bytes.empty());

    // The binary reader alike.
    for (uint8_t b : {1, 2, 3})
        filled.m_Bytes.push_back(b);
    ReadBinary(WriteBinary(stored), filled);
    EXPECT_TRUE(filled.m_Bytes.empty());
}

TEST(ArrayTransfers, AnIntArrayOfTheOtherByteOrderReadsSwapped)
{
    IntArray stored;
    TypeTree tree;
    // Built from an empty array, yet used below to read three elements: the tree describes the
    // layout, while the count comes from the data.
    BuildTypeTree(stored, tree);
    // Count and elements are written high byte first. Without swapping, the count 3 would be read
    // as 0x03000000 on a little-endian machine and refused.
    ByteWriter big(true);
    big.Put<int32_t>(3).Put<int32_t>(1).Put<int32_t>(-2).Put<int32_t>(0x01020304);
    IntArray read;
    SafeReadValue(big.Bytes(), tree, read, kSwapEndianess);
    ASSERT_EQ(read.m_Values.size(), 3u);
    EXPECT_EQ(read.m_Values[0], 1);
    EXPECT_EQ(read.m_Values[1], -2);
    EXPECT_EQ(read.m_Values[2], 0x01020304);
}

TEST(ArrayTransfers, AStringVectorIsWrittenWithLengthsAndPadding)
{
    StringVector value;
    value.m_Names = {core::string("a"), core::string("xyz")};
    const std::vector<uint8_t> bytes = WriteBinary(value);
    // Count 2 takes 4 bytes; length 1, 'a' and three padding bytes take 8; length 3, "xyz" and one
    // padding byte take 8. That makes 20 bytes, with each string starting on a multiple of 4.
    const std::vector<uint8_t> expected = {2, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0, 3, 0, 0, 0, 'x', 'y', 'z', 0};
    EXPECT_EQ(bytes, expected);
    StringVector read;
    EXPECT_EQ(ReadBinary(bytes, read), bytes.size());
    ASSERT_EQ(read.m_Names.size(), 2u);
    EXPECT_EQ(read.m_Names[1], "xyz");
}

TEST(ArrayTransfers, AnOverlongCountIsRefusedBeforeAnyResize)
{
    LogCapture log;
    StringVector strings;
    TypeTree tree;
    BuildTypeTree(strings, tree);
    ByteWriter bytes;
    // Claims 0x40000000 elements while only 5 bytes follow the count.
    bytes.Put<uint32_t>(0x40000000u).Put<uint32_t>(1).Put<uint8_t>('a');
    StringVector read;
    SafeReadValue(bytes.Bytes(), tree, read);
    EXPECT_TRUE(read.m_Names.empty());
    ByteArray byteArray;
    ReadBinary(bytes.Bytes(), byteArray);
    EXPECT_TRUE(byteArray.m_Bytes.empty()) << "a billion bytes from nine";
    // An array can be empty and still own a huge buffer, so the capacity is checked too: it would
    // reveal a resize made before the count was refused.
    EXPECT_LT(byteArray.m_Bytes.capacity(), 1024u);
}

TEST(GuidTransfers, TheFourWordsByNameAndAMissingOneKeepsItsValue)
{
    HasGuid value;
    value.m_Guid.data[0] = 0x11111111;
    value.m_Guid.data[1] = 0x22222222;
    value.m_Guid.data[2] = 0x33333333;
    value.m_Guid.data[3] = 0x44444444;
    TypeTree tree;
    BuildTypeTree(value, tree);
    const std::vector<uint8_t> bytes = WriteBinary(value);
    // Four 32-bit words with no count and no padding.
    ASSERT_EQ(bytes.size(), 16u);
    HasGuid read;
    SafeReadValue(bytes, tree, read);
    EXPECT_EQ(read.m_Guid, value.m_Guid);

    // The stored words 7, 8 and 9 belong to slots 0, 1 and 3.
    HasThreeWordGuid stored;
    stored.m_Guid.words[0] = 7;
    stored.m_Guid.words[1] = 8;
    stored.m_Guid.words[2] = 9;
    BuildTypeTree(stored, tree);
    // Starts from a complete GUID, so a word that was kept can be told from one that was zeroed.
    HasGuid kept = value;
    SafeReadValue(WriteBinary(stored), tree, kept);
    EXPECT_EQ(kept.m_Guid.data[0], 7u);
    EXPECT_EQ(kept.m_Guid.data[1], 8u);
    EXPECT_EQ(kept.m_Guid.data[2], 0x33333333u) << "not stored: kept";
    EXPECT_EQ(kept.m_Guid.data[3], 9u);
}
} // namespace
