/*
 * Connects skinned meshes without bone transforms to an Animator's avatar skeleton. Binding turns
 * the mesh's bone name hashes into skeleton node indices, which later pick matrices from the pose
 * that GetSkinningPose builds relative to the Animator. CalculateBoneWorldMatrices places those
 * matrices in the world on the calling thread, while RunSkinMatrixJob turns them into skin
 * matrices for a job. Both give the pose back through DestroySkinningPose. GetSkinningPose does
 * not bind the avatar itself, so the binding has to be done before a job asks for a pose.
 */
#include "Runtime/Animation/Evaluation/AnimatorSkinning.h"

#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/Animation/Data/AvatarConstant.h"
#include "Runtime/Animation/Data/AvatarEvaluation.h"
#include "Runtime/Animation/Data/Skeleton.h"
#include "Runtime/Animation/GestaloAnimation.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshAnimation.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
// The type test comes first because the static_cast checks nothing itself; an object of another
// type gives null.
Animator* AsAnimator(Object& object)
{
    return object.IsDerivedFrom<Animator>() ? static_cast<Animator*>(&object) : nullptr;
}

// The hash of the renderer's path below the Animator's transform (0 when it
// is the Animator's own); false when the renderer is not below it.
bool PathHashBelow(Transform& animatorTransform, Transform& rendererTransform, uint32_t& outHash)
{
    // Collected from the renderer upwards, so the leaf comes first and the hash loop below has to
    // run backwards.
    dynamic_array<Transform*> chain(kMemTempAlloc);
    for (Transform* at = &rendererTransform; at != &animatorTransform; at = at->GetParent())
    {
        // The walk went past the topmost transform without meeting the Animator; outHash keeps its
        // old value.
        if (at == nullptr)
            return false;
        chain.push_back(at);
    }
    if (chain.empty())
    {
        outHash = 0;
        return true;
    }
    uint32_t state = kCrc32Start;
    // Hashes the names outermost first, piece by piece, without building the path string. A
    // renderer "Arm" under "Body" under the Animator is hashed as "Body/Arm"; the Animator's own
    // name is not part of it.
    for (size_t i = chain.size(); i-- > 0;)
    {
        // The outermost name sits at chain.size() - 1 and takes no slash before it.
        if (i + 1 != chain.size())
            state = Crc32Update(state, "/", 1);
        const char* name = chain[i]->GetGameObject().GetName();
        state = Crc32Update(state, name, std::strlen(name));
    }
    outHash = Crc32Finish(state);
    return true;
}

// a × b of two affine matrices (their bottom rows ignored); the bottom row
// of the result is (0, 0, 0, 1).
Matrix4x4f MultiplyAffine(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r;
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 3; ++row)
        {
            float sum = a.Get(row, 0) * b.Get(0, column) + a.Get(row, 1) * b.Get(1, column) + a.Get(row, 2) * b.Get(2, column);
            // b's bottom row counts as (0, 0, 0, 1), so a's translation enters the last column
            // only.
            if (column == 3)
                sum += a.Get(row, 3);
            r.Get(row, column) = sum;
        }
        r.Get(3, column) = column == 3 ? 1.0f : 0.0f;
    }
    return r;
}

// Animators arrive here as plain Objects. The methods that take one check it with AsAnimator and
// answer with false, null or an empty access when it is something else.
class AnimatorSkinnedMeshAnimation final : public SkinnedMeshAnimation
{
public:
    Object* FindAnimator(SkinnedMeshRenderer& renderer) override
    {
        if (renderer.GetGameObjectPtr() == nullptr)
            return nullptr;
        return GetComponentInParents(renderer.GetGameObject(), TypeOf<Animator>());
    }

    bool BindBones(Object& animatorObject, SkinnedMeshRenderer& renderer, const Mesh& mesh, int32_t& rootIndex,
                   dynamic_array<uint16_t>& boneMap) override
    {
        GestaloAnimation* animation = GetGestaloAnimation();
        Animator* animator = AsAnimator(animatorObject);
        if (animation == nullptr || animator == nullptr || renderer.GetGameObjectPtr() == nullptr ||
            animator->GetGameObjectPtr() == nullptr)
            return false;
        uint32_t rootHash = mesh.GetRootBoneNameHash();
        // A mesh without a root bone hash takes the renderer's own path as its root. Only then
        // does the renderer have to lie below the Animator.
        if (rootHash == 0 && !PathHashBelow(animator->GetGameObject().GetTransform(), renderer.GetGameObject().GetTransform(), rootHash))
            return false;
        uint16_t root = 0xFFFF;
        if (!animation->MapBonesToSkeleton(*animator, &rootHash, 1, &root))
            return false;
        const dynamic_array<uint32_t>& hashes = mesh.GetBoneNameHashes();
        // From here on boneMap is changed even if the mapping fails, whereas rootIndex is written
        // only after both lookups have succeeded.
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

    JobFence* GetAnimatorFence(Object& animatorObject) override
    {
        GestaloAnimation* animation = GetGestaloAnimation();
        Animator* animator = AsAnimator(animatorObject);
        // Points at the fence itself rather than a copy, so the caller sees its current state.
        return animation != nullptr && animator != nullptr ? &animation->GetAnimatorFence(*animator) : nullptr;
    }

    // The Animator's skinning pose placed at the Animator's transform.
    bool CalculateBoneWorldMatrices(Object& animatorObject, const uint16_t* boneMap, uint32_t count, int32_t rootIndex,
                                    Matrix4x4f* out) override
    {
        Animator* animator = AsAnimator(animatorObject);
        if (animator == nullptr || animator->GetGameObjectPtr() == nullptr)
            return false;
        // On the calling (main) thread the avatar may be bound first.
        animator->GetAvatarBindings();
        Transform& transform = animator->GetGameObject().GetTransform();
        Animator::SkinningPose pose;
        // A negative root index falls back to node 0. The index only selects the pose's
        // rootRotation, which is not used here.
        if (!animator->GetSkinningPose(rootIndex < 0 ? 0 : rootIndex, transform.GetTransformAccess(), pose))
            return false;
        // The pose matrices are relative to the Animator, so its current world matrix places them.
        const Matrix4x4f world = transform.GetLocalToWorldMatrix();
        bool inside = true;
        for (uint32_t i = 0; i < count && inside; ++i)
        {
            // The first index outside the skeleton ends the loop and makes the call fail; the
            // matrices before it have been written by then.
            inside = boneMap[i] < pose.count;
            if (inside)
                out[i] = MultiplyAffine(world, pose.matrices[boneMap[i]]);
        }
        Animator::DestroySkinningPose(pose);
        return inside;
    }
};

// The seams are given the addresses of these two objects, so they need static storage.
AnimatorSkinnedMeshAnimation s_Skinning;
const SkinnedMeshDeformation s_Deformation{&RunSkinMatrixJob};

void FillIdentity(Matrix4x4f* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        out[i].SetIdentity();
}
} // namespace

bool Animator::GetSkinningPose(int32_t rootIndex, const TransformAccess& /*animatorTransform*/, SkinningPose& out)
{
    // Emptied first, so that after a failure the caller can still pass the pose to
    // DestroySkinningPose. On success the caller owns the temporary block and has to release it
    // that way.
    out = SkinningPose();
    const gestalo::AvatarConstant* avatar = m_AvatarBound ? m_AvatarConstant : nullptr;
    if (avatar == nullptr || avatar->m_AvatarSkeleton.IsNull())
        return false;
    const gestalo::Skeleton& skeleton = *avatar->m_AvatarSkeleton;
    // The pose this frame's write step computed (in the world, its root at
    // the Animator) once there is one, the avatar's default pose before.
    const gestalo::SkeletonPose* written = m_PoseWritten ? m_EvalGlobalPose : nullptr;
    const gestalo::SkeletonPose* local = nullptr;
    if (written == nullptr && !avatar->m_DefaultPose.IsNull())
        local = avatar->m_DefaultPose.Get();
    const gestalo::SkeletonPose* source = written != nullptr ? written : local;
    // Nodes are matched by index alone, so a pose with another node count than the skeleton cannot
    // be used.
    if (source == nullptr || skeleton.m_Count == 0 || source->m_Count != skeleton.m_Count)
        return false;
    const uint32_t count = skeleton.m_Count;
    // One allocation holds both arrays, the matrices first so that they get the block's 16-byte
    // alignment. With 3 nodes the transforms start after 3 * 64 = 192 bytes. They are only needed
    // while the pose is built, but are freed together with the matrices.
    void* block = AllocateMemory(sizeof(gestalo::xform) * count + sizeof(Matrix4x4f) * count, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__);
    Matrix4x4f* matrices = static_cast<Matrix4x4f*>(block);
    gestalo::xform* global = reinterpret_cast<gestalo::xform*>(matrices + count);
    for (uint32_t node = 0; node < count; ++node)
    {
        const int32_t parent = skeleton.m_Node[node].m_ParentId;
        // The written pose is taken relative to its root (the Animator's
        // place when it was written), like the default pose. Parents precede
        // their children; a node that breaks this counts as a root.
        if (written != nullptr)
            global[node] = node == 0 ? gestalo::xform() : gestalo::XformInvMul(written->m_X[0], written->m_X[node]);
        else
            global[node] = parent >= 0 && static_cast<uint32_t>(parent) < node ? gestalo::XformMul(global[parent], local->m_X[node])
                                                                               : local->m_X[node];
        const gestalo::xform& x = global[node];
        matrices[node].SetTRS(Vector3f(x.t.x, x.t.y, x.t.z), Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w), Vector3f(x.s.x, x.s.y, x.s.z));
    }
    // The cast turns a negative index into a huge one (-1 becomes 4294967295), so a single
    // comparison sends both negative and too large indices to node 0.
    const gestalo::float4 q = global[static_cast<uint32_t>(rootIndex) < count ? rootIndex : 0].q;
    out.matrices = matrices;
    out.count = count;
    out.rootRotation = Quaternionf(q.x, q.y, q.z, q.w);
    out.temporary = block;
    return true;
}

void Animator::DestroySkinningPose(SkinningPose& pose)
{
    if (pose.temporary != nullptr)
        FreeMemory(pose.temporary, kMemTempJobAlloc, __FILE__, __LINE__);
    // Clearing the pointer makes a second call on the same pose do nothing.
    pose = SkinningPose();
}

void RunSkinMatrixJob(SkinMatrixJob* job)
{
    if (job == nullptr)
        return;
    Animator* animator = job->animator != nullptr ? AsAnimator(*job->animator) : nullptr;
    Animator::SkinningPose pose;
    // Zero without an output array or a positive bone count, so that neither the identity fill nor
    // the loop below touches the output.
    const int32_t count = job->boneCount > 0 && job->output != nullptr ? job->boneCount : 0;
    if (animator == nullptr || !animator->GetSkinningPose(job->rootIndex, job->animatorTransform, pose))
    {
        ErrorString("no animated pose. thread failure.");
        FillIdentity(job->output, count);
    }
    else if (count > 0)
    {
        // The low four address bits are zero only for a multiple of 16.
        if ((reinterpret_cast<uintptr_t>(job->output) & 15u) != 0)
            EmitLog("Skin matrices must be 16-byte aligned", kLogModeError | kLogModeFatal, __FILE__, __LINE__);
        const Matrix4x4f* bindPoses = nullptr;
        // Used for all the bones or for none: a mesh with fewer bind poses than bones leaves the
        // matrices without them, which avoids reading past the array.
        if (job->meshData != nullptr && job->meshData->m_BindPose.size() >= static_cast<size_t>(count))
            bindPoses = job->meshData->m_BindPose.data();
        // The root's inverse from its rotation and position only (its scale
        // stays in the result).
        Matrix4x4f rootInverse;
        if (!job->direct)
        {
            // Same fallback to node 0 as in GetSkinningPose, so the position taken here belongs to
            // the node that gave rootRotation.
            const uint32_t root = static_cast<uint32_t>(job->rootIndex) < pose.count ? static_cast<uint32_t>(job->rootIndex) : 0u;
            rootInverse.SetTRS(Vector3f::zero, Conjugate(pose.rootRotation), Vector3f::one);
            // The inverse of a rotation R with position T has the position -(R^-1 * T), so the
            // rotation must be set first. With no rotation and a root at (0, 1, 0) this is (0, -1,
            // 0), and a node at (0, 1.5, 0) ends up at (0, 0.5, 0).
            rootInverse.SetPosition(-rootInverse.MultiplyVector3(pose.matrices[root].GetPosition()));
        }
        for (int32_t i = 0; i < count; ++i)
        {
            // Without an index array every bone follows node 0.
            const uint16_t node = job->boneIndices != nullptr ? job->boneIndices[i] : 0;
            // Unlike in CalculateBoneWorldMatrices, a bad index costs only this bone: it gets the
            // identity and the others go on.
            if (node >= pose.count)
            {
                job->output[i].SetIdentity();
                continue;
            }
            Matrix4x4f p = pose.matrices[node];
            if (job->direct)
            {
                p.Get(3, 0) = 0.0f;
                p.Get(3, 1) = 0.0f;
                p.Get(3, 2) = 0.0f;
                p.Get(3, 3) = 1.0f;
                job->output[i] = p;
                continue;
            }
            // Read from right to left: the bind pose takes a vertex into the bone's space, the
            // node's pose places it at the Animator, and the root inverse takes it into the root's
            // space.
            const Matrix4x4f posed = MultiplyAffine(rootInverse, p);
            job->output[i] = bindPoses != nullptr ? MultiplyAffine(posed, bindPoses[i]) : posed;
        }
    }
    // Reached with and without a pose, since an empty one is accepted.
    Animator::DestroySkinningPose(pose);
    if (job->ownsRecord)
    {
        // The mesh data is released before the record that holds its pointer is freed; job must
        // not be used after this block. A job that does not own its record leaves both to its
        // creator.
        if (job->meshData != nullptr)
            job->meshData->Release();
        FreeMemory(job, kMemTempJobAlloc, __FILE__, __LINE__);
    }
}

void InstallAnimatorSkinning()
{
    Seam<SkinnedMeshAnimation>::Install(&s_Skinning);
    Seam<SkinnedMeshDeformation>::Install(&s_Deformation);
}

void RemoveAnimatorSkinning()
{
    // If another implementation has been installed in the meantime, it stays.
    if (Seam<SkinnedMeshAnimation>::GetInstalled() == &s_Skinning)
        Seam<SkinnedMeshAnimation>::Install(nullptr);
    Seam<SkinnedMeshDeformation>::Install(static_cast<const SkinnedMeshDeformation*>(nullptr));
}
