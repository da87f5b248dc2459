/*
 * Gives an aim solver a component to live on: the constructor makes one solver per instance, so
 * components don't share state. Describe publishes the solver field and the methods to the managed
 * side, with two context menu entries that open help pages.
 */
#include "App/Posing/Components/AimIkComponent.h"

#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/ScriptAttributes.h"

namespace Posing
{
void AimIkComponent::Describe(managed::ClassBuilder<AimIkComponent>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "AimIkComponent", kAppAssembly).Attribute<VeltoEngine::AddComponentMenu>("Aim IK");
    d.Field("solver", &AimIkComponent::solver, kFieldPublic);
    d.Method<&AimIkComponent::GetSolver>("GetSolver", kMethodPublic | kMethodVirtual);
    d.Method<&AimIkComponent::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&AimIkComponent::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(AimIkComponent)

AimIkComponent::AimIkComponent() : solver(managed::New<AimSolver>()) {}

// Hands out the component's own solver as the base type, not a copy, so changes made through the
// result take effect on this component.
managed::Ref<IkSolverBase> AimIkComponent::GetSolver()
{
    return solver;
}

void AimIkComponent::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kAimIkManualUrl).Get());
}

void AimIkComponent::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kAimIkReferenceUrl).Get());
}
} // namespace Posing
