/*
 * Bridges managed event objects to the native InputEventData records behind them. Most calls
 * resolve the receiver through SelfEvent and then read or write the record in place, so changes
 * are seen by whoever else holds it. The filtered type calls go through the GUI state of the
 * record's display. A record's life runs from Event_Internal_Create, optionally through
 * Event_Internal_SetNativeEvent, to Event_Internal_Destroy, passed along as an integer handle.
 */
#include "Modules/IMGUI/Event.bindings.h"

#include <new>

#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIState.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/GUIEventManager.h"
#include "Runtime/Misc/InputEventData.h"
#include "Runtime/Scripting/ScriptingPointerHolder.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
InputEventData& SelfEvent(ScriptingObjectPtr self)
{
    return GetPointerHolderSelf<InputEventData>(self);
}
} // namespace

int32_t Event_get_rawType(ScriptingObjectPtr self)
{
    // Reads the stored field directly, so the result does not depend on any display's GUI state.
    return static_cast<int32_t>(SelfEvent(self).type);
}

void Event_set_type(ScriptingObjectPtr self, int32_t value)
{
    SelfEvent(self).type = value;
}

int32_t Event_get_type(ScriptingObjectPtr self)
{
    const InputEventData& event = SelfEvent(self);
    // The record's own display index picks the state, so changing it through
    // Event_set_displayIndex also changes who filters the type.
    const GUIState* state = GetGUIState(event.displayIndex);
    return state != nullptr ? state->GetEventType(event) : static_cast<int32_t>(event.type);
}

int32_t Event_GetTypeForControl(ScriptingObjectPtr self, int32_t controlID)
{
    const InputEventData& event = SelfEvent(self);
    const GUIState* state = GetGUIState(event.displayIndex);
    return state != nullptr ? state->GetEventTypeForControl(event, controlID) : static_cast<int32_t>(event.type);
}

void Event_get_mousePosition_Injected(ScriptingObjectPtr self, Vector2f* ret)
{
    const InputEventData& event = SelfEvent(self);
    *ret = Vector2f(event.mousePosition[0], event.mousePosition[1]);
}

void Event_get_delta_Injected(ScriptingObjectPtr self, Vector2f* ret)
{
    const InputEventData& event = SelfEvent(self);
    *ret = Vector2f(event.delta[0], event.delta[1]);
}

int32_t Event_get_modifiers(ScriptingObjectPtr self)
{
    return SelfEvent(self).modifiers;
}

void Event_set_modifiers(ScriptingObjectPtr self, int32_t value)
{
    SelfEvent(self).modifiers = value;
}

int32_t Event_get_clickCount(ScriptingObjectPtr self)
{
    return SelfEvent(self).clickCount;
}

char16_t Event_get_character(ScriptingObjectPtr self)
{
    return SelfEvent(self).character;
}

void Event_set_character(ScriptingObjectPtr self, char16_t value)
{
    SelfEvent(self).character = value;
}

int32_t Event_get_keyCode(ScriptingObjectPtr self)
{
    return SelfEvent(self).keyCode;
}

void Event_set_keyCode(ScriptingObjectPtr self, int32_t value)
{
    // The record holds 16 bits, so only the low half of the value is kept: 0x10001 is stored as 1.
    SelfEvent(self).keyCode = static_cast<uint16_t>(value);
}

void Event_set_displayIndex(ScriptingObjectPtr self, int32_t value)
{
    SelfEvent(self).displayIndex = value;
}

ScriptingStringRef Event_get_commandName(ScriptingObjectPtr self)
{
    const char* name = SelfEvent(self).GetCommandName();
    return NewScriptingStringFromUTF8(name != nullptr ? name : "");
}

void Event_Internal_Use(ScriptingObjectPtr self)
{
    // Only the type changes; position, key and modifiers stay readable.
    SelfEvent(self).type = InputEventData::kUsed;
}

intptr_t Event_Internal_Create(int32_t displayIndex)
{
    // The memory label must match the one Event_Internal_Destroy frees with.
    void* memory = AllocateMemory(sizeof(InputEventData), alignof(InputEventData), kMemEditorGui, kAllocateOptionNone, __FILE__, __LINE__);
    return reinterpret_cast<intptr_t>(new (memory) InputEventData(displayIndex));
}

void Event_Internal_Destroy(intptr_t record)
{
    if (record == 0)
        return;
    InputEventData* event = reinterpret_cast<InputEventData*>(record);
    // The record was built by placement new, so its destructor has to run by hand before the raw
    // memory is returned.
    event->~InputEventData();
    FreeMemory(event, kMemEditorGui, __FILE__, __LINE__);
}

bool Event_PopEvent(ScriptingObjectPtr event)
{
    // The receiver is resolved before the queue is looked at, so a null event raises even when
    // nothing is queued.
    return GetGUIEventManager().PopEvent(SelfEvent(event));
}

void Event_Internal_SetNativeEvent(intptr_t record)
{
    // A zero record or a display without a state has nothing to become.
    if (record == 0)
        return;
    InputEventData* event = reinterpret_cast<InputEventData*>(record);
    // The state goes on referring to this record, so it has to outlive its time as the current
    // event.
    if (GUIState* state = GetGUIState(event->displayIndex))
        state->SetEvent(event);
}
