#pragma once

#include <cstddef>
#include <cstdint>

#include "Host/ManagedRuntime/Ref.h"
#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Dynamics/Public/PhysicsRaycastInterface.h"
#include "Runtime/Dynamics/Public/PhysicsSceneHandle.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/NonCopyable.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class CapsuleCollider;
class Collider;
class GameObject;
class Mesh;
class MeshCollider;
class OverlapColliderCallback;
class Rigidbody;
struct PhysicsCollisionRecord;
namespace managed
{
class Object;
}

// How engine code outside the physics module reaches physics: the physics
// module registers its implementation at its start-up and removes it at its
// clean-up; callers test GetPhysicsInterface() for null and then skip their
// physics work. Kit meshes and objects travel untyped. Main thread.

struct RigidbodyState
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f velocity;
    Vector3f angularVelocity;
};

enum ColliderShapeKind : int32_t
{
    kColliderShapeMesh = 0,
    kColliderShapeBox = 1,
    kColliderShapeSphere = 2,
    kColliderShapeCapsule = 3,
};

// A collider's shape in world space: full extents in the rotated frame (a
// capsule always described standing along its y axis).
struct ColliderShapeInfo
{
    Collider* collider = nullptr;
    int32_t kind = kColliderShapeMesh;
    Vector3f position = Vector3f::zero;
    Quaternionf rotation = Quaternionf::identity();
    Vector3f size = Vector3f::zero;
    Mesh* mesh = nullptr;
};

// The operations, in the order of the interface's table.
class IPhysics : public NonCopyable
{
public:
    virtual void OverlapBoxWithCallback(PhysicsSceneHandle scene, const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation,
                                        int32_t layerMask, QueryTriggerInteraction interaction, OverlapColliderCallback& callback) = 0;
    virtual bool GetColliderShapeInfo(Collider* collider, ColliderShapeInfo& out) = 0;
    virtual void GetCollidersInHierarchy(GameObject& gameObject, bool includeInactive, bool includeDisabled, dynamic_array<Collider*>& out) = 0;
    virtual void SetBodyState(Rigidbody& body, const RigidbodyState& state) = 0;
    virtual void GetBodyState(Rigidbody& body, RigidbodyState& out) = 0;
    virtual Vector3f GetBodyVelocity(Rigidbody& body) = 0;
    virtual Vector3f GetGravity() = 0;
    virtual bool GetBodyIsKinematic(Rigidbody& body) = 0;
    virtual void SetCapsuleHeight(CapsuleCollider& capsule, float height) = 0;
    virtual managed::Ref<managed::Object> ConvertCollision(const PhysicsCollisionRecord& record) = 0;
    virtual InstanceID GetColliderMaterialInstanceID(Collider& collider) = 0;
    virtual InstanceID GetMeshColliderMeshInstanceID(MeshCollider& collider) = 0;
    virtual void* CreateKitMeshWithOptions(Mesh& mesh, bool convex, uint32_t cookingOptions, const Matrix4x4f& matrix, uint32_t transformType) = 0;
    virtual bool CookMeshToBytes(Mesh& mesh, bool convex, dynamic_array<uint8_t>& out) = 0;
    virtual void Unused() = 0;
    // Releases a kit object of the kind the caller names (KitObjectKind).
    virtual void ReleaseKitObject(void* kitObject, int32_t kind) = 0;
    // rows * columns heights, row-major (the kit's height-field form).
    virtual void* CreateHeightField(uint32_t rows, uint32_t columns, const int16_t* heights) = 0;
    virtual void ReleaseTriangleMesh(void* triangleMesh) = 0;
    virtual void ReleaseConvexMesh(void* convexMesh) = 0;
    virtual void* CreateMeshFromCookedBytes(bool convex, const void* bytes, uint32_t byteCount) = 0;
    virtual void FreeBlock(void* block) = 0;
    virtual void AutoSyncTransforms() = 0;
    virtual bool GetAutoSyncTransforms() = 0;
    virtual void SetAutoSyncTransforms(bool value) = 0;
    virtual PhysicsSceneHandle CreatePhysicsScene() = 0;
    virtual void ReleasePhysicsScene(PhysicsSceneHandle handle) = 0;
    virtual bool IsDefaultPhysicsScene(PhysicsSceneHandle handle) = 0;
    virtual PhysicsSceneHandle GetDefaultPhysicsScene() = 0;
    virtual PhysicsSceneHandle GetPhysicsSceneForGameObject(GameObject& gameObject) = 0;
};

// ReleaseKitObject's kinds.
enum KitObjectKind : int32_t
{
    kKitObjectConvexMesh = 0,
    kKitObjectTriangleMesh = 1,
    kKitObjectHeightField = 2,
    kKitObjectMaterial = 3,
    kKitObjectActor = 4,
    kKitObjectJoint = 5,
};

// The installed interface, null outside the physics class's life.
VELTO_SEAM_OPTIONAL(IPhysics, GetPhysicsInterface, "")

// The physics class start-up and clean-up: the module's interface object,
// made once (under "Physics", 16-byte aligned), installed, and removed and
// freed again.
void CreatePhysicsInterface();
void DestroyPhysicsInterface();

// The scripting bridge's conversion of a collision record into the managed
// Collision, which IPhysics::ConvertCollision answers through (null without).
struct PhysicsCollisionConversionServices
{
    managed::Ref<managed::Object> (*convert)(const PhysicsCollisionRecord& record) = nullptr;
};
VELTO_SEAM(PhysicsCollisionConversionServices, GetPhysicsCollisionConversionServices, "")
