#pragma once

#include <cstdint>
#include <string>

#include "Host/iOS/Object.h"

namespace ios
{

// A data asset of the app's asset catalog: bytes by asset name. The catalog
// is the folder "DataAssets" of the main bundle; an asset is the regular file
// of that name under it, mapped read-only when the asset is made. A name with
// an empty or ".." component or a backslash, or one that names a folder,
// is no asset, as the catalog would answer. Any thread.
class DataAsset : public Object
{
public:
    // The class exists from system version 9 on (Device::SystemVersion).
    static bool IsAvailable();
    // Null when there is no such asset or its file cannot be read.
    static Ref<DataAsset> WithName(const std::string& name);

    ~DataAsset() override;

    const std::string& Name() const { return m_Name; }
    const uint8_t* Data() const { return m_Data; }
    uint64_t Length() const { return m_Length; }

private:
    DataAsset(std::string name, const uint8_t* data, uint64_t length);

    std::string m_Name;
    const uint8_t* m_Data;
    uint64_t m_Length;
};

} // namespace ios
