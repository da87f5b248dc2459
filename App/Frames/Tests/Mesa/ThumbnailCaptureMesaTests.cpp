#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FrameEditorThumbnails.h"
#include "App/Frames/FramesTexts.h"
#include "App/Frames/Tests/FrameEditorTestSupport.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/Graphics/Image/ImageBlit.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/GLESDeviceTestSession.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/ScriptingApiServices.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/GraphicsFormatSupport.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/ImageConversion.h"
#include "ScriptingApi/Core/Texture.h"

// The second editor's pose save on the OpenGL ES device over Mesa's software
// driver: the screen holds a block in the figure's colour around the
// figure's place on a background; the save's capture reads the screen with
// its own reader (no double) and writes the pose's thumbnail, a JPG that
// decodes to an image of the capture's size whose middle is the figure's
// colour.
namespace
{
namespace ve = VeltoEngine;
using framestest::Text;
using framestest::TransformOf;
using framestest::Utf8;
using managed::Ref;

constexpr int kScreenWidth = 200;
constexpr int kScreenHeight = 160;
// 11/20 and 17/20 of the screen.
constexpr int kCaptureWidth = kScreenWidth * 11 / 20;
constexpr int kCaptureHeight = kScreenHeight * 17 / 20;

// The frame editor's scene on the GL layer's test context: every test is
// skipped when no EGL display can be made.
template <class Suite> class FramesGLContext : public framestest::FrameEditorSceneTest
{
protected:
    static void SetUpTestSuite() { s_HaveContext = OpenGLTestContext(); }
    static void TearDownTestSuite() { CloseGLTestContext(); }
    void SetUp() override
    {
        if (!s_HaveContext)
            GTEST_SKIP() << "no EGL display";
        ASSERT_TRUE(MakeGLTestContextCurrent());
        FrameEditorSceneTest::SetUp();
        m_SceneSetUp = true;
    }
    void TearDownScene()
    {
        if (m_SceneSetUp)
            FrameEditorSceneTest::TearDown();
        m_SceneSetUp = false;
    }
    bool Stopped() const { return IsSkipped() || HasFatalFailure(); }

    static inline bool s_HaveContext = false;
    bool m_SceneSetUp = false;
};

// The main camera's projection: world x to screen 100 + 10 x.
class ProjectionDouble final : public Frames::EditorSceneGeometry
{
public:
    ve::Vector3 WorldToScreenPoint(ve::Camera*, ve::Vector3 point) override
    {
        return ve::Vector3(100.0f + 10.0f * point.x, 80.0f, point.z);
    }
    void SetFirstMaterialAlpha(ve::GameObject*, float) override {}
};

class ThumbnailCaptureMesaTest : public GLESDeviceSuite<ThumbnailCaptureMesaTest, FramesGLContext<ThumbnailCaptureMesaTest>>
{
    Seam<ScriptingGraphicsCapsQueries>::ScopedOverride m_CapsQueries;
    ProjectionDouble m_Projection;
    Frames::ScopedEditorService<Frames::EditorSceneGeometry> m_ProjectionInstall{m_Projection};

protected:
    void BeforeDevice() override
    {
        ::Texture::InitializeClass();
        ::Texture2D::InitializeClass();
        // The read converts the screen's RGBA rows into the capture's RGB.
        InstallImageGraphicsFormatServices();
    }
    void SetUp() override
    {
        GLESDeviceSuite::SetUp();
        if (Stopped())
            return;
        InstallGraphicsFormatSupportQueries();
        CreateBackBuffer(kScreenWidth, kScreenHeight);
        framestest::Doubles().screenWidth = kScreenWidth;
        framestest::Doubles().screenHeight = kScreenHeight;
        editor->appMode = 2;
        editor->captureHideObject = MakeObject("CaptureHide");
        editor->coroutineGroup = managed::NewArray<Ref<ve::GameObject>>(0);
        editor->menuButtons = managed::NewArray<Ref<ve::GameObject>>(3);
        for (int32_t b = 0; b < 3; ++b)
            (*editor->menuButtons)[b] = MakeObject("MenuButton");
        // The figure in the middle of the screen.
        editor->figureRoot = MakeObject("FigureRoot");
        std::error_code ignored;
        std::filesystem::create_directories(
            Utf8(ve::Application::get_persistentDataPath().Get()) + Frames::FrameEditorBTexts::kThumbnailFolder, ignored);
    }
    void TearDown() override
    {
        if (m_Session.device != nullptr && editor)
        {
            std::vector<::Object*> natives;
            if (::Object* native = GetCachedNativePointer(editor->captureTexture.Get()))
                natives.push_back(native);
            for (const Ref<ve::Texture>& texture : *editor->thumbnails)
                if (::Object* native = GetCachedNativePointer(texture.Get()))
                    natives.push_back(native);
            for (const Ref<ve::Texture2D>& texture : m_Textures)
                if (::Object* native = GetCachedNativePointer(texture.Get()))
                    natives.push_back(native);
            for (::Object* native : natives)
                ::Object::DeleteInstance(native);
            m_Textures.clear();
            m_CapsQueries.Install(nullptr);
        }
        GLESDeviceSuite::TearDown();
        TearDownScene();
    }

    // One engine frame over a drawn screen: the background, and the
    // figure's block around the capture's middle (the region starts at 0.2
    // of the width for a figure in the middle and at 0.15 of the height, so
    // the capture's middle (55, 68) shows the screen's (95, 87)).
    void DrawnFrame()
    {
        GfxDeviceGLES& device = *m_Session.device;
        device.BeginFrame();
        device.Clear(1, ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f), 1.0f, 0);
        device.SetScissorRect(RectInt(80, 60, 40, 60));
        device.Clear(1, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        device.DisableScissor();
        Frame();
        device.EndFrame();
    }

    std::vector<Ref<ve::Texture2D>> m_Textures;
};

TEST_F(ThumbnailCaptureMesaTest, ASavedPosesThumbnailIsAJpgOfTheCapturesSizeShowingTheFigure)
{
    if (Stopped())
        return;
    MakeDistinctFrames(2, 1);
    LogCapture log;
    editor->SavePoseCommand();
    const std::string path = Utf8(editor->PoseThumbnailPath(1).Get());
    for (int frame = 0; frame < 30 && editor->thumbnails->GetCount() == 0; ++frame)
        DrawnFrame();
    EXPECT_EQ(0u, log.Count(kLogTypeError)) << (log.Count() != 0 ? log.Messages()[0] : std::string());
    ASSERT_EQ(editor->thumbnails->GetCount(), 1) << "the capture ended in the image store";

    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_GT(bytes.size(), 2u);
    Ref<managed::Array<uint8_t>> jpg = managed::NewArray<uint8_t>(static_cast<int32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), jpg->begin());
    Ref<ve::Texture2D> decoded = managed::New<ve::Texture2D>();
    decoded->ConstructWithFormat(2, 2, ve::TextureFormat::RGB24, false);
    m_Textures.push_back(decoded);
    ASSERT_TRUE(ve::ImageConversion::LoadImageDefault(decoded.Get(), jpg.Get()));
    EXPECT_EQ(decoded->get_width(), kCaptureWidth);
    EXPECT_EQ(decoded->get_height(), kCaptureHeight);
    const Ref<managed::Array<ve::Color32>> pixels = decoded->GetPixels32();
    const ve::Color32 middle = pixels->Data()[(kCaptureHeight / 2) * kCaptureWidth + kCaptureWidth / 2];
    const ve::Color32 beside = pixels->Data()[(kCaptureHeight - 2) * kCaptureWidth + 2];
    EXPECT_GT(middle.r, 150) << "the figure's colour, not the background's";
    EXPECT_LT(middle.b, 100);
    EXPECT_LT(beside.r, 80) << "the background beside it";
}
} // namespace
