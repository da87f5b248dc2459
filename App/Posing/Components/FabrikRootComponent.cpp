/*
 * Registers the component with the managed runtime and supplies its solver to the scheduling base.
 * The constructor creates the solver, GetSolver hands it out under its base type, and the
 * inherited hooks set up, solve and restore through that one accessor. Two context-menu entries
 * open documentation pages.
 */
#include "App/Posing/Components/FabrikRootComponent.h"

#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/ScriptAttributes.h"

namespace Posing
{
void FabrikRootComponent::Describe(managed::ClassBuilder<FabrikRootComponent>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "FabrikRootComponent", kAppAssembly).Attribute<VeltoEngine::AddComponentMenu>("FABRIK Root");
    // The solver field is public, so it can be replaced or cleared after construction; GetSolver
    // returns whatever it holds at the moment of the call.
    d.Field("solver", &FabrikRootComponent::solver, kFieldPublic);
    d.Method<&FabrikRootComponent::GetSolver>("GetSolver", kMethodPublic | kMethodVirtual);
    d.Method<&FabrikRootComponent::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&FabrikRootComponent::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(FabrikRootComponent)

FabrikRootComponent::FabrikRootComponent() : solver(managed::New<FabrikRootSolver>()) {}

managed::Ref<IkSolverBase> FabrikRootComponent::GetSolver()
{
    return solver;
}

void FabrikRootComponent::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kFabrikRootManualUrl).Get());
}

void FabrikRootComponent::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kFabrikRootReferenceUrl).Get());
}
} // namespace Posing
