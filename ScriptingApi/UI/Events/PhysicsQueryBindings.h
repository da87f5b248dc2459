#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Object.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Vector.h"

// The physics queries the toolkit uses, bound once at run time from the
// managed metadata of the physics modules, so that the toolkit builds and
// runs without them: a slot stays empty when its module (or the query) is
// not there, and every caller tests the slot before calling it. The hit
// records are read through their own accessors (point, normal, distance,
// collider), found in the record's class.
namespace VeltoEngine::UIEvents
{
enum class PhysicsQuerySlot : int32_t
{
    Raycast3D = 0,
    Raycast3DAll = 1,
    Raycast2D = 2,
    RayIntersectionAll2D = 3,
    RayIntersectionAll2DNonAlloc = 4,
    Raycast3DNonAlloc = 5,
};

// One hit record of a bound query, read through its class's accessors.
struct PhysicsHit
{
    Vector3 point{};
    Vector3 normal{};
    float distance = 0.0f;
};

class PhysicsQueryBindings final : public managed::Object
{
    MANAGED_CLASS(PhysicsQueryBindings, managed::Object)

public:
    static constexpr int32_t kSlotCount = 6;
    static constexpr const char* kPhysicsAssembly = "VeltoEngine.PhysicsModule.dll";
    static constexpr const char* kPhysics2DAssembly = "VeltoEngine.Physics2DModule.dll";

    // Binds every slot from the class "VeltoEngine.Physics" of the first
    // assembly and "VeltoEngine.Physics2D" of the second: a query is found by
    // name and parameter classes; one found with other parameter or result
    // classes raises System.InvalidCastException; an assembly, class or query
    // that is not there leaves its slots empty, silently.
    PhysicsQueryBindings(const char* physicsAssembly, const char* physics2DAssembly);
    PhysicsQueryBindings() : PhysicsQueryBindings(kPhysicsAssembly, kPhysics2DAssembly) {}

    // Made on first use with the physics modules' own assemblies.
    static managed::Ref<PhysicsQueryBindings> get_instance();

    bool HasSlot(PhysicsQuerySlot slot) const { return GetSlot(slot) != nullptr; }
    const managed::Method* GetSlot(PhysicsQuerySlot slot) const { return const_cast<PhysicsQueryBindings*>(this)->SlotField(slot); }
    // The class of the slot's hit records; null for an empty slot.
    const managed::Class* GetHitClass(PhysicsQuerySlot slot) const;

    // The six queries; each raises the query's own exception. The caller has
    // tested the slot.
    bool Raycast3D(Ray ray, void* hit, float maxDistance, int32_t layerMask) const;
    managed::Ref<managed::ArrayBase> Raycast3DAll(Ray ray, float maxDistance, int32_t layerMask) const;
    managed::Ref<managed::Object> Raycast2D(Vector2 origin, Vector2 direction, float distance, int32_t layerMask) const;
    managed::Ref<managed::ArrayBase> RayIntersectionAll2D(Ray ray, float distance, int32_t layerMask) const;
    int32_t RayIntersectionAll2DNonAlloc(Ray ray, managed::ArrayBase* hits, float distance, int32_t layerMask) const;
    int32_t Raycast3DNonAlloc(Ray ray, managed::ArrayBase* hits, float maxDistance, int32_t layerMask) const;

    // A hit record of a bound query's class (at `hit`, as in an array of
    // them): its point, normal and distance (2D vectors with z 0), and the
    // game object of its collider (null when the collider is gone).
    static PhysicsHit ReadHit(const managed::Class* hitClass, const void* hit);
    static managed::Ref<GameObject> ReadHitGameObject(const managed::Class* hitClass, const void* hit);

    // Tests only: a described static method in a slot (checked as a found
    // query is), or null to empty it; and another object as the instance
    // (null makes the next use bind afresh), answering the one it replaced.
    void SetSlotForTests(PhysicsQuerySlot slot, const managed::Method* method);
    static managed::Ref<PhysicsQueryBindings> ReplaceInstanceForTests(PhysicsQueryBindings* instance);

private:
    const managed::Method*& SlotField(PhysicsQuerySlot slot);

    const managed::Method* m_Raycast3D = nullptr;
    const managed::Method* m_Raycast3DAll = nullptr;
    const managed::Method* m_Raycast2D = nullptr;
    const managed::Method* m_RayIntersectionAll2D = nullptr;
    const managed::Method* m_RayIntersectionAll2DNonAlloc = nullptr;
    const managed::Method* m_Raycast3DNonAlloc = nullptr;
};

class PhysicsQueryBindingsStatics final : public managed::Object
{
    MANAGED_CLASS(PhysicsQueryBindingsStatics, managed::Object)

public:
    void Initialize() {}

    managed::Ref<PhysicsQueryBindings> s_Instance;
};
} // namespace VeltoEngine::UIEvents
