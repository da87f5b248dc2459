#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxFrameStats.h"
#include "Runtime/Utilities/Seam.h"

class FileSystemHandler;

// What the engine hands the shell with every present: the graphics device's
// frame counters and the frame's timing (the main and render threads' frame
// times, the timing start), copied when the frame ends; the frame number
// counts presents from 1. All zero without a device.
struct PresentStatistics
{
    GfxFrameStats counters = {};
    double timerStart = 0.0;
    float clientFrameTime = 0.0f;
    float renderThreadFrameTime = 0.0f;
    uint64_t frame = 0;
};

// What the engine entry layer needs of the shell above it: the shell
// installs these when its app controller starts (Shell/); each null slot has
// the fallback stated beside it. The engine never includes the shell.
struct ShellServices
{
    // The API the app controller selected. Null: 0.
    int (*selectedRenderingAPI)() = nullptr;
    // The graphics device exists: the shell sets up the main display's
    // rendering. Null: nothing.
    void (*gfxInited)() = nullptr;
    // The device finished a frame: the shell presents its displays, given
    // the frame's statistics (one record per present). Null: nothing.
    void (*present)(const PresentStatistics& statistics) = nullptr;
    // The quit path after VeltoShutdown. Null: exit(0).
    void (*quit)() = nullptr;
    // A screen's surface size in pixels and its refresh rate, from the
    // display manager. Null: unknown (0).
    bool (*displaySurfaceSize)(void* screen, int32_t* width, int32_t* height) = nullptr;
    float (*displayRefreshRate)(void* screen) = nullptr;
    float (*screenNativeScale)(void* screen) = nullptr;
    // Releases every display's rendering resources at shut-down. Null: nothing.
    void (*releaseDisplayResources)() = nullptr;
    // The engine view (an ios::View): touches of views registered as
    // main-view-relative are measured in it. Null: in their own view.
    void* (*engineView)() = nullptr;
    // The root view controller (an ios::ViewController): the platform's own
    // screens (Game Center's) are presented over it. Null: none is shown.
    void* (*rootViewController)() = nullptr;
    // Asks the system to open the URL (UTF-8). Null: nothing opens.
    void (*openURL)(const char* url) = nullptr;
    // The connected game controllers' names, in the shell's order. Null: none.
    std::vector<std::string> (*gameControllerNames)() = nullptr;
    // The shell's sensors and controllers: started in the graphics start
    // (unless the old input manager's support is off), and polled by
    // VeltoPollInput (gyroscope and device motion, accelerometer, then the
    // touches, then the controllers). Null: nothing.
    void (*startMotionSensors)() = nullptr;
    void (*pushGyroAndMotion)() = nullptr;
    void (*pushAccelerometer)() = nullptr;
    void (*pollGameControllers)() = nullptr;
};
VELTO_SEAM(ShellServices, GetShellServices, "")

// The engine's webcam textures as the shell's camera capture reaches them:
// every frame of an open capture goes, as a native texture (0 when it could
// not be made), to the webcam record that opened it (VeltoReceiveWebCamFrame).
// Default: the webcam texture's frame arrival (WebCamCaptureFrameArrived).
// Null: the frame is dropped.
struct WebCamFrameReceiver
{
    void (*receiveWebCamFrame)(void* webcam, uintptr_t texture) = nullptr;
};
VELTO_SEAM_DEFAULT(WebCamFrameReceiver, GetWebCamFrameReceiver, "(tests)")

// The shell's on-screen keyboard as the engine drives it (the shell installs
// these with its callbacks; each null slot does nothing and answers the
// keyboard's defaults before it exists: inactive, status 2 (cancelled), no
// text, selection (0, 0)). Keyboard types are the engine's, 0 to 11.
struct ShellKeyboard
{
    void (*create)(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert, const char* text, const char* placeholder,
                   int32_t characterLimit) = nullptr;
    void (*show)() = nullptr;
    void (*hide)() = nullptr;
    void (*setText)(const char* text) = nullptr;
    std::string (*getText)() = nullptr;
    bool (*isActive)() = nullptr;
    int (*status)() = nullptr;
    void (*setInputHidden)(bool hidden) = nullptr;
    void (*setCharacterLimit)(int32_t limit) = nullptr;
    void (*getSelection)(int32_t* location, int32_t* length) = nullptr;
    void (*setSelection)(int32_t location, int32_t length) = nullptr;
};
VELTO_SEAM(ShellKeyboard, GetShellKeyboard, "")

// Engine parts the entry layer calls that are not in this build yet, or
// that tests replace to reach a failure. Each slot has a default.
struct PlatformServices
{
    // Starts the scripting runtime with the managed and data folders.
    // Default: StartScriptingRuntime.
    bool (*startScriptingRuntime)(const char* managedFolder, const char* dataFolder) = nullptr;
    // The asset catalog's "res:" handler. Default: none is mounted.
    FileSystemHandler* (*createAssetCatalogHandler)() = nullptr;
    // The splash screen: whether it shows at start-up and its state
    // (0 and 1 showing, above 1 the scene may finish loading). Default: the
    // engine's splash screen (Runtime/Graphics/SplashScreen), which the
    // launch flow also pauses while the first scene finishes loading.
    bool (*splashScreenShows)() = nullptr;
    int (*splashScreenState)() = nullptr;
    // Renders one splash or loading frame and presents it. Default: the
    // player's frame rendering with end-and-present.
    void (*renderLoadingFrame)() = nullptr;
};
VELTO_SEAM(PlatformServices, GetPlatformServices, "")

// The OpenGL ES device's entries for the shell's surfaces; the device
// installs its implementation when it lands. The base answers no extension
// and does nothing; until a device is installed the direct one
// (DirectGLESDevice.h, the seam's default) answers from the current GL
// context.
class IPlatformGLESDevice
{
public:
    virtual ~IPlatformGLESDevice() = default;
    virtual bool HasExtension(const char* name)
    {
        (void)name;
        return false;
    }
    virtual void AttachSurface(void* colorSurface, void* depthSurface, uint32_t framebuffer)
    {
        (void)colorSurface;
        (void)depthSurface;
        (void)framebuffer;
    }
    virtual void BindFramebuffer(int target, uint32_t framebuffer)
    {
        (void)target;
        (void)framebuffer;
    }
    virtual void ContextChanged(void* context) { (void)context; }
    virtual void ForgetTexture(uint32_t texture) { (void)texture; }
    // The shell's main surface pair becomes the device's back buffer.
    virtual void SetBackBuffer(void* colorSurface, void* depthSurface)
    {
        (void)colorSurface;
        (void)depthSurface;
    }
};
VELTO_SEAM_DEFAULT(IPlatformGLESDevice, GetPlatformGLESDevice, "")

// The player settings this layer reads, copied once from the loaded
// PlayerSettings when the engine starts without graphics (the settings do not
// change after loading); the class's defaults until then.
struct PlatformPlayerSettings
{
    bool useCustomAppBackgroundBehavior = false;
    // 0 portrait, 1 upside down, 2 landscape right, 3 landscape left, 4 auto.
    int defaultScreenOrientation = 4;
    bool allowedAutorotateToPortrait = true;
    bool allowedAutorotateToPortraitUpsideDown = true;
    bool allowedAutorotateToLandscapeRight = true;
    bool allowedAutorotateToLandscapeLeft = true;
    bool useOSAutorotation = true;
    bool hideHomeButton = false;
    int deferSystemGesturesMode = 0;
    bool disableOldInputManagerSupport = false;
    bool enableNativePlatformBackendsForNewInputSystem = false;
    int accelerometerFrequency = 60;
    int resolutionScalingMode = 0;
    int targetPixelDensity = 0;
};
PlatformPlayerSettings& GetPlatformPlayerSettings();
// The copy from the loaded PlayerSettings (nothing when none is loaded).
void CopyPlayerSettingsForPlatform();
