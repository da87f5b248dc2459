/*
 * Describes the FABRIK component to the managed runtime, gives each instance its own solver and
 * opens the help pages from the context menu.
 */
#include "App/Posing/Components/FabrikComponent.h"

#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/ScriptAttributes.h"

namespace Posing
{
void FabrikComponent::Describe(managed::ClassBuilder<FabrikComponent>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "FabrikComponent", kAppAssembly).Attribute<VeltoEngine::AddComponentMenu>("FABRIK");
    // FabrikRootChain reads this field directly rather than calling GetSolver, because it needs
    // the FabrikSolver type to run the forward and backward passes separately.
    d.Field("solver", &FabrikComponent::solver, kFieldPublic);
    d.Method<&FabrikComponent::GetSolver>("GetSolver", kMethodPublic | kMethodVirtual);
    d.Method<&FabrikComponent::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&FabrikComponent::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(FabrikComponent)

FabrikComponent::FabrikComponent() : solver(managed::New<FabrikSolver>()) {}

managed::Ref<IkSolverBase> FabrikComponent::GetSolver()
{
    // The same object as the field, so what a root chain does to the solver is visible through
    // this result too.
    return solver;
}

void FabrikComponent::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kFabrikManualUrl).Get());
}

void FabrikComponent::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kFabrikReferenceUrl).Get());
}
} // namespace Posing
