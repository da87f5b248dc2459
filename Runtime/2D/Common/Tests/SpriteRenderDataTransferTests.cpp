/*
 * Checks how SpriteRenderData goes through serialization: the type tree it states, the bytes it
 * writes and what it makes of older layouts. Small structs with the old field lists are written
 * with trees of their own, and ReadStored passes both to the converting reader, which fills a
 * record. The round trip starts from a record with all fields set, reads it back by the plain and
 * the converting reader and compares the bytes written again. The last test damages a quad's index
 * ranges in memory and checks what DropInconsistentMesh removes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/2D/Common/SpriteRenderData.h"
#include "Runtime/2D/Common/Tests/SpriteTestSupport.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexDataTransfer.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// Lists the direct children alone, in tree order, so one comparison covers names, order and count.
std::vector<std::string> ChildNames(TypeTreeIterator node)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = node.FirstChild(); child; child = child.Next())
        names.push_back(child.Name());
    return names;
}

// Older stored layouts, written with their own trees.
struct StoredSpriteVertexV1
{
    Vector3f pos;
    Vector2f uv;
    // Both vertex layouts go by this type name and differ in version: this one sets none and so
    // counts as version 1.
    static const char* GetTypeString() { return "SpriteVertex"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(pos, "pos");
        transfer.Transfer(uv, "uv");
    }
};

struct StoredSpriteVertexV2
{
    Vector3f pos;
    static const char* GetTypeString() { return "SpriteVertex"; }
    template <class T> void Transfer(T& transfer)
    {
        // Tells this layout from the first, which has the same type name; the uv field is gone and
        // the reader has to supply a value.
        transfer.SetVersion(2);
        transfer.Transfer(pos, "pos");
    }
};

// The vertex type is a parameter so that one outer layout serves both vertex versions. No version
// is set, so it counts as 1. Indices are stored as 16-bit numbers and not as bytes, and there is
// no list of sub-meshes.
template <class Vertex> struct StoredRenderDataV1
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    // Four different values, so that a rectangle left unread or read in the wrong order would
    // show.
    Rectf textureRect{1, 2, 3, 4};
    static const char* GetTypeString() { return "SpriteRenderData"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(alphaTexture, "alphaTexture");
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(indices, "indices");
        transfer.Transfer(textureRect, "textureRect");
    }
};

struct StoredSubMeshV1
{
    // The defaults describe one triangle: three indices from the first byte on.
    uint32_t firstByte = 0;
    uint32_t indexCount = 3;
    uint32_t isTriStrip = 0;
    static const char* GetTypeString() { return "SubMesh"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(isTriStrip, "isTriStrip");
    }
};

// Holds sub-meshes and no buffers, so vertices and indices have to come from the record it is read
// into.
struct StoredRenderDataV1WithSubMeshes
{
    std::vector<StoredSubMeshV1> subMeshes;
    static const char* GetTypeString() { return "SpriteRenderData"; }
    template <class T> void Transfer(T& transfer) { transfer.Transfer(subMeshes, "m_SubMeshes"); }
};

struct StoredRenderDataV2
{
    std::vector<uint8_t> indexBuffer;
    VertexData vertexData{kMemTempAlloc};
    // Decides whether m_SourceSkin is in the tree at all. Set it before ReadStored, which runs
    // Transfer once for the tree and once for the bytes; the two must agree.
    bool withSkin = false;
    std::vector<StoredBoneWeights4> skin;
    static const char* GetTypeString() { return "SpriteRenderData"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(indexBuffer, "m_IndexBuffer");
        // A byte vector can end off an alignment boundary, so padding comes before the vertex
        // data.
        transfer.Align();
        transfer.Transfer(vertexData, "m_VertexData");
        if (withSkin)
            transfer.Transfer(skin, "m_SourceSkin");
    }
};

class SpriteRenderDataTransferTest : public SpriteTest
{
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        // The static makes the registration run once in the process, however many tests use the
        // fixture; the comma expression just gives the initializer a value. The converters have to
        // be there before an older layout is read.
        static const bool converters = (RegisterDefaultSafeReadConverters(), true);
        (void)converters;
    }

    template <class Stored> void ReadStored(Stored& stored, SpriteRenderData& target)
    {
        // Tree and bytes come from the same object, so they describe the same fields. The reader
        // returns how many bytes it used, and equality with the size shows that none were left
        // over.
        TypeTree tree;
        BuildTypeTree(stored, tree);
        const std::vector<uint8_t> bytes = WriteBinary(stored);
        EXPECT_EQ(bytes.size(), SafeReadValue(bytes, tree, target));
    }

    // A render data with a value in every field: a quad with weights, a
    // second sub-mesh with bounds, two bind poses.
    void Fill(SpriteRenderData& renderData)
    {
        renderData.texture = &MakeTexture(4, 4, [](int, int) { return 255; });
        renderData.alphaTexture = &MakeTexture(2, 2, [](int, int) { return 9; });
        renderData.GenerateQuad(Rectf(1, 2, 30, 40), Vector2f(3, 4), 50);
        // The last two weights are not listed and so are zero.
        BoneWeights4 weights[4] = {{{1, 0, 0, 0}, {1, 2, 3, 4}}, {{0.5f, 0.5f, 0, 0}, {5, 6, 7, 8}}};
        renderData.SetBoneWeights(weights, 4);
        SharedMeshData& mesh = renderData.GetWritableMeshData();
        // Copied from the quad's sub-mesh, which supplies the topology and the vertex range; the
        // lines below change the rest.
        SubMesh second = mesh.m_SubMeshes[0];
        // Byte 6 is three 16-bit indices in, where the quad's second triangle starts.
        second.firstByte = 6;
        second.indexCount = 3;
        second.baseVertex = 1;
        second.localAABB = AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
        mesh.m_SubMeshes.push_back(second);
        // One translated pose and one identity, so that a swapped order would show.
        Matrix4x4f pose;
        pose.SetTranslate(Vector3f(7, 8, 9));
        mesh.m_BindPose.push_back(pose);
        mesh.m_BindPose.push_back(Matrix4x4f::identity);
        renderData.textureRect = Rectf(5, 6, 7, 8);
        renderData.textureRectOffset = Vector2f(0.25f, 0.5f);
        renderData.atlasRectOffset = Vector2f(11, 12);
        renderData.settingsRaw = 0x1C5;
        // GenerateQuad writes uvTransform too, so this value has to be set after it.
        renderData.uvTransform = Vector4f(13, 14, 15, 16);
        renderData.downscaleMultiplier = 0.5f;
    }
};

TEST_F(SpriteRenderDataTransferTest, TypeTreeStatesTheFieldsInOrder)
{
    SpriteRenderData renderData;
    TypeTree tree;
    BuildTypeTree(renderData, tree);
    const TypeTreeIterator root = tree.Root();
    // The older layouts above count as versions 1 and 2, so the current one needs a number of its
    // own for the reader to tell them apart.
    EXPECT_EQ(3, root.Version());
    EXPECT_EQ((std::vector<std::string>{"texture", "alphaTexture", "m_SubMeshes", "m_IndexBuffer", "m_VertexData", "m_Bindpose",
                                        "textureRect", "textureRectOffset", "atlasRectOffset", "settingsRaw", "uvTransform",
                                        "downscaleMultiplier"}),
              ChildNames(root));
    struct Case
    {
        const char* path;
        const char* type;
        uint32_t flags; // that must be set
        // Bits that must be clear. A row with no demand on one side gives 0 there, and its check
        // then compares 0 with 0.
        uint32_t absent;
    };
    // A path through Array.data reaches the element type of a vector. The three vectors carry the
    // alignment flag, while the references and the vertex data do not: alignment decides padding,
    // so a flag in the wrong place would shift the bytes that follow.
    const Case cases[] = {
        {"texture", "PPtr<Texture2D>", 0, kAlignBytesFlag},
        {"alphaTexture", "PPtr<Texture2D>", 0, kAlignBytesFlag},
        {"m_SubMeshes", "vector", kAlignBytesFlag, 0},
        {"m_SubMeshes.Array.data", "SubMesh", 0, 0},
        {"m_SubMeshes.Array.data.localAABB", "AABB", 0, 0},
        {"m_SubMeshes.Array.data.localAABB.m_Center", "Vector3f", kTransferUsingFlowMappingStyle, 0},
        {"m_SubMeshes.Array.data.localAABB.m_Extent", "Vector3f", kTransferUsingFlowMappingStyle, 0},
        {"m_IndexBuffer", "vector", kAlignBytesFlag, 0},
        {"m_IndexBuffer.Array.data", "UInt8", 0, 0},
        {"m_VertexData", "VertexData", 0, kAlignBytesFlag},
        {"m_Bindpose", "vector", kAlignBytesFlag, 0},
        {"m_Bindpose.Array.data", "Matrix4x4f", 0, 0},
        {"textureRect", "Rectf", 0, 0},
        {"textureRectOffset", "Vector2f", kTransferUsingFlowMappingStyle, 0},
        {"atlasRectOffset", "Vector2f", kTransferUsingFlowMappingStyle, 0},
        {"settingsRaw", "unsigned int", 0, 0},
        {"uvTransform", "Vector4f", kTransferUsingFlowMappingStyle, 0},
        {"downscaleMultiplier", "float", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const TypeTreeIterator node = root.FindByPath(c.path);
        ASSERT_TRUE(node);
        EXPECT_STREQ(c.type, node.Type());
        EXPECT_EQ(c.flags, node.MetaFlags() & c.flags);
        EXPECT_EQ(0u, node.MetaFlags() & c.absent);
    }
    // Nested types have versions of their own; version 1 of SubMesh had isTriStrip where this one
    // has topology.
    EXPECT_EQ(2, root.FindByPath("m_SubMeshes.Array.data").Version());
    EXPECT_EQ(2, root.FindByPath("textureRect").Version());
    EXPECT_EQ((std::vector<std::string>{"firstByte", "indexCount", "topology", "baseVertex", "firstVertex", "vertexCount", "localAABB"}),
              ChildNames(root.FindByPath("m_SubMeshes.Array.data")));
    EXPECT_EQ((std::vector<std::string>{"x", "y", "width", "height"}), ChildNames(root.FindByPath("textureRect")));
}

TEST_F(SpriteRenderDataTransferTest, BinaryAndConvertingReadsGiveEveryFieldBack)
{
    SpriteRenderData source;
    Fill(source);
    const std::vector<uint8_t> bytes = WriteBinary(source);

    // Hand-checked head and tail: two references, two sub-meshes of 48 bytes.
    int32_t subMeshCount;
    // The two references take 12 bytes each, so the sub-mesh count starts at byte 24.
    std::memcpy(&subMeshCount, bytes.data() + 24, 4);
    EXPECT_EQ(2, subMeshCount);
    // The record ends in fourteen values of four bytes with no padding after them: four for
    // textureRect, two for each offset, one for settingsRaw, four for uvTransform and one for
    // downscaleMultiplier.
    float tail[14];
    std::memcpy(tail, bytes.data() + bytes.size() - sizeof(tail), sizeof(tail));
    uint32_t settings;
    // Slot 8 holds an integer, so its bytes are copied and not read as a float.
    std::memcpy(&settings, &tail[8], 4);
    EXPECT_EQ((std::vector<float>{5, 6, 7, 8, 0.25f, 0.5f, 11, 12}), std::vector<float>(tail, tail + 8));
    EXPECT_EQ(0x1C5u, settings);
    EXPECT_EQ((std::vector<float>{13, 14, 15, 16, 0.5f}), std::vector<float>(tail + 9, tail + 14));

    SpriteRenderData read;
    EXPECT_EQ(bytes.size(), ReadBinary(bytes, read));
    // Writing the copy again compares the stored fields in one go. The checks below look at the
    // members directly, so the result does not rest on WriteBinary alone.
    EXPECT_EQ(bytes, WriteBinary(read));
    const SharedMeshData& mesh = read.GetMeshData();
    ASSERT_EQ(2u, mesh.m_SubMeshes.size());
    EXPECT_EQ(Vector3f(1, 2, 3), mesh.m_SubMeshes[1].localAABB.GetCenter());
    EXPECT_EQ(Vector3f(4, 5, 6), mesh.m_SubMeshes[1].localAABB.GetExtent());
    EXPECT_EQ(1u, mesh.m_SubMeshes[1].baseVertex);
    ASSERT_EQ(2u, mesh.m_BindPose.size());
    EXPECT_EQ(Vector3f(7, 8, 9), mesh.m_BindPose[0].GetPosition());
    EXPECT_TRUE(mesh.m_VertexData.HasChannel(kVertexChannelBlendIndices));
    EXPECT_EQ(source.texture, read.texture);
    EXPECT_EQ(source.alphaTexture, read.alphaTexture);

    TypeTree tree;
    // This tree states the current layout, so no conversion is due and the converting reader must
    // end where the plain one did.
    BuildTypeTree(source, tree);
    SpriteRenderData converted;
    EXPECT_EQ(bytes.size(), SafeReadValue(bytes, tree, converted));
    EXPECT_EQ(bytes, WriteBinary(converted));
}

TEST_F(SpriteRenderDataTransferTest, OlderLayoutsAreConverted)
{
    // Version 1 vertices and indices without sub-meshes: one triangle
    // sub-mesh over all of them, positions and texture coordinates copied.
    {
        StoredRenderDataV1<StoredSpriteVertexV1> stored;
        stored.vertices = {{Vector3f(1, 2, 0), Vector2f(0.25f, 0.5f)}, {Vector3f(3, 4, 0), Vector2f(1, 1)}, {Vector3f(5, 6, 0), Vector2f(0, 1)}};
        // Not in rising order, so that indices made up as 0, 1, 2 would fail.
        stored.indices = {0, 2, 1};
        SpriteRenderData read;
        ReadStored(stored, read);
        const SharedMeshData& mesh = read.GetMeshData();
        ASSERT_EQ(1u, mesh.m_SubMeshes.size());
        EXPECT_EQ(3u, mesh.m_SubMeshes[0].indexCount);
        EXPECT_EQ(3u, mesh.m_SubMeshes[0].vertexCount);
        EXPECT_EQ(kPrimitiveTriangles, mesh.m_SubMeshes[0].topology);
        dynamic_array<Vector2f> positions(kMemTempAlloc), uvs(kMemTempAlloc);
        dynamic_array<uint16_t> indices(kMemTempAlloc);
        read.GetVertexPositions(positions);
        read.GetTexCoords(uvs);
        read.GetIndices(indices);
        // Vertex 2 was stored as (5, 6, 0); the getter gives x and y alone.
        EXPECT_EQ(Vector2f(5, 6), positions[2]);
        EXPECT_EQ(Vector2f(0.25f, 0.5f), uvs[0]);
        EXPECT_EQ((std::vector<uint16_t>{0, 2, 1}), std::vector<uint16_t>(indices.begin(), indices.end()));
        EXPECT_EQ(Rectf(1, 2, 3, 4), read.textureRect);
    }
    // Version 1 with no indices keeps the mesh it had.
    {
        StoredRenderDataV1<StoredSpriteVertexV1> stored;
        stored.vertices = {{Vector3f(1, 2, 0), Vector2f(0, 0)}};
        SpriteRenderData read;
        // Gives the record a mesh to keep. Four vertices below, and not the one stored, show that
        // the stored vertices were passed over as well.
        read.GenerateQuad(Rectf(0, 0, 2, 2), Vector2f(0, 0), 1);
        ReadStored(stored, read);
        EXPECT_EQ(4u, read.GetMeshData().m_VertexData.GetVertexCount());
        EXPECT_EQ(12u, read.GetMeshData().m_IndexBuffer.size());
    }
    // A version-2 vertex has no texture coordinate: (0, 0).
    {
        StoredRenderDataV1<StoredSpriteVertexV2> stored;
        stored.vertices = {{Vector3f(1, 2, 0)}, {Vector3f(3, 4, 0)}, {Vector3f(5, 6, 0)}};
        stored.indices = {0, 1, 2};
        SpriteRenderData read;
        ReadStored(stored, read);
        dynamic_array<Vector2f> uvs(kMemTempAlloc);
        read.GetTexCoords(uvs);
        // Each of the three vertices gets a coordinate although none was stored.
        ASSERT_EQ(3u, uvs.size());
        EXPECT_EQ(Vector2f(0, 0), uvs[0]);
    }
    // Version-1 sub-meshes: the strip flag becomes the topology.
    for (const auto& c : {std::pair<uint32_t, int>{5, kPrimitiveTriangleStrip}, std::pair<uint32_t, int>{0, kPrimitiveTriangles}})
    {
        StoredRenderDataV1WithSubMeshes stored;
        stored.subMeshes.resize(1);
        // The flag is 5 in one round and 0 in the other: a number other than 1 has to count as a
        // strip too.
        stored.subMeshes[0].isTriStrip = c.first;
        SpriteRenderData read;
        // Supplies the buffers the stored data lacks. The quad's own sub-mesh has six indices, so
        // the 3 below shows that it was replaced.
        read.GenerateQuad(Rectf(0, 0, 2, 2), Vector2f(0, 0), 1);
        ReadStored(stored, read);
        ASSERT_EQ(1u, read.GetMeshData().m_SubMeshes.size());
        EXPECT_EQ(c.second, read.GetMeshData().m_SubMeshes[0].topology);
        EXPECT_EQ(3u, read.GetMeshData().m_SubMeshes[0].indexCount);
    }
    // Version 2: without a source skin no blend channels; with n records
    // blend channels for max(n, vertex count) vertices.
    struct SkinCase
    {
        bool withSkin;
        size_t records;
        // Expected after the read: max(2, 4) = 4 for two records and max(6, 4) = 6 for six.
        uint32_t vertexCount;
    };
    for (const SkinCase& c : {SkinCase{false, 0, 4}, SkinCase{true, 2, 4}, SkinCase{true, 6, 6}})
    {
        SpriteRenderData quad;
        quad.GenerateQuad(Rectf(0, 0, 2, 2), Vector2f(0, 0), 1);
        BoneWeights4 weights[4] = {};
        // Puts blend channels into the stored vertex data, so that the row without a skin shows
        // them being removed and not just missing.
        quad.SetBoneWeights(weights, 4);
        StoredRenderDataV2 stored;
        stored.vertexData.CopyFrom(quad.GetMeshData().m_VertexData);
        stored.indexBuffer.assign(quad.GetMeshData().m_IndexBuffer.begin(), quad.GetMeshData().m_IndexBuffer.end());
        stored.withSkin = c.withSkin;
        stored.skin.resize(c.records);
        // Record i names bone i + 1, so no record looks like the zero weights already in the
        // vertex data.
        for (size_t i = 0; i < c.records; ++i)
            stored.skin[i].value = BoneWeights4{{1, 0, 0, 0}, {static_cast<int32_t>(i) + 1, 0, 0, 0}};
        SpriteRenderData read;
        ReadStored(stored, read);
        const VertexData& data = read.GetMeshData().m_VertexData;
        EXPECT_EQ(c.vertexCount, data.GetVertexCount());
        EXPECT_EQ(c.withSkin, data.HasChannel(kVertexChannelBlendWeights));
        EXPECT_EQ(c.withSkin, data.HasChannel(kVertexChannelBlendIndices));
        if (c.withSkin)
        {
            int32_t index;
            const uint8_t* indices = const_cast<VertexData&>(data).GetChannelData(kVertexChannelBlendIndices);
            // One stride past the start of the channel is vertex 1, whose first index is the 2
            // stored in record 1.
            std::memcpy(&index, indices + data.GetStream(data.GetChannel(kVertexChannelBlendIndices).stream).stride, 4);
            EXPECT_EQ(2, index);
        }
    }
}

TEST_F(SpriteRenderDataTransferTest, MeshesReadingPastTheirBuffersLoseSubMeshesAndIndices)
{
    struct Case
    {
        const char* name;
        uint32_t firstByte;
        uint32_t indexCount;
        uint32_t baseVertex;
        uint16_t lastIndex;
        bool dropped;
    };
    // The quad has 12 index bytes and 4 vertices, so firstByte + 2 * indexCount may reach 12, and
    // index plus baseVertex must stay below 4. The second and third rows both end at byte 14; the
    // next two reach vertex 4. In the last row 0xFFFFFFFE + 4 wraps to 2 in 32 bits, so a plain
    // 32-bit sum would take the range for one inside the buffer.
    const Case cases[] = {
        {"sound", 0, 6, 0, 3, false},
        {"range past the bytes", 2, 6, 0, 3, true},
        {"count past the bytes", 0, 7, 0, 3, true},
        {"index at the vertex count", 0, 6, 0, 4, true},
        {"base vertex past the vertices", 0, 6, 1, 3, true},
        {"huge first byte", 0xFFFFFFFEu, 2, 0, 3, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SpriteRenderData renderData;
        renderData.GenerateQuad(Rectf(0, 0, 2, 2), Vector2f(0, 0), 1);
        SharedMeshData& mesh = renderData.GetWritableMeshData();
        mesh.m_SubMeshes[0].firstByte = c.firstByte;
        mesh.m_SubMeshes[0].indexCount = c.indexCount;
        mesh.m_SubMeshes[0].baseVertex = c.baseVertex;
        // Byte 10 is where the quad's sixth and last index lies, which GenerateQuad set to 3.
        std::memcpy(mesh.m_IndexBuffer.data() + 10, &c.lastIndex, 2);
        // GenerateQuad raised the flags; from 0, gpuDirty shows whether the drop itself asks for
        // an upload.
        renderData.uvDirty = 0;
        renderData.gpuDirty = 0;
        EXPECT_EQ(c.dropped, renderData.DropInconsistentMesh());
        EXPECT_EQ(c.dropped ? 0u : 1u, renderData.GetMeshData().m_SubMeshes.size());
        EXPECT_EQ(c.dropped ? 0u : 12u, renderData.GetMeshData().m_IndexBuffer.size());
        // The vertices stay in both outcomes, so a drop leaves a mesh with points but nothing to
        // draw.
        EXPECT_EQ(4u, renderData.GetMeshData().m_VertexData.GetVertexCount());
        EXPECT_EQ(c.dropped ? 1 : 0, renderData.gpuDirty);
    }
}
} // namespace
