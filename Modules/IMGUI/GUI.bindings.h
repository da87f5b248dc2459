#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"

class GUIState;
struct GUIContent;

// The internal calls of VeltoEngine.GUI, VeltoEngine.GUIClip,
// VeltoEngine.GUILayoutUtility and VeltoEngine.GUIUtility. All are static
// and work on the current display's GUI state.

// What the window calls ask of the GUI windows. Null slots: no window list
// (DoWindow answers the rect it was given, a window's rect is empty, moving
// does nothing, dragging is outside any window function).
struct GUIWindowServices
{
    Rectf (*doWindow)(GUIState& state, int32_t id, int32_t instanceID, const Rectf& clientRect, ScriptingObjectPtr function,
                      const GUIContent& title, ScriptingObjectPtr style, ScriptingObjectPtr skin, bool forceRectOnLayout) = nullptr;
    void (*dragWindow)(GUIState& state, const Rectf& position) = nullptr;
    Rectf (*getWindowRect)(GUIState& state, int32_t windowID) = nullptr;
    void (*moveWindow)(GUIState& state, int32_t windowID, const Rectf& rect) = nullptr;
};
VELTO_SEAM(GUIWindowServices, GetGUIWindowServices, "")

// The system copy buffer: the shell's pasteboard once installed, a text held
// in memory before.
struct GUIClipboardServices
{
    core::string (*get)() = nullptr;
    void (*set)(const core::string& text) = nullptr;
};
VELTO_SEAM(GUIClipboardServices, GetGUIClipboardServices, "")

void GUI_get_color_Injected(ColorRGBAf* ret);
void GUI_set_color_Injected(const ColorRGBAf* value);
void GUI_set_changed(bool value);
bool GUI_get_enabled();
void GUI_set_depth(int32_t value);
// Always true.
bool GUI_get_usePageScrollbars();
ScriptingObjectRef GUI_get_blendMaterial();
ScriptingObjectRef GUI_get_blitMaterial();
ScriptingObjectRef GUI_get_roundedRectMaterial();
// The hot control becomes the id (0 releases it).
void GUI_GrabMouseControl(int32_t id);
bool GUI_HasMouseControl(int32_t id);
void GUI_ReleaseMouseControl();
void GUI_SetNextControlName(ScriptingStringPtr name);
// Does nothing.
void GUI_InternalRepaintEditorWindow();
void GUI_Internal_DoWindow_Injected(int32_t id, int32_t instanceID, const Rectf* clientRect, ScriptingObjectPtr function,
                                    ScriptingObjectPtr title, ScriptingObjectPtr style, ScriptingObjectPtr skin, bool forceRectOnLayout,
                                    Rectf* ret);
// Outside a window function: "Dragwindow can only be called within a window
// callback".
void GUI_DragWindow_Injected(const Rectf* position);

void GUIClip_get_visibleRect_Injected(Rectf* ret);
void GUIClip_Internal_Push_Injected(const Rectf* screenRect, const Vector2f* scrollOffset, const Vector2f* renderOffset, bool resetOffset);
// An empty stack logs "Invalid GUIClip stack popping".
void GUIClip_Internal_Pop();

void GUILayoutUtility_Internal_GetWindowRect_Injected(int32_t windowID, Rectf* ret);
void GUILayoutUtility_Internal_MoveWindow_Injected(int32_t windowID, const Rectf* rect);

float GUIUtility_get_pixelsPerPoint();
int32_t GUIUtility_get_guiDepth();
void GUIUtility_set_mouseUsed(bool value);
void GUIUtility_set_textFieldInput(bool value);
ScriptingStringRef GUIUtility_get_systemCopyBuffer();
void GUIUtility_set_systemCopyBuffer(ScriptingStringPtr value);
int32_t GUIUtility_GetControlID_Injected(int32_t hint, int32_t focusType, const Rectf* rect);
void GUIUtility_AlignRectToDevice_Injected(const Rectf* rect, int32_t* widthInPixels, int32_t* heightInPixels, Rectf* ret);
int32_t GUIUtility_Internal_GetHotControl();
void GUIUtility_Internal_SetHotControl(int32_t value);
int32_t GUIUtility_Internal_GetKeyboardControl();
void GUIUtility_Internal_SetKeyboardControl(int32_t value);
// The built-in skin's managed object (GetDefaultSkin); the mode is not used.
// A missing skin is a fatal error ("Failed to find default skin in editor
// resources!"): the process stops.
ScriptingObjectRef GUIUtility_Internal_GetDefaultSkin(int32_t skinMode);
// Does nothing.
void GUIUtility_Internal_ExitGUI();
