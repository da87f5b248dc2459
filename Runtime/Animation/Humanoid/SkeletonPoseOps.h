#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/Skeleton.h"
#include "Runtime/Animation/Humanoid/BlobAllocators.h"

// Creating, copying and converting skeleton poses, and node lookups. Poses
// are local (each transform relative to its parent) or global (relative to
// the skeleton's root space). Nothing here allocates but the creators.
namespace gestalo
{
struct SkeletonMask;
struct SkeletonMaskElement;
// An affine transform as four columns: the rotation-scale axes, then the
// translation (the fourth components unused, 0).
struct affineX
{
    float4 m_Col[4] = {float4(1.0f, 0.0f, 0.0f, 0.0f), float4(0.0f, 1.0f, 0.0f, 0.0f), float4(0.0f, 0.0f, 1.0f, 0.0f),
                       float4(0.0f, 0.0f, 0.0f, 0.0f)};
};

// One affine transform per node, for skinning.
struct SkeletonMatrixPose
{
    uint32_t m_Count = 0;
    OffsetPtr<affineX> m_X;
};

// The transform algebra of poses. Reciprocals of scale components below 1e-9
// in magnitude are 0.
float4 QuatRotate(const float4& q, const float4& v);
// parent ∘ local: t = P.t + rotate(P.q, P.s ⊙ L.t), q = P.q ⊗ L.q, s = P.s ⊙ L.s.
xform XformMul(const xform& parent, const xform& local);
// parent⁻¹ ∘ global: t = rotate(conj P.q, G.t - P.t) ⊙ r(P.s), q = conj(P.q) ⊗ G.q,
// s = G.s ⊙ r(P.s).
xform XformInvMul(const xform& parent, const xform& global);

// A skeleton of the counts: nodes {-1, -1}, identifiers 0, default axes; a
// count of 0 leaves that array null. Null when the allocator answers null.
Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::RuntimeBaseAllocator& allocator);
// Copies counts, nodes, identifiers and axes into a destination made with the
// same counts (nothing when they differ).
void CopySkeleton(const Skeleton& source, Skeleton& destination);
// One identity transform per node (an empty pose for an empty skeleton).
SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, memory::RuntimeBaseAllocator& allocator);
// One identity affine transform per node.
SkeletonMatrixPose* CreateSkeletonMatrixPose(const Skeleton& skeleton, memory::RuntimeBaseAllocator& allocator);
// A mask of a copy of the count elements (an empty mask for 0); null when the
// allocator answers null.
SkeletonMask* CreateSkeletonMask(uint32_t count, const SkeletonMaskElement* elements, memory::RuntimeBaseAllocator& allocator);
// Copies the first min(source count, destination count) transforms.
void CopySkeletonPose(const SkeletonPose& source, SkeletonPose& destination);
// For i below count with map[i] not -1 (and inside the destination),
// destination[map[i]] = source[i].
void CopySkeletonPoseMapped(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* map);
// Each transform as the affine transform of its rotation scaled by s, with
// translation t, for min(counts) nodes.
void SkeletonPoseToMatrixPose(const SkeletonPose& pose, SkeletonMatrixPose& matrixPose);

// Node 0 copied, every later node the parent's global ∘ its local. Parents
// must precede their children.
void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& localPose, SkeletonPose& globalPose);
void SkeletonMatrixPoseComputeGlobal(const Skeleton& skeleton, const SkeletonMatrixPose& localPose, SkeletonMatrixPose& globalPose);
// The globals of the chain from top down to node (the global of top's parent
// must be valid already); a root copies its local.
void SkeletonPoseComputeGlobalOfNode(const Skeleton& skeleton, const SkeletonPose& localPose, SkeletonPose& globalPose, int32_t node,
                                     int32_t top);
// The locals of the chain from node up to top, each from its parent's global;
// a root copies its global.
void SkeletonPoseComputeLocalOfNode(const Skeleton& skeleton, const SkeletonPose& globalPose, SkeletonPose& localPose, int32_t node,
                                    int32_t top);
// The same two walks for rotations only, normalised; translations and scales
// untouched.
void SkeletonPoseComputeGlobalRotationOfNode(const Skeleton& skeleton, const SkeletonPose& localPose, SkeletonPose& globalPose,
                                             int32_t node, int32_t top);
void SkeletonPoseComputeLocalRotationOfNode(const Skeleton& skeleton, const SkeletonPose& globalPose, SkeletonPose& localPose, int32_t node,
                                            int32_t top);
// The node's global rotation from a local pose: the accumulated rotation is
// mirrored by the signs of each ancestor's scale before the ancestor's
// rotation is composed on its left. Not normalised.
float4 SkeletonComputeGlobalRotation(const Skeleton& skeleton, const SkeletonPose& localPose, int32_t node);

// The lowest node index whose identifier is id, else -1.
int32_t SkeletonFindNode(const Skeleton& skeleton, uint32_t id);
// out[i] = SkeletonFindNode(skeleton, ids[i]) for i below count.
void SkeletonBuildIndexArray(int32_t* out, const uint32_t* ids, uint32_t count, const Skeleton& skeleton);
// out has one entry per destination node, all -1; then out[map[i]] = i for
// each source node i whose entry is not -1 (a later i wins; entries outside
// the destination are skipped).
void SkeletonBuildReverseIndexArray(int32_t* out, const int32_t* map, const Skeleton& sourceSkeleton, const Skeleton& destinationSkeleton);
} // namespace gestalo
