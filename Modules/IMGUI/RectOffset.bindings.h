#pragma once

#include <cstdint>

#include "Runtime/Math/Rect.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.RectOffset, whose managed object points
// at a native record of four int32 (left, right, top, bottom) through m_Ptr:
// one of its own, or one inside a GUI style. The accessors raise
// System.ArgumentNullException for "_velto_self" when the managed object is
// null or holds no record.

// A record of four zeros under the default label; returns its address.
intptr_t RectOffset_InternalCreate();
// Frees a record made by InternalCreate; 0 does nothing.
void RectOffset_InternalDestroy(intptr_t record);
int32_t RectOffset_get_left(ScriptingObjectPtr self);
int32_t RectOffset_get_right(ScriptingObjectPtr self);
int32_t RectOffset_get_top(ScriptingObjectPtr self);
int32_t RectOffset_get_bottom(ScriptingObjectPtr self);
// left + right.
int32_t RectOffset_get_horizontal(ScriptingObjectPtr self);
// top + bottom.
int32_t RectOffset_get_vertical(ScriptingObjectPtr self);
// The rectangle grown by the four sides (x - left, y - top, right edge +
// right, bottom edge + bottom), in 32-bit floats.
void RectOffset_Add_Injected(ScriptingObjectPtr self, const Rectf* rect, Rectf* result);
// The rectangle shrunk by the four sides, the same way.
void RectOffset_Remove_Injected(ScriptingObjectPtr self, const Rectf* rect, Rectf* result);
