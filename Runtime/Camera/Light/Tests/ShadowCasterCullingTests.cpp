/*
 * Checks shadow caster culling from its parts up to a full scene cull. The first tests call the
 * helpers directly: the block of camera values with its sphere, the planes that bound a light's
 * casters, and the masks by cascade and cube face. The fixture then culls sets of boxes through
 * CullScene with an orthographic camera and reads the records of the lights, and the last test
 * checks which renderers reach the registered callbacks. A plane here keeps the points where
 * dot(normal, p) + d is at least 0.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/CullingKernels.h"
#include "Runtime/Camera/Culling/ShadowCullData.h"
#include "Runtime/Camera/Light/ShadowCasterCulling.h"
#include "Runtime/Camera/Light/Tests/LightTestSupport.h"
#include "Runtime/Camera/Light/Tests/ShadowCasterTestSupport.h"
#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/Camera/SceneCulling/SceneCulling.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();

// Compares the normal and the offset number by number, so a scaled plane fails even though it
// bounds the same half-space. The expected planes therefore need unit normals.
void ExpectPlaneNear(const Plane& expected, const Plane& actual, const char* name, float tolerance = 1e-4f)
{
    EXPECT_NEAR(expected.normal.x, actual.normal.x, tolerance) << name;
    EXPECT_NEAR(expected.normal.y, actual.normal.y, tolerance) << name;
    EXPECT_NEAR(expected.normal.z, actual.normal.z, tolerance) << name;
    EXPECT_NEAR(expected.d, actual.d, tolerance) << name;
}

// ---- the shadow cull block --------------------------------------------------

ScriptableCullingParameters MakeCameraValues(bool orthographic, float fieldOfView)
{
    ScriptableCullingParameters camera;
    camera.orthographic = orthographic ? 1 : 0;
    camera.fieldOfView = fieldOfView;
    camera.orthographicSize = 5.0f;
    camera.aspect = 2.0f;
    camera.nearClip = 0.5f;
    camera.farClip = 200.0f;
    camera.position = Vector3f(1.0f, 2.0f, 3.0f);
    camera.viewDirection = Vector3f(0.0f, 0.0f, 1.0f);
    // Markers rather than one consistent camera: the 7 in the clip-to-world matrix, the 5 in the
    // second eye's matrix and the far plane offsets 3 and 4 let a test tell from one number which
    // source a field of the block was copied from.
    camera.clipToWorldMatrix.Get(0, 3) = 7.0f;
    camera.cullingPlanes[kCullingPlaneFar] = Plane{{0.0f, 0.0f, -1.0f}, 3.0f};
    camera.shadowCullingPlanes[kCullingPlaneFar] = Plane{{0.0f, 0.0f, -1.0f}, 4.0f};
    camera.baseFarDistance = 3.0f;
    camera.stereoWorldToClip[1].Get(1, 3) = 5.0f;
    camera.cascades.cascadeCount = 4;
    return camera;
}

TEST(ShadowCullDataTest, CullingSphereByProjectionAndFieldOfView)
{
    struct Case
    {
        const char* name;
        bool orthographic;
        float fieldOfView;
        float factor;
    };
    // The perspective cases fit 0.4 * (1 - fieldOfView / 180), held at 0 from 180 degrees on: 0
    // gives 0.4 and 90 gives 0.2. The orthographic case gets 0.4 whatever its field of view of 60
    // would give.
    const Case cases[] = {
        {"orthographic", true, 60.0f, 0.4f},      {"perspective 90", false, 90.0f, 0.2f}, {"perspective 180", false, 180.0f, 0.0f},
        {"perspective 200", false, 200.0f, 0.0f}, {"perspective 0", false, 0.0f, 0.4f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(c.factor, ComputeShadowSphereFactor(c.orthographic, c.fieldOfView)) << c.name;
        ShadowCullData block;
        // The centre moves along the view direction by distance * factor and the radius shrinks by
        // the same amount, so the far end of the sphere stays at the shadow distance. For 90
        // degrees, with the camera at z = 3 and a distance of 100, the centre is at z = 23 and the
        // radius is 80, which ends at 103.
        SetupShadowCullData(MakeCameraValues(c.orthographic, c.fieldOfView), kInstanceIDNone, 0, nullptr, true, block, 100.0f);
        EXPECT_EQ(1, block.useShadowCullingSphere) << c.name;
        EXPECT_FLOAT_EQ(1.0f, block.shadowCullingSphere.x) << c.name;
        EXPECT_FLOAT_EQ(2.0f, block.shadowCullingSphere.y) << c.name;
        EXPECT_FLOAT_EQ(3.0f + 100.0f * c.factor, block.shadowCullingSphere.z) << c.name;
        EXPECT_FLOAT_EQ(100.0f * (1.0f - c.factor), block.shadowCullingSphere.w) << c.name;
        EXPECT_FLOAT_EQ(block.shadowCullingSphere.w * block.shadowCullingSphere.w, block.shadowCullingSphereRadiusSqr) << c.name;
    }
    // The edge case as stated: radius 60, centred 40 units ahead.
    ShadowCullData block;
    SetupShadowCullData(MakeCameraValues(true, 60.0f), kInstanceIDNone, 0, nullptr, true, block, 100.0f);
    EXPECT_FLOAT_EQ(60.0f, block.shadowCullingSphere.w);
    EXPECT_FLOAT_EQ(43.0f, block.shadowCullingSphere.z);

    // The block is used again, so the radius of 60 from the call above has to be overwritten. With
    // the sphere off the radius is 1e15; its square, 1e30, still fits a float, and a distance test
    // against it rejects nothing at ordinary scene sizes.
    SetupShadowCullData(MakeCameraValues(false, 60.0f), kInstanceIDNone, 0, nullptr, false, block, 100.0f);
    EXPECT_EQ(0, block.useShadowCullingSphere);
    EXPECT_EQ(Vector4f(0.0f, 0.0f, 0.0f, 1e15f), block.shadowCullingSphere);
    EXPECT_FLOAT_EQ(1e30f, block.shadowCullingSphereRadiusSqr);
}

TEST(ShadowCullDataTest, CopiesTheCameraAndPicksTheShadowClipToWorld)
{
    CullingParameters scene;
    ScriptableCullingParameters camera = MakeCameraValues(false, 60.0f);
    ShadowCullData block;
    SetupShadowCullData(camera, 42, 9, &scene, false, block, 150.0f);
    EXPECT_EQ(7.0f, block.shadowClipToWorld.Get(0, 3)) << "the camera's own inverse";
    // Without a custom projection the matrix reaches to the camera's far clip of 200, while
    // shadowDistance keeps the 150 passed in. In the custom case below both are 150.
    EXPECT_EQ(200.0f, block.projectionShadowDistance);
    EXPECT_EQ(150.0f, block.shadowDistance);
    EXPECT_EQ(203.0f, block.farPlaneDistance);
    EXPECT_EQ(4.0f, block.shadowCullingPlanes[kCullingPlaneFar].d);
    EXPECT_EQ(3.0f, block.cameraCullingPlanes[kCullingPlaneFar].d);
    EXPECT_EQ(0.5f, block.nearClip);
    EXPECT_EQ(2.0f, block.aspect);
    EXPECT_EQ(4, block.cascades.cascadeCount);
    EXPECT_EQ(42, block.replacementShader);
    EXPECT_EQ(9, block.replacementTag);
    EXPECT_EQ(&scene, block.sceneCullingParameters);
    EXPECT_EQ(0.0f, block.stereoWorldToClip[1].Get(1, 3)) << "eyes only with stereo";
    // The camera is otherwise unchanged, so the 5 read back next can only appear because of this
    // flag.
    camera.stereo = 1;
    SetupShadowCullData(camera, 42, 9, &scene, false, block, 150.0f);
    EXPECT_EQ(5.0f, block.stereoWorldToClip[1].Get(1, 3));

    // A custom culling projection: near clip to the shadow distance under the
    // culling view.
    struct Case
    {
        const char* name;
        bool orthographic;
    };
    for (const Case c : {Case{"perspective", false}, Case{"orthographic", true}})
    {
        camera = MakeCameraValues(c.orthographic, 60.0f);
        camera.customCullingProjection = 1;
        camera.cullingViewMatrix.SetTranslate(Vector3f(0.0f, 0.0f, -10.0f));
        SetupShadowCullData(camera, kInstanceIDNone, 0, nullptr, false, block, 150.0f);
        Matrix4x4f projection;
        if (c.orthographic)
            projection.SetOrtho(-10.0f, 10.0f, -5.0f, 5.0f, 0.5f, 150.0f);
        else
            projection.SetPerspective(60.0f, 2.0f, 0.5f, 150.0f);
        // The product is the identity only if the block's matrix is the inverse of projection *
        // view. The expected projection ends at 150 instead of the camera's 200, and its
        // orthographic half width is the size of 5 times the aspect of 2, which is 10.
        const Matrix4x4f product = projection * camera.cullingViewMatrix * block.shadowClipToWorld;
        EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(Matrix4x4f::identity, product, 1e-3f)) << c.name;
        EXPECT_EQ(150.0f, block.projectionShadowDistance) << c.name;
    }
}

TEST(ShadowCullDataTest, FadeParametersAndCullSphere)
{
    struct Case
    {
        const char* name;
        float strength, base, distance;
        Vector4f expected;
    };
    // x is 1 - strength, and y fits 1000 / base, here 10. z and w form a line over depth: depth *
    // 0.05 - 1.5 is 0 at 30 and 1 at 50. For a distance of 0 or less the line is flat at 1, the
    // value the first case reaches at its far end.
    const Case cases[] = {
        // Fade from 30 to 50: z = 1 / 20, w = -30 / 20.
        {"distance 50, base 100", 0.25f, 100.0f, 50.0f, Vector4f(0.75f, 10.0f, 0.05f, -1.5f)},
        {"distance 0", 0.25f, 100.0f, 0.0f, Vector4f(0.75f, kInf, 0.0f, 1.0f)},
        {"negative distance", 1.0f, 100.0f, -5.0f, Vector4f(0.0f, kInf, 0.0f, 1.0f)},
    };
    for (const Case& c : cases)
    {
        Vector4f fade;
        ComputeShadowFadeParams(1000.0f, fade, c.strength, c.base, c.distance);
        EXPECT_FLOAT_EQ(c.expected.x, fade.x) << c.name;
        EXPECT_FLOAT_EQ(c.expected.y, fade.y) << c.name;
        EXPECT_FLOAT_EQ(c.expected.z, fade.z) << c.name;
        EXPECT_FLOAT_EQ(c.expected.w, fade.w) << c.name;
    }

    ShadowCullData block;
    block.shadowDistance = 80.0f;
    block.shadowCullingSphere = Vector4f(1.0f, 2.0f, 3.0f, 48.0f);
    Vector4f sphere;
    float distance = 0.0f, radius = 0.0f;
    block.useShadowCullingSphere = 1;
    // The w that comes back is a flag, not the radius: 1 with the sphere in use, 0 without. The
    // radius is returned apart, as the block's 48 in the first case and as the shadow distance of
    // 80 in the second. The centre is copied in both.
    GetShadowCullSphere(block, sphere, distance, radius);
    EXPECT_EQ(Vector4f(1.0f, 2.0f, 3.0f, 1.0f), sphere);
    EXPECT_EQ(80.0f, distance);
    EXPECT_EQ(48.0f, radius);
    block.useShadowCullingSphere = 0;
    GetShadowCullSphere(block, sphere, distance, radius);
    EXPECT_EQ(Vector4f(1.0f, 2.0f, 3.0f, 0.0f), sphere);
    EXPECT_EQ(80.0f, radius);
}

// ---- caster culling planes --------------------------------------------------

int CasterPlanes(const PlaneTestCamera& camera, int32_t kind, const Vector3f& light, Plane* out, const uint8_t* skip = nullptr,
                 float farFraction = 1.0f)
{
    // light is a direction for a directional light and a position for the local kinds. skip holds
    // one flag for each of the six planes, and null skips none. farFraction scales how far out the
    // far corners lie: 0.4 on a far clip of 100 puts them at 40. The result is the number of
    // planes written to out.
    return CalculateShadowCasterCullingPlanes(camera.orthographic, camera.planes, camera.clipToWorld, Vector3f(0.0f, 0.0f, 0.0f), kind,
                                              light, out, skip, 1.0f, farFraction);
}

TEST(ShadowCasterPlanesTest, ALightStraightDownKeepsTheBottomPlaneAndItsNearAndFarEdges)
{
    // Left, right, near and far are parallel to the light: no edges of
    // theirs with each other; the bottom plane faces away, the top towards.
    const PlaneTestCamera camera = MakePlaneTestCamera(false);
    Plane planes[kMaxCullingPlanes];
    // A plane that the light leaves the view through bounds the casters, since nothing beyond it
    // can throw a shadow back in. A plane that the light enters through, here the top, is dropped
    // because casters outside it still shade the view. Planes along the light through the
    // silhouette edges close the sides left open.
    ASSERT_EQ(3, CasterPlanes(camera, kLightDirectional, Vector3f(0.0f, -1.0f, 0.0f), planes));
    ExpectPlaneNear(camera.planes[kCullingPlaneBottom], planes[0], "bottom");
    // The camera looks along -z with its clip planes at 1 and 100: -z - 1 >= 0 means z <= -1, and
    // z + 100 >= 0 below means z >= -100.
    ExpectPlaneNear(Plane{{0.0f, 0.0f, -1.0f}, -1.0f}, planes[1], "near edge: in front of the near plane");
    ExpectPlaneNear(Plane{{0.0f, 0.0f, 1.0f}, 100.0f}, planes[2], "far edge: before the far plane");

    // The far corners pulled in to a shadow distance of 40.
    ASSERT_EQ(3, CasterPlanes(camera, kLightDirectional, Vector3f(0.0f, -1.0f, 0.0f), planes, nullptr, 0.4f));
    ExpectPlaneNear(Plane{{0.0f, 0.0f, 1.0f}, 40.0f}, planes[2], "far edge at the shadow distance");

    // Skipped planes neither bound nor make edges.
    const uint8_t skip[6] = {0, 0, 0, 0, 1, 0};
    ASSERT_EQ(2, CasterPlanes(camera, kLightDirectional, Vector3f(0.0f, -1.0f, 0.0f), planes, skip));
    ExpectPlaneNear(Plane{{0.0f, 0.0f, 1.0f}, 100.0f}, planes[1], "far edge only");
}

TEST(ShadowCasterPlanesTest, AnOrthographicCameraUnderAnObliqueLight)
{
    // Light going down and to +x: the right and bottom planes face away; the
    // silhouette runs along the left-bottom and right-top edges and round
    // the near and far planes.
    const PlaneTestCamera camera = MakePlaneTestCamera(true);
    const Vector3f light = Normalize(Vector3f(1.0f, -1.0f, 0.0f));
    Plane planes[kMaxCullingPlanes];
    const int count = CasterPlanes(camera, kLightDirectional, light, planes);
    // Two planes that the light leaves through, two silhouette edges along z and four edges of the
    // near and far planes make eight. The whole planes come first and the edges after them, and
    // the checks by index below rely on that order.
    ASSERT_EQ(8, count);
    ExpectPlaneNear(camera.planes[kCullingPlaneRight], planes[0], "right");
    ExpectPlaneNear(camera.planes[kCullingPlaneBottom], planes[1], "bottom");
    const float c = std::sqrt(0.5f);
    // Along the light through the corner lines (-10, -10) and (10, 10):
    // x + y >= -20 and x + y <= 20.
    ExpectPlaneNear(Plane{{c, c, 0.0f}, 20.0f * c}, planes[2], "left-bottom edge");
    ExpectPlaneNear(Plane{{-c, -c, 0.0f}, 20.0f * c}, planes[3], "right-top edge");
    for (int i = 4; i < count; ++i)
        EXPECT_NEAR(0.0f, Dot(planes[i].normal, light), 1e-5f) << "near and far edges run along the light";
}

TEST(ShadowCasterPlanesTest, LocalLightsKeepThePlanesTheyLieInside)
{
    const PlaneTestCamera camera = MakePlaneTestCamera(false);
    Plane planes[kMaxCullingPlanes];
    // Inside the frustum: the six planes as they are.
    ASSERT_EQ(6, CasterPlanes(camera, kLightPoint, Vector3f(0.0f, 0.0f, -10.0f), planes));
    for (int i = 0; i < 6; ++i)
        ExpectPlaneNear(camera.planes[i], planes[i], "inside");

    // Behind the camera it lies outside the near and the four side planes:
    // the far plane stays with the planes through its edges and the light,
    // which face the frustum.
    const Vector3f behind(0.0f, 0.0f, 5.0f);
    ASSERT_EQ(5, CasterPlanes(camera, kLightPoint, behind, planes));
    ExpectPlaneNear(camera.planes[kCullingPlaneFar], planes[0], "far");
    for (int i = 1; i < 5; ++i)
    {
        EXPECT_NEAR(0.0f, planes[i].GetDistanceToPoint(behind), 1e-3f) << "through the light, plane " << i;
        // A plane through an edge and the light could face either way. A point in the middle of
        // the view on the positive side shows that the normal was turned inwards.
        EXPECT_GT(planes[i].GetDistanceToPoint(Vector3f(0.0f, 0.0f, -50.0f)), 0.0f) << "the frustum inside, plane " << i;
    }

    // Just outside one plane (by less than 0.01): kept, moved out to the light.
    const Vector3f nearby(0.0f, 0.0f, -0.995f);
    // Against the near plane, z <= -1, the light at -0.995 is 0.005 outside. Within the margin the
    // plane is moved instead of dropped: d goes from -1 to -0.995, and the light's distance
    // becomes 0.995 - 0.995 = 0. With the six planes kept in their order, the output can be
    // indexed by kCullingPlaneNear.
    ASSERT_GE(CasterPlanes(camera, kLightSpot, nearby, planes), 6);
    EXPECT_NEAR(0.0f, planes[kCullingPlaneNear].GetDistanceToPoint(nearby), 1e-6f);
    EXPECT_NEAR(-0.995f, planes[kCullingPlaneNear].d, 1e-6f);
}

TEST(ShadowCasterPlanesTest, NeverMoreThanTenPlanes)
{
    const PlaneTestCamera cameras[2] = {MakePlaneTestCamera(false), MakePlaneTestCamera(true)};
    int most = 0;
    for (const PlaneTestCamera& camera : cameras)
    {
        for (int x = -2; x <= 2; ++x)
            for (int y = -2; y <= 2; ++y)
                for (int z = -2; z <= 2; ++z)
                {
                    // The zero vector has no direction to normalise, which leaves 124 lights for
                    // each camera.
                    if (x == 0 && y == 0 && z == 0)
                        continue;
                    // There is room for 16 planes, more than the limit, and each is preset to 9. A
                    // write just past the limit then lands inside the array and shows up as a
                    // changed marker. Both calls below write to the same array, so the check after
                    // them covers the two together.
                    Plane planes[16];
                    for (Plane& plane : planes)
                        plane = Plane{{9.0f, 9.0f, 9.0f}, 9.0f};
                    const Vector3f v(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
                    const int directional = CasterPlanes(camera, kLightDirectional, Normalize(v), planes);
                    const int local = CasterPlanes(camera, kLightPoint, v * 40.0f, planes);
                    EXPECT_LE(directional, kMaxCullingPlanes);
                    EXPECT_LE(local, kMaxCullingPlanes);
                    for (int i = kMaxCullingPlanes; i < 16; ++i)
                        EXPECT_EQ(9.0f, planes[i].d) << "written past the tenth plane";
                    most = std::max(most, std::max(directional, local));
                }
    }
    // The upper bound alone would also hold with a limit that is too generous. Reaching it exactly
    // shows that kMaxCullingPlanes, and with it the size of the plane arrays, cannot be lowered.
    EXPECT_EQ(kMaxCullingPlanes, most) << "some light reaches the limit";
}

TEST(ShadowCasterPlanesTest, EdgesAlongTheLightGiveNoPlane)
{
    // The orthographic camera's left-bottom edge runs along z.
    const PlaneTestCamera camera = MakePlaneTestCamera(true);
    Plane plane;
    // The plane is spanned by the edge and the light's direction. Here both run along z, so their
    // cross product vanishes and there is no normal to build from: the call returns false. The
    // light straight down crosses the same edge and gives a plane.
    EXPECT_FALSE(MakeEdgeCullingPlane(true, camera.planes, camera.clipToWorld, Vector3f(0.0f, 0.0f, 0.0f), kLightDirectional,
                                      Vector3f(0.0f, 0.0f, 1.0f), kCullingPlaneLeft, kCullingPlaneBottom, kCullingPlaneFar, 1.0f, 1.0f,
                                      plane));
    EXPECT_TRUE(MakeEdgeCullingPlane(true, camera.planes, camera.clipToWorld, Vector3f(0.0f, 0.0f, 0.0f), kLightDirectional,
                                     Vector3f(0.0f, -1.0f, 0.0f), kCullingPlaneLeft, kCullingPlaneBottom, kCullingPlaneFar, 1.0f, 1.0f,
                                     plane));
    // A local light on the edge's line: no plane through the three points.
    EXPECT_FALSE(MakeEdgeCullingPlane(true, camera.planes, camera.clipToWorld, Vector3f(0.0f, 0.0f, 0.0f), kLightPoint,
                                      Vector3f(-10.0f, -10.0f, 50.0f), kCullingPlaneLeft, kCullingPlaneBottom, kCullingPlaneFar, 1.0f, 1.0f,
                                      plane));
}

// ---- cascade and face masks -------------------------------------------------

TEST(ShadowCascadeMasksTest, CastersInOneCascadeInTwoAndRejectedByTheCascadePlanes)
{
    // Light straight down, so each caster sweeps down to y = -10.
    const ShadowCullData block = MakeOrthoShadowBlock();
    const Vector4f spheres[2] = {Vector4f(0.0f, 0.0f, 10.0f, 12.0f), Vector4f(0.0f, 0.0f, 40.0f, 25.0f)};
    // Cascade i runs from splits[i] to splits[i + 1] in z, here 1 to 20 and 20 to 50. The spheres
    // above hold the centre in xyz and the radius in w.
    const float splits[3] = {1.0f, 20.0f, 50.0f};
    const std::vector<AABB> bounds = {
        // Both ends inside cascade 0.
        AABB(Vector3f(0.0f, 5.0f, 10.0f), Vector3f(0.5f, 0.5f, 0.5f)),
        // Reaches cascade 0 without fitting, fits cascade 1.
        AABB(Vector3f(0.0f, 0.0f, 21.0f), Vector3f(0.5f, 0.5f, 3.0f)),
        // Reaches cascade 0 only, but lies before its near edge (z >= 1).
        AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f)),
        // Far from both.
        AABB(Vector3f(0.0f, 0.0f, 90.0f), Vector3f(0.5f, 0.5f, 0.5f)),
    };
    const int32_t casters[4] = {0, 1, 2, 3};
    // Preset to 0xFF so that a mask left unwritten cannot pass for the 0 of a rejected caster.
    uint8_t masks[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // Caster 1, taken as a sphere, has a radius of about 3.1 and lies 11 from the first centre. 11
    // is less than 12 + 3.1, so it reaches cascade 0, but 11 + 3.1 is more than 12, so it does not
    // fit. Swept down to y = -10 it is about 21.5 from the second centre, and 21.5 + 3.1 stays
    // below 25: it fits cascade 1, which gives 0x3.
    CalculateCascadeCasterMasks(block, Vector3f(0.0f, -1.0f, 0.0f), 2, spheres, splits, bounds.data(), casters, 4, masks);
    EXPECT_EQ(0x1, masks[0]);
    EXPECT_EQ(0x3, masks[1]);
    EXPECT_EQ(0x0, masks[2]);
    EXPECT_EQ(0x0, masks[3]);

    // One cascade: no plane test.
    CalculateCascadeCasterMasks(block, Vector3f(0.0f, -1.0f, 0.0f), 1, spheres, splits, bounds.data(), casters, 4, masks);
    // Caster 2 is back: it lies 10 from the first centre, and only the near edge at z = 1 had
    // rejected it. Caster 1 keeps its bit without fitting the sphere, as reaching it is enough.
    EXPECT_EQ(0x1, masks[0]);
    EXPECT_EQ(0x1, masks[1]);
    EXPECT_EQ(0x1, masks[2]);
    EXPECT_EQ(0x0, masks[3]);

    // Casters are read through the index list.
    const int32_t reordered[2] = {1, 0};
    CalculateCascadeCasterMasks(block, Vector3f(0.0f, -1.0f, 0.0f), 2, spheres, splits, bounds.data(), reordered, 2, masks);
    // masks[k] belongs to the k-th entry of the index list, not to bounds[k], so the two results
    // swap places with the entries.
    EXPECT_EQ(0x3, masks[0]);
    EXPECT_EQ(0x1, masks[1]);
}

// The cube faces of a point light at p (+X, -X, +Y, -Y, +Z, -Z): view rows
// right, up and the negated face direction, a 90-degree projection.
void MakeCubeFaceMatrices(const Vector3f& p, float range, Matrix4x4f* faces)
{
    const Vector3f rights[6] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {-1, 0, 0}};
    const Vector3f ups[6] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
    const Vector3f thirds[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    Matrix4x4f projection;
    // With 90 degrees and an aspect of 1 the six frusta meet at their sides and together cover
    // every direction around the light. The far clip lies one percent beyond the range.
    projection.SetPerspective(90.0f, 1.0f, 0.1f, range * 1.01f);
    for (int face = 0; face < 6; ++face)
    {
        Matrix4x4f view = Matrix4x4f::identity;
        const Vector3f rows[3] = {rights[face], ups[face], thirds[face]};
        for (int r = 0; r < 3; ++r)
        {
            view.Get(r, 0) = rows[r].x;
            view.Get(r, 1) = rows[r].y;
            view.Get(r, 2) = rows[r].z;
            // Moves p to the origin of view space. A point 5 along +X from the light gets z = -5
            // in face 0, which is in front of a camera that looks along -z.
            view.Get(r, 3) = -Dot(rows[r], p);
        }
        faces[face] = projection * view;
    }
}

TEST(ShadowFaceMasksTest, PointLightCastersByCubeFace)
{
    const Vector3f light(1.0f, 2.0f, 3.0f);
    Matrix4x4f faces[6];
    MakeCubeFaceMatrices(light, 20.0f, faces);
    const Vector3f half(0.5f, 0.5f, 0.5f);
    const std::vector<AABB> bounds = {
        AABB(light + Vector3f(5, 0, 0), half),
        AABB(light + Vector3f(-5, 0, 0), half),
        AABB(light + Vector3f(0, 5, 0), half),
        AABB(light + Vector3f(0, -5, 0), half),
        AABB(light + Vector3f(0, 0, 5), half),
        AABB(light + Vector3f(0, 0, -5), half),
        // On the edge between +X and +Y.
        AABB(light + Vector3f(5, 5, 0), half),
        // Around the light: every face.
        AABB(light, half),
    };
    const int32_t casters[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    uint8_t masks[8] = {};
    CalculatePointLightFaceMasks(faces, bounds.data(), casters, 8, masks);
    // Bit f stands for face f. The box at (5, 5, 0) straddles the plane between +X and +Y and sets
    // bits 0 and 2, which makes 0x05. The box around the light touches all six frusta and gets
    // 0x3F.
    const uint8_t expected[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x05, 0x3F};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], masks[i]) << "caster " << i;

    const int32_t ids[8] = {10, 11, 12, 13, 14, 15, 16, 17};
    IndexList lists[6];
    // A caster goes into the list of each face whose bit is set, as its entry in ids and not as
    // its position. Caster 6 has the mask 0x05, so its id 16 lands in lists 0 and 2. The order of
    // ids is kept within a list, and the caller frees the lists.
    SplitCastersByFace(masks, ids, 8, lists);
    const std::vector<int32_t> expectedLists[6] = {{10, 16, 17}, {11, 17}, {12, 16, 17}, {13, 17}, {14, 17}, {15, 17}};
    for (int face = 0; face < 6; ++face)
    {
        EXPECT_EQ(expectedLists[face], std::vector<int32_t>(lists[face].indices, lists[face].indices + lists[face].size)) << face;
        FreeIndexList(lists[face]);
    }
}

// ---- caster culling through the scene culling driver ------------------------

// The planes of a light straight down over the orthographic camera: y >=
// -10 and 1 <= z <= 100 (the near plane may come twice: as itself when the
// light's direction leans a hair away from it, and as the bottom plane's
// edge).
void ExpectDownLightPlanes(const CullingParameters& parameters)
{
    const Plane expected[3] = {{{0, 1, 0}, 10}, {{0, 0, 1}, -1}, {{0, 0, -1}, 100}};
    // Each plane has to match one of the three, and each of the three has to turn up, in any order
    // and with repeats allowed. This is why the count is checked as at least 3 and not as exactly
    // 3.
    bool seen[3] = {};
    ASSERT_GE(parameters.cullingPlaneCount, 3);
    for (int i = 0; i < parameters.cullingPlaneCount; ++i)
    {
        const Plane& plane = parameters.cullingPlanes[i];
        bool known = false;
        for (int e = 0; e < 3; ++e)
            if (Magnitude(plane.normal - expected[e].normal) < 1e-4f && std::fabs(plane.d - expected[e].d) < 1e-3f)
                known = seen[e] = true;
        EXPECT_TRUE(known) << "plane " << i;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

// Runs scene culls and keeps the results of the latest one for its helpers. Cull replaces those
// results, so a record obtained through RecordOf dangles after the next Cull; copy its lists out
// with Casters before culling again.
class ShadowCasterCullingTest : public LightJobsTest<3>
{
protected:
    void TearDown() override
    {
        // The results refer to the render data of the lights, so they go before the base class
        // tears down its part.
        results.reset();
        LightJobsTest<3>::TearDown();
    }
    Light& MakeShadowedLight(int32_t type, const Vector3f& position, float pitchDegrees, float range = 10.0f, float spotAngle = 60.0f)
    {
        Light& light = MakeLight();
        light.SetType(type);
        light.SetRange(range);
        light.SetSpotAngle(spotAngle);
        light.SetShadowType(1);
        Transform& transform = light.GetGameObject().GetTransform();
        transform.SetPosition(position);
        // The pitch turns the forward axis, +z, about x: 90 degrees point the light down along -y,
        // and 0 leaves it along +z.
        transform.SetRotation(EulerToQuaternion(Vector3f(Deg2Rad(pitchDegrees), 0.0f, 0.0f), kOrderDefault));
        return light;
    }
    // The orthographic camera (x, y in -10..10, z in 1..100) with its shadow
    // cull block, culling the sets.
    CullResults& Cull(const ShadowCasterTestSet* sets, int setCount, uint8_t casterBounds = 1)
    {
        // As a camera's render does before its cull: directional lights
        // are culled with their records as they are.
        GetLightManager()->ProcessTransformChanges();
        results = std::make_unique<CullResults>();
        PrepareOrthoShadowCull(*results, sets, setCount, casterBounds);
        CullScene(*results);
        // The caster jobs fill the records, so the lists and boxes can be read only after this
        // sync.
        results->SyncFences();
        return *results;
    }
    const ShadowedLightCullRecord& RecordOf(const Light& light)
    {
        // Finds the light by the address of its render data, so tests need not know the order of
        // the records. A light that is missing or has no shadow record adds a test failure and
        // still yields the first record, because a reference has to be returned; this needs at
        // least one shadowed light in the results.
        for (const VisibleLight& visible : results->visibleLights)
            if (visible.lightData == &light.GetRenderData())
            {
                EXPECT_GE(visible.shadowedLightIndex, 0);
                return results->shadowedLights[static_cast<size_t>(std::max(0, visible.shadowedLightIndex))];
            }
        ADD_FAILURE() << "light not culled";
        return results->shadowedLights[0];
    }
    static std::vector<int32_t> Casters(const ShadowedLightCullRecord& record, int set)
    {
        const IndexList& list = record.casterLists[set];
        return std::vector<int32_t>(list.indices, list.indices + list.size);
    }
    std::unique_ptr<CullResults> results;
};

TEST_F(ShadowCasterCullingTest, ADirectionalLightKeepsTheCastersThatShadeTheView)
{
    Light& sun = MakeShadowedLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), 90.0f);
    // Clears the bit of layer 4, the layer caster 5 is put on.
    sun.SetCullingMask(~(1u << 4));
    ShadowCasterTestSet sets[2];
    ShadowCasterTestSet& set = sets[0];
    const Vector3f half(0.5f, 0.5f, 0.5f);
    set.Add(AABB(Vector3f(0, 0, 20), half));       // 0 in view
    set.Add(AABB(Vector3f(0, 30, 20), half));      // 1 above the view: shades it
    set.Add(AABB(Vector3f(0, -20, 20), half));     // 2 below the view
    set.Add(AABB(Vector3f(0, 0, -5), half));       // 3 behind the near plane
    set.Add(AABB(Vector3f(0, 0, 150), half));      // 4 beyond the far plane
    set.Add(AABB(Vector3f(0, 0, 30), half), 4);    // 5 a layer the light leaves out
    set.Add(AABB(Vector3f(0, 0, 40), half), 0, 0); // 6 casts no shadows
    set.Add(AABB(Vector3f(3, 2, 60), half), 0, 3); // 7 shadows only
    sets[1].Add(AABB(Vector3f(1, 1, 1.2f), half)); // 0 in view, across the near plane

    Cull(sets, 2);
    ASSERT_NEAR(-1.0f, sun.GetRenderData().localToWorldNoScale.GetAxisZ().y, 1e-5f) << "the light points down";
    ASSERT_EQ(1u, results->shadowedLights.size());
    const ShadowedLightCullRecord& record = RecordOf(sun);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 7}), Casters(record, 0));
    EXPECT_EQ((std::vector<int32_t>{0}), Casters(record, 1));
    for (int list = 2; list < kRendererCullListCount; ++list)
        EXPECT_EQ(0, record.casterLists[list].size);
    ExpectDownLightPlanes(record.cullingParameters);
    // The box spans the kept casters 0, 1 and 7 alone. Caster 7 sets the largest x, 3 + 0.5, and
    // caster 1 the largest y, 30 + 0.5; had caster 4 been counted, z would reach 150.5 instead of
    // 60.5.
    EXPECT_EQ(Vector3f(-0.5f, -0.5f, 19.5f), record.casterListBounds[0].m_Min);
    EXPECT_EQ(Vector3f(3.5f, 30.5f, 60.5f), record.casterListBounds[0].m_Max);
    // The smallest z, about 0.7, comes from the second set: a kept caster counts with its whole
    // box, even the part before the near plane at z = 1. The comparison is exact, so the value is
    // written as the same float subtraction.
    EXPECT_EQ(Vector3f(-0.5f, -0.5f, 1.2f - 0.5f), record.casterBounds.m_Min);
    EXPECT_EQ(Vector3f(3.5f, 30.5f, 60.5f), record.casterBounds.m_Max);
    EXPECT_TRUE(record.casterListBounds[2].IsEmpty());
}

TEST_F(ShadowCasterCullingTest, SpotLightsKeepTheirFrustumAndPointLightsTheirSphere)
{
    // A spot light above the view pointing down (range 30, 60 degrees) and a
    // point light in it (range 5).
    Light& spot = MakeShadowedLight(kLightSpot, Vector3f(0.0f, 20.0f, 50.0f), 90.0f, 30.0f, 60.0f);
    Light& point = MakeShadowedLight(kLightPoint, Vector3f(0.0f, 0.0f, 30.0f), 0.0f, 5.0f);
    ShadowCasterTestSet set;
    const Vector3f half(0.5f, 0.5f, 0.5f);
    set.Add(AABB(Vector3f(0, 10, 50), half)); // 0 under the spot light
    set.Add(AABB(Vector3f(0, 10, 80), half)); // 1 outside its cone
    set.Add(AABB(Vector3f(0, 25, 50), half)); // 2 above it
    set.Add(AABB(Vector3f(0, 0, 33), half));  // 3 inside the point light's range
    set.Add(AABB(Vector3f(0, 0, 40), half));  // 4 outside it
    set.Add(AABB(Vector3f(2, 5, 52), half));  // 5 under the spot light, off axis
    // The cone's half angle is 30 degrees. Caster 1 is 10 below the spot light, where the cone's
    // radius is about 5.8, and lies 30 off the axis: out. Caster 4 is 20 below and 10 off the
    // axis, with a radius of about 11.5: in. Caster 3 starts 16.5 off the axis, where the cone
    // reaches less than 12: out.
    Cull(&set, 1);
    ASSERT_EQ(2u, results->shadowedLights.size());
    // The point light's far caster lies in the cone as well.
    EXPECT_EQ((std::vector<int32_t>{0, 4, 5}), Casters(RecordOf(spot), 0));
    EXPECT_EQ((std::vector<int32_t>{3}), Casters(RecordOf(point), 0));
    EXPECT_EQ(Vector3f(-0.5f, -0.5f, 39.5f), RecordOf(spot).casterBounds.m_Min);
    EXPECT_EQ(Vector3f(2.5f, 10.5f, 52.5f), RecordOf(spot).casterBounds.m_Max);
}

TEST_F(ShadowCasterCullingTest, ManyCastersOverSeveralRangesMatchASingleThreadedRun)
{
    Light& sun = MakeShadowedLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), 90.0f);
    sun.SetCullingMask(~(1u << 3));
    // Deterministic boxes over and around the view; every seventh on layer
    // 3, every eleventh without shadows.
    ShadowCasterTestSet sets[2];
    const int counts[2] = {20000, 9000};
    uint32_t state = 12345u;
    auto next = [&state](float low, float high)
    {
        // The fixed seed repeats the same boxes from run to run. The expected lists are computed
        // from the stored boxes, so no check depends on particular positions.
        state = state * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < counts[s]; ++i)
        {
            const AABB box(Vector3f(next(-30, 30), next(-30, 30), next(-20, 130)), Vector3f(next(0.1f, 2), next(0.1f, 2), next(0.1f, 2)));
            // Layer 3 is the one masked out above. Boxes whose index is a multiple of 77 are left
            // out for both reasons.
            sets[s].Add(box, i % 7 == 0 ? 3 : 0, i % 11 == 0 ? 0 : 1);
        }
    JobRange ranges[kMaxJobRanges];
    ASSERT_GE(SplitIntoJobRanges(ranges, counts[1], kShadowCasterCullingMinimumPerJob), 2) << "several ranges per set";
    // 9000 / 4096 is about 2.2, which is rounded up to 3 ranges. A set that fitted into one range
    // would not exercise the joining of partial lists.
    EXPECT_EQ(3, SplitIntoJobRanges(ranges, counts[1], kShadowCasterCullingMinimumPerJob)) << "no more than 4096s fit, rounded up";

    Cull(sets, 2);
    const ShadowedLightCullRecord& record = RecordOf(sun);
    ExpectDownLightPlanes(record.cullingParameters);
    // The planes are taken from the culled record, so the loop below checks how they are applied.
    // Whether they are the right planes is checked by the call before.
    const Plane* planes = record.cullingParameters.cullingPlanes;
    const int planeCount = record.cullingParameters.cullingPlaneCount;
    // The same test in one loop: the planes, the light's layers, casting
    // shadows.
    MinMaxAABB all;
    for (int s = 0; s < 2; ++s)
    {
        std::vector<int32_t> expected;
        MinMaxAABB box;
        for (int i = 0; i < counts[s]; ++i)
        {
            const SceneNode& node = sets[s].nodes[static_cast<size_t>(i)];
            const AABB& bounds = sets[s].bounds[static_cast<size_t>(i)];
            if (node.layer == 3 || GetNodeShadowCastingMode(node) == kNodeShadowCastingOff ||
                !IntersectAABBPlanes(bounds, planes, planeCount))
                continue;
            // The indices are collected in ascending order and compared as a sequence, so the
            // lists of the ranges have to be joined in range order and not as the jobs finish.
            expected.push_back(i);
            box.Encapsulate(bounds);
        }
        ASSERT_GT(expected.size(), 1000u);
        EXPECT_EQ(expected, Casters(record, s)) << "set " << s;
        // Exact equality is possible because minimum and maximum never round: the boxes of the
        // ranges give the same result in whatever order they are merged.
        EXPECT_EQ(box.m_Min, record.casterListBounds[s].m_Min) << "set " << s;
        EXPECT_EQ(box.m_Max, record.casterListBounds[s].m_Max) << "set " << s;
        all.Encapsulate(box.m_Min);
        all.Encapsulate(box.m_Max);
    }
    EXPECT_EQ(all.m_Min, record.casterBounds.m_Min);
    EXPECT_EQ(all.m_Max, record.casterBounds.m_Max);

    // Without caster bounds asked for, the same lists and empty boxes.
    const std::vector<int32_t> first = Casters(record, 0);
    Cull(sets, 2, 0);
    EXPECT_EQ(first, Casters(RecordOf(sun), 0));
    EXPECT_TRUE(RecordOf(sun).casterBounds.IsEmpty());
}

TEST_F(ShadowCasterCullingTest, NothingIsCulledOnTheVertexLitPathOrWithoutABlock)
{
    Light& sun = MakeShadowedLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), 90.0f);
    ShadowCasterTestSet set;
    set.Add(AABB(Vector3f(0, 0, 20), Vector3f(0.5f, 0.5f, 0.5f)));

    // The results are put together by hand, without CullScene, so that CullShadowCasters runs
    // alone and its two conditions, the block and the rendering path, can be changed one at a
    // time.
    results = std::make_unique<CullResults>();
    results->parameters.renderingPath = 1;
    results->parameters.renderers[0] = set.Data();
    results->shadowedLights.reserve(1);
    results->visibleLights.push_back(VisibleLight());
    // The pointer is stored without taking a reference, which is why it is cleared again before
    // the test ends.
    results->visibleLights[0].lightData = const_cast<LightRenderData*>(&sun.GetRenderData());
    results->shadowedLights.emplace_back().visibleLightIndex = 0;
    CullShadowCasters(*results, 1);
    // An empty fence shows that no job was scheduled, so the lists can be read without a sync.
    EXPECT_TRUE(results->shadowedLights[0].casterCullingFence.IsEmpty()) << "no block";
    EXPECT_EQ(nullptr, results->shadowedLights[0].casterLists[0].indices);

    // The block is built in place in memory from the temporary job label, with the alignment its
    // type asks for. From here on the results hold it, and the test does not free it.
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowCullData), alignof(ShadowCullData));
    results->shadowCullData = new (memory) ShadowCullData(MakeOrthoShadowBlock());
    results->parameters.renderingPath = 0;
    CullShadowCasters(*results, 1);
    EXPECT_EQ(nullptr, results->shadowedLights[0].casterLists[0].indices) << "vertex lit";

    // Now both conditions are met and the same setup finds the caster, so the empty lists above
    // come from the conditions and not from the set or the light. Just this light's fence is
    // synced before its list is read.
    results->parameters.renderingPath = 1;
    CullShadowCasters(*results, 1);
    SyncFence(results->shadowedLights[0].casterCullingFence);
    EXPECT_EQ((std::vector<int32_t>{0}), Casters(results->shadowedLights[0], 0));
    // The visible record holds no reference of its own here.
    results->visibleLights[0].lightData = nullptr;
}

// ---- shadow caster callbacks ------------------------------------------------

struct ShadowCasterCallbackCall
{
    uint32_t type;
    std::vector<BaseRenderer*> renderers;
    CullingCameraInfo camera;
};
// The callbacks are plain functions without state of their own, so they record into this global.
// The test clears it first.
std::vector<ShadowCasterCallbackCall> s_ShadowCasterCalls;

template <uint32_t Type> void RecordShadowCasterCall(BaseRenderer* const* renderers, int count, const CullingCameraInfo& camera)
{
    // The arguments do not say which registration was called, so each instantiation adds its own
    // Type. The renderers are copied, which keeps the record independent of the array passed in.
    s_ShadowCasterCalls.push_back({Type, std::vector<BaseRenderer*>(renderers, renderers + count), camera});
}

TEST(ShadowCasterCallbacksTest, CastersByRendererTypeWithTheShadowCameraInfo)
{
    s_ShadowCasterCalls.clear();
    ShadowCasterTestRenderer meshA, meshB, line(kRendererLine), skinned(kRendererSkinnedMesh), terrainMesh;
    SceneNode nodes0[3];
    nodes0[0].renderer = &meshA;
    nodes0[1].renderer = &line;
    nodes0[2].renderer = &skinned;
    SceneNode nodes1[1];
    nodes1[0].renderer = &meshB;
    SceneNode nodes5[1];
    nodes5[0].renderer = &terrainMesh;
    RendererCullData sets[kRendererCullListCount];
    sets[0].nodes = nodes0;
    sets[1].nodes = nodes1;
    sets[5].nodes = nodes5;
    // Indexes the nodes of set 0: the skinned renderer, then meshA, then the line. The types are
    // mixed, so the casters have to be sorted by type before the callbacks are called.
    int32_t list0[3] = {2, 0, 1};
    int32_t list1[1] = {0};
    int32_t list5[1] = {0};
    IndexList casters[kRendererCullListCount];
    casters[0] = IndexList{list0, 3, 3};
    casters[1] = IndexList{list1, 1, 1};
    // terrainMesh has the same default type as meshA and meshB, so it would show up in the mesh
    // call if set 5 were handed on. The lists wrap arrays on the stack and must not be freed.
    casters[5] = IndexList{list5, 1, 1};

    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.visibleRenderersType1.Register(&RecordShadowCasterCall<kRendererMesh>);
    callbacks.visibleRenderersType6.Register(&RecordShadowCasterCall<kRendererLine>);
    ShadowCullData block;
    block.nearClip = 0.25f;
    block.farPlaneWidth = 33.0f;
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    // One call per type covers all the sets handed on: meshA from set 0 and meshB from set 1
    // arrive together.
    InvokeShadowCasterCallbacks(casters, sets, block, view);
    // Unregistered before the first ASSERT, which returns from the test on failure and would
    // otherwise leave the functions in the global callbacks for later tests.
    callbacks.visibleRenderersType1.Unregister(&RecordShadowCasterCall<kRendererMesh>);
    callbacks.visibleRenderersType6.Unregister(&RecordShadowCasterCall<kRendererLine>);

    // The skinned renderer's type has no callbacks; the sixth set is not
    // handed on.
    ASSERT_EQ(2u, s_ShadowCasterCalls.size());
    EXPECT_EQ(static_cast<uint32_t>(kRendererMesh), s_ShadowCasterCalls[0].type);
    EXPECT_EQ((std::vector<BaseRenderer*>{&meshA, &meshB}), s_ShadowCasterCalls[0].renderers);
    EXPECT_EQ(static_cast<uint32_t>(kRendererLine), s_ShadowCasterCalls[1].type);
    EXPECT_EQ((std::vector<BaseRenderer*>{&line}), s_ShadowCasterCalls[1].renderers);
    const CullingCameraInfo& info = s_ShadowCasterCalls[0].camera;
    EXPECT_EQ(kCullingCameraInfoFromShadowCullData, info.source);
    EXPECT_EQ(kCullingCameraInfoShadowCameraType, info.cameraType);
    // The view matrix comes from the argument, the clip and far plane values below from the block.
    EXPECT_EQ(3.0f, info.viewMatrix.Get(2, 3));
    EXPECT_EQ(0.25f, info.nearClip);
    EXPECT_EQ(33.0f, info.farPlaneWidth);
}
} // namespace
