/*
 * Opens the desktop window the interface is drawn in and turns SDL's events into touches, scrolls,
 * keys, text and life-cycle calls on the application. Open makes the window hidden; each Poll then
 * matches window and screen sizes, drains the event queue and refreshes the title. Sizes flow both
 * ways: a turn of the interface resizes the window, and a resize from outside gives the screen a
 * new spec. Mouse buttons stand in for one finger or a pair, and positions go through ScreenPoint
 * before they are delivered. Close undoes Open and may be called when nothing is open.
 */
#include "Host/iOS/WindowInput.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <cmath>

// Xlib's object-like macros would leak into whatever follows this file in a
// batched build.
#undef None
#undef Bool
#undef Status
#undef True
#undef False
#undef Success
#undef Always

#include "Host/iOS/AlertController.h"
#include "Host/iOS/Application.h"
#include "Host/iOS/FrameSink.h"
#include "Host/iOS/GLPlatform.h"
#include "Host/iOS/KeyCommand.h"
#include "Host/iOS/Screen.h"
#include "Host/iOS/SystemKeyboard.h"
#include "Host/iOS/SystemLog.h"

namespace ios
{

namespace
{
// The mouse's touch id; SDL finger ids are numbered from 1 apart from it, and
// the two fingers of a right or middle drag have the ids below zero.
constexpr int kMouseTouchId = 0;
constexpr int kFirstPairTouchId = -2;
// The desktop system's mouse-event bits of the left button.
constexpr int32_t kDesktopLeftDown = 2;
constexpr int32_t kDesktopLeftUp = 4;
// The open window, for the desktop's cursor calls.
SDL_Window* g_OpenWindow = nullptr;
// How long the window waits for the size it asked for before it takes the
// size it has as the user's.
constexpr double kWindowSizeAnswerSeconds = 1.0;

TouchReport WindowTouchReport(int id, TouchPhase phase, double x, double y)
{
    TouchReport report;
    report.id = id;
    report.phase = phase;
    report.location = {x, y};
    return report;
}
} // namespace

// Translates an SDL key press into a key command's input string and modifier flags. On false
// neither output has been written, so the caller must not use them.
bool KeyCommandForSdlKey(int32_t keyCode, uint16_t keyModifiers, std::string* input, int64_t* modifierFlags)
{
    int64_t flags = 0;
    if (keyModifiers & KMOD_SHIFT)
        flags |= kKeyModifierShift;
    if (keyModifiers & KMOD_CTRL)
        flags |= kKeyModifierControl;
    if (keyModifiers & KMOD_ALT)
        flags |= kKeyModifierAlternate;
    if (keyModifiers & KMOD_GUI)
        flags |= kKeyModifierCommand;
    if (keyModifiers & KMOD_CAPS)
        flags |= kKeyModifierAlphaShift;
    switch (keyCode)
    {
    case SDLK_UP:
        *input = kKeyInputUpArrow;
        break;
    case SDLK_DOWN:
        *input = kKeyInputDownArrow;
        break;
    case SDLK_LEFT:
        *input = kKeyInputLeftArrow;
        break;
    case SDLK_RIGHT:
        *input = kKeyInputRightArrow;
        break;
    case SDLK_ESCAPE:
        *input = kKeyInputEscape;
        break;
    case SDLK_RETURN:
        input->assign(1, '\r');
        break;
    case SDLK_BACKSPACE:
        input->assign(1, '\b');
        break;
    case SDLK_TAB:
        input->assign(1, '\t');
        break;
    // Gives the same input as Return; only the numeric-pad flag tells the two apart.
    case SDLK_KP_ENTER:
        input->assign(1, '\r');
        flags |= kKeyModifierNumericPad;
        break;
    default:
        // SDL numbers the keypad digits 1 to 9 and then 0, so zero is the upper end of the range
        // and needs its own case. SDLK_KP_3 gives '1' + 2, which is '3'.
        if (keyCode >= SDLK_KP_1 && keyCode <= SDLK_KP_0)
        {
            *input = std::string(1, keyCode == SDLK_KP_0 ? '0' : static_cast<char>('1' + (keyCode - SDLK_KP_1)));
            flags |= kKeyModifierNumericPad;
            break;
        }
        // Only printable ASCII becomes a command; function keys, lone modifiers and other letters
        // are refused.
        if (keyCode < 32 || keyCode > 126)
            return false;
        {
            char c = static_cast<char>(keyCode);
            // SDL key codes name the unshifted key, so Shift has to raise letters here: 'a' (97)
            // becomes 65, 'A'. Shift with a digit keeps the digit and just sets the flag, and Caps
            // Lock alone leaves the letter small.
            if ((flags & kKeyModifierShift) != 0 && c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            *input = std::string(1, c);
        }
    }
    *modifierFlags = flags;
    return true;
}

double ScaleForDisplayDpi(double dpi)
{
    // Written as a negation so that NaN is caught along with zero and negative values.
    if (!(dpi > 0.0))
        return 1.0;
    // Rounds to a whole scale before limiting it: a display with 1.6 times the standard dpi comes
    // to 2, if the limits allow that.
    return std::clamp(std::round(dpi / kStandardDisplayDpi), kMinimumScreenScale, kMaximumScreenScale);
}

// Places the two fingers that a one-pointer drag stands for. A pan carries both along with the
// pointer, while a pinch keeps them centred on the press and changes only the distance between
// them.
MouseFingers MouseGestureFingers(bool pinch, const Point& press, const Point& pointer)
{
    if (!pinch)
    {
        const double half = kPanFingerSpacing / 2.0;
        return {{pointer.x - half, pointer.y}, {pointer.x + half, pointer.y}};
    }
    // The y axis points down, so moving the pointer up spreads the fingers, by two points for each
    // point moved: 10 points up adds 20. Moving down narrows them until the smallest spacing,
    // which keeps them from meeting or crossing.
    const double spacing = std::max(kPinchSmallestSpacing, kPinchFingerSpacing + 2.0 * (press.y - pointer.y));
    return {{press.x - spacing / 2.0, press.y}, {press.x + spacing / 2.0, press.y}};
}

// Gives the part of the window, in pixels, that the screen takes when the window's shape disagrees
// with the interface's orientation.
Size ScreenPixelsInWindow(int width, int height, bool wide, double deviceShape)
{
    // The shape is short side over long side, so a value outside 0 to 1 is no ratio and counts as
    // square.
    const double shape = deviceShape > 0.0 && deviceShape <= 1.0 ? deviceShape : 1.0;
    // A landscape interface in an upright window uses the full width: 600 by 800 with shape 0.5
    // gives 600 by 300.
    if (wide && height > width)
        return {static_cast<double>(width), std::max(1.0, std::round(width * shape))};
    // The reverse case uses the full height: 800 by 600 with shape 0.5 gives 300 by 600.
    if (!wide && width > height)
        return {std::max(1.0, std::round(height * shape)), static_cast<double>(height)};
    // When the orientations agree the screen takes the whole window, whatever its proportions.
    return {static_cast<double>(width), static_cast<double>(height)};
}

// Sizes the screen as large as the desktop allows in landscape, keeping the device's proportions,
// and returns it in upright terms with the long side as height.
ScreenSpec FitScreenToDesktop(const ScreenSpec& device, const Size& usable, double scale)
{
    ScreenSpec spec = device;
    spec.scale = scale;
    // The landscape interface's sides, the device's long side across.
    const double longSide = std::max(device.width, device.height);
    const double shortSide = std::min(device.width, device.height);
    const double across = usable.width * (1.0 - 2.0 * kDesktopMarginShare);
    const double down = usable.height * (1.0 - 2.0 * kDesktopMarginShare);
    // Tries the full width first and falls back to the full height. With 1000 by 400 pixels left
    // inside the margins and a device of 400 by 800, the height would be 500, so it becomes 400
    // and the width 800. At scale 2 the spec is then 200 wide and 400 high.
    double width = across;
    double height = across * shortSide / longSide;
    if (height > down)
    {
        height = down;
        width = down * longSide / shortSide;
    }
    // Whole points, at least one.
    spec.height = std::max(1.0, std::floor(width / scale));
    spec.width = std::max(1.0, std::floor(height / scale));
    return spec;
}

// With no window open the outputs are left untouched and the answer is false.
bool DesktopCursorPosition(int32_t* x, int32_t* y)
{
    if (g_OpenWindow == nullptr)
        return false;
    int globalX = 0;
    int globalY = 0;
    SDL_GetGlobalMouseState(&globalX, &globalY);
    *x = globalX;
    *y = globalY;
    return true;
}

bool MoveDesktopCursor(int32_t x, int32_t y)
{
    return g_OpenWindow != nullptr && SDL_WarpMouseGlobal(x, y) == 0;
}

// Queues made-up left-button events at the cursor's present place; they take effect when Poll next
// drains the queue.
void SendDesktopMouseEvent(int32_t flags)
{
    if (g_OpenWindow == nullptr)
        return;
    int globalX = 0;
    int globalY = 0;
    SDL_GetGlobalMouseState(&globalX, &globalY);
    int windowX = 0;
    int windowY = 0;
    SDL_GetWindowPosition(g_OpenWindow, &windowX, &windowY);
    // The press comes first, so flags with both bits set make a whole click.
    for (const int32_t bit : {kDesktopLeftDown, kDesktopLeftUp})
    {
        if ((flags & bit) == 0)
            continue;
        // The zeroed event has mouse id 0, which differs from SDL_TOUCH_MOUSEID, so Poll accepts
        // it as a real mouse.
        SDL_Event event = {};
        event.type = bit == kDesktopLeftDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = SDL_GetWindowID(g_OpenWindow);
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = bit == kDesktopLeftDown ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        // Button events carry window coordinates: a cursor at 500 on the desktop over a window
        // starting at 400 is at 100.
        event.button.x = globalX - windowX;
        event.button.y = globalY - windowY;
        SDL_PushEvent(&event);
    }
}

WindowInput::~WindowInput()
{
    Close();
}

bool WindowInput::Open(ScreenSpec* spec, bool fitToDesktop, std::string* error)
{
    // Opening twice is harmless: the window stays and the spec is not touched.
    if (m_Window != nullptr)
        return true;
    // Both hints must be set before the video subsystem starts. Without the first SDL would take
    // over the interrupt and terminate signals; the second is needed because the GL setup below
    // takes an X11 window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        *error = std::string("no window system: ") + SDL_GetError();
        return false;
    }
    SDL_Rect usable = {0, 0, 0, 0};
    // Some desktops report no usable area; the whole display then serves instead.
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
        SDL_GetDisplayBounds(0, &usable);
    m_Usable = {static_cast<double>(usable.x), static_cast<double>(usable.y), static_cast<double>(usable.w), static_cast<double>(usable.h)};
    if (fitToDesktop)
    {
        float dpi = 0.0f;
        const double scale = SDL_GetDisplayDPI(0, &dpi, nullptr, nullptr) == 0 ? ScaleForDisplayDpi(dpi) : 1.0;
        *spec = FitScreenToDesktop(*spec, m_Usable.size, scale);
    }
    m_Scale = spec->scale;
    // Kept as short side over long side, so it does not depend on orientation, and used later by
    // FollowWindowSize.
    m_DeviceShape = std::min(spec->width, spec->height) / std::max(spec->width, spec->height);
    // Made upright, as the interface starts; it stays hidden until the first
    // presented frame, by which the app has turned it.
    const int width = static_cast<int>(std::lround(spec->width * spec->scale));
    const int height = static_cast<int>(std::lround(spec->height * spec->scale));
    m_Window = SDL_CreateWindow("Velto", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    SDL_SysWMinfo info;
    // SDL reads the version in this structure to know its layout, so it has to be filled in before
    // SDL_GetWindowWMInfo is called.
    SDL_VERSION(&info.version);
    if (m_Window == nullptr || !SDL_GetWindowWMInfo(m_Window, &info) || info.subsystem != SDL_SYSWM_X11)
    {
        *error = std::string("no X11 window: ") + SDL_GetError();
        Close();
        return false;
    }
    XWindowAttributes attributes;
    XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes);
    m_Display = info.info.x11.display;
    // The GL side is given the visual the window was created with, since a GLX or EGL surface must
    // match its window's visual.
    const int visualId = static_cast<int>(XVisualIDFromVisual(attributes.visual));
    if (!GLPlatform::Get().InitializeForWindow(info.info.x11.display, info.info.x11.window, visualId))
    {
        *error = GLPlatform::Get().Error();
        Close();
        return false;
    }
    SDL_DisplayMode mode;
    // SDL gives a rate of 0 when it does not know it; m_RefreshRate then keeps the value it had.
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(m_Window), &mode) == 0 && mode.refresh_rate > 0)
        m_RefreshRate = mode.refresh_rate;
    g_OpenWindow = m_Window;
    m_Landscape = false;
    m_Shown = false;
    // Recorded so that the first FollowMainScreen does not mistake the starting size for a resize
    // by the user.
    m_KnownWidth = width;
    m_KnownHeight = height;
    // SDL sends text input events only while this is on; Poll passes them on as typed text.
    SDL_StartTextInput();
    AlertController::SetWindowPresenter(true);
    return true;
}

void WindowInput::Close()
{
    if (m_Window == nullptr)
        return;
    AlertController::SetWindowPresenter(false);
    // The cursor functions test this pointer, so it is cleared before the window is destroyed.
    if (g_OpenWindow == m_Window)
        g_OpenWindow = nullptr;
    SDL_StopTextInput();
    // The window surface goes before the window it draws into.
    if (GLPlatform::Get().IsWindowed())
        GLPlatform::Get().Shutdown();
    SDL_DestroyWindow(m_Window);
    m_Window = nullptr;
    m_Display = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Reconciles the window with the main screen. A change between portrait and landscape is imposed
// on the window; otherwise a size that differs from the known one is taken over by the screen. The
// request in m_AskedWidth and m_AskedHeight, zero when none is pending, keeps the two from chasing
// each other.
void WindowInput::FollowMainScreen(double now)
{
    Screen* screen = Screen::Main();
    const bool landscape = IsLandscape(screen->InterfaceOrientation());
    const Rect bounds = screen->Bounds();
    const int width = static_cast<int>(std::lround(bounds.size.width * m_Scale));
    const int height = static_cast<int>(std::lround(bounds.size.height * m_Scale));
    int shownWidth = 0;
    int shownHeight = 0;
    SDL_GetWindowSize(m_Window, &shownWidth, &shownHeight);
    // The X server answers each size asked for in turn: sizes seen before the
    // last one asked for arrives are old answers, not the user's.
    if (m_AskedWidth > 0)
    {
        // The request ends when the exact size arrives or when time runs out, as a window manager
        // may refuse the size for good.
        if ((shownWidth == m_AskedWidth && shownHeight == m_AskedHeight) || now - m_AskedAt > kWindowSizeAnswerSeconds)
            m_AskedWidth = m_AskedHeight = 0;
    }
    if (landscape != m_Landscape)
    {
        // The interface turned between portrait and landscape: the window
        // turns with it about its centre.
        m_Landscape = landscape;
        if (shownWidth != width || shownHeight != height)
        {
            int x = 0;
            int y = 0;
            SDL_GetWindowPosition(m_Window, &x, &y);
            SDL_SetWindowSize(m_Window, width, height);
            m_AskedWidth = width;
            m_AskedHeight = height;
            m_AskedAt = now;
            // Half the difference on each axis keeps the centre in place: 400 by 800 at (100, 100)
            // turned to 800 by 400 moves to (-100, 300).
            if (m_Shown)
                SDL_SetWindowPosition(m_Window, x + (shownWidth - width) / 2, y + (shownHeight - height) / 2);
        }
        // Taken as known before the window has answered. If the window settles on another size,
        // the difference is noticed once the request ends and the screen follows it.
        m_KnownWidth = width;
        m_KnownHeight = height;
    }
    else if (m_AskedWidth == 0 && (shownWidth != m_KnownWidth || shownHeight != m_KnownHeight))
    {
        // A size the window was given from outside (the user's resize, the
        // window manager's) makes the screen anew.
        m_KnownWidth = shownWidth;
        m_KnownHeight = shownHeight;
        FollowWindowSize(shownWidth, shownHeight);
    }
    if (!m_Shown && m_AskedWidth == 0 && FrameSink::Main().PresentCount() > 0)
    {
        // Shown once the app has drawn its first frame (and so has taken its
        // orientation), centred on the desktop's usable area.
        m_Shown = true;
        // The lower limit of zero keeps the top left corner within the usable area when the window
        // is larger than it. A window 800 wide in an area 1920 wide starts 560 from its left edge.
        const int x = static_cast<int>(m_Usable.origin.x + std::max(0.0, (m_Usable.size.width - shownWidth) / 2.0));
        const int y = static_cast<int>(m_Usable.origin.y + std::max(0.0, (m_Usable.size.height - shownHeight) / 2.0));
        SDL_SetWindowPosition(m_Window, x, y);
        SDL_ShowWindow(m_Window);
    }
}

// Gives the main screen the size that fits the window, converted from pixels to points. In
// landscape at scale 2, a window of 1200 by 600 makes a spec 300 wide and 600 high.
void WindowInput::FollowWindowSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    Screen* screen = Screen::Main();
    const Rect bounds = screen->Bounds();
    const Size pixels = ScreenPixelsInWindow(width, height, bounds.size.width >= bounds.size.height, m_DeviceShape);
    ScreenSpec spec = screen->Spec();
    const double across = pixels.width / m_Scale;
    const double down = pixels.height / m_Scale;
    // The fixed space is the interface's turned back: in landscape the
    // screen's width is the window's height.
    spec.width = m_Landscape ? down : across;
    spec.height = m_Landscape ? across : down;
    // Leaves the screen alone when the size in points comes out the same.
    if (spec.width == screen->Spec().width && spec.height == screen->Spec().height)
        return;
    screen->SetSpec(spec);
    // The orientation passed is the one already in force; the call comes after SetSpec so that it
    // works on the new size.
    if (Ref<Application> application = Ref<Application>(Application::Shared()))
        application->SetStatusBarOrientation(application->StatusBarOrientation());
}

// Converts window pixels to screen points, with the screen centred in the window. If the window is
// 1000 wide and the screen takes 800 at scale 2, the margin is 100, so x 300 becomes 100. Points
// in the margins come out negative or past the bounds and are not clamped.
Point WindowInput::ScreenPoint(double windowX, double windowY) const
{
    int shownWidth = 0;
    int shownHeight = 0;
    SDL_GetWindowSize(m_Window, &shownWidth, &shownHeight);
    const Rect bounds = Screen::Main()->Bounds();
    const int width = static_cast<int>(std::lround(bounds.size.width * m_Scale));
    const int height = static_cast<int>(std::lround(bounds.size.height * m_Scale));
    return {(windowX - (shownWidth - width) / 2) / m_Scale, (windowY - (shownHeight - height) / 2) / m_Scale};
}

// Starts the gesture that belongs to the button; other buttons do nothing. The caller makes sure
// that no gesture is running.
void WindowInput::BeginMouseGesture(Application& application, int button, const Point& point)
{
    if (button == SDL_BUTTON_LEFT)
        m_MouseGesture = MouseGesture::kFinger;
    else if (button == SDL_BUTTON_RIGHT)
        m_MouseGesture = MouseGesture::kTwoFingerPan;
    else if (button == SDL_BUTTON_MIDDLE)
        m_MouseGesture = MouseGesture::kPinch;
    else
        return;
    m_MouseButton = button;
    // Must be stored before the fingers are delivered, because a pinch is laid out around it.
    m_PressPoint = point;
    DeliverMouseFingers(application, TouchPhase::kBegan, point);
}

void WindowInput::MoveMouseGesture(Application& application, TouchPhase phase, const Point& point)
{
    // Plain pointer movement with no button held ends here, so it makes no touches.
    if (m_MouseGesture == MouseGesture::kNone)
        return;
    // Delivered before the gesture is cleared, since the delivery reads m_MouseGesture to know
    // which fingers to lift.
    DeliverMouseFingers(application, phase, point);
    if (phase == TouchPhase::kEnded)
    {
        m_MouseGesture = MouseGesture::kNone;
        m_MouseButton = 0;
    }
}

void WindowInput::DeliverMouseFingers(Application& application, TouchPhase phase, const Point& point)
{
    if (m_MouseGesture == MouseGesture::kFinger)
    {
        application.DeliverTouch(WindowTouchReport(kMouseTouchId, phase, point.x, point.y));
        return;
    }
    // Both fingers go through the same phase one after the other, under ids -2 and -1, so the app
    // sees a pair that begins, moves and ends together.
    const MouseFingers fingers = MouseGestureFingers(m_MouseGesture == MouseGesture::kPinch, m_PressPoint, point);
    application.DeliverTouch(WindowTouchReport(kFirstPairTouchId, phase, fingers.first.x, fingers.first.y));
    application.DeliverTouch(WindowTouchReport(kFirstPairTouchId + 1, phase, fingers.second.x, fingers.second.y));
}

uint32_t WindowInput::WindowId() const
{
    // SDL window ids start at 1, so 0 can mean that no window is open.
    return m_Window != nullptr ? SDL_GetWindowID(m_Window) : 0;
}

// Maps SDL's wide finger ids to small numbers that hold for as long as the finger is down. Passing
// forget drops the entry but still returns its number, so the lifting touch carries the same id as
// the others. The next contact gets a new number even if SDL reuses its id.
int WindowInput::FingerId(int64_t sdlFingerId, bool forget)
{
    auto it = m_Fingers.find(sdlFingerId);
    int id;
    if (it == m_Fingers.end())
    {
        id = m_NextFingerId++;
        m_Fingers[sdlFingerId] = id;
    }
    else
    {
        id = it->second;
    }
    if (forget)
        m_Fingers.erase(sdlFingerId);
    return id;
}

// Gives the X connection's descriptor for a caller to sleep on, or -1 when there is no window or
// events are already waiting.
int WindowInput::WaitDescriptor() const
{
    if (m_Window == nullptr || m_Display == nullptr)
        return -1;
    Display* display = static_cast<Display*>(m_Display);
    // Events already read from the connection no longer make the descriptor readable, so sleeping
    // on it would leave them unhandled until something else arrived.
    if (XEventsQueued(display, QueuedAlready) > 0 || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
        return -1;
    return ConnectionNumber(display);
}

// Does one round of window work and returns whether any event was taken from the queue, including
// those that were ignored.
bool WindowInput::Poll(double now)
{
    if (m_Window == nullptr)
        return false;
    const bool keepDisplayAwake = Application::IsIdleTimerDisabled();
    // SDL is told only when the setting changes, not on each round.
    if (keepDisplayAwake != m_KeepingDisplayAwake)
    {
        m_KeepingDisplayAwake = keepDisplayAwake;
        if (keepDisplayAwake)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    }
    FollowMainScreen(now);
    // Holds the application for the whole round, as an event handler may end it. With no
    // application, events are still drained and dropped.
    Ref<Application> application(Application::Shared());
    bool any = false;
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        any = true;
        if (!application)
            continue;
        // A showing alert takes Return or a click as its first button, and
        // nothing reaches the views under it.
        if (AlertController* alert = AlertController::Current(); alert != nullptr && alert->IsShowing())
        {
            // Return acts when pressed but the mouse when released. The event is used up here even
            // if the alert closes on it.
            if ((event.type == SDL_KEYDOWN && (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)) ||
                (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT))
                alert->TakeAction(0);
            // Focus, minimising and closing still have to work while an alert is up.
            if (event.type != SDL_WINDOWEVENT && event.type != SDL_QUIT)
                continue;
        }
            switch (event.type)
        {
        case SDL_MOUSEBUTTONDOWN:
            // SDL can also report a touch as mouse events; those are skipped because the finger
            // events below already deliver it. A second button pressed during a gesture is
            // ignored.
            if (event.button.which != SDL_TOUCH_MOUSEID && m_MouseGesture == MouseGesture::kNone)
                BeginMouseGesture(*application, event.button.button, ScreenPoint(event.button.x, event.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID)
                MoveMouseGesture(*application, TouchPhase::kMoved, ScreenPoint(event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            // Only the button that began the gesture ends it, so releasing another one leaves the
            // drag going.
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == m_MouseButton)
                MoveMouseGesture(*application, TouchPhase::kEnded, ScreenPoint(event.button.x, event.button.y));
            break;
        case SDL_MOUSEWHEEL:
            if (event.wheel.which != SDL_TOUCH_MOUSEID)
            {
                // SDL marks a reversed wheel as flipped; multiplying by -1 brings both kinds to
                // the same direction.
                const double flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0;
                int x = 0;
                int y = 0;
                // The position is asked for separately, and the scroll goes to the place under the
                // pointer.
                SDL_GetMouseState(&x, &y);
                application->DeliverScroll(ScreenPoint(x, y), flip * event.wheel.x, flip * event.wheel.y);
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
        {
            const bool up = event.type == SDL_FINGERUP;
            const TouchPhase phase = event.type == SDL_FINGERDOWN ? TouchPhase::kBegan : up ? TouchPhase::kEnded : TouchPhase::kMoved;
            // Lifting the finger drops its id in the same step that looks it up.
            const int id = FingerId(event.tfinger.fingerId, up);
            int shownWidth = 0;
            int shownHeight = 0;
            SDL_GetWindowSize(m_Window, &shownWidth, &shownHeight);
            // SDL gives finger positions as fractions of the window, so they are scaled to pixels
            // first: 0.5 across 800 pixels is 400.
            const Point point = ScreenPoint(event.tfinger.x * shownWidth, event.tfinger.y * shownHeight);
            application->DeliverTouch(WindowTouchReport(id, phase, point.x, point.y));
            break;
        }
        case SDL_KEYDOWN:
        {
            std::string input;
            int64_t flags = 0;
            if (!KeyCommandForSdlKey(event.key.keysym.sym, event.key.keysym.mod, &input, &flags))
                break;
            // The flags must be Control and nothing else, so Shift or Caps Lock held with it sends
            // an ordinary key. Without a visible keyboard the key goes to the app too.
            if (flags == kKeyModifierControl && input == "v" && SystemKeyboard::Main().IsVisible())
                PasteClipboard();
            else
                application->DeliverKey(input, flags);
            break;
        }
        case SDL_TEXTINPUT:
            application->DeliverText(event.text.text);
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event)
            {
            case SDL_WINDOWEVENT_FOCUS_LOST:
                application->ResignActive();
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                application->BecomeActive();
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                application->EnterBackground();
                break;
            case SDL_WINDOWEVENT_RESTORED:
                // The app is brought to the foreground before it is made active, the order iOS
                // apps expect.
                application->EnterForeground();
                application->BecomeActive();
                break;
            case SDL_WINDOWEVENT_CLOSE:
                application->Terminate();
                break;
            default:
                break;
            }
            break;
        case SDL_QUIT:
            application->Terminate();
            break;
        default:
            break;
        }
    }
    // Done after the events, so the title shows what they changed.
    ShowEditingInTitle();
    return any;
}

void WindowInput::PasteClipboard()
{
    char* text = SDL_GetClipboardText();
    // SDL returns an empty string when the clipboard has no text or cannot be read; neither is
    // pasted.
    if (text != nullptr && text[0] != '\0')
        SystemKeyboard::Main().Paste(text);
    // SDL allocated the text, so it must be released with SDL_free, which accepts null.
    SDL_free(text);
}

// Shows in the title bar what the user is answering or typing. A showing alert comes before the
// keyboard, as its title, its message and the first button in brackets, such as [OK].
void WindowInput::ShowEditingInTitle()
{
    const std::string editing = SystemKeyboard::Main().EditingDescription();
    std::string title = "Velto";
    if (const AlertController* alert = AlertController::Current(); alert != nullptr && alert->IsShowing())
        title += " \xE2\x80\x94 " + alert->Title() + ": " + alert->Message() + " [" + (alert->ActionCount() > 0 ? alert->ActionTitle(0) : "") + "]";
    else if (SystemKeyboard::Main().IsVisible())
        title += " \xE2\x80\x94 " + editing;
    // The window system is called only when the text differs from the last title set, as this runs
    // on each Poll.
    if (title != m_Title)
    {
        m_Title = title;
        SDL_SetWindowTitle(m_Window, title.c_str());
    }
}

} // namespace ios
