#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Cast.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/GUIText.h"
#include "Modules/TextRendering/Public/TextMesh.h"
#include "Modules/TextRendering/TextRenderingServices.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLESDeviceTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/ReferenceImageTestSupport.h"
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
#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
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

// One line of text drawn by each of the three text roads (a pixel-correct GUI
// text, a UI text on an overlay canvas, a text mesh under an orthographic
// camera) through the OpenGL ES device on Mesa's software driver with the
// made built-in font, each held against an image FreeType draws here from
// the same font file. The managed runtime started here stays for the
// process, which is why these tests have an executable of their own.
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

// The line as FreeType draws it, unhinted: each glyph's coverage at its pen
// (advances rounded to whole pixels), the baseline the rounded ascent below
// the box's top; white over black, RGBA rows from the top.
std::vector<uint8_t> DrawReferenceLine()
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
    const int ascent = static_cast<int>(std::lround(static_cast<double>(face->ascender) * kTextSize / face->units_per_EM));
    const int baseline = kBoxTop + ascent;
    int pen = kBoxLeft;
    for (const char* c = kTextLine; *c != '\0'; ++c)
    {
        if (FT_Load_Char(face, static_cast<FT_ULong>(*c), FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned column = 0; column < bitmap.width; ++column)
            {
                const int x = pen + glyph->bitmap_left + static_cast<int>(column);
                const int y = baseline - glyph->bitmap_top + static_cast<int>(row);
                if (x < 0 || y < 0 || x >= kTextFrameWidth || y >= kTextFrameHeight)
                    continue;
                const uint8_t coverage = bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + column];
                uint8_t* pixel = image.data() + (static_cast<size_t>(y) * kTextFrameWidth + x) * 4;
                for (int channel = 0; channel < 3; ++channel)
                    pixel[channel] = std::max(pixel[channel], coverage);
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

class TextMesaTest : public BundleMakerTest
{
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
        static const bool s_CallsRegistered = (RegisterAllNativeCalls(), true);
        (void)s_CallsRegistered;
        Make(MakeDefaultDataFolderDescription());
        ASSERT_TRUE(m_Session.Start());
        m_Device = m_Session.device;
        // The layout cache draws its quads in the static text format.
        ResolveStaticVertexFormats();
        InstallMeshGpuUpload();
        ASSERT_FALSE(m_Manager->LoadFileCompletely("globalgamemanagers"));
        MonoManager* scripts = LoadAt<MonoManager>("globalgamemanagers", kMonoManagerSlot + 1);
        ASSERT_NE(scripts, nullptr);
        SetManagerInSlot(kMonoManagerSlot, scripts);
        for (const char* file : {"globalgamemanagers.assets", "velto default resources"})
            ASSERT_FALSE(m_Manager->LoadFileCompletely(file)) << file;
        m_OwnsPassContext = GetGlobalShaderPassContext() == nullptr;
        if (m_OwnsPassContext)
            CreateGlobalShaderPassContext();
        SetMainDisplaySizeQuery(&QueryDisplay);
        m_OwnsScreen = GetScreenManager() == nullptr;
        if (m_OwnsScreen)
            ScreenManager::Create();
        m_OwnsJobQueues = GetJobQueue() == nullptr;
        if (m_OwnsJobQueues)
            CreateJobQueues(2);
        m_SceneHooks.getActiveSceneHandle = [] { return kDefaultCameraSceneHandle; };
        SetSceneHooks(&m_SceneHooks);
        TextRendering::SetTextRenderingServices(nullptr);
        Canvas::InitializeClass();
        CanvasRenderer::InitializeClass();
        GetMessageHandler().BuildSupportTable();
        SetIsWorldPlaying(true);
        m_Font = LoadAt<TextRendering::Font>("velto default resources", 10102);
        ASSERT_NE(m_Font, nullptr);
        m_FontMaterial = LoadAt<Material>("velto default resources", 10100);
        std::printf("DEBUG aniso %d bias %g\n", m_Font->GetTexture()->GetAnisoLevel(), 0.0);
        if (getenv("DBG_ANISO"))
        {
            m_Font->GetTexture()->SetAnisoLevel(0);
            m_Font->GetTexture()->ApplySettings();
        }
        if (getenv("DBG_POINT"))
        {
            m_Font->GetTexture()->SetFilterMode(0);
            m_Font->GetTexture()->ApplySettings();
        }
        ASSERT_NE(m_FontMaterial, nullptr);
        m_Started = true;
    }
    void TearDown() override
    {
        if (m_Started)
        {
            for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
                DestroyObjectImmediate(*it);
            SetIsWorldPlaying(false);
            UI::ForgetDefaultUIMaterials();
            CanvasRenderer::CleanupClass();
            Canvas::CleanupClass();
            SetSceneHooks(nullptr);
            if (m_OwnsJobQueues)
            {
                ShutdownJobQueues();
                DestroyJobQueues();
            }
            if (m_OwnsScreen)
                ScreenManager::Destroy();
            SetMainDisplaySizeQuery(nullptr);
            if (m_OwnsPassContext)
                DestroyGlobalShaderPassContext();
            SetManagerInSlot(kMonoManagerSlot, nullptr);
            UnloadEverythingLoaded();
            Shader::CleanupClass();
            SetShaderAssetServices(nullptr);
            UninstallMeshGpuUpload();
            ClearStaticVertexFormats();
            m_Session.Stop();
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
        binding.depth = getenv("DBG_NODEPTH") ? nullptr : m_Depth;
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

    std::vector<uint8_t> DrawWithGUIText()
    {
        GameObject& object = Track(CreateGameObject("GUI Text", "Transform", "GUIText", nullptr));
        GUIText& text = *object.QueryComponent<GUIText>();
        text.m_Text = kTextLine;
        text.m_Font = m_Font;
        text.m_Material = getenv("DBG_UI") ? UI::GetDefaultUIMaterial() : m_FontMaterial;
        text.m_FontSize = kTextSize;
        text.m_PixelCorrect = true;
        // Pixels from the bottom-left corner.
        text.m_PixelOffset = Vector2f(kBoxLeft, kTextFrameHeight - kBoxTop);
        BeginFrame();
        ShaderPassContext passContext(kMemShader);
        text.RenderGUIElement(Rectf(0, 0, kTextFrameWidth, kTextFrameHeight), passContext);
        {
            Texture* t = m_FontMaterial->GetTexture(FastPropertyName("_MainTex"));
            std::printf("DEBUG tex %p font %p id %d\n", (void*)t, (void*)m_Font->GetTexture(), 0);
            m_FontMaterial->SetTexture(FastPropertyName("_MainTex"), m_Font->GetTexture());
            m_FontMaterial->SetTextureScaleAndOffset(FastPropertyName("_MainTex"), Vector2f(1, 1), Vector2f(0, 0));
        }
        BeginFrame();
        m_Device->SetWorldMatrix(Matrix4x4f::identity);
        text.RenderGUIElement(Rectf(0, 0, kTextFrameWidth, kTextFrameHeight), passContext);
        {
            const Rectf r = text.GetScreenRect();
            std::printf("DEBUG gui rect %g %g %g %g shader %d passes %d\n", r.x, r.y, r.width, r.height,
                        m_FontMaterial->GetShader() != nullptr && m_FontMaterial->GetShader()->IsSupported(), m_FontMaterial->GetPassCount());
            ShaderPassContext probe(kMemShader);
            std::printf("DEBUG setpass %x\n", m_FontMaterial->SetPass(0, probe));
            const ColorRGBAf c = m_FontMaterial->GetColor(FastPropertyName("_Color"));
            std::printf("DEBUG color %g %g %g %g\n", c.r, c.g, c.b, c.a);
        }
        const std::vector<uint8_t> frame = ReadFrame();
        DestroyObjectImmediate(&object);
        m_GameObjects.pop_back();
        return frame;
    }

    std::vector<uint8_t> DrawWithUIText()
    {
        namespace ve = VeltoEngine;
        ve::UI::CanvasUpdateRegistry::get_instance();
        GameObject& root = Track(CreateGameObject("Canvas", "RectTransform", nullptr));
        Canvas& canvas = *static_cast<Canvas*>(AddComponentByName(root, "Canvas", nullptr));
        canvas.SetRenderMode(Canvas::kScreenSpaceOverlay);
        const PlayerHooks& hooks = GetPlayerHooks();
        hooks.updateCanvasRectTransforms();
        GameObject* textObject = CreateGameObject("Text", "RectTransform", "CanvasRenderer", nullptr);
        textObject->GetTransform().SetParent(&root.GetTransform(), kLocalPositionStays);
        // The box's top-left corner at the canvas's top-left, moved in.
        managed::Ref<ve::RectTransform> rect = Shell<ve::RectTransform>(&textObject->GetTransform());
        rect->set_anchorMin(ve::Vector2(0, 1));
        rect->set_anchorMax(ve::Vector2(0, 1));
        rect->set_pivot(ve::Vector2(0, 1));
        rect->set_anchoredPosition(ve::Vector2(kBoxLeft, -kBoxTop));
        rect->set_sizeDelta(ve::Vector2(kTextFrameWidth - 2 * kBoxLeft, kTextFrameHeight - 2 * kBoxTop));
        MonoBehaviour* behaviour = CreateObjectFromCode<MonoBehaviour>();
        ManagedMonoBehaviourRef& reference = behaviour->GetMonoBehaviourReference();
        const managed::Class* klass = ve::UI::Text::StaticClass();
        reference.SetScriptCache(GetOrCreateScriptCache(klass, nullptr, 0));
        reference.SetInstance(*behaviour, NewScriptingObject(klass).Get());
        textObject->AddComponentInternal(behaviour);
        managed::Ref<ve::UI::Text> text = Shell<ve::UI::Text>(behaviour);
        text->set_font(Shell<ve::Font>(m_Font).Get());
        text->set_fontSize(kTextSize);
        text->set_text(managed::String::Create(kTextLine).Get());
        EXPECT_EQ(canvas.GetScaleFactor(), 1.0f);

        BeginFrame();
        hooks.updateCanvasRectTransforms();
        hooks.updateCanvasesFirst();
        hooks.drawOverlay(0);
        {
            managed::Ref<ve::TextGenerator> generator = text->get_cachedTextGenerator();
            auto verts = generator->get_verts();
            for (int i = 0; i < std::min(8, verts->GetCount()); ++i)
                std::printf("DEBUG v%d %g %g uv %.6f %.6f tex %d x %d mips %d filter %d\n", i, verts->GetItem(i).position.x, verts->GetItem(i).position.y,
                            verts->GetItem(i).uv0.x * 256, verts->GetItem(i).uv0.y * 256, m_Font->GetTexture()->GetDataWidth(), m_Font->GetTexture()->GetDataHeight(), m_Font->GetTexture()->CountMipmaps(), m_Font->GetTexture()->GetFilterMode());
            const ve::Rect r = rect->get_rect();
            std::printf("DEBUG root %g %g size %g %g\n", root.GetTransform().GetPosition().x, root.GetTransform().GetPosition().y,
                        static_cast<RectTransform&>(root.GetTransform()).GetRect().width, static_cast<RectTransform&>(root.GetTransform()).GetRect().height);
            std::printf("DEBUG rect %g %g %g %g pos %g %g\n", r.get_x(), r.get_y(), r.get_width(), r.get_height(),
                        textObject->GetTransform().GetPosition().x, textObject->GetTransform().GetPosition().y);
        }
        return ReadFrame();
    }

    std::vector<uint8_t> DrawWithTextMesh()
    {
        GameObject& object = Track(CreateGameObject("Text Mesh", "Transform", "MeshRenderer", "TextMesh", nullptr));
        TextMesh& text = *object.QueryComponent<TextMesh>();
        text.m_Font = m_Font;
        text.m_FontSize = kTextSize;
        // One layout unit to one world unit.
        text.m_CharacterSize = 1.0f / m_Font->GetImpl().m_PixelScale;
        text.SetText(kTextLine);
        text.ApplyToMesh();
        text.AttachToMeshRenderer();
        MeshRenderer& renderer = *object.QueryComponent<MeshRenderer>();
        EXPECT_EQ(renderer.GetMaterialCount(), 1);

        // One world unit to one pixel; the text's origin (its box's top-left)
        // at the box's pixel.
        GameObject& cameraObject = Track(CreateGameObject("Camera", "Transform", "Camera", nullptr));
        Camera& camera = *cameraObject.QueryComponent<Camera>();
        camera.SetOrthographic(true);
        camera.SetOrthographicSize(kTextFrameHeight / 2.0f);
        camera.SetAspect(static_cast<float>(kTextFrameWidth) / kTextFrameHeight);
        cameraObject.GetTransform().SetPosition(
            Vector3f(kTextFrameWidth / 2.0f - kBoxLeft, kBoxTop - kTextFrameHeight / 2.0f, -10.0f));

        GetRendererTypeUpdates().UpdateRenderer(renderer, nullptr);
        // The frame's transform update, which this test does not run.
        renderer.GetRendererData().transformInfo.worldMatrix = object.GetTransform().GetLocalToWorldMatrix();
        std::printf("DEBUG in scene %d handle %d\n", renderer.IsInScene(), renderer.GetRendererSceneHandle());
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
        {
            const Matrix4x4f& w = queue.GetNode(0).worldMatrix;
            std::printf("DEBUG node world diag %g %g %g t %g %g %g\n", w.Get(0, 0), w.Get(1, 1), w.Get(2, 2), w.Get(0, 3), w.Get(1, 3), w.Get(2, 3));
        }

        BeginFrame();
        m_Device->SetProjectionMatrix(camera.GetProjectionMatrix());
        m_Device->SetViewMatrix(camera.GetWorldToCameraMatrix());
        {
            const Matrix4x4f& vp = m_Device->GetBuiltinShaderValues().GetMatrix(kShaderMatViewProjection);
            const Vector3f a = vp.MultiplyPoint3(Vector3f(0, 0, 0)), b = vp.MultiplyPoint3(Vector3f(71, -28, 0));
            std::printf("DEBUG vp origin -> %g %g %g, far corner -> %g %g %g\n", a.x, a.y, a.z, b.x, b.y, b.z);
        }
        if (getenv("DBG_IDENT"))
        {
            m_Device->SetProjectionMatrix(Matrix4x4f::identity);
            m_Device->SetViewMatrix(Matrix4x4f::identity);
        }
        if (getenv("DBG_WORLD"))
            m_Device->SetWorldMatrix(Matrix4x4f::identity);
        Material* material = PPtr<Material>::FromInstanceID(renderer.GetMaterial(0)).Get();
        EXPECT_EQ(material, m_FontMaterial);
        if (getenv("DBG_RED"))
        {
            material = Material::CreateMaterial(GetScriptMapper().FindShader("Unlit/Color"), kHideFlagsNone);
            material->SetColor(FastPropertyName("_Color"), ColorRGBAf(1, 0, 0, 1));
        }
        ShaderPassContext passContext(kMemShader);
        if (context.outputIndex == 1 && material != nullptr)
        {
            const uint32_t channels = material->SetPass(0, passContext);
            std::printf("DEBUG mesh setpass %x\n", channels);
            EXPECT_NE(channels, 0xFFFFFFFFu);
            queue.GetNode(0).drawCallback(queue, 0, channels, 0);
        }
        const std::vector<uint8_t> frame = ReadFrame();
        queue.Clear(false);
        return frame;
    }

    static inline bool s_HaveMesaContext = false;
    MesaGLESDeviceSession m_Session;
    GfxDeviceGLES* m_Device = nullptr;
    bool m_Started = false;
    bool m_OwnsPassContext = false;
    bool m_OwnsScreen = false;
    bool m_OwnsJobQueues = false;
    SceneHooks m_SceneHooks;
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
    const std::vector<uint8_t> reference = DrawReferenceLine();
    ASSERT_FALSE(reference.empty()) << kFontFile;
    ASSERT_STREQ(m_Font->GetImpl().m_FontNames[0].c_str(), "DejaVu Sans");

    const std::vector<uint8_t> gui = DrawWithGUIText();
    ExpectMatchesReferenceLine(gui, reference, "TextMesaTests-GUIText");
    const std::vector<uint8_t> mesh0 = DrawWithTextMesh();
    ExpectMatchesReferenceLine(mesh0, reference, "TextMesaTests-TextMesh0");
    const std::vector<uint8_t> ui = DrawWithUIText();
    ExpectMatchesReferenceLine(ui, reference, "TextMesaTests-UIText");
    const std::vector<uint8_t> mesh = DrawWithTextMesh();
    ExpectMatchesReferenceLine(mesh, reference, "TextMesaTests-TextMesh");
    EndFrames();
    EXPECT_EQ(console.text, "");

    ReferenceImages::ExpectMatchesReference(gui, kTextFrameWidth, kTextFrameHeight, std::string(VELTO_TESTS_SOURCE_DIR) + "/TextMesaTests.png",
                                            "TextMesaTests");
}
} // namespace
