#include "Host/iOS/HostConfiguration.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Host/iOS/HostFiles.h"

namespace ios
{

namespace
{
bool ParsePositiveNumber(const std::string& text, double* value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !(number > 0.0) || !std::isfinite(number))
        return false;
    *value = number;
    return true;
}

std::string DefaultHomeFolder()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/')
        return JoinPath(dataHome, "velto3d");
    const char* home = std::getenv("HOME");
    return JoinPath(JoinPath(home != nullptr && home[0] != '\0' ? home : "/tmp", ".local/share"), "velto3d");
}

std::string EnsureFolder(const std::string& path)
{
    MakeDirectories(path);
    return path;
}
} // namespace

bool ParseScreenSpec(const std::string& text, ScreenSpec* spec)
{
    const size_t times = text.find('x');
    const size_t at = text.find('@');
    if (times == std::string::npos || at == std::string::npos || at < times)
        return false;
    ScreenSpec parsed = *spec;
    if (!ParsePositiveNumber(text.substr(0, times), &parsed.width) ||
        !ParsePositiveNumber(text.substr(times + 1, at - times - 1), &parsed.height) ||
        !ParsePositiveNumber(text.substr(at + 1), &parsed.scale))
        return false;
    *spec = parsed;
    return true;
}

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
    if (const char* model = std::getenv("VELTO_DEVICE_MODEL"); model != nullptr && model[0] != '\0')
        parsed.model = model;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        const bool takesValue = option == "--events" || option == "--model" || option == "--screen" || option == "--home" || option == "--out" ||
                               option == "--idiom";
        if (option == "--headless")
            forceHeadless = true;
        else if (option == "--virtual-clock")
            forceVirtual = true;
        if (!takesValue)
            continue;
        if (i + 1 >= argc || argv[i + 1][0] == '\0')
        {
            *error = option + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        if (option == "--events")
            parsed.eventsFile = value;
        else if (option == "--model")
            parsed.model = value;
        else if (option == "--home")
            parsed.homeFolder = value;
        else if (option == "--out")
            parsed.captureFolder = value;
        else if (option == "--idiom")
        {
            if (value != "phone" && value != "pad")
            {
                *error = "--idiom wants phone or pad, not \"" + value + "\"";
                return false;
            }
            parsed.idiom = value == "pad" ? 1 : 0;
        }
        else if (!ParseScreenSpec(value, &parsed.screen))
        {
            *error = "--screen wants WxH@S (points and scale), not \"" + value + "\"";
            return false;
        }
    }
    const bool hasDisplay = (display != nullptr && display[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
    parsed.headless = forceHeadless || !hasDisplay;
    parsed.virtualClock = parsed.headless || forceVirtual;
    *configuration = parsed;
    return true;
}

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
