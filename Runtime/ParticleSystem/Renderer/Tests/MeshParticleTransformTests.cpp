/*
 * Checks the matrix that places one mesh copy for a particle, under world, velocity and facing
 * alignment. The fixture holds a single particle at (1, 2, 3) with size 2 and neutral job values;
 * a test changes a few inputs and computes the transform again. In the result, the first three
 * columns of full are the axes scaled by size and the fourth is the position, while rotation holds
 * the axes without the size.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Renderer/MeshParticleTransform.h"

namespace
{
// Radians in one degree; the particle rotation channels hold radians.
constexpr float kDegrees = 0.017453292f;

class MeshParticleTransformTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The optional channels are added first because the lines below write to the axis, to all
        // three angles and to all three sizes.
        m_Particles.AddAxisOfRotation();
        m_Particles.Add3DRotation();
        m_Particles.Add3DSize();
        m_Particles.Reserve(8);
        m_Particles.Resize(1);
        const auto zero = [](ParticleChannel3& c)
        {
            c.x[0] = c.y[0] = c.z[0] = 0.0f;
        };
        zero(m_Particles.position);
        zero(m_Particles.velocity);
        zero(m_Particles.animatedVelocity);
        zero(m_Particles.rotation);
        zero(m_Particles.axisOfRotation);
        m_Particles.position.x[0] = 1.0f;
        m_Particles.position.y[0] = 2.0f;
        m_Particles.position.z[0] = 3.0f;
        m_Particles.size.x[0] = m_Particles.size.y[0] = m_Particles.size.z[0] = 2.0f;
        m_Particles.randomSeed[0] = 12345u;
        m_Particles.agePercent[0] = 10.0f;
        // Switched off after the channels were added, so the tests start from a single angle and a
        // single size; a test that wants three angles turns them on itself.
        m_Particles.uses3DRotation = false;
        m_Particles.uses3DSize = false;

        m_Job.pivotOffset = Vector3f(0.0f, 0.0f, 0.0f);
        m_Job.flip = Vector3f(0.0f, 0.0f, 0.0f);
        m_Job.system = Matrix4x4f::identity;
        m_Job.scale = Vector3f(1.0f, 1.0f, 1.0f);
        m_Job.negate = false;
        m_Job.roll = 0.0f;
    }

    // Computes particle 0 afresh from the current fixture values, so a test can change a field and
    // call it again. The identity basis in m_World keeps the expected axes easy to read.
    MeshParticleTransform World()
    {
        MeshParticleTransform out;
        CalculateMeshParticleTransform(out, m_Job, 0, m_Particles, m_Particles.size, m_World);
        return out;
    }

    // Compares x, y and z with an absolute tolerance; w is not looked at.
    static void ExpectColumn(const Vector4f& column, const Vector3f& expected, const char* what)
    {
        EXPECT_NEAR(column.x, expected.x, 1e-5f) << what;
        EXPECT_NEAR(column.y, expected.y, 1e-5f) << what;
        EXPECT_NEAR(column.z, expected.z, 1e-5f) << what;
    }

    ParticleSystemParticles m_Particles{kMemDefault};
    MeshParticleJobValues m_Job;
    const Vector3f m_World[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
};
} // namespace

TEST_F(MeshParticleTransformTest, AnUnturnedParticleIsScaledBySizeAndStandsAtItsWorldPosition)
{
    // Moves the system 10 along x, so the particle's x becomes 1 + 10 = 11. The size of 2 shows in
    // the full columns but not in rotation.
    m_Job.system.Get(0, 3) = 10.0f;
    const MeshParticleTransform out = World();
    ExpectColumn(out.full[0], Vector3f(2, 0, 0), "c0");
    ExpectColumn(out.full[2], Vector3f(0, 0, 2), "c2");
    ExpectColumn(out.full[3], Vector3f(11, 2, 3), "t");
    ExpectColumn(out.rotation[1], Vector3f(0, 1, 0), "r1");
}

TEST_F(MeshParticleTransformTest, AParticleAtTheEndOfItsLifeCollapsesOntoItsPosition)
{
    // At 100 percent the size drops to zero but the position stays, so the copy's vertices all
    // meet in one point.
    m_Particles.agePercent[0] = 100.0f;
    const MeshParticleTransform out = World();
    for (int k = 0; k < 3; ++k)
        ExpectColumn(out.full[k], Vector3f(0, 0, 0), "column");
    ExpectColumn(out.full[3], Vector3f(1, 2, 3), "t");
    m_Particles.agePercent[0] = std::nanf("");
    ExpectColumn(World().full[0], Vector3f(2, 0, 0), "a NaN age keeps the size");
}

TEST_F(MeshParticleTransformTest, FlipZeroNeverMirrorsAndOneAlwaysDoes)
{
    // Several seeds are tried because 0 and 1 must give the same answer whatever the seed. A
    // mirrored axis of size 2 shows as -2.
    m_Job.flip = Vector3f(1.0f, 0.0f, 1.0f);
    for (uint32_t seed : {1u, 77u, 123456789u})
    {
        m_Particles.randomSeed[0] = seed;
        const MeshParticleTransform out = World();
        ExpectColumn(out.full[0], Vector3f(-2, 0, 0), "x always");
        ExpectColumn(out.full[1], Vector3f(0, 2, 0), "y never");
        ExpectColumn(out.full[2], Vector3f(0, 0, -2), "z always");
    }
}

TEST_F(MeshParticleTransformTest, VelocityAlignmentFacesTheWorldVelocity)
{
    MeshParticleTransform out;
    // A particle at rest has no direction to face, so the result falls back to +z.
    CalculateMeshParticleTransformVelocity(out, m_Job, 0, m_Particles, m_Particles.size);
    ExpectColumn(out.rotation[0], Vector3f(1, 0, 0), "at rest: right");
    ExpectColumn(out.rotation[2], Vector3f(0, 0, 1), "at rest: faces +z");
    // Straight up is parallel to the +y axis, where a cross product with up has no length; right
    // must still come out as a unit +x.
    m_Particles.velocity.y[0] = 3.0f;
    CalculateMeshParticleTransformVelocity(out, m_Job, 0, m_Particles, m_Particles.size);
    ExpectColumn(out.rotation[0], Vector3f(1, 0, 0), "straight up: right");
    ExpectColumn(out.rotation[2], Vector3f(0, 1, 0), "straight up: forward");
}

TEST_F(MeshParticleTransformTest, FacingAlignmentPointsAwayFromTheCamera)
{
    Matrix4x4f camera = Matrix4x4f::identity;
    // The camera stands at (1, 2, -7) and the particle at (1, 2, 3), so the direction from camera
    // to particle is (0, 0, 10), which normalizes to +z.
    camera.Get(0, 3) = 1.0f;
    camera.Get(1, 3) = 2.0f;
    camera.Get(2, 3) = -7.0f;
    MeshParticleTransform out;
    CalculateMeshParticleTransformFacing(out, m_Job, 0, m_Particles, m_Particles.size, camera);
    ExpectColumn(out.rotation[2], Vector3f(0, 0, 1), "forward");
    ExpectColumn(out.rotation[0], Vector3f(1, 0, 0), "right");
}

TEST_F(MeshParticleTransformTest, ThreeAnglesWithTheNegateFlagEqualTheNegatedAngles)
{
    m_Particles.uses3DRotation = true;
    // The flag has to negate each angle and keep the order of the turns. Inverting the whole
    // rotation would reverse that order as well, and three different non-zero angles make the two
    // results differ.
    m_Job.negate = true;
    m_Particles.rotation.x[0] = 10.0f * kDegrees;
    m_Particles.rotation.y[0] = 20.0f * kDegrees;
    m_Particles.rotation.z[0] = 30.0f * kDegrees;
    const MeshParticleTransform negated = World();
    m_Job.negate = false;
    m_Particles.rotation.x[0] = -10.0f * kDegrees;
    m_Particles.rotation.y[0] = -20.0f * kDegrees;
    m_Particles.rotation.z[0] = -30.0f * kDegrees;
    const MeshParticleTransform plain = World();
    for (int k = 0; k < 3; ++k)
        ExpectColumn(negated.rotation[k], Vector3f(plain.rotation[k].x, plain.rotation[k].y, plain.rotation[k].z), "rotation");
    // About z alone first: a quarter turn takes x to y.
    m_Particles.rotation.x[0] = m_Particles.rotation.y[0] = 0.0f;
    m_Particles.rotation.z[0] = 90.0f * kDegrees;
    ExpectColumn(World().rotation[0], Vector3f(0, 1, 0), "quarter turn about z");
}

TEST_F(MeshParticleTransformTest, AZeroAxisTurnsAboutUp)
{
    // The axis is still zero from SetUp and cannot be normalized, so +y is used; a quarter turn
    // about it takes x to -z.
    m_Particles.usesAxisOfRotation = true;
    m_Particles.rotation.z[0] = 90.0f * kDegrees;
    ExpectColumn(World().rotation[0], Vector3f(0, 0, -1), "x turned about +y");
    // An axis of length 5 gives the same unit result as one of length 1, so only its direction
    // counts.
    m_Particles.axisOfRotation.z[0] = 5.0f;
    ExpectColumn(World().rotation[0], Vector3f(0, 1, 0), "x turned about +z");
}

TEST_F(MeshParticleTransformTest, APivotOfDepthOneMovesTheCopyBackAlongItsZ)
{
    // Pivot (0, 0, 1) over bounds 3 deep.
    m_Job.pivotOffset = Vector3f(0.0f, 0.0f, -3.0f);
    // The offset is applied along the scaled column: -3 x (0, 0, 2) = (0, 0, -6), which takes z
    // from 3 to -3.
    ExpectColumn(World().full[3], Vector3f(1, 2, 3 - 3 * 2), "t - depth c2");
}

TEST_F(MeshParticleTransformTest, TheViewBasisTakesMinusTheCameraForward)
{
    Vector3f basis[3];
    // The identity's third axis is +z, and it comes back as -z while the x axis is kept.
    MeshParticleViewBasis(Matrix4x4f::identity, basis);
    EXPECT_EQ(basis[2].z, -1.0f);
    EXPECT_EQ(basis[0].x, 1.0f);
}
