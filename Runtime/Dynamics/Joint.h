#pragma once

#include <cfloat>
#include <cmath>

#include "Host/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class Rigidbody;
class Transform;

// Ties the Rigidbody of its game object to a connected body, or to a point
// in the world, through a kit joint whose user data is this joint. The
// concrete class makes the kit joint; this base decides when it is made,
// configured, re-framed and released. A joint on a game object without a
// Rigidbody makes no kit joint. The kit breaks the joint when its force or
// torque passes the limits; the physics scene then sends "OnJointBreak" and
// destroys the component after the step's reports.
//
// Threads: main thread; every change waits for the physics jobs in flight.
class Joint : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(Joint, Component)

public:
    // Frame flags of UpdateFrames and ApplyLocalFrames.
    enum FrameFlags : uint32_t
    {
        kFrameRotations = 1,
        kFramePositions = 2,
        kFrameAll = 3,
    };

    Joint(MemLabelId label, ObjectCreationMode mode);
    ~Joint() override;

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(DeactivateOperation operation) override;
    bool HasEnabledFlag() const override { return false; }
    bool GetEnabled() const override { return true; }

    virtual void SetAxis(const Vector3f& axis);
    virtual void SetAnchor(const Vector3f& anchor);
    virtual void SetConnectedAnchor(const Vector3f& anchor);
    virtual void SetAutoConfigureConnectedAnchor(bool value);
    virtual void SetEnableCollision(bool value);
    virtual void CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal);
    virtual void Create() = 0;
    virtual void UpdateFrames(uint32_t flags) = 0;

    void ReleaseKitJoint();
    bool HasIntactKitJoint() const;
    void Configure(int ownBodyIndex);
    void ApplyLocalFrames(uint32_t flags);
    Vector3f CalculateConnectedAnchorWorld(bool autoConfigure);
    void SetConnectedBody(InstanceID body);
    void SetEnablePreprocessing(bool value);
    void SetMassScale(float value);
    void SetConnectedMassScale(float value);
    void SetBreakForce(float force);
    void SetBreakTorque(float torque);
    void GetConstraintForce(Vector3f& force, Vector3f& torque) const;

    physkit::Joint* GetKitJoint() const { return m_KitJoint; }
    InstanceID GetConnectedBodyID() const { return m_ConnectedBody.GetInstanceID(); }
    const Vector3f& GetAnchor() const { return m_Anchor; }
    const Vector3f& GetConnectedAnchor() const { return m_ConnectedAnchor; }
    const Vector3f& GetAxis() const { return m_Axis; }
    bool GetAutoConfigureConnectedAnchor() const { return m_AutoConfigureConnectedAnchor; }
    bool AreFramesPending() const { return m_FramesPending; }
    float GetBreakForce() const { return m_BreakForce; }
    float GetBreakTorque() const { return m_BreakTorque; }
    bool GetEnableCollision() const { return m_EnableCollision; }
    bool GetEnablePreprocessing() const { return m_EnablePreprocessing; }
    float GetMassScale() const { return m_MassScale; }
    float GetConnectedMassScale() const { return m_ConnectedMassScale; }

    // The rotation whose x axis is x and y axis is y (both unit, at right
    // angles).
    static Quaternionf FrameQuaternion(const Vector3f& x, const Vector3f& y);

    // Installs the joints' side of the contact reports (the joint behind a kit
    // joint, its game object, force, destruction, connected body).
    static void InitializeClass();
    static void CleanupClass();

protected:
    template <class TransferFunction> void TransferJointFields(TransferFunction& transfer);
    Rigidbody* GetOwnBody() const;
    Rigidbody* GetConnectedBody() const;
    bool IsOnActiveGameObject() const;

    physkit::Joint* m_KitJoint = nullptr;
    bool m_AutoConfigureConnectedAnchor = true;
    Vector3f m_Anchor = Vector3f::zero;
    Vector3f m_ConnectedAnchor = Vector3f::zero;
    Vector3f m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
    bool m_FramesPending = true;
    float m_BreakForce = INFINITY;
    float m_BreakTorque = INFINITY;
    bool m_EnableCollision = false;
    bool m_EnablePreprocessing = true;
    float m_MassScale = 1.0f;
    float m_ConnectedMassScale = 1.0f;
    PPtr<Rigidbody> m_ConnectedBody;
};

template <class TransferFunction> void Joint::TransferJointFields(TransferFunction& transfer)
{
    TRANSFER(m_ConnectedBody);
    TRANSFER(m_BreakForce);
    TRANSFER(m_BreakTorque);
    TRANSFER(m_EnableCollision);
    TRANSFER(m_EnablePreprocessing);
    transfer.Align();
    transfer.Transfer(m_MassScale, "m_MassScale", 0x800000u);
    transfer.Transfer(m_ConnectedMassScale, "m_ConnectedMassScale", 0x800000u);
}

// Locks the relative position and rotation of the two bodies.
class FixedJoint : public Joint
{
    VELTO_DECLARE_OBJECT_CLASS(FixedJoint, Joint)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    FixedJoint(MemLabelId label, ObjectCreationMode mode);
    ~FixedJoint() override;

    void Reset() override;
    void Create() override;
    void UpdateFrames(uint32_t flags) override;
};

template <class TransferFunction> void FixedJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferJointFields(transfer);
}
