#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

// Runs the built velto-player and data maker as the CI does: a Data folder
// made by the data maker in a temporary folder (its default form: the player
// data archive with "boot.config" beside it), the player's exit code and its
// two output streams.
namespace player_tests
{
struct ProgramRun
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Arguments are the test's own paths and fixed words, quoted for the shell.
// The software renderer's driver now and then keeps allocations of its own
// past the program's end (its rasteriser threads' buffers), which the leak
// checker of a sanitizer build reports as the program's: the run suppresses
// leaks from that driver alone.
// A leak report of the run is a failure of the test, whatever the program's
// exit code: the leak checker exits 1, as a refused start or a failed run
// does, so a test that expects the program to fail cannot tell a leak from
// its own exit by the code alone.
inline ProgramRun RunProgram(const std::string& program, const std::string& arguments, const std::string& workFolder)
{
    const std::string out = workFolder + "/stdout.txt";
    const std::string err = workFolder + "/stderr.txt";
    const std::string suppressions = workFolder + "/lsan.supp";
    std::ofstream(suppressions) << "leak:swrast_dri.so\n";
    const std::string command =
        "LSAN_OPTIONS='suppressions=" + suppressions + "' '" + program + "' " + arguments + " >'" + out + "' 2>'" + err + "'";
    ProgramRun run;
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    run.out = ReadWholeFile(out);
    run.err = ReadWholeFile(err);
    const std::size_t report = run.err.find("ERROR: LeakSanitizer");
    if (report != std::string::npos)
        ADD_FAILURE() << "the run of " << program << " (exit code " << run.exitCode
                      << ") left memory behind; the leak checker's report:\n"
                      << run.err.substr(report);
    return run;
}

class PlayerProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/velto-player-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        m_Data = m_Root + "/Data";
        const ProgramRun made = RunProgram(VELTO_BUNDLE_MAKER_PROGRAM, "--out '" + m_Data + "'", m_Root);
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }
    void TearDown() override { std::filesystem::remove_all(m_Root); }

    // Makes the Data folder again with every file loose (--archive none), for
    // the tests that change or remove one of its serialized files.
    void MakeLooseData()
    {
        const ProgramRun made = RunProgram(VELTO_BUNDLE_MAKER_PROGRAM, "--out '" + m_Data + "' --archive none --force", m_Root);
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }

    ProgramRun RunPlayer(const std::string& arguments)
    {
        return RunProgram(VELTO_PLAYER_PROGRAM, "--home '" + m_Root + "/home' " + arguments, m_Root);
    }
    std::string DataArgument() const { return "--data '" + m_Data + "'"; }
    std::string WriteFile(const std::string& name, const std::string& text)
    {
        const std::string path = m_Root + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string m_Root;
    std::string m_Data;
};
} // namespace player_tests
