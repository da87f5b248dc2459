/*
 * Stores trees of transforms as parallel per-slot arrays and derives world-space values from the
 * local ones. Live slots are linked through nextIndices in depth-first order, so a subtree is its
 * root slot plus the next descendantCounts entries; unused slots are chained through the same
 * array from firstFree. World-space functions climb parentIndices to the root, or take that chain
 * in reverse to invert a transform. Setters write a local value and then record, in the changed
 * masks, which systems must hear of it for the transform and its descendants. Allocating a slot
 * can replace every array, so array pointers must not be held across it.
 */
#include "Runtime/Transform/TransformHierarchy.h"

#include <cmath>
#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
// The arrays of a hierarchy share one block, each part 16-byte aligned.
size_t HierarchyArraysSize(uint32_t capacity)
{
    // Rounds up to a multiple of 16: 12 bytes take 16, 16 stay 16 and 17 take 32. The sum must
    // count the same arrays with the same rounding as AssignHierarchyArrays, or the last arrays
    // would run past the block.
    auto align = [](size_t bytes) { return (bytes + 15) & ~static_cast<size_t>(15); };
    size_t n = capacity;
    return align(n * sizeof(Vector4f)) * 2 + align(n * sizeof(Quaternionf)) + align(n * sizeof(int32_t)) * 3 + align(n) +
           align(n * sizeof(Transform*)) + align(n * sizeof(uint64_t)) * 2 + align(n * sizeof(void*)) + align(n * sizeof(uint32_t));
}

// Carves the block into consecutive parts and sets the capacity to match. localPositions has to
// stay the first part, because its address is also the block's address and is what gets passed to
// FreeMemory.
void AssignHierarchyArrays(TransformHierarchy& h, uint8_t* block, uint32_t capacity)
{
    auto take = [&block](size_t bytes)
    {
        uint8_t* part = block;
        block += (bytes + 15) & ~static_cast<size_t>(15);
        return part;
    };
    size_t n = capacity;
    h.localPositions = reinterpret_cast<Vector4f*>(take(n * sizeof(Vector4f)));
    h.localRotations = reinterpret_cast<Quaternionf*>(take(n * sizeof(Quaternionf)));
    h.localScales = reinterpret_cast<Vector4f*>(take(n * sizeof(Vector4f)));
    h.parentIndices = reinterpret_cast<int32_t*>(take(n * sizeof(int32_t)));
    h.descendantCounts = reinterpret_cast<int32_t*>(take(n * sizeof(int32_t)));
    h.nextIndices = reinterpret_cast<int32_t*>(take(n * sizeof(int32_t)));
    h.localTransformTypes = take(n);
    h.mainThreadOnlyTransformPointers = reinterpret_cast<Transform**>(take(n * sizeof(Transform*)));
    h.systemInterested = reinterpret_cast<uint64_t*>(take(n * sizeof(uint64_t)));
    h.systemChanged = reinterpret_cast<uint64_t*>(take(n * sizeof(uint64_t)));
    h.inlineListeners = reinterpret_cast<void**>(take(n * sizeof(void*)));
    h.hierarchySystemInterested = reinterpret_cast<uint32_t*>(take(n * sizeof(uint32_t)));
    h.capacity = capacity;
}

// Chains the slots first..capacity-1 onto the free list.
void ChainFreeSlots(TransformHierarchy& h, uint32_t first)
{
    // Runs from the highest slot down so that the lowest becomes the head and is handed out first.
    // With capacity 4 and first 0 the list reads 0, 1, 2, 3, then whatever was free before.
    // Testing before the decrement lets the unsigned counter stop correctly at 0.
    for (uint32_t i = h.capacity; i-- > first;)
    {
        h.nextIndices[i] = h.firstFree;
        h.parentIndices[i] = -1;
        h.firstFree = static_cast<int32_t>(i);
    }
}

// Clears the slot in every system's column, so the next transform given this slot does not inherit
// listeners.
void ClearListeners(TransformHierarchy& h, int32_t index)
{
    h.inlineListeners[index] = nullptr;
    for (uint32_t c = 0; c < h.listenerColumnCount; ++c)
        h.listenerColumns[c].bySlot[index] = nullptr;
}

void** AllocateListenerSlots(uint32_t capacity)
{
    void* memory = AllocateMemory(sizeof(void*) * capacity, alignof(void*), kMemTransform, kAllocateOptionNone, __FILE__, __LINE__);
    // Null means no listener, so the whole column has to start out zeroed.
    std::memset(memory, 0, sizeof(void*) * capacity);
    return static_cast<void**>(memory);
}

// Expects h.capacity to hold the new size already. The old entries are copied and the added ones
// stay null from AllocateListenerSlots.
void GrowListenerColumns(TransformHierarchy& h, uint32_t oldCapacity)
{
    for (uint32_t c = 0; c < h.listenerColumnCount; ++c)
    {
        void** grown = AllocateListenerSlots(h.capacity);
        std::memcpy(grown, h.listenerColumns[c].bySlot, sizeof(void*) * oldCapacity);
        FreeMemory(h.listenerColumns[c].bySlot, kMemTransform);
        h.listenerColumns[c].bySlot = grown;
    }
}

void FreeListenerColumns(TransformHierarchy& h)
{
    for (uint32_t c = 0; c < h.listenerColumnCount; ++c)
        FreeMemory(h.listenerColumns[c].bySlot, kMemTransform);
    if (h.listenerColumns != nullptr)
        FreeMemory(h.listenerColumns, kMemTransform);
    h.listenerColumns = nullptr;
    h.listenerColumnCount = 0;
}

// Called when the free list is empty. Capacity goes from below 8 to 8 and then doubles, as in 1,
// 8, 16, 32. The new tail of the main block is left unset apart from its free-list links, since
// AllocateSlot writes every array of a slot before handing it out.
void GrowHierarchy(TransformHierarchy& h)
{
    uint32_t oldCapacity = h.capacity;
    uint32_t newCapacity = oldCapacity < 8 ? 8 : oldCapacity * 2;
    // Keeps the old array addresses for the copy, because AssignHierarchyArrays overwrites those
    // in h.
    TransformHierarchy old = {};
    old.localPositions = h.localPositions;
    old.localRotations = h.localRotations;
    old.localScales = h.localScales;
    old.parentIndices = h.parentIndices;
    old.descendantCounts = h.descendantCounts;
    old.nextIndices = h.nextIndices;
    old.localTransformTypes = h.localTransformTypes;
    old.mainThreadOnlyTransformPointers = h.mainThreadOnlyTransformPointers;
    old.systemInterested = h.systemInterested;
    old.systemChanged = h.systemChanged;
    old.inlineListeners = h.inlineListeners;
    old.hierarchySystemInterested = h.hierarchySystemInterested;

    void* block = AllocateMemory(HierarchyArraysSize(newCapacity), 16, kMemTransform, kAllocateOptionNone, __FILE__, __LINE__);
    AssignHierarchyArrays(h, static_cast<uint8_t*>(block), newCapacity);
    size_t n = oldCapacity;
    if (n != 0)
    {
        std::memcpy(h.localPositions, old.localPositions, n * sizeof(Vector4f));
        std::memcpy(h.localRotations, old.localRotations, n * sizeof(Quaternionf));
        std::memcpy(h.localScales, old.localScales, n * sizeof(Vector4f));
        std::memcpy(h.parentIndices, old.parentIndices, n * sizeof(int32_t));
        std::memcpy(h.descendantCounts, old.descendantCounts, n * sizeof(int32_t));
        std::memcpy(h.nextIndices, old.nextIndices, n * sizeof(int32_t));
        std::memcpy(h.localTransformTypes, old.localTransformTypes, n);
        std::memcpy(h.mainThreadOnlyTransformPointers, old.mainThreadOnlyTransformPointers, n * sizeof(Transform*));
        std::memcpy(h.systemInterested, old.systemInterested, n * sizeof(uint64_t));
        std::memcpy(h.systemChanged, old.systemChanged, n * sizeof(uint64_t));
        std::memcpy(h.inlineListeners, old.inlineListeners, n * sizeof(void*));
        std::memcpy(h.hierarchySystemInterested, old.hierarchySystemInterested, n * sizeof(uint32_t));
        // Releases all the old arrays at once, as localPositions is the start of their shared
        // block.
        FreeMemory(old.localPositions, kMemTransform);
    }
    GrowListenerColumns(h, oldCapacity);
    // Only the added slots are chained; the slots below oldCapacity are all in use.
    ChainFreeSlots(h, oldCapacity);
}

// Zero counts as positive, so a zero scale neither mirrors nor wipes out a direction.
float SignOf(float value)
{
    return value < 0.0f ? -1.0f : 1.0f;
}

Vector3f ScaleOf(const TransformHierarchy& h, int32_t index)
{
    const Vector4f& s = h.localScales[index];
    return Vector3f(s.x, s.y, s.z);
}

Vector3f PositionOf(const TransformHierarchy& h, int32_t index)
{
    const Vector4f& p = h.localPositions[index];
    return Vector3f(p.x, p.y, p.z);
}

Vector3f SignsOf(const Vector3f& scale)
{
    return Vector3f(SignOf(scale.x), SignOf(scale.y), SignOf(scale.z));
}

// The slots from the root down to the transform; small chains stay on the stack.
class HierarchyChain
{
public:
    HierarchyChain(const TransformHierarchy& h, int32_t index) : m_Indices(kMemTempAlloc)
    {
        // Collects from the transform up to the root, which is why FromRoot counts back from the
        // end.
        for (int32_t i = index; i >= 0; i = h.parentIndices[i])
            m_Indices.push_back(i);
    }
    size_t size() const { return m_Indices.size(); }
    // 0 is the root.
    int32_t FromRoot(size_t step) const { return m_Indices[m_Indices.size() - 1 - step]; }

private:
    dynamic_array<int32_t> m_Indices;
};
} // namespace

Quaternionf NormalizeRotationOrIdentity(const Quaternionf& rotation)
{
    float squared = SqrMagnitude(rotation);
    // Compares the squared length, so lengths up to about 1e-15 give identity. This avoids
    // dividing by zero or by a vanishing length.
    if (squared <= 1e-30f)
        return Quaternionf::identity();
    return rotation * (1.0f / std::sqrt(squared));
}

// Gives the rotation as seen through mirrored axes: a component is negated when the other two
// axes' signs differ. For signs (-1, 1, 1), x is kept while y and z flip, so turns about the
// mirrored axis stay and the others reverse. Two mirrored axes also flip two components, and three
// flip none.
Quaternionf MirrorRotationBySigns(const Quaternionf& q, const Vector3f& signs)
{
    return Quaternionf(signs.y * signs.z < 0.0f ? -q.x : q.x, signs.x * signs.z < 0.0f ? -q.y : q.y,
                       signs.x * signs.y < 0.0f ? -q.z : q.z, q.w);
}

// Classifies by magnitude and adds the odd-negative flag when one or three axes are negative. (-1,
// 1, 1) is no-scale plus the flag, (-2, -2, 2) is plain uniform and (1, 2, 1) is non-uniform. The
// comparisons are exact, so 1.0001 already counts as scale.
uint8_t ComputeLocalTransformType(const Vector3f& scale)
{
    uint8_t type = kNoScaleTransform;
    float ax = std::fabs(scale.x), ay = std::fabs(scale.y), az = std::fabs(scale.z);
    if (ax != 1.0f || ay != 1.0f || az != 1.0f)
        type = (ax == ay && ay == az) ? kUniformScaleTransform : kNonUniformScaleTransform;
    if (scale.x * scale.y * scale.z < 0.0f)
        type |= kOddNegativeScaleTransform;
    return type;
}

namespace TransformHierarchyOps
{
TransformHierarchy* Create(uint32_t capacity)
{
    void* memory = AllocateMemory(sizeof(TransformHierarchy), alignof(TransformHierarchy), kMemTransform, kAllocateOptionNone, __FILE__,
                                  __LINE__);
    TransformHierarchy* h = new (memory) TransformHierarchy();
    // At least one slot is needed, so that localPositions is a real block and slot 0 exists. Slot
    // 0 is the first one AllocateSlot returns.
    if (capacity == 0)
        capacity = 1;
    void* block = AllocateMemory(HierarchyArraysSize(capacity), 16, kMemTransform, kAllocateOptionNone, __FILE__, __LINE__);
    AssignHierarchyArrays(*h, static_cast<uint8_t*>(block), capacity);
    ChainFreeSlots(*h, 0);
    GetTransformChangeDispatch().AddHierarchy(*h);
    return h;
}

void Destroy(TransformHierarchy* hierarchy)
{
    if (hierarchy == nullptr)
        return;
    // Jobs may still be using the arrays, so they have to finish before anything is freed.
    SyncFence(hierarchy->fence);
    // Leaves the dispatch while the hierarchy is still intact, since the dispatch keeps raw
    // pointers to hierarchies.
    GetTransformChangeDispatch().RemoveHierarchy(*hierarchy);
    FreeListenerColumns(*hierarchy);
    FreeMemory(hierarchy->localPositions, kMemTransform);
    hierarchy->~TransformHierarchy();
    FreeMemory(hierarchy, kMemTransform);
}

// Pops the head of the free list, growing first if it is empty. The slot comes back as an unlinked
// root with identity values, no interest and no listeners; linking it under a parent and updating
// the counts is left to the caller.
int32_t AllocateSlot(TransformHierarchy& h)
{
    if (h.firstFree < 0)
        GrowHierarchy(h);
    int32_t index = h.firstFree;
    h.firstFree = h.nextIndices[index];
    h.localPositions[index] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    h.localRotations[index] = Quaternionf::identity();
    h.localScales[index] = Vector4f(1.0f, 1.0f, 1.0f, 0.0f);
    h.parentIndices[index] = -1;
    h.descendantCounts[index] = 0;
    h.nextIndices[index] = -1;
    h.localTransformTypes[index] = kNoScaleTransform;
    h.mainThreadOnlyTransformPointers[index] = nullptr;
    h.systemInterested[index] = 0;
    h.systemChanged[index] = 0;
    h.hierarchySystemInterested[index] = 0;
    ClearListeners(h, index);
    ++h.transformCount;
    return index;
}

// Pushes the slot onto the head of the free list, so it is the next one reused. The links of other
// slots and the descendant counts of ancestors are not touched here. As nextIndices is
// overwritten, the slot's place in the depth-first order is lost.
void FreeSlot(TransformHierarchy& h, int32_t index)
{
    DebugAssert(h.transformCount > 0);
    h.mainThreadOnlyTransformPointers[index] = nullptr;
    h.systemInterested[index] = 0;
    h.systemChanged[index] = 0;
    h.hierarchySystemInterested[index] = 0;
    ClearListeners(h, index);
    h.parentIndices[index] = -1;
    h.nextIndices[index] = h.firstFree;
    h.firstFree = index;
    --h.transformCount;
}

// Follows the depth-first links for as many steps as there are descendants; a leaf returns itself.
// The cost grows with the size of the subtree. The link after the returned slot leads out of the
// subtree.
int32_t LastDescendant(const TransformHierarchy& h, int32_t index)
{
    int32_t last = index;
    for (int32_t k = h.descendantCounts[index]; k > 0; --k)
        last = h.nextIndices[last];
    return last;
}

// The returned column is indexed by slot. The inline column lives in the main block and moves when
// the hierarchy grows, as do the separate ones, so the pointer is valid only until then.
void* const* FindListenerColumn(const TransformHierarchy& h, int32_t system)
{
    if (h.inlineListenerSystem == system)
        return h.inlineListeners;
    for (uint32_t c = 0; c < h.listenerColumnCount; ++c)
        if (h.listenerColumns[c].system == system)
            return h.listenerColumns[c].bySlot;
    return nullptr;
}

void* GetListener(const TransformHierarchy& h, int32_t index, int32_t system)
{
    void* const* column = FindListenerColumn(h, system);
    return column != nullptr ? column[index] : nullptr;
}

// The first system to register gets the inline column and later ones each get a separate column.
// For systems 3, 5 and 9 in that order, 3 is inline, 5 is listenerColumns[0] and 9 is
// listenerColumns[1].
void SetListener(TransformHierarchy& h, int32_t index, int32_t system, void* listener)
{
    void** column = const_cast<void**>(FindListenerColumn(h, system));
    if (column == nullptr)
    {
        // Clearing a listener that has no column needs no storage, so no column is created for it.
        if (listener == nullptr || system < 0)
            return;
        if (h.inlineListenerSystem < 0)
        {
            // Every slot of the inline column is null while it is free.
            h.inlineListenerSystem = system;
            h.inlineListeners[index] = listener;
            return;
        }
        const size_t count = h.listenerColumnCount + 1;
        void* memory =
            AllocateMemory(sizeof(TransformListenerColumn) * count, alignof(TransformListenerColumn), kMemTransform, kAllocateOptionNone,
                           __FILE__, __LINE__);
        auto* columns = static_cast<TransformListenerColumn*>(memory);
        // Copies the column records but not their slot arrays. Those pass to the new table, so
        // just the old table is freed below.
        for (uint32_t c = 0; c < h.listenerColumnCount; ++c)
            columns[c] = h.listenerColumns[c];
        column = AllocateListenerSlots(h.capacity);
        columns[h.listenerColumnCount] = TransformListenerColumn{system, column};
        if (h.listenerColumns != nullptr)
            FreeMemory(h.listenerColumns, kMemTransform);
        h.listenerColumns = columns;
        h.listenerColumnCount = static_cast<uint32_t>(count);
    }
    column[index] = listener;
}

void RemoveListenerColumn(TransformHierarchy& h, int32_t system)
{
    // A free inline column is marked with -1, so the second test keeps an invalid system from
    // matching it.
    if (h.inlineListenerSystem == system && system >= 0)
    {
        // Nulls the entries before the column is released, so the next system to take it does not
        // find this system's listeners.
        std::memset(h.inlineListeners, 0, sizeof(void*) * h.capacity);
        h.inlineListenerSystem = -1;
        return;
    }
    for (uint32_t c = 0; c < h.listenerColumnCount; ++c)
    {
        if (h.listenerColumns[c].system != system)
            continue;
        FreeMemory(h.listenerColumns[c].bySlot, kMemTransform);
        // Fills the gap with the last record, so the order of columns is not kept. Removing 5 from
        // 5, 9, 12 leaves 12, 9.
        h.listenerColumns[c] = h.listenerColumns[h.listenerColumnCount - 1];
        if (--h.listenerColumnCount == 0)
        {
            FreeMemory(h.listenerColumns, kMemTransform);
            h.listenerColumns = nullptr;
        }
        return;
    }
}

void UpdateLocalTransformType(TransformHierarchy& h, int32_t index)
{
    h.localTransformTypes[index] = ComputeLocalTransformType(ScaleOf(h, index));
}

// Sets a system's changed bit where the slot is interested and the mask includes it. Interest 0110
// with mask 0011 sets 0010. Earlier bits stay set, so repeated changes add up until they are
// collected. This records bits but does not queue the hierarchy with the dispatch.
void MarkChanged(TransformHierarchy& h, int32_t index, uint64_t selfMask, uint64_t descendantMask)
{
    uint64_t combined = 0;
    uint64_t bits = h.systemInterested[index] & selfMask;
    h.systemChanged[index] |= bits;
    combined |= bits;
    int32_t j = index;
    for (int32_t k = h.descendantCounts[index]; k > 0; --k)
    {
        j = h.nextIndices[j];
        bits = h.systemInterested[j] & descendantMask;
        h.systemChanged[j] |= bits;
        combined |= bits;
    }
    // Keeps the union over the slots, so a hierarchy can be tested for pending changes without
    // visiting each one.
    h.combinedSystemChanged |= combined;
}

// Moves the fences out of the hierarchies and returns the distinct ones, so the caller becomes
// responsible for waiting on them. Fences A, B, A give A, B and a count of 2. Null hierarchies and
// empty fences are skipped; out needs room for count entries in the worst case.
int TakeJobFences(TransformHierarchy* const* hierarchies, int count, JobFence* out)
{
    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        TransformHierarchy* h = hierarchies[i];
        if (h == nullptr || h->fence.IsEmpty())
            continue;
        bool seen = false;
        for (int k = 0; k < written && !seen; ++k)
            seen = out[k] == h->fence;
        if (!seen)
            out[written++] = h->fence;
        // Cleared for duplicates too, since the one copy in out stands for all of them.
        h->fence.Clear();
    }
    return written;
}

// Fills out by slot index, so it needs room up to the highest live slot; entries of free slots are
// left untouched. The root must be in slot 0, where the walk starts.
void CalculateAllGlobalMatrices(const TransformHierarchy& h, Matrix4x4f* out)
{
    if (h.transformCount == 0)
        return;
    for (int32_t i = 0; i >= 0; i = h.nextIndices[i])
    {
        Matrix4x4f local;
        local.SetTRS(PositionOf(h, i), h.localRotations[i], ScaleOf(h, i));
        int32_t parent = h.parentIndices[i];
        if (parent < 0)
            out[i] = local;
        else
            MultiplyMatrices4x4(&out[parent], &local, &out[i]);
    }
}
} // namespace TransformHierarchyOps

// Applies each ancestor's scale, rotation and translation in that order, from the parent up. A
// local position (1, 0, 0) under an unrotated parent at (0, 5, 0) with scale 2 gives (2, 5, 0).
Vector3f CalculateGlobalPosition(const TransformHierarchy& h, int32_t index)
{
    Vector3f position = PositionOf(h, index);
    for (int32_t parent = h.parentIndices[index]; parent >= 0; parent = h.parentIndices[parent])
        position = RotateVectorByQuat(h.localRotations[parent], Scale(ScaleOf(h, parent), position)) + PositionOf(h, parent);
    return position;
}

// Ancestors' scales count only by their signs: a negative axis mirrors the rotation gathered so
// far before the ancestor's own rotation is applied. Skew from non-uniform scale cannot be held in
// a quaternion and is left out.
Quaternionf CalculateGlobalRotation(const TransformHierarchy& h, int32_t index)
{
    Quaternionf rotation = h.localRotations[index];
    for (int32_t parent = h.parentIndices[index]; parent >= 0; parent = h.parentIndices[parent])
        rotation = h.localRotations[parent] * MirrorRotationBySigns(rotation, SignsOf(ScaleOf(h, parent)));
    return rotation;
}

// Gives the same results as the two separate functions but climbs the parents once.
void CalculateGlobalPositionAndRotation(const TransformHierarchy& h, int32_t index, Vector3f& position, Quaternionf& rotation)
{
    position = PositionOf(h, index);
    rotation = h.localRotations[index];
    for (int32_t parent = h.parentIndices[index]; parent >= 0; parent = h.parentIndices[parent])
    {
        Vector3f scale = ScaleOf(h, parent);
        position = RotateVectorByQuat(h.localRotations[parent], Scale(scale, position)) + PositionOf(h, parent);
        rotation = h.localRotations[parent] * MirrorRotationBySigns(rotation, SignsOf(scale));
    }
}

Matrix4x4f CalculateGlobalMatrix(const TransformHierarchy& h, int32_t index)
{
    Matrix4x4f result;
    CalculateGlobalMatrix(h, index, result);
    return result;
}

void CalculateGlobalMatrix(const TransformHierarchy& h, int32_t index, Matrix4x4f& result)
{
    result.SetTRS(PositionOf(h, index), h.localRotations[index], ScaleOf(h, index));
    for (int32_t parent = h.parentIndices[index]; parent >= 0; parent = h.parentIndices[parent])
    {
        Matrix4x4f local;
        local.SetTRS(PositionOf(h, parent), h.localRotations[parent], ScaleOf(h, parent));
        // Ancestors multiply from the left as the walk climbs. The result is both an operand and
        // the destination, so the multiply has to allow that overlap.
        MultiplyMatrices4x4(&local, &result, &result);
    }
}

// Takes the upper-left 3x3 of the world matrix, dropping translation but keeping scale, mirroring
// and any skew.
Matrix3x3f CalculateGlobalRotationScale(const TransformHierarchy& h, int32_t index)
{
    Matrix4x4f m = CalculateGlobalMatrix(h, index);
    Matrix3x3f result;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            result(row, column) = m(row, column);
    return result;
}

// Multiplies the signs per axis up to the root. With own scale (-1, 1, 1) under a parent of (-2,
// 1, 1), including self gives (1, 1, 1) and leaving it out gives (-1, 1, 1). A root without itself
// gives all ones.
Vector3f CalculateGlobalScaleSigns(const TransformHierarchy& h, int32_t index, bool includeSelf)
{
    Vector3f signs = Vector3f::one;
    for (int32_t i = includeSelf ? index : h.parentIndices[index]; i >= 0; i = h.parentIndices[i])
        signs = Scale(signs, SignsOf(ScaleOf(h, i)));
    return signs;
}

// Starts at the transform itself, so the point is in its local space; the zero point gives the
// same result as CalculateGlobalPosition.
Vector3f TransformPointInHierarchy(const TransformHierarchy& h, int32_t index, const Vector3f& point)
{
    Vector3f p = point;
    for (int32_t i = index; i >= 0; i = h.parentIndices[i])
        p = RotateVectorByQuat(h.localRotations[i], Scale(ScaleOf(h, i), p)) + PositionOf(h, i);
    return p;
}

// Undoes TransformPointInHierarchy, so it runs from the root down and in each step removes
// translation, then rotation, then scale.
Vector3f InverseTransformPointInHierarchy(const TransformHierarchy& h, int32_t index, const Vector3f& point)
{
    HierarchyChain chain(h, index);
    Vector3f p = point;
    for (size_t step = 0; step < chain.size(); ++step)
    {
        int32_t i = chain.FromRoot(step);
        p = RotateVectorByQuat(Inverse(h.localRotations[i]), p - PositionOf(h, i));
        Vector3f s = ScaleOf(h, i);
        // An axis scaled by zero has lost its coordinate, so it returns 0 instead of dividing. For
        // 6 on an axis, scale 2 gives 3 and scale 0 gives 0.
        p = Vector3f(s.x != 0.0f ? p.x / s.x : 0.0f, s.y != 0.0f ? p.y / s.y : 0.0f, s.z != 0.0f ? p.z / s.z : 0.0f);
    }
    return p;
}

// Uses rotations and scale signs but neither translation nor scale size, so with unit rotations
// the length is kept.
Vector3f TransformDirectionInHierarchy(const TransformHierarchy& h, int32_t index, const Vector3f& direction)
{
    Vector3f d = direction;
    for (int32_t i = index; i >= 0; i = h.parentIndices[i])
        d = RotateVectorByQuat(h.localRotations[i], Scale(SignsOf(ScaleOf(h, i)), d));
    return d;
}

Vector3f InverseTransformDirectionInHierarchy(const TransformHierarchy& h, int32_t index, const Vector3f& direction)
{
    HierarchyChain chain(h, index);
    Vector3f d = direction;
    for (size_t step = 0; step < chain.size(); ++step)
    {
        int32_t i = chain.FromRoot(step);
        // Each sign is 1 or -1 and so its own inverse, which is why multiplying again undoes the
        // mirroring.
        d = Scale(SignsOf(ScaleOf(h, i)), RotateVectorByQuat(Inverse(h.localRotations[i]), d));
    }
    return d;
}

namespace TransformAccessOps
{
Vector3f GetLocalPosition(TransformAccess access)
{
    return PositionOf(*access.hierarchy, access.index);
}

Quaternionf GetLocalRotation(TransformAccess access)
{
    return access.hierarchy->localRotations[access.index];
}

Vector3f GetLocalScale(TransformAccess access)
{
    return ScaleOf(*access.hierarchy, access.index);
}

void SetLocalPosition(TransformAccess access, const Vector3f& position)
{
    TransformHierarchy& h = *access.hierarchy;
    h.localPositions[access.index] = Vector4f(position, 0.0f);
    // Moving a transform shifts its descendants in world space without turning or resizing them,
    // so both masks are the same.
    uint64_t mask = h.systemMaskAny | h.systemMaskPosition;
    TransformHierarchyOps::MarkChanged(h, access.index, mask, mask);
}

void SetLocalRotation(TransformAccess access, const Quaternionf& rotation)
{
    TransformHierarchy& h = *access.hierarchy;
    h.localRotations[access.index] = rotation;
    // Turning a transform swings its descendants around it, so they report a position change as
    // well, while its own position is unaffected. The rotation is stored as given, without
    // normalizing.
    TransformHierarchyOps::MarkChanged(h, access.index, h.systemMaskAny | h.systemMaskRotation,
                                       h.systemMaskAny | h.systemMaskRotation | h.systemMaskPosition);
}

void SetLocalScale(TransformAccess access, const Vector3f& scale)
{
    TransformHierarchy& h = *access.hierarchy;
    h.localScales[access.index] = Vector4f(scale, 0.0f);
    // The cached type is derived from the scale, so it has to be refreshed with each write to
    // localScales.
    TransformHierarchyOps::UpdateLocalTransformType(h, access.index);
    // Descendants' offsets are scaled too, so they also report position, which the transform
    // itself does not.
    TransformHierarchyOps::MarkChanged(h, access.index, h.systemMaskAny | h.systemMaskScale,
                                       h.systemMaskAny | h.systemMaskScale | h.systemMaskPosition);
}

Vector3f GetPosition(TransformAccess access)
{
    return CalculateGlobalPosition(*access.hierarchy, access.index);
}

Quaternionf GetRotation(TransformAccess access)
{
    return CalculateGlobalRotation(*access.hierarchy, access.index);
}

Matrix4x4f GetLocalToWorldMatrix(TransformAccess access)
{
    return CalculateGlobalMatrix(*access.hierarchy, access.index);
}
} // namespace TransformAccessOps

// Splits the keys into at most limit ranges and never divides a run of equal keys. Keys A A A B B
// B C with limit 2 give a minimum of 4; the first range would end inside the Bs, so it extends to
// [0, 6) and the second is [6, 7). The caller's ranges array needs room for limit entries, or one
// when limit is 0.
size_t SplitSortedIntoBatches(const void* const* sortedKeys, size_t count, size_t limit, KeyRange* ranges)
{
    size_t begin = 0;
    // Null keys are expected at the front of the sorted order and belong to no range; if all are
    // null, nothing is written.
    while (begin < count && sortedKeys[begin] == nullptr)
        ++begin;
    if (begin == count)
        return 0;
    if (limit == 0)
        limit = 1;
    size_t total = count - begin;
    // Rounds up, so every range but the last holds at least this many keys and the number of
    // ranges cannot exceed limit. Being at least 1, it also keeps end - 1 within the current range
    // below.
    size_t minimum = (total + limit - 1) / limit;
    size_t written = 0;
    while (begin < count)
    {
        size_t end = begin + minimum < count ? begin + minimum : count;
        while (end < count && sortedKeys[end] == sortedKeys[end - 1])
            ++end;
        ranges[written++] = KeyRange{begin, end};
        begin = end;
    }
    return written;
}
