/*
 * Converts vertices channel by channel from one stream layout and set of formats to another.
 * ConvertVertexData fills a ChannelRun with pointers, strides and counts for each channel; CopyRun
 * handles equal formats, and PickConversion chooses a loop for different ones. Such a loop is
 * ConvertRun built from one reader and one writer, so the format is decided once per channel and
 * not per vertex. UNorm8 blend weights get a last pass that corrects their sum. The target block
 * must be allocated beforehand.
 */
#include "Runtime/Graphics/Mesh/VertexDataConversion.h"

#include <cmath>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Uses memcpy because channel offsets and strides needn't be aligned for T, which reading through
// a cast pointer would require.
template <class T> T LoadComponent(const uint8_t* p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

template <class T> void StoreComponent(uint8_t* p, T value)
{
    std::memcpy(p, &value, sizeof(T));
}

uint8_t FloatToUNorm8(float x)
{
    // Written so that a NaN lands on 0 instead of an undefined cast.
    if (!(x > 0.0f))
        return 0;
    if (x > 1.0f)
        x = 1.0f;
    // Adding 0.5 before the cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<uint8_t>(x * 255.0f + 0.5f);
}

int8_t FloatToSNorm8(float x)
{
    // The negated test sends a NaN to -1 and so to -127.
    if (!(x > -1.0f))
        x = -1.0f;
    if (x > 1.0f)
        x = 1.0f;
    // A cast alone would round negative values towards zero: -0.25 gives -31.25, which floor takes
    // to -32 and a cast to -31. The result stays within -127 to 127.
    return static_cast<int8_t>(std::floor(x * 127.0f + 0.5f));
}

// Halves nearest to byte / 255 and to signed byte / 127.
struct ByteToHalfTables
{
    uint16_t unorm[256];
    uint16_t snorm[256];

    ByteToHalfTables()
    {
        for (int b = 0; b < 256; ++b)
        {
            unorm[b] = FloatToHalf(static_cast<float>(b) / 255.0f);
            // The index is the raw byte, read as signed here: 0xFF holds -1 / 127, and 0x80 lands
            // slightly below -1.
            snorm[b] = FloatToHalf(static_cast<float>(static_cast<int8_t>(b)) / 127.0f);
        }
    }
};

const ByteToHalfTables& GetByteToHalfTables()
{
    // Built on the first call; the language runs this initialisation once even with several
    // threads.
    static const ByteToHalfTables tables;
    return tables;
}

// Readers and writers of one component. A reader's value type matches the
// writer it is paired with: float for the normalised and float formats, the
// raw half for the byte-to-half tables, int64 for the integer formats.
struct ReadFloat
{
    using Value = float;
    static constexpr int kSize = 4;
    static float Read(const uint8_t* p) { return LoadComponent<float>(p); }
};
struct ReadHalf
{
    using Value = float;
    static constexpr int kSize = 2;
    static float Read(const uint8_t* p) { return HalfToFloat(LoadComponent<uint16_t>(p)); }
};
struct ReadUNorm8
{
    using Value = float;
    static constexpr int kSize = 1;
    static float Read(const uint8_t* p) { return *p / 255.0f; }
};
struct ReadSNorm8
{
    using Value = float;
    static constexpr int kSize = 1;
    static float Read(const uint8_t* p) { return static_cast<int8_t>(*p) * 0.007874016f; }
};
// Looks the half up directly, which saves a float conversion per component.
struct ReadUNorm8AsHalf
{
    using Value = uint16_t;
    static constexpr int kSize = 1;
    static uint16_t Read(const uint8_t* p) { return GetByteToHalfTables().unorm[*p]; }
};
struct ReadSNorm8AsHalf
{
    using Value = uint16_t;
    static constexpr int kSize = 1;
    static uint16_t Read(const uint8_t* p) { return GetByteToHalfTables().snorm[*p]; }
};
// int64_t holds every value of the integer formats, so signed and unsigned sources share one path
// without loss.
template <class T> struct ReadInteger
{
    using Value = int64_t;
    static constexpr int kSize = sizeof(T);
    static int64_t Read(const uint8_t* p) { return LoadComponent<T>(p); }
};

struct WriteFloat
{
    static constexpr int kSize = 4;
    static void Write(uint8_t* p, float v) { StoreComponent(p, v); }
};
struct WriteHalf
{
    static constexpr int kSize = 2;
    static void Write(uint8_t* p, float v) { StoreComponent(p, FloatToHalf(v)); }
};
struct WriteUNorm8
{
    static constexpr int kSize = 1;
    static void Write(uint8_t* p, float v) { *p = FloatToUNorm8(v); }
};
struct WriteSNorm8
{
    static constexpr int kSize = 1;
    static void Write(uint8_t* p, float v) { StoreComponent(p, FloatToSNorm8(v)); }
};
// The value is already a half's bits. Paired with a float reader, the number itself would be
// turned into an integer and stored.
struct WriteRawHalf
{
    static constexpr int kSize = 2;
    static void Write(uint8_t* p, uint16_t v) { StoreComponent(p, v); }
};
template <class T> struct WriteInteger
{
    static constexpr int kSize = sizeof(T);
    // Narrowing keeps the low bits and doesn't clamp: 300 written as uint8_t becomes 44.
    static void Write(uint8_t* p, int64_t v) { StoreComponent(p, static_cast<T>(v)); }
};

// The work for one channel. source and target point at its first component in vertex 0, so adding
// the stride leads to the same channel in the next vertex.
struct ChannelRun
{
    const uint8_t* source;
    uint8_t* target;
    uint32_t sourceStride;
    uint32_t targetStride;
    uint32_t vertexCount;
    int converted; // components converted
    int targetDimension;
    // Indexed by component number, with room for the largest component of four bytes. Entries are
    // zero unless WriteOne sets one.
    uint8_t defaults[4][4]; // bytes of each missing component
};

// Converts the components both sides have, fills the target's extra ones from defaults and drops
// surplus source ones. Float x 3 to Float16 x 4 converts three and copies defaults[3] to byte 6 of
// the channel.
template <class Reader, class Writer> void ConvertRun(const ChannelRun& run)
{
    const uint8_t* s = run.source;
    uint8_t* t = run.target;
    for (uint32_t v = 0; v < run.vertexCount; ++v, s += run.sourceStride, t += run.targetStride)
    {
        for (int c = 0; c < run.converted; ++c)
            Writer::Write(t + c * Writer::kSize, Reader::Read(s + c * Reader::kSize));
        for (int c = run.converted; c < run.targetDimension; ++c)
            std::memcpy(t + c * Writer::kSize, run.defaults[c], Writer::kSize);
    }
}

using ConvertRunFunc = void (*)(const ChannelRun&);

// Integer sources reach integer targets only; a float or normalised target gives null.
template <class Reader> ConvertRunFunc PickIntegerTarget(int target)
{
    switch (target)
    {
    case kVertexFormatUInt8:
        return &ConvertRun<Reader, WriteInteger<uint8_t>>;
    case kVertexFormatSInt8:
        return &ConvertRun<Reader, WriteInteger<int8_t>>;
    case kVertexFormatUInt16:
        return &ConvertRun<Reader, WriteInteger<uint16_t>>;
    case kVertexFormatSInt16:
        return &ConvertRun<Reader, WriteInteger<int16_t>>;
    case kVertexFormatUInt32:
        return &ConvertRun<Reader, WriteInteger<uint32_t>>;
    case kVertexFormatSInt32:
        return &ConvertRun<Reader, WriteInteger<int32_t>>;
    default:
        return nullptr;
    }
}

template <class Reader> ConvertRunFunc PickFloatTarget(int target)
{
    switch (target)
    {
    case kVertexFormatFloat:
        return &ConvertRun<Reader, WriteFloat>;
    case kVertexFormatFloat16:
        return &ConvertRun<Reader, WriteHalf>;
    case kVertexFormatColor:
    case kVertexFormatUNorm8:
        return &ConvertRun<Reader, WriteUNorm8>;
    case kVertexFormatSNorm8:
        return &ConvertRun<Reader, WriteSNorm8>;
    default:
        return nullptr;
    }
}

// The loop for a pair of different formats; null for an unsupported pair.
ConvertRunFunc PickConversion(int source, int target)
{
    switch (source)
    {
    case kVertexFormatFloat:
        return PickFloatTarget<ReadFloat>(target);
    case kVertexFormatFloat16:
        return PickFloatTarget<ReadHalf>(target);
    case kVertexFormatColor:
    case kVertexFormatUNorm8:
        // These sources convert only to Float and Float16, and the half case goes through the
        // table instead of ReadUNorm8.
        if (target == kVertexFormatFloat)
            return &ConvertRun<ReadUNorm8, WriteFloat>;
        return target == kVertexFormatFloat16 ? &ConvertRun<ReadUNorm8AsHalf, WriteRawHalf> : nullptr;
    case kVertexFormatSNorm8:
        if (target == kVertexFormatFloat)
            return &ConvertRun<ReadSNorm8, WriteFloat>;
        return target == kVertexFormatFloat16 ? &ConvertRun<ReadSNorm8AsHalf, WriteRawHalf> : nullptr;
    case kVertexFormatUInt8:
        return PickIntegerTarget<ReadInteger<uint8_t>>(target);
    case kVertexFormatSInt8:
        return PickIntegerTarget<ReadInteger<int8_t>>(target);
    case kVertexFormatUInt16:
        return PickIntegerTarget<ReadInteger<uint16_t>>(target);
    case kVertexFormatSInt16:
        return PickIntegerTarget<ReadInteger<int16_t>>(target);
    case kVertexFormatUInt32:
        return PickIntegerTarget<ReadInteger<uint32_t>>(target);
    case kVertexFormatSInt32:
        return PickIntegerTarget<ReadInteger<int32_t>>(target);
    default:
        return nullptr;
    }
}

// 1.0 in the target format, for the fourth Position component.
void WriteOne(int format, uint8_t* out)
{
    switch (format)
    {
    case kVertexFormatFloat:
        StoreComponent(out, 1.0f);
        break;
    case kVertexFormatFloat16:
        // The type is spelled out because the literal is an int and would store four bytes.
        StoreComponent<uint16_t>(out, 0x3C00);
        break;
    case kVertexFormatColor:
    case kVertexFormatUNorm8:
        *out = 255;
        break;
    case kVertexFormatSNorm8:
        *out = 127;
        break;
    default:
        break; // integer targets default to 0
    }
}

// copyBytes must not exceed targetBytes, or the unsigned difference would wrap. Growing from 12 to
// 16 bytes clears the last four.
void CopyRun(const ChannelRun& run, size_t copyBytes, size_t targetBytes)
{
    const uint8_t* s = run.source;
    uint8_t* t = run.target;
    for (uint32_t v = 0; v < run.vertexCount; ++v, s += run.sourceStride, t += run.targetStride)
    {
        std::memcpy(t, s, copyBytes);
        std::memset(t + copyBytes, 0, targetBytes - copyBytes);
    }
}

// Keeps rounding from moving the sum of UNorm8 weights away from 255.
void FixUpBlendWeights(uint8_t* target, uint32_t stride, uint32_t vertexCount, int dimension)
{
    for (uint32_t v = 0; v < vertexCount; ++v, target += stride)
    {
        int sum = 0;
        for (int c = 0; c < dimension; ++c)
            sum += target[c];
        // Rounding moves a weight by at most half a step, so a sum that is off by dimension or
        // more has another cause and is left alone.
        if (sum > 255 - dimension && sum < 255)
        {
            // Weights of zero are skipped so that an unused entry gains no influence: 85, 85, 84,
            // 0 becomes 86, 85, 84, 0.
            for (int c = 0; c < dimension && sum < 255; ++c)
                if (target[c] != 0)
                {
                    ++target[c];
                    ++sum;
                }
        }
        else if (sum > 255 && sum < 255 + dimension)
        {
            // Four weights of 0.25 each round to 64 and sum to 256, so the last becomes 63.
            for (int c = dimension - 1; c >= 0 && sum > 255; --c)
                if (target[c] != 0)
                {
                    --target[c];
                    --sum;
                }
        }
    }
}
} // namespace

// Source and target must be separate blocks, and vertexCount must fit both; Resize passes the
// smaller of its two counts.
void ConvertVertexData(uint32_t vertexCount, uint32_t channelMask, const StreamInfo* sourceStreams, const ChannelInfo* sourceChannels,
                       const uint8_t* sourceData, const StreamInfo* targetStreams, const ChannelInfo* targetChannels, uint8_t* targetData)
{
    if (vertexCount == 0 || sourceData == nullptr || targetData == nullptr)
        return;
    channelMask &= kVertexChannelMaskAll;
    for (int i = 0; i < kVertexChannelCount && (channelMask >> i) != 0; ++i)
    {
        if (!(channelMask >> i & 1))
            continue;
        const ChannelInfo& sc = sourceChannels[i];
        const ChannelInfo& tc = targetChannels[i];
        // A stream index out of range would read past the stream arrays.
        if (sc.stream >= kMaxVertexStreams || tc.stream >= kMaxVertexStreams)
            continue;
        const StreamInfo& ss = sourceStreams[sc.stream];
        const StreamInfo& ts = targetStreams[tc.stream];
        ChannelRun run{};
        run.source = sourceData + ss.offset + sc.offset;
        run.target = targetData + ts.offset + tc.offset;
        // Strides must stay within 255: 256 would become 0 and put each vertex on the same bytes.
        run.sourceStride = ss.stride & 0xFF;
        run.targetStride = ts.stride & 0xFF;
        run.vertexCount = vertexCount;
        const int sourceDimension = GetChannelDimension(sc);
        run.targetDimension = GetChannelDimension(tc);
        run.converted = sourceDimension < run.targetDimension ? sourceDimension : run.targetDimension;

        if (sc.format == tc.format)
        {
            const size_t sourceBytes = static_cast<size_t>(GetChannelSize(sc));
            const size_t targetBytes = static_cast<size_t>(GetChannelSize(tc));
            CopyRun(run, sourceBytes < targetBytes ? sourceBytes : targetBytes, targetBytes);
        }
        else
        {
            const ConvertRunFunc convert = PickConversion(sc.format, tc.format);
            if (convert == nullptr)
            {
                ErrorString(Format("Unsupported conversion of vertex data (format %d to %d, dimensions %d to %d)", sc.format, tc.format,
                                   sourceDimension, run.targetDimension)
                                .c_str());
                // The target's bytes stay as they were, zero in a block fresh from
                // AllocateVertexDataBlock, and the other channels are still converted.
                continue;
            }
            // Must come before the loop runs, since that copies the defaults. A Position widened
            // from three to four components here gets 1 as its fourth.
            if (i == kVertexChannelPosition && run.targetDimension > 3)
                WriteOne(tc.format, run.defaults[3]);
            convert(run);
        }
        // Works on the stored bytes, so it follows both the copy and the conversion.
        if (i == kVertexChannelBlendWeights && tc.format == kVertexFormatUNorm8)
            FixUpBlendWeights(run.target, run.targetStride, vertexCount, run.targetDimension);
    }
}

void ConvertVertexData(uint32_t vertexCount, uint32_t channelMask, const VertexData& source, VertexData& target)
{
    // A missing block on either side arrives as null and ends in the early return.
    ConvertVertexData(vertexCount, channelMask, source.GetStreams().streams, source.GetChannels().channels, source.GetData(),
                      target.GetStreams().streams, target.GetChannels().channels, target.GetData());
}
