#pragma once

#include <cstdint>

#include "App/Posing/FullBody/BodyChain.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Interface.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"

namespace Posing
{
class IkSolverBase;

// What the interaction code asks of the full-body solver: the effector of a
// kind (0 the body, 1 to 4 the starts of the four limb chains, 5 to 8 their
// ends) and the chain that kind pulls (0 the body chain, 1 and 5 the first
// limb's, and so on), null for any other kind. The full-body solver answers
// it; a solver without it offers no effector, so the interaction code
// writes nothing to it.
class IEffectorLookup : public managed::Interface
{
    MANAGED_INTERFACE(IEffectorLookup)

    virtual managed::Ref<FullBodyEffector> GetEffectorOfKind(int32_t kind) = 0;
    virtual managed::Ref<BodyChain> GetChainOfEffectorKind(int32_t kind) = 0;
};

// The solver's effector and chain of the kind; null for a missing solver, a
// solver without the lookup or a kind it does not have.
managed::Ref<FullBodyEffector> EffectorOfKind(IkSolverBase* solver, int32_t kind);
managed::Ref<BodyChain> ChainOfEffectorKind(IkSolverBase* solver, int32_t kind);
} // namespace Posing
