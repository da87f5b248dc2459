#pragma once

#include <string>
#include <vector>

// The command line of velto-player:
//   velto-player --data DIR [--frames N | --seconds T] [--headless]
//                [--api gles3|gles2|none] [--events FILE]
//                [--screenshot-every K --out DIR] [--dump-frames DIR] [--read-back FILE]
//                [--screen WxH@S] [--model TEXT] [--home DIR] [-- engine arguments]
//   velto-player --help | -h
struct PlayerOptions
{
    // --help or -h: the program prints kPlayerUsage and kPlayerOptionsHelp on
    // its standard output and ends; nothing else is read.
    bool help = false;
    std::string dataFolder;
    long frames = 0;
    double seconds = 0.0;
    bool headless = false;
    // Empty: the build settings' list.
    std::string api;
    std::string eventsFile;
    long screenshotEvery = 0;
    std::string outFolder;
    std::string readBackFile;
    std::string screen;
    std::string model;
    std::string homeFolder;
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
// none []); false for no --api (the build settings decide).
bool PlayerApiCandidates(const PlayerOptions& options, std::vector<int>* candidates);

// The arguments the platform reads (program name first), and those the engine
// reads (program name, then the ones after "--").
std::vector<std::string> PlatformArguments(const PlayerOptions& options, const char* programName);
std::vector<std::string> EngineArguments(const PlayerOptions& options, const char* programName);
