/*
 * Runs real OpenGL ES calls on a headless software renderer and follows a picture from the back
 * buffer to the frame sink and on to a PNG file. The usual path is to make a context current, give
 * a renderbuffer its storage from a layer, draw through a framebuffer, present, and then read the
 * sink's last frame or capture it. GL calls act on the thread's current context and present acts
 * on the bound renderbuffer, so the order of these steps matters. The platform and the sink are
 * shared by the tests, which is why the fixture resets the sink on both sides of a test.
 */
#include <GLES3/gl3.h>
#include <cstdio>
#include <thread>
#include <vector>

#include "Host/iOS/EAGL.h"
#include "Host/iOS/FrameSink.h"
#include "Host/iOS/GLPlatform.h"
#include "Host/iOS/Tests/PlatformTestSupport.h"

namespace ios::test
{
namespace
{

// Gives a test a headless GL platform and an empty sink. A failed assertion in SetUp keeps the
// test body from running, so the tests may take a working platform for granted.
class GLTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // Frames, file numbers and the present count live in the shared sink. Without this reset
        // the expected name frame-00000.png and the count of two presents would depend on which
        // tests ran before.
        FrameSink::Main().Reset();
        ASSERT_TRUE(GLPlatform::Get().InitializeHeadless()) << GLPlatform::Get().Error();
        ASSERT_FALSE(GLPlatform::Get().IsWindowed());
    }
    void TearDown() override
    {
        // The current context belongs to the thread and not to the test body, so it has to be
        // released here or the next test would start with it.
        EAGLContext::SetCurrent(nullptr);
        FrameSink::Main().Reset();
        PlatformTest::TearDown();
    }
};

TEST_F(GLTest, ContextsOfBothApisAreMadeOnTheSoftwareRenderer)
{
    Ref<EAGLContext> es3 = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3);
    Ref<EAGLContext> es2 = EAGLContext::Create(kEAGLRenderingAPIOpenGLES2);
    ASSERT_TRUE(es3);
    ASSERT_TRUE(es2);
    EXPECT_EQ(es3->Api(), 3);
    EXPECT_EQ(es2->Api(), 2);
    // A context created without a sharegroup gets one of its own. API numbers other than 2 and 3,
    // here 4 and 1, give no context at all.
    EXPECT_NE(es2->Sharegroup(), es3->Sharegroup());
    EXPECT_FALSE(EAGLContext::Create(4));
    EXPECT_FALSE(EAGLContext::Create(1));

    ASSERT_TRUE(EAGLContext::SetCurrent(es3.Get()));
    EXPECT_EQ(EAGLContext::Current(), es3.Get());
    // Querying the renderer needs a current context, so this has to follow SetCurrent. The name
    // llvmpipe is Mesa's software rasterizer, which shows that no graphics hardware is used.
    const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    EXPECT_NE(renderer.find("llvmpipe"), std::string::npos) << renderer;
    ASSERT_TRUE(EAGLContext::SetCurrent(es2.Get()));
    EXPECT_EQ(EAGLContext::Current(), es2.Get());
    // Starts as a non-null context so that a null afterwards can only have been written by the
    // other thread. The immediate join makes the variable ready to read.
    EAGLContext* elsewhere = es2.Get();
    std::thread([&] { elsewhere = EAGLContext::Current(); }).join();
    EXPECT_EQ(elsewhere, nullptr) << "current per thread";
    ASSERT_TRUE(EAGLContext::SetCurrent(nullptr));
    EXPECT_EQ(EAGLContext::Current(), nullptr);
}

TEST_F(GLTest, AContextMadeWithAnothersSharegroupSeesItsTextures)
{
    Ref<EAGLContext> first = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3);
    ASSERT_TRUE(first);
    ASSERT_TRUE(EAGLContext::SetCurrent(first.Get()));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // Generating reserves a name only; the texture object comes into being at this first bind, and
    // until then glIsTexture would answer false even here.
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Hands the commands over to GL before another context looks at the texture.
    glFlush();

    Ref<EAGLContext> sharing = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3, first->Sharegroup());
    Ref<EAGLContext> alone = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3);
    ASSERT_TRUE(sharing);
    ASSERT_TRUE(alone);
    EXPECT_EQ(sharing->Sharegroup(), first->Sharegroup());
    ASSERT_TRUE(EAGLContext::SetCurrent(sharing.Get()));
    // The same number is asked for in two contexts: it names a texture in the one that shares the
    // group, and nothing in the one that stands alone.
    EXPECT_TRUE(glIsTexture(texture));
    ASSERT_TRUE(EAGLContext::SetCurrent(alone.Get()));
    EXPECT_FALSE(glIsTexture(texture));
}

TEST_F(GLTest, ALayersStorageIsAnRGBA8RenderbufferOfItsPixelSize)
{
    Ref<EAGLContext> context = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3);
    ASSERT_TRUE(context);
    ASSERT_TRUE(EAGLContext::SetCurrent(context.Get()));
    Ref<EAGLLayer> layer = MakeRef<EAGLLayer>();
    layer->SetBounds(Rect(0, 0, 375, 667));
    // Bounds are in points and storage is in pixels: 375 by 667 at scale 2 gives 750 by 1334.
    layer->SetContentsScale(2.0);
    EXPECT_EQ(layer->PixelWidth(), 750);
    EXPECT_EQ(layer->PixelHeight(), 1334);

    GLuint renderbuffer = 0, framebuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // A target other than GL_RENDERBUFFER is refused. The storage goes to the renderbuffer bound
    // at the time of the call, so the bind above must come first.
    EXPECT_FALSE(context->RenderbufferStorageFromDrawable(GL_TEXTURE_2D, layer.Get()));
    ASSERT_TRUE(context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, layer.Get()));
    GLint width = 0, height = 0, format = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    EXPECT_EQ(width, 750);
    EXPECT_EQ(height, 1334);
    EXPECT_EQ(format, 0x8058);
    EXPECT_EQ(layer->StorageRenderbuffer(), renderbuffer);

    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, 750, 1334);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // A blue corner at the bottom left in GL terms, so the rows' order shows.
    glEnable(GL_SCISSOR_TEST);
    // The scissor limits glClear as well as drawing, so the blue covers 10 by 10 pixels and the
    // red stays everywhere else.
    glScissor(0, 0, 10, 10);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    ASSERT_TRUE(context->PresentRenderbuffer(GL_RENDERBUFFER));

    const FrameImage& frame = FrameSink::Main().LastFrame();
    ASSERT_EQ(frame.width, 750);
    ASSERT_EQ(frame.height, 1334);
    size_t red = 0, blue = 0;
    for (size_t i = 0; i < frame.pixels.size(); i += 4)
    {
        const uint8_t* p = &frame.pixels[i];
        // Pixels are four bytes in the order red, green, blue, alpha. Each comparison yields 0 or
        // 1 and is added up, so a pixel of any other colour is missing from both counts.
        red += p[0] == 255 && p[1] == 0 && p[2] == 0 && p[3] == 255;
        blue += p[0] == 0 && p[1] == 0 && p[2] == 255 && p[3] == 255;
    }
    // The two counts together make up all 1,000,500 pixels: 1,000,400 red and 100 blue. A single
    // blended or stray pixel would break one of them.
    EXPECT_EQ(red, 750u * 1334u - 100u);
    EXPECT_EQ(blue, 100u);
    // Row 1333 is the last of 1334 and starts at byte 3,999,000. GL counts rows from the bottom,
    // the kept frame from the top, so the blue corner has to turn up here.
    const uint8_t* lastRowFirstPixel = &frame.pixels[static_cast<size_t>(1333) * 750 * 4];
    EXPECT_EQ(lastRowFirstPixel[2], 255) << "GL's bottom row is the picture's last";
    EXPECT_EQ(frame.pixels[2], 0) << "the top-left pixel is red";

    const std::string path = FrameSink::Main().CaptureFrame();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path, m_Home.Path() + "/Library/Caches/frame-00000.png");
    FrameImage read;
    ASSERT_TRUE(ReadPng(path, &read));
    EXPECT_EQ(read.width, 750);
    EXPECT_EQ(read.height, 1334);
    // The frame is still the sink's own, read through the reference taken before the capture.
    // Equality shows that writing and reading the PNG loses nothing and that capturing left the
    // frame as it was.
    EXPECT_TRUE(read.pixels == frame.pixels);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    // A null drawable succeeds and detaches the layer, whose storage name goes back to 0. The
    // renderbuffer is still bound and not yet deleted, so the failing present comes from the
    // missing layer.
    EXPECT_TRUE(context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, nullptr));
    EXPECT_EQ(layer->StorageRenderbuffer(), 0u);
    EXPECT_FALSE(context->PresentRenderbuffer(GL_RENDERBUFFER)) << "no layer behind the renderbuffer any more";
    glDeleteRenderbuffers(1, &renderbuffer);
}

// A back buffer cleared to a colour of alpha 0 (or half) is presented, and
// written, as the opaque colour the screen shows.
TEST_F(GLTest, APresentedFrameIsOpaqueWhateverTheBackBuffersAlpha)
{
    Ref<EAGLContext> context = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3);
    ASSERT_TRUE(context);
    ASSERT_TRUE(EAGLContext::SetCurrent(context.Get()));
    Ref<EAGLLayer> layer = MakeRef<EAGLLayer>();
    // No contents scale is set, and the frame size checked below, 8 by 4 at four bytes a pixel,
    // shows that a point is then one pixel.
    layer->SetBounds(Rect(0, 0, 8, 4));
    GLuint renderbuffer = 0, framebuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    ASSERT_TRUE(context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, layer.Get()));
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    glViewport(0, 0, 8, 4);
    glClearColor(0.0f, 1.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // The left half becomes red at half alpha, leaving the right half green at alpha 0, so both
    // kinds of transparency are in one frame.
    glScissor(0, 0, 4, 4);
    glClearColor(1.0f, 0.0f, 0.0f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    ASSERT_TRUE(context->PresentRenderbuffer(GL_RENDERBUFFER));

    const FrameImage& frame = FrameSink::Main().LastFrame();
    ASSERT_EQ(frame.pixels.size(), 8u * 4u * 4u);
    // The first pixel comes from the red half and the last from the green one. The colour stays at
    // 255 and is not scaled by alpha: half-transparent red does not turn into 128, nor does the
    // green at alpha 0 turn black.
    EXPECT_EQ(std::vector<uint8_t>(frame.pixels.begin(), frame.pixels.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(frame.pixels.end() - 4, frame.pixels.end()), (std::vector<uint8_t>{0, 255, 0, 255}));
    FrameImage written;
    const std::string path = FrameSink::Main().CaptureFrame();
    ASSERT_TRUE(ReadPng(path, &written)) << path;
    EXPECT_TRUE(written.pixels == frame.pixels);
    // Alpha is the fourth byte, so the walk starts at 3 and steps by 4; dividing by 4 gives the
    // pixel's number for the message.
    for (size_t at = 3; at < written.pixels.size(); at += 4)
        ASSERT_EQ(written.pixels[at], 255) << "pixel " << at / 4;

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
}

// A kept frame is turned and made opaque once, when first looked at: a capture
// written before anyone read the frame shows it the right way up, and a later
// look finds the same pixels (not turned twice).
TEST_F(GLTest, ACaptureWrittenBeforeAnyLookShowsTheFrameUprightAndOpaque)
{
    Ref<EAGLContext> context = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3);
    ASSERT_TRUE(context);
    ASSERT_TRUE(EAGLContext::SetCurrent(context.Get()));
    Ref<EAGLLayer> layer = MakeRef<EAGLLayer>();
    layer->SetBounds(Rect(0, 0, 6, 4));
    GLuint renderbuffer = 0, framebuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    ASSERT_TRUE(context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, layer.Get()));
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    glViewport(0, 0, 6, 4);
    glClearColor(1.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // GL's bottom row blue: the picture's last row.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 6, 1);
    glClearColor(0.0f, 0.0f, 1.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    ASSERT_TRUE(context->PresentRenderbuffer(GL_RENDERBUFFER));
    // Two presents with no look in between: the second frame takes the place of one that was never
    // turned, and the picture must still come out upright.
    ASSERT_TRUE(context->PresentRenderbuffer(GL_RENDERBUFFER));

    // The capture has to come before any call to LastFrame, since a look would already turn the
    // frame and the case under test would be gone.
    const std::string path = FrameSink::Main().CaptureFrame();
    FrameImage written;
    ASSERT_TRUE(ReadPng(path, &written)) << path;
    ASSERT_EQ(written.pixels.size(), 6u * 4u * 4u);
    const std::vector<uint8_t> red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 6; ++column)
        {
            const auto at = written.pixels.begin() + (row * 6 + column) * 4;
            // One blue row out of four makes the picture lopsided, so a flip cannot go unnoticed:
            // a frame left unturned, or turned twice, would have its blue in row 0.
            ASSERT_EQ(std::vector<uint8_t>(at, at + 4), row == 3 ? blue : red) << "row " << row << ", column " << column;
        }
    EXPECT_TRUE(FrameSink::Main().LastFrame().pixels == written.pixels);
    // The repeated look is deliberate: if looking turned the frame each time, one of these two
    // comparisons would fail.
    EXPECT_TRUE(FrameSink::Main().LastFrame().pixels == written.pixels);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
}

TEST_F(GLTest, PresentingWithoutKeepingFramesWaitsForACapture)
{
    Ref<EAGLContext> context = EAGLContext::Create(kEAGLRenderingAPIOpenGLES2);
    ASSERT_TRUE(context);
    ASSERT_TRUE(EAGLContext::SetCurrent(context.Get()));
    Ref<EAGLLayer> layer = MakeRef<EAGLLayer>();
    layer->SetBounds(Rect(0, 0, 8, 4));
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    ASSERT_TRUE(context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, layer.Get()));
    FrameSink& sink = FrameSink::Main();
    // From here a present is counted but its pixels are not kept, unless a capture is waiting for
    // them. Nothing is drawn into the renderbuffer, and the test accordingly checks no pixels.
    sink.SetKeepsEveryFrame(false);
    ASSERT_TRUE(context->PresentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_FALSE(sink.HasFrame());
    // With no frame at hand the capture returns an empty path, but the request stays open. The
    // next present fulfils it, keeping a frame and writing one file, so a caller in this mode
    // finds the name in CapturedFiles and not in the return value.
    EXPECT_EQ(sink.CaptureFrame(), "");
    ASSERT_TRUE(context->PresentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_TRUE(sink.HasFrame());
    ASSERT_EQ(sink.CapturedFiles().size(), 1u);
    // Both presents count, including the first, whose frame was dropped.
    EXPECT_EQ(sink.PresentCount(), 2u);
    glDeleteRenderbuffers(1, &renderbuffer);
}

} // namespace
} // namespace ios::test
