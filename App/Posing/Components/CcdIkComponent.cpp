/*
 * Describes the CCD component to the managed runtime, creates its solver on construction and opens
 * its two help pages from context menu entries.
 */
#include "App/Posing/Components/CcdIkComponent.h"

#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/ScriptAttributes.h"

namespace Posing
{
void CcdIkComponent::Describe(managed::ClassBuilder<CcdIkComponent>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "CcdIkComponent", kAppAssembly).Attribute<VeltoEngine::AddComponentMenu>("CCD IK");
    // Typed as CcdSolver, so code holding the component can reach that solver's own members, which
    // GetSolver's base type hides.
    d.Field("solver", &CcdIkComponent::solver, kFieldPublic);
    d.Method<&CcdIkComponent::GetSolver>("GetSolver", kMethodPublic | kMethodVirtual);
    d.Method<&CcdIkComponent::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&CcdIkComponent::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(CcdIkComponent)

CcdIkComponent::CcdIkComponent() : solver(managed::New<CcdSolver>()) {}

managed::Ref<IkSolverBase> CcdIkComponent::GetSolver()
{
    // Hands out the component's own solver as its base type, not a copy, so changes made through
    // the result affect this component.
    return solver;
}

void CcdIkComponent::OpenUserManual()
{
    // The temporary managed string stays referenced until OpenURL returns.
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kCcdIkManualUrl).Get());
}

void CcdIkComponent::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kCcdIkReferenceUrl).Get());
}
} // namespace Posing
