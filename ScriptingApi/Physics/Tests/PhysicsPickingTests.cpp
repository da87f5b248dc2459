/*
 * Picks parts of a figure with rays from a fixed camera, as an app would for a touch on the
 * screen. WorldToScreen finds the pixel of a world point, ScreenPointToRay turns a pixel back into
 * a ray, and Pick sends that ray through the managed raycast and returns the native collider. One
 * test turns an arm bone and checks when the physics side sees the move; the other checks that
 * repeated raycasts into a caller's array leave the allocation counts as they were. BuildFigure
 * has to come first in a test, since it sets the bone pointers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Host/ManagedRuntime/Cast.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Physics/PhysicsQueries.h"
#include "ScriptingApi/Physics/Tests/PhysicsApiTestSupport.h"

using namespace physicsapitest;
using VeltoEngine::Physics;

namespace
{
// A figure of primitive colliders on a hierarchy of transforms: hips, spine,
// chest with a head and two arms (upper arm and forearm), each part a
// collider on its own bone.
class PickingTest : public PhysicsApiTest
{
protected:
    void BuildFigure()
    {
        // Each bone's offset is relative to its parent, so heights add up along the chain: hips 1,
        // spine 1.25, chest 1.55, head 1.9. The left upper arm starts at (-0.3, 1.65, 0) and the
        // left forearm at (-0.6, 1.65, 0).
        m_Hips = &MakeGameObject("Hips", Vector3f(0.0f, 1.0f, 0.0f));
        AddBox(*m_Hips, Vector3f(0.35f, 0.2f, 0.2f));
        GameObject& spine = Bone("Spine", *m_Hips, Vector3f(0.0f, 0.25f, 0.0f));
        AddBox(spine, Vector3f(0.3f, 0.25f, 0.18f));
        GameObject& chest = Bone("Chest", spine, Vector3f(0.0f, 0.3f, 0.0f));
        AddBox(chest, Vector3f(0.4f, 0.3f, 0.2f));
        m_Head = &Bone("Head", chest, Vector3f(0.0f, 0.35f, 0.0f));
        m_Head->AddComponentInternal(CreateObjectFromCode<SphereCollider>());
        m_Head->QueryComponent<SphereCollider>()->SetRadius(0.12f);
        m_LeftUpperArm = &Bone("LeftUpperArm", chest, Vector3f(-0.3f, 0.1f, 0.0f));
        AddArmCapsule(*m_LeftUpperArm);
        AddArmCapsule(Bone("LeftForearm", *m_LeftUpperArm, Vector3f(-0.3f, 0.0f, 0.0f)));
        GameObject& rightUpperArm = Bone("RightUpperArm", chest, Vector3f(0.3f, 0.1f, 0.0f));
        AddArmCapsule(rightUpperArm);
        AddArmCapsule(Bone("RightForearm", rightUpperArm, Vector3f(0.3f, 0.0f, 0.0f)));
    }

    // The ray a camera at (0, 1.5, -4) looking along +z, with a vertical field
    // of view of 60 degrees, casts through a pixel of a 400 x 400 screen
    // (origin bottom left).
    static VeltoEngine::Ray ScreenPointToRay(float x, float y)
    {
        const float tanHalf = std::tan(30.0f * 3.14159265f / 180.0f);
        const float ndcX = x / 400.0f * 2.0f - 1.0f;
        const float ndcY = y / 400.0f * 2.0f - 1.0f;
        // With z fixed at 1, x and y are slopes per unit of depth. Pixel (200, 200) gives (0, 0,
        // 1), straight ahead, and x = 400 gives a slope of tan 30 degrees, about 0.577.
        return VeltoEngine::Ray(VeltoEngine::Vector3(0.0f, 1.5f, -4.0f), VeltoEngine::Vector3(ndcX * tanHalf, ndcY * tanHalf, 1.0f));
    }

    // The pixel a world point appears at through that camera.
    static Vector3f WorldToScreen(const Vector3f& point)
    {
        const float tanHalf = std::tan(30.0f * 3.14159265f / 180.0f);
        const Vector3f view = point - Vector3f(0.0f, 1.5f, -4.0f);
        // The inverse of ScreenPointToRay. The head's centre (0, 1.9, 0) is (0, 0.4, 4) from the
        // camera, so y becomes (0.4 / 4 / 0.577 + 1) * 200, about 234.6. The point must not share
        // the camera's depth, z = -4, as the division is by view.z.
        return Vector3f((view.x / view.z / tanHalf + 1.0f) * 200.0f, (view.y / view.z / tanHalf + 1.0f) * 200.0f, 0.0f);
    }

    GameObject& Bone(const char* name, GameObject& parent, const Vector3f& local) { return MakeGameObject(name, local, &parent); }

    static void AddBox(GameObject& bone, const Vector3f& size)
    {
        BoxCollider* box = CreateObjectFromCode<BoxCollider>();
        bone.AddComponentInternal(box);
        box->SetSize(size);
    }

    static void AddArmCapsule(GameObject& bone)
    {
        CapsuleCollider* capsule = CreateObjectFromCode<CapsuleCollider>();
        bone.AddComponentInternal(capsule);
        capsule->SetDirection(0);
        capsule->SetRadius(0.06f);
        capsule->SetHeight(0.3f);
        // Shifts the capsule outwards by half its height, so it runs from its bone towards the
        // next joint 0.3 away: the centre is at -0.15 for a bone with negative local x and at
        // +0.15 otherwise. The bone must already be in place, because its position picks the side.
        capsule->SetCenter(Vector3f(-0.15f * (bone.GetTransform().GetLocalPosition().x < 0.0f ? 1.0f : -1.0f), 0.0f, 0.0f));
    }

    // The pick: the collider the app reads from the hit.
    Object* Pick(const Vector3f& pixel, VeltoEngine::RaycastHit& hit)
    {
        if (!Physics::RaycastRayHitDistance(ScreenPointToRay(pixel.x, pixel.y), hit, 100.0f))
            return nullptr;
        managed::Ref<VeltoEngine::Collider> collider = hit.get_collider();
        // Goes from the managed collider back to the native object, so tests can compare with the
        // pointers they built. Null means a miss or a collider that no longer resolves.
        return collider ? ReadCachedPtr(collider.Get()) : nullptr;
    }

    GameObject* m_Hips = nullptr;
    GameObject* m_Head = nullptr;
    GameObject* m_LeftUpperArm = nullptr;
};
} // namespace

TEST_F(PickingTest, TheRayThroughATouchFindsThePartWhereItIs)
{
    BuildFigure();
    const Vector3f headCenter = m_Head->GetTransform().GetPosition();
    VeltoEngine::RaycastHit hit;
    Object* picked = Pick(WorldToScreen(headCenter), hit);
    ASSERT_EQ(picked, m_Head->QueryComponent<SphereCollider>());
    const Vector3f point(hit.get_point().x, hit.get_point().y, hit.get_point().z);
    EXPECT_NEAR(Magnitude(point - headCenter), 0.12f, 1e-3f) << "the point lies on the head's surface";
    // The ray's direction is about (0, 0.1, 1), slightly longer than 1, yet the distance must come
    // in world units: 4.02 to the centre less the radius 0.12, about 3.9.
    EXPECT_NEAR(hit.get_distance(), Magnitude(point - Vector3f(0.0f, 1.5f, -4.0f)), 1e-3f);

    // The arm's end, then the arm raised by turning its bone.
    const Vector3f forearm = m_LeftUpperArm->GetTransform().GetChild(0).GetPosition() + Vector3f(-0.15f, 0.0f, 0.0f);
    // The point is (-0.75, 1.65, 0), the middle of the forearm's capsule. Its pixel is computed
    // before the arm moves and reused afterwards.
    const Vector3f pixel = WorldToScreen(forearm);
    ASSERT_NE(Pick(pixel, hit), nullptr);
    EXPECT_STREQ(static_cast<Component*>(Pick(pixel, hit))->GetGameObject().GetName(), "LeftForearm");

    // With this on, the raycast picks up the changed transform without a step in between.
    m_Manager->SetAutoSyncTransforms(true);
    // A quaternion holds half the angle, so this turns the arm by -1.2 radians about z, some 69
    // degrees. The middle of the forearm rises to about (-0.46, 2.07, 0).
    m_LeftUpperArm->GetTransform().SetLocalRotation(Quaternionf(0.0f, 0.0f, std::sin(-0.6f), std::cos(-0.6f)));
    Object* after = Pick(pixel, hit);
    EXPECT_TRUE(after == nullptr || static_cast<Component*>(after)->GetGameObject().GetName() != std::string("LeftForearm"))
        << "the forearm has left the ray";
    const Vector3f raised = m_LeftUpperArm->GetTransform().GetChild(0).TransformPoint(Vector3f(-0.15f, 0.0f, 0.0f));
    Object* found = Pick(WorldToScreen(raised), hit);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(static_cast<Component*>(found)->GetGameObject().GetName(), "LeftForearm");

    // Without the automatic push, a step carries the move to the kit.
    m_Manager->SetAutoSyncTransforms(false);
    m_LeftUpperArm->GetTransform().SetLocalRotation(Quaternionf::identity());
    EXPECT_STREQ(static_cast<Component*>(Pick(WorldToScreen(raised), hit))->GetGameObject().GetName(), "LeftForearm")
        << "the kit still has the raised arm";
    m_Manager->SetAutoSimulation(true);
    Step();
    // The arm is back at its first rotation, so the pixel taken before the turn finds the forearm
    // again.
    EXPECT_STREQ(static_cast<Component*>(Pick(pixel, hit))->GetGameObject().GetName(), "LeftForearm");
}

TEST_F(PickingTest, NonAllocatingRaycastsLeaveNoAllocationBehind)
{
    BuildFigure();
    managed::Ref<Physics::HitArray> results = managed::NewArray<VeltoEngine::RaycastHit>(4);
    // The ray runs level at y = 1.5 and meets the chest box, which spans y = 1.4 to 1.7.
    const VeltoEngine::Ray ray = ScreenPointToRay(200.0f, 200.0f);
    // One call before the counts are read, so anything set up on first use does not show as
    // growth.
    Physics::RaycastNonAllocRayDistance(ray, results.Get(), 100.0f);
    MemoryManager& memory = GetMemoryManager();
    // Each label is counted on its own, so growth in one cannot be hidden by a release in another.
    const int64_t physicsCount = memory.GetAllocationCount(kMemPhysics);
    const int64_t tempCount = memory.GetAllocationCount(kMemTempAlloc);
    const int64_t defaultCount = memory.GetAllocationCount(kMemDefault);
    // Requiring a hit each time makes sure the measured calls really write results and do not
    // return early.
    for (int i = 0; i < 10; ++i)
        EXPECT_GT(Physics::RaycastNonAllocRayDistance(ray, results.Get(), 100.0f), 0);
    EXPECT_EQ(memory.GetAllocationCount(kMemPhysics), physicsCount);
    EXPECT_EQ(memory.GetAllocationCount(kMemTempAlloc), tempCount);
    EXPECT_EQ(memory.GetAllocationCount(kMemDefault), defaultCount);
}
