#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>

#include "Host/iOS/FrameSink.h"
#include "Shell/Tests/PlayerProgramSupport.h"

namespace
{
using player_tests::PlayerProgramTest;
using player_tests::ProgramRun;

size_t CountOf(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

TEST_F(PlayerProgramTest, RunsTheMadeDataHeadlessWithTheNullRendererAndEndsThroughTerminate)
{
    const ProgramRun run = RunPlayer(DataArgument() + " --headless --api none --frames 120");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "-> applicationDidFinishLaunching()\n-> applicationDidBecomeActive()\n-> applicationWillResignActive()\n"
                       "-> applicationDidEnterBackground()\n-> applicationWillTerminate()\n");
    EXPECT_NE(run.err.find("Built from 'main' branch, Version '5.0.0f1', Build type 'Release', Scripting Backend 'kovrun'"),
              std::string::npos);
    EXPECT_EQ(run.err.find("no boot config"), std::string::npos);
    // The engine's class records and its table of class-library classes find
    // every class and method they look up.
    EXPECT_EQ(run.err.find("Unable to find"), std::string::npos) << run.err;
}

// The audio kit starts with the engine: a headless run takes no device, so
// it falls back to the no-sound output and says so once; it is shut down
// at the end (a sanitizer build reports no leak). With audio disabled in the
// description no kit starts and nothing of audio is said.
TEST_F(PlayerProgramTest, AHeadlessRunStartsTheAudioKitOnTheNoSoundOutputAndDisabledAudioStartsNone)
{
    const ProgramRun run = RunPlayer(DataArgument() + " --headless --api none --frames 120");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(CountOf(run.out + run.err, "FMOD initialized on nosound output\n"), 1u) << run.err;
    EXPECT_EQ(run.err.find("FMOD failed"), std::string::npos) << run.err;

    const std::string description = WriteFile("silent.json", R"({"scenes": [{"path": "Assets/A.velto", "objects": [{}]}],
        "managers": {"AudioManager": {"m_DisableAudio": true}}})");
    const ProgramRun made =
        player_tests::RunProgram(VELTO_BUNDLE_MAKER_PROGRAM, "--out '" + m_Data + "' --description '" + description + "' --force", m_Root);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const ProgramRun silent = RunPlayer(DataArgument() + " --headless --api none --frames 120");
    ASSERT_EQ(silent.exitCode, 0) << silent.err;
    EXPECT_EQ(CountOf(silent.out + silent.err, "FMOD"), 0u) << silent.err;
    EXPECT_EQ(CountOf(silent.out + silent.err, "audio"), 0u) << silent.err;
}

// The default Data folder is the player data archive, which start-up mounts;
// a loose folder has none, and the engine says so in its own words.
TEST_F(PlayerProgramTest, TheDefaultFolderStartsFromItsArchiveAndALooseOneSaysTheArchiveIsMissing)
{
    const ProgramRun packed = RunPlayer(DataArgument() + " --headless --api none --frames 5");
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    EXPECT_NE(packed.err.find("Loading player data from " + m_Data + "/data.velto3d\n"), std::string::npos) << packed.err;
    EXPECT_EQ(packed.err.find("Failed to install Player data archive"), std::string::npos) << packed.err;

    ASSERT_NO_FATAL_FAILURE(MakeLooseData());
    const ProgramRun loose = RunPlayer(DataArgument() + " --headless --api none --frames 5");
    ASSERT_EQ(loose.exitCode, 0) << loose.err;
    EXPECT_EQ(CountOf(loose.err, "Failed to install Player data archive: " + m_Data + "/data.velto3d!\n"), 1u) << loose.err;
}

TEST_F(PlayerProgramTest, HelpPrintsTheUsageAndEveryOptionOnStandardOutput)
{
    for (const char* help : {"--help", "-h"})
    {
        for (const std::string& arguments : {std::string(help), DataArgument() + " --frames 3 " + help})
        {
            const ProgramRun run = RunPlayer(arguments);
            EXPECT_EQ(run.exitCode, 0) << arguments;
            EXPECT_EQ(run.out.rfind("usage: velto-player --data DIR", 0), 0u) << run.out;
            for (const char* option : {"--data DIR", "--frames N", "--seconds T", "--headless", "--api gles3|gles2|metal|none",
                                       "--metal-calls FILE", "--events FILE", "--screenshot-every K", "--out DIR", "--dump-frames DIR",
                                       "--read-back FILE", "--screen WxH@S", "--model TEXT", "--home DIR", "-- ARGUMENTS", "-h, --help"})
                EXPECT_NE(run.out.find("\n  " + std::string(option) + " "), std::string::npos) << option << " in " << run.out;
            EXPECT_EQ(run.err, "") << arguments;
        }
    }
}

// The made data on Mesa's OpenGL ES 3 for 120 frames, on a small screen of
// the default's shape (nothing drawn is read).
TEST_F(PlayerProgramTest, RunsWithOpenGLES3OnLlvmpipe)
{
    const ProgramRun run = RunPlayer(DataArgument() + " --headless --api gles3 --frames 120 --screen 90x160@1");
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

// Started without an API, the player takes the made data's list: an OpenGL
// ES 3 device, not the ES 2 fallback of a data folder that lists none.
TEST_F(PlayerProgramTest, WithoutAnApiTheMadeDataGivesAnOpenGLES3Device)
{
    const ProgramRun run = RunPlayer(DataArgument() + " --headless --frames 3 --screen 90x160@1");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("OPENGL LOG: Creating OpenGL ES 3."), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Context level  <OpenGL ES 3."), std::string::npos) << run.err;
}

// The PNG's width and height, from its header.
std::pair<uint32_t, uint32_t> PngSize(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    unsigned char header[24] = {};
    file.read(reinterpret_cast<char*>(header), sizeof(header));
    const auto word = [&](int at)
    { return (uint32_t(header[at]) << 24) | (uint32_t(header[at + 1]) << 16) | (uint32_t(header[at + 2]) << 8) | header[at + 3]; };
    return {word(16), word(20)};
}

// The app stands in landscape: the screen given is the device upright, and
// turning to landscape at launch costs the first presented frame.
TEST_F(PlayerProgramTest, ScreenshotsWriteEveryKthPresentedFrameAtTheScreensPixelSize)
{
    const std::string out = m_Root + "/shots/nested";
    const ProgramRun run =
        RunPlayer(DataArgument() + " --headless --api gles3 --frames 7 --screen 90x160@2 --screenshot-every 2 --out '" + out + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 3u) << run.err;
    EXPECT_EQ(names[0], "frame_000002.png");
    EXPECT_EQ(names[2], "frame_000006.png");
    for (const std::string& name : names)
        EXPECT_EQ(PngSize(out + "/" + name), std::make_pair(320u, 180u)) << name;
}

// The index of the first pixel where two pictures' colours differ, -1 when
// none does.
long FirstDifferentPixel(const ios::FrameImage& a, const ios::FrameImage& b)
{
    for (size_t at = 0; at + 4 <= std::min(a.pixels.size(), b.pixels.size()); at += 4)
        if (!std::equal(a.pixels.begin() + at, a.pixels.begin() + at + 3, b.pixels.begin() + at))
            return static_cast<long>(at / 4);
    return a.pixels.size() == b.pixels.size() ? -1 : static_cast<long>(std::min(a.pixels.size(), b.pixels.size()) / 4);
}

// The index of the first pixel that is not opaque, -1 when every one is.
long FirstTransparentPixel(const ios::FrameImage& image)
{
    for (size_t at = 3; at < image.pixels.size(); at += 4)
        if (image.pixels[at] != 255)
            return static_cast<long>(at / 4);
    return -1;
}

// Paths relative to where the player starts: the engine's own path rules
// do not move them. The read-back holds the colours the texture read; both
// it and the screenshot are what the screen shows, opaque, although the
// camera clears to alpha 0.
TEST_F(PlayerProgramTest, TheLastFramesTextureReadBackEqualsTheScreenshotItWrote)
{
    const std::filesystem::path started = std::filesystem::current_path();
    std::filesystem::current_path(m_Root);
    const ProgramRun run = RunPlayer(
        DataArgument() + " --headless --api gles3 --frames 7 --screen 90x160@2 --screenshot-every 1 --out shots --read-back read-back.png");
    std::filesystem::current_path(started);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("could not"), std::string::npos) << run.err;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_Root + "/shots"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "frame_000006.png");
    ios::FrameImage screenshot;
    ios::FrameImage readBack;
    ASSERT_TRUE(ios::ReadPng(m_Root + "/shots/" + names.back(), &screenshot));
    ASSERT_TRUE(ios::ReadPng(m_Root + "/read-back.png", &readBack));
    EXPECT_EQ(std::make_pair(readBack.width, readBack.height), std::make_pair(320, 180));
    EXPECT_EQ(std::make_pair(readBack.width, readBack.height), std::make_pair(screenshot.width, screenshot.height));
    EXPECT_EQ(FirstDifferentPixel(readBack, screenshot), -1);
    EXPECT_EQ(FirstTransparentPixel(screenshot), -1);
    EXPECT_EQ(FirstTransparentPixel(readBack), -1);
}

// Every presented frame, opaque: the default folder's first scene, the
// splash, shows its first screen over the whole screen in its camera's
// background colour, (0.192, 0.302, 0.475, 0), which the camera clears to
// where nothing is drawn.
TEST_F(PlayerProgramTest, DumpedFramesAreOpaqueAndShowTheCamerasClearColourAroundTheScene)
{
    const std::string out = m_Root + "/dumped";
    const ProgramRun run = RunPlayer(DataArgument() + " --headless --api gles3 --frames 3 --screen 90x160@1 --dump-frames '" + out + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* name : {"frame_000001.png", "frame_000002.png"})
    {
        ios::FrameImage frame;
        ASSERT_TRUE(ios::ReadPng(out + "/" + name, &frame)) << name;
        ASSERT_EQ(std::make_pair(frame.width, frame.height), std::make_pair(160, 90)) << name;
        EXPECT_EQ(std::vector<uint8_t>(frame.pixels.begin(), frame.pixels.begin() + 4), (std::vector<uint8_t>{49, 77, 121, 255})) << name;
        EXPECT_EQ(FirstTransparentPixel(frame), -1) << name;
    }
}

TEST_F(PlayerProgramTest, AFeedWithATouchAndQuitEndsBeforeTheFrameCount)
{
    const std::string feed = WriteFile("feed.txt", "0.5 touch began id=1 x=100 y=200\n0.6 touch ended id=1 x=100 y=200\n1.0 quit\n");
    const ProgramRun run = RunPlayer(DataArgument() + " --headless --api none --frames 100000 --events '" + feed + "'");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("-> applicationWillTerminate()"), std::string::npos);
}

TEST_F(PlayerProgramTest, LifecycleLinesFollowTheFeedAndStartRunsOnce)
{
    const std::string feed =
        WriteFile("feed.txt", "0.5 resign\n0.6 background\n0.7 foreground\n0.8 activate\n0.9 memory-warning\n1.0 quit\n");
    const ProgramRun run = RunPlayer(DataArgument() + " --headless --api none --events '" + feed + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "-> applicationDidFinishLaunching()\n-> applicationDidBecomeActive()\n-> applicationWillResignActive()\n"
                       "-> applicationDidEnterBackground()\n-> applicationWillEnterForeground()\n-> applicationDidBecomeActive()\n"
                       "WARNING -> applicationDidReceiveMemoryWarning()\n-> applicationWillResignActive()\n"
                       "-> applicationDidEnterBackground()\n-> applicationWillTerminate()\n");
    EXPECT_EQ(CountOf(run.err, "Initialize engine version"), 1u);
}

TEST_F(PlayerProgramTest, WithoutGlobalGameManagersTheEngineStageFails)
{
    ASSERT_NO_FATAL_FAILURE(MakeLooseData());
    std::filesystem::remove(m_Data + "/globalgamemanagers");
    const ProgramRun run = RunPlayer(DataArgument() + " --headless --api none --frames 5");
    EXPECT_EQ(run.exitCode, 1);
    const size_t missing = run.err.find("No GlobalGameManagers file was found at " + m_Data + ", quitting player!");
    const size_t failed = run.err.find("   engine intialization failed");
    ASSERT_NE(missing, std::string::npos) << run.err;
    ASSERT_NE(failed, std::string::npos) << run.err;
    EXPECT_LT(missing, failed);
}

TEST_F(PlayerProgramTest, TruncatedOrGarbledGlobalGameManagersFailWithoutACrash)
{
    ASSERT_NO_FATAL_FAILURE(MakeLooseData());
    const std::string path = m_Data + "/globalgamemanagers";
    const std::string original = player_tests::ReadWholeFile(path);
    std::string garbled = original;
    for (size_t i = 40; i < garbled.size(); i += 7)
        garbled[i] = static_cast<char>(garbled[i] ^ 0x5A);
    for (const std::string& broken : {original.substr(0, original.size() / 2), garbled, std::string("VeltoFS")})
    {
        WriteFile("Data/globalgamemanagers", broken);
        const ProgramRun run = RunPlayer(DataArgument() + " --headless --api none --frames 5");
        EXPECT_EQ(run.exitCode, 1) << run.err;
        const size_t load = run.err.find("PlayerInitEngineNoGraphics settings: Failed to load ");
        EXPECT_NE(load, std::string::npos) << run.err;
        EXPECT_NE(run.err.find("   engine intialization failed", load), std::string::npos) << run.err;
    }
}

// The data maker's archive carries the hash of its data: any damage to it
// refuses the start with one message that names the archive, then the
// engine stage's text, and nothing of the archive is read.
TEST_F(PlayerProgramTest, ADamagedDataArchiveIsRefusedWithOneMessageNamingIt)
{
    const std::string path = m_Data + "/data.velto3d";
    const std::string original = player_tests::ReadWholeFile(path);
    ASSERT_GT(original.size(), 100000u);
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    std::string flipped = original, zeroed = original;
    flipped[original.size() / 2] = static_cast<char>(flipped[original.size() / 2] ^ 0x01);
    std::fill(zeroed.begin() + 300000, zeroed.begin() + 304096, '\0');
    const Case cases[] = {
        {"one bit flipped", flipped},
        {"a range zeroed", zeroed},
        {"cut short", original.substr(0, original.size() * 9 / 10)},
        {"the last byte gone", original.substr(0, original.size() - 1)},
    };
    const std::string refusal = "PlayerInitEngineNoGraphics: The player data archive " + path + " is damaged: ";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteFile("Data/data.velto3d", c.bytes);
        const ProgramRun run = RunPlayer(DataArgument() + " --headless --api none --frames 5");
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(CountOf(run.err, refusal), 1u) << run.err;
        const size_t refused = run.err.find(refusal);
        EXPECT_NE(run.err.find("   engine intialization failed", refused == std::string::npos ? 0 : refused), std::string::npos) << run.err;
        EXPECT_EQ(CountOf(run.err, "is corrupted!"), 0u) << run.err;
    }
}

// Loose files carry no hash: a core file that its reader finds damaged
// refuses the start with one message that names it (its damage logged once),
// where before the player ran on without its resources.
TEST_F(PlayerProgramTest, ADamagedCoreFileIsRefusedAndNamedOnce)
{
    ASSERT_NO_FATAL_FAILURE(MakeLooseData());
    for (const char* name : {"globalgamemanagers.assets", "velto default resources", "level0", "sharedassets0.assets"})
    {
        SCOPED_TRACE(name);
        const std::string path = m_Data + "/" + name;
        const std::string original = player_tests::ReadWholeFile(path);
        WriteFile(std::string("Data/") + name, original.substr(0, original.size() / 2));
        const ProgramRun run = RunPlayer(DataArgument() + " --headless --api none --frames 5");
        WriteFile(std::string("Data/") + name, original);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(CountOf(run.err, "is damaged: the file '" + std::string(name) + "' "), 1u) << run.err;
        EXPECT_EQ(CountOf(run.err, "intialization failed"), 1u) << run.err;
        EXPECT_LE(CountOf(run.err, "is corrupted!"), 1u) << run.err;
    }
}

// A refused start ends what the start-up made before the process ends. The
// player exits 1 with or without leaks (a leak report also exits 1 in the
// sanitizer build), so the test reads the leak checker's report itself: the
// refusal at each stage a damaged core file reaches leaves none. Under the
// leak checker only; the optimised build has no report to read.
TEST_F(PlayerProgramTest, ARefusedStartLeavesNoLeakBehind)
{
    ASSERT_NO_FATAL_FAILURE(MakeLooseData());
    for (const char* name : {"globalgamemanagers.assets", "velto default resources", "level0", "sharedassets0.assets"})
    {
        SCOPED_TRACE(name);
        const std::string path = m_Data + "/" + name;
        const std::string original = player_tests::ReadWholeFile(path);
        WriteFile(std::string("Data/") + name, original.substr(0, original.size() / 2));
        const ProgramRun run = RunPlayer(DataArgument() + " --headless --api none --frames 5");
        WriteFile(std::string("Data/") + name, original);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(CountOf(run.err, "intialization failed"), 1u) << run.err;
        EXPECT_EQ(CountOf(run.err, "LeakSanitizer"), 0u) << run.err;
        EXPECT_EQ(CountOf(run.err, "leak of"), 0u) << run.err;
    }
}

// A damaged file that is not core data is named once at the start and the
// player runs on.
TEST_F(PlayerProgramTest, ADamagedOptionalFileIsNamedOnceAndThePlayerRuns)
{
    ASSERT_NO_FATAL_FAILURE(MakeLooseData());
    const std::string original = player_tests::ReadWholeFile(m_Data + "/level2");
    ASSERT_FALSE(original.empty());
    WriteFile("Data/level2", original.substr(0, 100));
    const ProgramRun run = RunPlayer(DataArgument() + " --headless --api none --frames 5");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(CountOf(run.err, "Unknown error occurred while loading '" + m_Data + "/level2'."), 1u) << run.err;
    EXPECT_EQ(CountOf(run.err, "is damaged"), 0u) << run.err;
}

TEST_F(PlayerProgramTest, WithoutBootConfigItWarnsAndRuns)
{
    std::filesystem::remove(m_Data + "/boot.config");
    const ProgramRun run = RunPlayer(DataArgument() + " --headless --api none --frames 10");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("no boot config - using default values"), std::string::npos) << run.err;
}

TEST_F(PlayerProgramTest, ABadCommandLineIsRefusedWithTheUsageLine)
{
    const std::string cases[] = {
        "--data '" + m_Root + "/missing' --headless",
        "--headless --frames 3",
        "--data '" + m_Data + "/boot.config'",
        DataArgument() + " --frames ten",
        DataArgument() + " --frames 0",
        DataArgument() + " --seconds -1",
        DataArgument() + " --seconds 2000000",
        DataArgument() + " --seconds 1e999",
        DataArgument() + " --screenshot-every 1e3 --out '" + m_Root + "'",
        DataArgument() + " --api vulkan",
        DataArgument() + " --bogus",
        DataArgument() + " --frames 3 --seconds 2",
        DataArgument() + " --api none --screenshot-every 2 --out '" + m_Root + "'",
        DataArgument() + " --api gles3 --screenshot-every 2 --out /proc/velto-unwritable",
        DataArgument() + " --api none --read-back '" + m_Root + "/read-back.png'",
    };
    for (const std::string& arguments : cases)
    {
        const ProgramRun run = RunPlayer(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments;
        EXPECT_NE(run.err.find("usage: velto-player --data DIR"), std::string::npos) << arguments;
        EXPECT_EQ(run.out, "") << arguments;
    }
}

// A feed that leaves the app inactive: no frame can come, so --frames could
// never be reached; the run ends (with the reason) instead of waiting for
// ever, and --seconds still ends it on the clock.
TEST_F(PlayerProgramTest, AFeedThatLeavesTheAppInactiveEndsTheRun)
{
    const std::string ended = "velto-player: the run ends: the event feed is used up and no frame can come (the app is not active)\n";
    const struct
    {
        const char* feed;
        const char* length;
        bool toldWhy;
    } cases[] = {
        {"0 resign\n", "--frames 30", true},
        {"0 background\n2 foreground\n", "--frames 30", true},
        {"0 resign\n", "", true},
        {"0 background\n2 foreground\n", "--seconds 1", false},
        {"0 resign\n", "--seconds 100000", false},
    };
    for (const auto& c : cases)
    {
        const std::string feed = WriteFile("feed.txt", c.feed);
        const ProgramRun run = RunPlayer(DataArgument() + " --headless --api none " + c.length + " --events '" + feed + "'");
        EXPECT_EQ(run.exitCode, 0) << c.feed << c.length << run.err;
        EXPECT_NE(run.out.find("-> applicationWillTerminate()"), std::string::npos) << c.feed << c.length;
        EXPECT_EQ(CountOf(run.err, ended), c.toldWhy ? 1u : 0u) << c.feed << c.length << run.err;
    }
}

// One run for each kind of hostile feed or option: each is refused with its
// reason before anything runs.
TEST_F(PlayerProgramTest, HostileFeedsAndOptionsAreRefusedWithTheirReason)
{
    const std::string nul = WriteFile("nul.txt", std::string("0\0x quit\n", 9));
    const std::string fifo = m_Root + "/feed.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct
    {
        std::string arguments;
        std::string reason;
    } cases[] = {
        {"--events '" + nul + "'", nul + ":1: time \"0\\0x\" holds a NUL byte"},
        {"--events /dev/zero", "/dev/zero: is a device, not a regular file"},
        {"--events '" + fifo + "'", fifo + ": is a FIFO, not a regular file"},
        {"--events '" + m_Root + "'", m_Root + ": is a folder, not a regular file"},
        {"--screen 100000x100000@3", "--screen wants WxH@S (points and scale), not \"100000x100000@3\": it is out of range"},
        {"--frames 99999999999999999999", "bad value \"99999999999999999999\" for --frames: it is out of range"},
        {"--seconds 1e-400", "bad value \"1e-400\" for --seconds: it is too small to represent"},
    };
    for (const auto& c : cases)
    {
        const ProgramRun run = RunPlayer(DataArgument() + " --headless --api none --frames 5 " + c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.arguments << run.err;
        EXPECT_EQ(run.out, "") << c.arguments;
    }
}

// Loading the first scene on the preload thread overflows a 16 KB stack in the
// sanitizer build: a size below the floor is raised to it, with one warning.
TEST_F(PlayerProgramTest, ATinyPreloadThreadStackIsRaisedToTheFloorWithOneWarning)
{
    const std::string warning = "preload-manager-thread-stack-size 1 is below the stack that loading needs; using 65536 bytes";
    ProgramRun run = RunPlayer(DataArgument() + " --headless --api none --frames 5 -- -preload-manager-thread-stack-size 1");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(CountOf(run.err, warning), 1u) << run.err;

    const std::string bootConfig = player_tests::ReadWholeFile(m_Data + "/boot.config");
    const size_t option = bootConfig.find("preload-manager-thread-stack-size=0");
    ASSERT_NE(option, std::string::npos) << bootConfig;
    std::string tiny = bootConfig;
    tiny.replace(option, std::strlen("preload-manager-thread-stack-size=0"), "preload-manager-thread-stack-size=1");
    WriteFile("Data/boot.config", tiny);
    run = RunPlayer(DataArgument() + " --headless --api none --frames 5");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(CountOf(run.err, warning), 1u) << run.err;
}

// A boot.config that is a FIFO would block the start for ever.
TEST_F(PlayerProgramTest, ABootConfigThatIsNoRegularFileIsIgnoredWithAMessage)
{
    const std::string path = m_Data + "/boot.config";
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const ProgramRun run = RunPlayer(DataArgument() + " --headless --api none --frames 5");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("Boot config file '" + path + "' is not a regular file and is ignored."), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("no boot config - using default values"), std::string::npos) << run.err;
}

TEST_F(PlayerProgramTest, SecondsEndTheRunOnTheVirtualClock)
{
    const ProgramRun run = RunPlayer(DataArgument() + " --headless --api none --seconds 2");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("-> applicationWillTerminate()"), std::string::npos);
}
} // namespace
