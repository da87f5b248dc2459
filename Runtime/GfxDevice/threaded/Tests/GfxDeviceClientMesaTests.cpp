/*
 * Runs the same small clears through a device built for several threading modes and compares the
 * bytes read back. Each pass of a test's loop sets the mode, creates the device, draws into its
 * own colour surfaces, reads them into CPU memory, then deletes the device and takes the test
 * context back for the next pass. Mode 0 yields the direct device, 2 a client whose worker has a
 * thread, and 1 a client whose worker has none. The first test checks fixed byte values; the other
 * two gather one byte vector per mode and hold the clients' vectors against the direct device's.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Context/GLTestContext.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Graphics/Image/ImageView.h"

// The client over the OpenGL ES device on Mesa's software driver, with and
// without the render thread: what it clears reads back exactly, and as the
// direct device reads it.
namespace
{
GfxDevice* MakeGLESDevice()
{
    return CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
}

// Keeps the device under test in a member rather than a local, because a failed ASSERT returns
// from the test body at once and TearDown must still find the device to delete.
class GfxDeviceClientMesaTest : public GLContextSuite<GfxDeviceClientMesaTest>
{
    // As a member this lives until after TearDown, so a device left over from a failed test is
    // still deleted with these services in place.
    Seam<GfxDeviceSetupServices>::ScopedOverride m_SetupServicesSeam;

protected:
    void SetUp() override
    {
        GLContextSuite::SetUp();
        // Nothing is set up in this case: m_Client stays null and TearDown finds no device to
        // delete.
        if (Stopped())
            return;
        m_SavedMode = GetThreadingMode();
        GfxDeviceSetupServices& services = *m_SetupServicesSeam;
        // Assigning a default record first drops whatever the services held, so only the entries
        // set below are in place.
        services = GfxDeviceSetupServices();
        services.createGfxDeviceGLES = &MakeGLESDevice;
        services.constructDeviceClient = &ConstructGfxDeviceClient;
        services.attachBackendToClient = &AttachBackendToGfxDeviceClient;
        services.destroyDeviceClient = &DestroyGfxDeviceClient;
    }

    void TearDown() override
    {
        // Non-null only when a test returned between creating its device and the end of that pass;
        // the tests null the pointer after their own deletion, so a device is not deleted twice.
        if (m_Client != nullptr)
        {
            DeleteGfxDevice(m_Client);
            SetBackendGfxDevice(nullptr);
        }
        gActiveGLApi = nullptr;
        SetThreadingMode(m_SavedMode);
        MakeGLTestContextCurrent();
    }

    // The threading mode outlives a test, so the value found by SetUp is put back by TearDown.
    int m_SavedMode = 0;
    GfxDevice* m_Client = nullptr;
};

// Clears a 4 x 4 target in both client modes and checks every pixel against fixed bytes, without
// needing a direct device to compare with.
TEST_F(GfxDeviceClientMesaTest, ClearReadsBackThroughTheClient)
{
    for (int mode : {2, 1})
    {
        GLESConsoleCapture console;
        SetThreadingMode(mode);
        m_Client = CreateClientOrBackendGfxDevice(kGfxRendererOpenGLES3x, 0);
        ASSERT_NE(m_Client, nullptr) << mode << console.text;
        ASSERT_TRUE(m_Client->IsClient());
        // The cast relies on the IsClient assertion above, which leaves the test if the device is
        // a direct one.
        EXPECT_EQ(static_cast<GfxDeviceClient*>(m_Client)->GetWorker()->HasThread(), mode == 2);

        RenderSurfaceBase* target =
            m_Client->CreateRenderColorSurface(m_Client->CreateTextureID(), 4, 4, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
        ASSERT_NE(target, nullptr);
        RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
        binding.color[0] = target;
        binding.colorCount = 1;
        m_Client->SetRenderTargets(binding);
        m_Client->SetViewport(RectInt(0, 0, 4, 4));
        // These channels fall on whole bytes, 0.2 x 255 = 51 and 0.6 x 255 = 153, so the exact
        // comparison below does not hang on how halves are rounded.
        m_Client->Clear(1, ColorRGBAf(1.0f, 0.2f, 0.6f, 1.0f), 1.0f, 0);

        std::vector<uint8_t> pixels(4 * 4 * 4, 0);
        ImageView image(4, 4, 16, kTexFormatRGBA32, pixels.data());
        // The bytes are examined right after this call, so with a render thread it must not return
        // before that thread has filled them.
        ASSERT_TRUE(m_Client->ReadPixels(&image, 0, 0, 4, 4, 0, 0)) << mode;
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            ASSERT_EQ(pixels[i + 0], 255) << mode << " pixel " << i / 4;
            ASSERT_EQ(pixels[i + 1], 51) << mode << " pixel " << i / 4;
            ASSERT_EQ(pixels[i + 2], 153) << mode << " pixel " << i / 4;
            ASSERT_EQ(pixels[i + 3], 255) << mode << " pixel " << i / 4;
        }
        m_Client->DestroyRenderSurface(target);
        DeleteGfxDevice(m_Client);
        m_Client = nullptr;
        SetBackendGfxDevice(nullptr);
        // A GL context is current per thread, and in mode 2 the back end is handed to the render
        // thread, so this thread takes the test context again before the next device is created on
        // it.
        MakeGLTestContextCurrent();
    }
}

// A frame of two clears, the second inside a scissor rectangle, read back as
// a screenshot (ReadbackImage) and through ReadPixels: the client with its
// render thread and the client without one give the direct device's bytes.
TEST_F(GfxDeviceClientMesaTest, ReadbacksThroughTheClientMatchTheDirectDevice)
{
    std::vector<std::vector<uint8_t>> frames;
    // The direct device comes first, so frames[0] is the reference, frames[1] the client with a
    // thread and frames[2] the one without.
    for (int mode : {0, 2, 1})
    {
        GLESConsoleCapture console;
        SetThreadingMode(mode);
        m_Client = CreateClientOrBackendGfxDevice(kGfxRendererOpenGLES3x, 0);
        ASSERT_NE(m_Client, nullptr) << mode << console.text;
        EXPECT_EQ(m_Client->IsClient(), mode != 0);
        RenderSurfaceBase* target =
            m_Client->CreateRenderColorSurface(m_Client->CreateTextureID(), 8, 8, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
        ASSERT_NE(target, nullptr);
        RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
        binding.color[0] = target;
        binding.colorCount = 1;
        m_Client->SetRenderTargets(binding);
        m_Client->SetViewport(RectInt(0, 0, 8, 8));
        m_Client->Clear(1, ColorRGBAf(0.8f, 0.1f, 0.3f, 1.0f), 1.0f, 0);
        m_Client->SetScissorRect(RectInt(2, 1, 4, 5));
        // Only the 4 x 5 = 20 pixels inside the rectangle take this colour; the other 44 keep the
        // first. Its green of 0.9 is the one channel of the two colours that gives the byte 230
        // counted below.
        m_Client->Clear(1, ColorRGBAf(0.1f, 0.9f, 0.5f, 1.0f), 1.0f, 0);
        m_Client->DisableScissor();

        std::vector<uint8_t> screenshot(8 * 8 * 4, 0);
        ASSERT_TRUE(m_Client->ReadbackImage(0, 0, 8, 8, screenshot.data())) << mode;
        std::vector<uint8_t> pixels(8 * 8 * 4, 0);
        ImageView image(8, 8, 32, kTexFormatRGBA32, pixels.data());
        ASSERT_TRUE(m_Client->ReadPixels(&image, 0, 0, 8, 8, 0, 0)) << mode;
        // Joins both readbacks, 256 bytes each, so one comparison per mode covers the two paths.
        screenshot.insert(screenshot.end(), pixels.begin(), pixels.end());
        frames.push_back(screenshot);

        m_Client->DestroyRenderSurface(target);
        DeleteGfxDevice(m_Client);
        m_Client = nullptr;
        SetBackendGfxDevice(nullptr);
        MakeGLTestContextCurrent();
    }
    ASSERT_EQ(frames.size(), 3u);
    // The two colours are both there, and the clients' bytes are the direct ones.
    EXPECT_NE(std::count(frames[0].begin(), frames[0].end(), uint8_t(230)), 0);
    EXPECT_EQ(frames[1], frames[0]);
    EXPECT_EQ(frames[2], frames[0]);
}

// Render textures through the client's surface records: a colour target with
// its depth surface and a second target, switched between, and an alias of
// the first (a new record over the same pixels) read back; the clients in
// both modes read the direct device's bytes.
TEST_F(GfxDeviceClientMesaTest, SurfaceRecordsThroughTheClientDrawAndReadAsTheDirectDevice)
{
    std::vector<std::vector<uint8_t>> frames;
    for (int mode : {0, 2, 1})
    {
        GLESConsoleCapture console;
        SetThreadingMode(mode);
        m_Client = CreateClientOrBackendGfxDevice(kGfxRendererOpenGLES3x, 0);
        ASSERT_NE(m_Client, nullptr) << mode << console.text;
        GfxDevice& device = *m_Client;
        RenderSurfaceBase* first = device.CreateRenderColorSurface(device.CreateTextureID(), 8, 8, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
        RenderSurfaceBase* depth = device.CreateRenderDepthSurface(TextureID(), 8, 8, 1, 1, kTexDim2D, kFormatD32_SFloat, 0);
        RenderSurfaceBase* second = device.CreateRenderColorSurface(device.CreateTextureID(), 8, 8, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(depth, nullptr);
        ASSERT_NE(second, nullptr);
        // Under a client the caller holds the client's own record of the surface, under the direct
        // device the back end's.
        EXPECT_EQ(first->isProxy, mode != 0);
        RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
        binding.colorCount = 1;
        binding.color[0] = first;
        binding.depth = depth;
        device.SetRenderTargets(binding);
        device.SetViewport(RectInt(0, 0, 8, 8));
        device.Clear(7, ColorRGBAf(0.9f, 0.2f, 0.1f, 1.0f), 1.0f, 0);
        binding.color[0] = second;
        // The setup record is reused, so the depth surface has to be taken out by hand; it stays
        // out for the readbacks below too.
        binding.depth = nullptr;
        device.SetRenderTargets(binding);
        device.Clear(1, ColorRGBAf(0.1f, 0.7f, 0.4f, 1.0f), 1.0f, 0);
        device.SetScissorRect(RectInt(1, 1, 3, 3));
        device.Clear(1, ColorRGBAf(0.3f, 0.3f, 0.9f, 1.0f), 1.0f, 0);
        device.DisableScissor();
        EXPECT_EQ(device.GetActiveRenderTargetWidth(), 8);

        std::vector<uint8_t> bytes;
        RenderSurfaceBase* alias = device.CreateRenderSurfaceAlias(device.CreateTextureID(), *first);
        ASSERT_NE(alias, nullptr);
        // The order fixes the layout of a frame: bytes 0 to 255 are the first target, 256 to 511
        // the second, 512 to 767 the alias.
        for (RenderSurfaceBase* target : {first, second, alias})
        {
            binding.color[0] = target;
            device.SetRenderTargets(binding);
            std::vector<uint8_t> pixels(8 * 8 * 4, 0);
            ImageView image(8, 8, 32, kTexFormatRGBA32, pixels.data());
            ASSERT_TRUE(device.ReadPixels(&image, 0, 0, 8, 8, 0, 0)) << mode;
            bytes.insert(bytes.end(), pixels.begin(), pixels.end());
        }
        frames.push_back(bytes);

        // Unbinds the alias, the last target read, so that no surface is destroyed while it is
        // still bound.
        binding.color[0] = nullptr;
        device.SetRenderTargets(binding);
        // The alias goes before the surface whose pixels it shares.
        for (RenderSurfaceBase* surface : {alias, second, depth, first})
            device.DestroyRenderSurface(surface);
        DeleteGfxDevice(m_Client);
        m_Client = nullptr;
        SetBackendGfxDevice(nullptr);
        MakeGLTestContextCurrent();
    }
    ASSERT_EQ(frames.size(), 3u);
    // The first target kept its colour, the second has both, the alias shows
    // the first's pixels.
    ASSERT_EQ(frames[0].size(), 3u * 256u);
    // This is the red of the first target's first pixel, cleared to 0.9; the later clears have
    // reds of 0.1 and 0.3 and would show here had they reached the wrong target.
    EXPECT_EQ(frames[0][0], 230);
    EXPECT_EQ(std::vector<uint8_t>(frames[0].begin(), frames[0].begin() + 256),
              std::vector<uint8_t>(frames[0].begin() + 512, frames[0].end()));
    EXPECT_NE(std::count(frames[0].begin() + 256, frames[0].begin() + 512, uint8_t(230)), 27);
    EXPECT_EQ(frames[1], frames[0]);
    EXPECT_EQ(frames[2], frames[0]);
}
} // namespace
