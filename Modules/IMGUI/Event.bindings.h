#pragma once

#include <cstdint>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.Event, whose managed object points at a
// native InputEventData through its first field. The calls that take the
// event as receiver raise System.ArgumentNullException for "_velto_self"
// when it is null or holds no record; the pointer calls do not check.
int32_t Event_get_rawType(ScriptingObjectPtr self);
void Event_set_type(ScriptingObjectPtr self, int32_t value);
// The type as the GUI state of the record's display filters it (the raw
// type when that display has no state).
int32_t Event_get_type(ScriptingObjectPtr self);
int32_t Event_GetTypeForControl(ScriptingObjectPtr self, int32_t controlID);
void Event_get_mousePosition_Injected(ScriptingObjectPtr self, Vector2f* ret);
void Event_get_delta_Injected(ScriptingObjectPtr self, Vector2f* ret);
int32_t Event_get_modifiers(ScriptingObjectPtr self);
void Event_set_modifiers(ScriptingObjectPtr self, int32_t value);
int32_t Event_get_clickCount(ScriptingObjectPtr self);
char16_t Event_get_character(ScriptingObjectPtr self);
void Event_set_character(ScriptingObjectPtr self, char16_t value);
int32_t Event_get_keyCode(ScriptingObjectPtr self);
void Event_set_keyCode(ScriptingObjectPtr self, int32_t value);
void Event_set_displayIndex(ScriptingObjectPtr self, int32_t value);
// Empty when the record has none.
ScriptingStringRef Event_get_commandName(ScriptingObjectPtr self);
// Type 12.
void Event_Internal_Use(ScriptingObjectPtr self);
// A new record (type 11, zero fields, the display) under "EditorGui".
intptr_t Event_Internal_Create(int32_t displayIndex);
// Frees a record and its command name; 0 does nothing.
void Event_Internal_Destroy(intptr_t record);
// The oldest queued input event copied into the event's record and removed
// from the queue; false (nothing changed) when the queue is empty.
bool Event_PopEvent(ScriptingObjectPtr event);
// The record becomes the current event of its display's GUI state; the
// state does not own it.
void Event_Internal_SetNativeEvent(intptr_t record);
