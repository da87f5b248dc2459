#pragma once

// The kit's own objects over Bullet. Only the kit's sources include this.
#include <btBulletDynamicsCommon.h>

#include <condition_variable>
#include <mutex>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Host/PhysicsKit/PhysicsKit.h"

class btConvexHullComputer;

static_assert(std::is_same_v<btScalar, float>, "the physics kit needs Bullet built with single precision");

namespace physkit
{
// ---- memory: everything goes through the foundation's allocator callback.
void* KitAllocate(size_t size, const char* typeName);
void KitDeallocate(void* ptr);

template <class T, class... Args> T* KitNew(Args&&... args)
{
    static_assert(alignof(T) <= 16, "the allocator callback aligns to 16 bytes");
    return new (KitAllocate(sizeof(T), "physkit object")) T(std::forward<Args>(args)...);
}

template <class T> void KitDelete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    KitDeallocate(object);
}

template <class T> struct KitStlAllocator
{
    typedef T value_type;
    KitStlAllocator() = default;
    template <class U> KitStlAllocator(const KitStlAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(KitAllocate(n * sizeof(T), "physkit array")); }
    void deallocate(T* p, size_t) { KitDeallocate(p); }
    template <class U> bool operator==(const KitStlAllocator<U>&) const { return true; }
    template <class U> bool operator!=(const KitStlAllocator<U>&) const { return false; }
};

template <class T> using KitVector = std::vector<T, KitStlAllocator<T>>;
template <class K, class V>
using KitHashMap = std::unordered_map<K, V, std::hash<K>, std::equal_to<K>, KitStlAllocator<std::pair<const K, V>>>;

// ---- reports through the foundation's error callback.
void KitReport(uint32_t code, const char* file, int line, const char* format, ...) __attribute__((format(printf, 4, 5)));
#define KIT_REPORT(code, ...) ::physkit::KitReport((code), __FILE__, __LINE__, __VA_ARGS__)

// Bullet's process-wide state (hooks, allocation counters, ray stacks) is
// used by one thread at a time: steps and queries hold this lock.
std::mutex& BulletLock();

// ---- conversions and checks.
inline btVector3 ToBt(const Vector3f& v)
{
    return btVector3(v.x, v.y, v.z);
}
inline Vector3f FromBt(const btVector3& v)
{
    return Vector3f(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(const Quaternionf& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quaternionf FromBt(const btQuaternion& q)
{
    return Quaternionf(q.x(), q.y(), q.z(), q.w());
}
inline btTransform ToBt(const Pose& pose)
{
    return btTransform(ToBt(pose.q), ToBt(pose.p));
}
inline Pose FromBt(const btTransform& t)
{
    return Pose(FromBt(t.getRotation()), FromBt(t.getOrigin()));
}

bool IsFinite(float value);
// Finite, with a rotation within 1e-3 of unit length.
bool IsValidPose(const Pose& pose);
Pose NormalizedPose(const Pose& pose);
// Reports an invalid parameter naming `operation` when the geometry cannot be
// used.
bool CheckGeometry(const Geometry& geometry, const char* operation);
bool IsConvexGeometry(GeometryType type);
// Volume of a computed hull (0 without vertices).
float HullVolume(const btConvexHullComputer& hull);

class ActorCore;
class MaterialImpl;
class PhysicsImpl;
class SceneImpl;
class ShapeImpl;

// Objects that shapes keep alive: the user's reference and one per shape.
class KitRefCounted
{
public:
    void AcquireReference() { ++m_References; }
    // True when the last reference went.
    bool DropReference() { return --m_References == 0; }

private:
    int m_References = 1;
};

class MaterialImpl final : public Material, public KitRefCounted
{
public:
    MaterialImpl(PhysicsImpl& physics, float staticFriction, float dynamicFriction, float restitution);
    void SetStaticFriction(float value) override;
    float GetStaticFriction() const override { return m_StaticFriction; }
    void SetDynamicFriction(float value) override;
    float GetDynamicFriction() const override { return m_DynamicFriction; }
    void SetRestitution(float value) override;
    float GetRestitution() const override { return m_Restitution; }
    void SetFrictionCombineMode(CombineMode mode) override;
    CombineMode GetFrictionCombineMode() const override { return m_FrictionCombine; }
    void SetRestitutionCombineMode(CombineMode mode) override;
    CombineMode GetRestitutionCombineMode() const override { return m_RestitutionCombine; }
    void Release() override;
    void Unreference();

    PhysicsImpl& m_Physics;
    float m_StaticFriction;
    float m_DynamicFriction;
    float m_Restitution;
    CombineMode m_FrictionCombine = kCombineAverage;
    CombineMode m_RestitutionCombine = kCombineAverage;
    bool m_UserReleased = false;
};

class ConvexMeshImpl final : public ConvexMesh, public KitRefCounted
{
public:
    uint32_t GetNbVertices() const override { return uint32_t(m_Vertices.size()); }
    const Vector3f* GetVertices() const override { return m_Vertices.data(); }
    void Release() override;
    void Unreference();
    bool m_UserReleased = false;

    KitVector<Vector3f> m_Vertices;
    // Face planes: normal in xyz, offset in w (n . x <= w inside).
    KitVector<btVector4> m_Planes;
    float m_Volume = 0.0f;
};

class TriangleMeshImpl final : public TriangleMesh, public KitRefCounted
{
public:
    ~TriangleMeshImpl();
    uint32_t GetNbVertices() const override { return uint32_t(m_Vertices.size()); }
    const Vector3f* GetVertices() const override { return m_Vertices.data(); }
    uint32_t GetNbTriangles() const override { return uint32_t(m_Remap.size()); }
    const uint32_t* GetTriangles() const override { return m_Indices.data(); }
    const uint32_t* GetTrianglesRemap() const override { return m_Remap.data(); }
    void Release() override;
    void Unreference();
    bool m_UserReleased = false;

    KitVector<Vector3f> m_Vertices;
    KitVector<uint32_t> m_Indices;
    KitVector<uint32_t> m_Remap;
    btTriangleIndexVertexArray* m_MeshInterface = nullptr;
    btOptimizedBvh* m_Bvh = nullptr;
};

class HeightFieldImpl final : public HeightField, public KitRefCounted
{
public:
    uint32_t GetNbRows() const override { return m_Rows; }
    uint32_t GetNbColumns() const override { return m_Columns; }
    int16_t GetSample(uint32_t row, uint32_t column) const override;
    void Release() override;
    void Unreference();
    bool m_UserReleased = false;

    uint32_t m_Rows = 0;
    uint32_t m_Columns = 0;
    // Bullet's order: column-major (x fastest).
    KitVector<int16_t> m_BulletSamples;
    int16_t m_MinHeight = 0;
    int16_t m_MaxHeight = 0;
};

// Bullet objects carry one of these kinds in their user index; the user
// pointer is then the shape or the actor.
enum : int
{
    kBulletObjectOther = 0,
    kBulletObjectShape = 1,
    kBulletObjectBody = 2,
};

ShapeImpl* ShapeOfObject(const btCollisionObject* object);
ActorCore* BodyOfObject(const btCollisionObject* object);
// The shape behind a contact or hit on `object`: a compound's child by index.
ShapeImpl* ShapeOfPart(const btCollisionObject* object, int childIndex);

// The Bullet shape for one kit geometry, and the offset from the kit
// geometry's frame to the Bullet shape's (height fields are centred).
btCollisionShape* CreateBulletShape(const Geometry& geometry, btTransform& offset);
void DestroyBulletShape(btCollisionShape* shape);
void AcquireGeometryObjects(const Geometry& geometry);
void ReleaseGeometryObjects(const Geometry& geometry);
float GeometryVolume(const Geometry& geometry);
Bounds ExactWorldBounds(const Geometry& geometry, const Pose& pose);

class ShapeImpl final : public Shape
{
public:
    ShapeImpl(ActorCore& actor, const Geometry& geometry, MaterialImpl* material, uint32_t flags);
    ~ShapeImpl();

    Actor* GetActor() const override;
    GeometryType GetGeometryType() const override { return m_Geometry.type; }
    Geometry GetGeometry() const override { return m_Geometry; }
    void SetGeometry(const Geometry& geometry) override;
    void SetLocalPose(const Pose& pose) override;
    Pose GetLocalPose() const override { return m_LocalPose; }
    void SetFlags(uint32_t flags) override;
    void SetFlag(uint32_t flag, bool value) override;
    uint32_t GetFlags() const override { return m_Flags; }
    void SetSimulationFilterData(const FilterData& data) override;
    FilterData GetSimulationFilterData() const override { return m_SimulationFilter; }
    void SetQueryFilterData(const FilterData& data) override { m_QueryFilter = data; }
    FilterData GetQueryFilterData() const override { return m_QueryFilter; }
    void SetContactOffset(float offset) override;
    float GetContactOffset() const override { return m_ContactOffset; }
    void SetRestOffset(float offset) override;
    float GetRestOffset() const override { return m_RestOffset; }
    void SetMaterials(Material* const* materials, uint16_t count) override;
    uint16_t GetNbMaterials() const override { return 1; }
    uint32_t GetMaterials(Material** buffer, uint32_t size) const override;

    bool IsTrigger() const { return (m_Flags & kShapeTrigger) != 0; }
    bool Simulates() const { return (m_Flags & kShapeSimulation) != 0; }
    // World pose of the kit geometry.
    Pose WorldPose() const;
    btTransform BulletWorldTransform() const;
    SceneImpl* Scene() const;

    uint32_t m_Id;
    ActorCore* m_Actor;
    Geometry m_Geometry;
    btCollisionShape* m_BulletShape = nullptr;
    btTransform m_GeometryOffset;
    MaterialImpl* m_Material;
    uint32_t m_Flags;
    FilterData m_SimulationFilter;
    FilterData m_QueryFilter;
    uint32_t m_FilterGeneration = 0;
    float m_ContactOffset = 0.02f;
    float m_RestOffset = 0.0f;
    Pose m_LocalPose;
    // Its own Bullet object, or -1 and a child index in its body's compound.
    btCollisionObject* m_Object = nullptr;
    int m_ChildIndex = -1;
};

// State of a static or dynamic actor; the public classes forward to it.
class ActorCore
{
public:
    ActorCore(Actor& self, PhysicsImpl& physics, bool dynamic, const Pose& pose);
    ~ActorCore();

    bool IsKinematic() const { return m_Dynamic && (m_RigidBodyFlags & kRigidBodyKinematic) != 0; }
    bool IsMoving() const { return m_Dynamic; }
    Pose GlobalPose() const;
    void SetGlobalPose(const Pose& pose, bool wake);
    Shape* CreateShape(const Geometry& geometry, Material* const* materials, uint16_t count, uint32_t flags);
    void DetachShape(ShapeImpl& shape, bool wake);
    // Rebuilds the Bullet objects after a change of shapes or flags.
    void RebuildBulletObjects();
    // Puts the own objects of shapes where the actor is.
    void UpdateShapeObjects();
    void AddToWorld();
    void RemoveFromWorld();
    void UpdateCompoundChildren();
    void ApplyMassProperties();
    void ApplyGravityFlag();
    void ApplyCcd();
    void WakeUp();
    bool IsSleeping() const;
    void ReleaseShapes();

    Actor& m_Self;
    PhysicsImpl& m_Physics;
    SceneImpl* m_Scene = nullptr;
    bool m_Dynamic;
    bool m_InWorld = false;
    Pose m_Pose;
    uint32_t m_ActorFlags = 0;
    KitVector<ShapeImpl*> m_Shapes;

    btRigidBody* m_Body = nullptr;
    btCompoundShape* m_Compound = nullptr;
    btEmptyShape* m_EmptyShape = nullptr;
    Pose m_CMassPose;
    float m_Mass = 1.0f;
    Vector3f m_Inertia = Vector3f::one;
    uint32_t m_RigidBodyFlags = 0;
    float m_LinearDamping = 0.0f;
    float m_AngularDamping = 0.05f;
    uint32_t m_PositionIterations = 4;
    uint32_t m_VelocityIterations = 1;
    float m_SleepThreshold = 0.005f;
    float m_MaxAngularVelocity = 7.0f;
    float m_MaxDepenetrationVelocity = 1e32f;
    bool m_HasTarget = false;
    Pose m_Target;
};

template <class Base> class ActorForwarder : public Base
{
public:
    template <class... Args> explicit ActorForwarder(Args&&... args) : m_Core(*this, std::forward<Args>(args)...) {}
    Scene* GetScene() const override;
    void SetActorFlag(uint32_t flag, bool value) override;
    uint32_t GetActorFlags() const override { return m_Core.m_ActorFlags; }
    Pose GetGlobalPose() const override { return m_Core.GlobalPose(); }
    void SetGlobalPose(const Pose& pose, bool wake) override { m_Core.SetGlobalPose(pose, wake); }
    Shape* CreateShape(const Geometry& geometry, Material* const* materials, uint16_t count, uint32_t flags) override
    {
        return m_Core.CreateShape(geometry, materials, count, flags);
    }
    void DetachShape(Shape& shape, bool wake) override;
    uint32_t GetNbShapes() const override { return uint32_t(m_Core.m_Shapes.size()); }
    uint32_t GetShapes(Shape** buffer, uint32_t size, uint32_t start) const override;
    void Release() override;

    ActorCore m_Core;
};

class StaticActor final : public ActorForwarder<RigidStatic>
{
public:
    StaticActor(PhysicsImpl& physics, const Pose& pose) : ActorForwarder<RigidStatic>(physics, false, pose) {}
    ActorConcreteType GetConcreteType() const override { return kConcreteRigidStatic; }
    RigidDynamic* IsRigidDynamic() override { return nullptr; }
};

class DynamicActor final : public ActorForwarder<RigidDynamic>
{
public:
    DynamicActor(PhysicsImpl& physics, const Pose& pose) : ActorForwarder<RigidDynamic>(physics, true, pose) {}
    ActorConcreteType GetConcreteType() const override { return kConcreteRigidDynamic; }
    RigidDynamic* IsRigidDynamic() override { return this; }

    void SetMass(float mass) override;
    float GetMass() const override { return m_Core.m_Mass; }
    void SetMassSpaceInertiaTensor(const Vector3f& inertia) override;
    Vector3f GetMassSpaceInertiaTensor() const override { return m_Core.m_Inertia; }
    void SetCMassLocalPose(const Pose& pose) override;
    Pose GetCMassLocalPose() const override { return m_Core.m_CMassPose; }
    void SetLinearVelocity(const Vector3f& velocity, bool wake) override;
    Vector3f GetLinearVelocity() const override;
    void SetAngularVelocity(const Vector3f& velocity, bool wake) override;
    Vector3f GetAngularVelocity() const override;
    void AddForce(const Vector3f& force, ForceMode mode, bool wake) override;
    void SetRigidBodyFlag(uint32_t flag, bool value) override;
    uint32_t GetRigidBodyFlags() const override { return m_Core.m_RigidBodyFlags; }
    void SetLinearDamping(float damping) override;
    float GetLinearDamping() const override { return m_Core.m_LinearDamping; }
    void SetAngularDamping(float damping) override;
    float GetAngularDamping() const override { return m_Core.m_AngularDamping; }
    void SetSolverIterationCounts(uint32_t positionIterations, uint32_t velocityIterations) override;
    void GetSolverIterationCounts(uint32_t& positionIterations, uint32_t& velocityIterations) const override;
    void SetSleepThreshold(float threshold) override;
    float GetSleepThreshold() const override { return m_Core.m_SleepThreshold; }
    void SetMaxAngularVelocity(float velocity) override;
    float GetMaxAngularVelocity() const override { return m_Core.m_MaxAngularVelocity; }
    void SetMaxDepenetrationVelocity(float velocity) override;
    float GetMaxDepenetrationVelocity() const override { return m_Core.m_MaxDepenetrationVelocity; }
    void SetKinematicTarget(const Pose& target) override;
    bool GetKinematicTarget(Pose& target) const override;
    bool IsSleeping() const override { return m_Core.IsSleeping(); }
    void WakeUp() override { m_Core.WakeUp(); }
    void PutToSleep() override;
};

// Frees an actor that is in no scene and no report.
void DestroyActor(Actor* actor);
ActorCore& CoreOf(Actor& actor);
const ActorCore& CoreOf(const Actor& actor);

class PhysicsImpl final : public Physics
{
public:
    PhysicsImpl(Foundation& foundation, const ToleranceScale& scale);
    ~PhysicsImpl();

    Foundation& GetFoundation() override { return m_Foundation; }
    const ToleranceScale& GetTolerancesScale() const override { return m_Scale; }
    void RegisterHeightFields(bool unified) override { m_UnifiedHeightFields = unified; }
    bool GetUnifiedHeightFields() const override { return m_UnifiedHeightFields; }
    Scene* CreateScene(const SceneDesc& desc) override;
    uint32_t GetNbScenes() const override { return uint32_t(m_Scenes.size()); }
    Material* CreateMaterial(float staticFriction, float dynamicFriction, float restitution) override;
    uint32_t GetNbMaterials() const override { return uint32_t(m_Materials.size()); }
    uint32_t GetMaterials(Material** buffer, uint32_t size, uint32_t start) const override;
    RigidStatic* CreateRigidStatic(const Pose& pose) override;
    RigidDynamic* CreateRigidDynamic(const Pose& pose) override;
    ConvexMesh* CreateConvexMesh(const Vector3f* points, uint32_t count) override;
    TriangleMesh* CreateTriangleMesh(const Vector3f* points, uint32_t pointCount, const uint32_t* indices, uint32_t triangleCount,
                                     bool flipped) override;
    ConvexMesh* CreateConvexMesh(InputStream& stream) override;
    TriangleMesh* CreateTriangleMesh(InputStream& stream) override;
    HeightField* CreateHeightField(uint32_t rows, uint32_t columns, const int16_t* heights) override;
    void Release() override;

    void ForgetScene(SceneImpl* scene);
    void ForgetMaterial(MaterialImpl* material);
    void ForgetActor(ActorCore* actor);
    void ForgetMesh(ConvexMesh* mesh);
    void ForgetMesh(TriangleMesh* mesh);
    void ForgetMesh(HeightField* field);
    // Builds the search structure of a mesh whose arrays are filled and
    // checked, and lists it.
    TriangleMesh* AdoptTriangleMesh(TriangleMeshImpl* mesh);
    uint32_t NextShapeId() { return ++m_LastShapeId; }

    Foundation& m_Foundation;
    ToleranceScale m_Scale;
    bool m_UnifiedHeightFields = true;
    KitVector<SceneImpl*> m_Scenes;
    KitVector<MaterialImpl*> m_Materials;
    KitVector<ActorCore*> m_Actors;
    // Meshes and height fields are made and released on any thread (the
    // engine builds collision meshes on its loading thread while the main
    // thread releases others): their lists are written under this lock, which
    // each one's release takes to be forgotten.
    std::mutex m_MeshListLock;
    KitVector<ConvexMesh*> m_ConvexMeshes;
    KitVector<TriangleMesh*> m_TriangleMeshes;
    KitVector<HeightField*> m_HeightFields;
    KitVector<Joint*> m_Joints;
    uint32_t m_LastShapeId = 0;
};

PhysicsImpl* GetPhysicsImpl();

// Joints (Joint.cpp). A step adds every unbroken joint acting in its scene as
// a Bullet constraint, and after the step reads the joint's force, breaks it
// when a limit was passed (a report for the next fetch) and takes the
// constraint out again.
void AddJointConstraints(SceneImpl& scene);
void RemoveJointConstraints(SceneImpl& scene);
// A released actor leaves every joint: that side becomes the world.
void ForgetActorInJoints(PhysicsImpl& physics, Actor& actor);
void ReleaseAllJoints(PhysicsImpl& physics);
} // namespace physkit

namespace physkit
{
// Whether a convex shape overlaps (or touches) another shape of any kind;
// for a penetration, its depth, the direction that separates the convex
// shape and the deepest point on the other shape.
bool ConvexOverlap(const btConvexShape* convex, const btTransform& convexTransform, const btCollisionShape* other,
                   const btTransform& otherTransform, float& depth, btVector3& separatingNormal, btVector3& point);
// Face index (the source triangle) and barycentric u, v of a hit at
// `worldPoint` on a mesh shape's triangle (Bullet's index) or a height
// field's cell.
void MeshHitDetails(const ShapeImpl& shape, int triangle, const btVector3& worldPoint, uint32_t& faceIndex, float& u, float& v);
// The world normal of a triangle-mesh shape's triangle (Bullet's index) under
// its mesh scale, on the side its winding makes the outside; false for a
// triangle it does not have.
bool MeshTriangleNormal(const ShapeImpl& shape, int triangle, btVector3& normal);
// The exact first hit of a ray (local origin, unit direction, at most
// `maxDistance`) entering a convex kit geometry from outside.
bool RayConvexExact(const Geometry& geometry, const btVector3& origin, const btVector3& direction, float maxDistance, float& distance,
                    btVector3& normal);
} // namespace physkit
