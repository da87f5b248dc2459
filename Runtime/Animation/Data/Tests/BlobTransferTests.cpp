/*
 * Checks how animation blobs, records whose parts are linked by relative pointers, are written,
 * described, copied, read and released. Each test record lists its fields once in Transfer, and
 * that one method drives the binary writer, both readers, the type tree builder and the memory
 * image, so its field order defines all of these forms. The tests build a record from an
 * allocator, pass it through one or more of the forms, and compare sizes, offsets and values
 * worked out by hand. The counting allocator and the memory manager's totals show how much was
 * allocated and freed on the way.
 */
#include <cstddef>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Animation/Data/BlobTransfer.h"
#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"
#include "Runtime/Animation/Data/ValueArray.h"
#include "Runtime/Logging/Tests/LogCapture.h"

using namespace gestalo;
using namespace gestalo::blobtest;

namespace
{
// One-byte, four-byte, pointer and vector fields in a row.
struct MixedRecord
{
    // In memory the four fields sit at offsets 0, 4, 8 and 16, 32 bytes in all. The binary form of
    // a default record takes 28, because the pointer is replaced by its pointee's contents.
    bool m_Flag = false;
    uint32_t m_Number = 0;
    OffsetPtr<ValueArrayConstant> m_Constant;
    float4 m_Vector;

    // MixedRecordWithoutPointer returns the same type string, so data stored by it passes for an
    // older form of this record.
    static const char* GetTypeString() { return "MixedRecord"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobValue(transfer, m_Flag, "m_Flag");
        // Pads the one-byte flag to four bytes in the stream, so that the number starts on a
        // 4-byte boundary. The older record has to do the same for its tree to match its bytes.
        BlobAlign(transfer);
        BlobValue(transfer, m_Number, "m_Number");
        BlobPtr(transfer, m_Constant, "m_Constant");
        BlobValue(transfer, m_Vector, "m_Vector");
    }
    // Supplies the TransferWrite and TransferRead entry points that WriteBlobBinary and
    // ReadBlobBinary call. Records that go only through Transfer do without it.
    VELTO_BLOB_TRANSFERS()
};

// The same record as an older layout stored it: no pointer field.
struct MixedRecordWithoutPointer
{
    // These defaults differ from MixedRecord's false and 0, so a test can tell a value that was
    // read from one left untouched.
    bool m_Flag = true;
    uint32_t m_Number = 7;

    static const char* GetTypeString() { return "MixedRecord"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobValue(transfer, m_Flag, "m_Flag");
        BlobAlign(transfer);
        BlobValue(transfer, m_Number, "m_Number");
    }
};

// Two pointees, each with arrays of its own, so that an image shows whether the first one's arrays
// come before the second pointee.
struct TwoValueArrays
{
    OffsetPtr<ValueArray> m_First;
    OffsetPtr<ValueArray> m_Second;

    static const char* GetTypeString() { return "TwoValueArrays"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobPtr(transfer, m_First, "m_First");
        BlobPtr(transfer, m_Second, "m_Second");
    }
};

struct ConstantList
{
    uint32_t m_Count = 0;
    OffsetPtr<OffsetPtr<ValueArrayConstant>> m_Items;

    static const char* GetTypeString() { return "ConstantList"; }
    // The count is not a field of its own in the stored form: BlobArray receives it with the
    // pointer and stores it as the size of the array.
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { BlobArray(transfer, m_Items, m_Count, "m_Items"); }
    VELTO_BLOB_TRANSFERS()
};

// An owner of a value array blob, with its size field in front.
struct ValuesOwner
{
    // A block size below the blob's size makes the allocator open several blocks, unless the
    // reader reserves the room beforehand.
    explicit ValuesOwner(size_t blockSize) : allocator(blockSize, kMemAnimation) {}
    uint32_t m_ValuesSize = 0;
    // After a read this points into the owner's allocator. The writing side of the test borrows a
    // blob from another allocator and has to free it there.
    ValueArray* m_Values = nullptr;
    memory::ChainedAllocator allocator;

    static const char* GetTypeString() { return "ValuesOwner"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The size goes ahead of the root, so a reader knows it before it allocates the first
        // part.
        TransferBlobRoot(transfer, m_ValuesSize, m_Values, allocator, "m_ValuesSize", "m_Values");
    }
};

// One 4-byte field under names given at run time.
struct NamedField
{
    // Not owned; the string has to outlive the transfer. The tests pass string literals.
    const char* name;
    uint32_t value;
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(value, name); }
};

// A record with tail padding, embedded before a 1-byte field.
struct TailPadded
{
    // Five bytes of data in a struct of eight: three bytes of tail padding follow b.
    uint32_t a = 1;
    bool b = true;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobValue(transfer, a, "a");
        BlobValue(transfer, b, "b");
    }
};
// In memory c is at offset 8, after the padding of the embedded record, and not at 5. The whole
// struct takes 12 bytes.
struct TailPaddedThenFlag
{
    TailPadded small;
    bool c = true;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobValue(transfer, small, "small");
        BlobValue(transfer, c, "c");
    }
};

// The pointer must not lie below the base, as the difference is converted to an unsigned size and
// would wrap to a huge value.
size_t Offset(const void* base, const void* pointer)
{
    return static_cast<size_t>(static_cast<const uint8_t*>(pointer) - static_cast<const uint8_t*>(base));
}
} // namespace

TEST(OffsetPtr, ResolvesTargetsOnEitherSideAndZeroIsNull)
{
    struct Layout
    {
        // Targets are placed on both sides of the pointer, so that both signs of the offset are
        // exercised. before[1] starts 12 bytes below the pointer field.
        float before[4];
        OffsetPtr<float> pointer;
        float after[4];
    } layout{};
    // Value initialisation zeroes the offset, and a zero offset means null. A pointer can
    // therefore never refer to its own address.
    EXPECT_TRUE(layout.pointer.IsNull());
    EXPECT_EQ(layout.pointer.Get(), nullptr);
    layout.pointer.Set(&layout.before[1]);
    EXPECT_LT(layout.pointer.GetOffset(), 0);
    EXPECT_EQ(layout.pointer.Get(), &layout.before[1]);
    layout.pointer = &layout.after[2];
    EXPECT_GT(layout.pointer.GetOffset(), 0);
    EXPECT_EQ(layout.pointer.Get(), &layout.after[2]);
    layout.pointer.Set(nullptr);
    EXPECT_EQ(layout.pointer.GetOffset(), 0);
}

TEST(BlobTransfer, ArraysInTheBinaryFormAndInMemory)
{
    CountingAllocator allocator;
    ValueArray values;
    EXPECT_EQ(WriteBlobBinary(values, &allocator).size(), 6u * 4u) << "six empty arrays: six counts, no elements";

    // Three-component vectors need their own resize function: an element fills a 16-byte slot in
    // memory but only 12 bytes in the stream.
    BlobArrayResizeFloat3(values.m_PositionValues, values.m_PositionCount, allocator, 2);
    // The 99 marks the fourth float, so that the check after reading can tell whether it was
    // stored.
    values.m_PositionValues[0] = float3(1, 2, 3, 99);
    values.m_PositionValues[1] = float3(4, 5, 6, 99);
    BlobArrayResize1(values.m_BoolValues, values.m_BoolCount, allocator, 1);
    values.m_BoolValues[0] = true;
    const std::vector<uint8_t> bytes = WriteBlobBinary(values, &allocator);
    // Positions 4 + 2 * 12, four empty counts, booleans 4 + 1 padded to 4.
    ASSERT_EQ(bytes.size(), 4u + 24u + 4u * 4u + 8u);
    float third;
    // Skips the 4-byte count and the first 12-byte element. Had whole slots been stored, these
    // bytes would hold the first element's 99 instead of 4.
    std::memcpy(&third, bytes.data() + 4 + 12, 4);
    EXPECT_EQ(third, 4.0f) << "the second element follows after 12 bytes";

    ValueArray read;
    ASSERT_TRUE(ReadBlobBinary(bytes, read, allocator));
    ASSERT_EQ(read.m_PositionCount, 2u);
    // The stream packs the elements at 12 bytes, yet the array read from it has to be laid out
    // again in aligned 16-byte slots.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(read.m_PositionValues.Get()) % 16, 0u);
    EXPECT_EQ(Offset(&read.m_PositionValues[0], &read.m_PositionValues[1]), 16u);
    EXPECT_EQ(read.m_PositionValues[1].z, 6.0f);
    EXPECT_EQ(read.m_PositionValues[0].w, 0.0f) << "the fourth float is not stored";
    EXPECT_EQ(read.m_PositionValues[1].w, 0.0f);
    EXPECT_EQ(read.m_QuaternionCount, 0u);
    EXPECT_TRUE(read.m_QuaternionValues.IsNull()) << "an empty array reads with a null pointer";
    ASSERT_EQ(read.m_BoolCount, 1u);
    EXPECT_TRUE(read.m_BoolValues[0]);
}

TEST(BlobTransfer, NullPointersGetDefaultPointeesAndMissingFieldsLeaveThemNull)
{
    CountingAllocator allocator;
    MixedRecord record;
    // Writing modifies the record: a null pointer receives a default pointee from the allocator
    // passed as user data, because the stored form has no way to express null.
    const std::vector<uint8_t> bytes = WriteBlobBinary(record, &allocator);
    ASSERT_FALSE(record.m_Constant.IsNull()) << "writing attached a default pointee";
    EXPECT_EQ(record.m_Constant->m_Count, 0u);
    EXPECT_EQ(bytes.size(), 4u + 4u + 4u + 16u) << "flag padded, number, the pointee's empty array inline, vector";
    const ValueArrayConstant* attached = record.m_Constant.Get();
    // The second write finds the pointer already set and must not replace it, or pointers held
    // elsewhere to the pointee would no longer refer to the record's own.
    WriteBlobBinary(record, &allocator);
    EXPECT_EQ(record.m_Constant.Get(), attached) << "the pointee stays attached";

    MixedRecordWithoutPointer old;
    TypeTree tree;
    BuildBlobTree(old, tree);
    MixedRecord read;
    // The tree describes the older record, whose data is only 8 bytes long. Fields are matched by
    // name, and for a field without a match no pointee is created, unlike when writing.
    ASSERT_TRUE(SafeReadBlob(WriteBinary(old), tree, read, allocator));
    EXPECT_TRUE(read.m_Flag);
    EXPECT_EQ(read.m_Number, 7u);
    EXPECT_TRUE(read.m_Constant.IsNull()) << "a pointer missing from the stored data stays null";
}

TEST(BlobTransfer, TypeTreeShapes)
{
    ValueArray values;
    TypeTree tree;
    BuildBlobTree(values, tree);
    const TypeTreeIterator root = tree.Root();
    const char* names[] = {"m_PositionValues", "m_QuaternionValues", "m_ScaleValues", "m_FloatValues", "m_IntValues", "m_BoolValues"};
    const char* elements[] = {"float3", "float4", "float3", "float", "int", "bool"};
    // Walks the siblings in transfer order, so the test fixes the order of the six arrays as well
    // as their names.
    TypeTreeIterator vector = root.FirstChild();
    for (int i = 0; i < 6; ++i, vector = vector.Next())
    {
        ASSERT_FALSE(vector.IsNull()) << i;
        EXPECT_STREQ(vector.Name(), names[i]);
        EXPECT_STREQ(vector.Type(), "vector");
        const TypeTreeIterator array = vector.FirstChild();
        EXPECT_STREQ(array.Name(), "Array");
        EXPECT_TRUE(array.IsArray());
        const TypeTreeIterator size = array.FirstChild();
        EXPECT_STREQ(size.Name(), "size");
        EXPECT_STREQ(size.Type(), "int");
        EXPECT_EQ(size.ByteSize(), 4);
        const TypeTreeIterator data = size.Next();
        EXPECT_STREQ(data.Name(), "data");
        EXPECT_STREQ(data.Type(), elements[i]);
        // The first three arrays hold float3 or float4 elements, which are nodes with one child
        // per component. The others hold plain scalars.
        const bool isVector = i < 3;
        EXPECT_EQ((data.MetaFlags() & kTransferUsingFlowMappingStyle) != 0, isVector) << elements[i];
        if (isVector)
        {
            int children = 0;
            for (TypeTreeIterator c = data.FirstChild(); !c.IsNull(); c = c.Next(), ++children)
            {
                EXPECT_STREQ(c.Type(), "float");
                EXPECT_EQ(c.ByteSize(), 4);
            }
            EXPECT_EQ(children, i == 1 ? 4 : 3);
        }
        // Only the boolean array can end off a 4-byte boundary: one boolean takes 4 + 1 bytes, and
        // three more bring the next data back into line.
        const bool last = i == 5;
        EXPECT_EQ((array.MetaFlags() & kAlignBytesFlag) != 0, last) << "alignment after the 1-byte array, inside its vector";
        EXPECT_EQ((vector.MetaFlags() & kAlignBytesFlag) != 0, last) << "and after the vector that ends the record";
    }
    // After six steps nothing may be left, which rules out an additional field.
    EXPECT_TRUE(vector.IsNull());

    ValueArrayConstant constant;
    // Rebuilding resets the tree, so the iterators taken from the value array's tree must not be
    // used from here on.
    BuildBlobTree(constant, tree);
    EXPECT_EQ(tree.Root().Version(), 1);
    // Child gives a null iterator when a name is not found, so the element has to be checked
    // before its type and size are read.
    const TypeTreeIterator element = Child(Child(Child(tree.Root(), "m_ValueArray"), "Array"), "data");
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ(element.Type(), "ValueConstant");
    // Three 4-byte fields without padding.
    EXPECT_EQ(element.ByteSize(), 12);
    const char* fields[] = {"m_ID", "m_Type", "m_Index"};
    TypeTreeIterator field = element.FirstChild();
    for (const char* name : fields)
    {
        ASSERT_FALSE(field.IsNull());
        EXPECT_STREQ(field.Name(), name);
        EXPECT_STREQ(field.Type(), "unsigned int");
        EXPECT_EQ(field.ByteSize(), 4);
        EXPECT_EQ(field.MetaFlags() & kAlignBytesFlag, 0u);
        field = field.Next();
    }

    MixedRecord mixed;
    // The pointer in this record is null, and still the tree has to describe the pointee: the
    // shape depends on the type and not on the data.
    BuildBlobTree(mixed, tree);
    const TypeTreeIterator pointer = Child(tree.Root(), "m_Constant");
    EXPECT_STREQ(pointer.Type(), "OffsetPtr");
    // A pointer adds a level to the tree: its node has a child "data", and the pointee's fields
    // come below that.
    const TypeTreeIterator pointee = pointer.FirstChild();
    EXPECT_STREQ(pointee.Name(), "data");
    EXPECT_STREQ(pointee.Type(), "ValueArrayConstant");
    EXPECT_STREQ(pointee.FirstChild().Name(), "m_ValueArray");

    ConstantList list;
    BuildBlobTree(list, tree);
    // The list is empty, yet its element type is described down to the pointee, with the same
    // extra level for each slot.
    const TypeTreeIterator slot = Child(Child(Child(tree.Root(), "m_Items"), "Array"), "data");
    EXPECT_STREQ(slot.Type(), "OffsetPtr");
    EXPECT_STREQ(slot.FirstChild().Type(), "ValueArrayConstant");

    // A blob root is laid out differently from an offset pointer. It carries its own type name and
    // has no "data" level, even though m_Values is a plain null pointer here.
    ValuesOwner owner(4096);
    BuildBlobTree(owner, tree);
    const TypeTreeIterator sizeField = tree.Root().FirstChild();
    EXPECT_STREQ(sizeField.Name(), "m_ValuesSize");
    EXPECT_STREQ(sizeField.Type(), "unsigned int");
    const TypeTreeIterator rootField = sizeField.Next();
    EXPECT_STREQ(rootField.Name(), "m_Values");
    EXPECT_STREQ(rootField.Type(), "ValueArray");
    EXPECT_STREQ(rootField.FirstChild().Name(), "m_PositionValues") << "the root's fields directly below it";
}

TEST(BlobTransfer, ImageSizes)
{
    ValueArray values;
    // Each of the six arrays takes a 4-byte count, 4 bytes of padding and an 8-byte offset: 6 × 16
    // = 96.
    EXPECT_EQ(BlobImageSize(values), 96u);
    MixedRecord mixed;
    EXPECT_EQ(BlobImageSize(mixed), 32u) << "1 byte, 4 at 4, 8 at 8, 16 at 16";
    EXPECT_EQ(BlobImageSize(mixed), sizeof(MixedRecord));
    ValueArrayConstant constant;
    EXPECT_EQ(BlobImageSize(constant), sizeof(ValueArrayConstant));
    xform transform;
    EXPECT_EQ(BlobImageSize(transform), sizeof(xform));

    // A field after an embedded record starts past the record's tail padding.
    TailPaddedThenFlag outer;
    EXPECT_EQ(BlobImageSize(outer), sizeof(TailPaddedThenFlag));
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteBlobImage(outer, image);
    ASSERT_EQ(image.size(), sizeof(TailPaddedThenFlag));
    EXPECT_EQ(image[offsetof(TailPaddedThenFlag, c)], 1u);
    // Offset 5 is the first padding byte of the embedded record. It has to be zero and must not
    // hold c.
    EXPECT_EQ(image[5], 0u);
}

TEST(BlobTransfer, ImagesPlacePointeesDepthFirstAfterTheRoot)
{
    CountingAllocator allocator;
    TwoValueArrays root;
    // The parts come from separate heap allocations, so their addresses say nothing about the
    // layout that the image has to produce.
    root.m_First = NewBlobRecord<ValueArray>(allocator);
    root.m_Second = NewBlobRecord<ValueArray>(allocator);
    BlobArrayResizeFloat3(root.m_First->m_PositionValues, root.m_First->m_PositionCount, allocator, 1);
    BlobArrayResize4(root.m_First->m_FloatValues, root.m_First->m_FloatCount, allocator, 2);
    BlobArrayResize1(root.m_Second->m_BoolValues, root.m_Second->m_BoolCount, allocator, 1);
    root.m_First->m_PositionValues[0] = float3(1, 2, 3, 4);
    root.m_First->m_FloatValues[1] = 5.0f;
    root.m_Second->m_BoolValues[0] = true;

    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteBlobImage(root, image);
    // Root [0, 16); first value array [16, 112); its positions [112, 128)
    // (whole 16-byte slots), floats [128, 136); second value array [136, 232);
    // its boolean at 232.
    ASSERT_EQ(image.size(), 233u);
    // The image is plain bytes, so it is copied to 16-byte aligned storage before being viewed as
    // records with vectors. The offsets are relative and survive the move. 256 bytes hold both
    // images of this test, 233 and 92.
    alignas(16) uint8_t placed[256];
    std::memcpy(placed, image.data(), image.size());
    const TwoValueArrays* copy = reinterpret_cast<const TwoValueArrays*>(placed);
    EXPECT_EQ(Offset(placed, copy->m_First.Get()), 16u);
    EXPECT_EQ(Offset(placed, copy->m_First->m_PositionValues.Get()), 112u);
    EXPECT_EQ(copy->m_First->m_PositionValues[0].w, 4.0f) << "vectors are written as whole slots";
    EXPECT_EQ(Offset(placed, copy->m_First->m_FloatValues.Get()), 128u);
    EXPECT_EQ(copy->m_First->m_FloatValues[1], 5.0f);
    EXPECT_EQ(Offset(placed, copy->m_Second.Get()), 136u);
    // 136 + 96 = 232, directly after the second value array. A single boolean needs no alignment,
    // and the image ends one byte later.
    EXPECT_EQ(Offset(placed, copy->m_Second->m_BoolValues.Get()), 232u);
    EXPECT_TRUE(copy->m_Second->m_QuaternionValues.IsNull());

    // An array of pointers: its slots first, then each pointee with its parts.
    ConstantList list;
    BlobArrayResize8(list.m_Items, list.m_Count, allocator, 2);
    list.m_Items[0] = MakeConstant(allocator, {{1, kFloatValue, 0}});
    list.m_Items[1] = MakeConstant(allocator, {{2, kIntValue, 0}});
    image.clear();
    WriteBlobImage(list, image);
    // The list takes [0, 16) and its two slots [16, 32). The first constant is at [32, 48) with
    // its 12-byte value at [48, 60), and padding up to 64 aligns the next record. The second
    // constant is at [64, 80), its value at [80, 92).
    ASSERT_EQ(image.size(), 92u);
    std::memcpy(placed, image.data(), image.size());
    const ConstantList* listCopy = reinterpret_cast<const ConstantList*>(placed);
    EXPECT_EQ(Offset(placed, listCopy->m_Items.Get()), 16u);
    EXPECT_EQ(Offset(placed, listCopy->m_Items[0].Get()), 32u);
    EXPECT_EQ(Offset(placed, listCopy->m_Items[0]->m_ValueArray.Get()), 48u);
    EXPECT_EQ(Offset(placed, listCopy->m_Items[1].Get()), 64u);
    EXPECT_EQ(listCopy->m_Items[1]->m_ValueArray[0].m_ID, 2u);
}

TEST(BlobTransfer, CopiesThroughTheImageAreIndependentAndMovable)
{
    CountingAllocator allocator;
    // One position, one rotation and one boolean; the other arrays stay empty and must come out of
    // the copy with null pointers.
    ValueArrayConstant* constant = MakeConstant(allocator, {{11, kPositionValue, 0}, {12, kRotationValue, 0}, {13, kBoolValue, 0}});
    ValueArray* source = CreateValueArray(constant, allocator);
    source->m_PositionValues[0] = float3(1, 2, 3);
    source->m_QuaternionValues[0] = float4(0, 1, 0, 0);
    source->m_BoolValues[0] = true;

    size_t size = 0;
    ValueArray* copy = CopyBlob(*source, allocator, size);
    ASSERT_NE(copy, nullptr);
    // The root's 96 bytes, one 16-byte slot each for the position and the quaternion, and one byte
    // for the boolean: 129 in all.
    EXPECT_EQ(size, 96u + 32u + 1u);
    EXPECT_EQ(allocator.lastAlignment, 16u);
    // The blob lands 0, 32 and 80 bytes past an aligned address. The steps are multiples of 16, so
    // the vectors stay aligned while the distance from the original changes.
    for (size_t shift : {16u, 48u, 96u})
    {
        // The spare 128 bytes cover up to 15 for rounding the address up and at most 80 for the
        // shift.
        std::vector<uint8_t> storage(size + 128);
        uint8_t* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t(15)) + shift - 16;
        std::memcpy(aligned, copy, size);
        const ValueArray* moved = reinterpret_cast<const ValueArray*>(aligned);
        ASSERT_EQ(moved->m_PositionCount, 1u) << shift;
        EXPECT_EQ(moved->m_PositionValues[0].y, 2.0f);
        EXPECT_EQ(moved->m_QuaternionValues[0].y, 1.0f);
        EXPECT_TRUE(moved->m_BoolValues[0]);
        EXPECT_EQ(moved->m_ScaleCount, 0u);
        EXPECT_TRUE(moved->m_ScaleValues.IsNull());
    }
    // One write on each side: a copy that still shared an array with its source would show the
    // change in one of the two checks that follow.
    copy->m_PositionValues[0].x = 50.0f;
    source->m_QuaternionValues[0].w = 60.0f;
    EXPECT_EQ(source->m_PositionValues[0].x, 1.0f);
    EXPECT_EQ(copy->m_QuaternionValues[0].w, 0.0f);
    const size_t before = allocator.deallocations;
    allocator.Deallocate(copy);
    EXPECT_EQ(allocator.deallocations, before + 1) << "one deallocate releases the copy";
    allocator.Deallocate(source);
    // The constant was built in two allocations, the record and its value array, so a single
    // Deallocate on the record would leave the array behind.
    DestroyRecordWithOnePointer(constant, allocator);
}

TEST(BlobTransfer, StoredSizeOnlyDecidesHowManyChunksTheBlobTakes)
{
    CountingAllocator parts;
    ValueArrayConstant* constant =
        MakeConstant(parts, {{1, kPositionValue, 0}, {2, kPositionValue, 1}, {3, kFloatValue, 0}, {4, kIntValue, 0}});
    // Blocks of 64 bytes are smaller than the blob, so without a reservation it cannot fit in one.
    ValuesOwner written(64);
    written.m_Values = CreateValueArray(constant, parts);
    written.m_Values->m_PositionValues[1] = float3(7, 8, 9);
    written.m_Values->m_IntValues[0] = 42;
    // The image takes 96 bytes for the root, 32 for two positions and 4 each for the float and the
    // integer: 136 bytes.
    written.m_ValuesSize = static_cast<uint32_t>(BlobImageSize(*written.m_Values));
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteBlobImage(*written.m_Values, image);
    const uint32_t imageSize = static_cast<uint32_t>(image.size());

    TypeTree tree;
    BuildBlobTree(written, tree);
    struct Case
    {
        uint32_t storedSize;
        // The exact size gives one chunk. Zero and a third of it (45) are too small, so the blob
        // spreads over several. The largest 32-bit value also ends in one chunk, because the
        // reservation is capped by the bytes at hand. The values read are the same in all four
        // cases.
        bool oneChunk;
    } cases[] = {{imageSize, true}, {0, false}, {imageSize / 3, false}, {0xFFFFFFFFu, true}};
    for (const Case& c : cases)
    {
        written.m_ValuesSize = c.storedSize;
        const std::vector<uint8_t> bytes = WriteBinaryWith([&](StreamBinaryWriter& writer) { written.Transfer(writer); });
        for (bool safeRead : {false, true})
        {
            // Taken before the owner exists, since its allocator counts under the same label. The
            // difference checked below is therefore what this one read holds while still alive.
            const int64_t allocatedBefore = GetMemoryManager().GetAllocatedBytes(kMemAnimation);
            ValuesOwner read(64);
            BytesCache cache(bytes);
            if (safeRead)
            {
                SafeReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0, bytes.size());
                reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
                // This reader walks the stored tree, so the root node has to be entered before
                // Transfer and left after it. The plain reader follows the field order alone.
                SafeReadEnterField(reader, "Base", "ValuesOwner", nullptr, kSafeReadAcceptAnyType);
                read.Transfer(reader);
                SafeReadLeaveField(reader);
                reader.GetCachedReader().End();
            }
            else
            {
                StreamBinaryReader reader;
                reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
                read.Transfer(reader);
                reader.GetCachedReader().End();
            }
            ASSERT_NE(read.m_Values, nullptr);
            // The size field keeps the stored number, even when the reader did not use it as it
            // stands.
            EXPECT_EQ(read.m_ValuesSize, c.storedSize);
            ASSERT_EQ(read.m_Values->m_PositionCount, 2u);
            EXPECT_EQ(read.m_Values->m_PositionValues[1].z, 9.0f) << c.storedSize << " " << safeRead;
            ASSERT_EQ(read.m_Values->m_IntCount, 1u);
            EXPECT_EQ(read.m_Values->m_IntValues[0], 42);
            EXPECT_EQ(read.allocator.GetBlockCount() == 1, c.oneChunk) << c.storedSize << " " << safeRead;
            // A damaged size reserves no more than the stored bytes can fill.
            EXPECT_LT(GetMemoryManager().GetAllocatedBytes(kMemAnimation) - allocatedBefore, 4096) << c.storedSize << " " << safeRead;
        }
    }
    parts.Deallocate(written.m_Values);
    // The blob belongs to the parts allocator and has just been freed there, so the owner must not
    // keep a pointer to it.
    written.m_Values = nullptr;
    DestroyRecordWithOnePointer(constant, parts);
}

TEST(BlobTransfer, ArraysOfPointersRoundTripThroughEveryReader)
{
    CountingAllocator allocator;
    ConstantList list;
    BlobArrayResize8(list.m_Items, list.m_Count, allocator, 2);
    // Only the first slot is filled; the second stays null until the list is written.
    list.m_Items[0] = MakeConstant(allocator, {{5, kFloatValue, 0}, {6, kScaleValue, 0}});
    // A null slot gets a default record when written.
    const std::vector<uint8_t> bytes = WriteBlobBinary(list, &allocator);
    ASSERT_FALSE(list.m_Items[1].IsNull());
    TypeTree tree;
    BuildBlobTree(list, tree);
    for (bool safeRead : {false, true})
    {
        ConstantList read;
        ASSERT_TRUE(safeRead ? SafeReadBlob(bytes, tree, read, allocator) : ReadBlobBinary(bytes, read, allocator));
        ASSERT_EQ(read.m_Count, 2u);
        ASSERT_EQ(read.m_Items[0]->m_Count, 2u);
        EXPECT_EQ(read.m_Items[0]->m_ValueArray[1].m_ID, 6u);
        EXPECT_EQ(read.m_Items[0]->m_ValueArray[1].m_Type, uint32_t(kScaleValue));
        // The null slot comes back as a real, empty record: the slot points to a constant whose
        // count is 0 and whose own array is null.
        EXPECT_EQ(read.m_Items[1]->m_Count, 0u);
        EXPECT_TRUE(read.m_Items[1]->m_ValueArray.IsNull());
    }
}

TEST(BlobTransfer, OldFieldNamesReadIntoTheCurrentFields)
{
    RegisterAnimationFieldRenames();
    // Registering again must do no harm: the cases below run after both calls and still expect
    // each renaming to work.
    RegisterAnimationFieldRenames();
    struct Case
    {
        const char* type;
        const char* oldName;
        const char* currentName;
    } cases[] = {
        {"ControllerConstant", "m_HumanLayerCount", "m_LayerCount"},
        {"ControllerConstant", "m_HumanLayerArray", "m_LayerArray"},
        {"LayerConstant", "m_StateMachineMotionSetIndex", "m_StateMachineSynchronizedLayerIndex"},
        {"StateConstant", "m_ID", "m_PathID"},
        {"StateConstant", "m_MotionSetCount", "m_SynchronizedLayerCount"},
        {"StateMachineConstant", "m_MotionSetCount", "m_SynchronizedLayerCount"},
        {"ValueArray", "m_MotionSetCount", "m_SynchronizedLayerCount"}, // no renaming for this type
    };
    CountingAllocator allocator;
    for (const Case& c : cases)
    {
        // Stores one 4-byte value under the old name, so the only way for it to reach the current
        // name is through the renaming.
        NamedField stored{c.oldName, 1234};
        TypeTree tree;
        // Renamings depend on the enclosing type, so the case's type name is given to the root in
        // place of the struct's own.
        BuildBlobTree(stored, tree, c.type);
        NamedField read{c.currentName, 0};
        SafeReadBlob(WriteBinaryWith([&](StreamBinaryWriter& writer) { stored.Transfer(writer); }), tree, read, allocator, kNoTransferFlags,
                     c.type);
        // A field without a match keeps its initial 0. The ValueArray case shows that a renaming
        // made for other types does not reach this one.
        EXPECT_EQ(read.value, std::strcmp(c.type, "ValueArray") == 0 ? 0u : 1234u) << c.type << " " << c.oldName;
    }
}

TEST(BlobTransfer, CountsTheStoredBytesCannotHoldReadEmpty)
{
    LogCapture log;
    ByteWriter bytes;
    // The first word serves as an element count of 2,147,483,647. At 12 bytes for each position
    // that would need over 25 GB, while only 12 bytes follow it.
    bytes.Put<uint32_t>(0x7FFFFFFFu).Put<uint32_t>(0).Put<uint32_t>(0).Put<uint32_t>(0);
    ASSERT_EQ(bytes.Bytes().size(), 16u);

    ValueArray stored;
    TypeTree valuesTree;
    BuildBlobTree(stored, valuesTree);
    ConstantList storedList;
    TypeTree listTree;
    BuildBlobTree(storedList, listTree);
    for (bool safeRead : {false, true})
    {
        // Each pass has fresh allocators, so the limits below apply to a single read.
        CountingAllocator allocator;
        ValueArray read;
        const bool inBounds =
            safeRead ? SafeReadBlob(bytes.Bytes(), valuesTree, read, allocator) : ReadBlobBinary(bytes.Bytes(), read, allocator);
        EXPECT_FALSE(inBounds) << safeRead;
        EXPECT_EQ(read.m_PositionCount, 0u);
        // The refused array must look empty, with count and pointer agreeing; a count left
        // standing over a null pointer would lead later code to index it.
        EXPECT_TRUE(read.m_PositionValues.IsNull());
        // The array must be refused before memory is requested; checking only after allocating
        // would already exceed this limit.
        EXPECT_LT(allocator.bytes, 1024u) << safeRead;

        ConstantList list;
        CountingAllocator listAllocator;
        // For this record the same word is the number of pointer slots, each of which would
        // otherwise be given a constant of its own.
        EXPECT_FALSE(safeRead ? SafeReadBlob(bytes.Bytes(), listTree, list, listAllocator)
                              : ReadBlobBinary(bytes.Bytes(), list, listAllocator));
        EXPECT_EQ(list.m_Count, 0u);
        EXPECT_LT(listAllocator.allocations, 4u) << "no default records for a refused array of pointers";
    }
    EXPECT_TRUE(log.Contains("[Position out of bounds!]"));
}

TEST(BlobTransfer, TheTypeConvertingReadSwapsFourByteValues)
{
    // A value array stored in the other byte order: one position, two floats,
    // one boolean.
    ByteWriter big(true);
    big.Put<uint32_t>(1).Put<float>(1.5f).Put<float>(-2.0f).Put<float>(3.0f);
    // The empty quaternion and scale arrays still need their counts, because the fields are read
    // strictly in order.
    big.Put<uint32_t>(0).Put<uint32_t>(0);
    big.Put<uint32_t>(2).Put<float>(0.25f).Put<float>(8.0f);
    big.Put<uint32_t>(0);
    // One byte for the boolean and padding to the next 4-byte boundary, as the alignment flag in
    // the tree requires.
    big.Put<uint32_t>(1).Put<uint8_t>(1).Align();
    ValueArray stored;
    TypeTree tree;
    BuildBlobTree(stored, tree);
    CountingAllocator allocator;
    ValueArray read;
    // The tree holds no byte order; the flag alone tells the reader to swap. Without it the first
    // count, 1, would be read as 16,777,216.
    ASSERT_TRUE(SafeReadBlob(big.Bytes(), tree, read, allocator, kSwapEndianess));
    ASSERT_EQ(read.m_PositionCount, 1u);
    EXPECT_EQ(read.m_PositionValues[0].y, -2.0f);
    EXPECT_EQ(read.m_PositionValues[0].w, 0.0f);
    ASSERT_EQ(read.m_FloatCount, 2u);
    EXPECT_EQ(read.m_FloatValues[1], 8.0f);
    ASSERT_EQ(read.m_BoolCount, 1u);
    EXPECT_TRUE(read.m_BoolValues[0]);
}

TEST(BlobTransfer, HeapBlobsAreReleasedPartByPart)
{
    // Each count is followed directly by its pointer, and the release functions take the arrays in
    // this order. There is no Transfer, since this record is never stored.
    struct ThreeArrays
    {
        uint32_t m_ACount = 0;
        OffsetPtr<float> m_A;
        uint32_t m_BCount = 0;
        OffsetPtr<int32_t> m_B;
        uint32_t m_CCount = 0;
        OffsetPtr<bool> m_C;
    };
    // The record is the same in each round; the number only selects the release function, and with
    // it how many leading arrays are freed.
    for (int arrays = 1; arrays <= 3; ++arrays)
    {
        CountingAllocator allocator;
        ThreeArrays* record = NewBlobRecord<ThreeArrays>(allocator);
        BlobArrayResize4(record->m_A, record->m_ACount, allocator, 3);
        BlobArrayResize4(record->m_B, record->m_BCount, allocator, 0);
        BlobArrayResize1(record->m_C, record->m_CCount, allocator, 2);
        EXPECT_TRUE(record->m_B.IsNull()) << "an empty array allocates nothing";
        record->m_A[2] = 2.5f;
        float out[3] = {};
        BlobArrayCopyOut4(record->m_A, 3, out);
        EXPECT_EQ(out[2], 2.5f);
        if (arrays == 1)
            DestroyRecordWithOnePointer(record, allocator);
        else if (arrays == 2)
            DestroyRecordWithTwoArrays(record, allocator);
        else
            DestroyRecordWithThreeArrays(record, allocator);
        // The record, then its first one, two or three arrays' blocks (the empty one has none).
        const size_t expected = arrays == 3 ? 3u : 2u;
        EXPECT_EQ(allocator.deallocations, expected) << arrays;
    }
    CountingAllocator allocator;
    // The counting allocator counts a call even for a null pointer, so a count of 0 proves that
    // Deallocate was not called at all.
    DeallocateIfSet(allocator, static_cast<float*>(nullptr));
    EXPECT_EQ(allocator.deallocations, 0u);
}
