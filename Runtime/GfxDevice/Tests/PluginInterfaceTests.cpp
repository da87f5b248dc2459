/*
 * Exercises the tables through which plug-ins and the graphics runtime find each other: the
 * interface registry, the graphics interface with its device events and event ids, and the two
 * lists of extension plug-ins. The registry, the callback lists and the extension records are
 * shared by the whole process. The tests therefore compare against counts taken beforehand, or
 * clear the lists before and after use. Callbacks write to file-level logs, which the tests then
 * compare with the expected order.
 */
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceEvents.h"
#include "Runtime/GfxDevice/PluginInterface.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"

namespace
{
// Only the addresses of these two matter; they stand in for interface tables and are never read.
int s_PluginInterfaceA = 1;
int s_PluginInterfaceB = 2;

TEST(PluginInterfaceRegistry, TheFirstRegistrationStaysAndUnknownIdsAreNull)
{
    IVeltoInterfaces* registry = GetPluginInterfaceRegistry();
    const VeltoInterfaceGUID guid = {0x1234, 0x5678};
    EXPECT_EQ(registry->FindInterface(&guid), nullptr);
    registry->AddInterface(&guid, &s_PluginInterfaceA);
    // Both forms of registration lead to the same key, so this second one must not replace the
    // pointer stored by the first.
    registry->AddInterfaceByHalves(0x1234, 0x5678, &s_PluginInterfaceB);
    EXPECT_EQ(registry->FindInterface(&guid), &s_PluginInterfaceA);
    EXPECT_EQ(registry->FindInterfaceByHalves(0x1234, 0x5678), &s_PluginInterfaceA);
    // The halves are ordered: swapping them gives a different id, as does changing the low half by
    // one.
    EXPECT_EQ(registry->FindInterfaceByHalves(0x5678, 0x1234), nullptr);
    EXPECT_EQ(registry->FindInterfaceByHalves(0x1234, 0x5679), nullptr);
    EXPECT_EQ(registry->FindInterface(nullptr), nullptr);
}

TEST(PluginInterfaceRegistry, PluginEventIdRangesFromManyThreadsAreDisjoint)
{
    RegisterGraphicsPluginInterface();
    auto* graphics = static_cast<IVeltoGraphics*>(GetPluginInterfaceRegistry()->FindInterfaceByHalves(kVeltoGraphicsInterfaceGUID.high,
                                                                                                    kVeltoGraphicsInterfaceGUID.low));
    ASSERT_NE(graphics, nullptr);
    // Sized before the threads start, so each thread appends to its own element and no lock is
    // needed. The lists are read only after the joins.
    std::vector<std::vector<int32_t>> ends(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([t, graphics, &ends] {
            for (int i = 0; i < 200; ++i)
                ends[t].push_back(graphics->AllocatePluginEventIds(3));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::vector<int32_t> all;
    for (const std::vector<int32_t>& list : ends)
        all.insert(all.end(), list.begin(), list.end());
    // The order in which threads got their ranges is unknown, so the 800 answers are sorted first.
    // A repeated range would show as a difference of 0, a skipped id as more than 3.
    std::sort(all.begin(), all.end());
    // Each answer is the end of its own range of 3: ends three apart, none repeated.
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_EQ(all[i] - all[i - 1], 3);
    // Ids handed out start no lower than 11, so the first range of 3 ends at 14 or later. It can
    // be later because ranges taken earlier in the process are not given back here.
    EXPECT_GE(all.front(), 11 + 3);
}

std::vector<std::string> s_PluginEventLog;
void LogFirstDeviceEvent(int eventType)
{
    s_PluginEventLog.push_back("first " + std::to_string(eventType));
}
void LogSecondDeviceEvent(int eventType)
{
    s_PluginEventLog.push_back("second " + std::to_string(eventType));
}
// Takes itself out of the list while that list is being walked. The listener added after it must
// still be called in the same pass.
void RemoveSelfOnDeviceEvent(int eventType)
{
    s_PluginEventLog.push_back("self " + std::to_string(eventType));
    auto* graphics = static_cast<IVeltoGraphics*>(GetPluginInterfaceRegistry()->FindInterface(&kVeltoGraphicsInterfaceGUID));
    graphics->RemoveDeviceEventListener(&RemoveSelfOnDeviceEvent);
}
void LogInProcessPluginEvent(void* context, int32_t renderer, int32_t eventType)
{
    (void)context;
    s_PluginEventLog.push_back("plugin " + std::to_string(renderer) + " " + std::to_string(eventType));
}

TEST(GraphicsPluginInterface, ListenersHearInitialiseThenShutdownAndPluginsRunInsideTheDeviceBrackets)
{
    RegisterGraphicsPluginInterface();
    auto* graphics = static_cast<IVeltoGraphics*>(GetPluginInterfaceRegistry()->FindInterface(&kVeltoGraphicsInterfaceGUID));
    ASSERT_NE(graphics, nullptr);
    RegisterStaticPlugin({"in-process", &LogInProcessPluginEvent, nullptr, nullptr});

    s_PluginEventLog.clear();
    graphics->AddDeviceEventListener(&LogFirstDeviceEvent);
    graphics->AddDeviceEventListener(&RemoveSelfOnDeviceEvent);
    graphics->AddDeviceEventListener(&LogSecondDeviceEvent);
    // Taken with the three listeners in place, so later checks hold however many others the
    // process has registered.
    const uint32_t count = GetGlobalCallbacks().deviceEvent.GetCount();

    // Creation announces the device once it is the back end, destruction
    // before it goes; the test makes the two calls over a recording device.
    char context[] = "device";
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    SetBackendGfxDevice(&device);
    // Drops what installing the device may have recorded, leaving just the calls made by the two
    // notifications.
    device.ClearLog();
    NotifyGfxDeviceEventListeners(context, 16, kGfxDeviceEventInitialize);
    EXPECT_EQ(graphics->GetCurrentRendererId(), 16);
    EXPECT_EQ(GetGlobalCallbacks().deviceEvent.GetCount(), count - 1) << "the removed entry is compacted after the pass";
    NotifyGfxDeviceEventListeners(context, 16, kGfxDeviceEventShutdown);
    // Shutdown does not reset the renderer id; it stays at 16.
    EXPECT_EQ(graphics->GetCurrentRendererId(), 16);
    std::vector<GfxOperation> calls;
    for (const GfxRecordedCall& call : device.GetLog())
    {
        // Nested calls are skipped, since the check below concerns just the outermost begin and
        // end pairs.
        if (call.GetDepth() == 0)
            calls.push_back(call.GetOperation());
    }
    SetGfxDevice(nullptr);
    SetBackendGfxDevice(nullptr);
    graphics->RemoveDeviceEventListener(&LogFirstDeviceEvent);
    graphics->RemoveDeviceEventListener(&LogSecondDeviceEvent);
    EXPECT_EQ(GetGlobalCallbacks().deviceEvent.GetCount(), count - 3);

    // Event 0 is initialise and 1 is shutdown. Listeners run in the order they were added and
    // before the static plug-in. The self-removing one appears once, because it is gone by the
    // second event.
    EXPECT_EQ(s_PluginEventLog, (std::vector<std::string>{"first 0", "self 0", "second 0", "plugin 16 0", "first 1", "second 1",
                                                           "plugin 16 1"}));
    // Every plug-in handler (other tests' in-process plug-ins too) between a begin and an end.
    ASSERT_GE(calls.size(), 4u);
    // Even entries must be begins and odd ones ends, so brackets neither nest nor overlap. One
    // plug-in hearing two events already makes four calls.
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i], i % 2 == 0 ? kGfxOpBeginPluginEvent : kGfxOpEndPluginEvent) << i;
}

int s_QueryCalls = 0;
bool AnswerTrue(int32_t)
{
    ++s_QueryCalls;
    return true;
}
bool AnswerFalse(int32_t)
{
    ++s_QueryCalls;
    return false;
}
std::vector<std::pair<int32_t, void*>> s_ExtensionEvents;
void RecordExtensionEvent(int32_t event, void* data)
{
    s_ExtensionEvents.emplace_back(event, data);
}

TEST(RenderingExtensionPlugins, QueriesAnswerByModeAndEventsReachEveryRecord)
{
    dynamic_array<RenderingExtensionPluginRecord>& records = GetRenderingExtensionPlugins();
    records.clear();
    // An empty list answers false in each mode, even mode 0, which is true below when the records
    // all say no.
    for (int32_t mode : {0, 1, 2, 3})
        EXPECT_FALSE(QueryRenderingExtensions(7, mode)) << mode;

    records.push_back({nullptr, &RecordExtensionEvent, &AnswerFalse});
    // This record has no event function, so sending an event further down also shows that such a
    // record is skipped.
    records.push_back({nullptr, nullptr, &AnswerFalse});
    EXPECT_TRUE(QueryRenderingExtensions(7, 0));
    EXPECT_FALSE(QueryRenderingExtensions(7, 1));
    // One no and one yes turn both answers round: mode 0 holds while no record says yes, mode 1 as
    // soon as one does. Mode 2 is false for the same pair, and the unknown mode 5 is false too.
    records[1].queryFunction = &AnswerTrue;
    EXPECT_FALSE(QueryRenderingExtensions(7, 0));
    EXPECT_TRUE(QueryRenderingExtensions(7, 1));
    s_QueryCalls = 0;
    EXPECT_FALSE(QueryRenderingExtensions(7, 2));
    EXPECT_EQ(s_QueryCalls, 2) << "mode 2 asks every record";
    EXPECT_FALSE(QueryRenderingExtensions(7, 5));

    s_ExtensionEvents.clear();
    int data = 0;
    SendRenderingExtensionEvent(3, &data);
    EXPECT_EQ(s_ExtensionEvents, (std::vector<std::pair<int32_t, void*>>{{3, &data}}));
    records.clear();
}

TEST(ShaderCompilerExtensionPlugins, MasksAreTestedModulo32AndClaimedKeywordsIntersect)
{
    dynamic_array<ShaderCompilerExtensionPluginRecord>& records = GetShaderCompilerExtensionPlugins();
    records.clear();
    EXPECT_FALSE(AnyShaderCompilerExtensionHasProgramType(1));
    // Program type bit 1 and variant bit 4 are set. Type 33 hits the first because 33 % 32 is 1,
    // and variant 36 hits the second because 36 % 32 is 4.
    records.push_back({nullptr, nullptr, 1u << 1, 1u << 4});
    EXPECT_TRUE(AnyShaderCompilerExtensionHasProgramType(33));
    EXPECT_TRUE(AnyShaderCompilerExtensionHasProgramType(1));
    EXPECT_FALSE(AnyShaderCompilerExtensionHasProgramType(2));
    EXPECT_TRUE(AnyShaderCompilerExtensionHasVariantBit(36));
    EXPECT_FALSE(AnyShaderCompilerExtensionHasVariantBit(1));
    records.clear();

    // Starts from a fresh keyword table holding the built-in names, so that the strings below can
    // be turned into keyword sets.
    CleanupKeywords();
    InitBuiltinKeywords();
    VeltoShaderCompilerExtPluginConfigure& configure = GetShaderCompilerExtPluginConfigure();
    const ShaderKeywordSet before = configure.keywordMask;
    configure.ClaimKeyword(nullptr);
    EXPECT_EQ(configure.keywordMask, before);
    // The keyword is in the set but not yet claimed, so there is no intersection. After the claim
    // the same string intersects, while SPOT alone still does not.
    EXPECT_FALSE(KeywordSetIntersectsPluginKeywords(ShaderKeywordSet::FromString("PLUGIN_KEYWORD SPOT")));
    configure.ClaimKeyword("PLUGIN_KEYWORD");
    EXPECT_TRUE(KeywordSetIntersectsPluginKeywords(ShaderKeywordSet::FromString("PLUGIN_KEYWORD SPOT")));
    EXPECT_FALSE(KeywordSetIntersectsPluginKeywords(ShaderKeywordSet::FromString("SPOT")));
    configure.MergeProgramTypeMask(0x5);
    configure.MergeProgramTypeMask(0x2);
    configure.MergeVariantMask(0x8);
    // Merging adds bits: 0x5 and then 0x2 give 0x7. The masking ignores bits that others may have
    // merged into this shared configuration.
    EXPECT_EQ(configure.programTypeMask & 0x7u, 0x7u);
    EXPECT_EQ(configure.variantMask & 0x8u, 0x8u);
    // The configuration outlives the test, so the claimed keyword is taken out before the keyword
    // table is torn down.
    configure.keywordMask = ShaderKeywordSet();
    CleanupKeywords();
}
} // namespace
