/*
 * Exercises the SafeReader, which matches requested fields against the type tree of the stored
 * data instead of trusting their order. Pairs of small records share a type name but differ in
 * field order, names, element types or version: one is written and described as a tree, and the
 * other is read from it. OneFieldTree and ReadConverted do the same for a single hand-laid value,
 * to check one conversion at a time. Further tests cover swapped byte order, corrupt counts and a
 * wrong root name, and the last one checks the byte offsets that TypeTreeBuilder records.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
struct ThreeFields
{
    int32_t a = 0;
    float b = 0;
    core::string c;
    static const char* GetTypeString() { return "ThreeFields"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(a);
        TRANSFER(b);
        TRANSFER(c);
    }
};

// Asks for c, then a; b is no longer read.
struct ThreeFieldsReordered
{
    // Starts at -1 so that a zero delivered by the reader can be told from a field left alone.
    int32_t a = -1;
    core::string c;
    static const char* GetTypeString() { return "ThreeFields"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(c);
        TRANSFER(a);
    }
};

struct OldAnimation
{
    uint8_t m_PlayFixedFrameRate = 0;
    int32_t m_Other = 0;
    static const char* GetTypeString() { return "Animation"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_PlayFixedFrameRate);
        // Pads the single byte to four, so m_Other is stored at offset 4.
        transfer.Align();
        TRANSFER(m_Other);
    }
};

// Shares the type name "Animation" with OldAnimation, since renamings are registered under that
// name. The fields are also asked for in the opposite order, so the renamed one has to be found
// behind the reader's position.
struct NewAnimation
{
    int32_t m_Other = 0;
    uint8_t m_AnimatePhysics = 0;
    bool found = false;
    static const char* GetTypeString() { return "Animation"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Other);
        TRANSFER(m_AnimatePhysics);
        // Must directly follow the transfer it asks about, because the answer concerns the last
        // field requested.
        found = transfer.DidReadLastField();
        transfer.Align();
    }
};

struct Mixed
{
    int32_t m_Int = 0;
    float m_Float = 0;
    dynamic_array<int16_t> m_Shorts;
    core::string m_Text;
    uint64_t m_Wide = 0;
    double m_Double = 0;
    static const char* GetTypeString() { return "Mixed"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Int);
        TRANSFER(m_Float);
        TRANSFER(m_Shorts);
        TRANSFER(m_Text);
        TRANSFER(m_Wide);
        TRANSFER(m_Double);
    }
};

struct Strings
{
    std::vector<core::string> m_Items;
    static const char* GetTypeString() { return "Strings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { TRANSFER(m_Items); }
};

// Same type name and field name as Strings but another container, so data written from a
// std::vector is read into a dynamic_array.
struct StringsAsArray
{
    dynamic_array<core::string> m_Items;
    static const char* GetTypeString() { return "Strings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { TRANSFER(m_Items); }
};

struct Ints
{
    dynamic_array<int32_t> m_Items;
    static const char* GetTypeString() { return "Ints"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { TRANSFER(m_Items); }
};

// Asks for floats where Ints stored int32_t, which forces a conversion for each element.
struct IntsAsFloats
{
    dynamic_array<float> m_Items;
    static const char* GetTypeString() { return "Ints"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { TRANSFER(m_Items); }
};

struct VersionOne
{
    int32_t m_Degrees = 0;
    static const char* GetTypeString() { return "Angle"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { TRANSFER(m_Degrees); }
};

struct VersionTwo
{
    float m_Radians = 0;
    // Starts as true, so a false after reading old data must have come from the reader.
    bool wasCurrent = true;
    static const char* GetTypeString() { return "Angle"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The version is declared before the two questions below, which compare the stored version
        // with it. VersionOne declares none, and its data is expected to count as at most version
        // 1.
        transfer.SetVersion(2);
        wasCurrent = transfer.IsCurrentVersion();
        if (transfer.IsStoredVersionAtMost(1))
        {
            // The old field is read under its old name into a local and converted: 180 degrees
            // becomes 180 * 3.14159265 / 180, about 3.14159 radians. The return skips m_Radians,
            // which old data does not contain.
            int32_t degrees = 0;
            transfer.Transfer(degrees, "m_Degrees");
            m_Radians = static_cast<float>(degrees) * 3.14159265f / 180.0f;
            return;
        }
        TRANSFER(m_Radians);
    }
};

// A stored tree of one field under the root "Base" of type "Holder".
TypeTree OneFieldTree(const char* storedType, int32_t byteSize)
{
    // Node 0 is filled in without being appended, as a new tree already has its root. The one
    // field accounts for all the data, so root and field get the same byte size.
    TypeTree tree;
    tree.GetNode(0).m_TypeStrOffset = tree.StoreName("Holder");
    tree.GetNode(0).m_NameStrOffset = tree.StoreName("Base");
    tree.GetNode(0).m_ByteSize = byteSize;
    const size_t field = tree.AppendChild(0);
    tree.GetNode(field).m_TypeStrOffset = tree.StoreName(storedType);
    tree.GetNode(field).m_NameStrOffset = tree.StoreName("m_Value");
    tree.GetNode(field).m_ByteSize = byteSize;
    return tree;
}

// The requesting side of OneFieldTree: the type name "Holder" and the field name m_Value must
// match the names stored there, so that the field's type is the one thing that can differ.
template <class Requested> struct Holder
{
    Requested m_Value;
    static const char* GetTypeString() { return "Holder"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { TRANSFER(m_Value); }
};

template <class Requested> Requested ReadConverted(const char* storedType, const std::vector<uint8_t>& bytes, Requested initial,
                                                   TransferFlags flags = kNoTransferFlags)
{
    // The size of the byte list becomes the stored size of the field, so callers must pass exactly
    // as many bytes as the stored type has, such as two for "UInt16".
    const TypeTree tree = OneFieldTree(storedType, static_cast<int32_t>(bytes.size()));
    // A refused conversion leaves the initial value in place, so callers expecting a refusal pass
    // one that differs from what the bytes would give.
    Holder<Requested> holder{initial};
    SafeReadValue(bytes, tree, holder, flags);
    return holder.m_Value;
}

class SafeReaderTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterDefaultSafeReadConverters(); }
};
} // namespace

TEST_F(SafeReaderTest, ReadsTheSameLayoutLikeTheBinaryReader)
{
    ThreeFields value{12, 0.5f, core::string("text")};
    TypeTree tree;
    BuildTypeTree(value, tree);
    const std::vector<uint8_t> bytes = WriteBinary(value);
    ThreeFields read;
    EXPECT_EQ(SafeReadValue(bytes, tree, read), bytes.size());
    EXPECT_EQ(read.a, 12);
    EXPECT_EQ(read.b, 0.5f);
    EXPECT_EQ(read.c, "text");
}

TEST_F(SafeReaderTest, FindsFieldsOutOfOrder)
{
    ThreeFields value{12, 0.5f, core::string("text")};
    TypeTree tree;
    BuildTypeTree(value, tree);
    const std::vector<uint8_t> bytes = WriteBinary(value);
    ThreeFieldsReordered read;
    SafeReadValue(bytes, tree, read);
    EXPECT_EQ(read.c, "text") << "found in the first pass, a and b skipped";
    EXPECT_EQ(read.a, 12) << "found in the second pass";
}

TEST_F(SafeReaderTest, RenamedFieldsThroughTheRenamingTables)
{
    OldAnimation value{1, 99};
    TypeTree tree;
    BuildTypeTree(value, tree);
    const std::vector<uint8_t> bytes = WriteBinary(value);

    // This read has to come before the global registration further down, which would make the
    // renamed field visible to it.
    NewAnimation before;
    SafeReadValue(bytes, tree, before);
    EXPECT_FALSE(before.found) << "no renaming registered yet";
    EXPECT_EQ(before.m_AnimatePhysics, 0);
    EXPECT_EQ(before.m_Other, 99);

    FieldRenamingTable own(true);
    {
        // The string is destroyed at the end of this block, before the table is used, so the
        // lookup below depends on the table holding its own copy of the text.
        std::string temporary = "m_PlayFixedFrameRate";
        own.Add("Animation", temporary.c_str(), "m_AnimatePhysics");
    }
    NewAnimation viaOwn;
    SafeReadValue(bytes, tree, viaOwn, kNoTransferFlags, &own);
    EXPECT_TRUE(viaOwn.found);
    EXPECT_EQ(viaOwn.m_AnimatePhysics, 1);

    // From here on the renaming applies without a table being passed, as the next read shows by
    // leaving that argument out.
    RegisterFieldRenaming("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    NewAnimation viaGlobal;
    SafeReadValue(bytes, tree, viaGlobal);
    EXPECT_TRUE(viaGlobal.found);
    EXPECT_EQ(viaGlobal.m_AnimatePhysics, 1);
    EXPECT_EQ(viaGlobal.m_Other, 99);
}

TEST_F(SafeReaderTest, ConversionsTheTableAllowsAndRefuses)
{
    EXPECT_EQ(ReadConverted<float>("int", {7, 0, 0, 0}, 0.0f), 7.0f);
    // The bytes are 1.0f, so a conversion would have given 1 and not the initial 5.
    EXPECT_EQ(ReadConverted<int32_t>("float", {0, 0, 0x80, 0x3F}, 5), 5) << "no converter: the value is kept";
    // 0xFF is -1 as a signed byte; it is widened with its sign first, which sets all 64 bits.
    EXPECT_EQ(ReadConverted<uint64_t>("SInt8", {0xFF}, 0), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_TRUE(ReadConverted<bool>("SInt8", {0xFF}, false));
    // The stored number is 0x01000000ABCD1234, and narrowing keeps its low 16 bits.
    EXPECT_EQ(ReadConverted<int16_t>("UInt64", {0x34, 0x12, 0xCD, 0xAB, 0, 0, 0, 1}, 0), 0x1234);
    EXPECT_EQ(ReadConverted<uint32_t>("UInt16", {0xFF, 0xFF}, 0), 0xFFFFu) << "zero extension of unsigned values";
    EXPECT_EQ(ReadConverted<int32_t>("SInt16", {0xFE, 0xFF}, 0), -2) << "sign extension of signed values";
    EXPECT_EQ(ReadConverted<int32_t>("SInt64", {1, 0, 0, 0, 0, 0, 0, 0}, 3), 3) << "no converter from SInt64";
    EXPECT_FLOAT_EQ(ReadConverted<float>("double", {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, 0.0f), 1.5f);
    EXPECT_DOUBLE_EQ(ReadConverted<double>("float", {0, 0, 0xC0, 0x3F}, 0.0), 1.5);
    EXPECT_EQ(ReadConverted<int32_t>("int", {0, 0, 1, 0}, 0, kSwapEndianess), 256) << "big-endian int 00 00 01 00";
    // Without the swap the bytes 01 02 would read as 0x0201.
    EXPECT_EQ(ReadConverted<uint64_t>("UInt16", {0x01, 0x02}, 0, kSwapEndianess), 0x0102u) << "converters swap too";
    EXPECT_TRUE(ReadConverted<bool>("bool", {2}, false));
}

TEST_F(SafeReaderTest, ReadsByteSwappedData)
{
    // A default value is enough to build the tree, as it describes the layout and not the
    // contents; the empty array still gets its element type.
    Mixed current;
    TypeTree tree;
    BuildTypeTree(current, tree);
    ByteWriter big(true);
    big.Put<int32_t>(256).Put<float>(-3.5f);
    // The count and three shorts take 10 bytes and end at offset 18, so Align adds two zeros and
    // the text starts at 20. The count is byte-swapped like the elements.
    big.Put<int32_t>(3).Put<int16_t>(1).Put<int16_t>(-2).Put<int16_t>(0x0304).Align();
    big.Text("swapped");
    big.Put<uint64_t>(0x0102030405060708ull).Put<double>(0.125);

    Mixed read;
    EXPECT_EQ(SafeReadValue(big.Bytes(), tree, read, kSwapEndianess), big.Bytes().size());
    EXPECT_EQ(read.m_Int, 256);
    EXPECT_EQ(read.m_Float, -3.5f);
    ASSERT_EQ(read.m_Shorts.size(), 3u);
    EXPECT_EQ(read.m_Shorts[1], -2);
    EXPECT_EQ(read.m_Shorts[2], 0x0304);
    EXPECT_EQ(read.m_Text, "swapped");
    EXPECT_EQ(read.m_Wide, 0x0102030405060708ull);
    EXPECT_EQ(read.m_Double, 0.125);
}

TEST_F(SafeReaderTest, ArraysElementByElement)
{
    Strings value;
    // The lengths 3, 41, 0 and 4 give elements of different stored sizes, so the place of an
    // element follows from reading those before it, and the empty string must still take up its
    // count.
    value.m_Items = {core::string("one"), core::string("a string longer than one block of sixteen"), core::string(""),
                     core::string("four")};
    TypeTree tree;
    BuildTypeTree(value, tree);
    const std::vector<uint8_t> bytes = WriteBinary(value);
    StringsAsArray read;
    EXPECT_EQ(SafeReadValue(bytes, tree, read), bytes.size());
    ASSERT_EQ(read.m_Items.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(read.m_Items[i], value.m_Items[i]);

    Strings empty;
    const std::vector<uint8_t> emptyBytes = WriteBinary(empty);
    StringsAsArray none;
    // The target starts with two elements, so a stored count of zero has to clear it and not
    // merely add nothing.
    none.m_Items.resize_initialized(2);
    SafeReadValue(emptyBytes, tree, none);
    EXPECT_TRUE(none.m_Items.empty());

    Ints ints;
    for (int32_t v : {1, -2, 3})
        ints.m_Items.push_back(v);
    // BuildTypeTree resets the tree first, so the same object can be reused for another type.
    BuildTypeTree(ints, tree);
    IntsAsFloats floats;
    SafeReadValue(WriteBinary(ints), tree, floats);
    ASSERT_EQ(floats.m_Items.size(), 3u);
    EXPECT_EQ(floats.m_Items[1], -2.0f) << "each element through the int-to-float converter";
}

TEST_F(SafeReaderTest, StoredVersionsLetRoutinesConvertOldLayouts)
{
    VersionOne old{180};
    TypeTree tree;
    BuildTypeTree(old, tree);
    VersionTwo read;
    SafeReadValue(WriteBinary(old), tree, read);
    EXPECT_FALSE(read.wasCurrent);
    EXPECT_NEAR(read.m_Radians, 3.14159265f, 1e-6f);

    VersionTwo current;
    current.m_Radians = 1.0f;
    // The tree now describes the version 2 layout, so the second read takes the m_Radians path and
    // needs no conversion.
    BuildTypeTree(current, tree);
    VersionTwo again;
    SafeReadValue(WriteBinary(current), tree, again);
    EXPECT_TRUE(again.wasCurrent);
    EXPECT_EQ(again.m_Radians, 1.0f);
}

TEST_F(SafeReaderTest, RootNameMismatchIsLoggedAndReadingGoesOn)
{
    LogCapture log;
    ThreeFields value{4, 0, core::string()};
    TypeTree tree;
    BuildTypeTree(value, tree);
    // Changes the root's name in the tree alone, while SafeReadValue still enters "Base". The
    // bytes remain valid, which is why the field is still read as 4.
    tree.GetNode(0).m_NameStrOffset = tree.StoreName("Other");
    const std::vector<uint8_t> bytes = WriteBinary(value);
    ThreeFields read;
    SafeReadValue(bytes, tree, read);
    EXPECT_EQ(read.a, 4);
    // Compares the whole list, so a second error or a repeat of this one would also fail the test.
    EXPECT_EQ(log.Messages(kLogTypeError), std::vector<std::string>{"name != m_OldBaseType.Name()"});
}

TEST_F(SafeReaderTest, CorruptStoredCountsAreRefused)
{
    LogCapture log;
    Ints value;
    TypeTree tree;
    BuildTypeTree(value, tree);
    // The largest signed count, one that is negative when taken as signed, and one that is merely
    // too big: two elements need 8 bytes, but 4 follow the count.
    for (uint32_t count : {0x7FFFFFFFu, 0x80000000u, 2u})
    {
        ByteWriter bytes;
        bytes.Put<uint32_t>(count).Put<int32_t>(5);
        Ints read;
        SafeReadValue(bytes.Bytes(), tree, read);
        EXPECT_TRUE(read.m_Items.empty()) << count;
    }
    EXPECT_TRUE(log.Contains("[Position out of bounds!]"));

    // The same count in a field the routine skips.
    ThreeFields three{1, 2, core::string("abc")};
    BuildTypeTree(three, tree);
    std::vector<uint8_t> bytes = WriteBinary(three);
    // The two numbers before the text take 8 bytes, so its count is at 8 to 11. Changing the first
    // and last of these turns 3 into 0x7F0000FF, far beyond the data.
    bytes[8] = 0xFF;
    bytes[11] = 0x7F;
    ThreeFieldsReordered reordered;
    SafeReadValue(bytes, tree, reordered);
    EXPECT_TRUE(reordered.c.empty());
    EXPECT_EQ(reordered.a, 0) << "after the report every positioned read yields zeros";
}

TEST(TypeTreeBuilderRanges, ManagedRangeOffsetsCarryTheTopBit)
{
    struct Native
    {
        int32_t head;
        int32_t field;
    } native{};
    struct Managed
    {
        int64_t header[2];
        float value;
    } managed{};
    TypeTree tree;
    TypeTreeBuilder builder(tree, kNoTransferFlags);
    // Both ranges are set before any field is entered, because offsets are worked out from the
    // address passed with each field.
    builder.SetNativeRange(&native, sizeof(native));
    builder.SetManagedRange(&managed, sizeof(managed));
    builder.EnterField("Base", "Holder", &native, 0);
    builder.Transfer(native.field, "field");
    builder.Transfer(managed.value, "value");
    // Lies in neither range, so there is no base to measure from and its offset is expected to be
    // -1.
    int32_t outside = 0;
    builder.Transfer(outside, "outside");
    builder.LeaveField();
    EXPECT_EQ(tree.GetByteOffset(0), 0);
    EXPECT_EQ(tree.GetByteOffset(1), 4);
    // The value follows two 8-byte header words, so its offset is 16, or 0x10, with the top bit
    // added to mark the managed range. The cast is needed because the stored offset is signed and
    // negative here.
    EXPECT_EQ(static_cast<uint32_t>(tree.GetByteOffset(2)), 0x80000010u);
    EXPECT_EQ(tree.GetByteOffset(3), -1);
}
