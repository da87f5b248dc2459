/*
 * Keeps a pointer to the process's arguments and answers flag queries by scanning them from the
 * front each time. ParseCommandLine has to run first; until then the scan finds nothing and the
 * flag record holds its defaults. Parsing caches the common flags in one record, copies batch mode
 * into an atomic that can change later, and passes the stack-trace options to the logger.
 */
#include "Runtime/Misc/CommandLine.h"

#include <atomic>

#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Utilities/Word.h"

static int s_Argc = 0;
static const char* const* s_Argv = nullptr;
static CommandLineFlags s_Flags;
static std::atomic<bool> s_BatchMode{false};

static bool IsFlag(const char* argument, const char* name)
{
    if (argument == nullptr || argument[0] != '-')
        return false;
    return StrICmp(argument + 1, name) == 0;
}

static int FindFlag(const char* name)
{
    if (name == nullptr || s_Argv == nullptr)
        return -1;
    // Starts at 1 because argv[0] is the program; when a flag is repeated, the first one wins.
    for (int i = 1; i < s_Argc; ++i)
    {
        if (IsFlag(s_Argv[i], name))
            return i;
    }
    return -1;
}

// The argument after "-name" unless it is itself an option.
static const char* FindFlagValue(const char* name)
{
    int index = FindFlag(name);
    // A flag in last place has no value: with argc 3 and the flag at index 2, 2 + 1 >= 3 gives
    // null.
    if (index < 0 || index + 1 >= s_Argc)
        return nullptr;
    const char* value = s_Argv[index + 1];
    if (value == nullptr || value[0] == '-')
        return nullptr;
    return value;
}

void ParseCommandLine(int argc, const char* const* argv)
{
    // A null argv or a count below 1 becomes zero arguments with a null vector, so the two always
    // agree.
    s_Argc = argv != nullptr && argc > 0 ? argc : 0;
    s_Argv = s_Argc > 0 ? argv : nullptr;

    s_Flags = CommandLineFlags();
    // The lookups read s_Argc and s_Argv, so both must be stored before this.
    s_Flags.batchMode = HasCommandLineArgument("batchmode");
    s_Flags.headless = HasCommandLineArgument("headless");
    s_Flags.noGraphics = HasCommandLineArgument("nographics");
    s_Flags.runTests = HasCommandLineArgument("runTests") || HasCommandLineArgument("runEditorTests");
    s_Flags.automated = HasCommandLineArgument("automated");
    s_Flags.stackTraceLogType = FindFlagValue("stackTraceLogType");
    SetIsBatchMode(s_Flags.batchMode);

    // The logger's command-line overrides win over the player settings' policies.
    const char* forceFull = FindFlagValue("forceFullStacktrace");
    ApplyStackTraceCommandLine(s_Flags.stackTraceLogType, &forceFull, forceFull ? 1 : 0);
}

int GetCommandLineArgc()
{
    return s_Argc;
}

const char* const* GetCommandLineArgv()
{
    return s_Argv;
}

const CommandLineFlags& GetCommandLineFlags()
{
    return s_Flags;
}

bool HasCommandLineArgument(const char* name)
{
    return FindFlag(name) >= 0;
}

bool IsBatchMode()
{
    return s_BatchMode.load(std::memory_order_relaxed);
}

void SetIsBatchMode(bool batchMode)
{
    s_BatchMode.store(batchMode, std::memory_order_relaxed);
}

bool IsInteractiveSession()
{
    // Reads the parsed flags, not the atomic, so a later SetIsBatchMode does not change the
    // answer.
    return !(s_Flags.batchMode || s_Flags.automated || s_Flags.runTests);
}
