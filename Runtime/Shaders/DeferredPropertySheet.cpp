/*
 * Collects single shader values so that many can be added before the sheet's name and descriptor
 * arrays are rearranged once. Reserve looks for the value in the sheet, then in the pending list,
 * and otherwise grows the sheet's data and queues a descriptor. FlushPending then opens a gap at
 * the end of each kind's range and files the queued entries there. The data bytes stay put during
 * a flush, so the offsets in the descriptors remain valid.
 */
#include "Runtime/Shaders/DeferredPropertySheet.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

DeferredPropertySheet::DeferredPropertySheet(MemLabelId label) : m_Sheet(label), m_Pending(label)
{
}

int32_t DeferredPropertySheet::FindPending(int32_t name, ShaderPropertyKind kind) const
{
    for (size_t i = 0; i < m_Pending.size(); ++i)
        if (m_Pending[i].name == name && m_Pending[i].kind == kind)
            return static_cast<int32_t>(i);
    return -1;
}

uint8_t* DeferredPropertySheet::Reserve(FastPropertyName name, ShaderPropertyKind kind, bool color)
{
    if (kind != kShaderPropFloat && kind != kShaderPropVector && kind != kShaderPropMatrix)
        return nullptr;
    const int32_t position = m_Sheet.FindPropertyIndex(name, kind);
    if (position >= 0)
        return m_Sheet.m_Data.data() + m_Sheet.GetDataOffset(position);
    const int32_t pending = FindPending(name.index, kind);
    if (pending >= 0)
        return m_Sheet.m_Data.data() + (m_Pending[static_cast<size_t>(pending)].descriptor & kShaderPropDescOffsetMask);
    // The current end of the data becomes the new value's offset, so it has to be read before the
    // resize below.
    const size_t offset = m_Sheet.m_Data.size();
    const size_t bytes = GetShaderPropertyElementSize(kind);
    // Ending exactly at the limit is still accepted. A refusal returns before the sheet or the
    // pending list is changed.
    if (offset + bytes > kShaderPropMaxDataSize)
    {
        ErrorString(Format("Property (%s) does not fit into the property sheet: its data would end at byte %zu, past the limit of %u bytes.",
                           name.GetName(), offset + bytes, kShaderPropMaxDataSize)
                        .c_str());
        return nullptr;
    }
    // The offset sits in the low bits and an array size of 1 above it.
    uint32_t descriptor = static_cast<uint32_t>(offset) | (1u << kShaderPropDescArraySizeShift);
    if (color)
        descriptor |= kShaderPropDescColorFlag;
    m_Pending.push_back({kind, name.index, descriptor});
    m_Sheet.PlacesMoved();
    m_Sheet.m_Data.resize_initialized(offset + bytes);
    // The pointer is taken after the resize, which may reallocate; a later Reserve can likewise
    // invalidate it, so write the value first.
    return m_Sheet.m_Data.data() + offset;
}

void DeferredPropertySheet::FlushPending()
{
    if (m_Pending.empty())
        return;
    int32_t counts[kShaderPropKindCount] = {};
    for (const PendingAddition& addition : m_Pending)
        ++counts[addition.kind];
    m_Sheet.PlacesMoved();
    int32_t* bounds = m_Sheet.m_Bounds;
    const int32_t oldTotal = bounds[kShaderPropKindCount];
    const int32_t added = static_cast<int32_t>(m_Pending.size());
    m_Sheet.m_Names.resize_initialized(static_cast<size_t>(oldTotal + added));
    m_Sheet.m_Descs.resize_initialized(static_cast<size_t>(oldTotal + added));

    // Each kind's range moves up by the additions of the kinds below it;
    // moving the highest kind first, each from its end, never overwrites an
    // entry not yet moved.
    int32_t shift[kShaderPropKindCount];
    // With bounds 0, 2, 3 for two kinds, and one addition to the first and two to the second, the
    // shifts are 0 and 1. The entry at 2 moves to 3, the additions go to 2, 4 and 5, and the
    // bounds become 0, 3, 6.
    int32_t below = 0;
    for (int32_t kind = 0; kind < kShaderPropKindCount; ++kind)
    {
        shift[kind] = below;
        below += counts[kind];
    }
    for (int32_t kind = kShaderPropKindCount - 1; kind >= 0; --kind)
    {
        if (shift[kind] == 0)
            continue;
        for (int32_t i = bounds[kind + 1] - 1; i >= bounds[kind]; --i)
        {
            m_Sheet.m_Names[static_cast<size_t>(i + shift[kind])] = m_Sheet.m_Names[static_cast<size_t>(i)];
            m_Sheet.m_Descs[static_cast<size_t>(i + shift[kind])] = m_Sheet.m_Descs[static_cast<size_t>(i)];
        }
    }
    // The first free slot of each kind comes from the old bounds, so this must precede their
    // update.
    int32_t next[kShaderPropKindCount];
    for (int32_t kind = 0; kind < kShaderPropKindCount; ++kind)
        next[kind] = bounds[kind + 1] + shift[kind];
    for (int32_t kind = 1; kind <= kShaderPropKindCount; ++kind)
        bounds[kind] += shift[kind - 1] + counts[kind - 1];
    // Additions of one kind keep the order in which they were reserved.
    for (const PendingAddition& addition : m_Pending)
    {
        const size_t at = static_cast<size_t>(next[addition.kind]++);
        m_Sheet.m_Names[at] = addition.name;
        m_Sheet.m_Descs[at] = addition.descriptor;
    }
    m_Pending.clear();
}
