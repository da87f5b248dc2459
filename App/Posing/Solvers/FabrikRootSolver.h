#pragma once

#include <cstdint>
#include <string>

#include "App/Posing/Components/FabrikRootChain.h"
#include "App/Posing/Solvers/IkPoints.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
// Solves a tree of FABRIK chains that hang from one shared root transform
// (several limbs or tentacles from one body). Each iteration runs the
// forward stage of every top chain (children first), moves the root to the
// pull-weighted centroid of the top chains' first bones, and runs the
// backward stage of every top chain from there. The chains' own components
// are disabled at set-up: this solver updates their solvers.
class FabrikRootSolver final : public IkSolverBase
{
    MANAGED_CLASS(FabrikRootSolver, IkSolverBase)

public:
    FabrikRootSolver();

    bool CheckValid(bool log) override;
    // The chains' points, chain by chain.
    managed::Ref<PointBaseArray> CollectPoints() override;
    managed::Ref<IkPointBase> FindPoint(VeltoEngine::Transform* bone) override;
    void FixTransforms() override;
    void StoreDefaultLocalState() override;

    // No chain lists the chain at index as a child.
    bool IsTopChain(int32_t index);
    // Where the top chains pull the root, held back toward the root by
    // rootHold.
    VeltoEngine::Vector3 ComputeRootCentroid();

    int32_t iterations = 4;
    float rootHold = 0.0f;
    managed::Ref<FabrikRootChainArray> chains;
    bool restingAtZeroWeight = false;
    managed::Ref<managed::Array<bool>> isTopChain;
    VeltoEngine::Vector3 rootRestLocalPosition{0.0f, 0.0f, 0.0f};

protected:
    void OnInitialize() override;
    void OnUpdate() override;

private:
    int32_t ChainCount() const { return chains ? chains->GetLength() : 0; }
    // The solver of chain i, or null when the chain or its component is
    // missing (a set-up that is not valid).
    FabrikSolver* ChainSolverOrNull(int32_t i);
    // Steps of the check: the child indices of every chain, and loops among
    // them.
    bool CheckChildIndices(bool log);
    bool CheckNoLoops(bool log);
    // The name of chain i's component.
    std::string ChainName(int32_t i);
};
} // namespace Posing
