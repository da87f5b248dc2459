/*
 * Turns the analytics fields shared by a batch into JSON, alone or wrapped in a named section.
 * TransferToJson writes the fields into a writer's current object, and the other two methods build
 * on it and turn the result into text.
 */
#include "Modules/VeltoAnalytics/AnalyticsCommonHeader.h"

namespace VeltoEngine::Analytics
{
namespace
{
void TransferIfNotEmpty(JsonTransferWriter& writer, const core::string& value, const char* name)
{
    if (!value.empty())
        writer.Transfer(value, name);
}
} // namespace

void AnalyticsCommonHeader::TransferToJson(JsonTransferWriter& writer) const
{
    // These six go out even when empty or 0, unlike the fields after them.
    writer.Transfer(appId, "appid");
    writer.Transfer(userId, "userid");
    writer.Transfer(sessionId, "sessionid");
    writer.Transfer(platform, "platform");
    writer.Transfer(platformId, "platformid");
    writer.Transfer(sdkVersion, "sdk_ver");
    if (sessionCount != 0)
        writer.Transfer(sessionCount, "session_count");
    if (debugDevice)
        writer.Transfer(debugDevice, "debug_device");
    TransferIfNotEmpty(writer, cloudUserId, "clouduserid");
    TransferIfNotEmpty(writer, cloudProjectId, "cloudprojectid");
    TransferIfNotEmpty(writer, organizationId, "organizationid");
    TransferIfNotEmpty(writer, localProjectId, "localprojectid");
    TransferIfNotEmpty(writer, buildGuid, "build_guid");
    TransferIfNotEmpty(writer, machineId, "machineid");
    TransferIfNotEmpty(writer, deviceId, "deviceid");
    if (serviceDisabled)
        writer.Transfer(serviceDisabled, "service_disabled");
    if (!sessionTags.empty())
        writer.TransferArray(sessionTags, "session_tags");
}

void AnalyticsCommonHeader::WriteSection(JsonTransferWriter& writer, const char* sectionName, core::string& json, uint64_t timeSinceStart) const
{
    TransferToJson(writer);
    if (timeSinceStart != 0)
        writer.Transfer(timeSinceStart, "t_since_start");
    // The finished fields become the value of one member: with sectionName "common" and appId "a"
    // the text has the form {"common":{"appid":"a",...}}. The whole root moves, so members the
    // caller put there beforehand land in the section as well.
    JsonTransferWriter section;
    // Moved, not copied: `writer` outlives the text made here.
    section.AppendToParent(section.GetRoot(), sectionName, writer.GetRoot());
    section.OutputToString(json);
}

void AnalyticsCommonHeader::ToJsonString(core::string& json) const
{
    JsonTransferWriter writer;
    TransferToJson(writer);
    writer.OutputToString(json);
}
} // namespace VeltoEngine::Analytics
