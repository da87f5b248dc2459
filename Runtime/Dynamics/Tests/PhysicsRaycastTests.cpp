/*
 * Tests the raycast interface that the physics module publishes, from plain rays to the collision
 * and trigger tests for particles. Particles travel in blocks of four columns, each with a start,
 * an end and a radius for one step. CollideParticles turns them into collision records and, for
 * dynamic bodies, force records; ApplyParticleForces hands the forces on, and they show in a
 * body's velocity after the next Simulate. The fixture's two record arrays are shared by the calls
 * within a test, so they are cleared before records are counted again. The world is marked as
 * playing while a test runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsRaycast.h"
#include "Runtime/Dynamics/Public/PhysicsRaycastInterface.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/Tests/PhysicsTestSupport.h"
#include "Runtime/Misc/FrameState.h"

using namespace physicstests;

namespace
{
class RaycastInterfaceTest : public ColliderFixture
{
protected:
    void SetUp() override
    {
        ColliderFixture::SetUp();
        Rigidbody::InitializeClass();
        SetIsWorldPlaying(true);
    }
    // The playing flag outlives the fixture, so it is switched back here, before the base tears
    // down its own state, and does not leak into the next test.
    void TearDown() override
    {
        SetIsWorldPlaying(false);
        ColliderFixture::TearDown();
    }

    IRaycast& Interface() { return *GetRaycastInterface(); }
    PhysicsSceneHandle Scene() const { return m_Manager->GetDefaultPhysicsScene(); }

    // A block whose first `count` columns move from start to end; the other
    // columns carry indices past the particle count.
    static ParticleSweepBlock Block(std::initializer_list<std::pair<Vector3f, Vector3f>> moves, float radius, int32_t firstIndex = 0)
    {
        ParticleSweepBlock block{};
        int c = 0;
        for (const auto& [start, end] : moves)
        {
            // The block has four columns, so at most four moves may be passed. Column c stands for
            // particle firstIndex + c: with one move and a particle count of 1, index 0 is in
            // range and the filler 1000 is not.
            block.index[c] = firstIndex + c;
            block.startX[c] = start.x, block.startY[c] = start.y, block.startZ[c] = start.z;
            block.endX[c] = end.x, block.endY[c] = end.y, block.endZ[c] = end.z;
            block.radius[c] = radius;
            ++c;
        }
        for (; c < 4; ++c)
            block.index[c] = 1000;
        return block;
    }

    static ParticleCollisionSettings Settings(int32_t maxShapes = 8, float force = 1.0f)
    {
        return ParticleCollisionSettings{-1, maxShapes, force, true, false, false, false};
    }

    void Collide(const ParticleSweepBlock& block, int32_t particles, float deltaTime, const ParticleCollisionSettings& settings)
    {
        // Only the first element of the step array carries the delta time; the other three stay 0.
        // Results land in m_Collisions and m_Forces.
        const float step[4] = {deltaTime, 0.0f, 0.0f, 0.0f};
        Interface().CollideParticles(Scene(), step, &block, 1, particles, settings, m_Collisions, m_Forces);
    }

    dynamic_array<ParticleCollisionRecord> m_Collisions{kMemTempAlloc};
    dynamic_array<ParticleForceRecord> m_Forces{kMemTempAlloc};
};
} // namespace

TEST_F(RaycastInterfaceTest, TheModuleRegistersItsInterfaceWhileItRuns)
{
    ASSERT_NE(GetRaycastInterface(), nullptr);
    BoxCollider& box = MakeCollider<BoxCollider>("Box", Vector3f(0.0f, 0.0f, 5.0f));
    RaycastHit hit{};
    ASSERT_TRUE(Interface().Raycast(Scene(), Ray(Vector3f::zero, Vector3f(0.0f, 0.0f, 1.0f)), -1, kQueryTriggerUseGlobal, hit, 100.0f));
    EXPECT_EQ(hit.collider, box.GetInstanceID());
    EXPECT_EQ(Interface().GetHitGameObject(hit), &box.GetGameObject());
    dynamic_array<RaycastHit> hits(kMemTempAlloc);
    hits.push_back(hit);
    Interface().RaycastAll(Scene(), Ray(Vector3f::zero, Vector3f(0.0f, 0.0f, 1.0f)), -1, kQueryTriggerUseGlobal, hits, 100.0f);
    ASSERT_EQ(hits.size(), 2u) << "appended to what the caller had";
    EXPECT_EQ(hits[1].collider, box.GetInstanceID());

    // A collider with a body answers the body's game object; a gone one none.
    GameObject& holder = MakeGameObject("Holder", Vector3f(0.0f, 0.0f, 0.0f));
    AddTestComponent<Rigidbody>(holder).SetIsKinematic(true);
    GameObject& part = MakeGameObject("Part", Vector3f(3.0f, 0.0f, 5.0f), &holder);
    BoxCollider& partBox = AddCollider<BoxCollider>(part);
    RaycastHit partHit{};
    partHit.collider = partBox.GetInstanceID();
    EXPECT_EQ(Interface().GetHitGameObject(partHit), &holder);
    // The hit still holds the id of the destroyed collider. Because it stores an id and not a
    // pointer, the lookup can answer null.
    DestroyObjectImmediate(&box);
    EXPECT_EQ(Interface().GetHitGameObject(hit), nullptr);

    // A zero direction finds nothing.
    EXPECT_FALSE(Interface().Raycast(Scene(), Ray(Vector3f::zero, Vector3f::zero), -1, kQueryTriggerUseGlobal, hit, 100.0f));

    // A game object of a scene that records no physics scene casts in the default one.
    EXPECT_EQ(Interface().GetGameObjectPhysicsScene(holder), Scene());
}

TEST_F(RaycastInterfaceTest, RaycastLeavesNoAllocationBehind)
{
    MakeCollider<BoxCollider>("Box", Vector3f(0.0f, 0.0f, 5.0f));
    RaycastHit hit{};
    const Ray ray(Vector3f::zero, Vector3f(0.0f, 0.0f, 1.0f));
    // This first cast is left out of the measurement, so that anything set up on first use is
    // already in the counts taken below.
    Interface().Raycast(Scene(), ray, -1, kQueryTriggerUseGlobal, hit, 100.0f);
    MemoryManager& memory = GetMemoryManager();
    const int64_t physics = memory.GetAllocationCount(kMemPhysics);
    const int64_t temp = memory.GetAllocationCount(kMemTempAlloc);
    const int64_t general = memory.GetAllocationCount(kMemDefault);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(Interface().Raycast(Scene(), ray, -1, kQueryTriggerUseGlobal, hit, 100.0f));
    // The counts are compared after ten casts, so one allocation left behind per cast would show
    // as 10. Memory that a cast takes and gives back goes unseen.
    EXPECT_EQ(memory.GetAllocationCount(kMemPhysics), physics);
    EXPECT_EQ(memory.GetAllocationCount(kMemTempAlloc), temp);
    EXPECT_EQ(memory.GetAllocationCount(kMemDefault), general);
}

TEST_F(RaycastInterfaceTest, AParticleStartingInsideIsPushedOutAndOneTouchingReportsNothing)
{
    BoxCollider& box = MakeCollider<BoxCollider>("Box");
    // The box's top face is at y = 0.5, so a centre at 0.45 lies only 0.05 below it and the
    // nearest way out is up.
    const float radius = 0.2f;
    // Starting with its centre inside the box's top face, moving sideways.
    Collide(Block({{Vector3f(0.0f, 0.45f, 0.0f), Vector3f(0.05f, 0.45f, 0.0f)}}, radius), 1, 0.02f, Settings());
    ASSERT_EQ(m_Collisions.size(), 1u);
    const ParticleCollisionRecord& inside = m_Collisions[0];
    EXPECT_EQ(inside.colliderInstanceID, box.GetInstanceID());
    EXPECT_EQ(inside.bodyOrColliderInstanceID, box.GetInstanceID());
    EXPECT_GT(inside.contactPosition.y, 0.45f) << "pushed out through the nearest face";
    EXPECT_NEAR(std::fabs(inside.normal.y), 1.0f, 1e-3f);
    // The direction is the particle's own movement, normalised from (0.05, 0, 0), and not the way
    // it is pushed out.
    ExpectVectorNear(inside.direction, Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(m_Forces.empty()) << "no body";

    // Far from the box: nothing.
    m_Collisions.clear();
    Collide(Block({{Vector3f(0.0f, 5.0f, 0.0f), Vector3f(0.0f, 4.9f, 0.0f)}}, radius), 1, 0.02f, Settings());
    EXPECT_TRUE(m_Collisions.empty());
}

TEST_F(RaycastInterfaceTest, ForcesGoToDynamicBodiesOnlyAndNeverWithoutTime)
{
    GameObject& dynamicObject = MakeGameObject("Dynamic", Vector3f(0.0f, 0.0f, 0.0f));
    AddCollider<BoxCollider>(dynamicObject);
    Rigidbody& dynamicBody = AddTestComponent<Rigidbody>(dynamicObject);
    // Without gravity, the downward velocity checked at the end can come only from the particle's
    // force.
    dynamicBody.SetUseGravity(false);
    GameObject& kinematicObject = MakeGameObject("Kinematic", Vector3f(10.0f, 0.0f, 0.0f));
    AddCollider<BoxCollider>(kinematicObject);
    AddTestComponent<Rigidbody>(kinematicObject).SetIsKinematic(true);

    // Each particle falls 2 units within the step, through the top face of its own box: particle 0
    // onto the dynamic body at x = 0, particle 1 onto the kinematic one at x = 10.
    const ParticleSweepBlock block = Block({{Vector3f(0.0f, 2.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)},
                                            {Vector3f(10.0f, 2.0f, 0.0f), Vector3f(10.0f, 0.0f, 0.0f)}},
                                           0.1f);
    Collide(block, 2, 0.02f, Settings());
    ASSERT_EQ(m_Collisions.size(), 2u) << "both bodies are hit";
    ASSERT_EQ(m_Forces.size(), 1u) << "only the dynamic one is pushed";
    EXPECT_EQ(m_Forces[0].body, &dynamicBody);
    EXPECT_LT(m_Forces[0].force.y, 0.0f);
    // The top face is at 0.5 and the particle's radius is 0.1, so its centre is at 0.6 on contact.
    EXPECT_NEAR(m_Forces[0].position.y, 0.6f, 0.02f) << "the particle's centre where it touches";

    // A delta time of 0 (or less) would divide by zero: records, no force.
    for (float deltaTime : {0.0f, -0.01f})
    {
        m_Collisions.clear();
        m_Forces.clear();
        Collide(block, 2, deltaTime, Settings());
        EXPECT_EQ(m_Collisions.size(), 2u);
        EXPECT_TRUE(m_Forces.empty()) << deltaTime;
    }

    // Applied, the force moves the dynamic body at the next step.
    m_Forces.clear();
    Collide(block, 2, 0.02f, Settings(8, 50.0f));
    // The forces have to be handed over before Simulate, since it is the step that turns them into
    // velocity.
    Interface().ApplyParticleForces(m_Forces);
    m_Manager->Simulate(Scene(), 0.02f);
    EXPECT_LT(dynamicBody.GetVelocity().y, 0.0f);
}

TEST_F(RaycastInterfaceTest, HeightFieldsAreNeverDroppedFromAFullCandidateList)
{
    // The six boxes and the terrain make seven shapes, which is why a limit of 20 returns 7 while
    // limits of 3 and 1 are filled completely.
    for (int i = 0; i < 6; ++i)
        MakeCollider<BoxCollider>("Box", Vector3f(float(i) * 0.5f, 0.0f, 0.0f));
    const int16_t heights[4] = {0, 0, 0, 0};
    physkit::HeightField* field = GetKitPhysics()->CreateHeightField(2, 2, heights);
    ASSERT_NE(field, nullptr);
    physkit::RigidStatic* terrain = GetKitPhysics()->CreateRigidStatic(physkit::Pose(Vector3f(-1.0f, -0.5f, -1.0f)));
    physkit::Material* material = FirstKitMaterial();
    physkit::Shape* terrainShape =
        terrain->CreateShape(physkit::Geometry::Heights(field, 1.0f, 4.0f, 4.0f), &material, 1, physkit::kShapeSimulation | physkit::kShapeSceneQuery);
    DefaultKitScene().AddActor(*terrain);

    dynamic_array<const physkit::Shape*> shapes(kMemTempAlloc);
    EXPECT_EQ(CollectParticleCandidateShapes(Scene(), Vector3f(1.25f, 0.0f, 0.0f), Vector3f(3.0f, 1.0f, 1.0f), Settings(3), shapes), 3);
    EXPECT_NE(std::find(shapes.begin(), shapes.end(), terrainShape), shapes.end());
    // With room for one shape only, the height field takes the place ahead of all six boxes.
    EXPECT_EQ(CollectParticleCandidateShapes(Scene(), Vector3f(1.25f, 0.0f, 0.0f), Vector3f(3.0f, 1.0f, 1.0f), Settings(1), shapes), 1);
    EXPECT_EQ(shapes[0], terrainShape);
    EXPECT_EQ(CollectParticleCandidateShapes(Scene(), Vector3f(1.25f, 0.0f, 0.0f), Vector3f(3.0f, 1.0f, 1.0f), Settings(20), shapes), 7);
    terrain->Release();
    field->Release();
}

TEST_F(RaycastInterfaceTest, TriggerTestsWriteEachColumnAndLeaveUntouchedBlocks)
{
    BoxCollider& box = MakeCollider<BoxCollider>("Box");
    ParticleTriggerBlock blocks[2] = {};
    const auto set = [](ParticleTriggerBlock& block, int c, const Vector3f& start, const Vector3f& end)
    {
        block.startX[c] = start.x, block.startY[c] = start.y, block.startZ[c] = start.z;
        block.endX[c] = end.x, block.endY[c] = end.y, block.endZ[c] = end.z;
        block.radius[c] = 0.1f;
    };
    set(blocks[0], 0, Vector3f(0.0f, 0.3f, 0.0f), Vector3f(0.0f, 0.3f, 0.0f)); // resting inside
    set(blocks[0], 1, Vector3f(0.0f, 2.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)); // falls into it
    set(blocks[0], 2, Vector3f(0.3f, 2.0f, 0.0f), Vector3f(0.3f, 1.0f, 0.0f)); // stops above
    set(blocks[0], 3, Vector3f(3.0f, 0.0f, 0.0f), Vector3f(3.0f, 0.1f, 0.0f)); // beside
    for (int c = 0; c < 4; ++c)
    {
        set(blocks[1], c, Vector3f(40.0f, 40.0f, 40.0f), Vector3f(40.0f, 41.0f, 40.0f));
        // The 7 differs from the 0 and 1 that the test writes, so it shows whether the call
        // touched this block. A block with no particle near a collider keeps its old results, so a
        // caller has to preset them.
        blocks[1].result[c] = 7;
    }
    Collider* colliders[] = {&box};
    Interface().TestParticlesAgainstColliders(blocks, 2, colliders, 1);
    // Column 0 does not move and still counts, as it is already inside. Column 2 stops with its
    // underside at 1.0 - 0.1 = 0.9, above the top face at 0.5, and column 3 stays 3 - 0.1 - 0.5 =
    // 2.4 away from the side face.
    EXPECT_EQ(std::vector<int32_t>(blocks[0].result, blocks[0].result + 4), (std::vector<int32_t>{1, 1, 0, 0}));
    EXPECT_EQ(std::vector<int32_t>(blocks[1].result, blocks[1].result + 4), (std::vector<int32_t>{7, 7, 7, 7}));
}
