/*
 * Drives a ProbePointerModule with scripted mouse and touch input and checks the pointer records
 * it keeps by id. Each test writes a frame's state into the input, asks the module for that
 * frame's pointer data, and reads position, delta, press state and hit from the record. A delta is
 * measured from the position of the request before, so the order of requests within a test
 * matters. Later tests hand the records to the module's hover and selection methods and read the
 * outcome from the records, the event log and the event system.
 */
#include <string>
#include <vector>

#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/SystemInfo.h"
#include "ScriptingApi/UI/Events/PointerInputModule.h"
#include "ScriptingApi/UI/Events/Tests/InputModuleTestSupport.h"

namespace
{
using managed::Ref;
using uitest::ProbePointerModule;
using namespace VeltoEngine::UIEvents;
using ManagedGameObject = VeltoEngine::GameObject;
using VeltoEngine::TouchPhase;
using VeltoEngine::Vector2;
using FramePressState = PointerEventData::FramePressState;
using InputButton = PointerEventData::InputButton;

// The base set-up has to run before AddModule, since the module is added to what it prepares. A
// module made anew for each test means that no record carries over from one test to the next.
class PointerRecordTest : public uitest::InputModuleTest
{
protected:
    void SetUp() override
    {
        InputModuleTest::SetUp();
        module = AddModule<ProbePointerModule>();
    }
    // Reuses touch slot 0 for whichever finger is named, so a second call replaces the first touch
    // in the input. The touch is returned by value, and one handed out earlier keeps its own
    // finger, position and phase.
    VeltoEngine::Touch MakeTouch(int32_t finger, Vector2 position, TouchPhase phase)
    {
        input->SetTouch(0, finger, position, phase);
        return input->touches[0];
    }

    Ref<ProbePointerModule> module;
};

TEST_F(PointerRecordTest, ARecordPerIdIsMadeOnlyWhenAskedAndForgottenWhenRemoved)
{
    Ref<PointerEventData> data;
    // The answer tells whether a record was made, not whether one was found. It is false here with
    // data left null, true when record 7 is created, and false again when the existing record 7 is
    // handed back.
    EXPECT_FALSE(module->GetPointerData(7, data, false));
    EXPECT_FALSE(data);
    EXPECT_FALSE(module->GetLastPointerEventData(7));
    EXPECT_TRUE(module->GetPointerData(7, data, true));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->pointerId, 7);
    EXPECT_EQ(data->m_EventSystem.Get(), system.Get());
    Ref<PointerEventData> again;
    EXPECT_FALSE(module->GetPointerData(7, again, true));
    EXPECT_EQ(again.Get(), data.Get());
    EXPECT_EQ(module->GetLastPointerEventData(7).Get(), data.Get());
    // The test still holds a reference, so the record itself lives on; what must vanish is the
    // module's entry for id 7.
    module->RemovePointerData(data.Get());
    EXPECT_FALSE(module->GetLastPointerEventData(7));
}

TEST_F(PointerRecordTest, ATouchRecordFollowsItsFingerAndIsPressedAndReleasedByPhase)
{
    Ref<ManagedGameObject> target = Target("target", 0, 0, 100, 100);
    // The rows are successive frames of finger 3, and each delta is taken from the row above: (15,
    // 12) - (10, 10) = (5, 2), and (50, 50) - (140, 40) = (-90, 10). A row that counts as pressed
    // starts afresh, so "began again" has a zero delta although the finger jumped from (15, 12) to
    // (40, 40).
    const struct
    {
        const char* step;
        Vector2 position;
        TouchPhase phase;
        bool pressed, released;
        Vector2 delta;
        bool hitsTarget;
    } steps[] = {
        // A finger first seen moving is pressed all the same.
        {"first seen", {10, 10}, TouchPhase::Moved, true, false, {0, 0}, true},
        {"moved", {15, 12}, TouchPhase::Moved, false, false, {5, 2}, true},
        {"stationary", {15, 12}, TouchPhase::Stationary, false, false, {0, 0}, true},
        {"began again", {40, 40}, TouchPhase::Began, true, false, {0, 0}, true},
        {"outside", {140, 40}, TouchPhase::Moved, false, false, {100, 0}, false},
        {"ended", {50, 50}, TouchPhase::Ended, false, true, {-90, 10}, true},
        // A cancelled touch hits nothing, even over the target.
        {"cancelled", {50, 50}, TouchPhase::Canceled, false, true, {0, 0}, false},
    };
    Ref<PointerEventData> first;
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.step);
        // Both flags start as the opposite of what is expected, so a call that leaves one
        // unwritten fails the row.
        bool pressed = !s.pressed;
        bool released = !s.released;
        Ref<PointerEventData> data = module->GetTouchPointerEventData(MakeTouch(3, s.position, s.phase), pressed, released);
        if (!first)
            first = data;
        EXPECT_EQ(data.Get(), first.Get()) << "one record per finger";
        EXPECT_EQ(pressed, s.pressed);
        EXPECT_EQ(released, s.released);
        EXPECT_EQ(data->delta.x, s.delta.x);
        EXPECT_EQ(data->delta.y, s.delta.y);
        EXPECT_EQ(data->position.x, s.position.x);
        EXPECT_EQ(data->button, InputButton::Left);
        // At x 140 the finger is beyond the target's right edge at 100, so the hit must become
        // null and not linger from the row before.
        EXPECT_EQ(data->pointerCurrentRaycast.m_GameObject.Get(), s.hitsTarget ? target.Get() : nullptr);
        // The list of raycast results belongs to the module and is reused by each request, so it
        // has to be left empty, or old hits would mix with the next pointer's.
        EXPECT_EQ(module->m_RaycastResultCache->GetCount(), 0);
    }
    // Another finger has its own record, pressed on its first frame.
    bool pressed = false;
    bool released = false;
    // Stationary alone reports no press, as the table above shows for finger 3. The press comes
    // from the record for finger 4 being new.
    Ref<PointerEventData> other = module->GetTouchPointerEventData(MakeTouch(4, {1, 1}, TouchPhase::Stationary), pressed, released);
    EXPECT_NE(other.Get(), first.Get());
    EXPECT_TRUE(pressed);
}

TEST_F(PointerRecordTest, TheMouseRecordsShareTheLeftRecordsPositionAndHitAndTakeEachButtonsState)
{
    Ref<ManagedGameObject> target = Target("target", 0, 0, 100, 100);
    input->mousePosition = {20, 30};
    input->scrollDelta = {0, 2};
    // Bit n stands for button n. Left is only in the down mask, right only in the up mask and
    // middle in both, which yields the three different states expected below.
    input->buttonsDown = 0b101; // left and middle
    input->buttonsUp = 0b110;   // right and middle
    Ref<MouseState> state = module->GetMousePointerEventData();
    // The module hands out its one MouseState. That is why the second half of the test can discard
    // the result of its request and read the new frame through this same reference.
    ASSERT_EQ(state.Get(), module->m_MouseState.Get());
    const struct
    {
        InputButton button;
        int32_t id;
        FramePressState expected;
    } buttons[] = {
        {InputButton::Left, PointerInputModule::kMouseLeftId, FramePressState::Pressed},
        {InputButton::Right, PointerInputModule::kMouseRightId, FramePressState::Released},
        {InputButton::Middle, PointerInputModule::kMouseMiddleId, FramePressState::PressedAndReleased},
    };
    for (const auto& b : buttons)
    {
        SCOPED_TRACE(b.id);
        Ref<MouseButtonEventData> entry = state->GetButtonState(b.button)->m_EventData;
        EXPECT_EQ(entry->buttonState, b.expected);
        // The entry refers to the very record kept under the button's id, so a change made through
        // either is seen through both.
        EXPECT_EQ(entry->buttonData.Get(), module->GetLastPointerEventData(b.id).Get());
        EXPECT_EQ(entry->buttonData->button, b.button);
        EXPECT_EQ(entry->buttonData->position.x, 20.0f);
        EXPECT_EQ(entry->buttonData->scrollDelta.y, 2.0f);
        EXPECT_EQ(entry->buttonData->pointerCurrentRaycast.m_GameObject.Get(), target.Get());
    }
    EXPECT_EQ(state->m_TrackedButtons->GetCount(), 3);
    EXPECT_TRUE(state->AnyPressesThisFrame());
    EXPECT_TRUE(state->AnyReleasesThisFrame());

    // The next frame: moved, nothing pressed; the same entries.
    input->NextFrame();
    input->mousePosition = {25, 28};
    module->GetMousePointerEventData();
    // Still 3: a further request updates the entries of the three buttons in place and does not
    // append new ones.
    EXPECT_EQ(state->m_TrackedButtons->GetCount(), 3);
    EXPECT_FALSE(state->AnyPressesThisFrame());
    EXPECT_FALSE(state->AnyReleasesThisFrame());
    Ref<PointerEventData> right = module->GetLastPointerEventData(PointerInputModule::kMouseRightId);
    // (25, 28) - (20, 30) = (5, -2). It is read from the right button's record to show that the
    // left record's movement reaches the others too.
    EXPECT_EQ(right->delta.x, 5.0f);
    EXPECT_EQ(right->delta.y, -2.0f);
}

TEST_F(PointerRecordTest, AButtonsFrameStateComesFromItsDownAndUp)
{
    const struct
    {
        bool down, up;
        FramePressState state;
        bool pressed, released;
    } cases[] = {
        {true, true, FramePressState::PressedAndReleased, true, true},
        {true, false, FramePressState::Pressed, true, false},
        {false, true, FramePressState::Released, false, true},
        {false, false, FramePressState::NotChanged, false, false},
    };
    // This entry is not the module's. PressedThisFrame and ReleasedThisFrame are checked on the
    // state written into it by hand, apart from the input.
    Ref<MouseButtonEventData> entry = managed::New<MouseButtonEventData>();
    for (const auto& c : cases)
    {
        // The value 2 sets bit 1, so only button 1 changes, while button 0 is asked on each row
        // and must stay NotChanged.
        input->buttonsDown = c.down ? 2u : 0u;
        input->buttonsUp = c.up ? 2u : 0u;
        EXPECT_EQ(module->StateForMouseButton(1), c.state);
        EXPECT_EQ(module->StateForMouseButton(0), FramePressState::NotChanged);
        entry->buttonState = c.state;
        EXPECT_EQ(entry->PressedThisFrame(), c.pressed);
        EXPECT_EQ(entry->ReleasedThisFrame(), c.released);
    }
}

TEST_F(PointerRecordTest, ALockedCursorReadsMinusOneAndDoesNotMove)
{
    using VeltoEngine::Cursor;
    using VeltoEngine::CursorLockMode;
    input->mousePosition = {20, 30};
    // Gives the records a real position first. Were the lock ignored, the next request would show
    // a delta of (40, 40) instead of zero.
    module->GetMousePointerEventData();
    input->mousePosition = {60, 70};
    Cursor::set_lockState(CursorLockMode::Locked);
    module->GetMousePointerEventData();
    // The lock state is static and would reach into later tests, so it is undone as soon as the
    // locked frame has been read.
    Cursor::set_lockState(CursorLockMode::None);
    Ref<PointerEventData> left = module->GetLastPointerEventData(PointerInputModule::kMouseLeftId);
    EXPECT_EQ(left->position.x, -1.0f);
    EXPECT_EQ(left->position.y, -1.0f);
    EXPECT_EQ(left->delta.x, 0.0f);
    EXPECT_EQ(left->delta.y, 0.0f);
    EXPECT_EQ(module->GetLastPointerEventData(PointerInputModule::kMouseMiddleId)->position.x, -1.0f);
}

TEST_F(PointerRecordTest, APointerIsOverAnObjectOnlyWhileItsRecordHasEnteredOne)
{
    Ref<ManagedGameObject> target = Target("target", 0, 0, 100, 100);
    // No record has been made for this id yet, and a missing record counts as being over nothing.
    EXPECT_FALSE(module->IsPointerOverGameObject(PointerInputModule::kMouseLeftId));
    input->mousePosition = {10, 10};
    Ref<MouseState> state = module->GetMousePointerEventData();
    Ref<PointerEventData> left = state->GetButtonState(InputButton::Left)->m_EventData->buttonData;
    // The raycast has already hit the target, but that is not enough: the answer depends on the
    // entered object, which is set only when ProcessMove runs.
    EXPECT_FALSE(module->IsPointerOverGameObject(PointerInputModule::kMouseLeftId));
    module->ProcessMove(left.Get());
    EXPECT_TRUE(module->IsPointerOverGameObject(PointerInputModule::kMouseLeftId));
    EXPECT_FALSE(module->IsPointerOverGameObject(PointerInputModule::kMouseRightId));
    EXPECT_FALSE(module->IsPointerOverGameObject(0));
    const std::string text = managed::String::ToUTF8(module->ToString().Get()).c_str();
    // Only the first line and the openings of the blocks for ids -1 and -3 are compared, so the
    // remaining text of a record may change without breaking the test.
    EXPECT_EQ(text.substr(0, text.find('\n')), "Pointer Input Module of type: ProbePointerModule");
    EXPECT_NE(text.find("\nPointer: -1\nposition: "), std::string::npos);
    EXPECT_NE(text.find("\nPointer: -3\nposition: "), std::string::npos);
}

TEST_F(PointerRecordTest, ClearingTheSelectionExitsEverythingHoveredAndForgetsEveryRecord)
{
    // The parent has no area of its own, so its exit events can come only from its being an
    // ancestor of the hovered child.
    Ref<ManagedGameObject> parent = Target("parent", 0, 0, 0, 0);
    Ref<ManagedGameObject> child = Target("child", 0, 0, 100, 100, static_cast<::GameObject*>(parent->GetCachedPtr()));
    Ref<ManagedGameObject> selected = Target("selected", 500, 500, 1, 1);
    system->SetSelectedGameObject(selected.Get());
    input->mousePosition = {10, 10};
    Ref<PointerEventData> left = module->GetMousePointerEventData()->GetButtonState(InputButton::Left)->m_EventData->buttonData;
    module->ProcessMove(left.Get());
    bool pressed = false;
    bool released = false;
    // Finger 0 hovers the same child as the mouse, which makes two records that each have
    // something to exit.
    Ref<PointerEventData> finger = module->GetTouchPointerEventData(MakeTouch(0, {20, 20}, TouchPhase::Began), pressed, released);
    module->ProcessMove(finger.Get());
    // Drops what the preparation recorded, leaving only the events that ClearSelection sends.
    Events().clear();
    module->ClearSelection();
    // There is one pair of exits for each hovering pointer, child before parent, and the deselect
    // follows once the hovering has ended.
    EXPECT_EQ(Events(), (std::vector<std::string>{"child:exit", "parent:exit", "child:exit", "parent:exit", "selected:deselect"}));
    EXPECT_FALSE(module->GetLastPointerEventData(PointerInputModule::kMouseLeftId));
    EXPECT_FALSE(module->GetLastPointerEventData(0));
    EXPECT_FALSE(system->get_currentSelectedGameObject());
    // The test's reference outlives the forgotten record and shows that its entered object was
    // cleared as well.
    EXPECT_FALSE(left->pointerEnter);
}

TEST_F(PointerRecordTest, APressAwayFromTheSelectionsHandlerClearsTheSelection)
{
    Ref<ManagedGameObject> selectable = Target("selectable", 0, 0, 10, 10);
    Ref<ManagedGameObject> inner = Target("inner", 0, 0, 10, 10, static_cast<::GameObject*>(selectable->GetCachedPtr()), nullptr);
    Ref<ManagedGameObject> plain = Target("plain", 0, 0, 10, 10, nullptr, nullptr);
    Ref<PointerEventData> data = managed::New<PointerEventData>(system.Get());
    // Pressing inner keeps the selection because its parent is the selected object. Plain lies
    // outside that hierarchy and null is a press over nothing, so both clear it.
    const struct
    {
        ManagedGameObject* pressedOn;
        bool keeps;
    } cases[] = {{selectable.Get(), true}, {inner.Get(), true}, {plain.Get(), false}, {nullptr, false}};
    for (const auto& c : cases)
    {
        // Selected again for each row, since a row that clears the selection would otherwise
        // decide the next one.
        system->SetSelectedGameObject(selectable.Get());
        module->DeselectIfSelectionChanged(c.pressedOn, data.Get());
        EXPECT_EQ(system->get_currentSelectedGameObject().Get(), c.keeps ? selectable.Get() : nullptr);
    }
}
} // namespace
