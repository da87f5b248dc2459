/*
 * Turns the managed stack trace of the logging thread into the text a log record shows.
 * ProvideScriptingStackTrace asks managed code for the trace, appends the record's file and line,
 * stores that as the raw text and passes it to ProcessStackTraceText. There the text is split into
 * lines, runs of engine frames are collapsed, and CleanStackLine rewrites or rejects each
 * remaining frame. Nothing is kept between calls, and an early return in the provider leaves both
 * output strings as the caller passed them.
 */
#include "Runtime/Scripting/ScriptingStackTrace.h"

#include <string_view>
#include <vector>

#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
bool StackLineStartsWith(std::string_view line, std::string_view prefix)
{
    return line.substr(0, prefix.size()) == prefix;
}

// The dot that ends each prefix keeps a script namespace such as "Systems" from counting as
// "System".
bool IsEngineStackLine(std::string_view line)
{
    return StackLineStartsWith(line, "VeltoEditor.") || StackLineStartsWith(line, "VeltoEngine.") || StackLineStartsWith(line, "System.") ||
           StackLineStartsWith(line, "VeltoScript.Lang.") || StackLineStartsWith(line, "Boo.Lang.");
}

std::string_view TrimStackLine(std::string_view line)
{
    const char* blanks = " \t\r";
    const size_t first = line.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const size_t last = line.find_last_not_of(blanks);
    return line.substr(first, last - first + 1);
}

void RemoveAllOccurrences(std::string& text, std::string_view what)
{
    // An empty `what` would match at every position and erase nothing, so the loop would never
    // end. The directory prefix is empty when there is no current directory.
    if (what.empty())
        return;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
}

// Rules 5 to 10 of a kept line; false when the line is dropped.
bool CleanStackLine(std::string& line, const std::string& directoryPrefix)
{
    if (line.find("(wrapper managed-to-native)") != std::string::npos || line.find("(wrapper delegate-invoke)") != std::string::npos ||
        line.find("at <0x00000> <unknown method>") != std::string::npos)
        return false;
    if (!line.empty() && line.front() == '[' && line.back() == ']')
        return false;
    // The order of the steps matters. With the directory C:/proj, "at Foo:Bar () [0x00001] in
    // C:\proj\Assets\Foo.cs:12" loses "at " and the address, which leaves two blanks before "in";
    // the slashes are turned, "C:/proj/" goes, and the "  in " that now matches gives "Foo:Bar ()
    // (at Assets/Foo.cs:12)". An unknown file name is removed first, or it would be written as a
    // location.
    if (StackLineStartsWith(line, "at "))
        line.erase(0, 3);
    const size_t address = line.find("[0x");
    if (address != std::string::npos)
    {
        const size_t close = line.find(']', address);
        if (close != std::string::npos)
            line.erase(address, close - address + 1);
    }
    RemoveAllOccurrences(line, "  in <filename unknown>:0");
    for (char& c : line)
    {
        if (c == '\\')
            c = '/';
    }
    RemoveAllOccurrences(line, directoryPrefix);
    const size_t in = line.rfind("  in ");
    if (in != std::string::npos)
    {
        line.replace(in, 5, " (at ");
        line += ')';
    }
    return true;
}
} // namespace

void ProcessStackTraceText(const char* text, core::string& out)
{
    if (text == nullptr)
        return;
    std::string directoryPrefix = GetFileSystem().GetCurrentDirectory().c_str();
    // The prefix uses '/' because CleanStackLine turns a line's slashes before it looks for the
    // prefix. The closing '/' goes with it, so the path left over is relative.
    if (!directoryPrefix.empty())
    {
        directoryPrefix += '/';
        for (char& c : directoryPrefix)
        {
            if (c == '\\')
                c = '/';
        }
    }

    std::vector<std::string_view> lines;
    std::string_view rest(text);
    for (size_t end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n'))
    {
        lines.push_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    lines.push_back(rest);

    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string_view trimmed = TrimStackLine(lines[i]);
        if (trimmed.empty() || StackLineStartsWith(trimmed, "in (unmanaged)"))
            continue;
        if (StackLineStartsWith(trimmed, "VeltoEditor.EditorGUIUtility:RenderGameViewCameras"))
            break;
        std::string line(trimmed);
        // In a run of engine frames each one followed by another is dropped, so of A, B, C only C
        // stays, cut at " (at". The last line of the text has no successor and keeps its location.
        if (i + 1 < lines.size() && IsEngineStackLine(line))
        {
            if (IsEngineStackLine(lines[i + 1]))
                continue;
            const size_t location = line.find(" (at");
            if (location != std::string::npos)
                line.erase(location);
        }
        if (!CleanStackLine(line, directoryPrefix))
            continue;
        out.append(line.c_str(), line.size());
        out += '\n';
    }
}

void ProvideScriptingStackTrace(const char* message, std::string* processedStackTrace, std::string* rawStackTrace, int32_t errorNumber,
                                std::string* file, int32_t* line, uint32_t mode, int32_t instanceID)
{
    (void)message;
    (void)errorNumber;
    (void)instanceID;
    // Extracting the trace runs managed code, which only an attached thread may do.
    if ((mode & kLogModeNoStackTrace) != 0 || !IsScriptingThreadAttached())
        return;
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    ScriptingMethod extract = core != nullptr ? core->extractStackTrace : nullptr;
    if (extract == nullptr)
        return;

    ScriptingMethodCall call(extract);
    call.logExceptions = 0;
    ScriptingExceptionRef exception;
    ScriptingStringRef trace = call.InvokeString(&exception);
    if (exception)
    {
        PrintConsole("Failed to extract kovrun stacktrace from Log message\n");
        return;
    }
    core::string raw = ScriptingStringToString(trace.Get());
    if (raw.empty())
        return;
    if ((mode & kLogModeNoFileLine) == 0)
    {
        // As "%s\n[%s line %d]", without a cap on the trace's length.
        raw += "\n[";
        if (file != nullptr)
            raw.append(file->c_str(), file->size());
        raw += Format(" line %d]", line ? *line : 0);
    }
    rawStackTrace->assign(raw.c_str(), raw.size());
    core::string processed;
    ProcessStackTraceText(raw.c_str(), processed);
    processedStackTrace->assign(processed.c_str(), processed.size());
}
