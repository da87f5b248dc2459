#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/ClipMuscleConstant.h"
#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"

using namespace gestalo;
using namespace gestalo::blobtest;

namespace
{
// A constant with a clip of two streamed curves (one block), a dense clip of
// two frames of one curve and one constant value: four values, all bound.
ClipMuscleConstant* MakeFilledConstant(memory::RuntimeBaseAllocator& allocator)
{
    ClipMuscleConstant* constant = NewBlobRecord<ClipMuscleConstant>(allocator);
    constant->m_DeltaPose.m_DoFArray[3] = 0.25f;
    constant->m_StartX.t = float3(1.0f, 2.0f, 3.0f);
    constant->m_StopX.q = float4(0.0f, 1.0f, 0.0f, 0.0f);
    constant->m_LeftFootStartX.s = float3(2.0f, 2.0f, 2.0f);
    constant->m_RightFootStartX.t = float3(-1.0f, 0.0f, 0.0f);
    constant->m_AverageSpeed = float3(0.5f, 0.0f, 1.5f);
    Clip* clip = NewBlobRecord<Clip>(allocator);
    constant->m_Clip.Set(clip);
    // One block at time 0 with a key of each curve, then the closing block.
    const float blockTime = 0.0f, endTime = 1e30f;
    // Each block is a time, a key count and five words per key: the curve index and four
    // coefficients. The zero fill leaves the coefficients at 0 and gives the closing block, words
    // 12 and 13, its key count of 0.
    uint32_t words[2 + 2 * 5 + 2] = {};
    // Times are floats kept in an array of 32-bit words, so their bits are copied; an assignment
    // would convert the number instead.
    std::memcpy(&words[0], &blockTime, 4);
    words[1] = 2;
    words[2] = 0;
    // The first key takes words 2 to 6, so the curve index of the second one is word 7. The check
    // test damages this same word.
    words[7] = 1;
    std::memcpy(&words[12], &endTime, 4);
    BlobArrayResize4(clip->m_StreamedClip.data, clip->m_StreamedClip.dataSize, allocator, 14);
    std::memcpy(clip->m_StreamedClip.data.Get(), words, sizeof(words));
    clip->m_StreamedClip.curveCount = 2;
    clip->m_DenseClip.m_FrameCount = 2;
    clip->m_DenseClip.m_CurveCount = 1;
    clip->m_DenseClip.m_SampleRate = 30.0f;
    clip->m_DenseClip.m_BeginTime = 0.5f;
    // One float per curve and frame: 2 frames of 1 curve need 2 samples. The check refuses a
    // shorter array.
    BlobArrayResize4(clip->m_DenseClip.m_SampleArray, clip->m_DenseClip.m_SampleArraySize, allocator, 2);
    clip->m_DenseClip.m_SampleArray[0] = 7.0f;
    clip->m_DenseClip.m_SampleArray[1] = 8.0f;
    BlobArrayResize4(clip->m_ConstantClip.data, clip->m_ConstantClip.curveCount, allocator, 1);
    clip->m_ConstantClip.data[0] = 9.0f;
    constant->m_StartTime = 0.125f;
    constant->m_StopTime = 2.0f;
    constant->m_OrientationOffsetY = 0.75f;
    constant->m_Level = -0.5f;
    constant->m_CycleOffset = 0.375f;
    constant->m_AverageAngularSpeed = 3.0f;
    // Entries 0, 50, 100 and 150 name the values 0 to 3; the other 196 keep their default of -1.
    for (int32_t k = 0; k < 4; ++k)
        constant->m_IndexArray[k * 50] = k;
    // One delta for each value of the clip: 2 streamed, 1 dense and 1 constant. A count of 3 would
    // be refused by the check.
    BlobArrayResize(constant->m_ValueArrayDelta, constant->m_ValueArrayCount, allocator, 4);
    for (uint32_t i = 0; i < 4; ++i)
        constant->m_ValueArrayDelta[i] = {float(i), float(i) + 0.5f};
    // Entries 0, 1 and 3 are not set here, and the binary test expects them as 0.
    BlobArrayResize4(constant->m_ValueArrayReferencePose, constant->m_ValueArrayReferencePoseCount, allocator, 4);
    constant->m_ValueArrayReferencePose[2] = 4.5f;
    // These three flags are the first, sixth and last of the eleven stored. With the two that
    // default to true, the binary form reads 1 0 0 0 0 1 1 0 1 0 1.
    constant->m_Mirror = true;
    constant->m_LoopBlendPositionXZ = true;
    constant->m_HeightFromFeet = true;
    return constant;
}

template <class T> std::vector<uint8_t> PlainBinary(T& value)
{
    // Runs the value's own Transfer on a bare writer, with no allocator involved. Transfer is not
    // const, which is why the value comes in by non-const reference.
    return WriteBinaryWith([&value](StreamBinaryWriter& writer) { value.Transfer(writer); });
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// Bytes after the index array of a constant whose value arrays are empty:
// two counts, eleven flags and one byte of padding.
constexpr size_t kTailAfterIndexArray = 4 + 4 + 11 + 1;

// The written constant with its stored index array resized to n entries
// (new entries 1000 + k).
std::vector<uint8_t> WithIndexArrayOf(const std::vector<uint8_t>& bytes, uint32_t n)
{
    // Counts back from the end: 20 bytes of tail, then 200 entries and their count at 4 bytes
    // each, 824 bytes in all. This holds only while both value arrays are empty; any element in
    // them would shift the position.
    const size_t sizeAt = bytes.size() - kTailAfterIndexArray - 4 * (kClipIndexArraySize + 1);
    std::vector<uint8_t> result(bytes.begin(), bytes.begin() + sizeAt);
    ByteWriter writer;
    writer.Put<uint32_t>(n);
    for (uint32_t k = 0; k < n; ++k)
    {
        // Entries past the original 200 get values from 1200 on, which the original array does not
        // hold, so one that slipped into the result would show.
        int32_t entry = 1000 + int32_t(k);
        if (k < kClipIndexArraySize)
            std::memcpy(&entry, &bytes[sizeAt + 4 + 4 * k], 4);
        writer.Put<int32_t>(entry);
    }
    Append(result, writer.Bytes());
    // The tail can be copied unchanged, padding included: the resized array grows or shrinks by
    // whole 4-byte entries, so the alignment of what follows stays the same.
    result.insert(result.end(), bytes.end() - kTailAfterIndexArray, bytes.end());
    return result;
}

// A constant as an older version stored it: its loop flags and index array.
struct OldConstant
{
    // Set by each test case before the tree and the bytes are made, since both come from the
    // Transfer below.
    int version = 1;
    bool m_LoopTime = false;
    // True because a new ClipMuscleConstant has false here: a true after reading must come from
    // the stored data.
    bool m_LoopBlend = true;
    // Has no initial values; the test fills all 200 entries before writing.
    int32_t m_IndexArray[kClipIndexArraySize];

    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(m_LoopTime, "m_LoopTime");
        transfer.Transfer(m_LoopBlend, "m_LoopBlend");
        BlobStaticArray(transfer, m_IndexArray, "m_IndexArray");
    }
};
} // namespace

TEST(ClipMuscleConstantTest, ANewConstantHasTheDefaultsOfItsTable)
{
    ClipMuscleConstant constant;
    EXPECT_TRUE(constant.m_Clip.IsNull());
    EXPECT_EQ(0.0f, constant.m_StartTime);
    EXPECT_EQ(1.0f, constant.m_StopTime);
    for (int32_t entry : constant.m_IndexArray)
        EXPECT_EQ(-1, entry);
    EXPECT_TRUE(constant.m_StartAtOrigin);
    EXPECT_TRUE(constant.m_KeepOriginalPositionY);
    // The nine flags that start false; with the two checked above they make up the eleven flags of
    // the record.
    const bool others[] = {constant.m_Mirror,
                           constant.m_LoopTime,
                           constant.m_LoopBlend,
                           constant.m_LoopBlendOrientation,
                           constant.m_LoopBlendPositionY,
                           constant.m_LoopBlendPositionXZ,
                           constant.m_KeepOriginalOrientation,
                           constant.m_KeepOriginalPositionXZ,
                           constant.m_HeightFromFeet};
    for (bool flag : others)
        EXPECT_FALSE(flag);
    // The scale has a fourth component, which starts at 1 and not at 0.
    EXPECT_EQ(1.0f, constant.m_StopX.s.w);
}

TEST(ClipMuscleConstantTest, TheImagePlacesEveryFieldAtItsOffset)
{
    struct Case
    {
        size_t offset;
        size_t expected;
    };
    // The expected numbers assume 8-byte pointers. For example, the index array at 1552 takes 200
    // * 4 bytes and ends at 2352, where the delta count sits; 4 bytes of padding then bring the
    // delta pointer to 2360. The flags take one byte each from 2384 to 2394, and the record is
    // rounded up from 2395 to 2400.
    const Case cases[] = {
        {offsetof(ClipMuscleConstant, m_DeltaPose), 0},
        {offsetof(ClipMuscleConstant, m_StartX), 1312},
        {offsetof(ClipMuscleConstant, m_StopX), 1360},
        {offsetof(ClipMuscleConstant, m_LeftFootStartX), 1408},
        {offsetof(ClipMuscleConstant, m_RightFootStartX), 1456},
        {offsetof(ClipMuscleConstant, m_AverageSpeed), 1504},
        {offsetof(ClipMuscleConstant, m_Clip), 1520},
        {offsetof(ClipMuscleConstant, m_StartTime), 1528},
        {offsetof(ClipMuscleConstant, m_StopTime), 1532},
        {offsetof(ClipMuscleConstant, m_OrientationOffsetY), 1536},
        {offsetof(ClipMuscleConstant, m_Level), 1540},
        {offsetof(ClipMuscleConstant, m_CycleOffset), 1544},
        {offsetof(ClipMuscleConstant, m_AverageAngularSpeed), 1548},
        {offsetof(ClipMuscleConstant, m_IndexArray), 1552},
        {offsetof(ClipMuscleConstant, m_ValueArrayCount), 2352},
        {offsetof(ClipMuscleConstant, m_ValueArrayDelta), 2360},
        {offsetof(ClipMuscleConstant, m_ValueArrayReferencePoseCount), 2368},
        {offsetof(ClipMuscleConstant, m_ValueArrayReferencePose), 2376},
        {offsetof(ClipMuscleConstant, m_Mirror), 2384},
        {offsetof(ClipMuscleConstant, m_StartAtOrigin), 2390},
        {offsetof(ClipMuscleConstant, m_HeightFromFeet), 2394},
        {offsetof(Clip, m_StreamedClip) + offsetof(StreamedClip, data), 8},
        {offsetof(Clip, m_StreamedClip) + offsetof(StreamedClip, curveCount), 16},
        {offsetof(Clip, m_DenseClip) + offsetof(DenseClip, m_FrameCount), 24},
        {offsetof(Clip, m_DenseClip) + offsetof(DenseClip, m_SampleArraySize), 40},
        {offsetof(Clip, m_DenseClip) + offsetof(DenseClip, m_SampleArray), 48},
        {offsetof(Clip, m_ConstantClip) + offsetof(ConstantClip, curveCount), 56},
        {offsetof(Clip, m_ConstantClip) + offsetof(ConstantClip, data), 64},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.offset);

    // The image: the record, then its clip at 2400, then the clip's arrays
    // and the two value arrays; a copy through it reads the same values.
    memory::ChainedAllocator allocator(4096, kMemAnimation);
    ClipMuscleConstant* constant = MakeFilledConstant(allocator);
    // This is the size of the record alone, although the constant already points to a clip and
    // arrays.
    EXPECT_EQ(2400u, BlobImageSize(*constant));
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteBlobImage(*constant, image);
    // The terms are the record, the clip, the streamed words, the dense samples, the constant
    // value, the deltas and the reference pose: 2588 bytes, with no padding between them.
    EXPECT_EQ(2400u + 72u + 14u * 4 + 2u * 4 + 1u * 4 + 4u * 8 + 4u * 4, image.size());
    const ClipMuscleConstant* copy = reinterpret_cast<const ClipMuscleConstant*>(image.data());
    // The source constant is still alive, so a pointer leading back to it would also give the
    // right values below. Comparing the address shows that the clip is reached inside the image.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(copy->m_Clip.Get()), image.data() + 2400);
    EXPECT_EQ(9.0f, copy->m_Clip->m_ConstantClip.data[0]);
    EXPECT_EQ(8.0f, copy->m_Clip->m_DenseClip.m_SampleArray[1]);
    EXPECT_EQ(3.5f, copy->m_ValueArrayDelta[3].m_Stop);
    EXPECT_EQ(4.5f, copy->m_ValueArrayReferencePose[2]);
    EXPECT_EQ(3, copy->m_IndexArray[150]);
    EXPECT_TRUE(copy->m_HeightFromFeet);
}

TEST(ClipMuscleConstantTest, TheBinaryFormFollowsTheTableAndReadsBack)
{
    memory::ChainedAllocator allocator(4096, kMemAnimation);
    ClipMuscleConstant* constant = MakeFilledConstant(allocator);
    const std::vector<uint8_t> bytes = WriteBlobBinary(*constant, &allocator);

    // The pose and the transforms are written by their own Transfer, so this test fixes their
    // place and order in the constant but not their inner layout. Everything after them is spelled
    // out value by value.
    std::vector<uint8_t> expected = PlainBinary(constant->m_DeltaPose);
    for (xform* x : {&constant->m_StartX, &constant->m_StopX, &constant->m_LeftFootStartX, &constant->m_RightFootStartX})
        Append(expected, PlainBinary(*x));
    ByteWriter tail;
    // The average speed is three floats here, while in the image the next field starts 16 bytes
    // after it.
    for (float value : {0.5f, 0.0f, 1.5f})
        tail.Put(value);
    const Clip& clip = *constant->m_Clip;
    // An array is stored as its count followed by its elements, so the streamed curve count comes
    // after the 14 words and not before them as in the record.
    tail.Put<uint32_t>(14);
    for (uint32_t i = 0; i < 14; ++i)
        tail.Put(clip.m_StreamedClip.data[i]);
    // The streamed curve count ends the streamed clip; the dense clip follows with its frame
    // count, curve count, sample rate and begin time.
    tail.Put<uint32_t>(2).Put<int32_t>(2).Put<uint32_t>(1).Put(30.0f).Put(0.5f);
    tail.Put<uint32_t>(2).Put(7.0f).Put(8.0f);
    tail.Put<uint32_t>(1).Put(9.0f);
    for (float value : {0.125f, 2.0f, 0.75f, -0.5f, 0.375f, 3.0f})
        tail.Put(value);
    // The index array has a fixed length, yet its count is stored as well. That is what allows
    // data with 150 or 250 entries in the test further down.
    tail.Put<uint32_t>(200);
    for (int32_t entry : constant->m_IndexArray)
        tail.Put(entry);
    tail.Put<uint32_t>(4);
    for (uint32_t i = 0; i < 4; ++i)
        tail.Put(float(i)).Put(float(i) + 0.5f);
    tail.Put<uint32_t>(4).Put(0.0f).Put(0.0f).Put(4.5f).Put(0.0f);
    for (uint8_t flag : {1, 0, 0, 0, 0, 1, 1, 0, 1, 0, 1})
        tail.Put(flag);
    // Eleven flag bytes need one more to reach a multiple of four.
    tail.Align();
    Append(expected, tail.Bytes());
    EXPECT_EQ(expected, bytes);

    // Read back into a fresh constant and written again: the same bytes.
    memory::ChainedAllocator other(4096, kMemAnimation);
    ClipMuscleConstant* back = NewBlobRecord<ClipMuscleConstant>(other);
    ASSERT_TRUE(ReadBlobBinary(bytes, *back, other));
    // Comparing bytes covers each field that is written, without listing them again.
    EXPECT_EQ(bytes, WriteBlobBinary(*back, &other));
}

TEST(ClipMuscleConstantTest, StoredIndexArraysKeepAtMostTwoHundredEntries)
{
    memory::ChainedAllocator allocator(4096, kMemAnimation);
    ClipMuscleConstant* constant = NewBlobRecord<ClipMuscleConstant>(allocator);
    // Each entry holds its own position, so an entry read into the wrong place is noticed.
    for (int32_t k = 0; k < 200; ++k)
        constant->m_IndexArray[k] = k;
    // The last flag of the record, set against its default of false: it reads back true only if
    // the reader stops at the right byte after the array.
    constant->m_HeightFromFeet = true;
    const std::vector<uint8_t> bytes = WriteBlobBinary(*constant, &allocator);
    TypeTree tree;
    ClipMuscleConstant local;
    BuildBlobTree(local, tree);

    // Both read paths get both lengths, one shorter and one longer than the 200 entries the record
    // can hold.
    for (bool safeRead : {false, true})
        for (uint32_t stored : {150u, 250u})
        {
            const std::vector<uint8_t> resized = WithIndexArrayOf(bytes, stored);
            memory::ChainedAllocator target(4096, kMemAnimation);
            ClipMuscleConstant* back = NewBlobRecord<ClipMuscleConstant>(target);
            ASSERT_TRUE(safeRead ? SafeReadBlob(resized, tree, *back, target) : ReadBlobBinary(resized, *back, target));
            // With 150 stored, entry 149 reads 149 and entry 150 keeps the -1 of the new record.
            // With 250 stored, the first 200 are kept and the other 50 must be read past, or the
            // flags behind them would come out wrong.
            for (int32_t k = 0; k < 200; ++k)
                EXPECT_EQ(uint32_t(k) < stored ? k : -1, back->m_IndexArray[k]) << safeRead << " " << stored << " " << k;
            // The fields after the array read right.
            EXPECT_TRUE(back->m_HeightFromFeet) << safeRead << " " << stored;
            EXPECT_TRUE(back->m_StartAtOrigin) << safeRead << " " << stored;
        }
}

TEST(ClipMuscleConstantTest, EmptyEncodingsReadBackAsZeroCountsAndNullPointers)
{
    memory::ChainedAllocator allocator(4096, kMemAnimation);
    ClipMuscleConstant* constant = NewBlobRecord<ClipMuscleConstant>(allocator);
    // The write gives the constant its (empty) clip.
    const std::vector<uint8_t> bytes = WriteBlobBinary(*constant, &allocator);
    ASSERT_FALSE(constant->m_Clip.IsNull());
    TypeTree tree;
    BuildBlobTree(*constant, tree);
    for (bool safeRead : {false, true})
    {
        memory::ChainedAllocator target(4096, kMemAnimation);
        ClipMuscleConstant* back = NewBlobRecord<ClipMuscleConstant>(target);
        ASSERT_TRUE(safeRead ? SafeReadBlob(bytes, tree, *back, target) : ReadBlobBinary(bytes, *back, target));
        // An empty clip that was stored comes back as a clip, not as null. Null is left for data
        // that has no clip field, as in the upgrade test.
        ASSERT_FALSE(back->m_Clip.IsNull()) << safeRead;
        const Clip& clip = *back->m_Clip;
        EXPECT_EQ(0u, clip.m_StreamedClip.dataSize);
        EXPECT_TRUE(clip.m_StreamedClip.data.IsNull());
        EXPECT_EQ(0u, clip.m_DenseClip.m_SampleArraySize);
        EXPECT_TRUE(clip.m_DenseClip.m_SampleArray.IsNull());
        EXPECT_EQ(0u, clip.m_ConstantClip.curveCount);
        EXPECT_TRUE(clip.m_ConstantClip.data.IsNull());
        // No values at all is sound as long as the index entries are all -1, as they are here.
        EXPECT_EQ(nullptr, CheckClipMuscleConstant(*back));
    }
}

TEST(ClipMuscleConstantTest, OlderConstantsAreUpgradedAndDataWithoutAClipKeepsNone)
{
    struct Case
    {
        int version;
        bool loopTime;       // expected
        bool indexUpgraded;  // entries from 51 on moved up by three
    };
    // Version 1 gets both upgrades, so its loop time becomes true although false was stored;
    // version 2 gets only the index shift, and version 3 is read as it stands.
    const Case cases[] = {{1, true, true}, {2, false, true}, {3, false, false}};
    for (const Case& c : cases)
    {
        OldConstant stored;
        stored.version = c.version;
        for (int32_t k = 0; k < 200; ++k)
            stored.m_IndexArray[k] = k;
        TypeTree tree;
        // The tree describes the old fields, not those of the present constant, so the reader has
        // to match the two layouts. Fields the old data does not have keep the values of the new
        // record.
        BuildBlobTree(stored, tree);
        const std::vector<uint8_t> bytes = PlainBinary(stored);
        memory::ChainedAllocator target(4096, kMemAnimation);
        ClipMuscleConstant* back = NewBlobRecord<ClipMuscleConstant>(target);
        ASSERT_TRUE(SafeReadBlob(bytes, tree, *back, target));
        EXPECT_EQ(c.loopTime, back->m_LoopTime) << c.version;
        EXPECT_TRUE(back->m_LoopBlend) << c.version;
        // After the shift, entries 0 to 50 are unchanged, entry 51 holds the stored entry 48 and
        // entry 199 holds 196. The stored entries 48 to 50 thus appear twice, and the last three,
        // 197 to 199, drop out.
        for (int32_t k = 0; k < 200; ++k)
            EXPECT_EQ(c.indexUpgraded && k > 50 ? k - 3 : k, back->m_IndexArray[k]) << c.version << " " << k;
        // No "m_Clip" stored: the pointer stays null.
        EXPECT_TRUE(back->m_Clip.IsNull()) << c.version;
    }
}

TEST(ClipMuscleConstantTest, TheCheckRefusesDataTheSamplingWouldLeave)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; the allocator is
        // passed for damage that resizes an array.
        void (*damage)(ClipMuscleConstant& constant, memory::RuntimeBaseAllocator& allocator);
    };
    // The word numbers are those of the filled constant: 7 is the curve index of the second key,
    // 12 the time of the closing block and 13 its key count. A count of 1 there would need five
    // words beyond the 14 that exist.
    const Case cases[] = {
        {"a key whose curve index equals the curve count", [](ClipMuscleConstant& c, memory::RuntimeBaseAllocator&)
         { c.m_Clip->m_StreamedClip.data[7] = 2; }},
        {"a block running past the data", [](ClipMuscleConstant& c, memory::RuntimeBaseAllocator&)
         { c.m_Clip->m_StreamedClip.data[13] = 1; }},
        {"blocks out of time order", [](ClipMuscleConstant& c, memory::RuntimeBaseAllocator&)
         {
             // Earlier than the first block's time of 0, so the times go down from one block to
             // the next.
             const float early = -1.0f;
             std::memcpy(&c.m_Clip->m_StreamedClip.data[12], &early, 4);
         }},
        {"a dense array one float short", [](ClipMuscleConstant& c, memory::RuntimeBaseAllocator&)
         { c.m_Clip->m_DenseClip.m_SampleArraySize = 1; }},
        {"dense curves without frames", [](ClipMuscleConstant& c, memory::RuntimeBaseAllocator&)
         {
             // The sample count is set to 0 along with the frames, so that it still equals frames
             // times curves and the missing frames are the only fault.
             c.m_Clip->m_DenseClip.m_FrameCount = 0;
             c.m_Clip->m_DenseClip.m_SampleArraySize = 0;
         }},
        {"an index entry equal to the value count", [](ClipMuscleConstant& c, memory::RuntimeBaseAllocator&) { c.m_IndexArray[60] = 4; }},
        {"an index entry below -1", [](ClipMuscleConstant& c, memory::RuntimeBaseAllocator&) { c.m_IndexArray[60] = -2; }},
        {"deltas not one per value", [](ClipMuscleConstant& c, memory::RuntimeBaseAllocator& a)
         { BlobArrayResize(c.m_ValueArrayDelta, c.m_ValueArrayCount, a, 3); }},
    };
    for (const Case& c : cases)
    {
        // The damage is done in place, so each case needs a constant of its own.
        memory::ChainedAllocator allocator(4096, kMemAnimation);
        ClipMuscleConstant* constant = MakeFilledConstant(allocator);
        // The constant has to pass first; otherwise the refusal below could have another cause
        // than the damage.
        ASSERT_EQ(nullptr, CheckClipMuscleConstant(*constant));
        c.damage(*constant, allocator);
        EXPECT_NE(nullptr, CheckClipMuscleConstant(*constant)) << c.what;
    }
    // No deltas at all is sound.
    memory::ChainedAllocator allocator(4096, kMemAnimation);
    ClipMuscleConstant* constant = MakeFilledConstant(allocator);
    // Resizing to 0 also sets the count to 0. The index entries 0 to 3 must still pass, so their
    // limit is the clip's four values and not the number of deltas.
    BlobArrayResize(constant->m_ValueArrayDelta, constant->m_ValueArrayCount, allocator, 0);
    BlobArrayResize(constant->m_ValueArrayReferencePose, constant->m_ValueArrayReferencePoseCount, allocator, 0);
    EXPECT_EQ(nullptr, CheckClipMuscleConstant(*constant));
}
