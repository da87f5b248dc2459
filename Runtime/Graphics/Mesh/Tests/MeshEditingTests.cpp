/*
 * Exercises the editing side of Mesh: vertices, channels, indices, sub-mesh counts, bounds, bone
 * weights and clearing. Tests usually set vertices first, because the index and channel setters
 * check their input against the vertex count, and then read the stored data back. Refused edits
 * are checked twice, by the single log entry they leave and by the state they must not change.
 * Where a test needs a state such as 32-bit indices, bind poses or blend shapes, it writes to the
 * mesh's data directly, and any derived value then has to be refreshed by a later call.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"

namespace
{
// Vertex i sits at (i, i % 2, 0), so the x coordinate names the vertex and bounds can be worked
// out by hand: vertices 5 to 7 span x 5 to 7 and y 0 to 1.
std::vector<Vector3f> Grid(uint32_t count)
{
    std::vector<Vector3f> positions;
    for (uint32_t i = 0; i < count; ++i)
        positions.push_back(Vector3f(static_cast<float>(i), static_cast<float>(i % 2), 0.0f));
    return positions;
}

// Turns the engine's array into a standard vector so that it can be compared with a literal list
// in one check.
std::vector<int32_t> ToVector(const dynamic_array<int32_t>& list)
{
    return std::vector<int32_t>(list.begin(), list.end());
}

// Sets indices and expects success.
void SetIndicesOk(Mesh& mesh, std::vector<uint32_t> indices, uint32_t subMesh = 0, int topology = kPrimitiveTriangles,
                  uint32_t baseVertex = 0)
{
    // A failed ASSERT leaves only this helper, not the calling test, so the test goes on with the
    // mesh as it was and later checks may fail too.
    ASSERT_TRUE(mesh.SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), subMesh, topology, true, baseVertex));
}

// Requires exactly one entry, so a second message fails the test as well. The size is asserted
// first because entries[0] would not exist in an empty log.
void ExpectOneError(const MeshLogCapture& log, const std::string& message, const Mesh& mesh)
{
    const std::vector<MeshLogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(1u, entries.size()) << message;
    EXPECT_EQ(message, entries[0].message);
    EXPECT_EQ(mesh.GetInstanceID(), entries[0].instanceID);
}

// Counts bounds notifications that reach the mesh's intermediate users, a route separate from the
// messages a MeshTestUser writes to its journal.
class BoundsListener : public MeshIntermediateUser
{
public:
    void OnMeshDestroyed(Mesh&) override {}
    void OnMeshBoundsChanged(Mesh&) override { ++count; }
    int count = 0;
};
} // namespace

TEST_F(MeshTest, SetVerticesRefusesToDropReferencedVertices)
{
    Mesh& mesh = NewMesh();
    const std::vector<Vector3f> eight = Grid(8);
    mesh.SetVertices(eight.data(), 8);
    // Index 6 is the highest one used, so the mesh needs at least seven vertices. Four are refused
    // and the count stays at eight.
    SetIndicesOk(mesh, {0, 6, 1});
    {
        MeshLogCapture log;
        const std::vector<Vector3f> four = Grid(4);
        mesh.SetVertices(four.data(), 4);
        ExpectOneError(log, "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array.",
                       mesh);
    }
    EXPECT_EQ(8u, mesh.GetVertexCount());

    // Without indices nothing refers to the dropped vertices, so shrinking is allowed. Vertices 0
    // to 3 span x 0 to 3 and y 0 to 1, which makes centre and extent both (1.5, 0.5, 0).
    Mesh& free = NewMesh();
    free.SetVertices(eight.data(), 8);
    const std::vector<Vector3f> four = Grid(4);
    free.SetVertices(four.data(), 4);
    EXPECT_EQ(4u, free.GetVertexCount());
    EXPECT_EQ(Vector3f(1.5f, 0.5f, 0.0f), free.GetLocalAABB().GetCenter());
    EXPECT_EQ(Vector3f(1.5f, 0.5f, 0.0f), free.GetLocalAABB().GetExtent());
}

TEST_F(MeshTest, GrowingFillsNewColoursWhiteAndOtherChannelsZero)
{
    Mesh& mesh = NewMesh();
    const std::vector<Vector3f> three = Grid(3);
    mesh.SetVertices(three.data(), 3);
    const ColorRGBA32 colors[3] = {ColorRGBA32(1, 2, 3, 4), ColorRGBA32(5, 6, 7, 8), ColorRGBA32(9, 10, 11, 12)};
    mesh.SetColors32(colors, 3);
    const Vector3f normals[3] = {Vector3f(0, 0, 1), Vector3f(0, 1, 0), Vector3f(1, 0, 0)};
    mesh.SetNormals(normals, 3);
    const float uvs[6] = {1, 2, 3, 4, 5, 6};
    mesh.SetUVs(0, uvs, 3, 2);

    // Vertices 0 to 2 must keep their colours and UVs; 3 and 4 are new and get the fill values.
    const std::vector<Vector3f> five = Grid(5);
    mesh.SetVertices(five.data(), 5);
    ASSERT_EQ(5u, mesh.GetVertexCount());
    ColorRGBA32 readColors[5];
    mesh.ExtractColorArray32(readColors);
    EXPECT_EQ(ColorRGBA32(5, 6, 7, 8), readColors[1]);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), readColors[3]);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), readColors[4]);
    // Two floats per vertex: element 5 is the second component of vertex 2 and must survive, while
    // elements 6 to 9 belong to the new vertices 3 and 4.
    float readUvs[10];
    mesh.ExtractUvArray(0, 2, readUvs);
    EXPECT_FLOAT_EQ(6.0f, readUvs[5]);
    EXPECT_FLOAT_EQ(0.0f, readUvs[6]);
    EXPECT_FLOAT_EQ(0.0f, readUvs[9]);
    ColorRGBAf floats[5];
    mesh.ExtractColorArray(floats);
    // Byte colours read as floats are divided by 255, so red 5 becomes 5/255 and the white fill
    // gives an alpha of 1.
    EXPECT_FLOAT_EQ(5.0f / 255.0f, floats[1].r);
    EXPECT_FLOAT_EQ(1.0f, floats[4].a);
}

TEST_F(MeshTest, ExtractingFromAMeshWithoutVerticesAcceptsANullArray)
{
    Mesh& mesh = NewMesh();
    ASSERT_EQ(0u, mesh.GetVertexCount());
    // A caller sizes the array by the vertex count, so it may hand in null.
    mesh.ExtractVertexArray(nullptr);
    mesh.ExtractColorArray32(nullptr);
    mesh.ExtractColorArray(nullptr);
    mesh.ExtractUvArray(0, 2, nullptr);
    // Getting here without touching the null array is the main check; the count confirms that
    // reading added no vertices.
    EXPECT_EQ(0u, mesh.GetVertexCount());
}

TEST_F(MeshTest, ChannelSettersRefuseOtherCountsWithTheChannelName)
{
    Mesh& mesh = NewMesh("Named");
    const std::vector<Vector3f> four = Grid(4);
    mesh.SetVertices(four.data(), 4);
    const Vector3f normals[4] = {};
    mesh.SetNormals(normals, 4);
    // Twenty floats cover the largest array described below, five colours of four floats.
    const float values[20] = {};
    struct Case
    {
        const char* name;
        std::function<void()> call;
        const char* channelName;
    };
    // Counts both below and above the four vertices are tried. UV sets are passed from zero but
    // named from one in the message, so set 1 is reported as "uv2" and set 7 as "uv8".
    const Case cases[] = {
        {"normals", [&] { mesh.SetNormals(normals, 3); }, "normals"},
        {"uv2", [&] { mesh.SetUVs(1, values, 5, 2); }, "uv2"},
        {"uv8", [&] { mesh.SetUVs(7, values, 3, 4); }, "uv8"},
        {"colours", [&] { mesh.SetColors(reinterpret_cast<const ColorRGBAf*>(values), 5); }, "colors"},
        {"tangents", [&] { mesh.SetTangents(reinterpret_cast<const Vector4f*>(values), 2); }, "tangents"},
    };
    for (const Case& c : cases)
    {
        MeshLogCapture log;
        c.call();
        ExpectOneError(log,
                       std::string("Mesh.") + c.channelName +
                           " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
                       mesh);
    }
    // A refused call neither removes a channel that was there, as with the normals, nor creates
    // one that was not, as with the second UV set.
    EXPECT_TRUE(mesh.GetVertexData().HasChannel(kVertexChannelNormal));
    EXPECT_FALSE(mesh.GetVertexData().HasChannel(kVertexChannelTexCoord1));

    // A UV set of 8 or a dimension of 5 is ignored without a message, unlike a wrong count, and no
    // channel appears.
    MeshLogCapture log;
    mesh.SetUVs(8, values, 4, 2);
    mesh.SetUVs(0, values, 4, 5);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_FALSE(mesh.GetVertexData().HasChannel(kVertexChannelTexCoord0));
    // Null with a count of zero removes the channel; it is not treated as a mismatch with the four
    // vertices.
    mesh.SetNormals(nullptr, 0);
    EXPECT_FALSE(mesh.GetVertexData().HasChannel(kVertexChannelNormal));
}

TEST_F(MeshTest, SetIndicesRefusalsInOrderChangeNothing)
{
    Mesh& mesh = NewMesh();
    const std::vector<Vector3f> four = Grid(4);
    mesh.SetVertices(four.data(), 4);
    SetIndicesOk(mesh, {0, 1, 2});
    const uint32_t seven[7] = {0, 1, 2, 3, 0, 1, 2};
    const uint32_t outside[3] = {0, 1, 4};
    const uint32_t wrapping[3] = {1, 2, 3}; // plus 0xFFFFFFFF wraps below 4 in 32 bits
    struct Case
    {
        const uint32_t* indices;
        uint32_t count;
        uint32_t subMesh;
        int topology;
        uint32_t baseVertex;
        const char* message;
    };
    // The first three cases break more than one rule, so their messages fix the order of the
    // checks: null array, sub-mesh index, multiple of 3, then vertex range. The fifth case is out
    // of range only through its base vertex, as its highest index 3 plus 1 gives 4 with four
    // vertices.
    const Case cases[] = {
        {nullptr, 3, 5, kPrimitiveTriangles, 0, "failed setting triangles. triangles is NULL"},
        {seven, 7, 1, kPrimitiveTriangles, 0, "Failed setting triangles. Submesh index is out of bounds."},
        {seven, 7, 0, kPrimitiveTriangles, 9,
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {outside, 3, 0, kPrimitiveTriangles, 0,
         "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 4"},
        {seven, 6, 0, kPrimitiveTriangles, 1,
         "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 6, VertexCount: 4"},
        {wrapping, 3, 0, kPrimitiveTriangles, 0xFFFFFFFFu,
         "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 4"},
    };
    for (const Case& c : cases)
    {
        MeshLogCapture log;
        EXPECT_FALSE(mesh.SetIndices(c.indices, c.count, c.subMesh, c.topology, true, c.baseVertex)) << c.message;
        ExpectOneError(log, c.message, mesh);
        // The buffer size is in bytes: the three 16-bit indices from the first call take six.
        EXPECT_EQ(6u, mesh.GetIndexBuffer().size());
        EXPECT_EQ(3u, mesh.GetSubMesh(0).indexCount);
        EXPECT_EQ(0u, mesh.GetSubMesh(0).baseVertex);
    }
    // The multiple-of-3 rule belongs to triangles. The same seven indices are accepted as lines,
    // even though they do not pair up.
    EXPECT_TRUE(mesh.SetIndices(seven, 7, 0, kPrimitiveLines, true, 0));
    EXPECT_EQ(kPrimitiveLines, mesh.GetSubMesh(0).topology);
}

TEST_F(MeshTest, SixteenBitIndicesAboveTheRangeAreRefused)
{
    Mesh& mesh = NewMesh();
    // With 70001 vertices, index 70000 is a valid vertex, so the 16-bit limit is the only reason
    // left to refuse it.
    const std::vector<Vector3f> many = Grid(70001);
    mesh.SetVertices(many.data(), 70001);
    SetIndicesOk(mesh, {0, 1, 2});
    const uint32_t high[3] = {0, 1, 70000};
    {
        MeshLogCapture log;
        EXPECT_FALSE(mesh.SetIndices(high, 3, 0, kPrimitiveTriangles, true, 0));
        ExpectOneError(log, "Failed setting triangles. Some indices are above 65535 and the mesh uses 16-bit indices. IndexCount: 3", mesh);
    }
    // The refused call must leave the earlier indices in place.
    dynamic_array<int32_t> list;
    mesh.GetIndices(list, 0, false);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), ToVector(list));

    Mesh& wide = NewMesh();
    wide.SetVertices(many.data(), 70001);
    // The format is switched directly in the shared data, and the buffer is emptied with it so
    // that no two-byte indices can be read as four-byte ones.
    wide.GetSharedMeshData().m_IndexFormat = kIndexFormatUInt32;
    wide.GetSharedMeshData().m_IndexBuffer.clear();
    EXPECT_TRUE(wide.SetIndices(high, 3, 0, kPrimitiveTriangles, true, 0));
    wide.GetIndices(list, 0, false);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 70000}), ToVector(list));
    // vertexCount is the span from the lowest to the highest index, not the number of distinct
    // vertices: 70000 - 0 + 1 = 70001 for three indices.
    EXPECT_EQ(70001u, wide.GetSubMesh(0).vertexCount);
}

TEST_F(MeshTest, CheckIndicesBelowAddsBaseVertexWithoutWrapping)
{
    Mesh& mesh = NewMesh();
    const std::vector<Vector3f> four = Grid(4);
    mesh.SetVertices(four.data(), 4);
    SetIndicesOk(mesh, {1, 2, 3});
    // The limit is exclusive: the highest index, 3, is below 4 but not below 3.
    EXPECT_TRUE(mesh.CheckIndicesBelow(4));
    EXPECT_FALSE(mesh.CheckIndicesBelow(3));
    // In 32 bits, 1, 2 and 3 plus this base would wrap to 0, 1 and 2 and pass as valid. The
    // refusal shows that the sum is compared without wrapping.
    mesh.GetSharedMeshData().m_SubMeshes[0].baseVertex = 0xFFFFFFFFu;
    EXPECT_FALSE(mesh.CheckIndicesBelow(4));
}

TEST_F(MeshTest, ShrinkingASubMeshMovesTheNextOneDown)
{
    Mesh& mesh = NewMesh();
    const std::vector<Vector3f> eight = Grid(8);
    mesh.SetVertices(eight.data(), 8);
    mesh.SetSubMeshCount(2, false);
    // Six 16-bit indices take 12 bytes, which is where sub-mesh 1 then has to start.
    SetIndicesOk(mesh, {0, 1, 2, 2, 1, 3});
    SetIndicesOk(mesh, {4, 5, 6}, 1, kPrimitiveTriangles, 1);
    EXPECT_EQ(12u, mesh.GetSubMesh(1).firstByte);
    EXPECT_EQ(3u, mesh.GetSubMesh(1).vertexCount);

    // Three indices instead of six free 6 bytes, so the start of sub-mesh 1 drops from 12 to 6 and
    // its indices must move with it. Sub-mesh 0 now uses vertices 1 to 3.
    SetIndicesOk(mesh, {3, 2, 1});
    EXPECT_EQ(6u, mesh.GetSubMesh(1).firstByte);
    EXPECT_EQ(1u, mesh.GetSubMesh(0).firstVertex);
    EXPECT_EQ(3u, mesh.GetSubMesh(0).vertexCount);
    dynamic_array<int32_t> list;
    mesh.GetIndices(list, 1, false);
    EXPECT_EQ((std::vector<int32_t>{4, 5, 6}), ToVector(list));
    // Passing true adds the base vertex 1 to each returned index; the stored values remain 4, 5
    // and 6.
    mesh.GetIndices(list, 1, true);
    EXPECT_EQ((std::vector<int32_t>{5, 6, 7}), ToVector(list));
    // firstVertex is kept without the base vertex, so it is 4 although the first vertex drawn is
    // 5.
    EXPECT_EQ(4u, mesh.GetSubMesh(1).firstVertex);
    EXPECT_EQ(3u, mesh.GetSubMesh(1).vertexCount);
    // Sub-mesh bounds use the base vertex: vertices 5 to 7.
    EXPECT_EQ(Vector3f(6.0f, 0.5f, 0.0f), mesh.GetSubMesh(1).localAABB.GetCenter());
}

TEST_F(MeshTest, EmptyIndexListsOnAnEmptyIndexBufferLeaveEmptySubMeshes)
{
    Mesh& mesh = NewMesh();
    const std::vector<Vector3f> four = Grid(4);
    mesh.SetVertices(four.data(), 4);
    mesh.SetSubMeshCount(2, false);
    // No indices at all: the buffer has no storage yet.
    ASSERT_TRUE(mesh.SetIndices(nullptr, 0, 0, kPrimitiveTriangles, true, 0));
    // Sub-mesh 0 takes no bytes, so sub-mesh 1 also starts at byte 0 and its three indices make up
    // the whole 6-byte buffer.
    SetIndicesOk(mesh, {0, 1, 2}, 1);
    EXPECT_EQ(0u, mesh.GetSubMesh(0).indexCount);
    EXPECT_EQ(0u, mesh.GetSubMesh(1).firstByte);
    EXPECT_EQ(3u, mesh.GetSubMesh(1).indexCount);
    EXPECT_EQ(6u, mesh.GetIndexBuffer().size());
}

TEST_F(MeshTest, TrianglesOfQuadsStripsAndOtherTopologies)
{
    Mesh& mesh = NewMesh();
    const std::vector<Vector3f> eight = Grid(8);
    mesh.SetVertices(eight.data(), 8);
    mesh.SetSubMeshCount(5, false);
    // Five indices hold one whole quad. It is split into (0, 1, 2) and (0, 2, 3), and the leftover
    // index 4 is dropped when triangles are read.
    SetIndicesOk(mesh, {0, 1, 2, 3, 4}, 0, kPrimitiveQuads);
    // Every second strip triangle has its first two indices swapped to keep the winding, so (1, 2,
    // 3) is read as (2, 1, 3). The base vertex 2 shows up when it is asked for.
    SetIndicesOk(mesh, {0, 1, 2, 3}, 1, kPrimitiveTriangleStrip, 2);
    // The first triangle (0, 0, 1) is degenerate and left out, but it still counts for the
    // winding: (0, 1, 2) is second in the strip and comes out as (1, 0, 2).
    SetIndicesOk(mesh, {0, 0, 1, 2}, 2, kPrimitiveTriangleStrip);
    SetIndicesOk(mesh, {0, 1}, 3, kPrimitiveLines);
    SetIndicesOk(mesh, {5, 6, 7}, 4, kPrimitiveTriangles);

    dynamic_array<int32_t> list;
    mesh.GetTriangles(list, 0, false);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 0, 2, 3}), ToVector(list));
    mesh.GetTriangles(list, 1, false);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 2, 1, 3}), ToVector(list));
    mesh.GetTriangles(list, 1, true);
    EXPECT_EQ((std::vector<int32_t>{2, 3, 4, 4, 3, 5}), ToVector(list));
    mesh.GetTriangles(list, 2, false);
    EXPECT_EQ((std::vector<int32_t>{1, 0, 2}), ToVector(list));
    {
        MeshLogCapture log;
        // The list still holds the previous result here, so the check for an empty list shows that
        // a failed read clears it.
        mesh.GetTriangles(list, 3, false);
        ExpectOneError(log, "Failed getting triangles. Submesh topology is lines or points.", mesh);
        EXPECT_TRUE(list.empty());
    }
    {
        MeshLogCapture log;
        mesh.GetTriangles(list, 5, false);
        ExpectOneError(log, "Failed getting triangles. Submesh index is out of bounds.", mesh);
    }
    {
        MeshLogCapture log;
        mesh.GetIndices(list, 5, false);
        ExpectOneError(log, "Failed getting indices. Submesh index is out of bounds.", mesh);
    }
    {
        MeshLogCapture log;
        // The form without a sub-mesh joins the triangles of the whole mesh with base vertices
        // added, which is why the strip of sub-mesh 1 appears as 2, 3, 4, 4, 3, 5. The lines are
        // reported and skipped, and sub-mesh 4 after them is still included.
        mesh.GetTriangles(list);
        ExpectOneError(log, "Failed getting triangles. Submesh topology is lines or points.", mesh);
        EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 0, 2, 3, 2, 3, 4, 4, 3, 5, 1, 0, 2, 5, 6, 7}), ToVector(list));
    }
    // Reading plain indices has no topology rule, so the lines that GetTriangles refuses can be
    // read here.
    mesh.GetIndices(list, 3, false);
    EXPECT_EQ((std::vector<int32_t>{0, 1}), ToVector(list));
}

TEST_F(MeshTest, SubMeshCountAppendsAtTheEndAndCutsTheIndexBuffer)
{
    for (int format : {kIndexFormatUInt16, kIndexFormatUInt32})
    {
        Mesh& mesh = NewMesh();
        MeshTestUser& user = NewUser(mesh);
        const std::vector<Vector3f> four = Grid(4);
        mesh.SetVertices(four.data(), 4);
        // Set before the first indices are stored, so the buffer is written in this format from
        // the start.
        mesh.GetSharedMeshData().m_IndexFormat = format;
        SetIndicesOk(mesh, {0, 1, 2, 2, 1, 3});
        // Flags are noted and the journal emptied here, so the checks below show that adding empty
        // sub-meshes neither marks data dirty nor notifies users.
        const uint8_t dirty = mesh.GetDirtyFlags();
        user.journal.clear();

        mesh.SetSubMeshCount(3, false);
        ASSERT_EQ(3u, mesh.GetSubMeshCount());
        // Six indices take 12 bytes at 16 bits and 24 at 32 bits. New sub-meshes start at that
        // end, not at byte 0.
        const uint32_t end = format == kIndexFormatUInt16 ? 12u : 24u;
        EXPECT_EQ(end, mesh.GetSubMesh(1).firstByte);
        EXPECT_EQ(end, mesh.GetSubMesh(2).firstByte);
        EXPECT_EQ(kPrimitiveTriangles, mesh.GetSubMesh(2).topology);
        EXPECT_TRUE(user.journal.empty());
        EXPECT_EQ(dirty, mesh.GetDirtyFlags());

        // Sub-mesh 2 gets indices of its own, so removing it has to cut them off and bring the
        // buffer back to its earlier size.
        SetIndicesOk(mesh, {3, 2, 1}, 2);
        mesh.SetSubMeshCount(2, false);
        EXPECT_EQ(end, mesh.GetIndexBuffer().size());
        mesh.SetSubMeshCount(0, false);
        EXPECT_EQ(0u, mesh.GetSubMeshCount());
        EXPECT_TRUE(mesh.GetIndexBuffer().empty());
    }
}

TEST_F(MeshTest, BoundsIncludeBlendShapeTargetsButSubMeshBoundsDoNot)
{
    Mesh& mesh = NewMesh();
    MeshTestUser& user = NewUser(mesh);
    BoundsListener listener;
    mesh.GetIntermediateUsers().push_back(listener);
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0)};
    mesh.SetVertices(positions, 3);
    SetIndicesOk(mesh, {0, 1, 2});
    // The order of the messages is checked as well as their number. The two bounds messages match
    // the two calls counted by the listener.
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMesh@TestMesh", "OnDidModifyMeshBounds@TestMesh", "OnDidModifyMeshBounds@TestMesh",
                                        "OnDidModifyMesh@TestMesh"}),
              user.journal);
    EXPECT_EQ(2, listener.count);

    // The blend shape entry is an offset, not a position: vertex 1 moves from (2, 0, 0) to (5, 0,
    // -4). Mesh bounds then span x 0 to 5, y 0 to 2 and z -4 to 0, giving the centre (2.5, 1, -2).
    BlendShapeVertex moved{};
    moved.index = 1;
    moved.vertex = Vector3f(3, 0, -4);
    mesh.GetBlendShapeData().vertices.push_back(moved);
    // Adding the entry directly to the data does not update the bounds, so they are recalculated
    // explicitly.
    mesh.RecalculateBounds();
    EXPECT_EQ(Vector3f(2.5f, 1.0f, -2.0f), mesh.GetLocalAABB().GetCenter());
    EXPECT_EQ(Vector3f(2.5f, 1.0f, 2.0f), mesh.GetLocalAABB().GetExtent());
    // The sub-mesh box still covers just the unmoved triangle, x and y from 0 to 2.
    EXPECT_EQ(Vector3f(1.0f, 1.0f, 0.0f), mesh.GetSubMesh(0).localAABB.GetCenter());
    EXPECT_EQ(3, listener.count);
    // The listener is a local object, so it leaves the mesh's list before it goes out of scope.
    listener.RemoveFromList();
}

TEST_F(MeshTest, ClearKeepsBindPosesAndOptionallyTheLayout)
{
    for (bool keepLayout : {false, true})
    {
        Mesh& mesh = NewMesh();
        MeshTestUser& user = NewUser(mesh);
        const std::vector<Vector3f> four = Grid(4);
        mesh.SetVertices(four.data(), 4);
        const Vector3f normals[4] = {};
        mesh.SetNormals(normals, 4);
        SetIndicesOk(mesh, {0, 1, 2});
        mesh.GetSharedMeshData().m_BindPose.push_back(Matrix4x4f::identity);
        mesh.GetBlendShapeData().vertices.push_back(BlendShapeVertex{});
        // Resets what the set-up calls marked, so the flags checked below must come from Clear
        // itself.
        mesh.ClearDirtyFlags(Mesh::kDirtyVertexData | Mesh::kDirtyIndexData);
        user.journal.clear();

        mesh.Clear(keepLayout);
        EXPECT_EQ(0u, mesh.GetVertexCount());
        // Mask 3 holds the bits of the two channels set above, positions and normals. With the
        // layout kept, the channels stay although there are no vertices.
        EXPECT_EQ(keepLayout ? 3u : 0u, mesh.GetVertexData().GetChannelMask()) << keepLayout;
        // Clear leaves one empty sub-mesh rather than none, so indices can be set on sub-mesh 0
        // again right away.
        ASSERT_EQ(1u, mesh.GetSubMeshCount());
        EXPECT_EQ(0u, mesh.GetSubMesh(0).indexCount);
        EXPECT_TRUE(mesh.GetIndexBuffer().empty());
        EXPECT_TRUE(mesh.GetBlendShapeData().vertices.empty());
        EXPECT_EQ(1u, mesh.GetBindPoses().size());
        EXPECT_EQ(Mesh::kDirtyVertexData | Mesh::kDirtyIndexData, mesh.GetDirtyFlags());
        EXPECT_EQ((std::vector<std::string>{"OnDidModifyMesh@TestMesh"}), user.journal);
    }
}

TEST_F(MeshTest, BoneWeightsOfAnotherCountAreRefused)
{
    Mesh& mesh = NewMesh();
    const std::vector<Vector3f> four = Grid(4);
    mesh.SetVertices(four.data(), 4);
    const BoneWeights4 weights[3] = {};
    MeshLogCapture log;
    mesh.SetBoneWeights(weights, 3);
    ExpectOneError(log, "Mesh.blend weights is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.", mesh);
    // The check on the count comes before the layout changes, so a refused call adds no weights
    // channel.
    EXPECT_FALSE(mesh.GetVertexData().HasChannel(kVertexChannelBlendWeights));
}

TEST_F(MeshTest, BoneWeightsUseTheSkinningLayout)
{
    Mesh& mesh = NewMesh();
    const std::vector<Vector3f> three = Grid(3);
    mesh.SetVertices(three.data(), 3);
    const ColorRGBA32 colors[3] = {};
    mesh.SetColors32(colors, 3);
    const BoneWeights4 weights[3] = {{{0.5f, 0.5f, 0, 0}, {1, 2, 0, 0}}, {{1, 0, 0, 0}, {2, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}};
    mesh.SetBoneWeights(weights, 3);
    const VertexData& data = mesh.GetVertexData();
    // Positions, colours and skin weights end up in three separate streams. The 32-byte stride of
    // the last is four 4-byte weights followed by four 4-byte bone indices.
    EXPECT_EQ(0, data.GetChannel(kVertexChannelPosition).stream);
    EXPECT_EQ(1, data.GetChannel(kVertexChannelColor).stream);
    EXPECT_EQ(2, data.GetChannel(kVertexChannelBlendWeights).stream);
    EXPECT_EQ(32u, data.GetStream(2).stride);
    EXPECT_TRUE(mesh.HasBoneIndices());
    // The argument is a number of bones, so the highest index, 2, is valid for three bones but not
    // for two.
    EXPECT_TRUE(mesh.VerifyBoneIndices(3));
    EXPECT_EQ(2, mesh.GetMaxBoneIndex());
    EXPECT_FALSE(mesh.VerifyBoneIndices(2));

    // Null with a count of zero removes the skinning data, and -1 then stands for a mesh without
    // bone indices.
    mesh.SetBoneWeights(nullptr, 0);
    EXPECT_FALSE(mesh.HasBoneIndices());
    EXPECT_EQ(-1, mesh.GetMaxBoneIndex());
}

TEST_F(MeshTest, CachedBonesBoundsWithAndWithoutBlendShapes)
{
    Mesh& mesh = NewMesh();
    const Vector3f positions[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    mesh.SetVertices(positions, 3);
    // Vertex 0 belongs to bone 0, vertex 1 to both bones and vertex 2 to bone 1. Vertex 2 also
    // names bone 0 with weight 0, which must not count: bone 0 keeps a maximum z of 0.
    const BoneWeights4 weights[3] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}}, {{0, 1, 0, 0}, {0, 1, 0, 0}}};
    mesh.SetBoneWeights(weights, 3);
    Matrix4x4f shifted = Matrix4x4f::identity;
    shifted.SetTranslate(Vector3f(10, 0, 0));
    mesh.GetSharedMeshData().m_BindPose.push_back(Matrix4x4f::identity);
    mesh.GetSharedMeshData().m_BindPose.push_back(shifted);

    // Each box is in the space of its bind pose. Bone 1 covers vertices 1 and 2 shifted by 10 in
    // x, at (10, 1, 0) and (10, 0, 1), hence the box from (10, 0, 0) to (10, 1, 1).
    const dynamic_array<MinMaxAABB>& bones = mesh.GetCachedBonesBounds();
    ASSERT_EQ(2u, bones.size());
    EXPECT_EQ(Vector3f(0, 0, 0), bones[0].m_Min);
    EXPECT_EQ(Vector3f(1, 1, 0), bones[0].m_Max);
    EXPECT_EQ(Vector3f(10, 0, 0), bones[1].m_Min);
    EXPECT_EQ(Vector3f(10, 1, 1), bones[1].m_Max);
    // With no edit in between, a second call returns the same array.
    EXPECT_EQ(&bones, &mesh.GetCachedBonesBounds());

    // Vertex 0 is also bounded at its shaped position (1, 0, -2), which lowers the minimum z of
    // bone 0 to -2.
    BlendShapeVertex moved{};
    moved.index = 0;
    moved.vertex = Vector3f(0, 0, -2);
    mesh.GetBlendShapeData().vertices.push_back(moved);
    mesh.SetVertices(positions, 3); // a position change empties the cache
    const dynamic_array<MinMaxAABB>& shaped = mesh.GetCachedBonesBounds();
    ASSERT_EQ(2u, shaped.size());
    EXPECT_EQ(Vector3f(0, 0, -2), shaped[0].m_Min);

    // A negative bone index makes the whole result empty with one error. The maximum is then
    // reported as -2, distinct from the -1 of a mesh without bone indices.
    Mesh& bad = NewMesh();
    bad.SetVertices(positions, 3);
    const BoneWeights4 negative[3] = {{{1, 0, 0, 0}, {-1, 0, 0, 0}}, {}, {}};
    bad.SetBoneWeights(negative, 3);
    bad.GetSharedMeshData().m_BindPose.push_back(Matrix4x4f::identity);
    MeshLogCapture log;
    EXPECT_TRUE(bad.GetCachedBonesBounds().empty());
    ExpectOneError(log, "Bone index is not within the number of bones.", bad);
    EXPECT_EQ(-2, bad.GetMaxBoneIndex());
}

TEST_F(MeshTest, LargeBlendShapedMeshesBoundTheirBonesToo)
{
    // Past the stack's room the temporary arrays live in "TempAlloc" memory.
    const uint32_t count = 1000;
    Mesh& mesh = NewMesh();
    const std::vector<Vector3f> positions = Grid(count);
    mesh.SetVertices(positions.data(), count);
    std::vector<BoneWeights4> weights(count, BoneWeights4{{1, 0, 0, 0}, {0, 0, 0, 0}});
    mesh.SetBoneWeights(weights.data(), count);
    mesh.GetSharedMeshData().m_BindPose.push_back(Matrix4x4f::identity);
    BlendShapeVertex moved{};
    // The last vertex is (999, 1, 0) and moves by 5 in z. The grid is flat in z, so the 5 in the
    // box can only come from the blend shape.
    moved.index = count - 1;
    moved.vertex = Vector3f(0, 0, 5);
    mesh.GetBlendShapeData().vertices.push_back(moved);
    const dynamic_array<MinMaxAABB>& bones = mesh.GetCachedBonesBounds();
    ASSERT_EQ(1u, bones.size());
    EXPECT_EQ(Vector3f(999, 1, 5), bones[0].m_Max);
}

TEST_F(MeshTest, ResizingAndReformattingKeepContentAndSendNoMessage)
{
    Mesh& mesh = NewMesh();
    MeshTestUser& user = NewUser(mesh);
    const std::vector<Vector3f> three = Grid(3);
    mesh.SetVertices(three.data(), 3);
    user.journal.clear();

    // The small whole numbers of the grid are exact in half floats, so the positions can be
    // compared for equality after the conversion.
    mesh.SetChannelFormat(kVertexChannelPosition, kVertexFormatFloat16, 4);
    EXPECT_EQ(kVertexFormatFloat16, mesh.GetVertexData().GetChannel(kVertexChannelPosition).format);
    Vector3f read[3];
    mesh.ExtractVertexArray(read);
    EXPECT_EQ(Vector3f(2, 0, 0), read[2]);
    // Positions already exist, but asking for them again turns them back into full floats with
    // their content kept, while normals are added as a new channel.
    mesh.AddChannels(1u << kVertexChannelPosition | 1u << kVertexChannelNormal);
    EXPECT_EQ(kVertexFormatFloat, mesh.GetVertexData().GetChannel(kVertexChannelPosition).format);
    EXPECT_TRUE(mesh.GetVertexData().HasChannel(kVertexChannelNormal));
    mesh.ExtractVertexArray(read);
    EXPECT_EQ(Vector3f(1, 1, 0), read[1]);
    mesh.ResizeVertices(5, mesh.GetVertexData().GetChannelMask());
    EXPECT_EQ(5u, mesh.GetVertexCount());
    mesh.RemoveChannels(1u << kVertexChannelNormal);
    EXPECT_FALSE(mesh.GetVertexData().HasChannel(kVertexChannelNormal));
    // The journal was emptied after SetVertices, so this covers the format change, the added and
    // removed channels and the resize together.
    EXPECT_TRUE(user.journal.empty());
}

TEST_F(MeshTest, IndexBufferResizeAndSubMeshIndexData)
{
    Mesh& mesh = NewMesh();
    // The argument counts indices, not bytes: five 16-bit indices take 10 bytes.
    mesh.ResizeIndexBuffer(5);
    EXPECT_EQ(10u, mesh.GetIndexBuffer().size());
    EXPECT_EQ(mesh.GetIndexBuffer().data(), mesh.GetSubMeshIndexData(0));
    // A start equal to the buffer size leaves no byte to point at, so the answer is null, as it is
    // for sub-mesh 1, which does not exist.
    mesh.GetSharedMeshData().m_SubMeshes[0].firstByte = 10;
    EXPECT_EQ(nullptr, mesh.GetSubMeshIndexData(0));
    EXPECT_EQ(nullptr, mesh.GetSubMeshIndexData(1));
}
