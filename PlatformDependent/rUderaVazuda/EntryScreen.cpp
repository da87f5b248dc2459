/*
 * Connects the shell's view, orientation, rendering surfaces and displays to the engine's screen
 * manager and graphics device. Size, safe-area and orientation calls pass straight to
 * ScreenManagerIPhone, while surface calls choose between the device the engine draws with and the
 * platform's OpenGL ES device. Displays live in a table in the shared entry state:
 * VeltoUpdateDisplayList fills it and raises displayListChanged for the player loop to pass on to
 * scripts, and GetDisplayByIndex asks the shell for a display's size when it is first needed. Most
 * calls that would touch a device are ignored after shut-down.
 */
#include <algorithm>

#include "PlatformDependent/rUderaVazuda/EntryLayerState.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "PlatformDependent/rUderaVazuda/ScreenManagerIPhone.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/Misc/BuildSettings/BuildSettings.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Misc/VRDevice.h"

void ResetPlatformScreenState()
{
    ResetIPhoneScreenState();
}

void ApplyScreenOrientationSettings()
{
    ScreenManager* screen = GetScreenManager();
    if (screen == nullptr)
        return;
    const PlatformPlayerSettings& settings = GetPlatformPlayerSettings();
    screen->SetAllowedOrientation(kAllowPortrait, settings.allowedAutorotateToPortrait);
    screen->SetAllowedOrientation(kAllowPortraitUpsideDown, settings.allowedAutorotateToPortraitUpsideDown);
    // The two landscape sides cross over between the settings and the screen manager: the setting
    // for landscape right allows kAllowLandscapeLeft, and the other way round. Portrait keeps its
    // name on both sides.
    screen->SetAllowedOrientation(kAllowLandscapeLeft, settings.allowedAutorotateToLandscapeRight);
    screen->SetAllowedOrientation(kAllowLandscapeRight, settings.allowedAutorotateToLandscapeLeft);
    // Indexed by the default orientation setting: 0, 1 and 4 request 1, 2 and 5, while 2 requests
    // 4 and 3 requests 3. A setting outside 0 to 4 makes no request.
    static constexpr int kRequestForSetting[] = {1, 2, 4, 3, 5};
    const int setting = settings.defaultScreenOrientation;
    if (setting >= 0 && setting <= 4)
        screen->RequestOrientation(kRequestForSetting[setting]);
}

// Keeps the order of the list and skips values it has no shell id for. With capacity 4, the list
// {16, 8} writes apiMetal and apiOpenGLES2 and returns 2. At most capacity entries are looked at,
// so the writes stay inside ids.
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
    // A list with nothing usable still gives the shell one API to try, provided that ids has room
    // for it.
    if (written == 0 && capacity > 0)
    {
        ids[0] = apiOpenGLES2;
        written = 1;
    }
    return written;
}

int VeltoListRenderingApis(int capacity, int* ids)
{
    // After shut-down, or without build settings, the empty list leads to the OpenGL ES 2
    // fallback.
    const BuildSettings* buildSettings = VeltoIsEngineShutDown() ? nullptr : GetBuildSettingsPtr();
    if (buildSettings == nullptr)
        return ListShellRenderingApis(nullptr, 0, capacity, ids);
    const dynamic_array<int32_t>& apis = buildSettings->GetGraphicsAPIs();
    return ListShellRenderingApis(apis.data(), static_cast<int>(apis.size()), capacity, ids);
}

int VeltoSelectedRenderingAPI()
{
    const ShellServices& shell = GetShellServices();
    return shell.selectedRenderingAPI != nullptr ? shell.selectedRenderingAPI() : apiNone;
}

int VeltoRendererForApi(int api)
{
    return GetRendererForRenderingAPI(api);
}

bool VeltoHasGlExtension(const char* name)
{
    // The no-extensions argument makes every extension look absent, whatever the device supports.
    if (VeltoIsEngineShutDown() || name == nullptr || HasCommandLineArgument("no-extensions"))
        return false;
    return GetPlatformGLESDevice().HasExtension(name);
}

// Waits until the device has carried out every queued command. It ends no
// frame: under Metal the frame's present belongs to the player's frame end.
void VeltoFinishRendering()
{
    if (!VeltoIsEngineShutDown() && HasGfxDevice())
        GetGfxDevice().FinishCommands();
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
    // Under Metal the pair becomes the Metal device's back buffer, through
    // the device the engine draws with: under the threaded client the switch
    // runs in order on the render thread, and the client's back-buffer
    // records take the pair's size (the camera's clears read it).
    if (VeltoSelectedRenderingAPI() == apiMetal)
    {
        // Without a Metal device the pair is dropped; under Metal it must not reach the OpenGL ES
        // paths below.
        if (GetMetalGfxDevice() != nullptr && HasGfxDevice())
            GetGfxDevice().SetBackBufferSurfaces(static_cast<RenderSurfaceBase*>(colorSurface),
                                                 static_cast<RenderSurfaceBase*>(depthSurface));
        return;
    }
    // OpenGL ES behind a client (a test's or a benchmark's run): the same,
    // through the client.
    if (HasGfxDevice() && GetGfxDevice().IsClient())
    {
        GetGfxDevice().SetBackBufferSurfaces(static_cast<RenderSurfaceBase*>(colorSurface), static_cast<RenderSurfaceBase*>(depthSurface));
        return;
    }
    GetPlatformGLESDevice().SetBackBuffer(colorSurface, depthSurface);
}

void VeltoRenderingResolution(int* width, int* height)
{
    ScreenManagerIPhone::GetRequestedSize(width, height);
}

int VeltoReportViewResize(int width, int height, int orientation)
{
    return ScreenManagerIPhone::SetSystemScreenSize(width, height, orientation);
}

void VeltoReportRenderingSize(int width, int height)
{
    if (!VeltoIsEngineShutDown())
        ScreenManagerIPhone::SetRenderingSize(width, height);
}

void VeltoReportedSafeArea(float area[4])
{
    // The caller's array must hold four floats, in the order in which VeltoReportSafeArea takes
    // them: x, y, width, height.
    for (int i = 0; i < 4; ++i)
        area[i] = GetIPhoneScreenState().safeArea[i];
}

void VeltoReportSafeArea(float x, float y, float width, float height)
{
    ScreenManagerIPhone::SetSafeArea(x, y, width, height);
}

void VeltoViewSize(int* width, int* height)
{
    ScreenManagerIPhone::GetSystemSize(width, height);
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
    return ScreenManagerIPhone::GetRequestedOrientation();
}

bool VeltoHasOrientationRequest()
{
    return ScreenManagerIPhone::IsOrientationRequestPending();
}

bool VeltoAutorotationChanged()
{
    return ScreenManagerIPhone::AutorotationRulesChanged();
}

void VeltoCommitOrientationRequest()
{
    ScreenManagerIPhone::ClearOrientationRequest();
}

bool VeltoShouldAutorotate()
{
    return ScreenManagerIPhone::IsAutorotationRequested();
}

bool VeltoIsOrientationEnabled(int orientation)
{
    return ScreenManagerIPhone::IsOrientationAllowedForAutorotation(orientation);
}

bool VeltoUseOSAutorotation()
{
    return GetPlatformPlayerSettings().useOSAutorotation;
}

int VeltoTargetFrameRate()
{
    const int32_t target = GetTargetFrameRate();
    // Zero or a negative target means that none was set: a VR device's refresh rate then applies,
    // cut to a whole number, or 30 without such a device.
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
    // Screens that are gone leave an empty slot instead of moving the later ones down, so that a
    // display keeps its index. With A, B and C in the table and the new list A, C, D, slot 1 is
    // emptied here and the loop below puts D into it; the count stays 3.
    for (int i = 0; i < state.displayCount; ++i)
    {
        VeltoDisplayRecord& record = state.displays[i];
        if (record.screen != nullptr && std::find(screens, screens + count, record.screen) == screens + count)
            record = VeltoDisplayRecord();
    }
    for (int i = 0; i < count; ++i)
    {
        VeltoDisplayRecord* end = state.displays + state.displayCount;
        // A screen already in the table keeps its record and its place.
        if (std::find_if(state.displays, end, [&](const VeltoDisplayRecord& record) { return record.screen == screens[i]; }) != end)
            continue;
        VeltoDisplayRecord* slot = std::find_if(state.displays, end, [](const VeltoDisplayRecord& record) { return record.screen == nullptr; });
        if (slot == end)
        {
            // With no empty slot the table grows by one, and slot, which points at the old end,
            // becomes its last entry. In a full table that place would lie outside the array, so
            // the screen is left out.
            if (state.displayCount == kVeltoMaxDisplays)
                continue;
            ++state.displayCount;
        }
        *slot = VeltoDisplayRecord();
        slot->screen = screens[i];
    }
    // Sizes of the displays that stayed may have changed too, so all are asked for again.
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

// Returns null for an index outside the table and for an emptied slot. The record belongs to the
// table, and a later VeltoUpdateDisplayList may clear it or give it to another screen.
VeltoDisplayRecord* GetDisplayByIndex(int index)
{
    EntryLayerState& state = GetEntryLayerState();
    if (index < 0 || index >= state.displayCount || state.displays[index].screen == nullptr)
        return nullptr;
    VeltoDisplayRecord& record = state.displays[index];
    // The shell is asked once, and the answer stays until VeltoDisplaySurfaceChanged or a new
    // display list marks it stale. Where the shell offers no such function, the record keeps the
    // values it had.
    if (!state.displaySizeKnown[index])
    {
        const ShellServices& shell = GetShellServices();
        if (shell.displaySurfaceSize != nullptr)
            shell.displaySurfaceSize(record.screen, &record.width, &record.height);
        if (shell.displayRefreshRate != nullptr)
            record.refreshRate = shell.displayRefreshRate(record.screen);
        state.displaySizeKnown[index] = true;
    }
    return &record;
}

// Counts emptied slots too, so GetDisplayByIndex can return null for an index below this count.
int VeltoDisplayCount()
{
    return GetEntryLayerState().displayCount;
}

bool VeltoIsMainDisplay(int index)
{
    return index == 0;
}
