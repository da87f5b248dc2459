#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Host/iOS/Geometry.h"
#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/RunLoop.h"
#include "Host/iOS/Touch.h"

struct SDL_Window;

namespace ios
{

class Application;

// The windowed run: an SDL2 window on the X11 display, whose EGL window
// surface the GL platform presents into, and its event pump. The window is
// the main screen: its size in pixels is the interface's bounds times the
// scale. It is made upright, as the interface starts, and stays hidden until
// the first frame is presented (the app has taken its orientation by then),
// when it shows centred on the desktop's usable area.
// It is resizable: a size it is given from outside (the user's drag, the
// window manager) makes the main screen anew (ScreenPixelsInWindow), and the
// windows and the engine view follow; when the interface turns between
// portrait and landscape the window turns with it about its centre. Frames
// are shown unstretched in the window's middle (EAGL.h), and the mouse's
// points are the screen's. The left button is one direct touch (press,
// drag, release); a right drag is two fingers moving together, a middle drag
// two fingers pinching (MouseGestureFingers); the wheel scrolls the view
// under the pointer (Application::DeliverScroll); SDL finger events are
// touches, key presses are key commands, text input goes
// to the text input being edited (Backspace, Return and Escape act on it as
// the keyboard's keys and Cancel, Ctrl+V pastes the clipboard, and the
// window's title shows its text with the caret "|" or the selection in
// brackets, a bullet per character of a secure input); focus loss resigns,
// minimising enters the background, restoring comes back to the foreground
// and activates, closing terminates. Each present draws the keyboard's area
// dark and the edit view (SystemKeyboard::EditViewFrame) as a light band
// over the window, never into the presented frame. Windowed runs use the
// real clock unless --virtual-clock; the main screen's maximum frames per
// second is the display mode's refresh rate. Without a usable window the run
// goes on headless.
class WindowInput : public InputSource
{
public:
    ~WindowInput() override;

    // False with the reason when there is no display or no EGL for it. With
    // fitToDesktop the screen is made anew (FitScreenToDesktop) at the
    // display's scale (ScaleForDisplayDpi); otherwise it is taken as given.
    bool Open(ScreenSpec* spec, bool fitToDesktop, std::string* error);
    void Close();
    bool IsOpen() const { return m_Window != nullptr; }
    // The display mode's refresh rate (60 when it reports none).
    int RefreshRate() const { return m_RefreshRate; }
    uint32_t WindowId() const;

    bool Poll(double now) override;
    bool ArrivesUnannounced() const override { return true; }
    // The window system's connection, unless events have already been read
    // from it and wait in memory.
    int WaitDescriptor() const override;

private:
    void FollowMainScreen(double now);
    void FollowWindowSize(int width, int height);
    // A point of the window (pixels from its top left) in the main screen's
    // points.
    Point ScreenPoint(double windowX, double windowY) const;
    enum class MouseGesture
    {
        kNone,
        kFinger,
        kTwoFingerPan,
        kPinch,
    };
    void BeginMouseGesture(Application& application, int button, const Point& point);
    void MoveMouseGesture(Application& application, TouchPhase phase, const Point& point);
    void DeliverMouseFingers(Application& application, TouchPhase phase, const Point& point);
    int FingerId(int64_t sdlFingerId, bool forget);
    void PasteClipboard();
    void ShowEditingInTitle();

    SDL_Window* m_Window = nullptr;
    // The X display of the window (Display*).
    void* m_Display = nullptr;
    double m_Scale = 1.0;
    Rect m_Usable;
    bool m_Landscape = false;
    // The screen's short side over its long side, as the run began.
    double m_DeviceShape = 1.0;
    int m_KnownWidth = 0;
    int m_KnownHeight = 0;
    bool m_Shown = false;
    int m_AskedWidth = 0;
    int m_AskedHeight = 0;
    double m_AskedAt = 0.0;
    int m_RefreshRate = 60;
    MouseGesture m_MouseGesture = MouseGesture::kNone;
    int m_MouseButton = 0;
    Point m_PressPoint;
    bool m_KeepingDisplayAwake = false;
    std::map<int64_t, int> m_Fingers;
    int m_NextFingerId = 1;
    std::string m_Title = "Velto";
};

// The share of the desktop's usable area kept free on each side of a window
// fitted to it, and the dots per inch of a display at scale 1.
constexpr double kDesktopMarginShare = 0.05;
constexpr double kStandardDisplayDpi = 96.0;

// The scale of a display of that many dots per inch: the nearest whole
// multiple of the standard's, 1 to 4 (1 when the display tells none).
double ScaleForDisplayDpi(double dpi);
// The main screen of a window that fits the desktop's usable area (in
// pixels): the device's shape turned to landscape, as large as fits within
// the margins, in whole points at the scale. The screen's fixed space stays
// portrait (the landscape window's height is its width).
ScreenSpec FitScreenToDesktop(const ScreenSpec& device, const Size& usable, double scale);

// The two fingers of a drag with the right button (a two-finger pan: both
// fingers beside the pointer, kPanFingerSpacing points apart, moving with
// it) or the middle button (a pinch about the press point: the fingers on
// either side of it, kPinchFingerSpacing apart at the press, spread by twice
// the drag upwards and closed by twice the drag downwards, never nearer than
// kPinchSmallestSpacing), in the screen's points.
struct MouseFingers
{
    Point first;
    Point second;
};
constexpr double kPanFingerSpacing = 60.0;
constexpr double kPinchFingerSpacing = 100.0;
constexpr double kPinchSmallestSpacing = 10.0;
MouseFingers MouseGestureFingers(bool pinch, const Point& press, const Point& pointer);

// The main screen's size in pixels within a window of that many: the whole
// window, but a screen that shows wide (as a landscape interface does) is
// never made taller than wide, nor a tall one wider than tall: a window
// turned past square shows the screen at the device's shape (its short side
// over its long side) across it, centred, so that a layout made for the
// interface's shape never meets the other.
Size ScreenPixelsInWindow(int width, int height, bool wide, double deviceShape);

// The desktop's cursor while a window is open (false, and nothing done,
// without one): its position in the desktop's pixels, a move of it, and the
// system's mouse event at it (flags: left button down 2, up 4), which the
// window's next poll takes as the user's press and release where the cursor
// is.
bool DesktopCursorPosition(int32_t* x, int32_t* y);
bool MoveDesktopCursor(int32_t x, int32_t y);
void SendDesktopMouseEvent(int32_t flags);

// The key command of an SDL key press; false for keys that have none
// (modifier keys alone, function keys).
bool KeyCommandForSdlKey(int32_t keyCode, uint16_t keyModifiers, std::string* input, int64_t* modifierFlags);

} // namespace ios
