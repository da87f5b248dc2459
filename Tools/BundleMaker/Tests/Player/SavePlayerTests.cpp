#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <png.h>

#include "App/Frames/FramesTexts.h"
#include "App/Frames/ProjectFilePanel.h"
#include "App/Shared/ContentNames.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/AppFrameEditorScene.h"
#include "Tools/BundleMaker/AppMainMenuScene.h"
#include "Tools/BundleMaker/SceneComponents.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"
#include "Tools/BundleMaker/Tests/Player/PlayerFeed.h"

// The user's work through the built player when its saves are cut short: a
// large project opened from the project list in the frame editor and saved
// by leaving to the menu (the autosave), the player killed (SIGKILL) at
// random points of the save; the frames' export killed the same way; and
// the same save on a full disk (a small tmpfs as the home, when the test
// runs as root), where the message shows on screen and the editor stays.
namespace
{
namespace Names = ContentNames;
namespace PanelTexts = Frames::ProjectPanelTexts;

const Vector2f kScreen(900.0f, 600.0f);
constexpr const char* kScreenOption = "600x900@1";

std::filesystem::path& SuiteRoot()
{
    static std::filesystem::path root;
    return root;
}

std::string SuitePath(const std::string& name)
{
    return (SuiteRoot() / name).string();
}

// The default Data folder (SharedTestFolders.h).
std::string& SuiteData()
{
    static std::string data;
    return data;
}

std::string At(float at, const std::string& event)
{
    return player_tests::Seconds(at) + " " + event + "\n";
}

// The menu's mode-5 button where the menu's camera shows it.
Vector2f ModeFiveButton()
{
    return MainMenuButtonCentre(kScreen, 5);
}

Vector2f EditorButton(const char* handler)
{
    for (size_t i = 0; i < kFrameEditorButtonCount; ++i)
        if (std::string(kFrameEditorButtons[i].handler) == handler)
            return FrameEditorButtonCentre(i, kScreen);
    ADD_FAILURE() << "no editor button calls " << handler;
    return Vector2f(0.0f, 0.0f);
}

// Row `index` of the project list (mode 5: two built-in rows, then the saved
// files by name).
Vector2f ProjectRow(int index)
{
    const float scale = AppCanvasScale(kScreen);
    return Vector2f(kScreen.x * 0.5f,
                    kScreen.y * 0.5f + scale * (-160.0f + Frames::ProjectFilePanel::kRowHeight * (static_cast<float>(index) + 0.5f)));
}

// A project text as the editor writes it: `frames` frames of 100 bone items,
// 50 part positions and rotations, the reference rotation and the edited
// flag; `salt` makes the numbers differ.
std::string ProjectText(int frames, int salt)
{
    std::string text = std::to_string(frames) + "\n" + std::to_string(frames + 1) + "\nNoSound\n";
    char number[32];
    auto put = [&](float value, bool comma)
    {
        std::snprintf(number, sizeof number, "%.5f", static_cast<double>(value));
        text += number;
        if (comma)
            text += ',';
    };
    for (int f = 1; f <= frames; ++f)
    {
        for (int b = 0; b < 100; ++b)
        {
            for (int k = 0; k < 6; ++k)
                put(static_cast<float>((f * 7 + b * 3 + k + salt) % 90) * 0.5f, k < 5);
            text += b < 99 ? "*" : "#";
        }
        for (int p = 0; p < 150; ++p)
            put(static_cast<float>((f + p + salt) % 40) * 0.25f, p < 149);
        text += '#';
        for (int p = 0; p < 50; ++p)
        {
            put(0.0f, true);
            put(0.0f, true);
            put(0.0f, true);
            put(1.0f, p < 49);
        }
        text += "#0.00000,0.00000,0.00000,1.00000#1\n";
    }
    return text;
}

std::string Documents(const std::string& home)
{
    return home + "/Documents";
}

std::string AutosavePath(const std::string& home)
{
    return Documents(home) + Frames::FrameEditorATexts::kAutosavePath;
}

void WriteWhole(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A home with the old autosave and the project to open in the mode-5 folder.
void MakeHome(const std::string& home, const std::string& oldAutosave, const std::string& listed)
{
    std::filesystem::remove_all(home);
    WriteWhole(AutosavePath(home), oldAutosave);
    WriteWhole(Documents(home) + "/" + PanelTexts::kAppFolders[4] + "/big" + PanelTexts::kExtension, listed);
}

// The editor from the menu, the listed project opened, then `then` (its
// times, as the others, from the menu's first moment after the splash).
std::string FeedOpeningTheListedProject(const std::string& then)
{
    return player_tests::ShiftedFeed(player_tests::Tap(0.5f, ModeFiveButton()) +
                                         player_tests::Tap(2.5f, FrameEditorProjectsButtonCentre(kScreen)) +
                                         player_tests::Tap(3.0f, ProjectRow(2)) + then,
                                     player_tests::kSplashSeconds);
}

// `api` "none" (the null renderer) for the runs whose files alone are
// checked: they draw nothing anyone looks at, and on a software driver the
// editor's frame is most of such a run's time. The export reads
// its frames back from the device, and the full disk's screen is looked at:
// those take "gles3".
std::string PlayerArguments(const std::string& home, const std::string& feed, const std::string& shots, const char* api)
{
    return "--data '" + SuiteData() + "' --headless --api " + api + " --screen " + kScreenOption + " --events '" + feed +
           "' --home '" + home + "'" + (shots.empty() ? std::string() : " --out '" + shots + "'");
}

std::vector<std::string> Names_(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool HasTemporaryFile(const std::string& folder)
{
    for (const std::string& name : Names_(folder))
        if (name.size() > 4 && name.front() == '.' && name.compare(name.size() - 4, 4, ".tmp") == 0)
            return true;
    return false;
}

// The player started in the background; SIGKILL ends it.
struct Spawned
{
    pid_t pid = -1;
    bool Exited(int* status) { return waitpid(pid, status, WNOHANG) == pid; }
};

Spawned Spawn(const std::string& arguments)
{
    Spawned spawned;
    spawned.pid = fork();
    if (spawned.pid == 0)
    {
        const std::string command = "exec '" + std::string(VELTO_PLAYER_PROGRAM) + "' " + arguments + " >/dev/null 2>&1";
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return spawned;
}

using Clock = std::chrono::steady_clock;

// Looks again whenever an entry of the watched folder is made, renamed or
// removed (and at least every few milliseconds): the test sleeps in between,
// so that on a small machine the player, not the test's polling, has the
// processors. Without a folder to watch, it looks every millisecond.
class FolderChanges
{
public:
    explicit FolderChanges(const std::string& folder)
    {
        if (folder.empty())
            return;
        m_Fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_Fd >= 0 && inotify_add_watch(m_Fd, folder.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO) < 0)
        {
            close(m_Fd);
            m_Fd = -1;
        }
    }
    ~FolderChanges()
    {
        if (m_Fd >= 0)
            close(m_Fd);
    }
    FolderChanges(const FolderChanges&) = delete;
    FolderChanges& operator=(const FolderChanges&) = delete;

    void Wait()
    {
        if (m_Fd < 0)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return;
        }
        pollfd watched{m_Fd, POLLIN, 0};
        if (poll(&watched, 1, 5) > 0)
        {
            alignas(inotify_event) char events[4096];
            while (read(m_Fd, events, sizeof(events)) > 0)
            {
            }
        }
    }

private:
    int m_Fd = -1;
};

// Waits until `ready` holds or the player ends (false) or 180 s pass: a
// bound for a player that hangs, not a pace (a sanitizer player on a machine
// loaded a hundred times over took more than a minute to reach its save).
// `ready` is asked again on each change of the watched folder.
template <class Ready> bool WaitFor(Spawned& player, Ready&& ready, int* status, bool* exited, const std::string& watched = std::string())
{
    FolderChanges changes(watched);
    const auto until = Clock::now() + std::chrono::seconds(180);
    while (Clock::now() < until)
    {
        if (ready())
            return true;
        if (player.Exited(status))
        {
            *exited = true;
            return false;
        }
        changes.Wait();
    }
    return false;
}

bool DecodesWhole(const std::filesystem::path& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read && image.warning_or_error == 0;
}

// Pixels of the rectangle whose colour differs between the two pictures by
// more than 48 in a channel.
size_t DifferingPixels(const player_tests::Picture& a, const player_tests::Picture& b, int left, int top, int right, int bottom)
{
    size_t differing = 0;
    for (int y = std::max(top, 0); y < std::min<int>(bottom, static_cast<int>(a.height)); ++y)
        for (int x = std::max(left, 0); x < std::min<int>(right, static_cast<int>(a.width)); ++x)
        {
            const size_t at = (static_cast<size_t>(y) * a.width + static_cast<size_t>(x)) * 4;
            for (int c = 0; c < 3; ++c)
                if (std::abs(static_cast<int>(a.rgba[at + c]) - static_cast<int>(b.rgba[at + c])) > 48)
                {
                    ++differing;
                    break;
                }
        }
    return differing;
}

class SavePlayerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SuiteRoot() = std::filesystem::temp_directory_path() / ("velto-save-" + std::to_string(::getpid()));
        std::filesystem::remove_all(SuiteRoot());
        std::filesystem::create_directories(SuiteRoot());
        // The default folder, made once for the run's tests and read only.
        s_Made = player_tests::SharedMadeData("", SuiteData(), s_MadeErrors);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(SuiteRoot()); }
    void SetUp() override { ASSERT_TRUE(s_Made) << s_MadeErrors; }

    static bool s_Made;
    static std::string s_MadeErrors;
};

bool SavePlayerTest::s_Made = false;
std::string SavePlayerTest::s_MadeErrors;

// A batch of killed runs: its random seed and the number of its first run
// (each run has a home of its own). The batches are tests of their own, so
// that the executable's shards share them out.
struct KillBatch
{
    unsigned seed;
    int first;
};

std::string BatchName(const ::testing::TestParamInfo<size_t>& info)
{
    return "Batch" + std::to_string(info.param);
}

class KilledAutosaveTest : public SavePlayerTest, public ::testing::WithParamInterface<size_t>
{
};

constexpr KillBatch kAutosaveBatches[] = {{4711, 0}, {4712, 10}};
constexpr int kAutosaveKillsPerBatch = 10;
// Runs added to a batch none of whose kills fell inside a save.
constexpr int kAutosaveExtraKills = 30;

// The feed that opens the 300-frame project and leaves for the menu, which
// saves it.
std::string WriteLeaveFeed()
{
    const std::string feed = SuitePath("leave.txt");
    std::ofstream(feed) << FeedOpeningTheListedProject(player_tests::Tap(5.0f, EditorButton("LeaveToMenu")) + At(7.0f, "quit"));
    return feed;
}

// Twenty autosaves of a 300-frame project (about 2.5 MB) in two batches of
// ten, each player killed at a random point while its save's temporary file
// exists (or just after): the autosave on disk is always the old project or
// the new one, byte for byte.
TEST_P(KilledAutosaveTest, LeavesTheOldProjectOrTheNewOneWhole)
{
    const KillBatch& batch = kAutosaveBatches[GetParam()];
    const std::string older = ProjectText(299, 1);
    const std::string listed = ProjectText(300, 2);
    const std::string feed = WriteLeaveFeed();

    // A run to its end: the new autosave as the editor writes it, and how
    // long its temporary file stood. On a loaded machine the polls may miss
    // a save's short life; a player that ends before its save was seen runs
    // again.
    const std::string home = SuitePath("calibration");
    const std::string folder = std::filesystem::path(AutosavePath(home)).parent_path().string();
    Spawned calibration;
    int status = 0;
    bool exited = false, seen = false;
    for (int attempt = 0; attempt < 5 && !seen; ++attempt)
    {
        MakeHome(home, older, listed);
        calibration = Spawn(PlayerArguments(home, feed, "", "none"));
        exited = false;
        seen = WaitFor(
            calibration, [&] { return HasTemporaryFile(folder); }, &status, &exited, folder);
        if (!seen && !exited)
            kill(calibration.pid, SIGKILL);
        if (!seen)
            waitpid(calibration.pid, &status, 0);
        ASSERT_TRUE(seen || exited) << "the save never began";
    }
    ASSERT_TRUE(seen) << "no save was seen in five runs";
    const auto began = Clock::now();
    ASSERT_TRUE(WaitFor(
        calibration, [&] { return !HasTemporaryFile(folder); }, &status, &exited, folder));
    const auto window = std::max<int64_t>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - began).count(), 1000);
    waitpid(calibration.pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string newer = player_tests::ReadWholeFile(AutosavePath(home));
    ASSERT_EQ(newer.substr(0, 8), "300\n301\n");
    ASSERT_NE(newer, older);

    std::mt19937 random(batch.seed);
    int keptOld = 0, tookNew = 0, leftTemporary = 0, unseen = 0, runs = 0;
    // A save lasts a few milliseconds, its length varying from run to run:
    // on a quick machine the random points fell inside it in 1 to 4 runs of
    // 10, and in none now and then. A batch whose ten kills all fell after
    // their saves goes on with kills as soon as the temporary file is seen,
    // until one falls inside (or 30 more runs).
    const int batchEnd = batch.first + kAutosaveKillsPerBatch;
    for (int run = batch.first; run < batchEnd || (keptOld == 0 && run < batchEnd + kAutosaveExtraKills); ++run)
    {
        ++runs;
        SCOPED_TRACE(run);
        const std::string runHome = SuitePath("kill" + std::to_string(run));
        const std::string runFolder = std::filesystem::path(AutosavePath(runHome)).parent_path().string();
        Spawned player;
        seen = false;
        for (int attempt = 0; attempt < 5 && !seen; ++attempt)
        {
            // A fresh home each time (the preferences of a run included).
            MakeHome(runHome, older, listed);
            player = Spawn(PlayerArguments(runHome, feed, "", "none"));
            exited = false;
            seen = WaitFor(
                player, [&] { return HasTemporaryFile(runFolder); }, &status, &exited, runFolder);
            if (seen)
                break;
            // A save that ended before a poll saw it: it saved whole, and
            // the run starts again to be killed.
            if (!exited)
                kill(player.pid, SIGKILL);
            waitpid(player.pid, &status, 0);
            ASSERT_TRUE(exited) << "the save never began";
            EXPECT_EQ(player_tests::ReadWholeFile(AutosavePath(runHome)), newer) << "a save that was not seen";
            ++unseen;
        }
        ASSERT_TRUE(seen) << "no save was seen in five runs";
        // Anywhere in the save and a little after it; the added runs at once.
        const int64_t delay = run < batchEnd ? std::uniform_int_distribution<int64_t>(0, window * 3 / 2)(random) : 0;
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        kill(player.pid, SIGKILL);
        waitpid(player.pid, &status, 0);
        const std::string onDisk = player_tests::ReadWholeFile(AutosavePath(runHome));
        EXPECT_TRUE(onDisk == older || onDisk == newer) << "the autosave is " << onDisk.size() << " bytes, neither project";
        keptOld += onDisk == older;
        tookNew += onDisk == newer;
        leftTemporary += HasTemporaryFile(runFolder);
    }
    std::printf("%d killed autosaves: %d kept the old project, %d held the new one, %d left a temporary file (%d runs ended unseen "
                "and ran again)\n",
                runs, keptOld, tookNew, leftTemporary, unseen);
    EXPECT_GT(keptOld, 0) << "some kills must fall inside the save";
}

INSTANTIATE_TEST_SUITE_P(Kills, KilledAutosaveTest, ::testing::Range<size_t>(0, std::size(kAutosaveBatches)), BatchName);

// The next save of a home where a killed save left its temporary file
// removes it, and writes the autosave a home without one gets.
TEST_F(SavePlayerTest, TheNextAutosaveRemovesWhatAKilledOneLeft)
{
    const std::string older = ProjectText(299, 1);
    const std::string listed = ProjectText(300, 2);
    const std::string feed = WriteLeaveFeed();
    const std::string clean = SuitePath("clean");
    MakeHome(clean, older, listed);
    const player_tests::ProgramRun first =
        player_tests::RunProgram(VELTO_PLAYER_PROGRAM, PlayerArguments(clean, feed, "", "none"), SuiteRoot().string());
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::string newer = player_tests::ReadWholeFile(AutosavePath(clean));
    ASSERT_EQ(newer.substr(0, 8), "300\n301\n");

    const std::string home = SuitePath("leftover");
    const std::string folder = std::filesystem::path(AutosavePath(home)).parent_path().string();
    MakeHome(home, older, listed);
    WriteWhole(folder + "/.Autosave_Latest.vprj.999999998-0.tmp", "left by a killed save");
    const player_tests::ProgramRun after =
        player_tests::RunProgram(VELTO_PLAYER_PROGRAM, PlayerArguments(home, feed, "", "none"), SuiteRoot().string());
    EXPECT_EQ(after.exitCode, 0) << after.err;
    EXPECT_EQ(player_tests::ReadWholeFile(AutosavePath(home)), newer);
    EXPECT_EQ(Names_(folder), std::vector<std::string>{"Autosave_Latest.vprj"});
}

class KilledExportTest : public SavePlayerTest, public ::testing::WithParamInterface<size_t>
{
};

constexpr KillBatch kExportBatches[] = {{1234, 0}, {1235, 5}};
constexpr int kExportKillsPerBatch = 5;

// The frames' export killed at random points after its first image, ten
// times in two batches of five: every image file it left under its name
// decodes whole.
TEST_P(KilledExportTest, LeavesOnlyWholeImages)
{
    const KillBatch& batch = kExportBatches[GetParam()];
    const std::string listed = ProjectText(40, 3);
    const std::string feed = SuitePath("export.txt");
    std::ofstream(feed) << FeedOpeningTheListedProject(player_tests::Tap(5.0f, EditorButton("BeginFrameExport")) + At(14.0f, "quit"));
    std::mt19937 random(batch.seed);
    int images = 0, killedDuring = 0;
    for (int run = batch.first; run < batch.first + kExportKillsPerBatch; ++run)
    {
        SCOPED_TRACE(run);
        const std::string home = SuitePath("export" + std::to_string(run));
        MakeHome(home, ProjectText(1, 0), listed);
        auto pngs = [&]
        {
            std::vector<std::filesystem::path> found;
            std::error_code ignored;
            for (auto it = std::filesystem::recursive_directory_iterator(Documents(home), ignored);
                 it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
                if (it->path().extension() == ".png")
                    found.push_back(it->path());
            return found;
        };
        Spawned player = Spawn(PlayerArguments(home, feed, "", "gles3"));
        int status = 0;
        bool exited = false;
        ASSERT_TRUE(WaitFor(
            player, [&] { return !pngs().empty(); }, &status, &exited))
            << "the export never began";
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 1500)(random)));
        killedDuring += !player.Exited(&status);
        kill(player.pid, SIGKILL);
        waitpid(player.pid, &status, 0);
        for (const std::filesystem::path& png : pngs())
        {
            ++images;
            EXPECT_TRUE(DecodesWhole(png)) << png;
        }
    }
    std::printf("%d killed exports: %d images left, all checked; %d kills fell while the player ran\n", kExportKillsPerBatch, images,
                killedDuring);
    EXPECT_GT(killedDuring, 0);
}

INSTANTIATE_TEST_SUITE_P(Kills, KilledExportTest, ::testing::Range<size_t>(0, std::size(kExportBatches)), BatchName);

// On a full disk (a 12 MB tmpfs as the home, filled but for 256 KB) the
// autosave of a large project fails: the old autosave stays whole, the
// message shows on screen, and the editor stays with its frames (no leave).
TEST_F(SavePlayerTest, OnAFullDiskTheSaveFailsOnScreenAndKeepsTheOldProjectAndTheFrames)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a small tmpfs needs root";
    const std::string home = SuitePath("full");
    std::filesystem::create_directories(home);
    if (mount("tmpfs", home.c_str(), "tmpfs", 0, "size=12m") != 0)
        GTEST_SKIP() << "no tmpfs could be mounted here";
    struct Unmount
    {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{home};
    const std::string older = ProjectText(3, 5);
    WriteWhole(AutosavePath(home), older);
    WriteWhole(Documents(home) + "/" + PanelTexts::kAppFolders[4] + "/big" + PanelTexts::kExtension, ProjectText(300, 6));
    {
        // Fill the disk but for 256 KB: the program cache and the
        // preferences fit, the 2.5 MB project does not.
        std::ofstream filler(home + "/filler", std::ios::binary);
        const std::string block(64 * 1024, 'f');
        const std::filesystem::space_info space = std::filesystem::space(home);
        for (uintmax_t left = space.available; left > 256 * 1024 + block.size(); left -= block.size())
            filler.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    const std::string feed = SuitePath("full.txt");
    std::ofstream(feed) << FeedOpeningTheListedProject(At(4.5f, "capture frame") + player_tests::Tap(5.0f, EditorButton("LeaveToMenu")) +
                                                       At(5.5f, "capture frame") + At(7.0f, "capture frame") + At(7.5f, "quit"));
    const std::string shots = SuitePath("full-shots");
    const player_tests::ProgramRun run =
        player_tests::RunProgram(VELTO_PLAYER_PROGRAM, PlayerArguments(home, feed, shots, "gles3"), SuiteRoot().string());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(PanelTexts::kSaveFailedLog), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    EXPECT_EQ(player_tests::ReadWholeFile(AutosavePath(home)), older) << "the old autosave stays whole";
    EXPECT_FALSE(HasTemporaryFile(std::filesystem::path(AutosavePath(home)).parent_path().string()));

    std::vector<std::string> captures;
    for (const std::string& name : Names_(shots))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
            captures.push_back(shots + "/" + name);
    ASSERT_EQ(captures.size(), 3u) << "three captures";
    const player_tests::Picture before = player_tests::ReadPicture(captures[0]), failed = player_tests::ReadPicture(captures[1]),
                                later = player_tests::ReadPicture(captures[2]);
    ASSERT_EQ(before.width, static_cast<uint32_t>(kScreen.x));
    ASSERT_EQ(failed.rgba.size(), before.rgba.size());
    ASSERT_EQ(later.rgba.size(), before.rgba.size());
    // The message line at the top middle shows the failure, and has gone a
    // second later; the editor's column stands as before (no leave).
    const float scale = AppCanvasScale(kScreen);
    const int left = static_cast<int>(kScreen.x * 0.5f - 240.0f * scale), right = static_cast<int>(kScreen.x * 0.5f + 240.0f * scale);
    const int top = static_cast<int>(12.0f * scale), bottom = static_cast<int>(48.0f * scale);
    EXPECT_GT(DifferingPixels(before, failed, left, top, right, bottom), 150u) << "the message shows";
    EXPECT_LT(DifferingPixels(before, later, left, top, right, bottom), 20u) << "and goes";
    const Vector2f menu = EditorButton("LeaveToMenu");
    EXPECT_EQ(DifferingPixels(before, later, static_cast<int>(menu.x - 20), static_cast<int>(menu.y - 20), static_cast<int>(menu.x + 20),
                              static_cast<int>(menu.y + 20)),
              0u)
        << "the editor stays";
}
} // namespace
