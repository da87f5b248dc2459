/*
 * Checks that a skinned mesh renderer survives being stored and loaded. One test sets up a
 * figure's renderer, writes it once to bytes and reads those bytes into two fresh renderers, first
 * with the plain binary reader and then with the reader that goes by a type tree. The tree and the
 * bytes come from the same unchanged renderer, so they describe one layout. The other test passes
 * a small hand-made record, with the mesh under an older field name, through a converting read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/SkinnedMesh/Tests/SkinnedMeshTestSupport.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// A renderer as an older file stored it: the mesh under its old name.
struct StoredOldSkinnedMeshRenderer
{
    static const char* GetTypeString() { return "SkinnedMeshRenderer"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(mesh, "m_LodMesh");
        transfer.Transfer(quality, "m_Quality");
    }
    PPtr<GameObject> gameObject;
    PPtr<Mesh> mesh;
    int32_t quality = 2;
};

class SkinnedMeshRendererTransferTest : public SkinnedMeshTest
{
protected:
    static void ExpectSameFields(const SkinnedMeshRenderer& copy, const SkinnedMeshRenderer& original)
    {
        EXPECT_EQ(copy.GetQuality(), original.GetQuality());
        EXPECT_EQ(copy.GetUpdateWhenOffscreen(), original.GetUpdateWhenOffscreen());
        EXPECT_EQ(copy.GetSkinnedMotionVectors(), original.GetSkinnedMotionVectors());
        EXPECT_EQ(copy.GetMeshReference(), original.GetMeshReference());
        // Equal sizes are asserted, not just expected, because the loop indexes both lists by the
        // copy's size: a copy with three bones against an original with two would read past the
        // end. A failure leaves only this helper, so the caller still goes on to delete its copy.
        ASSERT_EQ(copy.GetBones().size(), original.GetBones().size());
        for (size_t i = 0; i < copy.GetBones().size(); ++i)
            EXPECT_EQ(copy.GetBones()[i].GetInstanceID(), original.GetBones()[i].GetInstanceID()) << "bone " << i;
        EXPECT_EQ(std::vector<float>(copy.GetBlendShapeWeights().begin(), copy.GetBlendShapeWeights().end()),
                  std::vector<float>(original.GetBlendShapeWeights().begin(), original.GetBlendShapeWeights().end()));
        EXPECT_EQ(copy.GetRootBoneReference(), original.GetRootBoneReference());
        EXPECT_EQ(copy.GetLocalBounds(), original.GetLocalBounds());
        EXPECT_EQ(copy.GetDirtyAABB(), original.GetDirtyAABB());
    }
};

TEST_F(SkinnedMeshRendererTransferTest, AWrittenRendererReadsBackFieldForField)
{
    SkinnedFigure figure = MakeFigure({-1, 0});
    SkinnedMeshRenderer& renderer = *figure.renderer;
    // The order is reversed and a null sits in the middle, so a read that reordered the bones or
    // dropped the empty entry would fail the per-bone or the size check.
    const std::vector<PPtr<Transform>> bones = {PPtr<Transform>(&figure.bones[1]->GetTransform()), PPtr<Transform>(),
                                                PPtr<Transform>(&figure.bones[0]->GetTransform())};
    renderer.SetBones(bones.data(), bones.size());
    renderer.SetQuality(2);
    renderer.SetUpdateWhenOffscreen(true);
    renderer.SetSkinnedMotionVectors(false);
    renderer.SetRootBone(&figure.bones[0]->GetTransform());
    renderer.SetLocalBounds(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    figure.mesh->GetBlendShapeData().channels.resize(2);
    renderer.SetBlendShapeWeight(0, 0.5f);
    renderer.SetBlendShapeWeight(1, 70.0f);

    TypeTree tree;
    GenerateTypeTree(renderer, tree, kNoTransferFlags);
    EXPECT_STREQ(tree.Root().Type(), "SkinnedMeshRenderer");
    EXPECT_EQ(tree.Root().Version(), 2);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    const std::vector<std::string> tail = {"m_Quality", "m_UpdateWhenOffscreen", "m_SkinnedMotionVectors", "m_Mesh", "m_Bones",
                                           "m_BlendShapeWeights", "m_RootBone", "m_AABB", "m_DirtyAABB"};
    // The nine names are compared from the end of the list, because the inherited fields come
    // before them. Without this check, stepping back nine from the end of a shorter list would
    // leave the vector.
    ASSERT_GT(names.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<std::ptrdiff_t>(tail.size()), names.end()), tail);

    const std::vector<uint8_t> bytes = WriteBinaryWith([&renderer](StreamBinaryWriter& writer) { renderer.DispatchTransferWrite(writer); });
    EXPECT_EQ(bytes.size() % 4, 0u);
    {
        SkinnedMeshRenderer* copy = CreateObjectFromCode<SkinnedMeshRenderer>();
        BytesCache blocks(bytes);
        StreamBinaryReader reader;
        reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
        copy->DispatchTransferRead(reader);
        // Equal values alone would not show bytes left unread at the tail, so the reader's end
        // must also match the size written.
        EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
        ExpectSameFields(*copy, renderer);
        // The copy names the figure's game object: it goes first.
        Object::DeleteInstance(copy);
    }
    {
        SCOPED_TRACE("through the type-converting reader");
        SkinnedMeshRenderer* copy = CreateObjectFromCode<SkinnedMeshRenderer>();
        BytesCache blocks(bytes);
        // This reader is given the tree's root as the layout of the stored data, so the tree must
        // describe exactly these bytes and stay alive during the read.
        SafeReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0, bytes.size());
        reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
        copy->DispatchTransferSafeRead(reader);
        ExpectSameFields(*copy, renderer);
        Object::DeleteInstance(copy);
    }
}

TEST_F(SkinnedMeshRendererTransferTest, AnOlderRecordsLodMeshFillsTheMesh)
{
    Mesh& mesh = NewMesh("Old");
    StoredOldSkinnedMeshRenderer stored;
    // Only the mesh is set here. The quality keeps its initial 2 and is stored too, so the check
    // on it below sees a value that the record holds.
    stored.mesh = PPtr<Mesh>(&mesh);
    SkinnedMeshRenderer* renderer = CreateObjectFromCode<SkinnedMeshRenderer>();
    Keep(*renderer);
    SafeReadInto(stored, *renderer);
    EXPECT_EQ(renderer->GetMeshReference(), mesh.GetInstanceID());
    EXPECT_EQ(renderer->GetQuality(), 2);
    EXPECT_TRUE(renderer->GetSkinnedMotionVectors()) << "fields the record lacks keep their defaults";
    EXPECT_TRUE(renderer->GetDirtyAABB());
}
} // namespace
