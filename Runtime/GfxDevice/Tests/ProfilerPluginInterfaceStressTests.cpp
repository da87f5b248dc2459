/*
 * Three threads emit begin events on one marker without pause while the main thread adds and
 * removes listeners on it and passes frame boundaries. The point is the overlap: a listener record
 * may be removed while an emitter is still walking the list. Besides the return codes, the test
 * relies on the run ending without a crash or a hang.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/ProfilerPluginInterface.h"
#include "Runtime/Profiler/Profiler.h"

namespace
{
const ProfilerMarkerDesc* s_StressPluginMarker;
ProfilerMarkerInfo s_StressPluginMarkerInfo(&s_StressPluginMarker, kProfilerCategoryPlugins, "ProfilerPluginStress.Marker", 0);

std::atomic<int64_t> s_StressPluginEvents{0};
// Runs on several emitter threads at once, hence the atomic counter. Relaxed order is enough
// because no other data is published through it.
void CountStressPluginEvent(const ProfilerMarkerDesc*, uint16_t, uint16_t, const ProfilerMarkerData*, void* userData)
{
    s_StressPluginEvents.fetch_add(static_cast<int64_t>(reinterpret_cast<uintptr_t>(userData) != 0), std::memory_order_relaxed);
}

TEST(ProfilerPluginInterfaceStress, EventsOnOtherThreadsWhileListenersComeAndGoAcrossFrames)
{
    InitializeProfilerCore();
    CreateProfilerPluginInterface();
    auto* table = static_cast<IVeltoProfilerCallbacks*>(GetPluginInterfaceRegistry()->FindInterface(&kVeltoProfilerCallbacksInterfaceGUID));
    ASSERT_NE(table, nullptr);

    std::atomic<bool> stop{false};
    std::vector<std::thread> emitters;
    for (int t = 0; t < 3; ++t)
    {
        emitters.emplace_back([&stop] {
            while (!stop.load(std::memory_order_relaxed))
                ProfilerBeginSample(s_StressPluginMarker);
        });
    }
    for (uintptr_t i = 1; i <= 300; ++i)
    {
        ASSERT_EQ(table->AddMarkerEventListener(s_StressPluginMarker, &CountStressPluginEvent, reinterpret_cast<void*>(i)), 0);
        ASSERT_EQ(table->AddMarkerEventListener(s_StressPluginMarker, &CountStressPluginEvent, reinterpret_cast<void*>(i + 1000)), 0);
        std::this_thread::yield();
        // Odd rounds remove from the named marker, even rounds search all markers by passing null.
        // In round 1 this takes out user data 1 and leaves 1001.
        ASSERT_EQ(table->RemoveMarkerEventListener(i % 2 == 0 ? nullptr : s_StressPluginMarker, &CountStressPluginEvent,
                                                   reinterpret_cast<void*>(i)),
                  0);
        // Null user data matches any, so this removes the record left over and each round starts
        // with none.
        ASSERT_EQ(table->RemoveMarkerEventListener(nullptr, &CountStressPluginEvent, nullptr), 0);
        // Removed records are released at frame boundaries, so crossing one here lets that happen
        // while the emitters run.
        GetProfilerCorePtr()->InvokeFrameCallbacks();
    }
    stop.store(true);
    for (std::thread& emitter : emitters)
        emitter.join();
    // Nothing is left to remove, hence -1. The emitters are joined first, so none can touch the
    // interface or the core as they are destroyed.
    EXPECT_EQ(table->RemoveMarkerEventListener(nullptr, &CountStressPluginEvent, nullptr), -1);
    DestroyProfilerPluginInterface();
    CleanupProfilerCore();
}
} // namespace
