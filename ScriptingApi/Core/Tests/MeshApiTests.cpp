/*
 * Exercises the scripting-side mesh API against the native mesh behind it, writing through one
 * side and reading back through the other. The fixture builds meshes, usually a four-vertex quad,
 * and gives access to the native object so stored data can be checked directly. Messages arrive on
 * two separate paths: the API log override fills a shared list of lines, while LoggedMessages
 * captures what the native mesh reports, and several tests rely on which path a refusal takes.
 * Refused writes are followed by a read that shows the earlier data is still there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptingApi/Core/ApiLog.h"
#include "ScriptingApi/Core/Mesh.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using apitest::CallAndCatch;
using managed::Ref;
namespace ve = VeltoEngine;
using ve::Rendering::VertexAttribute;
using ChannelType = ve::Mesh::InternalVertexChannelType;

// The log hook is a plain function pointer with no context argument, so the recorded lines live in
// a function-local static that both the hook and the tests can reach. The list outlives each test
// and has to be emptied between them.
std::vector<std::string>& MeshApiLogLines()
{
    static std::vector<std::string> s_Lines;
    return s_Lines;
}

// Prefixes the text with its kind so one string comparison checks both. Any kind other than Error
// is recorded as a warning, and the object argument is ignored.
void RecordMeshApiLog(ve::ApiLogKind kind, managed::String* message, ve::Object*)
{
    MeshApiLogLines().push_back(std::string(kind == ve::ApiLogKind::Error ? "error: " : "warning: ") + managed::String::ToUTF8(message).c_str());
}

// Nested braces such as {{0, 0, 0}, {1, 0, 0}} give the compiler nothing to deduce T from, so
// callers with vector or colour elements must name the type.
template <class T> Ref<managed::Array<T>> ArrayOfValues(std::initializer_list<T> values)
{
    Ref<managed::Array<T>> array = managed::NewArray<T>(static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (const T& value : values)
        (*array)[i++] = value;
    return array;
}

// Fills the list through Add, so its count equals the number of values whatever the capacity of
// its backing array. The list overloads under test depend on that count.
template <class T> Ref<ve::Mesh::ValueList<T>> ListOfValues(std::initializer_list<T> values)
{
    Ref<ve::Mesh::ValueList<T>> list = managed::New<ve::Mesh::ValueList<T>>();
    for (const T& value : values)
        list->Add(value);
    return list;
}

// Null and empty arrays both become an empty vector, so a comparison through this helper cannot
// tell them apart. Check the pointer itself where that difference matters.
std::vector<int32_t> Ints(const managed::Array<int32_t>* array)
{
    return array != nullptr ? std::vector<int32_t>(array->begin(), array->end()) : std::vector<int32_t>{};
}

class MeshApiTest : public apitest::ScriptingApiTest
{
protected:
    void SetUp() override
    {
        ScriptingApiTest::SetUp();
        // Lines from the previous test in the same process would still be here, and several tests
        // compare the exact list or its size.
        MeshApiLogLines().clear();
        m_ApiLogServicesSeam->log = &RecordMeshApiLog;
    }
    void TearDown() override { ScriptingApiTest::TearDown(); }

    // `new Mesh()`, destroyed after the test.
    Ref<ve::Mesh> NewMesh(const char* name = "Made")
    {
        Ref<ve::Mesh> mesh = ve::Mesh::Create();
        Native(*mesh).SetName(name);
        // The mesh is remembered by instance ID, not by pointer, so the entry remains a plain
        // value even when a test destroys the mesh itself.
        m_Made.push_back(Native(*mesh).GetInstanceID());
        return mesh;
    }
    // Dereferences the cached native pointer without a null check, so the shell must still have
    // its native mesh when this is called.
    static ::Mesh& Native(ve::Mesh& shell) { return *static_cast<::Mesh*>(GetCachedNativePointer(&shell)); }

    // Four vertices in the xy plane, the quad's two triangles in sub-mesh 0.
    Ref<ve::Mesh> MakeQuadMesh()
    {
        Ref<ve::Mesh> mesh = NewMesh("Quad");
        // Vertices must be set before triangles: an index is checked against the current vertex
        // count, and on an empty mesh every index of the quad would be out of bounds.
        mesh->set_vertices(ArrayOfValues<ve::Vector3>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}).Get());
        mesh->set_triangles(ArrayOfValues<int32_t>({0, 1, 2, 0, 2, 3}).Get());
        return mesh;
    }
    // gtest builds a new fixture object for each test, so the override held here belongs to a
    // single test.
    Seam<VeltoEngine::ApiLogServices>::ScopedOverride m_ApiLogServicesSeam;
};

TEST_F(MeshApiTest, NewMeshHasNoChannelsAndReadsThemAsEmptyArraysWithoutMessages)
{
    apitest::LoggedMessages logged;
    Ref<ve::Mesh> mesh = NewMesh();
    EXPECT_EQ(mesh->get_vertexCount(), 0);
    EXPECT_TRUE(mesh->get_canAccess());
    Ref<managed::Array<ve::Vector3>> normals = mesh->get_normals();
    // An absent channel must read as an array of length 0, not as null; the pointer is asserted
    // first because the next line dereferences it.
    ASSERT_NE(normals.Get(), nullptr);
    EXPECT_EQ(normals->GetLength(), 0);
    EXPECT_EQ(mesh->get_uv()->GetLength(), 0);
    EXPECT_EQ(mesh->get_colors32()->GetLength(), 0);
    EXPECT_FALSE(mesh->HasChannel(VertexAttribute::Normal));
    // A channel number below the valid range must answer false like any absent channel.
    EXPECT_FALSE(mesh->HasChannel(static_cast<VertexAttribute>(-1)));
    EXPECT_TRUE(logged.messages.empty());
    EXPECT_TRUE(MeshApiLogLines().empty());
}

TEST_F(MeshApiTest, VerticesAndTrianglesRoundTripEqualTheNativeData)
{
    Ref<ve::Mesh> mesh = MakeQuadMesh();
    ::Mesh& native = Native(*mesh);
    // This has to stop the test on failure: the extraction below writes one position per native
    // vertex into a buffer with room for exactly four.
    ASSERT_EQ(native.GetVertexCount(), 4u);
    std::vector<Vector3f> positions(4);
    native.ExtractVertexArray(positions.data());
    Ref<managed::Array<ve::Vector3>> vertices = mesh->get_vertices();
    ASSERT_EQ(vertices->GetLength(), 4);
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ((*vertices)[i].x, positions[i].x) << i;
        EXPECT_EQ((*vertices)[i].y, positions[i].y) << i;
        EXPECT_EQ((*vertices)[i].z, positions[i].z) << i;
    }
    dynamic_array<int32_t> triangles(kMemTempAlloc);
    native.GetTriangles(triangles, 0, true);
    // Compared with the native result here and with literal indices next, so an error shared by
    // both sides would still show.
    EXPECT_EQ(Ints(mesh->GetTriangles(0).Get()), std::vector<int32_t>(triangles.begin(), triangles.end()));
    EXPECT_EQ(Ints(mesh->GetTriangles(0).Get()), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(Ints(mesh->GetIndices(0).Get()), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(mesh->get_subMeshCount(), 1);

    // The list forms hand their backing arrays over with the list's count.
    mesh->SetVertices(ListOfValues<ve::Vector3>({{0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}}).Get());
    EXPECT_EQ((*mesh->get_vertices())[2].x, 2.0f);
    // Replaces six indices with three in the same sub-mesh, so the read also shows that no old
    // indices trail behind the new ones.
    mesh->SetTriangles(ListOfValues<int32_t>({3, 2, 1}).Get(), 0);
    EXPECT_EQ(Ints(mesh->GetTriangles(0).Get()), (std::vector<int32_t>{3, 2, 1}));
}

TEST_F(MeshApiTest, ChannelWritesByChannelNumber)
{
    Ref<ve::Mesh> mesh = MakeQuadMesh();
    apitest::LoggedMessages logged;
    // The name refers to three components per element; the array holds four elements, one for each
    // quad vertex.
    Ref<managed::Array<ve::Vector3>> three = ArrayOfValues<ve::Vector3>({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 1, 1}});
    // Blend weights are not written through this road.
    mesh->SetArrayForChannelImpl(VertexAttribute::BlendWeight, ChannelType::Float, 4, three.Get(), 4);
    ASSERT_EQ(logged.messages, std::vector<std::string>{"Mesh component setting not implemented"});
    EXPECT_FALSE(mesh->HasChannel(VertexAttribute::BlendWeight));
    EXPECT_EQ(Native(*mesh).GetVertexCount(), 4u);

    // A texture-coordinate write with a dimension no vector has changes
    // nothing and says nothing.
    mesh->SetArrayForChannelImpl(VertexAttribute::TexCoord0, ChannelType::Float, 1, three.Get(), 4);
    EXPECT_FALSE(mesh->HasChannel(VertexAttribute::TexCoord0));
    EXPECT_EQ(logged.messages.size(), 1u);

    // uv with three components reads back as Vector3s, the third component
    // from the stored data.
    mesh->SetArrayForChannelImpl(VertexAttribute::TexCoord0, ChannelType::Float, 3, three.Get(), 4);
    Ref<managed::ArrayBase> read = mesh->GetAllocArrayFromChannelImpl(VertexAttribute::TexCoord0, ChannelType::Float, 3);
    // The reader returns the untyped array base, so the cast also checks the element type: three
    // components must yield a Vector3 array.
    Ref<managed::Array<ve::Vector3>> uvs = managed::Cast<managed::Array<ve::Vector3>>(read.GetObject());
    ASSERT_NE(uvs.Get(), nullptr);
    ASSERT_EQ(uvs->GetLength(), 4);
    EXPECT_EQ((*uvs)[1].x, 4.0f);
    EXPECT_EQ((*uvs)[1].z, 6.0f);
    // An unsupported dimension reads as null, unlike an absent channel read through the typed
    // getters, which gives an empty array.
    EXPECT_EQ(mesh->GetAllocArrayFromChannelImpl(VertexAttribute::TexCoord0, ChannelType::Float, 1).Get(), nullptr);
    // The default reader asks for two components.
    EXPECT_EQ((*mesh->get_uv())[2].y, 8.0f);

    // A count other than the vertex count is the mesh's own refusal.
    mesh->set_normals(ArrayOfValues<ve::Vector3>({{0, 0, 1}}).Get());
    EXPECT_EQ(logged.messages.back(), "Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.");
    EXPECT_FALSE(mesh->HasChannel(VertexAttribute::Normal));
    EXPECT_EQ(Native(*mesh).GetVertexCount(), 4u);
}

TEST_F(MeshApiTest, ColoursReadAsBytesOrFloatsWhateverTheirStoredForm)
{
    Ref<ve::Mesh> mesh = MakeQuadMesh();
    // Stored from floats and read as bytes: 1 becomes 255 and 0 stays 0. The 0.5 alpha is not
    // compared, as 0.5 * 255 = 127.5 falls between two byte values.
    mesh->set_colors(ArrayOfValues<ve::Color>({{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 0}, {1, 1, 1, 1}}).Get());
    Ref<managed::Array<ve::Color32>> bytes = mesh->get_colors32();
    ASSERT_EQ(bytes->GetLength(), 4);
    EXPECT_EQ((*bytes)[0].r, 255);
    EXPECT_EQ((*bytes)[1].g, 255);
    EXPECT_EQ((*bytes)[2].b, 255);
    EXPECT_EQ((*bytes)[2].a, 0);

    mesh->SetColors(ListOfValues<ve::Color32>({{255, 0, 0, 255}, {0, 51, 0, 255}, {0, 0, 255, 0}, {255, 255, 255, 255}}).Get());
    Ref<managed::Array<ve::Color>> floats = mesh->get_colors();
    ASSERT_EQ(floats->GetLength(), 4);
    // The byte 51 reads as 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ((*floats)[1].g, 0.2f);
    EXPECT_FLOAT_EQ((*floats)[2].a, 0.0f);
    EXPECT_EQ((*mesh->get_colors32())[1].g, 51);
}

TEST_F(MeshApiTest, NullAndShortArraysOnTheWriteRoad)
{
    Ref<ve::Mesh> mesh = MakeQuadMesh();
    mesh->set_uv(ArrayOfValues<ve::Vector2>({{0, 0}, {1, 0}, {1, 1}, {0, 1}}).Get());
    ASSERT_TRUE(mesh->HasChannel(VertexAttribute::TexCoord0));
    // A null array passes a count of 0: the channel goes.
    mesh->set_uv(nullptr);
    EXPECT_FALSE(mesh->HasChannel(VertexAttribute::TexCoord0));

    // A count the array cannot back is refused before anything is read.
    Ref<managed::Array<ve::Vector2>> two = ArrayOfValues<ve::Vector2>({{1, 2}, {3, 4}});
    // Every row passes the same two Vector2s, 16 bytes in all. The size needed follows from
    // dimension and count: 3 floats * 4 is 48 bytes, 2 floats * 3 is 24. The last row covers a
    // negative count, which must be refused before it is used as a size.
    const struct
    {
        VertexAttribute channel;
        int32_t dim;
        int32_t count;
    } refused[] = {
        {VertexAttribute::Position, 3, 4},  // 2 Vector2s are 16 bytes, 4 positions 48
        {VertexAttribute::TexCoord1, 2, 3}, // more elements than the array has
        {VertexAttribute::Normal, 3, -1},
    };
    for (const auto& c : refused)
    {
        const std::string raised = CallAndCatch([&] { mesh->SetArrayForChannelImpl(c.channel, ChannelType::Float, c.dim, two.Get(), c.count); });
        // rfind with start position 0 can match only at the beginning, so this is a prefix test:
        // the exception type is fixed, the message text is left free.
        EXPECT_EQ(raised.rfind("System.ArgumentException: ", 0), 0u) << raised;
    }
    // Had the refused position write copied the floats 1, 2, 3, 4 anyway, vertex 1 would now start
    // with x = 4 instead of the quad's 1.
    EXPECT_EQ((*mesh->get_vertices())[1].x, 1.0f);
    EXPECT_FALSE(mesh->HasChannel(VertexAttribute::TexCoord1));
    // Three indices are supplied but six are claimed. A count larger than the array raises an
    // exception, whereas bad index contents are only logged.
    const std::string raised = CallAndCatch(
        [&] { mesh->SetIndicesImpl(0, ve::MeshTopology::Triangles, ArrayOfValues<int32_t>({0, 1, 2}).Get(), 6, true, 0); });
    EXPECT_EQ(raised.rfind("System.ArgumentException: ", 0), 0u) << raised;
    EXPECT_EQ(Ints(mesh->GetTriangles(0).Get()), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
}

TEST_F(MeshApiTest, IndexWritesCheckTheTopologyAndLeaveTheMeshOnFailure)
{
    Ref<ve::Mesh> mesh = MakeQuadMesh();
    Ref<managed::Array<int32_t>> four = ArrayOfValues<int32_t>({0, 1, 2, 3});
    apitest::LoggedMessages logged;
    // Four indices do not divide into triangles, yet the same array is valid as one quad a few
    // lines below, so the topology alone decides the outcome.
    mesh->SetIndicesImpl(0, ve::MeshTopology::Triangles, four.Get(), 4, true, 0);
    ASSERT_EQ(logged.messages,
              std::vector<std::string>{"Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."});
    EXPECT_EQ(Ints(mesh->GetIndices(0).Get()), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));

    mesh->SetIndicesImpl(0, ve::MeshTopology::Quads, four.Get(), 4, true, 0);
    EXPECT_EQ(logged.messages.size(), 1u);
    EXPECT_EQ(Ints(mesh->GetIndices(0).Get()), (std::vector<int32_t>{0, 1, 2, 3}));
    // A quad gives (a, b, c) and (a, c, d).
    EXPECT_EQ(Ints(mesh->GetTriangles(0).Get()), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));

    // The quad mesh has one sub-mesh, so number 1 is the first invalid one, and with four vertices
    // the highest valid index is 3.
    const struct
    {
        int32_t submesh;
        std::vector<int32_t> indices;
        const char* message;
    } refusals[] = {
        {1, {0, 1, 2}, "Failed setting triangles. Submesh index is out of bounds."},
        {0, {0, 1, 9}, "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 4"},
    };
    for (const auto& r : refusals)
    {
        Ref<managed::Array<int32_t>> indices = managed::NewArray<int32_t>(static_cast<int32_t>(r.indices.size()));
        std::copy(r.indices.begin(), r.indices.end(), indices->begin());
        mesh->SetIndicesImpl(r.submesh, ve::MeshTopology::Triangles, indices.Get(), indices->GetLength(), true, 0);
        // Messages accumulate over the whole test, so only the latest one belongs to this row.
        EXPECT_EQ(logged.messages.back(), r.message);
    }
    // A null array with a non-zero count is logged and does not raise, unlike a non-null array
    // that is too short.
    mesh->SetIndicesImpl(0, ve::MeshTopology::Triangles, nullptr, 3, true, 0);
    EXPECT_EQ(logged.messages.back(), "failed setting triangles. triangles is NULL");
    // The quad list written earlier has survived all three refusals.
    EXPECT_EQ(Ints(mesh->GetIndices(0).Get()), (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(MeshApiTest, WholeMeshTrianglesGoThroughMinusOneOnTheNativeSideOnly)
{
    Ref<ve::Mesh> mesh = MakeQuadMesh();
    ::Mesh& native = Native(*mesh);
    // Adds sub-mesh 1 for the line list while sub-mesh 0 keeps the quad's six indices. The count
    // must be raised first, since writing to a sub-mesh that does not exist is refused.
    native.SetSubMeshCount(2, false);
    const uint32_t line[] = {0, 1};
    ASSERT_TRUE(native.SetIndices(line, 2, 1, kPrimitiveLines, true, 0));

    apitest::LoggedMessages logged;
    // The native side gathers every sub-mesh; the line list is left out with
    // one error.
    EXPECT_EQ(Ints(mesh->GetTrianglesImpl(-1, false).Get()), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(logged.messages, std::vector<std::string>{"Failed getting triangles. Submesh topology is lines or points."});

    // The managed reads refuse -1 as a sub-mesh number.
    EXPECT_EQ(mesh->GetTriangles(-1)->GetLength(), 0);
    // Valid sub-mesh numbers are now 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(mesh->GetIndices(2)->GetLength(), 0);
    EXPECT_EQ(MeshApiLogLines(), (std::vector<std::string>{"error: Failed getting triangles. Submesh index is out of bounds.",
                                                           "error: Failed getting indices. Submesh index is out of bounds."}));
    // Still only the topology error: the two range refusals went to the API log and never reached
    // the native mesh.
    EXPECT_EQ(logged.messages.size(), 1u);

    // set_triangles makes the whole mesh one triangle list.
    mesh->set_triangles(ArrayOfValues<int32_t>({2, 1, 0}).Get());
    EXPECT_EQ(mesh->get_subMeshCount(), 1);
    EXPECT_EQ(Ints(mesh->GetTriangles(0).Get()), (std::vector<int32_t>{2, 1, 0}));
}

TEST_F(MeshApiTest, TextureCoordinateSetsOutsideZeroToSevenAreRefused)
{
    Ref<ve::Mesh> mesh = MakeQuadMesh();
    Ref<ve::Mesh::ValueList<ve::Vector2>> uvs = ListOfValues<ve::Vector2>({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    for (int32_t set : {8, -1})
    {
        // Cleared on every pass so that the count of one applies to this set number alone.
        MeshApiLogLines().clear();
        mesh->SetUVs(set, uvs.Get());
        EXPECT_EQ(MeshApiLogLines().size(), 1u) << set;
        // The same bad number is handled in two ways: SetUVs logs one line and returns, while the
        // channel lookup raises.
        const std::string raised = CallAndCatch([&] { ve::Mesh::GetUVChannel(set); });
        EXPECT_EQ(raised.rfind("System.ArgumentException: ", 0), 0u) << set << " " << raised;
    }
    // The comparison short-circuits for 0 to 3, so only channels 4 to 11 are queried. None of them
    // may exist, which shows the refused sets were not written to some neighbouring channel.
    for (int32_t channel = 0; channel <= 11; ++channel)
        EXPECT_FALSE(channel >= 4 && mesh->HasChannel(static_cast<VertexAttribute>(channel))) << channel;

    // Set 7 is the last one accepted, and the same list that was refused for 8 is stored here.
    mesh->SetUVs(7, uvs.Get());
    EXPECT_EQ(ve::Mesh::GetUVChannel(7), VertexAttribute::TexCoord7);
    EXPECT_TRUE(mesh->HasChannel(VertexAttribute::TexCoord7));
    EXPECT_EQ((*mesh->GetAllocArrayFromChannel<ve::Vector2>(VertexAttribute::TexCoord7))[2].x, 1.0f);

    const struct
    {
        VertexAttribute channel;
        int32_t dimension;
    } defaults[] = {
        {VertexAttribute::Position, 3}, {VertexAttribute::Normal, 3},    {VertexAttribute::Tangent, 4},
        {VertexAttribute::Color, 4},    {VertexAttribute::TexCoord0, 2}, {VertexAttribute::TexCoord7, 2},
    };
    for (const auto& d : defaults)
        EXPECT_EQ(ve::Mesh::DefaultDimensionForChannel(d.channel), d.dimension);
    // Channels without a default dimension raise an exception instead of returning a number a
    // caller might use as a size.
    for (VertexAttribute none : {VertexAttribute::BlendWeight, VertexAttribute::BlendIndices, static_cast<VertexAttribute>(14)})
        EXPECT_EQ(CallAndCatch([&] { ve::Mesh::DefaultDimensionForChannel(none); }).rfind("System.ArgumentException: ", 0), 0u);
}

TEST_F(MeshApiTest, UnreadableMeshesLogAndKeepTheirData)
{
    Ref<ve::Mesh> mesh = MakeQuadMesh();
    // Readability is switched off only after the quad is built, because the setters that build it
    // would otherwise be refused too.
    Native(*mesh).SetIsReadable(false);
    apitest::LoggedMessages logged;
    EXPECT_EQ(mesh->get_vertices()->GetLength(), 0);
    mesh->set_normals(ArrayOfValues<ve::Vector3>({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}).Get());
    EXPECT_EQ(logged.messages,
              (std::vector<std::string>{
                  "Not allowed to access vertices on mesh 'Quad' (isReadable is false; Read/Write must be enabled in import settings)",
                  "Not allowed to access normals on mesh 'Quad' (isReadable is false; Read/Write must be enabled in import settings)"}));
    EXPECT_FALSE(mesh->HasChannel(VertexAttribute::Normal));

    EXPECT_EQ(mesh->GetTriangles(0)->GetLength(), 0);
    mesh->set_triangles(ArrayOfValues<int32_t>({2, 1, 0}).Get());
    mesh->RecalculateBounds();
    // One line each from GetTriangles, set_triangles and RecalculateBounds. These three report to
    // the API log, while the vertex and normal accesses above reported through the native mesh.
    EXPECT_EQ(MeshApiLogLines().size(), 3u);
    dynamic_array<int32_t> kept(kMemTempAlloc);
    // The managed getter returns an empty array for an unreadable mesh, so the surviving indices
    // have to be read from the native object.
    Native(*mesh).GetIndices(kept, 0, false);
    EXPECT_EQ(std::vector<int32_t>(kept.begin(), kept.end()), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
}

TEST_F(MeshApiTest, ClearBoundsAndTheFilterMesh)
{
    Ref<ve::Mesh> mesh = MakeQuadMesh();
    mesh->RecalculateBounds();
    // The extent is half the size: the quad spans x from 0 to 1, giving 0.5.
    EXPECT_EQ(Native(*mesh).GetLocalAABB().GetExtent().x, 0.5f);
    mesh->Clear();
    EXPECT_EQ(mesh->get_vertexCount(), 0);

    GameObject& holder = MakeGameObject("Shown");
    MeshFilter* filter = CreateObjectFromCode<MeshFilter>();
    holder.AddComponentInternal(filter);
    Ref<ve::MeshFilter> shell = managed::As<ve::MeshFilter>(ShellOf(filter).Get());
    ASSERT_NE(shell.Get(), nullptr);
    EXPECT_EQ(shell->get_sharedMesh().Get(), nullptr);
    shell->set_mesh(mesh.Get());
    // The filter refers to its mesh by instance ID, and assigning null below stores
    // kInstanceIDNone.
    EXPECT_EQ(filter->GetMeshReference(), Native(*mesh).GetInstanceID());
    // Compares shell pointers, so the getter must hand back the same managed object that was
    // assigned, not a second wrapper for the same native mesh.
    EXPECT_EQ(shell->get_sharedMesh().Get(), mesh.Get());
    shell->set_mesh(nullptr);
    EXPECT_EQ(filter->GetMeshReference(), kInstanceIDNone);
    EXPECT_EQ(shell->get_sharedMesh().Get(), nullptr);

    // A destroyed mesh is a missing receiver.
    Ref<ve::Mesh> gone = NewMesh("Gone");
    ve::Object::DestroyImmediate(gone.Get(), false);
    // The Ref itself is still non-null; the missing native mesh is what raises. The whole string
    // is compared, so the message after the type name must be empty.
    EXPECT_EQ(CallAndCatch([&] { gone->get_vertexCount(); }), "System.NullReferenceException: ");
}
} // namespace
