/*
 * Turns GI objects into the bytes of their data files, the writing half of the format the readers
 * load. Block files go through PutHeader, then the fixed fields, then PutBlock for each block,
 * while the other kinds start directly with a length, size or count. Output is appended and out is
 * not cleared, and values are copied as they lie in memory, so the byte order is that of the
 * machine running this.
 */
#include "Runtime/GI/GIDataWriters.h"

#include <cstddef>
#include <cstring>

#include "Runtime/GI/GISceneDataLoading.h"

using namespace Enlighten;

namespace
{
void PutBytes(dynamic_array<uint8_t>& out, const void* bytes, size_t size)
{
    const uint8_t* from = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), from, from + size);
}

// Callers name T themselves, which fixes the field's width in the file whatever type the argument
// has.
template <class T> void PutValue(dynamic_array<uint8_t>& out, T value)
{
    PutBytes(out, &value, sizeof(T));
}

void PutHeader(dynamic_array<uint8_t>& out, int32_t version)
{
    PutValue<uint32_t>(out, kGIDataMagic);
    PutValue<int32_t>(out, version);
}

void PutBlock(dynamic_array<uint8_t>& out, const GIDataBlock& block)
{
    // A block without data is still written, with length 0, because the reader expects its header:
    // 8 bytes for an empty block, 20 for one with 12 bytes of data.
    const int32_t length = block.m_DataStart != nullptr && block.m_Length > 0 ? block.m_Length : 0;
    PutValue<uint16_t>(out, block.m_Type);
    PutValue<uint16_t>(out, block.m_Platform);
    PutValue<int32_t>(out, length);
    if (length > 0)
        PutBytes(out, block.m_DataStart, static_cast<size_t>(length));
}
} // namespace

void WriteInputWorkspace(const InputWorkspace& workspace, dynamic_array<uint8_t>& out)
{
    PutHeader(out, kInputWorkspaceVersion);
    PutBytes(out, workspace.systemId, sizeof(workspace.systemId));
    PutBlock(out, workspace.m_MainBlock);
    for (const GIDataBlock& block : workspace.m_Blocks)
        PutBlock(out, block);
}

void WriteRadSystemCore(const RadSystemCore& core, dynamic_array<uint8_t>& out)
{
    PutHeader(out, kRadSystemCoreVersion);
    // Copies the memory of all fields ahead of m_MainBlock in one piece. Adding, moving or
    // resizing one of them changes the file layout.
    PutBytes(out, &core, offsetof(RadSystemCore, m_MainBlock));
    PutBlock(out, core.m_MainBlock);
    for (const GIDataBlock& block : core.m_Blocks)
        PutBlock(out, block);
}

void WriteRadProbeSetCore(const RadProbeSetCore& core, dynamic_array<uint8_t>& out)
{
    PutHeader(out, kRadProbeSetCoreVersion);
    PutBytes(out, &core, offsetof(RadProbeSetCore, m_Blocks));
    for (const GIDataBlock& block : core.m_Blocks)
        PutBlock(out, block);
}

void WriteClusterAlbedoWorkspaceMaterialData(const ClusterAlbedoWorkspaceMaterialData& data, dynamic_array<uint8_t>& out)
{
    PutHeader(out, kClusterAlbedoWorkspaceMaterialDataVersion);
    PutBytes(out, data.systemId, sizeof(data.systemId));
    PutBlock(out, data.m_MainBlock);
    PutBlock(out, data.m_SecondBlock);
}

void WriteVisibilityData(const void* data, int32_t length, dynamic_array<uint8_t>& out)
{
    const int32_t stored = data != nullptr && length > 0 ? length : 0;
    PutValue<int32_t>(out, stored);
    if (stored > 0)
        PutBytes(out, data, static_cast<size_t>(stored));
}

void WriteRGBXTexture(int32_t width, int32_t height, const uint8_t* texels, dynamic_array<uint8_t>& out)
{
    // Missing texels or a size of zero or less become a 0 x 0 texture of 8 bytes. A 4 x 2 texture
    // takes 8 + 32 = 40 bytes.
    const bool any = texels != nullptr && width > 0 && height > 0;
    PutValue<int32_t>(out, any ? width : 0);
    PutValue<int32_t>(out, any ? height : 0);
    if (any)
        PutBytes(out, texels, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
}

void WriteGITexelIdMap(const GITexelIdMap& map, dynamic_array<uint8_t>& out)
{
    // Negative sizes are clamped before the cast, which would turn them into huge counts.
    const size_t count = static_cast<size_t>(map.width > 0 ? map.width : 0) * static_cast<size_t>(map.height > 0 ? map.height : 0);
    // The reader derives the texel count from the size, so a map that does not match is written as
    // 0 x 0: 4 x 4 with 15 texels, for example.
    const bool complete = count > 0 && map.texels.size() == count;
    PutValue<int32_t>(out, complete ? map.width : 0);
    PutValue<int32_t>(out, complete ? map.height : 0);
    if (complete)
        PutBytes(out, map.texels.data(), count * sizeof(uint32_t));
}

void WriteProbeSetPositions(const ProbeSetPositions& positions, dynamic_array<uint8_t>& out)
{
    // Three positions give the count and 48 bytes, 52 in all.
    PutValue<uint32_t>(out, static_cast<uint32_t>(positions.positions.size()));
    if (!positions.positions.empty())
        PutBytes(out, positions.positions.data(), positions.positions.size() * sizeof(Vector4f));
}
