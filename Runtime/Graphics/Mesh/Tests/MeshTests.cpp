/*
 * Exercises a mesh through its life: fresh state, edits, loading, collision meshes and
 * destruction. Sharing is checked by holding an extra reference to the shared record and comparing
 * addresses and reference counts after an edit or a read. GPU and collision work is replaced by
 * counting hooks, installed through scoped overrides that last until the test ends, so a hook must
 * be in place before the call that is to reach it. The hook counters are file-wide and are reset
 * at the start of the tests that use them.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"

namespace
{
const Vector3f kTrianglePositions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};

// Finds a position in the raw bytes by adding the stream's offset, the channel's offset within it,
// and one stride per vertex. With both offsets 0 and a stride of 12, vertex 1 would begin at byte
// 12. The vertex has to be in range and the data present, as neither is checked.
Vector3f PositionOf(const SharedMeshData& shared, uint32_t vertex)
{
    const VertexData& data = shared.m_VertexData;
    const ChannelInfo& channel = data.GetChannel(kVertexChannelPosition);
    Vector3f p;
    std::memcpy(&p, data.GetData() + data.GetStream(channel.stream).offset + channel.offset + data.GetStream(channel.stream).stride * vertex,
                sizeof(p));
    return p;
}

// Records which listener heard what, and whether the object users had heard
// of the destruction first.
class JournalListener : public MeshIntermediateUser
{
public:
    explicit JournalListener(const MeshTestUser* user) : m_User(user) {}
    void OnMeshDestroyed(Mesh&) override
    {
        destroyed++;
        // True only if the watched user already had a message in its journal when this listener
        // was called, which is how the order of the two notifications is observed.
        usersToldFirst = m_User != nullptr && !m_User->journal.empty();
    }
    void OnMeshBoundsChanged(Mesh&) override { boundsChanged++; }

    int destroyed = 0;
    int boundsChanged = 0;
    bool usersToldFirst = false;

private:
    const MeshTestUser* m_User;
};
} // namespace

TEST_F(MeshTest, NewMeshIsEmptyReadableAndDirty)
{
    Mesh& mesh = NewMesh();
    EXPECT_STREQ("Mesh", mesh.GetType()->GetName());
    EXPECT_TRUE(mesh.BoolClassQuery());
    EXPECT_EQ(0u, mesh.GetVertexCount());
    ASSERT_EQ(1u, mesh.GetSubMeshCount());
    EXPECT_EQ(kPrimitiveTriangles, mesh.GetSubMesh(0).topology);
    EXPECT_EQ(0u, mesh.GetSubMesh(0).indexCount);
    EXPECT_EQ(kIndexFormatUInt16, mesh.GetIndexFormat());
    EXPECT_EQ(Mesh::kDirtyVertexData | Mesh::kDirtyIndexData, mesh.GetDirtyFlags());
    EXPECT_EQ(AABB::zero, mesh.GetLocalAABB());
    EXPECT_FLOAT_EQ(1.0f, mesh.GetMeshMetric(0));
    EXPECT_FLOAT_EQ(1.0f, mesh.GetMeshMetric(1));
    EXPECT_EQ(-1, mesh.GetMaxBoneIndex());
    // A mesh made through NewMesh has no id yet; the tests below get one by calling
    // AwakeAfterLoad.
    EXPECT_EQ(0u, mesh.GetMeshId());
    EXPECT_TRUE(mesh.IsReadable());
    EXPECT_EQ(1, mesh.GetSharedMeshData().GetRefCount());
    EXPECT_EQ(1, mesh.GetMeshBuffers().GetRefCount());
    EXPECT_EQ(mesh.GetMemoryLabel(), mesh.GetSharedMeshData().GetMemoryLabel());
    EXPECT_EQ(mesh.GetMemoryLabel(), mesh.GetMeshBuffers().GetMemoryLabel());
}

TEST_F(MeshTest, EditWhileAHolderKeepsTheOldRecordLeavesTheHolderUnchanged)
{
    Mesh& mesh = NewMesh();
    mesh.SetVertices(kTrianglePositions, 3);
    SharedMeshData* held = mesh.AcquireSharedMeshData();
    EXPECT_EQ(2, held->GetRefCount());

    const Vector3f moved[3] = {Vector3f(5, 5, 5), Vector3f(6, 5, 5), Vector3f(5, 6, 5)};
    mesh.SetVertices(moved, 3);
    // The edit moved the mesh to a record of its own and dropped its share of the old one, so each
    // record is left with one owner.
    EXPECT_NE(held, &mesh.GetSharedMeshData());
    EXPECT_EQ(1, mesh.GetSharedMeshData().GetRefCount());
    EXPECT_EQ(1, held->GetRefCount());
    EXPECT_EQ(Vector3f(1, 0, 0), PositionOf(*held, 1));
    EXPECT_EQ(Vector3f(6, 5, 5), PositionOf(mesh.GetSharedMeshData(), 1));
    held->Release();
}

TEST_F(MeshTest, ReadsNeverCopyTheSharedRecord)
{
    Mesh& mesh = NewMesh();
    mesh.SetVertices(kTrianglePositions, 3);
    const uint32_t indices[3] = {0, 1, 2};
    ASSERT_TRUE(mesh.SetIndices(indices, 3, 0, kPrimitiveTriangles, true, 0));
    SharedMeshData* held = mesh.AcquireSharedMeshData();

    dynamic_array<int32_t> list;
    mesh.GetTriangles(list, 0, true);
    mesh.GetTriangles(list);
    mesh.GetIndices(list, 0, false);
    Vector3f positions[3];
    mesh.ExtractVertexArray(positions);
    EXPECT_EQ(1u, mesh.GetPrimitiveCount());
    EXPECT_TRUE(mesh.CheckIndicesBelow(3));
    EXPECT_NE(nullptr, mesh.GetSubMeshIndexData(0));

    // A private copy made by one of the reads would show here as a different address, and the held
    // record's count would have fallen to 1.
    EXPECT_EQ(held, &mesh.GetSharedMeshData());
    EXPECT_EQ(2, held->GetRefCount());
    held->Release();
}

TEST_F(MeshTest, DestructionTellsUsersFirstThenListenersAndReturnsTheId)
{
    Mesh& mesh = NewMesh("Doomed");
    mesh.AwakeAfterLoad(kAwakeCreatedFromCode);
    const uint32_t id = mesh.GetMeshId();
    ASSERT_NE(0u, id);
    MeshTestUser& leaving = NewUser(mesh);
    // This user unlinks itself from the mesh's user list while the message is being sent. The user
    // after it still has to be told, so sending must survive a removal in mid-walk.
    leaving.leaveOnMessage = true;
    MeshTestUser& user = NewUser(mesh);
    JournalListener listener(&user);
    mesh.GetIntermediateUsers().push_back(listener);
    SharedMeshData* held = mesh.AcquireSharedMeshData();

    // Taken off the fixture's list before the delete, or TearDown would delete the mesh a second
    // time.
    Forget(&mesh);
    Object::DeleteInstance(&mesh);
    ASSERT_EQ(1u, user.journal.size());
    EXPECT_EQ("OnDidModifyMeshDelete@Doomed", user.journal[0]);
    EXPECT_EQ(user.journal, leaving.journal);
    EXPECT_EQ(1, listener.destroyed);
    EXPECT_TRUE(listener.usersToldFirst);
    EXPECT_FALSE(user.node.IsInList());
    EXPECT_FALSE(listener.IsInList());
    EXPECT_EQ(1, held->GetRefCount()); // the mesh let go of its share
    held->Release();

    Mesh& later = NewMesh();
    later.AwakeAfterLoad(kAwakeCreatedFromCode);
    // The low 24 bits of the id are handed out again, while the whole id differs, so an id kept
    // from the dead mesh does not match the new one.
    EXPECT_EQ(id & 0xFFFFFFu, later.GetMeshId() & 0xFFFFFFu);
    EXPECT_NE(id, later.GetMeshId());
}

TEST_F(MeshTest, PrimitiveCountOfEveryTopology)
{
    struct Case
    {
        int topology;
        uint32_t indexCount;
        uint32_t primitives;
    };
    // Triangle strips give indexCount - 2 and line strips indexCount - 1, but not below 0 for
    // short input. Quads count as two triangles each and incomplete ones are dropped: 6 indices
    // hold one whole quad, so 2. Seven line indices make 3 lines, and the unknown topology 6 gives
    // 0.
    const Case cases[] = {
        {kPrimitiveTriangles, 6, 2}, {kPrimitiveTriangleStrip, 5, 3}, {kPrimitiveTriangleStrip, 1, 0}, {kPrimitiveQuads, 8, 4},
        {kPrimitiveQuads, 6, 2},     {kPrimitiveLines, 7, 3},         {kPrimitiveLineStrip, 0, 0},     {kPrimitiveLineStrip, 4, 3},
        {kPrimitivePoints, 5, 5},    {6, 9, 0},
    };
    for (const Case& c : cases)
    {
        Mesh& mesh = NewMesh();
        // The sub-mesh is written directly, without an index buffer, since the count depends on
        // topology and indexCount alone.
        SubMesh& subMesh = mesh.GetSharedMeshData().m_SubMeshes[0];
        subMesh.topology = c.topology;
        subMesh.indexCount = c.indexCount;
        EXPECT_EQ(c.primitives, mesh.GetPrimitiveCount()) << c.topology << " with " << c.indexCount;
    }
}

TEST_F(MeshTest, MeshMetricOutOfRangeNamesTheMesh)
{
    Mesh& mesh = NewMesh("Metered");
    MeshLogCapture log;
    // Only sets 0 and 1 exist. Another index answers 1 and logs one error that carries the mesh's
    // name and instance id.
    EXPECT_FLOAT_EQ(1.0f, mesh.GetMeshMetric(2));
    const std::vector<MeshLogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Invalid uvSetIndex 2 for GetMeshMetric on Metered", entries[0].message);
    EXPECT_EQ(mesh.GetInstanceID(), entries[0].instanceID);
}

namespace
{
int s_Uploads;
// Takes the place of the GPU upload: it counts the call and clears both dirty flags, leaving the
// CPU data as it is.
void CountUpload(Mesh& mesh)
{
    ++s_Uploads;
    mesh.ClearDirtyFlags(Mesh::kDirtyVertexData | Mesh::kDirtyIndexData);
}
const MeshGpuServices kCountingGpuHooks = {&CountUpload, nullptr, nullptr};
} // namespace

TEST_F(MeshTest, LoadingANonReadableMeshDropsItsCpuDataUnlessItIsSkinned)
{
    s_Uploads = 0;
    Seam<MeshGpuServices>::ScopedOverride meshGpuServicesSeam(kCountingGpuHooks);
    const uint32_t indices[3] = {0, 1, 2};

    Mesh& plain = NewMesh();
    plain.SetVertices(kTrianglePositions, 3);
    ASSERT_TRUE(plain.SetIndices(indices, 3, 0, kPrimitiveTriangles, true, 0));
    plain.SetIsReadable(false);
    plain.AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_EQ(1, s_Uploads);
    EXPECT_NE(0u, plain.GetMeshId());
    // The bytes are gone, but the vertex count, the channel layout and the sub-mesh's index count
    // stay, so the mesh can still be described without its CPU data.
    EXPECT_EQ(nullptr, plain.GetVertexData().GetData());
    EXPECT_EQ(3u, plain.GetVertexCount());
    EXPECT_TRUE(plain.GetVertexData().HasChannel(kVertexChannelPosition));
    EXPECT_TRUE(plain.GetIndexBuffer().empty());
    EXPECT_EQ(3u, plain.GetSubMesh(0).indexCount);

    Mesh& skinned = NewMesh();
    skinned.SetVertices(kTrianglePositions, 3);
    ASSERT_TRUE(skinned.SetIndices(indices, 3, 0, kPrimitiveTriangles, true, 0));
    const BoneWeights4 weights[3] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}};
    skinned.SetBoneWeights(weights, 3);
    skinned.SetIsReadable(false);
    skinned.AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_NE(nullptr, skinned.GetVertexData().GetData());
    // Bone weights keep both buffers despite the mesh being non-readable: 3 indices of 2 bytes
    // make 6.
    EXPECT_EQ(6u, skinned.GetIndexBuffer().size());

    Mesh& kept = NewMesh();
    kept.SetVertices(kTrianglePositions, 3);
    ASSERT_TRUE(kept.SetIndices(indices, 3, 0, kPrimitiveTriangles, true, 0));
    kept.SetIsReadable(false);
    kept.SetKeepVertices(true);
    kept.AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_NE(nullptr, kept.GetVertexData().GetData());
    // Keeping vertices does not extend to indices, which are dropped as for the plain mesh.
    EXPECT_TRUE(kept.GetIndexBuffer().empty());
}

TEST_F(MeshTest, LoadingAdaptsChannelFormatsTheDeviceLacks)
{
    ScopedGfxDeviceEnvironment environment;
    // Zero dimensions mark the format as one the device lacks. It has to be set before the load,
    // which is when the channels are adapted.
    GetGraphicsCaps().vertexFormatDimensions[kVertexFormatFloat16] = 0;

    Mesh& mesh = NewMesh();
    mesh.SetVertices(kTrianglePositions, 3);
    const float uvs[6] = {0.5f, 0.25f, 1, 0, 0, 1};
    mesh.SetUVs(0, uvs, 3, 2);
    mesh.SetChannelFormat(kVertexChannelTexCoord0, kVertexFormatFloat16, 2);
    mesh.AwakeAfterLoad(kAwakeLoadedFromDisk);

    EXPECT_EQ(kVertexFormatFloat, mesh.GetVertexData().GetChannel(kVertexChannelTexCoord0).format);
    float read[6];
    mesh.ExtractUvArray(0, 2, read);
    // These values are exact in 16-bit floats, so the way to Float16 and back loses nothing.
    EXPECT_FLOAT_EQ(0.5f, read[0]);
    EXPECT_FLOAT_EQ(0.25f, read[1]);
    EXPECT_FLOAT_EQ(1.0f, read[5]);
}

namespace
{
int s_Built[2];
int s_Released;
// Its address serves as the collision object for both kinds; only its being non-null and the same
// matters.
int s_CollisionToken;
void* BuildCollision(Mesh&, int kind)
{
    ++s_Built[kind];
    return &s_CollisionToken;
}
// Takes both objects in one call, so s_Released counts times the collision data was let go, not
// objects.
void ReleaseCollision(Mesh&, void*, void*)
{
    ++s_Released;
}
const MeshCollisionServices kCountingCollisionHooks = {&BuildCollision, nullptr, &ReleaseCollision};
} // namespace

TEST_F(MeshTest, CollisionMeshesAreBuiltOnRequestMarkedStaleAndReleased)
{
    s_Built[0] = s_Built[1] = s_Released = 0;
    Mesh& bare = NewMesh();
    EXPECT_EQ(nullptr, bare.GetCollisionTriangleMesh()); // no physics module: none

    Seam<MeshCollisionServices>::ScopedOverride meshCollisionServicesSeam(kCountingCollisionHooks);
    Mesh& mesh = NewMesh();
    mesh.SetMeshUsageFlags(Mesh::kUsageBuildTriangleCollision);
    mesh.AwakeFromLoadThreaded();
    // The usage flag makes the load build the triangle mesh ahead of the first request. The
    // request below then finds it ready, and the count stays at 1.
    EXPECT_EQ(1, s_Built[kMeshCollisionTriangle]);
    EXPECT_EQ(0, s_Built[kMeshCollisionConvex]);
    EXPECT_EQ(&s_CollisionToken, mesh.GetCollisionTriangleMesh());
    EXPECT_EQ(1, s_Built[kMeshCollisionTriangle]);
    EXPECT_FALSE(mesh.GetCollisionData().stale);

    mesh.SetVertices(kTrianglePositions, 3);
    EXPECT_TRUE(mesh.GetCollisionData().stale);
    // A stale collision mesh is let go and built anew from the new geometry,
    // whichever kind is asked for.
    EXPECT_EQ(&s_CollisionToken, mesh.GetCollisionTriangleMesh());
    EXPECT_EQ(2, s_Built[kMeshCollisionTriangle]);
    EXPECT_EQ(1, s_Released);
    EXPECT_FALSE(mesh.GetCollisionData().stale);
    EXPECT_EQ(&s_CollisionToken, mesh.GetCollisionTriangleMesh());
    EXPECT_EQ(2, s_Built[kMeshCollisionTriangle]) << "a fresh one is kept";

    mesh.SetVertices(kTrianglePositions, 3);
    mesh.GetCollisionConvexMesh();
    EXPECT_EQ(2, s_Released);
    EXPECT_EQ(1, s_Built[kMeshCollisionConvex]);
    // Asking for the convex mesh released the stale data as a whole but built only the convex
    // kind. The triangle mesh stays null until it is asked for.
    EXPECT_EQ(nullptr, mesh.GetCollisionData().triangleMesh) << "the stale triangle mesh went too";
    Forget(&mesh);
    Object::DeleteInstance(&mesh);
    EXPECT_EQ(3, s_Released);
}

TEST_F(MeshTest, CreatedForScriptsGetsAnId)
{
    Mesh* mesh = Mesh::InternalCreate();
    // Handed to the fixture, whose TearDown deletes it. Unlike a mesh from NewMesh, it has an id
    // without a call to AwakeAfterLoad.
    m_Objects.push_back(mesh);
    EXPECT_NE(0u, mesh->GetMeshId());
    EXPECT_NE(kInstanceIDNone, mesh->GetInstanceID());
    EXPECT_EQ(kMemBaseObject, mesh->GetMemoryLabel());
}
