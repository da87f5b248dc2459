#include "ScriptingApi/Core/EngineClasses.h"

#include "Host/ManagedRuntime/Describe.h"

namespace VeltoEngine
{
void Component::Describe(managed::ClassBuilder<Component>& d)
{
    d.Name("VeltoEngine", "Component", "VeltoEngine.CoreModule.dll");
}
MANAGED_CLASS_DEFINE(Component)

void Behaviour::Describe(managed::ClassBuilder<Behaviour>& d)
{
    d.Name("VeltoEngine", "Behaviour", "VeltoEngine.CoreModule.dll");
}
MANAGED_CLASS_DEFINE(Behaviour)

void MonoBehaviour::Describe(managed::ClassBuilder<MonoBehaviour>& d)
{
    d.Name("VeltoEngine", "MonoBehaviour", "VeltoEngine.CoreModule.dll");
}
MANAGED_CLASS_DEFINE(MonoBehaviour)

void GameObject::Describe(managed::ClassBuilder<GameObject>& d)
{
    d.Name("VeltoEngine", "GameObject", "VeltoEngine.CoreModule.dll").Flags(managed::kTypeSealed);
}
MANAGED_CLASS_DEFINE(GameObject)
} // namespace VeltoEngine
