/*
 * Checks the pass that resolves a shadow map into a screen-sized texture: which filter variant it
 * picks, what it draws, which receiver keywords it leaves on and who holds the map afterwards. The
 * fixture puts quality and graphics settings into their manager slots, and the tests change those
 * objects to steer the code. The drawing tests call RenderScreenSpaceShadows and then read the
 * recorded device calls back. Ownership of the map is probed through the pool: a request with the
 * same description can return the map only once it has been released.
 */
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"
#include "Runtime/Camera/Shadows/Tests/ShadowTestSupport.h"
#include "Runtime/GfxDevice/GfxRecordedCall.h"
#include "Runtime/Graphics/RenderTexture/RenderTextureCameraServices.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/ShaderTags.h"

using namespace ShadowTesting;

// The first argument asks for soft filtering, the second for the variant that inverts the
// projection in the pixel shader. Hard shadows without that inversion have no filter name, so the
// answer is null and callers must not treat it as a string.
TEST(ScreenSpaceShadowFilter, SoftWithoutTheDeviceFilterDrawsTheHardVariant)
{
    EXPECT_STREQ(ChooseScreenSpaceShadowFilter(true, true), "PCF_SOFT_FORCE_INV_PROJECTION_IN_PS");
    EXPECT_STREQ(ChooseScreenSpaceShadowFilter(true, false), "PCF_SOFT");
    EXPECT_STREQ(ChooseScreenSpaceShadowFilter(false, true), "HardShadow_FORCE_INV_PROJECTION_IN_PS");
    EXPECT_EQ(ChooseScreenSpaceShadowFilter(false, false), nullptr);
}

// Adds to ShadowTest the two managers the screen-space code looks up and one directional light.
// The level starts with shadows at 2 and a distance of 20, so soft shadows are allowed until a
// test lowers something.
class ScreenSpaceShadowsTest : public ShadowTest
{
protected:
    void SetUp() override
    {
        ShadowTest::SetUp();
        quality = CreateObjectFromCode<QualitySettings>();
        m_Created.push_back(quality);
        QualitySetting level;
        level.shadows = 2;
        level.shadowDistance = 20.0f;
        quality->GetLevels().push_back(level);
        // The level has to be in the list before index 0 is selected, and the manager goes into
        // its slot only after both.
        quality->SetCurrentIndexNoApply(0);
        SetManagerInSlot(kQualitySettingsSlot, quality);
        graphics = CreateObjectFromCode<GraphicsSettings>();
        m_Created.push_back(graphics);
        SetManagerInSlot(kGraphicsSettingsSlot, graphics);
        light = MakeLightData(kLightDirectional);
    }
    void TearDown() override
    {
        // The teardown order matters: the screen-space state is cleaned up while the managers, the
        // light and the base fixture still exist. Both slots are then emptied before the base
        // teardown, so that nothing can look the settings up through them while it runs.
        CleanupScreenSpaceShadows();
        light->Release();
        SetManagerInSlot(kQualitySettingsSlot, nullptr);
        SetManagerInSlot(kGraphicsSettingsSlot, nullptr);
        ShadowTest::TearDown();
    }
    QualitySettings* quality = nullptr;
    GraphicsSettings* graphics = nullptr;
    LightRenderData* light = nullptr;
};

// Soft filtering needs three things at once: shadow type 2, a device with the soft filter and a
// quality level whose shadows value is above 1. Each check takes away just one of them, so a
// failure points at the condition that broke.
TEST_F(ScreenSpaceShadowsTest, SoftShadowsNeedTheDeviceFilterAndQualityAboveOne)
{
    EXPECT_TRUE(UseSoftScreenSpaceShadows(2));
    EXPECT_FALSE(UseSoftScreenSpaceShadows(1));
    ShadowDeviceCaps caps = MakeCaps();
    caps.softFilter = false;
    {
        // The override ends with this block. The device filter is therefore back for the last
        // check, whose false answer can come only from the quality level.
        ScopedShadowDeviceCapsOverride noFilter(caps);
        EXPECT_FALSE(UseSoftScreenSpaceShadows(2));
        EXPECT_STREQ(ChooseScreenSpaceShadowFilter(UseSoftScreenSpaceShadows(2), true), "HardShadow_FORCE_INV_PROJECTION_IN_PS");
    }
    quality->GetLevels()[0].shadows = 1;
    EXPECT_FALSE(UseSoftScreenSpaceShadows(2));
}

// With the pass disabled the call answers null whether or not it is given a map, and the caller
// still holds the map it passed in. That differs from a successful mono pass, which hands the map
// back to the pool.
TEST_F(ScreenSpaceShadowsTest, ADisabledSettingWarnsOnceAnswersNullAndLeavesTheMapToTheReceivers)
{
    graphics->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).mode = BuiltinShaderSettings::kModeDisabled;
    RenderBufferManager& pool = *GetRenderBufferManager();
    RenderTexture* map = pool.GetTempTexture(256, 256, 1, kShadowMapFormatShadowmap, 1, 0, 1, 0);
    ASSERT_NE(map, nullptr);
    ShaderPassContext context(kMemShader);
    LogCapture log;
    ScreenSpaceShadowCamera camera;
    EXPECT_EQ(RenderScreenSpaceShadows(camera, *light, map, 1, 1, context, 0), nullptr);
    EXPECT_EQ(RenderScreenSpaceShadows(camera, *light, nullptr, 1, 1, context, 0), nullptr);
    const std::vector<std::string> messages = log.Messages();
    // The bound is at most one rather than exactly one: two calls must not warn twice, but the
    // test also passes if the warning was already given before the capture began.
    EXPECT_LE(std::count(messages.begin(), messages.end(), "Screenspace cascaded shadow map support is disabled in graphics settings"), 1);
    // The receivers sample the map directly: it is not back in the pool,
    // where the next request would take it while they still read it.
    RenderTexture* next = pool.GetTempTexture(256, 256, 1, kShadowMapFormatShadowmap, 1, 0, 1, 0);
    // The map is still held here, so an identical request must yield another texture. Had the call
    // released it, the pool could have handed out the same pointer.
    EXPECT_NE(next, map);
    pool.ReleaseTempBuffer(next);
    pool.ReleaseTempBuffer(map);
}

// Follows one mono resolve from start to end: the size of the target, the clear, the single quad
// with its rays, the light events around it, the receiver keywords and the return of the map to
// the pool.
TEST_F(ScreenSpaceShadowsTest, ThePassResolvesIntoAScreenTextureWithTheCornerRaysAndSwitchesReceiversToScreenSpace)
{
    Seam<RenderTextureCameraServices>::ScopedOverride renderTextureCameraServicesSeam;
    Shader* shader = BuildShader(MakeParsedShader("Screen-space shadows", {MakeSubShader({MakePass("Collect", "ALWAYS")})}));
    graphics->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).shader = PPtr<Shader>(shader);
    RenderBufferManager& pool = *GetRenderBufferManager();
    RenderTexture* map = pool.GetTempTexture(256, 256, 1, kShadowMapFormatShadowmap, 1, 0, 1, 0);
    ASSERT_NE(map, nullptr);
    ShaderPassContext context(kMemShader);
    // Switched on beforehand so that the later check proves the pass clears a stale cube keyword,
    // not merely that it never sets one.
    context.keywords.Enable(kKeywordShadowsCube);
    ScreenSpaceShadowCamera camera;
    // The corners run round the rectangle: (-,-), (+,-), (+,+), (-,+). The half sizes 57.7 and
    // 43.3 at depth 100 have the ratio 4 to 3, the same as the 320 x 240 target below.
    for (int i = 0; i < 4; ++i)
        camera.farCorners[i] = Vector3f(i == 1 || i == 2 ? 57.7f : -57.7f, i >= 2 ? 43.3f : -43.3f, 100.0f);
    // The current camera's size is 320 x 240.
    RenderTextureCameraServices& cameras = *renderTextureCameraServicesSeam;
    const RenderTextureCameraServices saved = cameras;
    cameras.currentCameraTargetSize = [](int& width, int& height)
    {
        width = 320;
        height = 240;
        return true;
    };
    // Both logs are emptied just before the call, so the counts and the exact event list below
    // cover the resolve alone.
    m_Device.ClearLog();
    m_Events.clear();
    RenderTexture* screen = RenderScreenSpaceShadows(camera, *light, map, 1, 1, context, 0);
    cameras = saved;
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetName(), std::string("Screenspace ShadowMap"));
    EXPECT_EQ(screen->GetDepthFormat(), 0);
    EXPECT_EQ(screen->GetDataWidth(), 320);
    EXPECT_EQ(screen->GetDataHeight(), 240);

    // Cleared to (1, 0, 1, 0), then one quad whose second coordinate is the
    // corner ray of each vertex.
    std::vector<Vector3f> rays;
    bool cleared = false;
    int vertices = 0;
    for (const GfxRecordedCall& call : m_Device.GetLog())
    {
        if (call.GetOperation() == kGfxOpClear && call.Get<const ColorRGBAf&>(1) == ColorRGBAf(1.0f, 0.0f, 1.0f, 0.0f))
            cleared = true;
        // Argument 0 is the texture coordinate's index and the next three are its components.
        // Index 1 carries the corner ray; index 0 is skipped here.
        if (call.GetOperation() == kGfxOpImmediateTexCoord && call.Get<int>(0) == 1)
            rays.emplace_back(call.Get<float>(1), call.Get<float>(2), call.Get<float>(3));
        if (call.GetOperation() == kGfxOpImmediateVertex)
        {
            // The vertex depth is that of the far corners, 100, so the quad lies at the same depth
            // as the rays it carries.
            EXPECT_EQ(call.Get<float>(2), 100.0f);
            ++vertices;
        }
    }
    EXPECT_TRUE(cleared);
    EXPECT_EQ(vertices, 4);
    ASSERT_EQ(rays.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rays[i], camera.farCorners[i]) << i;
    // The list is compared whole, so an extra event, a missing one or a swapped order fails. Both
    // events carry the mask -1.
    EXPECT_EQ(m_Events, (std::vector<std::string>{"event 2 mask -1", "event 3 mask -1"}));

    // Receivers read the screen texture; hard shadows, stable fit.
    EXPECT_TRUE(context.keywords.IsEnabled(kKeywordShadowsScreen));
    EXPECT_TRUE(context.keywords.IsEnabled(kKeywordShadowsSplitSpheres));
    EXPECT_FALSE(context.keywords.IsEnabled(kKeywordShadowsDepth));
    EXPECT_FALSE(context.keywords.IsEnabled(kKeywordShadowsCube));
    EXPECT_FALSE(context.keywords.IsEnabled(kKeywordShadowsSoft));

    // The map went back to the pool.
    const uint32_t created = pool.GetCreatedCount();
    EXPECT_EQ(pool.GetTempTexture(256, 256, 1, kShadowMapFormatShadowmap, 1, 0, 1, 0), map);
    EXPECT_EQ(pool.GetCreatedCount(), created);
    pool.ReleaseTempBuffer(map);
    pool.ReleaseTempBuffer(screen);
}

// Runs the resolve in two stereo modes. Both draw a quad per eye, but mode 1 gives each eye half
// of the u range and selects eyes by mask, while mode 3 spans the full range and sends the other
// eye's rays along.
TEST_F(ScreenSpaceShadowsTest, ASinglePassStereoCameraDrawsOneQuadPerEyeAndKeepsItsMap)
{
    Seam<RenderTextureCameraServices>::ScopedOverride renderTextureCameraServicesSeam;
    Shader* shader = BuildShader(MakeParsedShader("Screen-space shadows", {MakeSubShader({MakePass("Collect", "ALWAYS")})}));
    graphics->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).shader = PPtr<Shader>(shader);
    RenderBufferManager& pool = *GetRenderBufferManager();
    RenderTextureCameraServices& cameras = *renderTextureCameraServicesSeam;
    const RenderTextureCameraServices saved = cameras;
    cameras.currentCameraTargetSize = [](int& width, int& height)
    {
        width = 320;
        height = 240;
        return true;
    };
    ScreenSpaceShadowCamera camera;
    camera.singlePassStereo = true;
    // Each corner gets its own x: 0 to 3 for the first eye and 10 to 13 for the second. A ray
    // taken from the wrong eye or corner therefore cannot compare equal.
    for (int eye = 0; eye < 2; ++eye)
        for (int i = 0; i < 4; ++i)
            camera.eyeFarCorners[eye][i] = Vector3f(static_cast<float>(eye * 10 + i), 0.0f, 100.0f);
    struct Case
    {
        int mode;
        // Per eye: the u range of texture coordinate 0 and whether the other
        // eye's rays go in texture coordinate 2.
        float u0, u1;
        bool otherRays;
    };
    const Case cases[] = {{1, 0.0f, 0.5f, false}, {3, 0.0f, 1.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        RenderTexture* map = pool.GetTempTexture(256, 256, 1, kShadowMapFormatShadowmap, 1, 0, 1, 0);
        ASSERT_NE(map, nullptr);
        ShaderPassContext context(kMemShader);
        m_Device.SetSinglePassStereo(c.mode);
        m_Device.ClearLog();
        RenderTexture* screen = RenderScreenSpaceShadows(camera, *light, map, 1, 1, context, 0);
        ASSERT_NE(screen, nullptr);
        std::vector<float> firstEyeU;
        std::vector<Vector3f> rays;
        std::vector<Vector3f> others;
        std::vector<int> masks;
        int vertices = 0;
        for (const GfxRecordedCall& call : m_Device.GetLog())
        {
            // Coordinates are recorded before the vertex they belong to. The count reaches 4 after
            // the first quad, so the fifth vertex's u is already left out and only the first eye's
            // range is gathered.
            if (call.GetOperation() == kGfxOpImmediateTexCoord && call.Get<int>(0) == 0 && vertices < 4)
                firstEyeU.push_back(call.Get<float>(1));
            if (call.GetOperation() == kGfxOpImmediateTexCoord && call.Get<int>(0) == 1)
                rays.emplace_back(call.Get<float>(1), call.Get<float>(2), call.Get<float>(3));
            if (call.GetOperation() == kGfxOpImmediateTexCoord && call.Get<int>(0) == 2)
                others.emplace_back(call.Get<float>(1), call.Get<float>(2), call.Get<float>(3));
            if (call.GetOperation() == kGfxOpSetStereoEyeMask)
                masks.push_back(call.Get<int>(0));
            vertices += call.GetOperation() == kGfxOpImmediateVertex;
        }
        EXPECT_EQ(vertices, 8);
        ASSERT_EQ(rays.size(), 8u);
        // Rays are stored eye after eye, four each: index 1 is corner 1 of eye 0, and index 6 = 4
        // + 2 is corner 2 of eye 1.
        EXPECT_EQ(rays[1], camera.eyeFarCorners[0][1]);
        EXPECT_EQ(rays[6], camera.eyeFarCorners[1][2]);
        ASSERT_EQ(firstEyeU.size(), 4u);
        EXPECT_EQ(*std::min_element(firstEyeU.begin(), firstEyeU.end()), c.u0);
        EXPECT_EQ(*std::max_element(firstEyeU.begin(), firstEyeU.end()), c.u1);
        if (c.otherRays)
        {
            ASSERT_EQ(others.size(), 8u);
            // The second set is crossed over: the first quad carries eye 1's rays (x = 10 at
            // corner 0) and the second quad eye 0's (x = 0).
            EXPECT_EQ(others[0], camera.eyeFarCorners[1][0]);
            EXPECT_EQ(others[4], camera.eyeFarCorners[0][0]);
            EXPECT_TRUE(masks.empty());
        }
        else
        {
            EXPECT_TRUE(others.empty());
            // One mask per quad, 1 and then 2, followed by 3 to enable both eyes again. Without
            // the last one, later draws would reach the second eye only.
            EXPECT_EQ(masks, (std::vector<int>{1, 2, 3}));
        }
        // The stereo camera keeps its map (its receivers may sample it).
        EXPECT_NE(pool.GetTempTexture(256, 256, 1, kShadowMapFormatShadowmap, 1, 0, 1, 0), map);
        // The stereo call did not give the map back, so the release falls to the caller here,
        // unlike in the mono case.
        pool.ReleaseTempBuffer(map);
        pool.ReleaseTempBuffer(screen);
    }
    m_Device.SetSinglePassStereo(0);
    cameras = saved;
}

// Subshaders are chosen by tag value, and the answer is an index. Soft with a custom perspective
// has no match here and takes PCF_SOFT at index 1, not the hard variant at 2, while a shader
// without tags answers 0 in each case.
TEST_F(ScreenSpaceShadowsTest, EachFilterFindsItsTaggedSubShaderAndSoftWithACustomPerspectiveFallsBackToPCFSoft)
{
    // Untagged, "PCF_SOFT", "HardShadow_FORCE_INV_PROJECTION_IN_PS"; no
    // subshader for soft shadows with a custom perspective.
    const ShaderTagID filterTag = GetShaderTagID("ShadowmapFilter");
    std::vector<SerializedSubShader> subShaders;
    // The cast gives the list one element type; a bare nullptr beside string literals would leave
    // the loop's type undeducible.
    for (const char* filter : {static_cast<const char*>(nullptr), "PCF_SOFT", "HardShadow_FORCE_INV_PROJECTION_IN_PS"})
    {
        // The reference is used only within this iteration, since the next emplace_back may move
        // the vector's elements.
        SerializedSubShader& subShader = subShaders.emplace_back(MakeSubShader({MakePass("Collect", "ALWAYS")}));
        if (filter != nullptr)
            subShader.m_Tags.tags[filterTag] = GetShaderTagID(filter);
    }
    Shader* tagged = BuildShader(MakeParsedShader("Filtered screen-space shadows", subShaders));
    Shader* untagged = BuildShader(MakeParsedShader("Plain screen-space shadows", {MakeSubShader({MakePass("Collect", "ALWAYS")})}));
    const struct
    {
        bool soft;
        bool customPerspective;
        int32_t tagged;
    } cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 2}, {true, true, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "soft " << c.soft << " custom " << c.customPerspective);
        EXPECT_EQ(FindScreenSpaceShadowSubShader(*tagged, c.soft, c.customPerspective), c.tagged);
        EXPECT_EQ(FindScreenSpaceShadowSubShader(*untagged, c.soft, c.customPerspective), 0);
    }
}
