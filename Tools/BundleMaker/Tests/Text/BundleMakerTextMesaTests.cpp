#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Cast.h"
#include "Modules/TextRendering/CachedTextMeshGenerator.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/GUIText.h"
#include "Modules/TextRendering/Public/TextMesh.h"
#include "Modules/TextRendering/TextRenderingServices.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLESDeviceTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/ReferenceImageTestSupport.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentMakeTestSupport.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetServices.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/EngineAssemblies/EngineAssemblies.h"
#include "ScriptingApi/TextRendering/Font.h"
#include "ScriptingApi/UI/CanvasUpdateRegistry.h"
#include "ScriptingApi/UI/Text.h"
#include "Tools/BundleMaker/BundleMakerStartup.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"
#include "Tools/BundleMaker/Tests/CanvasMesaTestSupport.h"

// One line of text drawn by each of the three text roads (a pixel-correct GUI
// text, a UI text on an overlay canvas, a text mesh under an orthographic
// camera) through the OpenGL ES device on Mesa's software driver with the
// made built-in font, each held against the line FreeType draws here from the
// same font file and against a reference image beside this file. The managed
// runtime started here stays for the process, which is why these tests have
// an executable of their own.
namespace
{
constexpr int kTextFrameWidth = 100;
constexpr int kTextFrameHeight = 40;
constexpr const char kTextLine[] = "Hg 42";
constexpr int kTextSize = 24;
// The layout box's top-left corner, in pixels from the top-left.
constexpr int kBoxLeft = 4;
constexpr int kBoxTop = 4;
constexpr int kLevelTolerance = 2;
constexpr const char kFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// How far below the box's top the line's baseline lies.
enum class Baseline
{
    // The font's ascent at the size, rounded to a whole pixel: the layouts
    // that round to pixels (GUI texts, UI texts).
    kRoundedAscent,
    // The ascent as it is: a text mesh's layout keeps distances unrounded.
    kAscent,
};

// The line as FreeType draws it, unhinted: each glyph's coverage at its pen
// (advances rounded to whole pixels), white over black, RGBA rows from the
// top. A baseline between two pixel rows spreads each coverage row over the
// two rows it straddles in proportion, as the glyph's image sampled linearly
// at that height is.
std::vector<uint8_t> DrawReferenceLine(Baseline kind)
{
    std::vector<uint8_t> image(static_cast<size_t>(kTextFrameWidth) * kTextFrameHeight * 4, 0);
    for (size_t at = 3; at < image.size(); at += 4)
        image[at] = 255;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return {};
    if (FT_New_Face(library, kFontFile, 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, kTextSize) != 0)
    {
        FT_Done_FreeType(library);
        return {};
    }
    const double ascent = static_cast<double>(face->ascender) * kTextSize / face->units_per_EM;
    const double baseline = kBoxTop + (kind == Baseline::kRoundedAscent ? std::round(ascent) : ascent);
    const int baselineRow = static_cast<int>(std::floor(baseline));
    const double below = baseline - baselineRow;
    int pen = kBoxLeft;
    for (const char* c = kTextLine; *c != '\0'; ++c)
    {
        if (FT_Load_Char(face, static_cast<FT_ULong>(*c), FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        const auto coverage = [&bitmap](int row, unsigned column)
        {
            if (row < 0 || row >= static_cast<int>(bitmap.rows))
                return 0.0;
            return static_cast<double>(bitmap.buffer[static_cast<unsigned>(row) * static_cast<unsigned>(bitmap.pitch) + column]);
        };
        // Pixel row y takes the part of coverage row r above it and of r - 1.
        const int firstRow = baselineRow - glyph->bitmap_top;
        for (int y = firstRow; y <= firstRow + static_cast<int>(bitmap.rows); ++y)
            for (unsigned column = 0; column < bitmap.width; ++column)
            {
                const int x = pen + glyph->bitmap_left + static_cast<int>(column);
                if (x < 0 || y < 0 || x >= kTextFrameWidth || y >= kTextFrameHeight)
                    continue;
                const int row = y - firstRow;
                const double value = (1.0 - below) * coverage(row, column) + below * coverage(row - 1, column);
                uint8_t* pixel = image.data() + (static_cast<size_t>(y) * kTextFrameWidth + x) * 4;
                for (int channel = 0; channel < 3; ++channel)
                    pixel[channel] = std::max(pixel[channel], static_cast<uint8_t>(std::lround(value)));
            }
        pen += static_cast<int>(std::lround(glyph->advance.x / 64.0));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return image;
}

// Every colour channel of every pixel within the tolerance; on a mismatch
// both images are written to the working directory.
void ExpectMatchesReferenceLine(const std::vector<uint8_t>& topFirst, const std::vector<uint8_t>& reference, const std::string& name)
{
    ASSERT_EQ(topFirst.size(), reference.size());
    int worst = 0, worstX = 0, worstY = 0, off = 0;
    for (size_t at = 0; at < topFirst.size(); at += 4)
    {
        int pixelWorst = 0;
        for (int channel = 0; channel < 3; ++channel)
            pixelWorst = std::max(pixelWorst, std::abs(static_cast<int>(topFirst[at + channel]) - static_cast<int>(reference[at + channel])));
        off += pixelWorst > kLevelTolerance;
        if (pixelWorst > worst)
        {
            worst = pixelWorst;
            worstX = static_cast<int>(at / 4) % kTextFrameWidth;
            worstY = static_cast<int>(at / 4) / kTextFrameWidth;
        }
    }
    EXPECT_LE(worst, kLevelTolerance) << name << ": " << off << " pixels off, worst " << worst << " at (" << worstX << ", " << worstY << ")";
    if (worst > kLevelTolerance)
    {
        ReferenceImages::WritePng(name + "-frame.png", topFirst, kTextFrameWidth, kTextFrameHeight);
        ReferenceImages::WritePng(name + "-reference.png", reference, kTextFrameWidth, kTextFrameHeight);
        std::printf("wrote %s-frame.png and %s-reference.png\n", name.c_str(), name.c_str());
    }
}

void ExpectMatchesReferenceImage(const std::vector<uint8_t>& topFirst, const std::string& name)
{
    ReferenceImages::ExpectMatchesReference(topFirst, kTextFrameWidth, kTextFrameHeight,
                                            std::string(VELTO_TESTS_SOURCE_DIR) + "/" + name + ".png", name);
}

class TextMesaTest : public BundleMakerTest
{
    Seam<ShaderAssetServices>::ScopedOverride m_ShaderAssetServicesSeam;
    Seam<TextRendering::TextRenderingServices>::ScopedOverride m_TextRenderingServicesSeam;

protected:
    static void SetUpTestSuite() { s_HaveMesaContext = OpenMesaGLContext(); }
    static void TearDownTestSuite() { CloseMesaGLContext(); }

    static bool QueryDisplay(int* width, int* height)
    {
        *width = kTextFrameWidth;
        *height = kTextFrameHeight;
        return true;
    }

    void SetUp() override
    {
        BundleMakerTest::SetUp();
        if (!s_HaveMesaContext)
            GTEST_SKIP() << "no EGL display";
        ASSERT_TRUE(MakeMasterGLContextCurrent());
        // The engine's assemblies, listed in the made script manager and
        // loaded by it when it is read with the runtime started.
        static const std::vector<managed::AssemblyRegistration> s_Assemblies = VeltoEngine::EngineAssembliesWith({});
        SetScriptingAssemblyRegistrationList(s_Assemblies.data(), s_Assemblies.size());
        std::string reason;
        ASSERT_TRUE(StartBundleMakerScripting(reason)) << reason;
        static const bool s_CallsRegistered = (RegisterEngineNativeCalls(), true);
        (void)s_CallsRegistered;
        // The renderer class hooks the player runs when the engine
        // initialises: a mesh renderer's world matrix follows its transform.
        static const bool s_RenderersHooked = []
        {
            Renderer::InitializeClass();
            MeshRenderer::InitializeClass();
            return true;
        }();
        (void)s_RenderersHooked;
        Make(MakeCubeDataFolderDescription());
        // The device exists before the shaders load, as in the player.
        ASSERT_TRUE(m_Session.Start());
        m_Device = m_Session.device;
        // The mesh class's hooks as the player installs them: meshes upload,
        // and the device has the dynamic vertex buffer a cached layout's
        // first draw goes through.
        Mesh::InitializeClass();
        // The layout cache draws its quads in the static text format.
        ResolveStaticVertexFormats();
        ASSERT_FALSE(m_Manager->LoadFileCompletely("globalgamemanagers"));
        MonoManager* scripts = LoadAt<MonoManager>("globalgamemanagers", kMonoManagerSlot + 1);
        ASSERT_NE(scripts, nullptr);
        SetManagerInSlot(kMonoManagerSlot, scripts);
        for (const char* file : {"globalgamemanagers.assets", "velto default resources"})
            ASSERT_FALSE(m_Manager->LoadFileCompletely(file)) << file;
        m_TextRenderingServicesSeam.Install(nullptr);
        m_Stage.Begin(&QueryDisplay);
        SetIsWorldPlaying(true);
        m_Font = LoadAt<TextRendering::Font>("velto default resources", 10102);
        ASSERT_NE(m_Font, nullptr);
        m_FontMaterial = LoadAt<Material>("velto default resources", 10100);
        ASSERT_NE(m_FontMaterial, nullptr);
        // The made quality settings force anisotropic filtering, which the
        // software rasteriser applies even at one texel per pixel, blending
        // each glyph texel with its neighbours; the comparison is of the
        // layout and the coverage, so the font texture is sampled plainly.
        Texture* fontTexture = m_Font->GetTexture();
        ASSERT_NE(fontTexture, nullptr);
        fontTexture->SetAnisoLevel(0);
        fontTexture->ApplySettings();
        m_Started = true;
    }
    void TearDown() override
    {
        if (m_Started)
        {
            for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
                DestroyObjectImmediate(*it);
            SetIsWorldPlaying(false);
            m_Stage.End();
            SetManagerInSlot(kMonoManagerSlot, nullptr);
            // The layouts' buffers and the shaders' programs go while their
            // device still exists.
            TextRendering::ClearCachedTextGenerators();
            UnloadEverythingLoaded();
            Shader::CleanupClass();
            m_ShaderAssetServicesSeam.Install(nullptr);
            ClearStaticVertexFormats();
            // The device takes its dynamic vertex buffer with it while the
            // mesh class's hooks are still installed.
            m_Session.Stop();
            Mesh::CleanupClass();
        }
        BundleMakerTest::TearDown();
    }
    bool Stopped() const { return IsSkipped() || HasFatalFailure(); }

    GameObject& Track(GameObject* gameObject)
    {
        m_GameObjects.push_back(gameObject);
        return *gameObject;
    }
    template <class T> managed::Ref<T> Shell(Object* native) { return managed::As<T>(GetOrCreateScriptingWrapper(native).Get()); }

    // The target bound and cleared to opaque black.
    void BeginFrame()
    {
        if (m_Color == nullptr)
        {
            m_Color = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), kTextFrameWidth, kTextFrameHeight, 1, 1, kTexDim2D,
                                                         kFormatRGBA8_UNorm, 0);
            m_Depth = m_Device->CreateRenderDepthSurface(TextureID(), kTextFrameWidth, kTextFrameHeight, 1, 1, kTexDim2D,
                                                         kFormatD24_UNorm_S8_UInt, 0);
        }
        RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
        binding.color[0] = m_Color;
        binding.colorCount = 1;
        binding.depth = m_Depth;
        m_Device->SetRenderTargets(binding);
        m_Device->SetViewport(RectInt(0, 0, kTextFrameWidth, kTextFrameHeight));
        m_Device->Clear(7, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    }
    // RGBA rows from the top.
    std::vector<uint8_t> ReadFrame()
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(kTextFrameWidth) * kTextFrameHeight * 4, 0);
        EXPECT_TRUE(m_Device->ReadbackImage(0, 0, kTextFrameWidth, kTextFrameHeight, pixels.data()));
        return ReferenceImages::FlipRows(pixels, kTextFrameWidth, kTextFrameHeight);
    }
    void EndFrames()
    {
        if (m_Color != nullptr)
            m_Device->DestroyRenderSurface(m_Color);
        if (m_Depth != nullptr)
            m_Device->DestroyRenderSurface(m_Depth);
        m_Color = m_Depth = nullptr;
    }

    // Two frames of the same text: the first drawn through the device's
    // dynamic vertex buffer, the second from the layout's own buffers.
    std::vector<std::vector<uint8_t>> DrawWithGUIText()
    {
        GameObject& object = Track(CreateGameObject("GUI Text", "Transform", "GUIText", nullptr));
        GUIText& text = *object.QueryComponent<GUIText>();
        text.m_Text = kTextLine;
        text.m_Font = m_Font;
        text.m_FontSize = kTextSize;
        text.m_PixelCorrect = true;
        // Pixels from the bottom-left corner: the box's top-left.
        text.m_PixelOffset = Vector2f(kBoxLeft, kTextFrameHeight - kBoxTop);
        EXPECT_EQ(text.GetFontAndMaterial().second, m_FontMaterial);
        ShaderPassContext passContext(kMemShader);
        std::vector<std::vector<uint8_t>> frames;
        for (int frame = 0; frame < 2; ++frame)
        {
            BeginFrame();
            text.RenderGUIElement(Rectf(0, 0, kTextFrameWidth, kTextFrameHeight), passContext);
            frames.push_back(ReadFrame());
        }
        const dynamic_array<TextRendering::CachedTextMeshGenerator*>& layouts = TextRendering::GetTextMeshGeneratorCache();
        EXPECT_EQ(layouts.size(), 1u);
        if (!layouts.empty())
        {
            EXPECT_NE(layouts[0]->vertexBuffer, nullptr) << "the second frame is drawn from the layout's own buffers";
        }
        return frames;
    }

    std::vector<uint8_t> DrawWithUIText()
    {
        namespace ve = VeltoEngine;
        // The canvas fills the display before the text is placed in it.
        ve::UI::CanvasUpdateRegistry::get_instance();
        GameObject& root = Track(CreateGameObject("Canvas", "RectTransform", nullptr));
        Canvas& canvas = *static_cast<Canvas*>(AddComponentByName(root, "Canvas", nullptr));
        canvas.SetRenderMode(Canvas::kScreenSpaceOverlay);
        const PlayerServices& hooks = GetPlayerServices();
        EXPECT_NE(GetCanvasManager(), nullptr);
        EXPECT_NE(hooks.drawOverlay, nullptr);
        if (GetCanvasManager() == nullptr || hooks.drawOverlay == nullptr)
            return {};
        UpdateCanvasRectTransformsSystem();

        // The text's box: its top-left corner at the canvas's, moved in.
        GameObject* textObject = CreateGameObject("Text", "RectTransform", "CanvasRenderer", nullptr);
        textObject->GetTransform().SetParent(&root.GetTransform(), kLocalPositionStays);
        managed::Ref<ve::RectTransform> rect = Shell<ve::RectTransform>(&textObject->GetTransform());
        rect->set_anchorMin(ve::Vector2(0, 1));
        rect->set_anchorMax(ve::Vector2(0, 1));
        rect->set_pivot(ve::Vector2(0, 1));
        rect->set_anchoredPosition(ve::Vector2(kBoxLeft, -kBoxTop));
        rect->set_sizeDelta(ve::Vector2(kTextFrameWidth - 2 * kBoxLeft, kTextFrameHeight - 2 * kBoxTop));
        MonoBehaviour& behaviour = AddScriptComponentForTests(*textObject, ve::UI::Text::StaticClass());
        managed::Ref<ve::UI::Text> text = Shell<ve::UI::Text>(&behaviour);
        text->set_font(Shell<ve::Font>(m_Font).Get());
        text->set_fontSize(kTextSize);
        text->set_text(managed::String::Create(kTextLine).Get());

        // The frame's canvas systems and overlay hook as the player calls them.
        BeginFrame();
        UpdateCanvasRectTransformsSystem();
        UpdateCanvasesSystem();
        hooks.drawOverlay(0);
        EXPECT_EQ(canvas.GetScaleFactor(), 1.0f);
        EXPECT_EQ(text->get_cachedTextGenerator()->get_verts()->GetCount(), 6 * 4) << "a quad per character and one for the end";
        return ReadFrame();
    }

    std::vector<uint8_t> DrawWithTextMesh()
    {
        GameObject& object = Track(CreateGameObject("Text Mesh", "Transform", "MeshRenderer", "TextMesh", nullptr));
        TextMesh& text = *object.QueryComponent<TextMesh>();
        text.m_Font = m_Font;
        text.m_FontSize = kTextSize;
        // One layout unit to one world unit; the text's origin is its box's
        // top-left (anchor upper left).
        text.m_CharacterSize = 1.0f / m_Font->GetImpl().m_PixelScale;
        text.SetText(kTextLine);
        text.AttachToMeshRenderer();
        MeshRenderer& renderer = *object.QueryComponent<MeshRenderer>();
        EXPECT_EQ(renderer.GetMaterialCount(), 1);
        Material* material = PPtr<Material>::FromInstanceID(renderer.GetMaterial(0)).Get();
        EXPECT_EQ(material, m_FontMaterial) << "the font's material in the renderer's empty slot";

        // One world unit to one pixel, the world's origin at the target's
        // top-left corner and the text at its box's pixel.
        GameObject& cameraObject = Track(CreateGameObject("Camera", "Transform", "Camera", nullptr));
        Camera& camera = *cameraObject.QueryComponent<Camera>();
        camera.SetOrthographic(true);
        camera.SetOrthographicSize(kTextFrameHeight / 2.0f);
        camera.SetAspect(static_cast<float>(kTextFrameWidth) / kTextFrameHeight);
        cameraObject.GetTransform().SetPosition(Vector3f(kTextFrameWidth / 2.0f, -kTextFrameHeight / 2.0f, -10.0f));
        const Vector3f boxCorner(kBoxLeft, -kBoxTop, 0);
        object.GetTransform().SetPosition(boxCorner);

        // The frame's renderer update, then the renderer's node prepared
        // and drawn with the camera's matrices.
        GetRendererTypeUpdates().UpdateAll(nullptr);
        RenderNodeQueue queue(kMemRenderer);
        queue.GetNodes().resize_uninitialized(1);
        PrepareRenderNodesData data;
        PrepareRenderNodesContext context(queue, &data);
        const int32_t entry = renderer.GetRendererSceneHandle();
        context.indices = &entry;
        context.end = 1;
        context.sceneNodes = GetRendererScene().GetNodes();
        PrepareMeshRendererNodes(context);
        EXPECT_EQ(context.outputIndex, 1);
        if (context.outputIndex != 1 || material == nullptr)
            return {};
        EXPECT_EQ(queue.GetNode(0).worldMatrix.GetPosition(), boxCorner) << "the renderer follows its transform";

        BeginFrame();
        m_Device->SetProjectionMatrix(camera.GetProjectionMatrix());
        m_Device->SetViewMatrix(camera.GetWorldToCameraMatrix());
        ShaderPassContext passContext(kMemShader);
        const uint32_t channels = material->SetPass(0, passContext);
        EXPECT_NE(channels, 0xFFFFFFFFu);
        queue.GetNode(0).drawCallback(queue, 0, channels, 0);
        std::vector<uint8_t> frame = ReadFrame();
        queue.Clear(false);
        return frame;
    }

    static inline bool s_HaveMesaContext = false;
    MesaGLESDeviceSession m_Session;
    GfxDeviceGLES* m_Device = nullptr;
    bool m_Started = false;
    MesaCanvasFrameStage m_Stage;
    TextRendering::Font* m_Font = nullptr;
    Material* m_FontMaterial = nullptr;
    RenderSurfaceBase* m_Color = nullptr;
    RenderSurfaceBase* m_Depth = nullptr;
    std::vector<GameObject*> m_GameObjects;
};

TEST_F(TextMesaTest, EachTextRoadDrawsTheLineAsFreeTypeDoes)
{
    if (Stopped())
        return;
    GLESConsoleCapture console;
    const std::vector<uint8_t> onWholePixels = DrawReferenceLine(Baseline::kRoundedAscent);
    ASSERT_FALSE(onWholePixels.empty()) << kFontFile;
    const std::vector<uint8_t> atTheAscent = DrawReferenceLine(Baseline::kAscent);
    ASSERT_EQ(m_Font->GetImpl().m_FontNames, std::vector<core::string>{"DejaVu Sans"});

    const std::vector<std::vector<uint8_t>> gui = DrawWithGUIText();
    ASSERT_EQ(gui.size(), 2u);
    ExpectMatchesReferenceLine(gui[0], onWholePixels, "TextMesaTests-GUIText");
    ExpectMatchesReferenceLine(gui[1], onWholePixels, "TextMesaTests-GUIText-Buffered");
    const std::vector<uint8_t> ui = DrawWithUIText();
    ExpectMatchesReferenceLine(ui, onWholePixels, "TextMesaTests-UIText");
    const std::vector<uint8_t> mesh = DrawWithTextMesh();
    ExpectMatchesReferenceLine(mesh, atTheAscent, "TextMesaTests-TextMesh");
    EXPECT_EQ(console.text, "");
    EndFrames();

    ExpectMatchesReferenceImage(gui[0], "TextMesaTests-GUIText");
    ExpectMatchesReferenceImage(ui, "TextMesaTests");
    ExpectMatchesReferenceImage(mesh, "TextMesaTests-TextMesh");
}
} // namespace
