#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"

// What the platform layer tells about the device and the app bundle,
// installed at the player's start. A null entry reads as unknown (empty, 0,
// false).
struct AppDevicePlatformFacts
{
    const char* (*bundleIdentifier)() = nullptr;
    const char* (*bundleVersion)() = nullptr;
    const char* (*bundleShortVersion)() = nullptr;
    int32_t (*installMode)() = nullptr;
    const char* (*installStore)() = nullptr;
    bool (*arKitLoaded)() = nullptr;
    const char* (*deviceModel)() = nullptr;
    const char* (*deviceName)() = nullptr;
    core::string (*operatingSystem)() = nullptr;
    const char* (*processorArchitecture)() = nullptr;
    int (*processorCount)() = nullptr;
    int32_t (*physicalMemoryMB)() = nullptr;
    int32_t (*systemLanguage)() = nullptr;
    bool (*gyroscopeAvailable)() = nullptr;
    bool (*multipleTouchEnabled)() = nullptr;
    bool (*iPhoneModel)() = nullptr;
    bool (*touchPressureSupported)() = nullptr;
};
VELTO_SEAM(AppDevicePlatformFacts, GetAppDevicePlatformFacts, "")

// What analytics events and crash reports say about the app, the graphics
// hardware and a VR device. Each getter reads the engine's managers, the
// graphics caps or the VR device interface when asked and keeps nothing; each
// has a defined answer without its source (empty, 0, -1).
//
// Threads: main thread.
namespace AppDeviceInfo
{
// The bundle's identifier and "CFBundleVersion".
core::string GetAppName();
core::string GetAppVersion();
// "store", "dev_release", "adhoc", "enterprise", "editor" for the install
// modes 1 to 5, else empty.
core::string GetInstallMode();
core::string GetInstallStore();
uint8_t IsARPluginLoaded();

core::string GetDeviceModel();
core::string GetDeviceName();
core::string GetOSVersion();
core::string GetCpuName();
uint32_t GetCpuCount();
// Always 0.
uint32_t GetCpuFrequency();
uint32_t GetRamMB();
// The system language's code ("en"); empty when unknown.
core::string GetLanguage();
// The screen manager's dots per inch, truncated; 0 without a screen manager.
uint32_t GetDpi();
// "%u x %u" of the screen's and of the rendering width and height; "0 x 0"
// without a screen manager.
core::string GetScreenResolution();
core::string GetAppResolution();
// Always 0 (the key is then left out).
float GetUIScale();
// Bit sets of the sensors and the device (bit by bit in AppDeviceInfo.cpp).
uint32_t GetSensorFlags();
uint32_t GetDeviceFlags();
// The device capability bits of "gfx_flags" (one table in AppDeviceInfo.cpp).
uint32_t GetGfxFlags();

// The build settings' "m_Version"; empty without build settings.
core::string GetAppBuildVersion();
// The build settings' "buildTags"; false (and the list untouched) without
// build settings.
bool GetBuildTags(std::vector<core::string>& tags);
// The build settings' "enabledVRDevices"; empty without build settings.
std::vector<core::string> GetEnabledVRDevices();
// The player setting "isWsaHolographicRemotingEnabled" (0 or 1).
uint8_t IsHolographicRemotingEnabled();

// The active device's caps.
core::string GetGfxName();
core::string GetGfxVendor();
// The version text without a trailing separator and driver text: when the
// driver text is found at position 2 or later, the character before it and
// the driver text go.
core::string GetGfxVersion();
core::string GetGfxDriver();
uint32_t GetGfxDeviceId();
uint32_t GetGfxVendorId();
uint32_t GetVramMB();
uint32_t GetGfxShaderLevel();
// The device's renderer kind; 0 without a device.
uint32_t GetGfxApi();
// Bit sets of the sampled and the render-target formats (bit by bit in
// AppDeviceInfo.cpp).
uint32_t GetGfxTextureSupport();
uint32_t GetGfxRenderTargetSupport();
uint32_t GetMaxTextureSize();
uint32_t GetCopyTextureSupport();
uint32_t GetMaxCubemapSize();
uint32_t GetRenderTargetCount();

// The VR device's facts; "only when active" ones are read only while the
// device interface exists and reports an active device. Without one: empty
// texts, 0 for the rates, field of view, IPD and render scale, -1 for the
// aspect ratio, the stereo mode and the mirror mode, the zero vector for the
// area dimensions and the geometry lists untouched.
core::string GetVRDeviceName();
core::string GetVRDeviceModel();
float GetVRRefreshRate();
float GetVRFieldOfView();
float GetVRAspectRatio();
float GetVRUserIpd();
int32_t GetStereoRenderingMode();
int32_t GetVRMirrorMode();
float GetVRRenderScale();
void GetVRPlayAreaDimension(float (&dimension)[3]);
void GetVRTrackedAreaDimension(float (&dimension)[3]);
void GetVRPlayAreaGeometry(std::vector<float>& points);
void GetVRTrackedAreaGeometry(std::vector<float>& points);
} // namespace AppDeviceInfo

// The bundle's short version, else its version.
core::string GetAppShortVersion();
// A new analytics session id: the 64-bit city hash of a new platform UUID's
// 16 bytes with the top bit cleared, so that it stays positive as a signed
// number.
uint64_t NewAnalyticsSessionId();
// The analytics platform id: always 8.
int32_t GetAnalyticsPlatformId();
// The build settings' "isDebugBuild"; false without build settings.
bool IsDevelopmentBuild();
// The player settings' "cloudProjectId"; empty without player settings.
core::string GetCloudProjectId();
// The player settings' "productGUID" as 32 lower-case hexadecimal digits.
core::string GetProductGuidText();

// A 64-bit counter in the preference store, as its decimal text.
void SetU64Pref(const char* key, uint64_t value);
// The counter under the key, the default when the key is absent; the stored
// text is read as an unsigned decimal: leading blanks, an optional sign,
// digits up to the first non-digit; a minus sign or no digits reads 0.
uint64_t GetU64Pref(const char* key, uint64_t defaultValue);
