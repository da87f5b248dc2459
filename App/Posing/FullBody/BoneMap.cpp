/*
 * Records how a bone relates to three solver nodes and to neighbouring bones while the read pose
 * is still on the transforms, then uses that record to place and turn the bone from the solved
 * nodes. The capture methods read live transforms and store local axes, offsets or rotations; the
 * apply methods read the nodes' work positions and write the transform. Captures therefore have to
 * run before the apply step that uses them. The weighted rotation methods all end in RotateTo, so
 * they share one blending rule. PoseMapping supplies the solver reference, the initiation hook and
 * the bone check for the mappings built on it.
 */
#include "App/Posing/FullBody/BoneMap.h"

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Kit/RotationHelpers.h"
#include "App/Posing/PosingKit.h"
#include "App/Posing/FullBody/SetUpReports.h"
#include "Host/ManagedRuntime/Cast.h"

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
// Both the animated and the solved plane go through this one construction, so a relation captured
// in the first can be replayed in the second. With nodes at (0,0,0), (0,0,1) and (0,1,0) the frame
// is the identity.
Quaternion BoneMapPlaneFrame(Vector3 first, Vector3 second, Vector3 third)
{
    // With these two equal, the up vector passed below would be zero.
    if (first == third)
        return Quaternion::get_identity();
    return Quaternion::LookRotation(second - first, third - first);
}
} // namespace

void PoseMapping::Describe(managed::ClassBuilder<PoseMapping>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "PoseMapping", kAppAssembly).Flags(kTypeAbstract).Serializable();
    d.Field("solver", &PoseMapping::solver, kFieldFamily | kFieldNotSerialized);
    d.Method<&PoseMapping::CheckValid>("CheckValid", kMethodPublic | kMethodVirtual).Params({"solver", "warning"});
    d.Method<&PoseMapping::OnInitiate>("OnInitiate", kMethodFamily | kMethodVirtual);
    d.Method<&PoseMapping::Initiate>("Initiate").Params({"solver"});
    d.Method<&PoseMapping::BoneIsValid>("BoneIsValid", kMethodPublic | kMethodStatic).Params({"bone", "solver", "warning"});
}
MANAGED_CLASS_DEFINE(PoseMapping)

bool PoseMapping::CheckValid(IkSolverBase*, IkLogCallback*)
{
    return true;
}

// The solver is stored before the hook runs, so an OnInitiate override can already read it.
void PoseMapping::Initiate(IkSolverBase* owner)
{
    solver = owner;
    OnInitiate();
}

bool PoseMapping::BoneIsValid(Transform* bone, IkSolverBase* owner, IkLogCallback* warning)
{
    // Tested first, so the solver lookup and the report that names the bone only get a bone that
    // is present.
    if (!IsPresent(bone))
        return SetUpReports::Fail(warning, KitTexts::kMappingMissingBone);
    if (!owner->FindPoint(bone))
        return SetUpReports::FailNamingBone(warning, KitTexts::kMappingBoneNotInSolverBefore, bone, KitTexts::kMappingBoneNotInSolverAfter);
    return true;
}

void BoneMap::Describe(managed::ClassBuilder<BoneMap>& d)
{
    using namespace managed;
    // This flag set goes on each field of the class: they are working state, filled again by
    // Initiate and the capture methods rather than loaded.
    const uint32_t kWork = kFieldPublic | kFieldNotSerialized;
    d.Name(kPosingNamespace, "BoneMap", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("transform", &BoneMap::transform, kWork);
    d.Field("node", &BoneMap::node, kWork);
    d.Field("defaultLocalPosition", &BoneMap::defaultLocalPosition, kWork);
    d.Field("defaultLocalRotation", &BoneMap::defaultLocalRotation, kWork);
    d.Field("localSwingAxis", &BoneMap::localSwingAxis, kWork);
    d.Field("localTwistAxis", &BoneMap::localTwistAxis, kWork);
    d.Field("planePosition", &BoneMap::planePosition, kWork);
    d.Field("ikPosition", &BoneMap::ikPosition, kWork);
    d.Field("defaultLocalTargetRotation", &BoneMap::defaultLocalTargetRotation, kWork);
    d.Field("maintainRotation", &BoneMap::maintainRotation, kWork);
    d.Field("length", &BoneMap::length, kWork);
    d.Field("planeNode1", &BoneMap::planeNode1, kWork);
    d.Field("planeNode2", &BoneMap::planeNode2, kWork);
    d.Field("planeNode3", &BoneMap::planeNode3, kWork);
    d.Method<&BoneMap::Initiate>("Initiate").Params({"transform", "solver"});
    d.Method<&BoneMap::StoreDefaultLocalState>("StoreDefaultLocalState");
    d.Method<&BoneMap::FixTransform>("FixTransform").Params({"position"});
    d.Method<&BoneMap::IsNodeBone>("IsNodeBone");
    d.Method<&BoneMap::SetLength>("SetLength").Params({"nextBone"});
    // SetLocalSwingAxis and Swing are overloaded, so their signatures are spelled out to select
    // which overload each entry registers.
    d.Method<void(BoneMap*), &BoneMap::SetLocalSwingAxis>("SetLocalSwingAxis").Params({"swingTarget"});
    d.Method<void(BoneMap*, BoneMap*), &BoneMap::SetLocalSwingAxis>("SetLocalSwingAxis").Params({"swingTarget", "bone"});
    d.Method<&BoneMap::GetSwingDirection>("GetSwingDirection");
    d.Method<&BoneMap::SetLocalTwistAxis>("SetLocalTwistAxis").Params({"twistDirection", "normalDirection"});
    d.Method<&BoneMap::SetPlane>("SetPlane").Params({"planeNode1", "planeNode2", "planeNode3"});
    d.Method<&BoneMap::UpdatePlane>("UpdatePlane").Params({"rotation", "position"});
    d.Method<&BoneMap::SetIKPosition>("SetIKPosition");
    d.Method<&BoneMap::StoreRotation>("StoreRotation");
    d.Method<&BoneMap::SetToIKPosition>("SetToIKPosition");
    d.Method<&BoneMap::FixToNode>("FixToNode").Params({"fixNode", "weight"});
    d.Method<&BoneMap::GetPlanePosition>("GetPlanePosition");
    d.Method<&BoneMap::PositionToPlane>("PositionToPlane");
    d.Method<&BoneMap::RotateToPlane>("RotateToPlane").Params({"weight"});
    d.Method<void(Vector3, float), &BoneMap::Swing>("Swing").Params({"swingTarget", "weight"});
    d.Method<void(Vector3, Vector3, float), &BoneMap::Swing>("Swing").Params({"pos1", "pos2", "weight"});
    d.Method<&BoneMap::Twist>("Twist").Params({"twistDirection", "normalDirection", "weight"});
    d.Method<&BoneMap::RotateToMaintain>("RotateToMaintain").Params({"weight"});
    d.Method<&BoneMap::RotateToEffector>("RotateToEffector").Params({"weight"});
}
MANAGED_CLASS_DEFINE(BoneMap)

void BoneMap::Initiate(Transform* bone, IkSolverBase* owner)
{
    transform = bone;
    // The node stays empty when the solver's point for this bone is not an IkNode. IsNodeBone
    // reports that, RotateToEffector then does nothing, and FixToNode needs an explicit target.
    node = managed::As<IkNode>(owner->FindPoint(bone).Get());
}

void BoneMap::StoreDefaultLocalState()
{
    defaultLocalPosition = transform->get_localPosition();
    defaultLocalRotation = transform->get_localRotation();
}

// Needs an earlier StoreDefaultLocalState: until then the stored rotation is all zeros, which is
// not a rotation.
void BoneMap::FixTransform(bool withPosition)
{
    if (withPosition)
        transform->set_localPosition(defaultLocalPosition);
    transform->set_localRotation(defaultLocalRotation);
}

bool BoneMap::IsNodeBone() const
{
    return static_cast<bool>(node);
}

void BoneMap::SetLength(BoneMap* next)
{
    length = Vector3::Distance(transform->get_position(), next->transform->get_position());
}

void BoneMap::SetLocalSwingAxis(BoneMap* swingTarget)
{
    SetLocalSwingAxis(swingTarget, this);
}

// The axis runs from the pivot to the target but is kept in this bone's own space, so the pivot
// may be a different bone. It is not normalised: a target 0.3 away gives an axis 0.3 long, and
// GetSwingDirection returns that length too.
void BoneMap::SetLocalSwingAxis(BoneMap* swingTarget, BoneMap* pivot)
{
    const Vector3 toTarget = swingTarget->transform->get_position() - pivot->transform->get_position();
    localSwingAxis = Quaternion::Inverse(transform->get_rotation()) * toTarget;
}

Vector3 BoneMap::GetSwingDirection()
{
    return transform->get_rotation() * localSwingAxis;
}

void BoneMap::SetLocalTwistAxis(Vector3 twistDirection, Vector3 normalDirection)
{
    // The normal keeps its direction and the twist direction is made perpendicular to it: normal
    // (0,0,2) with twist (1,0,1) leaves twist (1,0,0). Both are by-value copies, so the caller's
    // vectors do not change.
    Vector3::OrthoNormalize(normalDirection, twistDirection);
    localTwistAxis = Quaternion::Inverse(transform->get_rotation()) * twistDirection;
}

void BoneMap::SetPlane(IkNode* node1, IkNode* node2, IkNode* node3)
{
    planeNode1 = node1;
    planeNode2 = node2;
    planeNode3 = node3;
    // Captures at once, so the transforms of this bone and of the three nodes must still hold the
    // read pose.
    UpdatePlane(true, true);
}

Quaternion BoneMap::AnimatedPlaneRotation()
{
    return BoneMapPlaneFrame(planeNode1->transform->get_position(), planeNode2->transform->get_position(),
                             planeNode3->transform->get_position());
}

Quaternion BoneMap::SolvedPlaneRotation()
{
    return BoneMapPlaneFrame(planeNode1->workPosition, planeNode2->workPosition, planeNode3->workPosition);
}

void BoneMap::UpdatePlane(bool withRotation, bool withPosition)
{
    const Quaternion plane = AnimatedPlaneRotation();
    if (withRotation)
        defaultLocalTargetRotation = QuaternionUtility::FromToDelta(transform->get_rotation(), plane);
    if (withPosition)
    {
        // World offset from the first plane node, turned into the plane's frame. In an identity
        // frame an offset of (0,0,2) is stored as is; if the solved frame is turned 90 degrees
        // about y, GetPlanePosition adds (2,0,0) to the first node's solved position. The offset's
        // length does not scale with the plane.
        const Vector3 fromFirst = transform->get_position() - planeNode1->transform->get_position();
        planePosition = Quaternion::Inverse(plane) * fromFirst;
    }
}

void BoneMap::SetIKPosition()
{
    ikPosition = transform->get_position();
}

void BoneMap::StoreRotation()
{
    maintainRotation = transform->get_rotation();
}

void BoneMap::SetToIKPosition()
{
    transform->set_position(ikPosition);
}

void BoneMap::FixToNode(IkNode* target, float weight)
{
    // An explicit target wins over this map's own node. Having neither raises the failure even at
    // weight 0, because the weight is looked at afterwards.
    IkNode* solved = target != nullptr ? target : node.Get();
    if (solved == nullptr)
        managed::RaiseNullReferenceException();
    // Written as a negated comparison so that NaN also returns here.
    if (!(weight > 0.0f))
        return;
    if (weight >= 1.0f)
    {
        transform->set_position(solved->workPosition);
        return;
    }
    transform->set_position(Vector3::Lerp(transform->get_position(), solved->workPosition, weight));
}

Vector3 BoneMap::GetPlanePosition()
{
    return planeNode1->workPosition + SolvedPlaneRotation() * planePosition;
}

void BoneMap::PositionToPlane()
{
    transform->set_position(GetPlanePosition());
}

void BoneMap::RotateTo(Quaternion goal, float weight)
{
    if (!(weight > 0.0f))
        return;
    if (weight >= 1.0f)
    {
        transform->set_rotation(goal);
        return;
    }
    transform->set_rotation(Quaternion::Lerp(transform->get_rotation(), goal, weight));
}

void BoneMap::RotateToPlane(float weight)
{
    // The captured rotation is relative to the plane, so it goes on the right of the solved frame.
    RotateTo(SolvedPlaneRotation() * defaultLocalTargetRotation, weight);
}

void BoneMap::Swing(Vector3 swingTarget, float weight)
{
    Swing(swingTarget, transform->get_position(), weight);
}

void BoneMap::Swing(Vector3 swingTarget, Vector3 pivot, float weight)
{
    const Quaternion current = transform->get_rotation();
    // The turn is in world space, from where the swing axis points now to the wanted direction, so
    // it multiplies the current rotation from the left. Only directions count, which is why the
    // axis may have any nonzero length.
    const Quaternion turn = Quaternion::FromToRotation(current * localSwingAxis, swingTarget - pivot);
    RotateTo(turn * current, weight);
}

void BoneMap::Twist(Vector3 twistDirection, Vector3 normalDirection, float weight)
{
    // Same step as in SetLocalTwistAxis, so the stored axis and the goal are both perpendicular to
    // their normals.
    Vector3::OrthoNormalize(normalDirection, twistDirection);
    const Quaternion current = transform->get_rotation();
    const Quaternion turn = Quaternion::FromToRotation(current * localTwistAxis, twistDirection);
    RotateTo(turn * current, weight);
}

void BoneMap::RotateToMaintain(float weight)
{
    RotateTo(maintainRotation, weight);
}

void BoneMap::RotateToEffector(float weight)
{
    if (!node)
        return;
    // The weights multiply, so 0.5 on the effector and 0.5 here blend by 0.25.
    RotateTo(node->workRotation, node->effectorRotationWeight * weight);
}
} // namespace Posing
