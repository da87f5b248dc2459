/*
 * Checks how lightmap indices, a light's baking output and shader tags turn into builtin texture
 * slots, keywords, a channel selector, property sheet values and sub-shader indices. Most tests
 * call a binding function on the fixture's own lightmap data and keyword set, then read the result
 * back from the device's builtin shader values. Cases are table rows run in order on one fixture,
 * so a row starts from what the last one left unless the loop resets it. The test of writing
 * before start-up uses no fixture and judges a child process by its exit code.
 */
#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoops/LightmapBindings.h"
#include "Runtime/Camera/RenderLoops/LightmapRenderData.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderLoopTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/ShaderTextureProperty.h"
#include "Runtime/Shaders/Tests/PropertyNamesBeforeStartUpTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
using namespace RenderLoopTesting;

// These must equal the indices the binding functions switch, because the tests look keywords up by
// number alone.
constexpr int32_t kLightmapOn = 11;
constexpr int32_t kDirLightmapCombined = 12;
constexpr int32_t kDynamicLightmapOn = 13;
constexpr int32_t kShadowMixing = 14;
constexpr int32_t kShadowMask = 15;

class LightmapBindingsTest : public RenderLoopBatcherTest
{
protected:
    void SetUp() override
    {
        RenderLoopBatcherTest::SetUp();
        // The ids are all different, so a slot's content tells which entry and member it came
        // from: 101 lands in slot 12, 102 in slot 13 and 103 in slot 14.
        lightmaps.staticLightmaps.push_back({101, 102, 103});
        // The 0 in third place means this entry has no shadow mask texture, which the white
        // texture test relies on.
        lightmaps.staticLightmaps.push_back({111, 112, 0});
        // 201 is expected in slot 15 and 202 in slot 16.
        lightmaps.dynamicLightmaps.push_back({201, 202, 0});
    }
    void TearDown() override { RenderLoopBatcherTest::TearDown(); }
    const BuiltinShaderTexture& Texture(int32_t index) const { return device.GetBuiltinShaderValues().textures[index]; }
    bool On(int32_t keyword) const { return keywords.IsEnabled(keyword); }

    LightmapRenderData lightmaps;
    ShaderKeywordSet keywords;
    // As a member, the override lasts as long as the fixture object, and gtest builds a new one
    // for each test, so a replaced service can't reach the next test.
    Seam<LightmapWhiteTextureServices>::ScopedOverride m_LightmapWhiteTextureServicesSeam;
};

// The property's name is interned, so the registry must exist first.
class TextureBindingRecordSet : public ShaderRegistriesTest
{
};

TEST_F(TextureBindingRecordSet, ADimensionThePropertyRefusesIsLoggedWithItsNamesAndStaysBound)
{
    const int32_t mainTex = ShaderPropertyIdFromName("_MainTex");
    // The refusal messages quote the property by name, so without a valid id the expected texts
    // below could not match.
    ASSERT_NE(mainTex, -1);
    struct Case
    {
        int32_t expected;
        int32_t id;
        int32_t dimension;
        const char* message;
    };
    // A row with a message is a mismatch. Dimension 9 is outside the named range, so its message
    // says "Invalid" where a texture kind would stand. A property that expects kTexDimAny takes a
    // cubemap or a 3D texture without a message.
    const Case cases[] = {
        {kTexDim2D, 5, kTexDimCube, "Error assigning cubemap texture to 2D texture property '_MainTex': Dimensions must match"},
        {kTexDimCubeArray, 5, kTexDim2DArray, "Error assigning texarray texture to cubearray texture property '_MainTex': Dimensions must match"},
        {kTexDim3D, 5, 9, "Error assigning Invalid texture to 3D texture property '_MainTex': Dimensions must match"},
        {kTexDimAny, 5, kTexDimCube, nullptr},
        {kTexDimAny, 5, kTexDim3D, nullptr},
        {kTexDim2D, 5, kTexDim2D, nullptr},
        // No texture at all is never refused.
        {kTexDim2D, 0, kTexDimNone, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.expected << " <- " << c.dimension);
        // A new capture for each row keeps one row's message out of the next row's count.
        LogCapture log;
        TextureBindingRecord record;
        record.expectedDimension = c.expected;
        record.Set(c.id, c.dimension, 3, 1, mainTex);
        if (c.message != nullptr)
            EXPECT_EQ(log.Messages(), std::vector<std::string>{c.message});
        else
            EXPECT_EQ(log.Count(), 0u);
        // These checks run for refused rows too, since a mismatch is reported but not rolled back:
        // the first row ends with id 5 and the cube dimension in a record that still expects 2D.
        EXPECT_EQ(record.textureID, c.id);
        EXPECT_EQ(record.dimension, c.dimension);
        EXPECT_EQ(record.extraWord, 3);
        EXPECT_EQ(record.multisampled, 1);
    }
    const char* const names[] = {"NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray", "Invalid"};
    // Names are looked up by the dimension's number. 7 is the first value past the named ones and
    // -1 lies below them, so both ends of the range must give "Invalid".
    for (int32_t dimension = 0; dimension < 8; ++dimension)
        EXPECT_STREQ(GetShaderTextureDimensionName(dimension), names[dimension]);
    EXPECT_STREQ(GetShaderTextureDimensionName(-1), "Invalid");
}

TEST_F(LightmapBindingsTest, LightmapKeywordsFollowTheIndicesTheModesAndTheKeywordsOnlyFlag)
{
    struct Case
    {
        const char* name;
        uint16_t staticIndex;
        uint16_t dynamicIndex;
        int32_t mode1;
        int32_t mode2;
        bool keywordsOnly;
        bool lightmapOn;
        bool dynamicOn;
        bool combined;
        // The id expected in slot 12 after the call, where -1 means that the slot was not written.
        int32_t lightmapTexture;
    };
    // Both 0xFFFF and 0xFFFE count as no lightmap, for either index. The combined keyword needs a
    // lightmap and a mode2 of exactly 1, and a mode1 of 2 still turns it off. Index 7 is past the
    // two static entries: the keyword goes on all the same, but slot 12 gets texture 0.
    const Case cases[] = {
        {"no lightmaps", 0xFFFE, 0xFFFF, 0, 1, false, false, false, false, -1},
        {"no lightmaps the other way", 0xFFFF, 0xFFFE, 0, 1, false, false, false, false, -1},
        {"static, combined directional", 0, 0xFFFF, 0, 1, false, true, false, true, 101},
        {"static, mode 1 of 2", 1, 0xFFFF, 2, 1, false, true, false, false, 111},
        {"static, non-directional", 0, 0xFFFF, 0, 0, false, true, false, false, 101},
        {"static, directionality 2", 0, 0xFFFF, 1, 2, false, true, false, false, 101},
        {"dynamic only", 0xFFFF, 0, 1, 1, false, false, true, true, -1},
        {"both", 1, 0, 0, 0, false, true, true, false, 111},
        {"keywords only", 0, 0, 0, 1, true, true, true, true, -1},
        {"past the array", 7, 0xFFFF, 0, 0, false, true, false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // -1 is no id from the fixture, so a slot that still holds it afterwards was left alone.
        for (int32_t index : {12, 13, 15, 16})
            device.GetBuiltinShaderValues().textures[index].textureID = -1;
        // All three start enabled, so a row that expects one off proves that the call disables it
        // and doesn't merely leave it unset.
        keywords.Enable(kLightmapOn);
        keywords.Enable(kDynamicLightmapOn);
        keywords.Enable(kDirLightmapCombined);
        lightmaps.mode1 = c.mode1;
        lightmaps.mode2 = c.mode2;
        device.GetBuiltinShaderValues().isDirty = false;
        SetupLightmapBindings(lightmaps, c.staticIndex, c.dynamicIndex, keywords, c.keywordsOnly);
        EXPECT_EQ(On(kLightmapOn), c.lightmapOn);
        EXPECT_EQ(On(kDynamicLightmapOn), c.dynamicOn);
        EXPECT_EQ(On(kDirLightmapCombined), c.combined);
        EXPECT_EQ(Texture(12).textureID, c.lightmapTexture);
        // The dirty flag must go up for all rows, including those that write no texture, such as
        // "no lightmaps" and "keywords only".
        EXPECT_TRUE(device.GetBuiltinShaderValues().isDirty);
    }
    // Index 0 on both sides with mode2 at 1 fills all four slots. mode1 is still 0 from the last
    // row.
    lightmaps.mode2 = 1;
    SetupLightmapBindings(lightmaps, 0, 0, keywords, false);
    EXPECT_EQ(Texture(12).dimension, kTexDim2D);
    EXPECT_EQ(Texture(13).textureID, 102);
    EXPECT_EQ(Texture(15).textureID, 201);
    EXPECT_EQ(Texture(16).textureID, 202);
    // With mode2 at 0 the second dynamic texture is skipped, not cleared: slot 16 keeps the -1
    // marker although the entry holds 202.
    lightmaps.mode2 = 0;
    device.GetBuiltinShaderValues().textures[16].textureID = -1;
    SetupLightmapBindings(lightmaps, 0, 0, keywords, false);
    EXPECT_EQ(Texture(16).textureID, -1);
}

TEST_F(LightmapBindingsTest, TheOcclusionSelectorAndShadowKeywordsFollowTheLight)
{
    struct Case
    {
        const char* name;
        int32_t type;
        // In the initializers the second value is the occlusion channel, the third the bake type,
        // the fourth the mixed lighting mode and the last says whether the light has been baked.
        LightBakingOutput output;
        bool mixingFlag;
        Vector4f selector;
        bool shadowMask;
        bool mixing;
    };
    const LightBakingOutput shadowMaskLight = {-1, 2, 1, 2, true};
    // Channels 0 to 3 select x, y, z or w, and -1 falls back to x. The shadow mask keyword needs
    // bake type 1, mode 2 and a finished bake. Types 3 and 4 come out like the baked row whatever
    // their output says, so the area light loses the shadow mask keyword but keeps mixing. The
    // flag alone doesn't turn mixing on: "no channel" passes true and expects it off.
    const Case cases[] = {
        {"shadow mask, channel 2", 1, shadowMaskLight, true, Vector4f(0, 0, 1, 0), true, true},
        {"shadow mask without mixing", 1, {-1, 0, 1, 2, true}, false, Vector4f(1, 0, 0, 0), true, false},
        {"channel 1", 2, {-1, 1, 1, 2, true}, false, Vector4f(0, 1, 0, 0), true, false},
        {"channel 3", 0, {-1, 3, 1, 2, true}, false, Vector4f(0, 0, 0, 1), true, false},
        {"no channel", 1, {-1, -1, 4, 0, false}, true, Vector4f(1, 0, 0, 0), false, false},
        {"baked", 1, {-1, -1, 2, 0, true}, false, Vector4f(1, 0, 0, 0), false, true},
        {"subtractive", 1, {-1, -1, 1, 1, true}, false, Vector4f(1, 0, 0, 0), false, true},
        {"not baked yet", 1, {-1, -1, 2, 0, false}, true, Vector4f(1, 0, 0, 0), false, false},
        {"area shadow mask", 3, shadowMaskLight, true, Vector4f(0, 0, 1, 0), false, true},
        {"disc", 4, {-1, -1, 4, 0, false}, false, Vector4f(1, 0, 0, 0), false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LightBakeInfo light;
        light.type = c.type;
        light.bakingOutput = c.output;
        // The keyword set carries over between rows, so the call must also switch off what an
        // earlier row switched on: the first row leaves mixing on and the second expects it off.
        SetLightOcclusionMaskAndKeywords(c.mixingFlag, light, keywords);
        EXPECT_EQ(device.GetBuiltinShaderValues().vectors[46], c.selector);
        EXPECT_EQ(On(kShadowMask), c.shadowMask);
        EXPECT_EQ(On(kShadowMixing), c.mixing);
    }
    LightBakeInfo area;
    area.type = 4;
    // Type 4 reads as bake type 2 even with a default baking output.
    EXPECT_EQ(GetLightBakeMode(area).bakeType, 2);
    LightBakeInfo realtime;
    // The stored bake type 1 reads as 4 while the light is not baked, whereas the mixed lighting
    // mode passes through unchanged.
    realtime.bakingOutput = {-1, -1, 1, 2, false};
    EXPECT_EQ(GetLightBakeMode(realtime).bakeType, 4);
    EXPECT_EQ(GetLightBakeMode(realtime).mixedLightingMode, 2);
}

TEST_F(LightmapBindingsTest, AShadowMaskLightOnARendererWithoutAShadowMaskTextureBindsWhite)
{
    // 77 appears nowhere in the fixture's lightmaps, so finding it in slot 14 proves that the
    // white texture was used.
    m_LightmapWhiteTextureServicesSeam->whiteTexture = [] { return 77; };
    LightBakeInfo light;
    light.bakingOutput = {-1, 0, 1, 2, true};
    struct Case
    {
        const char* name;
        uint16_t staticIndex;
        int32_t texture;
        bool keyword;
    };
    // Entry 1 stores 0 and index 9 is past the two entries. Both fall back to white with the
    // keyword still on, so the shader samples a fully lit mask. Without a static lightmap white is
    // bound as well, but the keyword goes off.
    const Case cases[] = {
        {"its shadow mask", 0, 103, true},
        {"no shadow-mask texture", 1, 77, true},
        {"past the array", 9, 77, true},
        {"no static lightmap", 0xFFFF, 77, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetupLightShadowMask(false, light, lightmaps, c.staticIndex, 0xFFFF, keywords);
        EXPECT_EQ(Texture(14).textureID, c.texture);
        EXPECT_EQ(Texture(14).dimension, kTexDim2D);
        EXPECT_EQ(On(kShadowMask), c.keyword);
    }
    // With the last argument false, entry 0's own mask 103 is passed over and white is bound
    // instead.
    BindShadowMaskTexture(false, lightmaps, 0, 0xFFFF, keywords, false);
    EXPECT_EQ(Texture(14).textureID, 77);
    EXPECT_FALSE(On(kShadowMask));
}

TEST_F(LightmapBindingsTest, DecodeValuesGoOnTheSheet)
{
    // These read the defaults through the accessor. The values set below go into the fixture's own
    // object and leave the accessor's data as it is.
    EXPECT_EQ(GetLightmapRenderData().lightmapDecodeValues, Vector4f(1, 1, 0, 0));
    EXPECT_EQ(GetLightmapRenderData().mode1, 0);
    EXPECT_EQ(GetLightmapRenderData().mode2, 0);
    lightmaps.lightmapDecodeValues = Vector4f(2, 1, 0, 0);
    lightmaps.dynamicLightmapDecodeValues = Vector4f(5, 1, 0, 1);
    ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemShader);
    SetLightmapDecodeValues(lightmaps, *sheet);
    // The lookup by name gives an offset into the sheet's values, and the vector is then read at
    // that offset.
    EXPECT_EQ(*sheet->GetValueAtOffset<Vector4f>(sheet->FindVectorProperty(FastPropertyName("velto_Lightmap_HDR"))), Vector4f(2, 1, 0, 0));
    EXPECT_EQ(*sheet->GetValueAtOffset<Vector4f>(sheet->FindVectorProperty(FastPropertyName("velto_DynamicLightmap_HDR"))), Vector4f(5, 1, 0, 1));
    sheet->Release();
}

// Before start-up the two names get no id to write under, and leave start-up
// nothing to write into once the call is gone.
TEST(LightmapBindingsDeathTest, DecodeValuesWrittenBeforeStartUpLeaveNoRecordOnTheStack)
{
    // The body runs in a child process without any fixture, so it must create and release its own
    // sheet. Reaching exit code 0 means that both the write and the release got through.
    EXPECT_EXIT(RunBeforeStartUpAndExit(
                    []
                    {
                        LightmapRenderData lightmaps;
                        ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemShader);
                        SetLightmapDecodeValues(lightmaps, *sheet);
                        sheet->Release();
                    }),
                testing::ExitedWithCode(0), "");
}

TEST_F(LightmapBindingsTest, ReplacementSubShadersAreChosenByTheTagValue)
{
    // Builds a sub-shader with one pass and at most one tag. A null tag leaves the tag map empty,
    // which is how the rows get a shader lacking the tag.
    auto subShader = [](const char* tag, const char* value)
    {
        SerializedSubShader made = MakeSubShader({MakePass("P", nullptr)});
        if (tag != nullptr)
            made.m_Tags.tags[GetShaderTagID(tag)] = GetShaderTagID(value);
        return made;
    };
    Shader* object = BuildShader(MakeParsedShader("Object", {subShader("RenderType", "Opaque")}));
    Shader* untagged = BuildShader(MakeParsedShader("Untagged", {subShader(nullptr, nullptr)}));
    // "Transparent" sits at index 0 and "Opaque" at index 1, so the returned index tells which
    // value was matched.
    Shader* replacement = BuildShader(MakeParsedShader("Replacement", {subShader("RenderType", "Transparent"), subShader("RenderType", "Opaque")}));
    Shader* lacking = BuildShader(MakeParsedShader("Lacking", {subShader("Other", "Opaque"), subShader(nullptr, nullptr)}));
    const ShaderTagID renderType = GetShaderTagID("RenderType");
    dynamic_array<MaterialTagOverride> noTags(kMemTempAlloc);
    dynamic_array<MaterialTagOverride> transparent(kMemTempAlloc);
    transparent.push_back({renderType, GetShaderTagID("Transparent")});
    struct Case
    {
        const char* name;
        Shader* shader;
        Shader* replacement;
        ShaderTagID tag;
        const dynamic_array<MaterialTagOverride>* tags;
        int32_t expected;
    };
    // Without a replacement shader or a tag name the answer is sub-shader 0, while a tag missing
    // on either side gives -1. The object itself says "Opaque", giving 1, but the material's
    // override to "Transparent" takes precedence and gives 0.
    const Case cases[] = {
        {"no replacement", object, nullptr, renderType, &noTags, 0},
        {"no tag name", object, replacement, 0, &noTags, 0},
        {"the shader's own value", object, replacement, renderType, &noTags, 1},
        {"the material's value", object, replacement, renderType, &transparent, 0},
        {"the object lacks the tag", untagged, replacement, renderType, &noTags, -1},
        {"the replacement lacks the tag", object, lacking, renderType, &noTags, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindReplacementSubShader(c.shader, c.replacement, c.tag, *c.tags), c.expected);
    }
    // Here the caller supplies the value, so "Transparent" finds index 0 although the object's own
    // tag says "Opaque".
    EXPECT_EQ(FindReplacementSubShaderForTag(object, replacement, renderType, GetShaderTagID("Transparent")), 0);
    EXPECT_EQ(FindReplacementSubShaderForTag(untagged, replacement, renderType, GetShaderTagID("Cutout")), -1);
}

TEST_F(LightmapBindingsTest, SetWorldMatrixAndTypeReachesTheDevice)
{
    // Clearing the log keeps calls made during set-up out of the count.
    device.ClearLog();
    SetWorldMatrixAndType(Matrix4x4f::identity, 4);
    EXPECT_EQ(device.CountCalls(kGfxOpSetWorldMatrixAndType), 1);
}
} // namespace
