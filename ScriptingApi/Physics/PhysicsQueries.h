/*
 * Declares the value types and static entry points through which scripts ask the engine what a
 * ray, sphere or capsule meets. A caller picks a Physics overload by how many arguments it wants
 * to give. The answer comes back as a bool, a bool with a caller's RaycastHit filled in, a number
 * with a caller's array filled in, or a returned array. RaycastHit and PhysicsScene hold plain
 * numbers only and name colliders and scenes by integer, so they can be copied freely and keep
 * nothing alive. Their sizes are asserted because their bytes are shared with the engine.
 */
#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"

// The scene queries of the managed API: the hit record the engine writes in
// place, the physics scene value and the static query class. The overloads
// supply their defaults here (maximum distance +infinity, every layer but
// "Ignore Raycast", the project's trigger rule) and refuse a direction whose
// length is not above the smallest positive float without asking the engine.
namespace VeltoEngine
{
// The underlying type and the numbers are spelled out because the value passes between managed and
// native code as an integer. A zeroed variable means UseGlobal, so an argument nobody set falls
// back to the project's rule.
enum class QueryTriggerInteraction : int32_t
{
    UseGlobal = 0,
    Ignore = 1,
    Collide = 2,
};
} // namespace VeltoEngine

// Invoked at global scope with the qualified name, which is why the namespace is closed above and
// opened again below.
MANAGED_ENUM(VeltoEngine::QueryTriggerInteraction)

namespace VeltoEngine
{
// 44 bytes, written by the engine field by field.
struct RaycastHit
{
    // This must add no data of its own: the fields alone take 12 + 12 + 4 + 4 + 8 + 4 = 44 bytes.
    MANAGED_STRUCT(RaycastHit)

    Vector3 get_point() const { return m_Point; }
    // The setters change this copy of the record only. Moving the point does not recompute the
    // distance or the normal.
    void set_point(Vector3 value) { m_Point = value; }
    Vector3 get_normal() const { return m_Normal; }
    void set_normal(Vector3 value) { m_Normal = value; }
    float get_distance() const { return m_Distance; }
    void set_distance(float value) { m_Distance = value; }
    // Looked up afresh from the stored instance id on every call: null when
    // it names no live collider.
    managed::Ref<Collider> get_collider() const;
    // The record stores no body id, so the body has to be found through the collider that
    // m_Collider names.
    managed::Ref<Rigidbody> get_rigidbody() const;
    // The body's transform, else the collider's, else null.
    managed::Ref<Transform> get_transform() const;

    // The order of these fields is the engine's write format, at offsets 0, 12, 24, 28, 32 and 40.
    // Reordering, inserting or resizing one sends the engine's values into the wrong members.
    Vector3 m_Point{0.0f, 0.0f, 0.0f};
    Vector3 m_Normal{0.0f, 0.0f, 0.0f};
    // Holds offsets 24 to 27. Without it m_Distance would slide from 28 to 24 and everything after
    // it would move too.
    int32_t m_FaceID = 0;
    float m_Distance = 0.0f;
    Vector2 m_UV{0.0f, 0.0f};
    // An instance id instead of a pointer, so a script may keep a hit after its collider is
    // destroyed and simply get null from the lookup.
    int32_t m_Collider = 0;
};
// Checks the total only. Swapping m_FaceID and m_Distance would still give 44 bytes and compile,
// so the order has to be kept by hand.
static_assert(sizeof(RaycastHit) == 44, "the engine writes 44-byte hit records");

// A four-byte name for a scene, passed by value. Copying it gives a second handle to the same
// scene, not a second scene.
struct PhysicsScene
{
    MANAGED_STRUCT(PhysicsScene)

    PhysicsScene() = default;
    // Explicit, so that a bare integer such as a layer mask cannot slip in where a scene is
    // expected. PhysicsScene(0) equals a default-constructed one.
    explicit PhysicsScene(int32_t handle) : m_SceneHandle(handle) {}

    // Equality, inequality and the hash all rest on the handle alone, so equal scenes hash alike.
    // A new field that took part in one of them would have to take part in all, the two Equals
    // forms included.
    static bool op_Equality(PhysicsScene lhs, PhysicsScene rhs) { return lhs.m_SceneHandle == rhs.m_SceneHandle; }
    static bool op_Inequality(PhysicsScene lhs, PhysicsScene rhs) { return lhs.m_SceneHandle != rhs.m_SceneHandle; }
    int32_t GetHashCode() const { return m_SceneHandle; }
    // True only for a boxed PhysicsScene with the same handle.
    bool Equals(managed::Object* other) const;
    // Takes the scene by value, so comparing two known scenes needs no boxing.
    bool EqualsScene(PhysicsScene other) const { return m_SceneHandle == other.m_SceneHandle; }
    // "(handle)".
    managed::Ref<managed::String> ToString() const;

    // The test form, the hit form (the record zeroed first) and the array
    // form (the array untouched when the direction is refused).
    bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction);
    bool RaycastHitForm(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                        QueryTriggerInteraction queryTriggerInteraction);
    // An array left untouched may still hold records from an earlier query, so callers go by the
    // returned number and not by what the array contains.
    int32_t RaycastArrayForm(Vector3 origin, Vector3 direction, managed::Array<RaycastHit>* raycastHits, float maxDistance, int32_t layerMask,
                             QueryTriggerInteraction queryTriggerInteraction);

    // The Internal_ functions are static: the scene is an ordinary first argument, and origin and
    // direction travel together as one Ray.
    static bool Internal_RaycastTest(PhysicsScene physicsScene, Ray ray, float maxDistance, int32_t layerMask,
                                     QueryTriggerInteraction queryTriggerInteraction);
    // The hit record comes after maxDistance here but before it in RaycastHitForm, so a forwarding
    // call has to swap the two.
    static bool Internal_Raycast(PhysicsScene physicsScene, Ray ray, float maxDistance, RaycastHit& hit, int32_t layerMask,
                                 QueryTriggerInteraction queryTriggerInteraction);
    static int32_t Internal_RaycastNonAlloc(PhysicsScene physicsScene, Ray ray, managed::Array<RaycastHit>* raycastHits, float maxDistance,
                                            int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction);

    int32_t m_SceneHandle = 0;
};
// A second field or a virtual function would break this size.
static_assert(sizeof(PhysicsScene) == 4);

// Every overload forwards to the default scene; C++ names tell the forms
// apart, each described under its managed name.
class Physics final : public managed::Object
{
    MANAGED_CLASS(Physics, managed::Object)

public:
    using HitArray = managed::Array<RaycastHit>;
    // In two's complement -5 is 0xFFFFFFFB, every bit set except bit 2. Testing it against 1 << 2
    // gives zero, so that layer is skipped, while 1 << 3 or any other layer bit gives a nonzero
    // result.
    static constexpr int32_t kDefaultRaycastLayers = -5;

    static Vector3 get_gravity();
    static PhysicsScene get_defaultPhysicsScene();
    static void IgnoreCollision(Collider* collider1, Collider* collider2, bool ignore);
    // Supplies true, so it can only switch ignoring on. Making the pair collide again takes the
    // full form with false.
    static void IgnoreCollisionDefault(Collider* collider1, Collider* collider2) { IgnoreCollision(collider1, collider2, true); }

    // Raycast, test form.
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction);
    // The suffix tells the last argument the caller gives: Mask leaves out the trigger rule,
    // Distance the layer mask as well, Direction the distance too. RaycastDistance(o, d, 10.0f)
    // therefore looks 10 units far on the layers of -5 under UseGlobal.
    static bool RaycastMask(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask);
    static bool RaycastDistance(Vector3 origin, Vector3 direction, float maxDistance);
    static bool RaycastDirection(Vector3 origin, Vector3 direction);
    // Raycast, hit form.
    static bool RaycastHitFull(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                               QueryTriggerInteraction interaction);
    // Fills a hit record although its name does not say so; RaycastMask is the form without one.
    static bool RaycastWithMask(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask);
    // An integer converts silently to float, so a mask given here by mistake becomes a distance: 1
    // << 8 would search 256 units on the default layers.
    static bool RaycastHitDistance(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance);
    static bool RaycastHitDirection(Vector3 origin, Vector3 direction, RaycastHit& hitInfo);
    // Raycast with a ray.
    static bool RaycastRay(Ray ray, float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction);
    static bool RaycastRayMask(Ray ray, float maxDistance, int32_t layerMask);
    static bool RaycastRayDistance(Ray ray, float maxDistance);
    static bool RaycastRayOnly(Ray ray);
    static bool RaycastRayHitFull(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction);
    static bool RaycastRayHitMask(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask);
    static bool RaycastRayHitDistance(Ray ray, RaycastHit& hitInfo, float maxDistance);
    static bool RaycastRayHit(Ray ray, RaycastHit& hitInfo);

    // Capsule casts come only in the full and the mask form, so the caller must give a distance;
    // positive infinity means no limit.
    static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                            int32_t layerMask, QueryTriggerInteraction interaction);
    static bool CapsuleCastMask(Vector3 point1, Vector3 point2, float radius, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                                int32_t layerMask);
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                           QueryTriggerInteraction interaction);
    static bool SphereCastMask(Vector3 origin, float radius, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask);
    static bool SphereCastDistance(Vector3 origin, float radius, Vector3 direction, RaycastHit& hitInfo, float maxDistance);
    // The radius follows the ray here, whereas SphereCast has it between origin and direction.
    static bool SphereCastRay(Ray ray, float radius, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                              QueryTriggerInteraction interaction);
    static bool SphereCastRayMask(Ray ray, float radius, RaycastHit& hitInfo, float maxDistance, int32_t layerMask);

    // Returns an array, so the caller need not guess a size beforehand as it must for
    // RaycastNonAlloc.
    static managed::Ref<HitArray> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask,
                                             QueryTriggerInteraction interaction);
    static managed::Ref<HitArray> RaycastAllMask(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask);
    static managed::Ref<HitArray> RaycastAllDistance(Vector3 origin, Vector3 direction, float maxDistance);
    static managed::Ref<HitArray> RaycastAllDirection(Vector3 origin, Vector3 direction);
    static managed::Ref<HitArray> RaycastAllRay(Ray ray, float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction);
    static managed::Ref<HitArray> RaycastAllRayMask(Ray ray, float maxDistance, int32_t layerMask);
    static managed::Ref<HitArray> RaycastAllRayDistance(Ray ray, float maxDistance);
    static managed::Ref<HitArray> RaycastAllRayOnly(Ray ray);

    // The results array belongs to the caller and arrives as a plain pointer, so one array can
    // serve query after query.
    static int32_t RaycastNonAllocRay(Ray ray, HitArray* results, float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction);
    static int32_t RaycastNonAllocRayMask(Ray ray, HitArray* results, float maxDistance, int32_t layerMask);
    static int32_t RaycastNonAllocRayDistance(Ray ray, HitArray* results, float maxDistance);
    static int32_t RaycastNonAllocRayOnly(Ray ray, HitArray* results);
    static int32_t RaycastNonAlloc(Vector3 origin, Vector3 direction, HitArray* results, float maxDistance, int32_t layerMask,
                                   QueryTriggerInteraction interaction);
    static int32_t RaycastNonAllocMask(Vector3 origin, Vector3 direction, HitArray* results, float maxDistance, int32_t layerMask);
    static int32_t RaycastNonAllocDistance(Vector3 origin, Vector3 direction, HitArray* results, float maxDistance);
    static int32_t RaycastNonAllocDirection(Vector3 origin, Vector3 direction, HitArray* results);

    static bool Internal_SphereCast(PhysicsScene physicsScene, Vector3 origin, float radius, Vector3 direction, RaycastHit& hitInfo,
                                    float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction);
    static bool Internal_CapsuleCast(PhysicsScene physicsScene, Vector3 point1, Vector3 point2, float radius, Vector3 direction,
                                     RaycastHit& hitInfo, float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction);
    // The Query_ functions take maxDistance before hitInfo, the Internal_ casts the other way
    // round. Mixing them up does not compile, since a float cannot bind to a RaycastHit reference.
    static bool Query_SphereCast(PhysicsScene physicsScene, Vector3 origin, float radius, Vector3 direction, float maxDistance,
                                 RaycastHit& hitInfo, int32_t layerMask, QueryTriggerInteraction interaction);
    static bool Query_CapsuleCast(PhysicsScene physicsScene, Vector3 point1, Vector3 point2, float radius, Vector3 direction,
                                  float maxDistance, RaycastHit& hitInfo, int32_t layerMask, QueryTriggerInteraction interaction);
    static managed::Ref<HitArray> Internal_RaycastAll(PhysicsScene physicsScene, Ray ray, float maxDistance, int32_t layerMask,
                                                      QueryTriggerInteraction interaction);
};
} // namespace VeltoEngine
