/*
 * Draws two cameras that share one small render texture through the render manager and compares
 * every pixel with the expected image. The first camera clears to red; the second clears depth
 * only and then paints a green rectangle, so red around the green shows that it kept the first
 * camera's picture. The render loop installed here also records which target type the published
 * stack has for each camera. Set-up makes the managers before the target, and tear-down destroys
 * the cameras before the target they draw into.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Graphics/Mesh/Tests/GLESDevice/GLESDeviceTestSession.h"
#include "Runtime/Camera/Camera/Tests/CameraTestSupport.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Camera/CameraStack.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/RenderTexture/RenderTextureCameraServices.h"

// Two cameras drawing into one 32 x 24 render texture as one camera stack,
// through the render manager's walk and the cameras' own renders on the
// OpenGL ES device over Mesa's software driver.
namespace
{
constexpr int kStackWidth = 32;
constexpr int kStackHeight = 24;

using Pixel = std::vector<int>;

// The stack's target type each camera saw while it drew.
std::vector<int32_t> s_SeenTypes;

// The loop of this test: the camera clears as told; the second one then
// draws a green rectangle (x 8..23, y 6..17) as its content.
void StackTestLoop(Camera& camera, CameraRenderLoop&, int32_t, CullResults&, ShadowCache*)
{
    CameraStackRenderingState* state = GetRenderManager().GetCurrentCameraStack();
    // A camera drawn without a published stack is recorded as -1, so the null state shows up in
    // the comparison instead of being dereferenced.
    s_SeenTypes.push_back(state != nullptr ? state->targetType : -1);
    camera.Clear();
    // The clear flags tell the cameras apart: the first one clears with a solid colour and is
    // finished here.
    if (camera.GetClearFlags() != kCameraClearDepthOnly)
        return;
    GfxDevice& device = GetGfxDevice();
    // A clear confined by the scissor stands in for geometry. It fills x 8 to 8 + 16 - 1 = 23 and
    // y 6 to 6 + 12 - 1 = 17.
    device.SetScissorRect(RectInt(8, 6, 16, 12));
    ClearRenderTarget(kClearTargetColor, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0, nullptr);
    // Left on, the scissor would also confine later clears, such as the first camera's red clear
    // in the next case.
    device.DisableScissor();
}

class CameraStackMesaTest : public GLESDeviceSuite<CameraStackMesaTest>
{
    // Held as members so that the overrides stay in force for the whole test and not just during
    // SetUp.
    Seam<CameraRenderServices>::ScopedOverride m_CameraRenderServicesSeam;
    Seam<RenderTextureCameraServices>::ScopedOverride m_RenderTextureCameraServicesSeam;

protected:
    void BeforeDevice() override { EnsureCameraClassesForTests(); }
    void SetUp() override
    {
        GLESDeviceSuite::SetUp();
        // Leaves device and target null, which TearDown checks before it uses them.
        if (Stopped())
            return;
        device = m_Session.device;
        InstallRenderManagerHooks();
        CreateRenderManager();
        CreateRenderBufferManager();
        m_CameraRenderServicesSeam->runRenderLoop = &StackTestLoop;
        s_SeenTypes.clear();
        device->BeginFrame();
        target = CreateObjectFromCode<RenderTexture>();
        target->SetWidth(kStackWidth);
        target->SetHeight(kStackHeight);
        target->SetSRGBReadWrite(false);
        ASSERT_TRUE(target->Create());
    }
    void TearDown() override
    {
        // The cameras go first because they still name the target as their target texture.
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectImmediate(gameObject);
        m_GameObjects.clear();
        if (target != nullptr)
        {
            // ReadTarget leaves the target active, so the back buffer takes its place before the
            // texture is deleted.
            RenderTexture::ResetActiveToBackBuffer();
            Object::DeleteInstance(target);
        }
        if (device != nullptr)
        {
            device->EndFrame();
            DestroyRenderBufferManager();
            DestroyRenderManager();
        }
        GLESDeviceSuite::TearDown();
    }

    // Applies all settings before the camera is attached to its game object. Both cameras get the
    // same red background, so a second camera that wrongly cleared colour would still be red
    // outside the rectangle; the recorded target types and the green area are checked besides.
    Camera& MakeCamera(const char* name, uint32_t clearFlags, bool forceIntoRT)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_GameObjects.push_back(gameObject);
        Camera* camera = CreateObjectFromCode<Camera>();
        camera->SetTargetTexture(target);
        camera->SetClearFlags(clearFlags);
        camera->SetBackgroundColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
        camera->SetAllowHDR(false);
        camera->SetForceIntoRT(forceIntoRT);
        gameObject->AddComponentInternal(camera);
        return *camera;
    }
    std::vector<uint8_t> ReadTarget()
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(kStackWidth) * kStackHeight * 4, 0);
        RenderTexture::SetActive(target);
        EXPECT_TRUE(device->ReadbackImage(0, 0, kStackWidth, kStackHeight, pixels.data()));
        return pixels;
    }
    // Rows hold 32 pixels of four bytes each: pixel (8, 6) starts at byte (6 * 32 + 8) * 4 = 800.
    static Pixel At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const size_t at = (static_cast<size_t>(y) * kStackWidth + x) * 4;
        return Pixel{pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }

    GfxDeviceGLES* device = nullptr;
    RenderTexture* target = nullptr;

private:
    std::vector<GameObject*> m_GameObjects;
};

TEST_F(CameraStackMesaTest, BothCamerasOfAStackEndUpInTheFinalTarget)
{
    struct Case
    {
        const char* what;
        bool forceIntoRT;
        int32_t targetType;
    };
    const Case cases[] = {
        {"the shared target texture", false, kStackTargetExplicit},
        // An LDR camera forced into a texture keeps drawing into its own
        // target texture.
        {"forced into a texture", true, kStackTargetExplicit},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        s_SeenTypes.clear();
        Camera& first = MakeCamera("First", kCameraClearSolidColor, c.forceIntoRT);
        Camera& second = MakeCamera("Second", kCameraClearDepthOnly, false);
        // Exactly two also shows that the pair disabled at the end of the previous case has left
        // the list.
        ASSERT_EQ(2u, GetRenderManager().GetOffscreenCameras().size());
        GetRenderManager().RenderOffscreenCameras();
        EXPECT_EQ((std::vector<int32_t>{c.targetType, c.targetType}), s_SeenTypes);

        const std::vector<uint8_t> pixels = ReadTarget();
        const Pixel green{0, 255, 0, 255}, red{255, 0, 0, 255};
        int wrong = 0;
        for (int y = 0; y < kStackHeight; ++y)
            for (int x = 0; x < kStackWidth; ++x)
            {
                // Half-open bounds for the scissor rectangle: 8 + 16 = 24 and 6 + 12 = 18.
                const bool inside = x >= 8 && x < 24 && y >= 6 && y < 18;
                // Mismatches are counted, so a broken image gives one failure and not up to 32 *
                // 24 = 768.
                wrong += At(pixels, x, y) != (inside ? green : red);
            }
        EXPECT_EQ(0, wrong);
        EXPECT_EQ(nullptr, GetRenderManager().GetCurrentCameraStack());
        // The cameras live until TearDown, so they are disabled and the change applied before the
        // next case makes its own pair.
        first.SetEnabled(false);
        second.SetEnabled(false);
        GetRenderManager().ApplyPendingChanges();
    }
    EXPECT_EQ(device->GetApi().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
} // namespace
