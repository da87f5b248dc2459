#pragma once

#include <string>
#include <vector>

// The command line of velto-player:
//   velto-player --data DIR [--frames N | --seconds T] [--headless]
//                [--api gles3|gles2|metal|none] [--metal-calls FILE] [--events FILE]
//                [--screenshot-every K --out DIR] [--dump-frames DIR] [--read-back FILE]
//                [--screen WxH@S] [--model TEXT] [--home DIR] [--cameras LIST]
//                [--game-center FILE] [-- engine arguments]
//   velto-player --help | -h
//
// Exit codes: 0 normal end (and --help), 1 a failed start-up stage, 2 a bad
// command line (the reason and the usage line on standard error; numbers read
// whole, --seconds at most kMaximumRunSeconds). --help or -h prints the usage
// line, a line on the program and one line per option on standard output and
// starts nothing. --frames N ends the run after N frames the engine draws
// (none while the app is inactive or in the background); --seconds T after T
// seconds of the clock (virtual headless), frames or not. A headless run
// whose run loop has nothing due at all (the feed used up, the app inactive,
// so no frame can come) ends through the terminate path with "velto-player:
// the run ends: the event feed is used up and no frame can come (the app is
// not active)" on standard error. An inactive app pauses its display link
// (resign, after the last frame; resumed on becoming active).
// --screenshot-every K --out DIR writes every K-th presented frame, and
// --dump-frames DIR every one, opaque, the colours the window shows (the
// frame sink drops the back buffer's alpha); --read-back FILE the last frame
// as a texture read it (PlayerScreenshots.h); all three need a rendering API,
// and relative picture paths are taken from the folder the player starts in.
// On BundleMaker's default folder start-up mounts the player data archive
// "data.velto3d"; on a loose one (--archive none) the engine prints its own
// "Failed to install Player data archive: ...!" and reads the loose files.
struct PlayerOptions
{
    // --help or -h: the program prints kPlayerUsage and kPlayerOptionsHelp on
    // its standard output and ends; nothing else is read.
    bool help = false;
    std::string dataFolder;
    long frames = 0;
    double seconds = 0.0;
    bool headless = false;
    // Empty: the build settings' list. "metal": the memory-backed Metal
    // device (Shell/PlayerMetalRun.h).
    std::string api;
    // --metal-calls, only with --api metal; empty: none.
    std::string metalCallsFile;
    std::string eventsFile;
    long screenshotEvery = 0;
    std::string outFolder;
    std::string readBackFile;
    std::string screen;
    std::string model;
    std::string homeFolder;
    std::string cameras;
    // The Game Center stand-in's data (Host/iOS/GameKit.h); empty: none.
    std::string gameCenterFile;
    std::vector<std::string> engineArguments;
};

extern const char* const kPlayerUsage;
// Each option with a short description, one a line after a line of its own
// about the program; printed after the usage line by --help.
extern const char* const kPlayerOptionsHelp;
// The longest --seconds (the event feed's latest time, too).
constexpr double kMaximumRunSeconds = 1000000.0;

// False with the reason for an unknown option, a missing or bad value, a
// missing --data or one that is not a folder, or options that do not go
// together. True at once, with only help set, for --help or -h before "--".
bool ParsePlayerCommandLine(int argc, const char* const* argv, PlayerOptions* options, std::string* error);

// The shell API ids the player tries for its --api (gles3 [3], gles2 [2],
// metal [4], none []); false for no --api (the build settings decide).
bool PlayerApiCandidates(const PlayerOptions& options, std::vector<int>* candidates);

// The arguments the platform reads (program name first), and those the engine
// reads (program name, then the ones after "--").
std::vector<std::string> PlatformArguments(const PlayerOptions& options, const char* programName);
std::vector<std::string> EngineArguments(const PlayerOptions& options, const char* programName);
