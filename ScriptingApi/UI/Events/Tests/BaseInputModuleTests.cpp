/*
 * Checks the input-module base class and the pointer module by calling their steps directly on
 * probe subclasses, without running frames. Hover handlers write to one shared list of strings and
 * event triggers to a second one; both outlive a single test, so the fixtures empty them in SetUp
 * and tests empty them again between steps. Functions that need no state are driven from tables of
 * cases. The stateful ones get one pointer record passed through several calls, because what an
 * earlier call left in the record decides what the next call sends.
 */
#include <string>
#include <vector>

#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/SystemInfo.h"
#include "ScriptingApi/UI/Events/BaseInputModule.h"
#include "ScriptingApi/UI/Events/EventTrigger.h"
#include "ScriptingApi/UI/Events/PointerInputModule.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"

namespace
{
using managed::Ref;
using uitest::HoverRecorder;
using uitest::ProbeInputModule;
using uitest::RecordingHandler;
using uitest::ScriptedInput;
using namespace VeltoEngine::UIEvents;
using ManagedGameObject = VeltoEngine::GameObject;

class BaseInputModuleTest : public uitest::UIToolkitTest
{
protected:
    // The base set-up runs first; the clearing is needed because the event list is reached through
    // a static call and would otherwise carry notes over from the test before.
    void SetUp() override
    {
        UIToolkitTest::SetUp();
        RecordingHandler::Events().clear();
    }
    // Tests call this repeatedly for one object and compare the raw pointers, so they rely on a
    // native object giving the same managed shell each time.
    Ref<ManagedGameObject> Managed(GameObject& gameObject) { return Shell<ManagedGameObject>(&gameObject); }
    // Gives the new object a recorder that notes pointer enter and exit as "name:enter" and
    // "name:exit". The name is therefore part of what the tests compare, and objects in one test
    // need different names.
    GameObject& Hovering(const char* name, GameObject* parent = nullptr)
    {
        GameObject& gameObject = MakeUIObject(name, parent);
        AddScript(gameObject, HoverRecorder::StaticClass());
        return gameObject;
    }
    Ref<ProbeInputModule> AddModule(GameObject& gameObject)
    {
        return Shell<ProbeInputModule>(&AddScript(gameObject, ProbeInputModule::StaticClass()));
    }
    static std::vector<std::string>& Events() { return RecordingHandler::Events(); }
};

// The dead zone applies to the length of the vector, not to each axis. (0.5, -0.5) has length
// 0.707 and gives Down although both axes are below 0.6, while (-0.42, 0.42) has length 0.594 and
// gives None. A vector of exactly 0.6 is already outside. On equal axes the vertical one wins, so
// (0.5, 0.5) is Up.
TEST_F(BaseInputModuleTest, TheMoveDirectionIsNoneInsideTheDeadZoneAndOtherwiseFollowsTheLargerAxis)
{
    const struct
    {
        float x, y;
        MoveDirection expected;
    } cases[] = {
        {0.0f, 0.0f, MoveDirection::None},   {0.5f, 0.3f, MoveDirection::None},  {-0.42f, 0.42f, MoveDirection::None},
        {0.6f, 0.0f, MoveDirection::Right},  {-0.7f, 0.2f, MoveDirection::Left}, {0.3f, 0.7f, MoveDirection::Up},
        {0.5f, -0.5f, MoveDirection::Down},  {0.5f, 0.5f, MoveDirection::Up},    {0.0f, -1.0f, MoveDirection::Down},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BaseInputModule::DetermineMoveDirection(c.x, c.y), c.expected) << c.x << ", " << c.y;
    // The same vector under two explicit dead zones: its length 0.5 is outside 0.4 but inside 0.6.
    EXPECT_EQ(BaseInputModule::DetermineMoveDirection(0.5f, 0.0f, 0.4f), MoveDirection::Right);
    EXPECT_EQ(BaseInputModule::DetermineMoveDirection(0.5f, 0.0f, 0.6f), MoveDirection::None);
}

TEST_F(BaseInputModuleTest, TheNavigationRecordsAreReusedAndResetOnEveryRequest)
{
    GameObject& host = MakeUIObject("module");
    Ref<ProbeInputModule> module = AddModule(host);
    Ref<AxisEventData> axis = module->GetAxisEventData(1.0f, 0.0f, 0.6f);
    EXPECT_EQ(axis->moveDir, MoveDirection::Right);
    // Marks the record as used, so that the next request has something to reset.
    axis->Use();
    Ref<AxisEventData> again = module->GetAxisEventData(0.3f, 0.2f, 0.6f);
    // Both references name one object. A caller that keeps a record across requests sees its
    // contents replaced, so `axis` now reads None as well.
    EXPECT_EQ(again.Get(), axis.Get());
    EXPECT_FALSE(again->get_used());
    EXPECT_EQ(again->moveDir, MoveDirection::None);
    // The raw vector is stored even when its length falls inside the dead zone and the direction
    // is None.
    EXPECT_EQ(again->moveVector.x, 0.3f);
    EXPECT_EQ(again->moveVector.y, 0.2f);
    Ref<BaseEventData> base = module->GetBaseEventData();
    base->Use();
    // This second request is also what clears the used flag, so it has to come before the check on
    // `base` below.
    EXPECT_EQ(module->GetBaseEventData().Get(), base.Get());
    EXPECT_FALSE(base->get_used());
    EXPECT_FALSE(module->IsPointerOverGameObject(-1));
    EXPECT_TRUE(module->IsModuleSupported());
    EXPECT_TRUE(module->ShouldActivateModule());
    // Being enabled is part of the base class's answer; the same module said yes just before.
    module->set_enabled(false);
    EXPECT_FALSE(module->ShouldActivateModule());
}

// An empty list and a list without any object both give a result whose object is null, so callers
// can test the object alone.
TEST_F(BaseInputModuleTest, TheFirstRaycastIsTheFirstWithAnObjectOrAnEmptyResult)
{
    Ref<BaseRaycaster::ResultList> candidates = managed::New<BaseRaycaster::ResultList>();
    EXPECT_FALSE(BaseInputModule::FindFirstRaycast(candidates.Get()).m_GameObject);
    // This entry has a distance but no object. It stays at the head of the list for the last
    // search too, which has to step over it.
    RaycastResult empty{};
    empty.distance = 1.0f;
    candidates->Add(empty);
    EXPECT_FALSE(BaseInputModule::FindFirstRaycast(candidates.Get()).m_GameObject);
    RaycastResult first{};
    first.m_GameObject = Managed(MakeUIObject("first"));
    first.distance = 2.0f;
    RaycastResult second{};
    second.m_GameObject = Managed(MakeUIObject("second"));
    candidates->Add(first);
    candidates->Add(second);
    // List order decides between the two entries with objects, and the whole entry is returned, as
    // the distance 2.0 shows.
    const RaycastResult found = BaseInputModule::FindFirstRaycast(candidates.Get());
    EXPECT_EQ(found.m_GameObject.Get(), first.m_GameObject.Get());
    EXPECT_EQ(found.distance, 2.0f);
}

// An object counts as its own ancestor: a1 with its parent a gives a, in either argument order,
// and b with itself gives b. Objects in separate trees, or a null on either side, give null.
TEST_F(BaseInputModuleTest, TheCommonRootIsTheNearestSharedAncestorOrNull)
{
    GameObject& root = MakeUIObject("root");
    GameObject& a = MakeUIObject("a", &root);
    GameObject& a1 = MakeUIObject("a1", &a);
    GameObject& b = MakeUIObject("b", &root);
    GameObject& other = MakeUIObject("other");
    const struct
    {
        GameObject* g1;
        GameObject* g2;
        GameObject* expected;
    } cases[] = {
        {&a, &b, &root}, {&a1, &b, &root}, {&a1, &a, &a}, {&a, &a1, &a}, {&b, &b, &b},
        {&a, &other, nullptr}, {&a, nullptr, nullptr}, {nullptr, &b, nullptr},
    };
    for (const auto& c : cases)
    {
        // Managed takes a reference, so a null table entry becomes an empty Ref instead of being
        // dereferenced.
        Ref<ManagedGameObject> g1 = c.g1 ? Managed(*c.g1) : Ref<ManagedGameObject>();
        Ref<ManagedGameObject> g2 = c.g2 ? Managed(*c.g2) : Ref<ManagedGameObject>();
        Ref<ManagedGameObject> found = BaseInputModule::FindCommonRoot(g1.Get(), g2.Get());
        if (c.expected)
            EXPECT_EQ(found.Get(), Managed(*c.expected).Get());
        else
            EXPECT_FALSE(found);
    }
}

// The record carries the state between calls: `pointerEnter` is the last target and `hovered` is
// the list of objects that have been entered and not yet left.
TEST_F(BaseInputModuleTest, MovingFromAChildToItsSiblingSendsExitAndEnterOnlyBelowTheCommonParent)
{
    GameObject& host = MakeUIObject("module");
    Ref<ProbeInputModule> module = AddModule(host);
    GameObject& root = Hovering("root");
    GameObject& a = Hovering("a", &root);
    GameObject& b = Hovering("b", &root);
    Ref<PointerEventData> data = managed::New<PointerEventData>(nullptr);

    // A first enter climbs from the target to the top of its tree, so the child is told before the
    // parent.
    module->HandlePointerExitAndEnter(data.Get(), Managed(a).Get());
    EXPECT_EQ(Events(), (std::vector<std::string>{"a:enter", "root:enter"}));
    EXPECT_EQ(data->pointerEnter.Get(), Managed(a).Get());

    Events().clear();
    // The target equals `pointerEnter`, so nothing is sent, not even to the parent.
    module->HandlePointerExitAndEnter(data.Get(), Managed(a).Get());
    EXPECT_TRUE(Events().empty());

    // The common root of a and b is root, so the exit walk stops below it and so does the enter
    // walk. root stays hovered and gets no second enter.
    module->HandlePointerExitAndEnter(data.Get(), Managed(b).Get());
    EXPECT_EQ(Events(), (std::vector<std::string>{"a:exit", "b:enter"}));
    EXPECT_EQ(data->pointerEnter.Get(), Managed(b).Get());
    // The list went from a, root to root when a left, and then to root, b.
    ASSERT_EQ(data->hovered->GetCount(), 2);
    EXPECT_EQ(data->hovered->GetItem(0).Get(), Managed(root).Get());
    EXPECT_EQ(data->hovered->GetItem(1).Get(), Managed(b).Get());

    Events().clear();
    // A null target leaves everything. The exits follow the order of the hovered list, root before
    // b, and not the child-first order of the enters.
    module->HandlePointerExitAndEnter(data.Get(), nullptr);
    EXPECT_EQ(Events(), (std::vector<std::string>{"root:exit", "b:exit"}));
    EXPECT_FALSE(data->pointerEnter);
    EXPECT_EQ(data->hovered->GetCount(), 0);
}

TEST_F(BaseInputModuleTest, TheInputSourceIsTheOverrideOrTheObjectsPlainBaseInput)
{
    GameObject& host = MakeUIObject("module");
    Ref<ProbeInputModule> module = AddModule(host);
    // A subclass ahead of the plain source is not taken as the default.
    Ref<ScriptedInput> scripted = Shell<ScriptedInput>(&AddScript(host, ScriptedInput::StaticClass()));
    // Added after the scripted source, so taking the first component that is some kind of
    // BaseInput would pick the wrong one.
    Ref<BaseInput> plain = Shell<BaseInput>(&AddScript(host, BaseInput::StaticClass()));
    EXPECT_EQ(module->get_input().Get(), plain.Get());
    // Asked twice, because the answer must stay the same once the default has been found.
    EXPECT_EQ(module->get_input().Get(), plain.Get());

    scripted->mousePosition = {12.0f, 34.0f};
    // The override takes effect at once, although the default was already resolved above.
    module->set_inputOverride(scripted.Get());
    EXPECT_EQ(module->get_input().Get(), scripted.Get());
    EXPECT_EQ(module->get_input()->get_mousePosition().x, 12.0f);
    // Null removes the override and the module returns to the plain input on its object.
    module->set_inputOverride(nullptr);
    EXPECT_EQ(module->get_input().Get(), plain.Get());
}


TEST_F(BaseInputModuleTest, WithoutAPlainInputTheModuleAddsOneToItsObjectOnce)
{
    GameObject& host = MakeUIObject("module");
    Ref<ProbeInputModule> module = AddModule(host);
    // A subclass on the object is somebody's override, not the default.
    Ref<ScriptedInput> scripted = Shell<ScriptedInput>(&AddScript(host, ScriptedInput::StaticClass()));
    // Counted after the module and the scripted input were added, so the growth below comes from
    // the getter alone.
    const size_t before = host.GetComponentCount();

    Ref<BaseInput> input = module->get_input();
    ASSERT_TRUE(input);
    EXPECT_NE(input.Get(), scripted.Get());
    // The exact class is compared because a subclass would also fit in a Ref<BaseInput>.
    EXPECT_EQ(input->GetClass(), BaseInput::StaticClass());
    ASSERT_EQ(host.GetComponentCount(), before + 1);
    // Indices start at 0, so the old count is the index of the component that was appended.
    EXPECT_EQ(Shell<BaseInput>(&host.GetComponentAtIndex(before)).Get(), input.Get());
    EXPECT_TRUE(input->IsActive());
    // A second request must return the component added by the first one and leave the count alone.
    EXPECT_EQ(module->get_input().Get(), input.Get());
    EXPECT_EQ(host.GetComponentCount(), before + 1);
}

TEST(PointerInputModuleDragStart, ADragStartsOnceThePointerMovedByTheThreshold)
{
    // Offsets from the press point with a threshold of 10. The distance is straight-line and
    // reaching the threshold is enough: (6, 8) is exactly 10 and starts, (6, 7.9) is about 9.92
    // and does not. Without the threshold even a zero offset starts a drag.
    const struct
    {
        float x, y;
        bool useThreshold;
        bool expected;
    } cases[] = {
        {9.0f, 0.0f, true, false}, {10.0f, 0.0f, true, true},  {6.0f, 8.0f, true, true},
        {6.0f, 7.9f, true, false}, {0.0f, -10.0f, true, true}, {1.0f, 0.0f, false, true},
        {0.0f, 0.0f, false, true}, {0.0f, 0.0f, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PointerInputModule::ShouldStartDrag({100.0f, 100.0f}, {100.0f + c.x, 100.0f + c.y}, 10.0f, c.useThreshold), c.expected)
            << c.x << ", " << c.y << (c.useThreshold ? " with threshold" : " without threshold");
}

using uitest::ProbePointerModule;

// The trigger callbacks are plain function pointers that cannot capture a fixture, so their notes
// go to a list they can reach from anywhere.
std::vector<std::string>& TriggerCalls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}

class PointerInputModuleTest : public BaseInputModuleTest
{
protected:
    void SetUp() override
    {
        BaseInputModuleTest::SetUp();
        TriggerCalls().clear();
    }
    // An event trigger noting begin-drag, drag and up as "name:kind".
    Ref<ManagedGameObject> Target(const char* name)
    {
        GameObject& gameObject = MakeUIObject(name);
        Ref<EventTrigger> trigger = Shell<EventTrigger>(&AddScript(gameObject, EventTrigger::StaticClass()));
        // The lambdas capture nothing, which is what lets them convert to the function pointer
        // type of `call`.
        const struct
        {
            EventTriggerType kind;
            void (*call)(BaseEventData*);
        } kinds[] = {
            {EventTriggerType::BeginDrag, [](BaseEventData* d) { Note(d, ":begin"); }},
            {EventTriggerType::Drag, [](BaseEventData* d) { Note(d, ":drag"); }},
            {EventTriggerType::PointerUp, [](BaseEventData* d) { Note(d, ":up"); }},
        };
        for (const auto& k : kinds)
        {
            Ref<EventTriggerEntry> entry = managed::New<EventTriggerEntry>();
            entry->eventID = k.kind;
            entry->callback->AddListener(VeltoEngine::Events::EventCallback<BaseEventData*>::Create(k.call).Get());
            trigger->get_triggers()->Add(entry);
        }
        return Managed(gameObject);
    }
    // A note holds the kind, followed by " dragging" if the flag was already set when the handler
    // ran; this makes the moment the flag changes visible. The cast relies on the kinds registered
    // in Target, whose data are pointer records.
    static void Note(BaseEventData* data, const char* kind)
    {
        TriggerCalls().push_back(std::string(kind) + (static_cast<PointerEventData*>(data)->dragging ? " dragging" : ""));
    }
};

TEST_F(PointerInputModuleTest, ADragBeginsAtTheThresholdAndReleasesAPressedObjectThatIsNotTheDragTarget)
{
    GameObject& host = MakeUIObject("module");
    Ref<ProbePointerModule> module = Shell<ProbePointerModule>(&AddScript(host, ProbePointerModule::StaticClass()));
    Ref<ManagedGameObject> dragged = Target("dragged");
    Ref<ManagedGameObject> pressed = Target("pressed");
    Ref<PointerEventData> data = managed::New<PointerEventData>(nullptr);
    // The press and drag targets differ on purpose: that difference is what makes the start of the
    // drag release the press.
    data->pointerDrag = dragged;
    data->set_pointerPress(pressed.Get());
    data->rawPointerPress = pressed;
    data->eligibleForClick = true;
    data->pressPosition = {50.0f, 50.0f};

    // Moved 9 from the press point, which is under the threshold. The delta is not zero, so a lack
    // of movement is not what holds the drag back.
    data->position = {59.0f, 50.0f};
    data->delta = {9.0f, 0.0f};
    module->ProcessDrag(data.Get());
    EXPECT_TRUE(TriggerCalls().empty());
    EXPECT_FALSE(data->dragging);

    data->position = {60.0f, 50.0f};
    data->delta = {1.0f, 0.0f};
    module->ProcessDrag(data.Get());
    // The begin handler runs before `dragging` is set, while up and drag run after it. Up comes
    // before the first drag, so the pressed object is released before the drag target starts
    // moving.
    EXPECT_EQ(TriggerCalls(), (std::vector<std::string>{":begin", ":up dragging", ":drag dragging"}));
    EXPECT_TRUE(data->dragging);
    // The press is forgotten along with its eligibility, so a later release has no click to
    // deliver.
    EXPECT_FALSE(data->eligibleForClick);
    EXPECT_FALSE(data->get_pointerPress());
    EXPECT_FALSE(data->rawPointerPress);

    // Not moving: nothing.
    TriggerCalls().clear();
    // The position is still past the threshold and the drag is still running; the zero delta alone
    // stops the event.
    data->delta = {0.0f, 0.0f};
    module->ProcessDrag(data.Get());
    EXPECT_TRUE(TriggerCalls().empty());
}

TEST_F(PointerInputModuleTest, APressedObjectThatIsTheDragTargetKeepsItsClick)
{
    GameObject& host = MakeUIObject("module");
    Ref<ProbePointerModule> module = Shell<ProbePointerModule>(&AddScript(host, ProbePointerModule::StaticClass()));
    Ref<ManagedGameObject> dragged = Target("dragged");
    Ref<PointerEventData> data = managed::New<PointerEventData>(nullptr);
    data->pointerDrag = dragged;
    // Press and drag share one target, so no up is sent and the press and its click survive the
    // drag.
    data->set_pointerPress(dragged.Get());
    data->eligibleForClick = true;
    // No press position is set here, so the threshold is turned off and any movement begins the
    // drag.
    data->useDragThreshold = false;
    data->delta = {1.0f, 0.0f};
    module->ProcessDrag(data.Get());
    EXPECT_EQ(TriggerCalls(), (std::vector<std::string>{":begin", ":drag dragging"}));
    EXPECT_TRUE(data->eligibleForClick);
    EXPECT_EQ(data->get_pointerPress().Get(), dragged.Get());
}
TEST_F(PointerInputModuleTest, WithTheCursorLockedNoEnterAndNoDragHappen)
{
    using VeltoEngine::Cursor;
    using VeltoEngine::CursorLockMode;
    GameObject& host = MakeUIObject("module");
    Ref<ProbePointerModule> module = Shell<ProbePointerModule>(&AddScript(host, ProbePointerModule::StaticClass()));
    Ref<ManagedGameObject> hovered = Managed(Hovering("hovered"));
    Ref<ManagedGameObject> dragged = Target("dragged");
    Ref<PointerEventData> data = managed::New<PointerEventData>(nullptr);
    // ProcessMove takes its hover target from this raycast result.
    data->pointerCurrentRaycast.m_GameObject = hovered;
    data->pointerDrag = dragged;
    data->useDragThreshold = false;
    data->delta = {5.0f, 0.0f};

    // The lock state is global, so it is restored right after the two calls and before anything is
    // checked.
    Cursor::set_lockState(CursorLockMode::Locked);
    module->ProcessMove(data.Get());
    module->ProcessDrag(data.Get());
    Cursor::set_lockState(CursorLockMode::None);
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(TriggerCalls().empty());
    EXPECT_FALSE(data->pointerEnter);

    // The same record now gets its enter, which shows that the lock was what held it back.
    module->ProcessMove(data.Get());
    EXPECT_EQ(Events(), (std::vector<std::string>{"hovered:enter"}));
    EXPECT_EQ(data->pointerEnter.Get(), hovered.Get());
}
} // namespace
