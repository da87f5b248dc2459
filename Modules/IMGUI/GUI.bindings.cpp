/*
 * Implements the static GUI calls from script as thin forwards to the current display's GUIState.
 * GUICallState fetches that state for each call and raises when there is none. Window and
 * clipboard work goes through service tables whose slots may be null, and each call has its own
 * fallback for that. Clip calls hand the state's current event along, because changing the clip
 * stack rewrites the event's mouse values.
 */
#include "Modules/IMGUI/GUI.bindings.h"

#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIMaterials.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.bindings.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material/Material.h"

namespace
{
// Without the GUI's states (the module not started) the call raises
// System.NullReferenceException.
GUIState& GUICallState()
{
    GUIState* state = GetCurrentGUIState();
    if (state == nullptr)
        RaiseEmptyNullReferenceException();
    // Reached only with a state, as the raise above leaves the call; callers can use the reference
    // without a check.
    return *state;
}

ScriptingObjectRef MaterialWrapperOf(Object* object)
{
    // A missing material reaches script as null instead of being wrapped.
    return object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
}

core::string& HeldSystemCopyBuffer()
{
    // Allocated once on first use and never deleted, so the text stays usable during shutdown,
    // whatever order static objects are destroyed in.
    static core::string* text = new core::string();
    return *text;
}
} // namespace

// ---- GUI ----

void GUI_get_color_Injected(ColorRGBAf* ret)
{
    *ret = GUICallState().m_Color;
}

void GUI_set_color_Injected(const ColorRGBAf* value)
{
    GUICallState().m_Color = *value;
}

void GUI_set_changed(bool value)
{
    GUICallState().SetChanged(value);
}

bool GUI_get_enabled()
{
    return GUICallState().m_Enabled != 0;
}

void GUI_set_depth(int32_t value)
{
    GUICallState().m_Depth = value;
}

bool GUI_get_usePageScrollbars()
{
    // Needs no GUI state, so this works even where the other calls would raise.
    return true;
}

ScriptingObjectRef GUI_get_blendMaterial()
{
    return MaterialWrapperOf(GetGUIBlendMaterial());
}

ScriptingObjectRef GUI_get_blitMaterial()
{
    return MaterialWrapperOf(GetGUIBlitMaterial());
}

ScriptingObjectRef GUI_get_roundedRectMaterial()
{
    return MaterialWrapperOf(GetGUIRoundedRectMaterial());
}

void GUI_GrabMouseControl(int32_t id)
{
    GUICallState().SetHotControl(id);
}

bool GUI_HasMouseControl(int32_t id)
{
    // An id of 0 stands for no control, so passing 0 asks whether the mouse is free.
    return GUICallState().GetHotControl() == id;
}

void GUI_ReleaseMouseControl()
{
    GUICallState().SetHotControl(0);
}

void GUI_SetNextControlName(ScriptingStringPtr name)
{
    GUICallState().SetNameOfNextControl(ScriptingStringToString(name));
}

void GUI_InternalRepaintEditorWindow() {}

void GUI_Internal_DoWindow_Injected(int32_t id, int32_t instanceID, const Rectf* clientRect, ScriptingObjectPtr function,
                                    ScriptingObjectPtr title, ScriptingObjectPtr style, ScriptingObjectPtr skin, bool forceRectOnLayout,
                                    Rectf* ret)
{
    // The title is converted first, even when no window service is installed and the result goes
    // unused.
    const GUIContent& converted = ConvertGUIContentArgument(title);
    // With a null slot the state is never fetched, so the client rect comes back without an
    // exception even if the GUI has no states.
    const GUIWindowServices& calls = GetGUIWindowServices();
    *ret = calls.doWindow != nullptr
               ? calls.doWindow(GUICallState(), id, instanceID, *clientRect, function, converted, style, skin, forceRectOnLayout)
               : *clientRect;
}

void GUI_DragWindow_Injected(const Rectf* position)
{
    // Fetched before the slot check, so unlike the other window calls this one raises without a
    // state even when no service is installed.
    GUIState& state = GUICallState();
    const GUIWindowServices& calls = GetGUIWindowServices();
    // A window id of -1 means no window function is running. A missing service is reported the
    // same way, since then no window can exist.
    if (state.m_CurrentWindowID == -1 || calls.dragWindow == nullptr)
    {
        ErrorString("Dragwindow can only be called within a window callback");
        return;
    }
    calls.dragWindow(state, *position);
}

// ---- Clip ----

void GUIClip_get_visibleRect_Injected(Rectf* ret)
{
    *ret = GUICallState().m_CanvasGUIState.clipState.GetVisibleRect();
}

void GUIClip_Internal_Push_Injected(const Rectf* screenRect, const Vector2f* scrollOffset, const Vector2f* renderOffset, bool resetOffset)
{
    GUIState& state = GUICallState();
    // Push recomputes the mouse position and delta for the new clip and stores them in the event
    // passed here, so script reads clip-local values right afterwards.
    state.m_CanvasGUIState.clipState.Push(state.GetEvent(), *screenRect, *scrollOffset, *renderOffset, resetOffset);
}

void GUIClip_Internal_Pop()
{
    GUIState& state = GUICallState();
    // The event is passed so that its mouse values return to the space of the enclosing clip.
    state.m_CanvasGUIState.clipState.Pop(state.GetEvent());
}

// ---- Layout utility ----

void GUILayoutUtility_Internal_GetWindowRect_Injected(int32_t windowID, Rectf* ret)
{
    const GUIWindowServices& calls = GetGUIWindowServices();
    *ret = calls.getWindowRect != nullptr ? calls.getWindowRect(GUICallState(), windowID) : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

void GUILayoutUtility_Internal_MoveWindow_Injected(int32_t windowID, const Rectf* rect)
{
    const GUIWindowServices& calls = GetGUIWindowServices();
    // Without the service the move is dropped silently and no GUI state is needed.
    if (calls.moveWindow != nullptr)
        calls.moveWindow(GUICallState(), windowID, *rect);
}

// ---- Utility ----

float GUIUtility_get_pixelsPerPoint()
{
    return GUICallState().m_PixelsPerPoint;
}

int32_t GUIUtility_get_guiDepth()
{
    return GUICallState().m_OnGUIDepth;
}

void GUIUtility_set_mouseUsed(bool value)
{
    // The flag is stored as an integer, so the bool is written as exactly 1 or 0.
    GUICallState().m_CanvasGUIState.isMouseUsed = value ? 1 : 0;
}

void GUIUtility_set_textFieldInput(bool value)
{
    // The setting belongs to the input manager, not the GUI state; without a manager it is
    // ignored.
    if (InputManager* input = GetInputManager())
        input->SetTextFieldInput(value);
}

ScriptingStringRef GUIUtility_get_systemCopyBuffer()
{
    const GUIClipboardServices& services = GetGUIClipboardServices();
    // Held by value because a service returns a temporary; the characters must stay alive until
    // the managed string has been made from them.
    const core::string text = services.get != nullptr ? services.get() : HeldSystemCopyBuffer();
    return NewScriptingStringFromUTF8(text.c_str());
}

void GUIUtility_set_systemCopyBuffer(ScriptingStringPtr value)
{
    const core::string text = ScriptingStringToString(value);
    const GUIClipboardServices& services = GetGUIClipboardServices();
    // Exactly one place receives the text. Text held in memory before a service was installed is
    // not handed over to it, and once both slots are set the held text is no longer read.
    if (services.set != nullptr)
        services.set(text);
    else
        HeldSystemCopyBuffer() = text;
}

int32_t GUIUtility_GetControlID_Injected(int32_t hint, int32_t focusType, const Rectf* rect)
{
    return GUICallState().GetControlID(hint, focusType, *rect, true);
}

// All four pointers are dereferenced unchecked, so the caller must supply storage for each of
// them.
void GUIUtility_AlignRectToDevice_Injected(const Rectf* rect, int32_t* widthInPixels, int32_t* heightInPixels, Rectf* ret)
{
    *ret = AlignRectToDevice(*rect, *widthInPixels, *heightInPixels);
}

int32_t GUIUtility_Internal_GetHotControl()
{
    return GUICallState().GetHotControl();
}

void GUIUtility_Internal_SetHotControl(int32_t value)
{
    GUICallState().SetHotControl(value);
}

int32_t GUIUtility_Internal_GetKeyboardControl()
{
    return GUICallState().GetKeyboardControl();
}

void GUIUtility_Internal_SetKeyboardControl(int32_t value)
{
    GUICallState().SetKeyboardControl(value);
}

ScriptingObjectRef GUIUtility_Internal_GetDefaultSkin(int32_t)
{
    MonoBehaviour* skin = GetDefaultSkin();
    if (skin == nullptr)
    {
        // Without its skin the GUI can draw nothing: this is its one fatal
        // error.
        EmitLog("Failed to find default skin in editor resources!", kLogModeError | kLogModeFatal, __FILE__, __LINE__);
        return nullptr;
    }
    // Returns the instance the skin behaviour already has, whereas the material getters create a
    // wrapper on demand.
    return skin->GetInstance();
}

void GUIUtility_Internal_ExitGUI() {}
