/*
 * Drives the main display's GLES surfaces through re-making, presenting, resolving, video
 * sampling, frame capture and screen hot-plugging, and checks the results in real GL state and
 * pixels. The fixture puts a simulated screen, a window and a view on top of a live context, and
 * leaves making the surface to each test. From there a test passes parameters to the display
 * connection, reads the surface record it fills, clears a framebuffer to a known colour and looks
 * for that colour where the present should have put it. Hooks replaced by plain functions report
 * through file-level variables, so the fixture resets those at the start and restores the shared
 * step table and shell state at the end.
 */
#include <GLES3/gl3.h>
#include <filesystem>
#include <png.h>
#include <stdlib.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Host/iOS/Assertion.h"
#include "Host/iOS/EAGL.h"
#include "Host/iOS/FrameSink.h"
#include "Host/iOS/NotificationCenter.h"
#include "Host/iOS/PixelBuffer.h"
#include "Host/iOS/Screen.h"
#include "Host/iOS/Window.h"
#include "PlatformDependent/rUderaVazuda/DirectGLESDevice.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "Runtime/Graphics/ScreenManager/Display.bindings.h"
#include "Shell/CVTextureCache.h"
#include "Shell/DisplayEngineServices.h"
#include "Shell/DisplayManager.h"
#include "Shell/GlesHelper.h"
#include "Shell/PlayerScreenshots.h"
#include "Shell/ShellState.h"
#include "Shell/VeltoView.h"

namespace
{
// Held at file level because the shell asks for the API through a plain function pointer, which
// cannot carry fixture state; Start sets it before installing that pointer.
int s_TestApi = apiOpenGLES3;
int TestSelectedApi()
{
    return s_TestApi;
}

// Filled only in tests that install RecordAssertion as the handler. Start empties it, so a test
// sees its own failures alone, in the order they were raised.
std::vector<std::string> s_Assertions;
void RecordAssertion(const ios::AssertionFailure& failure)
{
    s_Assertions.push_back(failure.text);
}

// A device without the OpenGL ES 2 extensions whose bindings still reach GL.
class NoExtensionsDevice : public IPlatformGLESDevice
{
public:
    // Answers false for every name, so code that asks this device before using a feature takes its
    // fallback path even when the driver underneath has the extension.
    bool HasExtension(const char*) override { return false; }
    void BindFramebuffer(int target, uint32_t framebuffer) override { GetDirectGLESDevice().BindFramebuffer(target, framebuffer); }
};

// Run counts of the four steps that build a display surface. Tests copy the whole struct as a
// snapshot and compare later counts with it, so they need not know how often the first make ran
// each step.
struct StepCounts
{
    int system = 0;
    int target = 0;
    int depth = 0;
    int engine = 0;
};
StepCounts s_Steps;
// The steps the counting functions forward to. CountSteps has to fill this before it puts the
// counters into the shared table, or they would have nothing real to call.
DisplaySurfaceSteps s_RealSteps;

// The static is initialised on the first call and never again, so that call must come before any
// test changes the table. Start makes it first of all; a later first call would save the counters
// as the originals.
const DisplaySurfaceSteps& OriginalSteps()
{
    static const DisplaySurfaceSteps steps = GetGLESDisplaySurfaceSteps();
    return steps;
}

// Counts, then runs the real step, so the surface is still fully built and a test can check GL
// state and counts together. The other three counters work the same way.
void CountingSystem(VeltoDisplaySurfaceBase& surface)
{
    ++s_Steps.system;
    s_RealSteps.makeSystemBuffers(surface);
}
void CountingTarget(VeltoDisplaySurfaceBase& surface)
{
    ++s_Steps.target;
    s_RealSteps.makeTargetBuffers(surface);
}
void CountingDepth(VeltoDisplaySurfaceBase& surface)
{
    ++s_Steps.depth;
    s_RealSteps.makeDepthBuffer(surface);
}
void CountingEngine(VeltoDisplaySurfaceBase& surface)
{
    ++s_Steps.engine;
    s_RealSteps.makeEngineSurfaces(surface);
}

// Returns the GL name attached at the given point, or 0 for an empty one. The type is asked first,
// and with GL_NONE the name is not queried at all. Only the read binding is changed, and it stays
// on the given framebuffer.
GLint AttachmentName(GLuint framebuffer, GLenum attachment)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    GLint type = GL_NONE;
    glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type == GL_NONE)
        return 0;
    GLint name = 0;
    glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    return name;
}

// Paints a framebuffer one opaque colour as a marker for later reads. Alpha is fixed at 1, which
// is why the expected pixels end in 255. The draw binding is left on this framebuffer.
void ClearFramebuffer(GLuint framebuffer, float r, float g, float b)
{
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Returns one pixel as R, G, B, A bytes, with y counted from the bottom row. GL cannot read pixels
// from a multisampled framebuffer, so tests read the layer or the target after a resolve, not
// msaaFB.
std::vector<uint8_t> ReadPixel(GLuint framebuffer, int x, int y)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    std::vector<uint8_t> pixel(4);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

// The size defaults of -1 ask for rendering at the layer's own size: on the 200x100 layer,
// Params(1) gives a target width of 200, while Params(4, 100, 50) gives a separate smaller target.
RenderingSurfaceParams Params(int samples, int width = -1, int height = -1, int cvBacking = 0)
{
    RenderingSurfaceParams params{};
    params.msaaSampleCount = samples;
    params.renderW = width;
    params.renderH = height;
    params.useCVTextureCache = cvBacking;
    return params;
}

// The main display over a 100x50-point view at scale 2 (200x100 pixels) on
// a real Mesa context of the test's API.
class DisplaySurfaceTest : public ::testing::Test
{
protected:
    Seam<IPlatformGLESDevice>::ScopedOverride m_IPlatformGLESDeviceSeam;

    Seam<ShellServices>::ScopedOverride m_ShellServicesSeam;

protected:
    void SetUp() override { Start(apiOpenGLES3); }

    // Builds everything up to, but not including, the surface. The order matters: the screen is
    // reset before its bounds are read, and the context is current before rendering is
    // initialised. Without a context the skip returns early, leaving window and view null; the
    // test body is not run, but TearDown still is.
    void Start(int api)
    {
        OriginalSteps();
        s_TestApi = api;
        s_Assertions.clear();
        s_Steps = StepCounts();
        m_ShellServicesSeam->selectedRenderingAPI = &TestSelectedApi;
        ios::Screen::ResetScreens(ios::ScreenSpec{100.0, 50.0, 2.0, 60});
        m_Master = ios::EAGLContext::Create(api);
        if (!m_Master)
            GTEST_SKIP() << "no OpenGL ES context can be made here";
        GetShellState().glContext = m_Master;
        ios::EAGLContext::SetCurrent(m_Master.Get());
        VeltoRenderingView::InitializeForAPI(api);
        InitRenderingGLES();
        const ios::Rect bounds = ios::Screen::Main()->Bounds();
        m_Window = ios::MakeRef<ios::Window>(bounds);
        m_View = ios::MakeRef<VeltoRenderingView>(bounds);
        // Makes the 100x50-point view 200x100 pixels; the pixel sizes expected throughout the
        // tests come from this factor.
        m_View->SetContentScaleFactor(2.0);
        DisplayManager::Instance().MainDisplay()->CreateWithWindow(m_Window.Get(), m_View.Get());
    }

    void TearDown() override
    {
        // The displays go first, while the context is still current, because their surfaces own GL
        // objects that need a context to be deleted.
        DisplayManager::Destroy();
        // The step table is shared by the whole process, so counters left in it would also run in
        // the next test.
        GetGLESDisplaySurfaceSteps() = OriginalSteps();
        ios::EAGLContext::SetCurrent(nullptr);
        // Drops the shell's reference to the context; the fixture's own goes with m_Master below.
        GetShellState() = ShellState();
        m_ShellServicesSeam.Install(ShellServices());
        m_Master = nullptr;
        ios::NotificationCenter::Default().Reset();
    }

    // Puts the counters in front of the steps now in the table. Call it once per test and before
    // the surface is made: a second call would save the counters as the real steps, and each would
    // then call itself without end.
    void CountSteps()
    {
        s_RealSteps = GetGLESDisplaySurfaceSteps();
        DisplaySurfaceSteps& steps = GetGLESDisplaySurfaceSteps();
        steps.makeSystemBuffers = &CountingSystem;
        steps.makeTargetBuffers = &CountingTarget;
        steps.makeDepthBuffer = &CountingDepth;
        steps.makeEngineSurfaces = &CountingEngine;
    }

    DisplayConnection& Main() { return *DisplayManager::Instance().MainDisplay(); }
    // The record is re-filled in place, so a reference taken once shows the new values after the
    // next RecreateSurface; the multisampling test relies on this.
    VeltoDisplaySurfaceGLES& Record() { return *Main().SurfaceGLES(); }

    ios::Ref<ios::EAGLContext> m_Master;
    ios::Ref<ios::Window> m_Window;
    ios::Ref<VeltoRenderingView> m_View;
    Seam<ios::AssertionHandlerServices>::ScopedOverride m_AssertionHandlerServicesSeam;
};

TEST_F(DisplaySurfaceTest, LayerSizedRenderingDrawsStraightIntoTheLayer)
{
    Main().RecreateSurface(Params(1));
    VeltoDisplaySurfaceGLES& surface = Record();
    EXPECT_EQ(surface.systemW, 200u);
    EXPECT_EQ(surface.systemH, 100u);
    EXPECT_EQ(surface.targetW, 200u);
    // Zero for both means there is no framebuffer in between: the engine's colour surface resolves
    // to systemFB itself, as checked below, and no separate system surfaces are needed for a blit.
    EXPECT_EQ(surface.targetFB, 0u);
    EXPECT_EQ(surface.msaaFB, 0u);
    EXPECT_EQ(surface.systemColorBuffer, nullptr);
    EXPECT_EQ(surface.systemDepthBuffer, nullptr);
    EXPECT_EQ(surface.colorFormat, 0x8058u);
    EXPECT_EQ(surface.depthFormat, 0x88F0u);
    ASSERT_NE(surface.renderColorBuffer, nullptr);
    EXPECT_EQ(DisplaySurfaceFramebuffer(surface.renderColorBuffer), surface.systemFB);
    // Depth and stencil report the same renderbuffer, so one packed buffer serves both.
    EXPECT_EQ(AttachmentName(surface.systemFB, GL_DEPTH_ATTACHMENT), static_cast<GLint>(surface.depthRB));
    EXPECT_EQ(AttachmentName(surface.systemFB, GL_STENCIL_ATTACHMENT), static_cast<GLint>(surface.depthRB));

    // The present keeps the colour (only depth and stencil are discarded).
    ClearFramebuffer(surface.systemFB, 0, 0, 1);
    ios::EAGLContext::SetCurrent(m_Master.Get());
    Main().Present();
    // The clear to blue 1.0 comes back as 255, so the layer's colour outlived the present.
    EXPECT_EQ(ReadPixel(surface.systemFB, 10, 10), (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST_F(DisplaySurfaceTest, MultisamplingResolvesIntoTheLayerOrThroughTheTarget)
{
    // Without a render target the depth lives on the MSAA framebuffer and the
    // resolve goes straight into the layer.
    Main().RecreateSurface(Params(4));
    VeltoDisplaySurfaceGLES& surface = Record();
    // OpenGL ES 3 guarantees at least four samples for the common colour formats, so the requested
    // count can be expected back unchanged.
    EXPECT_EQ(surface.msaaSamples, 4);
    ASSERT_NE(surface.msaaFB, 0u);
    EXPECT_EQ(surface.targetFB, 0u);
    EXPECT_EQ(surface.resolvedColorBuffer, nullptr);
    EXPECT_EQ(AttachmentName(surface.msaaFB, GL_DEPTH_ATTACHMENT), static_cast<GLint>(surface.depthRB));
    // Only the multisampled buffer is painted red, so red in the layer after the present proves
    // that the resolve ran.
    ClearFramebuffer(surface.msaaFB, 1, 0, 0);
    Main().Present();
    EXPECT_EQ(ReadPixel(surface.systemFB, 100, 50), (std::vector<uint8_t>{255, 0, 0, 255}));

    // With a smaller render target: resolve into the target, then a blit of
    // the resolved surface onto the layer.
    Main().RecreateSurface(Params(4, 100, 50));
    ASSERT_NE(surface.targetFB, 0u);
    ASSERT_NE(surface.resolvedColorBuffer, nullptr);
    ASSERT_NE(surface.systemColorBuffer, nullptr);
    EXPECT_EQ(DisplaySurfaceFramebuffer(surface.resolvedColorBuffer), surface.targetFB);
    ClearFramebuffer(surface.msaaFB, 0, 1, 0);
    // The layer is wiped to black so that green found there can only have come through this
    // present.
    ClearFramebuffer(surface.systemFB, 0, 0, 0);
    Main().Present();
    EXPECT_EQ(ReadPixel(surface.targetFB, 50, 25), (std::vector<uint8_t>{0, 255, 0, 255}));
    // The point (190, 90) lies outside the 100x50 target, so finding green there shows that the
    // picture was stretched over the 200x100 layer and not copied at its own size.
    EXPECT_EQ(ReadPixel(surface.systemFB, 190, 90), (std::vector<uint8_t>{0, 255, 0, 255}));
}

TEST_F(DisplaySurfaceTest, ReMakingRebuildsOnlyWhatChanged)
{
    CountSteps();
    Main().RecreateSurface(Params(1));
    EXPECT_EQ(s_Steps.system, 1);
    // Snapshot after the first make. The checks below count from here, since this first make also
    // runs steps that later ones skip.
    const StepCounts first = s_Steps;

    // The same parameters again: nothing to re-make.
    Main().RecreateSurface(Params(1));
    EXPECT_EQ(s_Steps.system, first.system);
    EXPECT_EQ(s_Steps.target, first.target);
    EXPECT_EQ(s_Steps.depth, first.depth);
    EXPECT_EQ(s_Steps.engine, first.engine);

    // Only the video backing: target buffers and engine surfaces, the depth
    // buffer stays.
    Main().RecreateSurface(Params(1, -1, -1, 1));
    EXPECT_EQ(s_Steps.target, first.target + 1);
    EXPECT_EQ(s_Steps.engine, first.engine + 1);
    EXPECT_EQ(s_Steps.depth, first.depth);
    EXPECT_EQ(s_Steps.system, first.system);
    EXPECT_NE(Record().cvTextureCache, nullptr);
    // Video backing forces a target texture even though the rendering size still equals the layer
    // size.
    EXPECT_NE(Record().targetRT, 0u);
    // Switched off at the layer size, no target is left, nor its name.
    Main().RecreateSurface(Params(1));
    EXPECT_EQ(Record().targetRT, 0u);
    EXPECT_EQ(Record().targetFB, 0u);
    EXPECT_EQ(Record().cvTextureCache, nullptr);

    // A rotation that swaps width and height re-makes system, target and depth.
    const StepCounts beforeRotation = s_Steps;
    // 50x100 points at scale 2 are 100x200 pixels. The pixel count is the same as before, so the
    // change can only be noticed by comparing width and height separately.
    m_View->SetBounds(ios::Rect(0, 0, 50, 100));
    Main().RecreateSurface(Params(1));
    EXPECT_EQ(Record().systemW, 100u);
    EXPECT_EQ(Record().targetH, 200u);
    EXPECT_EQ(s_Steps.system, beforeRotation.system + 1);
    EXPECT_EQ(s_Steps.target, beforeRotation.target + 1);
    EXPECT_EQ(s_Steps.depth, beforeRotation.depth + 1);
}

TEST_F(DisplaySurfaceTest, RequestedResolutionAppliesAfterTheNextPresent)
{
    Main().RecreateSurface(Params(1));
    // The request is only noted here: the target stays 200 wide until the present has finished
    // with the current frame, and then becomes 80x40.
    Main().RequestRenderingResolution(ios::Size{80, 40});
    EXPECT_EQ(Record().targetW, 200u);
    Main().Present();
    EXPECT_EQ(Record().targetW, 80u);
    EXPECT_EQ(Record().targetH, 40u);
    EXPECT_NE(Record().targetFB, 0u);
    EXPECT_EQ(Main().RequestedRenderingSize().width, 80.0);
    // The request is used up by that present, so the next frame does not re-make the surface
    // again.
    EXPECT_FALSE(Main().NeedsRecreateSurface());
}

TEST_F(DisplaySurfaceTest, ReMakingAHundredTimesLeavesNoEngineSurfaceBehind)
{
    Main().RecreateSurface(Params(4, 100, 50));
    const int live = LiveDefaultDisplaySurfaceCount();
    // Five engine surfaces with both multisampling and a smaller target; at the layer size without
    // multisampling, as at the end of the test, two are left.
    EXPECT_EQ(live, 5);
    // The width alternates between 120 and 100, so every pass differs from the one before and has
    // to re-make. The video backing is on in every third pass, so the six combinations of width
    // parity and backing come round again and again: pass 0 is 120 with it, pass 1 is 100 without,
    // pass 3 is 100 with it.
    for (int i = 0; i < 100; ++i)
        Main().RecreateSurface(Params(4, i % 2 == 0 ? 120 : 100, 50, i % 3 == 0 ? 1 : 0));
    EXPECT_EQ(LiveDefaultDisplaySurfaceCount(), live);
    // Back to the layer size: the system and resolve surfaces go.
    Main().RecreateSurface(Params(1));
    EXPECT_EQ(LiveDefaultDisplaySurfaceCount(), 2);
    // Destroyed here to check that the last two surfaces go too. TearDown destroys the manager
    // again, so a repeated call has to be acceptable.
    DisplayManager::Destroy();
    EXPECT_EQ(LiveDefaultDisplaySurfaceCount(), 0);
}

class DisplaySurfaceGLES2Test : public DisplaySurfaceTest
{
protected:
    void SetUp() override
    {
        // Installed before Start, so that rendering initialisation and the first surface already
        // see a device without extensions.
        m_IPlatformGLESDeviceSeam.Install(&m_Device);
        Start(apiOpenGLES2);
    }
    // A member and not a local of SetUp, because the seam is given its address, which must stay
    // valid through the test and TearDown.
    NoExtensionsDevice m_Device;
};

TEST_F(DisplaySurfaceGLES2Test, MissingExtensionsSwitchFeaturesOff)
{
    CountSteps();
    Main().RecreateSurface(Params(4));
    VeltoDisplaySurfaceGLES& surface = Record();
    // Without packed depth-stencil: a plain depth buffer and no stencil.
    EXPECT_EQ(surface.depthFormat, 0x81A6u);
    EXPECT_EQ(AttachmentName(surface.systemFB, GL_DEPTH_ATTACHMENT), static_cast<GLint>(surface.depthRB));
    EXPECT_EQ(AttachmentName(surface.systemFB, GL_STENCIL_ATTACHMENT), 0);
    // Without multisampling the samples are stored as 0, and asking again
    // is no change.
    EXPECT_EQ(surface.msaaSamples, 0);
    EXPECT_EQ(surface.msaaFB, 0u);
    const StepCounts before = s_Steps;
    // A request for 8 samples also comes down to 0, which equals the stored value. If the raw
    // request were compared instead, every call would look like a change and rebuild the target,
    // depth and engine surfaces.
    Main().RecreateSurface(Params(8));
    EXPECT_EQ(s_Steps.target, before.target);
    EXPECT_EQ(s_Steps.depth, before.depth);
    EXPECT_EQ(s_Steps.engine, before.engine);
}

TEST_F(DisplaySurfaceTest, ScreensReachTheEngineMainFirstAndAtMostEight)
{
    Seam<DisplayEngineServices>::ScopedOverride displayEngineServicesSeam;
    m_AssertionHandlerServicesSeam->handle = &RecordAssertion;
    Main().RecreateSurface(Params(1));
    std::vector<ios::Ref<ios::Screen>> extra;
    // Widths run from 640 to 647, so each screen can be told apart by its size. With the main
    // screen that makes nine, one more than the engine list holds.
    for (int i = 0; i < 8; ++i)
        extra.push_back(ios::Screen::Connect(ios::ScreenSpec{640.0 + i, 480.0, 1.0, 60}));
    EXPECT_EQ(DisplayManager::Instance().DisplayCount(), 9u);
    EXPECT_EQ(VeltoDisplayCount(), 8);
    EXPECT_EQ(GetDisplayByIndex(0)->screen, ios::Screen::Main());
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(GetDisplayByIndex(i)->screen, extra[static_cast<size_t>(i - 1)].Get()) << i;

    // A screen that never had a surface goes with only the list refresh.
    static int detached = 0;
    displayEngineServicesSeam->detachCamerasFromDisplay = [](RenderSurfaceBase*, RenderSurfaceBase*) { ++detached; };
    // extra[0] held slot 1. Its removal leaves eight displays, and the engine's count stays at
    // eight because the waiting extra[7] moves into that slot while the others keep theirs.
    ASSERT_TRUE(ios::Screen::Disconnect(extra[0].Get()));
    EXPECT_EQ(detached, 0);
    EXPECT_EQ(DisplayManager::Instance().DisplayCount(), 8u);
    EXPECT_EQ(VeltoDisplayCount(), 8);
    // The engine keeps its slots: the screen that did not fit takes the free one.
    EXPECT_EQ(GetDisplayByIndex(1)->screen, extra[7].Get());

    // A secondary display gets its view and surface when the engine first
    // asks for its sizes; disconnecting it then detaches the cameras.
    int width = 0;
    int height = 0;
    VeltoDisplayManager_DisplayRenderingResolution(extra[1].Get(), &width, &height);
    // extra[1] was connected with width 640 + 1 at scale 1, so its points and pixels are the same
    // number.
    EXPECT_EQ(width, 641);
    EXPECT_EQ(height, 480);
    // Making the second display's surface must leave the main display's context current, or later
    // GL calls would go to the wrong one.
    EXPECT_EQ(ios::EAGLContext::Current(), Record().context);
    ASSERT_TRUE(ios::Screen::Disconnect(extra[1].Get()));
    EXPECT_EQ(detached, 1);
    EXPECT_TRUE(s_Assertions.empty());
}

TEST_F(DisplaySurfaceTest, ScriptsMeasureConnectedScreensOnlyByTheirHandles)
{
    Seam<ShellDisplayQueries>::ScopedOverride shellDisplayQueriesSeam;
    m_AssertionHandlerServicesSeam->handle = &RecordAssertion;
    InstallScriptDisplayQueries();
    ios::Ref<ios::Screen> second = ios::Screen::Connect(ios::ScreenSpec{640.0, 480.0, 1.0, 60});
    ios::Ref<ios::Screen> gone = ios::Screen::Connect(ios::ScreenSpec{800.0, 600.0, 1.0, 60});
    // The reference in gone keeps the object alive, so its handle is a valid pointer to a screen
    // that is merely no longer connected.
    ASSERT_TRUE(ios::Screen::Disconnect(gone.Get()));
    const ios::Ref<ios::Object> notAScreen = ios::MakeRef<ios::Object>();
    // One handle as a script might pass it, with the size expected back. The handles that are not
    // connected screens must leave the caller's values untouched.
    struct Case
    {
        const char* name;
        void* handle;
        int32_t width, height; // -1: left as it was
    } const cases[] = {
        {"connected", second.Get(), 640, 480},
        {"disconnected", gone.Get(), -1, -1},
        {"not a screen", notAScreen.Get(), -1, -1},
        {"none", nullptr, -1, -1},
    };
    for (const Case& c : cases)
    {
        // The value -1 can be no real size, so finding it afterwards proves that nothing was
        // written.
        int32_t width = -1;
        int32_t height = -1;
        Display_GetSystemExtImpl(c.handle, &width, &height);
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
        // Reset between the two queries; otherwise the rendering query could pass on values left
        // by the system query.
        width = height = -1;
        Display_GetRenderingExtImpl(c.handle, &width, &height);
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
    }
    // Subscripting the manager with something that is not a screen reports an assertion, so an
    // empty list shows that bad handles were turned away before any such lookup.
    EXPECT_TRUE(s_Assertions.empty()) << "no handle is looked up as a screen key";
    shellDisplayQueriesSeam.Install(nullptr);
}

TEST_F(DisplaySurfaceTest, MisuseIsReportedWithItsText)
{
    m_AssertionHandlerServicesSeam->handle = &RecordAssertion;
    // The fixture has already used the manager, so this call comes too late and gives the first
    // text. The handler only records, so execution goes on to the next two misuses.
    DisplayManager::Initialize();
    const ios::Ref<ios::Object> notAScreen = ios::MakeRef<ios::Object>();
    // A wrong key is reported and still yields null, not a connection.
    EXPECT_EQ(DisplayManager::Instance()[notAScreen.Get()], nullptr);
    Main().CreateView(true);
    EXPECT_EQ(s_Assertions, (std::vector<std::string>{"[DisplayManager Initialize] called after creating handler",
                                                      "DisplayManager allows only UIScreen as subscript",
                                                      "DisplayConnection for mainScreen should be created with createWithWindow:andView:"}));
}

TEST_F(DisplaySurfaceTest, ViewsReportSizeAndSafeAreaAndFollowLayout)
{
    ios::Screen::ResetScreens(ios::ScreenSpec{375.0, 812.0, 3.0, 60});
    ios::Ref<VeltoView> view = ios::MakeRef<VeltoView>(ios::Rect(0, 0, 375, 812), 3.0);
    ios::Ref<ios::Window> window = ios::MakeRef<ios::Window>(ios::Rect(0, 0, 375, 812));
    window->AddSubview(view);
    view->SetSafeAreaInsets(ios::EdgeInsets{44, 0, 34, 0});
    float area[4] = {};
    VeltoReportedSafeArea(area);
    // The area is in pixels and measured from the bottom: y is the lower inset, 34 * 3 = 102; the
    // width is 375 * 3 = 1125; the height is (812 - 44 - 34) * 3 = 2202.
    EXPECT_EQ(std::vector<float>(area, area + 4), (std::vector<float>{0, 102, 1125, 2202}));
    int width = 0;
    int height = 0;
    VeltoViewSize(&width, &height);
    EXPECT_EQ(width, 1125);
    EXPECT_EQ(height, 2436);

    // Both a view and a layout observer: being a subview is enough for it to be told of the
    // parent's layout, as nothing registers it separately.
    struct Follower : ios::View, VeltoViewLayoutObserver
    {
        void OnVeltoUpdateViewLayout() override { ++layouts; }
        int layouts = 0;
    };
    ios::Ref<Follower> follower = ios::MakeRef<Follower>();
    view->AddSubview(follower);
    // Overwrites the reported area with zeros, so the 2202 read afterwards must have been reported
    // anew by the layout pass.
    VeltoReportSafeArea(0, 0, 0, 0);
    view->LayoutSubviews();
    EXPECT_FALSE(view->ShouldRecreateView());
    EXPECT_EQ(follower->layouts, 1);
    VeltoReportedSafeArea(area);
    EXPECT_EQ(area[3], 2202.0f);

    // Swapping width and height is a real size change, so this layout asks for a re-make, unlike
    // the earlier one at an unchanged size.
    view->SetBounds(ios::Rect(0, 0, 812, 375));
    view->LayoutSubviews();
    EXPECT_TRUE(view->ShouldRecreateView());
}

TEST_F(DisplaySurfaceTest, VideoSamplingTurnsPixelBuffersIntoTextures)
{
    Main().RecreateSurface(Params(1));
    CMVideoSampling sampling;
    CMVideoSampling_Setup(&sampling);
    ASSERT_NE(sampling.cvTextureCache, nullptr);

    ios::Ref<ios::PixelBuffer> bgra = ios::PixelBuffer::Create(4, 2, ios::kPixelFormat32BGRA);
    // Gives each of the eight pixels its own colour, so swapped channels or shifted pixels would
    // show. Pixel 3, for example, is blue 30, green 103, red 203, stored in that byte order.
    for (size_t i = 0; i < 8; ++i)
    {
        uint8_t* pixel = bgra->Bytes() + i * 4;
        pixel[0] = static_cast<uint8_t>(10 * i);      // blue
        pixel[1] = static_cast<uint8_t>(100 + i);     // green
        pixel[2] = static_cast<uint8_t>(200 + i);     // red
        pixel[3] = 255;
    }
    size_t width = 0;
    size_t height = 0;
    const uintptr_t texture = CMVideoSampling_SampleBuffer(&sampling, bgra.Get(), &width, &height);
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(width, 4u);
    EXPECT_EQ(height, 2u);
    EXPECT_EQ(CMVideoSampling_CurrentTexture(&sampling), texture);
    // OpenGL ES has no call to read a texture directly, so it is attached to a temporary
    // framebuffer and read from there.
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, static_cast<GLuint>(texture), 0);
    std::vector<uint8_t> read(4 * 8);
    glReadPixels(0, 0, 4, 2, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
    glDeleteFramebuffers(1, &framebuffer);
    for (size_t i = 0; i < 8; ++i)
    {
        // The buffer was written blue first and is read red first: pixel 3 must come back as 203,
        // 103, 30.
        EXPECT_EQ(read[i * 4 + 0], 200 + i) << i;
        EXPECT_EQ(read[i * 4 + 1], 100 + i) << i;
        EXPECT_EQ(read[i * 4 + 2], 10 * i) << i;
    }

    // A format the sampler does not take gives texture 0 and a printed message naming the
    // four-character code, not a failure of the test process.
    ios::Ref<ios::PixelBuffer> yuvs = ios::PixelBuffer::Create(4, 2, ios::FourCharCode('y', 'u', 'v', 's'));
    testing::internal::CaptureStdout();
    EXPECT_EQ(CMVideoSampling_SampleBuffer(&sampling, yuvs.Get(), &width, &height), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "CMVideoSampling_SampleBuffer: unexpected pixel format 'yuvs'\n");
    CMVideoSampling_Teardown(&sampling);
    EXPECT_EQ(sampling.cvTextureCache, nullptr);
}

// A held frame outlives the sampling's newer frames: its texture keeps its
// picture (a reader shows it) until the next hold or its release.
TEST_F(DisplaySurfaceTest, AHeldFrameKeepsItsTextureWhileNewerFramesAreSampled)
{
    Main().RecreateSurface(Params(1));
    CMVideoSampling sampling;
    CMVideoSampling_Setup(&sampling);
    ASSERT_NE(sampling.cvTextureCache, nullptr);
    // Makes a 2x2 frame of a single colour whose red value serves as its identity, so one pixel is
    // enough to tell which frame a texture shows.
    const auto frameOfRed = [](uint8_t red)
    {
        ios::Ref<ios::PixelBuffer> frame = ios::PixelBuffer::Create(2, 2, ios::kPixelFormat32BGRA);
        for (size_t i = 0; i < 4; ++i)
        {
            uint8_t* pixel = frame->Bytes() + i * 4;
            pixel[0] = 0;
            pixel[1] = 0;
            pixel[2] = red;
            pixel[3] = 255;
        }
        return frame;
    };
    const auto redOf = [](uintptr_t texture)
    {
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, static_cast<GLuint>(texture), 0);
        uint8_t read[4] = {};
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, read);
        glDeleteFramebuffers(1, &framebuffer);
        return static_cast<int>(read[0]);
    };
    size_t width = 0;
    size_t height = 0;
    // Starts empty because a hold replaces whatever the record held before; the later hold into
    // this same record lets go of frame 10.
    CMVideoSamplingFrame held = {};
    ios::Ref<ios::PixelBuffer> first = frameOfRed(10);
    const uintptr_t sampled = CMVideoSampling_SampleBuffer(&sampling, first.Get(), &width, &height);
    const uintptr_t shown = CMVideoSampling_HoldCurrentFrame(&sampling, &held);
    EXPECT_EQ(shown, sampled);
    EXPECT_EQ(held.cvImageBuffer, first.Get());
    // Each frame is a temporary that the test drops at the end of the statement, so these frames
    // live on only as long as the sampling keeps them.
    for (const uint8_t red : {20, 30})
        CMVideoSampling_SampleBuffer(&sampling, frameOfRed(red).Get(), &width, &height);
    EXPECT_TRUE(glIsTexture(static_cast<GLuint>(shown)));
    EXPECT_EQ(redOf(shown), 10) << "the held picture, not a newer one";
    EXPECT_EQ(redOf(CMVideoSampling_CurrentTexture(&sampling)), 30);

    const uintptr_t next = CMVideoSampling_HoldCurrentFrame(&sampling, &held);
    EXPECT_EQ(next, CMVideoSampling_CurrentTexture(&sampling));
    EXPECT_EQ(redOf(next), 30);
    // Holding the same frame again keeps it.
    EXPECT_EQ(CMVideoSampling_HoldCurrentFrame(&sampling, &held), next);
    EXPECT_EQ(redOf(next), 30);
    // Release empties both fields of the record, and it comes before Teardown so that no held
    // texture outlasts the cache it came from.
    CMVideoSampling_ReleaseFrame(&held);
    EXPECT_EQ(held.cvTextureCacheTexture, nullptr);
    EXPECT_EQ(held.cvImageBuffer, nullptr);
    CMVideoSampling_Teardown(&sampling);
}

// The wrapper below is a plain function with no captures, so it finds the original here. It must
// be set before the wrapper is installed, or the first surface made would call through null.
RenderSurfaceBase* (*s_DefaultWrap)(RenderSurfaceBase*, bool, uint32_t, uint32_t, uint32_t, const SurfaceDesc&) = nullptr;

// The engine colour surface is cleared to green as it is made, standing for
// an engine that draws.
RenderSurfaceBase* WrapAndClearGreen(RenderSurfaceBase* existing, bool color, uint32_t texture, uint32_t renderbuffer, uint32_t format,
                                     const SurfaceDesc& desc)
{
    RenderSurfaceBase* surface = s_DefaultWrap(existing, color, texture, renderbuffer, format, desc);
    // Depth surfaces pass through untouched. A colour surface is backed by either a texture or a
    // renderbuffer, and the non-zero texture name decides how it is attached for the clear.
    if (color)
    {
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        if (texture != 0)
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        else
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Leaves the draw binding at 0 and not at what it was before, so code that draws
        // afterwards has to bind its own framebuffer.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
    }
    return surface;
}

TEST_F(DisplaySurfaceTest, ScreenshotsAreThePresentedPixels)
{
    Seam<DisplayEngineServices>::ScopedOverride displayEngineServicesSeam;
    // A writable array, because mkdtemp replaces the trailing X characters in place with the name
    // it chose.
    char pattern[] = "/tmp/velto-shots-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // This subfolder does not exist yet, so preparing it has to create it and not just check it.
    const std::string folder = std::string(pattern) + "/made";
    std::string error;
    ASSERT_TRUE(PrepareScreenshotFolder(folder, &error)) << error;
    WriteScreenshotsEvery(folder, 1);
    s_DefaultWrap = GetDisplayEngineServices().wrapGLSurface;
    // Installed before the surface is made, since the clear to green happens while the engine
    // surface is being wrapped, not at the present.
    displayEngineServicesSeam->wrapGLSurface = &WrapAndClearGreen;

    Main().RecreateSurface(Params(1));
    Main().Present();
    ios::FrameSink::Main().SetPresentObserver(nullptr);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // The sink's running count is padded with zeros to six digits: a count of 7 gives
    // frame_000007.png. The count is read from the sink because earlier tests may have presented
    // too. The padding is only valid for counts of up to six digits.
    const std::string path = folder + "/frame_" + std::string(6 - std::to_string(ios::FrameSink::Main().PresentCount()).size(), '0') +
                             std::to_string(ios::FrameSink::Main().PresentCount()) + ".png";
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << path;
    // Set between begin and finish, so that libpng converts to four 8-bit channels whatever the
    // file holds, and the buffer size below is worked out for that format.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(image.width, 200u);
    EXPECT_EQ(image.height, 100u);
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{0, 255, 0, 255}));
    // The first and last pixels are opposite corners, so both being green shows that the picture
    // reaches across the whole 200x100 frame.
    EXPECT_EQ(std::vector<uint8_t>(pixels.end() - 4, pixels.end()), (std::vector<uint8_t>{0, 255, 0, 255}));
    std::filesystem::remove_all(pattern);

    // A folder that cannot be made is refused.
    EXPECT_FALSE(PrepareScreenshotFolder("/proc/velto-no-such-folder", &error));
    EXPECT_EQ(error, "cannot write screenshots into /proc/velto-no-such-folder");
}

// An observer of every third frame is told, of seven presents, of those
// whose numbers three divides, each frame finished (rows from the top,
// opaque); the frames between are finished only when someone looks at them:
// the last one still reads as the presented pixels.
TEST_F(DisplaySurfaceTest, AnObserverOfEveryThirdFrameIsToldOfThoseFramesAlone)
{
    Seam<DisplayEngineServices>::ScopedOverride displayEngineServicesSeam;
    s_DefaultWrap = GetDisplayEngineServices().wrapGLSurface;
    displayEngineServicesSeam->wrapGLSurface = &WrapAndClearGreen;
    ios::FrameSink& sink = ios::FrameSink::Main();
    sink.SetKeepsEveryFrame(true);
    std::vector<uint64_t> told;
    std::vector<std::vector<uint8_t>> corners;
    sink.SetPresentObserver(
        [&](const ios::FrameImage& frame, uint64_t number)
        {
            told.push_back(number);
            corners.push_back(std::vector<uint8_t>(frame.pixels.begin(), frame.pixels.begin() + 4));
        },
        3);
    Main().RecreateSurface(Params(1));
    // The sink goes on counting across tests, so the expected numbers are worked out from the
    // current count. Starting at 5, the seven presents are 5 to 11 and the observer hears of 6 and
    // 9; starting at 3 it hears of 3, 6 and 9.
    const uint64_t first = sink.PresentCount() + 1;
    for (int present = 0; present < 7; ++present)
        Main().Present();
    // The observer refers to local vectors, so it has to be removed before they go out of scope.
    sink.SetPresentObserver(nullptr);

    std::vector<uint64_t> expected;
    for (uint64_t number = first; number < first + 7; ++number)
        if (number % 3 == 0)
            expected.push_back(number);
    EXPECT_EQ(told, expected);
    for (const std::vector<uint8_t>& corner : corners)
        EXPECT_EQ(corner, (std::vector<uint8_t>{0, 255, 0, 255}));
    // The seventh present need not be a multiple of three, so this may be a frame the observer was
    // never given; asking for it has to finish it.
    const ios::FrameImage& last = sink.LastFrame();
    ASSERT_EQ(last.width, 200);
    EXPECT_EQ(std::vector<uint8_t>(last.pixels.end() - 4, last.pixels.end()), (std::vector<uint8_t>{0, 255, 0, 255}));
}

TEST(ScreenScaleFactorTest, NativeScaleOrOne)
{
    ios::Screen::ResetScreens(ios::ScreenSpec{100.0, 50.0, 3.0, 60});
    EXPECT_EQ(ScreenScaleFactor(ios::Screen::Main()), 3.0f);
    // A reported scale of 0 falls back to 1, so sizes multiplied by the factor do not collapse to
    // nothing.
    ios::Screen::ResetScreens(ios::ScreenSpec{100.0, 50.0, 0.0, 60});
    EXPECT_EQ(ScreenScaleFactor(ios::Screen::Main()), 1.0f);
    // Puts a default screen back, so that the zero scale does not reach tests that run later.
    ios::Screen::ResetScreens(ios::ScreenSpec());
}
} // namespace
