/*
 * Runs the GL layer against a real driver and reads the results back from GL itself. The suite
 * opens one context for its tests; each SetUp makes it current, initialises a fresh GLApi, resets
 * the state and empties the global buffer pool and the error queue. The free functions for
 * textures, samplers and buffers are not handed an api, so SetUp has to come before them. Most
 * tests end by asking glGetError, which is meaningful only because the queue was drained first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Context/GLTestContext.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"

// The GL layer's buffers, textures, samplers and format table on Mesa's
// software driver (no display needed); skipped when no EGL display can be made.
namespace
{
class MesaGLResourcesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_HaveContext = OpenGLTestContext(); }
    static void TearDownTestSuite() { CloseGLTestContext(); }
    void SetUp() override
    {
        // The skip leaves SetUp at once and the test body is not run, but gtest still calls
        // TearDown, which therefore tests s_HaveContext again.
        if (!s_HaveContext)
            GTEST_SKIP() << "no EGL display";
        ASSERT_TRUE(MakeGLTestContextCurrent());
        int level = kGLContextLevelES31AEP;
        GLESConsoleCapture quiet;
        ASSERT_TRUE(GLApi::Init(api, fixture.caps, level));
        ASSERT_EQ(level, kGLContextLevelES31AEP);
        // Name 0 paired with the current context's handle stands for the default framebuffer.
        const GLContextObject none{0, api.GetContextHandle()};
        api.ResetState(none, none);
        api.SetActiveTextureUnit(0);
        // The pool is global, so buffers kept from earlier work could otherwise satisfy an Acquire
        // and upset the reuse checks.
        DestroyBufferPool();
        // Drains errors raised during the set-up, so that a later glGetError reports only what the
        // test itself caused.
        while (api.glGetError() != GL_NO_ERROR)
        {
        }
    }
    void TearDown() override
    {
        if (s_HaveContext)
            DestroyBufferPool();
        // The api is a member of this test object and dies with it, so the global pointer must not
        // outlive it. The pool is destroyed first, while the api is still active.
        gActiveGLApi = nullptr;
    }

    GLESCapsFixture fixture;
    GLApi api;
    static bool s_HaveContext;
};
bool MesaGLResourcesTest::s_HaveContext = false;

TEST_F(MesaGLResourcesTest, PoolReusesBySizeAndWaitsForTheRealFence)
{
    GLBufferPool& pool = GetBufferPool();
    // A buffer of free bytes is acquired and released, then request bytes are asked for; reused
    // says whether that same buffer must come back. Released 120 bytes serve a request for 100 in
    // class 0, but not in class 1.
    struct Case
    {
        int usageClass;
        uint64_t request, free;
        bool reused;
    };
    for (const Case& c : {Case{0, 100, 120, true}, Case{0, 100, 151, false}, Case{1, 100, 120, false},
                          Case{1, 100, 100, true}, Case{4, 10, 64, true}})
    {
        DataBufferGLES* made = pool.Acquire(c.free, c.usageClass, false);
        pool.Release(made);
        DataBufferGLES* got = pool.Acquire(c.request, c.usageClass, false);
        EXPECT_EQ(got == made, c.reused) << c.usageClass << " " << c.request << " " << c.free;
        pool.Release(got);
        if (got != made)
            pool.Release(pool.Acquire(c.free, c.usageClass, false));
    }
    // Starts the second half with a new pool, so its frame numbers and free buffers owe nothing to
    // the cases above.
    DestroyBufferPool();

    GLBufferPool& fenced = GetBufferPool();
    ASSERT_TRUE(fixture.caps.gles.hasFenceSync);
    DataBufferGLES* buffer = fenced.Acquire(4096, 1, false);
    std::vector<uint8_t> data(4096, 7);
    buffer->Upload(0, data.size(), data.data());
    // Ties the buffer to the current frame; from here its release alone does not make it available
    // again.
    buffer->MarkUsed();
    const uint32_t frame = fenced.CurrentFrame();
    fenced.Release(buffer);
    fenced.EndFrame(); // fences the frame; nothing polled it yet
    EXPECT_EQ(fenced.CompletedFrame(), 0u);
    DataBufferGLES* other = fenced.Acquire(4096, 1, false);
    // The frame's fence has not been seen as passed, so the pool must hand out a different buffer
    // rather than one the GPU may still read.
    EXPECT_NE(other, buffer);
    // glFinish returns only when all earlier commands are done, the fence included, so the poll in
    // the next EndFrame is sure to find it signalled.
    api.glFinish();
    fenced.EndFrame();
    EXPECT_EQ(fenced.CompletedFrame(), frame);
    EXPECT_EQ(fenced.Acquire(4096, 1, false), buffer);
    fenced.Release(buffer);
    fenced.Release(other);
    EXPECT_EQ(api.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MesaGLResourcesTest, RGBA8TextureReadsBackWhatWasUploaded)
{
    const GraphicsFormat rgba8 = static_cast<GraphicsFormat>(8);
    GLuint texture = CreateTexture(GL_TEXTURE_2D, rgba8, 1, 1, 4, 4, 1);
    std::vector<uint8_t> pixels(4 * 4 * 4);
    // The step 7 is odd, so the 64 bytes all differ even after wrapping at 256, and a swapped
    // channel, row or column would show.
    for (size_t index = 0; index < pixels.size(); ++index)
        pixels[index] = static_cast<uint8_t>(index * 7 + 3);
    UploadImage(texture, GL_TEXTURE_2D, 0, rgba8, 0, 4, 4, 1, static_cast<int>(pixels.size()), pixels.data());

    GLuint framebuffer = 0;
    api.glGenFramebuffers(1, &framebuffer);
    api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    ASSERT_EQ(api.glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    std::vector<uint8_t> read(pixels.size(), 0);
    // A row is 4 texels of 4 bytes, 16 in all, which fits every pack alignment GL allows, so no
    // padding gets between the rows.
    api.glReadPixels(0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
    EXPECT_EQ(read, pixels);
    api.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    api.glDeleteFramebuffers(1, &framebuffer);
    DeleteTexture(texture);
    EXPECT_EQ(api.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MesaGLResourcesTest, CompressedTexturesUploadWithoutAnError)
{
    for (int value : {120, 130})
    {
        const GraphicsFormat format = static_cast<GraphicsFormat>(value);
        SCOPED_TRACE(value);
        const uint32_t blockBytes = GetGraphicsFormatBlockSize(format);
        std::vector<uint8_t> blocks(blockBytes * 4, 0x5A); // 8x8 texels in 4x4 blocks
        GLuint texture = CreateTexture(GL_TEXTURE_2D, format, 1, 1, 8, 8, 1);
        UploadImage(texture, GL_TEXTURE_2D, 0, format, 0, 8, 8, 1, static_cast<int>(blocks.size()), blocks.data());
        EXPECT_EQ(api.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        DeleteTexture(texture);
    }
}

TEST_F(MesaGLResourcesTest, SamplerObjectsCarryTheirFilterAndWrap)
{
    typedef void(GL_APIENTRY * GetSamplerParameteriv)(GLuint, GLenum, GLint*);
    // The getter is fetched straight from the driver, so the test sees the sampler's real state
    // and not a record kept by the GL layer.
    auto getParameter = reinterpret_cast<GetSamplerParameteriv>(LookupGLProc("glGetSamplerParameteriv"));
    ASSERT_NE(getParameter, nullptr);
    GLuint sampler = CreateSampler(GL_TEXTURE_2D, 1, 1, 2, 0, 0, true);
    GLint value = 0;
    // The three wrap modes differ from each other, so mixing up two axes fails the test.
    const std::pair<GLenum, GLint> expected[] = {{GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                                                 {GL_TEXTURE_MIN_FILTER, GL_LINEAR},
                                                 {GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE},
                                                 {GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT},
                                                 {GL_TEXTURE_WRAP_R, GL_REPEAT}};
    for (const auto& [pname, wanted] : expected)
    {
        getParameter(sampler, pname, &value);
        EXPECT_EQ(value, wanted) << pname;
    }
    DeleteSampler(sampler);
    EXPECT_EQ(api.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MesaGLResourcesTest, UsageTableRowsFollowTheRules)
{
    const uint32_t* words = fixture.caps.formatCaps;
    // Carries flag 0x10 of the format's description over to bit 0x80 of the usage word.
    auto flagged = [](int format) {
        return (GetGraphicsFormatDesc(static_cast<GraphicsFormat>(format)).flags & 0x10) != 0 ? 0x80u : 0u;
    };
    const uint32_t compute = (fixture.caps.shaderCaps & 0x4000) != 0 ? 0x100u : 0u;
    // With both optional bits present the word is 0x1B + 0x1E00 + 0x80 + 0x100 = 0x1F9B.
    EXPECT_EQ(words[8], 0x1Bu | 0x1E00u | flagged(8) | compute);
    EXPECT_EQ(words[48], 0x1Bu | 0x1E00u | flagged(48) | compute); // GL_EXT_color_buffer_float
    // 0x19 is 0x1B without bit 0x2, the one for filtering; the compute bit is not expected here
    // either.
    EXPECT_EQ(words[92], 0x19u | 0x1E00u | flagged(92));            // packed depth-stencil, ES: no filtering
    EXPECT_EQ(words[129], 0x3u);                                    // ASTC on level 4
    EXPECT_EQ(fixture.caps.defaultFormats[2], 48);
}
} // namespace
