/*
 * Checks which lights a cull lists, in what order, and what each record says about visibility,
 * fading, screen rectangle and shadows. Most tests place lights on game objects, run the scene
 * cull and wait for the light finishing fence before they look at the records; others call the
 * single steps with a hand-made camera block. Reference counts run through the tests, because each
 * record in the results holds one reference to its light's data and must give it back when the
 * results go. The last test recomputes a large cull on one thread and compares it record by
 * record.
 */
#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/ShadowCullData.h"
#include "Runtime/Camera/Light/LightCulling.h"
#include "Runtime/Camera/Light/PointSpotLightCulling.h"
#include "Runtime/Camera/Light/Tests/LightTestSupport.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/Camera/SceneCulling/SceneCulling.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
// Lights on game objects culled by the scene culling driver, with job
// workers.
class LightCullingTest : public LightJobsTest<3>
{
protected:
    void TearDown() override
    {
        // The results hold references to light records, so they are let go before the base fixture
        // is taken down.
        results.reset();
        LightJobsTest<3>::TearDown();
    }
    Light& MakeColoredLight(int32_t type, const ColorRGBAf& color, float intensity = 1.0f)
    {
        Light& light = MakeLight();
        light.SetType(type);
        light.SetColor(color);
        light.SetIntensity(intensity);
        return light;
    }
    // Runs a cull without culling planes and with default matrices. The results replace those of
    // the previous call, so a reference returned earlier is no longer valid.
    CullResults& Cull()
    {
        results = std::make_unique<CullResults>();
        results->parameters.cullLights = 1;
        results->parameters.renderingPath = 1;
        // All sizes are zero: these culls list no renderers, but the lists must still be allocated
        // before the scene is culled.
        size_t sizes[kRendererCullListCount] = {};
        results->AllocateVisibilityLists(sizes);
        CullScene(*results);
        // The jobs fill the light lists in the background; reading them before this wait would
        // race with the finishing job.
        SyncFence(results->lightCullingFinishFence);
        return *results;
    }
    std::unique_ptr<CullResults> results;
};

TEST_F(LightCullingTest, LightsTakingPartInACull)
{
    Light& light = MakeLight();
    // The cases write straight into the record and past the setters, so the check sees exactly the
    // values in the row.
    LightRenderData& data = *light.GetSharedRenderData();
    const struct
    {
        const char* name;
        int32_t type;
        // The lower limit for intensity is inclusive: 0.0009 is refused and 0.001 accepted. A
        // range of 0 refuses a point light but not a directional one, which has no use for a
        // range.
        float intensity, range;
        // The light takes part when the two masks share a bit; 0x0F and 0xF0 share none.
        uint32_t lightMask, cameraMask;
        LightBakingOutput bake;
        bool active;
    } cases[] = {
        {"real-time point", kLightPoint, 1.0f, 10.0f, 0xFFFFFFFFu, 0xFFFFFFFFu, {-1, -1, 4, 2, 0}, true},
        {"baked point", kLightPoint, 1.0f, 10.0f, 0xFFFFFFFFu, 0xFFFFFFFFu, {-1, -1, 2, 2, 1}, false},
        {"mixed shadow-mask point", kLightPoint, 1.0f, 10.0f, 0xFFFFFFFFu, 0xFFFFFFFFu, {-1, -1, 1, 1, 1}, true},
        {"area light", kLightRectangle, 1.0f, 10.0f, 0xFFFFFFFFu, 0xFFFFFFFFu, {-1, -1, 4, 2, 0}, false},
        {"masked", kLightPoint, 1.0f, 10.0f, 0x0000000Fu, 0x000000F0u, {-1, -1, 4, 2, 0}, false},
        {"dim", kLightPoint, 0.0009f, 10.0f, 0xFFFFFFFFu, 0xFFFFFFFFu, {-1, -1, 4, 2, 0}, false},
        {"just bright enough", kLightPoint, 0.001f, 10.0f, 0xFFFFFFFFu, 0xFFFFFFFFu, {-1, -1, 4, 2, 0}, true},
        {"no range", kLightPoint, 1.0f, 0.0f, 0xFFFFFFFFu, 0xFFFFFFFFu, {-1, -1, 4, 2, 0}, false},
        {"directional without range", kLightDirectional, 1.0f, 0.0f, 0xFFFFFFFFu, 0xFFFFFFFFu, {-1, -1, 4, 2, 0}, true},
    };
    for (const auto& c : cases)
    {
        data.type = c.type;
        data.intensity = c.intensity;
        data.range = c.range;
        data.cullingMask = c.lightMask;
        data.bakingOutput = c.bake;
        EXPECT_EQ(c.active, IsLightActiveForCulling(data, c.cameraMask)) << c.name;
    }
}

TEST_F(LightCullingTest, MainLightWeighsChannelsAndShadowsAndKeepsTheFirstOnATie)
{
    Light& red = MakeColoredLight(kLightDirectional, ColorRGBAf(1, 0, 0, 1));
    Light& green = MakeColoredLight(kLightDirectional, ColorRGBAf(0, 1, 0, 1));
    Light& blue = MakeColoredLight(kLightDirectional, ColorRGBAf(0, 0, 1, 1));
    // With intensity 1 and a single full channel, the importance is that channel's weight. The
    // three weights add up to 1, so a white light's importance equals its intensity.
    EXPECT_FLOAT_EQ(0.3f, GetLightImportance(red.GetRenderData()));
    EXPECT_FLOAT_EQ(0.59f, GetLightImportance(green.GetRenderData()));
    EXPECT_FLOAT_EQ(0.11f, GetLightImportance(blue.GetRenderData()));
    // These pointers stay good across the setter calls below because no one else holds the
    // records; a shared record would be replaced by a copy on write and the array would keep the
    // old values.
    const LightRenderData* three[3] = {&red.GetRenderData(), &green.GetRenderData(), &blue.GetRenderData()};
    EXPECT_EQ(1, FindMainLight(three, 3));
    blue.SetShadowType(1);
    EXPECT_EQ(2, FindMainLight(three, 3)) << "0.11 x 16 beats 0.59";
    blue.SetRenderMode(2);
    EXPECT_EQ(1, FindMainLight(three, 3)) << "render mode 2 is never the main light";
    Light& secondGreen = MakeColoredLight(kLightDirectional, ColorRGBAf(0, 1, 0, 1));
    // The light made later stands first here, so the answer 0 shows that position in the array
    // settles a tie, not age.
    const LightRenderData* tie[2] = {&secondGreen.GetRenderData(), &green.GetRenderData()};
    EXPECT_EQ(0, FindMainLight(tie, 2));
    // With no eligible light the search answers -1, which callers must check before they use it as
    // an index.
    const LightRenderData* onlyModeTwo[1] = {&blue.GetRenderData()};
    EXPECT_EQ(-1, FindMainLight(onlyModeTwo, 1));

    EXPECT_EQ(&green, FindMainDirectionalLight(false, -1)) << "blue is kept out by its render mode; green comes before its twin";
    // The render settings reach the same search through their service table and must get the same
    // light.
    EXPECT_EQ(&green, GetRenderSettingsServices().findMainDirectionalLight(false, -1));
}

TEST_F(LightCullingTest, ACullListsTheDirectionalLightsMainFirstAndGivesEveryReferenceBack)
{
    Light& dim = MakeColoredLight(kLightDirectional, ColorRGBAf(1, 1, 1, 1), 0.5f);
    Light& bright = MakeColoredLight(kLightDirectional, ColorRGBAf(1, 1, 1, 1), 2.0f);
    bright.SetShadowType(2);
    Light& modeTwo = MakeColoredLight(kLightDirectional, ColorRGBAf(1, 1, 1, 1), 8.0f);
    modeTwo.SetRenderMode(2);
    Light& point = MakeColoredLight(kLightPoint, ColorRGBAf(1, 1, 1, 1));
    Light& baked = MakeColoredLight(kLightPoint, ColorRGBAf(1, 1, 1, 1));
    baked.SetBakingOutput(LightBakingOutput{-1, -1, 2, 2, 1});
    Light& disabled = MakeColoredLight(kLightDirectional, ColorRGBAf(1, 1, 1, 1), 100.0f);
    // At intensity 100 it would win the main light choice if it were gathered, so its absence from
    // the front shows that disabled lights are left out.
    disabled.SetEnabled(false);

    CullResults& cull = Cull();
    // With no culling planes the point light meets the frustum and, under the
    // identity culling matrix, covers the screen: it follows the directional
    // lights.
    ASSERT_EQ(4u, cull.visibleLights.size());
    EXPECT_EQ(point.GetSharedRenderData(), cull.visibleLights[3].lightData);
    EXPECT_EQ(1, cull.lightsBlock.pointCount);
    EXPECT_EQ(0, cull.lightsBlock.spotCount + cull.lightsBlock.fadingSpotCount + cull.lightsBlock.fadingPointCount);
    EXPECT_EQ(bright.GetSharedRenderData(), cull.visibleLights[0].lightData);
    // The light at 0.5 comes before the one at 8: the main light is moved to the front, but the
    // others are not sorted by brightness.
    EXPECT_EQ(dim.GetSharedRenderData(), cull.visibleLights[1].lightData);
    EXPECT_EQ(modeTwo.GetSharedRenderData(), cull.visibleLights[2].lightData) << "still listed";
    EXPECT_EQ(1, cull.lightsBlock.hasMainLight);
    EXPECT_EQ(3, cull.lightsBlock.directionalCount);
    EXPECT_EQ(1, cull.lightsBlock.anyDirectionalShadows);
    const VisibleLight& main = cull.visibleLights[0];
    EXPECT_EQ(1, main.visible);
    EXPECT_EQ(1, main.castsVisibleShadows);
    EXPECT_EQ(Rectf(0.0f, 0.0f, 1.0f, 1.0f), main.screenRects[0]);
    // White at intensity 2 gives 2 x (0.3 + 0.59 + 0.11) = 2. The shadow weighting used to pick
    // the main light is not part of the stored value.
    EXPECT_FLOAT_EQ(2.0f, main.importance);
    // Adding 1 turns the "no slot" index -1 into 0.
    EXPECT_EQ(0, cull.visibleLights[1].shadowedLightIndex + 1) << "no shadows, no slot";
    EXPECT_EQ(0, main.shadowedLightIndex) << "the shadowed main light has the first slot";
    // One reference is the light's own and the other belongs to its record in the results.
    EXPECT_EQ(2, bright.GetRenderData().GetRefCount()) << "the cull holds one";
    EXPECT_EQ(1u, cull.fullShadowLights.size()) << "one byte for the one point light";

    // The finishing job gave back what gathering took; the results give
    // back the records' own.
    EXPECT_EQ(2, point.GetRenderData().GetRefCount()) << "its record's own";
    // A light refused by the cull has no record, so its count is already back at 1 while the
    // results are still alive.
    EXPECT_EQ(1, baked.GetRenderData().GetRefCount());
    results.reset();
    EXPECT_EQ(1, point.GetRenderData().GetRefCount());
    EXPECT_EQ(1, bright.GetRenderData().GetRefCount());
    EXPECT_EQ(1, dim.GetRenderData().GetRefCount());
}
} // namespace

namespace
{
// An orthographic camera at the origin looking along +z: x and y in -10..10,
// near 1, far 100, so a box's screen rectangle is its x and y over 20.
Matrix4x4f MakeOrthoWorldToClip(float shiftX = 0.0f)
{
    Matrix4x4f projection;
    projection.SetOrtho(-10.0f, 10.0f, -10.0f, 10.0f, 1.0f, 100.0f);
    Matrix4x4f worldToView = Matrix4x4f::identity;
    // View space looks down -z, so the axis is flipped: a point at world z 50 lands at view z -50,
    // between the near and far distances of the projection.
    worldToView.Get(2, 2) = -1.0f;
    // Moving the camera right moves the world left: with a shift of 5, a point at x = 5 ends up in
    // the middle of the screen.
    worldToView.Get(0, 3) = -shiftX;
    return projection * worldToView;
}

void SetOrthoCamera(CullingParameters& parameters)
{
    // Each plane is a normal and a distance, positive on the inner side. For the near plane, z = 3
    // gives 3 - 1 = 2 (inside) and z = 0.5 gives -0.5 (outside).
    const Plane planes[6] = {{{1, 0, 0}, 10}, {{-1, 0, 0}, 10}, {{0, 1, 0}, 10}, {{0, -1, 0}, 10}, {{0, 0, 1}, -1}, {{0, 0, -1}, 100}};
    for (int i = 0; i < 6; ++i)
        parameters.cullingPlanes[i] = planes[i];
    parameters.cullingPlaneCount = 6;
    // The planes decide the distance test and this matrix the screen rectangles, so both must
    // describe the same box; change one and the other has to follow.
    parameters.worldToClipMatrix = MakeOrthoWorldToClip();
    parameters.position = Vector3f(0, 0, 0);
}

// The same camera as a shadow cull block, for tests that call the light culling steps directly or
// hand a block to the cull. The shadow distance of 50 is half the far clip, which leaves room for
// lights that are visible but too far away to cast shadows.
ShadowCullData MakeOrthoCameraBlock()
{
    ShadowCullData camera;
    camera.worldToClipMatrix = MakeOrthoWorldToClip();
    camera.viewDirection = Vector3f(0, 0, 1);
    camera.nearClip = 1.0f;
    camera.farClip = 100.0f;
    camera.shadowDistance = 50.0f;
    return camera;
}

void ExpectRect(const Rectf& expected, const Rectf& actual, const char* name)
{
    // The corners pass through matrix products, so they are compared with a small tolerance rather
    // than exactly.
    EXPECT_NEAR(expected.x, actual.x, 1e-5f) << name;
    EXPECT_NEAR(expected.y, actual.y, 1e-5f) << name;
    EXPECT_NEAR(expected.width, actual.width, 1e-5f) << name;
    EXPECT_NEAR(expected.height, actual.height, 1e-5f) << name;
}

class PointSpotLightCullingTest : public LightCullingTest
{
protected:
    void TearDown() override
    {
        // The callback list is global; a callback left behind would add its lights to the culls of
        // later tests.
        for (auto* callback : m_Callbacks)
            GetGlobalCallbacks().lightCulling.Unregister(callback);
        // Gives back the creation reference. Results that are still alive keep the record going
        // through their own reference until the base TearDown drops them.
        for (LightRenderData* record : m_Records)
            record->Release();
        LightCullingTest::TearDown();
    }
    Light& MakeLocalLight(int32_t type, const Vector3f& position, float range, float spotAngle = 60.0f)
    {
        Light& light = MakeColoredLight(type, ColorRGBAf(1, 1, 1, 1));
        light.GetGameObject().GetTransform().SetPosition(position);
        light.SetRange(range);
        light.SetSpotAngle(spotAngle);
        return light;
    }
    // Like Cull, but with the orthographic planes and matrix, so that lights can be dropped, fade
    // or be cut by the screen edge. No shadow cull block is set, and so the records cast no
    // visible shadows.
    CullResults& CullOrtho(uint8_t stereo = 0)
    {
        results = std::make_unique<CullResults>();
        results->parameters.cullLights = 1;
        results->parameters.renderingPath = 1;
        results->parameters.stereo = stereo;
        SetOrthoCamera(results->parameters);
        size_t sizes[kRendererCullListCount] = {};
        results->AllocateVisibilityLists(sizes);
        CullScene(*results);
        SyncFence(results->lightCullingFinishFence);
        return *results;
    }
    const VisibleLight* FindRecord(const CullResults& cull, const Light& light)
    {
        // Matches by record address. A light changed after the cull writes to a new record of its
        // own and would no longer be found. The pointer returned leads into the results and ends
        // with them.
        for (const VisibleLight& record : cull.visibleLights)
            if (record.lightData == &light.GetRenderData())
                return &record;
        return nullptr;
    }
    // A record another module hands in: its own light record, owned here.
    LightRenderData& MakeAddedRecord(int32_t type)
    {
        // Creation hands over one reference, which the list keeps until TearDown.
        LightRenderData* record = LightRenderData::Create(kMemDefault);
        record->type = type;
        m_Records.push_back(record);
        return *record;
    }
    std::vector<void (*)(int, AdditionalLights&)> m_Callbacks;
    std::vector<LightRenderData*> m_Records;
};

TEST_F(PointSpotLightCullingTest, PointLightsInsideStraddlingNearAndOutsideTheFrustum)
{
    const struct
    {
        const char* name;
        Vector3f position;
        float range;
        // -1 dropped, 0 fading, 1 visible
        int state;
        // Full up to one radius outside the planes, then falling to 0 at two. A light at x = 17.5
        // is 7.5 outside the right plane, so with range 5 it gets 1 - (7.5 - 5) / 5 = 0.5. At x =
        // 20 it is exactly two ranges outside and is dropped.
        float fade;
        // Position and size in screen fractions, clipped to the screen. Range 5 at x = 10 spans 5
        // to 15, which is 0.75 to 1.25; cut at 1, this leaves a width of 0.25.
        Rectf rect;
        // Set when the light's sphere reaches across the plane: at z = 3 the near plane is 2 away,
        // less than the range of 5, and at z = 98 the far plane is 2 away.
        uint8_t crossesNear, crossesFar;
    } cases[] = {
        {"inside", {0, 0, 50}, 5, 1, 1.0f, {0.25f, 0.25f, 0.5f, 0.5f}, 0, 0},
        {"straddling the right plane", {10, 0, 50}, 5, 1, 1.0f, {0.75f, 0.25f, 0.25f, 0.5f}, 0, 0},
        {"crossing the near plane", {0, 0, 3}, 5, 1, 1.0f, {0.25f, 0.25f, 0.5f, 0.5f}, 1, 0},
        {"crossing the far plane", {0, 0, 98}, 5, 1, 1.0f, {0.25f, 0.25f, 0.5f, 0.5f}, 0, 1},
        {"around the whole frustum", {0, 0, 50}, 200, 1, 1.0f, {0.0f, 0.0f, 1.0f, 1.0f}, 1, 1},
        {"1.5 ranges outside one plane", {17.5f, 0, 50}, 5, 0, 0.5f, {0, 0, 0, 0}, 0, 0},
        {"2 ranges outside", {20, 0, 50}, 5, -1, 0.0f, {0, 0, 0, 0}, 0, 0},
        // 15 beyond the left plane but only 2.5 beyond the top one: it
        // passes the distance test yet nothing of it is on screen.
        {"near the frustum, off screen", {-25, 12.5f, 50}, 5, 0, 1.0f, {0, 0, 0, 0}, 0, 0},
    };
    for (const auto& c : cases)
    {
        Light& light = MakeLocalLight(kLightPoint, c.position, c.range);
        CullResults& cull = CullOrtho();
        const VisibleLight* record = FindRecord(cull, light);
        if (c.state < 0)
        {
            EXPECT_EQ(nullptr, record) << c.name;
            EXPECT_EQ(0u, cull.visibleLights.size()) << c.name;
        }
        else
        {
            ASSERT_NE(nullptr, record) << c.name;
            EXPECT_EQ(c.state == 1 ? 1 : 0, cull.lightsBlock.pointCount) << c.name;
            EXPECT_EQ(c.state == 0 ? 1 : 0, cull.lightsBlock.fadingPointCount) << c.name;
            EXPECT_EQ(c.state == 1 ? 1 : 0, record->visible) << c.name;
            EXPECT_EQ(c.state == 0 ? 1 : 0, record->fading) << c.name;
            EXPECT_FLOAT_EQ(c.fade, record->fade) << c.name;
            ExpectRect(c.rect, record->screenRects[0], c.name);
            EXPECT_EQ(c.crossesNear, record->crossesNearPlane) << c.name;
            EXPECT_EQ(c.crossesFar, record->crossesFarPlane) << c.name;
            EXPECT_EQ(c.position, record->bounds.m_Center) << c.name;
            // The box of a point light is the cube around its sphere, so it extends by the range
            // along each axis.
            EXPECT_EQ(Vector3f(c.range, c.range, c.range), record->bounds.m_Extent) << c.name;
            EXPECT_EQ(c.position, record->sphereCenter) << c.name;
            EXPECT_FLOAT_EQ(c.range, record->sphereRadius) << c.name;
            EXPECT_EQ(0, record->castsVisibleShadows) << "no shadow cull block, no shadow distance: " << c.name;
        }
        // The references are counted after the results are gone, since the record of a listed
        // light still holds one.
        results.reset();
        EXPECT_EQ(1, light.GetRenderData().GetRefCount()) << "every reference given back: " << c.name;
        // Takes the light out of the following culls; the dropped cases expect an empty list.
        light.SetEnabled(false);
    }
}

TEST_F(PointSpotLightCullingTest, SpotLightsAreBoundedByTheirPyramid)
{
    // Pointing along +z with a 60 degree cone: the far face at range 10 has
    // a half side of 10 tan 30.
    const float half = 10.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    // The half side is about 5.77. Seen from the camera, the inside case spans 10 - 5.77 to 10 +
    // 5.77 out of 20 units, so its rectangle starts at about 0.21 and is about 0.58 wide.
    const struct
    {
        const char* name;
        Vector3f position;
        int state;
        // The light at z = 101 is 1 beyond the far plane, well within its sphere radius of 11.55,
        // so it keeps a fade of 1 although nothing of it is on screen. At z = 130 it is 30 beyond,
        // more than twice the radius, and gets no record.
        float fade;
        Rectf rect;
        uint8_t crossesNear, crossesFar;
    } cases[] = {
        {"inside", {0, 0, 40}, 1, 1.0f, {(10 - half) / 20, (10 - half) / 20, half / 10, half / 10}, 0, 0},
        // The lower half of the pyramid, from 10 - half up to the plane.
        {"straddling the top plane", {0, 10, 40}, 1, 1.0f, {(10 - half) / 20, (20 - half) / 20, half / 10, half / 20}, 0, 0},
        {"apex before the near plane", {0, 0, 0.5f}, 1, 1.0f, {(10 - half) / 20, (10 - half) / 20, half / 10, half / 10}, 1, 0},
        // Cut at the far plane, half way along, where the cone is half as wide.
        {"far face beyond the far plane", {0, 0, 95}, 1, 1.0f, {(20 - half) / 40, (20 - half) / 40, half / 20, half / 20}, 0, 1},
        // The sphere (range / cos 30) reaches the far plane; the pyramid
        // lies wholly beyond it.
        {"just beyond the far plane", {0, 0, 101}, 0, 1.0f, {0, 0, 0, 0}, 0, 1},
        {"outside", {0, 0, 130}, -1, 0.0f, {0, 0, 0, 0}, 0, 0},
    };
    for (const auto& c : cases)
    {
        Light& light = MakeLocalLight(kLightSpot, c.position, 10.0f, 60.0f);
        CullResults& cull = CullOrtho();
        const VisibleLight* record = FindRecord(cull, light);
        if (c.state < 0)
            EXPECT_EQ(nullptr, record) << c.name;
        else
        {
            ASSERT_NE(nullptr, record) << c.name;
            EXPECT_EQ(c.state == 1 ? 1 : 0, cull.lightsBlock.spotCount) << c.name;
            EXPECT_EQ(c.state == 0 ? 1 : 0, cull.lightsBlock.fadingSpotCount) << c.name;
            EXPECT_EQ(c.state == 1 ? 1 : 0, record->visible) << c.name;
            EXPECT_FLOAT_EQ(c.fade, record->fade) << c.name;
            ExpectRect(c.rect, record->screenRects[0], c.name);
            EXPECT_EQ(c.crossesNear, record->crossesNearPlane) << c.name;
            EXPECT_EQ(c.crossesFar, record->crossesFarPlane) << c.name;
            // The box runs from the apex to the far face at range 10, hence a centre 5 ahead of
            // the light and a depth extent of 5.
            EXPECT_NEAR(c.position.z + 5.0f, record->bounds.m_Center.z, 1e-4f) << c.name;
            EXPECT_NEAR(half, record->bounds.m_Extent.x, 1e-4f) << c.name;
            EXPECT_NEAR(5.0f, record->bounds.m_Extent.z, 1e-4f) << c.name;
            // The sphere sits at the apex and reaches the rim of the cone's far end: 10 / cos 30 =
            // 11.547, longer than the range itself.
            EXPECT_NEAR(10.0f / std::cos(30.0f * 3.14159265f / 180.0f), record->sphereRadius, 1e-4f) << c.name;
        }
        results.reset();
        light.SetEnabled(false);
    }
}

TEST_F(PointSpotLightCullingTest, ScreenRectanglesPerEye)
{
    Light& light = MakeLocalLight(kLightPoint, {0, 0, 50}, 5);
    // The steps are called here without a scene cull, so the light's record has to receive the new
    // position first.
    light.EnsureTransformUpToDate();
    ShadowCullData camera = MakeOrthoCameraBlock();
    camera.stereo = 1;
    camera.stereoWorldToClip[0] = MakeOrthoWorldToClip();
    // From 5 to the right, the light's span of -5 to 5 becomes -10 to 0, the left half of the
    // screen.
    camera.stereoWorldToClip[1] = MakeOrthoWorldToClip(5.0f);
    Rectf rects[2];
    uint32_t mask = 0;
    ComputeLightScreenRect(camera, light.GetRenderData(), rects, mask);
    // One bit per eye that sees the light: bit 0 for the first and bit 1 for the second.
    EXPECT_EQ(3u, mask);
    ExpectRect(Rectf(0.25f, 0.25f, 0.5f, 0.5f), rects[0], "left eye");
    ExpectRect(Rectf(0.0f, 0.25f, 0.5f, 0.5f), rects[1], "right eye, 5 to the right");

    // Now the light spans -45 to -35, outside the visible -10 to 10. The eye's bit goes and its
    // rectangle is zeroed, so nothing remains from the previous call.
    camera.stereoWorldToClip[1] = MakeOrthoWorldToClip(40.0f);
    ComputeLightScreenRect(camera, light.GetRenderData(), rects, mask);
    EXPECT_EQ(1u, mask) << "the second eye sees nothing";
    EXPECT_EQ(Rectf(0, 0, 0, 0), rects[1]);

    // Without stereo the eye matrices are ignored and the block's main matrix is used, which
    // leaves bit 0 alone.
    camera.stereo = 0;
    ComputeLightScreenRect(camera, light.GetRenderData(), rects, mask);
    EXPECT_EQ(1u, mask);
    ExpectRect(Rectf(0.25f, 0.25f, 0.5f, 0.5f), rects[0], "one eye");
}

TEST_F(PointSpotLightCullingTest, StereoCullsGiveEachEyeItsRectangle)
{
    Light& light = MakeLocalLight(kLightPoint, {0, 0, 50}, 5);
    CullResults& cull = CullOrtho(1);
    const VisibleLight* record = FindRecord(cull, light);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(1, record->stereo);
    ExpectRect(Rectf(0.25f, 0.25f, 0.5f, 0.5f), record->screenRects[0], "eye 0");
    ExpectRect(Rectf(0.25f, 0.25f, 0.5f, 0.5f), record->screenRects[1], "eye 1, the culling matrix without eye matrices");
}

TEST_F(PointSpotLightCullingTest, CastsVisibleShadowsOnlyWithinTheShadowDistanceAndSphere)
{
    Light& light = MakeLocalLight(kLightPoint, {0, 0, 30}, 5);
    light.EnsureTransformUpToDate();
    LightRenderData& data = *light.GetSharedRenderData();
    const struct
    {
        const char* name;
        // The nearest point of the sphere counts, not its centre: 30 - 5 = 25 lies within 50,
        // while 60 - 5 = 55 does not.
        float z, shadowDistance;
        bool visible, useSphere;
        // Centre and radius, tested against the light's sphere of radius 5. Centres 10 apart meet,
        // as 10 is less than 5 + 10; centres 40 apart do not.
        Vector4f sphere;
        uint8_t casts;
    } cases[] = {
        {"nearest point within the distance", 30, 50, true, false, {}, 1},
        {"nearest point beyond it", 60, 50, true, false, {}, 0},
        {"shadow distance before the near plane", 30, 0.5f, true, false, {}, 0},
        {"fading", 30, 50, false, false, {}, 0},
        {"meets the culling sphere", 30, 50, true, true, {0, 0, 20, 10}, 1},
        {"misses the culling sphere", 30, 50, true, true, {40, 0, 30, 10}, 0},
    };
    for (const auto& c : cases)
    {
        ShadowCullData camera = MakeOrthoCameraBlock();
        camera.shadowDistance = c.shadowDistance;
        camera.useShadowCullingSphere = c.useSphere ? 1 : 0;
        camera.shadowCullingSphere = c.sphere;
        LightCullingFrustumInfo info;
        // Derived from the block, so the block's shadow values have to be set before this call.
        FillLightCullingFrustumInfo(camera, info);
        const Rectf rects[2] = {Rectf(0, 0, 1, 1), Rectf(0, 0, 1, 1)};
        VisibleLight record;
        // The sphere is passed in and used as given: the light itself stays at z = 30 while the
        // cases move this argument.
        FillPointSpotLightRecord(info, camera, data, Vector4f(0, 0, c.z, 5), rects, false, c.visible, record, 1.0f);
        EXPECT_EQ(c.casts, record.castsVisibleShadows) << c.name;
        EXPECT_EQ(c.visible ? 1 : 0, record.visible) << c.name;
        // Filling a record takes a reference to the light's data. No results own this record, so
        // the test gives the reference back itself.
        ReleaseLightRenderData(record.lightData);
    }
}

TEST_F(PointSpotLightCullingTest, ASpotLightBeyondTheFarLimitIsNotVisible)
{
    Light& light = MakeLocalLight(kLightSpot, {0, 0, 101}, 10);
    light.EnsureTransformUpToDate();
    ShadowCullData camera = MakeOrthoCameraBlock();
    LightCullingFrustumInfo info;
    FillLightCullingFrustumInfo(camera, info);
    EXPECT_FLOAT_EQ(100.0f, info.farLimit);
    // The camera does allow shadows, so the missing shadows checked below come from the light not
    // being visible.
    EXPECT_EQ(1, info.shadowsPossible);
    const Rectf rects[2] = {Rectf(0, 0, 1, 1), Rectf(0, 0, 1, 1)};
    VisibleLight record;
    // The light is handed in as visible and with a full-screen rectangle, yet its apex at z = 101
    // lies past the limit of 100, and the record comes out invisible with an empty rectangle.
    FillPointSpotLightRecord(info, camera, *light.GetSharedRenderData(), Vector4f(0, 0, 101, 11.547f), rects, false, true, record, 1.0f);
    EXPECT_EQ(0, record.visible);
    EXPECT_EQ(Rectf(0, 0, 0, 0), record.screenRects[0]);
    EXPECT_EQ(0, record.castsVisibleShadows);
    ReleaseLightRenderData(record.lightData);
}

TEST_F(PointSpotLightCullingTest, ACullWithADirectionalASpotAndAPointLightAndAddedRecords)
{
    Light& sun = MakeColoredLight(kLightDirectional, ColorRGBAf(1, 1, 1, 1));
    Light& fadingPoint = MakeLocalLight(kLightPoint, {17.5f, 0, 50}, 5);
    Light& point = MakeLocalLight(kLightPoint, {0, 0, 50}, 5);
    Light& fadingSpot = MakeLocalLight(kLightSpot, {0, 0, 101}, 10);
    Light& spot = MakeLocalLight(kLightSpot, {0, 0, 40}, 10);
    // The callback is registered as a plain function pointer and its lambda can capture nothing,
    // so what it needs is kept in statics that are set afresh on each run.
    static LightRenderData* s_AddedSpot;
    static LightRenderData* s_AddedPoint;
    static std::vector<const CullResults*> s_Culls;
    s_AddedSpot = &MakeAddedRecord(kLightSpot);
    s_AddedPoint = &MakeAddedRecord(kLightPoint);
    s_Culls.clear();
    auto addLights = [](int type, AdditionalLights& lights)
    {
        EXPECT_EQ(type, lights.lightType);
        s_Culls.push_back(lights.cullResults);
        VisibleLight record;
        // No reference is added here. The cull takes its own for the record, which is why the
        // count is 2 afterwards and 1 once the results are gone.
        record.lightData = type == kLightSpot ? s_AddedSpot : s_AddedPoint;
        record.lightType = type;
        record.visible = 1;
        lights.records.push_back(record);
    };
    // Registering and unregistering need the same pointer, so it is kept in a variable and stored
    // for TearDown.
    void (*callback)(int, AdditionalLights&) = addLights;
    GetGlobalCallbacks().lightCulling.Register(callback);
    m_Callbacks.push_back(callback);

    CullResults& cull = CullOrtho();
    EXPECT_EQ(s_Culls, (std::vector<const CullResults*>{&cull, &cull})) << "each call names the cull, whose visible renderers it may read";
    const VisibleLightsBlock& block = cull.lightsBlock;
    EXPECT_EQ(1, block.directionalCount);
    EXPECT_EQ(2, block.spotCount) << "the visible one and the added one";
    EXPECT_EQ(2, block.pointCount);
    EXPECT_EQ(1, block.fadingSpotCount);
    EXPECT_EQ(1, block.fadingPointCount);
    // The order of the groups: directional, visible spots, visible points, fading spots, fading
    // points, with the added records right after the visible ones of their type. The lights were
    // made in a different order, so this one comes from the cull.
    const LightRenderData* expected[] = {&sun.GetRenderData(),   &spot.GetRenderData(),       s_AddedSpot,
                                         &point.GetRenderData(), s_AddedPoint,                &fadingSpot.GetRenderData(),
                                         &fadingPoint.GetRenderData()};
    ASSERT_EQ(7u, cull.visibleLights.size());
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(expected[i], cull.visibleLights[i].lightData) << "record " << i;
    // The arrays were sized for the added records before any job ran, so
    // the finishing job's appends never moved them.
    EXPECT_EQ(7u, cull.visibleLights.capacity());
    EXPECT_LE(7u, cull.shadowedLights.capacity());
    EXPECT_EQ(2, s_AddedSpot->GetRefCount()) << "its record in the cull holds one";
    EXPECT_EQ(2, point.GetRenderData().GetRefCount());
    results.reset();
    EXPECT_EQ(1, s_AddedSpot->GetRefCount());
    EXPECT_EQ(1, s_AddedPoint->GetRefCount());
    for (const Light* light : {&sun, &point, &spot, &fadingPoint, &fadingSpot})
        EXPECT_EQ(1, light->GetRenderData().GetRefCount());
}

TEST_F(PointSpotLightCullingTest, TheShadowCullBlockGivesFullScreenLightsAndShadowedSlots)
{
    Light& shadowed = MakeLocalLight(kLightPoint, {0, 0, 30}, 5);
    shadowed.SetShadowType(1);
    Light& far = MakeLocalLight(kLightPoint, {0, 0, 80}, 5);
    far.SetShadowType(1);
    Light& plain = MakeLocalLight(kLightSpot, {0, 0, 20}, 5);
    results = std::make_unique<CullResults>();
    results->parameters.cullLights = 1;
    results->parameters.renderingPath = 1;
    SetOrthoCamera(results->parameters);
    // The block is handed to the results, and the test does not free it; it is therefore made in
    // aligned temporary job memory instead of on the stack.
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowCullData), alignof(ShadowCullData));
    ShadowCullData* camera = new (memory) ShadowCullData(MakeOrthoCameraBlock());
    // Gives the records the whole screen as their rectangle; otherwise the point lights here, with
    // range 5, would cover a quarter of it.
    camera->fullScreenLights = 1;
    results->shadowCullData = camera;
    size_t sizes[kRendererCullListCount] = {};
    results->AllocateVisibilityLists(sizes);
    CullScene(*results);
    SyncFence(results->lightCullingFinishFence);

    ASSERT_EQ(3u, results->visibleLights.size());
    for (const VisibleLight& record : results->visibleLights)
        EXPECT_EQ(Rectf(0, 0, 1, 1), record.screenRects[0]);
    const VisibleLight* near = FindRecord(*results, shadowed);
    const VisibleLight* beyond = FindRecord(*results, far);
    const VisibleLight* spot = FindRecord(*results, plain);
    ASSERT_TRUE(near != nullptr && beyond != nullptr && spot != nullptr);
    EXPECT_EQ(1, near->castsVisibleShadows);
    EXPECT_EQ(0, beyond->castsVisibleShadows) << "nearest point 75 beyond the shadow distance 50";
    EXPECT_EQ(1, spot->castsVisibleShadows);
    EXPECT_EQ(0, near->shadowedLightIndex) << "visible, casting and shadowed";
    EXPECT_EQ(-1, beyond->shadowedLightIndex);
    EXPECT_EQ(-1, spot->shadowedLightIndex) << "casts, but has no shadows";
    ASSERT_EQ(1u, results->shadowedLights.size());
    // The link runs both ways: the record names its slot in the shadowed list, and the slot names
    // the record's index. The pointer difference is that index.
    EXPECT_EQ(static_cast<int32_t>(near - results->visibleLights.data()), results->shadowedLights[0].visibleLightIndex);
}

TEST_F(PointSpotLightCullingTest, JobRangesHoldAtLeastSixteenLights)
{
    // No more ranges than sixteens fit, rounded up; three workers: at most
    // 2 x 3 + 2 ranges.
    const struct
    {
        // 33 lights need three ranges of up to 16. 1000 lights would need 63, so the limit of 8
        // applies.
        int32_t lights, ranges;
    } cases[] = {{0, 0}, {1, 1}, {16, 1}, {17, 2}, {33, 3}, {128, 8}, {1000, 8}};
    for (const auto& c : cases)
    {
        JobRange ranges[kMaxJobRanges];
        EXPECT_EQ(c.ranges, SplitLightCullingRanges(c.lights, ranges)) << c.lights;
        int32_t covered = 0;
        for (int32_t r = 0; r < c.ranges; ++r)
        {
            // Each range starts where the one before it ended, so no light is skipped or handled
            // twice.
            EXPECT_EQ(covered, ranges[r].start) << c.lights;
            covered += ranges[r].count;
            // Even ranges, the last taking the rest.
            EXPECT_EQ(r + 1 < c.ranges ? (c.lights + c.ranges - 1) / c.ranges : c.lights - r * ((c.lights + c.ranges - 1) / c.ranges),
                      ranges[r].count)
                << c.lights;
        }
        // Also holds for zero lights, where there are no ranges and the loop does not run.
        EXPECT_EQ(c.lights, covered);
    }
}

TEST_F(PointSpotLightCullingTest, ManyLightsOverManyRangesMatchASingleThreadedRun)
{
    // Positions spread over and around the frustum; sizes from 1 to 16.
    uint32_t seed = 12345u;
    auto next = [&seed]
    {
        // Unsigned arithmetic wraps around by definition, and the fixed seed repeats the same
        // sequence. Dropping the low 8 bits leaves 24, which a float holds exactly, so the result
        // lies from 0 up to but not including 1.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    std::vector<Light*> lights;
    for (int i = 0; i < 300; ++i)
    {
        const int32_t type = (i % 3) == 0 ? kLightSpot : kLightPoint;
        // x and y lie between -30 and 30 and z between -20 and 120, against a view of -10 to 10
        // and 1 to 100. This yields visible, fading and dropped lights.
        const Vector3f position(next() * 60.0f - 30.0f, next() * 60.0f - 30.0f, next() * 140.0f - 20.0f);
        lights.push_back(&MakeLocalLight(type, position, 1.0f + next() * 15.0f));
    }
    CullResults& cull = CullOrtho();

    // Only carries the camera parameters for the calculation below; it is not culled itself.
    CullResults reference;
    SetOrthoCamera(reference.parameters);
    ShadowCullData camera;
    FillLightCullingCameraFromParameters(reference, camera);
    LightCullingFrustumInfo info;
    FillLightCullingFrustumInfo(camera, info);
    // In the order of the cull's output: visible spots, visible points, fading spots, fading
    // points.
    std::vector<VisibleLight> groups[4];
    for (Light* light : lights)
    {
        LightRenderData& data = *light->GetSharedRenderData();
        // A spot light's sphere has to reach the rim of its cone, so its range is divided by the
        // cosine of half the angle.
        const float radius = data.type == kLightSpot ? data.range * data.invCosHalfSpotAngle : data.range;
        const Vector3f center = data.localToWorldNoScale.GetPosition();
        const float d = LightFrustumDistance(center, reference.parameters.cullingPlanes, 6);
        const int32_t typeGroup = data.type == kLightSpot ? 0 : 1;
        Rectf rects[2] = {};
        uint32_t mask = 0;
        // The rectangle is worked out just for lights that meet the planes. The mask stays 0 for
        // the others and for those that turn out to be off screen.
        if (d < radius)
            ComputeLightScreenRect(camera, data, rects, mask);
        VisibleLight record;
        if (d < radius && mask != 0)
        {
            FillPointSpotLightRecord(info, camera, data, Vector4f(center, radius), rects, false, true, record, 1.0f);
            groups[typeGroup].push_back(record);
        }
        else if (d < 2.0f * radius)
        {
            const Rectf none[2] = {};
            // A distance below the radius gets here only with an empty mask, so the light is near
            // but off screen and keeps a fade of 1. Otherwise the fade drops in a straight line:
            // radius 4 at distance 6 gives 1 - 2 / 4 = 0.5.
            const float fade = d < radius ? 1.0f : 1.0f - (d - radius) / radius;
            FillPointSpotLightRecord(info, camera, data, Vector4f(center, radius), none, false, false, record, fade);
            groups[2 + typeGroup].push_back(record);
        }
    }
    // Within the fading groups the lights culled as fading come first, then
    // those that met the frustum off screen.
    for (int g = 2; g < 4; ++g)
        std::stable_sort(groups[g].begin(), groups[g].end(), [](const VisibleLight& a, const VisibleLight& b)
                         { return (a.fade == 1.0f ? 1 : 0) < (b.fade == 1.0f ? 1 : 0); });
    std::vector<VisibleLight> expected;
    for (auto& group : groups)
        expected.insert(expected.end(), group.begin(), group.end());
    EXPECT_EQ(static_cast<int32_t>(groups[0].size()), cull.lightsBlock.spotCount);
    EXPECT_EQ(static_cast<int32_t>(groups[1].size()), cull.lightsBlock.pointCount);
    EXPECT_EQ(static_cast<int32_t>(groups[2].size()), cull.lightsBlock.fadingSpotCount);
    EXPECT_EQ(static_cast<int32_t>(groups[3].size()), cull.lightsBlock.fadingPointCount);
    // A range holds at least 16 lights, so more than 16 are needed before the work is split and
    // the merging order is put to the test.
    EXPECT_LT(16, cull.lightsBlock.spotCount + cull.lightsBlock.pointCount) << "several ranges of visible lights";
    EXPECT_LT(0, cull.lightsBlock.fadingSpotCount + cull.lightsBlock.fadingPointCount);
    ASSERT_EQ(expected.size(), cull.visibleLights.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const VisibleLight& a = expected[i];
        const VisibleLight& b = cull.visibleLights[i];
        EXPECT_EQ(a.lightData, b.lightData) << i;
        EXPECT_EQ(a.visible, b.visible) << i;
        // Compared exactly: both sides come from the same steps on the same inputs, so splitting
        // the work over jobs must not change a single bit.
        EXPECT_EQ(a.fade, b.fade) << i;
        EXPECT_EQ(a.screenRects[0], b.screenRects[0]) << i;
        EXPECT_EQ(a.crossesNearPlane, b.crossesNearPlane) << i;
        EXPECT_EQ(a.crossesFarPlane, b.crossesFarPlane) << i;
        EXPECT_EQ(a.bounds.m_Center, b.bounds.m_Center) << i;
        EXPECT_EQ(a.bounds.m_Extent, b.bounds.m_Extent) << i;
    }
    // Each record filled above took a reference, and plain vectors do not give it back.
    for (VisibleLight& record : expected)
        ReleaseLightRenderData(record.lightData);
}
} // namespace
