/*
 * Checks the numbers behind a shadow map: its size, the cascade splits, the matrices of each pass
 * and the flags that say which passes a caster is drawn in. Size and split tests call plain
 * functions with explicit device limits. The culling tests make a header, add casters, run Cull
 * and read the results off the header, so changes to the light must come before Cull. Invalid
 * input has to leave usable matrices behind, not just a flag.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "Runtime/Camera/Shadows/Tests/ShadowTestSupport.h"

using namespace ShadowTesting;

namespace
{
// Compares the raw bits rather than the values: 0 and -0 count as different, and the smallest
// rounding change shows. That is the strictness needed to claim that a map did not move.
bool SameBits(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.GetPtr(), b.GetPtr(), sizeof(float) * 16) == 0;
}

ShadowCullData CameraOfSize(int32_t width, int32_t height)
{
    ShadowCullData camera = MakeCameraData();
    camera.pixelWidth = width;
    camera.pixelHeight = height;
    return camera;
}
} // namespace

// The screen size times the light's extent gives a wanted size, which is rounded up to a power of
// two, shifted down by the quality level and limited by memory and device.
TEST(ShadowMapSizes, FollowTheLightTypeTheScreenAndTheDeviceLimits)
{
    const ShadowDeviceCaps large = MakeCaps();
    ShadowDeviceCaps small = large;
    small.videoMemoryMB = 256.0f;
    ShadowDeviceCaps limited = large;
    limited.maxRenderTextureSize = 512;
    struct Case
    {
        const char* name;
        int32_t type;
        int32_t width;
        int32_t height;
        Vector2f extent;
        int32_t shift;
        int32_t custom;
        const ShadowDeviceCaps* caps;
        int32_t expected;
    };
    // The point case shows the missing factor: 320 x 0.5 = 160 becomes 256, whereas doubling would
    // give 320 and then 512. A custom 1000 replaces the computed size and is rounded up to 1024,
    // unless the device limit of 512 is lower.
    const Case cases[] = {
        // 3.8 x 320 = 1216, the next power of two 2048.
        {"directional 320 x 240 at level 3", kLightDirectional, 320, 240, {1, 1}, 0, -1, &large, 2048},
        {"directional, small memory caps at 2048", kLightDirectional, 1024, 768, {1, 1}, 0, -1, &small, 2048},
        {"directional at level 2", kLightDirectional, 320, 240, {1, 1}, 1, -1, &large, 1024},
        {"custom resolution 1000", kLightDirectional, 320, 240, {1, 1}, 0, 1000, &large, 1024},
        {"custom resolution capped by the device", kLightDirectional, 320, 240, {1, 1}, 0, 1000, &limited, 512},
        // 2 x 6 = 12 becomes 16.
        {"spot computed 12", kLightSpot, 60, 40, {0.1f, 0.1f}, 0, -1, &large, 16},
        {"spot below 16", kLightSpot, 20, 20, {0.1f, 0.1f}, 0, -1, &large, 16},
        // 3.8 x 4 = 15.2: 16, below 32.
        {"directional 16", kLightDirectional, 4, 4, {1, 1}, 0, -1, &large, 32},
        {"point without the factor 2", kLightPoint, 320, 240, {0.5f, 0.5f}, 0, -1, &large, 256},
        {"point capped at 1024 by memory", kLightPoint, 4000, 4000, {1, 1}, 0, -1, &large, 1024},
        {"area light", kLightRectangle, 320, 240, {1, 1}, 0, -1, &large, 128},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculateShadowMapSize(CameraOfSize(c.width, c.height), c.type, c.extent, c.shift, c.custom, *c.caps), c.expected) << c.name;
}

TEST(ShadowMapSizes, TheMaximumFollowsTheTable)
{
    ShadowDeviceCaps large = MakeCaps();
    large.maxRenderTextureSize = 20000;
    large.maxCubeMapSize = 30000;
    ShadowDeviceCaps small = large;
    // The two memory sizes lie on either side of the threshold: 480 still counts as large, 479 as
    // small.
    small.videoMemoryMB = 479.0f;
    large.videoMemoryMB = 480.0f;
    struct Case
    {
        int32_t type;
        int32_t custom;
        int32_t shift;
        const ShadowDeviceCaps* caps;
        int32_t expected;
    };
    // A custom resolution lifts the limits of the light type and leaves the device's: 20000 and
    // 30000 both come down to the power of two 16384. Without one (-1), a shift of 1 halves the
    // directional limit, from 4096 to 2048 or, with little memory, from 2048 to 1024.
    const Case cases[] = {
        {kLightSpot, 512, 0, &large, 16384},       {kLightSpot, -1, 0, &large, 2048},        {kLightSpot, -1, 0, &small, 1024},
        {kLightPoint, 512, 0, &large, 16384},      {kLightPoint, -1, 0, &large, 1024},       {kLightPoint, -1, 0, &small, 512},
        {kLightDirectional, 512, 0, &small, 16384}, {kLightDirectional, -1, 0, &large, 4096}, {kLightDirectional, -1, 1, &large, 2048},
        {kLightDirectional, -1, 0, &small, 2048},  {kLightDirectional, -1, 1, &small, 1024}, {kLightRectangle, -1, 0, &small, 16384},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetMaxShadowMapSize(c.type, c.custom, c.shift, *c.caps), c.expected)
            << "type " << c.type << " custom " << c.custom << " shift " << c.shift << " memory " << c.caps->videoMemoryMB;
    ShadowDeviceCaps tiny = large;
    tiny.maxRenderTextureSize = 256;
    // The device limit wins over the table, which would allow 4096 here.
    EXPECT_EQ(GetMaxShadowMapSize(kLightDirectional, -1, 0, tiny), 256);
}

TEST(ShadowMapSplits, UnusedSplitsGrowByOnePercentAndOrthographicCamerasGetOneCascade)
{
    float distances[5];
    float fractions[5];
    int32_t count = 0;
    CalculateShadowSplits(kLightDirectional, false, 2, 0.25f, Vector3f(0.1f, 0.2f, 0.5f), 1.0f, 101.0f, count, distances, fractions);
    EXPECT_EQ(count, 2);
    EXPECT_FLOAT_EQ(distances[1], 26.0f);
    EXPECT_FLOAT_EQ(distances[2], 101.0f);
    // Entries past the last cascade must keep growing: 101, then 102.01, then about 103.03. Each
    // unused cascade thus has a range that is not empty and lies beyond the real ones.
    EXPECT_FLOAT_EQ(distances[3], 101.0f * 1.01f);
    EXPECT_FLOAT_EQ(distances[4], 101.0f * 1.01f * 1.01f);
    EXPECT_FLOAT_EQ(fractions[3], 1.01f);
    EXPECT_FLOAT_EQ(fractions[4], 1.01f * 1.01f);

    CalculateShadowSplits(kLightDirectional, false, 4, 0.25f, Vector3f(0.1f, 0.2f, 0.5f), 1.0f, 101.0f, count, distances, fractions);
    EXPECT_EQ(count, 4);
    EXPECT_FLOAT_EQ(distances[1], 11.0f);
    EXPECT_FLOAT_EQ(distances[3], 51.0f);

    // An orthographic camera gets one cascade whatever was requested, and that cascade reaches the
    // far distance at once. The padding by one percent then starts at index 2.
    for (int32_t requested : {1, 2, 4})
    {
        CalculateShadowSplits(kLightDirectional, true, requested, 0.25f, Vector3f(0.1f, 0.2f, 0.5f), 1.0f, 101.0f, count, distances, fractions);
        EXPECT_EQ(count, 1) << requested;
        EXPECT_FLOAT_EQ(distances[1], 101.0f);
        EXPECT_FLOAT_EQ(distances[2], 101.0f * 1.01f);
    }
    // Only directional lights are split: a spot light that asks for four cascades gets one.
    CalculateShadowSplits(kLightSpot, false, 4, 0.25f, Vector3f(0.1f, 0.2f, 0.5f), 1.0f, 101.0f, count, distances, fractions);
    EXPECT_EQ(count, 1);
}

class ShadowCullJobTest : public ShadowTest
{
};

// With nothing to cover, each cascade keeps its identity matrix, while the header's matrix for
// receivers becomes zero except for a 1 in the last element. Such a matrix sends any point to (0,
// 0, 0, 1), so w stays usable for a division.
TEST_F(ShadowCullJobTest, AShadowDistanceBelowTheNearPlaneLeavesEveryCascadeInvalid)
{
    ShadowMapJobHeader& header = *MakeHeader(kLightDirectional, 4, 1, MakeCameraData(Vector3f(0.0f, 0.0f, 0.0f), 0.1f));
    AddCaster(header, AABB(Vector3f(0.0f, 0.0f, -5.0f), Vector3f(1.0f, 1.0f, 1.0f)), CasterShader());
    Cull(header);
    Matrix4x4f unused;
    unused.SetZero();
    unused.Get(3, 3) = 1.0f;
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FALSE(header.cascades[k].valid) << k;
        EXPECT_TRUE(SameBits(header.cascades[k].worldToShadow, Matrix4x4f::identity)) << k;
        EXPECT_TRUE(SameBits(header.worldToShadow[k], unused)) << k;
    }
}

TEST_F(ShadowCullJobTest, CloseFitCascadesHaveASplitRadiusSquaredOf1e18AndOneCascadeDrawsEveryCaster)
{
    ShadowMapJobHeader& header = *MakeHeader(kLightDirectional, 1, 0);
    Shader* shader = CasterShader();
    AddCaster(header, AABB(Vector3f(0.0f, 0.0f, -5.0f), Vector3f(1.0f, 1.0f, 1.0f)), shader);
    // Outside the camera's view: still a caster, its bounds in box B.
    AddCaster(header, AABB(Vector3f(0.0f, 0.0f, 50.0f), Vector3f(1.0f, 1.0f, 1.0f)), shader);
    Cull(header);
    ASSERT_TRUE(header.cascades[0].valid);
    // Close fit does not select cascades by sphere, so the squared radius is made huge and a
    // distance test against it passes for any ordinary position.
    EXPECT_EQ(header.splitSpheres[0].w, 1e18f);
    ASSERT_EQ(header.casterFlags.size(), 2u);
    EXPECT_EQ(header.casterFlags[0], 1);
    EXPECT_EQ(header.casterFlags[1], 1);
    // Box A (the caster in view) is the shadow bounds.
    EXPECT_FLOAT_EQ(header.shadowBounds.m_Max.z, -4.0f);

    ShadowMapJobHeader& outside = *MakeHeader(kLightDirectional, 1, 0);
    AddCaster(outside, AABB(Vector3f(0.0f, 0.0f, 50.0f), Vector3f(1.0f, 1.0f, 1.0f)), shader);
    Cull(outside);
    // With no caster in view the bounds fall back to those outside it instead of staying empty: 50
    // - 1 = 49.
    EXPECT_FALSE(outside.shadowBounds.IsEmpty());
    EXPECT_FLOAT_EQ(outside.shadowBounds.m_Min.z, 49.0f);
}

// Stable fit moves the map in whole texel steps, so its edges do not shimmer as the camera glides.
// A quarter of a texel must leave the matrices identical to the bit, and three texels must change
// them.
TEST_F(ShadowCullJobTest, StableFitKeepsTheMapStillForACameraMoveBelowOneTexel)
{
    Shader* shader = CasterShader();
    auto cull = [&](float x)
    {
        ShadowMapJobHeader& header = *MakeHeader(kLightDirectional, 2, 1, MakeCameraData(Vector3f(x, 0.0f, 0.0f)));
        AddCaster(header, AABB(Vector3f(0.0f, 0.0f, -5.0f), Vector3f(4.0f, 1.0f, 4.0f)), shader);
        Cull(header);
        return &header;
    };
    const ShadowMapJobHeader& still = *cull(0.0f);
    ASSERT_TRUE(still.cascades[0].valid);
    ASSERT_TRUE(still.cascades[1].valid);
    const float texel = still.cascades[0].texelSize.x;
    // Makes sure that the quarter-texel nudge below is a real move, at least 0.0005 units, and not
    // lost in rounding.
    ASSERT_GT(texel, 0.002f);
    const ShadowMapJobHeader& nudged = *cull(texel * 0.25f);
    const ShadowMapJobHeader& moved = *cull(texel * 3.0f);
    for (int k = 0; k < 2; ++k)
    {
        EXPECT_TRUE(SameBits(still.cascades[k].view, nudged.cascades[k].view)) << k;
        EXPECT_TRUE(SameBits(still.worldToShadow[k], nudged.worldToShadow[k])) << k;
    }
    EXPECT_FALSE(SameBits(still.worldToShadow[0], moved.worldToShadow[0]));
    // Stable-fit spheres: radius squared, the camera's far distance capped.
    EXPECT_FLOAT_EQ(still.splitSpheres[0].w, still.cascades[0].cullingSphere.w * still.cascades[0].cullingSphere.w);
    EXPECT_LE(still.cascades[1].farDistance, 20.0f);
}

// Two cascades share one map as two 512 x 512 tiles in a single row, so each cascade's matrix must
// include the offset and scale of its tile.
TEST_F(ShadowCullJobTest, TwoCascadesLayOutSideBySideTiles)
{
    ShadowMapJobHeader& header = *MakeHeader(kLightDirectional, 2, 1);
    AddCaster(header, AABB(Vector3f(0.0f, 0.0f, -5.0f), Vector3f(1.0f, 1.0f, 1.0f)), CasterShader());
    Cull(header);
    EXPECT_EQ(header.tileColumns, 2);
    EXPECT_EQ(header.tileRows, 1);
    EXPECT_EQ(header.tileWidth, 512);
    EXPECT_EQ(header.tileHeight, 512);
    // The second tile's matrix maps into the right half.
    const Vector3f center = header.cascades[1].cullingSphere.xyz();
    const Vector4f mapped = header.worldToShadow[1].MultiplyVector4(Vector4f(center.x, center.y, center.z, 1.0f));
    // The centre of a cascade lands in the middle of its tile: 0.5 + 0.5 x 0.5 = 0.75 across and
    // 0.5 up. Without the tile offset x would be 0.25.
    EXPECT_NEAR(mapped.x, 0.75f, 0.01f);
    EXPECT_NEAR(mapped.y, 0.5f, 0.01f);
}

// A single bad number in the light must mark the header invalid and go no further, because the
// matrices are checked as finite in all four slots, including those a light type does not use.
TEST_F(ShadowCullJobTest, ANaNLightLeavesTheLightUnshadowedWithoutNaNMatrices)
{
    for (int32_t type : {kLightDirectional, kLightSpot, kLightPoint})
    {
        ShadowMapJobHeader& header = *MakeHeader(type, 1, 1);
        AddCaster(header, AABB(Vector3f(0.0f, 0.0f, -5.0f), Vector3f(1.0f, 1.0f, 1.0f)), CasterShader());
        // Spoils the x component of the light's forward axis, after the header was made and before
        // Cull reads it.
        header.light->localToWorldNoScale.Get(0, 2) = std::numeric_limits<float>::quiet_NaN();
        Cull(header);
        EXPECT_TRUE(header.invalid) << type;
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 16; ++i)
                EXPECT_TRUE(std::isfinite(header.worldToShadow[k][i])) << type;
    }
    ShadowMapJobHeader& infinite = *MakeHeader(kLightPoint, 1, 1);
    AddCaster(infinite, AABB(Vector3f(0.0f, 0.0f, -5.0f), Vector3f(1.0f, 1.0f, 1.0f)), CasterShader());
    // Infinity is not NaN, so this needs a check for finite values; a test that only looks for NaN
    // would let it through.
    infinite.light->range = std::numeric_limits<float>::infinity();
    Cull(infinite);
    EXPECT_TRUE(infinite.invalid);
}

TEST_F(ShadowCullJobTest, PointLightsGetSixFacesAndSpotLightsOneProjection)
{
    ShadowMapJobHeader& point = *MakeHeader(kLightPoint);
    // Straight below the light at (0, 10, -5): only the -Y face.
    AddCaster(point, AABB(Vector3f(0.0f, 2.0f, -5.0f), Vector3f(0.5f, 0.5f, 0.5f)), CasterShader());
    Cull(point);
    ASSERT_EQ(point.casterFlags.size(), 1u);
    // A caster's flags hold one bit per pass, here one per cube face. Bit 3 alone, the value 8,
    // means that the caster is drawn into face 3 and skipped in the other five.
    EXPECT_EQ(point.casterFlags[0], 1u << 3);
    EXPECT_EQ(point.faceDirections[3], Vector3f(0.0f, -1.0f, 0.0f));
    // The -1 in row 3, column 2 makes w equal to -z, which marks a perspective projection looking
    // down the negative z axis.
    EXPECT_FLOAT_EQ(point.faceProjections[0].Get(3, 2), -1.0f);

    ShadowMapJobHeader& spot = *MakeHeader(kLightSpot);
    AddCaster(spot, AABB(Vector3f(0.0f, 2.0f, -5.0f), Vector3f(0.5f, 0.5f, 0.5f)), CasterShader());
    Cull(spot);
    // The caster below the light lands inside the spot's map.
    const Vector4f mapped = spot.worldToShadow[0].MultiplyVector4(Vector4f(0.0f, 2.0f, -5.0f, 1.0f));
    // The projection is a perspective one, so x and y must be divided by w first. The caster sits
    // on the spot's axis and therefore lands at the centre, 0.5.
    EXPECT_NEAR(mapped.x / mapped.w, 0.5f, 1e-4f);
    EXPECT_NEAR(mapped.y / mapped.w, 0.5f, 1e-4f);
}

// Both casters have the same bounds, so only their shaders can make the difference. The one
// without the pass leaves neither a sub-item nor an empty range, and the remaining range still
// names its node by the index AddCaster returned.
TEST_F(ShadowCullJobTest, CasterCollectionSkipsSlotsWithoutAShadowCasterPass)
{
    ShadowMapJobHeader& header = *MakeHeader(kLightDirectional);
    AddCaster(header, AABB(Vector3f(0.0f, 0.0f, -5.0f), Vector3f(1.0f, 1.0f, 1.0f)), NoCasterShader());
    const uint32_t caster = AddCaster(header, AABB(Vector3f(0.0f, 0.0f, -5.0f), Vector3f(1.0f, 1.0f, 1.0f)), CasterShader());
    Cull(header);
    ASSERT_EQ(header.casterRanges.size(), 1u);
    EXPECT_EQ(header.casterRanges[0].nodeIndex, caster);
    ASSERT_EQ(header.casterSubItems.size(), 1u);
    EXPECT_EQ(header.casterSubItems[0].subMeshIndex, 0u);
}
