#include <benchmark/benchmark.h>

#include "Benchmarks/BenchmarkObjectModel.h"

#include "Host/iOS/Application.h"
#include "Host/iOS/Clock.h"
#include "Host/iOS/Screen.h"
#include "Host/iOS/Touch.h"
#include "Host/iOS/ViewController.h"
#include "Host/iOS/Window.h"
#include "PlatformDependent/rUderaVazuda/EntryLayerState.h"
#include "PlatformDependent/rUderaVazuda/TouchInput.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"

// The touch publication's cost per frame beside its floor in the same run:
// publishing ten fingers that are down (each becomes stationary, is copied
// into the frame's publication, handed to the input manager with the mouse
// emulation, and the slots are scanned for ends) against copying ten touch
// records.

namespace
{
constexpr int kFingers = 10;

class TouchForwardingView : public ios::View
{
public:
    using ios::View::View;
    void TouchesBegan(const ios::TouchSet& t, ios::Event* e) override { VeltoSendTouchesBegin(t, e->AllTouches()); }
};

class TenFingersDelegate : public ios::ApplicationDelegate
{
public:
    bool DidFinishLaunching(ios::Application&, ios::Dictionary*) override
    {
        m_Window = ios::MakeRef<ios::Window>();
        ios::Ref<ios::ViewController> controller = ios::MakeRef<ios::ViewController>();
        ios::Ref<TouchForwardingView> view = ios::MakeRef<TouchForwardingView>(ios::Screen::Main()->Bounds());
        view->SetMultipleTouchEnabled(true);
        controller->SetView(view);
        m_Window->SetRootViewController(controller);
        m_Window->MakeKeyAndVisible();
        return true;
    }

private:
    ios::Ref<ios::Window> m_Window;
};

class TenFingersDown
{
public:
    TenFingersDown()
    {
        EnsureObjectModelForBenchmarks();
        InputManager::InitializeClass();
        m_Input = CreateObjectFromCode<InputManager>();
        ios::Clock::Main().UseVirtualTime();
        ios::Screen::ResetScreens(ios::ScreenSpec());
        ResetPlatformScreenState();
        VeltoReportViewResize(750, 1334, 0);
        InitializeIOSInput();
        m_Application = ios::Application::Launch(ios::MakeRef<TenFingersDelegate>());
        for (int finger = 0; finger < kFingers; ++finger)
        {
            ios::TouchReport report;
            report.id = finger + 1;
            report.location = ios::Point{20.0 + 30.0 * finger, 300.0};
            m_Application->DeliverTouch(report);
        }
        UpdateInputTouches();
    }
    ~TenFingersDown()
    {
        ResetInputTouches();
        m_Application = nullptr;
        ios::Application::Shutdown();
        ResetPlatformScreenState();
        Object::DeleteInstance(m_Input);
        InputManager::CleanupClass();
    }
    TenFingersDown(const TenFingersDown&) = delete;
    TenFingersDown& operator=(const TenFingersDown&) = delete;

private:
    // The store the frame's publication goes to, as the player's.
    InputManager* m_Input = nullptr;
    ios::Ref<ios::Application> m_Application;
};
} // namespace

static void BM_TouchPublish_TenFingers(benchmark::State& state)
{
    TenFingersDown fingers;
    for (auto _ : state)
        UpdateInputTouches();
    if (GetTouchCount() != kFingers)
        state.SkipWithError("the ten fingers were not published");
}
BENCHMARK(BM_TouchPublish_TenFingers);

static void BM_TouchPublish_CopyTenRecords(benchmark::State& state)
{
    Touch source[kFingers];
    Touch target[kFingers];
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(source);
        for (int i = 0; i < kFingers; ++i)
            target[i] = source[i];
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TouchPublish_CopyTenRecords);
