#pragma once

#include <initializer_list>
#include <vector>

#include "Host/ManagedRuntime/Array.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Vector3.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/UI/Events/PhysicsQueryBindings.h"

class BoxCollider;
class PhysicsManager;

// Doubles of the physics queries for the toolkit's bindings, and the real
// physics world for tests that raycast through the physics module.
namespace uitest
{
// "VeltoEngine.UITests.TestHit": a 3D hit record; the collider is the
// component with the stored instance id.
struct TestHit
{
    MANAGED_STRUCT(TestHit)

    VeltoEngine::Vector3 get_point() const { return m_Point; }
    VeltoEngine::Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    managed::Ref<VeltoEngine::Component> get_collider() const;

    VeltoEngine::Vector3 m_Point{};
    VeltoEngine::Vector3 m_Normal{};
    float m_Distance = 0.0f;
    int32_t m_Collider = 0;
};

// "VeltoEngine.UITests.TestHit2D": a 2D hit record.
struct TestHit2D
{
    MANAGED_STRUCT(TestHit2D)

    VeltoEngine::Vector2 get_point() const { return m_Point; }
    VeltoEngine::Vector2 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    managed::Ref<VeltoEngine::Component> get_collider() const;

    VeltoEngine::Vector2 m_Point{};
    VeltoEngine::Vector2 m_Normal{};
    float m_Distance = 0.0f;
    int32_t m_Collider = 0;
};

// What the doubles answer (every planned hit, in order, the 3D queries from
// `hits` and the 2D ones from `hits2D`; the reusing forms write as many as
// fit) and what they were asked.
struct QueryDoubleLog
{
    struct Planned
    {
        float distance;
        VeltoEngine::Vector3 point;
        VeltoEngine::Vector3 normal;
        // The component whose game object was hit.
        int32_t component;
    };
    std::vector<Planned> hits;
    std::vector<Planned> hits2D;
    int allocatingCalls = 0;
    int reusingCalls = 0;
    // Per call of a reusing form: the array's length, and whether it is one
    // no reusing call has written before (the double marks the last entry
    // of an array it does not fill).
    std::vector<int32_t> arrayLengths;
    std::vector<bool> freshArrays;
    float lastDistance = 0.0f;
    int32_t lastMask = 0;
    // The reusing forms answer the planned count even when fewer fit.
    bool overstateCount = false;
};
QueryDoubleLog& QueryDoubles();

// "VeltoEngine.UITests.PhysicsQueryDoubles": the four hit-list queries over
// TestHit and TestHit2D.
class PhysicsQueryDoubles final : public managed::Object
{
    MANAGED_CLASS(PhysicsQueryDoubles, managed::Object)

public:
    static managed::Ref<managed::Array<TestHit>> RaycastAll(VeltoEngine::Ray ray, float maxDistance, int32_t layerMask);
    static int32_t RaycastNonAlloc(VeltoEngine::Ray ray, managed::Array<TestHit>* results, float maxDistance, int32_t layerMask);
    static managed::Ref<managed::Array<TestHit2D>> GetRayIntersectionAll(VeltoEngine::Ray ray, float distance, int32_t layerMask);
    static int32_t GetRayIntersectionNonAlloc(VeltoEngine::Ray ray, managed::Array<TestHit2D>* results, float distance, int32_t layerMask);
};

// Loads the doubles' assembly once.
void EnsurePhysicsQueryDoubles();

// While alive, the bindings' instance has the doubles in the given slots
// and every other slot empty; the log starts empty.
class QueryDoublesScope
{
public:
    explicit QueryDoublesScope(std::initializer_list<VeltoEngine::UIEvents::PhysicsQuerySlot> slots);
    ~QueryDoublesScope();
    QueryDoublesScope(const QueryDoublesScope&) = delete;
    QueryDoublesScope& operator=(const QueryDoublesScope&) = delete;

    VeltoEngine::UIEvents::PhysicsQueryBindings& Bindings() { return *m_Bindings; }

private:
    managed::Ref<VeltoEngine::UIEvents::PhysicsQueryBindings> m_Bindings;
    managed::Ref<VeltoEngine::UIEvents::PhysicsQueryBindings> m_Previous;
};

// While alive, a physics manager with its classes up (transforms pushed to
// the kit before each query), and the bindings' instance bound afresh from
// the loaded modules; the boxes made here go before the manager does.
class PhysicsWorldScope
{
public:
    PhysicsWorldScope();
    ~PhysicsWorldScope();
    PhysicsWorldScope(const PhysicsWorldScope&) = delete;
    PhysicsWorldScope& operator=(const PhysicsWorldScope&) = delete;

    // A box collider of the size on a new game object at the position, on
    // the layer.
    GameObject& MakeBox(const char* name, const Vector3f& position, const Vector3f& size, uint32_t layer = 0);

private:
    PhysicsManager* m_Manager = nullptr;
    std::vector<GameObject*> m_Boxes;
    managed::Ref<VeltoEngine::UIEvents::PhysicsQueryBindings> m_Previous;
};
} // namespace uitest
