#pragma once

#include <cstdint>

#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Vector.h"

// The shells of the engine's physics components. They hold no managed state:
// every member reads or writes the native component behind m_CachedPtr
// through its internal call, which raises System.NullReferenceException for
// a shell whose native object is gone.
namespace VeltoEngine
{
class Rigidbody;

// How a force is applied; the value passes through to the body.
enum class ForceMode : int32_t
{
    Force = 0,
    Impulse = 1,
    VelocityChange = 2,
    Acceleration = 5,
};

// The body's axis locks; the bits pass through to the body.
enum class RigidbodyConstraints : int32_t
{
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};

} // namespace VeltoEngine

MANAGED_ENUM(VeltoEngine::ForceMode)
MANAGED_ENUM(VeltoEngine::RigidbodyConstraints)

namespace VeltoEngine
{
// A physic material asset: the friction and bounce a collider's surface
// takes (its settings are read and written natively).
class PhysicMaterial final : public Object
{
    MANAGED_CLASS(PhysicMaterial, Object)
};

class Collider : public Component
{
    MANAGED_CLASS(Collider, Component)

public:
    bool get_enabled();
    void set_enabled(bool value);
    // The body whose actor holds the shape, or null.
    managed::Ref<Rigidbody> get_attachedRigidbody();
    bool get_isTrigger();
    Bounds get_bounds();
    // By the material's instance id (0 for null).
    void set_material(Object* value);
};

class BoxCollider : public Collider
{
    MANAGED_CLASS(BoxCollider, Collider)

public:
    void set_center(Vector3 value);
    void set_size(Vector3 value);
};

class CapsuleCollider : public Collider
{
    MANAGED_CLASS(CapsuleCollider, Collider)

public:
    Vector3 get_center();
    void set_center(Vector3 value);
    float get_height();
    void set_height(float value);
};

// Its call stays unregistered until joints exist: every call raises
// System.MissingMethodException.
class Joint : public Component
{
    MANAGED_CLASS(Joint, Component)

public:
    void set_connectedBody(Rigidbody* value);
};

class Rigidbody : public Component
{
    MANAGED_CLASS(Rigidbody, Component)

public:
    Vector3 get_velocity();
    void set_velocity(Vector3 value);
    void set_angularVelocity(Vector3 value);
    bool get_isKinematic();
    void set_isKinematic(bool value);
    void set_freezeRotation(bool value);
    void set_constraints(RigidbodyConstraints value);
    Vector3 get_worldCenterOfMass();
    Vector3 get_position();
    void set_position(Vector3 value);
    Quaternion get_rotation();
    void set_rotation(Quaternion value);
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);
    Vector3 GetPointVelocity(Vector3 worldPoint);
    void AddForce(Vector3 force, ForceMode mode);
    // As with ForceMode.Force.
    void AddForceDefault(Vector3 force) { AddForce(force, ForceMode::Force); }
};
} // namespace VeltoEngine
