/*
 * The tests exercise the lightmap settings object: its registration, the texture ID tables made
 * from its lightmaps, the data it hands to the render loops, its decode values, scene ranges,
 * copying and storage. The fixture creates settings that are not active, and a test puts them in
 * the manager slot when it needs the global functions or the render loops' data. The lightmap
 * references are the source and the texture ID tables are derived from them, so a direct write to
 * the references is followed by AwakeAfterLoad, while the setters bring the tables up to date
 * themselves.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Camera/RenderLoops/LightmapRenderData.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GI/Tests/LightmapSettingsTestSupport.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// At namespace scope so that the lambda given to the services can read it without a capture. It
// points at a test's local data and is valid for that test alone.
LightingData* s_LightingData = nullptr;

// Reads the ID through the pointer, so the texture must not be null; missing textures are compared
// with Black() instead.
uint32_t ID(const Texture* texture)
{
    return texture->GetTextureID().m_ID;
}
uint32_t Black()
{
    return static_cast<uint32_t>(GetBuiltinBlackTextureID());
}

// One new scene's settings, not yet the active ones.
class LightmapSettingsObjectTest : public LightmapSettingsTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the settings class must be initialized before an
        // object of it is made.
        LightmapSettingsTest::SetUp();
        settings = MakeSettings();
    }

    LightmapSettings* settings = nullptr;
};

// Compares with a small tolerance, as some expected values come from powers and divisions, and
// names the component that differs.
void ExpectVector(const Vector4f& expected, const Vector4f& actual)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-6f) << "component " << i;
}
} // namespace

TEST_F(LightmapSettingsObjectTest, RegistersAsTheSceneManagerOfSlotTwentyTwo)
{
    const Type* type = FindTypeByPersistentTypeID(157);
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->GetName(), "LightmapSettings");
    EXPECT_EQ(type->GetBaseClass(), TypeOf<LevelGameManager>());
    // Made through the type's factory and not by MakeSettings, so the fixture does not know it and
    // the test deletes it itself.
    Object* made = Object::CreateInstanceOfType(TypeOf<LevelGameManager>(), type);
    ASSERT_NE(made, nullptr);
    Object::DeleteInstance(made);

    // Creating settings does not make them active; the global accessor answers null until the slot
    // is filled.
    EXPECT_EQ(GetLightmapSettings(), nullptr);
    MakeActive(settings);
    EXPECT_EQ(GetLightmapSettings(), settings);
    EXPECT_TRUE(settings->GetUseShadowmask());
    EXPECT_EQ(settings->GetLightmapsMode(), 1);
}

TEST_F(LightmapSettingsObjectTest, TextureIDsFallBackToTheBlackTexture)
{
    // Guards the checks below: if the black texture's ID were 0, an entry that was never filled in
    // would pass for it.
    ASSERT_NE(Black(), 0u);
    Texture2D* colour = MakeTexture("colour");
    Texture2D* directional = MakeTexture("directional");
    Texture2D* mask = MakeTexture("mask");

    // Writes the list directly, as a read would, which leaves the texture ID tables to
    // AwakeAfterLoad. The two sets lack opposite textures, so every slot is seen once with a
    // texture and once without.
    settings->GetData().m_Lightmaps = Sets({Set(colour, nullptr, nullptr), Set(nullptr, directional, mask)});
    settings->AwakeAfterLoad(kAwakeLoadedFromDisk);
    const SharedLightmapSceneData& record = settings->GetSceneData();
    ASSERT_EQ(record.bakedTextureIDs.size(), 2u);
    EXPECT_EQ(record.bakedTextureIDs[0].lightmap.m_ID, ID(colour));
    EXPECT_EQ(record.bakedTextureIDs[0].directional.m_ID, Black());
    EXPECT_EQ(record.bakedTextureIDs[0].shadowMask.m_ID, Black());
    EXPECT_EQ(record.bakedTextureIDs[1].lightmap.m_ID, Black());
    EXPECT_EQ(record.bakedTextureIDs[1].directional.m_ID, ID(directional));
    EXPECT_EQ(record.bakedTextureIDs[1].shadowMask.m_ID, ID(mask));
    // One set with a mask is enough; the first set has none.
    EXPECT_TRUE(record.anyShadowMask);

    // A shadow-mask reference that no longer resolves counts as none.
    settings->SetLightmaps(Sets({Set(colour, nullptr, nullptr), Set(nullptr, nullptr, nullptr)}));
    // The flag is worked out again from the new list, so it goes back to false when the last mask
    // is gone.
    EXPECT_FALSE(settings->GetSceneData().anyShadowMask);
    EXPECT_EQ(settings->GetSceneData().bakedTextureIDs[1].shadowMask.m_ID, Black());

    // An empty list must empty the tables as well, or old texture IDs would remain.
    settings->SetLightmaps(dynamic_array<LightmapData>());
    EXPECT_TRUE(settings->GetSceneData().bakedTextureIDs.empty());
    EXPECT_EQ(GetTextureIDOrBlack(nullptr).m_ID, Black());
    EXPECT_EQ(GetTextureIDOrBlack(colour).m_ID, ID(colour));
}

TEST_F(LightmapSettingsObjectTest, TheActiveSettingsFillWhatTheRenderLoopsRead)
{
    Texture2D* colour = MakeTexture("colour");
    Texture2D* mask = MakeTexture("mask");
    // Settings that are not the active ones leave the loops' record alone.
    settings->SetLightmaps(Sets({Set(colour, nullptr, mask)}));
    // These settings are not in the slot, so their new lightmaps must not reach the data shared by
    // the render loops.
    EXPECT_TRUE(GetLightmapRenderData().staticLightmaps.empty());
    EXPECT_EQ(GetLightmapRenderData().mode2, 0);

    MakeActive(settings);
    settings->AwakeAfterLoad(kAwakeLoadedFromDisk);
    // Kept as a reference on purpose: the later checks read it again after further changes and
    // expect it to follow them.
    const LightmapRenderData& data = GetLightmapRenderData();
    ASSERT_EQ(data.staticLightmaps.size(), 1u);
    EXPECT_EQ(static_cast<uint32_t>(data.staticLightmaps[0].colorTexture), ID(colour));
    EXPECT_EQ(static_cast<uint32_t>(data.staticLightmaps[0].directionalTexture), Black());
    EXPECT_EQ(static_cast<uint32_t>(data.staticLightmaps[0].shadowMaskTexture), ID(mask));
    EXPECT_EQ(data.mode1, 1);
    EXPECT_EQ(data.mode2, 1);
    EXPECT_FLOAT_EQ(data.realtimeGIWeight, 1.0f);

    // The IDs within a set are in the order lightmap, directional, shadow mask, so index 1 gives
    // colour 81 and directional 82.
    const LightmapTextureIDs realtime[2] = {{TextureID(71), TextureID(72), TextureID(73)}, {TextureID(81), TextureID(82), TextureID(83)}};
    settings->SetRealtimeLightmapTextureIDs(realtime, 2);
    ASSERT_EQ(data.dynamicLightmaps.size(), 2u);
    EXPECT_EQ(data.dynamicLightmaps[1].colorTexture, 81);
    EXPECT_EQ(data.dynamicLightmaps[1].directionalTexture, 82);
    // Null is accepted together with a count of 0, which clears the realtime textures in both the
    // record and the loops' data.
    settings->SetRealtimeLightmapTextureIDs(nullptr, 0);
    EXPECT_TRUE(data.dynamicLightmaps.empty());
    EXPECT_TRUE(settings->GetSceneData().realtimeTextureIDs.empty());

    settings->SetLightmapsMode(0);
    EXPECT_EQ(data.mode2, 0);

    // The active settings gone, the loops see the defaults again.
    Forget(settings);
    Object::DeleteInstance(settings);
    EXPECT_TRUE(GetLightmapRenderData().staticLightmaps.empty());
    EXPECT_EQ(GetLightmapRenderData().mode1, 0);
}

TEST_F(LightmapSettingsObjectTest, GetGISettingsAnswersTheActiveSettingsPrivately)
{
    EXPECT_EQ(GetGISettings(), nullptr);
    MakeActive(settings);
    // The job's reference makes the record shared. GetGISettings hands out a pointer for writing,
    // so it must give the settings their own copy before it returns.
    SharedLightmapSceneData* job = settings->AcquireSceneData();
    GISettings* gi = GetGISettings();
    ASSERT_NE(gi, nullptr);
    gi->m_BounceScale = 3.0f;
    EXPECT_FLOAT_EQ(job->m_GISettings.m_BounceScale, 1.0f);
    EXPECT_FLOAT_EQ(settings->GetSceneData().m_GISettings.m_BounceScale, 3.0f);
    // The settings now point at another record than the job, which explains why 3.0 shows in one
    // and 1.0 in the other.
    EXPECT_NE(&settings->GetSceneData(), job);
    ReleaseSharedLightmapSceneData(job);
}

TEST_F(LightmapSettingsObjectTest, DecodeValuesFollowTheFirstLightmapAndTheColourSpace)
{
    // Without lightmaps there is no format to follow, and the values are the plain scale 1 and
    // exponent 1.
    ExpectVector(Vector4f(1, 1, 0, 0), settings->GetLightmapDecodeValues());
    Texture2D* rgbm = MakeTexture("rgbm");
    // With this format on the first lightmap the scale becomes 5 and the last component 1.
    rgbm->SetLightmapFormat(2);
    settings->SetLightmaps(Sets({Set(rgbm, nullptr, nullptr)}));
    ExpectVector(Vector4f(5, 1, 0, 1), settings->GetLightmapDecodeValues());
    SetActiveColorSpace(kLinearColorSpace);
    // Linear space decodes sRGB-stored lightmaps only.
    ExpectVector(Vector4f(5, 1, 0, 1), settings->GetLightmapDecodeValues());
    rgbm->SetStoredColorSpaceNoApply(1);
    // Once the texture is marked as stored in sRGB, the scale is raised to 5^2.2, about 34.5, with
    // exponent 2.2. No setter is called in between, so the values are worked out from the texture
    // at the time of the call.
    ExpectVector(Vector4f(std::pow(5.0f, 2.2f), 2.2f, 0, 1), settings->GetLightmapDecodeValues());

    // The baked texture has no say here: realtime values depend on the realtime format and the
    // colour space. Linear gives exponent 1 and gamma gives 1 / 2.2, about 0.45.
    ExpectVector(Vector4f(1, 1, 0, 0), settings->GetRealtimeLightmapDecodeValues());
    SetActiveColorSpace(kGammaColorSpace);
    ExpectVector(Vector4f(1, 1.0f / 2.2f, 0, 0), settings->GetRealtimeLightmapDecodeValues());
    // The format is static, so it applies to all settings objects until the fixture's TearDown
    // sets it back.
    LightmapSettings::SetRealtimeLightmapTextureFormat(4);
    ExpectVector(Vector4f(5, 1.0f / 2.2f, 0, 0), settings->GetRealtimeLightmapDecodeValues());
}

TEST_F(LightmapSettingsObjectTest, LightProbesNeedTheObjectAndProbeData)
{
    // A plain texture serves as the probes object, since here the probe data comes from the
    // lighting data services and not from the object.
    Texture2D* probes = MakeTexture("probes");
    EXPECT_EQ(settings->GetLightProbes(), nullptr);
    EXPECT_FALSE(settings->HasLightProbes());
    settings->SetLightProbes(probes);
    EXPECT_EQ(settings->GetLightProbes(), probes);
    // The object alone is not enough: no lighting data is supplied yet.
    EXPECT_FALSE(settings->HasLightProbes());

    LightingData data;
    data.probes.positions.push_back(Vector3f(0, 0, 0));
    s_LightingData = &data;
    // Holds until the end of the test's scope. It is declared after data and so is undone before
    // data is destroyed.
    Seam<LightingDataServices>::ScopedOverride lightingDataSeam(LightingDataServices{[] { return s_LightingData; }});
    EXPECT_TRUE(settings->HasLightProbes());
    EXPECT_FALSE(settings->HasLightProbeSecondSet());
    // The second set depends on the baked coefficients; positions alone gave false above.
    data.bakedCoefficients.resize_initialized(1);
    EXPECT_TRUE(settings->HasLightProbeSecondSet());
    // The data is still in place, yet both answers turn false, so the object and the data are both
    // required.
    settings->SetLightProbes(nullptr);
    EXPECT_FALSE(settings->HasLightProbes());
    EXPECT_FALSE(settings->HasLightProbeSecondSet());
}

TEST_F(LightmapSettingsObjectTest, ScenesOwnTheirLightmapRanges)
{
    Texture2D* a = MakeTexture("a");
    // Scene 7 gets indices 0 to 1 and scene 8 gets index 2.
    settings->AppendLightmaps(7, Sets({Set(a, nullptr, nullptr), Set(a, nullptr, nullptr)}));
    settings->AppendLightmaps(8, Sets({Set(nullptr, nullptr, nullptr)}));
    ASSERT_EQ(settings->GetLightmapRanges().size(), 2u);
    EXPECT_EQ(settings->GetLightmapRanges()[1].firstA, 2);
    EXPECT_EQ(settings->GetSceneData().bakedTextureIDs.size(), 3u);

    const uint64_t remap = settings->RemoveSceneLightmaps(7);
    // Scene 8's set stood at 2 and moves by -2 to index 0. The texture ID table shrinks along with
    // the list.
    EXPECT_EQ(LightingIndexRemapFirst(remap), 2);
    EXPECT_EQ(LightingIndexRemapShift(remap), -2);
    EXPECT_EQ(settings->GetSceneData().bakedTextureIDs.size(), 1u);
    EXPECT_EQ(settings->RemoveSceneLightmaps(99), kNoLightingIndexRemap);

    // A single-scene load: one range of the scene covering everything.
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    // One lightmap is left over from scene 8. Together with 3 systems and 2 probe sets it is about
    // to be handed to scene 4.
    mapping.GetSystems().resize_initialized(3);
    mapping.GetProbesets().resize_initialized(2);
    settings->ResetSceneRanges(4);
    ASSERT_EQ(settings->GetLightmapRanges().size(), 1u);
    EXPECT_EQ(settings->GetLightmapRanges()[0].scene, 4);
    // The range of scene 8 is replaced, not added to. In the mapping's range countA is the number
    // of systems and countB the number of probe sets.
    EXPECT_EQ(settings->GetLightmapRanges()[0].countA, 1);
    ASSERT_EQ(mapping.GetSceneRanges().size(), 1u);
    EXPECT_EQ(mapping.GetSceneRanges()[0].countA, 3);
    EXPECT_EQ(mapping.GetSceneRanges()[0].countB, 2);

    settings->SetLightmaps(dynamic_array<LightmapData>());
    mapping.GetSystems().clear();
    mapping.GetProbesets().clear();
    // With nothing to cover, no range is made at all, and the earlier ones of scene 4 are dropped.
    settings->ResetSceneRanges(5);
    EXPECT_TRUE(settings->GetLightmapRanges().empty());
    EXPECT_TRUE(mapping.GetSceneRanges().empty());
}

TEST_F(LightmapSettingsObjectTest, CopyingTakesTheLightmapsButNotTheModes)
{
    Texture2D* a = MakeTexture("a");
    LightmapSettings* other = MakeSettings();
    other->SetLightProbes(a);
    other->AppendLightmaps(3, Sets({Set(a, nullptr, nullptr)}));
    other->GetEnlightenSceneMapping().GetSystemAtlases().resize_initialized(2);
    const LightmapTextureIDs realtime[1] = {{TextureID(5), TextureID(6), TextureID(7)}};
    other->SetRealtimeLightmapTextureIDs(realtime, 1);
    // The mode and the albedo boost are set to something other than the target's values, so
    // copying them by mistake would show below.
    other->SetLightmapsMode(0);
    other->GetWritableGISettings().m_AlbedoBoost = 4.0f;

    MakeActive(settings);
    settings->CopyLightmapsFrom(*other);
    EXPECT_EQ(settings->GetLightProbes(), a);
    ASSERT_EQ(settings->GetLightmaps().size(), 1u);
    EXPECT_EQ(settings->GetLightmapRanges().size(), 1u);
    EXPECT_EQ(settings->GetEnlightenSceneMapping().GetSystemAtlases().size(), 2u);
    EXPECT_EQ(settings->GetSceneData().bakedTextureIDs[0].lightmap.m_ID, ID(a));
    // The realtime IDs live in the scene data record beside the GI settings, so the copy has to
    // pick them out and cannot take the record whole.
    ASSERT_EQ(settings->GetSceneData().realtimeTextureIDs.size(), 1u);
    EXPECT_EQ(settings->GetSceneData().realtimeTextureIDs[0].directional.m_ID, 6u);
    EXPECT_EQ(settings->GetLightmapsMode(), 1);
    EXPECT_FLOAT_EQ(settings->GetSceneData().m_GISettings.m_AlbedoBoost, 1.0f);
    // The target is the active one, so the copy also has to refresh the render loops' data.
    EXPECT_EQ(GetLightmapRenderData().staticLightmaps.size(), 1u);

    // Copying from itself must leave the list intact; emptying the target first would lose the
    // source too.
    settings->CopyLightmapsFrom(*settings);
    EXPECT_EQ(settings->GetLightmaps().size(), 1u);
}

TEST_F(LightmapSettingsObjectTest, AStoredObjectReadsBackWithItsTables)
{
    Texture2D* a = MakeTexture("a");
    settings->AppendLightmaps(1, Sets({Set(a, nullptr, nullptr)}));
    settings->SetLightmapsMode(0);
    const std::vector<uint8_t> bytes = WriteBinary(*settings);

    LightmapSettings* read = MakeSettings();
    EXPECT_EQ(ReadBinary(bytes, *read), bytes.size());
    // Texture IDs are derived from the lightmap references, so the tables are checked after this
    // call has built them.
    read->AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_EQ(read->GetLightmapsMode(), 0);
    ASSERT_EQ(read->GetSceneData().bakedTextureIDs.size(), 1u);
    EXPECT_EQ(read->GetSceneData().bakedTextureIDs[0].lightmap.m_ID, ID(a));
    // Ranges are not stored.
    EXPECT_TRUE(read->GetLightmapRanges().empty());
}

// The remap visits the mapping's renderers, the light probes and each set's
// three textures, in that order, and stores the answers only when writing
// back.
TEST_F(LightmapSettingsObjectTest, PointerRemapVisitsRenderersProbesAndTextures)
{
    // Records the IDs in the order they are visited and answers with the ID plus 1000, so a stored
    // answer is easy to tell from the original.
    struct Offsetting final : GenerateIDFunctor
    {
        int32_t GenerateInstanceID(int32_t instanceID, FieldMetaFlags) override
        {
            seen.push_back(instanceID);
            return instanceID + 1000;
        }
        std::vector<int32_t> seen;
    };
    EnlightenRendererInformation renderer;
    renderer.renderer.SetInstanceID(11);
    settings->GetEnlightenSceneMapping().GetRenderers().push_back(renderer);
    settings->GetData().m_LightProbes.SetInstanceID(12);
    settings->GetData().m_Lightmaps.resize_initialized(1);
    settings->GetData().m_Lightmaps[0].m_Lightmap.SetInstanceID(13);
    settings->GetData().m_Lightmaps[0].m_DirLightmap.SetInstanceID(14);
    settings->GetData().m_Lightmaps[0].m_ShadowMask.SetInstanceID(15);

    // The pass without writing back comes first. The second pass still sees 11 to 15, which proves
    // that the first stored nothing; in the other order it would see 1011 to 1015.
    for (const bool writeBack : {false, true})
    {
        SCOPED_TRACE(writeBack);
        Offsetting functor;
        PPtrRemapTransfer remap(kNoTransferFlags, writeBack);
        remap.SetGenerateIDFunctor(&functor);
        settings->DispatchTransferRemapPPtrs(remap);
        EXPECT_EQ(functor.seen, (std::vector<int32_t>{11, 12, 13, 14, 15}));
    }
    // Checked after both passes: 11 + 1000 = 1011, stored by the one that writes back.
    EXPECT_EQ(settings->GetEnlightenSceneMapping().GetRenderers()[0].renderer.GetInstanceID(), 1011);
    EXPECT_EQ(settings->GetData().m_LightProbes.GetInstanceID(), 1012);
    EXPECT_EQ(settings->GetData().m_Lightmaps[0].m_ShadowMask.GetInstanceID(), 1015);
}
