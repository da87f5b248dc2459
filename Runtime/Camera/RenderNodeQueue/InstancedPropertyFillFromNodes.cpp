/*
 * Fills one chunk of instancing memory by walking the layout's entries in steps, where a step is a
 * single entry or a contiguous group written together. The step's data type and component count
 * are checked first, then ordinary entries read property sheets and built-in ones go to a writer
 * picked by component count and row. The writers take batch-wide instance numbers and share one
 * address calculation that turns them into chunk-relative elements. What no writer takes is logged
 * by name and its memory is left as it was, and the walk goes on with the next step.
 */
#include "Runtime/Camera/RenderNodeQueue/InstancedPropertyFillFromNodes.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

bool CheckInstancedSpriteRenderer(const InstancingSlot& firstSlot, const RenderNode* nodes)
{
    // Only the first instance decides about the warning, so a chunk logs at most one per sprite
    // entry instead of one per instance.
    const RenderNode& node = nodes[firstSlot.GetNodeIndex()];
    SpriteInstanceValues values;
    const auto get = GetInstancedSpriteServices().getSpriteInstanceValues;
    if (get != nullptr && get(node, values))
        return true;
    EmitLog("Instancing: Use SpriteColor or SpriteFlip for renderers that are not sprite renderers. Values are undefined.",
            kLogModeScriptingWarning, __FILE__, __LINE__, node.instanceID);
    return false;
}

namespace
{
// The sheet an instance reads and the hash that groups it into runs. Without a sheet the hash is
// 0, so neighbouring nodes that have none share a run.
struct SheetRecord
{
    const ShaderPropertySheet* sheet;
    uint32_t layoutHash;
};

// Resolves either form of propertySheets, the single sheet or the per-material list, to the sheet
// for one sub-mesh.
SheetRecord RecordOf(const RenderNode& node, uint32_t subMeshIndex)
{
    if ((node.propertySheetInfo & kRenderNodePropertySheetList) == 0)
    {
        const auto* sheet = static_cast<const ShaderPropertySheet*>(node.propertySheets);
        return {sheet, sheet != nullptr ? node.propertySheetValue : 0u};
    }
    // Widened to signed 64 bits so that a sub-mesh below the node's first one gives a negative
    // entry instead of a huge index. With first sub-mesh 5 and 2 materials, sub-mesh 6 is entry 1,
    // while 3 gives -2 and 7 gives 2, both of which mean no sheet.
    const int64_t entry = static_cast<int64_t>(subMeshIndex) - node.staticBatchFirstSubMesh;
    if (node.propertySheets == nullptr || entry < 0 || entry >= node.materialCount)
        return {nullptr, 0};
    const RenderNodePropertySheet& record = static_cast<const RenderNodePropertySheet*>(node.propertySheets)[entry];
    return {record.sheet, record.sheet != nullptr ? record.layoutHash : 0u};
}

// The inputs of one fill call, with the writers as its methods. It holds pointers and references
// only, so it must not outlive the call's arguments.
struct NodeFill
{
    uint8_t* const* buffers;
    uint32_t first;
    uint32_t count;
    const ShaderPropertySheet& material;
    const InstancingNodeBatch& batch;

    // Instances lie slotsPerInstance apart: with 8 slots each, instance 3 starts at slot 24. The
    // first slot of each names the node, which is why Node and Record go through here.
    const InstancingSlot* Slots(uint32_t instance) const { return &batch.slots[static_cast<size_t>(instance) * batch.slotsPerInstance]; }
    const RenderNode& Node(uint32_t instance) const { return batch.nodes[Slots(instance)->GetNodeIndex()]; }
    uint8_t* Member(const InstancedPropertyEntry& entry, uint32_t instance) const
    {
        // The batch index is made relative to the chunk: with first = 4 and a stride of 64,
        // instance 5 lands 64 bytes past the entry's offset.
        return buffers[entry.bufferIndex] + entry.offset + static_cast<size_t>(instance - first) * entry.stride;
    }
    SheetRecord Record(uint32_t instance) const { return RecordOf(Node(instance), Slots(instance)->GetSubMeshIndex()); }

    // Fits a value of one size to an entry of another by way of a zeroed buffer. A 2-float value
    // for a 4-component entry gets two trailing zeros, and a longer value is cut to the entry's
    // components.
    static void Write(uint8_t* destination, const InstancedPropertyEntry& entry, const float* element, uint32_t elementFloats)
    {
        float values[32] = {};
        const uint32_t components = std::min<uint32_t>(entry.componentCount, 32);
        std::memcpy(values, element, std::min(components, elementFloats) * sizeof(float));
        WriteInstancedComponents(destination, entry.GetDataType(), values, components);
    }

    // Runs of instances whose sheets share a layout hash look the name up
    // once and read each instance's own sheet at the offset found.
    void Ordinary(const InstancedPropertyEntry& entry) const
    {
        const InstancedShape shape = entry.GetShape();
        const uint32_t floats = GetInstancedShapeFloats(shape);
        const uint32_t end = first + count;
        uint32_t i = first;
        while (i < end)
        {
            // The instance that opens a run; its sheet stands for the layout of all that follow
            // with the same hash.
            const SheetRecord head = Record(i);
            // The result's where selects the source: 0 the instance's own sheet, 1 the material,
            // anything else zeros.
            const InstancedPropertyValue found = FindInstancedPropertyValue(entry.name, shape, head.sheet, material);
            // Neither the material's value nor the zeros depend on the instance, so one pointer
            // serves the whole run. The zeros are later passed as 32 floats, which leaves the
            // entry's component count as the only limit.
            const float* materialValue = found.where == 1 ? material.GetValueAtOffset<float>(found.offset) : kInstancedZeros;
            do
            {
                if (found.where == 0)
                {
                    // The sheet is fetched again for each instance because a run shares offsets,
                    // not values. After the break below, i has not moved, so the same instance
                    // heads the next run and gets its own lookup.
                    const SheetRecord own = Record(i);
                    // Equal layout hashes of different layouts would put the
                    // offset outside this sheet: such a sheet starts a run.
                    if (own.sheet == nullptr || static_cast<size_t>(found.offset) + floats * sizeof(float) > own.sheet->GetDataSize())
                        break;
                    Write(Member(entry, i), entry, own.sheet->GetValueAtOffset<float>(found.offset), floats);
                }
                else
                    Write(Member(entry, i), entry, materialValue, found.where == 1 ? floats : 32);
                ++i;
            } while (i < end && Record(i).layoutHash == head.layoutHash);
        }
    }

    // count vectors from slot index `slot` of every instance.
    void FromSlots(const InstancedPropertyEntry& entry, uint32_t slot, uint32_t vectors) const
    {
        // Keeps the read inside the instance's own slots: with 8 slots, slot 7 with one vector
        // passes, and slot 8 would reach into the next instance.
        if (slot + vectors > batch.slotsPerInstance)
            return;
        // Slots are exactly four floats with no padding, so several vectors read as one run of
        // floats: 3 vectors are 12 components.
        for (uint32_t i = first; i < first + count; ++i)
            WriteInstancedComponents(Member(entry, i), entry.GetDataType(), Slots(i)[slot].values, 4 * vectors);
    }

    void RenderingLayer(const InstancedPropertyEntry& entry) const
    {
        // The mask's bits are copied unchanged although the entry is typed float; converting the
        // number would round masks that need more than 24 bits.
        for (uint32_t i = first; i < first + count; ++i)
            std::memcpy(Member(entry, i), &Node(i).renderingLayerMask, sizeof(uint32_t));
    }

    void LODFade(const InstancedPropertyEntry& entry) const
    {
        for (uint32_t i = first; i < first + count; ++i)
        {
            // The sign is dropped, then the second component is the fade rounded down to
            // sixteenths and held at 15/16. A fade of -0.3 gives 0.3 and floor(4.8) / 16 = 0.25; a
            // fade of 1 gives 1 and 0.9375.
            const float fade = std::fabs(Node(i).lodFade);
            const float values[2] = {fade, std::min(std::floor(16.0f * fade), 15.0f) / 16.0f};
            WriteInstancedComponents(Member(entry, i), entry.GetDataType(), values, 2);
        }
    }

    // which: 1 flip, 2 colour, 3 flip then colour.
    void Sprite(const InstancedPropertyEntry& entry, int which) const
    {
        // When the first node is not a sprite the whole chunk is skipped for this entry. Builtin
        // still answers true, so the sprite warning is not followed by an unhandled one.
        if (!CheckInstancedSpriteRenderer(*Slots(first), batch.nodes))
            return;
        const auto get = GetInstancedSpriteServices().getSpriteInstanceValues;
        for (uint32_t i = first; i < first + count; ++i)
        {
            SpriteInstanceValues sprite;
            // A later node that is not a sprite is passed over alone, leaving its element
            // unwritten while the rest of the chunk is filled.
            if (get == nullptr || !get(Node(i), sprite))
                continue;
            float values[6];
            uint32_t n = 0;
            if (which & 1)
            {
                // Maps the flag to a scale factor: 0 gives 1, any other value gives -1.
                values[n++] = 1.0f - 2.0f * static_cast<float>(sprite.flipX != 0);
                values[n++] = 1.0f - 2.0f * static_cast<float>(sprite.flipY != 0);
            }
            if (which & 2)
            {
                values[n++] = sprite.color.r;
                values[n++] = sprite.color.g;
                values[n++] = sprite.color.b;
                values[n++] = sprite.color.a;
            }
            WriteInstancedComponents(Member(entry, i), entry.GetDataType(), values, n);
        }
    }

    // which: 1 the world matrix, 2 its inverse, 3 both.
    void WorldMatrices(const InstancedPropertyEntry& entry, int which) const
    {
        for (uint32_t i = first; i < first + count; ++i)
        {
            const Matrix4x4f& world = Node(i).worldMatrix;
            float values[32];
            uint32_t n = 0;
            if (which & 1)
            {
                std::memcpy(values, world.GetPtr(), 16 * sizeof(float));
                n += 16;
            }
            // The inverse goes behind whatever is already there: at float 16 when both are wanted,
            // at float 0 when it is alone.
            if (which & 2)
            {
                Matrix4x4f inverse;
                Matrix4x4f::InvertAffine(world, inverse);
                std::memcpy(values + n, inverse.GetPtr(), 16 * sizeof(float));
                n += 16;
            }
            WriteInstancedComponents(Member(entry, i), kInstancedDataFloat, values, n);
        }
    }

    // The built-in writers; false when the row has none for (type, c).
    bool Builtin(const InstancedPropertyEntry& entry, uint32_t c, bool merged) const
    {
        // The count c belongs to the step, not the entry: a merged group arrives as its first
        // member with the members' components added up, so flip and colour together are 2 + 4 = 6.
        const uint32_t k = entry.builtinIndex;
        const bool isFloat = entry.GetDataType() == kInstancedDataFloat;
        switch (c)
        {
        case 1:
            // The comma expression runs the void writer and then yields true, here and in the
            // cases below.
            if (isFloat && k == kInstancedRenderingLayer)
                return RenderingLayer(entry), true;
            return false;
        case 2:
            if (isFloat && k == kInstancedLODFade)
                return LODFade(entry), true;
            if (k == kInstancedSpriteFlip && !merged)
                return Sprite(entry, 1), true;
            return false;
        case 4:
            if (k == kInstancedSpriteColor)
                return Sprite(entry, 2), true;
            // The seven coefficient rows are consecutive and lie in the slots in the same order,
            // so the row's distance from the first is its slot offset, 0 to 6.
            if (k >= kInstancedSHAr && k <= kInstancedSHC)
                return FromSlots(entry, batch.shSlot + (k - kInstancedSHAr), 1), true;
            if (k == kInstancedProbesOcclusion)
                return FromSlots(entry, batch.occlusionSlot, 1), true;
            if (isFloat && (k == kInstancedLightmapST || k == kInstancedDynamicLightmapST))
                return FromSlots(entry, batch.lightmapSlot + (k - kInstancedLightmapST), 1), true;
            return false;
        case 6:
            if (k == kInstancedSpriteFlip && merged)
                return Sprite(entry, 3), true;
            return false;
        case 8:
            if (isFloat && k == kInstancedLightmapST && merged)
                return FromSlots(entry, batch.lightmapSlot, 2), true;
            return false;
        case 12:
            // Merged coefficients come as two groups: these three vectors, then the four from
            // shSlot + 3 in the 16-component case, seven in all.
            if (k == kInstancedSHAr && merged)
                return FromSlots(entry, batch.shSlot, 3), true;
            return false;
        case 16:
            if (k == kInstancedSHBr && merged)
                return FromSlots(entry, batch.shSlot + 3, 4), true;
            // Three rows meet at 16 components, so the row and the merged flag have to tell a lone
            // matrix from the coefficient group.
            if (isFloat && !merged && k == kInstancedObjectToWorld)
                return WorldMatrices(entry, 1), true;
            if (isFloat && !merged && k == kInstancedWorldToObject)
                return WorldMatrices(entry, 2), true;
            return false;
        case 32:
            if (isFloat && merged && k == kInstancedObjectToWorld)
                return WorldMatrices(entry, 3), true;
            return false;
        default:
            return false;
        }
    }
};

// Whether (type, c) is a listed pair; ordinaryWrites: whether an ordinary
// entry of it takes the ordinary rule (32 components do not).
bool IsListedPair(InstancedDataType type, uint32_t c, bool& ordinaryWrites)
{
    // Set even for a pair that is not listed; the caller looks at it only after a true answer.
    ordinaryWrites = c != 32;
    switch (type)
    {
    case kInstancedDataInt:
        return c >= 1 && c <= 4;
    case kInstancedDataHalf:
        return c == 1 || c == 2 || c == 3 || c == 4 || c == 6 || c == 8 || c == 12 || c == 16 || c == 32;
    default:
        return (c >= 1 && c <= 4) || c == 6 || c == 8 || c == 12 || c == 16 || c == 32;
    }
}
} // namespace

void FillInstancedPropertiesFromNodes(const InstancedPropertyEntry* entries, size_t entryCount, uint32_t contiguousGroupBits,
                                      uint8_t* const* buffers, uint32_t first, uint32_t count, const ShaderPropertySheet& materialSheet,
                                      const InstancingNodeBatch& batch)
{
    // Needed before any writer runs, because Sprite reads the first instance's slot without
    // looking at the count.
    if (count == 0)
        return;
    const NodeFill fill{buffers, first, count, materialSheet, batch};
    size_t position = 0;
    while (position < entryCount)
    {
        // A step may use up several entries, so the position comes from the step and is moved on
        // before any of the continues below.
        const InstancedEntryStep step = StepInstancedEntries(entries, entryCount, position, contiguousGroupBits, batch.unmergedGroupBits);
        position = step.next;
        const InstancedPropertyEntry& entry = *step.entry;
        bool ordinaryWrites = false;
        if (!IsListedPair(entry.GetDataType(), step.componentCount, ordinaryWrites))
        {
            if (step.componentCount == 32)
                LogInstancedPropertyUnhandled(entry.name);
            else
                LogInstancedPropertyIgnored(entry.name);
            continue;
        }
        if (entry.builtinIndex == kInstancedNotBuiltin)
        {
            if (ordinaryWrites)
                fill.Ordinary(entry);
            else
                LogInstancedPropertyUnhandled(entry.name);
            continue;
        }
        // Built-in rows have no fallback to the sheets: a row without a writer for this type and
        // count is only logged.
        if (!fill.Builtin(entry, step.componentCount, step.memberCount > 1))
            LogInstancedPropertyUnhandled(entry.name);
    }
}
