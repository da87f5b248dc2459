#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Shell/Tests/SharedTestFolders.h"

namespace
{
namespace fs = std::filesystem;
using player_tests::SharedTestFolderIn;

class SharedTestFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = fs::temp_directory_path() / ("velto-shared-folders-test-" + std::to_string(::getpid()));
        fs::remove_all(m_Root);
    }
    void TearDown() override { fs::remove_all(m_Root); }

    // A making that writes one file and counts itself in a file beside the
    // shared folders (so that another process's making counts too).
    bool Look(const std::string& key, fs::path& folder, std::string& error, int pauseMs = 0)
    {
        return SharedTestFolderIn(
            m_Root, key,
            [&](const fs::path& made, std::string&) {
                std::ofstream(m_Root / (key + ".count"), std::ios::app) << "made\n";
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                std::ofstream(made / "data.txt") << "made for " << key;
                return true;
            },
            folder, error);
    }
    size_t Makings(const std::string& key) const
    {
        std::ifstream counted(m_Root / (key + ".count"));
        size_t lines = 0;
        for (std::string line; std::getline(counted, line);)
            ++lines;
        return lines;
    }

    fs::path m_Root;
};

// A key is made once: later look-ups get the same folder and what the first
// making wrote, without making it again; another key is made on its own.
TEST_F(SharedTestFoldersTest, AKeyIsMadeOnceAndEveryLookUpReadsWhatItMade)
{
    fs::path first;
    fs::path second;
    fs::path other;
    std::string error;
    ASSERT_TRUE(Look("menu", first, error)) << error;
    ASSERT_TRUE(Look("menu", second, error)) << error;
    ASSERT_TRUE(Look("lit", other, error)) << error;
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    EXPECT_EQ(Makings("menu"), 1u);
    EXPECT_EQ(Makings("lit"), 1u);
    std::ifstream file(second / "data.txt");
    std::string text;
    std::getline(file, text);
    EXPECT_EQ(text, "made for menu");
}

// Two processes that ask for one key at once: one makes it while the other
// waits for it, then reads the same folder.
TEST_F(SharedTestFoldersTest, TwoProcessesAskingAtOnceMakeTheFolderOnce)
{
    fs::create_directories(m_Root);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        fs::path folder;
        std::string error;
        const bool found = Look("menu", folder, error, 300);
        ::_exit(found && fs::exists(folder / "data.txt") ? 0 : 1);
    }
    fs::path folder;
    std::string error;
    const bool found = Look("menu", folder, error, 300);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(found) << error;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process found no made folder";
    EXPECT_TRUE(fs::exists(folder / "data.txt"));
    EXPECT_EQ(Makings("menu"), 1u);
}

// A file written, added or removed in a shared folder after its making
// fails the next look-up, naming the file; a copy may be changed freely.
TEST_F(SharedTestFoldersTest, AFolderChangedAfterItsMakingFailsTheNextLookUpNamingTheFile)
{
    const struct
    {
        const char* key;
        void (*change)(const fs::path& folder);
        const char* named;
    } cases[] = {
        {"written", [](const fs::path& folder) { std::ofstream(folder / "data.txt", std::ios::app) << " and changed"; }, "data.txt"},
        {"added", [](const fs::path& folder) { std::ofstream(folder / "home.json") << "{}"; }, "home.json"},
        // Before the made file in the listing's order.
        {"added-first", [](const fs::path& folder) { std::ofstream(folder / "a.json") << "{}"; }, "a.json"},
        {"removed", [](const fs::path& folder) { fs::remove(folder / "data.txt"); }, "data.txt"},
    };
    for (const auto& c : cases)
    {
        fs::path folder;
        std::string error;
        ASSERT_TRUE(Look(c.key, folder, error)) << c.key << ": " << error;
        std::string copyError;
        ASSERT_TRUE(player_tests::CopyTestFolder(folder, m_Root / (std::string(c.key) + "-copy"), copyError)) << copyError;
        c.change(m_Root / (std::string(c.key) + "-copy"));
        ASSERT_TRUE(Look(c.key, folder, error)) << c.key << ": a changed copy failed the look-up: " << error;
        c.change(folder);
        error.clear();
        EXPECT_FALSE(Look(c.key, folder, error)) << c.key;
        EXPECT_NE(error.find(c.named), std::string::npos) << c.key << ": " << error;
        EXPECT_NE(error.find("changed after it was made"), std::string::npos) << c.key << ": " << error;
        EXPECT_EQ(Makings(c.key), 1u) << c.key;
    }
}

// A making that fails gives its error and leaves nothing made: the next
// look-up makes the folder again.
TEST_F(SharedTestFoldersTest, AFailedMakingIsReportedAndTriedAgainByTheNextLookUp)
{
    fs::path folder;
    std::string error;
    EXPECT_FALSE(SharedTestFolderIn(
        m_Root, "menu",
        [](const fs::path& made, std::string& failure) {
            std::ofstream(made / "half.txt") << "half";
            failure = "the description has no scene 1";
            return false;
        },
        folder, error));
    EXPECT_EQ(error, "the description has no scene 1");
    ASSERT_TRUE(Look("menu", folder, error)) << error;
    EXPECT_TRUE(fs::exists(folder / "data.txt"));
    EXPECT_FALSE(fs::exists(folder / "half.txt"));
    EXPECT_EQ(Makings("menu"), 1u);
}
} // namespace
