#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Math/Rect.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Utilities/Seam.h"

class LowerResBlitTexture;
class PlayerSettings;

// One display mode: 12 bytes, width, height and refresh rate.
struct ScreenResolution
{
    int32_t width;
    int32_t height;
    int32_t refreshRate;
};

struct ScreenSize
{
    int32_t width;
    int32_t height;
};

enum ScreenOrientation : int32_t
{
    kScreenOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutoRotation = 5,
};

// Bits of the allowed orientations.
enum : int32_t
{
    kAllowPortrait = 1,
    kAllowPortraitUpsideDown = 2,
    kAllowLandscapeLeft = 4,
    kAllowLandscapeRight = 8,
};

// The engine's view of the screen: its size, pending resolution requests,
// orientation, cursor lock and the lower-resolution blit texture. The base
// holds the shared state and defaults; a platform form answers the size (and
// may answer orientation, timeout and modes) from its shell. One instance,
// made by Create at engine start and deleted by Destroy at shut-down.
//
// Threads: main thread only.
class ScreenManager
{
public:
    ScreenManager();
    virtual ~ScreenManager();

    // The virtual operations, in their slot order.
    virtual void RequestResolution(int width, int height, int fullScreenMode, int refreshRate);
    // Applies the pending requests through SetResolutionImmediate (a missing
    // value is the current one, refresh rate 0) and clears them; false when
    // the resolution cannot change or nothing is requested.
    virtual bool ApplyRequestedResolution();
    virtual bool CanChangeResolution() { return true; }
    virtual bool SetResolutionImmediate(int width, int height, int fullScreenMode, int refreshRate);
    virtual void ResolutionRequestHook() {}
    virtual void GetResolutions(std::vector<ScreenResolution>& resolutions) { resolutions.clear(); }
    virtual ScreenResolution GetCurrentResolution();
    virtual ScreenSize GetSize() { return ScreenSize{GetWidth(), GetHeight()}; }
    virtual bool AllowsCursorState(bool state)
    {
        (void)state;
        return true;
    }
    virtual void ApplyCursorVisibility(bool visible) { (void)visible; }
    virtual void CursorVisibilityHook() {}
    virtual bool IsCursorLockForbidden() { return false; }
    virtual bool AllowsCursorLockChange() { return true; }
    virtual void CursorLockHook() {}
    virtual int GetSleepTimeout() { return -1; }
    virtual void SetSleepTimeout(int value) { (void)value; }
    virtual bool GetCursorInsideWindow() { return m_CursorInsideWindow != 0; }
    // Stores the flag and shows the cursor when that state is allowed and the
    // cursor is not locked; the first state byte is kept as it was.
    virtual void SetCursorInsideWindow(bool inside);
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual Rectf GetSafeArea();
    virtual void GetCutouts(std::vector<Rectf>& cutouts) { cutouts.clear(); }
    // Requests the pending values again, the current ones where none is pending.
    virtual void ReapplyResolution();
    virtual float GetDPI() { return 0.0f; }
    virtual bool IsFullScreen();
    virtual int GetFullScreenMode() { return m_FullScreenMode; }
    virtual int GetDisplayModeQuery() { return 0; }
    virtual int GetDisplayQuery() { return 0; }
    virtual void RequestOrientation(int orientation) { m_RequestedOrientation = orientation; }
    virtual int GetScreenOrientation() { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int orientation) { m_ScreenOrientation = orientation; }
    virtual void SetAllowedOrientation(int bit, bool allowed);
    virtual void ApplyCursorLock(int mode) { (void)mode; }

    // Whether every change of this form's size reaches AnnounceSize, so that
    // a memo of the size may be kept until the next announcement. The host's
    // form answers a query it cannot watch and announces nothing.
    virtual bool AnnouncesResizes() const { return false; }

    // The resize event: a form that announces calls it with its new size
    // whenever the size may have changed (window, surface, orientation, a
    // resolution the scripts asked for). It counts one resize and renews the
    // size stamp only when the size differs from the one announced last.
    static void AnnounceSize(ScreenSize size);
    // The resizes announced in this process.
    static uint64_t GetResizeCount() { return s_ResizeCount; }
    // What a memo of the screen's size compares: renewed by every announced
    // resize and by Create and Destroy; 0 while the current form does not
    // announce its resizes (or none exists), when nothing may be memoised.
    static uint64_t GetSizeStamp() { return s_SizeStamp; }

    void SetRequestedCursorLock(int mode);
    int GetRequestedCursorLock() const { return m_RequestedCursorLock; }
    int GetAppliedCursorLock() const { return m_AppliedCursorLock; }
    // Clears the bits when release is true, else sets them.
    void SetCursorLockSuppressed(bool release, int flags);
    int GetCursorLockSuppressedFlags() const { return m_CursorLockSuppressionFlags; }
    void UpdateCursorLock();
    // Whether the input manager's mouse position lies on the screen.
    void UpdateCursorInsideWindow();
    // The main display's size for index 0; other displays have no record here
    // and answer 0 x 0.
    ScreenSize GetDisplaySize(int displayIndex);

    // Made on first use with hide flags 61 (again when the object clean-up
    // destroyed it).
    LowerResBlitTexture* GetLowerResBlitTexture();

    // From the player settings' autorotation fields; null settings do nothing.
    void ApplyOrientationSettings(const PlayerSettings* settings);
    // The player settings' default orientation: 0 -> 1, 1 -> 2, 2 -> 4,
    // 3 -> 3; other values (the shell handles 4) change nothing.
    void ApplyDefaultOrientation(int defaultOrientation);

    int GetAllowedOrientations() const { return m_AllowedOrientations; }
    int GetRequestedOrientation() const { return m_RequestedOrientation; }
    int GetRequestedWidth() const { return m_RequestedWidth; }
    int GetRequestedHeight() const { return m_RequestedHeight; }
    int GetRequestedFullScreenMode() const { return m_RequestedFullScreenMode; }
    int GetRequestedRefreshRate() const { return m_RequestedRefreshRate; }

    static void Create();
    static void Destroy();

protected:
    int32_t m_RequestedWidth = -1;
    int32_t m_RequestedHeight = -1;
    int32_t m_RequestedFullScreenMode = -1;
    int32_t m_RequestedRefreshRate = -1;
    int32_t m_RequestedCursorLock = 0;
    int32_t m_AppliedCursorLock = 0;
    int32_t m_CursorLockSuppressionFlags = 0;
    uint8_t m_StateBytes[2] = {1, 1};
    uint8_t m_CursorInsideWindow = 0;
    int32_t m_FullScreenMode = -1;
    int32_t m_AllowedOrientations = 0;
    int32_t m_ScreenOrientation = kPortrait;
    int32_t m_RequestedOrientation = 0;
    LowerResBlitTexture* m_LowerResBlitTexture = nullptr;
    int32_t m_Reserved = 0;
    // Engine clean-up may destroy every object before the screen manager
    // goes: the pointer is used only while this id still names it.
    int32_t m_LowerResBlitTextureID = 0;

private:
    LowerResBlitTexture* LiveLowerResBlitTexture() const;
    static void RenewSizeStamp();

    static uint64_t s_ResizeCount;
    static uint64_t s_SizeStamp;
};

// Null before Create and after Destroy.
ScreenManager* GetScreenManager();

// The device platform's own form, which Create makes in place of the host's
// when installed (null: the host form).
using PlatformScreenManagerMaker = ScreenManager* (*)();

// Makes every camera that takes its aspect from the screen recompute it: the
// render manager's camera-aspect reset, installed by the camera module; does
// nothing while none is installed (no render manager).
using ScreenCameraAspectReset = void (*)();
void ResetScreenCameraAspects();

// The host's screen until the device shell's own form exists: the size of the
// main display's rendering surface, asked through this query (installed by the
// shell; without one the size is 0 x 0).
using MainDisplaySizeQuery = bool (*)(int* width, int* height);

// What the screen manager asks of the modules above it: the device
// platform's maker, the camera module's aspect reset and the shell's display
// size, each filled by its module at start-up (null: the default above).
struct ScreenManagerServices
{
    PlatformScreenManagerMaker makePlatformScreenManager = nullptr;
    ScreenCameraAspectReset resetCameraAspects = nullptr;
    MainDisplaySizeQuery mainDisplaySize = nullptr;
};
VELTO_SEAM(ScreenManagerServices, GetScreenManagerServices, "")

// The player's view of the screen manager over GetScreenManager (its blocking
// flags are the cursor-lock suppression bits); InstallPlayerScreenManager
// makes engine initialisation create this manager and clean-up destroy it.
void InstallPlayerScreenManager();

// The module's start-up parts (its descriptor's STARTUP): it fills the
// player's screen manager (InstallPlayerScreenManager) when the player starts,
// before the engine (FillSeamAtPlayerStart).
void RegisterScreenManagerModule(ModuleRegistration& registration);
