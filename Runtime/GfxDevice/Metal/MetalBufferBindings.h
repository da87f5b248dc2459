#pragma once

#include <cstdint>

#include "Host/Metal/Metal.h"

// The buffer bindings of the compute (0), vertex (1) and fragment (2)
// stages: 31 slots each with a buffer and a byte offset, and per stage the
// slots whose buffer changed and the slots whose buffer or offset changed
// since the last flush. A flush sends the changed range in one call, or only
// the offset when one slot's offset alone changed and the encoder can.
class MetalBufferBindings
{
public:
    static constexpr int kStageCount = 3;
    static constexpr int kSlotCount = 31;

    struct Range
    {
        int32_t first = -1;
        int32_t last = 0;
        bool Empty() const { return first < 0; }
        void Add(int32_t slot)
        {
            first = Empty() ? slot : (slot < first ? slot : first);
            last = slot > last ? slot : last;
        }
    };

    // True when the stage should be flushed now: only its offset changed and
    // no buffer object is waiting, or flushNow. A slot or stage out of range
    // is refused with an error.
    bool Bind(int stage, int slot, mtl::Buffer* buffer, uint64_t offset, bool flushNow);
    // Sends the stage's changed slots to the encoder (render for stages 1 and
    // 2, compute for 0; none: the ranges are kept) and empties its ranges.
    void Flush(int stage, mtl::RenderCommandEncoder* render, mtl::ComputeCommandEncoder* compute, bool hasSetBufferOffset);
    // Every slot null with offset 0, the ranges empty.
    void Reset();

    mtl::Buffer* Buffer(int stage, int slot) const { return m_Buffers[stage][slot]; }
    uint64_t Offset(int stage, int slot) const { return m_Offsets[stage][slot]; }
    const Range& BufferChanges(int stage) const { return m_BufferChanges[stage]; }
    const Range& AnyChanges(int stage) const { return m_AnyChanges[stage]; }

private:
    mtl::Buffer* m_Buffers[kStageCount][kSlotCount] = {};
    uint64_t m_Offsets[kStageCount][kSlotCount] = {};
    Range m_BufferChanges[kStageCount];
    Range m_AnyChanges[kStageCount];
};
