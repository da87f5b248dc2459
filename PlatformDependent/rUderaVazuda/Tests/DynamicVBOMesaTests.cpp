/*
 * Draws three quads through the dynamic VBO into a 16 by 16 target and compares the covered pixels
 * with a list worked out from the same corners. Each draw keeps one order: get a chunk, write its
 * vertices and any indices, release it with the counts used, then draw it with the vertex
 * declaration. The fixture starts the device before the dynamic geometry that depends on it and
 * takes them down in the reverse order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PlatformDependent/rUderaVazuda/Tests/MesaCoverageTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLESDeviceTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Mesh/DynamicGeometryVBO.h"
#include "Runtime/Graphics/Mesh/GeometryBuffers.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/Tests/GeometryTestDevice.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Math/Vector3.h"

// Quads written into the dynamic VBO and drawn through the OpenGL ES device
// over Mesa's software driver cover exactly their squares.
namespace
{
// This is both the target's side in pixels and the divisor for clip space. At 16, pixel borders
// lie 0.125 apart, which a float holds exactly.
constexpr int kDynamicVBOSize = 16;

// One source serves both stages, and the VERTEX and FRAGMENT defines select the part to compile.
const char kDynamicVBOProgram[] = "#version 300 es\n"
                                  "#ifdef VERTEX\n"
                                  "in highp vec4 in_POSITION0;\n"
                                  "void main() { gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0); }\n"
                                  "#endif\n"
                                  "#ifdef FRAGMENT\n"
                                  "precision mediump float;\n"
                                  "out vec4 fragColor;\n"
                                  "void main() { fragColor = vec4(1.0); }\n"
                                  "#endif\n";

// The corners of the square from pixel (x0, y0) up to (x1, y1) in clip space,
// counter-clockwise from the bottom left.
void DynamicVBOSquare(int x0, int y0, int x1, int y1, Vector3f* corners)
{
    // Pixel borders map to clip space: 0 gives -1, 8 gives 0 and 16 gives 1. The square from 1 to
    // 5 thus runs from -0.875 to -0.375, and no pixel centre lies on an edge where coverage would
    // depend on a tie rule.
    auto clip = [](int pixel) { return static_cast<float>(pixel) * 2.0f / kDynamicVBOSize - 1.0f; };
    corners[0] = Vector3f(clip(x0), clip(y0), 0.0f);
    corners[1] = Vector3f(clip(x1), clip(y0), 0.0f);
    corners[2] = Vector3f(clip(x1), clip(y1), 0.0f);
    corners[3] = Vector3f(clip(x0), clip(y1), 0.0f);
}

class DynamicVBOMesaTest : public MesaGLSuite<DynamicVBOMesaTest>
{
protected:
    void SetUp() override
    {
        MesaGLSuite::SetUp();
        if (Stopped())
            return;
        ASSERT_TRUE(m_Session.Start());
        device = m_Session.device;
        m_Geometry = std::make_unique<ScopedDynamicGeometry>(*device);
    }
    void TearDown() override
    {
        // The test ends the target itself when it runs to its end, so this call matters when an
        // assertion returns early. It comes first because the target was begun on the device that
        // Stop takes away.
        target.End();
        m_Geometry.reset();
        m_Session.Stop();
    }

    MesaCoverageTarget target;
    MesaGLESDeviceSession m_Session;
    std::unique_ptr<ScopedDynamicGeometry> m_Geometry;
    GfxDeviceGLES* device = nullptr;
};

TEST_F(DynamicVBOMesaTest, QuadChunksDrawnThroughTheDeviceCoverTheirSquares)
{
    if (Stopped())
        return;
    ASSERT_TRUE(target.Begin(*device, kDynamicVBOSize, kDynamicVBOProgram, sizeof(kDynamicVBOProgram), "Tests/DynamicVBO"));
    VertexChannelsInfo channels{};
    // Three floats per vertex match the Vector3f corners written into the chunks.
    channels.channels[0] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    VertexDeclaration* declaration = device->GetVertexDeclaration(channels);
    ASSERT_NE(nullptr, declaration);
    DynamicGeometryVBO vbo(*device);
    target.Clear();

    // One quad of generated indices, then two quads of supplied indices (the
    // second chunk's corners in reverse order within each quad).
    void* vertices = nullptr;
    void* indices = nullptr;
    // No indices are requested, so the quad's indices are generated and ReleaseChunk also reports
    // zero of them.
    ASSERT_TRUE(GetDynamicVBOChunk(vbo, sizeof(Vector3f), 4, 0, kPrimitiveQuads, &vertices, &indices));
    DynamicVBOSquare(1, 1, 5, 6, static_cast<Vector3f*>(vertices));
    vbo.ReleaseChunk(4, 0);
    vbo.DrawChunk(declaration);

    ASSERT_TRUE(GetDynamicVBOChunk(vbo, sizeof(Vector3f), 8, 8, kPrimitiveQuads, &vertices, &indices));
    Vector3f* corners = static_cast<Vector3f*>(vertices);
    DynamicVBOSquare(8, 2, 14, 4, corners);
    DynamicVBOSquare(6, 9, 11, 15, corners + 4);
    // Indices count from the start of this chunk, so they run from 0 to 7 although four vertices
    // were written earlier. The reversed order makes these quads clockwise while the first one is
    // counter-clockwise, so culling either winding would show up as missing pixels.
    const uint16_t quads[8] = {3, 2, 1, 0, 7, 6, 5, 4};
    std::memcpy(indices, quads, sizeof(quads));
    vbo.ReleaseChunk(8, 8);
    vbo.DrawChunk(declaration);
    EXPECT_EQ(kGeometryBufferOrphan, GetGeometryBufferMode()) << "the device maps no persistent buffers";

    bool covered[kDynamicVBOSize][kDynamicVBOSize] = {};
    // The upper bounds are exclusive: (1, 1, 5, 6) covers x 1 to 4 and y 1 to 5, which is 20
    // pixels. With 12 and 30 for the other two squares, 62 pixels are expected.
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
    // The vectors compare in order, so this walks row by row with x running fastest, the order in
    // which CoveredPixels has to list them.
    for (int y = 0; y < kDynamicVBOSize; ++y)
        for (int x = 0; x < kDynamicVBOSize; ++x)
            if (covered[y][x])
                expected.push_back(std::to_string(x) + "," + std::to_string(y));
    EXPECT_EQ(expected, target.CoveredPixels());
    target.End();
}
} // namespace
