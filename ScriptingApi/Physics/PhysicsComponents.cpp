#include "ScriptingApi/Physics/PhysicsComponents.h"

#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/Physics/PhysicsModule.h"

namespace VeltoEngine
{
void Collider::Describe(managed::ClassBuilder<Collider>& d)
{
    d.Name("VeltoEngine", "Collider", kPhysicsModuleAssembly);
}
MANAGED_CLASS_DEFINE(Collider)

void Rigidbody::Describe(managed::ClassBuilder<Rigidbody>& d)
{
    d.Name("VeltoEngine", "Rigidbody", kPhysicsModuleAssembly);
}
MANAGED_CLASS_DEFINE(Rigidbody)
} // namespace VeltoEngine
