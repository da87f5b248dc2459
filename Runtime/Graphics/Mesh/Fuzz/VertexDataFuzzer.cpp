// Fuzz target of the vertex data reads, followed by a conversion of every
// channel.
//
// Input: a VertexData record stored with its tree (TreeAndBytesInput.h). A
// tree that is read drives the type-converting reader; the bytes are also read
// by the binary reader. Each record read is then
// converted in chunks into two fixed layouts, so nothing is allocated
// beyond what the input sized. VELTO_FUZZ_WRITE_SEEDS=<folder> writes the
// seed corpus there and exits.

#include <algorithm>
#include <cstdint>

#include "Runtime/Graphics/Mesh/VertexDataConversion.h"
#include "Runtime/Graphics/Mesh/VertexDataTransfer.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Fuzz/TreeAndBytesInput.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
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
    WriteFuzzSeed(folder, "vertex-data", MakeTreeAndBytesSeed(0, tree, bytes));
    WriteFuzzSeed(folder, "vertex-data-swapped", MakeTreeAndBytesSeed(1, tree, bytes));
    TypeTree older = tree;
    older.GetNode(0).m_Version = 1;
    WriteFuzzSeed(folder, "vertex-data-version-1", MakeTreeAndBytesSeed(0, older, bytes));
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
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WriteVertexDataSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    RegisterDefaultSafeReadConverters();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadTreeAndBytesInput<VertexData>(data, size, &ConvertEveryChannel);
    return 0;
}
