/*
 * Checks the physics module from class start-up to shut-down, then the scenes it keeps and the
 * filter that decides which shape pairs meet. A scene is reached through a handle, which leads to
 * its scene data and from there to the kit scene. Settings such as the contact pairs mode sit in
 * the manager and become kit flags when a scene is created, so the tests set them before
 * CreatePhysicsScene. Setting gravity leaves an existing scene as it is until a reset recreates it
 * or the manager awakes. The filter function is called directly with made-up filter words.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Dynamics/Tests/PhysicsTestSupport.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

using namespace physicstests;

namespace
{
physkit::RigidDynamic* AddFallingBox(physkit::Scene& scene, physkit::Material* material, const Vector3f& position)
{
    physkit::Physics& physics = scene.GetPhysics();
    physkit::RigidDynamic* body = physics.CreateRigidDynamic(physkit::Pose(position));
    body->CreateShape(physkit::Geometry::Box(Vector3f(0.5f, 0.5f, 0.5f)), &material, 1, physkit::kShapeSimulation);
    // The inertia is worked out from the body's shapes, so the box has to be attached first.
    physkit::RigidBodyExt::SetMassAndUpdateInertia(*body, 1.0f);
    scene.AddActor(*body);
    return body;
}

// Each Simulate must be followed by FetchResults before the next one; passing true waits for the
// step to finish. A failed ASSERT leaves only this helper, not the test that called it.
void StepKitScene(physkit::Scene& scene, int steps)
{
    for (int i = 0; i < steps; ++i)
    {
        ASSERT_TRUE(scene.Simulate(1.0f / 60.0f));
        ASSERT_TRUE(scene.FetchResults(true));
    }
}
} // namespace

TEST(PhysicsStartup, ClassStartupBringsTheKitUpAndShutdownTakesEverythingDown)
{
    EnsurePhysicsClassesForTests();
    InitializeManagerContext();
    // Called once before the count is taken, so that anything it sets up on first use belongs to
    // the baseline and not to the start-up under test.
    GetPhysicsSdk();
    const int64_t before = GetMemoryManager().GetAllocationCount(kMemPhysics);

    PhysicsManager::InitializeClass();
    EXPECT_NE(GetKitPhysics(), nullptr);
    EXPECT_NE(GetPhysicsSdk().foundation, nullptr);
    EXPECT_EQ(GetPhysicsSdk().foundation->GetErrorLevel() & (physkit::kErrorDebugWarning | physkit::kErrorPerfWarning), 0u);
    EXPECT_EQ(GetPhysicsSdk().visualDebuggerTransport, nullptr);
    PhysicsSceneRegistry& registry = GetPhysicsSceneRegistry();
    EXPECT_TRUE(registry.initialized);
    EXPECT_EQ(registry.defaultHandle, 0);
    ASSERT_NE(GetPhysicsSceneData(0), nullptr);
    EXPECT_NE(GetPhysicsSceneData(0)->GetKitScene(), nullptr);

    // A reference, not a copy: the same object is read again after CleanupClass, when its handles
    // must have gone back to -1.
    const PhysicsTransformSystems& systems = GetPhysicsTransformSystems();
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    EXPECT_STREQ(changes.GetSystemName(systems.colliderScale), "gColliderChangeHandle_S");
    EXPECT_STREQ(changes.GetSystemName(systems.colliderTR), "gColliderChangeHandle_TR");
    EXPECT_STREQ(changes.GetSystemName(systems.bodyT), "gBodyChangeHandleT");
    EXPECT_STREQ(changes.GetSystemName(systems.bodyR), "gBodyChangeHandleR");
    EXPECT_STREQ(changes.GetSystemName(systems.bodyAnimation), "gBodyPhysisAnimationHandle");
    EXPECT_EQ(changes.GetInterestMask(kTransformChangeByAnimation) & (uint64_t(1) << systems.bodyAnimation), uint64_t(1) << systems.bodyAnimation);
    EXPECT_GE(systems.colliderHierarchy, 0);
    EXPECT_GE(systems.rigidbodyHierarchy, 0);
    EXPECT_TRUE(GetGlobalCallbacks().sceneReset.IsRegistered(&RecreateEmptyPhysicsScenes));

    // Neither this scene nor the kit material below is released by the test. Both still exist when
    // CleanupClass runs, so the allocation count also covers what shut-down has to take down by
    // itself.
    PhysicsSceneHandle extra = AddPhysicsSceneToRegistry();
    EXPECT_EQ(extra, 1);
    PhysicMaterial* material = CreateObjectFromCode<PhysicMaterial>();
    material->AwakeAfterLoad(kAwakeCreated);
    EXPECT_NE(material->GetKitMaterial(), nullptr);

    PhysicsManager::CleanupClass();
    EXPECT_EQ(material->GetKitMaterial(), nullptr) << "shut-down releases every material's kit material";
    EXPECT_EQ(GetKitPhysics(), nullptr);
    EXPECT_EQ(systems.colliderScale, -1);
    EXPECT_EQ(systems.bodyAnimation, -1);
    EXPECT_EQ(systems.rigidbodyHierarchy, -1);
    EXPECT_EQ(GetMemoryManager().GetAllocationCount(kMemPhysics), before) << "every kit allocation is back";
    Object::DeleteInstance(material);
}

TEST_F(PhysicsFixture, SceneHandlesCountUpAndAreNeverReused)
{
    PhysicsManager* manager = MakeManager();
    EXPECT_EQ(manager->GetDefaultPhysicsScene(), 0);
    EXPECT_TRUE(manager->IsDefaultPhysicsScene(0));
    const PhysicsSceneHandle first = manager->CreatePhysicsScene();
    EXPECT_EQ(first, 1);
    EXPECT_FALSE(manager->IsDefaultPhysicsScene(first));
    ASSERT_NE(GetPhysicsSceneData(first), nullptr);
    EXPECT_EQ(GetPhysicsSceneData(first)->GetHandle(), first);
    manager->ReleasePhysicsScene(first);
    EXPECT_EQ(GetPhysicsSceneData(first), nullptr);
    // A second release, and the release of a handle that was never given out, do nothing. The next
    // scene gets 2 and not the freed 1, so a stale handle cannot come to mean a newer scene.
    manager->ReleasePhysicsScene(first);
    manager->ReleasePhysicsScene(77);
    EXPECT_EQ(manager->CreatePhysicsScene(), 2);
    EXPECT_NE(GetPhysicsSceneData(0), nullptr);
}

TEST_F(PhysicsFixture, GameObjectsUseTheDefaultSceneWithoutASceneOfTheirOwn)
{
    GameObject& gameObject = MakeTestGameObject("Loose");
    EXPECT_EQ(GetPhysicsSceneDataForGameObject(gameObject), GetPhysicsSceneData(0));
    DestroyObjectImmediate(&gameObject);
}

TEST_F(PhysicsFixture, SceneWithoutAManagerFallsAlongMinusY)
{
    // The test depends on there being no manager, since the gravity then comes from a fallback of
    // -9.81 and not from the manager's settings.
    ASSERT_EQ(GetPhysicsManager(), nullptr);
    const PhysicsSceneHandle handle = AddPhysicsSceneToRegistry();
    physkit::Scene& scene = *GetPhysicsSceneData(handle)->GetKitScene();
    EXPECT_EQ(scene.GetGravity(), Vector3f(0.0f, -9.81f, 0.0f));
    EXPECT_NE(scene.GetFlags() & physkit::kSceneEnableCcd, 0u);
    physkit::RigidDynamic* body = AddFallingBox(scene, GetPhysicsSceneData(handle)->GetSceneMaterial(), Vector3f(0.0f, 10.0f, 0.0f));
    StepKitScene(scene, 30);
    // 30 steps of 1/60 s make 0.5 s, and constant gravity adds up to -9.81 * 0.5 = -4.905.
    EXPECT_NEAR(body->GetLinearVelocity().y, -9.81f * 0.5f, 0.05f);
    EXPECT_NEAR(body->GetLinearVelocity().x, 0.0f, 1e-5f);
}

TEST_F(PhysicsFixture, EmptiedScenesAreCreatedAnewWithTheCurrentGravity)
{
    PhysicsManager* manager = MakeManager();
    const PhysicsSceneHandle busy = manager->CreatePhysicsScene();
    physkit::Scene* busyScene = GetPhysicsSceneData(busy)->GetKitScene();
    AddFallingBox(*busyScene, GetPhysicsSceneData(busy)->GetSceneMaterial(), Vector3f::zero);
    EXPECT_TRUE(GetPhysicsSceneData(0)->IsEmpty());
    EXPECT_FALSE(GetPhysicsSceneData(busy)->IsEmpty());

    manager->SetGravity(Vector3f(0.0f, -3.0f, 0.0f));
    GetGlobalCallbacks().sceneReset.Invoke();
    // The reset replaced the empty default scene, so its kit scene is fetched anew; a pointer
    // taken before the reset would no longer be valid.
    EXPECT_EQ(GetPhysicsSceneData(0)->GetKitScene()->GetGravity(), Vector3f(0.0f, -3.0f, 0.0f));
    EXPECT_EQ(GetPhysicsSceneData(busy)->GetKitScene(), busyScene);
    // SetGravity alone does not reach a scene that exists: the busy one holds an actor, was not
    // recreated and still has the old value.
    EXPECT_EQ(busyScene->GetGravity(), Vector3f(0.0f, -9.81f, 0.0f));

    manager->SetGravity(Vector3f(0.0f, -1.0f, 0.0f));
    manager->AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_EQ(busyScene->GetGravity(), Vector3f(0.0f, -1.0f, 0.0f)) << "awake gives every scene the gravity";
    EXPECT_EQ(busyScene->GetBounceThresholdVelocity(), 2.0f);
}

TEST_F(PhysicsFixture, MultiBoxBroadPhaseRecordsItsRegions)
{
    PhysicsManager* manager = MakeManager();
    struct Case
    {
        int broadphase;
        int subdivisions;
        size_t regions;
        bool warns;
    };
    // The regions are the square of the subdivisions: 8 gives 8 * 8 = 64. Type 0 ignores them,
    // zero and negative values give none, and 1000000 is cut to 64, giving 4096 rather than a
    // square that no 32-bit int holds.
    for (const Case& c : {Case{1, 8, 64, false}, Case{0, 8, 0, false}, Case{1, 0, 0, false}, Case{1, -3, 0, false},
                          Case{1, 1000000, 64 * 64, true}})
    {
        manager->SetBroadphaseType(c.broadphase);
        manager->SetWorldSubdivisions(c.subdivisions);
        LogCapture capture;
        const PhysicsSceneHandle handle = manager->CreatePhysicsScene();
        EXPECT_EQ(GetPhysicsSceneData(handle)->GetBroadPhaseRegions().size(), c.regions) << c.subdivisions;
        EXPECT_EQ(GetPhysicsSceneData(handle)->GetKitScene()->GetNbBroadPhaseRegions(), c.regions);
        EXPECT_EQ(capture.Count(kLogTypeWarning, "World subdivisions of 1000000 exceed the limit of 64; 64 are used"), c.warns ? 1u : 0u);
        manager->ReleasePhysicsScene(handle);
    }
}

TEST_F(PhysicsFixture, ContactPairsModeChoosesTheKinematicPairReports)
{
    PhysicsManager* manager = MakeManager();
    const uint32_t both = physkit::kSceneKinematicPairs | physkit::kSceneKinematicStaticPairs;
    for (int mode : {0, 1, 2, 3})
    {
        // The mode is read as two bits: 1 turns on kinematic pairs and 2 kinematic-static pairs.
        // So 0 sets neither flag and 3 sets both.
        manager->SetContactPairsMode(mode);
        const PhysicsSceneHandle handle = manager->CreatePhysicsScene();
        const uint32_t flags = GetPhysicsSceneData(handle)->GetKitScene()->GetFlags();
        EXPECT_EQ((flags & physkit::kSceneKinematicPairs) != 0, (mode & 1) != 0) << mode;
        EXPECT_EQ((flags & physkit::kSceneKinematicStaticPairs) != 0, (mode & 2) != 0) << mode;
        if (mode == 3)
        {
            EXPECT_EQ(flags & both, both);
        }
        manager->ReleasePhysicsScene(handle);
    }
}

TEST_F(PhysicsFixture, FilterFunctionFollowsTheLayersAndFilterWords)
{
    LoadMatrixIgnoring(*MakeManager(), 3, 5);
    using physkit::FilterData;
    constexpr uint32_t kTrigger = physkit::kFilterObjectTrigger;
    constexpr uint32_t kDynamic = physkit::kFilterObjectDynamic;
    struct Case
    {
        const char* name;
        uint32_t attributes0;
        FilterData data0;
        uint32_t attributes1;
        FilterData data1;
        uint32_t result;
        uint32_t flags;
    };
    // The layer sits in the low byte of the first filter word and the notify flags above it. So 2
    // | report is layer 2 with touch-found reports, which come back, shifted down by 8, as the 0x4
    // in the expected flags.
    const uint32_t report = physkit::kPairNotifyTouchFound << 8;
    // In the third word, 0x10 on either side is enough to suppress a pair, while 0x20 must be on
    // both. Between two shapes that are not triggers, 0x801 is added when 0x1 faces 0x4 or 0x8
    // faces 0x2; 0x4 against 0x4 adds nothing. The layer lookup goes from the first shape to the
    // second, so with this matrix 3 against 5 is suppressed and 5 against 3 passes.
    const Case cases[] = {
        {"collides with nothing (A)", kDynamic, {0, 0, 0x10, 0}, kDynamic, {0, 0, 0, 0}, physkit::kFilterSuppress, 0},
        {"collides with nothing (B)", kDynamic, {0, 0, 0, 0}, 0, {0, 0, 0x10, 0}, physkit::kFilterSuppress, 0},
        {"both skip the same", kDynamic, {0, 0, 0x20, 0}, kDynamic, {0, 0, 0x20, 0}, physkit::kFilterSuppress, 0},
        {"one skips", kDynamic, {0, 0, 0x20, 0}, kDynamic, {0, 0, 0, 0}, physkit::kFilterDefault, 0x401},
        {"ignored layers", kDynamic, {3, 0, 0, 0}, kDynamic, {5, 0, 0, 0}, physkit::kFilterSuppress, 0},
        {"ignored layers reversed", kDynamic, {5, 0, 0, 0}, kDynamic, {3, 0, 0, 0}, physkit::kFilterDefault, 0x401},
        {"contact with reports", kDynamic, {2 | report, 0, 0, 0}, 0, {4, 0, 0, 0}, physkit::kFilterDefault, 0x401 | 0x4},
        {"trigger with reports", kTrigger, {2, 0, 0, 0}, kDynamic, {4 | report, 0, 0, 0}, physkit::kFilterDefault, 0x414},
        {"continuous on", kDynamic, {0, 0, 0x1, 0}, kDynamic, {0, 0, 0x4, 0}, physkit::kFilterDefault, 0x401 | 0x801},
        {"continuous other side", kDynamic, {0, 0, 0x8, 0}, kDynamic, {0, 0, 0x2, 0}, physkit::kFilterDefault, 0x401 | 0x801},
        {"continuous off", kDynamic, {0, 0, 0x4, 0}, kDynamic, {0, 0, 0x4, 0}, physkit::kFilterDefault, 0x401},
        {"trigger on a continuous body", kTrigger, {0, 0, 0x1, 0}, kDynamic, {0, 0, 0x4, 0}, physkit::kFilterDefault, 0x414},
    };
    for (const Case& c : cases)
    {
        uint32_t flags = 0;
        const uint32_t result = PhysicsFilterFunction(c.attributes0, c.data0, c.attributes1, c.data1, flags);
        EXPECT_EQ(result, c.result) << c.name;
        if (c.result == physkit::kFilterDefault)
        {
            EXPECT_EQ(flags, c.flags) << c.name;
            if ((c.attributes0 | c.attributes1) & kTrigger)
            {
                EXPECT_EQ(flags & physkit::kPairSolveContact, 0u) << c.name;
            }
        }
    }
}
