/*
 * Checks how a SpriteRenderData record builds its mesh, shares it with copies, uploads it and
 * refreshes its texture coordinates. GenerateQuad or GenerateTightMesh fills a reference-counted
 * mesh and raises uvDirty and gpuDirty; GenerateUVs answers the first flag and UploadIfDirty the
 * second. Copies hold the same mesh and buffers until one of them writes or invalidates, so the
 * tests compare addresses, reference counts and live buffers around such steps. Tests that edit
 * the mesh by hand first make it their own with UnshareMeshData.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/2D/Common/SpriteRenderData.h"
#include "Runtime/2D/Common/Tests/SpriteTestSupport.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"

namespace
{
// Flattens the positions to x, y, x, y, so that a whole quad compares with one literal list and a
// failure prints plain numbers.
std::vector<float> RenderDataPositions(const SpriteRenderData& renderData)
{
    dynamic_array<Vector2f> positions(kMemTempAlloc);
    renderData.GetVertexPositions(positions);
    std::vector<float> out;
    for (const Vector2f& p : positions)
    {
        out.push_back(p.x);
        out.push_back(p.y);
    }
    return out;
}

std::vector<uint16_t> RenderDataIndices(const SpriteRenderData& renderData)
{
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    renderData.GetIndices(indices);
    return std::vector<uint16_t>(indices.begin(), indices.end());
}

class SpriteRenderDataTest : public SpriteTest
{
protected:
    // The debug names given to buffers, in call order.
    std::vector<std::string> BufferNames() const
    {
        // Reads the device's whole log, so the names go back to the last ClearLog. Argument 1 of a
        // naming call is the name.
        std::vector<std::string> names;
        for (const GfxRecordedCall& call : m_Device.GetLog())
            if (call.GetOperation() == kGfxOpSetBufferName)
                names.push_back(call.Get<const char*>(1));
        return names;
    }
};

TEST_F(SpriteRenderDataTest, NewRecordHasTheDefaultsAndAnEmptyMesh)
{
    SpriteRenderData renderData;
    EXPECT_EQ(Vector2f(-1, -1), renderData.atlasRectOffset);
    EXPECT_EQ(Vector4f(1, 0, 1, 0), renderData.uvTransform);
    EXPECT_EQ(1.0f, renderData.downscaleMultiplier);
    EXPECT_EQ(0u, renderData.settingsRaw);
    // Both flags start raised: a new record counts as neither mapped nor uploaded yet.
    EXPECT_EQ(1, renderData.uvDirty);
    EXPECT_EQ(1, renderData.gpuDirty);
    EXPECT_EQ(0u, renderData.GetMeshData().m_VertexData.GetVertexCount());
    EXPECT_EQ(kMemSprites.identifier, renderData.GetMeshData().GetMemoryLabel().identifier);
    EXPECT_EQ(1, renderData.GetMeshData().GetRefCount());
}

TEST_F(SpriteRenderDataTest, QuadOfAHundredByFiftyRectangle)
{
    struct Case
    {
        Rectf rect;
        Vector2f offset;
        float pixelsPerUnit;
        std::vector<float> positions;
        Vector4f uvTransform;
    };
    // Corners come as top left, top right, bottom left, bottom right, each at half the size less
    // the offset, divided by pixelsPerUnit. In the second case half the size is (20, 10); less
    // (-20, -10) the top right corner is (40, 20), and 10 pixels per unit make it (4, 2).
    // uvTransform holds, for each axis, the scale and the pixel where position 0 lies: 10 + 20 -
    // 20 = 10 for x and 20 + 10 - 10 = 20 for y.
    const Case cases[] = {
        {Rectf(0, 0, 100, 50), Vector2f(0, 0), 100, {-0.5f, 0.25f, 0.5f, 0.25f, -0.5f, -0.25f, 0.5f, -0.25f}, Vector4f(100, 50, 100, 25)},
        {Rectf(10, 20, 40, 20), Vector2f(-20, -10), 10, {0, 2, 4, 2, 0, 0, 4, 0}, Vector4f(10, 10, 10, 20)},
    };
    for (const Case& c : cases)
    {
        SpriteRenderData renderData;
        // Lowered because a new record has them at 1; the checks at the end then show that
        // GenerateQuad raises them.
        renderData.uvDirty = 0;
        renderData.gpuDirty = 0;
        renderData.GenerateQuad(c.rect, c.offset, c.pixelsPerUnit);
        EXPECT_EQ(c.positions, RenderDataPositions(renderData));
        // Both triangles use the edge between vertices 1 and 2, so four vertices serve six
        // indices.
        EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3}), RenderDataIndices(renderData));
        EXPECT_EQ(c.uvTransform, renderData.uvTransform);
        const SharedMeshData& mesh = renderData.GetMeshData();
        // Comparing the whole mask also shows that no further channel, such as blend weights, was
        // added.
        EXPECT_EQ((1u << kVertexChannelPosition) | (1u << kVertexChannelTexCoord0), mesh.m_VertexData.GetChannelMask());
        ASSERT_EQ(1u, mesh.m_SubMeshes.size());
        const SubMesh& subMesh = mesh.m_SubMeshes[0];
        EXPECT_EQ(0u, subMesh.firstByte);
        EXPECT_EQ(6u, subMesh.indexCount);
        EXPECT_EQ(kPrimitiveTriangles, subMesh.topology);
        EXPECT_EQ(4u, subMesh.vertexCount);
        EXPECT_EQ(AABB::zero.GetExtent(), subMesh.localAABB.GetExtent());
        EXPECT_EQ(1, renderData.uvDirty);
        EXPECT_EQ(1, renderData.gpuDirty);
    }
}

TEST_F(SpriteRenderDataTest, WritingASharedMeshLeavesTheOtherHolderAsItWas)
{
    SpriteRenderData first;
    first.GenerateQuad(Rectf(0, 0, 100, 50), Vector2f(0, 0), 100);
    SpriteRenderData second(first);
    // The same address means the copy took a reference and duplicated no vertices.
    EXPECT_EQ(&first.GetMeshData(), &second.GetMeshData());
    EXPECT_EQ(2, first.GetMeshData().GetRefCount());

    const std::vector<float> positions = RenderDataPositions(first);
    // The first write to the shared mesh gives second a mesh of its own. SetBoneWeights then works
    // on that one, so neither call may reach first.
    second.GenerateQuad(Rectf(0, 0, 10, 10), Vector2f(5, 5), 1);
    BoneWeights4 weight{{1, 0, 0, 0}, {2, 0, 0, 0}};
    second.SetBoneWeights(&weight, 1);
    EXPECT_NE(&first.GetMeshData(), &second.GetMeshData());
    EXPECT_EQ(1, first.GetMeshData().GetRefCount());
    EXPECT_EQ(positions, RenderDataPositions(first));
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3}), RenderDataIndices(first));
    ASSERT_EQ(1u, first.GetMeshData().m_SubMeshes.size());
    EXPECT_EQ(6u, first.GetMeshData().m_SubMeshes[0].indexCount);
    EXPECT_FALSE(first.GetMeshData().m_VertexData.HasChannel(kVertexChannelBlendWeights));
    // Half of 10 less the offset 5 puts the right edge at 0, and -5 - 5 puts the left one at -10;
    // y works the same way.
    EXPECT_EQ((std::vector<float>{-10, 0, 0, 0, -10, -10, 0, -10}), RenderDataPositions(second));

    // An assignment shares too, and a reader's reference outlives the record.
    SpriteRenderData third;
    third = first;
    SharedMeshData* held = third.AcquireMeshData();
    // first, third and held make three. When third generates a new quad it drops its reference,
    // which leaves two, and held still points to the mesh of first.
    EXPECT_EQ(3, held->GetRefCount());
    third.GenerateQuad(Rectf(0, 0, 2, 2), Vector2f(0, 0), 1);
    EXPECT_EQ(2, held->GetRefCount());
    // AcquireMeshData added a reference, so it needs this matching Release, or the mesh would
    // outlive first.
    held->Release();
}

TEST_F(SpriteRenderDataTest, UploadCreatesNamedBuffersThenUpdatesThemInPlace)
{
    // Declared before the record and so destroyed after it: the store is still there when the
    // record lets go of its buffers.
    TestBufferStore store(m_Device);
    SpriteRenderData renderData;
    renderData.GenerateQuad(Rectf(0, 0, 100, 50), Vector2f(0, 0), 100);
    renderData.UploadIfDirty();
    EXPECT_EQ(0, renderData.gpuDirty);
    const MeshBuffers& buffers = renderData.GetBuffers();
    ASSERT_NE(nullptr, buffers.m_VertexStreams[0].buffer);
    ASSERT_NE(nullptr, buffers.m_IndexBuffer);
    // Three position floats and two texture coordinate floats are interleaved in stream 0: 12 + 8
    // = 20 bytes, and 80 for four vertices. That is why stream 1 has no buffer.
    EXPECT_EQ(20u, buffers.m_VertexStreams[0].stride);
    EXPECT_EQ(80u, buffers.m_VertexStreams[0].buffer->GetBufferSize());
    EXPECT_EQ(kGfxBufferTargetVertex, buffers.m_VertexStreams[0].buffer->GetDesc().target);
    // Six indices of two bytes each.
    EXPECT_EQ(12u, buffers.m_IndexBuffer->GetBufferSize());
    EXPECT_EQ(kGfxBufferTargetIndex, buffers.m_IndexBuffer->GetDesc().target);
    EXPECT_EQ(2u, buffers.m_IndexBuffer->GetDesc().stride);
    EXPECT_EQ(nullptr, buffers.m_VertexStreams[1].buffer);
    EXPECT_NE(nullptr, buffers.m_VertexFormat);
    EXPECT_EQ((std::vector<std::string>{"Sprite-Mesh-VB", "Sprite-Mesh-IB"}), BufferNames());
    // There is one upload for each buffer, vertices first, so entry 1 holds the index bytes.
    ASSERT_EQ(2u, store.uploads.size());
    const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
    EXPECT_EQ(0, std::memcmp(quad, store.uploads[1].bytes.data(), sizeof(quad)));

    // Same sizes: the same buffers get the new bytes, no new names.
    const GfxBuffer* vertexBuffer = buffers.m_VertexStreams[0].buffer;
    const GfxBuffer* indexBuffer = buffers.m_IndexBuffer;
    // Cleared so that the counts below, and BufferNames, see the second upload alone.
    m_Device.ClearLog();
    renderData.GenerateQuad(Rectf(0, 0, 10, 10), Vector2f(0, 0), 1);
    renderData.UploadIfDirty();
    EXPECT_EQ(vertexBuffer, renderData.GetBuffers().m_VertexStreams[0].buffer);
    EXPECT_EQ(indexBuffer, renderData.GetBuffers().m_IndexBuffer);
    EXPECT_EQ(0, m_Device.CountCalls(kGfxOpCreateBuffer));
    EXPECT_EQ(2, m_Device.CountCalls(kGfxOpUpdateBuffer));
    EXPECT_TRUE(BufferNames().empty());

    // A clean record uploads nothing.
    m_Device.ClearLog();
    renderData.UploadIfDirty();
    EXPECT_EQ(0u, m_Device.GetCallCount());
}

TEST_F(SpriteRenderDataTest, UploadReleasesWhatTheMeshNoLongerHas)
{
    TestBufferStore store(m_Device);
    SpriteRenderData renderData;
    renderData.GenerateQuad(Rectf(0, 0, 4, 4), Vector2f(0, 0), 1);
    BoneWeights4 weights[4] = {};
    // Weights move the channels apart: positions in stream 0, texture coordinates in 1, weights
    // and bone indices in 2. Hence three vertex buffers where the plain quad has one.
    renderData.SetBoneWeights(weights, 4);
    renderData.UploadIfDirty();
    EXPECT_EQ(4u, store.live.size()); // three vertex streams and the indices

    // Vertices but no indices: the vertex buffers stay, the index buffer goes.
    renderData.UnshareMeshData();
    ResizeSpriteMeshIndices(renderData.GetWritableMeshData(), 0);
    // Raised by hand so that UploadIfDirty acts on the edit; with the flag at 0 it would upload
    // nothing and keep the old index buffer.
    renderData.gpuDirty = 1;
    renderData.UploadIfDirty();
    EXPECT_EQ(nullptr, renderData.GetBuffers().m_IndexBuffer);
    EXPECT_NE(nullptr, renderData.GetBuffers().m_VertexStreams[0].buffer);
    EXPECT_NE(nullptr, renderData.GetBuffers().m_VertexStreams[2].buffer);
    EXPECT_EQ(3u, store.live.size());

    // No vertices: every stream released, none created.
    renderData.UnshareMeshData();
    ResizeSpriteMeshVertices(renderData.GetWritableMeshData(), 0);
    renderData.gpuDirty = 1;
    // Counting starts here, so a buffer created and released again within this upload would show
    // too.
    m_Device.ClearLog();
    renderData.UploadIfDirty();
    for (int i = 0; i < kMaxVertexStreams; ++i)
        EXPECT_EQ(nullptr, renderData.GetBuffers().m_VertexStreams[i].buffer);
    EXPECT_EQ(0, m_Device.CountCalls(kGfxOpCreateBuffer));
    EXPECT_TRUE(store.live.empty());
}

TEST_F(SpriteRenderDataTest, SharedBuffersStayWithTheOtherHolder)
{
    TestBufferStore store(m_Device);
    SpriteRenderData first;
    first.GenerateQuad(Rectf(0, 0, 4, 4), Vector2f(0, 0), 1);
    first.UploadIfDirty();
    {
        SpriteRenderData second(first);
        // Lets go of the shared set instead of emptying it: second has no buffers afterwards,
        // while first keeps its two.
        second.InvalidateGPUBuffers();
        EXPECT_EQ(1, second.uvDirty);
        EXPECT_EQ(1, second.gpuDirty);
        EXPECT_EQ(nullptr, second.GetBuffers().m_IndexBuffer);
        second.UploadIfDirty();
        // Two buffers of first and two new ones of second; without weights each quad has a single
        // vertex stream.
        EXPECT_EQ(4u, store.live.size());
        EXPECT_EQ(kMemVertexData.identifier, second.GetBuffers().GetMemoryLabel().identifier);
    }
    // The end of second released its own pair.
    EXPECT_EQ(2u, store.live.size());
    // A record going while sharing its buffers leaves them to the other one.
    {
        SpriteRenderData third(first);
    }
    EXPECT_EQ(2u, store.live.size());
    EXPECT_NE(nullptr, first.GetBuffers().m_IndexBuffer);
}

TEST_F(SpriteRenderDataTest, TightMeshFallsBackToTheQuadWithoutTriangles)
{
    // With each pixel at 0 there is nothing to outline, so the result is a quad over the whole
    // rectangle: 20 pixels either way at 40 per unit is 0.5.
    Texture2D& clear = MakeTexture(40, 40, [](int, int) { return 0; });
    // The disc takes pixels up to 14 from the centre, as 14 * 14 = 196 is below 200 and 15 * 15 =
    // 225 is not. It spans columns 6 to 34, 29 of the 40.
    Texture2D& disc = MakeTexture(40, 40, [](int x, int y) { return (x - 20) * (x - 20) + (y - 20) * (y - 20) < 200 ? 255 : 0; });
    {
        SpriteRenderData renderData;
        renderData.texture = &clear;
        Rectf textureRect(0, 0, 40, 40);
        renderData.GenerateTightMesh(Rectf(0, 0, 40, 40), Vector2f(0, 0), 0, textureRect, false, nullptr, 40, -1);
        EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3}), RenderDataIndices(renderData));
        EXPECT_EQ((std::vector<float>{-0.5f, 0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, -0.5f}), RenderDataPositions(renderData));
        EXPECT_EQ(1u, renderData.GetMeshData().m_SubMeshes.size());
    }
    {
        SpriteRenderData renderData;
        renderData.texture = &disc;
        renderData.uvDirty = 0;
        renderData.gpuDirty = 0;
        Rectf textureRect;
        renderData.GenerateTightMesh(Rectf(0, 0, 40, 40), Vector2f(0, 0), 0, textureRect, false, nullptr, 40, -1);
        const std::vector<uint16_t> indices = RenderDataIndices(renderData);
        // A quad has six indices, so more than that shows that an outline was triangulated.
        EXPECT_GT(indices.size(), 6u);
        EXPECT_EQ(0u, indices.size() % 3);
        EXPECT_LT(textureRect.width, 40.0f);
        // uvTransform follows the whole 40 by 40 rectangle, whose centre is pixel 20, and not the
        // narrower textureRect.
        EXPECT_EQ(Vector4f(40, 20, 40, 20), renderData.uvTransform);
        EXPECT_EQ(1, renderData.uvDirty);
        EXPECT_EQ(1, renderData.gpuDirty);
    }
}

TEST_F(SpriteRenderDataTest, UVRegenerationFollowsTheDirtyFlagsAndTheKeepBit)
{
    Texture2D& texture = MakeTexture(100, 50, [](int, int) { return 255; });
    struct Case
    {
        uint32_t settings;
        bool force;
        bool written;
    };
    // uvDirty is 1 in all three rows, raised by GenerateQuad. The keep bit alone makes GenerateUVs
    // pass the record over; force overrides the bit.
    const Case cases[] = {{0, false, true}, {kSpriteSettingKeepTexCoords, false, false}, {kSpriteSettingKeepTexCoords, true, true}};
    for (const Case& c : cases)
    {
        SpriteRenderData renderData;
        renderData.texture = &texture;
        renderData.GenerateQuad(Rectf(0, 0, 100, 50), Vector2f(0, 0), 100);
        renderData.textureRect = Rectf(0, 0, 100, 50);
        renderData.settingsRaw = c.settings;
        renderData.gpuDirty = 0;
        renderData.GenerateUVs(c.force, Vector2f(0.5f, 0.5f), Rectf(0, 0, 100, 50));
        dynamic_array<Vector2f> uvs(kMemTempAlloc);
        renderData.GetTexCoords(uvs);
        ASSERT_EQ(4u, uvs.size());
        if (c.written)
        {
            // Vertex 0 lies at (-0.5, 0.25). By the quad's uvTransform (100, 50, 100, 25) that is
            // pixel (0, 50), which in a texture of 100 by 50 is (0, 1). Vertex 3 comes to pixel
            // (100, 0) and so to (1, 0).
            EXPECT_EQ(Vector2f(0, 1), uvs[0]);
            EXPECT_EQ(Vector2f(1, 0), uvs[3]);
            // The coordinates the bit protected are gone, so it is cleared along with uvDirty.
            // gpuDirty rises because the vertex bytes changed.
            EXPECT_EQ(0u, renderData.settingsRaw & kSpriteSettingKeepTexCoords);
            EXPECT_EQ(0, renderData.uvDirty);
            EXPECT_EQ(1, renderData.gpuDirty);
        }
        else
        {
            // GenerateQuad leaves zero coordinates and they stay. uvDirty stays up as well, so the
            // work is still pending.
            EXPECT_EQ(Vector2f(0, 0), uvs[0]);
            EXPECT_EQ(1, renderData.uvDirty);
            EXPECT_EQ(0, renderData.gpuDirty);
            EXPECT_EQ(kSpriteSettingKeepTexCoords, renderData.settingsRaw);
        }
    }
    // Clean without force, or without a texture: nothing happens.
    SpriteRenderData clean;
    clean.texture = &texture;
    clean.GenerateQuad(Rectf(0, 0, 100, 50), Vector2f(0, 0), 100);
    clean.uvDirty = 0;
    clean.gpuDirty = 0;
    clean.GenerateUVs(false, Vector2f(0.5f, 0.5f), Rectf(0, 0, 100, 50));
    EXPECT_EQ(0, clean.gpuDirty);
    SpriteRenderData untextured;
    untextured.GenerateQuad(Rectf(0, 0, 100, 50), Vector2f(0, 0), 100);
    // Force does not replace the texture: uvDirty keeps the 1 that GenerateQuad gave it.
    untextured.GenerateUVs(true, Vector2f(0.5f, 0.5f), Rectf(0, 0, 100, 50));
    EXPECT_EQ(1, untextured.uvDirty);
}

TEST_F(SpriteRenderDataTest, BoneWeightsGoToAStreamOfTheirOwn)
{
    SpriteRenderData renderData;
    // Removing weights from an empty mesh must not create vertices.
    renderData.SetBoneWeights(nullptr, 0);
    EXPECT_EQ(0u, renderData.GetMeshData().m_VertexData.GetVertexCount());

    renderData.GenerateQuad(Rectf(0, 0, 4, 4), Vector2f(0, 0), 1);
    renderData.gpuDirty = 0;
    renderData.uvDirty = 0;
    const std::vector<float> positions = RenderDataPositions(renderData);
    BoneWeights4 weights[6] = {};
    // Six weights for four vertices make the vertex count grow to six. Each weight has bone
    // indices of its own, i to i + 3, so records stored in the wrong order would show.
    for (int i = 0; i < 6; ++i)
        weights[i] = BoneWeights4{{0.5f, 0.25f, 0.125f, 0.125f}, {i, i + 1, i + 2, i + 3}};
    renderData.SetBoneWeights(weights, 6);
    const VertexData& data = renderData.GetMeshData().m_VertexData;
    EXPECT_EQ(6u, data.GetVertexCount());
    EXPECT_EQ(0, data.GetChannel(kVertexChannelPosition).stream);
    EXPECT_EQ(1, data.GetChannel(kVertexChannelTexCoord0).stream);
    EXPECT_EQ(2, data.GetChannel(kVertexChannelBlendWeights).stream);
    EXPECT_EQ(2, data.GetChannel(kVertexChannelBlendIndices).stream);
    // Four floats and four 32-bit indices make 32 bytes, the size of BoneWeights4. The stream can
    // therefore be copied as one block of six records, starting at the weights channel.
    EXPECT_EQ(32u, data.GetStream(2).stride);
    BoneWeights4 stored[6];
    std::memcpy(stored, const_cast<VertexData&>(data).GetChannelData(kVertexChannelBlendWeights), sizeof(stored));
    EXPECT_EQ(0, std::memcmp(weights, stored, sizeof(stored)));
    EXPECT_EQ(1, renderData.gpuDirty);
    // Texture coordinates do not depend on weights, so gpuDirty rises alone.
    EXPECT_EQ(0, renderData.uvDirty);
    std::vector<float> kept = RenderDataPositions(renderData);
    // Six vertices give twelve floats; the first eight are the old corners.
    kept.resize(positions.size());
    EXPECT_EQ(positions, kept);

    // Count 0 removes the blend channels and keeps the vertices.
    renderData.SetBoneWeights(nullptr, 0);
    // The count stays at the six the weights made it and does not go back to the quad's four.
    EXPECT_EQ(6u, renderData.GetMeshData().m_VertexData.GetVertexCount());
    EXPECT_FALSE(renderData.GetMeshData().m_VertexData.HasChannel(kVertexChannelBlendWeights));
    EXPECT_FALSE(renderData.GetMeshData().m_VertexData.HasChannel(kVertexChannelBlendIndices));
}
} // namespace

namespace
{
// Stored data may give a vertex count that no block backs; neither the copies
// nor the bone weights may allocate by it.
TEST_F(SpriteRenderDataTest, AVertexCountWithoutABlockAllocatesNothing)
{
    SpriteRenderData renderData;
    renderData.UnshareMeshData();
    VertexData& data = renderData.GetWritableMeshData().m_VertexData;
    // With an empty channel mask 2^28 vertices need no bytes, so the layout holds the count while
    // GetData stays null. Copying points by that count would ask for 2^28 * 8 bytes, 2 GiB.
    data.UpdateLayout(1u << 28, 0, 0, data.GetChannelOrder(), GetDefaultVertexChannelFormats());
    ASSERT_EQ(nullptr, data.GetData());
    dynamic_array<Vector2f> points(kMemTempAlloc);
    renderData.GetVertexPositions(points);
    EXPECT_TRUE(points.empty());
    renderData.GetTexCoords(points);
    EXPECT_TRUE(points.empty());
    const BoneWeights4 weights[2] = {};
    renderData.SetBoneWeights(weights, 2);
    // Vertices without a block do not count here, so the number of weights decides: 2 and not the
    // larger 2^28.
    EXPECT_EQ(2u, renderData.GetMeshData().m_VertexData.GetVertexCount());

    // Blend channels laid out over a count without a block go without one.
    VertexData& laidOut = renderData.GetWritableMeshData().m_VertexData;
    laidOut.UpdateLayout(1u << 28, (1u << kVertexChannelBlendWeights) | (1u << kVertexChannelBlendIndices), 0, laidOut.GetChannelOrder(),
                         GetDefaultVertexChannelFormats());
    // Going to zero vertices gives up the block made for the two weights. The next UpdateLayout
    // then states blend channels for 2^28 vertices with nothing behind them, which the null check
    // confirms.
    laidOut.Resize(0, 0, 0, laidOut.GetChannelOrder(), GetDefaultVertexChannelFormats());
    laidOut.UpdateLayout(1u << 28, (1u << kVertexChannelBlendWeights) | (1u << kVertexChannelBlendIndices), 0, laidOut.GetChannelOrder(),
                         GetDefaultVertexChannelFormats());
    ASSERT_EQ(nullptr, laidOut.GetData());
    // At 32 bytes a vertex the stated layout stands for 8 GiB, so the channels have to go by a
    // change of layout alone.
    renderData.SetBoneWeights(nullptr, 0);
    EXPECT_FALSE(renderData.GetMeshData().m_VertexData.HasChannel(kVertexChannelBlendWeights));
    EXPECT_EQ(nullptr, renderData.GetMeshData().m_VertexData.GetData());
}
} // namespace
