/*
 * Tests the resampler's arithmetic, its split of rows into bands, its thread count and its refusal
 * of bad input. Most tests build a small texture whose colours encode their position, scale it
 * through the public entry points and compare pixels with values worked out by hand or read from
 * an unscaled twin. The fixture replaces the platform's processor count, starting from one, so a
 * test chooses how many bands a resize gets. One test fills a pass by hand and calls the bilinear
 * row loop directly, to reach ratios that small images do not produce.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "App/Frames/Tests/FramesTestSupport.h"
#include "App/Frames/TextureResampler.h"
#include "App/Frames/TextureResamplerTesting.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/Misc/Scripting/SystemInfo.bindings.h"

namespace
{
using Frames::IResizableTexture;
using Frames::RowBand;
using Frames::TextureResampler;
using framestest::RaisedClass;
using managed::Array;
using managed::New;
using managed::Ref;
using VeltoEngine::Color;

// A texture double over a colour array, counting the calls that change it.
class ColorArrayTexture : public managed::Object, public IResizableTexture
{
    MANAGED_CLASS(ColorArrayTexture, managed::Object)

public:
    int32_t GetWidth() override { return m_Width; }
    int32_t GetHeight() override { return m_Height; }
    Ref<Array<Color>> GetPixels() override { return m_Pixels; }
    // Leaves m_Pixels alone, so size and array disagree until SetPixels is called.
    bool Resize(int32_t width, int32_t height) override
    {
        m_Width = width;
        m_Height = height;
        ++m_Changes;
        return true;
    }
    void SetPixels(Array<Color>* colors) override
    {
        m_Pixels = colors;
        ++m_Changes;
    }
    void Apply() override { ++m_Applies; }

    Ref<Array<Color>> m_Pixels;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    // Resize and SetPixels both add one, so a completed scale raises this by 2 and m_Applies by 1.
    // Zero after a refused call shows that the texture was not touched.
    int32_t m_Changes = 0;
    int32_t m_Applies = 0;
};

void ColorArrayTexture::Describe(managed::ClassBuilder<ColorArrayTexture>& d)
{
    using namespace managed;
    d.Name("FramesTests", "ColorArrayTexture", "FramesTests.dll").Implements<IResizableTexture>();
    d.Field("m_Pixels", &ColorArrayTexture::m_Pixels, kFieldPublic);
    d.Field("m_Width", &ColorArrayTexture::m_Width, kFieldPublic);
    d.Field("m_Height", &ColorArrayTexture::m_Height, kFieldPublic);
    d.Field("m_Changes", &ColorArrayTexture::m_Changes, kFieldPublic);
    d.Field("m_Applies", &ColorArrayTexture::m_Applies, kFieldPublic);
}
MANAGED_CLASS_DEFINE(ColorArrayTexture)

int s_Processors = 1;

// Two entries answering the same count: the engine asks the count once per
// installed entry, so each change installs the other one.
int ProcessorCountDouble()
{
    return s_Processors;
}
int OtherProcessorCountDouble()
{
    return s_Processors;
}

// Begins each test on one processor, where SplitRows gives a single band and the whole resize runs
// on the calling thread. Tests about threads raise the count themselves with UseProcessors.
class TextureResamplerTest : public framestest::FramesTest
{
protected:
    Seam<SystemInfoPlatformFacts>::ScopedOverride m_SystemInfoPlatformFactsSeam;
    void SetUp() override
    {
        FramesTest::SetUp();
        UseProcessors(1);
    }
    void UseProcessors(int count)
    {
        // The count is stored before the entry is installed, so the newly installed function
        // already answers with it. Repeated calls alternate between the two functions, even when
        // the count stays the same.
        s_Processors = count;
        SystemInfoPlatformFacts facts;
        facts.processorCount = GetSystemInfoPlatformFacts().processorCount == &ProcessorCountDouble ? &OtherProcessorCountDouble
                                                                                                   : &ProcessorCountDouble;
        m_SystemInfoPlatformFactsSeam.Install(&facts);
    }
};

// Pixel (x, y) of a w x h texture is (x, y, 10x + y, 1) unless given.
Ref<ColorArrayTexture> MakeTexture(int32_t width, int32_t height)
{
    // The blue channel tells transposed coordinates apart: (2, 1) holds 21 and (1, 2) holds 12.
    Ref<ColorArrayTexture> texture = New<ColorArrayTexture>();
    texture->m_Width = width;
    texture->m_Height = height;
    texture->m_Pixels = managed::NewArray<Color>(width * height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            (*texture->m_Pixels)[y * width + x] = Color(static_cast<float>(x), static_cast<float>(y), static_cast<float>(10 * x + y), 1.0f);
    return texture;
}

Ref<ColorArrayTexture> RandomTexture(int32_t width, int32_t height, uint32_t seed)
{
    Ref<ColorArrayTexture> texture = MakeTexture(width, height);
    // Equal seeds and sizes give equal pixels, which lets a test scale two copies separately. The
    // channels run outside 0 to 1 at both ends, so unclamped values are covered too.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> channel(-0.5f, 1.5f);
    for (Color& pixel : *texture->m_Pixels)
        pixel = Color(channel(random), channel(random), channel(random), channel(random));
    return texture;
}

// Uses the texture's present width, so after a resize it reads the new layout. Source pixels
// needed later must be copied out first or taken from a second, unscaled texture.
Color PixelAt(const ColorArrayTexture& texture, int32_t x, int32_t y)
{
    return (*texture.m_Pixels)[y * texture.m_Width + x];
}

// Allows a few units of float rounding per channel; tests that need identical bits use memcmp
// instead.
void ExpectColor(Color actual, Color expected)
{
    EXPECT_FLOAT_EQ(actual.r, expected.r);
    EXPECT_FLOAT_EQ(actual.g, expected.g);
    EXPECT_FLOAT_EQ(actual.b, expected.b);
    EXPECT_FLOAT_EQ(actual.a, expected.a);
}

// Turns the bands into plain pairs, first row and one past the last, so a whole split can be
// compared with a literal list.
std::vector<std::pair<int32_t, int32_t>> BandsOf(int32_t rows, int32_t processors)
{
    std::vector<std::pair<int32_t, int32_t>> bands;
    Ref<Array<RowBand>> split = TextureResampler::SplitRows(rows, processors);
    for (const RowBand& band : *split)
        bands.emplace_back(band.first, band.end);
    return bands;
}

TEST_F(TextureResamplerTest, BilinearThreeByThreeToFourByFourStepsByHalves)
{
    EXPECT_EQ(TextureResampler::BilinearRatio(3, 4), 0.5f);
    Ref<ColorArrayTexture> texture = MakeTexture(3, 3);
    // Copied before the resize replaces the array. With a ratio of 0.5 on both axes, result pixel
    // (1, 1) lies at (0.5, 0.5), the middle of these four, so its blue is (0 + 10 + 1 + 11) / 4 =
    // 5.5.
    const Color a = PixelAt(*texture, 0, 0), b = PixelAt(*texture, 1, 0), c = PixelAt(*texture, 0, 1), d = PixelAt(*texture, 1, 1);
    Ref<ColorArrayTexture> source = MakeTexture(3, 3);
    TextureResampler::ScaleBilinear(texture.Get(), 4, 4);
    ASSERT_EQ(texture->m_Width, 4);
    ASSERT_EQ(texture->m_Pixels->GetLength(), 16);
    EXPECT_EQ(texture->m_Applies, 1);
    ExpectColor(PixelAt(*texture, 1, 1), Color((a.r + b.r + c.r + d.r) / 4, (a.g + b.g + c.g + d.g) / 4, (a.b + b.b + c.b + d.b) / 4, 1.0f));
    // Column 3 is 1.5 source columns in: halfway between columns 1 and 2.
    ExpectColor(PixelAt(*texture, 3, 0), TextureResampler::LerpColorUnclamped(PixelAt(*source, 1, 0), PixelAt(*source, 2, 0), 0.5f));
    ExpectColor(PixelAt(*texture, 0, 0), a);
}

TEST_F(TextureResamplerTest, NearestFourByFourToTwoByTwoTakesRowsAndColumnsZeroAndTwo)
{
    Ref<ColorArrayTexture> texture = MakeTexture(4, 4);
    Ref<ColorArrayTexture> source = MakeTexture(4, 4);
    // The ratio is 4 / 2 = 2 on both axes, so result indices 0 and 1 read source indices 0 and 2.
    TextureResampler::ScaleNearest(texture.Get(), 2, 2);
    ASSERT_EQ(texture->m_Pixels->GetLength(), 4);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x)
            ExpectColor(PixelAt(*texture, x, y), PixelAt(*source, 2 * x, 2 * y));
}

TEST_F(TextureResamplerTest, ColoursAreInterpolatedWithoutClamping)
{
    // At t = 1.5 the result lies beyond the second colour: green is 1 + 2 * 1.5 = 4 and alpha is 2
    // - 2 * 1.5 = -1.
    ExpectColor(TextureResampler::LerpColorUnclamped(Color(0.0f, 1.0f, -1.0f, 2.0f), Color(1.0f, 3.0f, 1.0f, 0.0f), 1.5f), Color(1.5f, 4.0f, 2.0f, -1.0f));
    Ref<ColorArrayTexture> texture = MakeTexture(2, 1);
    (*texture->m_Pixels)[0] = Color(-1.0f, 2.0f, 0.0f, 1.0f);
    (*texture->m_Pixels)[1] = Color(3.0f, 4.0f, 0.0f, 1.0f);
    // The size stays 2 x 1, yet the pixels change: the column ratio is 1 / (2 / 1) = 0.5, so
    // column 1 is halfway between the two, with red (-1 + 3) / 2 = 1.
    TextureResampler::ScaleBilinear(texture.Get(), 2, 1);
    ExpectColor(PixelAt(*texture, 1, 0), Color(1.0f, 3.0f, 0.0f, 1.0f));
}

TEST_F(TextureResamplerTest, RowsSplitIntoOneBandPerProcessorWithTheRemainderLast)
{
    // 10 / 4 gives 2 rows a band, and the last takes the 2 left over as well. With 3 rows on 8
    // processors there are 3 bands, so none is empty.
    EXPECT_EQ(BandsOf(10, 4), (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {2, 4}, {4, 6}, {6, 10}}));
    EXPECT_EQ(BandsOf(3, 8), (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {1, 2}, {2, 3}}));
    EXPECT_EQ(BandsOf(7, 1), (std::vector<std::pair<int32_t, int32_t>>{{0, 7}}));

    struct Case
    {
        int processors;
        int32_t newHeight;
        int64_t threads;
    };
    // The calling thread works on the last band itself, so the threads started are one fewer than
    // the bands: 4 processors and 10 rows make 4 bands and 3 threads.
    const Case cases[] = {{1, 10, 0}, {8, 1, 0}, {4, 10, 3}, {8, 3, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.processors << " processors, " << c.newHeight << " rows");
        UseProcessors(c.processors);
        // The counter is shared by the whole process and never reset, so the difference is what
        // counts.
        const int64_t before = Frames::testing::ResamplerThreadsStarted();
        TextureResampler::ScaleBilinear(MakeTexture(5, 5).Get(), 6, c.newHeight);
        EXPECT_EQ(Frames::testing::ResamplerThreadsStarted() - before, c.threads);
    }
}

TEST_F(TextureResamplerTest, ResultsAreTheSameBitsOnOneOrEightProcessors)
{
    for (bool bilinear : {false, true})
    {
        SCOPED_TRACE(bilinear ? "bilinear" : "nearest");
        // Both copies hold the same pixels. On eight processors the 45 rows become seven bands of
        // 5 and a last one of 10, so band borders fall inside the image.
        Ref<ColorArrayTexture> one = RandomTexture(37, 23, 5);
        Ref<ColorArrayTexture> eight = RandomTexture(37, 23, 5);
        UseProcessors(1);
        TextureResampler::ScaleOnWorkers(one.Get(), 61, 45, bilinear);
        UseProcessors(8);
        TextureResampler::ScaleOnWorkers(eight.Get(), 61, 45, bilinear);
        // Both lengths are asserted first because memcmp reads 61 * 45 colours from each array.
        ASSERT_EQ(one->m_Pixels->GetLength(), 61 * 45);
        ASSERT_EQ(eight->m_Pixels->GetLength(), 61 * 45);
        EXPECT_EQ(std::memcmp(one->m_Pixels->Data(), eight->m_Pixels->Data(), sizeof(Color) * 61 * 45), 0);
    }
}

TEST_F(TextureResamplerTest, NeighboursStayInsideTheImage)
{
    // One column: every result column is that column, resampled down it.
    Ref<ColorArrayTexture> column = MakeTexture(1, 3);
    TextureResampler::ScaleBilinear(column.Get(), 4, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            ExpectColor(PixelAt(*column, x, y), PixelAt(*column, 0, y));
    ExpectColor(PixelAt(*column, 0, 0), Color(0.0f, 0.0f, 0.0f, 1.0f));
    // Three rows scaled to three still step by 1 / (3 / 2) = 2/3, so row 1 lies two thirds of the
    // way from source row 0 to row 1.
    ExpectColor(PixelAt(*column, 0, 1), Color(0.0f, 2.0f / 3.0f, 2.0f / 3.0f, 1.0f));
    Ref<ColorArrayTexture> single = MakeTexture(1, 1);
    // With a one-pixel source both ratios are 0, so all six results sample source pixel (0, 0).
    TextureResampler::ScaleBilinear(single.Get(), 3, 2);
    for (const Color& pixel : *single->m_Pixels)
        ExpectColor(pixel, Color(0.0f, 0.0f, 0.0f, 1.0f));

    // On large images a ratio rounded up puts the last destination column
    // (or row) on the last source one; its far neighbour is that one again.
    Ref<ColorArrayTexture> source = MakeTexture(3, 2);
    Ref<Frames::ResamplePass> pass = New<Frames::ResamplePass>();
    pass->source = source->m_Pixels;
    pass->destination = managed::NewArray<Color>(6);
    pass->sourceWidth = 3;
    pass->sourceHeight = 2;
    pass->destinationWidth = 3;
    // BilinearRatio(3, 3) would give 2/3; a ratio of 1 makes x = 2 land exactly on the last column
    // and y = 1 on the last row. Their neighbours, column 3 and row 2, do not exist and must be
    // clamped.
    pass->xRatio = 1.0f;
    pass->yRatio = 1.0f;
    pass->bilinear = true;
    TextureResampler::ResampleRowsBilinear(pass.Get(), RowBand{0, 2});
    ExpectColor((*pass->destination)[2], PixelAt(*source, 2, 0));
    ExpectColor((*pass->destination)[5], PixelAt(*source, 2, 1));
    ExpectColor((*pass->destination)[4], PixelAt(*source, 1, 1));
}

TEST_F(TextureResamplerTest, BadSizesAreRefusedBeforeAnyWork)
{
    Ref<ColorArrayTexture> texture = MakeTexture(4, 4);
    Array<Color>* pixels = texture->m_Pixels.Get();
    // Zero and negative values are tried on both axes. The last pair is positive on both, but its
    // product of 4294967296 pixels is over the limit.
    const std::pair<int32_t, int32_t> sizes[] = {{0, 4}, {4, 0}, {-3, 2}, {2, -1}, {65536, 65536}};
    for (const auto& [width, height] : sizes)
    {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        EXPECT_EQ(RaisedClass([&, width = width, height = height] { TextureResampler::ScaleBilinear(texture.Get(), width, height); }), "System.ArgumentException");
        EXPECT_EQ(RaisedClass([&, width = width, height = height] { TextureResampler::ScaleNearest(texture.Get(), width, height); }), "System.ArgumentException");
    }
    EXPECT_EQ(texture->m_Changes, 0);
    EXPECT_EQ(texture->m_Applies, 0);
    EXPECT_EQ(texture->m_Pixels.Get(), pixels);

    // The texture now claims 5 x 4 = 20 pixels while its array still holds 16.
    texture->m_Width = 5;
    EXPECT_EQ(RaisedClass([&] { TextureResampler::ScaleNearest(texture.Get(), 2, 2); }), "System.ArgumentException") << "pixels short of the size";
    EXPECT_EQ(RaisedClass([] { TextureResampler::ScaleNearest(nullptr, 2, 2); }), "System.ArgumentNullException");
    EXPECT_EQ(texture->m_Changes, 0);
}
} // namespace
