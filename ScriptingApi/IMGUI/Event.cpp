#include "ScriptingApi/IMGUI/Event.h"

#include <string>
#include <string_view>

#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/ApiLog.h"
#include "ScriptingApi/IMGUI/IMGUIModule.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;

InternalCallSlot<EventType(Event*)> s_EventGetRawType("VeltoEngine.Event::get_rawType()");
InternalCallSlot<void(Event*, Vector2*)> s_EventGetMousePosition("VeltoEngine.Event::get_mousePosition_Injected(VeltoEngine.Vector2&)");
InternalCallSlot<void(Event*, Vector2*)> s_EventGetDelta("VeltoEngine.Event::get_delta_Injected(VeltoEngine.Vector2&)");
InternalCallSlot<EventModifiers(Event*)> s_EventGetModifiers("VeltoEngine.Event::get_modifiers()");
InternalCallSlot<void(Event*, EventModifiers)> s_EventSetModifiers("VeltoEngine.Event::set_modifiers(VeltoEngine.EventModifiers)");
InternalCallSlot<int32_t(Event*)> s_EventGetClickCount("VeltoEngine.Event::get_clickCount()");
InternalCallSlot<char16_t(Event*)> s_EventGetCharacter("VeltoEngine.Event::get_character()");
InternalCallSlot<void(Event*, char16_t)> s_EventSetCharacter("VeltoEngine.Event::set_character(System.Char)");
InternalCallSlot<KeyCode(Event*)> s_EventGetKeyCode("VeltoEngine.Event::get_keyCode()");
InternalCallSlot<void(Event*, KeyCode)> s_EventSetKeyCode("VeltoEngine.Event::set_keyCode(VeltoEngine.KeyCode)");
InternalCallSlot<void(Event*, int32_t)> s_EventSetDisplayIndex("VeltoEngine.Event::set_displayIndex(System.Int32)");
InternalCallSlot<EventType(Event*)> s_EventGetType("VeltoEngine.Event::get_type()");
InternalCallSlot<void(Event*, EventType)> s_EventSetType("VeltoEngine.Event::set_type(VeltoEngine.EventType)");
InternalCallSlot<Ref<managed::String>(Event*)> s_EventGetCommandName("VeltoEngine.Event::get_commandName()");
InternalCallSlot<void(Event*)> s_EventInternalUse("VeltoEngine.Event::Internal_Use()");
InternalCallSlot<intptr_t(int32_t)> s_EventInternalCreate("VeltoEngine.Event::Internal_Create(System.Int32)");
InternalCallSlot<void(intptr_t)> s_EventInternalDestroy("VeltoEngine.Event::Internal_Destroy(System.IntPtr)");
InternalCallSlot<EventType(Event*, int32_t)> s_EventGetTypeForControl("VeltoEngine.Event::GetTypeForControl(System.Int32)");
InternalCallSlot<bool(Event*)> s_EventPopEvent("VeltoEngine.Event::PopEvent(VeltoEngine.Event)");
InternalCallSlot<void(intptr_t)> s_EventInternalSetNativeEvent("VeltoEngine.Event::Internal_SetNativeEvent(System.IntPtr)");

EventStatics& TheEventStatics()
{
    return *managed::GetStatics<EventStatics>();
}

constexpr int32_t kShift = 1;
constexpr int32_t kControl = 2;
constexpr int32_t kAlt = 4;
constexpr int32_t kCommand = 8;
constexpr int32_t kCapsLock = 32;
constexpr int32_t kFunctionKey = 64;

// The key names a description may end in, by row; rows that share a key
// code are alternative names of one key.
constexpr const char16_t* kKeyNames[] = {
    u"[0]",    u"[1]",     u"[2]",  u"[3]",       u"[4]",       u"[5]",      u"[6]",     u"[7]", u"[8]", u"[9]",         // 0-9
    u"[.]",    u"[/]",     u"[-]",  u"[+]",       u"[=]",       u"[equals]", u"[enter]",                                 // 10-16
    u"up",     u"down",    u"left", u"right",     u"insert",    u"home",     u"end",                                     // 17-23
    u"pgdown", u"page up", u"pgup", u"page down", u"backspace", u"delete",   u"tab",                                     // 24-30
    u"f1",     u"f2",      u"f3",   u"f4",        u"f5",        u"f6",       u"f7",      u"f8",  u"f9",  u"f10", u"f11", // 31-41
    u"f12",    u"f13",     u"f14",  u"f15",       u"escape",    u"return",   u"space",                                   // 42-48
};
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == 49);

int32_t FindKeyRow(std::u16string_view name)
{
    for (int32_t row = 0; row < 49; ++row)
    {
        if (name == kKeyNames[row])
            return row;
    }
    return -1;
}

// Letters of the Latin ranges; other units are kept.
char16_t LowerCase(char16_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 32);
    return c;
}

struct KeyRow
{
    char16_t character;
    int32_t keyCode;
    int32_t functionKey; // 1 adds FunctionKey, -1 clears it, 0 leaves it
};

KeyRow RowOf(int32_t row)
{
    if (row <= 9)
        return {static_cast<char16_t>(u'0' + row), 256 + row, 0};
    if (row >= 31 && row <= 45)
        return {0, 282 + (row - 31), 1};
    switch (row)
    {
    case 10:
        return {u'.', 266, 0};
    case 11:
        return {u'/', 267, 0};
    case 12:
        return {u'-', 269, 0};
    case 13:
        return {u'+', 270, 0};
    case 14:
    case 15:
        return {u'=', 272, 0};
    case 16:
        return {u'\n', 271, 0};
    case 17:
        return {0, 273, 1};
    case 18:
        return {0, 274, 1};
    case 19:
        return {0, 276, 1};
    case 20:
        return {0, 275, 1};
    case 21:
        return {0, 277, 1};
    case 22:
        return {0, 278, 1};
    case 23:
        return {0, 279, 1};
    case 24:
    case 27:
        return {0, 281, 1};
    case 25:
    case 26:
        return {0, 280, 1};
    case 28:
        return {0, 8, 1};
    case 29:
        return {0, 127, 1};
    case 30:
        return {0, 9, 0};
    case 46:
        return {0, 27, 0};
    case 47:
        return {u'\n', 13, -1};
    default:
        return {u' ', 32, -1};
    }
}

const char* EventTypeName(int32_t type)
{
    static constexpr const char* kNames[] = {"MouseDown",   "MouseUp",         "MouseMove",      "MouseDrag",   "KeyDown",     "KeyUp",
                                             "ScrollWheel", "Repaint",         "Layout",         "DragUpdated", "DragPerform", "Ignore",
                                             "Used",        "ValidateCommand", "ExecuteCommand", "DragExited",  "ContextClick"};
    if (type >= 0 && type <= 16)
        return kNames[type];
    if (type == 20)
        return "MouseEnterWindow";
    if (type == 21)
        return "MouseLeaveWindow";
    return nullptr;
}

std::string TypeText(int32_t type)
{
    const char* name = EventTypeName(type);
    return name != nullptr ? std::string(name) : std::to_string(type);
}

std::string Utf8Of(const managed::String* text)
{
    return std::string(managed::String::ToUTF8(text).c_str());
}

std::string FloatText(float value)
{
    return Utf8Of(managed::Strings::ToString(value).Get());
}
} // namespace

const char* GetEventTypeName(EventType type)
{
    return EventTypeName(static_cast<int32_t>(type));
}

void Event::Describe(managed::ClassBuilder<Event>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    constexpr uint32_t kPrivateStatic = kMethodPrivate | kMethodStatic;
    d.Name("VeltoEngine", "Event", kIMGUIModuleAssembly).Flags(kTypeSealed);
    d.Field("m_Ptr", &Event::m_Ptr, kFieldAssembly);
    d.StaticField("s_Current", &EventStatics::s_Current, kFieldPrivate);
    d.StaticField("s_MasterEvent", &EventStatics::s_MasterEvent, kFieldPrivate);
    d.Method<void(), &Event::Construct>(".ctor", kMethodPublic);
    d.Method<void(int32_t), &Event::Construct>(".ctor", kMethodPublic).Params({"displayIndex"});
    d.Method<&Event::get_current>("get_current", kStatic);
    d.Method<&Event::Internal_MakeMasterEventCurrent>("Internal_MakeMasterEventCurrent", kPrivateStatic).Params({"displayIndex"});
    d.Method<&Event::KeyboardEvent>("KeyboardEvent", kStatic).Params({"key"});
    d.Method<&Event::PopEvent>("PopEvent", kStatic).Params({"outEvent"});
    d.Method<&Event::get_rawType>("get_rawType");
    d.Method<&Event::get_type>("get_type");
    d.Method<&Event::set_type>("set_type").Params({"value"});
    d.Method<&Event::GetTypeForControl>("GetTypeForControl").Params({"controlID"});
    d.Method<&Event::get_mousePosition>("get_mousePosition");
    d.Method<&Event::get_delta>("get_delta");
    d.Method<&Event::get_modifiers>("get_modifiers");
    d.Method<&Event::set_modifiers>("set_modifiers").Params({"value"});
    d.Method<&Event::get_clickCount>("get_clickCount");
    d.Method<&Event::get_character>("get_character");
    d.Method<&Event::set_character>("set_character").Params({"value"});
    d.Method<&Event::get_keyCode>("get_keyCode");
    d.Method<&Event::set_keyCode>("set_keyCode").Params({"value"});
    d.Method<&Event::set_displayIndex>("set_displayIndex", kMethodAssembly).Params({"value"});
    d.Method<&Event::get_commandName>("get_commandName");
    d.Method<&Event::get_isKey>("get_isKey");
    d.Method<&Event::get_isMouse>("get_isMouse");
    d.Method<&Event::get_shift>("get_shift");
    d.Method<&Event::get_alt>("get_alt");
    d.Method<&Event::Use>("Use");
    d.Method<&Event::Internal_Use>("Internal_Use", kMethodPrivate);
    d.Method<&Event::Internal_Create>("Internal_Create", kPrivateStatic).Params({"displayIndex"});
    d.Method<&Event::Internal_Destroy>("Internal_Destroy", kPrivateStatic).Params({"ptr"});
    d.Method<&Event::Internal_SetNativeEvent>("Internal_SetNativeEvent", kPrivateStatic).Params({"ptr"});
}
MANAGED_CLASS_DEFINE(Event)

void EventStatics::Describe(managed::ClassBuilder<EventStatics>& d)
{
    using namespace managed;
    constexpr uint32_t kFlags = kFieldPrivate | kFieldStatic;
    d.Name("VeltoEngine", "Event/Statics", kIMGUIModuleAssembly);
    d.Field("s_Current", &EventStatics::s_Current, kFlags);
    d.Field("s_MasterEvent", &EventStatics::s_MasterEvent, kFlags);
}
MANAGED_CLASS_DEFINE(EventStatics)

Ref<Event> Event::Create(int32_t displayIndex)
{
    Ref<Event> event = managed::New<Event>();
    event->Construct(displayIndex);
    return event;
}

void Event::Construct()
{
    Construct(0);
}

void Event::Construct(int32_t displayIndex)
{
    m_Ptr = s_EventInternalCreate(displayIndex);
}

void Event::Finalize()
{
    if (m_Ptr == 0)
        return;
    const intptr_t record = m_Ptr;
    m_Ptr = 0;
    s_EventInternalDestroy(record);
}

Ref<Event> Event::get_current()
{
    return TheEventStatics().s_Current;
}

void Event::Internal_MakeMasterEventCurrent(int32_t displayIndex)
{
    EventStatics& statics = TheEventStatics();
    if (!statics.s_MasterEvent)
        statics.s_MasterEvent = Create(displayIndex);
    statics.s_MasterEvent->set_displayIndex(displayIndex);
    statics.s_Current = statics.s_MasterEvent;
    s_EventInternalSetNativeEvent(statics.s_MasterEvent->m_Ptr);
}

Ref<Event> Event::KeyboardEvent(managed::String* key)
{
    Ref<Event> event = Create(0);
    event->set_type(EventType::KeyDown);
    if (managed::Strings::IsNullOrEmpty(key))
        return event;

    const std::u16string_view text = managed::Strings::View(key);
    int32_t modifiers = 0;
    size_t start = 0;
    for (; start < text.size(); ++start)
    {
        const char16_t c = text[start];
        if (c == u'#')
            modifiers |= kShift;
        else if (c == u'^')
            modifiers |= kControl;
        else if (c == u'&')
            modifiers |= kAlt;
        else if (c == u'%')
            modifiers |= kCommand;
        else
            break;
    }
    event->set_modifiers(static_cast<EventModifiers>(modifiers));

    std::u16string name(text.substr(start));
    for (char16_t& c : name)
        c = LowerCase(c);

    if (const int32_t row = FindKeyRow(name); row >= 0)
    {
        const KeyRow entry = RowOf(row);
        event->set_character(entry.character);
        event->set_keyCode(static_cast<KeyCode>(entry.keyCode));
        if (entry.functionKey > 0)
            event->set_modifiers(static_cast<EventModifiers>(modifiers | kFunctionKey));
        else if (entry.functionKey < 0)
            event->set_modifiers(static_cast<EventModifiers>(modifiers & ~kFunctionKey));
        return event;
    }
    if (name.size() == 1)
    {
        event->set_character(name[0]);
        event->set_keyCode(static_cast<KeyCode>(name[0]));
        if (modifiers != 0)
            event->set_character(0);
        return event;
    }
    KeyCode code = KeyCode::None;
    if (TryParseKeyCode(name, code))
        event->set_keyCode(code);
    else
    {
        const Ref<managed::String> shown = managed::String::CreateFromUTF16(name.data(), static_cast<int32_t>(name.size()));
        const std::string message = "Unable to find key name that matches '" + Utf8Of(shown.Get()) + "'";
        LogFromApi(ApiLogKind::Error, message.c_str(), nullptr);
    }
    return event;
}

bool Event::PopEvent(Event* outEvent)
{
    return s_EventPopEvent(outEvent);
}

EventType Event::get_rawType()
{
    return s_EventGetRawType(this);
}

EventType Event::get_type()
{
    return s_EventGetType(this);
}

void Event::set_type(EventType value)
{
    s_EventSetType(this, value);
}

EventType Event::GetTypeForControl(int32_t controlID)
{
    return s_EventGetTypeForControl(this, controlID);
}

Vector2 Event::get_mousePosition()
{
    Vector2 result{};
    s_EventGetMousePosition(this, &result);
    return result;
}

Vector2 Event::get_delta()
{
    Vector2 result{};
    s_EventGetDelta(this, &result);
    return result;
}

EventModifiers Event::get_modifiers()
{
    return s_EventGetModifiers(this);
}

void Event::set_modifiers(EventModifiers value)
{
    s_EventSetModifiers(this, value);
}

int32_t Event::get_clickCount()
{
    return s_EventGetClickCount(this);
}

char16_t Event::get_character()
{
    return s_EventGetCharacter(this);
}

void Event::set_character(char16_t value)
{
    s_EventSetCharacter(this, value);
}

KeyCode Event::get_keyCode()
{
    return s_EventGetKeyCode(this);
}

void Event::set_keyCode(KeyCode value)
{
    s_EventSetKeyCode(this, value);
}

void Event::set_displayIndex(int32_t value)
{
    s_EventSetDisplayIndex(this, value);
}

Ref<managed::String> Event::get_commandName()
{
    return s_EventGetCommandName(this);
}

bool Event::get_isKey()
{
    const EventType type = get_type();
    return type == EventType::KeyDown || type == EventType::KeyUp;
}

bool Event::get_isMouse()
{
    const int32_t type = static_cast<int32_t>(get_type());
    return (type >= 0 && type <= 3) || type == 16 || type == 20 || type == 21;
}

bool Event::get_shift()
{
    return (static_cast<int32_t>(get_modifiers()) & kShift) != 0;
}

bool Event::get_alt()
{
    return (static_cast<int32_t>(get_modifiers()) & kAlt) != 0;
}

void Event::Use()
{
    const EventType type = get_type();
    if (type == EventType::Repaint || type == EventType::Layout)
    {
        const std::string message = "Event.Use() should not be called for events of type " + TypeText(static_cast<int32_t>(type));
        LogFromApi(ApiLogKind::Warning, message.c_str(), nullptr);
    }
    Internal_Use();
}

void Event::Internal_Use()
{
    s_EventInternalUse(this);
}

int32_t Event::GetHashCode()
{
    int32_t hash = 1;
    if (get_isKey())
        hash = static_cast<int32_t>(get_keyCode());
    if (get_isMouse())
        hash = get_mousePosition().GetHashCode();
    return static_cast<int32_t>(static_cast<uint32_t>(hash) * 37u) | static_cast<int32_t>(get_modifiers());
}

bool Event::Equals(managed::Object* other)
{
    if (other == nullptr)
        return false;
    if (other == this)
        return true;
    if (other->GetClass() != GetClass())
        return false;
    Event& that = static_cast<Event&>(*other);
    if (get_type() != that.get_type())
        return false;
    if (((static_cast<int32_t>(get_modifiers()) ^ static_cast<int32_t>(that.get_modifiers())) & ~kCapsLock) != 0)
        return false;
    if (get_isKey())
        return get_keyCode() == that.get_keyCode();
    if (get_isMouse())
        return Vector2::op_Equality(get_mousePosition(), that.get_mousePosition());
    return false;
}

Ref<managed::String> Event::ToString()
{
    const int32_t type = static_cast<int32_t>(get_type());
    const std::string typeText = TypeText(type);
    const std::string modifiers = std::to_string(static_cast<int32_t>(get_modifiers()));
    std::string text;
    if (get_isKey())
    {
        const std::string keyCode = std::to_string(static_cast<int32_t>(get_keyCode()));
        const char16_t character = get_character();
        if (character != 0)
            text = "Event:" + typeText + "   Character:\\" + std::to_string(static_cast<int32_t>(character)) + "   Modifiers:" + modifiers +
                   "   KeyCode:" + keyCode;
        else
            text = "Event:" + typeText + "   Modifiers:" + modifiers + "   KeyCode:" + keyCode;
    }
    else if (get_isMouse())
    {
        const Vector2 position = get_mousePosition();
        text = "Event: " + typeText + "   Position: (" + FloatText(position.x) + ", " + FloatText(position.y) + ") Modifiers: " + modifiers;
    }
    else if (type == 13 || type == 14)
        text = "Event: " + typeText + "  \"" + Utf8Of(get_commandName().Get()) + "\"";
    else
        text = typeText;
    return managed::String::Create(text);
}

intptr_t Event::Internal_Create(int32_t displayIndex)
{
    return s_EventInternalCreate(displayIndex);
}

void Event::Internal_Destroy(intptr_t record)
{
    s_EventInternalDestroy(record);
}

void Event::Internal_SetNativeEvent(intptr_t record)
{
    s_EventInternalSetNativeEvent(record);
}
} // namespace VeltoEngine

void managed::ClassOf<VeltoEngine::EventType>::Describe(ClassBuilder<VeltoEngine::EventType>& d)
{
    d.Name("VeltoEngine", "EventType", VeltoEngine::kIMGUIModuleAssembly);
}
MANAGED_ENUM_DEFINE(VeltoEngine::EventType)

void managed::ClassOf<VeltoEngine::EventModifiers>::Describe(ClassBuilder<VeltoEngine::EventModifiers>& d)
{
    d.Name("VeltoEngine", "EventModifiers", VeltoEngine::kIMGUIModuleAssembly);
}
MANAGED_ENUM_DEFINE(VeltoEngine::EventModifiers)
