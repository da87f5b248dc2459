#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "Host/iOS/Responder.h"
#include "PlatformDependent/rUderaVazuda/DeviceInformation.h" // device facts and folders

namespace ios
{
class View;
}

// The engine entry functions: the flat layer through which the shell drives
// the engine (start-up, frames, pause, focus, quit, displays, input) and reads
// engine state back. Plain arguments, no engine types.
//
// Threads: main thread only; the pause family warns when called elsewhere.
// After VeltoShutdown every function here does nothing (and answers its
// empty value), so late display-link ticks and a second shut-down are safe.

// Start-up and shut-down, in the order the shell calls them.
void VeltoMarkStartTime();
void VeltoStartRuntime(int argc, const char* const* argv);
// Exits the process with code 1 on failure, after printing the reason
// ("   %s\n"). VeltoStartWithoutGraphics mounts the asset catalog
// (PlatformServices::createAssetCatalogHandler) before the engine initialises;
// VeltoStartGraphics installs the memory facts with the shell's API and the
// OpenGL ES factory (CreateGfxDeviceGLESForSelectedAPI) in the graphics
// creation seams (Runtime/GfxDevice/GfxDeviceSetup.h) and runs
// InitializeGfxDevice; VeltoShutdown runs DestroyGfxDevice and unmounts the
// catalog.
void VeltoStartWithoutGraphics(const char* bundlePath);
void VeltoStartGraphics();
void VeltoLoadFirstScene();
void VeltoShutdown();
bool VeltoIsEngineShutDown();
using VeltoLogHookFunction = bool (*)(void* userData, const char* format, va_list args);
void VeltoSetLogHook(VeltoLogHookFunction hook, void* userData);

// The data folder every "<bundle>/Data" path of the layer is: the folder set
// here (the player's --data), else the bundle path joined with "Data".
void VeltoSetDataFolder(const char* folder);
const char* VeltoDataFolder();

// Frames.
void RunPlayerFrame(bool batch);
void VeltoRunFrame();
void VeltoPollInput();
void VeltoRunDeferredRequests();
int VeltoTargetFrameRate();

// Lifecycle.
void VeltoSetFocus(int focused);
void VeltoPause(int pause);
bool VeltoQueryPaused();
void VeltoQueuePauseMessage();
void VeltoQueueResumeMessage();
void VeltoReportLowMemory();
bool VeltoUseCustomBackgroundBehavior();

// Rendering API ids of the shell.
enum VeltoRenderingApi : int
{
    apiNone = 0,
    apiOpenGLES2 = 2,
    apiOpenGLES3 = 3,
    apiMetal = 4,
};

// The build settings' graphics APIs as shell ids (16 to 4, 11 to 3, 8 to 2,
// others skipped), at most capacity of them; [2] when none is known.
int VeltoListRenderingApis(int capacity, int* ids);
// The shell's selected API (0 until it chose).
int VeltoSelectedRenderingAPI();
// The engine renderer the device is made for: 2 to 8, 3 to 11, 4 to 16,
// anything else to the null renderer 4.
int VeltoRendererForApi(int api);

// OpenGL ES entries of the GLES device.
bool VeltoHasGlExtension(const char* name);
void VeltoFinishRendering();
void VeltoAttachGlSurface(void* colorSurface, void* depthSurface, uint32_t framebuffer);
void VeltoGlBindFramebuffer(int target, uint32_t framebuffer);
void VeltoGlContextChanged(void* context);
void VeltoGlForgetTexture(uint32_t texture);
void VeltoSetRenderingSurface(void* colorSurface, void* depthSurface);

// Screen, view and orientation.
void VeltoRenderingResolution(int* width, int* height);
int VeltoReportViewResize(int width, int height, int orientation);
// The main display's rendering surface size, once made: the engine screen's size.
void VeltoReportRenderingSize(int width, int height);
void VeltoReportSafeArea(float x, float y, float width, float height);
// The last safe area reported (x, y from the bottom, width, height), which
// the screen manager reads.
void VeltoReportedSafeArea(float area[4]);
void VeltoViewSize(int* width, int* height);
float VeltoFixedDpiScale(void* screen);
int VeltoRequestedOrientation();
bool VeltoHasOrientationRequest();
bool VeltoAutorotationChanged();
void VeltoCommitOrientationRequest();
bool VeltoShouldAutorotate();
bool VeltoIsOrientationEnabled(int orientation);
bool VeltoUseOSAutorotation();
bool VeltoHideHomeIndicator();
bool VeltoDeferTopEdge();
bool VeltoDeferLeftEdge();
bool VeltoDeferBottomEdge();
bool VeltoDeferRightEdge();
// The bundle's "UILaunchStoryboardName", read once; null when absent.
const char* VeltoLaunchStoryboardName();

// Displays: one record per screen the shell knows, at most 8.
constexpr int kVeltoMaxDisplays = 8;
struct VeltoDisplayRecord
{
    void* screen = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    // Frames per second of the screen, read by the graphics devices.
    float refreshRate = 0.0f;
};
void VeltoUpdateDisplayList(void* const* screens, int count);
void VeltoDisplaySurfaceChanged(void* screen);
// Null for a negative index, one at or past the count, or an empty record.
VeltoDisplayRecord* GetDisplayByIndex(int index);
int VeltoDisplayCount();
bool VeltoIsMainDisplay(int index);

// Input.
void VeltoSetJoystickAxis(int joystick, int axis, float value);
void VeltoSetButtonState(int keyCode, bool pressed);
// VeltoSetButtonState for each of `count` keys in order, key i pressed when
// pressed[i].
void VeltoSetButtonStates(const int* keyCodes, const bool* pressed, size_t count);
void VeltoSetKeyState(int keyCode, bool pressed);
void VeltoSendKeyCommand(void* keyCommand);
int VeltoKeyCodeFromName(const char* name);
// The engine view's four touch callbacks: the callback's touches and the
// event's complete set. All four process alike; each touch carries its phase.
void VeltoSendTouchesBegin(const ios::TouchSet& touches, const ios::TouchSet& allTouches);
void VeltoSendTouchesMoved(const ios::TouchSet& touches, const ios::TouchSet& allTouches);
void VeltoSendTouchesEnded(const ios::TouchSet& touches, const ios::TouchSet& allTouches);
void VeltoSendTouchesCancelled(const ios::TouchSet& touches, const ios::TouchSet& allTouches);
// A pointer's scroll over the engine view (the view's points): the wheel's
// steps reach the engine's scroll delta, and the pointer's place its mouse
// position while no finger is down, in the next input frame.
void VeltoSendScroll(const ios::View* view, double x, double y, double dx, double dy);
// Mode 0: the view's touches are ignored; 1: measured in the engine view.
void VeltoSetTouchViewMode(void* view, int mode);
void VeltoReportAcceleration(float x, float y, float z, double timestamp);
void VeltoReportGyroRate(float x, float y, float z);
void VeltoReportUnbiasedRotationRate(float x, float y, float z);
void VeltoReportGravity(float x, float y, float z);
void VeltoReportUserAcceleration(float x, float y, float z);
void VeltoReportAttitude(float x, float y, float z, float w);
// The engine's sensor state: the accelerometer events queued within the input
// frame (at most kVeltoMaxQueuedAccelerations, the oldest dropped) and the
// latest value of each other sensor (the identity attitude before any).
constexpr size_t kVeltoMaxQueuedAccelerations = 120;
struct VeltoMotionReadings
{
    struct Acceleration
    {
        float x, y, z;
        double timestamp;
    };
    std::deque<Acceleration> accelerations;
    float gyroRate[3] = {};
    float unbiasedRotationRate[3] = {};
    float gravity[3] = {};
    float userAcceleration[3] = {};
    float attitude[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};
const VeltoMotionReadings& VeltoMotionState();
void VeltoResetMotionState();
int VeltoDisplayManager_RelativeMouseAt(float x, float y, float* relativeX, float* relativeY);
int VeltoAccelerometerFrequency();
// A camera frame for the webcam record that opened the capture (the
// WebCamFrameReceiver seam).
void VeltoReceiveWebCamFrame(void* webcam, uintptr_t texture);

// Native plug-ins: a message by name to the game object of that name, with
// one text argument. Any thread; delivered on the main thread at the frame's
// "PostLateUpdate/ProcessWebSendMessages". Null texts count as empty.
extern "C" void VeltoSendMessage(const char* objectName, const char* methodName, const char* message);
