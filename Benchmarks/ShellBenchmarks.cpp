#include <string>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchmarkObjectModel.h"
#include "Host/iOS/Clock.h"
#include "Host/iOS/RunLoop.h"
#include "Host/iOS/Screen.h"
#include "PlatformDependent/rUderaVazuda/EntryLayerState.h"
#include "PlatformDependent/rUderaVazuda/PlatformInput.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Runtime/BaseClasses/FixedUpdateCondition.h"
#include "Runtime/BaseClasses/GUIEventManager.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Misc/Startup/PlayerLoop.h"
#include "Shell/VeltoAppController.h"

// The shell's cost per frame beside its baseline in the same run: one
// display-link tick on the virtual clock through repaint, the input poll and
// RunPlayerFrame with API 0, against a bare PlayerLoop call. Both run the
// default tree with empty systems and a time manager whose clock stands
// still, so the difference is what the run loop, the display link and the
// shell's frame add.
//
// The shell's input frame also hands the engine, every frame, the motion
// readings (five reports) and the seventeen any-joystick buttons as not
// pressed (each a key state and a queued GUI key-up event), as the design
// asks even with no sensor and no controller. The third benchmark is the bare
// loop plus those same reports made directly, the like-for-like baseline of
// the tick: the tick's excess over it is the run loop, the display link and
// the shell's own frame.

namespace
{
// The reports of one input frame of the shell without sensors or
// controllers.
constexpr size_t kAnyJoystickButtons = 17;

double FrozenShellClock()
{
    return 0.0;
}

class FrozenPlayer
{
public:
    FrozenPlayer()
    {
        EnsureObjectModelForBenchmarks();
        m_Time = CreateObjectFromCode<TimeManager>();
        m_Time->Reset();
        m_Time->SetRealtimeClock(&FrozenShellClock);
        m_Time->ResetTime();
        while (FixedUpdateCondition() != 0)
        {
        }
        PlayerLoop();
    }
    ~FrozenPlayer()
    {
        CleanupPlayerLoop();
        Object::DeleteInstance(m_Time);
    }

private:
    TimeManager* m_Time = nullptr;
};
} // namespace

static void BM_ShellFrame_BarePlayerLoop(benchmark::State& state)
{
    FrozenPlayer player;
    for (auto _ : state)
        PlayerLoop();
}
BENCHMARK(BM_ShellFrame_BarePlayerLoop);

static void BM_ShellFrame_DisplayLinkTickThroughRepaint(benchmark::State& state)
{
    FrozenPlayer player;
    ios::RunLoop& runLoop = ios::RunLoop::Main();
    runLoop.Reset();
    ios::Clock::Main().SetTickRate(60.0);
    ios::Clock::Main().UseVirtualTime();
    ios::Screen::ResetScreens(ios::ScreenSpec());
    // The first scene is in: every frame runs the player loop.
    GetEntryLayerState().loaded = true;
    SetTargetFrameRateValue(60);
    int64_t frames = 0;
    SetShellFrameObserver([&frames] { ++frames; });
    ios::Ref<VeltoAppController> controller = ios::MakeRef<VeltoAppController>();
    controller->Init();
    controller->CreateDisplayLink();
    size_t wrongEventCounts = 0;
    for (auto _ : state)
    {
        runLoop.RunOnce(ios::kDefaultRunLoopMode, ios::kDistantFuture);
        // The frame's GUI events go as the player loop's end of frame clears
        // them; left in place they pile up tick after tick.
        GUIEventManager& events = GetGUIEventManager();
        wrongEventCounts += events.GetEventCount() != kAnyJoystickButtons;
        events.Clear();
    }
    controller->DestroyDisplayLink();
    SetShellFrameObserver(nullptr);
    ResetShellState();
    runLoop.Reset();
    GetEntryLayerState() = EntryLayerState();
    SetTargetFrameRateValue(-1);
    if (frames != state.iterations())
        state.SkipWithError("the display link did not run one frame per tick");
    else if (wrongEventCounts != 0)
        state.SkipWithError("a tick did not queue the seventeen button reports");
}
BENCHMARK(BM_ShellFrame_DisplayLinkTickThroughRepaint);

static void BM_ShellFrame_PlayerLoopWithTheInputFramesReports(benchmark::State& state)
{
    FrozenPlayer player;
    int keys[kAnyJoystickButtons];
    for (size_t b = 0; b < kAnyJoystickButtons; ++b)
        keys[b] = VeltoKeyCodeFromName(("joystick button " + std::to_string(b)).c_str());
    size_t wrongEventCounts = 0;
    for (auto _ : state)
    {
        VeltoReportGyroRate(0.0f, 0.0f, 0.0f);
        VeltoReportUnbiasedRotationRate(0.0f, 0.0f, 0.0f);
        VeltoReportUserAcceleration(0.0f, 0.0f, 0.0f);
        VeltoReportGravity(0.0f, 0.0f, 0.0f);
        VeltoReportAttitude(0.0f, 0.0f, 0.0f, 1.0f);
        for (int key : keys)
            SendKeyEvent(key, false);
        PlayerLoop();
        GUIEventManager& events = GetGUIEventManager();
        wrongEventCounts += events.GetEventCount() != kAnyJoystickButtons;
        events.Clear();
    }
    if (wrongEventCounts != 0)
        state.SkipWithError("a frame did not queue the seventeen button reports");
}
BENCHMARK(BM_ShellFrame_PlayerLoopWithTheInputFramesReports);
