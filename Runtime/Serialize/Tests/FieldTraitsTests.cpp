/*
 * Checks how SharedString and Hash128 fields are stored and read back. ConstantFields supplies the
 * value under test. PlainFields describes the same two string fields with core::string and has no
 * hash, so it serves both as the expected byte prefix and as older data that lacks a field. Values
 * are turned into a type tree and a byte buffer by the support helpers, then come back through the
 * plain binary reader or through the SafeReader, which also needs the tree.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Serialize/Hash128Transfer.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/SharedStringTraits.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
struct ConstantFields
{
    SharedString name;
    std::vector<SharedString> names;
    Hash128 hash;

    static const char* GetTypeString() { return "ConstantFields"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(name);
        TRANSFER(names);
        transfer.Align();
        TRANSFER(hash);
    }
};

struct PlainFields
{
    core::string name;
    std::vector<core::string> names;

    // The same type name as ConstantFields, because this record also acts as stored data that is
    // read into a ConstantFields.
    static const char* GetTypeString() { return "ConstantFields"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(name);
        TRANSFER(names);
        // Ends with the alignment that ConstantFields does before its hash, so the size of this
        // form is also the offset at which the hash starts.
        transfer.Align();
    }
};

ConstantFields MakeConstantFields()
{
    ConstantFields value;
    value.name.Assign("Transform", kMemString); // a common string
    value.names.resize(2);
    value.names[0].Assign("alpha", kMemString);
    value.names[1].Assign("be", kMemString);
    // Taken low byte first, the two words spell the bytes 0 to 15, so byte i of the stored hash
    // must equal i.
    value.hash = Hash128(0x0706050403020100ull, 0x0F0E0D0C0B0A0908ull);
    return value;
}

TEST(FieldTraits, ConstantStringsAreStoredAsStringsAndHashesAsSixteenBytes)
{
    ConstantFields value = MakeConstantFields();
    TypeTree tree;
    BuildTypeTree(value, tree);
    const TypeTreeIterator name = tree.Root().FindByPath("name");
    ASSERT_TRUE(name);
    EXPECT_STREQ(name.Type(), "string");
    EXPECT_STREQ(name.FirstChild().Type(), "Array");
    const TypeTreeIterator names = tree.Root().FindByPath("names");
    ASSERT_TRUE(names);
    EXPECT_STREQ(names.Type(), "vector");
    const TypeTreeIterator hash = tree.Root().FindByPath("hash");
    ASSERT_TRUE(hash);
    EXPECT_STREQ(hash.Type(), "Hash128");
    int count = 0;
    for (TypeTreeIterator byte = hash.FirstChild(); byte; byte = byte.Next(), ++count)
    {
        EXPECT_STREQ(byte.Name(), ("bytes[" + std::to_string(count) + "]").c_str());
        EXPECT_STREQ(byte.Type(), "UInt8");
        EXPECT_EQ(byte.ByteSize(), 1);
    }
    EXPECT_EQ(count, 16);

    // The binary form is that of plain strings, then the hash's bytes in order.
    PlainFields plain{core::string("Transform"), {core::string("alpha"), core::string("be")}};
    std::vector<uint8_t> bytes = WriteBinary(value);
    const std::vector<uint8_t> plainBytes = WriteBinary(plain);
    ASSERT_EQ(bytes.size(), plainBytes.size() + 16);
    EXPECT_TRUE(std::equal(plainBytes.begin(), plainBytes.end(), bytes.begin()));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bytes[plainBytes.size() + i], i);
}

TEST(FieldTraits, ConstantStringsAndHashesReadBackThroughBothReaders)
{
    RegisterDefaultSafeReadConverters();
    ConstantFields value = MakeConstantFields();
    TypeTree tree;
    BuildTypeTree(value, tree);
    const std::vector<uint8_t> bytes = WriteBinary(value);
    for (bool safe : {false, true})
    {
        ConstantFields read;
        // Both readers must consume the whole buffer. The plain reader gets no tree and relies on
        // the field order alone.
        EXPECT_EQ(safe ? SafeReadValue(bytes, tree, read) : ReadBinary(bytes, read), bytes.size()) << safe;
        EXPECT_STREQ(read.name.c_str(), "Transform");
        ASSERT_EQ(read.names.size(), 2u);
        EXPECT_STREQ(read.names[0].c_str(), "alpha");
        EXPECT_STREQ(read.names[1].c_str(), "be");
        EXPECT_EQ(read.hash, value.hash);
    }
    // A field the data does not hold stays as it was.
    PlainFields older{core::string("x"), {}};
    TypeTree olderTree;
    BuildTypeTree(older, olderTree);
    ConstantFields read;
    // A marker set before the read: the older tree has no hash node, so this value must survive
    // while name is replaced by "x".
    read.hash = Hash128(1, 2);
    SafeReadValue(WriteBinary(older), olderTree, read);
    EXPECT_STREQ(read.name.c_str(), "x");
    EXPECT_EQ(read.hash, Hash128(1, 2));
}
} // namespace
