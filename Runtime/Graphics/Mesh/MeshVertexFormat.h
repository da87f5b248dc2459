#pragma once

#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Utilities/stl_allocator.h"

class GfxDevice;

constexpr uint32_t kVertexChannelMaskNormalTangentColor =
    1u << kVertexChannelNormal | 1u << kVertexChannelTangent | 1u << kVertexChannelColor;
constexpr uint32_t kVertexChannelMaskTexCoords = 0xFFu << kVertexChannelTexCoord0;
constexpr uint32_t kVertexChannelMaskBlend = 1u << kVertexChannelBlendWeights | 1u << kVertexChannelBlendIndices;

// The shared description of one channel table, with the device declarations
// made for it cached per class of requested channels. Formats live as long as
// their manager, so callers keep plain pointers.
class MeshVertexFormat
{
public:
    static constexpr int kDeclarationCacheSize = 16;

    explicit MeshVertexFormat(const VertexChannelsInfo& channels);

    const VertexChannelsInfo& GetChannels() const { return m_Channels; }
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    int GetStreamCount() const { return m_StreamCount; }
    // Highest stream + 1 among the format's channels in the mask; 0 for none.
    int GetStreamCount(uint32_t channelMask) const;

    // The slot a request's declaration is cached in (0 to 15), by what the
    // format lacks of it, and the channel mask that slot's declaration covers.
    int GetDeclarationCacheSlot(uint32_t requestedMask) const;
    uint32_t GetSlotChannelMask(int slot) const;

    // The device's declaration for the request: cached per slot, except with
    // an additional-streams format, whose declaration is made every time.
    VertexDeclaration* GetVertexDeclaration(GfxDevice& device, uint32_t requestedMask, const MeshVertexFormat* additional = nullptr);

    // The table a declaration for the mask is built from: the format's
    // channels, the additional format's in the streams after them, aliased
    // texture coordinates and the missing channels in a default stream.
    VertexChannelsInfo BuildDeclarationChannels(uint32_t channelMask, const MeshVertexFormat* additional) const;

    // Empties the declaration cache: the declarations belong to the device
    // that made them and go with it.
    void ForgetDeclarations();

private:
    VertexDeclaration* CreateVertexDeclaration(GfxDevice& device, uint32_t channelMask, const MeshVertexFormat* additional) const;

    VertexChannelsInfo m_Channels;
    VertexDeclaration* m_DeclarationCache[kDeclarationCacheSize];
    uint32_t m_ChannelMask;
    uint8_t m_StreamCount;
};

// Orders channel tables as seven 64-bit words.
struct VertexChannelsInfoLess
{
    bool operator()(const VertexChannelsInfo& a, const VertexChannelsInfo& b) const;
};

// One format per distinct channel table. Lookups and insertions run on the
// thread that prepares drawing; there is no lock.
class MeshVertexFormatManager
{
public:
    // The format of an equal table, made on first request. Never fails.
    MeshVertexFormat* GetMeshVertexFormat(const VertexChannelsInfo& channels);
    size_t GetFormatCount() const { return m_Formats.size(); }
    // Every format's ForgetDeclarations: for a process that destroys its
    // graphics device and makes another (the formats stay).
    void ForgetDeviceDeclarations();

private:
    using FormatMap = std::map<VertexChannelsInfo, MeshVertexFormat, VertexChannelsInfoLess,
                               stl_allocator<std::pair<const VertexChannelsInfo, MeshVertexFormat>, kMemGeometryId>>;
    FormatMap m_Formats;
};

// The runtime static "MeshVertexFormatManager" ("Managers"), made on first use.
MeshVertexFormatManager& GetMeshVertexFormatManager();

// Default vertex streams: what a draw adds for channels the mesh does not have.
bool NeedsDefaultVertexStream(uint32_t requestedMask, uint32_t providedMask);
// Appends the device's kind-0 default stream when one is needed.
void AddDefaultVertexStream(GfxDevice& device, VertexStreamSource* streams, uint32_t& streamCount, uint32_t vertexCount,
                            uint32_t requestedMask, uint32_t providedMask);
// Appends each default stream kind the missing channels read (kind 1 for
// Normal and Tangent with the separate-frame flag), once each.
void AddDefaultVertexStreams(GfxDevice& device, VertexStreamSource* streams, uint32_t& streamCount, uint32_t vertexCount,
                             uint32_t requestedMask, uint32_t providedMask, bool separateFrame);
uint32_t GetMissingDefaultChannels(uint32_t requestedMask, uint32_t providedMask);
// The declaration for a raw channel table, missing channels read from default
// streams opened from the first free stream on; device cache number 2.
VertexDeclaration* BuildDefaultChannelsDeclaration(const VertexChannelsInfo& channels, GfxDevice& device, uint32_t channelMask,
                                                   int firstFreeStream, bool separateFrame);
VertexChannelsInfo BuildDefaultChannelsTable(const VertexChannelsInfo& channels, uint32_t channelMask, int firstFreeStream,
                                             bool separateFrame);

// A fixed layout declared at static initialisation by the code that draws it,
// resolved to a shared format while graphics run.
struct StaticVertexFormatHandle
{
    enum Kind : uint8_t
    {
        kByChannelMask = 0,
        kByChannelTable = 1,
    };

    uint8_t kind;
    uint32_t channelMask;
    MeshVertexFormat* format; // null until graphics start and after shut-down
    VertexChannelsInfo channels;

    MeshVertexFormat* GetFormat() const { return format; }
};

constexpr int kMaxStaticVertexFormatHandles = 23;

// Register a handle for a mask (all channels in stream 0, default formats) or
// for an explicit table. Null once all handles are taken.
const StaticVertexFormatHandle* DeclareStaticVertexFormat(uint32_t channelMask);
const StaticVertexFormatHandle* DeclareStaticVertexFormatFromChannels(const VertexChannelsInfo& channels);
// Graphics start-up (after the device exists) and graphics shut-down.
void ResolveStaticVertexFormats();
void ClearStaticVertexFormats();
