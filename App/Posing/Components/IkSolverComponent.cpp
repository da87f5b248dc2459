/*
 * Ties the base's schedule to the one solver a component owns, and defines the trigonometric
 * component on top of that. Each hook fetches the solver through CheckedSolver, and so through the
 * subclass's GetSolver, then lets the solver's own initialized state decide whether to set up,
 * solve, restore or do nothing. The concrete component only has to create a solver and return it.
 */
#include "App/Posing/Components/IkSolverComponent.h"

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/ScriptAttributes.h"

namespace Posing
{
using managed::Ref;

void IkSolverComponent::Describe(managed::ClassBuilder<IkSolverComponent>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "IkSolverComponent", kAppAssembly);
    d.Method<&IkSolverComponent::GetSolver>("GetSolver", kMethodPublic | kMethodVirtual | kMethodAbstract);
    d.Method<&IkSolverComponent::OnSetUpSolver>("OnSetUpSolver", kMethodFamily | kMethodVirtual);
    d.Method<&IkSolverComponent::OnSolve>("OnSolve", kMethodFamily | kMethodVirtual);
    d.Method<&IkSolverComponent::OnRestoreBones>("OnRestoreBones", kMethodFamily | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(IkSolverComponent)

Ref<IkSolverBase> IkSolverComponent::CheckedSolver()
{
    Ref<IkSolverBase> solver = GetSolver();
    // A null solver is possible even though the concrete component creates one, since its solver
    // field is public and can be cleared.
    if (solver == nullptr)
        managed::RaiseNullReferenceException();
    return solver;
}

void IkSolverComponent::OnSetUpSolver()
{
    Ref<IkSolverBase> solver = CheckedSolver();
    // Makes repeated calls possible: SetUp, OnSolve and outside callers of InitializeSolver all
    // arrive here, and a solver that is already set up keeps its state.
    if (solver->get_IsInitialized())
        return;
    solver->Initialize(TransformOf(this).Get());
}

void IkSolverComponent::OnSolve()
{
    Ref<IkSolverBase> solver = CheckedSolver();
    // Goes through InitializeSolver, and so through the virtual hook, so that a subclass's own
    // set-up also applies to this late attempt.
    if (!solver->get_IsInitialized())
        InitializeSolver();
    // Asked a second time because the set-up call returns nothing; the solver's state is the only
    // sign that it failed, and this solve is then skipped.
    if (!solver->get_IsInitialized())
        return;
    solver->Update();
}

void IkSolverComponent::OnRestoreBones()
{
    Ref<IkSolverBase> solver = CheckedSolver();
    // The restore can be scheduled before the solver has any bones, for instance after a failed
    // set-up, and there is then no default pose to write back.
    if (solver->get_IsInitialized())
        solver->FixTransforms();
}

void TrigonometricIkComponent::Describe(managed::ClassBuilder<TrigonometricIkComponent>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "TrigonometricIkComponent", kAppAssembly).Attribute<VeltoEngine::AddComponentMenu>("Trigonometric IK");
    d.Field("solver", &TrigonometricIkComponent::solver, kFieldPublic);
    d.Method<&TrigonometricIkComponent::GetSolver>("GetSolver", kMethodPublic | kMethodVirtual);
    d.Method<&TrigonometricIkComponent::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&TrigonometricIkComponent::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(TrigonometricIkComponent)

TrigonometricIkComponent::TrigonometricIkComponent() : solver(managed::New<ThreeBoneSolver>()) {}

// Returned under the base type, which is all the hooks above need; code that wants the three-bone
// settings uses the field instead.
Ref<IkSolverBase> TrigonometricIkComponent::GetSolver()
{
    return solver;
}

void TrigonometricIkComponent::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kTrigonometricIkManualUrl).Get());
}

void TrigonometricIkComponent::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kTrigonometricIkReferenceUrl).Get());
}
} // namespace Posing
