#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Misc/BuildSettings/BuildSettings.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace buildsettingstests
{
inline void EnsureBuildSettingsClassesForTests()
{
    static const bool registered = []
    {
        EnsureObjectModelForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(BuildSettings, "Core");
        InitializeTypeRegistry();
        InitializeObjectSerialization();
        return true;
    }();
    (void)registered;
}

// The object's binary form.
inline std::vector<uint8_t> WriteSettings(BuildSettings& settings)
{
    return WriteBinaryWith([&settings](StreamBinaryWriter& writer) { settings.DispatchTransferWrite(writer); });
}

// Reads the binary form into the object; answers the bytes consumed.
inline uint64_t ReadSettings(const std::vector<uint8_t>& bytes, BuildSettings& settings)
{
    BytesCache cache(bytes);
    StreamBinaryReader reader;
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    settings.DispatchTransferRead(reader);
    return reader.GetCachedReader().End();
}

// Reads the object's fields with the type-converting reader from bytes
// stored under a tree.
inline void SafeReadSettings(const std::vector<uint8_t>& bytes, const TypeTree& stored, BuildSettings& settings)
{
    BytesCache cache(bytes);
    SafeReader reader(kNoTransferFlags, kMemDefault, stored.Root(), 0, bytes.size());
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    settings.DispatchTransferSafeRead(reader);
}

// An empty manager table and build settings made in code, gone at the end.
class BuildSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureBuildSettingsClassesForTests();
        InitializeManagerContext();
        m_Settings = CreateObjectFromCode<BuildSettings>(kMemManager);
    }
    void TearDown() override
    {
        for (BuildSettings* settings : m_Made)
            Object::DeleteInstance(settings);
        Object::DeleteInstance(m_Settings);
    }

    // Another one, which does not take the slot from the first.
    BuildSettings& MakeSettings()
    {
        BuildSettings* settings = CreateObjectFromCode<BuildSettings>(kMemManager);
        SetManagerInSlot(kBuildSettingsSlot, m_Settings);
        m_Made.push_back(settings);
        return *settings;
    }

    BuildSettings* m_Settings = nullptr;
    std::vector<BuildSettings*> m_Made;
};
} // namespace buildsettingstests
