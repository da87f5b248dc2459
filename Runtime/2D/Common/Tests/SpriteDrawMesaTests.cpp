/*
 * Renders one small frame holding three sprites and checks it twice, against a stored image and
 * against colours computed for each pixel. The fixture brings up the device, shader and sprite
 * drawing services in order, and its helpers make textures, sprites, renderers and materials that
 * it releases in TearDown. The test sets a projection of one unit a pixel, lets node preparation
 * turn the renderers into queue nodes, and has the batcher draw those nodes. The sprite positions,
 * the expected rectangles and the reference image all describe the same layout, so a change to one
 * has to be carried into the others.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/GLESDeviceTestSession.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/ReferenceImageTestSupport.h"
#include "Runtime/2D/Common/Tests/SpriteTestSupport.h"
#include "Runtime/2D/Common/SlicedSpriteMesh.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteRendererNodes.h"
#include "Runtime/2D/Common/Tests/SpriteRendererNodesTestSupport.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslGpuProgramGLES.h"
#include "Runtime/Graphics/Mesh/GeometryBuffers.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBatcher.h"
#include "Runtime/Shaders/BinarySubProgramWriter.h"
#include "Runtime/Shaders/GpuProgram.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/SerializedShaderProgram.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistries.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tests/StoredShader.h"

// Sprites drawn by the sprite render nodes through the OpenGL ES device on
// Mesa's software driver, with a material on a shader written from a GLSL
// text and its passes applied by the render loop's batcher: one from its own
// buffers, one through the dynamic buffer and one sliced, held against a
// reference image beside this file
// (ReferenceImageTestSupport.h: the update mode and the tolerance) and checked
// pixel by pixel on their own.
namespace
{
constexpr int kSpriteFrameWidth = 64;
constexpr int kSpriteFrameHeight = 48;
// In bytes this is 26, 38, 64: 0.10 * 255 is 25.5 and lround takes it up, while 38.25 and 63.75 go
// to the nearest whole number. The pixel check compares with these values exactly.
const ColorRGBAf kSpriteFrameClear(0.10f, 0.15f, 0.25f, 1.0f);

// Texture x vertex colour x "_RendererColor"; positions x "_Flip".
const char kSpriteProgram[] = "#version 300 es\n"
                              "#ifdef VERTEX\n"
                              "uniform highp mat4 velto_ObjectToWorld;\n"
                              "uniform highp mat4 velto_MatrixVP;\n"
                              "uniform highp vec4 _Flip;\n"
                              "in highp vec4 in_POSITION0;\n"
                              "in lowp vec4 in_COLOR0;\n"
                              "in highp vec2 in_TEXCOORD0;\n"
                              "out lowp vec4 vs_COLOR0;\n"
                              "out highp vec2 vs_TEXCOORD0;\n"
                              "void main()\n"
                              "{\n"
                              "    vs_COLOR0 = in_COLOR0;\n"
                              "    vs_TEXCOORD0 = in_TEXCOORD0;\n"
                              "    vec4 local = vec4(in_POSITION0.xy * _Flip.xy, in_POSITION0.z, 1.0);\n"
                              "    gl_Position = velto_MatrixVP * (velto_ObjectToWorld * local);\n"
                              "}\n"
                              "#endif\n"
                              "#ifdef FRAGMENT\n"
                              "precision mediump float;\n"
                              "uniform lowp vec4 _RendererColor;\n"
                              "uniform lowp sampler2D _MainTex;\n"
                              "in lowp vec4 vs_COLOR0;\n"
                              "in highp vec2 vs_TEXCOORD0;\n"
                              "out lowp vec4 fragColor;\n"
                              "void main()\n"
                              "{\n"
                              "    fragColor = texture(_MainTex, vs_TEXCOORD0) * vs_COLOR0 * _RendererColor;\n"
                              "}\n"
                              "#endif\n";

struct Rgb
{
    int r, g, b;
};
// The quadrants of the 8 x 8 sprite, from the bottom left: red, green, blue,
// yellow.
const Rgb kQuadrants[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
// Border, centre and clear colour all differ, so a band of the wrong width or a sprite in the
// wrong place shows up in the pixel check.
const Rgb kBorder = {255, 255, 255};
const Rgb kCentre = {0, 128, 128};

// Where each sprite lands, in pixels (bottom-first rows).
struct PixelRect
{
    // The upper bounds are exclusive, so x1 - x0 is the width and neighbouring rectangles share no
    // pixel.
    int x0, y0, x1, y1;
    bool Contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};
// Eight texels at scale 2 cover 16 pixels around the renderer's position (12, 36): 12 - 8 = 4 to
// 20, and 36 - 8 = 28 to 44.
const PixelRect kFromBuffers = {4, 28, 20, 44};
// The same size around (36, 36).
const PixelRect kDynamic = {28, 28, 44, 44};
// The sliced size of 32 x 16 around (32, 12) at scale 1: 16 to 48, and 4 to 20.
const PixelRect kSliced = {16, 4, 48, 20};

// The sprite tests' classes with the shader class joined once.
void EnsureSpriteDrawClasses()
{
    EnsureSpriteClassesForTests();
    // A local static runs its initializer once in the process, so later tests of the suite do not
    // join the shader class again. The class is joined before the type registry is initialized.
    static const bool registered = []
    {
        VELTO_ENSURE_CLASS_FOR_TESTS(Shader, "Core");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}

// Keeps everything a drawn frame needs and fixes the order in which it comes and goes. Objects
// made by the helpers are recorded in the members, so a test that stops at a failed assertion
// still has them released.
class SpriteDrawMesaTest : public GLESDeviceSuite<SpriteDrawMesaTest>
{
protected:
    void BeforeDevice() override { EnsureSpriteDrawClasses(); }
    void SetUp() override
    {
        GLESDeviceSuite::SetUp();
        // When the base set-up has stopped, nothing below is installed and the device pointer
        // stays null; the test makes the same check before it draws.
        if (Stopped())
            return;
        device = m_Session.device;
        InstallDynamicGeometry();
        InitShaderNameRegistries();
        InstallGpuProgramDeviceServices();
        CreateGlobalShaderPassContext();
        InitializeSpriteRendererDrawing();
        // Sprite drawing asks this service for its renderer data, and so gets the test renderers
        // in place of scene components.
        m_SpriteRendererSourceServicesSeam->lookup = &FindTestSpriteRenderer;
    }
    void TearDown() override
    {
        // The queue goes first, as its nodes were filled from the renderers and are drawn with the
        // materials. The materials follow, before the shader they point to is deleted.
        m_Queue.reset();
        CleanupSpriteRendererDrawing();
        for (SharedMaterialData* material : m_Materials)
            material->Release();
        // Reverse order of creation: a sprite is deleted before the texture it was initialized
        // from.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            Object::DeleteInstance(*it);
        m_Renderers.clear();
        // The shader class is cleaned up after the shader object is gone and while the pass
        // context and the device still exist.
        Shader::ProcessPendingUnsupported();
        Shader::CleanupClass();
        DestroyGlobalShaderPassContext();
        // The device takes its dynamic buffer with it while the maker is
        // still installed.
        GLESDeviceSuite::TearDown();
        UninstallDynamicGeometry();
    }

    // A point-sampled texture of width x height with texel(x, y) (rows from
    // the bottom) uploaded under the texture object's id.
    Texture2D& MakeTexture(int width, int height, Rgb (*texel)(int, int))
    {
        // InitTexture gets no pixel data. The texels are built here and uploaded straight to the
        // device under the object's id, which is why the test deletes the device textures itself
        // at its end.
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        m_Objects.push_back(texture);
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
        std::vector<uint8_t> bytes;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Four bytes a texel with alpha fixed at 255, so an 8 x 8 texture uploads 256
                // bytes.
                const Rgb c = texel(x, y);
                bytes.insert(bytes.end(), {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b), 255});
            }
        device->UploadTexture2D(texture->GetTextureID(), kTexDim2D, bytes.data(), static_cast<uint32_t>(bytes.size()), width, height,
                                kFormatRGBA8_UNorm, 1, 0, 0);
        // Point sampling keeps texel edges hard, which lets untinted sprites be checked with a
        // tolerance of zero.
        TextureSamplerState sampler{};
        sampler.dimension = kTexDim2D;
        device->SetTextureParams(texture->GetTextureID(), sampler);
        return *texture;
    }
    // The pivot of (0.5, 0.5) centres the sprite on its renderer's position, which the expected
    // rectangles rely on. The sprite is awakened as a new object, and again once Initialize has
    // given it its texture, rectangle and border.
    Sprite& MakeSprite(Texture2D& texture, int size, const Vector4f& border)
    {
        Sprite* sprite = CreateObjectFromCode<Sprite>();
        m_Objects.push_back(sprite);
        sprite->Reset();
        sprite->AwakeAfterLoad(kAwakeCreatedFromCode);
        sprite->Initialize(texture, Rectf(0, 0, static_cast<float>(size), static_cast<float>(size)), Vector2f(0.5f, 0.5f), 0,
                           kSpriteMeshTypeFullRect, border, false, 1, -1, nullptr, nullptr, false);
        sprite->AwakeAfterLoad(kAwakeCreatedFromCode);
        return *sprite;
    }
    TestSpriteRenderer& MakeRenderer(Sprite& sprite, const Vector3f& position, float scale)
    {
        // Allocated singly, so the address holds while the vector grows: the test keeps
        // references, and the scene nodes store pointers.
        m_Renderers.push_back(std::make_unique<TestSpriteRenderer>());
        TestSpriteRenderer& renderer = *m_Renderers.back();
        renderer.sprite = &sprite;
        Matrix4x4f matrix;
        matrix.SetTRS(position, Quaternionf(0, 0, 0, 1), Vector3f(scale, scale, 1));
        renderer.SetWorldMatrix(matrix);
        return renderer;
    }

    // Reads the whole frame as tightly packed RGBA, 64 * 48 * 4 = 12288 bytes, with the bottom row
    // first.
    std::vector<uint8_t> ReadFrame()
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(kSpriteFrameWidth) * kSpriteFrameHeight * 4, 0);
        EXPECT_TRUE(device->ReadbackImage(0, 0, kSpriteFrameWidth, kSpriteFrameHeight, pixels.data()));
        return pixels;
    }
    static const uint8_t* Pixel(const std::vector<uint8_t>& frame, int x, int y)
    {
        // Pixel (4, 28), for example, starts at byte (28 * 64 + 4) * 4 = 7184.
        return frame.data() + (static_cast<size_t>(y) * kSpriteFrameWidth + static_cast<size_t>(x)) * 4;
    }

    GfxDeviceGLES* device = nullptr;
    // The sprite shader: one pass over the GLSL text, written as the data
    // maker writes shader assets.
    Shader* MakeSpriteShader()
    {
        BinarySubProgramWriter entry;
        entry.Header(kBinarySubProgramSamplerIndexVersion, 4).Word(0).String(kSpriteProgram);
        // Position, colour and the first texture coordinate, bound to themselves.
        entry.Word((1u << 0) | (1u << 3) | (1u << 4)).Word(3).Int(0).Int(0).Int(3).Int(3).Int(4).Int(4).Word(0).Word(0);
        Shader* shader = CreateObjectFromCode<Shader>();
        m_Objects.push_back(shader);
        // The program data holds a single entry, so its index is 0, which both variants below
        // refer to through m_BlobIndex.
        const std::vector<uint8_t> data = ProgramDataOf({entry.Data()});
        shader->GetProgramData().assign(data.data(), data.data() + data.size());
        SerializedPass pass;
        pass.m_Type = kSerializedPassNormal;
        pass.m_State.m_Name = "SPRITE";
        // Both faces: a flip turns the winding over.
        pass.m_State.culling = SerializedShaderFloatValue(0.0f);
        // The depth settings use the same numbers, 8 and 0, as the depth state the test sets on
        // the device.
        pass.m_State.zTest = SerializedShaderFloatValue(8.0f);
        pass.m_State.zWrite = SerializedShaderFloatValue(0.0f);
        pass.m_State.zClip = SerializedShaderFloatValue(1.0f);
        pass.m_ProgramMask = (1u << kShaderSlotVertex) | (1u << kShaderSlotFragment);
        // One GLSL text serves both stages through its VERTEX and FRAGMENT sections, so the two
        // slots get the same variant.
        for (int32_t slot : {kShaderSlotVertex, kShaderSlotFragment})
        {
            SerializedSubProgram& variant = pass.m_Programs[slot].m_SubPrograms.emplace_back();
            variant.m_GpuProgramType = 4;
            variant.m_BlobIndex = 0;
            // These pairs repeat the ones written into the entry above, whose mask has bits 0, 3
            // and 4 set (0x19) and is followed by the pair count of 3.
            variant.m_Channels.Bind(0, 0);
            variant.m_Channels.Bind(3, 3);
            variant.m_Channels.Bind(4, 4);
        }
        SerializedSubShader subShader;
        // The pass is copied here, and the subshader is copied into the parsed form below, so each
        // has to be complete before its assignment.
        subShader.m_Passes = {pass};
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = "Tests/Sprite";
        parsed.m_SubShaders = {subShader};
        // Declares the texture property under the name that the GLSL sampler, the materials and
        // the renderers' property sheets use.
        SerializedProperty texture;
        texture.m_Name = "_MainTex";
        texture.m_Description = "Sprite Texture";
        texture.m_Type = kSerializedPropertyTexture;
        parsed.m_Props = {texture};
        shader->SetName("Tests/Sprite");
        shader->SetBaked(true);
        // Comes last: the program data, passes, properties and name have to be in place before the
        // shader is built.
        shader->EnsureBuilt();
        return shader;
    }
    SharedMaterialData& MakeMaterial(Shader* shader, const Texture2D& texture)
    {
        SharedMaterialData* material = SharedMaterialData::Create(kMemShader);
        // Recorded at once, so that TearDown gives back the reference obtained from Create.
        m_Materials.push_back(material);
        material->shader = shader;
        material->properties.SetTextureID(FastPropertyName("_MainTex"), static_cast<int32_t>(texture.GetTextureID().m_ID), kTexDim2D, 0);
        return *material;
    }

    // The renderer's own "_MainTex", as a sprite renderer sets its sprite's
    // texture over the material's.
    static void GiveRendererTexture(TestSpriteRenderer& renderer, const Texture2D& texture)
    {
        ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemShader);
        sheet->SetTextureID(FastPropertyName("_MainTex"), static_cast<int32_t>(texture.GetTextureID().m_ID), kTexDim2D, 0);
        // The hash is computed after the texture is set, so that it covers it. A property added
        // later would call for a new hash.
        sheet->ComputeHash();
        renderer.SetCustomProperties(sheet);
    }

    // In order of creation, which TearDown walks backwards. Textures, sprites and the shader share
    // this list.
    std::vector<Object*> m_Objects;
    std::vector<SharedMaterialData*> m_Materials;
    std::vector<std::unique_ptr<TestSpriteRenderer>> m_Renderers;
    std::unique_ptr<RenderNodeQueue> m_Queue;
    Seam<SpriteRendererSourceServices>::ScopedOverride m_SpriteRendererSourceServicesSeam;
};

Rgb QuadrantTexel(int x, int y)
{
    // The right half adds 1 and the upper half adds 2: texel (5, 2) has index 1, green, and texel
    // (2, 6) has index 2, blue.
    return kQuadrants[(y >= 4 ? 2 : 0) + (x >= 4 ? 1 : 0)];
}

Rgb BorderedTexel(int x, int y)
{
    // The centre covers texels 4 to 11 in both directions, the same 4-texel border the sliced
    // sprite is given.
    return x < 4 || y < 4 || x >= 12 || y >= 12 ? kBorder : kCentre;
}

Rgb WhiteTexel(int, int)
{
    return {255, 255, 255};
}

// The quadrant colour a pixel of a 16 x 16 sprite rectangle shows, its texel
// mirrored by the flips.
Rgb ExpectedQuadrant(const PixelRect& rect, int x, int y, bool flipX, bool flipY)
{
    // Two pixels show one texel. In the rectangle drawn from buffers, pixel (5, 30) gives u = 0
    // and v = 1; the x flip turns u into 7, so the expected colour is green and not red.
    int u = (x - rect.x0) / 2;
    int v = (y - rect.y0) / 2;
    if (flipX)
        u = 7 - u;
    if (flipY)
        v = 7 - v;
    return QuadrantTexel(u, v);
}

TEST_F(SpriteDrawMesaTest, ThreeSpritesMatchTheReferenceImage)
{
    if (Stopped())
        return;
    // Made before the shader is built, so that its messages are caught too. They explain a failed
    // IsSupported check, and the text must still be empty after drawing.
    GLESConsoleCapture console;

    RenderSurfaceBase* color = device->CreateRenderColorSurface(device->CreateTextureID(), kSpriteFrameWidth, kSpriteFrameHeight, 1, 1, kTexDim2D,
                                                                kFormatRGBA8_UNorm, 0);
    RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
    binding.color[0] = color;
    binding.colorCount = 1;
    device->SetRenderTargets(binding);
    device->SetViewport(RectInt(0, 0, kSpriteFrameWidth, kSpriteFrameHeight));
    device->Clear(1, kSpriteFrameClear, 1.0f, 0);
    device->SetBlendState(nullptr);
    device->SetDepthState(device->CreateDepthState(GfxDepthState{0, 8}));
    device->SetRasterState(device->CreateRasterState(GfxRasterState{0, 0, 0.0f, 1, {0, 0, 0}}));
    // One unit a pixel, the origin at the bottom-left corner.
    Matrix4x4f projection = Matrix4x4f::identity;
    // Maps x from 0..64 to -1..1: x = 12 gives 12 / 32 - 1 = -0.625, which the viewport turns back
    // into pixel 12. The y axis works alike with 48.
    projection.Get(0, 0) = 2.0f / kSpriteFrameWidth;
    projection.Get(0, 3) = -1.0f;
    projection.Get(1, 1) = 2.0f / kSpriteFrameHeight;
    projection.Get(1, 3) = -1.0f;
    projection.Get(2, 2) = -1.0f;
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(Matrix4x4f::identity);

    // The sprites and their renderers: the quadrants at twice their size
    // from their own buffers flipped in x, and through the dynamic buffer
    // flipped in y with a grey tint; the bordered one sliced at 32 x 16.
    Texture2D& quadrantTexture = MakeTexture(8, 8, &QuadrantTexel);
    Texture2D& borderedTexture = MakeTexture(16, 16, &BorderedTexel);
    Sprite& quadrants = MakeSprite(quadrantTexture, 8, Vector4f(0, 0, 0, 0));
    Sprite& bordered = MakeSprite(borderedTexture, 16, Vector4f(4, 4, 4, 4));
    // Has to come before the vertex buffer is read below, as that buffer belongs to the sprite's
    // prepared render data.
    ASSERT_TRUE(quadrants.PrepareRenderData(true));
    TestSpriteRenderer& fromBuffers = MakeRenderer(quadrants, Vector3f(12, 36, 0), 2.0f);
    fromBuffers.flipX = true;
    // The other two renderers are given no external vertex buffer. The checks on the draw
    // callbacks below expect this one to take the path through its own buffers and the others the
    // dynamic path.
    fromBuffers.externalVertexBuffer = quadrants.GetRenderData().GetBuffers().m_VertexStreams[0].buffer;
    ASSERT_NE(fromBuffers.externalVertexBuffer, nullptr);
    TestSpriteRenderer& dynamic = MakeRenderer(quadrants, Vector3f(36, 36, 0), 2.0f);
    dynamic.flipY = true;
    // Half grey, so a full channel comes out at 127 or 128.
    dynamic.color = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    TestSpriteRenderer& sliced = MakeRenderer(bordered, Vector3f(32, 12, 0), 1.0f);
    sliced.drawMode = kSpriteDrawModeSliced;
    sliced.size = Vector2f(32, 16);
    {
        // The job links the steps: preparation fills it for this mesh and size, the single submesh
        // is set from the resulting counts, and only then are the vertices written through the
        // job.
        SlicedSpriteMeshJob job{};
        SharedMeshData* mesh = sliced.ownRenderData.AcquireWritableMeshData();
        ASSERT_TRUE(PrepareSlicedSpriteMesh(mesh, sliced.size, kSpriteDrawModeSliced, false, bordered, job, 0.5f));
        // The index buffer size is halved because an index takes two bytes.
        SetSpriteMeshSingleSubMesh(*mesh, static_cast<uint32_t>(mesh->m_IndexBuffer.size() / 2), mesh->m_VertexData.GetVertexCount());
        WriteSlicedSpriteMesh(job);
        // Gives back the reference taken by AcquireWritableMeshData once writing is done; the
        // render data is then marked as changed for the GPU.
        mesh->Release();
        sliced.ownRenderData.gpuDirty = 1;
    }

    GiveRendererTexture(fromBuffers, quadrantTexture);
    GiveRendererTexture(dynamic, quadrantTexture);
    GiveRendererTexture(sliced, borderedTexture);

    // Their nodes, as preparation fills them on the main thread.
    std::vector<SceneNode> sceneNodes(3);
    std::vector<int32_t> indices = {0, 1, 2};
    // Sets the node numbers used from here on: 0 draws from buffers, 1 is the dynamic sprite and 2
    // the sliced one.
    TestSpriteRenderer* order[3] = {&fromBuffers, &dynamic, &sliced};
    for (int i = 0; i < 3; ++i)
        sceneNodes[static_cast<size_t>(i)].renderer = order[i];
    m_Queue = std::make_unique<RenderNodeQueue>(kMemRenderer);
    // The nodes hold no usable values until preparation writes them, so the output count is
    // asserted before a node is read.
    m_Queue->GetNodes().resize_uninitialized(3);
    PrepareRenderNodesData data;
    PrepareRenderNodesContext context(*m_Queue, &data);
    context.indices = indices.data();
    context.end = 3;
    context.sceneNodes = sceneNodes.data();
    PrepareSpriteRenderNodes(context);
    ASSERT_EQ(3, context.outputIndex);
    EXPECT_EQ(&DrawSpriteFromBuffers, m_Queue->GetNode(0).drawCallback);
    EXPECT_EQ(&DrawSpriteDynamic, m_Queue->GetNode(1).drawCallback);
    EXPECT_EQ(&DrawSpriteDynamic, m_Queue->GetNode(2).drawCallback);

    // The materials on the written shader, white as the default sprite
    // material is: the textures come from the renderers' own properties. The
    // batcher applies the pass and hands each node (or run of nodes) to its
    // draw callbacks.
    Shader* shader = MakeSpriteShader();
    ASSERT_TRUE(shader->IsSupported()) << console.text;
    Texture2D& whiteTexture = MakeTexture(4, 4, &WhiteTexel);
    // All three hold the plain white texture. If a renderer's own texture did not take its place,
    // the sprite would come out in one flat colour and fail the pixel check.
    SharedMaterialData* materials[3] = {&MakeMaterial(shader, whiteTexture), &MakeMaterial(shader, whiteTexture),
                                        &MakeMaterial(shader, whiteTexture)};
    ShaderPassContext& passContext = *GetGlobalShaderPassContext();
    Prismal::Pass& pass = shader->GetParsedShader()->GetSubShader(0).GetPass(0);
    {
        // The batcher may hold nodes back to join them into runs, so Flush has to come before the
        // frame is read.
        RenderLoopBatcher batcher(passContext, *m_Queue, true, false, false);
        for (uint32_t node = 0; node < 3; ++node)
            batcher.AddDrawWithPass(passContext, *materials[node], shader, pass, 0, node, 0, false);
        batcher.Flush();
    }
    const std::vector<uint8_t> frame = ReadFrame();
    EXPECT_EQ(console.text, "");

    // The readback starts at the bottom row, so the rows are turned over for the comparison with
    // the image.
    ReferenceImages::ExpectMatchesReference(ReferenceImages::FlipRows(frame, kSpriteFrameWidth, kSpriteFrameHeight), kSpriteFrameWidth,
                                            kSpriteFrameHeight, std::string(VELTO_TESTS_SOURCE_DIR) + "/SpriteDrawMesaTests.png",
                                            "SpriteDrawMesaTests");

    // Apart from the image, every pixel: the quadrants where the flips put
    // them, the tint halving them, the 4-pixel border band of the sliced
    // sprite on every side and the clear colour elsewhere.
    const Rgb clear = {static_cast<int>(std::lround(kSpriteFrameClear.r * 255.0f)), static_cast<int>(std::lround(kSpriteFrameClear.g * 255.0f)),
                       static_cast<int>(std::lround(kSpriteFrameClear.b * 255.0f))};
    int wrong = 0;
    for (int y = 0; y < kSpriteFrameHeight; ++y)
        for (int x = 0; x < kSpriteFrameWidth; ++x)
        {
            Rgb expected = clear;
            // Clear colour, untinted quadrants and sliced sprite must match exactly; only the
            // tinted sprite is allowed a rounding step.
            int tolerance = 0;
            if (kFromBuffers.Contains(x, y))
                expected = ExpectedQuadrant(kFromBuffers, x, y, true, false);
            else if (kDynamic.Contains(x, y))
            {
                // Flipped in y only, so the blue and yellow quadrants move to the bottom.
                const Rgb full = ExpectedQuadrant(kDynamic, x, y, false, true);
                expected = {full.r / 2, full.g / 2, full.b / 2};
                // 255 * 0.5 is 127.5, which may be stored as 127 or 128, while the integer
                // division above gives 127.
                tolerance = 1;
            }
            else if (kSliced.Contains(x, y))
            {
                // The band is x 16 to 19 and 44 to 47, y 4 to 7 and 16 to 19. Slicing keeps it 4
                // pixels wide while the centre stretches from 8 to 24 pixels across.
                const bool band = x < kSliced.x0 + 4 || x >= kSliced.x1 - 4 || y < kSliced.y0 + 4 || y >= kSliced.y1 - 4;
                expected = band ? kBorder : kCentre;
            }
            // Red, green and blue are compared; alpha is left out.
            const uint8_t* p = Pixel(frame, x, y);
            const bool matches = std::abs(p[0] - expected.r) <= tolerance && std::abs(p[1] - expected.g) <= tolerance &&
                                 std::abs(p[2] - expected.b) <= tolerance;
            // The counter rises only on a mismatch, as the left side is tested first. Up to eight
            // pixels are reported one by one, and the total is checked after the loop, so a wholly
            // wrong frame does not print 3072 messages.
            if (!matches && ++wrong <= 8)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]) << ", expected "
                              << expected.r << "," << expected.g << "," << expected.b;
        }
    EXPECT_EQ(0, wrong);

    // Deleted here while the device still exists, as the texels were uploaded to it directly.
    device->DeleteTexture(quadrantTexture.GetTextureID());
    device->DeleteTexture(borderedTexture.GetTextureID());
    device->DeleteTexture(whiteTexture.GetTextureID());
    device->DestroyRenderSurface(color);
}
} // namespace
