#include <string>
#include <vector>

#include "ScriptingApi/UI/Button.h"
#include "ScriptingApi/UI/Events/Tests/TouchFeedTestSupport.h"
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

class TouchFeedClickTest : public uitest::TouchFeedTest
{
protected:
    void SetUp() override
    {
        TouchFeedTest::SetUp();
        // The button's points (100, 100) to (200, 200) from the top left
        // are the pixels (200, 560) to (400, 760) from the bottom left.
        ::CanvasRenderer& renderer = MakeRenderer("button", m_Canvas->GetGameObject());
        RectTransform& rect = static_cast<RectTransform&>(renderer.GetGameObject().GetTransform());
        rect.SetSizeDelta(Vector2f(200.0f, 200.0f));
        rect.SetAnchoredPosition(Vector2f(300.0f, 660.0f));
        AddScript(renderer.GetGameObject(), VeltoEngine::UI::Image::StaticClass());
        AddScript(renderer.GetGameObject(), uitest::RecordingHandler::StaticClass());
        m_ButtonObject = &renderer.GetGameObject();
        // Drawn once, which numbers the image's depth.
        VeltoEngine::Canvas::SendWillRenderCanvases();
        UpdateCanvases();
        AddStandaloneModule();
    }
    // The button's events over the whole feed (it notes down and click).
    std::vector<std::string> RunFeed(std::string text)
    {
        Events().clear();
        EXPECT_EQ(RunFeedToEnd(std::move(text)), 0);
        std::vector<std::string> clicks;
        for (const std::string& e : Events())
        {
            if (e.rfind("button:", 0) == 0)
                clicks.push_back(e);
        }
        return clicks;
    }

    GameObject* m_ButtonObject = nullptr;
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
} // namespace
