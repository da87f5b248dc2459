/*
 * Maintains a kit capsule from a radius, a total height, a centre and an axis number.
 * ComputeGeometry turns those fields and the world scale into a kit radius and cylinder length,
 * and both creation and later updates take their numbers from it. The axis affects size as well as
 * rotation, so a direction change refreshes geometry and pose, while a centre change refreshes the
 * pose alone. Fields keep the values they were given; clamping happens on the way to the kit.
 */
#include "Runtime/Dynamics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RendererQueries.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// At least the minimum; a NaN takes the minimum too.
float ClampCapsuleSize(float value)
{
    return value >= CapsuleCollider::kMinSize ? value : CapsuleCollider::kMinSize;
}

// A stored direction outside 0..2 lies along x, as its axis rotation does.
int CapsuleAxisIndex(int32_t direction)
{
    return direction == 1 || direction == 2 ? direction : 0;
}
} // namespace

CapsuleCollider::CapsuleCollider(MemLabelId label, ObjectCreationMode mode) : Collider(label, mode)
{
}

CapsuleCollider::~CapsuleCollider() = default;

// 0.70710677 is the sine and cosine of 45 degrees, so these are quarter turns. Direction 2 takes
// +x to -z and direction 1 takes +x to -y; the sign does not matter because a capsule looks the
// same from both ends.
Quaternionf CapsuleCollider::AxisRotation(int32_t direction)
{
    if (direction == 2)
        return Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    if (direction == 1)
        return Quaternionf(0.0f, 0.0f, -0.70710677f, 0.70710677f);
    return Quaternionf::identity();
}

void CapsuleCollider::Reset()
{
    Collider::Reset();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Center = Vector3f::zero;
    m_Direction = 1;
}

void CapsuleCollider::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    SyncPendingPhysicsJobs();
    if (m_Shape != nullptr)
    {
        // The setters refresh the shape even for an equal value, so this pushes loaded fields into
        // a shape that already exists.
        SetRadius(m_Radius);
        SetHeight(m_Height);
        SetCenter(m_Center);
        SetDirection(m_Direction);
    }
    Collider::AwakeAfterLoad(mode);
}

// Fits an upright capsule to the renderer's bounds: an extent of (1, 2, 0.5) gives radius 1 and
// height 4. The wider of x and z is used so that the capsule covers both.
void CapsuleCollider::ResetForGameObject()
{
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && GetRendererLocalBounds(*gameObject, bounds))
    {
        const Vector3f& extent = bounds.GetExtent();
        SetRadius(std::max(extent.x, extent.z));
        SetHeight(extent.y * 2.0f);
        SetCenter(bounds.GetCenter());
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(1.0f);
        SetCenter(Vector3f::zero);
    }
    SetDirection(1);
}

// With radius 0.5, height 2, direction 1 and scale (1, 3, 2), the height becomes 6, the larger
// cross scale 2 makes the radius 1, and the cylinder between the caps is 6 - 2 = 4. When the caps
// use up the whole height, as with radius 0.5 and height 1 unscaled, the length takes the minimum.
CapsuleCollider::Geometry CapsuleCollider::ComputeGeometry()
{
    Transform* transform = GetTransformPtr();
    const Vector3f scale = Abs(transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f::one);
    const int axis = CapsuleAxisIndex(m_Direction);
    const float height = ClampCapsuleSize(std::fabs(m_Height * scale[axis]));
    const float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
    float radius = m_Radius * across;
    // std::max returns its first argument when the second is NaN, so a NaN there would vanish
    // unnoticed. Testing both scales gives the same result whichever one is bad.
    if (std::isnan(scale[(axis + 1) % 3]) || std::isnan(scale[(axis + 2) % 3]))
        radius = kMinSize;
    const float length = ClampCapsuleSize(height - 2.0f * radius);
    return Geometry{ClampCapsuleSize(radius), length};
}

Vector3f CapsuleCollider::GetWorldCenter()
{
    Transform* transform = GetTransformPtr();
    return transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
}

// The kit takes half the cylinder length, so a length of 4 is passed as 2.
physkit::Geometry CapsuleCollider::MakeKitGeometry()
{
    const Geometry geometry = ComputeGeometry();
    return physkit::Geometry::Capsule(geometry.radius, geometry.cylinderLength * 0.5f);
}

void CapsuleCollider::UpdateShapeGeometry()
{
    // This test lets the setters and ScaleChanged call in without checking for a shape themselves.
    if (m_Shape == nullptr)
        return;
    SyncPendingPhysicsJobs();
    physkit::Geometry geometry = m_Shape->GetGeometry();
    const physkit::Geometry computed = MakeKitGeometry();
    geometry.radius = computed.radius;
    geometry.halfHeight = computed.halfHeight;
    m_Shape->SetGeometry(geometry);
    UpdateAttachedBodyMass();
}

void CapsuleCollider::SetRadius(float radius)
{
    SyncPendingPhysicsJobs();
    if (radius != m_Radius)
        m_Radius = radius;
    UpdateShapeGeometry();
}

void CapsuleCollider::SetHeight(float height)
{
    SyncPendingPhysicsJobs();
    if (height != m_Height)
        m_Height = height;
    UpdateShapeGeometry();
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    SyncPendingPhysicsJobs();
    if (!(center == m_Center))
        m_Center = center;
    if (m_Shape != nullptr)
        PoseChanged(true);
}

// Under a non-uniform scale the axis also chooses which scales size the
// capsule, so the geometry follows the direction as well as the pose.
void CapsuleCollider::SetDirection(int32_t direction)
{
    SyncPendingPhysicsJobs();
    if (direction != m_Direction)
        m_Direction = direction;
    // Geometry goes first, so the mass update forced by the pose change sees both the new size and
    // the new rotation.
    UpdateShapeGeometry();
    PoseChanged(true);
}

void CapsuleCollider::Create(Rigidbody* excluded)
{
    SyncPendingPhysicsJobs();
    if (m_Shape != nullptr)
        DestroyShape();
    CreateWithGeometry(MakeKitGeometry(), excluded);
}

void CapsuleCollider::ScaleChanged()
{
    UpdateShapeGeometry();
}

void CapsuleCollider::PoseChanged(bool forceMassUpdate)
{
    PlaceShapeAfterMove(forceMassUpdate);
}

// The axis rotation is on the right, so it applies in the capsule's local space before the
// transform's rotation.
Matrix4x4f CapsuleCollider::GetShapeWorldMatrix(Transform& transform)
{
    Matrix4x4f matrix;
    matrix.SetTranslateRotate(transform.TransformPoint(m_Center), transform.GetRotation() * AxisRotation(m_Direction));
    return matrix;
}

void CapsuleCollider::UpdateStaticPose()
{
    if (Transform* transform = GetTransformPtr())
        SetStaticActorPose(ComputeCenteredPose(*transform, AxisRotation(m_Direction), m_Center));
}

AABB CapsuleCollider::ComputeBoundsForTransform(Transform& transform)
{
    // The axis rotation has to match the one used for the pose, or the box would enclose a capsule
    // lying along the wrong axis.
    return ComputeCenteredBounds(transform, AxisRotation(m_Direction), m_Center);
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(CapsuleCollider)
VELTO_IMPLEMENT_OBJECT_JSON_READ(CapsuleCollider)
