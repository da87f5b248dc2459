/*
 * Registers the look-at IK component with the managed runtime, creates a look-at solver for each
 * new instance, and opens the manual and reference pages from two context-menu entries.
 */
#include "App/Posing/Components/LookAtIkComponent.h"

#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/ScriptAttributes.h"

namespace Posing
{
void LookAtIkComponent::Describe(managed::ClassBuilder<LookAtIkComponent>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "LookAtIkComponent", kAppAssembly).Attribute<VeltoEngine::AddComponentMenu>("Look At IK");
    // Public under the name "solver"; this is the same reference that GetSolver hands out through
    // the base type.
    d.Field("solver", &LookAtIkComponent::solver, kFieldPublic);
    d.Method<&LookAtIkComponent::GetSolver>("GetSolver", kMethodPublic | kMethodVirtual);
    d.Method<&LookAtIkComponent::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&LookAtIkComponent::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(LookAtIkComponent)

LookAtIkComponent::LookAtIkComponent() : solver(managed::New<LookAtSolver>()) {}

managed::Ref<IkSolverBase> LookAtIkComponent::GetSolver()
{
    // No copy of the solver is made: changes made through the returned base reference act on the
    // object in the field, and replacing the field changes what later calls return.
    return solver;
}

void LookAtIkComponent::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kLookAtIkManualUrl).Get());
}

void LookAtIkComponent::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kLookAtIkReferenceUrl).Get());
}
} // namespace Posing
