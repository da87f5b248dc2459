/*
 * Prepares the process and starts the application. VeltoShellMain drives the order: PrepareShell
 * installs the exception handler, web requests, camera capture, version flags and log hook, then
 * the runtime starts, and the application's main loop comes last. The version flags read false
 * until SetOSVersionFlags has run, so code that branches on them must come after it.
 */
#include "Shell/ShellPreparation.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Host/iOS/Application.h"
#include "Host/iOS/Device.h"
#include "Host/iOS/ProcessInfo.h"
#include "Host/iOS/SystemLog.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Shell/CameraCapture.h"
#include "Shell/MotionSensors.h"
#include "Shell/VeltoAppController.h"
#include "Shell/WebRequestConnection.h"

namespace
{
bool s_OSAtLeast[5] = {};
ios::UncaughtExceptionHandler s_PreviousExceptionHandler = nullptr;

// The numeric parts of a version text; missing parts count as 0.
std::vector<long> VersionParts(const std::string& text)
{
    // "10.3.3" gives {10, 3, 3} and an empty text gives no parts. Text without a leading number
    // gives a single 0, because strtol's result is stored before the check that it consumed
    // anything.
    std::vector<long> parts;
    const char* cursor = text.c_str();
    while (*cursor != '\0')
    {
        char* end = nullptr;
        parts.push_back(std::strtol(cursor, &end, 10));
        if (end == cursor)
            break;
        cursor = *end == '.' ? end + 1 : end;
        if (*end != '.')
            break;
    }
    return parts;
}

bool VersionAtLeast(const std::vector<long>& version, const std::vector<long>& minimum)
{
    // The first differing part decides: 10.3.3 passes 10.2 because 3 > 2, and fails 11.0 because
    // 10 < 11. A plain "10" equals 10.0 and passes.
    for (size_t i = 0; i < std::max(version.size(), minimum.size()); ++i)
    {
        const long have = i < version.size() ? version[i] : 0;
        const long want = i < minimum.size() ? minimum[i] : 0;
        if (have != want)
            return have > want;
    }
    return true;
}
} // namespace

void SetOSVersionFlags(const std::string& systemVersion)
{
    // The order matches the indexes read by the osAtLeast functions below, so the two must change
    // together.
    static const std::vector<long> kMinimums[5] = {{9, 1}, {10, 0}, {10, 2}, {11, 0}, {11, 1}};
    const std::vector<long> version = VersionParts(systemVersion);
    for (int i = 0; i < 5; ++i)
        s_OSAtLeast[i] = VersionAtLeast(version, kMinimums[i]);
}

bool osAtLeast91()
{
    return s_OSAtLeast[0];
}
bool osAtLeast100()
{
    return s_OSAtLeast[1];
}
bool osAtLeast102()
{
    return s_OSAtLeast[2];
}
bool osAtLeast110()
{
    return s_OSAtLeast[3];
}
bool osAtLeast111()
{
    return s_OSAtLeast[4];
}

void LogUncaughtException(const ios::Exception& exception)
{
    std::string symbols;
    for (const std::string& symbol : exception.callStackSymbols)
        symbols += symbol + "\n";
    // Logging comes before the chained handler, which may end the process. The symbols go in as an
    // argument, so a percent sign in them is not read as a format.
    ios::Log("Uncaught exception: %s: %s\n%s", exception.name.c_str(), exception.reason.c_str(), symbols.c_str());
    if (s_PreviousExceptionHandler != nullptr)
        s_PreviousExceptionHandler(exception);
}

bool LogToSystemConsole(void* userData, const char* format, va_list args)
{
    (void)userData;
    ios::LogV(format, args);
    return true;
}

bool isDebuggerAttachedToConsole()
{
    return ios::ProcessInfo::IsBeingTraced();
}

void PrepareShell()
{
    ios::UncaughtExceptionHandler previous = ios::GetUncaughtExceptionHandler();
    // On a second call the current handler may already be this one; storing it as the previous one
    // would make LogUncaughtException call itself without end.
    if (previous != &LogUncaughtException)
        s_PreviousExceptionHandler = previous;
    // Static, so the installed pointer stays valid after this function returns.
    static const ios::UncaughtExceptionServices kUncaught{&LogUncaughtException};
    Seam<ios::UncaughtExceptionServices>::Install(&kUncaught);
    InstallWebRequestConnection();
    InstallCameraCapture();
    SetOSVersionFlags(ios::Device::Current().SystemVersion());
    // The fallbacks for older systems (preferred frame rate, maximum frame
    // rate, safe-area insets) are answered by the platform itself here.
    if (!isDebuggerAttachedToConsole())
        VeltoSetLogHook(&LogToSystemConsole, nullptr);
}

void TerminateWithTrap()
{
    __builtin_trap();
}

int VeltoShellMain(int argc, const char* const* argv, int platformArgc, const char* const* platformArgv)
{
    VeltoMarkStartTime();
    PrepareShell();
    VeltoStartRuntime(argc, argv);
    SetMotionSensorsEnabled(false);
    static const char kFirstConstant[] = "velto";
    ios::Log("-> registered mono modules %p\n", static_cast<const void*>(kFirstConstant));
    // With SIGPIPE ignored, a write to a closed connection fails with an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Main is given the delegate class by name, so the class is registered first.
    RegisterVeltoAppControllerClass();
    return ios::Application::Main(platformArgc, platformArgv, "VeltoAppController");
}
