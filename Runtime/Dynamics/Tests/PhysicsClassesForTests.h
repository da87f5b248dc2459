#pragma once

#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"

class PhysicsManager;
class PhysicMaterial;
class Rigidbody;
class Collider;
class BoxCollider;
class SphereCollider;
class CapsuleCollider;
class MeshCollider;
class Joint;
class FixedJoint;

// What RegisterPhysicsClasses registers, each class only when the registry
// does not hold it yet: another test set of the program (audio, the app's
// sets) may have registered the rigid body before.
inline void EnsurePhysicsModuleClassesForTests()
{
    VELTO_ENSURE_CLASS_FOR_TESTS(PhysicsManager, "Physics");
    VELTO_ENSURE_CLASS_FOR_TESTS(PhysicMaterial, "Physics");
    VELTO_ENSURE_CLASS_FOR_TESTS(Rigidbody, "Physics");
    VELTO_ENSURE_CLASS_FOR_TESTS(Collider, "Physics");
    VELTO_ENSURE_CLASS_FOR_TESTS(BoxCollider, "Physics");
    VELTO_ENSURE_CLASS_FOR_TESTS(SphereCollider, "Physics");
    VELTO_ENSURE_CLASS_FOR_TESTS(CapsuleCollider, "Physics");
    VELTO_ENSURE_CLASS_FOR_TESTS(MeshCollider, "Physics");
    VELTO_ENSURE_CLASS_FOR_TESTS(Joint, "Physics");
    VELTO_ENSURE_CLASS_FOR_TESTS(FixedJoint, "Physics");
}
