/*
 * Exercises image views and buffers: size rules, allocation, clipping, copying and reformatting,
 * then resampling, clearing and flipping. Storage tests compare the allocation count of kMemImage
 * before and after, which shows leaks as well as allocations that should not happen. The
 * resampling fixture installs RecordResample in place of the real resampler, so its tests can
 * inspect the arguments it receives and choose whether it succeeds. Expected pixels are written in
 * memory order, which for ARGB32 puts the alpha first.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Image/ImageBlit.h"
#include "Runtime/Graphics/Image/ImageOperations.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
TEST(ImageView, ValidSizesAndViews)
{
    EXPECT_FALSE(IsValidImageSize(4, 4, kTexFormatInternal8Bit));
    EXPECT_TRUE(IsValidImageSize(4, 4, kTexFormatInternal16Bit));
    EXPECT_FALSE(IsValidImageSize(0, 4, kTexFormatRGBA32));
    EXPECT_FALSE(IsValidImageSize(4, -1, kTexFormatRGBA32));
    for (int f : {10, 11, 12, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 41, 45, 47, 48, 53, 59, 64, 65})
        EXPECT_FALSE(IsValidImageSize(4, 4, static_cast<TextureFormat>(f))) << f;
    for (int f : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 17, 20, 21, 22, 23, 62, 63, 1000})
        EXPECT_TRUE(IsValidImageSize(4, 4, static_cast<TextureFormat>(f))) << f;
    uint8_t pixels[64];
    // A view with an invalid format drops the pointer it was given, so callers can recognise it by
    // null pixels.
    EXPECT_EQ(ImageView(4, 4, 4, kTexFormatInternal8Bit, pixels).pixels, nullptr);
    EXPECT_EQ(ImageView(4, 4, 16, kTexFormatRGBA32, pixels).pixels, pixels);
}

TEST(ImageView, BuffersAreAlignedWithZeroedSpareBytes)
{
    // Rows of 3, 9 and 21 bytes would show any padding, since none is a multiple of 4.
    for (int width : {1, 3, 7})
    {
        ImageBuffer buffer(width, 3, kTexFormatRGB24);
        ASSERT_NE(buffer.pixels, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.pixels) % 16, 0u);
        EXPECT_EQ(buffer.rowBytes, width * 3);
        EXPECT_EQ(buffer.label, kMemImage);
        // The 16 bytes after the last row belong to the allocation and start at zero.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(buffer.pixels[width * 3 * 3 + i], 0);
    }
    ImageBuffer invalid(4, 4, kTexFormatDXT5);
    EXPECT_EQ(invalid.pixels, nullptr);
}

TEST(ImageView, OverWideBufferGetsNoPixelsAndAllocatesNothing)
{
    // Taken before any buffer exists, so the later comparisons also cover storage given up by the
    // failed changes.
    const int64_t before = GetMemoryManager().GetAllocationCount(kMemImage);
    // 2^30 x 16 bytes per row does not fit the 32-bit rowBytes.
    ImageBuffer wide(1 << 30, 2, kTexFormatRGBAFloat);
    EXPECT_EQ(wide.pixels, nullptr);
    EXPECT_EQ(GetMemoryManager().GetAllocationCount(kMemImage), before);
    ImageBuffer reformatted(4, 4, kTexFormatRGBA32);
    reformatted.Reformat(INT_MAX, 1, kTexFormatRGBA32, false);
    EXPECT_EQ(reformatted.pixels, nullptr);
    ImageBuffer converted(4, 4, kTexFormatRGBA32);
    // 2^29 x 4 bytes is 2^31, just one more than a signed 32-bit row size can hold.
    converted.ConvertFrom(converted, 1 << 29, 1, kTexFormatRGBA32, 0);
    EXPECT_EQ(converted.pixels, nullptr);
    // Both buffers had valid pixels first; the count is back at its start because the failed
    // requests released them.
    EXPECT_EQ(GetMemoryManager().GetAllocationCount(kMemImage), before);
}

TEST(ImageView, ClipRect)
{
    std::vector<uint8_t> bytes(10 * 10 * 4);
    const ImageView view(10, 10, 40, kTexFormatRGBA32, bytes.data());
    const ImageView corner = ImageView::ClipRect(view, 8, 8, 5, 5);
    // 8 + 5 reaches past the edge at 10, which leaves two columns.
    EXPECT_EQ(corner.width, 2);
    EXPECT_EQ(corner.height, 2);
    EXPECT_EQ(corner.pixels, bytes.data() + 8 * 40 + 8 * 4);
    const ImageView outside = ImageView::ClipRect(view, 12, 3, 4, 4);
    EXPECT_EQ(outside.width, 0);
    EXPECT_EQ(outside.pixels, nullptr);
    const ImageView clamped = ImageView::ClipRect(view, -5, 0, 4, 10);
    EXPECT_EQ(clamped.width, 4); // the origin moves to 0, the width is kept
    EXPECT_EQ(clamped.pixels, bytes.data());
    // 3 + INT_MAX does not fit an int, so the clipping must not depend on that sum; the 7
    // remaining columns and rows are expected.
    const ImageView huge = ImageView::ClipRect(view, 3, 3, INT_MAX, INT_MAX);
    EXPECT_EQ(huge.width, 7);
    EXPECT_EQ(huge.height, 7);
}

TEST(ImageView, ExtendEdgesRepeatsTheLastColumnAndRow)
{
    std::vector<uint8_t> bytes = {1, 2, 0, 3, 4, 0, 0, 0, 0};
    ImageView::ExtendEdges(ImageView(3, 3, 3, kTexFormatR8, bytes.data()), 2, 2);
    // The valid part is the 2 x 2 block 1, 2, 3, 4. The corner gets 4, the last pixel of that
    // block, so the copied row includes the extended column.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 2, 3, 4, 4, 3, 4, 4}));
}

TEST(ImageView, ReformatKeepsOrReplacesStorage)
{
    ImageBuffer buffer(8, 8, kTexFormatRGBA32);
    uint8_t* storage = buffer.pixels;
    buffer.Reformat(4, 4, kTexFormatRGBA32, false);
    // A smaller image fits the old storage and keeps it, while the row size shrinks to 4 x 4 = 16.
    EXPECT_EQ(buffer.pixels, storage);
    EXPECT_EQ(buffer.rowBytes, 16);
    const int64_t before = GetMemoryManager().GetAllocationCount(kMemImage);
    buffer.Reformat(4, 4, kTexFormatRGBA32, true);
    EXPECT_NE(buffer.pixels, nullptr);
    // The count is compared instead of the address, because an allocator may hand the same block
    // out again.
    EXPECT_EQ(GetMemoryManager().GetAllocationCount(kMemImage), before); // one freed, one allocated
    buffer.Reformat(4, 4, kTexFormatRGBA32, true);
    EXPECT_EQ(buffer.width, 4);
}

TEST(ImageView, CopyAndConvertFromOwnView)
{
    ImageBuffer source(2, 2, kTexFormatARGB32);
    for (int i = 0; i < 16; ++i)
        source.pixels[i] = static_cast<uint8_t>(i);
    ImageBuffer copy;
    copy.CopyFrom(source, false);
    ASSERT_NE(copy.pixels, nullptr);
    EXPECT_EQ(0, std::memcmp(copy.pixels, source.pixels, 16));
    // The source view points into the very storage that is being replaced, so that storage has to
    // stay alive until the pixels are converted.
    copy.ConvertFrom(copy, 2, 2, kTexFormatRGBA32, 0);
    EXPECT_EQ(copy.format, kTexFormatRGBA32);
    // The first pixel was A 0, R 1, G 2, B 3; as RGBA its red comes first and its alpha last.
    EXPECT_EQ(copy.pixels[0], 1);
    EXPECT_EQ(copy.pixels[3], 0);
    copy.Resize(1, 1, kTexFormatRGBA32, 1);
    EXPECT_EQ(copy.width, 1);
    // 13 is the red of the last of the four pixels: one source pixel is picked, as averaging 1, 5,
    // 9 and 13 would give 7.
    EXPECT_EQ(copy.pixels[0], 13);
}

// Records every resampler call and answers `succeed`, writing a marker byte.
struct ResamplerCall
{
    ImageResamplerArguments arguments;
};
// The service hook is a plain function pointer, so calls are recorded in globals, which SetUp
// resets for each test.
std::vector<ResamplerCall> g_ResamplerCalls;
bool g_ResamplerSucceeds = true;

bool RecordResample(const ImageResamplerArguments& a)
{
    g_ResamplerCalls.push_back({a});
    // Besides the requested failure, layouts a resampler could not handle are refused, such as the
    // channel count of -1 that packed formats produce.
    if (!g_ResamplerSucceeds || a.channelCount < 0 || a.alphaChannel >= a.channelCount)
        return false;
    static_cast<uint8_t*>(a.destinationPixels)[0] = 0x5A;
    // The allocation callbacks hand out temporary memory.
    void* block = a.allocator.allocate(64, a.allocator.userData);
    a.allocator.free(block, a.allocator.userData);
    return true;
}

class ImageResampleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_ResamplerCalls.clear();
        g_ResamplerSucceeds = true;
        // Installed through the fixture's override, which lasts as long as the test object.
        m_ImageResizeServicesSeam->resize = &RecordResample;
    }
    Seam<ImageResizeServices>::ScopedOverride m_ImageResizeServicesSeam;
};

TEST_F(ImageResampleTest, FiltersAndParametersPerAxisAndFormat)
{
    struct Case
    {
        int format, sw, sh, dw, dh;
        int filterX, filterY, dataType, channels, alpha;
    };
    // The filter is chosen separately for each axis: 4 to 8 takes filter 3 while 4 to 2 takes 5,
    // or 6 for float formats. The alpha index follows memory order, 0 for format 5 and 3 for
    // format 4. Format 7 packs its channels into bit fields and is passed on as -1.
    const Case cases[] = {
        {4, 4, 4, 2, 2, 5, 5, 0, 4, 3},  {4, 4, 4, 8, 2, 3, 5, 0, 4, 3},   {20, 4, 4, 2, 2, 6, 6, 3, 4, 3}, {9, 4, 4, 2, 8, 5, 3, 1, 1, -1},
        {1, 2, 2, 4, 4, 3, 3, 0, 1, 0},  {3, 4, 4, 4, 2, 3, 5, 0, 3, -1},  {8, 4, 4, 2, 2, 5, 5, 0, 3, -1}, {14, 4, 4, 2, 2, 5, 5, 0, 4, 3},
        {5, 4, 4, 2, 2, 5, 5, 0, 4, 0},  {23, 4, 4, 2, 2, 6, 6, 3, 3, -1}, {6, 2, 2, 4, 4, 3, 3, 3, 4, 0},  {7, 4, 4, 2, 2, 5, 5, 0, -1, -1},
    };
    for (const Case& c : cases)
    {
        const TextureFormat format = static_cast<TextureFormat>(c.format);
        ImageBuffer source(c.sw, c.sh, format);
        ImageBuffer destination(c.dw, c.dh, format);
        // Clears the first bytes so that the marker check below can tell a written image from an
        // untouched one.
        std::memset(destination.pixels, 0, 4);
        g_ResamplerCalls.clear();
        const bool done = ResampleImage(source, destination, 1);
        // ASSERT stops here on a mismatch, because the next line takes the first recorded call.
        ASSERT_EQ(g_ResamplerCalls.size(), 1u);
        const ImageResamplerArguments& a = g_ResamplerCalls[0].arguments;
        EXPECT_EQ(a.filterX, c.filterX) << c.format;
        EXPECT_EQ(a.filterY, c.filterY) << c.format;
        EXPECT_EQ(a.dataType, c.dataType) << c.format;
        EXPECT_EQ(a.channelCount, c.channels) << c.format;
        EXPECT_EQ(a.alphaChannel, c.alpha) << c.format;
        EXPECT_EQ(a.flags, 1);
        EXPECT_EQ(a.edgeModeX, 1);
        EXPECT_EQ(a.edgeModeY, 1);
        EXPECT_EQ(a.colorSpace, 1);
        EXPECT_EQ(a.sourceRowBytes, source.rowBytes);
        EXPECT_EQ(a.destinationPixels, destination.pixels);
        // Only the packed format fails, since the recorder refuses its channel count and that
        // result is passed back.
        EXPECT_EQ(done, c.channels > 0) << c.format;
        EXPECT_EQ(destination.pixels[0], done ? 0x5A : 0) << c.format;
    }
    ImageBuffer a(4, 4, kTexFormatRGBA32), b(2, 2, kTexFormatRGBA32);
    g_ResamplerCalls.clear();
    ResampleImage(a, b, 0);
    EXPECT_EQ(g_ResamplerCalls[0].arguments.colorSpace, 0);
}

TEST_F(ImageResampleTest, ModeThreeConvertsOrResamplesThroughAWorkingFormat)
{
    // Same size: conversion only.
    ImageBuffer rgb565(2, 2, kTexFormatRGB565);
    std::memset(rgb565.pixels, 0xFF, 8);
    ImageBuffer rgb(2, 2, kTexFormatRGB24);
    ImageView::BlitFrom(rgb, rgb565, 3);
    // Equal sizes need no resampling, even in mode 3.
    EXPECT_TRUE(g_ResamplerCalls.empty());
    EXPECT_EQ(rgb.pixels[5], 255);
    // Different sizes: RGB24 is the working format and the destination's own.
    ImageBuffer bigger(4, 4, kTexFormatRGB24);
    ImageView::BlitFrom(bigger, rgb565, 3);
    ASSERT_EQ(g_ResamplerCalls.size(), 1u);
    // The resampler writes straight into the destination, without a temporary image in between.
    EXPECT_EQ(g_ResamplerCalls[0].arguments.destinationPixels, bigger.pixels);
    EXPECT_EQ(g_ResamplerCalls[0].arguments.channelCount, 3);
    // A source with alpha into one without: the destination does not qualify,
    // the resampler runs on RGBA32 and the result is converted.
    ImageBuffer rgba(4, 4, kTexFormatRGBA32);
    ImageBuffer rgbSmall(2, 2, kTexFormatRGB24);
    g_ResamplerCalls.clear();
    ImageView::BlitFrom(rgbSmall, rgba, 3);
    ASSERT_EQ(g_ResamplerCalls.size(), 1u);
    EXPECT_EQ(g_ResamplerCalls[0].arguments.channelCount, 4);
    EXPECT_EQ(g_ResamplerCalls[0].arguments.sourcePixels, rgba.pixels);
    // The marker went into the red byte of an RGBA32 temporary, and the conversion carried it over
    // to the first byte here.
    EXPECT_EQ(rgbSmall.pixels[0], 0x5A);
}

TEST_F(ImageResampleTest, ModeThreeTemporariesAreFreedAndRefusalsWriteNothing)
{
    struct Case
    {
        TextureFormat source, destination;
    };
    // Neither, the source only, the destination only, both.
    const Case cases[] = {{kTexFormatARGB4444, kTexFormatARGB4444},
                          {kTexFormatRGBA32, kTexFormatRGB565},
                          {kTexFormatRGB565, kTexFormatRGB24},
                          {kTexFormatRGBA32, kTexFormatRGBA32}};
    for (bool succeed : {true, false})
    {
        for (const Case& c : cases)
        {
            g_ResamplerSucceeds = succeed;
            ImageBuffer source(4, 4, c.source);
            ImageBuffer destination(2, 2, c.destination);
            std::memset(destination.pixels, 0x11, 4);
            // Taken after both images exist, so a difference can come only from temporaries left
            // behind by the blit.
            const int64_t before = GetMemoryManager().GetAllocationCount(kMemImage);
            ImageView::BlitFrom(destination, source, 3);
            EXPECT_EQ(GetMemoryManager().GetAllocationCount(kMemImage), before);
            if (!succeed)
            {
                // A refusal must leave the destination as it was; converting the temporary anyway
                // would overwrite the 0x11.
                EXPECT_EQ(destination.pixels[0], 0x11) << c.source << " -> " << c.destination;
            }
        }
    }
    // The built-in resampler runs when none is installed: a uniform image
    // keeps its value.
    m_ImageResizeServicesSeam->resize = nullptr;
    ImageBuffer source(4, 4, kTexFormatRGBA32);
    std::memset(source.pixels, 0x77, 64);
    ImageBuffer destination(2, 2, kTexFormatRGBA32);
    std::memset(destination.pixels, 0, 16);
    ImageView::BlitFrom(destination, source, 3);
    EXPECT_EQ(destination.pixels[0], 0x77);
}

TEST(ImageOperations, ClearMasks)
{
    const ColorRGBA32 colour(10, 20, 30, 40);
    struct Case
    {
        int mask;
        std::vector<uint8_t> expected;
    };
    // Bit 1 of the mask selects colour and bit 2 alpha; channels that are not selected keep their
    // 99.
    const Case cases[] = {{3, {40, 10, 20, 30}}, {1, {99, 10, 20, 30}}, {2, {40, 99, 99, 99}}, {0, {99, 99, 99, 99}}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes(8, 99);
        ImageView::ClearChecked(ImageView(2, 1, 8, kTexFormatARGB32, bytes.data()), colour, c.mask);
        // Looks at the second pixel, which also shows that the fill goes beyond the first.
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.end()), c.expected) << c.mask;
    }
    uint16_t rgb565 = 0;
    ClearImage(ImageView(1, 1, 2, kTexFormatRGB565, &rgb565), ColorRGBA32(255, 255, 255, 255), 1);
    EXPECT_EQ(rgb565, 0xFFFF);
    rgb565 = 0x1234;
    ClearImage(ImageView(1, 1, 2, kTexFormatRGB565, &rgb565), ColorRGBA32(255, 255, 255, 255), 2);
    // RGB565 has no alpha, so a clear of alpha alone changes nothing.
    EXPECT_EQ(rgb565, 0x1234);
    uint16_t argb4444 = 0;
    ClearImage(ImageView(1, 1, 2, kTexFormatARGB4444, &argb4444), ColorRGBA32(0x9F, 0x5F, 0x3F, 0xFF), 3);
    // Each channel keeps its high nibble: alpha F, red 9, green 5, blue 3.
    EXPECT_EQ(argb4444, 0xF953);
    uint16_t r16 = 0;
    ClearImage(ImageView(1, 1, 2, kTexFormatR16, &r16), ColorRGBA32(255, 0, 0, 0), 3);
    // Red goes into the high byte and the low byte is zero. The row conversion from ARGB32 to
    // format 9 differs: it gives 0xFFFF for full red.
    EXPECT_EQ(r16, 0xFF00);
    uint8_t rgb24[3] = {1, 2, 3};
    ClearImage(ImageView(1, 1, 3, kTexFormatRGB24, rgb24), ColorRGBA32(7, 8, 9, 10), 3);
    EXPECT_EQ(rgb24[2], 9);
    uint16_t yuy2 = 0xABCD;
    ClearImage(ImageView(1, 1, 2, kTexFormatYUY2, &yuy2), ColorRGBA32(1, 2, 3, 4), 3);
    // A format that cannot be cleared is left as it was.
    EXPECT_EQ(yuy2, 0xABCD);
}

TEST(ImageOperations, ClearingFloatImagesIsRefused)
{
    // These are the formats that IsFloatImageFormat accepts.
    for (int f : {6, 15, 16, 17, 18, 19, 20, 22, 23})
    {
        std::vector<uint8_t> bytes(16, 0x42);
        LogCapture log;
        ClearImage(ImageView(1, 1, 16, static_cast<TextureFormat>(f), bytes.data()), ColorRGBA32(1, 2, 3, 4), 3);
        // Comparing the whole list demands exactly one message per call.
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Clearing float images not supported in player"}) << f;
        EXPECT_EQ(bytes, std::vector<uint8_t>(16, 0x42));
    }
}

TEST(ImageOperations, FlipVertically)
{
    std::vector<uint8_t> one = {1, 2};
    ImageView::FlipVerticallyChecked(ImageView(2, 1, 2, kTexFormatR8, one.data()));
    // A single row has no partner to swap with and stays as it is.
    EXPECT_EQ(one, (std::vector<uint8_t>{1, 2}));
    std::vector<uint8_t> three = {1, 2, 3, 4, 5, 6};
    ImageView::FlipVertically(ImageView(1, 3, 2, kTexFormatRGB565, three.data()));
    // With an odd number of rows the middle one keeps its place.
    EXPECT_EQ(three, (std::vector<uint8_t>{5, 6, 3, 4, 1, 2}));
    std::vector<float> floats = {1, 2, 3, 4, 5, 6, 7, 8};
    ImageView::FlipVertically(ImageView(1, 2, 16, kTexFormatRGBAFloat, floats.data()));
    EXPECT_EQ(floats, (std::vector<float>{5, 6, 7, 8, 1, 2, 3, 4}));
}
} // namespace
