/*
 * Checks the XR input plumbing from usage names and device records up to the registry, the
 * per-frame callbacks and the teardown of the subsystem manager. RecordingListener writes what the
 * registry tells it into a list of strings, and TestSubsystem keeps the passes and commands that
 * reach it, so tests can compare whole sequences. The registry and the frame callbacks are shared
 * by the whole process; tests therefore disconnect their devices and unregister their callbacks
 * before they end.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Utilities/xxHash.h"
#include "Runtime/XR/Tests/XRTestSupport.h"
#include "Runtime/XR/XRFrameCallbacks.h"
#include "Runtime/XR/XRInputSubsystem.h"
#include "Runtime/XR/XRSubsystemManager.h"

using namespace xrtests;

namespace
{
class RecordingListener : public IXRInputSubsystemListener
{
public:
    // Called here and not from the base's constructor, where virtual calls would not yet reach the
    // overrides of this class. Devices connected earlier are thus recorded like new ones.
    RecordingListener() { ConnectExistingDevices(); }
    void Reset() override { calls.push_back("reset"); }
    void OnDeviceConnected(XRInputDeviceRecord* device) override { calls.push_back("connected " + std::string(device->deviceName.c_str())); }
    void OnDeviceDisconnected(XRInputDeviceRecord* device) override
    {
        calls.push_back("disconnected " + std::string(device->deviceName.c_str()));
    }
    void OnUpdate(uint32_t pass) override { calls.push_back("update " + std::to_string(pass)); }
    std::vector<std::string> calls;
};

TEST(XRUsageNameTest, TheHashIsXXH32OfTheNameWithTheXRSeed)
{
    const XRUsageName usage("Primary2DAxis");
    // 13 is the length of the name without its terminating zero; 0x8F37154B and the decimal number
    // below are the same seed.
    EXPECT_EQ(ComputeXXHash32("Primary2DAxis", 13, 0x8F37154Bu), usage.hash);
    EXPECT_EQ(2402751819u, kXRUsageHashSeed);
}

TEST(XRInputDeviceRecordTest, FindFeatureByUsageTakesTheFirstMatchAndMatchesByHashAlone)
{
    TestDevice device;
    device.AddFeature(kXRInputFeatureAxis1D, {"Grip"});
    // Feature 1 wins over feature 2 although "Trigger" is its second hint: features are searched
    // in order, and not by their first hint alone.
    const int first = device.AddFeature(kXRInputFeatureBinary, {"Other", "Trigger"});
    device.AddFeature(kXRInputFeatureAxis1D, {"Trigger"});
    EXPECT_EQ(first, device.record.FindFeatureByUsage(XRUsageName("Trigger")));
    // A hint whose text differs but whose id is the hash is found.
    device.record.inputFeatures[0].usageHints[0].content = "not the text";
    device.record.inputFeatures[0].usageHints[0].id = HashXRUsageName("Menu");
    EXPECT_EQ(0, device.record.FindFeatureByUsage(XRUsageName("Menu")));
    EXPECT_EQ(-1, device.record.FindFeatureByUsage(XRUsageName("Grip")));
    EXPECT_EQ(-1, TestDevice().record.FindFeatureByUsage(XRUsageName("Trigger")));
}

TEST(XRInputDeviceRecordTest, ReadsNeedTheFeaturesOwnTypeAnOffsetAndTheBytes)
{
    TestDevice device;
    const int button = device.AddFeature(kXRInputFeatureBinary, {"A"});
    const int axis = device.AddFeature(kXRInputFeatureAxis2D, {"B"});
    device.Set<uint8_t>(button, 7);
    device.Set<float>(axis, 0.5f);
    device.Set<float>(axis, -0.25f, 4);
    bool on = false;
    EXPECT_TRUE(device.record.ReadBinary(button, on));
    EXPECT_TRUE(on);
    float value = 42.0f;
    EXPECT_FALSE(device.record.ReadAxis1D(button, value));
    EXPECT_EQ(42.0f, value) << "nothing read";
    float x = 0.0f, y = 0.0f;
    EXPECT_TRUE(device.record.ReadAxis2D(axis, x, y));
    EXPECT_EQ(0.5f, x);
    EXPECT_EQ(-0.25f, y);
    EXPECT_EQ(-1, device.record.GetFeatureType(2));
    EXPECT_FALSE(device.record.ReadBinary(5, on));

    device.record.featureOffsetCount = 1;
    EXPECT_FALSE(device.record.ReadAxis2D(axis, x, y)) << "no offset for the feature";
    device.Sync();
    device.offsets[axis] = 1000;
    EXPECT_FALSE(device.record.ReadAxis2D(axis, x, y)) << "an offset past the state bytes";
    // Back to the valid offset: the button takes byte 0 and the two floats follow at 1 without
    // padding. What fails the next read is the missing state buffer.
    device.offsets[axis] = 1;
    device.record.stateBuffer = nullptr;
    EXPECT_FALSE(device.record.ReadBinary(button, on));
}

TEST(XRInputSubsystemRegistryTest, AnIdConnectsOnceAndOnlyAListedIdDisconnects)
{
    TestSubsystem subsystem;
    TestDevice& left = subsystem.Add(1, "Left", 2);
    TestDevice& right = subsystem.Add(2, "Right", 3);
    RecordingListener listener;
    XRInputSubsystemRegistry& registry = XRInputSubsystemRegistry::Get();
    registry.ConnectDevice(&left.record);
    // The second connection of a listed id and the disconnection of an id that was never listed
    // are both passed over, so the listener hears two calls out of four.
    registry.ConnectDevice(&left.record);
    registry.DisconnectDevice(&right.record);
    registry.DisconnectDevice(&left.record);
    EXPECT_EQ((std::vector<std::string>{"connected Left", "disconnected Left"}), listener.calls);
    EXPECT_TRUE(registry.GetConnectedDevices().empty());
}

TEST(XRInputSubsystemRegistryTest, AListenerMadeLateHearsOfEveryConnectedDeviceInOrder)
{
    TestSubsystem subsystem;
    TestDevice& first = subsystem.Add(1, "First", 1);
    TestDevice& second = subsystem.Add(2, "Second", 2);
    XRInputSubsystemRegistry& registry = XRInputSubsystemRegistry::Get();
    registry.ConnectDevice(&first.record);
    registry.ConnectDevice(&second.record);
    {
        // Made after both devices were connected. The inner scope ends its life, and the empty
        // listener list below shows that it is taken off when destroyed.
        RecordingListener late;
        EXPECT_EQ((std::vector<std::string>{"connected First", "connected Second"}), late.calls);
        registry.Update(1);
        registry.ResetListeners();
        EXPECT_EQ("update 1", late.calls[2]);
        EXPECT_EQ("reset", late.calls[3]);
        EXPECT_EQ(std::vector<uint32_t>{1}, subsystem.updates);
    }
    EXPECT_TRUE(registry.GetListeners().empty());
    registry.DisconnectDevice(&first.record);
    registry.DisconnectDevice(&second.record);
}

TEST(XRInputSubsystemRegistryTest, AnIdPastTheSubsystemsResolvesToNullAndItsCommandAnswersZero)
{
    TestSubsystem subsystem;
    TestDevice& device = subsystem.Add(4, "Pad", 2);
    XRInputSubsystemRegistry& registry = XRInputSubsystemRegistry::Get();
    EXPECT_EQ(&device.record, registry.GetDevice(device.record.deviceId));
    EXPECT_EQ(1, registry.SendDeviceCommand(1, device.record.deviceId, nullptr, 0));
    // The high 32 bits of an id pick the subsystem and the low 32 the device. The cast comes
    // before the shift, which in 32 bits would lose the index.
    const uint64_t outside = static_cast<uint64_t>(subsystem.index + 1) << 32 | 4;
    EXPECT_EQ(nullptr, registry.GetDevice(outside));
    EXPECT_EQ(0, registry.SendDeviceCommand(1, outside, nullptr, 0));
    EXPECT_EQ(1u, subsystem.commands.size());
}

TEST(XRFrameCallbacksTest, TheEarlyUpdateListRunsTheRegistrysEarlyPassAndTheBeforeRenderListItsSecond)
{
    TestSubsystem subsystem;
    XRFrameCallbacks& frame = XRFrameCallbacks::Get();
    // Called for its effect: the registry has to exist before the frame lists run, as it does the
    // work behind both.
    XRInputSubsystemRegistry::Get();
    frame.InvokeUpdate();
    frame.InvokeBeforeRender();
    EXPECT_EQ((std::vector<uint32_t>{0, 1}), subsystem.updates);
}

TEST(XRFrameCallbacksTest, PauseCallbacksEachGetTheValueTheOneBeforeReturned)
{
    XRFrameCallbacks& frame = XRFrameCallbacks::Get();
    // Static, so that the lambda needs no capture and can become a function pointer; the + below
    // makes that conversion, and unregistering passes the same pointer again. Being static, the
    // list must also be cleared.
    static std::vector<bool> seen;
    seen.clear();
    auto invert = [](bool value) {
        seen.push_back(value);
        return !value;
    };
    frame.pauseChanged.Register(+invert);
    EXPECT_FALSE(frame.InvokePauseChanged(true));
    frame.pauseChanged.Unregister(+invert);
    EXPECT_EQ(std::vector<bool>{true}, seen);
}

class CountingInstance : public XRSubsystemInstance
{
public:
    explicit CountingInstance(std::vector<std::string>& log) : m_Log(log) {}
    ~CountingInstance() override { m_Log.push_back("destroyed"); }
    void Stop() override { m_Log.push_back("stopped"); }

private:
    std::vector<std::string>& m_Log;
};

TEST(XRSubsystemManagerTest, TeardownWithoutTheManagedModuleStopsThenFreesEverything)
{
    // Declared outside the block, since the instances write to it from their destructors when the
    // manager goes at the end of the block.
    std::vector<std::string> log;
    {
        XRSubsystemManager manager;
        XRSubsystemDescriptor* descriptor = new XRSubsystemDescriptor();
        CountingInstance* first = new CountingInstance(log);
        first->descriptor = descriptor;
        descriptor->instance = first;
        manager.AddDescriptor(descriptor);
        manager.AddInstance(first);
        manager.AddInstance(new CountingInstance(log));
        manager.AddLibrary(new XRPluginLibraryRecord());
        manager.AddOwnedObject(new XROwnedObject());
    }
    // Both stops come before the first destruction, so no instance is freed while another has yet
    // to stop.
    EXPECT_EQ((std::vector<std::string>{"stopped", "stopped", "destroyed", "destroyed"}), log);
}
} // namespace
