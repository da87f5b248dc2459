#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassOf.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/KeyCode.h"
#include "ScriptingApi/Core/Vector.h"

// The immediate-mode GUI's event: a thin shell over a native input event
// record (m_Ptr, right after the object header) that every property reads
// and writes through an internal call. One master event wraps the record the
// engine makes current before each GUI pass; controls read it as `current`.
namespace VeltoEngine
{
enum class EventType : int32_t
{
    MouseDown = 0,
    MouseUp = 1,
    MouseMove = 2,
    MouseDrag = 3,
    KeyDown = 4,
    KeyUp = 5,
    ScrollWheel = 6,
    Repaint = 7,
    Layout = 8,
    DragUpdated = 9,
    DragPerform = 10,
    Ignore = 11,
    Used = 12,
    ValidateCommand = 13,
    ExecuteCommand = 14,
    DragExited = 15,
    ContextClick = 16,
    MouseEnterWindow = 20,
    MouseLeaveWindow = 21,
};

enum class EventModifiers : int32_t
{
    None = 0,
    Shift = 1,
    Control = 2,
    Alt = 4,
    Command = 8,
    Numeric = 16,
    CapsLock = 32,
    FunctionKey = 64,
};

class Event final : public managed::Object
{
    MANAGED_CLASS(Event, managed::Object)

public:
    // ".ctor": a record for display 0, or for the given display.
    static managed::Ref<Event> Create(int32_t displayIndex = 0);
    void Construct();
    void Construct(int32_t displayIndex);
    // Destroys the record once.
    void Finalize() override;

    static managed::Ref<Event> get_current();
    // The engine's call before a GUI pass on a display.
    static void Internal_MakeMasterEventCurrent(int32_t displayIndex);
    // A key-down event from a description: modifier prefixes ("#" shift,
    // "^" control, "&" alt, "%" command), then a key name, one character or
    // a key code identifier.
    static managed::Ref<Event> KeyboardEvent(managed::String* key);
    // Copies the next queued input event into the event; false when none.
    static bool PopEvent(Event* outEvent);

    EventType get_rawType();
    EventType get_type();
    void set_type(EventType value);
    EventType GetTypeForControl(int32_t controlID);
    Vector2 get_mousePosition();
    Vector2 get_delta();
    EventModifiers get_modifiers();
    void set_modifiers(EventModifiers value);
    int32_t get_clickCount();
    char16_t get_character();
    void set_character(char16_t value);
    KeyCode get_keyCode();
    void set_keyCode(KeyCode value);
    void set_displayIndex(int32_t value);
    managed::Ref<managed::String> get_commandName();

    bool get_isKey();
    bool get_isMouse();
    bool get_shift();
    bool get_alt();

    // Warns during Repaint and Layout; marks the event Used in every case.
    void Use();

    int32_t GetHashCode() override;
    bool Equals(managed::Object* other) override;
    managed::Ref<managed::String> ToString() override;

    static intptr_t Internal_Create(int32_t displayIndex);
    static void Internal_Destroy(intptr_t record);
    static void Internal_SetNativeEvent(intptr_t record);
    void Internal_Use();

    intptr_t m_Ptr = 0;
};

// The enumeration name of an event type ("Repaint"); null for a value
// without one.
const char* GetEventTypeName(EventType type);

class EventStatics final : public managed::Object
{
    MANAGED_CLASS(EventStatics, managed::Object)

public:
    managed::Ref<Event> s_Current;
    managed::Ref<Event> s_MasterEvent;
};
} // namespace VeltoEngine

MANAGED_ENUM(VeltoEngine::EventType)
MANAGED_ENUM(VeltoEngine::EventModifiers)
