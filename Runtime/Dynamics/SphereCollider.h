#pragma once

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Math/Vector3.h"

// A sphere given by its radius and centre in the transform's local space; the
// largest scaled axis of the lossy world scale scales the radius, which is at
// least 0.00001.
class SphereCollider : public Collider
{
    VELTO_DECLARE_OBJECT_CLASS(SphereCollider, Collider)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    static constexpr float kMinRadius = 0.00001f;

    SphereCollider(MemLabelId label, ObjectCreationMode mode);
    ~SphereCollider() override;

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
    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    float ComputeRadius(const Vector3f& multiplier);

private:
    void UpdateShapeGeometry();

    float m_Radius = 0.5f;
    Vector3f m_Center = Vector3f::zero;
};

template <class TransferFunction> void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Align();
    TRANSFER(m_Radius);
    TRANSFER(m_Center);
}
