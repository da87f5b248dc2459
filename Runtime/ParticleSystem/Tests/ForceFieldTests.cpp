/*
 * Applies a single force field straight to particles, without the module that gathers fields, and
 * checks each of its terms by the velocity it leaves. A test sets parameters on m_Field, calls
 * Place to put particles at rest, then Apply to run one step over them all. Both matrices are the
 * identity, so positions and velocities read the same in field and world space. Parameters stay
 * set between calls within a test, while Place starts the motion afresh.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ParticleSystem/Modules/ForceFieldParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Tests/ParticleTestSupport.h"

namespace
{
// Particles at the given field-space positions (an unscaled, unrotated field
// at the origin), at rest, size 1.
class ForceFieldTest : public testing::Test
{
protected:
    // Create hands over one reference, which TearDown gives back. A test that adds a reference
    // must release it itself.
    void SetUp() override { m_Field = ForceFieldParameters::Create(kMemDefault); }
    void TearDown() override { m_Field->Release(); }

    void Place(std::vector<Vector3f> positions)
    {
        m_Particles.Resize(positions.size());
        for (size_t i = 0; i < positions.size(); ++i)
        {
            m_Particles.position.x[i] = positions[i].x, m_Particles.position.y[i] = positions[i].y,
            m_Particles.position.z[i] = positions[i].z;
            // Both velocities are cleared, since drag works on their sum. A test that needs motion
            // sets it after Place.
            m_Particles.velocity.x[i] = m_Particles.velocity.y[i] = m_Particles.velocity.z[i] = 0.0f;
            m_Particles.animatedVelocity.x[i] = m_Particles.animatedVelocity.y[i] = m_Particles.animatedVelocity.z[i] = 0.0f;
            m_Particles.size.x[i] = 1.0f;
            m_Particles.randomSeed[i] = static_cast<uint32_t>(i * 7919u);
        }
    }
    void Apply(float dt = 0.5f, float multiplier = 1.0f)
    {
        // The step is passed as four equal values, so the particles all advance by the same time.
        const float steps[4] = {dt, dt, dt, dt};
        ApplyForceFieldToParticles(m_Particles, 0, m_Particles.GetParticleCount(), Matrix4x4f::identity, Matrix4x4f::identity, *m_Field,
                                   steps, multiplier);
    }
    Vector3f Velocity(size_t i) const { return Vector3f(m_Particles.velocity.x[i], m_Particles.velocity.y[i], m_Particles.velocity.z[i]); }

    ForceFieldParameters* m_Field = nullptr;
    ParticleSystemParticles m_Particles{kMemDefault};
};
} // namespace

TEST_F(ForceFieldTest, EachShapeActsBetweenItsRanges)
{
    struct Case
    {
        const char* what;
        int32_t shape;
        float rangeStart, rangeEnd, cylinderLength;
        Vector3f position;
        bool affected;
    } cases[] = {
        {"sphere, inside its inner range", kForceFieldSphere, 1.0f, 3.0f, 1.0f, Vector3f(0.5f, 0.0f, 0.0f), false},
        {"sphere, beyond its outer range", kForceFieldSphere, 1.0f, 3.0f, 1.0f, Vector3f(0.0f, 3.5f, 0.0f), false},
        {"sphere, within", kForceFieldSphere, 1.0f, 3.0f, 1.0f, Vector3f(0.0f, 0.0f, 2.0f), true},
        {"hemisphere, below", kForceFieldHemisphere, 0.0f, 1.0f, 1.0f, Vector3f(0.0f, -0.1f, 0.0f), false},
        {"hemisphere, above", kForceFieldHemisphere, 0.0f, 1.0f, 1.0f, Vector3f(0.0f, 0.1f, 0.0f), true},
        {"cylinder, at its end", kForceFieldCylinder, 0.0f, 1.0f, 2.0f, Vector3f(0.0f, 1.0f, 0.0f), false},
        {"cylinder, within its length", kForceFieldCylinder, 0.0f, 1.0f, 2.0f, Vector3f(0.5f, 0.99f, 0.0f), true},
        {"box, in a corner", kForceFieldBox, 0.0f, 1.0f, 1.0f, Vector3f(0.9f, 0.0f, 0.9f), true},
        {"box, outside", kForceFieldBox, 0.0f, 1.0f, 1.0f, Vector3f(1.1f, 0.0f, 0.0f), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Field->shape = c.shape;
        m_Field->rangeStart = c.rangeStart;
        m_Field->rangeEnd = c.rangeEnd;
        m_Field->cylinderLength = c.cylinderLength;
        // A force of 2 over the step of 0.5 gives 1 for an affected particle. The cylinder rows
        // have length 2, so it ends at y = 1, which is outside, while 0.99 is inside. The box
        // corner at (0.9, 0, 0.9) is about 1.27 from the centre and would fall outside a sphere of
        // range 1, but a box takes it in.
        m_Field->forceX.Reset(kMinMaxCurveScalar, 2.0f);
        Place({c.position});
        Apply(0.5f);
        EXPECT_FLOAT_EQ(Velocity(0).x, c.affected ? 1.0f : 0.0f);
    }

    // Curves are read at the normalized distance: 2 between 1 and 3 is 0.5.
    m_Field->shape = kForceFieldSphere;
    m_Field->rangeStart = 1.0f;
    m_Field->rangeEnd = 3.0f;
    m_Field->forceX.Reset(kMinMaxCurveCurve, 1.0f);
    SetKeys(m_Field->forceX.EditMaxCurve(), {Key(0.0f, 0.0f, 1.0f, 1.0f), Key(1.0f, 1.0f, 1.0f, 1.0f)});
    // The keys were edited directly, so the polynomial form has to be rebuilt from them before the
    // curve is read.
    m_Field->forceX.RebuildPolynomialCurves();
    Place({Vector3f(2.0f, 0.0f, 0.0f)});
    Apply(1.0f);
    // The position is (2 - 1) / (3 - 1) = 0.5, where the straight line from 0 to 1 gives a force
    // of 0.5 over a step of 1.
    EXPECT_NEAR(Velocity(0).x, 0.5f, 1e-5f);

    // A range end of 0 switches the field off.
    m_Field->rangeStart = 0.0f;
    m_Field->rangeEnd = 0.0f;
    Place({Vector3f::zero});
    Apply();
    EXPECT_EQ(Velocity(0).x, 0.0f);
}

TEST_F(ForceFieldTest, GravityTurnsAtItsPivotWhateverTheStep)
{
    m_Field->rangeEnd = 4.0f;
    m_Field->gravityStrength.Reset(kMinMaxCurveScalar, 1.0f);
    // The same velocity is expected for both steps, so the strength is a change of velocity for
    // each call and is not multiplied by the time.
    for (float dt : {0.1f, 1.0f})
    {
        m_Field->gravityPivot = 0.0f;
        Place({Vector3f(2.0f, 0.0f, 0.0f), Vector3f(0.0f, -3.0f, 0.0f)});
        Apply(dt);
        EXPECT_FLOAT_EQ(Velocity(0).x, -1.0f);
        EXPECT_FLOAT_EQ(Velocity(1).y, 1.0f);
        m_Field->gravityPivot = 1.0f;
        Place({Vector3f(2.0f, 0.0f, 0.0f)});
        Apply(dt);
        // With pivot 0 the particle at 2 is drawn to the centre. With pivot 1 it is inside the
        // pivot distance of a field of range 4 and is driven outwards.
        EXPECT_FLOAT_EQ(Velocity(0).x, 1.0f);
    }
}

TEST_F(ForceFieldTest, DragSlowsTheTotalMotionAndNeverReversesIt)
{
    m_Field->rangeEnd = 10.0f;
    m_Field->dragStrength.Reset(kMinMaxCurveScalar, 100.0f);
    Place({Vector3f(1.0f, 0.0f, 0.0f), Vector3f(2.0f, 0.0f, 0.0f), Vector3f(3.0f, 0.0f, 0.0f)});
    // 0: no total motion; 1: slower than the drag removes; 2: slowed by half.
    m_Particles.velocity.x[0] = 1.0f;
    m_Particles.animatedVelocity.x[0] = -1.0f;
    m_Particles.velocity.y[1] = 3.0f;
    m_Particles.velocity.z[2] = 100.0f;
    // Drag of 100 over 0.5 seconds removes up to 50 of speed. Particle 2 goes from 100 to 50,
    // while particle 1 has only 3 to lose and must stop at 0 and not turn round.
    Apply(0.5f);
    EXPECT_EQ(Velocity(0).x, 1.0f) << "the negative of the animated velocity";
    EXPECT_EQ(Velocity(1).y, 0.0f);
    EXPECT_FLOAT_EQ(Velocity(2).z, 50.0f);
}

TEST_F(ForceFieldTest, AOneTexelVectorFieldGivesEveryParticleTheSameVector)
{
    m_Field->rangeEnd = 2.0f;
    m_Field->vectorPixels.push_back(ColorRGBAf(1.0f, 2.0f, 3.0f, 0.0f));
    m_Field->vectorWidth = m_Field->vectorHeight = m_Field->vectorDepth = 1;
    m_Field->vectorSpeed.Reset(kMinMaxCurveScalar, 1.0f);
    m_Field->vectorAttraction.Reset(kMinMaxCurveScalar, 1.0f);
    Place({Vector3f(1.5f, 0.0f, 0.0f), Vector3f(-1.0f, 1.0f, -1.0f), Vector3f(0.0f, 0.0f, 0.1f), Vector3f(0.0f, 5.0f, 0.0f)});
    // With attraction 1 the particles take on the whole texel vector in one step, although the
    // step is only 0.5. The second position is about 1.73 from the centre, still inside the range
    // of 2.
    Apply();
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(Velocity(i).x, 1.0f) << i;
        EXPECT_FLOAT_EQ(Velocity(i).y, 2.0f) << i;
        EXPECT_FLOAT_EQ(Velocity(i).z, 3.0f) << i;
    }
    EXPECT_EQ(Velocity(3).y, 0.0f) << "outside the field";

    // A copy has its own texels and one reference.
    m_Field->AddReference();
    ForceFieldParameters* copy = ForceFieldParameters::Copy(*m_Field);
    m_Field->Release();
    EXPECT_EQ(copy->GetReferenceCount(), 1);
    EXPECT_EQ(m_Field->GetReferenceCount(), 1);
    ASSERT_EQ(copy->vectorPixels.size(), 1u);
    EXPECT_NE(copy->vectorPixels.data(), m_Field->vectorPixels.data());
    copy->Release();
}

TEST_F(ForceFieldTest, AVectorFieldTakesItsEdgeTexelForPositionsFarBeyondItsTexels)
{
    // Two texels along y: below the middle (1, 0, 0), above it (0, 1, 0).
    m_Field->vectorPixels.push_back(ColorRGBAf(1.0f, 0.0f, 0.0f, 0.0f));
    // Texels are stored from low y to high y, so this second one is the upper half.
    m_Field->vectorPixels.push_back(ColorRGBAf(0.0f, 1.0f, 0.0f, 0.0f));
    m_Field->vectorWidth = m_Field->vectorDepth = 1;
    m_Field->vectorHeight = 2;
    m_Field->vectorSpeed.Reset(kMinMaxCurveScalar, 1.0f);
    m_Field->vectorAttraction.Reset(kMinMaxCurveScalar, 1.0f);

    // A long cylinder: its axis reaches far beyond the range the texels span.
    m_Field->shape = kForceFieldCylinder;
    m_Field->rangeEnd = 1.0f;
    // Half the length is 5e29, so the particles at 1e20 are inside the cylinder and must get a
    // vector.
    m_Field->cylinderLength = 1e30f;
    // A coordinate of 1e20 is far beyond what an integer texel index can hold, so it has to be
    // limited before it is converted to one.
    Place({Vector3f(0.0f, 1e20f, 0.0f), Vector3f(0.0f, -1e20f, 0.0f), Vector3f(0.0f, 0.25f, 0.0f), Vector3f(0.0f, -0.25f, 0.0f)});
    Apply();
    const Vector3f up(0.0f, 1.0f, 0.0f), right(1.0f, 0.0f, 0.0f);
    // The vectors are compared exactly: each particle takes one texel whole, with no blend between
    // the two.
    EXPECT_EQ(Velocity(0), up) << "far above";
    EXPECT_EQ(Velocity(1), right) << "far below";
    EXPECT_EQ(Velocity(2), up);
    EXPECT_EQ(Velocity(3), right);
}

TEST_F(ForceFieldTest, NoTiltLeavesSwirlOnTheUntiltedPosition)
{
    m_Field->rangeEnd = 5.0f;
    // With this tilt setting the swirl is expected to turn about the y axis itself, whatever the
    // particle's seed.
    m_Field->randomTiltX = -1.0f;
    m_Field->swirlSpeed.Reset(kMinMaxCurveScalar, 2.0f);
    m_Field->swirlAttraction.Reset(kMinMaxCurveScalar, 1.0f);
    Place({Vector3f(1.0f, 0.0f, 0.0f)});
    // Attraction 1 brings the particle to the full swirl speed of 2 in a single step of 0.5.
    Apply();
    // The turn about y at (1, 0, 0) runs along -z.
    EXPECT_FLOAT_EQ(Velocity(0).z, -2.0f);
    // The turn runs at right angles to the line from the axis, so nothing may appear along x.
    EXPECT_FLOAT_EQ(Velocity(0).x, 0.0f);
}
