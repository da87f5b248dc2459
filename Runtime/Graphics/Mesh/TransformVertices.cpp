/*
 * Transforms packed vertices by a matrix and offers this to the graphics device as its batch
 * transform. TransformBatchVertexData turns channel masks into source offsets and flags, then
 * hands the whole range to TransformVertices, or walks it vertex by vertex with the generic form
 * when the extra channels are not one matching run. TransformVertices picks a sprite kernel, a
 * vector kernel or TransformVerticesGeneric. The low half of the flag word holds the switches, the
 * high half the constant colour. The install and uninstall functions set and clear the pointer in
 * the device services.
 */
#include "Runtime/Graphics/Mesh/TransformVertices.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/TransformVerticesKernels.h"
#include "Runtime/Math/VertexKernelShared.h"
#include "Runtime/Utilities/StringFormat.h"

// This file is compiled without fused multiply-adds and forms every sum in the
// order of the vectorised routines, so that both give the same bits.

namespace
{
// The zero pad belongs here although it is no frame value: GenericLoop writes it only in its
// kConstants form, so without this bit a call with just a pad would lose those 8 bytes.
constexpr uint32_t kConstantOutputFlags = kWriteConstantNormal | kWriteConstantColor | kWriteZeroPad | kWriteConstantTangent;

// Trailing bytes that don't fill a word are dropped: a size of 11 gives 2 words.
uint32_t ExtraWords(const void* extra, uint32_t extraSize)
{
    return extra != nullptr && extraSize >= 4 ? extraSize / 4 : 0;
}

// kSourceTangentAfterNormal matters when the source holds a normal that is not transformed; the
// tangent then still starts at 24, not at 12.
uint32_t SourceTangentOffset(uint32_t flags)
{
    return (flags & (kTransformNormals | kSourceTangentAfterNormal)) != 0 ? 24 : 12;
}

// The tangent is the last thing read, so its end decides: 24 + 16 = 40 bytes after a normal, 12 +
// 16 = 28 without one.
uint32_t SourceBytesRead(uint32_t flags)
{
    if (flags & kTransformTangents)
        return SourceTangentOffset(flags) + 16;
    return (flags & kTransformNormals) ? 24 : 12;
}

// Negating column 0 or 1 gives the same result as negating the source x or y before the transform.
// Only positions are meant to see this copy in the generic path; normals and tangents use matrices
// made from the unmirrored one.
void MirrorMatrix(const Matrix4x4f& matrix, uint32_t flags, float (&m)[16])
{
    std::memcpy(m, matrix.GetPtr(), sizeof(m));
    for (int column = 0; column < 2; ++column)
    {
        if ((flags & (column == 0 ? kMirrorX : kMirrorY)) == 0)
            continue;
        for (int row = 0; row < 4; ++row)
            m[column * 4 + row] = -m[column * 4 + row];
    }
}

// Copies bytes instead of reading through a float pointer, so the source needs no alignment.
inline void Load3(float* out, const uint8_t* p)
{
    std::memcpy(out, p, 12);
}

// The constant parts of an output vertex, built once per call.
struct GenericConstants
{
    uint32_t flags;
    float normal[3];
    float tangent[4];
    uint32_t color;
};

// Writes the vertices packed, with out moving on by just what was written. The template switches
// settle the transformed parts at compile time, and the tests of single constant flags exist only
// in the kConstants forms. A transformed normal or tangent takes precedence over the constant one,
// so setting both flags still writes it once, as GetTransformedVertexSize counts it.
template <bool kNormals, bool kTangents, bool kConstants>
void GenericLoop(uint8_t* out, const float (&m)[16], const float (&original)[16], const Matrix3x3f& normalMatrix, uint32_t count,
                 const uint8_t* src, uint32_t sourceStride, const uint8_t* ext, uint32_t extraStride, uint32_t extraBytes,
                 const GenericConstants& constants)
{
    const uint32_t tangentOffset = SourceTangentOffset(constants.flags);
    const float* n = normalMatrix.GetPtr();
    for (uint32_t i = 0; i < count; ++i, src += sourceStride)
    {
        float in[3];
        float result[3];
        Load3(in, src);
        PortableTransformPoint(m, in, result);
        std::memcpy(out, result, 12);
        out += 12;
        if constexpr (kNormals)
        {
            Load3(in, src + 12);
            // The matrix is column-major, so a row is read with a step of 3. The result is not
            // normalised: a scale in the matrix stays in the normal.
            result[0] = n[0] * in[0] + n[3] * in[1] + n[6] * in[2];
            result[1] = n[1] * in[0] + n[4] * in[1] + n[7] * in[2];
            result[2] = n[2] * in[0] + n[5] * in[1] + n[8] * in[2];
            std::memcpy(out, result, 12);
            out += 12;
        }
        else if constexpr (kConstants)
        {
            if (constants.flags & kWriteConstantNormal)
            {
                std::memcpy(out, constants.normal, 12);
                out += 12;
            }
        }
        if constexpr (kTangents)
        {
            Load3(in, src + tangentOffset);
            PortableTransformDirection(original, in, result);
            std::memcpy(out, result, 12);
            // The w component is copied as raw bytes and is not affected by the matrix or the flip
            // flag.
            std::memcpy(out + 12, src + tangentOffset + 12, 4);
            out += 16;
        }
        else if constexpr (kConstants)
        {
            if (constants.flags & kWriteConstantTangent)
            {
                std::memcpy(out, constants.tangent, 16);
                out += 16;
            }
        }
        if constexpr (kConstants)
        {
            if (constants.flags & kWriteConstantColor)
            {
                std::memcpy(out, &constants.color, 4);
                out += 4;
            }
        }
        if (extraBytes != 0)
        {
            // The extra data has its own pointer and stride, since it may lie outside the source
            // vertices. It is touched only when at least one whole word is to be copied.
            std::memcpy(out, ext, extraBytes);
            out += extraBytes;
            ext += extraStride;
        }
        if constexpr (kConstants)
        {
            if (constants.flags & kWriteZeroPad)
            {
                std::memset(out, 0, 8);
                out += 8;
            }
        }
    }
}

typedef void (*GenericLoopFunc)(uint8_t*, const float (&)[16], const float (&)[16], const Matrix3x3f&, uint32_t, const uint8_t*, uint32_t,
                                const uint8_t*, uint32_t, uint32_t, const GenericConstants&);

// Indexed by normals | tangents << 1 | constants << 2.
const GenericLoopFunc kGenericLoops[8] = {
    GenericLoop<false, false, false>, GenericLoop<true, false, false>, GenericLoop<false, true, false>, GenericLoop<true, true, false>,
    GenericLoop<false, false, true>,  GenericLoop<true, false, true>,  GenericLoop<false, true, true>,  GenericLoop<true, true, true>,
};

// Covers only the position, normal and tangent bytes; the extra data is not checked. A stride of 0
// always fails, since at least 12 bytes are read.
bool CheckSourceStride(uint32_t sourceStride, uint32_t flags)
{
    const uint32_t read = SourceBytesRead(flags);
    if (sourceStride >= read)
        return true;
    ErrorString(Format("TransformVertices: source stride %u is shorter than the %u bytes a vertex reads", sourceStride, read).c_str());
    return false;
}

// The sprite routines read the two extra words at byte 12 of each 20-byte
// vertex and know no pad, so only that layout takes them.
bool UsesSpriteRoutine(uint32_t flags, const void* source, uint32_t sourceStride, const void* extra, uint32_t extraStride,
                       uint32_t extraSize)
{
    // The kernel call passes no flags, so the choice of routine has to imply the flipped frame and
    // the constant colour.
    if ((flags & kFlipConstantFrame) == 0 || (flags & kWriteConstantColor) == 0)
        return false;
    if (flags & (kTransformNormals | kTransformTangents | kWriteZeroPad))
        return false;
    // The three routines build on each other: colour, then normal, then normal and tangent. A
    // tangent without a normal has none.
    if ((flags & kWriteConstantTangent) && (flags & kWriteConstantNormal) == 0)
        return false;
    // Sizes 8 to 11 all come to two whole words.
    if (sourceStride != static_cast<uint32_t>(kSpriteVertexStride) || extraSize < 8 || extraSize > 11)
        return false;
    return extra == static_cast<const uint8_t*>(source) + 12 && extraStride == sourceStride;
}

bool UsesVectorRoutine(uint32_t flags, const void* extra, uint32_t sourceStride, uint32_t extraStride, uint32_t extraSize)
{
    // The kernels take a single stride, which must serve both the source and the extra data.
    if (extra != nullptr && extraStride != sourceStride)
        return false;
    // Keeps the word count, used as a table index, at 5 or less: 23 / 4 = 5.
    if (extraSize >= 24)
        return false;
    if (flags & ~(kTransformNormals | kTransformTangents))
        return false;
    // There is no table for tangents without normals, so that combination goes to the generic
    // loops.
    return (flags & kTransformTangents) == 0 || (flags & kTransformNormals) != 0;
}
} // namespace

// Must stay in step with what GenericLoop writes. For example, transformed normals, a constant
// tangent, a constant colour and 11 extra bytes give 12 + 12 + 16 + 4 + 8 = 52.
uint32_t GetTransformedVertexSize(uint64_t flagWord, const void* extra, uint32_t extraSize)
{
    const uint32_t flags = static_cast<uint32_t>(flagWord);
    uint32_t size = 12;
    if (flags & (kTransformNormals | kWriteConstantNormal))
        size += 12;
    if (flags & (kTransformTangents | kWriteConstantTangent))
        size += 16;
    if (flags & kWriteConstantColor)
        size += 4;
    size += 4 * ExtraWords(extra, extraSize);
    if (flags & kWriteZeroPad)
        size += 8;
    return size;
}

void TransformVerticesGeneric(void* output, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source, uint32_t sourceStride,
                              const void* extra, uint32_t extraStride, uint32_t extraSize, uint64_t flagWord)
{
    const uint32_t flags = static_cast<uint32_t>(flagWord);
    if (vertexCount == 0 || !CheckSourceStride(sourceStride, flags))
        return;

    float original[16];
    std::memcpy(original, matrix.GetPtr(), sizeof(original));
    float m[16];
    MirrorMatrix(matrix, flags, m);
    // Taken from the unmirrored matrix and inverted before the constants are built, so the
    // constant normal follows the same matrix as transformed ones.
    Matrix3x3f normalMatrix = Matrix3x3f::FromMatrix4x4(matrix);
    if (flags & kInverseTransposeNormals)
        normalMatrix.InvertTranspose();

    const bool flip = (flags & kFlipConstantFrame) != 0;
    GenericConstants constants{};
    constants.flags = flags;
    for (int i = 0; i < 3; ++i)
    {
        // Elements 6 to 8 are the third column, the image of the z axis. The tangent takes the
        // first column of the full matrix, the image of the x axis.
        const float axisZ = normalMatrix.m_Data[6 + i];
        constants.normal[i] = flip ? -axisZ : axisZ;
        constants.tangent[i] = original[i];
    }
    // The flip negates the whole normal but only the w of the tangent; its direction stays.
    constants.tangent[3] = flip ? -1.0f : 1.0f;
    constants.color = static_cast<uint32_t>(flagWord >> 32);

    const bool normals = (flags & kTransformNormals) != 0;
    const bool tangents = (flags & kTransformTangents) != 0;
    const bool anyConstant = (flags & kConstantOutputFlags) != 0;
    const uint32_t extraBytes = 4 * ExtraWords(extra, extraSize);
    // Transformed normals with a constant colour, for example, give 1 | 4 = 5, the loop with
    // kNormals and kConstants.
    kGenericLoops[(normals ? 1 : 0) | (tangents ? 2 : 0) | (anyConstant ? 4 : 0)](
        static_cast<uint8_t*>(output), m, original, normalMatrix, vertexCount, static_cast<const uint8_t*>(source), sourceStride,
        static_cast<const uint8_t*>(extra), extraStride, extraBytes, constants);
}

void TransformVertices(void* output, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source, uint32_t sourceStride,
                       const void* extra, uint32_t extraStride, uint32_t extraSize, uint64_t flagWord)
{
    const uint32_t flags = static_cast<uint32_t>(flagWord);
    if (vertexCount == 0 || !CheckSourceStride(sourceStride, flags))
        return;
    const TransformVerticesKernels& kernels = GetTransformVerticesKernels();
    const uint8_t* begin = static_cast<const uint8_t*>(source);
    // Widened before the multiplication, so that a large batch doesn't wrap at 32 bits.
    const uint8_t* end = begin + static_cast<size_t>(vertexCount) * sourceStride;

    if (UsesSpriteRoutine(flags, source, sourceStride, extra, extraStride, extraSize))
    {
        float m[16];
        MirrorMatrix(matrix, flags, m);
        Matrix4x4f mirrored;
        std::memcpy(mirrored.GetPtr(), m, sizeof(m));
        // UsesSpriteRoutine has let a tangent through only together with a normal, so testing the
        // tangent first is enough.
        const int routine = (flags & kWriteConstantTangent) ? 2 : ((flags & kWriteConstantNormal) ? 1 : 0);
        kernels.m_Sprite[routine](begin, end, mirrored, output, static_cast<uint32_t>(flagWord >> 32));
        return;
    }
    if (UsesVectorRoutine(flags, extra, sourceStride, extraStride, extraSize))
    {
        const uint32_t words = ExtraWords(extra, extraSize);
        const TransformVerticesFunc* table = (flags & kTransformTangents) ? kernels.m_PositionsNormalsTangents
                                             : (flags & kTransformNormals) ? kernels.m_PositionsNormals
                                                                           : kernels.m_Positions;
        // The word count selects the kernel within the table. With no whole word the extra pointer
        // is passed as null, even if the caller gave one.
        table[words](begin, end, words != 0 ? extra : nullptr, matrix, output, static_cast<int>(sourceStride), flags);
        return;
    }
    TransformVerticesGeneric(output, matrix, vertexCount, source, sourceStride, extra, extraStride, extraSize, flagWord);
}

namespace
{
uint32_t DefaultChannelSize(int channel)
{
    return static_cast<uint32_t>(GetVertexFormatComponentSize(kDefaultVertexChannelFormats[channel].format) *
                                 kDefaultVertexChannelFormats[channel].dimension);
}

constexpr uint32_t kFrameChannels =
    (1u << kVertexChannelPosition) | (1u << kVertexChannelNormal) | (1u << kVertexChannelTangent);
constexpr uint32_t kWhite = 0xFFFFFFFFu;
} // namespace

// Positions are written whether or not the channel mask asks for them. The destination needs room
// for vertexCount packed output vertices.
void TransformBatchVertexData(const uint8_t* source, uint32_t firstVertex, uint32_t vertexCount, const VertexStreamsLayout& layout,
                              const Matrix4x4f& matrix, uint32_t channelMask, uint8_t* destination)
{
    // A position is assumed in every source, since the transform reads one at byte 0 of each
    // vertex.
    const uint32_t sourceMask = layout.channelMasks[0] | (1u << kVertexChannelPosition);
    uint32_t sourceOffsets[kVertexChannelCount] = {};
    uint32_t sourceStride = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        // An absent channel gets an offset too, but it takes no space and its offset is never used
        // for a copy.
        sourceOffsets[c] = sourceStride;
        if (sourceMask & (1u << c))
            sourceStride += DefaultChannelSize(c);
    }

    uint32_t flags = 0;
    const bool hasNormal = (sourceMask & (1u << kVertexChannelNormal)) != 0;
    const bool hasTangent = (sourceMask & (1u << kVertexChannelTangent)) != 0;
    if (channelMask & (1u << kVertexChannelNormal))
        flags |= hasNormal ? kTransformNormals : kWriteConstantNormal;
    if (channelMask & (1u << kVertexChannelTangent))
    {
        flags |= hasTangent ? kTransformTangents : kWriteConstantTangent;
        // Set even when the normal isn't requested: the source still has it, and the tangent would
        // otherwise be read at byte 12, inside the normal.
        if (hasTangent && hasNormal)
            flags |= kSourceTangentAfterNormal;
    }
    // Affects only constant normals and tangents; those read from the source are not flipped.
    if (Matrix3x3f::FromMatrix4x4(matrix).GetDeterminant() < 0.0f)
        flags |= kFlipConstantFrame;

    // The remaining channels, colour first: one run of extra words when the
    // source holds exactly the requested ones, a copy per channel otherwise.
    const uint32_t rest = channelMask & ~kFrameChannels & kVertexChannelMaskAll;
    const uint32_t colorBit = 1u << kVertexChannelColor;
    const bool constantColor = (rest & colorBit) != 0 && (sourceMask & colorBit) == 0;
    if (constantColor)
        flags |= kWriteConstantColor;
    // A constant colour is written with the frame, so it must leave the copied set or it would
    // take space twice.
    const uint32_t copied = constantColor ? rest & ~colorBit : rest;
    const uint32_t sourceRest = sourceMask & ~kFrameChannels & (constantColor ? ~colorBit : ~0u);
    const uint64_t flagWord = MakeTransformVerticesFlags(flags, kWhite);
    const uint8_t* first = source + static_cast<size_t>(firstVertex) * sourceStride;

    int lowest = -1;
    uint32_t extraSize = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        if (copied & (1u << c))
        {
            lowest = lowest < 0 ? c : lowest;
            extraSize += DefaultChannelSize(c);
        }
    }
    // When both sets match, the remaining channels lie side by side from the lowest one to the end
    // of the source vertex, so one pointer and the source stride cover them. With nothing to copy,
    // the extra data is null with size 0.
    if (copied == 0 || copied == sourceRest)
    {
        const uint8_t* extra = copied != 0 ? first + sourceOffsets[lowest] : nullptr;
        TransformVertices(destination, matrix, vertexCount, first, sourceStride, extra, sourceStride, extraSize, flagWord);
        return;
    }

    // Frame here means position, normal, tangent and a constant colour: with a transformed normal
    // and a constant colour, 12 + 12 + 4 = 28 bytes.
    const uint32_t frameSize = GetTransformedVertexSize(flagWord, nullptr, 0);
    const uint32_t outputStride = frameSize + extraSize;
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const uint8_t* vertex = first + static_cast<size_t>(v) * sourceStride;
        uint8_t* out = destination + static_cast<size_t>(v) * outputStride;
        // Transforms a single vertex without extra data; the channels that follow are appended by
        // hand, in channel order, right after the frame.
        TransformVerticesGeneric(out, matrix, 1, vertex, sourceStride, nullptr, 0, 0, flagWord);
        out += frameSize;
        for (int c = 0; c < kVertexChannelCount; ++c)
        {
            if ((copied & (1u << c)) == 0)
                continue;
            const uint32_t size = DefaultChannelSize(c);
            if (sourceMask & (1u << c))
                std::memcpy(out, vertex + sourceOffsets[c], size);
            else
                std::memset(out, 0, size);
            out += size;
        }
    }
}

void InstallTransformBatchVertexData()
{
    GetGfxDeviceServices().transformBatchVertexData = &TransformBatchVertexData;
}

// Clears the pointer only while it is still this function, so a transform installed by someone
// else in the meantime stays in place.
void UninstallTransformBatchVertexData()
{
    GfxDeviceServices& services = GetGfxDeviceServices();
    if (services.transformBatchVertexData == &TransformBatchVertexData)
        services.transformBatchVertexData = nullptr;
}
