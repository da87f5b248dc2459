/*
 * Keeps a copy of the buffer and offset at each slot of three stages and sends an encoder the span
 * that changed. Bind stores a binding and widens the stage's change ranges; Flush turns those
 * ranges into encoder calls and then empties them. Both work on the same tables, so a stored
 * binding reaches an encoder through a later Flush, not through Bind itself.
 */
#include "Runtime/GfxDevice/Metal/MetalBufferBindings.h"

#include <string>

#include "Runtime/Logging/LogAssert.h"

bool MetalBufferBindings::Bind(int stage, int slot, mtl::Buffer* buffer, uint64_t offset, bool flushNow)
{
    if (stage < 0 || stage >= kStageCount || slot < 0 || slot >= kSlotCount)
    {
        ErrorString(("Metal: buffer binding at stage " + std::to_string(stage) + ", slot " + std::to_string(slot) +
                     " is outside the binding table; nothing was bound")
                        .c_str());
        return false;
    }
    if (m_Buffers[stage][slot] != buffer)
    {
        m_Buffers[stage][slot] = buffer;
        m_Offsets[stage][slot] = offset;
        m_BufferChanges[stage].Add(slot);
        m_AnyChanges[stage].Add(slot);
        return flushNow;
    }
    // The buffer is the same here, so the buffer range stays untouched and Flush can still choose
    // the offset-only call.
    if (m_Offsets[stage][slot] != offset)
    {
        m_Offsets[stage][slot] = offset;
        m_AnyChanges[stage].Add(slot);
        return m_BufferChanges[stage].Empty() || flushNow;
    }
    return flushNow;
}

void MetalBufferBindings::Flush(int stage, mtl::RenderCommandEncoder* render, mtl::ComputeCommandEncoder* compute, bool hasSetBufferOffset)
{
    if (stage < 0 || stage >= kStageCount)
        return;
    Range& any = m_AnyChanges[stage];
    if (any.Empty())
        return;
    if ((stage == 0 && compute == nullptr) || (stage != 0 && render == nullptr))
        return;
    const int32_t first = any.first;
    // The range is a span, not a set: changes at slots 2 and 5 give first 2 and count 4, so slots
    // 3 and 4 are sent again with their stored values.
    const int32_t count = any.last - any.first + 1;
    const uint32_t index = static_cast<uint32_t>(first);
    // An offset-only call relies on the encoder already holding the slot's buffer, hence the test
    // that no buffer change is waiting.
    if (count == 1 && m_BufferChanges[stage].Empty() && hasSetBufferOffset)
    {
        const size_t offset = static_cast<size_t>(m_Offsets[stage][first]);
        if (stage == 0)
            compute->setBufferOffset(offset, index);
        else if (stage == 1)
            render->setVertexBufferOffset(offset, index);
        else
            render->setFragmentBufferOffset(offset, index);
    }
    else if (count == 1 || stage == 0)
    {
        // The compute encoder takes its slots one by one.
        for (int32_t slot = first; slot < first + count; ++slot)
        {
            const size_t offset = static_cast<size_t>(m_Offsets[stage][slot]);
            mtl::Buffer* buffer = m_Buffers[stage][slot];
            if (stage == 0)
                compute->setBuffer(buffer, offset, static_cast<uint32_t>(slot));
            else if (stage == 1)
                render->setVertexBuffer(buffer, offset, static_cast<uint32_t>(slot));
            else
                render->setFragmentBuffer(buffer, offset, static_cast<uint32_t>(slot));
        }
    }
    else
    {
        // Entry 0 belongs to slot first, not slot 0, to match the buffer pointer and the range
        // passed below.
        size_t offsets[kSlotCount];
        for (int32_t i = 0; i < count; ++i)
            offsets[i] = static_cast<size_t>(m_Offsets[stage][first + i]);
        const mtl::Buffer* const* buffers = &m_Buffers[stage][first];
        const mtl::Range range{static_cast<uint32_t>(first), static_cast<uint32_t>(count)};
        if (stage == 1)
            render->setVertexBuffers(buffers, offsets, range);
        else
            render->setFragmentBuffers(buffers, offsets, range);
    }
    // Since any is a reference, this empties the stored range itself.
    any = Range();
    m_BufferChanges[stage] = Range();
}

void MetalBufferBindings::Reset()
{
    *this = MetalBufferBindings();
}
