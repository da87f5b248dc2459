/*
 * Checks where the shape module puts new particles and which way it sends them. Most tests set up
 * a ShapeModule, run EmissionFixture::Place and compare positions or velocities with values worked
 * out by hand; two call FinishParticleGroup directly to test the last step of a group by itself.
 * Where exact values are wanted, the spread, loop or ping-pong modes are used in place of random
 * draws. The last test compares random placements with the bounds the module reports.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Math/AABB.h"
#include "Runtime/ParticleSystem/Shape/Tests/ShapeEmissionTestSupport.h"

namespace
{
// Moves the result of atan2 from -pi .. pi to 0 .. 2 pi, so that angles grow steadily round the
// circle: -90 degrees comes back as 270.
float AngleOf(const Vector3f& p)
{
    float a = std::atan2(p.y, p.x);
    return a < 0.0f ? a + 2.0f * kTestPi : a;
}
} // namespace

TEST(ShapeEmissionTest, RandomPositionMovesEveryParticleExactlyItsAmount)
{
    // An evenly spread edge draws nothing, so both place the same points.
    ShapeModule module(kMemDefault);
    module.type = kShapeSingleSidedEdge;
    module.radius.mode = kMultiModeBurstSpread;
    EmissionFixture plain(64);
    plain.Place(module);

    ShapeModule moved(kMemDefault);
    moved.type = kShapeSingleSidedEdge;
    moved.radius.mode = kMultiModeBurstSpread;
    moved.randomPositionAmount = 2.0f;
    EmissionFixture shifted(64);
    shifted.Place(moved);
    // The two fixtures differ only by the random offset, so the length of the difference is the
    // offset itself.
    for (size_t i = 0; i < 64; ++i)
        EXPECT_NEAR(Length(shifted.Position(i) - plain.Position(i)), 2.0f, 1e-5f) << i;
}

TEST(ShapeEmissionTest, ZeroDirectionsStartAlongTheShapesZ)
{
    ParticleSystemParticles particles(kMemDefault);
    particles.Reserve(4);
    particles.Resize(4);
    // Value-initialised, so positions and directions are all zero and the velocity can only come
    // from the shape matrix.
    ParticleGroup positions{};
    ParticleGroup directions{};
    Rand4 random;
    Matrix4x4f shape = Matrix4x4f::identity;
    // A shape turned 90 degrees about x: its z is the emitter's -y.
    ShapeModule module(kMemDefault);
    module.m_Rotation = Vector3f(90.0f, 0.0f, 0.0f);
    shape = module.GetShapeMatrix();
    for (size_t i = 0; i < 4; ++i)
        particles.position.x.data()[i] = particles.position.y.data()[i] = particles.position.z.data()[i] = 0.0f;
    ShapeModule::FinishParticleGroup(Matrix4x4f::identity, shape, particles, 0, positions, directions, random, {}, 0);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(particles.velocity.x.data()[i], 0.0f, 1e-6f);
        EXPECT_NEAR(particles.velocity.y.data()[i], -1.0f, 1e-6f);
        EXPECT_NEAR(particles.velocity.z.data()[i], 0.0f, 1e-6f);
    }
}

TEST(ShapeEmissionTest, RotationScaleAndPositionOfTheShape)
{
    struct Case
    {
        Vector3f rotation;
        Vector3f expected;
    };
    // A rectangle emits along the shape's z. Turned 90 degrees about x that is -y, and turned 90
    // degrees about y it is +x.
    for (const Case& c : {Case{Vector3f(90, 0, 0), Vector3f(0, -1, 0)}, Case{Vector3f(0, 90, 0), Vector3f(1, 0, 0)}})
    {
        ShapeModule module(kMemDefault);
        module.type = kShapeRectangle;
        module.m_Rotation = c.rotation;
        EmissionFixture f(4);
        f.Place(module);
        for (size_t i = 0; i < 4; ++i)
        {
            const Vector3f v = f.Velocity(i);
            EXPECT_NEAR(v.x, c.expected.x, 1e-5f);
            EXPECT_NEAR(v.y, c.expected.y, 1e-5f);
            EXPECT_NEAR(v.z, c.expected.z, 1e-5f);
        }
    }

    ShapeModule module(kMemDefault);
    module.type = kShapeSingleSidedEdge;
    module.radius.value = 1.0f;
    module.radius.mode = kMultiModeBurstSpread;
    module.m_Position = Vector3f(1.0f, 0.0f, 0.0f);
    EmissionFixture f(2);
    // With radius 1 the two particles lie at -1 and 1. The shape's offset makes that 0 and 2, and
    // the emitter's scale then 0 and 4.
    f.state.emitterScale = Vector3f(2.0f, 1.0f, 1.0f);
    f.Place(module);
    // x = 2 * (2w - R + 1): the extent and the offset both doubled.
    EXPECT_NEAR(f.Position(0).x, 0.0f, 1e-6f);
    EXPECT_NEAR(f.Position(1).x, 4.0f, 1e-6f);
    // The scale of 2 stretches the positions but must leave the velocity at length 1.
    EXPECT_NEAR(Length(f.Velocity(0)), 1.0f, 1e-6f);
}

TEST(ShapeEmissionTest, EvenSpreadOnTheArc)
{
    struct Case
    {
        float arc;
        uint32_t n;
        std::vector<float> degrees;
    };
    // On a full circle both ends meet, so four particles are 360 / 4 = 90 degrees apart. An open
    // arc has a particle on each end, so three are 180 / 2 = 90 apart. A single one sits at the
    // start.
    const Case cases[] = {{360.0f, 4, {0, 90, 180, 270}}, {180.0f, 3, {0, 90, 180}}, {180.0f, 1, {0}}};
    for (const Case& c : cases)
    {
        ShapeModule module(kMemDefault);
        module.type = kShapeCircle;
        module.radiusThickness = 0.0f;
        module.arc.value = c.arc;
        module.arc.mode = kMultiModeBurstSpread;
        EmissionFixture f(c.n);
        f.Place(module, c.n);
        for (size_t i = 0; i < c.n; ++i)
        {
            float a = AngleOf(f.Position(i)) * 180.0f / kTestPi;
            // Rounding can put the particle expected at 0 just under 360; this brings it back next
            // to 0 before the comparison.
            if (a > 359.9f)
                a -= 360.0f;
            EXPECT_NEAR(a, c.degrees[i], 1e-3f) << c.arc << " " << i;
        }
    }
}

TEST(ShapeEmissionTest, LoopAndPingPongWalks)
{
    ShapeModule module(kMemDefault);
    module.type = kShapeCircle;
    module.radiusThickness = 0.0f;
    module.arc.mode = kMultiModeLoop;
    EmissionFixture f(1);
    f.readOnly.lengthInSec = 5.0f;
    std::vector<float> angles;
    for (int step = 0; step < 3; ++step)
    {
        // Each advance of 0.25 is expected to turn the arc by a quarter, giving 90, 180 and 270
        // degrees.
        module.AdvancePhases(f.readOnly, f.state, 0.25f);
        // The walk's phase is kept in the module, so a new fixture each step still sees it, with a
        // particle that starts at the origin again.
        EmissionFixture one(1);
        one.Place(module, 1);
        angles.push_back(AngleOf(one.Position(0)) * 180.0f / kTestPi);
    }
    EXPECT_NEAR(angles[0], 90.0f, 1e-3f);
    EXPECT_NEAR(angles[1], 180.0f, 1e-3f);
    EXPECT_NEAR(angles[2], 270.0f, 1e-3f);

    // A ping-pong phase exactly on the range mirrors just below it.
    ShapeModule edge(kMemDefault);
    edge.type = kShapeSingleSidedEdge;
    edge.radius.value = 2.0f;
    edge.radius.mode = kMultiModePingPong;
    edge.m_RadiusPhase = 2.0f;
    edge.m_RadiusPhasePrevious = 2.0f;
    EmissionFixture e(1);
    e.Place(edge, 1);
    // This is 2Rw - R with R = 2 and w = 1 - 0.000001, about 1.999996. A phase wrapped to 0 would
    // give -2, the other end of the edge.
    EXPECT_FLOAT_EQ(e.Position(0).x, 2.0f * (2.0f * (1.0f - 0.000001f)) - 2.0f);
}

TEST(ShapeEmissionTest, AlignToDirectionTurnsTheRotations)
{
    struct Case
    {
        Vector3f direction;
        float x;
        float y;
    };
    // Pointing along +y has no heading in the xz plane, so the y angle expected there is a fixed
    // convention. Along +z there is no tilt, only a half turn about y.
    for (const Case& c : {Case{Vector3f(0, 1, 0), -kTestPi / 2, -kTestPi / 2}, Case{Vector3f(0, 0, 1), 0.0f, kTestPi}})
    {
        ParticleSystemParticles particles(kMemDefault);
        particles.Reserve(4);
        particles.Resize(4);
        // Comes before the loop, which writes the x and y rotations.
        particles.Add3DRotation();
        for (size_t i = 0; i < 4; ++i)
        {
            particles.position.x.data()[i] = particles.position.y.data()[i] = particles.position.z.data()[i] = 0.0f;
            particles.rotation.x.data()[i] = particles.rotation.y.data()[i] = 0.0f;
        }
        ParticleGroup positions{};
        ParticleGroup directions{};
        for (int lane = 0; lane < 4; ++lane)
        {
            directions.x[lane] = c.direction.x;
            directions.y[lane] = c.direction.y;
            directions.z[lane] = c.direction.z;
        }
        Rand4 random;
        ShapeModule::FinishParticleGroup(Matrix4x4f::identity, Matrix4x4f::identity, particles, 0, positions, directions, random, {},
                                         kShapeFinishAlignToDirection);
        EXPECT_NEAR(particles.rotation.x.data()[0], c.x, 1e-5f);
        EXPECT_NEAR(particles.rotation.y.data()[0], c.y, 1e-5f);
    }
}

TEST(ShapeEmissionTest, LegacyTypesPlaceNothingAndBoundsHoldThePlacements)
{
    ShapeModule legacy(kMemDefault);
    legacy.type = kShapeConeShell;
    EmissionFixture f(8);
    f.Place(legacy);
    // The fixture starts with zero velocities, so finding them still zero shows that the placement
    // wrote none.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(f.Velocity(i), Vector3f(0, 0, 0));

    for (int32_t type : {kShapeSphere, kShapeHemisphere, kShapeCone, kShapeConeVolume, kShapeBox, kShapeCircle, kShapeDonut, kShapeRectangle})
    {
        ShapeModule module(kMemDefault);
        module.type = type;
        // Turned and moved off the origin, so the bounds have to follow the whole shape transform
        // and not just the shape's size.
        module.m_Rotation = Vector3f(30.0f, 10.0f, 0.0f);
        module.m_Position = Vector3f(1.0f, 2.0f, 3.0f);
        EmissionFixture e(200);
        e.Place(module);
        MinMaxAABB box;
        float speeds[2] = {0.0f, 0.0f};
        // Unit scale and zero speeds match the fixture, whose particles have been placed but have
        // not travelled. The checks below allow 1e-4 for rounding.
        module.GetShapeBounds(box, Vector3f(1, 1, 1), speeds);
        for (size_t i = 0; i < 200; ++i)
            for (int axis = 0; axis < 3; ++axis)
            {
                EXPECT_GE(e.Position(i)[axis], box.m_Min[axis] - 1e-4f) << type << " " << i;
                EXPECT_LE(e.Position(i)[axis], box.m_Max[axis] + 1e-4f) << type << " " << i;
            }
    }
}
