/*
 * Runs the fill loops, the attenuation ramps and the texture creation functions, then checks the
 * resulting pixels, settings and device calls. The loop tests pass RecordFill, which logs into
 * file-scope state that has to be cleared, and given a base address where calls are expected,
 * before a loop runs. The ramp test reads pixels back through RampValue and compares them with
 * values worked out from LightAttenuationFalloff. The last test looks at the per-kind class table
 * before and after classes are installed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Graphics/BuiltinTextures/Tests/BuiltinTexturesTestSupport.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Math/LightAttenuation.h"

namespace
{
// One callback invocation, with the pixel pointer reduced to a byte offset so that expected calls
// can be written as plain numbers.
struct FillCall
{
    int x, y;
    ptrdiff_t offset;
    // Lets EXPECT_EQ compare whole vectors, so the order and number of calls are checked along
    // with their values.
    bool operator==(const FillCall&) const = default;
};
// TextureFillCallback is a plain function pointer and cannot capture, so RecordFill reaches its
// log and base address through these two variables.
std::vector<FillCall> s_FillCalls;
const uint8_t* s_FillBase = nullptr;

void RecordFill(Texture2D&, uint8_t* pixel, int x, int y, int width, int height)
{
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    s_FillCalls.push_back({x, y, pixel - s_FillBase});
}

using TextureFillTest = BuiltinTexturesTest;

TEST_F(TextureFillTest, FillLoopsVisitRowByRowWithTheirStep)
{
    struct Case
    {
        TextureFormat format;
        void (*loop)(Texture2D&, TextureFillCallback);
        // Expected pointer advance in bytes. RGB24 has 3 bytes per pixel, which gives 3, 2 and 0
        // for the loops with multiples 1, 2 and 8.
        ptrdiff_t step;
    };
    const Case cases[] = {
        {kTexFormatRGBAHalf, &FillTexturePixels64, 8}, {kTexFormatRGBAFloat, &FillTexturePixels64, 16},
        {kTexFormatRGB24, &FillTexturePixels64, 0},    {kTexFormatR16, &FillTexturePixels16, 2},
        {kTexFormatRGB24, &FillTexturePixels16, 2},    {kTexFormatRGBA32, &FillTexturePixels16, 4},
        {kTexFormatRGB24, &FillTexturePixels, 3},      {kTexFormatAlpha8, &FillTexturePixels, 1},
    };
    for (const Case& c : cases)
    {
        Texture2D& texture = NewTexture<Texture2D>("fill");
        // Asserted rather than expected, because the lines below dereference the pixel data this
        // call sets up.
        ASSERT_TRUE(texture.InitTexture(3, 2, c.format, 0, 1, -1, nullptr, 2));
        s_FillCalls.clear();
        // Read after InitTexture has made the storage; the offsets are meaningful only while the
        // loop writes into this same buffer.
        s_FillBase = texture.GetSharedTextureData()->GetData();
        c.loop(texture, &RecordFill);
        const ptrdiff_t s = c.step;
        // The offset is (y * 3 + x) * s, so row 1 starts at 3 * s without padding. With step 0 all
        // six calls get offset 0 while x and y still advance.
        const std::vector<FillCall> expected = {{0, 0, 0}, {1, 0, s}, {2, 0, 2 * s}, {0, 1, 3 * s}, {1, 1, 4 * s}, {2, 1, 5 * s}};
        EXPECT_EQ(s_FillCalls, expected) << c.format << " step " << c.step;
    }
}

TEST_F(TextureFillTest, FillLoopsCallNothingWithoutPixelData)
{
    // InitTexture is deliberately not called, so the loops find no pixels and must return before
    // the callback.
    Texture2D& texture = NewTexture<Texture2D>("empty");
    s_FillCalls.clear();
    FillTexturePixels(texture, &RecordFill);
    FillTexturePixels16(texture, &RecordFill);
    FillTexturePixels64(texture, &RecordFill);
    EXPECT_TRUE(s_FillCalls.empty());
}

// Integer formats come back as their raw stored number and half formats as the decoded value, so
// the caller scales its expectation per format.
float RampValue(const uint8_t* pixels, TextureFormat format, int x)
{
    uint16_t word = 0;
    switch (format)
    {
    case kTexFormatAlpha8:
        return pixels[x];
    case kTexFormatR16:
        std::memcpy(&word, pixels + 2 * x, 2);
        return word;
    case kTexFormatRHalf:
        std::memcpy(&word, pixels + 2 * x, 2);
        return HalfToFloat(word);
    default:
    {
        uint16_t words[4];
        std::memcpy(words, pixels + 8 * x, 8);
        // One channel can stand for the pixel only if all four hold the same bits.
        EXPECT_TRUE(words[0] == words[1] && words[1] == words[2] && words[2] == words[3]) << x;
        return HalfToFloat(words[0]);
    }
    }
}

TEST_F(TextureFillTest, AttenuationRampsStartAtOneFadeAndEndAtZero)
{
    struct Case
    {
        TextureFormat format;
        Texture2D* (*create)(const char*, int, int, TextureFormat, TextureFillCallback, int32_t, bool);
        TextureFillCallback fill;
        float first;
        float scale; // 0: half
    };
    const Case cases[] = {
        {kTexFormatAlpha8, &CreateTexture2DWithFill, &FillAttenuation8, 255.0f, 255.0f},
        {kTexFormatR16, &CreateTexture2DWithFill16, &FillAttenuationR16, 65535.0f, 65535.0f},
        {kTexFormatRHalf, &CreateTexture2DWithFill16, &FillAttenuationRHalf, 1.0f, 0.0f},
        {kTexFormatRGBAHalf, &CreateTexture2DWithFill64, &FillAttenuationRGBAHalf, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        Texture2D* texture = c.create("ramp", 1024, 1, c.format, c.fill, 0, false);
        const uint8_t* pixels = Pixels(*texture);
        EXPECT_EQ(RampValue(pixels, c.format, 0), c.first) << c.format;
        EXPECT_EQ(RampValue(pixels, c.format, 1023), 0.0f) << c.format;
        // 655 and 656 lie on either side of 0.64 (0.6396 and 0.6406). 1022 is the last pixel that
        // still follows the curve, since 1023 is forced to 0.
        for (int x : {1, 512, 655, 656, 700, 900, 1022})
        {
            const float f = LightAttenuationFalloff(static_cast<float>(x) / 1024.0f);
            // Repeats the storage rounding of the fillers, which is what allows an exact
            // comparison instead of a tolerance.
            const float expected = c.scale != 0.0f ? std::floor(f * c.scale + 0.5f) : HalfToFloat(FloatToHalf(f));
            EXPECT_EQ(RampValue(pixels, c.format, x), expected) << c.format << " x " << x;
        }
        // From x / 1024 = 0.64 on, the linear fade pulls the curve down.
        EXPECT_LT(LightAttenuationFalloff(700.0f / 1024.0f), 1.0f / (1.0f + 25.0f * 700.0f / 1024.0f));
        // Just below 0.64 the curve is still exactly 1 / (1 + 25t), with no fade mixed in.
        EXPECT_EQ(LightAttenuationFalloff(655.0f / 1024.0f), 1.0f / (1.0f + 25.0f * (655.0f / 1024.0f)));
    }
    // Pixel 512 of the byte ramp is 255 / 13.5 rounded.
    Texture2D* bytes = CreateTexture2DWithFill("ramp8", 1024, 1, kTexFormatAlpha8, &FillAttenuation8, 0, false);
    EXPECT_EQ(Pixels(*bytes)[512], 19);
}

TEST_F(TextureFillTest, FilledTexturesAreHiddenNamedWithoutAnisotropyAndUploaded)
{
    // Cleared so that the final count of 2 covers just the two creations below, one upload each.
    m_Device.ClearLog();
    Texture2D* plain = CreateTexture2DWithFill("plain", 4, 4, kTexFormatRGBA32, &FillWhitePixel, 1, false);
    Texture2D* mipped = CreateTexture2DWithFill64(nullptr, 4, 4, kTexFormatRGBAHalf, &FillAttenuationRGBAHalf, 0, true);
    EXPECT_EQ(plain->GetHideFlags(), 125u);
    EXPECT_STREQ(plain->GetName(), "plain");
    EXPECT_EQ(plain->GetAnisoLevel(), 0);
    EXPECT_EQ(plain->GetStoredColorSpace(), 1);
    EXPECT_EQ(plain->CountMipmaps(), 1);
    EXPECT_TRUE(plain->IsUploaded());
    EXPECT_STREQ(mipped->GetName(), "");
    EXPECT_EQ(mipped->GetStoredColorSpace(), 0);
    // The levels are 4x4, 2x2 and 1x1.
    EXPECT_EQ(mipped->CountMipmaps(), 3);
    EXPECT_TRUE(mipped->IsUploaded());
    EXPECT_EQ(m_Device.CountCalls(kGfxOpUploadTexture2D), 2);
}

TEST_F(TextureFillTest, CreateFromCodeFormsNeedTheirKindsClass)
{
    // The class table is static and outlives a single test, so these four checks need it to be
    // empty when the test starts.
    EXPECT_EQ(CreateCubemapFromCode(kAwakeCreatedFromCode, kMemBaseObject), nullptr);
    EXPECT_EQ(CreateTexture3DFromCode(kAwakeCreatedFromCode, kMemBaseObject), nullptr);
    EXPECT_EQ(CreateTexture2DArrayFromCode(kAwakeCreatedFromCode, kMemBaseObject), nullptr);
    EXPECT_EQ(CreateCubemapArrayFromCode(kAwakeCreatedFromCode, kMemBaseObject), nullptr);
    InstallAllKinds();
    Texture* made = CreateCubemapArrayFromCode(kAwakeCreatedFromCode, kMemBaseObject);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetDimension(), kTexDimCubeArray);
    EXPECT_NE(made->GetInstanceID(), kInstanceIDNone);
    EXPECT_EQ(cubeArray.created, std::vector<KindTestTexture*>{static_cast<KindTestTexture*>(made)});
    // 9 is past the four kinds, so the lookup has to answer null instead of indexing the table.
    EXPECT_EQ(GetCodeTextureClass(static_cast<CodeTextureKind>(9)), nullptr);
}
} // namespace
