#pragma once

#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"

class FileSystemHandler;
class LoadSceneOperation;

// The entry layer's own state (process-wide, zero at start), shared by its
// source files only.
struct EntryLayerState
{
    bool loaded = false;
    LoadSceneOperation* pendingFirstSceneLoad = nullptr;
    bool pauseMessageQueued = false;
    bool inputStarted = false;
    FileSystemHandler* assetCatalogHandler = nullptr;
    bool runtimeStarted = false;
    // Set as the engine's start-up begins (PlayerInitEngineNoGraphics): from
    // then on a refused start shuts the engine down before it exits.
    bool engineStarted = false;
    bool engineShutDown = false;

    VeltoDisplayRecord displays[kVeltoMaxDisplays];
    bool displaySizeKnown[kVeltoMaxDisplays] = {};
    int displayCount = 0;
    bool displayListChanged = false;
};
EntryLayerState& GetEntryLayerState();

// The splash screen as the launch flow sees it: its state (0 and 1 showing,
// above 1 the first scene may finish loading) from the platform seam when a
// test installs one, else the engine's splash when it is enabled; false when
// there is none. Pausing reaches the engine's splash, which waits while the
// first scene finishes loading behind its fade.
bool GetLaunchSplashScreenState(int& splashState);
void PauseLaunchSplashScreen(bool pause);

// The deferred-event step of the player loop ("DeliverIosPlatformEvents"),
// once per frame on the main thread: each pending event whose flag is set, in
// this order: display-list changes, the answered authorisation request, the
// queued pause message, the queued resume message.
void ProcessPendingPlatformEvents();
void InstallPlatformPlayerLoopSystems();
// The engine's camera and microphone authorisation over the device's, with
// the device's answers counted down by OnAuthorizationAnswered.
void InstallPlatformUserAuthorization();
bool IsPauseMessageQueued();
bool IsResumeMessageQueued();
void QueuePauseMessage();
void QueueResumeMessage();
void ResetPlatformScreenState();
// The display table's screens to scripts (the core display-list method).
void PushDisplaysToScripts();

// The player settings' allowed orientations and default orientation, through
// the screen manager (nothing without one; EntryScreen.cpp).
void ApplyScreenOrientationSettings();
// The shell's API ids from the build settings' graphics API list.
int ListShellRenderingApis(const int32_t* graphicsApis, int count, int capacity, int* ids);
