/*
 * Changes one bone per Apply call, by a weight, and leaves it untouched when the shared IsActive
 * test fails. The two plain targets blend from whatever pose the bone has at that moment and
 * remember nothing. The offset and the local rotation target keep a default local value and the
 * local value they last left behind. From these they tell their own earlier result from a new pose
 * written by something else, and start again from the default each time.
 */
#include "App/Posing/Tools/WeightedBoneModifiers.h"

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/PosingKit.h"

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

void WeightedBoneModifier::Describe(managed::ClassBuilder<WeightedBoneModifier>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "WeightedBoneModifier", kAppAssembly).Flags(kTypeAbstract).Serializable();
    d.Field("bone", &WeightedBoneModifier::bone, kFieldPublic);
    d.Field("weight", &WeightedBoneModifier::weight, kFieldPublic);
    d.Method<&WeightedBoneModifier::IsValid>("IsValid");
    d.Method<&WeightedBoneModifier::IsActive>("IsActive", kMethodFamily);
}
MANAGED_CLASS_DEFINE(WeightedBoneModifier)

bool WeightedBoneModifier::IsValid()
{
    return IsPresent(bone.Get());
}

bool WeightedBoneModifier::IsActive()
{
    // Written so that a NaN weight counts as 0, as every weight of the kit
    // does: it would otherwise reach the bone.
    return weight > 0.0f && IsValid();
}

void BonePositionTarget::Describe(managed::ClassBuilder<BonePositionTarget>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "BonePositionTarget", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("position", &BonePositionTarget::position, kFieldPublic);
    d.Method<&BonePositionTarget::Apply>("Apply");
}
MANAGED_CLASS_DEFINE(BonePositionTarget)

void BonePositionTarget::Apply()
{
    if (!IsActive())
        return;
    // The blend starts at the bone's current position, so it relies on the pose being written anew
    // between calls. With weight 0.5 and a target 8 units away the bone ends 4 away; a second call
    // on the same pose would leave it 2 away.
    bone->set_position(Vector3::Lerp(bone->get_position(), position, weight));
}

void BonePositionOffset::Describe(managed::ClassBuilder<BonePositionOffset>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "BonePositionOffset", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("offset", &BonePositionOffset::offset, kFieldPublic);
    // The remembered pose and its flag are marked as not serialized, since they describe the live
    // bone and not a setting.
    d.Field("defaultLocalPosition", &BonePositionOffset::defaultLocalPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("lastLocalPosition", &BonePositionOffset::lastLocalPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("initialized", &BonePositionOffset::initialized, kFieldPrivate | kFieldNotSerialized);
    d.Method<&BonePositionOffset::Apply>("Apply");
    d.Method<&BonePositionOffset::LocalPositionChanged>("LocalPositionChanged", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(BonePositionOffset)

bool BonePositionOffset::LocalPositionChanged()
{
    return bone->get_localPosition() != lastLocalPosition;
}

// Example with an unrotated, unscaled parent, offset x 2 and weight 0.5: a bone at local x 1 is
// moved to 2, and 2 is remembered. If nothing else writes it, the next call resets it to 1 and
// again ends at 2. If an animation wrote 5 in between, 5 becomes the default and the bone ends at
// 6.
void BonePositionOffset::Apply()
{
    if (!IsActive())
        return;
    // The capture waits for the first active call, so the default is the pose found then, not the
    // one at construction. Both values start equal, so the check below sees no change.
    if (!initialized)
    {
        defaultLocalPosition = bone->get_localPosition();
        lastLocalPosition = defaultLocalPosition;
        initialized = true;
    }
    if (LocalPositionChanged())
        defaultLocalPosition = bone->get_localPosition();
    // The reset must come before the world position is read below; otherwise the previous offset
    // would still be in it and the bone would drift by one offset per call.
    bone->set_localPosition(defaultLocalPosition);
    bone->set_position(bone->get_position() + offset * weight);
    // Read back from the bone instead of computed, because the world write is turned into a local
    // value under the parent, and the next call compares against exactly that.
    lastLocalPosition = bone->get_localPosition();
}

void BoneRotationTarget::Describe(managed::ClassBuilder<BoneRotationTarget>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "BoneRotationTarget", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("rotation", &BoneRotationTarget::rotation, kFieldPublic);
    d.Method<&BoneRotationTarget::Apply>("Apply");
}
MANAGED_CLASS_DEFINE(BoneRotationTarget)

void BoneRotationTarget::Apply()
{
    if (!IsActive())
        return;
    bone->set_rotation(Quaternion::Slerp(bone->get_rotation(), rotation, weight));
}

void BoneRotationTargetLocal::Describe(managed::ClassBuilder<BoneRotationTargetLocal>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "BoneRotationTargetLocal", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("rotation", &BoneRotationTargetLocal::rotation, kFieldPublic);
    d.Field("defaultLocalRotation", &BoneRotationTargetLocal::defaultLocalRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("lastLocalRotation", &BoneRotationTargetLocal::lastLocalRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("initialized", &BoneRotationTargetLocal::initialized, kFieldPrivate | kFieldNotSerialized);
    d.Method<&BoneRotationTargetLocal::Apply>("Apply");
    d.Method<&BoneRotationTargetLocal::LocalRotationChanged>("LocalRotationChanged", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(BoneRotationTargetLocal)

bool BoneRotationTargetLocal::LocalRotationChanged()
{
    return bone->get_localRotation() != lastLocalRotation;
}

// Follows the steps of BonePositionOffset::Apply. With a still parent, weight 0.25 and a target 80
// degrees from the default, each call ends 20 degrees along. Without the reset to the default, a
// second call would add a quarter of the remaining 60 and end at 35.
void BoneRotationTargetLocal::Apply()
{
    if (!IsActive())
        return;
    if (!initialized)
    {
        defaultLocalRotation = bone->get_localRotation();
        lastLocalRotation = defaultLocalRotation;
        initialized = true;
    }
    if (LocalRotationChanged())
        defaultLocalRotation = bone->get_localRotation();
    bone->set_localRotation(defaultLocalRotation);
    // The target is a world rotation, so the blend runs in world space, from the default as the
    // parent currently carries it.
    bone->set_rotation(Quaternion::Slerp(bone->get_rotation(), rotation, weight));
    lastLocalRotation = bone->get_localRotation();
}
} // namespace Posing
