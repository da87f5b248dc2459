#include <benchmark/benchmark.h>

#include <cstring>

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
#include "Runtime/Input/InputManager.h"

// The touch publication's cost per frame beside its floor in the same run:
// publishing ten fingers that are down (each becomes stationary, is copied
// into the frame's publication, handed to the input manager with the mouse
// emulation, and the slots are scanned for ends) against copying ten touch
// records. The third benchmark is its like-for-like baseline: the same
// frame's steps written straight on plain arrays (each slot's stationary
// step, its record written to the store, then one walk for the fingers down,
// the largest tap count and the positions' sum in record order, the mean and
// the three emulated buttons), on the records the publication itself made;
// it errors out unless its records and mean equal the publication's.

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

namespace
{
// A slot as the publication's steps read it: the record, whether a finger
// holds it, the frame it was last updated in and a deferred end.
struct PlainTouchSlot
{
    Touch touch;
    const void* finger = nullptr;
    uint32_t lastUpdateFrame = 0;
    int32_t pendingPhase = 0;
};

bool IsEnd(int32_t phase)
{
    return phase == Touch::kPhaseEnded || phase == Touch::kPhaseCanceled;
}

bool SameRecord(const Touch& a, const Touch& b)
{
    return std::memcmp(&a, &b, sizeof(Touch)) == 0;
}
} // namespace

static void BM_TouchPublish_TenFingersStepsWrittenStraight(benchmark::State& state)
{
    TenFingersDown fingers;
    PlainTouchSlot slots[kFingers];
    for (int i = 0; i < kFingers; ++i)
    {
        GetTouch(static_cast<uint32_t>(i), slots[i].touch);
        slots[i].finger = &slots[i];
    }
    Touch store[kFingers];
    bool keys[3] = {};
    float mouse[2] = {};
    float mouseDelta[2] = {};
    uint32_t frame = 2;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&slots[0]);
        benchmark::ClobberMemory();
        uint32_t count = 0;
        for (PlainTouchSlot& slot : slots)
        {
            if (slot.finger == nullptr)
                continue;
            Touch touch = slot.touch;
            if (slot.lastUpdateFrame < frame && !IsEnd(touch.phase))
            {
                touch.phase = IsEnd(slot.pendingPhase) ? slot.pendingPhase : int32_t(Touch::kPhaseStationary);
                slot.pendingPhase = 0;
                touch.deltaPositionX = 0.0f;
                touch.deltaPositionY = 0.0f;
                slot.touch.phase = touch.phase;
                slot.touch.deltaPositionX = 0.0f;
                slot.touch.deltaPositionY = 0.0f;
                slot.lastUpdateFrame = frame;
            }
            store[count++] = touch;
            if (IsEnd(touch.phase))
                slot.finger = nullptr;
        }
        ++frame;
        size_t down = 0;
        int32_t taps = 1;
        float sumX = 0.0f;
        float sumY = 0.0f;
        bool cancelled = false;
        for (uint32_t i = 0; i < count; ++i)
        {
            const Touch& touch = store[i];
            down += !IsEnd(touch.phase) && touch.type != Touch::kTypeIndirect;
            taps = touch.tapCount > taps ? touch.tapCount : taps;
            if (cancelled)
                continue;
            if (touch.phase == Touch::kPhaseCanceled)
            {
                cancelled = true;
            }
            else if (touch.type != Touch::kTypeIndirect)
            {
                sumX += touch.positionX;
                sumY += touch.positionY;
            }
        }
        for (size_t b = 0; b < 3; ++b)
            keys[b] = b < down;
        const float x = sumX / static_cast<float>(count);
        const float y = sumY / static_cast<float>(count);
        mouseDelta[0] = x - mouse[0];
        mouseDelta[1] = y - mouse[1];
        mouse[0] = x;
        mouse[1] = y;
        // Pointers: the small arrays themselves could be taken as register
        // operands, whose write-back leaves them undefined.
        benchmark::DoNotOptimize(taps);
        benchmark::DoNotOptimize(&store[0]);
        benchmark::DoNotOptimize(&keys[0]);
        benchmark::DoNotOptimize(&mouseDelta[0]);
        benchmark::ClobberMemory();
    }
    // The publication's next frame gives the same records and mean.
    UpdateInputTouches();
    bool same = GetTouchCount() == kFingers && keys[0] && keys[1] && keys[2];
    for (uint32_t i = 0; i < kFingers && same; ++i)
    {
        Touch published;
        same = GetTouch(i, published) && SameRecord(published, store[i]);
    }
    const Vector2f position = GetInputManager()->GetMousePosition();
    if (!same || position.x != mouse[0] || position.y != mouse[1])
        state.SkipWithError("the steps written straight did not give the publication's records and mean");
}
BENCHMARK(BM_TouchPublish_TenFingersStepsWrittenStraight);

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
