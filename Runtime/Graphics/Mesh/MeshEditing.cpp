/*
 * Edits a mesh's vertex, index, bone and bounds data on the CPU and reads it back in the format
 * the caller asks for. Setters call Unshare before writing to the shared data; vertex channels
 * then go through ResizeVertices and SetChannelData, while SetIndices splices one sub-mesh's range
 * into the common index buffer. Dirty flags and object messages record and announce the changes.
 * Readers convert through ExtractMeshChannel and cut index ranges to the buffer through
 * GetIndicesOf. Bone bounds and the largest bone index are computed on demand and cached, so edits
 * that affect them have to drop those caches.
 */
#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/VertexDataConversion.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

// Indexed by vertex channel number, so the order has to match the channel constants. The names
// appear in the size-mismatch errors of SetVertexChannel and SetBoneWeights.
const char* const kMeshChannelNames[kVertexChannelCount] = {
    "vertices", "normals", "tangents", "colors", "uv", "uv2", "uv3", "uv4", "uv5", "uv6", "uv7", "uv8", "blend weights", "blend indices",
};

namespace
{
constexpr uint32_t kPositionBit = 1u << kVertexChannelPosition;
constexpr uint32_t kBlendWeightsBit = 1u << kVertexChannelBlendWeights;
constexpr uint32_t kBlendIndicesBit = 1u << kVertexChannelBlendIndices;
// Colour plus the eight texture coordinate sets, whose bits are consecutive from the first set.
// GetStreamLayout tests it to decide whether stream 1 is taken.
constexpr uint32_t kVariedChannelsMask = 1u << kVertexChannelColor | 0xFFu << kVertexChannelTexCoord0;
// Two arrays of one Vector3f per vertex live on the stack up to this size.
constexpr size_t kBoneBoundsStackBytes = 1996;

VertexChannelFormats DefaultChannelFormats()
{
    return GetDefaultVertexChannelFormats();
}

uint16_t DefaultChannelFormat(int channel)
{
    return MakeVertexChannelFormat(kDefaultVertexChannelFormats[channel].format, kDefaultVertexChannelFormats[channel].dimension);
}

// Packs format and dimension into one value, so that a single comparison detects a difference in
// either.
uint16_t CurrentChannelFormat(const VertexData& data, int channel)
{
    const ChannelInfo& info = data.GetChannel(channel);
    return MakeVertexChannelFormat(info.format, GetChannelDimension(info));
}


// The positions as Float x 3, read in place when stored so, else converted.
class MeshPositions
{
public:
    // When the positions are read in place, the object keeps a bare pointer into the vertex data,
    // so the data must outlive it and must not be resized meanwhile.
    explicit MeshPositions(const VertexData& data) : m_Converted(kMemTempAlloc)
    {
        const ChannelInfo& info = data.GetChannel(kVertexChannelPosition);
        const uint32_t count = data.GetVertexCount();
        // Leaves the count at 0, so loops over the positions do nothing, and a caller can detect
        // missing positions by comparing size() with the vertex count.
        if (!data.HasChannel(kVertexChannelPosition) || data.GetData() == nullptr || count == 0)
            return;
        // A fourth component does not prevent reading in place: the stride steps over it and
        // operator[] copies just the first three floats.
        if (info.format == kVertexFormatFloat && GetChannelDimension(info) >= 3)
        {
            m_Base = data.GetData() + data.GetStream(info.stream).offset + info.offset;
            m_Stride = data.GetStream(info.stream).stride;
        }
        else
        {
            m_Converted.resize_uninitialized(count);
            ExtractMeshChannel(data, kVertexChannelPosition, kVertexFormatFloat, 3, m_Converted.data());
            m_Base = reinterpret_cast<const uint8_t*>(m_Converted.data());
            m_Stride = sizeof(Vector3f);
        }
        m_Count = count;
    }

    uint32_t size() const { return m_Count; }
    Vector3f operator[](uint32_t i) const
    {
        Vector3f v;
        // Copying bytes makes no assumption about alignment, as the offsets and the stride come
        // from the stored layout. The index is not checked here; callers keep it below size().
        std::memcpy(&v, m_Base + size_t{m_Stride} * i, sizeof(v));
        return v;
    }

private:
    dynamic_array<Vector3f> m_Converted;
    const uint8_t* m_Base = nullptr;
    uint32_t m_Stride = 0;
    uint32_t m_Count = 0;
};

AABB BoundsOf(const MinMaxAABB& box)
{
    // A box that took in no point has no centre to derive, so the zero box stands for it.
    if (box.IsEmpty())
        return AABB::zero;
    // Centre and half-size: a minimum of -1 and a maximum of 3 on one axis give centre 1 and
    // extent 2.
    return AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
}

// The indices of a sub-mesh that lie inside the index buffer.
struct SubMeshIndices
{
    const uint8_t* data;
    uint32_t count;
    uint32_t size;

    uint32_t operator[](uint32_t i) const
    {
        // Sizes other than 4 are read as 16-bit indices. The position is not checked, so callers
        // stay below count.
        if (size == 4)
        {
            uint32_t value;
            std::memcpy(&value, data + size_t{i} * 4, 4);
            return value;
        }
        uint16_t value;
        std::memcpy(&value, data + size_t{i} * 2, 2);
        return value;
    }
};

// Stored ranges may reach past the buffer, so readers go through this cut instead of trusting
// indexCount. The result points into the index buffer and is invalid once that is resized.
SubMeshIndices GetIndicesOf(const SharedMeshData& shared, const SubMesh& subMesh)
{
    const uint32_t size = shared.GetIndexSize();
    const size_t bufferSize = shared.m_IndexBuffer.size();
    // Also protects the subtraction below, which would wrap around for a start beyond the end of
    // the buffer.
    if (subMesh.firstByte >= bufferSize)
        return {nullptr, 0, size};
    // Whole indices left after the start: a 20-byte buffer with 16-bit indices and a start at byte
    // 12 leaves 4, so a sub-mesh that claims 6 is read as 4. The division drops an incomplete
    // index at the end.
    const size_t available = (bufferSize - subMesh.firstByte) / size;
    return {shared.m_IndexBuffer.data() + subMesh.firstByte, static_cast<uint32_t>(std::min<size_t>(subMesh.indexCount, available)), size};
}

void AppendValue(dynamic_array<int32_t>& out, uint32_t index, uint32_t base)
{
    out.push_back(static_cast<int32_t>(index + base));
}

// False for lines and points, which have no triangles.
bool AppendTriangles(const SharedMeshData& shared, const SubMesh& subMesh, bool applyBaseVertex, dynamic_array<int32_t>& out)
{
    const SubMeshIndices indices = GetIndicesOf(shared, subMesh);
    const uint32_t base = applyBaseVertex ? subMesh.baseVertex : 0;
    switch (subMesh.topology)
    {
    case kPrimitiveTriangles:
        for (uint32_t i = 0; i < indices.count; ++i)
            AppendValue(out, indices[i], base);
        return true;
    case kPrimitiveQuads:
        for (uint32_t q = 0; q + 4 <= indices.count; q += 4)
        {
            // Splits the quad along its 0-2 diagonal and keeps the winding: 10 11 12 13 becomes 10
            // 11 12 and 10 12 13. The loop condition drops a last group of fewer than four
            // indices.
            static constexpr int kQuadOrder[6] = {0, 1, 2, 0, 2, 3};
            for (int corner : kQuadOrder)
                AppendValue(out, indices[q + corner], base);
        }
        return true;
    case kPrimitiveTriangleStrip:
        // Each index after the second closes a triangle, and the first two corners are swapped at
        // odd positions to keep one winding. The strip 5 6 7 8 gives 5 6 7 and then 7 6 8.
        for (uint32_t j = 0; j + 3 <= indices.count; ++j)
        {
            const uint32_t i0 = indices[j], i1 = indices[j + 1], i2 = indices[j + 2];
            // Repeated indices, used to join strips, make triangles without area. They are left
            // out, but j still advances, so the winding of the triangles after them stays right.
            if (i0 == i1 || i1 == i2 || i0 == i2)
                continue;
            AppendValue(out, j % 2 == 0 ? i0 : i1, base);
            AppendValue(out, j % 2 == 0 ? i1 : i0, base);
            AppendValue(out, i2, base);
        }
        return true;
    default:
        return false;
    }
}
} // namespace

// Converts one channel into a tightly packed array by describing the output as a vertex layout of
// its own and running the general conversion. The caller provides room for one element per vertex.
// On false nothing has been written, so callers that promise defined contents clear the array
// themselves.
bool ExtractMeshChannel(const VertexData& data, int channel, int format, int dimension, void* out)
{
    if (!data.HasChannel(channel) || data.GetData() == nullptr || data.GetVertexCount() == 0)
        return false;
    StreamInfo streams[kMaxVertexStreams] = {};
    ChannelInfo channels[kVertexChannelCount] = {};
    // Stream 0, offset 0: the channel is alone in the output, so the stream's stride is simply the
    // element size, 12 bytes for Float x 3.
    channels[channel] = {0, 0, static_cast<uint8_t>(format), static_cast<uint8_t>(dimension)};
    streams[0] = {1u << channel, 0, static_cast<uint32_t>(GetChannelSize(channels[channel]))};
    ConvertVertexData(data.GetVertexCount(), 1u << channel, data.GetStreams().streams, data.GetChannels().channels, data.GetData(), streams,
                      channels, static_cast<uint8_t*>(out));
    return true;
}

// Flags are gathered with OR, so several edits can add up. Stale state is marked and dropped
// before the message goes out, so that a listener that asks for bone bounds gets them computed
// from the new geometry.
void Mesh::NotifyChanged(uint8_t dirtyFlags, bool geometryChanged)
{
    m_DirtyFlags |= dirtyFlags;
    if (geometryChanged)
    {
        MarkCollisionStale();
        m_CachedBonesAABB.clear_dealloc();
    }
    NotifyObjectUsers(kOnDidModifyMesh);
}

// Has to run after the new boxes are stored, because the users told here may read them at once.
void Mesh::NotifyBoundsChanged()
{
    NotifyObjectUsers(kOnDidModifyMeshBounds);
    SafeIterator<MeshIntermediateUser> it(m_IntermediateUsers);
    while (it.Next())
        it->OnMeshBoundsChanged(*this);
}

// Needed when blend weights or indices change. Setting the largest bone index to -1 marks it as
// unknown, which makes the next VerifyBoneIndices scan the vertices again.
void Mesh::ClearBoneCaches()
{
    m_CachedBonesAABB.clear_dealloc();
    m_SharedMeshData->ClearSkinCaches();
    m_MaxBoneIndex = -1;
    ReleaseSkinBuffers();
}

VertexChannelOrder Mesh::GetStreamLayout(uint32_t channelMask) const
{
    // Without blend indices or blend shapes the mesh keeps the channel order it already has.
    if (!(channelMask & kBlendIndicesBit) && m_Shapes.channels.empty())
        return m_SharedMeshData->m_VertexData.GetChannelOrder();
    VertexChannelOrder order{};
    const int variedStream = 1;
    // Blend data takes the first free stream: 2 when colours or texture coordinates occupy stream
    // 1, else 1, so that no stream number is left unused between them.
    const int blendStream = (channelMask & kVariedChannelsMask) != 0 ? 2 : 1;
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        int stream = 0;
        if (i >= kVertexChannelBlendWeights)
            stream = blendStream;
        else if (i >= kVertexChannelColor)
            stream = variedStream;
        // The stream goes in the high four bits and the channel in the low four, so channel 3 in
        // stream 1 is stored as 0x13. Entries are written for absent channels as well.
        order.entries[i] = static_cast<uint8_t>(stream << 4 | i);
    }
    return order;
}

// Common path for changes of vertex count, channel set or channel format. It sets the dirty flag
// but sends no message; callers that need one follow up with NotifyChanged.
void Mesh::ResizeVertices(uint32_t count, uint32_t channelMask, const VertexChannelFormats* formats, uint32_t reformatMask)
{
    VertexData& current = m_SharedMeshData->m_VertexData;
    channelMask &= kVertexChannelMaskAll;
    // A channel that is about to be dropped cannot be reformatted too, so its bit is removed.
    reformatMask &= channelMask;
    if (count == current.GetVertexCount() && channelMask == current.GetChannelMask() && reformatMask == 0)
        return;
    Unshare();
    // Fetched again because Unshare can put a different SharedMeshData behind the pointer; the
    // reference taken above may name the old one.
    VertexData& data = m_SharedMeshData->m_VertexData;
    // A channel to reformat is passed as an added one although it is already present. With
    // channels 0 and 1 present, a request for 0, 1 and 3 with 1 to reformat gives an add mask of 1
    // and 3.
    const uint32_t add = (channelMask & ~data.GetChannelMask()) | reformatMask;
    const uint32_t remove = data.GetChannelMask() & ~channelMask;
    data.Resize(count, add, remove, GetStreamLayout(channelMask), formats != nullptr ? *formats : DefaultChannelFormats());
    m_DirtyFlags |= kDirtyVertexData;
}

// Makes the given channels present in their default formats. Those already there in another format
// are collected for reformatting, and the other existing channels stay in the mask.
void Mesh::AddChannels(uint32_t channelMask)
{
    const VertexData& data = m_SharedMeshData->m_VertexData;
    uint32_t reformat = 0;
    for (int i = 0; i < kVertexChannelCount; ++i)
        if ((channelMask & data.GetChannelMask()) >> i & 1 && CurrentChannelFormat(data, i) != DefaultChannelFormat(i))
            reformat |= 1u << i;
    ResizeVertices(data.GetVertexCount(), data.GetChannelMask() | channelMask, nullptr, reformat);
}

void Mesh::SetChannelFormat(int channel, int format, int dimension)
{
    if (channel < 0 || channel >= kVertexChannelCount || format < 0 || format >= kVertexFormatCount || dimension < 1 || dimension > 4)
        return;
    const VertexData& data = m_SharedMeshData->m_VertexData;
    const uint16_t value = MakeVertexChannelFormat(format, dimension);
    if (data.HasChannel(channel) && CurrentChannelFormat(data, channel) == value)
        return;
    // The other entries hold defaults, but the reformat mask names just this channel, so the
    // remaining ones are not requested to change.
    VertexChannelFormats formats = DefaultChannelFormats();
    formats.values[channel] = value;
    ResizeVertices(data.GetVertexCount(), data.GetChannelMask() | 1u << channel, &formats, 1u << channel);
}

void Mesh::RemoveChannels(uint32_t channelMask)
{
    const VertexData& data = m_SharedMeshData->m_VertexData;
    ResizeVertices(data.GetVertexCount(), data.GetChannelMask() & ~channelMask);
}

// Tells whether the vertex count can drop to limit without leaving an index that points past the
// end. The base vertex counts as part of the reference: index 10 with base 100 needs a limit of at
// least 111.
bool Mesh::CheckIndicesBelow(uint32_t limit) const
{
    const SharedMeshData& shared = *m_SharedMeshData;
    if (shared.m_IndexBuffer.empty())
        return true;
    for (const SubMesh& subMesh : shared.m_SubMeshes)
    {
        const SubMeshIndices indices = GetIndicesOf(shared, subMesh);
        // The sum is made in 64 bits, so a large base vertex cannot wrap around to a small number
        // and pass.
        for (uint32_t i = 0; i < indices.count; ++i)
            if (uint64_t{indices[i]} + subMesh.baseVertex >= limit)
                return false;
    }
    return true;
}

void Mesh::SetVertices(const Vector3f* positions, uint32_t count)
{
    if (positions == nullptr)
        count = 0;
    const uint32_t n = GetVertexCount();
    // Checked before anything is modified, so a refused call leaves the mesh as it was. Growing
    // needs no check, since indices valid for n vertices stay valid for more.
    if (count < n && !CheckIndicesBelow(count))
    {
        ErrorStringObject("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array.",
                          GetInstanceID());
        return;
    }
    Unshare();
    const uint32_t otherChannels = m_SharedMeshData->m_VertexData.GetChannelMask() & ~kPositionBit;
    if (count != n)
    {
        ResizeVertices(count, otherChannels | kPositionBit);
        // Vertices that were added have no supplied data for the other channels, so these get
        // default values from the old count on. Growing from 4 to 6 fills vertices 4 and 5.
        if (n > 0 && count > n && otherChannels != 0)
            m_SharedMeshData->m_VertexData.FillChannelDefaults(n, count - n, otherChannels);
    }
    SetChannelData(kVertexChannelPosition, positions, count, DefaultChannelFormat(kVertexChannelPosition), sizeof(Vector3f));
    NotifyChanged(kDirtyVertexData, true);
    // A replacement with the same number of vertices keeps the stored boxes; the caller asks for
    // RecalculateBounds when the positions moved.
    if (count != n)
        RecalculateBounds();
}

// Copies one element per vertex into the channel, creating or reformatting the channel first. The
// bytes are copied unconverted, so elementSize must be the size of the given format and count must
// not exceed the vertex count. Callers have already called Unshare and checked the count.
bool Mesh::SetChannelData(int channel, const void* data, uint32_t count, uint16_t formatAndDimension, uint32_t elementSize)
{
    VertexData& vertexData = m_SharedMeshData->m_VertexData;
    if (!vertexData.HasChannel(channel) || CurrentChannelFormat(vertexData, channel) != formatAndDimension)
    {
        VertexChannelFormats formats = DefaultChannelFormats();
        formats.values[channel] = formatAndDimension;
        ResizeVertices(vertexData.GetVertexCount(), vertexData.GetChannelMask() | 1u << channel, &formats, 1u << channel);
    }
    // ResizeVertices may have replaced the shared data, so the reference is taken anew before the
    // write.
    VertexData& target = m_SharedMeshData->m_VertexData;
    if (count == 0)
        return true;
    // A non-readable mesh may have dropped its block; writing brings it back.
    if (target.GetData() == nullptr)
        target.AllocateBlock();
    uint8_t* out = target.GetChannelData(channel);
    if (out == nullptr)
        return false;
    const uint32_t stride = target.GetStream(target.GetChannel(channel).stream).stride;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    // The two strides differ in general: the source is packed, while the target steps over the
    // other channels that share its stream.
    for (uint32_t v = 0; v < count; ++v, out += stride, in += elementSize)
        std::memcpy(out, in, elementSize);
    return true;
}

// Shared by the setters for normals, tangents, texture coordinates and colours. A null or empty
// array removes the channel, and a count other than the vertex count is refused with an error.
void Mesh::SetVertexChannel(int channel, const void* data, uint32_t count, uint16_t formatAndDimension, uint32_t elementSize)
{
    Unshare();
    if (data != nullptr && count > 0)
    {
        if (count != GetVertexCount())
        {
            ErrorStringObject(Format("Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
                                     kMeshChannelNames[channel])
                                  .c_str(),
                              GetInstanceID());
            return;
        }
        SetChannelData(channel, data, count, formatAndDimension, elementSize);
    }
    else
    {
        RemoveChannels(1u << channel);
    }
    // Positions and indices are untouched, so collision data and cached bone bounds stay valid.
    NotifyChanged(kDirtyVertexData, false);
}

void Mesh::SetNormals(const Vector3f* normals, uint32_t count)
{
    SetVertexChannel(kVertexChannelNormal, normals, count, DefaultChannelFormat(kVertexChannelNormal), sizeof(Vector3f));
}

void Mesh::SetTangents(const Vector4f* tangents, uint32_t count)
{
    SetVertexChannel(kVertexChannelTangent, tangents, count, DefaultChannelFormat(kVertexChannelTangent), sizeof(Vector4f));
}

void Mesh::SetUVs(int uvSet, const float* uvs, uint32_t count, int dimension)
{
    if (uvSet < 0 || uvSet > 7 || dimension < 1 || dimension > 4)
        return;
    // The texture coordinates are stored as floats in the dimension supplied, so two components
    // make elements of 8 bytes. Setting a set again with another dimension reformats its channel.
    SetVertexChannel(kVertexChannelTexCoord0 + uvSet, uvs, count, MakeVertexChannelFormat(kVertexFormatFloat, dimension),
                     static_cast<uint32_t>(sizeof(float) * dimension));
}

void Mesh::SetColors(const ColorRGBAf* colors, uint32_t count)
{
    // Keeps the full float values by storing the channel as Float x 4, whereas SetColors32 stores
    // it in the default colour format. Whichever is called last decides the format.
    SetVertexChannel(kVertexChannelColor, colors, count, MakeVertexChannelFormat(kVertexFormatFloat, 4), sizeof(ColorRGBAf));
}

void Mesh::SetColors32(const ColorRGBA32* colors, uint32_t count)
{
    SetVertexChannel(kVertexChannelColor, colors, count, DefaultChannelFormat(kVertexChannelColor), sizeof(ColorRGBA32));
}

namespace
{
// An array a caller sized for no vertices may be null.
void ClearExtractedArray(void* out, size_t bytes)
{
    if (bytes != 0)
        std::memset(out, 0, bytes);
}
} // namespace

// The output needs room for GetVertexCount() elements. If there are no positions to extract it is
// zeroed, so the caller does not read uninitialised memory.
void Mesh::ExtractVertexArray(Vector3f* out) const
{
    if (!ExtractMeshChannel(m_SharedMeshData->m_VertexData, kVertexChannelPosition, kVertexFormatFloat, 3, out))
        ClearExtractedArray(out, sizeof(Vector3f) * GetVertexCount());
}

void Mesh::ExtractColorArray32(ColorRGBA32* out) const
{
    if (!ExtractMeshChannel(m_SharedMeshData->m_VertexData, kVertexChannelColor, kVertexFormatColor, 4, out))
        ClearExtractedArray(out, sizeof(ColorRGBA32) * GetVertexCount());
}

void Mesh::ExtractColorArray(ColorRGBAf* out) const
{
    const VertexData& data = m_SharedMeshData->m_VertexData;
    const uint32_t count = data.GetVertexCount();
    // Channels in other formats go through the general conversion to floats; the packed colour
    // format is read as bytes and scaled below.
    if (data.GetChannel(kVertexChannelColor).format != kVertexFormatColor)
    {
        if (!ExtractMeshChannel(data, kVertexChannelColor, kVertexFormatFloat, 4, out))
            ClearExtractedArray(out, sizeof(ColorRGBAf) * count);
        return;
    }
    dynamic_array<ColorRGBA32> bytes(kMemTempAlloc);
    bytes.resize_initialized(count);
    ExtractColorArray32(bytes.data());
    // Maps the byte range 0 to 255 onto 0 to 1, so a byte of 51 becomes 0.2.
    for (uint32_t i = 0; i < count; ++i)
        out[i] = ColorRGBAf(bytes[i].r / 255.0f, bytes[i].g / 255.0f, bytes[i].b / 255.0f, bytes[i].a / 255.0f);
}

void Mesh::ExtractUvArray(int uvSet, int dimension, float* out) const
{
    // An invalid set or dimension leaves the output untouched, unlike a missing channel, which
    // zeroes it.
    if (uvSet < 0 || uvSet > 7 || dimension < 1 || dimension > 4)
        return;
    if (!ExtractMeshChannel(m_SharedMeshData->m_VertexData, kVertexChannelTexCoord0 + uvSet, kVertexFormatFloat, dimension, out))
        ClearExtractedArray(out, sizeof(float) * dimension * GetVertexCount());
}

bool Mesh::ExtractChannel(int channel, int format, int dimension, void* out) const
{
    if (channel < 0 || channel >= kVertexChannelCount || format < 0 || format >= kVertexFormatCount || dimension < 1 || dimension > 4)
        return false;
    return ExtractMeshChannel(m_SharedMeshData->m_VertexData, channel, format, dimension, out);
}

// Replaces the indices of one existing sub-mesh and shifts those stored behind it. The checks come
// before the first write to the index buffer, so a refused call changes no indices. Sub-meshes lie
// in the buffer in order, and the update of the start offsets relies on that.
bool Mesh::SetIndices(const uint32_t* indices, uint32_t count, uint32_t subMesh, int topology, bool calculateBounds, uint32_t baseVertex)
{
    Unshare();
    SharedMeshData& shared = *m_SharedMeshData;
    const InstanceID context = GetInstanceID();
    if (indices == nullptr && count > 0)
    {
        ErrorStringObject("failed setting triangles. triangles is NULL", context);
        return false;
    }
    if (subMesh >= shared.m_SubMeshes.size())
    {
        ErrorStringObject("Failed setting triangles. Submesh index is out of bounds.", context);
        return false;
    }
    if (topology == kPrimitiveTriangles && count % 3 != 0)
    {
        ErrorStringObject("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.", context);
        return false;
    }
    const uint32_t vertexCount = GetVertexCount();
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Tracks the raw index without the base vertex, because the raw value is what gets stored
        // and so has to fit the index format.
        largest = std::max(largest, indices[i]);
        if (uint64_t{indices[i]} + baseVertex >= vertexCount)
        {
            ErrorStringObject(Format("Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: %d, VertexCount: %d",
                                     static_cast<int>(count), static_cast<int>(vertexCount))
                                  .c_str(),
                              context);
            return false;
        }
    }
    // Index 65535 is still accepted in a 16-bit buffer and 65536 is not. A larger vertex can be
    // reached through baseVertex instead.
    if (shared.m_IndexFormat == kIndexFormatUInt16 && largest > 0xFFFF)
    {
        ErrorStringObject(Format("Failed setting triangles. Some indices are above 65535 and the mesh uses 16-bit indices. IndexCount: %d",
                                 static_cast<int>(count))
                              .c_str(),
                          context);
        return false;
    }

    const uint32_t indexSize = shared.GetIndexSize();
    SubMesh& target = shared.m_SubMeshes[subMesh];
    dynamic_array<uint8_t>& buffer = shared.m_IndexBuffer;
    const size_t oldSize = buffer.size();
    // The old range is limited to the buffer, so offsets that reach past its end cannot make the
    // tail size below wrap around.
    const size_t rangeStart = std::min<size_t>(target.firstByte, oldSize);
    const size_t rangeEnd = std::min<size_t>(rangeStart + size_t{target.indexCount} * indexSize, oldSize);
    const size_t newBytes = size_t{count} * indexSize;
    const size_t tail = oldSize - rangeEnd;
    // With 16-bit indices and two sub-meshes of 6, giving the first one 9 replaces bytes 0 to 12
    // with 18 bytes. The tail of 12 bytes moves from offset 12 to 18, and the new size is 30.
    const size_t newSize = rangeStart + newBytes + tail;
    // Growing comes before the move, so there is room for the tail, and shrinking comes after it,
    // so the tail is not cut off. The move may overlap itself, hence memmove.
    if (newSize > oldSize)
        buffer.resize_uninitialized(newSize);
    if (tail > 0)
        std::memmove(buffer.data() + rangeStart + newBytes, buffer.data() + rangeEnd, tail);
    if (newSize < oldSize)
        buffer.resize_uninitialized(newSize);
    target.indexCount = count;
    target.topology = topology;
    // Start offsets follow from the sub-mesh before, so they must be updated in ascending order
    // and after the new indexCount is stored. In the example above the second sub-mesh now starts
    // at 0 + 9 * 2 = 18.
    for (size_t s = subMesh + 1; s < shared.m_SubMeshes.size(); ++s)
        shared.m_SubMeshes[s].firstByte = shared.m_SubMeshes[s - 1].firstByte + shared.m_SubMeshes[s - 1].indexCount * indexSize;

    uint8_t* out = buffer.data() + rangeStart;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (indexSize == 4)
        {
            std::memcpy(out + size_t{i} * 4, &indices[i], 4);
        }
        else
        {
            const uint16_t value = static_cast<uint16_t>(indices[i]);
            std::memcpy(out + size_t{i} * 2, &value, 2);
        }
    }

    target.baseVertex = baseVertex;
    // Both recalculations read the indices back from the buffer, so they have to come after the
    // copy, and the bounds also need the new base vertex.
    RecalculateSubMeshVertexRange(subMesh);
    if (calculateBounds)
        RecalculateSubMeshBounds(subMesh);
    NotifyChanged(kDirtyIndexData, true);
    return true;
}

// Stores the span of vertices that the indices touch, without the base vertex: indices 4, 9 and 6
// give firstVertex 4 and vertexCount 6. It writes to the shared data without calling Unshare, so
// the caller must have done that.
void Mesh::RecalculateSubMeshVertexRange(uint32_t subMesh)
{
    SharedMeshData& shared = *m_SharedMeshData;
    if (subMesh >= shared.m_SubMeshes.size())
        return;
    SubMesh& target = shared.m_SubMeshes[subMesh];
    const SubMeshIndices indices = GetIndicesOf(shared, target);
    // An empty range has no first index to start the search from, so both values become 0.
    if (target.indexCount == 0 || indices.count == 0)
    {
        target.firstVertex = 0;
        target.vertexCount = 0;
        return;
    }
    uint32_t smallest = indices[0];
    uint32_t largest = indices[0];
    for (uint32_t i = 1; i < indices.count; ++i)
    {
        smallest = std::min(smallest, indices[i]);
        largest = std::max(largest, indices[i]);
    }
    target.firstVertex = smallest;
    target.vertexCount = largest - smallest + 1;
}

// Quads and strips are turned into triangle lists, so the result can be longer than the stored
// range. An invalid sub-mesh or one of lines or points logs an error and leaves the array empty.
void Mesh::GetTriangles(dynamic_array<int32_t>& out, uint32_t subMesh, bool applyBaseVertex) const
{
    out.clear();
    const SharedMeshData& shared = *m_SharedMeshData;
    if (subMesh >= shared.m_SubMeshes.size())
    {
        ErrorStringObject("Failed getting triangles. Submesh index is out of bounds.", GetInstanceID());
        return;
    }
    if (!AppendTriangles(shared, shared.m_SubMeshes[subMesh], applyBaseVertex, out))
        ErrorStringObject("Failed getting triangles. Submesh topology is lines or points.", GetInstanceID());
}

// Joins the sub-meshes into one list. The base vertex is applied because a joined list can no
// longer tell which sub-mesh an index came from. Sub-meshes of lines or points are reported and
// skipped.
void Mesh::GetTriangles(dynamic_array<int32_t>& out) const
{
    out.clear();
    const SharedMeshData& shared = *m_SharedMeshData;
    for (const SubMesh& subMesh : shared.m_SubMeshes)
        if (!AppendTriangles(shared, subMesh, true, out))
            ErrorStringObject("Failed getting triangles. Submesh topology is lines or points.", GetInstanceID());
}

// Returns the stored indices in their own topology, so unlike GetTriangles it accepts lines and
// points and leaves quads and strips unexpanded.
void Mesh::GetIndices(dynamic_array<int32_t>& out, uint32_t subMesh, bool applyBaseVertex) const
{
    out.clear();
    const SharedMeshData& shared = *m_SharedMeshData;
    if (subMesh >= shared.m_SubMeshes.size())
    {
        ErrorStringObject("Failed getting indices. Submesh index is out of bounds.", GetInstanceID());
        return;
    }
    const SubMesh& source = shared.m_SubMeshes[subMesh];
    const SubMeshIndices indices = GetIndicesOf(shared, source);
    const uint32_t base = applyBaseVertex ? source.baseVertex : 0;
    for (uint32_t i = 0; i < indices.count; ++i)
        AppendValue(out, indices[i], base);
}

// Dropping sub-meshes also drops their indices, while added ones start out empty at the end of the
// buffer. The bounds flag takes effect only when the count grows.
void Mesh::SetSubMeshCount(uint32_t count, bool recalculateBounds)
{
    Unshare();
    SharedMeshData& shared = *m_SharedMeshData;
    const size_t current = shared.m_SubMeshes.size();
    if (count == current)
        return;
    if (count == 0)
    {
        shared.m_IndexBuffer.clear_dealloc();
        shared.m_SubMeshes.clear_dealloc();
        return;
    }
    if (count < current)
    {
        // Cutting at the start of the first removed sub-mesh works because ranges are stored in
        // order. The offset has to be read before the sub-mesh array shrinks.
        const size_t cut = std::min<size_t>(shared.m_SubMeshes[count].firstByte, shared.m_IndexBuffer.size());
        shared.m_IndexBuffer.resize_uninitialized(cut);
        shared.m_SubMeshes.resize_uninitialized(count);
        return;
    }
    for (size_t i = current; i < count; ++i)
    {
        SubMesh added;
        // Added sub-meshes share the same start while they are empty; SetIndices moves the later
        // ones along when an earlier one is filled.
        added.firstByte = static_cast<uint32_t>(shared.m_IndexBuffer.size());
        shared.m_SubMeshes.push_back(added);
    }
    if (recalculateBounds)
        RecalculateBounds();
}

// Changes the buffer size alone and leaves the sub-mesh ranges as they are. Ranges that then reach
// past the end are cut by GetIndicesOf when read.
void Mesh::ResizeIndexBuffer(uint32_t indexCount)
{
    const size_t bytes = size_t{indexCount} * m_SharedMeshData->GetIndexSize();
    if (bytes == m_SharedMeshData->m_IndexBuffer.size())
        return;
    Unshare();
    m_SharedMeshData->m_IndexBuffer.resize_initialized(bytes);
}

const void* Mesh::GetSubMeshIndexData(uint32_t subMesh) const
{
    const SharedMeshData& shared = *m_SharedMeshData;
    // An empty sub-mesh at the very end starts at the buffer size, so it too gives null. Otherwise
    // the pointer goes into the buffer and holds until that is resized.
    if (subMesh >= shared.m_SubMeshes.size() || shared.m_SubMeshes[subMesh].firstByte >= shared.m_IndexBuffer.size())
        return nullptr;
    return shared.m_IndexBuffer.data() + shared.m_SubMeshes[subMesh].firstByte;
}

// Covers the vertices the indices refer to, in their base positions without blend shapes. A
// sub-mesh without usable indices gets the zero box.
AABB Mesh::ComputeSubMeshBounds(const SubMesh& subMesh) const
{
    const MeshPositions positions(m_SharedMeshData->m_VertexData);
    const SubMeshIndices indices = GetIndicesOf(*m_SharedMeshData, subMesh);
    MinMaxAABB box;
    for (uint32_t i = 0; i < indices.count; ++i)
    {
        const uint64_t vertex = uint64_t{indices[i]} + subMesh.baseVertex;
        // Indices beyond the stored positions are left out, which also covers a mesh with no
        // positions, where size() is 0.
        if (vertex < positions.size())
            box.Encapsulate(positions[static_cast<uint32_t>(vertex)]);
    }
    return BoundsOf(box);
}

// Recomputes the box of the mesh and then those of its sub-meshes, and sends one notification at
// the end. Without positions the mesh gets a zero box at the origin.
void Mesh::RecalculateBounds()
{
    Unshare();
    SharedMeshData& shared = *m_SharedMeshData;
    const MeshPositions positions(shared.m_VertexData);
    const uint32_t count = positions.size();
    Vector3f minimum(0.0f, 0.0f, 0.0f);
    Vector3f maximum(0.0f, 0.0f, 0.0f);
    if (count > 0)
    {
        // Starting from the first vertex instead of the origin keeps the origin out of the box
        // when the mesh lies away from it.
        minimum = maximum = positions[0];
        for (uint32_t v = 1; v < count; ++v)
        {
            const Vector3f p = positions[v];
            for (int k = 0; k < 3; ++k)
            {
                minimum[k] = p[k] < minimum[k] ? p[k] : minimum[k];
                maximum[k] = p[k] > maximum[k] ? p[k] : maximum[k];
            }
        }
        for (const BlendShapeVertex& shapeVertex : m_Shapes.vertices)
        {
            if (shapeVertex.index >= count)
                continue;
            // Blend shape vertices hold offsets from the base position, so the sum is where the
            // vertex lies with that entry fully applied. A base x of 1 with an offset of 2 extends
            // the box to 3.
            const Vector3f p = positions[shapeVertex.index] + shapeVertex.vertex;
            for (int k = 0; k < 3; ++k)
            {
                minimum[k] = std::min(minimum[k], p[k]);
                maximum[k] = std::max(maximum[k], p[k]);
            }
        }
    }
    m_LocalAABB = AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
    for (SubMesh& subMesh : shared.m_SubMeshes)
        subMesh.localAABB = ComputeSubMeshBounds(subMesh);
    NotifyBoundsChanged();
}

// Sets the box of the mesh as given and leaves the sub-mesh boxes alone. A later RecalculateBounds
// overwrites it.
void Mesh::SetLocalAABB(const AABB& box)
{
    m_LocalAABB = box;
    NotifyBoundsChanged();
}

void Mesh::RecalculateSubMeshBounds(uint32_t subMesh)
{
    if (subMesh >= m_SharedMeshData->m_SubMeshes.size())
        return;
    Unshare();
    SubMesh& target = m_SharedMeshData->m_SubMeshes[subMesh];
    target.localAABB = ComputeSubMeshBounds(target);
    NotifyBoundsChanged();
}

void Mesh::SetBoneWeights(const BoneWeights4* weights, uint32_t count)
{
    if (weights == nullptr)
        count = 0;
    if (count != 0 && count != GetVertexCount())
    {
        ErrorStringObject(Format("Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
                                 kMeshChannelNames[kVertexChannelBlendWeights])
                              .c_str(),
                          GetInstanceID());
        return;
    }
    Unshare();
    // The cached largest bone index and bone bounds come from the old weights, so they go before
    // either path below, removal or replacement.
    ClearBoneCaches();
    if (count == 0)
    {
        RemoveChannels(kBlendWeightsBit | kBlendIndicesBit);
        return;
    }
    const VertexData& data = m_SharedMeshData->m_VertexData;
    uint32_t reformat = 0;
    // Channels already present in another format have to be reformatted, because the loop below
    // copies the raw arrays of BoneWeights4 without converting them.
    for (int channel : {kVertexChannelBlendWeights, kVertexChannelBlendIndices})
        if (data.HasChannel(channel) && CurrentChannelFormat(data, channel) != DefaultChannelFormat(channel))
            reformat |= 1u << channel;
    ResizeVertices(count, data.GetChannelMask() | kBlendWeightsBit | kBlendIndicesBit, nullptr, reformat);

    // Weights and indices go to their own channels, so that a layout that does
    // not keep them side by side in one stream is written correctly too.
    VertexData& target = m_SharedMeshData->m_VertexData;
    if (target.GetData() == nullptr)
        target.AllocateBlock();
    uint8_t* outWeights = target.GetChannelData(kVertexChannelBlendWeights);
    uint8_t* outIndices = target.GetChannelData(kVertexChannelBlendIndices);
    if (outWeights == nullptr || outIndices == nullptr)
        return;
    const uint32_t weightStride = target.GetStream(target.GetChannel(kVertexChannelBlendWeights).stream).stride;
    const uint32_t indexStride = target.GetStream(target.GetChannel(kVertexChannelBlendIndices).stream).stride;
    for (uint32_t v = 0; v < count; ++v)
    {
        std::memcpy(outWeights + size_t{weightStride} * v, weights[v].weight, sizeof(weights[v].weight));
        std::memcpy(outIndices + size_t{indexStride} * v, weights[v].boneIndex, sizeof(weights[v].boneIndex));
    }
    m_DirtyFlags |= kDirtyVertexData;
}

// Scans the vertices once and keeps the result in m_MaxBoneIndex: -1 means not scanned yet, -2
// means a negative index was found, and other values are the largest index. With a largest index
// of 3, a bone count of 4 passes and 3 fails.
bool Mesh::VerifyBoneIndices(int32_t boneCount)
{
    if (m_MaxBoneIndex == -2)
        return false;
    if (m_MaxBoneIndex == -1)
    {
        // Set before the scan, so that the early return on a negative index leaves the failure
        // recorded and later calls fail without scanning again.
        m_MaxBoneIndex = -2;
        const VertexData& data = m_SharedMeshData->m_VertexData;
        dynamic_array<int32_t> indices(kMemTempAlloc);
        indices.resize_uninitialized(size_t{data.GetVertexCount()} * 4);
        if (!ExtractMeshChannel(data, kVertexChannelBlendIndices, kVertexFormatSInt32, 4, indices.data()))
        {
            // Without blend indices the result is the same as if the vertices all used bone 0, so
            // it passes for one bone or more.
            m_MaxBoneIndex = 0;
        }
        else
        {
            int32_t largest = 0;
            for (int32_t index : indices)
            {
                if (index < 0)
                    return false;
                largest = std::max(largest, index);
            }
            m_MaxBoneIndex = largest;
        }
    }
    return m_MaxBoneIndex < boneCount;
}

namespace
{
// One Vector3f per vertex: on the stack while small, else "TempAlloc" memory.
class BoneBoundsScratch
{
public:
    explicit BoneBoundsScratch(uint32_t count) : m_Heap(kMemTempAlloc)
    {
        // With 12 bytes per Vector3f, 166 vertices take 1992 bytes and stay on the stack, while
        // 167 take 2004 and go to the heap array. The contents start uninitialised in both cases,
        // so the user fills them before reading.
        if (size_t{count} * sizeof(Vector3f) <= kBoneBoundsStackBytes)
        {
            m_Data = reinterpret_cast<Vector3f*>(m_Stack);
            return;
        }
        m_Heap.resize_uninitialized(count);
        m_Data = m_Heap.data();
    }
    Vector3f& operator[](uint32_t i) { return m_Data[i]; }

private:
    alignas(16) unsigned char m_Stack[kBoneBoundsStackBytes];
    dynamic_array<Vector3f> m_Heap;
    // May point into the object's own m_Stack, so a copied object would still refer to the storage
    // of the original.
    Vector3f* m_Data;
};
} // namespace

// Gives one box per bone, in that bone's space, around the vertices it influences. The returned
// reference is to the cache itself, so edits that clear the cache also empty what the caller sees.
const dynamic_array<MinMaxAABB>& Mesh::GetCachedBonesBounds()
{
    const dynamic_array<Matrix4x4f>& bindPoses = m_SharedMeshData->m_BindPose;
    const uint32_t boneCount = static_cast<uint32_t>(bindPoses.size());
    // The size alone tells whether the cache is current, so code that changes poses, weights or
    // positions must clear it. A mesh without bind poses matches an empty cache and returns at
    // once.
    if (m_CachedBonesAABB.size() == boneCount)
        return m_CachedBonesAABB;
    if (!VerifyBoneIndices(static_cast<int32_t>(boneCount)))
    {
        ErrorStringObject("Bone index is not within the number of bones.", GetInstanceID());
        // Left empty, so the size does not match the bone count and the next call checks again
        // instead of returning boxes for bad indices.
        m_CachedBonesAABB.clear();
        return m_CachedBonesAABB;
    }
    m_CachedBonesAABB.clear();
    m_CachedBonesAABB.resize_initialized(boneCount);

    const VertexData& data = m_SharedMeshData->m_VertexData;
    const uint32_t count = data.GetVertexCount();
    dynamic_array<float> weights(kMemTempAlloc);
    weights.resize_initialized(size_t{count} * 4);
    dynamic_array<int32_t> indices(kMemTempAlloc);
    indices.resize_initialized(size_t{count} * 4);
    // Missing weights, indices or positions leave the boxes empty, but there is still one per
    // bone, so callers can index the result by bone.
    if (!ExtractMeshChannel(data, kVertexChannelBlendWeights, kVertexFormatFloat, 4, weights.data()) ||
        !ExtractMeshChannel(data, kVertexChannelBlendIndices, kVertexFormatSInt32, 4, indices.data()))
        return m_CachedBonesAABB;
    const MeshPositions positions(data);
    if (positions.size() != count)
        return m_CachedBonesAABB;

    // Extends the boxes of up to four bones by one point. Influences with zero weight are ignored,
    // as they do not move the vertex. The bind pose takes the point from mesh space to bone space.
    auto grow = [&](uint32_t vertex, const Vector3f& point)
    {
        for (int k = 0; k < 4; ++k)
        {
            const int32_t bone = indices[size_t{vertex} * 4 + k];
            if (weights[size_t{vertex} * 4 + k] > 0.0f && bone >= 0 && static_cast<uint32_t>(bone) < boneCount)
                m_CachedBonesAABB[bone].Encapsulate(bindPoses[bone].MultiplyPoint3(point));
        }
    };

    if (m_Shapes.vertices.empty())
    {
        for (uint32_t v = 0; v < count; ++v)
            grow(v, positions[v]);
        return m_CachedBonesAABB;
    }

    // With blend shapes, a vertex is represented by the smallest and largest coordinates it
    // reaches over the shape entries, so these are gathered first and the bone transforms run once
    // per vertex for the two points instead of once per entry.
    BoneBoundsScratch minima(count);
    BoneBoundsScratch maxima(count);
    for (uint32_t v = 0; v < count; ++v)
        minima[v] = maxima[v] = positions[v];
    for (const BlendShapeVertex& shapeVertex : m_Shapes.vertices)
    {
        if (shapeVertex.index >= count)
            continue;
        const Vector3f p = positions[shapeVertex.index] + shapeVertex.vertex;
        for (int k = 0; k < 3; ++k)
        {
            minima[shapeVertex.index][k] = std::min(minima[shapeVertex.index][k], p[k]);
            maxima[shapeVertex.index][k] = std::max(maxima[shapeVertex.index][k], p[k]);
        }
    }
    for (uint32_t v = 0; v < count; ++v)
    {
        grow(v, minima[v]);
        grow(v, maxima[v]);
    }
    return m_CachedBonesAABB;
}

// Returns the mesh to a single empty sub-mesh with no vertices, indices or blend shapes. Bind
// poses and bone name hashes are kept.
void Mesh::Clear(bool keepVertexLayout)
{
    Unshare();
    SharedMeshData& shared = *m_SharedMeshData;
    shared.m_SubMeshes.clear_dealloc();
    shared.m_SubMeshes.push_back(SubMesh());
    m_Shapes.Clear();
    shared.m_IndexBuffer.clear_dealloc();
    VertexData& data = shared.m_VertexData;
    // Read before the vertex data is emptied, because the swap below loses the channel mask that
    // decides on the vertex dirty flag.
    const bool hadChannels = data.GetChannelMask() != 0;
    if (data.GetVertexCount() > 0)
    {
        if (keepVertexLayout)
        {
            // Passes the present order and formats back in with no channels added or removed, so
            // just the vertex count drops to 0.
            data.Resize(0, 0, 0, data.GetChannelOrder(), MakeVertexChannelFormats(data.GetChannels()));
        }
        else
        {
            // The new object uses the same memory label, so later allocations keep their category.
            // After the swap the old data belongs to the local and goes away with it.
            VertexData empty(data.GetMemoryLabel());
            data.Swap(empty);
        }
    }
    ClearBoneCaches();
    NotifyChanged(static_cast<uint8_t>(kDirtyIndexData | (hadChannels ? kDirtyVertexData : 0)), true);
}

void Mesh::SetBindPoses(const Matrix4x4f* poses, uint32_t count)
{
    if (poses == nullptr)
        count = 0;
    Unshare();
    if (count == 0)
        m_SharedMeshData->m_BindPose.clear_dealloc();
    else
        m_SharedMeshData->m_BindPose.assign(poses, poses + count);
    // The cached boxes are in the space of the old poses. A new set with the same number of bones
    // would pass the size check in GetCachedBonesBounds, so the cache has to be cleared here. The
    // largest bone index stays valid, since the vertices did not change.
    m_CachedBonesAABB.clear_dealloc();
}

// The hashes are a member of the mesh itself and not of the shared data, so no Unshare is needed.
// A null or empty array frees the stored list.
void Mesh::SetBoneNameHashes(const uint32_t* hashes, uint32_t count)
{
    if (hashes == nullptr)
        count = 0;
    if (count == 0)
        m_BoneNameHashes.clear_dealloc();
    else
        m_BoneNameHashes.assign(hashes, hashes + count);
}
