/*
 * Checks how graphics device events travel to registered listeners and static plug-ins, and how
 * plug-in render events and audio effect lists are obtained. Handlers write to one shared log,
 * whose order shows that listeners run before plug-ins. Plug-in handlers also need a device to be
 * installed, so the test sets and clears the process-wide pointers around each part.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceEvents.h"
#include "Runtime/GfxDevice/GfxDeviceOperations.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"

namespace
{
std::vector<std::string> s_DeviceEventLog;

void RecordDeviceEventListener(int eventType)
{
    s_DeviceEventLog.push_back("list " + std::to_string(eventType));
}
void RecordPluginDeviceEvent(void* context, int32_t renderer, int32_t eventType)
{
    // The context is read as text, which holds only because the test passes a C string.
    s_DeviceEventLog.push_back("plugin " + std::string(static_cast<const char*>(context)) + " " + std::to_string(renderer) + " " +
                               std::to_string(eventType));
}
void RecordPluginRenderEvent(void* context)
{
    s_DeviceEventLog.push_back("render " + std::string(static_cast<const char*>(context)));
}
// A made-up address that is compared but never dereferenced.
NativeAudioEffectDefinition* const kFakeEffects = reinterpret_cast<NativeAudioEffectDefinition*>(0x40);
int32_t ProvideTwoEffects(NativeAudioEffectDefinition** list)
{
    *list = kFakeEffects;
    return 2;
}

TEST(GfxDeviceEvents, EventsReachTheListThenThePluginsAndRenderEventsAreBracketed)
{
    s_DeviceEventLog.clear();
    // Other plug-ins may already be registered, so the indices below are relative to this count.
    const size_t first = GetStaticPluginCount();
    RegisterStaticPlugin({"events", &RecordPluginDeviceEvent, &RecordPluginRenderEvent, nullptr});
    RegisterStaticPlugin({"audio", nullptr, nullptr, &ProvideTwoEffects});
    ASSERT_EQ(GetStaticPluginCount(), first + 2);
    ASSERT_TRUE(GetGlobalCallbacks().deviceEvent.Register(&RecordDeviceEventListener));

    // Plug-in handlers run only while a back end exists.
    char context[] = "ctx";
    // No back end exists yet, so only the listener logs, as "list 0", but renderer 16 is still
    // recorded.
    SendGraphicsDeviceEvent(context, 16, kGfxDeviceEventInitialize);
    EXPECT_EQ(GetRecordedGraphicsRenderer(), 16);
    RecordingGfxDevice eventDevice;
    SetGfxDevice(&eventDevice);
    SetBackendGfxDevice(&eventDevice);
    // With a back end both are reached, giving "list 1" and then "plugin ctx 11 1". Renderer 11
    // must not replace the recorded 16.
    NotifyGfxDeviceEventListeners(context, 11, kGfxDeviceEventShutdown);
    // Both pointers are cleared before the local device goes out of scope.
    SetBackendGfxDevice(nullptr);
    SetGfxDevice(nullptr);
    EXPECT_EQ(GetRecordedGraphicsRenderer(), 16); // only initialise events record it
    GetGlobalCallbacks().deviceEvent.Unregister(&RecordDeviceEventListener);
    EXPECT_EQ(s_DeviceEventLog, (std::vector<std::string>{"list 0", "list 1", "plugin ctx 11 1"}));
    EXPECT_GE(eventDevice.CountCalls(kGfxOpBeginPluginEvent), 1);
    EXPECT_EQ(eventDevice.CountCalls(kGfxOpBeginPluginEvent), eventDevice.CountCalls(kGfxOpEndPluginEvent));

    // Without a device nothing runs; with one each handler sits between the
    // back end's plug-in brackets.
    s_DeviceEventLog.clear();
    RunStaticPluginRenderEvents(context);
    EXPECT_TRUE(s_DeviceEventLog.empty());
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    SetBackendGfxDevice(&device);
    RunStaticPluginRenderEvents(context);
    SetBackendGfxDevice(nullptr);
    SetGfxDevice(nullptr);
    EXPECT_EQ(s_DeviceEventLog, (std::vector<std::string>{"render ctx"}));
    // Guards the front() call below against an empty log.
    ASSERT_GE(device.GetLog().size(), 2u);
    EXPECT_EQ(device.GetLog().front().GetOperation(), kGfxOpBeginPluginEvent);
    EXPECT_EQ(device.CountCalls(kGfxOpBeginPluginEvent), 1);
    EXPECT_EQ(device.CountCalls(kGfxOpEndPluginEvent), 1);

    NativeAudioEffectDefinition* effects = nullptr;
    // This plug-in has no audio provider: the count is 0 and the output pointer stays untouched.
    EXPECT_EQ(GetStaticPluginAudioEffects(first, &effects), 0);
    EXPECT_EQ(effects, nullptr);
    EXPECT_EQ(GetStaticPluginAudioEffects(first + 1, &effects), 2);
    EXPECT_EQ(effects, kFakeEffects);
    effects = nullptr;
    // One past the last registered plug-in is accepted and gives 0. The pointer was reset just
    // before, so a stray write would show.
    EXPECT_EQ(GetStaticPluginAudioEffects(first + 2, &effects), 0);
    EXPECT_EQ(effects, nullptr);
}
} // namespace
