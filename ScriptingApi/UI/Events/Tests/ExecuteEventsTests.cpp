/*
 * Checks the dispatch layer: event records, raycast results, and the Execute, ExecuteHierarchy and
 * GetEventHandler calls that choose who receives an event. Tests build small object trees, attach
 * RecordingHandler scripts and compare the recorded strings, so both the receivers and their order
 * are visible. Failure paths are read from the captured log, because a raising handler or an
 * unsuitable record is reported there and does not reach the caller. The last test also checks
 * that repeated dispatches leave the managed heap at the same size.
 */
#include <string>
#include <vector>

#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "ScriptingApi/UI/Events/EventSystem.h"
#include "ScriptingApi/UI/Events/ExecuteEvents.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"

namespace
{
using managed::Ref;
using uitest::RecordingHandler;
using namespace VeltoEngine::UIEvents;
using ManagedGameObject = VeltoEngine::GameObject;

// RecordingHandler keeps its events, its raise target and its hook in shared state, so SetUp
// resets all three; a leftover raise target would make an unrelated test log an error.
class ExecuteEventsTest : public uitest::UIToolkitTest
{
protected:
    void SetUp() override
    {
        UIToolkitTest::SetUp();
        RecordingHandler::Events().clear();
        RecordingHandler::RaiseOn().clear();
        RecordingHandler::OnSelectHook() = nullptr;
    }
    void TearDown() override
    {
        RecordingHandler::OnSelectHook() = nullptr;
        UIToolkitTest::TearDown();
    }

    ::MonoBehaviour& AddHandler(GameObject& gameObject, int32_t label = 0)
    {
        ::MonoBehaviour& native = AddScript(gameObject, RecordingHandler::StaticClass());
        // The label tells apart several handlers on one object: label 1 on "a" records as "a#1",
        // while the default 0 records as plain "a".
        Shell<RecordingHandler>(&native)->label = label;
        return native;
    }
    Ref<ManagedGameObject> Managed(GameObject& gameObject) { return Shell<ManagedGameObject>(&gameObject); }
    Ref<PointerEventData> Pointer() { return managed::New<PointerEventData>(nullptr); }
    static std::vector<std::string>& Events() { return RecordingHandler::Events(); }
};

TEST_F(ExecuteEventsTest, AFreshPointerRecordHoldsItsDefaults)
{
    Ref<PointerEventData> data = Pointer();
    EXPECT_EQ(data->pointerId, -1);
    EXPECT_TRUE(data->useDragThreshold);
    EXPECT_EQ(data->button, PointerEventData::InputButton::Left);
    EXPECT_EQ(data->clickCount, 0);
    ASSERT_TRUE(data->hovered);
    EXPECT_EQ(data->hovered->GetCount(), 0);
    EXPECT_FALSE(data->eligibleForClick);
    EXPECT_FALSE(data->dragging);
    EXPECT_FALSE(data->get_used());
    EXPECT_FALSE(data->get_pointerPress());
    EXPECT_FALSE(data->get_enterEventCamera());
    EXPECT_FALSE(data->IsPointerMoving());
    // One negative component has to count as movement; a check for values above zero would miss
    // it.
    data->delta = {0.0f, -0.5f};
    EXPECT_TRUE(data->IsPointerMoving());
    data->Use();
    EXPECT_TRUE(data->get_used());
    // Reset lowers the used flag, so one record can serve several dispatches.
    data->Reset();
    EXPECT_FALSE(data->get_used());
    Ref<AxisEventData> axis = managed::New<AxisEventData>(nullptr);
    EXPECT_EQ(axis->moveDir, MoveDirection::None);
}

TEST_F(ExecuteEventsTest, TheLastPressChangesOnlyWhenThePressDoes)
{
    Ref<ManagedGameObject> a = Managed(MakeUIObject("a"));
    Ref<ManagedGameObject> b = Managed(MakeUIObject("b"));
    Ref<PointerEventData> data = Pointer();
    // The last press takes the old press just when the press changes. Setting a twice leaves last
    // null; going to b makes it a, and repeating b must not overwrite that a with b; releasing to
    // null makes it b, and a second null keeps it.
    const struct
    {
        ManagedGameObject* press;
        ManagedGameObject* expectedLast;
    } steps[] = {{a.Get(), nullptr}, {a.Get(), nullptr}, {b.Get(), a.Get()}, {b.Get(), a.Get()}, {nullptr, b.Get()}, {nullptr, b.Get()}};
    int step = 0;
    for (const auto& s : steps)
    {
        SCOPED_TRACE(step++);
        data->set_pointerPress(s.press);
        EXPECT_EQ(data->get_pointerPress().Get(), s.press);
        EXPECT_EQ(data->get_lastPress().Get(), s.expectedLast);
    }
}

TEST_F(ExecuteEventsTest, ClearingAResultKeepsItsDisplayAndPointsTheNormalUp)
{
    // Each field that is checked for a reset gets a value different from the cleared one, so a
    // field that Clear forgot would show.
    RaycastResult result;
    result.m_GameObject = Managed(MakeUIObject("hit"));
    result.distance = 4.0f;
    result.index = 2.0f;
    result.depth = 3;
    result.sortingLayer = 5;
    result.sortingOrder = 6;
    result.worldPosition = {1.0f, 2.0f, 3.0f};
    result.worldNormal = {0.0f, 0.0f, -1.0f};
    result.screenPosition = {7.0f, 8.0f};
    result.displayIndex = 2;
    // No raycaster: not valid, so no text.
    EXPECT_FALSE(result.get_isValid());
    EXPECT_EQ(managed::String::ToUTF8(result.ToString().Get()), "");
    result.Clear();
    EXPECT_FALSE(result.get_gameObject());
    EXPECT_EQ(result.distance, 0.0f);
    EXPECT_EQ(result.index, 0.0f);
    EXPECT_EQ(result.depth, 0);
    EXPECT_EQ(result.sortingLayer, 0);
    EXPECT_EQ(result.sortingOrder, 0);
    EXPECT_EQ(result.worldPosition.x + result.worldPosition.y + result.worldPosition.z, 0.0f);
    EXPECT_EQ(result.worldNormal.x, 0.0f);
    // The cleared normal is (0, 1, 0), not the zero vector, so a plain zero fill would not pass.
    EXPECT_EQ(result.worldNormal.y, 1.0f);
    EXPECT_EQ(result.worldNormal.z, 0.0f);
    EXPECT_EQ(result.screenPosition.x + result.screenPosition.y, 0.0f);
    // The display survives the clear: still the 2 set above.
    EXPECT_EQ(result.displayIndex, 2);
}

TEST_F(ExecuteEventsTest, EveryEligibleHandlerOfTheTargetRunsInComponentOrder)
{
    GameObject& target = MakeUIObject("a");
    AddHandler(target, 1);
    ::MonoBehaviour& disabled = AddHandler(target, 2);
    AddHandler(target, 3);
    // The disabled handler is the middle one, so the dispatch must skip it and continue; stopping
    // there would lose "a#3:down".
    disabled.SetEnabled(false);
    Ref<PointerEventData> data = Pointer();
    EXPECT_TRUE(
        ExecuteEvents::Execute<IPointerDownHandler>(Managed(target).Get(), data.Get(), ExecuteEvents::get_pointerDownHandler().Get()));
    EXPECT_EQ(Events(), (std::vector<std::string>{"a#1:down", "a#3:down"}));
    // No handler of that kind: nothing found.
    GameObject& plain = MakeUIObject("plain");
    // A script that does not implement the handler interface must not count as a receiver.
    AddScript(plain, uitest::PlainBehaviour::StaticClass());
    EXPECT_FALSE(
        ExecuteEvents::Execute<IPointerDownHandler>(Managed(plain).Get(), data.Get(), ExecuteEvents::get_pointerDownHandler().Get()));
    // A null target is reported as not handled and raises nothing.
    EXPECT_FALSE(ExecuteEvents::Execute<IPointerDownHandler>(nullptr, data.Get(), ExecuteEvents::get_pointerDownHandler().Get()));
}

TEST_F(ExecuteEventsTest, AHandlerThatRaisesIsLoggedWithItsObjectAndTheNextOneRuns)
{
    GameObject& target = MakeUIObject("a");
    ::MonoBehaviour& first = AddHandler(target, 1);
    AddHandler(target, 2);
    // Matches the name and label form of the first handler, so the second one does not raise.
    RecordingHandler::RaiseOn() = "a#1";
    Ref<PointerEventData> data = Pointer();
    LogCapture log;
    // Still true: the return value says that a handler was found, not that it finished without
    // raising.
    EXPECT_TRUE(
        ExecuteEvents::Execute<IPointerDownHandler>(Managed(target).Get(), data.Get(), ExecuteEvents::get_pointerDownHandler().Get()));
    // The first handler records its event before it raises, which is why "a#1:down" is in the
    // list.
    EXPECT_EQ(Events(), (std::vector<std::string>{"a#1:down", "a#2:down"}));
    std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].message.find("handler refused"), std::string::npos) << entries[0].message;
    // The log entry points to the component that raised, not to its game object, so the two
    // handlers on "a" can be told apart.
    EXPECT_EQ(entries[0].instanceID, first.GetInstanceID());
}

TEST_F(ExecuteEventsTest, TheWrongRecordIsRefusedBeforeAnyHandlerRuns)
{
    GameObject& target = MakeUIObject("a");
    AddHandler(target);
    Ref<AxisEventData> axis = managed::New<AxisEventData>(nullptr);
    LogCapture log;
    // A handler exists, so the call reports true although the record was refused and nothing was
    // recorded.
    EXPECT_TRUE(
        ExecuteEvents::Execute<IPointerDownHandler>(Managed(target).Get(), axis.Get(), ExecuteEvents::get_pointerDownHandler().Get()));
    EXPECT_TRUE(Events().empty());
    std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].message.find("Event data of type VeltoEngine.UIEvents.AxisEventData cannot be used as "
                                      "VeltoEngine.UIEvents.PointerEventData."),
              std::string::npos)
        << entries[0].message;
    // rfind with position 0 is a starts-with test: the result is 0 only if the text begins with
    // that name. A null record thus raises a null reference, not the type message checked above.
    EXPECT_EQ(
        uitest::CallAndCatch([] { ExecuteEvents::ValidateEventData<PointerEventData>(nullptr); }).rfind("System.NullReferenceException", 0),
        0u);
}

TEST_F(ExecuteEventsTest, TheNearestObjectWithAnEligibleHandlerReceivesTheEvent)
{
    // Hierarchy: top > middle > bottom; `handlers` marks who carries one,
    // `disabled` whose one is disabled, `inactive` who is deactivated.
    const struct
    {
        const char* name;
        const char* handlers;
        const char* disabled;
        const char* inactive;
        const char* expected; // the receiver, "" for none
    } cases[] = {
        {"on the root", "tmb", "", "", "b"},
        {"grandparent only", "t", "", "", "t"},
        {"disabled child moves on", "mb", "b", "", "m"},
        {"inactive child moves on", "tb", "", "b", "t"},
        {"inactive chain yields nothing", "tmb", "", "t", ""},
        {"none anywhere", "", "", "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Events().clear();
        // Each case builds its own tree. Objects of earlier cases share the names, which does no
        // harm because the dispatch follows parents and looks up nothing by name.
        GameObject& top = MakeUIObject("t");
        GameObject& middle = MakeUIObject("m", &top);
        GameObject& bottom = MakeUIObject("b", &middle);
        const std::string handlers = c.handlers, disabled = c.disabled, inactive = c.inactive;
        for (auto [letter, object] : {std::pair<char, GameObject*>{'t', &top}, {'m', &middle}, {'b', &bottom}})
        {
            // A handler is added per letter in handlers and stays enabled unless the same letter
            // is in disabled, so a letter in disabled alone has no effect.
            if (handlers.find(letter) != std::string::npos)
                AddHandler(*object).SetEnabled(disabled.find(letter) == std::string::npos);
        }
        Ref<ManagedGameObject> root = Managed(bottom);
        for (auto [letter, object] : {std::pair<char, GameObject*>{'t', &top}, {'m', &middle}, {'b', &bottom}})
        {
            if (inactive.find(letter) != std::string::npos)
                object->Deactivate();
        }
        Ref<PointerEventData> data = Pointer();
        Ref<ManagedGameObject> handler = ExecuteEvents::GetEventHandler<IPointerDownHandler>(root.Get());
        Ref<ManagedGameObject> receiver =
            ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(root.Get(), data.Get(), ExecuteEvents::get_pointerDownHandler().Get());
        const std::string expected = c.expected;
        if (expected.empty())
        {
            EXPECT_FALSE(receiver);
            EXPECT_FALSE(handler);
            EXPECT_TRUE(Events().empty());
        }
        else
        {
            ASSERT_TRUE(receiver);
            EXPECT_EQ(managed::String::ToUTF8(receiver->get_name().Get()), expected);
            // The query and the dispatch must agree on the receiver, since callers may ask first
            // and send later.
            EXPECT_EQ(handler.Get(), receiver.Get());
            EXPECT_EQ(Events(), (std::vector<std::string>{expected + ":down"}));
        }
        // CanHandleEvent looks at the given object and does not climb: with a handler on t alone
        // it is false, although the dispatch finds t.
        EXPECT_EQ(ExecuteEvents::CanHandleEvent<IPointerDownHandler>(root.Get()), expected == "b");
    }
    EXPECT_FALSE(ExecuteEvents::GetEventHandler<IPointerDownHandler>(nullptr));
    EXPECT_FALSE(
        ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(nullptr, Pointer().Get(), ExecuteEvents::get_pointerDownHandler().Get()));
}

TEST_F(ExecuteEventsTest, AHandlerThatDispatchesAgainLeavesTheOuterDispatchCorrect)
{
    // The outer select walks from "inner" up to its parent "outer"; the
    // nested dispatch refills the shared chain with another hierarchy.
    GameObject& outer = MakeUIObject("outer");
    GameObject& inner = MakeUIObject("inner", &outer);
    AddHandler(outer);
    // The second tree also has its handler on the parent, so the nested dispatch has to fill and
    // walk the chain too.
    GameObject& otherTop = MakeUIObject("otherTop");
    GameObject& other = MakeUIObject("other", &otherTop);
    AddHandler(otherTop);
    // Static because the hook captures nothing. It is a raw pointer; the local Ref nested holds
    // the object while the hook can run.
    static ManagedGameObject* s_Nested = nullptr;
    Ref<ManagedGameObject> nested = Managed(other);
    s_Nested = nested.Get();
    RecordingHandler::OnSelectHook() = [](RecordingHandler* handler)
    {
        // Keeps the nested dispatch to the select that reaches "outer".
        if (handler->Name() != "outer")
            return;
        Ref<PointerEventData> data = managed::New<PointerEventData>(nullptr);
        ExecuteEvents::ExecuteHierarchy<IPointerClickHandler>(s_Nested, data.Get(), ExecuteEvents::get_pointerClickHandler().Get());
    };
    Ref<BaseEventData> data = managed::New<BaseEventData>(nullptr);
    Ref<ManagedGameObject> receiver =
        ExecuteEvents::ExecuteHierarchy<ISelectHandler>(Managed(inner).Get(), data.Get(), ExecuteEvents::get_selectHandler().Get());
    ASSERT_TRUE(receiver);
    EXPECT_EQ(managed::String::ToUTF8(receiver->get_name().Get()), "outer");
    // The outer select is recorded first and the click follows from inside its hook. The receiver
    // is still "outer", so refilling the chain did not disturb the walk in progress.
    EXPECT_EQ(Events(), (std::vector<std::string>{"outer:select", "otherTop:click"}));
    s_Nested = nullptr;
}

TEST_F(ExecuteEventsTest, TheHandlerTableHoldsSeventeenDistinctEntriesAndThePoolsAreReused)
{
    const std::vector<managed::Object*> entries = {
        ExecuteEvents::get_pointerEnterHandler().GetObject(), ExecuteEvents::get_pointerExitHandler().GetObject(),
        ExecuteEvents::get_pointerDownHandler().GetObject(),  ExecuteEvents::get_pointerUpHandler().GetObject(),
        ExecuteEvents::get_pointerClickHandler().GetObject(), ExecuteEvents::get_initializePotentialDragHandler().GetObject(),
        ExecuteEvents::get_beginDragHandler().GetObject(),    ExecuteEvents::get_dragHandler().GetObject(),
        ExecuteEvents::get_endDragHandler().GetObject(),      ExecuteEvents::get_dropHandler().GetObject(),
        ExecuteEvents::get_scrollHandler().GetObject(),       ExecuteEvents::get_updateSelectedHandler().GetObject(),
        ExecuteEvents::get_selectHandler().GetObject(),       ExecuteEvents::get_deselectHandler().GetObject(),
        ExecuteEvents::get_moveHandler().GetObject(),         ExecuteEvents::get_submitHandler().GetObject(),
        ExecuteEvents::get_cancelHandler().GetObject()};
    // Compares each entry with those before it, 17 * 16 / 2 = 136 pairs, so two getters that
    // return the same table slot are caught and named by index.
    for (size_t i = 0; i < entries.size(); ++i)
    {
        ASSERT_NE(entries[i], nullptr) << i;
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(entries[i], entries[j]) << i << " " << j;
    }
    // The shared chain starts with room for 30 transforms, and the dispatches so far in this test
    // have not made it grow.
    EXPECT_EQ(ExecuteEvents::InternalTransformList()->GetCapacity(), 30);

    GameObject& top = MakeUIObject("top");
    GameObject& child = MakeUIObject("child", &top);
    AddHandler(top);
    Ref<ManagedGameObject> root = Managed(child);
    Ref<PointerEventData> data = Pointer();
    // Fetched once outside the loops, so the measured part contains the dispatch alone.
    Ref<EventFunction<IPointerClickHandler>> click = ExecuteEvents::get_pointerClickHandler();
    // Warm-up: whatever the first dispatches create and keep, such as pooled lists, exists before
    // the live count is taken.
    for (int i = 0; i < 10; ++i)
        ExecuteEvents::ExecuteHierarchy<IPointerClickHandler>(root.Get(), data.Get(), click.Get());
    Events().clear();
    // An object kept alive by each dispatch would raise this count by 1000 over the loop.
    const size_t live = managed::ObjectHeap::GetLiveObjectCount();
    for (int i = 0; i < 1000; ++i)
        ExecuteEvents::ExecuteHierarchy<IPointerClickHandler>(root.Get(), data.Get(), click.Get());
    EXPECT_EQ(managed::ObjectHeap::GetLiveObjectCount(), live);
    // Shows that the measured dispatches did reach the handler, once each; an unchanged heap would
    // prove little if nothing had run.
    EXPECT_EQ(Events().size(), 1000u);
}
} // namespace
