#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Frames/FrameEditorThumbnails.h"
#include "Host/ManagedRuntime/New.h"
#include "PlatformDependent/rUderaVazuda/Tests/ManagedApiTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLESDeviceTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/TextureMesaTestSupport.h"
#include "Runtime/Graphics/Image/ImageBlit.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/ScriptingApiServices.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "Runtime/Shaders/GraphicsFormatSupport.h"
#include "ScriptingApi/Core/ImageConversion.h"
#include "ScriptingApi/Core/Texture.h"

// The thumbnail capture's screen read on the OpenGL ES device over Mesa's
// software driver: a frame with a block in the figure's colour in the
// middle of the background, read by the capture's own reader into a texture
// of the capture's size at (0, 5) from 0.15 of the height up, then encoded
// as the save encodes a thumbnail (JPG, quality 5).
namespace
{
namespace ve = VeltoEngine;
using managed::Ref;

constexpr int kScreenWidth = 200;
constexpr int kScreenHeight = 160;
// 11/20 and 17/20 of the screen.
constexpr int kCaptureWidth = kScreenWidth * 11 / 20;
constexpr int kCaptureHeight = kScreenHeight * 17 / 20;

ScriptingClass FindCoreModuleClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name, {ve::kCoreModuleAssembly});
}

// The managed API with a script manager, so that engine textures get their
// managed wrappers; the type tables are built again for each test.
void EnsureManagedTexturesOverMesa()
{
    EnsureTextureClassesForMesaTests();
    EnsureManagedApiOverThePlatform();
    static ScriptingManager& manager = StartScriptingForTests(&FindCoreModuleClass);
    manager.BuildScriptingTypeTables();
}

class ThumbnailCaptureMesaTest : public MesaGLESDeviceSuite<ThumbnailCaptureMesaTest>
{
    Seam<ScriptingGraphicsCapsQueries>::ScopedOverride m_CapsQueries;

protected:
    void BeforeDevice() override
    {
        EnsureManagedTexturesOverMesa();
        // The read converts the screen's RGBA rows into the capture's RGB.
        InstallImageGraphicsFormatServices();
    }
    void SetUp() override
    {
        MesaGLESDeviceSuite::SetUp();
        if (Stopped())
            return;
        InstallGraphicsFormatSupportQueries();
        CreateBackBuffer(kScreenWidth, kScreenHeight);
    }
    void TearDown() override
    {
        if (m_Session.device != nullptr)
        {
            for (const Ref<ve::Texture2D>& texture : m_Textures)
                if (Object* native = GetCachedNativePointer(texture.Get()))
                    Object::DeleteInstance(native);
            m_Textures.clear();
            m_CapsQueries.Install(nullptr);
        }
        MesaGLESDeviceSuite::TearDown();
    }
    Ref<ve::Texture2D> NewTexture(int width, int height)
    {
        Ref<ve::Texture2D> texture = managed::New<ve::Texture2D>();
        texture->ConstructWithFormat(width, height, ve::TextureFormat::RGB24, false);
        m_Textures.push_back(texture);
        return texture;
    }

    std::vector<Ref<ve::Texture2D>> m_Textures;
};

TEST_F(ThumbnailCaptureMesaTest, TheGrabbedRegionEncodesToAJpgOfTheCapturesSizeShowingTheFigure)
{
    if (Stopped())
        return;
    GfxDeviceGLES& device = *m_Session.device;
    LogCapture log;
    device.BeginFrame();
    // The background, and the figure's block around the region's middle:
    // the region starts at 0.2 of the width for a figure in the middle and
    // at 0.15 of the height, so the capture's middle (55, 68) shows the
    // screen's (95, 87).
    device.Clear(1, ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f), 1.0f, 0);
    device.SetScissorRect(RectInt(80, 60, 40, 60));
    device.Clear(1, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    device.DisableScissor();

    const float left = Frames::ThumbnailLeftEdge(100.0f, kScreenWidth);
    ASSERT_EQ(left, 40.0f);
    Ref<ve::Texture2D> capture = NewTexture(kCaptureWidth, kCaptureHeight);
    Frames::GetThumbnailScreenReader().ReadScreen(
        capture.Get(), ve::Rect(left, 0.15f * kScreenHeight, static_cast<float>(kCaptureWidth), static_cast<float>(kScreenHeight)), 0, 5);
    device.EndFrame();
    EXPECT_EQ(0u, log.Count(kLogTypeError)) << (log.Count() != 0 ? log.Messages()[0] : std::string());

    // Rows 0 to 4 are not read; row 5 is the region's bottom row (the
    // screen's row 24), the background; the middle shows the figure.
    const Ref<managed::Array<ve::Color32>> raw = capture->GetPixels32();
    const ve::Color32 unread = raw->Data()[4 * kCaptureWidth + 2];
    const ve::Color32 bottom = raw->Data()[5 * kCaptureWidth + 2];
    const ve::Color32 figure = raw->Data()[68 * kCaptureWidth + 55];
    EXPECT_FALSE(unread.r == bottom.r && unread.g == bottom.g && unread.b == bottom.b);
    EXPECT_NEAR(bottom.r, 26, 2);
    EXPECT_NEAR(bottom.g, 51, 2);
    EXPECT_NEAR(bottom.b, 77, 2);
    EXPECT_EQ(figure.r, 255);
    EXPECT_EQ(figure.g, 0);

    Ref<managed::Array<uint8_t>> jpg = ve::ImageConversion::EncodeToJPG(capture.Get(), 5);
    ASSERT_TRUE(jpg);
    Ref<ve::Texture2D> decoded = NewTexture(2, 2);
    ASSERT_TRUE(ve::ImageConversion::LoadImageDefault(decoded.Get(), jpg.Get()));
    EXPECT_EQ(decoded->get_width(), kCaptureWidth);
    EXPECT_EQ(decoded->get_height(), kCaptureHeight);
    const Ref<managed::Array<ve::Color32>> pixels = decoded->GetPixels32();
    const ve::Color32 middle = pixels->Data()[(kCaptureHeight / 2) * kCaptureWidth + kCaptureWidth / 2];
    const ve::Color32 corner = pixels->Data()[(kCaptureHeight - 2) * kCaptureWidth + 2];
    EXPECT_GT(middle.r, 150) << "the figure's colour, not the background's";
    EXPECT_LT(corner.r, 80) << "the background beside it";
}
} // namespace
