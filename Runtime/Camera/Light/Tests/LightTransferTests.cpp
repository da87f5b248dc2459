/*
 * Checks how lights are stored and read back: the binary round trip, the layout described by the
 * type tree, and the conversion of data from earlier versions. The round trip uses the light's own
 * write and read, whereas the conversion tests write a small struct that calls itself "Light" with
 * a chosen version and fields, then read it into a real light through SafeReadInto. Expected
 * values therefore depend on the stored version, on the active colour space and on what the light
 * held before the read.
 */
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Camera/Light/Tests/LightTestSupport.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
using LightTransferTest = LightTest;

// The light writes itself through its own dispatch, so the bytes are what the real write path
// produces.
std::vector<uint8_t> WriteLight(Light& light)
{
    return WriteBinaryWith([&light](StreamBinaryWriter& writer) { light.DispatchTransferWrite(writer); });
}

// The byte count is compared with the reader's end after the read, so a read that takes a
// different amount than was written is noticed even if the values look right.
void ReadLight(const std::vector<uint8_t>& bytes, Light& light)
{
    BytesCache blocks(bytes);
    StreamBinaryReader reader;
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
    light.DispatchTransferRead(reader);
    EXPECT_EQ(bytes.size(), reader.GetCachedReader().End());
}

// Looks through direct children, not deeper levels. A missing name fails the test without stopping
// it and hands back the parent, so a chained call such as Type() still has a valid node to work
// on.
TypeTreeIterator LightChild(TypeTreeIterator parent, const char* name)
{
    for (TypeTreeIterator child = parent.FirstChild(); child; child = child.Next())
        if (std::string(child.Name()) == name)
            return child;
    ADD_FAILURE() << "no field " << name;
    return parent;
}

TEST_F(LightTransferTest, WriteReadWriteGivesTheSameBytesAndTheSameSettings)
{
    Light& source = MakeLight("Source");
    source.SetType(kLightSpot);
    source.SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    source.SetIntensity(2.5f);
    source.SetRange(12.0f);
    source.SetSpotAngle(50.0f);
    source.SetCookieSize(4.0f);
    source.SetShadowType(2);
    source.SetCullingMask(0x00F0F0F0u);
    source.SetRenderMode(1);
    source.SetAreaSize(Vector2f(3.0f, 4.0f));
    source.SetColorTemperature(3000.0f);
    source.SetUseColorTemperature(true);
    // The values are, in order, probe occlusion index 2, mask channel 1, bake type 1, mixed mode 0
    // and baked 1, as the checks at the end read them.
    source.SetBakingOutput(LightBakingOutput{2, 1, 1, 0, 1});
    source.SetDrawHalo(true);
    // These fields are set on the record directly, which is fine as the light is its sole holder
    // and the write below reads the same record.
    LightRenderData& data = *source.GetSharedRenderData();
    data.shadows.resolution = 3;
    data.shadows.customResolution = 2048;
    data.lightmapping = 1;
    data.shadowCasterMode = 5;
    data.bounceIntensity = 0.5f;

    const std::vector<uint8_t> first = WriteLight(source);
    // Puts the light back to its defaults before the read. The assertion on the type makes sure of
    // that, since otherwise the checks could pass on values left from before the write.
    source.Reset();
    ASSERT_EQ(kLightPoint, source.GetLightType());
    ReadLight(first, source);
    // Comparing the bytes also covers stored settings without a check of their own below, such as
    // the range of 12.
    EXPECT_EQ(first, WriteLight(source));
    const LightRenderData& read = source.GetRenderData();
    EXPECT_EQ(kLightSpot, read.type);
    EXPECT_EQ(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), read.color);
    EXPECT_EQ(2.5f, read.intensity);
    EXPECT_EQ(50.0f, read.spotAngle);
    EXPECT_EQ(4.0f, read.cookieSize);
    EXPECT_EQ(2, read.shadows.type);
    EXPECT_EQ(3, read.shadows.resolution);
    EXPECT_EQ(2048, read.shadows.customResolution);
    EXPECT_EQ(0x00F0F0F0u, read.cullingMask);
    EXPECT_EQ(1, read.renderMode);
    EXPECT_EQ(1, read.lightmapping);
    EXPECT_EQ(5, read.shadowCasterMode);
    EXPECT_EQ(Vector2f(3.0f, 4.0f), read.areaSize);
    EXPECT_EQ(0.5f, read.bounceIntensity);
    EXPECT_EQ(3000.0f, read.colorTemperature);
    EXPECT_TRUE(read.useColorTemperature);
    EXPECT_TRUE(read.drawHalo);
    EXPECT_EQ(2, read.bakingOutput.probeOcclusionLightIndex);
    EXPECT_EQ(1, read.bakingOutput.occlusionMaskChannel);
    EXPECT_EQ(1, read.bakingOutput.lightmapBakeType);
    EXPECT_EQ(0, read.bakingOutput.mixedLightingMode);
    EXPECT_EQ(1, read.bakingOutput.isBaked);
}

// Reading counts as a write to the record. The bytes hold intensity 3, the held record 1; after
// the read the light must have 3 in a record of its own and the held one still 1.
TEST_F(LightTransferTest, ReadingARecordAJobHoldsReadsIntoACopy)
{
    Light& target = MakeLight("Target");
    target.SetIntensity(3.0f);
    const std::vector<uint8_t> bytes = WriteLight(target);
    target.SetIntensity(1.0f);
    LightRenderData* held = target.GetSharedRenderData();
    held->AddRef();
    ReadLight(bytes, target);
    EXPECT_NE(held, target.GetSharedRenderData());
    EXPECT_EQ(1.0f, held->intensity);
    EXPECT_EQ(3.0f, target.GetRenderData().intensity);
    held->Release();
}

TEST_F(LightTransferTest, TypeTreeNamesVersionsAndMetaFlags)
{
    Light& light = MakeLight();
    TypeTree tree;
    GenerateTypeTree(light, tree, kNoTransferFlags);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("Light", root.Type());
    EXPECT_EQ(8, root.Version());
    // The names are compared as a list, so their order counts along with their presence: binary
    // data is read in sequence and carries no names to match by.
    std::vector<std::string> names;
    for (TypeTreeIterator child = root.FirstChild(); child; child = child.Next())
        names.push_back(child.Name());
    const std::vector<std::string> expected = {"m_GameObject",  "m_Enabled",      "m_Type",          "m_Color",
                                               "m_Intensity",   "m_Range",        "m_SpotAngle",     "m_CookieSize",
                                               "m_Shadows",     "m_Cookie",       "m_DrawHalo",      "m_BakingOutput",
                                               "m_Flare",       "m_RenderMode",   "m_CullingMask",   "m_Lightmapping",
                                               "m_LightShadowCasterMode", "m_AreaSize", "m_BounceIntensity",
                                               "m_ColorTemperature", "m_UseColorTemperature"};
    EXPECT_EQ(expected, names);

    EXPECT_STREQ("ColorRGBA", LightChild(root, "m_Color").Type());
    EXPECT_STREQ("PPtr<Texture>", LightChild(root, "m_Cookie").Type());
    EXPECT_STREQ("PPtr<Flare>", LightChild(root, "m_Flare").Type());
    EXPECT_STREQ("int", LightChild(root, "m_Lightmapping").Type());
    EXPECT_STREQ("int", LightChild(root, "m_LightShadowCasterMode").Type());
    TypeTreeIterator shadows = LightChild(root, "m_Shadows");
    EXPECT_STREQ("ShadowSettings", shadows.Type());
    std::vector<std::string> shadowNames;
    for (TypeTreeIterator child = shadows.FirstChild(); child; child = child.Next())
        shadowNames.push_back(child.Name());
    EXPECT_EQ(std::vector<std::string>({"m_Type", "m_Resolution", "m_CustomResolution", "m_Strength", "m_Bias", "m_NormalBias", "m_NearPlane"}),
              shadowNames);

    TypeTreeIterator baking = LightChild(root, "m_BakingOutput");
    EXPECT_STREQ("LightBakingOutput", baking.Type());
    // The nested structure has its own version, separate from the light's 8, so it can be
    // converted on its own.
    EXPECT_EQ(2, baking.Version());
    std::vector<std::string> bakingNames;
    for (TypeTreeIterator child = baking.FirstChild(); child; child = child.Next())
        bakingNames.push_back(child.Name());
    // Four names stand for the five values of the struct, as bake type and mixed mode sit together
    // under lightmapBakeMode.
    EXPECT_EQ(std::vector<std::string>({"probeOcclusionLightIndex", "occlusionMaskChannel", "lightmapBakeMode", "isBaked"}), bakingNames);
    EXPECT_STREQ("LightmapBakeMode", LightChild(baking, "lightmapBakeMode").Type());

    TypeTreeIterator mask = LightChild(root, "m_CullingMask");
    EXPECT_STREQ("BitField", mask.Type());
    EXPECT_EQ(0x400001u, LightChild(mask, "m_Bits").MetaFlags());
    // Masked, so other flags on the field do not matter here, unlike the exact comparison for the
    // mask bits above.
    EXPECT_EQ(0x200000u, LightChild(root, "m_AreaSize").MetaFlags() & 0x200000u);
    // The bools are followed by alignment. Losing the flag would shift the fields stored after
    // them.
    EXPECT_NE(0u, LightChild(root, "m_DrawHalo").MetaFlags() & kAlignBytesFlag);
    EXPECT_NE(0u, LightChild(root, "m_UseColorTemperature").MetaFlags() & kAlignBytesFlag);
}

// A light as an older version stored it: the fields the conversions read.
struct StoredOldLight
{
    // A member and not a constant, so one struct can stand in for every version a test names.
    int version = 8;
    float spotAngle = 40.0f;
    float cookieSize = 3.0f;
    float intensity = 0.5f;
    // Off by default, in which case the field is absent from the stored data, which is not the
    // same as being stored as false.
    bool writeActuallyLightmapped = false;
    bool actuallyLightmapped = false;
    float colorTemperature = 3000.0f;
    bool useColorTemperature = true;
    // The stored data must carry the type name of the real light, as it is read into one.
    static const char* GetTypeString() { return "Light"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The version goes out first, and the fields follow in the same form whatever it is;
        // converting them is left to the light that reads them.
        transfer.SetVersion(version);
        transfer.Transfer(intensity, "m_Intensity");
        transfer.Transfer(spotAngle, "m_SpotAngle");
        transfer.Transfer(cookieSize, "m_CookieSize");
        if (writeActuallyLightmapped)
        {
            transfer.Transfer(actuallyLightmapped, "m_ActuallyLightmapped");
            transfer.Align();
        }
        transfer.Transfer(colorTemperature, "m_ColorTemperature");
        transfer.Transfer(useColorTemperature, "m_UseColorTemperature");
        transfer.Align();
    }
};

// The steps add up, so older data passes through more of them. Below 8 the stored temperature of
// 3000 gives way to 6570 and is switched off. Below 6 the intensity is doubled, and in linear
// space then taken to gamma: 0.25 becomes 0.5 and then about 0.7354. A stored 0.5 becomes 1 in
// both spaces, as 1 converts to itself. At version 2 the cookie size is twice the spot angle, 2 x
// 40 = 80, in place of the stored 3.
TEST_F(LightTransferTest, EveryVersionStepConvertsItsFields)
{
    struct Case
    {
        const char* name;
        int version;
        ColorSpace space;
        float intensity;
        float expectedIntensity;
        float expectedCookieSize;
        float expectedTemperature;
        bool expectedUseTemperature;
    };
    const Case cases[] = {
        {"version 8 as stored", 8, kGammaColorSpace, 0.5f, 0.5f, 3.0f, 3000.0f, true},
        {"version 7: default temperature", 7, kGammaColorSpace, 0.5f, 0.5f, 3.0f, 6570.0f, false},
        {"version 6 keeps the intensity", 6, kLinearColorSpace, 0.5f, 0.5f, 3.0f, 6570.0f, false},
        {"version 5, gamma, 0.5", 5, kGammaColorSpace, 0.5f, 1.0f, 3.0f, 6570.0f, false},
        {"version 5, linear, 0.5", 5, kLinearColorSpace, 0.5f, 1.0f, 3.0f, 6570.0f, false},
        {"version 5, gamma, 0.25", 5, kGammaColorSpace, 0.25f, 0.5f, 3.0f, 6570.0f, false},
        {"version 5, linear, 0.25", 5, kLinearColorSpace, 0.25f, LinearToGammaSpace(0.5f), 3.0f, 6570.0f, false},
        {"version 3 reads the cookie size", 3, kGammaColorSpace, 0.5f, 1.0f, 3.0f, 6570.0f, false},
        {"version 2: cookie size twice the angle", 2, kGammaColorSpace, 0.5f, 1.0f, 80.0f, 6570.0f, false},
    };
    for (const Case& c : cases)
    {
        // Set before the read, because the conversion of the intensity depends on the colour space
        // active at that moment.
        SetActiveColorSpace(c.space);
        // A new light per case, so nothing converted for one version can leak into the next.
        Light& light = MakeLight(c.name);
        StoredOldLight stored;
        stored.version = c.version;
        stored.intensity = c.intensity;
        SafeReadInto(stored, light);
        const LightRenderData& data = light.GetRenderData();
        EXPECT_FLOAT_EQ(c.expectedIntensity, data.intensity) << c.name;
        EXPECT_EQ(c.expectedCookieSize, data.cookieSize) << c.name;
        EXPECT_EQ(c.expectedTemperature, data.colorTemperature) << c.name;
        EXPECT_EQ(c.expectedUseTemperature, data.useColorTemperature) << c.name;
    }
    // The linear case above takes its expected value from the same function, so this pins the
    // function to a number.
    EXPECT_NEAR(0.7354f, LinearToGammaSpace(0.5f), 1e-4f);
}

TEST_F(LightTransferTest, BeforeVersion7TheLightmappedFlagGivesTheBakingOutput)
{
    for (const bool lightmapped : {false, true})
    {
        Light& light = MakeLight();
        // With the flag false, all five of these values differ from the expected ones, so a
        // conversion that left one alone would show. The read must replace them: false gives bake
        // type 4, mixed mode 2 and not baked, true gives 2, 1 and baked, and both indices become
        // -1.
        light.SetBakingOutput(LightBakingOutput{3, 2, 1, 1, 1});
        StoredOldLight stored;
        stored.version = 6;
        // Makes the struct store the flag, which it leaves out by default.
        stored.writeActuallyLightmapped = true;
        stored.actuallyLightmapped = lightmapped;
        SafeReadInto(stored, light);
        const LightBakingOutput& output = light.GetRenderData().bakingOutput;
        EXPECT_EQ(-1, output.probeOcclusionLightIndex) << lightmapped;
        EXPECT_EQ(-1, output.occlusionMaskChannel) << lightmapped;
        EXPECT_EQ(lightmapped ? 2 : 4, output.lightmapBakeType) << lightmapped;
        EXPECT_EQ(lightmapped ? 1 : 2, output.mixedLightingMode) << lightmapped;
        EXPECT_EQ(lightmapped ? 1 : 0, output.isBaked) << lightmapped;
    }
}

// A baking output as version 1 stored it: a mask of bake kinds.
struct StoredBakingOutputV1
{
    // Both indices are stored with ordinary values so that the -1 expected after reading can only
    // come from the conversion.
    int32_t probeIndex = 5;
    int32_t channel = 2;
    int32_t mask = 0;
    // When false the mask is missing from the stored data, so the reader has to manage without it.
    bool writeMask = true;
    static const char* GetTypeString() { return "LightBakingOutput"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(probeIndex, "probeOcclusionLightIndex");
        transfer.Transfer(channel, "occlusionMaskChannel");
        if (writeMask)
            transfer.Transfer(mask, "lightmapBakeMask");
    }
};
// The light around the old baking output is stored as version 8, which needs no conversion, so the
// changes seen come from the nested version 1 alone.
struct StoredLightWithOldBakingOutput
{
    StoredBakingOutputV1 output;
    static const char* GetTypeString() { return "Light"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(8);
        transfer.Transfer(output, "m_BakingOutput");
    }
};

// Bits are tested in a fixed order. Mask 6 has bits 1 and 2 set and gives bake type 2 with the
// mixed mode untouched, just as bit 1 alone does, whereas bit 2 alone would give 1 and 1. Bit 0
// gives type 4, but together with bit 17 it gives type 1 and mixed mode 0. An empty mask and a
// missing one end alike: type 4, not baked.
TEST_F(LightTransferTest, AVersion1BakingOutputMapsItsMaskBits)
{
    struct Case
    {
        const char* name;
        int32_t mask;
        bool writeMask;
        int32_t bakeType;
        int32_t mixedMode;
        uint8_t baked;
    };
    // The mixed mode a case does not set stays what the light had (7).
    const Case cases[] = {
        {"bit 0", 1, true, 4, 7, 1},
        {"bits 0 and 17", 1 | (1 << 17), true, 1, 0, 1},
        {"bit 1", 2, true, 2, 7, 1},
        {"bit 2", 4, true, 1, 1, 1},
        {"bit 3", 8, true, 1, 2, 1},
        {"bits 1 and 2: bit 1 wins", 6, true, 2, 7, 1},
        {"no bit", 0, true, 4, 7, 0},
        {"no mask stored", 0, false, 4, 7, 0},
    };
    for (const Case& c : cases)
    {
        Light& light = MakeLight(c.name);
        // The mixed mode starts at 7, a value no mask produces, so a 7 afterwards proves the field
        // was left alone. Baked starts at 1, so the cases without a bit must actively clear it.
        light.SetBakingOutput(LightBakingOutput{0, 0, 2, 7, 1});
        StoredLightWithOldBakingOutput stored;
        stored.output.mask = c.mask;
        stored.output.writeMask = c.writeMask;
        SafeReadInto(stored, light);
        const LightBakingOutput& output = light.GetRenderData().bakingOutput;
        EXPECT_EQ(-1, output.probeOcclusionLightIndex) << c.name;
        EXPECT_EQ(-1, output.occlusionMaskChannel) << c.name;
        EXPECT_EQ(c.bakeType, output.lightmapBakeType) << c.name;
        EXPECT_EQ(c.mixedMode, output.mixedLightingMode) << c.name;
        EXPECT_EQ(c.baked, output.isBaked) << c.name;
    }
}

// The two fields under the names older data used.
struct StoredRenamedLight
{
    float indirect = 3.0f;
    ColorRGBAf filter{0.25f, 0.5f, 0.75f, 1.0f};
    static const char* GetTypeString() { return "Light"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Version 8 is the light's current one, so no version step is involved: the old names have
        // to be recognised in current data too.
        transfer.SetVersion(8);
        // The filter is stored before the intensity, and both values differ from zero and from
        // each other, so a mix-up would be visible.
        transfer.Transfer(filter, "m_ColorFilter");
        transfer.Transfer(indirect, "m_IndirectIntensity");
    }
};

TEST_F(LightTransferTest, OldFieldNamesReadIntoTheirNewFields)
{
    Light& light = MakeLight();
    StoredRenamedLight stored;
    SafeReadInto(stored, light);
    EXPECT_EQ(3.0f, light.GetRenderData().bounceIntensity);
    EXPECT_EQ(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), light.GetRenderData().color);
}

// "m_Type" stored as something else than an int.
struct StoredStringTypeLight
{
    // Text where the light expects an int, under the right field name.
    core::string type = "Directional";
    static const char* GetTypeString() { return "Light"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(8);
        transfer.Transfer(type, "m_Type");
    }
};

TEST_F(LightTransferTest, AFieldOfTheWrongTypeLeavesTheSettingAsItWas)
{
    Light& light = MakeLight();
    // Spot is neither the default, which is point, nor the type the stored text names. Finding it
    // afterwards shows that the read neither reset the setting nor interpreted the string.
    light.SetType(kLightSpot);
    StoredStringTypeLight stored;
    SafeReadInto(stored, light);
    EXPECT_EQ(kLightSpot, light.GetLightType());
}
} // namespace
