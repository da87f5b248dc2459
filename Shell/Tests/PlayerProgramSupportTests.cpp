#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "Runtime/Utilities/Sanitizers.h"
#include "Shell/Tests/PlayerProgramSupport.h"

namespace
{
// The child runs: this executable started again on one of the two tests
// below, which GoogleTest leaves out of an ordinary run. One drops a block it
// allocated, the other leaves nothing behind; each passes or fails as the
// child's environment says, so that its exit code is 0 or 1.
void* volatile g_Dropped = nullptr;

[[gnu::noinline]] void DropABlock()
{
    g_Dropped = std::malloc(4096);
    g_Dropped = nullptr;
}

bool ChildFails()
{
    const char* fail = std::getenv("VELTO_CHILD_RUN_FAILS");
    return fail != nullptr && std::string(fail) == "1";
}

TEST(ChildRun, DISABLED_LeavesABlockBehind)
{
    DropABlock();
    EXPECT_FALSE(ChildFails());
}

TEST(ChildRun, DISABLED_LeavesNothingBehind)
{
    EXPECT_FALSE(ChildFails());
}

// A run whose leak checker reports a leak fails the test that started it,
// whether the program exited 0 or 1; a run without a report adds no failure
// at either code.
TEST(RunProgramTest, ALeakReportOfTheRunFailsTheTestWhateverTheExitCode)
{
    if (!VELTO_ADDRESS_SANITIZER)
        GTEST_SKIP() << "no leak checker in this build";
    char pattern[] = "/tmp/velto-run-program-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    struct Case
    {
        const char* test;
        bool fails;
        bool leaks;
    };
    for (const Case c : {Case{"LeavesABlockBehind", false, true}, Case{"LeavesABlockBehind", true, true},
                         Case{"LeavesNothingBehind", false, false}, Case{"LeavesNothingBehind", true, false}})
    {
        SCOPED_TRACE(std::string(c.test) + (c.fails ? ", failing" : ", passing"));
        // The child runs every test it is given, not its share of a shard.
        const std::string arguments = std::string("-u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX VELTO_CHILD_RUN_FAILS=") +
                                      (c.fails ? "1" : "0") + " '" + self +
                                      "' --gtest_also_run_disabled_tests --gtest_filter=ChildRun.DISABLED_" + c.test;
        testing::TestPartResultArray failures;
        player_tests::ProgramRun run;
        {
            testing::ScopedFakeTestPartResultReporter reporter(testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                                                               &failures);
            run = player_tests::RunProgram("/usr/bin/env", arguments, root);
        }
        EXPECT_NE(run.out.find("[  PASSED  ] " + std::string(c.fails ? "0" : "1") + " test"), std::string::npos) << run.out;
        EXPECT_EQ(run.exitCode, c.fails || c.leaks ? 1 : 0) << run.err;
        ASSERT_EQ(failures.size(), c.leaks ? 1 : 0) << run.err;
        if (c.leaks)
        {
            const std::string message = failures.GetTestPartResult(0).message();
            EXPECT_NE(message.find("left memory behind"), std::string::npos) << message;
            EXPECT_NE(message.find("Direct leak of 4096 byte(s)"), std::string::npos) << message;
        }
    }
    std::filesystem::remove_all(root);
}
} // namespace
