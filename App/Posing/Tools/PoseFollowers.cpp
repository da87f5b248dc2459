/*
 * Blends the local pose of a source hierarchy into the component's own hierarchy, and switches a
 * list of objects from GUI buttons. Both followers gather bones with the same traversal, gate each
 * frame with the same weight test and write through the same blend helper. The named follower
 * changes its pairs only when BuildMapping runs, while the indexed one needs its own bones from
 * SetUpEntry and rebuilds its source list inside FollowPose. The blend factor is the overall
 * weight times the rotation or position weight, so either part can be followed alone.
 */
#include "App/Posing/Tools/PoseFollowers.h"

#include "App/Posing/Demos/DemoGUI.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
// The result includes the root itself. Both followers leave their own root alone, one by starting
// at index 1, the other by comparing with its own transform.
managed::Ref<managed::Array<managed::Ref<Transform>>> HierarchyOf(Transform* root)
{
    return root->GetComponentsInChildren<Transform>();
}

// Each call moves the target a fraction of the way from where it stands now, so the result depends
// on the pose being written afresh before the next call. With weight 0.5, a target at 0 and a
// source at 2, one call gives 1; a second call on that result gives 1.5.
void Blend(Transform& target, Transform& source, float rotationWeight, float positionWeight)
{
    target.set_localRotation(Quaternion::Lerp(target.get_localRotation(), source.get_localRotation(), rotationWeight));
    target.set_localPosition(Vector3::Lerp(target.get_localPosition(), source.get_localPosition(), positionWeight));
}

// False when both blends would have a factor of 0, which saves the walk over the bones. A NaN
// weight also fails its comparison. One positive part weight is enough: the other part is then
// blended by 0 and stays put.
bool Follows(const PoseFollowerBase& follower)
{
    return follower.weight > 0.0f && (follower.positionWeight > 0.0f || follower.rotationWeight > 0.0f);
}
} // namespace

void NamedPoseFollower::BoneMap::Describe(managed::ClassBuilder<NamedPoseFollower::BoneMap>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "BoneMap", kAppAssembly).NestedIn<NamedPoseFollower>().Flags(kTypeSealed).Serializable();
    d.Field("targetBone", &BoneMap::targetBone, kFieldPublic);
    d.Field("sourceBone", &BoneMap::sourceBone, kFieldPublic);
    d.Method<&BoneMap::Apply>("Apply").Params({"rotationWeight", "positionWeight"});
}
MANAGED_CLASS_DEFINE(NamedPoseFollower::BoneMap)

void NamedPoseFollower::BoneMap::Apply(float rotationWeight, float positionWeight)
{
    // Tested at every call because a pair outlives the mapping that made it and either bone may be
    // destroyed later. The failure ends the caller's loop, so pairs after this one are not
    // blended.
    if (!IsPresent(targetBone.Get()) || !IsPresent(sourceBone.Get()))
        managed::RaiseNullReferenceException();
    Blend(*targetBone, *sourceBone, rotationWeight, positionWeight);
}

void NamedPoseFollower::Describe(managed::ClassBuilder<NamedPoseFollower>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "NamedPoseFollower", kAppAssembly).Flags(kTypeSealed);
    d.Field("boneMaps", &NamedPoseFollower::boneMaps, kFieldPublic);
    d.Method<&NamedPoseFollower::BuildMapping>("BuildMapping", kMethodPublic | kMethodVirtual);
    d.Method<&NamedPoseFollower::FollowPose>("FollowPose");
    d.Method<&NamedPoseFollower::FindByName>("FindByName", kMethodPrivate | kMethodStatic).Params({"name", "bones"});
    d.Method<&NamedPoseFollower::LateUpdate>("LateUpdate", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(NamedPoseFollower)

NamedPoseFollower::NamedPoseFollower() : boneMaps(managed::NewArray<managed::Ref<BoneMap>>(0)) {}

void NamedPoseFollower::BuildMapping()
{
    // Emptied before the source test, so that a missing source root leaves no pairs from an
    // earlier mapping and FollowPose has nothing to copy.
    boneMaps = managed::NewArray<managed::Ref<BoneMap>>(0);
    if (!IsPresent(sourceRoot.Get()))
        return;
    const managed::Ref<TransformArray> own = HierarchyOf(TransformOf(this).Get());
    const managed::Ref<TransformArray> source = HierarchyOf(sourceRoot.Get());
    std::vector<managed::Ref<BoneMap>> found;
    // Index 0 is the follower's own transform, which keeps its place. The search on the source
    // side does include the source root, so a lower bone that shares that root's name is paired
    // with it.
    for (int32_t i = 1; i < own->GetLength(); ++i)
    {
        Transform* entry = (*own)[i].Get();
        const managed::Ref<Transform> match = FindByName(entry->get_name().Get(), source.Get());
        if (match)
            found.push_back(managed::New<BoneMap>(entry, match.Get()));
    }
    // The number of matches is known only after the search, so the pairs are collected in a vector
    // first and the managed array is made to the exact length.
    boneMaps = managed::NewArray<managed::Ref<BoneMap>>(static_cast<int32_t>(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        (*boneMaps)[static_cast<int32_t>(i)] = found[i];
}

managed::Ref<Transform> NamedPoseFollower::FindByName(managed::String* name, TransformArray* bones)
{
    if (bones == nullptr)
        managed::RaiseNullReferenceException();
    for (int32_t i = 0; i < bones->GetLength(); ++i)
    {
        Transform* bone = (*bones)[i].Get();
        // A destroyed source bone is a failure, unlike a name that is not found, which gives null
        // and simply leaves the own bone without a pair.
        if (!IsPresent(bone))
            managed::RaiseNullReferenceException();
        if (managed::String::Equals(bone->get_name().Get(), name))
            return (*bones)[i];
    }
    return nullptr;
}

void NamedPoseFollower::FollowPose()
{
    if (!Follows(*this))
        return;
    if (!boneMaps)
        managed::RaiseNullReferenceException();
    for (int32_t i = 0; i < boneMaps->GetLength(); ++i)
    {
        if (!(*boneMaps)[i])
            managed::RaiseNullReferenceException();
        (*boneMaps)[i]->Apply(weight * rotationWeight, weight * positionWeight);
    }
}

void IndexedPoseFollower::Describe(managed::ClassBuilder<IndexedPoseFollower>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "IndexedPoseFollower", kAppAssembly).Flags(kTypeSealed);
    // These three are rebuilt at run time by SetUpEntry and BuildMapping, so they are not saved
    // with the component.
    d.Field("mappedSource", &IndexedPoseFollower::mappedSource, kFieldPrivate | kFieldNotSerialized);
    d.Field("ownBones", &IndexedPoseFollower::ownBones, kFieldPrivate | kFieldNotSerialized);
    d.Field("sourceBones", &IndexedPoseFollower::sourceBones, kFieldPrivate | kFieldNotSerialized);
    d.Method<&IndexedPoseFollower::SetUpEntry>("SetUpEntry");
    d.Method<&IndexedPoseFollower::BuildMapping>("BuildMapping", kMethodPublic | kMethodVirtual);
    d.Method<&IndexedPoseFollower::FollowPose>("FollowPose");
    d.Method<&IndexedPoseFollower::Start>("Start", kMethodPrivate);
    d.Method<&IndexedPoseFollower::LateUpdate>("LateUpdate", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(IndexedPoseFollower)

void IndexedPoseFollower::SetUpEntry()
{
    ownBones = HierarchyOf(TransformOf(this).Get());
}

void IndexedPoseFollower::BuildMapping()
{
    // An absent source gives an empty list rather than null. The root is recorded even then, so
    // FollowPose does not rebuild at every frame while no source is set.
    sourceBones = IsPresent(sourceRoot.Get()) ? HierarchyOf(sourceRoot.Get()) : managed::NewArray<managed::Ref<Transform>>(0);
    mappedSource = sourceRoot;
}

void IndexedPoseFollower::FollowPose()
{
    if (!Follows(*this))
        return;
    // Compared before the presence test, so that clearing the source root also drops the old
    // source's bones.
    if (mappedSource.Get() != sourceRoot.Get())
        BuildMapping();
    if (!IsPresent(sourceRoot.Get()))
        return;
    if (!ownBones || !sourceBones)
        managed::RaiseNullReferenceException();
    // Equal counts are all that is checked here. Since bones are paired by index, the two
    // hierarchies must also list their bones in the same order.
    if (ownBones->GetLength() != sourceBones->GetLength())
    {
        IkLog::Warn(managed::String::Create(KitTexts::kIndexedPoseFollowerSizes).Get(), TransformOf(this).Get(), true);
        return;
    }
    Transform* self = TransformOf(this).Get();
    for (int32_t i = 0; i < ownBones->GetLength(); ++i)
    {
        Transform* own = (*ownBones)[i].Get();
        // The follower's own transform is skipped, so the figure is not moved to the source root's
        // local place: of 20 bones, 19 are blended.
        if (own == self)
            continue;
        Transform* source = (*sourceBones)[i].Get();
        if (!IsPresent(own) || !IsPresent(source))
            managed::RaiseNullReferenceException();
        Blend(*own, *source, weight * rotationWeight, weight * positionWeight);
    }
}

void ObjectSwitcherGui::Describe(managed::ClassBuilder<ObjectSwitcherGui>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "ObjectSwitcherGui", kAppAssembly).Flags(kTypeSealed);
    d.Field("objects", &ObjectSwitcherGui::objects, kFieldPublic);
    d.Method<&ObjectSwitcherGui::Activate>("Activate").Params({"index"});
    d.Method<&ObjectSwitcherGui::OnGui>("OnGui");
    d.Method<&ObjectSwitcherGui::OnGUI>("OnGUI", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(ObjectSwitcherGui)

void ObjectSwitcherGui::Activate(int32_t index)
{
    if (!objects)
        managed::RaiseNullReferenceException();
    // An index that matches no element switches everything off: with three objects, index 3
    // deactivates all of them.
    for (int32_t i = 0; i < objects->GetLength(); ++i)
    {
        if (!IsPresent((*objects)[i].Get()))
            managed::RaiseNullReferenceException();
        (*objects)[i]->SetActive(i == index);
    }
}

void ObjectSwitcherGui::OnGui()
{
    DemoGUI& gui = GetDemoGUI();
    for (int32_t k = 0; k < 4; ++k)
    {
        if (gui.Button(KitTexts::kObjectSwitcherButtons[k]))
            Activate(k);
    }
}
} // namespace Posing
