/*
 * Keeps the mesh renderer on the same game object showing the mesh this filter refers to. The
 * mesh's ID is pushed to the renderer after loading, when a component is added and when the mesh
 * is set, and is cleared when the game object is about to be destroyed. kOnMeshFilterChanged
 * follows the renderer's update, so its receivers find the new ID in place.
 */
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Serialize/FieldRenamingTable.h"

VELTO_IMPLEMENT_OBJECT_CLASS(MeshFilter, MeshFilter::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(MeshFilter)
VELTO_IMPLEMENT_OBJECT_JSON_READ(MeshFilter)

namespace
{
void MeshFilterOnDidAddComponent(void*, Object& receiver, int32_t, MessageData&)
{
    // The cast relies on InitializeClass registering this callback for MeshFilter.
    static_cast<MeshFilter&>(receiver).AssignMeshToRenderer();
}
} // namespace

MeshFilter::MeshFilter(MemLabelId label, ObjectCreationMode mode) : Component(label, mode)
{
}

MeshFilter::~MeshFilter() = default;

void MeshFilter::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    AssignMeshToRenderer();
}

void MeshFilter::SetMesh(Mesh* mesh)
{
    SetMeshReference(mesh != nullptr ? mesh->GetInstanceID() : kInstanceIDNone);
}

void MeshFilter::SetMeshReference(InstanceID meshID)
{
    // Stored even without a game object; AssignMeshToRenderer can pass it on later.
    m_Mesh = PPtr<Mesh>::FromInstanceID(meshID);
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    if (MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>())
        renderer->SetMeshID(meshID);
    gameObject->SendMessage(kOnMeshFilterChanged);
}

void MeshFilter::AssignMeshToRenderer()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>();
    // A renderer that already has this ID is left alone, but the message below is sent either way.
    if (renderer != nullptr && renderer->GetMeshID() != m_Mesh.GetInstanceID())
        renderer->SetMeshID(m_Mesh.GetInstanceID());
    gameObject->SendMessage(kOnMeshFilterChanged);
}

void MeshFilter::WillDestroyGameObject()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>();
    // Only the renderer loses its mesh; m_Mesh keeps its value.
    if (renderer != nullptr && renderer->GetMeshID() != kInstanceIDNone)
        renderer->SetMeshID(kInstanceIDNone);
    gameObject->SendMessage(kOnMeshFilterChanged);
}

// Until this has run, adding a component does not reach AssignMeshToRenderer.
void MeshFilter::InitializeClass()
{
    // Messages are numbered when the engine initialises, so the handler is
    // registered here rather than right after the class.
    RegisterFieldRenaming("MeshFilter", "m_LodMesh", "m_Mesh");
    GetMessageHandler().RegisterMessageCallback(TypeOf<MeshFilter>(), kOnDidAddComponent, &MeshFilterOnDidAddComponent, TypeOf<Component>());
}
