/*
 * Turns the list of stream ids that make up a particle vertex into channel formats, a channel
 * mask, strides and a hash. BuildParticleActiveStreams has to run first: it fills the list and
 * resets the UV count, and the stride it returns is passed on to ComputeParticleVertexChannels.
 * That pass sends the streams for texture coordinates through TexCoordPacker. The instance record
 * size is worked out from the same list, and the last two functions size the buffer for such
 * records.
 */
#include "Runtime/ParticleSystem/Renderer/ParticleVertexStreamLayout.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/xxHash.h"

namespace
{
bool IsNoiseSum(int id)
{
    return id >= kParticleStreamAccumulatedNoise1 && id <= kParticleStreamAccumulatedNoise3;
}

bool IsNoiseImpulse(int id)
{
    return id >= kParticleStreamCurrentNoise1 && id <= kParticleStreamCurrentNoise3;
}

// Floats of a stream that goes to texture coordinates (sheet blend onwards).
uint32_t StreamFloats(int id)
{
    return GetParticleStreamRecordBytes(id) / 4;
}

// Assigns float streams to texture coordinate channels in list order. A custom list of UV0, a
// one-float stream and UV1 collects 2, 3, then 5 floats: Add emits channel 4 with four of them,
// and Finish gives the one left over to channel 5.
struct TexCoordPacker
{
    ParticleVertexStreamLayout& layout;
    bool custom;
    uint32_t pending = 0;
    uint32_t emitted = 0;

    void Emit()
    {
        // Coordinates past the eighth stay on channel 11, as counting on would overwrite the blend
        // channels and then run off the formats array.
        const uint32_t k = std::min<uint32_t>(emitted, 7);
        layout.formats[kParticleVertexChannelTexCoord0 + k] = custom || k == 1 ? kParticleChannelFloat4 : kParticleChannelFloat2;
        layout.channelMask |= static_cast<uint16_t>(1u << (kParticleVertexChannelTexCoord0 + k));
        ++emitted;
    }
    // A stream of `floats`: packed when custom, a coordinate of its own else.
    void Add(uint32_t floats)
    {
        // Adding 4 makes a built-in stream emit at once and leaves nothing pending, whatever its
        // float count.
        pending += custom ? floats : 4;
        if (pending >= 4)
        {
            Emit();
            pending -= 4;
        }
    }
    void Finish()
    {
        if (pending == 0)
            return;
        const uint32_t k = std::min<uint32_t>(emitted, 7);
        layout.formats[kParticleVertexChannelTexCoord0 + k] = static_cast<uint16_t>(pending * 0x100);
        layout.channelMask |= static_cast<uint16_t>(1u << (kParticleVertexChannelTexCoord0 + k));
    }
};
} // namespace

uint16_t BuildParticleActiveStreams(const uint8_t* customStreams, bool meshMode, bool instancing, const ParticleLayoutMeshChannels& mesh,
                                    ParticleVertexStreamLayout& layout)
{
    // Clearing the bytes behind the end id matters for the hash, which covers the whole array:
    // stale ids there would give equal lists different hashes.
    std::memset(layout.activeStreams, 0, sizeof(layout.activeStreams));
    layout.uvCount = 0;
    uint8_t* out = layout.activeStreams;
    uint16_t baseStride = 0;
    if (customStreams != nullptr)
    {
        // Every writer starts its vertices (and instance records) with the
        // position: a list without it gets it first, so that the stride and
        // channels describe what is written; a full list gives up its last id.
        int count = 0;
        bool position = false;
        for (; count < kParticleVertexStreamCount && customStreams[count] != kParticleStreamListEnd; ++count)
            position |= customStreams[count] == kParticleStreamPosition;
        if (!position)
        {
            *out++ = kParticleStreamPosition;
            count = std::min(count, kParticleVertexStreamCount - 1);
        }
        for (int i = 0; i < count; ++i)
            *out++ = customStreams[i];
    }
    else if (!meshMode)
    {
        for (uint8_t id : {kParticleStreamPosition, kParticleStreamNormal, kParticleStreamColor, kParticleStreamTexCoord0})
            *out++ = id;
    }
    else if (mesh.present)
    {
        const int uvSets = std::clamp(mesh.uvSets, 0, 4);
        if (instancing)
        {
            for (uint8_t id : {kParticleStreamPosition, kParticleStreamColor, kParticleStreamSheetFrame})
                *out++ = id;
            // The instanced list holds no UV ids for the later pass to count, so the mesh's sets
            // are recorded here.
            layout.uvCount = static_cast<uint16_t>(uvSets);
        }
        else
        {
            // The second UV set adds 8 bytes like the others, but its channel is declared with
            // four floats; these 8 bytes make up the difference.
            baseStride = uvSets >= 2 ? 8 : 0;
            *out++ = kParticleStreamPosition;
            if (mesh.normals)
                *out++ = kParticleStreamNormal;
            if (mesh.tangents)
                *out++ = kParticleStreamTangent;
            *out++ = kParticleStreamColor;
            for (int i = 0; i < uvSets; ++i)
                *out++ = static_cast<uint8_t>(kParticleStreamTexCoord0 + i);
        }
    }
    *out = kParticleStreamListEnd;
    return baseStride;
}

void ComputeParticleVertexChannels(bool customStreams, bool instancing, uint16_t baseStride, ParticleVertexStreamLayout& layout)
{
    // The UV count is left out of this reset because BuildParticleActiveStreams may already have
    // set it.
    std::fill(std::begin(layout.formats), std::end(layout.formats), uint16_t{0});
    layout.channelMask = 0;
    layout.noiseSum = false;
    layout.noiseImpulse = false;
    uint32_t stride = baseStride;
    uint32_t extra = 0;
    TexCoordPacker packer{layout, customStreams};
    const auto channel = [&layout](int index, uint16_t format)
    {
        layout.formats[index] = format;
        layout.channelMask |= static_cast<uint16_t>(1u << index);
    };
    for (int i = 0; i < kParticleVertexStreamCount; ++i)
    {
        const int id = layout.activeStreams[i];
        if (id == kParticleStreamListEnd)
            break;
        if (id > kParticleStreamListEnd)
        {
            ErrorString(Format(kUnexpectedParticleVertexStreamMessage, id).c_str());
            continue;
        }
        switch (id)
        {
        case kParticleStreamPosition:
            stride += 12;
            channel(0, kParticleChannelFloat3);
            continue;
        case kParticleStreamNormal:
            stride += 12;
            channel(1, kParticleChannelFloat3);
            continue;
        case kParticleStreamTangent:
            stride += 16;
            channel(2, kParticleChannelFloat4);
            continue;
        case kParticleStreamColor:
            stride += 4;
            channel(3, kParticleChannelUNorm8x4);
            continue;
        case kParticleStreamTexCoord0:
        case kParticleStreamTexCoord1:
        case kParticleStreamTexCoord2:
        case kParticleStreamTexCoord3:
            extra += 8;
            ++layout.uvCount;
            packer.Add(2);
            continue;
        default:
            break;
        }
        layout.noiseSum |= IsNoiseSum(id);
        layout.noiseImpulse |= IsNoiseImpulse(id);
        if (instancing)
            continue;
        const uint32_t floats = StreamFloats(id);
        extra += 4 * floats;
        // Four floats fill one coordinate's worth wherever they start, so the pending count stays
        // as it was: with 2 pending, the 6 floats still make one full coordinate and 2 left over.
        if (floats == 4)
            packer.Emit();
        else
            packer.Add(floats);
    }
    packer.Finish();
    layout.extraStreamBytes = static_cast<uint16_t>(extra);
    // Built-in quads come to 12 + 12 + 4 + 8 = 36 bytes, with channels 0, 1, 3 and 4 in the mask
    // (0x1B).
    layout.stride = static_cast<uint16_t>(stride + extra);
    layout.hash = ComputeXXHash32(layout.activeStreams, sizeof(layout.activeStreams), kParticleStreamLayoutHashSeed);
}

// Ids up to kParticleStreamTexCoord3 other than position and colour add nothing to the record.
ParticleInstanceRecordSize ComputeParticleInstanceRecordSize(const uint8_t* activeStreams)
{
    ParticleInstanceRecordSize size;
    for (int i = 0; i < kParticleVertexStreamCount; ++i)
    {
        const int id = activeStreams[i];
        if (id == kParticleStreamListEnd)
            break;
        if (id > kParticleStreamListEnd)
        {
            ErrorString(Format(kUnexpectedParticleVertexStreamMessage, id).c_str());
            continue;
        }
        if (id == kParticleStreamPosition)
            size.stride += 48;
        else if (id == kParticleStreamColor)
            size.stride += 4;
        else if (id > kParticleStreamTexCoord3)
        {
            size.stride += GetParticleStreamRecordBytes(id);
            size.customBytes += GetParticleStreamRecordBytes(id);
        }
    }
    return size;
}

uint32_t ParticleInstanceBufferElements(uint32_t particles)
{
    // Adding 31 and clearing the low five bits rounds up: 1 gives 32, 33 gives 64, and 0 stays 0.
    return (particles + 31u) & ~31u;
}

bool ParticleInstanceBufferNeedsRecreate(bool exists, uint32_t elements, uint32_t stride, uint32_t particles, uint32_t recordStride)
{
    // The buffer is compared with the plain particle count, so one of 64 elements serves up to 64
    // particles and is kept when the count drops. A stride that differs either way forces a new
    // one.
    return !exists || elements < particles || stride != recordStride;
}
