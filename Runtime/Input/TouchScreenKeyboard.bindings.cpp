#include "Runtime/Input/TouchScreenKeyboard.bindings.h"

#include "Runtime/Misc/ScriptingApiServices.h"
#include "Runtime/Scripting/ScriptingPointerHolder.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Utilities/CoreString.h"

namespace
{
void* KeyboardRecordOf(ScriptingObjectPtr self)
{
    return reinterpret_cast<void*>(GetPointerHolderSelfAddress(self));
}
} // namespace

intptr_t TouchScreenKeyboard_TouchScreenKeyboard_InternalConstructorHelper(TouchScreenKeyboardConstructorArguments* arguments,
                                                                           ScriptingStringPtr text, ScriptingStringPtr textPlaceholder)
{
    const TouchScreenKeyboardServices& services = GetTouchScreenKeyboardServices();
    if (services.create == nullptr || arguments == nullptr)
        return 0;
    const core::string content = ScriptingStringToString(text);
    const core::string placeholder = ScriptingStringToString(textPlaceholder);
    void* record = services.create(content.c_str(), static_cast<int32_t>(arguments->keyboardType), arguments->autocorrection != 0,
                                   arguments->multiline != 0, arguments->secure != 0, arguments->alert != 0, placeholder.c_str(),
                                   arguments->characterLimit);
    return reinterpret_cast<intptr_t>(record);
}

void TouchScreenKeyboard_Internal_Destroy(intptr_t keyboard)
{
    const TouchScreenKeyboardServices& services = GetTouchScreenKeyboardServices();
    if (keyboard != 0 && services.destroy != nullptr)
        services.destroy(reinterpret_cast<void*>(keyboard));
}

ScriptingStringRef TouchScreenKeyboard_get_text(ScriptingObjectPtr self)
{
    KeyboardRecordOf(self);
    const TouchScreenKeyboardServices& services = GetTouchScreenKeyboardServices();
    const core::string text = services.getText != nullptr ? services.getText() : core::string();
    return NewScriptingStringFromUTF8Length(text.c_str(), text.size());
}

void TouchScreenKeyboard_set_text(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    KeyboardRecordOf(self);
    const TouchScreenKeyboardServices& services = GetTouchScreenKeyboardServices();
    if (services.setText != nullptr)
        services.setText(ScriptingStringToString(value).c_str());
}

bool TouchScreenKeyboard_get_active(ScriptingObjectPtr self)
{
    KeyboardRecordOf(self);
    const TouchScreenKeyboardServices& services = GetTouchScreenKeyboardServices();
    return services.isActive != nullptr && services.isActive();
}

void TouchScreenKeyboard_set_active(ScriptingObjectPtr self, bool value)
{
    KeyboardRecordOf(self);
    const TouchScreenKeyboardServices& services = GetTouchScreenKeyboardServices();
    if (services.setActive != nullptr)
        services.setActive(value);
}

int32_t TouchScreenKeyboard_get_status(ScriptingObjectPtr self)
{
    KeyboardRecordOf(self);
    const TouchScreenKeyboardServices& services = GetTouchScreenKeyboardServices();
    return services.status != nullptr ? services.status() : 2;
}

void TouchScreenKeyboard_set_characterLimit(ScriptingObjectPtr self, int32_t value)
{
    void* record = KeyboardRecordOf(self);
    const TouchScreenKeyboardServices& services = GetTouchScreenKeyboardServices();
    if (services.setCharacterLimit != nullptr)
        services.setCharacterLimit(record, value);
}

void TouchScreenKeyboard_set_hideInput(bool value)
{
    const TouchScreenKeyboardServices& services = GetTouchScreenKeyboardServices();
    if (services.setHideInput != nullptr)
        services.setHideInput(value);
}

void TouchScreenKeyboard_GetSelection(int32_t* start, int32_t* length)
{
    int32_t location = 0;
    int32_t count = 0;
    const TouchScreenKeyboardServices& services = GetTouchScreenKeyboardServices();
    if (services.getSelection != nullptr)
        services.getSelection(&location, &count);
    if (start != nullptr)
        *start = location;
    if (length != nullptr)
        *length = count;
}

void TouchScreenKeyboard_SetSelection(int32_t start, int32_t length)
{
    const TouchScreenKeyboardServices& services = GetTouchScreenKeyboardServices();
    if (services.setSelection != nullptr)
        services.setSelection(start, length);
}
