#include "Runtime/Misc/Scripting/Application.bindings.h"

#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/File/ApplicationFolders.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
constexpr uint32_t kReachabilityReachable = 0x2;
constexpr uint32_t kReachabilityConnectionRequired = 0x4;
constexpr uint32_t kReachabilityIsCellular = 0x40000;

} // namespace

void Application_Quit(int32_t exitCode)
{
    if (InputManager* input = GetInputManager())
    {
        input->SetQuitRequested(true);
        input->SetExitCode(exitCode);
    }
}

bool Application_get_isLoadingLevel()
{
    return GetPreloadManager().IsLoadingOrQueued();
}

bool Application_get_isPlaying()
{
    return IsWorldPlaying();
}

int32_t Application_get_platform()
{
    return kApplicationPlatformIPhonePlayer;
}

ScriptingStringRef Application_get_persistentDataPath()
{
    const core::string path = Application::GetPersistentDataPath();
    return NewScriptingStringFromUTF8Length(path.c_str(), path.size());
}

ScriptingStringRef Application_get_temporaryCachePath()
{
    const core::string path = Application::GetTemporaryCachePath();
    return NewScriptingStringFromUTF8Length(path.c_str(), path.size());
}

void Application_OpenURL(ScriptingStringPtr url)
{
    const core::string text = ScriptingStringToString(url);
    if (GetApplicationPlatformServices().openURL != nullptr)
        GetApplicationPlatformServices().openURL(text.c_str());
}

int32_t Application_get_targetFrameRate()
{
    return GetTargetFrameRate();
}

void Application_set_targetFrameRate(int32_t frameRate)
{
    SetPlayerTargetFrameRate(frameRate);
}

int32_t InternetReachabilityFromFlags(bool haveFlags, uint32_t flags)
{
    if (!haveFlags || (flags & kReachabilityReachable) == 0)
        return 0;
    const bool cellular = (flags & kReachabilityIsCellular) != 0;
    if ((flags & kReachabilityConnectionRequired) != 0 && !cellular)
        return 0;
    return cellular ? 1 : 2;
}

int32_t Application_get_internetReachability()
{
    uint32_t flags = 0;
    const bool haveFlags = GetApplicationPlatformServices().networkReachabilityFlags != nullptr &&
                           GetApplicationPlatformServices().networkReachabilityFlags(&flags);
    return InternetReachabilityFromFlags(haveFlags, flags);
}
