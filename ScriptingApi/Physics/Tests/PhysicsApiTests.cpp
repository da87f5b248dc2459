/*
 * Checks the managed physics API against the native engine: the layout of the shared records, ray
 * and shape casts, filtering, hit accessors, forwarded members and scene handles. A typical test
 * places native colliders, calls a managed method and compares the outcome with the native objects
 * or with the same query run natively. Managed exceptions are compared as text through RaisedBy,
 * and QueryInternalCallCount shows whether a query reached the engine. The two layout tests need
 * no scene and use no fixture; the others run on PhysicsApiMembersTest, with a new physics manager
 * each.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <limits>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/PhysicsQuery.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "ScriptingApi/Physics/PhysicsQueries.h"
#include "ScriptingApi/Physics/Tests/PhysicsApiTestSupport.h"

using namespace physicsapitest;
using VeltoEngine::Physics;
using ManagedTrigger = VeltoEngine::QueryTriggerInteraction;

namespace
{
VeltoEngine::Vector3 V(float x, float y, float z)
{
    return VeltoEngine::Vector3(x, y, z);
}

// Turns a managed exception into "full class name: message", so one comparison checks both the
// type and the text; the expected string has to include the colon and the space after it. A call
// that raises nothing reaches the last return instead. Only ManagedException is caught, so any
// other C++ exception passes on to the test framework.
template <class F> std::string RaisedBy(F&& call)
{
    try
    {
        call();
    }
    catch (const managed::ManagedException& e)
    {
        managed::Exception* exception = e.GetException().Get();
        return std::string(exception->GetClass()->GetFullName().c_str()) + ": " + managed::String::ToUTF8(exception->GetMessage().Get()).c_str();
    }
    return "";
}

class PhysicsApiMembersTest : public PhysicsApiTest
{
protected:
    // Gives the managed side of a native object that a test built. The native object must be alive
    // at the time of the call, but the returned reference may be held beyond its destruction.
    template <class T> managed::Ref<T> ShellOf(Object* native) { return managed::As<T>(WrapperOf(native).Get()); }

    // The collider keeps its default size, and the distances expected below count on a unit cube
    // centred on the object: a box at x = 6 starts at x = 5.5.
    BoxCollider& BoxAt(const Vector3f& position, const char* name = "Box")
    {
        GameObject& gameObject = MakeGameObject(name, position);
        BoxCollider* box = CreateObjectFromCode<BoxCollider>();
        gameObject.AddComponentInternal(box);
        return *box;
    }
};
} // namespace

TEST(PhysicsApiLayout, TheManagedHitRecordIsTheEngines)
{
    using Managed = VeltoEngine::RaycastHit;
    // Checked at compile time, so a mismatch stops the build. Each offset is compared with the
    // other side and also with a fixed number, because a change made to both records alike would
    // pass the first comparison. The numbers follow from the packing: point takes bytes 0 to 11,
    // normal 12 to 23, the face id 24 to 27, the distance 28 to 31 and uv 32 to 39, with the
    // collider at 40.
    static_assert(sizeof(Managed) == sizeof(::RaycastHit));
    static_assert(offsetof(Managed, m_Point) == offsetof(::RaycastHit, point) && offsetof(::RaycastHit, point) == 0);
    static_assert(offsetof(Managed, m_Normal) == offsetof(::RaycastHit, normal) && offsetof(::RaycastHit, normal) == 12);
    static_assert(offsetof(Managed, m_FaceID) == offsetof(::RaycastHit, faceID) && offsetof(::RaycastHit, faceID) == 24);
    static_assert(offsetof(Managed, m_Distance) == offsetof(::RaycastHit, distance) && offsetof(::RaycastHit, distance) == 28);
    static_assert(offsetof(Managed, m_UV) == offsetof(::RaycastHit, uv) && offsetof(::RaycastHit, uv) == 32);
    static_assert(offsetof(Managed, m_Collider) == offsetof(::RaycastHit, collider) && offsetof(::RaycastHit, collider) == 40);
    static_assert(sizeof(VeltoEngine::PhysicsScene) == 4);
}

TEST(PhysicsApiLayout, EveryWrapperResolves)
{
    // Called by hand because a plain TEST has no SetUp, and the calls can resolve only after the
    // environment has registered them.
    EnsurePhysicsApiTestEnvironment();
    core::string missing;
    EXPECT_EQ(managed::ResolveAllInternalCalls(&missing), 0u) << missing.c_str();
}

TEST_F(PhysicsApiMembersTest, AMissedRaycastLeavesTheRecordZeroAndAZeroDirectionAsksNothing)
{
    BoxAt(Vector3f(0.0f, 0.0f, 5.0f));
    VeltoEngine::RaycastHit hit;
    // Filled with a nonzero pattern, so that any byte the call fails to clear shows in the
    // comparison. A record that started as zero could not tell cleared from untouched.
    std::memset(static_cast<void*>(&hit), 0x5A, sizeof(hit));
    // The box lies along +z and the ray goes along +y, so this query does reach the engine and
    // misses.
    EXPECT_FALSE(Physics::RaycastHitDistance(V(0, 0, 0), V(0, 1, 0), hit, 100.0f));
    VeltoEngine::RaycastHit zero;
    std::memset(static_cast<void*>(&zero), 0, sizeof(zero));
    EXPECT_EQ(std::memcmp(&hit, &zero, sizeof(hit)), 0) << "zeroed first; a miss writes nothing";

    // Dirtied again, because the miss above left the record zero; the later comparison then shows
    // that a refused call clears it as well.
    std::memset(static_cast<void*>(&hit), 0x5A, sizeof(hit));
    const uint64_t queriesBefore = QueryInternalCallCount();
    EXPECT_FALSE(Physics::RaycastHitDirection(V(0, 0, 0), V(0, 0, 0), hit));
    EXPECT_FALSE(Physics::RaycastDirection(V(0, 0, 0), V(0, 0, 0)));
    // The smallest denormal is not zero, but its square underflows to zero in float, so the
    // direction has no usable length and is refused like an exact zero.
    EXPECT_FALSE(Physics::RaycastDirection(V(0, 0, 0), V(std::numeric_limits<float>::denorm_min(), 0, 0)));
    EXPECT_EQ(QueryInternalCallCount(), queriesBefore) << "refused without an engine call";
    EXPECT_EQ(std::memcmp(&hit, &zero, sizeof(hit)), 0);
    EXPECT_EQ(hit.get_collider().Get(), nullptr);

    // RaycastAll answers a zero direction with an array of length 0 and not with null, so a caller
    // can loop over the result without a check.
    managed::Ref<Physics::HitArray> none = Physics::RaycastAllDirection(V(0, 0, 0), V(0, 0, 0));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->GetLength(), 0);
}

TEST_F(PhysicsApiMembersTest, FilteringFollowsTriggersLayersAndBodies)
{
    BoxCollider& box = BoxAt(Vector3f(0.0f, 0.0f, 5.0f));
    box.SetIsTrigger(true);
    // Every call made through this lambda passes a mask of -1, which has all 32 bits set, so no
    // layer can cause a miss and only the trigger rules or the body decide.
    const auto hits = [](int32_t mask, ManagedTrigger interaction)
    { return Physics::Raycast(V(0, 0, 0), V(0, 0, 1), 100.0f, mask, interaction); };
    struct Case
    {
        ManagedTrigger interaction;
        bool projectSetting;
        bool hit;
    };
    // Collide and Ignore are each paired with the project setting that says the opposite, which
    // proves that the argument wins. UseGlobal is tried with both values and has to follow the
    // setting.
    for (const Case& c : {Case{ManagedTrigger::Collide, false, true}, Case{ManagedTrigger::Ignore, true, false},
                          Case{ManagedTrigger::UseGlobal, true, true}, Case{ManagedTrigger::UseGlobal, false, false}})
    {
        m_Manager->SetQueriesHitTriggers(c.projectSetting);
        EXPECT_EQ(hits(-1, c.interaction), c.hit) << int(c.interaction) << " " << c.projectSetting;
    }
    box.SetIsTrigger(false);
    // Layer 2 is the mask bit 1 << 2 = 4. RaycastDistance takes no mask and falls back to the
    // default one, which lacks that bit, while -1 contains it.
    box.GetGameObject().SetLayer(2);
    EXPECT_FALSE(Physics::RaycastDistance(V(0, 0, 0), V(0, 0, 1), 100.0f)) << "the default mask hides layer 2";
    EXPECT_TRUE(Physics::RaycastMask(V(0, 0, 0), V(0, 0, 1), 100.0f, -1));
    box.GetGameObject().SetLayer(0);
    Rigidbody* body = CreateObjectFromCode<Rigidbody>();
    box.GetGameObject().AddComponentInternal(body);
    body->SetIsKinematic(true);
    // The collider is no longer a trigger and is back on layer 0, so the body's switched-off
    // collision detection is the only thing left that can hide it.
    body->SetDetectCollisions(false);
    EXPECT_FALSE(hits(-1, ManagedTrigger::Collide));

    LogCapture capture;
    // No scene has the handle 77. Each form of the query must then give its own kind of miss,
    // which is false, a count of 0 or an array of length 0, and the capture at the end shows that
    // none of them logs anything.
    VeltoEngine::PhysicsScene unknown(77);
    VeltoEngine::RaycastHit hit;
    EXPECT_FALSE(unknown.Raycast(V(0, 0, 0), V(0, 0, 1), 100.0f, -1, ManagedTrigger::Collide));
    EXPECT_FALSE(unknown.RaycastHitForm(V(0, 0, 0), V(0, 0, 1), hit, 100.0f, -1, ManagedTrigger::Collide));
    managed::Ref<Physics::HitArray> results = managed::NewArray<VeltoEngine::RaycastHit>(2);
    EXPECT_EQ(unknown.RaycastArrayForm(V(0, 0, 0), V(0, 0, 1), results.Get(), 100.0f, -1, ManagedTrigger::Collide), 0);
    EXPECT_EQ(Physics::Internal_RaycastAll(unknown, VeltoEngine::Ray(V(0, 0, 0), V(0, 0, 1)), 100.0f, -1, ManagedTrigger::Collide)
                  ->GetLength(),
              0);
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{});
}

TEST_F(PhysicsApiMembersTest, RaycastAllAndNonAllocCollectWhatTheEngineFinds)
{
    for (int i = 0; i < 200; ++i)
    {
        // The centres lie at z = 2, 4 and so on up to 199 * 2 + 2 = 400, all within the range of
        // 1000 used below.
        GameObject& gameObject = MakeGameObject("Sphere", Vector3f(0.0f, 0.0f, float(i) * 2.0f + 2.0f));
        gameObject.AddComponentInternal(CreateObjectFromCode<SphereCollider>());
    }
    const VeltoEngine::Ray ray(V(0, 0, 0), V(0, 0, 1));
    managed::Ref<Physics::HitArray> all = Physics::RaycastAllRayDistance(ray, 1000.0f);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->GetLength(), 200);
    // The native query spells out the layers and the trigger mode that the managed overload fills
    // in by itself, so equal results also confirm those defaults.
    dynamic_array<::RaycastHit> native = m_Manager->GetPhysicsQuery().RaycastAll(
        m_Manager->GetDefaultPhysicsScene(), ::Ray(Vector3f::zero, Vector3f(0.0f, 0.0f, 1.0f)), kDefaultRaycastLayers, kQueryTriggerUseGlobal,
        1000.0f);
    ASSERT_EQ(native.size(), 200u);
    EXPECT_EQ(std::memcmp(all->Data(), native.data(), 200 * sizeof(::RaycastHit)), 0) << "the engine's records in its order, uv included";

    managed::Ref<Physics::HitArray> two = managed::NewArray<VeltoEngine::RaycastHit>(2);
    // The range takes in the centres at z = 2, 4 and 6, but the array has room for two, so the
    // count returned is limited by its length. Which two are kept is not checked, only that both
    // slots were filled.
    EXPECT_EQ(Physics::RaycastNonAllocRayDistance(ray, two.Get(), 7.5f), 2) << "three spheres are on the ray";
    EXPECT_NE((*two)[0].m_Collider, 0);
    EXPECT_NE((*two)[1].m_Collider, 0);
    // A null array and an array of length 0 both give a count of 0 and raise nothing.
    EXPECT_EQ(Physics::RaycastNonAllocRayDistance(ray, nullptr, 7.5f), 0);
    managed::Ref<Physics::HitArray> empty = managed::NewArray<VeltoEngine::RaycastHit>(0);
    EXPECT_EQ(Physics::RaycastNonAllocRayDistance(ray, empty.Get(), 7.5f), 0);

    // Without the engine's class for the hit record the array cannot be made.
    PhysicsScriptingClasses& classes = GetPhysicsScriptingClasses();
    ScriptingClass hitClass = classes.raycastHit;
    classes.raycastHit = nullptr;
    EXPECT_EQ(RaisedBy([&] { Physics::RaycastAllRayDistance(ray, 10.0f); }),
              "System.ArgumentException: Cannot unmarshal. No scripting class type for element!");
    // The class record is shared by the whole process, so the saved class has to be put back for
    // later tests. RaisedBy catches the managed exception, so control does get here.
    classes.raycastHit = hitClass;
}

TEST_F(PhysicsApiMembersTest, HitAccessorsResolveTheColliderAfresh)
{
    BoxCollider& alone = BoxAt(Vector3f(0.0f, 0.0f, 5.0f), "Alone");
    GameObject& bodyObject = MakeGameObject("Body", Vector3f(3.0f, 0.0f, 5.0f));
    Rigidbody* body = CreateObjectFromCode<Rigidbody>();
    bodyObject.AddComponentInternal(body);
    body->SetIsKinematic(true);
    // The zero offset puts the part at its parent's place, (3, 0, 5), clear of the first ray at x
    // = 0. The collider sits on the child and the body on the parent, so the two candidates for
    // the hit's transform differ.
    GameObject& part = MakeGameObject("Part", Vector3f(0.0f, 0.0f, 0.0f), &bodyObject);
    part.AddComponentInternal(CreateObjectFromCode<BoxCollider>());

    VeltoEngine::RaycastHit hit;
    ASSERT_TRUE(Physics::RaycastHitDistance(V(0, 0, 0), V(0, 0, 1), hit, 100.0f));
    EXPECT_EQ(hit.get_collider().Get(), WrapperOf(&alone).Get());
    EXPECT_EQ(hit.get_rigidbody().Get(), nullptr);
    // With no body to go by, the transform is that of the collider's own object.
    EXPECT_EQ(hit.get_transform().Get(), WrapperOf(&alone.GetGameObject().GetTransform()).Get());

    ASSERT_TRUE(Physics::RaycastHitDistance(V(3, 0, 0), V(0, 0, 1), hit, 100.0f));
    EXPECT_EQ(hit.get_rigidbody().Get(), WrapperOf(body).Get());
    EXPECT_EQ(hit.get_transform().Get(), WrapperOf(&bodyObject.GetTransform()).Get()) << "the body's transform, not the part's";

    ASSERT_TRUE(Physics::RaycastHitDistance(V(0, 0, 0), V(0, 0, 1), hit, 100.0f));
    // The hit keeps an id for the collider, and its accessors look that id up on each call. Once
    // the collider is destroyed they return null, while the record itself stays the same to the
    // byte, with its id still set.
    const VeltoEngine::RaycastHit kept = hit;
    DestroyObjectImmediate(&alone);
    EXPECT_EQ(hit.get_collider().Get(), nullptr);
    EXPECT_EQ(hit.get_rigidbody().Get(), nullptr);
    EXPECT_EQ(hit.get_transform().Get(), nullptr);
    EXPECT_EQ(std::memcmp(&hit, &kept, sizeof(hit)), 0);
    EXPECT_NE(hit.m_Collider, 0);
}

TEST_F(PhysicsApiMembersTest, MembersForwardWithTheirDefaultsAndRefuseDeadShells)
{
    GameObject& a = MakeGameObject("A", Vector3f(0.0f, 10.0f, 0.0f));
    GameObject& b = MakeGameObject("B", Vector3f(5.0f, 10.0f, 0.0f));
    for (GameObject* gameObject : {&a, &b})
    {
        gameObject->AddComponentInternal(CreateObjectFromCode<SphereCollider>());
        Rigidbody* body = CreateObjectFromCode<Rigidbody>();
        gameObject->AddComponentInternal(body);
        // With gravity off and the objects 5 apart, the force is the only source of velocity, so
        // the two bodies can be compared exactly.
        body->SetUseGravity(false);
    }
    // AddForceDefault names no mode. Equal velocities after the step show that it applies the same
    // one B is given explicitly, ForceMode::Force.
    ShellOf<VeltoEngine::Rigidbody>(a.QueryComponent<Rigidbody>())->AddForceDefault(V(0, 0, 50));
    ShellOf<VeltoEngine::Rigidbody>(b.QueryComponent<Rigidbody>())->AddForce(V(0, 0, 50), VeltoEngine::ForceMode::Force);
    Step();
    const Vector3f velocityA = a.QueryComponent<Rigidbody>()->GetVelocity();
    EXPECT_GT(velocityA.z, 0.0f);
    EXPECT_EQ(velocityA, b.QueryComponent<Rigidbody>()->GetVelocity());
    EXPECT_EQ(ShellOf<VeltoEngine::Rigidbody>(a.QueryComponent<Rigidbody>())->get_velocity().z, velocityA.z);

    Collider* colliderA = a.QueryComponent<SphereCollider>();
    Collider* colliderB = b.QueryComponent<SphereCollider>();
    // This form takes no flag; the native IsIgnoring shows that leaving it out means the pair is
    // ignored.
    Physics::IgnoreCollisionDefault(ShellOf<VeltoEngine::Collider>(colliderA).Get(), ShellOf<VeltoEngine::Collider>(colliderB).Get());
    EXPECT_TRUE(colliderA->IsIgnoring(colliderB));

    // Taken before the destroy, because colliderB dangles afterwards and ShellOf could no longer
    // be called with it. The dead shell is then refused both as the receiver and as an argument.
    managed::Ref<VeltoEngine::Collider> shell = ShellOf<VeltoEngine::Collider>(colliderB);
    EXPECT_TRUE(shell->get_enabled());
    DestroyObjectImmediate(colliderB);
    EXPECT_EQ(RaisedBy([&] { shell->get_enabled(); }), "System.NullReferenceException: ");
    EXPECT_EQ(RaisedBy([&] { Physics::IgnoreCollisionDefault(ShellOf<VeltoEngine::Collider>(colliderA).Get(), shell.Get()); }),
              "System.NullReferenceException: ");

    // A shell with no joint behind it.
    managed::Ref<VeltoEngine::Joint> joint = managed::New<VeltoEngine::Joint>();
    EXPECT_EQ(RaisedBy([&] { joint->set_connectedBody(nullptr); }), "System.NullReferenceException: ");
}

TEST_F(PhysicsApiMembersTest, CastsThroughTheManagedApi)
{
    BoxAt(Vector3f(0.0f, 0.0f, 0.0f), "Start");
    BoxCollider& far = BoxAt(Vector3f(6.0f, 0.0f, 0.0f), "Far");
    VeltoEngine::RaycastHit hit;
    ASSERT_TRUE(Physics::SphereCastDistance(V(0, 0, 0), 0.25f, V(2, 0, 0), hit, 100.0f));
    EXPECT_EQ(hit.get_collider().Get(), WrapperOf(&far).Get()) << "the cast starts inside the first box and skips it";
    EXPECT_EQ(hit.m_UV.x, 0.0f);
    // The sphere touches the box's near face at 6 - 0.5 - 0.25 = 5.25. The direction (2, 0, 0) is
    // not of unit length, so this also shows that it is normalized; otherwise the result would be
    // half as large.
    EXPECT_NEAR(hit.get_distance(), 5.25f, 1e-3f);
    // The capsule reaches 0.2 + 0.25 = 0.45 along z, less than the first box's half size of 0.5,
    // so it too starts inside that box and skips it.
    ASSERT_TRUE(Physics::CapsuleCastMask(V(0, 0, 0.2f), V(0, 0, -0.2f), 0.25f, V(1, 0, 0), hit, 100.0f, -1));
    EXPECT_EQ(hit.get_collider().Get(), WrapperOf(&far).Get());
    const uint64_t before = QueryInternalCallCount();
    EXPECT_FALSE(Physics::SphereCastDistance(V(0, 0, 0), 0.25f, V(0, 0, 0), hit, 100.0f));
    EXPECT_EQ(QueryInternalCallCount(), before);
}

TEST_F(PhysicsApiMembersTest, PhysicsSceneValues)
{
    const VeltoEngine::PhysicsScene scene = Physics::get_defaultPhysicsScene();
    EXPECT_EQ(scene.m_SceneHandle, m_Manager->GetDefaultPhysicsScene());
    EXPECT_EQ(scene.GetHashCode(), scene.m_SceneHandle);
    EXPECT_TRUE(VeltoEngine::PhysicsScene::op_Equality(scene, VeltoEngine::PhysicsScene(scene.m_SceneHandle)));
    EXPECT_TRUE(scene.Equals(managed::Box(scene).Get()));
    EXPECT_FALSE(scene.Equals(managed::Box(VeltoEngine::PhysicsScene(scene.m_SceneHandle + 1)).Get()));
    // The boxed integer holds the same number as the handle but has another type, so Equals must
    // look at the type before the value.
    EXPECT_FALSE(scene.Equals(managed::Box(int32_t(scene.m_SceneHandle)).Get()));
    EXPECT_FALSE(scene.Equals(nullptr));
    EXPECT_EQ(std::string(managed::String::ToUTF8(VeltoEngine::PhysicsScene(12).ToString().Get()).c_str()), "(12)");
    const Vector3f gravity = m_Manager->GetGravity();
    EXPECT_EQ(Physics::get_gravity().y, gravity.y);
}
