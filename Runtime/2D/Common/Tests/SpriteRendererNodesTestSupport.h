/*
 * Supplies the sprite node tests with a scriptable renderer and with hand-made nodes. The renderer
 * answers the sprite interface from public fields that a test sets before preparation, and the
 * lookup function turns the base renderer into that interface. For tests of the draw callbacks
 * alone, a second helper skips preparation: it builds meshes with predictable vertices, wraps them
 * in records and queues nodes that point at those records. Room must be reserved before nodes are
 * added, and the helper gives back the record references itself.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/2D/Common/SlicedSpriteMesh.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteMeshGenerator.h"
#include "Runtime/2D/Common/SpriteRendererNodes.h"
#include "Runtime/2D/Common/SpriteRendererSource.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/Camera/RendererScene/SceneNode.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// A renderer of type 3 behind the sprite renderer interface, as the tests set
// it up; the lookup below finds it.
class TestSpriteRenderer final : public BaseRenderer, public SpriteRendererSource
{
public:
    TestSpriteRenderer() : BaseRenderer(kRendererSprite) {}
    // Setting null releases the sheet still held, so the reference taken by SetCustomProperties is
    // returned.
    ~TestSpriteRenderer() override { SetCustomProperties(nullptr); }

    uint32_t FillRenderNode(RenderNodeQueue&, const RenderNodeFillContext&) override { return 0xFFFFFFFF; }
    int32_t GetLayer() const override { return 0; }
    // The count follows the materials list, which starts empty; a test gives it two entries to go
    // past the one material a sprite node allows.
    int32_t GetMaterialCount() const override { return static_cast<int32_t>(materials.size()); }
    InstanceID GetMaterialInstanceID(int32_t index) const override { return materials[static_cast<size_t>(index)]; }

    Sprite* GetSprite() const override { return sprite; }
    ColorRGBAf GetColor() const override { return color; }
    bool GetFlipX() const override { return flipX; }
    bool GetFlipY() const override { return flipY; }
    int32_t GetMaskInteraction() const override { return maskInteraction; }
    int32_t GetDrawMode() const override { return drawMode; }
    Vector2f GetSize() const override { return size; }
    bool GetAdaptiveTiling() const override { return false; }
    float GetAdaptiveThreshold() const override { return 0.5f; }
    // The interface asks for non-const references from const methods, which is why the fields
    // behind them are mutable.
    SpriteRenderData& GetOwnRenderData() const override { return ownRenderData; }
    JobFence& GetMeshJobFence() const override { return fence; }
    int32_t GetSpriteSortPoint() const override { return sortPoint; }
    AABB GetLocalBox() const override { return localBox; }
    GfxBuffer* GetExternalVertexBuffer() const override { return externalVertexBuffer; }
    SpriteUser& GetSpriteUser() const override { return user; }
    InstanceID GetRendererInstanceID() const override { return instanceID; }
    InstanceID GetProbeAnchorInstanceID() const override { return 0; }
    int32_t& GetLightProbeSearchHint() const override { return lightProbeHint; }
    // A count of zero goes with the null result, so a caller has no sheet to read.
    ShaderPropertySheet* const* GetPerMaterialPropertySheets(int32_t& count) const override
    {
        count = 0;
        return nullptr;
    }

    void SetWorldMatrix(const Matrix4x4f& matrix) { GetTransformInfo().worldMatrix = matrix; }
    // The renderer's own properties (a sprite renderer's hold its sprite's
    // texture); takes the caller's reference.
    void SetCustomProperties(ShaderPropertySheet* sheet)
    {
        // The old reference is dropped before the new pointer is stored. Null is accepted and
        // leaves the renderer without a sheet.
        if (m_CustomProperties != nullptr)
            m_CustomProperties->Release();
        m_CustomProperties = sheet;
    }

    // Counts the notifications a sprite sends to its users, so a test can tell a change from a
    // destruction.
    struct User : SpriteUser
    {
        void OnSpriteDestroyed(Sprite&) override { ++destroyed; }
        void OnSpriteChanged(Sprite&) override { ++changed; }
        int destroyed = 0;
        int changed = 0;
    };

    // Not owned: a test that deletes the sprite has to repoint this before the renderer is
    // prepared again.
    Sprite* sprite = nullptr;
    ColorRGBAf color{1, 1, 1, 1};
    bool flipX = false;
    bool flipY = false;
    int32_t maskInteraction = 0;
    int32_t drawMode = kSpriteDrawModeSimple;
    Vector2f size{1, 1};
    int32_t sortPoint = 0;
    AABB localBox{Vector3f(0, 0, 0), Vector3f(1, 1, 0)};
    GfxBuffer* externalVertexBuffer = nullptr;
    // An arbitrary value that the tests look for again in the prepared node.
    InstanceID instanceID = -42;
    std::vector<InstanceID> materials;
    // The mesh drawn in place of the sprite's own when the draw mode is sliced or tiled.
    mutable SpriteRenderData ownRenderData;
    mutable JobFence fence;
    mutable User user;
    mutable int32_t lightProbeHint = -1;
};

// The downcast is unchecked, so every renderer that reaches this lookup must be a
// TestSpriteRenderer. The return then converts to the second base class, which lies at another
// address than the BaseRenderer part.
inline SpriteRendererSource* FindTestSpriteRenderer(const BaseRenderer& renderer)
{
    return static_cast<TestSpriteRenderer*>(const_cast<BaseRenderer*>(&renderer));
}

// A sprite-style mesh (Position and TexCoord0) of vertexCount vertices at
// (i, 2i, 0) with texture coordinates (i / 8, 1 - i / 8) and indexCount
// indices cycling through the vertices, in one sub-mesh.
inline void FillTestSpriteMesh(SharedMeshData& mesh, uint32_t vertexCount, uint32_t indexCount)
{
    // Both sizes are set before any pointer into the mesh is taken, since resizing may move the
    // storage.
    ResizeSpriteMeshVertices(mesh, vertexCount);
    ResizeSpriteMeshIndices(mesh, indexCount);
    VertexData& data = mesh.m_VertexData;
    uint8_t* position = data.GetChannelData(kVertexChannelPosition);
    uint8_t* uv = data.GetChannelData(kVertexChannelTexCoord0);
    // Position and texture coordinate are interleaved in stream 0, so one stride steps both
    // pointers.
    const uint32_t stride = data.GetStream(0).stride;
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        // Vertex 3, for example, gets position (3, 6, 0) and texture coordinate (0.375, 0.625),
        // which lets a test recognise a vertex by its values.
        const float p[3] = {static_cast<float>(i), 2.0f * static_cast<float>(i), 0.0f};
        const float t[2] = {static_cast<float>(i) / 8.0f, 1.0f - static_cast<float>(i) / 8.0f};
        std::memcpy(position + i * stride, p, sizeof(p));
        std::memcpy(uv + i * stride, t, sizeof(t));
    }
    uint16_t* indices = reinterpret_cast<uint16_t*>(mesh.m_IndexBuffer.data());
    // Four vertices and six indices give 0, 1, 2, 3, 0, 1. With no vertices the indices are 0,
    // which avoids a modulo by zero.
    for (uint32_t i = 0; i < indexCount; ++i)
        indices[i] = static_cast<uint16_t>(vertexCount > 0 ? i % vertexCount : 0);
    SetSpriteMeshSingleSubMesh(mesh, indexCount, vertexCount);
}

// Render nodes whose records the test makes itself, for the draw callbacks.
class TestSpriteNodes
{
public:
    TestSpriteNodes() : m_Queue(std::make_unique<RenderNodeQueue>(kMemRenderer)) {}
    // Add sets no clean-up callback on its nodes, so the references created with each record are
    // released here.
    ~TestSpriteNodes()
    {
        for (SpriteNodeData& record : m_Records)
        {
            if (record.mesh != nullptr)
                record.mesh->Release();
            if (record.buffers != nullptr)
                record.buffers->Release();
        }
    }

    // Reserves room for the nodes first (the records do not move).
    void Reserve(size_t count)
    {
        m_Records.reserve(count);
        m_Queue->GetNodes().reserve(count);
    }
    // Returns an index that fits both the node and its record, because each call appends one of
    // each. The buffer set is created but not uploaded.
    uint32_t Add(uint32_t vertexCount, uint32_t indexCount, int32_t maskInteraction = 0, const Vector3f& position = Vector3f(0, 0, 0))
    {
        SharedMeshData* mesh = SharedMeshData::Create(kMemSprites);
        FillTestSpriteMesh(*mesh, vertexCount, indexCount);
        m_Records.push_back(SpriteNodeData{MeshBuffers::Create(kMemSprites), mesh, ColorRGBAf(1, 1, 1, 1), 0, 0, maskInteraction, nullptr});
        RenderNode node{};
        node.worldMatrix.SetTranslate(position);
        // A pointer into the vector: adding more than was reserved would move the records and
        // leave the earlier nodes pointing at freed memory.
        node.typeData = &m_Records.back();
        node.drawCallback = &DrawSpriteDynamic;
        // With this callback, the flag and the batch key, the node matches what preparation writes
        // for a sprite that can be batched.
        node.multiDrawCallback = &DrawSpriteBatch;
        node.drawFlags = 1;
        node.batchKey = kSpriteNodeBatchKind;
        m_Queue->GetNodes().push_back(node);
        return static_cast<uint32_t>(m_Queue->GetNodes().size() - 1);
    }
    const RenderNodeQueue& Queue() const { return *m_Queue; }
    // Changes made through this reference reach the draw callbacks, as the node points at the same
    // record.
    SpriteNodeData& Record(uint32_t index) { return m_Records[index]; }

private:
    std::unique_ptr<RenderNodeQueue> m_Queue;
    std::vector<SpriteNodeData> m_Records;
};
