#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Host/CrashCapture/CrashCapture.h"
#include "Shell/Tests/LoopbackServerSupport.h"
#include "Shell/Tests/PlayerProgramSupport.h"

using loopback::Answer;
using loopback::LoopbackServer;
using loopback::ReceivedRequest;
using player_tests::ProgramRun;
using player_tests::RunProgram;

namespace
{
// The player on a made Data folder whose home holds the pending report a
// forked child left when it died (a crash of the test process is never
// provoked).
class CrashReportPlayerProgramTest : public player_tests::PlayerProgramTest
{
protected:
    std::string CrashReportsFolder() const { return m_Root + "/home/Library/Caches/CrashReports"; }
    std::string PendingPath() const { return crashcapture::GetPendingReportPath(CrashReportsFolder()); }

    void LeavePendingReport()
    {
        pid_t child = fork();
        if (child == 0)
        {
            rlimit noCore = {0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            if (!crashcapture::Install(CrashReportsFolder().c_str()))
                _exit(3);
            raise(SIGSEGV);
            _exit(4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
        ASSERT_TRUE(std::filesystem::exists(PendingPath()));
    }

    // The cube folder with crash reporting on, sending to the server.
    void MakeReportingData()
    {
        rapidjson::Document description;
        description.Parse(player_tests::ReadWholeFile(VELTO_CUBE_SCENE_DESCRIPTION).c_str());
        ASSERT_TRUE(description.IsObject());
        const std::string overrides = R"({"VeltoConnectSettings": {"CrashReportingSettings": {"m_Enabled": true, "m_EventUrl": ")" +
                                      m_Server.Url("") + R"("}}, "PlayerSettings": {"cloudProjectId": "project-7"}})";
        rapidjson::Document managers(&description.GetAllocator());
        managers.Parse(overrides.c_str());
        rapidjson::Value& made = description["managers"];
        for (auto member = managers.MemberBegin(); member != managers.MemberEnd(); ++member)
            made.AddMember(rapidjson::Value(member->name, description.GetAllocator()), rapidjson::Value(member->value, description.GetAllocator()),
                           description.GetAllocator());
        rapidjson::StringBuffer text;
        rapidjson::Writer<rapidjson::StringBuffer> writer(text);
        description.Accept(writer);
        const std::string path = WriteFile("reporting.json", text.GetString());
        const ProgramRun run = RunProgram(VELTO_BUNDLE_MAKER_PROGRAM, "--out '" + m_Data + "' --description '" + path + "' --force", m_Root);
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }

    // The report goes out on the web request's own thread in real time while
    // the headless clock moves at the frames' pace, and a send still under way
    // when the player quits is dropped: two minutes of frames leave a
    // loaded machine's scheduler room to deliver it (on one core shared with
    // six busy loops, two seconds of frames ended before it in every run,
    // thirty in two of ten).
    ProgramRun RunHeadless() { return RunPlayer(DataArgument() + " --headless --api none --frames 7200"); }

    LoopbackServer m_Server{[](const ReceivedRequest&) { return Answer("200 OK", "Content-Length: 0\r\n", ""); }};
};
} // namespace

TEST_F(CrashReportPlayerProgramTest, ThePendingReportIsPostedOnceAtStartAndDeleted)
{
    MakeReportingData();
    LeavePendingReport();
    const ProgramRun run = RunHeadless();
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    // The console goes to standard error.
    EXPECT_NE(run.err.find("CrashReporter: Successfully deleted pending crash report after sending it: " + PendingPath()), std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(PendingPath()));
    const std::vector<ReceivedRequest> requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/api/v2/projects/project-7/reports");
    rapidjson::Document body;
    body.Parse(requests[0].body.c_str());
    ASSERT_TRUE(body.IsObject()) << requests[0].body;
    ASSERT_TRUE(body.HasMember("native_crash"));
    EXPECT_STREQ(body["native_crash"]["signal_name"].GetString(), "SIGSEGV");
    EXPECT_STREQ(body["appid"].GetString(), "project-7");
    EXPECT_STREQ(body["platform"].GetString(), "rUderaVazuda");
}

TEST_F(CrashReportPlayerProgramTest, WithTheMadeSettingsTheServerReceivesNothing)
{
    LeavePendingReport();
    const ProgramRun run = RunHeadless();
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_TRUE(m_Server.Requests().empty());
    EXPECT_EQ(m_Server.Accepted(), 0);
    EXPECT_EQ(run.err.find("CrashReporter: "), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::exists(PendingPath()));
}
