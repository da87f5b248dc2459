/*
 * Checks the built-in set on a recording device: pixels, formats, settings, device entries,
 * default bindings and the behaviour with kinds or caps absent. Each test arranges the caps and
 * the kind classes first, then calls CreateBuiltinTextures, then looks the results up by name,
 * through the getters or in the device's shader values. Tests that create several sets call
 * ResetBuiltinTextures between them, because a second creation does nothing while a set exists.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/BuiltinTextures/Tests/BuiltinTexturesTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/Half.h"

namespace
{
uint32_t Word(const uint8_t* pixel)
{
    // The copy avoids an unaligned or wrongly typed read. On a little-endian machine the first
    // byte is the lowest, so the bytes FF 00 00 00 (red, alpha 0) read as 0x000000FF.
    uint32_t word;
    std::memcpy(&word, pixel, sizeof(word));
    return word;
}

// Null maps to 0, the same answer the ID getters give for a texture that does not exist.
int32_t IDOf(const Texture* texture)
{
    return texture != nullptr ? static_cast<int32_t>(texture->GetTextureID().m_ID) : 0;
}

TEST_F(BuiltinTexturesTest, TheTwoDimensionalSetAsOneTable)
{
    // The table itself needs no kind classes, but the last check looks for the black cubemap,
    // which is made only when its class is installed.
    InstallAllKinds();
    CreateBuiltinTextures();
    struct Row
    {
        const char* name;
        int width, height;
        TextureFormat format;
        int32_t colorSpace;
        int mips;
        HideFlags hideFlags;
        int32_t wrap, filter, aniso;
        uint32_t word; // every pixel's first 32 bits; 0xFFFFFFFF with size 0 skips
        // Decides whether the word is compared at all; the rows with false carry a 0 there that is
        // not checked.
        bool uniform;
    };
    // Words read from the low byte up: the normal map's 0xFFFF7F7F is R 127, G 127, B 255, A 255.
    // The dither mask is the one row with hide flags 61 and filter 0.
    const Row rows[] = {
        {"VeltoNormalMap", 4, 4, kTexFormatRGBA32, 0, 1, 125, 0, 1, 0, 0xFFFF7F7Fu, true},
        {"VeltoWhite", 4, 4, kTexFormatRGBA32, 1, 1, 125, 0, 1, 0, 0xFFFFFFFFu, true},
        {"VeltoBlack", 4, 4, kTexFormatRGBA32, 1, 1, 125, 0, 1, 0, 0u, true},
        {"VeltoRandomRotation", 16, 16, kTexFormatRGBA32, 0, 1, 125, 0, 1, 0, 0, false},
        {"VeltoRed", 4, 4, kTexFormatRGBA32, 1, 3, 125, 0, 1, 0, 0x000000FFu, true},
        {"VeltoGrey", 4, 4, kTexFormatRGBA32, 1, 1, 125, 0, 1, 0, 0x7F7F7F7Fu, true},
        {"VeltoLinearGrey", 4, 4, kTexFormatRGBA32, 0, 1, 125, 0, 1, 0, 0x7F7F7F7Fu, true},
        {"VeltoGrayscaleRamp", 256, 2, kTexFormatRGBA32, 0, 1, 125, 1, 1, 0, 0, false},
        {"VeltoHalo", 64, 64, kTexFormatAlpha8, 0, 1, 125, 1, 1, 0, 0, false},
        {"VeltoAttenuation", 1024, 1, kTexFormatR16, 0, 1, 125, 1, 1, 0, 0, false},
        {"VeltoDefault2D", 16, 16, kTexFormatRGBA32, 1, 1, 125, 0, 1, 0, 0x80808080u, true},
        {"VeltoDitherMask2D", 4, 64, kTexFormatAlpha8, 0, 1, 61, 0, 0, 0, 0, false},
        {"VeltoNHxRoughness", 256, 64, kTexFormatR16, 0, 1, 125, 1, 1, 0, 0, false},
    };
    for (const Row& row : rows)
    {
        Texture2D& t = Find2D(row.name);
        // Find2D records a failure but does not end the test, so the test leaves here before using
        // the result. A failed check from an earlier row ends it too.
        if (HasFailure())
            return;
        EXPECT_EQ(t.GetDataWidth(), row.width) << row.name;
        EXPECT_EQ(t.GetDataHeight(), row.height) << row.name;
        EXPECT_EQ(t.GetDataFormat(), row.format) << row.name;
        EXPECT_EQ(t.GetStoredColorSpace(), row.colorSpace) << row.name;
        EXPECT_EQ(t.CountMipmaps(), row.mips) << row.name;
        EXPECT_EQ(t.GetHideFlags(), row.hideFlags) << row.name;
        EXPECT_EQ(t.GetSettings().m_WrapU, row.wrap) << row.name;
        EXPECT_EQ(t.GetSettings().m_WrapV, row.wrap) << row.name;
        EXPECT_EQ(t.GetSettings().m_WrapW, row.wrap) << row.name;
        EXPECT_EQ(t.GetFilterMode(), row.filter) << row.name;
        EXPECT_EQ(t.GetAnisoLevel(), row.aniso) << row.name;
        EXPECT_TRUE(t.IsUploaded()) << row.name;
        // The uniform rows are RGBA32, which is why 4 * i steps by one pixel. Only level 0 is
        // covered here.
        if (row.uniform)
        {
            for (int i = 0; i < row.width * row.height; ++i)
                ASSERT_EQ(Word(Pixels(t) + 4 * i), row.word) << row.name << " pixel " << i;
        }
    }
    // "VeltoRed"'s levels: 4 x 4, 2 x 2 and 1 x 1, all red with alpha 0.
    const Texture2D& red = Find2D("VeltoRed");
    // The levels lie one after another without gaps, so 16 + 4 + 1 = 21 pixels can be read in a
    // single run.
    for (int i = 0; i < 16 + 4 + 1; ++i)
        EXPECT_EQ(Word(Pixels(red) + 4 * i), 0x000000FFu) << i;
    // The ramp: x in every channel, both rows.
    const Texture2D& ramp = Find2D("VeltoGrayscaleRamp");
    // Multiplying by 0x01010101 repeats the byte in the four channels: 127 gives 0x7F7F7F7F. The
    // second row starts at pixel 256.
    for (int x : {0, 1, 127, 255})
    {
        EXPECT_EQ(Word(Pixels(ramp) + 4 * x), static_cast<uint32_t>(x) * 0x01010101u);
        EXPECT_EQ(Word(Pixels(ramp) + 4 * (256 + x)), static_cast<uint32_t>(x) * 0x01010101u);
    }
    // The halo: the four centre pixels full, the corners empty.
    const uint8_t* halo = Pixels(Find2D("VeltoHalo"));
    // The width is even, so the centre lies between columns 31 and 32 and between rows 31 and 32,
    // which gives four equal pixels. Alpha8 has one byte per pixel, so the index is also the byte
    // offset.
    for (int at : {31 * 64 + 31, 31 * 64 + 32, 32 * 64 + 31, 32 * 64 + 32})
        EXPECT_EQ(halo[at], 255) << at;
    for (int at : {0, 63, 63 * 64, 63 * 64 + 63})
        EXPECT_EQ(halo[at], 0) << at;
    // The specular table's last column saturates near N.H = 1 and fades to
    // 0 toward row 0: row 0 is 0, row 1 is scaled by r / 0.05, row 4 (r above
    // 0.05) is not.
    const uint8_t* table = Pixels(Find2D("VeltoNHxRoughness"));
    // Two bytes per pixel and 256 pixels per row: (255, 1) is pixel 511, at byte 1022.
    auto at = [table](int x, int y)
    {
        uint16_t value;
        std::memcpy(&value, table + 2 * (y * 256 + x), 2);
        return value;
    };
    EXPECT_EQ(at(255, 0), 0);
    // Row y stands for r = y / 63.5. Row 1 gives about 0.0157, divided by 0.05 about 0.315, which
    // rounds to 20641 of 65535. Row 4 gives about 0.063, past the fade.
    EXPECT_EQ(at(255, 1), static_cast<uint16_t>(std::floor(1.0f / 63.5f / 0.05f * 65535.0f + 0.5f)));
    EXPECT_EQ(at(255, 4), 65535);
    EXPECT_EQ(at(0, 10), 0);
    // The fill-created textures are hidden with 125, the others with 61.
    EXPECT_EQ(Find("VeltoBlackCube")->GetHideFlags(), 61u);
}

TEST_F(BuiltinTexturesTest, GreyTexturesDifferOnlyInColourSpace)
{
    CreateBuiltinTextures();
    const Texture2D& grey = Find2D("VeltoGrey");
    const Texture2D& linear = Find2D("VeltoLinearGrey");
    // 64 bytes are the whole 4 x 4 RGBA32 image.
    EXPECT_EQ(std::memcmp(Pixels(grey), Pixels(linear), 64), 0);
    EXPECT_EQ(grey.GetStoredColorSpace(), 1);
    EXPECT_EQ(linear.GetStoredColorSpace(), 0);
    // Byte 3 is the alpha: black and red are fully transparent, white is opaque.
    EXPECT_EQ(Pixels(Find2D("VeltoBlack"))[3], 0);
    EXPECT_EQ(Pixels(Find2D("VeltoRed"))[3], 0);
    EXPECT_EQ(Pixels(Find2D("VeltoWhite"))[3], 255);
}

TEST_F(BuiltinTexturesTest, RandomRotationsFollowTheGeneratorAcrossCreations)
{
    // Each word is the one before it times the multiplier plus 1, modulo 2^32: 0, 1, 1812433254,
    // 1900727103.
    EXPECT_EQ(kRandomRotationStartState, (XorShift128State{0u, 1u, 1812433254u, 1900727103u}));
    for (int round = 0; round < 2; ++round)
    {
        // A copy, taken before the creation advances the shared generator. Taken afterwards, it
        // would predict the wrong pixels.
        XorShift128State expected = GetRandomRotationGenerator();
        CreateBuiltinTextures();
        const uint8_t* pixels = Pixels(*static_cast<Texture2D*>(Find("VeltoRandomRotation")));
        // 16 x 16 pixels make 256 draws, in memory order. A different fill order would give the
        // same values at other places and fail here.
        for (int i = 0; i < 256; ++i)
        {
            uint8_t pixel[4];
            DrawRandomRotationPixel(expected, pixel);
            ASSERT_EQ(std::memcmp(pixels + 4 * i, pixel, 4), 0) << "round " << round << " pixel " << i;
        }
        // Equal states show that the creation drew exactly these 256 rotations and that nothing
        // else used the generator.
        EXPECT_EQ(GetRandomRotationGenerator(), expected);
        ResetBuiltinTextures();
        // The next round's texture is found by name among the newer ones.
        dynamic_array<Object*> textures;
        Object::FindAllObjectsOfType(TypeOf<Texture>(), textures);
        m_Before.insert(textures.begin(), textures.end());
    }
    // The first step from the start state gives the pixel's bytes.
    XorShift128State start = kRandomRotationStartState;
    // The first state word is 0, so the part of the xorshift step that comes from it vanishes and
    // only the last word's part is left.
    EXPECT_EQ(start.Next(), 1900727103u ^ (1900727103u >> 19));
}

TEST_F(BuiltinTexturesTest, ASecondCreationMakesNothing)
{
    InstallAllKinds();
    CreateBuiltinTextures();
    // Counts objects of every class, so a stray object that is not a texture would show up as
    // well. The six textures of other kinds expected below are two cubemaps, two 3D textures, one
    // 2D array and one cube array.
    const size_t count = CountObjects();
    Texture2D* white = GetBuiltinWhiteTexture();
    CreateBuiltinTextures();
    EXPECT_EQ(CountObjects(), count);
    EXPECT_EQ(GetBuiltinWhiteTexture(), white);
    // 13 two-dimensional textures and 6 of the other kinds.
    EXPECT_EQ(cube.created.size() + volume.created.size() + array2D.created.size() + cubeArray.created.size(), 6u);
}

TEST_F(BuiltinTexturesTest, AttenuationFormatFollowsTheCaps)
{
    struct Case
    {
        int32_t capsFormat;
        bool r16Samples;
        TextureFormat expected;
        bool warns;
    };
    // With -1 the choice is R16 if it can be sampled, otherwise R8. A format named by the caps is
    // taken without that test: 9 gives R16 even with R16 sampling off. 20 and 4 are not accepted
    // and fall back to Alpha8 with a warning, while 1 asks for Alpha8 and gives none.
    const Case cases[] = {
        {-1, true, kTexFormatR16, false},        {-1, false, kTexFormatR8, false},       {1, true, kTexFormatAlpha8, false},
        {63, true, kTexFormatR8, false},         {9, false, kTexFormatR16, false},       {15, true, kTexFormatRHalf, false},
        {17, true, kTexFormatRGBAHalf, false},   {20, true, kTexFormatAlpha8, true},     {4, true, kTexFormatAlpha8, true},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps().attenuationTextureFormat = c.capsFormat;
        SetSampling(kTexFormatR16, c.r16Samples);
        // Has to exist before the creation, where the warning is logged. Each case gets its own
        // capture, so messages do not carry over.
        LogCapture log;
        CreateBuiltinTextures();
        Texture2D* texture = GetBuiltinAttenuationTexture();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetDataFormat(), c.expected) << c.capsFormat;
        EXPECT_STREQ(texture->GetName(), "VeltoAttenuation");
        EXPECT_EQ(texture->GetSettings().m_WrapU, 1);
        const uint8_t* pixels = Pixels(*texture);
        const int bytes = GetTextureFormatBytesPerPixel(c.expected);
        uint16_t first16, last16;
        std::memcpy(&first16, pixels, 2);
        std::memcpy(&last16, pixels + 1023 * bytes, 2);
        // The ramp starts full and ends at 0. Full is 255 in one byte, 65535 in R16 and 1.0 in the
        // half formats, where RGBAHalf is read from its first channel.
        if (bytes == 1)
            EXPECT_EQ(pixels[0], 255) << c.capsFormat;
        else if (c.expected == kTexFormatR16)
            EXPECT_EQ(first16, 65535) << c.capsFormat;
        else
            EXPECT_EQ(first16, FloatToHalf(1.0f)) << c.capsFormat;
        EXPECT_EQ(bytes == 1 ? pixels[1023] : last16, 0) << c.capsFormat;
        if (c.warns)
        {
            // Comparing the whole list also proves that the warning comes once. It quotes the
            // number from the caps, not the format used instead.
            EXPECT_EQ(log.Messages(), std::vector<std::string>{"TextureFormat " + std::to_string(c.capsFormat) +
                                                                 " is not supported as attenuation texture, falling back to Alpha8"});
        }
        else
            EXPECT_TRUE(log.Messages().empty()) << c.capsFormat;
        // Lets the next case create again. The old ramps stay alive under the same name until
        // TearDown, which is why the texture is fetched by getter and not by name.
        ResetBuiltinTextures();
    }
}

TEST_F(BuiltinTexturesTest, DitherMasksHoldSixteenLevels)
{
    InstallAllKinds();
    CreateBuiltinTextures();
    // One threshold per pixel of the 4 x 4 cell, row by row. The values 0 to 7 occur once each and
    // 9 fills the other eight places.
    static const int kPattern[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    // Collects the lit pixels of one level and checks that each byte is fully off or fully on. A
    // level takes 16 bytes, so level 7 starts at byte 112, which is row 28 of the 4 x 64 texture.
    auto setPixels = [](const uint8_t* bytes, int level)
    {
        std::vector<int> set;
        for (int j = 0; j < 16; ++j)
        {
            EXPECT_TRUE(bytes[level * 16 + j] == 0 || bytes[level * 16 + j] == 255);
            if (bytes[level * 16 + j] == 255)
                set.push_back(j);
        }
        return set;
    };
    // The pattern is static, so this lambda reads it without a capture. The predicates passed in
    // capture nothing either, which lets them convert to a plain function pointer.
    auto expectedSet = [](bool (*in)(int))
    {
        std::vector<int> set;
        for (int j = 0; j < 16; ++j)
            if (in(kPattern[j]))
                set.push_back(j);
        return set;
    };
    const Texture2D& mask2D = Find2D("VeltoDitherMask2D");
    const uint8_t* bytes = Pixels(mask2D);
    EXPECT_TRUE(setPixels(bytes, 0).empty());
    EXPECT_EQ(setPixels(bytes, 1), std::vector<int>{0});
    // Level 7 lights the thresholds 0 to 6, seven pixels. Level 8 switches to the other comparison
    // and lights 7 and the eight 9s, nine pixels, so no level has exactly eight.
    EXPECT_EQ(setPixels(bytes, 7), expectedSet([](int t) { return t < 7; }));
    EXPECT_EQ(setPixels(bytes, 7).size(), 7u);
    EXPECT_EQ(setPixels(bytes, 8), expectedSet([](int t) { return t >= 7; }));
    EXPECT_EQ(setPixels(bytes, 8).size(), 9u);
    EXPECT_EQ(setPixels(bytes, 15).size(), 16u);
    for (int level = 0; level < 16; ++level)
        EXPECT_NE(setPixels(bytes, level).size(), 8u) << level;
    EXPECT_EQ(mask2D.GetFilterMode(), 0);
    EXPECT_EQ(mask2D.GetAnisoLevel(), 0);
    EXPECT_TRUE(mask2D.IsUploaded());

    ASSERT_EQ(volume.created.size(), 2u); // the default and the mask
    const KindTestTexture& mask3D = *static_cast<KindTestTexture*>(Find("VeltoDitherMask3D"));
    EXPECT_EQ(mask3D.width, 4);
    EXPECT_EQ(mask3D.height, 4);
    EXPECT_EQ(mask3D.depth, 16);
    EXPECT_EQ(mask3D.format, kTexFormatAlpha8);
    EXPECT_FALSE(mask3D.mips);
    EXPECT_EQ(mask3D.GetHideFlags(), 61u);
    ASSERT_EQ(mask3D.images.size(), 1u);
    // 4 x 4 x 16 and 4 x 64 are both 256 bytes in the same order, so the two masks can be compared
    // as one block.
    EXPECT_EQ(std::memcmp(mask3D.images[0].data(), bytes, 256), 0);
    EXPECT_EQ(mask3D.GetFilterMode(), 0);
    EXPECT_EQ(mask3D.GetAnisoLevel(), 0);
    EXPECT_EQ(mask3D.uploads, 1);
}

TEST_F(BuiltinTexturesTest, OtherKindsAreInitialisedClearedAndUploaded)
{
    InstallAllKinds();
    CreateBuiltinTextures();
    struct Row
    {
        const char* name;
        TextureDimension dimension;
        size_t images;
        uint32_t colour;
        int32_t wrap;
    };
    // The cubemaps use wrap 1, the volume and the arrays 0. The image counts are six faces for
    // each cube kind and one image otherwise, as the doubles lay them out at depth 1.
    const Row rows[] = {
        {"VeltoBlackCube", kTexDimCube, 6, 0u, 1},
        {"VeltoDefaultCube", kTexDimCube, 6, 0x80808080u, 1},
        {"VeltoDefault3D", kTexDim3D, 1, 0x80808080u, 0},
        {"VeltoDefault2DArray", kTexDim2DArray, 1, 0x80808080u, 0},
        {"VeltoDefaultCubeArray", kTexDimCubeArray, 6, 0x80808080u, 0},
    };
    for (const Row& row : rows)
    {
        Texture* found = Find(row.name);
        ASSERT_NE(found, nullptr) << row.name;
        const KindTestTexture& t = *static_cast<KindTestTexture*>(found);
        EXPECT_EQ(t.GetDimension(), row.dimension) << row.name;
        EXPECT_EQ(t.initializations, 1) << row.name;
        EXPECT_EQ(t.width, 1);
        EXPECT_EQ(t.height, 1);
        EXPECT_EQ(t.depth, 1);
        EXPECT_EQ(t.format, kTexFormatRGBA32);
        EXPECT_FALSE(t.mips);
        EXPECT_EQ(t.GetStoredColorSpace(), 1) << row.name;
        EXPECT_EQ(t.GetHideFlags(), 61u) << row.name;
        EXPECT_EQ(t.GetSettings().m_WrapU, row.wrap) << row.name;
        EXPECT_EQ(t.uploads, 1) << row.name;
        ASSERT_EQ(t.images.size(), row.images) << row.name;
        // Initialize filled the images with 0xEE, so a face that was never written would read
        // 0xEEEEEEEE and fail, also for the black cubemap.
        for (const std::vector<uint8_t>& image : t.images)
            EXPECT_EQ(Word(image.data()), row.colour) << row.name;
    }
    EXPECT_EQ(GetBuiltinBlackCubeTexture(), Find("VeltoBlackCube"));
    EXPECT_EQ(GetBuiltinBlackCubeTextureID(), IDOf(Find("VeltoBlackCube")));
}

TEST_F(BuiltinTexturesTest, DeviceEntriesAndDefaultBindings)
{
    InstallAllKinds();
    BuiltinShaderValues& values = m_Device.GetBuiltinShaderValues();
    // Lowered first, so the check after the creation proves that the creation itself raised the
    // flag.
    values.isDirty = false;
    CreateBuiltinTextures();
    EXPECT_TRUE(values.isDirty);
    // The position is the device entry number, so the order matters. Several entries share a
    // texture: the black cubemap is at 10 and 22, white at 0 and 14.
    const char* const bound[23] = {"VeltoWhite", "VeltoBlack", "VeltoRed", "VeltoGrey", "VeltoGrey", "VeltoLinearGrey",
                                   "VeltoLinearGrey", "VeltoGrayscaleRamp", "VeltoGrayscaleRamp", "VeltoNormalMap", "VeltoBlackCube",
                                   "VeltoBlack", "VeltoBlack", "VeltoBlack", "VeltoWhite", "VeltoBlack", "VeltoBlack", "VeltoBlack",
                                   "VeltoDitherMask3D", "VeltoDitherMask2D", "VeltoRandomRotation", "VeltoNHxRoughness", "VeltoBlackCube"};
    for (int k = 0; k < 23; ++k)
    {
        const Texture* texture = Find(bound[k]);
        ASSERT_NE(texture, nullptr) << bound[k];
        const BuiltinShaderTexture& entry = values.textures[k];
        EXPECT_EQ(entry.textureID, IDOf(texture)) << k;
        // Needed beside the comparison above, which would also pass if both ids were 0.
        EXPECT_NE(entry.textureID, 0) << k;
        EXPECT_EQ(entry.dimension, texture->GetDimension()) << k;
        EXPECT_EQ(entry.expectedDimension, kTexDimAny) << k;
        EXPECT_EQ(entry.multisampled, 0) << k;
        EXPECT_EQ(entry.defaultTextureName, -1) << k;
    }
    // The creation writes entries 0 to 22 only; these two must still hold their initial values.
    for (int k : {23, 24})
    {
        const BuiltinShaderTexture& entry = values.textures[k];
        EXPECT_EQ(entry.textureID, 0);
        EXPECT_EQ(entry.dimension, 0);
        EXPECT_EQ(entry.expectedDimension, 1);
        EXPECT_EQ(entry.extraWord, 0);
        EXPECT_EQ(entry.multisampled, 0);
        EXPECT_EQ(entry.defaultTextureName, -1);
    }

    // Indexed by dimension. Dimension 0 has no default, and dimension 1 shares the 2D texture, so
    // its ID lookup succeeds although its binding record holds 0.
    const char* const defaults[7] = {nullptr, "VeltoDefault2D", "VeltoDefault2D", "VeltoDefault3D", "VeltoDefaultCube",
                                     "VeltoDefault2DArray", "VeltoDefaultCubeArray"};
    for (int dimension = 0; dimension < 7; ++dimension)
    {
        const int32_t id = defaults[dimension] != nullptr ? IDOf(Find(defaults[dimension])) : 0;
        EXPECT_EQ(GetBuiltinDefaultTextureID(dimension), id) << dimension;
        EXPECT_EQ(GetDefaultTextureForDimension(dimension).textureID, id) << dimension;
        const TextureBindingRecord& binding = GetBuiltinDefaultTexture(dimension, 0);
        // Binding 1 was written before entry 1 was filled.
        EXPECT_EQ(binding.textureID, dimension == 1 ? 0 : id) << dimension;
        EXPECT_EQ(binding.dimension, dimension);
        EXPECT_EQ(binding.expectedDimension, kTexDimAny);
        EXPECT_EQ(binding.multisampled, 0);
    }
    const int32_t default2D = IDOf(Find("VeltoDefault2D"));
    ASSERT_NE(default2D, 0);
    // With the flag set the dimension is ignored: each of these gives the 2D default marked as
    // multisampled.
    for (int dimension : {0, 3, 6})
    {
        const TextureBindingRecord& flagged = GetBuiltinDefaultTexture(dimension, 1);
        EXPECT_EQ(flagged.textureID, default2D);
        EXPECT_EQ(flagged.dimension, kTexDim2D);
        EXPECT_EQ(flagged.multisampled, 1);
    }
    // Dimensions outside the table answer as dimension 0.
    for (int dimension : {-1, 7, 1000})
    {
        EXPECT_EQ(GetBuiltinDefaultTextureID(dimension), 0);
        // Compares addresses: an outside dimension must return the very record of dimension 0, not
        // an equal one.
        EXPECT_EQ(&GetBuiltinDefaultTexture(dimension, 0), &GetBuiltinDefaultTexture(0, 0));
    }

    ResetBuiltinTextures();
    for (int dimension = 0; dimension < 7; ++dimension)
    {
        const TextureBindingRecord& binding = GetBuiltinDefaultTexture(dimension, 0);
        EXPECT_EQ(binding.textureID, 0);
        EXPECT_EQ(binding.dimension, 0);
        EXPECT_EQ(binding.expectedDimension, 1);
        EXPECT_EQ(binding.multisampled, 0);
        EXPECT_EQ(GetBuiltinDefaultTextureID(dimension), 0);
    }
    // The flagged binding survives the reset and still names a live texture, since the reset
    // destroys none.
    EXPECT_EQ(GetBuiltinDefaultTexture(2, 1).textureID, default2D);
    EXPECT_EQ(GetBuiltinWhiteTexture(), nullptr);
    EXPECT_EQ(GetBuiltinBlackTexture(), nullptr);
    EXPECT_EQ(GetBuiltinAttenuationTexture(), nullptr);
    EXPECT_EQ(GetBuiltinHaloTexture(), nullptr);
    EXPECT_EQ(GetBuiltinBlackCubeTexture(), nullptr);
    EXPECT_EQ(GetBuiltinBlackTextureID(), 0);
    EXPECT_EQ(GetBuiltinBlackCubeTextureID(), 0);
    // The textures stay alive.
    EXPECT_NE(Find("VeltoWhite"), nullptr);
}

TEST_F(BuiltinTexturesTest, MissingKindsAndCapsLeaveTheirEntriesEmpty)
{
    struct Case
    {
        const char* what;
        bool installKinds;
        bool caps;
    };
    // The order matters: the second case installs the classes and they stay installed, so the case
    // without classes has to run first.
    const Case cases[] = {{"no classes", false, true}, {"no caps", true, false}};
    for (const Case& c : cases)
    {
        if (c.installKinds)
            InstallAllKinds();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.has3DTextures = c.caps;
        if (!c.caps)
            caps.shaderCaps &= ~(kShaderCaps2DArrays | kShaderCapsCubeArrays);
        CreateBuiltinTextures();
        const BuiltinShaderValues& values = m_Device.GetBuiltinShaderValues();
        // The cubemaps depend on their class alone, so they exist in the second case even with the
        // caps switched off.
        const bool cubes = c.installKinds;
        EXPECT_EQ(values.textures[10].textureID != 0, cubes) << c.what;
        EXPECT_EQ(values.textures[22].textureID != 0, cubes) << c.what;
        EXPECT_EQ(values.textures[18].textureID, 0) << c.what;
        EXPECT_EQ(values.textures[18].dimension, 0) << c.what;
        // The 2D mask needs neither a kind class nor these caps, so entry 19 is filled in both
        // cases while the 3D mask's entry 18 stays empty.
        EXPECT_NE(values.textures[19].textureID, 0) << c.what;
        for (int dimension : {3, 5, 6})
        {
            EXPECT_EQ(GetBuiltinDefaultTextureID(dimension), 0) << c.what << dimension;
            EXPECT_EQ(GetBuiltinDefaultTexture(dimension, 0).textureID, 0) << c.what << dimension;
        }
        EXPECT_EQ(GetBuiltinDefaultTextureID(4) != 0, cubes) << c.what;
        EXPECT_EQ(GetBuiltinBlackCubeTexture() != nullptr, cubes) << c.what;
        EXPECT_NE(GetBuiltinDefaultTextureID(2), 0) << c.what;
        // With the caps off, the installed classes must not even be asked to create. The cubemap
        // class is left out of this check because the second case does use it.
        EXPECT_TRUE(volume.created.empty() && array2D.created.empty() && cubeArray.created.empty()) << c.what;
        ResetBuiltinTextures();
    }
}
} // namespace
