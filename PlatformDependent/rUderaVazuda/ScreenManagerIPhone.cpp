/*
 * Keeps one process-wide screen state between two sides: the engine's virtual calls record wishes
 * for size and orientation, and the static calls let the shell poll them, report the real size and
 * clear the orientation request. Requesting a size does not change the engine size by itself. It
 * takes effect at the next SetSystemScreenSize with a known orientation, or when the shell passes
 * a size to SetRenderingSize. Requested sizes are turned to match the orientation whenever either
 * of the two changes.
 */
#include "PlatformDependent/rUderaVazuda/ScreenManagerIPhone.h"

#include <cmath>
#include <utility>

#include "Host/iOS/Application.h"
#include "Host/iOS/Screen.h"
#include "PlatformDependent/rUderaVazuda/DeviceInformation.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
IPhoneScreenState s_IPhoneScreenState;

bool IsPortraitOrientation(int orientation)
{
    return orientation == kPortrait || orientation == kPortraitUpsideDown;
}

bool IsLandscapeOrientation(int orientation)
{
    return orientation == kLandscapeLeft || orientation == kLandscapeRight;
}

// Swaps the requested size when it contradicts the orientation; a size with
// a side of 0 or less is no request and stays.
void FitRequestedSizeToOrientation(int orientation)
{
    // A 1280x720 request becomes 720x1280 in portrait. Autorotation (5) and unknown (0) are
    // neither portrait nor landscape, so they leave the size as it is.
    IPhoneScreenState& state = s_IPhoneScreenState;
    if (state.requestedWidth <= 0 || state.requestedHeight <= 0)
        return;
    if ((IsPortraitOrientation(orientation) && state.requestedHeight < state.requestedWidth) ||
        (IsLandscapeOrientation(orientation) && state.requestedWidth < state.requestedHeight))
        std::swap(state.requestedWidth, state.requestedHeight);
}

int PendingOrCurrentOrientation()
{
    const IPhoneScreenState& state = s_IPhoneScreenState;
    // A waiting request wins, so a size asked for alongside it is fitted to the orientation to
    // come. The flag must be tested first because requestedOrientation goes back to 0 once the
    // request is cleared.
    return state.orientationRequestPending ? state.requestedOrientation : state.orientation;
}

int ScreenMaximumFramesPerSecond()
{
    const ios::Screen* screen = ios::Screen::Main();
    const int rate = screen != nullptr ? screen->MaximumFramesPerSecond() : 0;
    // 30 stands in when there is no main screen or it reports no positive rate.
    return rate > 0 ? rate : 30;
}

float ScaleSafeAreaAxis(float value, int engineSize, int systemSize)
{
    // Avoids dividing by zero before the first real size arrives. Otherwise 100 on a real width of
    // 2000 becomes 50 at an engine width of 1000.
    if (systemSize == 0)
        return value;
    return std::round(value * static_cast<float>(engineSize) / static_cast<float>(systemSize));
}

// Every write of the engine size goes through here: the screen manager's
// resize event follows each change of it.
void AnnounceEngineSize()
{
    // Reads the stored fields, so a caller must have written both width and height before calling.
    ScreenManager::AnnounceSize(ScreenSize{s_IPhoneScreenState.width, s_IPhoneScreenState.height});
}

ScreenManager* MakeScreenManagerIPhone()
{
    return new ScreenManagerIPhone();
}
} // namespace

IPhoneScreenState& GetIPhoneScreenState()
{
    return s_IPhoneScreenState;
}

void ResetIPhoneScreenState()
{
    // Drops pending requests along with the sizes, then announces 0x0.
    s_IPhoneScreenState = IPhoneScreenState();
    AnnounceEngineSize();
}

ScreenManagerIPhone::~ScreenManagerIPhone() = default;

void ScreenManagerIPhone::RequestResolution(int width, int height, int fullScreenMode, int refreshRate)
{
    ScreenManager::RequestResolution(width, height, fullScreenMode, refreshRate);
    // The raw values are stored even when 0 or less, which withdraws an earlier request for that
    // side.
    s_IPhoneScreenState.requestedWidth = width;
    s_IPhoneScreenState.requestedHeight = height;
    FitRequestedSizeToOrientation(PendingOrCurrentOrientation());
}

bool ScreenManagerIPhone::SetResolutionImmediate(int, int, int, int)
{
    return true;
}

void ScreenManagerIPhone::GetResolutions(std::vector<ScreenResolution>& resolutions)
{
    resolutions.assign(1, ScreenResolution{s_IPhoneScreenState.systemWidth, s_IPhoneScreenState.systemHeight, ScreenMaximumFramesPerSecond()});
}

ScreenResolution ScreenManagerIPhone::GetCurrentResolution()
{
    return ScreenResolution{s_IPhoneScreenState.width, s_IPhoneScreenState.height, ScreenMaximumFramesPerSecond()};
}

int ScreenManagerIPhone::GetSleepTimeout()
{
    return ios::Application::IsIdleTimerDisabled() ? -1 : 15;
}

void ScreenManagerIPhone::SetSleepTimeout(int value)
{
    // Only an on/off state is passed on, so a value such as 60 is not kept: GetSleepTimeout
    // answers 15 for it.
    ios::Application::SetIdleTimerDisabled(value == -1);
}

int ScreenManagerIPhone::GetWidth()
{
    return s_IPhoneScreenState.width;
}

int ScreenManagerIPhone::GetHeight()
{
    return s_IPhoneScreenState.height;
}

Rectf ScreenManagerIPhone::GetSafeArea()
{
    const IPhoneScreenState& state = s_IPhoneScreenState;
    // The x position and width scale by the width ratio, the y position and height by the height
    // ratio, so the rectangle stays in place even when the engine size has another aspect than the
    // view.
    return Rectf(ScaleSafeAreaAxis(state.safeArea[0], state.width, state.systemWidth), ScaleSafeAreaAxis(state.safeArea[1], state.height, state.systemHeight),
                 ScaleSafeAreaAxis(state.safeArea[2], state.width, state.systemWidth), ScaleSafeAreaAxis(state.safeArea[3], state.height, state.systemHeight));
}

float ScreenManagerIPhone::GetDPI()
{
    return GetScreenDpi();
}

void ScreenManagerIPhone::RequestOrientation(int orientation)
{
    ScreenManager::RequestOrientation(orientation);
    // The shell's mask uses the orientation itself as the bit number: landscape left (3) tests the
    // value 8. The range test comes first so that the shift count stays within 1 to 4.
    const bool accepted = orientation == kAutoRotation ||
                          (orientation >= kPortrait && orientation <= kLandscapeRight && (SupportedOrientationMask() & (1 << orientation)) != 0);
    if (!accepted)
    {
        // A refused orientation leaves an earlier pending request in force, and the size is fitted
        // to that one or to the current orientation.
        FitRequestedSizeToOrientation(PendingOrCurrentOrientation());
        return;
    }
    IPhoneScreenState& state = s_IPhoneScreenState;
    state.requestedOrientation = orientation;
    state.autorotationRequested = orientation == kAutoRotation;
    state.orientationRequestPending = true;
    FitRequestedSizeToOrientation(orientation);
}

int ScreenManagerIPhone::GetScreenOrientation()
{
    return s_IPhoneScreenState.orientation;
}

void ScreenManagerIPhone::SetScreenOrientation(int)
{
    PrintConsole("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

void ScreenManagerIPhone::SetAllowedOrientation(int bit, bool allowed)
{
    ScreenManager::SetAllowedOrientation(bit, allowed);
    // Raised even when the allowed set ends up the same; it stays up until
    // ClearOrientationRequest.
    s_IPhoneScreenState.autorotationRulesChanged = true;
}

int ScreenManagerIPhone::SetSystemScreenSize(int width, int height, int orientation)
{
    IPhoneScreenState& state = s_IPhoneScreenState;
    state.systemWidth = width;
    state.systemHeight = height;
    state.orientation = orientation;
    // With an unknown orientation the real size is kept, but the engine size stays as it was and
    // no resize is announced.
    if (orientation == kScreenOrientationUnknown)
        return 0;
    // The size outranks the reported orientation: 1920x1080 reported as portrait (1) becomes
    // landscape left (3), and 1080x1920 reported as landscape left becomes upside down (2). A
    // square size contradicts nothing.
    if (width > height && IsPortraitOrientation(orientation))
        orientation = orientation == kPortrait ? kLandscapeLeft : kLandscapeRight;
    else if (width < height && IsLandscapeOrientation(orientation))
        orientation = orientation == kLandscapeLeft ? kPortraitUpsideDown : kPortrait;
    state.orientation = orientation;
    // Must run before the engine size is chosen below, or a request made for the other orientation
    // would be applied sideways. Each side then falls back to the real size on its own.
    FitRequestedSizeToOrientation(orientation);
    state.width = state.requestedWidth > 0 ? state.requestedWidth : width;
    state.height = state.requestedHeight > 0 ? state.requestedHeight : height;
    AnnounceEngineSize();
    return orientation;
}

void ScreenManagerIPhone::SetSafeArea(float x, float y, float width, float height)
{
    float* area = s_IPhoneScreenState.safeArea;
    area[0] = x;
    area[1] = y;
    area[2] = width;
    area[3] = height;
}

void ScreenManagerIPhone::SetRenderingSize(int width, int height)
{
    s_IPhoneScreenState.width = width;
    s_IPhoneScreenState.height = height;
    AnnounceEngineSize();
    ResetScreenCameraAspects();
}

int ScreenManagerIPhone::GetRequestedOrientation()
{
    return PendingOrCurrentOrientation();
}

void ScreenManagerIPhone::GetRequestedSize(int* width, int* height)
{
    const IPhoneScreenState& state = s_IPhoneScreenState;
    *width = state.requestedWidth > 0 ? state.requestedWidth : state.width;
    *height = state.requestedHeight > 0 ? state.requestedHeight : state.height;
}

void ScreenManagerIPhone::GetSystemSize(int* width, int* height)
{
    *width = s_IPhoneScreenState.systemWidth;
    *height = s_IPhoneScreenState.systemHeight;
}

bool ScreenManagerIPhone::IsOrientationRequestPending()
{
    return s_IPhoneScreenState.orientationRequestPending;
}

bool ScreenManagerIPhone::IsAutorotationRequested()
{
    return s_IPhoneScreenState.autorotationRequested;
}

bool ScreenManagerIPhone::AutorotationRulesChanged()
{
    return s_IPhoneScreenState.autorotationRulesChanged;
}

void ScreenManagerIPhone::ClearOrientationRequest()
{
    IPhoneScreenState& state = s_IPhoneScreenState;
    // The requested size and autorotationRequested are left alone: autorotation remains in effect
    // after the shell has handled the request, until a fixed orientation is accepted.
    state.orientationRequestPending = false;
    state.requestedOrientation = 0;
    state.autorotationRulesChanged = false;
}

bool ScreenManagerIPhone::IsOrientationAllowedForAutorotation(int orientation)
{
    const ScreenManager* manager = GetScreenManager();
    if (manager == nullptr || orientation < kPortrait || orientation > kLandscapeRight)
        return false;
    // Here the bits count from 0, one lower than in the mask RequestOrientation tests: portrait is
    // 1 and landscape right is 8. The two masks cannot be exchanged.
    return (manager->GetAllowedOrientations() & (1 << (orientation - 1))) != 0;
}

void InstallScreenManagerIPhone()
{
    GetScreenManagerServices().makePlatformScreenManager = &MakeScreenManagerIPhone;
}
