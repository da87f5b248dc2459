/*
 * Lets skinned meshes take their bone matrices from an Animator's avatar skeleton instead of from
 * bone transforms. BindBones first turns the mesh's bone name hashes into skeleton node indices,
 * and CalculateBoneWorldMatrices later uses that map to pick nodes out of the posed skeleton. The
 * map and root index belong to the caller, so the single static implementation object holds no
 * state for a renderer. Install puts that object into the seam and Remove takes it out.
 */
#include "Runtime/Animation/AnimatorSkinning.h"

#include <cstring>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Data/AvatarConstant.h"
#include "Runtime/Animation/Data/Skeleton.h"
#include "Runtime/Animation/GestaloAnimation.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshAnimation.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
// The seam hands over plain Objects, so the type is checked before the cast and callers must
// handle null.
Animator* AsAnimator(Object& object)
{
    return object.IsDerivedFrom<Animator>() ? static_cast<Animator*>(&object) : nullptr;
}

// The hash of the renderer's path below the Animator's transform (0 when it
// is the Animator's own); false when the renderer is not below it.
bool PathHashBelow(Transform& animatorTransform, Transform& rendererTransform, uint32_t& outHash)
{
    // Collected from the renderer upwards, without the Animator's own transform. For Animator >
    // Body > Mesh the chain is Mesh, Body, and the hash is that of "Body/Mesh".
    dynamic_array<Transform*> chain(kMemTempAlloc);
    for (Transform* at = &rendererTransform; at != &animatorTransform; at = at->GetParent())
    {
        // The walk went past the top of the hierarchy without meeting the Animator. This must be
        // tested before the loop calls GetParent on it.
        if (at == nullptr)
            return false;
        chain.push_back(at);
    }
    if (chain.empty())
    {
        outHash = 0;
        return true;
    }
    // Feeding the CRC piece by piece gives the same hash as the joined path would, without
    // building the string.
    uint32_t state = kCrc32Start;
    for (size_t i = chain.size(); i-- > 0;)
    {
        // Going backwards, the first name has i + 1 equal to the chain's size, so no slash
        // precedes it.
        if (i + 1 != chain.size())
            state = Crc32Update(state, "/", 1);
        const char* name = chain[i]->GetGameObject().GetName();
        state = Crc32Update(state, name, std::strlen(name));
    }
    outHash = Crc32Finish(state);
    return true;
}

gestalo::xform WorldPose(Transform& transform)
{
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    const Vector3f scale = transform.GetWorldScaleLossy();
    gestalo::xform x;
    x.t = gestalo::float3(position.x, position.y, position.z);
    x.q = gestalo::float4(rotation.x, rotation.y, rotation.z, rotation.w);
    x.s = gestalo::float3(scale.x, scale.y, scale.z);
    return x;
}

class AnimatorSkinnedMeshAnimation final : public SkinnedMeshAnimation
{
public:
    Object* FindAnimator(SkinnedMeshRenderer& renderer) override
    {
        if (renderer.GetGameObjectPtr() == nullptr)
            return nullptr;
        return GetComponentInParents(renderer.GetGameObject(), TypeOf<Animator>());
    }

    // The root and the bones are mapped in two separate calls, and either failing fails the bind.
    // rootIndex is written only on success, but boneMap may already have been resized by then, so
    // its contents mean nothing after false.
    bool BindBones(Object& animatorObject, SkinnedMeshRenderer& renderer, const Mesh& mesh, int32_t& rootIndex,
                   dynamic_array<uint16_t>& boneMap) override
    {
        GestaloAnimation* animation = GetGestaloAnimation();
        Animator* animator = AsAnimator(animatorObject);
        if (animation == nullptr || animator == nullptr || renderer.GetGameObjectPtr() == nullptr ||
            animator->GetGameObjectPtr() == nullptr)
            return false;
        uint32_t rootHash = mesh.GetRootBoneNameHash();
        // A mesh without a root bone hash uses the renderer's own path below the Animator as its
        // root. Only in that case must the renderer sit below the Animator.
        if (rootHash == 0 && !PathHashBelow(animator->GetGameObject().GetTransform(), renderer.GetGameObject().GetTransform(), rootHash))
            return false;
        uint16_t root = 0xFFFF;
        if (!animation->MapBonesToSkeleton(*animator, &rootHash, 1, &root))
            return false;
        const dynamic_array<uint32_t>& hashes = mesh.GetBoneNameHashes();
        // Sized before mapping because the call writes one index for each hash straight into this
        // storage.
        boneMap.resize_initialized(hashes.size(), 0);
        if (!animation->MapBonesToSkeleton(*animator, hashes.data(), static_cast<uint32_t>(hashes.size()), boneMap.data()))
            return false;
        rootIndex = root;
        return true;
    }

    TransformAccess GetPoseSource(Object& animatorObject) override
    {
        Animator* animator = AsAnimator(animatorObject);
        if (animator == nullptr || animator->GetGameObjectPtr() == nullptr)
            return {};
        return animator->GetGameObject().GetTransform().GetTransformAccess();
    }

    // The avatar's default pose placed at the Animator's transform.
    bool CalculateBoneWorldMatrices(Object& animatorObject, const uint16_t* boneMap, uint32_t count, int32_t /*rootIndex*/,
                                    Matrix4x4f* out) override
    {
        Animator* animator = AsAnimator(animatorObject);
        if (animator == nullptr || animator->GetGameObjectPtr() == nullptr)
            return false;
        const gestalo::AvatarConstant* avatar = animator->GetAvatarBindings();
        if (avatar == nullptr || avatar->m_AvatarSkeleton.IsNull() || avatar->m_DefaultPose.IsNull())
            return false;
        const gestalo::Skeleton& skeleton = *avatar->m_AvatarSkeleton;
        const gestalo::SkeletonPose& local = *avatar->m_DefaultPose;
        // The loop below indexes the nodes and the pose with the same number, so the counts must
        // match, and global[0] needs at least one node.
        if (local.m_Count != skeleton.m_Count || skeleton.m_Count == 0)
            return false;
        dynamic_array<gestalo::xform> global(skeleton.m_Count, kMemTempAlloc);
        // Node 0 takes the Animator's world pose in place of its own default local pose, which
        // moves the whole skeleton to the Animator.
        global[0] = WorldPose(animator->GetGameObject().GetTransform());
        // One forward pass is enough, because a parent's world pose is finished before its
        // children need it: node 5 with parent 2 becomes global[2] combined with local pose 5.
        for (uint32_t node = 1; node < skeleton.m_Count; ++node)
        {
            const int32_t parent = skeleton.m_Node[node].m_ParentId;
            // Parents precede their children; a node that breaks this is
            // taken as a root.
            global[node] = parent >= 0 && static_cast<uint32_t>(parent) < node ? gestalo::XformMul(global[parent], local.m_X[node])
                                                                               : gestalo::XformMul(global[0], local.m_X[node]);
        }
        for (uint32_t i = 0; i < count; ++i)
        {
            // The map was made by an earlier bind, so each entry is checked against the skeleton
            // in use now. On false, matrices before the bad entry have already been written and
            // out is only partly filled.
            if (boneMap[i] >= skeleton.m_Count)
                return false;
            const gestalo::xform& x = global[boneMap[i]];
            out[i].SetTRS(Vector3f(x.t.x, x.t.y, x.t.z), Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w), Vector3f(x.s.x, x.s.y, x.s.z));
        }
        return true;
    }
};

AnimatorSkinnedMeshAnimation s_Skinning;
} // namespace

void InstallAnimatorSkinning()
{
    Seam<SkinnedMeshAnimation>::Install(&s_Skinning);
}

void RemoveAnimatorSkinning()
{
    // Clears the seam only while this object is still the installed one, so a different
    // implementation installed since then stays in place.
    if (Seam<SkinnedMeshAnimation>::GetInstalled() == &s_Skinning)
        Seam<SkinnedMeshAnimation>::Install(nullptr);
}
