/*
 * Keeps a sphere shape in step with a radius, a centre and the transform's scale. Setters and
 * scale changes recompute the geometry through ComputeRadius and then the attached body's mass,
 * while centre changes go through the shape's placement. The fields hold the values as given;
 * clamping happens only when the geometry is computed.
 */
#include "Runtime/Dynamics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RendererQueries.h"
#include "Runtime/Transform/Transform.h"

SphereCollider::SphereCollider(MemLabelId label, ObjectCreationMode mode) : Collider(label, mode)
{
}

SphereCollider::~SphereCollider() = default;

void SphereCollider::Reset()
{
    Collider::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f::zero;
}

// Loading fills the fields directly, so an existing shape is still the old one. The setters
// refresh it even though the values they get equal the fields.
void SphereCollider::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        SetRadius(m_Radius);
        SetCenter(m_Center);
    }
    Collider::AwakeAfterLoad(mode);
}

// Fits the sphere to the renderer by its largest half extent: (0.5, 1, 0.25) gives radius 1.
// Without renderer bounds it falls back to the defaults.
void SphereCollider::ResetForGameObject()
{
    Collider::Reset();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && GetRendererLocalBounds(*gameObject, bounds))
    {
        const Vector3f& extent = bounds.GetExtent();
        float radius = extent.x;
        if (extent.y > radius)
            radius = extent.y;
        if (extent.z > radius)
            radius = extent.z;
        SetRadius(radius);
        SetCenter(bounds.GetCenter());
        return;
    }
    SetRadius(0.5f);
    SetCenter(Vector3f::zero);
}

float SphereCollider::ComputeRadius(const Vector3f& multiplier)
{
    Transform* transform = GetTransformPtr();
    const Vector3f scale = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f::one;
    const float x = std::fabs(scale.x * multiplier.x);
    const float y = std::fabs(scale.y * multiplier.y);
    const float z = std::fabs(scale.z * multiplier.z);
    // A NaN anywhere would pass a plain max: the sphere takes the minimum.
    if (std::isnan(x) || std::isnan(y) || std::isnan(z))
        return kMinRadius;
    // Signs drop out: radius 0.5 under scale (1, -3, 2) gives 1.5, and radius -3 under scale 2
    // gives 6.
    const float radius = std::fabs(m_Radius * std::max(x, std::max(y, z)));
    // Written with >= so that a NaN radius, which fails the comparison, also ends at the minimum.
    return radius >= kMinRadius ? radius : kMinRadius;
}

// Needs a shape; callers check for one.
void SphereCollider::UpdateShapeGeometry()
{
    physkit::Geometry geometry = m_Shape->GetGeometry();
    geometry.radius = ComputeRadius(Vector3f::one);
    m_Shape->SetGeometry(geometry);
    UpdateAttachedBodyMass();
}

void SphereCollider::SetRadius(float radius)
{
    SyncPendingPhysicsJobs();
    if (radius != m_Radius)
        m_Radius = radius;
    // Runs for an unchanged radius too, which AwakeAfterLoad depends on.
    if (m_Shape != nullptr)
        UpdateShapeGeometry();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    SyncPendingPhysicsJobs();
    if (!(center == m_Center))
        m_Center = center;
    if (m_Shape != nullptr)
        PoseChanged(true);
}

void SphereCollider::Create(Rigidbody* excluded)
{
    SyncPendingPhysicsJobs();
    // The old shape goes first, so a repeated call replaces it.
    if (m_Shape != nullptr)
        DestroyShape();
    CreateWithGeometry(physkit::Geometry::Sphere(ComputeRadius(Vector3f::one)), excluded);
}

void SphereCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    SyncPendingPhysicsJobs();
    UpdateShapeGeometry();
}

void SphereCollider::PoseChanged(bool forceMassUpdate)
{
    PlaceShapeAfterMove(forceMassUpdate);
}

Matrix4x4f SphereCollider::GetShapeWorldMatrix(Transform& transform)
{
    Matrix4x4f matrix;
    matrix.SetTranslateRotate(transform.TransformPoint(m_Center), transform.GetRotation());
    return matrix;
}

void SphereCollider::UpdateStaticPose()
{
    if (Transform* transform = GetTransformPtr())
        SetStaticActorPose(ComputeCenteredPose(*transform, Quaternionf::identity(), m_Center));
}

AABB SphereCollider::ComputeBoundsForTransform(Transform& transform)
{
    return ComputeCenteredBounds(transform, Quaternionf::identity(), m_Center);
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(SphereCollider)
VELTO_IMPLEMENT_OBJECT_JSON_READ(SphereCollider)
