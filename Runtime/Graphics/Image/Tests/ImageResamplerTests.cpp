/*
 * Runs the image resampler on tiny images whose results can be reasoned out: default filters, edge
 * modes, alpha weighting, colour space and refused arguments. Most tests describe a resize with
 * ResizeCase, which fills the arguments and supplies counting allocation callbacks; Run then
 * performs it and verifies that the working memory was returned. Tests on ImageView or ImageBuffer
 * call ResampleImage instead, which chooses the filter and the channel layout from the format.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Graphics/Image/ImageOperations.h"
#include "Runtime/Graphics/Image/ImageResampler.h"
#include "Runtime/Graphics/Image/ImageView.h"

namespace
{
// The user pointer is the live count of a ResizeCase: each block adds one here and TestFree takes
// it off again.
void* TestAllocate(size_t size, void* userData)
{
    ++*static_cast<int*>(userData);
    return std::malloc(size);
}

void TestFree(void* block, void* userData)
{
    --*static_cast<int*>(userData);
    std::free(block);
}

// Arguments over packed buffers; the live allocation count is checked by
// every test that resizes.
struct ResizeCase
{
    // Zeroed members carry meaning: filter 0 lets the resampler choose by scale, and row sizes
    // left at 0 stand for packed rows.
    ImageResamplerArguments args{};
    int live = 0;

    ResizeCase(const void* source, int sourceWidth, int sourceHeight, void* destination, int destinationWidth, int destinationHeight,
               int channels, int alpha, int dataType)
    {
        args.sourcePixels = source;
        args.sourceWidth = sourceWidth;
        args.sourceHeight = sourceHeight;
        args.destinationPixels = destination;
        args.destinationWidth = destinationWidth;
        args.destinationHeight = destinationHeight;
        args.dataType = dataType;
        args.channelCount = channels;
        args.alphaChannel = alpha;
        args.flags = alpha < 0 ? 3 : 0;
        args.edgeModeX = kResamplerEdgeClamp;
        args.edgeModeY = kResamplerEdgeClamp;
        args.colorSpace = kResamplerColorSpaceLinear;
        // The allocator keeps the address of this object's live counter, so a ResizeCase must not
        // be copied or moved and then run.
        args.allocator = {&TestAllocate, &TestFree, &live};
    }
    bool Run()
    {
        const bool ok = ResizeImageFull(args);
        // Checked after refusals as well as successes, so an early return that keeps its block is
        // caught.
        EXPECT_EQ(live, 0) << "the working block goes back";
        return ok;
    }
};

std::vector<uint8_t> Pattern4x4RGBA()
{
    std::vector<uint8_t> pixels(4 * 4 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>((i * 37 + 11) % 256);
    // An opaque image keeps alpha weighting out of the filter comparison.
    for (size_t p = 0; p < 16; ++p)
        pixels[p * 4 + 3] = 255;
    return pixels;
}
} // namespace

TEST(ImageResamplerTest, FilterZeroShrinksWithMitchellAndGrowsWithCatmullRom)
{
    EXPECT_EQ(ResolveResamplerFilter(0, 0.5f), kResamplerFilterMitchell);
    // An unchanged size counts as shrinking.
    EXPECT_EQ(ResolveResamplerFilter(0, 1.0f), kResamplerFilterMitchell);
    EXPECT_EQ(ResolveResamplerFilter(0, 2.0f), kResamplerFilterCatmullRom);

    const std::vector<uint8_t> source = Pattern4x4RGBA();
    struct Scaling
    {
        int size;
        int explicitFilter;
        int otherFilter;
    };
    // Edge 4 to 2 is a scale of 0.5 and 4 to 8 a scale of 2, one on each side of the switch.
    for (const Scaling& scaling : {Scaling{2, kResamplerFilterMitchell, kResamplerFilterCatmullRom},
                                   Scaling{8, kResamplerFilterCatmullRom, kResamplerFilterMitchell}})
    {
        SCOPED_TRACE(scaling.size);
        const size_t bytes = static_cast<size_t>(scaling.size) * scaling.size * 4;
        std::vector<uint8_t> byDefault(bytes), byName(bytes), byOther(bytes);
        ResizeCase defaults(source.data(), 4, 4, byDefault.data(), scaling.size, scaling.size, 4, 3, kResamplerData8Bit);
        ASSERT_TRUE(defaults.Run());
        ResizeCase named(source.data(), 4, 4, byName.data(), scaling.size, scaling.size, 4, 3, kResamplerData8Bit);
        named.args.filterX = named.args.filterY = scaling.explicitFilter;
        ASSERT_TRUE(named.Run());
        ResizeCase other(source.data(), 4, 4, byOther.data(), scaling.size, scaling.size, 4, 3, kResamplerData8Bit);
        other.args.filterX = other.args.filterY = scaling.otherFilter;
        ASSERT_TRUE(other.Run());
        EXPECT_EQ(byDefault, byName);
        // Had both filters given the same picture, the equality above would prove nothing.
        EXPECT_NE(byDefault, byOther);
    }
}

TEST(ImageResamplerTest, TheLiftedMitchellKeepsNonNegativeImagesNonNegative)
{
    for (float x = -2.5f; x <= 2.5f; x += 0.01f)
        ASSERT_GE(EvaluateResamplerKernel(kResamplerFilterScaledMitchell, x, 1.0f), 0.0f) << x;
    // The peak is lower than Mitchell's own 8/9, since raising the negative lobes means scaling
    // the whole curve down again.
    EXPECT_NEAR(EvaluateResamplerKernel(kResamplerFilterScaledMitchell, 0.0f, 1.0f), 26.0f / 35.0f, 1e-6f);
    EXPECT_LT(EvaluateResamplerKernel(kResamplerFilterMitchell, 1.5f, 1.0f), 0.0f) << "Mitchell has negative lobes";

    // A single bright texel among zeros, shrunk: Mitchell rings below zero,
    // the lifted kernel (which ResampleImage takes for float formats) does not.
    std::vector<float> source(16 * 16 * 4, 0.0f);
    // Texel (8, 8) of the 16 wide image starts at float (8 x 16 + 8) x 4 = 544.
    for (int c = 0; c < 4; ++c)
        source[(8 * 16 + 8) * 4 + c] = 100.0f;
    ImageBuffer sourceImage(16, 16, kTexFormatRGBAFloat);
    // One copy is enough because the buffer's rows are packed, just as in the vector.
    std::memcpy(sourceImage.pixels, source.data(), source.size() * sizeof(float));
    ImageBuffer shrunk(6, 6, kTexFormatRGBAFloat);
    ASSERT_TRUE(ResampleImage(sourceImage, shrunk, 0));
    const float* values = reinterpret_cast<const float*>(shrunk.pixels);
    for (int i = 0; i < 6 * 6 * 4; ++i)
        ASSERT_GE(values[i], 0.0f) << i;

    std::vector<float> mitchell(6 * 6 * 4);
    ResizeCase plain(source.data(), 16, 16, mitchell.data(), 6, 6, 4, -1, kResamplerDataFloat);
    plain.args.filterX = plain.args.filterY = kResamplerFilterMitchell;
    ASSERT_TRUE(plain.Run());
    // Starting at zero, this ends below zero only if some output is negative. That proves the
    // source does provoke ringing, so the check on the lifted kernel means something.
    float lowest = 0.0f;
    for (float v : mitchell)
        lowest = std::min(lowest, v);
    EXPECT_LT(lowest, 0.0f);
}

TEST(ImageResamplerTest, EdgeModesReadReflectedWrappedOrBlackPixelsOutside)
{
    // One row 10, 20, 30, 40 moved a pixel to the right with a point-like
    // box at scale 1: output x reads input x - 1.
    const uint8_t row[4] = {10, 20, 30, 40};
    struct EdgeCase
    {
        int edge;
        float offset;
        uint8_t expected[4];
    };
    // Output x reads input x + offset. At -1 the first output falls on input -1: clamp and reflect
    // give the edge pixel 10, wrap gives 40 and zero gives 0. One pixel outside, clamp and reflect
    // cannot differ, because the reflection repeats the edge pixel.
    const EdgeCase cases[] = {
        {kResamplerEdgeClamp, -1.0f, {10, 10, 20, 30}},
        {kResamplerEdgeReflect, -1.0f, {10, 10, 20, 30}},
        {kResamplerEdgeReflect, 1.0f, {20, 30, 40, 40}},
        {kResamplerEdgeWrap, -1.0f, {40, 10, 20, 30}},
        {kResamplerEdgeWrap, 1.0f, {20, 30, 40, 10}},
        {kResamplerEdgeZero, -1.0f, {0, 10, 20, 30}},
    };
    for (const EdgeCase& edgeCase : cases)
    {
        SCOPED_TRACE(edgeCase.edge);
        SCOPED_TRACE(edgeCase.offset);
        uint8_t out[4] = {};
        ResizeCase resize(row, 4, 1, out, 4, 1, 1, -1, kResamplerData8Bit);
        resize.args.filterX = resize.args.filterY = kResamplerFilterBox;
        resize.args.edgeModeX = edgeCase.edge;
        ImageResamplerRegion region;
        region.useTransform = true;
        region.xOffset = edgeCase.offset;
        ASSERT_TRUE(ResizeImage(resize.args, region));
        EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(edgeCase.expected, edgeCase.expected + 4));
    }
}

TEST(ImageResamplerTest, AlphaWeightingGivesTransparentPixelsNoColour)
{
    // Float pixels: a transparent red next to opaque blue; doubled, every
    // output colour is blue's, and a fully transparent image encodes colour 0.
    const float source[2 * 4] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    float out[4 * 4] = {};
    ResizeCase resize(source, 2, 1, out, 4, 1, 4, 3, kResamplerDataFloat);
    resize.args.filterX = resize.args.filterY = kResamplerFilterTriangle;
    ASSERT_TRUE(resize.Run());
    for (int p = 0; p < 4; ++p)
    {
        EXPECT_FLOAT_EQ(out[p * 4 + 0], 0.0f) << p;
        // Colour is weighted by alpha and divided by the filtered alpha afterwards, which restores
        // blue to 1 wherever there is coverage. With zero alpha there is nothing to divide by, and
        // the colour becomes 0.
        EXPECT_FLOAT_EQ(out[p * 4 + 2], out[p * 4 + 3] > 0.0f ? 1.0f : 0.0f) << p;
    }
    EXPECT_EQ(out[3], 0.0f) << "the left edge is the transparent pixel's";
    EXPECT_GT(out[3 * 4 + 3], 0.0f);
    // The output still holds the blue of the first resize, so zeros show that each value was
    // written again.
    const float clear[2 * 4] = {1.0f, 0.5f, 0.25f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f};
    ResizeCase transparent(clear, 2, 1, out, 4, 1, 4, 3, kResamplerDataFloat);
    ASSERT_TRUE(transparent.Run());
    for (float v : out)
        EXPECT_EQ(v, 0.0f);
}

TEST(ImageResamplerTest, AnAlphaOnlyFormatIsResampledLinearlyUnderSRGB)
{
    const uint8_t alpha[2] = {0, 255};
    ImageView source(2, 1, 2, kTexFormatAlpha8, const_cast<uint8_t*>(alpha));
    uint8_t out = 0;
    ImageView destination(1, 1, 1, kTexFormatAlpha8, &out);
    ASSERT_TRUE(ResampleImage(source, destination, 1));
    // The plain average 127.5 rounds to 128, although sRGB was asked for: alpha is coverage, not
    // light.
    EXPECT_EQ(out, 128);

    // An RGB image's colour is averaged in linear light under sRGB.
    const uint8_t rgb[6] = {0, 0, 0, 255, 255, 255};
    ImageView rgbSource(2, 1, 6, kTexFormatRGB24, const_cast<uint8_t*>(rgb));
    uint8_t rgbOut[3] = {};
    ImageView rgbDestination(1, 1, 3, kTexFormatRGB24, rgbOut);
    ASSERT_TRUE(ResampleImage(rgbSource, rgbDestination, 1));
    // Half of full linear light encodes to about 0.735, and 0.735 x 255 rounds to 188 instead of
    // 128.
    EXPECT_EQ(rgbOut[0], 188);
}

TEST(ImageResamplerTest, UniformImagesKeepTheirValueUnderEveryFilterAndScale)
{
    const int sizes[] = {1, 3, 7, 16, 33};
    // Covers each filter number that is accepted; 7 is refused in the test below.
    for (int filter = 0; filter <= 6; ++filter)
    {
        for (int size : sizes)
        {
            for (uint8_t value : {uint8_t{0}, uint8_t{255}, uint8_t{77}})
            {
                SCOPED_TRACE(testing::Message() << "filter " << filter << " size " << size << " value " << int(value));
                std::vector<uint8_t> source(9 * 5 * 3, value);
                // The fill of 1 is none of the tested values, so an unwritten byte fails. The
                // height differs from the width so that swapped axes do not go unnoticed.
                std::vector<uint8_t> out(static_cast<size_t>(size) * (size + 1) * 3, 1);
                ResizeCase resize(source.data(), 9, 5, out.data(), size, size + 1, 3, -1, kResamplerData8Bit);
                resize.args.filterX = resize.args.filterY = filter;
                // 0 and 255 are fixed points of the sRGB curve. The middle value 77 is tested
                // without the curve, where the filter weights alone must preserve it.
                resize.args.colorSpace = value == 77 ? kResamplerColorSpaceLinear : kResamplerColorSpaceSRGB;
                ASSERT_TRUE(resize.Run());
                for (uint8_t v : out)
                    ASSERT_EQ(v, value);
            }
        }
    }
}

TEST(ImageResamplerTest, BadArgumentsAreRefusedWithTheOutputUntouched)
{
    uint8_t source[4] = {1, 2, 3, 4};
    uint8_t out[4] = {9, 9, 9, 9};
    struct Refusal
    {
        int channels;
        int alpha;
        int filter;
        int edge;
        int dataType;
    };
    // Each row has one bad argument: 65 channels, an alpha index equal to the channel count,
    // filter 7, edge mode 5, and data type 9.
    for (const Refusal& refusal : {Refusal{65, -1, 0, 1, 0}, Refusal{1, 1, 0, 1, 0}, Refusal{1, -1, 7, 1, 0}, Refusal{1, -1, 0, 5, 0},
                                   Refusal{1, -1, 0, 1, 9}})
    {
        ResizeCase resize(source, 4, 1, out, 4, 1, refusal.channels, refusal.alpha, refusal.dataType);
        resize.args.filterX = refusal.filter;
        resize.args.edgeModeX = refusal.edge;
        EXPECT_FALSE(resize.Run());
        EXPECT_EQ(out[0], 9);
    }
    ResizeCase failing(source, 4, 1, out, 2, 1, 1, -1, kResamplerData8Bit);
    // A lambda without captures converts to the plain function pointer. Running out of memory has
    // to end as a refusal before any output is written.
    failing.args.allocator.allocate = [](size_t, void*) -> void* { return nullptr; };
    EXPECT_FALSE(ResizeImageFull(failing.args));
    EXPECT_EQ(out[0], 9);
}
