// Fuzz target of the player's whole command line (the arguments separated by
// NUL bytes in the input). The oracle: a command line that is taken is a
// --help alone or names a data folder that is there, with a run length in
// range and a screenshot interval only with its folder; the platform's and
// the engine's arguments start with the program's name and the engine's end
// with what followed "--"; one that is refused says why.
//
// Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus and exits.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Runtime/Utilities/Fuzz/FuzzSupport.h"
#include "Shell/PlayerCommandLine.h"

namespace
{
std::string Joined(const std::vector<std::string>& arguments)
{
    std::string joined;
    for (const std::string& argument : arguments)
    {
        joined += argument;
        joined += '\0';
    }
    return joined;
}

void WriteSeeds(const char* folder)
{
    const std::vector<std::vector<std::string>> seeds = {
        {"--data", "/tmp", "--headless", "--api", "gles3", "--frames", "60"},
        {"--data", "/tmp", "--seconds", "2.5", "--screen", "600x900@1", "--events", "feed.txt", "--home", "/tmp/h"},
        {"--data", "/tmp", "--screenshot-every", "60", "--out", "/tmp/shots", "--dump-frames", "/tmp/d", "--read-back", "x.png"},
        {"--data", "/tmp", "--api", "metal", "--metal-calls", "calls.txt", "--model", "iPad8,1", "--cameras", "back,front"},
        {"--data", "/tmp", "--game-center", "gc.json", "--", "-stackTraceLogType", "Full"},
        {"--help"},
        {"-h", "--frames", "x"},
        {"--frames", "99999999999999999999", "--data", "/tmp"},
    };
    int index = 0;
    for (const std::vector<std::string>& seed : seeds)
    {
        const std::string bytes = Joined(seed);
        WriteFuzzSeed(folder, "seed" + std::to_string(index++), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "command line: %s\n", what);
    std::abort();
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> arguments{"velto-player"};
    std::string current;
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
        {
            arguments.push_back(current);
            current.clear();
        }
        else
            current += static_cast<char>(data[i]);
    }
    if (!current.empty())
        arguments.push_back(current);
    if (arguments.size() > 64)
        return 0;
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    PlayerOptions options;
    std::string error;
    if (!ParsePlayerCommandLine(static_cast<int>(argv.size()), argv.data(), &options, &error))
    {
        if (error.empty())
            Fail("a refusal gives no reason");
        return 0;
    }
    if (options.help)
        return 0;
    if (options.dataFolder.empty() || !IsFolder(options.dataFolder))
        Fail("a taken command line has no data folder");
    if (options.frames < 0 || !(options.seconds >= 0.0) || options.seconds > kMaximumRunSeconds)
        Fail("a run length is out of range");
    if (options.screenshotEvery < 0 || (options.screenshotEvery > 0 && options.outFolder.empty()))
        Fail("a screenshot interval without its folder");
    if (!options.metalCallsFile.empty() && options.api != "metal")
        Fail("Metal calls without the Metal device");
    std::vector<int> candidates;
    PlayerApiCandidates(options, &candidates);
    const std::vector<std::string> platform = PlatformArguments(options, "velto-player");
    const std::vector<std::string> engine = EngineArguments(options, "velto-player");
    if (platform.empty() || platform[0] != "velto-player" || engine.empty() || engine[0] != "velto-player")
        Fail("the arguments do not start with the program's name");
    if (engine.size() < options.engineArguments.size() + 1 ||
        !std::equal(options.engineArguments.begin(), options.engineArguments.end(),
                    engine.end() - static_cast<std::ptrdiff_t>(options.engineArguments.size())))
        Fail("the engine's arguments lose what followed \"--\"");
    return 0;
}
