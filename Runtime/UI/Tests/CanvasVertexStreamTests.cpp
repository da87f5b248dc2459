/*
 * Tests the conversion between a managed list of whole UI vertices and separate lists per channel,
 * in both directions. StreamLists holds one set of lists: Split fills the eight channels and the
 * indices from the vertices, and Create rebuilds the vertices by following the indices through the
 * channels. Vertices are generated from a single number, so a misplaced channel or element shows
 * up in the values. List versions and the backing array are checked as well, to see how often a
 * list is touched and whether its storage is reused. The managed runtime has to be running before
 * a list is created.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace
{
using managed::Ref;
template <class T> using ManagedList = managed::Collections::Generic::List<T>;

// The element records of the toolkit's lists, with the widths of the
// engine's managed vectors, colour and UI vertex (the conversions only read
// and write the bytes).
struct StreamTestVertex
{
    // The macro makes this a managed value type, so that it can be an element of a managed list.
    MANAGED_STRUCT(StreamTestVertex)
    UIVertex value;
    // Equality is by bytes, not by float comparison: 0 and -0 differ, and a NaN equals an
    // identical NaN.
    bool operator==(const StreamTestVertex& other) const { return std::memcmp(&value, &other.value, sizeof(value)) == 0; }
    // A constant hash is valid because equal values must share a hash and unequal ones may.
    int32_t GetHashCode() const { return 0; }
};
struct StreamTestVector2
{
    MANAGED_STRUCT(StreamTestVector2)
    Vector2f value;
    bool operator==(const StreamTestVector2& other) const { return std::memcmp(&value, &other.value, sizeof(value)) == 0; }
    int32_t GetHashCode() const { return 0; }
};
struct StreamTestVector3
{
    MANAGED_STRUCT(StreamTestVector3)
    Vector3f value;
    bool operator==(const StreamTestVector3& other) const { return std::memcmp(&value, &other.value, sizeof(value)) == 0; }
    int32_t GetHashCode() const { return 0; }
};
struct StreamTestVector4
{
    MANAGED_STRUCT(StreamTestVector4)
    Vector4f value;
    bool operator==(const StreamTestVector4& other) const { return std::memcmp(&value, &other.value, sizeof(value)) == 0; }
    int32_t GetHashCode() const { return 0; }
};
struct StreamTestColor32
{
    MANAGED_STRUCT(StreamTestColor32)
    ColorRGBA32 value;
    bool operator==(const StreamTestColor32& other) const { return std::memcmp(&value, &other.value, sizeof(value)) == 0; }
    int32_t GetHashCode() const { return 0; }
};

// Supplies the Describe function and the class definition that each record type needs. It is
// undefined again right after its five uses.
#define STREAM_TEST_STRUCT(Type, ClassName)                                                                                                \
    void Type::Describe(managed::ClassBuilder<Type>& d)                                                                                    \
    {                                                                                                                                      \
        d.Name("StreamTests", ClassName, "StreamTests.dll");                                                                               \
    }                                                                                                                                      \
    MANAGED_CLASS_DEFINE(Type)

STREAM_TEST_STRUCT(StreamTestVertex, "Vertex")
STREAM_TEST_STRUCT(StreamTestVector2, "Vector2")
STREAM_TEST_STRUCT(StreamTestVector3, "Vector3")
STREAM_TEST_STRUCT(StreamTestVector4, "Vector4")
STREAM_TEST_STRUCT(StreamTestColor32, "Color32")
#undef STREAM_TEST_STRUCT

UIVertex StreamVertex(float k)
{
    // Every field either depends on k or is a constant that marks its channel. For k = 5 the
    // position is (5, 6, 7), the normal (0, 0, -5), the colour (5, 2, 3, 255) and uv3 (5, 13). The
    // second uv value, 10 to 13, tells the four uv channels apart. The red byte needs k to be a
    // whole number from 0 to 255 to keep it exactly.
    UIVertex v;
    v.position = Vector3f(k, k + 1, k + 2);
    v.normal = Vector3f(0, 0, -k);
    v.tangent = Vector4f(k, 0, 0, -1);
    v.color = ColorRGBA32(static_cast<uint8_t>(k), 2, 3, 255);
    v.uv0 = Vector2f(k, 10);
    v.uv1 = Vector2f(k, 11);
    v.uv2 = Vector2f(k, 12);
    v.uv3 = Vector2f(k, 13);
    return v;
}

bool SameVertex(const UIVertex& a, const UIVertex& b)
{
    // No tolerance is used: the conversions copy bytes, so a round trip must give back the exact
    // bits.
    return std::memcmp(&a, &b, sizeof(UIVertex)) == 0;
}

// The lists of one conversion: the vertices, the eight channels in the
// order of the calls and the indices.
struct StreamLists
{
    // Each member is a reference that a test may replace; the next Split or Create then works on
    // the new list.
    Ref<ManagedList<StreamTestVertex>> vertices = managed::New<ManagedList<StreamTestVertex>>();
    Ref<ManagedList<StreamTestVector3>> positions = managed::New<ManagedList<StreamTestVector3>>();
    Ref<ManagedList<StreamTestColor32>> colors = managed::New<ManagedList<StreamTestColor32>>();
    Ref<ManagedList<StreamTestVector2>> uv[4] = {managed::New<ManagedList<StreamTestVector2>>(), managed::New<ManagedList<StreamTestVector2>>(),
                                          managed::New<ManagedList<StreamTestVector2>>(), managed::New<ManagedList<StreamTestVector2>>()};
    Ref<ManagedList<StreamTestVector3>> normals = managed::New<ManagedList<StreamTestVector3>>();
    Ref<ManagedList<StreamTestVector4>> tangents = managed::New<ManagedList<StreamTestVector4>>();
    Ref<ManagedList<int32_t>> indices = managed::New<ManagedList<int32_t>>();

    void Split()
    {
        // The argument order here is the order that ChannelVersions and ChannelCounts follow.
        CanvasRenderer::SplitUIVertexStreams(vertices.Get(), positions.Get(), colors.Get(), uv[0].Get(), uv[1].Get(), uv[2].Get(),
                                             uv[3].Get(), normals.Get(), tangents.Get());
        // The indices have their own call, which takes the vertex list just for its length: five
        // vertices give 0, 1, 2, 3, 4.
        CanvasRenderer::SplitIndicesStreams(vertices.Get(), indices.Get());
    }
    ScriptingExceptionRef Create()
    {
        // Stays empty when the conversion succeeds, so callers test the result as a boolean.
        ScriptingExceptionRef exception;
        CanvasRenderer::CreateUIVertexStream(vertices.Get(), positions.Get(), colors.Get(), uv[0].Get(), uv[1].Get(), uv[2].Get(),
                                             uv[3].Get(), normals.Get(), tangents.Get(), indices.Get(), &exception);
        return exception;
    }
    // The version of every channel list, in call order.
    std::vector<int32_t> ChannelVersions() const
    {
        // A list raises its version when it is modified, so comparing versions shows how many
        // times a conversion changed each channel.
        return {positions->GetVersion(), colors->GetVersion(), uv[0]->GetVersion(),   uv[1]->GetVersion(),
                uv[2]->GetVersion(),     uv[3]->GetVersion(),  normals->GetVersion(), tangents->GetVersion()};
    }
    std::vector<int32_t> ChannelCounts() const
    {
        return {positions->GetCount(), colors->GetCount(), uv[0]->GetCount(),   uv[1]->GetCount(),
                uv[2]->GetCount(),     uv[3]->GetCount(),  normals->GetCount(), tangents->GetCount()};
    }
};

class CanvasVertexStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The runtime is started once and left running for later tests, hence the check.
        if (!managed::IsRuntimeInitialized())
            managed::InitializeRuntime();
    }
};

TEST_F(CanvasVertexStreamTest, SplitThenCreateReproducesTheVertices)
{
    StreamLists lists;
    for (float k : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f})
        lists.vertices->Add({StreamVertex(k)});
    lists.Split();
    // The parentheses matter: this is eight entries of 5, not the two entries 8 and 5.
    EXPECT_EQ(lists.ChannelCounts(), std::vector<int32_t>(8, 5));
    // Each channel moves from version 0 to 1, so five elements were written as one modification
    // rather than five separate adds.
    EXPECT_EQ(lists.ChannelVersions(), std::vector<int32_t>(8, 1));
    // Items count from 0 while k starts at 1: item 3 is the vertex with k = 4, whose y is k + 1 =
    // 5.
    EXPECT_EQ(lists.positions->GetItem(3).value.y, 5.0f);
    EXPECT_EQ(lists.colors->GetItem(4).value.r, 5);
    EXPECT_EQ(lists.uv[3]->GetItem(0).value.y, 13.0f);
    EXPECT_EQ(lists.tangents->GetItem(1).value.x, 2.0f);
    ASSERT_EQ(lists.indices->GetCount(), 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(lists.indices->GetItem(i), i);

    // The source list is kept aside and Create gets a new empty one, so matching vertices cannot
    // be leftovers of the input.
    Ref<ManagedList<StreamTestVertex>> original = lists.vertices;
    lists.vertices = managed::New<ManagedList<StreamTestVertex>>();
    EXPECT_FALSE(lists.Create());
    ASSERT_EQ(lists.vertices->GetCount(), 5);
    EXPECT_EQ(lists.vertices->GetVersion(), 1);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_TRUE(SameVertex(lists.vertices->GetItem(i).value, original->GetItem(i).value)) << i;
}

TEST_F(CanvasVertexStreamTest, IndicesPickTheVerticesInTheirOrder)
{
    StreamLists lists;
    for (float k : {1.0f, 2.0f, 3.0f})
        lists.vertices->Add({StreamVertex(k)});
    lists.Split();
    // A longer list than needed keeps its backing array.
    lists.vertices = managed::New<ManagedList<StreamTestVertex>>(8);
    // One old vertex sits in a list with room for 8. It must be overwritten, and the count must
    // grow from 1 to 3 without new storage.
    lists.vertices->Add({StreamVertex(9)});
    managed::ArrayBase* backing = lists.vertices->GetBackingArray();
    // Split left 0, 1, 2 here; they are replaced to show that Create follows the index list and
    // not the channel order.
    lists.indices->Clear();
    for (int32_t index : {2, 0, 1})
        lists.indices->Add(index);
    EXPECT_FALSE(lists.Create());
    ASSERT_EQ(lists.vertices->GetCount(), 3);
    EXPECT_EQ(lists.vertices->GetBackingArray(), backing);
    // Indices 2, 0, 1 select the vertices made with k = 3, 1 and 2.
    const float expected[] = {3, 1, 2};
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(SameVertex(lists.vertices->GetItem(i).value, StreamVertex(expected[i]))) << i;
}

TEST_F(CanvasVertexStreamTest, AnEmptyVertexListEmptiesEveryChannel)
{
    StreamLists lists;
    // Old content goes into one channel and the index list, so that clearing them can be seen.
    lists.positions->Add({Vector3f(1, 2, 3)});
    lists.indices->Add(7);
    const std::vector<int32_t> before = lists.ChannelVersions();
    lists.Split();
    EXPECT_EQ(lists.ChannelCounts(), std::vector<int32_t>(8, 0));
    std::vector<int32_t> after = before;
    // Each channel is expected to go up by exactly one, including the seven that were already
    // empty.
    for (int32_t& version : after)
        ++version;
    EXPECT_EQ(lists.ChannelVersions(), after);
    EXPECT_EQ(lists.indices->GetCount(), 0);
}

TEST_F(CanvasVertexStreamTest, AnIndexPastAChannelIsRefusedAndTheOutputKept)
{
    StreamLists lists;
    for (float k : {1.0f, 2.0f, 3.0f})
        lists.vertices->Add({StreamVertex(k)});
    lists.Split();
    // One channel shorter than the others.
    lists.uv[2]->RemoveAt(2);
    Ref<ManagedList<StreamTestVertex>> output = managed::New<ManagedList<StreamTestVertex>>();
    // A known vertex in the output reveals any partial write.
    output->Add({StreamVertex(7)});
    lists.vertices = output;

    // The first row puts a valid index before the bad one: 0 could be copied, but 2 is past uv2,
    // so all indices have to be checked before anything is written. The other rows cover a
    // negative index and one past every channel.
    const struct
    {
        std::vector<int32_t> indices;
        const char* message;
    } rows[] = {
        {{0, 2}, "Index 2 does not address an element of every vertex stream."},
        {{1, -1}, "Index -1 does not address an element of every vertex stream."},
        {{5}, "Index 5 does not address an element of every vertex stream."},
    };
    for (const auto& row : rows)
    {
        // The same lists serve all rows, so the indices of the previous row are removed first.
        lists.indices->Clear();
        for (int32_t index : row.indices)
            lists.indices->Add(index);
        ScriptingExceptionRef exception = lists.Create();
        ASSERT_TRUE(exception) << row.message;
        EXPECT_STREQ(GetScriptingClassName(exception->GetClass()), "ArgumentOutOfRangeException");
        EXPECT_EQ(std::string(managed::String::ToUTF8(exception->GetMessage().Get()).c_str()), row.message);
        // The version is still 1, from the single Add above, so the refused call did not even
        // clear and refill the list.
        ASSERT_EQ(output->GetCount(), 1);
        EXPECT_EQ(output->GetVersion(), 1);
        EXPECT_TRUE(SameVertex(output->GetItem(0).value, StreamVertex(7)));
    }

    // Indices within the shortest channel still work.
    lists.indices->Clear();
    // After the refusals the same lists still convert: index 1 picks the vertex with k = 2, which
    // replaces the one made with 7.
    lists.indices->Add(1);
    EXPECT_FALSE(lists.Create());
    EXPECT_TRUE(SameVertex(output->GetItem(0).value, StreamVertex(2)));
}
} // namespace
