/*
 * Reads and writes position, rotation and scale of one transform, in local or world space, on
 * arrays shared by its whole hierarchy. World getters compute their result from the hierarchy on
 * each call. World setters first convert to values relative to the parent, then store local ones.
 * A setter compares with the stored value, writes the slot, and only then marks the change for the
 * interested systems and queues the hierarchy for dispatch; an unchanged value causes neither.
 * Masks tell which systems hear about the transform itself and which about its descendants.
 */
#include <cmath>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

// The value getters and setters of Transform: each works on the transform's
// slot of its hierarchy after waiting for the hierarchy's fence.

namespace TH = TransformHierarchyOps;

namespace
{
// The slot has four components but only three carry data: the setters write 0 to the fourth, and
// it is dropped here so that comparisons ignore it.
Vector3f SlotPosition(const TransformAccess& a)
{
    const Vector4f& p = a.hierarchy->localPositions[a.index];
    return Vector3f(p.x, p.y, p.z);
}

Vector3f SlotScale(const TransformAccess& a)
{
    const Vector4f& s = a.hierarchy->localScales[a.index];
    return Vector3f(s.x, s.y, s.z);
}

// The local rotation that gives the world rotation under the transform's
// parent (mirrored by the signs of the ancestors' scales).
Quaternionf WorldToLocalRotation(const TransformAccess& a, const Quaternionf& world)
{
    int32_t parent = a.hierarchy->parentIndices[a.index];
    // A negative parent index marks a root, whose local and world rotations are the same.
    if (parent < 0)
        return world;
    // The parent's world rotation is undone from the left, then the result is mirrored to make up
    // for negative scales among the ancestors. Without the mirroring, a rotation set under a
    // mirrored parent would not read back as the same world rotation.
    return MirrorRotationBySigns(Inverse(CalculateGlobalRotation(*a.hierarchy, parent)) * world,
                                 CalculateGlobalScaleSigns(*a.hierarchy, parent, true));
}

Matrix4x4f NoScaleMatrix(const Vector3f& position, const Quaternionf& rotation)
{
    Matrix4x4f m;
    m.SetTranslateRotate(position, rotation);
    return m;
}

// Sets both masks from the kinds of change. Systems interested in any change are included in both,
// even when kinds is 0. The outputs are assigned first, so callers may pass uninitialised
// variables.
void ChangeMasks(const TransformHierarchy& h, uint32_t kinds, uint64_t& selfMask, uint64_t& descendantMask)
{
    selfMask = h.systemMaskAny;
    descendantMask = h.systemMaskAny;
    if (kinds & kTransformChangePosition)
    {
        selfMask |= h.systemMaskPosition;
        descendantMask |= h.systemMaskPosition;
    }
    if (kinds & kTransformChangeRotation)
    {
        selfMask |= h.systemMaskRotation;
        // Turning a parent also moves its children around it, so descendants report a position
        // change although the transform itself reports only rotation.
        descendantMask |= h.systemMaskPosition | h.systemMaskRotation;
    }
    if (kinds & kTransformChangeScale)
    {
        selfMask |= h.systemMaskScale;
        // Scaling a parent scales the children's offsets too, so their world positions change as
        // well.
        descendantMask |= h.systemMaskPosition | h.systemMaskScale;
    }
}

// Callers store the new values before coming here, so whoever handles the queued hierarchy finds
// them in place.
void MarkAndQueue(const TransformAccess& a, uint64_t selfMask, uint64_t descendantMask)
{
    TH::MarkChanged(*a.hierarchy, a.index, selfMask, descendantMask);
    GetTransformChangeDispatch().QueueChangedHierarchy(*a.hierarchy);
}
} // namespace

Vector3f Transform::GetPosition()
{
    TransformAccess a = GetTransformAccess();
    return CalculateGlobalPosition(*a.hierarchy, a.index);
}

Quaternionf Transform::GetRotation()
{
    TransformAccess a = GetTransformAccess();
    return CalculateGlobalRotation(*a.hierarchy, a.index);
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation)
{
    TransformAccess a = GetTransformAccess();
    CalculateGlobalPositionAndRotation(*a.hierarchy, a.index, position, rotation);
}

Vector3f Transform::GetLocalPosition()
{
    return SlotPosition(GetTransformAccess());
}

Quaternionf Transform::GetLocalRotation()
{
    TransformAccess a = GetTransformAccess();
    return a.hierarchy->localRotations[a.index];
}

Vector3f Transform::GetLocalScale()
{
    return SlotScale(GetTransformAccess());
}

Matrix3x3f Transform::GetWorldRotationScaleMatrix()
{
    TransformAccess a = GetTransformAccess();
    return CalculateGlobalRotationScale(*a.hierarchy, a.index);
}

// Computes world scale by removing the world rotation from the combined rotation-scale matrix and
// keeping the diagonal. Rotated children under a non-uniformly scaled parent can be skewed; that
// part sits off the diagonal and is lost, so the result is exact only without skew.
Vector3f Transform::GetWorldScaleLossy()
{
    TransformAccess a = GetTransformAccess();
    Matrix3x3f rotationScale = CalculateGlobalRotationScale(*a.hierarchy, a.index);
    Matrix3x3f inverseRotation;
    QuaternionToMatrix3x3(CalculateGlobalRotation(*a.hierarchy, a.index), inverseRotation);
    // The transpose of a rotation matrix is its inverse, which saves a general inversion.
    inverseRotation.Transpose();
    Matrix3x3f scale = inverseRotation * rotationScale;
    return Vector3f(scale(0, 0), scale(1, 1), scale(2, 2));
}

Matrix4x4f Transform::GetLocalToWorldMatrix()
{
    TransformAccess a = GetTransformAccess();
    return CalculateGlobalMatrix(*a.hierarchy, a.index);
}

Matrix4x4f Transform::GetWorldToLocalMatrix()
{
    Matrix4x4f inverse;
    Matrix4x4f::InvertFull(GetLocalToWorldMatrix(), inverse);
    // An affine matrix has 0, 0, 0, 1 as its last row. Writing it exactly removes rounding left by
    // the general inversion, and also fixes that row when the inversion could not give a proper
    // one.
    inverse(3, 0) = 0.0f;
    inverse(3, 1) = 0.0f;
    inverse(3, 2) = 0.0f;
    inverse(3, 3) = 1.0f;
    return inverse;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale()
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    return NoScaleMatrix(position, rotation);
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale()
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Quaternionf inverse = Inverse(rotation);
    // Undoes translation then rotation: a point x maps to inverse * (x - position), so the
    // translation part is the rotated negative position. With no rotation and position (1, 2, 3)
    // it is (-1, -2, -3).
    return NoScaleMatrix(RotateVectorByQuat(inverse, -position), inverse);
}

uint8_t Transform::GetTransformType()
{
    TransformAccess a = GetTransformAccess();
    return TH::GetWorldTransformType(*a.hierarchy, a.index);
}

Vector3f Transform::TransformPoint(const Vector3f& point)
{
    TransformAccess a = GetTransformAccess();
    return TransformPointInHierarchy(*a.hierarchy, a.index, point);
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point)
{
    TransformAccess a = GetTransformAccess();
    return InverseTransformPointInHierarchy(*a.hierarchy, a.index, point);
}

Vector3f Transform::TransformDirection(const Vector3f& direction)
{
    TransformAccess a = GetTransformAccess();
    return TransformDirectionInHierarchy(*a.hierarchy, a.index, direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction)
{
    TransformAccess a = GetTransformAccess();
    return InverseTransformDirectionInHierarchy(*a.hierarchy, a.index, direction);
}

// Shared end of the local position setters; the caller decides who is notified by choosing the
// masks.
void Transform::SetLocalPositionInternal(const Vector3f& position, uint64_t selfMask, uint64_t descendantMask)
{
    TransformAccess a = GetTransformAccess();
    if (SlotPosition(a) == position)
        return;
    a.hierarchy->localPositions[a.index] = Vector4f(position, 0.0f);
    MarkAndQueue(a, selfMask, descendantMask);
}

void Transform::SetLocalRotationInternal(const Quaternionf& rotation, uint64_t selfMask, uint64_t descendantMask)
{
    TransformAccess a = GetTransformAccess();
    // Normalising before the comparison means a scaled copy of the stored rotation is not taken
    // for a change, and the slot holds only normalised or identity rotations from here.
    Quaternionf normalized = NormalizeRotationOrIdentity(rotation);
    if (a.hierarchy->localRotations[a.index] == normalized)
        return;
    a.hierarchy->localRotations[a.index] = normalized;
    MarkAndQueue(a, selfMask, descendantMask);
}

void Transform::SetLocalScaleInternal(const Vector3f& scale, uint64_t selfMask, uint64_t descendantMask)
{
    TransformAccess a = GetTransformAccess();
    if (SlotScale(a) == scale)
        return;
    a.hierarchy->localScales[a.index] = Vector4f(scale, 0.0f);
    // The transform type depends on the scale, so it is refreshed with the slot and before the
    // change is queued. GetTransformType would otherwise work from an outdated classification.
    TH::UpdateLocalTransformType(*a.hierarchy, a.index);
    MarkAndQueue(a, selfMask, descendantMask);
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    TransformAccess a = GetTransformAccess();
    uint64_t self, descendants;
    ChangeMasks(*a.hierarchy, kTransformChangePosition, self, descendants);
    SetLocalPositionInternal(position, self, descendants);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    TransformAccess a = GetTransformAccess();
    uint64_t self, descendants;
    ChangeMasks(*a.hierarchy, kTransformChangeRotation, self, descendants);
    SetLocalRotationInternal(rotation, self, descendants);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    TransformAccess a = GetTransformAccess();
    uint64_t self, descendants;
    ChangeMasks(*a.hierarchy, kTransformChangeScale, self, descendants);
    SetLocalScaleInternal(scale, self, descendants);
}

void Transform::SetPosition(const Vector3f& position)
{
    TransformAccess a = GetTransformAccess();
    int32_t parent = a.hierarchy->parentIndices[a.index];
    // The point is taken through the inverse of the parent, not of the transform itself, because a
    // local position is expressed in the parent's space.
    SetLocalPosition(parent >= 0 ? InverseTransformPointInHierarchy(*a.hierarchy, parent, position) : position);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    TransformAccess a = GetTransformAccess();
    // Normalised before the conversion so that a rotation of the wrong length does not distort the
    // product.
    SetLocalRotation(WorldToLocalRotation(a, NormalizeRotationOrIdentity(rotation)));
}

// Writes both values with one mark and one queue entry, where separate SetPosition and SetRotation
// calls could cause two. The masks cover only the kinds that really changed.
void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    TransformAccess a = GetTransformAccess();
    TransformHierarchy& h = *a.hierarchy;
    int32_t parent = h.parentIndices[a.index];
    Vector3f localPosition = parent >= 0 ? InverseTransformPointInHierarchy(h, parent, position) : position;
    Quaternionf localRotation = NormalizeRotationOrIdentity(WorldToLocalRotation(a, NormalizeRotationOrIdentity(rotation)));
    uint32_t kinds = 0;
    if (SlotPosition(a) != localPosition)
        kinds |= kTransformChangePosition;
    if (h.localRotations[a.index] != localRotation)
        kinds |= kTransformChangeRotation;
    if (kinds == 0)
        return;
    h.localPositions[a.index] = Vector4f(localPosition, 0.0f);
    h.localRotations[a.index] = localRotation;
    uint64_t self, descendants;
    ChangeMasks(h, kinds, self, descendants);
    MarkAndQueue(a, self, descendants);
}

// Sets position, rotation and scale from world values in one step and returns whether anything
// changed. The scale is a matrix, since a world scale may contain skew; only what fits three local
// factors is kept.
bool Transform::SetWorldTRS(const Vector3f& position, const Quaternionf& rotation, const Matrix3x3f& scale)
{
    TransformAccess a = GetTransformAccess();
    TransformHierarchy& h = *a.hierarchy;
    const int32_t parent = h.parentIndices[a.index];
    const Vector3f localPosition = parent >= 0 ? InverseTransformPointInHierarchy(h, parent, position) : position;
    const Quaternionf localRotation =
        NormalizeRotationOrIdentity(WorldToLocalRotation(a, NormalizeRotationOrIdentity(rotation)));

    // The world rotation-scale, taken back through every ancestor (root
    // first) and then through the new local rotation.
    Matrix3x3f m;
    QuaternionToMatrix3x3(rotation, m);
    m = m * scale;
    // Ancestors are collected from the parent upwards, so the loop below runs backwards to begin
    // at the root.
    int32_t chain[256];
    int count = 0;
    for (int32_t i = parent; i >= 0 && count < 256; i = h.parentIndices[i])
        chain[count++] = i;
    for (int k = count - 1; k >= 0; --k)
    {
        const int32_t i = chain[k];
        Matrix3x3f inverseRotation;
        QuaternionToMatrix3x3(h.localRotations[i], inverseRotation);
        inverseRotation.Transpose();
        // World rotation-scale is the root's rotation times its scale, then the next level's, and
        // so on. Peeling it off from the left therefore needs rotation first, then scale, at each
        // level.
        m = inverseRotation * m;
        const Vector4f& s = h.localScales[i];
        // A scale factor near zero cannot be divided out; using 0 gives a zero row instead of
        // infinities. Otherwise a world scale of 6 under an unrotated parent of scale 2 becomes 6
        // * 0.5 = 3.
        const float reciprocal[3] = {std::fabs(s.x) < 1e-9f ? 0.0f : 1.0f / s.x,
                                     std::fabs(s.y) < 1e-9f ? 0.0f : 1.0f / s.y,
                                     std::fabs(s.z) < 1e-9f ? 0.0f : 1.0f / s.z};
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                m(row, column) *= reciprocal[row];
    }
    Matrix3x3f inverseLocal;
    QuaternionToMatrix3x3(localRotation, inverseLocal);
    inverseLocal.Transpose();
    m = inverseLocal * m;
    // What remains after removing the new local rotation is the local scale; off-diagonal skew is
    // discarded.
    const Vector3f localScale(m(0, 0), m(1, 1), m(2, 2));

    uint32_t kinds = 0;
    if (SlotPosition(a) != localPosition)
        kinds |= kTransformChangePosition;
    if (h.localRotations[a.index] != localRotation)
        kinds |= kTransformChangeRotation;
    if (SlotScale(a) != localScale)
        kinds |= kTransformChangeScale;
    if (kinds == 0)
        return false;
    h.localPositions[a.index] = Vector4f(localPosition, 0.0f);
    h.localRotations[a.index] = localRotation;
    uint64_t self, descendants;
    ChangeMasks(h, kinds, self, descendants);
    if (kinds & kTransformChangeScale)
    {
        h.localScales[a.index] = Vector4f(localScale, 0.0f);
        TH::UpdateLocalTransformType(h, a.index);
        // A scale change made here also notifies the descendants' rotation systems, in addition to
        // the position and scale ones chosen by ChangeMasks.
        descendants |= h.systemMaskRotation;
    }
    MarkAndQueue(a, self, descendants);
    return true;
}

// The given mask replaces the per-kind masks and goes to both the transform and its descendants.
// Systems interested in any change are still added, so they cannot be left out.
void Transform::SetLocalPositionWithMask(const Vector3f& position, uint64_t systemMask)
{
    TransformAccess a = GetTransformAccess();
    uint64_t mask = systemMask | a.hierarchy->systemMaskAny;
    SetLocalPositionInternal(position, mask, mask);
}

void Transform::SetLocalRotationWithMask(const Quaternionf& rotation, uint64_t systemMask)
{
    TransformAccess a = GetTransformAccess();
    uint64_t mask = systemMask | a.hierarchy->systemMaskAny;
    SetLocalRotationInternal(rotation, mask, mask);
}

void Transform::SetLocalScaleWithMask(const Vector3f& scale, uint64_t systemMask)
{
    TransformAccess a = GetTransformAccess();
    uint64_t mask = systemMask | a.hierarchy->systemMaskAny;
    SetLocalScaleInternal(scale, mask, mask);
}

void Transform::RotateAroundInternal(const Vector3f& worldAxis, float radians)
{
    float length = Magnitude(worldAxis);
    // Written as a negated test so that a NaN length is rejected along with zero.
    if (!(length > 0.0f))
        return;
    Vector3f axis = worldAxis / length;
    float half = radians * 0.5f;
    float s = std::sin(half);
    // A quaternion holds half the angle. For axis (0, 2, 0) and a turn of pi, the unit axis is (0,
    // 1, 0), the half angle pi/2, and the result about (0, 1, 0, 0).
    Quaternionf turn(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
    // Multiplying from the left applies the turn in world space, after the current rotation. The
    // position stays as it is.
    SetRotation(turn * GetRotation());
}

// Turns the transform's z axis towards a world point.
void Internal_LookAt(Transform& transform, const Vector3f& worldPoint, const Vector3f& worldUp)
{
    Vector3f direction = worldPoint - transform.GetPosition();
    Quaternionf rotation;
    if (!LookRotationToQuaternion(direction, worldUp, &rotation))
    {
        // Without a usable look rotation, a point practically at the transform's own position
        // gives no direction, and the rotation is left alone.
        float length = Magnitude(direction);
        if (length <= 1e-5f)
            return;
        // The direction itself is usable, so the shortest turn from the z axis is taken and
        // worldUp is ignored.
        rotation = MatrixToQuaternion(FromToRotationMatrix(Vector3f::zAxis, direction / length));
    }
    transform.SetRotation(rotation);
}
