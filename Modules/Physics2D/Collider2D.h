#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class IEffector2D;
class PhysicsScene2D;
class Rigidbody2D;
class r2Body;
class r2Fixture;
class r2Shape;
struct Polygon2D;

// The component that turns a game object's 2D outline into fixtures of the
// 2D solver, all on one body: its rigid body's, or its scene's ground body
// when the hierarchy holds none. It keeps the collider-to-body matrix and
// the body scale it built them with, so that the manager can tell when a
// transform change needs a rebuild, and rebuilds or drops them on enable,
// disable, deactivation and edits. Each fixture's user data is its collider.
//
// Threads: main thread.
class Collider2D : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(Collider2D, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    // How DestroyShapes is called.
    enum DestroyMode : int32_t
    {
        kRebuildOnSameBody = 0,
        kDeactivation = 1,
        kDisabling = 2,
        kRebuildOnOtherBody = 3,
    };

    Collider2D(MemLabelId label, ObjectCreationMode mode);
    ~Collider2D() override;

    // Registers the "OnLayersChanged" handler.
    static void InitializeClass();

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(DeactivateOperation operation) override;
    void SetEnabled(bool enabled) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    virtual void DestroyShapes(DestroyMode mode, bool sendCallbacks);
    virtual bool RecreateShapes(Rigidbody2D* ignore);
    virtual void SetOffset(const Vector2f& offset);
    // 1: gives polygons to a composite.
    virtual int GetCompositeCapability() const = 0;
    // Appends the collider's shapes (from the world's block allocator) for
    // the collider-to-body matrix; false when it makes none.
    virtual bool PrepareShapes(dynamic_array<r2Shape*>& shapes, const Matrix4x4f& shapeMatrix) = 0;
    virtual void ApplyPolygon(const Polygon2D& polygon) { (void)polygon; }

    bool CreateShapes(Rigidbody2D* ignore);
    // The body the fixtures go on and the collider-to-body matrix.
    r2Body* FindBodyAndShapeMatrix(Rigidbody2D* ignore, Matrix4x4f& shapeMatrix) const;
    // The rigid body whose body holds the fixtures; with `searchWhenUnattached`
    // and no fixtures, the one the hierarchy gives.
    Rigidbody2D* FindAttachedRigidbody(bool searchWhenUnattached) const;
    r2Body* GetFixtureBody() const;
    void RefreshFilterAndMaterial();
    void WakeTouchingBodies();
    bool OverlapPoint(const Vector2f& point);
    // After a parent change: rebuilds on the rigid body the hierarchy now
    // gives when it is another.
    void ReattachAfterParentChange();
    void GetFrictionAndBounciness(Rigidbody2D* rigidbody, float& friction, float& bounciness) const;

    const dynamic_array<r2Fixture*>& GetFixtures() const { return m_Fixtures; }
    PhysicsScene2D* GetScene() const { return m_Scene; }
    const Matrix4x4f& GetShapeMatrix() const { return m_ShapeMatrix; }
    const Vector3f& GetBodyScale() const { return m_BodyScale; }
    bool HasNoShapes() const { return m_NoShapes; }
    const Vector2f& GetOffset() const { return m_Offset; }
    float GetDensity() const { return m_Density; }
    void SetDensity(float density) { m_Density = density; }
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger) { m_IsTrigger = trigger; }
    bool GetUsedByEffector() const { return m_UsedByEffector; }
    void SetUsedByEffector(bool used) { m_UsedByEffector = used; }
    bool GetUsedByComposite() const { return m_UsedByComposite; }
    // The effector component of the game object, when a build has one.
    IEffector2D* GetEffector() const { return m_Effector; }
    void SetEffector(IEffector2D* effector) { m_Effector = effector; }

protected:
    // Stores an offset read from older data or given by the composite path.
    void StoreOffset(const Vector2f& offset) { m_Offset = offset; }
    // The last preparation produced no shape.
    void MarkNoShapes() { m_NoShapes = true; }

private:
    PPtr<Object> m_Material;
    Vector2f m_Offset;
    float m_Density;
    bool m_IsTrigger;
    bool m_UsedByEffector;
    bool m_UsedByComposite;
    bool m_NoShapes = false;
    dynamic_array<r2Fixture*> m_Fixtures;
    Matrix4x4f m_ShapeMatrix;
    Vector3f m_BodyScale;
    IEffector2D* m_Effector = nullptr;
    PhysicsScene2D* m_Scene = nullptr;
};

// "Base" root: the behaviour's fields, then density, material, the three
// flags (aligned) and the offset.
template <class TransferFunction> void Collider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Density);
    transfer.TransferWithTypeString(m_Material, "m_Material", "PPtr<PhysicsMaterial2D>");
    TRANSFER(m_IsTrigger);
    TRANSFER(m_UsedByEffector);
    transfer.Transfer(m_UsedByComposite, "m_UsedByComposite", 0x800000);
    transfer.Align();
    TRANSFER(m_Offset);
}
