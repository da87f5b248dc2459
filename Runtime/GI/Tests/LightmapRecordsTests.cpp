/*
 * The tests check how scenes' lightmap sets are appended to and removed from a shared list, how
 * older stored layouts are read, and how the scene data record is shared between holders. The
 * append and remove tests pass a lightmap list together with a range list, which must stay in step
 * because a range's start and count refer to positions in the lightmap list. The version tests
 * write bytes through small structs with the old layout and read them into the current types. The
 * last two tests work on a reference-counted record, where every acquired reference is released by
 * hand.
 */
#include <gtest/gtest.h>

#include "Runtime/GI/LightmapData.h"
#include "Runtime/GI/SharedLightmapSceneData.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// Numbers the sets through m_Lightmap's instance ID, 1 for the first and count for the last, so a
// test can tell which set ended up at an index after a removal.
dynamic_array<LightmapData> Sets(size_t count)
{
    dynamic_array<LightmapData> sets;
    sets.resize_initialized(count);
    for (size_t i = 0; i < count; ++i)
        sets[i].m_Lightmap.SetInstanceID(static_cast<InstanceID>(i + 1));
    return sets;
}

// GI settings as version 1 stored them.
struct GISettingsVersion1
{
    // Differs from the 1.0 that a new record holds, so finding 2.0 after the read proves the value
    // came from the stored bytes.
    float m_BounceScale = 2.0f;
    float m_IndirectOutputScale = 1.0f;
    float m_AlbedoBoost = 1.0f;
    bool m_EnableBakedLightmaps = true;
    bool m_EnableRealtimeLightmaps = true;
    bool m_DynamicEnv = true;
    // Not transferred itself: it decides whether m_DynamicEnv is written at all. The type tree and
    // the bytes both come from Transfer, so when it is false the field is absent from both.
    bool storeDynamicEnv = true;
    static const char* GetTypeString() { return "GISettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        TRANSFER(m_BounceScale);
        TRANSFER(m_IndirectOutputScale);
        TRANSFER(m_AlbedoBoost);
        TRANSFER(m_EnableBakedLightmaps);
        TRANSFER(m_EnableRealtimeLightmaps);
        if (storeDynamicEnv)
            TRANSFER(m_DynamicEnv);
        // The bools before this take one byte apiece, so the stream is padded back to its
        // alignment after them.
        transfer.Align();
    }
};

// Two textures and no shadow mask, under the type name LightmapData. The field names matter,
// because the reader finds its values through the type tree built from this struct.
struct LightmapDataVersion1
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;
    static const char* GetTypeString() { return "LightmapData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        TRANSFER(m_Lightmap);
        TRANSFER(m_IndirectLightmap);
    }
};

// Builds the tree and the bytes from the same object, so they describe the same layout. The reader
// needs the tree to see which version and fields were stored; the bytes alone would be taken for
// the current layout.
template <class Stored, class Target> void ReadAsStored(Stored& stored, Target& target)
{
    TypeTree tree;
    BuildTypeTree(stored, tree);
    SafeReadValue(WriteBinary(stored), tree, target);
}
} // namespace

TEST(LightmapSets, AppendStopsAtTheLimitWithItsMessage)
{
    struct Case
    {
        size_t held;
        bool accepted;
    };
    // Ten sets are added to both: 65523 + 10 = 65533 just meets the limit, while 65524 + 10 =
    // 65534 passes it by one.
    for (const Case& c : {Case{65523, true}, Case{65524, false}})
    {
        SCOPED_TRACE(c.held);
        dynamic_array<LightmapData> lightmaps = Sets(c.held);
        dynamic_array<SceneLightingRange> ranges;
        LogCapture log;
        EXPECT_EQ(AppendSceneLightmaps(lightmaps, ranges, 3, Sets(10)), c.accepted);
        // A refused append is all or nothing: no set is added up to the limit, and no range is
        // recorded.
        EXPECT_EQ(lightmaps.size(), c.accepted ? 65533u : c.held);
        EXPECT_EQ(ranges.size(), c.accepted ? 1u : 0u);
        if (c.accepted)
        {
            EXPECT_TRUE(log.Messages().empty());
            // The new range starts at the old list size, and its count is the number of sets
            // appended.
            EXPECT_EQ(ranges[0].firstA, 65523);
            EXPECT_EQ(ranges[0].countA, 10);
        }
        else
        {
            ASSERT_EQ(log.Messages().size(), 1u);
            EXPECT_EQ(log.Messages()[0], "Can't append 10 lightmaps, since that would exceed the 65533 lightmaps limit. ");
        }
    }
}

TEST(LightmapSets, EmptyAppendAddsNoRange)
{
    dynamic_array<LightmapData> lightmaps = Sets(2);
    dynamic_array<SceneLightingRange> ranges;
    // False here means that nothing was appended, the same answer as for a refused append. A range
    // with a count of zero is not recorded.
    EXPECT_FALSE(AppendSceneLightmaps(lightmaps, ranges, 1, Sets(0)));
    EXPECT_EQ(lightmaps.size(), 2u);
    EXPECT_TRUE(ranges.empty());
}

TEST(LightmapSets, RemovingARangeReportsTheShiftOfLaterSets)
{
    dynamic_array<LightmapData> lightmaps;
    dynamic_array<SceneLightingRange> ranges;
    // The three appends give scene 1 the indices 0 to 1, scene 2 the indices 2 to 4 and scene 3
    // the indices 5 to 8.
    AppendSceneLightmaps(lightmaps, ranges, 1, Sets(2));
    AppendSceneLightmaps(lightmaps, ranges, 2, Sets(3));
    AppendSceneLightmaps(lightmaps, ranges, 3, Sets(4));

    // Scene 9 owns no range, so nothing is removed and the result tells callers that no index has
    // to change.
    EXPECT_EQ(RemoveSceneLightmaps(lightmaps, ranges, 9), kNoLightingIndexRemap);
    const uint64_t middle = RemoveSceneLightmaps(lightmaps, ranges, 2);
    // The first index is in the numbering from before the removal: scene 2 ended at 2 + 3 = 5, so
    // indices from 5 on move by -3.
    EXPECT_EQ(LightingIndexRemapFirst(middle), 5);
    EXPECT_EQ(LightingIndexRemapShift(middle), -3);
    EXPECT_EQ(lightmaps.size(), 6u);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[1].scene, 3);
    // Scene 3's range moves with its sets, from 5 to 5 - 3 = 2.
    EXPECT_EQ(ranges[1].firstA, 2);
    EXPECT_EQ(lightmaps[2].m_Lightmap.GetInstanceID(), 1); // the third scene's first set

    // Scene 3 is now last, so its sets go without moving others and there is no shift to report.
    EXPECT_EQ(RemoveSceneLightmaps(lightmaps, ranges, 3), kNoLightingIndexRemap);
    const uint64_t only = RemoveSceneLightmaps(lightmaps, ranges, 1);
    // With nothing left behind the removed range, the packed result reads as first index -1 and
    // shift 0.
    EXPECT_EQ(LightingIndexRemapFirst(only), -1);
    EXPECT_EQ(LightingIndexRemapShift(only), 0);
    EXPECT_TRUE(lightmaps.empty());
    EXPECT_TRUE(ranges.empty());
}

TEST(LightmapSets, VersionOneDirectionalMapWasTheIndirectLightmap)
{
    LightmapDataVersion1 stored;
    stored.m_Lightmap.SetInstanceID(4);
    stored.m_IndirectLightmap.SetInstanceID(5);
    LightmapData read;
    ReadAsStored(stored, read);
    EXPECT_EQ(read.m_Lightmap.GetInstanceID(), 4);
    EXPECT_EQ(read.m_DirLightmap.GetInstanceID(), 5);
    // The old layout had no shadow mask, so the reference stays empty.
    EXPECT_EQ(read.m_ShadowMask.GetInstanceID(), 0);
    EXPECT_EQ(WriteBinary(read).size(), 36u);
}

TEST(GISettingsTransfer, EnvironmentModeOneWithoutBakedLightmapsIsStoredAsZero)
{
    GISettings settings;
    settings.m_EnvironmentLightingMode = 1;
    settings.m_EnableBakedLightmaps = false;
    settings.m_AlbedoBoost = 3.0f;
    const std::vector<uint8_t> bytes = WriteBinary(settings);
    EXPECT_EQ(bytes.size(), 20u);
    GISettings read;
    // A value that neither the settings nor the stored form holds, so reading back 0 shows the
    // field was really overwritten.
    read.m_EnvironmentLightingMode = 7;
    ReadBinary(bytes, read);
    EXPECT_EQ(read.m_EnvironmentLightingMode, 0u);
    EXPECT_EQ(read.m_AlbedoBoost, 3.0f);
    EXPECT_FALSE(read.m_EnableBakedLightmaps);
    // The settings themselves keep their mode.
    EXPECT_EQ(settings.m_EnvironmentLightingMode, 1u);

    // With baked lightmaps on again the same mode 1 is written as it is, so the replacement
    // depends on that flag and happens while writing.
    settings.m_EnableBakedLightmaps = true;
    ReadBinary(WriteBinary(settings), read);
    EXPECT_EQ(read.m_EnvironmentLightingMode, 1u);
}

TEST(GISettingsTransfer, VersionOneDynamicEnvironmentGivesTheMode)
{
    struct Case
    {
        bool stored;
        bool dynamicEnv;
        uint32_t mode;
    };
    // A stored true gives mode 0 and a stored false gives mode 1. With the field absent the result
    // is 0.
    for (const Case& c : {Case{true, true, 0}, Case{true, false, 1}, Case{false, false, 0}})
    {
        GISettingsVersion1 stored;
        stored.storeDynamicEnv = c.stored;
        stored.m_DynamicEnv = c.dynamicEnv;
        GISettings read;
        // Preset to 5 so that the case without the field shows the mode being set to 0, not left
        // as it was.
        read.m_EnvironmentLightingMode = 5;
        ReadAsStored(stored, read);
        EXPECT_EQ(read.m_EnvironmentLightingMode, c.mode) << c.stored << c.dynamicEnv;
        EXPECT_EQ(read.m_BounceScale, 2.0f);
    }
}

TEST(SharedLightmapSceneData, AJobsCopyStaysAsItWasWhenTheSettingsChange)
{
    SharedLightmapSceneData* settings = CreateSharedLightmapSceneData();
    settings->bakedTextureIDs.push_back({TextureID(3), TextureID(4), TextureID(5)});
    SharedLightmapSceneData* job = AcquireSharedLightmapSceneData(settings);

    // Two holders share the record, so this points settings at a copy of its own and gives up its
    // reference to the old one, which stays with the job. Writing before this call would change
    // the job's values too.
    UnshareLightmapSceneData(settings);
    ASSERT_NE(settings, job);
    settings->m_GISettings.m_BounceScale = 4.0f;
    settings->bakedTextureIDs[0].lightmap = TextureID(9);
    EXPECT_EQ(job->m_GISettings.m_BounceScale, 1.0f);
    EXPECT_EQ(job->bakedTextureIDs[0].lightmap, TextureID(3));
    // The copy took over the texture IDs, so the entries not written since still match.
    EXPECT_EQ(settings->bakedTextureIDs[0].shadowMask, TextureID(5));
    EXPECT_EQ(job->refCount.load(), 1);
    EXPECT_EQ(settings->refCount.load(), 1);

    // Held only by the settings: changed in place.
    SharedLightmapSceneData* before = settings;
    // With a count of 1 there is nobody to protect, so no copy is made and the pointer stays the
    // same.
    UnshareLightmapSceneData(settings);
    EXPECT_EQ(settings, before);
    // After the split these are two records with one reference apiece, so both need their own
    // release.
    ReleaseSharedLightmapSceneData(job);
    ReleaseSharedLightmapSceneData(settings);
}

TEST(SharedLightmapSceneData, LegacyModeTwoKeepsBakedLightmapsOnly)
{
    SharedLightmapSceneData* record = CreateSharedLightmapSceneData();
    EXPECT_EQ(record->m_LightmapsMode, 1);
    // Mode 2 is turned into the two GI flags, baked on and realtime off, and the field itself then
    // goes to 1.
    record->legacyMode = 2;
    ApplyLegacyLightmapModeFixUp(*record);
    EXPECT_EQ(record->legacyMode, 1);
    EXPECT_TRUE(record->m_GISettings.m_EnableBakedLightmaps);
    EXPECT_FALSE(record->m_GISettings.m_EnableRealtimeLightmaps);
    ReleaseSharedLightmapSceneData(record);
}
