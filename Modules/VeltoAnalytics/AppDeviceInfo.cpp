/*
 * Collects the facts about app, device, graphics and VR that analytics events report, along with
 * the session id and 64-bit preference helpers. Each getter asks its source at the moment of the
 * call: a table of platform function pointers, the graphics capabilities, the screen manager, the
 * build or player settings, or the VR interface. Nothing is cached here. Sources reached through a
 * pointer may be absent, and the getters then answer a neutral value such as an empty string, 0 or
 * false, so callers need no checks of their own.
 */
#include "Modules/VeltoAnalytics/AppDeviceInfo.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Misc/BuildSettings/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"
#include "Runtime/Misc/Preferences/PlayerPrefs.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Misc/VRDevice.h"
#include "Runtime/Utilities/CityHash.h"
#include "Runtime/Utilities/Guid.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr int32_t kAnalyticsPlatformId = 8;

// Bits 1 to 9 of "gfx_tex": formats that can be sampled (bits 0 and 4 are
// always set).
constexpr int kSampledFormatBits[][2] = {{1, 101}, {2, 113}, {3, 118}, {5, 124}, {6, 136}, {7, 52}, {8, 48}, {9, 49}};
// Bits 1 to 7 of "gfx_rt": formats that can be rendered to (bit 0 always).
constexpr int kRenderFormatBits[][2] = {{1, 144}, {2, 145}, {3, 48}, {4, 52}, {5, 75}, {6, 49}, {7, 46}};
// Bit 8 of "gfx_rt": the device renders into cube maps.
constexpr uint32_t kRenderToCubemapBit = 1u << 8;

// The bits of "gfx_flags", one a device capability.
struct GfxFlagBit
{
    int bit;
    // A pointer to member, so that one loop can test every capability in the table; a new flag
    // needs only a new row.
    bool GraphicsCaps::*capability;
};
constexpr GfxFlagBit kGfxFlagBits[] = {
    {0, &GraphicsCaps::hasNativeDepthTexture}, {1, &GraphicsCaps::hasNativeShadowMap}, {2, &GraphicsCaps::hasShadows},
    {3, &GraphicsCaps::hasRenderToCubemap},    {4, &GraphicsCaps::has3DTextures},      {5, &GraphicsCaps::hasStereoRendering},
    {6, &GraphicsCaps::hasMultiSample},        {7, &GraphicsCaps::hasSRGBReadWrite},   {8, &GraphicsCaps::hasTiledGPU},
    {9, &GraphicsCaps::hasWideColor},
};

// "flags": bits 0 to 3 the build classification (1 a development build, 0
// otherwise and without build settings), bits 6, 11, 30 and 31 always set,
// bit 24 a tiled GPU, bit 25 a wide-colour display path.
constexpr uint32_t kDeviceFlagsAlwaysSet = (1u << 6) | (1u << 11) | (1u << 30) | (1u << 31);
constexpr uint32_t kDeviceFlagTiledGPU = 1u << 24;
constexpr uint32_t kDeviceFlagWideColor = 1u << 25;

// Indexed by install mode minus one, so the order must follow the platform's numbering from 1 to
// 5.
const char* const kInstallModeNames[] = {"store", "dev_release", "adhoc", "enterprise", "editor"};

// Both a missing function and a null answer become the empty string; a string must not be built
// from a null pointer.
core::string TextOf(const char* (*fact)())
{
    const char* text = fact != nullptr ? fact() : nullptr;
    return text != nullptr ? core::string(text) : core::string();
}

bool FlagOf(bool (*fact)())
{
    return fact != nullptr && fact();
}

// The VR device while it reports itself active, else null.
IVRDevice* GetActiveVRDevice()
{
    IVRDevice* device = GetVRDeviceInterface();
    return device != nullptr && device->IsActive() ? device : nullptr;
}
} // namespace

namespace AppDeviceInfo
{
core::string GetAppName()
{
    return TextOf(GetAppDevicePlatformFacts().bundleIdentifier);
}

core::string GetAppVersion()
{
    return TextOf(GetAppDevicePlatformFacts().bundleVersion);
}

core::string GetInstallMode()
{
    int32_t (*mode)() = GetAppDevicePlatformFacts().installMode;
    const int32_t value = mode != nullptr ? mode() : 0;
    // The range check guards the array: 1 reads "store", 5 reads "editor", while 0, 6 or a missing
    // function gives an empty string.
    return value >= 1 && value <= 5 ? core::string(kInstallModeNames[value - 1]) : core::string();
}

core::string GetInstallStore()
{
    return TextOf(GetAppDevicePlatformFacts().installStore);
}

uint8_t IsARPluginLoaded()
{
    return FlagOf(GetAppDevicePlatformFacts().arKitLoaded) ? 1 : 0;
}

core::string GetDeviceModel()
{
    return TextOf(GetAppDevicePlatformFacts().deviceModel);
}

core::string GetDeviceName()
{
    return TextOf(GetAppDevicePlatformFacts().deviceName);
}

core::string GetOSVersion()
{
    // This fact answers a string object, not a C string, so it cannot go through TextOf.
    core::string (*system)() = GetAppDevicePlatformFacts().operatingSystem;
    return system != nullptr ? system() : core::string();
}

core::string GetCpuName()
{
    return TextOf(GetAppDevicePlatformFacts().processorArchitecture);
}

uint32_t GetCpuCount()
{
    int (*count)() = GetAppDevicePlatformFacts().processorCount;
    const int value = count != nullptr ? count() : 0;
    // A negative count is turned into 0 before the cast, which would otherwise make it a huge
    // unsigned number.
    return value > 0 ? static_cast<uint32_t>(value) : 0u;
}

uint32_t GetCpuFrequency()
{
    return 0;
}

uint32_t GetRamMB()
{
    int32_t (*memory)() = GetAppDevicePlatformFacts().physicalMemoryMB;
    const int32_t value = memory != nullptr ? memory() : 0;
    return value > 0 ? static_cast<uint32_t>(value) : 0u;
}

core::string GetLanguage()
{
    int32_t (*language)() = GetAppDevicePlatformFacts().systemLanguage;
    // A missing function is treated as the unknown language, so the result is still whatever code
    // SystemLanguageToCode gives for that.
    return SystemLanguageToCode(language != nullptr ? language() : kSystemLanguageUnknown);
}

uint32_t GetDpi()
{
    ScreenManager* screen = GetScreenManager();
    const float dpi = screen != nullptr ? screen->GetDPI() : 0.0f;
    // The fraction is cut off, not rounded: 326.7 becomes 326. The comparison also keeps negative
    // values away from the cast, where they would be undefined.
    return dpi > 0.0f ? static_cast<uint32_t>(dpi) : 0u;
}

core::string GetScreenResolution()
{
    ScreenManager* screen = GetScreenManager();
    const ScreenResolution resolution = screen != nullptr ? screen->GetCurrentResolution() : ScreenResolution{0, 0, 0};
    // Negative sizes are raised to 0 before the unsigned cast. Without a screen manager the text
    // is "0 x 0", not empty.
    return Format("%u x %u", static_cast<unsigned>(std::max(resolution.width, 0)), static_cast<unsigned>(std::max(resolution.height, 0)));
}

core::string GetAppResolution()
{
    // Takes the screen manager's own width and height, where GetScreenResolution takes its current
    // resolution; the two texts can differ.
    ScreenManager* screen = GetScreenManager();
    const int width = screen != nullptr ? screen->GetWidth() : 0;
    const int height = screen != nullptr ? screen->GetHeight() : 0;
    return Format("%u x %u", static_cast<unsigned>(std::max(width, 0)), static_cast<unsigned>(std::max(height, 0)));
}

float GetUIScale()
{
    return 0.0f;
}

// 0 gyroscope, 1 and 2 set, 3 clear, 4 multiple touch on the engine's view,
// 5 an iPhone model, 6 touch pressure, 7 set.
uint32_t GetSensorFlags()
{
    const AppDevicePlatformFacts& facts = GetAppDevicePlatformFacts();
    // The fixed bits add up to 134 (2 + 4 + 128), the answer when no fact holds. A gyroscope and
    // multiple touch make it 134 + 1 + 16 = 151.
    uint32_t bits = (1u << 1) | (1u << 2) | (1u << 7);
    bits |= FlagOf(facts.gyroscopeAvailable) ? 1u : 0u;
    bits |= FlagOf(facts.multipleTouchEnabled) ? 1u << 4 : 0u;
    bits |= FlagOf(facts.iPhoneModel) ? 1u << 5 : 0u;
    bits |= FlagOf(facts.touchPressureSupported) ? 1u << 6 : 0u;
    return bits;
}

uint32_t GetDeviceFlags()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The fixed bits alone are 0xC0000840. A development build makes that 0xC0000841, and a tiled
    // GPU as well 0xC1000841. Bit 31 is in use, so the value must stay unsigned.
    uint32_t bits = kDeviceFlagsAlwaysSet | (IsDevelopmentBuild() ? 1u : 0u);
    bits |= caps.hasTiledGPU ? kDeviceFlagTiledGPU : 0u;
    bits |= caps.hasWideColor ? kDeviceFlagWideColor : 0u;
    return bits;
}

uint32_t GetGfxFlags()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    uint32_t bits = 0;
    // A device with only a native depth texture (bit 0) and 3D textures (bit 4) gives 1 + 16 = 17.
    for (const GfxFlagBit& flag : kGfxFlagBits)
        bits |= caps.*flag.capability ? 1u << flag.bit : 0u;
    return bits;
}

core::string GetAppBuildVersion()
{
    const BuildSettings* settings = GetBuildSettings();
    return settings != nullptr ? settings->GetVersion() : core::string();
}

// False means there were no build settings, and `tags` is left as it was. With settings the old
// content is replaced and the answer is true, even for an empty list.
bool GetBuildTags(std::vector<core::string>& tags)
{
    const BuildSettings* settings = GetBuildSettings();
    if (settings == nullptr)
        return false;
    tags = settings->GetBuildTags();
    return true;
}

std::vector<core::string> GetEnabledVRDevices()
{
    const BuildSettings* settings = GetBuildSettings();
    return settings != nullptr ? settings->GetEnabledVRDevices() : std::vector<core::string>();
}

uint8_t IsHolographicRemotingEnabled()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->GetIsWsaHolographicRemotingEnabled() ? 1 : 0;
}

core::string GetGfxName()
{
    return GetGraphicsCaps().rendererString;
}

core::string GetGfxVendor()
{
    return GetGraphicsCaps().vendorString;
}

// Answers the version text with the driver version cut out, since GetGfxDriver reports that part
// separately.
core::string GetGfxVersion()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    core::string version = caps.versionString;
    const core::string& driver = caps.driverVersionString;
    if (driver.empty())
        return version;
    const size_t at = version.find(driver);
    // The character before the driver text goes too, hence one position earlier and one character
    // more. Version "Metal 3 7.1" with driver "7.1" matches at 8, so four characters from 7 are
    // erased and "Metal 3" remains. A match at 0 would make at - 1 wrap around, and one at 1 would
    // leave nothing in front; both keep the text whole.
    if (at != core::string::npos && at >= 2)
        version.erase(at - 1, driver.size() + 1);
    return version;
}

core::string GetGfxDriver()
{
    return GetGraphicsCaps().driverVersionString;
}

uint32_t GetGfxDeviceId()
{
    return static_cast<uint32_t>(GetGraphicsCaps().rendererID);
}

uint32_t GetGfxVendorId()
{
    return static_cast<uint32_t>(GetGraphicsCaps().vendorID);
}

uint32_t GetVramMB()
{
    const float megabytes = GetGraphicsCaps().videoMemoryMB;
    // Whole megabytes, cut off: 1536.8 becomes 1536, and zero or less becomes 0.
    return megabytes > 0.0f ? static_cast<uint32_t>(megabytes) : 0u;
}

uint32_t GetGfxShaderLevel()
{
    return static_cast<uint32_t>(GetGraphicsShaderLevel());
}

uint32_t GetGfxApi()
{
    // The device is only fetched once it is known to exist; until then the answer is 0, so a call
    // before graphics start reports no API.
    return HasGfxDevice() ? static_cast<uint32_t>(GetGfxDevice().GetRenderer()) : 0u;
}

uint32_t GetGfxTextureSupport()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    uint32_t bits = 1u | (1u << 4);
    // Each row holds the bit and then the number of a GraphicsFormat value. The numbers are cast
    // unchecked, so renumbering that enum would silently change what is asked. Starting from 17,
    // support for formats 101 (bit 1) and 124 (bit 5) gives 17 + 2 + 32 = 51.
    for (const auto& [bit, format] : kSampledFormatBits)
        if (caps.IsFormatSupported(static_cast<GraphicsFormat>(format), kUsageSample))
            bits |= 1u << bit;
    return bits;
}

uint32_t GetGfxRenderTargetSupport()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    uint32_t bits = 1u;
    // Same row layout as for sampling, but asked for rendering. Formats 144 (bit 1) and 48 (bit 3)
    // plus cube map rendering give 1 + 2 + 8 + 256 = 267.
    for (const auto& [bit, format] : kRenderFormatBits)
        if (caps.IsFormatSupported(static_cast<GraphicsFormat>(format), kUsageRender))
            bits |= 1u << bit;
    if (caps.hasRenderToCubemap)
        bits |= kRenderToCubemapBit;
    return bits;
}

uint32_t GetMaxTextureSize()
{
    return static_cast<uint32_t>(GetGraphicsCaps().maxTextureSize);
}

uint32_t GetCopyTextureSupport()
{
    return GetGraphicsCaps().copyTextureSupport;
}

uint32_t GetMaxCubemapSize()
{
    return static_cast<uint32_t>(GetGraphicsCaps().maxCubeMapSize);
}

uint32_t GetRenderTargetCount()
{
    return static_cast<uint32_t>(GetGraphicsCaps().maxMRTs);
}

// The device interface has no queries for the name, the model, the aspect
// ratio, the stereo and mirror modes, the render scale and the play areas:
// those read as without a device.
core::string GetVRDeviceName()
{
    return core::string();
}

core::string GetVRDeviceModel()
{
    return core::string();
}

float GetVRRefreshRate()
{
    // An inactive device counts as none, so the rate is 0 until the device reports itself active.
    IVRDevice* device = GetActiveVRDevice();
    return device != nullptr ? device->GetDisplayRefreshRate() : 0.0f;
}

float GetVRFieldOfView()
{
    // Asks the interface directly, so a device that is present but not active still answers here,
    // unlike for the refresh rate and the eye separation.
    IVRDevice* device = GetVRDeviceInterface();
    return device != nullptr ? device->GetFieldOfView() : 0.0f;
}

float GetVRAspectRatio()
{
    // The same value XRDeviceInfoEvent starts its aspect ratio with; 0 would differ from that
    // default.
    return -1.0f;
}

float GetVRUserIpd()
{
    IVRDevice* device = GetActiveVRDevice();
    return device != nullptr ? device->GetEyeSeparation() : 0.0f;
}

int32_t GetStereoRenderingMode()
{
    return -1;
}

int32_t GetVRMirrorMode()
{
    return -1;
}

float GetVRRenderScale()
{
    return 0.0f;
}

// The reference to an array of exactly three floats lets the compiler reject a buffer of another
// size.
void GetVRPlayAreaDimension(float (&dimension)[3])
{
    dimension[0] = dimension[1] = dimension[2] = 0.0f;
}

void GetVRTrackedAreaDimension(float (&dimension)[3])
{
    dimension[0] = dimension[1] = dimension[2] = 0.0f;
}

// Adds no points and does not clear the vector, so the caller should pass an empty one.
void GetVRPlayAreaGeometry(std::vector<float>& points)
{
    (void)points;
}

void GetVRTrackedAreaGeometry(std::vector<float>& points)
{
    (void)points;
}
} // namespace AppDeviceInfo

core::string GetAppShortVersion()
{
    return TextOf(GetAppDevicePlatformFacts().bundleShortVersion);
}

// Hashes 16 fresh UUID bytes down to 64 bits and clears the top bit, so the id also fits a signed
// 64-bit integer: a hash of 0x8000000000000005 becomes 5.
uint64_t NewAnalyticsSessionId()
{
    uint8_t uuid[16];
    CreatePlatformUUIDBytes(uuid);
    return ComputeCityHash64(uuid, sizeof(uuid)) & ~(uint64_t(1) << 63);
}

int32_t GetAnalyticsPlatformId()
{
    return kAnalyticsPlatformId;
}

// Without build settings the build counts as not a development one. GetDeviceFlags puts this
// answer in bit 0.
bool IsDevelopmentBuild()
{
    const BuildSettings* settings = GetBuildSettings();
    return settings != nullptr && settings->GetIsDebugBuild();
}

core::string GetCloudProjectId()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr ? settings->GetCloudProjectId() : core::string();
}

core::string GetProductGuidText()
{
    const PlayerSettings* settings = GetPlayerSettings();
    // Without player settings a default GUID goes through the same formatting. The local copy
    // keeps the bytes alive while they are read.
    const GUID guid = settings != nullptr ? settings->GetProductGUID() : GUID();
    return GUIDToString(reinterpret_cast<const uint8_t*>(guid.data));
}

// Stored as decimal text, which holds all 64 bits; GetU64Pref parses it back.
void SetU64Pref(const char* key, uint64_t value)
{
    PlayerPrefs::SetString(key, std::to_string(value).c_str());
}

// Reads a number leniently: " +42x" gives 42, while "-5" and "abc" give 0 and not the default. The
// default is passed as text and goes through the same parser.
uint64_t GetU64Pref(const char* key, uint64_t defaultValue)
{
    const core::string text = PlayerPrefs::GetString(key, std::to_string(defaultValue).c_str());
    const char* c = text.c_str();
    while (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r' || *c == '\f' || *c == '\v')
        ++c;
    if (*c == '-')
        return 0;
    if (*c == '+')
        ++c;
    // Digits up to the first other character; a count past 64 bits stays at
    // the largest.
    uint64_t value = 0;
    for (; *c >= '0' && *c <= '9'; ++c)
    {
        const uint64_t digit = static_cast<uint64_t>(*c - '0');
        // The test comes before the multiplication, which could wrap. After 1844674407370955161 a
        // digit 5 still fits and gives exactly UINT64_MAX, while a 6 exceeds the bound and is held
        // there. Once at the largest value, further digits leave it unchanged.
        value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
    }
    return value;
}
