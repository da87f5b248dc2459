/*
 * Drives the dynamic geometry code against a test device that records buffer creation, writes and
 * draws, so results can be read back as plain numbers. Most tests stamp each vertex with a float
 * id, pass the chunk through get, fill, release and draw, and compare the ids the recorded draw
 * fetched with the ids written. Others reserve thread or temporary buffers directly and check
 * offsets, sizes, modes and counts of created and deleted buffers. The buffers, the buffer mode,
 * the current device and the installed services are shared state beyond any one object, so tests
 * set up a scope around their device and reset or restore what they change. The last tests cover
 * shut-down, where buffers must go through the device that made them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/Graphics/Mesh/DynamicGeometryVBO.h"
#include "Runtime/Graphics/Mesh/GeometryBuffers.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/Tests/GeometryTestDevice.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// Writes vertex i's first float as first + i over count vertices of the stride.
void WriteVertexIds(void* vertices, uint32_t stride, uint32_t count, float first)
{
    // Only the first four bytes of each vertex are written; the rest of the stride keeps whatever
    // it held. Comparisons therefore look at ids alone.
    for (uint32_t i = 0; i < count; ++i)
    {
        // A float holds whole numbers exactly up to 2^24, far above the ids used here, so ids can
        // be compared for equality.
        const float id = first + static_cast<float>(i);
        // The index is widened before the multiplication, so the byte offset is computed in
        // size_t. memcpy puts no alignment demand on the destination.
        std::memcpy(static_cast<uint8_t*>(vertices) + static_cast<size_t>(i) * stride, &id, sizeof(id));
    }
}

// Builds the ids that WriteVertexIds leaves behind, as the expected side of a comparison:
// Range(500, 10) is 500 to 509, and a count of 0 gives an empty vector.
std::vector<float> Range(float first, uint32_t count)
{
    std::vector<float> values;
    for (uint32_t i = 0; i < count; ++i)
        values.push_back(first + static_cast<float>(i));
    return values;
}

// Gives each test its own device, geometry scope and VBO. gtest builds a new fixture object per
// test, so recorded draws start empty each time.
class DynamicGeometryVBOTest : public ::testing::Test
{
protected:
    // Declaration order matters: the scope and the VBO are built on the device, and members are
    // destroyed in reverse, so the device outlives both.
    GeometryTestDevice m_Device;
    ScopedDynamicGeometry m_Geometry{m_Device};
    DynamicGeometryVBO m_VBO{m_Device};

    // Gets, fills with vertex ids from first, releases and draws one chunk.
    void DrawVertexChunk(uint32_t stride, uint32_t count, int topology, float first)
    {
        // A failed ASSERT in this helper returns from the helper only, and the calling test runs
        // on. Callers that index into the recorded draws therefore check their number first.
        void* vertices = nullptr;
        void* indices = nullptr;
        // Asking for 0 indices makes this a chunk without an index buffer, so the draw walks the
        // vertices in order.
        ASSERT_TRUE(GetDynamicVBOChunk(m_VBO, stride, count, 0, topology, &vertices, &indices));
        WriteVertexIds(vertices, stride, count, first);
        // The counts given at release decide what is drawn, and the release has to come before the
        // draw.
        m_VBO.ReleaseChunk(count, 0);
        m_VBO.DrawChunk(nullptr);
    }
};

TEST_F(DynamicGeometryVBOTest, AChunkAfterAnEarlierOneStartsAtTheNextMultipleOfItsStride)
{
    // 125 x 8 bytes end the first chunk at byte 1000; 1008 is the next
    // multiple of 24, vertex 42.
    DrawVertexChunk(8, 125, kPrimitiveTriangles, 0.0f);
    DrawVertexChunk(24, 10, kPrimitivePoints, 500.0f);
    EXPECT_EQ(1008u, GetThreadGeometryBuffers()->chunkOffset[0]);
    // The end is the start plus the chunk's own bytes: 1008 + 10 x 24 = 1248.
    EXPECT_EQ(1248u, GetThreadGeometryBuffers()->chunkEnd[0]);
    ASSERT_EQ(2u, m_Device.draws.size());
    const GeometryTestDevice::Draw& draw = m_Device.draws[1];
    EXPECT_EQ(nullptr, draw.indexBuffer);
    EXPECT_EQ(kPrimitivePoints, draw.range.topology);
    EXPECT_EQ(42, draw.range.firstVertex);
    EXPECT_EQ(10, draw.range.vertexCount);
    // The device fetched these ids through the draw's own range, so a wrong first vertex or stride
    // would show up as wrong values and not only as a wrong number.
    EXPECT_EQ(Range(500.0f, 10), draw.vertices);
    EXPECT_EQ(Range(0.0f, 125), m_Device.draws[0].vertices);

    // Indexed, from fresh buffers, the same start is the base vertex and the
    // indices start at 0.
    DestroyGeometryBuffers();
    void* vertices = nullptr;
    void* indices = nullptr;
    DrawVertexChunk(8, 125, kPrimitiveTriangles, 0.0f);
    // Three vertices of 24 bytes again follow the 1000 bytes of the first chunk, so the chunk
    // begins at byte 1008 as before.
    ASSERT_TRUE(GetDynamicVBOChunk(m_VBO, 24, 3, 3, kPrimitiveTriangles, &vertices, &indices));
    WriteVertexIds(vertices, 24, 3, 7.0f);
    // Indices count from the chunk's own first vertex, not from the start of the buffer; the base
    // vertex of the draw adds the 42.
    const uint16_t triangle[3] = {2, 0, 1};
    std::memcpy(indices, triangle, sizeof(triangle));
    m_VBO.ReleaseChunk(3, 3);
    m_VBO.DrawChunk(nullptr);
    const GeometryTestDevice::Draw& indexed = m_Device.draws.back();
    EXPECT_EQ(42, indexed.range.baseVertex);
    EXPECT_EQ(0, indexed.range.firstIndexByte);
    EXPECT_EQ(3, indexed.range.indexCount);
    EXPECT_EQ((std::vector<uint32_t>{2, 0, 1}), indexed.indices);
    // The fetched ids are 7 plus each index: 2, 0, 1 give 9, 7, 8.
    EXPECT_EQ((std::vector<float>{9.0f, 7.0f, 8.0f}), indexed.vertices);
}

TEST_F(DynamicGeometryVBOTest, QuadsWithSuppliedIndicesConvertOnly4096Quads)
{
    void* vertices = nullptr;
    void* indices = nullptr;
    // 20000 indices make 5000 quads, more than the 4096 that are converted, so the cut-off is
    // reached.
    ASSERT_TRUE(GetDynamicVBOChunk(m_VBO, 4, 20000, 20000, kPrimitiveQuads, &vertices, &indices));
    WriteVertexIds(vertices, 4, 20000, 0.0f);
    // The caller writes quad indices, four per quad. Index i names vertex i, which makes the
    // converted list easy to predict.
    uint16_t* quadIndices = static_cast<uint16_t*>(indices);
    for (uint16_t i = 0; i < 20000; ++i)
        quadIndices[i] = i;
    m_VBO.ReleaseChunk(20000, 20000);
    // The conversion is already visible after the release, before any draw: the chunk now reports
    // triangles, and 4096 quads x 6 indices = 24576.
    EXPECT_EQ(kPrimitiveTriangles, m_VBO.GetTopology());
    EXPECT_EQ(24576u, m_VBO.GetIndexCount());
    m_VBO.DrawChunk(nullptr);

    ASSERT_EQ(1u, m_Device.draws.size());
    const GeometryTestDevice::Draw& draw = m_Device.draws[0];
    EXPECT_EQ(kPrimitiveTriangles, draw.range.topology);
    EXPECT_EQ(2u, draw.indexStride);
    ASSERT_EQ(24576u, draw.indices.size());
    // A quad a, b, c, d becomes the triangles a, b, c and a, c, d, so both halves share the
    // diagonal and keep the winding.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3}), std::vector<uint32_t>(draw.indices.begin(), draw.indices.begin() + 6));
    // The last quad kept is number 4095, whose first vertex is 4095 x 4 = 16380.
    EXPECT_EQ((std::vector<uint32_t>{16380, 16381, 16382, 16380, 16382, 16383}), std::vector<uint32_t>(draw.indices.end() - 6, draw.indices.end()));
}

TEST_F(DynamicGeometryVBOTest, QuadsWithoutIndicesDrawInBatchesOf16384Vertices)
{
    // 40000 vertices split into two full batches of 16384 and a rest of 40000 - 32768 = 7232.
    // Nothing is dropped, unlike with supplied indices.
    DrawVertexChunk(4, 40000, kPrimitiveQuads, 0.0f);
    ASSERT_EQ(3u, m_Device.draws.size());
    const int32_t vertexCounts[3] = {16384, 16384, 7232};
    // Each batch moves on through the base vertex alone, so one run of quad indices starting at 0
    // serves them all.
    const int32_t baseVertices[3] = {0, 16384, 32768};
    for (int i = 0; i < 3; ++i)
    {
        const GeometryTestDevice::Draw& draw = m_Device.draws[static_cast<size_t>(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(kPrimitiveTriangles, draw.range.topology);
        EXPECT_EQ(vertexCounts[i], draw.range.vertexCount);
        // Four vertices become six indices: 16384 gives 24576 and 7232 gives 10848.
        EXPECT_EQ(vertexCounts[i] / 4 * 6, draw.range.indexCount);
        EXPECT_EQ(baseVertices[i], draw.range.baseVertex);
        EXPECT_EQ(0, draw.range.firstIndexByte) << "every batch reads the first indices";
        // Quad 0 of the batch: its first vertex, then the triangles' order.
        const float base = static_cast<float>(baseVertices[i]);
        EXPECT_EQ((std::vector<float>{base, base + 1, base + 2, base, base + 2, base + 3}),
                  std::vector<float>(draw.vertices.begin(), draw.vertices.begin() + 6));
        // The last index of a converted quad is its fourth vertex, so the last id fetched is the
        // batch's last vertex: 32768 + 7231 = 39999 for the third batch.
        EXPECT_EQ(base + static_cast<float>(vertexCounts[i] - 1), draw.vertices.back());
    }
}

TEST_F(DynamicGeometryVBOTest, QuadIndicesMustBe16BitOnADeviceWithoutQuads)
{
    // One device setting and index width, with whether the chunk is expected to be granted.
    struct Case
    {
        bool nativeQuads;
        uint32_t indexStride;
        bool got;
    };
    // Without native quads the indices have to be converted, and 4-byte ones are refused; with
    // native quads the same width is accepted.
    const Case cases[] = {{false, 4, false}, {false, 2, true}, {true, 4, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "native " << c.nativeQuads << " stride " << c.indexStride);
        // The caps are changed through the returned reference, so the setting has to be in place
        // before the chunk is requested.
        GetGraphicsCaps().hasNativeQuad = c.nativeQuads;
        // Both pointers start as non-null dummies, so finding null after a refusal proves that the
        // call cleared them.
        void* vertices = reinterpret_cast<void*>(1);
        void* indices = reinterpret_cast<void*>(1);
        EXPECT_EQ(c.got, m_VBO.GetChunk(12, 4, c.indexStride, 4, kPrimitiveQuads, &vertices, &indices));
        EXPECT_EQ(c.got, vertices != nullptr);
        EXPECT_EQ(c.got, indices != nullptr);
        // A refusal leaves topology -1. A granted chunk still reports quads here because nothing
        // has been released yet.
        EXPECT_EQ(c.got ? kPrimitiveQuads : -1, m_VBO.GetTopology());
        // Every round ends with a release, with counts of 0 after a refusal, so no chunk stays
        // open for the next round.
        m_VBO.ReleaseChunk(c.got ? 4 : 0, c.got ? 4 : 0);
    }
    // A refused chunk draws nothing.
    GetGraphicsCaps().hasNativeQuad = false;
    const size_t drawsBefore = m_Device.draws.size();
    void* vertices = nullptr;
    void* indices = nullptr;
    EXPECT_FALSE(m_VBO.GetChunk(12, 4, 4, 4, kPrimitiveQuads, &vertices, &indices));
    m_VBO.DrawChunk(nullptr);
    EXPECT_EQ(drawsBefore, m_Device.draws.size());
}

// Chunks of one stride follow one another without a gap; a change of stride
// starts the chunk at the next multiple of the new stride, whichever strides
// came before.
TEST(DynamicGeometryBuffers, ChunksOfOneStrideFollowEachOtherAndANewStrideStartsOnItsNextMultiple)
{
    // One reservation and the byte offset where it has to start, given all the reservations before
    // it.
    struct Step
    {
        uint64_t count;
        uint64_t stride;
        uint64_t offset;
    };
    // Each offset is the previous end rounded up to the stride: 1248 + 240 = 1488 becomes 1491 =
    // 213 x 7, and 1512 + 35 = 1547 becomes 1560 = 65 x 24. From 1584 the stride of 16 leaves no
    // gap, since 1584 = 99 x 16. Strides such as 7 and 24 are not powers of two, so rounding with
    // a bit mask would give wrong starts.
    const Step steps[] = {
        {125, 8, 0},   {10, 24, 1008}, {10, 24, 1248}, {3, 7, 1491}, {5, 7, 1512},
        {1, 24, 1560}, {2, 16, 1584},  {3, 8, 1616},   {1, 7, 1645}, {4, 8, 1656},
    };
    GeometryTestDevice device;
    ScopedDynamicGeometry geometry(device, true);
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << step.count << " x " << step.stride);
        const GeometryBufferRecord record = AcquireThreadGeometryBuffer(device, kGeometryBufferVertex, step.count, step.stride);
        ASSERT_NE(nullptr, record.buffer);
        // The offset looked up through the thread and the one stored in the record have to agree
        // while the record is the latest chunk of its kind.
        EXPECT_EQ(step.offset, GetThreadGeometryOffset(record));
        EXPECT_EQ(step.offset, record.offset);
        EXPECT_EQ(step.offset + step.count * step.stride, GetThreadGeometryBuffers()->chunkEnd[0]);
    }
    // All the steps together end at byte 1688, far below the minimum buffer size, so no second
    // buffer may be made.
    EXPECT_EQ(1, device.created);
}

TEST(DynamicGeometryBuffers, FirstBuffersHaveTheMinimumSizeOrTheRequestRoundedUp)
{
    // A first request of one kind and the size of the buffer it has to produce.
    struct Case
    {
        uint32_t kind;
        uint64_t bytes;
        uint64_t bufferSize;
    };
    // Small requests get the minimum, 1 MB for vertices and 128 KB for indices. Above it the size
    // is rounded up: one byte over 1 MB adds 64 KB, while 200 KB of indices stays as it is and one
    // byte more gives 202 KB.
    const Case cases[] = {
        {kGeometryBufferVertex, 100, 1024 * 1024},
        {kGeometryBufferVertex, 1024 * 1024 + 1, 1024 * 1024 + 64 * 1024},
        {kGeometryBufferIndex, 100, 128 * 1024},
        {kGeometryBufferIndex, 200 * 1024, 200 * 1024},
        {kGeometryBufferIndex, 200 * 1024 + 1, 202 * 1024},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " bytes " << c.bytes);
        // A new device and scope in every round make each request the first one; a buffer left
        // from the round before could be reused and hide the size rule.
        GeometryTestDevice device;
        ScopedDynamicGeometry geometry(device);
        const GeometryBufferRecord record = AcquireThreadGeometryBuffer(device, c.kind, c.bytes, 1);
        ASSERT_NE(nullptr, record.buffer);
        EXPECT_EQ(c.bufferSize, record.buffer->GetBufferSize());
        EXPECT_EQ(c.kind, static_cast<uint32_t>(record.kind));
        EXPECT_EQ(0, record.flag);
        EXPECT_EQ(0u, GetThreadGeometryOffset(record));
        EXPECT_EQ(1, device.created);
    }
}

TEST(DynamicGeometryBuffers, BufferModeFollowsTheDeviceAndIsChosenOnce)
{
    // A renderer, whether persistent buffers are offered, and the mode that has to follow from the
    // two.
    struct Case
    {
        GfxDeviceRenderer renderer;
        bool persistentBuffers;
        uint32_t mode;
    };
    // Persistent buffers turn OpenGL ES 3 from orphaning to appending, but Metal orphans even with
    // them, so the flag alone does not decide.
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, false, kGeometryBufferOrphan}, {kGfxRendererOpenGLES20, false, kGeometryBufferOrphan},
        {kGfxRendererOpenGLCore, false, kGeometryBufferOrphan}, {kGfxRendererOpenGLES3x, true, kGeometryBufferAppend},
        {kGfxRendererNull, false, kGeometryBufferAppend},       {kGfxRendererMetal, true, kGeometryBufferOrphan},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "renderer " << c.renderer << " persistent " << c.persistentBuffers);
        GeometryTestDevice device(c.renderer);
        ScopedDynamicGeometry geometry(device, c.persistentBuffers);
        // Setting up the scope does not settle the mode; it is still undecided until the chunks
        // below are requested.
        EXPECT_EQ(kGeometryBufferModeUndecided, GetGeometryBufferMode());
        DynamicGeometryVBO vbo(device);
        // Two chunks are needed to see the placement: the second starts at vertex 8 when chunks
        // follow one another, or at 0 when the storage is renewed for each.
        for (float first : {0.0f, 100.0f})
        {
            void* vertices = nullptr;
            void* indices = nullptr;
            ASSERT_TRUE(GetDynamicVBOChunk(vbo, 16, 8, 0, kPrimitiveTriangles, &vertices, &indices));
            WriteVertexIds(vertices, 16, 8, first);
            vbo.ReleaseChunk(8, 0);
            vbo.DrawChunk(nullptr);
        }
        EXPECT_EQ(c.mode, GetGeometryBufferMode());
        ASSERT_EQ(2u, device.draws.size());
        // The second draw's buffer is inspected because its usage flag shows which mode it was
        // made for.
        GeometryTestDevice::Buffer& buffer = GeometryTestDevice::AsBuffer(device.draws[1].vertexBuffer);
        const bool orphan = c.mode == kGeometryBufferOrphan;
        const bool scratchBackEnd = DeviceUsesScratchGeometry(device);
        EXPECT_EQ(scratchBackEnd ? 0 : 8, device.draws[1].range.firstVertex)
            << "chunks follow one another but on back ends that renew scratch storage for each";
        EXPECT_EQ(orphan ? kGeometryBufferStreamUsage : kGeometryBufferDynamicUsage, buffer.GetDesc().usage);
        EXPECT_EQ(Range(100.0f, 8), device.draws[1].vertices);

        // A device of the other kind later changes nothing.
        device.SetRenderer(orphan ? kGfxRendererNull : kGfxRendererOpenGLES3x);
        GetGraphicsCaps().gles.hasPersistentBuffers = false;
        // No indices were requested in this round before, so this reservation meets the changed
        // renderer, and the mode must still stay as first chosen.
        AcquireThreadGeometryBuffer(device, kGeometryBufferIndex, 3, 2);
        EXPECT_EQ(c.mode, GetGeometryBufferMode());
    }
}

TEST(DynamicGeometryBuffers, AnAppendedChunkThatNoLongerFitsStartsOverAndAGrownOneGetsANewBuffer)
{
    GeometryTestDevice device;
    ScopedDynamicGeometry geometry(device);
    const uint64_t mb = 1024 * 1024;
    // Leaves 16 bytes free at the end of a buffer of the minimum size of 1 MB.
    GeometryBufferRecord first = AcquireThreadGeometryBuffer(device, kGeometryBufferVertex, mb - 16, 1);
    // 32 bytes would end 16 past the buffer, so the chunk goes back to offset 0 in the same
    // buffer.
    GeometryBufferRecord wrapped = AcquireThreadGeometryBuffer(device, kGeometryBufferVertex, 32, 1);
    EXPECT_EQ(first.buffer, wrapped.buffer);
    EXPECT_EQ(0u, GetThreadGeometryOffset(wrapped));
    // 2 MB cannot fit even from offset 0, so the buffer is replaced. The old one is deleted at
    // that point, which leaves one live buffer.
    GeometryBufferRecord grown = AcquireThreadGeometryBuffer(device, kGeometryBufferVertex, 2 * mb, 1);
    ASSERT_NE(nullptr, grown.buffer);
    EXPECT_EQ(2 * mb, grown.buffer->GetBufferSize());
    EXPECT_EQ(0u, GetThreadGeometryOffset(grown));
    EXPECT_EQ(1, device.deleted);
    EXPECT_EQ(1u, device.buffers.size());

    // A temporary record and one without kind have no thread offset; only
    // thread records resolve to the thread's buffer.
    GeometryBufferRecord temporary = grown;
    temporary.flag = 1;
    EXPECT_EQ(0u, GetThreadGeometryOffset(temporary));
    EXPECT_EQ(grown.buffer, ResolveThreadGeometryBuffer(temporary).buffer);
    EXPECT_EQ(1, ResolveThreadGeometryBuffer(temporary).flag);
    // Only the kind is set here. Resolving fills in the thread's buffer and the offset of its
    // current chunk.
    GeometryBufferRecord named{};
    named.kind = kGeometryBufferVertex;
    const GeometryBufferRecord resolved = ResolveThreadGeometryBuffer(named);
    EXPECT_EQ(grown.buffer, resolved.buffer);
    EXPECT_EQ(0u, resolved.offset);
    EXPECT_EQ(0u, GetThreadGeometryOffset(GeometryBufferRecord{}));

    // Shut-down destroys the thread's buffers once.
    DestroyGeometryBuffers();
    // The second call must find nothing left: the total of 2 is the replaced buffer plus the
    // current one, with no double deletion.
    DestroyGeometryBuffers();
    EXPECT_EQ(2, device.deleted);
    EXPECT_TRUE(device.buffers.empty());
    EXPECT_TRUE(GetGlobalCallbacks().graphicsShutdown.IsRegistered(&DestroyGeometryBuffers));
    EXPECT_TRUE(GetGlobalCallbacks().engineCleanup.IsRegistered(&CleanupThreadGeometryBuffers));
}

// A reference handed out by a device client names the render thread's chunk:
// resolved there it is that thread's buffer at its current chunk's offset, as
// the chunks move along; after a refused reservation of its kind it names no
// chunk, not the one before. The device's replay finds the resolution among
// its services.
TEST(DynamicGeometryBuffers, AReferenceOfTheRenderThreadResolvesToItsCurrentChunkAndToNoneAfterARefusedReservation)
{
    GeometryTestDevice device;
    ScopedDynamicGeometry geometry(device);
    EXPECT_EQ(GetGfxDeviceServices().resolveThreadGeometry, &ResolveThreadGeometryBuffer);
    // This record carries a marker and a flag in place of a real buffer, so it means something
    // only after it has been resolved. Its own offset of 0 is not the answer either.
    GeometryBufferRecord marked{GetRenderThreadGeometryMarker(), kGeometryReferenceRenderThread, kGeometryBufferVertex, 0, nullptr};
    EXPECT_EQ(nullptr, ResolveThreadGeometryBuffer(marked).buffer) << "no reservation yet";
    const GeometryBufferRecord first = AcquireThreadGeometryBuffer(device, kGeometryBufferVertex, 16, 32);
    // The first chunk took 16 x 32 = 512 bytes, so the second one starts at 512.
    const GeometryBufferRecord second = AcquireThreadGeometryBuffer(device, kGeometryBufferVertex, 4, 32);
    ASSERT_NE(nullptr, second.buffer);
    ASSERT_EQ(512u, second.offset);
    // The same marked record now gives the second chunk, although it was filled in before either
    // reservation was made.
    const GeometryBufferRecord resolved = ResolveThreadGeometryBuffer(marked);
    EXPECT_EQ(first.buffer, resolved.buffer);
    EXPECT_EQ(512u, resolved.offset);
    EXPECT_EQ(0, resolved.flag);
    EXPECT_EQ(kGeometryBufferVertex, resolved.kind);
    EXPECT_EQ(nullptr, resolved.mappedData);

    {
        LogCapture log;
        // The count times the stride exceeds 64 bits. The request has to be refused with one error
        // instead of being reserved with a wrapped size.
        EXPECT_EQ(nullptr, AcquireThreadGeometryBuffer(device, kGeometryBufferVertex, UINT64_MAX / 2, 4).buffer);
        EXPECT_EQ(1u, log.Count(kLogTypeError));
    }
    const GeometryBufferRecord refused = ResolveThreadGeometryBuffer(marked);
    EXPECT_EQ(nullptr, refused.buffer) << "a refused reservation left the chunk before it in place";
    EXPECT_EQ(kGeometryBufferVertex, refused.kind);
    // Vertex and index chunks are tracked separately, so the vertex reservations say nothing about
    // the index kind.
    GeometryBufferRecord markedIndex = marked;
    markedIndex.kind = kGeometryBufferIndex;
    EXPECT_EQ(nullptr, ResolveThreadGeometryBuffer(markedIndex).buffer) << "no index chunk was reserved";
}

// Orphan mode on the OpenGL ES device: the thread's buffers are rings whose
// storage is renewed only when a chunk starts over at 0, and no chunk is
// opened over bytes written earlier into the same storage, which draws
// recorded before may still read.
TEST(DynamicGeometryBuffers, OrphanModeChunksFollowInOneStorageThatEachWrapRenews)
{
    GeometryTestDevice device(kGfxRendererOpenGLES3x);
    ScopedDynamicGeometry geometry(device);
    DynamicGeometryVBO vbo(device);
    const uint64_t bufferSize = kMinThreadVertexBufferSize;
    // One chunk request; an index count of 0 stands for a draw without indices.
    struct Chunk
    {
        uint32_t stride;
        uint32_t vertices;
        uint32_t indices;
    };
    // Mixed strides (the next start rounds up to the stride), indexed and
    // not, and large ones that wrap every few chunks.
    const Chunk chunks[] = {{24, 10000, 0}, {12, 7, 6}, {20, 13000, 30000}, {24, 9000, 0}, {16, 20000, 60000}, {36, 5000, 3}};
    // These values model the ring independently of the code under test: the end of the last chunk
    // and the laps begun, for each kind of buffer.
    uint64_t vertexEnd = 0;
    uint64_t indexEnd = 0;
    int vertexLaps = 0;
    int indexLaps = 0;
    // The ids run on across chunks and do not repeat, so bytes left from an earlier lap cannot
    // pass for new ones. The total over 30 chunks is 285035, still exact in a float.
    float first = 0.0f;
    for (int c = 0; c < 30; ++c)
    {
        const Chunk& chunk = chunks[c % 6];
        SCOPED_TRACE(testing::Message() << "chunk " << c);
        // Where the ring puts the chunk.
        const uint64_t size = static_cast<uint64_t>(chunk.vertices) * chunk.stride;
        // Rounds up by division because the strides here include 12, 20, 24 and 36: after chunk 1
        // ends at 240084, the stride of 20 starts at 240100.
        uint64_t start = (vertexEnd + chunk.stride - 1) / chunk.stride * chunk.stride;
        // The first chunk counts as a lap as well, since the device is expected to show one
        // renewal right after it.
        if (c == 0 || start + size > bufferSize)
        {
            start = 0;
            ++vertexLaps;
        }
        vertexEnd = start + size;
        // 16-bit indices need an even start.
        uint64_t indexStart = (indexEnd + 1) / 2 * 2;
        if (chunk.indices != 0)
        {
            // The first index lap begins with the first indexed chunk, which is chunk 1 and not
            // chunk 0.
            if (indexLaps == 0 || indexStart + chunk.indices * 2u > kMinThreadIndexBufferSize)
            {
                indexStart = 0;
                ++indexLaps;
            }
            indexEnd = indexStart + chunk.indices * 2u;
        }

        void* vertices = nullptr;
        void* indices = nullptr;
        ASSERT_TRUE(GetDynamicVBOChunk(vbo, chunk.stride, chunk.vertices, chunk.indices, kPrimitiveTriangles, &vertices, &indices));
        WriteVertexIds(vertices, chunk.stride, chunk.vertices, first);
        // The indices run backwards and wrap around the vertex count, so a draw that ignored them
        // would fetch a different order. For 30000 indices over 13000 vertices the first is 29999
        // % 13000 = 3999.
        for (uint32_t i = 0; i < chunk.indices; ++i)
            static_cast<uint16_t*>(indices)[i] = static_cast<uint16_t>((chunk.indices - 1 - i) % chunk.vertices);
        vbo.ReleaseChunk(chunk.vertices, chunk.indices);
        vbo.DrawChunk(nullptr);
        // This stops the test if a chunk drew nothing or drew twice, so the last recorded draw
        // surely belongs to this chunk.
        ASSERT_EQ(static_cast<size_t>(c + 1), device.draws.size());
        const GeometryTestDevice::Draw& draw = device.draws.back();
        const GeometryTestDevice::Buffer& vertexBuffer = GeometryTestDevice::AsBuffer(draw.vertexBuffer);
        EXPECT_EQ(bufferSize, vertexBuffer.bytes.size()) << "the ring is one buffer of the minimum size";
        EXPECT_EQ(vertexLaps, vertexBuffer.orphans) << "the storage is renewed once per lap";
        EXPECT_EQ(0, vertexBuffer.overwrites);
        if (chunk.indices == 0)
        {
            // The division leaves no rest because the start was rounded up to a multiple of the
            // stride.
            EXPECT_EQ(static_cast<int>(start / chunk.stride), draw.range.firstVertex);
            EXPECT_EQ(Range(first, chunk.vertices), draw.vertices);
        }
        else
        {
            EXPECT_EQ(static_cast<int>(start / chunk.stride), draw.range.baseVertex);
            // The index start is compared in bytes, not in indices: chunk 2 follows the 6 indices
            // of chunk 1 and begins at 12.
            EXPECT_EQ(static_cast<int32_t>(indexStart), draw.range.firstIndexByte);
            const GeometryTestDevice::Buffer& indexBuffer = GeometryTestDevice::AsBuffer(draw.indexBuffer);
            EXPECT_EQ(indexLaps, indexBuffer.orphans);
            EXPECT_EQ(0, indexBuffer.overwrites);
            std::vector<float> fetched;
            for (uint32_t i = 0; i < chunk.indices; ++i)
                fetched.push_back(first + static_cast<float>((chunk.indices - 1 - i) % chunk.vertices));
            EXPECT_EQ(fetched, draw.vertices);
        }
        first += static_cast<float>(chunk.vertices);
    }
    // Makes sure that wrapping really happened often; without it, smaller chunks or larger buffers
    // would let the checks above pass without testing a wrap.
    EXPECT_GE(vertexLaps, 5);
    EXPECT_GE(indexLaps, 3);
    EXPECT_EQ(2, device.created) << "one vertex and one index buffer, never made anew";
}

TEST(DynamicGeometryBuffers, TemporaryBuffersReturnToTheirPoolAtTheWaitPoint)
{
    // Scratch-backed devices keep their own pools.
    {
        GeometryTestDevice device(kGfxRendererMetal);
        device.scratchGeometry = true;
        ScopedDynamicGeometry geometry(device);
        // A request of 100 bytes receives a buffer of 64 KB, already mapped for writing. Flag 1
        // sets the record apart from those of the thread buffers.
        const GeometryBufferRecord lent = AcquireTempGeometryBuffer(device, kGeometryBufferVertex, 100);
        ASSERT_NE(nullptr, lent.buffer);
        EXPECT_EQ(1, lent.flag);
        EXPECT_EQ(64u * 1024, lent.buffer->GetBufferSize());
        EXPECT_NE(nullptr, lent.mappedData);
        EXPECT_EQ(1, GetTempGeometryBuffersInUse());
        // The wait point ends the loan: the buffer moves from in use to the pool and is not
        // deleted.
        GfxDevice::SyncAtWaitPoint(4);
        EXPECT_EQ(0, GetTempGeometryBuffersInUse());
        EXPECT_EQ(1, GetPooledTempGeometryBuffers(kGeometryBufferVertex));
        // 64 KB is exactly what the pooled buffer holds, so the same one comes back and nothing is
        // created. Its scratch storage is still prepared anew, which makes two preparations.
        const GeometryBufferRecord again = AcquireTempGeometryBuffer(device, kGeometryBufferVertex, 64 * 1024);
        EXPECT_EQ(lent.buffer, again.buffer);
        EXPECT_EQ(1, device.created);
        EXPECT_EQ(2, device.scratchPrepares);
        const GeometryBufferRecord index = AcquireTempGeometryBuffer(device, kGeometryBufferIndex, 2049);
        ASSERT_NE(nullptr, index.buffer);
        EXPECT_EQ(4u * 1024, index.buffer->GetBufferSize());
        // Both buffers are on loan at this moment, so this also checks that destroying does not
        // wait for them to be returned.
        DestroyGeometryBuffers();
        EXPECT_EQ(0, GetTempGeometryBuffersInUse());
        EXPECT_EQ(0, GetPooledTempGeometryBuffers(kGeometryBufferVertex));
        EXPECT_EQ(2, device.deleted);
    }
    // Other devices borrow from the render-buffer pool, and give back there.
    {
        GeometryTestDevice device;
        ScopedDynamicGeometry geometry(device);
        EXPECT_EQ(nullptr, AcquireTempGeometryBuffer(device, kGeometryBufferVertex, 100).buffer) << "no pool installed";
        // The pool's lambdas capture nothing, so they can reach the test's state only through
        // static variables.
        static GeometryTestDevice* s_Device;
        static std::vector<GfxBuffer*> s_Returned;
        static std::vector<uint64_t> s_Sizes;
        s_Device = &device;
        // Statics keep their contents when the test is repeated in one process, so they are
        // cleared before use.
        s_Returned.clear();
        s_Sizes.clear();
        const TempGeometryBufferPool pool = {[](uint64_t size, uint32_t target) -> GfxBuffer*
                                             {
                                                 s_Sizes.push_back(size);
                                                 GfxBufferDesc desc;
                                                 desc.size = size;
                                                 desc.target = target;
                                                 return s_Device->CreateBuffer(desc);
                                             },
                                             [](GfxBuffer* buffer) { s_Returned.push_back(buffer); }};
        Seam<TempGeometryBufferPool>::ScopedOverride poolSeam(pool);
        // 3000 bytes are rounded up before the pool is asked, so it sees a request for 4096.
        const GeometryBufferRecord lent = AcquireTempGeometryBuffer(device, kGeometryBufferIndex, 3000);
        ASSERT_NE(nullptr, lent.buffer);
        EXPECT_EQ(std::vector<uint64_t>{4096}, s_Sizes);
        // Unlike a scratch buffer, a borrowed one arrives unmapped.
        EXPECT_EQ(nullptr, lent.mappedData);
        EXPECT_TRUE(s_Returned.empty());
        GfxDevice::SyncAtWaitPoint(4);
        // The very buffer that was lent goes back, and only at the wait point; just before it the
        // list was still empty.
        EXPECT_EQ(std::vector<GfxBuffer*>{lent.buffer}, s_Returned);
        EXPECT_EQ(0, GetTempGeometryBuffersInUse());
    }
}

TEST_F(DynamicGeometryVBOTest, CountsAboveTheChunkAreClampedAndTheNextChunksBytesStay)
{
    void* vertices = nullptr;
    void* none = nullptr;
    ASSERT_TRUE(GetDynamicVBOChunk(m_VBO, 4, 4, 0, kPrimitivePoints, &vertices, &none));
    WriteVertexIds(vertices, 4, 4, 0.0f);
    {
        LogCapture log;
        // The chunk was opened for 4 vertices, and a larger count at release must neither draw nor
        // close more than that.
        m_VBO.ReleaseChunk(8, 0);
        EXPECT_EQ(std::vector<std::string>{"DynamicVBO: 8 vertices released from a chunk of 4; only 4 are kept"}, log.Messages());
    }
    EXPECT_EQ(4u, m_VBO.GetVertexCount());
    m_VBO.DrawChunk(nullptr);
    DrawVertexChunk(4, 4, kPrimitivePoints, 10.0f);
    ASSERT_EQ(2u, m_Device.draws.size());
    EXPECT_EQ(Range(0.0f, 4), m_Device.draws[0].vertices);
    EXPECT_EQ(Range(10.0f, 4), m_Device.draws[1].vertices);
    // The second chunk starts at vertex 4, right behind the 4 that were reserved, so the count of
    // 8 has not moved it.
    EXPECT_EQ(4, m_Device.draws[1].range.firstVertex);
    GeometryTestDevice::Buffer& buffer = GeometryTestDevice::AsBuffer(m_Device.draws[0].vertexBuffer);
    EXPECT_EQ((std::vector<uint64_t>{16, 16}), buffer.ends) << "each write ends over the 16 bytes it opened";
    // Reads the buffer itself and not the draws: 8 floats cover both chunks, so an overrun of the
    // first into the second would show.
    float stored[8];
    std::memcpy(stored, buffer.bytes.data(), sizeof(stored));
    EXPECT_EQ(Range(0.0f, 4), std::vector<float>(stored, stored + 4));
    EXPECT_EQ(Range(10.0f, 4), std::vector<float>(stored + 4, stored + 8));

    // Indices likewise, for plain and for quad chunks (whose conversion
    // would read past the caller's indices).
    struct Case
    {
        int topology;
        uint32_t maxIndices;
        uint32_t released;
        uint32_t kept;
    };
    // The clamp works on the caller's indices, before any conversion: 9 become 6 for triangles,
    // while 8 for quads become 4, one quad, which then counts as 6.
    const Case cases[] = {{kPrimitiveTriangles, 6, 9, 6}, {kPrimitiveQuads, 4, 8, 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.topology);
        void* vertices = nullptr;
        void* indices = nullptr;
        ASSERT_TRUE(GetDynamicVBOChunk(m_VBO, 4, 4, c.maxIndices, c.topology, &vertices, &indices));
        WriteVertexIds(vertices, 4, 4, 0.0f);
        const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
        const uint16_t quad[4] = {0, 1, 2, 3};
        // Copies only as many indices as the chunk was opened for: 12 bytes for triangles and 8
        // for the quad.
        std::memcpy(indices, c.topology == kPrimitiveQuads ? quad : triangles, c.maxIndices * sizeof(uint16_t));
        LogCapture indexLog;
        m_VBO.ReleaseChunk(4, c.released);
        EXPECT_EQ(1u, indexLog.Messages().size());
        EXPECT_EQ(c.kept, m_VBO.GetIndexCount());
        m_VBO.DrawChunk(nullptr);
        // Both cases end in the same list, since the single quad converts to exactly the two
        // triangles written by hand.
        EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3}), m_Device.draws.back().indices);
    }
}

TEST_F(DynamicGeometryVBOTest, NothingIsDrawnWithoutVerticesOrIndicesAndTheDefaultStreamCoversTheChunk)
{
    void* vertices = nullptr;
    void* indices = nullptr;
    struct Case
    {
        uint32_t maxIndices;
        int topology;
        uint32_t vertices;
        uint32_t indices;
    };
    // The three ways to have nothing to draw: no vertices, an indexed chunk released without
    // indices, and 3 vertices that do not complete a quad.
    const Case empty[] = {{0, kPrimitiveTriangles, 0, 0}, {3, kPrimitiveTriangles, 3, 0}, {0, kPrimitiveQuads, 3, 0}};
    for (const Case& c : empty)
    {
        ASSERT_TRUE(GetDynamicVBOChunk(m_VBO, 4, 4, c.maxIndices, c.topology, &vertices, &indices));
        m_VBO.ReleaseChunk(c.vertices, c.indices);
        m_VBO.DrawChunk(nullptr);
    }
    EXPECT_TRUE(m_Device.draws.empty());

    // From fresh buffers, a declaration reading stream 1 gets the default
    // stream for every vertex up to the chunk's end.
    DestroyGeometryBuffers();
    VertexChannelsInfo channels{};
    channels.channels[0] = ChannelInfo{0, 0, 0, 3};
    // The first field names stream 1, while the chunk supplies only one stream, so the device has
    // to be given the default stream for it.
    channels.channels[2] = ChannelInfo{1, 8, 2, 4};
    VertexDeclaration declaration(channels);
    DrawVertexChunk(4, 5, kPrimitiveTriangles, 0.0f);
    ASSERT_TRUE(GetDynamicVBOChunk(m_VBO, 4, 6, 0, kPrimitiveTriangles, &vertices, &indices));
    m_VBO.ReleaseChunk(6, 0);
    m_VBO.DrawChunk(&declaration);
    EXPECT_EQ(2, m_Device.draws.back().streamCount);
    // The second chunk starts at vertex 5 of the same buffer and has 6 vertices. The default
    // stream is read with the same vertex numbers, so it must reach 11 and not just 6.
    EXPECT_EQ(5 + 6u, m_Device.defaultStreamVertices);
    EXPECT_EQ(1, m_Device.draws.front().streamCount);
}

TEST_F(DynamicGeometryVBOTest, AFailedWriteLeavesNoChunkAndNothingOpen)
{
    // Makes the device refuse writes, so the failure comes while the chunk is being opened.
    m_Device.failWrites = true;
    void* vertices = reinterpret_cast<void*>(1);
    void* indices = reinterpret_cast<void*>(1);
    // The dummies above must be replaced by null, so a caller cannot go on writing through a stale
    // pointer.
    EXPECT_FALSE(GetDynamicVBOChunk(m_VBO, 4, 4, 6, kPrimitiveTriangles, &vertices, &indices));
    EXPECT_EQ(nullptr, vertices);
    EXPECT_EQ(nullptr, indices);
    EXPECT_EQ(-1, m_VBO.GetTopology());
    m_VBO.DrawChunk(nullptr);
    EXPECT_TRUE(m_Device.draws.empty());
    // With writes working again, the same VBO must serve a chunk as usual, which shows that the
    // failure left nothing half open.
    m_Device.failWrites = false;
    DrawVertexChunk(4, 3, kPrimitiveTriangles, 1.0f);
    EXPECT_EQ(Range(1.0f, 3), m_Device.draws.back().vertices);
}
} // namespace

namespace
{
// The mesh class goes before the device at shut-down: the device's buffer is
// freed while its release is installed, not kept (or leaked) past it.
TEST(DynamicGeometryShutDownTest, UninstallingTheMakerFreesTheDevicesBuffer)
{
    GeometryTestDevice device;
    ScopedDynamicGeometry geometry(device);
    // Asks for the device's buffer first, so that there is one to free when the maker is
    // uninstalled.
    ASSERT_NE(device.GetDynamicVBO(), nullptr);
    EXPECT_NE(GetGfxDeviceServices().immediateVertexDeclaration, nullptr) << "immediate-mode draws get their declaration";
    UninstallDynamicGeometry();
    EXPECT_EQ(device.GetDynamicVBO(), nullptr) << "no buffer of an uninstalled maker";
    EXPECT_EQ(GetGfxDeviceServices().immediateVertexDeclaration, nullptr);
}
} // namespace

namespace
{
// The threads' buffers go with the maker, through the device that made them:
// the device's destruction no longer reaches them, and a next device would
// otherwise be handed a buffer of this one.
TEST(DynamicGeometryShutDownTest, UninstallingTheMakerFreesTheThreadBuffersAndTheNextDeviceMakesItsOwn)
{
    GeometryTestDevice first;
    GfxBuffer* firstBuffer = nullptr;
    {
        ScopedDynamicGeometry geometry(first);
        // One reservation of each kind fills both slots, so the count of 2 deletions below covers
        // vertices and indices.
        firstBuffer = AcquireThreadGeometryBuffer(first, kGeometryBufferVertex, 100, 1).buffer;
        ASSERT_NE(nullptr, firstBuffer);
        ASSERT_NE(nullptr, AcquireThreadGeometryBuffer(first, kGeometryBufferIndex, 100, 2).buffer);
        UninstallDynamicGeometry();
        EXPECT_EQ(2, first.deleted) << "both thread buffers deleted through their device";
        // The thread's own record stays; only its slots are emptied. A buffer pointer left there
        // would be handed to the next device.
        ASSERT_NE(nullptr, GetThreadGeometryBuffers());
        EXPECT_EQ(nullptr, GetThreadGeometryBuffers()->slots[0].buffer);
        EXPECT_EQ(nullptr, GetThreadGeometryBuffers()->slots[1].buffer);

        GeometryTestDevice second;
        // The second device has to be the current one before the maker is installed again, since
        // the uninstall above removed it.
        SetGfxDevice(&second);
        InstallDynamicGeometry();
        const GeometryBufferRecord record = AcquireThreadGeometryBuffer(second, kGeometryBufferVertex, 100, 1);
        EXPECT_EQ(1, second.created) << "the next device reserves in a buffer of its own";
        EXPECT_NE(nullptr, record.buffer);
        // Uninstalled while the second device still exists, because its buffer has to be deleted
        // through it.
        UninstallDynamicGeometry();
        EXPECT_EQ(1, second.deleted);
        // Puts the first device back before the second one goes out of scope at the end of this
        // block, so the current device does not point to a destroyed object.
        SetGfxDevice(&first);
    }
}
} // namespace

namespace
{
// A device that stands for a back end behind it: it hands the back end to
// the calling thread between the two calls.
class AccessCountingDevice : public GeometryTestDevice
{
public:
    // Counts instead of handing anything over, so a test can see how often access was taken and
    // whether it was given back.
    void BeginThreadAccess() override { ++begins; }
    void EndThreadAccess() override { ++ends; }
    int begins = 0;
    int ends = 0;
};

// Behind a device client the back end's buffer goes too, with the back end
// taken from the render thread for it.
TEST(DynamicGeometryShutDownTest, UninstallingTheMakerFreesTheBackEndsBufferBehindTheDevice)
{
    AccessCountingDevice device;
    GeometryTestDevice backend;
    ScopedDynamicGeometry geometry(device);
    // The back end is a global setting and the one installed here is a local object, so the
    // earlier value is kept and restored at the end.
    GfxDevice* previousBackend = GetBackendGfxDevice();
    SetBackendGfxDevice(&backend);
    // Both devices are made to hold a buffer; otherwise the null checks after the uninstall would
    // prove nothing.
    ASSERT_NE(device.GetDynamicVBO(), nullptr);
    ASSERT_NE(backend.GetDynamicVBO(), nullptr);
    UninstallDynamicGeometry();
    EXPECT_EQ(device.GetDynamicVBO(), nullptr);
    EXPECT_EQ(backend.GetDynamicVBO(), nullptr);
    // Exactly one begin and one end: access is taken once for the release, and the render thread
    // gets the back end again.
    EXPECT_EQ(device.begins, 1);
    EXPECT_EQ(device.ends, 1);
    SetBackendGfxDevice(previousBackend);
}
} // namespace
