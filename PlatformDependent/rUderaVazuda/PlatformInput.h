#pragma once

#include <cstddef>
#include <vector>

#include "Runtime/Utilities/CoreString.h"

// The platform layer's input feed (hardware keys, controller buttons and
// axes, controller names), its small services for the engine (URL opening,
// the blocking debug alert) and the requests the engine raises for the
// shell, run once per frame before the engine frame.
//
// Threads: main thread only.

// Sets the input manager's key state and queues a key-down (4) or key-up (5)
// event for the GUI; for codes 1 to 127 the event's character is the key
// name's one character when the name has one, else the code, and a key down
// appends the code's low byte to the typed-input string. Other codes have
// character 0 and append nothing; codes outside the key sets (0 to 669) leave
// the key state as it is, and the event still goes.
void SendKeyEvent(int keyCode, bool down);
// SendKeyEvent for each of `count` keys in order (key i pressed when down[i]).
void SendKeyEvents(const int* keyCodes, const bool* down, size_t count);
// Stores a controller axis in the input manager; indices outside its
// joystick table are ignored.
void SetJoystickAxis(int joystick, int axis, float value);
// Empties the list and fills it with the connected controllers' names, in the
// shell's order.
void GetJoystickNames(std::vector<core::string>& names);
// The graphics start's sensor step: the shell's sensors and controllers start
// unless the old input manager's support is off (the engine then reads no
// sensor, joystick or legacy touch).
void StartShellMotionSensors();
// Asks the shell to open the URL (UTF-8); the result is not reported.
void OpenURL(const char* url);
// Shows a modal alert titled "Debug" with the message and one button "Ok" on
// the key window's root controller, then runs the main run loop in steps of
// 0.1 s, calling the callback (may be null) before each step, until "Ok" is
// taken.
void ShowDebugAlert(const char* message, void (*callback)());
// The start-up's debugger-wait dialog: the debug alert with a callback that
// does nothing.
void ShowDebuggerWaitAlert(const char* message);

// Asks the shell to show the on-screen keyboard at the next deferred-request
// run; whether such a request is waiting.
void RequestKeyboardShow();
bool IsKeyboardShowRequested();
// Runs the requests raised since the last run: a pending keyboard-show request
// opens the on-screen keyboard (ShellKeyboard::show).
void RunDeferredShellRequests();
