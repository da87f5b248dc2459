/*
 * Switches a mesh's index buffer between 16-bit and 32-bit indices. Each index is widened or
 * narrowed through a temporary array, then the sub-meshes' byte offsets are rescaled to match and
 * the indices are marked dirty. Both refusals return false before any data changes.
 */
#include <cstring>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"

bool Mesh::SetIndexFormat(int format)
{
    CheckOrReturnValue(format == kIndexFormatUInt16 || format == kIndexFormatUInt32, false, "Mesh index format is neither 16 nor 32 bits");
    if (format == m_SharedMeshData->m_IndexFormat)
        return true;
    // The limit is one past the largest uint16_t, so the narrowing cast below loses nothing.
    if (format == kIndexFormatUInt16 && !CheckIndicesBelow(0x10000))
    {
        ErrorStringObject("Mesh index format cannot be 16 bits: some indices are above 65535", GetInstanceID());
        return false;
    }
    Unshare();
    SharedMeshData& shared = *m_SharedMeshData;
    const size_t count = shared.m_IndexBuffer.size() / shared.GetIndexSize();
    dynamic_array<uint8_t> rewritten(kMemMesh);
    rewritten.resize_uninitialized(count * GetIndexFormatSize(format));
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t index = 0;
        if (shared.m_IndexFormat == kIndexFormatUInt32)
            std::memcpy(&index, shared.m_IndexBuffer.data() + i * 4, 4);
        else
        {
            uint16_t narrow = 0;
            std::memcpy(&narrow, shared.m_IndexBuffer.data() + i * 2, 2);
            index = narrow;
        }
        if (format == kIndexFormatUInt32)
            std::memcpy(rewritten.data() + i * 4, &index, 4);
        else
        {
            const uint16_t narrow = static_cast<uint16_t>(index);
            std::memcpy(rewritten.data() + i * 2, &narrow, 2);
        }
    }
    // firstByte counts bytes, so it is converted by way of an index number: byte 12 at 2 bytes an
    // index is index 6, which becomes byte 24 at 4 bytes. The old size has to be read before
    // m_IndexFormat changes.
    const uint32_t oldSize = shared.GetIndexSize();
    for (SubMesh& subMesh : shared.m_SubMeshes)
        subMesh.firstByte = subMesh.firstByte / oldSize * GetIndexFormatSize(format);
    shared.m_IndexBuffer.assign(rewritten.data(), rewritten.data() + rewritten.size());
    shared.m_IndexFormat = format;
    NotifyChanged(kDirtyIndexData, false);
    return true;
}
