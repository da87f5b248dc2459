#pragma once

#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

// The engine-side ends of the managed APIs whose work the shell does: the
// touch-screen keyboard, the system clipboard. Each converts the engine's
// strings and values and calls the shell (ShellKeyboard, PlatformSeams.h) or
// the platform (Host/iOS), and the player-settings values the shell reads.
//
// Threads: main thread only, except the clipboard (any).

// One managed keyboard object's record, owned by it.
struct TouchScreenKeyboardRecord
{
    int32_t keyboardType = 0;
    core::string text;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
    int32_t characterLimit = 0;
};

// Status the shell reports when no keyboard exists (cancelled).
constexpr int kTouchScreenKeyboardStatusWithoutKeyboard = 2;

// Fills the record (the text copied), hands every parameter to the shell's
// keyboard and asks for it to be shown at the next deferred-request run
// (RunDeferredShellRequests), never at once: the managed object is still
// being constructed, and the shell shows keyboards between frames.
void TouchScreenKeyboardCreate(TouchScreenKeyboardRecord& record, const core::string& text, int32_t keyboardType, bool autocorrection,
                               bool multiline, bool secure, bool alert, const core::string& placeholder, int32_t characterLimit);
// Frees the record's text.
void TouchScreenKeyboardDestroy(TouchScreenKeyboardRecord& record);
core::string TouchScreenKeyboardGetText();
void TouchScreenKeyboardSetText(const core::string& text);
// The shell applies it at once when its keyboard is active.
void TouchScreenKeyboardSetHideInput(bool hidden);
bool TouchScreenKeyboardIsActive();
// True shows the keyboard; false makes the text input lose focus.
void TouchScreenKeyboardSetActive(bool active);
// The shell keyboard's status; kTouchScreenKeyboardStatusWithoutKeyboard
// without one.
int32_t TouchScreenKeyboardGetStatus();
// Stored in the record and forwarded.
void TouchScreenKeyboardSetCharacterLimit(TouchScreenKeyboardRecord& record, int32_t limit);
// Start and length of the selection; (0, 0) without a keyboard.
void TouchScreenKeyboardGetSelection(int32_t* start, int32_t* length);
void TouchScreenKeyboardSetSelection(int32_t start, int32_t length);
// The text input loses focus (how the engine closes the keyboard).
void TouchScreenKeyboardHide();

// The general pasteboard's text; "" when it holds no text (an image, or
// nothing).
core::string GetSystemCopyBuffer();
// The text becomes the pasteboard's item.
void SetSystemCopyBuffer(const core::string& text);

// Player-settings values the shell asks for: "hideHomeButton" and the
// "deferSystemGesturesMode" edge mask (bits 1, 2, 4, 8), as copied at start-up
// (GetPlatformPlayerSettings).
bool GetHideHomeButton();
int32_t GetDeferSystemGesturesMode();
// The four system font names the user's language prefers, for the font code
// (FallbackFontNames, DeviceInformation.h).
const char* const* GetSystemFontFallbackList();
