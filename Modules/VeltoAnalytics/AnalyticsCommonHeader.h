#pragma once

#include <cstdint>

#include "Runtime/Serialize/Json/JsonTransferWriter.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/HashSet.h"
#include "Runtime/Utilities/xxHash.h"

namespace VeltoEngine::Analytics
{
struct SessionTagHasher
{
    uint32_t operator()(const core::string& tag) const { return ComputeXXHash32(tag.c_str(), tag.size(), kXXHashDefaultSeed); }
};
using SessionTagSet = HashSet<core::string, SessionTagHasher>;

// The common fields every batch's common section repeats; the analytics
// object keeps them current. Optional members are left out while they hold
// their start value (empty, 0, false).
struct AnalyticsCommonHeader
{
    core::string appId;
    core::string userId;
    uint64_t sessionId = 0;
    uint64_t sessionCount = 0;
    core::string sdkVersion;
    bool debugDevice = false;
    core::string platform;
    uint32_t platformId = 0;
    core::string cloudUserId;
    core::string cloudProjectId;
    core::string organizationId;
    core::string localProjectId;
    core::string buildGuid;
    core::string machineId;
    core::string deviceId;
    bool serviceDisabled = false;
    SessionTagSet sessionTags;

    // The common fields into the writer's current object.
    void TransferToJson(JsonTransferWriter& writer) const;
    // The common fields (and "t_since_start" when not 0) into `writer`,
    // then one object whose single member `sectionName` holds them, as
    // compact text.
    void WriteSection(JsonTransferWriter& writer, const char* sectionName, core::string& json, uint64_t timeSinceStart) const;
    // The common fields alone as one compact object.
    void ToJsonString(core::string& json) const;
};
} // namespace VeltoEngine::Analytics
