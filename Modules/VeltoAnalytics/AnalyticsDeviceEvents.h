#pragma once

#include <cstdint>
#include <vector>

#include "Modules/VeltoAnalytics/AnalyticsEvent.h"
#include "Runtime/Utilities/CoreString.h"

// The events with fixed fields: the device information (or its advertising
// form), the hourly limit reached and resumed, and the XR device. Each writes
// the base members first, then its own.
namespace VeltoEngine::Analytics
{
// "deviceInfo": the device, the app and the graphics hardware. Construction
// gathers the summary part and its hash; GatherDetails the rest.
class DeviceInfoEvent : public BaseAnalyticsEvent
{
public:
    DeviceInfoEvent();
    // The advertising form: only the id and the tracking flag.
    DeviceInfoEvent(const char* advertisingId, bool trackingEnabled);

    void GatherDetails();
    void TransferToJson(JsonTransferWriter& writer) override;
    // XXH32 of "%s%s%s%d%d%s%s" (OS version, app version, engine version, 0,
    // debug flag, VR device name and model).
    uint32_t ComputeSummaryHash() const;

    core::string osVersion;
    core::string appVersion;
    core::string engineVersion;
    bool debugBuild = false;
    core::string vrDeviceName;
    core::string vrDeviceModel;
    std::vector<core::string> vrDevices;
    std::vector<core::string> buildTags;
    uint32_t summaryHash = 0;
    core::string model;
    core::string deviceName;
    core::string cpu;
    uint32_t cpuCount = 0;
    uint32_t cpuFrequency = 0;
    uint32_t ram = 0;
    uint32_t vram = 0;
    core::string screen;
    core::string appResolution;
    uint32_t dpi = 0;
    core::string language;
    uint32_t sensors = 0;
    uint32_t flags = 0;
    core::string appName;
    core::string installMode;
    core::string installStore;
    core::string appBuildVersion;
    bool arPluginLoaded = false;
    float uiScale = 0.0f;
    bool win8UiScaling = false;
    int32_t gfxDeviceId = 0;
    int32_t gfxVendorId = 0;
    core::string gfxName;
    core::string gfxVendor;
    core::string gfxVersion;
    core::string gfxDriver;
    uint32_t gfxShader = 0;
    uint32_t gfxApi = 0;
    uint32_t gfxTextureSupport = 0;
    uint32_t gfxRenderTargetSupport = 0;
    uint32_t gfxFlags = 0;
    int32_t maxTextureSize = 0;
    uint32_t copyTextureSupport = 0;
    int32_t maxCubemapSize = 0;
    int32_t renderTargetCount = 0;
    core::string advertisingId;
    bool advertisingTracking = false;
};

// What the analytics object remembers of the last device information.
struct DeviceInfoSummary
{
    core::string osVersion;
    core::string appVersion;
    core::string engineVersion;
    bool debugBuild = false;

    // Takes the event's summary part; when something changed and the
    // event's hash differs from the stored one, gathers the event's details
    // and answers its hash, else the stored hash.
    static uint32_t Update(DeviceInfoSummary& summary, DeviceInfoEvent& event, uint32_t storedHash, bool compareAppVersion);
};

// "eventLimitReached" ("customLimitReached"): the first drop of an hour.
class EventLimitReachedEvent : public BaseAnalyticsEvent
{
public:
    EventLimitReachedEvent(uint32_t limit, uint64_t sinceHourBeganMs, uint64_t leftInHourMs, const char* eventName, bool custom);
    void TransferToJson(JsonTransferWriter& writer) override;

    uint32_t limit;
    uint64_t sinceHourBeganMs;
    uint64_t leftInHourMs;
    core::string eventName;
};

// "eventLimitResumed" ("customLimitResumed"): the first event after an hour
// with drops.
class EventLimitResumedEvent : public BaseAnalyticsEvent
{
public:
    EventLimitResumedEvent(uint32_t droppedEvents, const char* eventName, bool custom);
    void TransferToJson(JsonTransferWriter& writer) override;

    uint32_t droppedEvents;
    core::string eventName;
};

// "xrDeviceInfo": the VR device interface's facts, each only when it holds
// something (without a device only the base members).
class XRDeviceInfoEvent : public BaseAnalyticsEvent
{
public:
    XRDeviceInfoEvent();
    void TransferToJson(JsonTransferWriter& writer) override;

    core::string deviceName;
    core::string deviceModel;
    float refreshRate = 0.0f;
    float playAreaDimension[3] = {0, 0, 0};
    float trackedAreaDimension[3] = {0, 0, 0};
    // x, y, z triples.
    std::vector<float> playAreaGeometry;
    std::vector<float> trackedAreaGeometry;
    float renderScale = 0.0f;
    float aspectRatio = -1.0f;
    float fieldOfView = 0.0f;
    float userIpd = 0.0f;
    int32_t mirrorMode = -1;
    int32_t stereoRenderingMode = -1;
};
} // namespace VeltoEngine::Analytics
