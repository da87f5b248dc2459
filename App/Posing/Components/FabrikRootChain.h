#pragma once

#include <cstdint>

#include "App/Posing/Components/FabrikComponent.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Solvers/FabrikSolver.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
class FabrikRootChain;
using FabrikRootChainArray = managed::Array<managed::Ref<FabrikRootChain>>;

// One chain of a FABRIK root solver: a "FABRIK" component whose solver
// reaches along the chain, how strongly the chain pulls its parent (or the
// shared root) and keeps its own target against its children, and the
// chains, by index into the root solver's array, that continue it. The
// stages run over that tree: forward from the deepest chains up, each
// parent reaching for the point its children pull it to; backward from the
// root down, each child starting where its parent's last bone ended.
class FabrikRootChain final : public managed::Object
{
    MANAGED_CLASS(FabrikRootChain, managed::Object)

public:
    FabrikRootChain();

    // The component must be present and its solver's set-up valid; the
    // first fault goes to the handler when one is given (the solver's own
    // check then logs too), else nothing is composed.
    bool CheckValid(IkLogCallback* warningHandler);
    // Disables the component (setting it up first), so that only the root
    // solver solves its chain.
    void Initialize();
    // The children's stages first, then this chain's forward pass toward its
    // own target, or toward the point its children pull it to.
    void ForwardStage(FabrikRootChainArray* chains);
    // This chain's backward pass from the position, then each child's from
    // where this chain's last bone is now.
    void BackwardStage(FabrikRootChainArray* chains, VeltoEngine::Vector3 position);
    // The chain's target moved toward its children's first bones by their
    // pulls (never normalized below a total of 1), then back toward the own
    // target by pin.
    VeltoEngine::Vector3 PulledTarget(FabrikRootChainArray* chains);

    // The chain's solver; a missing component or solver raises the
    // null-reference failure.
    FabrikSolver& Solver();
    int32_t ChildCount() const { return childIndices ? childIndices->GetLength() : 0; }
    int32_t ChildAt(int32_t i) const { return (*childIndices)[i]; }

    managed::Ref<FabrikComponent> chainComponent;
    float pull = 1.0f;
    float pin = 1.0f;
    managed::Ref<managed::Array<int32_t>> childIndices;
};
} // namespace Posing
