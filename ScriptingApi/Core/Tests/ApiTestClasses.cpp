#include "ScriptingApi/Core/Tests/ApiTestClasses.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"

namespace apitest
{
void IHoverable::Describe(managed::ClassBuilder<IHoverable>& d)
{
    d.Name("Game", "IHoverable", kApiTestAssembly);
}
MANAGED_CLASS_DEFINE(IHoverable)

void HoverScript::Describe(managed::ClassBuilder<HoverScript>& d)
{
    d.Name("Game", "HoverScript", kApiTestAssembly).Implements<IHoverable>();
}
MANAGED_CLASS_DEFINE(HoverScript)

void PlainScript::Describe(managed::ClassBuilder<PlainScript>& d)
{
    d.Name("Game", "PlainScript", kApiTestAssembly);
}
MANAGED_CLASS_DEFINE(PlainScript)

void TestBehaviourShell::Describe(managed::ClassBuilder<TestBehaviourShell>& d)
{
    d.Name("VeltoEngine", "TestBehaviour", kTestsModuleAssembly).Implements<IHoverable>();
}
MANAGED_CLASS_DEFINE(TestBehaviourShell)

void RegisterApiTestAssembly(managed::Image& image)
{
    image.Register<IHoverable>();
    image.Register<HoverScript>();
    image.Register<PlainScript>();
}

void RegisterTestsModule(managed::Image& image)
{
    image.Register<TestBehaviourShell>();
}
} // namespace apitest
