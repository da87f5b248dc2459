/*
 * Answers the toolkit's physics queries from a shared log of planned hits, and puts either those
 * answers or a real physics manager behind the bindings. A test fills the log, a query reached
 * through a binding slot copies the planned hits out, and the log keeps what the query was asked.
 * Both scopes swap the bindings' current instance when constructed and put the former one back
 * when destroyed, so nested scopes must end in reverse order. Constructing a QueryDoublesScope
 * replaces the log, so hits have to be planned after that point.
 */
#include "ScriptingApi/UI/Tests/PhysicsQueryDoubles.h"

#include <algorithm>
#include <type_traits>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Transform/Transform.h"

namespace uitest
{
namespace
{
using VeltoEngine::UIEvents::PhysicsQueryBindings;
using VeltoEngine::UIEvents::PhysicsQuerySlot;
constexpr const char* kDoublesAssembly = "VeltoEngine.UITests.Physics.dll";

// The lookup runs anew at each call, so a hit record carries only an id and no reference to the
// component.
managed::Ref<VeltoEngine::Component> ComponentWithId(int32_t id)
{
    return managed::As<VeltoEngine::Component>(VeltoEngine::Object::FindObjectFromInstanceID(id).Get());
}

// Lists the types whose Describe names kDoublesAssembly. A further type in that assembly has to be
// registered here too.
void RegisterDoublesAssembly(managed::Image& image)
{
    image.Register<TestHit>();
    image.Register<TestHit2D>();
    image.Register<PhysicsQueryDoubles>();
}

// The branch is chosen at compile time because the two records hold different vector types; the
// discarded branch is not instantiated, so each assignment only has to compile for its own record.
template <class Hit> void FillTestHit(Hit& hit, const QueryDoubleLog::Planned& planned)
{
    if constexpr (std::is_same_v<Hit, TestHit>)
    {
        hit.m_Point = planned.point;
        hit.m_Normal = planned.normal;
    }
    else
    {
        // A plan is always written in 3D, and the 2D record drops z: a planned point (1, 2, 3)
        // arrives as (1, 2).
        hit.m_Point = VeltoEngine::Vector2(planned.point.x, planned.point.y);
        hit.m_Normal = VeltoEngine::Vector2(planned.normal.x, planned.normal.y);
    }
    hit.m_Distance = planned.distance;
    hit.m_Collider = planned.component;
}

template <class Hit> const std::vector<QueryDoubleLog::Planned>& PlannedFor(const QueryDoubleLog& log)
{
    // Both operands are const lvalues of one type, so this yields a reference into the log and not
    // a copy of the list.
    return std::is_same_v<Hit, TestHit> ? log.hits : log.hits2D;
}

// Sizes the new array to the plan, so no planned hit is cut off. The distance and mask are
// recorded but filter nothing. With no planned hits the loop does not run and the array keeps
// length zero.
template <class Hit> managed::Ref<managed::Array<Hit>> AnswerAll(float distance, int32_t mask)
{
    QueryDoubleLog& log = QueryDoubles();
    const std::vector<QueryDoubleLog::Planned>& planned = PlannedFor<Hit>(log);
    ++log.allocatingCalls;
    log.lastDistance = distance;
    log.lastMask = mask;
    managed::Ref<managed::Array<Hit>> hits = managed::NewArray<Hit>(static_cast<int32_t>(planned.size()));
    for (size_t i = 0; i < planned.size(); ++i)
        FillTestHit(hits->Data()[i], planned[i]);
    return hits;
}

template <class Hit> int32_t AnswerInto(managed::Array<Hit>* results, float distance, int32_t mask)
{
    QueryDoubleLog& log = QueryDoubles();
    const std::vector<QueryDoubleLog::Planned>& planned = PlannedFor<Hit>(log);
    ++log.reusingCalls;
    // Stored in the collider field, so a planned hit must not use this value as its component:
    // written to the last entry, it would read as a mark.
    constexpr int32_t kUsedMark = -7;
    const int32_t length = results->GetLength();
    log.arrayLengths.push_back(length);
    // Has to be read before the fill below, which may overwrite the last entry. The length test
    // comes first so that an empty array, which has no last entry to look at, counts as fresh.
    log.freshArrays.push_back(length == 0 || results->Data()[length - 1].m_Collider != kUsedMark);
    log.lastDistance = distance;
    log.lastMask = mask;
    // The shorter of array and plan wins: three planned hits into an array of two writes two, and
    // two hits into an array of four leaves entries 2 and 3 alone.
    const int32_t count = std::min(results->GetLength(), static_cast<int32_t>(planned.size()));
    for (int32_t i = 0; i < count; ++i)
        FillTestHit(results->Data()[i], planned[static_cast<size_t>(i)]);
    // Only a partly filled array has a spare last entry to mark. With two hits in an array of
    // four, entry 3 gets the mark, and the next call with that array logs it as not fresh.
    if (count < length)
        results->Data()[length - 1].m_Collider = kUsedMark;
    // With three hits planned and room for two, this returns 3 when overstating and 2 otherwise;
    // two entries are written either way.
    return log.overstateCount ? static_cast<int32_t>(planned.size()) : count;
}

// The strings must match the method names registered in PhysicsQueryDoubles::Describe, because
// QueryDoublesScope finds the methods by them.
const char* DoubleFor(PhysicsQuerySlot slot)
{
    switch (slot)
    {
    case PhysicsQuerySlot::Raycast3DAll:
        return "RaycastAll";
    case PhysicsQuerySlot::Raycast3DNonAlloc:
        return "RaycastNonAlloc";
    case PhysicsQuerySlot::RayIntersectionAll2D:
        return "GetRayIntersectionAll";
    case PhysicsQuerySlot::RayIntersectionAll2DNonAlloc:
        return "GetRayIntersectionNonAlloc";
    default:
        return nullptr;
    }
}
} // namespace

managed::Ref<VeltoEngine::Component> TestHit::get_collider() const
{
    return ComponentWithId(m_Collider);
}

managed::Ref<VeltoEngine::Component> TestHit2D::get_collider() const
{
    return ComponentWithId(m_Collider);
}

// The fields are registered as private, so the properties are the public way to read a hit.
// Reading "collider" runs the id lookup; the other getters return the stored value.
void TestHit::Describe(managed::ClassBuilder<TestHit>& d)
{
    using namespace managed;
    d.Name("VeltoEngine.UITests", "TestHit", kDoublesAssembly);
    d.Field("m_Point", &TestHit::m_Point, kFieldPrivate);
    d.Field("m_Normal", &TestHit::m_Normal, kFieldPrivate);
    d.Field("m_Distance", &TestHit::m_Distance, kFieldPrivate);
    d.Field("m_Collider", &TestHit::m_Collider, kFieldPrivate);
    d.Property<&TestHit::get_point>("point");
    d.Property<&TestHit::get_normal>("normal");
    d.Property<&TestHit::get_distance>("distance");
    d.Property<&TestHit::get_collider>("collider");
}
MANAGED_CLASS_DEFINE(TestHit)

void TestHit2D::Describe(managed::ClassBuilder<TestHit2D>& d)
{
    using namespace managed;
    d.Name("VeltoEngine.UITests", "TestHit2D", kDoublesAssembly);
    d.Field("m_Point", &TestHit2D::m_Point, kFieldPrivate);
    d.Field("m_Normal", &TestHit2D::m_Normal, kFieldPrivate);
    d.Field("m_Distance", &TestHit2D::m_Distance, kFieldPrivate);
    d.Field("m_Collider", &TestHit2D::m_Collider, kFieldPrivate);
    d.Property<&TestHit2D::get_point>("point");
    d.Property<&TestHit2D::get_normal>("normal");
    d.Property<&TestHit2D::get_distance>("distance");
    d.Property<&TestHit2D::get_collider>("collider");
}
MANAGED_CLASS_DEFINE(TestHit2D)

QueryDoubleLog& QueryDoubles()
{
    // Built on the first call and kept for the rest of the run. Resetting assigns a new value to
    // this same object, so a reference a test holds to the log stays good, while references to
    // elements of its lists do not.
    static QueryDoubleLog s_Log;
    return s_Log;
}

// The ray is left unnamed because it has no influence: the planned hits come back wherever it
// points.
managed::Ref<managed::Array<TestHit>> PhysicsQueryDoubles::RaycastAll(VeltoEngine::Ray, float maxDistance, int32_t layerMask)
{
    return AnswerAll<TestHit>(maxDistance, layerMask);
}

int32_t PhysicsQueryDoubles::RaycastNonAlloc(VeltoEngine::Ray, managed::Array<TestHit>* results, float maxDistance, int32_t layerMask)
{
    // The hit type is deduced from the array's element type, and that type also selects the 3D
    // plan. AnswerAll needs it spelled out, since none of its arguments mention it.
    return AnswerInto(results, maxDistance, layerMask);
}

managed::Ref<managed::Array<TestHit2D>> PhysicsQueryDoubles::GetRayIntersectionAll(VeltoEngine::Ray, float distance, int32_t layerMask)
{
    return AnswerAll<TestHit2D>(distance, layerMask);
}

int32_t PhysicsQueryDoubles::GetRayIntersectionNonAlloc(VeltoEngine::Ray, managed::Array<TestHit2D>* results, float distance,
                                                        int32_t layerMask)
{
    return AnswerInto(results, distance, layerMask);
}

void PhysicsQueryDoubles::Describe(managed::ClassBuilder<PhysicsQueryDoubles>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine.UITests", "PhysicsQueryDoubles", kDoublesAssembly);
    d.Method<&PhysicsQueryDoubles::RaycastAll>("RaycastAll", kStatic).Params({"ray", "maxDistance", "layerMask"});
    d.Method<&PhysicsQueryDoubles::RaycastNonAlloc>("RaycastNonAlloc", kStatic).Params({"ray", "results", "maxDistance", "layerMask"});
    d.Method<&PhysicsQueryDoubles::GetRayIntersectionAll>("GetRayIntersectionAll", kStatic).Params({"ray", "distance", "layerMask"});
    d.Method<&PhysicsQueryDoubles::GetRayIntersectionNonAlloc>("GetRayIntersectionNonAlloc", kStatic)
        .Params({"ray", "results", "distance", "layerMask"});
}
MANAGED_CLASS_DEFINE(PhysicsQueryDoubles)

void EnsurePhysicsQueryDoubles()
{
    // The initialiser of a local static runs once, even with several threads, so later calls skip
    // the load.
    static const bool loaded = []
    {
        managed::LoadAssembly({kDoublesAssembly, &RegisterDoublesAssembly});
        return true;
    }();
    (void)loaded;
}

QueryDoublesScope::QueryDoublesScope(std::initializer_list<PhysicsQuerySlot> slots)
{
    // Comes before the slots are filled, as the methods looked up below belong to a class of this
    // assembly.
    EnsurePhysicsQueryDoubles();
    QueryDoubles() = QueryDoubleLog();
    m_Bindings = managed::New<PhysicsQueryBindings>("VeltoEngine.UITests.NoPhysics.dll", "VeltoEngine.UITests.NoPhysics2D.dll");
    // Only the listed slots receive a method, which lets a test choose which queries the bindings
    // find.
    for (PhysicsQuerySlot slot : slots)
        m_Bindings->SetSlotForTests(slot, PhysicsQueryDoubles::StaticClass()->FindMethod(DoubleFor(slot)));
    m_Previous = PhysicsQueryBindings::ReplaceInstanceForTests(m_Bindings.Get());
}

// Gives the former bindings back before the log is cleared, so neither planned hits nor counts
// carry over into the next test.
QueryDoublesScope::~QueryDoublesScope()
{
    PhysicsQueryBindings::ReplaceInstanceForTests(m_Previous.Get());
    QueryDoubles() = QueryDoubleLog();
}

PhysicsWorldScope::PhysicsWorldScope()
{
    PhysicMaterial::InitializeClass();
    PhysicsManager::InitializeClass();
    m_Manager = CreateObjectFromCode<PhysicsManager>();
    // Boxes moved by a test are where the queries look.
    m_Manager->SetAutoSyncTransforms(true);
    Collider::InitializeClass();
    Rigidbody::InitializeClass();
    GetMessageHandler().BuildSupportTable();
    m_Previous = PhysicsQueryBindings::ReplaceInstanceForTests(managed::New<PhysicsQueryBindings>().Get());
}

PhysicsWorldScope::~PhysicsWorldScope()
{
    PhysicsQueryBindings::ReplaceInstanceForTests(m_Previous.Get());
    // The list holds plain pointers, so a test must leave the destruction of its boxes to this
    // scope.
    for (GameObject* box : m_Boxes)
        DestroyObjectImmediate(box);
    Object::DeleteInstance(m_Manager);
    PhysicsManager::CleanupClass();
}

// Layer, position, collider and size are all set before Activate, so the box becomes active with
// its final values. The returned reference is good until the scope ends.
GameObject& PhysicsWorldScope::MakeBox(const char* name, const Vector3f& position, const Vector3f& size, uint32_t layer)
{
    GameObject& gameObject = MakeTestGameObject(name, false);
    gameObject.SetLayer(layer);
    gameObject.GetTransform().SetPosition(position);
    BoxCollider* box = CreateObjectFromCode<BoxCollider>();
    gameObject.AddComponentInternal(box);
    box->SetSize(size);
    gameObject.Activate();
    m_Boxes.push_back(&gameObject);
    return gameObject;
}
} // namespace uitest
