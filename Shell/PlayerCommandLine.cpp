/*
 * Turns the player's argument list into a PlayerOptions, then derives from it the rendering API
 * ids to try and the argument lists for the platform and the engine. Parsing has two stages: a
 * loop reads each option and checks its value alone, and the checks after it compare options with
 * each other, so their order on the command line does not matter there. An empty string or a zero
 * count in PlayerOptions means the option was not given, and the later functions rely on that.
 */
#include "Shell/PlayerCommandLine.h"

#include <sys/stat.h>

#include "Host/iOS/HostNumbers.h"

// A new option with a value has to be added here, in the help text, in TakesValue and in the
// branches of ParsePlayerCommandLine.
const char* const kPlayerUsage =
    "usage: velto-player --data DIR [--frames N | --seconds T] [--headless] [--api gles3|gles2|metal|none] [--metal-calls FILE] "
    "[--events FILE] [--screenshot-every K --out DIR] [--dump-frames DIR] [--read-back FILE] [--screen WxH@S] [--model TEXT] "
    "[--home DIR] [--cameras LIST] [--game-center FILE] [-- engine arguments]";

// The defaults named here for --screen, --model and --home are not filled in by the parser: those
// fields stay empty and PlatformArguments leaves them out.
const char* const kPlayerOptionsHelp =
    "Runs the app on a Data folder made by BundleMaker. Exit 0 at a normal end, 1 when a start-up stage fails, 2 for a bad "
    "command line.\n"
    "  --data DIR              the Data folder to run (required)\n"
    "  --frames N              end after N frames\n"
    "  --seconds T             end after T seconds of the run's clock (virtual when headless)\n"
    "  --headless              no window even when a display is present: scripted events, surfaceless GL, virtual clock\n"
    "  --api gles3|gles2|metal|none  the rendering API (metal: the memory-backed Metal device, which records and draws "
    "nothing; none: the null renderer; default: the build settings' list)\n"
    "  --metal-calls FILE      with --api metal: FILE holds the last presented frame's recorded Metal calls, one a line\n"
    "  --events FILE           the scripted event feed (touches, keys, lifecycle, quit)\n"
    "  --screenshot-every K    write every K-th presented frame as DIR/frame_NNNNNN.png (with --out DIR)\n"
    "  --out DIR               the folder of --screenshot-every and of the feed's frame captures\n"
    "  --dump-frames DIR       write every presented frame into DIR\n"
    "  --read-back FILE        read each drawn frame back through a texture; FILE holds the last one (PNG)\n"
    "  --screen WxH@S          the main screen's size in points and its scale (default 375x667@2)\n"
    "  --model TEXT            the hardware model text (default: $VELTO_DEVICE_MODEL, else iPhone10,1)\n"
    "  --home DIR              the app's home folder (default: the user's data folder)\n"
    "  --cameras LIST          synthetic cameras, comma-separated: back, front, telephoto, depth (default: none)\n"
    "  --game-center FILE      Game Center present, with the local player and data of FILE (default: none)\n"
    "  -- ARGUMENTS            what follows goes to the engine\n"
    "  -h, --help              print this and exit\n";

namespace
{
// A count from 1 on; false with why (after "it").
bool ParseCount(const std::string& text, long* value, std::string* why)
{
    // Parsed into a local first, so the caller's value changes only on success.
    long number = 0;
    if (!ios::ParseWholeInteger(text, &number, why))
        return false;
    // Zero is refused because a stored 0 stands for "not given": "--frames 0" fails with "it is
    // not a count from 1 on".
    if (number <= 0)
    {
        *why = "is not a count from 1 on";
        return false;
    }
    *value = number;
    return true;
}

// Accepts more than 0 up to and including kMaximumRunSeconds; the value is left alone on failure.
bool ParseSeconds(const std::string& text, double* value, std::string* why)
{
    double number = 0.0;
    if (!ios::ParseWholeNumber(text, &number, why))
        return false;
    // Written as a negated comparison so that a NaN, for which every comparison is false, is
    // refused too. The cast to long in the message prints 1000000 without decimals.
    if (!(number > 0.0) || number > kMaximumRunSeconds)
    {
        *why = "is out of range (more than 0, at most " + std::to_string(static_cast<long>(kMaximumRunSeconds)) + ")";
        return false;
    }
    *value = number;
    return true;
}

// stat follows symbolic links, so a link to a folder counts as one. A path that cannot be examined
// gives false like a missing one.
bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Decides whether the parser consumes the next argument. A name has to be both here and in the
// parser's branches: without the entry it is reported as unknown before its branch is reached, and
// without the branch its value is dropped silently. The match is exact, so "--data=DIR" is
// unknown.
bool TakesValue(const std::string& option)
{
    static const char* const kValued[] = {"--data",    "--frames",      "--seconds",    "--api",    "--events", "--screenshot-every",
                                          "--out",     "--dump-frames", "--read-back",  "--screen", "--model",  "--home",
                                          "--cameras", "--game-center", "--metal-calls"};
    for (const char* valued : kValued)
        if (option == valued)
            return true;
    return false;
}
} // namespace

bool ParsePlayerCommandLine(int argc, const char* const* argv, PlayerOptions* options, std::string* error)
{
    // Filled in place of *options, which is written only at the end or for help; a failed parse
    // leaves the caller's options as they were.
    PlayerOptions parsed;
    bool dumpFrames = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (option == "--")
        {
            // The increment steps over "--" itself. Everything after it is passed on unread, even
            // "--help" or an empty argument, and the checks below the loop still run.
            for (++i; i < argc; ++i)
                parsed.engineArguments.push_back(argv[i]);
            break;
        }
        // Options read so far are discarded, and no --data is needed. A bad option before --help
        // still fails first, because the loop stops there.
        if (option == "--help" || option == "-h")
        {
            *options = PlayerOptions();
            options->help = true;
            return true;
        }
        if (option == "--headless")
        {
            parsed.headless = true;
            continue;
        }
        if (!TakesValue(option))
        {
            *error = "unknown option \"" + option + "\"";
            return false;
        }
        // An empty value is refused like a missing one, which is what lets an empty string mean
        // "not given" everywhere else.
        if (i + 1 >= argc || argv[i + 1][0] == '\0')
        {
            *error = option + " needs a value";
            return false;
        }
        // Moves i onto the value, so the loop's own increment goes on to the next option.
        const std::string value = argv[++i];
        bool good = true;
        std::string why;
        if (option == "--data")
            parsed.dataFolder = value;
        else if (option == "--frames")
            good = ParseCount(value, &parsed.frames, &why);
        else if (option == "--seconds")
            good = ParseSeconds(value, &parsed.seconds, &why);
        else if (option == "--api")
        {
            parsed.api = value;
            good = value == "gles3" || value == "gles2" || value == "metal" || value == "none";
        }
        else if (option == "--events")
            parsed.eventsFile = value;
        else if (option == "--screenshot-every")
            good = ParseCount(value, &parsed.screenshotEvery, &why);
        else if (option == "--out")
            parsed.outFolder = value;
        else if (option == "--cameras")
            parsed.cameras = value;
        else if (option == "--game-center")
            parsed.gameCenterFile = value;
        else if (option == "--dump-frames")
        {
            // Shares outFolder and screenshotEvery with the other two picture options, so the last
            // one given wins: "--dump-frames D --screenshot-every 5" writes every fifth frame into
            // D, and the reverse order writes every frame.
            dumpFrames = true;
            parsed.outFolder = value;
            parsed.screenshotEvery = 1;
        }
        else if (option == "--read-back")
            parsed.readBackFile = value;
        else if (option == "--metal-calls")
            parsed.metalCallsFile = value;
        else if (option == "--screen")
            parsed.screen = value;
        else if (option == "--model")
            parsed.model = value;
        else if (option == "--home")
            parsed.homeFolder = value;
        // Only the number parsers fill why; a bad --api ends after the option's name, with no ":
        // it" part.
        if (!good)
        {
            *error = "bad value " + ios::QuotedWord(value) + " for " + option + (why.empty() ? "" : ": it " + why);
            return false;
        }
    }
    if (parsed.dataFolder.empty())
    {
        *error = "--data is missing";
        return false;
    }
    if (!IsFolder(parsed.dataFolder))
    {
        *error = "--data \"" + parsed.dataFolder + "\" is not a folder";
        return false;
    }
    // Both parsers refuse zero, so a value above 0 means the option was given.
    if (parsed.frames > 0 && parsed.seconds > 0.0)
    {
        *error = "--frames and --seconds do not go together";
        return false;
    }
    // The reverse is allowed: --out alone is valid, since the event feed's captures use that
    // folder too.
    if (parsed.screenshotEvery > 0 && parsed.outFolder.empty() && !dumpFrames)
    {
        *error = "--screenshot-every needs --out";
        return false;
    }
    if (!parsed.metalCallsFile.empty() && parsed.api != "metal")
    {
        *error = "--metal-calls needs --api metal";
        return false;
    }
    *options = std::move(parsed);
    return true;
}

// The result and the list are read together: "none" gives true with an empty list (try no API),
// while no --api gives false with an empty list.
bool PlayerApiCandidates(const PlayerOptions& options, std::vector<int>* candidates)
{
    // Cleared first so that ids from an earlier call cannot survive on any path.
    candidates->clear();
    if (options.api.empty())
        return false;
    if (options.api == "gles3")
        candidates->push_back(3);
    else if (options.api == "gles2")
        candidates->push_back(2);
    else if (options.api == "metal")
        candidates->push_back(4);
    return true;
}

// Rebuilds a command line from the parsed options. programName must not be null, as a std::string
// is made from it.
std::vector<std::string> PlatformArguments(const PlayerOptions& options, const char* programName)
{
    std::vector<std::string> arguments{programName};
    if (options.headless)
        arguments.push_back("--headless");
    // Holds pointers into options to avoid copying the strings; the table is used only within this
    // call.
    const std::pair<const char*, const std::string*> valued[] = {
        {"--events", &options.eventsFile},
        {"--screen", &options.screen},
        {"--model", &options.model},
        {"--home", &options.homeFolder},
        {"--out", &options.outFolder},
        {"--cameras", &options.cameras},
        {"--game-center", &options.gameCenterFile},
    };
    for (const auto& [name, value] : valued)
    {
        // Options not given are left out instead of being passed with an empty value. "--screen
        // 320x568@2" alone yields the program name, "--screen" and "320x568@2".
        if (value->empty())
            continue;
        // Name and value go in as two separate arguments, the same form the player's own command
        // line takes.
        arguments.push_back(name);
        arguments.push_back(*value);
    }
    return arguments;
}

std::vector<std::string> EngineArguments(const PlayerOptions& options, const char* programName)
{
    std::vector<std::string> arguments{programName};
    // The engine hears of a headless run (the audio kit takes no device then).
    if (options.headless)
        arguments.push_back("-headless");
    // The user's arguments keep their order and come after -headless, which has a single dash
    // here, unlike the platform's --headless.
    arguments.insert(arguments.end(), options.engineArguments.begin(), options.engineArguments.end());
    return arguments;
}
