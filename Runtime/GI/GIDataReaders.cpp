/*
 * Turns the bytes of GI data files into kit structures allocated from the kit's allocator. Except
 * for visibility data, which is a bare length and payload, a reader checks the header, allocates a
 * zeroed object, reads its fixed part in place and then its blocks in file order. A failure part
 * way runs the matching free function on the half-filled object and answers null. Callers own what
 * a reader returns and give it back through the free function of the same kind.
 */
#include "Runtime/GI/GIDataReaders.h"

#include <cstring>
#include <cstddef>
#include <cstdio>

#include "Host/GIKit/GeoMemory.h"
#include "Runtime/GI/GIDataFiles.h"

using namespace Enlighten;

namespace
{
// Passed as both mask and bit, it makes the section test always succeed, which is how main blocks
// are read whatever the caller's mask.
constexpr uint32_t kAllSections = 0xFFFFFFFFu;

// Reads the raw bytes in host order.
template <class T> bool ReadValue(VeltoGeoStream& stream, T& value)
{
    return stream.Read(&value, sizeof(T), 1) == 1;
}

void Report(const char* reader, const char* what)
{
    char text[128];
    std::snprintf(text, sizeof(text), "%s failed : %s", reader, what);
    Geo::GeoLog(Geo::kGeoLogError, text);
}

// Magic and version: true when both are right; a wrong magic is reported.
bool ReadHeader(VeltoGeoStream& stream, int32_t version, const char* reader)
{
    uint32_t magic = 0;
    int32_t stored = 0;
    // A file too short to hold the magic is reported the same way as a wrong one.
    if (!ReadValue(stream, magic) || magic != kGIDataMagic)
    {
        Report(reader, "invalid data format");
        return false;
    }
    // A different version is refused without a message, so callers see only null.
    return ReadValue(stream, stored) && stored == version;
}

template <class T> T* AllocateObject(size_t alignment, const char* text)
{
    void* memory = GEO_ALIGNED_MALLOC(sizeof(T), alignment, text);
    if (memory == nullptr)
        return nullptr;
    // The zeroes matter for cleanup: when reading stops early, blocks not reached hold null
    // pointers instead of garbage for the free function.
    std::memset(memory, 0, sizeof(T));
    return static_cast<T*>(memory);
}
} // namespace

// Reads an eight-byte header of type, platform and length, then the payload if its section is
// wanted. On false the block may already own memory, which the caller releases through the
// object's free function.
bool ReadDataBlock(GIDataBlock& block, VeltoGeoStream& stream, uint32_t sectionMask, uint32_t sectionBit)
{
    block = GIDataBlock();
    uint16_t type = 0, platform = 0;
    int32_t length = 0;
    if (!ReadValue(stream, type) || !ReadValue(stream, platform) || !ReadValue(stream, length))
        return false;
    // A negative length is treated as an empty block.
    const uint64_t bytes = length > 0 ? static_cast<uint64_t>(length) : 0;
    // Tested before allocating, since a tiny file can state a length of up to 2,147,483,647 bytes.
    if (bytes > stream.GetRemaining())
    {
        // Longer than the rest of the file: nothing is allocated for it.
        stream.Seek(stream.GetPosition() + bytes);
        return false;
    }
    // An unwanted block is stepped over so that the next header lines up. It stays in its default
    // state, without even its type.
    if ((sectionMask & sectionBit) == 0)
    {
        stream.Seek(stream.GetPosition() + bytes);
        return true;
    }
    block.m_Type = type;
    block.m_Platform = platform;
    if (bytes == 0)
        return true;
    block.m_DataStart = GEO_ALIGNED_MALLOC(bytes, 16, "GIDataBlock");
    if (block.m_DataStart == nullptr)
        return false;
    // Set before the payload is read, so a nonzero length alone does not prove that the read
    // succeeded.
    block.m_Length = length;
    return stream.Read(block.m_DataStart, 1, bytes) == bytes;
}

void FreeDataBlock(GIDataBlock& block)
{
    GEO_ALIGNED_FREE(block.m_DataStart, "GIDataBlock");
    // Cleared so that the block no longer points at freed memory.
    block = GIDataBlock();
}

void FreeInputWorkspace(InputWorkspace* workspace)
{
    if (workspace == nullptr)
        return;
    // The blocks own separate allocations, so they go before the object that holds their pointers.
    FreeDataBlock(workspace->m_MainBlock);
    for (GIDataBlock& block : workspace->m_Blocks)
        FreeDataBlock(block);
    GEO_ALIGNED_FREE(workspace, "InputWorkspace");
}

void FreeRadSystemCore(RadSystemCore* core)
{
    if (core == nullptr)
        return;
    FreeDataBlock(core->m_MainBlock);
    for (GIDataBlock& block : core->m_Blocks)
        FreeDataBlock(block);
    GEO_ALIGNED_FREE(core, "RadSystemCore");
}

void FreeRadProbeSetCore(RadProbeSetCore* core)
{
    if (core == nullptr)
        return;
    for (GIDataBlock& block : core->m_Blocks)
        FreeDataBlock(block);
    GEO_ALIGNED_FREE(core, "RadProbeSetCore");
}

void FreeClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* data)
{
    if (data == nullptr)
        return;
    FreeDataBlock(data->m_MainBlock);
    FreeDataBlock(data->m_SecondBlock);
    GEO_ALIGNED_FREE(data, "ClusterAlbedoWorkspaceMaterialData");
}

void FreeVisibilityData(void* blob)
{
    GEO_ALIGNED_FREE(blob, "VisibilityData");
}

InputWorkspace* ReadInputWorkspace(VeltoGeoStream& stream, uint32_t sectionMask)
{
    const char* kName = "ReadInputWorkspace";
    if (!ReadHeader(stream, kInputWorkspaceVersion, kName))
        return nullptr;
    InputWorkspace* workspace = AllocateObject<InputWorkspace>(8, "InputWorkspace");
    if (workspace == nullptr)
        return nullptr;
    // The id starts with all bits set, and a successful read replaces it in full.
    std::memset(workspace->systemId, 0xFF, sizeof(workspace->systemId));
    bool ok = stream.Read(workspace->systemId, sizeof(workspace->systemId), 1) == 1;
    ok = ok && ReadDataBlock(workspace->m_MainBlock, stream, kAllSections, kAllSections);
    // Stops at the first failure, as the position of the next block is then unknown. A section
    // skipped by the mask is not a failure.
    for (size_t i = 0; ok && i < 3; ++i)
        ok = ReadDataBlock(workspace->m_Blocks[i], stream, sectionMask, kInputWorkspaceSectionBits[i]);
    // Runs before the success check, so it is also given objects whose later blocks were never
    // read.
    ConvertEndian(GeoEndian::kNative, *workspace);
    if (!ok || !stream.IsOk())
    {
        Report(kName, "corrupt data");
        FreeInputWorkspace(workspace);
        return nullptr;
    }
    return workspace;
}

RadSystemCore* ReadRadSystemCore(VeltoGeoStream& stream, uint32_t sectionMask)
{
    const char* kName = "ReadRadSystemCore";
    if (!ReadHeader(stream, kRadSystemCoreVersion, kName))
        return nullptr;
    RadSystemCore* core = AllocateObject<RadSystemCore>(8, "RadSystemCore");
    if (core == nullptr)
        return nullptr;
    InitRadSystemCore(*core);
    // Everything before the main block is read straight into the object, so the order and size of
    // those fields are the file format. Moving or adding one makes existing files unreadable.
    constexpr size_t kFixedPart = offsetof(RadSystemCore, m_MainBlock);
    bool ok = stream.Read(core, kFixedPart, 1) == 1;
    ok = ok && ReadDataBlock(core->m_MainBlock, stream, kAllSections, kAllSections);
    // The file keeps the three optional blocks in array order, and the bit table must follow the
    // same order.
    for (size_t i = 0; ok && i < 3; ++i)
        ok = ReadDataBlock(core->m_Blocks[i], stream, sectionMask, kRadSystemCoreSectionBits[i]);
    ConvertEndian(GeoEndian::kNative, *core);
    if (!ok || !stream.IsOk())
    {
        Report(kName, "corrupt data");
        FreeRadSystemCore(core);
        return nullptr;
    }
    return core;
}

RadProbeSetCore* ReadRadProbeSetCore(VeltoGeoStream& stream, uint32_t sectionMask)
{
    const char* kName = "ReadRadProbeSetCore";
    if (!ReadHeader(stream, kRadProbeSetCoreVersion, kName))
        return nullptr;
    // This object is aligned to 16 bytes, where the other structures ask for 8.
    RadProbeSetCore* core = AllocateObject<RadProbeSetCore>(16, "RadProbeSetCore");
    if (core == nullptr)
        return nullptr;
    InitRadProbeSetCore(*core);
    constexpr size_t kFixedPart = offsetof(RadProbeSetCore, m_Blocks);
    bool ok = stream.Read(core, kFixedPart, 1) == 1;
    // There is no unconditional main block here: all five follow the mask, so a mask of 0 gives a
    // core with its fixed part and five empty blocks.
    for (size_t i = 0; ok && i < 5; ++i)
        ok = ReadDataBlock(core->m_Blocks[i], stream, sectionMask, kRadProbeSetCoreSectionBits[i]);
    ConvertEndian(GeoEndian::kNative, *core);
    if (!ok || !stream.IsOk())
    {
        Report(kName, "corrupt data");
        FreeRadProbeSetCore(core);
        return nullptr;
    }
    return core;
}

ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(VeltoGeoStream& stream)
{
    const char* kName = "ReadClusterAlbedoWorkspaceMaterialData";
    if (!ReadHeader(stream, kClusterAlbedoWorkspaceMaterialDataVersion, kName))
        return nullptr;
    ClusterAlbedoWorkspaceMaterialData* data = AllocateObject<ClusterAlbedoWorkspaceMaterialData>(8, "ClusterAlbedoWorkspaceMaterialData");
    if (data == nullptr)
        return nullptr;
    std::memset(data->systemId, 0xFF, sizeof(data->systemId));
    bool ok = stream.Read(data->systemId, sizeof(data->systemId), 1) == 1;
    ok = ok && ReadDataBlock(data->m_MainBlock, stream, kAllSections, kAllSections);
    // Both blocks are mandatory, which is why this reader takes no section mask.
    ok = ok && ReadDataBlock(data->m_SecondBlock, stream, kAllSections, kAllSections);
    ConvertEndian(GeoEndian::kNative, *data);
    // A file cut short is refused like every other kind's, not handed on half read.
    if (!ok || !stream.IsOk())
    {
        Report(kName, "corrupt data");
        FreeClusterAlbedoWorkspaceMaterialData(data);
        return nullptr;
    }
    return data;
}

void* ReadVisibilityData(VeltoGeoStream& stream)
{
    int32_t length = 0;
    // With no magic or version to check, the length is the only test: it must be at least 1 and
    // fit in the rest of the file. A stated 12 with 11 bytes left is refused before anything is
    // allocated, and no failure here is logged.
    if (!ReadValue(stream, length) || length < 1 || static_cast<uint64_t>(length) > stream.GetRemaining())
        return nullptr;
    void* blob = GEO_ALIGNED_MALLOC(static_cast<size_t>(length), 16, "VisibilityData");
    if (blob == nullptr)
        return nullptr;
    if (stream.Read(blob, 1, static_cast<size_t>(length)) != static_cast<size_t>(length) || !stream.IsOk())
    {
        FreeVisibilityData(blob);
        return nullptr;
    }
    // The length is used here for the last time; the caller receives only the blob.
    ConvertEndian(GeoEndian::kNative, blob, length);
    return blob;
}
