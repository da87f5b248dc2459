#pragma once

#include <cstdint>
#include <memory>

#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Utilities/CoreString.h"

// Screenshots: a request (a file name in the documents folder, a super-size
// factor and a stereo mode) is captured after the next rendered frame and
// written as a PNG by one writer thread, one image at a time.
//
// Threads: requests and captures on the main thread; the encoding and the
// file write on the writer thread, which owns the image once handed over.

// The engine's screenshot interface, made by the module's initialise.
class CaptureScreenshotImplementation
{
public:
    virtual ~CaptureScreenshotImplementation() = default;
    // A request is pending.
    virtual bool IsScreenshotRequested();
    // Captures the pending request now.
    virtual void CaptureRequestedScreenshot();
};

// The installed interface; null before the module's initialise and after its
// clean-up.
CaptureScreenshotImplementation* GetScreenshotInterface();

namespace ScreenCapture
{
// Records the request: the path is the documents folder (asked once, then
// kept) joined with the file name; the super-size is clamped to 0..16. A
// request that is still pending is replaced.
void RequestCapture(const char* fileName, int32_t superSize, int32_t stereoMode);

// The largest super-size factor.
constexpr int32_t kMaxSuperSize = 16;

} // namespace ScreenCapture

bool IsScreenshotRequested();
// Without a pending request nothing happens. Otherwise the image is captured
// ("Failed to capture screen shot" when it cannot be) and handed to the
// writer, after its previous write has finished; the request is gone.
void CaptureRequestedScreenshot();

// The screen (the screen manager's pixel size) read back as RGBA32 rows,
// bottom row first; super-sizes of 2 or more render every camera s x s times
// with sub-pixel projection offsets and interleave the tiles into an image s
// times as wide and high, putting back every camera's projection and
// viewport, every texture's mip bias and the anisotropy limits afterwards.
// Null when the read-back fails or the image cannot be held.
std::unique_ptr<ImageBuffer> CaptureScreenshotImage(int32_t superSize, int32_t stereoMode);

// The projection offset of tile (column, row) of s for a camera whose pixel
// rectangle is pixelWidth x pixelHeight: (c / s - 0.5) / (w / 2), and the
// same for rows.
void ScreenCaptureTileOffset(int column, int row, int superSize, float pixelWidth, float pixelHeight, float* dx, float* dy);

// Waits until the writer thread has finished its current write.
void WaitForScreenshotWriter();

// The shell's present, with its read framebuffer bound: a capture is due, and
// performing it.
bool ScreenCaptureWantsFrame();
void ScreenCaptureGrabFrame();

// Module life-cycle, run by the engine's module list's "ScreenCapture"
// record: initialise makes and installs the interface; clean-up removes it,
// drops a pending request and waits for the writer.
void InitializeScreenCaptureModule();
void CleanupScreenCaptureModule();

// The module's start-up parts (its descriptor's STARTUP): the frame-end
// capture joins "PostLateUpdate/UpdateCaptureScreenshot" (it does nothing
// while the module is not initialised); the life-cycle above is the work of
// the engine module "ScreenCapture". Its internal call is in InternalCalls.txt.
void RegisterScreenCaptureModule(ModuleRegistration& registration);
