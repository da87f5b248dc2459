#pragma once

#include <cstdint>

// The internal calls of VeltoEngine.Cursor over the screen manager's cursor
// visibility and requested lock. Main thread only.

// The screen manager's; no screen manager: nothing, and lock state 0.
void Cursor_set_visible(bool visible);
int32_t Cursor_get_lockState();
void Cursor_set_lockState(int32_t mode);
