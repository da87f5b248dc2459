#pragma once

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
};

// The managers this build keeps without fields, so a file without type
// trees holds each as an empty object.
const StoredManager kPlayerSettings{kPlayerSettingsSlot, 129};
const StoredManager kInputManager{kInputManagerSlot, 13};
const StoredManager kBuildSettings{kBuildSettingsSlot, 141};
const StoredManager kGraphicsSettings{kGraphicsSettingsSlot, 30};
const StoredManager kQualitySettings{kQualitySettingsSlot, 47};
const StoredManager kRuntimeInitializeOnLoad{kRuntimeInitializeOnLoadManagerSlot, 300};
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
        writer.AddObject(manager.slot + 1, writer.AddType(manager.classID, nullptr), manager.fields.data(),
                         manager.fields.size() * sizeof(float));
    ASSERT_TRUE(writer.WriteToFile((folder + "/globalgamemanagers").c_str()));
}

const std::vector<StoredManager> kFirstManagers = {kPlayerSettings,   kInputManager,    kBuildSettings,
                                                   kGraphicsSettings, kQualitySettings, kRuntimeInitializeOnLoad};
} // namespace startup_tests
