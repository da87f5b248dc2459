/*
 * Checks the state a mesh renderer keeps: its defaults, local bounds, links to its meshes, static
 * batch range and stored form. Bounds are followed through a new batch range, a change to the mesh
 * and the mesh's deletion. Other tests count a mesh's users, to show that the renderer joins and
 * leaves that list as meshes are assigned and as it is destroyed. The last one writes a renderer
 * to bytes and reads them into a second one.
 */
#include <gtest/gtest.h>

#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/Tests/MeshRendererTestSupport.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{

TEST_F(MeshRendererTest, NewRendererHasTheMeshTypeAndNoMeshes)
{
    GameObject& gameObject = NewGameObject();
    MeshRenderer& renderer = Add<MeshRenderer>(gameObject);
    EXPECT_EQ(renderer.GetRendererType(), static_cast<uint32_t>(kRendererMesh));
    EXPECT_EQ(renderer.GetMeshID(), kInstanceIDNone);
    EXPECT_EQ(renderer.GetAdditionalVertexStreamsID(), kInstanceIDNone);
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer.GetRendererData().transformInfo.localAABB.GetExtent(), Vector3f::zero);
    EXPECT_EQ(renderer.GetStaticBatchMeshID(), kInstanceIDNone);
    EXPECT_TRUE(renderer.IsDerivedFrom<Renderer>());
}

TEST_F(MeshRendererTest, LocalBoundsComeFromTheBatchedSubMeshes)
{
    struct Case
    {
        uint16_t first;
        // A count of 0 means no static batching, and the bounds are then those of the whole mesh.
        uint16_t count;
        Vector3f center;
        Vector3f extent;
    };
    // Sub-mesh 0 spans (0..1, 0..1), sub-mesh 1 (3..4, 0..2); the whole mesh
    // (0..4, 0..2).
    const Case cases[] = {
        {0, 0, Vector3f(2, 1, 0), Vector3f(2, 1, 0)},
        {1, 1, Vector3f(3.5f, 1, 0), Vector3f(0.5f, 1, 0)},
        {0, 2, Vector3f(2, 1, 0), Vector3f(2, 1, 0)},
        // Past the mesh's sub-meshes: only those it has, or the whole mesh.
        {1, 3, Vector3f(3.5f, 1, 0), Vector3f(0.5f, 1, 0)},
        {5, 2, Vector3f(2, 1, 0), Vector3f(2, 1, 0)},
    };
    GameObject& gameObject = NewGameObject();
    Mesh& mesh = NewTwoPartMesh();
    MeshRenderer& renderer = Add<MeshRenderer>(gameObject);
    renderer.SetMeshID(mesh.GetInstanceID());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.count);
        renderer.GetRendererData().staticBatchInfo = StaticBatchInfo{c.first, c.count};
        // Writing the batch range directly recomputes nothing, so the new bounds have to be asked
        // for.
        renderer.UpdateLocalBounds();
        // For {1, 3} only sub-mesh 1 exists; its x 3 to 4 and y 0 to 2 give the centre (3.5, 1, 0)
        // and the extent (0.5, 1, 0).
        const AABB& bounds = renderer.GetRendererData().transformInfo.localAABB;
        EXPECT_EQ(bounds.GetCenter(), c.center);
        EXPECT_EQ(bounds.GetExtent(), c.extent);
        // The count alone decides: {5, 2} lies wholly past the mesh's sub-meshes and still answers
        // the mesh.
        EXPECT_EQ(renderer.GetStaticBatchMeshID(), c.count != 0 ? mesh.GetInstanceID() : kInstanceIDNone);
    }
}

TEST_F(MeshRendererTest, MeshMessagesKeepTheBoundsAndADeletedMeshLeavesNothingToDraw)
{
    GameObject& gameObject = NewGameObject();
    Mesh& mesh = NewTwoPartMesh();
    MeshRenderer& renderer = Add<MeshRenderer>(gameObject);
    renderer.SetMeshID(mesh.GetInstanceID());
    EXPECT_EQ(renderer.GetRendererData().transformInfo.localAABB.GetExtent(), Vector3f(2, 1, 0));

    // Both triangles now span 0 to 2 in x and y, so the centre moves from (2, 1, 0) to (1, 1, 0).
    const Vector3f moved[6] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0),
                               Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0)};
    mesh.SetVertices(moved, 6);
    mesh.RecalculateBounds();
    EXPECT_EQ(renderer.GetRendererData().transformInfo.localAABB.GetCenter(), Vector3f(1, 1, 0)) << "\"OnDidModifyMeshBounds\" reached the renderer";

    // The reference to the mesh must not be used after this; TearDown finds its id no longer
    // loaded and skips it.
    Object::DeleteInstance(&mesh);
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer.GetRendererData().transformInfo.localAABB.GetCenter(), Vector3f::zero);
    EXPECT_EQ(renderer.GetRendererData().transformInfo.localAABB.GetExtent(), Vector3f::zero);

    RenderNodeQueue queue(kMemRenderer);
    queue.GetNodes().resize_uninitialized(1);
    PagedBuffer allocator(queue.GetPageAllocator());
    const RenderNodeFillContext context{0.0f, 0, &allocator};
    // All bits set is the answer when no node was filled, as here without a mesh.
    EXPECT_EQ(renderer.FillRenderNode(queue, context), 0xFFFFFFFFu);
    // The slot was never filled, so it is dropped before the queue's clean-up could take its
    // contents for a node with references.
    queue.GetNodes().clear_dealloc();
}

TEST_F(MeshRendererTest, ANewMeshEndsStaticBatchingButTheSameMeshKeepsIt)
{
    GameObject& gameObject = NewGameObject();
    Mesh& first = NewTwoPartMesh("First");
    Mesh& second = NewTwoPartMesh("Second");
    MeshRenderer& renderer = Add<MeshRenderer>(gameObject);
    renderer.SetMeshID(first.GetInstanceID());
    renderer.GetRendererData().staticBatchInfo = StaticBatchInfo{0, 2};
    // The same id again must leave the batch range alone; only a different mesh resets it to {0,
    // 0}.
    renderer.SetMeshID(first.GetInstanceID());
    EXPECT_EQ(renderer.GetRendererData().staticBatchInfo.subMeshCount, 2);

    renderer.SetMeshID(second.GetInstanceID());
    EXPECT_EQ(renderer.GetRendererData().staticBatchInfo.firstSubMesh, 0);
    EXPECT_EQ(renderer.GetRendererData().staticBatchInfo.subMeshCount, 0);
    EXPECT_EQ(renderer.GetCachedMesh(), &second);
    EXPECT_EQ(first.GetObjectUsers().size_slow(), 0u) << "the renderer left the old mesh's users";
    EXPECT_EQ(second.GetObjectUsers().size_slow(), 1u);

    // The first mesh returns in another role, so each of the two meshes now has this renderer as
    // its one user.
    renderer.SetAdditionalVertexStreams(first.GetInstanceID());
    EXPECT_EQ(renderer.GetCachedAdditionalVertexStreams(), &first);
    EXPECT_EQ(first.GetObjectUsers().size_slow(), 1u);
    // Destroyed inside the test, while both meshes still exist and can be asked for their users.
    DestroyObjectChecked(&gameObject);
    // The only game object of this test is gone, so its pointer must not reach TearDown.
    m_GameObjects.clear();
    EXPECT_EQ(first.GetObjectUsers().size_slow(), 0u) << "a destroyed renderer leaves both meshes";
    EXPECT_EQ(second.GetObjectUsers().size_slow(), 0u);
}
TEST_F(MeshRendererTest, TheStoredFormIsTheRenderersThenTheAdditionalStreams)
{
    // Without a game object, so that the copy read from its bytes has none.
    MeshRenderer& renderer = *CreateObjectFromCode<MeshRenderer>();
    Keep(renderer);
    Mesh& streams = NewTwoPartMesh("Streams");
    renderer.SetAdditionalVertexStreams(streams.GetInstanceID());
    renderer.SetMaterialCount(2);
    renderer.SetMaterial(1234, 1);

    TypeTree tree;
    GenerateTypeTree(renderer, tree, kNoTransferFlags);
    EXPECT_STREQ(tree.Root().Type(), "MeshRenderer");
    TypeTreeIterator last = tree.Root().FirstChild();
    // Siblings follow the stored order, so the last one is the field written at the end.
    while (!last.Next().IsNull())
        last = last.Next();
    EXPECT_STREQ(last.Name(), "m_AdditionalVertexStreams");
    EXPECT_STREQ(last.Type(), "PPtr<Mesh>");
    // Masked, because other flags may be set as well.
    EXPECT_EQ(last.MetaFlags() & kHideInEditor, kHideInEditor);

    // The renderer's bytes end with the reference (file id, path id).
    const std::vector<uint8_t> bytes = WriteBinaryWith([&renderer](StreamBinaryWriter& writer) { renderer.DispatchTransferWrite(writer); });
    // The reference takes 12 bytes: the id in 4 and a path id of 0 in 8.
    const std::vector<uint8_t> tail = ByteWriter().Put<int32_t>(streams.GetInstanceID()).Put<int64_t>(0).Bytes();
    // Keeps the subtraction from the end below within the bytes, and shows that other fields come
    // before the reference.
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - static_cast<std::ptrdiff_t>(tail.size()), bytes.end()), tail);

    MeshRenderer* copy = CreateObjectFromCode<MeshRenderer>();
    Keep(*copy);
    // Declared before the reader that uses its blocks, so it is destroyed after it.
    BytesCache blocks(bytes);
    StreamBinaryReader reader;
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
    copy->DispatchTransferRead(reader);
    // Reading must use up exactly the bytes that writing produced; a field missing on one side
    // would shift the end.
    EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
    EXPECT_EQ(copy->GetAdditionalVertexStreamsID(), streams.GetInstanceID());
    EXPECT_EQ(copy->GetMaterialCount(), 2);
    EXPECT_EQ(copy->GetMaterial(1), 1234);
}
} // namespace
