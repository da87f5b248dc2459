#pragma once

// The platform layer's key input and the requests the engine raises for the
// shell, run once per frame before the engine frame.
//
// Threads: main thread only.

// Sets the input manager's key bits and posts a key-down or key-up event to
// the GUI's event queue; for codes 1 to 127 the event's character is the key
// name's one character when the name has one, else the code (0 for other
// codes), and a key down with such a code appends that character to the
// frame's input string.
void SetPlatformKeyState(int keyCode, bool pressed);

// Asks the shell to show the on-screen keyboard at the next deferred-request
// run; whether such a request is waiting.
void RequestKeyboardShow();
bool IsKeyboardShowRequested();
// Runs the requests raised since the last run: a pending keyboard-show request
// opens the on-screen keyboard (ShellKeyboard::show).
void RunDeferredShellRequests();
