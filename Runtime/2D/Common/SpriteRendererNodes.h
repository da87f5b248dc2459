#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"

class BaseRenderer;
class GfxBuffer;
class GfxDevice;
class MeshBuffers;
class PagedBuffer;
class SpriteRenderData;
class RenderNodeQueue;
class SharedMeshData;
class SpriteRendererSource;
struct DeviceStencilState;
struct DrawBuffersRange;
struct MeshVertexStreams;
struct PrepareRenderNodesContext;
struct RenderNode;
struct RenderNodeBatch;
struct RenderNodeBatchDraw;
class ShaderPropertySheet;

// What a sprite render node keeps for its draws, taken from the preparation's
// paged buffer: one reference to the buffer set and one to the mesh, so that
// both stay as they were when the node was filled while the sprite is edited
// or destroyed, until the node list is cleaned up.
struct SpriteNodeData
{
    MeshBuffers* buffers;
    SharedMeshData* mesh;
    ColorRGBAf color;
    uint8_t flipX;
    uint8_t flipY;
    int32_t maskInteraction; // as stored
    GfxBuffer* externalVertexBuffer;
};

// The batching kind of sprite nodes (RenderNode::batchKey).
constexpr uint32_t kSpriteNodeBatchKind = 3;

// Node preparation of renderers of type 3, from the context's position to its
// end or to the first renderer of another type. A renderer with more than one
// material draws nothing: the main-thread form logs "%s has more than 1
// material attached to its SpriteRenderer. ..." with its game object's name. The main-thread form brings
// the render data up to date and uploads it; the job form only reads and
// hands a renderer whose render data or materials are not ready back with
// AddRange.
void PrepareSpriteRenderNodes(PrepareRenderNodesContext& context);
void PrepareSpriteRenderNodesOnJob(PrepareRenderNodesContext& context);

// Drops the record's references (the last holder of the buffer set deletes
// its buffers) and clears both.
void SpriteNodeCleanup(RenderNodeQueue& queue, uint32_t nodeIndex);
// From the sprite's own buffers, with the renderer's colour and flips as the
// per-draw "_RendererColor" and "_Flip".
void DrawSpriteFromBuffers(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelMask, int32_t subMeshIndex);
// Copied into the device's dynamic buffer with colour and flips applied.
void DrawSpriteDynamic(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelMask, int32_t subMeshIndex);
// Consecutive small sprites merged into dynamic batches, the rest drawn one
// by one with their own callbacks.
void DrawSpriteBatch(const RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask);
// One batch of count nodes (vertexTotal and indexTotal summed over them):
// false when it could not be drawn.
bool DynamicBatchSprites(const RenderNodeQueue& queue, const RenderNodeBatchDraw* draws, uint32_t count, uint32_t vertexTotal,
                         uint32_t indexTotal, uint32_t channelMask, uint32_t availableChannels, const ShaderPropertySheet* properties);
// The index buffer, the streams of the channels, default streams for those
// the mesh lacks, the declaration and the sub-mesh's range of a node; false
// when its buffer set has no vertex format or the device gives no declaration.
bool GetSpriteDrawBuffers(const RenderNode& node, uint32_t channelMask, MeshVertexStreams& outStreams, DrawBuffersRange& outRange);

// The node's sprite record (from the allocator) and callbacks; mesh carries
// the reference the record takes over. Without room for the record the node
// keeps no callbacks and the reference is dropped.
void SetSpriteNodeDrawData(RenderNode& node, PagedBuffer& allocator, const SpriteRendererSource& source, const SpriteRenderData& renderData,
                           SharedMeshData* mesh);

// Links the renderer's sprite user into its sprite's user list; nothing
// without a sprite.
void AddSpriteUserLink(SpriteRendererSource& renderer);

// The mask stencil states of interactions 0, 1 and 2 the sprite draws set:
// made on the current device by CreateSpriteMaskStencilStates (nothing
// without a device) and forgotten before the device's resources go. A draw
// while none is held asks the device for its state, as the device caches
// them.
void CreateSpriteMaskStencilStates();
void ForgetSpriteMaskStencilStates();
// The held state of a mask interaction (null for one outside 0-2 or while
// none is held).
const DeviceStencilState* GetHeldSpriteMaskStencilState(int32_t maskInteraction);
// Sets the stencil state of mask interaction 1 or 2 with reference 1: the
// held one, else the device's; 0 and values outside 0-2 set none. The sprite
// and particle draws share it.
void SetSpriteMaskStencil(GfxDevice& device, int32_t maskInteraction);

// The shader properties the sprite draws set.
int32_t GetSpriteRendererColorPropertyID();
int32_t GetSpriteFlipPropertyID();

// The preparation callbacks of type 3 and the property ids, put in place by
// the engine's start-up and taken away at shut-down.
void InitializeSpriteRendererDrawing();
void CleanupSpriteRendererDrawing();
void RegisterSpriteRendererDrawingCallbacks();
