/*
 * Checks the report record and its JSON text directly, without a reporter or a server. The record
 * tests fill a CrashReport by hand, turn it into text with CrashReportToJson and compare the
 * parsed list of top-level keys as well as exact pieces of the raw text, because spacing and
 * escapes are lost once the text is parsed. Two more tests pin the digits of the report id and the
 * cutting of long texts. The last one, on the platform fixture, fills the same report twice,
 * before and after the analytics session service exists.
 */
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Modules/CrashReporting/CrashReport.h"
#include "Modules/CrashReporting/Tests/CrashReportTestSupport.h"
#include "Modules/VeltoAnalytics/CoreStats/AnalyticsSessionService.h"
#include "Runtime/Misc/Preferences/PlayerPrefs.h"

namespace
{
// Returns the top-level names in the order they stand in the text, which rapidjson keeps. Text
// that does not parse to an object gives an empty list, so the caller's comparison fails instead
// of rapidjson asserting on a member access.
std::vector<std::string> KeysOf(const std::string& json)
{
    rapidjson::Document document;
    document.Parse(json.c_str());
    std::vector<std::string> keys;
    if (!document.IsObject())
        return keys;
    for (auto member = document.MemberBegin(); member != document.MemberEnd(); ++member)
        keys.emplace_back(member->name.GetString());
    return keys;
}

// The keys up to and including "counter", in the order they are written. Each test appends what
// follows for its own record, such as "managed_exception" before the two lists. The vectors are
// compared element by element, so a key added to the writer has to be added here at the same
// position.
const std::vector<std::string> kTableKeys = {
    "app_build", "install_mode", "install_store", "name", "version", "build_guid", "build_tags", "client_report_id", "client_ts", "userid",
    "debug_device", "cpu", "cpu_count", "cpu_freq", "device_info_flags", "device_model", "device_ram", "screen_size", "screen_dpi",
    "refresh_rate", "sensor_flags", "system_language", "device_type", "device_vram", "enabled_vr_devices", "gpu_api", "gpu_caps",
    "gpu_copy_texture_support", "gpu_device_id", "gpu_vendor_id", "gpu_driver", "gpu_max_cubemap_size", "gpu_max_texture_size", "gfx",
    "gpu_render_texture_support", "gpu_shader_caps", "gpu_supported_render_target_count", "gpu_texture_format_support", "gpu_vendor",
    "gpu_version", "is_editor", "is_fullscreen", "is_wsar_remote", "is_ar_app", "localprojectid", "os_family", "os", "platform", "platformid",
    "appid", "screen_orientation", "scripting_backend", "sessionid", "sdk_ver", "sdk_ver_full", "vr_device_name", "vr_device_model", "counter"};
} // namespace

TEST(CrashReportTest, ANewRecordWritesEveryKeyInTableOrderCompactWithEmptyListsAndCounterOne)
{
    CrashReport report;
    const std::string json = CrashReportToJson(report).c_str();
    std::vector<std::string> expected = kTableKeys;
    expected.push_back("log_messages");
    expected.push_back("user_metadata");
    EXPECT_EQ(KeysOf(json), expected);
    EXPECT_EQ(json.find('\n'), std::string::npos);
    // The search covers values as well as separators, so it also relies on no value of a new
    // record holding a colon followed by a space.
    EXPECT_EQ(json.find(": "), std::string::npos);
    EXPECT_NE(json.find("\"counter\":1,"), std::string::npos);
    EXPECT_NE(json.find("\"log_messages\":[],\"user_metadata\":[]}"), std::string::npos) << json;
    EXPECT_NE(json.find("\"build_tags\":[]"), std::string::npos);
    EXPECT_EQ(json.find("managed_exception"), std::string::npos);
    EXPECT_EQ(json.find("native_crash"), std::string::npos);

    // 16 bytes at two lowercase digits each make 32 characters. The temporary record below shows
    // that each construction draws its own id.
    ASSERT_EQ(report.clientReportId.size(), 32u);
    EXPECT_EQ(std::string(report.clientReportId.c_str()).find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(CrashReport().clientReportId, report.clientReportId);
}

TEST(CrashReportTest, TheIdTextIsFourLittleEndianWordsMostSignificantDigitFirst)
{
    // Each group of four bytes is read as one little-endian word and printed with leading zeros:
    // 01 02 03 04 becomes 04030201, and 00 00 00 80 becomes 80000000. Printing the bytes in array
    // order would give 01020304 for the first group.
    const uint8_t bytes[16] = {0x01, 0x02, 0x03, 0x04, 0xA0, 0xB0, 0xC0, 0xD0, 0, 0, 0, 0x80, 0xFF, 0xEE, 0xDD, 0xCC};
    EXPECT_EQ(CrashReportIdText(bytes), "04030201d0c0b0a080000000ccddeeff");
}

TEST(CrashReportTest, AnExceptionRecordHasNoNativeCrashKeyAndItsNestedRecordsInOrder)
{
    CrashReport report;
    report.hasManagedException = true;
    report.managedException.type = "InvalidOperationException";
    report.managedException.message = "bad \"state\"";
    report.managedException.stackTrace = "at A ()\n";
    CrashReportLogEntry entry;
    entry.message = "loaded";
    entry.ts = 1700000000123ull;
    entry.frame = 7;
    entry.type = 3;
    report.logMessages.push_back(entry);
    CrashReportMetadata pair;
    pair.key = "k";
    pair.value = "v";
    report.userMetadata.push_back(pair);

    const std::string json = CrashReportToJson(report).c_str();
    std::vector<std::string> expected = kTableKeys;
    // The exception goes between "counter" and the two lists, not at the end.
    expected.insert(expected.end(), {"managed_exception", "log_messages", "user_metadata"});
    EXPECT_EQ(KeysOf(json), expected);
    // The quotes in the message and the line break ending the stack trace must come out as
    // two-character escapes, so the report stays on one line.
    EXPECT_NE(json.find("\"managed_exception\":{\"type\":\"InvalidOperationException\",\"message\":\"bad \\\"state\\\"\",\"stack_trace\":\"at A ()\\n\"}"),
              std::string::npos)
        << json;
    // The time needs more than 32 bits, so a narrower field or a floating-point form would show up
    // in this text.
    EXPECT_NE(json.find("\"log_messages\":[{\"message\":\"loaded\",\"ts\":1700000000123,\"frame\":7,\"type\":3}]"), std::string::npos);
    EXPECT_NE(json.find("\"user_metadata\":[{\"key\":\"k\",\"value\":\"v\"}]"), std::string::npos);
}

TEST(CrashReportTest, ANativeCrashWritesItsThreadsAndFramesInOrder)
{
    CrashReport report;
    report.hasNativeCrash = true;
    report.nativeCrash.signalName = "SIGSEGV";
    report.nativeCrash.signalCode = "SEGV_MAPERR";
    report.nativeCrash.signalAddress = 16;
    CrashReportThread thread;
    thread.number = 0;
    thread.crashed = true;
    CrashReportFrame frame;
    frame.imageName = "Unknown";
    // Written in decimal in the JSON, so the expected text below has 4660.
    frame.absolutePc = 0x1234;
    thread.frames.push_back(frame);
    report.nativeCrash.threads.push_back(thread);

    const std::string json = CrashReportToJson(report).c_str();
    EXPECT_EQ(json.find("managed_exception"), std::string::npos);
    // One unbroken piece from the counter to the log list fixes the place of "native_crash" and
    // shows that empty names, zero addresses and false flags are written too, not left out.
    EXPECT_NE(json.find("\"counter\":1,\"native_crash\":{\"signal_name\":\"SIGSEGV\",\"signal_code\":\"SEGV_MAPERR\",\"signal_address\":16,"
                        "\"signal_pc\":0,\"threads\":[{\"number\":0,\"name\":\"\",\"crashed\":true,\"frames\":[{\"image_uuid\":\"\","
                        "\"image_name\":\"Unknown\",\"image_base_address\":0,\"pdb_name\":\"\",\"is_user_image\":false,\"absolute_pc\":4660,"
                        "\"relative_pc\":0,\"managed\":false,\"managed_frame_desc\":\"\"}]}]},\"log_messages\":[]"),
              std::string::npos)
        << json;
}

TEST(CrashReportTest, LongTextsAreCutAtTheLastWholeCharacterWithinTheLimit)
{
    const std::string ascii(3000, 'a');
    // The limit counts bytes, and these results put it at 1,024.
    EXPECT_EQ(CrashReportCutText(ascii.c_str(), kCrashReportMaxMessageBytes), std::string(1024, 'a'));
    // "é" (two bytes) at bytes 1,023 and 1,024: the limit splits it.
    const std::string split = std::string(1023, 'a') + "\xC3\xA9" + "tail";
    // Cutting at 1,024 would leave the lone byte C3, which is not valid UTF-8, so the cut moves
    // back to 1,023.
    EXPECT_EQ(CrashReportCutText(split.c_str(), kCrashReportMaxMessageBytes), std::string(1023, 'a'));
    // A four-byte character ending at byte 1,024 stays whole.
    const std::string whole = std::string(1020, 'a') + "\xF0\x9F\x98\x80" + "tail";
    // 1,020 and 4 bytes fill the limit exactly, so only "tail" is dropped.
    EXPECT_EQ(CrashReportCutText(whole.c_str(), kCrashReportMaxMessageBytes), std::string(1020, 'a') + "\xF0\x9F\x98\x80");
    const std::string within = std::string(1022, 'a') + "\xC3\xA9";
    // Exactly 1,024 bytes with nothing after them: the text comes back unchanged, although its
    // last byte belongs to a longer character.
    EXPECT_EQ(CrashReportCutText(within.c_str(), kCrashReportMaxMessageBytes), within);
    // A null text is allowed and gives an empty one.
    EXPECT_EQ(CrashReportCutText(nullptr, 4), "");
}

namespace
{
using CrashReportSessionTest = ios::test::PlatformTest;

TEST_F(CrashReportSessionTest, TheReportCarriesTheInstallsUserIdAlwaysAndTheSessionIdOnceThereIsAService)
{
    crashtest::ReportPtr report(NewCrashReport());
    FillCrashReportFacts(*report, 0, 0);
    // Copied, because the second fill below writes into the same report. The id is also found in
    // the preferences, so it belongs to the install and not to the report.
    const core::string userId = report->userId;
    EXPECT_EQ(userId.size(), 32u);
    EXPECT_EQ(PlayerPrefs::GetString(kAnalyticsCloudUserIdKey, ""), userId);
    EXPECT_EQ(report->sessionId, 0u);

    InitializeAnalyticsSessionService();
    AnalyticsSessionService& service = *GetAnalyticsSessionService();
    // The session is started before the second fill, so the id compared below is that of a running
    // session, and it must not be zero.
    service.SetSessionState(kAnalyticsSessionStarted, kAnalyticsSessionReasonSceneLoaded);
    FillCrashReportFacts(*report, 0, 0);
    EXPECT_EQ(report->userId, userId);
    EXPECT_EQ(service.GetCloudUserId(), userId);
    EXPECT_EQ(report->sessionId, service.GetSessionId());
    EXPECT_NE(report->sessionId, 0u);
    // The service is global. Left in place, it would still be there for a later test that expects
    // a zero session id. The checks above are EXPECT, which do not leave the test, so this line is
    // reached even when one fails.
    CleanupAnalyticsSessionService();
}
} // namespace
