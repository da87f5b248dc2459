/*
 * Checks which pixels a camera's clear changes for different clear flags, colour spaces and
 * viewports. The fixture opens a device frame, makes one render target and hands out cameras that
 * share it. A test sets a camera up, clears, reads the whole target back and counts the pixels
 * that differ from the expected colour. Cameras cleared later work on what the earlier ones left,
 * which is how an untouched pixel is recognised.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Runtime/Graphics/Mesh/Tests/GLESDevice/GLESDeviceTestSession.h"
#include "Runtime/Camera/Camera/Tests/CameraTestSupport.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/ShaderPassContext.h"

// Cameras clearing a 32 x 24 render texture on the OpenGL ES device over
// Mesa's software driver, read back pixel by pixel.
namespace
{
constexpr int kClearWidth = 32;
constexpr int kClearHeight = 24;

using Pixel = std::vector<int>;

class CameraClearMesaTest : public GLESDeviceSuite<CameraClearMesaTest>
{
protected:
    void BeforeDevice() override { EnsureCameraClassesForTests(); }
    void SetUp() override
    {
        GLESDeviceSuite::SetUp();
        // When the base set-up has stopped the test, device and target stay null, which is why
        // TearDown checks both before using them.
        if (Stopped())
            return;
        device = m_Session.device;
        device->BeginFrame();
        target = CreateObjectFromCode<RenderTexture>();
        target->SetWidth(kClearWidth);
        target->SetHeight(kClearHeight);
        // Without sRGB conversion the bytes read back are the values the clear wrote: in the
        // linear test 0.5 has to arrive as 55, not encoded again to about 128.
        target->SetSRGBReadWrite(false);
        ASSERT_TRUE(target->Create());
    }
    void TearDown() override
    {
        // The cameras have the target as their target texture, so they go before it does.
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectImmediate(gameObject);
        m_GameObjects.clear();
        if (target != nullptr)
        {
            // ReadTarget leaves the texture active, so the active target is moved off it before it
            // is deleted.
            RenderTexture::ResetActiveToBackBuffer();
            Object::DeleteInstance(target);
        }
        if (device != nullptr)
            device->EndFrame();
        // The linear test does not restore the colour space itself; doing it here also covers a
        // test that an assertion ended early.
        SetActiveColorSpace(kGammaColorSpace);
        GLESDeviceSuite::TearDown();
    }

    // A camera drawing into the target, clearing as told.
    Camera& MakeCamera(const char* name, uint32_t clearFlags, const ColorRGBAf& background)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_GameObjects.push_back(gameObject);
        Camera* camera = CreateObjectFromCode<Camera>();
        gameObject->AddComponentInternal(camera);
        camera->SetTargetTexture(target);
        camera->SetClearFlags(clearFlags);
        camera->SetBackgroundColor(background);
        return *camera;
    }
    // What a render does before its loop draws: the set-up with its
    // targets and viewport, then the clear.
    static void SetUpAndClear(Camera& camera)
    {
        camera.SetupRenderWithCurrentMatrices(GetDefaultPassContext(), kRenderFlagSetRenderTarget);
        camera.Clear();
    }
    std::vector<uint8_t> ReadTarget()
    {
        // Four bytes a pixel, 32 * 24 * 4 = 3072 in all. A readback that wrote nothing would leave
        // zeros, which match none of the opaque colours expected.
        std::vector<uint8_t> pixels(static_cast<size_t>(kClearWidth) * kClearHeight * 4, 0);
        RenderTexture::SetActive(target);
        EXPECT_TRUE(device->ReadbackImage(0, 0, kClearWidth, kClearHeight, pixels.data()));
        return pixels;
    }
    static Pixel At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        // Rows follow one another without padding: pixel (5, 5) starts at (5 * 32 + 5) * 4 = 660.
        const size_t at = (static_cast<size_t>(y) * kClearWidth + x) * 4;
        return Pixel{pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }
    // Pixels of the target other than the colour.
    static int CountOther(const std::vector<uint8_t>& pixels, const Pixel& color)
    {
        int other = 0;
        for (int y = 0; y < kClearHeight; ++y)
            for (int x = 0; x < kClearWidth; ++x)
                other += At(pixels, x, y) != color;
        return other;
    }

    GfxDeviceGLES* device = nullptr;
    RenderTexture* target = nullptr;

private:
    std::vector<GameObject*> m_GameObjects;
};

TEST_F(CameraClearMesaTest, DepthOnlyAndNothingKeepTheColourTheCameraBeforeDrew)
{
    Camera& first = MakeCamera("First", kCameraClearSolidColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    SetUpAndClear(first);
    const Pixel red{255, 0, 0, 255};
    ASSERT_EQ(0, CountOther(ReadTarget(), red));

    struct Case
    {
        const char* what;
        uint32_t clearFlags;
    };
    for (const Case c : {Case{"depth only", kCameraClearDepthOnly}, Case{"nothing", kCameraClearNothing}})
    {
        SCOPED_TRACE(c.what);
        // The background is green, so a camera that cleared colour after all would turn the red
        // pixels green and be counted.
        Camera& stacked = MakeCamera(c.what, c.clearFlags, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
        SetUpAndClear(stacked);
        EXPECT_EQ(0, CountOther(ReadTarget(), red));
    }
    EXPECT_EQ(device->GetApi().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(CameraClearMesaTest, ASkyboxCameraWithoutAnySkyMaterialClearsItsBackground)
{
    Camera& camera = MakeCamera("Sky", kCameraClearSkybox, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    ASSERT_EQ(nullptr, camera.GetSkyboxMaterial());
    SetUpAndClear(camera);
    EXPECT_EQ(0, CountOther(ReadTarget(), Pixel{0, 0, 255, 255}));
}

TEST_F(CameraClearMesaTest, InLinearColourSpaceTheBackgroundIsConvertedChannelByChannel)
{
    ASSERT_EQ(kGfxRendererOpenGLES3x, device->GetRenderer());
    SetActiveColorSpace(kLinearColorSpace);
    Camera& camera = MakeCamera("Linear", kCameraClearSolidColor, ColorRGBAf(0.5f, 0.25f, 1.0f, 0.5f));
    SetUpAndClear(camera);
    // 0.5 -> 0.21404114, 0.25 -> 0.05087609, 1 stays 1; alpha stays 0.5.
    const Pixel expected{55, 13, 255, 128};
    const std::vector<uint8_t> pixels = ReadTarget();
    // One step of tolerance allows for rounding: 0.5 * 255 is 127.5 and may be stored as 127 or
    // 128. The count below then shows that the whole target has one colour, so checking one pixel
    // is enough.
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_NEAR(expected[channel], At(pixels, 5, 5)[channel], 1) << "channel " << channel;
    EXPECT_EQ(0, CountOther(pixels, At(pixels, 0, 0)));
}

TEST_F(CameraClearMesaTest, TheClearStaysInsideTheRenderRectAndScissoringIsOffAfterwards)
{
    Camera& background = MakeCamera("Back", kCameraClearSolidColor, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    SetUpAndClear(background);
    Camera& inset = MakeCamera("Inset", kCameraClearSolidColor, ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f));
    // x 8..23, y 6..17 of the 32 x 24 target.
    inset.SetNormalizedViewportRect(Rectf(0.25f, 0.25f, 0.5f, 0.5f));
    SetUpAndClear(inset);
    EXPECT_FALSE(device->IsScissorEnabled());
    // The line above asks the device's own answer, this one the driver's state; the two have to
    // agree.
    EXPECT_EQ(GL_FALSE, device->GetApi().glIsEnabled(GL_SCISSOR_TEST));

    const std::vector<uint8_t> pixels = ReadTarget();
    const Pixel yellow{255, 255, 0, 255}, blue{0, 0, 255, 255};
    int wrong = 0;
    for (int y = 0; y < kClearHeight; ++y)
        for (int x = 0; x < kClearWidth; ++x)
        {
            // The upper bounds are exclusive: 8 + 0.5 * 32 = 24 and 6 + 0.5 * 24 = 18. That makes
            // 16 * 12 = 192 yellow pixels and leaves 576 blue.
            const bool inside = x >= 8 && x < 24 && y >= 6 && y < 18;
            wrong += At(pixels, x, y) != (inside ? yellow : blue);
        }
    EXPECT_EQ(0, wrong);
}
} // namespace
