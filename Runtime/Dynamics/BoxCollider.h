#pragma once

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Math/Vector3.h"

// A box given by its edge lengths and centre in the transform's local space,
// scaled along its own axes by the transform's lossy world scale. Negative
// sizes and scales give the absolute value (with a warning at the next step);
// every half extent is at least the float epsilon.
class BoxCollider : public Collider
{
    VELTO_DECLARE_OBJECT_CLASS(BoxCollider, Collider)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    static constexpr float kMinHalfExtent = 1.1920929e-7f;

    BoxCollider(MemLabelId label, ObjectCreationMode mode);
    ~BoxCollider() override;

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void ResetForGameObject() override;

    AABB ComputeBoundsForTransform(Transform& transform) override;
    void Create(Rigidbody* excluded) override;
    void DestroyShape() override;
    void ScaleChanged() override;
    void PoseChanged(bool forceMassUpdate) override;
    Matrix4x4f GetShapeWorldMatrix(Transform& transform) override;
    void UpdateStaticPose() override;

    void SetSize(const Vector3f& size);
    const Vector3f& GetSize() const { return m_Size; }
    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    // Half extents of the kit box under the world scale times the multiplier.
    Vector3f ComputeHalfExtents(const Vector3f& multiplier);

    bool IsNegativeScaleWarningPending() const { return m_NegativeScaleWarning.IsInList(); }
    bool IsStaticBatchWarningPending() const { return m_StaticBatchWarning.IsInList(); }

private:
    void UpdateShapeGeometry();
    void UnlinkWarnings();
    void PostWarning(PendingColliderWarning& warning);

    Vector3f m_Center = Vector3f::zero;
    Vector3f m_Size = Vector3f::one;
    PendingColliderWarning m_NegativeScaleWarning;
    PendingColliderWarning m_StaticBatchWarning;
};

// Version 2; older data stored half the size as "m_Extents".
template <class TransferFunction> void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
    {
        if (transfer.IsCurrentVersion())
        {
            TRANSFER(m_Size);
        }
        else
        {
            Vector3f extents = m_Size * 0.5f;
            transfer.Transfer(extents, "m_Extents");
            m_Size = extents * 2.0f;
        }
    }
    else
    {
        TRANSFER(m_Size);
    }
    TRANSFER(m_Center);
}
