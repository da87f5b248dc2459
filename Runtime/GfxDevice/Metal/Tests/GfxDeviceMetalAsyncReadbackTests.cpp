/*
 * Requests a readback into a record, has UpdateAsyncReadbackData finish it and compares the
 * caller's memory with the source bytes. One test reads three faces of a cube in both completion
 * modes; the other reads part of a buffer and checks requests that are refused. The record lives
 * in the fixture, so TearDown can delete it when a test stops early.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/AsyncReadbackDesc.h"
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"

// Asynchronous readback: blit copies into temporary buffers, converted into
// the caller's memory when the command buffer completes.
namespace
{
struct MetalAsyncReadbackTest : metal_test::MetalDeviceTest
{
    GfxAsyncReadbackData* record = nullptr;

    void TearDown() override
    {
        // The record is deleted through the device that made it, so this comes before the base
        // TearDown. A test that deletes the device itself sets metal to null and skips this.
        if (metal != nullptr)
            metal->DeleteAsyncReadbackData(record);
        MetalDeviceTest::TearDown();
    }
};

TEST_F(MetalAsyncReadbackTest, ACubeReadbackCopiesTheRequestedFaces)
{
    for (mtl::CompletionMode mode : {mtl::CompletionMode::Synchronous, mtl::CompletionMode::Asynchronous})
    {
        SCOPED_TRACE(static_cast<int>(mode));
        Make(mode);
        mtl::TextureDescriptor d;
        d.textureType = mtl::TextureType::TypeCube;
        d.width = d.height = 2;
        mtl::Ref<mtl::Texture> cube = display.device->newTexture(d);
        for (uint32_t face = 0; face < 6; ++face)
        {
            // Each face gets its own value, face + 1, over 2 x 2 texels of 4 bytes = 16 bytes, in
            // rows of 8.
            std::vector<uint8_t> bytes(16, static_cast<uint8_t>(face + 1));
            cube->replaceRegion({{0, 0, 0}, {2, 2, 1}}, 0, face, bytes.data(), 8);
        }
        metal->RegisterMetalTexture(TextureID(0x61), cube.get());
        record = metal->CreateAsyncReadbackData();
        ASSERT_NE(record, nullptr);
        // A new record starts as failed, so the 0 checked later has to come from the request.
        EXPECT_EQ(record->status, GfxAsyncReadbackData::kStatusFailed);
        std::vector<uint8_t> out(3 * 16, 0);
        AsyncReadbackRequestDesc desc;
        desc.sourceID = 0x61;
        desc.destination = out.data();
        desc.graphicsFormat = kFormatRGBA8_UNorm;
        desc.kind = kAsyncReadbackCube;
        // Faces 2, 3 and 4 are read, which were filled with 3, 4 and 5, so output slot i holds i +
        // 3.
        desc.z = 2;
        desc.depth = 3;
        desc.width = desc.height = 2;
        metal->RequestAsyncReadback(record, &desc);
        metal->UpdateAsyncReadbackData(record, true);
        EXPECT_EQ(record->status, 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(std::vector<uint8_t>(out.begin() + 16 * i, out.begin() + 16 * (i + 1)),
                      std::vector<uint8_t>(16, static_cast<uint8_t>(i + 3)))
                << "face " << i + 2;
        metal->DeleteAsyncReadbackData(record);
        // Cleared so that TearDown does not delete the same record again.
        record = nullptr;
        cube.reset();
        DeleteGfxDevice(metal);
        metal = nullptr;
        EXPECT_EQ(display.device->validationErrors(), std::vector<std::string>{});
        display.queue.reset();
        display.device.reset();
    }
}

TEST_F(MetalAsyncReadbackTest, ABufferReadbackPastTheLengthEncodesNothing)
{
    Make();
    const uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    GfxBufferDesc bufferDesc;
    bufferDesc.size = 16;
    bufferDesc.target = 0x40;
    bufferDesc.computeBufferID = ComputeBufferID(5);
    GfxBuffer* buffer = metal->CreateBuffer(bufferDesc);
    metal->UpdateBuffer(buffer, bytes, 0);
    record = metal->CreateAsyncReadbackData();
    uint8_t out[16] = {};
    AsyncReadbackRequestDesc desc;
    desc.sourceID = 5;
    desc.destination = out;
    desc.kind = kAsyncReadbackBuffer;
    // 8 + 16 = 24 passes the buffer's 16 bytes; width 8 below ends exactly at 16 and reads the
    // values 9 to 16.
    desc.x = 8;
    desc.width = 16;
    metal->RequestAsyncReadback(record, &desc);
    EXPECT_EQ(record->status, GfxAsyncReadbackData::kStatusFailed) << "unchanged";
    EXPECT_EQ(Calls("blitCommandEncoder"), std::vector<std::string>{});
    desc.width = 8;
    metal->RequestAsyncReadback(record, &desc);
    metal->UpdateAsyncReadbackData(record, true);
    EXPECT_EQ(record->status, 0);
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(out[7], 16);
    desc.kind = 9;
    metal->RequestAsyncReadback(record, &desc);
    // The status was 0 after the last readback, so here the request itself must have set the
    // failure.
    EXPECT_EQ(record->status, GfxAsyncReadbackData::kStatusFailed) << "an unknown kind";
    metal->DeleteBuffer(buffer);
}
} // namespace
