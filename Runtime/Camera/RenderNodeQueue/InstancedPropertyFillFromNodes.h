#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/InstancedProperties.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class ShaderPropertySheet;
struct RenderNode;

// Per-instance values of an instanced draw of render nodes: the batch the
// graphics layer builds and the fill that writes one chunk of it into the
// instancing buffers.

// 16 bytes. Slot 0 of an instance names its render node and the sub-mesh
// drawn; the others hold float4 values prepared for it.
struct InstancingSlot
{
    float values[4];

    static InstancingSlot ForNode(uint32_t nodeIndex, uint32_t subMeshIndex)
    {
        InstancingSlot slot{};
        std::memcpy(&slot.values[0], &nodeIndex, sizeof(nodeIndex));
        std::memcpy(&slot.values[1], &subMeshIndex, sizeof(subMeshIndex));
        return slot;
    }
    uint32_t GetNodeIndex() const { return Word(0); }
    uint32_t GetSubMeshIndex() const { return Word(1); }

private:
    uint32_t Word(int which) const
    {
        uint32_t word;
        std::memcpy(&word, &values[which], sizeof(word));
        return word;
    }
};
static_assert(sizeof(InstancingSlot) == 16, "slots are 16 bytes");

struct InstancingNodeBatch
{
    // Groups filled member by member even when contiguous: 0 for render
    // nodes.
    uint32_t unmergedGroupBits = 0;
    // slotsPerInstance slots per instance, instances in draw order.
    dynamic_array<InstancingSlot> slots;
    // 1, + 7 with any coefficient row (4-10) in the layout, + 1 with row 11,
    // + 2 with row 12 or 13.
    uint32_t slotsPerInstance = 1;
    uint32_t shSlot = 0;        // the seven coefficient vectors, rows 4-10
    uint32_t occlusionSlot = 0; // the probe-occlusion vector
    uint32_t lightmapSlot = 0;  // static, then dynamic lightmap scale-offset
    const RenderNode* nodes = nullptr;
};

// What an instanced fill reads from a sprite node: its colour and flips.
struct SpriteInstanceValues
{
    ColorRGBAf color;
    uint8_t flipX;
    uint8_t flipY;
};

// The sprite renderer's part of the fill: whether a node is drawn by the
// sprite node callbacks, with its values. Null until the sprites module is
// started: no node is a sprite node.
struct InstancedSpriteServices
{
    bool (*getSpriteInstanceValues)(const RenderNode& node, SpriteInstanceValues& values) = nullptr;
};
VELTO_SEAM(InstancedSpriteServices, GetInstancedSpriteServices, "")

// True when the render node of the chunk's first slot is a sprite node;
// otherwise logs the sprite warning with that node's renderer and answers
// false.
bool CheckInstancedSpriteRenderer(const InstancingSlot& firstSlot, const RenderNode* nodes);

// Writes instances first .. first + count - 1 of the batch into buffer
// elements 0 .. count - 1 (buffers[bufferIndex] is each buffer's
// CPU-visible memory). Ordinary values come from each renderer's own
// sheet, else the material's, else zeros; the built-in rows from the node
// (rendering layer, LOD fade, world matrices, sprite values) or from the
// batch's slots (light probes, occlusion, lightmap scale-offset).
void FillInstancedPropertiesFromNodes(const InstancedPropertyEntry* entries, size_t entryCount, uint32_t contiguousGroupBits,
                                      uint8_t* const* buffers, uint32_t first, uint32_t count, const ShaderPropertySheet& materialSheet,
                                      const InstancingNodeBatch& batch);
