/*
 * Passes small boxes through ComputeParticleRendererBounds and compares the centre and extent of
 * the world and local results with values worked out by hand. The cases differ in whether the box
 * is given in local or world space and whether the particles face the view.
 */
#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/Renderer/ParticleRendererBounds.h"

namespace
{
Matrix4x4f Scaled(float x, float y, float z)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 0) = x;
    m.Get(1, 1) = y;
    m.Get(2, 2) = z;
    return m;
}

void ExpectVector(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
    EXPECT_FLOAT_EQ(actual.z, expected.z) << what;
}
} // namespace

TEST(ParticleRendererBoundsTest, ViewAlignedLocalParticlesAreBoundedWithTheLargestScale)
{
    Matrix4x4f localToWorld = Scaled(1.0f, 2.0f, 4.0f);
    localToWorld.Get(0, 3) = 10.0f;
    const Vector3f scale(1.0f, 2.0f, 4.0f);
    const ParticleRendererBounds view = ComputeParticleRendererBounds(Vector3f(-1, -1, -1), Vector3f(1, 1, 1), false, localToWorld,
                                                                      Matrix4x4f::identity, scale, true);
    // View-facing particles do not follow the object's axes, so the largest scale, 4, applies on
    // all three axes.
    ExpectVector(view.world.extent, Vector3f(4, 4, 4), "view");
    ExpectVector(view.world.center, Vector3f(10, 0, 0), "view centre");
    ExpectVector(view.local.extent, Vector3f(1, 1, 1), "local");
    const ParticleRendererBounds world = ComputeParticleRendererBounds(Vector3f(-1, -1, -1), Vector3f(1, 1, 1), false, localToWorld,
                                                                       Matrix4x4f::identity, scale, false);
    ExpectVector(world.world.extent, Vector3f(1, 2, 4), "other alignments keep the scale");
    // A flat axis keeps its column.
    const ParticleRendererBounds flat = ComputeParticleRendererBounds(Vector3f(-1, -1, -1), Vector3f(1, 1, 1), false,
                                                                      Scaled(2.0f, 0.0f, 1.0f), Matrix4x4f::identity,
                                                                      Vector3f(2.0f, 0.0f, 1.0f), true);
    // The largest scale is 2, so z grows from 1 to 2. The y column is zero and has no direction to
    // scale up, so its extent stays 0.
    ExpectVector(flat.world.extent, Vector3f(2, 0, 2), "flat axis");
}

TEST(ParticleRendererBoundsTest, WorldSimulationBoundsAreTheWorldBounds)
{
    const Matrix4x4f worldToLocal = Scaled(0.5f, -1.0f, 1.0f);
    const ParticleRendererBounds bounds = ComputeParticleRendererBounds(Vector3f(0, 0, 0), Vector3f(4, 2, 2), true,
                                                                        Matrix4x4f::identity, worldToLocal, Vector3f(1, 1, 1), true);
    ExpectVector(bounds.world.center, Vector3f(2, 1, 1), "world centre");
    ExpectVector(bounds.world.extent, Vector3f(2, 1, 1), "world extent");
    // The box from (0, 0, 0) to (4, 2, 2) has centre (2, 1, 1). The -1 scale flips the centre's y,
    // but an extent must not turn negative, so it uses absolute values.
    ExpectVector(bounds.local.center, Vector3f(1, -1, 1), "local centre");
    ExpectVector(bounds.local.extent, Vector3f(1, 1, 1), "absolute columns");
}
