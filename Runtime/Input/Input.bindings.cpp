/*
 * Implements the script-facing input calls on top of the input manager, which is fetched anew on
 * each call that needs it. Key and mouse button queries turn their argument into a key code and
 * meet in one lookup, with a key set choosing held, down or up. Reads without a manager give
 * neutral values such as false, zero or an empty string, and writes are dropped. Bad arguments
 * raise managed exceptions instead, and are checked before the manager is asked.
 */
#include "Runtime/Input/Input.bindings.h"

#include <cstdint>

#include "Host/ManagedRuntime/Exception.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Utilities/CoreString.h"

namespace
{
constexpr int32_t kInputMouseButtonCount = 7;

enum class KeySet
{
    kHeld,
    kDown,
    kUp,
};

// Held counts a key that went down this frame as held.
bool InputKeyInSet(int32_t code, KeySet set)
{
    // The manager can be absent, in which case no key counts as held, down or up.
    const InputManager* input = GetInputManager();
    if (input == nullptr)
        return false;
    switch (set)
    {
    case KeySet::kHeld:
        return input->GetKey(code);
    case KeySet::kDown:
        return input->GetKeyDown(code);
    case KeySet::kUp:
        return input->GetKeyUp(code);
    }
    return false;
}

bool InputKeyByCode(int32_t key, KeySet set)
{
    // Comes before the range check so that kKeyNone quietly answers false instead of raising. The
    // lookup by name differs: there kKeyNone means an unknown name and raises.
    if (key == kKeyNone)
        return false;
    if (key < 0 || key >= kKeyCodeCount)
        RaiseArgumentException("Invalid KeyCode enum.");
    return InputKeyInSet(key, set);
}

// The name's code is looked up while the converted name lives; the
// exception is made then and raised once the name is released.
bool InputKeyByName(ScriptingStringPtr name, KeySet set)
{
    // Declared outside the inner block so that it outlives the converted name.
    ScriptingExceptionRef exception;
    int32_t code = kKeyNone;
    {
        const core::string text = ScriptingStringToString(name);
        code = KeyCodeFromName(text.c_str());
        // The message is formatted from the text, so the exception has to be created before the
        // block ends and the text is destroyed.
        if (code == kKeyNone)
            exception = CreateArgumentException("Input Key named: %s is unknown", text.c_str());
    }
    if (exception)
        RaiseManagedException(exception.Get());
    return InputKeyInSet(code, set);
}

bool InputMouseButton(int32_t button, KeySet set)
{
    // The unsigned comparison covers both ends at once: -1 becomes 4294967295 and fails like 7
    // does, leaving 0 to 6.
    if (static_cast<uint32_t>(button) >= static_cast<uint32_t>(kInputMouseButtonCount))
        RaiseArgumentException("Invalid mouse button index.");
    // Relies on the mouse button key codes being consecutive from kKeyMouse0, so button 2 is
    // kKeyMouse0 + 2.
    return InputKeyInSet(kKeyMouse0 + button, set);
}
} // namespace

bool Input_GetKeyInt(int32_t key)
{
    return InputKeyByCode(key, KeySet::kHeld);
}

bool Input_GetKeyString(ScriptingStringPtr name)
{
    return InputKeyByName(name, KeySet::kHeld);
}

bool Input_GetKeyUpInt(int32_t key)
{
    return InputKeyByCode(key, KeySet::kUp);
}

bool Input_GetKeyDownInt(int32_t key)
{
    return InputKeyByCode(key, KeySet::kDown);
}

bool Input_GetKeyDownString(ScriptingStringPtr name)
{
    return InputKeyByName(name, KeySet::kDown);
}

bool Input_GetMouseButton(int32_t button)
{
    return InputMouseButton(button, KeySet::kHeld);
}

bool Input_GetMouseButtonDown(int32_t button)
{
    return InputMouseButton(button, KeySet::kDown);
}

bool Input_GetMouseButtonUp(int32_t button)
{
    return InputMouseButton(button, KeySet::kUp);
}

float Input_GetAxis(ScriptingStringPtr axisName)
{
    const InputManager* input = GetInputManager();
    // The converted name is a temporary that lives until the end of the full expression, so its
    // pointer stays valid during the call but must not be kept by it. Without a manager the name
    // is not converted at all.
    return input != nullptr ? input->AxisValue(ScriptingStringToString(axisName).c_str()) : 0.0f;
}

float Input_GetAxisRaw(ScriptingStringPtr axisName)
{
    const InputManager* input = GetInputManager();
    return input != nullptr ? input->AxisRawValue(ScriptingStringToString(axisName).c_str()) : 0.0f;
}

bool Input_GetButton(ScriptingStringPtr buttonName)
{
    const InputManager* input = GetInputManager();
    // The null test must stay on the left, as it stops both the conversion and the call.
    return input != nullptr && input->ButtonHeld(ScriptingStringToString(buttonName).c_str());
}

bool Input_GetButtonDown(ScriptingStringPtr buttonName)
{
    const InputManager* input = GetInputManager();
    return input != nullptr && input->ButtonPressedThisFrame(ScriptingStringToString(buttonName).c_str());
}

void Input_get_mousePosition_Injected(Vector3f* ret)
{
    const InputManager* input = GetInputManager();
    // Scripts receive three components; z is filled with 0.
    const Vector2f position = input != nullptr ? input->GetMousePosition() : Vector2f(0.0f, 0.0f);
    *ret = Vector3f(position.x, position.y, 0.0f);
}

void Input_get_mouseScrollDelta_Injected(Vector2f* ret)
{
    const InputManager* input = GetInputManager();
    *ret = input != nullptr ? input->GetScrollDelta() : Vector2f(0.0f, 0.0f);
}

int32_t Input_get_imeCompositionMode()
{
    const InputManager* input = GetInputManager();
    return input != nullptr ? input->GetIMECompositionMode() : 0;
}

void Input_set_imeCompositionMode(int32_t mode)
{
    if (InputManager* input = GetInputManager())
        input->SetIMECompositionMode(mode);
}

ScriptingStringRef Input_get_compositionString()
{
    const InputManager* input = GetInputManager();
    // The text is passed on within the same expression, so the pointer is good even if the getter
    // returns its string by value.
    return NewScriptingStringFromUTF8(input != nullptr ? input->GetCompositionString().c_str() : "");
}

void Input_get_compositionCursorPos_Injected(Vector2f* ret)
{
    const InputManager* input = GetInputManager();
    *ret = input != nullptr ? input->GetCompositionCursorPosition() : Vector2f(0.0f, 0.0f);
}

void Input_set_compositionCursorPos_Injected(const Vector2f* value)
{
    if (InputManager* input = GetInputManager())
        input->SetCompositionCursorPosition(*value);
}

bool Input_get_mousePresent()
{
    return false;
}

bool Input_get_touchSupported()
{
    return true;
}

int32_t Input_get_touchCount()
{
    const InputManager* input = GetInputManager();
    return input != nullptr ? static_cast<int32_t>(input->GetTouchCount()) : 0;
}

void Input_GetTouch_Injected(int32_t index, Touch* ret)
{
    // The count is 0 without a manager, so then each index is reported as out of bounds. With two
    // touches, 0 and 1 pass and 2 raises.
    if (index < 0 || index >= Input_get_touchCount())
        RaiseArgumentException("Index out of bounds.");
    const InputManager* input = GetInputManager();
    // The index has already passed, so a failure here means the manager could not supply a touch
    // it had counted, and it gets a different message.
    if (input == nullptr || !input->GetTouch(static_cast<size_t>(index), *ret))
        RaiseArgumentException("Internal error.");
}
