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
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/TextRenderingServices.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLESDeviceTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/ReferenceImageTestSupport.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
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

// A UI text on an overlay canvas of scale 1, updated and drawn by the
// player's canvas hooks through the OpenGL ES device on Mesa's software
// driver with the made built-in font, held against the line FreeType draws
// here from the same font file and against the reference image beside this
// file. The managed runtime started here stays for the process, which is why
// these tests have an executable of their own.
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
        // The device exists before the shaders load, as in the player.
        ASSERT_TRUE(m_Session.Start());
        m_Device = m_Session.device;
        ResolveStaticVertexFormats();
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
        // The batches are built by worker threads, as in the player.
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
            // The shaders' programs go while their device still exists.
            UnloadEverythingLoaded();
            Shader::CleanupClass();
            SetShaderAssetServices(nullptr);
            ClearStaticVertexFormats();
            m_Session.Stop();
        }
        BundleMakerTest::TearDown();
    }
    bool Stopped() const { return IsSkipped() || HasFatalFailure(); }

    template <class T> managed::Ref<T> Shell(Object* native) { return managed::As<T>(GetOrCreateScriptingWrapper(native).Get()); }

    // RGBA rows from the top.
    std::vector<uint8_t> ReadFrame()
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(kTextFrameWidth) * kTextFrameHeight * 4, 0);
        EXPECT_TRUE(m_Device->ReadbackImage(0, 0, kTextFrameWidth, kTextFrameHeight, pixels.data()));
        return ReferenceImages::FlipRows(pixels, kTextFrameWidth, kTextFrameHeight);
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
    std::vector<GameObject*> m_GameObjects;
};

TEST_F(TextMesaTest, AUITextOnAnOverlayCanvasDrawsTheLineAsFreeTypeDoes)
{
    if (Stopped())
        return;
    namespace ve = VeltoEngine;
    GLESConsoleCapture console;
    const std::vector<uint8_t> reference = DrawReferenceLine();
    ASSERT_FALSE(reference.empty()) << kFontFile;
    ASSERT_EQ(m_Font->GetImpl().m_FontNames, std::vector<core::string>{"DejaVu Sans"});

    // The canvas fills the display before the text is placed in it.
    ve::UI::CanvasUpdateRegistry::get_instance();
    GameObject* root = CreateGameObject("Canvas", "RectTransform", nullptr);
    m_GameObjects.push_back(root);
    Canvas& canvas = *static_cast<Canvas*>(AddComponentByName(*root, "Canvas", nullptr));
    canvas.SetRenderMode(Canvas::kScreenSpaceOverlay);
    const PlayerHooks& hooks = GetPlayerHooks();
    ASSERT_NE(hooks.updateCanvasRectTransforms, nullptr);
    ASSERT_NE(hooks.updateCanvasesFirst, nullptr);
    ASSERT_NE(hooks.drawOverlay, nullptr);
    hooks.updateCanvasRectTransforms();

    // The text's box: its top-left corner at the canvas's, moved in.
    GameObject* textObject = CreateGameObject("Text", "RectTransform", "CanvasRenderer", nullptr);
    textObject->GetTransform().SetParent(&root->GetTransform(), kLocalPositionStays);
    managed::Ref<ve::RectTransform> rect = Shell<ve::RectTransform>(&textObject->GetTransform());
    rect->set_anchorMin(ve::Vector2(0, 1));
    rect->set_anchorMax(ve::Vector2(0, 1));
    rect->set_pivot(ve::Vector2(0, 1));
    rect->set_anchoredPosition(ve::Vector2(kBoxLeft, -kBoxTop));
    rect->set_sizeDelta(ve::Vector2(kTextFrameWidth - 2 * kBoxLeft, kTextFrameHeight - 2 * kBoxTop));
    MonoBehaviour* behaviour = CreateObjectFromCode<MonoBehaviour>();
    ManagedMonoBehaviourRef& script = behaviour->GetMonoBehaviourReference();
    const managed::Class* klass = ve::UI::Text::StaticClass();
    script.SetScriptCache(GetOrCreateScriptCache(klass, nullptr, 0));
    script.SetInstance(*behaviour, NewScriptingObject(klass).Get());
    textObject->AddComponentInternal(behaviour);
    managed::Ref<ve::UI::Text> text = Shell<ve::UI::Text>(behaviour);
    text->set_font(Shell<ve::Font>(m_Font).Get());
    text->set_fontSize(kTextSize);
    text->set_text(managed::String::Create(kTextLine).Get());

    // The target, cleared to opaque black; then the frame's canvas hooks as
    // the player calls them.
    RenderSurfaceBase* color = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), kTextFrameWidth, kTextFrameHeight, 1, 1,
                                                                  kTexDim2D, kFormatRGBA8_UNorm, 0);
    RenderSurfaceBase* depth = m_Device->CreateRenderDepthSurface(TextureID(), kTextFrameWidth, kTextFrameHeight, 1, 1, kTexDim2D,
                                                                  kFormatD24_UNorm_S8_UInt, 0);
    RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
    binding.color[0] = color;
    binding.colorCount = 1;
    binding.depth = depth;
    m_Device->SetRenderTargets(binding);
    m_Device->SetViewport(RectInt(0, 0, kTextFrameWidth, kTextFrameHeight));
    m_Device->Clear(7, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    hooks.updateCanvasRectTransforms();
    hooks.updateCanvasesFirst();
    hooks.drawOverlay(0);
    const std::vector<uint8_t> frame = ReadFrame();
    EXPECT_EQ(console.text, "");
    EXPECT_EQ(canvas.GetScaleFactor(), 1.0f);
    EXPECT_EQ(text->get_cachedTextGenerator()->get_verts()->GetCount(), 6 * 4) << "a quad per character and one for the end";

    ExpectMatchesReferenceLine(frame, reference, "TextMesaTests-UIText");
    ReferenceImages::ExpectMatchesReference(frame, kTextFrameWidth, kTextFrameHeight, std::string(VELTO_TESTS_SOURCE_DIR) + "/TextMesaTests.png",
                                            "TextMesaTests");

    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);
}
} // namespace
