/*
 * Checks the arithmetic around the GI meta pass and the GI debug view without rendering: control
 * vectors, the choice of emissive materials and batch subsets, the dilation and downsampling of
 * read-back images, and the size and decoding of debug textures. The post-process tests build
 * small images where a texel with alpha 0 counts as empty, run a chosen number of halvings and
 * dilation passes, and compare single texels. The graphics device and the format caps are
 * program-wide state, so one test skips itself and another restores what it changed.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/GI/GIDebugView.h"
#include "Runtime/GI/GIMetaPass.h"
#include "Runtime/GI/GISceneDataLoading.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Half.h"

namespace
{
using Texel = std::array<uint8_t, 4>;

// Builds a zeroed RGBA8 image, alpha 0 and therefore empty to the dilation, then sets the listed
// texels. A texel's index is y x width + x.
std::vector<uint8_t> Image(int width, int height, const std::vector<std::pair<int, Texel>>& texels)
{
    std::vector<uint8_t> image(static_cast<size_t>(width * height * 4), 0);
    for (const auto& [at, texel] : texels)
        for (int i = 0; i < 4; ++i)
            image[static_cast<size_t>(at * 4 + i)] = texel[static_cast<size_t>(i)];
    return image;
}

Texel At(const std::vector<uint8_t>& image, int at)
{
    return {image[static_cast<size_t>(at * 4)], image[static_cast<size_t>(at * 4 + 1)], image[static_cast<size_t>(at * 4 + 2)],
            image[static_cast<size_t>(at * 4 + 3)]};
}
} // namespace

TEST(GIMetaPass, ControlVectorsFollowTheFlagsAndMode)
{
    EXPECT_EQ(GetGIMetaVertexControl(8), Vector4f(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(GetGIMetaVertexControl(0), Vector4f(0.0f, 1.0f, 0.0f, 0.0f));
    // Flags win over the mode: kGIMetaAlbedo with the emission mode still gives (1, 0, 0, 0).
    // Either emission flag raises the second component, and albedo and emission flags together
    // raise both. With no flags the albedo mode gives the albedo vector.
    const struct
    {
        uint32_t flags;
        int32_t mode;
        Vector4f expected;
    } cases[] = {{0, kGIMetaModeAlbedo, {1, 0, 0, 0}},
                 {kGIMetaRealtimeEmission, kGIMetaModeEmission, {0, 1, 0, 0}},
                 {kGIMetaBakedEmission, kGIMetaModeEmission, {0, 1, 0, 0}},
                 {kGIMetaAlbedo, kGIMetaModeEmission, {1, 0, 0, 0}},
                 {kGIMetaAlbedo | kGIMetaRealtimeEmission, kGIMetaModeAlbedo, {1, 1, 0, 0}}};
    for (const auto& c : cases)
        EXPECT_EQ(GetGIMetaFragmentControl(c.flags, c.mode), c.expected) << c.flags << " " << c.mode;
}

TEST(GIMetaPass, EmissionDrawsOnlyEmissiveMaterialsThatAreNotBlack)
{
    // The low bits have to match the pass, 1 for realtime and 2 for baked, and bit 4 withholds the
    // draw: 1 is drawn for realtime while 5 = 1 + 4 is not. An albedo pass draws no emission even
    // for a material flagged 1.
    const struct
    {
        uint32_t flags;
        uint32_t lightmapFlags;
        bool drawn;
    } cases[] = {{kGIMetaRealtimeEmission, 5, false}, {kGIMetaRealtimeEmission, 1, true}, {kGIMetaBakedEmission, 2, true},
                 {kGIMetaBakedEmission, 6, false},    {kGIMetaRealtimeEmission, 2, false}, {kGIMetaBakedEmission, 1, false},
                 {kGIMetaAlbedo, 1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsDrawnInGIEmission(c.flags, c.lightmapFlags), c.drawn) << c.flags << " " << c.lightmapFlags;
}

TEST(GIMetaPass, StaticBatchedSlotsClampToTheBatchsLastSubset)
{
    // The batch starts at subset 4 and has 2 subsets, so slot 2 gives 4 + min(2, 1) = 5. With a
    // count of 0 nothing is clamped and the slot is its own subset.
    StaticBatchInfo batch{4, 2};
    EXPECT_EQ(GetGIMetaSubsetIndex(batch, 0), 4);
    EXPECT_EQ(GetGIMetaSubsetIndex(batch, 1), 5);
    EXPECT_EQ(GetGIMetaSubsetIndex(batch, 2), 5);
    StaticBatchInfo unbatched{0, 0};
    EXPECT_EQ(GetGIMetaSubsetIndex(unbatched, 2), 2);
}

TEST(GIMetaPass, DilationFillsEmptyTexelsFromValidNeighbours)
{
    // 3 x 3: texel 0 holds the only colour; the centre (4) sees it, the far
    // corner (8) does not.
    const std::vector<uint8_t> image = Image(3, 3, {{0, {10, 20, 30, 255}}});
    // 0xEE differs from both the colour and zero, so a texel the call did not write would be
    // noticed.
    std::vector<uint8_t> out(image.size(), 0xEE);
    PostProcessRGBA8(image.data(), 3, 3, 0, 1, out.data(), nullptr);
    EXPECT_EQ(At(out, 0), (Texel{10, 20, 30, 255}));
    EXPECT_EQ(At(out, 4), (Texel{10, 20, 30, 255}));
    EXPECT_EQ(At(out, 1), (Texel{10, 20, 30, 255}));
    // No valid neighbour: what the target held (zeroed scratch).
    EXPECT_EQ(At(out, 8), (Texel{0, 0, 0, 0}));
    // A second pass reaches it.
    PostProcessRGBA8(image.data(), 3, 3, 0, 2, out.data(), nullptr);
    // Pass 1 fills texels 1, 3 and 4; pass 2 counts these as valid, and the centre hands the
    // colour on to the corner.
    EXPECT_EQ(At(out, 8), (Texel{10, 20, 30, 255}));
}

TEST(GIMetaPass, DilationWeighsNeighboursByAlpha)
{
    // 3 x 1: (200, 0, 0, 255) and (0, 100, 0, 51) around an empty texel.
    const std::vector<uint8_t> image = Image(3, 1, {{0, {200, 0, 0, 255}}, {2, {0, 100, 0, 51}}});
    std::vector<uint8_t> out(image.size(), 0);
    PostProcessRGBA8(image.data(), 3, 1, 0, 1, out.data(), nullptr);
    // sum(alpha x c) / sum(alpha): 200 x 255 / 306 = 166, 100 x 51 / 306 = 16;
    // alpha 306 / 2 = 153.
    EXPECT_EQ(At(out, 1), (Texel{166, 16, 0, 153}));
}

TEST(GIMetaPass, AnIdMapKeepsOtherSystemsTexelsOut)
{
    const std::vector<uint8_t> image = Image(3, 1, {{0, {10, 20, 30, 255}}, {2, {90, 90, 90, 255}}});
    GITexelIdMap ids;
    ids.width = 3;
    ids.height = 1;
    ids.texels = dynamic_array<uint32_t>(3, kMemTempAlloc);
    ids.texels[0] = 7;
    ids.texels[1] = 7;
    ids.texels[2] = 8;
    std::vector<uint8_t> out(image.size(), 0);
    PostProcessRGBA8(image.data(), 3, 1, 0, 1, out.data(), &ids);
    // Texel 2 belongs to id 8 and is left out; mixing both neighbours at equal alpha would give a
    // red of 50.
    EXPECT_EQ(At(out, 1), (Texel{10, 20, 30, 255}));

    // A map of half the image's size is read at each texel's relative place:
    // image texels 0..3 of a row take map texels 0, 0, 1, 1.
    const std::vector<uint8_t> wide = Image(4, 1, {{0, {10, 20, 30, 255}}, {3, {90, 90, 90, 255}}});
    GITexelIdMap half;
    half.width = 2;
    half.height = 1;
    half.texels = dynamic_array<uint32_t>(2, kMemTempAlloc);
    half.texels[0] = 1;
    half.texels[1] = 2;
    std::vector<uint8_t> wideOut(wide.size(), 0);
    PostProcessRGBA8(wide.data(), 4, 1, 0, 1, wideOut.data(), &half);
    // Texel 1 reads map texel 0 (id 1) and texel 2 reads map texel 1 (id 2), so each takes the
    // colour from its own side.
    EXPECT_EQ(At(wideOut, 1), (Texel{10, 20, 30, 255}));
    EXPECT_EQ(At(wideOut, 2), (Texel{90, 90, 90, 255}));
}

TEST(GIMetaPass, TwoDownsamplesQuarterEachSide)
{
    // Red follows x and green follows y. Blue is a checkerboard of 3 and 0, whose mean of 1.5
    // shows that the division drops the fraction.
    constexpr int kWidth = 64, kHeight = 32;
    std::vector<uint8_t> image(kWidth * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            uint8_t* t = &image[static_cast<size_t>((y * kWidth + x) * 4)];
            t[0] = static_cast<uint8_t>(x);
            t[1] = static_cast<uint8_t>(y);
            t[2] = static_cast<uint8_t>((x + y) % 2 == 0 ? 3 : 0);
            t[3] = 255;
        }
    // Exactly 16 x 8 texels: the sanitizer sees any write past them.
    std::vector<uint8_t> out(16 * 8 * 4);
    PostProcessRGBA8(image.data(), kWidth, kHeight, 2, 0, out.data(), nullptr);
    // Texel (1, 0) covers x 4..7, y 0..3: x (4+5)/2 -> 4, (6+7)/2 -> 6, then
    // (4+4+6+6)/4 = 5; y 0 and 1 -> 0, 2 and 3 -> 2, then 1; blue 6/4 -> 1,
    // then 1.
    EXPECT_EQ(At(out, 1), (Texel{5, 1, 1, 255}));
    // The last texel covers x 60..63 and y 28..31: x gives 60 and 62, then 61; y gives 28 and 30,
    // then 29.
    EXPECT_EQ(At(out, 16 * 8 - 1), (Texel{61, 29, 1, 255}));
}

TEST(GIMetaPass, HalfFloatDilationAndReduction)
{
    std::vector<uint16_t> image(4 * 2 * 4, FloatToHalf(0.0f));
    const float colour[4] = {0.5f, 0.25f, 2.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
        image[static_cast<size_t>(i)] = FloatToHalf(colour[i]);
    std::vector<uint16_t> dilated(image.size());
    PostProcessRGBAHalf(image.data(), 4, 2, 0, 1, dilated.data(), nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(HalfToFloat(dilated[static_cast<size_t>(4 + i)]), colour[i]);
    // Dilation comes before the halving: a plain mean of one coloured texel and three zero ones
    // would give red 0.125 rather than 0.5.
    std::vector<uint16_t> reduced(2 * 1 * 4);
    PostProcessRGBAHalf(image.data(), 4, 2, 1, 1, reduced.data(), nullptr);
    // The left 2 x 2 block: three filled texels and one of its own.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(HalfToFloat(reduced[static_cast<size_t>(i)]), colour[i]);
}

TEST(GIMetaPass, AlbedoNeedsAGraphicsDevice)
{
    // The refusal can be seen only while no device is installed, so with one present the test is
    // skipped.
    if (HasGfxDevice())
        GTEST_SKIP() << "a graphics device is installed";
    LogCapture log;
    uint8_t out[16] = {};
    EXPECT_FALSE(RenderGIAlbedo(4, 4, nullptr, 0, out, 1, 1, kGIMetaAlbedo, true, nullptr));
    EXPECT_TRUE(log.Contains("Error: Global Illumination requires a graphics device to render albedo."));
}

TEST(GIDebugView, TheTextureIsFittedToTheScreenKeepingItsShape)
{
    int32_t width = 0, height = 0;
    FitGIDebugTexture(64, 32, 750, 1334, 0.25f, width, height);
    // (750 - 10 + 0.5) x 0.25 = 185.125 wide bounds it: 64 x 2.89 by 32 x 2.89.
    EXPECT_EQ(width, 185);
    // 185.125 / 64 = 2.893, and 32 x 2.893 = 92.56 loses its fraction.
    EXPECT_EQ(height, 92);
    // A scale of 0 turns the fitting off and keeps the texture's own size.
    FitGIDebugTexture(64, 32, 750, 1334, 0.0f, width, height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 32);
}

TEST(GIDebugView, KindsChooseTheirUVSetAndDecoding)
{
    for (int32_t kind : {5, 6, 8, 9, 14})
        EXPECT_TRUE(IsGIDebugKindStatic(kind)) << kind;
    for (int32_t kind : {1, 2, 3, 4, 7, 15})
        EXPECT_FALSE(IsGIDebugKindStatic(kind)) << kind;

    // The cap is program-wide, so its value is saved here and put back at the end. The checks
    // between are EXPECTs, which carry on after a failure, whereas a failed ASSERT would return
    // before the restore.
    uint32_t& rgb9e5 = GetGraphicsCaps().formatCaps[kFormatRGB9E5_UFloat];
    const uint32_t saved = rgb9e5;
    rgb9e5 = 0;
    // RGBM irradiance without RGB9e5 sampling; the gamma colour space converts.
    EXPECT_EQ(GetGIDebugTextureDecode(3).decodeHDR, Vector4f(5.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_EQ(GetGIDebugTextureDecode(3).convertToLinearSpace, GetActiveColorSpace() == kGammaColorSpace ? 1.0f : 0.0f);
    // Unlike kind 3, kind 2 does not take the RGBM decode while the cap is off.
    EXPECT_EQ(GetGIDebugTextureDecode(2).decodeHDR, Vector4f(-1.0f, 1.0f, 0.0f, 0.0f));
    rgb9e5 = ~0u;
    EXPECT_EQ(GetGIDebugTextureDecode(3).decodeHDR, Vector4f(-1.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_EQ(GetGIDebugTextureDecode(7).decodeHDR, Vector4f(-1.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_EQ(GetGIDebugTextureDecode(7).convertToLinearSpace, 0.0f);
    rgb9e5 = saved;
}
