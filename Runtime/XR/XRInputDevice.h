#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Utilities/CoreString.h"

// One tracked XR device as its input subsystem describes it: names, role, id,
// its input features with their usage hints, and where each feature's value
// sits in the device's current state bytes. The subsystem owns the record
// and keeps the state buffer current; listeners read it.

// Feature types this layer reads; others are carried through.
enum XRInputFeatureType : int32_t
{
    kXRInputFeatureBinary = 1,
    kXRInputFeatureAxis1D = 3,
    kXRInputFeatureAxis2D = 4,
};

// The seed of the XR usage-name hashes.
constexpr uint32_t kXRUsageHashSeed = 0x8F37154Bu;

struct XRUsageHint
{
    const char* content = "";
    uint32_t id = 0;
};

struct XRInputFeature
{
    core::string name;
    int32_t featureType = 0;
    std::vector<XRUsageHint> usageHints;
    uint32_t customSize = 0;
};

// A usage name with its hash: XXH32 of the name's bytes (no terminating zero)
// with kXRUsageHashSeed. Hints match by hash; texts are never compared.
struct XRUsageName
{
    explicit XRUsageName(const char* usage);
    const char* name;
    uint32_t hash;
};

uint32_t HashXRUsageName(const char* usage);

struct XRInputDeviceRecord
{
    core::string deviceName;
    core::string manufacturer;
    core::string serialNumber;
    int32_t deviceRole = 0;
    uint64_t deviceId = 0;
    std::vector<XRInputFeature> inputFeatures;
    uint32_t featureOffsetCount = 0;
    const uint32_t* featureOffsets = nullptr;
    const uint8_t* stateBuffer = nullptr;
    int32_t stateSize = 0;

    // The first feature (in order) with a hint whose id is the usage's hash,
    // else -1.
    int FindFeatureByUsage(const XRUsageName& usage) const;
    // -1 for an index past the features.
    int32_t GetFeatureType(int index) const;
    // Each reads only a feature of its own type with an offset and a state
    // buffer; a binary value is true for any non-zero byte.
    bool ReadBinary(int index, bool& value) const;
    bool ReadAxis1D(int index, float& value) const;
    bool ReadAxis2D(int index, float& x, float& y) const;

private:
    const uint8_t* FeatureValue(int index, int32_t type) const;
};
