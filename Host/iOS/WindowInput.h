#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/RunLoop.h"

struct SDL_Window;

namespace ios
{

// The windowed run: an SDL2 window of the main screen's pixel size (points ×
// scale) on the X11 display, whose EGL window surface the GL platform presents
// into, and its event pump. The mouse is one direct touch, SDL finger events
// are touches, key presses are key commands, text input goes to the text input
// being edited (Backspace, Return and Escape act on it as the keyboard's keys
// and Cancel, Ctrl+V pastes the clipboard, and the window's title shows its
// text with the caret "|" or the selection in brackets, a bullet per
// character of a secure input); focus loss resigns, minimising enters the
// background, restoring comes back to the foreground and activates, closing
// terminates. Each present draws the keyboard's area dark and the edit view
// (SystemKeyboard::EditViewFrame) as a light band over the window, never into
// the presented frame. Windowed runs use the real clock unless
// --virtual-clock; the main screen's maximum frames per second is the display
// mode's refresh rate. The window turns with the interface: each poll gives
// it the main screen's bounds times the scale, so an app that turns to
// landscape on an upright screen gets a landscape window (its frames are
// shown unstretched and the mouse's points are the interface's). Without a
// usable window the run goes on headless.
class WindowInput : public InputSource
{
public:
    ~WindowInput() override;

    // False with the reason when there is no display or no EGL for it.
    bool Open(const ScreenSpec& spec, std::string* error);
    void Close();
    bool IsOpen() const { return m_Window != nullptr; }
    // The display mode's refresh rate (60 when it reports none).
    int RefreshRate() const { return m_RefreshRate; }
    uint32_t WindowId() const;

    bool Poll(double now) override;
    bool ArrivesUnannounced() const override { return true; }

private:
    void FollowMainScreen();
    int FingerId(int64_t sdlFingerId, bool forget);
    void PasteClipboard();
    void ShowEditingInTitle();

    SDL_Window* m_Window = nullptr;
    double m_Scale = 1.0;
    int m_RefreshRate = 60;
    bool m_MouseDown = false;
    bool m_KeepingDisplayAwake = false;
    std::map<int64_t, int> m_Fingers;
    int m_NextFingerId = 1;
    std::string m_Title = "Velto";
};

// The key command of an SDL key press; false for keys that have none
// (modifier keys alone, function keys).
bool KeyCommandForSdlKey(int32_t keyCode, uint16_t keyModifiers, std::string* input, int64_t* modifierFlags);

} // namespace ios
