/*
 * Turns draw items into one interleaved vertex stream and one 16-bit index stream, placing each
 * item straight after the previous written one. GetCanvasGeometryRangeStarts adds up the vertices
 * and indices ahead of each job range, and those sums are the vertexBase and indexBase that let
 * WriteCanvasGeometryRange fill its own stretch of the shared buffers. For each item it writes,
 * the range function calls GeometryWriteItem, which reads mesh channels through small reader
 * structs that supply defaults. The summing pass and the writing pass must skip the same items, or
 * ranges would overlap or leave gaps.
 */
#include <algorithm>
#include <cstring>

#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/UI/CanvasBatches.h"

// The geometry job's writer: every drawn piece's vertices transformed into
// the top-most canvas's space in the canvas vertex layout, and its indices
// moved to its place in its batch. Runs on a worker into device-mapped
// memory, so it writes each byte once and reads the meshes only within the
// ranges the extraction checked.

namespace
{
// A float channel of a mesh read component by component; a missing one, or
// one stored in another format, gives the default.
struct GeometryFloatChannel
{
    const uint8_t* data = nullptr;
    uint32_t stride = 0;
    int dimension = 0;

    GeometryFloatChannel() = default;
    // The lookup takes the item's first vertex, so Read counts from 0 within the item, not within
    // the mesh.
    GeometryFloatChannel(const VertexData& vertices, int channel, uint32_t firstVertex, int wanted)
    {
        const StridedVertexChannel strided = VertexChannelStrided(vertices, channel, firstVertex);
        const ChannelInfo& info = vertices.GetChannel(channel);
        if (strided.data == nullptr || info.format != kVertexFormatFloat)
            return;
        data = strided.data;
        stride = strided.stride;
        // Capping at the wanted count keeps Read inside the caller's array: a four-component UV
        // asked for as two is read as two. The wanted count has to equal the kCount later given to
        // Read.
        dimension = std::min(GetChannelDimension(info), wanted);
    }

    // The usual full-width channel copies a fixed size; a narrower one
    // keeps the defaults of its missing components.
    template <int kCount> void Read(uint32_t vertex, float* out, const float* defaults) const
    {
        if (data != nullptr && dimension == kCount)
        {
            std::memcpy(out, data + static_cast<size_t>(vertex) * stride, sizeof(float) * kCount);
            return;
        }
        // Defaults go in first and the stored components overwrite the leading ones. A
        // three-component tangent (0, 1, 0) read with default (1, 0, 0, -1) comes out as (0, 1, 0,
        // -1).
        std::memcpy(out, defaults, sizeof(float) * kCount);
        if (data != nullptr)
            for (int i = 0; i < dimension; ++i)
                std::memcpy(out + i, data + static_cast<size_t>(vertex) * stride + sizeof(float) * static_cast<size_t>(i), sizeof(float));
    }
};

// The gamma-to-linear curve of each colour byte, made once.
const float* GeometryLinearTable()
{
    // A function-local static is initialised once even when several workers arrive together; the
    // later ones wait until the table is filled.
    static const struct Table
    {
        float values[256];
        Table()
        {
            for (int i = 0; i < 256; ++i)
                values[i] = GammaToLinearSpace(static_cast<float>(i) / 255.0f);
        }
    } s_Table;
    return s_Table.values;
}

void GeometryTransformPoint(const Matrix4x4f& m, const float* p, float* out)
{
    for (int row = 0; row < 3; ++row)
        out[row] = m.Get(row, 0) * p[0] + m.Get(row, 1) * p[1] + m.Get(row, 2) * p[2] + m.Get(row, 3);
}

// The translation column is left out, since a direction has no position. The length is not
// restored afterwards: under a uniform scale of 2, (0, 0, -1) becomes (0, 0, -2).
void GeometryTransformDirection(const Matrix4x4f& m, const float* d, float* out)
{
    for (int row = 0; row < 3; ++row)
        out[row] = m.Get(row, 0) * d[0] + m.Get(row, 1) * d[1] + m.Get(row, 2) * d[2];
}

// The mesh colour as bytes: a byte channel as stored, a float channel
// through the byte conversion, white without one.
struct GeometryColorChannel
{
    const uint8_t* data = nullptr;
    uint32_t stride = 0;
    bool isFloat = false;

    GeometryColorChannel(const VertexData& vertices, uint32_t firstVertex)
    {
        const StridedVertexChannel strided = VertexChannelStrided(vertices, kVertexChannelColor, firstVertex);
        const ChannelInfo& info = vertices.GetChannel(kVertexChannelColor);
        // Read takes four components at once, so a channel with fewer is treated as absent and not
        // partly read.
        if (strided.data == nullptr || GetChannelDimension(info) < 4)
            return;
        if (info.format != kVertexFormatColor && info.format != kVertexFormatFloat)
            return;
        data = strided.data;
        stride = strided.stride;
        isFloat = info.format == kVertexFormatFloat;
    }

    ColorRGBA32 Read(uint32_t vertex) const
    {
        if (data == nullptr)
            return ColorRGBA32(255, 255, 255, 255);
        const uint8_t* at = data + static_cast<size_t>(vertex) * stride;
        if (!isFloat)
            return ColorRGBA32(at[0], at[1], at[2], at[3]);
        float c[4];
        // Copied out and not read through a float pointer, because the bytes need not be aligned
        // for a float.
        std::memcpy(c, at, sizeof(c));
        return ColorRGBA32::FromColorRGBAf(ColorRGBAf(c[0], c[1], c[2], c[3]));
    }
};

// Writes one item's vertices from the given vertex pointer and its indices from the given index
// pointer. The order of the fields is fixed: position, normal, tangent, colour, first UV, then the
// extra UVs. Bits 1, 2 and 4 of extraChannels select the extra UVs, 8 the normal and 16 the
// tangent.
void GeometryWriteItem(const CanvasDrawItem& item, int32_t extraChannels, bool linear, uint8_t* vertices, uint16_t* indices,
                       uint32_t vertexBase)
{
    const SharedMeshData& mesh = *item.meshData;
    const VertexData& data = mesh.m_VertexData;
    const GeometryFloatChannel positions(data, kVertexChannelPosition, item.firstVertex, 3);
    // Channels the layout does not write are not looked up.
    const GeometryFloatChannel normals =
        (extraChannels & 8) ? GeometryFloatChannel(data, kVertexChannelNormal, item.firstVertex, 3) : GeometryFloatChannel();
    const GeometryFloatChannel tangents =
        (extraChannels & 16) ? GeometryFloatChannel(data, kVertexChannelTangent, item.firstVertex, 4) : GeometryFloatChannel();
    const GeometryColorChannel colors(data, item.firstVertex);
    const GeometryFloatChannel uv0(data, kVertexChannelTexCoord0, item.firstVertex, 2);
    GeometryFloatChannel extraUVs[3];
    for (int uv = 0; uv < 3; ++uv)
        if (extraChannels & (1 << uv))
            extraUVs[uv] = GeometryFloatChannel(data, kVertexChannelTexCoord1 + uv, item.firstVertex, 2);
    const float* table = linear ? GeometryLinearTable() : nullptr;

    static const float kZero[4] = {0, 0, 0, 0};
    static const float kNormal[3] = {0, 0, -1};
    static const float kTangent[4] = {1, 0, 0, -1};
    const Matrix4x4f& m = item.matrix;
    // The pointer moves by the size of each field written, 24 bytes plus the optional ones. With
    // bits 8 and 1 set that is 24 + 12 + 8 = 44, and it has to equal GetCanvasVertexStride, which
    // places the next item.
    uint8_t* out = vertices;
    for (uint32_t v = 0; v < item.vertexCount; ++v)
    {
        float value[4];
        float transformed[4];
        // A mesh without usable positions still writes every vertex, each at the matrix's
        // translation, so the vertex count stays as summed.
        positions.Read<3>(v, value, kZero);
        GeometryTransformPoint(m, value, transformed);
        std::memcpy(out, transformed, 12);
        out += 12;
        if (extraChannels & 8)
        {
            normals.Read<3>(v, value, kNormal);
            GeometryTransformDirection(m, value, transformed);
            std::memcpy(out, transformed, 12);
            out += 12;
        }
        if (extraChannels & 16)
        {
            tangents.Read<4>(v, value, kTangent);
            GeometryTransformDirection(m, value, transformed);
            // The fourth tangent component is a handedness sign, not part of the direction, so it
            // bypasses the matrix.
            transformed[3] = value[3];
            std::memcpy(out, transformed, 16);
            out += 16;
        }
        const ColorRGBA32 color = colors.Read(v);
        const uint8_t bytes[4] = {color.r, color.g, color.b, color.a};
        float c[4];
        // The mesh colour is converted before the tint multiplies it, so the tint is used as
        // given. Without the table, byte 128 with a tint of 0.5 gives about 0.251, near byte 64.
        for (int k = 0; k < 3; ++k)
            c[k] = (table != nullptr ? table[bytes[k]] : bytes[k] / 255.0f) * item.color[k];
        // Alpha is coverage and not light, so it skips the linear table in both modes.
        c[3] = bytes[3] / 255.0f * item.color[3];
        const ColorRGBA32 written = ColorRGBA32::FromColorRGBAf(ColorRGBAf(c[0], c[1], c[2], c[3]));
        std::memcpy(out, &written, 4);
        out += 4;
        uv0.Read<2>(v, value, kZero);
        std::memcpy(out, value, 8);
        out += 8;
        for (int uv = 0; uv < 3; ++uv)
        {
            if ((extraChannels & (1 << uv)) == 0)
                continue;
            extraUVs[uv].Read<2>(v, value, kZero);
            std::memcpy(out, value, 8);
            out += 8;
        }
    }

    // Indices are read at the mesh's own width; each becomes relative to the
    // batch's first vertex.
    const int32_t shift = static_cast<int32_t>(vertexBase) - static_cast<int32_t>(item.firstVertex) - item.baseVertex;
    const uint8_t* source = mesh.m_IndexBuffer.data() + item.firstIndexByte;
    if (mesh.m_IndexFormat == kIndexFormatUInt32)
    {
        for (uint32_t j = 0; j < item.indexCount; ++j)
        {
            uint32_t index;
            std::memcpy(&index, source + 4 * static_cast<size_t>(j), sizeof(index));
            // The sum is done signed because the shift can be negative. The result is stored in 16
            // bits, so it has to lie between 0 and 65535.
            indices[j] = static_cast<uint16_t>(static_cast<int32_t>(index) + shift);
        }
    }
    else
    {
        for (uint32_t j = 0; j < item.indexCount; ++j)
        {
            uint16_t index;
            std::memcpy(&index, source + 2 * static_cast<size_t>(j), sizeof(index));
            indices[j] = static_cast<uint16_t>(static_cast<int32_t>(index) + shift);
        }
    }
}
} // namespace

void WriteCanvasGeometry(const CanvasDrawItem* items, int32_t count, int32_t extraChannels, bool linear, void* vertexData, void* indexData)
{
    // The whole array is handled as a single range, with both streams starting at 0.
    WriteCanvasGeometryRange(items, 0, count, 0, 0, extraChannels, linear, vertexData, indexData);
}

// Here first and count select items, while vertexBase and indexBase are counted in vertices and
// indices, not bytes. Ranges can run in parallel on the same buffers when their bases come from
// GetCanvasGeometryRangeStarts for the same items.
void WriteCanvasGeometryRange(const CanvasDrawItem* items, int32_t first, int32_t count, uint32_t vertexBase, uint32_t indexBase,
                              int32_t extraChannels, bool linear, void* vertexData, void* indexData)
{
    if (vertexData == nullptr || indexData == nullptr)
        return;
    const uint32_t stride = GetCanvasVertexStride(extraChannels);
    uint8_t* vertices = static_cast<uint8_t*>(vertexData);
    uint16_t* indices = static_cast<uint16_t*>(indexData) + indexBase;
    for (int32_t i = first; i < first + count; ++i)
    {
        const CanvasDrawItem& item = items[i];
        // A skipped item advances neither position, so the next one closes up behind the last
        // written.
        if (item.valid == 0 || item.meshData == nullptr)
            continue;
        GeometryWriteItem(item, extraChannels, linear, vertices + static_cast<size_t>(vertexBase) * stride, indices, vertexBase);
        vertexBase += item.vertexCount;
        indices += item.indexCount;
    }
}

// Both output arrays need room for ranges[0].totalJobCount entries, and ranges[0] is read even
// when there is no work. Ranges are summed in array order.
void GetCanvasGeometryRangeStarts(const CanvasDrawItem* items, const JobRange* ranges, uint32_t* vertexStarts, uint32_t* indexStarts)
{
    uint32_t vertices = 0;
    uint32_t indices = 0;
    for (int r = 0; r < ranges[0].totalJobCount; ++r)
    {
        // Stored before the range's own items are added, so the first range starts at 0. If range
        // 0 holds two quads of 4 vertices and 6 indices and one skipped item, range 1 starts at
        // vertex 8 and index 12.
        vertexStarts[r] = vertices;
        indexStarts[r] = indices;
        for (int32_t i = ranges[r].start; i < ranges[r].start + ranges[r].count; ++i)
        {
            if (items[i].valid == 0 || items[i].meshData == nullptr)
                continue;
            vertices += items[i].vertexCount;
            indices += items[i].indexCount;
        }
    }
}
