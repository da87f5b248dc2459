/*
 * Checks how a toggle and its group hold their on and off states and what they report on the way.
 * Listeners append lines such as "A on" to one static list, so a test reads both what changed and
 * in which order. That list outlives a test, so SetUp empties it, and tests that build a toggle
 * already on empty it again before the step they examine. Direct writes to m_IsOn set up states
 * without telling the group or the listeners.
 */
#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "ScriptingApi/UI/Tests/ControlsTestSupport.h"
#include "ScriptingApi/UI/Toggle.h"

namespace
{
using namespace uicontroltest;

// The list is static because the listeners are plain function pointers, which can capture nothing
// and so need a place they can reach without a fixture.
std::vector<std::string>& ToggleFired()
{
    static std::vector<std::string> s_Fired;
    return s_Fired;
}

void NoteToggle(const char* name, bool value)
{
    ToggleFired().push_back(std::string(name) + (value ? " on" : " off"));
}

using ToggleListener = void (*)(bool);
// The position in this table has to match kToggleNames: MakeToggle uses one index for both, so the
// letter a listener records is also the object's name.
const ToggleListener kToggleListeners[] = {
    [](bool v) { NoteToggle("A", v); },
    [](bool v) { NoteToggle("B", v); },
    [](bool v) { NoteToggle("C", v); },
    [](bool v) { NoteToggle("D", v); },
};
const char* const kToggleNames[] = {"A", "B", "C", "D"};

class ToggleTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        ToggleFired().clear();
    }

    // The group is a script on an object of its own below the canvas. Its name, "Group", appears
    // in the messages that NotifyToggleOnRefusesAStranger expects.
    Ref<ui::ToggleGroup> MakeGroup(bool allowSwitchOff = false)
    {
        Ref<ui::ToggleGroup> group =
            Shell<ui::ToggleGroup>(&AddScript(MakeUIObject("Group", &m_Canvas->GetGameObject()), ui::ToggleGroup::StaticClass()));
        group->set_allowSwitchOff(allowSwitchOff);
        return group;
    }
    // Toggle number `index` ("A" to "D") with a check mark, quiet until
    // ToggleFired() is cleared.
    Ref<ui::Toggle> MakeToggle(int index, bool on = false, ui::ToggleGroup* group = nullptr)
    {
        Ref<ui::Toggle> toggle = MakeControl<ui::Toggle>(kToggleNames[index]);
        toggle->graphic = MakeGraphic<ui::Image>(10.0f, 10.0f, &ObjectOf(*toggle));
        // The listener goes on before the state is set, so a toggle made with `on` true already
        // records a line here, such as "A on".
        toggle->onValueChanged->AddListener(ve::Events::EventCallback<bool>::Create(kToggleListeners[index]).Get());
        toggle->set_isOn(on);
        // Joining comes after the state is set, so a toggle that is on enters the group as such
        // and turns off a member that was on, as the test that moves a toggle between groups
        // shows.
        if (group != nullptr)
            toggle->set_group(group);
        return toggle;
    }
    // Reads the alpha the renderer holds, which is what is drawn at this moment, and not the
    // toggle's own state. The toggle must have a graphic.
    static float CheckAlpha(ui::Toggle& toggle) { return RendererOf(*toggle.graphic).a; }
};

TEST_F(ToggleTest, SettingTheCurrentValueSendsNothingAndPlaysNoEffect)
{
    Ref<ui::Toggle> toggle = MakeToggle(0, true);
    ToggleFired().clear();
    uitest::ProfilerMarkers().clear();
    // An alpha of 0.5 is neither the shown nor the hidden value, so an effect that ran by mistake
    // would overwrite it and be noticed.
    ImageTest::RendererOf(*toggle->graphic).SetColor(ColorRGBAf(1, 1, 1, 0.5f));
    toggle->set_isOn(true);
    EXPECT_TRUE(ToggleFired().empty());
    EXPECT_TRUE(uitest::ProfilerMarkers().empty());
    EXPECT_EQ(CheckAlpha(*toggle), 0.5f);

    toggle->set_isOn(false);
    EXPECT_EQ(ToggleFired(), (std::vector<std::string>{"A off"}));
    // The size is asserted first because the lines below index the first marker. One change gives
    // one marker, and it carries the toggle as its object.
    ASSERT_EQ(uitest::ProfilerMarkers().size(), 1u);
    EXPECT_EQ(uitest::ProfilerMarkers()[0].name, "Toggle.onValueChanged");
    EXPECT_EQ(uitest::ProfilerMarkers()[0].object, toggle.Get());
}

TEST_F(ToggleTest, ACopyMadeWithInstantiateHasTheAddedToggleWithItsFields)
{
    // Built by hand instead of with MakeToggle, because here the toggle has to be added through
    // the scripting call AddComponent to an object that already exists.
    GameObject& source = MakeRenderer("Source", m_Canvas->GetGameObject()).GetGameObject();
    Ref<ve::GameObject> sourceShell = Shell<ve::GameObject>(&source);
    Ref<ui::Toggle> toggle = sourceShell->AddComponent<ui::Toggle>();
    ASSERT_TRUE(toggle);
    Ref<ui::Image> check = MakeGraphic<ui::Image>(10.0f, 10.0f, &source);
    toggle->graphic = check;
    toggle->toggleTransition = ui::ToggleTransition::None;
    toggle->set_isOn(true);

    // Capturing starts only now, so the count of zero covers the copying and nothing from the
    // setup.
    LogCapture log;
    Ref<ve::GameObject> copy = ve::Object::Instantiate<ve::GameObject>(sourceShell.Get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(log.Count(), 0u);
    Ref<ui::Toggle> copied = copy->GetComponent<ui::Toggle>();
    ASSERT_TRUE(ve::Object::op_Implicit(copied.Get()));
    EXPECT_NE(copied.Get(), toggle.Get());
    EXPECT_TRUE(copied->get_isOn());
    EXPECT_EQ(copied->toggleTransition, ui::ToggleTransition::None);
    // The check mark is the copy's own, below the copy.
    Ref<ui::Image> copiedCheck = copy->GetComponentInChildren<ui::Image>(true);
    ASSERT_TRUE(ve::Object::op_Implicit(copiedCheck.Get()));
    EXPECT_NE(copiedCheck.Get(), check.Get());
    // The two references have different static types, so both are cast to the common base before
    // the pointers are compared.
    EXPECT_EQ(static_cast<ve::Object*>(copied->graphic.Get()), static_cast<ve::Object*>(copiedCheck.Get()));
    // The copy is no object of the fixture's: it goes here, or its toggle
    // stays listed among the selectables the next tests count.
    DestroyObjectImmediate(&ObjectOf(*copied));
}

// The order of the records matters here: listeners hear the other members go off before they hear
// the new one go on, so the last line tells which member won.
TEST_F(ToggleTest, TurningAMemberOnTurnsTheOthersOffFirst)
{
    Ref<ui::ToggleGroup> group = MakeGroup(true);
    Ref<ui::Toggle> a = MakeToggle(0, true, group.Get());
    Ref<ui::Toggle> b = MakeToggle(1, false, group.Get());
    Ref<ui::Toggle> c = MakeToggle(2, false, group.Get());
    // Switch-off allowed: two members may be on only through a direct
    // write; the group still turns every other one off.
    c->m_IsOn = true;
    ToggleFired().clear();
    b->set_isOn(true);
    EXPECT_EQ(ToggleFired(), (std::vector<std::string>{"A off", "C off", "B on"}));
    EXPECT_FALSE(a->get_isOn());
    EXPECT_TRUE(b->get_isOn());
    EXPECT_FALSE(c->get_isOn());
}

TEST_F(ToggleTest, ClickingTheMemberThatIsOnInAGroupWithoutSwitchOffKeepsItOn)
{
    Ref<ev::EventSystem> system = MakeSystem();
    Ref<ui::ToggleGroup> group = MakeGroup(false);
    Ref<ui::Toggle> a = MakeToggle(0, true, group.Get());
    Ref<ui::Toggle> b = MakeToggle(1, false, group.Get());
    ToggleFired().clear();
    // The click asks for off, but A is the only member on and the group forbids that, so A ends up
    // on. The listener still gets one "A on", although the state is the same as before the click.
    a->OnPointerClick(Pointer(system.Get()).Get());
    EXPECT_TRUE(a->get_isOn());
    EXPECT_EQ(ToggleFired(), (std::vector<std::string>{"A on"}));

    // With switch-off allowed the same click turns it off.
    group->set_allowSwitchOff(true);
    ToggleFired().clear();
    a->OnPointerClick(Pointer(system.Get()).Get());
    EXPECT_FALSE(a->get_isOn());
    EXPECT_FALSE(group->AnyTogglesOn());
    EXPECT_EQ(ToggleFired(), (std::vector<std::string>{"A off"}));
}

TEST_F(ToggleTest, OnlyALeftClickOrASubmitOnAnInteractableToggleFlipsIt)
{
    // For the submit rows the button plays no part, since OnSubmit gets the shared base event data
    // and no pointer event.
    struct Case
    {
        const char* name;
        ev::PointerEventData::InputButton button;
        bool submit;
        bool interactable;
        bool flipped;
    };
    const Case cases[] = {
        {"left click", ev::PointerEventData::InputButton::Left, false, true, true},
        {"submit", ev::PointerEventData::InputButton::Left, true, true, true},
        {"right click", ev::PointerEventData::InputButton::Right, false, true, false},
        {"middle click", ev::PointerEventData::InputButton::Middle, false, true, false},
        {"click, not interactable", ev::PointerEventData::InputButton::Left, false, false, false},
        {"submit, not interactable", ev::PointerEventData::InputButton::Left, true, false, false},
    };
    Ref<ev::EventSystem> system = MakeSystem();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ui::Toggle> toggle = MakeToggle(0);
        toggle->set_interactable(c.interactable);
        if (c.submit)
            toggle->OnSubmit(system->get_baseEventDataCache().Get());
        else
            toggle->OnPointerClick(Pointer(system.Get(), c.button).Get());
        // The toggle starts off, so being on afterwards means exactly that it was flipped.
        EXPECT_EQ(toggle->get_isOn(), c.flipped);
        // Each pass makes another toggle named "A", so the old one is removed before the next case
        // begins.
        DestroyObjectImmediate(&ObjectOf(*toggle));
    }
}

TEST_F(ToggleTest, SetAllTogglesOffClearsAGroupThatForbidsSwitchOff)
{
    Ref<ui::ToggleGroup> group = MakeGroup(false);
    Ref<ui::Toggle> a = MakeToggle(0, false, group.Get());
    Ref<ui::Toggle> b = MakeToggle(1, true, group.Get());
    ToggleFired().clear();
    // The call gets past the rule that one member must stay on, yet the rule itself is left in
    // force, as the check of get_allowSwitchOff shows. A was off already, so only B reports.
    group->SetAllTogglesOff();
    EXPECT_FALSE(a->get_isOn());
    EXPECT_FALSE(b->get_isOn());
    EXPECT_FALSE(group->AnyTogglesOn());
    EXPECT_FALSE(group->get_allowSwitchOff());
    EXPECT_EQ(ToggleFired(), (std::vector<std::string>{"B off"}));

    // The group stays all off until a member changes; a member turned off
    // when none is on is forced back on.
    a->m_IsOn = true;
    // The direct write above makes this a real change. Without it, off would be the current value
    // and the call would do nothing, never reaching the group's rule.
    a->set_isOn(false);
    EXPECT_TRUE(a->get_isOn());
}

TEST_F(ToggleTest, TheCheckMarkSwitchesAtOnceOrFadesOverATenthOfUnscaledTime)
{
    // With the time scale at zero, scaled time stands still, so a fade that still moves must run
    // on unscaled time.
    m_Time->SetTimeScale(0.0f);
    Ref<ui::Toggle> toggle = MakeToggle(0);
    // The check mark came after enabling: starting shows it as the state is.
    EXPECT_EQ(CheckAlpha(*toggle), 1.0f);
    toggle->Start();
    EXPECT_EQ(CheckAlpha(*toggle), 0.0f);
    toggle->toggleTransition = ui::ToggleTransition::None;
    // With no transition the alpha jumps to 1 at once, which also gives the fade below a known
    // starting point.
    toggle->set_isOn(true);
    EXPECT_EQ(CheckAlpha(*toggle), 1.0f);

    // Frames of 1/16 s: one step of the fade lands at once, the next ends it.
    toggle->toggleTransition = ui::ToggleTransition::Fade;
    toggle->set_isOn(false);
    // One frame is 0.0625 s of a 0.1 s fade, a share of 0.625, so the alpha is 1 - 0.625 = 0.375.
    // The next frame brings 0.125 s, past the end, and the alpha stops at 0.
    EXPECT_EQ(CheckAlpha(*toggle), 0.375f);
    Tick();
    EXPECT_EQ(CheckAlpha(*toggle), 0.0f);
    m_Time->SetTimeScale(1.0f);
}

TEST_F(ToggleTest, MovingAToggleThatIsOnToAnotherGroup)
{
    Ref<ui::ToggleGroup> first = MakeGroup(false);
    Ref<ui::ToggleGroup> second = MakeGroup(false);
    Ref<ui::Toggle> a = MakeToggle(0, true, first.Get());
    Ref<ui::Toggle> b = MakeToggle(1, false, first.Get());
    Ref<ui::Toggle> c = MakeToggle(2, true, second.Get());
    Ref<ui::Toggle> d = MakeToggle(3, false, second.Get());
    ToggleFired().clear();
    // The newcomer wins: A is on when it joins, so C goes off. A keeps its value and D was off
    // already, so neither of them reports.
    a->set_group(second.Get());
    EXPECT_EQ(a->get_group().Get(), second.Get());
    ASSERT_EQ(first->m_Toggles->GetCount(), 1);
    EXPECT_EQ(first->m_Toggles->GetItem(0).Get(), b.Get());
    EXPECT_EQ(second->m_Toggles->GetCount(), 3);
    EXPECT_TRUE(a->get_isOn());
    EXPECT_FALSE(c->get_isOn());
    EXPECT_FALSE(d->get_isOn());
    EXPECT_EQ(ToggleFired(), (std::vector<std::string>{"C off"}));
    // The old group was left with nothing on: it stays so.
    EXPECT_FALSE(first->AnyTogglesOn());
}

TEST_F(ToggleTest, EnablingAToggleThatIsOnBesideAnotherLeavesBothOn)
{
    Ref<ui::ToggleGroup> group = MakeGroup(false);
    Ref<ui::Toggle> a = MakeToggle(0, true, group.Get());
    Ref<ui::Toggle> b = MakeToggle(1, false, group.Get());
    // Disabling takes B out of the group's member list but leaves its own reference to the group,
    // which is how enabling it can put it back.
    NativeOf(*b).SetEnabled(false);
    EXPECT_EQ(group->m_Toggles->GetCount(), 1);
    EXPECT_EQ(b->get_group().Get(), group.Get());
    // B is not listed at this point, so turning it on leaves A alone.
    b->set_isOn(true);
    ToggleFired().clear();
    NativeOf(*b).SetEnabled(true);
    EXPECT_EQ(group->m_Toggles->GetCount(), 2);
    EXPECT_TRUE(a->get_isOn());
    EXPECT_TRUE(b->get_isOn());
    EXPECT_TRUE(ToggleFired().empty());
}

TEST_F(ToggleTest, ActiveTogglesAreReadAsTheSequenceIsWalked)
{
    Ref<ui::ToggleGroup> group = MakeGroup(true);
    Ref<ui::Toggle> a = MakeToggle(0, false, group.Get());
    Ref<ui::Toggle> b = MakeToggle(1, true, group.Get());
    Ref<ui::Toggle> c = MakeToggle(2, false, group.Get());
    // The sequence holds no result yet. Members are tested for being on during the walk, so one
    // sequence can give different answers later.
    Ref<ui::ToggleGroup::ToggleSequence> active = group->ActiveToggles();
    // Changed after the sequence was asked for, before it is walked.
    c->m_IsOn = true;
    a->m_IsOn = true;
    std::vector<ui::Toggle*> seen;
    Ref<managed::Collections::Generic::IEnumerator<Ref<ui::Toggle>>> walk = active->GetTypedEnumerator();
    while (walk->MoveNext())
        seen.push_back(walk->GetTypedCurrent().Get());
    EXPECT_EQ(seen, (std::vector<ui::Toggle*>{a.Get(), b.Get(), c.Get()}));
    b->m_IsOn = false;
    seen.clear();
    // A fresh enumerator from the same sequence starts over and sees that B is off now. The
    // members come in the order they joined.
    walk = active->GetTypedEnumerator();
    while (walk->MoveNext())
        seen.push_back(walk->GetTypedCurrent().Get());
    EXPECT_EQ(seen, (std::vector<ui::Toggle*>{a.Get(), c.Get()}));
}

TEST_F(ToggleTest, NotifyToggleOnRefusesAStranger)
{
    Ref<ui::ToggleGroup> group = MakeGroup(false);
    Ref<ui::Toggle> stranger = MakeToggle(0, true);
    // The stranger is on but was never given a group. The refusal is an exception whose text names
    // both objects, and a null toggle is reported as 'Null' in the same way.
    EXPECT_EQ(uitest::CallAndCatch([&] { group->NotifyToggleOn(stranger.Get()); }),
              "System.ArgumentException: Toggle 'A (VeltoEngine.UI.Toggle)' is not a member of toggle group 'Group (VeltoEngine.UI.ToggleGroup)'.");
    EXPECT_EQ(uitest::CallAndCatch([&] { group->NotifyToggleOn(nullptr); }),
              "System.ArgumentException: Toggle 'Null' is not a member of toggle group 'Group (VeltoEngine.UI.ToggleGroup)'.");
    EXPECT_TRUE(stranger->get_isOn());
}

TEST_F(ToggleTest, AnAnimatedCheckMarkIsTakenBackToTheState)
{
    Ref<ui::Toggle> toggle = MakeToggle(0, true);
    // Without a fade the corrected alpha can be read right after the call.
    toggle->toggleTransition = ui::ToggleTransition::None;
    ToggleFired().clear();
    // An alpha of 0 on a toggle that is on stands for an animation that has hidden the check mark.
    // The state wins: the alpha returns to 1 and the listener is told "A on".
    ImageTest::RendererOf(*toggle->graphic).SetColor(ColorRGBAf(1, 1, 1, 0));
    toggle->OnDidApplyAnimationProperties();
    EXPECT_TRUE(toggle->get_isOn());
    EXPECT_EQ(CheckAlpha(*toggle), 1.0f);
    EXPECT_EQ(ToggleFired(), (std::vector<std::string>{"A on"}));
    // A check mark that matches the state changes nothing.
    ToggleFired().clear();
    toggle->OnDidApplyAnimationProperties();
    EXPECT_TRUE(ToggleFired().empty());
}
} // namespace
