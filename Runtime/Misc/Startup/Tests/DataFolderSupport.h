#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/EngineVersion.h"
#include "Runtime/Misc/Startup/ModuleComposition.h"
#include "Runtime/Misc/Startup/RegisterClasses.h"
#include "Runtime/Misc/Startup/Tests/StartupTestSupport.h"
#include "Runtime/Serialize/Persistent/SerializedFileWriter.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

// Small player data folders written with the engine's own writer.
namespace startup_tests
{
struct StoredManager
{
    int slot;
    int32_t classID;
    // The stored fields, all floats; with no bytes either, a made object of
    // the class is stored.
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

// The bytes of a made object of each class, as the engine's binary writer
// stores them. They are written in a process of their own: the classes it
// registers and numbers there (as the engine's start does, each one the test
// program has not registered yet) would clash with the start the test runs.
inline std::map<int32_t, std::vector<uint8_t>> MadeObjectBytes(const std::vector<int32_t>& classIDs)
{
    std::map<int32_t, std::vector<uint8_t>> made;
    int ends[2];
    if (classIDs.empty() || pipe(ends) != 0)
        return made;
    const pid_t child = fork();
    if (child == 0)
    {
        close(ends[0]);
        EnsureEngineClassListForTests();
        EnsureComposedModuleClassesForTests();
        InitializeTypeRegistry();
        InitializeManagerContext();
        for (const int32_t classID : classIDs)
        {
            const Type* type = GetTypeRegistry().FindTypeByPersistentTypeID(classID);
            std::vector<uint8_t> bytes;
            if (type != nullptr && type->factory != nullptr)
            {
                Object* object = type->factory(kMemBaseObject, kCreateObjectDefault);
                Object::AssignNewInstanceID(object);
                object->Reset();
                bytes = WriteBinaryWith([object](StreamBinaryWriter& writer) { object->DispatchTransferWrite(writer); });
            }
            const uint32_t size = static_cast<uint32_t>(bytes.size());
            if (write(ends[1], &size, sizeof size) != sizeof size ||
                (size != 0 && write(ends[1], bytes.data(), size) != static_cast<ssize_t>(size)))
                _exit(1);
        }
        _exit(0);
    }
    close(ends[1]);
    auto readWhole = [&](void* into, size_t size)
    {
        for (size_t done = 0; done < size;)
        {
            const ssize_t got = read(ends[0], static_cast<char*>(into) + done, size - done);
            if (got <= 0)
                return false;
            done += static_cast<size_t>(got);
        }
        return true;
    };
    for (const int32_t classID : classIDs)
    {
        uint32_t size = 0;
        if (!readWhole(&size, sizeof size))
            break;
        std::vector<uint8_t> bytes(size);
        if (!readWhole(bytes.data(), size))
            break;
        made[classID] = std::move(bytes);
    }
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return made;
}

// The managers as a file without type trees holds them: a made object for
// each manager given neither fields nor bytes.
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
    std::vector<int32_t> madeClasses;
    for (const StoredManager& manager : managers)
        if (manager.bytes.empty() && manager.fields.empty())
            madeClasses.push_back(manager.classID);
    const std::map<int32_t, std::vector<uint8_t>> made = MadeObjectBytes(madeClasses);
    SerializedFileWriter writer(kLatestSerializedFileVersion, false, false);
    writer.SetEngineVersion(kEngineVersionString);
    for (const StoredManager& manager : managers)
    {
        const auto madeBytes = made.find(manager.classID);
        const std::vector<uint8_t>& bytes = madeBytes != made.end() ? madeBytes->second : manager.bytes;
        if (!bytes.empty())
            writer.AddObject(manager.slot + 1, writer.AddType(manager.classID, nullptr), bytes.data(), bytes.size());
        else
            writer.AddObject(manager.slot + 1, writer.AddType(manager.classID, nullptr), manager.fields.data(),
                             manager.fields.size() * sizeof(float));
    }
    ASSERT_TRUE(writer.WriteToFile((folder + "/globalgamemanagers").c_str()));
}

const std::vector<StoredManager> kFirstManagers = {kPlayerSettings,   kInputManager,    kBuildSettings,
                                                   kGraphicsSettings, kQualitySettings, kRuntimeInitializeOnLoad};
} // namespace startup_tests
