#pragma once

#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/EngineVersion.h"
#include "Runtime/Serialize/Persistent/SerializedFileWriter.h"

// Small player data folders written with the engine's own writer.
namespace startup_tests
{
struct StoredManager
{
    int slot;
    int32_t classID;
    // The stored fields, all floats; none for the managers kept empty.
    std::vector<float> fields = {};
    // Or the stored bytes, for a manager whose fields are not all floats.
    std::vector<uint8_t> bytes = {};
};

// Build settings without scenes, lists or hashes: the default switches and
// this engine's version (older versions are refused).
inline std::vector<uint8_t> EmptyBuildSettingsBytes()
{
    std::vector<uint8_t> bytes(16 + 16, 0); // four empty lists, the GUID
    for (uint8_t value : {1, 1, 1, 1, 1, 1, 0, 0})
        bytes.push_back(value);
    const std::string version = kEngineVersionString;
    const uint32_t length = static_cast<uint32_t>(version.size());
    bytes.insert(bytes.end(), {static_cast<uint8_t>(length), 0, 0, 0});
    bytes.insert(bytes.end(), version.begin(), version.end());
    bytes.resize((bytes.size() + 3) & ~size_t(3), 0);
    bytes.resize(bytes.size() + 12, 0); // the two hash maps, the graphics APIs
    return bytes;
}

// The managers as a file without type trees holds them: an empty object for
// each manager this build keeps without fields.
const StoredManager kPlayerSettings{kPlayerSettingsSlot, 129};
const StoredManager kInputManager{kInputManagerSlot, 13};
const StoredManager kBuildSettings{kBuildSettingsSlot, 141, {}, EmptyBuildSettingsBytes()};
const StoredManager kGraphicsSettings{kGraphicsSettingsSlot, 30};
const StoredManager kQualitySettings{kQualitySettingsSlot, 47};
// No assembly, namespace, class or method records and four empty order lists.
const StoredManager kRuntimeInitializeOnLoad{kRuntimeInitializeOnLoadManagerSlot, 300, {}, std::vector<uint8_t>(32, 0)};
const StoredManager kAudioManager{kAudioManagerSlot, 11};
// Fixed and maximum time step, time scale, maximum particle time step.
const StoredManager kTimeManager{kTimeManagerSlot, 5, {0.02f, 1.0f / 3.0f, 1.0f, 0.03f}};

// A fresh folder, removed with what the test wrote into it.
class DataFolder
{
public:
    DataFolder()
    {
        char pattern[] = "/tmp/velto-startup-XXXXXX";
        const char* folder = mkdtemp(pattern);
        m_Path = folder != nullptr ? folder : "";
    }
    ~DataFolder()
    {
        for (const char* name : {"globalgamemanagers", "globalgamemanagers.assets", "level0", "sharedassets0.assets"})
            unlink((m_Path + "/" + name).c_str());
        rmdir(m_Path.c_str());
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

// Each manager as the object with local id slot + 1.
inline void WriteGlobalManagers(const std::string& folder, const std::vector<StoredManager>& managers)
{
    SerializedFileWriter writer(kLatestSerializedFileVersion, false, false);
    writer.SetEngineVersion(kEngineVersionString);
    for (const StoredManager& manager : managers)
        if (!manager.bytes.empty())
            writer.AddObject(manager.slot + 1, writer.AddType(manager.classID, nullptr), manager.bytes.data(), manager.bytes.size());
        else
            writer.AddObject(manager.slot + 1, writer.AddType(manager.classID, nullptr), manager.fields.data(),
                             manager.fields.size() * sizeof(float));
    ASSERT_TRUE(writer.WriteToFile((folder + "/globalgamemanagers").c_str()));
}

const std::vector<StoredManager> kFirstManagers = {kPlayerSettings,   kInputManager,    kBuildSettings,
                                                   kGraphicsSettings, kQualitySettings, kRuntimeInitializeOnLoad};
} // namespace startup_tests
