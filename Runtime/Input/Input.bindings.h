#pragma once

#include <cstdint>

#include "Runtime/Input/Touch.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.Input. Keys, mouse buttons, axes and the
// text-composition state come from the input manager (the player loop updates
// it once a frame; without one every query answers false or 0 and the
// setters do nothing); so do the frame's touches, which the platform layer
// publishes to it. Every call reads, so all calls within one frame see the
// same state. Main thread.
//
// Key codes 1 to 669 are keys; 0 answers false; any other value raises
// System.ArgumentException "Invalid KeyCode enum.". A key name the key-name
// table does not know raises System.ArgumentException "Input Key named: %s
// is unknown". Mouse buttons 0 to 6 are the key codes 323 to 329; any other
// index raises System.ArgumentException "Invalid mouse button index.".
bool Input_GetKeyInt(int32_t key);
bool Input_GetKeyString(ScriptingStringPtr name);
bool Input_GetKeyUpInt(int32_t key);
bool Input_GetKeyDownInt(int32_t key);
bool Input_GetKeyDownString(ScriptingStringPtr name);
bool Input_GetMouseButton(int32_t button);
bool Input_GetMouseButtonDown(int32_t button);
bool Input_GetMouseButtonUp(int32_t button);

// By axis name: the value of largest magnitude among the axes of the name (0
// for a name no axis has); a button is any of its axes' four keys held (or
// pressed this frame), GetButtonDown counting key axes only.
float Input_GetAxis(ScriptingStringPtr axisName);
float Input_GetAxisRaw(ScriptingStringPtr axisName);
bool Input_GetButton(ScriptingStringPtr buttonName);
bool Input_GetButtonDown(ScriptingStringPtr buttonName);

// The pointer position with z 0, and the scroll delta.
void Input_get_mousePosition_Injected(Vector3f* ret);
void Input_get_mouseScrollDelta_Injected(Vector2f* ret);
int32_t Input_get_imeCompositionMode();
void Input_set_imeCompositionMode(int32_t mode);
ScriptingStringRef Input_get_compositionString();
void Input_get_compositionCursorPos_Injected(Vector2f* ret);
void Input_set_compositionCursorPos_Injected(const Vector2f* value);
// No mouse on this platform; touches always.
bool Input_get_mousePresent();
bool Input_get_touchSupported();

int32_t Input_get_touchCount();
// The frame's touch at the index: an index outside 0..count-1 raises
// System.ArgumentException "Index out of bounds." (a copy the store refuses
// would raise System.ArgumentException "Internal error.").
void Input_GetTouch_Injected(int32_t index, Touch* ret);
