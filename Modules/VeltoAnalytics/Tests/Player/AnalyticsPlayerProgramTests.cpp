#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Modules/VeltoAnalytics/Tests/AnalyticsTestServer.h"
#include "Shell/Tests/LoopbackServerSupport.h"
#include "Shell/Tests/PlayerProgramSupport.h"

using analytics_tests::AnalyticsTestServer;
using analytics_tests::PostedBatch;
using analytics_tests::SplitEventsBody;
using loopback::ReceivedRequest;
using player_tests::ProgramRun;
using player_tests::RunProgram;

namespace
{
const char* const kProjectId = "project-7";

// One event as the events endpoint received it, with the session header of
// its request.
struct ReceivedEvent
{
    std::string type;
    rapidjson::Document event;
    rapidjson::Document header;
};

std::vector<ReceivedEvent> ReceivedEvents(const AnalyticsTestServer& server)
{
    std::vector<ReceivedEvent> events;
    for (const analytics_tests::EventPost& post : server.EventPosts())
    {
        const PostedBatch batch = SplitEventsBody(post.request.body);
        for (const std::string& text : batch.events)
        {
            ReceivedEvent received;
            received.event.Parse(text.c_str());
            received.header.Parse(batch.header.c_str());
            if (received.event.IsObject() && received.event.HasMember("type") && received.event["type"].IsString())
                received.type = received.event["type"].GetString();
            events.push_back(std::move(received));
        }
    }
    return events;
}

// The events of one kind ("appStart" is sent as "analytics.appStart.v1").
std::vector<const ReceivedEvent*> EventsNamed(const std::vector<ReceivedEvent>& events, const std::string& name)
{
    std::vector<const ReceivedEvent*> found;
    for (const ReceivedEvent& event : events)
        if (event.type == "analytics." + name + ".v1")
            found.push_back(&event);
    return found;
}

std::string Types(const std::vector<ReceivedEvent>& events)
{
    std::string list;
    for (const ReceivedEvent& event : events)
        list += (list.empty() ? "" : ", ") + event.type;
    return list;
}

uint64_t HeaderNumber(const ReceivedEvent& event, const char* name)
{
    if (!event.header.IsObject() || !event.header.HasMember(name) || !event.header[name].IsUint64())
        return 0;
    return event.header[name].GetUint64();
}

// The player on a made Data folder whose cloud service settings name the
// endpoints of a loopback server that the test starts.
class AnalyticsPlayerProgramTest : public player_tests::PlayerProgramTest
{
protected:
    // The cube folder with the cloud service settings given (merged into
    // its described managers).
    void MakeData(const std::string& managers)
    {
        rapidjson::Document description;
        description.Parse(player_tests::ReadWholeFile(VELTO_CUBE_SCENE_DESCRIPTION).c_str());
        ASSERT_TRUE(description.IsObject());
        rapidjson::Document overrides(&description.GetAllocator());
        overrides.Parse(managers.c_str());
        ASSERT_TRUE(overrides.IsObject()) << managers;
        rapidjson::Value& made = description["managers"];
        for (auto member = overrides.MemberBegin(); member != overrides.MemberEnd(); ++member)
            made.AddMember(rapidjson::Value(member->name, description.GetAllocator()), rapidjson::Value(member->value, description.GetAllocator()),
                           description.GetAllocator());
        rapidjson::StringBuffer text;
        rapidjson::Writer<rapidjson::StringBuffer> writer(text);
        description.Accept(writer);
        const std::string path = WriteFile("analytics.json", text.GetString());
        const ProgramRun run = RunProgram(VELTO_BUNDLE_MAKER_PROGRAM, "--out '" + m_Data + "' --description '" + path + "' --force", m_Root);
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }

    // Analytics on, sending to the server; test mode as given (a headless
    // run is no interactive session: without test mode it sends nothing).
    std::string AnalyticsSettings(bool testMode) const
    {
        return std::string(R"({"VeltoConnectSettings": {"m_Enabled": true, "m_TestMode": )") + (testMode ? "true" : "false") +
               R"(, "m_ConfigUrl": ")" + m_Server.ConfigUrl() + R"(", "m_EventUrl": ")" + m_Server.EventsUrl() +
               R"(", "VeltoAnalyticsSettings": {"m_Enabled": true}}, "PlayerSettings": {"cloudProjectId": ")" + kProjectId + R"("}})";
    }

    // The rendering API of the build settings: its frames take the time of
    // drawing, so that the configuration comes back within the run.
    ProgramRun RunHeadless() { return RunPlayer(DataArgument() + " --headless --frames 120"); }

    AnalyticsTestServer m_Server;
};
} // namespace

TEST_F(AnalyticsPlayerProgramTest, AHeadlessRunInTestModeFetchesTheConfigurationOnceAndPostsTheStartOfItsSession)
{
    MakeData(AnalyticsSettings(true));
    const ProgramRun first = RunHeadless();
    ASSERT_EQ(first.exitCode, 0) << first.err << first.out;

    const std::vector<ReceivedRequest> configRequests = m_Server.ConfigRequests();
    ASSERT_EQ(configRequests.size(), 1u) << first.err;
    EXPECT_EQ(configRequests[0].method, "POST");
    const std::vector<ReceivedEvent> events = ReceivedEvents(m_Server);
    const std::vector<const ReceivedEvent*> starts = EventsNamed(events, "appStart");
    ASSERT_EQ(starts.size(), 1u) << Types(events) << "\n" << first.err;
    const ReceivedEvent& start = *starts[0];
    ASSERT_TRUE(start.header.IsObject());
    ASSERT_TRUE(start.header.HasMember("appid"));
    EXPECT_STREQ(start.header["appid"].GetString(), kProjectId);
    const uint64_t sessionId = HeaderNumber(start, "sessionid");
    EXPECT_NE(sessionId, 0u);
    EXPECT_EQ(EventsNamed(events, "deviceInfo").size(), 1u) << Types(events);
    // Every request of the run went to the two endpoints of the settings.
    for (const ReceivedRequest& request : m_Server.Requests())
        EXPECT_TRUE(request.target == "/config" || request.target == "/events") << request.target;

    // The same home again: the next session of the install.
    const ProgramRun second = RunHeadless();
    ASSERT_EQ(second.exitCode, 0) << second.err << second.out;
    EXPECT_EQ(m_Server.ConfigRequests().size(), 2u);
    // The second session's start is posted within its run, or, where the run
    // ends before the post on a slow machine, kept and posted by the next
    // session's run: it arrives once either way, never lost.
    std::vector<ReceivedEvent> later;
    std::vector<const ReceivedEvent*> nextStarts;
    std::string runs = second.err;
    int run = 0;
    for (; run < 3; ++run)
    {
        if (run > 0)
        {
            const ProgramRun again = RunHeadless();
            ASSERT_EQ(again.exitCode, 0) << again.err << again.out;
            runs += again.err;
        }
        later = ReceivedEvents(m_Server);
        later.erase(later.begin(), later.begin() + static_cast<std::ptrdiff_t>(events.size()));
        nextStarts.clear();
        for (const ReceivedEvent* event : EventsNamed(later, "appStart"))
        {
            const rapidjson::Document& body = event->event;
            if (body.HasMember("msg") && body["msg"].IsObject() && body["msg"].HasMember("previous_sessionid") &&
                body["msg"]["previous_sessionid"].IsUint64() && body["msg"]["previous_sessionid"].GetUint64() == sessionId)
                nextStarts.push_back(event);
        }
        if (!nextStarts.empty())
            break;
    }
    ASSERT_EQ(nextStarts.size(), 1u) << Types(later) << "\n" << runs;
    EXPECT_NE(HeaderNumber(*nextStarts[0], "sessionid"), sessionId);
    EXPECT_STREQ((*nextStarts[0]).header["appid"].GetString(), kProjectId);
    // Posted in its own run, it carries that session's header.
    if (run == 0)
        EXPECT_EQ(HeaderNumber(*nextStarts[0], "session_count"), HeaderNumber(start, "session_count") + 1);
    // Nothing about the device changed between the runs.
    EXPECT_TRUE(EventsNamed(later, "deviceInfo").empty()) << Types(later);
}

TEST_F(AnalyticsPlayerProgramTest, WithoutTestModeOrWithTheMadeSettingsAHeadlessRunSendsNothing)
{
    struct Case
    {
        const char* what;
        bool made;
    };
    for (const Case& c : {Case{"the made settings", true}, Case{"endpoints without test mode", false}})
    {
        SCOPED_TRACE(c.what);
        if (!c.made)
            MakeData(AnalyticsSettings(false));
        const ProgramRun run = RunHeadless();
        ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
        EXPECT_TRUE(m_Server.Requests().empty());
        EXPECT_EQ(m_Server.Accepted(), 0);
    }
}
