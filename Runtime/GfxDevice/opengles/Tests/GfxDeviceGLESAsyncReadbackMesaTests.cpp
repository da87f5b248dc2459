/*
 * Reads texture regions and buffer ranges back through a whole device and compares them with bytes
 * computed on the CPU. A request puts the shared readback object in flight with status 1; an
 * update that finds the copy done writes the destination and sets status 0, or the failure status
 * for a bad request. The tests fill the destination with a marker beforehand, which shows both
 * that nothing is written too early and that everything is written in the end. SetUp creates the
 * device and then its readback object, and TearDown releases them in the reverse order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/AsyncReadbackDesc.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Context/GLTestContext.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

// The device's asynchronous readback on Mesa's software driver: a region of
// a layer of a level arrives in the destination only once an update finds
// the copy done, converted to the destination's format.
namespace
{
class GfxDeviceGLESAsyncReadbackMesaTest : public GLContextSuite<GfxDeviceGLESAsyncReadbackMesaTest>
{
protected:
    void SetUp() override
    {
        GLContextSuite::SetUp();
        // The base class may have skipped or failed the test; a return in its SetUp does not leave
        // this one, so it has to be asked.
        if (Stopped())
            return;
        GLESConsoleCapture console;
        device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
        ASSERT_NE(device, nullptr);
        readback = device->CreateAsyncReadbackData();
    }
    void TearDown() override
    {
        // TearDown also runs after an early return from SetUp, when there is no device and no
        // readback object to delete.
        if (device != nullptr)
        {
            device->DeleteAsyncReadbackData(readback);
            DeleteGfxDevice(device);
        }
        gActiveGLApi = nullptr;
    }

    // Requests the region and updates without waiting until the copy is no
    // longer in flight (a bounded number of times, then once waiting).
    int32_t RequestAndFinish(const AsyncReadbackRequestDesc& desc, int* updatesInFlight = nullptr)
    {
        device->RequestAsyncReadback(readback, &desc);
        int updates = 0;
        // Status 1 means in flight. The bound keeps a copy that never finishes from hanging the
        // test.
        while (readback->status == 1 && updates < 1000)
        {
            device->UpdateAsyncReadbackData(readback, false);
            ++updates;
        }
        // Waits for a copy still in flight after 1000 tries, so the status returned is a final
        // one.
        device->UpdateAsyncReadbackData(readback, true);
        if (updatesInFlight != nullptr)
            *updatesInFlight = updates;
        return readback->status;
    }

    GfxDeviceGLES* device = nullptr;
    GfxAsyncReadbackData* readback = nullptr;
};

// Byte c of texel (x, y) of layer l: unique over the texture.
uint8_t TexelByte(int layer, int x, int y, int c)
{
    // Layer 1, y 1, x 1, c 0 gives 64 + 16 + 4 = 84. The cast keeps the low eight bits; layers 0
    // to 3 span 0 to 255 without a repeat, and the regions read below lie in layers 1 and 2.
    return static_cast<uint8_t>(layer * 64 + y * 16 + x * 4 + c);
}

// Packs the bytes as the uploads expect them, channel first, then x, y and layer, with no padding:
// 4 * 4 * 4 = 64 bytes a layer.
std::vector<uint8_t> LayeredTexels(int layers)
{
    std::vector<uint8_t> texels;
    for (int layer = 0; layer < layers; ++layer)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                for (int c = 0; c < 4; ++c)
                    texels.push_back(TexelByte(layer, x, y, c));
    return texels;
}

// Expected bytes for x 1 to 3 and y 1 to 2 of the given layers. These bounds must match x, y,
// width and height in the request: 3 * 2 * 4 = 24 bytes a layer.
std::vector<uint8_t> Region(int z, int depth)
{
    std::vector<uint8_t> bytes;
    for (int layer = z; layer < z + depth; ++layer)
        for (int y = 1; y < 3; ++y)
            for (int x = 1; x < 4; ++x)
                for (int c = 0; c < 4; ++c)
                    bytes.push_back(TexelByte(layer, x, y, c));
    return bytes;
}

TEST_F(GfxDeviceGLESAsyncReadbackMesaTest, ARegionOfEachLayeredKindArrivesOnlyAtAnUpdate)
{
    struct Row
    {
        const char* name;
        AsyncReadbackKind kind;
        int layers;
    };
    // Six layers in the cube array make one cube, which is why its upload passes a count of 1.
    const Row rows[] = {{"3D", kAsyncReadbackTexture3D, 3},
                        {"2D array", kAsyncReadbackTexture2DArray, 3},
                        {"cube array", kAsyncReadbackCubeArray, 6},
                        {"cube", kAsyncReadbackCube, 6}};
    for (const Row& row : rows)
    {
        const std::vector<uint8_t> texels = LayeredTexels(row.layers);
        const TextureID texture = device->CreateTextureID();
        switch (row.kind)
        {
        case kAsyncReadbackTexture3D:
            device->UploadTexture3D(texture, texels.data(), static_cast<uint32_t>(texels.size()), 4, 4, 3, kFormatRGBA8_UNorm, 1, 0);
            break;
        case kAsyncReadbackTexture2DArray:
            device->UploadTexture2DArray(texture, texels.data(), 64, 4, 4, 3, kFormatRGBA8_UNorm, 1, 0);
            break;
        case kAsyncReadbackCubeArray:
            device->UploadTextureCubeArray(texture, texels.data(), 64, 4, 1, kFormatRGBA8_UNorm, 1, 0);
            break;
        default:
            device->UploadTextureCube(texture, texels.data(), static_cast<uint32_t>(texels.size()), 64, 4, kFormatRGBA8_UNorm, 1, 0);
        }
        // Room for 3 by 2 texels of 4 bytes in two layers, 48 bytes, filled with a marker that
        // must survive until an update.
        std::vector<uint8_t> destination(3 * 2 * 2 * 4, 0xAB);
        AsyncReadbackRequestDesc desc;
        desc.sourceID = texture.m_ID;
        desc.destination = destination.data();
        desc.graphicsFormat = kFormatRGBA8_UNorm;
        desc.kind = row.kind;
        desc.x = 1;
        desc.y = 1;
        desc.z = 1;
        desc.width = 3;
        desc.height = 2;
        desc.depth = 2;
        device->RequestAsyncReadback(readback, &desc);
        EXPECT_EQ(readback->status, 1) << row.name;
        EXPECT_EQ(destination, std::vector<uint8_t>(48, 0xAB)) << row.name;
        // Requests the same region again while the first request is still in flight on the same
        // readback object; the result must be complete all the same.
        EXPECT_EQ(RequestAndFinish(desc), 0) << row.name;
        EXPECT_EQ(destination, Region(1, 2)) << row.name;
        device->DeleteTexture(texture);
    }
    EXPECT_EQ(device->GetApi().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GfxDeviceGLESAsyncReadbackMesaTest, TheDataIsConvertedToTheDestinationFormatAndBadRequestsFail)
{
    const std::vector<uint8_t> texels = LayeredTexels(1);
    const TextureID texture = device->CreateTextureID();
    device->UploadTexture2D(texture, kTexDim2D, texels.data(), static_cast<uint32_t>(texels.size()), 4, 4, kFormatRGBA8_UNorm, 1, 0, 0);
    // A normalised format yields 0 to 1, so any -1 left over shows a float that was not written.
    std::vector<float> floats(4 * 4 * 4, -1.0f);
    AsyncReadbackRequestDesc desc;
    desc.sourceID = texture.m_ID;
    desc.destination = floats.data();
    desc.graphicsFormat = kFormatRGBA32_SFloat;
    desc.kind = kAsyncReadbackTexture2D;
    desc.width = 4;
    desc.height = 4;
    desc.depth = 1;
    ASSERT_EQ(RequestAndFinish(desc), 0);
    // Each byte becomes a fraction of 255: 51 arrives as 0.2.
    for (size_t i = 0; i < floats.size(); ++i)
        ASSERT_FLOAT_EQ(floats[i], static_cast<float>(texels[i]) / 255.0f) << i;

    // A region past the level, an unknown texture and a buffer id that names
    // no compute buffer all fail, without a message of the device's.
    LogCapture log;
    AsyncReadbackRequestDesc outside = desc;
    // Starting at x 2 with width 4 would end at 6, past the level's 4 texels.
    outside.x = 2;
    EXPECT_EQ(RequestAndFinish(outside), GfxAsyncReadbackData::kStatusFailed);
    AsyncReadbackRequestDesc unknown = desc;
    unknown.sourceID = 987654;
    EXPECT_EQ(RequestAndFinish(unknown), GfxAsyncReadbackData::kStatusFailed);
    AsyncReadbackRequestDesc buffer = desc;
    // The source id still names the texture, and it is now looked up among the compute buffers.
    buffer.kind = kAsyncReadbackBuffer;
    buffer.graphicsFormat = 0;
    EXPECT_EQ(RequestAndFinish(buffer), GfxAsyncReadbackData::kStatusFailed);
    EXPECT_TRUE(log.Messages().empty());
    device->DeleteTexture(texture);
}

// A byte range of a compute buffer arrives as it is, only once an update
// finds the copy done; a range past the buffer's end fails.
TEST_F(GfxDeviceGLESAsyncReadbackMesaTest, AComputeBuffersRangeArrivesAtAnUpdate)
{
    std::vector<uint8_t> contents(64);
    // The largest value is 3 * 63 + 1 = 190, so no byte repeats and a range read from the wrong
    // offset is noticed.
    for (size_t i = 0; i < contents.size(); ++i)
        contents[i] = static_cast<uint8_t>(3 * i + 1);
    GfxBufferDesc bufferDesc;
    bufferDesc.size = contents.size();
    bufferDesc.target = 0x10;
    bufferDesc.stride = 4;
    bufferDesc.computeBufferID = device->NextComputeBufferID();
    GfxBuffer* buffer = device->CreateBuffer(bufferDesc);
    device->UpdateBuffer(buffer, contents.data(), 0);

    std::vector<uint8_t> arrived(24, 0xEE);
    AsyncReadbackRequestDesc desc;
    desc.sourceID = bufferDesc.computeBufferID.m_ID;
    desc.destination = arrived.data();
    desc.kind = kAsyncReadbackBuffer;
    // For a buffer, x is the first byte and width the number of bytes: 20 to 43, with height and
    // depth set to 1.
    desc.x = 20;
    desc.width = 24;
    desc.height = 1;
    desc.depth = 1;
    device->RequestAsyncReadback(readback, &desc);
    EXPECT_EQ(readback->status, 1);
    EXPECT_EQ(arrived, std::vector<uint8_t>(24, 0xEE)) << "nothing before an update";
    // With waiting on, a single update is enough to finish the copy.
    device->UpdateAsyncReadbackData(readback, true);
    EXPECT_EQ(readback->status, 0);
    EXPECT_EQ(arrived, std::vector<uint8_t>(contents.begin() + 20, contents.begin() + 44));

    AsyncReadbackRequestDesc past = desc;
    // 48 + 24 = 72 runs past the 64 bytes of the buffer, and the whole request fails instead of
    // being cut short.
    past.x = 48;
    EXPECT_EQ(RequestAndFinish(past), GfxAsyncReadbackData::kStatusFailed);
    device->DeleteBuffer(buffer);
}
} // namespace
