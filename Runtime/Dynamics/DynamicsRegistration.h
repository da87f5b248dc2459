#pragma once

#include "Runtime/Misc/ModuleRegistration.h"

// Registration of the physics module's classes; the module's registration
// below adds each, called with its module name ("Physics").
void RegisterClass_PhysicsManager(const char* moduleName);
void RegisterClass_PhysicMaterial(const char* moduleName);
void RegisterClass_Rigidbody(const char* moduleName);
void RegisterClass_Collider(const char* moduleName);
void RegisterClass_BoxCollider(const char* moduleName);
void RegisterClass_SphereCollider(const char* moduleName);
void RegisterClass_CapsuleCollider(const char* moduleName);
void RegisterClass_MeshCollider(const char* moduleName);
void RegisterClass_Joint(const char* moduleName);
void RegisterClass_FixedJoint(const char* moduleName);

// Every physics class above, in module "Physics": for programs that use the
// module without the engine's full class list (tests, benchmarks), before
// InitializeTypeRegistry.
void RegisterPhysicsClasses();

// The module's start-up parts (its descriptor's STARTUP): the classes above
// under the engine module "Physics" (whose initialise and clean-up hand the
// script component the collision messages' managed records and take them
// back, PhysicsCollision.h), and the three physics systems of the player loop:
// "FixedUpdate/PhysicsFixedUpdate", "PreUpdate/PhysicsUpdate" and
// "EarlyUpdate/PhysicsResetInterpolatedTransformPosition".
void RegisterDynamicsModule(ModuleRegistration& registration);
