#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Context/GLTestContext.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"

// The usage table on an OpenGL ES 2 context of Mesa's software driver: what
// the table calls renderable must make a complete framebuffer when the
// texture is made as the device makes it on that level (unsized internal
// formats); skipped when no EGL display can be made.
namespace
{
class MesaFormatUsageES2Test : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_HaveContext = OpenGLTestContext(2); }
    static void TearDownTestSuite() { CloseGLTestContext(); }
    void SetUp() override
    {
        if (!s_HaveContext)
            GTEST_SKIP() << "no EGL display";
        ASSERT_TRUE(MakeGLTestContextCurrent());
        int level = kGLContextLevelES20;
        GLESConsoleCapture quiet;
        ASSERT_TRUE(GLApi::Init(api, fixture.caps, level));
        ASSERT_EQ(level, kGLContextLevelES20);
        const GLContextObject none{0, api.GetContextHandle()};
        api.ResetState(none, none);
        api.SetActiveTextureUnit(0);
        while (api.glGetError() != GL_NO_ERROR)
        {
        }
    }
    void TearDown() override { gActiveGLApi = nullptr; }

    // The framebuffer status of a 4 x 4 texture of the format as its only
    // colour attachment.
    GLenum StatusOfTextureTarget(int value)
    {
        const GraphicsFormat format = static_cast<GraphicsFormat>(value);
        GLuint texture = CreateTexture(GL_TEXTURE_2D, format, 1, 1, 4, 4, 1);
        GLuint framebuffer = 0;
        api.glGenFramebuffers(1, &framebuffer);
        api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        const GLenum status = api.glCheckFramebufferStatus(GL_FRAMEBUFFER);
        api.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        api.glDeleteFramebuffers(1, &framebuffer);
        DeleteTexture(texture);
        while (api.glGetError() != GL_NO_ERROR)
        {
        }
        return status;
    }

    GLESCapsFixture fixture;
    GLApi api;
    static inline bool s_HaveContext = false;
};

// The context lists the extensions that make the sized SNorm, 16-bit and
// float forms renderable; level 1's unsized textures of those formats are not.
TEST_F(MesaFormatUsageES2Test, EveryColourFormatReportedRenderableMakesACompleteFramebuffer)
{
    ASSERT_TRUE(HasGLExtension(kGL_EXT_render_snorm));
    ASSERT_TRUE(HasGLExtension(kGL_EXT_texture_norm16));
    ASSERT_TRUE(HasGLExtension(kGL_EXT_color_buffer_float));
    const uint32_t* words = fixture.caps.formatCaps;
    for (int format = 1; format <= 89; ++format)
    {
        if ((words[format] & 0x8) != 0)
        {
            EXPECT_EQ(StatusOfTextureTarget(format), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE)) << format << " is reported renderable";
        }
    }

    // The float formats the driver renders in their unsized form stay
    // renderable: RGBA16F (48), R32F (49) and RG32F (50).
    for (int format : {48, 49, 50})
        EXPECT_EQ(words[format] & 0x8, 0x8u) << format;
}

TEST_F(MesaFormatUsageES2Test, TenBitFormatsAreRenderableOnlyWhereTheDriverTakesThem)
{
    ASSERT_TRUE(HasGLExtension(kGL_EXT_texture_type_2_10_10_10_REV));
    const uint32_t* words = fixture.caps.formatCaps;
    for (int format : {75, 76})
    {
        if ((words[format] & 0x8) != 0)
        {
            EXPECT_EQ(StatusOfTextureTarget(format), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE)) << format << " is reported renderable";
        }
    }

    // The extension's type still samples: RGB10A2 textures upload.
    ASSERT_EQ(words[75] & 0x1, 0x1u);
    const GraphicsFormat rgb10a2 = static_cast<GraphicsFormat>(75);
    GLuint texture = CreateTexture(GL_TEXTURE_2D, rgb10a2, 1, 1, 4, 4, 1);
    const std::vector<uint32_t> pixels(16, 0xC00FFC00u);
    UploadImage(texture, GL_TEXTURE_2D, 0, rgb10a2, 0, 4, 4, 1, static_cast<int>(pixels.size() * 4), pixels.data());
    EXPECT_EQ(api.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    DeleteTexture(texture);
}
} // namespace
