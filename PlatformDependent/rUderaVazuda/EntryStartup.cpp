/*
 * Takes the engine from process start to its last clean-up, one stage per call from the shell. The
 * stages build on each other: VeltoStartRuntime reads the boot configuration and installs platform
 * services, VeltoStartWithoutGraphics starts scripting and the engine, VeltoStartGraphics makes
 * the device, and VeltoLoadFirstScene loads the scene at once or behind the splash screen.
 * RunPlayerFrame then runs the player loop, or loading frames until the scene is in. Progress is
 * kept in the shared entry state, whose flags also decide what a failed start or a quit must still
 * release through VeltoShutdown.
 */
#include <cstdlib>

#include "Host/iOS/Bundle.h"
#include "Host/iOS/Clock.h"
#include "Host/iOS/MotionManager.h"
#include "Host/iOS/SystemLog.h"
#include "Host/iOS/ViewController.h"
#include "Modules/GameCenter/GameCenter.h"
#include "Modules/IMGUI/GUI.bindings.h"
#include "Modules/VeltoAnalytics/AppDeviceInfo.h"
#include "PlatformDependent/rUderaVazuda/DeviceFacts.h"
#include "PlatformDependent/rUderaVazuda/DeviceInformation.h"
#include "PlatformDependent/rUderaVazuda/DirectGLESDevice.h"
#include "PlatformDependent/rUderaVazuda/DisplayGlue.h"
#include "PlatformDependent/rUderaVazuda/EntryLayerState.h"
#include "PlatformDependent/rUderaVazuda/GLContextServices.h"
#include "PlatformDependent/rUderaVazuda/PlatformInput.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "PlatformDependent/rUderaVazuda/ScreenManagerIPhone.h"
#include "PlatformDependent/rUderaVazuda/ShellBindings.h"
#include "PlatformDependent/rUderaVazuda/SystemFonts.h"
#include "PlatformDependent/rUderaVazuda/TouchInput.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Scripting/Graphics.bindings.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Graphics/ColorGamut/ColorGamut.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderSurfaceOwners.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Graphics/SplashScreen/SplashScreen.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/NativeInputBridge.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Logging/MainThread.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Misc/EngineVersion.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"
#include "Runtime/Misc/Preferences/PlayerPrefs.h"
#include "Runtime/Misc/Scripting/Application.bindings.h"
#include "Runtime/Misc/Scripting/SystemInfo.bindings.h"
#include "Runtime/Misc/Startup/ModuleComposition.h"
#include "Runtime/Misc/Startup/PlayerFrame.h"
#include "Runtime/Misc/Startup/PlayerLoop.h"
#include "Runtime/Misc/Startup/PlayerStartup.h"
#include "Runtime/Misc/VRDevice.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// Created on first use, so it can be called at any point of the start without depending on the
// order of static initialisers.
core::string& DataFolderOverride()
{
    static core::string folder;
    return folder;
}

// Reads the start-up failure out loud and ends the process the way every
// start-up stage does. Once the engine's start-up has begun, what it made is
// released first through the quit's own shut-down: the process's exit runs
// only the static destructors, which free holders (the physics kit's among
// them) without the modules' clean-up that releases what they hold.
[[noreturn]] void FailStartupStage(const char* what)
{
    PrintConsole("   %s\n", what);
    // A scripting runtime that refuses to start fails before engineStarted is set, and so exits
    // without the shut-down.
    if (GetEntryLayerState().engineStarted)
        VeltoShutdown();
    std::exit(1);
}

// The first scene and its shared assets are core data too: a scene that a
// read found damaged ends the start as the engine's start-up does.
void RefuseDamagedFirstScene()
{
    // An empty description means that nothing was found damaged; otherwise this function does not
    // return.
    const core::string damaged = DescribeDamagedCoreData();
    if (damaged.empty())
        return;
    PrintConsole("PlayerLoadFirstScene: %s\n", damaged.c_str());
    FailStartupStage("engine intialization failed");
}

// Gives StartScriptingRuntime the two-argument form of the seam, so that either can be called
// through the same pointer.
bool StartScriptingRuntimeDefault(const char* managedFolder, const char* dataFolder)
{
    return StartScriptingRuntime(managedFolder, dataFolder, 0, nullptr);
}

void TellShellGfxInited()
{
    if (GetShellServices().gfxInited != nullptr)
        GetShellServices().gfxInited();
}

int PhysicalMemoryMB()
{
    return GetPhysicalMemoryMB();
}

void RenderLoadingFrameDefault()
{
    PlayerRenderFrame(true);
}

double PlatformTimeSinceStartup()
{
    return GetTimeSinceStartup();
}

// Game Center's screens take the focus while they are shown, and are shown
// over the shell's root view controller.
void SetFocusForGameCenter(bool focus)
{
    SetPlayerFocus(focus, false);
}

ios::ViewController* RootViewControllerOfShell()
{
    // The shell hands its controller over as an untyped pointer, hence the cast; a shell without
    // the function gives null.
    ShellServices& shell = GetShellServices();
    return shell.rootViewController != nullptr ? static_cast<ios::ViewController*>(shell.rootViewController()) : nullptr;
}

// The reachability as the flags the managed API reads: reachable through a
// local network (0x2), or nothing.
bool PlatformReachabilityFlags(uint32_t* flags)
{
    *flags = GetInternetReachability() == 2 ? 0x2u : 0u;
    // True says that the flags were filled in, not that the network is reachable. A reachability
    // of 2 gives 0x2, and any other value gives 0 with the same true.
    return true;
}

const char* BundleIdentifierText()
{
    return GetBundleIdentifier().c_str();
}

const char* BundleVersionText()
{
    return GetBundleVersion().c_str();
}

const char* BundleShortVersionText()
{
    return GetBundleShortVersion().c_str();
}

core::string OperatingSystemText()
{
    return core::string(GetOperatingSystemString().c_str());
}

bool GyroscopeAvailable()
{
    return ios::MotionSensors::GyroAvailable();
}

// The device and bundle facts that analytics and crash reports carry.
void InstallAppDevicePlatformFacts()
{
    // Holds functions instead of values, so that a fact is looked up when a reader asks for it and
    // not at installation.
    AppDevicePlatformFacts facts;
    facts.bundleIdentifier = &BundleIdentifierText;
    facts.bundleVersion = &BundleVersionText;
    facts.bundleShortVersion = &BundleShortVersionText;
    facts.installMode = &GetInstallMode;
    facts.installStore = &GetInstallStore;
    facts.arKitLoaded = &IsARKitLoaded;
    facts.deviceModel = &GetDeviceModelName;
    facts.deviceName = &DeviceName;
    facts.operatingSystem = &OperatingSystemText;
    facts.processorArchitecture = &GetProcessorArchitectureName;
    facts.processorCount = &GetProcessorCount;
    facts.physicalMemoryMB = &GetPhysicalMemoryMB;
    facts.systemLanguage = &GetSystemLanguage;
    facts.gyroscopeAvailable = &GyroscopeAvailable;
    facts.multipleTouchEnabled = &IsMultipleTouchEnabled;
    facts.iPhoneModel = &IsIPhoneModel;
    facts.touchPressureSupported = &IsTouchPressureSupported;
    Seam<AppDevicePlatformFacts>::Install(facts);
}
} // namespace

EntryLayerState& GetEntryLayerState()
{
    static EntryLayerState state;
    return state;
}

// The splashState argument is written only when the result is true, so callers give it a starting
// value. An installed seam wins even when the engine's own splash is enabled.
bool GetLaunchSplashScreenState(int& splashState)
{
    const PlatformServices& seams = GetPlatformServices();
    if (seams.splashScreenState != nullptr)
    {
        splashState = seams.splashScreenState();
        return true;
    }
    if (!IsSplashScreenEnabled())
        return false;
    splashState = GetEngineSplashScreen().GetState();
    return true;
}

void PauseLaunchSplashScreen(bool pause)
{
    const PlatformServices& seams = GetPlatformServices();
    // While a seam supplies the splash state, the engine's splash is not the one being followed
    // and is left alone.
    if (seams.splashScreenState == nullptr)
        PauseSplashScreen(pause);
}

// Holds its default values until CopyPlayerSettingsForPlatform has run, which happens near the end
// of VeltoStartWithoutGraphics.
PlatformPlayerSettings& GetPlatformPlayerSettings()
{
    static PlatformPlayerSettings settings;
    return settings;
}

// Must run after the engine's start has loaded the player settings and before
// ApplyScreenOrientationSettings, which reads this copy. Without loaded settings the copy stays as
// it was.
void CopyPlayerSettingsForPlatform()
{
    const PlayerSettings* loaded = GetPlayerSettings();
    if (loaded == nullptr)
        return;
    PlatformPlayerSettings& settings = GetPlatformPlayerSettings();
    settings.useCustomAppBackgroundBehavior = loaded->GetIosUseCustomAppBackgroundBehavior();
    settings.defaultScreenOrientation = loaded->GetDefaultScreenOrientation();
    // The index is the engine's orientation number: 0 portrait, 1 upside down, 2 landscape right,
    // 3 landscape left.
    settings.allowedAutorotateToPortrait = loaded->IsOrientationAllowed(0);
    settings.allowedAutorotateToPortraitUpsideDown = loaded->IsOrientationAllowed(1);
    settings.allowedAutorotateToLandscapeRight = loaded->IsOrientationAllowed(2);
    settings.allowedAutorotateToLandscapeLeft = loaded->IsOrientationAllowed(3);
    settings.useOSAutorotation = loaded->GetUseOSAutorotation();
    settings.hideHomeButton = loaded->GetHideHomeButton();
    settings.deferSystemGesturesMode = loaded->GetDeferSystemGesturesMode();
    settings.disableOldInputManagerSupport = loaded->GetDisableOldInputManagerSupport();
    settings.enableNativePlatformBackendsForNewInputSystem = loaded->GetEnableNativePlatformBackendsForNewInputSystem();
    settings.accelerometerFrequency = loaded->GetAccelerometerFrequency();
    settings.resolutionScalingMode = loaded->GetResolutionScalingMode();
    settings.targetPixelDensity = loaded->GetTargetPixelDensity();
}

bool VeltoIsEngineShutDown()
{
    return GetEntryLayerState().engineShutDown;
}

void VeltoMarkStartTime()
{
    (void)GetTimeSinceStartup();
}

// Null clears the override, and the next VeltoDataFolder call works the folder out from the bundle
// again.
void VeltoSetDataFolder(const char* folder)
{
    DataFolderOverride() = folder != nullptr ? folder : "";
}

// The first call without an override joins "Data" to the bundle path and stores the result, so
// later calls return the same folder. The pointer leads into the stored string, and a later
// VeltoSetDataFolder can make it invalid.
const char* VeltoDataFolder()
{
    core::string& folder = DataFolderOverride();
    if (folder.empty())
        folder = AppendPathName(ShellBundlePath() != nullptr ? ShellBundlePath() : "", "Data");
    return folder.c_str();
}

void VeltoSetLogHook(VeltoLogHookFunction hook, void* userData)
{
    SetConsoleHook(hook, userData);
}

void VeltoStartRuntime(int argc, const char* const* argv)
{
    EntryLayerState& state = GetEntryLayerState();
    // Runs at most once in a process: runtimeStarted is not cleared by the shut-down, and
    // VeltoShutdown does nothing until it is set.
    if (state.engineShutDown || state.runtimeStarted)
        return;
    state.runtimeStarted = true;
    ios::Log("Built from '%s' branch, Version '%s', Build type '%s', Scripting Backend '%s'", kEngineBranchName, GetEngineVersionString(),
             "Release", "kovrun");
    // The boot configuration takes the arguments without the program name: with argc 3 it gets
    // two, starting at argv[1], and with argc 0 or 1 it gets none and a null pointer.
    // ParseCommandLine below takes the full list.
    const int argumentCount = argc < 2 ? 0 : argc - 1;
    const char* const* arguments = argc < 2 ? nullptr : argv + 1;
    // Without a readable file the configuration is built from the arguments alone, and the start
    // goes on.
    if (!InitBootConfigFromFile(arguments, argumentCount, "%s/%s", VeltoDataFolder(), "boot.config"))
    {
        WarningString("no boot config - using default values");
        InitBootConfigFromArgs(arguments, argumentCount);
    }
    ParseCommandLine(argc, argv);
    PlayerRuntimeSetup();
    GetGfxDeviceServices().timeSinceStartup = &PlatformTimeSinceStartup;
    // Install is given the address of this object, so it is static and still exists after the
    // function returns.
    static const NativeInputClockServices s_InputClock{&PlatformTimeSinceStartup};
    Seam<NativeInputClockServices>::Install(&s_InputClock);
    GetPlayerServices().synchronizeUserDefaults = &SynchronizeUserDefaults;
    GetPlayerShellServices().showDebuggerWaitDialog = &ShowDebuggerWaitAlert;
    GetApplicationPlatformServices().networkReachabilityFlags = &PlatformReachabilityFlags;
    GetApplicationPlatformServices().openURL = &OpenURL;
    InstallPlatformUserAuthorization();
    InstallFullScreenMovieServices();
    InstallTouchScreenKeyboardServices();
    InstallSystemFontServices();
    // The file layer's folders are the shell's.
    InstallShellPlatformFolders();
    // The analytics object's device and advertising identifiers.
    InstallAnalyticsPlatformIdentifiers();
    // The GUI's system copy buffer is the general pasteboard.
    GetGUIClipboardServices().get = &GetSystemCopyBuffer;
    GetGUIClipboardServices().set = &SetSystemCopyBuffer;
    GetGameCenterPlayerAccess().setPlayerFocus = &SetFocusForGameCenter;
    GetGameCenterPlayerAccess().rootViewController = &RootViewControllerOfShell;
}

void VeltoStartWithoutGraphics(const char* bundlePath)
{
    EntryLayerState& state = GetEntryLayerState();
    if (state.engineShutDown)
        return;
    // The data folder helper answers for the bundle's "Data" (the player's
    // --data, or this bundle path's "Data").
    (void)bundlePath;
    const char* dataFolder = VeltoDataFolder();
    const core::string managedFolder = AppendPathName(dataFolder, "Managed");
    PlatformServices& seams = GetPlatformServices();
    // A seam installed beforehand replaces the real scripting start.
    const auto startScripting = seams.startScriptingRuntime != nullptr ? seams.startScriptingRuntime : &StartScriptingRuntimeDefault;
    if (!startScripting(managedFolder.c_str(), dataFolder))
        FailStartupStage("KOVRUN intialization failed");

    // Mounted before the engine's start, so that files read during it can already come from this
    // handler. The entry state owns the handler until VeltoShutdown unmounts and deletes it.
    if (seams.createAssetCatalogHandler != nullptr)
    {
        state.assetCatalogHandler = seams.createAssetCatalogHandler();
        if (state.assetCatalogHandler != nullptr)
            GetFileSystem().Mount(state.assetCatalogHandler);
    }

    // The platform's screen manager, then the engine modules' player
    // services, in the composition's order (ModuleComposition.gen.cpp).
    InstallScreenManagerIPhone();
    GetColorGamutServices().mainScreenDisplayGamut = &GetMainScreenDisplayGamut;
    FillComposedModuleSeamsAtPlayerStart();
    SystemInfoPlatformFacts facts;
    facts.processorCount = &GetProcessorCount;
    facts.physicalMemoryMB = &GetPhysicalMemoryMB;
    Seam<SystemInfoPlatformFacts>::Install(facts);
    InstallAppDevicePlatformFacts();
    // Set before the call and not after it, so that a start that fails halfway still has its
    // finished parts released by FailStartupStage.
    state.engineStarted = true;
    if (!PlayerInitEngineNoGraphics(dataFolder))
        FailStartupStage("engine intialization failed");
    // These three need the engine started: the first adds the event step to the player loop, the
    // second copies the loaded settings, and the third applies the orientations from that copy.
    InstallPlatformPlayerLoopSystems();
    CopyPlayerSettingsForPlatform();
    ApplyScreenOrientationSettings();
}

void VeltoStartGraphics()
{
    if (VeltoIsEngineShutDown())
        return;
    // The services must be in place before InitializeGfxDevice, which uses them to choose and make
    // the device.
    GfxDeviceSetupServices& setup = GetGfxDeviceSetupServices();
    setup.selectedRenderingAPI = &VeltoSelectedRenderingAPI;
    setup.processorCount = &GetProcessorCount;
    setup.physicalMemoryMB = &PhysicalMemoryMB;
    setup.gfxInited = &TellShellGfxInited;
    RenderSurfaceOwners::InstallDeviceHooks();
    // A creator that is already installed is kept, and the OpenGL ES set-up is then skipped with
    // it.
    if (setup.createGfxDeviceGLES == nullptr)
    {
        InstallGLPlatformServices();
        InstallGlslGpuPrograms();
        setup.createGfxDeviceGLES = &CreateGfxDeviceGLESForSelectedAPI;
    }
    // Threading modes 1 to 4 make a device client over the back end; OpenGL
    // ES always runs in mode 0 (AdjustThreadingModeForRenderer).
    if (setup.constructDeviceClient == nullptr)
        InstallGfxDeviceClientFactory();
    // The device comes first, since the engine's graphics start needs one; a failure of either
    // ends the process.
    if (InitializeGfxDevice() == nullptr)
        FailStartupStage("gfx device intialization failed");

    if (!PlayerInitEngineGraphics())
        FailStartupStage("gfx intialization failed");
    InitializeIOSInput();
    StartShellMotionSensors();
}

void VeltoLoadFirstScene()
{
    EntryLayerState& state = GetEntryLayerState();
    if (state.engineShutDown)
        return;
    // Done before the load, so that scripts in the first scene find the display list filled.
    PushDisplaysToScripts();
    PlatformServices& seams = GetPlatformServices();
    const bool splashShows = seams.splashScreenShows != nullptr ? seams.splashScreenShows() : IsSplashScreenEnabled();
    // Without a splash screen, or with a VR device even when there is one, the scene loads before
    // this function returns and the next frame runs the full player loop.
    if (!splashShows || GetVRDeviceInterface() != nullptr)
    {
        PlayerLoadFirstSceneGuarded(false);
        RefuseDamagedFirstScene();
        state.loaded = true;
    }
    else
    {
        // The load runs on behind the splash, but activation is held back until
        // FinishFirstSceneLoad allows it. A null operation leaves nothing to wait for, so the
        // scene counts as loaded.
        state.pendingFirstSceneLoad = PlayerLoadFirstSceneGuarded(true);
        if (state.pendingFirstSceneLoad != nullptr)
            state.pendingFirstSceneLoad->SetAllowSceneActivation(false);
        else
            state.loaded = true;
    }
    // Restarted after the load, so that the next frame is timed from here.
    GetPlayerGfxDevice().RestartFrameTimer();
}

namespace
{
void RenderLoadingFrame()
{
    PlatformServices& seams = GetPlatformServices();
    (seams.renderLoadingFrame != nullptr ? seams.renderLoadingFrame : &RenderLoadingFrameDefault)();
}

// The first-scene load behind the splash screen: finished once the splash
// lets it and the load reports done; true when the scene is in.
bool FinishFirstSceneLoad(EntryLayerState& state)
{
    LoadSceneOperation* load = state.pendingFirstSceneLoad;
    if (load == nullptr)
        return true;
    // Activation is allowed on the first call after the splash has passed state 1; later calls
    // find it allowed already.
    if (!load->GetAllowSceneActivation())
        load->SetAllowSceneActivation(true);
    GetPreloadManager().UpdatePreloading();
    // The splash's fade waits for the scene behind it.
    const bool done = load->IsDone();
    // Called on each pass: the splash stays paused while the load is unfinished, and the pass that
    // finds it done lets the fade go on.
    PauseLaunchSplashScreen(!done);
    if (!done)
        return false;
    // Cleared before the damage check, because a damaged scene ends in VeltoShutdown, which would
    // release the same operation a second time if the pointer were still set.
    state.pendingFirstSceneLoad = nullptr;
    load->Release();
    RefuseDamagedFirstScene();
    return true;
}

bool QuitWasRequested()
{
    const InputManager* input = GetInputManager();
    return input != nullptr && (input->GetShouldQuit() || input->GetShouldQuitAndTerminate());
}
} // namespace

void RunPlayerFrame(bool batch)
{
    EntryLayerState& state = GetEntryLayerState();
    if (state.engineShutDown)
        return;
    // A batch frame runs the same steps with rendering switched off.
    SetIsBatchMode(batch);
    SetFrameRenderingEnabled(!batch);
    if (state.loaded)
    {
        PlayerLoop();
    }
    else if (int splashState = 0; GetLaunchSplashScreenState(splashState) && splashState > 1)
    {
        // Reached only with a splash state above 1. The pass that completes the load goes on to
        // the player loop in the same frame, so no extra loading frame is drawn; until then each
        // pass draws one.
        if (FinishFirstSceneLoad(state))
        {
            state.loaded = true;
            PlayerLoop();
        }
        else
        {
            RenderLoadingFrame();
        }
    }
    else
    {
        // In splash states 0 and 1 the load is moved forward, but activation stays held back.
        GetPreloadManager().UpdatePreloading();
        RenderLoadingFrame();
    }

    // Checked after the frame's work, so the frame in which the quit was asked for still runs to
    // its end. The engine is shut down before the shell hears of the quit; a shell without a quit
    // function has the process exit with 0.
    if (QuitWasRequested())
    {
        VeltoShutdown();
        if (GetShellServices().quit != nullptr)
            GetShellServices().quit();
        else
            std::exit(0);
    }
}

void VeltoRunFrame()
{
    RunPlayerFrame(false);
}

void VeltoShutdown()
{
    EntryLayerState& state = GetEntryLayerState();
    if (state.engineShutDown || !state.runtimeStarted)
        return;
    // Set first, so that pause, focus or frame calls arriving during the clean-up return at once,
    // and a nested call to this function does nothing.
    state.engineShutDown = true;
    if (state.assetCatalogHandler != nullptr)
    {
        // Unmounted before it is deleted, so that the file system holds no pointer to a freed
        // handler.
        GetFileSystem().Unmount(state.assetCatalogHandler);
        delete state.assetCatalogHandler;
        state.assetCatalogHandler = nullptr;
    }
    // Still set when the quit comes while the first scene is loading behind the splash.
    if (state.pendingFirstSceneLoad != nullptr)
    {
        state.pendingFirstSceneLoad->Release();
        state.pendingFirstSceneLoad = nullptr;
    }
    // The engine cleans up while the graphics device still exists, and the shell's display
    // resources are released before the device goes as well.
    PlayerCleanup(true);
    ShutdownIOSInput();
    if (GetShellServices().releaseDisplayResources != nullptr)
        GetShellServices().releaseDisplayResources();
    // The main thread takes the device back from the render thread for good
    // before the device goes.
    if (HasGfxDevice() && GetGfxDevice().IsClient())
        static_cast<GfxDeviceClient&>(GetGfxDevice()).StopRenderThread();
    DestroyGfxDevice();
    PlayerRuntimeTeardown();
    // The text rendering is gone: fontconfig's configuration and caches,
    // loaded by the first system font query, go with it.
    ReleaseSystemFontConfiguration();
}
