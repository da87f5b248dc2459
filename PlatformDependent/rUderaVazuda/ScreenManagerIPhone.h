#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Graphics/ScreenManager/ScreenManager.h"

// The screen state the engine and the shell share (one per process, plain
// statics, main thread): the shell writes the real size, the safe area and
// the current orientation, and polls the engine's requests once per frame.
struct IPhoneScreenState
{
    // The view's real pixel size.
    int32_t systemWidth = 0;
    int32_t systemHeight = 0;
    // The engine's screen size: the requested size when one is set, else the real size.
    int32_t width = 0;
    int32_t height = 0;
    // In real pixels.
    float safeArea[4] = {};
    // 0 unknown, 1 portrait, 2 upside down, 3 landscape left, 4 landscape right.
    int32_t orientation = 0;
    // The last resolution request; 0 or less means none.
    int32_t requestedWidth = 0;
    int32_t requestedHeight = 0;
    // 1 to 4, or 5 for autorotation.
    int32_t requestedOrientation = 0;
    bool orientationRequestPending = false;
    bool autorotationRequested = false;
    bool autorotationRulesChanged = false;
};
// Read and write the request and orientation fields freely; the engine size
// (width, height) only through the shell's calls of ScreenManagerIPhone,
// which announce each change of it.
IPhoneScreenState& GetIPhoneScreenState();
void ResetIPhoneScreenState();

// The device's screen manager: the engine asks for sizes and orientations,
// the shell carries them out and reports back through the static functions.
class ScreenManagerIPhone : public ScreenManager
{
public:
    ~ScreenManagerIPhone() override;

    // The overridden slots, in their order.
    void RequestResolution(int width, int height, int fullScreenMode, int refreshRate) override;
    // The shell changes the size; nothing to do here.
    bool SetResolutionImmediate(int width, int height, int fullScreenMode, int refreshRate) override;
    // The display: the real size at the screen's maximum frame rate.
    void GetResolutions(std::vector<ScreenResolution>& resolutions) override;
    ScreenResolution GetCurrentResolution() override;
    // 15 while the idle timer runs, -1 while it is off; -1 turns it off,
    // any other value on.
    int GetSleepTimeout() override;
    void SetSleepTimeout(int value) override;
    int GetWidth() override;
    int GetHeight() override;
    // The shell's safe rectangle scaled from real pixels to the engine size,
    // each value rounded; an axis whose real size is not known yet (0) is
    // given unscaled.
    Rectf GetSafeArea() override;
    float GetDPI() override;
    // Accepted: 5, or an orientation whose bit is set in the shell's allowed
    // mask. Anything else (also values outside 1 to 5) stores nothing past
    // the base's requested orientation.
    void RequestOrientation(int orientation) override;
    int GetScreenOrientation() override;
    // Refused: the shell alone turns the screen.
    void SetScreenOrientation(int orientation) override;
    void SetAllowedOrientation(int bit, bool allowed) override;
    // The engine size changes only through the shell's calls below, each of
    // which announces it.
    bool AnnouncesResizes() const override { return true; }

    // What the shell calls (these need no instance; the orientation test
    // reads the instance's allowed set, false without one).
    // Stores the real size and orientation, corrects an orientation that
    // contradicts the size, and answers the orientation stored.
    static int SetSystemScreenSize(int width, int height, int orientation);
    static void SetSafeArea(float x, float y, float width, float height);
    // Stores the engine size; cameras that take their aspect from the screen
    // recompute it.
    static void SetRenderingSize(int width, int height);
    // The requested orientation while a request is pending, else the current one.
    static int GetRequestedOrientation();
    // The requested size, falling back to the engine size field by field.
    static void GetRequestedSize(int* width, int* height);
    static void GetSystemSize(int* width, int* height);
    static bool IsOrientationRequestPending();
    static bool IsAutorotationRequested();
    static bool AutorotationRulesChanged();
    // The shell has acted on the request and the rules.
    static void ClearOrientationRequest();
    static bool IsOrientationAllowedForAutorotation(int orientation);
};

// Makes ScreenManager::Create make the device's form.
void InstallScreenManagerIPhone();
