#pragma once

#include <cstdint>

#include "App/Posing/FullBody/BodyChain.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/LimbMapping.h"
#include "App/Posing/FullBody/SpineMapping.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Solvers/IkPoints.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Transform.h"

namespace Posing
{
using FullBodyEffectorArray = managed::Array<managed::Ref<FullBodyEffector>>;
using BoneMappingArray = managed::Array<managed::Ref<BoneMapping>>;
using LimbMappingArray = managed::Array<managed::Ref<LimbMapping>>;

// The generic full-body solver: a tree of body chains (chain 0 the root),
// effectors that pull their nodes, and the mappings that turn the solved
// nodes back into bones. One update reads the pose, iterates the chains
// toward the effectors, places the middle joints by their bend constraints
// and writes the pose, always in the same order, so that callers can set
// targets, weights and offsets, update, and read the result at once.
class FullBodySolverBase : public IkSolverBase, public IBodyChainLookup
{
    MANAGED_CLASS(FullBodySolverBase, IkSolverBase)

public:
    FullBodySolverBase();

    // The first effector on the bone, or null.
    managed::Ref<FullBodyEffector> GetEffector(VeltoEngine::Transform* bone);
    // The first chain with a node on the bone, or null.
    managed::Ref<BodyChain> GetChain(VeltoEngine::Transform* bone) override;

    bool CheckValid(bool log) override;
    // Every node of every chain, chain by chain, each once.
    managed::Ref<PointBaseArray> CollectPoints() override;
    managed::Ref<IkPointBase> FindPoint(VeltoEngine::Transform* bone) override;
    // The spine mapping's, the limb mappings', then the bone mappings'.
    void FixTransforms() override;
    void StoreDefaultLocalState() override;

    // The steps of one update, in the order OnUpdate runs them.
    virtual void ReadPose();
    virtual void Solve();
    virtual void ApplyBendConstraints();
    virtual void WritePose();

    int32_t iterations = 4;
    managed::Ref<BodyChainArray> chains;
    managed::Ref<FullBodyEffectorArray> effectors;
    managed::Ref<SpineMapping> spineMapping;
    managed::Ref<BoneMappingArray> boneMappings;
    managed::Ref<LimbMappingArray> limbMappings;
    managed::Ref<SolverUpdateHandler> beforeRead;
    managed::Ref<SolverUpdateHandler> beforeSolve;
    managed::Ref<SolverIterationHandler> beforeIteration;
    managed::Ref<SolverIterationHandler> afterIteration;
    managed::Ref<SolverUpdateHandler> beforeBend;
    managed::Ref<SolverUpdateHandler> beforeWrite;

protected:
    void OnInitialize() override;
    // A target weight of 0 (or NaN) only clears the effectors' offsets; so
    // does an update whose goals are not all finite, after a warning.
    void OnUpdate() override;

    // The arrays as the steps walk them (a missing one has no elements).
    int32_t ChainCount() const { return chains ? chains->GetLength() : 0; }
    int32_t EffectorCount() const { return effectors ? effectors->GetLength() : 0; }
    BodyChain& ChainAt(int32_t index) const { return *(*chains)[index]; }
    FullBodyEffector& EffectorAt(int32_t index) const { return *(*effectors)[index]; }

private:
    // The effectors' targets as they will be read (a target transform's
    // pose, else the position and rotation), their offsets, and the bend
    // goals, all finite; else a warning.
    bool UpdateGoalsAreFinite();
    // Every child index names a chain, and no chain is its own descendant
    // (the steps recurse through the children).
    bool ChainTreeIsValid(IkLogCallback* warning);
    void ClearEffectorOffsets();
    void UpdateEffectors(bool endEffectors);
    static void RaiseIteration(const managed::Ref<SolverIterationHandler>& handler, int32_t index);
};
} // namespace Posing
