/*
 * Carries the engine's keyboard, clipboard, font fallback and full-screen movie calls over to the
 * shell and the system. Keyboard and movie calls go through tables of function pointers whose
 * slots may be null, so each slot is tested before use and a missing one yields a default or does
 * nothing. The two install functions at the end offer these functions to the scripting side, with
 * small adapters where a service passes an opaque record or a plain C string.
 */
#include "PlatformDependent/rUderaVazuda/ShellBindings.h"

#include <string>

#include "Host/iOS/Pasteboard.h"
#include "PlatformDependent/rUderaVazuda/DeviceInformation.h"
#include "PlatformDependent/rUderaVazuda/PlatformInput.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "Runtime/Misc/ScriptingApiServices.h"

void TouchScreenKeyboardCreate(TouchScreenKeyboardRecord& record, const core::string& text, int32_t keyboardType, bool autocorrection,
                               bool multiline, bool secure, bool alert, const core::string& placeholder, int32_t characterLimit)
{
    // The record keeps its own copy of the settings, so it is filled in even when the shell has no
    // keyboard. The placeholder is only passed on, not kept.
    record.keyboardType = keyboardType;
    record.text = text;
    record.autocorrection = autocorrection;
    record.multiline = multiline;
    record.secure = secure;
    record.alert = alert;
    record.characterLimit = characterLimit;
    const ShellKeyboard& keyboard = GetShellKeyboard();
    if (keyboard.create != nullptr)
        keyboard.create(keyboardType, autocorrection, multiline, secure, alert, text.c_str(), placeholder.c_str(), characterLimit);
    // Showing is deferred: the keyboard opens at the next RunDeferredShellRequests, not inside
    // this call.
    RequestKeyboardShow();
}

void TouchScreenKeyboardDestroy(TouchScreenKeyboardRecord& record)
{
    // Swapping with an empty string of the same memory label hands the text's storage to the
    // local, which frees it on return. The shell's keyboard is not told and stays as it is.
    core::string released(record.text.get_memory_label());
    record.text.swap(released);
}

core::string TouchScreenKeyboardGetText()
{
    const ShellKeyboard& keyboard = GetShellKeyboard();
    if (keyboard.getText == nullptr)
        return core::string();
    const std::string text = keyboard.getText();
    // The size is passed along so that text containing a zero character is not cut short.
    return core::string(text.c_str(), text.size());
}

void TouchScreenKeyboardSetText(const core::string& text)
{
    // The shell receives a C string, so it sees the text only up to the first zero character.
    if (GetShellKeyboard().setText != nullptr)
        GetShellKeyboard().setText(text.c_str());
}

void TouchScreenKeyboardSetHideInput(bool hidden)
{
    if (GetShellKeyboard().setInputHidden != nullptr)
        GetShellKeyboard().setInputHidden(hidden);
}

bool TouchScreenKeyboardIsActive()
{
    return GetShellKeyboard().isActive != nullptr && GetShellKeyboard().isActive();
}

void TouchScreenKeyboardSetActive(bool active)
{
    if (!active)
    {
        TouchScreenKeyboardHide();
        return;
    }
    // Shows at once, unlike TouchScreenKeyboardCreate, which waits for the deferred run.
    if (GetShellKeyboard().show != nullptr)
        GetShellKeyboard().show();
}

int32_t TouchScreenKeyboardGetStatus()
{
    const ShellKeyboard& keyboard = GetShellKeyboard();
    return keyboard.status != nullptr ? keyboard.status() : kTouchScreenKeyboardStatusWithoutKeyboard;
}

void TouchScreenKeyboardSetCharacterLimit(TouchScreenKeyboardRecord& record, int32_t limit)
{
    record.characterLimit = limit;
    if (GetShellKeyboard().setCharacterLimit != nullptr)
        GetShellKeyboard().setCharacterLimit(limit);
}

void TouchScreenKeyboardGetSelection(int32_t* start, int32_t* length)
{
    // The locals give the shell valid pointers whatever the caller passed, and supply the
    // selection (0, 0) when the slot is empty. Either output may be null.
    int32_t location = 0;
    int32_t count = 0;
    if (GetShellKeyboard().getSelection != nullptr)
        GetShellKeyboard().getSelection(&location, &count);
    if (start != nullptr)
        *start = location;
    if (length != nullptr)
        *length = count;
}

void TouchScreenKeyboardSetSelection(int32_t start, int32_t length)
{
    if (GetShellKeyboard().setSelection != nullptr)
        GetShellKeyboard().setSelection(start, length);
}

void TouchScreenKeyboardHide()
{
    if (GetShellKeyboard().hide != nullptr)
        GetShellKeyboard().hide();
}

core::string GetSystemCopyBuffer()
{
    const std::string text = ios::Pasteboard::General().String();
    return core::string(text.c_str(), text.size());
}

void SetSystemCopyBuffer(const core::string& text)
{
    ios::Pasteboard::General().SetString(std::string(text.c_str(), text.size()));
}

bool GetHideHomeButton()
{
    return GetPlatformPlayerSettings().hideHomeButton;
}

int32_t GetDeferSystemGesturesMode()
{
    return GetPlatformPlayerSettings().deferSystemGesturesMode;
}

const char* const* GetSystemFontFallbackList()
{
    return FallbackFontNames();
}

std::string ResolveFullScreenMovieLocation(const char* path, bool* isURL)
{
    const std::string given = path != nullptr ? path : "";
    // A "://" anywhere in the text makes it a URL, which is returned unchanged. Otherwise
    // "intro.mp4" resolves to Data/Raw/intro.mp4 inside the bundle, and "/Movies/intro.mp4" to
    // Movies/intro.mp4 directly under the bundle folder. A null path is treated as empty and gives
    // the Data/Raw/ folder itself.
    const bool url = given.find("://") != std::string::npos;
    if (isURL != nullptr)
        *isURL = url;
    if (url)
        return given;
    const std::string bundle = ShellBundlePath();
    if (!given.empty() && given[0] == '/')
        return bundle + given;
    return bundle + "/Data/Raw/" + given;
}

namespace
{
bool ShellMovieIsPlaying()
{
    return GetShellMoviePlayer().isPlaying != nullptr && GetShellMoviePlayer().isPlaying();
}

void PlayShellMovie(const char* path, const float* backgroundRGBA, int32_t controlMode, int32_t scalingMode)
{
    if (GetShellMoviePlayer().play == nullptr)
        return;
    bool isURL = false;
    const std::string location = ResolveFullScreenMovieLocation(path, &isURL);
    // The location text lives only until this function returns, so a player that needs it later
    // must copy it.
    GetShellMoviePlayer().play(location.c_str(), isURL, backgroundRGBA, controlMode, scalingMode);
}
} // namespace

namespace
{
void* CreateKeyboardRecord(const char* text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                           const char* placeholder, int32_t characterLimit)
{
    // The caller owns the record through the opaque pointer and must give it back to
    // DestroyKeyboardRecord, which alone knows the type to delete.
    TouchScreenKeyboardRecord* record = new TouchScreenKeyboardRecord();
    TouchScreenKeyboardCreate(*record, core::string(text), keyboardType, autocorrection, multiline, secure, alert, core::string(placeholder),
                              characterLimit);
    return record;
}

void DestroyKeyboardRecord(void* record)
{
    // The pointer must be one that CreateKeyboardRecord returned and that has not been destroyed
    // yet; it is used without a null test.
    TouchScreenKeyboardRecord* keyboard = static_cast<TouchScreenKeyboardRecord*>(record);
    TouchScreenKeyboardDestroy(*keyboard);
    delete keyboard;
}

void SetKeyboardRecordCharacterLimit(void* record, int32_t limit)
{
    TouchScreenKeyboardSetCharacterLimit(*static_cast<TouchScreenKeyboardRecord*>(record), limit);
}

void SetShellKeyboardText(const char* text)
{
    TouchScreenKeyboardSetText(core::string(text));
}
} // namespace

void InstallTouchScreenKeyboardServices()
{
    TouchScreenKeyboardServices services;
    // Slots that take an opaque record or a C string use the adapters above; the others bind the
    // keyboard functions directly.
    services.create = &CreateKeyboardRecord;
    services.destroy = &DestroyKeyboardRecord;
    services.getText = &TouchScreenKeyboardGetText;
    services.setText = &SetShellKeyboardText;
    services.isActive = &TouchScreenKeyboardIsActive;
    services.setActive = &TouchScreenKeyboardSetActive;
    services.status = &TouchScreenKeyboardGetStatus;
    services.setCharacterLimit = &SetKeyboardRecordCharacterLimit;
    services.setHideInput = &TouchScreenKeyboardSetHideInput;
    services.getSelection = &TouchScreenKeyboardGetSelection;
    services.setSelection = &TouchScreenKeyboardSetSelection;
    Seam<TouchScreenKeyboardServices>::Install(&services);
}

void InstallFullScreenMovieServices()
{
    FullScreenMovieServices services;
    services.isPlaying = &ShellMovieIsPlaying;
    // Dropping the focus just hides the on-screen keyboard; its record and text remain.
    services.dropKeyboardFocus = &TouchScreenKeyboardHide;
    services.play = &PlayShellMovie;
    Seam<FullScreenMovieServices>::Install(&services);
}
