/*
 * Builds the analytics events that describe the device, its VR hardware and event limits, and
 * writes them as JSON. Constructors take in the first values, and TransferToJson later writes the
 * base event's members and then its own, leaving out some that hold no value. The full device
 * event is made in two stages: construction gathers a short summary and its hash, and
 * DeviceInfoSummary::Update compares these with the earlier ones and calls GatherDetails if the
 * device counts as changed. Update must therefore run before the event is written if the detail
 * fields are to be filled.
 */
#include "Modules/VeltoAnalytics/AnalyticsDeviceEvents.h"

#include <cstdio>
#include <string>

#include "Modules/VeltoAnalytics/AppDeviceInfo.h"
#include "Runtime/Misc/EngineVersion.h"
#include "Runtime/Utilities/xxHash.h"

namespace VeltoEngine::Analytics
{
namespace
{
void WriteStringList(JsonTransferWriter& writer, const std::vector<core::string>& list, const char* name)
{
    // An empty list leaves the member out altogether instead of writing an empty array.
    if (list.empty())
        return;
    writer.TransferArrayWith(name, kNoFieldMetaFlags, [&] {
        for (const core::string& entry : list)
            writer.Transfer(entry, "data");
    });
}

// Reads three floats from the pointer, so the caller must have that many there: the dimension
// arrays hold three, and WriteGeometry's loop bound makes sure of it.
void WritePoint(JsonTransferWriter& writer, const float* point, const char* name)
{
    writer.TransferWith(name, kNoFieldMetaFlags, [&] {
        writer.Transfer(point[0], "x");
        writer.Transfer(point[1], "y");
        writer.Transfer(point[2], "z");
    });
}

// The array reference accepts just an array of three floats, and == counts -0.0 as zero too.
bool IsZero(const float (&vector)[3])
{
    return vector[0] == 0.0f && vector[1] == 0.0f && vector[2] == 0.0f;
}

void WriteGeometry(JsonTransferWriter& writer, const std::vector<float>& points, const char* name)
{
    if (points.size() < 3)
        return;
    writer.TransferArrayWith(name, kNoFieldMetaFlags, [&] {
        // The flat list holds x, y and z in turn, and the bound asks for a full triple: with 7
        // floats, i takes 0 and 3, which gives two points, and the seventh float is not written.
        for (size_t i = 0; i + 2 < points.size(); i += 3)
            WritePoint(writer, &points[i], "data");
    });
}
} // namespace

DeviceInfoEvent::DeviceInfoEvent() : BaseAnalyticsEvent("deviceInfo", 2)
{
    osVersion = AppDeviceInfo::GetOSVersion();
    appVersion = GetAppShortVersion();
    engineVersion = GetEngineVersionString();
    debugBuild = IsDevelopmentBuild();
    vrDeviceName = AppDeviceInfo::GetVRDeviceName();
    vrDeviceModel = AppDeviceInfo::GetVRDeviceModel();
    arPluginLoaded = AppDeviceInfo::IsARPluginLoaded() != 0;
    // Comes last because it hashes fields set above; arPluginLoaded is not part of it.
    summaryHash = ComputeSummaryHash();
}

DeviceInfoEvent::DeviceInfoEvent(const char* id, bool trackingEnabled) : BaseAnalyticsEvent("deviceInfo", 2)
{
    // A null id becomes an empty one, which TransferToJson answers with the full form. This
    // constructor gathers no device values and computes no hash.
    advertisingId.assign(id != nullptr ? id : "");
    advertisingTracking = trackingEnabled;
}

uint32_t DeviceInfoEvent::ComputeSummaryHash() const
{
    // Joins the fields without separators: osVersion "A", appVersion "1.0", engineVersion "2", a
    // debug build and empty VR names give "A1.0201". Update compares the hash with one kept from
    // earlier, so a change to the order or to the fixed "0" would make an unchanged device look
    // different.
    std::string text = std::string(osVersion.c_str()) + appVersion.c_str() + engineVersion.c_str() + "0" + (debugBuild ? "1" : "0") +
                       vrDeviceName.c_str() + vrDeviceModel.c_str();
    return ComputeXXHash32(text.data(), text.size(), kXXHashDefaultSeed);
}

// The second stage, run by Update and by neither constructor, so the many queries below are spared
// when the device is already known.
void DeviceInfoEvent::GatherDetails()
{
    vrDevices = AppDeviceInfo::GetEnabledVRDevices();
    // On failure, whatever the list then holds is thrown away, and TransferToJson leaves
    // build_tags out.
    if (!AppDeviceInfo::GetBuildTags(buildTags))
        buildTags.clear();
    model = AppDeviceInfo::GetDeviceModel();
    deviceName = AppDeviceInfo::GetDeviceName();
    cpu = AppDeviceInfo::GetCpuName();
    cpuCount = AppDeviceInfo::GetCpuCount();
    cpuFrequency = AppDeviceInfo::GetCpuFrequency();
    ram = AppDeviceInfo::GetRamMB();
    vram = AppDeviceInfo::GetVramMB();
    screen = AppDeviceInfo::GetScreenResolution();
    appResolution = AppDeviceInfo::GetAppResolution();
    dpi = AppDeviceInfo::GetDpi();
    language = AppDeviceInfo::GetLanguage();
    sensors = AppDeviceInfo::GetSensorFlags();
    flags = AppDeviceInfo::GetDeviceFlags();
    appName = AppDeviceInfo::GetAppName();
    if (appName.empty())
        appName = AppDeviceInfo::GetAppName();
    installMode = AppDeviceInfo::GetInstallMode();
    installStore = AppDeviceInfo::GetInstallStore();
    appBuildVersion = AppDeviceInfo::GetAppBuildVersion();
    uiScale = AppDeviceInfo::GetUIScale();
    // Set to false here, so win8_ui_scaling stays out of the JSON unless it is set afterwards.
    win8UiScaling = false;
    gfxDeviceId = static_cast<int32_t>(AppDeviceInfo::GetGfxDeviceId());
    gfxVendorId = static_cast<int32_t>(AppDeviceInfo::GetGfxVendorId());
    gfxName = AppDeviceInfo::GetGfxName();
    gfxVendor = AppDeviceInfo::GetGfxVendor();
    gfxVersion = AppDeviceInfo::GetGfxVersion();
    gfxDriver = AppDeviceInfo::GetGfxDriver();
    gfxShader = AppDeviceInfo::GetGfxShaderLevel();
    gfxApi = AppDeviceInfo::GetGfxApi();
    gfxTextureSupport = AppDeviceInfo::GetGfxTextureSupport();
    gfxRenderTargetSupport = AppDeviceInfo::GetGfxRenderTargetSupport();
    gfxFlags = AppDeviceInfo::GetGfxFlags();
    maxTextureSize = static_cast<int32_t>(AppDeviceInfo::GetMaxTextureSize());
    copyTextureSupport = AppDeviceInfo::GetCopyTextureSupport();
    maxCubemapSize = static_cast<int32_t>(AppDeviceInfo::GetMaxCubemapSize());
    renderTargetCount = static_cast<int32_t>(AppDeviceInfo::GetRenderTargetCount());
}

void DeviceInfoEvent::TransferToJson(JsonTransferWriter& writer)
{
    BaseAnalyticsEvent::TransferToJson(writer);
    // The id decides between two forms: with one, the event carries just the id and the tracking
    // flag besides the base members; without one, it carries the device description.
    if (!advertisingId.empty())
    {
        writer.Transfer(advertisingId, "adsid");
        writer.Transfer(advertisingTracking, "ads_tracking");
        return;
    }
    writer.Transfer(osVersion, "os_ver");
    writer.Transfer(appVersion, "app_ver");
    writer.Transfer(debugBuild, "debug_build");
    if (!vrDeviceName.empty())
        writer.Transfer(vrDeviceName, "vr_device_name");
    if (!vrDeviceModel.empty())
        writer.Transfer(vrDeviceModel, "vr_device_model");
    WriteStringList(writer, vrDevices, "vr_devices");
    WriteStringList(writer, buildTags, "build_tags");
    if (arPluginLoaded)
        writer.Transfer(arPluginLoaded, "ar_plugin_loaded");
    // Written in any case, as are the fields after it apart from the two scaling ones, so without
    // GatherDetails those go out with whatever they hold.
    writer.Transfer(summaryHash, "device_info_hash");
    writer.Transfer(model, "model");
    writer.Transfer(deviceName, "device_name");
    writer.Transfer(cpu, "cpu");
    writer.Transfer(cpuCount, "cpu_count");
    writer.Transfer(cpuFrequency, "cpu_freq");
    writer.Transfer(ram, "ram");
    writer.Transfer(vram, "vram");
    writer.Transfer(screen, "screen");
    writer.Transfer(appResolution, "app_resolution");
    writer.Transfer(dpi, "dpi");
    writer.Transfer(language, "lang");
    writer.Transfer(sensors, "sensors");
    writer.Transfer(flags, "flags");
    writer.Transfer(appName, "app_name");
    writer.Transfer(installMode, "app_install_mode");
    writer.Transfer(installStore, "app_install_store");
    writer.Transfer(appBuildVersion, "app_build_ver");
    if (uiScale != 0.0f)
        writer.Transfer(uiScale, "ui_scale");
    if (win8UiScaling)
        writer.Transfer(win8UiScaling, "win8_ui_scaling");
    writer.Transfer(gfxDeviceId, "gfx_device_id");
    writer.Transfer(gfxVendorId, "gfx_device_vendor_id");
    writer.Transfer(gfxName, "gfx_name");
    writer.Transfer(gfxVendor, "gfx_vendor");
    writer.Transfer(gfxVersion, "gfx_ver");
    writer.Transfer(gfxDriver, "gfx_driver");
    writer.Transfer(gfxShader, "gfx_shader");
    writer.Transfer(gfxApi, "gfx_api");
    writer.Transfer(gfxTextureSupport, "gfx_tex");
    writer.Transfer(gfxRenderTargetSupport, "gfx_rt");
    writer.Transfer(gfxFlags, "gfx_flags");
    writer.Transfer(maxTextureSize, "max_texture_size");
    writer.Transfer(copyTextureSupport, "copy_texture_support");
    writer.Transfer(maxCubemapSize, "max_cubemap_size");
    writer.Transfer(renderTargetCount, "render_target_count");
}

// Compares the event with the summary field by field and returns the hash that now stands for the
// device. The summary is brought up to date in any case, even when the stored hash comes back
// unchanged.
uint32_t DeviceInfoSummary::Update(DeviceInfoSummary& summary, DeviceInfoEvent& event, uint32_t storedHash, bool compareAppVersion)
{
    // Each comparison must come before its assignment, which would otherwise make the two sides
    // equal.
    const bool osChanged = !(summary.osVersion == event.osVersion);
    summary.osVersion = event.osVersion;
    // With compareAppVersion false, a new app version alone does not count as a change, though it
    // is still copied.
    const bool appChanged = compareAppVersion && !(summary.appVersion == event.appVersion);
    summary.appVersion = event.appVersion;
    const bool engineChanged = !(summary.engineVersion == event.engineVersion);
    summary.engineVersion = event.engineVersion;
    const bool debugChanged = summary.debugBuild != event.debugBuild;
    summary.debugBuild = event.debugBuild;
    // Gathering needs both a changed field and a new hash. If a field differs but the event's hash
    // is 7 and 7 is stored, the details are skipped; with 5 stored they are gathered and 7 is
    // returned. A different VR device changes the hash, but while the compared fields stay the
    // same the stored hash is returned.
    if ((!osChanged && !appChanged && !engineChanged && !debugChanged) || event.summaryHash == storedHash)
        return storedHash;
    event.GatherDetails();
    return event.summaryHash;
}

// The custom flag does nothing but choose the event's name and is not kept. A null name becomes
// empty, and the JSON then has no "name" member.
EventLimitReachedEvent::EventLimitReachedEvent(uint32_t limitCount, uint64_t sinceHourBegan, uint64_t leftInHour, const char* name, bool custom)
    : BaseAnalyticsEvent(custom ? "customLimitReached" : "eventLimitReached", 0), limit(limitCount), sinceHourBeganMs(sinceHourBegan),
      leftInHourMs(leftInHour), eventName(name != nullptr ? name : "")
{
}

void EventLimitReachedEvent::TransferToJson(JsonTransferWriter& writer)
{
    BaseAnalyticsEvent::TransferToJson(writer);
    writer.Transfer(limit, "limit");
    writer.Transfer(sinceHourBeganMs, "time_remaining_in_msec");
    writer.Transfer(leftInHourMs, "limit_reached_in_msec");
    if (!eventName.empty())
        writer.Transfer(eventName, "name");
}

EventLimitResumedEvent::EventLimitResumedEvent(uint32_t dropped, const char* name, bool custom)
    : BaseAnalyticsEvent(custom ? "customLimitResumed" : "eventLimitResumed", 0), droppedEvents(dropped), eventName(name != nullptr ? name : "")
{
}

void EventLimitResumedEvent::TransferToJson(JsonTransferWriter& writer)
{
    BaseAnalyticsEvent::TransferToJson(writer);
    // Written even at 0, unlike the name, which is left out when empty.
    writer.Transfer(droppedEvents, "dropped_events");
    if (!eventName.empty())
        writer.Transfer(eventName, "name");
}

XRDeviceInfoEvent::XRDeviceInfoEvent() : BaseAnalyticsEvent("xrDeviceInfo", 2)
{
    deviceName = AppDeviceInfo::GetVRDeviceName();
    deviceModel = AppDeviceInfo::GetVRDeviceModel();
    refreshRate = AppDeviceInfo::GetVRRefreshRate();
    // These four fill the members through their arguments; TransferToJson later judges by the
    // contents, skipping zero dimensions and geometry of fewer than three floats.
    AppDeviceInfo::GetVRPlayAreaDimension(playAreaDimension);
    AppDeviceInfo::GetVRTrackedAreaDimension(trackedAreaDimension);
    AppDeviceInfo::GetVRPlayAreaGeometry(playAreaGeometry);
    AppDeviceInfo::GetVRTrackedAreaGeometry(trackedAreaGeometry);
    renderScale = AppDeviceInfo::GetVRRenderScale();
    aspectRatio = AppDeviceInfo::GetVRAspectRatio();
    fieldOfView = AppDeviceInfo::GetVRFieldOfView();
    userIpd = AppDeviceInfo::GetVRUserIpd();
    mirrorMode = AppDeviceInfo::GetVRMirrorMode();
    stereoRenderingMode = AppDeviceInfo::GetStereoRenderingMode();
}

void XRDeviceInfoEvent::TransferToJson(JsonTransferWriter& writer)
{
    BaseAnalyticsEvent::TransferToJson(writer);
    if (!deviceName.empty())
        writer.Transfer(deviceName, "xr_device_name");
    if (!deviceModel.empty())
        writer.Transfer(deviceModel, "xr_device_model");
    if (refreshRate != 0.0f)
        writer.Transfer(refreshRate, "vr_refresh_rate");
    if (!IsZero(playAreaDimension))
        WritePoint(writer, playAreaDimension, "vr_play_area_dimension");
    if (!IsZero(trackedAreaDimension))
        WritePoint(writer, trackedAreaDimension, "vr_tracked_area_dimension");
    WriteGeometry(writer, playAreaGeometry, "vr_play_area_geometry");
    WriteGeometry(writer, trackedAreaGeometry, "vr_tracked_area_geometry");
    if (renderScale != 0.0f)
        writer.Transfer(renderScale, "vr_render_scale");
    // Here 0 is written and a negative ratio is left out, while for the scale above and the field
    // of view below 0 is the value left out.
    if (aspectRatio >= 0.0f)
        writer.Transfer(aspectRatio, "vr_aspectratio");
    if (fieldOfView != 0.0f)
        writer.Transfer(fieldOfView, "vr_field_of_view");
    if (userIpd != 0.0f)
        writer.Transfer(userIpd, "vr_user_device_ipd");
    // The modes use -1 as the value to leave out, so mode 0 is written.
    if (mirrorMode != -1)
        writer.Transfer(mirrorMode, "vr_device_mirror_mode");
    if (stereoRenderingMode != -1)
        writer.Transfer(stereoRenderingMode, "stereo_rendering_mode");
}
} // namespace VeltoEngine::Analytics
