#include <gtest/gtest.h>

#include <list>
#include <string>
#include <utility>
#include <vector>

#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Modules/IMGUI/GUIManager.h"
#include "Runtime/BaseClasses/GUIEventManager.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "ScriptingApi/Core/ApiLog.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/IMGUI/Event.h"
#include "ScriptingApi/IMGUI/IMGUIModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

namespace
{
using managed::Ref;
namespace ve = VeltoEngine;

// Limits the shared test lookup to the core and GUI assemblies. The environment installs it as the
// engine's class lookup.
ScriptingClass FindEventApiClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name, {ve::kCoreModuleAssembly, ve::kIMGUIModuleAssembly});
}

// The managed runtime with the core and GUI modules and every internal call.
void EnsureEventApiEnvironment()
{
    // The initializer of a function-local static runs once, so calls after the first return at
    // once and the runtime is not set up again for each test.
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(ve::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(ve::kCoreModuleRegistration);
        managed::LoadAssembly(ve::kIMGUIModuleRegistration);
        // Static, so that the override outlasts the lambda; as a plain local it would be undone on
        // return and later lookups would miss FindEventApiClass.
        static Seam<ScriptingClassLookupServices>::ScopedOverride s_LookupSeam(ScriptingClassLookupServices{&FindEventApiClass});
        RegisterEngineNativeCalls();
        return true;
    }();
    (void)ready;
}

// Each entry is the log kind as a number and the text. The list is shared by all tests here, which
// is why SetUp clears it.
std::vector<std::pair<int32_t, std::string>> s_Logged;
void RecordLog(ve::ApiLogKind kind, managed::String* message, ve::Object*)
{
    std::string text;
    // Keeps the low byte of each UTF-16 unit, which is exact for the ASCII messages the tests
    // compare.
    for (char16_t c : managed::Strings::View(message))
        text += static_cast<char>(c);
    s_Logged.emplace_back(static_cast<int32_t>(kind), text);
}

// The delta is derived from the position, so that a mix-up of the two fields or of the axes shows:
// (10.5, 20) gives (5.25, -20).
InputEventData Queued(int64_t type, float x, float y, int32_t modifiers, char16_t character, uint16_t keyCode, int32_t clickCount = 0)
{
    InputEventData event(0);
    event.type = type;
    event.mousePosition[0] = x;
    event.mousePosition[1] = y;
    event.delta[0] = x / 2;
    event.delta[1] = -y;
    event.modifiers = modifiers;
    event.character = character;
    event.keyCode = keyCode;
    event.clickCount = clickCount;
    return event;
}

// A behaviour of the GUI manager's list whose GUI code reads Event.current
// and uses the events it is told to.
struct Watcher
{
    // One entry per call, such as "4 key 122 char 122": the event's type, key code and character
    // as numbers.
    std::vector<std::string> seen;
    // The event type to use up; -1 equals no event type, so by default the watcher only looks.
    int32_t useType = -1;
    Ref<ve::Event> current;
    ControlIDList controlIDs;
    ListNode<MonoBehaviour> node;
    // No MonoBehaviour exists behind this pointer. It is a handle that Of casts back, so whatever
    // receives it must go through the access table and never touch it as a real behaviour.
    MonoBehaviour* AsBehaviour() { return reinterpret_cast<MonoBehaviour*>(this); }
    static Watcher& Of(MonoBehaviour& b) { return *reinterpret_cast<Watcher*>(&b); }
};

// Stands in for a behaviour's OnGUI call. It reports whether the event reads as Used at the end,
// whether or not this call was the one that used it.
bool CallWatcher(MonoBehaviour& behaviour, int32_t, int32_t, int32_t)
{
    Watcher& watcher = Watcher::Of(behaviour);
    Ref<ve::Event> event = ve::Event::get_current();
    watcher.current = event;
    // Read before Use, because the type becomes Used afterwards and the entry should show the
    // event as it arrived.
    const int32_t type = static_cast<int32_t>(event->get_type());
    watcher.seen.push_back(std::to_string(type) + " key " + std::to_string(static_cast<int32_t>(event->get_keyCode())) + " char " +
                           std::to_string(static_cast<int32_t>(event->get_character())));
    if (type == watcher.useType)
        event->Use();
    return event->get_type() == ve::EventType::Used;
}

// Every slot answers from the Watcher or with a constant, so the GUI manager never needs a real
// behaviour. The list of control ids has to be the watcher's own, since the manager gets a pointer
// to it.
const GUIBehaviourAccess kWatcherAccess = {
    [](MonoBehaviour&) { return 1; },
    [](MonoBehaviour&) { return false; },
    [](MonoBehaviour&) { return kInstanceIDNone; },
    &CallWatcher,
    [](MonoBehaviour& b) { return &Watcher::Of(b).controlIDs; },
    [](InstanceID) { return true; },
};

class EventApiTest : public testing::Test
{
    Seam<GUIBehaviourAccess>::ScopedOverride m_GUIBehaviourAccessSeam;

protected:
    // Builds the manager before the states, and TearDown takes them down in the reverse order. The
    // event queue is cleared on both sides because it is not recreated between tests.
    void SetUp() override
    {
        EnsureEventApiEnvironment();
        ClearIMGUIScriptingClasses();
        CreateGUIManager();
        CreateGUIStates();
        GetGUIEventManager().Clear();
        s_Logged.clear();
        m_ApiLogServicesSeam->log = &RecordLog;
    }
    void TearDown() override
    {
        GetGUIEventManager().Clear();
        DestroyGUIStates();
        DestroyGUIManager();
    }
    Seam<VeltoEngine::ApiLogServices>::ScopedOverride m_ApiLogServicesSeam;
};

TEST_F(EventApiTest, EveryWrapperResolvesAgainstTheRegisteredBindings)
{
    // The count of unresolved calls must be zero; the string is printed on failure to show what
    // did not resolve.
    core::string missing;
    EXPECT_EQ(managed::ResolveAllInternalCalls(&missing), 0u) << missing.c_str();
}

TEST_F(EventApiTest, PopEventCopiesTheQueuedEventsInOrder)
{
    GUIEventManager& queue = GetGUIEventManager();
    // Modifiers 1 and 2 combine to 3, the value the first row of the table expects.
    queue.QueueEvent(Queued(4, 0, 0, 1 | 2, u'a', 97));
    queue.QueueEvent(Queued(0, 10.5f, 20.0f, 0, 0, 0, 2));
    InputEventData command = Queued(14, 0, 0, 8, 0, 0);
    command.SetCommandName("Paste");
    queue.QueueEvent(command);
    queue.QueueEvent(Queued(1, 10.5f, 20.0f, 4, 0, 0, 1));

    // Presses and releases outside the clip read as Ignore; the raw type
    // stays.
    struct Expected
    {
        int32_t type;
        int32_t filtered;
        float x, y, dx, dy;
        int32_t modifiers;
        int32_t character;
        int32_t keyCode;
        int32_t clickCount;
        const char* command;
    };
    // The second column is the type after filtering. Types 0 and 1 turn into 11, Ignore, while the
    // key event and the command pass unchanged.
    const Expected expected[] = {
        {4, 4, 0, 0, 0, 0, 3, 97, 97, 0, ""},
        {0, 11, 10.5f, 20.0f, 5.25f, -20.0f, 0, 0, 0, 2, ""},
        {14, 14, 0, 0, 0, 0, 8, 0, 0, 0, "Paste"},
        {1, 11, 10.5f, 20.0f, 5.25f, -20.0f, 4, 0, 0, 1, ""},
    };
    // One Event receives all four records in turn, so a field that PopEvent failed to overwrite
    // would show the previous row's value.
    Ref<ve::Event> event = ve::Event::Create(0);
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.type);
        ASSERT_TRUE(ve::Event::PopEvent(event.Get()));
        EXPECT_EQ(static_cast<int32_t>(event->get_rawType()), e.type);
        EXPECT_EQ(static_cast<int32_t>(event->get_type()), e.filtered);
        // Exact comparison of floats is sound here: 10.5, 20 and 5.25 have exact binary forms.
        EXPECT_EQ(event->get_mousePosition().x, e.x);
        EXPECT_EQ(event->get_mousePosition().y, e.y);
        EXPECT_EQ(event->get_delta().x, e.dx);
        EXPECT_EQ(event->get_delta().y, e.dy);
        EXPECT_EQ(static_cast<int32_t>(event->get_modifiers()), e.modifiers);
        EXPECT_EQ(static_cast<int32_t>(event->get_character()), e.character);
        EXPECT_EQ(static_cast<int32_t>(event->get_keyCode()), e.keyCode);
        EXPECT_EQ(event->get_clickCount(), e.clickCount);
        // The managed text is UTF-16, so the narrow expected string is widened character by
        // character. The temporary string lives to the end of the full expression, long enough for
        // the view on it.
        EXPECT_EQ(managed::Strings::View(event->get_commandName().Get()),
                  std::u16string_view(std::u16string(e.command, e.command + std::char_traits<char>::length(e.command))));
    }
    // Empty: false, the event keeps what it had.
    EXPECT_FALSE(ve::Event::PopEvent(event.Get()));
    EXPECT_EQ(static_cast<int32_t>(event->get_rawType()), 1);
    EXPECT_EQ(queue.GetEventCount(), 0u);
}

TEST_F(EventApiTest, ANewEventIsIgnoreWithZeroFieldsAndANullOneRaises)
{
    // The argument is the display index, which the record keeps; the type starts as 11, Ignore.
    Ref<ve::Event> event = ve::Event::Create(2);
    EXPECT_EQ(static_cast<int32_t>(event->get_rawType()), 11);
    EXPECT_EQ(reinterpret_cast<InputEventData*>(event->m_Ptr)->displayIndex, 2);
    EXPECT_EQ(static_cast<int32_t>(event->get_modifiers()), 0);
    EXPECT_EQ(static_cast<int32_t>(event->get_keyCode()), 0);

    // Finalize zeroes the pointer, so a second call finds nothing to release. From then on the
    // getter raises the same exception as PopEvent does for a null event.
    event->Finalize();
    EXPECT_EQ(event->m_Ptr, 0);
    event->Finalize();
    EXPECT_EQ(managedtest::CatchManaged([&] { event->get_rawType(); }), "System.ArgumentNullException: Value cannot be null.");
    EXPECT_EQ(managedtest::CatchManaged([&] { ve::Event::PopEvent(nullptr); }), "System.ArgumentNullException: Value cannot be null.");
}

TEST_F(EventApiTest, TheMasterEventIsOneObjectForEveryDisplayAndTheStatesCurrentRecord)
{
    ve::Event::Internal_MakeMasterEventCurrent(1);
    Ref<ve::Event> first = ve::Event::get_current();
    ASSERT_TRUE(first);
    EXPECT_EQ(&GetGUIState(1)->GetEvent(), reinterpret_cast<InputEventData*>(first->m_Ptr));
    // Switching display points the same managed object at another record and does not create a new
    // Event. A reference held from display 1 therefore reads display 0's event from here on.
    ve::Event::Internal_MakeMasterEventCurrent(0);
    EXPECT_EQ(ve::Event::get_current().Get(), first.Get());
    EXPECT_EQ(reinterpret_cast<InputEventData*>(first->m_Ptr)->displayIndex, 0);
    EXPECT_EQ(&GetGUIState(0)->GetEvent(), reinterpret_cast<InputEventData*>(first->m_Ptr));
}

TEST_F(EventApiTest, DuringAPassCurrentIsTheEngineEventAndUseMarksItUsed)
{
    // Lies over the fixture's own override for this test alone and ends with the scope.
    Seam<GUIBehaviourAccess>::ScopedOverride access(kWatcherAccess);
    std::list<Watcher> watchers(1);
    Watcher& watcher = watchers.front();
    // Only key-down events, type 4, are used up; the key-up below must come through untouched.
    watcher.useType = 4;
    watcher.node.SetData(watcher.AsBehaviour());
    GetGUIManagerIfExists()->AddBehaviour(watcher.node);

    InputEventData key = Queued(4, 0, 0, 0, u'z', 122);
    {
        // The GUI classes the engine's record names are not all here yet.
        LogCapture quiet;
        GetGUIManagerIfExists()->DoGUIEvent(key, true);
    }
    InputEventData up = Queued(5, 0, 0, 0, 0, 122);
    GetGUIManagerIfExists()->DoGUIEvent(up, true);

    EXPECT_EQ(watcher.seen, (std::vector<std::string>{"4 key 122 char 122", "5 key 122 char 0"}));
    // The Use call made through the managed event reaches the caller's record: 4 has become 12,
    // Used, while the key-up keeps its 5.
    EXPECT_EQ(key.type, 12);
    EXPECT_EQ(up.type, 5);
    EXPECT_TRUE(s_Logged.empty());
    // The manager lives on until TearDown but the watcher ends with this scope, so its node has to
    // leave the manager's list first.
    watcher.node.RemoveFromList();
}

TEST_F(EventApiTest, UseDuringLayoutWarnsAndStillMarksTheEventUsed)
{
    Ref<ve::Event> event = ve::Event::Create(0);
    event->set_type(ve::EventType::Layout);
    // The warning does not stop the call: the type still becomes 12, and exactly one message of
    // kind 2 is logged.
    event->Use();
    EXPECT_EQ(static_cast<int32_t>(event->get_rawType()), 12);
    EXPECT_EQ(s_Logged, (std::vector<std::pair<int32_t, std::string>>{{2, "Event.Use() should not be called for events of type Layout"}}));
}

TEST_F(EventApiTest, TypesAreFilteredByTheDisplaysState)
{
    Ref<ve::Event> event = ve::Event::Create(0);
    event->set_type(ve::EventType::MouseDown);
    GUIState& state = *GetGUIState(0);
    // A disabled state hides the press from get_type, while get_rawType goes on reading what is
    // stored.
    state.m_Enabled = 0;
    EXPECT_EQ(event->get_type(), ve::EventType::Ignore);
    EXPECT_EQ(event->get_rawType(), ve::EventType::MouseDown);
    state.m_Enabled = 1;
    state.m_CanvasGUIState.isMouseUsed = 0;
    // With control 7 hot, the press belongs to it: control 7 reads MouseDown and control 8 reads
    // Ignore.
    GetGUIGlobalState()->hotControl = 7;
    EXPECT_EQ(event->GetTypeForControl(7), ve::EventType::MouseDown);
    EXPECT_EQ(event->GetTypeForControl(8), ve::EventType::Ignore);
    GetGUIGlobalState()->hotControl = 0;

    // A display without a state reads the stored type and becomes no
    // state's event; a zero record changes nothing.
    InputEventData* const before = &GetGUIState(0)->GetEvent();
    event->set_displayIndex(9);
    EXPECT_EQ(event->get_type(), ve::EventType::MouseDown);
    EXPECT_EQ(event->GetTypeForControl(8), ve::EventType::MouseDown);
    ve::Event::Internal_SetNativeEvent(event->m_Ptr);
    ve::Event::Internal_SetNativeEvent(0);
    EXPECT_EQ(&GetGUIState(0)->GetEvent(), before);
}

TEST_F(EventApiTest, KeyboardEventParsesModifiersAndKeyNames)
{
    struct Case
    {
        const char* key;
        int32_t modifiers;
        int32_t character;
        int32_t keyCode;
    };
    // The prefixes add up: # is 1, ^ is 2, & is 4 and % is 8, so "#^&%x" gives 15. Arrows, f12,
    // the page keys and delete add 64, which makes "#left" 65. With ^ the letter yields no
    // character, while "#return" keeps its 10. Upper and lower case name the same key, and "A"
    // does not imply shift.
    const Case cases[] = {
        {"", 0, 0, 0},           {"^a", 2, 0, 97},      {"a", 0, 97, 97},       {"A", 0, 97, 97},
        {"#^&%x", 15, 0, 120},   {"return", 0, 10, 13}, {"#return", 1, 10, 13}, {"up", 64, 0, 273},
        {"#left", 65, 0, 276},   {"right", 64, 0, 275}, {"space", 0, 32, 32},   {"[5]", 0, 53, 261},
        {"[enter]", 0, 10, 271}, {"f12", 64, 0, 293},   {"PgUp", 64, 0, 280},   {"page down", 64, 0, 281},
        {"tab", 0, 0, 9},        {"escape", 0, 0, 27},  {"delete", 64, 0, 127}, {"LeftShift", 0, 0, 304},
        {"%keypad0", 8, 0, 256},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        Ref<ve::Event> event = ve::Event::KeyboardEvent(managed::String::Create(c.key).Get());
        EXPECT_EQ(static_cast<int32_t>(event->get_rawType()), 4);
        EXPECT_EQ(static_cast<int32_t>(event->get_modifiers()), c.modifiers);
        EXPECT_EQ(static_cast<int32_t>(event->get_character()), c.character);
        EXPECT_EQ(static_cast<int32_t>(event->get_keyCode()), c.keyCode);
    }
    EXPECT_TRUE(s_Logged.empty());
    // A null string gives an event without a key, as the empty string does, and does not raise.
    Ref<ve::Event> none = ve::Event::KeyboardEvent(nullptr);
    EXPECT_EQ(static_cast<int32_t>(none->get_keyCode()), 0);

    // The prefix is taken off before the name is looked up: modifier 2 survives, the key code
    // stays 0, and the message quotes the name without the ^.
    Ref<ve::Event> unknown = ve::Event::KeyboardEvent(managed::String::Create("^nosuchkey").Get());
    EXPECT_EQ(static_cast<int32_t>(unknown->get_keyCode()), 0);
    EXPECT_EQ(static_cast<int32_t>(unknown->get_modifiers()), 2);
    EXPECT_EQ(s_Logged, (std::vector<std::pair<int32_t, std::string>>{{0, "Unable to find key name that matches 'nosuchkey'"}}));
}

TEST_F(EventApiTest, EqualityAndHashFollowTheKeyOrTheClick)
{
    // Writes the native record directly, so that a case can hold any mix of fields without passing
    // through the setters. The y position is the same 2 in each.
    const auto make = [](ve::EventType type, int32_t modifiers, int32_t key, float x)
    {
        Ref<ve::Event> event = ve::Event::Create(0);
        InputEventData& record = *reinterpret_cast<InputEventData*>(event->m_Ptr);
        record.type = static_cast<int64_t>(type);
        record.modifiers = modifiers;
        record.keyCode = static_cast<uint16_t>(key);
        record.mousePosition[0] = x;
        record.mousePosition[1] = 2.0f;
        return event;
    };
    Ref<ve::Event> key = make(ve::EventType::KeyDown, 2, 97, 0);
    // Neither the mouse position nor modifier bit 32 counts when key events are compared; the
    // other modifier, the key code and the type do.
    EXPECT_TRUE(key->Equals(make(ve::EventType::KeyDown, 2 | 32, 97, 5).Get()));
    EXPECT_FALSE(key->Equals(make(ve::EventType::KeyDown, 1, 97, 0).Get()));
    EXPECT_FALSE(key->Equals(make(ve::EventType::KeyDown, 2, 98, 0).Get()));
    EXPECT_FALSE(key->Equals(make(ve::EventType::KeyUp, 2, 97, 0).Get()));
    EXPECT_FALSE(key->Equals(nullptr));
    EXPECT_FALSE(key->Equals(managed::String::Create("x").Get()));
    // Multiplication binds tighter than the bitwise or: 97 * 37 is 3589, and setting bit 2 makes
    // 3591.
    EXPECT_EQ(key->GetHashCode(), 97 * 37 | 2);

    Ref<ve::Event> drag = make(ve::EventType::MouseDrag, 0, 0, 1.0f);
    // For mouse events the key code is ignored and positions compare approximately: a gap of
    // 0.000001 is equal, one of 0.01 is not.
    EXPECT_TRUE(drag->Equals(make(ve::EventType::MouseDrag, 0, 5, 1.000001f).Get()));
    EXPECT_FALSE(drag->Equals(make(ve::EventType::MouseDrag, 0, 0, 1.01f).Get()));
    // The product is taken in unsigned arithmetic, where overflow wraps; in signed arithmetic it
    // would be undefined.
    EXPECT_EQ(drag->GetHashCode(), static_cast<int32_t>(static_cast<uint32_t>(ve::Vector2(1.0f, 2.0f).GetHashCode()) * 37u));
    // Equality covers key and mouse events. Two repaint events are unequal even with identical
    // fields.
    EXPECT_FALSE(make(ve::EventType::Repaint, 0, 0, 0)->Equals(make(ve::EventType::Repaint, 0, 0, 0).Get()));
    // 37 is 32 + 4 + 1, so it already holds bit 4 and the result stays 37.
    EXPECT_EQ(make(ve::EventType::Repaint, 4, 0, 0)->GetHashCode(), 37 | 4);
}
} // namespace

namespace
{
TEST_F(EventApiTest, ToStringNamesTheTypeAndWhatIdentifiesTheEvent)
{
    struct Case
    {
        int64_t type;
        char16_t character;
        const char* command;
        const char* text;
    };
    // Keys print their code, the drag its position and the command its quoted name. Type 18 has no
    // name in the enum and prints as its number. The doubled backslash is a single one in the
    // text.
    const Case cases[] = {
        {4, u'a', nullptr, "Event:KeyDown   Character:\\97   Modifiers:2   KeyCode:97"},
        {5, 0, nullptr, "Event:KeyUp   Modifiers:2   KeyCode:97"},
        {3, 0, nullptr, "Event: MouseDrag   Position: (10.5, -3) Modifiers: 2"},
        {14, 0, "Copy", "Event: ExecuteCommand  \"Copy\""},
        {7, 0, nullptr, "Repaint"},
        {18, 0, nullptr, "18"},
    };
    for (const Case& c : cases)
    {
        Ref<ve::Event> event = ve::Event::Create(0);
        InputEventData& record = *reinterpret_cast<InputEventData*>(event->m_Ptr);
        record.type = c.type;
        record.character = c.character;
        // Key, modifiers and position are set alike for every row, so the text shows which fields
        // each type prints and which it leaves out.
        record.keyCode = 97;
        record.modifiers = 2;
        record.mousePosition[0] = 10.5f;
        record.mousePosition[1] = -3.0f;
        record.SetCommandName(c.command);
        EXPECT_EQ(std::string(managed::String::ToUTF8(event->ToString().Get()).c_str()), c.text);
    }
}
} // namespace
