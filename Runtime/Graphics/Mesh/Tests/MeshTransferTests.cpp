/*
 * Checks the stored form of a mesh: its field order, its plain and compressed geometry, and its
 * baked collision bytes. Most checks compare whole byte sequences, writing a mesh, reading it into
 * an empty one and writing again, so a field that is not restored is found without being named.
 * Reads go two ways, a plain binary read that relies on the order of the bytes and a
 * type-converting read that is guided by a type tree. Collision hooks record what a read hands to
 * them, and a hand-made record stands for stored data with unusual index formats.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTransferTestSupport.h"
#include "Runtime/Graphics/Mesh/VertexDataTransfer.h"

namespace
{
class MeshTransferTest : public MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        // The static makes the registration run once per process, though SetUp runs before each
        // test. The comma expression only supplies a value to initialise it with.
        static const bool converters = (RegisterDefaultSafeReadConverters(), true);
        (void)converters;
    }

    // The bytes a type-converting read of the mesh's own form gives back.
    std::vector<uint8_t> SafeReadAndWriteAgain(Mesh& source)
    {
        // The tree is generated from the same mesh that is written, so it describes exactly these
        // bytes. The target starts with an empty name, which means even the name has to come from
        // the stored form.
        TypeTree tree;
        GenerateTypeTree(source, tree, kNoTransferFlags);
        const std::vector<uint8_t> bytes = WriteMeshBytes(source);
        Mesh& read = NewMesh("");
        BytesCache cache(bytes);
        SafeReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0, bytes.size());
        reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
        read.DispatchTransferSafeRead(reader);
        EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
        return WriteMeshBytes(read);
    }
};

// Lists the direct children only; fields nested inside them are left out.
std::vector<std::string> StoredMeshFieldNames(TypeTreeIterator node)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = node.FirstChild(); child; child = child.Next())
        names.push_back(child.Name());
    return names;
}

// Where the collision arrays sit: the stored tail after the index buffer and
// vertex data is AABB (24), usage flags (4), the two collision arrays, the two
// metrics and the streaming record (8 + an empty path).
constexpr size_t kStoredMeshTailAfterCollision = 4 + 4 + 8 + 4;

// Holds its own copy of the bytes, so a test can compare them after the read has finished with its
// buffer.
struct StoredCollisionCall
{
    int kind;
    std::vector<uint8_t> bytes;
};
std::vector<StoredCollisionCall> g_MeshTransferCollisionCalls;
int g_MeshTransferCollisionObjects[2];

// Answers a different address for each kind, which lets a test tell whether the convex and
// triangle objects ended up in the right places. The kind is used as an index and has to be 0 or
// 1.
void* RecordStoredCollisionBytes(Mesh&, int kind, const void* bytes, size_t size)
{
    const uint8_t* begin = static_cast<const uint8_t*>(bytes);
    g_MeshTransferCollisionCalls.push_back({kind, std::vector<uint8_t>(begin, begin + size)});
    return &g_MeshTransferCollisionObjects[kind];
}

// The objects are entries of a static array, so there is nothing to free.
void ReleaseStoredCollision(Mesh&, void*, void*) {}
} // namespace

TEST_F(MeshTransferTest, WriteReadWriteIsByteIdentical)
{
    Mesh& source = NewMesh("Everything");
    FillMeshWithEverything(source);
    const std::vector<uint8_t> bytes = WriteMeshBytes(source);

    Mesh& read = NewMesh("");
    MeshLogCapture log;
    EXPECT_EQ(ReadMeshBytes(bytes, read), bytes.size());
    // The capture is opened after the write and before the read, so an entry here comes from the
    // read.
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_STREQ(read.GetName(), "Everything");
    EXPECT_EQ(read.GetVertexCount(), 8u);
    EXPECT_EQ(read.GetVertexData().GetChannelMask(), source.GetVertexData().GetChannelMask());
    ASSERT_EQ(read.GetSubMeshCount(), 2u);
    EXPECT_EQ(read.GetSubMesh(1).topology, kPrimitiveQuads);
    EXPECT_EQ(read.GetSubMesh(1).baseVertex, 4u);
    EXPECT_EQ(read.GetBindPoses().size(), 3u);
    EXPECT_EQ(read.GetBoneNameHashes().size(), 3u);
    EXPECT_EQ(read.GetRootBoneNameHash(), 0xA1u);
    ASSERT_EQ(read.GetBlendShapeData().channels.size(), 1u);
    EXPECT_STREQ(read.GetBlendShapeData().channels[0].name.c_str(), "Smile");
    EXPECT_EQ(read.GetMeshMetric(1), 3.5f);
    EXPECT_EQ(read.GetLocalAABB(), source.GetLocalAABB());
    // Covers the stored fields that are not compared one by one above.
    EXPECT_EQ(WriteMeshBytes(read), bytes);

    EXPECT_EQ(SafeReadAndWriteAgain(source), bytes);
}

TEST_F(MeshTransferTest, TypeTreeStatesTheFieldsInOrderWithTheirTypes)
{
    Mesh& mesh = NewMesh();
    TypeTree tree;
    GenerateTypeTree(mesh, tree, kNoTransferFlags);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "Mesh");
    EXPECT_EQ(root.Version(), 9);
    // The binary form holds values without names, so this order is the layout itself: moving or
    // inserting a field would make a plain read take the wrong bytes.
    EXPECT_EQ(StoredMeshFieldNames(root),
              (std::vector<std::string>{"m_Name", "m_SubMeshes", "m_Shapes", "m_BindPose", "m_BoneNameHashes", "m_RootBoneNameHash",
                                        "m_MeshCompression", "m_IsReadable", "m_KeepVertices", "m_KeepIndices", "m_IndexFormat",
                                        "m_IndexBuffer", "m_VertexData", "m_CompressedMesh", "m_LocalAABB", "m_MeshUsageFlags",
                                        "m_BakedConvexCollisionMesh", "m_BakedTriangleCollisionMesh", "m_MeshMetrics[0]",
                                        "m_MeshMetrics[1]", "m_StreamData"}));
    struct TypeCase
    {
        const char* path;
        const char* type;
    };
    // The new mesh has no blend shapes or bind poses, yet their element paths are found, because
    // the tree describes types rather than the values present.
    for (const TypeCase& c : {TypeCase{"m_SubMeshes.Array.data", "SubMesh"}, TypeCase{"m_Shapes", "BlendShapeData"},
                              TypeCase{"m_Shapes.vertices.Array.data", "BlendShapeVertex"},
                              TypeCase{"m_Shapes.shapes.Array.data", "MeshBlendShape"},
                              TypeCase{"m_Shapes.channels.Array.data", "MeshBlendShapeChannel"},
                              TypeCase{"m_BindPose.Array.data", "Matrix4x4f"}, TypeCase{"m_MeshCompression", "UInt8"},
                              TypeCase{"m_IsReadable", "bool"}, TypeCase{"m_IndexFormat", "int"}, TypeCase{"m_VertexData", "VertexData"},
                              TypeCase{"m_CompressedMesh", "CompressedMesh"}, TypeCase{"m_CompressedMesh.m_Vertices", "PackedBitVector"},
                              TypeCase{"m_LocalAABB", "AABB"}, TypeCase{"m_MeshMetrics[0]", "float"}, TypeCase{"m_StreamData", "StreamingInfo"}})
    {
        SCOPED_TRACE(c.path);
        const TypeTreeIterator node = root.FindByPath(c.path);
        ASSERT_TRUE(node);
        EXPECT_STREQ(node.Type(), c.type);
    }
    EXPECT_EQ(root.FindByPath("m_SubMeshes.Array.data").Version(), 2);
    for (const char* aligned : {"m_SubMeshes", "m_BindPose", "m_BoneNameHashes", "m_KeepIndices", "m_IndexBuffer", "m_VertexData",
                                "m_BakedConvexCollisionMesh", "m_BakedTriangleCollisionMesh", "m_MeshMetrics[1]", "m_Shapes.vertices",
                                "m_Shapes.shapes", "m_Shapes.channels", "m_Shapes.fullWeights"})
    {
        SCOPED_TRACE(aligned);
        // Only the alignment bit is tested; other flags on the node do not matter.
        EXPECT_EQ(root.FindByPath(aligned).MetaFlags() & kAlignBytesFlag, kAlignBytesFlag);
    }
}

TEST_F(MeshTransferTest, PlainFormCarriesGeometryAndAnEmptyCompressedBlock)
{
    Mesh& mesh = NewMesh("Plain");
    FillMeshWithEverything(mesh);
    const std::vector<uint8_t> bytes = WriteMeshBytes(mesh);
    // The compressed block is the fixed-size empty record right before the
    // bounds: ten empty vectors and "m_UVInfo".
    CompressedMesh empty;
    const std::vector<uint8_t> emptyBlock = WriteBinary(empty);
    // 24 for the bounds, 4 for the usage flags, two empty arrays of 4 bytes each and the 20 after
    // them make 56, so the empty block has to end 56 bytes before the end.
    const size_t tail = 24 + 4 + 4 + 4 + kStoredMeshTailAfterCollision;
    ASSERT_GT(bytes.size(), tail + emptyBlock.size());
    EXPECT_TRUE(std::equal(emptyBlock.begin(), emptyBlock.end(), bytes.end() - static_cast<long>(tail + emptyBlock.size())));
    // Both collision arrays are empty.
    uint32_t convexCount = 1, triangleCount = 1;
    // The two counts lie right before the last 20 bytes: convex at 28 from the end, triangle at
    // 24.
    std::memcpy(&convexCount, bytes.data() + bytes.size() - kStoredMeshTailAfterCollision - 8, 4);
    std::memcpy(&triangleCount, bytes.data() + bytes.size() - kStoredMeshTailAfterCollision - 4, 4);
    EXPECT_EQ(convexCount, 0u);
    EXPECT_EQ(triangleCount, 0u);
}

TEST_F(MeshTransferTest, BakedCollisionBytesGoToThePhysicsModuleAndAreNeverWritten)
{
    Mesh& source = NewMesh("Baked");
    FillMeshWithEverything(source);
    std::vector<uint8_t> bytes = WriteMeshBytes(source);
    // Splice three convex bytes and five triangle bytes into the stored arrays.
    const size_t at = bytes.size() - kStoredMeshTailAfterCollision - 8;
    // With padding to four bytes the convex array takes 4 + 3 + 1 bytes and the triangle array 4 +
    // 5 + 3. These 20 bytes replace the 8 of the two zero counts, so the form grows by 12.
    ByteWriter arrays;
    arrays.Put<uint32_t>(3).Put<uint8_t>(1).Put<uint8_t>(2).Put<uint8_t>(3).Align();
    arrays.Put<uint32_t>(5);
    for (uint8_t b = 10; b < 15; ++b)
        arrays.Put<uint8_t>(b);
    arrays.Align();
    bytes.erase(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + 8));
    bytes.insert(bytes.begin() + static_cast<long>(at), arrays.Bytes().begin(), arrays.Bytes().end());

    // The build hook is left null: the objects are made from stored bytes here, not from geometry.
    const MeshCollisionServices hooks = {nullptr, &RecordStoredCollisionBytes, &ReleaseStoredCollision};
    Seam<MeshCollisionServices>::ScopedOverride meshCollisionServicesSeam(hooks);
    g_MeshTransferCollisionCalls.clear();
    Mesh& read = NewMesh("");
    EXPECT_EQ(ReadMeshBytes(bytes, read), bytes.size());
    ASSERT_EQ(g_MeshTransferCollisionCalls.size(), 2u);
    // The calls follow the stored order, convex before triangle.
    EXPECT_EQ(g_MeshTransferCollisionCalls[0].kind, kMeshCollisionConvex);
    EXPECT_EQ(g_MeshTransferCollisionCalls[0].bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(g_MeshTransferCollisionCalls[1].kind, kMeshCollisionTriangle);
    EXPECT_EQ(g_MeshTransferCollisionCalls[1].bytes.size(), 5u);
    EXPECT_EQ(read.GetCollisionData().convexMesh, &g_MeshTransferCollisionObjects[kMeshCollisionConvex]);
    EXPECT_EQ(read.GetCollisionData().triangleMesh, &g_MeshTransferCollisionObjects[kMeshCollisionTriangle]);
    // The source never had baked bytes, so equality shows that the mesh read from the spliced form
    // writes both arrays empty again.
    EXPECT_EQ(WriteMeshBytes(read), WriteMeshBytes(source));
}

TEST_F(MeshTransferTest, EveryKindMakesTheSharedDataPrivateFirst)
{
    Mesh& mesh = NewMesh("Shared");
    FillMeshWithEverything(mesh);
    SharedMeshData* held = mesh.AcquireSharedMeshData();
    WriteMeshBytes(mesh);
    // A write leaves the values alone, yet it still moves the mesh off a record that someone else
    // holds. The held record keeps just its holder's reference.
    EXPECT_NE(&mesh.GetSharedMeshData(), held);
    EXPECT_EQ(mesh.GetSharedMeshData().GetRefCount(), 1);
    EXPECT_EQ(held->GetRefCount(), 1);
    held->Release();
}

namespace
{
// A compressed mesh as a stored tree gives it, with the index format the
// stored data names.
struct StoredCompressedMeshRecord
{
    std::vector<SubMesh> subMeshes;
    uint8_t compression = 1;
    int32_t indexFormat = 0;
    CompressedMesh compressed;

    static const char* GetTypeString() { return "Mesh"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(9);
        core::string name("Stored");
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(subMeshes, "m_SubMeshes");
        transfer.Transfer(compression, "m_MeshCompression");
        // Pads after the single compression byte, so the index format starts aligned.
        transfer.Align();
        transfer.Transfer(indexFormat, "m_IndexFormat");
        transfer.Transfer(compressed, "m_CompressedMesh");
    }
};

void ExpectStoredPositionsWithin(const Mesh& a, const Mesh& b, float step)
{
    // A failed assertion returns from this helper alone. It has to come before the loop, which
    // indexes both arrays by the size of the first.
    ASSERT_EQ(a.GetVertexCount(), b.GetVertexCount());
    std::vector<Vector3f> pa(a.GetVertexCount()), pb(b.GetVertexCount());
    a.ExtractVertexArray(pa.data());
    b.ExtractVertexArray(pb.data());
    for (size_t i = 0; i < pa.size(); ++i)
    {
        EXPECT_NEAR(pa[i].x, pb[i].x, step) << i;
        EXPECT_NEAR(pa[i].y, pb[i].y, step) << i;
        EXPECT_NEAR(pa[i].z, pb[i].z, step) << i;
    }
}
} // namespace

TEST_F(MeshTransferTest, CompressedFormCarriesTheGeometryInTheCompressedBlockAlone)
{
    for (uint8_t level : {1, 2, 3})
    {
        SCOPED_TRACE(static_cast<int>(level));
        Mesh& source = NewMesh("Compressed");
        FillMeshWithEverything(source);
        source.SetMeshCompression(level);
        const std::vector<uint8_t> bytes = WriteMeshBytes(source);

        // An empty index buffer and empty vertex data: read plainly, through
        // the flag, they give a mesh without geometry.
        Mesh& plainRead = NewMesh("");
        // The flag keeps the read from decoding the compressed block, which exposes that the
        // ordinary buffers were stored empty.
        ReadMeshBytes(bytes, plainRead, Mesh::kTransferMeshesPlain);
        EXPECT_EQ(plainRead.GetVertexCount(), 0u);
        EXPECT_TRUE(plainRead.GetIndexBuffer().empty());

        // Opened after the plain read, so only errors from the decoding read are counted.
        MeshLogCapture log;
        Mesh& read = NewMesh("");
        EXPECT_EQ(ReadMeshBytes(bytes, read), bytes.size());
        EXPECT_EQ(log.Count(kLogTypeError), 0u);
        EXPECT_EQ(read.GetMeshCompression(), level);
        EXPECT_EQ(read.GetIndexFormat(), source.GetIndexFormat());
        ASSERT_EQ(read.GetSubMeshCount(), 2u);
        EXPECT_EQ(read.GetSubMesh(1).topology, kPrimitiveQuads);
        EXPECT_EQ(read.GetIndexBuffer().size(), source.GetIndexBuffer().size());
        // Indices have to come back bit for bit, unlike positions, which are only compared within
        // a tolerance.
        EXPECT_EQ(std::memcmp(read.GetIndexBuffer().data(), source.GetIndexBuffer().data(), source.GetIndexBuffer().size()), 0);
        // Positions span 0..7 on x, quantised to the level's position bits.
        const int bits = GetMeshCompressionBits(level).positions;
        // With b bits there are 2^b - 1 steps across the range. Using 8 rather than the true span
        // of 7 leaves a little slack: at 10 bits the tolerance would be 8 / 1023, about 0.0078,
        // against a step of about 0.0068.
        ExpectStoredPositionsWithin(source, read, 8.0f / static_cast<float>((1 << bits) - 1));
        EXPECT_TRUE(read.GetVertexData().HasChannel(kVertexChannelBlendIndices));

        // The type-converting read of the same bytes decodes alike.
        TypeTree tree;
        GenerateTypeTree(source, tree, kNoTransferFlags);
        Mesh& converted = NewMesh("");
        BytesCache cache(bytes);
        SafeReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0, bytes.size());
        reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
        converted.DispatchTransferSafeRead(reader);
        // The two reads are compared with each other rather than with the source, because decoding
        // quantised data need not give the original values.
        EXPECT_EQ(WriteMeshBytes(converted), WriteMeshBytes(read));
    }
}

TEST_F(MeshTransferTest, PlainFlagStoresACompressedMeshPlainly)
{
    Mesh& source = NewMesh("Flagged");
    FillMeshWithEverything(source);
    source.SetMeshCompression(2);
    const std::vector<uint8_t> bytes = WriteMeshBytes(source, Mesh::kTransferMeshesPlain);
    Mesh& read = NewMesh("");
    ReadMeshBytes(bytes, read, Mesh::kTransferMeshesPlain);
    // The level is a stored field of its own and survives even though the geometry beside it is
    // plain.
    EXPECT_EQ(read.GetMeshCompression(), 2);
    EXPECT_EQ(WriteMeshBytes(read, Mesh::kTransferMeshesPlain), bytes);
    // Without the flag the same mesh is smaller: its geometry is packed.
    EXPECT_LT(WriteMeshBytes(source).size(), bytes.size());
}

TEST_F(MeshTransferTest, OldIndexFormatsOfCompressedMeshesBecomeSixteenBit)
{
    Mesh& source = NewMesh("Source");
    FillMeshWithEverything(source);
    StoredCompressedMeshRecord stored;
    for (uint32_t i = 0; i < source.GetSubMeshCount(); ++i)
        stored.subMeshes.push_back(source.GetSubMesh(i));
    // Compressed once and reused for each format below. The bits are those of level 1, in line
    // with the record's default compression.
    stored.compressed.Compress(source, GetMeshCompressionBits(1));
    // Whatever number is stored, known or not, the read has to settle on 16 bits without logging
    // an error.
    for (int32_t format : {0, 5, -1})
    {
        SCOPED_TRACE(format);
        stored.indexFormat = format;
        Mesh& read = NewMesh("");
        MeshLogCapture log;
        SafeReadInto(stored, read);
        EXPECT_EQ(log.Count(kLogTypeError), 0u);
        EXPECT_EQ(read.GetIndexFormat(), kIndexFormatUInt16);
        // The source has 6 + 4 indices of 2 bytes, so 20 bytes; a decode to 32 bits would give 40.
        EXPECT_EQ(read.GetIndexBuffer().size(), source.GetIndexBuffer().size());
        EXPECT_EQ(read.GetVertexCount(), source.GetVertexCount());
    }
}
