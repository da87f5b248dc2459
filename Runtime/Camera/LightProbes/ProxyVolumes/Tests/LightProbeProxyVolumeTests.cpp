/*
 * Checks the steps that take a proxy volume from its settings to a published record. A volume
 * joins the manager when its component is added to a game object; its bounds are worked out first,
 * then its grid, and the frame pass over the manager numbers the volumes and writes their records.
 * The last test follows the dirty flags that a change of the GI output sets, with and without a
 * manager.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Camera/LightProbes/ProxyVolumes/LightProbeProxyVolume.h"
#include "Runtime/Camera/LightProbes/ProxyVolumes/Tests/ProxyVolumeTestSupport.h"
#include "Runtime/Camera/RenderLoops/SceneLighting/SceneLighting.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/Transform/Transform.h"

// Proxy volumes' bounds, grids and published records with the manager made
// for the test.
namespace
{
class LightProbeProxyVolumeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureProxyVolumeClassesForTests();
        CreateLightProbeProxyVolumeManager();
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectChecked(gameObject);
        m_GameObjects.clear();
        DestroyLightProbeProxyVolumeManager();
    }
    LightProbeProxyVolume& MakeVolume(const Vector3f& position)
    {
        GameObject& gameObject = MakeTestGameObject("Volume");
        m_GameObjects.push_back(&gameObject);
        gameObject.GetTransform().SetPosition(position);
        return AddTestComponent<LightProbeProxyVolume>(gameObject);
    }

    std::vector<GameObject*> m_GameObjects;
};

TEST_F(LightProbeProxyVolumeTest, AutomaticResolutionIsTheNearestPowerOfTwoOfSizeTimesDensity)
{
    LightProbeProxyVolume& volume = MakeVolume(Vector3f(0.0f, 0.0f, 0.0f));
    // Mode 2 takes the box from m_BoundingBoxSize. At density 0.5 the axes give 5, 1.5 and 0.5,
    // which trunc(x + 0.5) turns into 5, 2 and 1; the nearest powers of two are 4, 2 and 1.
    volume.m_BoundingBoxMode = 2;
    volume.m_BoundingBoxSize = Vector3f(10.0f, 3.0f, 1.0f);
    volume.m_ProbeDensity = 0.5f;
    // The grid depends on the size of the box, so the bounds are brought up to date first.
    UpdateLightProbeProxyVolumeBounds(volume);
    UpdateLightProbeProxyVolumeResolution(volume);
    EXPECT_EQ(4, volume.resolution[0]);
    EXPECT_EQ(2, volume.resolution[1]);
    EXPECT_EQ(1, volume.resolution[2]);

    // The density is 1 here, so size itself is rounded. 3 lies midway between 2 and 4 and gives 4;
    // 100 is 36 away from 64 but 28 from 128. The limit of 32 on a custom grid does not apply to
    // this function.
    struct Case
    {
        float size;
        int expected;
    };
    // c = trunc(size + 0.5); ties between two powers go to the larger.
    for (const Case& c : {Case{0.0f, 1}, Case{1.4f, 1}, Case{2.0f, 2}, Case{3.0f, 4}, Case{5.0f, 4}, Case{6.0f, 8}, Case{100.0f, 128}})
        EXPECT_EQ(c.expected, ComputeProxyVolumeAxisResolution(c.size, 1.0f)) << c.size;
}

TEST_F(LightProbeProxyVolumeTest, CustomResolutionIsCappedAndValuesBelowTwoBecomeOne)
{
    LightProbeProxyVolume& volume = MakeVolume(Vector3f(0.0f, 0.0f, 0.0f));
    // Mode 1 starts from the three m_Resolution values: 64 is cut to 32, and 0 and 1 both end as
    // one probe.
    volume.m_ResolutionMode = 1;
    volume.m_ResolutionX = 64;
    volume.m_ResolutionY = 0;
    volume.m_ResolutionZ = 1;
    UpdateLightProbeProxyVolumeBounds(volume);
    UpdateLightProbeProxyVolumeResolution(volume);
    EXPECT_EQ(32, volume.resolution[0]);
    EXPECT_EQ(1, volume.resolution[1]);
    EXPECT_EQ(1, volume.resolution[2]);
}

TEST_F(LightProbeProxyVolumeTest, WithoutRenderersTheBoundsAreAUnitBoxAtThePosition)
{
    for (int32_t mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        LightProbeProxyVolume& volume = MakeVolume(Vector3f(3.0f, -2.0f, 5.0f));
        // With no renderer to fit, both modes fall back to half extents of 0.5, and the world box
        // follows the object's position.
        volume.m_BoundingBoxMode = mode;
        UpdateLightProbeProxyVolumeBounds(volume);
        EXPECT_EQ(Vector3f(0.5f, 0.5f, 0.5f), volume.bounds.GetExtent());
        EXPECT_EQ(Vector3f(3.0f, -2.0f, 5.0f), volume.worldBounds.GetCenter());
        EXPECT_EQ(Vector3f(0.5f, 0.5f, 0.5f), volume.worldBounds.GetExtent());
    }
}

TEST_F(LightProbeProxyVolumeTest, TheFramePassIndexesTheVolumesAndPublishesTheirRecords)
{
    LightProbeProxyVolume& a = MakeVolume(Vector3f(0.0f, 0.0f, 0.0f));
    LightProbeProxyVolume& b = MakeVolume(Vector3f(1.0f, 0.0f, 0.0f));
    // b differs from a in two modes, and the records must show it: flag is 1 for a and 0 for b,
    // and b has useProbesInstead set.
    b.m_BoundingBoxMode = 1;
    b.m_QualityMode = 1;
    LightProbeProxyVolumeManager& manager = *GetLightProbeProxyVolumeManager();
    ASSERT_EQ(2u, manager.volumes.size());
    UpdateLightProbeProxyVolumes(manager);
    EXPECT_EQ(0, a.index);
    EXPECT_EQ(1, b.index);
    ASSERT_EQ(2u, manager.records.size());
    EXPECT_EQ(1, manager.records[0].flag);
    EXPECT_EQ(0, manager.records[1].flag);
    EXPECT_EQ(1, manager.records[1].useProbesInstead);
    EXPECT_EQ(Vector3f(1.0f, 0.0f, 0.0f), manager.records[1].center);
    // A one-probe axis keeps its extents (no texel-centre enlargement).
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 0.5f), manager.records[1].extents);

    // Disabling takes the volume out of the manager and resets its index at once, with no further
    // frame pass.
    a.SetEnabled(false);
    EXPECT_EQ(1u, manager.volumes.size());
    EXPECT_EQ(-1, a.index);
}
// A change of the GI output marks every volume dirty, but not one that
// refreshes by itself while the world plays; after the manager goes the GI
// runtime tells nobody.
TEST_F(LightProbeProxyVolumeTest, GIOutputChangesMarkTheVolumesDirty)
{
    LightProbeProxyVolume& once = MakeVolume(Vector3f(0.0f, 0.0f, 0.0f));
    LightProbeProxyVolume& everyFrame = MakeVolume(Vector3f(1.0f, 0.0f, 0.0f));
    everyFrame.m_RefreshMode = 1;
    struct Case
    {
        bool playing;
        bool onceDirty;
        bool everyFrameDirty;
    };
    for (const Case& c : {Case{false, true, true}, Case{true, true, false}})
    {
        SCOPED_TRACE(c.playing);
        // This state is global, so it is set back to false after the loop; otherwise later tests
        // would run as if the world played.
        SetIsWorldPlaying(c.playing);
        once.dirty = false;
        everyFrame.dirty = false;
        EXPECT_EQ(NotifyGIOutputConsumers(), nullptr);
        EXPECT_EQ(once.dirty, c.onceDirty);
        EXPECT_EQ(everyFrame.dirty, c.everyFrameDirty);
    }
    SetIsWorldPlaying(false);
    DestroyLightProbeProxyVolumeManager();
    // The volume outlives this manager, and its flag must stay clear because the notification has
    // no one left to pass it on.
    once.dirty = false;
    NotifyGIOutputConsumers();
    EXPECT_FALSE(once.dirty);
    // TearDown destroys the volumes and then a manager, so the test puts one back.
    CreateLightProbeProxyVolumeManager();
}
} // namespace
