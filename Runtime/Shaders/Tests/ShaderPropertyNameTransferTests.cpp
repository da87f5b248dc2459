/*
 * Writes a record holding a property name and a number, reads it back and inspects its type tree,
 * to pin down that a name is stored as text and not as its id. One Transfer method serves binary
 * writing, both ways of reading and the type tree. The number after the name shows whether a
 * reader stopped at the right byte.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/ShaderPropertyNameTransfer.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
// An owner of a property-name field.
struct NamedPropertyRecord
{
    FastPropertyName name;
    // Follows the name directly, so a wrong length or missing padding makes it read back wrong.
    int32_t after = 0;

    static const char* GetTypeString() { return "NamedPropertyRecord"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(name);
        TRANSFER(after);
    }
};

class ShaderPropertyNameTransferTest : public ShaderRegistriesTest
{
};
} // namespace

TEST_F(ShaderPropertyNameTransferTest, StoredAsLengthBytesAndPadding)
{
    struct Case
    {
        const char* text;
        size_t padding;
    };
    // Padding brings the text to a multiple of four: "_Color" has 6 characters and needs 2 more,
    // "_Glossiness" has 11 and needs 1, and "_MainTex" has 8 and needs none.
    for (const Case& c : {Case{"_MainTex", 0}, Case{"_Color", 2}, Case{"_Glossiness", 1}, Case{"_Cutoff", 1}, Case{"_Q", 2}, Case{"", 0}})
    {
        SCOPED_TRACE(c.text);
        NamedPropertyRecord record;
        record.name.Init(c.text);
        record.after = 0x55AA;
        const std::vector<uint8_t> bytes = WriteBinary(record);
        const size_t length = std::strlen(c.text);
        // Length field, text, padding and the number: "_Color" gives 4 + 6 + 2 + 4 = 16 bytes.
        ASSERT_EQ(bytes.size(), 4 + length + c.padding + 4);
        int32_t storedLength = 0;
        std::memcpy(&storedLength, bytes.data(), 4);
        EXPECT_EQ(storedLength, static_cast<int32_t>(length));
        EXPECT_EQ(std::memcmp(bytes.data() + 4, c.text, length), 0);
        for (size_t i = 0; i < c.padding; ++i)
            EXPECT_EQ(bytes[4 + length + i], 0);

        NamedPropertyRecord read;
        EXPECT_EQ(ReadBinary(bytes, read), bytes.size());
        EXPECT_EQ(read.name, record.name);
        EXPECT_EQ(read.after, 0x55AA);
    }
}

TEST_F(ShaderPropertyNameTransferTest, TypeTreeIsAnAlignedString)
{
    NamedPropertyRecord record;
    TypeTree tree;
    BuildTypeTree(record, tree);
    const TypeTreeIterator name = tree.Root().FindByPath("name");
    ASSERT_TRUE(name);
    EXPECT_STREQ(name.Type(), "string");
    const TypeTreeIterator array = name.FirstChild();
    ASSERT_TRUE(array);
    EXPECT_STREQ(array.Name(), "Array");
    // The alignment flag sits on the array inside the string, not on the string node itself.
    EXPECT_EQ(array.MetaFlags() & kAlignBytesFlag, kAlignBytesFlag);
    EXPECT_STREQ(array.FindByPath("data").Type(), "char");
    EXPECT_EQ(array.FindByPath("data").ByteSize(), 1);
}

TEST_F(ShaderPropertyNameTransferTest, UnknownNameReadTwiceGivesOneId)
{
    ByteWriter stored;
    stored.Text("_NeverSeenBeforeProperty").Put<int32_t>(7);
    NamedPropertyRecord typeSource;
    TypeTree tree;
    BuildTypeTree(typeSource, tree);

    NamedPropertyRecord first;
    NamedPropertyRecord second;
    ReadBinary(stored.Bytes(), first);
    // This read goes by the type tree while the one before it goes straight through the bytes.
    // Both must intern the text and arrive at the same id.
    SafeReadValue(stored.Bytes(), tree, second);
    ASSERT_TRUE(first.name.IsValid());
    EXPECT_FALSE(first.name.IsBuiltin());
    EXPECT_EQ(first.name, second.name);
    EXPECT_STREQ(first.name.GetName(), "_NeverSeenBeforeProperty");
    EXPECT_EQ(second.after, 7);
}

TEST_F(ShaderPropertyNameTransferTest, NoNameRoundTripsAsNoName)
{
    NamedPropertyRecord record;
    NamedPropertyRecord read;
    // Starts with a real name, so the check proves that reading an empty text clears the old one.
    read.name.Init("_Color");
    ReadBinary(WriteBinary(record), read);
    EXPECT_FALSE(read.name.IsValid());
}
