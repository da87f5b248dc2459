#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"

class Mesh;

// Says which mesh its game object shows: it pushes its mesh to the game
// object's MeshRenderer when it is loaded, when its mesh changes and when a
// component is added to the game object, then tells every component with
// "OnMeshFilterChanged".
class MeshFilter : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(MeshFilter, Component)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    static constexpr int32_t kPersistentTypeID = 33;

    MeshFilter(MemLabelId label, ObjectCreationMode mode);
    ~MeshFilter() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // The renderer's mesh is cleared with the game object.
    void WillDestroyGameObject() override;

    InstanceID GetMeshReference() const { return m_Mesh.GetInstanceID(); }
    // Null stores 0.
    void SetMesh(Mesh* mesh);
    // Always hands the id to the renderer, then sends the message.
    void SetMeshReference(InstanceID meshID);
    // Hands the mesh to the renderer only when the renderer has another one,
    // then sends the message.
    void AssignMeshToRenderer();

    static void InitializeClass();

private:
    PPtr<Mesh> m_Mesh;
};

template <class TransferFunction> void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Mesh);
}

void RegisterClass_MeshFilter(const char* moduleName);
