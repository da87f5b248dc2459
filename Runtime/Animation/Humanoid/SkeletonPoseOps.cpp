/*
 * Composes and inverts translation-rotation-scale transforms, and uses them to move skeleton poses
 * between local and global space. Whole-pose passes run forward over the nodes and rely on parents
 * being stored before their children. The per-node functions follow parent links instead, between
 * a node and a chosen top ancestor. Node lookups turn identifiers into index maps, in which -1
 * marks a node without a counterpart, and the mapped copy skips such entries. Poses and skeletons
 * belong to the caller, and no state is kept between calls.
 */
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"

#include <cmath>

#include "Runtime/Animation/Data/BlobMath.h"
#include "Runtime/Animation/Data/ControllerConstant.h"

namespace gestalo
{
namespace
{
using namespace blobmath;

// Multiplies w as well, which is why the transform functions clear t.w afterwards.
float4 Mul3(const float4& a, const float4& b)
{
    return float4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w);
}

// A collapsed axis gives 0 instead of an infinity, so dividing by its scale yields 0 and not inf
// or NaN.
float Reciprocal(float value)
{
    return std::fabs(value) < 1e-9f ? 0.0f : 1.0f / value;
}

float4 Reciprocal3(const float4& v)
{
    return float4(Reciprocal(v.x), Reciprocal(v.y), Reciprocal(v.z), Reciprocal(v.w));
}

// Reads the sign bit, so -0 counts as negative and a zero scale still gives 1 or -1, never a
// factor that would wipe out a rotation component.
float SignOf(float value)
{
    return std::signbit(value) ? -1.0f : 1.0f;
}

// node must not be negative: the cast would turn -1 into 4294967295.
int32_t ParentOf(const Skeleton& skeleton, int32_t node)
{
    return skeleton.m_Node[static_cast<uint32_t>(node)].m_ParentId;
}

uint32_t MinCount(uint32_t a, uint32_t b)
{
    return a < b ? a : b;
}
} // namespace

// Expects a unit quaternion; v.w passes through unchanged. A quarter turn about z, q = (0, 0,
// 0.7071, 0.7071), with v = (1, 0, 0) gives the first cross product (0, 0.7071, 0) and the second
// (-0.5, 0, 0), so the result is (0, 1, 0).
float4 QuatRotate(const float4& q, const float4& v)
{
    // v + 2w (u × v) + 2 u × (u × v), u the vector part of q.
    const float ux = q.x, uy = q.y, uz = q.z;
    const float cx = uy * v.z - uz * v.y;
    const float cy = uz * v.x - ux * v.z;
    const float cz = ux * v.y - uy * v.x;
    const float ccx = uy * cz - uz * cy;
    const float ccy = uz * cx - ux * cz;
    const float ccz = ux * cy - uy * cx;
    return float4(v.x + 2.0f * (q.w * cx + ccx), v.y + 2.0f * (q.w * cy + ccy), v.z + 2.0f * (q.w * cz + ccz), v.w);
}

xform XformMul(const xform& parent, const xform& local)
{
    xform result;
    // Scale first, then rotate, then translate. With a parent at (1, 0, 0), scale 2 and a quarter
    // turn about z, local (1, 0, 0) becomes (2, 0, 0), then (0, 2, 0), then (1, 2, 0).
    result.t = float3(Add(parent.t, QuatRotate(parent.q, Mul3(parent.s, local.t))));
    result.t.w = 0.0f;
    result.q = QuatMul(parent.q, local.q);
    result.s = float3(Mul3(parent.s, local.s));
    return result;
}

xform XformInvMul(const xform& parent, const xform& global)
{
    const float4 inverseScale = Reciprocal3(parent.s);
    const float4 inverseRotation = Conjugate(parent.q);
    xform result;
    // Undoes XformMul's steps in reverse order. The conjugate is the inverse only for a unit
    // rotation, and an axis whose parent scale counts as zero can't be recovered: its local
    // translation and scale come out 0.
    result.t = float3(Mul3(QuatRotate(inverseRotation, Sub(global.t, parent.t)), inverseScale));
    result.t.w = 0.0f;
    result.q = QuatMul(inverseRotation, global.q);
    result.s = float3(Mul3(global.s, inverseScale));
    return result;
}

Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::RuntimeBaseAllocator& allocator)
{
    Skeleton* skeleton = NewBlobRecord<Skeleton>(allocator);
    if (skeleton == nullptr)
        return nullptr;
    // The identifiers have no count of their own in the skeleton, so a local one receives the
    // length reached.
    uint32_t idCount = 0;
    BlobArrayResize(skeleton->m_Node, skeleton->m_Count, allocator, nodeCount);
    BlobArrayResize(skeleton->m_ID, idCount, allocator, skeleton->m_Count);
    // m_Count bounds both arrays. If the identifiers did not reach the node count, the skeleton
    // becomes one without nodes, so that loops up to m_Count never index a short m_ID.
    if (idCount != skeleton->m_Count)
    {
        skeleton->m_Count = 0;
        skeleton->m_Node.Set(nullptr);
    }
    BlobArrayResize(skeleton->m_AxesArray, skeleton->m_AxesCount, allocator, axesCount);
    return skeleton;
}

void CopySkeleton(const Skeleton& source, Skeleton& destination)
{
    // The loops below index both skeletons by the source's counts, so the sizes must match.
    CheckOrReturn(source.m_Count == destination.m_Count && source.m_AxesCount == destination.m_AxesCount,
                  "skeleton copied into a skeleton of other sizes");
    for (uint32_t i = 0; i < source.m_Count; ++i)
    {
        destination.m_Node[i] = source.m_Node[i];
        destination.m_ID[i] = source.m_ID[i];
    }
    for (uint32_t i = 0; i < source.m_AxesCount; ++i)
        destination.m_AxesArray[i] = source.m_AxesArray[i];
}

SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, memory::RuntimeBaseAllocator& allocator)
{
    SkeletonPose* pose = NewBlobRecord<SkeletonPose>(allocator);
    if (pose == nullptr)
        return nullptr;
    BlobArrayResize(pose->m_X, pose->m_Count, allocator, skeleton.m_Count);
    for (uint32_t i = 0; i < pose->m_Count; ++i)
    {
        pose->m_X[i] = xform();
        // Mul3 and Reciprocal3 take the w lane along, and 1 is its neutral value.
        pose->m_X[i].s.w = 1.0f;
    }
    return pose;
}

SkeletonMatrixPose* CreateSkeletonMatrixPose(const Skeleton& skeleton, memory::RuntimeBaseAllocator& allocator)
{
    SkeletonMatrixPose* pose = NewBlobRecord<SkeletonMatrixPose>(allocator);
    if (pose == nullptr)
        return nullptr;
    BlobArrayResize(pose->m_X, pose->m_Count, allocator, skeleton.m_Count);
    return pose;
}

SkeletonMask* CreateSkeletonMask(uint32_t count, const SkeletonMaskElement* elements, memory::RuntimeBaseAllocator& allocator)
{
    SkeletonMask* mask = NewBlobRecord<SkeletonMask>(allocator);
    if (mask == nullptr)
        return nullptr;
    // Null elements count as zero elements, so the loop below never reads through a null pointer.
    BlobArrayResize(mask->m_Data, mask->m_Count, allocator, elements != nullptr ? count : 0u);
    for (uint32_t i = 0; i < mask->m_Count; ++i)
        mask->m_Data[i] = elements[i];
    return mask;
}

void CopySkeletonPose(const SkeletonPose& source, SkeletonPose& destination)
{
    const uint32_t count = MinCount(source.m_Count, destination.m_Count);
    for (uint32_t i = 0; i < count; ++i)
        destination.m_X[i] = source.m_X[i];
}

// Destination nodes that no entry maps to keep their transform. When two entries name the same
// target, the later one wins. The map needs an entry for each i below the smaller of count and the
// source's size.
void CopySkeletonPoseMapped(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* map)
{
    const uint32_t n = MinCount(count, source.m_Count);
    for (uint32_t i = 0; i < n; ++i)
    {
        const int32_t target = map[i];
        if (target >= 0 && static_cast<uint32_t>(target) < destination.m_Count)
            destination.m_X[static_cast<uint32_t>(target)] = source.m_X[i];
    }
}

void SkeletonPoseToMatrixPose(const SkeletonPose& pose, SkeletonMatrixPose& matrixPose)
{
    const uint32_t count = MinCount(pose.m_Count, matrixPose.m_Count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const xform& x = pose.m_X[i];
        const float4 columnX = QuatRotate(x.q, float4(1.0f, 0.0f, 0.0f, 0.0f));
        const float4 columnY = QuatRotate(x.q, float4(0.0f, 1.0f, 0.0f, 0.0f));
        const float4 columnZ = QuatRotate(x.q, float4(0.0f, 0.0f, 1.0f, 0.0f));
        affineX& m = matrixPose.m_X[i];
        // Scaling the rotated axes makes the matrix scale before it rotates, the same order as
        // XformMul.
        m.m_Col[0] = Mul(columnX, x.s.x);
        m.m_Col[1] = Mul(columnY, x.s.y);
        m.m_Col[2] = Mul(columnZ, x.s.z);
        m.m_Col[3] = float4(x.t.x, x.t.y, x.t.z, 0.0f);
    }
}

// Both poses must hold at least the skeleton's node count, as nothing is clamped here. The forward
// order means a parent's global is finished before a child reads it, which also lets the two poses
// be the same object.
void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& localPose, SkeletonPose& globalPose)
{
    if (skeleton.m_Count == 0)
        return;
    globalPose.m_X[0] = localPose.m_X[0];
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
    {
        const int32_t parent = skeleton.m_Node[i].m_ParentId;
        // A later node with a negative parent is treated as a further root.
        globalPose.m_X[i] = parent < 0 ? localPose.m_X[i] : XformMul(globalPose.m_X[static_cast<uint32_t>(parent)], localPose.m_X[i]);
    }
}

namespace
{
affineX AffineMul(const affineX& a, const affineX& b)
{
    // a · b with a 3×4 matrix of columns: rotation-scale columns combine, the
    // translation is a's rotation-scale applied to b's plus a's.
    auto apply = [&a](const float4& v) { return Add(Add(Mul(a.m_Col[0], v.x), Mul(a.m_Col[1], v.y)), Mul(a.m_Col[2], v.z)); };
    affineX result;
    result.m_Col[0] = apply(b.m_Col[0]);
    result.m_Col[1] = apply(b.m_Col[1]);
    result.m_Col[2] = apply(b.m_Col[2]);
    result.m_Col[3] = Add(apply(b.m_Col[3]), a.m_Col[3]);
    return result;
}
} // namespace

// Full matrix products keep the shear that a non-uniformly scaled parent gives a rotated child.
// XformMul has no place for shear, so the two global passes can differ for such skeletons.
void SkeletonMatrixPoseComputeGlobal(const Skeleton& skeleton, const SkeletonMatrixPose& localPose, SkeletonMatrixPose& globalPose)
{
    if (skeleton.m_Count == 0)
        return;
    globalPose.m_X[0] = localPose.m_X[0];
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
    {
        const int32_t parent = skeleton.m_Node[i].m_ParentId;
        globalPose.m_X[i] = parent < 0 ? localPose.m_X[i] : AffineMul(globalPose.m_X[static_cast<uint32_t>(parent)], localPose.m_X[i]);
    }
}

// Recurses up to top first and computes on the way back down. For a chain 0, 1, 4, 7 with node 7
// and top 4, it writes the global of 4 from the existing global of 1, then that of 7. If top is
// not on the chain, the walk runs up to the root.
void SkeletonPoseComputeGlobalOfNode(const Skeleton& skeleton, const SkeletonPose& localPose, SkeletonPose& globalPose, int32_t node,
                                     int32_t top)
{
    const int32_t parent = ParentOf(skeleton, node);
    const uint32_t index = static_cast<uint32_t>(node);
    if (parent < 0)
    {
        globalPose.m_X[index] = localPose.m_X[index];
        return;
    }
    if (node != top)
        SkeletonPoseComputeGlobalOfNode(skeleton, localPose, globalPose, parent, top);
    globalPose.m_X[index] = XformMul(globalPose.m_X[static_cast<uint32_t>(parent)], localPose.m_X[index]);
}

// Reads globals and writes locals, so a loop is enough. Going upwards, a parent is still global
// when its child reads it, even if both poses are the same object.
void SkeletonPoseComputeLocalOfNode(const Skeleton& skeleton, const SkeletonPose& globalPose, SkeletonPose& localPose, int32_t node,
                                    int32_t top)
{
    for (int32_t current = node; current >= 0;)
    {
        const int32_t parent = ParentOf(skeleton, current);
        const uint32_t index = static_cast<uint32_t>(current);
        localPose.m_X[index] =
            parent < 0 ? globalPose.m_X[index] : XformInvMul(globalPose.m_X[static_cast<uint32_t>(parent)], globalPose.m_X[index]);
        if (current == top)
            break;
        current = parent;
    }
}

// Scale signs are ignored here, unlike in SkeletonComputeGlobalRotation, so the two can disagree
// below a mirrored ancestor. The rotation of top's parent must already be valid.
void SkeletonPoseComputeGlobalRotationOfNode(const Skeleton& skeleton, const SkeletonPose& localPose, SkeletonPose& globalPose,
                                             int32_t node, int32_t top)
{
    const int32_t parent = ParentOf(skeleton, node);
    const uint32_t index = static_cast<uint32_t>(node);
    if (parent < 0)
    {
        globalPose.m_X[index].q = localPose.m_X[index].q;
        return;
    }
    if (node != top)
        SkeletonPoseComputeGlobalRotationOfNode(skeleton, localPose, globalPose, parent, top);
    // Normalising at each node keeps rounding errors from growing along the chain.
    globalPose.m_X[index].q = Normalize(QuatMul(globalPose.m_X[static_cast<uint32_t>(parent)].q, localPose.m_X[index].q));
}

// The conjugate stands in for the inverse, so the global rotations must be unit quaternions.
void SkeletonPoseComputeLocalRotationOfNode(const Skeleton& skeleton, const SkeletonPose& globalPose, SkeletonPose& localPose, int32_t node,
                                            int32_t top)
{
    for (int32_t current = node; current >= 0;)
    {
        const int32_t parent = ParentOf(skeleton, current);
        const uint32_t index = static_cast<uint32_t>(current);
        localPose.m_X[index].q =
            parent < 0 ? globalPose.m_X[index].q
                       : Normalize(QuatMul(Conjugate(globalPose.m_X[static_cast<uint32_t>(parent)].q), globalPose.m_X[index].q));
        if (current == top)
            break;
        current = parent;
    }
}

float4 SkeletonComputeGlobalRotation(const Skeleton& skeleton, const SkeletonPose& localPose, int32_t node)
{
    float4 rotation = localPose.m_X[static_cast<uint32_t>(node)].q;
    for (int32_t ancestor = ParentOf(skeleton, node); ancestor >= 0; ancestor = ParentOf(skeleton, ancestor))
    {
        const xform& x = localPose.m_X[static_cast<uint32_t>(ancestor)];
        const float sx = SignOf(x.s.x), sy = SignOf(x.s.y), sz = SignOf(x.s.z);
        // Mirrors the rotation by the ancestor's scale signs. With signs (-1, 1, 1) x stays while
        // y and z flip; with all three negative the products are 1 and nothing changes. This comes
        // before the multiplication because an ancestor's scale acts before its rotation. The
        // node's own scale plays no part.
        rotation = float4(rotation.x * sy * sz, rotation.y * sx * sz, rotation.z * sx * sy, rotation.w);
        rotation = QuatMul(x.q, rotation);
    }
    return rotation;
}

int32_t SkeletonFindNode(const Skeleton& skeleton, uint32_t id)
{
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        if (skeleton.m_ID[i] == id)
            return static_cast<int32_t>(i);
    return -1;
}

// Each identifier costs a scan of the nodes, and one that isn't found leaves -1 in its slot.
void SkeletonBuildIndexArray(int32_t* out, const uint32_t* ids, uint32_t count, const Skeleton& skeleton)
{
    for (uint32_t i = 0; i < count; ++i)
        out[i] = SkeletonFindNode(skeleton, ids[i]);
}

void SkeletonBuildReverseIndexArray(int32_t* out, const int32_t* map, const Skeleton& sourceSkeleton, const Skeleton& destinationSkeleton)
{
    // The whole output is filled first, because the second loop writes only the entries that the
    // map reaches. With four nodes on each side, map {2, -1, 0, 2} gives out {2, -1, 3, -1}:
    // source 3 replaces source 0 at entry 2.
    for (uint32_t i = 0; i < destinationSkeleton.m_Count; ++i)
        out[i] = -1;
    for (uint32_t i = 0; i < sourceSkeleton.m_Count; ++i)
    {
        const int32_t target = map[i];
        if (target >= 0 && static_cast<uint32_t>(target) < destinationSkeleton.m_Count)
            out[static_cast<uint32_t>(target)] = static_cast<int32_t>(i);
    }
}
} // namespace gestalo
