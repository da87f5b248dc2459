#pragma once

#include <string>

namespace ios
{

// What a screen is made of: size in points, scale, and the most frames per
// second it shows.
struct ScreenSpec
{
    double width = 375.0;
    double height = 667.0;
    double scale = 2.0;
    int maximumFramesPerSecond = 60;
    // The trait collection's display gamut: 0 sRGB, 1 P3 (only tests set it).
    int displayGamut = 0;
};

// What a screen may be: a scale from 1 to 4, and each side at least one point
// and at most 8192 pixels (points times scale).
constexpr double kMinimumScreenScale = 1.0;
constexpr double kMaximumScreenScale = 4.0;
constexpr double kMaximumScreenPixels = 8192.0;

// Parses "WxH@S" (points and scale, e.g. "375x667@2"), each number whole (see
// HostNumbers.h) and the screen within the bounds above; false on anything
// else, with why empty when the text is not of that form or a part is no
// number, else a phrase that follows "it" ("holds a NUL byte", "has a part
// that is too large to represent", "has a scale out of range (1 to 4)", ...).
bool ParseScreenSpec(const std::string& text, ScreenSpec* spec, std::string* why);
bool ParseScreenSpec(const std::string& text, ScreenSpec* spec);

// How the platform runs: headless (scripted events, surfaceless GL, virtual
// clock) or windowed (SDL2 window, real clock), and the facts it tells about
// the device. Filled from the command line and the environment before launch.
struct HostConfiguration
{
    bool headless = true;
    bool virtualClock = true;
    std::string eventsFile;
    std::string model = "iPhone10,1";
    std::string systemName = "iOS";
    std::string systemVersion = "12.4";
    // 0 phone, 1 pad; -1: by the model text.
    int idiom = -1;
    ScreenSpec screen;
    // The screen was given (--screen, or the event feed's first line); a
    // windowed run without one fits its window to the desktop.
    bool screenGiven = false;
    std::string homeFolder;
    std::string captureFolder;
    // The synthetic cameras (CaptureSession.h), comma-separated names.
    std::string cameras;
    // Whether the device takes a stylus (off: no device model does).
    bool stylus = false;
    // The Game Center stand-in's data (GameKit.h); empty: no Game Center.
    std::string gameCenterFile;
};

HostConfiguration& CurrentHostConfiguration();

// Reads the options the platform owns and leaves every other argument alone
// (they belong to the engine):
//   --headless           run without a window even when a display is present
//   --virtual-clock      the virtual clock even when windowed
//   --events FILE        the scripted event feed (implies the virtual clock unless windowed)
//   --model TEXT         hardware model text (default: $VELTO_DEVICE_MODEL, else "iPhone10,1")
//   --screen WxH@S       main screen size in points and scale (windowed, the window
//                        is then that screen; without it the window fits the desktop)
//   --idiom phone|pad    the interface idiom (default: by the model text)
//   --home DIR           the app's home folder (default: the user's data folder)
//   --out DIR            where "capture frame" writes its pictures (default: the home folder's "Caches")
//   --cameras LIST       the synthetic cameras: back, front, telephoto, depth (CaptureCamera::AddNamedCameras)
//   --stylus             the device takes a stylus
//   --game-center FILE   Game Center is present, with the local player and data of the file (GameKit.h)
// Windowed is chosen when DISPLAY (or WAYLAND_DISPLAY) is set and --headless
// is not given. Answers false with the reason for a bad or missing value.
bool ParseHostArguments(int argc, const char* const* argv, HostConfiguration* configuration, std::string* error);

// The home folder and its three folders, made on first use. The default home
// is the user's data folder, "$XDG_DATA_HOME/velto3d" or
// "~/.local/share/velto3d".
std::string HomeFolder();
std::string DocumentsFolder();
std::string LibraryFolder();
std::string CachesFolder();

} // namespace ios
