/*
 * Carries one canvas draw group from the canvas to the render loop. Create builds a renderer in a
 * pool block, links it to the canvas and queues it on a camera's or the scene's list; the caller
 * then adds the batches. FillRenderNode copies those batches into a block from the fill context
 * and hangs it on the render node with two callbacks, one that draws from the copy and one that
 * gives back the node's sheet references. Renderer and node count their sheet references
 * separately, so each side releases only its own.
 */
#include "Runtime/UI/CanvasBatchIntermediateRenderer.h"

#include <memory>
#include <new>

#include "Runtime/Allocator/FixedBlockPool.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/RenderTexture/CameraIntermediateRenderers.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/UI/CanvasBatches.h"
#include "Runtime/Utilities/InitCleanup.h"

const char* const kCanvasClipRectKeyword = "VELTO_UI_CLIP_RECT";

namespace
{
// The smallest int64_t, handed to the list in place of a scene handle when there is no canvas or
// the canvas has no game object.
constexpr int64_t kNoSceneValue = static_cast<int64_t>(0x8000000000000000ull);
constexpr size_t kCanvasRendererChunkSize = 16 * 1024;

FixedBlockPool* s_CanvasRendererPool = nullptr;

// What a node keeps of its renderer: the buffers, the layout and a copy of
// the entries, each sheet with one more reference for the node.
struct CanvasNodeData
{
    GfxBuffer* vertexBuffer;
    GfxBuffer* indexBuffer;
    uint32_t channelMask;
    uint32_t entryCount;
    // Points just behind this header, into the same allocation, so it needs no release of its own.
    CanvasBatchIntermediateRenderer::Entry* entries;
};
static_assert(sizeof(CanvasNodeData) == 32, "the node data block is 32 bytes before its entries");
static_assert(sizeof(CanvasBatchIntermediateRenderer::Entry) == 40, "each copied entry takes 40 bytes");

void InitCanvasBatchRendererPool(void*)
{
    if (s_CanvasRendererPool != nullptr)
        return;
    void* memory = VELTO_MALLOC_ALIGNED(kMemCanvasRenderer, sizeof(FixedBlockPool), alignof(FixedBlockPool));
    s_CanvasRendererPool = new (memory) FixedBlockPool(kMemCanvasRenderer, "CanvasBatchIntermediateRenderer",
                                                       sizeof(CanvasBatchIntermediateRenderer), kCanvasRendererChunkSize, 16);
    BlockPool::RegisterPool(*s_CanvasRendererPool, "CanvasBatchIntermediateRenderer");
}

void CleanupCanvasBatchRendererPool(void*)
{
    if (s_CanvasRendererPool == nullptr)
        return;
    // The pool was built with placement new, so its destructor has to run by hand before the
    // memory goes back under the same label.
    std::destroy_at(s_CanvasRendererPool);
    FreeMemory(s_CanvasRendererPool, kMemCanvasRenderer);
    // Null makes Create return null and operator delete do nothing from here on, and lets a later
    // init build a new pool.
    s_CanvasRendererPool = nullptr;
}

void DrawCanvasNode(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelMask, int32_t subMeshIndex)
{
    (void)subMeshIndex;
    const CanvasNodeData* data = static_cast<const CanvasNodeData*>(queue.GetNode(nodeIndex).typeData);
    if (data == nullptr || data->vertexBuffer == nullptr || data->indexBuffer == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    uint32_t stride = 0;
    // Two masks meet here: the node's says which channels the canvas vertices hold, the parameter
    // which ones the pass reads. The stride follows from the first alone.
    VertexDeclaration* declaration = GetCanvasVertexDeclaration(data->channelMask, channelMask, stride);
    const VertexStreamSource stream{data->vertexBuffer, stride};
    for (uint32_t i = 0; i < data->entryCount; ++i)
    {
        const CanvasBatchIntermediateRenderer::Entry& entry = data->entries[i];
        if (entry.sheet != nullptr)
            device.ApplyShaderProperties(entry.sheet);
        // The entries share one vertex and one index buffer and differ in range and sheet, hence
        // one draw call for each entry, after its properties are applied.
        device.DrawBuffersWithIndexBuffer(data->indexBuffer, &stream, 1, &entry.range, 1, declaration);
    }
}

// Gives back the sheet references FillRenderNode took for the node. The block itself is not freed
// here, since it came from the fill context's allocator.
void ReleaseCanvasNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    CanvasNodeData* data = static_cast<CanvasNodeData*>(node.typeData);
    if (data == nullptr)
        return;
    for (uint32_t i = 0; i < data->entryCount; ++i)
        if (data->entries[i].sheet != nullptr)
            data->entries[i].sheet->Release();
    // With the count at zero and typeData null, a second call on the same node returns early and
    // releases nothing twice.
    data->entryCount = 0;
    node.typeData = nullptr;
}
} // namespace

REGISTER_INIT_CLEANUP(InitCanvasBatchRendererPool, CleanupCanvasBatchRendererPool, 0);

bool BringCanvasClipKeyword(Material& material, bool wanted)
{
    // Read before the change, because RestoreCanvasClipKeyword needs the earlier state.
    const bool had = material.IsKeywordEnabled(kCanvasClipRectKeyword);
    if (wanted && !had)
        material.EnableKeyword(kCanvasClipRectKeyword);
    else if (!wanted && had)
        material.DisableKeyword(kCanvasClipRectKeyword);
    return had;
}

void RestoreCanvasClipKeyword(Material& material, bool had, bool wanted)
{
    // Equal values mean the bring step changed nothing. With had true and wanted false, for
    // example, the keyword was disabled and is enabled again below.
    if (had == wanted)
        return;
    if (had)
        material.EnableKeyword(kCanvasClipRectKeyword);
    else
        material.DisableKeyword(kCanvasClipRectKeyword);
}


FixedBlockPool* CanvasBatchIntermediateRenderer::GetPool()
{
    return s_CanvasRendererPool;
}

CanvasBatchIntermediateRenderer* CanvasBatchIntermediateRenderer::Create(Canvas* canvas, CanvasGeometryBuffers* buffers,
                                                                         uint32_t channelMask, const Matrix4x4f& matrix,
                                                                         int16_t emissionIndex, const AABB& bounds, InstanceID material,
                                                                         uint32_t layer, Camera* camera, bool clip)
{
    if (s_CanvasRendererPool == nullptr)
        return nullptr;
    void* block = s_CanvasRendererPool->Allocate(sizeof(CanvasBatchIntermediateRenderer));
    if (block == nullptr)
        return nullptr;
    CanvasBatchIntermediateRenderer* renderer = new (block) CanvasBatchIntermediateRenderer();
    // Through this link the canvas can call CanvasDestroyed, which drops the references early.
    if (canvas != nullptr)
        canvas->AddListener(renderer->m_CanvasNode);
    renderer->m_EmissionIndex = emissionIndex;
    renderer->m_Clip = clip ? 1 : 0;
    renderer->m_Buffers = buffers;
    if (buffers != nullptr)
        buffers->AddRef();
    renderer->m_ChannelMask = channelMask;
    renderer->Initialize(matrix, bounds, material, layer, 0, false);

    const GameObject* gameObject = canvas != nullptr ? canvas->GetGameObjectPtr() : nullptr;
    const int64_t sceneValue = gameObject != nullptr ? static_cast<int64_t>(gameObject->GetSceneHandle()) : kNoSceneValue;
    IntermediateRenderers* list = nullptr;
    if (camera != nullptr)
    {
        if (CameraIntermediateRenderers* lists = GetCameraIntermediateRenderers())
            list = &lists->GetOrCreate(camera->GetInstanceID());
    }
    else
        list = &GetRendererScene().GetIntermediateRenderers();
    if (list == nullptr || !list->Add(renderer, sceneValue))
    {
        // Undoes the steps above: the destructor releases the buffer reference and unlinks from
        // the canvas, then operator delete hands the block back to the pool.
        delete renderer;
        return nullptr;
    }
    return renderer;
}

CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer()
{
    ReleaseEntries();
    m_CanvasNode.RemoveFromList();
}

void CanvasBatchIntermediateRenderer::operator delete(void* block)
{
    if (s_CanvasRendererPool != nullptr)
        s_CanvasRendererPool->Deallocate(block);
}

void CanvasBatchIntermediateRenderer::AddEntry(const DrawBuffersRange& range, ShaderPropertySheet* sheet)
{
    // This reference belongs to the renderer and is paired with the release in ReleaseEntries.
    if (sheet != nullptr)
        sheet->AddRef();
    m_Entries.push_back(Entry{range, sheet});
}

void CanvasBatchIntermediateRenderer::ReleaseEntries()
{
    for (Entry& entry : m_Entries)
        if (entry.sheet != nullptr)
            entry.sheet->Release();
    // Emptying the array and clearing m_Buffers lets this run twice, as it does when
    // CanvasDestroyed comes before the destructor.
    m_Entries.clear_dealloc();
    if (m_Buffers != nullptr)
    {
        m_Buffers->Release();
        m_Buffers = nullptr;
    }
}

uint32_t CanvasBatchIntermediateRenderer::FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillContext& context)
{
    Material* material = PPtr<Material>::FromInstanceID(m_Material).Get();
    // A renderer whose canvas was destroyed has no entries left and stops here, as does one whose
    // material cannot be found. The returned value means no node was made.
    if (m_Entries.empty() || material == nullptr)
        return 0xFFFFFFFFu;
    // The node captures the material's state as it is now: a clipped group
    // gets the keyword even when the material is drawn without it elsewhere.
    const bool wanted = m_Clip != 0;
    const bool had = BringCanvasClipKeyword(*material, wanted);
    const uint32_t index = IntermediateRenderer::FillRenderNode(queue, context);
    // Put back right after the capture, so that the group's clip state does not stay on the
    // material for its other users.
    RestoreCanvasClipKeyword(*material, had, wanted);

    RenderNode& node = queue.GetNode(index);
    node.orderValue = m_EmissionIndex;
    // Header and entries share one block: three entries take 32 + 3 * 40 = 152 bytes.
    const size_t size = sizeof(CanvasNodeData) + sizeof(Entry) * m_Entries.size();
    void* memory = context.allocator != nullptr ? context.allocator->Allocate(size) : nullptr;
    // Checked before any sheet reference is taken for the node, so a failure leaves none to give
    // back.
    CheckOrReturnValue(memory != nullptr, index, "Canvas batch node data could not be allocated");
    CanvasNodeData* data = static_cast<CanvasNodeData*>(memory);
    Entry* entries = reinterpret_cast<Entry*>(data + 1);
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        entries[i] = m_Entries[i];
        // The node's own reference keeps the sheet alive for drawing even if the renderer releases
        // its entries first.
        if (entries[i].sheet != nullptr)
            entries[i].sheet->AddRef();
    }
    // Without buffers both pointers are null, and DrawCanvasNode then returns before drawing.
    data->vertexBuffer = m_Buffers != nullptr ? m_Buffers->vertexBuffer : nullptr;
    data->indexBuffer = m_Buffers != nullptr ? m_Buffers->indexBuffer : nullptr;
    data->channelMask = m_ChannelMask;
    data->entryCount = static_cast<uint32_t>(m_Entries.size());
    data->entries = entries;
    node.typeData = data;
    node.drawCallback = &DrawCanvasNode;
    node.cleanupCallback = &ReleaseCanvasNode;
    return index;
}

VertexDeclaration* GetCanvasVertexDeclaration(uint32_t canvasChannelMask, uint32_t passChannelMask, uint32_t& stride)
{
    VertexChannelsInfo channels = {};
    // The layout and stride come from the canvas mask, which describes the vertices as stored. The
    // pass mask only selects from that layout below, so it cannot change the stride.
    stride = static_cast<uint32_t>(BuildVertexChannelsDefault(channels, canvasChannelMask, 0));
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetMeshVertexFormat(channels);
    return format->GetVertexDeclaration(GetGfxDevice(), passChannelMask);
}
