#include <algorithm>

#include "PlatformDependent/rUderaVazuda/EntryLayerState.h"
#include "PlatformDependent/rUderaVazuda/PlatformSeams.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/BuildSettings/BuildSettings.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Misc/VRDevice.h"

namespace
{
// The screen facts this layer keeps for the engine's screen queries: the
// view size and orientation the shell reported, the resolution scripts
// asked for, the safe area, and the orientation requests with the allowed
// autorotation set.
struct PlatformScreenState
{
    int viewWidth = 0;
    int viewHeight = 0;
    int reportedOrientation = 0;
    int screenOrientation = 0;
    int requestedWidth = 0;
    int requestedHeight = 0;
    float safeArea[4] = {};
    // 1-4 an orientation, 5 autorotation; 0 none pending.
    int orientationRequest = 0;
    bool hasOrientationRequest = false;
    bool shouldAutorotate = false;
    bool autorotationChanged = false;
    // Bit (orientation - 1) for each orientation autorotation may turn to.
    int allowedAutorotation = 0xF;
};

PlatformScreenState& ScreenState()
{
    static PlatformScreenState state;
    return state;
}

// The screen manager's request: orientation 1-4, or 5 for autorotation.
void RequestOrientation(int request)
{
    PlatformScreenState& screen = ScreenState();
    screen.orientationRequest = request;
    screen.hasOrientationRequest = true;
    screen.shouldAutorotate = request == 5;
}

int CorrectOrientationToAspect(int width, int height, int orientation)
{
    if (height < width)
    {
        if (orientation == 1)
            return 3;
        if (orientation == 2)
            return 4;
    }
    else if (width < height)
    {
        if (orientation == 3)
            return 2;
        if (orientation == 4)
            return 1;
    }
    return orientation;
}
} // namespace

void ResetPlatformScreenState()
{
    ScreenState() = PlatformScreenState();
}

void RequestPlatformOrientation(int request)
{
    RequestOrientation(request);
}

void SetPlatformAllowedOrientations(int allowedBits)
{
    PlatformScreenState& screen = ScreenState();
    screen.allowedAutorotation = allowedBits & 0xF;
    screen.autorotationChanged = true;
}

void ApplyScreenOrientationSettings()
{
    const PlatformPlayerSettings& settings = GetPlatformPlayerSettings();
    PlatformScreenState& screen = ScreenState();
    screen.allowedAutorotation = (settings.allowedAutorotateToPortrait ? 1 : 0) | (settings.allowedAutorotateToPortraitUpsideDown ? 2 : 0) |
                                 (settings.allowedAutorotateToLandscapeRight ? 4 : 0) | (settings.allowedAutorotateToLandscapeLeft ? 8 : 0);
    static constexpr int kRequestForSetting[] = {1, 2, 4, 3, 5};
    const int setting = settings.defaultScreenOrientation;
    if (setting >= 0 && setting <= 4)
        RequestOrientation(kRequestForSetting[setting]);
}

int ListShellRenderingApis(const int32_t* graphicsApis, int count, int capacity, int* ids)
{
    int written = 0;
    for (int i = 0; i < count && i < capacity; ++i)
    {
        const int32_t api = graphicsApis[i];
        if (api == 16)
            ids[written++] = apiMetal;
        else if (api == 11)
            ids[written++] = apiOpenGLES3;
        else if (api == 8)
            ids[written++] = apiOpenGLES2;
    }
    if (written == 0 && capacity > 0)
    {
        ids[0] = apiOpenGLES2;
        written = 1;
    }
    return written;
}

int VeltoListRenderingApis(int capacity, int* ids)
{
    const BuildSettings* buildSettings = VeltoIsEngineShutDown() ? nullptr : GetBuildSettingsPtr();
    if (buildSettings == nullptr)
        return ListShellRenderingApis(nullptr, 0, capacity, ids);
    const dynamic_array<int32_t>& apis = buildSettings->GetGraphicsAPIs();
    return ListShellRenderingApis(apis.data(), static_cast<int>(apis.size()), capacity, ids);
}

int VeltoSelectedRenderingAPI()
{
    const ShellCallbacks& shell = GetShellCallbacks();
    return shell.selectedRenderingAPI != nullptr ? shell.selectedRenderingAPI() : apiNone;
}

int VeltoRendererForApi(int api)
{
    return GetRendererForRenderingAPI(api);
}

bool VeltoHasGlExtension(const char* name)
{
    if (VeltoIsEngineShutDown() || name == nullptr || HasCommandLineArgument("no-extensions"))
        return false;
    return GetPlatformGLESDevice().HasExtension(name);
}

void VeltoFinishRendering()
{
    if (!VeltoIsEngineShutDown() && HasGfxDevice())
        GetGfxDevice().FinishRendering();
}

void VeltoAttachGlSurface(void* colorSurface, void* depthSurface, uint32_t framebuffer)
{
    if (!VeltoIsEngineShutDown())
        GetPlatformGLESDevice().AttachSurface(colorSurface, depthSurface, framebuffer);
}

void VeltoGlBindFramebuffer(int target, uint32_t framebuffer)
{
    if (!VeltoIsEngineShutDown())
        GetPlatformGLESDevice().BindFramebuffer(target, framebuffer);
}

void VeltoGlContextChanged(void* context)
{
    if (!VeltoIsEngineShutDown())
        GetPlatformGLESDevice().ContextChanged(context);
}

void VeltoGlForgetTexture(uint32_t texture)
{
    if (!VeltoIsEngineShutDown())
        GetPlatformGLESDevice().ForgetTexture(texture);
}

void VeltoSetRenderingSurface(void* colorSurface, void* depthSurface)
{
    if (VeltoIsEngineShutDown())
        return;
    GetPlatformGLESDevice().SetBackBuffer(colorSurface, depthSurface);
}

void VeltoRenderingResolution(int* width, int* height)
{
    const PlatformScreenState& screen = ScreenState();
    *width = screen.requestedWidth > 0 ? screen.requestedWidth : screen.viewWidth;
    *height = screen.requestedHeight > 0 ? screen.requestedHeight : screen.viewHeight;
}

int VeltoReportViewResize(int width, int height, int orientation)
{
    PlatformScreenState& screen = ScreenState();
    screen.viewWidth = width;
    screen.viewHeight = height;
    screen.reportedOrientation = orientation;
    if (orientation == 0)
        return 0;
    const int corrected = CorrectOrientationToAspect(width, height, orientation);
    screen.screenOrientation = corrected;
    if (screen.requestedWidth <= 0 || screen.requestedHeight <= 0)
    {
        screen.requestedWidth = width;
        screen.requestedHeight = height;
    }
    return corrected;
}

void VeltoReportedSafeArea(float area[4])
{
    for (int i = 0; i < 4; ++i)
        area[i] = ScreenState().safeArea[i];
}

void VeltoReportSafeArea(float x, float y, float width, float height)
{
    float* area = ScreenState().safeArea;
    area[0] = x;
    area[1] = y;
    area[2] = width;
    area[3] = height;
}

void VeltoViewSize(int* width, int* height)
{
    *width = ScreenState().viewWidth;
    *height = ScreenState().viewHeight;
}

float VeltoFixedDpiScale(void* screen)
{
    (void)screen;
    // A fixed DPI needs the device's DPI table and the quality level's
    // fixed-DPI factor, neither of which is in the engine yet; until they are,
    // no fixed DPI applies and the screen's own scale is used.
    return -1.0f;
}

int VeltoRequestedOrientation()
{
    const PlatformScreenState& screen = ScreenState();
    return screen.hasOrientationRequest ? screen.orientationRequest : screen.reportedOrientation;
}

bool VeltoHasOrientationRequest()
{
    return ScreenState().hasOrientationRequest;
}

bool VeltoAutorotationChanged()
{
    return ScreenState().autorotationChanged;
}

void VeltoCommitOrientationRequest()
{
    PlatformScreenState& screen = ScreenState();
    screen.hasOrientationRequest = false;
    screen.orientationRequest = 0;
    screen.autorotationChanged = false;
}

bool VeltoShouldAutorotate()
{
    return ScreenState().shouldAutorotate;
}

bool VeltoIsOrientationEnabled(int orientation)
{
    if (orientation < 1 || orientation > 4)
        return false;
    return (ScreenState().allowedAutorotation & (1 << (orientation - 1))) != 0;
}

bool VeltoUseOSAutorotation()
{
    return GetPlatformPlayerSettings().useOSAutorotation;
}

int VeltoTargetFrameRate()
{
    const int32_t target = GetTargetFrameRate();
    if (target <= 0)
    {
        if (IVRDevice* vrDevice = GetVRDeviceInterface())
            return static_cast<int>(vrDevice->GetDisplayRefreshRate());
        return 30;
    }
    return target;
}

void VeltoUpdateDisplayList(void* const* screens, int count)
{
    EntryLayerState& state = GetEntryLayerState();
    if (state.engineShutDown)
        return;
    for (int i = 0; i < state.displayCount; ++i)
    {
        VeltoDisplayRecord& record = state.displays[i];
        if (record.screen != nullptr && std::find(screens, screens + count, record.screen) == screens + count)
            record = VeltoDisplayRecord();
    }
    for (int i = 0; i < count; ++i)
    {
        VeltoDisplayRecord* end = state.displays + state.displayCount;
        if (std::find_if(state.displays, end, [&](const VeltoDisplayRecord& record) { return record.screen == screens[i]; }) != end)
            continue;
        VeltoDisplayRecord* slot = std::find_if(state.displays, end, [](const VeltoDisplayRecord& record) { return record.screen == nullptr; });
        if (slot == end)
        {
            if (state.displayCount == kVeltoMaxDisplays)
                continue;
            ++state.displayCount;
        }
        *slot = VeltoDisplayRecord();
        slot->screen = screens[i];
    }
    std::fill(state.displaySizeKnown, state.displaySizeKnown + kVeltoMaxDisplays, false);
    state.displayListChanged = true;
}

void VeltoDisplaySurfaceChanged(void* screen)
{
    EntryLayerState& state = GetEntryLayerState();
    for (int i = 0; i < state.displayCount; ++i)
        if (state.displays[i].screen == screen)
            state.displaySizeKnown[i] = false;
}

VeltoDisplayRecord* GetDisplayByIndex(int index)
{
    EntryLayerState& state = GetEntryLayerState();
    if (index < 0 || index >= state.displayCount || state.displays[index].screen == nullptr)
        return nullptr;
    VeltoDisplayRecord& record = state.displays[index];
    if (!state.displaySizeKnown[index])
    {
        const ShellCallbacks& shell = GetShellCallbacks();
        if (shell.displaySurfaceSize != nullptr)
            shell.displaySurfaceSize(record.screen, &record.width, &record.height);
        if (shell.displayRefreshRate != nullptr)
            record.refreshRate = shell.displayRefreshRate(record.screen);
        state.displaySizeKnown[index] = true;
    }
    return &record;
}

int VeltoDisplayCount()
{
    return GetEntryLayerState().displayCount;
}

bool VeltoIsMainDisplay(int index)
{
    return index == 0;
}
