/*
 * Maps vertex channel layouts to device vertex declarations and fills in for channels that a draw
 * asks for but a mesh lacks. A manager keeps one format object per distinct layout, and each
 * format caches its declarations in slots chosen by which channels are missing. A missing channel
 * borrows another texture coordinate or reads a default stream, so the functions that append
 * streams and those that build declarations must number the streams alike. Statically declared
 * formats are recorded first and get their format object later, when they are resolved against the
 * manager.
 */
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
constexpr int kMeshFormatDeclarationCache = 0;
constexpr int kDefaultChannelsDeclarationCache = 2;

// Masks for the first two and the first four texture coordinates; they rely on those channels
// having consecutive numbers.
constexpr uint32_t kTexCoords01 = 0x3u << kVertexChannelTexCoord0;
constexpr uint32_t kTexCoords03 = 0xFu << kVertexChannelTexCoord0;

bool IsTexCoordChannel(int channel)
{
    return channel >= kVertexChannelTexCoord0 && channel <= kVertexChannelTexCoord7;
}

// Where a missing channel reads the kind-0 default stream: four Color bytes
// each for Normal, Tangent and Color, the zero texture coordinates for the rest.
ChannelInfo DefaultColorStreamEntry(int channel, int stream)
{
    uint8_t offset = 12;
    if (channel == kVertexChannelNormal)
        offset = 0;
    else if (channel == kVertexChannelTangent)
        offset = 4;
    else if (channel == kVertexChannelColor)
        offset = 8;
    return {static_cast<uint8_t>(stream), offset, kVertexFormatColor, 4};
}

// The normal takes three floats, 12 bytes, so the tangent's four floats start at offset 12. The
// function is used for these two channels alone.
ChannelInfo DefaultFloatStreamEntry(int channel, int stream)
{
    if (channel == kVertexChannelNormal)
        return {static_cast<uint8_t>(stream), 0, kVertexFormatFloat, 3};
    return {static_cast<uint8_t>(stream), 12, kVertexFormatFloat, 4};
}

// Gives the highest stream number in use plus one, not the number of streams in use: channels on
// streams 0 and 2 give 3. With no matching channel the result is 0.
int HighestStreamPlusOne(const VertexChannelsInfo& channels, uint32_t mask)
{
    int count = 0;
    for (int i = 0; i < kVertexChannelCount; ++i)
        if ((mask >> i & 1) && IsChannelPresent(channels.channels[i]) && channels.channels[i].stream + 1 > count)
            count = channels.channels[i].stream + 1;
    return count;
}

int LowestSetBit(uint32_t mask)
{
    // Zero is handled separately because __builtin_ctz is undefined for it; -1 then stands for no
    // bit.
    return mask == 0 ? -1 : __builtin_ctz(mask);
}
} // namespace

MeshVertexFormat::MeshVertexFormat(const VertexChannelsInfo& channels) : m_Channels(channels), m_DeclarationCache{}, m_ChannelMask(0)
{
    for (int i = 0; i < kVertexChannelCount; ++i)
        if (IsChannelPresent(channels.channels[i]))
            m_ChannelMask |= 1u << i;
    // Computed after the loop because it reads the finished channel mask.
    m_StreamCount = static_cast<uint8_t>(HighestStreamPlusOne(channels, m_ChannelMask));
}

// Can be lower than m_StreamCount, when the channels on the last streams are not in the mask.
int MeshVertexFormat::GetStreamCount(uint32_t channelMask) const
{
    return HighestStreamPlusOne(m_Channels, channelMask & m_ChannelMask);
}

// Sorts a request into one of 16 slots by the groups of channels it lacks: two bits for how far
// the missing texture coordinates reach, one for a missing normal, tangent or color, and one for
// blend channels. Lacking the normal and TexCoord2 gives 2 * 2 + 1 = 5, or 13 if blend channels
// are requested as well.
int MeshVertexFormat::GetDeclarationCacheSlot(uint32_t requestedMask) const
{
    const uint32_t missing = requestedMask & ~m_ChannelMask;
    const uint32_t missingTexCoords = missing & kVertexChannelMaskTexCoords;
    int uvLevel = 3;
    if (missingTexCoords == 0)
        uvLevel = 0;
    else if ((missingTexCoords & ~kTexCoords01) == 0)
        uvLevel = 1;
    else if ((missingTexCoords & ~kTexCoords03) == 0)
        uvLevel = 2;
    const int n = (missing & kVertexChannelMaskNormalTangentColor) != 0 ? 1 : 0;
    // Tests the requested channels, not the missing ones, since blend channels are left out of a
    // declaration unless asked for.
    const int s = (requestedMask & kVertexChannelMaskBlend) != 0 ? 8 : 0;
    return 2 * uvLevel + n + s;
}

// Turns a slot back into channels, with whole groups in place of the single missing ones, so that
// requests sharing a slot can share one declaration. Slot 5 gives the mesh's own channels plus
// normal, tangent, color and the first four texture coordinates, without the blend channels.
uint32_t MeshVertexFormat::GetSlotChannelMask(int slot) const
{
    static constexpr uint32_t kTexCoordsForLevel[4] = {0, kTexCoords01, kTexCoords03, kVertexChannelMaskTexCoords};
    uint32_t mask = m_ChannelMask;
    if (slot & 1)
        mask |= kVertexChannelMaskNormalTangentColor;
    mask |= kTexCoordsForLevel[(slot >> 1) & 3];
    if (!(slot & 8))
        mask &= ~kVertexChannelMaskBlend;
    return mask;
}

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(GfxDevice& device, uint32_t requestedMask, const MeshVertexFormat* additional)
{
    // The cache slots say nothing about a second format, so such a declaration is built for each
    // call and not stored here.
    if (additional != nullptr)
        return CreateVertexDeclaration(device, requestedMask, additional);
    const int slot = GetDeclarationCacheSlot(requestedMask);
    // Built from the slot's widened mask and not from requestedMask. With the exact mask, the
    // first request would fix a declaration too narrow for others that land in the same slot.
    if (m_DeclarationCache[slot] == nullptr)
        m_DeclarationCache[slot] = CreateVertexDeclaration(device, GetSlotChannelMask(slot), nullptr);
    return m_DeclarationCache[slot];
}

// Clears the pointers and destroys nothing; the declarations were obtained from the device. The
// next request for a slot asks the device again.
void MeshVertexFormat::ForgetDeclarations()
{
    for (VertexDeclaration*& declaration : m_DeclarationCache)
        declaration = nullptr;
}

// Picks a source for each requested channel in a fixed order: the additional format, the mesh
// itself, the nearest lower texture coordinate, and finally a default stream.
VertexChannelsInfo MeshVertexFormat::BuildDeclarationChannels(uint32_t channelMask, const MeshVertexFormat* additional) const
{
    VertexChannelsInfo extra{};
    int firstFree = m_StreamCount;
    if (additional != nullptr)
    {
        // The additional streams follow the mesh streams this mask needs. If the mesh needs stream
        // 0 alone, the base is 1, an additional stream 0 becomes stream 1, and the first free one
        // is 2. Entries that would land on stream 4 or higher are dropped.
        const int base = GetStreamCount(channelMask);
        for (int i = 0; i < kVertexChannelCount; ++i)
        {
            const ChannelInfo& entry = additional->m_Channels.channels[i];
            if (!IsChannelPresent(entry) || entry.stream + base >= 4)
                continue;
            extra.channels[i] = entry;
            extra.channels[i].stream = static_cast<uint8_t>(entry.stream + base);
        }
        firstFree = base + additional->m_StreamCount;
    }

    VertexChannelsInfo result{};
    const ChannelInfo* lastTexCoord = nullptr;
    int defaultStream = -1;
    for (int i = 0; i < kVertexChannelCount && (channelMask >> i) != 0; ++i)
    {
        const ChannelInfo* entry = nullptr;
        if (IsChannelPresent(extra.channels[i]))
            entry = &extra.channels[i];
        else if (IsChannelPresent(m_Channels.channels[i]))
            entry = &m_Channels.channels[i];
        const bool requested = (channelMask >> i) & 1;
        if (entry != nullptr)
        {
            // Remembered even if this channel was not requested, so a later missing one can still
            // borrow it: with TexCoord0 present, a request for TexCoord1 alone reads TexCoord0.
            if (IsTexCoordChannel(i))
                lastTexCoord = entry;
            if (requested)
                result.channels[i] = *entry;
            continue;
        }
        if (!requested)
            continue;
        if (IsTexCoordChannel(i) && lastTexCoord != nullptr)
        {
            result.channels[i] = *lastTexCoord;
            continue;
        }
        // All channels that fall back to defaults share this one stream, numbered right after the
        // existing ones.
        if (defaultStream < 0)
            defaultStream = firstFree;
        // A fifth stream cannot be drawn: such a channel is left out like an
        // additional stream that does not fit.
        if (defaultStream < 4)
            result.channels[i] = DefaultColorStreamEntry(i, defaultStream);
    }
    return result;
}

VertexDeclaration* MeshVertexFormat::CreateVertexDeclaration(GfxDevice& device, uint32_t channelMask, const MeshVertexFormat* additional) const
{
    const VertexChannelsInfo channels = BuildDeclarationChannels(channelMask, additional);
    return device.FindVertexDeclaration(channels, kMeshFormatDeclarationCache);
}

// Orders layouts by their raw bytes, taken as seven 64-bit words. The order has no meaning beyond
// being consistent, which is all a lookup needs. Since all 56 bytes count, entries for absent
// channels must be filled alike, normally with zeros, or equal layouts would get separate formats.
bool VertexChannelsInfoLess::operator()(const VertexChannelsInfo& a, const VertexChannelsInfo& b) const
{
    uint64_t wordsA[7];
    uint64_t wordsB[7];
    static_assert(sizeof(wordsA) == sizeof(VertexChannelsInfo));
    std::memcpy(wordsA, &a, sizeof(wordsA));
    std::memcpy(wordsB, &b, sizeof(wordsB));
    for (int i = 0; i < 7; ++i)
        if (wordsA[i] != wordsB[i])
            return wordsA[i] < wordsB[i];
    return false;
}

// Creates the format on first request and afterwards returns the same one for an equal layout.
// Callers such as the static handles keep the pointer, so the container must not move or drop its
// elements while they use it.
MeshVertexFormat* MeshVertexFormatManager::GetMeshVertexFormat(const VertexChannelsInfo& channels)
{
    auto found = m_Formats.find(channels);
    if (found == m_Formats.end())
        found = m_Formats.emplace(channels, MeshVertexFormat(channels)).first;
    return &found->second;
}

void MeshVertexFormatManager::ForgetDeviceDeclarations()
{
    for (auto& [channels, format] : m_Formats)
        format.ForgetDeclarations();
}

namespace
{
RuntimeStatic<MeshVertexFormatManager> s_MeshVertexFormatManager(kMemGeometry, 16, "Managers", "MeshVertexFormatManager");
}

MeshVertexFormatManager& GetMeshVertexFormatManager()
{
    return *s_MeshVertexFormatManager;
}

// Tells whether a request needs the default stream, using the same fallback rule as
// BuildDeclarationChannels. If the mesh provides TexCoord2 alone, a missing TexCoord3 borrows it
// and needs none, while a missing TexCoord1 has nothing below it to borrow and does.
bool NeedsDefaultVertexStream(uint32_t requestedMask, uint32_t providedMask)
{
    const uint32_t missing = requestedMask & ~providedMask;
    if (missing == 0)
        return false;
    if (missing & kVertexChannelMaskNormalTangentColor)
        return true;
    const uint32_t missingTexCoords = missing & kVertexChannelMaskTexCoords;
    if (missingTexCoords == 0 || (providedMask & (1u << kVertexChannelTexCoord0)))
        return false;
    const int lowestProvided = LowestSetBit(providedMask & kVertexChannelMaskTexCoords);
    return lowestProvided < 0 || LowestSetBit(missingTexCoords) < lowestProvided;
}

void AddDefaultVertexStream(GfxDevice& device, VertexStreamSource* streams, uint32_t& streamCount, uint32_t vertexCount,
                            uint32_t requestedMask, uint32_t providedMask)
{
    if (!NeedsDefaultVertexStream(requestedMask, providedMask))
        return;
    // The caller's array needs room for one more entry. The position taken here must be the stream
    // number that the declaration uses for its defaults.
    VertexStreamSource& stream = streams[streamCount++];
    stream.buffer = device.GetDefaultVertexStream(kGfxDefaultStreamColor, vertexCount, stream.stride);
}

// Appends up to two default streams, one per kind, in the order in which the missing channels
// first need them. BuildDefaultChannelsTable walks the channels in the same order, so the stream
// numbers agree as long as providedMask names the channels present in its table.
void AddDefaultVertexStreams(GfxDevice& device, VertexStreamSource* streams, uint32_t& streamCount, uint32_t vertexCount,
                             uint32_t requestedMask, uint32_t providedMask, bool separateFrame)
{
    const uint32_t missing = requestedMask & ~providedMask;
    bool added[kGfxDefaultStreamCount] = {};
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        if (!(missing >> i & 1))
            continue;
        const bool frame = i == kVertexChannelNormal || i == kVertexChannelTangent;
        const int kind = separateFrame && frame ? kGfxDefaultStreamNormalTangent : kGfxDefaultStreamColor;
        if (added[kind])
            continue;
        added[kind] = true;
        VertexStreamSource& stream = streams[streamCount++];
        stream.buffer = device.GetDefaultVertexStream(kind, vertexCount, stream.stride);
    }
}

// Folds all missing texture coordinates into the TexCoord0 bit, unless TexCoord0 itself is
// provided. Lacking the normal, TexCoord1 and TexCoord3 as well as TexCoord0 gives the normal and
// TexCoord0 bits.
uint32_t GetMissingDefaultChannels(uint32_t requestedMask, uint32_t providedMask)
{
    const uint32_t missing = requestedMask & ~providedMask;
    uint32_t result = missing & kVertexChannelMaskNormalTangentColor;
    if ((missing & kVertexChannelMaskTexCoords) && !(providedMask & (1u << kVertexChannelTexCoord0)))
        result |= 1u << kVertexChannelTexCoord0;
    return result;
}

// Unlike BuildDeclarationChannels, this does not let a missing texture coordinate borrow a present
// one; it reads the default stream.
VertexChannelsInfo BuildDefaultChannelsTable(const VertexChannelsInfo& channels, uint32_t channelMask, int firstFreeStream,
                                             bool separateFrame)
{
    VertexChannelsInfo result{};
    int nextStream = firstFreeStream;
    int colorStream = -1;
    int floatStream = -1;
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        if (!(channelMask >> i & 1))
            continue;
        if (IsChannelPresent(channels.channels[i]))
        {
            result.channels[i] = channels.channels[i];
            continue;
        }
        const bool frame = i == kVertexChannelNormal || i == kVertexChannelTangent;
        // A reference, so that the number assigned below persists for later channels of the same
        // kind. Its address also tells further down which of the two entry layouts applies.
        int& stream = separateFrame && frame ? floatStream : colorStream;
        // A kind takes its number at first use, and keeps it even if it does not fit. With
        // firstFreeStream 3, the first kind gets stream 3 and the second gets 4, so the second
        // kind's channels are left out.
        if (stream < 0)
            stream = nextStream++;
        if (stream >= 4)
            continue;
        result.channels[i] = &stream == &floatStream ? DefaultFloatStreamEntry(i, stream) : DefaultColorStreamEntry(i, stream);
    }
    return result;
}

VertexDeclaration* BuildDefaultChannelsDeclaration(const VertexChannelsInfo& channels, GfxDevice& device, uint32_t channelMask,
                                                   int firstFreeStream, bool separateFrame)
{
    const VertexChannelsInfo table = BuildDefaultChannelsTable(channels, channelMask, firstFreeStream, separateFrame);
    return device.FindVertexDeclaration(table, kDefaultChannelsDeclarationCache);
}

namespace
{
// Constant-initialised, so handles declared by any unit's static initialiser
// find the list ready.
StaticVertexFormatHandle s_StaticVertexFormatHandles[kMaxStaticVertexFormatHandles];
// Handles below this count are in use. The count does not go down, and the array has a fixed size,
// so pointers handed out stay valid.
int s_StaticVertexFormatHandleCount;

StaticVertexFormatHandle* TakeStaticVertexFormatHandle()
{
    // When the array is full an error is logged and the caller gets null, which both declare
    // functions pass on.
    if (s_StaticVertexFormatHandleCount >= kMaxStaticVertexFormatHandles)
    {
        ErrorString("Too many static vertex formats declared");
        return nullptr;
    }
    return &s_StaticVertexFormatHandles[s_StaticVertexFormatHandleCount++];
}
} // namespace

// Records the request without touching the manager, since it may run during static initialisation.
// The handle's format stays null until ResolveStaticVertexFormats fills it in.
const StaticVertexFormatHandle* DeclareStaticVertexFormat(uint32_t channelMask)
{
    StaticVertexFormatHandle* handle = TakeStaticVertexFormatHandle();
    if (handle != nullptr)
        *handle = {StaticVertexFormatHandle::kByChannelMask, channelMask, nullptr, {}};
    return handle;
}

// The table is copied into the handle, so the caller's own need not outlive the call.
const StaticVertexFormatHandle* DeclareStaticVertexFormatFromChannels(const VertexChannelsInfo& channels)
{
    StaticVertexFormatHandle* handle = TakeStaticVertexFormatHandle();
    if (handle != nullptr)
        *handle = {StaticVertexFormatHandle::kByChannelTable, 0, nullptr, channels};
    return handle;
}

// Has to run once the manager is available, and before the handles' formats are used. Running it
// again looks the formats up anew.
void ResolveStaticVertexFormats()
{
    MeshVertexFormatManager& manager = GetMeshVertexFormatManager();
    for (int i = 0; i < s_StaticVertexFormatHandleCount; ++i)
    {
        StaticVertexFormatHandle& handle = s_StaticVertexFormatHandles[i];
        VertexChannelsInfo channels = handle.channels;
        if (handle.kind == StaticVertexFormatHandle::kByChannelMask)
        {
            // Zeroed before the defaults are built, because formats are looked up by all bytes of
            // the table. The handle's own table stays unchanged.
            channels = {};
            BuildVertexChannelsDefault(channels, handle.channelMask, 0);
        }
        handle.format = manager.GetMeshVertexFormat(channels);
    }
}

// Drops just the pointers into the manager and keeps the declarations, so the same handles can be
// resolved again later.
void ClearStaticVertexFormats()
{
    for (int i = 0; i < s_StaticVertexFormatHandleCount; ++i)
        s_StaticVertexFormatHandles[i].format = nullptr;
}
