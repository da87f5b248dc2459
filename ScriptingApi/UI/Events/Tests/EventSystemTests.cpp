#include <string>
#include <vector>

#include "Host/ManagedRuntime/LayoutAudit.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "ScriptingApi/UI/Events/BaseRaycaster.h"
#include "ScriptingApi/UI/Events/EventSystem.h"
#include "ScriptingApi/UI/Events/EventTrigger.h"
#include "ScriptingApi/UI/Events/ExecuteEvents.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"

namespace
{
using managed::Ref;
using uitest::RecordingHandler;
using namespace VeltoEngine::UIEvents;
using ManagedGameObject = VeltoEngine::GameObject;

class EventSystemTest : public uitest::UIToolkitTest
{
protected:
    void SetUp() override
    {
        UIToolkitTest::SetUp();
        RecordingHandler::Events().clear();
        RecordingHandler::OnSelectHook() = nullptr;
    }
    void TearDown() override
    {
        RecordingHandler::OnSelectHook() = nullptr;
        UIToolkitTest::TearDown();
    }
    Ref<EventSystem> MakeSystem(const char* name) { return Shell<EventSystem>(&AddScript(MakeUIObject(name), EventSystem::StaticClass())); }
    Ref<ManagedGameObject> MakeHandlerObject(const char* name)
    {
        GameObject& gameObject = MakeUIObject(name);
        AddScript(gameObject, RecordingHandler::StaticClass());
        return Shell<ManagedGameObject>(&gameObject);
    }
    static std::vector<std::string>& Events() { return RecordingHandler::Events(); }
};

TEST_F(EventSystemTest, TheEventClassesDescribeEveryField)
{
    const managed::Class* classes[] = {
        RaycastResult::StaticClass(),        AbstractEventData::StaticClass(),  BaseEventData::StaticClass(),
        AxisEventData::StaticClass(),        PointerEventData::StaticClass(),   ExecuteEvents::StaticClass(),
        ExecuteEventsStatics::StaticClass(), BaseRaycaster::StaticClass(),      RaycasterManagerStatics::StaticClass(),
        EventSystem::StaticClass(),          EventSystemStatics::StaticClass(), EventTriggerEntry::StaticClass(),
        EventTrigger::StaticClass()};
    for (const managed::Class* klass : classes)
    {
        core::string problems;
        EXPECT_TRUE(managed::AuditClassLayout(klass, &problems)) << klass->GetFullName().c_str() << ": " << problems.c_str();
    }
}

TEST_F(EventSystemTest, TheFirstEnabledSystemIsCurrentUntilAnotherIsMadeCurrent)
{
    ASSERT_FALSE(EventSystem::get_current());
    Ref<EventSystem> first = MakeSystem("first");
    Ref<EventSystem> second = MakeSystem("second");
    EXPECT_EQ(EventSystem::get_current().Get(), first.Get());
    EventSystem::set_current(second.Get());
    EXPECT_EQ(EventSystem::get_current().Get(), second.Get());
    // A system that is not enabled is not made current.
    second->set_enabled(false);
    EXPECT_EQ(EventSystem::get_current().Get(), first.Get());
    EventSystem::set_current(second.Get());
    EXPECT_EQ(EventSystem::get_current().Get(), first.Get());
    first->set_enabled(false);
    EXPECT_FALSE(EventSystem::get_current());
}

TEST_F(EventSystemTest, ASelectionChangeSendsDeselectThenSelectAndARepeatSendsNothing)
{
    Ref<EventSystem> system = MakeSystem("system");
    Ref<ManagedGameObject> a = MakeHandlerObject("a");
    Ref<ManagedGameObject> b = MakeHandlerObject("b");
    EXPECT_EQ(system->get_pixelDragThreshold(), 10);
    EXPECT_TRUE(system->get_sendNavigationEvents());
    EXPECT_TRUE(system->get_isFocused());
    const struct
    {
        ManagedGameObject* select;
        std::vector<std::string> events;
    } steps[] = {{a.Get(), {"a:select"}}, {a.Get(), {}}, {b.Get(), {"a:deselect", "b:select"}}, {nullptr, {"b:deselect"}}, {nullptr, {}}};
    int step = 0;
    for (const auto& s : steps)
    {
        SCOPED_TRACE(step++);
        Events().clear();
        system->SetSelectedGameObject(s.select);
        EXPECT_EQ(Events(), s.events);
        EXPECT_EQ(system->get_currentSelectedGameObject().Get(), s.select);
        EXPECT_FALSE(system->get_alreadySelecting());
    }
    // Through a record: the record's selected object is the system's.
    Ref<BaseEventData> data = managed::New<BaseEventData>(system.Get());
    data->set_selectedObject(b.Get());
    EXPECT_EQ(data->get_selectedObject().Get(), b.Get());
    EXPECT_EQ(system->get_baseEventDataCache().Get(), system->get_baseEventDataCache().Get());
}

TEST_F(EventSystemTest, ASelectHandlerThatSelectsAgainIsRefusedAndTheFirstSelectionStays)
{
    Ref<EventSystem> system = MakeSystem("system");
    Ref<ManagedGameObject> a = MakeHandlerObject("a");
    Ref<ManagedGameObject> b = MakeHandlerObject("b");
    RecordingHandler::OnSelectHook() = [](RecordingHandler* handler)
    {
        if (handler->Name() == "a")
            EventSystem::get_current()->SetSelectedGameObject(ManagedGameObject::Find(managed::String::Create("b").Get()).Get());
    };
    LogCapture log;
    system->SetSelectedGameObject(a.Get());
    EXPECT_EQ(system->get_currentSelectedGameObject().Get(), a.Get());
    EXPECT_EQ(Events(), (std::vector<std::string>{"a:select"}));
    std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    const std::string expected = "Selection of '" + std::string(managed::String::ToUTF8(b->ToString().Get()).c_str()) +
                                 "' refused: a selection change is already under way.";
    EXPECT_EQ(entries[0].message.substr(0, expected.size()), expected);
    EXPECT_FALSE(system->get_alreadySelecting());
}
} // namespace
