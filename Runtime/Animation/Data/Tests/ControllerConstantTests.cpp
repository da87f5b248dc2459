/*
 * Pins down the stored form of ControllerConstant and LayerConstant: byte layout, field names in
 * the type tree, defaults for absent fields and round trips. Data is written with WriteBlobBinary
 * and read back either by ReadBlobBinary, which takes the bytes alone, or by SafeReadBlob, which
 * also takes the type tree of the writer and converts by field name. StoredLayer and
 * StoredController write the older field names, so the conversion can be tested without a data
 * file. RegisterAnimationFieldRenames has to run before such older data is read.
 */
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/ControllerConstant.h"
#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"

using namespace gestalo;
using namespace gestalo::blobtest;

namespace
{
// A layer as older data stored it: the synchronized index under its old name
// and the binding, nothing else.
struct StoredLayer
{
    uint32_t m_StateMachineMotionSetIndex = 0;
    uint32_t m_Binding = 0;

    // Reports the name of the current type, so that the old layout passes for an older
    // LayerConstant and not for a foreign type.
    static const char* GetTypeString() { return "LayerConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The string is the name that stored data carries; the reader has to map it to
        // m_StateMachineSynchronizedLayerIndex.
        BlobValue(transfer, m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
        BlobValue(transfer, m_Binding, "m_Binding");
    }
    VELTO_BLOB_TRANSFERS()
};

// A controller whose layers are stored under their old array name.
struct StoredController
{
    uint32_t m_HumanLayerCount = 0;
    OffsetPtr<OffsetPtr<StoredLayer>> m_HumanLayerArray;

    static const char* GetTypeString() { return "ControllerConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobArray(transfer, m_HumanLayerArray, m_HumanLayerCount, "m_HumanLayerArray");
    }
    VELTO_BLOB_TRANSFERS()
};

// Copies the first count 32-bit words in the byte order of the machine. The bytes must hold at
// least count * 4, as nothing is checked here; memcpy avoids reading words through a byte pointer.
std::vector<uint32_t> LeadingWords(const std::vector<uint8_t>& bytes, size_t count)
{
    std::vector<uint32_t> words(count);
    std::memcpy(words.data(), bytes.data(), count * 4);
    return words;
}
} // namespace

TEST(ControllerConstant, AnEmptyControllerWritesTwoZeroCountsAndReadsBackEmpty)
{
    CountingAllocator allocator;
    ControllerConstant empty;
    const std::vector<uint8_t> bytes = WriteBlobBinary(empty, &allocator);
    // The counts, then the empty parameter list and the six empty value arrays.
    EXPECT_EQ(bytes.size(), 4u * 9);
    EXPECT_EQ(LeadingWords(bytes, 2), (std::vector<uint32_t>{0, 0}));
    ControllerConstant read;
    ASSERT_TRUE(ReadBlobBinary(bytes, read, allocator));
    EXPECT_EQ(read.m_LayerCount, 0u);
    EXPECT_TRUE(read.m_LayerArray.IsNull());
    EXPECT_TRUE(read.m_StateMachineArray.IsNull());
    // Arrays with a count of zero stay null, but the parameter list and the default values come
    // back as records, so a reader of the data may follow these two pointers even for an empty
    // controller.
    EXPECT_FALSE(read.m_Values.IsNull());
    EXPECT_FALSE(read.m_DefaultValues.IsNull());
}

TEST(ControllerConstant, OlderLayersReadUnderTheirNewNamesWithTheirFlagDefaults)
{
    // Without the renames the old names would match no current field, and the layer count would
    // stay 0.
    RegisterAnimationFieldRenames();
    CountingAllocator allocator;
    StoredController stored;
    BlobArrayResize8(stored.m_HumanLayerArray, stored.m_HumanLayerCount, allocator, 1);
    stored.m_HumanLayerArray[0].Set(NewBlobRecord<StoredLayer>(allocator));
    // Two different values, so that a mix-up of the two fields would show.
    stored.m_HumanLayerArray[0]->m_StateMachineMotionSetIndex = 2;
    stored.m_HumanLayerArray[0]->m_Binding = 9;
    TypeTree tree;
    BuildBlobTree(stored, tree);
    ControllerConstant read;
    ASSERT_TRUE(SafeReadBlob(WriteBlobBinary(stored, &allocator), tree, read, allocator));
    ASSERT_EQ(read.m_LayerCount, 1u);
    const LayerConstant& layer = *read.m_LayerArray[0];
    EXPECT_EQ(layer.m_StateMachineSynchronizedLayerIndex, 2u);
    EXPECT_EQ(layer.m_Binding, 9u);
    // The old layer stored neither flag, so both keep what a new LayerConstant starts with: IK
    // pass on, timing off.
    EXPECT_TRUE(layer.m_IKPass);
    EXPECT_FALSE(layer.m_SyncedLayerAffectsTiming);
    EXPECT_TRUE(layer.m_SkeletonMask.IsNull()) << "absent from the stored tree";
}

TEST(ControllerConstant, LayersStoreTheirMaskWordsThenTheSkeletonMaskThenTheirFields)
{
    CountingAllocator allocator;
    LayerConstant layer;
    layer.m_BodyMask.m_Words[1] = 0x02000000u;
    // 40 bytes: two leading words, three body mask words, the count of the skeleton mask, 14 bytes
    // of further fields ending in the two flags, and 2 bytes of padding.
    EXPECT_EQ(WriteBlobBinary(layer, &allocator).size(), 4u * 2 + 12 + 4 + 14 + 2);
    ASSERT_FALSE(layer.m_SkeletonMask.IsNull()) << "the write attached the empty mask it wrote";
    EXPECT_EQ(layer.m_SkeletonMask->m_Count, 0u);

    // Relies on the write above having attached a mask record; the layer itself never created one.
    BlobArrayResize(layer.m_SkeletonMask->m_Data, layer.m_SkeletonMask->m_Count, allocator, 3);
    layer.m_SkeletonMask->m_Data[2] = {77, 0.5f};
    // Both flags are turned against their defaults, so a reader that skipped them would be caught.
    layer.m_IKPass = false;
    layer.m_SyncedLayerAffectsTiming = true;
    const std::vector<uint8_t> bytes = WriteBlobBinary(layer, &allocator);
    // Three mask entries of 8 bytes, a path hash and a float weight, add 24 to the earlier 40 and
    // give 64.
    ASSERT_EQ(bytes.size(), 4u * 2 + 12 + (4 + 24) + 14 + 2);
    // Words 0 and 1 come first and the body mask fills words 2 to 4, so m_Words[1] is word 3 and
    // the mask count is word 5.
    EXPECT_EQ(LeadingWords(bytes, 6)[3], 0x02000000u);
    EXPECT_EQ(LeadingWords(bytes, 6)[5], 3u) << "the mask's count after the words";
    // The last four bytes are the IK pass flag (0), the timing flag (1) and two bytes of zero
    // padding.
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{0, 1, 0, 0}));

    TypeTree tree;
    BuildBlobTree(layer, tree);
    // The cast is part of the stored field name. Converting reads match by name, so the text must
    // stay exactly as it is.
    EXPECT_STREQ(Child(tree.Root(), "(int&)m_LayerBlendingMode").Type(), "int");
    EXPECT_STREQ(Child(Child(tree.Root(), "m_BodyMask"), "word2").Type(), "unsigned int");
    for (bool typeConverting : {false, true})
    {
        LayerConstant read;
        ASSERT_TRUE(typeConverting ? SafeReadBlob(bytes, tree, read, allocator) : ReadBlobBinary(bytes, read, allocator));
        EXPECT_EQ(read.m_BodyMask, layer.m_BodyMask);
        ASSERT_EQ(read.m_SkeletonMask->m_Count, 3u);
        EXPECT_EQ(read.m_SkeletonMask->m_Data[2].m_PathHash, 77u);
        EXPECT_EQ(read.m_SkeletonMask->m_Data[2].m_Weight, 0.5f);
        EXPECT_FALSE(read.m_IKPass);
        EXPECT_TRUE(read.m_SyncedLayerAffectsTiming);
    }
}

TEST(ControllerConstant, ControllersRoundTripThroughEveryReaderAndTheirImage)
{
    CountingAllocator allocator;
    ControllerConstant controller;
    BlobArrayResize8(controller.m_LayerArray, controller.m_LayerCount, allocator, 2);
    for (uint32_t i = 0; i < 2; ++i)
        controller.m_LayerArray[i].Set(NewBlobRecord<LayerConstant>(allocator));
    // Only the second layer is changed, which shows that elements are read one by one and in
    // order.
    controller.m_LayerArray[1]->m_LayerBlendingMode = 1;
    controller.m_LayerArray[1]->m_DefaultWeight = 0.75f;
    BlobArrayResize8(controller.m_StateMachineArray, controller.m_StateMachineCount, allocator, 1);
    controller.m_StateMachineArray[0].Set(NewBlobRecord<StateMachineConstant>(allocator));
    controller.m_StateMachineArray[0]->m_SynchronizedLayerCount = 2;
    controller.m_Values.Set(MakeConstant(allocator, {{5, kFloatValue, 0}}));
    controller.m_DefaultValues.Set(CreateValueArray(controller.m_Values.Get(), allocator));
    controller.m_DefaultValues->m_FloatValues[0] = 2.5f;

    const std::vector<uint8_t> bytes = WriteBlobBinary(controller, &allocator);
    TypeTree tree;
    BuildBlobTree(controller, tree);
    for (bool typeConverting : {false, true})
    {
        CountingAllocator readAllocator;
        ControllerConstant read;
        ASSERT_TRUE(typeConverting ? SafeReadBlob(bytes, tree, read, readAllocator) : ReadBlobBinary(bytes, read, readAllocator));
        ASSERT_EQ(read.m_LayerCount, 2u);
        EXPECT_EQ(read.m_LayerArray[1]->m_LayerBlendingMode, 1);
        EXPECT_EQ(read.m_LayerArray[1]->m_DefaultWeight, 0.75f);
        EXPECT_EQ(read.m_StateMachineArray[0]->m_SynchronizedLayerCount, 2u);
        EXPECT_EQ(read.m_Values->m_ValueArray[0].m_ID, 5u);
        EXPECT_EQ(read.m_DefaultValues->m_FloatValues[0], 2.5f);
        // Comparing the rewritten bytes also covers the fields that the checks above don't name.
        EXPECT_EQ(WriteBlobBinary(read, &readAllocator), bytes) << typeConverting;
        size_t size = 0;
        // CopyBlob returns a copy of the whole structure; writing it follows its pointers, so
        // equal bytes show that nested records and arrays came along.
        ControllerConstant* copy = CopyBlob(read, readAllocator, size);
        EXPECT_EQ(WriteBlobBinary(*copy, &readAllocator), bytes);
    }
}
