#pragma once

#include <cstdint>

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// A capsule along one local axis (m_Direction: 0 x, 1 y, 2 z) of the game
// object, of a total height and a radius, around a local centre. The kit's
// capsule lies along its own x axis; the axis rotation turns it onto the
// chosen one. Sizes are clamped to at least 0.00001 before they reach the kit.
class CapsuleCollider : public Collider
{
    VELTO_DECLARE_OBJECT_CLASS(CapsuleCollider, Collider)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    static constexpr float kMinSize = 1e-5f;

    CapsuleCollider(MemLabelId label, ObjectCreationMode mode);
    ~CapsuleCollider() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void ResetForGameObject() override;

    AABB ComputeBoundsForTransform(Transform& transform) override;
    void Create(Rigidbody* excluded) override;
    void ScaleChanged() override;
    void PoseChanged(bool forceMassUpdate) override;
    Matrix4x4f GetShapeWorldMatrix(Transform& transform) override;
    void UpdateStaticPose() override;

    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    void SetHeight(float height);
    float GetHeight() const { return m_Height; }
    void SetDirection(int32_t direction);
    int32_t GetDirection() const { return m_Direction; }
    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }

    // The kit radius and the length of the cylinder between the caps.
    struct Geometry
    {
        float radius;
        float cylinderLength;
    };
    Geometry ComputeGeometry();
    Vector3f GetWorldCenter();
    // The rotation that turns the kit's x axis onto the capsule's axis.
    static Quaternionf AxisRotation(int32_t direction);

private:
    void UpdateShapeGeometry();
    physkit::Geometry MakeKitGeometry();

    float m_Radius = 0.5f;
    float m_Height = 1.0f;
    int32_t m_Direction = 1;
    Vector3f m_Center = Vector3f::zero;
};

template <class TransferFunction> void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    TRANSFER(m_Radius);
    TRANSFER(m_Height);
    transfer.Transfer(m_Direction, "m_Direction", 0x800000);
    TRANSFER(m_Center);
}
