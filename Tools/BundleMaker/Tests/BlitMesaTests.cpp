/*
 * Draws through the engine's blit paths on a real OpenGL ES context and compares the pixels read
 * back with bytes worked out on the CPU, nearly everywhere for exact equality. The main fixture
 * makes a data folder, starts a device session on Mesa's context, loads made files and installs
 * the player's blit services; a test then builds a source and a target, blits, and reads back
 * whichever target is active. The shader pass context, the render manager and the buffer pool are
 * global, so they are created when absent and destroyed by whoever created them. Objects listed in
 * m_Objects are deleted at tear-down while the device still runs. The last suite measures the
 * driver with plain GL calls and holds the device's reported limits against the result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "App/Shared/ContentNames.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLESDeviceTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Blit/Blit.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Camera/CameraRenderLoop.h"
#include "Runtime/Camera/Camera/CameraStack.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/ImageEffects/ImageEffects.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Scripting/Graphics.bindings.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/Mesh/GeometryBuffers.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/Custom/CustomRenderTexture.h"
#include "Runtime/Graphics/RenderTexture/Custom/CustomRenderTextureManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/SerializedShaderProgram.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetServices.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Tools/BundleMaker/Kinds/ShaderAssetBuilder.h"
#include "Tools/BundleMaker/Kinds/ShaderDescription.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

// Graphics.Blit on the OpenGL ES device of Mesa's software driver, through
// the drawing services start-up installs: the made "Hidden/BlitCopy" copies a
// texture into a render texture, and a material of its own shader draws
// the source through that shader.
namespace
{
// One side in texels, so an RGBA32 image is 4 * 4 * 4 = 64 bytes: few enough for the byte pattern
// of MakeSource to give each byte a value of its own.
constexpr int kBlitSize = 4;

// GLSL ES 3.00: the copy's quad with every colour channel inverted.
constexpr const char* kInvertText = R"(#version 300 es
#ifdef VERTEX
uniform highp mat4 velto_MatrixVP;
uniform highp vec4 _MainTex_ST;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 vs_TEXCOORD0;
void main()
{
    vs_TEXCOORD0 = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = velto_MatrixVP * vec4(in_POSITION0.xyz, 1.0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    vec4 c = texture(_MainTex, vs_TEXCOORD0);
    SV_Target0 = vec4(1.0 - c.rgb, 1.0 - c.a);
}
#endif
)";

// Builds and takes down the whole drawing environment around each test, while the GL context is
// shared by the suite. The order in SetUp is mirrored in TearDown, so a step added to one needs
// its counterpart at the matching place in the other.
class BlitMesaTest : public BundleMakerTest
{
    // Declared ahead of the session and the object list, so by C++ member order both overrides are
    // destroyed after them.
    Seam<ShaderAssetServices>::ScopedOverride m_ShaderAssetServicesSeam;
    Seam<ScriptingDrawingServices>::ScopedOverride m_ScriptingDrawingServicesSeam;

protected:
    // The context is opened once for all tests of the suite. A missing display is no failure here:
    // the result is kept in a static flag, and SetUp turns it into a skip of each test.
    static void SetUpTestSuite() { s_HaveMesaContext = OpenMesaGLContext(); }
    static void TearDownTestSuite() { CloseMesaGLContext(); }

    // The vertex formats are declared and the dynamic geometry installed before the device starts;
    // formats are resolved and files loaded once it runs. The blit services come last, on top of
    // all that.
    void SetUp() override
    {
        BundleMakerTest::SetUp();
        // Comes after the base set-up on purpose: googletest runs TearDown for a skipped test too,
        // and that calls the base tear-down whether or not the test was skipped.
        if (!s_HaveMesaContext)
            GTEST_SKIP() << "no EGL display";
        ASSERT_TRUE(MakeMasterGLContextCurrent());
        Make(MakeCubeDataFolderDescription());
        DeclareFullScreenQuadFormat();
        InstallDynamicGeometry();
        ASSERT_TRUE(m_Session.Start());
        ResolveStaticVertexFormats();
        // False is the good result of LoadFileCompletely here, hence the inverted assertion.
        for (const char* file : {"globalgamemanagers", "globalgamemanagers.assets", "velto default resources"})
            ASSERT_FALSE(m_Manager->LoadFileCompletely(file)) << file;
        // Remembers whether this fixture created the global context, so that tear-down leaves one
        // that was already there alone.
        m_OwnContext = GetGlobalShaderPassContext() == nullptr;
        if (m_OwnContext)
            CreateGlobalShaderPassContext();
        // The copy has to be taken before the player's services are installed on the next line, or
        // tear-down would put those back in place of the earlier ones.
        m_SavedDrawing = GetScriptingDrawingServices();
        InstallPlayerBlitServices();
    }
    void TearDown() override
    {
        // A skipped test got no further than the base set-up, so nothing in this block exists to
        // be undone.
        if (!IsSkipped())
        {
            m_ScriptingDrawingServicesSeam.Install(&m_SavedDrawing);
            // The cached blit materials join the list of objects to delete. The shader is looked
            // up first, so that no material is asked for whose shader is not there. Being last in
            // the list, they are the first to go in the reverse loop below.
            for (int index = 0; index < kBlitMaterialCount; ++index)
                if (GetScriptMapper().FindShader(GetBlitShaderName(index)) != nullptr)
                    m_Objects.push_back(GetBlitMaterial(index));
            // Empties the cache before the materials are deleted, so that it does not keep
            // pointers to dead objects.
            ClearBlitMaterialCache();
            // Tests usually end with one of their own render textures active; it must stop being
            // the target before the loop deletes it.
            RenderTexture::ResetActiveToBackBuffer();
            // Reverse order of making: a material is listed after the shader it was created from,
            // so it is deleted while that shader still exists.
            for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
                Object::DeleteInstance(*it);
            m_Objects.clear();
            if (m_OwnContext)
                DestroyGlobalShaderPassContext();
            // Takes the objects that came from the made files, which are not in m_Objects. It runs
            // before the device stops, as do the shader clean-up and the clearing of the vertex
            // formats.
            UnloadEverythingLoaded();
            Shader::CleanupClass();
            m_ShaderAssetServicesSeam.Install(nullptr);
            ClearStaticVertexFormats();
            // The device takes its dynamic buffer with it while the maker
            // is still installed.
            m_Session.Stop();
            UninstallDynamicGeometry();
        }
        BundleMakerTest::TearDown();
    }
    // The tests ask this first and return, so that their bodies do not touch a device that set-up
    // never started.
    bool Stopped() const { return IsSkipped() || HasFatalFailure(); }

    // A 4 x 4 RGBA32 texture of distinct bytes, sampled by the nearest texel.
    Texture2D* MakeSource(std::vector<uint8_t>& bytes)
    {
        // The caller gets the pattern back in `bytes`, in the row order of the texture, so that it
        // can be compared directly with a read-back. The checks are EXPECT rather than ASSERT
        // because googletest's ASSERT needs a function returning void.
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        m_Objects.push_back(texture);
        EXPECT_TRUE(texture->InitTexture(kBlitSize, kBlitSize, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
        texture->SetFilterMode(0);
        ImageView view;
        EXPECT_TRUE(texture->GetWritableImageReference(view, 0, 0));
        bytes.resize(kBlitSize * kBlitSize * 4);
        // The value wraps at 256: index 19 gives 254 and index 20 gives 267 - 256 = 11. As 13 is
        // odd, it shares no factor with 256 and the 64 values are all different, so a swapped row,
        // column or channel shows in the comparison.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 13 + 7);
        // Copies row by row through GetRow, so the result does not depend on the image's rows
        // being packed at 16 bytes.
        for (int y = 0; y < kBlitSize; ++y)
            std::memcpy(view.GetRow(y), bytes.data() + y * kBlitSize * 4, kBlitSize * 4);
        // The writes so far reached the CPU image; this hands them to the device, and the check
        // after it catches a texture that stayed behind.
        texture->UploadTexture(false);
        EXPECT_TRUE(texture->IsUploaded());
        return texture;
    }
    // The target is created here and not left to its first use, so a failure is reported where it
    // happens. The filter mode keeps its default, which the anisotropy test counts on when it
    // copies from such a target.
    RenderTexture* MakeDestination()
    {
        RenderTexture* texture = CreateObjectFromCode<RenderTexture>();
        m_Objects.push_back(texture);
        texture->SetWidth(kBlitSize);
        texture->SetHeight(kBlitSize);
        texture->SetDepthFormat(0);
        EXPECT_TRUE(texture->Create());
        return texture;
    }
    // The shader of the made copy with the inverting text as its OpenGL ES 3
    // program.
    Shader* MakeInvertShader()
    {
        // Starts from the description of the made copy, so the pass and its states stay those of a
        // working blit and just the program text differs.
        ShaderDescription description;
        for (const ShaderDescription& builtin : GetBuiltinShaderDescriptions())
            if (builtin.name == "Hidden/BlitCopy")
                description = builtin;
        // Renamed before building, so the test shader does not carry the name the made copy is
        // looked up by.
        description.name = "Test/Invert";
        Shader* shader = CreateObjectFromCode<Shader>();
        m_Objects.push_back(shader);
        ShaderProgramBlobs blobs;
        std::string error;
        EXPECT_TRUE(BuildShaderAsset(description, *shader, blobs, error)) << error;
        SerializedPass& pass = shader->GetParsedForm()->m_SubShaders[0].m_Passes[0];
        // The vertex inputs are read from the inverting text itself, so the channel bindings match
        // the attributes this program declares and not those of the copy it replaces.
        const ParserBindChannels channels = FindShaderVertexInputs(kInvertText);
        // Both slots receive the same whole text; its VERTEX and FRAGMENT sections separate the
        // two stages.
        for (int32_t slot : {kShaderSlotVertex, kShaderSlotFragment})
        {
            auto& variants = pass.m_Programs[slot].m_SubPrograms;
            // Taken by value, because the clear below destroys the variant it is copied from.
            SerializedSubProgram program = variants[0];
            // With no blob index the program carries its own text in m_ProgramCode. The blobs
            // built above are local and end with this function, so the shader must not depend on
            // them.
            program.m_BlobIndex = kNoShaderBlobIndex;
            program.m_GpuProgramType = kShaderPlatformTargets[0].gpuProgramType;
            program.m_Channels = channels;
            // The length comes from strlen, so the terminating zero is left out of the stored
            // code.
            program.m_ProgramCode.assign(reinterpret_cast<const uint8_t*>(kInvertText),
                                         reinterpret_cast<const uint8_t*>(kInvertText) + std::strlen(kInvertText));
            // Leaves exactly one variant per stage, so none of the copy's own programs can be
            // chosen instead.
            variants.clear();
            variants.push_back(program);
        }
        shader->SetName("Test/Invert");
        // Must follow the edits of the parsed form, since those edits are what should be built.
        shader->EnsureBuilt();
        return shader;
    }
    // Reads the active render target, which is not passed in. After a blit that is its
    // destination; in other cases the caller has to activate the wanted texture first.
    std::vector<uint8_t> ReadDestination()
    {
        std::vector<uint8_t> pixels(kBlitSize * kBlitSize * 4, 0);
        EXPECT_TRUE(m_Session.device->ReadbackImage(0, 0, kBlitSize, kBlitSize, pixels.data()));
        return pixels;
    }

    static inline bool s_HaveMesaContext = false;
    MesaGLESDeviceSession m_Session;
    ScriptingDrawingServices m_SavedDrawing;
    // What the fixture has to delete, in order of making. An object put here must not also be
    // deleted by the test.
    std::vector<Object*> m_Objects;
    bool m_OwnContext = false;
};

TEST_F(BlitMesaTest, GraphicsBlitCopiesTheTextureIntoTheRenderTexture)
{
    if (Stopped())
        return;
    // Opened before the first texture is made, so the empty-text check at the end covers set-up of
    // the images as well as the blit.
    GLESConsoleCapture console;
    std::vector<uint8_t> bytes;
    Texture2D* source = MakeSource(bytes);
    RenderTexture* destination = MakeDestination();
    ASSERT_NE(GetScriptingDrawingServices().blit, nullptr);
    GetScriptingDrawingServices().blit(source, destination, 0, true);
    // More than a side check: ReadDestination depends on the blit leaving its destination active.
    EXPECT_EQ(RenderTexture::GetActive(0), destination);
    EXPECT_EQ(ReadDestination(), bytes);
    EXPECT_EQ(console.text, "");
}

TEST_F(BlitMesaTest, AMaterialBlitDrawsTheSourceThroughTheMaterialsShader)
{
    if (Stopped())
        return;
    GLESConsoleCapture console;
    std::vector<uint8_t> bytes;
    Texture2D* source = MakeSource(bytes);
    RenderTexture* destination = MakeDestination();
    Material* material = Material::CreateMaterial(MakeInvertShader(), 0);
    // Listed after its shader, which MakeInvertShader has already added, so the reverse deletion
    // removes the material first.
    m_Objects.push_back(material);
    ASSERT_NE(GetScriptingDrawingServices().blitWithMaterial, nullptr);
    GetScriptingDrawingServices().blitWithMaterial(source, destination, 0, material, -1, true, Vector2f(1, 1), Vector2f(0, 0));
    std::vector<uint8_t> inverted(bytes.size());
    // The shader's 1 - c on a stored byte b is (255 - b) / 255, so the first byte, 7, becomes 248.
    // Alpha is inverted too, so all four channels prove that the material's shader ran and not the
    // plain copy.
    for (size_t i = 0; i < bytes.size(); ++i)
        inverted[i] = static_cast<uint8_t>(255 - bytes[i]);
    EXPECT_EQ(ReadDestination(), inverted);
    EXPECT_EQ(console.text, "");
}

// Custom render textures initialised by the manager: one cleared to its
// colour, one drawn from a texture through the made "Hidden/BlitCopy".
TEST_F(BlitMesaTest, CustomRenderTexturesInitialiseFromAColourOrFromATexture)
{
    if (Stopped())
        return;
    GLESConsoleCapture console;
    std::vector<uint8_t> bytes;
    Texture2D* source = MakeSource(bytes);
    // The manager is created before the custom textures and destroyed after them, so it is there
    // for their whole life.
    CustomRenderTextureManager::Create();
    // These textures are not added to m_Objects: they have to be gone before the manager is
    // destroyed at the end of the test, which is earlier than tear-down.
    auto makeCustom = [](const char* name)
    {
        CustomRenderTexture* texture = CreateObjectFromCode<CustomRenderTexture>();
        texture->SetName(name);
        texture->SetWidth(kBlitSize);
        texture->SetHeight(kBlitSize);
        texture->SetDepthFormat(0);
        return texture;
    };
    CustomRenderTexture* colored = makeCustom("Colored");
    colored->SetInitializationColor(ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f));
    // Just records the wish. Neither texture is filled until the manager's Update below, which
    // handles both in one go.
    colored->RequestInitialize();
    CustomRenderTexture* copied = makeCustom("Copied");
    copied->SetInitializationTexture(source);
    copied->RequestInitialize();
    GetCustomRenderTextureManager()->Update(true);
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr) << "the back buffer is active again";

    // The update left the back buffer active, so each texture has to be made active before it can
    // be read.
    RenderTexture::SetActive(colored);
    std::vector<uint8_t> magenta;
    for (int i = 0; i < kBlitSize * kBlitSize; ++i)
        magenta.insert(magenta.end(), {255, 0, 255, 255});
    EXPECT_EQ(ReadDestination(), magenta);
    RenderTexture::SetActive(copied);
    EXPECT_EQ(ReadDestination(), bytes);
    EXPECT_EQ(console.text, "");
    // The second texture is still the active target and is about to be deleted.
    RenderTexture::ResetActiveToBackBuffer();
    Object::DeleteInstance(colored);
    Object::DeleteInstance(copied);
    CustomRenderTextureManager::Destroy();
}
} // namespace

namespace
{
// The camera recording's copy keeps the image's shape: a frame twice as wide
// (relative to the image) shows the image in its middle half, black beside.
TEST_F(BlitMesaTest, TheRecordingCopyFitsTheImageIntoAFrameOfAnotherShape)
{
    if (Stopped())
        return;
    GLESConsoleCapture console;
    Texture2D* source = CreateObjectFromCode<Texture2D>();
    m_Objects.push_back(source);
    ASSERT_TRUE(source->InitTexture(kBlitSize, kBlitSize, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
    source->SetFilterMode(0);
    ImageView view;
    ASSERT_TRUE(source->GetWritableImageReference(view, 0, 0));
    const uint8_t red[4] = {255, 0, 0, 255};
    const uint8_t blue[4] = {0, 0, 255, 255};
    const uint8_t black[4] = {0, 0, 0, 255};
    // Two plain halves, so an image that is stretched, shifted or mirrored puts a colour in the
    // wrong column.
    for (int y = 0; y < kBlitSize; ++y)
        for (int x = 0; x < kBlitSize; ++x)
            std::memcpy(view.GetRow(y) + x * 4, x < kBlitSize / 2 ? red : blue, 4);
    source->UploadTexture(false);
    Shader* shader = GetScriptMapper().FindShader(ContentNames::kRecordingCameraCopyShader);
    ASSERT_NE(shader, nullptr);
    Material* material = Material::CreateMaterial(shader, 0);
    m_Objects.push_back(material);
    // A scale of 2 across and 1 down, about the centre. The four pixel centres 0.125, 0.375, 0.625
    // and 0.875 fall at -0.25, 0.25, 0.75 and 1.25 of the image: outside, red half, blue half,
    // outside. Both inner samples lie on a texel edge, but the texels on either side have the same
    // colour, so rounding cannot change the result.
    material->SetColor(FastPropertyName("_FrameScale"), ColorRGBAf(2, 1, 0, 0));
    RenderTexture* destination = MakeDestination();
    GetScriptingDrawingServices().blitWithMaterial(source, destination, 0, material, -1, true, Vector2f(1, 1), Vector2f(0, 0));
    std::vector<uint8_t> expected;
    // No column depends on the row, as the vertical scale is 1.
    for (int y = 0; y < kBlitSize; ++y)
        for (const uint8_t* pixel : {black, red, blue, black})
            expected.insert(expected.end(), pixel, pixel + 4);
    EXPECT_EQ(ReadDestination(), expected);
    EXPECT_EQ(console.text, "");
}
} // namespace

namespace
{
// The webcam preview's material shows the camera's image upright: unmirrored
// first, then turned clockwise by the camera's angle. The source's quarters
// are four colours; each case names the quarter each corner of the target
// shows (rows from the bottom, as the texture holds them).
TEST_F(BlitMesaTest, TheWebcamPreviewTurnsAndUnmirrorsTheCameraImage)
{
    if (Stopped())
        return;
    GLESConsoleCapture console;
    // The order matters: the values index `colors`, and the fill below computes them as 0 or 2 for
    // the half in y plus 0 or 1 for the half in x. The texel at x = 3, y = 0 gets 0 + 1, the
    // bottom right colour.
    enum Quarter { kBottomLeft, kBottomRight, kTopLeft, kTopRight };
    const uint8_t colors[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    Texture2D* source = CreateObjectFromCode<Texture2D>();
    m_Objects.push_back(source);
    ASSERT_TRUE(source->InitTexture(kBlitSize, kBlitSize, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
    source->SetFilterMode(0);
    ImageView view;
    ASSERT_TRUE(source->GetWritableImageReference(view, 0, 0));
    constexpr int kHalf = kBlitSize / 2;
    for (int y = 0; y < kBlitSize; ++y)
        for (int x = 0; x < kBlitSize; ++x)
            std::memcpy(view.GetRow(y) + x * 4, colors[(y < kHalf ? 0 : 2) + (x < kHalf ? 0 : 1)], 4);
    source->UploadTexture(false);
    Shader* shader = GetScriptMapper().FindShader("Hidden/Recording/WebcamPreview");
    ASSERT_NE(shader, nullptr);
    Material* material = Material::CreateMaterial(shader, 0);
    m_Objects.push_back(material);
    RenderTexture* destination = MakeDestination();

    // One setting of the material and the source quarter expected in each corner of the target.
    struct Case
    {
        int degrees;
        float mirror;
        Quarter bottomLeft, bottomRight, topLeft, topRight;
    };
    // At 90 degrees clockwise the source's bottom right quarter moves to the bottom left corner,
    // as the second row says. A mirror of -1 swaps top and bottom. The last row fixes the order of
    // the two steps: flipping first and then turning brings the top right quarter to the bottom
    // left, while turning first would leave the bottom left quarter there.
    const Case cases[] = {
        {0, 1, kBottomLeft, kBottomRight, kTopLeft, kTopRight},
        {90, 1, kBottomRight, kTopRight, kBottomLeft, kTopLeft},
        {180, 1, kTopRight, kTopLeft, kBottomRight, kBottomLeft},
        {270, 1, kTopLeft, kBottomLeft, kTopRight, kBottomRight},
        {0, -1, kTopLeft, kTopRight, kBottomLeft, kBottomRight},
        {90, -1, kTopRight, kBottomRight, kTopLeft, kBottomLeft},
    };
    const auto pixel = [](const std::vector<uint8_t>& pixels, int x, int y)
    { return std::vector<uint8_t>(pixels.begin() + (y * kBlitSize + x) * 4, pixels.begin() + (y * kBlitSize + x + 1) * 4); };
    const auto color = [&colors](Quarter quarter) { return std::vector<uint8_t>(colors[quarter], colors[quarter] + 4); };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.degrees) + (c.mirror < 0 ? " degrees, mirrored" : " degrees"));
        // The material takes radians, so 90 degrees becomes about 1.5708.
        material->SetFloat(FastPropertyName("_Rotation"), static_cast<float>(c.degrees) * 3.1415927f / 180.0f);
        material->SetFloat(FastPropertyName("_Mirror"), c.mirror);
        GetScriptingDrawingServices().blitWithMaterial(source, destination, 0, material, -1, true, Vector2f(1, 1), Vector2f(0, 0));
        const std::vector<uint8_t> pixels = ReadDestination();
        // The corner pixels are enough, since a quarter is 2 x 2 pixels of one colour. Their
        // centres lie an eighth of the image from the border, well inside a quarter, so the small
        // error of a turn in floating point does not matter.
        EXPECT_EQ(pixel(pixels, 0, 0), color(c.bottomLeft));
        EXPECT_EQ(pixel(pixels, kBlitSize - 1, 0), color(c.bottomRight));
        EXPECT_EQ(pixel(pixels, 0, kBlitSize - 1), color(c.topLeft));
        EXPECT_EQ(pixel(pixels, kBlitSize - 1, kBlitSize - 1), color(c.topRight));
    }

    // At blend 0 (not recording) the image is grey: red gives its luma in
    // every channel.
    material->SetFloat(FastPropertyName("_Rotation"), 0.0f);
    // The material still holds the last case, turned and mirrored, which would put another
    // quarter's colour in the corner read below.
    material->SetFloat(FastPropertyName("_Mirror"), 1.0f);
    material->SetFloat(FastPropertyName("_Blend"), 0.0f);
    GetScriptingDrawingServices().blitWithMaterial(source, destination, 0, material, -1, true, Vector2f(1, 1), Vector2f(0, 0));
    // With no turn and no flip, pixel (0, 0) shows the bottom left quarter, which is red.
    const std::vector<uint8_t> grey = pixel(ReadDestination(), 0, 0);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(grey[channel], 76, 2) << channel;
    EXPECT_EQ(grey[3], 255);
    EXPECT_EQ(console.text, "");
}
} // namespace

namespace
{
// A target that is not square, so that a mix-up of width and height shows. The green rectangle
// leaves 8 columns and 6 rows of background on each side.
constexpr int kStackWidth = 32;
constexpr int kStackHeight = 24;
// StackLoop is installed as a plain function pointer, so it reports through this list: one entry
// for each camera drawn, in drawing order. The test empties it before rendering.
std::vector<int32_t> s_StackTypes;

// The cameras' loop: each clears as told; the second then draws a green
// rectangle (x 8..23, y 6..17).
void StackLoop(Camera& camera, CameraRenderLoop&, int32_t, CullResults&, ShadowCache*)
{
    // Asked for during the drawing, because the stack is current just for that time; -1 records
    // that there was none.
    CameraStackRenderingState* state = GetRenderManager().GetCurrentCameraStack();
    s_StackTypes.push_back(state != nullptr ? state->targetType : -1);
    camera.Clear();
    if (camera.GetClearFlags() != kCameraClearDepthOnly)
        return;
    // The rectangle is position and size: 16 from 8 ends at column 23, 12 from 6 ends at row 17. A
    // clear under a scissor draws it without needing a mesh or a shader.
    GetGfxDevice().SetScissorRect(RectInt(8, 6, 16, 12));
    ClearRenderTarget(kClearTargetColor, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0, nullptr);
    // Left on, the scissor would also cut the later copies down to the rectangle.
    GetGfxDevice().DisableScissor();
}

// The final image effects of the camera being drawn, on the stack's targets.
void StackFinalEffects(CameraRenderLoop& loop)
{
    // The chain returns the texture that now holds the picture, and the camera goes on with that
    // one as its target.
    Camera* camera = GetRenderManager().GetCurrentCamera();
    if (camera != nullptr)
        camera->SetCurrentTargetTexture(RenderImageEffectsFinal(loop.GetImageFilters()));
}

// An image effect copying its source into its destination.
void CopyEffect(Object*, RenderTexture* source, RenderTexture* destination)
{
    // The flag has the blit bind the destination itself, so the effect need not set a target
    // first.
    BlitTexture(*GetGlobalShaderPassContext(), source, destination, 0, Vector2f(1, 1), Vector2f(0, 0), kBlitSetRenderTarget);
}

// Two HDR cameras drawing into one LDR render texture form one camera stack
// of an intermediate texture; the second carries an effect. Its final chain
// brings the intermediate texture, holding both cameras' contents, into the
// target through the effect and the made copy.
TEST_F(BlitMesaTest, BothCamerasOfAnIntermediateStackWithAnEffectEndUpInTheTarget)
{
    Seam<CameraRenderServices>::ScopedOverride cameraRenderServicesSeam;
    if (Stopped())
        return;
    GLESConsoleCapture console;
    const bool ownManager = GetRenderManagerPtr() == nullptr;
    if (ownManager)
    {
        // The hooks go in before the manager they serve is created.
        InstallRenderManagerHooks();
        CreateRenderManager();
    }
    const bool ownPool = GetRenderBufferManager() == nullptr;
    if (ownPool)
        CreateRenderBufferManager();
    cameraRenderServicesSeam->runRenderLoop = &StackLoop;
    cameraRenderServicesSeam->renderFinalImageEffects = &StackFinalEffects;
    GraphicsSettings* graphics = GetGraphicsSettings();
    ASSERT_NE(graphics, nullptr);
    // Clamped so that the index fits the table of tiers whatever the device reports.
    const int tier = std::clamp(GetGraphicsCaps().activeTier, 0, GraphicsSettings::kTierCount - 1);
    // A copy and not a reference, because the next lines change the entry in place and the end of
    // the test writes this value back.
    const TierGraphicsSettings savedTier = graphics->GetTierSettingsAt(tier);
    graphics->GetTierSettingsAt(tier).useHDR = true;
    graphics->GetTierSettingsAt(tier).hdrMode = 1;
    s_StackTypes.clear();
    GetGfxDevice().BeginFrame();

    RenderTexture* target = CreateObjectFromCode<RenderTexture>();
    m_Objects.push_back(target);
    target->SetWidth(kStackWidth);
    target->SetHeight(kStackHeight);
    target->SetSRGBReadWrite(false);
    ASSERT_TRUE(target->Create());
    std::vector<GameObject*> holders;
    // Both cameras share the target and the HDR setting, which lets them form one stack; they
    // differ in their clear flags alone. The camera is fully set up before it joins its object,
    // and it is destroyed with that object, so neither is listed in m_Objects.
    const auto makeCamera = [&](const char* name, uint32_t clearFlags) -> Camera&
    {
        GameObject* holder = CreateGameObject(name, "Transform", nullptr);
        holders.push_back(holder);
        Camera* camera = CreateObjectFromCode<Camera>();
        camera->SetTargetTexture(target);
        camera->SetClearFlags(clearFlags);
        camera->SetBackgroundColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
        camera->SetAllowHDR(true);
        holder->AddComponentInternal(camera);
        return *camera;
    };
    makeCamera("First", kCameraClearSolidColor);
    // Has to draw second. It keeps the first camera's red and adds the green rectangle; in the
    // other order the red clear would wipe the green out.
    Camera& second = makeCamera("Second", kCameraClearDepthOnly);
    ImageFilter effect;
    // The component and the callback together identify the effect, and the same pair removes it at
    // the end.
    effect.component = &second;
    effect.callback = &CopyEffect;
    second.GetRenderLoop()->GetImageFilters().AddImageFilter(effect);
    GetRenderManager().ApplyPendingChanges();
    GetRenderManager().RenderOffscreenCameras();
    // Two entries show that the loop ran once for each camera, and their values that both drew
    // into the intermediate texture and not straight into the target.
    EXPECT_EQ(s_StackTypes, (std::vector<int32_t>{kStackTargetIntermediate, kStackTargetIntermediate}));

    std::vector<uint8_t> pixels(static_cast<size_t>(kStackWidth) * kStackHeight * 4, 0);
    // Rendering need not leave the target active, and the read-back takes whatever is.
    RenderTexture::SetActive(target);
    ASSERT_TRUE(m_Session.device->ReadbackImage(0, 0, kStackWidth, kStackHeight, pixels.data()));
    // Every pixel, the rectangle's edges and the image's border included:
    // each copy on the way samples its texels at their centres.
    int wrong = 0;
    for (int y = 0; y < kStackHeight; ++y)
        for (int x = 0; x < kStackWidth; ++x)
        {
            // Half-open ranges, matching columns 8 to 23 and rows 6 to 17 of the scissored clear.
            const bool inside = x >= 8 && x < 24 && y >= 6 && y < 18;
            const uint8_t* pixel = &pixels[(static_cast<size_t>(y) * kStackWidth + x) * 4];
            const uint8_t expected[4] = {uint8_t(inside ? 0 : 255), uint8_t(inside ? 255 : 0), 0, 255};
            // Counts the wrong pixels, so a broken copy gives one failure with a number and not up
            // to 768 of them.
            wrong += std::memcmp(pixel, expected, 4) != 0;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(GetRenderManager().GetCurrentCameraStack(), nullptr);
    EXPECT_EQ(console.text, "");

    // Removed while the camera it names still exists.
    second.GetRenderLoop()->GetImageFilters().RemoveImageFilter(&second, &CopyEffect);
    for (GameObject* holder : holders)
        DestroyObjectImmediate(holder);
    GetGfxDevice().EndFrame();
    graphics->GetTierSettingsAt(tier) = savedTier;
    // The target is deleted by tear-down and must not be active by then. The pool and the manager
    // follow in the reverse order of their making.
    RenderTexture::ResetActiveToBackBuffer();
    if (ownPool)
        DestroyRenderBufferManager();
    if (ownManager)
        DestroyRenderManager();
}
} // namespace

namespace
{
// An effect callback receives no material, so InvertEffect takes it from here. It must be set
// before a chain runs and is cleared at the end, as tear-down deletes the material.
Material* s_InvertMaterial = nullptr;

// An image effect drawing its source through the inverting material.
void InvertEffect(Object*, RenderTexture* source, RenderTexture* destination)
{
    BlitTextureWithMaterial(*GetGlobalShaderPassContext(), source, destination, 0, *s_InvertMaterial, -1, kBlitSetRenderTarget, -1,
                            Vector2f(1, 1), Vector2f(0, 0));
}

// The effect chain on the device: an inverting effect in place goes through
// a temporary and the made copy back; two of them from one texture into
// another give the source back. Every pixel holds, the colour edge and the
// border included: each filtered copy samples its texels at their centres.
TEST_F(BlitMesaTest, AnInvertingEffectChainMatchesTheInvertedImageExactly)
{
    if (Stopped())
        return;
    GLESConsoleCapture console;
    const bool ownPool = GetRenderBufferManager() == nullptr;
    if (ownPool)
        CreateRenderBufferManager();
    constexpr int kSize = 32;
    Texture2D* source = CreateObjectFromCode<Texture2D>();
    m_Objects.push_back(source);
    ASSERT_TRUE(source->InitTexture(kSize, kSize, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
    source->SetFilterMode(0);
    ImageView view;
    ASSERT_TRUE(source->GetWritableImageReference(view, 0, 0));
    // Red and cyan are each other's inverse and use just 0 and 255, so inverting is exact and
    // swaps the halves. Any blending at the edge between them gives a value in between and is
    // caught.
    const uint8_t flat[2][4] = {{255, 0, 0, 255}, {0, 255, 255, 255}};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            std::memcpy(view.GetRow(y) + x * 4, flat[x < kSize / 2 ? 0 : 1], 4);
    source->UploadTexture(false);
    const auto makeTarget = [&]
    {
        RenderTexture* texture = CreateObjectFromCode<RenderTexture>();
        m_Objects.push_back(texture);
        texture->SetWidth(kSize);
        texture->SetHeight(kSize);
        texture->SetDepthFormat(0);
        EXPECT_TRUE(texture->Create());
        return texture;
    };
    RenderTexture* first = makeTarget();
    RenderTexture* second = makeTarget();
    // The effects read from render textures, so the picture is first brought into one.
    GetScriptingDrawingServices().blit(source, first, 0, true);
    s_InvertMaterial = Material::CreateMaterial(MakeInvertShader(), 0);
    m_Objects.push_back(s_InvertMaterial);
    // The component stays unset in these filters, because InvertEffect ignores its first argument.
    const auto effects = [](int count)
    {
        dynamic_array<ImageFilter> list(kMemTempAlloc);
        for (int i = 0; i < count; ++i)
        {
            ImageFilter filter;
            filter.callback = &InvertEffect;
            list.push_back(filter);
        }
        return list;
    };
    // Counts the pixels of `texture` that differ from the halves inverted
    // (or not).
    const auto wrongPixels = [&](RenderTexture* texture, bool inverted)
    {
        RenderTexture::SetActive(texture);
        std::vector<uint8_t> pixels(kSize * kSize * 4, 0);
        EXPECT_TRUE(m_Session.device->ReadbackImage(0, 0, kSize, kSize, pixels.data()));
        int wrong = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                const uint8_t* colour = flat[x < kSize / 2 ? 0 : 1];
                // Each of the three colour channels adds to the count by itself. Alpha is left
                // out: the shader inverts it as well, while the expected values describe colour
                // alone.
                for (int c = 0; c < 3; ++c)
                    wrong += pixels[(y * kSize + x) * 4 + c] != (inverted ? 255 - colour[c] : colour[c]);
            }
        return wrong;
    };

    // Taken before the first run, so the later comparison counts what the two chains create and
    // nothing older.
    const uint32_t made = GetRenderBufferManager()->GetCreatedCount();
    // Source and destination are the same texture, which a draw cannot read and write at once;
    // hence the temporary. From here on `first` holds the inverted picture, and the next run
    // starts from that.
    ImageFilters::DoRender(*GetGlobalShaderPassContext(), first, first, effects(1));
    EXPECT_EQ(wrongPixels(first, true), 0) << "in place";
    ImageFilters::DoRender(*GetGlobalShaderPassContext(), first, second, effects(2));
    // The left half goes from red to cyan in the first run, then to red and back to cyan in the
    // second, so the expected picture is still the inverted one.
    EXPECT_EQ(wrongPixels(second, true), 0) << "inverted twice, from one texture into another";
    EXPECT_EQ(GetRenderBufferManager()->GetCreatedCount(), made + 1) << "one temporary, taken again by the second run";
    EXPECT_EQ(console.text, "");
    s_InvertMaterial = nullptr;
    RenderTexture::ResetActiveToBackBuffer();
    if (ownPool)
        DestroyRenderBufferManager();
}
} // namespace

namespace
{
// A bilinear copy at one texel per pixel gives every texel back, with clamp
// and with repeat, under the anisotropy the quality levels may force on
// every filtered texture.
TEST_F(BlitMesaTest, ABilinearCopyUnderForcedAnisotropyGivesEveryTexelBack)
{
    if (Stopped())
        return;
    GLESConsoleCapture console;
    // The mode is static to Texture and shared by all textures, so it is put back at the end for
    // the tests that follow.
    const int savedMode = Texture::GetAnisotropicFilteringMode();
    Texture::SetAnisotropicFilteringMode(2, true);
    // The two modes reveal different errors at the border: with clamp a sample off the centre
    // blends the edge texel with itself, with repeat it pulls in the texel from the opposite side.
    for (int wrap : {kTexWrapClamp, kTexWrapRepeat})
    {
        SCOPED_TRACE(wrap == kTexWrapClamp ? "clamp" : "repeat");
        std::vector<uint8_t> bytes;
        Texture2D* source = MakeSource(bytes);
        source->SetFilterMode(kTexFilterBilinear);
        source->SetWrapMode(wrap);
        RenderTexture* destination = MakeDestination();
        GetScriptingDrawingServices().blit(source, destination, 0, true);
        EXPECT_EQ(ReadDestination(), bytes);
        // The render texture, bilinear by default, copied on.
        RenderTexture* again = MakeDestination();
        // Here the source is itself a render target, so the forced setting is checked on that kind
        // of texture too.
        GetScriptingDrawingServices().blit(destination, again, 0, true);
        EXPECT_EQ(ReadDestination(), bytes);
    }
    Texture::SetAnisotropicFilteringMode(savedMode, true);
    EXPECT_EQ(console.text, "");
}
} // namespace

namespace
{
// Plain OpenGL ES on Mesa's context, none of the engine: a 4 x 4 texture of
// distinct bytes drawn bilinearly into a 4 x 4 target, each pixel sampling
// its texel's centre. Returns the largest byte difference from the texels
// at the given maximum anisotropy (-1 when something could not be made).
int RawBilinearCopyDifference(float maxAnisotropy)
{
// Looks each function up by its own name and keeps it in a local of that name, so the code below
// reads as ordinary GL.
#define VELTO_RAW_GL(ret, name, args) const auto name = reinterpret_cast<ret(GL_APIENTRY*) args>(LookupGLProc(#name))
    VELTO_RAW_GL(void, glGenTextures, (GLsizei, GLuint*));
    VELTO_RAW_GL(void, glDeleteTextures, (GLsizei, const GLuint*));
    VELTO_RAW_GL(void, glBindTexture, (GLenum, GLuint));
    VELTO_RAW_GL(void, glTexImage2D, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*));
    VELTO_RAW_GL(void, glTexParameteri, (GLenum, GLenum, GLint));
    VELTO_RAW_GL(void, glTexParameterf, (GLenum, GLenum, GLfloat));
    VELTO_RAW_GL(void, glGenFramebuffers, (GLsizei, GLuint*));
    VELTO_RAW_GL(void, glDeleteFramebuffers, (GLsizei, const GLuint*));
    VELTO_RAW_GL(void, glBindFramebuffer, (GLenum, GLuint));
    VELTO_RAW_GL(void, glFramebufferTexture2D, (GLenum, GLenum, GLenum, GLuint, GLint));
    VELTO_RAW_GL(GLenum, glCheckFramebufferStatus, (GLenum));
    VELTO_RAW_GL(GLuint, glCreateShader, (GLenum));
    VELTO_RAW_GL(void, glShaderSource, (GLuint, GLsizei, const GLchar* const*, const GLint*));
    VELTO_RAW_GL(void, glCompileShader, (GLuint));
    VELTO_RAW_GL(void, glDeleteShader, (GLuint));
    VELTO_RAW_GL(GLuint, glCreateProgram, ());
    VELTO_RAW_GL(void, glAttachShader, (GLuint, GLuint));
    VELTO_RAW_GL(void, glLinkProgram, (GLuint));
    VELTO_RAW_GL(void, glGetProgramiv, (GLuint, GLenum, GLint*));
    VELTO_RAW_GL(void, glUseProgram, (GLuint));
    VELTO_RAW_GL(void, glDeleteProgram, (GLuint));
    VELTO_RAW_GL(void, glGenVertexArrays, (GLsizei, GLuint*));
    VELTO_RAW_GL(void, glDeleteVertexArrays, (GLsizei, const GLuint*));
    VELTO_RAW_GL(void, glBindVertexArray, (GLuint));
    VELTO_RAW_GL(void, glActiveTexture, (GLenum));
    VELTO_RAW_GL(void, glViewport, (GLint, GLint, GLsizei, GLsizei));
    VELTO_RAW_GL(void, glDrawArrays, (GLenum, GLint, GLsizei));
    VELTO_RAW_GL(void, glReadPixels, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*));
    VELTO_RAW_GL(GLenum, glGetError, ());
#undef VELTO_RAW_GL
    constexpr int kSize = 4;
    uint8_t texels[kSize * kSize * 4];
    // The same pattern as in MakeSource, so both measurements work on the same 64 bytes.
    for (int i = 0; i < kSize * kSize * 4; ++i)
        texels[i] = static_cast<uint8_t>(i * 13 + 7);
    // The first is the source, the second the target. The target is set up first, which leaves the
    // source bound to unit 0 for the draw.
    GLuint textures[2] = {0, 0};
    GLuint framebuffer = 0;
    GLuint vertexArray = 0;
    glGenTextures(2, textures);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[1], 0);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // GL's default minifying filter uses mipmaps. With level 0 alone the texture would then be
    // incomplete and would not give its texels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, maxAnisotropy);
    // One triangle over the target; each pixel samples at its own centre.
    const char* vertexText =
        "#version 300 es\n"
        "void main() { gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0); }\n";
    // The position of a fragment is its pixel's centre: 0.5 / 4 = 0.125 is also the centre of
    // texel 0. There the bilinear weights are 1 for that texel and 0 for its neighbours, so an
    // exact filter returns the stored byte.
    const char* fragmentText = "#version 300 es\nprecision highp float;\nuniform sampler2D tex;\nout vec4 color;\n"
                               "void main() { color = texture(tex, gl_FragCoord.xy / 4.0); }\n";
    const GLuint vertex = glCreateShader(GL_VERTEX_SHADER);
    const GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(vertex, 1, &vertexText, nullptr);
    glShaderSource(fragment, 1, &fragmentText, nullptr);
    glCompileShader(vertex);
    glCompileShader(fragment);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // Stays at -1 if the program does not link, which includes shaders that did not compile, or if
    // the framebuffer is not complete.
    int worst = -1;
    if (linked != 0 && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    {
        // The sampler is never set and so keeps its initial value 0, the unit the source is bound
        // to.
        glUseProgram(program);
        glGenVertexArrays(1, &vertexArray);
        glBindVertexArray(vertexArray);
        glViewport(0, 0, kSize, kSize);
        // The vertex numbers give (-1, -1), (3, -1) and (-1, 3), a triangle containing the whole
        // target. It takes no attributes, so the vertex array stays empty.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        uint8_t pixels[kSize * kSize * 4] = {};
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        worst = 0;
        for (int i = 0; i < kSize * kSize * 4; ++i)
            worst = std::max(worst, std::abs(int(pixels[i]) - int(texels[i])));
        // Also picks up errors raised by the calls before the draw, such as a refused parameter; a
        // difference measured after one of those says nothing.
        if (glGetError() != GL_NO_ERROR)
            worst = -1;
    }
    // Everything is unbound before it is deleted, and this part runs after a failure too: GL
    // ignores the name 0, which the vertex array keeps if the draw was never reached.
    glBindVertexArray(0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(2, textures);
    return worst;
}

// Built on the GL context suite and not on the fixture above, so no data folder or blit service
// stands between the test and the driver.
class MesaAnisotropicSamplingTest : public MesaGLSuite<MesaAnisotropicSamplingTest>
{
};

// Why the device offers the software rasteriser no anisotropy: the driver
// itself, with no engine in between, gives the texel back from a bilinear
// sample at its centre, but with any anisotropy above 1 it blends in the
// neighbours (a fifth or more of them). While it does, the device made on
// it must report no anisotropic filtering, so that a quality level forcing
// anisotropy leaves the filtered copies exact.
TEST_F(MesaAnisotropicSamplingTest, TheDriverBlendsNeighboursUnderAnisotropySoTheDeviceOffersNone)
{
    if (Stopped())
        return;
    // The baseline: it fails both for a blended result and for the -1 of a failed set-up, so the
    // second measurement differs from this one in the anisotropy alone.
    EXPECT_EQ(RawBilinearCopyDifference(1.0f), 0);
    const int anisotropic = RawBilinearCopyDifference(16.0f);
    ASSERT_GE(anisotropic, 0);
    // Started after both raw measurements, so the engine has not yet changed any GL state when
    // they are taken.
    MesaGLESDeviceSession session;
    ASSERT_TRUE(session.Start());
    // The demand on the device depends on what was measured: a driver that samples exactly under
    // anisotropy may have it offered.
    if (anisotropic > 0)
    {
        EXPECT_FALSE(GetGraphicsCaps().hasAnisoFilter) << "the driver blends " << anisotropic << " of 255 under anisotropy";
        EXPECT_EQ(GetGraphicsCaps().maxAnisoLevel, 1);
    }
    session.Stop();
}
} // namespace
