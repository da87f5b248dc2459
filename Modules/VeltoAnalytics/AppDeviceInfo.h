#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Utilities/CoreString.h"

// What analytics events and crash reports say about the app, the graphics
// hardware and a VR device. Each getter reads the engine's managers, the
// graphics caps or the VR device interface when asked and keeps nothing; each
// has a defined answer without its source (empty, 0, -1).
//
// Threads: main thread.
namespace AppDeviceInfo
{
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
// The counter under the key, the default when the key is absent; a stored
// text that starts with no decimal digit reads 0.
uint64_t GetU64Pref(const char* key, uint64_t defaultValue);
