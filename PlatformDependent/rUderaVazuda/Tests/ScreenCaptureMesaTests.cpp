/*
 * Sends screenshot requests through a working OpenGL ES device, reads the PNG files back and
 * compares their size, colour type and pixels. A request only queues work: DrawAndPresent draws
 * the frame, lets the capture module grab it and waits for the writer, so the file can be read
 * once it returns. Enlarged captures need the scene drawn again, for which the fixture routes the
 * player's camera services to its own static camera. The module is initialised last and cleaned up
 * first, as it relies on the screen, the folder and the camera.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <png.h>

#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/Screen.h"
#include "Modules/ScreenCapture/ScreenCapture.bindings.h"
#include "Modules/ScreenCapture/ScreenCapture.h"
#include "PlatformDependent/rUderaVazuda/DeviceInformation.h"
#include "PlatformDependent/rUderaVazuda/EntryLayerState.h"
#include "PlatformDependent/rUderaVazuda/ScreenManagerIPhone.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLESDeviceTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/TextureMesaTestSupport.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/File/PlatformFolders.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Misc/PlayerRenderingServices.h"
#include "Runtime/Shaders/ShaderPassContext.h"

// Stands at global scope, outside the unnamed namespace; the last test reads the internal-call
// manifest through the module's name.
VELTO_MODULE_INTERNAL_CALLS(VeltoScreenCapture)

// Screenshots on the OpenGL ES device over Mesa's software driver: a 320 x
// 240 screen (the device's screen manager) that a camera clears to one
// colour, captured
// as the GLES present does (the read framebuffer bound, then the capture
// slots), written as RGB PNGs of the screen's size or three times it.
namespace
{
constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 240;
// These channels fall on whole bytes: 0.2, 0.4 and 0.6 times 255 are 51, 102 and 153. The pixel
// check can therefore compare exactly.
const ColorRGBAf kClearColor(0.2f, 0.4f, 0.6f, 1.0f);

class ScreenCaptureMesaTest : public MesaGLESDeviceSuite<ScreenCaptureMesaTest>
{
protected:
    void BeforeDevice() override { EnsureCameraClassForMesaTests(); }
    void SetUp() override
    {
        MesaGLESDeviceSuite::SetUp();
        // Returning here does not by itself keep the test body from running, so each test asks
        // Stopped() again.
        if (Stopped())
            return;
        CreateBackBuffer(kScreenWidth, kScreenHeight);

        ios::CurrentHostConfiguration() = ios::HostConfiguration();
        ios::Screen::ResetScreens(ios::ScreenSpec());
        ResetDeviceInformationForTests();
        // State left by an earlier test is cleared before the screen manager is created, and the
        // sizes are set only once it exists.
        ResetPlatformScreenState();
        InstallScreenManagerIPhone();
        ScreenManager::Create();
        ScreenManagerIPhone::SetSystemScreenSize(kScreenWidth, kScreenHeight, 1);
        ScreenManagerIPhone::SetRenderingSize(kScreenWidth, kScreenHeight);

        // mkdtemp writes the unique suffix over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/velto-screenshots-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Home = pattern;
        SetApplicationHomeFolder(m_Home.c_str());
        std::filesystem::create_directories(m_Home + "/Documents");
        // The camera on the screen, clearing it; a tile's drawing is its
        // set-up and clear.
        GameObject* gameObject = CreateGameObject("Camera", "Transform", nullptr);
        m_GameObject = gameObject;
        s_Camera = CreateObjectFromCode<Camera>();
        gameObject->AddComponentInternal(s_Camera);
        s_Camera->SetTargetTexture(nullptr);
        s_Camera->SetClearFlags(kCameraClearSolidColor);
        s_Camera->SetBackgroundColor(kClearColor);
        // Every camera's drawing is the one camera's.
        m_Cameras.emplace(&m_DrawingCamera);
        // Comes last, when the camera and the services that draw it are in place.
        InitializeScreenCaptureModule();
    }
    void TearDown() override
    {
        // Without a device SetUp stopped before building anything, so there is nothing of this
        // fixture's to undo.
        if (m_Session.device != nullptr)
        {
            CleanupScreenCaptureModule();
            m_Cameras.reset();
            // Null when SetUp left early because the temporary folder could not be made.
            if (m_GameObject != nullptr)
                DestroyObjectImmediate(m_GameObject);
            // The camera went with the game object it was attached to; only the pointer is left to
            // clear.
            s_Camera = nullptr;
            SetApplicationHomeFolder(nullptr);
            // With an error code remove_all reports a failure instead of throwing, so the rest of
            // the teardown still runs.
            std::error_code code;
            std::filesystem::remove_all(m_Home, code);
            ScreenManager::Destroy();
            ResetPlatformScreenState();
        }
        MesaGLESDeviceSuite::TearDown();
    }

    static void DrawCamera()
    {
        // The set-up binds the render target, so it has to precede the clear, which paints
        // whatever is bound.
        s_Camera->SetupRenderWithCurrentMatrices(GetDefaultPassContext(), kRenderFlagSetRenderTarget);
        s_Camera->Clear();
    }

    // The frame, then what the GLES present does before presenting it.
    void DrawAndPresent()
    {
        GfxDeviceGLES& device = *m_Session.device;
        DrawCamera();
        GLApi& api = device.GetApi();
        api.BindFramebuffer(1, GLContextObject{m_BackBuffer.systemFB, api.GetContextHandle()});
        if (ScreenCaptureWantsFrame())
            ScreenCaptureGrabFrame();
        // The PNG is finished by the writer after the grab; without this wait a test could read a
        // missing or half-written file.
        WaitForScreenshotWriter();
    }

    std::string Document(const char* name) const { return m_Home + "/Documents/" + name; }

    // The defaults stand for a file that could not be read: no size, no pixels and a colour type
    // no PNG has.
    struct Png
    {
        int width = 0;
        int height = 0;
        int colorType = -1;
        std::vector<uint8_t> rgb;
    };
    static Png ReadPng(const std::string& path)
    {
        Png png;
        std::ifstream file(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // A PNG opens with an 8-byte signature, 8 bytes of chunk length and type and 13 bytes of
        // IHDR data, 29 in all. The colour type follows width, height and bit depth: 16 + 4 + 4 +
        // 1 = 25.
        if (bytes.size() < 29)
            return png;
        // Taken from the raw bytes because libpng converts to the RGB format asked for below,
        // which would hide how the file itself is stored.
        png.colorType = bytes[25];
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
            return png;
        image.format = PNG_FORMAT_RGB;
        png.width = static_cast<int>(image.width);
        png.height = static_cast<int>(image.height);
        png.rgb.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr))
            png.rgb.clear();
        png_image_free(&image);
        return png;
    }
    // The first pixel that is not the clear colour, or -1.
    static long FirstOtherPixel(const Png& png)
    {
        for (size_t i = 0; i + 2 < png.rgb.size(); i += 3)
            if (png.rgb[i] != 51 || png.rgb[i + 1] != 102 || png.rgb[i + 2] != 153)
                return static_cast<long>(i / 3);
        // No pixels counts as a mismatch at pixel 0, so a failed read cannot pass for a cleanly
        // coloured picture.
        return png.rgb.empty() ? 0 : -1;
    }

    // Static, like DrawCamera, because the camera services below draw without a pointer to the
    // fixture.
    static inline Camera* s_Camera = nullptr;
    GameObject* m_GameObject = nullptr;
    std::string m_Home;
    struct DrawingCameraServices final : IPlayerCameraServices
    {
        void RenderOnscreenCameras(int) override { DrawCamera(); }
    };
    DrawingCameraServices m_DrawingCamera;
    Seam<ScreenManagerServices>::ScopedOverride m_ScreenManagerServicesSeam;
    // Declared after m_DrawingCamera and so destroyed before it, which keeps the override from
    // outliving the object it points to. Being optional, it can be set in SetUp and dropped in
    // TearDown before the camera goes.
    std::optional<Seam<IPlayerCameraServices>::ScopedOverride> m_Cameras;
};

TEST_F(ScreenCaptureMesaTest, TheClearedScreenIsWrittenAsRGBAtItsSizeOrThreeTimesIt)
{
    if (Stopped())
        return;
    EXPECT_FALSE(ScreenCaptureWantsFrame());
    const struct
    {
        const char* name;
        int superSize;
        int width;
        int height;
    } cases[] = {{"zero.png", 0, 320, 240}, {"negative.png", -2, 320, 240}, {"three.png", 3, 960, 720}};
    // Factors 0 and -2 both give the plain 320 x 240, while 3 multiplies each side to 960 x 720.
    // The loop also shows that a finished capture leaves no request behind for the next one.
    for (const auto& c : cases)
    {
        ScreenCapture::RequestCapture(c.name, c.superSize, 1);
        DrawAndPresent();
        EXPECT_FALSE(IsScreenshotRequested()) << c.name;
        EXPECT_FALSE(ScreenCaptureWantsFrame()) << c.name;
        const Png png = ReadPng(Document(c.name));
        EXPECT_EQ(png.width, c.width) << c.name;
        EXPECT_EQ(png.height, c.height) << c.name;
        EXPECT_EQ(png.colorType, 2) << c.name;
        EXPECT_EQ(FirstOtherPixel(png), -1) << c.name;
    }
}

TEST_F(ScreenCaptureMesaTest, ThreeRequestsInOneFrameWriteTheLastThroughTheManagedCall)
{
    if (Stopped())
        return;
    size_t count = 0;
    const InternalCallManifestEntry* entries = velto_module_calls_VeltoScreenCapture::GetInternalCallManifest(count);
    const InternalCallManifestEntry* entry = std::find_if(entries, entries + count, [](const InternalCallManifestEntry& e)
                                                          { return std::string(e.name) == "VeltoEngine.ScreenCapture::CaptureScreenshot"; });
    ASSERT_NE(entry, entries + count);
    EXPECT_NE(entry->registerCall, nullptr);

    // A later request replaces the one before it. The factor 17 in the middle must vanish with its
    // name, which the width of 320 confirms.
    ScreenCapture::RequestCapture("first.png", 0, 1);
    ScreenCapture::RequestCapture("second.png", 17, 1);
    ScreenCapture::RequestCapture("third.png", 0, 1);
    DrawAndPresent();
    std::vector<std::string> names;
    for (const auto& file : std::filesystem::directory_iterator(m_Home + "/Documents"))
        names.push_back(file.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>({"third.png"}));
    EXPECT_EQ(ReadPng(Document("third.png")).width, 320);
}
} // namespace
