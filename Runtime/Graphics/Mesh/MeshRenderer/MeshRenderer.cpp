/*
 * Keeps a renderer tied to the meshes it draws and its local bounds in step with them. Setting an
 * id or finishing a load leads to UpdateCachedMeshes, which resolves the meshes, puts the renderer
 * on their user lists and recomputes the bounds. Later changes arrive as mesh messages, whose
 * callbacks are registered in InitializeClass and go straight to UpdateLocalBounds. The cached
 * pointers are raw, so they have to be dropped when a mesh is deleted, before the bounds are read
 * again.
 */
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"

VELTO_IMPLEMENT_OBJECT_CLASS(MeshRenderer, MeshRenderer::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(MeshRenderer)
VELTO_IMPLEMENT_OBJECT_JSON_READ(MeshRenderer)

namespace
{
// Relaxed order is enough because the value is only a count; no other data is published through
// it.
std::atomic<int32_t> s_MeshRendererRegisteredCount{0};

void MeshRendererOnMeshChanged(void*, Object& receiver, int32_t, MessageData&)
{
    static_cast<MeshRenderer&>(receiver).UpdateLocalBounds();
}

void MeshRendererOnMeshDeleted(void*, Object& receiver, int32_t, MessageData&)
{
    MeshRenderer& renderer = static_cast<MeshRenderer&>(receiver);
    // The pointers go first: UpdateLocalBounds reads through m_CachedMesh when it is set, and with
    // null it falls back to zero bounds. The stored ids stay, so a later UpdateCachedMeshes can
    // resolve them again.
    renderer.ForgetCachedMeshes();
    renderer.UpdateLocalBounds();
}
} // namespace

MeshRenderer::MeshRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererMesh, label, mode), m_MeshUserNode(this), m_AdditionalVertexStreamsUserNode(this)
{
}

MeshRenderer::~MeshRenderer() = default;

void MeshRenderer::PrepareForDestruction()
{
    // The list nodes are members of this object, so they leave the meshes' user lists before the
    // base class takes the renderer down.
    m_MeshUserNode.RemoveFromList();
    m_AdditionalVertexStreamsUserNode.RemoveFromList();
    Super::PrepareForDestruction();
}

void MeshRenderer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    UpdateCachedMeshes();
}

InstanceID MeshRenderer::GetStaticBatchMeshID() const
{
    return m_CachedMesh != nullptr && IsStaticBatched() ? m_CachedMesh->GetInstanceID() : kInstanceIDNone;
}

void MeshRenderer::SetMeshID(InstanceID meshID)
{
    m_MeshID = meshID;
    UpdateCachedMeshes();
}

void MeshRenderer::SetAdditionalVertexStreams(InstanceID meshID)
{
    m_AdditionalVertexStreams = PPtr<Mesh>::FromInstanceID(meshID);
    UpdateCachedMeshes();
}

void MeshRenderer::LinkMesh(Mesh*& cached, ListNode<Object>& link, Mesh* mesh)
{
    cached = mesh;
    // A list node can be in one list at a time, so it leaves the old mesh's list before joining
    // the new one; with a null mesh it stays unlinked.
    link.RemoveFromList();
    if (mesh != nullptr)
        mesh->GetObjectUsers().push_back(link);
}

void MeshRenderer::UpdateCachedMeshes()
{
    Mesh* mesh = PPtr<Mesh>::FromInstanceID(m_MeshID).Get();
    // When there was no cached mesh, as on the first resolve after loading, the static batch
    // information is kept, because it may have been loaded for this very mesh.
    if (mesh != m_CachedMesh)
    {
        // Static batching was made for the old mesh.
        if (m_CachedMesh != nullptr)
            ClearStaticBatchInfo();
        LinkMesh(m_CachedMesh, m_MeshUserNode, mesh);
    }
    Mesh* additional = m_AdditionalVertexStreams.Get();
    if (additional != m_CachedAdditionalVertexStreams)
        LinkMesh(m_CachedAdditionalVertexStreams, m_AdditionalVertexStreamsUserNode, additional);
    // This runs even when neither pointer changed, so a repeated call still refreshes the bounds.
    UpdateLocalBounds();
}

void MeshRenderer::ForgetCachedMeshes()
{
    m_CachedMesh = nullptr;
    m_CachedAdditionalVertexStreams = nullptr;
}

void MeshRenderer::UpdateLocalBounds()
{
    m_RendererData.transformInfo.localAABB = m_CachedMesh != nullptr ? GetMeshBounds() : AABB::zero;
    BoundsChanged();
}

AABB MeshRenderer::GetMeshBounds() const
{
    const Mesh& mesh = *m_CachedMesh;
    const StaticBatchInfo& batch = m_RendererData.staticBatchInfo;
    if (batch.subMeshCount == 0)
        return mesh.GetLocalAABB();
    // The batch information comes from the file and the mesh may have lost
    // sub-meshes since: only the ones it still has count.
    const uint32_t first = batch.firstSubMesh;
    // For a batch of sub-meshes 2 to 5 in a mesh that now has 4, the end becomes 4 and sub-meshes
    // 2 and 3 count; with only 2 left, the range is empty and the whole mesh's box is used.
    const uint32_t end = std::min<uint32_t>(first + batch.subMeshCount, mesh.GetSubMeshCount());
    if (first >= end)
        return mesh.GetLocalAABB();
    if (end - first == 1)
        return mesh.GetSubMesh(first).localAABB;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // The inverted infinite box makes the first sub-mesh's corners win both comparisons.
    Vector3f min(kInfinity, kInfinity, kInfinity);
    Vector3f max(-kInfinity, -kInfinity, -kInfinity);
    for (uint32_t i = first; i < end; ++i)
    {
        const AABB& bounds = mesh.GetSubMesh(i).localAABB;
        min = Min(min, bounds.GetMin());
        max = Max(max, bounds.GetMax());
    }
    // The box is stored as centre and half size: corners at 0 and 4 on an axis give 2 and 2.
    return AABB((min + max) * 0.5f, (max - min) * 0.5f);
}

void MeshRenderer::RegisterProbeAnchor()
{
    Super::RegisterProbeAnchor();
    s_MeshRendererRegisteredCount.fetch_add(1, std::memory_order_relaxed);
}

void MeshRenderer::UnregisterProbeAnchor()
{
    Super::UnregisterProbeAnchor();
    s_MeshRendererRegisteredCount.fetch_sub(1, std::memory_order_relaxed);
}

int32_t MeshRenderer::GetRegisteredCount()
{
    return s_MeshRendererRegisteredCount.load(std::memory_order_relaxed);
}

void MeshRenderer::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<MeshRenderer>(), kOnDidModifyMeshBounds, &MeshRendererOnMeshChanged);
    handler.RegisterMessageCallback(TypeOf<MeshRenderer>(), kOnDidModifyMesh, &MeshRendererOnMeshChanged);
    handler.RegisterMessageCallback(TypeOf<MeshRenderer>(), kOnDidModifyMeshDelete, &MeshRendererOnMeshDeleted, TypeOf<Mesh>());
    RegisterTypeUpdates();
    RegisterRendererPrepareCallbacks(kRendererMesh, &PrepareMeshRendererNodes, &PrepareMeshRendererNodesJob);
}

void MeshRenderer::CleanupClass()
{
    // Null callbacks take the preparation pair out again, undoing the registration of
    // InitializeClass.
    RegisterRendererPrepareCallbacks(kRendererMesh, nullptr, nullptr);
    GetRendererTypeUpdates().UnregisterRendererType(kRendererMesh);
}
