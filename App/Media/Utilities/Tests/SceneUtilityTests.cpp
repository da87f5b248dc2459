/*
 * Drives the mesh combiner, mouse look and activation trigger through their managed classes and
 * reads the results back from wrappers or from the native objects behind them. The fixture's
 * helpers build small scenes and list the root objects and assets they make; EndScene destroys
 * what is listed, so each test starts without the last one's objects. The tests call Start, Update
 * and Activate themselves instead of running frames. Whatever a component creates must hang below
 * a listed root or be added to the lists by the test, or it stays behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "App/Media/Movies/Tests/MovieKitTestSupport.h"
#include "App/Media/Movies/Tests/TestFrameReader.h"
#include "App/Media/Utilities/ActivationTrigger.h"
#include "App/Media/Utilities/MeshCombiner.h"
#include "App/Media/Utilities/MouseLookController.h"
#include "App/Media/Utilities/SceneUtilityTexts.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Collector.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentMakeTestSupport.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material/Material.h"
#include "ScriptingApi/Core/Renderer.h"
#include "ScriptingApi/Core/Transform.h"

namespace
{
using namespace movietest;
using Media::ActivationAction;
using Media::ActivationTrigger;
using Media::ChildMeshCombiner;
using Media::MeshCombiner;
using Media::MeshInstance;
using Media::MouseLookController;
using VeltoEngine::Matrix4x4;
using VeltoEngine::Vector3;
using ManagedGameObject = VeltoEngine::GameObject;
using ManagedMaterial = VeltoEngine::Material;
using ManagedMesh = VeltoEngine::Mesh;

// Scene-building helpers on top of MovieKitTest. The Refs in the two lists keep the shells
// reachable until EndScene, so a test may drop its own Refs early.
class SceneUtilityTest : public MovieKitTest
{
protected:
    void SetUp() override
    {
        // What a first scene makes once for the program (type objects, shells).
        static const bool warm = [this]
        {
            // One material takes the combiner's path that puts the merged mesh on its own object;
            // the second group below has two materials and takes the path that adds children.
            Ref<ManagedGameObject> root = MakeObject("Warm");
            Ref<ManagedMaterial> material = MakeMaterial();
            AddPiece(root.Get(), "Piece", Quad(), {material.Get()});
            AddScript<ChildMeshCombiner>(root.Get())->Start();
            AddScript<ActivationTrigger>(root.Get())->Activate();
            AddScript<MouseLookController>(root.Get())->Update();
            Ref<ManagedGameObject> two = MakeObject("Warm two");
            AddPiece(two.Get(), "Piece", Quad(), {material.Get()});
            AddPiece(two.Get(), "Other", Quad(), {MakeMaterial().Get()});
            AddScript<ChildMeshCombiner>(two.Get())->Start();
            (void)Matrix4x4::get_identity();
            Rigidbody* body = CreateObjectFromCode<Rigidbody>();
            static_cast<GameObject*>(two->GetCachedPtr())->AddComponentInternal(body);
            AddScript<MouseLookController>(two.Get())->Start();
            // The warm-up fills the lists of the first test's fixture, so they have to be emptied
            // before that test builds its own scene.
            EndScene();
            return true;
        }();
        (void)warm;
        // Runs after the warm-up, so what is made only once already exists when the base class
        // sets up.
        MovieKitTest::SetUp();
    }

    void TearDown() override
    {
        EndScene();
        MovieKitTest::TearDown();
    }

    void EndScene()
    {
        // The order matters: meshes are gathered while the filters holding them are alive, then
        // the roots go, then the assets. op_Implicit tells whether the native object still exists,
        // which skips roots a test has already destroyed, such as a replaced crate.
        for (Ref<ManagedGameObject>& root : m_Roots)
            if (VeltoEngine::Object::op_Implicit(root.Get()))
                CollectMeshes(root.Get());
        for (Ref<ManagedGameObject>& root : m_Roots)
            if (VeltoEngine::Object::op_Implicit(root.Get()))
                VeltoEngine::Object::DestroyImmediateNoAssets(root.Get());
        // A mesh can be listed twice, once by MakeMesh and once by CollectMeshes. Destroying it
        // through the first entry makes the alive check skip the second.
        for (Ref<VeltoEngine::Object>& asset : m_Assets)
            if (VeltoEngine::Object::op_Implicit(asset.Get()))
                VeltoEngine::Object::DestroyImmediate(asset.Get(), true);
        // Cleared before the collection below, as a Ref still in a list would keep its shell
        // alive.
        m_Roots.clear();
        m_Assets.clear();
        RunDelayedDestroys();
        managed::CollectGarbage();
    }

    // The combined meshes the filters hold are the test's to release.
    void CollectMeshes(ManagedGameObject* root)
    {
        // The true argument includes inactive children, so objects a test switched off give up
        // their meshes too. The root's own filter counts as well, which is where a one-material
        // combine leaves its mesh.
        Ref<VeltoEngine::ArrayOf<VeltoEngine::MeshFilter>> filters = root->GetComponentsInChildren<VeltoEngine::MeshFilter>(true);
        for (const Ref<VeltoEngine::MeshFilter>& filter : *filters)
            if (Ref<ManagedMesh> mesh = filter->get_sharedMesh())
                m_Assets.push_back(Ref<VeltoEngine::Object>(mesh.Get()));
    }

    // Only objects without a parent are listed, since destroying a root takes its children along.
    Ref<ManagedGameObject> MakeObject(const char* name, ManagedGameObject* parent = nullptr, Vector3 position = Vector3(0, 0, 0))
    {
        Ref<ManagedGameObject> object = ManagedGameObject::Create(managed::String::Create(name).Get());
        Ref<VeltoEngine::Transform> transform = TransformOf(object.Get());
        if (parent)
            transform->SetParent(TransformOf(parent).Get(), true);
        else
            m_Roots.push_back(object);
        // Set after the parenting and in world space: a child given x = 12 below a parent at x =
        // 10 ends up at local x = 2.
        transform->set_position(position);
        return object;
    }

    static Ref<VeltoEngine::Transform> TransformOf(ManagedGameObject* object)
    {
        return managed::Cast<VeltoEngine::Transform>(object->get_transform().Get());
    }

    // Goes through the native object to add the script and hands back the managed instance, on
    // which the test then calls the component's methods directly.
    template <class T> Ref<T> AddScript(ManagedGameObject* object)
    {
        GameObject* native = static_cast<GameObject*>(object->GetCachedPtr());
        MonoBehaviour& behaviour = AddScriptComponentForTests(*native, managed::ClassOf<T>::Get());
        return managed::Cast<T>(behaviour.GetInstance().Get());
    }

    Ref<ManagedMaterial> MakeMaterial()
    {
        ::Material* material = ::Material::CreateMaterial(nullptr, 0);
        // Asking again for the same native material gives the same shell, which is why the tests
        // can compare materials by pointer.
        Ref<ManagedMaterial> shell = managed::Cast<ManagedMaterial>(GetOrCreateScriptingWrapper(material).Get());
        m_Assets.push_back(Ref<VeltoEngine::Object>(shell.Get()));
        return shell;
    }

    // A mesh in plain vectors, each inner list of subMeshes holding one sub-mesh's triangle
    // indices. Without normals the mesh gets none; without vertices AddPiece leaves the filter
    // with no mesh at all.
    struct MeshData
    {
        std::vector<Vector3> vertices;
        std::vector<Vector3> normals;
        std::vector<std::vector<int32_t>> subMeshes;
    };

    // A unit quad of two triangles with normals along +z.
    static MeshData Quad()
    {
        return {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, {{0, 1, 2, 0, 2, 3}}};
    }

    Ref<ManagedMesh> MakeMesh(const MeshData& data)
    {
        Ref<ManagedMesh> mesh = ManagedMesh::Create();
        m_Assets.push_back(Ref<VeltoEngine::Object>(mesh.Get()));
        mesh->set_vertices(Vector3Array(data.vertices).Get());
        if (!data.normals.empty())
            mesh->set_normals(Vector3Array(data.normals).Get());
        // The sub-meshes have to exist before SetTriangles can fill them by index, and the
        // vertices are set earlier because the triangles refer to them.
        static_cast<::Mesh*>(mesh->GetCachedPtr())->SetSubMeshCount(static_cast<uint32_t>(data.subMeshes.size()), true);
        for (size_t s = 0; s < data.subMeshes.size(); ++s)
            mesh->SetTriangles(IntArray(data.subMeshes[s]).Get(), static_cast<int32_t>(s));
        return mesh;
    }

    // A child with a mesh filter and a renderer with those material slots.
    Ref<ManagedGameObject> AddPiece(ManagedGameObject* parent, const char* name, const MeshData& data,
                                    const std::vector<ManagedMaterial*>& materials, Vector3 position = Vector3(0, 0, 0))
    {
        Ref<ManagedGameObject> piece = MakeObject(name, parent, position);
        piece->AddComponent<VeltoEngine::MeshFilter>()->set_mesh(data.vertices.empty() ? nullptr : MakeMesh(data).Get());
        Ref<VeltoEngine::MeshRenderer> renderer = piece->AddComponent<VeltoEngine::MeshRenderer>();
        // The slots are filled on the native renderer so that a null entry can become an empty
        // slot, written as kInstanceIDNone. The count comes first, as SetMaterial addresses slots
        // by index.
        auto* native = static_cast<::Renderer*>(renderer->GetCachedPtr());
        native->SetMaterialCount(static_cast<int32_t>(materials.size()));
        for (size_t m = 0; m < materials.size(); ++m)
            native->SetMaterial(materials[m] ? static_cast<::Material*>(materials[m]->GetCachedPtr())->GetInstanceID() : kInstanceIDNone,
                                static_cast<int32_t>(m));
        return piece;
    }

    static Ref<Array<Vector3>> Vector3Array(const std::vector<Vector3>& values)
    {
        Ref<Array<Vector3>> array = managed::NewArray<Vector3>(static_cast<int32_t>(values.size()));
        for (size_t i = 0; i < values.size(); ++i)
            array->Data()[i] = values[i];
        return array;
    }
    static Ref<Array<int32_t>> IntArray(const std::vector<int32_t>& values)
    {
        Ref<Array<int32_t>> array = managed::NewArray<int32_t>(static_cast<int32_t>(values.size()));
        for (size_t i = 0; i < values.size(); ++i)
            array->Data()[i] = values[i];
        return array;
    }
    static std::vector<int32_t> Ints(const Array<int32_t>* array) { return std::vector<int32_t>(array->begin(), array->end()); }

    static Ref<VeltoEngine::Renderer> RendererOf(ManagedGameObject* object) { return object->GetComponent<VeltoEngine::Renderer>(); }
    static Ref<ManagedMesh> MeshOf(ManagedGameObject* object) { return object->GetComponent<VeltoEngine::MeshFilter>()->get_sharedMesh(); }

    // Every triangle as the text of its three corner positions.
    static std::vector<std::string> TrianglePositions(const Array<Vector3>* vertices, const Array<int32_t>* triangles)
    {
        std::vector<std::string> texts;
        // Compares by position and not by index, because merging raises the indices. The bound
        // drops an incomplete last triangle: with 7 indices it reads those starting at 0 and 3,
        // then stops.
        for (int32_t t = 0; t + 2 < triangles->GetLength(); t += 3)
        {
            std::string text;
            for (int32_t k = 0; k < 3; ++k)
            {
                const Vector3& v = vertices->Data()[triangles->Data()[t + k]];
                text += std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z) + " ";
            }
            texts.push_back(text);
        }
        return texts;
    }

    // Objects without a parent, each standing for its whole hierarchy.
    std::vector<Ref<ManagedGameObject>> m_Roots;
    // Meshes and materials, which outlive the objects that use them and need destroying on their
    // own.
    std::vector<Ref<VeltoEngine::Object>> m_Assets;
};

// ---- Mesh combiner ----

TEST_F(SceneUtilityTest, TwoChildrenWithOneMaterialMergeIntoOneMeshOnTheCombinersOwnObject)
{
    Ref<ManagedMaterial> material = MakeMaterial();
    Ref<ManagedGameObject> group = MakeObject("Group", nullptr, Vector3(10, 0, 0));
    Ref<ManagedGameObject> a = AddPiece(group.Get(), "A", Quad(), {material.Get()}, Vector3(10, 0, 0));
    Ref<ManagedGameObject> b = AddPiece(group.Get(), "B", Quad(), {material.Get()}, Vector3(12, 0, 0));
    AddScript<ChildMeshCombiner>(group.Get())->Start();

    // The pieces stay in the scene with their renderers off; left on, they would be drawn a second
    // time over the merged mesh.
    EXPECT_FALSE(RendererOf(a.Get())->get_enabled());
    EXPECT_FALSE(RendererOf(b.Get())->get_enabled());
    Ref<VeltoEngine::Renderer> own = RendererOf(group.Get());
    ASSERT_TRUE(VeltoEngine::Object::op_Implicit(own.Get()));
    EXPECT_TRUE(own->get_enabled());
    EXPECT_EQ(own->get_sharedMaterial().Get(), material.Get());
    Ref<ManagedMesh> combined = MeshOf(group.Get());
    ASSERT_TRUE(VeltoEngine::Object::op_Implicit(combined.Get()));
    EXPECT_EQ(managed::String::ToUTF8(combined->get_name().Get()), Media::Texts::kCombinedMeshName);
    EXPECT_EQ(combined->get_vertexCount(), 8);
    // In the group's space: the first quad at 0, the second moved by 2 in x.
    Ref<Array<Vector3>> vertices = combined->get_vertices();
    // Vertex 4 is B's corner (0, 0, 0), at world x = 12, less the group's 10.
    EXPECT_EQ(vertices->Data()[4].x, 2.0f);
    // B's indices are raised by A's four vertices: 0, 1, 2 become 4, 5, 6 and 0, 2, 3 become 4, 6,
    // 7.
    EXPECT_EQ(Ints(combined->GetTriangles(0).Get()), (std::vector<int32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(TransformOf(group.Get())->get_childCount(), 2) << "no new children";
}

TEST_F(SceneUtilityTest, TwoMaterialsGiveTwoNewChildrenEachWithItsMaterial)
{
    Ref<ManagedMaterial> red = MakeMaterial(), blue = MakeMaterial();
    Ref<ManagedGameObject> group = MakeObject("Group");
    AddPiece(group.Get(), "A", Quad(), {red.Get()});
    AddPiece(group.Get(), "B", Quad(), {blue.Get()});
    AddScript<ChildMeshCombiner>(group.Get())->Start();

    // With several materials the group's own object gets neither filter nor renderer; the merged
    // meshes sit on children instead.
    EXPECT_FALSE(VeltoEngine::Object::op_Implicit(group->GetComponent<VeltoEngine::MeshFilter>().Get()));
    EXPECT_FALSE(VeltoEngine::Object::op_Implicit(RendererOf(group.Get()).Get()));
    Ref<VeltoEngine::Transform> transform = TransformOf(group.Get());
    // Two pieces plus one part per material. The parts come after the pieces, so they are children
    // 2 and 3.
    ASSERT_EQ(transform->get_childCount(), 4);
    std::vector<ManagedMaterial*> materials;
    for (int32_t c = 2; c < 4; ++c)
    {
        Ref<ManagedGameObject> part = transform->GetChild(c)->get_gameObject();
        EXPECT_EQ(managed::String::ToUTF8(part->get_name().Get()), Media::Texts::kCombinedPartName);
        ASSERT_TRUE(VeltoEngine::Object::op_Implicit(part->GetComponent<VeltoEngine::MeshRenderer>().Get()));
        Ref<Array<Ref<ManagedMaterial>>> slots = RendererOf(part.Get())->get_sharedMaterials();
        ASSERT_EQ(slots->GetLength(), 1);
        materials.push_back(slots->Data()[0].Get());
        EXPECT_EQ(MeshOf(part.Get())->get_vertexCount(), 4);
    }
    // The order counts too: the parts follow the order in which the pieces bring their materials.
    EXPECT_EQ(materials, (std::vector<ManagedMaterial*>{red.Get(), blue.Get()}));
}

TEST_F(SceneUtilityTest, SlotsBeyondTheSubMeshesTakeTheLastOneAndUnusablePiecesAreLeftAlone)
{
    Ref<ManagedMaterial> m0 = MakeMaterial(), m1 = MakeMaterial(), m2 = MakeMaterial();
    Ref<ManagedGameObject> group = MakeObject("Group");
    MeshData twoSubMeshes = Quad();
    // The quad's two triangles, one per sub-mesh, so the indices of a merged mesh tell which
    // sub-mesh it was made from.
    twoSubMeshes.subMeshes = {{0, 1, 2}, {0, 2, 3}};
    AddPiece(group.Get(), "Three slots", twoSubMeshes, {m0.Get(), m1.Get(), m2.Get()});
    Ref<ManagedGameObject> off = AddPiece(group.Get(), "Off", Quad(), {m0.Get()});
    // A renderer that is already off takes its piece out of the merge. Were it included, the mesh
    // for m0 would hold a second quad's indices after 0, 1, 2.
    RendererOf(off.Get())->set_enabled(false);
    Ref<ManagedGameObject> empty = AddPiece(group.Get(), "No mesh", MeshData{}, {m0.Get()});
    AddScript<ChildMeshCombiner>(group.Get())->Start();

    EXPECT_FALSE(RendererOf(off.Get())->get_enabled());
    EXPECT_TRUE(RendererOf(empty.Get())->get_enabled()) << "a filter without a mesh keeps its renderer on";
    Ref<VeltoEngine::Transform> transform = TransformOf(group.Get());
    // Three pieces plus one part for each of m0, m1 and m2.
    ASSERT_EQ(transform->get_childCount(), 6);
    // Sub-meshes 0, 1 and 1: slot 2 draws the second sub-mesh again.
    const std::vector<std::vector<int32_t>> expected = {{0, 1, 2}, {0, 2, 3}, {0, 2, 3}};
    for (int32_t c = 3; c < 6; ++c)
    {
        SCOPED_TRACE(c);
        Ref<ManagedMesh> mesh = MeshOf(transform->GetChild(c)->get_gameObject().Get());
        // Each part is made from a single piece, so no index is raised and the sub-mesh's own
        // numbers show up unchanged.
        EXPECT_EQ(Ints(mesh->GetTriangles(0).Get()), expected[static_cast<size_t>(c - 3)]);
    }
}

TEST_F(SceneUtilityTest, CombineJoinsChannelsAndRaisesEachPiecesIndices)
{
    // Pieces of 6, 3 and 12 indices over 4, 3 and 8 vertices; the second has no normals.
    MeshData first = Quad();
    MeshData second{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {{0, 1, 2}}};
    MeshData third{{}, {}, {{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}}};
    for (int32_t v = 0; v < 8; ++v)
    {
        // Each vertex gets its own x, so a wrongly raised index would change a triangle's text.
        // The normals have length 2 to make the normalising visible.
        third.vertices.push_back(Vector3(float(v), 5, 0));
        third.normals.push_back(Vector3(0, 2, 0));
    }
    // One element more than there are pieces: the fourth never gets a mesh.
    Ref<Array<MeshInstance>> instances = managed::NewArray<MeshInstance>(4);
    const MeshData* pieces[] = {&first, &second, &third};
    for (int32_t i = 0; i < 3; ++i)
    {
        instances->Data()[i].mesh = MakeMesh(*pieces[i]);
        instances->Data()[i].transform = Matrix4x4::get_identity();
    }
    // A dead mesh counts nowhere.
    instances->Data()[3].transform = Matrix4x4::get_identity();

    // Both settings have to give the same triangle list here.
    for (bool joinAsStrip : {false, true})
    {
        SCOPED_TRACE(joinAsStrip);
        Ref<ManagedMesh> combined = MeshCombiner::Combine(instances.Get(), joinAsStrip);
        // No filter holds this mesh, so CollectMeshes wouldn't find it and the test lists it
        // itself.
        m_Assets.push_back(Ref<VeltoEngine::Object>(combined.Get()));
        // 4 + 3 + 8 vertices; the element without a mesh adds none.
        ASSERT_EQ(combined->get_vertexCount(), 15);
        Ref<Array<int32_t>> triangles = combined->GetTriangles(0);
        // The first piece keeps its indices and the second is raised by the 4 vertices before it,
        // so 0, 1, 2 become 4, 5, 6.
        std::vector<int32_t> expected{0, 1, 2, 0, 2, 3, 4, 5, 6};
        // The third piece is raised by 4 + 3 = 7: its index 0 becomes 7 and its index 7 becomes
        // 14.
        for (int32_t index : third.subMeshes[0])
            expected.push_back(index + 7);
        EXPECT_EQ(Ints(triangles.Get()), expected);
        // Every triangle lands on the same corners as in its piece.
        std::vector<std::string> pieceTriangles;
        for (const MeshData* piece : pieces)
        {
            std::vector<std::string> t = TrianglePositions(Vector3Array(piece->vertices).Get(), IntArray(piece->subMeshes[0]).Get());
            pieceTriangles.insert(pieceTriangles.end(), t.begin(), t.end());
        }
        // The transforms are identities, so the corners can be compared with the pieces' own
        // positions directly.
        EXPECT_EQ(TrianglePositions(combined->get_vertices().Get(), triangles.Get()), pieceTriangles);
        Ref<Array<Vector3>> normals = combined->get_normals();
        EXPECT_EQ(normals->Data()[0].z, 1.0f);
        // Vertices 4 to 6 belong to the second piece. It still takes up room in the normals, or
        // the third piece's would not start at 7.
        for (int32_t v = 4; v < 7; ++v)
            EXPECT_EQ(normals->Data()[v].y + normals->Data()[v].x + normals->Data()[v].z, 0.0f) << "zero normals for the piece without";
        EXPECT_EQ(normals->Data()[7].y, 1.0f) << "normalised";
    }
}

TEST_F(SceneUtilityTest, CopyHelpersAdvanceByTheVertexCountAndTransformPointsAndDirections)
{
    Ref<Array<Vector3>> destination = managed::NewArray<Vector3>(4);
    Matrix4x4 scale = Matrix4x4::get_identity();
    // Maps x to 2x + 1, so the point (1, 1, 1) lands at x = 3.
    scale.m00 = 2.0f;
    scale.m03 = 1.0f;
    int32_t offset = 1;
    // The offset is passed by reference and advances by the count argument, 1 + 3 = 4, although
    // the source holds a single element.
    MeshCombiner::CopyPositions(3, Vector3Array({{1, 1, 1}}).Get(), destination.Get(), offset, scale);
    EXPECT_EQ(offset, 4);
    EXPECT_EQ(destination->Data()[1].x, 3.0f);
    offset = 0;
    MeshCombiner::CopyNormals(1, Vector3Array({{0, 3, 0}}).Get(), destination.Get(), offset, scale);
    // A direction ignores the matrix's translation: had the 1 in x been added to (0, 3, 0), y
    // would come out near 0.95 after normalising.
    EXPECT_EQ(destination->Data()[0].y, 1.0f);
    // The destination has four elements, so the first copied vertex still fits at index 3 and the
    // second would go to index 4.
    offset = 3;
    EXPECT_EQ(managedtest::CatchManagedClass([&] { MeshCombiner::CopyPositions(2, Vector3Array({{0, 0, 0}, {0, 0, 0}}).Get(), destination.Get(), offset, scale); }),
              "System.IndexOutOfRangeException");
}

TEST_F(SceneUtilityTest, AnEmptyMaterialSlotLeavesTheWholeGroupAsItWasWithOneError)
{
    Ref<ManagedMaterial> material = MakeMaterial();
    Ref<ManagedGameObject> group = MakeObject("Group");
    Ref<ManagedGameObject> a = AddPiece(group.Get(), "A", Quad(), {material.Get()});
    Ref<ManagedGameObject> b = AddPiece(group.Get(), "Gap", Quad(), {material.Get(), nullptr});
    // Created before Start so that it is listening when the error is logged.
    ErrorLogCapture log;
    AddScript<ChildMeshCombiner>(group.Get())->Start();
    // A comes before the piece with the gap, so a combiner that checked and switched off in one
    // pass would already have turned A off.
    EXPECT_TRUE(RendererOf(a.Get())->get_enabled()) << "checked before any renderer is switched off";
    EXPECT_TRUE(RendererOf(b.Get())->get_enabled());
    EXPECT_FALSE(VeltoEngine::Object::op_Implicit(group->GetComponent<VeltoEngine::MeshFilter>().Get()));
    EXPECT_EQ(TransformOf(group.Get())->get_childCount(), 2);
    // Comparing the whole list pins the number of errors as well as the text, with the name of the
    // object that has the empty slot.
    EXPECT_EQ(log.Errors(),
              (std::vector<std::string>{"ChildMeshCombiner: the renderer of \"Gap\" has an empty material slot; nothing was combined."}));
}

// ---- Mouse look ----

TEST_F(SceneUtilityTest, MouseLookKeepsThePitchWithinItsLimitsAndModeOneLeavesIt)
{
    Ref<ManagedGameObject> camera = MakeObject("Camera");
    Ref<MouseLookController> look = AddScript<MouseLookController>(camera.Get());
    // Times the sensitivity of 15 this adds 15 degrees of pitch a frame, so the limit of 60 is
    // reached on the fourth of the ten frames.
    SetAxis(ContentNames::kDragVerticalAxis, 1.0f);
    // 2 x 15 gives 30 degrees of yaw a frame, 300 after ten.
    SetAxis(ContentNames::kDragHorizontalAxis, 2.0f);
    for (int frame = 0; frame < 10; ++frame)
        look->Update();
    EXPECT_EQ(look->rotationY, 60.0f) << "15 degrees a frame, held at the maximum";
    Ref<VeltoEngine::Transform> transform = TransformOf(camera.Get());
    // The accumulator counts upwards as positive, while the x rotation is its negative; Euler
    // angles are read back between 0 and 360, so -60 shows as 300.
    EXPECT_NEAR(transform->get_localEulerAngles().x, 300.0f, 1e-3f) << "-60 degrees";
    EXPECT_NEAR(transform->get_localEulerAngles().y, std::fmod(10 * 30.0f, 360.0f), 1e-3f);
    // Adds -20 x 15 = -300 in one frame: 60 falls to -240, which is held at the minimum.
    SetAxis(ContentNames::kDragVerticalAxis, -20.0f);
    look->Update();
    EXPECT_EQ(look->rotationY, -60.0f);

    // Mode 1 turns about the object's own up axis and leaves the pitch alone.
    Ref<ManagedGameObject> level = MakeObject("Level");
    Ref<MouseLookController> yawOnly = AddScript<MouseLookController>(level.Get());
    yawOnly->axes = Media::MouseLookAxes::MouseX;
    // A pitch other than zero, while the vertical axis still reads -20 from above. An update that
    // used that axis would change the 12, and one that applied the pitch would tilt the object.
    yawOnly->rotationY = 12.0f;
    yawOnly->Update();
    EXPECT_EQ(yawOnly->rotationY, 12.0f);
    EXPECT_NEAR(TransformOf(level.Get())->get_localEulerAngles().x, 0.0f, 1e-3f);
    EXPECT_NEAR(TransformOf(level.Get())->get_localEulerAngles().y, 30.0f, 1e-3f);
    // Back to rest, so that later updates don't turn by these values.
    SetAxis(ContentNames::kDragVerticalAxis, 0.0f);
    SetAxis(ContentNames::kDragHorizontalAxis, 0.0f);
}

TEST_F(SceneUtilityTest, MouseLookFreezesABodysRotationAndTheBodyKeepsTheGivenRotation)
{
    Ref<ManagedGameObject> character = MakeObject("Character");
    Rigidbody* body = CreateObjectFromCode<Rigidbody>();
    static_cast<GameObject*>(character->GetCachedPtr())->AddComponentInternal(body);
    Ref<MouseLookController> look = AddScript<MouseLookController>(character.Get());
    look->Start();
    // Read from the native body, where the constraint has to arrive for the physics to see it.
    EXPECT_EQ(body->GetConstraints(), static_cast<int32_t>(kRigidbodyFreezeRotation));
    SetAxis(ContentNames::kDragVerticalAxis, 1.0f);
    look->Update();
    SetAxis(ContentNames::kDragVerticalAxis, 0.0f);
    // One frame of 1 x 15 degrees upwards is -15 about x, read back as 345.
    EXPECT_NEAR(TransformOf(character.Get())->get_localEulerAngles().x, 345.0f, 1e-3f);

    // Has no expectation: Start must simply return on an object without a body, and an exception
    // would fail the test.
    AddScript<MouseLookController>(MakeObject("No body").Get())->Start();
}

// ---- Activation trigger ----

TEST_F(SceneUtilityTest, TheDefaultTriggerActivatesItsObjectOnTheFirstActivationOnly)
{
    Ref<ManagedGameObject> object = MakeObject("Door");
    // With no target set, the trigger acts on the object it sits on.
    Ref<ActivationTrigger> trigger = AddScript<ActivationTrigger>(object.Get());
    object->set_active(false);
    trigger->Activate();
    EXPECT_TRUE(object->get_activeSelf());
    object->set_active(false);
    // The other entry point shares the count with Activate, so this is the second activation.
    trigger->OnTriggered(nullptr);
    EXPECT_FALSE(object->get_activeSelf()) << "the second activation does nothing";
    // Each activation lowers the count by one, and it acts when the count reaches 0: 1 to 0 acts,
    // 0 to -1 doesn't.
    EXPECT_EQ(trigger->triggerCount, -1);
}

TEST_F(SceneUtilityTest, ACountOfThreeActsOnTheThirdActivationAndRepeatOnEveryOne)
{
    Ref<ManagedGameObject> lamp = MakeObject("Lamp");
    // The trigger sits on a different object, so the lamp can change only by being the target.
    Ref<ActivationTrigger> trigger = AddScript<ActivationTrigger>(MakeObject("Switch").Get());
    trigger->target = lamp.Get();
    trigger->action = ActivationAction::Deactivate;
    trigger->triggerCount = 3;
    std::vector<bool> active;
    for (int i = 0; i < 4; ++i)
    {
        trigger->Activate();
        active.push_back(lamp->get_activeSelf());
        // Switched on again after each reading, so an entry shows what that one activation did.
        lamp->set_active(true);
    }
    // The count goes 2, 1, 0, -1, and only the third activation brings it to 0.
    EXPECT_EQ(active, (std::vector<bool>{true, true, false, true}));

    // The count is already spent at -1; repeating acts regardless of it.
    trigger->repeatTrigger = true;
    trigger->Activate();
    EXPECT_FALSE(lamp->get_activeSelf());
    lamp->set_active(true);
    trigger->Activate();
    EXPECT_FALSE(lamp->get_activeSelf());
}

TEST_F(SceneUtilityTest, ABehaviourTargetIsEnabledOrItsObjectActivated)
{
    Ref<ManagedGameObject> holder = MakeObject("Holder");
    Ref<MouseLookController> behaviour = AddScript<MouseLookController>(holder.Get());
    // Both the behaviour and its object start off, so the two actions can be told apart by which
    // one comes on.
    behaviour->set_enabled(false);
    holder->set_active(false);

    Ref<ActivationTrigger> enable = AddScript<ActivationTrigger>(MakeObject("Enable").Get());
    enable->target = behaviour.Get();
    enable->action = ActivationAction::Enable;
    enable->Activate();
    EXPECT_TRUE(behaviour->get_enabled());
    EXPECT_FALSE(holder->get_activeSelf());

    Ref<ActivationTrigger> activate = AddScript<ActivationTrigger>(MakeObject("Activate").Get());
    activate->target = behaviour.Get();
    // The action is left at its default, which switches on the object holding the behaviour.
    activate->Activate();
    EXPECT_TRUE(holder->get_activeSelf());
}

TEST_F(SceneUtilityTest, ReplaceWithoutAReplacementDoesNothingAndWithOneSwapsTheTarget)
{
    Ref<ManagedGameObject> crate = MakeObject("Crate", nullptr, Vector3(1, 2, 3));
    Ref<ActivationTrigger> trigger = AddScript<ActivationTrigger>(MakeObject("Trigger").Get());
    trigger->target = crate.Get();
    trigger->action = ActivationAction::Replace;
    // Without repeating, the first activation, which has no replacement to use, would spend the
    // count and the second would do nothing.
    trigger->repeatTrigger = true;
    trigger->Activate();
    EXPECT_TRUE(VeltoEngine::Object::op_Implicit(crate.Get()));

    Ref<ManagedGameObject> broken = MakeObject("Broken");
    trigger->replacement = broken.Get();
    trigger->Activate();
    // The target's destruction is delayed, so it has to be run before the check that the crate is
    // gone.
    RunDelayedDestroys();
    EXPECT_FALSE(VeltoEngine::Object::op_Implicit(crate.Get()));
    // The trigger doesn't hand the new object back, so it is found by the name an instantiated
    // copy gets.
    Ref<ManagedGameObject> copy = ManagedGameObject::Find(managed::String::Create("Broken(Clone)").Get());
    ASSERT_TRUE(VeltoEngine::Object::op_Implicit(copy.Get()));
    // The copy wasn't made by MakeObject, so the test lists it for EndScene.
    m_Roots.push_back(copy);
    // The original stands at the origin, so z = 3 shows that the copy took the crate's place at
    // (1, 2, 3).
    EXPECT_EQ(TransformOf(copy.Get())->get_position().z, 3.0f);
}

// The animate action's play of a legacy animation is tested on a native one
// (Tests/Legacy).
TEST_F(SceneUtilityTest, AnimateWithoutALegacyAnimationAndAPlainComponentTargetAreTheNullError)
{
    Ref<ManagedGameObject> figure = MakeObject("Figure");
    Ref<ActivationTrigger> trigger = AddScript<ActivationTrigger>(figure.Get());
    // Lets the second activation act even though the first has already been counted.
    trigger->repeatTrigger = true;
    trigger->action = ActivationAction::Animate;
    EXPECT_EQ(managedtest::CatchManagedClass([&] { trigger->Activate(); }), "System.NullReferenceException");

    // A Transform is neither a game object nor a behaviour, so the activate action finds no object
    // to work on.
    trigger->target = figure->get_transform().Get();
    trigger->action = ActivationAction::Activate;
    EXPECT_EQ(managedtest::CatchManagedClass([&] { trigger->Activate(); }), "System.NullReferenceException");
}
} // namespace
