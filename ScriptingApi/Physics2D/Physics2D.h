#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Vector.h"

// "VeltoEngine.Physics2DModule.dll": the managed face of the 2D physics
// queries and of the 2D collision messages. The 2D physics engine lies
// behind the internal calls (Modules/Physics2D/Physics2D.bindings.h).
namespace VeltoEngine
{
inline constexpr const char* kPhysics2DModuleAssembly = "VeltoEngine.Physics2DModule.dll";
extern const managed::AssemblyRegistration kPhysics2DModuleRegistration;

// The class 2D colliders have in managed code (hit records resolve to it).
class Collider2D : public Behaviour
{
    MANAGED_CLASS(Collider2D, Behaviour)
};

// The filter the engine reads through a reference: 28 bytes, this layout.
struct ContactFilter2D
{
    MANAGED_STRUCT(ContactFilter2D)

    static constexpr float kNormalAngleUpperLimit = 359.9999f;

    void SetLayerMask(LayerMask layerMask);
    void SetDepth(float minDepth, float maxDepth);
    // Infinite or NaN depths become the float limits, angles are clamped to
    // 0 .. 359.9999, and reversed bounds are swapped.
    void CheckConsistency();
    static ContactFilter2D CreateLegacyFilter(int32_t layerMask, float minDepth, float maxDepth);

    bool m_UseTriggers = false;
    bool m_UseLayerMask = false;
    bool m_UseDepth = false;
    bool m_UseOutsideDepth = false;
    bool m_UseNormalAngle = false;
    bool m_UseOutsideNormalAngle = false;
    uint8_t m_Padding0 = 0;
    uint8_t m_Padding1 = 0;
    LayerMask m_LayerMask;
    float m_MinDepth = 0.0f;
    float m_MaxDepth = 0.0f;
    float m_MinNormalAngle = 0.0f;
    float m_MaxNormalAngle = 0.0f;
};
static_assert(sizeof(ContactFilter2D) == 28, "the engine reads 28-byte contact filters");

// The hit record the engine writes: 36 bytes; a miss is all zero.
struct RaycastHit2D
{
    MANAGED_STRUCT(RaycastHit2D)

    Vector2 get_point() const { return m_Point; }
    Vector2 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    // Looked up afresh from the stored id: the 2D collider, else null.
    managed::Ref<Collider2D> get_collider() const;

    Vector2 m_Centroid{0.0f, 0.0f};
    Vector2 m_Point{0.0f, 0.0f};
    Vector2 m_Normal{0.0f, 0.0f};
    float m_Distance = 0.0f;
    float m_Fraction = 0.0f;
    int32_t m_Collider = 0;
};
static_assert(sizeof(RaycastHit2D) == 36, "the engine writes 36-byte hit records");

// One contact point of a 2D collision message as the hearing collider sees
// it; the engine copies 56-byte elements of this layout.
struct ContactPoint2D
{
    MANAGED_STRUCT(ContactPoint2D)

    Vector2 m_Point{0.0f, 0.0f};
    // From the other collider toward this one.
    Vector2 m_Normal{0.0f, 0.0f};
    // The other collider's body minus this collider's body.
    Vector2 m_RelativeVelocity{0.0f, 0.0f};
    float m_Separation = 0.0f;
    float m_NormalImpulse = 0.0f;
    float m_TangentImpulse = 0.0f;
    int32_t m_OtherCollider = 0;
    int32_t m_Collider = 0;
    int32_t m_OtherRigidbody = 0;
    int32_t m_Rigidbody = 0;
    int32_t m_Enabled = 0;
};
static_assert(sizeof(ContactPoint2D) == 56, "the engine copies 56-byte contact points");

// What a 2D collision message hands to its handler, written by the engine
// field by field: the instance ids of both colliders and their bodies (0 for
// none), and the points in whichever of the two arrays is set (the one the
// engine reuses between messages, or one of this message's own); the first
// `m_ContactCount` elements are valid.
class Collision2D final : public managed::Object
{
    MANAGED_CLASS(Collision2D, managed::Object)

public:
    using ContactArray = managed::Array<ContactPoint2D>;

    ContactPoint2D* GetContactData() const;

    int32_t m_OtherCollider = 0;
    int32_t m_Collider = 0;
    int32_t m_OtherRigidbody = 0;
    int32_t m_Rigidbody = 0;
    Vector2 m_RelativeVelocity{0.0f, 0.0f};
    int32_t m_Enabled = 0;
    int32_t m_ContactCount = 0;
    managed::Ref<ContactArray> m_ReusedContacts;
    managed::Ref<ContactArray> m_FreshContacts;
};

struct PhysicsScene2D
{
    MANAGED_STRUCT(PhysicsScene2D)
    using HitArray = managed::Array<RaycastHit2D>;

    static bool op_Equality(PhysicsScene2D lhs, PhysicsScene2D rhs) { return lhs.m_SceneHandle == rhs.m_SceneHandle; }
    static bool op_Inequality(PhysicsScene2D lhs, PhysicsScene2D rhs) { return lhs.m_SceneHandle != rhs.m_SceneHandle; }
    int32_t GetHashCode() const { return m_SceneHandle; }
    bool Equals(managed::Object* other) const;
    bool EqualsScene(PhysicsScene2D other) const { return m_SceneHandle == other.m_SceneHandle; }
    // "(handle)", as PhysicsScene's.
    managed::Ref<managed::String> ToString() const;

    RaycastHit2D RaycastWithMask(Vector2 origin, Vector2 direction, float distance, int32_t layerMask);
    RaycastHit2D RaycastWithFilter(Vector2 origin, Vector2 direction, float distance, ContactFilter2D contactFilter);
    int32_t RaycastIntoArray(Vector2 origin, Vector2 direction, float distance, ContactFilter2D contactFilter, HitArray* results);
    int32_t GetRayIntersection(Ray ray, float distance, HitArray* results, int32_t layerMask);

    static RaycastHit2D Raycast_Internal(PhysicsScene2D physicsScene, Vector2 origin, Vector2 direction, float distance,
                                         ContactFilter2D contactFilter);
    static int32_t RaycastArray_Internal(PhysicsScene2D physicsScene, Vector2 origin, Vector2 direction, float distance,
                                         ContactFilter2D contactFilter, HitArray* results);
    static int32_t GetRayIntersectionArray_Internal(PhysicsScene2D physicsScene, Vector3 origin, Vector3 direction, float distance,
                                                    int32_t layerMask, HitArray* results);

    int32_t m_SceneHandle = 0;
};
static_assert(sizeof(PhysicsScene2D) == 4);

// The static queries over the default scene; C++ names tell the overloads
// apart, each described under its managed name.
class Physics2D final : public managed::Object
{
    MANAGED_CLASS(Physics2D, managed::Object)

public:
    using HitArray = PhysicsScene2D::HitArray;
    static constexpr int32_t kDefaultRaycastLayers = -5;

    static bool get_queriesHitTriggers();
    static PhysicsScene2D get_defaultPhysicsScene();

    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction);
    static RaycastHit2D RaycastDistance(Vector2 origin, Vector2 direction, float distance);
    static RaycastHit2D RaycastMask(Vector2 origin, Vector2 direction, float distance, int32_t layerMask);
    static RaycastHit2D RaycastMinDepth(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth);
    static RaycastHit2D RaycastDepths(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth, float maxDepth);
    static int32_t RaycastFilter(Vector2 origin, Vector2 direction, ContactFilter2D contactFilter, HitArray* results);
    static int32_t RaycastFilterDistance(Vector2 origin, Vector2 direction, ContactFilter2D contactFilter, HitArray* results,
                                         float distance);

    static managed::Ref<HitArray> GetRayIntersectionAll(Ray ray);
    static managed::Ref<HitArray> GetRayIntersectionAllDistance(Ray ray, float distance);
    static managed::Ref<HitArray> GetRayIntersectionAllMask(Ray ray, float distance, int32_t layerMask);
    static int32_t GetRayIntersectionNonAlloc(Ray ray, HitArray* results);
    static int32_t GetRayIntersectionNonAllocDistance(Ray ray, HitArray* results, float distance);
    static int32_t GetRayIntersectionNonAllocMask(Ray ray, HitArray* results, float distance, int32_t layerMask);

    static managed::Ref<HitArray> GetRayIntersectionAll_Internal(PhysicsScene2D physicsScene, Vector3 origin, Vector3 direction,
                                                                 float distance, int32_t layerMask);
};
} // namespace VeltoEngine
