#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/LinkedList.h"

class Transform;
struct TransformHierarchy;

// Scale class of a transform: bits 1 uniform scale, 2 non-uniform scale,
// 4 an odd number of negative scale components; 0 = unit scale. A local type
// describes the transform's own scale, a world type the whole chain.
enum TransformType : uint8_t
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
    kOddNegativeScaleTransform = 4,
};

// The objects one change system registered for the transforms of a
// hierarchy (a renderer for its type's system), indexed by slot; null where
// none is registered.
struct TransformListenerColumn
{
    int32_t system = -1;
    void** bySlot = nullptr;
};

// One transform of a hierarchy, as jobs see it.
struct TransformAccess
{
    TransformHierarchy* hierarchy = nullptr;
    int32_t index = -1;

    bool IsValid() const { return hierarchy != nullptr; }
    friend bool operator==(const TransformAccess&, const TransformAccess&) = default;
};

// The data of one root transform and all its descendants, in arrays indexed by
// a transform's slot. Slots stay put while a transform stays in the hierarchy;
// free slots are chained through nextIndices. The root is slot 0; the
// transforms are chained depth first (children in order) through
// nextIndices, the last one holding -1, so a transform's subtree is the
// transform and the descendantCounts[i] slots that follow it on the chain.
//
// Positions and scales take 16-byte slots (w unused). Each transform has a
// 64-bit interest and changed mask (one bit per change system) and a 32-bit
// hierarchy-change interest word. The hierarchy keeps copies of the change
// dispatcher's system masks for any, position, rotation and scale changes.
//
// Threads: the main thread owns the structure; jobs read and write the
// records and change bits of the slots they were given. Readers on the main
// thread first wait for the fence.
struct alignas(64) TransformHierarchy
{
    // The first cache line holds what the change walk reads of each queued
    // hierarchy, the second what a world matrix and its type read; the rest
    // follows. Hierarchies are blocks of their own, so the walk over many
    // small ones fetches one line of each.
    JobFence fence;
    uint64_t* systemChanged = nullptr;
    uint64_t combinedSystemChanged = 0;
    // The listeners of change systems by slot (a slot's entries move with
    // the transform): the first system to register one in this hierarchy
    // has its column in the arrays' block, beside the changed masks the
    // change walk reads; the others get a column each (listenerColumns).
    void** inlineListeners = nullptr;
    int32_t* nextIndices = nullptr;
    uint32_t transformCount = 0;
    int32_t inlineListenerSystem = -1;
    // In the change dispatcher's queue of changed hierarchies.
    bool queued = false;

    alignas(64) Vector4f* localPositions = nullptr;
    Quaternionf* localRotations = nullptr;
    Vector4f* localScales = nullptr;
    int32_t* parentIndices = nullptr;
    uint8_t* localTransformTypes = nullptr;
    int32_t* descendantCounts = nullptr;
    Transform** mainThreadOnlyTransformPointers = nullptr;
    uint64_t* systemInterested = nullptr;

    alignas(64) uint32_t capacity = 0;
    int32_t firstFree = -1;
    uint32_t* hierarchySystemInterested = nullptr;
    uint64_t systemMaskAny = 0;
    uint64_t systemMaskPosition = 0;
    uint64_t systemMaskRotation = 0;
    uint64_t systemMaskScale = 0;
    TransformListenerColumn* listenerColumns = nullptr;
    uint32_t listenerColumnCount = 0;

    // In the change dispatcher's list of every hierarchy.
    ListNode<TransformHierarchy> allNode{this};
};

namespace TransformHierarchyOps
{
// A hierarchy with room for the given number of transforms, known to the
// change dispatcher.
TransformHierarchy* Create(uint32_t capacity);
// Waits for the fence, leaves the dispatcher and frees the arrays.
void Destroy(TransformHierarchy* hierarchy);
// A free slot with default records (zero position, identity rotation, unit
// scale, no interest), growing the arrays when full; slots keep their numbers.
int32_t AllocateSlot(TransformHierarchy& hierarchy);
void FreeSlot(TransformHierarchy& hierarchy, int32_t index);
// The last slot of the transform's subtree on the depth-first chain.
int32_t LastDescendant(const TransformHierarchy& hierarchy, int32_t index);

// The listeners of one change system by slot; null when the system has no
// column in the hierarchy.
void* const* FindListenerColumn(const TransformHierarchy& hierarchy, int32_t system);
// The system's listener of one transform, null when none.
void* GetListener(const TransformHierarchy& hierarchy, int32_t index, int32_t system);
// Stores (or, with null, clears) the system's listener of one transform; the
// column is made on the first listener.
void SetListener(TransformHierarchy& hierarchy, int32_t index, int32_t system, void* listener);
// Drops the system's column (the system went away).
void RemoveListenerColumn(TransformHierarchy& hierarchy, int32_t system);
// Calls visit(system, listener) for each listener of one transform.
template <class Visit> void ForEachListener(const TransformHierarchy& hierarchy, int32_t index, Visit visit)
{
    if (hierarchy.inlineListenerSystem >= 0 && hierarchy.inlineListeners[index] != nullptr)
        visit(hierarchy.inlineListenerSystem, hierarchy.inlineListeners[index]);
    for (uint32_t c = 0; c < hierarchy.listenerColumnCount; ++c)
        if (hierarchy.listenerColumns[c].bySlot[index] != nullptr)
            visit(hierarchy.listenerColumns[c].system, hierarchy.listenerColumns[c].bySlot[index]);
}
} // namespace TransformHierarchyOps

// A rotation normalised; a squared length of 1e-30 or less gives the identity.
Quaternionf NormalizeRotationOrIdentity(const Quaternionf& rotation);
// A rotation seen through a mirror with the given scale signs (each +1 or -1):
// x, y and z are negated when sy·sz, sx·sz and sx·sy are negative.
Quaternionf MirrorRotationBySigns(const Quaternionf& rotation, const Vector3f& signs);

// The local transform type of a scale.
uint8_t ComputeLocalTransformType(const Vector3f& scale);

// Composition of world values from the local records up the parent indices.
Vector3f CalculateGlobalPosition(const TransformHierarchy& hierarchy, int32_t index);
Quaternionf CalculateGlobalRotation(const TransformHierarchy& hierarchy, int32_t index);
void CalculateGlobalPositionAndRotation(const TransformHierarchy& hierarchy, int32_t index, Vector3f& position, Quaternionf& rotation);
Matrix4x4f CalculateGlobalMatrix(const TransformHierarchy& hierarchy, int32_t index);
// The same matrix written into a place of the caller's (a record that keeps it).
void CalculateGlobalMatrix(const TransformHierarchy& hierarchy, int32_t index, Matrix4x4f& result);
// The world rotation-and-scale 3x3 part (no translation).
Matrix3x3f CalculateGlobalRotationScale(const TransformHierarchy& hierarchy, int32_t index);
// The product of the signs of the transform's and its ancestors' scales (each
// component +1 or -1); when includeSelf is false only the ancestors'.
Vector3f CalculateGlobalScaleSigns(const TransformHierarchy& hierarchy, int32_t index, bool includeSelf);
// A local point (direction) in world space, and back. Directions are turned by
// the rotations and mirrored by the signs of the scales, not scaled.
Vector3f TransformPointInHierarchy(const TransformHierarchy& hierarchy, int32_t index, const Vector3f& point);
Vector3f InverseTransformPointInHierarchy(const TransformHierarchy& hierarchy, int32_t index, const Vector3f& point);
Vector3f TransformDirectionInHierarchy(const TransformHierarchy& hierarchy, int32_t index, const Vector3f& direction);
Vector3f InverseTransformDirectionInHierarchy(const TransformHierarchy& hierarchy, int32_t index, const Vector3f& direction);

namespace TransformHierarchyOps
{
// The world type of a transform: the unit, uniform and non-uniform classes of
// the chain combined, and bit 4 when an odd number of scale components along
// the chain are negative. Inline: the renderers' updates ask it of every
// moved transform.
inline uint8_t GetWorldTransformType(const TransformHierarchy& h, int32_t index)
{
    uint8_t scaleClass = 0;
    uint8_t negative = 0;
    for (int32_t i = index; i >= 0; i = h.parentIndices[i])
    {
        const uint8_t local = h.localTransformTypes[i];
        scaleClass |= local & (kUniformScaleTransform | kNonUniformScaleTransform);
        negative ^= local & kOddNegativeScaleTransform;
    }
    if (scaleClass & kNonUniformScaleTransform)
        scaleClass = kNonUniformScaleTransform;
    return static_cast<uint8_t>(scaleClass | negative);
}
// Recomputes one transform's cached local type after its scale was written.
void UpdateLocalTransformType(TransformHierarchy& hierarchy, int32_t index);
// Sets the changed bits of the transform (for selfMask) and of its
// descendants (for descendantMask), limited to the systems interested in
// each; the hierarchy's combined mask follows.
void MarkChanged(TransformHierarchy& hierarchy, int32_t index, uint64_t selfMask, uint64_t descendantMask);

// Setters on the arrays, for the Transform component, constraints, canvases
// and jobs that own the hierarchy for writing; each marks what changed for
// the change systems, on the transform and on its descendants. Rotations are
// normalised (a squared length of 1e-30 or less gives the identity); change
// tests compare floats exactly.
//
// Stores a local position, rotation and scale; false when none differs.
// `extraMask` joins the marks of the transform and its descendants.
bool SetLocalTRS(TransformHierarchy& hierarchy, int32_t index, const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale,
                 uint64_t extraMask);
// The same with the scale left as it is: what SetLocalTRS does when given
// the stored scale, without reading it.
bool SetLocalTR(TransformHierarchy& hierarchy, int32_t index, const Vector3f& position, const Quaternionf& rotation, uint64_t extraMask);
// Rewrites a world position and rotation into the space the transform's
// children live in (its own local space): translation, rotation, then the
// scale (an axis scaled by less than 1e-9 gives 0; negative axes mirror the
// rotation), walking down from the root.
void WorldToLocal(const TransformHierarchy& hierarchy, int32_t index, Vector3f& position, Quaternionf& rotation);
// Sets a transform from a world position and rotation and a world
// rotation-and-scale matrix (three columns): the local scale is what the
// matrix leaves on the diagonal once the parents and the new local rotation
// are taken out. False when nothing changed.
bool SetWorldTRSMatrix(TransformHierarchy& hierarchy, int32_t index, const Vector3f& position, const Quaternionf& rotation,
                       const Vector3f matrixColumns[3]);

// The distinct pending fences of the hierarchies, each taken from its
// hierarchy (which is left with none); the number written to out.
int TakeJobFences(TransformHierarchy* const* hierarchies, int count, JobFence* out);
// World matrices of every transform of the hierarchy, by slot, in one walk
// down the depth-first chain.
void CalculateAllGlobalMatrices(const TransformHierarchy& hierarchy, Matrix4x4f* out);
} // namespace TransformHierarchyOps

// What a job may do with a transform it was handed: read and write its local
// records (a write sets the changed bits of the transform and its
// descendants for the interested systems) and read its world values. The
// main thread queues the hierarchy with the change dispatcher once the job's
// fence completed.
namespace TransformAccessOps
{
Vector3f GetLocalPosition(TransformAccess access);
Quaternionf GetLocalRotation(TransformAccess access);
Vector3f GetLocalScale(TransformAccess access);
void SetLocalPosition(TransformAccess access, const Vector3f& position);
void SetLocalRotation(TransformAccess access, const Quaternionf& rotation);
void SetLocalScale(TransformAccess access, const Vector3f& scale);
Vector3f GetPosition(TransformAccess access);
Quaternionf GetRotation(TransformAccess access);
Matrix4x4f GetLocalToWorldMatrix(TransformAccess access);
} // namespace TransformAccessOps

// Splits count sorted keys into ranges for jobs: leading null keys are skipped;
// each range holds at least ceil(count / limit) keys and is extended so that a
// run of equal keys is never split. ranges receives (begin, end) pairs; the
// answer is the number of ranges.
struct KeyRange
{
    size_t begin;
    size_t end;
};
size_t SplitSortedIntoBatches(const void* const* sortedKeys, size_t count, size_t limit, KeyRange* ranges);
