#pragma once

#include <fstream>
#include <functional>
#include <string>

#include "Host/iOS/Application.h"
#include "Host/iOS/DisplayLink.h"
#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Host/iOS/Touch.h"
#include "Host/iOS/ViewController.h"
#include "Host/iOS/Window.h"
#include "PlatformDependent/rUderaVazuda/EntryLayerState.h"
#include "PlatformDependent/rUderaVazuda/Tests/EngineTouchView.h"
#include "PlatformDependent/rUderaVazuda/TouchInput.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "ScriptingApi/Core/ScreenQueries.h"
#include "ScriptingApi/UI/DefaultControls.h"
#include "ScriptingApi/UI/Events/StandaloneInputModule.h"
#include "ScriptingApi/UI/Events/Tests/InputModuleTestSupport.h"
#include "ScriptingApi/UI/GraphicRaycaster.h"

// The application launched on a scripted feed (--events) over the toolkit's
// environment: the feed's touches go through the platform's touch slots to
// Input.GetTouch and the standalone module, which raycasts an overlay canvas
// with its graphic raycaster. Each display-link tick publishes the touches
// and runs the test's frame.
namespace uitest
{
// The feed's screen: 320 x 480 points at scale 2.
class FeedScreen final : public VeltoEngine::ScreenQueries
{
public:
    int32_t ScreenWidth() override { return 640; }
    int32_t ScreenHeight() override { return 960; }
};

class FeedDelegate : public ios::ApplicationDelegate
{
public:
    // One frame of the engine's behaviours.
    static std::function<void()>& FrameFunction()
    {
        static std::function<void()> s_Frame;
        return s_Frame;
    }
    // Extra launch steps, given the engine view once it shows (none by
    // default).
    static std::function<void(ios::View&)>& LaunchFunction()
    {
        static std::function<void(ios::View&)> s_Launch;
        return s_Launch;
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
        if (LaunchFunction())
            LaunchFunction()(*m_View);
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

// An overlay canvas ("Canvas", with a graphic raycaster) under the feed's
// screen, and the event system of InputModuleTest; the standalone module
// joins it with AddStandaloneModule.
class TouchFeedTest : public InputModuleTest
{
protected:
    void SetUp() override
    {
        InputModuleTest::SetUp();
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
        ios::RegisterClass("TouchFeedDelegate", [] { return ios::Ref<ios::Object>(new FeedDelegate()); });
        VeltoEngine::SetScreenQueries(&m_Screen);
        m_Canvas = &MakeCanvas("Canvas");
        AddScript(m_Canvas->GetGameObject(), VeltoEngine::UI::GraphicRaycaster::StaticClass());
    }
    void TearDown() override
    {
        ResetInputTouches();
        ios::Application::Shutdown();
        ResetPlatformScreenState();
        VeltoEngine::SetScreenQueries(nullptr);
        ios::RunLoop::Main().Reset();
        ios::NotificationCenter::Default().Reset();
        ios::UserDefaults::Standard().Reset();
        FeedDelegate::FrameFunction() = nullptr;
        FeedDelegate::LaunchFunction() = nullptr;
        s_Test = nullptr;
        InputModuleTest::TearDown();
    }

    // No input source is given: the module adds the engine's own plain one
    // to its object on its first frame.
    void AddStandaloneModule()
    {
        module = Shell<VeltoEngine::UIEvents::StandaloneInputModule>(
            &AddScript(*m_Host, VeltoEngine::UIEvents::StandaloneInputModule::StaticClass()));
    }

    // One tick's frame; InputModuleTest's by default.
    virtual void FeedFrame() { Frame(); }

    // Launches the application on the feed, a quit line appended at the
    // time, and runs it to its end; the application's exit code.
    int RunFeedToEnd(std::string text, const char* quitAt = "2.000")
    {
        text += std::string(quitAt) + " quit\n";
        const std::string path = m_Home.Path() + "/feed.txt";
        std::ofstream(path) << text;
        const char* argv[] = {"player", "--headless", "--screen", "320x480@2", "--events", path.c_str(), "--home", m_Home.Path().c_str()};
        return ios::Application::Main(8, argv, "TouchFeedDelegate");
    }

    // A factory control under the canvas, its centre at the pixel.
    template <class C>
    managed::Ref<C> Factory(managed::Ref<VeltoEngine::GameObject> (*build)(VeltoEngine::UI::DefaultControls::Resources), float x, float y)
    {
        managed::Ref<VeltoEngine::GameObject> root = build(VeltoEngine::UI::DefaultControls::Resources());
        VeltoEngine::UI::DefaultControls::SetParentAndAlign(root.Get(), Shell<VeltoEngine::GameObject>(&m_Canvas->GetGameObject()).Get());
        managed::As<VeltoEngine::RectTransform>(root->get_transform().Get())->set_anchoredPosition(VeltoEngine::Vector2(x, y));
        return root->template GetComponent<C>();
    }

    static inline TouchFeedTest* s_Test = nullptr;
    Canvas* m_Canvas = nullptr;
    FeedScreen m_Screen;
    int frames = 0;
    ios::test::TemporaryFolder m_Home;
    managed::Ref<VeltoEngine::UIEvents::StandaloneInputModule> module;
};
} // namespace uitest
