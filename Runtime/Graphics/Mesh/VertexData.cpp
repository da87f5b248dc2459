/*
 * Keeps a mesh's vertices as a channel table, the streams derived from it and one raw block
 * holding those streams. UpdateLayout places the channels and ends in RecomputeStreams, which
 * derives strides, stream offsets, the channel mask and the data size. Layout calls leave the
 * block alone, so a layout has to be set before AllocateBlock, which takes its size from
 * m_DataSize. Resize and the copy methods join both steps and move the bytes by reallocation,
 * memcpy or ConvertVertexData. The block can be null after a failed allocation, and the methods
 * that read it test for that.
 */
#include "Runtime/Graphics/Mesh/VertexData.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Graphics/Mesh/VertexDataConversion.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr uint64_t kVertexDataBlockPadding = 16;
constexpr size_t kVertexDataBlockAlignment = 32;

// runningOffset moves only on a match, so an absent channel leaves no gap. Position, Normal and
// Tangent must sit at 0, 12 and 24; without Normal, Tangent must sit at 12.
bool IsFastLeadingChannel(const ChannelInfo& channel, int dimension, uint32_t& runningOffset)
{
    if (channel.stream != 0 || channel.format != kVertexFormatFloat || GetChannelDimension(channel) != dimension ||
        channel.offset != runningOffset)
        return false;
    runningOffset += 4u * dimension;
    return true;
}
} // namespace

bool IsFastVertexLayout(const VertexChannelsInfo& channels)
{
    static constexpr int kLeadingDimensions[3] = {3, 3, 4};
    uint32_t offset = 0;
    for (int i = kVertexChannelPosition; i <= kVertexChannelTangent; ++i)
    {
        const ChannelInfo& channel = channels.channels[i];
        if (IsChannelPresent(channel) && !IsFastLeadingChannel(channel, kLeadingDimensions[i], offset))
            return false;
    }
    bool first = true;
    uint32_t total = 0;
    uint32_t next = 0;
    for (int i = kVertexChannelColor; i <= kVertexChannelTexCoord7; ++i)
    {
        const ChannelInfo& channel = channels.channels[i];
        if (!IsChannelPresent(channel))
            continue;
        // The first of these channels may start at any offset; the later ones must begin where the
        // one before ended.
        if (channel.stream != 0 || (!first && channel.offset != next))
            return false;
        first = false;
        const uint32_t size = static_cast<uint32_t>(GetChannelSize(channel));
        next = channel.offset + size;
        total += size;
    }
    return total % 4 == 0;
}

// Null also means out of memory, so callers must test the result before writing.
uint8_t* AllocateVertexDataBlock(uint64_t size)
{
    if (size == 0)
        return nullptr;
    const size_t bytes = static_cast<size_t>(size + kVertexDataBlockPadding);
    void* data =
        AllocateMemory(bytes, kVertexDataBlockAlignment, kMemVertexData, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (data != nullptr)
        std::memset(data, 0, bytes);
    return static_cast<uint8_t*>(data);
}

uint8_t* ReallocateVertexDataBlock(uint8_t* data, uint64_t newSize, uint64_t oldSize)
{
    if (newSize == oldSize)
        return data;
    const size_t bytes = static_cast<size_t>(newSize + kVertexDataBlockPadding);
    void* result = ReallocateMemory(data, bytes, kVertexDataBlockAlignment, kMemVertexData, kAllocateOptionReturnNullIfOutOfMemory,
                                    __FILE__, __LINE__);
    if (result == nullptr)
        return nullptr;
    // The old block's padding bytes may hold anything once the size grows.
    const uint64_t from = std::min(oldSize, newSize);
    // Going from 48 to 64 bytes clears 48 up to 80, old padding included. Going from 64 to 48
    // clears 48 up to 64, the new padding.
    std::memset(static_cast<uint8_t*>(result) + from, 0, static_cast<size_t>(newSize + kVertexDataBlockPadding - from));
    return static_cast<uint8_t*>(result);
}

void FreeVertexDataBlock(uint8_t* data)
{
    FreeMemory(data, kMemVertexData, __FILE__, __LINE__);
}

// An empty record starts with the fast flag set, matching IsFastVertexLayout, which accepts a
// table without channels.
VertexData::VertexData(MemLabelId label)
    : m_Channels{}, m_Streams{}, m_VertexSize(0), m_CurrentChannels(0), m_VertexCount(0), m_DataSize(0), m_FastLayout(1), m_Label(label),
      m_Data(nullptr)
{
}

VertexData::~VertexData()
{
    Deallocate();
}

// Drops the block alone: the layout, the count and m_DataSize stay, so AllocateBlock can follow at
// once. Clearing the pointer keeps the destructor from freeing the block a second time.
void VertexData::Deallocate()
{
    FreeVertexDataBlock(m_Data);
    m_Data = nullptr;
}

void VertexData::AllocateBlock()
{
    Deallocate();
    m_Data = AllocateVertexDataBlock(m_DataSize);
}

// Adds the stream's place in the block to the channel's place in a vertex. With stream 1 at 80 and
// a channel at offset 4, the result is byte 84.
uint8_t* VertexData::GetChannelData(int channel)
{
    if (m_Data == nullptr || !HasChannel(channel))
        return nullptr;
    const ChannelInfo& info = m_Channels.channels[channel];
    return m_Data + m_Streams.streams[info.stream].offset + info.offset;
}

// Rebuilds what is derived from m_Channels and m_VertexCount, so both must be set first. The loops
// can't be merged: a stream's length is known only when all its channels are added to the stride.
void VertexData::RecomputeStreams()
{
    m_VertexSize = 0;
    m_CurrentChannels = 0;
    m_Streams = {};
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        const ChannelInfo& channel = m_Channels.channels[i];
        if (!IsChannelPresent(channel))
            continue;
        // Only a damaged stored record has one; reading checks it afterwards.
        if (channel.stream >= kMaxVertexStreams)
            continue;
        const uint32_t size = static_cast<uint32_t>(GetChannelSize(channel));
        m_VertexSize += size;
        m_CurrentChannels |= 1u << i;
        m_Streams.streams[channel.stream].channelMask |= 1u << i;
        m_Streams.streams[channel.stream].stride += size;
    }
    // Streams follow one another in index order, each starting on a 16-byte boundary. With strides
    // 24 and 8 and three vertices, stream 0 takes 72 bytes, stream 1 starts at 80 and the data
    // size is 104. A stream without channels takes no space.
    uint64_t running = 0;
    for (StreamInfo& stream : m_Streams.streams)
    {
        if (stream.stride == 0)
            continue;
        const uint64_t offset = (running + 15) & ~uint64_t{15};
        stream.offset = static_cast<uint32_t>(offset);
        running = offset + uint64_t{stream.stride} * m_VertexCount;
    }
    m_DataSize = running;
    m_FastLayout = IsFastVertexLayout(m_Channels) ? 1 : 0;
}

void VertexData::UpdateLayout(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels, const VertexChannelOrder& order,
                              const VertexChannelFormats& formats)
{
    // Set first because RecomputeStreams multiplies the strides by it.
    m_VertexCount = vertexCount;
    // A channel named in both masks stays, with a cleared entry that is filled again from formats.
    // Current 0011, add 0100 and remove 0001 give 0110.
    const uint32_t newMask = (addChannels | (m_CurrentChannels & ~removeChannels)) & kVertexChannelMaskAll;
    for (int i = 0; i < kVertexChannelCount; ++i)
        if ((removeChannels >> i) & 1)
            m_Channels.channels[i] = {};

    uint32_t streamSizes[kMaxVertexStreams] = {};
    uint32_t placed = 0;
    // Offsets are handed out in the order of the entries, with one running size per stream. An
    // entry holds the channel in its low four bits and the stream in the two bits above, so 0x13
    // puts channel 3 in stream 1. Unwanted or already placed channels are skipped.
    for (int e = 0; e < kVertexChannelCount && placed != newMask; ++e)
    {
        const int channelIndex = order.entries[e] & 0xF;
        const int stream = (order.entries[e] >> 4) & (kMaxVertexStreams - 1);
        const uint32_t bit = 1u << channelIndex;
        if (channelIndex >= kVertexChannelCount || !(newMask & bit) || (placed & bit))
            continue;
        ChannelInfo& channel = m_Channels.channels[channelIndex];
        if (addChannels & bit)
        {
            // The low byte is the format and the next four bits the dimension: 0x0300 means format
            // 0 with three components. A channel that merely stays keeps its own format.
            const uint16_t value = formats.values[channelIndex];
            channel.format = static_cast<uint8_t>(value & 0xFF);
            channel.dimension = static_cast<uint8_t>((channel.dimension & 0xF0) | ((value >> 8) & 0xF));
        }
        channel.stream = static_cast<uint8_t>(stream);
        channel.offset = static_cast<uint8_t>(streamSizes[stream]);
        streamSizes[stream] += static_cast<uint32_t>(GetChannelSize(channel));
        placed |= bit;
    }
    RecomputeStreams();
}

void VertexData::Resize(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels, const VertexChannelOrder& order,
                        const VertexChannelFormats& formats)
{
    // UpdateLayout overwrites these fields in place, and the conversion below needs the old layout
    // to find the old bytes.
    const VertexChannelsInfo oldChannels = m_Channels;
    const VertexStreamsInfo oldStreams = m_Streams;
    const uint32_t oldMask = m_CurrentChannels;
    const uint32_t oldCount = m_VertexCount;
    uint8_t* oldData = m_Data;
    const uint64_t oldSize = m_DataSize;

    UpdateLayout(vertexCount, addChannels, removeChannels, order, formats);
    if (vertexCount == 0)
    {
        Deallocate();
        return;
    }
    // Growing or cutting the block at its end suffices when no channel or stream has moved. The
    // streams are compared too because a new count can shift a later one: at stride 12, going from
    // 4 to 8 vertices moves stream 1 from 48 to 96.
    if (oldData != nullptr && std::memcmp(&oldChannels, &m_Channels, sizeof(m_Channels)) == 0 &&
        std::memcmp(&oldStreams, &m_Streams, sizeof(m_Streams)) == 0)
    {
        uint8_t* data = ReallocateVertexDataBlock(oldData, m_DataSize, oldSize);
        if (data != nullptr)
            m_Data = data;
        return;
    }
    // The old block must outlive the conversion, so the new one is allocated beside it and the old
    // one freed last.
    m_Data = AllocateVertexDataBlock(m_DataSize);
    if (oldData == nullptr)
        return;
    // Converts the vertices both sizes have and the channels both layouts have. The rest stays
    // zero from the allocation.
    if (m_Data != nullptr)
        ConvertVertexData(std::min(oldCount, vertexCount), oldMask & m_CurrentChannels, oldStreams.streams, oldChannels.channels, oldData,
                          m_Streams.streams, m_Channels.channels, m_Data);
    FreeVertexDataBlock(oldData);
}

// A single stream needs no alignment step, so the derived fields are written directly: 100
// vertices of 12 bytes give a data size of 1200.
void VertexData::SetSingleChannel(uint32_t vertexCount, int channel, uint16_t formatAndDimension)
{
    DebugAssert(channel >= 0 && channel < kVertexChannelCount);
    m_Channels = {};
    m_Streams = {};
    ChannelInfo& info = m_Channels.channels[channel];
    info.format = static_cast<uint8_t>(formatAndDimension & 0xFF);
    info.dimension = static_cast<uint8_t>(formatAndDimension >> 8);
    const uint32_t size = static_cast<uint32_t>(GetChannelSize(info));
    m_VertexCount = vertexCount;
    m_VertexSize = size;
    m_CurrentChannels = 1u << channel;
    m_Streams.streams[0] = {m_CurrentChannels, 0, size};
    m_DataSize = uint64_t{size} * vertexCount;
    m_FastLayout = IsFastVertexLayout(m_Channels) ? 1 : 0;
}

void VertexData::SetChannels(const VertexChannelsInfo& channels, uint32_t vertexCount)
{
    m_Channels = channels;
    m_VertexCount = vertexCount;
    RecomputeStreams();
}

namespace
{
void CopyOrConvertVertexData(VertexData& target, const VertexData& source, bool byteCopy)
{
    // A source without a block (a layout whose data streams in) copies as a
    // layout alone.
    if (source.GetData() == nullptr)
        return;
    // The caller has already set the target's layout, which fixes the size of this block. If
    // memory runs out, the target keeps that layout without a block.
    target.AllocateBlock();
    if (target.GetData() == nullptr)
        return;
    if (byteCopy)
    {
        std::memcpy(target.GetData(), source.GetData(), static_cast<size_t>(target.GetDataSize()));
        return;
    }
    ConvertVertexData(source.GetVertexCount(), target.GetChannelMask(), source, target);
}
} // namespace

// The copied channels keep the source's widening dimension (high nibble).
void VertexData::ResetForCopy(const VertexData& source, uint32_t channelMask)
{
    // The source must be another record, since this table is cleared before the source's is read.
    // Zeroing the mask makes the following UpdateLayout build its set from addChannels alone.
    Deallocate();
    m_Channels = {};
    m_CurrentChannels = 0;
    for (int i = 0; i < kVertexChannelCount; ++i)
        if ((channelMask & source.m_CurrentChannels) >> i & 1)
            m_Channels.channels[i].dimension = static_cast<uint8_t>(source.m_Channels.channels[i].dimension & 0xF0);
}

void VertexData::CopyWithFormats(const VertexData& source, uint32_t channelMask, const VertexChannelOrder& order,
                                 const VertexChannelFormats& formats)
{
    ResetForCopy(source, channelMask);
    UpdateLayout(source.m_VertexCount, channelMask & source.m_CurrentChannels, 0, order, formats);
    // A plain byte copy is right only if each channel and stream sits in the same place with the
    // same format; otherwise the channels are converted one by one.
    const bool same = m_DataSize == source.m_DataSize && m_CurrentChannels == source.m_CurrentChannels &&
                      std::memcmp(&m_Channels, &source.m_Channels, sizeof(m_Channels)) == 0 &&
                      std::memcmp(&m_Streams, &source.m_Streams, sizeof(m_Streams)) == 0;
    CopyOrConvertVertexData(*this, source, same);
}

// Keeps the source's formats and channel order but packs the chosen channels anew. Dropping a
// Float x 3 Normal between Position and Tangent moves Tangent from offset 24 to 12.
void VertexData::CopyWithChannels(const VertexData& source, uint32_t channelMask)
{
    ResetForCopy(source, channelMask);
    UpdateLayout(source.m_VertexCount, channelMask & source.m_CurrentChannels, 0, source.GetChannelOrder(),
                 MakeVertexChannelFormats(source.m_Channels));
    CopyOrConvertVertexData(*this, source, m_DataSize == source.m_DataSize);
}

// Takes over the channel and stream tables without a new layout pass, so gaps and shared offsets
// survive, unlike in the other copies. The label stays this record's own.
void VertexData::CopyFrom(const VertexData& source)
{
    // Without this test, Deallocate would free the very bytes to be copied.
    if (this == &source)
        return;
    Deallocate();
    m_Channels = source.m_Channels;
    m_Streams = source.m_Streams;
    m_VertexSize = source.m_VertexSize;
    m_CurrentChannels = source.m_CurrentChannels;
    m_VertexCount = source.m_VertexCount;
    m_DataSize = source.m_DataSize;
    m_FastLayout = source.m_FastLayout;
    if (source.m_Data == nullptr)
        return;
    AllocateBlock();
    if (m_Data != nullptr)
        std::memcpy(m_Data, source.m_Data, static_cast<size_t>(m_DataSize));
}

void VertexData::FillChannelDefaults(uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask)
{
    if (m_Data == nullptr || firstVertex >= m_VertexCount)
        return;
    // Subtracting first avoids an overflow in firstVertex + vertexCount: 100 vertices, first 90
    // and a count of 0xFFFFFFFF leave 10.
    vertexCount = std::min(vertexCount, m_VertexCount - firstVertex);
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        if (!((channelMask & m_CurrentChannels) >> i & 1))
            continue;
        const ChannelInfo& channel = m_Channels.channels[i];
        const StreamInfo& stream = m_Streams.streams[channel.stream];
        const int value = i == kVertexChannelColor ? 0xFF : 0;
        const size_t size = static_cast<size_t>(GetChannelSize(channel));
        uint8_t* p = m_Data + stream.offset + channel.offset + size_t{stream.stride} * firstVertex;
        // Writes the channel's own bytes and steps by the stride, so interleaved neighbours keep
        // theirs.
        for (uint32_t v = 0; v < vertexCount; ++v, p += stream.stride)
            std::memset(p, value, size);
    }
}

// Reverses the bytes of Float and Float16 components in place: 00 00 80 3F becomes 3F 80 00 00. A
// second call restores the first state, so it must run once per change of byte order.
void VertexData::SwapEndianness()
{
    if (m_Data == nullptr)
        return;
    for (const StreamInfo& stream : m_Streams.streams)
    {
        if (stream.stride == 0)
            continue;
        for (int i = 0; i < kVertexChannelCount; ++i)
        {
            const ChannelInfo& channel = m_Channels.channels[i];
            if (!(stream.channelMask >> i & 1) || (channel.format != kVertexFormatFloat && channel.format != kVertexFormatFloat16))
                continue;
            const int componentSize = GetVertexFormatComponentSize(channel.format);
            const int dimension = GetChannelDimension(channel);
            uint8_t* p = m_Data + stream.offset + channel.offset;
            for (uint32_t v = 0; v < m_VertexCount; ++v, p += stream.stride)
                for (int c = 0; c < dimension; ++c)
                    std::reverse(p + c * componentSize, p + (c + 1) * componentSize);
        }
    }
}

// Trades ownership of the blocks without moving a vertex.
void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_FastLayout, other.m_FastLayout);
    std::swap(m_Label, other.m_Label);
    std::swap(m_Data, other.m_Data);
}

bool VertexData::HasAscendingOffsets() const
{
    // Starting at -1 lets offset 0 pass. Equal offsets pass too, as for channels that share bytes.
    int lastOffset[kMaxVertexStreams] = {-1, -1, -1, -1};
    for (const ChannelInfo& channel : m_Channels.channels)
    {
        if (!IsChannelPresent(channel) || channel.stream >= kMaxVertexStreams)
            continue;
        if (channel.offset < lastOffset[channel.stream])
            return false;
        lastOffset[channel.stream] = channel.offset;
    }
    return true;
}

// Describes the present layout in the form UpdateLayout takes: stream 1, channel 2 gives 0x12.
// When offsets already rise with the channel number within each stream, no sort is needed.
VertexChannelOrder VertexData::GetChannelOrder() const
{
    VertexChannelOrder order{};
    if (HasAscendingOffsets())
    {
        for (int i = 0; i < kVertexChannelCount; ++i)
            order.entries[i] = static_cast<uint8_t>(m_Channels.channels[i].stream << 4 | i);
        return order;
    }
    int present[kVertexChannelCount];
    int count = 0;
    for (int i = 0; i < kVertexChannelCount; ++i)
        if (HasChannel(i))
            present[count++] = i;
    // Offsets compare only within a stream, so the stream comes first. Channels at equal offsets
    // stay in channel order.
    std::stable_sort(present, present + count,
                     [this](int a, int b)
                     {
                         const ChannelInfo& ca = m_Channels.channels[a];
                         const ChannelInfo& cb = m_Channels.channels[b];
                         return ca.stream != cb.stream ? ca.stream < cb.stream : ca.offset < cb.offset;
                     });
    int n = 0;
    for (int k = 0; k < count; ++k)
        order.entries[n++] = static_cast<uint8_t>(m_Channels.channels[present[k]].stream << 4 | present[k]);
    // Absent channels fill the remaining entries with stream 0, so a channel added later through
    // this order finds a place after the present ones of that stream.
    for (int i = 0; i < kVertexChannelCount; ++i)
        if (!HasChannel(i))
            order.entries[n++] = static_cast<uint8_t>(i);
    return order;
}

// Stream offsets take part, and with several streams these depend on the vertex count. So do the
// high nibble of the dimension and the entries of absent channels.
bool VertexLayoutsEqual(const VertexData& a, const VertexData& b)
{
    return std::memcmp(&a.GetChannels(), &b.GetChannels(), sizeof(VertexChannelsInfo)) == 0 &&
           std::memcmp(&a.GetStreams(), &b.GetStreams(), sizeof(VertexStreamsInfo)) == 0;
}

// A channel in both givenMask and defaultMask uses the given format, and one that is also in
// aliasMask is laid out as real. Entries in none of the masks are left untouched, which is why the
// table must come in zeroed.
int BuildVertexChannelsMixed(VertexChannelsInfo& channels, const VertexFormatAndDimension* formats, uint32_t givenMask,
                             uint32_t defaultMask, uint32_t aliasMask)
{
    const uint32_t realMask = (givenMask | defaultMask) & kVertexChannelMaskAll;
    const uint32_t allMask = (realMask | aliasMask) & kVertexChannelMaskAll;
    int stride = 0;
    const ChannelInfo* lastReal = nullptr;
    for (int i = 0; i < kVertexChannelCount && (allMask >> i) != 0; ++i)
    {
        const uint32_t bit = 1u << i;
        ChannelInfo& channel = channels.channels[i];
        if (realMask & bit)
        {
            const VertexFormatAndDimension& f = (givenMask & bit) && formats != nullptr ? formats[i] : kDefaultVertexChannelFormats[i];
            channel.stream = 0;
            channel.offset = static_cast<uint8_t>(stride);
            channel.format = f.format;
            channel.dimension = static_cast<uint8_t>((channel.dimension & 0xF0) | (f.dimension & 0xF));
            stride += GetChannelSize(channel);
            lastReal = &channel;
        }
        else if (aliasMask & bit)
        {
            // Uses the nearest real channel before it and adds nothing to the stride. With
            // Position and Normal as Float x 3, an alias TexCoord0 reads the Normal at offset 12
            // and the stride stays 24. An alias ahead of the first real channel gets an empty
            // entry.
            channel = lastReal != nullptr ? *lastReal : ChannelInfo{};
        }
    }
    return stride;
}

int BuildVertexChannels(VertexChannelsInfo& channels, const VertexFormatAndDimension* formats, uint32_t realMask, uint32_t aliasMask)
{
    return BuildVertexChannelsMixed(channels, formats, realMask, 0, aliasMask);
}

int BuildVertexChannelsDefault(VertexChannelsInfo& channels, uint32_t realMask, uint32_t aliasMask)
{
    return BuildVertexChannelsMixed(channels, nullptr, 0, realMask, aliasMask);
}

bool VertexData::ValidateAfterRead(uint64_t storedSize)
{
    // m_DataSize must already be recomputed from the table that was read. A stored size of 0
    // passes, as for a layout that comes without its bytes.
    bool sound = storedSize == 0 || storedSize >= m_DataSize;
    for (int i = 0; i < kVertexChannelCount && sound; ++i)
    {
        const ChannelInfo& channel = m_Channels.channels[i];
        if (!IsChannelPresent(channel))
            continue;
        // The stream index is tested first because the last test indexes the stream table with it.
        // A 12-byte channel at offset 16 ends at 28 and fails in a stream of stride 24.
        sound = channel.stream < kMaxVertexStreams && channel.format < kVertexFormatCount && GetChannelDimension(channel) <= 4 &&
                uint32_t{channel.offset} + static_cast<uint32_t>(GetChannelSize(channel)) <= m_Streams.streams[channel.stream].stride;
    }
    // ConvertVertexData uses just the low byte of a stride, so larger ones are refused.
    for (const StreamInfo& stream : m_Streams.streams)
        sound = sound && stream.stride <= 255;
    // Present channels that take no bytes would let the count alone, unbacked
    // by the block, decide what readers of the vertices allocate.
    sound = sound && (m_VertexCount == 0 || m_CurrentChannels == 0 || m_VertexSize != 0);
    if (sound)
        return true;
    ErrorString("Corrupt vertex data: the stored data does not match its channel layout");
    Deallocate();
    m_Channels = {};
    m_VertexCount = 0;
    RecomputeStreams();
    return false;
}

void VertexData::RepackLegacyTangents()
{
    // Copies the channels in the order of their stored offsets, which closes gaps between them.
    // After the swap, packed holds the old block and frees it on leaving.
    VertexData packed(m_Label);
    packed.CopyWithFormats(*this, m_CurrentChannels, GetChannelOrder(), MakeVertexChannelFormats(m_Channels));
    Swap(packed);
}

void ConvertLegacyChannelMask(uint32_t mask, ChannelInfo* legacyChannels)
{
    static constexpr int kLegacyChannels[6] = {kVertexChannelPosition,  kVertexChannelNormal,    kVertexChannelColor,
                                               kVertexChannelTexCoord0, kVertexChannelTexCoord1, kVertexChannelTangent};
    int offset = 0;
    for (int bit = 0; bit < 6; ++bit)
    {
        legacyChannels[bit] = {};
        // An unset bit leaves a zero entry and takes no space: mask 0x21 puts Position at 0 and
        // Tangent right behind it.
        if (!(mask >> bit & 1))
            continue;
        const VertexFormatAndDimension& f = kDefaultVertexChannelFormats[kLegacyChannels[bit]];
        legacyChannels[bit] = {0, static_cast<uint8_t>(offset), f.format, f.dimension};
        offset += GetChannelSize(legacyChannels[bit]);
    }
}

void RemapLegacyChannels(const ChannelInfo* legacyChannels, size_t count, VertexChannelsInfo& channels)
{
    channels = {};
    if (count < 2)
        return;
    channels.channels[kVertexChannelPosition] = legacyChannels[0];
    channels.channels[kVertexChannelNormal] = legacyChannels[1];
    channels.channels[kVertexChannelTangent] = legacyChannels[count - 1];
    // The entries between Normal and the final Tangent go to Color and the TexCoords in turn. With
    // six entries, 2, 3 and 4 become Color, TexCoord0 and TexCoord1.
    for (size_t i = 2; i + 1 < count; ++i)
    {
        const size_t target = kVertexChannelColor + (i - 2);
        if (target >= kVertexChannelCount)
            break;
        channels.channels[target] = legacyChannels[i];
    }
    // The conversion loops treat this format as one byte per component, so the count is set to
    // four: a stored 0x01 becomes 0x04.
    ChannelInfo& color = channels.channels[kVertexChannelColor];
    if (color.format == kVertexFormatColor && IsChannelPresent(color))
        color.dimension = static_cast<uint8_t>((color.dimension & 0xF0) | 4);
}
