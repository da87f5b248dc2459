/*
 * Solves one chain of a FABRIK tree as part of a larger solve, recursing through the children it
 * names by index. CheckValid comes first, then Initialize, then a forward stage and a backward
 * stage over the same chains array. The forward stage runs children before parent, as the parent's
 * target depends on where their first bones ended; the backward stage runs parent before children.
 */
#include "App/Posing/Components/FabrikRootChain.h"

#include <algorithm>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/String.h"

namespace Posing
{
using VeltoEngine::Vector3;

void FabrikRootChain::Describe(managed::ClassBuilder<FabrikRootChain>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "FabrikRootChain", kAppAssembly).Serializable();
    d.Field("chainComponent", &FabrikRootChain::chainComponent, kFieldPublic);
    d.Field("pull", &FabrikRootChain::pull, kFieldPublic);
    d.Field("pin", &FabrikRootChain::pin, kFieldPublic);
    d.Field("childIndices", &FabrikRootChain::childIndices, kFieldPublic);
    d.Method<&FabrikRootChain::CheckValid>("CheckValid").Params({"warningHandler"});
    d.Method<&FabrikRootChain::Initialize>("Initialize");
    d.Method<&FabrikRootChain::ForwardStage>("ForwardStage").Params({"chains"});
    d.Method<&FabrikRootChain::BackwardStage>("BackwardStage").Params({"chains", "position"});
    d.Method<&FabrikRootChain::PulledTarget>("PulledTarget", kMethodPrivate).Params({"chains"});
}
MANAGED_CLASS_DEFINE(FabrikRootChain)

FabrikRootChain::FabrikRootChain() : childIndices(managed::NewArray<int32_t>(0)) {}

FabrikSolver& FabrikRootChain::Solver()
{
    return *chainComponent->solver;
}

bool FabrikRootChain::CheckValid(IkLogCallback* warningHandler)
{
    if (!IsPresent(chainComponent.Get()))
    {
        // Stays quiet once a warning has been shown, but the result is false either way.
        if (warningHandler != nullptr && !IkLog::get_warningShown())
            warningHandler->Invoke(managed::String::Create(KitTexts::kRootChainNoComponent).Get());
        return false;
    }
    return Solver().CheckValid(warningHandler != nullptr);
}

void FabrikRootChain::Initialize()
{
    // Dereferences the component without a test, so CheckValid must have passed.
    chainComponent->Disable();
}

// The recursion ends only at chains without children, so the child indices must not form a cycle.
void FabrikRootChain::ForwardStage(FabrikRootChainArray* chains)
{
    if (chains == nullptr)
        managed::RaiseNullReferenceException();
    const int32_t children = ChildCount();
    for (int32_t i = 0; i < children; ++i)
        (*chains)[ChildAt(i)]->ForwardStage(chains);
    const Vector3 target = children > 0 ? PulledTarget(chains) : Solver().targetPosition;
    Solver().SolveForwardPass(target);
}

// Example with pin 0.25, own target at x = 0 and children's first bones at x = 4 and x = 0, both
// with pull 1: the total is 2, each offset is halved, the pulled point is x = 2, and pin brings it
// back to 1.5.
Vector3 FabrikRootChain::PulledTarget(FabrikRootChainArray* chains)
{
    if (chains == nullptr)
        managed::RaiseNullReferenceException();
    const Vector3 own = Solver().targetPosition;
    // NaN counts as 0, as for every weight of the kit.
    const float keep = IkSolverBase::ClampWeight(pin);
    if (keep >= 1.0f)
        return own;
    const int32_t children = ChildCount();
    float total = 0.0f;
    for (int32_t i = 0; i < children; ++i)
        total += (*chains)[ChildAt(i)]->pull;
    // Written as a negation so that a NaN total also falls back to the own target.
    if (!(total > 0.0f))
        return own;
    Vector3 pulled = own;
    // Pulls that add up to less than 1 keep their plain strength: two pulls of 0.25 each move the
    // target a quarter of the way, not half.
    const float divisor = std::max(total, 1.0f);
    for (int32_t i = 0; i < children; ++i)
    {
        FabrikRootChain& child = *(*chains)[ChildAt(i)];
        // Offsets are measured from the own target, not from the running sum, so the order of the
        // children has no weight.
        const Vector3 toChild = (*child.Solver().bones)[0]->workPosition - own;
        pulled = pulled + toChild * (child.pull / divisor);
    }
    if (keep <= 0.0f)
        return pulled;
    return pulled + (own - pulled) * keep;
}

void FabrikRootChain::BackwardStage(FabrikRootChainArray* chains, Vector3 position)
{
    if (chains == nullptr)
        managed::RaiseNullReferenceException();
    FabrikSolver& solver = Solver();
    // Must precede the loop, since the children start from the end this pass produces.
    solver.SolveBackwardPass(position);
    const int32_t children = ChildCount();
    PointArray& bones = *solver.bones;
    // The transform as the pass wrote it, not the work position: without
    // limits the pass swings the bones, so the end lands where the rotations
    // put it.
    for (int32_t i = 0; i < children; ++i)
        (*chains)[ChildAt(i)]->BackwardStage(chains, bones[bones.GetLength() - 1]->transform->get_position());
}
} // namespace Posing
