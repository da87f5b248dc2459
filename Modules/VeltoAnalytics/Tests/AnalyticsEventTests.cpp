/*
 * Checks the text that SerializeAnalyticsEvent and AnalyticsCommonHeader produce, down to member
 * order. Version 0 gives one flat object that begins with "type"; a higher version adds ".vN" to
 * the type and moves everything else into "msg". Parameters go into the event's own writer before
 * serialisation and come out ahead of the stamps, either flat or as one named object. The header
 * tests cover which fields are written even when empty and which appear only once set.
 */
#include <gtest/gtest.h>

#include <string>

#include "Modules/VeltoAnalytics/AnalyticsCommonHeader.h"
#include "Modules/VeltoAnalytics/AnalyticsEvent.h"

namespace
{
using namespace VeltoEngine::Analytics;

// Returns the JSON and, when typeName is given, also stores the type name the serialiser returned,
// so that a test can compare it with the "type" inside the text.
std::string Serialize(BaseAnalyticsEvent& event, uint32_t version, const char* prefix = nullptr, std::string* typeName = nullptr)
{
    core::string json;
    const core::string type = SerializeAnalyticsEvent(event, json, version, prefix);
    if (typeName != nullptr)
        *typeName = type.c_str();
    return json.c_str();
}

// Adds a string and then an integer; the expected texts repeat this order. It has to run before
// Serialize, which writes what the event holds at that moment.
void AddTwoParameters(BaseAnalyticsEventWithParam& event)
{
    event.GetParameters().Transfer(core::string("red"), "colour");
    event.GetParameters().Transfer(int32_t(3), "count");
}
} // namespace

TEST(AnalyticsEvent, TheStartOffsetIsLeftOutWhenZeroAndTheStampNever)
{
    BaseAnalyticsEvent event("appRunning", 0);
    EXPECT_EQ(Serialize(event, 0), R"({"type":"appRunning","ts":0})");
    // This stamp is larger than 32 bits can hold (4294967295), so the expected text also proves
    // that it is not cut short.
    event.SetTs(1700000000123u);
    event.SetTimeSinceStart(42);
    EXPECT_EQ(Serialize(event, 0), R"({"type":"appRunning","ts":1700000000123,"t_since_start":42})");
}

TEST(AnalyticsEvent, UnnamedParametersFollowTheTypeFlatOrInsideMsgByVersion)
{
    BaseAnalyticsEventWithParam flat("tap", 0);
    AddTwoParameters(flat);
    flat.SetTs(5);
    EXPECT_EQ(Serialize(flat, 0), R"({"type":"tap","colour":"red","count":3,"ts":5})");

    BaseAnalyticsEventWithParam nested("tap", 0);
    AddTwoParameters(nested);
    nested.SetTs(5);
    std::string type;
    // With version 1 the parameters and the stamp both move into "msg"; only "type" stays outside.
    EXPECT_EQ(Serialize(nested, 1, nullptr, &type), R"({"type":"tap.v1","msg":{"colour":"red","count":3,"ts":5}})");
    EXPECT_EQ(type, "tap.v1");
}

TEST(AnalyticsEvent, NamedParametersAreOneObjectAndAnEmptyRootWritesNone)
{
    BaseAnalyticsEventWithParam named("tap", 0);
    // The name gathers the parameters into one object, while "ts" stays beside it and not inside.
    named.SetParameterObjectName("params");
    AddTwoParameters(named);
    EXPECT_EQ(Serialize(named, 0), R"({"type":"tap","params":{"colour":"red","count":3},"ts":0})");

    BaseAnalyticsEventWithParam empty("tap", 0);
    // A name alone writes nothing: without parameters there is no empty "params" object.
    empty.SetParameterObjectName("params");
    EXPECT_EQ(Serialize(empty, 0), R"({"type":"tap","ts":0})");
}

TEST(AnalyticsEvent, AnOutsideWriterSuppliesTheParameters)
{
    JsonTransferWriter outside;
    outside.Transfer(true, "ok");
    // Built from a writer alone, the event has an empty name and no flags, yet "type" is still
    // written as an empty string.
    BaseAnalyticsEventWithParam event(outside);
    EXPECT_EQ(event.GetName(), "");
    EXPECT_EQ(event.GetDispatchFlags(), 0);
    EXPECT_EQ(Serialize(event, 0), R"({"type":"","ok":true,"ts":0})");
}

TEST(AnalyticsEvent, ACustomEventWritesItsParametersTheStampsThenItsName)
{
    // The given name is not the type, which is "custom" here; it is written last as "name". The
    // parameters land in "custom_params" without a call to SetParameterObjectName.
    UserCustomEvent withParameters("levelDone");
    AddTwoParameters(withParameters);
    withParameters.SetTimeSinceStart(7);
    std::string type;
    EXPECT_EQ(Serialize(withParameters, 1, "core", &type),
              R"({"type":"core.custom.v1","msg":{"custom_params":{"colour":"red","count":3},"ts":0,"t_since_start":7,"name":"levelDone"}})");
    EXPECT_EQ(type, "core.custom.v1");

    UserCustomEvent bare("levelDone");
    EXPECT_EQ(Serialize(bare, 0), R"({"type":"custom","ts":0,"name":"levelDone"})");
}

TEST(AnalyticsEvent, TypeNamesCarryThePrefixAndVersion)
{
    BaseAnalyticsEvent event("appStart", 1);
    std::string type;
    EXPECT_EQ(Serialize(event, 2, "core", &type), R"({"type":"core.appStart.v2","msg":{"ts":0}})");
    EXPECT_EQ(type, "core.appStart.v2");
    EXPECT_EQ(Serialize(event, 2, nullptr, &type), R"({"type":"appStart.v2","msg":{"ts":0}})");
    EXPECT_EQ(type, "appStart.v2");
    // Version 0 drops the prefix as well as the suffix: "core" is passed, but the type stays
    // "appStart".
    EXPECT_EQ(Serialize(event, 0, "core", &type), R"({"type":"appStart","ts":0})");
    EXPECT_EQ(type, "appStart");
}

TEST(AnalyticsCommonHeader, AMinimalHeaderWritesOnlyTheSixAlwaysMembers)
{
    AnalyticsCommonHeader header;
    header.appId = "app";
    header.userId = "user";
    header.sessionId = 9;
    header.platform = "IPhonePlayer";
    header.platformId = 8;
    header.sdkVersion = "1.0";
    core::string json;
    header.ToJsonString(json);
    EXPECT_STREQ(json.c_str(), R"({"appid":"app","userid":"user","sessionid":9,"platform":"IPhonePlayer","platformid":8,"sdk_ver":"1.0"})");
}

TEST(AnalyticsCommonHeader, AFullHeaderWritesEveryMemberInItsOrder)
{
    // The six members that a minimal header writes are left unset here and still appear, as empty
    // strings or 0.
    AnalyticsCommonHeader header;
    header.sessionCount = 3;
    header.debugDevice = true;
    header.cloudUserId = "cu";
    header.cloudProjectId = "cp";
    header.organizationId = "org";
    header.localProjectId = "lp";
    header.buildGuid = "bg";
    header.machineId = "m";
    header.deviceId = "d";
    header.serviceDisabled = true;
    header.sessionTags.Insert("beta");
    // Inserting the same tag twice leaves one entry, as the single "beta" in the expected text
    // shows.
    header.sessionTags.Insert("beta");
    core::string json;
    header.ToJsonString(json);
    EXPECT_STREQ(json.c_str(), R"({"appid":"","userid":"","sessionid":0,"platform":"","platformid":0,"sdk_ver":"","session_count":3,)"
                               R"("debug_device":true,"clouduserid":"cu","cloudprojectid":"cp","organizationid":"org","localprojectid":"lp",)"
                               R"("build_guid":"bg","machineid":"m","deviceid":"d","service_disabled":true,"session_tags":["beta"]})");
}

TEST(AnalyticsCommonHeader, TheSectionHoldsTheFieldsAndTheOffsetOnlyWhenNotZero)
{
    AnalyticsCommonHeader header;
    header.appId = "app";
    core::string json;
    {
        JsonTransferWriter writer;
        header.WriteSection(writer, "common", json, 0);
    }
    EXPECT_STREQ(json.c_str(), R"({"common":{"appid":"app","userid":"","sessionid":0,"platform":"","platformid":0,"sdk_ver":""}})");
    {
        // A new writer is used, but json still holds the first section. The expected text has only
        // one object, so WriteSection replaces the string and does not append to it. The offset of
        // 250 comes last, inside the section; the 0 above was left out.
        JsonTransferWriter writer;
        header.WriteSection(writer, "common", json, 250);
    }
    EXPECT_STREQ(json.c_str(),
                 R"({"common":{"appid":"app","userid":"","sessionid":0,"platform":"","platformid":0,"sdk_ver":"","t_since_start":250}})");
}
