/*
 * Draws squares from dynamic vertex chunks and compares the pixels read back with a list worked
 * out on the CPU. The fixture starts the GLES device, then sets up the dynamic geometry on it, and
 * undoes both in reverse. Each test clears the coverage target, takes every chunk through get,
 * fill, release and draw in that order, and reads the target back once at the end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/Tests/GLESDevice/MesaCoverageTestSupport.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/GLESDeviceTestSession.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Mesh/DynamicGeometryVBO.h"
#include "Runtime/Graphics/Mesh/GeometryBuffers.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/Tests/GeometryTestDevice.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"

// Quads written into the dynamic VBO and drawn through the OpenGL ES device
// over Mesa's software driver cover exactly their squares.
namespace
{
// Side of the target in pixels. Pixel edges are multiples of 2/16 = 0.125 in clip space, which a
// float holds exactly: edge 5 becomes 5 * 0.125 - 1 = -0.375.
constexpr int kDynamicVBOSize = 16;

class DynamicVBOMesaTest : public GLESDeviceSuite<DynamicVBOMesaTest>
{
protected:
    void SetUp() override
    {
        GLESDeviceSuite::SetUp();
        if (Stopped())
            return;
        device = m_Session.device;
        m_Geometry = std::make_unique<ScopedDynamicGeometry>(*device);
    }
    void TearDown() override
    {
        // The target and the geometry both use the device, which the base TearDown destroys, so
        // they go first. End does nothing when a test has already called it or never reached
        // Begin.
        target.End();
        m_Geometry.reset();
        GLESDeviceSuite::TearDown();
    }

    MesaCoverageTarget target;
    std::unique_ptr<ScopedDynamicGeometry> m_Geometry;
    GfxDeviceGLES* device = nullptr;
};

TEST_F(DynamicVBOMesaTest, QuadChunksDrawnThroughTheDeviceCoverTheirSquares)
{
    if (Stopped())
        return;
    ASSERT_TRUE(target.Begin(*device, kDynamicVBOSize, kMesaCoverageProgram, sizeof(kMesaCoverageProgram), "Tests/DynamicVBO"));
    VertexChannelsInfo channels{};
    channels.channels[0] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    VertexDeclaration* declaration = device->GetVertexDeclaration(channels);
    ASSERT_NE(nullptr, declaration);
    DynamicGeometryVBO vbo(*device);
    target.Clear();

    // One quad of generated indices, then two quads of supplied indices (the
    // second chunk's corners in reverse order within each quad).
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(GetDynamicVBOChunk(vbo, sizeof(Vector3f), 4, 0, kPrimitiveQuads, &vertices, &indices));
    MesaCoverageSquare(kDynamicVBOSize, 1, 1, 5, 6, static_cast<Vector3f*>(vertices));
    vbo.ReleaseChunk(4, 0);
    vbo.DrawChunk(declaration);

    ASSERT_TRUE(GetDynamicVBOChunk(vbo, sizeof(Vector3f), 8, 8, kPrimitiveQuads, &vertices, &indices));
    Vector3f* corners = static_cast<Vector3f*>(vertices);
    MesaCoverageSquare(kDynamicVBOSize, 8, 2, 14, 4, corners);
    MesaCoverageSquare(kDynamicVBOSize, 6, 9, 11, 15, corners + 4);
    // Reversed corners turn the winding clockwise, which still draws because the target culls
    // nothing. The second quad's indices start at 4 because both quads share one chunk of eight
    // vertices.
    const uint16_t quads[8] = {3, 2, 1, 0, 7, 6, 5, 4};
    std::memcpy(indices, quads, sizeof(quads));
    vbo.ReleaseChunk(8, 8);
    vbo.DrawChunk(declaration);
    EXPECT_EQ(kGeometryBufferOrphan, GetGeometryBufferMode()) << "the device maps no persistent buffers";

    // CoveredPixels lists row by row, and one row can hold pixels of two squares: row 2 has x 1 to
    // 4 and x 8 to 13. Marking a grid and walking it gives the same order, 20 + 12 + 30 = 62
    // pixels here.
    bool covered[kDynamicVBOSize][kDynamicVBOSize] = {};
    auto fill = [&](int x0, int y0, int x1, int y1)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                covered[y][x] = true;
    };
    fill(1, 1, 5, 6);
    fill(8, 2, 14, 4);
    fill(6, 9, 11, 15);
    std::vector<std::string> expected;
    for (int y = 0; y < kDynamicVBOSize; ++y)
        for (int x = 0; x < kDynamicVBOSize; ++x)
            if (covered[y][x])
                expected.push_back(std::to_string(x) + "," + std::to_string(y));
    EXPECT_EQ(expected, target.CoveredPixels());
    target.End();
}

// Chunks far larger than what they write fill the thread's vertex ring in a
// few draws: across several laps, each drawn before the frame finishes and
// the storage renewed at each start from 0, every square still lands where
// its own chunk put it.
TEST_F(DynamicVBOMesaTest, SquaresDrawnAcrossSeveralLapsOfTheRingCoverTheirOwnPlaces)
{
    if (Stopped())
        return;
    ASSERT_TRUE(target.Begin(*device, kDynamicVBOSize, kMesaCoverageProgram, sizeof(kMesaCoverageProgram), "Tests/DynamicVBORing"));
    VertexChannelsInfo channels{};
    channels.channels[0] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    VertexDeclaration* declaration = device->GetVertexDeclaration(channels);
    ASSERT_NE(nullptr, declaration);
    DynamicGeometryVBO vbo(*device);
    target.Clear();

    // 20,000 vertices of 12 bytes reserved per chunk: four chunks a lap.
    std::vector<uint64_t> offsets;
    std::vector<std::pair<int, int>> expected;
    for (int square = 0; square < 14; ++square)
    {
        // Each square has a 4 x 4 cell to itself, and odd ones are 3 pixels wide instead of 2:
        // square 5 covers x 4 to 6 and y 4 to 5.
        const int x = square % 4 * 4, y = square / 4 * 4;
        void* vertices = nullptr;
        void* indices = nullptr;
        ASSERT_TRUE(GetDynamicVBOChunk(vbo, sizeof(Vector3f), 20000, 0, kPrimitiveQuads, &vertices, &indices)) << square;
        offsets.push_back(GetThreadGeometryBuffers()->chunkOffset[0]);
        MesaCoverageSquare(kDynamicVBOSize, x, y, x + 2 + square % 2, y + 2, static_cast<Vector3f*>(vertices));
        vbo.ReleaseChunk(4, 0);
        vbo.DrawChunk(declaration);
        for (int py = y; py < y + 2; ++py)
            for (int px = x; px < x + 2 + square % 2; ++px)
                expected.emplace_back(px, py);
    }
    EXPECT_EQ(kGeometryBufferOrphan, GetGeometryBufferMode());
    // A chunk takes up its whole reservation although only 4 vertices are released, so the offsets
    // run 0, 240000, 480000, 720000 and then 0 again. Chunks 0, 4, 8 and 12 each start a lap, the
    // last one cut short after two chunks.
    int laps = 0;
    for (size_t i = 0; i < offsets.size(); ++i)
    {
        if (offsets[i] == 0)
            ++laps;
        else
            EXPECT_EQ(offsets[i - 1] + 20000u * sizeof(Vector3f), offsets[i]) << "chunk " << i << " follows the one before";
    }
    EXPECT_EQ(4, laps);

    bool covered[kDynamicVBOSize][kDynamicVBOSize] = {};
    for (const std::pair<int, int>& pixel : expected)
        covered[pixel.second][pixel.first] = true;
    std::vector<std::string> rowOrder;
    for (int y = 0; y < kDynamicVBOSize; ++y)
        for (int x = 0; x < kDynamicVBOSize; ++x)
            if (covered[y][x])
                rowOrder.push_back(std::to_string(x) + "," + std::to_string(y));
    EXPECT_EQ(rowOrder, target.CoveredPixels());
    target.End();
}
} // namespace
