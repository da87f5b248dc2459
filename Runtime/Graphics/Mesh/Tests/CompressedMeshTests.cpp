/*
 * Checks the packed form of a mesh in both directions, along with its validity rules and its
 * stored layout. Most tests fill a six-vertex sample mesh, compress it, perhaps alter the packed
 * vectors, and decompress into the same or another mesh to compare channels, indices and log
 * messages. Hand-made cases start from positions alone and add the one vector they are about.
 * Decompress works on data that IsValid accepts; for the rest it logs one error and leaves the
 * mesh as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/MeshReadLimits.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
constexpr uint32_t kSampleVertices = 6;

// One component is linear, one a sine and one quadratic, so the vertices are all different and x
// runs evenly from -2 to 2 while z reaches 6.25.
std::vector<Vector3f> SamplePositions()
{
    std::vector<Vector3f> positions;
    for (uint32_t v = 0; v < kSampleVertices; ++v)
        positions.emplace_back(-2.0f + 0.8f * v, std::sin(v * 0.9f) * 3.0f, 0.25f * v * v);
    return positions;
}

// Six vertices with every kind of channel the compressed form keeps, two
// sub-meshes of triangles.
void FillSampleMesh(Mesh& mesh, int indexFormat)
{
    // The next line writes straight into the shared data, so the mesh is unshared first. The
    // format is set before SetIndices, so both index lists are written in it.
    mesh.Unshare();
    mesh.GetSharedMeshData().m_IndexFormat = indexFormat;
    const std::vector<Vector3f> positions = SamplePositions();
    mesh.SetVertices(positions.data(), kSampleVertices);
    std::vector<Vector3f> normals;
    std::vector<Vector4f> tangents;
    std::vector<float> uv0, uv2;
    std::vector<ColorRGBAf> colors;
    std::vector<BoneWeights4> weights;
    for (uint32_t v = 0; v < kSampleVertices; ++v)
    {
        const float a = v * 1.1f;
        // x and y together have length 0.6 and z is 0.8 or -0.8, so the normal has unit length and
        // z can be rebuilt from x, y and a sign. Odd vertices have the positive z.
        normals.emplace_back(std::cos(a) * 0.6f, std::sin(a) * 0.6f, v % 2 ? 0.8f : -0.8f);
        // Also of unit length: 0.64 from x and z plus 0.36 from y. The signs of z and w follow
        // different patterns, so swapped sign flags would show.
        tangents.emplace_back(std::sin(a) * 0.8f, 0.6f, std::cos(a) * 0.8f * (v % 3 ? 1 : -1), v % 2 ? 1.0f : -1.0f);
        uv0.insert(uv0.end(), {0.1f * v, 1.0f - 0.1f * v});
        // Set 2 has three components and set 1 is left out, which puts a gap between the texture
        // coordinate sets.
        uv2.insert(uv2.end(), {2.0f * v, -1.0f, 0.5f});
        colors.emplace_back(0.1f * v, 0.5f, 1.0f - 0.1f * v, 1.0f);
        // Weights come first, then bone numbers. Vertex v is shared in halves between bones v and
        // 2.
        weights.push_back({{0.5f, 0.5f, 0.0f, 0.0f}, {static_cast<int32_t>(v), 2, 0, 0}});
    }
    // The next three lines replace the halves with the special cases of the weight coding: four
    // bones, no weight at all though bone 5 is named, and one bone with everything.
    weights[1] = {{0.25f, 0.25f, 0.25f, 0.25f}, {1, 2, 3, 4}};
    weights[2] = {{0.0f, 0.0f, 0.0f, 0.0f}, {5, 0, 0, 0}};
    weights[3] = {{1.0f, 0.0f, 0.0f, 0.0f}, {3, 0, 0, 0}};
    mesh.SetNormals(normals.data(), kSampleVertices);
    mesh.SetTangents(tangents.data(), kSampleVertices);
    mesh.SetUVs(0, uv0.data(), kSampleVertices, 2);
    mesh.SetUVs(2, uv2.data(), kSampleVertices, 3);
    mesh.SetColors(colors.data(), kSampleVertices);
    mesh.SetBoneWeights(weights.data(), kSampleVertices);
    // Both sub-meshes have to exist before indices can be given to number 1.
    mesh.SetSubMeshCount(2, false);
    const uint32_t first[] = {0, 1, 2, 2, 1, 3};
    const uint32_t second[] = {3, 4, 5};
    mesh.SetIndices(first, 6, 0, kPrimitiveTriangles, false, 0);
    mesh.SetIndices(second, 3, 1, kPrimitiveTriangles, false, 0);
}

std::vector<Vector3f> ReadPositions(const Mesh& mesh)
{
    std::vector<Vector3f> out(mesh.GetVertexCount());
    mesh.ExtractVertexArray(out.data());
    return out;
}

// T has to match the format asked for, because the values are written straight into the vector. A
// missing channel is reported as a failure without stopping the test, and the vector then still
// has its full size.
template <class T> std::vector<T> ReadChannel(const Mesh& mesh, int channel, int format, int dimension)
{
    std::vector<T> out(mesh.GetVertexCount() * dimension);
    EXPECT_TRUE(mesh.ExtractChannel(channel, format, dimension, out.data())) << "channel " << channel;
    return out;
}

std::vector<uint32_t> Unpacked(const PackedBitVectorInt& vector)
{
    std::vector<uint32_t> values(vector.m_NumItems);
    UnpackInts(vector, values.data());
    return values;
}

// Unpacks, changes and packs again, so item count, bit size and bytes agree afterwards. A case
// that uses it damages the relation between vectors, not the vector itself.
void Repack(PackedBitVectorInt& vector, const std::function<void(std::vector<uint32_t>&)>& change)
{
    std::vector<uint32_t> values = Unpacked(vector);
    change(values);
    PackInts(vector, values.data(), static_cast<uint32_t>(values.size()));
}

// Only the vectors a hand-made case needs: n vertices at the origin plus
// whatever the case adds.
CompressedMesh PositionsOnly(uint32_t n)
{
    CompressedMesh compressed;
    // One float more than needed, so that the write to element 0 is valid even for n = 0.
    std::vector<float> zeros(size_t{n} * 3 + 1, 0.0f);
    // Gives the first vertex x = 1, so that for n above 0 the packed values span a range of 1 and
    // not 0.
    zeros[0] = 1.0f;
    PackFloats(compressed.m_Vertices, zeros.data(), 3, 12, n, 16, false);
    return compressed;
}

// An older record with only positions and indices.
struct OlderCompressedMesh
{
    PackedBitVectorFloat m_Vertices;
    PackedBitVectorInt m_Triangles;
    // The same type name as the current class, and below the same field names, so data written
    // from this record can be read as a CompressedMesh.
    static const char* GetTypeString() { return "CompressedMesh"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_Triangles, "m_Triangles");
    }
};

class CompressedMeshTest : public MeshTest
{
};
} // namespace

TEST_F(CompressedMeshTest, EveryLevelKeepsCountsSubMeshesAndIndexFormatWithPositionsWithinTheStep)
{
    for (int indexFormat : {kIndexFormatUInt16, kIndexFormatUInt32})
    {
        for (int level = 1; level <= 3; ++level)
        {
            Mesh& mesh = NewMesh();
            FillSampleMesh(mesh, indexFormat);
            // The mesh is decompressed into itself further down, so everything to compare with is
            // copied out first.
            const std::vector<Vector3f> before = ReadPositions(mesh);
            const std::vector<uint8_t> indices(mesh.GetIndexBuffer().begin(), mesh.GetIndexBuffer().end());
            const std::vector<uint32_t> channelsBefore = {mesh.GetVertexData().GetChannelMask()};

            CompressedMesh compressed;
            const MeshCompressionBits bits = GetMeshCompressionBits(level);
            compressed.Compress(mesh, bits);
            ASSERT_TRUE(compressed.IsValid());
            // The level chooses the bits per position, and the packed vector must really use that
            // number.
            EXPECT_EQ(bits.positions, compressed.m_Vertices.m_BitSize);
            // Four bits for each texture coordinate set, lowest set first: 5 for set 0 with two
            // components, 0 for the absent set 1, 6 for set 2 with three.
            EXPECT_EQ(static_cast<uint32_t>(0x5 | 0x6 << 8), compressed.m_UVInfo);

            // Decoding replaces the geometry of a mesh whose other stored
            // fields (sub-meshes, index format) were read before it.
            const uint32_t secondFirstByte = mesh.GetSubMesh(1).firstByte;
            compressed.Decompress(mesh);

            EXPECT_EQ(kSampleVertices, mesh.GetVertexCount());
            EXPECT_EQ(indexFormat, mesh.GetIndexFormat());
            ASSERT_EQ(2u, mesh.GetSubMeshCount());
            EXPECT_EQ(secondFirstByte, mesh.GetSubMesh(1).firstByte);
            EXPECT_EQ(3u, mesh.GetSubMesh(1).indexCount);
            EXPECT_EQ(indices, std::vector<uint8_t>(mesh.GetIndexBuffer().begin(), mesh.GetIndexBuffer().end()));
            EXPECT_EQ(channelsBefore[0], mesh.GetVertexData().GetChannelMask());
            // With b bits the range is divided into 2^b - 1 steps. Rounding to the nearest step
            // errs by at most half of one; the small extra term below allows for float arithmetic.
            const double step = compressed.m_Vertices.m_Range / (std::pow(2.0, bits.positions) - 1);
            const std::vector<Vector3f> after = ReadPositions(mesh);
            for (uint32_t v = 0; v < kSampleVertices; ++v)
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(before[v][k], after[v][k], step * 0.5 + 1e-6) << "level " << level << " vertex " << v;
            const std::vector<float> uv2 = ReadChannel<float>(mesh, kVertexChannelTexCoord2, kVertexFormatFloat, 3);
            // Elements 15 to 17 belong to vertex 5: its first component is 2 * 5 = 10 and its
            // third 0.5.
            EXPECT_NEAR(10.0f, uv2[15], 0.02f);
            EXPECT_NEAR(0.5f, uv2[17], 0.02f);
        }
    }
}

// Weights are stored as whole numbers out of 31, and a vertex ends once its codes add up to 31 or
// three have been given. A half is 15.5, cut to 15, and the second takes the remaining 16. A
// quarter is 7.75, cut to 7; after three of them the fourth is not stored, since it must be 31 -
// 21 = 10.
TEST_F(CompressedMeshTest, SkinWeightsAreCodedInThirtyFirsts)
{
    Mesh& mesh = NewMesh();
    FillSampleMesh(mesh, kIndexFormatUInt16);
    CompressedMesh compressed;
    compressed.Compress(mesh, GetMeshCompressionBits(2));
    // Vertex 0: 0.5 and 0.5; vertex 1: four quarters; vertex 2: no weight;
    // vertex 3: one full weight; vertices 4 and 5 halves again.
    EXPECT_EQ((std::vector<uint32_t>{15, 16, 7, 7, 7, 31, 31, 15, 16, 15, 16}), Unpacked(compressed.m_Weights));
    // One bone for each weight, including the implied fourth one: vertex 1 has three codes but
    // four bones, hence 12 bones against 11 codes. Vertex 2 keeps bone 5 in spite of its zero
    // weight.
    EXPECT_EQ((std::vector<uint32_t>{0, 2, 1, 2, 3, 4, 5, 3, 4, 2, 5, 2}), Unpacked(compressed.m_BoneIndices));

    Mesh& decoded = NewMesh();
    compressed.Decompress(decoded);
    const std::vector<float> weights = ReadChannel<float>(decoded, kVertexChannelBlendWeights, kVertexFormatFloat, 4);
    const std::vector<uint32_t> bones = ReadChannel<uint32_t>(decoded, kVertexChannelBlendIndices, kVertexFormatUInt32, 4);
    const float quarter = 7.0f / 31.0f;
    // The first four vertices, four slots each. Unused slots come back as weight 0 with bone 0.
    // Vertex 2 had no weight but returns with a full one on bone 5, so the round trip is not exact
    // there.
    const std::vector<float> expectedWeights = {15.0f / 31, 16.0f / 31, 0, 0, quarter, quarter, quarter, 10.0f / 31, 1, 0, 0, 0, 1, 0, 0, 0};
    for (size_t i = 0; i < expectedWeights.size(); ++i)
        EXPECT_FLOAT_EQ(expectedWeights[i], weights[i]) << i;
    EXPECT_EQ((std::vector<uint32_t>{0, 2, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0, 3, 0, 0, 0}), std::vector<uint32_t>(bones.begin(), bones.begin() + 16));
}

TEST_F(CompressedMeshTest, NormalsAndTangentsComeBackWithTheirSigns)
{
    Mesh& mesh = NewMesh();
    FillSampleMesh(mesh, kIndexFormatUInt16);
    // Read from the mesh and not recomputed, so the comparison below covers the loss of the
    // packing alone.
    const std::vector<float> normals = ReadChannel<float>(mesh, kVertexChannelNormal, kVertexFormatFloat, 3);
    const std::vector<float> tangents = ReadChannel<float>(mesh, kVertexChannelTangent, kVertexFormatFloat, 4);
    CompressedMesh compressed;
    compressed.Compress(mesh, GetMeshCompressionBits(1));
    // x and y for each vertex; z is rebuilt from the unit length and the stored sign.
    EXPECT_EQ(2 * kSampleVertices, compressed.m_Normals.m_NumItems);
    // A flag of 1 stands for a positive z, which the odd vertices of the sample have.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 0, 1, 0, 1}), Unpacked(compressed.m_NormalSigns));
    // Two flags for each tangent, because both z and w need a sign.
    EXPECT_EQ(2 * kSampleVertices, compressed.m_TangentSigns.m_NumItems);

    Mesh& decoded = NewMesh();
    compressed.Decompress(decoded);
    const std::vector<float> normalsBack = ReadChannel<float>(decoded, kVertexChannelNormal, kVertexFormatFloat, 3);
    const std::vector<float> tangentsBack = ReadChannel<float>(decoded, kVertexChannelTangent, kVertexFormatFloat, 4);
    for (size_t i = 0; i < normals.size(); ++i)
        EXPECT_NEAR(normals[i], normalsBack[i], 0.01f) << i;
    for (size_t i = 0; i < tangents.size(); ++i)
        EXPECT_NEAR(tangents[i], tangentsBack[i], 0.01f) << i;
}

TEST_F(CompressedMeshTest, ANormalLongerThanOneIsNormalisedInXAndY)
{
    CompressedMesh compressed = PositionsOnly(2);
    // The squares of the first pair add up to 0.36 + 0.6561 = 1.0161, which leaves nothing for z:
    // a root of 1 - 1.0161 would not be a number. Packing errors can push a nearly flat normal
    // over 1 in the same way.
    const float xy[] = {0.6f, 0.81f, 0.0f, 0.0f};
    // Packed with 24 bits, so the packing error stays well below the tolerance of 1e-5.
    PackFloats(compressed.m_Normals, xy, 2, 8, 2, 24, false);
    const uint32_t signs[] = {1, 0};
    PackInts(compressed.m_NormalSigns, signs, 2);
    Mesh& mesh = NewMesh();
    compressed.Decompress(mesh);
    const std::vector<float> normals = ReadChannel<float>(mesh, kVertexChannelNormal, kVertexFormatFloat, 3);
    const float length = std::sqrt(0.6f * 0.6f + 0.81f * 0.81f);
    EXPECT_NEAR(0.6f / length, normals[0], 1e-5);
    EXPECT_NEAR(0.81f / length, normals[1], 1e-5);
    EXPECT_EQ(0.0f, normals[2]);
    // The second is (0, 0) with its sign flag 0: straight down.
    EXPECT_EQ(-1.0f, normals[5]);
}

TEST_F(CompressedMeshTest, ColoursGoToAColorChannelOrFloatsByTheirRange)
{
    struct Case
    {
        float low;
        float high;
        int format;
    };
    // The first case lies within 0 to 1. The second leaves that range only at the bottom and the
    // third only at the top, so both limits are tested apart.
    const Case cases[] = {{0.0f, 1.0f, kVertexFormatColor}, {-0.1f, 0.5f, kVertexFormatFloat}, {0.2f, 1.5f, kVertexFormatFloat}};
    for (const Case& c : cases)
    {
        CompressedMesh compressed = PositionsOnly(2);
        // Low and high stand in different components of the two vertices, so the range has to be
        // judged over all components.
        const float rgba[] = {c.low, 0.5f, c.high, 1.0f, c.high, c.low, 0.25f, 0.75f};
        PackFloats(compressed.m_FloatColors, rgba, 4, 16, 2, 16, false);
        Mesh& mesh = NewMesh();
        compressed.Decompress(mesh);
        const ChannelInfo& color = mesh.GetVertexData().GetChannel(kVertexChannelColor);
        EXPECT_EQ(c.format, color.format) << c.low;
        EXPECT_EQ(4, GetChannelDimension(color));
        const std::vector<float> back = ReadChannel<float>(mesh, kVertexChannelColor, kVertexFormatFloat, 4);
        // An 8-bit channel can be off by half of 1/255 on top of the packing error. The float
        // channel has the packing error alone, about 1.5 / 65535 at the widest range.
        const float tolerance = c.format == kVertexFormatColor ? 0.5f / 255 + 1e-4f : 1e-4f;
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(rgba[i], back[i], tolerance) << i;
    }
}

TEST_F(CompressedMeshTest, OlderDataWithoutUvInfoHasOneOrTwoSets)
{
    // Two vertices with two components need 4 floats for one set, so 4 and 8 floats mean one and
    // two sets.
    for (uint32_t items : {4u, 8u})
    {
        CompressedMesh compressed = PositionsOnly(2);
        const std::vector<float> uv = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.5f, 0.25f, 0.0f};
        // m_UVInfo is not set here, so the number of floats is what tells how many sets there are.
        PackFloats(compressed.m_UV, uv.data(), 1, 4, items, 16, true);
        Mesh& mesh = NewMesh();
        compressed.Decompress(mesh);
        EXPECT_TRUE(mesh.GetVertexData().HasChannel(kVertexChannelTexCoord0));
        EXPECT_EQ(items == 8, mesh.GetVertexData().HasChannel(kVertexChannelTexCoord1));
        if (items == 8)
        {
            const std::vector<float> second = ReadChannel<float>(mesh, kVertexChannelTexCoord1, kVertexFormatFloat, 2);
            // The sets lie one after the other, not interleaved: the second starts at element 4 of
            // the source, which is 1.0, and ends at element 7, which is 0.
            EXPECT_NEAR(1.0f, second[0], 1e-4);
            EXPECT_NEAR(0.0f, second[3], 1e-4);
        }
    }
}

TEST_F(CompressedMeshTest, UnknownIndexFormatSkipsTheIndexBufferOnly)
{
    Mesh& source = NewMesh();
    FillSampleMesh(source, kIndexFormatUInt16);
    CompressedMesh compressed;
    compressed.Compress(source, GetMeshCompressionBits(1));

    Mesh& mesh = NewMesh();
    mesh.Unshare();
    // Neither of the two known formats. It is written directly into the unshared data, as a stored
    // mesh field would be.
    mesh.GetSharedMeshData().m_IndexFormat = 5;
    MeshLogCapture log;
    compressed.Decompress(mesh);
    EXPECT_EQ((std::vector<std::string>{"Unknown mesh index format 5\n"}), log.Messages(kLogTypeError));
    // The index step alone is skipped; the vertices, checked next, are still decoded.
    EXPECT_TRUE(mesh.GetIndexBuffer().empty());
    EXPECT_EQ(kSampleVertices, mesh.GetVertexCount());

    CompressedMesh written;
    // A separate capture, so that the message from Compress is counted apart from the one from
    // Decompress.
    MeshLogCapture writeLog;
    written.Compress(mesh, GetMeshCompressionBits(1));
    EXPECT_EQ((std::vector<std::string>{"Unknown mesh index format 5\n"}), writeLog.Messages(kLogTypeError));
    // Compress likewise reports the format and leaves the triangles empty instead of guessing an
    // index width.
    EXPECT_EQ(0u, written.m_Triangles.m_NumItems);
}

TEST_F(CompressedMeshTest, CorruptDataIsRefusedBeforeTheMeshChanges)
{
    struct Case
    {
        const char* name;
        // Applied to a sound compressed sample, which IsValid must refuse afterwards.
        std::function<void(CompressedMesh&)> damage;
    };
    // Counts must fit the six vertices and the vectors must fit each other. In the unfinished case
    // the last vertex has codes 15 and 3, a sum of 18 with no code left to reach 31. For the
    // triangles, 6 is the smallest index that is out of range.
    const Case cases[] = {
        {"vertex items not a multiple of 3", [](CompressedMesh& c) { c.m_Vertices.m_NumItems -= 1; }},
        {"normal count", [](CompressedMesh& c) { c.m_Normals.m_NumItems -= 2; }},
        {"normal sign count", [](CompressedMesh& c) { Repack(c.m_NormalSigns, [](auto& v) { v.pop_back(); }); }},
        {"tangent count", [](CompressedMesh& c) { c.m_Tangents.m_NumItems += 2; }},
        {"tangent sign count", [](CompressedMesh& c) { Repack(c.m_TangentSigns, [](auto& v) { v.resize(kSampleVertices); }); }},
        {"colour count", [](CompressedMesh& c) { c.m_FloatColors.m_NumItems = 3; }},
        {"bytes shorter than the items", [](CompressedMesh& c) { c.m_UV.m_Data.resize_uninitialized(c.m_UV.m_Data.size() - 1); }},
        {"bit size above 32", [](CompressedMesh& c) { c.m_Triangles.m_BitSize = 33; c.m_Triangles.m_Data.resize_initialized(64); }},
        {"uv info asks for more sets", [](CompressedMesh& c) { c.m_UVInfo |= 0x7u << 28; }},
        {"older uv rule: fewer than one set",
         [](CompressedMesh& c)
         {
             c.m_UVInfo = 0;
             // 11 floats, one short of a single two-component set for six vertices.
             c.m_UV.m_NumItems = 2 * kSampleVertices - 1;
         }},
        {"bone indices run out", [](CompressedMesh& c) { Repack(c.m_BoneIndices, [](auto& v) { v.pop_back(); }); }},
        {"weights for one vertex more", [](CompressedMesh& c)
         {
             // One more code and one more bone fit each other, but together they describe seven
             // vertices.
             Repack(c.m_Weights, [](auto& v) { v.push_back(31); });
             Repack(c.m_BoneIndices, [](auto& v) { v.push_back(1); });
         }},
        {"weights for one vertex fewer", [](CompressedMesh& c) { Repack(c.m_Weights, [](auto& v) { v.resize(v.size() - 2); }); }},
        {"a vertex left unfinished", [](CompressedMesh& c) { Repack(c.m_Weights, [](auto& v) { v.back() = 3; }); }},
        {"triangle index not below n", [](CompressedMesh& c) { Repack(c.m_Triangles, [](auto& v) { v[4] = kSampleVertices; }); }},
        {"indices of no bits with no vertices",
         [](CompressedMesh& c)
         {
             // With no vertices even index 0 is out of range. Zero bits per index need no bytes,
             // so the length check has nothing to object to and the index check must catch it.
             c = PositionsOnly(0);
             c.m_Triangles.m_NumItems = 6;
             c.m_Triangles.m_BitSize = 0;
             c.m_Triangles.m_Data.clear_dealloc();
         }},
        {"vertex count past the array bound",
         [](CompressedMesh& c)
         {
             c = PositionsOnly(0);
             // The smallest count whose positions, at 12 bytes each, exceed the bound. With 0 bits
             // per item the vector needs no data, so a tiny record can claim a huge array and has
             // to be refused before memory is reserved.
             c.m_Vertices.m_NumItems = static_cast<uint32_t>(3 * (kMaxStoredMeshArrayBytes / 12 + 1));
             c.m_Vertices.m_BitSize = 0;
             c.m_Vertices.m_Data.clear_dealloc();
         }},
    };
    for (const Case& c : cases)
    {
        Mesh& source = NewMesh();
        FillSampleMesh(source, kIndexFormatUInt16);
        CompressedMesh compressed;
        compressed.Compress(source, GetMeshCompressionBits(2));
        // Shows that the data was sound before, so a refusal afterwards is due to the damage.
        ASSERT_TRUE(compressed.IsValid()) << c.name;
        c.damage(compressed);
        EXPECT_FALSE(compressed.IsValid()) << c.name;

        Mesh& mesh = NewMesh();
        FillSampleMesh(mesh, kIndexFormatUInt16);
        // Takes a reference that the end of the loop body gives back. The pointer is compared
        // after the call to show that the mesh did not even switch to another data block.
        SharedMeshData* shared = mesh.AcquireSharedMeshData();
        // Copies of the bytes, because a pointer comparison alone would miss a change made in
        // place.
        const std::vector<uint8_t> vertexBytes(mesh.GetVertexData().GetData(), mesh.GetVertexData().GetData() + mesh.GetVertexData().GetDataSize());
        const std::vector<uint8_t> indexBytes(mesh.GetIndexBuffer().begin(), mesh.GetIndexBuffer().end());
        MeshLogCapture log;
        compressed.Decompress(mesh);
        EXPECT_EQ((std::vector<std::string>{"Corrupt compressed mesh"}), log.Messages(kLogTypeError)) << c.name;
        EXPECT_EQ(shared, &mesh.GetSharedMeshData()) << c.name;
        EXPECT_EQ(vertexBytes, std::vector<uint8_t>(mesh.GetVertexData().GetData(), mesh.GetVertexData().GetData() + mesh.GetVertexData().GetDataSize()))
            << c.name;
        EXPECT_EQ(indexBytes, std::vector<uint8_t>(mesh.GetIndexBuffer().begin(), mesh.GetIndexBuffer().end())) << c.name;
        shared->Release();
    }
}

TEST_F(CompressedMeshTest, IndicesOfNoBitsComeBackAsZerosOverTheMeshsOwnIndices)
{
    for (const int format : {kIndexFormatUInt16, kIndexFormatUInt32})
    {
        Mesh& source = NewMesh();
        FillSampleMesh(source, format);
        CompressedMesh compressed;
        compressed.Compress(source, GetMeshCompressionBits(1));
        // Every index 0: no bits an index and no bytes, the count kept.
        const uint32_t count = compressed.m_Triangles.m_NumItems;
        ASSERT_GT(count, 0u);
        // Zero bits and no bytes are a valid way to store a run of equal values, so IsValid has to
        // accept it.
        compressed.m_Triangles.m_BitSize = 0;
        compressed.m_Triangles.m_Data.clear_dealloc();
        ASSERT_TRUE(compressed.IsValid());

        // A mesh already holding as many indices, not all 0.
        Mesh& mesh = NewMesh();
        FillSampleMesh(mesh, format);
        // The buffer already has the final size, so resizing it cannot bring in fresh zeros. Old
        // indices would survive unless the decoder writes the zeros itself.
        ASSERT_EQ(mesh.GetIndexBuffer().size(), size_t{count} * (format == kIndexFormatUInt32 ? 4 : 2));
        // Makes sure that the mesh does not hold zeros from the start, which would make the last
        // check pass for nothing.
        ASSERT_NE(std::count(mesh.GetIndexBuffer().begin(), mesh.GetIndexBuffer().end(), 0), static_cast<std::ptrdiff_t>(mesh.GetIndexBuffer().size()));
        compressed.Decompress(mesh);
        EXPECT_EQ(mesh.GetIndexBuffer().size(), size_t{count} * (format == kIndexFormatUInt32 ? 4 : 2)) << format;
        EXPECT_EQ(std::count(mesh.GetIndexBuffer().begin(), mesh.GetIndexBuffer().end(), 0), static_cast<std::ptrdiff_t>(mesh.GetIndexBuffer().size()))
            << format;
    }
}

TEST_F(CompressedMeshTest, AMeshWithoutVerticesKeepsOnlyItsEmptyIndices)
{
    CompressedMesh compressed = PositionsOnly(0);
    // Announces a texture coordinate set although there are no vertices; zero floats are enough
    // for it, so the data is accepted.
    compressed.m_UVInfo = 0x5;
    Mesh& mesh = NewMesh();
    compressed.Decompress(mesh);
    EXPECT_EQ(0u, mesh.GetVertexCount());
    CompressedMesh again;
    again.Compress(mesh, GetMeshCompressionBits(1));
    EXPECT_TRUE(again.IsValid());
    EXPECT_EQ(0u, again.m_Vertices.m_NumItems);
    // The announced set does not return: a mesh without vertices compresses to an empty m_UVInfo.
    EXPECT_EQ(0u, again.m_UVInfo);
}

TEST_F(CompressedMeshTest, StoredFormKeepsTheFieldOrderAndEndsWithUvInfo)
{
    Mesh& mesh = NewMesh();
    FillSampleMesh(mesh, kIndexFormatUInt32);
    CompressedMesh compressed;
    compressed.Compress(mesh, GetMeshCompressionBits(3));

    TypeTree tree;
    BuildTypeTree(compressed, tree);
    EXPECT_STREQ("CompressedMesh", tree.Root().Type());
    std::vector<std::string> names;
    std::vector<std::string> types;
    for (TypeTreeIterator child = tree.Root().FirstChild(); child; child = child.Next())
    {
        names.push_back(child.Name());
        types.push_back(child.Type());
    }
    // The order is part of the stored format: binary data is read field by field in this sequence,
    // so moving a field would break existing data.
    EXPECT_EQ((std::vector<std::string>{"m_Vertices", "m_UV", "m_Normals", "m_Tangents", "m_Weights", "m_NormalSigns", "m_TangentSigns",
                                        "m_FloatColors", "m_BoneIndices", "m_Triangles", "m_UVInfo"}),
              names);
    EXPECT_EQ(std::vector<std::string>(10, "PackedBitVector"), std::vector<std::string>(types.begin(), types.begin() + 10));
    EXPECT_EQ("unsigned int", types[10]);

    const std::vector<uint8_t> bytes = WriteBinary(compressed);
    uint32_t uvInfo;
    // Takes the last four bytes, which shows that neither a further field nor padding follows
    // m_UVInfo. memcpy avoids a read from a possibly unaligned address.
    std::memcpy(&uvInfo, bytes.data() + bytes.size() - 4, 4);
    EXPECT_EQ(compressed.m_UVInfo, uvInfo);

    // First the plain binary reader, then the one guided by the type tree. Both must consume all
    // bytes and give a value that writes back to the same bytes.
    for (int way = 0; way < 2; ++way)
    {
        CompressedMesh read;
        EXPECT_EQ(bytes.size(), way == 0 ? ReadBinary(bytes, read) : SafeReadValue(bytes, tree, read));
        EXPECT_EQ(bytes, WriteBinary(read)) << way;
    }
}

TEST_F(CompressedMeshTest, MissingStoredFieldsKeepTheirValues)
{
    OlderCompressedMesh older;
    const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    PackFloats(older.m_Vertices, positions, 3, 12, 3, 16, false);
    const uint32_t triangle[] = {0, 1, 2};
    PackInts(older.m_Triangles, triangle, 3);
    TypeTree tree;
    BuildTypeTree(older, tree);
    const std::vector<uint8_t> bytes = WriteBinary(older);

    CompressedMesh read;
    // Set before reading, so that a reader which resets absent fields would be noticed.
    read.m_UVInfo = 0x5;
    // The tree describes just the two older fields, so they are matched by name and the whole
    // input is still consumed.
    EXPECT_EQ(bytes.size(), SafeReadValue(bytes, tree, read));
    EXPECT_EQ(9u, read.m_Vertices.m_NumItems);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), Unpacked(read.m_Triangles));
    EXPECT_EQ(0u, read.m_Normals.m_NumItems);
    EXPECT_EQ(0x5u, read.m_UVInfo);
}
