/*
 * Draws a known frame into the back buffer of an OpenGL ES device and checks that
 * Texture2D::ReadPixels copies it exactly, by comparing it with a direct glReadPixels of the same
 * framebuffer. The fixture takes its device session from GLESDeviceSuite, adds a 48 x 32 back
 * buffer for a test and keeps the texture that test makes. Both tests make the texture, begin a
 * frame, draw, read by both routes and compare bytes. They differ in whether ReadPixels runs
 * before or after EndFrame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/Tests/GLESDevice/GLESDeviceTestSession.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Graphics/Image/ImageBlit.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/Tests/LogCapture.h"

// A frame drawn into the system framebuffer by the OpenGL ES device over
// Mesa's software driver, read back into a Texture2D with ReadPixels and out
// of it with GetPixels32: the pixels are the framebuffer's.
namespace
{
constexpr int kReadBackWidth = 48;
constexpr int kReadBackHeight = 32;

class Texture2DReadPixelsMesaTest : public GLESDeviceSuite<Texture2DReadPixelsMesaTest>
{
protected:
    void BeforeDevice() override
    {
        EnsureTextureClassesForTests();
        InstallImageGraphicsFormatServices();
    }
    void SetUp() override
    {
        GLESDeviceSuite::SetUp();
        // The base set-up can stop the suite, and then no back buffer is made. Returning here does
        // not skip the test body, so the tests check Stopped() again.
        if (Stopped())
            return;
        CreateBackBuffer(kReadBackWidth, kReadBackHeight);
    }
    void TearDown() override
    {
        // The texture is deleted before the base tear-down runs. It is null when a test returned
        // before MakeTexture.
        if (m_Texture != nullptr)
            Object::DeleteInstance(m_Texture);
        GLESDeviceSuite::TearDown();
    }

    // A clear and three coloured rectangles, drawn through the device.
    void DrawFrame()
    {
        GfxDeviceGLES& device = *m_Session.device;
        device.Clear(1, ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f), 1.0f, 0);
        const struct
        {
            RectInt rect;
            ColorRGBAf color;
        } shapes[] = {
            {RectInt(2, 3, 10, 7), ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f)},
            {RectInt(20, 10, 15, 20), ColorRGBAf(0.0f, 1.0f, 0.5f, 0.5f)},
            {RectInt(40, 0, 8, 32), ColorRGBAf(0.25f, 0.25f, 1.0f, 1.0f)},
        };
        for (const auto& shape : shapes)
        {
            // A clear obeys the scissor rectangle, so each pass paints just its own shape. A clear
            // does not blend either, so the half-transparent green is stored with its alpha.
            device.SetScissorRect(shape.rect);
            device.Clear(1, shape.color, 1.0f, 0);
        }
        // Left on, the last scissor would confine later clears to the 8 x 32 strip at the right
        // edge.
        device.DisableScissor();
    }

    // The whole framebuffer as glReadPixels gives it, bottom row first.
    std::vector<uint8_t> ReadFramebuffer()
    {
        GLApi& api = m_Session.device->GetApi();
        // Binding the system framebuffer here keeps the read independent of whatever drawing or
        // ReadPixels left bound.
        api.BindFramebuffer(1, GLContextObject{m_BackBuffer.systemFB, api.GetContextHandle()});
        std::vector<uint8_t> pixels(static_cast<size_t>(kReadBackWidth) * kReadBackHeight * 4, 0);
        // A row is 48 * 4 = 192 bytes, a multiple of every pack alignment GL allows, so the rows
        // arrive without padding and the buffer size is exact.
        api.glReadPixels(0, 0, kReadBackWidth, kReadBackHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // The texture has the framebuffer's size, four bytes a pixel and one level, so its bytes
    // compare directly with those of ReadFramebuffer. TearDown deletes only the last texture made,
    // so call this once per test.
    Texture2D& MakeTexture()
    {
        m_Texture = CreateObjectFromCode<Texture2D>();
        EXPECT_TRUE(m_Texture->InitTexture(kReadBackWidth, kReadBackHeight, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
        return *m_Texture;
    }

    std::vector<uint8_t> TexturePixels32(const Texture2D& texture)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(kReadBackWidth) * kReadBackHeight * 4, 0);
        EXPECT_TRUE(texture.GetPixels32(0, reinterpret_cast<ColorRGBA32*>(pixels.data()), kReadBackWidth * kReadBackHeight));
        return pixels;
    }

    // Turns the picture upside down by whole rows: row 0 (bytes 0 to 191) lands in row 31, at byte
    // 5952, and the pixels within a row keep their order.
    static std::vector<uint8_t> RowsReversed(const std::vector<uint8_t>& pixels)
    {
        std::vector<uint8_t> reversed(pixels.size());
        const size_t row = static_cast<size_t>(kReadBackWidth) * 4;
        for (int y = 0; y < kReadBackHeight; ++y)
            std::copy(pixels.begin() + y * row, pixels.begin() + (y + 1) * row, reversed.begin() + (kReadBackHeight - 1 - y) * row);
        return reversed;
    }

    Texture2D* m_Texture = nullptr;
};

TEST_F(Texture2DReadPixelsMesaTest, TheWholeScreenReadInsideTheFrameEqualsTheFramebuffer)
{
    if (Stopped())
        return;
    GfxDeviceGLES& device = *m_Session.device;
    Texture2D& texture = MakeTexture();
    device.BeginFrame();
    DrawFrame();
    // The device gives rows as the texture stores them (bottom first), so
    // its read-back flag is clear; the flipped read reverses the rows.
    LogCapture log;
    texture.ReadPixels(0, 0, 0, kReadBackWidth, kReadBackHeight, 0, 0, 0);
    const std::vector<uint8_t> screen = ReadFramebuffer();
    EXPECT_EQ(screen, TexturePixels32(texture));
    texture.ReadPixels(0, 0, 0, kReadBackWidth, kReadBackHeight, 0, 0, 1);
    EXPECT_EQ(RowsReversed(screen), TexturePixels32(texture));
    device.EndFrame();
    EXPECT_EQ(0u, log.Count(kLogTypeError)) << (log.Count() != 0 ? log.Messages()[0] : std::string());
    // The frame holds more than one colour.
    EXPECT_NE(std::vector<uint8_t>(screen.begin(), screen.begin() + 4),
              std::vector<uint8_t>(screen.begin() + (3 * kReadBackWidth + 2) * 4, screen.begin() + (3 * kReadBackWidth + 3) * 4));
}

TEST_F(Texture2DReadPixelsMesaTest, ReadingTheBackBufferOutsideAFrameWarnsAndStillReads)
{
    if (Stopped())
        return;
    GfxDeviceGLES& device = *m_Session.device;
    Texture2D& texture = MakeTexture();
    device.BeginFrame();
    DrawFrame();
    device.EndFrame();
    // Taken before ReadPixels, so the expected bytes cannot be affected by the call under test.
    const std::vector<uint8_t> screen = ReadFramebuffer();
    LogCapture log;
    texture.ReadPixels(0, 0, 0, kReadBackWidth, kReadBackHeight, 0, 0, 0);
    EXPECT_EQ(1u,
              log.Count(kLogTypeError, "ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame."));
    EXPECT_EQ(screen, TexturePixels32(texture));
}
} // namespace
