/*
 * Holds the per-joint state that solvers work on and the few operations that move it to and from a
 * transform. A solver reads the transform into the work pose, changes that freely, and writes back
 * by swinging the bone or setting its position. Apart from this, each joint remembers a default
 * local pose, which has to be stored before it can be restored. Chain bones also look up their
 * rotation limit lazily and cache the outcome.
 */
#include "App/Posing/Solvers/IkPoints.h"

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Limits/RotationLimitBase.h"
#include "App/Posing/PosingKit.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Generics.h"

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

void IkPointBase::Describe(managed::ClassBuilder<IkPointBase>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "IkPointBase", kAppAssembly).Serializable();
    d.Field("transform", &IkPointBase::transform, kFieldPublic);
    d.Field("weight", &IkPointBase::weight, kFieldPublic);
    d.Field("workPosition", &IkPointBase::workPosition, kFieldPublic | kFieldNotSerialized);
    d.Field("workRotation", &IkPointBase::workRotation, kFieldPublic | kFieldNotSerialized);
    d.Field("defaultLocalPosition", &IkPointBase::defaultLocalPosition, kFieldPublic | kFieldNotSerialized);
    d.Field("defaultLocalRotation", &IkPointBase::defaultLocalRotation, kFieldPublic | kFieldNotSerialized);
    d.Method<&IkPointBase::StoreDefaultLocalState>("StoreDefaultLocalState");
    d.Method<&IkPointBase::FixTransform>("FixTransform");
}
MANAGED_CLASS_DEFINE(IkPointBase)

IkPointBase::IkPointBase(Transform* bone) : transform(bone) {}

IkPointBase::IkPointBase(Transform* bone, float boneWeight) : transform(bone), weight(boneWeight) {}

// Takes the local pose as it stands now, so call it while the joint is in the pose it should
// return to.
void IkPointBase::StoreDefaultLocalState()
{
    defaultLocalPosition = transform->get_localPosition();
    defaultLocalRotation = transform->get_localRotation();
}

// Needs an earlier StoreDefaultLocalState: until then the default rotation is four zeros, which is
// no rotation, and it would be written to the transform.
void IkPointBase::FixTransform()
{
    if (transform->get_localPosition() != defaultLocalPosition)
        transform->set_localPosition(defaultLocalPosition);
    if (transform->get_localRotation() != defaultLocalRotation)
        transform->set_localRotation(defaultLocalRotation);
}

void IkPoint::Describe(managed::ClassBuilder<IkPoint>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "IkPoint", kAppAssembly).Serializable();
    // Length, axis and the cached limit are found again at run time, so none of them is saved.
    d.Field("length", &IkPoint::length, kFieldPublic | kFieldNotSerialized);
    d.Field("axis", &IkPoint::axis, kFieldPublic | kFieldNotSerialized);
    d.Field("rotationLimit", &IkPoint::rotationLimit, kFieldPrivate | kFieldNotSerialized);
    d.Field("mayHaveLimit", &IkPoint::mayHaveLimit, kFieldPrivate | kFieldNotSerialized);
    d.Method<&IkPoint::GetRotationLimit>("GetRotationLimit");
    d.Method<&IkPoint::SetRotationLimit>("SetRotationLimit").Params({"limit"});
    d.Method<&IkPoint::Swing>("Swing").Params({"target", "weight"});
    d.Method<&IkPoint::WorkSwingRotation>("WorkSwingRotation").Params({"target", "weight"});
    d.Method<&IkPoint::MoveToWorkPosition>("MoveToWorkPosition");
}
MANAGED_CLASS_DEFINE(IkPoint)

managed::Ref<RotationLimitBase> IkPoint::GetRotationLimit()
{
    return FindRotationLimit();
}

RotationLimitBase* IkPoint::FindRotationLimit()
{
    if (!mayHaveLimit)
        return nullptr;
    // True on the first call and again when a cached limit has been destroyed; a living limit
    // skips the search.
    if (!IsPresent(rotationLimit.Get()))
        rotationLimit = transform->GetComponent<RotationLimitBase>();
    // A failed search clears the flag, and later calls then return null at once without asking the
    // game object.
    mayHaveLimit = IsPresent(rotationLimit.Get());
    return rotationLimit.Get();
}

void IkPoint::SetRotationLimit(RotationLimitBase* limit)
{
    rotationLimit = limit;
    // Setting null also ends the searching: the bone counts as having no limit even if its game
    // object carries one.
    mayHaveLimit = IsPresent(limit);
}

// At weight 0.5 a turn of 90 degrees becomes one of 45. A weight above 1 does not overshoot.
Quaternion IkPoint::WeightedSwing(Quaternion rotation, float swingWeight)
{
    if (swingWeight < 1.0f)
        return Quaternion::Lerp(Quaternion::get_identity(), rotation, swingWeight);
    return rotation;
}

void IkPoint::Swing(Vector3 target, float swingWeight)
{
    if (swingWeight <= 0.0f)
        return;
    const Quaternion current = transform->get_rotation();
    // The axis is local to the bone and has to be brought into world space before it is compared
    // with the direction to the target. The turn is therefore a world turn and goes to the left of
    // the current rotation.
    const Quaternion turn = Quaternion::FromToRotation(current * axis, target - transform->get_position());
    transform->set_rotation(WeightedSwing(turn, swingWeight) * current);
}

Quaternion IkPoint::WorkSwingRotation(Vector3 target, float swingWeight)
{
    // The identity leaves the work rotation unchanged when a caller multiplies the result onto it.
    if (swingWeight <= 0.0f)
        return Quaternion::get_identity();
    const Quaternion turn = Quaternion::FromToRotation(workRotation * axis, target - workPosition);
    return WeightedSwing(turn, swingWeight);
}

void IkPoint::MoveToWorkPosition()
{
    transform->set_position(workPosition);
}

void IkNode::Describe(managed::ClassBuilder<IkNode>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "IkNode", kAppAssembly).Serializable();
    d.Field("length", &IkNode::length, kFieldPublic | kFieldNotSerialized);
    d.Field("effectorPositionWeight", &IkNode::effectorPositionWeight, kFieldPublic | kFieldNotSerialized);
    d.Field("effectorRotationWeight", &IkNode::effectorRotationWeight, kFieldPublic | kFieldNotSerialized);
    d.Field("offset", &IkNode::offset, kFieldPublic | kFieldNotSerialized);
}
MANAGED_CLASS_DEFINE(IkNode)
} // namespace Posing
