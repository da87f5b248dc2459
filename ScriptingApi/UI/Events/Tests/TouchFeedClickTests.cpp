#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Host/iOS/Application.h"
#include "Host/iOS/Clock.h"
#include "Host/iOS/DisplayLink.h"
#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Host/iOS/Touch.h"
#include "Host/iOS/ViewController.h"
#include "Host/iOS/Window.h"
#include "PlatformDependent/rUderaVazuda/EntryLayerState.h"
#include "PlatformDependent/rUderaVazuda/ScreenManagerIPhone.h"
#include "PlatformDependent/rUderaVazuda/Tests/EngineTouchView.h"
#include "PlatformDependent/rUderaVazuda/TouchInput.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Input/Tests/InputTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/Core/ScreenQueries.h"
#include "ScriptingApi/UI/Button.h"
#include "ScriptingApi/UI/DefaultControls.h"
#include "ScriptingApi/UI/Dropdown.h"
#include "ScriptingApi/UI/Events/StandaloneInputModule.h"
#include "ScriptingApi/UI/Events/Tests/InputModuleTestSupport.h"
#include "ScriptingApi/UI/GraphicRaycaster.h"
#include "ScriptingApi/UI/Image.h"
#include "ScriptingApi/UI/Slider.h"
#include "ScriptingApi/UI/Toggle.h"

// A scripted feed's touches, from the platform's touch slots through
// Input.GetTouch, the standalone module, RaycastAll over the canvas's graphic
// raycaster and the executor, to a click handler on an image of an overlay
// canvas.
namespace
{
using managed::Ref;
using namespace VeltoEngine::UIEvents;

// The feed's screen: 320 x 480 points at scale 2.
class FeedScreen final : public VeltoEngine::ScreenQueries
{
public:
    int32_t ScreenWidth() override { return 640; }
    int32_t ScreenHeight() override { return 960; }
};

// Each tick publishes the touches and runs one frame of the engine's
// behaviours through the fixture's frame function.
class FeedDelegate : public ios::ApplicationDelegate
{
public:
    static void (*&FrameFunction())()
    {
        static void (*s_Frame)() = nullptr;
        return s_Frame;
    }

    bool DidFinishLaunching(ios::Application&, ios::Dictionary*) override
    {
        m_Window = ios::MakeRef<ios::Window>();
        ios::Ref<ios::ViewController> controller = ios::MakeRef<ios::ViewController>();
        const ios::Rect bounds = ios::Screen::Main()->Bounds();
        m_View = ios::MakeRef<EngineTouchView>(bounds);
        controller->SetView(m_View);
        m_Window->SetRootViewController(controller);
        m_Window->MakeKeyAndVisible();
        const double scale = ios::Screen::Main()->Scale();
        const int width = static_cast<int>(bounds.size.width * scale);
        const int height = static_cast<int>(bounds.size.height * scale);
        VeltoReportViewResize(width, height, 0);
        VeltoReportRenderingSize(width, height);
        m_Link = ios::MakeRef<ios::DisplayLink>(
            [](ios::DisplayLink&)
            {
                UpdateInputTouches();
                FrameFunction()();
            });
        m_Link->AddToRunLoop(ios::RunLoop::Main(), ios::kDefaultRunLoopMode);
        return true;
    }
    void WillTerminate(ios::Application&) override
    {
        m_Link->Invalidate();
        ResetInputTouches();
    }

private:
    ios::Ref<ios::Window> m_Window;
    ios::Ref<EngineTouchView> m_View;
    ios::Ref<ios::DisplayLink> m_Link;
};

class TouchFeedClickTest : public uitest::InputModuleTest
{
protected:
    Seam<VeltoEngine::ScreenQueries>::ScopedOverride m_ScreenQueriesSeam;
    Seam<ScreenManagerServices>::ScopedOverride m_ScreenManagerServicesSeam;
    void SetUp() override
    {
        InputModuleTest::SetUp();
        m_InputManager.emplace();
        // As a platform test starts; this fixture is the toolkit's.
        ios::RunLoop::Main().Reset();
        ios::NotificationCenter::Default().Reset();
        ios::Clock::Main().SetTickRate(60.0);
        ios::Clock::Main().UseVirtualTime();
        ios::CurrentHostConfiguration() = ios::HostConfiguration();
        ios::CurrentHostConfiguration().homeFolder = m_Home.Path();
        ios::UserDefaults::Standard().Reset();
        ios::Screen::ResetScreens(ios::ScreenSpec());
        ios::Device::Current().Reset();
        ResetPlatformScreenState();
        InitializeIOSInput();
        s_Test = this;
        FeedDelegate::FrameFunction() = []
        {
            s_Test->FeedFrame();
            ++s_Test->frames;
        };
        ios::RegisterClass("TouchFeedClickDelegate", [] { return ios::Ref<ios::Object>(new FeedDelegate()); });

        // The button's points (100, 100) to (200, 200) from the top left
        // are the pixels (200, 560) to (400, 760) from the bottom left.
        m_ScreenQueriesSeam.Install(&m_Screen);
        Canvas& canvas = MakeCanvas("Canvas");
        AddScript(canvas.GetGameObject(), VeltoEngine::UI::GraphicRaycaster::StaticClass());
        ::CanvasRenderer& renderer = MakeRenderer("button", canvas.GetGameObject());
        RectTransform& rect = static_cast<RectTransform&>(renderer.GetGameObject().GetTransform());
        rect.SetSizeDelta(Vector2f(200.0f, 200.0f));
        rect.SetAnchoredPosition(Vector2f(300.0f, 660.0f));
        AddScript(renderer.GetGameObject(), VeltoEngine::UI::Image::StaticClass());
        AddScript(renderer.GetGameObject(), uitest::RecordingHandler::StaticClass());
        m_ButtonObject = &renderer.GetGameObject();
        // Drawn once, which numbers the image's depth.
        VeltoEngine::Canvas::SendWillRenderCanvases();
        UpdateCanvases();
        // No input source is given: the module adds the engine's own plain
        // one to its object on its first frame.
        module = Shell<StandaloneInputModule>(&AddScript(*m_Host, StandaloneInputModule::StaticClass()));
    }
    void TearDown() override
    {
        ResetInputTouches();
        ios::Application::Shutdown();
        ResetPlatformScreenState();
        ios::RunLoop::Main().Reset();
        ios::NotificationCenter::Default().Reset();
        ios::UserDefaults::Standard().Reset();
        FeedDelegate::FrameFunction() = nullptr;
        s_Test = nullptr;
        m_InputManager.reset();
        InputModuleTest::TearDown();
    }
    // What each tick of the feed runs of the engine's frame.
    virtual void FeedFrame() { Frame(); }
    // The button's events over the whole feed (it notes down and click).
    std::vector<std::string> RunFeed(std::string text)
    {
        text += "2.000 quit\n";
        const std::string path = m_Home.Path() + "/feed.txt";
        std::ofstream(path) << text;
        const char* argv[] = {"player", "--headless", "--screen", "320x480@2", "--events", path.c_str(), "--home", m_Home.Path().c_str()};
        Events().clear();
        EXPECT_EQ(ios::Application::Main(8, argv, "TouchFeedClickDelegate"), 0);
        std::vector<std::string> clicks;
        for (const std::string& e : Events())
        {
            if (e.rfind("button:", 0) == 0)
                clicks.push_back(e);
        }
        return clicks;
    }

    // A factory control under the canvas, its centre at the pixel.
    template <class C> Ref<C> Factory(Ref<VeltoEngine::GameObject> (*build)(VeltoEngine::UI::DefaultControls::Resources), float x, float y)
    {
        Ref<VeltoEngine::GameObject> root = build(VeltoEngine::UI::DefaultControls::Resources());
        VeltoEngine::UI::DefaultControls::SetParentAndAlign(root.Get(), Shell<VeltoEngine::GameObject>(&m_ButtonObject->GetTransform().GetParent()->GetGameObject()).Get());
        managed::As<VeltoEngine::RectTransform>(root->get_transform().Get())->set_anchoredPosition(VeltoEngine::Vector2(x, y));
        return root->GetComponent<C>();
    }

    static inline TouchFeedClickTest* s_Test = nullptr;
    GameObject* m_ButtonObject = nullptr;
    FeedScreen m_Screen;
    // Where the feed's touches are published and Input reads them.
    std::optional<inputtests::ScopedInputManager> m_InputManager;
    int frames = 0;
    ios::test::TemporaryFolder m_Home;
    Ref<StandaloneInputModule> module;
};

TEST_F(TouchFeedClickTest, TheGraphicRaycasterFindsTheButtonInsideItsRectangleOnly)
{
    const struct
    {
        float x, y;
        bool hit;
    } points[] = {{300, 660, true}, {201, 561, true}, {399, 759, true}, {190, 660, false}, {300, 770, false}, {300, 360, false}};
    Ref<BaseRaycaster::ResultList> results = managed::New<BaseRaycaster::ResultList>();
    Ref<PointerEventData> data = managed::New<PointerEventData>(system.Get());
    for (const auto& p : points)
    {
        data->position = VeltoEngine::Vector2(p.x, p.y);
        system->RaycastAll(data.Get(), results.Get());
        const bool hit = results->GetCount() == 1 &&
                         managed::String::ToUTF8(results->GetItem(0).m_GameObject->get_name().Get()) == "button";
        EXPECT_EQ(hit, p.hit) << p.x << ", " << p.y;
    }
}

TEST_F(TouchFeedClickTest, ATapInsideTheButtonClicksItOnce)
{
    const std::vector<std::string> events = RunFeed("0.500 touch began id=1 x=150 y=150\n"
                                                    "0.600 touch ended id=1 x=150 y=150\n");
    EXPECT_EQ(events, (std::vector<std::string>{"button:down", "button:click"}));
    EXPECT_EQ(system->get_currentInputModule().Get(), module.Get());
    EXPECT_GT(frames, 60);
}

// As the player measures the screen: through Screen and Display over the
// device's screen manager, which the feed's rendering size reaches.
TEST_F(TouchFeedClickTest, OverTheEngineScreenQueriesATapInsideTheButtonClicksItOnce)
{
    m_ScreenQueriesSeam.Install(nullptr);
    // The device's screen manager in place of the fixture's (which the
    // fixture's tear-down destroys in its turn).
    ScreenManager::Destroy();
    InstallScreenManagerIPhone();
    ScreenManager::Create();
    VeltoEngine::InstallEngineScreenQueries();
    static std::vector<std::string> s_Sizes;
    static void (*s_FixtureFrame)() = nullptr;
    s_Sizes.clear();
    s_FixtureFrame = FeedDelegate::FrameFunction();
    FeedDelegate::FrameFunction() = []
    {
        VeltoEngine::ScreenQueries& screen = VeltoEngine::GetScreenQueries();
        const std::string size = std::to_string(screen.ScreenWidth()) + " x " + std::to_string(screen.ScreenHeight());
        if (s_Sizes.empty() || s_Sizes.back() != size)
            s_Sizes.push_back(size);
        s_FixtureFrame();
    };
    const std::vector<std::string> events = RunFeed("0.500 touch began id=1 x=150 y=150\n"
                                                    "0.600 touch ended id=1 x=150 y=150\n");
    EXPECT_EQ(events, (std::vector<std::string>{"button:down", "button:click"}));
    EXPECT_EQ(s_Sizes, (std::vector<std::string>{"640 x 960"})) << "the feed's screen in every frame";
}

TEST_F(TouchFeedClickTest, TouchesThatDoNotBeginAndEndInsideTheButtonNeverClickIt)
{
    const struct
    {
        const char* name;
        const char* feed;
        std::vector<std::string> events;
    } cases[] = {
        {"outside", "0.500 touch began id=1 x=250 y=150\n0.600 touch ended id=1 x=250 y=150\n", {}},
        {"slides off before it ends",
         "0.500 touch began id=1 x=150 y=150\n0.550 touch moved id=1 x=150 y=300\n0.600 touch ended id=1 x=150 y=300\n",
         {"button:down"}},
        {"cancelled", "0.500 touch began id=1 x=150 y=150\n0.600 touch cancelled id=1 x=150 y=150\n", {"button:down"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunFeed(c.feed), c.events);
        ios::Application::Shutdown();
        ResetInputTouches();
        ios::RunLoop::Main().Reset();
    }
}
int g_ButtonClicks = 0;

TEST_F(TouchFeedClickTest, ATapOnARealButtonRunsItsClickEventOnce)
{
    Ref<VeltoEngine::UI::Button> button = Shell<VeltoEngine::UI::Button>(&AddScript(*m_ButtonObject, VeltoEngine::UI::Button::StaticClass()));
    g_ButtonClicks = 0;
    button->get_onClick()->AddListener(VeltoEngine::Events::EventCallback<>::Create([] { ++g_ButtonClicks; }).Get());
    const std::vector<std::string> events = RunFeed("0.500 touch began id=1 x=150 y=150\n"
                                                    "0.600 touch ended id=1 x=150 y=150\n");
    EXPECT_EQ(g_ButtonClicks, 1);
    // The button, after the recorder on its object, selected itself when pressed.
    EXPECT_EQ(events, (std::vector<std::string>{"button:down", "button:select", "button:click"}));
    EXPECT_EQ(system->get_currentSelectedGameObject().Get(), Shell<VeltoEngine::GameObject>(m_ButtonObject).Get());
}
int g_FactoryClicks = 0;
std::vector<bool>& FactorySwitches()
{
    static std::vector<bool> s_Switches;
    return s_Switches;
}
std::vector<float>& FactoryValues()
{
    static std::vector<float> s_Values;
    return s_Values;
}

TEST_F(TouchFeedClickTest, FactoryControlsAnswerTheirFirstTaps)
{
    using VeltoEngine::UI::DefaultControls;
    // Centres in pixels, clear of the fixture's button: the toggle is hit on
    // its box (left end, 10 px from its top), the slider three quarters
    // along its 140 px handle zone.
    Ref<VeltoEngine::UI::Button> button = Factory<VeltoEngine::UI::Button>(&DefaultControls::CreateButton, 320.0f, 300.0f);
    Ref<VeltoEngine::UI::Toggle> toggle = Factory<VeltoEngine::UI::Toggle>(&DefaultControls::CreateToggle, 320.0f, 200.0f);
    Ref<VeltoEngine::UI::Slider> slider = Factory<VeltoEngine::UI::Slider>(&DefaultControls::CreateSlider, 320.0f, 100.0f);
    ASSERT_TRUE(button && toggle && slider);
    g_FactoryClicks = 0;
    FactorySwitches().clear();
    FactoryValues().clear();
    button->get_onClick()->AddListener(VeltoEngine::Events::EventCallback<>::Create([] { ++g_FactoryClicks; }).Get());
    toggle->onValueChanged->AddListener(VeltoEngine::Events::EventCallback<bool>::Create([](bool on) { FactorySwitches().push_back(on); }).Get());
    slider->get_onValueChanged()->AddListener(
        VeltoEngine::Events::EventCallback<float>::Create([](float value) { FactoryValues().push_back(value); }).Get());
    VeltoEngine::Canvas::SendWillRenderCanvases();
    UpdateCanvases();

    // Points from the top left at scale 2: the button (320, 300) is (160,
    // 330), the toggle's box (250, 205) is (125, 377.5), the slider's point
    // (355, 100) is (177.5, 430).
    EXPECT_EQ(RunFeed("0.500 touch began id=1 x=160 y=330\n"
                      "0.600 touch ended id=1 x=160 y=330\n"
                      "0.800 touch began id=1 x=125 y=377.5\n"
                      "0.900 touch ended id=1 x=125 y=377.5\n"
                      "1.100 touch began id=1 x=177.5 y=430\n"
                      "1.200 touch ended id=1 x=177.5 y=430\n"),
              std::vector<std::string>{});
    EXPECT_EQ(g_FactoryClicks, 1);
    EXPECT_EQ(FactorySwitches(), std::vector<bool>({false}));
    EXPECT_EQ(FactoryValues(), std::vector<float>({0.75f}));
}

// The fixture's feed with the rest of a player frame: coroutines, the root
// canvases' rectangles, then the canvases drawn (which numbers the graphics'
// depths for the raycasters). Ticks, game frames and real time all step 1/64
// s, exact in binary; real time runs on over the feeds of one test. The
// canvas covers the 640 x 960 pixel screen, its middle at (320, 480).
class TouchFeedDropdownTest : public TouchFeedClickTest
{
protected:
    struct Sample
    {
        double realtime;
        bool list;
        bool blocker;
        int32_t value;
    };

    void SetUp() override
    {
        TouchFeedClickTest::SetUp();
        m_Calls = CreateObjectFromCode<DelayedCallManager>();
        m_Time->SetCaptureFrameRate(64);
        s_RealtimeBase = 0.0;
        m_Time->SetRealtimeClock([] { return s_RealtimeBase + ios::Clock::Main().Now(); });
        Ref<VeltoEngine::RectTransform> canvas = Shell<VeltoEngine::RectTransform>(m_ButtonObject->GetTransform().GetParent());
        canvas->set_sizeDelta(VeltoEngine::Vector2(640.0f, 960.0f));
        canvas->set_anchoredPosition(VeltoEngine::Vector2(320.0f, 480.0f));
    }
    void TearDown() override
    {
        dropdown = nullptr;
        TouchFeedClickTest::TearDown();
        Object::DeleteInstance(m_Calls);
    }
    void FeedFrame() override
    {
        Frame();
        m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
        m_Calls->Update(DelayedCallManager::kAfterFrameComplete);
        GetCanvasManager()->UpdateRootRectTransforms();
        VeltoEngine::Canvas::SendWillRenderCanvases();
        UpdateCanvases();
        if (dropdown)
            samples.push_back({m_Time->GetRealtimeSinceStartup(), Live(dropdown->m_ListObject.Get()), Live(dropdown->m_Blocker.Get()), dropdown->get_value()});
    }
    // One feed at 64 ticks a second; the next one's real time goes on from
    // its end.
    void Feed(const std::string& text)
    {
        samples.clear();
        LogCapture capture;
        RunFeed("0.000 screen 320x480@2 rate=64\n" + text);
        log = capture.Messages();
        s_RealtimeBase += ios::Clock::Main().Now();
        ios::Application::Shutdown();
        ResetInputTouches();
        ios::RunLoop::Main().Reset();
    }
    static bool Live(VeltoEngine::Object* object) { return VeltoEngine::Object::op_Implicit(object); }
    // The first hit of a raycast at the pixel.
    std::string HitAt(float x, float y)
    {
        Ref<BaseRaycaster::ResultList> results = managed::New<BaseRaycaster::ResultList>();
        Ref<PointerEventData> data = managed::New<PointerEventData>(system.Get());
        data->position = VeltoEngine::Vector2(x, y);
        system->RaycastAll(data.Get(), results.Get());
        if (results->GetCount() == 0)
            return "";
        Ref<VeltoEngine::GameObject> hit = results->GetItem(0).m_GameObject;
        Ref<VeltoEngine::Transform> parent = managed::As<VeltoEngine::Transform>(hit->get_transform().Get())->get_parent();
        return std::string(managed::String::ToUTF8(parent->get_gameObject()->get_name().Get()).c_str()) + "/" +
               managed::String::ToUTF8(hit->get_name().Get()).c_str();
    }

    static inline double s_RealtimeBase = 0.0;
    DelayedCallManager* m_Calls = nullptr;
    Ref<VeltoEngine::UI::Dropdown> dropdown;
    std::vector<Sample> samples;
    // The messages logged during the last feed.
    std::vector<std::string> log;
};
std::vector<int32_t>& DropdownChanges()
{
    static std::vector<int32_t> s_Changes;
    return s_Changes;
}

TEST_F(TouchFeedDropdownTest, TapsOpenTheListChooseAnEntryAndCloseItOnTheBlocker)
{
    using VeltoEngine::UI::DefaultControls;
    // The 160 x 30 drop-down's middle at the pixel (320, 680), the point
    // (160, 140). Its 68-high list hangs from 2 above its bottom edge: the
    // entries' middles at the pixels' y 653, 633 and 613, the points' y
    // 153.5, 163.5 and 173.5 (x 150 is inside the view left of the bar).
    dropdown = Factory<VeltoEngine::UI::Dropdown>(&DefaultControls::CreateDropdown, 0.0f, 200.0f);
    ASSERT_TRUE(dropdown);
    DropdownChanges().clear();
    dropdown->get_onValueChanged()->AddListener(
        VeltoEngine::Events::EventCallback<int32_t>::Create([](int32_t value) { DropdownChanges().push_back(value); }).Get());
    // A touch at the point from one time to the other.
    auto tap = [](const char* began, const char* ended, const char* point)
    { return std::string(began) + " touch began id=1 " + point + "\n" + ended + " touch ended id=1 " + point + "\n"; };
    // Drawing the shown list warns about its view's mask (the test material
    // has no stencil); nothing else may be logged.
    auto othersLogged = [this]
    {
        std::vector<std::string> others;
        for (const std::string& message : log)
            if (message != "Material Default UI Material cannot be used with a mask: its shader has no _StencilRef property.")
                others.push_back(message);
        return others;
    };

    // A tap on the drop-down opens its list above a blocker that takes any
    // other point of the canvas; the entries lie under their own points.
    Feed(tap("0.500", "0.600", "x=160 y=140"));
    ASSERT_FALSE(samples.empty());
    EXPECT_TRUE(samples.back().list);
    EXPECT_TRUE(samples.back().blocker);
    ASSERT_EQ(dropdown->m_Items->GetCount(), 3);
    EXPECT_TRUE(dropdown->m_Items->GetItem(0)->get_toggle()->get_isOn());
    EXPECT_EQ(HitAt(320.0f, 300.0f), "Canvas/List Blocker");
    EXPECT_EQ(HitAt(300.0f, 613.0f), "Entry 2 - Option 3/Item Label");
    EXPECT_EQ(HitAt(300.0f, 653.0f), "Entry 0 - Option 1/Item Label");
    EXPECT_TRUE(DropdownChanges().empty());
    EXPECT_EQ(othersLogged(), std::vector<std::string>{});

    // A tap on another entry sets the value, raises the event once and
    // closes: the blocker goes in that frame, the list from the first frame
    // 0.15 s of real time later; then a tap opens the list again.
    Feed(tap("0.500", "0.600", "x=150 y=173.5") + tap("1.000", "1.100", "x=160 y=140"));
    size_t closed = 0;
    while (closed < samples.size() && samples[closed].blocker)
        ++closed;
    ASSERT_LT(closed, samples.size());
    EXPECT_EQ(samples[closed].value, 2);
    EXPECT_TRUE(samples[closed].list);
    size_t gone = 0;
    for (size_t i = closed; i < samples.size() && !samples[i].blocker; ++i)
    {
        const double after = samples[i].realtime - samples[closed].realtime;
        EXPECT_EQ(samples[i].list, after < 0.15) << after;
        gone += samples[i].list ? 0 : 1;
    }
    EXPECT_GT(gone, 0u);
    EXPECT_EQ(DropdownChanges(), std::vector<int32_t>({2}));
    EXPECT_TRUE(samples.back().list);
    EXPECT_TRUE(samples.back().blocker);
    ASSERT_EQ(dropdown->m_Items->GetCount(), 3);
    EXPECT_TRUE(dropdown->m_Items->GetItem(2)->get_toggle()->get_isOn());
    EXPECT_EQ(othersLogged(), std::vector<std::string>{});

    // A tap on the chosen entry closes the list without an event; a tap
    // opens it again.
    Feed(tap("0.500", "0.600", "x=150 y=173.5") + tap("1.000", "1.100", "x=160 y=140"));
    bool shut = false;
    for (const Sample& sample : samples)
        shut = shut || (!sample.list && !sample.blocker);
    EXPECT_TRUE(shut);
    EXPECT_EQ(DropdownChanges(), std::vector<int32_t>({2}));
    EXPECT_EQ(dropdown->get_value(), 2);
    EXPECT_TRUE(samples.back().list);
    EXPECT_EQ(othersLogged(), std::vector<std::string>{});

    // A tap outside the list lands on the blocker, which closes it without
    // a change and leaves the drop-down selected.
    Feed(tap("0.500", "0.600", "x=160 y=330"));
    EXPECT_FALSE(samples.back().list);
    EXPECT_FALSE(samples.back().blocker);
    EXPECT_EQ(dropdown->get_value(), 2);
    EXPECT_EQ(DropdownChanges(), std::vector<int32_t>({2}));
    EXPECT_EQ(system->get_currentSelectedGameObject().Get(), dropdown->get_gameObject().Get());
    EXPECT_EQ(othersLogged(), std::vector<std::string>{});
}
} // namespace
