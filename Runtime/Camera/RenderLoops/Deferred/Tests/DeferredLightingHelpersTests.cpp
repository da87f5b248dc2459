/*
 * Checks the helpers that the deferred paths share: the mapping of layers to stencil bits, the
 * choice of a light's volume, the depth copy, the list of shadowed lights and the light's cookie.
 * The mapping and geometry checks are plain calls on values. The others need a fixture that makes
 * the render buffer pool and publishes a camera stack, because the temporary textures are kept per
 * stack. The shadow tests replace the cache and the caster culling with counting functions, so
 * that each started job can be matched with its release.
 */
#include <gtest/gtest.h>

#include "Runtime/Camera/Camera/CameraStack.h"
#include "Runtime/Camera/RenderLoops/Deferred/DeferredLightingHelpers.h"
#include "Runtime/Camera/RenderLoops/Forward/Tests/ForwardLoopTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceOperations.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Shaders/Material/Material.h"

using namespace ForwardLoopTesting;

namespace
{
TEST(DeferredLayerStencil, OnlyTheFirstFourLayersOfTheMaskGetStencilBits)
{
    LayerStencilMap map;
    // Bits are handed out in ascending layer order from bit 3 down to bit 0, so layers 2, 5, 9 and
    // 12 use them up and layer 20 gets -1.
    BuildLayerStencilMap(map, (1u << 2) | (1u << 5) | (1u << 9) | (1u << 12) | (1u << 20));
    // The count covers all the layers in the mask, including the fifth, which owns no bit; it must
    // not be read as the number of bits in use.
    EXPECT_EQ(map.count, 5);
    EXPECT_EQ(map.stencilBits[2], 3);
    EXPECT_EQ(map.stencilBits[5], 2);
    EXPECT_EQ(map.stencilBits[9], 1);
    EXPECT_EQ(map.stencilBits[12], 0);
    EXPECT_EQ(map.stencilBits[20], -1);
    // A layer that was never in the mask reads -1 as well, so -1 does not tell it apart from a
    // layer that came too late for a bit.
    EXPECT_EQ(map.stencilBits[0], -1);
}

TEST(DeferredLayerStencil, ALightMasksOnlyTheExcludedLayersThatOwnABit)
{
    LayerStencilMap map;
    BuildLayerStencilMap(map, (1u << 2) | (1u << 5) | (1u << 9) | (1u << 12) | (1u << 20));
    struct Case
    {
        uint32_t cullingMask;
        uint32_t stencil;
    };
    // The result has the bits of the layers a light leaves out: without layers 2 and 12 it is 8 |
    // 1 = 9, and a light that leaves out everything gets all four bits, 15.
    const Case cases[] = {
        {0xFFFFFFFFu, 0u},     // every layer: nothing excluded
        {~(1u << 5), 1u << 2}, // layer 5 owns bit 2
        {~((1u << 2) | (1u << 12)), (1u << 3) | 1u},
        {~(1u << 20), 0u}, // the fifth layer has no bit
        {~(1u << 7), 0u},  // a layer outside the map
        {0u, 0xFu},        // no layer at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(LightCullingMaskToStencilMask(c.cullingMask, map), c.stencil) << std::hex << c.cullingMask;
}

TEST(DeferredLayerStencil, ExcludedLayersAreTheComplementOfTheNonZeroMasks)
{
    dynamic_array<VisibleLight> lights(kMemTempAlloc);
    EXPECT_EQ(GetLightsExcludedLayers(lights), 0u);
    lights.push_back(VisibleLight());
    // A light with an empty mask is skipped; its complement would name all 32 layers as excluded.
    lights.back().cullingMask = 0;
    EXPECT_EQ(GetLightsExcludedLayers(lights), 0u);
    lights.push_back(VisibleLight());
    lights.back().cullingMask = ~(1u << 3);
    lights.push_back(VisibleLight());
    lights.back().cullingMask = ~(1u << 8);
    // The exclusions of the lights are joined, so one light leaving out a layer is enough to put
    // it in the result.
    EXPECT_EQ(GetLightsExcludedLayers(lights), (1u << 3) | (1u << 8));
}

TEST(DeferredLightGeometry, EachLightKindGetsItsGeometry)
{
    struct Case
    {
        int32_t type;
        float rectHeight;
        uint32_t flags;
        LightGeometryKind kind;
    };
    // The limit between the two spheres is a screen height of 0.25, which still belongs to the
    // plain one. The height does not matter for the spot light, and the flag turns even a small
    // point light into a quad.
    const Case cases[] = {
        {kLightDirectional, 1.0f, 0, kLightGeometryQuad},
        {kLightRectangle, 0.1f, 0, kLightGeometryQuad},
        {kLightPoint, 0.25f, 0, kLightGeometrySphere},
        {kLightPoint, 0.2501f, 0, kLightGeometryFinerSphere},
        {kLightPoint, 0.1f, kLightGeometryAsQuad, kLightGeometryQuad},
        {kLightSpot, 0.9f, 0, kLightGeometryPyramid},
    };
    for (const Case& c : cases)
    {
        VisibleLight light;
        light.lightType = c.type;
        light.range = 4.0f;
        light.screenRects[0] = Rectf(0.1f, 0.1f, 0.2f, c.rectHeight);
        Matrix4x4f matrix;
        EXPECT_EQ(ChooseLightGeometry(light, Vector3f(1.0f, 2.0f, 3.0f), Matrix4x4f::identity, c.flags, matrix), c.kind)
            << c.type << " " << c.rectHeight;
    }
}

TEST(DeferredLightGeometry, VolumesAreScaledByTheRange)
{
    LightRenderData* data = LightRenderData::Create(kMemTempAlloc);
    data->cotanHalfSpotAngle = 2.0f;
    VisibleLight spot;
    spot.lightType = kLightSpot;
    spot.range = 4.0f;
    spot.lightData = data;
    Matrix4x4f lightMatrix;
    lightMatrix.SetTranslate(Vector3f(0.0f, 1.0f, 0.0f));
    Matrix4x4f matrix;
    ASSERT_EQ(ChooseLightGeometry(spot, Vector3f(0.0f, 1.0f, 0.0f), lightMatrix, 0, matrix), kLightGeometryPyramid);
    // The pyramid's depth is the range, 4, and its half width is the range over the cotangent, 4 /
    // 2 = 2. The corner (1, 1, 1) becomes (2, 2, 4), and the light's translation lifts y to 3.
    const Vector3f corner = matrix.MultiplyPoint3(Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(corner.x, 2.0f);
    EXPECT_FLOAT_EQ(corner.y, 3.0f);
    EXPECT_FLOAT_EQ(corner.z, 4.0f);

    VisibleLight point;
    point.lightType = kLightPoint;
    point.range = 3.0f;
    ASSERT_EQ(ChooseLightGeometry(point, Vector3f(1.0f, 2.0f, 3.0f), Matrix4x4f::identity, 0, matrix), kLightGeometrySphere);
    // The sphere is scaled by the range and moved to the position argument, as the light matrix is
    // the identity here: 2 + 1 * 3 = 5 for y.
    const Vector3f top = matrix.MultiplyPoint3(Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(top.x, 1.0f);
    EXPECT_FLOAT_EQ(top.y, 5.0f);
    EXPECT_FLOAT_EQ(top.z, 3.0f);
    data->Release();
}

// Adds the render buffer pool and a published camera stack to the forward loop's fixture. Teardown
// runs the other way round: the temporaries go back while their stack and pool still exist, then
// the stack is withdrawn and the pool destroyed.
class DeferredHelpersTest : public ForwardLoopTest
{
protected:
    void SetUp() override
    {
        ForwardLoopTest::SetUp();
        CreateRenderBufferManager();
        m_Stack.InitFromCamera(*camera);
        GetRenderManager().SetCurrentCameraAndStack(camera, &m_Stack);
    }
    void TearDown() override
    {
        ResetDeferredLightTextureCache();
        ReleaseBuiltinTempTextures(m_Stack);
        GetRenderManager().SetCurrentCameraAndStack(nullptr, nullptr);
        // The pool's textures go while the device that made them is there.
        DestroyRenderBufferManager();
        ForwardLoopTest::TearDown();
    }

    CameraStackRenderingState m_Stack;
};

TEST_F(DeferredHelpersTest, AMetalDeviceMakesNoDeferredDepthCopy)
{
    m_Device.SetRenderer(kGfxRendererMetal);
    RenderTexture* texture = nullptr;
    // Starts with a value other than the default, so the check below proves that the refused copy
    // resets the ID and does not just leave it alone.
    TextureID textureID(7);
    EXPECT_FALSE(CreateDeferredDepthCopy(m_Device, 2, texture, textureID));
    EXPECT_EQ(texture, nullptr);
    EXPECT_TRUE(textureID == TextureID());
    EXPECT_EQ(m_Device.CountCalls(kGfxOpResolveDepthIntoTexture), 0);
    EXPECT_EQ(GetBuiltinTempTextureIfCreated(m_Stack, kBuiltinTempDeferredDepth), nullptr);
}

TEST_F(DeferredHelpersTest, AnOpenGLESDeviceCopiesTheDepthIntoDeferredDepth)
{
    m_Device.SetRenderer(kGfxRendererOpenGLES3x);
    RenderTexture* texture = nullptr;
    TextureID textureID;
    ASSERT_TRUE(CreateDeferredDepthCopy(m_Device, 2, texture, textureID));
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), "Deferred Depth");
    EXPECT_EQ(texture->GetSettings().m_FilterMode, 0);
    EXPECT_TRUE(textureID == texture->GetTextureID());
    EXPECT_EQ(m_Device.CountCalls(kGfxOpResolveDepthIntoTexture), 1);
}

// A cache that knows only the light with the owner id 42; a job is counted.
int s_JobsStarted = 0;
int s_JobsReleased = 0;
// Its address alone matters: the test cache answers it as the map, and the tests compare pointers.
int s_CachedMarker = 0;
void* FindTestCachedMap(ShadowCache*, const VisibleLight& light)
{
    return light.lightData != nullptr && light.lightData->ownerInstanceID == InstanceID(42) ? &s_CachedMarker : nullptr;
}
// The handle only has to be non-null, as that is how a started job is told from none; the release
// function does not look at it.
void* StartTestJob(const VisibleLight&, CullResults&, const Vector3f&, const Vector3f&)
{
    ++s_JobsStarted;
    return &s_JobsStarted;
}
void ReleaseTestJob(void*)
{
    ++s_JobsReleased;
}

class DeferredShadowedLightsTest : public DeferredHelpersTest
{
    Seam<ForwardShadowServices>::ScopedOverride m_ShadowServicesSeam;

protected:
    void SetUp() override
    {
        DeferredHelpersTest::SetUp();
        // The counters are shared by all tests in the file, so they start from zero for each one.
        s_JobsStarted = 0;
        s_JobsReleased = 0;
        m_ShadowServicesSeam->findCachedShadowMap = &FindTestCachedMap;
        m_ShadowServicesSeam->startCasterCulling = &StartTestJob;
        m_ShadowServicesSeam->releaseCasterCulling = &ReleaseTestJob;
        // The main light (directional), a shadowed point light with casters,
        // a cached shadowed point light and one without shadows.
        s_Point.lightData->ownerInstanceID = InstanceID(42);
        // The main light is expected at index 0 of the visible lights, so it has to be pushed
        // first below.
        results->lightsBlock.hasMainLight = 1;
        VisibleLight main = s_Directional;
        main.castsVisibleShadows = 1;
        main.shadowedLightIndex = 0;
        VisibleLight casting = s_SecondPoint;
        casting.castsVisibleShadows = 1;
        casting.shadowedLightIndex = 1;
        VisibleLight cached = s_Point;
        cached.castsVisibleShadows = 1;
        cached.shadowedLightIndex = -1;
        VisibleLight plain = s_SecondPoint;
        // The tests index this order, and the prepared list points into this array, so nothing may
        // be pushed after the preparation.
        for (const VisibleLight& light : {main, casting, cached, plain})
            results->visibleLights.push_back(light);
    }
    void TearDown() override
    {
        results->visibleLights.clear();
        DeferredHelpersTest::TearDown();
    }
    void SetShadows(int32_t shadows) { quality->GetLevels()[0].shadows = shadows; }
};

TEST_F(DeferredShadowedLightsTest, ShadowedLightsStartJobsOrTakeCachedMapsAndTheMainLightComesApart)
{
    SetShadows(2);
    DeferredShadowedLights list;
    PrepareDeferredShadowedLights(list, *results, nullptr, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    // Four visible lights less the main one, which is held apart in mainLight; the entries
    // therefore run one behind the visible lights.
    ASSERT_EQ(list.lights.size(), 3u);
    EXPECT_EQ(list.lights[0].light, &results->visibleLights[1]);
    EXPECT_NE(list.lights[0].shadowJob, nullptr);
    EXPECT_EQ(list.lights[1].cachedShadowMap, &s_CachedMarker);
    EXPECT_EQ(list.lights[1].shadowJob, nullptr);
    EXPECT_EQ(list.lights[2].shadowJob, nullptr);
    EXPECT_EQ(list.lights[2].cachedShadowMap, nullptr);
    ASSERT_TRUE(list.hasMainLight);
    EXPECT_EQ(list.mainLight.light, &results->visibleLights[0]);
    EXPECT_NE(list.mainLight.shadowJob, nullptr);
    // One job for the main light and one for the casting point light. The cached light needs none,
    // and the plain light asks for no shadow.
    EXPECT_EQ(s_JobsStarted, 2);
    ReleaseDeferredShadowedLights(list);
    // Each started job is released exactly once, and the list is left empty for another
    // preparation.
    EXPECT_EQ(s_JobsReleased, 2);
    EXPECT_TRUE(list.lights.empty());
    EXPECT_FALSE(list.hasMainLight);
}

TEST_F(DeferredShadowedLightsTest, QualityShadowsOffStartsNoJobButStillUsesCachedMaps)
{
    SetShadows(0);
    DeferredShadowedLights list;
    PrepareDeferredShadowedLights(list, *results, nullptr, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    ASSERT_EQ(list.lights.size(), 3u);
    EXPECT_EQ(s_JobsStarted, 0);
    EXPECT_EQ(list.lights[0].shadowJob, nullptr);
    // The cache is asked whatever the quality setting says; the setting of 0 stops new caster
    // culling only.
    EXPECT_EQ(list.lights[1].cachedShadowMap, &s_CachedMarker);
    EXPECT_EQ(list.mainLight.shadowJob, nullptr);
    ReleaseDeferredShadowedLights(list);
    EXPECT_EQ(s_JobsReleased, 0);
}

TEST_F(DeferredHelpersTest, ALightWithoutACookieTakesTheSpotCookie)
{
    Shader* shader = CreateObjectFromCode<Shader>();
    created.push_back(shader);
    Material* material = Material::CreateMaterial(shader, kHideFlagsHiddenObject);
    created.push_back(material);
    VisibleLight light = s_Point;
    // The return value is the light's own cookie, so it is null here.
    EXPECT_EQ(SetLightTexture(light, *material), nullptr);
    Texture& cookie = NewTexture("Cookie");
    // The copy in light shares its lightData pointer with s_Point, so a cookie set after the copy
    // is still seen through it.
    s_Point.lightData->cookie = &cookie;
    EXPECT_EQ(SetLightTexture(light, *material), &cookie);
}
} // namespace
