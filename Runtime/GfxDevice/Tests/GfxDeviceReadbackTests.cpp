#include <gtest/gtest.h>

#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/MipSkipping.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Logging/Tests/LogCapture.h"

TEST(AsyncReadback, TheBaseDeviceRefusesRequestsAndKeepsTheFailedStatus)
{
    LogCapture capture;
    NullGfxDevice device;
    GfxAsyncReadbackData* data = device.CreateAsyncReadbackData();
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(2147483647, data->status);
    device.RequestAsyncReadback(nullptr, nullptr);
    EXPECT_EQ(0u, capture.Count());
    data->status = 1;
    device.RequestAsyncReadback(data, nullptr);
    EXPECT_EQ(2147483647, data->status);
    EXPECT_EQ((std::vector<std::string>{"This GfxDevice does not support asynchronous readback"}), capture.Messages(kLogTypeError));
    device.UpdateAsyncReadbackData(data, true);
    device.DeleteAsyncReadbackData(data);
    device.DeleteAsyncReadbackData(nullptr);
}

TEST(FrameTiming, TheBaseManagerAnswersNothing)
{
    FrameTimingManager manager;
    manager.CaptureTimings();
    manager.RefreshTimings();
    EXPECT_EQ(0.0f, manager.GetDisplayRefreshRate());
    EXPECT_EQ(0u, manager.ReservedTimingQuery5());
    EXPECT_EQ(0u, manager.ReservedTimingQuery6());
    EXPECT_EQ(0, manager.GetOutputCount());
    NullGfxDevice device;
    EXPECT_EQ(nullptr, device.GetFrameTimingManager());
}

TEST(MipSkipping, SkipCountsOverTheEdgeCases)
{
    ScopedGfxDeviceEnvironment environment;
    GetGraphicsCaps().maxTextureSize = 8192;
    struct Case
    {
        int requested;
        int mipCount;
        int width;
        int height;
        bool keepOneMore;
        int skip;
    } cases[] = {
        {2, 11, 1024, 1024, false, 2},
        {2, 11, 1024, 1024, true, 1},
        {2, 5, 16, 16, false, 1},
        {2, 5, 16, 16, true, 0},
        {0, 15, 16384, 16384, false, 1},
        {0, 15, 16384, 16384, true, 1},
        {5, 3, 4096, 4096, false, 2}, // at most the last level
        {1, 1, 4, 4, false, 0},
        {-4, 11, 1024, 1024, false, 0},
        {40, 11, 1024, 1024, false, 7}, // taken as 31, lowered to 1024 >> 7 = 8
        {3, 0, 64, 64, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.skip, GetMipSkipCount(c.requested, c.mipCount, c.width, c.height, c.keepOneMore))
            << c.requested << " " << c.mipCount << " " << c.width << "x" << c.height << " " << c.keepOneMore;
}

TEST(MipSkipping, SkippedLevelsMoveTheDataOffset)
{
    ScopedGfxDeviceEnvironment environment;
    GetGraphicsCaps().maxTextureSize = 8192;
    uint64_t offset = 10;
    int width = 16384;
    int height = 4096;
    int skip = -1;
    EXPECT_TRUE(SkipMipLevelsForUpload(0, kTexFormatRGBA32, 15, offset, width, height, skip, false));
    EXPECT_EQ(1, skip);
    EXPECT_EQ(8192, width);
    EXPECT_EQ(2048, height);
    EXPECT_EQ(10u + CalculateImageDataSize(16384, 4096, kTexFormatRGBA32), offset);

    offset = 0;
    width = 1024;
    height = 64;
    EXPECT_TRUE(SkipMipLevelsForUpload(2, kTexFormatRGBA32, 11, offset, width, height, skip, false));
    EXPECT_EQ(2, skip);
    EXPECT_EQ(256, width);
    EXPECT_EQ(16, height);
    EXPECT_EQ(CalculateImageDataSize(1024, 64, kTexFormatRGBA32) + CalculateImageDataSize(512, 32, kTexFormatRGBA32), offset);

    // Even the last level passes the limit.
    GetGraphicsCaps().maxTextureSize = 256;
    offset = 0;
    width = 4096;
    height = 4096;
    EXPECT_FALSE(SkipMipLevelsForUpload(0, kTexFormatRGBA32, 2, offset, width, height, skip, false));
    EXPECT_EQ(1, skip);
    EXPECT_EQ(2048, width);
}

TEST(MipSkipping, DecompressedFormatFollowsHalfFloatSampling)
{
    ScopedGfxDeviceEnvironment environment;
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.formatCaps[kFormatRGBA16_SFloat] |= 1u << kUsageSample;
    EXPECT_EQ(kTexFormatRGBAHalf, GetDecompressedTextureFormat(kTexFormatBC6H));
    EXPECT_EQ(kTexFormatRGBA32, GetDecompressedTextureFormat(kTexFormatASTC_RGB_4x4));
    caps.formatCaps[kFormatRGBA16_SFloat] &= ~(1u << kUsageSample);
    EXPECT_EQ(kTexFormatRGBA32, GetDecompressedTextureFormat(kTexFormatBC6H));
}
