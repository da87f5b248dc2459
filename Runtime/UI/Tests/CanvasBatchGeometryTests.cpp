/*
 * Checks, byte for byte, the writer that turns canvas draw items into interleaved vertices and
 * 16-bit indices. A test builds items over small quad meshes with Item, Write sizes the two output
 * buffers and runs WriteCanvasGeometry on them, and Floats and Indices read the results back at
 * offsets worked out by hand. Those offsets rest on the stride for the extra-channel flags, which
 * the first test pins down. Items hold a plain mesh pointer, so a test releases its mesh after the
 * last write.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Math/ColorSpace.h"
#include "Runtime/UI/Tests/CanvasBatchTestSupport.h"

namespace
{
// Copies with memcpy because a byte pointer into packed vertices promises no float alignment, and
// reading through a cast pointer would break the aliasing rules.
std::vector<float> Floats(const uint8_t* bytes, size_t count)
{
    std::vector<float> values(count);
    std::memcpy(values.data(), bytes, count * sizeof(float));
    return values;
}

std::vector<uint16_t> Indices(const uint8_t* bytes, size_t count)
{
    std::vector<uint16_t> values(count);
    std::memcpy(values.data(), bytes, count * sizeof(uint16_t));
    return values;
}

// Covers the whole first sub-mesh and takes no mesh reference, so the mesh has to outlive the
// item. Fields not set here keep their defaults; tests that need an offset or a matrix set it
// afterwards.
CanvasDrawItem Item(SharedMeshData* mesh, ColorRGBAf color = ColorRGBAf(1, 1, 1, 1))
{
    CanvasDrawItem item;
    item.meshData = mesh;
    item.vertexCount = mesh->m_SubMeshes[0].vertexCount;
    item.indexCount = mesh->m_SubMeshes[0].indexCount;
    item.color[0] = color.r;
    item.color[1] = color.g;
    item.color[2] = color.b;
    item.color[3] = color.a;
    item.valid = 1;
    return item;
}

struct Written
{
    std::vector<uint8_t> vertices;
    std::vector<uint8_t> indices;
};

// Sums the counts first because the items are written one after another without gaps. An output
// index takes 2 bytes whatever the mesh's own index width.
Written Write(const std::vector<CanvasDrawItem>& items, int32_t extra, bool linear = false)
{
    uint32_t vertices = 0;
    uint32_t indices = 0;
    for (const CanvasDrawItem& item : items)
    {
        vertices += item.vertexCount;
        indices += item.indexCount;
    }
    // The 0xCD fill makes bytes that were not written stand out in a comparison, where zeros could
    // pass for real values.
    Written out{std::vector<uint8_t>(GetCanvasVertexStride(extra) * vertices, 0xCD), std::vector<uint8_t>(2 * indices, 0xCD)};
    WriteCanvasGeometry(items.data(), static_cast<int32_t>(items.size()), extra, linear, out.vertices.data(), out.indices.data());
    return out;
}
} // namespace

TEST(CanvasBatchGeometryTest, StrideAndChannelMaskFollowTheExtraChannels)
{
    struct Case
    {
        int32_t flags;
        uint32_t stride;
        uint32_t mask;
    };
    // The plain 24 bytes are position (12), colour (4) and one UV pair (8). Flags 1, 2 and 4 add 8
    // bytes each, flag 8 a 12-byte normal and flag 16 a 16-byte tangent, so all of them give 24 +
    // 24 + 12 + 16 = 76.
    const Case cases[] = {
        {0, 24, 0x19},  {1, 32, 0x39},  {2, 32, 0x59},       {4, 32, 0x99},
        {8, 36, 0x1B},  {16, 40, 0x1D}, {8 | 16, 52, 0x1F}, {1 | 2 | 4 | 8 | 16, 76, 0xFF},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.stride, GetCanvasVertexStride(c.flags)) << c.flags;
        EXPECT_EQ(c.mask, GetCanvasChannelMask(c.flags)) << c.flags;
    }
}

TEST(CanvasBatchGeometryTest, VerticesAreTransformedAndMissingChannelsTakeDefaults)
{
    SharedMeshData* mesh = MakeCanvasQuadMesh(1);
    CanvasDrawItem item = Item(mesh, ColorRGBAf(1, 0.5f, 0, 1));
    // Scale by 2, rotate a quarter turn about z, move by (10, 20, 30).
    item.matrix = Matrix4x4f::identity;
    item.matrix.Get(0, 0) = 0;
    item.matrix.Get(0, 1) = -2;
    item.matrix.Get(1, 0) = 2;
    item.matrix.Get(1, 1) = 0;
    item.matrix.Get(2, 2) = 2;
    item.matrix.Get(0, 3) = 10;
    item.matrix.Get(1, 3) = 20;
    item.matrix.Get(2, 3) = 30;
    item.matrix.Get(3, 0) = 5; // the fourth row is not used
    const Written out = Write({item}, 8 | 16);
    ASSERT_EQ(4u * 52, out.vertices.size());
    // In this 52-byte vertex the normal is at 12, the tangent at 24, the colour at 40 and the UV
    // at 44. The position's x is 0 * 1 - 2 * 1 + 10 = 8.
    const uint8_t* v2 = out.vertices.data() + 2 * 52;
    // Vertex 2 is (1, 1, 0).
    EXPECT_EQ((std::vector<float>{8, 22, 30}), Floats(v2, 3));
    // The default normal (0, 0, -1) and tangent (1, 0, 0, -1) are rotated and scaled but not moved
    // or normalised, hence their length of 2. The tangent's w passes through unchanged.
    EXPECT_EQ((std::vector<float>{0, 0, -2}), Floats(v2 + 12, 3));
    EXPECT_EQ((std::vector<float>{0, 2, 0, -1}), Floats(v2 + 24, 4));
    // No colour channel: the item colour alone.
    EXPECT_EQ((std::vector<uint8_t>{255, 128, 0, 255}), std::vector<uint8_t>(v2 + 40, v2 + 44));
    EXPECT_EQ((std::vector<float>{1, 1}), Floats(v2 + 44, 2));
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3}), Indices(out.indices.data(), 6));
    mesh->Release();
}

TEST(CanvasBatchGeometryTest, MeshNormalsTangentsAndUVsAreUsedWhenPresent)
{
    CanvasTestMeshOptions options;
    options.normals = true;
    options.tangents = true;
    SharedMeshData* mesh = MakeCanvasQuadMesh(1, options);
    const Written out = Write({Item(mesh)}, 8 | 16 | 1);
    // Flag 1 adds 8 bytes to the 52, so vertex 1 starts at byte 60.
    const uint8_t* v1 = out.vertices.data() + 60;
    EXPECT_EQ((std::vector<float>{1, 0, 0}), Floats(v1, 3));
    EXPECT_EQ((std::vector<float>{0, 1, 0}), Floats(v1 + 12, 3));
    EXPECT_EQ((std::vector<float>{0, 0, 1, 1}), Floats(v1 + 24, 4));
    EXPECT_EQ((std::vector<float>{1, 0, 0, 0}), Floats(v1 + 44, 4)); // first UV, then a second one it lacks
    mesh->Release();
}

TEST(CanvasBatchGeometryTest, ColoursAreMultipliedInTheActiveSpace)
{
    CanvasTestMeshOptions bytes;
    bytes.colorFormat = kVertexFormatColor;
    CanvasTestMeshOptions floats;
    floats.colorFormat = kVertexFormatFloat;
    SharedMeshData* byteMesh = MakeCanvasQuadMesh(14, bytes, 0.5f);
    SharedMeshData* floatMesh = MakeCanvasQuadMesh(14, floats, 0.5f);
    struct Case
    {
        const char* name;
        SharedMeshData* mesh;
        bool linear;
        ColorRGBAf color;
        std::vector<uint8_t> quad13;
    };
    // Quad 13 has the colour bytes (130, 20, 30, 128).
    const Case cases[] = {
        {"gamma bytes", byteMesh, false, ColorRGBAf(1, 1, 1, 1), {130, 20, 30, 128}},
        {"gamma bytes halved", byteMesh, false, ColorRGBAf(0.5f, 1, 1, 0.5f), {65, 20, 30, 64}},
        {"gamma floats", floatMesh, false, ColorRGBAf(1, 1, 1, 1), {130, 20, 30, 128}},
        {"linear bytes", byteMesh, true, ColorRGBAf(1, 1, 1, 1), {57, 2, 3, 128}},
    };
    for (const Case& c : cases)
    {
        const Written out = Write({Item(c.mesh, c.color)}, 0, c.linear);
        // Skips 13 quads of four 24-byte vertices, then the 12 bytes of position. In the linear
        // case red 130 becomes about 0.2232, which is 57 as a byte, while alpha stays 128 because
        // it is not converted.
        const uint8_t* color = out.vertices.data() + 13 * 4 * 24 + 12;
        EXPECT_EQ(c.quad13, std::vector<uint8_t>(color, color + 4)) << c.name;
    }
    // The byte 128 is about 0.2159 in linear space before the multiplication.
    CanvasDrawItem scaled = Item(byteMesh, ColorRGBAf(4, 1, 1, 1));
    const Written out = Write({scaled}, 0, true);
    const uint8_t* color = out.vertices.data() + 12;
    EXPECT_EQ(0, color[0]); // quad 0: red byte 0
    EXPECT_NEAR(0.2159f, GammaToLinearSpace(128 / 255.0f), 0.0001f);
    const uint8_t* quad13 = out.vertices.data() + 13 * 4 * 24 + 12;
    // The factor 4 shows the order of the steps: 0.2232 * 4 still lies below 1 and gives 228,
    // while multiplying the gamma value first would go past 1.
    EXPECT_EQ(static_cast<uint8_t>(GammaToLinearSpace(130 / 255.0f) * 4 * 255 + 0.5f), quad13[0]);
    byteMesh->Release();
    floatMesh->Release();
}

TEST(CanvasBatchGeometryTest, IndicesAreRelativeToTheirBatchAndReadAtTheMeshWidth)
{
    CanvasTestMeshOptions wide;
    wide.indices32 = true;
    SharedMeshData* narrow = MakeCanvasQuadMesh(2);
    SharedMeshData* twin = MakeCanvasQuadMesh(2, wide);
    // The second quad alone: first vertex 4, first index byte after one quad.
    auto secondQuad = [](SharedMeshData* mesh) {
        CanvasDrawItem item = Item(mesh);
        item.firstVertex = 4;
        item.vertexCount = 4;
        // The offset counts bytes, so it is 12 for 16-bit indices and 24 for 32-bit ones.
        item.firstIndexByte = 6 * mesh->GetIndexSize();
        item.indexCount = 6;
        return item;
    };
    // Three items: the first batch holds two, the third starts a batch at
    // vertex 12.
    std::vector<CanvasDrawItem> items = {Item(narrow), secondQuad(narrow), secondQuad(narrow)};
    items[2].baseVertex = 12;
    const Written out = Write(items, 0);
    // A written index is the mesh index less the item's first vertex, plus the item's place in the
    // output, less its base vertex. Mesh index 4 becomes 4 - 4 + 8 - 0 = 8 in the second item and
    // 4 - 4 + 12 - 12 = 0 in the third.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11, 0, 1, 2, 0, 2, 3}), Indices(out.indices.data(), 24));

    std::vector<CanvasDrawItem> wideItems = {Item(twin), secondQuad(twin), secondQuad(twin)};
    wideItems[2].baseVertex = 12;
    const Written wideOut = Write(wideItems, 0);
    EXPECT_EQ(out.indices, wideOut.indices);
    EXPECT_EQ(out.vertices, wideOut.vertices);
    // The second quad's vertices are those of mesh vertices 4 to 7.
    EXPECT_EQ((std::vector<float>{1, 0, 0}), Floats(out.vertices.data() + 8 * 24, 3));
    narrow->Release();
    twin->Release();
}
