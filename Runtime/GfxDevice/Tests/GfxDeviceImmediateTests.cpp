#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/Tests/TestDynamicVBO.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/Matrix4x4.h"

static_assert(offsetof(ImmediateVertex, normal) == 12 && offsetof(ImmediateVertex, color) == 24 && offsetof(ImmediateVertex, texCoords) == 40);

namespace
{
VertexDeclaration* const kImmediateDecl = reinterpret_cast<VertexDeclaration*>(uintptr_t(0x5000));

// A device drawing through a TestDynamicVBO with a program bound.
class ImmediateModeTest : public ::testing::Test
{
    TestDynamicVBO::ScopedMaker m_GfxDeviceServicesSeam;

protected:
    ImmediateModeTest()
    {
        TestDynamicVBO::Install(m_GfxDeviceServicesSeam);
        m_GfxDeviceServicesSeam->immediateVertexDeclaration = [](GfxDevice&, uint32_t mask) {
            return reinterpret_cast<VertexDeclaration*>(uintptr_t(0x5000) + (mask == 1 ? 0 : mask));
        };
        // Batched vertices are plain positions, copied untransformed.
        m_GfxDeviceServicesSeam->transformBatchVertexData = [](const uint8_t* source, uint32_t firstVertex, uint32_t count,
                                                             const VertexStreamsLayout&, const Matrix4x4f&, uint32_t, uint8_t* destination) {
            std::memcpy(destination, source + firstVertex * 12u, count * 12u);
        };
        m_Device.SetAnswer(kGfxOpIsShaderStageActive, true);
    }

    TestDynamicVBO& VBO() { return TestDynamicVBO::Of(m_Device); }

    // Vertices 1 to 1000 (x = number) in the mode; the draws made.
    const std::vector<TestDynamicVBO::Draw>& DrawThousandVertices(int mode)
    {
        m_Device.ImmediateBegin(mode, 1);
        for (int i = 1; i <= 1000; ++i)
            m_Device.ImmediateVertex(static_cast<float>(i), 0.0f, 0.0f);
        m_Device.ImmediateEnd();
        return VBO().draws;
    }

    static float PositionX(const TestDynamicVBO::Draw& draw, size_t vertex)
    {
        float x;
        std::memcpy(&x, draw.vertices.data() + vertex * sizeof(ImmediateVertex), sizeof(x));
        return x;
    }

    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;
};

int64_t StripPrimitives(const std::vector<TestDynamicVBO::Draw>& draws, int perDrawLoss)
{
    int64_t total = 0;
    for (const TestDynamicVBO::Draw& draw : draws)
        total += static_cast<int64_t>(draw.vertexCount) - perDrawLoss;
    return total;
}
} // namespace

TEST_F(ImmediateModeTest, ATriangleStripLongerThanAChunkContinuesInTheNext)
{
    const std::vector<TestDynamicVBO::Draw>& draws = DrawThousandVertices(1);
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ(768u, draws[0].vertexCount);
    EXPECT_EQ(234u, draws[1].vertexCount);
    EXPECT_EQ(767.0f, PositionX(draws[1], 0));
    EXPECT_EQ(768.0f, PositionX(draws[1], 1));
    EXPECT_EQ(769.0f, PositionX(draws[1], 2));
    EXPECT_EQ(998, StripPrimitives(draws, 2));
    EXPECT_EQ(88u, draws[0].vertexStride);
    EXPECT_EQ(1, draws[0].topology);
    EXPECT_EQ(kImmediateDecl, draws[0].vertexDecl);
}

TEST_F(ImmediateModeTest, ALineStripLongerThanAChunkKeepsTheSegmentAcrossTheBoundary)
{
    const std::vector<TestDynamicVBO::Draw>& draws = DrawThousandVertices(4);
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ(768u, draws[0].vertexCount);
    EXPECT_EQ(233u, draws[1].vertexCount);
    EXPECT_EQ(768.0f, PositionX(draws[1], 0));
    EXPECT_EQ(769.0f, PositionX(draws[1], 1));
    EXPECT_EQ(999, StripPrimitives(draws, 1));
}

TEST_F(ImmediateModeTest, EndWithoutAProgramLogsReleasesAndDrawsNothing)
{
    LogCapture capture;
    m_Device.SetAnswer(kGfxOpIsShaderStageActive, false);
    m_Device.ImmediateBegin(0, 1);
    for (int i = 0; i < 3; ++i)
        m_Device.ImmediateVertex(0.0f, 0.0f, 0.0f);
    m_Device.ImmediateEnd();
    EXPECT_EQ((std::vector<std::string>{"GL.End requires material.SetPass before!"}), capture.Messages(kLogTypeError));
    EXPECT_EQ(1, VBO().releases);
    EXPECT_TRUE(VBO().draws.empty());
    EXPECT_EQ(nullptr, m_Device.GetImmediateModeState()->writePointer);

    // Too few vertices for a triangle: nothing drawn, nothing said.
    m_Device.SetAnswer(kGfxOpIsShaderStageActive, true);
    m_Device.ImmediateBegin(0, 1);
    m_Device.ImmediateVertex(0.0f, 0.0f, 0.0f);
    m_Device.ImmediateVertex(0.0f, 0.0f, 0.0f);
    m_Device.ImmediateEnd();
    EXPECT_EQ(1u, capture.Count());
    EXPECT_EQ(2, VBO().releases);
    EXPECT_TRUE(VBO().draws.empty());
    // Without an open chunk vertices and the end do nothing.
    m_Device.ImmediateVertex(0.0f, 0.0f, 0.0f);
    m_Device.ImmediateEnd();
    EXPECT_EQ(2, VBO().releases);
}

TEST_F(ImmediateModeTest, AttributesReachTheVertexAndUnitFourChangesNothing)
{
    m_Device.ImmediateBegin(5, 0x1B);
    ImmediateVertex expected = {};
    m_Device.ImmediateNormal(0.0f, 1.0f, 0.0f);
    m_Device.ImmediateColor(0.5f, 0.25f, 0.125f, 1.0f);
    m_Device.ImmediateTexCoordAll(1.0f, 2.0f, 3.0f);
    m_Device.ImmediateTexCoord(2, 7.0f, 8.0f, 9.0f);
    const ImmediateVertex before = m_Device.GetImmediateModeState()->current;
    m_Device.ImmediateTexCoord(4, 5.0f, 5.0f, 5.0f);
    m_Device.ImmediateTexCoord(-1, 5.0f, 5.0f, 5.0f);
    EXPECT_EQ(0, std::memcmp(&before, &m_Device.GetImmediateModeState()->current, sizeof(before)));
    m_Device.ImmediateVertex(4.0f, 5.0f, 6.0f);
    m_Device.ImmediateEnd();
    ASSERT_EQ(1u, VBO().draws.size());
    std::memcpy(&expected, VBO().draws[0].vertices.data(), sizeof(expected));
    EXPECT_EQ(6.0f, expected.position[2]);
    EXPECT_EQ(1.0f, expected.normal[1]);
    EXPECT_EQ(0.25f, expected.color[1]);
    EXPECT_EQ(3.0f, expected.texCoords[3][2]);
    EXPECT_EQ(8.0f, expected.texCoords[2][1]);
    EXPECT_EQ(reinterpret_cast<VertexDeclaration*>(uintptr_t(0x5000) + 0x1B), VBO().draws[0].vertexDecl);

    // Begin resets the current vertex; InvalidateState does too.
    m_Device.ImmediateBegin(5, 1);
    EXPECT_EQ(1.0f, m_Device.GetImmediateModeState()->current.color[1]);
    EXPECT_EQ(0.0f, m_Device.GetImmediateModeState()->current.texCoords[2][1]);
    m_Device.ImmediateColor(0.0f, 0.0f, 0.0f, 0.0f);
    m_Device.InvalidateState();
    EXPECT_EQ(1.0f, m_Device.GetImmediateModeState()->current.color[0]);
    EXPECT_NE(nullptr, m_Device.GetImmediateModeState()->writePointer);
    m_Device.ImmediateEnd();
}

TEST_F(ImmediateModeTest, AChunkThatCannotBeHadDropsEveryVertex)
{
    VBO().failChunks = true;
    m_Device.ImmediateBegin(0, 1);
    for (int i = 0; i < 6; ++i)
        m_Device.ImmediateVertex(0.0f, 0.0f, 0.0f);
    m_Device.ImmediateEnd();
    EXPECT_EQ(0, VBO().releases);
    EXPECT_TRUE(VBO().draws.empty());
}

namespace
{
std::vector<float> Positions(int count, float start)
{
    std::vector<float> positions;
    for (int i = 0; i < count * 3; ++i)
        positions.push_back(start + static_cast<float>(i));
    return positions;
}

const uint8_t* Bytes(const std::vector<float>& values)
{
    return reinterpret_cast<const uint8_t*>(values.data());
}
} // namespace

TEST_F(ImmediateModeTest, BatchingTwoQuadsGivesTwelveIndicesAndSixPrimitives)
{
    VertexDeclaration* const decl = reinterpret_cast<VertexDeclaration*>(uintptr_t(0x7000));
    const std::vector<float> quad = Positions(4, 0.0f);
    const uint16_t indices[] = {0, 1, 2, 3};
    m_Device.BeginDynamicBatching(1, 1, 12, decl, 8, 8, 2);
    m_Device.DynamicBatchMesh(Matrix4x4f::identity, Bytes(quad), 0, 4, indices, 4, VertexStreamsLayout{});
    m_Device.DynamicBatchMesh(Matrix4x4f::identity, Bytes(quad), 0, 4, indices, 4, VertexStreamsLayout{});
    m_Device.EndDynamicBatching(0);
    ASSERT_EQ(1u, VBO().draws.size());
    const TestDynamicVBO::Draw& draw = VBO().draws[0];
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), draw.indices);
    EXPECT_EQ(8u, draw.vertexCount);
    EXPECT_EQ(0, draw.topology); // quads are drawn as triangles
    EXPECT_EQ(decl, draw.vertexDecl);
    const GfxFrameStats& stats = m_Device.GetFrameStats();
    EXPECT_EQ(1, stats.dynamicBatches);
    EXPECT_EQ(2, stats.dynamicBatchedMeshes);
    EXPECT_EQ(8, stats.dynamicBatchedVertices);
    EXPECT_EQ(6, stats.dynamicBatchedPrimitives);
    EXPECT_FALSE(m_Device.GetDynamicBatchState().active);
    EXPECT_EQ(1, m_Device.CountCalls(kGfxOpSetWorldMatrixAndType));
}

TEST_F(ImmediateModeTest, BatchedStripsAreJoinedAndAnOddStripDoublesItsLastIndex)
{
    const std::vector<float> first = Positions(3, 0.0f);
    const std::vector<float> second = Positions(5, 100.0f);
    const uint16_t firstIndices[] = {0, 1, 2};
    const uint16_t secondIndices[] = {1, 2, 3, 4};
    m_Device.BeginDynamicBatching(1, 1, 12, nullptr, 16, 16, 1);
    m_Device.DynamicBatchMesh(Matrix4x4f::identity, Bytes(first), 0, 3, firstIndices, 3, VertexStreamsLayout{});
    // The second mesh's vertices start at its first vertex, 1.
    m_Device.DynamicBatchMesh(Matrix4x4f::identity, Bytes(second), 1, 4, secondIndices, 4, VertexStreamsLayout{});
    m_Device.EndDynamicBatching(0);
    ASSERT_EQ(1u, VBO().draws.size());
    const TestDynamicVBO::Draw& draw = VBO().draws[0];
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 2, 3, 3, 4, 5, 6}), draw.indices);
    ASSERT_EQ(7u * 12u, draw.vertices.size());
    float x;
    std::memcpy(&x, draw.vertices.data() + 3 * 12, sizeof(x));
    EXPECT_EQ(103.0f, x);
    EXPECT_EQ(8, m_Device.GetFrameStats().dynamicBatchedPrimitives);
}

TEST_F(ImmediateModeTest, AMeshThatDoesNotFitTheBatchIsDropped)
{
    LogCapture capture;
    const std::vector<float> vertices = Positions(4, 0.0f);
    const uint16_t three[] = {0, 1, 2};
    const uint16_t six[] = {0, 0, 0, 0, 0, 0};
    const uint16_t far[] = {65535, 0, 0};
    const uint16_t same[] = {0, 0, 0};
    m_Device.BeginDynamicBatching(1, 1, 12, nullptr, 4, 6, 0);
    m_Device.DynamicBatchMesh(Matrix4x4f::identity, Bytes(vertices), 0, 3, three, 3, VertexStreamsLayout{});
    // Too many vertices, too many indices, an index past 16 bits once offset.
    m_Device.DynamicBatchMesh(Matrix4x4f::identity, Bytes(vertices), 0, 2, three, 3, VertexStreamsLayout{});
    m_Device.DynamicBatchMesh(Matrix4x4f::identity, Bytes(vertices), 0, 1, six, 6, VertexStreamsLayout{});
    m_Device.DynamicBatchMesh(Matrix4x4f::identity, Bytes(vertices), 0, 1, far, 3, VertexStreamsLayout{});
    m_Device.DynamicBatchMesh(Matrix4x4f::identity, Bytes(vertices), 0, 1, same, 3, VertexStreamsLayout{});
    m_Device.EndDynamicBatching(0);
    EXPECT_EQ(3u, capture.Count(kLogTypeError, "DynamicBatchMesh: mesh does not fit the batch"));
    ASSERT_EQ(1u, VBO().draws.size());
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3, 3, 3}), VBO().draws[0].indices);
    EXPECT_EQ(4u, VBO().draws[0].vertexCount);
    EXPECT_EQ(2, m_Device.GetFrameStats().dynamicBatchedMeshes);
}

TEST(QuadIndexBuffer, SharedSixteenBitBufferAndAThirtyTwoBitOneKeptWhileBigEnough)
{
    ScopedGfxDeviceEnvironment environment;
    RecordingGfxDevice device;
    TestBufferStore store(device);
    GfxBuffer* shared = device.GetQuadIndexBuffer(16384);
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(shared, device.GetQuadIndexBuffer(1));
    EXPECT_EQ(1, device.CountCalls(kGfxOpCreateBuffer));
    EXPECT_EQ(196608u, shared->GetBufferSize());
    EXPECT_EQ(2u, shared->GetDesc().stride);
    ASSERT_EQ(1u, store.uploads.size());
    std::vector<uint16_t> indices(98304);
    std::memcpy(indices.data(), store.uploads[0].bytes.data(), 196608);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), std::vector<uint16_t>(indices.begin(), indices.begin() + 12));
    EXPECT_EQ(65535, indices.back());

    GetGraphicsCaps().has32BitIndexBuffer = false;
    EXPECT_EQ(nullptr, device.GetQuadIndexBuffer(16385));
    GetGraphicsCaps().has32BitIndexBuffer = true;
    GfxBuffer* wide = device.GetQuadIndexBuffer(16385);
    ASSERT_NE(nullptr, wide);
    EXPECT_EQ(4u, wide->GetDesc().stride);
    EXPECT_EQ(16385u * 24u, wide->GetBufferSize());
    EXPECT_EQ(wide, device.GetQuadIndexBuffer(16385));
    GfxBuffer* wider = device.GetQuadIndexBuffer(20000);
    EXPECT_EQ(1, store.deleted);
    EXPECT_EQ(wider, device.GetQuadIndexBuffer(17000));
    EXPECT_EQ(3, device.CountCalls(kGfxOpCreateBuffer));
    uint32_t last;
    std::memcpy(&last, store.uploads.back().bytes.data() + store.uploads.back().bytes.size() - 4, 4);
    EXPECT_EQ(19999u * 4u + 3u, last);
}
