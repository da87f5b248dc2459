#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"

constexpr int kMaxVertexStreams = 4;

struct StreamInfo
{
    uint32_t channelMask;
    uint32_t offset; // of the stream in the data block
    uint32_t stride; // bytes per vertex in the stream
};

struct VertexStreamsInfo
{
    StreamInfo streams[kMaxVertexStreams];
};

// The layout test the device layer relies on for its fast paths: Position,
// Normal and Tangent (where present) as Float x 3, x 3, x 4 packed from offset
// 0 of stream 0, then the present Color and TexCoord channels one directly
// after another in stream 0 with a total size that is a multiple of 4.
bool IsFastVertexLayout(const VertexChannelsInfo& channels);

// Data size 0 gives null; otherwise size + 16 bytes, 32-byte aligned, zeroed.
uint8_t* AllocateVertexDataBlock(uint64_t size);
// Same sizes: the pointer as it is. Otherwise newSize + 16 bytes, the bytes
// from oldSize on zeroed.
uint8_t* ReallocateVertexDataBlock(uint8_t* data, uint64_t newSize, uint64_t oldSize);
void FreeVertexDataBlock(uint8_t* data);

// A mesh's vertices: up to four interleaved streams in one data block.
class VertexData
{
public:
    explicit VertexData(MemLabelId label = kMemVertexData);
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    const VertexChannelsInfo& GetChannels() const { return m_Channels; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels.channels[channel]; }
    const VertexStreamsInfo& GetStreams() const { return m_Streams; }
    const StreamInfo& GetStream(int stream) const { return m_Streams.streams[stream]; }
    uint32_t GetVertexSize() const { return m_VertexSize; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint64_t GetDataSize() const { return m_DataSize; }
    bool IsFastLayout() const { return m_FastLayout != 0; }
    MemLabelId GetMemoryLabel() const { return m_Label; }
    uint8_t* GetData() { return m_Data; }
    const uint8_t* GetData() const { return m_Data; }
    bool HasChannel(int channel) const { return (m_CurrentChannels >> channel) & 1; }

    // Address of a channel's first component in vertex 0; null without a block.
    uint8_t* GetChannelData(int channel);

    // Streams, sizes and masks from the channel table and the vertex count.
    void RecomputeStreams();
    // Lays channels out again; never touches the data block.
    void UpdateLayout(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels, const VertexChannelOrder& order,
                      const VertexChannelFormats& formats);
    // Lays out again keeping the content of channels present before and after.
    void Resize(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels, const VertexChannelOrder& order,
                const VertexChannelFormats& formats);
    // One channel in stream 0 at offset 0; allocates nothing.
    void SetSingleChannel(uint32_t vertexCount, int channel, uint16_t formatAndDimension);

    // Replaces this record with the source's vertices in a new layout.
    void CopyWithFormats(const VertexData& source, uint32_t channelMask, const VertexChannelOrder& order,
                         const VertexChannelFormats& formats);
    void CopyWithChannels(const VertexData& source, uint32_t channelMask);
    // The source's layout and bytes as they are (a block only when it has one).
    void CopyFrom(const VertexData& source);

    void FillChannelDefaults(uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask);
    void SwapEndianness();
    void Swap(VertexData& other);
    bool HasAscendingOffsets() const;
    VertexChannelOrder GetChannelOrder() const;

    static const char* GetTypeString() { return "VertexData"; }
    // Defined in VertexDataTransfer.h.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // After a read: a layout the stored block cannot back, or an entry out of
    // range, empties the record with an error. Answers whether it was sound.
    bool ValidateAfterRead(uint64_t storedSize);
    // A stored version 1 record keeps Tangent after the other channels; packs
    // it in the current order.
    void RepackLegacyTangents();

    // Sets the channel table as a whole (readers, tests); streams follow.
    void SetChannels(const VertexChannelsInfo& channels, uint32_t vertexCount);
    void AllocateBlock();
    void Deallocate();
    // Lends the record other bytes for a moment (a streamed mesh's converted
    // vertices while its collision meshes are built from them): the record
    // holds data as its block without owning it, and the answer is the block
    // it held, which the caller puts back the same way before the record is
    // used otherwise. The layout must describe the lent bytes.
    uint8_t* ExchangeDataPointer(uint8_t* data)
    {
        uint8_t* held = m_Data;
        m_Data = data;
        return held;
    }

private:
    void ResetForCopy(const VertexData& source, uint32_t channelMask);

    VertexChannelsInfo m_Channels;
    VertexStreamsInfo m_Streams;
    uint32_t m_VertexSize;
    uint32_t m_CurrentChannels;
    uint32_t m_VertexCount;
    uint64_t m_DataSize;
    uint8_t m_FastLayout;
    MemLabelId m_Label;
    uint8_t* m_Data;
};

bool VertexLayoutsEqual(const VertexData& a, const VertexData& b);

// Where a channel's value of a vertex starts and the bytes from one vertex to
// the next; {null, 1} when there is no data block, the channel is -1 or out of
// range, or it has no components.
struct StridedVertexChannel
{
    const uint8_t* data;
    uint32_t stride;
};
inline StridedVertexChannel VertexChannelStrided(const VertexData& vertices, int channel, uint32_t firstVertex)
{
    if (vertices.GetData() == nullptr || channel < 0 || channel >= kVertexChannelCount || !vertices.HasChannel(channel))
        return {nullptr, 1};
    const ChannelInfo& info = vertices.GetChannel(channel);
    if ((info.dimension & 0xF) == 0)
        return {nullptr, 1};
    const StreamInfo& stream = vertices.GetStream(info.stream);
    return {vertices.GetData() + stream.offset + info.offset + static_cast<size_t>(firstVertex) * stream.stride, stream.stride};
}

// Fills a zeroed channel table: real channels packed into stream 0 in channel
// order, alias-only channels copying the last real channel's entry. Returns
// the stride.
int BuildVertexChannels(VertexChannelsInfo& channels, const VertexFormatAndDimension* formats, uint32_t realMask, uint32_t aliasMask);
int BuildVertexChannelsDefault(VertexChannelsInfo& channels, uint32_t realMask, uint32_t aliasMask);
int BuildVertexChannelsMixed(VertexChannelsInfo& channels, const VertexFormatAndDimension* formats, uint32_t givenMask,
                             uint32_t defaultMask, uint32_t aliasMask);

// Old records: bits 0-5 of the mask are Position, Normal, Color, TexCoord0,
// TexCoord1 and Tangent; the six entries come out in that old order, packed.
void ConvertLegacyChannelMask(uint32_t mask, ChannelInfo* legacyChannels);
// Moves a table in the old order (Tangent last) into the channel order.
void RemapLegacyChannels(const ChannelInfo* legacyChannels, size_t count, VertexChannelsInfo& channels);
