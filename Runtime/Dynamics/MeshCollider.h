#pragma once

#include <cstdint>

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Utilities/LinkedList.h"

class Mesh;

// The shape of a mesh: its convex hull ("m_Convex") or its triangles. The
// shape uses the mesh's shared kit mesh with the transform's world scale as
// the geometry's mesh scale whenever that scale has no skew (and mirrors no
// hull); otherwise, or with other cooking options, it cooks a private kit
// mesh with the scale baked in, which lives as long as the shape. Triangles
// stand only on a static actor or a kinematic body and are never a trigger:
// the collider then has no shape and posts its warning for the next step. A
// triangle collider sits in its body's mesh-collider list, so that a
// kinematic change of the body rebuilds it.
//
// Threads: main thread; every change waits for the physics jobs in flight.
class MeshCollider : public Collider
{
    VELTO_DECLARE_OBJECT_CLASS(MeshCollider, Collider)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    // Cook for simulation, clean the mesh, weld (MeshCookingOptions).
    static constexpr int32_t kDefaultCookingOptions = 14;
    // Off-diagonal world scale elements up to this size are no skew.
    static constexpr float kSkewTolerance = 0.01f;

    MeshCollider(MemLabelId label, ObjectCreationMode mode);
    ~MeshCollider() override;

    // Registers "OnDidModifyMeshDelete" (the shape goes) and "OnDidModifyMesh"
    // (the next SetSharedMesh rebuilds).
    static void InitializeClass();

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    // Refused with an error on a non-convex collider.
    void SetIsTrigger(bool trigger) override;
    void Create(Rigidbody* excluded) override;
    void DestroyShape() override;
    // Swaps the kit mesh and mesh scale in the existing shape.
    void ScaleChanged() override;
    // Without a shape, tries to build one.
    void PoseChanged(bool forceMassUpdate) override;

    // Refuses false on a trigger; rebuilds the shape.
    void SetConvex(bool convex);
    bool GetConvex() const { return m_Convex; }
    // Rebuilds unless the mesh is the one built and unchanged since.
    void SetSharedMesh(InstanceID meshID);
    InstanceID GetSharedMeshInstanceID() const { return m_Mesh.GetInstanceID(); }
    Mesh* GetSharedMesh() const;
    int32_t GetCookingOptions() const { return m_CookingOptions; }

    // Whether the world scale needs a mesh of its own: a mirrored hull, or a
    // non-uniform scale with skew (or NaN) beyond kSkewTolerance.
    bool NeedsPrivateCook();
    // The shared or a newly cooked private kit mesh for the transform as it
    // is (a physkit::ConvexMesh* when convex, else a physkit::TriangleMesh*),
    // with the mesh scale the geometry takes; none without a usable mesh.
    // A private mesh the shape held until now is released once a new one is
    // obtained.
    void* GetOrCookKitMesh(Vector3f& meshScale, bool& usesShared);
    // The kit mesh of the shape when it is private, else none.
    void* GetPrivateKitMesh() const;
    void CreateFromKitMesh(void* kitMesh, Rigidbody* excluded, const Vector3f& meshScale);

    bool UsesSharedKitMesh() const { return m_UsesSharedKitMesh; }
    bool IsMeshModified() const { return m_MeshModified; }
    void SetMeshModified() { m_MeshModified = true; }
    bool IsTriangleMeshWarningPending() const { return m_TriangleMeshWarning.IsInList(); }
    const core::string& GetTriangleMeshWarningMessage() const { return m_TriangleMeshWarning.message; }
    // The node that links the collider into its body's mesh-collider list.
    ListNode<MeshCollider>& GetBodyLink() { return m_BodyLink; }

private:
    void PostTriangleMeshWarning(const char* message);
    void UnlinkAll();
    bool CanBuildShape() const;

    bool m_Convex = false;
    bool m_UsesSharedKitMesh = false;
    bool m_MeshModified = true;
    int32_t m_CookingOptions = kDefaultCookingOptions;
    PPtr<Mesh> m_Mesh;
    InstanceID m_BuiltMesh = kInstanceIDNone;
    ListNode<Object> m_MeshUserLink{this};
    ListNode<MeshCollider> m_BodyLink{this};
    PendingColliderWarning m_TriangleMeshWarning;
};

// Version 3: the collider's fields, then "m_Convex", "m_CookingOptions" and
// "m_Mesh". Data without "m_CookingOptions" keeps the value held before.
template <class TransferFunction> void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    TRANSFER(m_Convex);
    transfer.Align();
    transfer.Transfer(m_CookingOptions, "m_CookingOptions", 0x800000u);
    transfer.Align();
    TRANSFER(m_Mesh);
}
