/*
 * Pins down the stored form of Matrix4x4f: sixteen floats row by row, although m_Data holds them
 * column by column. Matrices with known elements are written to bytes and compared by position,
 * described as a type tree, and read back with the binary reader and the type-converting reader.
 * StoredMatrixRecord imitates matrix data of another shape, with a child left out or stored as a
 * double, to show that reading goes by child name and type.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
const char* const kMatrixElementNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                             "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};

// Element (row, column) = 10 * row + column + 1, so every float is distinct.
Matrix4x4f MakeDistinctMatrix()
{
    Matrix4x4f m;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m.Get(row, column) = static_cast<float>(10 * row + column + 1);
    return m;
}

// Views the bytes as floats in the machine's own byte order. The copy avoids reading floats from a
// byte buffer through a cast pointer, and a tail shorter than four bytes is dropped.
std::vector<float> StoredFloats(const std::vector<uint8_t>& bytes)
{
    std::vector<float> floats(bytes.size() / 4);
    std::memcpy(floats.data(), bytes.data(), floats.size() * 4);
    return floats;
}

// A matrix as other data may store it: the children it names, in order, each
// as "float" or as "double" when its name is listed as wide.
struct StoredMatrixRecord
{
    std::vector<std::string> names;
    std::vector<std::string> wideNames;
    // Base of the stored numbers: child i holds value + i, so with 100 the seventh name, "e12",
    // holds 106.
    float value = 0.0f;

    static const char* GetTypeString() { return "Matrix4x4f"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        for (size_t i = 0; i < names.size(); ++i)
        {
            const bool wide = std::find(wideNames.begin(), wideNames.end(), names[i]) != wideNames.end();
            if (wide)
            {
                // A double takes eight bytes, so it also moves the children after it: with "e01"
                // wide, "e02" starts at byte 12 instead of 8. A reader that assumed sixteen packed
                // floats would go wrong from there on.
                double element = value + static_cast<double>(i);
                transfer.Transfer(element, names[i].c_str());
            }
            else
            {
                float element = value + static_cast<float>(i);
                transfer.Transfer(element, names[i].c_str());
            }
        }
    }
};

class MatrixTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A function-local static is initialised once, so the converters are registered by the
        // first test of this fixture and not again. The comma expression only gives the static a
        // value to hold.
        static const bool converters = (RegisterDefaultSafeReadConverters(), true);
        (void)converters;
    }
};
} // namespace

TEST_F(MatrixTransferTest, BinaryFormIsRowByRow)
{
    Matrix4x4f m = MakeDistinctMatrix();
    const std::vector<uint8_t> bytes = WriteBinary(m);
    ASSERT_EQ(bytes.size(), 64u);
    const std::vector<float> stored = StoredFloats(bytes);
    // Row 1, column 2 holds 13: it is at stream position 6 but at m_Data[9], so a plain copy of
    // the array would fail here.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(stored[row * 4 + column], m.m_Data[column * 4 + row]) << "stream position " << row * 4 + column;

    Matrix4x4f read = Matrix4x4f::zero;
    EXPECT_EQ(ReadBinary(bytes, read), 64u);
    EXPECT_EQ(std::memcmp(read.m_Data, m.m_Data, sizeof(m.m_Data)), 0);
}

TEST_F(MatrixTransferTest, IdentityAndTranslationAsStored)
{
    Matrix4x4f identity = Matrix4x4f::identity;
    EXPECT_EQ(StoredFloats(WriteBinary(identity)), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));

    Matrix4x4f translation;
    translation.SetTranslate(Vector3f(5, 6, 7));
    // The offsets are in the last column, so row by row they land at positions 3, 7 and 11, not
    // together at 12 to 14.
    EXPECT_EQ(StoredFloats(WriteBinary(translation)), (std::vector<float>{1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1}));
}

TEST_F(MatrixTransferTest, TypeTreeNamesSixteenFloatChildrenRowByRow)
{
    Matrix4x4f m = Matrix4x4f::identity;
    TypeTree tree;
    BuildTypeTree(m, tree);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "Matrix4x4f");
    int index = 0;
    for (TypeTreeIterator child = root.FirstChild(); child; child = child.Next(), ++index)
    {
        // Stops before a seventeenth child could index past the name table; the count after the
        // loop catches too few children.
        ASSERT_LT(index, 16);
        EXPECT_STREQ(child.Name(), kMatrixElementNames[index]);
        EXPECT_STREQ(child.Type(), "float");
        EXPECT_EQ(child.ByteSize(), 4);
    }
    EXPECT_EQ(index, 16);
}

TEST_F(MatrixTransferTest, TypeConvertingReadInBothByteOrders)
{
    Matrix4x4f m = MakeDistinctMatrix();
    TypeTree tree;
    BuildTypeTree(m, tree);
    std::vector<uint8_t> bytes = WriteBinary(m);
    Matrix4x4f read = Matrix4x4f::zero;
    EXPECT_EQ(SafeReadValue(bytes, tree, read), 64u);
    EXPECT_EQ(std::memcmp(read.m_Data, m.m_Data, sizeof(m.m_Data)), 0);

    // Turns each four-byte float around in place, which gives the opposite byte order. The tree is
    // unchanged, as it describes types and sizes and not byte order.
    for (size_t i = 0; i < bytes.size(); i += 4)
        std::reverse(bytes.begin() + static_cast<long>(i), bytes.begin() + static_cast<long>(i) + 4);
    Matrix4x4f swapped = Matrix4x4f::zero;
    SafeReadValue(bytes, tree, swapped, kSwapEndianess);
    EXPECT_EQ(std::memcmp(swapped.m_Data, m.m_Data, sizeof(m.m_Data)), 0);
}

TEST_F(MatrixTransferTest, MissingChildKeepsItsElementAndOtherTypesConvert)
{
    StoredMatrixRecord stored;
    stored.value = 100.0f;
    for (int i = 0; i < 15; ++i)
        stored.names.push_back(kMatrixElementNames[i]); // no "e33"
    stored.wideNames = {"e01"};
    TypeTree tree;
    BuildTypeTree(stored, tree);
    const std::vector<uint8_t> bytes = WriteBinary(stored);

    // Starts from distinct values so that a kept element can be told from a read one: e33 is 34
    // here and would be 115 if the record had stored it.
    Matrix4x4f read = MakeDistinctMatrix();
    const float keptE33 = read.Get(3, 3);
    SafeReadValue(bytes, tree, read);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(read.Get(i / 4, i % 4), 100.0f + static_cast<float>(i)) << kMatrixElementNames[i];
    EXPECT_EQ(read.Get(3, 3), keptE33);
}
