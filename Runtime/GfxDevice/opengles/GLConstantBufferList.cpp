/*
 * Keeps CPU copies of constant buffers in records found by a 64-bit key, and brings the GL buffers
 * and indexed uniform bindings in line with them on demand. Edits touch only the CPU side: they
 * mark a record dirty or change its binding point, and advance m_Generation. UploadAndBind later
 * uploads dirty records and binds those with a binding point, or returns at once when the
 * generation, arguments and GL state match a pass that changed nothing.
 */
#include "Runtime/GfxDevice/opengles/GLConstantBufferList.h"

#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

int GLConstantBufferList::FindIndex(uint64_t key) const
{
    for (size_t index = 0; index < m_Entries.size(); ++index)
        if (m_Entries[index].key == key)
            return static_cast<int>(index);
    return -1;
}

// The low 32 bits of a key are the id, so entries may share an id and differ in the upper half;
// the first one with a binding point wins.
int GLConstantBufferList::FindBound(uint32_t id) const
{
    for (size_t index = 0; index < m_Entries.size(); ++index)
        if (static_cast<uint32_t>(m_Entries[index].key) == id && m_Entries[index].record->bindingPoint >= 0)
            return static_cast<int>(index);
    return -1;
}

int GLConstantBufferList::FindOrCreate(uint64_t key, const void* data, uint32_t size)
{
    const int existing = FindIndex(key);
    if (existing >= 0)
    {
        Record& record = *m_Entries[existing].record;
        if (data != nullptr)
        {
            // The length is the record's own size, not the size argument, so data must hold at
            // least that many bytes.
            std::memcpy(record.data, data, record.size);
            record.dirty = true;
            ++m_Generation;
        }
        return existing;
    }
    // Each record has its own allocation, so pointers to it, such as the eyes links, survive
    // growth of m_Entries.
    void* memory = VELTO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(Record), alignof(Record));
    Record* record = new (memory) Record();
    record->size = size;
    // A zero size still allocates one byte.
    record->data = static_cast<uint8_t*>(VELTO_MALLOC(kMemGfxDevice, size > 0 ? size : 1));
    if (data != nullptr)
        std::memcpy(record->data, data, size);
    else
        std::memset(record->data, 0, size);
    record->buffer = GetBufferPool().Acquire(size, kGLBufferConstant, false);
    // Zero-filled records start dirty too, so the first pass that uses them uploads defined
    // contents.
    record->dirty = true;
    m_Entries.push_back(Entry{key, record});
    ++m_Generation;
    return static_cast<int>(m_Entries.size() - 1);
}

void GLConstantBufferList::SetBindingPoint(int index, int point)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Entries.size())
        return;
    // A negative point unbinds the entry, since binding passes skip it.
    m_Entries[index].record->bindingPoint = static_cast<int16_t>(point);
    ++m_Generation;
}

// Moves only the first entry found at the old point; without a match the generation stays
// unchanged.
void GLConstantBufferList::MoveBinding(int from, int to)
{
    for (Entry& entry : m_Entries)
        if (entry.record->bindingPoint == from)
        {
            entry.record->bindingPoint = static_cast<int16_t>(to);
            ++m_Generation;
            return;
        }
}

void GLConstantBufferList::ClearBindings()
{
    for (Entry& entry : m_Entries)
        entry.record->bindingPoint = -1;
    ++m_Generation;
}

bool GLConstantBufferList::UpdateConstants(int index, uint32_t offset, const void* data, uint32_t size)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Entries.size())
        return false;
    Record& record = *m_Entries[index].record;
    // Offsets come from the reflection of loaded shaders: never write past
    // the CPU copy.
    if (static_cast<uint64_t>(offset) + size > record.size)
    {
        ErrorString(Format("Constant buffer update out of range: offset %u, size %u, buffer size %u", offset, size,
                           record.size)
                        .c_str());
        return false;
    }
    uint8_t* target = record.data + offset;
    // Equal contents return true without dirtying the record, which spares an upload and keeps the
    // settled state. Going through memcpy lets the four-byte case work at unaligned offsets.
    if (size == 4)
    {
        uint32_t current, incoming;
        std::memcpy(&current, target, 4);
        std::memcpy(&incoming, data, 4);
        if (current == incoming)
            return true;
    }
    else if (std::memcmp(target, data, size) == 0)
        return true;
    std::memcpy(target, data, size);
    record.dirty = true;
    ++m_Generation;
    return true;
}

// All three variants must already exist with the same size, otherwise nothing is linked. The links
// are plain pointers to records owned by this list.
void GLConstantBufferList::LinkStereoVariants(uint32_t idA, uint32_t idB, uint32_t idCombined, uint32_t size)
{
    const int a = FindIndex(MakeKey(idA, size));
    const int b = FindIndex(MakeKey(idB, size));
    const int combined = FindIndex(MakeKey(idCombined, size));
    if (a < 0 || b < 0 || combined < 0)
        return;
    Record& record = *m_Entries[combined].record;
    record.eyes[0] = m_Entries[a].record;
    record.eyes[1] = m_Entries[b].record;
    ++m_Generation;
}

void GLConstantBufferList::UploadAndBind(int eye, bool skipEqual)
{
    const GLApi* api = gActiveGLApi;
    const Settled& settled = m_Settled;
    // For example, a pass starting at generation 7 that uploads one buffer ends at 8 and does not
    // settle. The next starts at 8, uploads nothing and settles if the binding stamp holds still;
    // the third returns here.
    if (settled.valid && settled.generation == m_Generation && settled.eye == eye && settled.skipEqual == skipEqual && settled.api == api &&
        api != nullptr && api->IsCacheValid() && settled.bindingStamp == api->GetIndexedBindingStamp())
        return;
    UploadAndBindAll(eye, skipEqual);
}

void GLConstantBufferList::UploadAndBindAll(int eye, bool skipEqual)
{
    const GLApi* api = gActiveGLApi;
    const uint64_t bindingStamp = api != nullptr ? api->GetIndexedBindingStamp() : 0;
    const uint64_t generation = m_Generation;
    const bool stereoEye = eye == 0 || eye == 1;
    for (Entry& entry : m_Entries)
    {
        Record& record = *entry.record;
        // With skipEqual, a combined record whose eyes share one record is neither uploaded nor
        // bound for a single eye.
        if (stereoEye && skipEqual && record.eyes[0] != nullptr && record.eyes[0] == record.eyes[1])
            continue;
        // The eye's record supplies the data and buffer, while the binding point still comes from
        // the combined record. Without a link, or for an eye other than 0 or 1, the record serves
        // itself.
        Record& used = stereoEye && record.eyes[eye] != nullptr ? *record.eyes[eye] : record;
        if (used.dirty)
        {
            GLBufferPool& pool = GetBufferPool();
            // A buffer still in flight is exchanged for another from the pool, so the upload does
            // not overwrite contents that pending GPU work may read.
            if (used.buffer->InFlight())
            {
                pool.Release(used.buffer);
                used.buffer = pool.Acquire(used.size, kGLBufferConstant, false);
            }
            used.buffer->Upload(0, used.size, used.data);
            used.dirty = false;
            ++m_Generation;
        }
        if (record.bindingPoint >= 0)
            gActiveGLApi->BindBufferBase(kGLIndexedUniform, record.bindingPoint, used.buffer->name);
    }
    // Settled when nothing was uploaded or bound anew: the same call then
    // finds everything as it leaves it.
    m_Settled.valid = api != nullptr && api == gActiveGLApi && api->IsCacheValid() && m_Generation == generation &&
                      api->GetIndexedBindingStamp() == bindingStamp;
    m_Settled.eye = eye;
    m_Settled.skipEqual = skipEqual;
    m_Settled.generation = generation;
    m_Settled.api = api;
    m_Settled.bindingStamp = bindingStamp;
}

void GLConstantBufferList::MarkUsed()
{
    for (Entry& entry : m_Entries)
        if (entry.record->bindingPoint >= 0)
            entry.record->buffer->MarkUsed();
}

// Buffers go back to the pool, and placement-constructed records need an explicit destructor call
// before their memory is freed.
void GLConstantBufferList::Clear()
{
    for (Entry& entry : m_Entries)
    {
        Record* record = entry.record;
        VELTO_FREE(kMemGfxDevice, record->data);
        if (record->buffer != nullptr)
            GetBufferPool().Release(record->buffer);
        record->~Record();
        VELTO_FREE(kMemGfxDevice, record);
    }
    m_Entries.clear();
    // Advancing the generation keeps an earlier settled pass from matching the emptied list.
    ++m_Generation;
}
