#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "App/Shared/ContentNames.h"
#include "Host/iOS/Tests/VirtualDisplay.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/Sanitizers.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/AppFigure.h"
#include "Tools/BundleMaker/AppFrameEditorScene.h"
#include "Tools/BundleMaker/AppMainMenuScene.h"
#include "Tools/BundleMaker/BundleMaker.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"
#include "Tools/BundleMaker/Tests/Player/PlayerFeed.h"
#include "Tools/BundleMaker/Tests/Player/PlayerLogFaults.h"
#include "Tools/BundleMaker/Tests/Player/PlayerProbes.h"

// The app as a desktop user has it: the player without --screen in a real
// window on a virtual X server (Xvfb, on a display of its own), driven by xdotool's
// mouse and keys. The default window lies wholly on a 1280 x 800 and on a
// 1920 x 1080 screen, landscape and centred (its geometry read from the X
// server). On the smaller screen the road: the menu's frame editor button,
// a limb dragged (its turn read back by the pose probe), the next frame and
// the export of the two, Space over the export button (a second export), a
// resize to half the width (the engine's screen read back by the screen
// probe; in the X screenshot the editor's button columns and the figure are
// apart), the wheel (the camera nearer the figure), a right drag (the camera
// moved sideways, not turned), a middle drag up (a narrower field of view),
// and the window closed: the app ends by itself and its settings are saved.
// Each screen runs a copy of this test on such a server; the copy drives the
// player.
namespace
{
namespace Names = ContentNames;
using namespace player_tests;

constexpr const char* kChildVariable = "VELTO_DESKTOP_WINDOW_CHILD";
constexpr const char* kScreenVariable = "VELTO_DESKTOP_WINDOW_SCREEN";
constexpr int kDragTicks = 20;

bool OnPath(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string OutputOf(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[256];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            out.append(buffer, read);
        ::pclose(pipe);
    }
    return out;
}

void Pause(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The window's place and size as the X server has them.
struct Geometry
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The player under X without --screen: its process and its window.
class DesktopPlayer
{
public:
    bool Start(const std::string& data, const std::string& home, const std::string& log, const std::string& shots)
    {
        m_Log = log;
        const std::string program = VELTO_PLAYER_PROGRAM;
        std::vector<std::string> arguments = {program, "--data", data, "--home", home, "--seconds", "600"};
        if (!shots.empty())
            arguments.insert(arguments.end(), {"--screenshot-every", "15", "--out", shots});
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (log + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int spawned = posix_spawn(&m_Pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return false;
        // The window shows with the first presented frame.
        for (int tries = 0; tries < 900 && m_Window.empty(); ++tries)
        {
            const std::string found = OutputOf("xdotool search --onlyvisible --pid " + std::to_string(m_Pid) + " 2>/dev/null");
            m_Window = found.substr(0, found.find('\n'));
            if (m_Window.empty())
                Pause(0.1);
        }
        return !m_Window.empty();
    }
    ~DesktopPlayer() { Stop(); }

    void Stop()
    {
        if (m_Pid <= 0)
            return;
        ::kill(m_Pid, SIGTERM);
        int status = 0;
        ::waitpid(m_Pid, &status, 0);
        m_Pid = -1;
    }
    // Whether the player ended by itself within `seconds`, with its exit code:
    // a bound for a player that hangs (a sanitizer player's shut-down on a
    // machine loaded a hundred times over took more than 20 s).
    bool Ended(double seconds, int* code)
    {
        for (double waited = 0.0; waited < seconds; waited += 0.1)
        {
            int status = 0;
            if (::waitpid(m_Pid, &status, WNOHANG) == m_Pid)
            {
                m_Pid = -1;
                *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return true;
            }
            Pause(0.1);
        }
        return false;
    }
    // What a player that did not end was doing: the last lines of its logs
    // and the stack of each of its threads, for the failure's message.
    std::string Whereabouts() const
    {
        const auto tail = [](const std::string& text)
        {
            size_t at = text.size();
            for (int lines = 0; lines < 30 && at != 0 && at != std::string::npos; ++lines)
                at = text.rfind('\n', at - 1);
            return "\n" + text.substr(at == std::string::npos ? 0 : at);
        };
        std::string out = "\n--- the end of its error log:" + tail(player_tests::ReadWholeFile(m_Log)) +
                          "\n--- the end of its output:" + tail(player_tests::ReadWholeFile(m_Log + ".out"));
        if (m_Pid > 0 && OnPath("gdb"))
            out += "\n--- its threads:\n" + OutputOf("gdb -p " + std::to_string(m_Pid) +
                                                   " -batch -nx -ex 'thread apply all bt 25' 2>/dev/null | grep -E '^(Thread|#)'");
        return out;
    }

    Geometry ReadGeometry() const
    {
        Geometry geometry;
        std::istringstream lines(OutputOf("xdotool getwindowgeometry --shell " + m_Window));
        std::string line;
        while (std::getline(lines, line))
        {
            const size_t equals = line.find('=');
            if (equals == std::string::npos)
                continue;
            const std::string key = line.substr(0, equals);
            const int value = std::atoi(line.c_str() + equals + 1);
            if (key == "X")
                geometry.x = value;
            else if (key == "Y")
                geometry.y = value;
            else if (key == "WIDTH")
                geometry.width = value;
            else if (key == "HEIGHT")
                geometry.height = value;
        }
        return geometry;
    }

    void Run(const std::string& commands) const { std::system(("xdotool " + commands).c_str()); }
    // A point of the window, in its pixels (the screen's points at scale 1,
    // from the window's top left).
    std::string MoveTo(const Vector2f& point) const
    {
        return "mousemove --window " + m_Window + " " + std::to_string(static_cast<int>(std::lround(point.x))) + " " +
               std::to_string(static_cast<int>(std::lround(point.y))) + " ";
    }
    // A click where the player's frames cannot be counted (the menu has no
    // probe): the press and the release a moment apart.
    void Click(const Vector2f& point) const { Run(MoveTo(point) + "sleep 0.2 mousedown 1 sleep 0.2 mouseup 1"); }

    // In the editor the player's own frames pace the mouse and the keys, so
    // that the gestures are the same at any frame rate: the press, each move
    // and the release have frames of their own.
    void ClickInEditor(const Vector2f& point) const
    {
        Run(MoveTo(point));
        WaitFrames(1);
        Run("mousedown 1");
        WaitFrames(2);
        Run("mouseup 1");
        WaitFrames(2);
    }
    // A press of the button, 20 moves over `by`, the release.
    void DragBy(int button, const Vector2f& from, const Vector2f& by) const
    {
        const std::string b = std::to_string(button);
        Run(MoveTo(from));
        WaitFrames(1);
        Run("mousedown " + b);
        WaitFrames(2);
        for (int tick = 1; tick <= kDragTicks; ++tick)
        {
            Run(MoveTo(from + by * (static_cast<float>(tick) / kDragTicks)));
            WaitFrames(1);
        }
        WaitFrames(1);
        Run("mouseup " + b);
        WaitFrames(2);
    }
    // Wheel steps away from the user (button 4) at the point, a frame apart.
    void Wheel(const Vector2f& at, int steps) const
    {
        Run(MoveTo(at));
        WaitFrames(1);
        for (int i = 0; i < steps; ++i)
        {
            Run("click 4");
            WaitFrames(1);
        }
        WaitFrames(2);
    }
    // A key pressed on the window (given the keyboard first).
    void Key(const std::string& name) const
    {
        Run("windowfocus " + m_Window);
        Pause(0.2);
        Run("key " + name);
    }
    // Waits until the player has updated `frames` more frames (the frame
    // statistics probe's lines in its log), at most a minute.
    void WaitFrames(size_t frames) const
    {
        const size_t start = UpdatedFrames();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (UpdatedFrames() < start + frames && std::chrono::steady_clock::now() < end)
            Pause(0.01);
    }
    size_t UpdatedFrames() const
    {
        const std::string text = player_tests::ReadWholeFile(m_Log);
        size_t count = 0;
        for (size_t at = text.find(PlayerProbes::kFrameStatsLine); at != std::string::npos; at = text.find(PlayerProbes::kFrameStatsLine, at + 1))
            ++count;
        return count;
    }
    void Resize(int width, int height) const
    {
        Run("windowsize " + m_Window + " " + std::to_string(width) + " " + std::to_string(height));
    }
    // The window manager's close: WM_DELETE_WINDOW sent to the window.
    void Close() const
    {
        const std::string script = "import ctypes,sys\n"
                                   "x=ctypes.cdll.LoadLibrary('libX11.so.6')\n"
                                   "x.XOpenDisplay.restype=ctypes.c_void_p\n"
                                   "d=ctypes.c_void_p(x.XOpenDisplay(None))\n"
                                   "x.XInternAtom.restype=ctypes.c_ulong\n"
                                   "p=x.XInternAtom(d,b'WM_PROTOCOLS',0)\n"
                                   "w=x.XInternAtom(d,b'WM_DELETE_WINDOW',0)\n"
                                   "class E(ctypes.Structure):\n"
                                   " _fields_=[('type',ctypes.c_int),('serial',ctypes.c_ulong),('send_event',ctypes.c_int),"
                                   "('display',ctypes.c_void_p),('window',ctypes.c_ulong),('message_type',ctypes.c_ulong),"
                                   "('format',ctypes.c_int),('l',ctypes.c_long*5),('pad',ctypes.c_long*12)]\n"
                                   "e=E();e.type=33;e.window=int(sys.argv[1]);e.message_type=p;e.format=32;e.l[0]=w\n"
                                   "x.XSendEvent(d,ctypes.c_ulong(e.window),0,0,ctypes.byref(e));x.XFlush(d)\n";
        const std::filesystem::path file = std::filesystem::temp_directory_path() / ("velto-close-" + std::to_string(::getpid()) + ".py");
        std::FILE* out = std::fopen(file.c_str(), "w");
        std::fputs(script.c_str(), out);
        std::fclose(out);
        std::system(("/usr/bin/python3 '" + file.string() + "' " + m_Window).c_str());
        std::filesystem::remove(file);
    }
    // The X server's picture of the whole screen.
    Picture Screenshot(const std::filesystem::path& file) const
    {
        std::system(("import -window root '" + file.string() + "'").c_str());
        return ReadPicture(file);
    }

private:
    pid_t m_Pid = -1;
    std::string m_Window;
    std::string m_Log;
};

// The probes' lines read back.
struct Pose
{
    Vector3f position;
    Quaternionf rotation;
};

struct ScreenLine
{
    int width = 0;
    int height = 0;
    float fieldOfView = 0.0f;
};

struct ProbeLog
{
    std::map<std::string, Pose> last;
    std::vector<ScreenLine> screens;
    bool Has(const std::string& name) const { return last.count(name) != 0; }
};

ProbeLog ReadProbes(const std::string& path)
{
    ProbeLog read;
    std::istringstream lines(player_tests::ReadWholeFile(path));
    std::string line;
    while (std::getline(lines, line))
    {
        if (const size_t at = line.find(PlayerProbes::kPoseLine); at != std::string::npos)
        {
            std::istringstream fields(line.substr(at + std::string(PlayerProbes::kPoseLine).size()));
            int frame = 0;
            float seconds = 0.0f;
            std::string name;
            Pose pose;
            if (fields >> frame >> seconds >> name >> pose.position.x >> pose.position.y >> pose.position.z >> pose.rotation.x >>
                pose.rotation.y >> pose.rotation.z >> pose.rotation.w)
                read.last[name] = pose;
        }
        else if (const size_t at = line.find(PlayerProbes::kScreenLine); at != std::string::npos)
        {
            std::istringstream fields(line.substr(at + std::string(PlayerProbes::kScreenLine).size()));
            int frame = 0;
            float seconds = 0.0f;
            float safe[4] = {};
            ScreenLine screen;
            if (fields >> frame >> seconds >> screen.width >> screen.height >> safe[0] >> safe[1] >> safe[2] >> safe[3] >> screen.fieldOfView)
                read.screens.push_back(screen);
        }
    }
    return read;
}

bool WaitFor(const std::string& log, const std::string& name, double seconds)
{
    for (double waited = 0.0; waited < seconds; waited += 0.2)
    {
        if (ReadProbes(log).Has(name))
            return true;
        Pause(0.2);
    }
    return false;
}

// Waits until the screen probe's last line shows the size, at most `seconds`.
bool WaitForScreen(const std::string& log, int width, int height, double seconds)
{
    for (double waited = 0.0; waited < seconds; waited += 0.2)
    {
        const ProbeLog read = ReadProbes(log);
        if (!read.screens.empty() && read.screens.back().width == width && read.screens.back().height == height)
            return true;
        Pause(0.2);
    }
    return false;
}

float TurnAboutOwnX(const Quaternionf& before, const Quaternionf& after)
{
    const Quaternionf delta = Inverse(before) * after;
    const float sign = delta.w < 0.0f ? -1.0f : 1.0f;
    return Rad2Deg(2.0f * std::atan2(sign * delta.x, sign * delta.w));
}

Vector3f CameraRight(const Quaternionf& rotation)
{
    return RotateVectorByQuat(rotation, Vector3f(1.0f, 0.0f, 0.0f));
}

size_t CountPngs(const std::filesystem::path& folder)
{
    size_t count = 0;
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
            count += entry.path().extension() == ".png" ? 1 : 0;
    return count;
}

// The newest PNG the player's --screenshot-every wrote.
std::filesystem::path NewestShot(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> shots;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".png")
            shots.push_back(entry.path());
    std::sort(shots.begin(), shots.end());
    return shots.empty() ? std::filesystem::path() : shots.back();
}

bool IsBackground(const uint8_t* p)
{
    // The view's clear colour is a blue, well apart from the figure's greys
    // and the buttons' dark grey; the ground below it a bluish grey, lit or
    // in the figure's shadow (the figure's faces are neutral greys).
    const int blueOver = p[2] - p[0];
    return (blueOver > 40 && p[2] > 90) || (blueOver >= 12 && blueOver <= 40 && p[0] >= 40 && p[2] <= 200);
}

// The buttons' dark slate (a little bluer than the figure's dark faces and
// the floor, far less than the background).
bool IsButton(const uint8_t* p)
{
    const int blueOver = p[2] - p[0];
    return p[0] >= 25 && p[0] <= 70 && p[1] >= 28 && p[1] <= 75 && p[2] >= 40 && p[2] <= 90 && blueOver >= 8 && blueOver <= 25;
}

// In the part of the X screenshot that shows the screen (left, top, width x
// height): the editor's button columns (the dark buttons in the left and
// right fifths) and the figure between them are apart: in every row that
// shows a button of a column, the strip of pixels along the button's inner
// edge is background, and the figure shows between the columns. Answers why
// not, or empty.
std::string ColumnsAndFigureApart(const Picture& picture, int left, int top, int width, int height)
{
    const auto pixel = [&](int x, int y) { return &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4]; };
    constexpr int strip = 4;
    int leftRows = 0;
    int rightRows = 0;
    size_t figure = 0;
    for (int y = 0; y < height; ++y)
    {
        int leftEdge = -1;
        int rightEdge = width;
        for (int x = 0; x < width / 5; ++x)
            if (IsButton(pixel(left + x, top + y)))
                leftEdge = x;
        for (int x = width - 1; x > width - width / 5; --x)
            if (IsButton(pixel(left + x, top + y)))
                rightEdge = x;
        if (leftEdge >= 0)
        {
            ++leftRows;
            for (int x = leftEdge + 1; x <= leftEdge + strip; ++x)
                if (!IsBackground(pixel(left + x, top + y)))
                    return "the figure meets the left column at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
        if (rightEdge < width)
        {
            ++rightRows;
            for (int x = rightEdge - strip; x < rightEdge; ++x)
                if (!IsBackground(pixel(left + x, top + y)))
                    return "the figure meets the right column at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
        for (int x = width / 5; x < width - width / 5; ++x)
            figure += IsBackground(pixel(left + x, top + y)) ? 0 : 1;
    }
    // Ten buttons a column, each some rows high.
    if (leftRows < 40 || rightRows < 40)
        return "no two button columns in the window's picture (" + std::to_string(leftRows) + " and " + std::to_string(rightRows) + " rows)";
    if (figure < 2000)
        return "only " + std::to_string(figure) + " figure pixels between the columns";
    return std::string();
}

// The frame editor's menu button on a screen of the size.
Vector2f MenuButton(const Vector2f& screen)
{
    return MainMenuButtonCentre(screen, 5);
}

Vector2f EditorButton(const char* handler, const Vector2f& screen)
{
    for (size_t i = 0; i < kFrameEditorButtonCount; ++i)
        if (std::string(kFrameEditorButtons[i].handler) == handler)
            return FrameEditorButtonCentre(i, screen);
    ADD_FAILURE() << "no editor button calls " << handler;
    return Vector2f(0.0f, 0.0f);
}

// The child's checks of the default window on the screen it runs on.
void CheckTheDefaultWindow(int screenWidth, int screenHeight, const std::filesystem::path& root)
{
    const std::string log = (root / "player.log").string();
    DesktopPlayer player;
    ASSERT_TRUE(player.Start((root / "Data").string(), (root / "home").string(), log, "")) << player_tests::ReadWholeFile(log);
    Pause(1.0);
    const Geometry window = player.ReadGeometry();
    std::cout << "[ window ] " << screenWidth << " x " << screenHeight << " screen: window " << window.width << " x " << window.height
              << " at (" << window.x << ", " << window.y << ")\n";
    EXPECT_GT(window.width, window.height) << "landscape";
    EXPECT_GE(window.x, 0);
    EXPECT_GE(window.y, 0);
    EXPECT_LE(window.x + window.width, screenWidth);
    EXPECT_LE(window.y + window.height, screenHeight);
    EXPECT_NEAR(window.x, (screenWidth - window.width) / 2, 2) << "centred across";
    EXPECT_NEAR(window.y, (screenHeight - window.height) / 2, 2) << "centred down";
    // As large as the margins let it be.
    EXPECT_GE(std::max(window.width / (0.9 * screenWidth), window.height / (0.9 * screenHeight)), 0.98);
    // Escape in the menu quits the app.
    Pause(2.0);
    player.Key("Escape");
    int code = -1;
    EXPECT_TRUE(player.Ended(120.0, &code)) << "Escape in the menu did not end the app" << player.Whereabouts();
    EXPECT_EQ(code, 0);
    player.Stop();
}

void DriveTheDesktopRoad(const std::filesystem::path& root)
{
    const std::string log = (root / "player.log").string();
    const std::filesystem::path home = root / "home";
    const std::filesystem::path shots = root / "shots";
    std::filesystem::create_directories(shots);
    DesktopPlayer player;
    ASSERT_TRUE(player.Start((root / "Data").string(), home.string(), log, shots.string())) << player_tests::ReadWholeFile(log);
    Pause(1.0);
    const Geometry window = player.ReadGeometry();
    const Vector2f screen(static_cast<float>(window.width), static_cast<float>(window.height));

    // The menu's button until the editor's scene is up.
    bool inEditor = false;
    for (int tries = 0; tries < 20 && !inEditor; ++tries)
    {
        player.Click(MenuButton(screen));
        inEditor = WaitFor(log, "LeftUpperLeg", 3.0);
    }
    ASSERT_TRUE(inEditor) << "the frame editor never showed\n" << player_tests::ReadWholeFile(log);
    player.WaitFrames(10);
    ASSERT_TRUE(WaitForScreen(log, window.width, window.height, 10.0)) << "the engine's screen is not the window";

    // A limb dragged up turns about its own x axis against the mouse.
    {
        const Pose before = ReadProbes(log).last["LeftUpperLeg"];
        player.DragBy(1, FrameEditorScreenPoint(PosableFigurePartCentre("LeftUpperLeg"), screen), Vector2f(0.0f, -90.0f));
        player.WaitFrames(3);
        const float turn = TurnAboutOwnX(before.rotation, ReadProbes(log).last["LeftUpperLeg"].rotation);
        EXPECT_LE(turn, -10.0f) << "turned " << turn << " degrees under the window's mouse";
        std::cout << "[ desktop ] left upper leg up: " << turn << " degrees\n";
    }

    // The next frame, and the export of the two into the documents folder.
    player.ClickInEditor(EditorButton("GoToNextFrame", screen));
    player.WaitFrames(3);
    player.ClickInEditor(EditorButton("BeginFrameExport", screen));
    size_t pngs = 0;
    for (int waited = 0; waited < 150 && pngs < 2; ++waited)
    {
        Pause(0.2);
        pngs = CountPngs(home / "Documents");
    }
    EXPECT_GE(pngs, 2u) << "the export wrote no two frames";
    Pause(2.0);
    // Space clicks at the cursor: over the export button, a second export.
    {
        const size_t first = CountPngs(home / "Documents");
        player.Run(player.MoveTo(EditorButton("BeginFrameExport", screen)));
        player.WaitFrames(2);
        player.Key("space");
        size_t now = first;
        for (int waited = 0; waited < 150 && now < 2 * first; ++waited)
        {
            Pause(0.2);
            now = CountPngs(home / "Documents");
        }
        EXPECT_EQ(now, 2 * first) << "Space over the export button did not export again";
        Pause(1.0);
    }

    // Half the width: the window past square keeps the landscape screen at
    // the device's shape across it; the engine's screen, the player's frames
    // and the X server's picture follow, and the columns and the figure stay
    // apart.
    {
        const int half = window.width / 2;
        player.Resize(half, window.height);
        const int expectedHeight = static_cast<int>(std::lround(half * 375.0 / 667.0));
        EXPECT_TRUE(WaitForScreen(log, half, expectedHeight, 60.0)) << "the engine's screen is not the device's shape across the window";
        // The player's --screenshot-every frame of the new size.
        player.WaitFrames(20);
        const ProbeLog read = ReadProbes(log);
        ASSERT_FALSE(read.screens.empty());
        const ScreenLine shown = read.screens.back();
        ASSERT_EQ(shown.width, half) << "the engine's screen did not follow the resize";
        const Geometry resized = player.ReadGeometry();
        EXPECT_EQ(resized.width, half);
        const Picture shot = ReadPicture(NewestShot(shots));
        EXPECT_EQ(shot.width, static_cast<uint32_t>(shown.width)) << "the player's frame";
        EXPECT_EQ(shot.height, static_cast<uint32_t>(shown.height));
        const Picture x = player.Screenshot(root / "x-half.png");
        ASSERT_GT(x.width, 0u);
        const std::string apart =
            ColumnsAndFigureApart(x, resized.x, resized.y + (resized.height - shown.height) / 2, shown.width, shown.height);
        EXPECT_TRUE(apart.empty()) << apart;
        if (!apart.empty())
            std::filesystem::copy_file(root / "x-half.png", std::filesystem::temp_directory_path() / "velto-desktop-window-half.png",
                                       std::filesystem::copy_options::overwrite_existing);
        std::cout << "[ desktop ] half width: screen " << shown.width << " x " << shown.height << " in a " << resized.width << " x "
                  << resized.height << " window\n";
        player.Resize(window.width, window.height);
        ASSERT_TRUE(WaitForScreen(log, window.width, window.height, 60.0)) << "the engine's screen did not follow the size back";
        player.WaitFrames(5);
    }

    // An empty place of the view, left of the figure and above the bottom
    // margin.
    const Vector2f empty(0.3f * screen.x, 0.45f * screen.y);
    const auto distance = [&log]
    {
        const ProbeLog read = ReadProbes(log);
        return Magnitude(read.last.at("camera").position - read.last.at("Pelvis").position);
    };

    // Three wheel steps away from the user bring the camera 3 x 0.32 nearer
    // (the editor's mode stops it 0.9 from the pivot).
    {
        const float before = distance();
        player.Wheel(empty, 3);
        player.WaitFrames(3);
        const float after = distance();
        std::cout << "[ desktop ] wheel: camera " << before << " -> " << after << " from the pelvis\n";
        EXPECT_NEAR(before - after, 0.96f, 0.3f) << "the wheel's zoom";
    }

    // A right drag is two fingers moving together: the view pans (the camera
    // moves against the drag along its right axis and does not turn).
    {
        const Pose before = ReadProbes(log).last["camera"];
        player.DragBy(3, empty, Vector2f(120.0f, 0.0f));
        player.WaitFrames(3);
        const Pose after = ReadProbes(log).last["camera"];
        const float along = Dot(after.position - before.position, CameraRight(before.rotation));
        const float turned = std::fabs(Dot(before.rotation, after.rotation));
        std::cout << "[ desktop ] right drag: camera moved " << along << " along its right axis\n";
        EXPECT_LT(along, -0.3f) << "the pan";
        EXPECT_GT(turned, 0.9999f) << "a pan does not turn the camera";
    }

    // A middle drag up spreads two fingers: a pinch that narrows the field of
    // view.
    {
        const float before = ReadProbes(log).screens.back().fieldOfView;
        player.DragBy(2, empty, Vector2f(0.0f, -60.0f));
        player.WaitFrames(3);
        const float after = ReadProbes(log).screens.back().fieldOfView;
        std::cout << "[ desktop ] middle drag up: field of view " << before << " -> " << after << "\n";
        EXPECT_LT(after, before - 2.0f) << "the pinch";
    }

    // The window's close ends the app through its terminate path, which
    // saves its settings.
    const std::filesystem::path settings = home / "Library" / "Preferences" / "velto-user-defaults.json";
    std::error_code error;
    const auto saved = std::filesystem::exists(settings, error) ? std::filesystem::last_write_time(settings, error)
                                                                : std::filesystem::file_time_type::min();
    Pause(1.1);
    player.Close();
    int code = -1;
    ASSERT_TRUE(player.Ended(120.0, &code)) << "the window's close did not end the app" << player.Whereabouts();
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(std::filesystem::exists(settings, error));
    EXPECT_GT(std::filesystem::last_write_time(settings, error), saved) << "the settings were not saved at the close";
    EXPECT_NE(player_tests::ReadWholeFile(log + ".out").find("-> applicationWillTerminate()"), std::string::npos);
    const std::string text = player_tests::ReadWholeFile(log);
    const std::vector<std::string> faults = PlayerLogFaultLines(text);
    EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines, the first: " << (faults.empty() ? "" : faults[0]);
}

class DesktopWindowPlayerTest : public BundleMakerTest
{
protected:
    void SetUp() override
    {
        const std::span<const managed::AssemblyRegistration> assemblies = PlayerProbes::GetProbePlayerAssemblies();
        SetScriptingAssemblyRegistrationList(assemblies.data(), assemblies.size());
        BundleMakerTest::SetUp();
    }
    void TearDown() override
    {
        BundleMakerTest::TearDown();
        SetScriptingAssemblyRegistrationList(nullptr, 0);
    }
};

// One run: the default window on both screens, then the road on the smaller.
TEST_F(DesktopWindowPlayerTest, TheDefaultWindowFitsAndTheAppTakesTheMouseWheelAResizeAndTheClose)
{
    if (const char* child = std::getenv(kChildVariable))
    {
        const std::string screen = std::getenv(kScreenVariable) != nullptr ? std::getenv(kScreenVariable) : "";
        const int width = std::atoi(screen.c_str());
        const int height = std::atoi(screen.c_str() + screen.find('x') + 1);
        CheckTheDefaultWindow(width, height, child);
        if (!HasFatalFailure() && width == 1280)
            DriveTheDesktopRoad(child);
        return;
    }
    for (const char* program : {"Xvfb", "xdotool", "import"})
        if (!OnPath(program))
            GTEST_SKIP() << program << " is not installed (Debian packages xvfb, xdotool and imagemagick); the desktop window needs them";
    const std::filesystem::path root = std::filesystem::temp_directory_path() / ("velto-desktop-window-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    DataFolderDescription description = MakeAppDataFolderDescription(AppOpening::kMenu);
    ASSERT_GT(description.scenes.size(), 1u);
    for (GameObjectDescription& sceneRoot : description.scenes[1].roots)
        if (sceneRoot.name == Names::kOrientationHolderName)
        {
            ComponentDescription pose;
            pose.script = "PlayerProbes.PoseProbe";
            sceneRoot.components.push_back(pose);
            ComponentDescription screenProbe;
            screenProbe.script = "PlayerProbes.ScreenProbe";
            sceneRoot.components.push_back(screenProbe);
            // Its lines count the frames that pace the mouse.
            ComponentDescription frames;
            frames.script = "PlayerProbes.FrameStatsProbe";
            sceneRoot.components.push_back(frames);
        }
    std::string error;
    ASSERT_EQ(MakeDataFolder(description, "test", (root / "Data").string(), ArchiveMode::kNone, false, error), MakeFolderResult::kMade)
        << error;

    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';
    for (const char* screen : {"1920x1080", "1280x800"})
    {
        SCOPED_TRACE(screen);
        std::filesystem::remove_all(root / "home");
        std::string environment = std::string("env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX LIBGL_ALWAYS_SOFTWARE=1 ") + kChildVariable +
                                  "='" + root.string() + "' " + kScreenVariable + "=" + screen;
#if VELTO_ADDRESS_SANITIZER
        // SDL's X11 start-up keeps the message bus connection libdbus opened
        // for the life of the process (see the windowed road).
        environment += " LSAN_OPTIONS=detect_leaks=0";
#endif
        const int status = virtual_display::Run(
            std::string(screen) + "x24", environment,
            "'" + std::string(self) + "' --gtest_filter=DesktopWindowPlayerTest.TheDefaultWindowFitsAndTheAppTakesTheMouseWheelAResizeAndTheClose");
        ASSERT_NE(status, -1) << "no virtual X server took clients within a minute";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the desktop window failed under Xvfb on " << screen << " (see the output above)";
    }
    std::filesystem::remove_all(root);
}
} // namespace
