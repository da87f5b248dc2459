/*
 * Checks how a mesh filter stores its mesh reference, hands it to the renderer on the same game
 * object and sends a change message. The first three tests drive assignments and the loss of the
 * game object, then compare the renderer's mesh id with the filter's own reference and count the
 * messages a listener got. The listener is added before the filter, so that it hears the filter's
 * first message, and counts are compared with a value saved just before the step under test. The
 * last two tests go through serialization: reading under two field names, then writing bytes and a
 * type tree.
 */
#include <gtest/gtest.h>

#include "Runtime/Graphics/Mesh/MeshRenderer/Tests/MeshRendererTestSupport.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// A mesh filter as stored, with its reference under a given field name.
struct StoredMeshFilter
{
    // Gives the stored data the type name of the real component, whose fields this struct
    // imitates.
    static const char* GetTypeString() { return "MeshFilter"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject");
        // The name comes from a member, so that one struct can produce stored data under either
        // field name.
        transfer.Transfer(mesh, meshFieldName);
    }
    PPtr<GameObject> gameObject;
    PPtr<Mesh> mesh;
    // Only the pointer is kept, so the text must outlive the transfer; string literals do.
    const char* meshFieldName = "m_Mesh";
};

TEST_F(MeshRendererTest, FilterHandsItsMeshToTheRendererAndAnnouncesEveryAssignment)
{
    GameObject& gameObject = NewGameObject();
    MeshFilterListener& listener = Add<MeshFilterListener>(gameObject);
    MeshFilter& filter = Add<MeshFilter>(gameObject);
    const int afterAdding = listener.changes;
    EXPECT_GE(afterAdding, 1) << "a filter added to its game object announces itself";

    // Without a renderer the message still goes out on every assignment.
    Mesh& mesh = NewTwoPartMesh();
    filter.SetMesh(&mesh);
    // The same mesh a second time: the expected + 2 shows that a repeated assignment is not
    // filtered out.
    filter.SetMesh(&mesh);
    EXPECT_EQ(filter.GetMeshReference(), mesh.GetInstanceID());
    EXPECT_EQ(listener.changes, afterAdding + 2);

    // A renderer added later gets the mesh through "OnDidAddComponent".
    MeshRenderer& renderer = Add<MeshRenderer>(gameObject);
    EXPECT_EQ(renderer.GetMeshID(), mesh.GetInstanceID());
    EXPECT_EQ(renderer.GetCachedMesh(), &mesh);

    // Null stores 0, clears the renderer's mesh and is announced.
    const int beforeNull = listener.changes;
    filter.SetMesh(nullptr);
    EXPECT_EQ(filter.GetMeshReference(), kInstanceIDNone);
    EXPECT_EQ(renderer.GetMeshID(), kInstanceIDNone);
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
    EXPECT_EQ(listener.changes, beforeNull + 1);
}

TEST_F(MeshRendererTest, FilterAssignsOnlyADifferentMeshButAlwaysAnnounces)
{
    GameObject& gameObject = NewGameObject();
    MeshFilterListener& listener = Add<MeshFilterListener>(gameObject);
    MeshRenderer& renderer = Add<MeshRenderer>(gameObject);
    MeshFilter& filter = Add<MeshFilter>(gameObject);
    Mesh& mesh = NewTwoPartMesh();
    filter.SetMeshReference(mesh.GetInstanceID());
    ASSERT_EQ(renderer.GetMeshID(), mesh.GetInstanceID());

    // A handed-over id recomputes the renderer's bounds; a marker shows
    // whether it was handed over again.
    const AABB marker(Vector3f(7, 7, 7), Vector3f(1, 1, 1));
    // The mesh's own bounds are centred on (2, 1, 0), so a centre still at (7, 7, 7) proves that
    // nothing was recomputed.
    renderer.GetRendererData().transformInfo.localAABB = marker;
    const int before = listener.changes;
    // The renderer already has this id, so the marker survives, yet the message count rises by
    // one.
    filter.AssignMeshToRenderer();
    EXPECT_EQ(renderer.GetRendererData().transformInfo.localAABB.GetCenter(), marker.GetCenter()) << "the renderer was called again";
    EXPECT_EQ(listener.changes, before + 1);

    filter.SetMeshReference(mesh.GetInstanceID());
    EXPECT_EQ(renderer.GetRendererData().transformInfo.localAABB.GetCenter(), mesh.GetLocalAABB().GetCenter()) << "SetMeshReference always hands it over";
    EXPECT_EQ(listener.changes, before + 2);
}

TEST_F(MeshRendererTest, FilterWithoutGameObjectOnlyStoresAndAGameObjectGoingAwayClearsTheRenderer)
{
    MeshFilter* loose = CreateObjectFromCode<MeshFilter>();
    Keep(*loose);
    Mesh& mesh = NewTwoPartMesh();
    loose->SetMesh(&mesh);
    loose->AssignMeshToRenderer();
    // With no game object there is no renderer to clear and no listener to tell; the stored
    // reference must come through all three calls unchanged.
    loose->WillDestroyGameObject();
    EXPECT_EQ(loose->GetMeshReference(), mesh.GetInstanceID());

    GameObject& gameObject = NewGameObject();
    MeshFilterListener& listener = Add<MeshFilterListener>(gameObject);
    MeshFilter& filter = Add<MeshFilter>(gameObject);
    MeshRenderer& renderer = Add<MeshRenderer>(gameObject);
    filter.SetMesh(&mesh);
    const int before = listener.changes;
    // Called directly, so the game object stays alive and its renderer and listener can still be
    // examined.
    filter.WillDestroyGameObject();
    EXPECT_EQ(renderer.GetMeshID(), kInstanceIDNone);
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
    EXPECT_EQ(listener.changes, before + 1);
    EXPECT_EQ(filter.GetMeshReference(), mesh.GetInstanceID()) << "the filter keeps its own reference";
}

TEST_F(MeshRendererTest, FilterReadsItsOldFieldNameAsTheMesh)
{
    Mesh& mesh = NewTwoPartMesh();
    for (const char* name : {"m_Mesh", "m_LodMesh"})
    {
        SCOPED_TRACE(name);
        StoredMeshFilter stored;
        stored.mesh = PPtr<Mesh>::FromInstanceID(mesh.GetInstanceID());
        stored.meshFieldName = name;
        // A new filter for each name, so that a reference read under the first cannot make the
        // second pass.
        MeshFilter* filter = CreateObjectFromCode<MeshFilter>();
        Keep(*filter);
        SafeReadInto(stored, *filter);
        EXPECT_EQ(filter->GetMeshReference(), mesh.GetInstanceID());
    }
}

TEST_F(MeshRendererTest, FilterWritesItsMeshAfterTheGameObject)
{
    GameObject& gameObject = NewGameObject();
    MeshFilter& filter = Add<MeshFilter>(gameObject);
    Mesh& mesh = NewTwoPartMesh();
    filter.SetMesh(&mesh);
    // Each reference takes 12 bytes, a 4-byte file id and an 8-byte path id, so 24 bytes are
    // expected with the game object's first.
    const std::vector<uint8_t> bytes = WriteBinaryWith([&filter](StreamBinaryWriter& writer) { filter.DispatchTransferWrite(writer); });
    const std::vector<uint8_t> expected = ByteWriter()
                                              .Put<int32_t>(gameObject.GetInstanceID())
                                              .Put<int64_t>(0)
                                              .Put<int32_t>(mesh.GetInstanceID())
                                              .Put<int64_t>(0)
                                              .Bytes();
    EXPECT_EQ(bytes, expected);

    TypeTree tree;
    GenerateTypeTree(filter, tree, kNoTransferFlags);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "MeshFilter");
    EXPECT_STREQ(root.FirstChild().Next().Name(), "m_Mesh");
    EXPECT_STREQ(root.FirstChild().Next().Type(), "PPtr<Mesh>");
}
} // namespace
