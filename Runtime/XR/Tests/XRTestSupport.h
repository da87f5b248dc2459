/*
 * Builds fake XR devices for tests: a record whose offsets and state bytes live in vectors, and a
 * subsystem that owns such devices and logs the calls made to it. A test adds a device, gives it
 * features, then writes values that the record's readers pick up. The record holds raw pointers
 * into the vectors, so Sync has to follow a change of their size.
 */
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/XR/XRInputSubsystem.h"

namespace xrtests
{
// A device record with its own state bytes and feature offsets.
struct TestDevice
{
    // Points into state and offsets below, so a copied TestDevice would still refer to the
    // source's vectors.
    XRInputDeviceRecord record;
    std::vector<uint8_t> state;
    std::vector<uint32_t> offsets;
    std::vector<std::string> hintTexts;

    // A feature of the type with one hint per usage; its value gets room at
    // the end of the state.
    int AddFeature(int32_t type, std::vector<const char*> usages, const char* name = "feature")
    {
        XRInputFeature feature;
        feature.name = name;
        feature.featureType = type;
        for (const char* usage : usages)
            feature.usageHints.push_back(XRUsageHint{usage, HashXRUsageName(usage)});
        record.inputFeatures.push_back(feature);
        // The offset is taken before the state grows. Adding a binary, a 1D and a 2D feature gives
        // offsets 0, 1 and 5 and 13 state bytes, with no padding.
        offsets.push_back(static_cast<uint32_t>(state.size()));
        state.resize(state.size() + (type == kXRInputFeatureBinary ? 1 : type == kXRInputFeatureAxis1D ? 4 : 8));
        // Growing the vectors may move their storage, which would leave the record's pointers
        // dangling.
        Sync();
        return static_cast<int>(record.inputFeatures.size() - 1);
    }
    void Sync()
    {
        record.featureOffsetCount = static_cast<uint32_t>(offsets.size());
        record.featureOffsets = offsets.data();
        record.stateBuffer = state.data();
        record.stateSize = static_cast<int32_t>(state.size());
    }
    // extra is a byte offset inside the feature: 4 reaches the y of a 2D axis. T must have the
    // stored width, as sizeof(T) bytes are written without a range check.
    template <class T> void Set(int feature, T value, size_t extra = 0)
    {
        std::memcpy(state.data() + offsets[feature] + extra, &value, sizeof(T));
    }
};

// An input subsystem of test devices, at the end of the registry's list
// while it lives.
class TestSubsystem : public IXRInputSubsystem
{
public:
    TestSubsystem() { index = XRInputSubsystemRegistry::Get().AddSubsystem(this); }
    // Runs before the members are destroyed, so the device records still exist while the registry
    // removes the subsystem.
    ~TestSubsystem() override { XRInputSubsystemRegistry::Get().RemoveSubsystem(this); }

    TestDevice& Add(uint32_t number, const char* name, int32_t role)
    {
        // Devices are held by pointer, so the returned reference and the record addresses stay
        // valid as more are added.
        devices.push_back(std::make_unique<TestDevice>());
        TestDevice& device = *devices.back();
        device.record.deviceName = name;
        device.record.deviceRole = role;
        // The high half is the subsystem's index and the low half the device number: index 2 and
        // number 5 give 0x0000000200000005.
        device.record.deviceId = (static_cast<uint64_t>(index) << 32) | number;
        device.Sync();
        return device;
    }
    void Update(uint32_t pass) override { updates.push_back(pass); }
    int64_t DeviceCommand(uint32_t code, uint64_t deviceId, void*, uint32_t) override
    {
        commands.push_back({code, deviceId});
        return commandAnswer;
    }
    XRInputDeviceRecord* GetDevice(uint64_t deviceId) override
    {
        for (const std::unique_ptr<TestDevice>& device : devices)
            if (device->record.deviceId == deviceId)
                return &device->record;
        return nullptr;
    }

    uint32_t index = 0;
    std::vector<std::unique_ptr<TestDevice>> devices;
    std::vector<uint32_t> updates;
    std::vector<std::pair<uint32_t, uint64_t>> commands;
    int64_t commandAnswer = 1;
};
} // namespace xrtests
