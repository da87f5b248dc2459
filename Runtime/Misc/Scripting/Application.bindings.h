#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/Seam.h"

// The internal calls of VeltoEngine.Application (user authorisation is in
// UserAuthorization.h). Main thread.

// The platform code of this player.
constexpr int32_t kApplicationPlatformIPhonePlayer = 8;

// Sets both quit-request flags of the input manager and stores the exit code;
// the frame entry ends the app after the current frame.
void Application_Quit(int32_t exitCode);
bool Application_get_isLoadingLevel();
bool Application_get_isPlaying();
int32_t Application_get_platform();
// Empty when the platform gives no folder.
ScriptingStringRef Application_get_persistentDataPath();
ScriptingStringRef Application_get_temporaryCachePath();
// Hands the text to the platform unchecked (the platform opens what it can).
void Application_OpenURL(ScriptingStringPtr url);
// The platform's URL opening that Application_OpenURL forwards to (UTF-8
// text); without one nothing opens.
using ApplicationOpenURLFunction = void (*)(const char* url);
// -1 until set.
int32_t Application_get_targetFrameRate();
// Stores the rate and tells the shell the stored value (the display then
// runs at 30 frames per second for 0 or less).
void Application_set_targetFrameRate(int32_t frameRate);
// 0 not reachable, 1 through the carrier's data network, 2 through a local
// network.
int32_t Application_get_internetReachability();

// The network-reachability flags the platform reports for the all-zero IPv4
// address (0x2 reachable, 0x4 connection required, 0x40000 cellular); false
// when it gives none. Without a platform query nothing is reachable.
using NetworkReachabilityFlagsQuery = bool (*)(uint32_t* flags);

struct ApplicationPlatformServices
{
    ApplicationOpenURLFunction openURL = nullptr;
    NetworkReachabilityFlagsQuery networkReachabilityFlags = nullptr;
};
VELTO_SEAM(ApplicationPlatformServices, GetApplicationPlatformServices, "")

// The reachability value of the flags (pure).
int32_t InternetReachabilityFromFlags(bool haveFlags, uint32_t flags);
