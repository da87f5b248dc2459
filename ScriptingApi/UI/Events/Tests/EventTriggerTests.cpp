/*
 * Checks how an EventTrigger turns dispatched events into calls on its entry list. Tests build
 * entries from a kind and a plain function, send events through ExecuteEvents as a real dispatch
 * would, and read the order of calls from a shared list. A RecordingHandler on a parent object
 * shows whether an event got past the trigger.
 */
#include <string>
#include <vector>

#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/UI/Events/EventTrigger.h"
#include "ScriptingApi/UI/Events/ExecuteEvents.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"

namespace
{
using managed::Ref;
using uitest::RecordingHandler;
using namespace VeltoEngine::UIEvents;
using ManagedGameObject = VeltoEngine::GameObject;
using TriggerCallback = VeltoEngine::Events::EventCallback<BaseEventData*>;

// The callbacks are plain function pointers and cannot carry a reference to the fixture, so they
// write to this shared list, which SetUp empties.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}

class EventTriggerTest : public uitest::UIToolkitTest
{
protected:
    void SetUp() override
    {
        UIToolkitTest::SetUp();
        Calls().clear();
        RecordingHandler::Events().clear();
    }
    Ref<EventTrigger> AddTrigger(GameObject& gameObject)
    {
        return Shell<EventTrigger>(&AddScript(gameObject, EventTrigger::StaticClass()));
    }
    // A null call leaves the entry with its own callback object but no listener, which differs
    // from the null callback tested below.
    static Ref<EventTriggerEntry> Entry(EventTriggerType id, void (*call)(BaseEventData*))
    {
        Ref<EventTriggerEntry> entry = managed::New<EventTriggerEntry>();
        entry->eventID = id;
        if (call)
            entry->callback->AddListener(TriggerCallback::Create(call).Get());
        return entry;
    }
};

TEST_F(EventTriggerTest, TheKindsAreNumberedInHandlerTableOrderAndANewEntryIsAClick)
{
    // The numbers are written out so that a kind inserted in the middle, which would shift those
    // after it, is noticed: UpdateSelected must stay 11, right after Scroll at 10.
    const struct
    {
        EventTriggerType kind;
        int32_t number;
    } cases[] = {{EventTriggerType::PointerEnter, 0},    {EventTriggerType::PointerClick, 4}, {EventTriggerType::Scroll, 10},
                 {EventTriggerType::UpdateSelected, 11}, {EventTriggerType::Move, 14},        {EventTriggerType::Cancel, 16}};
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<int32_t>(c.kind), c.number);
    Ref<EventTriggerEntry> entry = managed::New<EventTriggerEntry>();
    EXPECT_EQ(entry->eventID, EventTriggerType::PointerClick);
    EXPECT_TRUE(entry->callback);
}

TEST_F(EventTriggerTest, EveryEntryOfTheKindRunsInListOrderAndNullCallbacksAreSkipped)
{
    GameObject& gameObject = MakeUIObject("trigger");
    Ref<EventTrigger> trigger = AddTrigger(gameObject);
    Ref<EventTrigger::EntryList> entries = trigger->get_triggers();
    entries->Add(Entry(EventTriggerType::PointerClick, [](BaseEventData*) { Calls().push_back("first"); }));
    entries->Add(Entry(EventTriggerType::PointerDown, [](BaseEventData*) { Calls().push_back("down"); }));
    // Right kind but no callback, placed between the two click entries: the loop has to step over
    // it and go on to reach "second".
    Ref<EventTriggerEntry> empty = Entry(EventTriggerType::PointerClick, nullptr);
    empty->callback = nullptr;
    entries->Add(empty);
    entries->Add(
        Entry(EventTriggerType::PointerClick, [](BaseEventData* data) { Calls().push_back(data->get_used() ? "second used" : "second"); }));
    Ref<PointerEventData> data = managed::New<PointerEventData>(nullptr);
    EXPECT_TRUE(ExecuteEvents::Execute<IPointerClickHandler>(Shell<ManagedGameObject>(&gameObject).Get(), data.Get(),
                                                             ExecuteEvents::get_pointerClickHandler().Get()));
    // "down" is missing because its kind differs, and "second" rather than "second used" shows
    // that running the first entry did not mark the record used.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(data->get_used());
}

TEST_F(EventTriggerTest, ATriggerWithoutEntriesStillTakesEveryEventFromHandlersAboveIt)
{
    GameObject& parent = MakeUIObject("parent");
    GameObject& child = MakeUIObject("child", &parent);
    AddScript(parent, RecordingHandler::StaticClass());
    Ref<EventTrigger> trigger = AddTrigger(child);
    // Reads the field itself, because the list is created on demand and the getter could create
    // it.
    ASSERT_FALSE(trigger->m_Delegates);
    Ref<ManagedGameObject> root = Shell<ManagedGameObject>(&child);
    Ref<PointerEventData> data = managed::New<PointerEventData>(nullptr);
    Ref<ManagedGameObject> pressed =
        ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(root.Get(), data.Get(), ExecuteEvents::get_pointerDownHandler().Get());
    // The walk starts at the child and stops there, since the trigger counts as a handler even
    // with nothing to call.
    EXPECT_EQ(pressed.Get(), root.Get());
    EXPECT_EQ(ExecuteEvents::GetEventHandler<IDragHandler>(root.Get()).Get(), root.Get());
    EXPECT_EQ(ExecuteEvents::GetEventHandler<IDropHandler>(root.Get()).Get(), root.Get());
    EXPECT_EQ(ExecuteEvents::GetEventHandler<IScrollHandler>(root.Get()).Get(), root.Get());
    Ref<AxisEventData> axis = managed::New<AxisEventData>(nullptr);
    EXPECT_TRUE(ExecuteEvents::Execute<IMoveHandler>(root.Get(), axis.Get(), ExecuteEvents::get_moveHandler().Get()));
    EXPECT_TRUE(RecordingHandler::Events().empty());
    // The dispatch above created the empty list; get_triggers has not been called yet in this
    // test.
    ASSERT_TRUE(trigger->m_Delegates);
    EXPECT_EQ(trigger->get_triggers()->GetCount(), 0);
}
} // namespace
