/*
 * Registers the module's classes, structs and enums with a managed image, through a callback
 * stored next to the assembly name in one registration record.
 */
#include "Host/ManagedRuntime/Image.h"
#include "ScriptingApi/Physics/Collision.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"
#include "ScriptingApi/Physics/PhysicsModule.h"
#include "ScriptingApi/Physics/PhysicsQueries.h"

namespace VeltoEngine
{
namespace
{
// The assembly's classes; a new class joins at the end.
void RegisterPhysicsModuleClasses(managed::Image& image)
{
    image.Register<Collider>();
    image.Register<Rigidbody>();
    image.Register<ContactPoint>();
    image.Register<Collision>();
    image.Register<ForceMode>();
    image.Register<RigidbodyConstraints>();
    image.Register<BoxCollider>();
    image.Register<CapsuleCollider>();
    image.Register<Joint>();
    image.Register<QueryTriggerInteraction>();
    image.Register<RaycastHit>();
    image.Register<PhysicsScene>();
    image.Register<Physics>();
    image.Register<PhysicMaterial>();
}
} // namespace

// A const object at namespace scope has internal linkage by default; the extern declaration in
// PhysicsModule.h is what makes this one visible to other source files.
const managed::AssemblyRegistration kPhysicsModuleRegistration = {kPhysicsModuleAssembly, &RegisterPhysicsModuleClasses};
} // namespace VeltoEngine
