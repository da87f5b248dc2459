/*
 * Gives the engine one virtual interface to physics: calls are passed on to the physics manager,
 * to the collider or body handed in, or to the physics kit. CreatePhysicsInterface builds the
 * single instance and installs it in the IPhysics seam; DestroyPhysicsInterface takes it out again
 * before freeing it. Calls that need the manager look it up each time and do nothing or return a
 * neutral value while there is none. Kit objects cross this boundary as void pointers, so the
 * caller has to remember what kind each one is.
 */
#include "Runtime/Dynamics/Public/PhysicsInterface.h"

#include <cmath>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/MeshCooking.h"
#include "Runtime/Dynamics/PhysicsKitCallbacks.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Non-null exactly while the module is alive, which makes a second create or a second destroy do
// nothing.
IPhysics* s_PhysicsInterface = nullptr;

// Nothing of its own: every operation goes to the physics manager or to the
// object it is given.
class PhysicsModule final : public IPhysics
{
public:
    void OverlapBoxWithCallback(PhysicsSceneHandle scene, const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation,
                                int32_t layerMask, QueryTriggerInteraction interaction, OverlapColliderCallback& callback) override
    {
        // Without a manager the callback is not called, which the caller can't tell from an
        // overlap that found nothing.
        if (PhysicsManager* manager = GetPhysicsManager())
            manager->GetPhysicsQuery().OverlapBoxWithCallback(scene, center, halfExtents, rotation, layerMask, interaction, callback);
    }

    // Describes a collider as one shape in world space. False stands for null, a component that is
    // no collider, a mesh collider without a mesh, or a collider type with no branch here. By then
    // out may be partly written, so read it only after true.
    bool GetColliderShapeInfo(Collider* collider, ColliderShapeInfo& out) override
    {
        if (collider == nullptr || !collider->IsDerivedFrom(TypeOf<Collider>()))
            return false;
        Transform& transform = collider->GetGameObject().GetTransform();
        out.collider = collider;
        out.mesh = nullptr;
        if (collider->IsDerivedFrom(TypeOf<MeshCollider>()))
        {
            Mesh* mesh = static_cast<MeshCollider&>(*collider).GetSharedMesh();
            if (mesh == nullptr)
                return false;
            const Matrix3x3f scale = transform.GetWorldRotationScaleMatrix();
            out.kind = kColliderShapeMesh;
            out.position = transform.GetPosition();
            out.rotation = transform.GetRotation();
            // For a mesh, size holds the diagonal of the world matrix, not a measured extent as in
            // the other branches; check kind before using it.
            out.size = Vector3f(scale(0, 0), scale(1, 1), scale(2, 2));
            out.mesh = mesh;
        }
        else if (collider->IsDerivedFrom(TypeOf<BoxCollider>()))
        {
            BoxCollider& box = static_cast<BoxCollider&>(*collider);
            out.kind = kColliderShapeBox;
            out.position = transform.TransformPoint(box.GetCenter());
            out.rotation = transform.GetRotation();
            // Half extents reach from the centre to a face, so doubling gives full edge lengths:
            // (0.5, 1, 2) becomes (1, 2, 4).
            out.size = 2.0f * box.ComputeHalfExtents(Vector3f::one);
        }
        else if (collider->IsDerivedFrom(TypeOf<SphereCollider>()))
        {
            SphereCollider& sphere = static_cast<SphereCollider&>(*collider);
            const Vector3f s = transform.GetWorldScaleLossy();
            // A sphere stays a sphere under uneven scale, so the largest absolute axis decides.
            // Radius 0.5 under scale (1, -3, 2) gives 2 * 0.5 * 3 = 3; without the absolute values
            // a mirrored axis could be passed over or turn the diameter negative.
            const float d = 2.0f * std::fabs(sphere.GetRadius()) * std::max(std::fabs(s.x), std::max(std::fabs(s.y), std::fabs(s.z)));
            out.kind = kColliderShapeSphere;
            out.position = transform.TransformPoint(sphere.GetCenter());
            out.rotation = transform.GetRotation();
            out.size = Vector3f(d, d, d);
        }
        else if (collider->IsDerivedFrom(TypeOf<CapsuleCollider>()))
        {
            CapsuleCollider& capsule = static_cast<CapsuleCollider&>(*collider);
            const CapsuleCollider::Geometry geometry = capsule.ComputeGeometry();
            // The square root of 0.5 is both sine and cosine of 45 degrees, half of a quarter
            // turn, so each quaternion built from it below turns by 90 degrees.
            const float half = std::sqrt(0.5f);
            // The reported capsule stands along y. Direction 1 therefore needs no turn, while 0
            // and 2 turn y onto the collider's own axis. The turn is the right-hand factor of the
            // product below, so it applies first, in the collider's local space.
            Quaternionf standing = Quaternionf::identity();
            if (capsule.GetDirection() == 0)
                standing = Quaternionf(0.0f, 0.0f, -half, half); // y onto x
            else if (capsule.GetDirection() == 2)
                standing = Quaternionf(half, 0.0f, 0.0f, half); // y onto z
            out.kind = kColliderShapeCapsule;
            out.position = capsule.GetWorldCenter();
            out.rotation = transform.GetRotation() * standing;
            // The y size is the cylinder plus one cap radius at either end: radius 0.5 and
            // cylinder length 1 give (1, 2, 1).
            out.size = Vector3f(2.0f * geometry.radius, geometry.cylinderLength + 2.0f * geometry.radius, 2.0f * geometry.radius);
        }
        else
        {
            return false;
        }
        return true;
    }

    // Appends to out without clearing it. When disabled colliders are unwanted, the filter runs
    // over the whole array from index 0, so disabled entries the caller already had in it are
    // removed too.
    void GetCollidersInHierarchy(GameObject& gameObject, bool includeInactive, bool includeDisabled, dynamic_array<Collider*>& out) override
    {
        Visit(gameObject, includeInactive, out);
        if (includeDisabled)
            return;
        // Removal by swapping: the last entry fills the gap and i stays, so that the moved entry
        // is tested next. The order is not kept: with B disabled, A B C D becomes A D C.
        for (size_t i = 0; i < out.size();)
        {
            if (out[i]->GetEnabled())
            {
                ++i;
                continue;
            }
            out[i] = out.back();
            out.pop_back();
        }
    }

    void SetBodyState(Rigidbody& body, const RigidbodyState& state) override
    {
        body.SetPosition(state.position);
        body.SetRotation(state.rotation);
        body.SetVelocity(state.velocity);
        body.SetAngularVelocity(state.angularVelocity);
    }

    void GetBodyState(Rigidbody& body, RigidbodyState& out) override
    {
        out.position = body.GetPosition();
        out.rotation = body.GetRotation();
        out.velocity = body.GetVelocity();
        out.angularVelocity = body.GetAngularVelocity();
    }

    // A body without an actor counts as standing still and is not asked for its velocity.
    Vector3f GetBodyVelocity(Rigidbody& body) override { return body.GetActor() != nullptr ? body.GetVelocity() : Vector3f::zero; }
    // Without a manager gravity is zero, not the (0, -9.81, 0) that a manager starts with.
    Vector3f GetGravity() override { return GetPhysicsManager() != nullptr ? GetPhysicsManager()->GetGravity() : Vector3f::zero; }
    bool GetBodyIsKinematic(Rigidbody& body) override { return body.GetIsKinematic(); }
    void SetCapsuleHeight(CapsuleCollider& capsule, float height) override { capsule.SetHeight(height); }

    managed::Ref<managed::Object> ConvertCollision(const PhysicsCollisionRecord& record) override
    {
        // Read once into a local, so that the pointer tested is the pointer called. While no
        // conversion is installed the caller gets an empty reference.
        const auto convert = GetPhysicsCollisionConversionServices().convert;
        return convert != nullptr ? convert(record) : managed::Ref<managed::Object>();
    }

    InstanceID GetColliderMaterialInstanceID(Collider& collider) override { return collider.GetMaterialInstanceID(); }
    InstanceID GetMeshColliderMeshInstanceID(MeshCollider& collider) override { return collider.GetSharedMeshInstanceID(); }

    void* CreateKitMeshWithOptions(Mesh& mesh, bool convex, uint32_t cookingOptions, const Matrix4x4f& matrix, uint32_t transformType) override
    {
        // The leading :: selects the free function; without it the name would find this member and
        // the call would recurse without end. CookMeshToBytes below needs it for the same reason.
        return ::CreateKitMeshWithOptions(mesh, convex, cookingOptions, matrix, transformType);
    }
    bool CookMeshToBytes(Mesh& mesh, bool convex, dynamic_array<uint8_t>& out) override { return ::CookMeshToBytes(mesh, convex, out); }
    void Unused() override {}

    // kind must name the object's real type, because the void pointer carries none and the casts
    // rely on kind alone. An unknown kind releases nothing, and once the kit's physics object is
    // gone the pointer is not touched.
    void ReleaseKitObject(void* kitObject, int32_t kind) override
    {
        if (kitObject == nullptr || GetKitPhysics() == nullptr)
            return;
        switch (kind)
        {
        case kKitObjectConvexMesh: static_cast<physkit::ConvexMesh*>(kitObject)->Release(); break;
        case kKitObjectTriangleMesh: static_cast<physkit::TriangleMesh*>(kitObject)->Release(); break;
        case kKitObjectHeightField: static_cast<physkit::HeightField*>(kitObject)->Release(); break;
        case kKitObjectMaterial: static_cast<physkit::Material*>(kitObject)->Release(); break;
        case kKitObjectActor: static_cast<physkit::Actor*>(kitObject)->Release(); break;
        case kKitObjectJoint: static_cast<physkit::Joint*>(kitObject)->Release(); break;
        default: break;
        }
    }

    // Null while the kit is down. The result goes back through ReleaseKitObject with
    // kKitObjectHeightField, since only triangle and convex meshes have a release call of their
    // own here.
    void* CreateHeightField(uint32_t rows, uint32_t columns, const int16_t* heights) override
    {
        physkit::Physics* physics = GetKitPhysics();
        return physics != nullptr ? physics->CreateHeightField(rows, columns, heights) : nullptr;
    }

    void ReleaseTriangleMesh(void* triangleMesh) override { ReleaseKitObject(triangleMesh, kKitObjectTriangleMesh); }
    void ReleaseConvexMesh(void* convexMesh) override { ReleaseKitObject(convexMesh, kKitObjectConvexMesh); }

    // convex selects the kit call that reads the bytes, and with it the matching release:
    // ReleaseConvexMesh when true, ReleaseTriangleMesh when false. Both kinds come back as a plain
    // void pointer, so the caller must keep the flag.
    void* CreateMeshFromCookedBytes(bool convex, const void* bytes, uint32_t byteCount) override
    {
        physkit::Physics* physics = GetKitPhysics();
        if (physics == nullptr || bytes == nullptr)
            return nullptr;
        MemoryStream stream(static_cast<uint8_t*>(const_cast<void*>(bytes)), byteCount, kMemPhysics);
        if (convex)
            return physics->CreateConvexMesh(stream);
        return physics->CreateTriangleMesh(stream);
    }

    // The block must have been allocated under kMemPhysics, the label it is given back under.
    void FreeBlock(void* block) override
    {
        if (block != nullptr)
            VELTO_FREE(kMemPhysics, block);
    }

    void AutoSyncTransforms() override
    {
        if (PhysicsManager* manager = GetPhysicsManager())
            manager->AutoSyncTransforms();
    }
    bool GetAutoSyncTransforms() override { return GetPhysicsManager() != nullptr && GetPhysicsManager()->GetAutoSyncTransforms(); }
    void SetAutoSyncTransforms(bool value) override
    {
        // Without a manager the value is dropped, not kept for a later one.
        if (PhysicsManager* manager = GetPhysicsManager())
            manager->SetAutoSyncTransforms(value);
    }
    PhysicsSceneHandle CreatePhysicsScene() override
    {
        return GetPhysicsManager() != nullptr ? GetPhysicsManager()->CreatePhysicsScene() : kInvalidPhysicsSceneHandle;
    }
    void ReleasePhysicsScene(PhysicsSceneHandle handle) override
    {
        if (PhysicsManager* manager = GetPhysicsManager())
            manager->ReleasePhysicsScene(handle);
    }
    bool IsDefaultPhysicsScene(PhysicsSceneHandle handle) override
    {
        return GetPhysicsManager() != nullptr && GetPhysicsManager()->IsDefaultPhysicsScene(handle);
    }
    PhysicsSceneHandle GetDefaultPhysicsScene() override
    {
        return GetPhysicsManager() != nullptr ? GetPhysicsManager()->GetDefaultPhysicsScene() : kInvalidPhysicsSceneHandle;
    }

    // The scene is taken from the root of the object's hierarchy. A missing transform, scene or
    // query service, or an invalid recorded handle, leads to the default physics scene.
    // GetPhysicsSceneDataForGameObject in the manager's file follows the same rule, so change both
    // together.
    PhysicsSceneHandle GetPhysicsSceneForGameObject(GameObject& gameObject) override
    {
        Transform* transform = gameObject.QueryComponent<Transform>();
        Scene* scene = transform != nullptr ? transform->GetRoot().GetScene() : nullptr;
        if (scene != nullptr && GetScenePhysicsHandleServices().query != nullptr)
        {
            const PhysicsSceneHandle recorded = GetScenePhysicsHandleServices().query(*scene);
            if (recorded != kInvalidPhysicsSceneHandle)
                return recorded;
        }
        return GetDefaultPhysicsScene();
    }

private:
    // Walks depth first, a parent's colliders before those of its children. An inactive object
    // adds nothing of its own unless includeInactive is set, but its children are still visited
    // and judged by their own IsActive.
    static void Visit(GameObject& gameObject, bool includeInactive, dynamic_array<Collider*>& out)
    {
        if (includeInactive || gameObject.IsActive())
        {
            for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
            {
                Component& component = gameObject.GetComponentAtIndex(i);
                if (component.IsDerivedFrom(TypeOf<Collider>()))
                    out.push_back(static_cast<Collider*>(&component));
            }
        }
        Transform* transform = gameObject.QueryComponent<Transform>();
        if (transform == nullptr)
            return;
        for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
            Visit(transform->GetChild(i).GetGameObject(), includeInactive, out);
    }
};
} // namespace

void CreatePhysicsInterface()
{
    if (s_PhysicsInterface != nullptr)
        return;
    // Raw memory and placement new put the module under the physics label, 16-byte aligned. That
    // is why DestroyPhysicsInterface calls the destructor by hand and frees under the same label
    // instead of using delete.
    void* memory = AllocateMemoryNoOptions(sizeof(PhysicsModule), kMemPhysics, 16, __FILE__, __LINE__);
    s_PhysicsInterface = new (memory) PhysicsModule();
    // Installed last, so that the seam never hands out a module that is not yet constructed.
    Seam<IPhysics>::Install(s_PhysicsInterface);
}

void DestroyPhysicsInterface()
{
    IPhysics* physics = s_PhysicsInterface;
    if (physics == nullptr)
        return;
    // The seam is emptied first, so that later lookups no longer find the module while it is
    // destroyed and freed.
    Seam<IPhysics>::Install(nullptr);
    s_PhysicsInterface = nullptr;
    static_cast<PhysicsModule*>(physics)->~PhysicsModule();
    FreeMemory(physics, kMemPhysics);
}
