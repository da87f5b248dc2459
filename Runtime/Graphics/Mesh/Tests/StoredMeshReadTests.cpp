/*
 * Feeds meshes stored in older layouts, in big-endian order or with damaged fields into a new
 * Mesh, then checks the result and the logged errors. Two record types write the fields of stored
 * versions 5 and 8 and go through SafeReadInto. The other tests write Mesh objects with
 * SerializedFileWriter, open the bytes as a SerializedFile and let ReadObject choose the reader.
 * Damage is done either to the mesh before writing or to the bytes before opening.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/File/FileObjects.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTransferTestSupport.h"
#include "Runtime/Graphics/Mesh/VertexDataTransfer.h"
#include "Runtime/Serialize/Persistent/SerializedFile.h"
#include "Runtime/Serialize/Persistent/SerializedFileWriter.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Logged errors are compared with this text for equality, so it has to match the mesh's own
// wording exactly.
constexpr const char* kStoredMeshCorruptGeometry = "Mesh '%s': corrupt geometry in stored data, the mesh was cleared";

std::string StoredMeshCorruptMessage(const char* name)
{
    return Format(kStoredMeshCorruptGeometry, name).c_str();
}

// Skin weights as older meshes stored them.
struct OldBoneWeights
{
    float weight[4] = {};
    int32_t boneIndex[4] = {};
    static const char* GetTypeString() { return "BoneWeights4"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Each element is a field of its own, named weight[0] to weight[3], not part of an array;
        // the boneIndex fields follow in the same way.
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(weight[i], Format("weight[%d]", i).c_str());
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(boneIndex[i], Format("boneIndex[%d]", i).c_str());
    }
};

// A mesh of stored version 5: geometry in one array per channel.
struct PerChannelMeshRecord
{
    std::string name = "Old";
    std::vector<SubMesh> subMeshes;
    std::vector<uint8_t> indexBuffer;
    std::vector<Vector3f> vertices;
    std::vector<Vector2f> uv;
    std::vector<Vector2f> uv1;
    std::vector<Vector4f> tangents;
    std::vector<Vector3f> normals;
    std::vector<ColorRGBA32> colors;

    static const char* GetTypeString() { return "Mesh"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(5);
        // A local copy is transferred, so a reading transfer would leave `name` unchanged; the
        // record is for writing.
        core::string text(name.c_str());
        transfer.Transfer(text, "m_Name");
        transfer.Transfer(subMeshes, "m_SubMeshes");
        transfer.Transfer(indexBuffer, "m_IndexBuffer");
        transfer.Transfer(vertices, "m_Vertices");
        transfer.Transfer(uv, "m_UV");
        transfer.Transfer(uv1, "m_UV1");
        transfer.Transfer(tangents, "m_Tangents");
        transfer.Transfer(normals, "m_Normals");
        transfer.Transfer(colors, "m_Colors");
    }
};

// A mesh of stored version 8: vertex data with the skin weights beside it.
struct SkinnedMeshRecord
{
    std::vector<OldBoneWeights> skin;
    VertexData vertexData;

    static const char* GetTypeString() { return "Mesh"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(8);
        core::string text("Skinned");
        transfer.Transfer(text, "m_Name");
        transfer.Transfer(skin, "m_Skin");
        transfer.Transfer(vertexData, "m_VertexData");
    }
};

// Gives `data` a single channel, Position as three floats in stream 0, and fills it with 0, 1, 2
// and so on. Vertex v holds (3v, 3v+1, 3v+2), so vertex 3 is (9, 10, 11).
void FillStoredPositions(VertexData& data, uint32_t count)
{
    VertexChannelsInfo channels{};
    channels.channels[kVertexChannelPosition] = {0, 0, kVertexFormatFloat, 3};
    data.SetChannels(channels, count);
    // The block must exist before the loop writes through GetData(). For 4 vertices the loop fills
    // 4 * 3 * 4 = 48 bytes.
    data.AllocateBlock();
    for (uint32_t i = 0; i < count * 3; ++i)
    {
        const float value = static_cast<float>(i);
        std::memcpy(data.GetData() + i * 4, &value, 4);
    }
}

// Decodes the raw index buffer into 32-bit values, so that meshes of either index width can be
// compared with the same list.
std::vector<uint32_t> StoredMeshIndices(const Mesh& mesh)
{
    const dynamic_array<uint8_t>& buffer = mesh.GetIndexBuffer();
    std::vector<uint32_t> indices;
    const size_t width = GetIndexFormatSize(mesh.GetIndexFormat());
    // The bound leaves out a trailing part of an index: 7 bytes at width 2 give three indices.
    for (size_t i = 0; i + width <= buffer.size(); i += width)
    {
        // Zeroed first because a 16-bit index fills just two of the four bytes. On a little-endian
        // host those are the low ones, so 02 00 becomes 2.
        uint32_t value = 0;
        std::memcpy(&value, buffer.data() + i, width);
        indices.push_back(value);
    }
    return indices;
}

class StoredMeshReadTest : public MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        // A function-local static is initialised once per process, so the converters are
        // registered a single time although SetUp runs before each test.
        static const bool converters = (RegisterDefaultSafeReadConverters(), true);
        (void)converters;
    }

    // Reads object `index` of the file into a new mesh, with the binary reader
    // or the type-converting one (swapping when the file is big-endian).
    Mesh& ReadObject(SerializedFile& file, size_t index, bool converting)
    {
        const SerializedObjectEntry& entry = file.GetObjects()[index];
        Mesh& mesh = NewMesh("");
        if (converting)
        {
            // This reader gets the type tree the file keeps for the object, and the swap flag that
            // fits the file's byte order.
            SafeReader reader(file.IsBigEndian() ? kSwapEndianess : kNoTransferFlags, kMemDefault,
                              file.GetTypes()[entry.typeIndex].tree->Root(), entry.byteStart, entry.byteSize);
            reader.GetCachedReader().InitRead(*file.GetCache(), entry.byteStart, entry.byteSize);
            mesh.DispatchTransferSafeRead(reader);
        }
        else
        {
            // No type tree or swap flag is passed here, so this path needs data laid out as the
            // current Mesh transfers it, in the host's byte order.
            StreamBinaryReader reader;
            reader.GetCachedReader().InitRead(*file.GetCache(), entry.byteStart, entry.byteSize);
            mesh.DispatchTransferRead(reader);
            // The read must end exactly byteSize past the start, which catches a field too many or
            // too few even when the values look right.
            EXPECT_EQ(reader.GetCachedReader().End() - entry.byteStart, entry.byteSize);
        }
        return mesh;
    }
};
} // namespace

TEST_F(StoredMeshReadTest, PerChannelArraysOfVersionFiveBecomeVertexData)
{
    PerChannelMeshRecord stored;
    // These fix the vertex count at 3. The arrays left empty (uv1, tangents, colors) must not turn
    // into channels.
    stored.vertices = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    stored.normals = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    // Longer than the vertices: only the first three are taken.
    stored.uv = {{0.5f, 0.25f}, {1, 1}, {0, 1}, {9, 9}};
    const uint16_t indices[3] = {0, 1, 2};
    stored.indexBuffer.assign(reinterpret_cast<const uint8_t*>(indices), reinterpret_cast<const uint8_t*>(indices) + 6);
    SubMesh subMesh;
    subMesh.indexCount = 3;
    stored.subMeshes.push_back(subMesh);

    Mesh& mesh = NewMesh("");
    MeshLogCapture log;
    SafeReadInto(stored, mesh);
    EXPECT_EQ(log.Count(kLogTypeError), 0u);
    EXPECT_STREQ(mesh.GetName(), "Old");
    EXPECT_EQ(mesh.GetVertexCount(), 3u);
    EXPECT_EQ(mesh.GetVertexData().GetChannelMask(), (1u << kVertexChannelPosition | 1u << kVertexChannelNormal | 1u << kVertexChannelTexCoord0));
    std::vector<Vector3f> positions(3);
    mesh.ExtractVertexArray(positions.data());
    EXPECT_EQ(positions[2], Vector3f(7, 8, 9));
    // Three vertices of two floats each; the fourth stored pair, {9, 9}, must not appear.
    std::vector<float> uvs(6);
    mesh.ExtractUvArray(0, 2, uvs.data());
    EXPECT_EQ(uvs, (std::vector<float>{0.5f, 0.25f, 1, 1, 0, 1}));
    EXPECT_EQ(StoredMeshIndices(mesh), (std::vector<uint32_t>{0, 1, 2}));
}

TEST_F(StoredMeshReadTest, SkinOfVersionEightBecomesBoneWeightsWhenItsSizeMatches)
{
    struct Case
    {
        const char* name;
        uint32_t skinCount;
        bool weighted;
        size_t errors;
    };
    // Three entries cannot be matched to 4 vertices, so the weights are dropped with one error. No
    // entries at all means a mesh without skin and logs nothing.
    for (const Case& c : {Case{"one per vertex", 4, true, 0}, Case{"one short", 3, false, 1}, Case{"none", 0, false, 0}})
    {
        SCOPED_TRACE(c.name);
        SkinnedMeshRecord stored;
        FillStoredPositions(stored.vertexData, 4);
        for (uint32_t i = 0; i < c.skinCount; ++i)
        {
            OldBoneWeights w;
            w.weight[0] = 0.5f;
            w.weight[1] = 0.5f;
            // The first bone index repeats the vertex number, so a value read back tells which
            // vertex it came from.
            w.boneIndex[0] = static_cast<int32_t>(i);
            w.boneIndex[1] = 7;
            stored.skin.push_back(w);
        }
        Mesh& mesh = NewMesh("");
        MeshLogCapture log;
        SafeReadInto(stored, mesh);
        EXPECT_EQ(log.Count(kLogTypeError), c.errors);
        if (c.errors != 0)
        {
            EXPECT_EQ(log.Count(kLogTypeError, "Serialized bone weights have unexpected size"), 1u);
        }
        EXPECT_EQ(mesh.GetVertexCount(), 4u);
        // Both bone channels must be present or both absent; one alone equals neither expected
        // value.
        const uint32_t boneChannels = 1u << kVertexChannelBlendWeights | 1u << kVertexChannelBlendIndices;
        EXPECT_EQ(mesh.GetVertexData().GetChannelMask() & boneChannels, c.weighted ? boneChannels : 0u);
        if (c.weighted)
        {
            const VertexData& data = mesh.GetVertexData();
            const ChannelInfo& channel = data.GetChannel(kVertexChannelBlendIndices);
            int32_t index[4];
            // Addresses the last vertex: the stream's start in the block, the channel's offset
            // within a vertex, then 3 strides. The 16 bytes are four 32-bit indices.
            std::memcpy(index, data.GetData() + data.GetStream(channel.stream).offset + channel.offset + 3 * data.GetStream(channel.stream).stride,
                        16);
            EXPECT_EQ(index[0], 3);
            EXPECT_EQ(index[1], 7);
        }
    }
}

TEST_F(StoredMeshReadTest, BigEndianPlainDataSwapsIndicesAtTheirWidth)
{
    for (int format : {kIndexFormatUInt16, kIndexFormatUInt32})
    {
        SCOPED_TRACE(format);
        Mesh& source = NewMesh("BigEndian");
        const Vector3f positions[4] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
        source.SetVertices(positions, 4);
        source.GetSharedMeshData().m_IndexFormat = format;
        const uint32_t indices[6] = {0, 1, 2, 3, 2, 1};
        ASSERT_TRUE(source.SetIndices(indices, 6, 0, kPrimitiveTriangles, true, 0));
        // The payload as a big-endian machine holds it; the writer swaps the
        // framing by the type tree.
        SharedMeshData& shared = source.GetSharedMeshData();
        const size_t width = GetIndexFormatSize(format);
        // On a little-endian host index 2 turns from 02 00 into 00 02, or from 02 00 00 00 into 00
        // 00 00 02. A reader that swapped two 16-bit indices as one 32-bit word would also
        // exchange them, which the expected list reveals.
        for (size_t i = 0; i < shared.m_IndexBuffer.size(); i += width)
            std::reverse(shared.m_IndexBuffer.data() + i, shared.m_IndexBuffer.data() + i + width);
        // From here on the source holds swapped payload and is fit just for writing, so the checks
        // below compare with literal values.
        shared.m_VertexData.SwapEndianness();

        SerializedFileWriter writer(17, true);
        writer.AddObject(1, source);
        dynamic_array<uint8_t> bytes;
        writer.Write(bytes);
        SerializedFile* file = NewFileObject<SerializedFile>(kMemSerialization);
        ASSERT_EQ(file->OpenFromMemory(bytes.data(), bytes.size()), kSerializedFileOpenSucceeded);
        ASSERT_TRUE(file->IsBigEndian());
        MeshLogCapture log;
        Mesh& read = ReadObject(*file, 0, true);
        EXPECT_EQ(log.Count(kLogTypeError), 0u);
        EXPECT_EQ(read.GetIndexFormat(), format);
        EXPECT_EQ(StoredMeshIndices(read), (std::vector<uint32_t>{0, 1, 2, 3, 2, 1}));
        std::vector<Vector3f> readPositions(4);
        read.ExtractVertexArray(readPositions.data());
        EXPECT_EQ(readPositions[3], Vector3f(10, 11, 12));
        file->Release();
    }
}

TEST_F(StoredMeshReadTest, BrokenMeshesAreClearedWhileTheNextObjectLoads)
{
    struct Case
    {
        const char* name;
        std::function<void(Mesh&)> breakIt;
    };
    // Each entry spoils one part of a filled mesh. Two cases aim at 32-bit wrap-around: firstByte
    // 0xFFFFFFF0 plus 16 gives 0, and baseVertex 0xFFFFFFFF plus index 1 gives 0, so sums kept in
    // 32 bits could look in range. The index buffer is an array of bytes, so writing 200 changes
    // one byte of an index, and push_back(0) adds a byte that completes none.
    const std::vector<Case> cases = {
        {"sub-mesh past the index buffer", [](Mesh& m) { m.GetSharedMeshData().m_SubMeshes[1].indexCount += 10; }},
        {"sub-mesh starting past the index buffer", [](Mesh& m) { m.GetSharedMeshData().m_SubMeshes[1].firstByte = 0xFFFFFFF0u; }},
        {"index buffer not a multiple of the index size", [](Mesh& m) { m.GetSharedMeshData().m_IndexBuffer.push_back(0); }},
        {"index format 2", [](Mesh& m) { m.GetSharedMeshData().m_IndexFormat = 2; }},
        {"index not below the vertex count", [](Mesh& m) { m.GetSharedMeshData().m_IndexBuffer[2] = 200; }},
        {"index plus base vertex not below the vertex count", [](Mesh& m) { m.GetSharedMeshData().m_SubMeshes[1].baseVertex = 6; }},
        {"base vertex wrapping in 32 bits", [](Mesh& m) { m.GetSharedMeshData().m_SubMeshes[1].baseVertex = 0xFFFFFFFFu; }},
        {"blend-shape vertex past the end", [](Mesh& m) { m.GetBlendShapeData().vertices[1].index = 8; }},
        {"frame past the blend-shape vertices", [](Mesh& m) { m.GetBlendShapeData().shapes[1].vertexCount = 2; }},
        {"channel past the frames", [](Mesh& m) { m.GetBlendShapeData().channels[0].frameCount = 3; }},
        {"channel with a negative first frame", [](Mesh& m) { m.GetBlendShapeData().channels[0].frameIndex = -1; }},
        {"channel past the full weights", [](Mesh& m) { m.GetBlendShapeData().fullWeights.pop_back(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh& broken = NewMesh("Broken");
        FillMeshWithEverything(broken);
        c.breakIt(broken);
        Mesh& next = NewMesh("Next");
        FillMeshWithEverything(next);

        SerializedFileWriter writer(17, false);
        writer.AddObject(1, broken);
        writer.AddObject(2, next);
        dynamic_array<uint8_t> bytes;
        writer.Write(bytes);
        SerializedFile* file = NewFileObject<SerializedFile>(kMemSerialization);
        ASSERT_EQ(file->OpenFromMemory(bytes.data(), bytes.size()), kSerializedFileOpenSucceeded);
        for (bool converting : {false, true})
        {
            SCOPED_TRACE(converting ? "type-converting read" : "binary read");
            MeshLogCapture log;
            Mesh& cleared = ReadObject(*file, 0, converting);
            Mesh& loaded = ReadObject(*file, 1, converting);
            // Equality with a one-element list covers both reads: the broken mesh logs once and
            // the intact one nothing.
            EXPECT_EQ(log.Messages(kLogTypeError), std::vector<std::string>{StoredMeshCorruptMessage("Broken")});
            EXPECT_EQ(cleared.GetVertexCount(), 0u);
            EXPECT_EQ(cleared.GetVertexData().GetChannelMask(), 0u);
            EXPECT_TRUE(cleared.GetIndexBuffer().empty());
            // A cleared mesh keeps one sub-mesh without indices. The assertion also protects the
            // access to sub-mesh 0 below.
            ASSERT_EQ(cleared.GetSubMeshCount(), 1u);
            EXPECT_EQ(cleared.GetSubMesh(0).indexCount, 0u);
            EXPECT_TRUE(cleared.GetBlendShapeData().vertices.empty());
            EXPECT_TRUE(cleared.GetBlendShapeData().channels.empty());
            // Matters for the case that stores format 2: clearing must leave a valid format
            // behind.
            EXPECT_TRUE(cleared.GetIndexFormat() == kIndexFormatUInt16 || cleared.GetIndexFormat() == kIndexFormatUInt32);
            EXPECT_STREQ(loaded.GetName(), "Next");
            // Writing both meshes again and comparing the bytes covers all that a mesh stores
            // without checking each field.
            EXPECT_EQ(WriteMeshBytes(loaded), WriteMeshBytes(next));
        }
        file->Release();
    }
}

TEST_F(StoredMeshReadTest, VerticesWhoseChannelsTakeNoBytesAreRefused)
{
    const Vector3f positions[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    Mesh& stored = NewMesh("Hollow");
    stored.SetVertices(positions, 3);
    SerializedFileWriter writer(17, false);
    writer.AddObject(1, stored);
    dynamic_array<uint8_t> bytes;
    writer.Write(bytes);

    // The vertex record: count 3, a table of 14 channels, Position Float x 3
    // first. It becomes a billion vertices of a Position with no components,
    // which the 36-byte block would "hold" at 0 bytes each.
    const uint8_t record[12] = {3, 0, 0, 0, 14, 0, 0, 0, 0, 0, kVertexFormatFloat, 3};
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(record), std::end(record));
    ASSERT_NE(at, bytes.end());
    // Searching again from the next byte proves the match unique, so the patch below cannot hit
    // unrelated data.
    ASSERT_EQ(std::search(at + 1, bytes.end(), std::begin(record), std::end(record)), bytes.end());
    // This is 1,050,264,986. At 0 bytes per vertex the needed size is 0 whatever the count, so a
    // check of the size alone would accept it.
    const uint32_t count = 0x3E99C59A;
    std::memcpy(at, &count, 4);
    // After 4 bytes of count, 4 of table length, and the stream and offset bytes, byte 10 is the
    // format and byte 11 the component count. Patching in place keeps the file's sizes and offsets
    // valid.
    at[10] = kVertexFormatUNorm8;
    at[11] = 0;

    SerializedFile* file = NewFileObject<SerializedFile>(kMemSerialization);
    ASSERT_EQ(file->OpenFromMemory(bytes.data(), bytes.size()), kSerializedFileOpenSucceeded);
    for (bool converting : {false, true})
    {
        SCOPED_TRACE(converting ? "type-converting read" : "binary read");
        MeshLogCapture log;
        Mesh& mesh = ReadObject(*file, 0, converting);
        EXPECT_EQ(log.Messages(kLogTypeError),
                  std::vector<std::string>{"Corrupt vertex data: the stored data does not match its channel layout"});
        EXPECT_EQ(mesh.GetVertexCount(), 0u);
        EXPECT_EQ(mesh.GetVertexData().GetChannelMask(), 0u);
        EXPECT_EQ(mesh.GetVertexData().GetData(), nullptr);
        // Shows that no leftover count makes the bounds walk visit vertices that have no data
        // block.
        mesh.RecalculateBounds();
        EXPECT_EQ(mesh.GetLocalAABB().GetCenter(), Vector3f::zero);
        EXPECT_EQ(mesh.GetLocalAABB().GetExtent(), Vector3f::zero);
    }
    file->Release();
}
