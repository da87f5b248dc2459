/*
 * Answers ray, sphere and capsule queries for scripts by reducing many overloads to a few native
 * calls. Short overloads fill in default distance, layers and trigger handling, then pass to the
 * full form. Ray and non-allocating queries continue into a method of the default PhysicsScene,
 * while the casts and RaycastAll pass that scene to private helpers of Physics. Before the native
 * call the direction is checked and brought to unit length; a direction without usable length is
 * reported as no hit. A RaycastHit stores its collider as an instance id, which is resolved to
 * objects on request.
 */
#include "ScriptingApi/Physics/PhysicsQueries.h"

#include <cstring>
#include <limits>

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "ScriptingApi/Physics/PhysicsModule.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;
using HitArray = Physics::HitArray;

// The defaults used by the shorter overloads: unlimited distance, the default raycast layers and
// the global trigger setting. Changing one of them changes each overload that leaves out that
// argument.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr int32_t kMask = Physics::kDefaultRaycastLayers;
constexpr QueryTriggerInteraction kGlobal = QueryTriggerInteraction::UseGlobal;

// Structs cross by pointer in these slots, so the by-value parameters of the wrappers below give
// each call its own copies to point at.
InternalCallSlot<void(Vector3*)> s_PhysicsGetGravity("VeltoEngine.Physics::get_gravity_Injected(VeltoEngine.Vector3&)");
InternalCallSlot<void(PhysicsScene*)>
    s_PhysicsGetDefaultPhysicsScene("VeltoEngine.Physics::get_defaultPhysicsScene_Injected(VeltoEngine.PhysicsScene&)");
InternalCallSlot<void(managed::Object*, managed::Object*, bool)>
    s_PhysicsIgnoreCollision("VeltoEngine.Physics::IgnoreCollision(VeltoEngine.Collider,VeltoEngine.Collider,System.Boolean)");
// The result is typed as the general ArrayBase here; Internal_RaycastAll narrows it to an array of
// RaycastHit.
InternalCallSlot<Ref<managed::ArrayBase>(PhysicsScene*, Ray*, float, int32_t, QueryTriggerInteraction)> s_PhysicsInternalRaycastAll(
    "VeltoEngine.Physics::Internal_RaycastAll_Injected(VeltoEngine.PhysicsScene&,VeltoEngine.Ray&,System.Single,System.Int32,"
    "VeltoEngine.QueryTriggerInteraction)");
InternalCallSlot<bool(PhysicsScene*, Vector3*, float, Vector3*, float, RaycastHit*, int32_t, QueryTriggerInteraction)>
    s_PhysicsQuerySphereCast("VeltoEngine.Physics::Query_SphereCast_Injected(VeltoEngine.PhysicsScene&,VeltoEngine.Vector3&,System.Single,"
                             "VeltoEngine.Vector3&,System.Single,VeltoEngine.RaycastHit&,System.Int32,VeltoEngine.QueryTriggerInteraction)");
// Two points in a row, then radius, then direction: all three vectors have the same pointer type,
// so the compiler cannot catch a mix-up among them.
InternalCallSlot<bool(PhysicsScene*, Vector3*, Vector3*, float, Vector3*, float, RaycastHit*, int32_t, QueryTriggerInteraction)>
    s_PhysicsQueryCapsuleCast(
        "VeltoEngine.Physics::Query_CapsuleCast_Injected(VeltoEngine.PhysicsScene&,VeltoEngine.Vector3&,VeltoEngine.Vector3&,System.Single,"
        "VeltoEngine.Vector3&,System.Single,VeltoEngine.RaycastHit&,System.Int32,VeltoEngine.QueryTriggerInteraction)");
InternalCallSlot<bool(PhysicsScene*, Ray*, float, int32_t, QueryTriggerInteraction)> s_PhysicsSceneInternalRaycastTest(
    "VeltoEngine.PhysicsScene::Internal_RaycastTest_Injected(VeltoEngine.PhysicsScene&,VeltoEngine.Ray&,System.Single,System.Int32,"
    "VeltoEngine.QueryTriggerInteraction)");
// In this call the distance comes before the hit, whereas the public overloads take hitInfo before
// maxDistance. The wrapper that calls the slot has to follow the order used here.
InternalCallSlot<bool(PhysicsScene*, Ray*, float, RaycastHit*, int32_t, QueryTriggerInteraction)> s_PhysicsSceneInternalRaycast(
    "VeltoEngine.PhysicsScene::Internal_Raycast_Injected(VeltoEngine.PhysicsScene&,VeltoEngine.Ray&,System.Single,VeltoEngine.RaycastHit&,"
    "System.Int32,VeltoEngine.QueryTriggerInteraction)");
// The caller's array goes in as ArrayBase and the result is an integer count instead of a bool.
InternalCallSlot<int32_t(PhysicsScene*, Ray*, managed::ArrayBase*, float, int32_t, QueryTriggerInteraction)>
    s_PhysicsSceneInternalRaycastNonAlloc(
        "VeltoEngine.PhysicsScene::Internal_RaycastNonAlloc_Injected(VeltoEngine.PhysicsScene&,VeltoEngine.Ray&,VeltoEngine.RaycastHit[],"
        "System.Single,System.Int32,VeltoEngine.QueryTriggerInteraction)");

// The smallest positive float, whose bit pattern is the integer 1.
bool DirectionUsable(float length)
{
    // The comparison is strict, so zero and the smallest denormal itself are both refused. A NaN
    // length is refused too, since comparing with NaN yields false. Callers divide by the length,
    // and this check is what keeps a zero divisor out.
    return length > std::numeric_limits<float>::denorm_min();
}
} // namespace

// ---- RaycastHit ----

void RaycastHit::Describe(managed::ClassBuilder<RaycastHit>& d)
{
    using namespace managed;
    // Fields are registered under their m_ names with assembly visibility, and the values meant
    // for scripts are exposed again as properties under plain names.
    d.Name("VeltoEngine", "RaycastHit", kPhysicsModuleAssembly);
    d.Field("m_Point", &RaycastHit::m_Point, kFieldAssembly);
    d.Field("m_Normal", &RaycastHit::m_Normal, kFieldAssembly);
    d.Field("m_FaceID", &RaycastHit::m_FaceID, kFieldAssembly);
    d.Field("m_Distance", &RaycastHit::m_Distance, kFieldAssembly);
    d.Field("m_UV", &RaycastHit::m_UV, kFieldAssembly);
    // Unlike a Ref, this is a number that keeps no object alive. The collider is looked up from it
    // each time it is asked for.
    d.Field("m_Collider", &RaycastHit::m_Collider, kFieldAssembly);
    d.Property<&RaycastHit::get_point, &RaycastHit::set_point>("point");
    d.Property<&RaycastHit::get_normal, &RaycastHit::set_normal>("normal");
    d.Property<&RaycastHit::get_distance, &RaycastHit::set_distance>("distance");
    // These three are registered with a getter alone, because they are worked out from the stored
    // collider id and have no field of their own to set.
    d.Property<&RaycastHit::get_collider>("collider");
    d.Property<&RaycastHit::get_rigidbody>("rigidbody");
    d.Property<&RaycastHit::get_transform>("transform");
}
MANAGED_CLASS_DEFINE(RaycastHit)

Ref<Collider> RaycastHit::get_collider() const
{
    // The lookup returns a general object, and As narrows it to Collider. The temporary Ref holds
    // the object until the whole expression has been evaluated.
    return managed::As<Collider>(Object::FindObjectFromInstanceID(m_Collider).Get());
}

Ref<Rigidbody> RaycastHit::get_rigidbody() const
{
    Ref<Collider> collider = get_collider();
    // The test uses the engine's own inequality operator instead of a raw pointer comparison, so
    // Object's rule for what equals null decides whether the collider is used. Without the test, a
    // hit with no collider would lead to a member call on an empty Ref.
    return Object::op_Inequality(collider.Get(), nullptr) ? collider->get_attachedRigidbody() : nullptr;
}

Ref<Transform> RaycastHit::get_transform() const
{
    // The body takes precedence over the collider. If a child object's collider belongs to a body
    // on its parent, the result is the parent's transform, not the child's. The collider's
    // transform is used when there is no body, and null is returned when there is neither.
    if (Ref<Rigidbody> body = get_rigidbody(); Object::op_Inequality(body.Get(), nullptr))
        return managed::As<Transform>(body->get_transform().Get());
    // The collider is looked up a second time here, since get_rigidbody keeps its own lookup to
    // itself.
    if (Ref<Collider> collider = get_collider(); Object::op_Inequality(collider.Get(), nullptr))
        return managed::As<Transform>(collider->get_transform().Get());
    return nullptr;
}

// ---- PhysicsScene ----

void PhysicsScene::Describe(managed::ClassBuilder<PhysicsScene>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    constexpr uint32_t kPrivateStatic = kMethodPrivate | kMethodStatic;
    d.Name("VeltoEngine", "PhysicsScene", kPhysicsModuleAssembly);
    d.Field("m_SceneHandle", &PhysicsScene::m_SceneHandle, kFieldPrivate);
    // Operators are registered as public static methods taking both sides as arguments.
    d.Method<&PhysicsScene::op_Equality>("op_Equality", kStatic).Params({"lhs", "rhs"});
    d.Method<&PhysicsScene::op_Inequality>("op_Inequality", kStatic).Params({"lhs", "rhs"});
    // GetHashCode, Equals on an object and ToString are marked virtual, as they stand in for the
    // methods every managed object has.
    d.Method<&PhysicsScene::GetHashCode>("GetHashCode", kMethodPublic | kMethodVirtual);
    d.Method<&PhysicsScene::Equals>("Equals", kMethodPublic | kMethodVirtual).Params({"other"});
    // A second Equals that takes a scene directly, so comparing two scenes needs no boxing. Its
    // C++ name differs so that the address of each method is unambiguous.
    d.Method<&PhysicsScene::EqualsScene>("Equals").Params({"other"});
    d.Method<&PhysicsScene::ToString>("ToString", kMethodPublic | kMethodVirtual);
    // Three methods share the managed name Raycast: one tests for a hit, one also fills a hit
    // record, and one fills an array and returns a count. They are told apart by the third
    // argument, which is a distance, a hit or an array.
    d.Method<&PhysicsScene::Raycast>("Raycast").Params({"origin", "direction", "maxDistance", "layerMask", "queryTriggerInteraction"});
    d.Method<&PhysicsScene::RaycastHitForm>("Raycast").Params(
        {"origin", "direction", "hitInfo", "maxDistance", "layerMask", "queryTriggerInteraction"});
    d.Method<&PhysicsScene::RaycastArrayForm>("Raycast").Params(
        {"origin", "direction", "raycastHits", "maxDistance", "layerMask", "queryTriggerInteraction"});
    // The internal calls are static and take the scene as an explicit first argument, so their
    // managed signatures match those named by the slots.
    d.Method<&PhysicsScene::Internal_RaycastTest>("Internal_RaycastTest", kPrivateStatic)
        .Params({"physicsScene", "ray", "maxDistance", "layerMask", "queryTriggerInteraction"});
    d.Method<&PhysicsScene::Internal_Raycast>("Internal_Raycast", kPrivateStatic)
        .Params({"physicsScene", "ray", "maxDistance", "hit", "layerMask", "queryTriggerInteraction"});
    d.Method<&PhysicsScene::Internal_RaycastNonAlloc>("Internal_RaycastNonAlloc", kPrivateStatic)
        .Params({"physicsScene", "ray", "raycastHits", "maxDistance", "layerMask", "queryTriggerInteraction"});
}
MANAGED_CLASS_DEFINE(PhysicsScene)

bool PhysicsScene::Equals(managed::Object* other) const
{
    // The order of the checks matters: null is ruled out before the class is read, and the class
    // is confirmed before the object is unboxed as a PhysicsScene. Two separate boxes holding the
    // same handle are equal, while any object of another class is not.
    return other != nullptr && other->GetClass() == StaticClass() && managed::Unbox<PhysicsScene>(other).m_SceneHandle == m_SceneHandle;
}

Ref<managed::String> PhysicsScene::ToString() const
{
    // The handle replaces {0}, so a scene with handle 3 prints as (3).
    return managed::Strings::Format(managed::String::Create("({0})").Get(), m_SceneHandle);
}

bool PhysicsScene::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask,
                           QueryTriggerInteraction queryTriggerInteraction)
{
    // The length is computed once and serves both the check and the division. A direction of (0,
    // 0, 5) has length 5 and becomes (0, 0, 1). The distance is not rescaled with it: a
    // maxDistance of 10 is still passed on as 10.
    const float length = direction.get_magnitude();
    if (!DirectionUsable(length))
        return false;
    return Internal_RaycastTest(*this, Ray(origin, Vector3::op_Division(direction, length)), maxDistance, layerMask, queryTriggerInteraction);
}

bool PhysicsScene::RaycastHitForm(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                                  QueryTriggerInteraction queryTriggerInteraction)
{
    // Cleared before the direction is checked, so the early return leaves a default hit instead of
    // the result of an earlier query. The origin and direction are copies, so a caller may pass
    // values taken from the same hit record without this reset disturbing them.
    hitInfo = RaycastHit();
    const float length = direction.get_magnitude();
    if (!DirectionUsable(length))
        return false;
    // The distance moves ahead of the hit here, to suit the parameter order of the internal call.
    return Internal_Raycast(*this, Ray(origin, Vector3::op_Division(direction, length)), maxDistance, hitInfo, layerMask,
                            queryTriggerInteraction);
}

int32_t PhysicsScene::RaycastArrayForm(Vector3 origin, Vector3 direction, HitArray* raycastHits, float maxDistance, int32_t layerMask,
                                       QueryTriggerInteraction queryTriggerInteraction)
{
    // An unusable direction returns a count of 0 without touching the array, so its elements keep
    // whatever they held. Callers should go by the returned count and not by the contents of the
    // array.
    if (!DirectionUsable(direction.get_magnitude()))
        return 0;
    // This form normalises through get_normalized, where the other two divide by the length they
    // have already measured.
    return Internal_RaycastNonAlloc(*this, Ray(origin, direction.get_normalized()), raycastHits, maxDistance, layerMask,
                                    queryTriggerInteraction);
}

bool PhysicsScene::Internal_RaycastTest(PhysicsScene physicsScene, Ray ray, float maxDistance, int32_t layerMask,
                                        QueryTriggerInteraction queryTriggerInteraction)
{
    // The scene and ray are this function's own copies, so anything written through these pointers
    // does not reach the caller.
    return s_PhysicsSceneInternalRaycastTest(&physicsScene, &ray, maxDistance, layerMask, queryTriggerInteraction);
}

bool PhysicsScene::Internal_Raycast(PhysicsScene physicsScene, Ray ray, float maxDistance, RaycastHit& hit, int32_t layerMask,
                                    QueryTriggerInteraction queryTriggerInteraction)
{
    // In contrast to the scene and ray, hit is a reference, so its address is that of the caller's
    // record and the native side writes the result straight into it.
    return s_PhysicsSceneInternalRaycast(&physicsScene, &ray, maxDistance, &hit, layerMask, queryTriggerInteraction);
}

int32_t PhysicsScene::Internal_RaycastNonAlloc(PhysicsScene physicsScene, Ray ray, HitArray* raycastHits, float maxDistance, int32_t layerMask,
                                               QueryTriggerInteraction queryTriggerInteraction)
{
    // The array is passed on as it came, with no null or length check at this level, and the count
    // from the slot is returned unchanged.
    return s_PhysicsSceneInternalRaycastNonAlloc(&physicsScene, &ray, raycastHits, maxDistance, layerMask, queryTriggerInteraction);
}

// ---- Physics ----

Vector3 Physics::get_gravity()
{
    // The slot writes gravity into this local. It is asked for again on each call, so a script
    // sees the current value and not one saved earlier.
    Vector3 gravity(0.0f, 0.0f, 0.0f);
    s_PhysicsGetGravity(&gravity);
    return gravity;
}

PhysicsScene Physics::get_defaultPhysicsScene()
{
    // A default scene is built first and then filled by the slot. Queries in this class that need
    // the scene call this method each time instead of holding on to the handle.
    PhysicsScene scene;
    s_PhysicsGetDefaultPhysicsScene(&scene);
    return scene;
}

void Physics::IgnoreCollision(Collider* collider1, Collider* collider2, bool ignore)
{
    // Both colliders and the flag pass straight to the slot; the flag's value is not interpreted
    // here.
    s_PhysicsIgnoreCollision(collider1, collider2, ignore);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction)
{
    // The end point of the plain yes-or-no overloads. Direction checking and normalising are left
    // to PhysicsScene::Raycast, so the overloads above it need not repeat them.
    return get_defaultPhysicsScene().Raycast(origin, direction, maxDistance, layerMask, interaction);
}

bool Physics::RaycastMask(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask)
{
    // The first link in a chain of defaults: this form supplies the trigger setting, the next also
    // supplies the layers, and the last supplies the distance as well.
    return Raycast(origin, direction, maxDistance, layerMask, kGlobal);
}

bool Physics::RaycastDistance(Vector3 origin, Vector3 direction, float maxDistance)
{
    return Raycast(origin, direction, maxDistance, kMask, kGlobal);
}

bool Physics::RaycastDirection(Vector3 origin, Vector3 direction)
{
    // With infinity as the distance, the ray has no limit of its own. The layer mask still
    // applies, so this is not a test against everything in the scene.
    return Raycast(origin, direction, kInfinity, kMask, kGlobal);
}

bool Physics::RaycastHitFull(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                             QueryTriggerInteraction interaction)
{
    // Overloads with a hit record meet here. RaycastHitForm clears the record first, so on a false
    // result from the direction check the caller reads default values.
    return get_defaultPhysicsScene().RaycastHitForm(origin, direction, hitInfo, maxDistance, layerMask, interaction);
}

bool Physics::RaycastWithMask(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask)
{
    return RaycastHitFull(origin, direction, hitInfo, maxDistance, layerMask, kGlobal);
}

bool Physics::RaycastHitDistance(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance)
{
    // maxDistance is the last parameter here but the fourth argument of the full form, with the
    // hit ahead of it.
    return RaycastHitFull(origin, direction, hitInfo, maxDistance, kMask, kGlobal);
}

bool Physics::RaycastHitDirection(Vector3 origin, Vector3 direction, RaycastHit& hitInfo)
{
    return RaycastHitFull(origin, direction, hitInfo, kInfinity, kMask, kGlobal);
}

bool Physics::RaycastRay(Ray ray, float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction)
{
    // A ray is split into origin and direction and handled as the vector form, so its direction is
    // checked and normalised again even if it already has unit length.
    return Raycast(ray.get_origin(), ray.get_direction(), maxDistance, layerMask, interaction);
}

bool Physics::RaycastRayMask(Ray ray, float maxDistance, int32_t layerMask)
{
    return RaycastRay(ray, maxDistance, layerMask, kGlobal);
}

bool Physics::RaycastRayDistance(Ray ray, float maxDistance)
{
    return RaycastRay(ray, maxDistance, kMask, kGlobal);
}

bool Physics::RaycastRayOnly(Ray ray)
{
    // The call goes through RaycastRay, then Raycast, then the default scene, picking up the
    // defaults once at this first step.
    return RaycastRay(ray, kInfinity, kMask, kGlobal);
}

bool Physics::RaycastRayHitFull(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction)
{
    // The counterpart of RaycastRay for callers who want the hit record; the reference is handed
    // down the chain, so no intermediate copy of the hit is made.
    return RaycastHitFull(ray.get_origin(), ray.get_direction(), hitInfo, maxDistance, layerMask, interaction);
}

bool Physics::RaycastRayHitMask(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask)
{
    return RaycastRayHitFull(ray, hitInfo, maxDistance, layerMask, kGlobal);
}

bool Physics::RaycastRayHitDistance(Ray ray, RaycastHit& hitInfo, float maxDistance)
{
    return RaycastRayHitFull(ray, hitInfo, maxDistance, kMask, kGlobal);
}

bool Physics::RaycastRayHit(Ray ray, RaycastHit& hitInfo)
{
    // Equivalent to calling the full form with infinity, the default layers and the global trigger
    // setting.
    return RaycastRayHitFull(ray, hitInfo, kInfinity, kMask, kGlobal);
}

bool Physics::CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                          int32_t layerMask, QueryTriggerInteraction interaction)
{
    // Unlike the ray queries, a cast has no method on PhysicsScene in this path. The scene is
    // passed as a value to a private helper, which does the direction check.
    return Internal_CapsuleCast(get_defaultPhysicsScene(), point1, point2, radius, direction, hitInfo, maxDistance, layerMask, interaction);
}

bool Physics::CapsuleCastMask(Vector3 point1, Vector3 point2, float radius, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                              int32_t layerMask)
{
    return CapsuleCast(point1, point2, radius, direction, hitInfo, maxDistance, layerMask, kGlobal);
}

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                         QueryTriggerInteraction interaction)
{
    // The full sphere form. The radius is not checked here or in the helper, so the native query
    // receives the value exactly as the caller gave it.
    return Internal_SphereCast(get_defaultPhysicsScene(), origin, radius, direction, hitInfo, maxDistance, layerMask, interaction);
}

bool Physics::SphereCastMask(Vector3 origin, float radius, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask)
{
    return SphereCast(origin, radius, direction, hitInfo, maxDistance, layerMask, kGlobal);
}

bool Physics::SphereCastDistance(Vector3 origin, float radius, Vector3 direction, RaycastHit& hitInfo, float maxDistance)
{
    // The distance stays the caller's; only the layers and the trigger setting are filled in.
    return SphereCast(origin, radius, direction, hitInfo, maxDistance, kMask, kGlobal);
}

bool Physics::SphereCastRay(Ray ray, float radius, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                            QueryTriggerInteraction interaction)
{
    // The radius sits between origin and direction in the target call, so the ray's two parts are
    // passed on either side of it.
    return SphereCast(ray.get_origin(), radius, ray.get_direction(), hitInfo, maxDistance, layerMask, interaction);
}

bool Physics::SphereCastRayMask(Ray ray, float radius, RaycastHit& hitInfo, float maxDistance, int32_t layerMask)
{
    return SphereCastRay(ray, radius, hitInfo, maxDistance, layerMask, kGlobal);
}

Ref<HitArray> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction)
{
    const float length = direction.get_magnitude();
    // No usable direction gives an empty array and not null, so a caller can read its length or
    // loop over it without a special case. The native query is not started, and a new zero-length
    // array is made for each such call.
    if (!DirectionUsable(length))
        return managed::NewArray<RaycastHit>(0);
    const Ray ray(origin, Vector3::op_Division(direction, length));
    // The scene is fetched only after the direction has passed the check.
    return Internal_RaycastAll(get_defaultPhysicsScene(), ray, maxDistance, layerMask, interaction);
}

Ref<HitArray> Physics::RaycastAllMask(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask)
{
    return RaycastAll(origin, direction, maxDistance, layerMask, kGlobal);
}

Ref<HitArray> Physics::RaycastAllDistance(Vector3 origin, Vector3 direction, float maxDistance)
{
    return RaycastAll(origin, direction, maxDistance, kMask, kGlobal);
}

Ref<HitArray> Physics::RaycastAllDirection(Vector3 origin, Vector3 direction)
{
    // The full form underneath returns an array, so even the shortest overload gives its caller an
    // array object. The non-allocating family takes one from the caller instead.
    return RaycastAll(origin, direction, kInfinity, kMask, kGlobal);
}

Ref<HitArray> Physics::RaycastAllRay(Ray ray, float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction)
{
    // Unpacks the ray so that the direction check and the empty-array result of the vector form
    // apply to rays as well.
    return RaycastAll(ray.get_origin(), ray.get_direction(), maxDistance, layerMask, interaction);
}

Ref<HitArray> Physics::RaycastAllRayMask(Ray ray, float maxDistance, int32_t layerMask)
{
    return RaycastAllRay(ray, maxDistance, layerMask, kGlobal);
}

Ref<HitArray> Physics::RaycastAllRayDistance(Ray ray, float maxDistance)
{
    return RaycastAllRay(ray, maxDistance, kMask, kGlobal);
}

Ref<HitArray> Physics::RaycastAllRayOnly(Ray ray)
{
    return RaycastAllRay(ray, kInfinity, kMask, kGlobal);
}

int32_t Physics::RaycastNonAllocRay(Ray ray, HitArray* results, float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction)
{
    // Goes straight to the scene's array form instead of through RaycastNonAlloc; both reach the
    // same method with the same arguments.
    return get_defaultPhysicsScene().RaycastArrayForm(ray.get_origin(), ray.get_direction(), results, maxDistance, layerMask, interaction);
}

int32_t Physics::RaycastNonAllocRayMask(Ray ray, HitArray* results, float maxDistance, int32_t layerMask)
{
    return RaycastNonAllocRay(ray, results, maxDistance, layerMask, kGlobal);
}

int32_t Physics::RaycastNonAllocRayDistance(Ray ray, HitArray* results, float maxDistance)
{
    return RaycastNonAllocRay(ray, results, maxDistance, kMask, kGlobal);
}

int32_t Physics::RaycastNonAllocRayOnly(Ray ray, HitArray* results)
{
    // Results go into the caller's array and the return value is the count, so one array can be
    // reused across queries as long as earlier entries beyond the new count are ignored.
    return RaycastNonAllocRay(ray, results, kInfinity, kMask, kGlobal);
}

int32_t Physics::RaycastNonAlloc(Vector3 origin, Vector3 direction, HitArray* results, float maxDistance, int32_t layerMask,
                                 QueryTriggerInteraction interaction)
{
    // The array comes before the distance, in the same position a hit record takes in the
    // single-hit overloads.
    return get_defaultPhysicsScene().RaycastArrayForm(origin, direction, results, maxDistance, layerMask, interaction);
}

int32_t Physics::RaycastNonAllocMask(Vector3 origin, Vector3 direction, HitArray* results, float maxDistance, int32_t layerMask)
{
    return RaycastNonAlloc(origin, direction, results, maxDistance, layerMask, kGlobal);
}

int32_t Physics::RaycastNonAllocDistance(Vector3 origin, Vector3 direction, HitArray* results, float maxDistance)
{
    return RaycastNonAlloc(origin, direction, results, maxDistance, kMask, kGlobal);
}

int32_t Physics::RaycastNonAllocDirection(Vector3 origin, Vector3 direction, HitArray* results)
{
    // The array passes through each step as a plain pointer, so the caller has to keep it alive
    // until the query returns.
    return RaycastNonAlloc(origin, direction, results, kInfinity, kMask, kGlobal);
}

bool Physics::Internal_SphereCast(PhysicsScene physicsScene, Vector3 origin, float radius, Vector3 direction, RaycastHit& hitInfo,
                                  float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction)
{
    // The reset comes before the early return, so a refused direction cannot leave an old hit in
    // the caller's record. The rest follows the same steps as the single-hit raycast: measure,
    // check, divide, then query.
    hitInfo = RaycastHit();
    const float length = direction.get_magnitude();
    if (!DirectionUsable(length))
        return false;
    // The distance and the hit change places here, because Query_SphereCast takes them in the
    // order of its slot.
    return Query_SphereCast(physicsScene, origin, radius, Vector3::op_Division(direction, length), maxDistance, hitInfo, layerMask,
                            interaction);
}

bool Physics::Internal_CapsuleCast(PhysicsScene physicsScene, Vector3 point1, Vector3 point2, float radius, Vector3 direction,
                                   RaycastHit& hitInfo, float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction)
{
    // The same reset and check as for the sphere. Only the direction is normalised; the two points
    // and the radius go on unchanged, so they keep the positions and size the caller gave.
    hitInfo = RaycastHit();
    const float length = direction.get_magnitude();
    if (!DirectionUsable(length))
        return false;
    return Query_CapsuleCast(physicsScene, point1, point2, radius, Vector3::op_Division(direction, length), maxDistance, hitInfo, layerMask,
                             interaction);
}

bool Physics::Query_SphereCast(PhysicsScene physicsScene, Vector3 origin, float radius, Vector3 direction, float maxDistance,
                               RaycastHit& hitInfo, int32_t layerMask, QueryTriggerInteraction interaction)
{
    // Origin and direction point at local copies, while hitInfo points at the caller's record. A
    // direct call to this function skips the reset and the normalising, which are the job of
    // Internal_SphereCast.
    return s_PhysicsQuerySphereCast(&physicsScene, &origin, radius, &direction, maxDistance, &hitInfo, layerMask, interaction);
}

bool Physics::Query_CapsuleCast(PhysicsScene physicsScene, Vector3 point1, Vector3 point2, float radius, Vector3 direction,
                                float maxDistance, RaycastHit& hitInfo, int32_t layerMask, QueryTriggerInteraction interaction)
{
    // As with the sphere query, the direction is expected to have unit length already when it
    // arrives here.
    return s_PhysicsQueryCapsuleCast(&physicsScene, &point1, &point2, radius, &direction, maxDistance, &hitInfo, layerMask, interaction);
}

Ref<HitArray> Physics::Internal_RaycastAll(PhysicsScene physicsScene, Ray ray, float maxDistance, int32_t layerMask,
                                           QueryTriggerInteraction interaction)
{
    // The Ref returned by the slot is a temporary that lasts for the whole expression, so the
    // array is still held while As converts the raw pointer to the typed array.
    return managed::As<HitArray>(s_PhysicsInternalRaycastAll(&physicsScene, &ray, maxDistance, layerMask, interaction).Get());
}

void Physics::Describe(managed::ClassBuilder<Physics>& d)
{
    using namespace managed;
    // Everything registered below is static, so these two flag sets differ in visibility alone:
    // public for the script-facing calls and private for the helpers that take a scene.
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    constexpr uint32_t kPrivateStatic = kMethodPrivate | kMethodStatic;
    d.Name("VeltoEngine", "Physics", kPhysicsModuleAssembly);
    d.Property<&Physics::get_gravity>("gravity", kStatic);
    d.Property<&Physics::get_defaultPhysicsScene>("defaultPhysicsScene", kStatic);
    d.Method<&Physics::IgnoreCollision>("IgnoreCollision", kStatic).Params({"collider1", "collider2", "ignore"});
    d.Method<&Physics::IgnoreCollisionDefault>("IgnoreCollision", kStatic).Params({"collider1", "collider2"});
    // The overloads have distinct C++ names so that each address can be used as a template
    // argument, while the managed name is set by the string. When adding one, its Params list must
    // follow the C++ parameter order, because the names are given by position.
    d.Method<&Physics::Raycast>("Raycast", kStatic).Params({"origin", "direction", "maxDistance", "layerMask", "queryTriggerInteraction"});
    d.Method<&Physics::RaycastMask>("Raycast", kStatic).Params({"origin", "direction", "maxDistance", "layerMask"});
    d.Method<&Physics::RaycastDistance>("Raycast", kStatic).Params({"origin", "direction", "maxDistance"});
    d.Method<&Physics::RaycastDirection>("Raycast", kStatic).Params({"origin", "direction"});
    d.Method<&Physics::RaycastHitFull>("Raycast", kStatic)
        .Params({"origin", "direction", "hitInfo", "maxDistance", "layerMask", "queryTriggerInteraction"});
    d.Method<&Physics::RaycastWithMask>("RaycastWithMask", kStatic).Params({"origin", "direction", "hitInfo", "maxDistance", "layerMask"});
    d.Method<&Physics::RaycastHitDistance>("Raycast", kStatic).Params({"origin", "direction", "hitInfo", "maxDistance"});
    d.Method<&Physics::RaycastHitDirection>("Raycast", kStatic).Params({"origin", "direction", "hitInfo"});
    d.Method<&Physics::RaycastRay>("Raycast", kStatic).Params({"ray", "maxDistance", "layerMask", "queryTriggerInteraction"});
    d.Method<&Physics::RaycastRayMask>("Raycast", kStatic).Params({"ray", "maxDistance", "layerMask"});
    d.Method<&Physics::RaycastRayDistance>("Raycast", kStatic).Params({"ray", "maxDistance"});
    d.Method<&Physics::RaycastRayOnly>("Raycast", kStatic).Params({"ray"});
    d.Method<&Physics::RaycastRayHitFull>("Raycast", kStatic).Params({"ray", "hitInfo", "maxDistance", "layerMask", "queryTriggerInteraction"});
    d.Method<&Physics::RaycastRayHitMask>("Raycast", kStatic).Params({"ray", "hitInfo", "maxDistance", "layerMask"});
    d.Method<&Physics::RaycastRayHitDistance>("Raycast", kStatic).Params({"ray", "hitInfo", "maxDistance"});
    d.Method<&Physics::RaycastRayHit>("Raycast", kStatic).Params({"ray", "hitInfo"});
    d.Method<&Physics::CapsuleCast>("CapsuleCast", kStatic)
        .Params({"point1", "point2", "radius", "direction", "hitInfo", "maxDistance", "layerMask", "queryTriggerInteraction"});
    d.Method<&Physics::CapsuleCastMask>("CapsuleCast", kStatic)
        .Params({"point1", "point2", "radius", "direction", "hitInfo", "maxDistance", "layerMask"});
    d.Method<&Physics::SphereCast>("SphereCast", kStatic)
        .Params({"origin", "radius", "direction", "hitInfo", "maxDistance", "layerMask", "queryTriggerInteraction"});
    d.Method<&Physics::SphereCastMask>("SphereCast", kStatic).Params({"origin", "radius", "direction", "hitInfo", "maxDistance", "layerMask"});
    d.Method<&Physics::SphereCastDistance>("SphereCast", kStatic).Params({"origin", "radius", "direction", "hitInfo", "maxDistance"});
    d.Method<&Physics::SphereCastRay>("SphereCast", kStatic)
        .Params({"ray", "radius", "hitInfo", "maxDistance", "layerMask", "queryTriggerInteraction"});
    d.Method<&Physics::SphereCastRayMask>("SphereCast", kStatic).Params({"ray", "radius", "hitInfo", "maxDistance", "layerMask"});
    // The argument names are independent of the C++ ones: the two vector forms of RaycastAll
    // register layermask in lower case, and the ray forms use layerMask.
    d.Method<&Physics::RaycastAll>("RaycastAll", kStatic).Params({"origin", "direction", "maxDistance", "layermask", "queryTriggerInteraction"});
    d.Method<&Physics::RaycastAllMask>("RaycastAll", kStatic).Params({"origin", "direction", "maxDistance", "layermask"});
    d.Method<&Physics::RaycastAllDistance>("RaycastAll", kStatic).Params({"origin", "direction", "maxDistance"});
    d.Method<&Physics::RaycastAllDirection>("RaycastAll", kStatic).Params({"origin", "direction"});
    d.Method<&Physics::RaycastAllRay>("RaycastAll", kStatic).Params({"ray", "maxDistance", "layerMask", "queryTriggerInteraction"});
    d.Method<&Physics::RaycastAllRayMask>("RaycastAll", kStatic).Params({"ray", "maxDistance", "layerMask"});
    d.Method<&Physics::RaycastAllRayDistance>("RaycastAll", kStatic).Params({"ray", "maxDistance"});
    d.Method<&Physics::RaycastAllRayOnly>("RaycastAll", kStatic).Params({"ray"});
    // The ray and vector forms share one managed name and differ in their leading arguments: a
    // single ray, or an origin followed by a direction.
    d.Method<&Physics::RaycastNonAllocRay>("RaycastNonAlloc", kStatic)
        .Params({"ray", "results", "maxDistance", "layerMask", "queryTriggerInteraction"});
    d.Method<&Physics::RaycastNonAllocRayMask>("RaycastNonAlloc", kStatic).Params({"ray", "results", "maxDistance", "layerMask"});
    d.Method<&Physics::RaycastNonAllocRayDistance>("RaycastNonAlloc", kStatic).Params({"ray", "results", "maxDistance"});
    d.Method<&Physics::RaycastNonAllocRayOnly>("RaycastNonAlloc", kStatic).Params({"ray", "results"});
    d.Method<&Physics::RaycastNonAlloc>("RaycastNonAlloc", kStatic)
        .Params({"origin", "direction", "results", "maxDistance", "layerMask", "queryTriggerInteraction"});
    d.Method<&Physics::RaycastNonAllocMask>("RaycastNonAlloc", kStatic).Params({"origin", "direction", "results", "maxDistance", "layerMask"});
    d.Method<&Physics::RaycastNonAllocDistance>("RaycastNonAlloc", kStatic).Params({"origin", "direction", "results", "maxDistance"});
    d.Method<&Physics::RaycastNonAllocDirection>("RaycastNonAlloc", kStatic).Params({"origin", "direction", "results"});
    // The helpers are registered with hitInfo before maxDistance and the query calls with the two
    // reversed, each following its own C++ signature.
    d.Method<&Physics::Internal_SphereCast>("Internal_SphereCast", kPrivateStatic)
        .Params({"physicsScene", "origin", "radius", "direction", "hitInfo", "maxDistance", "layerMask", "queryTriggerInteraction"});
    d.Method<&Physics::Internal_CapsuleCast>("Internal_CapsuleCast", kPrivateStatic)
        .Params({"physicsScene", "point1", "point2", "radius", "direction", "hitInfo", "maxDistance", "layerMask", "queryTriggerInteraction"});
    d.Method<&Physics::Query_SphereCast>("Query_SphereCast", kPrivateStatic)
        .Params({"physicsScene", "origin", "radius", "direction", "maxDistance", "hitInfo", "layerMask", "queryTriggerInteraction"});
    d.Method<&Physics::Query_CapsuleCast>("Query_CapsuleCast", kPrivateStatic)
        .Params({"physicsScene", "point1", "point2", "radius", "direction", "maxDistance", "hitInfo", "layerMask", "queryTriggerInteraction"});
    d.Method<&Physics::Internal_RaycastAll>("Internal_RaycastAll", kPrivateStatic)
        .Params({"physicsScene", "ray", "maxDistance", "layerMask", "queryTriggerInteraction"});
}
MANAGED_CLASS_DEFINE(Physics)
} // namespace VeltoEngine

// Placed outside VeltoEngine because it defines a member of a managed::ClassOf specialisation,
// which must be done from a namespace that encloses managed.
void managed::ClassOf<VeltoEngine::QueryTriggerInteraction>::Describe(ClassBuilder<VeltoEngine::QueryTriggerInteraction>& d)
{
    d.Name("VeltoEngine", "QueryTriggerInteraction", VeltoEngine::kPhysicsModuleAssembly);
}
MANAGED_ENUM_DEFINE(VeltoEngine::QueryTriggerInteraction)
