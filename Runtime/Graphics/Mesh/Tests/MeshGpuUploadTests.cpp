/*
 * Checks which device calls an upload or release makes and which bytes reach the buffers. The
 * tests build small meshes, act, and compare the logged lines in order, so both the work and its
 * sequence are pinned. Buffer numbers count creations and device ids count up from 100, so an
 * additional creation shifts later names. Beyond vertex streams and the index buffer, the tests
 * cover the triangles appended for quads and strips, and the blend-shape and skin buffers made on
 * first request.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Tests/MeshGpuTestSupport.h"

namespace
{
using Lines = std::vector<std::string>;

const Vector3f kUploadQuad[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
const uint32_t kUploadQuadTriangles[6] = {0, 1, 2, 0, 2, 3};

// A failed assertion returns from this helper alone: the failure is recorded, but the calling test
// runs on.
void MakeUploadQuad(Mesh& mesh)
{
    mesh.SetVertices(kUploadQuad, 4);
    ASSERT_TRUE(mesh.SetIndices(kUploadQuadTriangles, 6, 0, kPrimitiveTriangles, true, 0));
}
} // namespace

// Four vertices of 12 bytes make the 48-byte stream, and six 16-bit indices the 12-byte index
// buffer. Later steps dirty one side at a time, and the untouched buffer must not appear in the
// journal.
TEST_F(MeshGpuTest, UploadRebuildsOnlyWhatIsDirtyAndNamesEveryBuffer)
{
    Mesh& mesh = NewMesh("Quad");
    MakeUploadQuad(mesh);
    mesh.UploadMeshData();
    EXPECT_EQ(journal.Take(), (Lines{"create b1 size=48 target=0x1 stride=12 id=0", "update b1 ref", "name b1 Quad",
                                     "create b2 size=12 target=0x2 stride=2 id=0", "update b2 ref", "name b2 Quad", "release shared"}));
    EXPECT_EQ(0, mesh.GetDirtyFlags());
    EXPECT_EQ(1, mesh.GetSharedMeshData().GetRefCount()) << "the device gave its reference back";
    EXPECT_NE(nullptr, mesh.GetMeshBuffers().m_VertexFormat);
    EXPECT_EQ(12u, mesh.GetMeshBuffers().m_VertexStreams[0].stride);
    EXPECT_EQ(journal.ValuesOf<uint16_t>(mesh.GetMeshBuffers().m_IndexBuffer), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));

    mesh.UploadMeshData();
    EXPECT_EQ(journal.Take(), (Lines{"release shared"})) << "nothing dirty, nothing rebuilt";

    const Vector3f moved[4] = {Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 1, 1), Vector3f(0, 1, 1)};
    mesh.SetVertices(moved, 4);
    mesh.UploadMeshData();
    // The old buffer goes before the new one is created, and the new one gets the next number; b2
    // stays in use.
    EXPECT_EQ(journal.Take(), (Lines{"delete b1", "create b3 size=48 target=0x1 stride=12 id=0", "update b3 ref", "name b3 Quad", "release shared"}));

    const uint32_t flipped[6] = {0, 2, 1, 0, 3, 2};
    ASSERT_TRUE(mesh.SetIndices(flipped, 6, 0, kPrimitiveTriangles, true, 0));
    mesh.UploadMeshData();
    EXPECT_EQ(journal.Take(), (Lines{"delete b2", "create b4 size=12 target=0x2 stride=2 id=0", "update b4 ref", "name b4 Quad", "release shared"}));

    ASSERT_TRUE(mesh.SetIndices(nullptr, 0, 0, kPrimitiveTriangles, true, 0));
    mesh.UploadMeshData();
    EXPECT_EQ(journal.Take(), (Lines{"delete b4", "release shared"})) << "no indices: the index buffer goes";
    EXPECT_EQ(nullptr, mesh.GetMeshBuffers().m_IndexBuffer);
}

// One infinite coordinate is enough to make the bounds abnormal. The upload then logs an error and
// empties the mesh instead of creating buffers, yet the Position channel stays declared with zero
// vertices.
TEST_F(MeshGpuTest, AbnormalBoundsClearTheMeshButKeepItsLayout)
{
    MeshLogCapture log;
    Mesh& mesh = NewMesh("Broken");
    const float inf = std::numeric_limits<float>::infinity();
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(inf, 0, 0), Vector3f(0, 1, 0)};
    mesh.SetVertices(positions, 3);
    const uint32_t triangle[3] = {0, 1, 2};
    ASSERT_TRUE(mesh.SetIndices(triangle, 3, 0, kPrimitiveTriangles, false, 0));
    // Read before the upload, which resets the bounds to zero; the message must quote the old
    // ones.
    const Vector3f min = mesh.GetLocalAABB().GetMin(), max = mesh.GetLocalAABB().GetMax();
    const std::string expected =
        Format("Mesh 'Broken': abnormal mesh bounds - most likely it has some invalid vertices (+/-inifinity or NANs) due to errors "
               "exporting.\nMesh bounds min=(%.2f, %.2f, %.2f), max=(%.2f, %.2f, %.2f). Please make sure the mesh is exported without any "
               "errors.",
               min.x, min.y, min.z, max.x, max.y, max.z)
            .c_str();

    mesh.UploadMeshData();
    EXPECT_EQ(log.Messages(kLogTypeError), (std::vector<std::string>{expected}));
    EXPECT_EQ(journal.Take(), Lines{}) << "nothing reaches the device";
    EXPECT_EQ(0u, mesh.GetVertexCount());
    EXPECT_TRUE(mesh.GetVertexData().HasChannel(kVertexChannelPosition));
    EXPECT_TRUE(mesh.GetIndexBuffer().empty());
    EXPECT_EQ(AABB::zero, mesh.GetLocalAABB());
}

// Triangles are appended behind the stored indices in the uploaded buffer, while the mesh's own
// index array keeps its size. A sub-mesh can then be drawn either way from one buffer.
TEST_F(MeshGpuTest, QuadsAndStripsAreTriangulatedAfterTheStoredIndicesInBothSizes)
{
    struct Case
    {
        const char* name;
        int topology;
        std::vector<uint32_t> indices;
        std::vector<uint32_t> appended;
    };
    // A quad a b c d gives a b c and a c d. In a strip, every second triangle swaps its first two
    // indices to keep the winding: 0 1 2 3 gives 0 1 2 and 2 1 3. Triangles that repeat an index
    // are dropped but still count for the swap, so 0 0 1 2 leaves just 1 0 2.
    const Case cases[] = {
        {"quad", kPrimitiveQuads, {0, 1, 2, 3}, {0, 1, 2, 0, 2, 3}},
        {"two quads", kPrimitiveQuads, {0, 1, 2, 3, 3, 2, 4, 5}, {0, 1, 2, 0, 2, 3, 3, 2, 4, 3, 4, 5}},
        {"strip", kPrimitiveTriangleStrip, {0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {"strip with a degenerate start", kPrimitiveTriangleStrip, {0, 0, 1, 2}, {1, 0, 2}},
        {"too short a strip", kPrimitiveTriangleStrip, {0, 1}, {}},
    };
    const Vector3f positions[6] = {};
    for (int format : {kIndexFormatUInt16, kIndexFormatUInt32})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (format == kIndexFormatUInt32 ? ", 32-bit" : ", 16-bit"));
            Mesh& mesh = NewMesh("Shape");
            // Set before the indices, because SetIndices stores them in the mesh's current format.
            mesh.GetSharedMeshData().m_IndexFormat = format;
            mesh.SetVertices(positions, 6);
            ASSERT_TRUE(mesh.SetIndices(c.indices.data(), static_cast<uint32_t>(c.indices.size()), 0, c.topology, false, 0));
            mesh.UploadMeshData();

            const uint32_t size = GetIndexFormatSize(format);
            const SubMesh& subMesh = mesh.GetSubMesh(0);
            // The appended part starts where the stored one ends: eight stored indices put it at
            // byte 16 in the 16-bit format and at byte 32 in the 32-bit one. The offset is set
            // even when nothing is appended.
            EXPECT_EQ(c.indices.size() * size, subMesh.triangulatedFirstByte);
            EXPECT_EQ(c.appended.size(), subMesh.triangulatedIndexCount);
            std::vector<uint32_t> expected = c.indices;
            expected.insert(expected.end(), c.appended.begin(), c.appended.end());
            const GfxBuffer* indexBuffer = mesh.GetMeshBuffers().m_IndexBuffer;
            ASSERT_NE(nullptr, indexBuffer);
            EXPECT_EQ(size, indexBuffer->GetDesc().stride);
            std::vector<uint32_t> uploaded;
            if (format == kIndexFormatUInt32)
                uploaded = journal.ValuesOf<uint32_t>(indexBuffer);
            else
                for (uint16_t index : journal.ValuesOf<uint16_t>(indexBuffer))
                    uploaded.push_back(index);
            EXPECT_EQ(expected, uploaded);
            const Lines lines = journal.Take();
            // The upload ends with update, name and release lines, so the index update is third
            // from the end.
            EXPECT_EQ(lines[lines.size() - 3], "update " + journal.NameOf(indexBuffer) + " copy") << "the temporary copy goes by copy";
            EXPECT_EQ(c.indices.size() * size, mesh.GetIndexBuffer().size()) << "the stored indices stay as they were";
        }
}

// With compute skinning, the streams holding positions and bone weights gain bit 0x10 and an id,
// while the texture coordinates stay plain. With GPU blend shapes, the position stream gains bit
// 0x4 and no id.
TEST_F(MeshGpuTest, ComputeTargetBitsAndIdsFollowTheCaps)
{
    struct Case
    {
        uint32_t caps;
        Lines creates;
    };
    // Stream 0 holds Position, stream 1 the texture coordinates and stream 2
    // the bone weights and indices.
    const Case cases[] = {
        {0, {"create b1 size=48 target=0x1 stride=12 id=0", "create b2 size=32 target=0x1 stride=8 id=0",
             "create b3 size=128 target=0x1 stride=32 id=0"}},
        {kSkinningCapsComputeSkinning,
         {"create b1 size=48 target=0x11 stride=12 id=100", "create b2 size=32 target=0x1 stride=8 id=0",
          "create b3 size=128 target=0x11 stride=32 id=101"}},
        {kSkinningCapsGpuBlendShapes,
         {"create b1 size=48 target=0x5 stride=12 id=0", "create b2 size=32 target=0x1 stride=8 id=0",
          "create b3 size=128 target=0x1 stride=32 id=0"}},
    };
    const float uvs[8] = {};
    const BoneWeights4 weights[4] = {};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.caps);
        GetGraphicsCaps().gpuSkinningCaps = c.caps;
        // Both counters restart so that the expected names and ids hold for each case, whatever
        // the earlier ones created.
        journal.created = 0;
        journal.nextID = 100;
        Mesh& mesh = NewMesh("Skinned");
        MakeUploadQuad(mesh);
        mesh.SetUVs(0, uvs, 4, 2);
        mesh.SetBoneWeights(weights, 4);
        BlendShapeData& shapes = mesh.GetBlendShapeData();
        shapes.vertices.push_back(BlendShapeVertex{1, Vector3f(0, 0, 1), Vector3f(0, 0, 0), Vector3f(0, 0, 0)});
        shapes.shapes.push_back(MeshBlendShape{0, 1, false, false});
        shapes.channels.push_back(MeshBlendShapeChannel{});
        journal.Take();

        mesh.UploadMeshData();
        Lines creates;
        for (const std::string& line : journal.Take())
            if (line.rfind("create", 0) == 0 && line.find("target=0x2") == std::string::npos)
                creates.push_back(line);
        EXPECT_EQ(c.creates, creates);

        // A rebuilt stream keeps the id its buffer carried; no new one is taken.
        const GfxBufferDesc before = mesh.GetMeshBuffers().m_VertexStreams[0].buffer->GetDesc();
        mesh.SetVertices(kUploadQuad, 4);
        mesh.UploadMeshData();
        const GfxBufferDesc after = mesh.GetMeshBuffers().m_VertexStreams[0].buffer->GetDesc();
        EXPECT_EQ(before.computeBufferID, after.computeBufferID);
        EXPECT_EQ(before.target, after.target);
        const Lines rebuilt = journal.Take();
        // Taking a new id would log a line such as "id 102"; create lines write "id=" and so do
        // not match.
        for (const std::string& line : rebuilt)
            EXPECT_EQ(std::string::npos, line.find("id 1")) << line;

        // Releasing hands every id back after its buffer.
        mesh.ReleaseGpuResources();
        Lines freed;
        for (const std::string& line : journal.Take())
            if (line.rfind("free", 0) == 0)
                freed.push_back(line);
        EXPECT_EQ(c.caps == kSkinningCapsComputeSkinning ? (Lines{"free 100", "free 101"}) : Lines{}, freed);
        shapes.Clear();
    }
}

// b1 is the vertex stream, b2 the index buffer and b3 the blend-shape buffer, which holds id 100.
// Release deletes the index buffer first, then the stream, then the blend-shape buffer with its
// id. Both kinds of data are marked dirty so that the next upload rebuilds them.
TEST_F(MeshGpuTest, ReleaseGpuResourcesLeavesNoBufferAndMarksBothDirtyBits)
{
    Mesh& mesh = NewMesh("Quad");
    MakeUploadQuad(mesh);
    mesh.GetBlendShapeData().vertices.push_back(BlendShapeVertex{2, Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9)});
    mesh.UploadMeshData();
    ASSERT_NE(nullptr, mesh.GetBlendShapeBuffer());
    journal.Take();

    MeshDrawData record;
    Mesh::AcquireDrawData(record, mesh, nullptr, nullptr, nullptr);
    mesh.ReleaseGpuResources();
    EXPECT_EQ(journal.Take(), (Lines{"delete b2", "delete b1", "delete b3", "free 100"}));
    const MeshBuffers& buffers = mesh.GetMeshBuffers();
    EXPECT_NE(record.buffers, &buffers) << "the holder a record shares is copied, not emptied";
    EXPECT_NE(nullptr, record.buffers->m_VertexStreams[0].buffer);
    EXPECT_EQ(nullptr, buffers.m_IndexBuffer);
    EXPECT_EQ(nullptr, buffers.m_VertexStreams[0].buffer);
    EXPECT_EQ(nullptr, buffers.m_VertexFormat);
    // Reads the slot directly: GetBlendShapeBuffer would make a new buffer, since the blend-shape
    // vertices are still in the mesh.
    EXPECT_EQ(nullptr, mesh.GetBlendShapeBufferSlot());
    EXPECT_EQ(Mesh::kDirtyVertexData | Mesh::kDirtyIndexData, mesh.GetDirtyFlags());
    record.Release();
}

// The buffer is made on request, without an upload. A record is a 4-byte number and three vectors
// of 12 bytes, 40 in all, so two records take 80. The id has to be taken before the creation
// because the buffer's description carries it.
TEST_F(MeshGpuTest, BlendShapeBufferTakesItsIdFirstAndCopiesTheRecords)
{
    Mesh& mesh = NewMesh("Shapes");
    EXPECT_EQ(nullptr, mesh.GetBlendShapeBuffer()) << "no blend-shape vertices, no buffer";
    MakeUploadQuad(mesh);
    const BlendShapeVertex records[2] = {{1, Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9)},
                                         {3, Vector3f(-1, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0)}};
    mesh.GetBlendShapeData().vertices.push_back(records[0]);
    mesh.GetBlendShapeData().vertices.push_back(records[1]);
    journal.Take();

    GfxBuffer* buffer = mesh.GetBlendShapeBuffer();
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(journal.Take(), (Lines{"id 100", "create b1 size=80 target=0x10 stride=40 id=100", "update b1 copy"}));
    EXPECT_EQ(0, std::memcmp(records, journal.BytesOf(buffer).data(), sizeof(records)));
    EXPECT_EQ(buffer, mesh.GetBlendShapeBuffer());
    EXPECT_EQ(journal.Take(), Lines{}) << "made once";
}

// Each width's buffer is made once from the mesh's bone influences; other
// widths have none.
TEST_F(MeshGpuTest, SkinBuffersHoldTheBoneInfluencesOfTheirWidth)
{
    Mesh& mesh = NewMesh("Skinned");
    MakeUploadQuad(mesh);
    BoneWeights4 weights[4] = {};
    // Vertex v has weight 0.75 on bone v and 0.25 on bone 3 - v, so vertex 3 pairs bones 3 and 0.
    for (int v = 0; v < 4; ++v)
        weights[v] = BoneWeights4{{0.75f, 0.25f, 0, 0}, {v, 3 - v, 0, 0}};
    mesh.SetBoneWeights(weights, 4);
    journal.Take();
    EXPECT_EQ(nullptr, mesh.GetSkinBuffer(3));
    GfxBuffer* one = mesh.GetSkinBuffer(1);
    GfxBuffer* two = mesh.GetSkinBuffer(2);
    GfxBuffer* four = mesh.GetSkinBuffer(4);
    EXPECT_EQ(mesh.GetSkinBuffer(2), two) << "made once";
    EXPECT_EQ(journal.ValuesOf<int32_t>(one), (std::vector<int32_t>{0, 1, 2, 3}));
    const std::vector<BoneWeights2> pairs = journal.ValuesOf<BoneWeights2>(two);
    ASSERT_EQ(pairs.size(), 4u);
    EXPECT_EQ(pairs[3].weight[0], 0.75f);
    EXPECT_EQ(pairs[3].boneIndex[1], 0);
    EXPECT_EQ(journal.ValuesOf<BoneWeights4>(four).size(), 4u);
    // Strides of 4, 16 and 32 bytes are multiplied by four vertices; width 1 stores a bone index
    // without a weight. The refused width 3 and the repeated request for width 2 leave no line.
    EXPECT_EQ(journal.Take(), (Lines{"create b1 size=16 target=0x1 stride=4 id=0", "update b1 copy", "create b2 size=64 target=0x1 stride=16 id=0",
                                      "update b2 copy", "create b3 size=128 target=0x1 stride=32 id=0", "update b3 copy"}));
}

TEST(MeshGpuTriangulation, ARangeOutsideTheIndicesGetsNoTriangles)
{
    dynamic_array<SubMesh> subMeshes(2, kMemTempAlloc);
    subMeshes[0].topology = kPrimitiveQuads;
    // Byte 4 is position 2 in the 16-bit array, so the range covers positions 2 to 5 while the
    // last one is 4. The preset count of 99 must be replaced by 0, or a draw would use triangles
    // that were not made.
    subMeshes[0].firstByte = 4;
    subMeshes[0].indexCount = 4; // ends one index past the array
    subMeshes[0].triangulatedIndexCount = 99;
    subMeshes[1].topology = kPrimitiveTriangleStrip;
    subMeshes[1].firstByte = 0;
    subMeshes[1].indexCount = 5;
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    for (uint16_t i : {0, 1, 2, 3, 4})
        indices.push_back(i);
    TriangulateSubMeshesForUpload(subMeshes, indices);
    EXPECT_EQ(0u, subMeshes[0].triangulatedIndexCount);
    // Five strip indices make 5 - 2 = 3 triangles, or 9 indices. They follow the five stored ones
    // at byte 10, which gives 5 + 9 = 14 indices in total.
    EXPECT_EQ(9u, subMeshes[1].triangulatedIndexCount);
    EXPECT_EQ(10u, subMeshes[1].triangulatedFirstByte);
    EXPECT_EQ(14u, indices.size());
}

TEST_F(MeshGpuTest, AMeshWithoutItsVertexBytesKeepsItsUploadedStreams)
{
    Mesh& mesh = NewMesh("Locked");
    MakeUploadQuad(mesh);
    mesh.UploadMeshData();
    const GfxBuffer* stream = mesh.GetMeshBuffers().m_VertexStreams[0].buffer;
    // Sets the dirty bit first; freeing the bytes afterwards leaves a dirty mesh with nothing to
    // upload. The upload must then keep the old stream rather than delete it.
    mesh.SetVertices(kUploadQuad, 4);
    mesh.GetSharedMeshData().m_VertexData.Deallocate();
    ASSERT_EQ(Mesh::kDirtyVertexData, mesh.GetDirtyFlags());
    journal.Take();
    mesh.UploadMeshData();
    EXPECT_EQ(stream, mesh.GetMeshBuffers().m_VertexStreams[0].buffer);
    EXPECT_EQ(journal.Take(), (Lines{"release shared"}));
}

TEST_F(MeshGpuTest, SkinBuffersAreReleasedFourTwoOneWithTheirIds)
{
    Mesh& mesh = NewMesh("Skinned");
    GfxBuffer** slots = mesh.GetSkinBufferSlots();
    for (int i = 0; i < 3; ++i)
    {
        GfxBufferDesc desc;
        desc.size = 16;
        desc.target = kGfxBufferTargetVertex | kGfxBufferTargetComputeReadable;
        // These ids are assigned by hand, so none is taken from the device. Release must still
        // free each one right after its buffer, in slot order.
        desc.computeBufferID = ComputeBufferID(200 + i);
        slots[i] = device.CreateBuffer(desc);
    }
    journal.Take();
    mesh.ReleaseSkinBuffers();
    EXPECT_EQ(journal.Take(), (Lines{"delete b1", "free 200", "delete b2", "free 201", "delete b3", "free 202"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(nullptr, slots[i]);
}
