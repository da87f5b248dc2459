/*
 * Follows constant buffers through their life on a Metal device: registered as records, written,
 * laid out in a block, bound, closed at a submit and forgotten at a frame reset. A record belongs
 * to one block, and the block's state tells whether it needs a layout, is laid out or is bound.
 * Tests register before they write, and call BindConstantBuffers before FlushBufferBindings, which
 * sends the table to the encoder. Record indices count from the last reset, so the same index can
 * mean another buffer later.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

// Constant buffers in scratch memory: laid out 64-byte aligned, bound
// through the buffer table, moved to a fresh place when bound data changes.
namespace
{
struct MetalConstantBuffersTest : metal_test::MetalDeviceTest
{
    // Only elements 0 and 15 are non-zero, so two matrices with different first values differ in
    // their bytes and the unchanged-data check can tell them apart.
    static std::vector<float> Matrix(float first)
    {
        std::vector<float> m(16, 0.0f);
        m[0] = first;
        m[15] = 1.0f;
        return m;
    }
};

// A key holds the size in its upper 32 bits and the name in the lower ones: 64 bytes and name 7
// here.
constexpr uint64_t kWorldKey = (64ull << 32) | 7u;
constexpr uint64_t kColorKey = (16ull << 32) | 9u;

TEST_F(MetalConstantBuffersTest, TheSameBytesKeepTheBlockAndNewBytesMoveIt)
{
    Make();
    metal->SetRenderTargets(Targets(ColorSurface(), kLoadActionLoad));
    metal->EnsureRenderEncoding();
    MetalConstantBufferState& state = metal->ConstantBuffers();
    // Registered first, so the colour record takes offset 0 and pushes the matrix to the next
    // aligned place.
    state.RegisterConstantBuffer(kColorKey, 16, false, 2, 1);
    state.RegisterConstantBuffer(kWorldKey, 64, false, 1, 3);
    state.RegisterConstantBuffer(kWorldKey, 64, false, 2, 4); // the same record at a second stage
    // Three registrations give two records, because a known key only gains another binding.
    ASSERT_EQ(state.Records().size(), 2u);
    const int world = state.FindConstantBuffer(kWorldKey);

    const std::vector<float> a = Matrix(2.0f);
    EXPECT_TRUE(state.WriteConstants(world, 0, a.data(), 64));
    EXPECT_EQ(state.Records()[static_cast<size_t>(world)].offset, 64u) << "after the 16-byte record, 64-aligned";
    // The matrix starts at 64 and is 64 bytes long, so the layout ends at 128.
    EXPECT_EQ(state.GetBlock(0).layoutSize, 128u);
    metal->BindConstantBuffers();
    metal->FlushBufferBindings(1, 2);
    EXPECT_EQ(state.GetBlock(0).state, MetalConstantBufferState::kBound);
    // Stage 1 has a single slot in use and gets the plain call; stage 2 has two and gets the
    // ranged one.
    EXPECT_EQ(Calls("setVertexBuffer:offset:atIndex:").size(), 1u);
    EXPECT_EQ(Calls("setFragmentBuffers:offsets:withRange:").size(), 1u) << "slots 1 and 4 in one call";

    const uint32_t used = state.GetBlock(0).usedOffset;
    EXPECT_FALSE(state.WriteConstants(world, 0, a.data(), 64)) << "the same matrix: nothing written";
    EXPECT_EQ(state.GetBlock(0).usedOffset, used);

    // Taken before the write, because RecordData gives the new place afterwards.
    const uint8_t* old = state.RecordData(world);
    const std::vector<float> b = Matrix(3.0f);
    EXPECT_TRUE(state.WriteConstants(world, 0, b.data(), 64));
    // The whole 128-byte layout moves, not just the 64 bytes that changed, so the colour record
    // stays at the same distance from the matrix.
    EXPECT_EQ(state.GetBlock(0).usedOffset, used + 128) << "moved past the bound layout";
    EXPECT_EQ(std::memcmp(old, a.data(), 64), 0) << "what the GPU reads is untouched";
    EXPECT_EQ(std::memcmp(state.RecordData(world), b.data(), 64), 0);
    EXPECT_EQ(state.GetBlock(0).state, MetalConstantBufferState::kLaidOut) << "to be bound again";

    // The new place goes to the encoder as an offset change of the same buffer.
    metal->BindConstantBuffers();
    metal->FlushBufferBindings(1, 2);
    EXPECT_EQ(Calls("setVertexBufferOffset:atIndex:").size(), 1u);
}

TEST_F(MetalConstantBuffersTest, SubmitClosesTheBlocksAndTheFrameResetForgetsTheRecords)
{
    Make();
    MetalConstantBufferState& state = metal->ConstantBuffers();
    state.RegisterConstantBuffer(kWorldKey, 64, false, 1, 3);
    const std::vector<float> a = Matrix(2.0f);
    ASSERT_TRUE(state.WriteConstants(0, 0, a.data(), 64));
    // Buffer and offset are both kept, since a new region may lie in the same buffer at another
    // offset.
    const mtl::Buffer* first = state.GetBlock(0).buffer.get();
    const uint32_t firstOffset = state.GetBlock(0).regionOffset;
    metal->FlushCommands();
    EXPECT_EQ(state.GetBlock(0).regionSize, 0u) << "closed at the submit";
    EXPECT_EQ(state.GetBlock(0).highWater, 64u);
    state.MarkForRebind();
    const std::vector<float> b = Matrix(5.0f);
    ASSERT_TRUE(state.WriteConstants(0, 0, b.data(), 64));
    EXPECT_TRUE(state.GetBlock(0).buffer.get() != first || state.GetBlock(0).regionOffset != firstOffset) << "a new region";
    EXPECT_EQ(std::memcmp(state.RecordData(0), b.data(), 64), 0);

    LogCapture log;
    // 60 + 8 = 68 goes past the 64 bytes, so the write is refused whole and the first four bytes
    // are not stored either.
    EXPECT_FALSE(state.WriteConstants(0, 60, b.data(), 8));
    EXPECT_EQ(log.Messages(),
              std::vector<std::string>{"Metal: constant write of 8 bytes at offset 60 lies outside the constant buffer of 64 bytes; "
                                       "nothing was written"});

    // After this, indices from earlier registrations lead nowhere; buffers must be registered
    // again before a write can succeed.
    metal->ResetFrameScratch();
    EXPECT_TRUE(state.Records().empty());
    EXPECT_EQ(state.GetBlock(0).state, MetalConstantBufferState::kUnused);
    EXPECT_EQ(state.DrawCallInfoRecord(), -1);
    EXPECT_FALSE(state.WriteConstants(0, 0, a.data(), 64)) << "no records";
}

TEST_F(MetalConstantBuffersTest, SpecialNamesGoToTheirBlocksAndSizesChangeTheLayout)
{
    Make();
    MetalConstantBufferState& state = metal->ConstantBuffers();
    // The special names are set first, so that the registrations below can be recognised by the
    // low half of their keys.
    state.SetSpecialNames(100, 101, 102);
    state.RegisterConstantBuffer((16ull << 32) | 100u, 16, false, 1, 5);
    state.RegisterConstantBuffer((1088ull << 32) | 101u, 1088, false, 1, 6);
    state.RegisterConstantBuffer((16ull << 32) | 102u, 16, false, 1, 7);
    state.RegisterConstantBuffer((32ull << 32) | 103u, 32, true, 1, 8);
    EXPECT_EQ(state.DrawCallInfoRecord(), 0);
    EXPECT_EQ(state.StereoGlobalsRecord(), 1);
    EXPECT_EQ(state.StereoEyeIndexRecord(), 2);
    // Names 100 and 102 share block 4 and name 101 goes to block 0. The last record, the one
    // registered with true, goes to block 1.
    EXPECT_EQ(state.Records()[0].block, 4);
    EXPECT_EQ(state.Records()[1].block, 0);
    EXPECT_EQ(state.Records()[2].block, 4);
    EXPECT_EQ(state.Records()[3].block, 1);
    // The record is found by its old key and then gets one with the new size, so later lookups
    // must use 96 in the upper half.
    state.SetConstantBufferSize((32ull << 32) | 103u, 96);
    EXPECT_EQ(state.Records()[3].key, (96ull << 32) | 103u);
    // Growing from 32 to 96 bytes makes the old offsets useless, so the block has to be laid out
    // again.
    EXPECT_EQ(state.GetBlock(1).state, MetalConstantBufferState::kNeedsLayout);
}
} // namespace

namespace
{
TEST_F(MetalConstantBuffersTest, ASnapshotPutsTheBoundDataBackAfterOtherProgramsRan)
{
    Make();
    MetalConstantBufferState& state = metal->ConstantBuffers();
    state.RegisterConstantBuffer(kWorldKey, 64, false, 1, 3);
    const std::vector<float> a = Matrix(2.0f);
    ASSERT_TRUE(state.WriteConstants(0, 0, a.data(), 64));
    metal->BindConstantBuffers();
    // Taken after the bind, while the block still holds the matrix that must come back.
    const MetalConstantBufferState::Snapshot snapshot = state.SnapshotBlocks();

    // Other programs: their own buffer, then the first programs bound again
    // without values.
    state.ResetRecords();
    state.RegisterConstantBuffer(kColorKey, 16, false, 2, 1);
    const float colour[4] = {1, 1, 1, 1};
    state.WriteConstants(0, 0, colour, 16);
    state.ResetRecords();
    state.RegisterConstantBuffer(kWorldKey, 64, false, 1, 3);
    // The same buffer is registered again but not written, so the matrix found below can only come
    // from the snapshot.
    state.RestoreBlocks(snapshot);
    std::vector<float> restored(16);
    std::memcpy(restored.data(), state.RecordData(0), 64);
    EXPECT_EQ(restored, a);

    // A layout of another size is left alone.
    const MetalConstantBufferState::Snapshot second = state.SnapshotBlocks();
    state.ResetRecords();
    state.RegisterConstantBuffer(kWorldKey, 64, false, 1, 3);
    state.RegisterConstantBuffer(kColorKey, 16, false, 1, 4);
    // The snapshot was taken with a 64-byte layout. The colour record now ends at 64 + 16 = 80,
    // rounded up to 128, so the sizes differ and nothing is restored.
    state.RestoreBlocks(second);
    EXPECT_EQ(state.GetBlock(0).layoutSize, 128u);
}

TEST_F(MetalConstantBuffersTest, ExternalStorageIsBoundAtItsIndexAndReplacesOtherBlocksThere)
{
    Make();
    MetalConstantBufferState& state = metal->ConstantBuffers();
    state.RegisterConstantBuffer(kWorldKey, 64, false, 1, 2);
    MetalBufferStorage storage;
    // 256 bytes leave room for a 64-byte buffer at both offsets used below: 128 + 64 = 192 and 192
    // + 64 = 256.
    ASSERT_NE(metal->GeneralScratch()->Allocate(256, &storage, 64), nullptr);
    state.BindExternalConstantBuffer(1, 2, 2, 64, storage, 128);
    ASSERT_EQ(state.Records().size(), 2u);
    // The record itself remains; just its slot for stage 1 becomes -1.
    EXPECT_EQ(state.Records()[0].binding[1], -1) << "the ordinary buffer loses the index";
    EXPECT_EQ(state.Records()[1].block, 2);
    EXPECT_EQ(state.Records()[1].offset, 128u);
    // The block refers to the caller's buffer directly, without a copy in scratch memory.
    EXPECT_EQ(state.GetBlock(2).buffer.get(), storage.buffer.get());
    EXPECT_EQ(state.GetBlock(2).state, MetalConstantBufferState::kLaidOut);
    state.BindExternalConstantBuffer(1, 2, 2, 64, storage, 192);
    EXPECT_EQ(state.Records().size(), 2u) << "the same block's record is reused";
    EXPECT_EQ(state.Records()[1].offset, 192u);
    // The data pointer follows the new offset inside the same storage.
    EXPECT_EQ(state.RecordData(1), storage.contents + 192);
}
} // namespace
