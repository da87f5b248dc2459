/*
 * Keeps a kit box shape in step with a local centre, edge lengths and the transform. Size and
 * scale changes both go through ComputeHalfExtents and replace the geometry of the live shape,
 * while a centre change moves the shape through PoseChanged. The setters store their value even
 * when no shape exists, and Create later builds from the stored fields. The two warnings are list
 * nodes inside the collider, so they are unlinked whenever the shape is destroyed or the collider
 * goes away.
 */
#include "Runtime/Dynamics/BoxCollider.h"

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/Dynamics/RendererQueries.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr char kBoxNegativeScaleWarning[] =
    "BoxColliders does not support negative scale or size.\nThe effective box size has been forced positive and is likely to give "
    "unexpected collision geometry.\nIf you absolutely need to use negative scaling you can use the convex MeshCollider.";
constexpr char kBoxStaticBatchWarning[] =
    "BoxColliders created at Runtime does not work well with Statically Combined meshes.\nStatically Combined meshes cannot be "
    "expected to have the same size as the original Mesh.\nPlease either add the BoxColliders in the Editor or avoid setting the "
    "GameObject to Static.";
} // namespace

BoxCollider::BoxCollider(MemLabelId label, ObjectCreationMode mode) : Collider(label, mode)
{
    m_NegativeScaleWarning.message = kBoxNegativeScaleWarning;
    m_NegativeScaleWarning.collider = this;
    m_StaticBatchWarning.message = kBoxStaticBatchWarning;
    m_StaticBatchWarning.collider = this;
}

BoxCollider::~BoxCollider()
{
    UnlinkWarnings();
}

// The nodes are members of the collider, so a list that still held one after destruction would
// point into freed memory.
void BoxCollider::UnlinkWarnings()
{
    m_NegativeScaleWarning.RemoveFromList();
    m_StaticBatchWarning.RemoveFromList();
}

void BoxCollider::PostWarning(PendingColliderWarning& warning)
{
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->AddPendingColliderWarning(warning);
}

void BoxCollider::PrepareForDestruction()
{
    UnlinkWarnings();
    Collider::PrepareForDestruction();
}

void BoxCollider::Reset()
{
    Collider::Reset();
    m_Center = Vector3f::zero;
    m_Size = Vector3f::one;
}

void BoxCollider::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    SyncPendingPhysicsJobs();
    if (m_Shape != nullptr)
    {
        // Passing a field to its own setter is not a no-op: the setters skip the store for an
        // equal value but still push it to the shape, which brings freshly loaded values into the
        // kit.
        SetSize(m_Size);
        SetCenter(m_Center);
    }
    Collider::AwakeAfterLoad(mode);
}

// Fits the box to the renderer's local bounds, or falls back to a unit cube at the origin. Bounds
// hold half sizes, so an extent of (1, 2, 0.5) becomes a size of (2, 4, 1).
void BoxCollider::ResetForGameObject()
{
    SyncPendingPhysicsJobs();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && GetRendererLocalBounds(*gameObject, bounds))
    {
        SetSize(bounds.GetExtent() * 2.0f);
        SetCenter(bounds.GetCenter());
        // Dropped first, so a warning from an earlier fit does not stay queued once the renderer
        // is no longer combined.
        m_StaticBatchWarning.RemoveFromList();
        if (m_Shape != nullptr && IsRendererStaticallyCombined(*gameObject))
            PostWarning(m_StaticBatchWarning);
        return;
    }
    SetSize(Vector3f::one);
    SetCenter(Vector3f::zero);
}

// Each axis is treated alone: a size of 2 under a scale of -3 gives an extent of -6, a first half
// of -3, then a stored half of 3 and a warning. A size of zero takes the minimum without a
// warning.
Vector3f BoxCollider::ComputeHalfExtents(const Vector3f& multiplier)
{
    Transform* transform = GetTransformPtr();
    const Vector3f scale = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f::one;
    Vector3f half;
    bool fixedSign = false;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float extent = m_Size[axis] * (scale[axis] * multiplier[axis]);
        float h = extent * 0.5f;
        if (h < 0.0f)
        {
            h = -extent * 0.5f;
            fixedSign = true;
        }
        // A NaN half extent would reach the kit as it is: it takes the minimum.
        if (std::isnan(h))
            fixedSign = true;
        half[axis] = h >= kMinHalfExtent ? h : kMinHalfExtent;
    }
    // Unlinking before the test lets a corrected size or scale cancel a warning that is still
    // queued.
    m_NegativeScaleWarning.RemoveFromList();
    if (m_Shape != nullptr && fixedSign)
        PostWarning(m_NegativeScaleWarning);
    return half;
}

// Needs a live shape; the callers test for it. The mass is refreshed last because it has to see
// the new geometry.
void BoxCollider::UpdateShapeGeometry()
{
    physkit::Geometry geometry = m_Shape->GetGeometry();
    geometry.halfExtents = ComputeHalfExtents(Vector3f::one);
    m_Shape->SetGeometry(geometry);
    UpdateAttachedBodyMass();
}

void BoxCollider::SetSize(const Vector3f& size)
{
    SyncPendingPhysicsJobs();
    if (!(size == m_Size))
        m_Size = size;
    if (m_Shape != nullptr)
        UpdateShapeGeometry();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    SyncPendingPhysicsJobs();
    if (!(center == m_Center))
        m_Center = center;
    // The forced mass update matters when the body sits on this same game object, where
    // UpdatePoseOnBody would otherwise skip it.
    if (m_Shape != nullptr)
        PoseChanged(true);
}

void BoxCollider::Create(Rigidbody* excluded)
{
    SyncPendingPhysicsJobs();
    if (m_Shape != nullptr)
        DestroyShape();
    // The old shape has to be gone by now, since creation overwrites m_Shape and would lose the
    // pointer to it.
    CreateWithGeometry(physkit::Geometry::Box(ComputeHalfExtents(Vector3f::one)), excluded);
}

void BoxCollider::DestroyShape()
{
    UnlinkWarnings();
    Collider::DestroyShape();
}

void BoxCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    SyncPendingPhysicsJobs();
    UpdateShapeGeometry();
}

void BoxCollider::PoseChanged(bool forceMassUpdate)
{
    SyncPendingPhysicsJobs();
    PlaceShapeAfterMove(forceMassUpdate);
}

// The scale affects where the centre lands, through TransformPoint, but is left out of the matrix
// because the half extents already contain it.
Matrix4x4f BoxCollider::GetShapeWorldMatrix(Transform& transform)
{
    Matrix4x4f matrix;
    matrix.SetTranslateRotate(transform.TransformPoint(m_Center), transform.GetRotation());
    return matrix;
}

void BoxCollider::UpdateStaticPose()
{
    SyncPendingPhysicsJobs();
    if (Transform* transform = GetTransformPtr())
        SetStaticActorPose(ComputeCenteredPose(*transform, Quaternionf::identity(), m_Center));
}

AABB BoxCollider::ComputeBoundsForTransform(Transform& transform)
{
    return ComputeCenteredBounds(transform, Quaternionf::identity(), m_Center);
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(BoxCollider)
VELTO_IMPLEMENT_OBJECT_JSON_READ(BoxCollider)
