/*
 * Solves a tree of bone chains by moving the nodes' work positions, while the transforms are only
 * read. Each BodyChain refers to its children by index into an array that the caller hands to the
 * passes, which recurse through it. Initiate sets up lengths and constraints, and ReadPose then
 * copies the pose and derives the shares and forces that the pushing, reaching, bending and
 * end-to-root and root-to-end passes use. ChainDistanceConstraint keeps the first nodes of two
 * chains apart at the distance they have in the pose.
 */
#include "App/Posing/FullBody/BodyChain.h"

#include <cmath>
#include <string>

#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "App/Posing/Solvers/FabrikSolver.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Quaternion.h"

void managed::ClassOf<Posing::ResponseCurve>::Describe(ClassBuilder<Posing::ResponseCurve>& d)
{
    d.Name(Posing::kPosingNamespace, "ResponseCurve", Posing::kAppAssembly).Defines(0, 2);
}
MANAGED_ENUM_DEFINE(Posing::ResponseCurve)

namespace Posing
{
using VeltoEngine::Mathf;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
Vector3 ChainAdd(Vector3 a, Vector3 b)
{
    return a + b;
}

Vector3 ChainSub(Vector3 a, Vector3 b)
{
    return a - b;
}

Vector3 ChainScale(Vector3 v, float f)
{
    return v * f;
}

bool ChainIsZero(Vector3 v)
{
    return v == Vector3::get_zero();
}

float ApplyResponseCurve(ResponseCurve curve, float k)
{
    switch (curve)
    {
    case ResponseCurve::Squared:
        return k * k;
    case ResponseCurve::Cubed:
        return k * k * k;
    default:
        return k;
    }
}

// The point on the line from the anchor toward p, the length away from it.
Vector3 ChainJoint(Vector3 p, Vector3 anchor, float length)
{
    return FabrikSolver::PlaceAtLength(p, anchor, length);
}
} // namespace

void ChainDistanceConstraint::Describe(managed::ClassBuilder<ChainDistanceConstraint>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "ChainDistanceConstraint", kAppAssembly).Serializable();
    d.Field("compressElasticity", &ChainDistanceConstraint::compressElasticity, kFieldPublic);
    d.Field("stretchElasticity", &ChainDistanceConstraint::stretchElasticity, kFieldPublic);
    d.Field("bone1", &ChainDistanceConstraint::bone1, kFieldPublic);
    d.Field("bone2", &ChainDistanceConstraint::bone2, kFieldPublic);
    // The rest distance, the shares and the links to nodes and chains are worked out by Initiate
    // and Prepare, so they are not saved.
    d.Field("restDistance", &ChainDistanceConstraint::restDistance, kFieldPrivate | kFieldNotSerialized);
    d.Field("rigid", &ChainDistanceConstraint::rigid, kFieldPrivate | kFieldNotSerialized);
    d.Field("shareOfFirst", &ChainDistanceConstraint::shareOfFirst, kFieldPrivate | kFieldNotSerialized);
    d.Field("shareOfSecond", &ChainDistanceConstraint::shareOfSecond, kFieldPrivate | kFieldNotSerialized);
    d.Field("node1", &ChainDistanceConstraint::node1, kFieldPrivate | kFieldNotSerialized);
    d.Field("node2", &ChainDistanceConstraint::node2, kFieldPrivate | kFieldNotSerialized);
    d.Field("chain1", &ChainDistanceConstraint::chain1, kFieldPrivate | kFieldNotSerialized);
    d.Field("chain2", &ChainDistanceConstraint::chain2, kFieldPrivate | kFieldNotSerialized);
    d.Property<&ChainDistanceConstraint::get_RestDistance>("RestDistance");
    d.Property<&ChainDistanceConstraint::get_Rigid>("Rigid");
    d.Method<&ChainDistanceConstraint::Initiate>("Initiate").Params({"solver"});
    d.Method<&ChainDistanceConstraint::Prepare>("Prepare");
    d.Method<&ChainDistanceConstraint::Solve>("Solve");
}
MANAGED_CLASS_DEFINE(ChainDistanceConstraint)

void IBodyChainLookup::Describe(managed::ClassBuilder<IBodyChainLookup>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "IBodyChainLookup", kAppAssembly);
    // The one thing a constraint asks of its solver: the chain that belongs to a bone.
    d.Method<&IBodyChainLookup::GetChain>("GetChain", kMethodPublic | kMethodVirtual | kMethodAbstract).Params({"bone"});
}
MANAGED_CLASS_DEFINE(IBodyChainLookup)

ChainDistanceConstraint::ChainDistanceConstraint(Transform* firstBone, Transform* secondBone, float compress, float stretch)
    : compressElasticity(compress), stretchElasticity(stretch), bone1(firstBone), bone2(secondBone)
{
}

void ChainDistanceConstraint::Initiate(IkSolverBase* solver)
{
    // The solver has to implement IBodyChainLookup, as the result is used without a check.
    const managed::Ref<IBodyChainLookup> lookup = managed::As<IBodyChainLookup>(solver);
    chain1 = lookup->GetChain(bone1.Get());
    chain2 = lookup->GetChain(bone2.Get());
    // The constraint acts on the first node of each chain found, whatever place the given bone has
    // in it.
    node1 = (*chain1->nodes)[0];
    node2 = (*chain2->nodes)[0];
    Prepare();
}

void ChainDistanceConstraint::Prepare()
{
    // Measured between the transforms, not the work positions, so node offsets do not change the
    // distance to be kept.
    restDistance = Vector3::Distance(node1->transform->get_position(), node2->transform->get_position());
    // Elasticities are 0..1 like weights, and clamped as they are read.
    const float compress = IkSolverBase::ClampWeight(compressElasticity);
    const float stretch = IkSolverBase::ClampWeight(stretchElasticity);
    if (compress <= 0.0f)
    {
        // Rigid only when neither elasticity gives way. With no compression but some stretch, the
        // pair shares corrections equally.
        rigid = stretch <= 0.0f;
        // The chain with the stronger pull moves less. Pull weights of 1 and 0.5 give 1 - (0.5 *
        // 0.5 + 0.5) = 0.25 for the first and 0.75 for the second; equal weights give a half each.
        shareOfFirst = rigid ? 1.0f - ((chain1->pullWeight - chain2->pullWeight) * 0.5f + 0.5f) : 0.5f;
    }
    else
    {
        rigid = false;
        shareOfFirst = 0.5f;
    }
    shareOfSecond = 1.0f - shareOfFirst;
}

// Moves both nodes along the line between them, toward the rest distance. It relies on the
// distance and shares of the last Prepare but reads the elasticities afresh.
void ChainDistanceConstraint::Solve()
{
    const float compress = IkSolverBase::ClampWeight(compressElasticity);
    const float stretch = IkSolverBase::ClampWeight(stretchElasticity);
    // Fully elastic both ways means there is nothing to hold.
    if (compress >= 1.0f && stretch >= 1.0f)
        return;
    const Vector3 span = ChainSub(node2->workPosition, node1->workPosition);
    const float distance = Vector3::Magnitude(span);
    // Nodes in the same place give no direction to part them along, and the division below would
    // be by zero.
    if (distance == 0.0f || distance == restDistance)
        return;
    float correction = 1.0f;
    if (!rigid)
        correction = distance > restDistance ? 1.0f - stretch : 1.0f - compress;
    // The factor is positive when stretched and negative when compressed, so one formula pulls
    // together and pushes apart. With rest 2, distance 3 and stretch elasticity 0.25, the offset
    // is 3 * (1 - 2/3) * 0.75 = 0.75 long, which leaves the nodes 2.25 apart.
    const Vector3 offset = ChainScale(span, (1.0f - restDistance / distance) * correction);
    node1->workPosition = ChainAdd(node1->workPosition, ChainScale(offset, shareOfFirst));
    node2->workPosition = ChainSub(node2->workPosition, ChainScale(offset, shareOfSecond));
}

void BodyChain::Describe(managed::ClassBuilder<BodyChain>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "BodyChain", kAppAssembly).Serializable();
    d.Field("pinWeight", &BodyChain::pinWeight, kFieldPublic);
    d.Field("pullWeight", &BodyChain::pullWeight, kFieldPublic);
    d.Field("pushStrength", &BodyChain::pushStrength, kFieldPublic);
    d.Field("parentPushShare", &BodyChain::parentPushShare, kFieldPublic);
    d.Field("reachStrength", &BodyChain::reachStrength, kFieldPublic);
    d.Field("reachCurve", &BodyChain::reachCurve, kFieldPublic);
    d.Field("pushCurve", &BodyChain::pushCurve, kFieldPublic);
    d.Field("nodes", &BodyChain::nodes, kFieldPublic);
    d.Field("childIndices", &BodyChain::childIndices, kFieldPublic);
    d.Field("distanceConstraints", &BodyChain::distanceConstraints, kFieldPublic);
    d.Field("bendConstraint", &BodyChain::bendConstraint, kFieldPublic);
    d.Field("rootLength", &BodyChain::rootLength, kFieldPublic | kFieldNotSerialized);
    // From here on the values are derived by Initiate and ReadPose and are not saved; rootLength
    // above is set by the parent chain.
    d.Field("initiated", &BodyChain::initiated, kFieldPrivate | kFieldNotSerialized);
    d.Field("length", &BodyChain::length, kFieldPrivate | kFieldNotSerialized);
    d.Field("readSpan", &BodyChain::readSpan, kFieldPrivate | kFieldNotSerialized);
    d.Field("reachForce", &BodyChain::reachForce, kFieldPrivate | kFieldNotSerialized);
    d.Field("childPullSum", &BodyChain::childPullSum, kFieldPrivate | kFieldNotSerialized);
    d.Field("childShares", &BodyChain::childShares, kFieldPrivate | kFieldNotSerialized);
    d.Field("upperLengthSq", &BodyChain::upperLengthSq, kFieldPrivate | kFieldNotSerialized);
    d.Field("lowerLengthSq", &BodyChain::lowerLengthSq, kFieldPrivate | kFieldNotSerialized);
    d.Field("lengthSqDifference", &BodyChain::lengthSqDifference, kFieldPrivate | kFieldNotSerialized);
    d.Method<&BodyChain::SetBones>("SetBones").Params({"bones"});
    d.Method<&BodyChain::CheckValid>("CheckValid").Params({"warning"});
    d.Method<&BodyChain::Initiate>("Initiate").Params({"solver", "chains"});
    d.Method<&BodyChain::ReadPose>("ReadPose").Params({"chains", "fullBody"});
    d.Method<&BodyChain::Push>("Push").Params({"chains"});
    d.Method<&BodyChain::Reach>("Reach").Params({"chains"});
    d.Method<&BodyChain::SolveTrigonometric>("SolveTrigonometric").Params({"chains", "useBendConstraint"});
    d.Method<&BodyChain::SolveEndToRoot>("SolveEndToRoot").Params({"chains"});
    d.Method<&BodyChain::SolveRootToEnd>("SolveRootToEnd").Params({"iterations", "chains", "startPosition"});
    d.Method<&BodyChain::ComputeLengths>("ComputeLengths", kMethodPrivate).Params({"chains"});
    d.Method<&BodyChain::ReachFromEnd>("ReachFromEnd", kMethodPrivate).Params({"position"});
    d.Method<&BodyChain::ReachFromRoot>("ReachFromRoot", kMethodPrivate).Params({"position"});
    d.Method<&BodyChain::SolveSpacing>("SolveSpacing", kMethodPrivate).Params({"chains"});
    d.Method<&BodyChain::SolveDistanceConstraints>("SolveDistanceConstraints", kMethodPrivate);
    d.Method<&BodyChain::SolveLinearConstraint>("SolveLinearConstraint", kMethodPrivate | kMethodStatic)
        .Params({"node1", "node2", "share", "distance"});
    d.Method<&BodyChain::GetBendPointOffset>("GetBendPointOffset", kMethodPrivate).Params({"direction", "bendDirection", "distance"});
}
MANAGED_CLASS_DEFINE(BodyChain)

BodyChain::BodyChain()
    : nodes(managed::NewArray<managed::Ref<IkNode>>(0)), childIndices(managed::NewArray<int32_t>(0)),
      distanceConstraints(managed::NewArray<managed::Ref<ChainDistanceConstraint>>(0)), bendConstraint(managed::New<LimbBendConstraint>()),
      childShares(managed::NewArray<float>(0))
{
}

BodyChain::BodyChain(float pin, float pull, TransformArray* bones) : BodyChain()
{
    pinWeight = pin;
    pullWeight = pull;
    SetBones(bones);
    childIndices = managed::NewArray<int32_t>(0);
}

IkNode* BodyChain::Node(int32_t i) const
{
    // The pointer is borrowed from the nodes array, which SetBones replaces, so it should not be
    // kept across that call.
    return (*nodes)[i].operator->();
}

IkNode* BodyChain::LastNode() const
{
    // Needs at least one node; CheckValid is what reports an empty chain.
    return Node(nodes->GetLength() - 1);
}

BodyChain* BodyChain::Child(BodyChainArray* chains, int32_t i) const
{
    // childIndices point into the array shared by the whole tree. The passes recurse through here,
    // so the indices must not form a loop.
    return (*managed::Ref<BodyChainArray>(chains))[(*childIndices)[i]].operator->();
}

// Builds a fresh node for each bone and puts the new array in place only when it is full. Offsets
// and weights set on the former nodes are not carried over.
void BodyChain::SetBones(TransformArray* bones)
{
    const managed::Ref<TransformArray> given(bones);
    const int32_t count = given->GetLength();
    managed::Ref<IkNodeArray> made = managed::NewArray<managed::Ref<IkNode>>(count);
    for (int32_t i = 0; i < count; ++i)
        (*made)[i] = managed::New<IkNode>((*given)[i].Get());
    nodes = made;
}

// Reports only the first problem it meets and then stops. A node without a bone fails just like a
// missing node.
bool BodyChain::CheckValid(IkLogCallback* warning)
{
    if (!nodes || nodes->GetLength() == 0)
    {
        IkLog::ReportToCallback(warning, KitTexts::kBodyChainNoNodes);
        return false;
    }
    for (const managed::Ref<IkNode>& node : *nodes)
    {
        if (node && IsPresent(node->transform.Get()))
            continue;
        IkLog::ReportToCallback(warning, KitTexts::kBodyChainMissingBone);
        return false;
    }
    return true;
}

// Sets up lengths, constraints and, for a chain of three nodes, the bend constraint. It is not
// recursive, so each chain needs its own call.
void BodyChain::Initiate(IkSolverBase* solver, BodyChainArray* chains)
{
    // Cleared first and set again on the last line, so a set-up that raises midway leaves
    // ReadPose, Reach and SolveTrigonometric returning at once.
    initiated = false;
    for (const managed::Ref<IkNode>& node : *nodes)
        node->workPosition = node->transform->get_position();
    ComputeLengths(chains);
    for (const managed::Ref<ChainDistanceConstraint>& constraint : *distanceConstraints)
        constraint->Initiate(solver);
    if (nodes->GetLength() == 3)
    {
        bendConstraint->SetBones(Node(0)->transform.Get(), Node(1)->transform.Get(), Node(2)->transform.Get());
        bendConstraint->Initiate(solver);
    }
    // One slot per child. SolveSpacing indexes it by child, so a change to childIndices calls for
    // another Initiate.
    childShares = managed::NewArray<float>(childIndices->GetLength());
    initiated = true;
}

// Measures the bones from the transforms, and does so again on every ReadPose, so bones whose
// lengths change while running are followed.
void BodyChain::ComputeLengths(BodyChainArray* chains)
{
    length = 0.0f;
    const int32_t count = nodes->GetLength();
    for (int32_t i = 0; i + 1 < count; ++i)
    {
        IkNode* node = Node(i);
        IkNode* next = Node(i + 1);
        node->length = Vector3::Distance(node->transform->get_position(), next->transform->get_position());
        length += node->length;
        // A bone of zero length ends the measuring at this node: later lengths, the children's
        // root lengths and the squares below keep their former values.
        if (node->length != 0.0f)
            continue;
        // Warns only in play and only while no warning has been shown, since this runs with every
        // pose read.
        if (!IkLog::get_warningShown() && VeltoEngine::Application::get_isPlaying())
        {
            const std::string text = std::string(KitTexts::kBodyChainSamePlaceBefore) +
                                     managed::String::ToUTF8(node->transform->get_name().Get()).c_str() + KitTexts::kBodyChainSamePlaceBetween +
                                     managed::String::ToUTF8(next->transform->get_name().Get()).c_str() + KitTexts::kBodyChainSamePlaceAfter;
            IkLog::Warn(managed::String::Create(text).Get(), node->transform.Get(), false);
        }
        return;
    }

    IkNode* last = LastNode();
    for (int32_t i = 0; i < childIndices->GetLength(); ++i)
    {
        BodyChain* child = Child(chains, i);
        // Stored in the child, as the gap between its first node and this chain's end. Parent and
        // child passes both use it to keep the two chains joined at that distance.
        child->rootLength = Vector3::Distance(child->Node(0)->transform->get_position(), last->transform->get_position());
        if (child->rootLength == 0.0f)
            return;
    }

    if (count == 3)
    {
        // The squares are kept for the triangle in GetBendPointOffset, so it does not have to work
        // them out each time.
        upperLengthSq = Node(0)->length * Node(0)->length;
        lowerLengthSq = Node(1)->length * Node(1)->length;
        lengthSqDifference = upperLengthSq - lowerLengthSq;
    }
}

// Takes the current pose as the starting point of a solve. It must run before the other passes,
// which go on from the work positions and use the values set here.
void BodyChain::ReadPose(BodyChainArray* chains, bool fullBody)
{
    if (!initiated)
        return;
    // Overwrites whatever the last solve left, so nothing builds up from frame to frame.
    for (const managed::Ref<IkNode>& node : *nodes)
        node->workPosition = ChainAdd(node->transform->get_position(), node->offset);
    ComputeLengths(chains);
    // Without the full body, only positions and lengths are fresh; the shares, pull sum, reach
    // force and read span keep their last values.
    if (!fullBody)
        return;

    for (const managed::Ref<ChainDistanceConstraint>& constraint : *distanceConstraints)
        constraint->Prepare();

    const int32_t children = childIndices->GetLength();
    if (children > 0)
    {
        // Sums the weight of this chain's own end and of the children's effectors, then gives each
        // child its part. With the end and two children all at 1, the sum is 3 and each share is
        // 1/3.
        float pull = LastNode()->effectorPositionWeight;
        for (int32_t i = 0; i < children; ++i)
        {
            BodyChain* child = Child(chains, i);
            pull += child->Node(0)->effectorPositionWeight * child->pullWeight;
        }
        // The floor of 1 keeps weak pulls weak and avoids a division by zero: a lone child at 0.5
        // gets a share of 0.5, not 1.
        pull = Mathf::Max(pull, 1.0f);
        for (int32_t i = 0; i < children; ++i)
        {
            BodyChain* child = Child(chains, i);
            (*childShares)[i] = child->Node(0)->effectorPositionWeight * child->pullWeight / pull;
        }
    }

    float pullSum = 0.0f;
    for (int32_t i = 0; i < children; ++i)
        pullSum += Child(chains, i)->pullWeight;
    // The same floor for the end-to-root pass: a single child with a pull of 0.5 draws the end
    // only half of the way, while two at 1 draw it half each.
    childPullSum = Mathf::Max(pullSum, 1.0f);

    // Zero for a chain of another size, which also keeps Reach from touching a third node that is
    // not there.
    reachForce = nodes->GetLength() == 3 ? reachStrength * IkSolverBase::ClampWeight(Node(2)->effectorPositionWeight) : 0.0f;

    if (pushStrength > 0.0f && nodes->GetLength() >= 2)
        readSpan = Vector3::Distance(Node(0)->transform->get_position(), LastNode()->transform->get_position());
}

// Lets a limb pressed shorter than its posed span shove its first node away from its end. Returns
// that shove, and the parent adds its share of it to its own last node.
Vector3 BodyChain::Push(BodyChainArray* chains)
{
    Vector3 passed = Vector3::get_zero();
    for (int32_t i = 0; i < childIndices->GetLength(); ++i)
    {
        BodyChain* child = Child(chains, i);
        passed = ChainAdd(passed, ChainScale(child->Push(chains), child->parentPushShare));
    }
    // The children's shoves are applied before this chain's span is measured, so a push can travel
    // up through several chains.
    IkNode* last = LastNode();
    last->workPosition = ChainAdd(last->workPosition, passed);

    // Only a limb of three nodes pushes: the push is measured from its
    // first node to its end.
    if (nodes->GetLength() != 3 || pushStrength <= 0.0f)
        return Vector3::get_zero();
    const Vector3 span = ChainSub(Node(2)->workPosition, Node(0)->workPosition);
    const float distance = Vector3::Magnitude(span);
    if (distance == 0.0f)
        return Vector3::get_zero();
    // How far the limb is pressed together: with a read span of 1 and a distance of 0.8, k is 0.2.
    // A limb at or beyond its posed span gives zero or less and does not push.
    float k = 1.0f - distance / readSpan;
    if (k <= 0.0f)
        return Vector3::get_zero();
    k = ApplyResponseCurve(pushCurve, k);
    // Points from the end toward the first node. In that example, a strength of 1 and a linear
    // curve move the first node by 0.8 * 0.2 = 0.16.
    const Vector3 offset = ChainScale(-span, k * pushStrength);
    Node(0)->workPosition = ChainAdd(Node(0)->workPosition, offset);
    return offset;
}

// Shifts a limb toward its end when the end nears or passes the limb's full length. Children go
// first, so their shifts are done before this chain's.
void BodyChain::Reach(BodyChainArray* chains)
{
    if (!initiated)
        return;
    for (int32_t i = 0; i < childIndices->GetLength(); ++i)
        Child(chains, i)->Reach(chains);
    if (reachForce <= 0.0f)
        return;

    const Vector3 span = ChainSub(Node(2)->workPosition, Node(0)->workPosition);
    // Without a span there is no direction, and the division by distance below would fail.
    if (ChainIsZero(span))
        return;
    const float distance = Vector3::Magnitude(span);
    // Limits the ratio to a band around 1, as wide as the force on either side. With length 1 and
    // force 0.1, a distance of 0.9 or less ends in no shift, 1 in a value of 0.1, and 1.1 or more
    // in 0.2.
    const float stretch = Mathf::Clamp(distance / length, 1.0f - reachForce, 1.0f + reachForce);
    const float curved = ApplyResponseCurve(reachCurve, Mathf::Clamp(stretch - 1.0f + reachForce, -1.0f, 1.0f));
    const float k = Mathf::Clamp(curved, 0.0f, distance);
    const Vector3 offset = ChainScale(span / distance, length * k);
    // The first node follows only as far as its own effector leaves it free: at weight 1 it stays
    // put. The end takes the full offset.
    Node(0)->workPosition = ChainAdd(Node(0)->workPosition, ChainScale(offset, 1.0f - Node(0)->effectorPositionWeight));
    Node(2)->workPosition = ChainAdd(Node(2)->workPosition, offset);
}

// Places the middle node of each three-node limb from the triangle of its two bone lengths and the
// distance between its ends. The ends themselves are not moved.
void BodyChain::SolveTrigonometric(BodyChainArray* chains, bool useBendConstraint)
{
    if (!initiated)
        return;
    for (int32_t i = 0; i < childIndices->GetLength(); ++i)
        Child(chains, i)->SolveTrigonometric(chains, useBendConstraint);
    if (nodes->GetLength() != 3)
        return;

    const Vector3 span = ChainSub(Node(2)->workPosition, Node(0)->workPosition);
    const float distance = Vector3::Magnitude(span);
    if (distance == 0.0f)
        return;
    // Never quite straight, so the bend plane keeps a direction.
    const float reach = Mathf::Clamp(distance, 0.0f, length * 0.999f);
    const Vector3 line = ChainScale(span / distance, reach);
    // Until the bend constraint is initiated, or when it is not wanted, the limb bends toward the
    // side where its middle node already lies.
    const Vector3 bendDirection = useBendConstraint && bendConstraint->initiated ? bendConstraint->GetDirection()
                                                                                  : ChainSub(Node(1)->workPosition, Node(0)->workPosition);
    Node(1)->workPosition = ChainAdd(Node(0)->workPosition, GetBendPointOffset(line, bendDirection, reach));
}

// Finds the middle node's offset from the first with the law of cosines: one part along the line
// to the end, one part across it toward the bend direction.
Vector3 BodyChain::GetBendPointOffset(Vector3 lineDirection, Vector3 bendDirection, float distance) const
{
    // With bones of 3 and 4 and a distance of 5, along is (25 + 9 - 16) / 10 = 1.8 and across is
    // the root of 9 - 3.24, that is 2.4.
    const float along = (distance * distance + lengthSqDifference) * 0.5f / distance;
    // When the ends are too close for a triangle, the difference is negative. The floor of zero
    // keeps the root defined and puts the middle node on the line.
    const float across = std::sqrt(Mathf::Max(upperLengthSq - along * along, 0.0f));
    if (ChainIsZero(lineDirection))
        return Vector3::get_zero();
    return Quaternion::LookRotation(lineDirection, bendDirection) * Vector3(0.0f, across, along);
}

// Carries the wishes of the ends up the tree. Children are solved first, because their first nodes
// then tell this chain where to go.
void BodyChain::SolveEndToRoot(BodyChainArray* chains)
{
    const int32_t children = childIndices->GetLength();
    for (int32_t i = 0; i < children; ++i)
        Child(chains, i)->SolveEndToRoot(chains);

    IkNode* last = LastNode();
    Vector3 end = last->workPosition;
    if (children > 0)
    {
        // The spacing between the chains' first nodes is put right before they pull on this chain.
        SolveDistanceConstraints();
        for (int32_t i = 0; i < children; ++i)
        {
            BodyChain* child = Child(chains, i);
            Vector3 pulled = child->Node(0)->workPosition;
            // The place this chain's end would need in order to sit rootLength from the child's
            // first node.
            if (child->rootLength > 0.0f)
                pulled = ChainJoint(last->workPosition, pulled, child->rootLength);
            // Each child is measured from the unchanged end and only the sum moves, so the order
            // of the children does not matter. With two equal pulls and a sum of 2, the result is
            // the middle of the two places.
            if (childPullSum > 0.0f)
                end = ChainAdd(end, ChainScale(ChainSub(pulled, last->workPosition), child->pullWeight / childPullSum));
        }
        // Pins the end where it was: a pin weight of 1 cancels the children's pull altogether.
        end = Vector3::Lerp(end, last->workPosition, IkSolverBase::ClampWeight(pinWeight));
    }
    ReachFromEnd(end);
}

// Sets the end, then walks back to the first node, putting each node at its bone's length from the
// one just placed. The first node may leave its place; ReachFromRoot brings it back.
void BodyChain::ReachFromEnd(Vector3 position)
{
    const int32_t count = nodes->GetLength();
    LastNode()->workPosition = position;
    for (int32_t i = count - 2; i >= 0; --i)
        Node(i)->workPosition = ChainJoint(Node(i)->workPosition, Node(i + 1)->workPosition, Node(i)->length);
}

// Fixes this chain from its start outward, then evens out the spacing to its children and between
// constrained chains, and only then goes down into the children.
void BodyChain::SolveRootToEnd(int32_t iterations, BodyChainArray* chains, Vector3 startPosition)
{
    ReachFromRoot(startPosition);
    if (distanceConstraints->GetLength() > 0)
    {
        // One pass is not enough because each correction disturbs the others, and the cap limits
        // the cost: 1 iteration gives 2 passes and 10 give 4.
        const int32_t passes = Mathf::ClampInt(iterations, 2, 4);
        for (int32_t pass = 0; pass < passes; ++pass)
            SolveSpacing(chains);
    }
    for (int32_t i = 0; i < childIndices->GetLength(); ++i)
        Child(chains, i)->SolveRootToEnd(iterations, chains, LastNode()->workPosition);
}

// The forward walk: each node is placed from the one before it, using the length stored on that
// earlier node.
void BodyChain::ReachFromRoot(Vector3 position)
{
    Vector3 start = position;
    // A child that starts some way off its parent keeps that gap and stays on the side where it
    // now is; with no root length it starts exactly at the given position.
    if (rootLength > 0.0f)
        start = ChainJoint(Node(0)->workPosition, start, rootLength);
    Node(0)->workPosition = start;
    for (int32_t i = 1; i < nodes->GetLength(); ++i)
        Node(i)->workPosition = ChainJoint(Node(i)->workPosition, Node(i - 1)->workPosition, Node(i - 1)->length);
}

void BodyChain::SolveSpacing(BodyChainArray* chains)
{
    SolveDistanceConstraints();
    for (int32_t i = 0; i < childIndices->GetLength(); ++i)
    {
        BodyChain* child = Child(chains, i);
        // The share is the part this chain's end moves. A child without effector weight has share
        // 0, so it takes the whole correction itself.
        SolveLinearConstraint(LastNode(), child->Node(0), (*childShares)[i], child->rootLength);
    }
}

void BodyChain::SolveDistanceConstraints()
{
    for (const managed::Ref<ChainDistanceConstraint>& constraint : *distanceConstraints)
        constraint->Solve();
}

// Brings two nodes to the given distance, with share as the first node's part and the rest for the
// second.
void BodyChain::SolveLinearConstraint(IkNode* first, IkNode* second, float share, float distance)
{
    const Vector3 span = ChainSub(second->workPosition, first->workPosition);
    const float current = Vector3::Magnitude(span);
    // Nodes in one place have no line to move along, so they are left as they are.
    if (current == distance || current == 0.0f)
        return;
    // With a current gap of 2, a wanted distance of 1 and a share of 0.25, the offset is 1 long:
    // the first node moves 0.25 toward the second, and the second 0.75 back.
    const Vector3 offset = ChainScale(span, 1.0f - distance / current);
    first->workPosition = ChainAdd(first->workPosition, ChainScale(offset, share));
    second->workPosition = ChainSub(second->workPosition, ChainScale(offset, 1.0f - share));
}
} // namespace Posing
