/*
 * Writes local records straight into a hierarchy's arrays and works out which change systems must
 * hear of it. The local setters compare with the stored values, store, and leave the marking to
 * MarkLocalWrite. World values are first taken through the local space of each ancestor, from the
 * root down, by ForEachFromRoot. SetWorldTRSMatrix settles position and rotation before scale,
 * because the scale is read off in the space of the new local rotation.
 */
#include <cmath>

#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/dynamic_array.h"

// The three setters write the arrays directly, so a job that owns a
// hierarchy can use them as the main thread does. What a change marks:
// the transform gets the systems of what changed plus those told of any
// change; its descendants move with it, so a rotation or scale change of
// the parent is a position change for them, and a scale change a rotation
// change too.

namespace
{
namespace setters
{
// Scale components smaller than this in magnitude count as zero when dividing by them.
constexpr float kSmallScale = 1e-9f;

Vector3f ToVector3(const Vector4f& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// Exact comparison: 0 and -0 are equal, while a NaN component differs even from itself, so storing
// NaN counts as a change each time.
bool SameVector3(const Vector4f& stored, const Vector3f& value)
{
    return stored.x == value.x && stored.y == value.y && stored.z == value.z;
}

// The w component keeps its value.
void StoreVector3(Vector4f& stored, const Vector3f& value)
{
    stored.x = value.x;
    stored.y = value.y;
    stored.z = value.z;
}

bool SameRotation(const Quaternionf& a, const Quaternionf& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

float SafeReciprocal(float value)
{
    // A collapsed axis gives 0 instead of infinity, so coordinates along it become 0; -0.5 gives
    // -2, keeping the sign.
    return std::fabs(value) < kSmallScale ? 0.0f : 1.0f / value;
}

Vector3f SignsOf(const Vector3f& scale)
{
    // Zero counts as positive, so each component is +1 or -1 as MirrorRotationBySigns expects.
    return Vector3f(scale.x < 0.0f ? -1.0f : 1.0f, scale.y < 0.0f ? -1.0f : 1.0f, scale.z < 0.0f ? -1.0f : 1.0f);
}

// The slots from the root down to index.
int32_t ChainToRoot(const TransformHierarchy& h, int32_t index, int32_t* chain, int32_t capacity)
{
    // Index is stored first and the root last; ForEachFromRoot reads the array backwards to start
    // at the root.
    int32_t count = 0;
    for (int32_t i = index; i >= 0 && count < capacity; i = h.parentIndices[i])
        chain[count++] = i;
    return count;
}

// The local space of one transform: the inverse of its translation and
// rotation, then the reciprocal of its scale.
void IntoLocalSpace(const TransformHierarchy& h, int32_t index, Vector3f& position, Quaternionf& rotation)
{
    const Vector3f translation = ToVector3(h.localPositions[index]);
    const Quaternionf& localRotation = h.localRotations[index];
    const Vector3f scale = ToVector3(h.localScales[index]);
    // The conjugate undoes a rotation only at unit length, which the setters here ensure by
    // normalising before they store.
    const Vector3f turned = RotateVectorByQuat(Conjugate(localRotation), position - translation);
    // With translation (1,0,0), identity rotation and scale 2, the point (5,0,0) becomes (4,0,0)
    // and then (2,0,0).
    position = Vector3f(turned.x * SafeReciprocal(scale.x), turned.y * SafeReciprocal(scale.y), turned.z * SafeReciprocal(scale.z));
    rotation = MirrorRotationBySigns(Conjugate(localRotation) * rotation, SignsOf(scale));
}

// Calls visit for the root first and index last. World values must be undone in this order, since
// each ancestor's records are relative to the space of the one above it. A negative index visits
// nothing.
template <class Visit> void ForEachFromRoot(const TransformHierarchy& h, int32_t index, Visit visit)
{
    // A hierarchy holds at most its capacity of transforms; the chain is
    // walked from the root down.
    constexpr int32_t kStackChain = 256;
    int32_t stackChain[kStackChain];
    int32_t depth = 0;
    // The depth is counted first so that the buffer fits the chain: up to 256 slots stay on the
    // stack, while a chain of 300 takes a temporary array of 300.
    for (int32_t i = index; i >= 0; i = h.parentIndices[i])
        ++depth;
    dynamic_array<int32_t> heapChain(kMemTempAlloc);
    int32_t* chain = stackChain;
    if (depth > kStackChain)
    {
        heapChain.resize_uninitialized(size_t(depth));
        chain = heapChain.data();
    }
    const int32_t count = ChainToRoot(h, index, chain, depth);
    // For a stored chain 7, 3, 0 the visits go 0, 3, 7.
    for (int32_t k = count; k-- > 0;)
        visit(chain[k]);
}

// The marks of a local write, from what changed.
bool MarkLocalWrite(TransformHierarchy& h, int32_t index, bool positionChanged, bool rotationChanged, bool scaleChanged, uint64_t extraMask)
{
    // An unchanged write marks nothing, not even extraMask.
    if (!positionChanged && !rotationChanged && !scaleChanged)
        return false;
    // The cached type depends on the scale alone, so it is refreshed only here; without this,
    // GetWorldTransformType would go on combining the old class.
    if (scaleChanged)
        TransformHierarchyOps::UpdateLocalTransformType(h, index);
    uint64_t mask = extraMask;
    if (positionChanged)
        mask |= h.systemMaskPosition;
    if (rotationChanged)
        mask |= h.systemMaskRotation;
    if (scaleChanged)
        mask |= h.systemMaskScale;
    // Descendants start from the same mask, extraMask included. A rotation alone adds the position
    // systems for them, because they swing around the parent; the transform itself does not get
    // that mark.
    uint64_t descendants = mask;
    if (rotationChanged || scaleChanged)
        descendants |= h.systemMaskPosition;
    if (scaleChanged)
        descendants |= h.systemMaskRotation;
    TransformHierarchyOps::MarkChanged(h, index, mask | h.systemMaskAny, descendants);
    return true;
}
} // namespace setters
} // namespace

namespace TransformHierarchyOps
{
using namespace setters;

bool SetLocalTRS(TransformHierarchy& h, int32_t index, const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale,
                 uint64_t extraMask)
{
    const Quaternionf normalized = NormalizeRotationOrIdentity(rotation);
    // The comparisons must come before the stores, or nothing would ever differ. The rotation is
    // compared in its normalised form, the one that is stored.
    const bool positionChanged = !SameVector3(h.localPositions[index], position);
    const bool rotationChanged = !SameRotation(h.localRotations[index], normalized);
    const bool scaleChanged = !SameVector3(h.localScales[index], scale);
    StoreVector3(h.localPositions[index], position);
    h.localRotations[index] = normalized;
    StoreVector3(h.localScales[index], scale);
    return MarkLocalWrite(h, index, positionChanged, rotationChanged, scaleChanged, extraMask);
}

bool SetLocalTR(TransformHierarchy& h, int32_t index, const Vector3f& position, const Quaternionf& rotation, uint64_t extraMask)
{
    const Quaternionf normalized = NormalizeRotationOrIdentity(rotation);
    const bool positionChanged = !SameVector3(h.localPositions[index], position);
    const bool rotationChanged = !SameRotation(h.localRotations[index], normalized);
    StoreVector3(h.localPositions[index], position);
    h.localRotations[index] = normalized;
    return MarkLocalWrite(h, index, positionChanged, rotationChanged, false, extraMask);
}

void WorldToLocal(const TransformHierarchy& h, int32_t index, Vector3f& position, Quaternionf& rotation)
{
    ForEachFromRoot(h, index, [&](int32_t slot) { IntoLocalSpace(h, slot, position, rotation); });
}

bool SetWorldTRSMatrix(TransformHierarchy& h, int32_t index, const Vector3f& position, const Quaternionf& rotation,
                       const Vector3f matrixColumns[3])
{
    // A root has no parent space to enter, so its world values are used as local ones.
    const int32_t parent = h.parentIndices[index];
    Vector3f localPosition = position;
    Quaternionf localRotation = rotation;
    if (parent >= 0)
        WorldToLocal(h, parent, localPosition, localRotation);
    localRotation = NormalizeRotationOrIdentity(localRotation);
    const bool positionChanged = !SameVector3(h.localPositions[index], localPosition);
    const bool rotationChanged = !SameRotation(h.localRotations[index], localRotation);
    StoreVector3(h.localPositions[index], localPosition);
    h.localRotations[index] = localRotation;
    const bool moved = positionChanged || rotationChanged;
    if (moved)
    {
        // This marks position and rotation only; a scale change is marked separately at the end,
        // once the new scale is known.
        const uint64_t mask = (positionChanged ? h.systemMaskPosition : 0) | (rotationChanged ? h.systemMaskRotation : 0);
        MarkChanged(h, index, mask | h.systemMaskAny, mask | (rotationChanged ? h.systemMaskPosition : 0));
    }

    // The world rotation-and-scale, brought into the parent's space.
    Matrix3x3f rotationMatrix;
    QuaternionToMatrix3x3(rotation, rotationMatrix);
    Matrix3x3f given;
    for (int c = 0; c < 3; ++c)
        given.SetColumn(c, matrixColumns[c]);
    Matrix3x3f m = rotationMatrix * given;
    if (parent >= 0)
    {
        // The same root-to-parent walk as WorldToLocal, on the 3x3 part: each step removes one
        // ancestor's rotation, then its scale.
        ForEachFromRoot(h, parent,
                        [&](int32_t slot)
                        {
                            Matrix3x3f inverseRotation;
                            QuaternionToMatrix3x3(Conjugate(h.localRotations[slot]), inverseRotation);
                            m = inverseRotation * m;
                            const Vector3f scale = ToVector3(h.localScales[slot]);
                            const float reciprocal[3] = {SafeReciprocal(scale.x), SafeReciprocal(scale.y), SafeReciprocal(scale.z)};
                            // Scaling whole rows multiplies by the inverse scale from the left: an
                            // ancestor scale of (2,1,1) halves row 0 and leaves the others.
                            for (int row = 0; row < 3; ++row)
                                for (int column = 0; column < 3; ++column)
                                    m(row, column) *= reciprocal[row];
                        });
    }
    Matrix3x3f inverseLocal;
    QuaternionToMatrix3x3(Conjugate(localRotation), inverseLocal);
    const Matrix3x3f scaleMatrix = inverseLocal * m;
    // Only the diagonal is kept; off-diagonal terms, such as shear from a non-uniformly scaled
    // ancestor, have no place in a local scale and are dropped.
    const Vector3f scale(scaleMatrix(0, 0), scaleMatrix(1, 1), scaleMatrix(2, 2));
    // With the scale unchanged, the result rests on the position and rotation already stored and
    // marked above.
    if (SameVector3(h.localScales[index], scale))
        return moved;
    StoreVector3(h.localScales[index], scale);
    UpdateLocalTransformType(h, index);
    // A transform's own scale does not move or turn it, so it gets only the scale and any-change
    // systems, while its descendants also get position and rotation.
    MarkChanged(h, index, h.systemMaskScale | h.systemMaskAny, h.systemMaskPosition | h.systemMaskRotation | h.systemMaskScale);
    return true;
}
} // namespace TransformHierarchyOps
