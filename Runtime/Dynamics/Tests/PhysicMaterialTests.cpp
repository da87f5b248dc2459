/*
 * Sets up materials through setters, stored data or the manager's default, and checks what reaches
 * the kit's material objects. Values are set on the PhysicMaterial first, and the kit's side is
 * read once AwakeAfterLoad has run. Two tests look further, at how friction combining changes a
 * simulated slide and at what happens when the kit can hold no more materials. The last test
 * covers the manager's queue of collider warnings, which are held until a flush or dropped with
 * the manager.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Dynamics/Tests/PhysicsTestSupport.h"

using namespace physicstests;

namespace
{
// Stands in for a stored material whose bounciness is still under the name \"bouncyness\". The
// three floats differ from each other, as do the two combine modes, so a value read into the wrong
// field would show.
struct StoredMaterialFields
{
    static constexpr const char* kTypeName = "PhysicMaterial";
    core::string name = "Old";
    float dynamicFriction = 0.1f;
    float staticFriction = 0.2f;
    float bouncyness = 0.3f;
    int frictionCombine = 1;
    int bounceCombine = 3;
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(dynamicFriction, "dynamicFriction");
        transfer.Transfer(staticFriction, "staticFriction");
        transfer.Transfer(bouncyness, "bouncyness");
        transfer.Transfer(frictionCombine, "frictionCombine");
        transfer.Transfer(bounceCombine, "bounceCombine");
    }
};

// How far a box pushed at 4 m/s slides in 6 s over a floor, both of the
// material.
float SlideDistance(PhysicsSceneData& sceneData, physkit::Material* material)
{
    physkit::Scene& scene = *sceneData.GetKitScene();
    physkit::Physics& physics = scene.GetPhysics();
    // The floor's centre is at -0.5 with a half height of 0.5, so its top is at y = 0. The box's
    // centre is at 0.5 with the same half height, so it starts out just touching the floor.
    physkit::RigidStatic* floor = physics.CreateRigidStatic(physkit::Pose(Vector3f(0.0f, -0.5f, 0.0f)));
    floor->CreateShape(physkit::Geometry::Box(Vector3f(50.0f, 0.5f, 50.0f)), &material, 1, physkit::kShapeSimulation);
    scene.AddActor(*floor);
    physkit::RigidDynamic* box = physics.CreateRigidDynamic(physkit::Pose(Vector3f(0.0f, 0.5f, 0.0f)));
    box->CreateShape(physkit::Geometry::Box(Vector3f(0.5f, 0.5f, 0.5f)), &material, 1, physkit::kShapeSimulation);
    physkit::RigidBodyExt::SetMassAndUpdateInertia(*box, 1.0f);
    scene.AddActor(*box);
    // Ten steps let the box come to rest on the floor before it is pushed.
    for (int i = 0; i < 10; ++i)
    {
        scene.Simulate(1.0f / 60.0f);
        scene.FetchResults(true);
    }
    box->SetLinearVelocity(Vector3f(4.0f, 0.0f, 0.0f));
    // 360 steps of 1/60 s make the 6 s. The box started at x = 0, so its final x is the distance.
    for (int i = 0; i < 360; ++i)
    {
        scene.Simulate(1.0f / 60.0f);
        scene.FetchResults(true);
    }
    const float distance = box->GetGlobalPose().p.x;
    // Both actors are released because the caller runs this again in the same scene, where a
    // leftover box or floor would be in the way.
    box->Release();
    floor->Release();
    return distance;
}
} // namespace

TEST_F(PhysicsFixture, MaterialValuesAreClampedOnTheirWayToTheKit)
{
    struct Case
    {
        float friction;
        float bounciness;
        float kitFriction;
        float kitRestitution;
    };
    // Restitution is held between 0 and 1, and friction starts at 0. The last case passes the
    // largest finite float as friction, and the kit gets the next float below it.
    for (const Case& c : {Case{0.4f, 1.5f, 0.4f, 1.0f}, Case{-1.0f, -0.2f, 0.0f, 0.0f}, Case{3.4028235e38f, 0.5f, 3.4028232e38f, 0.5f}})
    {
        PhysicMaterial* material = Make<PhysicMaterial>();
        material->SetDynamicFriction(c.friction);
        material->SetStaticFriction(c.friction);
        material->SetBounciness(c.bounciness);
        material->SetFrictionCombine(physkit::kCombineMax);
        material->AwakeAfterLoad(kAwakeCreated);
        physkit::Material* kit = material->GetKitMaterial();
        ASSERT_NE(kit, nullptr);
        EXPECT_EQ(kit->GetDynamicFriction(), c.kitFriction);
        EXPECT_EQ(kit->GetStaticFriction(), c.kitFriction);
        EXPECT_EQ(kit->GetRestitution(), c.kitRestitution);
        EXPECT_EQ(kit->GetFrictionCombineMode(), physkit::kCombineMax);
        EXPECT_EQ(material->GetBounciness(), c.bounciness) << "the material keeps its own value";
    }
}

TEST_F(PhysicsFixture, MaterialReadsTheOldBouncinessName)
{
    PhysicMaterial* material = Make<PhysicMaterial>();
    StoredObject<StoredMaterialFields> stored;
    // Reads the stored fields into the material by name, which is how the old spelling can end up
    // as the bounciness of 0.3.
    SafeReadInto(stored, *material);
    EXPECT_STREQ(material->GetName(), "Old");
    EXPECT_EQ(material->GetBounciness(), 0.3f);
    EXPECT_EQ(material->GetDynamicFriction(), 0.1f);
    EXPECT_EQ(material->GetBounceCombine(), 3);

    // The copy is made from the material just read. Static friction and the friction combine mode
    // are checked only here, so these checks cover the read as well as the binary copy.
    PhysicMaterial* copy = Make<PhysicMaterial>();
    BinaryCopy(*material, *copy);
    EXPECT_STREQ(copy->GetName(), "Old");
    EXPECT_EQ(copy->GetStaticFriction(), 0.2f);
    EXPECT_EQ(copy->GetBounciness(), 0.3f);
    EXPECT_EQ(copy->GetFrictionCombine(), 1);
}

TEST_F(PhysicsFixture, DefaultMaterialDrivesResetAndTheKitsFirstMaterial)
{
    PhysicsManager* manager = MakeManager();
    // This pointer is used for the whole test: setting, awaking and clearing the default material
    // change this same kit object in place.
    physkit::Material* first = FirstKitMaterial();
    EXPECT_EQ(first->GetStaticFriction(), 0.6f) << "without a default material";
    EXPECT_EQ(first->GetDynamicFriction(), 0.6f);
    EXPECT_EQ(first->GetRestitution(), 0.0f);

    PhysicMaterial* ice = Make<PhysicMaterial>();
    ice->SetName("Ice");
    ice->SetDynamicFriction(0.05f);
    ice->SetStaticFriction(0.1f);
    ice->SetBounciness(0.2f);
    ice->SetFrictionCombine(1);
    ice->SetBounceCombine(3);
    ice->AwakeAfterLoad(kAwakeCreated);
    manager->SetDefaultMaterial(ice);
    EXPECT_EQ(first->GetDynamicFriction(), 0.05f);

    PhysicMaterial* fresh = Make<PhysicMaterial>();
    // Reset takes its values from the manager's default material, and its name too, with \"
    // (Instance)\" added.
    fresh->Reset();
    EXPECT_STREQ(fresh->GetName(), "Ice (Instance)");
    EXPECT_EQ(fresh->GetDynamicFriction(), 0.05f);
    EXPECT_EQ(fresh->GetStaticFriction(), 0.1f);
    EXPECT_EQ(fresh->GetBounciness(), 0.2f);
    EXPECT_EQ(fresh->GetFrictionCombine(), 1);
    EXPECT_EQ(fresh->GetBounceCombine(), 3);

    ice->SetBounciness(0.9f);
    ice->AwakeAfterLoad(kAwakeCreated);
    EXPECT_EQ(first->GetRestitution(), 0.9f) << "awaking the default material changes the kit's first material";

    // Without a default the kit's material returns to the built-in values: restitution drops from
    // 0.9 to 0, and a material reset now gets a friction of 0.6 and no name.
    manager->SetDefaultMaterial(nullptr);
    EXPECT_EQ(first->GetRestitution(), 0.0f);
    PhysicMaterial* plain = Make<PhysicMaterial>();
    plain->Reset();
    EXPECT_STREQ(plain->GetName(), "");
    EXPECT_EQ(plain->GetDynamicFriction(), 0.6f);
}

TEST_F(PhysicsFixture, MultiplyingFrictionLetsABoxSlideFurther)
{
    float distances[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        PhysicMaterial* material = Make<PhysicMaterial>();
        material->SetDynamicFriction(0.2f);
        material->SetStaticFriction(0.2f);
        // Box and floor share the material, so averaging gives (0.2 + 0.2) / 2 = 0.2 while
        // multiplying gives 0.2 * 0.2 = 0.04.
        material->SetFrictionCombine(i == 0 ? physkit::kCombineAverage : physkit::kCombineMultiply);
        material->AwakeAfterLoad(kAwakeCreated);
        distances[i] = SlideDistance(*GetPhysicsSceneData(0), material->GetKitMaterial());
    }
    // At 0.2 the box stops after v^2 / (2 mu g), about 4.1 m; at 0.04 it still
    // slides after 6 s, about 17 m on.
    EXPECT_GT(distances[0], 2.5f);
    // The bounds are loose around the 4.1 m worked out above. The expected ratio is about 17 /
    // 4.1, or 4, so asking for 2.5 leaves room for solver error.
    EXPECT_LT(distances[0], 6.0f);
    EXPECT_GT(distances[1], 2.5f * distances[0]);
}

TEST_F(PhysicsFixture, MaterialBeyondTheKitsLimitLivesWithoutAKitMaterial)
{
    physkit::Physics& physics = *GetKitPhysics();
    std::vector<physkit::Material*> filler;
    LogCapture capture;
    // Creates materials until the kit returns null. The check that follows uses the kit's own
    // total, since materials that existed before the loop count towards the limit too.
    while (physkit::Material* extra = physics.CreateMaterial(0.5f, 0.5f, 0.0f))
        filler.push_back(extra);
    EXPECT_EQ(physics.GetNbMaterials(), 65535u);
    PhysicMaterial* material = Make<PhysicMaterial>();
    material->AwakeAfterLoad(kAwakeCreated);
    EXPECT_EQ(material->GetKitMaterial(), nullptr);
    EXPECT_EQ(capture.Count(kLogTypeError, "Could not create Material. Maybe you have too many materials in your scene. Only 65535 are allowed."), 1u);
    // Frees the slots again, without which the second awake could not get a kit material.
    for (auto it = filler.rbegin(); it != filler.rend(); ++it)
        (*it)->Release();
    material->AwakeAfterLoad(kAwakeCreated);
    EXPECT_NE(material->GetKitMaterial(), nullptr) << "a later awake tries again";
}

TEST_F(PhysicsFixture, DeferredColliderWarningsAreLoggedOnceAtTheFlush)
{
    PhysicsManager* manager = MakeManager();
    GameObject& root = MakeTestGameObject("Root");
    GameObject& child = MakeTestChild(root, "Box");
    TestPlainComponent& collider = AddTestComponent<TestPlainComponent>(child);

    // The first two are equal in message and collider and must come out as one entry. The third is
    // logged as an error because isWarning is turned off.
    PendingColliderWarning first, second, error;
    first.message = second.message = "Collider set-up warning for the flush test.";
    first.collider = second.collider = &collider;
    error.message = "Collider set-up error for the flush test.";
    error.collider = &collider;
    error.isWarning = false;
    manager->AddPendingColliderWarning(first);
    manager->AddPendingColliderWarning(second);
    manager->AddPendingColliderWarning(error);

    LogCapture capture;
    manager->FlushPendingColliderWarnings();
    EXPECT_FALSE(manager->HasPendingColliderWarnings());
    EXPECT_EQ(capture.Count(kLogTypeWarning, "Collider set-up warning for the flush test. Scene hierarchy path \"Root/Box\""), 1u);
    EXPECT_EQ(capture.Count(kLogTypeError, "Collider set-up error for the flush test. Scene hierarchy path \"Root/Box\""), 1u);
    // Three were added and two are logged, each with the object's path from the root appended.
    EXPECT_EQ(capture.Entries().size(), 2u);

    PendingColliderWarning dropped;
    dropped.message = "Collider warning dropped by destruction.";
    dropped.collider = &collider;
    // Still pending when the manager is torn down, so it is discarded: the number of log entries
    // stays at two.
    manager->AddPendingColliderWarning(dropped);
    manager->PrepareForDestruction();
    EXPECT_FALSE(manager->HasPendingColliderWarnings());
    EXPECT_EQ(GetPhysicsManager(), nullptr) << "the manager leaves its slot";
    EXPECT_EQ(capture.Entries().size(), 2u);
    DestroyObjectImmediate(&root);
}
