/*
 * Draws through the whole OpenGL ES device on a real driver and judges the pixels that come back.
 * The tests share one path: bind render surfaces and fixed state, build a program, write a
 * ShaderPropertySheet into a value buffer, pass both to SetShadersThreadable, draw and read back.
 * Built-in matrices bypass the sheet and are set on the device. The lit cube is compared with a
 * stored image as well as with checks that need no image; the other two tests compute the colours
 * they expect. The small matrix helpers work on column vectors, so the right-hand factor of a
 * product applies first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/Tests/GLESDevice/GLESDeviceTestSession.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/ReferenceImageTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// A lit, textured cube drawn through the OpenGL ES device alone on Mesa's
// software driver and held against a reference image beside this file
// (ReferenceImageTestSupport.h: the update mode and the tolerance).
namespace
{
constexpr int kShadedMeshSize = 128;
const float kShadedMeshClear[4] = {0.10f, 0.15f, 0.25f, 1.0f};

// Lighting is done in world space: the normal is turned by the world matrix and renormalised per
// pixel, and _LightDirection points toward the light. A face turned away gets diffuse 0 and keeps
// the ambient part alone.
const char kShadedMeshProgram[] = "#version 300 es\n"
                                  "#ifdef VERTEX\n"
                                  "uniform highp mat4 velto_ObjectToWorld;\n"
                                  "uniform highp mat4 velto_MatrixVP;\n"
                                  "in highp vec4 in_POSITION0;\n"
                                  "in highp vec3 in_NORMAL0;\n"
                                  "in highp vec2 in_TEXCOORD0;\n"
                                  "out highp vec3 vs_NORMAL0;\n"
                                  "out highp vec2 vs_TEXCOORD0;\n"
                                  "void main()\n"
                                  "{\n"
                                  "    vs_NORMAL0 = mat3(velto_ObjectToWorld) * in_NORMAL0;\n"
                                  "    vs_TEXCOORD0 = in_TEXCOORD0;\n"
                                  "    gl_Position = velto_MatrixVP * (velto_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));\n"
                                  "}\n"
                                  "#endif\n"
                                  "#ifdef FRAGMENT\n"
                                  "precision mediump float;\n"
                                  "uniform vec4 _Color;\n"
                                  "uniform vec4 _LightDirection;\n"
                                  "uniform vec4 _LightColor;\n"
                                  "uniform vec4 _Ambient;\n"
                                  "uniform sampler2D _MainTex;\n"
                                  "in highp vec3 vs_NORMAL0;\n"
                                  "in highp vec2 vs_TEXCOORD0;\n"
                                  "out vec4 fragColor;\n"
                                  "void main()\n"
                                  "{\n"
                                  "    float diffuse = max(dot(normalize(vs_NORMAL0), normalize(_LightDirection.xyz)), 0.0);\n"
                                  "    vec3 albedo = texture(_MainTex, vs_TEXCOORD0).rgb * _Color.rgb;\n"
                                  "    fragColor = vec4(albedo * (_Ambient.rgb + _LightColor.rgb * diffuse), 1.0);\n"
                                  "}\n"
                                  "#endif\n";

// Eight floats, 32 bytes, with the normal at byte 12 and the uv at byte 24. The channel offsets in
// the cube test repeat these numbers.
struct ShadedMeshVertex
{
    float position[3];
    float normal[3];
    float uv[2];
};

// A cube of half size 1: four vertices and two triangles per face.
void BuildShadedMeshCube(std::vector<ShadedMeshVertex>& vertices, std::vector<uint16_t>& indices)
{
    // Three axes with two signs give six faces, so 24 vertices and 36 indices. Corners are not
    // shared between faces, because each face needs its own normal and uv.
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.0f, -1.0f})
        {
            // The two axes that span the face, taken in cyclic order: for axis 1 they are 2 and 0.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            // Read before the corners are added, so the index pattern below starts at this face's
            // first vertex.
            const uint16_t first = static_cast<uint16_t>(vertices.size());
            for (int corner = 0; corner < 4; ++corner)
            {
                // Bit 0 of the corner picks the side along u and bit 1 the side along v, so corner
                // 1 is (1, -1) and corner 2 is (-1, 1).
                const float s = (corner & 1) != 0 ? 1.0f : -1.0f, t = (corner & 2) != 0 ? 1.0f : -1.0f;
                ShadedMeshVertex vertex{};
                vertex.position[axis] = sign;
                vertex.position[u] = s;
                vertex.position[v] = t;
                vertex.normal[axis] = sign;
                vertex.uv[0] = (s + 1.0f) * 0.5f;
                vertex.uv[1] = (t + 1.0f) * 0.5f;
                vertices.push_back(vertex);
            }
            // Both triangles wind the same way, and the pattern is the same for both signs. Seen
            // from outside, a positive face is therefore counter-clockwise and its opposite
            // clockwise, so culling by winding would lose one face of each pair.
            for (uint16_t index : {0, 1, 2, 2, 1, 3})
                indices.push_back(static_cast<uint16_t>(first + index));
        }
}

// Turns the plane of the two axes that follow the given one, in cyclic order, which makes a
// positive angle counter-clockwise when seen from the positive end of the axis. For axis 0 the
// sines land in rows 1 and 2, for axis 1 in rows 2 and 0.
Matrix4x4f ShadedMeshRotation(int axis, float degrees)
{
    const float radians = degrees * 3.14159265f / 180.0f, c = std::cos(radians), s = std::sin(radians);
    Matrix4x4f m = Matrix4x4f::identity;
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    m.Get(a, a) = c;
    m.Get(a, b) = -s;
    m.Get(b, a) = s;
    m.Get(b, b) = c;
    return m;
}

// The scale applies before the move, so the offsets are not scaled.
Matrix4x4f ShadedMeshTranslation(float x, float y, float z, float scale = 1.0f)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 0) = m.Get(1, 1) = m.Get(2, 2) = scale;
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    m.Get(2, 3) = z;
    return m;
}

// Dividing by 360 instead of 180 halves the angle, as the tangent needs: 45 degrees give f of
// about 2.41. One f serves both axes, so the target has to be square. The camera looks down -z and
// depth runs from -1 to 1: with planes 1 and 20, a point at z = -1 gives 1.105 - 2.105 = -1 with w
// = 1.
Matrix4x4f ShadedMeshPerspective(float fovDegrees, float nearPlane, float farPlane)
{
    const float f = 1.0f / std::tan(fovDegrees * 3.14159265f / 360.0f);
    Matrix4x4f m = Matrix4x4f::zero;
    m.Get(0, 0) = f;
    m.Get(1, 1) = f;
    m.Get(2, 2) = (farPlane + nearPlane) / (nearPlane - farPlane);
    m.Get(2, 3) = 2.0f * farPlane * nearPlane / (nearPlane - farPlane);
    m.Get(3, 2) = -1.0f;
    return m;
}

Matrix4x4f ShadedMeshProduct(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(&a, &b, &out);
    return out;
}

class ShadedMeshMesaTest : public GLESDeviceSuite<ShadedMeshMesaTest>
{
protected:
    void SetUp() override
    {
        GLESDeviceSuite::SetUp();
        if (Stopped())
            return;
        device = m_Session.device;
    }

    // Rows bottom first, as read back.
    std::vector<uint8_t> ReadFrame()
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(kShadedMeshSize) * kShadedMeshSize * 4, 0);
        EXPECT_TRUE(device->ReadbackImage(0, 0, kShadedMeshSize, kShadedMeshSize, pixels.data()));
        return pixels;
    }
    // The pixel (bottom-first rows) where a world point lands.
    void ProjectToPixel(const Matrix4x4f& viewProjection, const float point[3], int& x, int& y) const
    {
        // The point gets w = 1. After the division, -1 to 1 is mapped to 0 to 128, so the view's
        // centre lands on pixel 64. The point must lie in front of the camera, where clip[3] is
        // positive.
        float clip[4];
        for (int row = 0; row < 4; ++row)
            clip[row] = viewProjection.Get(row, 0) * point[0] + viewProjection.Get(row, 1) * point[1] + viewProjection.Get(row, 2) * point[2] +
                        viewProjection.Get(row, 3);
        x = static_cast<int>((clip[0] / clip[3] * 0.5f + 0.5f) * kShadedMeshSize);
        y = static_cast<int>((clip[1] / clip[3] * 0.5f + 0.5f) * kShadedMeshSize);
    }
    // The brightest pixel (sum of channels) of a 9x9 window.
    static int Brightest(const std::vector<uint8_t>& pixels, int cx, int cy)
    {
        // A face's centre is where four checker squares meet, so a single pixel could hit a dark
        // one; the maximum over the window finds a light one. The window is cut at the image
        // border.
        int best = 0;
        for (int y = std::max(cy - 4, 0); y <= std::min(cy + 4, kShadedMeshSize - 1); ++y)
            for (int x = std::max(cx - 4, 0); x <= std::min(cx + 4, kShadedMeshSize - 1); ++x)
            {
                const uint8_t* p = pixels.data() + (static_cast<size_t>(y) * kShadedMeshSize + x) * 4;
                best = std::max(best, p[0] + p[1] + p[2]);
            }
        return best;
    }

    // Borrowed from the session. It stays null when the suite is stopped, so the tests return
    // early in that case.
    GfxDeviceGLES* device = nullptr;
};

TEST_F(ShadedMeshMesaTest, ALitTexturedCubeMatchesTheReferenceImage)
{
    if (Stopped())
        return;
    GLESConsoleCapture console;
    GLESLogCapture log;

    // Target: 128x128 colour and depth.
    RenderSurfaceBase* color =
        device->CreateRenderColorSurface(device->CreateTextureID(), kShadedMeshSize, kShadedMeshSize, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
    RenderSurfaceBase* depth =
        device->CreateRenderDepthSurface(TextureID(), kShadedMeshSize, kShadedMeshSize, 1, 1, kTexDim2D, kFormatD24_UNorm_S8_UInt, 0);
    RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
    binding.color[0] = color;
    binding.colorCount = 1;
    binding.depth = depth;
    device->SetRenderTargets(binding);
    device->SetViewport(RectInt(0, 0, kShadedMeshSize, kShadedMeshSize));
    // Clearing acts on the bound target, so it follows SetRenderTargets. Depth 1.0 is the farthest
    // value, which lets the first cube pass its depth test.
    device->Clear(7, ColorRGBAf(kShadedMeshClear[0], kShadedMeshClear[1], kShadedMeshClear[2], kShadedMeshClear[3]), 1.0f, 0);
    device->SetBlendState(nullptr);
    // Tests with less-or-equal and writes depth; the hidden cube drawn later depends on the depth
    // that the first one leaves.
    device->SetDepthState(device->CreateDepthState(GfxDepthState{1, 4}));
    device->SetRasterState(device->CreateRasterState(GfxRasterState{0, 0, 0.0f, 1, {0, 0, 0}}));

    // The mesh.
    std::vector<ShadedMeshVertex> vertices;
    std::vector<uint16_t> indices;
    BuildShadedMeshCube(vertices, indices);
    GfxBufferDesc vertexDesc;
    vertexDesc.size = vertices.size() * sizeof(ShadedMeshVertex);
    vertexDesc.target = kGfxBufferTargetVertex;
    vertexDesc.stride = sizeof(ShadedMeshVertex);
    GfxBuffer* vertexBuffer = device->CreateBuffer(vertexDesc);
    device->UpdateBuffer(vertexBuffer, vertices.data(), 0);
    GfxBufferDesc indexDesc;
    indexDesc.size = indices.size() * sizeof(uint16_t);
    indexDesc.target = kGfxBufferTargetIndex;
    indexDesc.stride = 2;
    GfxBuffer* indexBuffer = device->CreateBuffer(indexDesc);
    device->UpdateBuffer(indexBuffer, indices.data(), 0);
    VertexChannelsInfo layout{};
    // A channel names its stream, its byte offset and, last, its number of components. Channels 0,
    // 1 and 4 feed in_POSITION0, in_NORMAL0 and in_TEXCOORD0.
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};
    layout.channels[1] = ChannelInfo{0, 12, 0, 3};
    layout.channels[4] = ChannelInfo{0, 24, 0, 2};
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    ASSERT_NE(declaration, nullptr);

    // A 4x4 checker, sampled without filtering.
    const TextureID checker = device->CreateTextureID();
    uint8_t texels[4 * 4 * 4];
    for (int i = 0; i < 16; ++i)
    {
        // Column plus row decides the shade: texel 0 is light, 1 and 4 are dark, 5 is light again.
        const uint8_t level = ((i % 4) + (i / 4)) % 2 == 0 ? 255 : 110;
        texels[i * 4 + 0] = texels[i * 4 + 1] = texels[i * 4 + 2] = level;
        texels[i * 4 + 3] = 255;
    }
    device->UploadTexture2D(checker, kTexDim2D, texels, sizeof(texels), 4, 4, kFormatRGBA8_UNorm, 1, 0, 0);
    TextureSamplerState sampler{};
    sampler.dimension = kTexDim2D;
    device->SetTextureParams(checker, sampler);

    // The program and its values.
    GpuProgramCreationRecord record;
    record.shaderName = "Tests/ShadedMesh";
    GpuProgram* program = CreateGlslGpuProgram(3, reinterpret_cast<const uint8_t*>(kShadedMeshProgram), sizeof(kShadedMeshProgram), record);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsSupported()) << console.text;
    ASSERT_NE(record.outParameters, nullptr);
    // The record's parameters belong to the caller, so they are copied and then freed. The copy
    // writes the values and is passed to the device with the program.
    GpuProgramParameters parameters = *record.outParameters;
    delete record.outParameters;

    // Puts the camera 5 units in front of the origin. The cube's corners are about 1.73 from its
    // centre, so they lie between 3.27 and 6.73 away, well within the planes 1 and 20.
    const Matrix4x4f view = ShadedMeshTranslation(0.0f, 0.0f, -5.0f);
    const Matrix4x4f projection = ShadedMeshPerspective(45.0f, 1.0f, 20.0f);
    // The turn about y applies first and brings the +x face toward the camera; the turn about x
    // then tips the top forward. That makes both faces measured below visible.
    const Matrix4x4f world = ShadedMeshProduct(ShadedMeshRotation(0, 28.0f), ShadedMeshRotation(1, -38.0f));
    // The view-projection product is made when the view is set.
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(view);
    device->SetWorldMatrix(world);

    ShaderPropertySheet sheet(kMemShader);
    sheet.SetVector(FastPropertyName("_Color"), Vector4f(1.0f, 0.55f, 0.3f, 1.0f), 0);
    sheet.SetVector(FastPropertyName("_LightDirection"), Vector4f(-0.35f, 0.8f, 0.5f, 0.0f), 0);
    sheet.SetVector(FastPropertyName("_LightColor"), Vector4f(0.9f, 0.9f, 0.85f, 1.0f), 0);
    sheet.SetVector(FastPropertyName("_Ambient"), Vector4f(0.2f, 0.2f, 0.25f, 1.0f), 0);
    sheet.SetTextureID(FastPropertyName("_MainTex"), static_cast<int32_t>(checker.m_ID), kTexDim2D, 0);
    dynamic_array<uint8_t> values(kMemTempAlloc);
    // Lays the sheet's values out in the form the device reads. The two matrices of the vertex
    // stage are not in the sheet; they come from the device's own state.
    parameters.WriteValues(&sheet, nullptr, values, 0, nullptr, nullptr);
    GpuProgram* programs[6] = {nullptr, program, nullptr, nullptr, nullptr, nullptr};
    GpuProgramParameters* blocks[6] = {nullptr, &parameters, nullptr, nullptr, nullptr, nullptr};
    const uint8_t* valueBuffers[6] = {nullptr, values.data(), nullptr, nullptr, nullptr, nullptr};
    device->SetShadersThreadable(programs, blocks, valueBuffers);

    const VertexStreamSource stream{vertexBuffer, sizeof(ShadedMeshVertex)};
    DrawBuffersRange range{};
    range.indexCount = static_cast<int32_t>(indices.size());
    range.vertexCount = static_cast<int32_t>(vertices.size());
    device->DrawBuffers(indexBuffer, 2, &stream, 1, &range, 1, declaration);
    // Kept until the hidden cube has been drawn, since the second frame is compared with this one.
    const std::vector<uint8_t> frame = ReadFrame();

    // Pinned apart from the image: the clear colour in a corner, the lit top
    // face brighter than the right face, which turns away from the light.
    const uint8_t* corner = frame.data();
    // The first pixel is the bottom left one, which the cube does not reach. The expected bytes
    // are rounded, so 0.15 is 38.25 and gives 38, and 0.25 is 63.75 and gives 64.
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_EQ(corner[channel], static_cast<uint8_t>(std::lround(kShadedMeshClear[channel] * 255.0f))) << channel;
    const Matrix4x4f viewProjection = ShadedMeshProduct(projection, view);
    // Follows a face's centre through the world matrix to a pixel. The translation column is left
    // out, which holds because this world matrix is a pure rotation.
    auto faceCentre = [&](int axis, float sign, int& x, int& y) {
        float local[3] = {0, 0, 0};
        local[axis] = sign;
        float point[3];
        for (int row = 0; row < 3; ++row)
            point[row] = world.Get(row, 0) * local[0] + world.Get(row, 1) * local[1] + world.Get(row, 2) * local[2];
        ProjectToPixel(viewProjection, point, x, y);
    };
    int topX = 0, topY = 0, rightX = 0, rightY = 0;
    faceCentre(1, 1.0f, topX, topY);
    faceCentre(0, 1.0f, rightX, rightY);
    // The top face meets the light almost squarely, with a diffuse of about 0.93, so its light
    // squares sum to about 480. The right face has a negative dot product and shows ambient light
    // alone: 51 + 28 + 19, about 98. A margin of 60 leaves wide room for rounding in the driver.
    EXPECT_GT(Brightest(frame, topX, topY), Brightest(frame, rightX, rightY) + 60);

    // A smaller cube behind the first changes no pixel.
    device->SetWorldMatrix(ShadedMeshProduct(ShadedMeshTranslation(0.0f, 0.0f, -2.5f, 0.5f), world));
    // Only the world matrix was set since the last draw; program and values stay bound.
    device->DrawBuffers(indexBuffer, 2, &stream, 1, &range, 1, declaration);
    EXPECT_TRUE(ReadFrame() == frame) << "the hidden cube showed through the depth test";

    // The reference image.
    ReferenceImages::ExpectMatchesReference(ReferenceImages::FlipRows(frame, kShadedMeshSize, kShadedMeshSize), kShadedMeshSize, kShadedMeshSize,
                                            std::string(VELTO_TESTS_SOURCE_DIR) + "/ShadedMeshMesaTests.png", "ShadedMeshMesaTests");
    EXPECT_FALSE(log.Contains("The given primitive topology does not match with the topology expected by the geometry shader"));

    device->DestroyGpuProgram(program);
    device->DeleteBuffer(vertexBuffer);
    device->DeleteBuffer(indexBuffer);
    device->DeleteTexture(checker);
    device->DestroyRenderSurface(color);
    device->DestroyRenderSurface(depth);
}

// A full-screen triangle without vertex data whose colour is a 3x3 uniform's
// first column and an int uniform given 2.7: both reach the program.
const char kUniformValuesProgram[] = "#version 300 es\n"
                                     "#ifdef VERTEX\n"
                                     "void main()\n"
                                     "{\n"
                                     "    gl_Position = vec4(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1), 0.0, 1.0);\n"
                                     "}\n"
                                     "#endif\n"
                                     "#ifdef FRAGMENT\n"
                                     "precision highp float;\n"
                                     "uniform mat3 _Rotation;\n"
                                     "uniform int _Count;\n"
                                     "out vec4 fragColor;\n"
                                     "void main() { fragColor = vec4(_Rotation[0], float(_Count) * 0.2); }\n"
                                     "#endif\n";

// One pixel carries both results: red, green and blue are the matrix's first column and alpha is
// the integer times 0.2. The target is not cleared, because the triangle covers it completely and
// blending is off.
TEST_F(ShadedMeshMesaTest, AThreeByThreeAndAnIntegerUniformReachTheProgram)
{
    if (Stopped())
        return;
    GLESConsoleCapture console;
    RenderSurfaceBase* color = device->CreateRenderColorSurface(device->CreateTextureID(), 8, 8, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
    RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
    binding.color[0] = color;
    binding.colorCount = 1;
    device->SetRenderTargets(binding);
    device->SetViewport(RectInt(0, 0, 8, 8));
    device->SetBlendState(nullptr);
    device->SetDepthState(device->CreateDepthState(GfxDepthState{0, 8}));
    device->SetRasterState(device->CreateRasterState(GfxRasterState{0, 0, 0.0f, 1, {0, 0, 0}}));

    GpuProgramCreationRecord record;
    record.shaderName = "Tests/UniformValues";
    GpuProgram* program =
        CreateGlslGpuProgram(3, reinterpret_cast<const uint8_t*>(kUniformValuesProgram), sizeof(kUniformValuesProgram), record);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsSupported()) << console.text;
    GpuProgramParameters parameters = *record.outParameters;
    delete record.outParameters;

    auto drawWith = [&](float firstColumnRed) {
        ShaderPropertySheet sheet(kMemShader);
        Matrix4x4f rotation = Matrix4x4f::identity;
        // The values go down the rows of column 0. If the matrix arrived transposed, the shader
        // would read 0.2, 0, 0 and green and blue would be black.
        rotation.Get(0, 0) = firstColumnRed;
        rotation.Get(1, 0) = 0.4f;
        rotation.Get(2, 0) = 0.6f;
        rotation.Get(3, 0) = 1.0f; // outside the 3x3: never reaches the program
        sheet.SetMatrix(FastPropertyName("_Rotation"), rotation, 0);
        // A float given to an int uniform: 2.7 is cut to 2, so alpha is 0.4 or 102. Rounding to 3
        // would give 153.
        sheet.SetFloat(FastPropertyName("_Count"), 0, 2.7f);
        dynamic_array<uint8_t> values(kMemTempAlloc);
        parameters.WriteValues(&sheet, nullptr, values, 0, nullptr, nullptr);
        GpuProgram* programs[6] = {nullptr, program, nullptr, nullptr, nullptr, nullptr};
        GpuProgramParameters* blocks[6] = {nullptr, &parameters, nullptr, nullptr, nullptr, nullptr};
        const uint8_t* valueBuffers[6] = {nullptr, values.data(), nullptr, nullptr, nullptr, nullptr};
        device->SetShadersThreadable(programs, blocks, valueBuffers);
        // Vertex ids 0, 1 and 2 become (-1, -1), (3, -1) and (-1, 3), one triangle that reaches
        // past the target on two sides and leaves no pixel out.
        device->DrawNullGeometry(0, 3, 1);
        std::vector<uint8_t> pixels(8 * 8 * 4, 0);
        EXPECT_TRUE(device->ReadbackImage(0, 0, 8, 8, pixels.data()));
        // One pixel stands for the target, as the colour is the same across the triangle.
        return std::vector<int>{pixels[0], pixels[1], pixels[2], pixels[3]};
    };
    // The bytes are the values times 255: 0.2 is 51, 0.4 is 102 and 0.6 is 153. In the second draw
    // 0.8 gives 204, and the other three channels must stay as they were.
    EXPECT_EQ(drawWith(0.2f), (std::vector<int>{51, 102, 153, 102}));
    EXPECT_EQ(drawWith(0.8f), (std::vector<int>{204, 102, 153, 102})) << "a changed value reaches the next draw";

    device->DestroyGpuProgram(program);
    device->DestroyRenderSurface(color);
}
// One colour per draw, positions given in world space.
const char kFlatColorProgram[] = "#version 300 es\n"
                                 "#ifdef VERTEX\n"
                                 "uniform highp mat4 velto_MatrixVP;\n"
                                 "in highp vec4 in_POSITION0;\n"
                                 "void main() { gl_Position = velto_MatrixVP * vec4(in_POSITION0.xyz, 1.0); }\n"
                                 "#endif\n"
                                 "#ifdef FRAGMENT\n"
                                 "precision mediump float;\n"
                                 "uniform vec4 _Color;\n"
                                 "out vec4 fragColor;\n"
                                 "void main() { fragColor = _Color; }\n"
                                 "#endif\n";

// Two planes 1 mm apart, 50 m in front of a camera with the usual clip
// planes (0.3 and 1000), tilted so that their depth changes across the
// view, into a 24-bit depth buffer: whichever is drawn first, the nearer
// one covers every pixel (the farther one, drawn with a less-or-equal test,
// shows through nowhere).
TEST_F(ShadedMeshMesaTest, TwoPlanesAMillimetreApartAtFiftyMetresDoNotFight)
{
    if (Stopped())
        return;
    GLESConsoleCapture console;
    constexpr int kSize = 128;
    RenderSurfaceBase* color = device->CreateRenderColorSurface(device->CreateTextureID(), kSize, kSize, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
    RenderSurfaceBase* depth = device->CreateRenderDepthSurface(TextureID(), kSize, kSize, 1, 1, kTexDim2D, kFormatD24_UNorm_S8_UInt, 0);
    RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
    binding.color[0] = color;
    binding.colorCount = 1;
    binding.depth = depth;
    device->SetRenderTargets(binding);
    device->SetViewport(RectInt(0, 0, kSize, kSize));
    device->SetBlendState(nullptr);
    device->SetDepthState(device->CreateDepthState(GfxDepthState{1, 4}));
    device->SetRasterState(device->CreateRasterState(GfxRasterState{0, 0, 0.0f, 1, {0, 0, 0}}));

    // Each plane: 200 m square through (0, 0, -50 - offset along its normal),
    // its normal turned 20 degrees from the view axis about x.
    const float angle = 20.0f * 3.14159265f / 180.0f;
    // The normal leans toward the camera, and the second vector is perpendicular to it: sin * cos
    // - cos * sin is 0. Together with x it spans the plane.
    const float normal[3] = {0.0f, std::sin(angle), std::cos(angle)};
    const float along[3] = {0.0f, std::cos(angle), -std::sin(angle)};
    std::vector<float> positions;
    // Offset 0 gives the nearer plane, vertices 0 to 3. The second plane is moved against the
    // normal, away from the camera, and takes vertices 4 to 7.
    for (float offset : {0.0f, 0.001f})
        for (int corner = 0; corner < 4; ++corner)
        {
            // With a 60 degree view the plane is met between about 41 and 63 m away, where the
            // view is less than 40 m wide to either side. Reaching 100 m each way keeps the
            // plane's edges out of the picture.
            const float s = (corner & 1) != 0 ? 100.0f : -100.0f, t = (corner & 2) != 0 ? 100.0f : -100.0f;
            positions.push_back(s);
            positions.push_back(t * along[1] - offset * normal[1]);
            positions.push_back(-50.0f + t * along[2] - offset * normal[2]);
        }
    const uint16_t indices[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    GfxBufferDesc vertexDesc;
    vertexDesc.size = positions.size() * sizeof(float);
    vertexDesc.target = kGfxBufferTargetVertex;
    vertexDesc.stride = 12;
    GfxBuffer* vertexBuffer = device->CreateBuffer(vertexDesc);
    device->UpdateBuffer(vertexBuffer, positions.data(), 0);
    GfxBufferDesc indexDesc;
    indexDesc.size = sizeof(indices);
    indexDesc.target = kGfxBufferTargetIndex;
    indexDesc.stride = 2;
    GfxBuffer* indexBuffer = device->CreateBuffer(indexDesc);
    device->UpdateBuffer(indexBuffer, indices, 0);
    VertexChannelsInfo layout{};
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    ASSERT_NE(declaration, nullptr);

    GpuProgramCreationRecord record;
    record.shaderName = "Tests/FlatColor";
    GpuProgram* program = CreateGlslGpuProgram(3, reinterpret_cast<const uint8_t*>(kFlatColorProgram), sizeof(kFlatColorProgram), record);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsSupported()) << console.text;
    GpuProgramParameters parameters = *record.outParameters;
    delete record.outParameters;

    // With the near plane at 0.3, one step of a 24-bit depth buffer at 50 m is about 50 * 50 /
    // (0.3 * 2^24), or 0.0005 m. The planes are thus only about two steps apart there, and a loss
    // of precision in the matrices or the depth format would show.
    device->SetProjectionMatrix(ShadedMeshPerspective(60.0f, 0.3f, 1000.0f));
    device->SetViewMatrix(Matrix4x4f::identity);
    device->SetWorldMatrix(Matrix4x4f::identity);
    const VertexStreamSource stream{vertexBuffer, 12};
    // A new sheet and value buffer per call switch the colour, while both planes share the program
    // and the buffers.
    auto drawPlane = [&](int plane, const Vector4f& colour) {
        ShaderPropertySheet sheet(kMemShader);
        sheet.SetVector(FastPropertyName("_Color"), colour, 0);
        dynamic_array<uint8_t> values(kMemTempAlloc);
        parameters.WriteValues(&sheet, nullptr, values, 0, nullptr, nullptr);
        GpuProgram* programs[6] = {nullptr, program, nullptr, nullptr, nullptr, nullptr};
        GpuProgramParameters* blocks[6] = {nullptr, &parameters, nullptr, nullptr, nullptr, nullptr};
        const uint8_t* valueBuffers[6] = {nullptr, values.data(), nullptr, nullptr, nullptr, nullptr};
        device->SetShadersThreadable(programs, blocks, valueBuffers);
        DrawBuffersRange range{};
        // The offset is in bytes: plane 1 starts after six 16-bit indices, at byte 12.
        range.firstIndexByte = static_cast<uint32_t>(plane * 6 * sizeof(uint16_t));
        range.indexCount = 6;
        // Covers both planes, since the indices of the second one count on from the first and
        // reach 7.
        range.vertexCount = 8;
        device->DrawBuffers(indexBuffer, 2, &stream, 1, &range, 1, declaration);
    };
    const Vector4f nearColour(0.0f, 1.0f, 0.0f, 1.0f), farColour(1.0f, 0.0f, 0.0f, 1.0f);
    // The two orders test different halves of the depth test: with the near plane first the far
    // one must be rejected, and with the far plane first the near one must replace it.
    for (bool nearFirst : {true, false})
    {
        // Runs for each order, so depth from the previous round cannot decide this one. Blue is
        // neither plane's colour, so an uncovered pixel is counted for neither.
        device->Clear(7, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        if (nearFirst)
        {
            drawPlane(0, nearColour);
            drawPlane(1, farColour);
        }
        else
        {
            drawPlane(1, farColour);
            drawPlane(0, nearColour);
        }
        std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 4, 0);
        ASSERT_TRUE(device->ReadbackImage(0, 0, kSize, kSize, pixels.data()));
        int nearPixels = 0, farPixels = 0;
        for (size_t p = 0; p < pixels.size(); p += 4)
        {
            // Requires full green and no red. As the count must reach 128 * 128 = 16384, a hole in
            // the near plane fails the test as surely as a far pixel showing through.
            nearPixels += pixels[p + 1] == 255 && pixels[p] == 0;
            farPixels += pixels[p] == 255;
        }
        EXPECT_EQ(nearPixels, kSize * kSize) << (nearFirst ? "near plane drawn first" : "far plane drawn first");
        EXPECT_EQ(farPixels, 0) << (nearFirst ? "near plane drawn first" : "far plane drawn first");
    }

    device->DestroyGpuProgram(program);
    device->DeleteBuffer(vertexBuffer);
    device->DeleteBuffer(indexBuffer);
    device->DestroyRenderSurface(color);
    device->DestroyRenderSurface(depth);
}
} // namespace
