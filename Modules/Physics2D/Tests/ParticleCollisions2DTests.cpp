/*
 * Sends particle motions through the physics manager's queries and checks the collisions, forces
 * and trigger flags that come back. Collide packs the motions four to a block and clears both
 * result lists first, so a test reads only its latest pass. The settings in m_Query carry over
 * from one pass to the next, and tests change single fields between passes. The query only lists
 * forces; a separate call puts them on the bodies.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Modules/Physics2D/ParticleCollisions2D.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/BaseClasses/WorldPlaying.h"

using namespace physics2dtests;

namespace
{
struct Particle
{
    Vector2f start;
    Vector2f end;
    float radius;
};

class ParticleQuery2DTest : public Physics2DFixture
{
protected:
    // The defaults accept every layer and dynamic bodies, leave ample room for candidates and ask
    // for no force.
    void SetUp() override
    {
        Physics2DFixture::SetUp();
        m_Query.layerMask = -1;
        m_Query.maxCollisionShapes = 16;
        m_Query.colliderForce = 0.0f;
        m_Query.collidesWithDynamic = true;
    }

    void TearDown() override
    {
        // Reset here and not in the test, because a failed ASSERT leaves a test early.
        SetIsWorldPlaying(false);
        Physics2DFixture::TearDown();
    }

    // A box of the given size whose centre is at `centre`.
    BoxCollider2D& MakeSizedBox(const char* name, const Vector2f& centre, const Vector2f& size)
    {
        BoxCollider2D& box = MakeBox(name, Vector3f(centre.x, centre.y, 0.0f));
        box.SetSize(size);
        return box;
    }

    void Collide(std::initializer_list<Particle> particles, float dt = 0.02f)
    {
        dynamic_array<ParticleSweepBlock> blocks;
        int32_t index = 0;
        for (const Particle& particle : particles)
        {
            if (index % 4 == 0)
                blocks.push_back(ParticleSweepBlock{});
            ParticleSweepBlock& block = blocks.back();
            const int lane = index % 4;
            block.index[lane] = index;
            block.startX[lane] = particle.start.x;
            block.startY[lane] = particle.start.y;
            // The query is flat, but this depth has to come back in the start and contact
            // positions.
            block.startZ[lane] = 1.5f;
            block.endX[lane] = particle.end.x;
            block.endY[lane] = particle.end.y;
            block.radius[lane] = particle.radius;
            ++index;
        }
        // Fills the unused lanes of the last block with an index past the particle count. With
        // five particles these are lanes 1 to 3 of the second block; with four the remainder is 0
        // and nothing is filled.
        for (int lane = index % 4; lane != 0 && lane < 4; ++lane)
            blocks.back().index[lane] = 1000;
        const float timeStep[4] = {dt, 0.0f, 0.0f, 0.0f};
        m_Collisions.clear();
        m_Forces.clear();
        m_Manager->QueryParticleCollisions(m_Manager->GetDefaultScene(), timeStep, blocks.data(), static_cast<int32_t>(blocks.size()),
                                           index, m_Query, m_Collisions, m_Forces);
    }

    ParticleCollisionSettings m_Query{};
    dynamic_array<ParticleCollisionRecord, 4> m_Collisions;
    dynamic_array<ParticleForceRecord, 8> m_Forces;
};

TEST_F(ParticleQuery2DTest, ParticleFallingOntoABoxBouncesOffItsTop)
{
    // Centre -1 and height 2 put the top of the box at y = 0, the surface that the expected
    // contacts refer to.
    BoxCollider2D& box = MakeSizedBox("Ground", Vector2f(0.0f, -1.0f), Vector2f(4.0f, 2.0f));
    Collide({{{0.0f, 2.0f}, {0.0f, -2.0f}, 0.1f}});
    ASSERT_EQ(m_Collisions.size(), 1u);
    const ParticleCollisionRecord& record = m_Collisions[0];
    EXPECT_EQ(record.particleIndex, 0);
    EXPECT_EQ(record.startPosition, Vector3f(0.0f, 2.0f, 1.5f));
    EXPECT_EQ(record.direction, Vector3f(0.0f, -1.0f, 0.0f));
    EXPECT_NEAR(record.normal.x, 0.0f, 1e-5f);
    EXPECT_NEAR(record.normal.y, 1.0f, 1e-5f);
    EXPECT_GT(record.contactPosition.y, 0.0f);
    // A circle of radius 0.1 touches the top when its centre is at about 0.1, so the contact has
    // to lie just above the surface.
    EXPECT_LT(record.contactPosition.y, 0.2f);
    EXPECT_EQ(record.contactPosition.z, 1.5f);
    EXPECT_EQ(record.colliderInstanceID, box.GetInstanceID());
    // Without a rigid body the collider's own id takes the place of the body's.
    EXPECT_EQ(record.bodyOrColliderInstanceID, box.GetInstanceID());
    EXPECT_TRUE(m_Forces.empty());
}

TEST_F(ParticleQuery2DTest, ParticleStartingInsideRecordsAtItsStart)
{
    MakeSizedBox("Ground", Vector2f(0.0f, -1.0f), Vector2f(4.0f, 2.0f));
    Collide({{{0.5f, -0.5f}, {0.5f, -0.8f}, 0.1f}});
    ASSERT_EQ(m_Collisions.size(), 1u);
    EXPECT_NEAR(m_Collisions[0].contactPosition.x, 0.5f, 1e-4f);
    // The particle starts at -0.5, already inside, so it never crosses the surface. The contact
    // may lie anywhere from that start up to the top, but not further along the motion.
    EXPECT_LT(m_Collisions[0].contactPosition.y, 0.0f);
    EXPECT_GE(m_Collisions[0].contactPosition.y, -0.5f - 1e-4f);
}

TEST_F(ParticleQuery2DTest, LaterCandidateWinsATie)
{
    // Two boxes with the same top: both are hit at the same time.
    BoxCollider2D& left = MakeSizedBox("Left", Vector2f(-0.5f, -1.0f), Vector2f(1.0f, 2.0f));
    BoxCollider2D& right = MakeSizedBox("Right", Vector2f(0.5f, -1.0f), Vector2f(1.0f, 2.0f));
    // The particle comes down on the edge the boxes share at x = 0, and its radius reaches over
    // both.
    Collide({{{0.0f, 2.0f}, {0.0f, -2.0f}, 0.1f}});
    ASSERT_EQ(m_Collisions.size(), 1u);
    // The broad phase's order decides which candidate is later: with room
    // for one candidate the earlier one is hit, so with both the tie went
    // to the other.
    const InstanceID hit = m_Collisions[0].colliderInstanceID;
    EXPECT_TRUE(hit == left.GetInstanceID() || hit == right.GetInstanceID());
    m_Query.maxCollisionShapes = 1;
    Collide({{{0.0f, 2.0f}, {0.0f, -2.0f}, 0.1f}});
    ASSERT_EQ(m_Collisions.size(), 1u);
    EXPECT_NE(m_Collisions[0].colliderInstanceID, hit);
}

TEST_F(ParticleQuery2DTest, SensorsNeverRecordAndDynamicBodiesOnlyWhenAsked)
{
    BoxCollider2D& sensor = MakeSizedBox("Sensor", Vector2f(0.0f, -1.0f), Vector2f(4.0f, 2.0f));
    sensor.SetIsTrigger(true);
    sensor.RecreateShapes(nullptr);
    Collide({{{0.0f, 2.0f}, {0.0f, -2.0f}, 0.1f}});
    EXPECT_TRUE(m_Collisions.empty());

    // Spans 3 to 7 in x, clear of the sensor at -2 to 2, so the two cases cannot mix.
    BoxCollider2D& moving = MakeSizedBox("Moving", Vector2f(5.0f, -1.0f), Vector2f(4.0f, 2.0f));
    Rigidbody2D& body = Attach(moving.GetGameObject());
    body.GetBody()->m_GravityScale = 0.0f;
    m_Query.collidesWithDynamic = false;
    Collide({{{5.0f, 2.0f}, {5.0f, -2.0f}, 0.1f}});
    EXPECT_TRUE(m_Collisions.empty());
    m_Query.collidesWithDynamic = true;
    Collide({{{5.0f, 2.0f}, {5.0f, -2.0f}, 0.1f}});
    ASSERT_EQ(m_Collisions.size(), 1u);
    // A collider with a rigid body is reported under the id of that body.
    EXPECT_EQ(m_Collisions[0].bodyOrColliderInstanceID, body.GetInstanceID());
}

TEST_F(ParticleQuery2DTest, ColliderForceFollowsTheMotionAndItsMultipliers)
{
    BoxCollider2D& box = MakeSizedBox("Body", Vector2f(0.0f, -1.0f), Vector2f(4.0f, 2.0f));
    Rigidbody2D& body = Attach(box.GetGameObject());
    body.GetBody()->m_GravityScale = 0.0f;
    SetIsWorldPlaying(true);
    m_Query.colliderForce = 10.0f;
    struct Case
    {
        bool bySize;
        float radius;
        float magnitude;
    };
    // Multiplying by size uses the area of the circle: for radius 0.5 the force is 10 * pi * 0.25,
    // about 7.85. Without it the radius has no effect and the force stays 10.
    for (const Case& c : {Case{false, 0.1f, 10.0f}, Case{true, 0.5f, 10.0f * 3.14159265f * 0.25f}})
    {
        SCOPED_TRACE(c.radius);
        m_Query.multiplyByParticleSize = c.bySize;
        Collide({{{0.0f, 2.0f}, {0.0f, -2.0f}, c.radius}});
        ASSERT_EQ(m_Forces.size(), 1u);
        EXPECT_NEAR(m_Forces[0].force.x, 0.0f, 1e-5f);
        // The force points along the particle's motion, here straight down, and not along the
        // surface normal.
        EXPECT_NEAR(m_Forces[0].force.y, -c.magnitude, 1e-4f);
        EXPECT_NEAR(m_Forces[0].position.y, 0.0f, 0.02f);
        EXPECT_EQ(reinterpret_cast<Rigidbody2D*>(m_Forces[0].body), &body);
    }

    // Not moving: no direction, so a force of nothing.
    m_Query.multiplyByParticleSize = false;
    // At 0.05 a radius of 0.1 already overlaps the top at 0, so a particle at rest still collides
    // and still gets a force record.
    Collide({{{0.0f, 0.05f}, {0.0f, 0.05f}, 0.1f}});
    ASSERT_EQ(m_Collisions.size(), 1u);
    EXPECT_EQ(m_Collisions[0].direction, Vector3f(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(m_Forces.size(), 1u);
    EXPECT_EQ(m_Forces[0].force, Vector3f(0.0f, 0.0f, 0.0f));

    // A pass with no step time still collides but pushes nothing.
    Collide({{{0.0f, 2.0f}, {0.0f, -2.0f}, 0.1f}}, 0.0f);
    EXPECT_EQ(m_Collisions.size(), 1u);
    EXPECT_TRUE(m_Forces.empty());

    // The force reaches the body at its point.
    Collide({{{0.0f, 2.0f}, {0.0f, -2.0f}, 0.1f}});
    m_Manager->ApplyParticleForces(m_Forces);
    // The earlier passes only listed their forces, so the body holds just the 10 of this last one.
    EXPECT_NEAR(body.GetBody()->m_Force.y, -10.0f, 1e-4f);
}

TEST_F(ParticleQuery2DTest, TinyParticlesAndNoCandidateRoomGiveNothing)
{
    MakeSizedBox("Ground", Vector2f(0.0f, -1.0f), Vector2f(4.0f, 2.0f));
    // A radius of 0.0001 is itself still too small, so the limit belongs to the ignored range.
    Collide({{{0.0f, 2.0f}, {0.0f, -2.0f}, 0.0001f}, {{0.0f, 2.0f}, {0.0f, -2.0f}, 0.00005f}});
    EXPECT_TRUE(m_Collisions.empty());
    // No room and negative room both mean that no candidate is taken.
    for (int32_t room : {0, -1})
    {
        m_Query.maxCollisionShapes = room;
        Collide({{{0.0f, 2.0f}, {0.0f, -2.0f}, 0.1f}});
        EXPECT_TRUE(m_Collisions.empty());
    }
}

TEST_F(ParticleQuery2DTest, EveryLaneOfAGroupIsSweptOnItsOwn)
{
    MakeSizedBox("Ground", Vector2f(0.0f, -1.0f), Vector2f(4.0f, 2.0f));
    // Particle 1 falls past the box, which ends at x = 2. Particle 2 stops at y = 1 with its lower
    // edge at 0.9, above the top. Particle 4 is alone in the second block, which checks that
    // results carry the particle's index and not its lane.
    Collide({{{-1.0f, 2.0f}, {-1.0f, -2.0f}, 0.1f},
             {{10.0f, 2.0f}, {10.0f, -2.0f}, 0.1f},
             {{1.0f, 2.0f}, {1.0f, 1.0f}, 0.1f},
             {{1.5f, 2.0f}, {1.5f, -2.0f}, 0.1f},
             {{0.0f, 2.0f}, {0.0f, -2.0f}, 0.1f}});
    ASSERT_EQ(m_Collisions.size(), 3u);
    EXPECT_EQ(m_Collisions[0].particleIndex, 0);
    EXPECT_EQ(m_Collisions[1].particleIndex, 3);
    EXPECT_EQ(m_Collisions[2].particleIndex, 4);
}

TEST_F(ParticleQuery2DTest, TriggerQueryFlagsParticlesInNonTriggerColliders)
{
    BoxCollider2D& solid = MakeSizedBox("Solid", Vector2f(0.0f, 0.0f), Vector2f(2.0f, 2.0f));
    BoxCollider2D& trigger = MakeSizedBox("Trigger", Vector2f(10.0f, 0.0f), Vector2f(2.0f, 2.0f));
    trigger.SetIsTrigger(true);
    trigger.RecreateShapes(nullptr);
    ParticleTriggerBlock block{};
    // Lanes 0 and 1 stand still inside a box. Lane 2 starts and ends outside but passes through
    // the solid box at -1 to 1, and lane 3 moves through the gap between the boxes, which runs
    // from 1 to 9.
    const float xs[4] = {0.5f, 10.0f, -5.0f, 5.0f};
    const float endXs[4] = {0.5f, 10.0f, 5.0f, 6.0f};
    for (int lane = 0; lane < 4; ++lane)
    {
        block.startX[lane] = xs[lane];
        block.endX[lane] = endXs[lane];
    }
    Collider2D* colliders[2] = {&solid, &trigger};
    m_Manager->QueryParticleTriggers(&block, 1, colliders, 2);
    EXPECT_EQ(block.result[0], 1); // inside the solid box
    EXPECT_EQ(block.result[1], 0); // inside the trigger only
    EXPECT_EQ(block.result[2], 1); // crosses the solid box
    EXPECT_EQ(block.result[3], 0);
    EXPECT_EQ(m_Manager->AsCollider2D(solid), &solid);
}
} // namespace
