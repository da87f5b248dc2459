#pragma once

// The process's command line. Flags are "-" followed by a name, compared
// ignoring ASCII case ("-BatchMode" is "batchmode").
//
// Threads: ParseCommandLine runs once on the main thread at start-up; the
// queries may run on any thread afterwards. The batch-mode flag is atomic.

inline constexpr const char kGiveChanceToAttachDebuggerEnvironmentVariable[] = "VELTO_GIVE_CHANCE_TO_ATTACH_DEBUGGER";

struct CommandLineFlags
{
    bool batchMode = false;
    bool headless = false;
    bool noGraphics = false;
    bool runTests = false; // "runTests" or "runEditorTests"
    bool automated = false;
    // The text after "-stackTraceLogType" ("None", "ScriptOnly" or "Full" when
    // well formed), null when absent; the logger interprets it.
    const char* stackTraceLogType = nullptr;
};

// Keeps argc and argv (argv[0] is the program; argv must outlive the process's
// use of it, as main's does), reads the flags and sets the batch-mode flag.
void ParseCommandLine(int argc, const char* const* argv);

int GetCommandLineArgc();
const char* const* GetCommandLineArgv();
const CommandLineFlags& GetCommandLineFlags();

// True when "-" followed by the name is among the arguments (ASCII case ignored).
bool HasCommandLineArgument(const char* name);

// Set from the command line, then overwritten by the frame entry every frame.
bool IsBatchMode();
void SetIsBatchMode(bool batchMode);

// False when the command line asks for batch mode, an automated run or a test run.
bool IsInteractiveSession();
