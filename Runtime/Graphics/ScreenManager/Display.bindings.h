#pragma once

#include "Runtime/Utilities/Seam.h"

#include <cstdint>

// The internal calls of VeltoEngine.Display over the shell's display
// manager. A display is named by its native handle (the shell's screen); 0
// names none and leaves the caller's values as they were.
//
// Threads: main thread.

// The shell's display records by native handle, installed by the shell: the
// handle's surface (made when the display has none yet) gives its system or
// rendering size. A null entry, or an entry answering false, writes nothing.
struct ShellDisplayQueries
{
    bool (*systemSize)(void* nativeDisplay, int32_t* width, int32_t* height) = nullptr;
    bool (*renderingSize)(void* nativeDisplay, int32_t* width, int32_t* height) = nullptr;
};
// Null puts the empty table back.
VELTO_SEAM(ShellDisplayQueries, GetShellDisplayQueries, "")

void Display_GetSystemExtImpl(void* nativeDisplay, int32_t* width, int32_t* height);
void Display_GetRenderingExtImpl(void* nativeDisplay, int32_t* width, int32_t* height);
// No display here follows the mouse on its own: (0, 0) on display 0.
int32_t Display_RelativeMouseAtImpl(int32_t x, int32_t y, int32_t* relativeX, int32_t* relativeY);
