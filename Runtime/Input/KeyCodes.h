#pragma once

#include <cstdint>

// The key-name table: the vocabulary of keys, mouse buttons and joystick
// buttons that the input manager, the shell and the platform input code share.
// 670 codes, each with a fixed lower-case name ("space", "left shift",
// "mouse 0", "joystick button 0", "joystick 1 button 0"); codes without a key
// have the empty name.

constexpr int32_t kKeyCodeCount = 670;

enum KeyCode : int32_t
{
    kKeyNone = 0,
    kKeyReturn = 13,
    kKeySpace = 32,
    kKeyRightShift = 303,
    kKeyLeftShift = 304,
    kKeyRightControl = 305,
    kKeyLeftControl = 306,
    kKeyRightAlt = 307,
    kKeyLeftAlt = 308,
    kKeyRightCommand = 309,
    kKeyLeftCommand = 310,
    kKeyMouse0 = 323,
    kKeyMouse1 = 324,
    kKeyMouse2 = 325,
    // "joystick button 0" to "joystick button 19" (any joystick), then 20
    // buttons for each of joysticks 1 to 16.
    kKeyJoystickButton0 = 330,
    kKeyJoystick1Button0 = 350,
};

constexpr int32_t kJoystickRowCount = 17; // row 0: any joystick; rows 1 to 16
constexpr int32_t kJoystickButtonsPerRow = 20;

// The name of a code; "" for a code without one and for codes outside 0..669.
const char* KeyNameFromCode(int32_t code);

// The code of a name; 0 for the empty name, null and unknown names. Names are
// case-sensitive ("A" is unknown). Looked up in the name map once it is built,
// else by a walk over the table.
int32_t KeyCodeFromName(const char* name);

// 330 + row * 20 + button for rows 0..16 and buttons 0..19; 0 otherwise.
int32_t JoystickButtonKeyCode(int32_t row, int32_t button);

// The name-to-code map: built once when the input manager's class is
// initialised, freed when it is cleaned up. Main thread.
void BuildKeyNameMap();
void FreeKeyNameMap();
bool IsKeyNameMapBuilt();
