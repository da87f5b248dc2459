// Fuzz target of the vertex data reads, followed by a conversion of every
// channel.
//
// Input: one flag byte (bit 0: the data has the other byte order), the stored
// tree's byte length (32-bit little-endian), the stored tree in blob form, then
// the record's bytes. A tree that is read drives the type-converting reader;
// the bytes are also read by the binary reader. Each record read is then
// converted in chunks into two fixed layouts, so nothing is allocated
// beyond what the input sized. VELTO_FUZZ_WRITE_SEEDS=<folder> writes the
// seed corpus there and exits.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Runtime/Graphics/Mesh/VertexDataConversion.h"
#include "Runtime/Graphics/Mesh/VertexDataTransfer.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Fuzz/FuzzRecord.h"

namespace
{
std::vector<uint8_t> MakeVertexDataSeed(uint8_t flags, const TypeTree& tree, const std::vector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> stored;
    WriteTypeTreeBlob(tree, stored, false);
    std::vector<uint8_t> seed(1, flags);
    const uint32_t length = static_cast<uint32_t>(stored.size());
    const uint8_t* lengthBytes = reinterpret_cast<const uint8_t*>(&length);
    seed.insert(seed.end(), lengthBytes, lengthBytes + 4);
    seed.insert(seed.end(), stored.begin(), stored.end());
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    return seed;
}

void WriteVertexDataSeeds(const char* folder)
{
    VertexData data;
    VertexChannelsInfo channels{};
    channels.channels[kVertexChannelPosition] = {0, 0, kVertexFormatFloat, 3};
    channels.channels[kVertexChannelTangent] = {0, 12, kVertexFormatFloat16, 4};
    channels.channels[kVertexChannelColor] = {0, 20, kVertexFormatColor, 4};
    channels.channels[kVertexChannelTexCoord0] = {1, 0, kVertexFormatSNorm8, 2};
    channels.channels[kVertexChannelBlendWeights] = {2, 0, kVertexFormatUNorm8, 4};
    channels.channels[kVertexChannelBlendIndices] = {2, 4, kVertexFormatUInt16, 4};
    data.SetChannels(channels, 5);
    data.AllocateBlock();
    for (uint64_t i = 0; i < data.GetDataSize(); ++i)
        data.GetData()[i] = static_cast<uint8_t>(i * 29 + 3);
    TypeTree tree;
    BuildTypeTree(data, tree);
    const std::vector<uint8_t> bytes = WriteBinary(data);
    WriteFuzzSeed(folder, "vertex-data", MakeVertexDataSeed(0, tree, bytes));
    WriteFuzzSeed(folder, "vertex-data-swapped", MakeVertexDataSeed(1, tree, bytes));
    TypeTree older = tree;
    older.GetNode(0).m_Version = 1;
    WriteFuzzSeed(folder, "vertex-data-version-1", MakeVertexDataSeed(0, older, bytes));
}

constexpr uint32_t kFuzzChunkVertices = 64;

// Two fixed targets of a chunk of vertices: every channel as Float x 4, and every channel
// in a rotated format (which also reaches the unsupported pairs).
struct ConversionTargets
{
    ChannelInfo channels[2][kVertexChannelCount];
    StreamInfo streams[2][kMaxVertexStreams];
    uint8_t bytes[2][kFuzzChunkVertices * kVertexChannelCount * 16 + 16];

    ConversionTargets() : channels{}, streams{}, bytes{}
    {
        for (int t = 0; t < 2; ++t)
        {
            int offset = 0;
            for (int i = 0; i < kVertexChannelCount; ++i)
            {
                const int format = t == 0 ? kVertexFormatFloat : (i * 5 + 1) % kVertexFormatCount;
                channels[t][i] = {0, static_cast<uint8_t>(offset), static_cast<uint8_t>(format), 4};
                offset += GetChannelSize(channels[t][i]);
            }
            streams[t][0] = {kVertexChannelMaskAll, 0, static_cast<uint32_t>(offset)};
        }
    }
};

void ConvertEveryChannel(const VertexData& data)
{
    // Without a vertex size the count is not bounded by the block; there is
    // nothing to convert then.
    if (data.GetData() == nullptr || data.GetVertexSize() == 0)
        return;
    static ConversionTargets targets;
    StreamInfo source[kMaxVertexStreams];
    for (uint32_t first = 0; first < data.GetVertexCount(); first += kFuzzChunkVertices)
    {
        const uint32_t count = std::min(kFuzzChunkVertices, data.GetVertexCount() - first);
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            source[s] = data.GetStream(s);
            source[s].offset += source[s].stride * first;
        }
        for (int t = 0; t < 2; ++t)
            ConvertVertexData(count, data.GetChannelMask(), source, data.GetChannels().channels, data.GetData(), targets.streams[t],
                              targets.channels[t], targets.bytes[t]);
    }
}

bool SilenceVertexDataFuzzConsole(void*, const char*, va_list)
{
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("VELTO_FUZZ_WRITE_SEEDS"))
    {
        WriteVertexDataSeeds(folder);
        std::exit(0);
    }
    SetConsoleHook(&SilenceVertexDataFuzzConsole, nullptr);
    RegisterDefaultSafeReadConverters();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const TransferFlags flags = (data[0] & 1) != 0 ? kSwapEndianess : kNoTransferFlags;
    uint32_t treeLength;
    std::memcpy(&treeLength, data + 1, 4);
    if (treeLength > size - 5)
        return 0;
    const uint8_t* cursor = data + 5;
    const uint8_t* objectStart = cursor + treeLength;
    const size_t objectSize = static_cast<size_t>(data + size - objectStart);
    BytesCache blocks(std::vector<uint8_t>(objectStart, data + size));

    TypeTree tree;
    if (ReadTypeTreeBlob(tree, cursor, objectStart, false))
    {
        VertexData record;
        SafeReader reader(flags, kMemDefault, tree.Root(), 0, objectSize);
        reader.GetCachedReader().InitRead(blocks.Cache(), 0, objectSize);
        SafeReadEnterField(reader, "Base", VertexData::GetTypeString(), nullptr, kSafeReadAcceptAnyType);
        record.Transfer(reader);
        SafeReadLeaveField(reader);
        reader.GetCachedReader().End();
        ConvertEveryChannel(record);
    }

    VertexData plain;
    StreamBinaryReader binary;
    binary.GetCachedReader().InitRead(blocks.Cache(), 0, objectSize);
    plain.Transfer(binary);
    binary.GetCachedReader().End();
    ConvertEveryChannel(plain);
    return 0;
}
