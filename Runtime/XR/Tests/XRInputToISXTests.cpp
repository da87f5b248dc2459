/*
 * Checks XRInputToISX, the listener that carries XR devices over to the native input bridge.
 * Connecting a device registers it with the bridge, registry updates queue its state as events,
 * and commands sent to the bridge device come back to the XR side. Tests mostly connect through
 * the registry, move the clock by setting s_Now, and take the queued events with Drain.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Input/Tests/NativeInputTestSupport.h"
#include "Runtime/XR/Tests/XRTestSupport.h"
#include "Runtime/XR/XRInputToISX.h"

using namespace xrtests;
using inputtests::Drain;

namespace
{
bool Enabled()
{
    return true;
}

bool Disabled()
{
    return false;
}

// A plain global, because the clock service is given the address of a function. It keeps its value
// from test to test, so a test that depends on the time sets it itself.
double s_Now = 1.0;
double Now()
{
    return s_Now;
}

class XRInputToISXTest : public testing::Test
{
protected:
    void SetUp() override { m_Clock->timeSinceStartup = &Now; }
    void Connect(TestDevice& device) { XRInputSubsystemRegistry::Get().ConnectDevice(&device.record); }
    void Disconnect(TestDevice& device) { XRInputSubsystemRegistry::Get().DisconnectDevice(&device.record); }

    // Declared first, so the override stands while the bridge and the subsystem are built and
    // destroyed.
    Seam<NativeInputClockServices>::ScopedOverride m_Clock;
    NativeInputBridge m_Bridge;
    TestSubsystem m_Subsystem;
};

TEST_F(XRInputToISXTest, WithTheSettingOffConnectionsAreIgnored)
{
    XRInputToISX listener(m_Bridge, &Disabled);
    TestDevice& device = m_Subsystem.Add(1, "Headset", 1);
    Connect(device);
    EXPECT_TRUE(listener.GetDevices().empty());
    EXPECT_TRUE(m_Bridge.GetDevices().empty());
    // The device was never taken up, so its disconnection queues no removal event either.
    Disconnect(device);
    EXPECT_TRUE(Drain(m_Bridge).empty());
}

TEST_F(XRInputToISXTest, ADeviceRegistersOnceWithItsRecordAsCapabilities)
{
    XRInputToISX listener(m_Bridge, &Enabled);
    TestDevice& device = m_Subsystem.Add(7, "Wand", 2);
    device.record.manufacturer = "Acme";
    device.record.serialNumber = "S1";
    device.AddFeature(kXRInputFeatureBinary, {"Trigger"}, "trigger");
    Connect(device);
    // The same id and name again while listed (a listener told twice).
    listener.OnDeviceConnected(&device.record);
    ASSERT_EQ(1u, listener.GetDevices().size());
    const std::vector<NativeInputDeviceEntry> devices = m_Bridge.GetDevices();
    ASSERT_EQ(1u, devices.size());
    // The id is the full 64-bit one, with the subsystem in its high half, so the expected text is
    // put together at run time.
    const std::string capabilities = std::string("{\"deviceName\":\"Wand\",\"manufacturer\":\"Acme\",\"serialNumber\":\"S1\",\"deviceRole\":2,") +
                                     "\"deviceId\":" + std::to_string(device.record.deviceId) +
                                     ",\"inputFeatures\":[{\"name\":\"trigger\",\"usageHints\":[{\"content\":\"Trigger\",\"id\":" +
                                     std::to_string(HashXRUsageName("Trigger")) + "}],\"featureType\":1,\"customSize\":0}]}";
    EXPECT_EQ(capabilities, XRDeviceCapabilitiesJson(device.record).c_str());
    // Looks for the beginning alone; the capabilities text is checked above through
    // XRDeviceCapabilitiesJson.
    EXPECT_NE(std::string::npos, std::string(devices[0].description.c_str()).find("{\"interface\":\"XRInputV1\",\"type\":\"\",\"product\":\"Wand\","
                                                                                   "\"manufacturer\":\"Acme\",\"serial\":\"S1\",\"version\":\"\","
                                                                                   "\"capabilities\":"));
    EXPECT_TRUE(devices[0].hasCallbacks);
    Disconnect(device);
    EXPECT_TRUE(listener.GetDevices().empty());
    const std::vector<inputtests::DrainedEvent> events = Drain(m_Bridge);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(kInputEventDeviceRemoved, events[0].header.type);
}

TEST_F(XRInputToISXTest, StateIsSentOnlyWhenItChangesWithANewTime)
{
    XRInputToISX listener(m_Bridge, &Enabled);
    TestDevice& device = m_Subsystem.Add(1, "Wand", 2);
    const int button = device.AddFeature(kXRInputFeatureBinary, {"Trigger"});
    device.AddFeature(kXRInputFeatureAxis2D, {"Primary2DAxis"});
    device.Set<uint8_t>(button, 1);
    Connect(device);
    s_Now = 2.0;
    XRInputSubsystemRegistry::Get().Update(kXRInputUpdateEarly);
    // Same state and same time as the pass before, so nothing is sent; three updates leave two
    // events.
    XRInputSubsystemRegistry::Get().Update(kXRInputUpdateBeforeRender);
    s_Now = 3.0;
    device.Set<uint8_t>(button, 0);
    XRInputSubsystemRegistry::Get().Update(kXRInputUpdateEarly);
    const std::vector<inputtests::DrainedEvent> events = Drain(m_Bridge);
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(kInputEventState, events[0].header.type);
    // 24 bytes come on top of the state, as the empty device in the next test shows; the state is
    // 1 byte of button and 8 of the two floats.
    EXPECT_EQ(24 + 9, events[0].header.sizeInBytes);
    EXPECT_EQ(listener.GetDevices()[0]->GetBridgeDeviceId(), events[0].header.deviceId);
    EXPECT_EQ(kXRStateFormat, events[0].Format());
    // The payload begins with the 4-byte format code, so byte 4 is the first state byte, the
    // button.
    EXPECT_EQ(1, events[0].payload[4]);
    EXPECT_EQ(2.0, events[0].Time());
    EXPECT_EQ(0, events[1].payload[4]);
    EXPECT_EQ(3.0, events[1].Time());
    Disconnect(device);
}

TEST_F(XRInputToISXTest, CommandsSyncQueryAndPassTheRestToTheSubsystem)
{
    XRInputToISX listener(m_Bridge, &Enabled);
    TestDevice& empty = m_Subsystem.Add(1, "Empty", 1);
    Connect(empty);
    ASSERT_EQ(1u, listener.GetDevices().size());
    XRToISXDevice& device = *listener.GetDevices()[0];
    // A device without features has a state of 0 bytes: updates skip it, while an explicit sync
    // still sends the bare 24 bytes.
    XRInputSubsystemRegistry::Get().Update(kXRInputUpdateEarly);
    EXPECT_TRUE(Drain(m_Bridge).empty()) << "state size 0 sends nothing";
    const int32_t id = device.GetBridgeDeviceId();
    EXPECT_EQ(1, m_Bridge.SendDeviceCommand(id, kXRCommandSync, nullptr, 0));
    const std::vector<inputtests::DrainedEvent> synced = Drain(m_Bridge);
    ASSERT_EQ(1u, synced.size());
    EXPECT_EQ(24, synced[0].header.sizeInBytes);

    // The 9s show whether a refused query writes: with a size of 4 the answer is -1 and they stay;
    // with a size of 1 it answers 1 and writes 1.
    uint8_t ribbon[4] = {9, 9, 9, 9};
    EXPECT_EQ(-1, m_Bridge.SendDeviceCommand(id, kXRCommandQueryRibbon, ribbon, 4));
    EXPECT_EQ(9, ribbon[0]);
    EXPECT_EQ(1, m_Bridge.SendDeviceCommand(id, kXRCommandQueryRibbon, ribbon, 1));
    EXPECT_EQ(1, ribbon[0]);

    EXPECT_EQ(1, m_Bridge.SendDeviceCommand(id, InputFourCC("XYZW"), nullptr, 0));
    ASSERT_EQ(1u, m_Subsystem.commands.size());
    EXPECT_EQ(empty.record.deviceId, m_Subsystem.commands[0].second);
    // A 0 from the subsystem does not reach the caller as 0: it is turned into -1.
    m_Subsystem.commandAnswer = 0;
    EXPECT_EQ(-1, m_Bridge.SendDeviceCommand(id, InputFourCC("XYZW"), nullptr, 0));
    Disconnect(empty);
}

TEST_F(XRInputToISXTest, AnUnknownCommandForASubsystemOutOfRangeAnswersMinusOne)
{
    XRInputToISX listener(m_Bridge, &Enabled);
    // A record whose id's high word names no subsystem, handed to the
    // listener directly.
    XRInputDeviceRecord stray;
    stray.deviceName = "Stray";
    stray.deviceId = static_cast<uint64_t>(m_Subsystem.index + 5) << 32;
    listener.OnDeviceConnected(&stray);
    ASSERT_EQ(1u, listener.GetDevices().size());
    EXPECT_EQ(-1, m_Bridge.SendDeviceCommand(listener.GetDevices()[0]->GetBridgeDeviceId(), InputFourCC("XYZW"), nullptr, 0));
    // Has to come before the end of the test: stray is declared after the listener and so is
    // destroyed first.
    listener.OnDeviceDisconnected(&stray);
}
} // namespace
