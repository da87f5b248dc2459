#include <GLES3/gl3.h>
#include <SDL2/SDL.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Host/iOS/Application.h"
#include "Host/iOS/EAGL.h"
#include "Host/iOS/FrameSink.h"
#include "Host/iOS/GLPlatform.h"
#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Host/iOS/Tests/VirtualDisplay.h"
#include "Host/iOS/TextField.h"
#include "Host/iOS/Window.h"
#include "Host/iOS/WindowInput.h"
#include "Runtime/Utilities/Sanitizers.h"

namespace ios::test
{
namespace
{

// Set in the copy of this test that runs under Xvfb.
constexpr const char* kWindowedChildVariable = "VELTO_WINDOWED_TEST_CHILD";

bool ProgramOnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string rest = path != nullptr ? path : "";
    size_t start = 0;
    while (start <= rest.size())
    {
        size_t end = rest.find(':', start);
        if (end == std::string::npos)
            end = rest.size();
        const std::string candidate = rest.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

class TouchedView : public View
{
public:
    using View::View;
    void TouchesBegan(const TouchSet& touches, Event*) override
    {
        for (const Ref<Touch>& touch : touches)
        {
            began.push_back(touch->LocationInView(this));
            types.push_back(touch->Type());
        }
    }
    void TouchesMoved(const TouchSet& touches, Event*) override
    {
        for (const Ref<Touch>& touch : touches)
            moved.push_back(touch->LocationInView(this));
    }
    void ScrollWheelMoved(const Point& location, double dx, double dy) override { scrolls.push_back({location, dx, dy}); }
    struct Scroll
    {
        Point location;
        double dx;
        double dy;
    };
    std::vector<Point> began;
    std::vector<Point> moved;
    std::vector<TouchType> types;
    std::vector<Scroll> scrolls;
};

// An SDL mouse button event for the window.
SDL_Event MouseButton(uint32_t windowId, bool down, uint8_t button, int x, int y)
{
    SDL_Event event = {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = windowId;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// In the copy under Xvfb: a 320×240 window clears and presents, and a mouse
// press pushed into SDL's queue reaches the view as a direct touch.
void RunWindowedChecks()
{
    GLPlatform::PinSoftwareRenderer();
    ScreenSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.scale = 2;
    CurrentHostConfiguration().screen = spec;
    Screen::ResetScreens(spec);
    Ref<WindowInput> window = MakeRef<WindowInput>();
    std::string error;
    ASSERT_TRUE(window->Open(&spec, false, &error)) << error;
    ASSERT_TRUE(GLPlatform::Get().IsWindowed());
    EXPECT_EQ(GLPlatform::Get().WindowWidth(), 320);
    EXPECT_EQ(GLPlatform::Get().WindowHeight(), 240);
    EXPECT_GT(window->RefreshRate(), 0);

    Ref<Application> application = Application::Launch(MakeRef<ApplicationDelegate>());
    Ref<Window> uiWindow = MakeRef<Window>();
    Ref<ViewController> controller = MakeRef<ViewController>();
    Ref<TouchedView> view = MakeRef<TouchedView>(Screen::Main()->Bounds());
    controller->SetView(view);
    uiWindow->SetRootViewController(controller);
    uiWindow->MakeKeyAndVisible();
    RunLoop::Main().AddInputSource(window);

    Ref<EAGLContext> context = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3);
    ASSERT_TRUE(context);
    ASSERT_TRUE(EAGLContext::SetCurrent(context.Get()));
    Ref<EAGLLayer> layer = MakeRef<EAGLLayer>();
    layer->SetBounds(Screen::Main()->Bounds());
    layer->SetContentsScale(2);
    GLuint renderbuffer = 0, framebuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    ASSERT_TRUE(context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, layer.Get()));
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    glViewport(0, 0, 320, 240);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    FrameSink::Main().SetKeepsEveryFrame(false);
    FrameSink::Main().CaptureFrame();
    ASSERT_TRUE(context->PresentRenderbuffer(GL_RENDERBUFFER));
    const FrameImage& frame = FrameSink::Main().LastFrame();
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 240);
    EXPECT_EQ(frame.pixels[1], 255);
    EXPECT_EQ(frame.pixels[0], 0);

    SDL_Event press = {};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.windowID = window->WindowId();
    press.button.button = SDL_BUTTON_LEFT;
    press.button.state = SDL_PRESSED;
    press.button.x = 100;
    press.button.y = 60;
    ASSERT_EQ(SDL_PushEvent(&press), 1);
    RunLoop::Main().RunOnce(kDefaultRunLoopMode, -1.0);
    ASSERT_EQ(view->began.size(), 1u);
    EXPECT_EQ(view->began[0], (Point{50, 30}));
    EXPECT_EQ(view->types[0], TouchType::kDirect);
    SDL_Event release = MouseButton(window->WindowId(), false, SDL_BUTTON_LEFT, 100, 60);
    ASSERT_EQ(SDL_PushEvent(&release), 1);
    RunLoop::Main().RunOnce(kDefaultRunLoopMode, -1.0);

    // A right press is two fingers 60 points apart beside the pointer, which
    // move with it; the wheel reaches the view under the pointer.
    view->began.clear();
    view->SetMultipleTouchEnabled(true);
    SDL_Event right = MouseButton(window->WindowId(), true, SDL_BUTTON_RIGHT, 160, 120);
    ASSERT_EQ(SDL_PushEvent(&right), 1);
    RunLoop::Main().RunOnce(kDefaultRunLoopMode, -1.0);
    ASSERT_EQ(view->began.size(), 2u);
    EXPECT_EQ(view->began[0], (Point{50, 60}));
    EXPECT_EQ(view->began[1], (Point{110, 60}));
    view->moved.clear();
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = window->WindowId();
    motion.motion.x = 180;
    motion.motion.y = 100;
    ASSERT_EQ(SDL_PushEvent(&motion), 1);
    RunLoop::Main().RunOnce(kDefaultRunLoopMode, -1.0);
    ASSERT_EQ(view->moved.size(), 2u);
    EXPECT_EQ(view->moved[0], (Point{60, 50}));
    EXPECT_EQ(view->moved[1], (Point{120, 50}));
    release = MouseButton(window->WindowId(), false, SDL_BUTTON_RIGHT, 180, 100);
    ASSERT_EQ(SDL_PushEvent(&release), 1);
    RunLoop::Main().RunOnce(kDefaultRunLoopMode, -1.0);
    SDL_WarpMouseInWindow(SDL_GetWindowFromID(window->WindowId()), 40, 20);
    SDL_Event wheel = {};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = window->WindowId();
    wheel.wheel.y = 2;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    ASSERT_EQ(SDL_PushEvent(&wheel), 1);
    RunLoop::Main().RunOnce(kDefaultRunLoopMode, -1.0);
    ASSERT_EQ(view->scrolls.size(), 1u);
    EXPECT_EQ(view->scrolls[0].dy, 2.0);
    EXPECT_EQ(view->scrolls[0].dx, 0.0);

    // Typing, the clipboard and backspace reach a field being edited, whose
    // text the title shows; presenting then draws the keyboard's area over
    // the window only, never into the engine's frame.
    Ref<TextField> field = MakeRef<TextField>(Rect(0, 0, 100, 30));
    uiWindow->AddSubview(field);
    ASSERT_TRUE(field->BecomeFirstResponder());
    SDL_Event typed = {};
    typed.type = SDL_TEXTINPUT;
    typed.text.windowID = window->WindowId();
    std::strcpy(typed.text.text, "hi");
    ASSERT_EQ(SDL_PushEvent(&typed), 1);
    RunLoop::Main().RunOnce(kDefaultRunLoopMode, -1.0);
    EXPECT_EQ(field->Text(), "hi");
    if (SDL_SetClipboardText("yo") == 0)
    {
        SDL_Event paste = {};
        paste.type = SDL_KEYDOWN;
        paste.key.windowID = window->WindowId();
        paste.key.keysym.sym = SDLK_v;
        paste.key.keysym.mod = KMOD_LCTRL;
        ASSERT_EQ(SDL_PushEvent(&paste), 1);
        RunLoop::Main().RunOnce(kDefaultRunLoopMode, -1.0);
        EXPECT_EQ(field->Text(), "hiyo");
    }
    SDL_Event backspace = {};
    backspace.type = SDL_KEYDOWN;
    backspace.key.windowID = window->WindowId();
    backspace.key.keysym.sym = SDLK_BACKSPACE;
    ASSERT_EQ(SDL_PushEvent(&backspace), 1);
    RunLoop::Main().RunOnce(kDefaultRunLoopMode, -1.0);
    const std::string edited = field->Text();
    EXPECT_EQ(std::string(SDL_GetWindowTitle(SDL_GetWindowFromID(window->WindowId()))), "Velto \xE2\x80\x94 " + edited + "|");
    FrameSink::Main().CaptureFrame();
    ASSERT_TRUE(context->PresentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(FrameSink::Main().LastFrame().pixels[1], 255);
    field->ResignFirstResponder();

    // A size given to the window from outside is the screen's: 400 x 200
    // pixels make a screen of 200 x 100 points, and the windows follow.
    SDL_SetWindowSize(SDL_GetWindowFromID(window->WindowId()), 400, 200);
    RunLoop::Main().RunOnce(kDefaultRunLoopMode, -1.0);
    RunLoop::Main().RunOnce(kDefaultRunLoopMode, -1.0);
    EXPECT_EQ(Screen::Main()->Bounds().size, (Size{200, 100}));
    EXPECT_EQ(uiWindow->Frame().size, (Size{200, 100}));
    SDL_SetWindowSize(SDL_GetWindowFromID(window->WindowId()), 320, 240);
    RunLoop::Main().RunOnce(kDefaultRunLoopMode, -1.0);
    RunLoop::Main().RunOnce(kDefaultRunLoopMode, -1.0);
    EXPECT_EQ(Screen::Main()->Bounds().size, (Size{160, 120}));

    // The interface turned to landscape turns the window: 240 x 320 pixels,
    // and the window surface with it (the frames are not stretched into the
    // upright window).
    application->SetStatusBarOrientation(kOrientationLandscapeRight);
    RunLoop::Main().RunOnce(kDefaultRunLoopMode, -1.0);
    int turnedWidth = 0;
    int turnedHeight = 0;
    SDL_GetWindowSize(SDL_GetWindowFromID(window->WindowId()), &turnedWidth, &turnedHeight);
    EXPECT_EQ(turnedWidth, 240);
    EXPECT_EQ(turnedHeight, 320);
    FrameSink::Main().CaptureFrame();
    ASSERT_TRUE(context->PresentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(GLPlatform::Get().WindowWidth(), 240);
    EXPECT_EQ(GLPlatform::Get().WindowHeight(), 320);

    // A context presenting into the window for the first time keeps its own
    // viewport and scissor box (EGL sets both to the window's size when it
    // first makes a context current with a window): a renderer that does not
    // set them again each frame draws where it set them.
    Ref<EAGLContext> second = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3);
    ASSERT_TRUE(second);
    ASSERT_TRUE(EAGLContext::SetCurrent(second.Get()));
    Ref<EAGLLayer> secondLayer = MakeRef<EAGLLayer>();
    secondLayer->SetBounds(Screen::Main()->Bounds());
    secondLayer->SetContentsScale(2);
    GLuint secondBuffer = 0;
    glGenRenderbuffers(1, &secondBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, secondBuffer);
    ASSERT_TRUE(second->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, secondLayer.Get()));
    glViewport(1, 2, 30, 40);
    glScissor(5, 6, 70, 80);
    ASSERT_TRUE(second->PresentRenderbuffer(GL_RENDERBUFFER));
    GLint viewport[4] = {};
    GLint scissorBox[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{1, 2, 30, 40}));
    EXPECT_EQ(std::vector<GLint>(scissorBox, scissorBox + 4), (std::vector<GLint>{5, 6, 70, 80}));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glDeleteRenderbuffers(1, &secondBuffer);
    ASSERT_TRUE(EAGLContext::SetCurrent(context.Get()));
    second = nullptr;

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
    EAGLContext::SetCurrent(nullptr);
    context = nullptr;
    RunLoop::Main().RemoveInputSource(window.Get());
    Application::Shutdown();
    window->Close();
}

// The default window's screen: the device turned to landscape, as large as
// fits within 5 % margins of the usable area, in whole points.
TEST(WindowFitTest, TheDefaultScreenIsTheDeviceInLandscapeWithinTheDesktopsMargins)
{
    const ScreenSpec device;
    const struct
    {
        Size usable;
        double scale;
    } desktops[] = {{{1280, 800}, 1.0}, {{1920, 1080}, 1.0}, {{1280, 1024}, 1.0}, {{3840, 2160}, 2.0}, {{800, 1280}, 1.0}};
    for (const auto& desktop : desktops)
    {
        SCOPED_TRACE(desktop.usable.width);
        const ScreenSpec spec = FitScreenToDesktop(device, desktop.usable, desktop.scale);
        EXPECT_EQ(spec.scale, desktop.scale);
        // The landscape window is the fixed space turned.
        const double across = spec.height * spec.scale;
        const double down = spec.width * spec.scale;
        EXPECT_GT(across, down);
        EXPECT_LE(across, desktop.usable.width * 0.9);
        EXPECT_LE(down, desktop.usable.height * 0.9);
        // One side takes the margins' space (to a point).
        EXPECT_TRUE(across > desktop.usable.width * 0.9 - 2 * spec.scale || down > desktop.usable.height * 0.9 - 2 * spec.scale);
        EXPECT_NEAR(spec.height / spec.width, 667.0 / 375.0, 0.01);
        EXPECT_EQ(spec.width, std::floor(spec.width));
        EXPECT_EQ(spec.height, std::floor(spec.height));
    }
    EXPECT_EQ(FitScreenToDesktop(device, {1280, 800}, 1.0).height, 1152.0);
    EXPECT_EQ(FitScreenToDesktop(device, {1920, 1080}, 1.0).height, 1728.0);
}

TEST(WindowFitTest, TheScaleIsTheDisplaysDotsPerInchInWholeStandardSteps)
{
    EXPECT_EQ(ScaleForDisplayDpi(96.0), 1.0);
    EXPECT_EQ(ScaleForDisplayDpi(120.0), 1.0);
    EXPECT_EQ(ScaleForDisplayDpi(192.0), 2.0);
    EXPECT_EQ(ScaleForDisplayDpi(288.0), 3.0);
    EXPECT_EQ(ScaleForDisplayDpi(2000.0), 4.0);
    EXPECT_EQ(ScaleForDisplayDpi(30.0), 1.0);
    EXPECT_EQ(ScaleForDisplayDpi(0.0), 1.0);
}

// A wide screen (a landscape interface) is never made taller than wide, nor
// a tall one wider: such a window shows the device's shape across it.
TEST(WindowFitTest, AWindowPastSquareKeepsTheInterfacesShape)
{
    const double shape = 375.0 / 667.0;
    EXPECT_EQ(ScreenPixelsInWindow(1152, 647, true, shape), (Size{1152, 647}));
    EXPECT_EQ(ScreenPixelsInWindow(700, 700, true, shape), (Size{700, 700}));
    EXPECT_EQ(ScreenPixelsInWindow(576, 647, true, shape), (Size{576, 324}));
    EXPECT_EQ(ScreenPixelsInWindow(647, 576, false, shape), (Size{324, 576}));
    EXPECT_EQ(ScreenPixelsInWindow(400, 800, false, shape), (Size{400, 800}));
}

TEST(WindowFitTest, ARightDragIsTwoFingersTogetherAndAMiddleDragAPinch)
{
    const MouseFingers pan = MouseGestureFingers(false, Point{100, 100}, Point{140, 90});
    EXPECT_EQ(pan.first, (Point{110, 90}));
    EXPECT_EQ(pan.second, (Point{170, 90}));
    // Up spreads the fingers about the press by twice the drag, down closes
    // them, never nearer than 10 points.
    const MouseFingers spread = MouseGestureFingers(true, Point{100, 100}, Point{130, 50});
    EXPECT_EQ(spread.first, (Point{0, 100}));
    EXPECT_EQ(spread.second, (Point{200, 100}));
    const MouseFingers closed = MouseGestureFingers(true, Point{100, 100}, Point{100, 300});
    EXPECT_EQ(closed.first, (Point{95, 100}));
    EXPECT_EQ(closed.second, (Point{105, 100}));
}

TEST(WindowedTest, AWindowPresentsAndAMousePressIsADirectTouch)
{
    if (std::getenv(kWindowedChildVariable) != nullptr)
    {
        RunWindowedChecks();
        return;
    }
    if (!ProgramOnPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb); the windowed test needs a virtual X server";
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';
    // The copy runs this one test: the shard variables of a sharded run would
    // otherwise leave it nothing to run in every shard but the first.
    std::string environment = std::string("env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX ") + kWindowedChildVariable + "=1";
#if VELTO_ADDRESS_SANITIZER
    // SDL's X11 start-up opens the system message bus through libdbus, which
    // keeps its connection buffers for the life of the process (SDL 2.26 offers
    // no way to free them); the blocks they point to were allocated from code
    // SDL has unloaded by the end, so no suppression by library name can match
    // them. Leak checking is off for the windowed copy of this one test only;
    // every other check of the sanitizers stays on.
    environment += " LSAN_OPTIONS=detect_leaks=0";
#endif
    const int status = virtual_display::Run("640x480x24", environment,
                                            "'" + std::string(self) + "' --gtest_filter=WindowedTest.AWindowPresentsAndAMousePressIsADirectTouch");
    ASSERT_NE(status, -1) << "no virtual X server took clients within a minute";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the windowed checks failed under Xvfb (see the output above)";
}

} // namespace
} // namespace ios::test
