#pragma once

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/dynamic_array.h"

class Mesh;
class Object;
class SkinnedMeshRenderer;

// What skinned mesh renderers need of the animation module: binding a
// renderer without bone transforms to the nearest animator's skeleton, the
// bone matrices of that animator's pose, and the registration of the
// blend-shape weight property binding. The animation module installs it;
// without it nothing binds, renderers with empty "m_Bones" are not skinned
// and no binding is registered.
class SkinnedMeshAnimation
{
public:
    virtual ~SkinnedMeshAnimation() = default;

    // The animator that drives the renderer (the nearest one on its game
    // object or above), null when there is none.
    virtual Object* FindAnimator(SkinnedMeshRenderer& renderer) = 0;
    // The root index of the renderer in the animator's skeleton (0 when the
    // animator is on the renderer's own game object) and the skeleton index
    // of each bone-name hash; false when a lookup fails.
    virtual bool BindBones(Object& animator, SkinnedMeshRenderer& renderer, const Mesh& mesh, int32_t& rootIndex,
                           dynamic_array<uint16_t>& boneMap) = 0;
    // The renderer stops listening to the animator.
    virtual void Unbind(Object& animator, SkinnedMeshRenderer& renderer) = 0;
    // The transform the animator's pose is relative to.
    virtual TransformAccess GetPoseSource(Object& animator) = 0;
    // World matrices of the mapped bones of the animator's current pose, on
    // the calling thread; false when the pose cannot be read.
    virtual bool CalculateBoneWorldMatrices(Object& animator, const uint16_t* boneMap, uint32_t count, int32_t rootIndex,
                                            Matrix4x4f* out) = 0;

    virtual void RegisterBlendShapeBinding() = 0;
    virtual void UnregisterBlendShapeBinding() = 0;
};

SkinnedMeshAnimation* GetSkinnedMeshAnimation();
void SetSkinnedMeshAnimation(SkinnedMeshAnimation* animation);
