/*
 * Drives selectable controls through their handlers and setters and checks the resulting state,
 * the look on screen and the selection. The fixture gives its controls a separate colour for
 * normal, highlighted, pressed and disabled, so a colour read back tells which look was applied.
 * Pointer and selection events feed a stored state, which then drives a colour tint, a sprite swap
 * or animator triggers. Navigation tests place controls at chosen positions and compare the one
 * found with the one expected. Enabled controls share a static list, so cases that search it
 * remove their controls before the next one starts.
 */
#include <string>
#include <vector>

#include "ScriptingApi/UI/Tests/ControlsTestSupport.h"

namespace
{
using namespace uicontroltest;
using NavMode = ui::Navigation::Mode;
using SelState = ui::Selectable::SelectionState;
using SelTransition = ui::Selectable::Transition;

// Notes every trigger call as "reset Name" or "set Name".
class RecordingSelectableAnimator final : public ui::SelectableAnimator
{
public:
    // The two queries just report the flags below, and the trigger methods record whatever the
    // flags say. An empty call list therefore proves that the control asked first and held back,
    // not that the recorder dropped the calls.
    bool IsActiveAndEnabled() override { return enabled; }
    bool HasBoundPlayables() override { return bound; }
    void ResetTrigger(managed::String* name) override { calls.push_back("reset " + std::string(managed::String::ToUTF8(name).c_str())); }
    void SetTrigger(managed::String* name) override { calls.push_back("set " + std::string(managed::String::ToUTF8(name).c_str())); }

    bool enabled = true;
    bool bound = true;
    std::vector<std::string> calls;
};

// The animator hook is given a lambda without captures, so the recorder has to be reachable
// through a global. The pointer doesn't own it: the recorder is a local of the test that sets it.
RecordingSelectableAnimator* g_SelectableAnimator = nullptr;

class SelectableTest : public ControlsTest
{
protected:
    void TearDown() override
    {
        // By now the test body has returned and its local recorder is gone, so the pointer is
        // cleared before the base class tears down the controls.
        g_SelectableAnimator = nullptr;
        ControlsTest::TearDown();
    }
    // The colours are red for normal, green for highlighted, blue for pressed and half-transparent
    // grey for disabled. Passing active as false leaves the control switched off, so a test can
    // set it up before it is enabled for the first time.
    Ref<ui::Selectable> MakeSelectable(const char* name, float x = 0.0f, float y = 0.0f, GameObject* parent = nullptr, bool active = true)
    {
        Ref<ui::Selectable> control = MakeControl<ui::Selectable>(name, x, y, 100.0f, 100.0f, parent, active);
        control->set_colors(DistinctColors());
        return control;
    }
    // As a member it lives as long as the fixture, and googletest builds a new fixture for each
    // test, so a hook set in one test doesn't carry over to the next.
    Seam<VeltoEngine::UI::SelectableAnimatorServices>::ScopedOverride m_SelectableAnimatorServicesSeam;
};

TEST_F(SelectableTest, TheValueTypesDefaultsAndEquality)
{
    const ui::ColorBlock block = ui::ColorBlock::get_defaultColorBlock();
    EXPECT_EQ(Rgba(block.get_normalColor()), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(Rgba(block.get_highlightedColor()), ColorRGBAf(245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1.0f));
    EXPECT_EQ(Rgba(block.get_pressedColor()), ColorRGBAf(200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f, 1.0f));
    EXPECT_EQ(Rgba(block.get_disabledColor()), ColorRGBAf(200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f, 128.0f / 255.0f));
    EXPECT_EQ(block.get_colorMultiplier(), 1.0f);
    EXPECT_EQ(block.get_fadeDuration(), 0.1f);

    // Colours compare with the colours' tolerance, the two floats exactly.
    ui::ColorBlock near = block;
    // 1 - 1e-7 is stored as a float slightly below 1, so the blocks differ bit for bit and count
    // as equal only through the tolerance.
    near.set_normalColor(ve::Color(1.0f, 1.0f, 1.0f, 1.0f - 1e-7f));
    EXPECT_TRUE(ui::ColorBlock::op_Equality(block, near));
    ui::ColorBlock slower = block;
    // The same 1e-7 is enough to make the fade durations unequal, as these are compared without
    // tolerance; the multiplier below behaves alike.
    slower.set_fadeDuration(0.1f + 1e-7f);
    EXPECT_TRUE(ui::ColorBlock::op_Inequality(block, slower));
    ui::ColorBlock brighter = block;
    brighter.set_colorMultiplier(1.0f + 1e-7f);
    EXPECT_FALSE(block.Equals(brighter));

    const ui::Navigation navigation = ui::Navigation::get_defaultNavigation();
    EXPECT_EQ(navigation.get_mode(), NavMode::Automatic);
    EXPECT_FALSE(navigation.get_selectOnUp());
    Ref<ui::AnimationTriggers> triggers = managed::New<ui::AnimationTriggers>();
    EXPECT_EQ(std::string(managed::String::ToUTF8(triggers->get_normalTrigger().Get()).c_str()), "Normal");
    EXPECT_EQ(std::string(managed::String::ToUTF8(triggers->get_highlightedTrigger().Get()).c_str()), "Highlighted");
    EXPECT_EQ(std::string(managed::String::ToUTF8(triggers->get_pressedTrigger().Get()).c_str()), "Pressed");
    EXPECT_EQ(std::string(managed::String::ToUTF8(triggers->get_disabledTrigger().Get()).c_str()), "Disabled");

    // A destroyed target equals an empty one.
    Ref<ui::Selectable> doomed = MakeSelectable("Doomed");
    ui::Navigation pointing = navigation;
    // The struct keeps this target to the end of the test. The comparison changes from unequal to
    // equal just because the control is destroyed in between, with neither struct being touched.
    pointing.set_selectOnLeft(doomed.Get());
    EXPECT_FALSE(pointing.Equals(navigation));
    DestroyObjectImmediate(&ObjectOf(*doomed));
    EXPECT_TRUE(pointing.Equals(navigation));
}

// The control is created inactive so that the ten second fade and the interactable flag are in
// place before it is first enabled. The grey must then appear without any time passing.
TEST_F(SelectableTest, ANonInteractableControlShowsDisabledAtOnceWhenEnabled)
{
    Ref<ui::Selectable> control = MakeSelectable("Control", 0.0f, 0.0f, nullptr, false);
    control->set_colors(DistinctColors(10.0f));
    control->set_interactable(false);
    ObjectOf(*control).Activate();
    ASSERT_TRUE(control->get_targetGraphic());
    // A fade would still show the starting colour.
    EXPECT_EQ(Shown(*control), ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    // Being disabled affects what is displayed, not the stored state, which goes on describing
    // pointer and selection.
    EXPECT_EQ(control->get_currentSelectionState(), SelState::Normal);
    // A control that isn't interactable still joins the list when it is enabled; the search has to
    // skip it later.
    EXPECT_EQ(ui::Selectable::get_allSelectables()->GetCount(), 1);
}

TEST_F(SelectableTest, InteractableOffDropsTheSelectionAndOnRecomputesTheState)
{
    Ref<ev::EventSystem> system = MakeSystem();
    Ref<ui::Selectable> control = MakeSelectable("Control");
    system->SetSelectedGameObject(ManagedObjectOf(*control).Get());
    ASSERT_TRUE(control->get_hasSelection());
    EXPECT_EQ(Shown(*control), ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));

    // Switching off clears the selection in the event system as well as the control's own flag, so
    // no input goes on to a disabled control.
    control->set_interactable(false);
    EXPECT_FALSE(system->get_currentSelectedGameObject());
    EXPECT_FALSE(control->get_hasSelection());
    EXPECT_EQ(Shown(*control), ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));

    // The state kept from the selection is recomputed, with no record.
    EXPECT_EQ(control->get_currentSelectionState(), SelState::Highlighted);
    // With the selection gone and no pointer inside, nothing is left to highlight the control, so
    // the state falls back to Normal.
    control->set_interactable(true);
    EXPECT_EQ(control->get_currentSelectionState(), SelState::Normal);
    EXPECT_EQ(Shown(*control), ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));

    // The pointer came in while it was not interactable: highlighted.
    control->set_interactable(false);
    // Entering is remembered even while the control is off, but the stored state isn't updated
    // until interactable is switched on again.
    control->OnPointerEnter(Pointer(system.Get()).Get());
    EXPECT_EQ(control->get_currentSelectionState(), SelState::Normal);
    control->set_interactable(true);
    EXPECT_EQ(control->get_currentSelectionState(), SelState::Highlighted);
    EXPECT_EQ(Shown(*control), ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
}

// Leaving with the button down changes Pressed to Highlighted. What follows the release depends on
// the selection: a navigable control was selected by the press and stays Highlighted, while one
// with mode None was not and returns to Normal.
TEST_F(SelectableTest, PressDragOffAndReleaseOutside)
{
    struct Case
    {
        const char* name;
        NavMode mode;
        SelState afterRelease;
    };
    const Case cases[] = {
        {"selected by the press", NavMode::Automatic, SelState::Highlighted},
        {"not navigable, so never selected", NavMode::None, SelState::Normal},
    };
    Ref<ev::EventSystem> system = MakeSystem();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ui::Selectable> control = MakeSelectable("Control");
        ui::Navigation navigation = ui::Navigation::get_defaultNavigation();
        navigation.set_mode(c.mode);
        control->set_navigation(navigation);
        Ref<ev::PointerEventData> pointer = Pointer(system.Get());
        std::vector<SelState> states;
        std::vector<ColorRGBAf> colours;
        // State and colour are noted together after a handler has run, so entries at the same
        // index in both lists belong to the same event.
        auto note = [&]
        {
            states.push_back(control->get_currentSelectionState());
            colours.push_back(Shown(*control));
        };
        control->OnPointerEnter(pointer.Get());
        note();
        // The handlers are called without an input module, so the test itself has to record which
        // object was pressed. In the None case nothing is selected, and the highlight after the
        // exit rests on the press still being held.
        pointer->set_pointerPress(ManagedObjectOf(*control).Get());
        control->OnPointerDown(pointer.Get());
        note();
        control->OnPointerExit(pointer.Get());
        note();
        control->OnPointerUp(pointer.Get());
        note();
        EXPECT_EQ(states, (std::vector<SelState>{SelState::Highlighted, SelState::Pressed, SelState::Highlighted, c.afterRelease}));
        const ColorRGBAf last = c.afterRelease == SelState::Highlighted ? ColorRGBAf(0, 1, 0, 1) : ColorRGBAf(1, 0, 0, 1);
        EXPECT_EQ(colours, (std::vector<ColorRGBAf>{ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1), ColorRGBAf(0, 1, 0, 1), last}));
        EXPECT_EQ(control->get_hasSelection(), c.mode != NavMode::None);
        system->SetSelectedGameObject(nullptr);
        DestroyObjectImmediate(&ObjectOf(*control));
    }
}

// Entering highlights whatever button the event carries, so Highlighted is the result of the first
// call. The right button press adds neither the pressed flag nor a selection.
TEST_F(SelectableTest, OnlyTheLeftButtonPressesAndReleases)
{
    Ref<ev::EventSystem> system = MakeSystem();
    Ref<ui::Selectable> control = MakeSelectable("Control");
    Ref<ev::PointerEventData> right = Pointer(system.Get(), ev::PointerEventData::InputButton::Right);
    control->OnPointerEnter(right.Get());
    control->OnPointerDown(right.Get());
    EXPECT_FALSE(control->get_isPointerDown());
    EXPECT_FALSE(system->get_currentSelectedGameObject());
    EXPECT_EQ(control->get_currentSelectionState(), SelState::Highlighted);
}

// The check walks up from the control and fails at the first group that is not interactable. A
// group that ignores its parents ends the walk, but its own flag still counts: that is why the
// fourth case is false although the outer group allows interaction.
TEST_F(SelectableTest, CanvasGroupsAboveDecideInteractability)
{
    struct Case
    {
        const char* name;
        bool outerInteractable;
        // When this is false the inner object gets no group, and the two flags after it are not
        // used.
        bool innerPresent;
        bool innerInteractable;
        bool innerIgnoresParents;
        bool expected;
    };
    const Case cases[] = {
        {"interactable group above", true, false, false, false, true},
        {"non-interactable group above", false, false, false, false, false},
        {"ignore-parent group stops the walk", false, true, true, true, true},
        {"non-interactable ignore-parent group", true, true, false, true, false},
        {"plain group passes the walk on", false, true, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& outer = MakeUIObject("Outer", &m_Canvas->GetGameObject());
        AddGroup(outer, 1.0f).SetInteractable(c.outerInteractable);
        GameObject& inner = MakeUIObject("Inner", &outer);
        if (c.innerPresent)
            AddGroup(inner, 1.0f, c.innerIgnoresParents).SetInteractable(c.innerInteractable);
        Ref<ui::Selectable> control = MakeSelectable("Control", 0.0f, 0.0f, &inner);
        // Called by hand so that the control evaluates the groups above it before the result and
        // the tint are read.
        control->OnCanvasGroupChanged();
        EXPECT_EQ(control->IsInteractable(), c.expected);
        EXPECT_EQ(Shown(*control), c.expected ? ColorRGBAf(1, 0, 0, 1) : ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
        // Takes the inner object and the control with it, so the next case builds its groups from
        // nothing.
        DestroyObjectImmediate(&outer);
    }
}

TEST_F(SelectableTest, EqualColorsAndAnyImageStartNoTransition)
{
    Ref<ui::Selectable> control = MakeSelectable("Control");
    // A fade time above zero matters here: a transition that starts leaves a tween behind, which
    // is what the checks look for.
    control->set_colors(DistinctColors(0.5f));
    Ref<ui::Graphic> target = control->get_targetGraphic();
    Ref<ui::Image> other = MakeImage(10.0f, 10.0f);
    // This grey belongs to none of the control's states, so it survives only if nothing writes a
    // tint to the graphic.
    ImageTest::RendererOf(*target).SetColor(ColorRGBAf(0.25f, 0.25f, 0.25f, 1.0f));
    // Setting the colours above may have started a fade of its own, which would be mistaken for
    // one started below.
    target->ColorTweenRunner()->StopTween();

    ui::ColorBlock same = DistinctColors(0.5f);
    same.set_normalColor(ve::Color(1.0f - 1e-7f, 0.0f, 0.0f, 1.0f));
    control->set_colors(same);
    EXPECT_FALSE(target->ColorTweenRunner()->m_Tween);
    // Swapping the image changes the target graphic without tinting either the old or the new one.
    control->set_image(other.Get());
    EXPECT_EQ(control->get_targetGraphic().Get(), other.Get());
    EXPECT_FALSE(target->ColorTweenRunner()->m_Tween);
    EXPECT_FALSE(other->ColorTweenRunner()->m_Tween);
    EXPECT_EQ(RendererOf(*target), ColorRGBAf(0.25f, 0.25f, 0.25f, 1.0f));

    // A different block does start one, on the new target.
    control->set_colors(DistinctColors(0.25f));
    EXPECT_TRUE(other->ColorTweenRunner()->m_Tween);
}

// The multiplier applies to alpha too: the highlighted alpha of 0.75 times 0.5 gives 0.375. A
// state outside the enum is treated as opaque black, so just its alpha is visible after the
// multiplication: 1 times 0.5.
TEST_F(SelectableTest, TheTintIsTheStateColourTimesTheMultiplierInAllChannels)
{
    struct Case
    {
        SelState state;
        ColorRGBAf expected;
    };
    const Case cases[] = {
        {SelState::Normal, ColorRGBAf(0.5f, 0.25f, 0.125f, 0.5f)},
        {SelState::Highlighted, ColorRGBAf(0.25f, 0.5f, 0.125f, 0.375f)},
        {SelState::Pressed, ColorRGBAf(0.125f, 0.25f, 0.5f, 0.25f)},
        {SelState::Disabled, ColorRGBAf(0.25f, 0.25f, 0.25f, 0.125f)},
        {static_cast<SelState>(7), ColorRGBAf(0.0f, 0.0f, 0.0f, 0.5f)},
    };
    Ref<ui::Selectable> control = MakeSelectable("Control");
    ui::ColorBlock block;
    block.set_normalColor(ve::Color(1.0f, 0.5f, 0.25f, 1.0f));
    block.set_highlightedColor(ve::Color(0.5f, 1.0f, 0.25f, 0.75f));
    block.set_pressedColor(ve::Color(0.25f, 0.5f, 1.0f, 0.5f));
    block.set_disabledColor(ve::Color(0.5f, 0.5f, 0.5f, 0.25f));
    block.set_colorMultiplier(0.5f);
    block.set_fadeDuration(10.0f);
    control->set_colors(block);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.state));
        // The instant flag overrides the ten second fade; without it the colour read next would
        // still be close to the previous one.
        control->DoStateTransition(c.state, true);
        EXPECT_EQ(Shown(*control), c.expected);
    }
}

// Normal has no sprite of its own in the sprite state. It clears the override, and the getter then
// falls back to the image's own sprite.
TEST_F(SelectableTest, SpriteSwapSetsAndClearsTheOverrideSprite)
{
    Texture2D& texture = OpaqueTexture(8, 8);
    Ref<ve::Sprite> own = MakeSprite(texture, ve::Rect(0, 0, 8, 8));
    Ref<ve::Sprite> highlighted = MakeSprite(texture, ve::Rect(0, 0, 4, 4));
    Ref<ve::Sprite> pressed = MakeSprite(texture, ve::Rect(4, 0, 4, 4));
    Ref<ve::Sprite> disabled = MakeSprite(texture, ve::Rect(0, 4, 4, 4));
    Ref<ui::Selectable> control = MakeSelectable("Control");
    Ref<ui::Image> image = control->get_image();
    ASSERT_TRUE(image);
    image->set_sprite(own.Get());
    ui::SpriteState sprites;
    sprites.set_highlightedSprite(highlighted.Get());
    sprites.set_pressedSprite(pressed.Get());
    sprites.set_disabledSprite(disabled.Get());
    control->set_spriteState(sprites);
    control->set_transition(SelTransition::SpriteSwap);
    struct Case
    {
        SelState state;
        ve::Sprite* expected;
    };
    // Normal comes last so that it has a real override, the one left by Disabled, to remove.
    const Case cases[] = {
        {SelState::Pressed, pressed.Get()},
        {SelState::Highlighted, highlighted.Get()},
        {SelState::Disabled, disabled.Get()},
        {SelState::Normal, own.Get()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.state));
        control->DoStateTransition(c.state, false);
        EXPECT_EQ(image->get_overrideSprite().Get(), c.expected);
    }
    // Clearing the override shows the image's own sprite again.
    control->DoStateTransition(SelState::Pressed, false);
    control->InstantClearState();
    EXPECT_EQ(image->get_overrideSprite().Get(), own.Get());
    // With its own sprite taken away the image reports none, which shows that the override was
    // emptied and not filled with the image's own sprite.
    image->set_sprite(nullptr);
    EXPECT_FALSE(image->get_overrideSprite());
}

// The resets come first so that a trigger left pending from an earlier state can't fire along with
// the new one. The reset order is part of what is checked.
TEST_F(SelectableTest, AnimationTriggersResetAllFourThenSetTheNamedOne)
{
    RecordingSelectableAnimator animator;
    g_SelectableAnimator = &animator;
    // The hook ignores which object is asked about and gives every control the one recorder.
    m_SelectableAnimatorServicesSeam->animator = [](ve::GameObject*) -> ui::SelectableAnimator* { return g_SelectableAnimator; };
    Ref<ui::Selectable> control = MakeSelectable("Control");
    control->set_transition(SelTransition::Animation);
    // Switching the transition type may already have sent triggers, and the comparison below
    // expects the exact list of one transition.
    animator.calls.clear();

    control->DoStateTransition(SelState::Highlighted, false);
    EXPECT_EQ(animator.calls, (std::vector<std::string>{"reset Normal", "reset Pressed", "reset Highlighted", "reset Disabled", "set Highlighted"}));

    struct Case
    {
        const char* name;
        bool enabled;
        bool bound;
        const char* pressedTrigger;
    };
    // When something stands in the way, not even the resets are sent, so the list has to stay
    // empty.
    const Case silent[] = {
        {"empty trigger name", true, true, ""},
        {"animator disabled", false, true, "Pressed"},
        {"no bound playables", true, false, "Pressed"},
    };
    for (const Case& c : silent)
    {
        SCOPED_TRACE(c.name);
        animator.calls.clear();
        animator.enabled = c.enabled;
        animator.bound = c.bound;
        // The name stays on the control from case to case, so it is set each time, which also
        // brings "Pressed" back for the later two.
        control->get_animationTriggers()->set_pressedTrigger(managed::String::Create(c.pressedTrigger).Get());
        control->DoStateTransition(SelState::Pressed, false);
        EXPECT_TRUE(animator.calls.empty());
    }

    // Without an animator the transition does nothing.
    m_SelectableAnimatorServicesSeam->animator = nullptr;
    control->DoStateTransition(SelState::Normal, false);
    animator.calls.clear();
    control->InstantClearState();
    EXPECT_TRUE(animator.calls.empty());
}

// Candidates right of a 100 x 100 control at the origin; its right edge
// point is (50, 0).
TEST_F(SelectableTest, FindSelectableScoresDistanceAndAlignment)
{
    // A candidate's position is its centre relative to the same root as the searching control. The
    // expected value in a case is an index into its candidates, with -1 for no result.
    struct Candidate
    {
        float x;
        float y;
        bool interactable;
        NavMode mode;
    };
    struct Case
    {
        const char* name;
        std::vector<Candidate> candidates;
        int expected;
    };
    // Seen from (50, 0), the first two candidates are 350 and 150 away. In the second case the
    // offsets are (150, 150), about 212 long, and (200, 0). For (50, 200) the offset is (0, 200),
    // with no part to the right, and for (-200, 0) it points left, so neither can be chosen. The
    // tie has mirrored offsets, (150, 100) and (150, -100).
    const Case cases[] = {
        {"the nearer wins", {{400, 0, true, NavMode::Automatic}, {200, 0, true, NavMode::Automatic}}, 1},
        {"the better aligned wins", {{200, 150, true, NavMode::Automatic}, {250, 0, true, NavMode::Automatic}}, 1},
        {"at right angles from the edge point: never", {{50, 200, true, NavMode::Automatic}}, -1},
        {"behind: never", {{-200, 0, true, NavMode::Automatic}}, -1},
        {"equal scores go to the one enabled first", {{200, 100, true, NavMode::Automatic}, {200, -100, true, NavMode::Automatic}}, 0},
        {"not interactable is skipped", {{200, 0, false, NavMode::Automatic}, {400, 0, true, NavMode::Automatic}}, 1},
        {"mode None is skipped", {{200, 0, true, NavMode::None}, {400, 0, true, NavMode::Automatic}}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A root for each case lets one call at the end remove the searching control and its
        // candidates together.
        GameObject& root = MakeUIObject("Root", &m_Canvas->GetGameObject());
        Ref<ui::Selectable> self = MakeSelectable("Self", 0.0f, 0.0f, &root);
        std::vector<Ref<ui::Selectable>> made;
        for (const Candidate& candidate : c.candidates)
        {
            Ref<ui::Selectable> sel = MakeSelectable("Candidate", candidate.x, candidate.y, &root);
            sel->set_interactable(candidate.interactable);
            ui::Navigation navigation = ui::Navigation::get_defaultNavigation();
            navigation.set_mode(candidate.mode);
            sel->set_navigation(navigation);
            made.push_back(sel);
        }
        // The search runs over the shared list, so a control left from an earlier case could win;
        // the count rules that out before the result is judged.
        ASSERT_EQ(ui::Selectable::get_allSelectables()->GetCount(), static_cast<int32_t>(made.size()) + 1);
        Ref<ui::Selectable> found = self->FindSelectable(ve::Vector3(1.0f, 0.0f, 0.0f));
        EXPECT_EQ(found.Get(), c.expected < 0 ? nullptr : made[static_cast<size_t>(c.expected)].Get());
        // In Automatic mode the direction query ends in the same search, so both have to agree,
        // including when nothing is found.
        EXPECT_EQ(self->FindSelectableOnRight().Get(), found.Get());
        DestroyObjectImmediate(&root);
    }
}

// Horizontal permits a search to the sides and Vertical one up and down. A neighbour stands in
// both directions throughout, so an empty answer for right or up comes from the mode and not from
// the layout.
TEST_F(SelectableTest, NavigationFollowsTheModeBits)
{
    Ref<ui::Selectable> self = MakeSelectable("Self");
    Ref<ui::Selectable> right = MakeSelectable("Right", 200.0f, 0.0f);
    Ref<ui::Selectable> up = MakeSelectable("Up", 0.0f, 200.0f);
    ui::Navigation navigation = ui::Navigation::get_defaultNavigation();
    navigation.set_mode(NavMode::Horizontal);
    self->set_navigation(navigation);
    EXPECT_EQ(self->FindSelectableOnRight().Get(), right.Get());
    EXPECT_FALSE(self->FindSelectableOnUp());
    navigation.set_mode(NavMode::Vertical);
    // The navigation settings are passed to the control again after the mode has changed, as the
    // edit above was made to the test's own struct.
    self->set_navigation(navigation);
    EXPECT_FALSE(self->FindSelectableOnRight());
    EXPECT_EQ(self->FindSelectableOnUp().Get(), up.Get());
    // The mode allows this direction, but no control stands below, so the search comes back empty.
    EXPECT_FALSE(self->FindSelectableOnDown());
}

// In Explicit mode the query returns the stored target without checking whether it is interactable
// or enabled. The check for an active target is made when moving, so the two can give different
// answers for the same direction.
TEST_F(SelectableTest, ExplicitTargetsAreReturnedAsStoredAndMoveSkipsInactiveOnes)
{
    Ref<ev::EventSystem> system = MakeSystem();
    Ref<ui::Selectable> self = MakeSelectable("Self");
    Ref<ui::Selectable> stiff = MakeSelectable("Stiff", 500.0f, 0.0f);
    Ref<ui::Selectable> off = MakeSelectable("Off", -500.0f, 0.0f);
    // Closer than Stiff and perfectly aligned, so it would win a search; that Stiff is returned
    // shows that none takes place.
    MakeSelectable("Nearer", 200.0f, 0.0f);
    stiff->set_interactable(false);
    NativeOf(*off).SetEnabled(false);
    ui::Navigation navigation;
    navigation.set_mode(NavMode::Explicit);
    navigation.set_selectOnRight(stiff.Get());
    navigation.set_selectOnLeft(off.Get());
    self->set_navigation(navigation);
    EXPECT_EQ(self->FindSelectableOnRight().Get(), stiff.Get());
    EXPECT_EQ(self->FindSelectableOnLeft().Get(), off.Get());
    EXPECT_FALSE(self->FindSelectableOnUp());

    system->SetSelectedGameObject(ManagedObjectOf(*self).Get());
    Ref<ev::AxisEventData> move = managed::New<ev::AxisEventData>(system.Get());
    // Off is returned by the query above, but moving towards it must leave the selection where it
    // is, as its component is disabled.
    move->set_moveDir(ev::MoveDirection::Left);
    self->OnMove(move.Get());
    EXPECT_EQ(system->get_currentSelectedGameObject().Get(), ManagedObjectOf(*self).Get());
    move->set_moveDir(ev::MoveDirection::None);
    self->OnMove(move.Get());
    EXPECT_EQ(system->get_currentSelectedGameObject().Get(), ManagedObjectOf(*self).Get());
    // Stiff is active though not interactable, and that is enough for it to receive the selection.
    move->set_moveDir(ev::MoveDirection::Right);
    self->OnMove(move.Get());
    EXPECT_EQ(system->get_currentSelectedGameObject().Get(), ManagedObjectOf(*stiff).Get());
}

// Enabling appends to the list, so switching First off and on puts it behind Second. The order has
// consequences: the search gives a tie to the control enabled earlier.
TEST_F(SelectableTest, EnablingOrderIsKeptAndDisablingClearsTheState)
{
    Ref<ui::Selectable> first = MakeSelectable("First");
    Ref<ui::Selectable> second = MakeSelectable("Second");
    NativeOf(*first).SetEnabled(false);
    NativeOf(*first).SetEnabled(true);
    // This is the live list, not a snapshot: the last check reads the count through the same
    // reference after another control has been disabled.
    Ref<ui::Selectable::SelectableList> all = ui::Selectable::get_allSelectables();
    ASSERT_EQ(all->GetCount(), 2);
    EXPECT_EQ(all->GetItem(0).Get(), second.Get());
    EXPECT_EQ(all->GetItem(1).Get(), first.Get());

    Ref<ev::EventSystem> system = MakeSystem();
    Ref<ev::PointerEventData> pointer = Pointer(system.Get());
    second->OnPointerEnter(pointer.Get());
    second->OnPointerDown(pointer.Get());
    // Stops the test if the press didn't register, because the flags checked after disabling would
    // then have had nothing to lose.
    ASSERT_TRUE(second->IsPressed());
    EXPECT_TRUE(second->IsPressed(pointer.Get()));
    // No exit, release or deselect event is sent here; disabling alone has to reset the three
    // flags.
    NativeOf(*second).SetEnabled(false);
    EXPECT_FALSE(second->get_isPointerInside());
    EXPECT_FALSE(second->get_isPointerDown());
    EXPECT_FALSE(second->get_hasSelection());
    // White means no tint at all. The control's normal colour is red, so this isn't a return to
    // the normal look.
    EXPECT_EQ(Shown(*second), ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(all->GetCount(), 1);
}

TEST_F(SelectableTest, SelectGoesThroughTheCurrentEventSystem)
{
    Ref<ui::Selectable> control = MakeSelectable("Control");
    // There is no event system yet, so this call has nothing to select through and must simply
    // return.
    control->Select();
    Ref<ev::EventSystem> system = MakeSystem();
    // The same call now finds the system just created, and being selected is enough to highlight
    // the control without a pointer.
    control->Select();
    EXPECT_EQ(system->get_currentSelectedGameObject().Get(), ManagedObjectOf(*control).Get());
    EXPECT_EQ(control->get_currentSelectionState(), SelState::Highlighted);
}
} // namespace
