#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/LinkedList.h"

class Mesh;
class RenderNodeQueue;
struct RenderNodeBatch;
struct PrepareRenderNodesContext;
struct SceneNode;

// The renderer that draws the mesh its game object's MeshFilter holds,
// optionally with a second mesh that supplies further vertex streams
// ("m_AdditionalVertexStreams"). It is a user of both meshes, so their change
// messages keep its local bounds current; its renderer type (1) follows its
// transform through the type-1 change callbacks and fills its render nodes
// through the type-1 preparation pair (MeshRendererNodes.cpp).
//
// Threads: main thread; the change callbacks and the job preparation read
// it on job workers while the main thread waits.
class MeshRenderer : public Renderer
{
    VELTO_DECLARE_OBJECT_CLASS(MeshRenderer, Renderer)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    static constexpr int32_t kPersistentTypeID = 23;

    MeshRenderer(MemLabelId label, ObjectCreationMode mode);
    ~MeshRenderer() override;

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // No node (0xFFFFFFFF) without a mesh.
    uint32_t FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillContext& context) override;
    // Entering and leaving the renderer scene also counts the renderer.
    void RegisterProbeAnchor() override;
    void UnregisterProbeAnchor() override;
    InstanceID GetStaticBatchMeshInstanceID() const override { return GetStaticBatchMeshID(); }
    // The mesh's id while the renderer is statically batched and has a mesh;
    // otherwise 0.
    virtual InstanceID GetStaticBatchMeshID() const;

    // The mesh filter hands in its mesh (0 for none).
    void SetMeshID(InstanceID meshID);
    InstanceID GetMeshID() const { return m_MeshID; }
    void SetAdditionalVertexStreams(InstanceID meshID);
    InstanceID GetAdditionalVertexStreamsID() const { return m_AdditionalVertexStreams.GetInstanceID(); }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Mesh* GetCachedAdditionalVertexStreams() const { return m_CachedAdditionalVertexStreams; }
    bool IsStaticBatched() const { return m_RendererData.staticBatchInfo.subMeshCount != 0; }

    // Resolves both meshes, relinks the user links and refreshes the bounds;
    // a different mesh ends static batching.
    void UpdateCachedMeshes();
    // The local bounds from the mesh (zero without one), then BoundsChanged.
    void UpdateLocalBounds();
    // The bounds of the batched sub-meshes, or of the whole mesh when the
    // renderer is not batched or none of its sub-meshes is in the mesh.
    AABB GetMeshBounds() const;
    // Forgets both meshes without unlinking (the meshes are going away).
    void ForgetCachedMeshes();

    // Fills the preparation's node at its output index with the mesh and,
    // when given, the additional-streams mesh; the job form takes only
    // materials that are loaded and built.
    void FillPreparedNode(PrepareRenderNodesContext& context, const SceneNode& sceneNode, Mesh& mesh, Mesh* additional, bool onJob);

    // Renderers of this type in the renderer scene.
    static int32_t GetRegisteredCount();

    static void InitializeClass();
    static void CleanupClass();

private:
    // Renderer type 1 with the renderer type updates (MeshRendererUpdates.cpp).
    static void RegisterTypeUpdates();
    void LinkMesh(Mesh*& cached, ListNode<Object>& link, Mesh* mesh);

    Mesh* m_CachedMesh = nullptr;
    Mesh* m_CachedAdditionalVertexStreams = nullptr;
    ListNode<Object> m_MeshUserNode;
    ListNode<Object> m_AdditionalVertexStreamsUserNode;
    InstanceID m_MeshID = kInstanceIDNone;
    PPtr<Mesh> m_AdditionalVertexStreams;
};

// The type-1 preparation pair: the immediate variant uploads meshes with
// pending changes and builds materials; the job variant leaves such entries
// to the main thread.
void PrepareMeshRendererNodes(PrepareRenderNodesContext& context);
void PrepareMeshRendererNodesJob(PrepareRenderNodesContext& context);

// The mesh node callbacks: one sub-mesh of a node from its MeshDrawData after
// setting the node's world matrix, with the sub-mesh's custom properties once
// its buffers and range are ready; a list of nodes (each drawn alone until
// the device draws batches of meshes); the release of the node's record,
// which drops its references once (a second release finds it empty).
void MeshNodeDraw(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelMask, int32_t subMeshIndex);
void DrawMeshNodesBatched(const RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask);
void MeshNodeRelease(RenderNodeQueue& queue, uint32_t nodeIndex);

// The renderer's fields, then the additional-streams mesh.
template <class TransferFunction> void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", kHideInEditor);
}

void RegisterClass_MeshRenderer(const char* moduleName);
