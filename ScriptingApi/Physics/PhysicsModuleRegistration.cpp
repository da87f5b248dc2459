#include "Host/ManagedRuntime/Image.h"
#include "ScriptingApi/Physics/Collision.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"
#include "ScriptingApi/Physics/PhysicsModule.h"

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
}
} // namespace

const managed::AssemblyRegistration kPhysicsModuleRegistration = {kPhysicsModuleAssembly, &RegisterPhysicsModuleClasses};
} // namespace VeltoEngine
