/*
 * Checks the exact JSON, names and dispatch flags of the device, limit and XR events, and the rule
 * that decides when device details are gathered again. Most tests fill an event through its
 * constructor or its public members, pass it to a helper that runs TransferToJson on a fresh
 * writer, and compare the text. Member order and the absence of unset members are therefore part
 * of what is checked, so a new or moved member changes the expected strings. Every test builds its
 * own events, and none depends on another having run.
 */
#include <gtest/gtest.h>

#include <string>

#include "Modules/VeltoAnalytics/AnalyticsDeviceEvents.h"
#include "Runtime/Utilities/xxHash.h"

namespace
{
using namespace VeltoEngine::Analytics;

// The event's members, without the type.
std::string Json(BaseAnalyticsEvent& event)
{
    JsonTransferWriter writer;
    event.TransferToJson(writer);
    core::string text;
    writer.OutputToString(text);
    return text.c_str();
}

TEST(AnalyticsDeviceEvents, TheAdvertisingFormWritesOnlyTheStampsTheIdAndTheFlag)
{
    DeviceInfoEvent event("ads-1", true);
    event.SetTs(5);
    EXPECT_EQ(Json(event), R"({"ts":5,"adsid":"ads-1","ads_tracking":true})");
    // The same event is written a second time: a non-zero offset now appears between the stamp and
    // the id.
    event.SetTimeSinceStart(9);
    EXPECT_EQ(Json(event), R"({"ts":5,"t_since_start":9,"adsid":"ads-1","ads_tracking":true})");
    EXPECT_EQ(event.summaryHash, 0u);
    EXPECT_EQ(event.GetName(), "deviceInfo");
    EXPECT_EQ(event.GetDispatchFlags(), 2);
}

TEST(AnalyticsDeviceEvents, WithoutAVRDeviceTheOptionalMembersAreLeftOut)
{
    DeviceInfoEvent event;
    event.GatherDetails();
    const std::string json = Json(event);
    // The quotes belong to the searched keys, so a key cannot match as part of a longer one.
    for (const char* key : {"\"vr_device_name\"", "\"vr_device_model\"", "\"vr_devices\"", "\"ui_scale\"", "\"win8_ui_scaling\"",
                            "\"ar_plugin_loaded\"", "\"adsid\""})
        EXPECT_EQ(json.find(key), std::string::npos) << key;
    // rfind with position 0 can match only at the start, so this is a "begins with" test; it also
    // shows that a stamp of 0 is still written.
    EXPECT_EQ(json.rfind(R"({"ts":0,"os_ver":)", 0), 0u) << json;
    EXPECT_NE(json.find(R"("device_info_hash":)"), std::string::npos);
    EXPECT_NE(json.find(R"("render_target_count":)"), std::string::npos);
    EXPECT_TRUE(event.vrDevices.empty());
}

TEST(AnalyticsDeviceEvents, TheSummaryMembersAreWrittenInTheirOrderWithTheirHash)
{
    DeviceInfoEvent event;
    event.osVersion = "iOS 17.1";
    event.appVersion = "2.0";
    event.engineVersion = "5.0.0f1";
    event.debugBuild = true;
    event.vrDeviceName = "dev";
    // An empty model is left out: in the expected text "vr_devices" directly follows
    // "vr_device_name".
    event.vrDeviceModel = "";
    event.vrDevices = {core::string("cardboard")};
    event.arPluginLoaded = true;
    event.uiScale = 1.5f;
    // The hash is a stored member, so it is computed here only after the members it covers are
    // set.
    event.summaryHash = event.ComputeSummaryHash();
    // The hashed text has no separators: "iOS 17.1", "2.0" and "5.0.0f1" run together, then "01"
    // and the device name "dev". The engine version counts here although the JSON head below lacks
    // it, while "cardboard" does not count.
    const std::string text = "iOS 17.12.05.0.0f101dev";
    EXPECT_EQ(event.summaryHash, ComputeXXHash32(text.data(), text.size(), 0x8F37154Bu));
    const std::string json = Json(event);
    const std::string head = R"({"ts":0,"os_ver":"iOS 17.1","app_ver":"2.0","debug_build":true,"vr_device_name":"dev","vr_devices":["cardboard"],)"
                             R"("ar_plugin_loaded":true,"device_info_hash":)" +
                             std::to_string(event.summaryHash) + R"(,"model":)";
    EXPECT_EQ(json.rfind(head, 0), 0u) << json;
    EXPECT_NE(json.find(R"("app_build_ver":"","ui_scale":1.5,"gfx_device_id":)"), std::string::npos) << json;
}

TEST(AnalyticsDeviceEvents, AnUnchangedSummaryKeepsTheStoredHashAndLeavesTheDetailsEmpty)
{
    DeviceInfoEvent event;
    DeviceInfoSummary summary{event.osVersion, event.appVersion, event.engineVersion, event.debugBuild};
    // The summary equals the event, so the stored 77 comes back as it is; the empty screen shows
    // that no details were gathered.
    EXPECT_EQ(DeviceInfoSummary::Update(summary, event, 77u, true), 77u);
    EXPECT_TRUE(event.screen.empty());
    EXPECT_TRUE(event.appResolution.empty());

    // The app version counts only when asked to.
    summary.appVersion = "other";
    EXPECT_EQ(DeviceInfoSummary::Update(summary, event, 77u, false), 77u);
    EXPECT_TRUE(event.screen.empty());

    // The summary now differs, but the stored hash passed in is the event's own, so the details
    // still stay empty.
    summary.engineVersion = "older";
    EXPECT_EQ(DeviceInfoSummary::Update(summary, event, event.summaryHash, true), event.summaryHash);
    EXPECT_TRUE(event.screen.empty());

    // Set again because Update can copy the event's values into the summary, as the last check
    // shows. With a difference and a stored hash of 77, the event's hash is returned and screen is
    // filled.
    summary.engineVersion = "older";
    EXPECT_EQ(DeviceInfoSummary::Update(summary, event, 77u, true), event.summaryHash);
    EXPECT_EQ(event.screen, "0 x 0");
    EXPECT_EQ(summary.engineVersion, event.engineVersion);
}

TEST(AnalyticsDeviceEvents, LimitEventsCarryTheirTimesAndANameOnlyWhenGiven)
{
    // The third argument is 3600000 - 600000 = 3000000, written as "limit_reached_in_msec". The
    // last argument only switches the event's name to the custom form.
    EventLimitReachedEvent reached(100, 600000, 3600000 - 600000, "tap", false);
    EXPECT_EQ(reached.GetName(), "eventLimitReached");
    EXPECT_EQ(Json(reached), R"({"ts":0,"limit":100,"time_remaining_in_msec":600000,"limit_reached_in_msec":3000000,"name":"tap"})");
    EventLimitReachedEvent custom(5, 1, 2, "", true);
    EXPECT_EQ(custom.GetName(), "customLimitReached");
    EXPECT_EQ(Json(custom), R"({"ts":0,"limit":5,"time_remaining_in_msec":1,"limit_reached_in_msec":2})");

    EventLimitResumedEvent resumed(12, "tap", false);
    EXPECT_EQ(resumed.GetName(), "eventLimitResumed");
    EXPECT_EQ(resumed.GetDispatchFlags(), 0);
    EXPECT_EQ(Json(resumed), R"({"ts":0,"dropped_events":12,"name":"tap"})");
    // A null name is treated like an empty one and left out, while a count of 0 dropped events is
    // still written.
    EventLimitResumedEvent unnamed(0, nullptr, true);
    EXPECT_EQ(unnamed.GetName(), "customLimitResumed");
    EXPECT_EQ(Json(unnamed), R"({"ts":0,"dropped_events":0})");
}

TEST(AnalyticsDeviceEvents, XRMembersAreWrittenOnlyWhenTheyHoldSomething)
{
    XRDeviceInfoEvent none;
    EXPECT_EQ(none.GetName(), "xrDeviceInfo");
    EXPECT_EQ(none.GetDispatchFlags(), 2);
    EXPECT_EQ(Json(none), R"({"ts":0})");

    XRDeviceInfoEvent event;
    // Zero counts as a held value for the aspect ratio and is written; the -1 set further down
    // leaves it out.
    event.aspectRatio = 0.0f;
    // The flat list is read in threes: 1, 0, 2 and 3, 0, 4 become two points.
    event.playAreaGeometry = {1, 0, 2, 3, 0, 4};
    EXPECT_EQ(Json(event), R"({"ts":0,"vr_play_area_geometry":[{"x":1.0,"y":0.0,"z":2.0},{"x":3.0,"y":0.0,"z":4.0}],"vr_aspectratio":0.0})");

    event.deviceName = "hmd";
    event.refreshRate = 90.0f;
    // One non-zero component is enough for all three to be written.
    event.trackedAreaDimension[0] = 2.0f;
    event.mirrorMode = 0;
    event.stereoRenderingMode = 1;
    event.playAreaGeometry.clear();
    event.aspectRatio = -1.0f;
    EXPECT_EQ(Json(event), R"({"ts":0,"xr_device_name":"hmd","vr_refresh_rate":90.0,"vr_tracked_area_dimension":{"x":2.0,"y":0.0,"z":0.0},)"
                           R"("vr_device_mirror_mode":0,"stereo_rendering_mode":1})");
}
} // namespace
