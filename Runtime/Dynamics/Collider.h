#pragma once

#include <cstdint>

#include "Host/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/dynamic_array.h"

class PhysicMaterial;
class PhysicsSceneData;
class Rigidbody;
class Transform;

// Contact report bits of word 0 of a shape's filter data (the pair filter
// shifts the word right by 8 to get the kit's pair flags).
enum : uint32_t
{
    kColliderLayerMask = 0xFF,
    kColliderReportTouchFound = 0x400,
    kColliderReportTouchPersists = 0x800,
    kColliderReportTouchLost = 0x1000,
    kColliderReportContactPoints = 0x20000,
    kColliderReportStay = kColliderReportTouchFound | kColliderReportTouchPersists | kColliderReportTouchLost | kColliderReportContactPoints,
    kColliderReportEnterExit = kColliderReportTouchFound | kColliderReportTouchLost | kColliderReportContactPoints,
};

// The component that gives a game object a shape in the physics world. The
// concrete colliders add their geometry; the shape, its material, flags and
// filter data, enable and activation, layer and message changes, bounds and
// the ignore list (PhysicsManager::IgnoreCollision, IsPairIgnored) live here. Without a rigid body the shape sits on a static
// actor of the collider's own. Every shape carries the collider's address in
// words 1 and 3 of its filter data and in its user data, so that kit hits and
// contacts lead back here.
//
// Threads: main thread. The pair filter reads the ignore lists from the kit's
// step tasks while the main thread waits for the step.
class Collider : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(Collider, Component)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    Collider(MemLabelId label, ObjectCreationMode mode);
    ~Collider() override;

    // Registers the "OnLayersChanged" and "ForceRecreateCollider" handlers.
    static void InitializeClass();

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SupportedMessagesDidChange(uint32_t mask) override { SupportedMessagesChanged(mask); }
    void Deactivate(DeactivateOperation operation) override;
    bool HasEnabledFlag() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    // The collider's own operations, in slot order.
    virtual bool SupportsMaterial() const { return true; }
    virtual bool SupportsIsTrigger() const { return true; }
    virtual void SetIsTrigger(bool trigger);
    virtual bool GetIsTrigger() const { return m_IsTrigger; }
    // The body whose actor holds the shape; none for a static actor or
    // without a shape.
    virtual Rigidbody* GetAttachedRigidbody() const;
    virtual AABB GetWorldBounds();
    virtual AABB ComputeBoundsForTransform(Transform& transform);
    // Builds the geometry and hands it to CreateWithGeometry.
    virtual void Create(Rigidbody* excluded) = 0;
    virtual void DestroyShape();
    virtual void Recreate();
    virtual void CreateIfNeeded();
    virtual bool RecreateIfBodyChanged();
    virtual void ScaleChanged() {}
    virtual void PoseChanged(bool forceMassUpdate) { (void)forceMassUpdate; }
    virtual void TransformChanged(bool poseChanged, bool scaleChanged, bool forceMassUpdate);
    // The shape's world pose: no scale.
    virtual Matrix4x4f GetShapeWorldMatrix(Transform& transform);
    virtual void UpdateStaticPose();
    // Fits the collider to its game object's renderer when it is added at
    // run time; the collider itself has nothing to fit. (After the collider's
    // own operations: the object model has no slot for it.)
    virtual void ResetForGameObject() {}

    void CreateWithGeometry(const physkit::Geometry& geometry, Rigidbody* excluded);
    // Puts the shape on the body's actor at its pose relative to the body.
    void CreateOnBody(const physkit::Geometry& geometry, Rigidbody& body);
    void CreateShapeOnActor(const physkit::Geometry& geometry, physkit::Actor& actor, int collisionDetectionMode, bool collisionsOff);
    Rigidbody* FindAttachedBody(Rigidbody* excluded) const;
    void SetMaterial(InstanceID materialID);
    InstanceID GetMaterialInstanceID() const { return m_Material.GetInstanceID(); }
    void SetCollisionDetectionBits(int mode);
    void SetDetectCollisionsBit(bool collisionsOff);
    void SetIgnored(Collider* other, bool ignore);
    bool IsIgnoring(const Collider* other) const;
    const dynamic_array<Collider*>& GetIgnoreList() const { return m_IgnoreList; }
    void RecreateExcluding(Rigidbody* body);
    // Answers false, after logging, when the matrix holds an infinity or NaN.
    bool ComputeRelativeMatrix(Transform& bodyTransform, Matrix4x4f& out);
    void SetLocalPoseAndWake(physkit::Shape& shape, physkit::Actor& actor, const Matrix4x4f& matrix);
    void UpdateAttachedBodyMass();
    // The shape's pose relative to the body's transform; the body's mass
    // follows when the shape sits below the body's game object or when forced.
    void UpdatePoseOnBody(Rigidbody& body, bool forceMassUpdate);
    void UpdateLayer();
    void ForceRecreate();
    void SupportedMessagesChanged(uint32_t mask);

    static Collider* FromFilterData(uint32_t word1, uint32_t word3);

    physkit::Shape* GetShape() const { return m_Shape; }
    PhysicsSceneData* GetPhysicsScene() const { return m_PhysicsScene; }
    float GetContactOffset() const { return m_ContactOffset; }
    bool IsRegisteredForTransformChanges() const { return m_Registered; }

protected:
    // Places the shape's own static actor at the pose, waking what touches it;
    // a non-finite pose is logged and the actor stays where it was.
    void SetStaticActorPose(const physkit::Pose& pose);
    // Bounds of the shape's geometry at the rotation and position; without a
    // shape, the position with zero extents.
    AABB ComputeShapeBounds(const Quaternionf& rotation, const Vector3f& position) const;
    // The error for a non-finite pose or matrix, with the hierarchy path.
    void LogNonFiniteTransform() const;
    // The bounds of a primitive collider: the shape's extents at the
    // transform's world rotation (times the axis rotation), centred on the
    // local centre carried to world space; without a shape the transform's
    // position with zero extents.
    AABB ComputeCenteredBounds(Transform& transform, const Quaternionf& axisRotation, const Vector3f& center) const;
    // The pose of a primitive collider's shape: the local centre carried to
    // world space, the world rotation times the axis rotation.
    physkit::Pose ComputeCenteredPose(Transform& transform, const Quaternionf& axisRotation, const Vector3f& center) const;
    // Follows a move of the collider: the shape's pose relative to the
    // attached body (UpdatePoseOnBody), else its static actor's pose
    // (UpdateStaticPose). Nothing without a shape.
    void PlaceShapeAfterMove(bool forceMassUpdate);

    PhysicsSceneData* m_PhysicsScene = nullptr;
    PPtr<PhysicMaterial> m_Material;
    physkit::Shape* m_Shape = nullptr;
    dynamic_array<Collider*> m_IgnoreList;
    float m_ContactOffset = 0.0f;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
    bool m_Registered = false;

private:
    physkit::Material* ResolveKitMaterial() const;
    uint32_t ComputeShapeFlags(uint32_t current, physkit::GeometryType geometry, physkit::Actor& actor) const;
    void SetTransformInterest(bool on);
};

template <class TransferFunction> void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (SupportsMaterial())
        TRANSFER(m_Material);
    if (SupportsIsTrigger())
        TRANSFER(m_IsTrigger);
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditor | kTreatIntegerValueAsBoolean);
    transfer.Align();
}

// Counts the colliders of each game object that watch its transform: the
// first turns the two collider change systems and the collider hierarchy
// system on for the game object's transform, the last turns them off.
void SetColliderTransformInterest(Collider& collider, bool on);
