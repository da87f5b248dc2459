#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxBuffer;
class VertexDeclaration;

// The Metal device's layout of a prepared batch (the 64 bytes of
// GfxPreparedBatch): draw commands over mesh records, each draw with a slot of
// per-draw constant data and, where its material changes, a material
// constant buffer and material textures.

// One mesh of a batch (88 bytes): its index buffer (the index size is the
// buffer's stride, 4 for 32-bit indices), up to four streams and the layout.
struct MetalBatchMesh
{
    GfxBuffer* indexBuffer;
    uint32_t streamCount;
    uint32_t reserved;
    VertexStreamSource streams[4];
    VertexDeclaration* declaration;
};
static_assert(sizeof(MetalBatchMesh) == 88);

enum MetalBatchCommandFlags : uint8_t
{
    kMetalBatchMaterialChanged = 1 << 0,
    kMetalBatchNextMesh = 1 << 1,
    kMetalBatchInvertedWinding = 1 << 2,
};

// One draw of a batch (16 bytes). With kMetalBatchNextMesh the draw moves to
// the next mesh record (the first draw must); with kMetalBatchMaterialChanged
// it binds `material` (a constant buffer the device made) and the material
// textures of the vertex and fragment stages.
struct MetalBatchDrawCommand
{
    GfxBuffer* material;
    uint8_t flags;
    uint8_t subMeshCount;
    uint8_t perDrawTextureCount;
    uint8_t vertexTextureCount;
    uint8_t fragmentTextureCount;
    uint8_t reserved[3];
};
static_assert(sizeof(MetalBatchDrawCommand) == 16);

// The batch record. Every array stays the caller's, `commands` included: the
// device only reads them, so a display list that holds the record draws it
// again at each replay. Sub-mesh ranges and textures are taken
// in command order: each draw's `subMeshCount` ranges; its per-draw
// textures (fragment stage), then, when its material changes, the vertex
// and fragment material textures. `perDrawData` holds `perDrawSize` bytes
// per command. The masks code where a block is bound: bit 25 the vertex
// stage at the binding index in bits 4 to 7, bit 26 the fragment stage at
// the index in bits 8 to 11. `secondarySize` is the room the producer keeps
// past the per-draw copies.
struct MetalPreparedBatch
{
    MetalBatchDrawCommand* commands;
    const MetalBatchMesh* meshes;
    const DrawBuffersRange* subMeshes;
    const GfxTextureParam* textures;
    const uint8_t* perDrawData;
    uint32_t commandCount;
    uint32_t perDrawSize;
    uint32_t secondarySize;
    uint32_t perDrawMask;
    uint32_t materialMask;
    uint32_t reserved;
};
static_assert(sizeof(MetalPreparedBatch) == sizeof(GfxPreparedBatch));

constexpr uint32_t kMetalBatchVertexStageBit = 1u << 25;
constexpr uint32_t kMetalBatchFragmentStageBit = 1u << 26;

// The bytes a batch's per-draw copies take when its first region leaves no
// room for the secondary size: one slot per command of the larger of the two
// sizes rounded up to 64, so the copies (slots of the per-draw size) always
// fit. 0 when it does not fit in 32 bits.
uint32_t GetMetalBatchReservation(uint32_t commandCount, uint32_t perDrawSize, uint32_t secondarySize);
