/*
 * Puts a full-body solver on a figure and keeps the bone set it was built from, so that set-up can
 * be repeated. SetReferences is the common path: it stores the set and passes it to the solver,
 * which lays out its chains, effectors and mappings from it. Reinitiate takes that path again with
 * what is already kept, while AutoDetectReferences starts from a new set and a newly chosen root
 * node.
 */
#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/ScriptAttributes.h"

namespace Posing
{
using managed::Ref;
using VeltoEngine::Transform;

void FullBodyBipedIkComponent::Describe(managed::ClassBuilder<FullBodyBipedIkComponent>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "FullBodyBipedIkComponent", kAppAssembly)
        .Flags(kTypeSealed)
        .Attribute<VeltoEngine::AddComponentMenu>("Full Body Biped IK");
    d.Field("references", &FullBodyBipedIkComponent::references, kFieldPublic);
    d.Field("solver", &FullBodyBipedIkComponent::solver, kFieldPublic);
    d.Method<&FullBodyBipedIkComponent::GetSolver>("GetSolver", kMethodPublic | kMethodVirtual);
    d.Method<&FullBodyBipedIkComponent::SetReferences>("SetReferences").Params({"references", "rootNode"});
    d.Method<&FullBodyBipedIkComponent::Reinitiate>("Reinitiate").Attribute<VeltoEngine::ContextMenu>("Reinitiate");
    d.Method<&FullBodyBipedIkComponent::AutoDetectReferences>("AutoDetectReferences")
        .Attribute<VeltoEngine::ContextMenu>("Auto-detect References");
    d.Method<&FullBodyBipedIkComponent::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&FullBodyBipedIkComponent::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(FullBodyBipedIkComponent)

FullBodyBipedIkComponent::FullBodyBipedIkComponent() : references(managed::New<BipedBoneSet>()), solver(managed::New<FullBodySolver>()) {}

Ref<IkSolverBase> FullBodyBipedIkComponent::GetSolver()
{
    return solver;
}

void FullBodyBipedIkComponent::SetReferences(BipedBoneSet* bones, Transform* rootNode)
{
    references = bones;
    solver->SetToReferences(bones, rootNode);
}

void FullBodyBipedIkComponent::Reinitiate()
{
    // Passing the solver's own root node keeps a choice made by hand; the solver detects one only
    // when that node is absent.
    SetReferences(references.Get(), solver->rootNode.Get());
}

void FullBodyBipedIkComponent::AutoDetectReferences()
{
    // A new set, so whoever still holds the previous one does not see it change.
    references = managed::New<BipedBoneSet>();
    BipedDetectOptions options;
    options.includeLegParentInSpine = true;
    options.detectEyes = false;
    BipedBoneSet::AutoDetect(references, TransformOf(this).Get(), options);
    // The detected node replaces any earlier choice, which Reinitiate would have kept. It is
    // worked out from the set's bones, so the set must be filled first.
    solver->rootNode = FullBodySolver::DetectRootNode(references.Get());
    solver->SetToReferences(references.Get(), solver->rootNode.Get());
}

void FullBodyBipedIkComponent::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kFullBodyBipedIkManualUrl).Get());
}

void FullBodyBipedIkComponent::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kFullBodyBipedIkReferenceUrl).Get());
}
} // namespace Posing
