#pragma once

#include <cstdint>

#include "Runtime/Math/Rect.h"

// The internal calls of VeltoEngine.Screen over the screen manager's size,
// dots per inch and safe area. Main thread only.

// The screen manager's; 0 (and an empty safe area) without one.
int32_t Screen_get_width();
int32_t Screen_get_height();
float Screen_get_dpi();
void Screen_get_safeArea_Injected(Rectf* result);
