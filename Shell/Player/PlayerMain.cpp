#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "App/Manipulation/Menu/DesktopMouse.h"
#include "App/Screens/ImmediateGUIAnswers.h"
#include "App/Screens/OpenUrlBridge.h"
#include "Host/Share/DocumentPicker.h"
#include "Host/Share/ShareBridge.h"
#include "Host/Share/ShareLog.h"
#include "Host/iOS/Application.h"
#include "Host/iOS/Bundle.h"
#include "Host/iOS/Clock.h"
#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/HostLog.h"
#include "Host/iOS/NotificationCenter.h"
#include "Host/iOS/RunLoop.h"
#include "Host/iOS/WindowInput.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponent/ScriptMessageQueue.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/UI/ImmediateGUI.h"
#include "Shell/Player/PlayerAssemblies.h"
#include "Shell/Player/SeamReport.h"
#include "Shell/PlayerCommandLine.h"
#include "Shell/PlayerMetalRun.h"
#include "Shell/PlayerScreenshots.h"
#include "Shell/RenderPluginDelegate.h"
#include "Shell/ShellPreparation.h"
#include "Shell/ShellState.h"

namespace
{
int RefuseCommandLine(const std::string& reason)
{
    std::fprintf(stderr, "velto-player: %s\n%s\n", reason.c_str(), kPlayerUsage);
    return 2;
}

std::vector<const char*> Pointers(const std::vector<std::string>& arguments)
{
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    pointers.push_back(nullptr);
    return pointers;
}

// Ends the run through the application's terminate path, once, on the next
// pass of the run loop (not inside the frame that asked).
void TerminateSoon()
{
    static bool requested = false;
    if (requested)
        return;
    requested = true;
    ios::RunLoop::Main().PerformAfterDelay(&requested,
                                           []
                                           {
                                               if (ios::Application* application = ios::Application::Shared())
                                                   application->Terminate();
                                           },
                                           0.0);
}

// --frames counts the frames the engine draws (none while the app is
// inactive or in the background); --seconds the clock's time, frames or not.
// A headless run also ends when nothing can happen any more: the feed is used
// up and the app draws no frame, so no count could ever be reached.
//
// With VELTO_SEAM_REPORT=1 in the environment (a debug report, off by
// default), the first frame drawn lists on stderr the seams still at their
// null defaults, once start-up and the first scene have filled theirs.
void WatchRunLength(const PlayerOptions& options)
{
    static const int kWatcher = 0;
    const long frames = options.frames;
    const double seconds = options.seconds;
    const char* report = std::getenv("VELTO_SEAM_REPORT");
    const bool reportSeams = report != nullptr && std::strcmp(report, "1") == 0;
    if (frames > 0 || seconds > 0.0 || reportSeams)
        SetShellFrameObserver(
            [frames, seconds, reportSeams, count = 0L]() mutable
            {
                ++count;
                if (count == 1 && reportSeams)
                    WriteSeamsAtDefault(stderr);
                if ((frames > 0 && count >= frames) || (seconds > 0.0 && ios::Clock::Main().Now() >= seconds))
                    TerminateSoon();
            });
    // The clock starts again when the application launches: the timer is
    // set from then on.
    if (seconds > 0.0)
        ios::NotificationCenter::Default().AddObserver(&kWatcher, ios::kApplicationDidFinishLaunchingNotification, nullptr,
                                                       [seconds](const ios::Notification&)
                                                       {
                                                           const double left = seconds - ios::Clock::Main().Now();
                                                           ios::RunLoop::Main().ScheduleTimer(left, false, [](ios::Timer&) { TerminateSoon(); });
                                                       });
    const bool fed = !options.eventsFile.empty();
    ios::RunLoop::Main().SetIdleObserver(
        [fed]
        {
            static bool told = false;
            if (told || !ios::CurrentHostConfiguration().headless)
                return;
            told = true;
            std::fprintf(stderr, "velto-player: the run ends: %s and no frame can come (the app is not active)\n",
                         fed ? "the event feed is used up" : "nothing is left to do");
            TerminateSoon();
        });
}

// The share kit's error reports are the engine log's errors.
void LogShareError(const char* text)
{
    ErrorString(text);
}

void LogHostReport(ios::HostLogKind kind, const char* text)
{
    if (kind == ios::HostLogKind::kWarning)
        WarningString(text);
    else
        ErrorString(text);
}
} // namespace

int main(int argc, char** argv)
{
    PlayerOptions options;
    std::string error;
    if (!ParsePlayerCommandLine(argc, argv, &options, &error))
        return RefuseCommandLine(error);
    if (options.help)
    {
        std::printf("%s\n%s", kPlayerUsage, kPlayerOptionsHelp);
        return 0;
    }
    // The engine's file system resolves relative paths against its own
    // folders: the picture paths are taken from where the player started.
    if (!options.outFolder.empty())
        options.outFolder = std::filesystem::absolute(options.outFolder).lexically_normal().string();
    if (!options.readBackFile.empty())
        options.readBackFile = std::filesystem::absolute(options.readBackFile).lexically_normal().string();
    if (!options.metalCallsFile.empty())
        options.metalCallsFile = std::filesystem::absolute(options.metalCallsFile).lexically_normal().string();
    if (options.screenshotEvery > 0)
    {
        // The memory-backed Metal device draws no pixel to write.
        if (options.api == "none" || options.api == "metal")
            return RefuseCommandLine("--screenshot-every and --dump-frames need a rendering API (--api gles2 or gles3)");
        if (!PrepareScreenshotFolder(options.outFolder, &error))
            return RefuseCommandLine(error);
        WriteScreenshotsEvery(options.outFolder, options.screenshotEvery);
    }
    if (!options.readBackFile.empty())
    {
        if (options.api == "none" || options.api == "metal")
            return RefuseCommandLine("--read-back needs a rendering API (--api gles2 or gles3)");
        if (!PrepareReadBackFile(options.readBackFile, &error))
            return RefuseCommandLine(error);
        WriteReadBackEveryFrame(options.readBackFile);
    }

    if (options.api == "metal")
    {
        if (!options.metalCallsFile.empty() && !PrepareMetalCallsFile(options.metalCallsFile, &error))
            return RefuseCommandLine(error);
        RunOnMemoryMetalDevice(options.metalCallsFile);
    }

    const char* program = argc > 0 ? argv[0] : "velto-player";
    const std::vector<std::string> platformArguments = PlatformArguments(options, program);
    const std::vector<std::string> engineArguments = EngineArguments(options, program);
    std::vector<const char*> platformArgv = Pointers(platformArguments);
    std::vector<const char*> engineArgv = Pointers(engineArguments);
    // The platform's facts (the system version the shell's preparation reads)
    // are known before the application runs.
    if (!ios::ParseHostArguments(static_cast<int>(platformArguments.size()), platformArgv.data(), &ios::CurrentHostConfiguration(), &error))
        return RefuseCommandLine(error);

    const std::filesystem::path dataFolder = std::filesystem::absolute(options.dataFolder).lexically_normal();
    std::string dataText = dataFolder.string();
    while (dataText.size() > 1 && dataText.back() == '/')
        dataText.pop_back();
    VeltoSetDataFolder(dataText.c_str());
    ios::Bundle::SetMainPath(std::filesystem::path(dataText).parent_path().string());

    std::vector<int> candidates;
    ShellState& shell = GetShellState();
    shell.hasApiCandidates = PlayerApiCandidates(options, &candidates);
    SetNullGfxDeviceForNoGraphics(options.api == "none");
    shell.apiCandidates = candidates;
    WatchRunLength(options);
    // The managed assemblies the runtime starts with: the engine's, then the
    // app's (and a test build's probes).
    const std::span<const managed::AssemblyRegistration> assemblies = GetPlayerProgramAssemblies();
    SetScriptingAssemblyRegistrationList(assemblies.data(), assemblies.size());
    // The UI toolkit measures the screen and the displays through the
    // scripting API, so that canvases scale to the real screen and get its
    // touches.
    VeltoEngine::InstallEngineScreenQueries();
    // Input fields read their keys from the engine's queue of input events.
    VeltoEngine::UI::InstallManagedGUIEventQueue();
    // The app's immediate-mode buttons and menu styles answer through the
    // managed GUI.
    Screens::InstallImmediateGUIAnswers();
    // The app's own road to the system's URL opening is the shell's function.
    static const Screens::OpenUrlServices kOpenUrl{&OpenUrlNative};
    Seam<Screens::OpenUrlServices>::Install(&kOpenUrl);
    // The desktop's cursor calls of the app (the Space key's click at the
    // cursor) are the window's.
    Seam<Manipulation::DesktopCursorServices>::Install(
        Manipulation::DesktopCursorServices{&ios::DesktopCursorPosition, &ios::MoveDesktopCursor, &ios::SendDesktopMouseEvent});
    // The share bridge, the share sheet and the document picker write into
    // the home folder's outbox; the picker and the share sheet answer through
    // the engine's message queue (the picker stays busy while its answer
    // waits there).
    sharebridge::SetOutboxFolder(ios::HomeFolder() + "/Outbox");
    static const sharepicker::DocumentPickerMessageServices kMessages{&VeltoSendMessage, &GetQueuedScriptMessageCount};
    Seam<sharepicker::DocumentPickerMessageServices>::Install(&kMessages);
    static const sharekit::ShareLogServices kShareLog{&LogShareError};
    Seam<sharekit::ShareLogServices>::Install(&kShareLog);
    // The preferences' warnings and errors are the engine log's too.
    static const ios::HostLogServices kHostLog{&LogHostReport};
    Seam<ios::HostLogServices>::Install(&kHostLog);

    return VeltoShellMain(static_cast<int>(engineArguments.size()), engineArgv.data(), static_cast<int>(platformArguments.size()),
                          platformArgv.data());
}
