#pragma once

#include <cstdint>

#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class Mesh;
class Object;
class SharedMeshData;
class SkinnedMeshRenderer;

// What skinned mesh renderers need of the animation module: binding a
// renderer without bone transforms to the nearest animator's skeleton, the
// bone matrices of that animator's pose. The animation module installs it;
// without it (the null default) nothing binds and renderers with empty
// "m_Bones" are not skinned. (The blend-shape weights' curve binding goes
// through the animation interface, BlendshapePropertyBinding.h.)
class SkinnedMeshAnimation
{
public:
    virtual ~SkinnedMeshAnimation() = default;

    // The animator that drives the renderer (the nearest one on its game
    // object or above), null when there is none.
    virtual Object* FindAnimator(SkinnedMeshRenderer& /*renderer*/) { return nullptr; }
    // The root index of the renderer in the animator's skeleton (0 when the
    // animator is on the renderer's own game object) and the skeleton index
    // of each bone-name hash; false when a lookup fails.
    virtual bool BindBones(Object& /*animator*/, SkinnedMeshRenderer& /*renderer*/, const Mesh& /*mesh*/, int32_t& /*rootIndex*/,
                           dynamic_array<uint16_t>& /*boneMap*/)
    {
        return false;
    }
    // The renderer stops listening to the animator.
    virtual void Unbind(Object& /*animator*/, SkinnedMeshRenderer& /*renderer*/) {}
    // The transform the animator's pose is relative to.
    virtual TransformAccess GetPoseSource(Object& /*animator*/) { return {}; }
    // The fence of the animator's evaluation: a skinning job reading its
    // pose waits on it and stores its own fence back, so that waiting for
    // the animator waits for the skinning too. Null when there is none.
    virtual JobFence* GetAnimatorFence(Object& /*animator*/) { return nullptr; }
    // World matrices of the mapped bones of the animator's current pose, on
    // the calling thread; false when the pose cannot be read.
    virtual bool CalculateBoneWorldMatrices(Object& /*animator*/, const uint16_t* /*boneMap*/, uint32_t /*count*/, int32_t /*rootIndex*/,
                                            Matrix4x4f* /*out*/)
    {
        return false;
    }
};
VELTO_SEAM(SkinnedMeshAnimation, GetSkinnedMeshAnimation, "VeltoAnimation")

// The installed animation module; null while it is not installed.
inline SkinnedMeshAnimation* InstalledSkinnedMeshAnimation()
{
    return Seam<SkinnedMeshAnimation>::IsInstalled() ? &GetSkinnedMeshAnimation() : nullptr;
}

// One request for skin matrices computed straight from an animator's
// evaluated pose, for a renderer bound to the animator's skeleton (above).
// The record and its output live where the caller put them (a scheduled job
// keeps its record in "TempJobAlloc" and sets ownsRecord).
struct SkinMatrixJob
{
    // The animator whose pose is read.
    Object* animator = nullptr;
    // The skeleton node of each skin bone, in the mesh's bone order.
    const uint16_t* boneIndices = nullptr;
    // The skeleton node of the renderer's root bone (0 on the animator's
    // own game object).
    int32_t rootIndex = 0;
    int32_t boneCount = 0;
    // The mesh's shared data with a reference held for the job (its bind
    // poses are used), or null.
    SharedMeshData* meshData = nullptr;
    // The pose matrices as they are, without root and bind-pose correction.
    bool direct = false;
    // Where the animator is.
    TransformAccess animatorTransform;
    // The job drops the mesh data reference and frees the record when done.
    bool ownsRecord = false;
    // boneCount matrices, 16-byte aligned.
    Matrix4x4f* output = nullptr;
};

// The deformation callback: the animation module's skinning routine, run on
// the caller's thread or as a job; null while the module is absent (the
// renderer then reads its bones' matrices through the seam above).
struct SkinnedMeshDeformation
{
    void (*runSkinMatrixJob)(SkinMatrixJob* job) = nullptr;
};
VELTO_SEAM_SHARED(SkinnedMeshDeformation, GetSkinnedMeshDeformation, "")
