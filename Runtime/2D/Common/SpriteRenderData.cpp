/*
 * Keeps a sprite's small mesh and the GPU buffers made from it, both reference counted and shared
 * between copied records. A writer first unshares, which clones the mesh (or makes an empty buffer
 * set) unless this record is the only holder, then changes the data and raises the dirty flags.
 * GenerateUVs turns positions into texture coordinates and passes the work on by setting gpuDirty;
 * UploadIfDirty fills the buffers and clears that flag. The order is therefore geometry,
 * coordinates, upload. Readers copy data out while they hold a mesh reference of their own.
 */
#include "Runtime/2D/Common/SpriteRenderData.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture/Texture2D.h"

namespace
{
constexpr uint32_t kSpriteBlendChannels = (1u << kVertexChannelBlendWeights) | (1u << kVertexChannelBlendIndices);
constexpr uint32_t kSpriteMiddleChannels = 0xFF8; // Color and the eight TexCoords

// Steps to the vertex by the stream's stride and writes three floats, with z as 0. The mesh must
// have been sized before, so that the position channel exists and index is below the vertex count.
void WriteSpriteVertexPosition(VertexData& data, uint32_t index, float x, float y)
{
    uint8_t* position = data.GetChannelData(kVertexChannelPosition);
    const uint32_t stride = data.GetStream(data.GetChannel(kVertexChannelPosition).stream).stride;
    const float value[3] = {x, y, 0.0f};
    std::memcpy(position + static_cast<size_t>(index) * stride, value, sizeof(value));
}
// x and y of a float channel with at least two components; nothing when the
// mesh has no such channel (stored data may give a vertex count without one,
// which no block backs).
void CopySpriteChannelXY(const SharedMeshData& mesh, int channel, dynamic_array<Vector2f>& out)
{
    const VertexData& data = mesh.m_VertexData;
    const uint32_t count = data.GetVertexCount();
    // Cleared before the checks, so that a rejected channel gives an empty list and not the
    // caller's old contents.
    out.clear();
    const ChannelInfo& info = data.GetChannel(channel);
    if (!data.HasChannel(channel) || data.GetData() == nullptr || info.format != kVertexFormatFloat || GetChannelDimension(info) < 2)
        return;
    out.resize_uninitialized(count);
    const uint8_t* base = data.GetData() + data.GetStream(info.stream).offset + info.offset;
    const uint32_t stride = data.GetStream(info.stream).stride;
    // Other channels may lie between two vertices' values, so each step is the stream's stride; a
    // three-float position loses its z here.
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(&out[i], base + static_cast<size_t>(i) * stride, sizeof(Vector2f));
}
} // namespace

void SpriteRenderData::GetVertexPositions(dynamic_array<Vector2f>& out) const
{
    SharedMeshData* mesh = AcquireMeshData();
    CopySpriteChannelXY(*mesh, kVertexChannelPosition, out);
    mesh->Release();
}

void SpriteRenderData::GetTexCoords(dynamic_array<Vector2f>& out) const
{
    SharedMeshData* mesh = AcquireMeshData();
    CopySpriteChannelXY(*mesh, kVertexChannelTexCoord0, out);
    mesh->Release();
}

void SpriteRenderData::GetIndices(dynamic_array<uint16_t>& out) const
{
    SharedMeshData* mesh = AcquireMeshData();
    // The index bytes are read as 16-bit values, so 12 bytes give 6 indices. An empty buffer gives
    // an empty list and skips the copy.
    out.resize_uninitialized(mesh->m_IndexBuffer.size() / 2);
    if (!out.empty())
        std::memcpy(out.data(), mesh->m_IndexBuffer.data(), out.size() * 2);
    mesh->Release();
}

// Each Create gives the one reference this record owns. The other methods use both pointers
// without a null test, so they must stay set for the record's whole life.
SpriteRenderData::SpriteRenderData() : m_Mesh(SharedMeshData::Create(kMemSprites)), m_Buffers(MeshBuffers::Create(kMemSprites)) {}

SpriteRenderData::~SpriteRenderData()
{
    // Must come before the releases: the reference count tells whether this record is the last
    // holder and may delete the device buffers.
    ReleaseGPUBuffers();
    m_Mesh->Release();
    m_Buffers->Release();
}

// The dirty flags travel with the shared pointers. A copy made while gpuDirty is set does its own
// upload: UnshareGPUBuffers sees that the set is shared and gives the copy a new one.
SpriteRenderData::SpriteRenderData(const SpriteRenderData& other)
    : texture(other.texture), alphaTexture(other.alphaTexture), textureRect(other.textureRect), textureRectOffset(other.textureRectOffset),
      atlasRectOffset(other.atlasRectOffset), uvTransform(other.uvTransform), downscaleMultiplier(other.downscaleMultiplier),
      settingsRaw(other.settingsRaw), uvDirty(other.uvDirty), gpuDirty(other.gpuDirty), m_Mesh(other.m_Mesh), m_Buffers(other.m_Buffers)
{
    m_Mesh->AddRef();
    m_Buffers->AddRef();
}

SpriteRenderData& SpriteRenderData::operator=(const SpriteRenderData& other)
{
    if (this == &other)
        return *this;
    // The new references are taken before the old ones go. If both records already share a mesh or
    // a set, its count cannot fall to zero in between, and ReleaseGPUBuffers sees a count of at
    // least 2 and leaves the shared buffers alone.
    other.m_Mesh->AddRef();
    other.m_Buffers->AddRef();
    ReleaseGPUBuffers();
    m_Mesh->Release();
    m_Buffers->Release();
    m_Mesh = other.m_Mesh;
    m_Buffers = other.m_Buffers;
    texture = other.texture;
    alphaTexture = other.alphaTexture;
    textureRect = other.textureRect;
    textureRectOffset = other.textureRectOffset;
    atlasRectOffset = other.atlasRectOffset;
    uvTransform = other.uvTransform;
    downscaleMultiplier = other.downscaleMultiplier;
    settingsRaw = other.settingsRaw;
    uvDirty = other.uvDirty;
    gpuDirty = other.gpuDirty;
    return *this;
}

SharedMeshData* SpriteRenderData::AcquireMeshData() const
{
    m_Mesh->AddRef();
    return m_Mesh;
}

MeshBuffers* SpriteRenderData::AcquireGPUBuffers() const
{
    m_Buffers->AddRef();
    return m_Buffers;
}

// Afterwards the record and the caller hold one reference each, so the count is 2 until the caller
// releases. An UnshareMeshData call in that time would clone the mesh, and later writes through
// the caller's pointer would no longer reach this record.
SharedMeshData* SpriteRenderData::AcquireWritableMeshData()
{
    UnshareMeshData();
    return AcquireMeshData();
}

// With a count of 1 the mesh is changed in place. Otherwise the other holders keep the old mesh
// and m_Mesh moves to a clone, so channel pointers and mesh references must be taken after this
// call, not before.
void SpriteRenderData::UnshareMeshData()
{
    if (m_Mesh->GetRefCount() == 1)
        return;
    // Cloned before the release, while this record's own reference still keeps the source alive.
    SharedMeshData* copy = SharedMeshData::CreateCopy(*m_Mesh);
    m_Mesh->Release();
    m_Mesh = copy;
}

void SpriteRenderData::UnshareGPUBuffers()
{
    if (m_Buffers->GetRefCount() == 1)
        return;
    // The new set is filled by the next upload; the old buffers stay with
    // their other holders.
    MeshBuffers* fresh = MeshBuffers::Create(kMemVertexData);
    m_Buffers->Release();
    m_Buffers = fresh;
}

// Deletes the device buffers only for a sole holder and while a device exists. The set object
// itself stays in m_Buffers.
void SpriteRenderData::ReleaseGPUBuffers()
{
    if (m_Buffers->GetRefCount() == 1 && HasGfxDevice())
        m_Buffers->ReleaseBuffers(GetGfxDevice());
}

// Unsharing first leaves this record as sole holder, so the release touches its own set only and
// queued draws keep the buffers they hold.
void SpriteRenderData::InvalidateGPUBuffers()
{
    UnshareGPUBuffers();
    ReleaseGPUBuffers();
    SetDirty();
}

void SpriteRenderData::UploadIfDirty()
{
    if (!gpuDirty)
        return;
    // Queued nodes may still draw from the current set, so a set with other holders is replaced
    // and not overwritten.
    UnshareGPUBuffers();
    if (HasGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        SharedMeshData* mesh = AcquireMeshData();
        MeshBuffers& buffers = *m_Buffers;
        const VertexData& vertexData = mesh->m_VertexData;
        const uint32_t vertexCount = vertexData.GetVertexCount();
        for (int i = 0; i < kMaxVertexStreams; ++i)
        {
            const StreamInfo& stream = vertexData.GetStream(i);
            // A stream without data loses its buffer and gets stride 0, so nothing from an earlier
            // layout stays bound to it.
            if (vertexCount == 0 || stream.channelMask == 0 || vertexData.GetData() == nullptr)
            {
                buffers.ReleaseVertexBuffer(device, i);
                buffers.m_VertexStreams[i].stride = 0;
                continue;
            }
            // The pointer is compared so that only a newly made buffer gets a name. The size is
            // computed in 64 bits: 4 vertices with a stride of 20 upload 80 bytes.
            GfxBuffer* before = buffers.m_VertexStreams[i].buffer;
            if (buffers.SetVertexData(device, i, vertexData.GetData() + stream.offset, uint64_t{stream.stride} * vertexCount, stream.stride) &&
                buffers.m_VertexStreams[i].buffer != before)
                device.SetBufferName(buffers.m_VertexStreams[i].buffer, "Sprite-Mesh-VB");
        }
        buffers.m_VertexFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(vertexData.GetChannels());

        const size_t indexCount = mesh->m_IndexBuffer.size() / mesh->GetIndexSize();
        if (indexCount == 0)
            buffers.ReleaseIndexBuffer(device);
        else
        {
            GfxBuffer* before = buffers.m_IndexBuffer;
            if (buffers.SetIndexData(device, mesh->m_IndexBuffer.data(), uint64_t{indexCount} * 2, 2) && buffers.m_IndexBuffer != before)
                device.SetBufferName(buffers.m_IndexBuffer, "Sprite-Mesh-IB");
        }
        mesh->Release();
    }
    gpuDirty = 0;
}

void SpriteRenderData::GenerateQuad(const Rectf& rect, const Vector2f& pivotOffset, float pixelsPerUnit)
{
    const float ox = pivotOffset.x;
    const float oy = pivotOffset.y;
    const float p = pixelsPerUnit;
    // Maps a position back to texels as position * p + offset. With rect (10, 20, 32, 16), pivot
    // offset (4, 0) and p = 100 this is (100, 30, 100, 28). The left edge lies at (-16 - 4) / 100
    // = -0.2, and -0.2 * 100 + 30 gives 10, which is rect.x again; the right edge at 0.12 gives
    // 42.
    uvTransform = Vector4f(p, rect.x + rect.width / 2.0f + ox, p, rect.y + rect.height / 2.0f + oy);

    UnshareMeshData();
    SharedMeshData& mesh = *m_Mesh;
    ResizeSpriteMeshVertices(mesh, 4);
    ResizeSpriteMeshIndices(mesh, 6);
    const float a = rect.width / 2.0f;
    const float b = rect.height / 2.0f;
    VertexData& data = mesh.m_VertexData;
    WriteSpriteVertexPosition(data, 0, (-a - ox) / p, (b - oy) / p);
    WriteSpriteVertexPosition(data, 1, (a - ox) / p, (b - oy) / p);
    WriteSpriteVertexPosition(data, 2, (-a - ox) / p, (-b - oy) / p);
    WriteSpriteVertexPosition(data, 3, (a - ox) / p, (-b - oy) / p);
    uint8_t* uv = data.GetChannelData(kVertexChannelTexCoord0);
    const uint32_t uvStride = data.GetStream(data.GetChannel(kVertexChannelTexCoord0).stream).stride;
    // Placeholder coordinates; SetDirty below leaves the real values to GenerateUVs.
    for (int i = 0; i < 4; ++i)
        std::memset(uv + static_cast<size_t>(i) * uvStride, 0, 2 * sizeof(float));
    // The vertices run top left, top right, bottom left, bottom right. Both triangles share the
    // edge 1-2 and wind clockwise with y up.
    static const uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(mesh.m_IndexBuffer.data(), kQuadIndices, sizeof(kQuadIndices));
    SetSpriteMeshSingleSubMesh(mesh, 6, 4);
    SetDirty();
}

void SpriteRenderData::GenerateTightMesh(const Rectf& rect, const Vector2f& pivotOffset, uint32_t extrude, Rectf& outTextureRect,
                                         bool polygon, const SpriteOutlinePaths* customOutlines, float pixelsPerUnit, float detail)
{
    UnshareMeshData();
    // The generator reads given outlines and writes traced ones back; the
    // caller's stay as they are.
    SpriteOutlinePaths outlines(kMemTempAlloc);
    if (customOutlines != nullptr)
        outlines = *customOutlines;
    // An empty outline list counts as no custom outlines: null is passed in both cases. The mesh
    // was unshared above because the generator writes straight into it.
    GenerateSpriteGeometry(texture.GetInstanceID(), rect, pivotOffset, 0, true, extrude, 1, polygon, pixelsPerUnit, detail,
                           outlines.empty() ? nullptr : &outlines, m_Mesh, &outTextureRect, &uvTransform);
    // Without indices there is nothing to draw, so the full rectangle takes over. GenerateQuad
    // also replaces the uvTransform that the generator wrote.
    if (m_Mesh->m_IndexBuffer.empty())
    {
        m_Mesh->m_SubMeshes.clear();
        GenerateQuad(rect, pivotOffset, pixelsPerUnit);
    }
    SetDirty();
}

void SpriteRenderData::GenerateUVs(bool force, const Vector2f& pivot, const Rectf& spriteRect)
{
    if (!(uvDirty || force))
        return;
    Texture2D* resolved = texture.Get();
    // uvDirty stays set here, so a later call tries again once the texture resolves.
    if (resolved == nullptr)
        return;
    // Stored coordinates survive until a forced call. That call clears the bit, and later unforced
    // calls may then regenerate them as well.
    if ((settingsRaw & kSpriteSettingKeepTexCoords) && !force)
        return;
    settingsRaw &= ~kSpriteSettingKeepTexCoords;
    UnshareMeshData();
    VertexData& data = m_Mesh->m_VertexData;
    uint8_t* uv = data.GetChannelData(kVertexChannelTexCoord0);
    const uint8_t* position = data.GetChannelData(kVertexChannelPosition);
    // Stored data may lack a channel or carry it in another format.
    if (uv != nullptr && position != nullptr && data.GetChannel(kVertexChannelTexCoord0).format == kVertexFormatFloat &&
        GetChannelDimension(data.GetChannel(kVertexChannelTexCoord0)) >= 2 &&
        data.GetChannel(kVertexChannelPosition).format == kVertexFormatFloat &&
        GetChannelDimension(data.GetChannel(kVertexChannelPosition)) >= 2)
    {
        GenerateSpriteUVs(uv, data.GetStream(data.GetChannel(kVertexChannelTexCoord0).stream).stride, position,
                          data.GetStream(data.GetChannel(kVertexChannelPosition).stream).stride, data.GetVertexCount(),
                          resolved->GetDataWidth(), resolved->GetDataHeight(), pivot, spriteRect, uvTransform, textureRect,
                          downscaleMultiplier, textureRectOffset, GetPackingRotation());
    }
    uvDirty = 0;
    gpuDirty = 1;
}

void SpriteRenderData::SetBoneWeights(const BoneWeights4* weights, int count)
{
    UnshareMeshData();
    VertexData& data = m_Mesh->m_VertexData;
    const uint32_t current = data.GetChannelMask();
    VertexChannelOrder order{};
    // Channels up to the tangent go to stream 0, colour and texture coordinates to stream 1, and
    // blend data to the stream after them: 2 when a middle channel exists, else 1, so no stream
    // number is skipped.
    const int middleStream = (current & kSpriteMiddleChannels) != 0 ? 1 : 0;
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        const int stream = i <= kVertexChannelTangent ? 0 : i < kVertexChannelBlendWeights ? middleStream : middleStream + 1;
        // The stream sits in the high four bits and the channel in the low four: channel 5 in
        // stream 1 packs to 0x15.
        order.entries[i] = static_cast<uint8_t>(stream << 4 | i);
    }
    if (count <= 0)
    {
        // Without a block there is nothing to move (and nothing to allocate).
        if ((current & kSpriteBlendChannels) && data.GetData() == nullptr)
            data.UpdateLayout(data.GetVertexCount(), 0, kSpriteBlendChannels, data.GetChannelOrder(), GetDefaultVertexChannelFormats());
        else if (current & kSpriteBlendChannels)
            data.Resize(data.GetVertexCount(), 0, kSpriteBlendChannels, data.GetChannelOrder(), GetDefaultVertexChannelFormats());
        gpuDirty = 1;
        return;
    }
    // A vertex count with no block behind it (stored data may carry one
    // without channels) holds no vertices to keep.
    const uint32_t backed = data.GetData() != nullptr ? data.GetVertexCount() : 0;
    // Vertices already there are never cut off: 4 weights for 6 backed vertices keep 6, of which
    // the loop below fills the first 4.
    const uint32_t vertexCount = std::max(static_cast<uint32_t>(count), backed);
    data.Resize(vertexCount, kSpriteBlendChannels, 0, order, GetDefaultVertexChannelFormats());
    uint8_t* outWeights = data.GetChannelData(kVertexChannelBlendWeights);
    uint8_t* outIndices = data.GetChannelData(kVertexChannelBlendIndices);
    if (outWeights != nullptr && outIndices != nullptr)
    {
        // The order above puts both blend channels in the same stream, so one stride serves both.
        const uint32_t stride = data.GetStream(data.GetChannel(kVertexChannelBlendWeights).stream).stride;
        for (int i = 0; i < count; ++i)
        {
            std::memcpy(outWeights + static_cast<size_t>(i) * stride, weights[i].weight, sizeof(weights[i].weight));
            std::memcpy(outIndices + static_cast<size_t>(i) * stride, weights[i].boneIndex, sizeof(weights[i].boneIndex));
        }
    }
    gpuDirty = 1;
}
