#pragma once

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Shell/Tests/SharedTestFolders.h"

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
inline void ExpectNoLeakReport(const std::string& program, const ProgramRun& run)
{
    const std::size_t report = run.err.find("ERROR: LeakSanitizer");
    if (report != std::string::npos)
        ADD_FAILURE() << "the run of " << program << " (exit code " << run.exitCode
                      << ") left memory behind; the leak checker's report:\n"
                      << run.err.substr(report);
}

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
    ExpectNoLeakReport(program, run);
    return run;
}

// A program's run that several tests read (a long player run whose outputs
// each test checks in its own way), made once in the shared folder of `key`
// (SharedTestFolders.h) by `make`, which runs it there with RunProgram and
// that folder as its work folder; its exit code is kept beside its output.
// Read back by the others, its leak report fails each of them as their own
// run would. `folder` is the shared folder, to be read only.
inline bool SharedProgramRun(const std::string& key, const std::function<ProgramRun(const std::filesystem::path& folder)>& make,
                             std::filesystem::path& folder, ProgramRun& run, std::string& error)
{
    bool ran = false;
    const bool shared = SharedTestFolder(
        key,
        [&](const std::filesystem::path& made, std::string&) {
            run = make(made);
            ran = true;
            std::ofstream(made / "exit-code.txt") << run.exitCode;
            return true;
        },
        folder, error);
    if (!shared || ran)
        return shared;
    if (!(std::ifstream(folder / "exit-code.txt") >> run.exitCode))
    {
        error = "the shared run in " + folder.string() + " kept no exit code";
        return false;
    }
    run.out = ReadWholeFile((folder / "stdout.txt").string());
    run.err = ReadWholeFile((folder / "stderr.txt").string());
    ExpectNoLeakReport("the shared run in " + folder.string(), run);
    return true;
}

// The Data folder the data maker makes with `arguments` after its --out,
// made once for every test that asks with the same arguments
// (SharedTestFolders.h), in `data`: to be read only; a test that changes it
// works on a copy (CopyTestFolder). `making`, where given, is the data
// maker's run that made it (its output kept beside the folder), whichever
// test made it.
inline bool SharedMadeData(const std::string& arguments, std::string& data, std::string& error, ProgramRun* making = nullptr)
{
    std::string key = "bundle-maker";
    for (const char c : arguments)
        key += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' ? c : '_';
    std::filesystem::path folder;
    ProgramRun run;
    bool ran = false;
    const bool made = SharedTestFolder(
        key,
        [&](const std::filesystem::path& made, std::string& failure) {
            run = RunProgram(VELTO_BUNDLE_MAKER_PROGRAM, "--out '" + (made / "Data").string() + "' " + arguments, made.string());
            ran = true;
            failure = run.err;
            return run.exitCode == 0;
        },
        folder, error);
    data = (folder / "Data").string();
    if (made && !ran)
    {
        // Kept only when it succeeded.
        run.exitCode = 0;
        run.out = ReadWholeFile((folder / "stdout.txt").string());
        run.err = ReadWholeFile((folder / "stderr.txt").string());
    }
    if (making != nullptr)
        *making = run;
    return made;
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
        // The test's own copy of the default folder, which many tests change.
        std::string shared;
        std::string error;
        ASSERT_TRUE(SharedMadeData("", shared, error)) << error;
        ASSERT_TRUE(CopyTestFolder(shared, m_Data, error)) << error;
    }
    void TearDown() override { std::filesystem::remove_all(m_Root); }

    // The Data folder again with every file loose (--archive none), for the
    // tests that change or remove one of its serialized files.
    void MakeLooseData()
    {
        std::string shared;
        std::string error;
        ASSERT_TRUE(SharedMadeData("--archive none", shared, error)) << error;
        ASSERT_TRUE(CopyTestFolder(shared, m_Data, error)) << error;
    }

    // The Data folder of a shipped description, made once for every test
    // that asks for it (SharedTestFolders.h): to be read only. Empty, with a
    // failure added, when the making failed.
    std::string MadeDescription(const std::string& description)
    {
        std::string data;
        std::string error;
        if (!SharedMadeData("--description '" + description + "'", data, error))
        {
            ADD_FAILURE() << "the data maker failed on " << description << ": " << error;
            return std::string();
        }
        return data;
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
