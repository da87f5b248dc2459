/*
 * Checks how VRInputSubsystem answers device commands, and how the descriptor registry filters and
 * replaces VR devices. The fixture builds a haptics table with one device set up, number 3 with
 * two channels, whose plugin functions are the static stubs of PluginHaptics. Tests send raw byte
 * buffers through Command and then look into the same table for the queued samples. An answer of 1
 * does not prove that anything was queued, so the channels are checked as well.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/XR/VRInputSubsystem.h"

namespace
{
struct PluginHaptics
{
    static inline uint32_t sampleRate = 320;
    static inline int stops = 0;
    static bool Format(uint32_t, uint8_t (&format)[20])
    {
        // The sample rate goes to bytes 8 to 11 of the 20-byte format; at 320 samples a second, an
        // impulse of 0.1 s takes 32 samples.
        std::memcpy(format + 8, &sampleRate, 4);
        return true;
    }
    static void Stop(uint32_t) { ++stops; }
};

class VRInputSubsystemTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Functions.buffersSupported = true;
        m_Functions.getBufferFormat = &PluginHaptics::Format;
        m_Functions.stop = &PluginHaptics::Stop;
        m_Table.functions = &m_Functions;
        VRHapticsDevice& device = m_Table.devices[3];
        device.deviceNumber = 3;
        device.capabilities[4] = 1;
        device.capabilities[5] = 1;
        device.capabilities[0] = 0xAB;
        device.channels.resize(2);
        m_Subsystem.SetHapticsTable(&m_Table);
        // The counter is static and outlives the fixture, so it has to start again from 0 for each
        // test.
        PluginHaptics::stops = 0;
    }
    int64_t Command(uint32_t code, void* buffer, uint32_t size, uint32_t device = 3)
    {
        return m_Subsystem.DeviceCommand(code, device, buffer, size);
    }
    // Lays out the 12 bytes of the impulse command: channel at 0, amplitude at 4, duration in
    // seconds at 8.
    static std::vector<uint8_t> Impulse(uint32_t channel, float amplitude, float duration)
    {
        std::vector<uint8_t> buffer(12);
        std::memcpy(buffer.data(), &channel, 4);
        std::memcpy(buffer.data() + 4, &amplitude, 4);
        std::memcpy(buffer.data() + 8, &duration, 4);
        return buffer;
    }
    VRHapticsChannel& Channel(int index) { return m_Table.devices[3].channels[index]; }

    VRHapticsFunctions m_Functions;
    VRHapticsTable m_Table;
    VRInputSubsystem m_Subsystem;
};

TEST_F(VRInputSubsystemTest, CapabilitiesNeedTwentyBytesAndAKnownDevice)
{
    uint8_t buffer[20] = {};
    EXPECT_EQ(0, Command(kVRCommandHapticCapabilities, buffer, 16));
    EXPECT_EQ(0, buffer[0]) << "nothing written";
    EXPECT_EQ(0, Command(kVRCommandHapticCapabilities, buffer, 20, 9));
    EXPECT_EQ(1, Command(kVRCommandHapticCapabilities, buffer, 20));
    EXPECT_EQ(0xAB, buffer[0]);
}

TEST_F(VRInputSubsystemTest, AnImpulseWithoutAnImpulseFunctionFillsTheChannelAtThePluginsRate)
{
    std::vector<uint8_t> impulse = Impulse(0, 0.5f, 0.1f);
    EXPECT_EQ(1, Command(kVRCommandHapticImpulse, impulse.data(), 12));
    EXPECT_EQ(32u, Channel(0).queuedLength);
    ASSERT_EQ(32u, Channel(0).samples.size());
    // 127 fits 0.5 * 255 = 127.5 with the fraction dropped.
    for (uint8_t sample : Channel(0).samples)
        EXPECT_EQ(127, sample);

    // The device has channels 0 and 1; an impulse for channel 2 is still answered with 1 but
    // leaves both as they were. Cut to 8 bytes, the same command is answered with 0.
    std::vector<uint8_t> outside = Impulse(2, 1.0f, 1.0f);
    EXPECT_EQ(1, Command(kVRCommandHapticImpulse, outside.data(), 12));
    EXPECT_TRUE(Channel(1).samples.empty());
    EXPECT_EQ(32u, Channel(0).queuedLength) << "channel 2 of two changes nothing";
    EXPECT_EQ(0, Command(kVRCommandHapticImpulse, outside.data(), 8));

    // 1e30 s at 320 samples a second is 3.2e32 samples, far beyond a 32-bit count; the answer is 1
    // and the channel stays empty.
    std::vector<uint8_t> huge = Impulse(1, 1.0f, 1e30f);
    EXPECT_EQ(1, Command(kVRCommandHapticImpulse, huge.data(), 12));
    EXPECT_TRUE(Channel(1).samples.empty()) << "no giant buffer";

    uint8_t state[12] = {};
    EXPECT_EQ(1, Command(kVRCommandHapticState, state, 12));
    uint32_t storeSize = 0;
    std::memcpy(&storeSize, state + 8, 4);
    EXPECT_EQ(32u, storeSize);
}

TEST_F(VRInputSubsystemTest, BuffersNeedALengthAndStopClearsPlayingChannels)
{
    // 4 bytes of channel, 4 of length and 1024 of samples make 1032; a length of 0, or of 2000 and
    // so above 1024, is refused with 0.
    std::vector<uint8_t> buffer(1032);
    uint32_t channel = 1;
    uint32_t length = 0;
    std::memcpy(buffer.data(), &channel, 4);
    std::memcpy(buffer.data() + 4, &length, 4);
    EXPECT_EQ(0, Command(kVRCommandHapticBuffer, buffer.data(), 1032));
    length = 5;
    std::memcpy(buffer.data() + 4, &length, 4);
    buffer[8] = 200;
    EXPECT_EQ(1, Command(kVRCommandHapticBuffer, buffer.data(), 1032));
    EXPECT_EQ(5u, Channel(1).queuedLength);
    EXPECT_EQ(200, Channel(1).samples[0]);
    length = 2000;
    std::memcpy(buffer.data() + 4, &length, 4);
    EXPECT_EQ(0, Command(kVRCommandHapticBuffer, buffer.data(), 1032)) << "more bytes than the command carries";

    m_Table.devices[3].playing = 1;
    EXPECT_EQ(1, Command(kVRCommandStopHaptics, nullptr, 0));
    EXPECT_EQ(0u, Channel(1).queuedLength);
    EXPECT_EQ(0, m_Table.devices[3].playing);
    EXPECT_EQ(1, PluginHaptics::stops);
}

TEST_F(VRInputSubsystemTest, RecentreAnswersOneWithOrWithoutCallbacksAndUnknownCodesZero)
{
    VRInputSubsystem bare;
    EXPECT_EQ(1, bare.DeviceCommand(kVRCommandRecenter, 1, nullptr, 0));
    EXPECT_EQ(0, bare.DeviceCommand(kVRCommandStopHaptics, 1, nullptr, 0));
    // Static, so that the lambda can reach it without a capture; event 15 on device 3 gives 15 *
    // 100 + 3 = 1503.
    static int s_Recentred = 0;
    VRDeviceCallbacks callbacks;
    callbacks.recenter = [](int eventNumber, uint32_t device) { s_Recentred = eventNumber * 100 + static_cast<int>(device); };
    m_Subsystem.SetDeviceCallbacks(&callbacks);
    EXPECT_EQ(1, Command(kVRCommandRecenter, nullptr, 0));
    EXPECT_EQ(1503, s_Recentred);
    EXPECT_EQ(0, Command(0x12345678, nullptr, 0));
}

VRDeviceDescriptor Descriptor(const char* name, char marker)
{
    VRDeviceDescriptor descriptor = {};
    std::strncpy(descriptor.bytes, name, sizeof(descriptor.bytes) - 1);
    // Set after the copy, because strncpy fills the rest of the array with zeros and would wipe
    // it. The marker tells apart two registrations of one name.
    descriptor.bytes[800] = marker;
    return descriptor;
}

TEST(VRDeviceDescriptorRegistryTest, EnabledNamesMatchIgnoringCaseAndTheLastRegistrationWins)
{
    VRDeviceDescriptorRegistry registry;
    const std::vector<core::string> enabled = {"Oculus", "cardboard"};
    registry.RegisterVRDevice(Descriptor("Daydream", 'x'), enabled);
    EXPECT_TRUE(registry.GetDescriptors().empty());
    registry.RegisterVRDevice(Descriptor("OCULUS", 'a'), enabled);
    registry.RegisterVRDevice(Descriptor("Cardboard", 'b'), enabled);
    // Takes the place of "OCULUS": the earlier entry goes and the new one is appended, so
    // Cardboard moves to index 0 and marker 'c' is found at 1.
    registry.RegisterVRDevice(Descriptor("oculus", 'c'), enabled);
    ASSERT_EQ(2u, registry.GetDescriptors().size());
    EXPECT_STREQ("Cardboard", registry.GetDescriptors()[0].bytes);
    EXPECT_STREQ("oculus", registry.GetDescriptors()[1].bytes);
    EXPECT_EQ('c', registry.GetDescriptors()[1].bytes[800]);
}
} // namespace
