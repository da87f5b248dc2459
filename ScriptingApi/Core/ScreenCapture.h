#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/String.h"

// Screenshot requests, over the screen capture module's internal call: the
// engine captures the screen after the frame and writes the file in the
// background, the name taken relative to the documents folder.
namespace VeltoEngine
{
class ScreenCapture final : public managed::Object
{
    MANAGED_CLASS(ScreenCapture, managed::Object)

public:
    // Requests a screenshot of the screen to the file, `superSize` times
    // the screen's size (clamped by the engine); a request made before the
    // pending one was captured replaces it.
    static void CaptureScreenshot(managed::String* filename, int32_t superSize);
    static void CaptureScreenshotPlain(managed::String* filename);
};
} // namespace VeltoEngine
