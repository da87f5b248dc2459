#pragma once

#include <cstdint>

#include "App/Posing/FullBody/LimbBendConstraint.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Solvers/IkPoints.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassOf.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Interface.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
// How a push or reach factor k is shaped: k, k squared or k cubed; any
// other value acts as Linear.
enum class ResponseCurve : int32_t
{
    Linear = 0,
    Squared = 1,
    Cubed = 2,
};
} // namespace Posing

MANAGED_ENUM(Posing::ResponseCurve)

namespace Posing
{
class IkSolverBase;
class BodyChain;
class ChainDistanceConstraint;

using IkNodeArray = managed::Array<managed::Ref<IkNode>>;
using BodyChainArray = managed::Array<managed::Ref<BodyChain>>;
using ChainDistanceConstraintArray = managed::Array<managed::Ref<ChainDistanceConstraint>>;

// What a distance constraint asks of the solver that owns the chains: the
// first chain with a node on the bone, or null. The full-body solver
// answers it; a solver without it has no chains to offer.
class IBodyChainLookup : public managed::Interface
{
    MANAGED_INTERFACE(IBodyChainLookup)

    virtual managed::Ref<BodyChain> GetChain(VeltoEngine::Transform* bone) = 0;
};

// Keeps the distance between the first nodes of two chains (a shoulder and
// the opposite hip, the two shoulders), yielding by its elasticity when
// squeezed or stretched.
class ChainDistanceConstraint : public managed::Object
{
    MANAGED_CLASS(ChainDistanceConstraint, managed::Object)

public:
    ChainDistanceConstraint() = default;
    ChainDistanceConstraint(VeltoEngine::Transform* firstBone, VeltoEngine::Transform* secondBone, float compress, float stretch);

    // Finds the chains through the solver's chain lookup: a solver without
    // one, or a bone in no chain, raises the null-reference failure.
    void Initiate(IkSolverBase* solver);
    // The rest distance and the shares of the read pose.
    void Prepare();
    void Solve();

    float get_RestDistance() const { return restDistance; }
    bool get_Rigid() const { return rigid; }

    float compressElasticity = 0.0f;
    float stretchElasticity = 0.0f;
    managed::Ref<VeltoEngine::Transform> bone1;
    managed::Ref<VeltoEngine::Transform> bone2;
    float restDistance = 0.0f;
    bool rigid = false;
    float shareOfFirst = 0.0f;
    float shareOfSecond = 0.0f;
    managed::Ref<IkNode> node1;
    managed::Ref<IkNode> node2;
    managed::Ref<BodyChain> chain1;
    managed::Ref<BodyChain> chain2;
};

// A short run of the full-body solver's nodes (one for the body, three for
// an arm or a leg) in a tree of chains addressed by index in the solver's
// chain array. The steps of one solve run from the root chain into the
// children: push and reach, the trigonometric placement of the middle
// joint, the pass from the ends to the root in which children pull their
// parent, and the pass back in which root lengths and distance constraints
// are restored.
class BodyChain : public managed::Object
{
    MANAGED_CLASS(BodyChain, managed::Object)

public:
    BodyChain();
    BodyChain(float pin, float pull, TransformArray* bones);

    // One new node per bone, in order.
    void SetBones(TransformArray* bones);
    // The first failure goes to the warning callback (none: silent).
    bool CheckValid(IkLogCallback* warning);
    void Initiate(IkSolverBase* solver, BodyChainArray* chains);
    void ReadPose(BodyChainArray* chains, bool fullBody);

    // The offset given to the first node (zero when it did not push).
    VeltoEngine::Vector3 Push(BodyChainArray* chains);
    void Reach(BodyChainArray* chains);
    void SolveTrigonometric(BodyChainArray* chains, bool useBendConstraint);
    void SolveEndToRoot(BodyChainArray* chains);
    void SolveRootToEnd(int32_t iterations, BodyChainArray* chains, VeltoEngine::Vector3 startPosition);

    float pinWeight = 0.0f;
    float pullWeight = 1.0f;
    float pushStrength = 0.0f;
    float parentPushShare = 0.0f;
    float reachStrength = 0.1f;
    ResponseCurve reachCurve = ResponseCurve::Squared;
    ResponseCurve pushCurve = ResponseCurve::Squared;
    managed::Ref<IkNodeArray> nodes;
    managed::Ref<managed::Array<int32_t>> childIndices;
    managed::Ref<ChainDistanceConstraintArray> distanceConstraints;
    managed::Ref<LimbBendConstraint> bendConstraint;
    float rootLength = 0.0f;
    bool initiated = false;
    float length = 0.0f;
    float readSpan = 0.0f;
    float reachForce = 0.0f;
    float childPullSum = 0.0f;
    managed::Ref<managed::Array<float>> childShares;
    float upperLengthSq = 0.0f;
    float lowerLengthSq = 0.0f;
    float lengthSqDifference = 0.0f;

private:
    void ComputeLengths(BodyChainArray* chains);
    void ReachFromEnd(VeltoEngine::Vector3 position);
    void ReachFromRoot(VeltoEngine::Vector3 position);
    void SolveSpacing(BodyChainArray* chains);
    void SolveDistanceConstraints();
    static void SolveLinearConstraint(IkNode* first, IkNode* second, float share, float distance);
    // Where the middle joint goes, from the first node, for a first-to-end
    // line of the given direction and length bent toward bendDirection.
    VeltoEngine::Vector3 GetBendPointOffset(VeltoEngine::Vector3 lineDirection, VeltoEngine::Vector3 bendDirection, float distance) const;

    IkNode* Node(int32_t i) const;
    IkNode* LastNode() const;
    BodyChain* Child(BodyChainArray* chains, int32_t i) const;
};
} // namespace Posing
