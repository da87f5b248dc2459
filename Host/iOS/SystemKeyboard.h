#pragma once

#include <string>

#include "Host/iOS/Geometry.h"
#include "Host/iOS/NotificationCenter.h"
#include "Host/iOS/Object.h"
#include "Host/iOS/TextInput.h"

namespace ios
{

class Toolbar;

extern const char* const kKeyboardWillShowNotification;
extern const char* const kKeyboardDidShowNotification;
extern const char* const kKeyboardWillHideNotification;
extern const char* const kKeyboardDidChangeFrameNotification;
// The user-info key of the keyboard's frame at the end of the change (a
// RectValue, in the main screen's coordinates).
extern const char* const kKeyboardFrameEndUserInfoKey;

// A rectangle carried in a notification's user info.
class RectValue : public Object
{
public:
    explicit RectValue(const Rect& rect) : m_Rect(rect) {}
    const Rect& GetRect() const { return m_Rect; }

private:
    Rect m_Rect;
};

// The end frame of a keyboard notification; false when it carries none.
bool KeyboardEndFrame(const Notification& notification, Rect* frame);

// The system keyboard stand-in: up while a text input (TextInputView) is the
// first responder, full width at the bottom of the main screen, 216 points
// high in portrait and 162 in landscape. When an input becomes the first
// responder it posts will-show, did-show and did-change-frame with its end
// frame; when the input resigns it posts will-hide and did-change-frame with
// a frame just below the screen. The keys of its own (Done and Cancel of the
// input's toolbar, return, dismiss) and the editing commands of the feed and
// the window act on the input being edited.
//
// Threads: main thread only.
class SystemKeyboard
{
public:
    static constexpr double kPortraitHeight = 216.0;
    static constexpr double kLandscapeHeight = 162.0;

    static SystemKeyboard& Main();

    bool IsVisible() const { return static_cast<bool>(m_Input); }
    TextInputView* Input() const { return m_Input.Get(); }
    // The frame it takes on the main screen when shown.
    static Rect ShownFrame();

    // Called by text inputs.
    void EditingBegan(TextInputView* input);
    void EditingEnded(TextInputView* input);
    void InputViewsReloaded(TextInputView* input);

    // Each answers whether an input was being edited (and, for the toolbar
    // buttons, had the button).
    bool TapDone();
    bool TapCancel();
    bool PressReturn();
    // The keyboard's own dismiss key: the input stops being edited.
    bool Dismiss();
    bool Type(const std::string& text);
    bool Paste(const std::string& text);
    bool Select(size_t location, size_t length);
    bool Backspace();

    // The toolbar of the input being edited: its accessory view when that is
    // a toolbar, else the nearest toolbar it sits in; null when none.
    Toolbar* EditingToolbar() const;

    // The frame in window coordinates of what edits above the keyboard: the
    // toolbar the input sits in, else the input itself; false when nothing
    // is being edited or it is not shown in a window.
    bool EditViewFrame(Rect* frame) const;

    // The text being edited as the window shows it: the caret as "|", a
    // selection in brackets, one bullet per character of a secure input;
    // empty when nothing is being edited.
    std::string EditingDescription() const;

    // Forgets the input (tests, between runs).
    void Reset() { m_Input = nullptr; }

private:
    SystemKeyboard() = default;
    void PostShow(bool didShow);

    Ref<TextInputView> m_Input;
};

} // namespace ios
