/*
 * Converts a mesh to and from quantised bit-packed vectors. Compress resets the object and fills
 * one vector per kind of data; Decompress first runs IsValid, then sizes the mesh and writes each
 * channel into its vertex block. GetCompressedMeshLayout derives the channels and formats from the
 * vectors alone, and WalkSkinCodes holds the rule that splits the weight codes into vertices;
 * validation and decoding share both, so what was checked is what gets written. The vertex count
 * is not stored: it is the number of packed position values divided by 3, and the other vectors
 * are measured against it.
 */
#include "Runtime/Graphics/Mesh/CompressedMesh.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshReadLimits.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
constexpr uint32_t kCompressedUvSetCount = 8;
// Skin weights are coded in 31sts; a vertex's codes sum to this.
constexpr uint32_t kSkinWeightUnit = 31;

// What decoding builds for n vertices: the channel set with its formats and
// the dimension of each texture-coordinate set (0 when absent).
struct CompressedMeshLayout
{
    uint32_t channelMask = 0;
    VertexChannelFormats formats{};
    int uvDimensions[kCompressedUvSetCount] = {};
    // Floats needed from m_UV for all present sets together, then the bytes one vertex takes over
    // all present channels. IsValid compares both with its limits.
    uint64_t uvItems = 0;
    uint64_t vertexSize = 0;
};

// A channel counts as present when its vector has items. The count n is taken in 64 bits so that
// the products below do not wrap.
CompressedMeshLayout GetCompressedMeshLayout(const CompressedMesh& mesh, uint64_t n)
{
    CompressedMeshLayout layout;
    // Each channel starts from its default format, present or not, so that ResizeVertices receives
    // a complete table; the code below overrides only what the data calls for.
    for (int i = 0; i < kVertexChannelCount; ++i)
        layout.formats.values[i] = MakeVertexChannelFormat(kDefaultVertexChannelFormats[i].format, kDefaultVertexChannelFormats[i].dimension);
    auto add = [&](int channel) { layout.channelMask |= 1u << channel; };
    if (mesh.m_Vertices.m_NumItems > 0)
        add(kVertexChannelPosition);
    if (mesh.m_Normals.m_NumItems > 0)
        add(kVertexChannelNormal);
    if (mesh.m_UVInfo != 0)
    {
        for (uint32_t k = 0; k < kCompressedUvSetCount; ++k)
        {
            // Each set has four bits. For m_UVInfo = 0x75, set 0 reads 5 (4 + 1), so it is present
            // with dimension 2, and set 1 reads 7 (4 + 3), so it has dimension 4. Without the 4
            // bit the low bits are ignored.
            const uint32_t bits = mesh.m_UVInfo >> (4 * k) & 0xF;
            if (bits & 4)
                layout.uvDimensions[k] = static_cast<int>(bits & 3) + 1;
        }
    }
    else if (mesh.m_UV.m_NumItems > 0)
    {
        // Older data: one set of two, or two sets when there is room for both.
        layout.uvDimensions[0] = 2;
        if (mesh.m_UV.m_NumItems == 4 * n)
            layout.uvDimensions[1] = 2;
    }
    for (uint32_t k = 0; k < kCompressedUvSetCount; ++k)
    {
        if (layout.uvDimensions[k] == 0)
            continue;
        add(kVertexChannelTexCoord0 + static_cast<int>(k));
        layout.formats.values[kVertexChannelTexCoord0 + k] = MakeVertexChannelFormat(kVertexFormatFloat, layout.uvDimensions[k]);
        layout.uvItems += n * static_cast<uint64_t>(layout.uvDimensions[k]);
    }
    if (mesh.m_Tangents.m_NumItems > 0)
        add(kVertexChannelTangent);
    if (mesh.m_FloatColors.m_NumItems > 0)
    {
        add(kVertexChannelColor);
        // The packed range decides the format: values from 0.2 to 0.7 keep the default colour
        // format, while a start of 0 with a range of 2 needs floats, as DecompressColors would
        // otherwise clamp the values above 1.
        const float start = mesh.m_FloatColors.m_Start;
        if (start < 0.0f || start + mesh.m_FloatColors.m_Range > 1.0f)
            layout.formats.values[kVertexChannelColor] = MakeVertexChannelFormat(kVertexFormatFloat, 4);
    }
    if (mesh.m_Weights.m_NumItems > 0)
    {
        // Weight codes imply both skin channels, since each code is paired with a bone index.
        add(kVertexChannelBlendWeights);
        add(kVertexChannelBlendIndices);
    }
    // A format value holds the component type in its low byte and the dimension above it, so this
    // adds component size times dimension.
    for (int i = 0; i < kVertexChannelCount; ++i)
        if (layout.channelMask >> i & 1)
            layout.vertexSize += GetVertexFormatComponentSize(layout.formats.values[i] & 0xFF) * (layout.formats.values[i] >> 8);
    return layout;
}

// Walks the weight codes as the decoder does, handing each finished vertex to
// `vertex` (its weights and bone indices). False when the bone indices run
// out or the walk yields another vertex count than n.
template <class VertexFunction> bool WalkSkinCodes(const CompressedMesh& mesh, uint64_t n, VertexFunction&& vertex)
{
    // Vertices have no stored length. One ends as soon as its codes reach 31, or after three
    // codes, when the fourth weight is what is left. Codes 20, 11 make a two-bone vertex; codes
    // 10, 10, 5 make a four-bone one whose last weight is 6/31.
    const PackedBitVectorInt& codes = mesh.m_Weights;
    const PackedBitVectorInt& bones = mesh.m_BoneIndices;
    BoneWeights4 record{};
    uint32_t slot = 0;
    uint64_t total = 0;
    uint32_t bone = 0;
    uint64_t vertices = 0;
    auto finish = [&]
    {
        vertex(record);
        // Clearing the record leaves weight 0 and bone 0 in the slots the next vertex does not
        // use.
        record = BoneWeights4{};
        slot = 0;
        total = 0;
        ++vertices;
    };
    for (uint32_t i = 0; i < codes.m_NumItems; ++i)
    {
        // Tested before the reads, so neither the bone list is overrun nor more than n vertices
        // handed out.
        if (bone >= bones.m_NumItems || vertices >= n)
            return false;
        const uint32_t code = GetPackedInt(codes, i);
        record.weight[slot] = static_cast<float>(code) / kSkinWeightUnit;
        record.boneIndex[slot] = static_cast<int32_t>(GetPackedInt(bones, bone++));
        total += code;
        ++slot;
        if (total >= kSkinWeightUnit)
        {
            finish();
        }
        else if (slot == 3)
        {
            // The implied fourth weight has no code of its own but does use up a bone index, so
            // the list is tested again.
            if (bone >= bones.m_NumItems)
                return false;
            record.weight[3] = static_cast<float>(kSkinWeightUnit - total) / kSkinWeightUnit;
            record.boneIndex[3] = static_cast<int32_t>(GetPackedInt(bones, bone++));
            finish();
        }
    }
    // A slot other than 0 means the codes stopped in the middle of a vertex.
    return slot == 0 && vertices == n;
}

// IsValid calls this before anything reads single items with GetPackedInt.
bool AllPackedVectorsConsistent(const CompressedMesh& mesh)
{
    for (const PackedBitVectorFloat* vector : {&mesh.m_Vertices, &mesh.m_UV, &mesh.m_Normals, &mesh.m_Tangents, &mesh.m_FloatColors})
        if (!IsPackedBitVectorConsistent(*vector) || !FitsStoredMeshArrayBound(vector->m_NumItems, sizeof(float)))
            return false;
    for (const PackedBitVectorInt* vector :
         {&mesh.m_Weights, &mesh.m_NormalSigns, &mesh.m_TangentSigns, &mesh.m_BoneIndices, &mesh.m_Triangles})
        if (!IsPackedBitVectorConsistent(*vector) || !FitsStoredMeshArrayBound(vector->m_NumItems, sizeof(uint32_t)))
            return false;
    return true;
}

// The raw bytes are copied into a typed array before packing. The division drops a trailing
// partial index: 7 bytes of 16-bit data give 3 values. With an unknown format the error is logged
// and the packed vector stays as it was.
void CompressIndices(const Mesh& mesh, PackedBitVectorInt& triangles)
{
    const dynamic_array<uint8_t>& buffer = mesh.GetIndexBuffer();
    const int format = mesh.GetIndexFormat();
    if (format == kIndexFormatUInt32)
    {
        dynamic_array<uint32_t> values(kMemTempAlloc);
        values.resize_uninitialized(buffer.size() / 4);
        if (!values.empty())
            std::memcpy(values.data(), buffer.data(), values.size() * 4);
        PackInts(triangles, values.data(), static_cast<uint32_t>(values.size()));
    }
    else if (format == kIndexFormatUInt16)
    {
        dynamic_array<uint16_t> values(kMemTempAlloc);
        values.resize_uninitialized(buffer.size() / 2);
        if (!values.empty())
            std::memcpy(values.data(), buffer.data(), values.size() * 2);
        PackInts(triangles, values.data(), static_cast<uint32_t>(values.size()));
    }
    else
    {
        ErrorStringObject(Format("Unknown mesh index format %i\n", format).c_str(), mesh.GetInstanceID());
    }
}

// Expects uvInfo to be 0 on entry, because the set bits are only OR-ed in; Compress ensures this
// by resetting the object first.
void CompressUvSets(const Mesh& mesh, int uvBits, PackedBitVectorFloat& uv, uint32_t& uvInfo)
{
    const VertexData& data = mesh.GetVertexData();
    const uint32_t n = data.GetVertexCount();
    int dimensions[kCompressedUvSetCount] = {};
    size_t total = 0;
    for (uint32_t k = 0; k < kCompressedUvSetCount; ++k)
    {
        const int channel = kVertexChannelTexCoord0 + static_cast<int>(k);
        const int d = data.HasChannel(channel) ? GetChannelDimension(data.GetChannel(channel)) : 0;
        if (d < 1 || d > 4)
            continue;
        dimensions[k] = d;
        // The reverse of the layout's decoding: dimension 2 gives (2 - 1) | 4 = 5, which for set 1
        // lands as 0x50.
        uvInfo |= static_cast<uint32_t>((d - 1) | 4) << (4 * k);
        total += size_t{n} * d;
    }
    if (uvInfo == 0)
        return;
    dynamic_array<float> gathered(kMemTempAlloc);
    gathered.resize_uninitialized(total);
    size_t offset = 0;
    for (uint32_t k = 0; k < kCompressedUvSetCount; ++k)
    {
        if (dimensions[k] == 0)
            continue;
        // Sets lie one after another, not interleaved by vertex. Decompress finds them again by
        // adding up n times the dimension in the same order.
        mesh.ExtractUvArray(static_cast<int>(k), dimensions[k], gathered.data() + offset);
        offset += size_t{n} * dimensions[k];
    }
    PackFloats(uv, gathered.data(), 1, sizeof(float), static_cast<uint32_t>(total), uvBits, true);
}

// x and y of a Normal or Tangent channel, and the sign flags of its z (and w).
void CompressDirections(const Mesh& mesh, int channel, int dimension, int bits, PackedBitVectorFloat& xy, PackedBitVectorInt& signs)
{
    const uint32_t n = mesh.GetVertexCount();
    dynamic_array<float> values(kMemTempAlloc);
    values.resize_initialized(size_t{n} * dimension);
    mesh.ExtractChannel(channel, kVertexFormatFloat, dimension, values.data());
    // Two floats are taken per vertex while the stride steps over the whole vector, so z and w go
    // only into the flags.
    PackFloats(xy, values.data(), 2, sizeof(float) * dimension, n, bits, false);
    dynamic_array<uint32_t> flags(kMemTempAlloc);
    flags.resize_uninitialized(size_t{n} * (dimension - 2));
    // A normal has one flag per vertex, a tangent two, z before w. A component of exactly 0 is
    // flagged 0, the same as a negative one.
    for (uint32_t v = 0; v < n; ++v)
        for (int k = 2; k < dimension; ++k)
            flags[size_t{v} * (dimension - 2) + (k - 2)] = values[size_t{v} * dimension + k] > 0.0f ? 1 : 0;
    PackInts(signs, flags.data(), static_cast<uint32_t>(flags.size()));
}

void CompressSkin(const Mesh& mesh, PackedBitVectorInt& weights, PackedBitVectorInt& boneIndices)
{
    const uint32_t n = mesh.GetVertexCount();
    dynamic_array<float> sourceWeights(kMemTempAlloc);
    dynamic_array<uint32_t> sourceBones(kMemTempAlloc);
    sourceWeights.resize_initialized(size_t{n} * 4);
    sourceBones.resize_initialized(size_t{n} * 4);
    mesh.ExtractChannel(kVertexChannelBlendWeights, kVertexFormatFloat, 4, sourceWeights.data());
    mesh.ExtractChannel(kVertexChannelBlendIndices, kVertexFormatUInt32, 4, sourceBones.data());

    dynamic_array<uint32_t> codes(kMemTempAlloc);
    dynamic_array<uint32_t> bones(kMemTempAlloc);
    // The upper limits per vertex: three codes, since a fourth weight is implied, and four bone
    // indices.
    codes.reserve(size_t{n} * 3);
    bones.reserve(size_t{n} * 4);
    for (uint32_t v = 0; v < n; ++v)
    {
        const float* w = sourceWeights.data() + size_t{v} * 4;
        const uint32_t* b = sourceBones.data() + size_t{v} * 4;
        // The last non-zero weight decides how many slots are written. A zero before it still gets
        // a code and a bone, which keeps the slots in order.
        int last = 0;
        for (int j = 1; j < 4; ++j)
            if (w[j] != 0.0f)
                last = j;
        uint32_t total = 0;
        int j = 0;
        // Stops once the codes reach 31, because the decoder ends the vertex at that point and
        // would take further codes as the next vertex.
        for (; j <= last && j <= 2 && total <= kSkinWeightUnit - 1; ++j)
        {
            // Written so that a NaN or negative weight codes as 0.
            const float scaled = w[j] * kSkinWeightUnit;
            // Fractions are cut off: 0.5 * 31 = 15.5 codes as 15. The cap at 31 comes before the
            // cast, so a huge weight cannot go outside the integer's range.
            const uint32_t code = scaled > 0.0f ? static_cast<uint32_t>(scaled < float(kSkinWeightUnit) ? scaled : float(kSkinWeightUnit)) : 0;
            codes.push_back(code);
            bones.push_back(b[j]);
            total += code;
        }
        // The codes already end the vertex, so no fourth bone and no correction may follow.
        if (total > kSkinWeightUnit - 1)
            continue;
        // With four weights the decoder derives the last one, so only its bone is stored.
        // Otherwise the last code takes up the rounding loss: weights 0.5, 0.5 code as 15, 15 and
        // become 15, 16. Without that the sum would miss 31 and the decoder would read on into the
        // next vertex. A vertex with all weights 0 ends up with 31 on its first bone.
        if (last == 3)
            bones.push_back(b[3]);
        else
            codes.back() += kSkinWeightUnit - total;
    }
    PackInts(weights, codes.data(), static_cast<uint32_t>(codes.size()));
    PackInts(boneIndices, bones.data(), static_cast<uint32_t>(bones.size()));
}

void DecompressIndices(const CompressedMesh& compressed, Mesh& mesh)
{
    // The index width comes from the target mesh, as the packed data does not record it. An
    // unknown format returns before the index buffer is resized.
    const int format = mesh.GetIndexFormat();
    if (format != kIndexFormatUInt16 && format != kIndexFormatUInt32)
    {
        ErrorStringObject(Format("Unknown mesh index format %i\n", format).c_str(), mesh.GetInstanceID());
        return;
    }
    const PackedBitVectorInt& triangles = compressed.m_Triangles;
    mesh.ResizeIndexBuffer(triangles.m_NumItems);
    if (triangles.m_NumItems == 0)
        return;
    // Fetched after the resize, which may move the buffer.
    uint8_t* out = mesh.GetSharedMeshData().m_IndexBuffer.data();
    if (triangles.m_BitSize == 0)
    {
        // Indices of no bits are all 0: no values to unpack.
        std::memset(out, 0, static_cast<size_t>(triangles.m_NumItems) * (format == kIndexFormatUInt32 ? 4 : 2));
        return;
    }
    if (format == kIndexFormatUInt32)
    {
        dynamic_array<uint32_t> values(kMemTempAlloc);
        values.resize_uninitialized(triangles.m_NumItems);
        UnpackInts(triangles, values.data());
        std::memcpy(out, values.data(), values.size() * 4);
    }
    else
    {
        dynamic_array<uint16_t> values(kMemTempAlloc);
        values.resize_uninitialized(triangles.m_NumItems);
        UnpackInts(triangles, values.data());
        std::memcpy(out, values.data(), values.size() * 2);
    }
}

struct ChannelCursor
{
    uint8_t* data;
    uint32_t stride;
};

// The cursor points into the mesh's vertex block, so Decompress takes one only after
// ResizeVertices has run and a block exists.
ChannelCursor GetChannelCursor(VertexData& data, int channel)
{
    return {data.GetChannelData(channel), data.GetStream(data.GetChannel(channel).stream).stride};
}

// Rebuilds unit directions from x and y: z from the unit length (the
// normalised (x, y) with z 0 when x and y are already too long), negated when
// its flag is 0; tangents also take w = +1 or -1 from their second flag.
void DecompressDirections(const PackedBitVectorFloat& xy, const PackedBitVectorInt& signs, ChannelCursor out, uint32_t n, bool withW)
{
    dynamic_array<float> values(kMemTempAlloc);
    values.resize_uninitialized(size_t{n} * 2);
    UnpackFloats(xy, values.data(), 2, 2 * sizeof(float), 0, -1);
    dynamic_array<uint32_t> flags(kMemTempAlloc);
    flags.resize_uninitialized(signs.m_NumItems);
    // The loop reads one or two flags per vertex without a bounds test; IsValid has checked that
    // the vector holds n or 2n of them.
    UnpackInts(signs, flags.data());
    const uint32_t flagsPerVertex = withW ? 2 : 1;
    for (uint32_t v = 0; v < n; ++v)
    {
        float direction[4] = {values[size_t{v} * 2], values[size_t{v} * 2 + 1], 0.0f, 0.0f};
        // A normal (0.6, 0, -0.8) is stored as 0.6, 0 and flag 0: 1 - 0.36 = 0.64 gives z = 0.8,
        // which the flag turns into -0.8.
        const float radicand = 1.0f - direction[0] * direction[0] - direction[1] * direction[1];
        if (radicand < 0.0f)
        {
            // Quantising can push x and y slightly beyond unit length. The length is above 1 in
            // this branch, so the division is never by 0; (0.8, 0.8) becomes about (0.707, 0.707)
            // with z 0.
            const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1]);
            direction[0] /= length;
            direction[1] /= length;
        }
        else
        {
            direction[2] = std::sqrt(radicand);
        }
        if (flags[size_t{v} * flagsPerVertex] == 0)
            direction[2] = -direction[2];
        if (withW)
            direction[3] = flags[size_t{v} * 2 + 1] == 1 ? 1.0f : -1.0f;
        std::memcpy(out.data + size_t{v} * out.stride, direction, sizeof(float) * (withW ? 4 : 3));
    }
}

void DecompressColors(const PackedBitVectorFloat& colors, ChannelCursor out, uint32_t n, bool asFloats)
{
    dynamic_array<float> values(kMemTempAlloc);
    values.resize_uninitialized(size_t{n} * 4);
    UnpackFloats(colors, values.data(), 4, 4 * sizeof(float), 0, -1);
    for (uint32_t v = 0; v < n; ++v)
    {
        const float* rgba = values.data() + size_t{v} * 4;
        // Must match the channel's format in the layout: 16 bytes are written per vertex for
        // floats, 4 otherwise.
        if (asFloats)
        {
            std::memcpy(out.data + size_t{v} * out.stride, rgba, 4 * sizeof(float));
            continue;
        }
        uint8_t bytes[4];
        for (int k = 0; k < 4; ++k)
        {
            // Written so that a NaN falls on 0.
            const float c = rgba[k] > 0.0f ? (rgba[k] < 1.0f ? rgba[k] : 1.0f) : 0.0f;
            // Adding 0.5 rounds to nearest, so 0.5 becomes 128. As c is at most 1, the result
            // stays at 255 or below.
            bytes[k] = static_cast<uint8_t>(c * 255.0f + 0.5f);
        }
        std::memcpy(out.data + size_t{v} * out.stride, bytes, 4);
    }
}

void DecompressSkin(const CompressedMesh& compressed, Mesh& mesh, uint32_t n)
{
    dynamic_array<BoneWeights4> records(kMemTempAlloc);
    records.reserve(n);
    // The result can be ignored because IsValid has already made the same walk over the same data,
    // so exactly n records come out, as SetBoneWeights is told below.
    WalkSkinCodes(compressed, n, [&](const BoneWeights4& record) { records.push_back(record); });
    mesh.SetBoneWeights(records.data(), n);
}
} // namespace

MeshCompressionBits GetMeshCompressionBits(int level)
{
    switch (level)
    {
        // Values are in field order: positions, normals, uvs, colours. A higher level spends fewer
        // bits, 10 per position component at level 3 against 20 at level 1.
        case 1: return {20, 10, 16, 8};
        case 2: return {16, 8, 10, 6};
        case 3: return {10, 6, 8, 4};
        default: return {-1, -1, -1, -1};
    }
}

void CompressedMesh::Compress(const Mesh& mesh, const MeshCompressionBits& bits)
{
    *this = CompressedMesh();
    const VertexData& data = mesh.GetVertexData();
    const uint32_t n = data.GetVertexCount();
    if (data.HasChannel(kVertexChannelPosition) && data.GetData() != nullptr && n > 0)
    {
        const ChannelInfo& info = data.GetChannel(kVertexChannelPosition);
        // Positions already held as floats are packed straight from the vertex stream, its stride
        // skipping the other channels. Any other format or a smaller dimension goes through a
        // converted temporary copy.
        if (info.format == kVertexFormatFloat && GetChannelDimension(info) >= 3)
        {
            const uint8_t* base = data.GetData() + data.GetStream(info.stream).offset + info.offset;
            PackFloats(m_Vertices, reinterpret_cast<const float*>(base), 3, data.GetStream(info.stream).stride, n, bits.positions, false);
        }
        else
        {
            dynamic_array<float> positions(kMemTempAlloc);
            positions.resize_uninitialized(size_t{n} * 3);
            mesh.ExtractChannel(kVertexChannelPosition, kVertexFormatFloat, 3, positions.data());
            PackFloats(m_Vertices, positions.data(), 3, 3 * sizeof(float), n, bits.positions, false);
        }
    }
    CompressIndices(mesh, m_Triangles);
    // A mesh without vertices keeps only its indices.
    if (n == 0)
        return;
    CompressUvSets(mesh, bits.uvs, m_UV, m_UVInfo);
    if (data.HasChannel(kVertexChannelNormal))
        CompressDirections(mesh, kVertexChannelNormal, 3, bits.normals, m_Normals, m_NormalSigns);
    // Dimension 4 brings in w, whose sign is kept as the second flag; its size is lost, as
    // decoding yields only +1 or -1.
    if (data.HasChannel(kVertexChannelTangent))
        CompressDirections(mesh, kVertexChannelTangent, 4, bits.normals, m_Tangents, m_TangentSigns);
    if (data.HasChannel(kVertexChannelColor))
    {
        dynamic_array<ColorRGBAf> colors(kMemTempAlloc);
        colors.resize_uninitialized(n);
        mesh.ExtractColorArray(colors.data());
        // The colour array is read as a plain run of floats, four to a colour.
        PackFloats(m_FloatColors, reinterpret_cast<const float*>(colors.data()), 4, sizeof(ColorRGBAf), n, bits.colors, false);
    }
    if (data.HasChannel(kVertexChannelBlendWeights))
        CompressSkin(mesh, m_Weights, m_BoneIndices);
}

// The checks build on each other: the position count gives n, the consistency test comes before
// any item is read, and the layout gives the sizes that the later tests need.
bool CompressedMesh::IsValid() const
{
    if (m_Vertices.m_NumItems % 3 != 0 || !AllPackedVectorsConsistent(*this))
        return false;
    const uint64_t n = m_Vertices.m_NumItems / 3;
    // Absent directions pass, but present ones must cover each vertex. With n = 0 any normal item
    // fails, as 2 * n is then 0.
    if (m_Normals.m_NumItems > 0 && (m_Normals.m_NumItems != 2 * n || m_NormalSigns.m_NumItems != n))
        return false;
    if (m_Tangents.m_NumItems > 0 && (m_Tangents.m_NumItems != 2 * n || m_TangentSigns.m_NumItems != 2 * n))
        return false;
    if (m_FloatColors.m_NumItems != 0 && m_FloatColors.m_NumItems != 4 * n)
        return false;

    const CompressedMeshLayout layout = GetCompressedMeshLayout(*this, n);
    // More items than the sets need are accepted, since decoding does not read them.
    if (m_UV.m_NumItems < layout.uvItems)
        return false;
    // Checks the finished vertex data and also the temporary skin records, which can take more
    // room per vertex than the packed channels.
    if (!FitsStoredMeshArrayBound(n, layout.vertexSize) || !FitsStoredMeshArrayBound(n, sizeof(BoneWeights4)))
        return false;

    // Indices of no bits are all 0, however many a record claims.
    if (m_Triangles.m_BitSize == 0)
    {
        // An index of 0 still needs a vertex 0 to point at.
        if (m_Triangles.m_NumItems > 0 && n == 0)
            return false;
    }
    else
    {
        for (uint32_t i = 0; i < m_Triangles.m_NumItems; ++i)
            if (GetPackedInt(m_Triangles, i) >= n)
                return false;
    }
    // A dry run of the skin decoder: the empty callback discards the vertices and only the outcome
    // counts.
    if (m_Weights.m_NumItems > 0 && !WalkSkinCodes(*this, n, [](const BoneWeights4&) {}))
        return false;
    return true;
}

void CompressedMesh::Decompress(Mesh& mesh) const
{
    if (!IsValid())
    {
        ErrorStringObject("Corrupt compressed mesh", mesh.GetInstanceID());
        return;
    }
    // Comes before the first write through GetSharedMeshData, and after validation, so a rejected
    // record does not reach it.
    mesh.Unshare();
    DecompressIndices(*this, mesh);

    const uint32_t n = m_Vertices.m_NumItems / 3;
    // Built from the same vectors and count as in IsValid, so the sizes checked there hold for the
    // mesh made here.
    const CompressedMeshLayout layout = GetCompressedMeshLayout(*this, n);
    mesh.ResizeVertices(n, layout.channelMask, &layout.formats, layout.channelMask);
    VertexData& data = mesh.GetSharedMeshData().m_VertexData;
    if (n == 0)
        return;
    if (data.GetData() == nullptr)
        data.AllocateBlock();

    // The position channel exists here: n above 0 means m_Vertices has items, and that puts it in
    // the mask.
    ChannelCursor positions = GetChannelCursor(data, kVertexChannelPosition);
    UnpackFloats(m_Vertices, reinterpret_cast<float*>(positions.data), 3, positions.stride, 0, -1);
    // Start of the current set in m_UV. With n = 100 and sets of dimension 2 and 3 they start at 0
    // and 200. The sum cannot wrap, because IsValid found it no larger than the vector's own
    // 32-bit count.
    uint32_t firstItem = 0;
    for (uint32_t k = 0; k < kCompressedUvSetCount; ++k)
    {
        const int d = layout.uvDimensions[k];
        if (d == 0)
            continue;
        ChannelCursor uv = GetChannelCursor(data, kVertexChannelTexCoord0 + static_cast<int>(k));
        UnpackFloats(m_UV, reinterpret_cast<float*>(uv.data), static_cast<uint32_t>(d), uv.stride, firstItem, static_cast<int32_t>(n));
        firstItem += n * static_cast<uint32_t>(d);
    }
    if (m_Normals.m_NumItems > 0)
        DecompressDirections(m_Normals, m_NormalSigns, GetChannelCursor(data, kVertexChannelNormal), n, false);
    if (m_Tangents.m_NumItems > 0)
        DecompressDirections(m_Tangents, m_TangentSigns, GetChannelCursor(data, kVertexChannelTangent), n, true);
    // The layout's format selects the path, so the bytes written agree with the format
    // ResizeVertices was given.
    if (m_FloatColors.m_NumItems > 0)
        DecompressColors(m_FloatColors, GetChannelCursor(data, kVertexChannelColor), n,
                         (layout.formats.values[kVertexChannelColor] & 0xFF) == kVertexFormatFloat);
    // Goes through the mesh's own SetBoneWeights instead of a cursor, once the vertices have been
    // resized to n.
    if (m_Weights.m_NumItems > 0)
        DecompressSkin(*this, mesh, n);
}
