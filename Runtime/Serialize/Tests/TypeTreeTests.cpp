/*
 * Checks the common-string table and then type trees from building to storage. Small structs with
 * Transfer routines go through BuildTypeTree, and the resulting nodes are checked by index for
 * names, sizes, flags and numbers. Trees are also written and read back in blob and recursive
 * form, in both byte orders, and damaged or oversized input must be refused. Node indices follow
 * the order of the fields inside Transfer, so adding or moving a field there shifts the numbers
 * the tests expect.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/CommonStrings.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/TypeTreeIO.h"

namespace
{
struct ByteAndInt
{
    uint8_t m_Flag = 0;
    int32_t m_Count = 0;
    static const char* GetTypeString() { return "ByteAndInt"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Flag);
        // The alignment point marks the field before it: m_Flag's node gets kAlignBytesFlag, while
        // m_Count's flags stay 0.
        transfer.Align();
        TRANSFER(m_Count);
    }
};

struct Inner
{
    float m_X = 0;
    double m_Y = 0;
    static const char* GetTypeString() { return "Inner"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The version goes to the node of the Inner object itself, not to its fields; inside Outer
        // that is node 2.
        transfer.SetVersion(3);
        TRANSFER(m_X);
        TRANSFER(m_Y);
    }
};

struct Outer
{
    int16_t m_Short = 0;
    Inner m_Inner;
    dynamic_array<int32_t> m_Values;
    static const char* GetTypeString() { return "Outer"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Short);
        TRANSFER(m_Inner);
        TRANSFER(m_Values);
    }
};

// Puts a field with kUnnumberedField before a plain one, to show what the flag does to the nested
// fields and to the numbering after it.
struct Unnumbered
{
    Inner m_Hidden;
    int32_t m_Next = 0;
    static const char* GetTypeString() { return "Unnumbered"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Hidden, "m_Hidden", kUnnumberedField);
        TRANSFER(m_Next);
    }
};

struct Empty
{
    static const char* GetTypeString() { return "Empty"; }
    template <class TransferFunction> void Transfer(TransferFunction&) {}
};

struct Named
{
    core::string m_Name;
    static const char* GetTypeString() { return "Named"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { TRANSFER(m_Name); }
};

// Joins type and name as "type name", so that one comparison covers both texts of a node.
std::string NodeText(const TypeTree& tree, size_t index)
{
    const TypeTreeIterator node(&tree, index);
    return std::string(node.Type()) + " " + node.Name();
}
} // namespace

TEST(CommonStrings, TableHoldsTheFixedOffsets)
{
    const char* table = GetCommonStringTable();
    // The last name starts at 1138 and has 13 characters, so its NUL is at 1151; byte 1152 is one
    // more NUL, which serves as the empty string and makes the size 1153.
    EXPECT_EQ(kCommonStringTableSize, 1153u);
    EXPECT_STREQ(table + 0, "AABB");
    EXPECT_STREQ(table + 222, "int");
    EXPECT_STREQ(table + 840, "string");
    EXPECT_STREQ(table + 1051, "Type*");
    EXPECT_STREQ(table + 1138, "m_PrefabAsset");
    EXPECT_STREQ(table + 1152, "");

    // The copy has an address outside the table, so this lookup can only succeed by comparing
    // text. The next one passes a pointer that is already the table entry.
    const std::string copy = "unsigned int";
    EXPECT_EQ(FindCommonString(copy.c_str()), table + 934);
    EXPECT_EQ(FindCommonString(table + 934), table + 934);
    EXPECT_EQ(FindCommonString(""), table + 1152);
    EXPECT_EQ(FindCommonString("m_NotCommon"), nullptr);
    EXPECT_EQ(FindCommonString(nullptr), nullptr);
}

TEST(TypeTree, NamesWithTheTopBitReadFromTheCommonTable)
{
    TypeTree tree;
    // 0xDE is 222, the table offset of "int"; the top bit selects the common table.
    EXPECT_STREQ(tree.GetNameForOffset(0x800000DEu), "int");
    // 5000 lies past the 1153 bytes of the table and gives an empty text instead of a read outside
    // it.
    EXPECT_STREQ(tree.GetNameForOffset(kCommonStringFlag | 5000u), "");

    const std::string copy = "m_Name";
    EXPECT_EQ(tree.StoreName(copy.c_str()), kCommonStringFlag | 427u);
    EXPECT_EQ(tree.StoreName("m_Speed"), 0u);
    // "m_Speed" takes 7 characters and a NUL, so the next name starts at 8. "m_Mass" adds 7 bytes,
    // which makes 15 in total, and storing "m_Speed" again adds nothing.
    EXPECT_EQ(tree.StoreName("m_Mass"), 8u);
    EXPECT_EQ(tree.StoreName("m_Speed"), 0u);
    EXPECT_EQ(tree.StringBuffer().size(), 15u);
    EXPECT_STREQ(tree.GetNameForOffset(8), "m_Mass");
}

TEST(TypeTree, IteratorsFollowDepthLevels)
{
    // Nodes must be appended in pre-order, each parent directly followed by its whole subtree. The
    // indices 0 to 5 get the levels 0, 1, 2, 2, 1, 2, and the iterators work from these levels
    // alone.
    TypeTree tree;
    // root { a { a1 a2 } b { b1 } }
    const size_t a = tree.AppendChild(0);
    tree.AppendChild(a);
    const size_t a2 = tree.AppendChild(a);
    const size_t b = tree.AppendChild(0);
    const size_t b1 = tree.AppendChild(b);
    const char* names[] = {"Base", "a", "a1", "a2", "b", "b1"};
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
        tree.GetNode(i).m_NameStrOffset = tree.StoreName(names[i]);

    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(root.FirstChild().GetIndex(), a);
    EXPECT_EQ(root.FirstChild().Next().GetIndex(), b);
    // The node after a2 is b at level 1, which ends the search before b1 at level 2 is reached.
    EXPECT_TRUE(TypeTreeIterator(&tree, a2).Next().IsNull()) << "the last child has no next sibling under another parent";
    EXPECT_EQ(TypeTreeIterator(&tree, b1).Parent().GetIndex(), b);
    EXPECT_TRUE(root.Parent().IsNull());
    EXPECT_EQ(root.FirstChild().Last().GetIndex(), b);
    EXPECT_EQ(root.FindByPath("a.a2").GetIndex(), a2);
    EXPECT_EQ(root.FindByPath("b.b1").GetIndex(), b1);
    EXPECT_TRUE(root.FindByPath("a.b1").IsNull());
    // A path part must match a whole name: "a" is only a prefix of a1 and a2.
    EXPECT_TRUE(root.FindByPath("a.a").IsNull());
}

TEST(TypeTreeBuilder, ByteFollowedByAlignmentPoint)
{
    ByteAndInt value;
    TypeTree tree;
    BuildTypeTree(value, tree);
    ASSERT_EQ(tree.GetNodeCount(), 3u);
    EXPECT_EQ(NodeText(tree, 0), "ByteAndInt Base");
    EXPECT_EQ(NodeText(tree, 1), "UInt8 m_Flag");
    EXPECT_EQ(NodeText(tree, 2), "int m_Count");
    // 1 byte for the flag and 4 for the count give 5; the bytes skipped by the alignment point
    // show up in the flags instead.
    EXPECT_EQ(tree.GetNode(0).m_ByteSize, 5) << "padding is not counted";
    EXPECT_EQ(tree.GetNode(1).m_ByteSize, 1);
    EXPECT_EQ(tree.GetNode(1).m_MetaFlag, kAlignBytesFlag);
    EXPECT_EQ(tree.GetNode(0).m_MetaFlag, kAnyChildUsesAlignBytesFlag);
    EXPECT_EQ(tree.GetNode(2).m_MetaFlag, 0u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tree.GetNode(i).m_Index, i);
    // Byte offsets are positions in the object in memory, so unlike m_ByteSize they do include the
    // compiler's padding.
    EXPECT_EQ(tree.GetByteOffset(1), static_cast<int32_t>(offsetof(ByteAndInt, m_Flag)));
    EXPECT_EQ(tree.GetByteOffset(2), static_cast<int32_t>(offsetof(ByteAndInt, m_Count)));
}

TEST(TypeTreeBuilder, NestedClassAndArray)
{
    Outer value;
    TypeTree tree;
    BuildTypeTree(value, tree);
    const char* expected[] = {"Outer Base", "SInt16 m_Short", "Inner m_Inner", "float m_X",  "double m_Y",
                              "vector m_Values", "Array Array", "int size", "int data"};
    ASSERT_EQ(tree.GetNodeCount(), 9u);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(NodeText(tree, i), expected[i]);
    // A float of 4 and a double of 8 bytes give 12, whatever padding the struct has in memory.
    EXPECT_EQ(tree.GetNode(2).m_ByteSize, 12);
    EXPECT_EQ(tree.GetNode(2).m_Version, 3);
    EXPECT_EQ(tree.GetNode(3).m_Level, 2);
    EXPECT_EQ(tree.GetNode(6).m_TypeFlags, kTypeFlagArray);
    // -1 stands for a size that depends on the data, here on the number of elements.
    EXPECT_EQ(tree.GetNode(6).m_ByteSize, -1);
    EXPECT_EQ(tree.GetNode(7).m_ByteSize, 4);
    EXPECT_EQ(tree.GetNode(5).m_ByteSize, -1);
    EXPECT_EQ(tree.GetNode(0).m_ByteSize, -1) << "a variable-sized descendant makes every ancestor variable";
    EXPECT_EQ(tree.GetNode(6).m_MetaFlag, kAlignBytesFlag) << "containers align after their Array";
    EXPECT_EQ(tree.GetNode(5).m_MetaFlag, kAnyChildUsesAlignBytesFlag);
    EXPECT_EQ(tree.GetNode(0).m_MetaFlag, kAnyChildUsesAlignBytesFlag);
    // Offsets count from the start of the root object, so a nested field adds the offset of the
    // struct that holds it.
    EXPECT_EQ(tree.GetByteOffset(3), static_cast<int32_t>(offsetof(Outer, m_Inner) + offsetof(Inner, m_X)));
    EXPECT_EQ(tree.GetByteOffset(7), -1) << "the count is a temporary outside the object";
    EXPECT_EQ(tree.GetByteOffset(6), -1);
}

TEST(TypeTreeBuilder, StringHoldsAnArrayOfChars)
{
    Named value;
    TypeTree tree;
    BuildTypeTree(value, tree);
    ASSERT_EQ(tree.GetNodeCount(), 5u);
    EXPECT_EQ(NodeText(tree, 1), "string m_Name");
    EXPECT_EQ(NodeText(tree, 2), "Array Array");
    EXPECT_EQ(NodeText(tree, 4), "char data");
    // The string's Array node has its own kHideInEditor and also the alignment flag. Only the
    // first passes to the children, because the alignment is applied after the whole array.
    EXPECT_EQ(tree.GetNode(2).m_MetaFlag, kHideInEditor | kAlignBytesFlag);
    EXPECT_EQ(tree.GetNode(4).m_MetaFlag, kHideInEditor) << "children inherit the Array's flags";
    EXPECT_EQ(tree.GetNode(1).m_MetaFlag, kAnyChildUsesAlignBytesFlag);
}

TEST(TypeTreeBuilder, UnnumberedFieldsUnderFlag0x20)
{
    Unnumbered value;
    TypeTree tree;
    BuildTypeTree(value, tree, kTypeTreeSkipUnnumberedFields);
    ASSERT_EQ(tree.GetNodeCount(), 5u);
    // With the option the indices run 0, -1, -1, -1, 1: the hidden subtree uses up no number.
    // Without it, below, each index equals the node's position.
    EXPECT_EQ(tree.GetNode(0).m_Index, 0);
    EXPECT_EQ(tree.GetNode(1).m_Index, -1);
    EXPECT_EQ(tree.GetNode(2).m_Index, -1) << "nested fields inherit 0x1000";
    EXPECT_EQ(tree.GetNode(2).m_MetaFlag, kUnnumberedField);
    EXPECT_EQ(tree.GetNode(3).m_Index, -1);
    EXPECT_EQ(tree.GetNode(4).m_Index, 1) << "the next field takes the next unused number";

    BuildTypeTree(value, tree);
    EXPECT_EQ(tree.GetNode(1).m_Index, 1);
    EXPECT_EQ(tree.GetNode(4).m_Index, 4);
}

TEST(TypeTreeBuilder, EmptyClassHasByteSizeZero)
{
    Empty value;
    TypeTree tree;
    BuildTypeTree(value, tree);
    ASSERT_EQ(tree.GetNodeCount(), 1u);
    // A class without fields has the known size 0, which differs from the -1 of a variable size.
    EXPECT_EQ(tree.GetNode(0).m_ByteSize, 0);
}

TEST(TypeTreeBlob, RoundTripsInBothByteOrders)
{
    Outer value;
    TypeTree tree;
    BuildTypeTree(value, tree);
    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> blob;
        WriteTypeTreeBlob(tree, blob, swap);
        // The blob is an 8-byte header, 24 bytes per node and then the string buffer. For the 9
        // nodes here, the names start at 8 + 216 = 224.
        EXPECT_EQ(blob.size(), 8 + tree.GetNodeCount() * 24 + tree.StringBuffer().size());
        TypeTree read;
        const uint8_t* cursor = blob.data();
        ASSERT_TRUE(ReadTypeTreeBlob(read, cursor, blob.data() + blob.size(), swap));
        EXPECT_EQ(cursor, blob.data() + blob.size());
        EXPECT_TRUE(read.IsEqualLayout(tree));
        EXPECT_EQ(read.GetByteOffset(3), -1) << "the blob stores no byte offsets";
    }
    dynamic_array<uint8_t> little;
    dynamic_array<uint8_t> big;
    WriteTypeTreeBlob(tree, little, false);
    WriteTypeTreeBlob(tree, big, true);
    // The count 9 fits in one byte, so reversing the four bytes moves it from the first place to
    // the last.
    EXPECT_EQ(big[3], little[0]) << "the node count is byte-swapped";
}

TEST(TypeTreeBlob, RefusesSizesBeyondTheDataAndBadNames)
{
    Named value;
    TypeTree tree;
    BuildTypeTree(value, tree);
    dynamic_array<uint8_t> blob;
    WriteTypeTreeBlob(tree, blob, false);

    TypeTree read;
    const uint8_t* cursor = blob.data();
    EXPECT_FALSE(ReadTypeTreeBlob(read, cursor, blob.data() + blob.size() - 1, false)) << "one byte short";
    // A refused read leaves the cursor where it was; only a successful one moves it past the blob.
    EXPECT_EQ(cursor, blob.data());

    // One damaged field of an otherwise good blob. In a node record the level is at byte 2, the
    // type name offset at byte 4 and the name offset at byte 8.
    struct Case
    {
        size_t node;
        size_t field; // byte offset inside the node record
        uint32_t value;
    };
    const Case cases[] = {
        {0, 4, kCommonStringFlag | 1153u},                                   // past the common table
        {1, 8, static_cast<uint32_t>(tree.StringBuffer().size())},          // past the own buffer
        {0, 8, 0x7FFFFFF0u},                                                 // far past it
        {2, 2, 7},                                                           // a level that skips levels
        {0, 2, 1},                                                           // a root below level 0
    };
    for (const Case& c : cases)
    {
        // Each case starts from a fresh copy, so that exactly one defect is in the data when the
        // read is refused.
        dynamic_array<uint8_t> bad(blob);
        uint8_t* record = bad.data() + 8 + c.node * 24;
        // The level is a single byte. A four-byte copy at offset 2 would also overwrite the start
        // of the type name offset at 4, and the refusal could then come from the wrong field.
        if (c.field == 2)
            record[2] = static_cast<uint8_t>(c.value);
        else
            std::memcpy(record + c.field, &c.value, 4);
        cursor = bad.data();
        EXPECT_FALSE(ReadTypeTreeBlob(read, cursor, bad.data() + bad.size(), false)) << "node " << c.node << " field " << c.field;
    }

    // An own name whose NUL lies outside the buffer.
    TypeTree own;
    // This is the only own text, so the last byte of the blob is its NUL; replacing that byte
    // leaves the name without an end.
    own.GetNode(0).m_NameStrOffset = own.StoreName("m_Custom");
    dynamic_array<uint8_t> unterminated;
    WriteTypeTreeBlob(own, unterminated, false);
    unterminated.back() = 'x';
    cursor = unterminated.data();
    EXPECT_FALSE(ReadTypeTreeBlob(read, cursor, unterminated.data() + unterminated.size(), false));

    // A node count whose size overflows 32 bits, and a tree without a root.
    for (uint32_t count : {0x0AAAAAABu, 0u})
    {
        dynamic_array<uint8_t> bad(blob);
        // 0x0AAAAAAB nodes of 24 bytes are 2^32 + 8 bytes. Computed in 32 bits this would wrap to
        // 8 and seem to fit the data.
        std::memcpy(bad.data(), &count, 4);
        cursor = bad.data();
        EXPECT_FALSE(ReadTypeTreeBlob(read, cursor, bad.data() + bad.size(), false)) << count;
    }
}

TEST(TypeTreeRecursive, RoundTripsForEveryFormatVersion)
{
    Outer value;
    TypeTree tree;
    BuildTypeTree(value, tree);
    for (int version : {2, 3, 5, 9, 11})
        for (bool swap : {false, true})
        {
            dynamic_array<uint8_t> bytes;
            WriteTypeTreeRecursive(tree, bytes, version, swap);
            TypeTree read;
            const uint8_t* cursor = bytes.data();
            ASSERT_TRUE(ReadTypeTreeRecursive(read, cursor, bytes.data() + bytes.size(), version, swap)) << version;
            EXPECT_EQ(cursor, bytes.data() + bytes.size());
            ASSERT_EQ(read.GetNodeCount(), tree.GetNodeCount());
            for (size_t i = 0; i < tree.GetNodeCount(); ++i)
            {
                // The fields are compared one by one because IsEqualLayout would fail for version
                // 3: that form brings back neither index nor meta flags, which read as -1 and 0.
                EXPECT_EQ(NodeText(read, i), NodeText(tree, i));
                EXPECT_EQ(read.GetNode(i).m_Level, tree.GetNode(i).m_Level);
                EXPECT_EQ(read.GetNode(i).m_ByteSize, tree.GetNode(i).m_ByteSize);
                EXPECT_EQ(read.GetNode(i).m_Version, tree.GetNode(i).m_Version);
                EXPECT_EQ(read.GetNode(i).m_Index, version == 3 ? -1 : tree.GetNode(i).m_Index);
                EXPECT_EQ(read.GetNode(i).m_MetaFlag, version == 3 ? 0u : tree.GetNode(i).m_MetaFlag);
            }
        }
}

TEST(TypeTreeRecursive, OldIntegerNamesReadAsTheCurrentOnes)
{
    ByteWriter data;
    for (const char* text : {"SInt32", "m_A"})
        for (const char* p = text;; ++p)
        {
            // The character is written before the test for 0, so the terminating NUL goes into the
            // data too.
            data.Put<char>(*p);
            if (*p == 0)
                break;
        }
    // Six 32-bit values after the two names complete this hand-written node.
    data.Put<int32_t>(4).Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(1).Put<int32_t>(0).Put<int32_t>(0);
    TypeTree read;
    const uint8_t* cursor = data.Bytes().data();
    ASSERT_TRUE(ReadTypeTreeRecursive(read, cursor, data.Bytes().data() + data.Bytes().size(), 9, false));
    EXPECT_STREQ(read.Root().Type(), "int");
    // The replaced name is stored as a reference to the common table, where "int" is at 222, and
    // not in the tree's own buffer.
    EXPECT_EQ(read.GetNode(0).m_TypeStrOffset, kCommonStringFlag | 222u);

    TypeTree truncated;
    // The first three bytes are "SIn", with no NUL before the end.
    cursor = data.Bytes().data();
    EXPECT_FALSE(ReadTypeTreeRecursive(truncated, cursor, data.Bytes().data() + 3, 9, false)) << "a name that runs past the end";
}

namespace
{
// A root with `children` leaf children, or a chain `depth` levels deep.
dynamic_array<uint8_t> RecursiveTreeBytes(int children, int depth)
{
    TypeTree tree;
    size_t parent = 0;
    for (int i = 0; i < depth; ++i)
        parent = tree.AppendChild(parent);
    // These go directly under the root after the chain, so the nodes stay in pre-order even if
    // both arguments are above zero.
    for (int i = 0; i < children; ++i)
        tree.AppendChild(0);
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
        tree.GetNode(i).m_TypeStrOffset = tree.StoreName("int");
    dynamic_array<uint8_t> bytes;
    WriteTypeTreeRecursive(tree, bytes, 9, false);
    return bytes;
}

// Tells only whether the bytes are accepted. Format version 9 and the unswapped order must match
// what RecursiveTreeBytes writes.
bool ReadRecursive(const dynamic_array<uint8_t>& bytes)
{
    TypeTree tree;
    const uint8_t* cursor = bytes.data();
    return ReadTypeTreeRecursive(tree, cursor, bytes.data() + bytes.size(), 9, false);
}
} // namespace

TEST(TypeTreeRecursive, ChildAndDepthLimits)
{
    // The capture has to exist before the first read, so that the count of 0 below covers both
    // accepted trees.
    LogCapture log;
    EXPECT_TRUE(ReadRecursive(RecursiveTreeBytes(5000, 0)));
    EXPECT_TRUE(ReadRecursive(RecursiveTreeBytes(0, 49)));
    EXPECT_EQ(log.Count(), 0u);

    // Each tree is one step past a limit: 5001 children of one node, and 50 nodes below the root,
    // which makes 51 levels.
    EXPECT_FALSE(ReadRecursive(RecursiveTreeBytes(5001, 0)));
    EXPECT_FALSE(ReadRecursive(RecursiveTreeBytes(0, 50)));
    const std::vector<std::string> messages = log.Messages(kLogTypeError);
    // Two refused reads give two messages, so a failure deep in the nesting is reported once and
    // not again by each level above it.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Fatal error while reading file. Header is invalid!");
    EXPECT_EQ(messages[1], "Fatal error while reading file. Header is invalid!");

    // A failed read leaves nothing behind for the next one.
    EXPECT_TRUE(ReadRecursive(RecursiveTreeBytes(0, 49)));
}
