/*
 * Checks the arithmetic done for each vertex of a mesh copy: turning normals, multiplying packed
 * colours and moving UVs into a sheet cell or sprite. For UVs there are two steps:
 * MeshParticleSheetFrame turns a fractional frame value and a UV set number into an index, and the
 * grid or sprite remap takes that index. The functions are called with plain values, so no
 * particle system is needed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/Renderer/MeshParticleVertexMath.h"

namespace
{
void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}
} // namespace

TEST(MeshParticleVertexMathTest, NormalsFollowTheInverseTransposeAndMissingNormalsStayZero)
{
    // The columns double x, so the inverse transpose halves it: (h, h, 0) becomes (h/2, h, 0),
    // which normalizes to the direction (0.5, 1, 0). Using the columns directly would tilt the
    // normal the other way.
    const MeshParticleNormalMatrix n =
        ComputeMeshParticleNormalMatrix(Vector4f(2, 0, 0, 0), Vector4f(0, 1, 0, 0), Vector4f(0, 0, 1, 0));
    const float h = std::sqrt(0.5f);
    const Vector3f expected = Vector3f(0.5f, 1.0f, 0.0f) * (1.0f / std::sqrt(1.25f));
    ExpectNear(TransformMeshParticleNormal(n, Vector3f(h, h, 0.0f)), expected, "scaled in x");
    // A zero normal has no length to divide by, so it has to come back as zero and not as NaN.
    ExpectNear(TransformMeshParticleNormal(n, Vector3f(0.0f, 0.0f, 0.0f)), Vector3f(0, 0, 0), "a mesh without normals");
}

TEST(MeshParticleVertexMathTest, AZeroSizeGivesZeroNormalsAndASingularOneStaysFinite)
{
    const Vector4f zero(0, 0, 0, 0);
    const MeshParticleNormalMatrix none = ComputeMeshParticleNormalMatrix(zero, zero, zero);
    ExpectNear(TransformMeshParticleNormal(none, Vector3f(0, 1, 0)), Vector3f(0, 0, 0), "collapsed particle");
    // One zero column makes the determinant zero, so a plain inverse would divide by zero,
    // although the x and y directions are still known.
    const MeshParticleNormalMatrix flat = ComputeMeshParticleNormalMatrix(Vector4f(1, 0, 0, 0), Vector4f(0, 1, 0, 0), zero);
    const Vector3f up = TransformMeshParticleNormal(flat, Vector3f(0, 1, 0));
    EXPECT_TRUE(std::isfinite(up.x) && std::isfinite(up.y) && std::isfinite(up.z));
    ExpectNear(up, Vector3f(0, 1, 0), "the robust path keeps the plane's own directions");
}

TEST(MeshParticleVertexMathTest, AWhiteMeshKeepsTheParticleColour)
{
    EXPECT_EQ(MultiplyMeshParticleColor(0xFFFFFFFFu, 0x80402010u), 0x80402010u);
    EXPECT_EQ(MultiplyMeshParticleColor(0x00000000u, 0xFFFFFFFFu), 0x00000000u);
    // Each byte is multiplied on its own with 255 as one: 0x7F with 0xFF stays 0x7F, and 0x7F with
    // 0x00 gives 0.
    EXPECT_EQ(MultiplyMeshParticleColor(0x7F7F7F7Fu, 0xFF00FF00u), 0x7F007F00u);
}

TEST(MeshParticleVertexMathTest, GridFramesOffsetTheCellFromTheTop)
{
    // 4 x 2 at frame value 5.5: set 0 in cell (1, 1), set 1 in cell (2, 1).
    EXPECT_EQ(MeshParticleSheetFrame(5.5f, 0), 5u);
    EXPECT_EQ(MeshParticleSheetFrame(5.5f, 1), 6u);
    // Frame 5 of 4 columns is column 1, row 1. Rows count from the top while v grows upwards, so x
    // = (0 + 1) / 4 = 0.25 and y = (0 + 2 - 1 - 1) / 2 = 0.
    const Vector2f set0 = RemapMeshParticleGridUV(Vector2f(0.0f, 0.0f), 5, 4, 2);
    EXPECT_FLOAT_EQ(set0.x, 0.25f);
    EXPECT_FLOAT_EQ(set0.y, 0.0f);
    // Frame 6 is column 2 of the same row, and the far corner gives (1 + 2) / 4 = 0.75 and (1 + 0)
    // / 2 = 0.5.
    const Vector2f set1 = RemapMeshParticleGridUV(Vector2f(1.0f, 1.0f), 6, 4, 2);
    EXPECT_FLOAT_EQ(set1.x, 0.75f);
    EXPECT_FLOAT_EQ(set1.y, 0.5f);
    const Vector2f top = RemapMeshParticleGridUV(Vector2f(0.0f, 0.0f), 0, 4, 2);
    EXPECT_FLOAT_EQ(top.y, 0.5f) << "frame 0 is the top row";
}

TEST(MeshParticleVertexMathTest, SpriteFramesAreClampedToTheLastSprite)
{
    SpriteFrameData sprites[3] = {};
    // Sprite i covers a quarter of the width starting at 0.25 x i, over the full height.
    for (int i = 0; i < 3; ++i)
    {
        sprites[i].uvMin[0] = 0.25f * static_cast<float>(i);
        sprites[i].uvMax[0] = 0.25f * static_cast<float>(i) + 0.25f;
        sprites[i].uvMax[1] = 1.0f;
    }
    // The value is 2.7, so set 0 takes sprite 2 and set 1 asks for index 3, one past the end.
    // Sprite 2 spans 0.5 to 0.75, with its middle at 0.625.
    const float f = 3.0f * 0.9f;
    const Vector2f set0 = RemapMeshParticleSpriteUV(Vector2f(0.5f, 0.5f), MeshParticleSheetFrame(f, 0), 3.0f, sprites);
    const Vector2f set1 = RemapMeshParticleSpriteUV(Vector2f(0.5f, 0.5f), MeshParticleSheetFrame(f, 1), 3.0f, sprites);
    EXPECT_FLOAT_EQ(set0.x, 0.625f) << "sprite 2";
    EXPECT_FLOAT_EQ(set1.x, 0.625f) << "index 3 clamped to 2";
    EXPECT_FLOAT_EQ(set0.y, 0.5f);
    // With a count of zero there is no last sprite to clamp to, so the UV passes through
    // unchanged.
    const Vector2f none = RemapMeshParticleSpriteUV(Vector2f(0.3f, 0.4f), 1, 0.0f, sprites);
    EXPECT_FLOAT_EQ(none.x, 0.3f) << "no sprites keep the mesh UV";
    // Converting NaN to an integer is undefined in C++, so frame 0 has to be chosen explicitly.
    EXPECT_EQ(MeshParticleSheetFrame(std::nanf(""), 0), 0u);
}
