/*
 * Checks how the shell turns plain inputs into decisions: a version string into flags, rates into
 * a display link setting, a rotation into a content orientation, and a command line into arguments
 * for the platform and the engine. The functions are called directly in the test's own process,
 * and the rows of a table share one body, so a failure message prints the row's input to tell them
 * apart. The last test instead follows an uncaught exception through the handler chain that
 * PrepareShell sets up. The version flags, the exception handler and the log hook outlive a single
 * call, so the order of calls matters where they are used.
 */
#include <gtest/gtest.h>

#include "Host/iOS/ProcessInfo.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Runtime/Logging/LogAssert.h"
#include "Shell/DisplayLinkRate.h"
#include "Shell/PlayerCommandLine.h"
#include "Shell/PlayerScreenshots.h"
#include "Shell/ShellPreparation.h"
#include "Shell/VeltoView.h"

namespace
{
TEST(ShellTablesTest, VersionFlagsCompareNumerically)
{
    struct Case
    {
        const char* version;
        // In the order of the calls below: at least 9.1, 10.0, 10.2, 11.0 and 11.1.
        bool flags[5];
    };
    // "10.10" passes the 10.2 flag because 10 is more than 2; compared as text it would fail.
    // Lower versions follow higher ones, so a flag left set by an earlier row would show: 9.0.1
    // must clear the three that 10.3.3 set.
    const Case cases[] = {
        {"11.0", {true, true, true, true, false}},
        {"10.3.3", {true, true, true, false, false}},
        {"9.0.1", {false, false, false, false, false}},
        {"9.1", {true, false, false, false, false}},
        {"10.10", {true, true, true, false, false}},
        {"11.1.2", {true, true, true, true, true}},
        {"12.4", {true, true, true, true, true}},
    };
    for (const Case& test : cases)
    {
        SetOSVersionFlags(test.version);
        const bool flags[5] = {osAtLeast91(), osAtLeast100(), osAtLeast102(), osAtLeast110(), osAtLeast111()};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(flags[i], test.flags[i]) << test.version << " flag " << i;
    }
}

TEST(ShellTablesTest, DisplayLinkRateAndTouchPump)
{
    struct Case
    {
        int framesPerSecond, engineTarget, screenMaximum, processors;
        int rate;
        bool pump;
    };
    // A request of -1 takes the engine's target (30 in the first row, 60 in the fifth), and 120 on
    // a 60 Hz screen is cut to 60. In these rows the pump is on only at a resulting rate of 60
    // with more than one processor: one processor turns it off at 60, and eight do not turn it on
    // at 40.
    const Case cases[] = {
        {-1, 30, 60, 2, 30, false}, // an unset target is 30
        {60, 60, 60, 2, 60, true},  {120, 60, 60, 2, 60, true}, {60, 60, 60, 1, 60, false},
        {-1, 60, 60, 4, 60, true},  {40, 60, 120, 8, 40, false},
    };
    for (const Case& test : cases)
    {
        const DisplayLinkRate rate = ComputeDisplayLinkRate(test.framesPerSecond, test.engineTarget, test.screenMaximum, test.processors);
        EXPECT_EQ(rate.preferredFramesPerSecond, test.rate) << test.framesPerSecond;
        EXPECT_EQ(rate.touchPump, test.pump) << test.framesPerSecond;
    }
}

TEST(ShellTablesTest, RotationTurnsTheContentOrientation)
{
    // content orientation before, source, target, content orientation after.
    const int cases[][4] = {
        {3, 0, 4, 4}, {2, 0, 7, 1},                 // unknown source: the target
        {1, 1, 3, 3}, {1, 1, 4, 4}, {1, 1, 2, 2},   // 90, -90 and 180 degrees from portrait
        {3, 3, 1, 1}, {2, 4, 3, 1}, {4, 2, 2, 4},   // from other sources; no turn keeps it
        {1, 6, 3, 3},                               // a source of 5 or more is portrait
    };
    for (const auto& test : cases)
    {
        ios::Ref<VeltoView> view = ios::MakeRef<VeltoView>();
        // A source of 0 is unknown, so this call sets the starting content orientation to the
        // target itself. The second call is the turn under test: in {2, 4, 3, 1}, content at 2
        // turned by 180 degrees from 4 to 3 ends at 1.
        view->WillRotateToOrientation(test[0], 0);
        view->WillRotateToOrientation(test[2], test[1]);
        EXPECT_EQ(view->ContentOrientation(), test[3]) << test[0] << " " << test[1] << "->" << test[2];
        EXPECT_TRUE(view->IsRotating());
        // One call ends the rotation although two were begun.
        view->DidRotate();
        EXPECT_FALSE(view->IsRotating());
    }
}

TEST(ShellTablesTest, PlayerOptionsSplitIntoPlatformAndEngineArguments)
{
    // What follows "--" goes to the engine unparsed, so the last "--frames" needs no value. The
    // array has no closing null: the count of 13 passed below must match it.
    const char* argv[] = {"velto-player", "--data", "/tmp", "--headless", "--dump-frames", "/tmp/out", "--api", "none",
                          "--screen", "375x667@2", "--", "-batchmode", "--frames"};
    PlayerOptions options;
    std::string error;
    ASSERT_TRUE(ParsePlayerCommandLine(13, argv, &options, &error)) << error;
    EXPECT_EQ(options.screenshotEvery, 1);
    EXPECT_EQ(options.outFolder, "/tmp/out");
    // "--headless" reaches both sides, spelled "-headless" for the engine, while the folder of
    // "--dump-frames" comes out as "--out".
    EXPECT_EQ(PlatformArguments(options, "p"),
              (std::vector<std::string>{"p", "--headless", "--screen", "375x667@2", "--out", "/tmp/out"}));
    EXPECT_EQ(EngineArguments(options, "p"), (std::vector<std::string>{"p", "-headless", "-batchmode", "--frames"}));
    // Starts with an entry so that "none" is seen to empty the list. An empty list with true means
    // no graphics; an empty api gives false, as no choice was made.
    std::vector<int> candidates{9};
    EXPECT_TRUE(PlayerApiCandidates(options, &candidates));
    EXPECT_TRUE(candidates.empty());
    options.api = "gles3";
    PlayerApiCandidates(options, &candidates);
    EXPECT_EQ(candidates, std::vector<int>{3});
    options.api = "metal";
    PlayerApiCandidates(options, &candidates);
    EXPECT_EQ(candidates, std::vector<int>{4});
    options.api.clear();
    EXPECT_FALSE(PlayerApiCandidates(options, &candidates));
}

TEST(ShellTablesTest, PlayerOptionsRefuseWhatDoesNotParse)
{
    // "2x" must not be read as 2, and "GLES3" is refused though "gles3" is a valid name.
    // "-headless" is the engine's spelling, not the player's. "--data" and "--read-back" fail as
    // last words, having no value.
    const std::vector<std::vector<const char*>> cases = {
        {"p"},
        {"p", "--data"},
        {"p", "--data", "/tmp", "--frames", "-3"},
        {"p", "--data", "/tmp", "--frames", "2x"},
        {"p", "--data", "/tmp", "--seconds", "nan"},
        {"p", "--data", "/tmp", "--screenshot-every", "2"},
        {"p", "--data", "/tmp", "--api", "GLES3"},
        {"p", "--data", "/tmp", "-headless"},
        {"p", "--data", "/tmp", "--read-back"},
    };
    for (const std::vector<const char*>& arguments : cases)
    {
        // Made anew for each row, so that a message left by an earlier row cannot satisfy the
        // check on the error.
        PlayerOptions options;
        std::string error;
        EXPECT_FALSE(ParsePlayerCommandLine(static_cast<int>(arguments.size()), arguments.data(), &options, &error)) << arguments.back();
        EXPECT_FALSE(error.empty());
    }
}

TEST(ShellTablesTest, TheReadBackFileMustBeAFileInAWritableFolder)
{
    const char* argv[] = {"p", "--data", "/tmp", "--read-back", "/tmp/shot.png"};
    PlayerOptions options;
    std::string error;
    ASSERT_TRUE(ParsePlayerCommandLine(5, argv, &options, &error)) << error;
    EXPECT_EQ(options.readBackFile, "/tmp/shot.png");
    EXPECT_TRUE(PrepareReadBackFile("/tmp/velto-read-back.png", &error)) << error;
    // A folder that cannot be made, an existing folder, and a path with no file name. The message
    // repeats the path as given, with its trailing slash.
    for (const char* refused : {"/proc/velto-unwritable/read-back.png", "/tmp", "/tmp/"})
    {
        EXPECT_FALSE(PrepareReadBackFile(refused, &error)) << refused;
        EXPECT_EQ(error, std::string("cannot write the read-back to ") + refused);
    }
}
} // namespace

namespace
{
// At file scope because the handler is a plain function pointer and can capture nothing.
std::vector<std::string> s_PreviousHandlerSaw;

void PreviousUncaughtHandler(const ios::Exception& exception)
{
    s_PreviousHandlerSaw.push_back(exception.name + ": " + exception.reason);
}

TEST(ShellPreparationTest, UncaughtExceptionsAreLoggedThenHandedToThePreviousHandler)
{
    // Must be in place before PrepareShell, which puts its own handler over this one and keeps
    // this one to call afterwards.
    Seam<ios::UncaughtExceptionServices>::ScopedOverride uncaughtExceptionServicesSeam(
        ios::UncaughtExceptionServices{.handle = &PreviousUncaughtHandler});
    PrepareShell();
    // The second call finds LogUncaughtException already installed. Were that taken for the
    // previous handler, the real one would be lost and logging would call itself; the single entry
    // checked below shows that neither happens.
    PrepareShell();
    EXPECT_EQ(ios::GetUncaughtExceptionHandler(), &LogUncaughtException);

    testing::internal::CaptureStderr();
    LogUncaughtException({"InternalInconsistencyException", "why", {"frame 1", "frame 2"}});
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("Uncaught exception: InternalInconsistencyException: why\nframe 1\nframe 2\n"), std::string::npos) << logged;
    EXPECT_EQ(s_PreviousHandlerSaw, std::vector<std::string>{"InternalInconsistencyException: why"});

    // Without a tracer the engine's console goes to the system log.
    if (!ios::ProcessInfo::IsBeingTraced())
    {
        testing::internal::CaptureStderr();
        PrintConsole("console line %d\n", 7);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("] console line 7"), std::string::npos);
    }
    // Leaves no log hook set for tests that run later in this process.
    VeltoSetLogHook(nullptr, nullptr);
}
} // namespace
