/*
 * Checks how VertexHelper gathers vertices and indices, hands them to a Mesh and reads them back.
 * Vertices are built with a number in their position, so the expanded triangle stream tells which
 * vertex each index chose. The tests cover the helper's empty, cleared and disposed states, the
 * limit on mesh size, and the number of live managed objects over repeated frames. Each test
 * disposes the helpers it makes and destroys its meshes explicitly.
 */
#include <string>
#include <vector>

#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Mesh.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"
#include "ScriptingApi/UI/VertexHelper.h"

namespace
{
using managed::Ref;
using VeltoEngine::Color32;
using VeltoEngine::UIVertex;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;
using VeltoEngine::Vector4;
using VeltoEngine::UI::VertexHelper;
template <class T> using ManagedList = managed::Collections::Generic::List<T>;

// The number x goes into position.x, uv0.x and uv1.y, so a vertex can be recognised after a round
// trip. The last two coordinate sets are given nonzero values so that their loss can be seen.
UIVertex Vertex(float x)
{
    UIVertex v{};
    v.position = Vector3(x, 1.0f, 2.0f);
    v.normal = Vector3(0.0f, 0.0f, -1.0f);
    v.tangent = Vector4(1.0f, 0.0f, 0.0f, -1.0f);
    v.color = Color32(10, 20, 30, 40);
    v.uv0 = Vector2(x, 0.5f);
    v.uv1 = Vector2(0.25f, x);
    v.uv2 = Vector2(7.0f, 8.0f);
    v.uv3 = Vector2(9.0f, 10.0f);
    return v;
}

// The triangle stream holds one vertex for each index, so reading position.x gives back the index
// itself when vertex n was built with x equal to n. With other x values the result lists those
// values, not indices.
std::vector<int32_t> Indices(VertexHelper& helper)
{
    Ref<ManagedList<UIVertex>> stream = managed::New<ManagedList<UIVertex>>();
    helper.GetTriangleStream(stream.Get());
    std::vector<int32_t> xs;
    for (int32_t i = 0; i < stream->GetCount(); ++i)
        xs.push_back(static_cast<int32_t>(stream->GetItem(i).position.x));
    return xs;
}

class VertexHelperTest : public uitest::UIToolkitTest
{
};

TEST_F(VertexHelperTest, CountsAreZeroWithoutStreamsAndAfterClearingOrDisposing)
{
    Ref<VertexHelper> fresh = managed::New<VertexHelper>();
    EXPECT_EQ(fresh->get_vertexCount(), 0);
    EXPECT_EQ(fresh->get_indexCount(), 0);
    // Clearing a helper that has never been given a vertex must work as well as clearing a filled
    // one.
    fresh->Clear();
    EXPECT_EQ(fresh->get_vertexCount(), 0);
    fresh->Dispose();

    Ref<VertexHelper> used = managed::New<VertexHelper>();
    used->AddVertex(Vertex(1.0f));
    used->AddTriangle(0, 0, 0);
    used->Clear();
    EXPECT_EQ(used->get_vertexCount(), 0);
    EXPECT_EQ(used->get_indexCount(), 0);
    used->AddVertex(Vertex(1.0f));
    used->Dispose();
    EXPECT_EQ(used->get_vertexCount(), 0);
    // A disposed helper can be used again and starts from empty: the new vertex lands at index 0
    // and reads 2, not the 1 stored before Dispose.
    used->AddVertex(Vertex(2.0f));
    EXPECT_EQ(used->get_vertexCount(), 1);
    UIVertex back{};
    used->GetVertex(back, 0);
    EXPECT_EQ(back.position.x, 2.0f);
    used->Dispose();
}

TEST_F(VertexHelperTest, AddingAVertexKeepsItsFirstTwoCoordinateSetsOnly)
{
    Ref<VertexHelper> helper = managed::New<VertexHelper>();
    helper->AddVertex(Vertex(3.0f));
    // This overload takes no normal or tangent; the checks below expect it to supply a normal
    // facing -z and a tangent of 1, 0, 0, -1.
    helper->AddVertex(Vector3(1.0f, 2.0f, 3.0f), Color32(1, 2, 3, 4), Vector2(5.0f, 6.0f));
    UIVertex full{};
    helper->GetVertex(full, 0);
    EXPECT_EQ(full.uv0.x, 3.0f);
    EXPECT_EQ(full.uv1.y, 3.0f);
    // The source vertex had 7 and 8 here and 9 and 10 in uv3; adding it leaves both sets at zero.
    EXPECT_EQ(full.uv2.x, 0.0f);
    EXPECT_EQ(full.uv2.y, 0.0f);
    EXPECT_EQ(full.uv3.x, 0.0f);
    EXPECT_EQ(full.uv3.y, 0.0f);
    UIVertex simple{};
    helper->GetVertex(simple, 1);
    EXPECT_EQ(simple.normal.z, -1.0f);
    EXPECT_EQ(simple.tangent.x, 1.0f);
    EXPECT_EQ(simple.tangent.w, -1.0f);
    EXPECT_EQ(simple.color.a, 4);

    // Unlike AddVertex, SetVertex stores the whole vertex, so the 10 in uv3.y survives.
    helper->SetVertex(Vertex(9.0f), 1);
    helper->GetVertex(simple, 1);
    EXPECT_EQ(simple.position.x, 9.0f);
    EXPECT_EQ(simple.uv3.y, 10.0f);
    // Two vertices exist, so index 2 is the first one out of range. A result of 0 from rfind means
    // the error text begins with the type name.
    EXPECT_EQ(uitest::CallAndCatch([&] { helper->GetVertex(simple, 2); }).rfind("System.ArgumentOutOfRangeException", 0), 0u);
    helper->Dispose();
}

TEST_F(VertexHelperTest, QuadsAndTriangleStreamsNumberTheirVertices)
{
    Ref<VertexHelper> helper = managed::New<VertexHelper>();
    // These four come first so that the quad's indices have to start at 4 rather than 0.
    for (int i = 0; i < 4; ++i)
        helper->AddVertex(Vertex(static_cast<float>(i)));
    Ref<managed::Array<UIVertex>> quad = managed::NewArray<UIVertex>(4);
    for (int32_t i = 0; i < 4; ++i)
        (*quad)[i] = Vertex(static_cast<float>(4 + i));
    helper->AddQuad(quad.Get());
    EXPECT_EQ(helper->get_vertexCount(), 8);
    // A quad becomes two triangles that share the corners 4 and 6.
    EXPECT_EQ(Indices(*helper), (std::vector<int32_t>{4, 5, 6, 6, 7, 4}));

    // Three entries: added, then the error, and no triangle.
    Ref<managed::Array<UIVertex>> three = managed::NewArray<UIVertex>(3);
    EXPECT_EQ(uitest::CallAndCatch([&] { helper->AddQuad(three.Get()); }).rfind("System.IndexOutOfRangeException", 0), 0u);
    // The 8 vertices already there plus the 3 added before the error make 11, while the index
    // count stays at the 6 of the first quad.
    EXPECT_EQ(helper->get_vertexCount(), 11);
    EXPECT_EQ(helper->get_indexCount(), 6);

    Ref<ManagedList<UIVertex>> six = managed::New<ManagedList<UIVertex>>();
    for (int i = 0; i < 6; ++i)
        six->Add(Vertex(static_cast<float>(10 + i)));
    helper->Clear();
    helper->AddTriangleStream(six.Get());
    EXPECT_EQ(helper->get_vertexCount(), 6);
    // Six vertices in a row are numbered 0 to 5, making two triangles, and reading them back gives
    // their x values in the same order.
    EXPECT_EQ(Indices(*helper), (std::vector<int32_t>{10, 11, 12, 13, 14, 15}));

    // A vertex stream replaces the vertices and appends the indices.
    Ref<ManagedList<UIVertex>> two = managed::New<ManagedList<UIVertex>>();
    two->Add(Vertex(20.0f));
    two->Add(Vertex(21.0f));
    Ref<ManagedList<int32_t>> indices = managed::New<ManagedList<int32_t>>();
    indices->Add(1);
    helper->AddVertexStream(two.Get(), indices.Get());
    EXPECT_EQ(helper->get_vertexCount(), 2);
    // The 6 indices of the triangle stream stay and the single new one follows them, giving 7,
    // although only 2 vertices remain.
    EXPECT_EQ(helper->get_indexCount(), 7);
    helper->Dispose();
}

TEST_F(VertexHelperTest, AMeshTakesFewerThan65000VerticesChannelByChannel)
{
    // 64999 is the largest count accepted and 65000 the first refused; 3 is the fewest that the
    // triangle 0, 1, 2 can refer to.
    const struct
    {
        int32_t vertices;
        bool fills;
    } cases[] = {{64999, true}, {65000, false}, {3, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.vertices);
        Ref<VertexHelper> helper = managed::New<VertexHelper>();
        for (int32_t i = 0; i < c.vertices; ++i)
            helper->AddVertex(Vertex(static_cast<float>(i % 7)));
        helper->AddTriangle(0, 1, 2);
        Ref<VeltoEngine::Mesh> mesh = VeltoEngine::Mesh::Create();
        const std::string raised = uitest::CallAndCatch([&] { helper->FillMesh(mesh.Get()); });
        if (c.fills)
        {
            EXPECT_EQ(raised, "");
            EXPECT_EQ(mesh->get_vertexCount(), c.vertices);
            EXPECT_EQ(mesh->get_uv3()->GetLength(), c.vertices);
            // Mesh channels count from one, so the mesh's uv3 is the vertex's uv2, which AddVertex
            // left at zero. The mesh's uv2 is the vertex's uv1, whose y is 1 for vertex 1.
            EXPECT_EQ((*mesh->get_uv3())[1].x, 0.0f);
            EXPECT_EQ((*mesh->get_uv2())[1].y, 1.0f);
            EXPECT_EQ((*mesh->get_colors32())[0].b, 30);
            EXPECT_EQ((*mesh->get_tangents())[0].w, -1.0f);
            EXPECT_EQ(mesh->GetIndices(0)->GetLength(), 3);
        }
        else
        {
            EXPECT_EQ(raised, "System.ArgumentException: A UI mesh takes fewer than 65000 vertices; this one has 65000.");
            EXPECT_EQ(mesh->get_vertexCount(), 0);
            // A refused fill leaves the mesh empty and the helper's own vertices in place.
            EXPECT_EQ(helper->get_vertexCount(), c.vertices);
        }
        VeltoEngine::Object::DestroyImmediate(mesh.Get(), false);
        helper->Dispose();
    }
}

TEST_F(VertexHelperTest, AMeshReadBackGivesTheSameStreams)
{
    Ref<VertexHelper> helper = managed::New<VertexHelper>();
    for (int i = 0; i < 4; ++i)
        helper->AddVertex(Vertex(static_cast<float>(i)));
    helper->AddTriangle(0, 1, 2);
    helper->AddTriangle(2, 3, 0);
    Ref<VeltoEngine::Mesh> mesh = VeltoEngine::Mesh::Create();
    helper->FillMesh(mesh.Get());
    // The copy is built from the mesh alone, so matching counts, indices, coordinates and colours
    // show that both directions agree.
    Ref<VertexHelper> copy = VertexHelper::Create(mesh.Get());
    EXPECT_EQ(copy->get_vertexCount(), 4);
    EXPECT_EQ(copy->get_indexCount(), 6);
    EXPECT_EQ(Indices(*copy), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
    UIVertex v{};
    copy->GetVertex(v, 3);
    EXPECT_EQ(v.uv1.y, 3.0f);
    EXPECT_EQ(v.color.g, 20);
    VeltoEngine::Object::DestroyImmediate(mesh.Get(), false);
    copy->Dispose();
    helper->Dispose();
}

TEST_F(VertexHelperTest, BuildingTheSameMeshEveryFrameAllocatesNothingOnceThePoolsAreWarm)
{
    Ref<VertexHelper> helper = managed::New<VertexHelper>();
    Ref<VeltoEngine::Mesh> mesh = VeltoEngine::Mesh::Create();
    auto frame = [&]
    {
        helper->Clear();
        for (int i = 0; i < 4; ++i)
            helper->AddVertex(Vector3(static_cast<float>(i), 0.0f, 0.0f), Color32(255, 255, 255, 255), Vector2(0.0f, 0.0f));
        helper->AddTriangle(0, 1, 2);
        helper->AddTriangle(2, 3, 0);
        helper->FillMesh(mesh.Get());
    };
    // Two frames run before counting, so whatever the helper, the pools and the mesh keep for
    // reuse already exists. The next hundred must leave the live object count where it was.
    frame();
    frame();
    const size_t before = managed::ObjectHeap::GetLiveObjectCount();
    for (int i = 0; i < 100; ++i)
        frame();
    EXPECT_EQ(managed::ObjectHeap::GetLiveObjectCount(), before);
    VeltoEngine::Object::DestroyImmediate(mesh.Get(), false);
    helper->Dispose();
}
} // namespace
