/*
 * Calls a button's click and submit handlers directly, then checks the listener count, the
 * profiler markers and the colour shown. Listeners report through file-level variables that SetUp
 * resets before each test. Time advances only through Tick, so the fades can be checked frame by
 * frame.
 */
#include <string>
#include <vector>

#include "ScriptingApi/UI/Button.h"
#include "ScriptingApi/UI/Tests/ControlsTestSupport.h"

namespace
{
using namespace uicontroltest;
using ButtonKey = ev::PointerEventData::InputButton;

// Kept at file level because the listeners are lambdas without captures.
int g_ButtonTestClicks = 0;
ui::Button* g_DisablingButton = nullptr;

class ButtonTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        g_ButtonTestClicks = 0;
        g_DisablingButton = nullptr;
    }
    Ref<ui::Button> MakeButton()
    {
        Ref<ui::Button> button = MakeControl<ui::Button>("Button");
        // The fade of 0.125 s lasts two of the 1/16 s frames.
        button->set_colors(DistinctColors(0.125f));
        button->get_onClick()->AddListener(ve::Events::EventCallback<>::Create([] { ++g_ButtonTestClicks; }).Get());
        return button;
    }
    void Settle()
    {
        // Four frames make 0.25 s, twice the fade, so a transition has ended by then.
        for (int i = 0; i < 4; ++i)
            Tick();
    }
};

TEST_F(ButtonTest, OnlyALeftClickOnAnActiveInteractableButtonFires)
{
    struct Case
    {
        const char* name;
        ButtonKey button;
        bool enabled;
        bool interactable;
        int clicks;
    };
    const Case cases[] = {
        {"left", ButtonKey::Left, true, true, 1},
        {"right", ButtonKey::Right, true, true, 0},
        {"middle", ButtonKey::Middle, true, true, 0},
        {"disabled button", ButtonKey::Left, false, true, 0},
        {"not interactable", ButtonKey::Left, true, false, 0},
    };
    Ref<ev::EventSystem> system = MakeSystem();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ui::Button> button = MakeButton();
        NativeOf(*button).SetEnabled(c.enabled);
        button->set_interactable(c.interactable);
        // Count and markers are cleared for each case, since SetUp runs once for the whole table.
        g_ButtonTestClicks = 0;
        uitest::ProfilerMarkers().clear();
        button->OnPointerClick(Pointer(system.Get(), c.button).Get());
        EXPECT_EQ(g_ButtonTestClicks, c.clicks);
        // Each click leaves one marker and a refused one leaves none. The assert also guards the
        // index used below.
        ASSERT_EQ(uitest::ProfilerMarkers().size(), static_cast<size_t>(c.clicks));
        if (c.clicks == 1)
        {
            EXPECT_EQ(uitest::ProfilerMarkers()[0].name, "Button.onClick");
            EXPECT_EQ(uitest::ProfilerMarkers()[0].object, button.Get());
        }
        DestroyObjectImmediate(&ObjectOf(*button));
    }
}

TEST_F(ButtonTest, SubmitShowsThePressedLookForOneFadeOfUnscaledTime)
{
    // With scaled time standing still, the fade can only finish if it counts unscaled time.
    m_Time->SetTimeScale(0.0f);
    Ref<ev::EventSystem> system = MakeSystem();
    Ref<ui::Button> button = MakeButton();
    system->SetSelectedGameObject(ManagedObjectOf(*button).Get());
    Settle();
    // Green is the selected look; blue, below, is the pressed one.
    ASSERT_EQ(Shown(*button), ColorRGBAf(0, 1, 0, 1));

    button->OnSubmit(system->get_baseEventDataCache().Get());
    EXPECT_EQ(g_ButtonTestClicks, 1);
    EXPECT_EQ(uitest::ProfilerMarkers().size(), 1u);
    // The frames are 1/16 s: the pressed look has landed after one and is
    // still kept; the fade back to the selected state begins after two.
    Tick();
    EXPECT_EQ(Shown(*button), ColorRGBAf(0, 0, 1, 1));
    Tick();
    // Only the start of the fade back is checked here, as the colour is now somewhere between the
    // two looks.
    EXPECT_NE(Shown(*button), ColorRGBAf(0, 0, 1, 1));
    Settle();
    EXPECT_EQ(Shown(*button), ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(g_ButtonTestClicks, 1);
    m_Time->SetTimeScale(1.0f);
}

TEST_F(ButtonTest, ASubmitWhoseListenerDisablesTheButtonShowsNoPressedLook)
{
    Ref<ev::EventSystem> system = MakeSystem();
    Ref<ui::Button> button = MakeButton();
    g_DisablingButton = button.Get();
    // Added after the counting listener, so one submit both counts and turns the button off.
    button->get_onClick()->AddListener(ve::Events::EventCallback<>::Create([] { g_DisablingButton->set_interactable(false); }).Get());
    Settle();
    button->OnSubmit(system->get_baseEventDataCache().Get());
    EXPECT_EQ(g_ButtonTestClicks, 1);
    // Every frame is sampled, because a pressed look could appear and be gone again before the
    // last one.
    std::vector<ColorRGBAf> shown;
    for (int i = 0; i < 4; ++i)
    {
        Tick();
        shown.push_back(Shown(*button));
    }
    for (const ColorRGBAf& colour : shown)
        EXPECT_NE(colour, ColorRGBAf(0, 0, 1, 1));
    EXPECT_EQ(shown.back(), ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
}
} // namespace
