#pragma once

// Registration of the physics module's classes; the engine's class
// registration list calls each with its module name ("Physics").
void RegisterClass_PhysicsManager(const char* moduleName);
void RegisterClass_PhysicMaterial(const char* moduleName);
void RegisterClass_Rigidbody(const char* moduleName);
void RegisterClass_Collider(const char* moduleName);
void RegisterClass_BoxCollider(const char* moduleName);
void RegisterClass_SphereCollider(const char* moduleName);
void RegisterClass_CapsuleCollider(const char* moduleName);

// Every physics class above, in module "Physics": for programs that use the
// module without the engine's full class list (tests, benchmarks), before
// InitializeTypeRegistry.
void RegisterPhysicsClasses();
