/*
 * Exercises the buffer side of the Metal device: uploads and their counters, direct writes,
 * compute buffers with their counters, GPU copies, scratch geometry buffers and cached vertex
 * declarations. Most buffers come from the Buffer helper, which creates, fills and registers them
 * so that TearDown can delete them while the device still exists. CreateBuffer only describes a
 * buffer; storage arrives with the first update or write. Reading data back on the CPU first
 * submits and waits for a pending GPU write.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class GfxDeviceMetalBuffersTest : public metal_test::MetalDeviceTest
{
protected:
    void TearDown() override
    {
        for (GfxBuffer* buffer : buffers)
            metal->DeleteBuffer(buffer);
        buffers.clear();
        MetalDeviceTest::TearDown();
    }

    // UpdateBuffer runs even when data is null, as for a buffer that a copy fills later. The
    // result goes into the list that TearDown deletes, so a test that deletes a buffer itself must
    // take it out of the list.
    BufferMetal* Buffer(uint64_t size, uint32_t target, uint32_t usage = 0, uint32_t id = 0, const void* data = nullptr)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = target;
        desc.usage = usage;
        desc.computeBufferID = ComputeBufferID(id);
        GfxBuffer* buffer = metal->CreateBuffer(desc);
        metal->UpdateBuffer(buffer, data, 0);
        buffers.push_back(buffer);
        return static_cast<BufferMetal*>(buffer);
    }

    std::vector<GfxBuffer*> buffers;
};

TEST_F(GfxDeviceMetalBuffersTest, UploadsAreCountedByTarget)
{
    Make();
    // A copy of the counters, while the later one is a reference to the live values; the
    // differences leave out whatever was counted before.
    const GfxFrameStats before = metal->GetFrameStats();
    const uint8_t bytes[64] = {};
    BufferMetal* vertices = Buffer(64, 1, 1, 0, bytes);
    BufferMetal* indices = Buffer(32, 2, 0, 0, bytes);
    Buffer(16, 0x10, 0, 5, bytes); // compute: not counted
    void* write = metal->BeginBufferWrite(vertices, 16, 8);
    ASSERT_NE(write, nullptr);
    metal->EndBufferWrite(vertices, 8);
    metal->UploadBuffer(indices, bytes, 0);
    const GfxFrameStats& after = metal->GetFrameStats();
    EXPECT_EQ(after.uploadCount0 - before.uploadCount0, 2);
    // Target 1 counts the initial 64 bytes plus the 8 written through BeginBufferWrite, which
    // makes 72. Target 2 counts 32 bytes twice, once from the helper and once from UploadBuffer,
    // which makes 64.
    EXPECT_EQ(after.uploadBytes0 - before.uploadBytes0, 72);
    EXPECT_EQ(after.uploadCount1 - before.uploadCount1, 2);
    EXPECT_EQ(after.uploadBytes1 - before.uploadBytes1, 64);
    EXPECT_TRUE(vertices->IsInList()) << "updated buffers are live";
}

TEST_F(GfxDeviceMetalBuffersTest, AWriteIntoABufferOnlyCreatedGetsItsStorageFirst)
{
    Make();
    GfxBufferDesc desc;
    desc.size = 40;
    desc.target = 1;
    desc.usage = 1;
    GfxBuffer* created = metal->CreateBuffer(desc);
    buffers.push_back(created);
    LogCapture log;
    uint8_t* write = static_cast<uint8_t*>(metal->BeginBufferWrite(created, 0, 40));
    ASSERT_NE(write, nullptr);
    std::memset(write, 7, 40);
    metal->EndBufferWrite(created, 40);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{});
    const MetalBufferStorage& storage = static_cast<BufferMetal*>(created)->Storage();
    ASSERT_TRUE(storage.buffer);
    // Byte 39 is the last one written. The storage may begin inside a larger Metal buffer, so its
    // offset has to be added to contents.
    EXPECT_EQ(storage.contents[storage.offset + 39], 7);
    EXPECT_TRUE(created->IsInList());
    // A write past the described size is still refused.
    EXPECT_EQ(metal->BeginBufferWrite(created, 8, 40), nullptr);
    // Bytes 8 to 47 would run 8 past the 40-byte size, so the call gives null and logs one
    // message.
    EXPECT_EQ(log.Messages().size(), 1u);
}

TEST_F(GfxDeviceMetalBuffersTest, ComputeBuffersAreFoundByIdWhileTheyExist)
{
    Make();
    const uint32_t data[4] = {1, 2, 3, 4};
    BufferMetal* compute = Buffer(16, 0x40, 0, 7, data);
    EXPECT_EQ(metal->FindComputeBuffer(ComputeBufferID(7)), compute);
    EXPECT_EQ(compute->Name(), "Compute_7");
    uint32_t back[4] = {};
    metal->GetComputeBufferData(compute, back, sizeof(back), 0);
    EXPECT_EQ(std::memcmp(back, data, sizeof(data)), 0);
    EXPECT_EQ(compute->GetCounterValue(), 0u);
    metal->SetComputeBufferCounterValue(compute, 9);
    EXPECT_EQ(compute->GetCounterValue(), 9u);
    metal->DeleteBuffer(compute);
    // The buffer is already deleted, and TearDown would otherwise delete it a second time.
    buffers.clear();
    EXPECT_EQ(metal->FindComputeBuffer(ComputeBufferID(7)), nullptr);
    metal->SetComputeBufferData(nullptr, data, 4, 0); // ignored
}

TEST_F(GfxDeviceMetalBuffersTest, CopiesRunOnTheCurrentCommandBufferAndReadsWaitForThem)
{
    Make();
    const uint32_t source[4] = {10, 20, 30, 40};
    BufferMetal* from = Buffer(16, 0x10, 0, 1, source);
    // Target 0x40 gives this buffer a counter, which the two 0x10 buffers around it do not have.
    // Its contents come from the copy below.
    BufferMetal* to = Buffer(16, 0x40, 0, 2);
    BufferMetal* counted = Buffer(16, 0x10, 0, 3);
    metal->SetComputeBufferCounterValue(from, 0); // no counter: nothing
    // An open pass is ended (targets kept) before the blit.
    metal->EnsureRenderEncoding();
    metal->CopyBuffer(from, to);
    EXPECT_FALSE(metal->EncodingContext().InRenderPass());
    // The copy marks its destination with the command buffer that writes it; the CPU read further
    // down uses this mark to know what to wait for.
    EXPECT_EQ(to->LastGpuWrite(), metal->EncodingContext().MainCommandBuffer());
    EXPECT_EQ(Calls("copyFromBuffer").size(), 1u);
    // Setting the counter moves the buffer to a new slice: the copy must
    // have landed first, or its bytes would stay behind in the old one.
    metal->SetComputeBufferCounterValue(to, 3);
    // Writes the counter value 3 into the data of the other buffer, at byte 4.
    metal->CopyComputeBufferCount(to, counted, 4);

    // Reading right after the copy submits the recording buffer and waits.
    uint32_t back[4] = {};
    metal->GetComputeBufferData(to, back, sizeof(back), 0);
    EXPECT_EQ(std::vector<uint32_t>(back, back + 4), (std::vector<uint32_t>{10, 20, 30, 40}));
    // The wait is over, so the mark is cleared and a second read has nothing to wait for.
    EXPECT_EQ(to->LastGpuWrite(), nullptr);
    metal->GetComputeBufferData(counted, back, 8, 0);
    // Eight bytes were read, so back[1] holds bytes 4 to 7, where the counter was copied.
    EXPECT_EQ(back[1], 3u) << "the counter landed at offset 4 of the data";

    // A null on either side makes the copy do nothing. These calls come before the log capture
    // starts, so the one message counted below belongs to the size check: 16 bytes do not fit into
    // 8.
    metal->CopyBuffer(nullptr, to);
    metal->CopyBuffer(from, nullptr);
    LogCapture log;
    BufferMetal* small = Buffer(8, 0x10, 0, 4);
    metal->CopyBuffer(from, small);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "Metal: CopyBuffer source is larger than the destination buffer; nothing was copied");
}

TEST_F(GfxDeviceMetalBuffersTest, GeometryBuffersTakeFreshRangesOfTheGeneralScratch)
{
    Make();
    GeometryScratch* scratch = nullptr;
    GfxBuffer* buffer = metal->CreateGeometryBuffer(&scratch, 100, 1, 0);
    buffers.push_back(buffer);
    ASSERT_NE(scratch, nullptr);
    BufferMetal* metalBuffer = static_cast<BufferMetal*>(buffer);
    EXPECT_EQ(buffer->GetBufferSize(), 100u);
    // The buffer has no Metal buffer of its own but points into the current entry of the shared
    // scratch.
    EXPECT_EQ(metalBuffer->Storage().buffer.get(), metal->GeneralScratch()->CurrentEntry()->buffer.get());
    const uint32_t first = metalBuffer->Storage().offset;
    uint8_t* write = static_cast<uint8_t*>(metal->BeginGeometryBufferWrite(buffer));
    ASSERT_NE(write, nullptr);
    std::memset(write, 0xAB, 100);
    metal->EndBufferWrite(buffer, 100);
    EXPECT_EQ(metalBuffer->Storage().buffer->gpuBytes()[first + 99], 0xAB);
    metal->PrepareGeometryScratch(scratch);
    // The 100 bytes are rounded up to the next multiple of 64, which is 128, so the new range
    // starts 128 bytes after the first. Preparing the scratch moves the buffer there.
    EXPECT_EQ(metalBuffer->Storage().offset, first + 128) << "the next 64-byte aligned range";
    // The caller owns the scratch object. It came from the engine's allocator, so it is destroyed
    // explicitly and its memory returned under the same label instead of using delete.
    scratch->~GeometryScratch();
    VELTO_FREE(kMemGfxDevice, scratch);
}

TEST_F(GfxDeviceMetalBuffersTest, VertexDeclarationsAreCachedByLayout)
{
    Make();
    VertexChannelsInfo channels;
    // Zeroed whole so that the layout consists of just the channels set below.
    std::memset(&channels, 0, sizeof(channels));
    channels.channels[0] = {0, 0, 0, 3};
    VertexDeclaration* first = metal->GetVertexDeclaration(channels);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(metal->GetVertexDeclaration(channels), first);
    channels.channels[1] = {0, 12, 0, 3};
    // The same struct now describes two channels, so the lookup must give a different declaration
    // from the one cached for a single channel.
    EXPECT_NE(metal->GetVertexDeclaration(channels), first);
}
} // namespace
