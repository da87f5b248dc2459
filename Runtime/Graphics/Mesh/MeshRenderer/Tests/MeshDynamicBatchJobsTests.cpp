#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/GeometryBuffers.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshDynamicBatchJobs.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshNodeBatching.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/TransformVertices.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Math/Matrix3x3.h"

// The job plan of dynamic batches on a recording device: the blocks and
// groups handed to the geometry jobs, each block's written geometry, the
// draws and the statistics.
namespace
{
TEST(MeshDynamicBatchJobsTest, TheBlockIndexBudgetShrinksWithMoreWorkersDownTo4000)
{
    const std::pair<int, uint32_t> cases[] = {{0, 32000}, {1, 32000}, {2, 16000}, {4, 8000}, {8, 4000}, {14, 4000}};
    for (const auto& [workers, budget] : cases)
        EXPECT_EQ(GetDynamicBatchBlockIndexBudget(workers), budget) << workers;
}

// One scheduled group: its blocks' vertex and index counts.
struct ScheduledGroup
{
    std::vector<int> vertices;
    std::vector<int> indices;
    std::vector<uint16_t> writtenIndices;
    std::vector<float> writtenPositions;
};

// A buffer the pool lends: never dereferenced by the recording device.
GfxBuffer* FakeBuffer(uint64_t, uint32_t kind)
{
    return reinterpret_cast<GfxBuffer*>(static_cast<uintptr_t>(0x1000 * kind));
}

// Positions only (12 bytes a vertex): translated by the matrix.
void TransformPositions(const uint8_t* source, uint32_t firstVertex, uint32_t vertexCount, const VertexStreamsLayout&, const Matrix4x4f& matrix,
                        uint32_t, uint8_t* destination)
{
    const float* in = reinterpret_cast<const float*>(source) + firstVertex * 3;
    float* out = reinterpret_cast<float*>(destination);
    for (uint32_t v = 0; v < vertexCount * 3; ++v)
        out[v] = in[v] + matrix(static_cast<int>(v % 3), 3);
}

class MeshDynamicBatchJobsPlanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Pool->acquire = &FakeBuffer;
        m_Pool->release = [](GfxBuffer*) {};
        m_Services->transformBatchVertexData = &TransformPositions;
        device.SetHook(kGfxOpScheduleDynamicVBOGeometryJobs, &RunScheduled, this);
        device.SetHook(kGfxOpDrawBuffersFromGeometryJob, &RecordDraw, this);
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        ReleaseTempGeometryBuffers();
        SetGfxDevice(nullptr);
        for (SharedMeshData* mesh : m_Meshes)
            mesh->Release();
    }

    // Runs each block's job into memory of its own, records it and frees the
    // group's data; answers scheduled.
    static void RunScheduled(void* user, RecordingGfxDevice&, const GfxRecordedCall& call, void* result)
    {
        auto& test = *static_cast<MeshDynamicBatchJobsPlanTest*>(user);
        auto job = call.Get<GeometryJobForEachFunction>(1);
        auto combine = call.Get<GeometryJobCombineFunction>(2);
        DynamicVBOGeometryJobEntry* entries = call.Get<DynamicVBOGeometryJobEntry*>(4);
        const int count = call.Get<int>(5);
        ScheduledGroup& group = test.groups.emplace_back();
        for (int b = 0; b < count; ++b)
        {
            group.vertices.push_back(entries[b].vertexCount);
            group.indices.push_back(entries[b].indexCount);
            std::vector<float> positions(static_cast<size_t>(entries[b].vertexCount) * static_cast<size_t>(entries[b].vertexStride) / 4);
            std::vector<uint16_t> indices(static_cast<size_t>(entries[b].indexCount));
            entries[b].vertexData = positions.data();
            entries[b].indexData = indices.data();
            job(entries, static_cast<uint32_t>(b));
            group.writtenPositions.insert(group.writtenPositions.end(), positions.begin(), positions.end());
            group.writtenIndices.insert(group.writtenIndices.end(), indices.begin(), indices.end());
        }
        combine(entries);
        const bool scheduled = true;
        std::memcpy(result, &scheduled, sizeof(scheduled));
    }

    // The draw's one range, copied while it lives.
    static void RecordDraw(void* user, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
    {
        static_cast<MeshDynamicBatchJobsPlanTest*>(user)->draws.push_back(*call.Get<const DrawBuffersRange*>(5));
    }

    // A mesh of `vertices` positions (x = the vertex's number) and the
    // indices, one sub-mesh of the topology.
    SharedMeshData* NewMesh(uint32_t vertices, const std::vector<uint16_t>& indices, int32_t topology)
    {
        SharedMeshData* mesh = SharedMeshData::Create(kMemVertexData);
        m_Meshes.push_back(mesh);
        mesh->m_IndexBuffer.resize_uninitialized(indices.size() * 2);
        std::memcpy(mesh->m_IndexBuffer.data(), indices.data(), indices.size() * 2);
        VertexChannelOrder order{};
        for (int i = 0; i < kVertexChannelCount; ++i)
            order.entries[i] = static_cast<uint8_t>(i);
        mesh->m_VertexData.Resize(vertices, 1u << kVertexChannelPosition, 0, order, GetDefaultVertexChannelFormats());
        float* positions = reinterpret_cast<float*>(mesh->m_VertexData.GetData());
        for (uint32_t v = 0; v < vertices; ++v)
        {
            positions[v * 3] = static_cast<float>(v);
            positions[v * 3 + 1] = 0.0f;
            positions[v * 3 + 2] = 0.0f;
        }
        SubMesh& subMesh = mesh->m_SubMeshes.emplace_back();
        subMesh.indexCount = static_cast<uint32_t>(indices.size());
        subMesh.topology = topology;
        subMesh.vertexCount = vertices;
        return mesh;
    }

    // count copies of the mesh, the k-th moved k along y, drawn as batches;
    // the k-th mirrored (odd negative scale) where mirrored[k] is set.
    uint32_t Draw(SharedMeshData* mesh, uint32_t count, uint32_t budget = 32000, const std::vector<bool>& mirrored = {})
    {
        std::vector<DynamicBatchMesh> meshes(count);
        for (uint32_t k = 0; k < count; ++k)
        {
            meshes[k].mesh = mesh;
            meshes[k].subMesh = &mesh->m_SubMeshes[0];
            meshes[k].worldMatrix = Matrix4x4f::identity;
            meshes[k].worldMatrix(1, 3) = static_cast<float>(k);
            meshes[k].meshChannels = 1;
            meshes[k].transformFlags = k < mirrored.size() && mirrored[k] ? kDynamicBatchOddNegativeScale : 0u;
        }
        return ScheduleAndDrawDynamicBatch(device, meshes.data(), count, 1, 12, nullptr, mesh->m_SubMeshes[0].topology, budget);
    }

    // The draws' index counts.
    std::vector<int> DrawnIndexCounts() const
    {
        std::vector<int> counts;
        for (const DrawBuffersRange& range : draws)
            counts.push_back(range.indexCount);
        return counts;
    }

    RecordingGfxDevice device;
    std::vector<ScheduledGroup> groups;
    std::vector<DrawBuffersRange> draws;
    Seam<TempGeometryBufferPool>::ScopedOverride m_Pool;
    Seam<GfxDeviceServices>::ScopedOverride m_Services;
    std::vector<SharedMeshData*> m_Meshes;
};

TEST_F(MeshDynamicBatchJobsPlanTest, TrianglesFillBlocksOf64MeshesUpToTheBudgetInOneGroupAndOneDraw)
{
    // 100 triangles of 3 vertices: blocks of 64 meshes (192 indices, far
    // below any budget), one group, one draw of every index.
    SharedMeshData* triangle = NewMesh(3, {0, 1, 2}, kPrimitiveTriangles);
    const int32_t batchesBefore = device.GetFrameStats().dynamicBatches;
    EXPECT_EQ(Draw(triangle, 100), 100u);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].indices, (std::vector<int>{192, 108}));
    EXPECT_EQ(groups[0].vertices, (std::vector<int>{192, 108}));
    EXPECT_EQ(DrawnIndexCounts(), std::vector<int>{300});
    EXPECT_EQ(device.GetFrameStats().dynamicBatches - batchesBefore, 1);
    // Indices carry each mesh's place in the batch, the second block's from
    // its base vertex on; positions are moved by each mesh's matrix.
    EXPECT_EQ(groups[0].writtenIndices[3], 3);
    EXPECT_EQ(groups[0].writtenIndices[192], 192);
    EXPECT_EQ(groups[0].writtenIndices[299], 299);
    EXPECT_EQ(groups[0].writtenPositions[3 * 65 + 0], 2.0f) << "x of the 66th vertex: mesh 21's third";
    EXPECT_EQ(groups[0].writtenPositions[3 * 65 + 1], 21.0f);
    // The shared data's extra reference is dropped after the draw.
    EXPECT_EQ(triangle->GetRefCount(), 1);

    // Meshes of 600 indices under the budget of 8 workers (4,000): a block
    // closes once its indices reach it, after 7 meshes.
    groups.clear();
    std::vector<uint16_t> many(600);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<uint16_t>(i % 3);
    SharedMeshData* big = NewMesh(3, many, kPrimitiveTriangles);
    EXPECT_EQ(Draw(big, 16, GetDynamicBatchBlockIndexBudget(8)), 16u);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].indices, (std::vector<int>{4200, 4200, 1200}));
}

TEST_F(MeshDynamicBatchJobsPlanTest, AGroupEndsBeforeItsIndicesReach32000)
{
    std::vector<uint16_t> indices(3000);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint16_t>(i % 3);
    SharedMeshData* mesh = NewMesh(3, indices, kPrimitiveTriangles);
    // Ten meshes hold 30,000 indices; the eleventh would pass 32,000.
    EXPECT_EQ(Draw(mesh, 11), 11u);
    EXPECT_EQ(DrawnIndexCounts(), (std::vector<int>{30000, 3000}));
    EXPECT_EQ(groups.size(), 2u);
}

TEST_F(MeshDynamicBatchJobsPlanTest, AStripBlockClosingEndsItsGroupAndStripsAreJoined)
{
    // 70 strips of 4 indices: 4 for the first, 6 for each later one; the
    // block of 64 closes and ends the group, so two draws.
    SharedMeshData* strip = NewMesh(4, {0, 1, 2, 3}, kPrimitiveTriangleStrip);
    EXPECT_EQ(Draw(strip, 70), 70u);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].indices, std::vector<int>{4 + 63 * 6});
    EXPECT_EQ(groups[1].indices, std::vector<int>{4 + 5 * 6});
    EXPECT_EQ(DrawnIndexCounts(), (std::vector<int>{4 + 63 * 6, 4 + 5 * 6}));
    // The second strip joins with the first one's last index and its own
    // first: 0 1 2 3 | 3 4 | 4 5 6 7.
    EXPECT_EQ(std::vector<uint16_t>(groups[0].writtenIndices.begin(), groups[0].writtenIndices.begin() + 10),
              (std::vector<uint16_t>{0, 1, 2, 3, 3, 4, 4, 5, 6, 7}));
}

// The batch is drawn with an identity matrix, which turns no winding, so a
// mirrored mesh (odd negative scale) has its triangles written turned over,
// as its own draw turns them; the meshes beside it keep theirs. Triangles and
// quads swap each triangle's last two indices; a strip writes its first index
// once more, so its triangles take the other parity, and evens its length
// out again.
TEST_F(MeshDynamicBatchJobsPlanTest, AMirroredMeshIsWrittenWithItsWindingTurnedOver)
{
    struct Case
    {
        const char* name;
        uint32_t vertices;
        std::vector<uint16_t> indices;
        int32_t topology;
        std::vector<bool> mirrored;
        std::vector<uint16_t> written;
    };
    const Case cases[] = {
        {"triangles", 4, {0, 1, 2, 1, 3, 2}, kPrimitiveTriangles, {false, true}, {0, 1, 2, 1, 3, 2, 4, 6, 5, 5, 6, 7}},
        {"first triangles", 3, {0, 1, 2}, kPrimitiveTriangles, {true, false}, {0, 2, 1, 3, 4, 5}},
        {"quads", 4, {0, 1, 2, 3}, kPrimitiveQuads, {false, true}, {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6}},
        // 0 1 2 3 | join 3 4 | 4 again | 4 5 6 7 | 7 to even out | join 7 8 | 8 9 10 11:
        // the mirrored strip's triangle (4, 5, 6) comes at the odd place 7.
        {"strips", 4, {0, 1, 2, 3}, kPrimitiveTriangleStrip, {false, true, false},
         {0, 1, 2, 3, 3, 4, 4, 4, 5, 6, 7, 7, 7, 8, 8, 9, 10, 11}},
        // A mirrored strip first in the batch: 0 again, then 0 1 2 (odd length 4 even).
        {"first strip", 3, {0, 1, 2}, kPrimitiveTriangleStrip, {true, false}, {0, 0, 1, 2, 2, 3, 3, 4, 5, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        groups.clear();
        draws.clear();
        SharedMeshData* mesh = NewMesh(c.vertices, c.indices, c.topology);
        const uint32_t count = static_cast<uint32_t>(c.mirrored.size());
        EXPECT_EQ(Draw(mesh, count, 32000, c.mirrored), count);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].writtenIndices, c.written);
        EXPECT_EQ(DrawnIndexCounts(), std::vector<int>{static_cast<int>(c.written.size())}) << "the draw takes every written index";
    }
}

// Normals and tangents are written when the batch asks for them, turned
// into world space as the meshes' own draws turn them: a normal along the
// inverse transpose of the world matrix (what the vertex program computes
// from "velto_WorldToObject"), a tangent along the matrix with its sign kept
// (the program's world-transform sign, -1 for the mirrored run, mirrors the
// binormal for both draws). The mesh is mirrored in x, rotated a quarter turn
// about z and halved; without the two channels asked for, only positions are
// written.
TEST_F(MeshDynamicBatchJobsPlanTest, NormalsAndTangentsAreWrittenAsTheMeshesOwnDrawsTurnThem)
{
    m_Services->transformBatchVertexData = &TransformBatchVertexData;
    SharedMeshData* mesh = SharedMeshData::Create(kMemVertexData);
    m_Meshes.push_back(mesh);
    const std::vector<uint16_t> indices = {0, 1, 2};
    mesh->m_IndexBuffer.resize_uninitialized(indices.size() * 2);
    std::memcpy(mesh->m_IndexBuffer.data(), indices.data(), indices.size() * 2);
    VertexChannelOrder order{};
    for (int i = 0; i < kVertexChannelCount; ++i)
        order.entries[i] = static_cast<uint8_t>(i);
    const uint32_t frame = (1u << kVertexChannelPosition) | (1u << kVertexChannelNormal) | (1u << kVertexChannelTangent);
    mesh->m_VertexData.Resize(3, frame, 0, order, GetDefaultVertexChannelFormats());
    // Position, normal (1, 2, 2) / 3, tangent (2, -1, 0) / sqrt 5 with sign -1.
    const float tangentLength = std::sqrt(5.0f);
    for (uint32_t v = 0; v < 3; ++v)
    {
        const float vertex[10] = {static_cast<float>(v), 1.0f, 0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f,
                                  2.0f / tangentLength, -1.0f / tangentLength, 0.0f, -1.0f};
        std::memcpy(mesh->m_VertexData.GetData() + v * sizeof(vertex), vertex, sizeof(vertex));
    }
    SubMesh& subMesh = mesh->m_SubMeshes.emplace_back();
    subMesh.indexCount = 3;
    subMesh.topology = kPrimitiveTriangles;
    subMesh.vertexCount = 3;

    Matrix4x4f world;
    world.SetTranslate(Vector3f(0.25f, 0.5f, 0.0f));
    // Columns: x goes to -y (mirrored, turned), y to -x, z stays; all halved.
    world(0, 0) = 0.0f;
    world(1, 0) = -0.5f;
    world(0, 1) = -0.5f;
    world(1, 1) = 0.0f;
    world(2, 2) = 0.5f;
    Matrix3x3f inverseTranspose = Matrix3x3f::FromMatrix4x4(world);
    ASSERT_TRUE(inverseTranspose.InvertTranspose());
    const Vector3f normal = inverseTranspose.MultiplyVector3(Vector3f(1.0f, 2.0f, 2.0f) / 3.0f);
    const Vector3f tangent = world.MultiplyVector3(Vector3f(2.0f, -1.0f, 0.0f) / tangentLength);
    const Vector3f expectedNormal = normal / Magnitude(normal);
    const Vector3f expectedTangent = tangent / Magnitude(tangent);

    const auto draw = [&](uint32_t channels, uint32_t stride)
    {
        groups.clear();
        DynamicBatchMesh batched{mesh, &mesh->m_SubMeshes[0], world, frame, kDynamicBatchOddNegativeScale};
        EXPECT_EQ(ScheduleAndDrawDynamicBatch(device, &batched, 1, channels, stride, nullptr, kPrimitiveTriangles, 32000), 1u);
        EXPECT_EQ(groups.size(), 1u);
    };
    draw(frame, 40);
    ASSERT_EQ(groups[0].writtenPositions.size(), 30u);
    for (uint32_t v = 0; v < 3; ++v)
    {
        SCOPED_TRACE(v);
        const float* written = groups[0].writtenPositions.data() + v * 10;
        const Vector3f position = world.MultiplyPoint3(Vector3f(static_cast<float>(v), 1.0f, 0.0f));
        EXPECT_FLOAT_EQ(written[0], position.x);
        EXPECT_FLOAT_EQ(written[1], position.y);
        const Vector3f writtenNormal(written[3], written[4], written[5]);
        const Vector3f writtenTangent(written[6], written[7], written[8]);
        const Vector3f unitNormal = writtenNormal / Magnitude(writtenNormal);
        const Vector3f unitTangent = writtenTangent / Magnitude(writtenTangent);
        EXPECT_NEAR(unitNormal.x, expectedNormal.x, 1e-6f);
        EXPECT_NEAR(unitNormal.y, expectedNormal.y, 1e-6f);
        EXPECT_NEAR(unitNormal.z, expectedNormal.z, 1e-6f);
        EXPECT_NEAR(unitTangent.x, expectedTangent.x, 1e-6f);
        EXPECT_NEAR(unitTangent.y, expectedTangent.y, 1e-6f);
        EXPECT_NEAR(unitTangent.z, expectedTangent.z, 1e-6f);
        EXPECT_EQ(written[9], -1.0f) << "the tangent's sign as the mesh has it";
    }

    draw(1u << kVertexChannelPosition, 12);
    ASSERT_EQ(groups[0].writtenPositions.size(), 9u) << "positions only";
    EXPECT_FLOAT_EQ(groups[0].writtenPositions[3], world.MultiplyPoint3(Vector3f(1.0f, 1.0f, 0.0f)).x);
}

TEST_F(MeshDynamicBatchJobsPlanTest, AGroupHoldsAtMost88Blocks)
{
    // 88 blocks of 64 one-triangle meshes fill a group; one mesh more
    // starts the next.
    SharedMeshData* triangle = NewMesh(3, {0, 1, 2}, kPrimitiveTriangles);
    EXPECT_EQ(Draw(triangle, 88 * 64 + 1), 88u * 64u + 1u);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].indices.size(), 88u);
    EXPECT_EQ(groups[1].indices, std::vector<int>{3});
}

TEST_F(MeshDynamicBatchJobsPlanTest, QuadsBecomeTwoTrianglesAndWithoutGeometryMemoryNothingIsDrawn)
{
    SharedMeshData* quad = NewMesh(4, {0, 1, 2, 3}, kPrimitiveQuads);
    EXPECT_EQ(Draw(quad, 2), 2u);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].writtenIndices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].topology, kPrimitiveTriangles);
    EXPECT_EQ(draws[0].indexCount, 12);

    // No pool: the caller draws them another way.
    groups.clear();
    m_Pool->acquire = nullptr;
    EXPECT_EQ(Draw(quad, 2), 0u);
    EXPECT_TRUE(groups.empty());
    EXPECT_EQ(quad->GetRefCount(), 1);
}
} // namespace
