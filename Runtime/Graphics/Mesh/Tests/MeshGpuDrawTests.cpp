/*
 * Checks what a draw gets from a mesh: a record that shares the mesh's data and buffer holder, the
 * index range chosen for a sub-mesh, and the vertex streams bound for the requested channels. The
 * tests fill a mesh, upload it directly or through stream set-up, acquire a record, then read the
 * filled structs, the journal or the device's call log. A record is released before it is acquired
 * again, and stream set-up with zero flags starts its output over, so one struct serves several
 * calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/Tests/MeshGpuTestSupport.h"

namespace
{
const Vector3f kDrawPositions[6] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0),
                                    Vector3f(0, 1, 0), Vector3f(2, 0, 0), Vector3f(2, 1, 0)};

// Later matches overwrite earlier ones, so the result is the table of the latest request in the
// log. With no request it is the zeroed table.
VertexChannelsInfo LastRequestedDeclaration(const RecordingGfxDevice& device)
{
    VertexChannelsInfo table{};
    for (const GfxRecordedCall& call : device.GetLog())
        if (call.GetOperation() == kGfxOpGetVertexDeclaration)
            table = call.Get<const VertexChannelsInfo&>(0);
    return table;
}

bool SameChannel(const ChannelInfo& a, const ChannelInfo& b)
{
    return a.stream == b.stream && a.offset == b.offset && a.format == b.format && a.dimension == b.dimension;
}

// Answers IsShaderStageActive from a mask of active stages.
void AnswerShaderStage(void* mask, RecordingGfxDevice&, const GfxRecordedCall& call, void* result)
{
    // The shift binds tighter than the bitwise and, so the stage's bit is moved to position 0 and
    // tested: mask 1 << 4 is true for stage 4 and false for stage 5. The mask is read at call
    // time, so a test can change it after setting the hook.
    const bool active = (*static_cast<uint32_t*>(mask) >> call.Get<int>(0) & 1) != 0;
    std::memcpy(result, &active, sizeof(active));
}
} // namespace

// Acquiring raises both reference counts from 1 to 2. A later change to the mesh then has to go to
// fresh objects, which leaves the record as the last holder of the old ones.
TEST_F(MeshGpuTest, ADrawRecordKeepsItsGeometryAndBuffersUntilReleased)
{
    Mesh& mesh = NewMesh("Quad");
    mesh.SetVertices(kDrawPositions, 4);
    mesh.UploadMeshData();
    MeshDrawData record;
    Mesh::AcquireDrawData(record, mesh, nullptr, nullptr, nullptr);
    const SharedMeshData* oldData = record.sharedData;
    const MeshBuffers* oldHolder = record.buffers;
    const GfxBuffer* oldStream = oldHolder->m_VertexStreams[0].buffer;
    // Buffers are told apart by the journal's names: the upload releases the
    // old stream buffer (the device orders that after the recorded draws), so
    // the new one may take its address.
    const std::string oldStreamName = journal.NameOf(oldStream);
    EXPECT_EQ(2, oldData->GetRefCount());
    EXPECT_EQ(2, oldHolder->GetRefCount());

    const Vector3f moved[4] = {Vector3f(5, 5, 5), Vector3f(6, 5, 5), Vector3f(6, 6, 5), Vector3f(5, 6, 5)};
    mesh.SetVertices(moved, 4);
    mesh.UploadMeshData();
    // The record keeps the old data and holder alive, so the new objects cannot have taken their
    // addresses and comparing pointers is enough.
    EXPECT_NE(&mesh.GetSharedMeshData(), oldData);
    EXPECT_NE(&mesh.GetMeshBuffers(), oldHolder);
    EXPECT_NE(oldStreamName, journal.NameOf(mesh.GetMeshBuffers().m_VertexStreams[0].buffer));
    EXPECT_EQ(oldHolder, record.buffers);
    EXPECT_EQ(oldStream, record.buffers->m_VertexStreams[0].buffer) << "the record's holder is never rewritten";
    EXPECT_EQ(1, record.buffers->GetRefCount());
    EXPECT_EQ(1, record.sharedData->GetRefCount());
    Vector3f first;
    std::memcpy(&first, record.sharedData->m_VertexData.GetData(), sizeof(first));
    EXPECT_EQ(Vector3f(0, 0, 0), first) << "the record still holds the old positions";

    record.Release();
    EXPECT_EQ(nullptr, record.sharedData);
    EXPECT_EQ(nullptr, record.buffers);
    EXPECT_EQ(1, mesh.GetSharedMeshData().GetRefCount());
    EXPECT_EQ(1, mesh.GetMeshBuffers().GetRefCount());
}

// Sub-mesh 0 is a triangle list, 1 a quad and 2 a strip with base vertex 1. With stage 4 or 5
// active, the quad is drawn from its stored indices and the strip from its appended triangles;
// without them it is the other way round.
TEST_F(MeshGpuTest, PrepareSubMeshDrawClampsAndDrawsQuadsAsQuadsOnlyWithTessellation)
{
    Mesh& mesh = NewMesh("Parts");
    mesh.SetVertices(kDrawPositions, 6);
    mesh.SetSubMeshCount(3, false);
    const uint32_t triangle[3] = {0, 1, 2}, quad[4] = {0, 1, 2, 3}, strip[4] = {1, 2, 3, 4};
    ASSERT_TRUE(mesh.SetIndices(triangle, 3, 0, kPrimitiveTriangles, false, 0));
    ASSERT_TRUE(mesh.SetIndices(quad, 4, 1, kPrimitiveQuads, false, 0));
    ASSERT_TRUE(mesh.SetIndices(strip, 4, 2, kPrimitiveTriangleStrip, false, 1));
    mesh.UploadMeshData();
    MeshDrawData record;
    Mesh::AcquireDrawData(record, mesh, nullptr, nullptr, nullptr);
    uint32_t activeStages = 0;
    device.SetHook(kGfxOpIsShaderStageActive, &AnswerShaderStage, &activeStages);

    // Stored: 11 indices (22 bytes); the quad's triangles follow at byte 22,
    // the strip's at byte 34.
    struct Case
    {
        uint32_t subMesh;
        uint32_t stages;
        int topology;
        int firstByte;
        int indexCount;
    };
    // Offsets count bytes of 16-bit indices. The quad starts after 3 indices, at 3 * 2 = 6, and
    // the strip after 7, at 14. The quad's 6 triangle indices take bytes 22 to 33, so the strip's
    // begin at 34. Sub-mesh 9 does not exist and is clamped to the last one, 2.
    const Case cases[] = {
        {0, 0, kPrimitiveTriangles, 0, 3},
        {1, 0, kPrimitiveTriangles, 22, 6},
        {1, 1u << 4, kPrimitiveQuads, 6, 4},
        {1, 1u << 5, kPrimitiveQuads, 6, 4},
        {2, 0, kPrimitiveTriangleStrip, 14, 4},
        {2, 1u << 4, kPrimitiveTriangles, 34, 6},
        {9, 0, kPrimitiveTriangleStrip, 14, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "sub-mesh " << c.subMesh << ", stages " << c.stages);
        activeStages = c.stages;
        MeshVertexStreams streams;
        SubMeshDrawRange range{};
        // A value left over from the caller must not survive: the preparation sets the count to 0,
        // as checked below.
        range.instanceCount = 7;
        ASSERT_TRUE(Mesh::PrepareSubMeshDraw(streams, range, device, record, 1u << kVertexChannelPosition, c.subMesh, 0));
        EXPECT_EQ(c.topology, range.topology);
        EXPECT_EQ(c.firstByte, range.firstIndexByte);
        EXPECT_EQ(c.indexCount, range.indexCount);
        EXPECT_EQ(0u, range.instanceCount);
        EXPECT_EQ(mesh.GetMeshBuffers().m_IndexBuffer, streams.indexBuffer);
        EXPECT_EQ(1u, streams.streamCount);
        if (c.subMesh >= 2)
        {
            // The strip uses indices 1 to 4, so the first vertex is 1 and the count 4 - 1 + 1 = 4.
            // The base vertex is reported separately; added in, it would make the first vertex 2.
            EXPECT_EQ(1, range.baseVertex);
            EXPECT_EQ(1, range.firstVertex);
            EXPECT_EQ(4, range.vertexCount);
        }
    }
    EXPECT_EQ(mesh.GetSubMeshDrawRange(1, true).topology, kPrimitiveQuads);
    EXPECT_EQ(mesh.GetSubMeshDrawRange(1, false).indexCount, 6);
    record.Release();

    Mesh& empty = NewMesh("Empty");
    Mesh::AcquireDrawData(record, empty, nullptr, nullptr, nullptr);
    MeshVertexStreams streams;
    SubMeshDrawRange range{};
    EXPECT_FALSE(Mesh::PrepareSubMeshDraw(streams, range, device, record, 1u << kVertexChannelPosition, 0, 0)) << "never uploaded";
    record.Release();
}

TEST_F(MeshGpuTest, VertexStreamsTakeAnExtraStreamAsTexCoord4AndDefaultsForMissingChannels)
{
    Mesh& mesh = NewMesh("Quad");
    mesh.SetVertices(kDrawPositions, 4);
    MeshVertexStreams streams;
    // This call also does the upload, so the record acquired below finds buffers to share.
    ASSERT_TRUE(mesh.SetupVertexStreams(streams, 1u << kVertexChannelPosition, nullptr, 0));
    EXPECT_EQ(0, mesh.GetDirtyFlags()) << "a readable mesh uploads before it is drawn";
    EXPECT_EQ(1u, streams.streamCount);
    EXPECT_EQ(nullptr, streams.indexBuffer);

    GfxBufferDesc desc;
    desc.size = 64;
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* previousFrame = device.CreateBuffer(desc);
    GfxBuffer* skinned = device.CreateBuffer(desc);
    MeshDrawData record;
    // The last two arguments differ in role: the first replaces the buffer of stream 0, the second
    // is offered as an extra stream.
    Mesh::AcquireDrawData(record, mesh, nullptr, skinned, previousFrame);

    ASSERT_TRUE(record.SetupVertexStreams(streams, 1u << kVertexChannelPosition, 0, true));
    ASSERT_EQ(2u, streams.streamCount);
    EXPECT_EQ(skinned, streams.streams[0].buffer) << "the replacement takes stream 0";
    EXPECT_EQ(previousFrame, streams.streams[1].buffer);
    EXPECT_EQ(12u, streams.streams[1].stride) << "read with stream 0's stride";
    const VertexChannelsInfo table = LastRequestedDeclaration(device);
    EXPECT_TRUE(SameChannel(ChannelInfo{1, 0, kVertexFormatFloat, 3}, table.channels[kVertexChannelTexCoord4]));
    EXPECT_TRUE(SameChannel(ChannelInfo{0, 0, kVertexFormatFloat, 3}, table.channels[kVertexChannelPosition]));

    ASSERT_TRUE(record.SetupVertexStreams(streams, 1u << kVertexChannelPosition, 0, false));
    EXPECT_EQ(1u, streams.streamCount) << "the extra stream only when asked";

    // Colour is missing: the device's default stream follows the mesh's.
    ASSERT_TRUE(record.SetupVertexStreams(streams, 1u << kVertexChannelPosition | 1u << kVertexChannelColor, 0, false));
    ASSERT_EQ(2u, streams.streamCount);
    uint32_t defaultStride = 0;
    EXPECT_EQ(device.GetDefaultVertexStream(kGfxDefaultStreamColor, 4, defaultStride), streams.streams[1].buffer);
    EXPECT_EQ(defaultStride, streams.streams[1].stride);
    // Non-zero flags append to what the caller already holds.
    streams = MeshVertexStreams();
    // The struct was emptied first to make the count readable: with the two streams of the last
    // call still in it, appending one would give 3.
    ASSERT_TRUE(record.SetupVertexStreams(streams, 1u << kVertexChannelPosition | 1u << kVertexChannelColor, kMeshStreamsNoDeclaration, false));
    EXPECT_EQ(1u, streams.streamCount) << "flag bit 0 leaves the defaults to the caller";
    EXPECT_EQ(nullptr, streams.vertexDecl);
    record.Release();

    // An additional-streams mesh's streams follow, and its channels count as provided.
    Mesh& colors = NewMesh("Colors");
    colors.ResizeVertices(4, 1u << kVertexChannelColor);
    const ColorRGBA32 tint[4] = {};
    colors.SetColors32(tint, 4);
    colors.UploadMeshData();
    Mesh::AcquireDrawData(record, mesh, &colors, nullptr, nullptr);
    ASSERT_TRUE(record.SetupVertexStreams(streams, 1u << kVertexChannelPosition | 1u << kVertexChannelColor, 0, false));
    // The struct still held one stream from the earlier call. Zero flags start over, so the count
    // is 2 and not 3.
    ASSERT_EQ(2u, streams.streamCount);
    EXPECT_EQ(colors.GetMeshBuffers().m_VertexStreams[0].buffer, streams.streams[1].buffer);
    EXPECT_EQ(1, LastRequestedDeclaration(device).channels[kVertexChannelColor].stream);
    record.Release();
}

// Set-up refuses the dirty mesh and sends no buffer work to the device. Keeping the vertices is
// enough for the same call to upload and succeed, though the mesh stays non-readable.
TEST_F(MeshGpuTest, ANonReadableMeshIsNotUploadedByDrawSetUp)
{
    Mesh& mesh = NewMesh("Locked");
    mesh.SetVertices(kDrawPositions, 4);
    mesh.SetIsReadable(false);
    MeshVertexStreams streams;
    EXPECT_FALSE(mesh.SetupVertexStreams(streams, 1u << kVertexChannelPosition, nullptr, 0));
    EXPECT_EQ(journal.Take(), std::vector<std::string>{});
    mesh.SetKeepVertices(true);
    EXPECT_TRUE(mesh.SetupVertexStreams(streams, 1u << kVertexChannelPosition, nullptr, 0));
}

// One stream from the mesh and three from the additional mesh fill the four slots, 1 + 3. Set-up
// still succeeds when a requested channel is missing and finds no slot left.
TEST_F(MeshGpuTest, FourStreamsLeaveNoRoomForADefaultStream)
{
    Mesh& mesh = NewMesh("Quad");
    mesh.SetVertices(kDrawPositions, 4);
    mesh.UploadMeshData();
    // Position, texture coordinates and skin: three streams of its own.
    Mesh& extra = NewMesh("Extra");
    extra.SetVertices(kDrawPositions, 4);
    const float uvs[8] = {};
    extra.SetUVs(0, uvs, 4, 2);
    const BoneWeights4 weights[4] = {};
    extra.SetBoneWeights(weights, 4);
    extra.UploadMeshData();
    ASSERT_NE(nullptr, extra.GetMeshBuffers().m_VertexStreams[2].buffer);

    MeshDrawData record;
    Mesh::AcquireDrawData(record, mesh, &extra, nullptr, nullptr);
    MeshVertexStreams streams;
    ASSERT_TRUE(record.SetupVertexStreams(streams, 1u << kVertexChannelPosition | 1u << kVertexChannelColor, 0, false));
    EXPECT_EQ(4u, streams.streamCount) << "the missing colour gets no fifth stream";
    record.Release();
}
