/*
 * Keeps track of the one text input being edited and posts the keyboard notifications as that
 * changes. Text inputs report through EditingBegan, EditingEnded and InputViewsReloaded; the input
 * stored there is what the key and editing commands act on, and they return false when there is
 * none. Frames are worked out from the main screen's current bounds at each post, so they follow
 * its orientation.
 */
#include "Host/iOS/SystemKeyboard.h"

#include "Host/iOS/Screen.h"
#include "Host/iOS/TextField.h"
#include "Host/iOS/Toolbar.h"
#include "Host/iOS/Window.h"

namespace ios
{

const char* const kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
const char* const kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
const char* const kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
const char* const kKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
const char* const kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";

namespace
{
Ref<Dictionary> KeyboardFrameInfo(const Rect& frame)
{
    Ref<Dictionary> info = MakeRef<Dictionary>();
    info->Set(kKeyboardFrameEndUserInfoKey, Value(MakeRef<RectValue>(frame)));
    return info;
}
} // namespace

bool KeyboardEndFrame(const Notification& notification, Rect* frame)
{
    if (!notification.userInfo)
        return false;
    // The cast gives null for an object of another type too; the caller's frame is written only
    // when the result is true.
    const RectValue* value = dynamic_cast<const RectValue*>(notification.userInfo->Get(kKeyboardFrameEndUserInfoKey).AsObject());
    if (value == nullptr)
        return false;
    *frame = value->GetRect();
    return true;
}

SystemKeyboard& SystemKeyboard::Main()
{
    static SystemKeyboard keyboard;
    return keyboard;
}

// On a 375 by 667 screen this is {0, 451, 375, 216}; turned to 667 by 375 it is {0, 213, 667,
// 162}. Equal sides count as portrait.
Rect SystemKeyboard::ShownFrame()
{
    const Rect bounds = Screen::Main()->Bounds();
    const double height = bounds.size.width > bounds.size.height ? kLandscapeHeight : kPortraitHeight;
    return {0.0, bounds.size.height - height, bounds.size.width, height};
}

// didShow is false when the input views change under a keyboard that is already up: will-show and
// did-change-frame go out again, did-show does not.
void SystemKeyboard::PostShow(bool didShow)
{
    const Ref<Dictionary> info = KeyboardFrameInfo(ShownFrame());
    NotificationCenter& center = NotificationCenter::Default();
    center.Post(kKeyboardWillShowNotification, nullptr, info);
    if (didShow)
        center.Post(kKeyboardDidShowNotification, nullptr, info);
    center.Post(kKeyboardDidChangeFrameNotification, nullptr, info);
}

void SystemKeyboard::EditingBegan(TextInputView* input)
{
    m_Input = input;
    PostShow(true);
}

void SystemKeyboard::EditingEnded(TextInputView* input)
{
    // If another input has already begun editing, the late end of the former one must not hide the
    // keyboard.
    if (m_Input.Get() != input)
        return;
    // Cleared before the posts, so that observers asking IsVisible are told false.
    m_Input = nullptr;
    // The same size moved down to the screen's bottom edge, for example {0, 667, 375, 216} on a
    // 375 by 667 screen.
    Rect below = ShownFrame();
    below.origin.y = Screen::Main()->Bounds().size.height;
    const Ref<Dictionary> info = KeyboardFrameInfo(below);
    NotificationCenter::Default().Post(kKeyboardWillHideNotification, nullptr, info);
    NotificationCenter::Default().Post(kKeyboardDidChangeFrameNotification, nullptr, info);
}

void SystemKeyboard::InputViewsReloaded(TextInputView* input)
{
    if (m_Input.Get() == input)
        PostShow(false);
}

Toolbar* SystemKeyboard::EditingToolbar() const
{
    if (!m_Input)
        return nullptr;
    if (Toolbar* accessory = dynamic_cast<Toolbar*>(m_Input->InputAccessoryView()))
        return accessory;
    for (View* view = m_Input->Superview(); view != nullptr; view = view->Superview())
        if (Toolbar* toolbar = dynamic_cast<Toolbar*>(view))
            return toolbar;
    return nullptr;
}

bool SystemKeyboard::TapDone()
{
    Toolbar* toolbar = EditingToolbar();
    BarButtonItem* item = toolbar != nullptr ? toolbar->SystemItem(kBarButtonSystemItemDone) : nullptr;
    if (item == nullptr)
        return false;
    item->Tap();
    return true;
}

bool SystemKeyboard::TapCancel()
{
    Toolbar* toolbar = EditingToolbar();
    BarButtonItem* item = toolbar != nullptr ? toolbar->SystemItem(kBarButtonSystemItemCancel) : nullptr;
    if (item == nullptr)
        return false;
    item->Tap();
    return true;
}

bool SystemKeyboard::PressReturn()
{
    // The local reference keeps the input alive during the call even if it ends editing and clears
    // m_Input. It also makes the result say whether there was an input before the call, not after
    // it. Dismiss, Type, Paste and Backspace do the same.
    Ref<TextInputView> input = m_Input;
    if (input)
        input->Return();
    return static_cast<bool>(input);
}

bool SystemKeyboard::Dismiss()
{
    Ref<TextInputView> input = m_Input;
    if (input)
        input->ResignFirstResponder();
    return static_cast<bool>(input);
}

bool SystemKeyboard::Type(const std::string& text)
{
    Ref<TextInputView> input = m_Input;
    if (input)
        input->InsertText(text);
    return static_cast<bool>(input);
}

bool SystemKeyboard::Paste(const std::string& text)
{
    Ref<TextInputView> input = m_Input;
    if (input)
        input->Paste(text);
    return static_cast<bool>(input);
}

bool SystemKeyboard::Select(size_t location, size_t length)
{
    if (m_Input)
        m_Input->SetSelectedRange({location, length});
    return static_cast<bool>(m_Input);
}

bool SystemKeyboard::EditViewFrame(Rect* frame) const
{
    if (!m_Input)
        return false;
    View* view = m_Input.Get();
    // The walk goes on to the top, so of nested toolbars the outermost wins, while EditingToolbar
    // stops at the nearest.
    for (View* v = m_Input->Superview(); v != nullptr; v = v->Superview())
        if (dynamic_cast<Toolbar*>(v) != nullptr)
            view = v;
    if (view->GetWindow() == nullptr)
        return false;
    // A hidden ancestor hides the view as well, so the whole chain is checked.
    for (const View* v = view; v != nullptr; v = v->Superview())
        if (v->IsHidden())
            return false;
    const Rect bounds = view->Bounds();
    const Point origin = view->ConvertPointTo(bounds.origin, nullptr);
    *frame = {origin.x, origin.y, bounds.size.width, bounds.size.height};
    return true;
}

std::string SystemKeyboard::EditingDescription() const
{
    if (!m_Input)
        return std::string();
    const std::u16string& text = m_Input->Text16();
    const TextRange selection = m_Input->SelectedRange();
    const bool secure = m_Input->Traits().secureTextEntry;
    std::string out;
    // Offsets count UTF-16 units. With "abc" and location 1, length 0 gives "a|bc" and length 1
    // gives "a[b]c". A mark appears only where an offset meets the start of a piece or the end of
    // the text.
    auto markAt = [&](size_t offset)
    {
        if (selection.length == 0 && offset == selection.location)
            out += "|";
        else if (selection.length != 0 && offset == selection.location)
            out += "[";
        else if (selection.length != 0 && offset == selection.location + selection.length)
            out += "]";
    };
    for (const TextRange& piece : ComposedCharacterRanges(text))
    {
        markAt(piece.location);
        // One bullet per composed character, so a character made of several UTF-16 units still
        // shows as one.
        out += secure ? "\xE2\x80\xA2" : Utf16ToUtf8(text.substr(piece.location, piece.length));
    }
    // The loop marks only the starts of pieces; a caret or closing bracket at the end of the text,
    // or a caret in an empty text, comes from here.
    markAt(text.size());
    return out;
}

bool SystemKeyboard::Backspace()
{
    Ref<TextInputView> input = m_Input;
    if (input)
        input->DeleteBackward();
    return static_cast<bool>(input);
}

} // namespace ios
