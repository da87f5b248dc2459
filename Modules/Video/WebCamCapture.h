#pragma once

#include <cstdint>

#include "Runtime/Utilities/Seam.h"

// The shell's camera capture as the webcam texture drives it: one controller
// per open capture. The device callback gets (user data, UTF-8 name, front
// facing, auto-focus point supported, kind, (width, height) pairs, pair
// count). Null entries: no camera, no controller; queries answer 0 and false.
struct WebCamCaptureFunctions
{
    using DeviceCallback = void (*)(void* userData, const char* name, int frontFacing, int autoFocusPointSupported, int kind,
                                    const int32_t* resolutions, int resolutionCount);
    void (*enumDevices)(void* userData, DeviceCallback callback) = nullptr;
    // (device index, width, height, frame rate, depth, the webcam's record):
    // the controller, or null.
    void* (*init)(int deviceIndex, int width, int height, int fps, bool isDepth, void* record) = nullptr;
    void (*start)(void* controller) = nullptr;
    void (*pause)(void* controller) = nullptr;
    void (*stop)(void* controller) = nullptr;
    void (*frameSize)(void* controller, int* width, int* height) = nullptr;
    // width x height pixels of the current frame, bottom row first.
    void (*readToMemory)(void* controller, void* destination, int width, int height) = nullptr;
    int (*videoRotationDeg)(void* controller) = nullptr;
    bool (*isMirrored)(void* controller) = nullptr;
    bool (*setFocusPoint)(void* controller, float x, float y) = nullptr;
    // The update takes the newest frame: its native texture, which the
    // capture keeps alive (and reads copy) until the next take. Null: the
    // texture the frame arrived with.
    uintptr_t (*takeFrame)(void* controller) = nullptr;
};
VELTO_SEAM(WebCamCaptureFunctions, GetWebCamCaptureFunctions, "")

// A captured frame of the capture that the record opened: the texture's next
// update takes it (the newest frame, if more arrived), and its native texture
// becomes the GPU texture of the webcam texture's id then. Called on the
// thread the shell delivers frames on.
void WebCamCaptureFrameArrived(uintptr_t nativeTexture, void* record);
