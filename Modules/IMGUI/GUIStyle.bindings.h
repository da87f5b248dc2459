#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Scripting/ScriptingTypes.h"

struct GUIContent;

// The internal calls of VeltoEngine.GUIStyleState, VeltoEngine.GUISettings
// and VeltoEngine.GUIStyle. A managed style or state points at its native
// record through its first field; the calls that take it as receiver raise
// System.ArgumentNullException for "_velto_self" when it is null or holds no
// record, the pointer calls do not check. Drawing and measuring run on the
// current display's GUI state.

// A managed VeltoEngine.GUIContent converted into the next slot of the
// converted-content ring; a null content is reported and converts empty.
GUIContent& ConvertGUIContentArgument(ScriptingObjectPtr content);

// A new standalone state (no background, text colour (0, 0, 0, 1)).
intptr_t GUIStyleState_Init();
// Frees the receiver's standalone state.
void GUIStyleState_Cleanup(ScriptingObjectPtr self);
void GUIStyleState_set_background(ScriptingObjectPtr self, ScriptingObjectPtr texture);
void GUIStyleState_set_textColor_Injected(ScriptingObjectPtr self, const ColorRGBAf* value);
// Standalone states freed so far (for tests).
uint64_t GetGUIStyleStateFreeCount();

// 2.0 on this platform.
float GUISettings_Internal_GetCursorFlashSpeed();

// A new default style; the managed style passed is not used.
intptr_t GUIStyle_Internal_Create(ScriptingObjectPtr self);
// A new style with every field of the other style's record.
intptr_t GUIStyle_Internal_Copy(ScriptingObjectPtr self, ScriptingObjectPtr other);
// Destroys a style record; 0 does nothing.
void GUIStyle_Internal_Destroy(intptr_t record);
// Addresses inside the receiver's record: states 0 to 7, offsets 0 to 3
// (border, margin, padding, overflow); the index is not checked.
intptr_t GUIStyle_GetStyleStatePtr(ScriptingObjectPtr self, int32_t index);
intptr_t GUIStyle_GetRectOffsetPtr(ScriptingObjectPtr self, int32_t index);
ScriptingStringRef GUIStyle_get_name(ScriptingObjectPtr self);
void GUIStyle_set_name(ScriptingObjectPtr self, ScriptingStringPtr value);
// The font's managed object, or null.
ScriptingObjectRef GUIStyle_get_font(ScriptingObjectPtr self);
int32_t GUIStyle_get_imagePosition(ScriptingObjectPtr self);
void GUIStyle_set_alignment(ScriptingObjectPtr self, int32_t value);
bool GUIStyle_get_wordWrap(ScriptingObjectPtr self);
void GUIStyle_get_contentOffset_Injected(ScriptingObjectPtr self, Vector2f* ret);
void GUIStyle_set_contentOffset_Injected(ScriptingObjectPtr self, const Vector2f* value);
float GUIStyle_get_fixedWidth(ScriptingObjectPtr self);
void GUIStyle_set_fixedWidth(ScriptingObjectPtr self, float value);
float GUIStyle_get_fixedHeight(ScriptingObjectPtr self);
bool GUIStyle_get_stretchWidth(ScriptingObjectPtr self);
void GUIStyle_set_stretchWidth(ScriptingObjectPtr self, bool value);
bool GUIStyle_get_stretchHeight(ScriptingObjectPtr self);
void GUIStyle_set_stretchHeight(ScriptingObjectPtr self, bool value);
void GUIStyle_set_fontSize(ScriptingObjectPtr self, int32_t value);
void GUIStyle_set_Internal_clipOffset_Injected(ScriptingObjectPtr self, const Vector2f* value);
float GUIStyle_Internal_GetLineHeight(intptr_t record);
void GUIStyle_Internal_Draw_Injected(ScriptingObjectPtr self, const Rectf* position, ScriptingObjectPtr content, bool isHover,
                                     bool isActive, bool on, bool hasKeyboardFocus);
void GUIStyle_Internal_Draw2_Injected(ScriptingObjectPtr self, const Rectf* position, ScriptingObjectPtr content, int32_t controlID,
                                      bool on);
void GUIStyle_Internal_DrawCursor_Injected(ScriptingObjectPtr self, const Rectf* position, ScriptingObjectPtr content, int32_t pos,
                                           const ColorRGBAf* cursorColor);
void GUIStyle_Internal_DrawWithTextSelection_Injected(ScriptingObjectPtr self, const Rectf* position, ScriptingObjectPtr content,
                                                      bool isHover, bool isActive, bool on, bool hasKeyboardFocus,
                                                      bool drawSelectionAsComposition, int32_t first, int32_t last,
                                                      const ColorRGBAf* cursorColor, const ColorRGBAf* selectionColor);
void GUIStyle_Internal_GetCursorPixelPosition_Injected(ScriptingObjectPtr self, const Rectf* position, ScriptingObjectPtr content,
                                                       int32_t cursorStringIndex, Vector2f* ret);
int32_t GUIStyle_Internal_GetCursorStringIndex_Injected(ScriptingObjectPtr self, const Rectf* position, ScriptingObjectPtr content,
                                                        const Vector2f* cursorPixelPosition);
void GUIStyle_Internal_CalcSize_Injected(ScriptingObjectPtr self, ScriptingObjectPtr content, Vector2f* ret);
void GUIStyle_Internal_CalcSizeWithConstraints_Injected(ScriptingObjectPtr self, ScriptingObjectPtr content, const Vector2f* maxSize,
                                                        Vector2f* ret);
float GUIStyle_Internal_CalcHeight(ScriptingObjectPtr self, ScriptingObjectPtr content, float width);
void GUIStyle_Internal_CalcMinMaxWidth_Injected(ScriptingObjectPtr self, ScriptingObjectPtr content, Vector2f* ret);
void GUIStyle_SetMouseTooltip_Injected(ScriptingStringPtr tooltip, const Rectf* screenRect);
// Seconds since the keyboard focus last moved, which restarts the blink;
// nothing moves it yet, so 0.
float GUIStyle_Internal_GetCursorFlashOffset();
void GUIStyle_SetDefaultFont(ScriptingObjectPtr font);
