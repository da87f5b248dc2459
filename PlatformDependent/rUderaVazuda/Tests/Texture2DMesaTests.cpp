/*
 * Fills each mip level of a small texture with its own byte pattern, uploads it to the GL device
 * and compares what comes back. Level 0 is drawn through the blit program into a render target and
 * read from there, the smaller levels straight from the GL texture. The fixture starts the device
 * session before each test and deletes the objects listed in it before stopping that session.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "PlatformDependent/rUderaVazuda/Tests/MesaGLESDeviceTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/TextureMesaTestSupport.h"
#include "Runtime/GfxDevice/opengles/GLBlitProgram.h"
#include "Runtime/GfxDevice/opengles/TextureRecordGLES.h"
#include "Runtime/Graphics/Texture/Texture2D.h"

// 2D textures uploaded to the OpenGL ES device on Mesa's software driver and
// read back: drawn through the device's copy program, and level by level.
namespace
{
class Texture2DMesaTest : public MesaGLSuite<Texture2DMesaTest>
{
protected:
    void SetUp() override
    {
        MesaGLSuite::SetUp();
        // A stopped suite leaves before the session starts, so no device work follows.
        if (Stopped())
            return;
        EnsureTextureClassesForMesaTests();
        ASSERT_TRUE(session.Start());
    }
    void TearDown() override
    {
        // The textures are deleted while the device session is still running.
        for (Object* object : objects)
            Object::DeleteInstance(object);
        session.Stop();
    }

    std::vector<uint8_t> ReadLevel(TextureID id, int level, int width, int height)
    {
        return ReadGLTextureLevel(*session.device, id, level, width, height);
    }

    MesaGLESDeviceSession session;
    std::vector<Object*> objects;
};

TEST_F(Texture2DMesaTest, AnRGBA32TextureWithMipsSamplesBackItsPixels)
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    objects.push_back(texture);
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, kTexture2DMipmaps, 1, -1, nullptr, 0));
    // Halving 8 down to 1 gives 8, 4, 2 and 1, hence four levels.
    ASSERT_EQ(texture->GetSharedTextureData()->mipCount, 4);
    std::vector<std::vector<uint8_t>> levels;
    for (int level = 0; level < 4; ++level)
    {
        ImageView view;
        ASSERT_TRUE(texture->GetWritableImageReference(view, 0, level));
        std::vector<uint8_t> bytes(static_cast<size_t>(view.width) * view.height * 4);
        // 11 shares no factor with 256, so the 256 bytes of level 0 hold each value once and a
        // misplaced pixel shows. Each further level starts 50 higher: 1, 51, 101, 151.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 11 + level * 50 + 1);
        // Copied by rows through GetRow, so nothing is assumed about the distance between rows in
        // the image.
        for (int y = 0; y < view.height; ++y)
            std::memcpy(view.GetRow(y), bytes.data() + y * view.width * 4, view.width * 4);
        levels.push_back(bytes);
    }
    texture->UploadTexture(false);
    ASSERT_TRUE(texture->IsUploaded());
    GfxDeviceGLES& device = *session.device;

    // Level 0 drawn over a target of its size.
    RenderSurfaceBase* target = device.CreateRenderColorSurface(device.CreateTextureID(), 8, 8, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
    RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
    binding.color[0] = target;
    binding.colorCount = 1;
    device.SetRenderTargets(binding);
    // Cleared to zero, which differs from the pattern, so a blit that draws nothing fails the
    // comparison.
    device.Clear(1, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    device.SetViewport(RectInt(0, 0, 8, 8));
    GLBlitProgram blit;
    ASSERT_TRUE(blit.Create(device, 1, 0));
    blit.Blit(device, texture->GetTextureID());
    std::vector<uint8_t> drawn(8 * 8 * 4);
    ASSERT_TRUE(device.ReadbackImage(0, 0, 8, 8, drawn.data()));
    EXPECT_EQ(drawn, levels[0]);
    blit.Release();
    device.DestroyRenderSurface(target);

    for (int level = 1; level < 4; ++level)
        EXPECT_EQ(ReadLevel(texture->GetTextureID(), level, 8 >> level, 8 >> level), levels[level]) << level;
    EXPECT_EQ(device.GetApi().glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // A non-readable texture lets its pixels go once they are on the GPU.
    texture->SetIsReadable(false);
    texture->UploadTexture(false);
    EXPECT_EQ(texture->GetSharedTextureData(), nullptr);
    EXPECT_EQ(ReadLevel(texture->GetTextureID(), 0, 8, 8), levels[0]);
}
} // namespace
