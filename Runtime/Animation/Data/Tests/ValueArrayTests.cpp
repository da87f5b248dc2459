/*
 * Checks how value arrays and their constants are laid out in memory, stored, read back, copied
 * and filled from defaults. A constant lists an ID, a kind and a slot per value; creating an array
 * counts the kinds and puts the record and its values into one block. The storage tests write
 * records to bytes and read them through the plain path or through a type tree, which copes with
 * missing fields. The copy and fill tests compare one-pass operations with separate steps or with
 * a table of flags. Counting allocators confirm block sizes and that what was allocated is
 * released.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"
#include "Runtime/Animation/Data/ValueArray.h"
#include "Runtime/Math/Quaternion.h"

using namespace gestalo;
using namespace gestalo::blobtest;

namespace
{
// Value constants as an older layout stored them: no kind.
struct KindlessValue
{
    // Both fields have plain defaults and the struct has no constructor, which is what allows
    // elements to be assigned from a braced pair such as {5, 0}.
    uint32_t m_ID = 0;
    uint32_t m_Index = 0;
    // Gives the type name that the full record uses, so a tree built from this struct describes
    // stored data of that type with one field less.
    static const char* GetTypeString() { return "ValueConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Fields are matched by name when reading through a tree, so these strings have to equal
        // the ones of the full record.
        BlobValue(transfer, m_ID, "m_ID");
        BlobValue(transfer, m_Index, "m_Index");
    }
};
struct KindlessConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<KindlessValue> m_ValueArray;
    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Stores the count first and the elements after it; the pointer itself does not go into
        // the data.
        BlobArray(transfer, m_ValueArray, m_Count, "m_ValueArray");
    }
};

// Rotations stored without "w".
struct RotationWithoutW
{
    float x = 0, y = 0, z = 0;
    // Poses as the four-component type although the tree will list three fields, which is how the
    // missing "w" reaches the reader.
    static const char* GetTypeString() { return "float4"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};
struct RotationsWithoutW
{
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<RotationWithoutW> m_QuaternionValues;
    static const char* GetTypeString() { return "ValueArray"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobArray(transfer, m_QuaternionValues, m_QuaternionCount, "m_QuaternionValues");
    }
};

// Compares exactly, without a tolerance, because the values checked with it are set, stored or
// copied but not calculated.
void ExpectFloat4(const float4& value, float x, float y, float z, float w)
{
    EXPECT_EQ(value.x, x);
    EXPECT_EQ(value.y, y);
    EXPECT_EQ(value.z, z);
    EXPECT_EQ(value.w, w);
}
} // namespace

TEST(ValueArrayConstant, StoredFormAndOldElements)
{
    CountingAllocator allocator;
    ValueArrayConstant empty;
    // An empty constant stores its count and nothing else, hence four bytes.
    EXPECT_EQ(WriteBlobBinary(empty, &allocator).size(), 4u);
    ValueConstant fresh;
    EXPECT_EQ(fresh.m_Type, uint32_t(kNoValueKind));

    ValueArrayConstant* two = MakeConstant(allocator, {{0x11, kFloatValue, 0}, {0x22, kRotationValue, 3}});
    const std::vector<uint8_t> bytes = WriteBlobBinary(*two, &allocator);
    // A count of four bytes and two entries of three 32-bit words each.
    ASSERT_EQ(bytes.size(), 4u + 24u);
    uint32_t words[7];
    std::memcpy(words, bytes.data(), sizeof(words));
    // Fixes the order inside an entry as ID, kind, slot. Changing the order of the transfer calls
    // would show up here, even though writing and reading back would still agree with each other.
    const uint32_t expected[7] = {2, 0x11, kFloatValue, 0, 0x22, kRotationValue, 3};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(words[i], expected[i]) << i;

    TypeTree tree;
    BuildBlobTree(*two, tree);
    // The plain read takes the bytes as they come and needs an identical layout, while the other
    // one is guided by the tree. Both have to give the same entries.
    for (bool safeRead : {false, true})
    {
        ValueArrayConstant read;
        ASSERT_TRUE(safeRead ? SafeReadBlob(bytes, tree, read, allocator) : ReadBlobBinary(bytes, read, allocator));
        ASSERT_EQ(read.m_Count, 2u);
        EXPECT_EQ(read.m_ValueArray[1].m_ID, 0x22u);
        EXPECT_EQ(read.m_ValueArray[1].m_Type, uint32_t(kRotationValue));
        EXPECT_EQ(read.m_ValueArray[1].m_Index, 3u);
    }
    ValueArrayConstant readEmpty;
    ASSERT_TRUE(ReadBlobBinary(WriteBlobBinary(empty, &allocator), readEmpty, allocator));
    // A count of zero leaves the pointer null instead of pointing at an empty allocation.
    EXPECT_TRUE(readEmpty.m_ValueArray.IsNull());

    // Elements stored without "m_Type" read with kind 10: no slot.
    KindlessConstant old;
    old.m_Count = 0;
    // Takes the count by reference and sets it along with the pointer, so the two stay in step.
    BlobArrayResize(old.m_ValueArray, old.m_Count, allocator, 2);
    old.m_ValueArray[0] = {5, 0};
    old.m_ValueArray[1] = {6, 1};
    TypeTree oldTree;
    BuildBlobTree(old, oldTree);
    ValueArrayConstant upgraded;
    // The ID and slot come from the data. The kind is absent from the stored tree and so keeps the
    // value a fresh entry has.
    ASSERT_TRUE(SafeReadBlob(WriteBinary(old), oldTree, upgraded, allocator));
    ASSERT_EQ(upgraded.m_Count, 2u);
    EXPECT_EQ(upgraded.m_ValueArray[1].m_ID, 6u);
    EXPECT_EQ(upgraded.m_ValueArray[1].m_Index, 1u);
    EXPECT_EQ(upgraded.m_ValueArray[0].m_Type, uint32_t(kNoValueKind));
    ValueArray* values = CreateValueArray(&upgraded, allocator);
    // Adding the counts is enough to show that each is zero, as they are unsigned and small. The
    // array is still created, with no values behind its record.
    EXPECT_EQ(values->m_PositionCount + values->m_QuaternionCount + values->m_ScaleCount + values->m_FloatCount + values->m_IntCount +
                  values->m_BoolCount,
              0u);
    allocator.Deallocate(values);
}

TEST(ValueArray, CreationCountsKindsIntoOneBlockWithDefaults)
{
    CountingAllocator parts;
    // Built from an allocator of its own, so that the counts checked below belong to the array
    // alone. The list holds two floats, and both a boolean and a trigger, to show how kinds are
    // added up.
    ValueArrayConstant* constant = MakeConstant(parts, {{1, kPositionValue, 0},
                                                        {2, kRotationValue, 0},
                                                        {3, kScaleValue, 0},
                                                        {4, kFloatValue, 0},
                                                        {5, kFloatValue, 1},
                                                        {6, kIntValue, 0},
                                                        {7, kBoolValue, 0},
                                                        {8, kTriggerValue, 1},
                                                        {9, 2, 0},
                                                        {10, 5, 0},
                                                        {11, kNoValueKind, 0}});
    CountingAllocator allocator;
    ValueArray* values = CreateValueArray(constant, allocator);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(allocator.allocations, 1u) << "one block";
    EXPECT_EQ(allocator.lastAlignment, 64u);
    // Positions, rotations and scales take 16 bytes each even where three components matter, two
    // floats and one integer take 4 each, and the two booleans one byte each: 48 + 12 + 2 = 62
    // bytes behind the record.
    EXPECT_EQ(allocator.bytes, sizeof(ValueArray) + 16u * 3u + 4u * 3u + 2u);
    EXPECT_EQ(values->m_PositionCount, 1u);
    EXPECT_EQ(values->m_QuaternionCount, 1u);
    EXPECT_EQ(values->m_ScaleCount, 1u);
    EXPECT_EQ(values->m_FloatCount, 2u);
    EXPECT_EQ(values->m_IntCount, 1u);
    EXPECT_EQ(values->m_BoolCount, 2u) << "a trigger takes a boolean slot; kinds 2 and 5 none";
    // The defaults differ by kind: rotations start as the identity and scales at one, so an
    // untouched array describes a neutral pose. The fourth component of positions and scales is 0.
    ExpectFloat4(values->m_PositionValues[0], 0, 0, 0, 0);
    ExpectFloat4(values->m_QuaternionValues[0], 0, 0, 0, 1);
    ExpectFloat4(values->m_ScaleValues[0], 1, 1, 1, 0);
    EXPECT_EQ(values->m_FloatValues[1], 0.0f);
    EXPECT_FALSE(values->m_BoolValues[1]);
    const uint8_t* block = reinterpret_cast<const uint8_t*>(values);
    // Positions come directly after the record and booleans last. With element sizes going down
    // from 16 to 4 to 1, no gaps are needed between the arrays.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(values->m_PositionValues.Get()), block + sizeof(ValueArray));
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(values->m_BoolValues.Get()) + 2, block + allocator.bytes) << "the arrays fill the block";
    allocator.Deallocate(values);

    // This layout has a position and a float, so scale is the missing kind looked at here.
    ValueArrayConstant* floatsOnly = MakeConstant(parts, {{1, kPositionValue, 0}, {2, kFloatValue, 0}});
    ValueArray* withoutPositions = CreateValueArray(floatsOnly, allocator);
    EXPECT_EQ(withoutPositions->m_ScaleCount, 0u);
    EXPECT_TRUE(withoutPositions->m_ScaleValues.IsNull()) << "a kind without values has a null pointer";
    CountingAllocator floatAllocator;
    // Uses the full constant from above but makes room for its two floats only, 8 bytes, and
    // leaves the counts of the other kinds at zero.
    ValueArray* floats = CreateFloatValueArray(constant, floatAllocator);
    EXPECT_EQ(floatAllocator.allocations, 1u);
    EXPECT_EQ(floatAllocator.bytes, sizeof(ValueArray) + 8u);
    EXPECT_EQ(floats->m_FloatCount, 2u);
    EXPECT_EQ(floats->m_PositionCount + floats->m_IntCount + floats->m_BoolCount, 0u);
    allocator.Deallocate(withoutPositions);
    floatAllocator.Deallocate(floats);
}

// Sends one value of each kind through the plain read, the tree-guided read and the in-memory
// copy, and expects the same values from all three.
TEST(ValueArray, RoundTripsThroughEveryTransfer)
{
    CountingAllocator allocator;
    ValueArrayConstant* constant = MakeConstant(
        allocator,
        {{1, kPositionValue, 0}, {2, kRotationValue, 0}, {3, kScaleValue, 0}, {4, kFloatValue, 0}, {5, kIntValue, 0}, {6, kBoolValue, 0}});
    ValueArray* values = CreateValueArray(constant, allocator);
    values->m_PositionValues[0] = float3(1, 2, 3, 0);
    values->m_QuaternionValues[0] = float4(0.5f, 0.5f, 0.5f, 0.5f);
    values->m_ScaleValues[0] = float3(2, 2, 2, 0);
    values->m_FloatValues[0] = -1.25f;
    values->m_IntValues[0] = -7;
    values->m_BoolValues[0] = true;
    const std::vector<uint8_t> bytes = WriteBlobBinary(*values, &allocator);
    // Each array is a count of 4 bytes and its elements. Positions and scales store three floats,
    // 12 bytes, and rotations four. The single boolean byte is followed by 3 bytes of padding up
    // to a multiple of four, for 76 bytes in all.
    EXPECT_EQ(bytes.size(), 4u + 12u + 4u + 16u + 4u + 12u + 4u + 4u + 4u + 4u + 4u + 1u + 3u);
    TypeTree tree;
    BuildBlobTree(*values, tree);
    size_t size = 0;
    // The copy is released with a single call at the end, separately from the array it was made
    // from.
    ValueArray* image = CopyBlob(*values, allocator, size);
    for (int mode = 0; mode < 3; ++mode)
    {
        ValueArray read;
        ValueArray* result = &read;
        if (mode == 0)
            ASSERT_TRUE(ReadBlobBinary(bytes, read, allocator));
        else if (mode == 1)
            ASSERT_TRUE(SafeReadBlob(bytes, tree, read, allocator));
        else
            result = image;
        // The fourth component is not stored for positions and scales, so a read has to produce
        // the 0 itself.
        ExpectFloat4(result->m_PositionValues[0], 1, 2, 3, 0);
        ExpectFloat4(result->m_QuaternionValues[0], 0.5f, 0.5f, 0.5f, 0.5f);
        ExpectFloat4(result->m_ScaleValues[0], 2, 2, 2, 0);
        EXPECT_EQ(result->m_FloatValues[0], -1.25f);
        EXPECT_EQ(result->m_IntValues[0], -7);
        EXPECT_TRUE(result->m_BoolValues[0]) << mode;
    }
    allocator.Deallocate(image);
    allocator.Deallocate(values);
}

// Shows that a missing field keeps whatever the target held before the read: 0 in freshly
// allocated array elements, and the earlier value in a quaternion that already exists.
TEST(ValueArray, StoredRotationsWithoutWReadWZero)
{
    CountingAllocator allocator;
    RotationsWithoutW stored;
    BlobArrayResize(stored.m_QuaternionValues, stored.m_QuaternionCount, allocator, 2);
    stored.m_QuaternionValues[1] = {0.0f, 1.0f, 0.0f};
    TypeTree tree;
    BuildBlobTree(stored, tree);
    ValueArray read;
    ASSERT_TRUE(SafeReadBlob(WriteBinary(stored), tree, read, allocator));
    ASSERT_EQ(read.m_QuaternionCount, 2u);
    // The w of 0 is worth noting because a created array would start its rotations with w = 1;
    // reading allocates the elements itself and does not apply that default.
    ExpectFloat4(read.m_QuaternionValues[1], 0, 1, 0, 0);

    // The engine's quaternion record reads the same way: a missing "w" is left as it was.
    Quaternionf quaternion(0.0f, 0.0f, 0.0f, 0.75f);
    RotationWithoutW partial{0.25f, 0.0f, 0.0f};
    TypeTree partialTree;
    // The type name is passed in because the struct itself answers "float4", while this target is
    // read under the name "Quaternionf".
    BuildBlobTree(partial, partialTree, "Quaternionf");
    SafeReadBlob(WriteBinary(partial), partialTree, quaternion, allocator, kNoTransferFlags, "Quaternionf");
    EXPECT_EQ(quaternion.x, 0.25f);
    EXPECT_EQ(quaternion.w, 0.75f);
}

TEST(ValueArray, CopiesCoverTheCommonPrefixOrTheMaskedOrMappedValues)
{
    CountingAllocator allocator;
    ValueArrayConstant* small =
        MakeConstant(allocator, {{1, kFloatValue, 0}, {2, kFloatValue, 1}, {3, kPositionValue, 0}, {4, kBoolValue, 0}});
    // Has more floats and positions than the smaller layout, an integer it lacks, and no boolean,
    // so each direction of copying meets a longer, a shorter and an absent kind.
    ValueArrayConstant* large = MakeConstant(
        allocator,
        {{1, kFloatValue, 0}, {2, kFloatValue, 1}, {3, kFloatValue, 2}, {4, kPositionValue, 0}, {5, kPositionValue, 1}, {6, kIntValue, 0}});
    ValueArray* from = CreateValueArray(large, allocator);
    ValueArray* to = CreateValueArray(small, allocator);
    for (uint32_t i = 0; i < 3; ++i)
        from->m_FloatValues[i] = 10.0f + i;
    from->m_PositionValues[0] = float3(1, 1, 1);
    from->m_PositionValues[1] = float3(2, 2, 2);
    // Copies slot by slot within each kind, up to the smaller count: two of the three floats and
    // one of the two positions.
    ValueArrayCopy(*from, *to);
    EXPECT_EQ(to->m_FloatValues[1], 11.0f);
    EXPECT_EQ(to->m_PositionValues[0].x, 1.0f);
    EXPECT_FALSE(to->m_BoolValues[0]) << "the source has no booleans";

    ValueArray* back = CreateValueArray(large, allocator);
    // The source also holds a position of 1, which must not come across, as this form is limited
    // to floats.
    ValueArrayCopyFloats(*to, *back);
    EXPECT_EQ(back->m_FloatValues[1], 11.0f);
    EXPECT_EQ(back->m_FloatValues[2], 0.0f) << "past the shorter array nothing is copied";
    EXPECT_EQ(back->m_PositionValues[0].x, 0.0f);

    ValueArrayMask* mask = CreateValueArrayMask(large, allocator);
    mask->m_FloatValues[2] = true;
    mask->m_PositionValues[1] = true;
    ValueArray* masked = CreateValueArray(large, allocator);
    ValueArrayCopyMasked(*from, *masked, *mask);
    EXPECT_EQ(masked->m_FloatValues[0], 0.0f);
    EXPECT_EQ(masked->m_FloatValues[2], 12.0f);
    EXPECT_EQ(masked->m_PositionValues[0].x, 0.0f);
    EXPECT_EQ(masked->m_PositionValues[1].x, 2.0f);

    CopyTransformValues(-1, -1, -1, *from, *masked);
    EXPECT_EQ(masked->m_PositionValues[0].x, 0.0f);
    // The position index is given and the other two are -1, so a single slot is copied. The same
    // call with -1 throughout just before it changed nothing.
    CopyTransformValues(0, -1, -1, *from, *masked);
    EXPECT_EQ(masked->m_PositionValues[0].x, 1.0f);

    // Mapped copies: entry -1 and a mismatched kind are skipped.
    ValueArray* mapped = CreateValueArray(small, allocator);
    // A start value apart from the default makes it plain that the 12 found later was written by
    // the copy.
    mapped->m_FloatValues[0] = -1.0f;
    // Indexed by the entries of the small constant; the numbers are entries of the large one, not
    // slots. Entry 0 takes large entry 2, the float in slot 2 with value 12, and entry 2 takes
    // large entry 4, the position in slot 1 with value 2.
    const int32_t fromLarge[4] = {2, -1, 4, 3};
    ValueArrayCopyFromMapped(*large, *from, *small, *mapped, fromLarge);
    EXPECT_EQ(mapped->m_FloatValues[0], 12.0f);
    EXPECT_EQ(mapped->m_FloatValues[1], 0.0f) << "map entry -1";
    EXPECT_EQ(mapped->m_PositionValues[0].x, 2.0f);
    EXPECT_FALSE(mapped->m_BoolValues[0]) << "a position mapped onto a boolean is skipped";

    ValueArray* reverse = CreateValueArray(large, allocator);
    // Again indexed by the small constant, which is now the source. Its float of 12 goes to large
    // entry 1, float slot 1, and its position to entry 3, position slot 0. The boolean would land
    // on an integer and is dropped.
    const int32_t toLarge[4] = {1, -1, 3, 5};
    ValueArrayCopyToMapped(*small, *mapped, *large, *reverse, toLarge);
    EXPECT_EQ(reverse->m_FloatValues[1], 12.0f);
    EXPECT_EQ(reverse->m_FloatValues[0], 0.0f);
    EXPECT_EQ(reverse->m_PositionValues[0].x, 2.0f);
    EXPECT_EQ(reverse->m_IntValues[0], 0);

    for (ValueArray* values : {from, to, back, masked, mapped, reverse})
        allocator.Deallocate(values);
    // A mask is made of two allocations and so has its own release function, while an array is one
    // block.
    DestroyValueArrayMask(mask, allocator);
}

// The kept copy with its marks in one pass: each value under the mask copied
// and its mark set, every other value and mark as it was, as the masked copy
// followed by the mask OR leaves them; where the marks have other counts than
// the values, those two steps themselves.
TEST(ValueArray, CopyingUnderAMaskAndMarkingGivesTheMaskedCopyAndTheMaskOr)
{
    CountingAllocator allocator;
    ValueArrayConstant* layout = MakeConstant(allocator, {{1, kPositionValue, 0},
                                                          {2, kPositionValue, 1},
                                                          {3, kRotationValue, 0},
                                                          {4, kRotationValue, 1},
                                                          {5, kScaleValue, 0},
                                                          {6, kScaleValue, 1},
                                                          {7, kFloatValue, 0},
                                                          {8, kFloatValue, 1},
                                                          {9, kIntValue, 0},
                                                          {10, kIntValue, 1}});
    // One position and one float, so as marks its counts differ from the values' in every kind,
    // and the other three kinds have no entries at all.
    ValueArrayConstant* shorter = MakeConstant(allocator, {{1, kPositionValue, 0}, {7, kFloatValue, 0}});
    // Gives each slot its own numbers, so a mixed-up slot or component would be noticed. With base
    // 1 the first scale has y = 2 * 1 = 2, and with base -3 it has y = -6; the last check in the
    // loop tells source from destination by these two.
    const auto fill = [](ValueArray& values, float base) {
        for (uint32_t i = 0; i < 2; ++i)
        {
            const float n = base + float(i);
            values.m_PositionValues[i] = float3(n, n + 0.5f, n + 0.25f);
            values.m_QuaternionValues[i] = float4(0.0f, 0.6f, 0.0f, n);
            values.m_ScaleValues[i] = float3(n, 2.0f * n, 3.0f * n);
            values.m_FloatValues[i] = n + 7.0f;
            values.m_IntValues[i] = int32_t(n) + 9;
        }
    };
    // Compares bytes and not floats, so even a difference between 0 and -0 fails. The sizes come
    // from the first array, which means both must have the same layout.
    const auto sameBytes = [](const ValueArray& a, const ValueArray& b) {
        return std::memcmp(a.m_PositionValues.Get(), b.m_PositionValues.Get(), sizeof(float4) * a.m_PositionCount) == 0 &&
               std::memcmp(a.m_QuaternionValues.Get(), b.m_QuaternionValues.Get(), sizeof(float4) * a.m_QuaternionCount) == 0 &&
               std::memcmp(a.m_ScaleValues.Get(), b.m_ScaleValues.Get(), sizeof(float4) * a.m_ScaleCount) == 0 &&
               std::memcmp(a.m_FloatValues.Get(), b.m_FloatValues.Get(), sizeof(float) * a.m_FloatCount) == 0 &&
               std::memcmp(a.m_IntValues.Get(), b.m_IntValues.Get(), sizeof(int32_t) * a.m_IntCount) == 0;
    };
    // Lines up the flags of all kinds in one vector so that two masks can be compared at once.
    // Kinds without entries have a count of zero, so their null pointers are not read.
    const auto flags = [](const ValueArrayMask& mask) {
        std::vector<bool> all;
        for (const auto& kind : {std::make_pair(mask.m_PositionValues.Get(), mask.m_PositionCount),
                                 std::make_pair(mask.m_QuaternionValues.Get(), mask.m_QuaternionCount),
                                 std::make_pair(mask.m_ScaleValues.Get(), mask.m_ScaleCount),
                                 std::make_pair(mask.m_FloatValues.Get(), mask.m_FloatCount),
                                 std::make_pair(mask.m_IntValues.Get(), mask.m_IntCount)})
            for (uint32_t i = 0; i < kind.second; ++i)
                all.push_back(kind.first[i]);
        return all;
    };
    // Per value: under the mask or not, marked before or not; value 0 and
    // value 1 of every kind take all four pairs between them.
    for (bool marksOfTheValuesLayout : {true, false})
        for (int pattern = 0; pattern < 16; ++pattern)
        {
            SCOPED_TRACE(testing::Message() << (marksOfTheValuesLayout ? "marks of the values' layout" : "marks of a shorter layout")
                                            << ", pattern " << pattern);
            ValueArray* source = CreateValueArray(layout, allocator);
            ValueArrayMask* mask = CreateValueArrayMask(layout, allocator);
            ValueArray* expected = CreateValueArray(layout, allocator);
            ValueArray* actual = CreateValueArray(layout, allocator);
            const ValueArrayConstant* marksLayout = marksOfTheValuesLayout ? layout : shorter;
            ValueArrayMask* expectedMarks = CreateValueArrayMask(marksLayout, allocator);
            ValueArrayMask* actualMarks = CreateValueArrayMask(marksLayout, allocator);
            fill(*source, 1.0f);
            // Both destinations must start out equal, because values outside the mask keep their
            // old contents and are compared too.
            fill(*expected, -3.0f);
            fill(*actual, -3.0f);
            for (uint32_t i = 0; i < 2; ++i)
            {
                const bool under = (pattern >> (2 * i)) & 1;
                const bool marked = (pattern >> (2 * i + 1)) & 1;
                mask->m_PositionValues[i] = mask->m_QuaternionValues[i] = mask->m_ScaleValues[i] = under;
                mask->m_FloatValues[i] = mask->m_IntValues[i] = under;
                // Both sets of marks get the same start. The index is checked against each kind's
                // count because the shorter layout may have one entry or none.
                for (ValueArrayMask* marks : {expectedMarks, actualMarks})
                    for (const auto& kind : {std::make_pair(marks->m_PositionValues.Get(), marks->m_PositionCount),
                                             std::make_pair(marks->m_QuaternionValues.Get(), marks->m_QuaternionCount),
                                             std::make_pair(marks->m_ScaleValues.Get(), marks->m_ScaleCount),
                                             std::make_pair(marks->m_FloatValues.Get(), marks->m_FloatCount),
                                             std::make_pair(marks->m_IntValues.Get(), marks->m_IntCount)})
                        if (i < kind.second)
                            kind.first[i] = marked;
            }
            ValueArrayCopyMasked(*source, *expected, *mask);
            ValueArrayMaskOr(*mask, *expectedMarks);
            // Takes the mask before the destination, while the masked copy above takes it last.
            ValueArrayCopyMaskedAndMark(*source, *mask, *actual, *actualMarks);
            EXPECT_TRUE(sameBytes(*expected, *actual));
            EXPECT_EQ(flags(*expectedMarks), flags(*actualMarks));
            // The steps did something: a value under the mask took the source's.
            if (pattern & 1)
                EXPECT_EQ(actual->m_ScaleValues[0].y, 2.0f);
            else
                EXPECT_EQ(actual->m_ScaleValues[0].y, -6.0f);
            for (ValueArray* values : {source, expected, actual})
                allocator.Deallocate(values);
            for (ValueArrayMask* each : {mask, expectedMarks, actualMarks})
                DestroyValueArrayMask(each, allocator);
        }
}

// Every value left out of the mask and let in by the allowed flags takes its
// default and keeps its flag clear; flags the allowed ones leave out end set;
// other values keep theirs.
TEST(ValueArray, FillingFromDefaultsInOnePassLeavesTheValuesAndFlagsOfTheFourMaskSteps)
{
    CountingAllocator allocator;
    ValueArrayConstant* layout = MakeConstant(allocator, {{1, kPositionValue, 0},
                                                          {2, kPositionValue, 1},
                                                          {3, kRotationValue, 0},
                                                          {4, kRotationValue, 1},
                                                          {5, kFloatValue, 0},
                                                          {6, kFloatValue, 1},
                                                          {7, kIntValue, 0},
                                                          {8, kIntValue, 1}});
    // Each default is the negative of the value the array will hold in the same slot, so the sign
    // of a result tells where it came from.
    ValueArray* defaults = CreateValueArray(layout, allocator);
    defaults->m_PositionValues[0] = float3(-1, -1, -1);
    defaults->m_PositionValues[1] = float3(-2, -2, -2);
    defaults->m_QuaternionValues[0] = float4(0, 0, 0, -1);
    defaults->m_QuaternionValues[1] = float4(0, 0, 0, -2);
    defaults->m_FloatValues[0] = -5.0f;
    defaults->m_FloatValues[1] = -6.0f;
    defaults->m_IntValues[0] = -7;
    defaults->m_IntValues[1] = -8;

    // Per value of each kind: the state's flag, the allowed flag, whether the
    // default lands and the flag after.
    struct Case
    {
        // The last two follow from the first two: a default lands where the flag is clear and
        // allowed, and the flag ends set where it was set or not allowed.
        bool set, allowed, filled, after;
    };
    const Case cases[] = {
        {true, true, false, true},
        {false, true, true, false},
        {true, false, false, true},
        {false, false, false, true},
    };
    // Both values run through all four cases independently, with and without the allowed flags: 2
    // * 4 * 4 = 32 rounds. A neighbouring slot with other flags would reveal code that treats
    // slots as a group.
    for (bool withAllowed : {true, false})
        for (const Case& a : cases)
            for (const Case& b : cases)
            {
                SCOPED_TRACE(testing::Message() << "allowed given " << withAllowed << ", value 0 {" << a.set << a.allowed << "}, value 1 {"
                                                << b.set << b.allowed << "}");
                ValueArray* values = CreateValueArray(layout, allocator);
                ValueArrayMask* mask = CreateValueArrayMask(layout, allocator);
                ValueArrayMask* allowed = CreateValueArrayMask(layout, allocator);
                values->m_PositionValues[0] = float3(1, 1, 1);
                values->m_PositionValues[1] = float3(2, 2, 2);
                values->m_QuaternionValues[0] = float4(0, 0, 0, 1);
                values->m_QuaternionValues[1] = float4(0, 0, 0, 2);
                values->m_FloatValues[0] = 5.0f;
                values->m_FloatValues[1] = 6.0f;
                values->m_IntValues[0] = 7;
                values->m_IntValues[1] = 8;
                const Case* both[2] = {&a, &b};
                for (int i = 0; i < 2; ++i)
                {
                    mask->m_PositionValues[i] = mask->m_QuaternionValues[i] = mask->m_FloatValues[i] = mask->m_IntValues[i] = both[i]->set;
                    allowed->m_PositionValues[i] = allowed->m_QuaternionValues[i] = allowed->m_FloatValues[i] = allowed->m_IntValues[i] =
                        both[i]->allowed;
                }
                // A null pointer for the allowed flags lets every value in, so each one with a
                // clear flag is filled. The call answers true when the counts of the arrays and
                // masks fit together.
                ASSERT_TRUE(ValueArrayFillUnmaskedFromDefaults(*defaults, withAllowed ? allowed : nullptr, *values, *mask));
                for (int i = 0; i < 2; ++i)
                {
                    // Gives -1 where the default is expected and 1 where the value stays. For
                    // value 1 with a clear, allowed flag, n is 2, so the position is -2, the float
                    // -(2 + 4) = -6 and the integer -(2 + 6) = -8.
                    const float sign = 1.0f - 2.0f * float((withAllowed ? both[i]->filled : !both[i]->set));
                    const float n = float(i + 1);
                    // With allowed flags the table's last column is the expected flag. Without
                    // them this is true, and the comparisons below reduce to the flag the value
                    // had at the start.
                    const bool after = withAllowed ? both[i]->after : true;
                    EXPECT_EQ(values->m_PositionValues[i].x, sign * n) << "position " << i;
                    EXPECT_EQ(values->m_QuaternionValues[i].w, sign * n) << "rotation " << i;
                    EXPECT_EQ(values->m_FloatValues[i], sign * (n + 4.0f)) << "float " << i;
                    EXPECT_EQ(values->m_IntValues[i], int32_t(sign * (n + 6.0f))) << "int " << i;
                    EXPECT_EQ(mask->m_PositionValues[i], after && (withAllowed || both[i]->set)) << "position flag " << i;
                    EXPECT_EQ(mask->m_QuaternionValues[i], after && (withAllowed || both[i]->set)) << "rotation flag " << i;
                    EXPECT_EQ(mask->m_FloatValues[i], after && (withAllowed || both[i]->set)) << "float flag " << i;
                    EXPECT_EQ(mask->m_IntValues[i], after && (withAllowed || both[i]->set)) << "int flag " << i;
                }
                allocator.Deallocate(values);
                DestroyValueArrayMask(mask, allocator);
                DestroyValueArrayMask(allowed, allocator);
            }

    // Values of another layout than the mask's: nothing changes.
    ValueArrayConstant* shorter = MakeConstant(allocator, {{1, kPositionValue, 0}, {5, kFloatValue, 0}});
    ValueArray* values = CreateValueArray(shorter, allocator);
    ValueArrayMask* mask = CreateValueArrayMask(layout, allocator);
    values->m_PositionValues[0] = float3(1, 1, 1);
    // The flag for this position is clear, so with matching counts it would have become -1. The
    // mismatch must be noticed before anything is written, and the caller learns of it from the
    // result.
    EXPECT_FALSE(ValueArrayFillUnmaskedFromDefaults(*defaults, nullptr, *values, *mask));
    EXPECT_EQ(values->m_PositionValues[0].x, 1.0f);
    EXPECT_FALSE(mask->m_PositionValues[0]);
    allocator.Deallocate(values);
    DestroyValueArrayMask(mask, allocator);
    allocator.Deallocate(defaults);
}

TEST(ValueArrayConstant, Helpers)
{
    CountingAllocator allocator;
    EXPECT_EQ(FindValueIndex(nullptr, 1), -1);
    ValueArrayConstant empty;
    // An empty constant has no entries to look through and gives the same -1 as a null one.
    EXPECT_EQ(FindValueIndex(&empty, 1), -1);
    ValueArrayConstant* constant = MakeConstant(allocator, {{7, kFloatValue, 0}, {9, kIntValue, 0}, {9, kFloatValue, 1}});
    // The answer is the entry's place in the constant and not its slot: entry 1 is an integer in
    // slot 0.
    EXPECT_EQ(FindValueIndex(constant, 9), 1) << "the first of duplicates";
    EXPECT_EQ(FindValueIndex(constant, 8), -1);

    CountingAllocator fresh;
    ValueArrayConstant* created = CreateValueArrayConstant(kScaleValue, 3, fresh);
    ASSERT_EQ(created->m_Count, 3u);
    // One allocation for the record and one for its entries, the second with the 4-byte alignment
    // of their 32-bit fields.
    EXPECT_EQ(fresh.allocations, 2u);
    EXPECT_EQ(fresh.lastAlignment, 4u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        // The entries share one kind and get rising slots, but their IDs stay 0 for the caller to
        // fill in.
        EXPECT_EQ(created->m_ValueArray[i].m_ID, 0u);
        EXPECT_EQ(created->m_ValueArray[i].m_Type, uint32_t(kScaleValue));
        EXPECT_EQ(created->m_ValueArray[i].m_Index, i);
    }
    // Asks for two of the three entries and gets the first two, in an array of its own, so each
    // constant can be destroyed without touching the other's entries.
    ValueArrayConstant* clone = CloneValueArrayConstant(constant, 2, fresh);
    ASSERT_EQ(clone->m_Count, 2u);
    EXPECT_EQ(clone->m_ValueArray[1].m_ID, 9u);
    EXPECT_NE(clone->m_ValueArray.Get(), constant->m_ValueArray.Get());
    DestroyRecordWithOnePointer(created, fresh);
    DestroyRecordWithOnePointer(clone, fresh);
    EXPECT_EQ(fresh.deallocations, fresh.allocations) << "each constant and its entries";
}
