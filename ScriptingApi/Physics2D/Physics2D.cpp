/*
 * Lets managed code run 2D raycasts and ray intersections against a physics scene, and describes
 * the managed types involved. The query overloads fill in missing arguments and end in a few
 * internal helpers, which hand the engine pointers to their arguments through the internal-call
 * slots. Queries given a layer mask and depths first build a contact filter from them, while ray
 * intersections pass the mask on directly. The static queries fetch the default scene on each
 * call, so nothing is cached between them. The rest of the code names fields and methods for the
 * managed side and registers the classes as one assembly.
 */
#include "ScriptingApi/Physics2D/Physics2D.h"

#include <cmath>
#include <limits>
#include <utility>

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Object.h"

namespace VeltoEngine
{
using managed::InternalCallSlot;
using managed::Ref;

namespace
{
// Stands for "no limit" in both distances and depths. As a distance it reaches the engine
// unchanged; as a depth it is replaced by a finite float limit in CheckConsistency first.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// In each slot the template argument and the text describe the same call, so they must change
// together: a "&" parameter is a pointer in C++, System.Int32 is int32_t and System.Single is
// float.
InternalCallSlot<bool()> s_GetQueriesHitTriggers("VeltoEngine.Physics2D::get_queriesHitTriggers()");
InternalCallSlot<void(PhysicsScene2D*)>
    s_GetDefaultPhysicsScene("VeltoEngine.Physics2D::get_defaultPhysicsScene_Injected(VeltoEngine.PhysicsScene2D&)");
// The array comes back as the untyped ArrayBase, and GetRayIntersectionAll_Internal casts it to an
// array of hit records.
InternalCallSlot<Ref<managed::ArrayBase>(PhysicsScene2D*, Vector3*, Vector3*, float, int32_t)> s_GetRayIntersectionAll(
    "VeltoEngine.Physics2D::GetRayIntersectionAll_Internal_Injected(VeltoEngine.PhysicsScene2D&,VeltoEngine.Vector3&,VeltoEngine.Vector3&,"
    "System.Single,System.Int32)");
// The hit is returned through the last pointer, not as a return value, so the caller has to supply
// the record.
InternalCallSlot<void(PhysicsScene2D*, Vector2*, Vector2*, float, ContactFilter2D*, RaycastHit2D*)>
    s_Raycast("VeltoEngine.PhysicsScene2D::Raycast_Internal_Injected(VeltoEngine.PhysicsScene2D&,VeltoEngine.Vector2&,VeltoEngine.Vector2&,"
              "System.Single,VeltoEngine.ContactFilter2D&,VeltoEngine.RaycastHit2D&)");
InternalCallSlot<int32_t(PhysicsScene2D*, Vector2*, Vector2*, float, ContactFilter2D*, managed::ArrayBase*)> s_RaycastNonAlloc(
    "VeltoEngine.PhysicsScene2D::RaycastNonAlloc_Internal_Injected(VeltoEngine.PhysicsScene2D&,VeltoEngine.Vector2&,VeltoEngine.Vector2&,"
    "System.Single,VeltoEngine.ContactFilter2D&,VeltoEngine.RaycastHit2D[])");
InternalCallSlot<int32_t(PhysicsScene2D*, Vector3*, Vector3*, float, int32_t, managed::ArrayBase*)> s_GetRayIntersectionNonAlloc(
    "VeltoEngine.PhysicsScene2D::GetRayIntersectionNonAlloc_Internal_Injected(VeltoEngine.PhysicsScene2D&,VeltoEngine.Vector3&,"
    "VeltoEngine.Vector3&,System.Single,System.Int32,VeltoEngine.RaycastHit2D[])");

// True for NaN and for infinity of either sign. NaN has to be caught here because every ordering
// comparison with it is false, so the swap of reversed bounds would never notice it.
bool IsUnbounded(float value)
{
    return std::isinf(value) || std::isnan(value);
}
} // namespace

// ---- ContactFilter2D ----

void ContactFilter2D::SetLayerMask(LayerMask layerMask)
{
    // The mask and its flag are set together; the flag starts as false, so a mask stored alone
    // would leave the filter marked as not using it.
    m_LayerMask = layerMask;
    m_UseLayerMask = true;
}

// Stores the bounds, then normalizes the whole filter, angles included. SetDepth(5, -2) therefore
// ends as the range -2 to 5.
void ContactFilter2D::SetDepth(float minDepth, float maxDepth)
{
    m_MinDepth = minDepth;
    m_MaxDepth = maxDepth;
    m_UseDepth = true;
    CheckConsistency();
}

void ContactFilter2D::CheckConsistency()
{
    // The replacement depends on which bound it is, not on the sign of the infinity: a minimum of
    // +infinity also becomes the lowest float. Both replacements come before the comparison, so a
    // minimum of +infinity with a maximum of 10 ends as lowest to 10 with no swap.
    if (IsUnbounded(m_MinDepth))
        m_MinDepth = std::numeric_limits<float>::lowest();
    if (IsUnbounded(m_MaxDepth))
        m_MaxDepth = std::numeric_limits<float>::max();
    if (m_MinDepth > m_MaxDepth)
        std::swap(m_MinDepth, m_MaxDepth);
    // NaN is tested before clamping and becomes the wide end of the range: 0 for the minimum, the
    // upper limit for the maximum.
    m_MinNormalAngle = std::isnan(m_MinNormalAngle) ? 0.0f : Mathf::Clamp(m_MinNormalAngle, 0.0f, kNormalAngleUpperLimit);
    m_MaxNormalAngle = std::isnan(m_MaxNormalAngle) ? kNormalAngleUpperLimit : Mathf::Clamp(m_MaxNormalAngle, 0.0f, kNormalAngleUpperLimit);
    // Clamping comes first, so the swap works on values in range. A minimum of 400 and a maximum
    // of 90 become 359.9999 and 90, then 90 and 359.9999.
    if (m_MinNormalAngle > m_MaxNormalAngle)
        std::swap(m_MinNormalAngle, m_MaxNormalAngle);
}

// Turns the loose arguments of the older style of query into a filter. Layer mask and depth are
// both switched on, even when the depth range is unlimited; the normal angle and the "outside"
// flags keep their false defaults.
ContactFilter2D ContactFilter2D::CreateLegacyFilter(int32_t layerMask, float minDepth, float maxDepth)
{
    ContactFilter2D filter;
    // Read anew for each filter, so a change of the global setting applies from the next query
    // that builds one.
    filter.m_UseTriggers = Physics2D::get_queriesHitTriggers();
    filter.m_LayerMask = LayerMask::op_ImplicitFromInt(layerMask);
    filter.m_UseLayerMask = true;
    filter.m_UseDepth = true;
    filter.m_MinDepth = minDepth;
    filter.m_MaxDepth = maxDepth;
    // Needed because the depths were assigned directly instead of through SetDepth. It turns the
    // infinite defaults into finite limits and orders reversed bounds before the engine reads the
    // filter.
    filter.CheckConsistency();
    return filter;
}

// ---- RaycastHit2D ----

Ref<Collider2D> RaycastHit2D::get_collider() const
{
    // The record holds only an instance id, so it keeps no reference to the collider, and each
    // call repeats the lookup. Code that needs the collider several times should keep the returned
    // reference.
    return managed::As<Collider2D>(Object::FindObjectFromInstanceID(m_Collider).Get());
}

// ---- PhysicsScene2D ----

bool PhysicsScene2D::Equals(managed::Object* other) const
{
    // The order matters: null is ruled out before the class is read, and the class is matched
    // before unboxing, which treats the object's contents as a PhysicsScene2D. Two boxes with the
    // same handle are equal, in agreement with GetHashCode, which returns the handle.
    return other != nullptr && other->GetClass() == StaticClass() && managed::Unbox<PhysicsScene2D>(other).m_SceneHandle == m_SceneHandle;
}

Ref<managed::String> PhysicsScene2D::ToString() const
{
    // The handle replaces {0}, so a scene with handle 7 gives "(7)".
    return managed::Strings::Format(managed::String::Create("({0})").Get(), m_SceneHandle);
}

RaycastHit2D PhysicsScene2D::RaycastWithMask(Vector2 origin, Vector2 direction, float distance, int32_t layerMask)
{
    // With no depths from the caller, the infinite pair becomes the range from the lowest to the
    // largest float inside CreateLegacyFilter.
    return Raycast_Internal(*this, origin, direction, distance, ContactFilter2D::CreateLegacyFilter(layerMask, -kInfinity, kInfinity));
}

// The filter is passed on as the caller built it. CheckConsistency is not run here, so fields that
// were assigned by hand arrive at the engine unnormalized.
RaycastHit2D PhysicsScene2D::RaycastWithFilter(Vector2 origin, Vector2 direction, float distance, ContactFilter2D contactFilter)
{
    return Raycast_Internal(*this, origin, direction, distance, contactFilter);
}

// The caller owns the results array and chooses its length; the engine's return value is handed
// back unchanged.
int32_t PhysicsScene2D::RaycastIntoArray(Vector2 origin, Vector2 direction, float distance, ContactFilter2D contactFilter,
                                         HitArray* results)
{
    return RaycastArray_Internal(*this, origin, direction, distance, contactFilter, results);
}

// Takes a plain layer mask and no contact filter, so neither a depth range nor the trigger setting
// is sent along. The mask comes last here but before the results in the internal helper.
int32_t PhysicsScene2D::GetRayIntersection(Ray ray, float distance, HitArray* results, int32_t layerMask)
{
    return GetRayIntersectionArray_Internal(*this, ray.get_origin(), ray.get_direction(), distance, layerMask, results);
}

// The arguments are taken by value because the engine call needs addresses: it gets pointers to
// these local copies, and the caller's scene, vectors and filter cannot be altered through them.
RaycastHit2D PhysicsScene2D::Raycast_Internal(PhysicsScene2D physicsScene, Vector2 origin, Vector2 direction, float distance,
                                              ContactFilter2D contactFilter)
{
    // Starts as all zero, which is also the form of a miss, so the record is well defined even if
    // the call writes nothing to it.
    RaycastHit2D hit;
    s_Raycast(&physicsScene, &origin, &direction, distance, &contactFilter, &hit);
    return hit;
}

// Like Raycast_Internal, but with an array in place of the single record. The array pointer is
// forwarded as it is, with no null or length check at this level.
int32_t PhysicsScene2D::RaycastArray_Internal(PhysicsScene2D physicsScene, Vector2 origin, Vector2 direction, float distance,
                                              ContactFilter2D contactFilter, HitArray* results)
{
    return s_RaycastNonAlloc(&physicsScene, &origin, &direction, distance, &contactFilter, results);
}

// The only route to the non-allocating intersection slot; Physics2D reaches it through
// GetRayIntersection on the default scene. It works with 3D vectors, unlike the raycasts.
int32_t PhysicsScene2D::GetRayIntersectionArray_Internal(PhysicsScene2D physicsScene, Vector3 origin, Vector3 direction, float distance,
                                                         int32_t layerMask, HitArray* results)
{
    return s_GetRayIntersectionNonAlloc(&physicsScene, &origin, &direction, distance, layerMask, results);
}

// ---- Physics2D ----

bool Physics2D::get_queriesHitTriggers()
{
    return s_GetQueriesHitTriggers();
}

PhysicsScene2D Physics2D::get_defaultPhysicsScene()
{
    // The engine fills this in through the pointer; until then the handle is 0.
    PhysicsScene2D scene;
    s_GetDefaultPhysicsScene(&scene);
    return scene;
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction)
{
    // The default mask is -5, which in two's complement has every bit set except bit 2 (value 4).
    return get_defaultPhysicsScene().RaycastWithMask(origin, direction, kInfinity, kDefaultRaycastLayers);
}

RaycastHit2D Physics2D::RaycastDistance(Vector2 origin, Vector2 direction, float distance)
{
    return get_defaultPhysicsScene().RaycastWithMask(origin, direction, distance, kDefaultRaycastLayers);
}

// Goes through RaycastDepths instead of the scene's RaycastWithMask, but ends with the same filter
// and the same internal call.
RaycastHit2D Physics2D::RaycastMask(Vector2 origin, Vector2 direction, float distance, int32_t layerMask)
{
    return RaycastDepths(origin, direction, distance, layerMask, -kInfinity, kInfinity);
}

RaycastHit2D Physics2D::RaycastMinDepth(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth)
{
    // Only the upper bound is left open: a minDepth of 2 gives the range from 2 to the largest
    // float.
    return RaycastDepths(origin, direction, distance, layerMask, minDepth, kInfinity);
}

// The shared end of the mask and depth overloads. Reversed depths are accepted, since the filter
// puts them in order.
RaycastHit2D Physics2D::RaycastDepths(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth, float maxDepth)
{
    return PhysicsScene2D::Raycast_Internal(get_defaultPhysicsScene(), origin, direction, distance,
                                            ContactFilter2D::CreateLegacyFilter(layerMask, minDepth, maxDepth));
}

// Supplies an unlimited distance, which is the last argument here because the managed overloads
// place it after the results.
int32_t Physics2D::RaycastFilter(Vector2 origin, Vector2 direction, ContactFilter2D contactFilter, HitArray* results)
{
    return RaycastFilterDistance(origin, direction, contactFilter, results, kInfinity);
}

// Reorders the arguments for the internal helper, which wants the distance before the filter and
// the results last. As in RaycastWithFilter, the caller's filter is not normalized.
int32_t Physics2D::RaycastFilterDistance(Vector2 origin, Vector2 direction, ContactFilter2D contactFilter, HitArray* results,
                                         float distance)
{
    return PhysicsScene2D::RaycastArray_Internal(get_defaultPhysicsScene(), origin, direction, distance, contactFilter, results);
}

Ref<Physics2D::HitArray> Physics2D::GetRayIntersectionAll(Ray ray)
{
    return GetRayIntersectionAllMask(ray, kInfinity, kDefaultRaycastLayers);
}

Ref<Physics2D::HitArray> Physics2D::GetRayIntersectionAllDistance(Ray ray, float distance)
{
    return GetRayIntersectionAllMask(ray, distance, kDefaultRaycastLayers);
}

// The other two overloads end here. The ray is split because the internal call takes origin and
// direction as separate vectors.
Ref<Physics2D::HitArray> Physics2D::GetRayIntersectionAllMask(Ray ray, float distance, int32_t layerMask)
{
    return GetRayIntersectionAll_Internal(get_defaultPhysicsScene(), ray.get_origin(), ray.get_direction(), distance, layerMask);
}

int32_t Physics2D::GetRayIntersectionNonAlloc(Ray ray, HitArray* results)
{
    return GetRayIntersectionNonAllocMask(ray, results, kInfinity, kDefaultRaycastLayers);
}

int32_t Physics2D::GetRayIntersectionNonAllocDistance(Ray ray, HitArray* results, float distance)
{
    return GetRayIntersectionNonAllocMask(ray, results, distance, kDefaultRaycastLayers);
}

// Joins the scene's own path through GetRayIntersection, where the distance comes before the
// results. The caller's array is reused, in contrast to the GetRayIntersectionAll group, which
// returns an array.
int32_t Physics2D::GetRayIntersectionNonAllocMask(Ray ray, HitArray* results, float distance, int32_t layerMask)
{
    return get_defaultPhysicsScene().GetRayIntersection(ray, distance, results, layerMask);
}

Ref<Physics2D::HitArray> Physics2D::GetRayIntersectionAll_Internal(PhysicsScene2D physicsScene, Vector3 origin, Vector3 direction,
                                                                   float distance, int32_t layerMask)
{
    // The temporary reference returned by the slot lives until the end of the full expression, so
    // the raw pointer from Get() stays valid while the cast builds the typed reference.
    return managed::As<HitArray>(s_GetRayIntersectionAll(&physicsScene, &origin, &direction, distance, layerMask).Get());
}

// ---- Descriptions ----

void Collider2D::Describe(managed::ClassBuilder<Collider2D>& d)
{
    d.Name("VeltoEngine", "Collider2D", kPhysics2DModuleAssembly);
}
MANAGED_CLASS_DEFINE(Collider2D)

void ContactFilter2D::Describe(managed::ClassBuilder<ContactFilter2D>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "ContactFilter2D", kPhysics2DModuleAssembly);
    d.Field("m_UseTriggers", &ContactFilter2D::m_UseTriggers, kFieldPublic);
    d.Field("m_UseLayerMask", &ContactFilter2D::m_UseLayerMask, kFieldPublic);
    d.Field("m_UseDepth", &ContactFilter2D::m_UseDepth, kFieldPublic);
    d.Field("m_UseOutsideDepth", &ContactFilter2D::m_UseOutsideDepth, kFieldPublic);
    d.Field("m_UseNormalAngle", &ContactFilter2D::m_UseNormalAngle, kFieldPublic);
    d.Field("m_UseOutsideNormalAngle", &ContactFilter2D::m_UseOutsideNormalAngle, kFieldPublic);
    // The padding is described too, so that the managed layout accounts for every byte: six flags
    // fill bytes 0 to 5, these two fill 6 and 7, and the mask starts at 8. Four floats from byte
    // 12 then end at 28.
    d.Field("m_Padding0", &ContactFilter2D::m_Padding0, kFieldPrivate);
    d.Field("m_Padding1", &ContactFilter2D::m_Padding1, kFieldPrivate);
    d.Field("m_LayerMask", &ContactFilter2D::m_LayerMask, kFieldPublic);
    d.Field("m_MinDepth", &ContactFilter2D::m_MinDepth, kFieldPublic);
    d.Field("m_MaxDepth", &ContactFilter2D::m_MaxDepth, kFieldPublic);
    d.Field("m_MinNormalAngle", &ContactFilter2D::m_MinNormalAngle, kFieldPublic);
    d.Field("m_MaxNormalAngle", &ContactFilter2D::m_MaxNormalAngle, kFieldPublic);
    d.Method<&ContactFilter2D::SetLayerMask>("SetLayerMask").Params({"layerMask"});
    d.Method<&ContactFilter2D::SetDepth>("SetDepth").Params({"minDepth", "maxDepth"});
    d.Method<&ContactFilter2D::CheckConsistency>("CheckConsistency");
    // Visible only within the assembly, unlike the filter's other methods.
    d.Method<&ContactFilter2D::CreateLegacyFilter>("CreateLegacyFilter", kMethodAssembly | kMethodStatic)
        .Params({"layerMask", "minDepth", "maxDepth"});
}
MANAGED_CLASS_DEFINE(ContactFilter2D)

void RaycastHit2D::Describe(managed::ClassBuilder<RaycastHit2D>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "RaycastHit2D", kPhysics2DModuleAssembly);
    // The fields are private, and managed callers read them through the properties below; the
    // centroid and the fraction have no property. Three vectors of 8 bytes and three values of 4
    // add up to the 36 bytes of the record.
    d.Field("m_Centroid", &RaycastHit2D::m_Centroid, kFieldPrivate);
    d.Field("m_Point", &RaycastHit2D::m_Point, kFieldPrivate);
    d.Field("m_Normal", &RaycastHit2D::m_Normal, kFieldPrivate);
    d.Field("m_Distance", &RaycastHit2D::m_Distance, kFieldPrivate);
    d.Field("m_Fraction", &RaycastHit2D::m_Fraction, kFieldPrivate);
    // Described as the plain integer id; the "collider" property does the lookup.
    d.Field("m_Collider", &RaycastHit2D::m_Collider, kFieldPrivate);
    d.Property<&RaycastHit2D::get_point>("point");
    d.Property<&RaycastHit2D::get_normal>("normal");
    d.Property<&RaycastHit2D::get_distance>("distance");
    d.Property<&RaycastHit2D::get_collider>("collider");
}
MANAGED_CLASS_DEFINE(RaycastHit2D)

ContactPoint2D* Collision2D::GetContactData() const
{
    // The reused array wins whenever it is set, and the fresh one is only the fallback. Binding by
    // reference avoids making another Ref just to read the pointer.
    const managed::Ref<ContactArray>& array = m_ReusedContacts ? m_ReusedContacts : m_FreshContacts;
    // Null when neither array is set. The pointer does not keep the array alive, and it carries no
    // length, so callers must bound their loop with m_ContactCount.
    return array ? array->Data() : nullptr;
}

// Field order and types must match the struct the engine copies: three vectors (24 bytes), three
// floats (12) and five integers (20) make 56.
void ContactPoint2D::Describe(managed::ClassBuilder<ContactPoint2D>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "ContactPoint2D", kPhysics2DModuleAssembly);
    d.Field("m_Point", &ContactPoint2D::m_Point, kFieldAssembly);
    d.Field("m_Normal", &ContactPoint2D::m_Normal, kFieldAssembly);
    d.Field("m_RelativeVelocity", &ContactPoint2D::m_RelativeVelocity, kFieldAssembly);
    d.Field("m_Separation", &ContactPoint2D::m_Separation, kFieldAssembly);
    d.Field("m_NormalImpulse", &ContactPoint2D::m_NormalImpulse, kFieldAssembly);
    d.Field("m_TangentImpulse", &ContactPoint2D::m_TangentImpulse, kFieldAssembly);
    d.Field("m_OtherCollider", &ContactPoint2D::m_OtherCollider, kFieldAssembly);
    d.Field("m_Collider", &ContactPoint2D::m_Collider, kFieldAssembly);
    d.Field("m_OtherRigidbody", &ContactPoint2D::m_OtherRigidbody, kFieldAssembly);
    d.Field("m_Rigidbody", &ContactPoint2D::m_Rigidbody, kFieldAssembly);
    // A full 32-bit integer and not a bool, which keeps the element at 56 bytes without padding.
    d.Field("m_Enabled", &ContactPoint2D::m_Enabled, kFieldAssembly);
}
MANAGED_CLASS_DEFINE(ContactPoint2D)

void Collision2D::Describe(managed::ClassBuilder<Collision2D>& d)
{
    using namespace managed;
    // The fields are visible only within the assembly, and no methods are described, so
    // GetContactData is for C++ callers alone.
    d.Name("VeltoEngine", "Collision2D", kPhysics2DModuleAssembly);
    d.Field("m_OtherCollider", &Collision2D::m_OtherCollider, kFieldAssembly);
    d.Field("m_Collider", &Collision2D::m_Collider, kFieldAssembly);
    d.Field("m_OtherRigidbody", &Collision2D::m_OtherRigidbody, kFieldAssembly);
    d.Field("m_Rigidbody", &Collision2D::m_Rigidbody, kFieldAssembly);
    d.Field("m_RelativeVelocity", &Collision2D::m_RelativeVelocity, kFieldAssembly);
    d.Field("m_Enabled", &Collision2D::m_Enabled, kFieldAssembly);
    d.Field("m_ContactCount", &Collision2D::m_ContactCount, kFieldAssembly);
    d.Field("m_ReusedContacts", &Collision2D::m_ReusedContacts, kFieldAssembly);
    d.Field("m_FreshContacts", &Collision2D::m_FreshContacts, kFieldAssembly);
}
MANAGED_CLASS_DEFINE(Collision2D)

void PhysicsScene2D::Describe(managed::ClassBuilder<PhysicsScene2D>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    constexpr uint32_t kPrivateStatic = kMethodPrivate | kMethodStatic;
    d.Name("VeltoEngine", "PhysicsScene2D", kPhysics2DModuleAssembly);
    d.Field("m_SceneHandle", &PhysicsScene2D::m_SceneHandle, kFieldPrivate);
    d.Method<&PhysicsScene2D::op_Equality>("op_Equality", kStatic).Params({"lhs", "rhs"});
    d.Method<&PhysicsScene2D::op_Inequality>("op_Inequality", kStatic).Params({"lhs", "rhs"});
    d.Method<&PhysicsScene2D::GetHashCode>("GetHashCode", kMethodPublic | kMethodVirtual);
    // Two managed overloads share the name "Equals": this one takes any object and must unbox it,
    // while EqualsScene takes the struct itself and compares handles without a box.
    d.Method<&PhysicsScene2D::Equals>("Equals", kMethodPublic | kMethodVirtual).Params({"other"});
    d.Method<&PhysicsScene2D::EqualsScene>("Equals").Params({"other"});
    d.Method<&PhysicsScene2D::ToString>("ToString", kMethodPublic | kMethodVirtual);
    // Three differently named C++ functions become overloads of one managed "Raycast", so their
    // parameter types must stay distinct. The names in Params follow the C++ parameter order.
    d.Method<&PhysicsScene2D::RaycastWithMask>("Raycast").Params({"origin", "direction", "distance", "layerMask"});
    d.Method<&PhysicsScene2D::RaycastWithFilter>("Raycast").Params({"origin", "direction", "distance", "contactFilter"});
    d.Method<&PhysicsScene2D::RaycastIntoArray>("Raycast").Params({"origin", "direction", "distance", "contactFilter", "results"});
    d.Method<&PhysicsScene2D::GetRayIntersection>("GetRayIntersection").Params({"ray", "distance", "results", "layerMask"});
    // The helpers are private to managed code, although C++ code such as Physics2D calls them
    // directly.
    d.Method<&PhysicsScene2D::Raycast_Internal>("Raycast_Internal", kPrivateStatic)
        .Params({"physicsScene", "origin", "direction", "distance", "contactFilter"});
    d.Method<&PhysicsScene2D::RaycastArray_Internal>("RaycastArray_Internal", kPrivateStatic)
        .Params({"physicsScene", "origin", "direction", "distance", "contactFilter", "results"});
    d.Method<&PhysicsScene2D::GetRayIntersectionArray_Internal>("GetRayIntersectionArray_Internal", kPrivateStatic)
        .Params({"physicsScene", "origin", "direction", "distance", "layerMask", "results"});
}
MANAGED_CLASS_DEFINE(PhysicsScene2D)

void Physics2D::Describe(managed::ClassBuilder<Physics2D>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    // Sealed together with abstract is how .NET metadata expresses a static class: it can be
    // neither instantiated nor derived from.
    d.Name("VeltoEngine", "Physics2D", kPhysics2DModuleAssembly).Flags(kTypeSealed | kTypeAbstract);
    d.Method<&Physics2D::get_queriesHitTriggers>("get_queriesHitTriggers", kStatic);
    d.Method<&Physics2D::get_defaultPhysicsScene>("get_defaultPhysicsScene", kStatic);
    // All seven raycast functions share one managed name. The single-hit forms return a record,
    // while the two that take a filter and a results array return an integer.
    d.Method<&Physics2D::Raycast>("Raycast", kStatic).Params({"origin", "direction"});
    d.Method<&Physics2D::RaycastDistance>("Raycast", kStatic).Params({"origin", "direction", "distance"});
    d.Method<&Physics2D::RaycastMask>("Raycast", kStatic).Params({"origin", "direction", "distance", "layerMask"});
    d.Method<&Physics2D::RaycastMinDepth>("Raycast", kStatic).Params({"origin", "direction", "distance", "layerMask", "minDepth"});
    d.Method<&Physics2D::RaycastDepths>("Raycast", kStatic)
        .Params({"origin", "direction", "distance", "layerMask", "minDepth", "maxDepth"});
    d.Method<&Physics2D::RaycastFilter>("Raycast", kStatic).Params({"origin", "direction", "contactFilter", "results"});
    d.Method<&Physics2D::RaycastFilterDistance>("Raycast", kStatic).Params({"origin", "direction", "contactFilter", "results", "distance"});
    d.Method<&Physics2D::GetRayIntersectionAll>("GetRayIntersectionAll", kStatic).Params({"ray"});
    d.Method<&Physics2D::GetRayIntersectionAllDistance>("GetRayIntersectionAll", kStatic).Params({"ray", "distance"});
    d.Method<&Physics2D::GetRayIntersectionAllMask>("GetRayIntersectionAll", kStatic).Params({"ray", "distance", "layerMask"});
    d.Method<&Physics2D::GetRayIntersectionNonAlloc>("GetRayIntersectionNonAlloc", kStatic).Params({"ray", "results"});
    d.Method<&Physics2D::GetRayIntersectionNonAllocDistance>("GetRayIntersectionNonAlloc", kStatic).Params({"ray", "results", "distance"});
    d.Method<&Physics2D::GetRayIntersectionNonAllocMask>("GetRayIntersectionNonAlloc", kStatic)
        .Params({"ray", "results", "distance", "layerMask"});
    d.Method<&Physics2D::GetRayIntersectionAll_Internal>("GetRayIntersectionAll_Internal", kMethodPrivate | kMethodStatic)
        .Params({"physicsScene", "origin", "direction", "distance", "layerMask"});
}
MANAGED_CLASS_DEFINE(Physics2D)

namespace
{
// The assembly's classes; a new class joins at the end.
void RegisterPhysics2DModuleClasses(managed::Image& image)
{
    // Every type described above has an entry here; a new one needs its Describe function, its
    // MANAGED_CLASS_DEFINE line and a Register call.
    image.Register<Collider2D>();
    image.Register<ContactFilter2D>();
    image.Register<RaycastHit2D>();
    image.Register<ContactPoint2D>();
    image.Register<Collision2D>();
    image.Register<PhysicsScene2D>();
    image.Register<Physics2D>();
}
} // namespace

// Ties the assembly name to the function that registers its classes. The name is the same constant
// that each Describe passes, so the two cannot drift apart. The extern declaration in the header
// gives this const object external linkage, which it would otherwise lack.
const managed::AssemblyRegistration kPhysics2DModuleRegistration = {kPhysics2DModuleAssembly, &RegisterPhysics2DModuleClasses};
} // namespace VeltoEngine
