/*
 * Checks the shapes that are computed from formulas: sphere, hemisphere, cone, box, circle, edge
 * and donut. Each test sets up a module, places a batch of particles through an EmissionFixture
 * and compares their positions and velocities with the geometry of the shape. Since placement is
 * largely random, the checks are either bounds that hold for each particle or statistics over a
 * batch large enough to keep chance within the tolerance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/ParticleSystem/Shape/Tests/ShapeEmissionTestSupport.h"


TEST(ShapePrimitiveSamplerTest, SphereShellAndVolume)
{
    ShapeModule shell(kMemDefault);
    shell.type = kShapeSphere;
    shell.radius.value = 2.0f;
    // Thickness 0 leaves only the surface, so each distance equals the radius; thickness 1 below
    // fills the whole ball.
    shell.radiusThickness = 0.0f;
    EmissionFixture s(256);
    s.Place(shell);
    for (size_t i = 0; i < s.Count(); ++i)
        EXPECT_NEAR(Length(s.Position(i)), 2.0f, 1e-4f) << i;

    ShapeModule ball(kMemDefault);
    ball.type = kShapeSphere;
    ball.radius.value = 2.0f;
    ball.radiusThickness = 1.0f;
    EmissionFixture b(10000);
    b.Place(ball);
    std::vector<float> distances;
    for (size_t i = 0; i < b.Count(); ++i)
        distances.push_back(Length(b.Position(i)));
    // Puts the median in its place without sorting the rest.
    std::nth_element(distances.begin(), distances.begin() + 5000, distances.end());
    // In an evenly filled ball the share of particles within r is (r / R)^3, so half lie within 2
    // * cbrt(0.5), about 1.59. Choosing the radius evenly instead would crowd the centre and give
    // a median of 1.
    EXPECT_NEAR(distances[5000], 2.0f * std::cbrt(0.5f), 2.0f * std::cbrt(0.5f) * 0.02f);

    ShapeModule hemisphere(kMemDefault);
    hemisphere.type = kShapeHemisphere;
    EmissionFixture h(1000);
    h.Place(hemisphere);
    for (size_t i = 0; i < h.Count(); ++i)
        EXPECT_GE(h.Position(i).z, 0.0f) << i;
}

TEST(ShapePrimitiveSamplerTest, ConeDirectionsAndItsCentralHole)
{
    ShapeModule straight(kMemDefault);
    straight.type = kShapeCone;
    straight.angle = 0.0f;
    EmissionFixture s(64);
    s.Place(straight);
    for (size_t i = 0; i < s.Count(); ++i)
    {
        EXPECT_NEAR(s.Velocity(i).z, 1.0f, 1e-6f) << i;
        EXPECT_NEAR(s.Position(i).z, 0.0f, 1e-6f) << i;
    }

    ShapeModule rim(kMemDefault);
    rim.type = kShapeCone;
    // At 90 degrees the particles leave flat in the plane. The radius is 1, so the dot product in
    // the loop is the cosine between position and velocity, and close to 1 means outward.
    rim.angle = 90.0f;
    rim.radiusThickness = 0.0f;
    EmissionFixture r(64);
    r.Place(rim);
    for (size_t i = 0; i < r.Count(); ++i)
    {
        EXPECT_NEAR(Length(r.Position(i)), 1.0f, 1e-5f);
        EXPECT_NEAR(r.Velocity(i).z, 0.0f, 1e-5f);
        // Outward.
        EXPECT_GT(r.Velocity(i).x * r.Position(i).x + r.Velocity(i).y * r.Position(i).y, 0.99f);
    }

    ShapeModule disc(kMemDefault);
    disc.type = kShapeCone;
    disc.radius.value = 3.0f;
    disc.radiusThickness = 1.0f;
    EmissionFixture d(4000);
    d.Place(disc);
    // Starts beyond the disc's radius of 3, so the first particle replaces it.
    float nearest = 10.0f;
    for (size_t i = 0; i < d.Count(); ++i)
        nearest = std::min(nearest, Length(d.Position(i)));
    // The disc keeps a small hole that takes up 0.001 of its area, so no particle is nearer than
    // sqrt(0.001) * 3, about 0.095.
    EXPECT_GE(nearest, std::sqrt(0.001f) * 3.0f - 1e-5f);
    // About 13 of the 4000 particles should fall in the 0.1 just outside the hole, so one that is
    // far larger would show.
    EXPECT_LT(nearest, std::sqrt(0.001f) * 3.0f + 0.1f);

    ShapeModule flat(kMemDefault);
    flat.type = kShapeConeVolume;
    // With no length the volume shrinks to its base, and each particle must be at z = 0.
    flat.length = 0.0f;
    EmissionFixture v(64);
    v.Place(flat);
    for (size_t i = 0; i < v.Count(); ++i)
        EXPECT_NEAR(v.Position(i).z, 0.0f, 1e-6f);
}

TEST(ShapePrimitiveSamplerTest, BoxVolumeShellAndEdges)
{
    ShapeModule volume(kMemDefault);
    volume.type = kShapeBox;
    EmissionFixture v(1000);
    v.Place(volume);
    for (size_t i = 0; i < v.Count(); ++i)
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_GE(v.Position(i)[axis], -0.5f);
            EXPECT_LE(v.Position(i)[axis], 0.5f);
        }
    EXPECT_EQ(v.Velocity(0), Vector3f(0, 0, 1));

    // On a face: at least one coordinate at +-0.5; on an edge: two.
    for (const auto& [type, atFaces] : {std::pair{kShapeBoxShell, 1}, std::pair{kShapeBoxEdge, 2}})
    {
        ShapeModule module(kMemDefault);
    module.type = type;
        EmissionFixture f(1000);
        f.Place(module);
        for (size_t i = 0; i < f.Count(); ++i)
        {
            int onFace = 0;
            for (int axis = 0; axis < 3; ++axis)
                onFace += std::fabs(std::fabs(f.Position(i)[axis]) - 0.5f) < 1e-6f ? 1 : 0;
            // At least, not exactly: a particle on a face may also touch an edge or corner and
            // count more than once.
            EXPECT_GE(onFace, atFaces) << type << " " << i;
        }
    }
}

TEST(ShapePrimitiveSamplerTest, CircleSpreadEdgeAndDonut)
{
    ShapeModule circle(kMemDefault);
    circle.type = kShapeCircle;
    circle.arc.value = 90.0f;
    // A spread of 0.5 allows angles only at steps of half the arc: 0 and 45 degrees. The end of
    // the arc at 90 is not among them.
    circle.arc.spread = 0.5f;
    circle.radiusThickness = 0.0f;
    EmissionFixture c(400);
    c.Place(circle);
    bool sawZero = false;
    bool sawQuarter = false;
    for (size_t i = 0; i < c.Count(); ++i)
    {
        const float theta = std::atan2(c.Position(i).y, c.Position(i).x);
        const bool zero = std::fabs(theta) < 1e-4f;
        const bool quarter = std::fabs(theta - kTestPi / 4.0f) < 1e-4f;
        EXPECT_TRUE(zero || quarter) << theta;
        sawZero |= zero;
        sawQuarter |= quarter;
    }
    // Without this, particles that all sat at one of the two angles would pass.
    EXPECT_TRUE(sawZero && sawQuarter);

    ShapeModule edge(kMemDefault);
    edge.type = kShapeSingleSidedEdge;
    edge.radius.value = 2.0f;
    // A burst of five is spread evenly from -2 to 2 with both ends used, so the step is 4 / (5 -
    // 1) = 1.
    edge.radius.mode = kMultiModeBurstSpread;
    EmissionFixture e(5);
    e.Place(edge, 5);
    const float expected[] = {-2, -1, 0, 1, 2};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(e.Position(i).x, expected[i], 1e-6f) << i;
        EXPECT_NEAR(e.Velocity(i).y, 1.0f, 1e-6f) << i;
    }

    ShapeModule donut(kMemDefault);
    donut.type = kShapeDonut;
    donut.radius.value = 2.0f;
    donut.donutRadius = 0.5f;
    donut.radiusThickness = 0.0f;
    EmissionFixture d(200);
    d.Place(donut);
    for (size_t i = 0; i < d.Count(); ++i)
    {
        const Vector3f p = d.Position(i);
        // Distance in the plane from the circle of radius 2 at the tube's centre. Together with z
        // it gives the distance from that centre: (2.5, 0, 0) gives 0.5, the tube's radius.
        const float ring = std::sqrt(p.x * p.x + p.y * p.y) - 2.0f;
        EXPECT_NEAR(std::sqrt(ring * ring + p.z * p.z), 0.5f, 1e-4f) << i;
    }
}

TEST(ShapePrimitiveSamplerTest, RandomDirectionsStayInsideTheConeOnly)
{
    ShapeModule cone(kMemDefault);
    cone.type = kShapeCone;
    cone.angle = 30.0f;
    cone.randomDirectionAmount = 1.0f;
    EmissionFixture c(2000);
    c.Place(cone);
    // Even fully random directions keep within the cone's 30 degrees, so z is at least cos 30,
    // about 0.866.
    const float cosLimit = std::cos(30.0f * kTestPi / 180.0f);
    bool anyWide = false;
    for (size_t i = 0; i < c.Count(); ++i)
    {
        EXPECT_NEAR(Length(c.Velocity(i)), 1.0f, 1e-5f);
        EXPECT_GE(c.Velocity(i).z, cosLimit - 1e-5f) << i;
        // At least one direction must be more than about 18 degrees off the axis, or an unchanged
        // straight beam would pass as well.
        anyWide |= c.Velocity(i).z < 0.95f;
    }
    EXPECT_TRUE(anyWide);

    ShapeModule box(kMemDefault);
    box.type = kShapeBox;
    box.randomDirectionAmount = 1.0f;
    EmissionFixture b(2000);
    b.Place(box);
    size_t backwards = 0;
    for (size_t i = 0; i < b.Count(); ++i)
    {
        EXPECT_NEAR(Length(b.Velocity(i)), 1.0f, 1e-5f);
        backwards += b.Velocity(i).z < 0.0f ? 1u : 0u;
    }
    // A box sets no such limit: directions cover the whole sphere, and about half point to
    // negative z.
    EXPECT_NEAR(static_cast<float>(backwards) / 2000.0f, 0.5f, 0.05f);
}

TEST(ShapePrimitiveSamplerTest, TheRotationAxisIsSetOnRequest)
{
    ShapeModule circle(kMemDefault);
    circle.type = kShapeCircle;
    EmissionFixture f(8);
    // The axis arrays have to be there before the particles are placed, because the axes are
    // written into them.
    f.particles.AddAxisOfRotation();
    f.readOnly.lengthInSec = 1.0f;
    // Called directly and not through Place, in order to pass true for the request for rotation
    // axes.
    circle.PlaceEmittedParticles(f.readOnly, f.state, f.particles, {}, Matrix4x4f::identity, 0, true, 8);
    for (size_t i = 0; i < f.Count(); ++i)
    {
        // z cross the outward direction: in the plane, of unit length.
        const Vector3f axis(f.particles.axisOfRotation.x.data()[i], f.particles.axisOfRotation.y.data()[i], f.particles.axisOfRotation.z.data()[i]);
        // For an outward direction (1, 0, 0) the axis is (0, 1, 0): length 1, z of 0, and at right
        // angles to the velocity.
        EXPECT_NEAR(Length(axis), 1.0f, 1e-5f) << i;
        EXPECT_EQ(axis.z, 0.0f) << i;
        EXPECT_NEAR(axis.x * f.Velocity(i).x + axis.y * f.Velocity(i).y, 0.0f, 1e-5f) << i;
    }
}
