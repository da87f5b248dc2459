/*
 * Finds a device's features by usage hash and reads their values out of the provider's state
 * bytes. The three readers go through FeatureValue, which checks type, offset and size, and they
 * leave the output untouched when it returns null.
 */
#include "Runtime/XR/XRInputDevice.h"

#include <cstring>

#include "Runtime/Utilities/xxHash.h"

uint32_t HashXRUsageName(const char* usage)
{
    // strlen must not see a null pointer, so a null name is hashed with length 0.
    return ComputeXXHash32(usage, usage != nullptr ? std::strlen(usage) : 0, kXRUsageHashSeed);
}

XRUsageName::XRUsageName(const char* usage) : name(usage), hash(HashXRUsageName(usage))
{
}

int XRInputDeviceRecord::FindFeatureByUsage(const XRUsageName& usage) const
{
    for (size_t i = 0; i < inputFeatures.size(); ++i)
        for (const XRUsageHint& hint : inputFeatures[i].usageHints)
            if (hint.id == usage.hash)
                return static_cast<int>(i);
    return -1;
}

int32_t XRInputDeviceRecord::GetFeatureType(int index) const
{
    // Accepts the -1 of FindFeatureByUsage, so a failed lookup can be passed straight on.
    if (index < 0 || static_cast<size_t>(index) >= inputFeatures.size())
        return -1;
    return inputFeatures[index].featureType;
}

const uint8_t* XRInputDeviceRecord::FeatureValue(int index, int32_t type) const
{
    // The type test comes first because it also rejects negative indexes before the cast to
    // unsigned.
    if (GetFeatureType(index) != type || static_cast<uint32_t>(index) >= featureOffsetCount || featureOffsets == nullptr ||
        stateBuffer == nullptr)
        return nullptr;
    // The offset comes from the provider: a value that would end past the
    // state bytes is not read.
    const uint64_t size = type == kXRInputFeatureBinary ? 1 : type == kXRInputFeatureAxis1D ? 4 : 8;
    // The sum is 64-bit so a huge offset can't wrap: 0xFFFFFFFC + 8 would be 4 in 32 bits. A value
    // may end exactly at the end: offset 5 plus 8 fits a 13-byte state, not a 12-byte one.
    if (stateSize < 0 || static_cast<uint64_t>(featureOffsets[index]) + size > static_cast<uint64_t>(stateSize))
        return nullptr;
    return stateBuffer + featureOffsets[index];
}

bool XRInputDeviceRecord::ReadBinary(int index, bool& value) const
{
    const uint8_t* bytes = FeatureValue(index, kXRInputFeatureBinary);
    if (bytes == nullptr)
        return false;
    value = *bytes != 0;
    return true;
}

bool XRInputDeviceRecord::ReadAxis1D(int index, float& value) const
{
    const uint8_t* bytes = FeatureValue(index, kXRInputFeatureAxis1D);
    if (bytes == nullptr)
        return false;
    // Copied because the offset may not be aligned for a float.
    std::memcpy(&value, bytes, sizeof(value));
    return true;
}

bool XRInputDeviceRecord::ReadAxis2D(int index, float& x, float& y) const
{
    const uint8_t* bytes = FeatureValue(index, kXRInputFeatureAxis2D);
    if (bytes == nullptr)
        return false;
    std::memcpy(&x, bytes, sizeof(x));
    std::memcpy(&y, bytes + sizeof(x), sizeof(y));
    return true;
}
