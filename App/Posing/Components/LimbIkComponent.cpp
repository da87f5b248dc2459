/*
 * Registers the limb IK component with the managed runtime, creates a limb solver for each new
 * instance, and opens the manual and reference pages from two context-menu entries.
 */
#include "App/Posing/Components/LimbIkComponent.h"

#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/ScriptAttributes.h"

namespace Posing
{
void LimbIkComponent::Describe(managed::ClassBuilder<LimbIkComponent>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "LimbIkComponent", kAppAssembly).Attribute<VeltoEngine::AddComponentMenu>("Limb IK");
    d.Field("solver", &LimbIkComponent::solver, kFieldPublic);
    // Registered as virtual because it overrides the base component's GetSolver.
    d.Method<&LimbIkComponent::GetSolver>("GetSolver", kMethodPublic | kMethodVirtual);
    d.Method<&LimbIkComponent::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&LimbIkComponent::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(LimbIkComponent)

LimbIkComponent::LimbIkComponent() : solver(managed::New<LimbSolver>()) {}

managed::Ref<IkSolverBase> LimbIkComponent::GetSolver()
{
    // Returns the object the public field holds at this moment, typed as the solver base.
    // Assigning another solver to the field therefore changes what later calls return, and a
    // caller should not assume it is still the one built by the constructor.
    return solver;
}

void LimbIkComponent::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kLimbIkManualUrl).Get());
}

void LimbIkComponent::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kLimbIkReferenceUrl).Get());
}
} // namespace Posing
