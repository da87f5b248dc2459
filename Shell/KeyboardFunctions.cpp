/*
 * The engine reaches the on-screen keyboard through these free functions, which convert its values
 * to the platform's and pass them to the single KeyboardDelegate. Creating the keyboard, setting
 * or reading its text and setting the character limit make the controller when it is absent. Show,
 * hide, the status queries and the selection calls test Exists first, so they do not bring one
 * into being.
 */
#include <iterator>

#include "Host/iOS/SystemLog.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "Shell/Keyboard.h"

namespace
{
// The engine's keyboard types (the table's index) as the platform's.
constexpr int64_t kPlatformKeyboardTypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 8};

} // namespace

KeyboardShowParam KeyboardParamFromEngine(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                                          const char* placeholder, int32_t characterLimit)
{
    // Guards the table read below: -1 or 12 becomes type 0, while 8 is in range and maps to
    // platform type 0, and 11 maps to 8.
    if (keyboardType < 0 || keyboardType >= static_cast<int>(std::size(kPlatformKeyboardTypes)))
    {
        static bool logged = false;
        if (!logged)
            ios::Log("KeyboardCreate: keyboard type %d is not one of 0 to 11; the default keyboard opens", keyboardType);
        logged = true;
        keyboardType = 0;
    }
    KeyboardShowParam param;
    // Just the pointers are copied, so both strings must outlive the returned request.
    param.text = text;
    param.placeholder = placeholder;
    param.keyboardType = kPlatformKeyboardTypes[keyboardType];
    // In UIKit's terms 0 leaves autocorrection to the system default and 1 turns it off.
    param.autocorrectionType = autocorrection ? 0 : 1;
    param.appearance = alert ? 1 : 0;
    param.multiline = multiline;
    param.secure = secure;
    param.characterLimit = characterLimit;
    return param;
}

void KeyboardCreate(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert, const char* text, const char* placeholder,
                    int32_t characterLimit)
{
    const KeyboardShowParam param = KeyboardParamFromEngine(keyboardType, autocorrection, multiline, secure, alert, text, placeholder, characterLimit);
    KeyboardDelegate::Instance()->SetKeyboardParams(param);
}

void KeyboardShow()
{
    if (KeyboardDelegate::Exists())
        KeyboardDelegate::Instance()->Show();
}

void KeyboardHide()
{
    // Hiding ends the edit by the lost-focus path instead of calling Hide directly.
    if (KeyboardDelegate::Exists())
        KeyboardDelegate::Instance()->TextInputLostFocus();
}

void KeyboardSetText(const char* text)
{
    KeyboardDelegate::Instance()->SetText(text != nullptr ? text : "");
}

std::string KeyboardGetText()
{
    return KeyboardDelegate::Instance()->GetText();
}

bool KeyboardIsActive()
{
    return KeyboardDelegate::Exists() && KeyboardDelegate::Instance()->Active();
}

int KeyboardStatus()
{
    // With no controller the answer is cancelled (2), so a script polling the status does not take
    // it for editing (0).
    return KeyboardDelegate::Exists() ? KeyboardDelegate::Instance()->Status() : kKeyboardStatusCancelled;
}

void KeyboardSetCharacterLimit(int32_t limit)
{
    KeyboardDelegate::Instance()->SetCharacterLimit(limit);
}

void KeyboardGetSelection(int32_t* location, int32_t* length)
{
    ios::TextRange range;
    if (KeyboardDelegate::Exists())
        range = KeyboardDelegate::Instance()->QuerySelection();
    // Either pointer may be null when the caller wants just the other half.
    if (location != nullptr)
        *location = static_cast<int32_t>(range.location);
    if (length != nullptr)
        *length = static_cast<int32_t>(range.length);
}

void KeyboardSetSelection(int32_t location, int32_t length)
{
    // Negatives must be refused before the casts: -1 as size_t would be a huge offset.
    if (!KeyboardDelegate::Exists() || location < 0 || length < 0)
        return;
    KeyboardDelegate::Instance()->AssignSelection({static_cast<size_t>(location), static_cast<size_t>(length)});
}

void InstallShellKeyboard()
{
    ShellKeyboard& keyboard = GetShellKeyboard();
    keyboard.create = &KeyboardCreate;
    keyboard.show = &KeyboardShow;
    keyboard.hide = &KeyboardHide;
    keyboard.setText = &KeyboardSetText;
    keyboard.getText = &KeyboardGetText;
    keyboard.isActive = &KeyboardIsActive;
    keyboard.status = &KeyboardStatus;
    keyboard.setInputHidden = &KeyboardSetInputHidden;
    keyboard.setCharacterLimit = &KeyboardSetCharacterLimit;
    keyboard.getSelection = &KeyboardGetSelection;
    keyboard.setSelection = &KeyboardSetSelection;
}
