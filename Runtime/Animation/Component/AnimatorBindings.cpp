// The Animator's bindings to its hierarchy: the path-hash walk, the skeleton
// transforms of the avatar, the transform bindings of the clip set with the
// constant-channel optimisation, the scene's default values, the clean-up
// when a bound transform goes and the write-back of evaluated values.
//
// Bound transforms are held by address; each carries an event callback of
// the Animator (one for the skeleton side, one for the controller side) that
// clears every slot naming it when it is destroyed, so that the writes skip it.

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Clip/ClipSetBindingServices.h"
#include "Runtime/Animation/Clip/ClipSetBindings.h"
#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/Animation/Data/AvatarConstant.h"
#include "Runtime/Animation/Data/Human.h"
#include "Runtime/Animation/Data/Skeleton.h"
#include "Runtime/Animation/Data/ValueArray.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
using gestalo::float3;
using gestalo::float4;

// The margin is absolute and applies to each component alone, whatever its unit: length,
// quaternion component, scale or degrees. A scale of 1.000005 passes as equal to a constant of 1,
// while 1.00002 counts as different.
constexpr float kConstantChannelTolerance = 1e-5f;
// Brings the angles from QuaternionToEuler into degrees before they are compared with an Euler
// constant.
constexpr float kDegreesPerRadian = 57.295776f;

// A transform without a game object yields an empty string instead of null, so callers can pass
// the result straight to strlen and the path hash.
const char* NameOf(const Transform& transform)
{
    return transform.GetGameObjectPtr() != nullptr ? transform.GetGameObject().GetName() : "";
}

// Linear search in which the first of several equal hashes wins. A null array or a count of zero
// gives -1, so callers may pass an avatar's table without checking it first.
int32_t FindHash(const uint32_t* hashes, uint32_t count, uint32_t hash)
{
    for (uint32_t i = 0; hashes != nullptr && i < count; ++i)
        if (hashes[i] == hash)
            return int32_t(i);
    return -1;
}

// Turns the offset pointer into a plain one that is null when the avatar has no skeleton, which
// lets callers test once and treat the node count as zero.
const gestalo::Skeleton* SkeletonOf(const gestalo::AvatarConstant& avatar)
{
    return avatar.m_AvatarSkeleton.IsNull() ? nullptr : avatar.m_AvatarSkeleton.Get();
}

// The avatar skeleton nodes that play a human bone.
dynamic_array<uint8_t> HumanBoneNodes(const gestalo::AvatarConstant& avatar)
{
    dynamic_array<uint8_t> bones(kMemTempAlloc);
    const gestalo::Skeleton* skeleton = SkeletonOf(avatar);
    // One flag per skeleton node, all clear at first. Without a skeleton the array is empty, so
    // users compare an index with its size before reading.
    bones.resize_initialized(skeleton != nullptr ? skeleton->m_Count : 0, 0);
    // This return must come before the dereference of m_Human below; a non-human avatar gets flags
    // that are all zero.
    if (!avatar.IsHuman())
        return bones;
    const gestalo::Human& human = *avatar.m_Human;
    // Two tables lead from a bone to its avatar node. If bone b has human node 5 and
    // m_HumanSkeletonIndexArray[5] is 9, then bones[9] is set. A negative or out-of-range index at
    // either step means the bone has no node and is passed over.
    for (uint32_t b = 0; b < gestalo::kHumanBoneCount; ++b)
    {
        const int32_t humanNode = human.m_HumanBoneIndex[b];
        if (humanNode < 0 || uint32_t(humanNode) >= avatar.m_HumanSkeletonIndexCount)
            continue;
        const int32_t node = avatar.m_HumanSkeletonIndexArray[uint32_t(humanNode)];
        if (node >= 0 && size_t(node) < bones.size())
            bones[size_t(node)] = 1;
    }
    return bones;
}

float3 ToFloat3(const Vector3f& v)
{
    return float3(v.x, v.y, v.z);
}
float4 ToFloat4(const Quaternionf& q)
{
    return float4(q.x, q.y, q.z, q.w);
}

// The local value a transform binding finds in the scene, as many floats as
// the binding's constant holds (3, or 4 for a rotation).
uint32_t CurrentValue(Transform& transform, uint32_t kind, float* out)
{
    switch (kind)
    {
    case kAnimatorBindPosition:
    {
        const Vector3f v = transform.GetLocalPosition();
        out[0] = v.x, out[1] = v.y, out[2] = v.z;
        return 3;
    }
    case kAnimatorBindRotation:
    {
        const Quaternionf q = transform.GetLocalRotation();
        out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
        return 4;
    }
    case kAnimatorBindScale:
    {
        const Vector3f v = transform.GetLocalScale();
        out[0] = v.x, out[1] = v.y, out[2] = v.z;
        return 3;
    }
    // An Euler binding has no stored angles to read, so they are derived from the local rotation,
    // in degrees to match the clip constant they are compared with.
    case kAnimatorBindEuler:
    {
        const Vector3f e = QuaternionToEuler(transform.GetLocalRotation(), kOrderDefault);
        out[0] = e.x * kDegreesPerRadian, out[1] = e.y * kDegreesPerRadian, out[2] = e.z * kDegreesPerRadian;
        return 3;
    }
    // Zero never equals the 3 or 4 that ConstantValueCount gives, so the caller skips the
    // comparison for an unknown kind.
    default:
        return 0;
    }
}

// The same from the avatar's default pose of the node with that path hash;
// false when the avatar has no such node.
bool DefaultPoseValue(const gestalo::AvatarConstant& avatar, uint32_t path, uint32_t kind, float* out)
{
    const gestalo::Skeleton* skeleton = SkeletonOf(avatar);
    if (skeleton == nullptr || avatar.m_DefaultPose.IsNull())
        return false;
    const int32_t node = FindHash(skeleton->m_ID.Get(), skeleton->m_Count, path);
    // The pose carries its own count, which is checked separately because a node found in the
    // skeleton need not have an entry in the pose.
    if (node < 0 || uint32_t(node) >= avatar.m_DefaultPose->m_Count)
        return false;
    const gestalo::xform& x = avatar.m_DefaultPose->m_X[uint32_t(node)];
    switch (kind)
    {
    case kAnimatorBindPosition:
        out[0] = x.t.x, out[1] = x.t.y, out[2] = x.t.z;
        return true;
    case kAnimatorBindRotation:
        out[0] = x.q.x, out[1] = x.q.y, out[2] = x.q.z, out[3] = x.q.w;
        return true;
    case kAnimatorBindScale:
        out[0] = x.s.x, out[1] = x.s.y, out[2] = x.s.z;
        return true;
    case kAnimatorBindEuler:
    {
        const Vector3f e = QuaternionToEuler(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w), kOrderDefault);
        out[0] = e.x * kDegreesPerRadian, out[1] = e.y * kDegreesPerRadian, out[2] = e.z * kDegreesPerRadian;
        return true;
    }
    default:
        return false;
    }
}

// Also the step by which the constants are traversed, so it has to agree with the number of floats
// CurrentValue writes. An Euler rotation takes 3, and an unknown kind still advances by 3.
uint32_t ConstantValueCount(uint32_t kind)
{
    return kind == kAnimatorBindRotation ? 4 : 3;
}

// Evaluated quaternions may arrive with any length. (0, 0, 0, 2) has a squared length of 4, is
// scaled by 0.5 and becomes (0, 0, 0, 1).
Quaternionf NormalisedOrIdentity(const float4& q)
{
    const float s = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // The negated comparison catches NaN as well as a length near zero; either would otherwise
    // spread through the division into the transform.
    if (!(s > 1e-30f))
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    const float inverse = 1.0f / std::sqrt(s);
    return Quaternionf(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
}

// Returns true only when the transform was written. Callers combine these results to learn whether
// anything moved, so an equal value must neither write nor report a change.
bool SetPosition(Transform& transform, const float3& value)
{
    const Vector3f v(value.x, value.y, value.z);
    if (transform.GetLocalPosition() == v)
        return false;
    transform.SetLocalPosition(v);
    return true;
}
bool SetRotation(Transform& transform, const float4& value)
{
    // Normalising comes before the comparison, so that the stored rotation is compared with the
    // very value that would be written and not with one of another length.
    const Quaternionf q = NormalisedOrIdentity(value);
    if (transform.GetLocalRotation() == q)
        return false;
    transform.SetLocalRotation(q);
    return true;
}
bool SetScale(Transform& transform, const float3& value)
{
    const Vector3f v(value.x, value.y, value.z);
    if (transform.GetLocalScale() == v)
        return false;
    transform.SetLocalScale(v);
    return true;
}

// The job forms: a write straight into the hierarchy with the change bits
// (and the extra ones asked for) set; the main thread queues the hierarchy
// with the change dispatch afterwards. Unchanged values mark nothing.
bool StoreLocal(Transform& transform, const float3* position, const float4* rotation, const float3* scale, uint64_t changeMask)
{
    // A null channel pointer means "leave as it is", but the store calls take position and
    // rotation together, so the missing one is filled from the current local value.
    const TransformAccess a = transform.GetTransformAccessNoSync();
    if (!a.IsValid())
        return false;
    // Only the channels not written are read back.
    const Vector3f p = position != nullptr ? Vector3f(position->x, position->y, position->z) : TransformAccessOps::GetLocalPosition(a);
    const Quaternionf q = rotation != nullptr ? NormalisedOrIdentity(*rotation) : TransformAccessOps::GetLocalRotation(a);
    // Without a scale the store that takes only position and rotation is used, and the scale does
    // not need to be read back.
    if (scale == nullptr)
        return TransformHierarchyOps::SetLocalTR(*a.hierarchy, a.index, p, q, changeMask);
    return TransformHierarchyOps::SetLocalTRS(*a.hierarchy, a.index, p, q, Vector3f(scale->x, scale->y, scale->z), changeMask);
}

// Gathers the per-channel bindings into one record per transform, in order of first appearance, so
// that the job path stores each transform once. A position on channel 0 and a rotation on channel
// 2 of the same transform become one write with position 0 and rotation 2.
void MergeTransformWrites(AnimatorGenericBindings& generic)
{
    generic.transformWrites.clear_dealloc();
    std::unordered_map<const Transform*, size_t> slots;
    for (const AnimatorTransformBinding& binding : generic.transforms)
    {
        // Bindings that found no target or have no channel are dropped here, so the list can be
        // shorter than the list of bindings.
        if (binding.transform == nullptr || binding.channel < 0)
            continue;
        int32_t* channel = nullptr;
        // The candidate slot is the current size of the list, which is right only because a record
        // is pushed at once when the insert succeeds. For a transform already seen, emplace
        // returns its earlier slot.
        const auto [slot, added] = slots.emplace(binding.transform, generic.transformWrites.size());
        if (added)
        {
            AnimatorTransformWrite write;
            write.transform = binding.transform;
            generic.transformWrites.push_back(write);
        }
        // Fetched again by index after the push, since growing the array may move its elements.
        AnimatorTransformWrite& write = generic.transformWrites[slot->second];
        switch (binding.kind)
        {
        case kAnimatorBindPosition:
            channel = &write.position;
            break;
        case kAnimatorBindRotation:
        case kAnimatorBindEuler:
            channel = &write.rotation;
            break;
        case kAnimatorBindScale:
            channel = &write.scale;
            break;
        default:
            break;
        }
        // When two bindings drive the same channel of one transform, the later one wins. Euler and
        // quaternion rotations share a channel, so they replace each other too.
        if (channel != nullptr)
            *channel = binding.channel;
    }
}

// Several bindings often name the same object. The check keeps one registration per callback and
// owner, so a single Unwatch removes it completely.
void Watch(Object* object, ObjectEventCallback callback, void* owner)
{
    if (object != nullptr && !object->HasEventCallback(callback, owner))
        object->AddEventCallback(callback, owner);
}
// Accepts null, which is what a slot holds once its object has been destroyed, and does nothing
// when an earlier slot with the same object has already removed the callback.
void Unwatch(Object* object, ObjectEventCallback callback, void* owner)
{
    if (object != nullptr && object->HasEventCallback(callback, owner))
        object->RemoveEventCallback(callback, owner);
}

// Binds each property binding on the first walk entry of its path; an entry
// the walk does not reach, or a property that does not bind, stays unbound.
void BindProperties(const ClipSetList<GenericBinding>& bindings, bool objectReferences, const dynamic_array<AnimatorWalkEntry>& walk,
                    dynamic_array<BoundProperty>& out)
{
    // The output keeps one element per binding even when nothing binds, because the index of a
    // property is also the index of its value in the evaluated arrays.
    out.resize_initialized(size_t(bindings.count), BoundProperty());
    AnimationBindingCache* cache = GetAnimationBindingCache();
    if (cache == nullptr)
        return;
    for (uint64_t i = 0; i < bindings.count; ++i)
    {
        const GenericBinding& binding = bindings.data[i];
        for (const AnimatorWalkEntry& entry : walk)
        {
            if (entry.pathHash != binding.path)
                continue;
            BoundProperty& property = out[size_t(i)];
            const AnimationValueType type = objectReferences ? BindObjectReferenceBinding(*cache, binding, *entry.transform, property)
                                                             : BindGenericBinding(*cache, binding, *entry.transform, property);
            // Resets the element so that nothing a failed bind may have filled in is left to be
            // taken for a bound property.
            if (type.IsNone())
                property = BoundProperty();
            // The search ends at the first transform with this path even if the bind failed on it;
            // a later transform with the same path is not tried.
            break;
        }
    }
}

// Writes each bound property from `value(i)`; a target whose stored value
// changed hears AwakeAfterLoad (animation write) once per run of changing
// writes to it, and once more after the last.
template <class Write> void WriteProperties(const dynamic_array<BoundProperty>& properties, Write&& write)
{
    Object* changedTarget = nullptr;
    for (size_t i = 0; i < properties.size(); ++i)
    {
        const BoundProperty& property = properties[i];
        // The write runs as the last part of this test, so only for bound properties. One that
        // reports no change neither starts nor ends a run of writes to a target.
        if (!property.IsBound() || property.target == nullptr || !write(property, i))
            continue;
        // The previous target hears of its run only when another target has changed, after that
        // new write. Changes to A, A, B, A notify A, then B, then A again, so sorting bindings by
        // target keeps the calls few.
        if (changedTarget != nullptr && changedTarget != property.target)
            changedTarget->AwakeAfterLoad(kAwakeAnimationWrite);
        changedTarget = property.target;
    }
    if (changedTarget != nullptr)
        changedTarget->AwakeAfterLoad(kAwakeAnimationWrite);
}

// Depth-first walk that lists a transform before its children. First-match searches over the
// result and the early stop in FindAvatarRoot depend on that order.
void WalkFrom(Transform& transform, uint32_t state, bool isRoot, const gestalo::AvatarConstant* avatar, bool forSkeleton,
              dynamic_array<AnimatorWalkEntry>& out)
{
    AnimatorWalkEntry entry;
    // The unfinished CRC state is passed down and only the entry gets the finished hash, so a
    // child extends its parent's path without hashing it again. The root has the fixed hash 0, the
    // value that stands for an empty path.
    entry.pathHash = isRoot ? 0u : Crc32Finish(state);
    entry.transform = &transform;
    if (avatar != nullptr)
    {
        // The flag chooses the table that gives the entry's index: the IDs of the skeleton nodes,
        // or the avatar's list of name hashes. The caller must read the index against the same
        // table.
        if (forSkeleton)
        {
            const gestalo::Skeleton* skeleton = SkeletonOf(*avatar);
            if (skeleton != nullptr)
                entry.index = FindHash(skeleton->m_ID.Get(), skeleton->m_Count, entry.pathHash);
        }
        else
            entry.index = FindHash(avatar->m_SkeletonNameIDArray.Get(), avatar->m_SkeletonNameIDCount, entry.pathHash);
    }
    out.push_back(entry);
    for (size_t c = 0; c < transform.GetChildrenCount(); ++c)
    {
        Transform& child = transform.GetChild(c);
        // Children of the root start a new hash without a leading slash, deeper ones add a
        // separator. A child "Hips" hashes as "Hips" and its child "Spine" as "Hips/Spine"; the
        // root's own name never enters a path.
        uint32_t childState = isRoot ? kCrc32Start : Crc32Update(state, "/", 1);
        const char* name = NameOf(child);
        childState = Crc32Update(childState, name, std::strlen(name));
        WalkFrom(child, childState, false, avatar, forSkeleton, out);
    }
}
// How many skeleton nodes below `node` match transforms below `transform`:
// each child node is looked for among the transform's children by path hash
// (relative to the candidate root), starting after the children matched so
// far and wrapping around.
int32_t ScoreBelow(const gestalo::Skeleton& skeleton, uint32_t node, Transform& transform, const dynamic_array<AnimatorWalkEntry>& walk,
                   uint32_t depth)
{
    // A parent chain without a loop cannot be longer than the number of nodes, so this depth is
    // reached only when the chain repeats, and the recursion ends there.
    if (depth > skeleton.m_Count)
        return 0;
    const size_t children = transform.GetChildrenCount();
    int32_t score = 0;
    size_t matched = 0;
    // The code finds a node's children through their parent index, so every level scans the whole
    // skeleton. The scan is left out when the transform has no children to match.
    for (uint32_t c = 0; c < skeleton.m_Count && children != 0; ++c)
    {
        // A node that names itself as parent is excluded, as it would otherwise be matched below
        // itself.
        if (skeleton.m_Node[c].m_ParentId != int32_t(node) || c == node)
            continue;
        for (size_t k = 0; k < children; ++k)
        {
            // With 4 children and 2 matched so far the order is 2, 3, 0, 1. When siblings stand in
            // the same order in skeleton and scene, each is found at the first try.
            Transform& child = transform.GetChild((matched + k) % children);
            uint32_t hash = 0;
            // The hash is looked up by address in the candidate's walk, which makes it relative to
            // the candidate and not to the Animator's own transform.
            for (const AnimatorWalkEntry& entry : walk)
                if (entry.transform == &child)
                {
                    hash = entry.pathHash;
                    break;
                }
            if (hash != skeleton.m_ID[c])
                continue;
            ++matched;
            // One for the match itself plus whatever matches beneath it. A branch whose top does
            // not match adds nothing, even if transforms deeper down would fit.
            score += 1 + ScoreBelow(skeleton, c, child, walk, depth + 1);
            break;
        }
    }
    return score;
}

int32_t ScoreCandidate(const gestalo::AvatarConstant& avatar, Transform& candidate, bool hasTransformHierarchy)
{
    const gestalo::Skeleton* skeleton = SkeletonOf(avatar);
    if (skeleton == nullptr || skeleton->m_Count == 0)
        return 0;
    // Without a transform hierarchy the bones are direct children of the root, so the score counts
    // the children whose bare name appears in the avatar's name table and does not descend.
    if (!hasTransformHierarchy)
    {
        int32_t score = 0;
        for (size_t c = 0; c < candidate.GetChildrenCount(); ++c)
        {
            const char* name = NameOf(candidate.GetChild(c));
            const uint32_t hash = ComputeCrc32(name, std::strlen(name));
            for (uint32_t n = 0; n < avatar.m_SkeletonNameIDCount; ++n)
                if (avatar.m_SkeletonNameIDArray[n] == hash)
                    ++score;
        }
        return score;
    }
    dynamic_array<AnimatorWalkEntry> walk(kMemTempAlloc);
    // No avatar is passed because only the path hashes are needed here. Walking anew from each
    // candidate is what lets a skeleton match when it starts below the Animator.
    WalkFrom(candidate, kCrc32Start, true, nullptr, false, walk);
    return ScoreBelow(*skeleton, 0, candidate, walk, 0);
}
} // namespace

// Picks the transform whose descendants match the avatar's skeleton best and remembers it. Later
// calls return the remembered one as long as its ID still resolves to a transform.
Transform* Animator::FindAvatarRoot()
{
    // The root is remembered by instance ID and not by address, so when the ID no longer resolves
    // the search simply runs again.
    if (m_AvatarRoot != kInstanceIDNone)
        if (Transform* cached = dynamic_cast<Transform*>(PPtrBase::Resolve(m_AvatarRoot)))
            return cached;
    Transform* own = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransformPtr() : nullptr;
    // The Animator's own transform is the answer when there is no avatar or skeleton, or when no
    // candidate scores above zero.
    Transform* root = own;
    const Avatar* avatar = GetAvatarAsset();
    const gestalo::AvatarConstant* constant = avatar != nullptr ? avatar->GetConstant() : nullptr;
    if (own != nullptr && constant != nullptr && SkeletonOf(*constant) != nullptr && SkeletonOf(*constant)->m_Count != 0)
    {
        dynamic_array<AnimatorWalkEntry> walk(kMemTempAlloc);
        WalkFrom(*own, kCrc32Start, true, nullptr, false, walk);
        int32_t best = 0;
        for (size_t i = 0; i < walk.size(); ++i)
        {
            // A candidate scores through transforms below it, and those follow it in the walk.
            // With 10 entries, index 6 has 3 after it, so once the best score is 3 neither this
            // candidate nor a later one can beat it with one match per transform.
            const size_t following = walk.size() - i - 1;
            if (best > 0 && size_t(best) >= following)
                break;
            const int32_t score = ScoreCandidate(*constant, *walk[i].transform, m_HasTransformHierarchy);
            // The comparison is strict, so on a tie the candidate met first in the walk is kept.
            if (score > best)
            {
                best = score;
                root = walk[i].transform;
            }
        }
    }
    m_AvatarRoot = root != nullptr ? root->GetInstanceID() : kInstanceIDNone;
    return root;
}

void Animator::WalkHierarchy(Transform& root, bool forSkeleton, dynamic_array<AnimatorWalkEntry>& out) const
{
    // Whatever the caller's array held is dropped. With a null m_AvatarConstant the walk still
    // yields paths and transforms, but no index is looked up.
    out.clear();
    WalkFrom(root, kCrc32Start, true, m_AvatarConstant, forSkeleton, out);
}

// ---------------------------------------------------------------------------
// Skeleton

void Animator::BindSkeleton(Transform& root, const gestalo::AvatarConstant& avatar, bool hasTransformHierarchy)
{
    // The old callbacks have to be removed while the old slots still name their transforms; the
    // resizing below would lose those addresses.
    UnbindSkeleton();
    dynamic_array<AnimatorWalkEntry> walk(kMemTempAlloc);
    const gestalo::Skeleton* skeleton = SkeletonOf(avatar);
    if (hasTransformHierarchy)
    {
        WalkFrom(root, kCrc32Start, true, &avatar, true, walk);
        const uint32_t count = skeleton != nullptr ? skeleton->m_Count : 0;
        // Slots and default pose run parallel to the skeleton's nodes, and a node without a
        // transform keeps a null slot. WriteSkeletonTransforms relies on this to index both pose
        // and slots by node.
        m_Skeleton.slots.resize_initialized(count, nullptr);
        m_Skeleton.defaultPose.resize_initialized(count, gestalo::xform());
        // Only human bones and the chain marked below get a slot in this mode. For a non-human
        // avatar every slot stays null, and its transforms are driven by the generic bindings.
        dynamic_array<uint8_t> wanted = HumanBoneNodes(avatar);
        if (avatar.IsHuman() && skeleton != nullptr)
        {
            // The first human bone's ancestors carry it to the skeleton root.
            const int32_t humanNode = avatar.m_Human->m_HumanBoneIndex[0];
            int32_t node = humanNode >= 0 && uint32_t(humanNode) < avatar.m_HumanSkeletonIndexCount
                               ? avatar.m_HumanSkeletonIndexArray[uint32_t(humanNode)]
                               : -1;
            // Climbs by parent index until it leaves the valid range. A chain 7, 3, 1, 0, -1 marks
            // four nodes. The guard limits the climb to the node count, so a looping chain ends
            // too.
            for (uint32_t guard = 0; node >= 0 && uint32_t(node) < count && guard < count; ++guard)
            {
                wanted[size_t(node)] = 1;
                node = skeleton->m_Node[uint32_t(node)].m_ParentId;
            }
        }
        for (const AnimatorWalkEntry& entry : walk)
        {
            if (entry.index < 0 || uint32_t(entry.index) >= count || wanted[size_t(entry.index)] == 0)
                continue;
            Transform*& slot = m_Skeleton.slots[size_t(entry.index)];
            // If two transforms share a path hash, the first in the walk keeps the slot and
            // supplies the default pose.
            if (slot != nullptr)
                continue;
            slot = entry.transform;
            // Taken from the scene at bind time. Only position and rotation are recorded, the same
            // two channels that the skeleton writes set.
            gestalo::xform& pose = m_Skeleton.defaultPose[size_t(entry.index)];
            pose.t = ToFloat3(slot->GetLocalPosition());
            pose.q = ToFloat4(slot->GetLocalRotation());
        }
        for (Transform* slot : m_Skeleton.slots)
            Watch(slot, &Animator::SkeletonTransformDestroyed, this);
        return;
    }
    // Without a hierarchy only the transforms directly below the root exist.
    // A skinned mesh on one stands for the bone its mesh names as root.
    WalkFrom(root, kCrc32Start, true, &avatar, false, walk);
    for (const AnimatorWalkEntry& entry : walk)
    {
        // The walk covers the whole subtree, but only direct children of the root can be exposed
        // transforms.
        if (entry.transform->GetParent() != &root)
            continue;
        int32_t index = entry.index;
        if (const SkinnedMeshRenderer* skin = entry.transform->GetGameObject().QueryComponent<SkinnedMeshRenderer>())
        {
            const Mesh* mesh = skin->GetMesh();
            // The mesh's bone replaces the index found through the transform's own name. If its
            // hash is not in the avatar's table the index becomes -1 and the transform is skipped,
            // even when its name had matched.
            if (mesh != nullptr && mesh->GetRootBoneNameHash() != 0)
                index = FindHash(avatar.m_SkeletonNameIDArray.Get(), avatar.m_SkeletonNameIDCount, mesh->GetRootBoneNameHash());
        }
        if (index < 0)
            continue;
        // The position in this list matters: CreateGenericBindings builds exposedAnimatedScale in
        // the same order. Without a hierarchy, BindSkeleton therefore has to run before it.
        m_Skeleton.exposed.push_back({entry.transform, index});
        Watch(entry.transform, &Animator::SkeletonTransformDestroyed, this);
    }
}

void Animator::UnbindSkeleton()
{
    // Callbacks go first, because these arrays hold the only addresses through which they can be
    // removed.
    for (Transform* slot : m_Skeleton.slots)
        Unwatch(slot, &Animator::SkeletonTransformDestroyed, this);
    for (const AnimatorExposedTransform& exposed : m_Skeleton.exposed)
        Unwatch(exposed.transform, &Animator::SkeletonTransformDestroyed, this);
    m_Skeleton.slots.clear_dealloc();
    m_Skeleton.defaultPose.clear_dealloc();
    m_Skeleton.exposed.clear_dealloc();
}

// Registered with the Animator as user data, so an Animator must unbind before it goes away or the
// callback would reach a dead owner.
void Animator::SkeletonTransformDestroyed(void* userData, Object* object, int32_t eventCode)
{
    if (eventCode != kObjectEventDestroying)
        return;
    Animator& animator = *static_cast<Animator*>(userData);
    // Entries are set to null and not erased. Their index is the skeleton node, or for exposed
    // transforms the place of their scale flag, and erasing one would shift the others.
    for (Transform*& slot : animator.m_Skeleton.slots)
        if (slot == object)
            slot = nullptr;
    for (AnimatorExposedTransform& exposed : animator.m_Skeleton.exposed)
        if (exposed.transform == object)
            exposed.transform = nullptr;
}

// ---------------------------------------------------------------------------
// Generic bindings

void Animator::CreateGenericBindings(const ClipSetBindings* set, Transform& root, const gestalo::AvatarConstant& avatar,
                                     bool allowConstantOptimisation, bool hasTransformHierarchy)
{
    // Clears the earlier bindings and their callbacks even when the new set is null, so a null set
    // leaves the Animator with no generic bindings.
    DestroyGenericBindings();
    if (set == nullptr)
        return;
    const uint64_t total = set->transformBindings.count;
    // Transform bindings are ordered with the animated ones first and the constant ones after
    // them. The clamp keeps the start of the constant range within the list.
    const uint64_t firstConstant = std::min<uint64_t>(set->animatedTransformCount, total);
    dynamic_array<AnimatorWalkEntry> walk(kMemTempAlloc);
    // The index table follows the mode. The human bone test below indexes by skeleton node, which
    // is valid because it runs only with a hierarchy, when the walk used the skeleton's IDs.
    WalkFrom(root, kCrc32Start, true, &avatar, hasTransformHierarchy, walk);
    const dynamic_array<uint8_t> humanBones = HumanBoneNodes(avatar);
    const bool human = avatar.IsHuman();

    // The transform each binding would write.
    dynamic_array<Transform*> targets(kMemTempAlloc);
    targets.resize_initialized(size_t(total), nullptr);
    // Without a hierarchy the loop does not run and every target stays null. The bindings still
    // get channels, and the transforms are then written through the exposed list.
    for (uint64_t i = 0; hasTransformHierarchy && i < total; ++i)
    {
        const uint32_t path = set->transformBindings.data[i].path;
        for (const AnimatorWalkEntry& entry : walk)
        {
            if (entry.pathHash != path)
                continue;
            // Human bones are posed by the skeleton side, so a generic binding on one gets no
            // target and the two do not write the same transform. The root is exempt and stays
            // bound even if its node is a human bone.
            const bool humanBone = human && entry.transform != &root && entry.index >= 0 && size_t(entry.index) < humanBones.size() &&
                                   humanBones[size_t(entry.index)] != 0;
            if (!humanBone)
                targets[size_t(i)] = entry.transform;
            break;
        }
    }

    // Constant bindings (from firstConstant on) that equal the scene are left
    // out when they all come after the last one that differs.
    uint64_t written = total;
    if (allowConstantOptimisation)
    {
        written = firstConstant;
        uint64_t valueOffset = 0;
        for (uint64_t i = firstConstant; i < total; ++i)
        {
            const uint32_t kind = set->transformBindings.data[i].attribute;
            const uint32_t count = ConstantValueCount(kind);
            const uint64_t offset = valueOffset;
            // Advanced before any of the skips below, since a binding that is not compared still
            // owns its floats. A position, a rotation and a scale start at offsets 0, 3 and 7.
            valueOffset += count;
            // Once the constants run out, nothing further can be compared and the scan ends with
            // the result so far.
            if (offset + count > set->defaultValues.count)
                break;
            float current[4] = {};
            const float* constant = reinterpret_cast<const float*>(set->defaultValues.data + offset);
            if (hasTransformHierarchy)
            {
                // A binding without a target cannot differ from the scene, so it never extends the
                // range that is kept.
                if (targets[size_t(i)] == nullptr || CurrentValue(*targets[size_t(i)], kind, current) != count)
                    continue;
            }
            else if (!DefaultPoseValue(avatar, set->transformBindings.data[i].path, kind, current))
                continue;
            for (uint32_t c = 0; c < count; ++c)
                if (std::fabs(current[c] - constant[c]) > kConstantChannelTolerance)
                {
                    // The break leaves only the component loop, so the last differing binding
                    // decides. With 10 bindings, 6 of them animated, and only binding 7 differing,
                    // this gives 8: binding 6 is kept although equal, 8 and 9 are dropped.
                    written = i + 1;
                    break;
                }
        }
        // True when the whole constant range was left out, which includes a set that has no
        // constant bindings.
        m_Generic.constantChannelsSkipped = written == firstConstant;
    }

    // Channels are counted per kind, in binding order. Position, position, rotation, scale, Euler
    // get 0, 1, 0, 0, 1. A binding without a target still takes its number, because channels index
    // the evaluated arrays and a gap would shift those after it.
    int32_t positions = 0, rotations = 0, scales = 0;
    m_Generic.transforms.resize_initialized(size_t(written), AnimatorTransformBinding());
    for (uint64_t i = 0; i < written; ++i)
    {
        const ClipSetTransformBinding& binding = set->transformBindings.data[i];
        AnimatorTransformBinding& entry = m_Generic.transforms[size_t(i)];
        entry.kind = binding.attribute;
        entry.transform = targets[size_t(i)];
        // Without a hierarchy there is no target to compare with the root, so the empty path's
        // hash identifies it.
        const bool isRoot = hasTransformHierarchy ? entry.transform == &root : binding.path == 0;
        switch (binding.attribute)
        {
        case kAnimatorBindPosition:
            entry.channel = positions++;
            // The root's channels are noted separately because the generic writes skip the
            // Animator's own transform. WriteRootChannels applies them, depending on root motion.
            if (isRoot)
                m_Generic.rootPosition = entry.channel;
            break;
        case kAnimatorBindRotation:
        case kAnimatorBindEuler:
            entry.channel = rotations++;
            if (isRoot)
                m_Generic.rootRotation = entry.channel;
            break;
        case kAnimatorBindScale:
            entry.channel = scales++;
            if (isRoot)
                m_Generic.rootScale = entry.channel;
            break;
        default:
            break;
        }
        Watch(entry.transform, &Animator::GenericTargetDestroyed, this);
    }
    // Needs the transforms and channels assigned above, so it cannot move ahead of that loop.
    MergeTransformWrites(m_Generic);
    // Neutral values for the channels whose binding has no transform; ReadDefaultValues replaces
    // the others with the scene's values.
    m_Generic.defaultPositions.resize_initialized(size_t(positions), float3(0.0f, 0.0f, 0.0f));
    m_Generic.defaultRotations.resize_initialized(size_t(rotations), float4(0.0f, 0.0f, 0.0f, 1.0f));
    m_Generic.defaultScales.resize_initialized(size_t(scales), float3(1.0f, 1.0f, 1.0f));

    if (!hasTransformHierarchy)
    {
        // A node animates its scale when it or an ancestor node has a scale
        // binding (human bones of a human avatar excepted).
        const gestalo::Skeleton* skeleton = SkeletonOf(avatar);
        const uint32_t nodes = skeleton != nullptr ? skeleton->m_Count : 0;
        dynamic_array<uint8_t> scaled(kMemTempAlloc);
        scaled.resize_initialized(nodes, 0);
        // Runs over the full list and not just the bindings kept, so a constant scale that was
        // optimised away still marks its node.
        for (uint64_t i = 0; i < total; ++i)
            if (set->transformBindings.data[i].attribute == kAnimatorBindScale)
            {
                const int32_t node =
                    FindHash(skeleton != nullptr ? skeleton->m_ID.Get() : nullptr, nodes, set->transformBindings.data[i].path);
                if (node >= 0)
                    scaled[size_t(node)] = 1;
            }
        // A single pass is enough because a flag is inherited only from a parent with a smaller
        // index, which is already settled. Clearing a human bone also stops the flag there: in a
        // chain 0, 1, 2 with a scale on 0 and node 1 human, the flags end as 1, 0, 0.
        for (uint32_t n = 0; n < nodes; ++n)
        {
            const int32_t parent = skeleton->m_Node[n].m_ParentId;
            if (parent >= 0 && uint32_t(parent) < n && scaled[size_t(parent)] != 0)
                scaled[n] = 1;
            if (human && n < humanBones.size() && humanBones[n] != 0)
                scaled[n] = 0;
        }
        for (const AnimatorExposedTransform& exposed : m_Skeleton.exposed)
            m_Generic.exposedAnimatedScale.push_back(exposed.node >= 0 && uint32_t(exposed.node) < nodes ? scaled[size_t(exposed.node)]
                                                                                                         : 0);
    }

    // Properties bind on the walk's transforms; without a hierarchy only the
    // root and the exposed transforms exist.
    if (!hasTransformHierarchy)
    {
        // Narrows the walk before properties are bound, so that none binds to a transform that is
        // neither the root nor exposed.
        dynamic_array<AnimatorWalkEntry> reachable(kMemTempAlloc);
        for (const AnimatorWalkEntry& entry : walk)
        {
            bool exposed = entry.transform == &root;
            for (const AnimatorExposedTransform& e : m_Skeleton.exposed)
                exposed = exposed || e.transform == entry.transform;
            if (exposed)
                reachable.push_back(entry);
        }
        walk = reachable;
    }
    BindProperties(set->floatBindings, false, walk, m_Generic.floats);
    BindProperties(set->intBindings, false, walk, m_Generic.ints);
    BindProperties(set->objectReferenceBindings, true, walk, m_Generic.objectReferences);
    // Property targets share the callback used for transforms. An object that is the target of
    // several properties is registered once.
    for (const dynamic_array<BoundProperty>* list : {&m_Generic.floats, &m_Generic.ints, &m_Generic.objectReferences})
        for (const BoundProperty& property : *list)
            if (property.IsBound())
                Watch(property.target, &Animator::GenericTargetDestroyed, this);
    // Comes last because it reads the scene through the finished bindings into arrays already
    // sized for their channels.
    ReadDefaultValues();
}

void Animator::DestroyGenericBindings()
{
    // The callbacks must be removed before the assignment at the end, which discards the addresses
    // they were registered on.
    for (const AnimatorTransformBinding& binding : m_Generic.transforms)
        Unwatch(binding.transform, &Animator::GenericTargetDestroyed, this);
    for (const dynamic_array<BoundProperty>* list : {&m_Generic.floats, &m_Generic.ints, &m_Generic.objectReferences})
        for (const BoundProperty& property : *list)
            if (property.IsBound())
                Unwatch(property.target, &Animator::GenericTargetDestroyed, this);
    // Replaces the whole state, including the root channels and the skip flag, so nothing from the
    // old clip set carries over.
    m_Generic = AnimatorGenericBindings();
}

void Animator::GenericTargetDestroyed(void* userData, Object* object, int32_t eventCode)
{
    if (eventCode != kObjectEventDestroying)
        return;
    Animator& animator = *static_cast<Animator*>(userData);
    // The same transform can appear in many bindings and once more in the merged writes. Both
    // lists keep their own copy of the address, so both have to be cleared; the channels stay as
    // they are.
    for (AnimatorTransformBinding& binding : animator.m_Generic.transforms)
        if (binding.transform == object)
            binding.transform = nullptr;
    for (AnimatorTransformWrite& write : animator.m_Generic.transformWrites)
        if (write.transform == object)
            write.transform = nullptr;
    for (dynamic_array<BoundProperty>* list : {&animator.m_Generic.floats, &animator.m_Generic.ints, &animator.m_Generic.objectReferences})
        for (BoundProperty& property : *list)
            if (property.target == object)
                property = BoundProperty();
}

void Animator::ReadDefaultValues()
{
    m_Generic.defaultFloats.resize_initialized(m_Generic.floats.size(), 0.0f);
    // Object references share the integer array and follow the integers. With 3 ints and 2
    // references, the references are at 3 and 4. WriteObjectProperties uses the same layout for
    // evaluated values.
    m_Generic.defaultInts.resize_initialized(m_Generic.ints.size() + m_Generic.objectReferences.size(), 0);
    for (size_t i = 0; i < m_Generic.floats.size(); ++i)
        if (m_Generic.floats[i].IsBound())
            m_Generic.defaultFloats[i] = ReadBoundFloat(m_Generic.floats[i]);
    // Integer properties are read and written through the float accessors, hence the conversion
    // here and its counterpart in WriteIntProperties. An unbound one keeps 0.
    for (size_t i = 0; i < m_Generic.ints.size(); ++i)
        if (m_Generic.ints[i].IsBound())
            m_Generic.defaultInts[i] = int32_t(ReadBoundFloat(m_Generic.ints[i]));
    for (size_t i = 0; i < m_Generic.objectReferences.size(); ++i)
        if (m_Generic.objectReferences[i].IsBound())
            m_Generic.defaultInts[m_Generic.ints.size() + i] = ReadBoundObjectReference(m_Generic.objectReferences[i]);

    for (const AnimatorTransformBinding& binding : m_Generic.transforms)
    {
        if (binding.transform == nullptr || binding.channel < 0)
            continue;
        Transform& transform = *binding.transform;
        switch (binding.kind)
        {
        case kAnimatorBindPosition:
            m_Generic.defaultPositions[size_t(binding.channel)] = ToFloat3(transform.GetLocalPosition());
            break;
        // Both rotation kinds store a quaternion, so an Euler channel's default has the same form
        // as its evaluated value.
        case kAnimatorBindRotation:
        case kAnimatorBindEuler:
            m_Generic.defaultRotations[size_t(binding.channel)] = ToFloat4(transform.GetLocalRotation());
            break;
        case kAnimatorBindScale:
            m_Generic.defaultScales[size_t(binding.channel)] = ToFloat3(transform.GetLocalScale());
            break;
        default:
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// Write-back

void Animator::WriteFloatProperties(const gestalo::ValueArray& values)
{
    // The range test comes before the write, so a value array shorter than the bindings leaves the
    // remaining properties untouched and reports them as unchanged.
    WriteProperties(m_Generic.floats, [&values](const BoundProperty& property, size_t i)
                    { return i < values.m_FloatCount && WriteBoundFloat(property, values.m_FloatValues[i]); });
}

void Animator::WriteIntProperties(const gestalo::ValueArray& values)
{
    WriteProperties(m_Generic.ints, [&values](const BoundProperty& property, size_t i)
                    { return i < values.m_IntCount && WriteBoundFloat(property, float(values.m_IntValues[i])); });
}

void Animator::WriteObjectProperties(const gestalo::ValueArray& values)
{
    // Skips the integers at the front of the shared value array; reference i is at first + i.
    const size_t first = m_Generic.ints.size();
    WriteProperties(m_Generic.objectReferences, [&values, first](const BoundProperty& property, size_t i)
                    { return first + i < values.m_IntCount && WriteBoundObjectReference(property, values.m_IntValues[first + i]); });
}

// Main-thread form, which goes through the Transform setters one channel at a time.
// WriteGenericTransformsInJob is its counterpart over the merged list.
bool Animator::WriteGenericTransforms(const gestalo::ValueArray& values)
{
    bool changed = false;
    const Transform* root = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransformPtr() : nullptr;
    for (const AnimatorTransformBinding& binding : m_Generic.transforms)
    {
        // The Animator's own transform is left to WriteRootChannels; writing it here would
        // overwrite what root motion has done.
        if (binding.transform == nullptr || binding.transform == root || binding.channel < 0)
            continue;
        const uint32_t channel = uint32_t(binding.channel);
        switch (binding.kind)
        {
        case kAnimatorBindPosition:
            if (channel < values.m_PositionCount)
                changed |= SetPosition(*binding.transform, values.m_PositionValues[channel]);
            break;
        // Euler bindings read the quaternion array too, because they were given rotation channels
        // at bind time.
        case kAnimatorBindRotation:
        case kAnimatorBindEuler:
            if (channel < values.m_QuaternionCount)
                changed |= SetRotation(*binding.transform, values.m_QuaternionValues[channel]);
            break;
        case kAnimatorBindScale:
            if (channel < values.m_ScaleCount)
                changed |= SetScale(*binding.transform, values.m_ScaleValues[channel]);
            break;
        default:
            break;
        }
    }
    return changed;
}

// The pose must be local and in skeleton node order, since its entries are assigned to the slots
// by index. Scale is not written.
bool Animator::WriteSkeletonTransforms(const gestalo::SkeletonPose& localPose)
{
    bool changed = false;
    for (uint32_t node = 0; node < m_Skeleton.slots.size() && node < localPose.m_Count; ++node)
    {
        Transform* transform = m_Skeleton.slots[node];
        if (transform == nullptr)
            continue;
        // The compound assignment does not short-circuit, so the rotation is written even when the
        // position has already reported a change.
        changed |= SetPosition(*transform, localPose.m_X[node].t);
        changed |= SetRotation(*transform, localPose.m_X[node].q);
    }
    return changed;
}

bool Animator::WriteExposedTransforms(const gestalo::SkeletonPose& globalPose)
{
    Transform* own = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransformPtr() : nullptr;
    if (own == nullptr)
        return false;
    // Read once before the loop, so each exposed transform is placed relative to the same state of
    // the Animator's transform.
    const Vector3f ownPosition = own->GetPosition();
    const Quaternionf ownRotation = own->GetRotation();
    const Vector3f ownScale = own->GetWorldScaleLossy();
    bool changed = false;
    for (size_t i = 0; i < m_Skeleton.exposed.size(); ++i)
    {
        const AnimatorExposedTransform& exposed = m_Skeleton.exposed[i];
        if (exposed.transform == nullptr || exposed.node < 0 || uint32_t(exposed.node) >= globalPose.m_Count)
            continue;
        const gestalo::xform& x = globalPose.m_X[uint32_t(exposed.node)];
        // The node pose is relative to the Animator, so it is scaled, rotated and then moved into
        // the world. With the Animator at (10, 0, 0), unrotated and scaled by 2, a node at (1, 0,
        // 0) lands at (12, 0, 0).
        const Vector3f scaled(x.t.x * ownScale.x, x.t.y * ownScale.y, x.t.z * ownScale.z);
        const Vector3f worldPosition = ownPosition + RotateVectorByQuat(ownRotation, scaled);
        const Quaternionf worldRotation = ownRotation * Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w);
        Transform* parent = exposed.transform->GetParent();
        Vector3f localPosition = worldPosition;
        Quaternionf localRotation = worldRotation;
        // Without a parent the world pose is already the local one. Otherwise it is brought into
        // the parent's space; in the example above, a parent equal to the Animator's transform
        // gives back (1, 0, 0).
        if (parent != nullptr)
        {
            localPosition = parent->InverseTransformPoint(worldPosition);
            localRotation = Inverse(parent->GetRotation()) * worldRotation;
        }
        changed |= SetPosition(*exposed.transform, ToFloat3(localPosition));
        changed |= SetRotation(*exposed.transform, ToFloat4(localRotation));
        // Scale is touched only where a clip drives it, so one set in the scene survives
        // otherwise. The size test covers exposed transforms for which no generic bindings have
        // been created.
        if (i < m_Generic.exposedAnimatedScale.size() && m_Generic.exposedAnimatedScale[i] != 0)
            changed |= SetScale(*exposed.transform, x.s);
    }
    return changed;
}

bool Animator::WriteGenericTransformsInJob(const gestalo::ValueArray& values, uint64_t changeMask)
{
    bool changed = false;
    const Transform* root = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransformPtr() : nullptr;
    for (const AnimatorTransformWrite& write : m_Generic.transformWrites)
    {
        if (write.transform == nullptr || write.transform == root)
            continue;
        // A channel that is absent or beyond the evaluated values becomes a null pointer, which
        // StoreLocal takes as "keep the current value".
        const float3* position = write.position >= 0 && uint32_t(write.position) < values.m_PositionCount ? &values.m_PositionValues[write.position] : nullptr;
        const float4* rotation =
            write.rotation >= 0 && uint32_t(write.rotation) < values.m_QuaternionCount ? &values.m_QuaternionValues[write.rotation] : nullptr;
        const float3* scale = write.scale >= 0 && uint32_t(write.scale) < values.m_ScaleCount ? &values.m_ScaleValues[write.scale] : nullptr;
        // With no channel to write, the transform's access is not even fetched.
        if (position != nullptr || rotation != nullptr || scale != nullptr)
            changed |= StoreLocal(*write.transform, position, rotation, scale, changeMask);
    }
    return changed;
}

bool Animator::WriteSkeletonTransformsInJob(const gestalo::SkeletonPose& localPose, uint64_t changeMask)
{
    bool changed = false;
    // Position and rotation are stored in one call, and the null scale leaves the transform's
    // scale as it is.
    for (uint32_t node = 0; node < m_Skeleton.slots.size() && node < localPose.m_Count; ++node)
        if (Transform* transform = m_Skeleton.slots[node])
            changed |= StoreLocal(*transform, &localPose.m_X[node].t, &localPose.m_X[node].q, nullptr, changeMask);
    return changed;
}

// Job counterpart of WriteExposedTransforms. The Animator's own access is handed in by the caller
// and everything else is read from the hierarchy data.
bool Animator::WriteExposedTransformsInJob(const gestalo::SkeletonPose& globalPose, const TransformAccess& own, uint64_t changeMask)
{
    if (!own.IsValid())
        return false;
    const Vector3f ownPosition = TransformAccessOps::GetPosition(own);
    const Quaternionf ownRotation = TransformAccessOps::GetRotation(own);
    const Matrix4x4f ownMatrix = TransformAccessOps::GetLocalToWorldMatrix(own);
    // The scale is taken as the lengths of the matrix axes, so its components are never negative.
    const Vector3f ownScale(Magnitude(ownMatrix.GetAxisX()), Magnitude(ownMatrix.GetAxisY()), Magnitude(ownMatrix.GetAxisZ()));
    bool changed = false;
    for (size_t i = 0; i < m_Skeleton.exposed.size(); ++i)
    {
        const AnimatorExposedTransform& exposed = m_Skeleton.exposed[i];
        if (exposed.transform == nullptr || exposed.node < 0 || uint32_t(exposed.node) >= globalPose.m_Count)
            continue;
        const TransformAccess a = exposed.transform->GetTransformAccessNoSync();
        if (!a.IsValid())
            continue;
        const gestalo::xform& x = globalPose.m_X[uint32_t(exposed.node)];
        const Vector3f scaled(x.t.x * ownScale.x, x.t.y * ownScale.y, x.t.z * ownScale.z);
        Vector3f position = ownPosition + RotateVectorByQuat(ownRotation, scaled);
        Quaternionf rotation = ownRotation * Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w);
        // A negative parent index marks the top of the hierarchy, where world and local pose are
        // the same.
        const int32_t parent = a.hierarchy->parentIndices[a.index];
        // Converts position and rotation in place, so the copies passed to StoreLocal have to be
        // made after it.
        if (parent >= 0)
            TransformHierarchyOps::WorldToLocal(*a.hierarchy, parent, position, rotation);
        const float3 p = ToFloat3(position);
        const float4 q = ToFloat4(rotation);
        const bool scaleAnimated = i < m_Generic.exposedAnimatedScale.size() && m_Generic.exposedAnimatedScale[i] != 0;
        changed |= StoreLocal(*exposed.transform, &p, &q, scaleAnimated ? &x.s : nullptr, changeMask);
    }
    return changed;
}

// Puts back what ReadDefaultValues recorded at bind time. Unlike WriteGenericTransforms it
// includes the Animator's own transform, and it writes properties directly, without the
// AwakeAfterLoad call of WriteProperties.
void Animator::WriteDefaultValues()
{
    for (size_t i = 0; i < m_Generic.floats.size() && i < m_Generic.defaultFloats.size(); ++i)
        if (m_Generic.floats[i].IsBound())
            WriteBoundFloat(m_Generic.floats[i], m_Generic.defaultFloats[i]);
    for (size_t i = 0; i < m_Generic.ints.size() && i < m_Generic.defaultInts.size(); ++i)
        if (m_Generic.ints[i].IsBound())
            WriteBoundFloat(m_Generic.ints[i], float(m_Generic.defaultInts[i]));
    // The bound is checked on the shifted index, as the references occupy the end of the integer
    // defaults.
    for (size_t i = 0; i < m_Generic.objectReferences.size() && m_Generic.ints.size() + i < m_Generic.defaultInts.size(); ++i)
        if (m_Generic.objectReferences[i].IsBound())
            WriteBoundObjectReference(m_Generic.objectReferences[i], m_Generic.defaultInts[m_Generic.ints.size() + i]);
    for (const AnimatorTransformBinding& binding : m_Generic.transforms)
    {
        if (binding.transform == nullptr || binding.channel < 0)
            continue;
        const size_t channel = size_t(binding.channel);
        switch (binding.kind)
        {
        case kAnimatorBindPosition:
            if (channel < m_Generic.defaultPositions.size())
                SetPosition(*binding.transform, m_Generic.defaultPositions[channel]);
            break;
        case kAnimatorBindRotation:
        case kAnimatorBindEuler:
            if (channel < m_Generic.defaultRotations.size())
                SetRotation(*binding.transform, m_Generic.defaultRotations[channel]);
            break;
        case kAnimatorBindScale:
            if (channel < m_Generic.defaultScales.size())
                SetScale(*binding.transform, m_Generic.defaultScales[channel]);
            break;
        default:
            break;
        }
    }
}

// Applies the channels that CreateGenericBindings noted for the root. A channel below zero means
// that no clip drives that part of it.
bool Animator::WriteRootChannels(const gestalo::ValueArray& values, bool rootMotionUsed)
{
    Transform* root = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransformPtr() : nullptr;
    if (root == nullptr)
        return false;
    bool changed = false;
    // When root motion moves the object, the clip's root position and rotation must not be written
    // as absolute local values, since they would undo that movement. Scale is not part of this
    // choice and is written either way.
    if (!rootMotionUsed)
    {
        if (m_Generic.rootPosition >= 0 && uint32_t(m_Generic.rootPosition) < values.m_PositionCount)
            changed |= SetPosition(*root, values.m_PositionValues[uint32_t(m_Generic.rootPosition)]);
        if (m_Generic.rootRotation >= 0 && uint32_t(m_Generic.rootRotation) < values.m_QuaternionCount)
            changed |= SetRotation(*root, values.m_QuaternionValues[uint32_t(m_Generic.rootRotation)]);
    }
    if (m_Generic.rootScale >= 0 && uint32_t(m_Generic.rootScale) < values.m_ScaleCount)
        changed |= SetScale(*root, values.m_ScaleValues[uint32_t(m_Generic.rootScale)]);
    return changed;
}
