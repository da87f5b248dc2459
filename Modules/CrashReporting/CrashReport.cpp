#include "Modules/CrashReporting/CrashReport.h"

#include <chrono>
#include <cstring>
#include <new>

#include "Modules/VeltoAnalytics/CoreStats/AnalyticsSessionService.h"
#include "Modules/VeltoAnalytics/AppDeviceInfo.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Misc/BuildSettings/BuildSettings.h"
#include "Runtime/Misc/EngineVersion.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Serialize/Json/JsonTransferWriter.h"
#include "Runtime/Utilities/Guid.h"

size_t CrashReportCutLength(const char* text, size_t length, size_t limit)
{
    if (length <= limit)
        return length;
    // text[limit] is the first byte left out; a continuation byte there
    // belongs to a character that starts within the limit and goes with it.
    size_t cut = limit;
    for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++back)
        --cut;
    // More continuation bytes than one character holds are no UTF-8.
    return (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80 ? limit : cut;
}

core::string CrashReportCutText(const char* text, size_t limit)
{
    if (text == nullptr)
        return core::string(kMemCrashReporter);
    size_t length = strlen(text);
    return core::string(text, CrashReportCutLength(text, length, limit), kMemCrashReporter);
}

core::string CrashReportIdText(const uint8_t bytes[16])
{
    char text[33];
    GuidToHexString(bytes, text);
    return core::string(text, kMemCrashReporter);
}

CrashReport::CrashReport()
{
    uint8_t id[16];
    CreatePlatformUUIDBytes(id);
    clientReportId = CrashReportIdText(id);
}

CrashReport* NewCrashReport()
{
    return new (VELTO_MALLOC(kMemCrashReporter, sizeof(CrashReport))) CrashReport();
}

void DeleteCrashReport(CrashReport* report)
{
    if (report == nullptr)
        return;
    report->~CrashReport();
    VELTO_FREE(kMemCrashReporter, report);
}

template <class TransferFunction> void TransferCrashReport(CrashReport& report, TransferFunction& transfer)
{
    transfer.Transfer(report.appBuild, "app_build");
    transfer.Transfer(report.installMode, "install_mode");
    transfer.Transfer(report.installStore, "install_store");
    transfer.Transfer(report.name, "name");
    transfer.Transfer(report.version, "version");
    transfer.Transfer(report.buildGuid, "build_guid");
    transfer.TransferArray(report.buildTags, "build_tags");
    transfer.Transfer(report.clientReportId, "client_report_id");
    transfer.Transfer(report.clientTs, "client_ts");
    transfer.Transfer(report.userId, "userid");
    transfer.Transfer(report.debugDevice, "debug_device");
    transfer.Transfer(report.cpu, "cpu");
    transfer.Transfer(report.cpuCount, "cpu_count");
    transfer.Transfer(report.cpuFreq, "cpu_freq");
    transfer.Transfer(report.deviceInfoFlags, "device_info_flags");
    transfer.Transfer(report.deviceModel, "device_model");
    transfer.Transfer(report.deviceRam, "device_ram");
    transfer.Transfer(report.screenSize, "screen_size");
    transfer.Transfer(report.screenDpi, "screen_dpi");
    transfer.Transfer(report.refreshRate, "refresh_rate");
    transfer.Transfer(report.sensorFlags, "sensor_flags");
    transfer.Transfer(report.systemLanguage, "system_language");
    transfer.Transfer(report.deviceType, "device_type");
    transfer.Transfer(report.deviceVram, "device_vram");
    transfer.TransferArray(report.enabledVrDevices, "enabled_vr_devices");
    transfer.Transfer(report.gpuApi, "gpu_api");
    transfer.Transfer(report.gpuCaps, "gpu_caps");
    transfer.Transfer(report.gpuCopyTextureSupport, "gpu_copy_texture_support");
    transfer.Transfer(report.gpuDeviceId, "gpu_device_id");
    transfer.Transfer(report.gpuVendorId, "gpu_vendor_id");
    transfer.Transfer(report.gpuDriver, "gpu_driver");
    transfer.Transfer(report.gpuMaxCubemapSize, "gpu_max_cubemap_size");
    transfer.Transfer(report.gpuMaxTextureSize, "gpu_max_texture_size");
    transfer.Transfer(report.gfx, "gfx");
    transfer.Transfer(report.gpuRenderTextureSupport, "gpu_render_texture_support");
    transfer.Transfer(report.gpuShaderCaps, "gpu_shader_caps");
    transfer.Transfer(report.gpuSupportedRenderTargetCount, "gpu_supported_render_target_count");
    transfer.Transfer(report.gpuTextureFormatSupport, "gpu_texture_format_support");
    transfer.Transfer(report.gpuVendor, "gpu_vendor");
    transfer.Transfer(report.gpuVersion, "gpu_version");
    transfer.Transfer(report.isEditor, "is_editor");
    transfer.Transfer(report.isFullscreen, "is_fullscreen");
    transfer.Transfer(report.isWsarRemote, "is_wsar_remote");
    transfer.Transfer(report.isArApp, "is_ar_app");
    transfer.Transfer(report.localProjectId, "localprojectid");
    transfer.Transfer(report.osFamily, "os_family");
    transfer.Transfer(report.os, "os");
    transfer.Transfer(report.platform, "platform");
    transfer.Transfer(report.platformId, "platformid");
    transfer.Transfer(report.appId, "appid");
    transfer.Transfer(report.screenOrientation, "screen_orientation");
    transfer.Transfer(report.scriptingBackend, "scripting_backend");
    transfer.Transfer(report.sessionId, "sessionid");
    transfer.Transfer(report.sdkVer, "sdk_ver");
    transfer.Transfer(report.sdkVerFull, "sdk_ver_full");
    transfer.Transfer(report.vrDeviceName, "vr_device_name");
    transfer.Transfer(report.vrDeviceModel, "vr_device_model");
    transfer.Transfer(report.counter, "counter");
    if (report.hasManagedException)
        transfer.Transfer(report.managedException, "managed_exception");
    if (report.hasNativeCrash)
        transfer.Transfer(report.nativeCrash, "native_crash");
    transfer.TransferArray(report.logMessages, "log_messages");
    transfer.TransferArray(report.userMetadata, "user_metadata");
}

template void TransferCrashReport<JsonTransferWriter>(CrashReport& report, JsonTransferWriter& transfer);

core::string CrashReportToJson(CrashReport& report)
{
    JsonTransferWriter writer;
    TransferCrashReport(report, writer);
    core::string text(kMemCrashReporter);
    writer.OutputToString(text);
    return text;
}

void FillCrashReportFacts(CrashReport& report, uint32_t gpuApi, uint32_t gpuCaps)
{
    report.appBuild = AppDeviceInfo::GetAppVersion();
    report.installMode = AppDeviceInfo::GetInstallMode();
    report.installStore = report.installMode == "store" ? "Apple Store" : "";
    report.name = AppDeviceInfo::GetAppName();
    report.version = GetAppShortVersion();
    report.buildGuid.clear();
    if (const BuildSettings* build = GetBuildSettingsPtr())
    {
        uint8_t bytes[16];
        memcpy(bytes, build->GetBuildGUID().data, sizeof(bytes));
        report.buildGuid = CrashReportIdText(bytes);
    }
    std::vector<core::string> tags;
    if (AppDeviceInfo::GetBuildTags(tags))
        report.buildTags = tags;
    else
        report.buildTags.clear();
    report.clientTs = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    report.userId = GetCloudUserIdNow();
    report.sessionId = GetCurrentSessionId();
    report.debugDevice = IsDevelopmentBuild();
    report.cpu = AppDeviceInfo::GetCpuName();
    report.cpuCount = static_cast<int32_t>(AppDeviceInfo::GetCpuCount());
    report.cpuFreq = 0;
    report.deviceInfoFlags = AppDeviceInfo::GetDeviceFlags();
    report.deviceModel = AppDeviceInfo::GetDeviceModel();
    report.deviceRam = static_cast<int32_t>(AppDeviceInfo::GetRamMB());
    report.screenSize = AppDeviceInfo::GetScreenResolution();
    report.screenDpi = static_cast<int32_t>(AppDeviceInfo::GetDpi());
    ScreenManager* screen = GetScreenManager();
    report.refreshRate = screen != nullptr ? screen->GetCurrentResolution().refreshRate : 0;
    report.sensorFlags = AppDeviceInfo::GetSensorFlags();
    report.systemLanguage = AppDeviceInfo::GetLanguage();
    report.deviceType = 1;
    report.deviceVram = static_cast<int32_t>(AppDeviceInfo::GetVramMB());
    report.enabledVrDevices = AppDeviceInfo::GetEnabledVRDevices();
    report.gpuApi = gpuApi;
    report.gpuCaps = gpuCaps;
    report.gpuCopyTextureSupport = AppDeviceInfo::GetCopyTextureSupport();
    report.gpuDeviceId = static_cast<int32_t>(AppDeviceInfo::GetGfxDeviceId());
    report.gpuVendorId = static_cast<int32_t>(AppDeviceInfo::GetGfxVendorId());
    report.gpuDriver = AppDeviceInfo::GetGfxDriver();
    report.gpuMaxCubemapSize = static_cast<int32_t>(AppDeviceInfo::GetMaxCubemapSize());
    report.gpuMaxTextureSize = static_cast<int32_t>(AppDeviceInfo::GetMaxTextureSize());
    report.gfx = AppDeviceInfo::GetGfxName();
    report.gpuRenderTextureSupport = AppDeviceInfo::GetGfxRenderTargetSupport();
    report.gpuShaderCaps = AppDeviceInfo::GetGfxShaderLevel();
    report.gpuSupportedRenderTargetCount = static_cast<int32_t>(AppDeviceInfo::GetRenderTargetCount());
    report.gpuTextureFormatSupport = AppDeviceInfo::GetGfxTextureSupport();
    report.gpuVendor = AppDeviceInfo::GetGfxVendor();
    report.gpuVersion = AppDeviceInfo::GetGfxVersion();
    report.isEditor = false;
    report.isFullscreen = screen != nullptr && screen->IsFullScreen();
    report.isWsarRemote = AppDeviceInfo::IsHolographicRemotingEnabled() != 0;
    report.isArApp = AppDeviceInfo::IsARPluginLoaded() != 0;
    report.localProjectId = GetProductGuidText();
    report.osFamily = GetOperatingSystemFamily();
    report.os = AppDeviceInfo::GetOSVersion();
    report.platform = GetPlatformName();
    report.platformId = static_cast<uint32_t>(GetAnalyticsPlatformId());
    report.appId = GetCloudProjectId();
    report.screenOrientation = screen != nullptr ? screen->GetScreenOrientation() : 0;
    report.scriptingBackend = "KOVRUN";
    report.sdkVer = GetEngineVersionString();
    report.sdkVerFull = core::string(GetEngineVersionString()) + " (" + kEngineBranchName + ")";
    report.vrDeviceName = AppDeviceInfo::GetVRDeviceName();
    report.vrDeviceModel = AppDeviceInfo::GetVRDeviceModel();
}
