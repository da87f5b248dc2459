/*
 * The tests check the stored form of the lightmap settings' data and the scene data record behind
 * it. A struct with a selectable version writes older layouts, which are read through their type
 * tree to show how modes are upgraded. The current layout is written and read back with its size
 * checked. The last test holds references to the record while the settings are changed and read,
 * and expects the held records to keep their values.
 */
#include <gtest/gtest.h>

#include "Runtime/GI/LightmapSettingsData.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// Lightmap settings as an older version stored them.
struct StoredLightmapSettings
{
    // Handed to SetVersion, so one struct can pose as several stored versions.
    int version = 3;
    int32_t m_LightmapsMode = 0;
    // Leaves m_ShadowMaskMode out of the tree and the bytes when false, so that a missing field
    // can be told from a stored 0.
    bool storeShadowMaskMode = false;
    int32_t m_ShadowMaskMode = 0;
    EnlightenSceneMapping m_EnlightenSceneMapping;
    static const char* GetTypeString() { return "LightmapSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        TRANSFER(m_EnlightenSceneMapping);
        TRANSFER(m_LightmapsMode);
        if (storeShadowMaskMode)
            TRANSFER(m_ShadowMaskMode);
    }
};

// The tree is built from the same object as the bytes, so the version and the optional field in it
// match what was written.
void ReadStored(StoredLightmapSettings& stored, LightmapSettingsData& settings)
{
    TypeTree tree;
    BuildTypeTree(stored, tree);
    SafeReadValue(WriteBinary(stored), tree, settings);
}
} // namespace

TEST(LightmapSettingsData, OldVersionsAreUpgradedAsTheyRead)
{
    struct Case
    {
        int version;
        int32_t storedMode;
        bool storeShadowMaskMode;
        int32_t shadowMaskMode;
        int32_t mode;
        bool useShadowmask;
    };
    // In the version 9 cases the stored mode 0 is kept. A shadow mask mode of 2 turns
    // m_UseShadowmask on, while 0 or a missing field gives false.
    const Case cases[] = {
        {3, 0, false, 0, 1, false}, // version 3: directional whatever was stored
        {9, 0, true, 2, 0, true},   {9, 0, true, 0, 0, false}, {9, 0, false, 0, 0, false},
        {8, 2, false, 0, 1, false}, // modes above 1 become 1
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        StoredLightmapSettings stored;
        stored.version = c.version;
        stored.m_LightmapsMode = c.storedMode;
        stored.storeShadowMaskMode = c.storeShadowMaskMode;
        stored.m_ShadowMaskMode = c.shadowMaskMode;
        LightmapSettingsData settings;
        ReadStored(stored, settings);
        EXPECT_EQ(settings.GetSceneData().m_LightmapsMode, c.mode);
        EXPECT_EQ(settings.m_UseShadowmask, c.useShadowmask);
    }
}

TEST(LightmapSettingsData, BinaryFormRoundTrips)
{
    LightmapSettingsData settings;
    settings.m_Lightmaps.resize_initialized(2);
    // Set on the second entry, so the read must get the size of the first entry right to find it.
    settings.m_Lightmaps[1].m_ShadowMask.SetInstanceID(9);
    settings.m_LightProbes.SetInstanceID(4);
    // This and the albedo boost differ from the values a new record starts with, 1 and 1.0, so a
    // field that was not read would be noticed.
    settings.GetWritableSceneData().m_LightmapsMode = 0;
    settings.GetWritableSceneData().m_GISettings.m_AlbedoBoost = 2.0f;
    settings.m_UseShadowmask = false;
    const std::vector<uint8_t> bytes = WriteBinary(settings);
    // Mapping 20, probes 12, lightmaps 4 + 2 x 36, mode 4, GI settings 20, flag 1.
    EXPECT_EQ(bytes.size(), 20u + 12 + 4 + 72 + 4 + 20 + 1);

    LightmapSettingsData read;
    // ReadBinary returns how many bytes it used; equality shows that reading and writing agree on
    // the whole layout.
    EXPECT_EQ(ReadBinary(bytes, read), bytes.size());
    EXPECT_EQ(read.m_Lightmaps.size(), 2u);
    EXPECT_EQ(read.m_Lightmaps[1].m_ShadowMask.GetInstanceID(), 9);
    EXPECT_EQ(read.m_LightProbes.GetInstanceID(), 4);
    EXPECT_EQ(read.GetSceneData().m_LightmapsMode, 0);
    EXPECT_EQ(read.GetSceneData().m_GISettings.m_AlbedoBoost, 2.0f);
    EXPECT_FALSE(read.m_UseShadowmask);
}

TEST(LightmapSettingsData, AJobsRecordKeepsItsValuesWhenTheSettingsChangeOrRead)
{
    LightmapSettingsData settings;
    SharedLightmapSceneData* job = settings.AcquireSceneData();
    // The job holds a reference, so the writable access first gives the settings a copy of their
    // own. The job's bounce scale stays 1.0.
    settings.GetWritableSceneData().m_GISettings.m_BounceScale = 3.0f;
    EXPECT_EQ(job->m_GISettings.m_BounceScale, 1.0f);
    EXPECT_EQ(settings.GetSceneData().m_GISettings.m_BounceScale, 3.0f);

    // Taken from the new record, so the settings share again. The read below must also move to a
    // copy and not fill the shared record in place.
    SharedLightmapSceneData* second = settings.AcquireSceneData();
    LightmapSettingsData other;
    other.GetWritableSceneData().m_LightmapsMode = 0;
    ReadBinary(WriteBinary(other), settings);
    EXPECT_EQ(second->m_LightmapsMode, 1);
    EXPECT_EQ(settings.GetSceneData().m_LightmapsMode, 0);
    // The two pointers are different records by now, and each acquired reference is released once.
    ReleaseSharedLightmapSceneData(job);
    ReleaseSharedLightmapSceneData(second);
}
