/*
 * Turns the command line and environment into a configuration, and derives the app's folders from
 * the shared one. ParseHostArguments works on a copy and stores it only once the whole command
 * line is accepted; it hands the screen text to ParseScreenSpec, which treats its own output the
 * same way. The folder functions read the object behind CurrentHostConfiguration, so a chosen home
 * must be stored there before the first folder call, or the default home is created and used
 * instead.
 */
#include "Host/iOS/HostConfiguration.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include <unistd.h>

#include "Host/iOS/HostFiles.h"
#include "Host/iOS/HostNumbers.h"

namespace ios
{

namespace
{
// A relative XDG_DATA_HOME is passed over as if it were unset. With no usable variable at all the
// result is "/tmp/.local/share/velto3d".
std::string DefaultHomeFolder()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/')
        return JoinPath(dataHome, "velto3d");
    const char* home = std::getenv("HOME");
    return JoinPath(JoinPath(home != nullptr && home[0] != '\0' ? home : "/tmp", ".local/share"), "velto3d");
}

// A relative home is taken against the folder the host started in: the
// engine resolves relative paths through its mounted file systems (the data
// folder's), where the home's folders do not lie.
std::string FromStartFolder(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    char here[4096];
    // When the current folder cannot be determined, the path stays relative.
    if (getcwd(here, sizeof here) == nullptr)
        return path;
    return JoinPath(here, path);
}

// Hands the path back whatever MakeDirectories answered, so a caller learns of a failure only on
// using the folder.
std::string EnsureFolder(const std::string& path)
{
    MakeDirectories(path);
    return path;
}
} // namespace

// In "375x667@2" the x is at 3 and the @ at 7, which gives the parts "375", "667" and "2". The
// caller's spec changes only when every check passes.
bool ParseScreenSpec(const std::string& text, ScreenSpec* spec, std::string* why)
{
    why->clear();
    const size_t times = text.find('x');
    const size_t at = text.find('@');
    if (times == std::string::npos || at == std::string::npos || at < times)
        return false;
    // Starting from the caller's spec keeps the fields the text does not carry, such as the frame
    // rate.
    ScreenSpec parsed = *spec;
    const std::pair<std::string, double*> parts[] = {
        {text.substr(0, times), &parsed.width}, {text.substr(times + 1, at - times - 1), &parsed.height}, {text.substr(at + 1), &parsed.scale}};
    for (const auto& [part, number] : parts)
    {
        // The phrases are compared word for word below, so rewording them in ParseWholeNumber
        // changes what ends up in why.
        std::string problem;
        if (!ParseWholeNumber(part, number, &problem))
        {
            // A part that is no number keeps the caller's own wording.
            if (problem == "holds a NUL byte")
                *why = problem;
            else if (problem != "is not a number")
                *why = "has a part that " + problem;
            return false;
        }
    }
    char bounds[160];
    // The negated form also refuses a NaN, for which every comparison is false.
    if (!(parsed.scale >= kMinimumScreenScale && parsed.scale <= kMaximumScreenScale))
    {
        std::snprintf(bounds, sizeof(bounds), "has a scale out of range (%g to %g)", kMinimumScreenScale, kMaximumScreenScale);
        *why = bounds;
        return false;
    }
    // At scale 2 a width of 4096 points just fits, being 8192 pixels; 4097 points make 8194 and
    // are refused.
    if (!(parsed.width >= 1.0 && parsed.height >= 1.0 && parsed.width * parsed.scale <= kMaximumScreenPixels &&
          parsed.height * parsed.scale <= kMaximumScreenPixels))
    {
        std::snprintf(bounds, sizeof(bounds), "is out of range (each side at least 1 point and at most %g pixels, points times scale)",
                      kMaximumScreenPixels);
        *why = bounds;
        return false;
    }
    *spec = parsed;
    return true;
}

bool ParseScreenSpec(const std::string& text, ScreenSpec* spec)
{
    std::string why;
    return ParseScreenSpec(text, spec, &why);
}

// One object for the whole process, built on the first call. Callers get a reference, so a change
// made by one is seen by the others; access is not locked.
HostConfiguration& CurrentHostConfiguration()
{
    static HostConfiguration configuration;
    return configuration;
}

bool ParseHostArguments(int argc, const char* const* argv, HostConfiguration* configuration, std::string* error)
{
    HostConfiguration parsed = *configuration;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool forceHeadless = false;
    bool forceVirtual = false;
    // Read before the options, so that --model overrides the environment.
    if (const char* model = std::getenv("VELTO_DEVICE_MODEL"); model != nullptr && model[0] != '\0')
        parsed.model = model;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        const bool takesValue = option == "--events" || option == "--model" || option == "--screen" || option == "--home" ||
                                option == "--out" || option == "--idiom" || option == "--cameras" ||
                                option == "--game-center";
        if (option == "--headless")
            forceHeadless = true;
        else if (option == "--virtual-clock")
            forceVirtual = true;
        else if (option == "--stylus")
            parsed.stylus = true;
        // Flags are done at this point, and arguments not known here are skipped without an error.
        if (!takesValue)
            continue;
        if (i + 1 >= argc || argv[i + 1][0] == '\0')
        {
            *error = option + " needs a value";
            return false;
        }
        // Advancing i consumes the value, so it is not looked at as an option itself: "--out
        // --headless" names a folder and does not force headless.
        const std::string value = argv[++i];
        if (option == "--events")
            parsed.eventsFile = value;
        else if (option == "--model")
            parsed.model = value;
        else if (option == "--home")
            parsed.homeFolder = FromStartFolder(value);
        else if (option == "--out")
            parsed.captureFolder = value;
        else if (option == "--game-center")
            parsed.gameCenterFile = FromStartFolder(value);
        else if (option == "--cameras")
        {
            // Using <= lets an empty last name be seen: for "back," the second round starts at 5,
            // the text's size, gets "" and is refused. For "back,front" start goes 0, 5, 11 and
            // the loop ends.
            for (size_t start = 0; start <= value.size();)
            {
                const size_t comma = std::min(value.find(',', start), value.size());
                const std::string name = value.substr(start, comma - start);
                if (name != "back" && name != "front" && name != "telephoto" && name != "depth")
                {
                    *error = "--cameras wants names of back, front, telephoto and depth, not " + QuotedWord(name);
                    return false;
                }
                start = comma + 1;
            }
            parsed.cameras = value;
        }
        else if (option == "--idiom")
        {
            if (value != "phone" && value != "pad")
            {
                *error = "--idiom wants phone or pad, not \"" + value + "\"";
                return false;
            }
            parsed.idiom = value == "pad" ? 1 : 0;
        }
        else if (std::string why; !ParseScreenSpec(value, &parsed.screen, &why))
        {
            *error = "--screen wants WxH@S (points and scale), not " + QuotedWord(value) + (why.empty() ? "" : ": it " + why);
            return false;
        }
        else
            parsed.screenGiven = true;
    }
    const bool hasDisplay = (display != nullptr && display[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
    // With no display the run is headless even without the option, and headless in turn brings the
    // virtual clock; a windowed run gets that clock only through --virtual-clock.
    parsed.headless = forceHeadless || !hasDisplay;
    parsed.virtualClock = parsed.headless || forceVirtual;
    *configuration = parsed;
    return true;
}

// The default is stored on first use, so later changes to the environment no longer move the home.
// The folder is checked again on each call and remade if it has gone.
std::string HomeFolder()
{
    HostConfiguration& configuration = CurrentHostConfiguration();
    if (configuration.homeFolder.empty())
        configuration.homeFolder = DefaultHomeFolder();
    return EnsureFolder(configuration.homeFolder);
}

std::string DocumentsFolder()
{
    return EnsureFolder(JoinPath(HomeFolder(), "Documents"));
}

std::string LibraryFolder()
{
    return EnsureFolder(JoinPath(HomeFolder(), "Library"));
}

std::string CachesFolder()
{
    return EnsureFolder(JoinPath(LibraryFolder(), "Caches"));
}

} // namespace ios
