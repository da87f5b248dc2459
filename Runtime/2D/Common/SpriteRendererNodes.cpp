/*
 * Turns scene nodes of sprite renderers into render nodes and draws them. Preparation runs on the
 * main thread or on a job; a job hands sprites that are not ready back through AddRange. Each
 * filled node gets a record holding references on the mesh and the buffer set, which
 * SpriteNodeCleanup gives back. A node with an external vertex buffer is drawn from GPU buffers;
 * the others are copied into the dynamic buffer, where runs of matching sprites merge into one
 * draw. InitializeSpriteRendererDrawing must run first, as it sets up the shader property names
 * and registers the preparation callbacks.
 */
#include "Runtime/2D/Common/SpriteRendererNodes.h"

#include <cstring>
#include <new>

#include "Runtime/2D/Common/SlicedSpriteMesh.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteDrawing.h"
#include "Runtime/2D/Common/SpriteRendererSource.h"
#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/EngineLifecycleCallbacks.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBatcher.h"
#include "Runtime/Camera/RenderLoops/RenderNodeBatch.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Camera/RenderLoops/RendererLightingData.h"
#include "Runtime/Camera/RenderNodeFill/RenderNodeFill.h"
#include "Runtime/Camera/RenderNodeQueue/InstancedPropertyFillFromNodes.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeCustomProperties.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene/SceneNode.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/TransformVertices.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
FastPropertyName s_RendererColorProperty;
FastPropertyName s_FlipProperty;

constexpr const char* kSpriteRendererMaterialCountMessage =
    "%s has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to reset the SpriteRenderer's material list.";
constexpr const char* kIncompleteSpriteMeshMessage = "Incomplete mesh data in Sprite. Please reimport or recreate the Sprite.";
constexpr uint32_t kSpriteBlendChannelMask = (1u << kVertexChannelBlendWeights) | (1u << kVertexChannelBlendIndices);
constexpr uint32_t kSpriteTexCoordMask = 0xFFu << kVertexChannelTexCoord0;
// Three position floats and four colour bytes fill the first 16 bytes of a copied vertex; texture
// coordinates follow from there.
constexpr uint32_t kSpriteCopyPositionBytes = 12;
constexpr uint32_t kSpriteCopyColorBytes = 4;

// Written on the main thread when the device's resources are made or go.
const DeviceStencilState* s_MaskStencilStates[kSpriteMaskInteractionCount] = {};

Vector4f FlipVector(bool flipX, bool flipY)
{
    // An axis is mirrored by -1 and kept by 1, so flipX alone gives (-1, 1, 0, 0).
    return Vector4f(flipX ? -1.0f : 1.0f, flipY ? -1.0f : 1.0f, 0.0f, 0.0f);
}

// Sets the per-draw colour and flip on the device from a sheet of its own.
void SetSpriteDrawProperties(GfxDevice& device, const Vector4f& color, const Vector4f& flip)
{
    ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemTempAlloc);
    // Without a sheet the draw goes on with the properties already set on the device.
    if (sheet == nullptr)
        return;
    sheet->SetVector(s_RendererColorProperty, color, 0);
    sheet->SetVector(s_FlipProperty, flip, 0);
    device.SetShaderProperties(sheet);
    sheet->Release();
}

void LogSpriteRendererMaterialCount(const BaseRenderer& renderer)
{
    const GameObject* gameObject = renderer.GetRendererGameObject();
    ErrorString(Format(kSpriteRendererMaterialCountMessage, gameObject != nullptr ? gameObject->GetName() : "").c_str());
}

bool IsStretchedDrawMode(int32_t mode)
{
    return mode == kSpriteDrawModeSliced || mode == kSpriteDrawModeTiled;
}

// Whether the render data can be drawn as it is; the main-thread form also
// brings it up to date.
bool PrepareSpriteRendererData(const SpriteRendererSource& source, Sprite& sprite, bool onJob)
{
    // Sliced and tiled sprites draw a mesh of the renderer's own, which is built behind a job
    // fence; the other modes draw the sprite's shared render data.
    if (IsStretchedDrawMode(source.GetDrawMode()))
    {
        SpriteRenderData& own = source.GetOwnRenderData();
        JobFence& fence = source.GetMeshJobFence();
        // A job may look but not wait or upload. An empty fence means no mesh build is pending,
        // and a clear gpuDirty means no upload is due. In other cases it answers false, and the
        // main thread completes the fence.
        if (onJob)
            return fence.IsEmpty() && !own.gpuDirty;
        CompleteSlicedSpriteMesh(fence, own);
        return true;
    }
    if (onJob)
        return sprite.IsRenderDataReady();
    return sprite.PrepareRenderData(true);
}

// Must choose by the same test as PrepareSpriteRendererData, or a node would draw render data that
// was not prepared.
const SpriteRenderData& GetDrawnRenderData(const SpriteRendererSource& source, const Sprite& sprite)
{
    return IsStretchedDrawMode(source.GetDrawMode()) ? source.GetOwnRenderData() : sprite.GetRenderData();
}

void FillSpriteNodeBounds(RenderNode& node, const SpriteRendererSource& source, const Sprite& sprite)
{
    // Other sort points keep the bounds the node already has. The new bounds are computed from
    // node.worldMatrix, so the matrix has to be filled first; snapping comes later and does not
    // move them.
    if (source.GetSpriteSortPoint() != 1)
        return;
    const bool flipX = source.GetFlipX();
    const bool flipY = source.GetFlipY();
    node.worldBounds = IsStretchedDrawMode(source.GetDrawMode())
                           ? SpriteSortPointBounds(source.GetLocalBox(), sprite.GetPivot(), flipX, flipY, node.worldMatrix)
                           : SpriteSimpleBounds(sprite, flipX, flipY, node.worldMatrix);
}

// A unit of 0 means no snapping. Otherwise only the translation is moved, and rotation and scale
// stay.
void SnapSpriteNode(RenderNode& node)
{
    const float unit = GetSpritePixelSnapUnit();
    if (unit != 0.0f)
        node.worldMatrix.SetPosition(SnapSpritePosition(node.worldMatrix.GetPosition(), unit));
}

// Fills the node at outputIndex, which the caller raises afterwards. The caller's reference on
// mesh passes to the node here and must not be released again by the caller. The base fill comes
// first because the bounds and the snapping work on the node's matrix.
void FillSpriteNode(PrepareRenderNodesContext& context, const SceneNode& sceneNode, const BaseRenderer& renderer,
                    const SpriteRendererSource& source, const Sprite& sprite, SharedMeshData* mesh, bool onJob)
{
    RenderNode& node = context.nodes[context.outputIndex];
    PagedBuffer& allocator = context.pagedBuffer;
    const PrepareRenderNodesData* data = context.data;
    // Without preparation data there is no LOD fade to compute, and 0 is passed.
    BaseRenderer::FillRenderNodeBase(renderer, node, data != nullptr ? CalculateSceneNodeLODFade(*data, sceneNode) : 0.0f);
    int32_t sheetCount = 0;
    ShaderPropertySheet* const* sheets = source.GetPerMaterialPropertySheets(sheetCount);
    // Per-material property sheets take precedence; the renderer's single sheet is used only when
    // there are none.
    if (sheetCount > 0)
        FillRenderNodePropertyBlocks(renderer, sheets, sheetCount, allocator, node);
    else
    {
        ShaderPropertySheet* sheet = renderer.GetCustomProperties();
        BaseRenderer::FillRenderNodeCustomProperties(&sheet, 1, allocator, node);
    }
    node.lodMask = sceneNode.lodMask;
    node.instanceID = source.GetRendererInstanceID();
    FillSpriteNodeBounds(node, source, sprite);
    SnapSpriteNode(node);
    if (data != nullptr && (data->options & kPrepareFillProbeData) != 0)
        BaseRenderer::FillRenderNodeProbeData(source.GetProbeAnchorInstanceID(), source.GetLightProbeSearchHint(), 0xFFFF,
                                              data->lightingData, node);
    // The job path relies on AreMaterialsReady, which the preparation loop has tested before it
    // calls this.
    if (onJob)
        FillSharedMaterials(renderer, allocator, node);
    else
        BaseRenderer::FillRenderNodeMaterials(renderer, allocator, node);
    node.geometryID = static_cast<int32_t>(sprite.GetSpriteID());
    SetSpriteNodeDrawData(node, allocator, source, GetDrawnRenderData(source, sprite), mesh);
}

// Takes scene nodes from context.position while they belong to sprite renderers. At a node of
// another type it returns with position still on that node, so the caller can continue from there.
// outputIndex rises only for nodes that were filled, so skipped sprites leave no gaps: of five
// sprites with two skipped, three nodes come out.
void PrepareSpriteRendererRun(PrepareRenderNodesContext& context, bool onJob)
{
    for (; context.position < context.end; ++context.position)
    {
        const SceneNode& sceneNode = context.GetSceneNode(context.position);
        const BaseRenderer* renderer = sceneNode.renderer;
        if (renderer == nullptr || renderer->GetRendererType() != kRendererSprite)
            return;
        if ((sceneNode.flags & kSceneNodeRemovalPending) != 0)
            continue;
        const SpriteRendererSource* source = GetSpriteRendererSource(*renderer);
        Sprite* sprite = source != nullptr ? source->GetSprite() : nullptr;
        if (sprite == nullptr)
            continue;
        if (renderer->GetMaterialCount() > 1)
        {
            // The main thread logs it.
            if (onJob)
                context.AddRange();
            else
                LogSpriteRendererMaterialCount(*renderer);
            continue;
        }
        if (onJob)
        {
            // Either missing piece, render data or materials, sends the sprite to the main thread,
            // where the same loop can bring the data up to date.
            if (!PrepareSpriteRendererData(*source, *sprite, true) || !AreMaterialsReady(*renderer))
            {
                context.AddRange();
                continue;
            }
        }
        else if (!PrepareSpriteRendererData(*source, *sprite, false))
            continue;

        // From here on this loop owns a mesh reference. Each skip below must release it, and
        // FillSpriteNode takes it over.
        SharedMeshData* mesh = GetDrawnRenderData(*source, *sprite).AcquireMeshData();
        // The copying code works on sub-mesh 0 alone, so exactly one sub-mesh with indices is
        // wanted. A mesh with no vertices is passed over below without a warning.
        if (mesh->m_SubMeshes.size() != 1 || mesh->m_SubMeshes[0].indexCount == 0)
        {
            mesh->Release();
            WarningString(kIncompleteSpriteMeshMessage);
            continue;
        }
        if (mesh->m_VertexData.GetVertexCount() == 0)
        {
            mesh->Release();
            continue;
        }
        FillSpriteNode(context, sceneNode, *renderer, *source, *sprite, mesh, onJob);
        ++context.outputIndex;
    }
}

// Gives null for a node without a complete record, which includes one whose references
// SpriteNodeCleanup has dropped. Callers can use mesh and buffers without further null tests.
const SpriteNodeData* GetSpriteNodeData(const RenderNode& node)
{
    const SpriteNodeData* record = static_cast<const SpriteNodeData*>(node.typeData);
    return record != nullptr && record->mesh != nullptr && record->buffers != nullptr ? record : nullptr;
}

// The vertex a sprite is copied into the dynamic buffer as: position, the
// renderer's colour, then the mesh's texture coordinates in their own formats.
struct SpriteCopyLayout
{
    VertexChannelsInfo channels;
    uint32_t stride;
    uint32_t texCoordOffset; // in the source vertex
    uint32_t texCoordBytes;
    uint32_t sourceStride;
};

// False when the mesh's position and texture coordinates are not all in one
// stream with the coordinates side by side.
bool MakeSpriteCopyLayout(const VertexData& vertexData, SpriteCopyLayout& layout)
{
    // Blend channels are left out of the copied vertex, and so they do not matter for whether a
    // mesh can be copied.
    const uint32_t channelMask = vertexData.GetChannelMask() & ~kSpriteBlendChannelMask;
    if ((channelMask & (1u << kVertexChannelPosition)) == 0)
        return false;
    const ChannelInfo& position = vertexData.GetChannel(kVertexChannelPosition);
    // The output vertex has a fixed 12-byte position, so the source must be exactly three floats.
    if (position.format != kVertexFormatFloat || GetChannelDimension(position) != 3)
        return false;
    layout = SpriteCopyLayout{};
    layout.sourceStride = vertexData.GetStream(position.stream).stride;
    layout.channels.channels[kVertexChannelPosition] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    layout.channels.channels[kVertexChannelColor] =
        ChannelInfo{0, static_cast<uint8_t>(kSpriteCopyPositionBytes), kDefaultVertexChannelFormats[kVertexChannelColor].format, 4};
    layout.stride = kSpriteCopyPositionBytes + kSpriteCopyColorBytes;
    const uint32_t texCoords = channelMask & kSpriteTexCoordMask;
    bool first = true;
    uint32_t expectedOffset = 0;
    for (int c = kVertexChannelTexCoord0; c <= kVertexChannelTexCoord7; ++c)
    {
        if ((texCoords & (1u << c)) == 0)
            continue;
        const ChannelInfo& info = vertexData.GetChannel(c);
        // The coordinates are copied as one block, so each must start where the previous one
        // ended. If the first lies at offset 12 with two floats, the next must lie at 20. In the
        // output they start at 16, and the two together make a stride of 32.
        if (info.stream != position.stream || (!first && info.offset != expectedOffset))
            return false;
        if (first)
            layout.texCoordOffset = info.offset;
        first = false;
        const uint32_t size = static_cast<uint32_t>(GetChannelSize(info));
        layout.channels.channels[c] = ChannelInfo{0, static_cast<uint8_t>(layout.stride), info.format, info.dimension};
        layout.stride += size;
        layout.texCoordBytes += size;
        expectedOffset = info.offset + size;
    }
    return true;
}

uint32_t SpriteCopyFlags(bool flipX, bool flipY)
{
    return kFlipConstantFrame | kWriteConstantColor | (flipX ? kMirrorX : 0u) | (flipY ? kMirrorY : 0u);
}

uint32_t PackColor(const ColorRGBA32& color)
{
    uint32_t packed = 0;
    // Copies the four bytes as they lie in memory, so the packed number keeps the byte layout of
    // ColorRGBA32.
    std::memcpy(&packed, &color, sizeof(packed));
    return packed;
}

// Writes the sprite's vertices transformed by the matrix, with its colour and
// flips, and its indices moved by firstOutputVertex.
void CopySpriteVertices(const SpriteNodeData& record, const SpriteCopyLayout& layout, const Matrix4x4f& matrix, uint8_t* vertexOut,
                        uint16_t* indexOut, uint32_t firstOutputVertex)
{
    const SharedMeshData& mesh = *record.mesh;
    const VertexData& vertexData = mesh.m_VertexData;
    const ChannelInfo& position = vertexData.GetChannel(kVertexChannelPosition);
    // Position and coordinates lie in the same stream, as MakeSpriteCopyLayout has checked, so
    // both source pointers advance by the same stride. Without coordinates the second pointer is
    // null and its byte count 0.
    const uint8_t* source = vertexData.GetData() + vertexData.GetStream(position.stream).offset + position.offset;
    const uint8_t* extra = layout.texCoordBytes != 0 ? vertexData.GetData() + vertexData.GetStream(position.stream).offset + layout.texCoordOffset
                                                      : nullptr;
    const uint64_t flags = MakeTransformVerticesFlags(SpriteCopyFlags(record.flipX != 0, record.flipY != 0),
                                                      PackColor(ConvertRendererColor(record.color)));
    TransformVertices(vertexOut, matrix, vertexData.GetVertexCount(), source, layout.sourceStride, extra, layout.sourceStride,
                      layout.texCoordBytes, flags);
    const SubMesh& subMesh = mesh.m_SubMeshes[0];
    const uint8_t* indexBytes = mesh.m_IndexBuffer.data() + subMesh.firstByte;
    // Makes indices relative to the whole chunk: with 8 vertices already written and base vertex
    // 0, index 3 becomes 11. The result is stored in 16 bits, so the vertices of one chunk must
    // stay within that range.
    const int32_t shift = static_cast<int32_t>(subMesh.baseVertex + firstOutputVertex);
    for (uint32_t i = 0; i < subMesh.indexCount; ++i)
    {
        uint16_t index = 0;
        // Copied bytewise because firstByte need not be aligned for a 16-bit read.
        std::memcpy(&index, indexBytes + i * sizeof(uint16_t), sizeof(index));
        indexOut[i] = static_cast<uint16_t>(index + shift);
    }
}

// What batching compares of a node's mesh.
SpriteBatchMesh DescribeSpriteBatchMesh(const SpriteNodeData& record)
{
    SpriteBatchMesh described{};
    const VertexData& vertexData = record.mesh->m_VertexData;
    described.vertexCount = vertexData.GetVertexCount();
    // Anything but exactly one sub-mesh is described with 0 indices, so sub-mesh 0 is not read
    // when it may not exist.
    described.indexCount = record.mesh->m_SubMeshes.size() == 1 ? record.mesh->m_SubMeshes[0].indexCount : 0;
    described.maskInteraction = record.maskInteraction;
    described.channelMask = vertexData.GetChannelMask();
    for (int i = 0; i < 8; ++i)
        described.texCoords[i] = vertexData.GetChannel(kVertexChannelTexCoord0 + i);
    return described;
}

// Whether the sprite's mesh can be copied: 16-bit indices of one triangle
// sub-mesh inside its index bytes.
bool IsSpriteMeshCopyable(const SharedMeshData& mesh)
{
    if (mesh.m_SubMeshes.size() != 1 || mesh.GetIndexSize() != 2 || mesh.m_VertexData.GetData() == nullptr)
        return false;
    const SubMesh& subMesh = mesh.m_SubMeshes[0];
    // The sum is taken in 64 bits, so a large index count cannot wrap around and pass the test.
    return subMesh.topology == kPrimitiveTriangles &&
           static_cast<uint64_t>(subMesh.firstByte) + uint64_t{subMesh.indexCount} * 2 <= mesh.m_IndexBuffer.size();
}
} // namespace

// Owns the mesh reference from entry on: it is released here if the allocation fails, else it
// lives in the record until SpriteNodeCleanup. The record is built in place in the paged buffer,
// so cleanup gives back its references but does not free its memory.
void SetSpriteNodeDrawData(RenderNode& node, PagedBuffer& allocator, const SpriteRendererSource& source, const SpriteRenderData& renderData,
                           SharedMeshData* mesh)
{
    ClearRenderNodeCustomDraw(node);
    void* memory = allocator.Allocate(sizeof(SpriteNodeData));
    if (memory == nullptr)
    {
        mesh->Release();
        ErrorString("Sprite draw data could not be allocated");
        return;
    }
    SpriteNodeData* record = new (memory) SpriteNodeData();
    record->buffers = renderData.AcquireGPUBuffers();
    record->mesh = mesh;
    record->color = source.GetColor();
    record->flipX = source.GetFlipX() ? 1 : 0;
    record->flipY = source.GetFlipY() ? 1 : 0;
    record->maskInteraction = source.GetMaskInteraction();
    record->externalVertexBuffer = source.GetExternalVertexBuffer();
    node.typeData = record;
    node.cleanupCallback = &SpriteNodeCleanup;
    node.batchKey = kSpriteNodeBatchKind;
    // The external buffer stands in for the mesh's stream 0 on the device, and the dynamic path
    // reads only the mesh's own vertex data. Such a node must therefore be drawn from buffers, and
    // it gets neither the batch callback nor the batching flag.
    if (record->externalVertexBuffer != nullptr)
        node.drawCallback = &DrawSpriteFromBuffers;
    else
    {
        node.drawCallback = &DrawSpriteDynamic;
        node.multiDrawCallback = &DrawSpriteBatch;
        node.drawFlags = kRenderNodeDrawMayBatch;
    }
}

// While no lookup is set, the result is null for each renderer, and the preparation loop passes
// over it.
SpriteRendererSource* GetSpriteRendererSource(const BaseRenderer& renderer)
{
    return GetSpriteRendererSourceServices().lookup != nullptr ? GetSpriteRendererSourceServices().lookup(renderer) : nullptr;
}

void PrepareSpriteRenderNodes(PrepareRenderNodesContext& context)
{
    PrepareSpriteRendererRun(context, false);
}

void PrepareSpriteRenderNodesOnJob(PrepareRenderNodesContext& context)
{
    PrepareSpriteRendererRun(context, true);
}

// Gives back the two references that SetSpriteNodeDrawData stored. It must run before the node's
// memory is reused, or the mesh and the buffer set would stay alive.
void SpriteNodeCleanup(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    SpriteNodeData* record = static_cast<SpriteNodeData*>(node.typeData);
    if (record == nullptr)
        return;
    if (record->mesh != nullptr)
        record->mesh->Release();
    if (record->buffers != nullptr)
    {
        // The last holder deletes the GPU buffers.
        if (record->buffers->GetRefCount() == 1 && HasGfxDevice())
            record->buffers->ReleaseBuffers(GetGfxDevice());
        record->buffers->Release();
    }
    // typeData still points to the record, so the cleared pointers make a second cleanup do
    // nothing and let GetSpriteNodeData report the node as not drawable.
    record->mesh = nullptr;
    record->buffers = nullptr;
}

bool GetSpriteDrawBuffers(const RenderNode& node, uint32_t channelMask, MeshVertexStreams& outStreams, DrawBuffersRange& outRange)
{
    const SpriteNodeData* record = GetSpriteNodeData(node);
    // UploadIfDirty sets the vertex format, so a set without one has not been filled and cannot be
    // drawn.
    if (record == nullptr || record->buffers->m_VertexFormat == nullptr || !HasGfxDevice())
        return false;
    MeshDrawData draw;
    draw.sharedData = record->mesh;
    draw.buffers = record->buffers;
    // May be null, in which case no replacement for stream 0 is given.
    draw.stream0Replacement = record->externalVertexBuffer;
    if (!Mesh::PrepareSubMeshDraw(outStreams, outRange, GetGfxDevice(), draw, channelMask, 0, 0))
        return false;
    // A draw without a vertex declaration is refused too, so callers can pass it on without
    // testing it.
    return outStreams.vertexDecl != nullptr;
}

// Draws one sprite from its GPU buffers. Nothing is drawn, and no device state changes, when the
// record is incomplete or the buffers are not ready, because those tests come before the first
// device call.
void DrawSpriteFromBuffers(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelMask, int32_t subMeshIndex)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    const SpriteNodeData* record = GetSpriteNodeData(node);
    if (record == nullptr || record->mesh->m_VertexData.GetVertexCount() == 0)
        return;
    MeshVertexStreams streams;
    DrawBuffersRange range{};
    if (!GetSpriteDrawBuffers(node, channelMask, streams, range))
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrixAndType(node.worldMatrix, static_cast<int>(node.transformType));
    // The renderer's own properties: the sprite's texture as "_MainTex".
    ApplyCustomPropertiesForSubset(device, node, subMeshIndex);
    const ColorRGBA32 color = ConvertRendererColor(record->color);
    // The buffers hold neither the renderer's colour nor its flips, so both go to the shader as
    // properties. Colour bytes are scaled to 0..1: 255 becomes 1.0 and 51 becomes 0.2.
    const Vector4f colorValue(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
    SetSpriteDrawProperties(device, colorValue, FlipVector(record->flipX != 0, record->flipY != 0));
    SetSpriteMaskStencil(device, record->maskInteraction);
    device.DrawBuffers(streams.indexBuffer, record->mesh->GetIndexSize(), streams.streams, static_cast<int>(streams.streamCount), &range, 1,
                       streams.vertexDecl);
}

// Draws one sprite by copying its vertices and indices into the dynamic buffer. It is also what
// DrawSpriteBatch falls back to for a sprite that does not merge, so it sets matrix, properties
// and stencil itself.
void DrawSpriteDynamic(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelMask, int32_t subMeshIndex)
{
    (void)channelMask;
    const RenderNode& node = queue.GetNode(nodeIndex);
    const SpriteNodeData* record = GetSpriteNodeData(node);
    if (record == nullptr || !HasGfxDevice() || !IsSpriteMeshCopyable(*record->mesh))
        return;
    SpriteCopyLayout layout;
    if (!MakeSpriteCopyLayout(record->mesh->m_VertexData, layout))
        return;
    GfxDevice& device = GetGfxDevice();
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout.channels);
    DynamicVBO* vbo = device.GetDynamicVBO();
    const uint32_t vertexCount = record->mesh->m_VertexData.GetVertexCount();
    const uint32_t indexCount = record->mesh->m_SubMeshes[0].indexCount;
    void* vertices = nullptr;
    void* indices = nullptr;
    // If no chunk can be had, the sprite is not drawn; this comes before device state is touched.
    if (vbo == nullptr || !vbo->GetChunk(layout.stride, vertexCount, indexCount, kPrimitiveTriangles, &vertices, &indices) ||
        vertices == nullptr || indices == nullptr)
        return;
    // The identity matrix keeps the vertices in local space, and the world matrix set below places
    // them. DynamicBatchSprites does it the other way round.
    CopySpriteVertices(*record, layout, Matrix4x4f::identity, static_cast<uint8_t*>(vertices), static_cast<uint16_t*>(indices), 0);
    // Releasing with the counts really written ends the writing; the chunk's pointers must not be
    // used after this, and DrawChunk draws it.
    vbo->ReleaseChunk(vertexCount, indexCount);
    device.SetWorldMatrixAndType(node.worldMatrix, static_cast<int>(node.transformType));
    ApplyCustomPropertiesForSubset(device, node, subMeshIndex);
    SetSpriteMaskStencil(device, record->maskInteraction);
    // The copy applied colour and flips.
    SetSpriteDrawProperties(device, Vector4f(1.0f, 1.0f, 1.0f, 1.0f), Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    vbo->DrawChunk(declaration);
}

// Merges several sprites into one chunk and one draw. Each sprite is transformed to world space on
// the CPU, which is why a single identity matrix serves them all. vertexTotal and indexTotal must
// be the sums over the given draws, because the chunk is sized from them. A false result means
// nothing was drawn, and the caller can still draw the sprites one by one.
bool DynamicBatchSprites(const RenderNodeQueue& queue, const RenderNodeBatchDraw* draws, uint32_t count, uint32_t vertexTotal,
                         uint32_t indexTotal, uint32_t channelMask, uint32_t availableChannels, const ShaderPropertySheet* properties)
{
    (void)channelMask;
    (void)availableChannels;
    if (count == 0 || !HasGfxDevice())
        return false;
    const SpriteNodeData* first = GetSpriteNodeData(queue.GetNode(draws[0].nodeIndex));
    SpriteCopyLayout layout;
    if (first == nullptr || !MakeSpriteCopyLayout(first->mesh->m_VertexData, layout))
        return false;
    // Each sprite is checked before the chunk is requested, so the copying loop below can no
    // longer fail halfway. It also lets that loop use the record and sub-mesh 0 without testing
    // them again.
    for (uint32_t i = 0; i < count; ++i)
    {
        const SpriteNodeData* record = GetSpriteNodeData(queue.GetNode(draws[i].nodeIndex));
        SpriteCopyLayout own;
        if (record == nullptr || !IsSpriteMeshCopyable(*record->mesh) || !MakeSpriteCopyLayout(record->mesh->m_VertexData, own) ||
            own.stride != layout.stride)
            return false;
    }
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (vbo == nullptr || !vbo->GetChunk(layout.stride, vertexTotal, indexTotal, kPrimitiveTriangles, &vertices, &indices) ||
        vertices == nullptr || indices == nullptr)
        return false;
    uint8_t* vertexWrite = static_cast<uint8_t*>(vertices);
    uint16_t* indexWrite = static_cast<uint16_t*>(indices);
    uint32_t written = 0;
    uint32_t indicesWritten = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const RenderNode& node = queue.GetNode(draws[i].nodeIndex);
        const SpriteNodeData& record = *GetSpriteNodeData(node);
        const uint32_t vertexCount = record.mesh->m_VertexData.GetVertexCount();
        const uint32_t indexCount = record.mesh->m_SubMeshes[0].indexCount;
        // The vertices written so far are the index shift. For two quads the second starts at
        // vertex 4, so its indices 0, 1, 2, 2, 1, 3 become 4, 5, 6, 6, 5, 7, and the totals end at
        // 8 vertices and 12 indices.
        CopySpriteVertices(record, layout, node.worldMatrix, vertexWrite, indexWrite, written);
        vertexWrite += static_cast<size_t>(vertexCount) * layout.stride;
        indexWrite += indexCount;
        written += vertexCount;
        indicesWritten += indexCount;
    }
    vbo->ReleaseChunk(written, indicesWritten);
    // The vertices are in world space already; a node's own matrix here would move them a second
    // time.
    device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    // Null leaves the properties the caller has set in force.
    if (properties != nullptr)
        device.SetShaderProperties(properties);
    vbo->DrawChunk(device.GetVertexDeclaration(layout.channels));
    return true;
}

// Walks the draws in order and merges neighbours greedily, so the drawing order stays as given.
// Each turn of the outer loop handles the run from at up to end, either as one merged draw or
// sprite by sprite.
void DrawSpriteBatch(const RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask)
{
    if (batch.drawCount == 0 || !HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const RenderNode& firstNode = queue.GetNode(batch.draws[0].nodeIndex);
    device.SetWorldMatrixAndType(firstNode.worldMatrix, static_cast<int>(firstNode.transformType));
    // White and no flip, because copied vertices already carry both. Merged draws rely on these
    // values.
    SetSpriteDrawProperties(device, Vector4f(1.0f, 1.0f, 1.0f, 1.0f), Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    // The widened mask serves only the batching tests and the merged draw; single draws further
    // down get the caller's own mask.
    const uint32_t requested = WidenSpriteTexCoordChannels(channelMask);
    const uint32_t channelCount = static_cast<uint32_t>(__builtin_popcount(requested & kVertexChannelMaskAll));
    // Without a flags array nothing is merged, and each draw goes through its node's callback.
    const bool mayBatch = batch.flags != nullptr && batch.flags[kRenderNodeBatchMayMerge] != 0;

    uint32_t at = 0;
    while (at < batch.drawCount)
    {
        // A run begins with one sprite. If the first cannot start a batch, end stays at + 1 and
        // just that sprite is drawn below.
        uint32_t end = at + 1;
        const SpriteNodeData* record = GetSpriteNodeData(queue.GetNode(batch.draws[at].nodeIndex));
        if (mayBatch && record != nullptr)
        {
            const SpriteBatchMesh first = DescribeSpriteBatchMesh(*record);
            if (CanStartSpriteBatch(first, channelCount))
            {
                uint32_t vertices = first.vertexCount;
                uint32_t indices = first.indexCount;
                // Candidates are compared with the run's first sprite and with the totals so far,
                // not with their neighbour. Three matching quads followed by a sprite that cannot
                // join give end = at + 3, 12 vertices and 18 indices; the fourth sprite starts the
                // next run.
                for (; end < batch.drawCount; ++end)
                {
                    const SpriteNodeData* next = GetSpriteNodeData(queue.GetNode(batch.draws[end].nodeIndex));
                    if (next == nullptr)
                        break;
                    const SpriteBatchMesh described = DescribeSpriteBatchMesh(*next);
                    // Every member is small enough to start a batch itself.
                    if (!CanStartSpriteBatch(described, channelCount) || !CanJoinSpriteBatch(first, vertices, indices, described, requested))
                        break;
                    vertices += described.vertexCount;
                    indices += described.indexCount;
                }
                // A run of one gains nothing from merging and is left to its own callback.
                if (end - at > 1)
                {
                    SetSpriteMaskStencil(device, first.maskInteraction);
                    // The batch's sprites share the first one's properties.
                    ApplyCustomPropertiesForSubset(device, queue.GetNode(batch.draws[at].nodeIndex),
                                                   static_cast<int32_t>(batch.draws[at].subMeshIndex));
                    if (DynamicBatchSprites(queue, batch.draws + at, end - at, vertices, indices, requested, first.channelMask, nullptr))
                    {
                        // Continuing here skips the single draws, which would otherwise draw the
                        // merged sprites again.
                        at = end;
                        continue;
                    }
                }
            }
        }
        // Drawn one by one.
        for (; at < end; ++at)
        {
            const RenderNode& node = queue.GetNode(batch.draws[at].nodeIndex);
            device.SetWorldMatrixAndType(node.worldMatrix, static_cast<int>(node.transformType));
            if (node.drawCallback != nullptr)
                node.drawCallback(queue, batch.draws[at].nodeIndex, channelMask, static_cast<int32_t>(batch.draws[at].subMeshIndex));
        }
    }
}

// A renderer without a sprite has nothing to link to, and the call then does nothing.
void AddSpriteUserLink(SpriteRendererSource& renderer)
{
    if (Sprite* sprite = renderer.GetSprite())
        sprite->AddUser(renderer.GetSpriteUser());
}

// This index, like the flip index below, is meaningful only after InitializeSpriteRendererDrawing
// has given the name to Init.
int32_t GetSpriteRendererColorPropertyID()
{
    return s_RendererColorProperty.index;
}

int32_t GetSpriteFlipPropertyID()
{
    return s_FlipProperty.index;
}

namespace
{
// Nodes drawn by either sprite callback carry the sprite record, so both
// pass the instanced fill's sprite test.
bool GetSpriteInstanceValues(const RenderNode& node, SpriteInstanceValues& values)
{
    // The callback is compared before typeData is cast, because it is the only sign that the data
    // is a sprite record. Colour and flips are read directly, without asking for mesh or buffers,
    // which are not needed here.
    if ((node.drawCallback != &DrawSpriteFromBuffers && node.drawCallback != &DrawSpriteDynamic) || node.typeData == nullptr)
        return false;
    const SpriteNodeData& record = *static_cast<const SpriteNodeData*>(node.typeData);
    values.color = record.color;
    values.flipX = record.flipX;
    values.flipY = record.flipY;
    return true;
}
} // namespace

// Fills one slot for each mask interaction. Without a device the slots keep their values, and
// SetSpriteMaskStencil creates a missing state when it needs one.
void CreateSpriteMaskStencilStates()
{
    if (!HasGfxDevice())
        return;
    for (int interaction = 0; interaction < kSpriteMaskInteractionCount; ++interaction)
        s_MaskStencilStates[interaction] = CreateSpriteMaskStencilState(interaction);
}

// Clears the pointers and destroys nothing. Call it when the device's states go, so that no later
// draw picks up a stale pointer.
void ForgetSpriteMaskStencilStates()
{
    for (const DeviceStencilState*& state : s_MaskStencilStates)
        state = nullptr;
}

const DeviceStencilState* GetHeldSpriteMaskStencilState(int32_t maskInteraction)
{
    // Values outside the table give null, so the index below stays in range.
    if (maskInteraction < 0 || maskInteraction >= kSpriteMaskInteractionCount)
        return nullptr;
    return s_MaskStencilStates[maskInteraction];
}

void SetSpriteMaskStencil(GfxDevice& device, int32_t maskInteraction)
{
    const DeviceStencilState* const held = GetSpriteMaskStencilState(s_MaskStencilStates, maskInteraction);
    // Only the requested entry is filled, from the held state or else from a new one. With
    // interaction 2 and nothing held, the list is null, null, new state. With 0 it holds only
    // nulls, so no state is set and the device's stencil stays as it was.
    const DeviceStencilState* const states[kSpriteMaskInteractionCount] = {
        nullptr, maskInteraction == 1 ? (held != nullptr ? held : CreateSpriteMaskStencilState(1)) : nullptr,
        maskInteraction == 2 ? (held != nullptr ? held : CreateSpriteMaskStencilState(2)) : nullptr};
    if (const DeviceStencilState* state = GetSpriteMaskStencilState(states, maskInteraction))
        SetStencilStateRef1(device, state);
}

// The property names are initialised before the preparation callbacks are registered, so no sprite
// is prepared or drawn with unset property names.
void InitializeSpriteRendererDrawing()
{
    GetInstancedSpriteServices().getSpriteInstanceValues = &GetSpriteInstanceValues;
    s_RendererColorProperty.Init("_RendererColor");
    s_FlipProperty.Init("_Flip");
    RegisterRendererPrepareCallbacks(kRendererSprite, &PrepareSpriteRenderNodes, &PrepareSpriteRenderNodesOnJob);
}

// Takes back the instancing service and both preparation callbacks, so neither is called after
// shutdown. The property names keep their values.
void CleanupSpriteRendererDrawing()
{
    GetInstancedSpriteServices().getSpriteInstanceValues = nullptr;
    RegisterRendererPrepareCallbacks(kRendererSprite, nullptr, nullptr);
}

// Each callback is tested before it is added, so repeated calls do not make initialisation or
// cleanup run twice.
void RegisterSpriteRendererDrawingCallbacks()
{
    EngineLifecycleCallbacks& callbacks = GetEngineLifecycleCallbacks();
    if (!callbacks.initialize.IsRegistered(&InitializeSpriteRendererDrawing))
        callbacks.initialize.Register(&InitializeSpriteRendererDrawing);
    if (!callbacks.cleanup.IsRegistered(&CleanupSpriteRendererDrawing))
        callbacks.cleanup.Register(&CleanupSpriteRendererDrawing);
}
