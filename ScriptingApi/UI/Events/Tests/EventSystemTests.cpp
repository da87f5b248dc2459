/*
 * Drives the event system through engine objects and managed shells to pin down three behaviours:
 * which system is current, how a selection change notifies handlers, and how raycast hits are
 * ordered. Selection tests attach RecordingHandler scripts and compare the strings these append to
 * one shared list. The comparer tests call RaycastComparer directly on hand-filled results, with
 * and without sorting layers set in the tag manager. The last test runs RaycastAll over fixed
 * raycasters, so registration, collection and ordering are checked together.
 */
#include <cmath>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/LayoutAudit.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TagManager.h"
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

// The recorder's event list and select hook are shared by all its instances and outlive a test, so
// both are reset before each one. The Make helpers attach the script to a new engine object and
// hand back its managed shell; tests rely on the component being enabled at once.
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
        // The hook goes before the base tears down, so a select message sent during that teardown
        // would find no hook from this test.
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
        // The audit writes its findings into problems, and the class name is printed with them, so
        // one run reports each class that disagrees with its description.
        EXPECT_TRUE(managed::AuditClassLayout(klass, &problems)) << klass->GetFullName().c_str() << ": " << problems.c_str();
    }
}

TEST_F(EventSystemTest, TheFirstEnabledSystemIsCurrentUntilAnotherIsMadeCurrent)
{
    // Precondition for the rest: a current system left over from elsewhere would make "first" not
    // the first.
    ASSERT_FALSE(EventSystem::get_current());
    Ref<EventSystem> first = MakeSystem("first");
    Ref<EventSystem> second = MakeSystem("second");
    EXPECT_EQ(EventSystem::get_current().Get(), first.Get());
    EventSystem::set_current(second.Get());
    EXPECT_EQ(EventSystem::get_current().Get(), second.Get());
    // A system that is not enabled is not made current.
    second->set_enabled(false);
    // Disabling the current system hands the role back to the one that is still enabled.
    EXPECT_EQ(EventSystem::get_current().Get(), first.Get());
    EventSystem::set_current(second.Get());
    // The refused call leaves the current system as it was; it does not clear it.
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
    // Each step starts from the selection the previous one left. Selecting a twice gives
    // "a:select" and then nothing; moving to b gives "a:deselect" before "b:select"; selecting
    // null sends just the deselect, and a second null is silent.
    const struct
    {
        ManagedGameObject* select;
        std::vector<std::string> events;
    } steps[] = {{a.Get(), {"a:select"}}, {a.Get(), {}}, {b.Get(), {"a:deselect", "b:select"}}, {nullptr, {"b:deselect"}}, {nullptr, {}}};
    int step = 0;
    for (const auto& s : steps)
    {
        SCOPED_TRACE(step++);
        // Without the clear, step 2 would compare against the messages of steps 0 and 1 as well.
        Events().clear();
        system->SetSelectedGameObject(s.select);
        EXPECT_EQ(Events(), s.events);
        EXPECT_EQ(system->get_currentSelectedGameObject().Get(), s.select);
        // The flag must be down again after the call, including when nothing changed, or the next
        // selection would be refused.
        EXPECT_FALSE(system->get_alreadySelecting());
    }
    // Through a record: the record's selected object is the system's.
    Ref<BaseEventData> data = managed::New<BaseEventData>(system.Get());
    // The last step left nothing selected, so reading b back proves that this call set it.
    data->set_selectedObject(b.Get());
    EXPECT_EQ(data->get_selectedObject().Get(), b.Get());
    // Two calls give the same object: the system keeps one record and does not build a new one per
    // request.
    EXPECT_EQ(system->get_baseEventDataCache().Get(), system->get_baseEventDataCache().Get());
}

TEST_F(EventSystemTest, ASelectHandlerThatSelectsAgainIsRefusedAndTheFirstSelectionStays)
{
    Ref<EventSystem> system = MakeSystem("system");
    Ref<ManagedGameObject> a = MakeHandlerObject("a");
    Ref<ManagedGameObject> b = MakeHandlerObject("b");
    // Runs inside a's select message, while the outer change is still under way. The lambda
    // captures nothing, so it reaches the system through get_current and finds b by name.
    RecordingHandler::OnSelectHook() = [](RecordingHandler* handler)
    {
        if (handler->Name() == "a")
            EventSystem::get_current()->SetSelectedGameObject(ManagedGameObject::Find(managed::String::Create("b").Get()).Get());
    };
    LogCapture log;
    system->SetSelectedGameObject(a.Get());
    EXPECT_EQ(system->get_currentSelectedGameObject().Get(), a.Get());
    // Neither "a:deselect" nor "b:select" appears: the nested call is turned away before it sends
    // any message.
    EXPECT_EQ(Events(), (std::vector<std::string>{"a:select"}));
    std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    const std::string expected = "Selection of '" + std::string(managed::String::ToUTF8(b->ToString().Get()).c_str()) +
                                 "' refused: a selection change is already under way.";
    // Compares just the beginning of the message, so text that follows the sentence does not
    // matter.
    EXPECT_EQ(entries[0].message.substr(0, expected.size()), expected);
    EXPECT_FALSE(system->get_alreadySelecting());
}
} // namespace

namespace
{
using uitest::FixedRaycaster;

TEST_F(EventSystemTest, TheRaycastComparerOrdersOneRaycastersResults)
{
    // lhs and rhs from the same (absent) raycaster; negative: lhs first.
    struct Fields
    {
        int32_t sortingLayer, sortingOrder, depth;
        float distance, index;
    };
    const float nan = std::nanf("");
    // Rows make later criteria favour the other side, to show which one decides. In the first,
    // order 2 beats 1 although lhs has lower depth, distance 9 against 1 and the higher index. In
    // the NaN row rhs wins although lhs has the lower index. In the last, layers 1 and 2 rank
    // alike, so index 0 beats 1.
    const struct
    {
        const char* name;
        Fields lhs, rhs;
        int32_t expected;
    } cases[] = {
        {"higher sorting order first", {0, 2, 0, 9, 1}, {0, 1, 5, 1, 0}, -1},
        {"higher depth first", {0, 0, 3, 9, 1}, {0, 0, 4, 1, 0}, 1},
        {"nearer first", {0, 0, 0, 1, 1}, {0, 0, 0, 2, 0}, -1},
        {"NaN distance first", {0, 0, 0, 5, 0}, {0, 0, 0, nan, 1}, 1},
        {"lower index first", {0, 0, 0, 1, 0}, {0, 0, 0, 1, 1}, -1},
        {"same everything", {0, 0, 0, 1, 1}, {0, 0, 0, 1, 1}, 0},
        {"layers of equal value fall through", {1, 0, 0, 1, 0}, {2, 0, 0, 1, 1}, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RaycastResult lhs, rhs;
        lhs.sortingLayer = c.lhs.sortingLayer, lhs.sortingOrder = c.lhs.sortingOrder, lhs.depth = c.lhs.depth;
        lhs.distance = c.lhs.distance, lhs.index = c.lhs.index;
        rhs.sortingLayer = c.rhs.sortingLayer, rhs.sortingOrder = c.rhs.sortingOrder, rhs.depth = c.rhs.depth;
        rhs.distance = c.rhs.distance, rhs.index = c.rhs.index;
        EXPECT_EQ(EventSystem::RaycastComparer(lhs, rhs), c.expected);
        // Swapping the arguments must flip the sign, and a tie must stay 0; a sort needs that
        // symmetry to give a consistent order.
        EXPECT_EQ(EventSystem::RaycastComparer(rhs, lhs), -c.expected);
    }
}

// A sorting layer's value is its place in the engine's sorting layers: the
// greater value comes first whatever the sorting order; a layer the tag
// manager does not know has the default layer's value.
TEST_F(EventSystemTest, TheRaycastComparerPutsTheEnginesLaterSortingLayerFirst)
{
    TagManager* made = nullptr;
    TagManager* tags = GetTagManager();
    // A tag manager made here is remembered in made, so that the end of the test deletes that one
    // and leaves an existing one alone.
    if (tags == nullptr)
        tags = made = CreateObjectFromCode<TagManager>();
    // A copy, not a reference, because the list is replaced below and has to be put back.
    const dynamic_array<TagManager::SortingLayerEntry> kept(tags->GetSortingLayers());
    // List position gives the rank, not the id. Default sits in the middle so that one layer ranks
    // below it and one above.
    dynamic_array<TagManager::SortingLayerEntry> layers(kMemTempAlloc);
    layers.push_back({core::string("Back"), 11});
    layers.push_back({core::string("Default"), 0});
    layers.push_back({core::string("Front"), 22});
    tags->SetSortingLayers(layers);
    // The first three rows give the losing layer order 9, so a comparer that looked at the order
    // first would fail them. Layer 33 is not in the list and ties with default, which leaves order
    // 0 to lose against 9.
    const struct
    {
        int32_t lhsLayer, lhsOrder, rhsLayer, rhsOrder, expected;
    } cases[] = {
        {22, 0, 0, 9, -1},  // front before default
        {11, 9, 0, 0, 1},   // default before back
        {22, 0, 11, 9, -1}, // front before back
        {33, 0, 0, 9, 1},   // unknown and default alike: the order decides
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.lhsLayer) + " against " + std::to_string(c.rhsLayer));
        RaycastResult lhs, rhs;
        lhs.sortingLayer = c.lhsLayer, lhs.sortingOrder = c.lhsOrder;
        rhs.sortingLayer = c.rhsLayer, rhs.sortingOrder = c.rhsOrder;
        EXPECT_EQ(EventSystem::RaycastComparer(lhs, rhs), c.expected);
        EXPECT_EQ(EventSystem::RaycastComparer(rhs, lhs), -c.expected);
    }
    // Restored before a possible delete, since tags may be the same object as made.
    tags->SetSortingLayers(kept);
    if (made != nullptr)
        Object::DeleteInstance(made);
}

TEST_F(EventSystemTest, RaycastAllAsksEveryActiveRaycasterOnceAndOrdersAcrossThem)
{
    Ref<EventSystem> system = MakeSystem("system");
    Ref<FixedRaycaster> near = Shell<FixedRaycaster>(&AddScript(MakeUIObject("near"), FixedRaycaster::StaticClass()));
    Ref<FixedRaycaster> front = Shell<FixedRaycaster>(&AddScript(MakeUIObject("front"), FixedRaycaster::StaticClass()));
    Ref<FixedRaycaster> off = Shell<FixedRaycaster>(&AddScript(MakeUIObject("off"), FixedRaycaster::StaticClass()));
    // The farther raycaster gets the higher render order, so distance and priority pull in
    // opposite directions.
    near->distance = 1.0f;
    front->distance = 5.0f;
    front->renderOrder = 1;
    off->set_enabled(false);
    // Enable, disable, enable: listed once.
    front->set_enabled(false);
    front->set_enabled(true);
    // Already enabled at this point, so the call must not add a second listing.
    front->set_enabled(true);
    Ref<RaycasterManager::RaycasterList> raycasters = RaycasterManager::GetRaycasters();
    // Counts near and front; off left the list when it was disabled.
    EXPECT_EQ(raycasters->GetCount(), 2);
    Ref<BaseRaycaster::ResultList> results = managed::New<BaseRaycaster::ResultList>();
    Ref<PointerEventData> data = managed::New<PointerEventData>(system.Get());
    // The same result list is used in both passes. If RaycastAll appended without emptying it, the
    // second pass would find 4 results.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        system->RaycastAll(data.Get(), results.Get());
        ASSERT_EQ(results->GetCount(), 2);
        // Render order 1 beats 0, although this hit is 5 away and the other 1.
        EXPECT_EQ(results->GetItem(0).module.Get(), front.Get());
        EXPECT_EQ(results->GetItem(1).module.Get(), near.Get());
    }
    // The same priorities: the nearer hit first.
    front->renderOrder = 0;
    system->RaycastAll(data.Get(), results.Get());
    ASSERT_EQ(results->GetCount(), 2);
    EXPECT_EQ(results->GetItem(0).module.Get(), near.Get());
    // The newline in the pattern keeps a distance such as 1.5 or 10 from matching.
    EXPECT_NE(managed::String::ToUTF8(results->GetItem(0).ToString().Get()).find("distance: 1\n"), core::string::npos);
}
} // namespace
