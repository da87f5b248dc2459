/*
 * Pulls one node of the full-body solver toward a target and carries child nodes along. CheckValid
 * and Initiate come first and tie the bones to solver nodes. In a solve, ClearNodeOffsets,
 * CopyTarget and PrepareSolve read the animated pose and set weights and offsets; Update then
 * moves the node's workPosition and can run repeatedly. GetStartPosition decides where a pull
 * begins: at the solved position for ordinary effectors, or at the animated one, optionally turned
 * with a plane of three nodes, for end effectors. Results go into IkNode objects that several
 * effectors may share.
 */
#include "App/Posing/FullBody/FullBodyEffector.h"

#include <cmath>

#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "App/Posing/FullBody/SetUpReports.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Debug.h"

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
bool EffectorAnyInfinite(Vector3 v)
{
    return std::isinf(v.x) || std::isinf(v.y) || std::isinf(v.z);
}

bool EffectorAnyNaN(Vector3 v)
{
    return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z);
}

// A null context picks the plain log call; otherwise the message is tied to the given object.
void EffectorError(const char* text, VeltoEngine::Object* context)
{
    managed::Ref<managed::String> message = managed::String::Create(text);
    if (context != nullptr)
        VeltoEngine::Debug::LogErrorWithContext(message.Get(), context);
    else
        VeltoEngine::Debug::LogError(message.Get());
}
} // namespace

void FullBodyEffector::Describe(managed::ClassBuilder<FullBodyEffector>& d)
{
    using namespace managed;
    // For state worked out again during set-up and solving, which is therefore not stored.
    const uint32_t kRuntime = kFieldPrivate | kFieldNotSerialized;
    d.Name(kPosingNamespace, "FullBodyEffector", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("bone", &FullBodyEffector::bone, kFieldPublic);
    d.Field("target", &FullBodyEffector::target, kFieldPublic);
    d.Field("positionWeight", &FullBodyEffector::positionWeight, kFieldPublic);
    d.Field("rotationWeight", &FullBodyEffector::rotationWeight, kFieldPublic);
    d.Field("position", &FullBodyEffector::position, kFieldPublic);
    d.Field("rotation", &FullBodyEffector::rotation, kFieldPublic);
    d.Field("positionOffset", &FullBodyEffector::positionOffset, kFieldPublic);
    d.Field("isEndEffector", &FullBodyEffector::isEndEffector, kFieldPublic);
    d.Field("moveChildNodes", &FullBodyEffector::moveChildNodes, kFieldPublic);
    d.Field("planeFollowWeight", &FullBodyEffector::planeFollowWeight, kFieldPublic);
    d.Field("childBones", &FullBodyEffector::childBones, kFieldPublic);
    d.Field("planeBone1", &FullBodyEffector::planeBone1, kFieldPublic);
    d.Field("planeBone2", &FullBodyEffector::planeBone2, kFieldPublic);
    d.Field("planeBone3", &FullBodyEffector::planeBone3, kFieldPublic);
    // Readable by scripts but not stored, since each Update computes it anew.
    d.Field("planeRotationOffset", &FullBodyEffector::planeRotationOffset, kFieldPublic | kFieldNotSerialized);
    d.Field("node", &FullBodyEffector::node, kRuntime);
    d.Field("planeNode1", &FullBodyEffector::planeNode1, kRuntime);
    d.Field("planeNode2", &FullBodyEffector::planeNode2, kRuntime);
    d.Field("planeNode3", &FullBodyEffector::planeNode3, kRuntime);
    d.Field("childNodes", &FullBodyEffector::childNodes, kRuntime);
    d.Field("solver", &FullBodyEffector::solver, kRuntime);
    d.Field("effectivePositionWeight", &FullBodyEffector::effectivePositionWeight, kRuntime);
    d.Field("effectiveRotationWeight", &FullBodyEffector::effectiveRotationWeight, kRuntime);
    d.Field("childLocalOffsets", &FullBodyEffector::childLocalOffsets, kRuntime);
    d.Field("usePlaneNodes", &FullBodyEffector::usePlaneNodes, kRuntime);
    d.Field("animatedPlaneRotation", &FullBodyEffector::animatedPlaneRotation, kRuntime);
    d.Field("animatedPosition", &FullBodyEffector::animatedPosition, kRuntime);
    d.Field("firstUpdate", &FullBodyEffector::firstUpdate, kRuntime);
    d.Method<&FullBodyEffector::SetToBone>("SetToBone").Params({"positionWeight", "rotationWeight"});
    d.Method<&FullBodyEffector::CheckValid>("CheckValid").Params({"solver", "warning"});
    d.Method<&FullBodyEffector::Initiate>("Initiate").Params({"solver"});
    d.Method<&FullBodyEffector::ClearNodeOffsets>("ClearNodeOffsets");
    d.Method<&FullBodyEffector::CopyTarget>("CopyTarget");
    d.Method<&FullBodyEffector::PrepareSolve>("PrepareSolve").Params({"fullBody"});
    d.Method<&FullBodyEffector::Update>("Update");
    d.Method<&FullBodyEffector::ClearOffset>("ClearOffset");
    d.Method<&FullBodyEffector::GetStartPosition>("GetStartPosition").Params({"planeRotationOffset"});
    d.Method<&FullBodyEffector::GetPlaneRotation>("GetPlaneRotation");
    d.Property<&FullBodyEffector::get_Node>("Node");
    d.Property<&FullBodyEffector::get_IsEndEffector, &FullBodyEffector::set_IsEndEffector>("IsEndEffector");
}
MANAGED_CLASS_DEFINE(FullBodyEffector)

FullBodyEffector::FullBodyEffector()
    : childBones(managed::NewArray<managed::Ref<Transform>>(0)),
      node(managed::New<IkNode>()),
      planeNode1(managed::New<IkNode>()),
      planeNode2(managed::New<IkNode>()),
      planeNode3(managed::New<IkNode>()),
      childNodes(managed::NewArray<managed::Ref<IkNode>>(0)),
      childLocalOffsets(managed::NewArray<Vector3>(0))
{
}

// Delegates first, so the placeholder nodes and arrays exist before the bones are put in.
FullBodyEffector::FullBodyEffector(Transform* effectorBone, TransformArray* effectorChildBones) : FullBodyEffector()
{
    bone = effectorBone;
    childBones = effectorChildBones;
}

int32_t FullBodyEffector::ChildCount() const
{
    // A stored effector may come without the array: no child bones then.
    return childBones ? childBones->GetLength() : 0;
}

// Looks in the solver field, so Initiate must assign that before the first call.
managed::Ref<IkNode> FullBodyEffector::NodeOf(Transform* transform) const
{
    return managed::As<IkNode>(solver->FindPoint(transform).Get());
}

void FullBodyEffector::SetToBone(float newPositionWeight, float newRotationWeight)
{
    // Weights of 1 and 1 pin the bone at its present pose. An assigned target still wins later, as
    // CopyTarget overwrites position and rotation.
    position = bone->get_position();
    rotation = bone->get_rotation();
    positionWeight = IkSolverBase::ClampWeight(newPositionWeight);
    rotationWeight = IkSolverBase::ClampWeight(newRotationWeight);
}

// Works with the given owner rather than the solver field, which Initiate has yet to set.
bool FullBodyEffector::CheckValid(IkSolverBase* owner, IkLogCallback* warning)
{
    if (!IsPresent(bone.Get()))
        return SetUpReports::Fail(warning, KitTexts::kEffectorMissingBone);
    if (!owner->FindPoint(bone.Get()))
        return SetUpReports::FailNamingBone(warning, KitTexts::kEffectorBoneNotInSolverBefore, bone.Get(),
                                            KitTexts::kEffectorBoneNotInSolverAfter);
    for (int32_t i = 0; i < ChildCount(); ++i)
        if (!IsPresent((*childBones)[i].Get()))
            return SetUpReports::Fail(warning, KitTexts::kEffectorMissingChildBone);
    // A second pass, so a missing child bone is reported ahead of one that is merely outside the
    // solver.
    for (int32_t i = 0; i < ChildCount(); ++i)
        if (!owner->FindPoint((*childBones)[i].Get()))
            return SetUpReports::FailNamingBone(warning, KitTexts::kEffectorBoneNotInSolverBefore, (*childBones)[i].Get(),
                                                KitTexts::kEffectorBoneNotInSolverAfter);
    // An absent plane bone is allowed and skipped; only a present one has to belong to the solver.
    for (Transform* planeBone : {planeBone1.Get(), planeBone2.Get(), planeBone3.Get()})
        if (IsPresent(planeBone) && !owner->FindPoint(planeBone))
            return SetUpReports::FailNamingBone(warning, KitTexts::kEffectorBoneNotInSolverBefore, planeBone,
                                                KitTexts::kEffectorBoneNotInSolverAfter);
    return true;
}

void FullBodyEffector::Initiate(IkSolverBase* owner)
{
    solver = owner;
    // Any position or rotation given before set-up is replaced by the bone's own, so a weight
    // raised right afterwards holds the bone where it is.
    position = bone->get_position();
    rotation = bone->get_rotation();
    animatedPlaneRotation = Quaternion::get_identity();
    node = NodeOf(bone.Get());
    const int32_t count = ChildCount();
    // An array of the right length is reused and its entries refilled.
    if (!childNodes || childNodes->GetLength() != count)
        childNodes = managed::NewArray<managed::Ref<IkNode>>(count);
    for (int32_t i = 0; i < count; ++i)
        (*childNodes)[i] = NodeOf((*childBones)[i].Get());
    if (!childLocalOffsets || childLocalOffsets->GetLength() != count)
        childLocalOffsets = managed::NewArray<Vector3>(count);
    // Reset first, because a repeated set-up may have fewer plane bones. Only all three together
    // turn it on.
    usePlaneNodes = false;
    if (IsPresent(planeBone1.Get()))
    {
        planeNode1 = NodeOf(planeBone1.Get());
        if (IsPresent(planeBone2.Get()))
        {
            planeNode2 = NodeOf(planeBone2.Get());
            if (IsPresent(planeBone3.Get()))
            {
                planeNode3 = NodeOf(planeBone3.Get());
                usePlaneNodes = true;
            }
        }
    }
    // Overwrites whatever was put in IsEndEffector before: the first plane bone alone decides.
    isEndEffector = IsPresent(planeBone1.Get());
}

void FullBodyEffector::ClearNodeOffsets()
{
    // PrepareSolve adds to these offsets, and nodes are shared: the body effector's children are
    // the thigh nodes that the thigh effectors also drive. Clear for every effector before
    // preparing any, or a later clear wipes an offset already added.
    node->offset = Vector3::get_zero();
    for (const managed::Ref<IkNode>& child : *childNodes)
        child->offset = Vector3::get_zero();
}

void FullBodyEffector::CopyTarget()
{
    // With no target, the position and rotation set by the caller stay in force.
    if (!IsPresent(target.Get()))
        return;
    position = target->get_position();
    rotation = target->get_rotation();
}

void FullBodyEffector::PrepareSolve(bool fullBody)
{
    // The clamped values are written back, since the public fields can be set to anything between
    // solves.
    positionWeight = IkSolverBase::ClampWeight(positionWeight);
    rotationWeight = IkSolverBase::ClampWeight(rotationWeight);
    planeFollowWeight = IkSolverBase::ClampWeight(planeFollowWeight);
    // The solver's overall weight scales the effector's: 0.8 on the effector with 0.5 on the
    // solver gives 0.4.
    const float solverWeight = solver->targetWeight;
    effectivePositionWeight = positionWeight * solverWeight;
    effectiveRotationWeight = rotationWeight * solverWeight;
    node->effectorPositionWeight = effectivePositionWeight;
    node->effectorRotationWeight = effectiveRotationWeight;
    node->workRotation = rotation;

    if (EffectorAnyInfinite(positionOffset))
        EffectorError(KitTexts::kEffectorOffsetInfinite, bone.Get());
    if (EffectorAnyNaN(positionOffset))
        EffectorError(KitTexts::kEffectorOffsetNaN, bone.Get());
    // The squared length is compared, so the limit is a length of 100000. An infinite offset
    // without NaN components is reported here as well.
    if (Vector3::SqrMagnitude(positionOffset) > 1e10f)
        EffectorError(KitTexts::kEffectorOffsetHuge, bone.Get());
    if (EffectorAnyInfinite(position))
        EffectorError(KitTexts::kEffectorPositionInfinite, nullptr);

    // Scaled by the solver weight alone, so an offset moves the node even when positionWeight is
    // 0.
    const Vector3 weightedOffset = positionOffset * solverWeight;
    // Added rather than assigned: in a full-body solve at solver weight 1, a body offset of 0.1
    // and a thigh offset of 0.05 along the same axis leave the thigh node with 0.15.
    node->offset = node->offset + weightedOffset;
    if (moveChildNodes && fullBody)
    {
        // The transforms are read before the node is moved, so these offsets record how the
        // children sit around the animated bone; Update works toward that arrangement.
        const Vector3 bonePosition = node->transform->get_position();
        for (int32_t i = 0; i < childNodes->GetLength(); ++i)
        {
            IkNode& child = *(*childNodes)[i];
            (*childLocalOffsets)[i] = child.transform->get_position() - bonePosition;
            child.offset = child.offset + weightedOffset;
        }
    }
    if (usePlaneNodes && planeFollowWeight > 0.0f)
    {
        // The three nodes have the same roles as in GetPlaneRotation, so the two rotations differ
        // only by how the solve turned the plane.
        const Vector3 first = planeNode1->transform->get_position();
        animatedPlaneRotation =
            Quaternion::LookRotation(planeNode2->transform->get_position() - first, planeNode3->transform->get_position() - first);
    }
    // Makes the next Update capture the animated position once for this solve.
    firstUpdate = true;
}

Quaternion FullBodyEffector::GetPlaneRotation()
{
    // Taken from the solved positions, not the transforms: node 1 is the origin, node 2 gives
    // forward and node 3 the up hint.
    const Vector3 forward = planeNode2->workPosition - planeNode1->workPosition;
    const Vector3 up = planeNode3->workPosition - planeNode1->workPosition;
    if (forward == Vector3::get_zero())
    {
        // Nothing more is logged once the flag is up, as this can run on each Update.
        if (!IkLog::get_warningShown())
            IkLog::Warn(managed::String::Create(KitTexts::kEffectorPlaneNodesCoincide).Get(), bone.Get(), false);
        return Quaternion::get_identity();
    }
    return Quaternion::LookRotation(forward, up);
}

Vector3 FullBodyEffector::GetStartPosition(Quaternion& rotationOffset)
{
    rotationOffset = Quaternion::get_identity();
    // An ordinary effector starts from the current solved position, so repeated Updates keep
    // pulling further. An end effector starts afresh from the animated pose, and its pull does not
    // build up.
    if (!isEndEffector)
        return node->workPosition;
    if (planeFollowWeight <= 0.0f)
        return animatedPosition;
    // Example without a turn or offset: plane node 1 is solved 0.2 higher than animated. The
    // followed place is then the hand's animated place raised by 0.2, and a follow weight of 0.5
    // starts the hand 0.1 higher.
    const Vector3 local = node->transform->get_position() - planeNode1->transform->get_position();
    // The turn from the animated to the solved plane: the inverse undoes the first, then the
    // second is applied.
    const Quaternion planeTurn = GetPlaneRotation() * Quaternion::Inverse(animatedPlaneRotation);
    const Vector3 followed = planeNode1->workPosition + planeTurn * local;
    rotationOffset = Quaternion::Lerp(Quaternion::get_identity(), planeTurn, planeFollowWeight);
    // animatedPosition already contains the node's offset, while the followed place comes from
    // bare transforms, so the offset is added only there.
    return Vector3::Lerp(animatedPosition, followed + node->offset, planeFollowWeight);
}

void FullBodyEffector::Update()
{
    if (firstUpdate)
    {
        animatedPosition = node->transform->get_position() + node->offset;
        firstUpdate = false;
    }
    // Also fills planeRotationOffset, which FullBodySolver::ApplyBendConstraints hands to the
    // limb's bend constraint.
    const Vector3 start = GetStartPosition(planeRotationOffset);
    // Weight 0 gives the start itself, weight 1 the target exactly. For an end effector this
    // replaces whatever was in workPosition before.
    node->workPosition = Vector3::Lerp(start, position, effectivePositionWeight);
    if (!moveChildNodes)
        return;
    for (int32_t i = 0; i < childNodes->GetLength(); ++i)
    {
        IkNode& child = *(*childNodes)[i];
        // The child goes from its own solved position toward its animated place beside the node:
        // not at all at weight 0, half the way at 0.5.
        child.workPosition = Vector3::Lerp(child.workPosition, node->workPosition + (*childLocalOffsets)[i], effectivePositionWeight);
    }
}

// Ends a one-shot offset; until this is called, each PrepareSolve applies positionOffset again.
void FullBodyEffector::ClearOffset()
{
    positionOffset = Vector3::get_zero();
}
} // namespace Posing
