#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"

// The engine-side ends of the managed APIs whose work the shell does: the
// touch-screen keyboard, the system clipboard. Each converts the engine's
// strings and values and calls the shell (ShellKeyboard, PlatformServices.h) or
// the platform (Host/iOS), and the player-settings values the shell reads.
//
// Threads: main thread only, except the clipboard (any). The managed
// keyboard's internal calls are not registered yet; they come with the managed
// keyboard class and call these.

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
// The managed keyboard's services (TouchScreenKeyboardServices) over the
// functions above, each managed keyboard owning one record made with new.
// Installed when the runtime starts.
void InstallTouchScreenKeyboardServices();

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
// The eighteen fallback family names the user's language orders, null-terminated, for the font code
// (FallbackFontNames, DeviceInformation.h).
const char* const* GetSystemFontFallbackList();

// The shell's full-screen movie player; the shell installs it (null slots:
// no movie is playing, and none plays).
struct ShellMoviePlayer
{
    bool (*isPlaying)() = nullptr;
    // Plays the movie at the location (a URL when isURL, else a file path)
    // over the background colour (RGBA, 0 to 1).
    void (*play)(const char* location, bool isURL, const float* backgroundRGBA, int32_t controlMode, int32_t scalingMode) = nullptr;
};
VELTO_SEAM(ShellMoviePlayer, GetShellMoviePlayer, "")
// The shell's movie locations: a path containing "://" is a URL as given; one
// starting with "/" is appended unchanged to the bundle folder; any other is
// "Data/Raw/<path>" inside the bundle folder.
std::string ResolveFullScreenMovieLocation(const char* path, bool* isURL);
// The engine's full-screen movie services (the Handheld binding's steps:
// empty path and running movie checks, the keyboard losing focus first, the
// colour bytes as floats) filled with the shell's player, the path resolved
// as above. Installed when the runtime starts.
void InstallFullScreenMovieServices();
