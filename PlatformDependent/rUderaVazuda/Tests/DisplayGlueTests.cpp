/*
 * Checks the answers the engine gives about a display's surfaces: sample count, sRGB, depth and
 * gamut flags, surface creation, and what happens to cameras when a display goes away. The
 * settings and surface tests call plain functions and need no scene. The fixture registers the
 * classes it needs, builds game objects with cameras and destroys those objects again after each
 * test. The quality settings reach the queries through a global manager slot, so the test that
 * fills the slot also empties it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "PlatformDependent/rUderaVazuda/DisplayGlue.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "PlatformDependent/rUderaVazuda/Tests/TextureMesaTestSupport.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Math/ColorSpace.h"

// The engine's answers to the shell's surface questions and a display's
// disconnection.
namespace
{
// Values above 4 come down to 4 and values below 1 come up to 1, so 8 gives 4 and -3 gives 1,
// while 2 passes unchanged.
TEST(DisplayGlueSettings, AntiAliasingIsClampedToOneToFour)
{
    const struct
    {
        int value;
        int samples;
    } cases[] = {{8, 4}, {4, 4}, {2, 2}, {1, 1}, {0, 1}, {-3, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(ClampDisplayAntiAliasing(c.value), c.samples) << c.value;
    // No quality settings in this test world.
    ASSERT_EQ(GetQualitySettings(), nullptr);
    // With no settings object to read, the sample count falls back to 1.
    EXPECT_EQ(GetDisplayAntiAliasingSamples(), 1);
}

TEST(DisplayGlueSettings, SRGBExactlyWhenLinearAndNeitherMemorylessNorWideColour)
{
    SetActiveColorSpace(kLinearColorSpace);
    EXPECT_TRUE(GetDisplaySRGB());
    SetActiveColorSpace(kGammaColorSpace);
    EXPECT_FALSE(GetDisplaySRGB());
    EXPECT_FALSE(DisplayDeviceSupportsMemoryless());
    EXPECT_FALSE(GetDisplayMemorylessDepth());
    EXPECT_FALSE(IsDisplayWideColorSupported());
    // Only gamut 0 is usable, which agrees with the 0 reported below as the display's gamut and
    // with wide colour being off.
    const struct
    {
        int gamut;
        bool usable;
    } gamuts[] = {{0, true}, {3, false}, {1, false}, {-1, false}};
    for (const auto& g : gamuts)
        EXPECT_EQ(IsDisplayColorGamutUsable(g.gamut), g.usable) << g.gamut;
    EXPECT_EQ(GetDisplayColorGamut(), 0);
    EXPECT_FALSE(GetDisplayWideColor());
}

TEST(DisplayGlueSurfaces, WithoutTheOpenGLESDeviceNoSurfaceIsMade)
{
    RenderSurfaceBase existing{};
    EXPECT_EQ(WrapDisplayGLSurface(nullptr, true, 0, 5, 0x8058, 8, 6, 1), nullptr);
    EXPECT_EQ(WrapDisplayGLSurface(&existing, false, 0, 5, 0x88F0, 8, 6, 1), nullptr);
    EXPECT_EQ(MakeDisplayDummyDepthSurface(nullptr, 8, 6), nullptr);
    // Destroying a null surface has to return quietly; reaching the end of the test is the check.
    DestroyDisplayGLSurface(nullptr);
}

class DisplayGlueCameraTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureCameraClassForMesaTests();
        // The function-local static runs the registration once per process, however many tests use
        // the fixture. The class has to be registered before InitializeTypeRegistry runs.
        static const bool registered = []
        {
            VELTO_ENSURE_CLASS_FOR_TESTS(QualitySettings, "Core");
            InitializeTypeRegistry();
            return true;
        }();
        (void)registered;
    }
    void TearDown() override
    {
        // Only the game objects are recorded for destruction, because each camera was added to one
        // of them as a component.
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectImmediate(gameObject);
    }
    Camera& MakeCamera(const char* name)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_GameObjects.push_back(gameObject);
        Camera* camera = CreateObjectFromCode<Camera>();
        gameObject->AddComponentInternal(camera);
        return *camera;
    }

    std::vector<GameObject*> m_GameObjects;
};

TEST_F(DisplayGlueCameraTest, QualityLevelsGiveTheClampedSamples)
{
    QualitySettings* settings = CreateObjectFromCode<QualitySettings>();
    // The sample query finds the settings through this slot. The slot is emptied again before the
    // object is deleted, or it would keep pointing at freed memory.
    SetManagerInSlot(kQualitySettingsSlot, settings);
    settings->GetLevels().resize_initialized(2);
    // Level 0 holds 8 and is clamped to 4. Level 1 is used twice, so the query must read the
    // current value each time: 0 gives 1, then 2 gives 2.
    const struct
    {
        int level;
        int antiAliasing;
        int samples;
    } cases[] = {{0, 8, 4}, {1, 0, 1}, {1, 2, 2}};
    for (const auto& c : cases)
    {
        settings->GetLevels()[static_cast<size_t>(c.level)].antiAliasing = c.antiAliasing;
        settings->SetCurrentIndexNoApply(c.level);
        EXPECT_EQ(GetDisplayAntiAliasingSamples(), c.samples) << c.antiAliasing;
    }
    // The current index is still 1 while the list is empty, so the query must not index into it
    // and answers 1.
    settings->GetLevels().clear();
    EXPECT_EQ(GetDisplayAntiAliasingSamples(), 1);
    SetManagerInSlot(kQualitySettingsSlot, nullptr);
    Object::DeleteInstance(settings);
}

// One camera uses the display's colour and depth, one only its depth, and one neither. A match on
// either surface is enough to detach a camera, and the third must keep its own target.
TEST_F(DisplayGlueCameraTest, CamerasOnADisconnectedDisplayDrawToNoTarget)
{
    RenderSurfaceBase displayColor{};
    RenderSurfaceBase displayDepth{};
    RenderSurfaceBase otherColor{};
    Camera& onDisplay = MakeCamera("OnDisplay");
    Camera& depthOnly = MakeCamera("DepthOnDisplay");
    Camera& elsewhere = MakeCamera("Elsewhere");
    RenderSurfaceBase* color = &displayColor;
    RenderSurfaceBase* other = &otherColor;
    onDisplay.SetTargetBuffers(1, &color, &displayDepth, nullptr);
    depthOnly.SetTargetBuffers(1, &other, &displayDepth, nullptr);
    elsewhere.SetTargetBuffers(1, &other, nullptr, nullptr);

    DetachCamerasFromDisplaySurfaces(&displayColor, &displayDepth);
    // The check is only that the display's surface is gone, not which buffer took its place.
    EXPECT_NE(onDisplay.GetTargetColorBuffer(0), &displayColor);
    EXPECT_NE(depthOnly.GetTargetDepthBuffer(), &displayDepth);
    EXPECT_EQ(elsewhere.GetTargetColorBuffer(0), &otherColor);
    EXPECT_EQ(onDisplay.GetTargetTexture(), nullptr);
}
} // namespace
