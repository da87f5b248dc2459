/*
 * Checks how sliced and tiled sprite meshes are sized, filled and uploaded, and how
 * collision-style outlines are repeated over the same cells. The fixture's Generate prepares and
 * fills a mesh on the calling thread, and the job tests compare scheduled fills with that result
 * byte for byte. Tests about timing block the job workers or a dependency at a gate, so that a
 * mesh not yet written can be observed reliably. The outline tests need no sprite: they build a
 * one-cell job by hand and run it directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "Runtime/2D/Common/SlicedSpriteMesh.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteRenderData.h"
#include "Runtime/2D/Common/Tests/SpriteTestSupport.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Jobs/Tests/JobTestHelpers.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Mirrors the mesh's vertex layout, five packed floats or 20 bytes. The copies and byte offsets in
// these tests depend on its size matching the vertex stride.
struct SlicedVertex
{
    float x, y, z, u, v;
};

std::vector<SlicedVertex> SlicedVertices(const SharedMeshData& mesh)
{
    std::vector<SlicedVertex> out(mesh.m_VertexData.GetVertexCount());
    // An empty vector may return a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!out.empty())
        std::memcpy(out.data(), mesh.m_VertexData.GetData(), out.size() * sizeof(SlicedVertex));
    return out;
}

std::vector<uint16_t> SlicedIndices(const SharedMeshData& mesh)
{
    // The index buffer is stored as bytes, two for each 16-bit index.
    std::vector<uint16_t> out(mesh.m_IndexBuffer.size() / 2);
    if (!out.empty())
        std::memcpy(out.data(), mesh.m_IndexBuffer.data(), out.size() * 2);
    return out;
}

class SlicedSpriteMeshTest : public SpriteTest
{
protected:
    // A sprite over the whole texture, pivot at its lower-left corner, one
    // texel per unit unless said otherwise.
    Sprite& NewSprite(int width, int height, const Vector4f& border, float pixelsPerUnit = 1.0f, Vector2f pivot = Vector2f(0, 0))
    {
        Texture2D& texture = MakeTexture(width, height, [](int, int) { return 255; });
        Sprite* sprite = CreateObjectFromCode<Sprite>();
        m_Objects.push_back(sprite);
        sprite->Reset();
        sprite->AwakeAfterLoad(kAwakeCreatedFromCode);
        sprite->Initialize(texture, Rectf(0, 0, float(width), float(height)), pivot, 0, kSpriteMeshTypeFullRect, border, false, pixelsPerUnit,
                           -1, nullptr, nullptr, false);
        sprite->AwakeAfterLoad(kAwakeCreatedFromCode);
        return *sprite;
    }

    // Prepares into the render data's mesh and fills inline.
    bool Generate(SpriteRenderData& data, const Sprite& sprite, Vector2f size, int mode, bool adaptive = false, float threshold = 0.5f)
    {
        // The returned mesh carries a reference that someone has to drop: the code below after an
        // inline fill, the job after a scheduled one.
        SharedMeshData* mesh = data.AcquireWritableMeshData();
        const bool prepared = PrepareSlicedSpriteMesh(mesh, size, mode, adaptive, sprite, m_Job, threshold);
        // A refused preparation has already written the fallback quad and dropped the reference,
        // so filling or releasing here would be wrong. EdgeCases checks this through a reference
        // count of 1.
        if (prepared)
        {
            // Uses the buffer sizes set by the preparation; indices are counted as bytes / 2.
            SetSpriteMeshSingleSubMesh(*mesh, static_cast<uint32_t>(mesh->m_IndexBuffer.size() / 2), mesh->m_VertexData.GetVertexCount());
            WriteSlicedSpriteMesh(m_Job);
            mesh->Release();
        }
        return prepared;
    }

    // Two job workers, each held inside a job until ReleaseTheWorkers: a job
    // scheduled meanwhile cannot run until something waits for it.
    void HoldTheWorkers()
    {
        CreateJobQueues(2);
        for (JobFence& fence : m_Held)
            ScheduleJob(fence, &jobtests::Gate::Hold, &m_Gate);
        // Both hold jobs must be running before a test goes on; a worker still free could pick up
        // the fill and make the outcome depend on timing.
        m_Gate.WaitUntilEntered(2);
    }
    void ReleaseTheWorkers()
    {
        // The gate opens before the wait, since the held jobs cannot finish while it is closed,
        // and the queues are shut down only once both jobs are done.
        m_Gate.open = true;
        SyncFences(m_Held, 2);
        ShutdownJobQueues();
        DestroyJobQueues();
    }

    // Kept as a member so that a test can read the cells after Generate returns.
    SlicedSpriteMeshJob m_Job{};
    // The held jobs use this gate by address, so it must outlive them.
    jobtests::Gate m_Gate;
    JobFence m_Held[2];
};
} // namespace

// Runs a table of sizes through Generate and checks the cells, buffer sizes, sub-mesh, log and,
// for most refusals, the fallback quad.
TEST_F(SlicedSpriteMeshTest, EdgeCases)
{
    const Vector4f border(4, 4, 4, 4);
    struct Case
    {
        const char* name;
        Vector2f spriteTexels;
        Vector4f border;
        float pixelsPerUnit;
        Vector2f size;
        int mode;
        bool adaptive;
        float threshold;
        // False means the mesh was refused and holds a single quad of 4 vertices and 6 indices.
        bool prepared;
        // Counts cells with something to draw, not quads; a tiled cell may hold several quads.
        int cells;
        uint32_t vertices;
        uint32_t indices;
        std::string error;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Each quad takes 4 vertices and 6 indices. At 28 wide the middle is 28 - 8 = 20, or 2.5 tiles
    // of 8, so three quads in each of three rows plus six border quads make 15: 60 vertices and 90
    // indices. At 26.4 wide there are 2.3 tiles: dropping the 0.3 gives 12 quads and 48 vertices,
    // keeping it gives 15 again. A 300 x 300 grid has 90000 quads, hence 360000 vertices. Counts
    // beyond an int are reported as INT_MAX.
    const Case cases[] = {
        {"sliced at the sprite's size: nine cells", {16, 16}, border, 1, {16, 16}, kSpriteDrawModeSliced, false, 0, true, 9, 36, 54, ""},
        {"zero borders: the middle alone", {16, 16}, Vector4f(0, 0, 0, 0), 1, {30, 10}, kSpriteDrawModeSliced, false, 0, true, 1, 4, 6, ""},
        {"narrower than both borders: no middle column", {16, 16}, border, 1, {6, 16}, kSpriteDrawModeSliced, false, 0, true, 6, 24, 36, ""},
        {"tiled, 2.5 middle tiles", {16, 16}, border, 1, {28, 16}, kSpriteDrawModeTiled, false, 0, true, 9, 60, 90, ""},
        {"adaptive, 0.3 left over, not above 8 x 0.05", {16, 16}, border, 1, {26.4f, 16}, kSpriteDrawModeTiled, true, 0.05f, true, 9, 48, 72, ""},
        {"adaptive, 0.3 left over, above 8 x 0.03", {16, 16}, border, 1, {26.4f, 16}, kSpriteDrawModeTiled, true, 0.03f, true, 9, 60, 90, ""},
        {"negative size", {16, 16}, border, 1, {-16, 16}, kSpriteDrawModeSliced, false, 0, true, 9, 36, 54, ""},
        {"too big", {1, 1}, Vector4f(0, 0, 0, 0), 1, {300, 300}, kSpriteDrawModeTiled, false, 0, false, 1, 4, 6,
         "Cannot generate 9 slice most likely because the size is too big. Requires 360000 vertices and 540000 indices"},
        {"tile counts past 32 bits", {1, 1}, Vector4f(0, 0, 0, 0), 1000, {1e6f, 1e6f}, kSpriteDrawModeTiled, false, 0, false, 1, 4, 6,
         Format("Cannot generate 9 slice most likely because the size is too big. Requires %d vertices and %d indices", INT_MAX, INT_MAX).c_str()},
        {"an infinite size", {1, 1}, Vector4f(0, 0, 0, 0), 1, {inf, 2}, kSpriteDrawModeTiled, true, 0.5f, false, 1, 4, 6,
         Format("Cannot generate 9 slice most likely because the size is too big. Requires %d vertices and %d indices", INT_MAX, INT_MAX).c_str()},
        {"nothing to draw: the quad without an error", {16, 16}, border, 1, {0, 0}, kSpriteDrawModeSliced, false, 0, false, 0, 4, 6, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so messages from earlier cases are not counted.
        LogCapture log;
        const Sprite& sprite = NewSprite(int(c.spriteTexels.x), int(c.spriteTexels.y), c.border, c.pixelsPerUnit);
        SpriteRenderData data;
        EXPECT_EQ(c.prepared, Generate(data, sprite, c.size, c.mode, c.adaptive, c.threshold));
        EXPECT_EQ(c.cells, m_Job.cellCount);
        const SharedMeshData& mesh = data.GetMeshData();
        EXPECT_EQ(c.vertices, mesh.m_VertexData.GetVertexCount());
        EXPECT_EQ(c.indices * 2, mesh.m_IndexBuffer.size());
        ASSERT_EQ(1u, mesh.m_SubMeshes.size());
        EXPECT_EQ(c.indices, mesh.m_SubMeshes[0].indexCount);
        EXPECT_EQ(1, mesh.GetRefCount()) << "the call's reference is dropped";
        if (c.error.empty())
            EXPECT_EQ(0u, log.Count(kLogTypeError));
        else
            EXPECT_EQ(std::vector<std::string>{c.error}, log.Messages(kLogTypeError));
        // The sizes of 1e6 and infinity are left out of the corner check.
        if (!c.prepared && c.size.x < 1e5f)
        {
            // The quad over the area with the outer texture coordinates.
            const std::vector<SlicedVertex> quad = SlicedVertices(mesh);
            // Corners run lower-left, upper-left, upper-right, lower-right, starting at the origin
            // because the pivot is the lower-left corner.
            const float expected[4][4] = {{0, 0, 0, 0}, {0, c.size.y, 0, 1}, {c.size.x, c.size.y, 1, 1}, {c.size.x, 0, 1, 0}};
            for (int i = 0; i < 4; ++i)
            {
                EXPECT_FLOAT_EQ(expected[i][0], quad[i].x) << i;
                EXPECT_FLOAT_EQ(expected[i][1], quad[i].y) << i;
                EXPECT_FLOAT_EQ(expected[i][2], quad[i].u) << i;
                EXPECT_FLOAT_EQ(expected[i][3], quad[i].v) << i;
            }
            // Two triangles sharing the diagonal between corners 1 and 3; a tile's quad uses
            // another corner order and the other diagonal.
            EXPECT_EQ((std::vector<uint16_t>{0, 1, 3, 1, 2, 3}), SlicedIndices(mesh));
        }
    }
}

TEST_F(SlicedSpriteMeshTest, CellsOfNarrowAndMirroredRenderers)
{
    SpriteSliceCell cells[9];
    // 16 x 16 sprite, borders 4: at 6 wide both borders scale by 6 / 8.
    ASSERT_EQ(6, ComputeSliceCells(Vector4f(4, 4, 4, 4), Vector2f(0, 0), Vector2f(6, 16), Vector2f(16, 16), cells));
    // Cells are numbered by row from the lower left, so losing the middle column removes 1, 4 and
    // 7.
    const int indices[6] = {0, 2, 3, 5, 6, 8};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(indices[i], cells[i].cellIndex);
        // The border is squeezed, not cropped: 4 x 6 / 8 = 3 units wide on screen while still
        // showing all 4 units of its source.
        EXPECT_FLOAT_EQ(3.0f, cells[i].targetSize.x);
        EXPECT_FLOAT_EQ(4.0f, cells[i].sourceSize.x);
    }
    EXPECT_FLOAT_EQ(3.0f, cells[1].position.x) << "the right column follows the scaled left one";
    EXPECT_FLOAT_EQ(12.0f, cells[1].sourceOffset.x) << "the dropped middle's source still counts";

    ASSERT_EQ(9, ComputeSliceCells(Vector4f(4, 4, 4, 4), Vector2f(0, 0), Vector2f(-16, 20), Vector2f(16, 16), cells));
    // A negative width grows to the left of the start but the columns still run left to right: the
    // left border covers -16 to -12, the middle -12 to -4 and the right border -4 to 0.
    EXPECT_FLOAT_EQ(-16.0f, cells[0].position.x);
    EXPECT_FLOAT_EQ(-12.0f, cells[1].position.x);
    EXPECT_FLOAT_EQ(-4.0f, cells[2].position.x);
    EXPECT_FLOAT_EQ(12.0f, cells[4].targetSize.y) << "20 - 4 - 4";
}

// The last tile of a 2.5-tile row covers half a tile with the left half of
// the middle's texture.
TEST_F(SlicedSpriteMeshTest, PartialTilesShowTheMatchingPartOfTheSource)
{
    const Sprite& sprite = NewSprite(16, 16, Vector4f(4, 4, 4, 4));
    SpriteRenderData data;
    ASSERT_TRUE(Generate(data, sprite, Vector2f(28, 16), kSpriteDrawModeTiled));
    const std::vector<SlicedVertex> vertices = SlicedVertices(data.GetMeshData());
    // Cells in order: 0 (1 quad), 1 (3 quads), 2, 3, 4 (3 quads), ...; the
    // middle cell's third quad starts at vertex 4 * (1 + 3 + 1 + 1 + 2).
    const SlicedVertex* last = &vertices[4 * 8];
    // The middle starts at 4, so its third tile starts at 4 + 2 x 8 = 20 and stops at 24 after
    // half a tile. The middle's source spans 4 / 16 = 0.25 to 12 / 16 = 0.75, and half of that
    // ends at 0.5. Corners run lower-left, lower-right, upper-right, upper-left.
    const float expected[4][4] = {{20, 4, 0.25f, 0.25f}, {24, 4, 0.5f, 0.25f}, {24, 12, 0.5f, 0.75f}, {20, 12, 0.25f, 0.75f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(expected[i][0], last[i].x) << i;
        EXPECT_FLOAT_EQ(expected[i][1], last[i].y) << i;
        EXPECT_FLOAT_EQ(expected[i][2], last[i].u) << i;
        EXPECT_FLOAT_EQ(expected[i][3], last[i].v) << i;
    }
    const std::vector<uint16_t> indices = SlicedIndices(data.GetMeshData());
    // Eight quads come before this one, so its indices start at 8 x 6 = 48 and its vertices at 32;
    // the pattern within a quad is 0, 2, 1, 0, 3, 2.
    EXPECT_EQ((std::vector<uint16_t>{32, 34, 33, 32, 35, 34}), std::vector<uint16_t>(indices.begin() + 48, indices.begin() + 54));

    // Adaptive: 2.3 tiles become 2 stretched over 18.4.
    ASSERT_TRUE(Generate(data, sprite, Vector2f(26.4f, 16), kSpriteDrawModeTiled, true, 0.05f));
    const std::vector<SlicedVertex> stretched = SlicedVertices(data.GetMeshData());
    // Cell 0 is a single quad, so vertex 4 opens cell 1 and vertex 5 is the lower-right corner of
    // its first tile; the 4 added here is the left border.
    EXPECT_FLOAT_EQ(4.0f + 9.2f, stretched[4 + 1].x) << "the first tile of cell 1 ends at 9.2";
    EXPECT_FLOAT_EQ(0.75f, stretched[4 + 1].u) << "showing the whole source";
}

TEST_F(SlicedSpriteMeshTest, TheJobWritesTheBytesOfTheInlineFill)
{
    // Must exist before the fill completes, because it records the uploads examined at the end.
    TestBufferStore store(m_Device);
    // Four different borders, two texels per unit, an off-centre pivot and a fractional size make
    // swapped sides or axes show up in the bytes.
    const Sprite& sprite = NewSprite(16, 16, Vector4f(3, 4, 5, 2), 2.0f, Vector2f(0.25f, 0.75f));
    SpriteRenderData inline_;
    ASSERT_TRUE(Generate(inline_, sprite, Vector2f(23.5f, 17.25f), kSpriteDrawModeTiled));

    SpriteRenderData scheduled;
    SharedMeshData* mesh = scheduled.AcquireWritableMeshData();
    SlicedSpriteMeshJob job{};
    ASSERT_TRUE(PrepareSlicedSpriteMesh(mesh, Vector2f(23.5f, 17.25f), kSpriteDrawModeTiled, false, sprite, job, 0.5f));
    JobFence fence;
    ScheduleSlicedSpriteMeshJob(fence, kSpriteDrawModeTiled, job);
    // Waits for the job and then uploads; the checks below cover both halves.
    CompleteSlicedSpriteMesh(fence, scheduled);
    EXPECT_TRUE(fence.IsEmpty()) << "waited for";
    EXPECT_EQ(0, scheduled.gpuDirty) << "uploaded after the wait";
    ASSERT_NE(nullptr, scheduled.GetBuffers().m_VertexStreams[0].buffer);

    const SharedMeshData& a = inline_.GetMeshData();
    const SharedMeshData& b = scheduled.GetMeshData();
    // Equal sizes are required first, so that memcmp stays inside both buffers.
    ASSERT_EQ(a.m_VertexData.GetDataSize(), b.m_VertexData.GetDataSize());
    EXPECT_EQ(0, std::memcmp(a.m_VertexData.GetData(), b.m_VertexData.GetData(), a.m_VertexData.GetDataSize()));
    EXPECT_EQ(SlicedIndices(a), SlicedIndices(b));
    ASSERT_EQ(1u, b.m_SubMeshes.size());
    EXPECT_EQ(SlicedIndices(b).size(), b.m_SubMeshes[0].indexCount);
    EXPECT_EQ(1, b.GetRefCount()) << "the job dropped its reference";
    // The upload read the mesh after the job wrote it.
    const GfxBuffer* vertexBuffer = scheduled.GetBuffers().m_VertexStreams[0].buffer;
    // Looks the upload up by its buffer, since the store may hold uploads for other buffers as
    // well.
    const auto upload = std::find_if(store.uploads.begin(), store.uploads.end(),
                                     [&](const TestBufferStore::Upload& u) { return u.buffer == vertexBuffer; });
    ASSERT_NE(store.uploads.end(), upload);
    ASSERT_EQ(b.m_VertexData.GetDataSize(), upload->bytes.size());
    EXPECT_EQ(0, std::memcmp(b.m_VertexData.GetData(), upload->bytes.data(), upload->bytes.size()));
}

// With the workers held, a scheduled fill (one too large for the calling
// thread) has not run: the renderer's wait runs it before the upload reads
// the mesh.
TEST_F(SlicedSpriteMeshTest, TheUploadWaitsForTheScheduledFill)
{
    TestBufferStore store(m_Device);
    HoldTheWorkers();

    // 15 x 15 middle tiles and their edges: 289 tiles.
    const Sprite& sprite = NewSprite(16, 16, Vector4f(4, 4, 4, 4));
    SpriteRenderData data;
    SharedMeshData* mesh = data.AcquireWritableMeshData();
    SlicedSpriteMeshJob job{};
    ASSERT_TRUE(PrepareSlicedSpriteMesh(mesh, Vector2f(128, 128), kSpriteDrawModeTiled, false, sprite, job, 0.5f));
    // Guards the test's premise: a smaller fill would run at once on this thread and leave nothing
    // to wait for.
    ASSERT_GT(mesh->m_VertexData.GetVertexCount(), kSlicedSpriteInlineFillVertices);
    JobFence fence;
    ScheduleSlicedSpriteMeshJob(fence, kSpriteDrawModeTiled, job);
    EXPECT_FALSE(fence.IsComplete());
    // Vertex 2 is the first quad's upper-right corner, at x = 4 once written. Vertex 0 would tell
    // nothing, as its x is 0 before and after the fill.
    EXPECT_FLOAT_EQ(0.0f, SlicedVertices(data.GetMeshData())[2].x) << "not written yet";

    // The workers are still held, so the wait has to run the job on this thread; relying on a
    // worker would hang here.
    CompleteSlicedSpriteMesh(fence, data);
    EXPECT_FLOAT_EQ(4.0f, SlicedVertices(data.GetMeshData())[2].x) << "the first cell's far corner";
    ASSERT_FALSE(store.uploads.empty());
    float uploadedX;
    // Skips two vertices of 20 bytes to read the x of vertex 2 in the uploaded copy.
    std::memcpy(&uploadedX, store.uploads.front().bytes.data() + 2 * sizeof(SlicedVertex), sizeof(float));
    EXPECT_FLOAT_EQ(4.0f, uploadedX) << "the upload read the written mesh";

    ReleaseTheWorkers();
}

// A fill of at most kSlicedSpriteInlineFillVertices vertices is written
// before the call returns, with no job (the workers are held, so a job could
// not have run); one tile more goes to a job that the wait runs. Both write
// the bytes of the inline fill.
TEST_F(SlicedSpriteMeshTest, FillsUpToTheLimitRunOnTheCallingThreadAndLargerOnesOnAJob)
{
    HoldTheWorkers();

    // One texel per unit and no borders: one cell of whole tiles.
    const Sprite& sprite = NewSprite(1, 1, Vector4f(0, 0, 0, 0));
    // Pairs a size with the vertices it needs and whether the fill is expected to finish inside
    // the scheduling call.
    struct Case
    {
        Vector2f size;
        uint32_t vertices;
        bool onTheCallingThread;
    };
    // With 1 x 1 tiles, 16 x 16 gives 256 quads or 1024 vertices, exactly the limit. A row of 257
    // needs 1028, the smallest step past it, and 3 x 3 needs 9 x 4 = 36.
    const Case cases[] = {
        {Vector2f(16, 16), kSlicedSpriteInlineFillVertices, true},
        {Vector2f(257, 1), kSlicedSpriteInlineFillVertices + 4, false},
        {Vector2f(3, 3), 36, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.vertices);
        SpriteRenderData reference;
        ASSERT_TRUE(Generate(reference, sprite, c.size, kSpriteDrawModeTiled));

        SpriteRenderData data;
        SharedMeshData* mesh = data.AcquireWritableMeshData();
        SlicedSpriteMeshJob job{};
        ASSERT_TRUE(PrepareSlicedSpriteMesh(mesh, c.size, kSpriteDrawModeTiled, false, sprite, job, 0.5f));
        ASSERT_EQ(c.vertices, mesh->m_VertexData.GetVertexCount());
        JobFence fence;
        ScheduleSlicedSpriteMeshJob(fence, kSpriteDrawModeTiled, job);
        // Taken before any wait. Reading here cannot race with a pending fill, because both
        // workers are blocked.
        const std::vector<SlicedVertex> written = SlicedVertices(data.GetMeshData());
        EXPECT_EQ(c.onTheCallingThread, fence.IsEmpty());
        EXPECT_EQ(c.onTheCallingThread ? 1.0f : 0.0f, written[2].x) << "the first tile's far corner, before any wait";
        // Checked only for this branch, since a pending job still holds its own reference to the
        // mesh.
        if (c.onTheCallingThread)
        {
            EXPECT_EQ(1, data.GetMeshData().GetRefCount()) << "the fill dropped its reference";
        }

        // Called for both kinds of fill: with an empty fence there is nothing to wait for, and the
        // finished mesh must be the same either way.
        CompleteSlicedSpriteMesh(fence, data);
        const SharedMeshData& a = reference.GetMeshData();
        const SharedMeshData& b = data.GetMeshData();
        ASSERT_EQ(a.m_VertexData.GetDataSize(), b.m_VertexData.GetDataSize());
        EXPECT_EQ(0, std::memcmp(a.m_VertexData.GetData(), b.m_VertexData.GetData(), a.m_VertexData.GetDataSize()));
        EXPECT_EQ(SlicedIndices(a), SlicedIndices(b));
        ASSERT_EQ(1u, b.m_SubMeshes.size());
        EXPECT_EQ(c.vertices, b.m_SubMeshes[0].vertexCount);
        EXPECT_EQ(1, b.GetRefCount());
    }

    ReleaseTheWorkers();
}

// A small fill waits for the job queue's current dependency as a scheduled
// one would: while it is pending the fill goes to a job.
TEST_F(SlicedSpriteMeshTest, ASmallFillWaitsForThePendingQueueDependency)
{
    CreateJobQueues(2);
    jobtests::Gate gate;
    JobFence dependency;
    // Blocks just one of the two workers. The other stays free, so only the dependency can keep
    // the fill from running.
    ScheduleJob(dependency, &jobtests::Gate::Hold, &gate);
    gate.WaitUntilEntered(1);
    GetJobQueue()->SetCurrentDependency(dependency);

    const Sprite& sprite = NewSprite(16, 16, Vector4f(4, 4, 4, 4));
    SpriteRenderData data;
    SharedMeshData* mesh = data.AcquireWritableMeshData();
    SlicedSpriteMeshJob job{};
    // Nine quads or 36 vertices, far below the inline limit, so size alone would not send this
    // fill to a job.
    ASSERT_TRUE(PrepareSlicedSpriteMesh(mesh, Vector2f(16, 16), kSpriteDrawModeSliced, false, sprite, job, 0.5f));
    JobFence fence;
    ScheduleSlicedSpriteMeshJob(fence, kSpriteDrawModeSliced, job);
    EXPECT_FALSE(fence.IsEmpty()) << "scheduled behind the dependency";
    EXPECT_FLOAT_EQ(0.0f, SlicedVertices(data.GetMeshData())[2].x) << "not written while the dependency runs";

    // Opened before the wait, which could otherwise never end: the fill waits for the dependency,
    // and the dependency waits for this gate.
    gate.open = true;
    CompleteSlicedSpriteMesh(fence, data);
    EXPECT_FLOAT_EQ(4.0f, SlicedVertices(data.GetMeshData())[2].x) << "the first cell's far corner";
    // An empty fence takes the dependency off the queue again, so that the next fill is not
    // scheduled behind it.
    GetJobQueue()->SetCurrentDependency(JobFence());
    SyncFence(dependency);

    // Once the dependency is done the same fill runs on the calling thread.
    mesh = data.AcquireWritableMeshData();
    ASSERT_TRUE(PrepareSlicedSpriteMesh(mesh, Vector2f(20, 16), kSpriteDrawModeSliced, false, sprite, job, 0.5f));
    ScheduleSlicedSpriteMeshJob(fence, kSpriteDrawModeSliced, job);
    EXPECT_TRUE(fence.IsEmpty());
    EXPECT_FLOAT_EQ(4.0f, SlicedVertices(data.GetMeshData())[2].x);
    ShutdownJobQueues();
    DestroyJobQueues();
}

TEST_F(SlicedSpriteMeshTest, AnOverrunStopsAndLeavesTheRestAsAllocated)
{
    const Sprite& sprite = NewSprite(16, 16, Vector4f(4, 4, 4, 4));
    SpriteRenderData data;
    SharedMeshData* mesh = data.AcquireWritableMeshData();
    SlicedSpriteMeshJob job{};
    ASSERT_TRUE(PrepareSlicedSpriteMesh(mesh, Vector2f(16, 16), kSpriteDrawModeSliced, false, sprite, job, 0.5f));
    // Shrinks only the vertices after preparation: nine cells need 36, and 22 hold 5.5 quads. The
    // index buffer keeps its 54 entries, which is why the message pairs 22 with 54.
    ResizeSpriteMeshVertices(*mesh, 22); // room for five cells and a half
    LogCapture log;
    WriteSlicedSpriteMesh(job);
    mesh->Release();
    // The running total is tested before a cell is written: the sixth cell would bring it to 6 x 4
    // = 24 vertices and 6 x 6 = 36 indices, and 24 exceeds 22.
    EXPECT_EQ(std::vector<std::string>{"Only allocated 22,54 but needs 24, 36 for Sprite tiling generation"}, log.Messages(kLogTypeError));
    const std::vector<SlicedVertex> vertices = SlicedVertices(data.GetMeshData());
    // Vertex 18 is 4 x 4 + 2, the upper-right corner of cell 4, at 4 + 8 = 12.
    EXPECT_FLOAT_EQ(12.0f, vertices[18].x) << "cell 4 written";
    // These two slots would take the start of cell 5, whose x begins at 12, so zeros show that no
    // part of the cell was written.
    for (int i = 20; i < 22; ++i)
    {
        EXPECT_EQ(0.0f, vertices[i].x);
        EXPECT_EQ(0.0f, vertices[i].y);
    }
    const std::vector<uint16_t> indices = SlicedIndices(data.GetMeshData());
    // Five written cells use 5 x 6 = 30 indices, leaving 54 - 30 = 24 at zero.
    EXPECT_EQ(std::vector<uint16_t>(24, 0), std::vector<uint16_t>(indices.begin() + 30, indices.end())) << "indices past cell 4 untouched";
}

// A tile count may not be whole: the check counts the tiles written, so a
// cell of 2.5 x 1.5 tiles needs room for six quads, not 3.75.
TEST_F(SlicedSpriteMeshTest, TheOverrunCheckCountsWholeTiles)
{
    SlicedSpriteMeshJob job{};
    job.cellCount = 1;
    // A 2 x 2 source over 5 x 3 units gives 2.5 x 1.5 tiles, which are written as 3 x 2 = 6 quads.
    job.cells[0] = SpriteSliceCell{4, Vector2f(0, 0), Vector2f(2, 2), Vector2f(0, 0), Vector2f(5, 3)};
    job.drawMode = kSpriteDrawModeTiled;
    job.spriteSize = Vector2f(2, 2);
    job.outerUVs = Vector4f(0, 0, 1, 1);
    SpriteRenderData data;
    SharedMeshData* mesh = data.AcquireWritableMeshData();
    // Room for four quads. The fractional count, 3.75 quads or 15 vertices, would fit in 16, so
    // only counting whole tiles reports the overrun.
    ResizeSpriteMeshVertices(*mesh, 16);
    ResizeSpriteMeshIndices(*mesh, 24);
    job.mesh = mesh;
    LogCapture log;
    WriteSlicedSpriteMesh(job);
    mesh->Release();
    EXPECT_EQ(std::vector<std::string>{"Only allocated 16,24 but needs 24, 36 for Sprite tiling generation"}, log.Messages(kLogTypeError));
}

// A side is open where the cell lies on the rim of the 3 x 3 grid: corners have two open sides,
// edge cells one and the centre none.
TEST(TiledOutlineTest, OpenSides)
{
    const uint32_t L = kSpriteCellSideLeft, B = kSpriteCellSideBottom, R = kSpriteCellSideRight, T = kSpriteCellSideTop;
    const uint32_t expected[9] = {L | B, B, B | R, L, 0, R, L | T, T, R | T};
    for (int cell = 0; cell < 9; ++cell)
        EXPECT_EQ(expected[cell], GetSpriteCellOpenSides(cell)) << cell;
}

namespace
{
Polygon2D::Path MakePath(std::initializer_list<Vector2f> points)
{
    Polygon2D::Path path(kMemDefault);
    for (const Vector2f& p : points)
        path.push_back(p);
    return path;
}

// Builds a job of one cell with one outline. The job stores pointers to the outline and the
// output, so both must outlive it.
TiledOutlineJob OutlineJob(const SpriteSliceCell& cell, int mode, const Polygon2D& outline, dynamic_array<Polygon2D::Path>& output)
{
    TiledOutlineJob job{};
    job.cells[0] = cell;
    job.cellCount = 1;
    job.drawMode = mode;
    job.minPointDistance = 0.01f;
    job.minPointCount = 3;
    job.outlines[0] = &outline;
    job.output[0] = &output;
    return job;
}
} // namespace

// A full tile scales the source to the tile about its centre; past the right
// edge (or the left when that side is open) the excess keeps its length.
TEST(TiledOutlineTest, FullTiles)
{
    Polygon2D outline;
    // Two points leave the 4 x 4 source on purpose: (5, 2) lies 1 past the right edge and (-1, 4)
    // lies 1 before the left edge.
    outline.SetPath(0, MakePath({Vector2f(0, 0), Vector2f(4, 0), Vector2f(5, 2), Vector2f(-1, 4)}));
    struct Case
    {
        const char* name;
        int cellIndex;
        Vector2f expected[4];
    };
    // Source 4 x 4 at position (10, 20) filling 8 x 4 (sliced: one tile).
    const Case cases[] = {
        {"middle cell: left side closed, the point left of 0 scales", 4,
         {Vector2f(10, 20), Vector2f(18, 20), Vector2f(19, 22), Vector2f(8, 24)}},
        {"left column: open left side keeps the excess", 3, {Vector2f(10, 20), Vector2f(18, 20), Vector2f(19, 22), Vector2f(9, 24)}},
    };
    // The tile doubles x and keeps y. Point (4, 0) lands at 10 + 8 = 18, and (5, 2) at 18 + 1 = 19
    // because its excess is not scaled. Point (-1, 4) goes to 10 - 2 = 8 where the left side is
    // closed, but to 10 - 1 = 9 where it is open.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<Polygon2D::Path> output(kMemDefault);
        TiledOutlineJob job = OutlineJob(SpriteSliceCell{c.cellIndex, Vector2f(0, 0), Vector2f(4, 4), Vector2f(10, 20), Vector2f(8, 4)},
                                         kSpriteDrawModeSliced, outline, output);
        GenerateTiledOutlineCell(job, 0);
        ASSERT_EQ(1u, output.size());
        ASSERT_EQ(4u, output[0].size());
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(c.expected[i].x, output[0][i].x) << i;
            EXPECT_FLOAT_EQ(c.expected[i].y, output[0][i].y) << i;
        }
    }
}

// A partial tile cuts the path to its covered part on closed sides: every
// point inside, the path closed along the cut.
TEST(TiledOutlineTest, PartialTilesAreCutToTheCoveredPart)
{
    Polygon2D outline;
    outline.SetPath(0, MakePath({Vector2f(0, 0), Vector2f(4, 0), Vector2f(4, 4), Vector2f(0, 4)}));
    struct Case
    {
        const char* name;
        int cellIndex;
        float rightBound; // of the second, partial tile
    };
    // The second tile starts at x = 4 and the cell ends at 6. Closed on the right, the tile is cut
    // 2 units in; open on the right, it keeps its full 4 units and reaches x = 8.
    const Case cases[] = {{"closed right side: cut at the half tile", 4, 2.0f}, {"open right side: not cut", 5, 4.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<Polygon2D::Path> output(kMemDefault);
        // 1.5 tiles of a 4 x 4 source at the origin.
        TiledOutlineJob job = OutlineJob(SpriteSliceCell{c.cellIndex, Vector2f(0, 0), Vector2f(4, 4), Vector2f(0, 0), Vector2f(6, 4)},
                                         kSpriteDrawModeTiled, outline, output);
        GenerateTiledOutlineCell(job, 0);
        // Each tile adds its own path, so the partial tile is the second one.
        ASSERT_EQ(2u, output.size());
        const Polygon2D::Path& partial = output[1];
        float maxX = -1;
        for (const Vector2f& p : partial)
        {
            EXPECT_GE(p.x, 4.0f - 1e-5f);
            maxX = std::max(maxX, p.x);
        }
        EXPECT_FLOAT_EQ(4.0f + c.rightBound, maxX);
        // Closed: the area of the polygon is the covered rectangle's.
        float area = 0;
        // Sums the cross products of successive points, wrapping from last to first, which gives
        // twice the area. The sign follows the path's direction, hence the fabs. The expected
        // areas are 2 x 4 = 8 and 4 x 4 = 16.
        for (size_t i = 0; i < partial.size(); ++i)
        {
            const Vector2f& a = partial[i];
            const Vector2f& b = partial[(i + 1) % partial.size()];
            area += a.x * b.y - b.x * a.y;
        }
        EXPECT_NEAR(c.rightBound * 4.0f, std::fabs(area) * 0.5f, 1e-4f);
    }
}

TEST(TiledOutlineTest, MinimumDistanceAndPointCount)
{
    Polygon2D outline;
    outline.SetPathCount(2);
    // Loses (0.05, 0) and keeps three points, just the minimum that OutlineJob sets.
    outline.SetPath(0, MakePath({Vector2f(0, 0), Vector2f(0.05f, 0), Vector2f(4, 0), Vector2f(4, 4)}));
    outline.SetPath(1, MakePath({Vector2f(1, 1), Vector2f(1.05f, 1), Vector2f(2, 2)}));
    dynamic_array<Polygon2D::Path> output(kMemDefault);
    TiledOutlineJob job = OutlineJob(SpriteSliceCell{4, Vector2f(0, 0), Vector2f(4, 4), Vector2f(0, 0), Vector2f(4, 4)},
                                     kSpriteDrawModeSliced, outline, output);
    // Raised from the helper's 0.01, at which points 0.05 apart would both be kept.
    job.minPointDistance = 0.1f;
    GenerateTiledOutlineCell(job, 0);
    ASSERT_EQ(1u, output.size()) << "the second path keeps two points, fewer than three";
    EXPECT_EQ(3u, output[0].size()) << "the point 0.05 from the first is dropped";
}
