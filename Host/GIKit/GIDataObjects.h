#pragma once

#include <cstdint>

// The kit's precomputed data objects as the engine reads them from GI data
// files: each a fixed part followed by data blocks. The fixed parts are the
// stand-in's own (README.md); the blocks hold what the stand-in solver uses.
namespace Enlighten
{
// The first four bytes of every data-block file, and the format versions.
constexpr uint32_t kGIDataMagic = 0xAD105174;
constexpr int32_t kClusterAlbedoWorkspaceMaterialDataVersion = 12;
constexpr int32_t kInputWorkspaceVersion = 17;
constexpr int32_t kRadSystemCoreVersion = 37;
constexpr int32_t kRadProbeSetCoreVersion = 40;

// One data block: its data (16-byte aligned, null when the length is below
// 1), its length in bytes, and the type and platform as stored.
struct GIDataBlock
{
    void* m_DataStart = nullptr;
    int32_t m_Length = 0;
    uint16_t m_Type = 0;
    uint16_t m_Platform = 0;
};
static_assert(sizeof(GIDataBlock) == 16);

// A system's cluster albedo material data: the system id, then the main and
// the second block.
struct ClusterAlbedoWorkspaceMaterialData
{
    uint8_t systemId[16];
    GIDataBlock m_MainBlock;
    GIDataBlock m_SecondBlock;
};
static_assert(sizeof(ClusterAlbedoWorkspaceMaterialData) == 48);

// A system's input workspace: the system id, the main block (the stand-in:
// the system's output width and height, int32 each), then the blocks of
// section bits 2, 8 and 16.
struct InputWorkspace
{
    uint8_t systemId[16];
    GIDataBlock m_MainBlock;
    GIDataBlock m_Blocks[3];
};
static_assert(sizeof(InputWorkspace) == 80);
constexpr uint32_t kInputWorkspaceSectionBits[3] = {2, 8, 16};

// A system's radiosity core. Fixed part: the system id, the output width and
// height (int32 each), 24 bytes kept zero. Then the main block and the
// blocks of section bits 8, 4 and 1.
struct RadSystemCore
{
    uint8_t systemId[16];
    int32_t m_OutputWidth;
    int32_t m_OutputHeight;
    uint8_t m_Reserved[24];
    GIDataBlock m_MainBlock;
    GIDataBlock m_Blocks[3];
};
static_assert(sizeof(RadSystemCore) == 112);
constexpr uint32_t kRadSystemCoreSectionBits[3] = {8, 4, 1};

// A probe set's radiosity core. Fixed part: the probe-set id, the probe
// count (int32), 172 bytes kept zero. Then the blocks of section bits 1, 8,
// 2, 4 and 16 (no main block).
struct alignas(16) RadProbeSetCore
{
    uint8_t probeSetId[16];
    int32_t m_NumProbes;
    uint8_t m_Reserved[172];
    GIDataBlock m_Blocks[5];
};
static_assert(sizeof(RadProbeSetCore) == 272);
constexpr uint32_t kRadProbeSetCoreSectionBits[5] = {1, 8, 2, 4, 16};

// The kit's initialisers of the two cores before they are read: every field
// zero, every block empty.
void InitRadSystemCore(RadSystemCore& core);
void InitRadProbeSetCore(RadProbeSetCore& core);

// The kit's byte-order conversion of a loaded object. Called with the
// native order it leaves the data as it is.
enum class GeoEndian
{
    kNative,
};
inline void ConvertEndian(GeoEndian, ClusterAlbedoWorkspaceMaterialData&) {}
inline void ConvertEndian(GeoEndian, InputWorkspace&) {}
inline void ConvertEndian(GeoEndian, RadSystemCore&) {}
inline void ConvertEndian(GeoEndian, RadProbeSetCore&) {}
inline void ConvertEndian(GeoEndian, void*, int32_t) {}
} // namespace Enlighten
