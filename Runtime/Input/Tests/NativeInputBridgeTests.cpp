#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Input/NativeInputBridge.h"
#include "Runtime/Input/Tests/NativeInputTestSupport.h"
#include "Runtime/Logging/LogHooks.h"

using namespace inputtests;

namespace
{
// Collects the console lines while alive.
class ConsoleLines
{
public:
    ConsoleLines() { SetConsoleHook(&Receive, this); }
    ~ConsoleLines() { SetConsoleHook(nullptr, nullptr); }
    std::vector<std::string> lines;

private:
    static bool Receive(void* userData, const char* format, va_list args)
    {
        char text[2048];
        vsnprintf(text, sizeof(text), format, args);
        static_cast<ConsoleLines*>(userData)->lines.emplace_back(text);
        return true;
    }
};

TEST(NativeInputBridgeTest, FourCharacterCodesPutTheFirstCharacterHighest)
{
    EXPECT_EQ(0x53544154u, kInputEventState);
    EXPECT_EQ(0x444C5441u, kInputEventDeltaState);
    EXPECT_EQ(0x4452454Du, kInputEventDeviceRemoved);
    EXPECT_EQ(0x54455854u, kInputEventText);
    EXPECT_EQ(0x49474320u, InputFourCC("IGC "));
}

TEST(NativeInputBridgeTest, InitializePrintsItsLineAndShutdownSetsTheStoppedFlag)
{
    NativeInputBridge bridge;
    ConsoleLines console;
    bridge.Initialize();
    EXPECT_FALSE(bridge.IsStopped());
    bridge.Shutdown();
    EXPECT_TRUE(bridge.IsStopped());
    ASSERT_EQ(1u, console.lines.size());
    EXPECT_EQ("New input system (experimental) initialized\n", console.lines[0]);
}

TEST(NativeInputBridgeTest, DescriptionsAreCompactJsonWithEveryMemberInOrder)
{
    InputDeviceDescription description;
    description.interfaceName = "iOS";
    description.type = "Touchscreen";
    EXPECT_EQ("{\"interface\":\"iOS\",\"type\":\"Touchscreen\",\"product\":\"\",\"manufacturer\":\"\",\"serial\":\"\",\"version\":\"\"}",
              InputDeviceDescriptionToJson(description));
    EXPECT_EQ("{\"interface\":\"iOS\",\"type\":\"Touchscreen\",\"product\":\"\",\"manufacturer\":\"\",\"serial\":\"\",\"version\":\"\","
              "\"capabilities\":\"{\\\"controllerType\\\": 1}\"}",
              InputDeviceDescriptionToJson(description, "{\"controllerType\": 1}"));

    NativeInputBridge bridge;
    const int32_t id = bridge.RegisterDeviceDescription(description, nullptr);
    const std::vector<NativeInputDeviceEntry> devices = bridge.GetDevices();
    ASSERT_EQ(1u, devices.size());
    EXPECT_EQ(id, devices[0].deviceId);
    EXPECT_EQ(InputDeviceDescriptionToJson(description), devices[0].description);
    EXPECT_FALSE(devices[0].hasCallbacks);
}

TEST(NativeInputBridgeTest, IdsStartAtOneAndKeepRisingAfterRemovals)
{
    NativeInputBridge bridge;
    EXPECT_EQ(1, bridge.RegisterDevice("{}", nullptr));
    EXPECT_EQ(2, bridge.RegisterDevice("{}", nullptr));
    bridge.RemoveDevice(2, 0.5);
    bridge.RemoveDevice(1, 0.5);
    EXPECT_EQ(3, bridge.RegisterDevice("{}", nullptr));
    EXPECT_EQ(3u, bridge.GetDevices().size());
}

TEST(NativeInputBridgeTest, TheRegistrationPastTheLimitLogsAndGivesZero)
{
    NativeInputBridge bridge;
    for (int32_t i = 1; i <= NativeInputBridge::kMaxDeviceRegistrations; ++i)
        ASSERT_EQ(i, bridge.RegisterDevice("{}", nullptr));
    ConsoleLines console;
    EXPECT_EQ(0, bridge.RegisterDevice("{\"type\":\"Pad\"}", nullptr));
    ASSERT_EQ(1u, console.lines.size());
    EXPECT_EQ("Couldn't register input device ({\"type\":\"Pad\"}); exceeded maximum number of device registrations (65535)\n",
              console.lines[0]);
    EXPECT_EQ(NativeInputBridge::kMaxDeviceRegistrations, bridge.GetLastDeviceId());
}

TEST(NativeInputBridgeTest, StateEventsUpTo1024BytesQueueWholeAndLargerOnesSplitInto996BytePieces)
{
    NativeInputBridge bridge;
    const int32_t id = bridge.RegisterDevice("{}", nullptr);
    std::vector<uint8_t> whole = MakeEvent(kInputEventState, 1024, id, 2.5);
    const uint32_t format = InputFourCC("TEST");
    std::memcpy(whole.data() + 20, &format, 4);
    ASSERT_TRUE(bridge.QueueEvent(AsEvent(whole)));
    std::vector<DrainedEvent> events = Drain(bridge);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(kInputEventState, events[0].header.type);
    EXPECT_EQ(1024, events[0].header.sizeInBytes);
    EXPECT_TRUE(std::equal(whole.begin() + 20, whole.end(), events[0].payload.begin()));

    std::vector<uint8_t> large = MakeEvent(kInputEventState, 1025, id, 2.5);
    std::memcpy(large.data() + 20, &format, 4);
    ASSERT_TRUE(bridge.QueueEvent(AsEvent(large)));
    events = Drain(bridge);
    ASSERT_EQ(2u, events.size());
    const uint32_t expectedLengths[] = {996, 5};
    const uint32_t expectedOffsets[] = {0, 996};
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(kInputEventDeltaState, events[i].header.type);
        EXPECT_EQ(28 + expectedLengths[i], events[i].header.sizeInBytes);
        EXPECT_EQ(id, events[i].header.deviceId);
        EXPECT_EQ(2.5, events[i].Time());
        EXPECT_EQ(format, events[i].Format());
        EXPECT_EQ(expectedOffsets[i], events[i].Read<uint32_t>(24));
        EXPECT_TRUE(std::equal(events[i].payload.begin() + 8, events[i].payload.end(), large.begin() + 24 + expectedOffsets[i]));
    }
    EXPECT_LT(events[0].header.eventId, events[1].header.eventId);
}

TEST(NativeInputBridgeTest, EventsOutsideEightTo1024BytesOfOtherTypesAreRefused)
{
    NativeInputBridge bridge;
    const int32_t id = bridge.RegisterDevice("{}", nullptr);
    struct Case
    {
        uint32_t type;
        uint32_t size;
        bool accepted;
    };
    const Case cases[] = {
        {kInputEventText, 7, false}, {kInputEventText, 1025, false}, {kInputEventDeltaState, 1025, false},
        {kInputEventText, 8, true},  {kInputEventText, 1024, true},  {kInputEventState, 7, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        const std::vector<uint8_t> event = MakeEvent(c.type, c.size, id);
        EXPECT_EQ(c.accepted, bridge.QueueEvent(AsEvent(event)));
        EXPECT_EQ(c.accepted ? 1u : 0u, Drain(bridge).size());
    }
    EXPECT_FALSE(bridge.QueueEvent(nullptr));
}

TEST(NativeInputBridgeTest, MainThreadEventsArePackedAtMultiplesOfFourAndTheBufferGrows)
{
    NativeInputBridge bridge;
    const int32_t id = bridge.RegisterDevice("{}", nullptr);
    // 30 bytes each: 9,000 bytes in all pass the first 8 KB.
    for (int i = 0; i < 300; ++i)
    {
        const std::vector<uint8_t> event = MakeEvent(kInputEventText, 30, id, i);
        ASSERT_TRUE(bridge.QueueEvent(AsEvent(event)));
    }
    const std::vector<DrainedEvent> events = Drain(bridge);
    ASSERT_EQ(300u, events.size());
    for (int i = 0; i < 300; ++i)
    {
        EXPECT_EQ(static_cast<double>(i), events[i].Time());
        EXPECT_EQ(static_cast<uint8_t>(29 * 7), events[i].payload.back());
    }
    EXPECT_TRUE(Drain(bridge).empty());
}

TEST(NativeInputBridgeTest, RemovalQueuesDremWithoutCallbacksAndHeaderEventsNeedAGivenId)
{
    NativeInputBridge bridge;
    const int32_t id = bridge.RegisterDevice("{}", nullptr);
    bridge.RemoveDevice(id, 4.0);
    bridge.QueueHeaderEvent(kInputEventDeviceRemoved, 0, 1.0);
    bridge.QueueHeaderEvent(kInputEventDeviceRemoved, id + 1, 1.0);
    bridge.RemoveDevice(id + 5, 1.0);
    const std::vector<DrainedEvent> events = Drain(bridge);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(kInputEventDeviceRemoved, events[0].header.type);
    EXPECT_EQ(20, events[0].header.sizeInBytes);
    EXPECT_EQ(id, events[0].header.deviceId);
    EXPECT_EQ(4.0, events[0].Time());
}

TEST(NativeInputBridgeTest, NegativeTimesMeanTheBridgeClockAndIntEventsCarryTheirValue)
{
    static double s_Now = 12.25;
    Seam<NativeInputClockServices>::ScopedOverride clock;
    clock->timeSinceStartup = [] { return s_Now; };
    NativeInputBridge bridge;
    const int32_t id = bridge.RegisterDevice("{}", nullptr);
    bridge.QueueHeaderEvent(kInputEventDeviceRemoved, id, -1.0);
    bridge.QueueIntEvent(kInputEventText, id, 97, 3.0);
    const std::vector<DrainedEvent> events = Drain(bridge);
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(12.25, events[0].Time());
    EXPECT_EQ(kInputEventText, events[1].header.type);
    EXPECT_EQ(24, events[1].header.sizeInBytes);
    EXPECT_EQ(97u, events[1].Read<uint32_t>(20));
    EXPECT_EQ(events[0].header.eventId + 1, events[1].header.eventId);
}

TEST(NativeInputBridgeTest, CommandsReachRegisteredCallbacksUntilTheDeviceIsRemoved)
{
    NativeInputBridge bridge;
    RecordingDevice device;
    const int32_t id = bridge.RegisterDevice("{}", &device);
    const int32_t plain = bridge.RegisterDevice("{}", nullptr);
    EXPECT_EQ(1, bridge.SendDeviceCommand(id, InputFourCC("ENBL"), nullptr, 0));
    EXPECT_EQ(InputFourCC("ENBL"), device.lastCode);
    EXPECT_EQ(-1, bridge.SendDeviceCommand(plain, InputFourCC("ENBL"), nullptr, 0));
    bridge.RemoveDevice(id, 1.0);
    EXPECT_EQ(-1, bridge.SendDeviceCommand(id, InputFourCC("ENBL"), nullptr, 0));
    EXPECT_EQ(1, device.commands);
    EXPECT_FALSE(bridge.IsPollingThreadRunning());
}

TEST(NativeInputBridgeTest, TheFirstBackgroundDeviceStartsThePollingThreadAndShutdownStopsIt)
{
    NativeInputBridge bridge;
    RecordingDevice foreground(false);
    RecordingDevice background(true);
    bridge.RegisterDevice("{}", &foreground);
    EXPECT_FALSE(bridge.IsPollingThreadRunning());
    bridge.RegisterDevice("{}", &background);
    EXPECT_TRUE(bridge.IsPollingThreadRunning());
    while (background.updates.load() < 2)
        std::this_thread::yield();
    bridge.Shutdown();
    EXPECT_FALSE(bridge.IsPollingThreadRunning());
    const int polled = background.updates.load();
    Thread::Sleep(0.05);
    EXPECT_EQ(polled, background.updates.load());
    EXPECT_EQ(0, foreground.updates.load());
}

TEST(NativeInputBridgeTest, EventsFromOtherThreadsComeAfterTheMainThreadsAndAreRefusedWhenTheRingIsFull)
{
    NativeInputBridge bridge;
    const int32_t id = bridge.RegisterDevice("{}", nullptr);
    const std::vector<uint8_t> mainEvent = MakeEvent(kInputEventText, 24, id, 9.0);
    uint32_t accepted = 0;
    bool refused = false;
    std::thread producer(
        [&]
        {
            for (int i = 0; i < 20; ++i)
            {
                const std::vector<uint8_t> event = MakeEvent(kInputEventText, 1000, id, i);
                if (bridge.QueueEvent(AsEvent(event)))
                    ++accepted;
                else
                    refused = true;
            }
        });
    producer.join();
    ASSERT_TRUE(bridge.QueueEvent(AsEvent(mainEvent)));
    const std::vector<DrainedEvent> events = Drain(bridge);
    EXPECT_TRUE(refused);
    EXPECT_EQ(8u, accepted);
    ASSERT_EQ(accepted + 1, events.size());
    EXPECT_EQ(9.0, events[0].Time());
    for (uint32_t i = 0; i < accepted; ++i)
        EXPECT_EQ(static_cast<double>(i), events[i + 1].Time());
}
} // namespace

namespace
{
// Answers every drained event with a new one, as a device command answered
// with its state would.
struct Answering
{
    NativeInputBridge* bridge;
    int32_t deviceId;
    uint32_t seen = 0;
};

TEST(NativeInputBridgeTest, EventsQueuedWhileDrainingWaitForTheNextDrain)
{
    NativeInputBridge bridge;
    Answering answering{&bridge, bridge.RegisterDevice("{}", nullptr)};
    for (int i = 0; i < 400; ++i)
    {
        const std::vector<uint8_t> event = MakeEvent(kInputEventText, 40, answering.deviceId, i);
        ASSERT_TRUE(bridge.QueueEvent(AsEvent(event)));
    }
    const uint32_t drained = bridge.DrainEvents(
        [](const InputEventHeader& event, void* userData)
        {
            Answering& answering = *static_cast<Answering*>(userData);
            EXPECT_EQ(static_cast<double>(answering.seen), static_cast<double>(event.time));
            ++answering.seen;
            // Enough answers to make the other buffer grow meanwhile.
            const std::vector<uint8_t> answer = MakeEvent(kInputEventText, 100, answering.deviceId, 1000.0 + answering.seen);
            answering.bridge->QueueEvent(AsEvent(answer));
        },
        &answering);
    EXPECT_EQ(400u, drained);
    const std::vector<DrainedEvent> answers = Drain(bridge);
    ASSERT_EQ(400u, answers.size());
    EXPECT_EQ(1001.0, answers.front().Time());
    EXPECT_EQ(1400.0, answers.back().Time());
}
} // namespace
