#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Fake/FakeGL.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Misc/CommandLine.h"

// A caps record of the test's own; the process-wide pointers the layer moves
// are put back afterwards.
struct GLESCapsFixture
{
    GraphicsCaps caps;
    GLCapsSection* savedCaps = gActiveGLCaps;
    GLApi* savedApi = gActiveGLApi;
    ~GLESCapsFixture()
    {
        gActiveGLCaps = savedCaps;
        gActiveGLApi = savedApi;
    }
};

// The log records written while it lives.
struct GLESLogCapture
{
    struct Entry
    {
        std::string message;
        std::string file;
        int line;
        uint32_t mode;
        LogType type;
    };
    std::vector<Entry> entries;

    GLESLogCapture() { RegisterLogCallback(&Collect, this); }
    ~GLESLogCapture() { UnregisterLogCallback(&Collect, this); }
    static void Collect(void* user, const LogRecord& record, LogType type, bool)
    {
        static_cast<GLESLogCapture*>(user)->entries.push_back(
            Entry{record.message, record.file, record.line, record.mode, type});
    }
    bool Contains(const std::string& message) const
    {
        for (const Entry& entry : entries)
            if (entry.message == message)
                return true;
        return false;
    }
};

// The console text written while it lives (kept off standard output).
struct GLESConsoleCapture
{
    std::string text;
    GLESConsoleCapture() { SetConsoleHook(&Collect, this); }
    ~GLESConsoleCapture() { SetConsoleHook(nullptr, nullptr); }
    static bool Collect(void* user, const char* format, va_list args)
    {
        char buffer[8192];
        vsnprintf(buffer, sizeof(buffer), format, args);
        static_cast<GLESConsoleCapture*>(user)->text += buffer;
        return true;
    }
};

// Replaces the process's command line with the program and these flags.
inline void SetGLESTestCommandLine(std::vector<const char*> flags)
{
    static std::vector<const char*> arguments;
    arguments = {"gles-tests"};
    arguments.insert(arguments.end(), flags.begin(), flags.end());
    ParseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

// Init on the installed fake at a level, console kept quiet; the level used.
inline int InitGLOnFake(GLApi& api, GraphicsCaps& caps, int level)
{
    GLESConsoleCapture console;
    GLApi::Init(api, caps, level);
    return level;
}
