#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.TouchScreenKeyboard over the platform's
// keyboard services (TouchScreenKeyboardServices, ScriptingApiServices.h).
// The managed keyboard keeps its native record in its first field; the
// instance calls raise System.ArgumentNullException for "_velto_self" when
// the keyboard is null or its record is 0, before anything else.
// TouchScreenKeyboardServices is declared in
// Runtime/Misc/ScriptingApiServices.h; the instance calls check the record in
// m_Ptr like the other m_Ptr holders.

// The managed argument record, field by field as the managed side lays it.
struct TouchScreenKeyboardConstructorArguments
{
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
    int32_t characterLimit;
};

// A new native record (0 without a platform keyboard) with the shell's
// keyboard set up from the arguments; null texts count as "".
intptr_t TouchScreenKeyboard_TouchScreenKeyboard_InternalConstructorHelper(TouchScreenKeyboardConstructorArguments* arguments,
                                                                           ScriptingStringPtr text, ScriptingStringPtr textPlaceholder);
// 0 does nothing; the shell's keyboard is left as it is.
void TouchScreenKeyboard_Internal_Destroy(intptr_t keyboard);
ScriptingStringRef TouchScreenKeyboard_get_text(ScriptingObjectPtr self);
void TouchScreenKeyboard_set_text(ScriptingObjectPtr self, ScriptingStringPtr value);
bool TouchScreenKeyboard_get_active(ScriptingObjectPtr self);
void TouchScreenKeyboard_set_active(ScriptingObjectPtr self, bool value);
// 2 (cancelled) when the shell has no keyboard.
int32_t TouchScreenKeyboard_get_status(ScriptingObjectPtr self);
void TouchScreenKeyboard_set_characterLimit(ScriptingObjectPtr self, int32_t value);
void TouchScreenKeyboard_set_hideInput(bool value);
// (0, 0) when the shell has no keyboard.
void TouchScreenKeyboard_GetSelection(int32_t* start, int32_t* length);
void TouchScreenKeyboard_SetSelection(int32_t start, int32_t length);
